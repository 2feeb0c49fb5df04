// The sash motion: rotation about the hinge axis in perspective, the phases that
// open and close the sashes, the sky background and the off-screen frames.
#include "construction/sash_motion.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "construction/drawing.h"
#include "platform/user_error.h"

namespace velaris {

namespace {

// Animates sashes by keeping an angle for each movable construction record and redrawing the
// product off screen. Start attaches the motion to the drawing, builds the background and draws
// the frame at rest; each Tick of an active motion then hands out the finished frame, lets Advance
// change the angles for the current phase and draws the following frame. RotationOf turns a stored
// angle into a rotation about an axis, and RotatePoint projects a point through such a rotation.
// The background is rebuilt when the canvas size changes.
constexpr double Pi = 3.14159265358979323846;

// The low four bits hold the kind of one record; the high four are shared by the records of a
// construction and must be masked off before comparing.
int kindOf(const TConstruction& c) { return c.OpenKind & 0x0F; }
bool turns(const TConstruction& c) { return kindOf(c) == 2 || kindOf(c) == 4; }
bool tilts(const TConstruction& c) { return kindOf(c) == 1; }
bool movable(const TConstruction& c) { return c.FurnNo > 0 && c.AxisElem != nullptr && (turns(c) || tilts(c)); }

} // namespace

// Splits p into its foot on the axis and an offset square to it, shrinks the offset by cos Theta
// and turns the rest into depth z towards the eye. With the axis (0,0) to (0,100), p (50,40),
// Theta π/6, Side 1, d 1000 and c (0,0): foot (0,40), r 50, flat point (43.3,40), z 25, result
// about (44.4,41.0), enlarged because it is nearer.
std::optional<TRealPoint> RotatePoint(TRealPoint p, const TSashRotation& rotation, double d, TRealPoint c,
                                      bool* backSide)
{
    const double ax = rotation.B.X - rotation.A.X, ay = rotation.B.Y - rotation.A.Y;
    const double len2 = ax * ax + ay * ay;
    // The finite test also catches NaN, which would slip past the comparison with zero.
    if (len2 <= 0 || !std::isfinite(len2))
        return std::nullopt;
    const double t = ((p.X - rotation.A.X) * ax + (p.Y - rotation.A.Y) * ay) / len2;
    const TRealPoint f{rotation.A.X + t * ax, rotation.A.Y + t * ay};
    const double vx = p.X - f.X, vy = p.Y - f.Y;
    const double r = std::hypot(vx, vy);
    const double cs = std::cos(rotation.Theta);
    const double x = f.X + cs * vx, y = f.Y + cs * vy;
    const double z = std::sin(rotation.Theta) * r * rotation.Side;
    if (backSide != nullptr)
        *backSide = cs < 0 && r > 0;
    // A point level with the eye has no projection. On the axis z is 0, so the formula below gives
    // back the point itself and the hinge edge stays in place.
    if (d - z == 0)
        return std::nullopt;
    const TRealPoint q{(x * d - z * c.X) / (d - z), (y * d - z * c.Y) / (d - z)};
    if (!std::isfinite(q.X) || !std::isfinite(q.Y))
        return std::nullopt;
    return q;
}

bool TSashMotion::inPhase(const TConstruction& c) const
{
    return (phase_ == TurnOpen || phase_ == TurnClose) ? turns(c) : tilts(c);
}

double TSashMotion::limitOf(const TConstruction& c) const
{
    // A fitting without an opening range still shows a quarter turn.
    const double range = c.MaxAl > 0 ? c.MaxAl : Pi / 2;
    return std::min(range, Pi);
}

bool TSashMotion::anyIn(const TIzdData& izd, Phase phase) const
{
    for (const TConstruction& c : izd.Constructions)
        if (movable(c) && ((phase == TurnOpen || phase == TurnClose) ? turns(c) : tilts(c)))
            return true;
    return false;
}

double TSashMotion::AngleOf(const TConstruction& c) const
{
    for (const Moving& m : moving_)
        if (m.Record == &c)
            return m.Angle;
    return 0;
}

void TSashMotion::Advance(const TIzdData& izd)
{
    // Keep one angle per movable record, dropping records that went away.
    std::vector<Moving> next;
    for (const TConstruction& c : izd.Constructions)
        if (movable(c))
            next.push_back({&c, AngleOf(c)});
    // AngleOf searches the old list while the new one is filled, so the swap waits until here. It
    // compares addresses without reading the old records, which may be gone.
    moving_ = std::move(next);
    if (moving_.empty())
        return;
    // Every movable record turns or tilts, so one of these two phases has work and the loop below
    // cannot finish a phase that moves nothing.
    if (!anyIn(izd, phase_))
        phase_ = anyIn(izd, TurnOpen) ? TurnOpen : TiltOpen;

    const bool opening = phase_ == TurnOpen || phase_ == TiltOpen;
    const double step = (phase_ == TurnOpen || phase_ == TurnClose) ? TurnStep : TiltStep;
    bool done = true;
    for (Moving& m : moving_) {
        if (!inPhase(*m.Record))
            continue;
        const double limit = limitOf(*m.Record);
        // Clamping lands exactly on the limit or on 0, which the done test needs. With a limit of
        // π/4 and steps of π/10 the angle goes π/10, π/5, π/4.
        m.Angle = opening ? std::min(m.Angle + step, limit) : std::max(m.Angle - step, 0.0);
        done = done && (opening ? m.Angle >= limit : m.Angle <= 0);
    }
    if (!done)
        return;
    // The next phase that has sashes to move; back to the first after the last.
    for (int k = 1; k <= 4; ++k) {
        // Relies on the order of Phase. With turning sashes only, TurnClose (1) tries 2 and 3 in
        // vain, then k = 3 gives 0, TurnOpen.
        const Phase candidate = static_cast<Phase>((phase_ + k) % 4);
        if (anyIn(izd, candidate)) {
            phase_ = candidate;
            return;
        }
    }
}

// The list check must come before the record is read, since a rebuild may have destroyed it. Where
// a construction has a turning and a tilting record, inPhase picks the one that moves now.
std::optional<TSashRotation> TSashMotion::RotationOf(const TIzdData& izd, int consNo) const
{
    for (const Moving& m : moving_) {
        // A record the model dropped since the last frame no longer moves.
        if (m.Angle <= 0 || !izd.Constructions.contains(m.Record) || m.Record->ConsNo != consNo ||
            !inPhase(*m.Record) || m.Record->AxisElem == nullptr)
            continue;
        const TElement& axis = *m.Record->AxisElem;
        return TSashRotation{axis.Corner1, axis.Corner2, m.Angle, 1};
    }
    return std::nullopt;
}

void TSashMotion::NoteBackSide(int consNo)
{
    if (!BackSide(consNo))
        backSides_.push_back(consNo);
}

bool TSashMotion::BackSide(int consNo) const
{
    return std::find(backSides_.begin(), backSides_.end(), consNo) != backSides_.end();
}

void TSashMotion::prepare(TProductDrawing& drawing, QSize canvas)
{
    bitmap_ = QImage(canvas, QImage::Format_RGB32);
    background_ = SkyBackground(drawing, canvas, depth_);
}

void TSashMotion::drawFrame(TProductDrawing& drawing)
{
    backSides_.clear();
    bitmap_ = background_.copy();
    QPainter canvas(&bitmap_);
    // An arc that cannot be drawn ends this frame only; the timer must keep running.
    try {
        drawing.DrawProduct(canvas, bitmap_.width(), bitmap_.height());
    } catch (const UserError& e) {
        qWarning("sash motion: %s", qUtf8Printable(e.text()));
    }
}

TSashMotion TSashMotion::AtRest()
{
    // With no moving records RotationOf finds nothing, so no sash is rotated.
    TSashMotion rest;
    rest.active_ = true;
    return rest;
}

bool TSashMotion::Start(TProductDrawing& drawing, QSize canvas, int displayDepth)
{
    TIzdData& izd = drawing.izd();
    if (izd.Elements.empty())
        return false;
    for (TElement& e : izd.Elements)
        e.Selected = false;
    for (TJoint& j : izd.Joints)
        j.Selected = false;
    depth_ = displayDepth;
    phase_ = TurnOpen;
    moving_.clear();
    // The drawing holds a bare pointer to this object, which must therefore stay alive until Stop
    // detaches it.
    drawing.Motion = this;
    prepare(drawing, canvas);
    active_ = true;
    drawFrame(drawing);
    return true;
}

void TSashMotion::Stop(TProductDrawing& drawing)
{
    active_ = false;
    phase_ = TurnOpen;
    moving_.clear();
    backSides_.clear();
    if (drawing.Motion == this)
        drawing.Motion = nullptr;
    drawing.View.FitNeeded = true;
    if (drawing.Repaint)
        drawing.Repaint();
}

const QImage& TSashMotion::Tick(TProductDrawing& drawing, QSize canvas)
{
    if (!active_)
        return bitmap_;
    if (canvas != bitmap_.size()) {
        prepare(drawing, canvas);
        drawFrame(drawing);
    }
    // QImage shares pixels on assignment; drawFrame then gives bitmap_ a new image, so the frame
    // returned here keeps its content until the next Tick.
    shown_ = bitmap_;
    Advance(drawing.izd());
    drawFrame(drawing);
    return shown_;
}

QImage SkyBackground(TProductDrawing& drawing, QSize canvas, int displayDepth)
{
    QImage background(canvas, QImage::Format_RGB32);
    background.fill(drawing.View.Background);
    if (!drawing.View.Detailed || displayDepth <= 8 || canvas.isEmpty())
        return background;

    // The product at rest, laid out as the motion lays it out; its pixels inside the
    // product box become sky.
    TSashMotion rest = TSashMotion::AtRest();
    TSashMotion* motion = drawing.Motion;
    drawing.Motion = &rest;
    try {
        QPainter canvasPainter(&background);
        drawing.DrawProduct(canvasPainter, canvas.width(), canvas.height());
    } catch (const UserError& e) {
        qWarning("sash motion: %s", qUtf8Printable(e.text()));
    }
    // Put back after a caught error too: rest is a local and must not stay attached to the
    // drawing.
    drawing.Motion = motion;

    const TIzdData& izd = drawing.izd();
    // The model's Y grows upwards, so the top edge is MinY plus the height. Clipping to the image
    // keeps the row and column access below in range.
    const QPoint a = drawing.ModelToDevice({izd.MinX, izd.MinY + izd.ProductHeight});
    const QPoint b = drawing.ModelToDevice({izd.MinX + izd.ProductWidth, izd.MinY});
    const QRect box = QRect(a, b).normalized().intersected(background.rect());
    // The corner pixel stands for the bare background; pixels of that colour inside the box stay
    // as they are.
    const QRgb plain = background.pixel(0, 0);
    const QImage& sky = SkyPicture();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(background.scanLine(y));
        // The sky repeats from the box corner: with the box starting at x 40, column 300 takes sky
        // column 260 % 256 = 4.
        const QRgb* skyLine = reinterpret_cast<const QRgb*>(sky.constScanLine((y - box.top()) % sky.height()));
        for (int x = box.left(); x <= box.right(); ++x)
            if (line[x] != plain)
                line[x] = skyLine[(x - box.left()) % sky.width()];
    }
    return background;
}

