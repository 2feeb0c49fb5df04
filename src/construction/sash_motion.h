// The sash motion of the editor ("Движение створок"): the perspective rotation of a
// sash about its hinge axis, the phase machine that opens and closes the sashes frame
// by frame, the sky background seen through an open sash, and the off-screen frames.
// The 100 ms timer that calls Tick belongs to the editor window.
#pragma once

#include <QImage>
#include <QSize>
#include <optional>
#include <vector>

#include "construction/model.h"

namespace velaris {

class TProductDrawing;

// A sash turned about the axis A–B by Theta radians.
struct TSashRotation {
    TRealPoint A, B;
    double Theta = 0;
    int Side = 1; // +1: the sash opens towards the viewer
};

// p rotated about the axis and seen in perspective from the eye distance d about the
// view centre c (model millimetres). `backSide` is set when the point has passed the
// axis plane. None when the axis is degenerate.
std::optional<TRealPoint> RotatePoint(TRealPoint p, const TSashRotation& rotation, double d, TRealPoint c,
                                      bool* backSide = nullptr);

// Turning sashes move by π/10 per frame, tilting sashes by π/20.
constexpr double TurnStep = 3.14159265358979323846 / 10;
constexpr double TiltStep = 3.14159265358979323846 / 20;

class TSashMotion {
public:
    // Phases of one cycle: turning sashes open and close, then tilting ones.
    enum Phase { TurnOpen, TurnClose, TiltOpen, TiltClose };

    TSashMotion() = default;

    // Switches the motion on for a canvas of the given size: unselects every element
    // and joint, prepares the background and draws the first frame. False (and the
    // motion stays off) when the product has no elements.
    bool Start(TProductDrawing& drawing, QSize canvas, int displayDepth = 32);
    // Switches it off: the phase returns to rest.
    void Stop(TProductDrawing& drawing);
    bool Active() const { return active_; }

    // One timer tick: returns the frame to show (resized to `canvas` first when the
    // canvas changed) and draws the next one behind it.
    const QImage& Tick(TProductDrawing& drawing, QSize canvas);

    // Advances the phase machine by one frame.
    void Advance(const TIzdData& izd);
    Phase CurrentPhase() const { return phase_; }
    // The rotation of a construction number in the current frame, none at rest.
    std::optional<TSashRotation> RotationOf(const TIzdData& izd, int consNo) const;
    // The current angle of one construction record (0 at rest).
    double AngleOf(const TConstruction& c) const;

    // A construction drawn in this frame showed its back side.
    void NoteBackSide(int consNo);
    bool BackSide(int consNo) const;

    // An active motion in which nothing moves: the product drawn as the motion draws it.
    static TSashMotion AtRest();

    const QImage& Frame() const { return bitmap_; }
    const QImage& Background() const { return background_; }

private:
    struct Moving {
        const TConstruction* Record = nullptr;
        double Angle = 0;
    };
    bool inPhase(const TConstruction& c) const;
    double limitOf(const TConstruction& c) const;
    void prepare(TProductDrawing& drawing, QSize canvas);
    void drawFrame(TProductDrawing& drawing);
    bool anyIn(const TIzdData& izd, Phase phase) const;

    bool active_ = false;
    int depth_ = 32;
    Phase phase_ = TurnOpen;
    std::vector<Moving> moving_;
    std::vector<int> backSides_;
    QImage bitmap_, background_, shown_;
};

// The product drawn at rest whose pixels are replaced, inside the product box, by the
// built-in sky picture, so that an opened sash shows sky; only for the detailed drawing
// on a display of more than 8 bits per pixel, else the plain background colour.
QImage SkyBackground(TProductDrawing& drawing, QSize canvas, int displayDepth);
// The built-in tileable sky picture.
const QImage& SkyPicture();

} // namespace velaris
