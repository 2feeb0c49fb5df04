/*
 * Draws the toolbar pictures with QPainter. paintIcon() picks a drawing by command name on a
 * 24-unit grid, and commandIcon() runs it on a transparent pixmap with twice as many pixels per
 * side. bandPicture() makes a grey vertical gradient, and tintToButtonFace() recolours a picture
 * towards a given colour while keeping its lighter and darker areas.
 */
#include "app/toolbar_icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace velaris::app {

namespace {

// Many coordinates in paintIcon() are literals that assume a side of 24 and a centre of 12, so
// changing S alone would move `box` but not them.
constexpr int S = 24; // icon size

const QColor Frame(70, 70, 80);
const QColor Glass(170, 210, 235);
const QColor Accent(200, 60, 30);

// The pen and brush stay set on the painter: newProduct and the two equalize icons draw their
// middle line with this pen.
void window(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(Frame, 1.6));
    p.setBrush(Glass);
    p.drawRect(r);
}

void glyph(QPainter& p, const QString& text, const QRectF& r, const QColor& color, int size)
{
    // A pixel size counts in the painter's logical units, so the glyph keeps its proportion to the
    // 24-unit grid whatever the screen's resolution.
    QFont f = p.font();
    f.setPixelSize(size);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

// A name that matches no branch draws nothing, which leaves the icon fully transparent.
void paintIcon(QPainter& p, const QString& name)
{
    // Spans 3 to 21 in both directions, with its centre at 12.
    const QRectF box(3, 3, S - 6, S - 6);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("invoices")) {
        p.setPen(QPen(Frame, 1.4));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 2, 14, 20));
        // Gives three text lines, at y = 7, 11 and 15; the next step, 19, is past the limit.
        for (int y = 7; y <= 17; y += 4)
            p.drawLine(QPointF(8, y), QPointF(16, y));
    } else if (name == QLatin1String("newProduct")) {
        window(p, QRectF(2, 4, 15, 17));
        p.drawLine(QPointF(9.5, 4), QPointF(9.5, 21));
        p.setPen(QPen(Accent, 2.4));
        // The two strokes form a plus sign centred on (19, 6.5), each 9 units long.
        p.drawLine(QPointF(19, 2), QPointF(19, 11));
        p.drawLine(QPointF(14.5, 6.5), QPointF(23.5, 6.5));
    } else if (name == QLatin1String("print")) {
        p.setPen(QPen(Frame, 1.4));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 2, 10, 8));
        // Painting order makes the overlap: the body covers the lower end of the first sheet, and
        // the second sheet then covers the lower part of the body.
        p.setBrush(QColor(150, 150, 160));
        p.drawRoundedRect(QRectF(3, 9, 18, 9), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 15, 10, 7));
    } else if (name == QLatin1String("calculate")) {
        glyph(p, QStringLiteral("Σ"), box, Frame, 20);
    } else if (name == QLatin1String("sashMotion")) {
        window(p, box);
        p.setPen(QPen(Accent, 1.4));
        // Both strokes meet at the middle of the left edge, (3, 12), coming from the two
        // right-hand corners.
        p.drawLine(box.topRight(), QPointF(box.left(), box.center().y()));
        p.drawLine(QPointF(box.left(), box.center().y()), box.bottomRight());
    } else if (name == QLatin1String("dimensionLines")) {
        p.setPen(QPen(Frame, 1.4));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(3, 6), QPointF(3, 18));
        p.drawLine(QPointF(21, 6), QPointF(21, 18));
        p.setBrush(Frame);
        p.drawPolygon(QPolygonF({QPointF(3, 12), QPointF(8, 9.5), QPointF(8, 14.5)}));
        p.drawPolygon(QPolygonF({QPointF(21, 12), QPointF(16, 9.5), QPointF(16, 14.5)}));
    } else if (name == QLatin1String("undo")) {
        QPainterPath arc;
        arc.moveTo(7, 10);
        arc.cubicTo(14, 3, 23, 9, 18, 19);
        p.setPen(QPen(Frame, 2.2));
        // drawPath() fills an open path as if it were closed, so the brush is cleared to leave
        // only the stroke.
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        p.setBrush(Frame);
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(10, 6), QPointF(5, 13)}));
    } else if (name == QLatin1String("splitVertical") || name == QLatin1String("splitHorizontal") ||
               name == QLatin1String("removeSplit")) {
        window(p, box);
        p.setPen(QPen(name == QLatin1String("removeSplit") ? Accent : Frame, 2.4,
                      name == QLatin1String("removeSplit") ? Qt::DotLine : Qt::SolidLine));
        // Only splitHorizontal takes the level line; splitVertical and removeSplit share the
        // upright one at x = 12 and differ in the pen.
        if (name == QLatin1String("splitHorizontal"))
            p.drawLine(QPointF(box.left(), 12), QPointF(box.right(), 12));
        else
            p.drawLine(QPointF(12, box.top()), QPointF(12, box.bottom()));
    } else if (name == QLatin1String("deleteElement")) {
        p.setPen(QPen(Accent, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
    } else if (name == QLatin1String("elementProperties") || name == QLatin1String("jointProperties")) {
        if (name == QLatin1String("elementProperties")) {
            window(p, box);
        } else {
            p.setPen(QPen(Frame, 3));
            p.drawLine(QPointF(4, 20), QPointF(4, 4));
            p.drawLine(QPointF(4, 4), QPointF(20, 4));
        }
        // The shift by 2 units moves the letter to the lower right, away from the corner that the
        // jointProperties strokes form at (4, 4).
        glyph(p, QStringLiteral("i"), box.translated(2, 2), Accent, 15);
    } else if (name == QLatin1String("reinforcement")) {
        p.setPen(QPen(Frame, 1.4));
        p.setBrush(QColor(220, 220, 225));
        p.drawRect(QRectF(3, 7, 18, 10));
        p.setBrush(QColor(120, 120, 130));
        p.drawRect(QRectF(6, 10, 12, 4));
    } else if (name == QLatin1String("fittings")) {
        p.setPen(QPen(Frame, 1.4));
        p.setBrush(QColor(200, 200, 205));
        p.drawRoundedRect(QRectF(9, 3, 6, 8), 2, 2);
        // Starts at y = 9 while the upper part ends at 11, so the two shapes overlap and read as
        // one piece.
        p.drawRoundedRect(QRectF(10.5, 9, 3, 13), 1.5, 1.5);
    } else if (name == QLatin1String("splitProfile") || name == QLatin1String("joinProfiles")) {
        p.setPen(QPen(Frame, 1.2));
        p.setBrush(QColor(230, 230, 230));
        if (name == QLatin1String("splitProfile")) {
            // Two pieces 9 wide leave a gap from 11 to 13; the joined form below fills the same
            // span, 2 to 22, with one rectangle.
            p.drawRect(QRectF(2, 9, 9, 6));
            p.drawRect(QRectF(13, 9, 9, 6));
        } else {
            p.drawRect(QRectF(2, 9, 20, 6));
            p.setPen(QPen(Accent, 1.6));
            p.drawLine(QPointF(12, 6), QPointF(12, 18));
        }
    } else if (name == QLatin1String("equalizeGeometric") || name == QLatin1String("equalizeLight")) {
        window(p, box);
        p.drawLine(QPointF(12, box.top()), QPointF(12, box.bottom()));
        glyph(p, name == QLatin1String("equalizeLight") ? QStringLiteral("☼") : QStringLiteral("="),
              QRectF(0, 6, 24, 12), Accent, 12);
    } else if (name == QLatin1String("mosquitoNets")) {
        window(p, box);
        p.setPen(QPen(QColor(90, 90, 90), 0.6));
        // Starting one step inside and stopping before the right edge keeps the mesh off the
        // frame: x = 6, 9, 12, 15 and 18.
        for (double x = box.left() + 3; x < box.right(); x += 3)
            p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        for (double y = box.top() + 3; y < box.bottom(); y += 3)
            p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    } else if (name == QLatin1String("glazingBars")) {
        window(p, box);
        p.setPen(QPen(Qt::white, 1.6));
        // Uprights at x = 9 and 15 and a level bar at y = 12 divide the pane into six fields.
        p.drawLine(QPointF(box.left() + 6, box.top()), QPointF(box.left() + 6, box.bottom()));
        p.drawLine(QPointF(box.right() - 6, box.top()), QPointF(box.right() - 6, box.bottom()));
        p.drawLine(QPointF(box.left(), 12), QPointF(box.right(), 12));
    }
}

} // namespace

