// Glazing bars of a fill: where the bar lines of a layout lie, and their bands
// clipped to the fill's glass outline.
#include "construction/drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

#include "construction/geometry.h"

namespace velaris {

std::vector<double> BarOffsets(double length, double step, double count, TBarSide align)
{
    std::vector<double> offsets;
    length = std::fabs(length);
    double t = 0, d = 0;
    if (step > 0) {
        t = step;
        // For a length of 1000 and a step of 300 the remainder is 100: the lines lie at 300, 600,
        // 900 from the low edge, at 100, 400, 700 for the high edge, and at 50, 350, 650, 950 when
        // centred.
        const double remainder = std::fabs(length - Floor(length / t) * t);
        d = align == TBarSide::Low ? t : align == TBarSide::High ? remainder : remainder / 2;
        // A length of 900 with the same step leaves no remainder; a first line at 0 would lie on
        // the edge itself, so it moves to 300.
        if (SameValue(d, 0) || SameValue(d, t))
            d = t;
    } else if (count > 0) {
        // The count divides the length into panes, not bars: 1000 / 4 gives lines at 250, 500 and
        // 750.
        t = std::fabs(length / count);
        d = t;
    }
    // With neither rule set t is still 0, and the loop below would pile up lines at 0 until the
    // cap.
    if (t <= 0 || !std::isfinite(t))
        return offsets;
    for (double x = d; LessBy(x, length) && offsets.size() < MaxBarsPerDirection; x += t)
        offsets.push_back(x);
    return offsets;
}

void TProductDrawing::drawGlazingBars(QPainter& canvas, const TElement& fill)
{
    for (const TGlazingBar& layout : izd_.GlazingBars) {
        // Matched by address, so the caller must pass the very element the layout points to, not a
        // copy.
        if (layout.Fill != &fill)
            continue;
        const bool widthRule = layout.X1 > 0 || layout.X2 > 0;
        const bool heightRule = layout.Y1 > 0 || layout.Y2 > 0;
        if (!widthRule || !heightRule)
            continue;

        QPainterPath outline;
        const std::vector<TRealPoint> glass = glassOutline(fill);
        QPolygonF polygon;
        for (const TRealPoint& p : glass)
            polygon << QPointF(p.X, p.Y);
        outline.addPolygon(polygon);
        outline.closeSubpath();

        const TRealPoint lo = fill.Corner1, hi = fill.Corner3;
        // Offsets are added to Corner1 while BarOffsets drops the sign of the length, so Corner3
        // has to be the corner with the larger X and Y.
        const double w = hi.X - lo.X, h = hi.Y - lo.Y;
        const TBarSide across = (layout.Align & baLeft)    ? TBarSide::Low
                                : (layout.Align & baRight) ? TBarSide::High
                                                           : TBarSide::Centred;
        const TBarSide up = (layout.Align & baBottom) ? TBarSide::Low
                            : (layout.Align & baTop)  ? TBarSide::High
                                                      : TBarSide::Centred;
        // A bar narrower than a pixel would vanish: it is drawn at least a pixel wide.
        const double half = std::max(layout.BarWidth, 1 / View.Scale) / 2;
        QPainterPath bands;
        // Each band overshoots the box by 1 mm at both ends, leaving it to the glass outline to
        // cut the ends.
        for (double x : BarOffsets(w, layout.X1, layout.X2, across))
            bands.addRect(QRectF(QPointF(lo.X + x - half, lo.Y - 1), QPointF(lo.X + x + half, hi.Y + 1)));
        for (double y : BarOffsets(h, layout.Y1, layout.Y2, up))
            bands.addRect(QRectF(QPointF(lo.X - 1, lo.Y + y - half), QPointF(hi.X + 1, lo.Y + y + half)));
        // Needed before the intersection: under the odd-even rule the squares where two bars cross
        // would count as outside.
        bands.setFillRule(Qt::WindingFill);

        // Drawn as one path: crossing bars merge, and the panes between them stay holes.
        QPainterPath device;
        device.setFillRule(Qt::OddEvenFill);
        // Clipping happens in model millimetres and only the result is projected, so a sash
        // rotation moves the bars together with their glass.
        for (const QPolygonF& piece : bands.intersected(outline).toSubpathPolygons()) {
            std::vector<TRealPoint> points;
            for (const QPointF& p : piece)
                points.push_back({p.x(), p.y()});
            device.addPolygon(QPolygonF(project(points)));
            device.closeSubpath();
        }
        canvas.setBrush(ArticleColor(layout.Color));
        canvas.setPen(QPen(Qt::black, 1));
        canvas.drawPath(device);
    }
}

} // namespace velaris
