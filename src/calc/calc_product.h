// The product as the calculation sees it: the elements, joints, glass outlines,
// insert choices, constructions and glazing-bar layouts after a rebuild, with
// references by list position. Filled from the editor's model (model_view.h) or
// built directly by tests.
#pragma once

#include <QPointF>
#include <QString>
#include <vector>

#include "construction/element.h"
#include "construction/joint_code.h"

namespace velaris::calc {


struct CalcElement {
    int ElNo = 0;
    int ConstNo = 0;
    QString Artikl;
    int ElementType = 0;
    QPointF P1, P2;
    QPointF Corner1, Corner2, Corner3, Corner4;
    QPointF WorkCentre; // arc centre of the working line
    double R = 0;
    double WorkR = 0;
    bool ArcClockw = true;
    double SizeB = 0;
    double Width = 0;
    int GlassNo = 0;

    bool isProfile() const { return ElementType != etFill && ElementType != etMosquitoNet; }
    bool isArc() const { return R != 0; }
};

struct CalcJoint {
    int ElemA = -1; // positions in CalcProduct::elements; -1 = none
    int ElemB = -1;
    int ConNo = 0;
    QPointF Point1, Point2;
    JointCode Code;
    double Angle = 0;
    bool Biss = false;
    bool HasConnection = true;

    bool isOverlap() const { return Code.isOverlap(); }
};

struct CalcGlassPoint {
    int GlassNo = 0;
    QPointF P;
    QPointF CornPoint;
    QPointF CenPoint;
    double R = 0;
    double R1 = 0;
    bool Clockw = false;
};

struct CalcInsert {
    int Elem = -1; // position in elements
    int VklNo = -1;
    bool Fixed = false;
};

// One side of a sash contour in walking order.
struct SashSide {
    double Len = 0;
    int Radius = 0;
    int Angle = 0;
    bool Clockw = false;
};

struct CalcConstruction {
    int ConsNo = 0;
    int FurnNo = 0;
    bool FixRuch = true;
    int HRuch = 0;
    int HandleElem = -1; // position in elements
    QString ArtRuch;
    QString ArtPetl;
    int Color = 16777215;
    double Area = 0;
    double GlassWeight = 0;
    int W = 0;
    int H = 0;
    bool sidesWalked = false; // false: the sash contour could not be walked
    std::vector<SashSide> sides;
};

struct CalcGlazingBar {
    QString Artikl;
    int Fill = -1; // position in elements
    double Y1 = 0, X1 = 0, Y2 = 0, X2 = 0;
    int Rotation = 0;
    int Align = 0;
};

struct CalcProduct {
    std::vector<CalcElement> elements;
    std::vector<CalcJoint> joints;
    std::vector<CalcGlassPoint> glassPoints;
    std::vector<CalcInsert> inserts;
    std::vector<CalcConstruction> constructions;
    std::vector<CalcGlazingBar> glazingBars;
    double productArea = 0; // m² of one piece

    // The joint of element e at its P1 (code 1) or P2 (code 2); -1 when none.
    int endJoint(int e, int end) const;
    // Overlap joints lying on side 1 (side = 1) or side 2 of element e, in list order.
    std::vector<int> overlapJoints(int e, int side) const;
    // Position nibble of element e in joint j (1, 2, 3; 0 when e is not in j).
    int positionIn(int e, const CalcJoint& j) const;
    const CalcConstruction* construction(int consNo) const;
    CalcInsert* insertOf(int e);
};

} // namespace velaris::calc