QIcon commandIcon(const QString& name)
{
    QPixmap pixmap(S * 2, S * 2);
    // Set before the painter starts, so that drawing coordinates run from 0 to 24 on 48 by 48
    // device pixels.
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintIcon(p, name);
    p.end();
    return QIcon(pixmap);
}

QImage tintToButtonFace(const QImage& picture, const QColor& buttonFace)
{
    // With this format each pixel is one 32-bit QRgb, which the cast of the scan line below
    // depends on. The caller's picture is left as it was.
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    const double faceMean = (buttonFace.red() + buttonFace.green() + buttonFace.blue()) / 3.0;
    // A black face would make the division below a division by zero, so the picture comes back
    // converted but untinted.
    if (faceMean <= 0)
        return out;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            // With a face of (200, 210, 220) the mean is 210: a grey pixel of 105 gives k = 0.5
            // and becomes (100, 105, 110), while white gives k of about 1.21 and becomes (243,
            // 255, 255) after the cap.
            const double k = (qRed(px) + qGreen(px) + qBlue(px)) / 3.0 / faceMean;
            auto channel = [k](int face) { return std::min(255, int(std::lround(k * face))); };
            line[x] = qRgb(channel(buttonFace.red()), channel(buttonFace.green()), channel(buttonFace.blue()));
        }
    }
    return out;
}

QImage bandPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(250, 250, 250));
    g.setColorAt(0.5, QColor(226, 226, 226));
    g.setColorAt(1, QColor(200, 200, 200));
    // Covers the whole image, which a new QImage needs because its pixels start undefined.
    p.fillRect(image.rect(), g);
    return image;
}

} // namespace velaris::app
