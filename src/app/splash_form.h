// The splash window shown while the program starts: a short animation of a disc
// rising over a darkening sky behind the program's picture.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>

namespace velaris::app {

// One frame of the animation, t from 0 to 1: the sky colour and the disc's centre.
QColor splashSkyColor(double t);
QPointF splashDiscCentre(double t, QSize area);

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    // Plays the animation from t = 0 to 1 in steps of 0.025, at least 20 ms apart.
    // `wait` lets the event loop run for the given milliseconds (tests pass a no-op).
    void play(const std::function<void(int ms)>& wait);
    double frame() const { return t_; }
    void setFrame(double t);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_; // drawn over the animation, transparent where the sky shows
    double t_ = 0;
};

} // namespace velaris::app
