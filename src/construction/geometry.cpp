// Comparisons, directions, arcs, segment tests, piece lengths and small helpers of the
// construction plane.
#include "construction/geometry.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rounding.h"

namespace velaris {

double NormalAngle(double angle)
{
    while (angle < 0)
        angle += 360;
    while (angle >= 360)
        angle -= 360;
    return angle;
}

TRealPoint Foot(TRealPoint a, TRealPoint b, TRealPoint p)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0)
        return a;
    const double t = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2;
    return {a.X + dx * t, a.Y + dy * t};
}

double ArcSweep(TRealPoint c, TRealPoint a, TRealPoint b, bool clockwise)
{
    const double from = DirAngle(c, a), to = DirAngle(c, b);
    return NormalAngle(clockwise ? from - to : to - from);
}

double ArcLength(TRealPoint c, double r, TRealPoint a, TRealPoint b, bool clockwise)
{
    return ArcSweep(c, a, b, clockwise) * std::numbers::pi * r / 180;
}

double Distance(TRealPoint p, TRealPoint q)
{
    if (p.X == q.X)
        return std::fabs(q.Y - p.Y);
    if (p.Y == q.Y)
        return std::fabs(q.X - p.X);
    return std::sqrt((q.X - p.X) * (q.X - p.X) + (q.Y - p.Y) * (q.Y - p.Y));
}

double DirAngle(TRealPoint a, TRealPoint b)
{
    // The horizontal test comes first: a direction within the tolerance of both axes is 0 or 180.
    if (SameValue(a.Y, b.Y))
        return b.X > a.X ? 0 : 180;
    if (SameValue(a.X, b.X))
        return b.Y > a.Y ? 90 : 270;
    double angle = std::atan((b.Y - a.Y) / (b.X - a.X)) * 180 / std::numbers::pi;
    if (b.X < a.X)
        angle += 180;
    if (angle < 0)
        angle += 360;
    return angle;
}

double TangentAngle(TRealPoint c, TRealPoint p, bool clockwise)
{
    return NormalAngle(DirAngle(c, p) + (clockwise ? -90 : 90));
}

double ElemAngle(const TElement& e) { return e.R == 0 ? DirAngle(e.P1, e.P2) : 0; }

std::optional<TRealPoint> ArcCentre(TRealPoint p1, TRealPoint p2, double r, bool left)
{
    const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
    const double c2 = dx * dx + dy * dy;
    if (c2 == 0) // a full circle through one point
        return TRealPoint{p1.X, p1.Y + r};
    const double t = (4 * r * r - c2) / c2;
    if (t < 0) // the chord is longer than the diameter
        return std::nullopt;
    // The centre lies on the chord's perpendicular bisector, √t·|chord|/2 from its middle.
    // Stepping along the normal directly keeps nearly vertical chords exact, where
    // deriving X from Y through the chord's slope would divide by a vanishing dX.
    const double h = std::sqrt(t) / 2;
    const double side = left ? 1 : -1;
    return TRealPoint{(p1.X + p2.X) / 2 - side * h * dy, (p1.Y + p2.Y) / 2 + side * h * dx};
}

void MakeArcCentre(TElement& e)
{
    if (e.R == 0) {
        e.WorkR = 0;
        return;
    }
    if (const auto centre = ArcCentre(e.P1, e.P2, e.R, e.ArcClockw == e.More180)) {
        e.Centre = *centre;
    } else {
        e.R = 0;
        e.WorkR = 0;
    }
}

double ArcParam(TRealPoint c, double r, TRealPoint p) { return p.Y >= c.Y ? p.X : 2 * (c.X + r) - p.X; }

bool OnArc(TRealPoint c, TRealPoint p1, TRealPoint p2, TRealPoint p, bool clockwise, double r)
{
    double u1 = ArcParam(c, r, p1);
    double u2 = ArcParam(c, r, p2);
    if (!clockwise)
        std::swap(u1, u2);
    const double u = ArcParam(c, r, p);
    const double eps = GeomEps;
    return (u1 - u <= eps && u - u2 <= eps)      // plain case
           || (u - u2 <= eps && u2 - u1 <= eps)  // across the seam, p after it
           || (u1 - u <= eps && u2 - u1 <= eps); // across the seam, p before it
}

