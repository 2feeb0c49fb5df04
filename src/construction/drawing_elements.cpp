// Drawing of single elements: profile pieces (straight and arched), fills along their
// glass outline, mosquito nets, and arcs as polylines.
#include "construction/drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "construction/geometry.h"
#include "platform/rounding.h"
#include "platform/user_error.h"

namespace velaris {

namespace {

constexpr double Pi = 3.14159265358979323846;
// Beyond this many points an arc is smoother than any canvas can show.
constexpr int MaxArcPoints = 1000;

[[noreturn]] void arcFailure() { throw UserError(QStringLiteral("Не могу нарисовать дугу")); }

// Hatch lines every this many pixels.
constexpr int HatchStep = 8;

// Where the line {p : along(p) = k} crosses the polygon, as points ordered by `order`;
// consecutive pairs bound the parts of the line inside the polygon (even-odd).
template <class Along, class Order>
std::vector<QPointF> crossings(const QPolygon& polygon, double k, Along along, Order order)
{
    std::vector<QPointF> points;
    const int n = polygon.size();
    for (int i = 0; i < n; ++i) {
        const QPointF p = polygon[i], q = polygon[(i + 1) % n];
        const double a = along(p), b = along(q);
        if ((a <= k && k < b) || (b <= k && k < a)) {
            const double t = (k - a) / (b - a);
            points.push_back(p + (q - p) * t);
        }
    }
    std::sort(points.begin(), points.end(), [&order](QPointF x, QPointF y) { return order(x) < order(y); });
    return points;
}

template <class Along, class Order>
void hatchLines(QPainter& canvas, const QPolygon& polygon, double from, double to, Along along, Order order)
{
    for (double k = from; k <= to; k += HatchStep) {
        const std::vector<QPointF> points = crossings(polygon, k, along, order);
        for (std::size_t i = 0; i + 1 < points.size(); i += 2)
            canvas.drawLine(QLineF(points[i], points[i + 1]));
    }
}

// Hatches a device polygon with one-pixel lines of the brush's pattern (cross or
// forward diagonal), each line drawn between its crossings with the outline: a stored
// SVG picture keeps its hatches wherever it is drawn back, and the cost grows only with
// the number of lines.
void hatch(QPainter& canvas, const QPolygon& polygon, const QBrush& brush)
{
    const QRect box = polygon.boundingRect();
    if (box.isEmpty())
        return;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(brush.color(), 0));
    // Lines on the pixel grid every HatchStep pixels, so neighbouring areas line up.
    auto first = [](int v) { return v - ((v % HatchStep) + HatchStep) % HatchStep + 0.5; };
    if (brush.style() == Qt::CrossPattern) {
        hatchLines(
            canvas, polygon, first(box.left()), box.right() + 1.0, [](QPointF p) { return p.x(); },
            [](QPointF p) { return p.y(); });
        hatchLines(
            canvas, polygon, first(box.top()), box.bottom() + 1.0, [](QPointF p) { return p.y(); },
            [](QPointF p) { return p.x(); });
    } else {
        // Running down to the right: y − x constant.
        hatchLines(
            canvas, polygon, first(box.top() - box.right()), box.bottom() - box.left() + 1.0,
            [](QPointF p) { return p.y() - p.x(); }, [](QPointF p) { return p.x(); });
    }
    canvas.restore();
}

} // namespace

std::vector<TRealPoint> ArcPoints(TRealPoint centre, TRealPoint from, TRealPoint to, bool clockwise, bool more180,
                                  double scale)
{
    const double r1 = std::hypot(from.X - centre.X, from.Y - centre.Y);
    const double r2 = std::hypot(to.X - centre.X, to.Y - centre.Y);
    if (!std::isfinite(r1) || !std::isfinite(r2) || r1 <= 0 || r2 <= 0 || !std::isfinite(scale))
        arcFailure();
    const double a1 = std::atan2(from.Y - centre.Y, from.X - centre.X);
    const double a2 = std::atan2(to.Y - centre.Y, to.X - centre.X);
    double sweep = clockwise ? a1 - a2 : a2 - a1;
    sweep = std::fmod(sweep, 2 * Pi);
    if (sweep < 0)
        sweep += 2 * Pi;
    // Ends that meet make a full circle only for an arc longer than a half circle; a
    // short arc whose ends came out equal by rounding stays short.
    if (sweep * std::max(r1, r2) < 1e-9 && more180)
        sweep = 2 * Pi;
    // Extent on the circle parameter of 4R per turn.
    const double extent = sweep / (2 * Pi) * 4 * std::max(r1, r2);
    const long long wanted = Round(scale * extent / 3);
    const int count = static_cast<int>(std::clamp<long long>(wanted, 3, MaxArcPoints));
    std::vector<TRealPoint> points;
    points.reserve(static_cast<std::size_t>(count));
    points.push_back(from);
    for (int i = 1; i < count - 1; ++i) {
        const double t = static_cast<double>(i) / (count - 1);
        const double a = clockwise ? a1 - t * sweep : a1 + t * sweep;
        const double r = r1 + (r2 - r1) * t;
        const TRealPoint p{centre.X + r * std::cos(a), centre.Y + r * std::sin(a)};
        if (!std::isfinite(p.X) || !std::isfinite(p.Y))
            arcFailure();
        points.push_back(p);
    }
    points.push_back(to);
    return points;
}

