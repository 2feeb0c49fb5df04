// Plane geometry of constructions: the coordinate tolerance, angles, arcs given by two
// ends and a radius, parallel offsets, intersections and how two elements meet.
#pragma once

#include <QPoint>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "construction/element.h"
#include "construction/joint_code.h"
#include "construction/real_point.h"

namespace velaris {

struct TJoint;

// The one tolerance for coordinates, lengths and arc parameters, in millimetres.
constexpr double GeomEps = 0.05;
// Two straight lines whose ends lie this close to each other's line count as one line.
constexpr double CollinearTolerance = 2.0;

// --- comparisons and distances -------------------------------------------------------

inline bool SameValue(double a, double b) { return (a > b ? a - b : b - a) <= GeomEps; } // |a − b| ≤ GeomEps
inline bool LessBy(double a, double b) { return b - a > GeomEps; }
// SameValue on X and on Y: a box, not a disc.
inline bool SamePoint(TRealPoint p, TRealPoint q) { return SameValue(p.X, q.X) && SameValue(p.Y, q.Y); }
double Distance(TRealPoint p, TRealPoint q);

// --- angles (degrees counter-clockwise from +X, in [0, 360)) --------------------------

// An angle in degrees brought into [0, 360).
double NormalAngle(double angle);
double DirAngle(TRealPoint a, TRealPoint b);
// Direction of travel at p of an arc about c.
double TangentAngle(TRealPoint c, TRealPoint p, bool clockwise);
// Direction of a straight element, 0 for an arc.
double ElemAngle(const TElement& e);

struct TMeetAngle {
    double Angle = 0;
    bool Folded = false; // p lies inside y and the angle was folded below 180
};
// Angle at which y leaves the meeting point p relative to x.
TMeetAngle AngleBetween(const TElement& x, const TElement& y, TRealPoint p);
// Angle of a joint from its elements, meeting point and code.
double JointAngle(const TElement& a, const TElement& b, TRealPoint point1, JointCode code);
// Direction of travel of e at p (its own direction, degrees).
double DirectionAt(const TElement& e, TRealPoint p);
double JointAngle(const TJoint& j);

// --- arcs ------------------------------------------------------------------------------

// Centre of the circle of radius r through p1 and p2, on the left of p1→p2 when `left`;
// empty when the chord is longer than the diameter.
std::optional<TRealPoint> ArcCentre(TRealPoint p1, TRealPoint p2, double r, bool left);
// Sets Centre from P1, P2, R and the flags; an arc that cannot exist turns straight.
void MakeArcCentre(TElement& e);
// Position along the circle, growing clockwise; needs no trigonometry.
double ArcParam(TRealPoint c, double r, TRealPoint p);
// Whether p (on the circle) lies on the arc p1→p2.
bool OnArc(TRealPoint c, TRealPoint p1, TRealPoint p2, TRealPoint p, bool clockwise, double r);
bool OnElemArc(const TElement& e, TRealPoint p);
// Degrees in [0, 360) from a to b about c, running the given way.
double ArcSweep(TRealPoint c, TRealPoint a, TRealPoint b, bool clockwise);
// Length of the arc of radius r about c from a to b, running the given way.
double ArcLength(TRealPoint c, double r, TRealPoint a, TRealPoint b, bool clockwise);

// --- segments --------------------------------------------------------------------------

// Foot of p on the line a→b.
TRealPoint Foot(TRealPoint a, TRealPoint b, TRealPoint p);
// Whether p, a point of the line a–b, lies within the segment a–b.
bool InExtent(TRealPoint a, TRealPoint b, TRealPoint p);
// Whether p lies in the box of a and b grown by GeomEps.
bool InBox(TRealPoint a, TRealPoint b, TRealPoint p);
// Orientation of a→b: it points left, or straight down.
bool Reversed(TRealPoint a, TRealPoint b);

// --- offsets (d > 0 moves to the right of the direction of travel) --------------------

// p moved perpendicular to e's working line by d; throws UserError for a degenerate line.
TRealPoint OffsetPoint(const TElement& e, TRealPoint p, double d);
// The ends of t's working line put d to the right of t's own direction, measured from
// ref's working line (t runs along ref, either way; t may be ref itself); an arc keeps
// ref's centre and is measured from ref's working radius. Throws UserError when an arc is
// paired with a straight element or an arc of another circle.
std::pair<TRealPoint, TRealPoint> OffsetLine(const TElement& t, const TElement& ref, double d);
// Moves t's working line (Corner1, Corner2, WorkR) as OffsetLine gives it.
void ShiftWorkLine(TElement& t, const TElement& ref, double d);

// --- intersections ---------------------------------------------------------------------

struct TPointPair {
    int Count = 0;
    std::array<TRealPoint, 2> Points;
};

// Whether both ends of b lie within the collinearity tolerance of line a, measured in Y
// for a line a that is not vertical, in X for a vertical one (where "the Y of line a"
// does not exist). The cross product of a's direction with the way to a point is its Y
// distance times |dX| (its X distance times |dY|): no division needed.
inline bool NearlyCollinear(const TRealPoint& a1, const TRealPoint& a2, const TRealPoint& b1, const TRealPoint& b2)
{
    const double ax = a2.X - a1.X, ay = a2.Y - a1.Y;
    const double limit = CollinearTolerance * std::fabs(SameValue(a1.X, a2.X) ? ay : ax);
    auto off = [&](TRealPoint q) { return std::fabs((q.X - a1.X) * ay - (q.Y - a1.Y) * ax); };
    return off(b1) <= limit && off(b2) <= limit;
}

// Line a1→a2 moved by da meets line b1→b2 moved by db; empty when parallel or collinear.
inline std::optional<TRealPoint> IntersectLines(const TRealPoint& a1, const TRealPoint& a2, double da,
                                                const TRealPoint& b1, const TRealPoint& b2, double db)
{
    const double ax = a2.X - a1.X, ay = a2.Y - a1.Y;
    const double bx = b2.X - b1.X, by = b2.Y - b1.Y;
    const double det = ax * by - bx * ay;
    if (std::fabs(det) <= 0.05) // raw cross product: parallel
        return std::nullopt;
    if ((SameValue(a1.X, a2.X) && SameValue(b1.X, b2.X)) || NearlyCollinear(a1, a2, b1, b2))
        return std::nullopt;
    // Each moved line: its right normal · (x − start) = offset · length.
    const double ca = ay * a1.X - ax * a1.Y + (da == 0 ? 0 : da * std::sqrt(ax * ax + ay * ay));
    const double cb = by * b1.X - bx * b1.Y + (db == 0 ? 0 : db * std::sqrt(bx * bx + by * by));
    // ay·x − ax·y = ca, by·x − bx·y = cb
    const double inv = 1 / det;
    return TRealPoint{(cb * ax - ca * bx) * inv, (ay * cb - by * ca) * inv};
}

TPointPair IntersectCircles(TRealPoint c1, double r1, TRealPoint c2, double r2);
// The line a1→a2 moved by d meets the circle; the first point lies ahead along a1→a2.
TPointPair IntersectLineCircle(TRealPoint c, double r, TRealPoint a1, TRealPoint a2, double d);
// Where A's working line moved by dA meets B's moved by dB, for the joint code.
std::optional<TRealPoint> MeetPoint(const TElement& a, const TElement& b, JointCode code, double dA, double dB);
// Where the working lines of y1 moved by d1 and y2 moved by d2 meet; of two candidates
// the one nearer to `near`.
std::optional<TRealPoint> MeetNear(const TElement& y1, double d1, const TElement& y2, double d2, TRealPoint near);
// Radius of an arc's working line moved by d.
inline double MovedRadius(const TElement& e, double d) { return e.ArcClockw ? e.WorkR - d : e.WorkR + d; }

// --- how elements meet -----------------------------------------------------------------

// 1 at P1, 2 at P2, 3 elsewhere.
int PositionOn(const TElement& e, TRealPoint p);
// B ends at p (posB 1 or 2) inside A: whether B lies to the left of A's direction.
bool SideFlag(const TElement& b, const TElement& a, TRealPoint p, int posB);

// One meeting of two elements: a point, or the overlap Point1–Point2 (code 0x40/0x48).
struct TMeeting {
    JointCode Code;
    TRealPoint Point1;
    TRealPoint Point2;
};
struct TCrossing {
    int Count = 0; // 0, 1, or 2 when an arc meets the other element twice
    std::array<TMeeting, 2> Meetings;
};
// The crossing of two elements whose reach boxes overlap (ElementCrossing without its
// quick rejection).
TCrossing CrossingOfNear(const TElement& a, const TElement& b);

// Box of everything an element can meet, grown by the collinearity tolerance: pairs whose
// boxes are apart cannot meet, whatever the rule.
struct TReach {
    double X0, Y0, X1, Y1;
};
inline TReach ReachOf(const TElement& e)
{
    constexpr double grow = CollinearTolerance + GeomEps;
    const double dx = e.P2.X - e.P1.X, dy = e.P2.Y - e.P1.Y;
    // At most a half circle lies within its sagitta of the chord, and the sagitta is at
    // most (chord/2)² / R; a longer arc, or a full circle (one end point), within its
    // circle.
    const bool arc = e.R != 0, whole = arc && (e.More180 || (dx == 0 && dy == 0));
    const double g = grow + (arc ? (dx * dx + dy * dy) / (4 * e.R) : 0);
    const double x0 = std::min(e.P1.X, e.P2.X) - g, x1 = std::max(e.P1.X, e.P2.X) + g;
    const double y0 = std::min(e.P1.Y, e.P2.Y) - g, y1 = std::max(e.P1.Y, e.P2.Y) + g;
    const double r = e.R + grow;
    return {whole ? e.Centre.X - r : x0, whole ? e.Centre.Y - r : y0, whole ? e.Centre.X + r : x1,
            whole ? e.Centre.Y + r : y1};
}
inline bool Apart(const TReach& ra, const TReach& rb)
{
    return (ra.X1 < rb.X0) | (rb.X1 < ra.X0) | (ra.Y1 < rb.Y0) | (rb.Y1 < ra.Y0);
}
inline bool MayMeet(const TElement& a, const TElement& b) { return !Apart(ReachOf(a), ReachOf(b)); }

// How two profile elements meet; elements whose reach boxes lie apart do not.
inline TCrossing ElementCrossing(const TElement& a, const TElement& b)
{
    if (Apart(ReachOf(a), ReachOf(b)) || !IsProfile(a) || !IsProfile(b))
        return {};
    return CrossingOfNear(a, b);
}

// Length of the profile piece to cut; 0 for fills and nets.
double PieceLength(const TElement& e);

// --- small utilities -------------------------------------------------------------------

void ExtendBox(TRealPoint& min, TRealPoint& max, TRealPoint p);
int Ceil(double x);
int Floor(double x);
double ArcCos(double x); // radians
inline double MinReal(double a, double b) { return a > b ? b : a; }
inline double MaxReal(double a, double b) { return a < b ? b : a; }
QPoint RoundPoint(TRealPoint p);
TRealPoint RealPoint(QPoint p);
// Length text: one decimal, decimal comma, no trailing ",0".
QString FormatMm(double x);

} // namespace velaris
