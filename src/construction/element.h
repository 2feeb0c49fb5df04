// One element of a product (profile bar, fill or net) and the element kind codes.
#pragma once

#include <QString>

#include "construction/real_point.h"

namespace velaris {

// Kind codes of table TypeEl; 0 = article unknown or empty.
enum TElementKind : int {
    etNone = 0,
    etFill = 1,
    etFrame = 2,
    etImpost = 3,
    etSash = 4,
    etReinforcement = 5,
    etOtherProfile = 6,
    etOther = 7,
    etFittings = 8,
    etAccessories = 9,
    etMullion = 10,
    etHandle = 11,
    etHinge = 12,
    etMosquitoNet = 13,
    etGlazingBar = 14,
};

// Colour of an element whose article is unknown (white).
constexpr int UnknownArticleColor = 16777215;
// Articles are short strings of at most this many characters.
constexpr int ArticleLength = 20;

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