const QImage& SkyPicture()
{
    static const QImage sky = [] {
        QImage image(256, 256, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient blue(0, 0, 0, 256);
        blue.setColorAt(0, QColor(96, 156, 220));
        blue.setColorAt(0.5, QColor(150, 196, 240));
        blue.setColorAt(1, QColor(96, 156, 220));
        p.fillRect(image.rect(), blue);
        p.setPen(Qt::NoPen);
        // Soft clouds, repeated across the tile edges so that the tiling shows no seam.
        const struct {
            double x, y, r;
        } clouds[] = {{60, 70, 38}, {95, 62, 30}, {190, 170, 44}, {225, 182, 28}, {20, 210, 26}};
        for (const auto& c : clouds)
            for (int dx : {-256, 0, 256})
                for (int dy : {-256, 0, 256}) {
                    // The cloud at (20, 210) with radius 26 reaches x = -6; its copy centred at x
                    // = 276 paints the cut-off strip at the right edge, from 250 on.
                    QRadialGradient g(c.x + dx, c.y + dy, c.r);
                    g.setColorAt(0, QColor(255, 255, 255, 220));
                    g.setColorAt(1, QColor(255, 255, 255, 0));
                    p.setBrush(g);
                    p.drawEllipse(QPointF(c.x + dx, c.y + dy), c.r, c.r);
                }
        return image;
    }();
    return sky;
}

} // namespace velaris
