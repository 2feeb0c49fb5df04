// Size lines: the coordinates they measure, rows below the product for the widths and
// columns right of it for the heights, with rotated texts in the Russian number format.
#include "construction/drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "construction/geometry.h"
#include "platform/rounding.h"

namespace velaris {

namespace {

// Values kept in tenths of a millimetre, so that "differs by at least 0.1" is exact.
void keep(std::vector<long long>& tenths, double v)
{
    // 99.96 and 100.04 both become 1000 tenths, so the second one is dropped.
    const long long t = Round(10 * v);
    for (long long k : tenths)
        if (std::llabs(k - t) < 1)
            return;
    tenths.push_back(t);
}

std::vector<double> sorted(std::vector<long long> tenths)
{
    std::sort(tenths.begin(), tenths.end());
    std::vector<double> out;
    out.reserve(tenths.size());
    for (long long t : tenths)
        out.push_back(t / 10.0);
    return out;
}

bool horizontal(const TElement& e) { return SameValue(e.P1.Y, e.P2.Y); }

// Arrowhead at `tip` pointing along (dx, dy).
void arrow(QPainter& canvas, QPoint tip, int dx, int dy)
{
    constexpr int length = 6, half = 2;
    QPolygon head;
    // One of dx and dy is ±1 and the other 0. A tip at (10, 20) pointing right has its base
    // corners at (4, 18) and (4, 22).
    head << tip << QPoint(tip.x() - dx * length - dy * half, tip.y() - dy * length - dx * half)
         << QPoint(tip.x() - dx * length + dy * half, tip.y() - dy * length + dx * half);
    canvas.drawPolygon(head);
}

} // namespace

TSizeValues SizeLineValues(const TIzdData& izd)
{
    std::vector<long long> xs, ys;
    for (const TElement& e : izd.Elements)
        if (e.GlassNo == 0)
            for (const TRealPoint& p : {e.P1, e.P2}) {
                keep(xs, p.X);
                keep(ys, p.Y);
            }
    // A handle adds its position only when it is not fixed and sits on a piece that is not
    // horizontal.
    for (const TConstruction& c : izd.Constructions)
        if (c.HandleElem != nullptr && !c.FixRuch && !horizontal(*c.HandleElem)) {
            keep(xs, c.HandlePoint.X);
            keep(ys, c.HandlePoint.Y);
        }
    // Glass corners stand in only when nothing was measured so far, so this test must come before
    // the product's bounds are added.
    if (xs.empty() && ys.empty())
        for (const TGlassPoint& g : izd.GlassPoints) {
            keep(xs, g.CornPoint.X);
            keep(ys, g.CornPoint.Y);
        }
    // The bounds are added in every case, so neither list is empty; a product of zero width leaves
    // a single X and thus no row.
    keep(xs, izd.MinX);
    keep(ys, izd.MinY);
    keep(xs, izd.MinX + izd.ProductWidth);
    keep(ys, izd.MinY + izd.ProductHeight);
    return {sorted(xs), sorted(ys)};
}

std::vector<TSizeRow> SizeRows(const std::vector<double>& values)
{
    std::vector<TSizeRow> rows;
    // Every row starts at the lowest value: 0, 400, 1000 gives the lengths 400 and 1000, not 400
    // and 600. Fewer than two values give no rows.
    for (std::size_t k = 1; k < values.size(); ++k)
        rows.push_back({values[0], values[k], FormatMm(values[k] - values[0])});
    return rows;
}

void TProductDrawing::sizeLines(QPainter& canvas, bool measureOnly)
{
    const TSizeValues values = SizeLineValues(izd_);
    canvas.setFont(SizeLineFont());
    const QFontMetrics fm = canvas.fontMetrics();
    const int th = fm.height();
    const int s = static_cast<int>(Round(1.4 * fm.height()));
    const std::vector<TSizeRow> rows = SizeRows(values.X), columns = SizeRows(values.Y);
    // With a font height of 20, s is 28, and two rows take 9 + 56 + 1 = 66 pixels.
    if (!rows.empty())
        View.RowsHeight = s / 3 + static_cast<int>(rows.size()) * s + 1;
    if (!columns.empty())
        View.ColumnsWidth = s / 3 + static_cast<int>(columns.size()) * s + 1;
    // Nothing above uses the scale or the offsets, so measuring works before the fit is known; it
    // does leave the size line font set on the canvas.
    if (measureOnly)
        return;

    canvas.setPen(QPen(Qt::black, 1));
    canvas.setBrush(Qt::black);
    const int bottom = View.OffsetY;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // At a font height of 20 the first text starts 9 pixels below the product with its line at
        // 29, and the second starts at 37. Values ascend, so longer lengths lie further out.
        const int rowTop = bottom + s / 3 + static_cast<int>(k) * s;
        const int lineY = rowTop + th;
        const int x0 = ModelToDevice({rows[k].From, 0}).x();
        const int x1 = ModelToDevice({rows[k].To, 0}).x();
        canvas.drawLine(x0, bottom + 2, x0, lineY + 3);
        canvas.drawLine(x1, bottom + 2, x1, lineY + 3);
        canvas.drawLine(x0, lineY, x1, lineY);
        arrow(canvas, {x0, lineY}, -1, 0);
        arrow(canvas, {x1, lineY}, 1, 0);
        const QString& text = rows[k].Text;
        const int tw = fm.horizontalAdvance(text);
        // Between the extension lines when it fits, else beyond the right one.
        const int left = tw + 4 <= x1 - x0 ? (x0 + x1 - tw) / 2 : x1 + 3;
        canvas.drawText(QRect(left, rowTop, tw + 1, th), Qt::AlignLeft | Qt::AlignTop, text);
    }

    const int right = ModelToDevice({izd_.MinX + izd_.ProductWidth, 0}).x();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int colLeft = right + s / 3 + static_cast<int>(k) * s;
        const int lineX = colLeft + th;
        // Device y grows downwards, so y0, the lower end in the model, is the larger number; the
        // fit test below relies on y0 - y1 being positive.
        const int y0 = ModelToDevice({0, columns[k].From}).y();
        const int y1 = ModelToDevice({0, columns[k].To}).y();
        canvas.drawLine(right + 2, y0, lineX + 3, y0);
        canvas.drawLine(right + 2, y1, lineX + 3, y1);
        canvas.drawLine(lineX, y0, lineX, y1);
        arrow(canvas, {lineX, y0}, 0, 1);
        arrow(canvas, {lineX, y1}, 0, -1);
        const QString& text = columns[k].Text;
        const int tw = fm.horizontalAdvance(text);
        // This is the lower end of the upward text: with y0 = 300, y1 = 200 and a width of 30 it
        // starts at 265 and ends at 235. A text that does not fit starts 3 pixels above the upper
        // extension line.
        const int start = tw + 4 <= y0 - y1 ? (y0 + y1 + tw) / 2 : y1 - 3;
        // The text reads upwards, its top towards the product.
        canvas.save();
        // Moving before turning makes (colLeft, start) the pivot. After the turn the text's own x
        // runs up the screen and its y to the right, so it fills the strip from colLeft to lineX.
        canvas.translate(colLeft, start);
        canvas.rotate(-90);
        canvas.drawText(QRect(0, 0, tw + 1, th), Qt::AlignLeft | Qt::AlignTop, text);
        canvas.restore();
    }
}

} // namespace velaris
