/*
 * Passes painting, mouse and key events to callbacks set by the owner and does nothing itself
 * where one is unset.
 */
#include "construction/ui/order_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velaris::ui {

TOrderCanvas::TOrderCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so the paint callback has to cover the whole surface.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TOrderCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (paint)
        paint(p);
}

void TOrderCanvas::mousePressEvent(QMouseEvent* e)
{
    if (mousePress)
        mousePress(e);
}

void TOrderCanvas::mouseMoveEvent(QMouseEvent* e)
{
    if (mouseMove)
        mouseMove(e);
}

void TOrderCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (mouseRelease)
        mouseRelease(e);
}

void TOrderCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (mouseDoubleClick)
        mouseDoubleClick(e);
}

void TOrderCanvas::keyPressEvent(QKeyEvent* e)
{
    // A key the callback does not take goes on to the base class and from there to the parent.
    if (!keyPress || !keyPress(e))
        QWidget::keyPressEvent(e);
}

} // namespace velaris::ui
