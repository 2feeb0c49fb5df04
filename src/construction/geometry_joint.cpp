// Angles at which two elements meet, and the angle stored in a joint.
#include "construction/geometry.h"

#include "construction/model.h"

namespace velaris {

double DirectionAt(const TElement& e, TRealPoint p)
{
    return e.R == 0 ? ElemAngle(e) : TangentAngle(e.Centre, p, e.ArcClockw);
}

namespace {

bool IsEnd(const TElement& e, TRealPoint p) { return SamePoint(e.P1, p) || SamePoint(e.P2, p); }

} // namespace

TMeetAngle AngleBetween(const TElement& x, const TElement& y, TRealPoint p)
{
    double a = DirectionAt(y, p) - DirectionAt(x, p);
    // Seen from p, an element that ends there leaves it the other way.
    if (SamePoint(x.P2, p))
        a += 180;
    if (SamePoint(y.P2, p))
        a += 180;
    while (a < 0)
        a += 360;
    while (a >= 360)
        a -= 360;
    TMeetAngle result;
    if (!IsEnd(y, p) && a >= 180) {
        a -= 180;
        result.Folded = true;
    }
    if (!IsEnd(x, p) && a >= 180)
        a -= 180;
    result.Angle = a;
    return result;
}

double JointAngle(const TElement& a, const TElement& b, TRealPoint point1, JointCode code)
{
    if (code.isOverlap())
        return 0;
    double angle = SamePoint(a.P1, point1) ? AngleBetween(b, a, point1).Angle : AngleBetween(a, b, point1).Angle;
    const bool sideOrInside = code.anySide() || code.posA() == epInside || code.posB() == epInside;
    if (sideOrInside && angle > 180)
        angle -= 180;
    return angle;
}

double JointAngle(const TJoint& j) { return JointAngle(*j.ElemA, *j.ElemB, j.Point1, j.Code); }

} // namespace velaris
