// Small geometric helpers shared by the editing operations.
#include "construction/editing_geometry.h"

#include "construction/editing.h"

namespace velaris::editing {

std::vector<TRealPoint> LineMeetsElement(TRealPoint a, TRealPoint b, const TElement& e)
{
    std::vector<TRealPoint> out;
    if (e.R == 0) {
        if (auto p = IntersectLines(a, b, 0, e.P1, e.P2, 0); p && InExtent(e.P1, e.P2, *p))
            out.push_back(*p);
        return out;
    }
    const TPointPair pts = IntersectLineCircle(e.Centre, e.R, a, b, 0);
    for (int i = 0; i < pts.Count; ++i)
        if (OnElemArc(e, pts.Points[static_cast<std::size_t>(i)]))
            out.push_back(pts.Points[static_cast<std::size_t>(i)]);
    return out;
}

bool SegmentsOverlap(TRealPoint a1, TRealPoint a2, TRealPoint b1, TRealPoint b2)
{
    if (std::fabs(RightDistance(a1, a2, b1)) > GeomEps || std::fabs(RightDistance(a1, a2, b2)) > GeomEps)
        return false;
    const double dx = a2.X - a1.X, dy = a2.Y - a1.Y;
    const double len = std::hypot(dx, dy);
    if (len == 0)
        return false;
    auto along = [&](TRealPoint p) { return ((p.X - a1.X) * dx + (p.Y - a1.Y) * dy) / len; };
    const double lo = std::max(0.0, std::min(along(b1), along(b2)));
    const double hi = std::min(len, std::max(along(b1), along(b2)));
    return hi - lo > GeomEps;
}

void SetArcSpan(TElement& e, TRealPoint centre)
{
    if (e.R == 0)
        return;
    // The flag chooses between the two arcs through the ends; taken from the piece's
    // real span it can never flip a piece to the complementary arc.
    e.More180 = SpansMoreThanHalf(centre, e.P1, e.P2, e.ArcClockw);
    MakeArcCentre(e);
}

} // namespace velaris::editing
