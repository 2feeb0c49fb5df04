// One element of a product (profile bar, fill or net); the kind codes are the catalogue's.
#pragma once

#include <QString>

#include "catalogue/element_kinds.h"
#include "construction/real_point.h"

namespace velaris {

struct TElement {
    TRealPoint P1, P2; // construction line; for a fill the light opening box
    TRealPoint Centre; // arc centre
    double R = 0;      // 0 = straight
    int ElementType = etNone;
    bool ArcClockw = true;
    bool More180 = false;
    int ElNo = 0;
    int ConstNo = 0;                               // 0 = not assigned yet, -1 while a new fill is being attached
    TRealPoint Corner1, Corner2, Corner3, Corner4; // 1->2 outer edge; 3 at P2 end, 4 at P1 end
    TRealPoint WorkCentre;                         // centre used by offsets
    int Color = UnknownArticleColor;
    QString Artikl;
    double WorkR = 0; // radius of the working line
    double Width = 0;
    double SizeB = 0; // construction line to outer edge, to the left of the direction
    double SizeF = 0; // fittings line of a sash
    int Thickness = 0;
    int GlassNo = 0; // fills and nets: number of the glass part
    bool Selected = false;
    bool Mark = false; // scratch flag of one pass
    double Density = 0;
};

// Every kind except fills and nets is a profile.
inline bool IsProfile(const TElement& e) { return e.ElementType != etFill && e.ElementType != etMosquitoNet; }

// Frames, imposts, sashes and mullions meet in joints.
inline bool TakesPartInJoints(int kind)
{
    return kind == etFrame || kind == etImpost || kind == etSash || kind == etMullion;
}

} // namespace velaris
