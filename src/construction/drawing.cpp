// The drawing pass of a product: the fit, the conversions between millimetres and
// pixels, and the order in which constructions, nets, marks and size lines are drawn.
#include "construction/drawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "platform/rounding.h"

namespace velaris {

// Red sits in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. Bits above the lower
// 24 are ignored.
QColor ArticleColor(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Detail is the default: an empty or unknown text counts as yes, and just this one word, in this
// spelling, turns it off.
bool DetailedDrawing(const QString& settingText) { return settingText.trimmed() != QStringLiteral("Нет"); }

QSize ZoomedCanvasSize(QSize client, int zoom)
{
    zoom = std::clamp(zoom, MinDrawZoom, MaxDrawZoom);
    // At 100 the size passes through untouched. Otherwise the division by 100.0 keeps the fraction
    // until the rounding.
    if (zoom == 100)
        return client;
    return {static_cast<int>(Round(client.width() * zoom / 100.0)),
            static_cast<int>(Round(client.height() * zoom / 100.0))};
}

TProductDrawing::TProductDrawing(TIzdData& izd) : izd_(izd)
{
    // The palette needs a running application; without one a fixed light grey stands in.
    View.Background = qGuiApp ? QGuiApplication::palette().color(QPalette::Button) : QColor(240, 240, 240);
}

QFont TProductDrawing::SizeLineFont()
{
    // Sized in pixels, not points, so the device resolution does not scale it. Fit measures its
    // margins with this same font.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

void TProductDrawing::SetZoom(int percent)
{
    // Fit does not read this value; it works from the canvas size it is given.
    View.Zoom = std::clamp(percent, MinDrawZoom, MaxDrawZoom);
    if (Repaint)
        Repaint();
}

void TProductDrawing::SetSizeLines(bool on)
{
    if (View.SizeLines == on)
        return;
    View.SizeLines = on;
    View.OpeningSymbols = on;
    // The margins differ with and without size lines, so the old scale must not be kept even
    // though the canvas size is the same.
    View.FitNeeded = true;
    if (Repaint)
        Repaint();
}

QPoint TProductDrawing::ModelToDevice(TRealPoint p) const
{
    // Model Y grows upwards and device Y downwards, hence the subtraction. With Scale 0.5, OffsetX
    // 20 and OffsetY 700, the point (1000, 1400) lands on pixel (520, 0).
    return {static_cast<int>(Round(p.X * View.Scale)) + View.OffsetX,
            View.OffsetY - static_cast<int>(Round(p.Y * View.Scale))};
}

TRealPoint TProductDrawing::DeviceToModel(double sx, double sy) const
{
    // Undoes ModelToDevice up to its rounding. Fit replaces a scale of 0 or less by 0.01, so the
    // division is defined after a fit.
    return {(sx - View.OffsetX) / View.Scale, (View.OffsetY - sy) / View.Scale};
}

QPoint TProductDrawing::ProjectPoint(TRealPoint p) const
{
    // Set while drawConstruction handles a moving construction; at other times points go straight
    // to ModelToDevice.
    if (rotation_) {
        const TRealPoint centre{View.ViewCentreX, View.ViewCentreY};
        bool back = false;
        // A point the rotation cannot place is drawn where it lies at rest.
        if (const auto q = RotatePoint(p, *rotation_, View.ViewDistance, centre, &back)) {
            if (back && Motion)
                Motion->NoteBackSide(rotatedConsNo_);
            return ModelToDevice(*q);
        }
    }
    return ModelToDevice(p);
}

QPolygon TProductDrawing::project(const std::vector<TRealPoint>& points) const
{
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const TRealPoint& p : points)
        polygon << ProjectPoint(p);
    return polygon;
}

void TProductDrawing::Fit(QPainter& canvas, int W, int H)
{
    View.FitNeeded = false;
    double width = izd_.ProductWidth, height = izd_.ProductHeight;
    if (width <= 0)
        width = 1;
    if (height <= 0)
        height = 1;
    if (izd_.Elements.empty() || izd_.ProductWidth <= 0 || izd_.ProductHeight <= 0) {
        // Nothing to fit: millimetres are drawn as pixels from the lower-left corner.
        width = height = 1;
        View.Scale = 1;
        View.OffsetX = 0;
        View.OffsetY = H;
    } else if (View.SizeLines) {
        // The margin unit c is six digits wide as measured on this device. With 7-pixel digits c
        // is 42, so without measured columns or rows f is 126 and g is 84; a ColumnsWidth of 60
        // makes f 144.
        const int c = 6 * QFontMetrics(SizeLineFont(), canvas.device()).horizontalAdvance(QLatin1Char('0'));
        const int f = View.ColumnsWidth >= c ? View.ColumnsWidth + 2 * c : 3 * c;
        const int g = View.RowsHeight >= c ? View.RowsHeight + c : 2 * c;
        // The smaller ratio lets both directions fit. For 1000 by 1400 on 800 by 600 with f 126
        // and g 84, the ratios are 0.674 and 0.369, so the height decides.
        View.Scale = std::min((W - f) / width, (H - g) / height);
        if (View.Scale <= 0)
            View.Scale = 0.01;
        View.OffsetX = static_cast<int>(Round((W - width * View.Scale - f) * 0.5)) + c;
        // OffsetY is where model height 0 lies. In the same example it is (600 + 516 - 84) / 2 +
        // 42 = 558, which puts the top edge at 42 and leaves 42 pixels below.
        View.OffsetY = static_cast<int>(Round((H + height * View.Scale - g) * 0.5)) + c;
        // Parts left of zero would run into the margin: a MinX of -100 at scale 0.5 moves the
        // origin 50 pixels to the right.
        if (izd_.MinX < 0)
            View.OffsetX -= static_cast<int>(Round(izd_.MinX * View.Scale));
        if (izd_.MinY < 0)
            View.OffsetY += static_cast<int>(Round(izd_.MinY * View.Scale));
    } else {
        // Without size lines the product takes at most 85 percent of each direction and is
        // centred, so at least 7.5 percent stays free on every side.
        View.Scale = std::min(0.85 * W / width, 0.85 * H / height);
        if (View.Scale <= 0)
            View.Scale = 0.01;
        View.OffsetX = static_cast<int>(Round((W - width * View.Scale) * 0.5 - izd_.MinX * View.Scale));
        View.OffsetY = static_cast<int>(Round((H + height * View.Scale) * 0.5 + izd_.MinY * View.Scale));
    }
    View.ViewDistance = static_cast<double>(Round(5 * std::max(width, height)));
    // The middle of the canvas turned back into model coordinates, so it must follow the scale and
    // offsets. ProjectPoint uses it as the centre of the view.
    View.ViewCentreX = static_cast<double>(Round((W / 2.0 - View.OffsetX) / View.Scale));
    View.ViewCentreY = static_cast<double>(Round((View.OffsetY - H / 2.0) / View.Scale));
    View.FitW = W;
    View.FitH = H;
}

void TProductDrawing::DrawProduct(QPaintDevice& device, int W, int H)
{
    QPainter canvas(&device);
    DrawProduct(canvas, W, H);
}

void TProductDrawing::DrawProduct(QPainter& canvas, int W, int H)
{
    canvas.save();
    // The painter comes back as it was even when an arc cannot be drawn.
    struct Restore {
        QPainter& p;
        TProductDrawing& d;
        ~Restore()
        {
            // Cleared here as well, so an exception halfway through a turning construction cannot
            // leave its rotation behind for later ProjectPoint calls.
            d.rotation_.reset();
            d.rotatedConsNo_ = 0;
            p.restore();
        }
    } restore{canvas, *this};

    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setFont(SizeLineFont());
    const bool moving = Motion != nullptr && Motion->Active();
    // Fit reads these two for its margins. They restart from 0, the first sizeLines call comes
    // before Fit, and the second follows once scale and offsets are settled.
    View.RowsHeight = View.ColumnsWidth = 0;
    if (View.SizeLines && !moving)
        sizeLines(canvas, true);
    // With size lines on, every pass fits again. Without them the old fit stays while the canvas
    // size is the same, so a change of the product's extent needs FitNeeded.
    if (W != View.FitW || H != View.FitH || View.FitNeeded || View.SizeLines)
        Fit(canvas, W, H);
    if (View.SizeLines && !moving)
        sizeLines(canvas, false);
    // During motion the nets go under the constructions; at rest they are drawn over them.
    if (moving)
        drawNets(canvas, false);
    drawConstructions(canvas);
    if (!moving) {
        drawNets(canvas, true);
        drawJointMarks(canvas);
        drawDragRect(canvas);
    }
}

namespace {

int kindGroup(const TConstruction& c)
{
    // Only the low four bits choose the group: 0x14 counts as 4 and gives group 1. Kinds not
    // listed come last.
    switch (c.OpenKind & 0x0F) {
    case 0:
        return 0;
    case 4:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

} // namespace

void TProductDrawing::drawConstructions(QPainter& canvas)
{
    // Fixed constructions first, then the sashes by opening kind 4, 1, 2, so that sashes
    // lie over the frames they sit in. Every number is drawn once, with its first record;
    // elements of a number without a record go with the fixed ones.
    std::vector<std::pair<int, const TConstruction*>> order;
    auto seen = [&order](int consNo) {
        return std::any_of(order.begin(), order.end(), [consNo](const auto& o) { return o.first == consNo; });
    };
    // The groups are the outer loop, so a number with records in two groups is placed by the
    // earlier group, whatever their order in the list.
    for (int group = 0; group <= 4; ++group) {
        for (const TConstruction& c : izd_.Constructions)
            if (kindGroup(c) == group && !seen(c.ConsNo))
                order.push_back({c.ConsNo, &c});
        if (group == 0) {
            std::vector<int> orphans;
            for (const TElement& e : izd_.Elements) {
                const bool hasRecord = std::any_of(izd_.Constructions.begin(), izd_.Constructions.end(),
                                                   [&e](const TConstruction& c) { return c.ConsNo == e.ConstNo; });
                if (!hasRecord && std::find(orphans.begin(), orphans.end(), e.ConstNo) == orphans.end())
                    orphans.push_back(e.ConstNo);
            }
            // Sorted by number, so the drawing order does not depend on the order of the elements.
            std::sort(orphans.begin(), orphans.end());
            for (int consNo : orphans)
                order.push_back({consNo, nullptr});
        }
    }
    for (const auto& [consNo, c] : order)
        drawConstruction(canvas, c, consNo);
}

void TProductDrawing::drawConstruction(QPainter& canvas, const TConstruction* c, int consNo)
{
    const bool moving = Motion != nullptr && Motion->Active();
    rotation_.reset();
    rotatedConsNo_ = 0;
    // A number without a record is drawn at rest even while others move.
    if (moving && c != nullptr)
        if (auto r = Motion->RotationOf(izd_, consNo)) {
            rotation_ = r;
            rotatedConsNo_ = consNo;
        }

    // Later kinds cover earlier ones, so the profiles lie over the edges of the fills and the sash
    // profiles come out on top. Opening symbols go in after the imposts, so mullions, frames and
    // sashes are drawn over them.
    for (int kind : {etFill, etImpost, etMullion, etFrame, etSash}) {
        for (const TElement& e : izd_.Elements)
            if (e.ConstNo == consNo && e.ElementType == kind)
                drawElement(canvas, e);
        if (kind == etImpost && View.OpeningSymbols && !moving)
            for (const TConstruction& record : izd_.Constructions)
                if (record.ConsNo == consNo)
                    drawOpeningSymbol(canvas, record);
    }
    drawFittingSymbols(canvas, consNo);
    // Whatever is projected after this construction must lie at rest again.
    rotation_.reset();
    rotatedConsNo_ = 0;
}

} // namespace velaris
