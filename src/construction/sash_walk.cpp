// The sash contour walk: the sides of a sash in order with their lengths on the
// fittings line, for the fittings dialog and the fittings calculation.
#include "construction/contours.h"

#include <QtMath>
#include <cmath>
#include <map>

#include "construction/geometry.h"
#include "platform/messages.h"
#include "platform/rounding.h"

namespace velaris {

namespace {

TElement* partner(const TJoint& j, const TElement& e) { return j.ElemA == &e ? j.ElemB : j.ElemA; }

// The code of the joint of x and y seen with x as the first element.
JointCode codeOf(const TIzdData& izd, const TElement& x, const TElement& y)
{
    const TJoint* j = izd.FindJointOf(x, y);
    if (j == nullptr)
        return JointCode();
    if (j->ElemA == &x || IsOverlapCode(j->Code))
        return j->Code;
    return j->Code.swapped();
}

double fittingsOffset(const TElement& e) { return e.SizeB + e.SizeF; }

struct TSideEnds {
    std::optional<TRealPoint> Start, End;
};

TSideEnds sideEnds(const TIzdData& izd, const TElement& s, const TElement& p, const TElement& n)
{
    return {MeetPoint(p, s, codeOf(izd, p, s), fittingsOffset(p), fittingsOffset(s)),
            MeetPoint(s, n, codeOf(izd, s, n), fittingsOffset(s), fittingsOffset(n))};
}

double lengthBetween(const TElement& s, const TSideEnds& ends)
{
    if (!ends.Start || !ends.End)
        return -1;
    if (s.R == 0)
        return Distance(*ends.Start, *ends.End);
    const double a1 = TangentAngle(s.WorkCentre, *ends.Start, s.ArcClockw);
    const double a2 = TangentAngle(s.WorkCentre, *ends.End, s.ArcClockw);
    double span = s.ArcClockw ? a1 - a2 : a2 - a1;
    while (span <= 0)
        span += 360;
    while (span > 360)
        span -= 360;
    const double r = s.ArcClockw ? s.WorkR - s.SizeF : s.WorkR + s.SizeF;
    return span * M_PI * r / 180;
}

int rounded(double len) { return len < 0 ? -1 : static_cast<int>(Round(len)); }

bool lowerThan(const TElement& e, const TElement& best)
{
    auto low = [](const TElement& x) {
        const TRealPoint& a = x.P1;
        const TRealPoint& b = x.P2;
        if (SameValue(a.Y, b.Y))
            return TRealPoint{std::min(a.X, b.X), std::min(a.Y, b.Y)};
        return a.Y < b.Y ? a : b;
    };
    const TRealPoint le = low(e), lb = low(best);
    if (LessBy(le.Y, lb.Y))
        return true;
    if (!SameValue(le.Y, lb.Y))
        return false;
    // Two bars meeting at the lowest corner (the bottom and the left of a rectangle) tie:
    // the one arriving there starts, which for a sash drawn clockwise is the bottom bar,
    // so side 1 is the bottom and side numbers never depend on the order the bars were
    // made in.
    if (SamePoint(le, lb))
        return SamePoint(e.P2, le) && !SamePoint(best.P2, lb);
    return le.X < lb.X;
}

std::optional<std::vector<TSashSide>> broken(TIzdData& izd, Messages* messages)
{
    if (messages != nullptr)
        messages->error(QStringLiteral("Контур створки не замкнут!"));
    izd.ConstructionErrors = true;
    izd.ContoursClosed = false;
    return std::nullopt;
}

} // namespace

double SideLength(const TIzdData& izd, const TElement& s, const TElement& p, const TElement& n)
{
    return lengthBetween(s, sideEnds(izd, s, p, n));
}

std::optional<std::vector<TSashSide>> WalkSash(TIzdData& izd, int consNo, Messages* messages)
{
    TElement* start = nullptr;
    for (TElement& e : izd.Elements)
        if (e.ElementType == etSash && e.ConstNo == consNo && (start == nullptr || lowerThan(e, *start)))
            start = &e;
    if (start == nullptr)
        return broken(izd, messages);

    std::vector<TSashSide> sides;
    std::vector<const TElement*> prevs, nexts;
    std::map<const TElement*, TElement*> mullionOf; // sash side → the mullion it lies on
    TElement* s = start;
    // A sound contour comes back within as many steps as there are elements.
    for (int step = 0;; ++step) {
        if (step >= izd.Elements.count())
            return broken(izd, messages);
        const TJoint* j1 = izd.FindJoint(*s, JointAtP1);
        const TJoint* j2 = izd.FindJoint(*s, JointAtP2);
        TElement* p = j1 ? partner(*j1, *s) : nullptr;
        TElement* n = j2 ? partner(*j2, *s) : nullptr;
        if (p == nullptr || n == nullptr)
            return broken(izd, messages);

        TSashSide side;
        side.Elem = s;
        side.Angle = static_cast<int>(Round(j2->Angle));
        if (s->R != 0) {
            side.Radius = static_cast<int>(Round(s->ArcClockw ? s->WorkR - s->SizeF : s->WorkR + s->SizeF));
            side.Clockw = s->ArcClockw;
        }
        for (const TJoint* m = izd.FindJoint(*s, OverlapSideSet); m != nullptr;
             m = izd.FindJoint(*s, OverlapSideSet, m)) {
            TElement* other = partner(*m, *s);
            if (other == nullptr || other->ElementType != etMullion)
                continue;
            side.OnMullion = true;
            if (m->Code.bothSides()) {
                side.MullionAxis = true;
                other->ConstNo = consNo;
                mullionOf[s] = other;
            }
            break;
        }
        const TElement& along = side.MullionAxis ? *mullionOf[s] : *s;
        const TSideEnds ends = sideEnds(izd, along, *p, *n);
        side.Len = rounded(lengthBetween(along, ends));
        if (sides.empty() && s->R == 0) {
            side.Start = true;
            if (ends.Start) {
                side.StartX = static_cast<int>(Round(ends.Start->X));
                side.StartY = static_cast<int>(Round(ends.Start->Y));
            }
        }
        sides.push_back(side);
        prevs.push_back(p);
        nexts.push_back(n);
        s = n;
        if (s == start)
            break;
    }

    // Sides next to a side on a mullion end on the mullion, not on the sash bar.
    if (!mullionOf.empty())
        for (std::size_t i = 0; i < sides.size(); ++i) {
            auto pm = mullionOf.find(prevs[i]);
            auto nm = mullionOf.find(nexts[i]);
            if (pm == mullionOf.end() && nm == mullionOf.end())
                continue;
            const TElement& p = pm != mullionOf.end() ? *pm->second : *prevs[i];
            const TElement& n = nm != mullionOf.end() ? *nm->second : *nexts[i];
            const TElement& s = *sides[i].Elem;
            sides[i].Len = rounded(lengthBetween(s, sideEnds(izd, s, p, n)));
        }
    return sides;
}

} // namespace velaris
