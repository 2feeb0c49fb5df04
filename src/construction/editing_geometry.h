// Small geometric helpers shared by the editing operations: partners of joints, where
// a line meets elements, straight-line projections.
#pragma once

#include <cmath>
#include <vector>

#include "construction/geometry.h"
#include "construction/model.h"

namespace velaris::editing {

inline TElement* Partner(const TJoint& j, const TElement& e) { return j.ElemA == &e ? j.ElemB : j.ElemA; }

// Where joint j lies on e (epP1, epP2, epInside).
inline int PositionOf(const TJoint& j, const TElement& e) { return j.Code.pos(j.ElemA != &e); }

inline bool IsEndPosition(int pos) { return pos == epP1 || pos == epP2; }

inline TRealPoint Plus(TRealPoint p, double dx, double dy) { return {p.X + dx, p.Y + dy}; }

// Unit normal to the right of a→b (zero for a degenerate line).
inline TRealPoint RightNormal(TRealPoint a, TRealPoint b)
{
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    if (len == 0)
        return {};
    return {(b.Y - a.Y) / len, -(b.X - a.X) / len};
}

// Signed distance of p from the line a→b, positive on the right.
inline double RightDistance(TRealPoint a, TRealPoint b, TRealPoint p)
{
    const TRealPoint n = RightNormal(a, b);
    return (p.X - a.X) * n.X + (p.Y - a.Y) * n.Y;
}

// Where the infinite line a→b meets the element's construction line between its ends.
std::vector<TRealPoint> LineMeetsElement(TRealPoint a, TRealPoint b, const TElement& e);

// Whether two straight segments lie on one line and overlap by more than the tolerance.
bool SegmentsOverlap(TRealPoint a1, TRealPoint a2, TRealPoint b1, TRealPoint b2);

// Sets More180 from the actual span of an arc and derives its centre again.
void SetArcSpan(TElement& e, TRealPoint centre);

} // namespace velaris::editing
