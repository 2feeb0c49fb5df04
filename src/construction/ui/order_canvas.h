// The editor's drawing surface: paints the product through its drawing (or the frame
// of the sash motion) and hands the mouse and the keyboard to the editor window.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace velaris::ui {

class TOrderCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TOrderCanvas(QWidget* parent = nullptr);

    std::function<void(QPainter&)> paint;
    std::function<void(QMouseEvent*)> mousePress, mouseMove, mouseRelease, mouseDoubleClick;
    std::function<bool(QKeyEvent*)> keyPress;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace velaris::ui
