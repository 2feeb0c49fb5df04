/*
 * Angles, lengths and intersections are worked out here in plain coordinates, with angles in
 * degrees and y counted upwards. dirAngle feeds the arc measurements through span, which turns two
 * directions into a sweep. Lines carry a unit direction, so the dot and cross products in the
 * intersection and distance functions come out directly as lengths. Nothing is stored between
 * calls, and glassRun hands back pointers into the caller's product.
 */
#include "calc/calc_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velaris::calc {

bool sameValue(double a, double b) { return std::abs(a - b) <= GeomEps; }
bool samePoint(const QPointF& a, const QPointF& b) { return sameValue(a.x(), b.x()) && sameValue(a.y(), b.y()); }

double distance(const QPointF& a, const QPointF& b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

double dirAngle(const QPointF& a, const QPointF& b)
{
    // Near-level and near-upright pairs snap to exact axis angles, which also keeps the division
    // below away from zero. Coinciding points give 180.
    if (sameValue(a.y(), b.y()))
        return b.x() > a.x() ? 0 : 180;
    if (sameValue(a.x(), b.x()))
        return b.y() > a.y() ? 90 : 270;
    double v = std::atan((b.y() - a.y()) / (b.x() - a.x())) * 180 / std::numbers::pi;
    // The arctangent covers just the right half-plane: for a step of (-1, -1) it gives 45, and
    // adding 180 makes 225.
    if (b.x() < a.x())
        v += 180;
    if (v < 0)
        v += 360;
    return v;
}

std::vector<const CalcGlassPoint*> glassRun(const CalcProduct& product, int glassNo)
{
    // The pointers stay valid while product.glassPoints is neither resized nor destroyed.
    std::vector<const CalcGlassPoint*> run;
    for (const CalcGlassPoint& g : product.glassPoints)
        if (g.GlassNo == glassNo)
            run.push_back(&g);
    return run;
}

// A corner at exactly (0, 0) counts as not set.
QPointF cornerOf(const CalcGlassPoint& g) { return g.CornPoint.isNull() ? g.P : g.CornPoint; }

double elemAngle(const CalcElement& e) { return e.isArc() ? 0 : dirAngle(e.P1, e.P2); }

namespace {
// Span in degrees from direction a to direction b the way an arc runs.
double span(double a, double b, bool clockwise)
{
    // From 350 to 10 degrees this gives 20 counter-clockwise and 340 clockwise; equal directions
    // give 0, not a full turn.
    double s = clockwise ? a - b : b - a;
    while (s < 0)
        s += 360;
    while (s >= 360)
        s -= 360;
    return s;
}
} // namespace

double pieceLength(const CalcElement& e)
{
    if (!e.isProfile())
        return 0;
    if (!e.isArc()) {
        const QPointF a = e.Corner1, b = e.Corner2;
        const double len = distance(a, b);
        if (len == 0)
            return 0;
        const QPointF d = (b - a) / len;
        double lo = 0, hi = len;
        // Mitred ends can reach past Corner1 or Corner2. With an axis from 0 to 1000 and far
        // corners projecting to -50 and 1050, the length is 1100.
        for (const QPointF& c : {e.Corner3, e.Corner4}) {
            const double t = QPointF::dotProduct(c - a, d);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        return hi - lo;
    }
    const QPointF& c = e.WorkCentre;
    const double s1 = span(dirAngle(c, e.Corner1), dirAngle(c, e.Corner2), e.ArcClockw);
    // The far edge runs from Corner4 to Corner3, the same way as Corner1 to Corner2; swapping them
    // would measure the rest of the circle.
    const double s2 = span(dirAngle(c, e.Corner4), dirAngle(c, e.Corner3), e.ArcClockw);
    return std::max(s1, s2) * std::numbers::pi * e.WorkR / 180;
}

double arcLength(const QPointF& c, double r, const QPointF& a, const QPointF& b, bool clockwise)
{
    return span(dirAngle(c, a), dirAngle(c, b), clockwise) * std::numbers::pi * r / 180;
}

Line Line::shiftedRight(double offset) const
{
    // Right of (dx, dy) is (dy, -dx).
    return Line{p + QPointF(d.y(), -d.x()) * offset, d};
}

Line lineOf(const QPointF& a, const QPointF& b)
{
    const double len = distance(a, b);
    // Coinciding points get an arbitrary direction along x, keeping d a unit vector instead of
    // dividing by zero.
    return Line{a, len == 0 ? QPointF(1, 0) : (b - a) / len};
}

std::optional<QPointF> intersect(const Line& a, const Line& b)
{
    // For unit directions this is the sine of the angle between the lines, so a value near zero
    // means parallel. The result may lie behind either starting point.
    const double den = a.d.x() * b.d.y() - a.d.y() * b.d.x();
    if (std::abs(den) < 1e-9)
        return std::nullopt;
    const QPointF w = b.p - a.p;
    const double t = (w.x() * b.d.y() - w.y() * b.d.x()) / den;
    return a.p + a.d * t;
}

std::optional<QPointF> intersectCircle(const QPointF& centre, double r, const Line& l, const QPointF& near)
{
    // Foot of the perpendicular from the centre, then ± along the line.
    const double t0 = QPointF::dotProduct(centre - l.p, l.d);
    const QPointF foot = l.p + l.d * t0;
    const double h2 = r * r - QPointF::dotProduct(centre - foot, centre - foot);
    if (h2 < 0)
        return std::nullopt;
    const double h = std::sqrt(h2);
    const QPointF a = foot + l.d * h, b = foot - l.d * h;
    return distance(a, near) <= distance(b, near) ? a : b;
}

double rightDistance(const Line& l, const QPointF& p)
{
    const QPointF w = p - l.p;
    return w.x() * l.d.y() - w.y() * l.d.x();
}

QString formatMm(double x)
{
    QString s = QString::number(x, 'f', 1);
    if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    // A value such as -0.04 rounds to "-0.0" and would otherwise show a minus sign.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace velaris::calc
