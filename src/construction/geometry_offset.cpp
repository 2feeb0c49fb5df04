// Parallel offsets of points and working lines (positive = right of the direction of travel).
#include "construction/geometry.h"

#include <QString>

#include <cmath>

#include "platform/user_error.h"

namespace velaris {

namespace {

const char* const BadElement = "Элемент задан неправильно";
const char* const ArcsDoNotMatch = "Профили с разным радиусом или разными точками центра не могут быть соединены";

// Whether t runs against ref: the side "right of t" is then ref's left.
bool RunsAgainst(const TElement& t, const TElement& ref)
{
    const double tx = t.Corner2.X - t.Corner1.X, ty = t.Corner2.Y - t.Corner1.Y;
    const double rx = ref.Corner2.X - ref.Corner1.X, ry = ref.Corner2.Y - ref.Corner1.Y;
    return tx * rx + ty * ry < 0;
}

// Radius of the line d to the right of t, measured from ref's working line: inwards for
// a clockwise t, outwards otherwise. From ref's working radius, so that a line placed
// against a shifted arc (a sash head on an arched impost) keeps that shift.
double ShiftedRadius(const TElement& t, const TElement& ref, double d)
{
    return t.ArcClockw ? ref.WorkR - d : ref.WorkR + d;
}

} // namespace

TRealPoint OffsetPoint(const TElement& e, TRealPoint p, double d)
{
    if (e.R != 0) {
        const double dist = Distance(e.WorkCentre, p);
        if (dist == 0)
            throw UserError(QString::fromUtf8(BadElement));
        const double k = 1 - (e.ArcClockw ? d : -d) / dist;
        return {e.WorkCentre.X + (p.X - e.WorkCentre.X) * k, e.WorkCentre.Y + (p.Y - e.WorkCentre.Y) * k};
    }
    const TRealPoint a = e.Corner1, b = e.Corner2;
    if (a.X == b.X && a.Y == b.Y)
        throw UserError(QString::fromUtf8(BadElement));
    const bool horizontal = SameValue(a.Y, b.Y);
    // A horizontal line's sense is read from X alone: a rise of float noise must not
    // turn a line running right into one counted as running "up".
    const bool forward = horizontal ? a.X > b.X : a.Y < b.Y;
    if (SameValue(a.X, b.X)) {
        p.X = forward ? a.X + d : a.X - d;
        return p;
    }
    if (horizontal) {
        p.Y = forward ? b.Y + d : b.Y - d;
        return p;
    }
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double len2 = dx * dx + dy * dy;
    const double t = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2;
    const double k = d / std::sqrt(len2);
    return {a.X + dx * t + dy * k, a.Y + dy * t - dx * k};
}

std::pair<TRealPoint, TRealPoint> OffsetLine(const TElement& t, const TElement& ref, double d)
{
    if (t.R != 0 || ref.R != 0) {
        if (t.R == 0 || ref.R == 0 || t.R != ref.R || !SamePoint(t.WorkCentre, ref.WorkCentre))
            throw UserError(QString::fromUtf8(ArcsDoNotMatch));
        const TRealPoint c = t.WorkCentre;
        const double r = ShiftedRadius(t, ref, d);
        // Each end along its own ray from the centre, so that both land on the new circle.
        auto onRadius = [&](TRealPoint q) {
            const double from = Distance(q, c);
            if (from == 0)
                throw UserError(QString::fromUtf8(BadElement));
            return TRealPoint{c.X + (q.X - c.X) * r / from, c.Y + (q.Y - c.Y) * r / from};
        };
        return {onRadius(t.Corner1), onRadius(t.Corner2)};
    }
    // d is to the right of t's own direction, whichever way ref runs along it.
    if (RunsAgainst(t, ref))
        d = -d;
    return {OffsetPoint(ref, t.Corner1, d), OffsetPoint(ref, t.Corner2, d)};
}

void ShiftWorkLine(TElement& t, const TElement& ref, double d)
{
    const auto [c1, c2] = OffsetLine(t, ref, d);
    if (t.R != 0)
        t.WorkR = ShiftedRadius(t, ref, d);
    t.Corner1 = c1;
    t.Corner2 = c2;
}

} // namespace velaris
