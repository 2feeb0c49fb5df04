// Intersections of offset lines and circles, and the meeting point of two working lines.
#include "construction/geometry.h"

#include <cmath>

namespace velaris {

namespace {

// Rounding guard of the discriminants: a tangency may come out a hair below zero.
constexpr double RootGuard = 1e-8;

// The construction point a joint code names: A's end, else B's end; empty for a crossing.
std::optional<TRealPoint> NominalPoint(const TElement& a, const TElement& b, JointCode code)
{
    if (code.isOverlap())
        return std::nullopt;
    switch (code.posA()) {
    case 1:
        return a.P1;
    case 2:
        return a.P2;
    }
    switch (code.posB()) {
    case 1:
        return b.P1;
    case 2:
        return b.P2;
    }
    return std::nullopt;
}

double Distance2(TRealPoint p, TRealPoint q) { return (p.X - q.X) * (p.X - q.X) + (p.Y - q.Y) * (p.Y - q.Y); }

} // namespace

TPointPair IntersectCircles(TRealPoint c1, double r1, TRealPoint c2, double r2)
{
    TPointPair result;
    const double vx = c2.X - c1.X, vy = c2.Y - c1.Y;
    const double d2 = vx * vx + vy * vy;
    if (d2 == 0)
        return result;
    const double along = (r1 * r1 - r2 * r2 + d2) / (2 * d2); // foot M as a fraction of c1→c2
    const TRealPoint m{c1.X + vx * along, c1.Y + vy * along};
    double k2 = r1 * r1 - along * along * d2;
    if (k2 < -RootGuard)
        return result;
    if (k2 < 0)
        k2 = 0;
    const double h = std::sqrt(k2 / d2);
    const double nx = -vy * h, ny = vx * h; // to the left of c1→c2
    result.Points = {TRealPoint{m.X + nx, m.Y + ny}, TRealPoint{m.X - nx, m.Y - ny}};
    result.Count = (nx == 0 && ny == 0) ? 1 : 2;
    return result;
}

TPointPair IntersectLineCircle(TRealPoint c, double r, TRealPoint a1, TRealPoint a2, double d)
{
    TPointPair result;
    const double vx = a2.X - a1.X, vy = a2.Y - a1.Y;
    const double len2 = vx * vx + vy * vy;
    if (len2 == 0)
        return result;
    TRealPoint start = a1;
    if (d != 0) { // moved to the right by d
        const double k = d / std::sqrt(len2);
        start = {a1.X + vy * k, a1.Y - vx * k};
    }
    const double t = ((c.X - start.X) * vx + (c.Y - start.Y) * vy) / len2;
    const TRealPoint foot{start.X + vx * t, start.Y + vy * t};
    double k2 = r * r - Distance2(foot, c);
    if (k2 < -RootGuard)
        return result;
    if (k2 < 0)
        k2 = 0;
    const double h = std::sqrt(k2 / len2); // half chord in units of a1→a2
    result.Points = {TRealPoint{foot.X + vx * h, foot.Y + vy * h}, TRealPoint{foot.X - vx * h, foot.Y - vy * h}};
    result.Count = SamePoint(result.Points[0], result.Points[1]) ? 1 : 2;
    return result;
}

std::optional<TRealPoint> MeetPoint(const TElement& a, const TElement& b, JointCode code, double dA, double dB)
{
    TPointPair found;
    if (a.R == 0 && b.R == 0) {
        if (auto p = IntersectLines(a.Corner1, a.Corner2, dA, b.Corner1, b.Corner2, dB))
            return p;
        // Parallel or collinear: the lines meet where the elements join end to end.
        if (SamePoint(a.P2, b.P1) || SamePoint(a.P2, b.P2))
            return OffsetPoint(a, a.Corner2, dA);
        if (SamePoint(a.P1, b.P1) || SamePoint(a.P1, b.P2))
            return OffsetPoint(a, a.Corner1, dA);
        return std::nullopt;
    }
    if (a.R != 0 && b.R != 0) {
        const double rA = MovedRadius(a, dA), rB = MovedRadius(b, dB);
        if (SamePoint(a.Centre, b.Centre) && SameValue(rA, rB))
            return OffsetPoint(a, code.posA() == epP1 ? a.P1 : a.P2, dA);
        found = IntersectCircles(a.Centre, rA, b.Centre, rB);
    } else if (a.R != 0) {
        found = IntersectLineCircle(a.Centre, MovedRadius(a, dA), b.Corner1, b.Corner2, dB);
    } else {
        found = IntersectLineCircle(b.Centre, MovedRadius(b, dB), a.Corner1, a.Corner2, dA);
    }
    if (found.Count == 0)
        return std::nullopt;
    const TRealPoint first = found.Points[0], second = found.Points[1];
    if (found.Count == 1)
        return first;
    // Where the code names the joint's construction point, the corner is the candidate
    // nearer to it: the lexicographic rule alone takes the far root at a jamb meeting an
    // arched head, since both roots there share one X.
    if (const auto nominal = NominalPoint(a, b, code))
        return Distance2(first, *nominal) <= Distance2(second, *nominal) ? first : second;
    return Reversed(first, second) == code.secondRoot() ? first : second;
}

std::optional<TRealPoint> MeetNear(const TElement& y1, double d1, const TElement& y2, double d2, TRealPoint near)
{
    auto nearer = [&near](const TPointPair& pp) -> std::optional<TRealPoint> {
        if (pp.Count == 0)
            return std::nullopt;
        if (pp.Count == 1 || Distance(pp.Points[0], near) <= Distance(pp.Points[1], near))
            return pp.Points[0];
        return pp.Points[1];
    };
    if (y1.R == 0 && y2.R == 0) {
        if (auto p = IntersectLines(y1.Corner1, y1.Corner2, d1, y2.Corner1, y2.Corner2, d2))
            return p;
        return OffsetPoint(y2, near, d2); // the two edges run on in one line
    }
    if (y1.R != 0 && y2.R != 0) {
        const double r1 = MovedRadius(y1, d1), r2 = MovedRadius(y2, d2);
        if (SamePoint(y1.WorkCentre, y2.WorkCentre) && SameValue(r1, r2))
            return OffsetPoint(y2, near, d2);
        return nearer(IntersectCircles(y1.WorkCentre, r1, y2.WorkCentre, r2));
    }
    const TElement& arc = y1.R != 0 ? y1 : y2;
    const TElement& line = y1.R != 0 ? y2 : y1;
    const double dArc = y1.R != 0 ? d1 : d2, dLine = y1.R != 0 ? d2 : d1;
    return nearer(IntersectLineCircle(arc.WorkCentre, MovedRadius(arc, dArc), line.Corner1, line.Corner2, dLine));
}

} // namespace velaris
