/*
 * Paints a short animation in which the sky brightens while a disc climbs from the bottom left to
 * the top right. One parameter `t`, from 0 to 1, drives it: `play` advances it through `setFrame`,
 * and `paintEvent` derives colour and position from it. The picture on top is drawn once, in the
 * constructor, since only the background changes.
 */
#include "app/splash_form.h"

#include "app/app_info.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velaris::app {

namespace {

// At 0.025 a step, `play` makes 40 steps and shows 41 frames, waiting about 820 ms in all.
constexpr double FrameStep = 0.025;
constexpr int FrameMs = 20;
constexpr int DiscRadius = 25;

// The program's picture: a window frame with its sashes and the program's name, on a
// transparent ground so the animation shows through the panes.
QImage makePicture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(size.width() * 0.08, size.height() * 0.1, size.width() * 0.38, size.height() * 0.8);
    QPainterPath outer;
    outer.addRect(frame);
    QPainterPath panes;
    const double bar = 10;
    const QRectF inner = frame.adjusted(bar, bar, -bar, -bar);
    const double mid = inner.center().x();
    // Each pane stops half a bar short of the middle, which leaves a sash 10 pixels wide between
    // them.
    panes.addRect(QRectF(inner.left(), inner.top(), mid - inner.left() - bar / 2, inner.height()));
    panes.addRect(QRectF(mid + bar / 2, inner.top(), inner.right() - mid - bar / 2, inner.height()));
    p.fillPath(outer.subtracted(panes), QColor(245, 245, 240));
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.drawPath(outer);
    p.drawPath(panes);

    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    const QRectF text(size.width() * 0.5, size.height() * 0.3, size.width() * 0.48, size.height() * 0.25);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, productTitle());
    QFont small = p.font();
    small.setPointSize(12);
    small.setBold(false);
    p.setFont(small);
    p.drawText(text.translated(0, size.height() * 0.22), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Версия ") + versionText());
    return image;
}

} // namespace

// Goes from (0, 0, 100) at t = 0 to (140, 200, 255) at t = 1; a larger `t` would push blue past
// 255.
QColor splashSkyColor(double t)
{
    return QColor(int(std::lround(t * 140)), int(std::lround(t * 200)), int(std::lround(t * 155 + 100)));
}

// With a height of 280 the centre starts at y = 305, so the disc of radius 25 begins just below
// the edge.
QPointF splashDiscCentre(double t, QSize area) { return {t * area.width(), (1 - t) * (area.height() + DiscRadius)}; }

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(480, 280);
    setWindowTitle(applicationTitle());
    picture_ = makePicture(size());
}

void TSplashForm::setFrame(double t)
{
    t_ = t;
    update();
}

void TSplashForm::play(const std::function<void(int ms)>& wait)
{
    // Counting whole steps keeps the last frame exactly at t = 1.
    const int steps = int(std::lround(1 / FrameStep));
    for (int i = 0; i <= steps; ++i) {
        setFrame(i * FrameStep);
        // Paints at once, because `update()` alone needs an event loop and `wait` may not run one.
        repaint();
        wait(FrameMs);
    }
}

void TSplashForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), splashSkyColor(t_));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 100, 2));
    p.drawEllipse(splashDiscCentre(t_, size()), DiscRadius, DiscRadius);
    p.drawImage(rect(), picture_);
}

} // namespace velaris::app
