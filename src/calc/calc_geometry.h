// Plane geometry the calculation needs: cut length of a piece, directions,
// offset-line intersections, arc lengths and the millimetre text of messages.
#pragma once

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

#include "calc/calc_product.h"

namespace velaris::calc {

constexpr double GeomEps = 0.05;

bool sameValue(double a, double b);
bool samePoint(const QPointF& a, const QPointF& b);
double distance(const QPointF& a, const QPointF& b);
// Direction a→b in degrees, [0, 360).
double dirAngle(const QPointF& a, const QPointF& b);
// ElemAngle: direction of a straight element, 0 for an arc.
double elemAngle(const CalcElement& e);
// Full length of a profile piece: corners projected on the axis, or the arc span.
double pieceLength(const CalcElement& e);
// Arc length at radius r from a to b about centre c, running the given way.
double arcLength(const QPointF& c, double r, const QPointF& a, const QPointF& b, bool clockwise);

// A straight line through a point with a direction (unit vector).
struct Line {
    QPointF p;
    QPointF d;
    // The same line moved by `offset` to the right of its direction.
    Line shiftedRight(double offset) const;
};
Line lineOf(const QPointF& a, const QPointF& b);
std::optional<QPointF> intersect(const Line& a, const Line& b);
// The meeting point of a circle and a line nearest to `near`; none when they miss.
std::optional<QPointF> intersectCircle(const QPointF& centre, double r, const Line& l, const QPointF& near);
// Signed distance of p from the line, positive to the right of its direction.
double rightDistance(const Line& l, const QPointF& p);

// The outline points of one glass, in list order.
std::vector<const CalcGlassPoint*> glassRun(const CalcProduct& product, int glassNo);
// The corner a glass point stands for: its own point where no corner is set.
QPointF cornerOf(const CalcGlassPoint& g);

// FormatMm: one decimal, decimal comma, no trailing ",0".
QString formatMm(double x);

} // namespace velaris::calc