std::vector<TRealPoint> TProductDrawing::elementOutline(const TElement& e) const
{
    if (e.ElementType == etFill || e.ElementType == etMosquitoNet)
        return glassOutline(e);
    if (e.R == 0)
        return {e.Corner1, e.Corner2, e.Corner3, e.Corner4};
    // Outer arc Corner1 → Corner2, the end edge, the inner arc back, the other end edge.
    std::vector<TRealPoint> outline = ArcPoints(e.WorkCentre, e.Corner1, e.Corner2, e.ArcClockw, e.More180, View.Scale);
    const std::vector<TRealPoint> inner =
        ArcPoints(e.WorkCentre, e.Corner3, e.Corner4, !e.ArcClockw, e.More180, View.Scale);
    outline.insert(outline.end(), inner.begin(), inner.end());
    return outline;
}

const TElement* NetFill(const TIzdData& izd, const TElement& net)
{
    // A net belongs to the frame it is put on, while the glass of its opening may sit in
    // a sash of its own: the fill of the same construction first, else any fill of the
    // same opening box.
    const TElement* sameBox = nullptr;
    for (const TElement& f : izd.Elements) {
        if (f.ElementType != etFill || !SamePoint(f.P1, net.P1) || !SamePoint(f.P2, net.P2))
            continue;
        if (f.ConstNo == net.ConstNo)
            return &f;
        if (sameBox == nullptr)
            sameBox = &f;
    }
    return sameBox;
}

std::vector<TRealPoint> TProductDrawing::glassOutline(const TElement& fill) const
{
    if (fill.GlassNo != 0) {
        const auto run = GlassRun(izd_, fill.GlassNo);
        std::vector<TRealPoint> outline;
        for (std::size_t i = 0; i < run.size(); ++i) {
            const TGlassPoint& v = *run[i];
            const TGlassPoint& next = *run[(i + 1) % run.size()];
            if (v.R == 0) {
                outline.push_back(v.CornPoint);
                continue;
            }
            const auto arc = ArcPoints(v.CenPoint, v.CornPoint, next.CornPoint, v.Clockw, run.size() == 1, View.Scale);
            outline.insert(outline.end(), arc.begin(), arc.end() - 1);
        }
        if (!outline.empty())
            return outline;
    }
    if (fill.ElementType == etMosquitoNet) {
        // A net lies over the glass of the fill of its opening; without one, over its box.
        if (const TElement* f = NetFill(izd_, fill))
            return glassOutline(*f);
        return {fill.P1, {fill.P1.X, fill.P2.Y}, fill.P2, {fill.P2.X, fill.P1.Y}};
    }
    return {fill.Corner1, fill.Corner2, fill.Corner3, fill.Corner4};
}

void TProductDrawing::drawElement(QPainter& canvas, const TElement& e)
{
    drawElementWith(canvas, e, false);
    if (e.ElementType == etFill)
        drawGlazingBars(canvas, e);
    if (e.Selected)
        drawElementWith(canvas, e, true);
}

void TProductDrawing::drawElementWith(QPainter& canvas, const TElement& e, bool selected)
{
    QBrush brush;
    if (e.ElementType == etMosquitoNet)
        brush = QBrush(selected ? ArticleColor(NavyColor) : ArticleColor(e.Color), Qt::CrossPattern);
    else if (selected)
        brush = QBrush(ArticleColor(e.Color == NavyColor ? (e.Color ^ 0xFFFFFF) : NavyColor), Qt::FDiagPattern);
    else
        brush = QBrush(ArticleColor(e.Color));
    if (!selected && Motion && rotatedConsNo_ != 0 && Motion->BackSide(rotatedConsNo_))
        brush.setColor(brush.color().darker(130));
    const QPolygon polygon = project(elementOutline(e));
    canvas.setPen(QPen(Qt::black, 1));
    if (brush.style() == Qt::SolidPattern) {
        canvas.setBrush(brush);
        canvas.drawPolygon(polygon);
        return;
    }
    hatch(canvas, polygon, brush);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolygon(polygon);
}

void TProductDrawing::drawNets(QPainter& canvas, bool labels)
{
    const QFontMetrics fm = canvas.fontMetrics();
    for (const TElement& net : izd_.Elements) {
        if (net.ElementType != etMosquitoNet)
            continue;
        drawElementWith(canvas, net, false);
        if (net.Selected)
            drawElementWith(canvas, net, true);
        if (!labels)
            continue;
        const QPoint p = ModelToDevice(LabelPoint(izd_, net));
        const QString m = QStringLiteral("M");
        const QRect box = NetLabelBox(p, {fm.horizontalAdvance(m), fm.height()});
        canvas.setPen(QPen(Qt::black, 1));
        canvas.drawLine(p, box.bottomLeft());
        canvas.setBrush(net.Selected ? ArticleColor(NavyColor) : QColor(Qt::white));
        canvas.drawRect(box);
        canvas.setPen(net.Selected ? Qt::white : Qt::black);
        canvas.drawText(QRect(box.left() + 5, box.top() + 2, fm.horizontalAdvance(m), fm.height()),
                        Qt::AlignLeft | Qt::AlignTop, m);
    }
}

QRect NetLabelBox(QPoint p, QSize textOfM)
{
    const int left = p.x() + 10, bottom = p.y() - 10;
    const int right = left + textOfM.width() + 10, top = bottom - textOfM.height() - 4;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace velaris