bool OnElemArc(const TElement& e, TRealPoint p) { return OnArc(e.Centre, e.P1, e.P2, p, e.ArcClockw, e.R); }

bool InExtent(TRealPoint a, TRealPoint b, TRealPoint p)
{
    if (SamePoint(p, a) || SamePoint(p, b))
        return true;
    // Tested along the segment's longer axis: for a point of the line it is the same
    // answer, and a bar whose ends differ in X by rounding noise still counts as vertical.
    const double dx = std::fabs(b.X - a.X), dy = std::fabs(b.Y - a.Y);
    if (dx == 0 && dy == 0)
        return false;
    if (dx >= dy)
        return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X);
    return std::min(a.Y, b.Y) <= p.Y && p.Y <= std::max(a.Y, b.Y);
}

bool InBox(TRealPoint a, TRealPoint b, TRealPoint p)
{
    return std::min(a.X, b.X) - GeomEps <= p.X && p.X <= std::max(a.X, b.X) + GeomEps &&
           std::min(a.Y, b.Y) - GeomEps <= p.Y && p.Y <= std::max(a.Y, b.Y) + GeomEps;
}

bool Reversed(TRealPoint a, TRealPoint b)
{
    // Vertical within the tolerance, as DirAngle sees it: X noise must not flip the sense.
    if (SameValue(a.X, b.X))
        return b.Y < a.Y;
    return b.X < a.X;
}

double PieceLength(const TElement& e)
{
    if (!IsProfile(e))
        return 0;
    if (e.R == 0) {
        TRealPoint min = e.Corner1, max = e.Corner1;
        ExtendBox(min, max, e.Corner2);
        ExtendBox(min, max, Foot(e.Corner1, e.Corner2, e.Corner3));
        ExtendBox(min, max, Foot(e.Corner1, e.Corner2, e.Corner4));
        return Distance(min, max);
    }
    auto span = [&](TRealPoint from, TRealPoint to) {
        const double s = ArcSweep(e.WorkCentre, from, to, e.ArcClockw);
        // A full circle starts and ends at one point: its span is the whole turn, not 0.
        return s == 0 && SamePoint(e.P1, e.P2) ? 360 : s;
    };
    return std::max(span(e.Corner1, e.Corner2), span(e.Corner4, e.Corner3)) * std::numbers::pi * e.WorkR / 180;
}

void ExtendBox(TRealPoint& min, TRealPoint& max, TRealPoint p)
{
    if (p.X < min.X)
        min.X = p.X;
    if (p.Y < min.Y)
        min.Y = p.Y;
    if (p.X > max.X)
        max.X = p.X;
    if (p.Y > max.Y)
        max.Y = p.Y;
}

int Ceil(double x)
{
    const double whole = std::trunc(x);
    return static_cast<int>(whole) + (x - whole > 0 ? 1 : 0);
}

int Floor(double x)
{
    const double whole = std::trunc(x);
    return static_cast<int>(whole) - (x - whole < 0 ? 1 : 0);
}

double ArcCos(double x)
{
    // Rounding can push a cosine just past ±1; the angle is then 0 or π, not NaN.
    return std::atan2(std::sqrt(std::max(0.0, 1 - x * x)), x);
}

QPoint RoundPoint(TRealPoint p) { return QPoint(static_cast<int>(Round(p.X)), static_cast<int>(Round(p.Y))); }

TRealPoint RealPoint(QPoint p) { return {double(p.x()), double(p.y())}; }

QString FormatMm(double x)
{
    QLocale russian(QLocale::Russian);
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = russian.toString(x, 'f', 1);
    if (text.endsWith(QStringLiteral(",0")))
        text.chop(2);
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

} // namespace velaris
