// How two elements meet: position codes, side flags and the crossing of two elements.
#include "construction/geometry.h"

#include <cmath>

namespace velaris {

namespace {

// Whether f lies to the left of straight element a's direction.
bool LeftOfLine(const TElement& a, TRealPoint f)
{
    if (SameValue(a.P1.X, a.P2.X))
        return (a.P2.Y < a.P1.Y) != (f.X < a.P1.X);
    const double y = a.P1.Y + (f.X - a.P1.X) * (a.P2.Y - a.P1.Y) / (a.P2.X - a.P1.X);
    return (f.Y > y) != (a.P2.X < a.P1.X);
}

double Dist2(TRealPoint p, TRealPoint q) { return (p.X - q.X) * (p.X - q.X) + (p.Y - q.Y) * (p.Y - q.Y); }

class Crossing {
public:
    Crossing(const TElement& a, const TElement& b) : a_(a), b_(b) {}

    TCrossing run()
    {
        if (a_.R == 0 && b_.R == 0)
            straight();
        else if (a_.R != 0 && b_.R != 0)
            arcs();
        else
            arcAndLine();
        return result_;
    }

private:
    void addPoint(TRealPoint p)
    {
        if (result_.Count < 2)
            result_.Meetings[result_.Count++] = TMeeting{PointCode(p), p, p};
    }

    JointCode PointCode(TRealPoint p) const
    {
        const int a = PositionOn(a_, p), b = PositionOn(b_, p);
        const bool sideA = a == epInside && b != epInside && SideFlag(b_, a_, p, b);
        const bool sideB = b == epInside && a != epInside && SideFlag(a_, b_, p, a);
        return JointCode::Meeting(a, b, sideA, sideB);
    }

    // Collinear elements (or arcs of one circle): the overlap runs from B's start to its
    // end, each cut back to A where it lies beyond A; for opposite senses B's start pairs
    // with A's end. `inA`/`inB` say whether a point lies within A or B.
    template <class InA, class InB>
    void overlap(bool sameWay, InA inA, InB inB)
    {
        const TRealPoint aFrom = sameWay ? a_.P1 : a_.P2, aTo = sameWay ? a_.P2 : a_.P1;
        TRealPoint start, end;
        if (inA(b_.P1))
            start = b_.P1;
        else if (inB(aFrom))
            start = aFrom;
        else
            return;
        if (inA(b_.P2))
            end = b_.P2;
        else if (inB(aTo))
            end = aTo;
        else
            return;
        if (SamePoint(start, end)) {
            addPoint(start);
            return;
        }
        result_.Count = 1;
        result_.Meetings[0] = TMeeting{sameWay ? OverlapSameWay : OverlapCode, start, end};
    }

    void straight()
    {
        if (const auto p = IntersectLines(a_.P1, a_.P2, 0, b_.P1, b_.P2, 0)) {
            if (InExtent(a_.P1, a_.P2, *p) && InExtent(b_.P1, b_.P2, *p))
                addPoint(*p);
            return;
        }
        // A vertical line is measured across, in X, with the same 2 mm as any other.
        if (!NearlyCollinear(a_.P1, a_.P2, b_.P1, b_.P2))
            return;
        // The senses of two collinear elements compare by their directions: the order of
        // Reversed flips for a nearly vertical element whose ends differ in X at all.
        const double along = (a_.P2.X - a_.P1.X) * (b_.P2.X - b_.P1.X) + (a_.P2.Y - a_.P1.Y) * (b_.P2.Y - b_.P1.Y);
        overlap(
            along > 0, [&](TRealPoint q) { return InExtent(a_.P1, a_.P2, q); },
            [&](TRealPoint q) { return InExtent(b_.P1, b_.P2, q); });
    }

    void arcs()
    {
        const bool concentric = SamePoint(a_.Centre, b_.Centre);
        // Concentric arcs of clearly different radii (an arched transom under an arched
        // head) never meet; only arcs of one circle overlap like collinear lines.
        if (concentric && std::fabs(a_.R - b_.R) > CollinearTolerance)
            return;
        if (!concentric) {
            const TPointPair found = IntersectCircles(a_.Centre, a_.R, b_.Centre, b_.R);
            for (int i = 0; i < found.Count; ++i)
                if (OnElemArc(a_, found.Points[i]) && OnElemArc(b_, found.Points[i]))
                    addPoint(found.Points[i]);
            return;
        }
        const bool sameWay = a_.ArcClockw == b_.ArcClockw;
        if (sameWay) {
            // Arcs of one circle running the same way that follow each other touch at the
            // shared ends: two halves of a round frame touch twice.
            const bool headTail = SamePoint(a_.P2, b_.P1), tailHead = SamePoint(a_.P1, b_.P2);
            if (headTail)
                addPoint(b_.P1);
            if (tailHead)
                addPoint(b_.P2);
            if (headTail || tailHead)
                return;
        }
        overlap(
            sameWay, [&](TRealPoint q) { return OnElemArc(a_, q); }, [&](TRealPoint q) { return OnElemArc(b_, q); });
    }

    void arcAndLine()
    {
        const TElement& arc = a_.R != 0 ? a_ : b_;
        const TElement& line = a_.R != 0 ? b_ : a_;
        const TPointPair found = IntersectLineCircle(arc.Centre, arc.R, line.P1, line.P2, 0);
        for (int i = 0; i < found.Count; ++i)
            if (OnElemArc(arc, found.Points[i]) && InExtent(line.P1, line.P2, found.Points[i]))
                addPoint(found.Points[i]);
    }

    const TElement& a_;
    const TElement& b_;
    TCrossing result_;
};

} // namespace

int PositionOn(const TElement& e, TRealPoint p)
{
    if (SamePoint(e.P1, p))
        return 1;
    if (SamePoint(e.P2, p))
        return 2;
    return 3;
}

bool SideFlag(const TElement& b, const TElement& a, TRealPoint p, int posB)
{
    if (a.R != 0 && b.R != 0)
        return false;
    if (a.R != 0) {
        // f on the centre side of the tangent at p, corrected by the arc's sense.
        const TRealPoint f = posB == 1 ? b.P2 : b.P1;
        return (Dist2(a.Centre, f) < Dist2(a.Centre, p) + Dist2(f, p)) != a.ArcClockw;
    }
    if (b.R == 0)
        return LeftOfLine(a, posB == 1 ? b.P2 : b.P1);
    // An arc ending on a straight element lies on the side it leaves p towards; where it
    // leaves along the line it bends towards its centre.
    const double rx = p.X - b.Centre.X, ry = p.Y - b.Centre.Y;
    double tx = b.ArcClockw ? ry : -ry, ty = b.ArcClockw ? -rx : rx; // direction of travel at p
    if (posB == 2) {
        tx = -tx;
        ty = -ty;
    }
    const double ax = a.P2.X - a.P1.X, ay = a.P2.Y - a.P1.Y;
    const double cross = ax * ty - ay * tx;
    if (std::fabs(cross) > 1e-9 * std::sqrt((ax * ax + ay * ay) * (tx * tx + ty * ty)))
        return cross > 0;
    return LeftOfLine(a, b.Centre);
}

TCrossing CrossingOfNear(const TElement& a, const TElement& b) { return Crossing(a, b).run(); }

} // namespace velaris
