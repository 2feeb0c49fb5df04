// Tracing an opening: from joint point to joint point, always taking the tightest
// right-hand turn, until the walk comes back to where it started.
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "construction/fill_walk.h"
#include "construction/geometry.h"
#include "platform/rounding.h"

namespace velaris {

namespace {

constexpr int MaxTraceSteps = 30;

// Sweep in radians from `from` to `to` about c in the arc's sense, in [0, 2π).
double sweep(TRealPoint c, TRealPoint from, TRealPoint to, bool clockwise)
{
    const double a1 = std::atan2(from.Y - c.Y, from.X - c.X);
    const double a2 = std::atan2(to.Y - c.Y, to.X - c.X);
    double s = clockwise ? a1 - a2 : a2 - a1;
    while (s < 0)
        s += 2 * M_PI;
    while (s >= 2 * M_PI)
        s -= 2 * M_PI;
    return s;
}

double normalised(double a)
{
    while (a < 0)
        a += 360;
    while (a >= 360)
        a -= 360;
    return a;
}

struct TraceStep {
    TElement* Z = nullptr;
    TRealPoint M;
    int Dir = 0;
};

TElement* partnerOf(const TJoint& j, const TElement& x) { return j.ElemA == &x ? j.ElemB : j.ElemA; }

// The next meeting point from q on x walking in direction d, and the element and
// direction the walk goes on with, into `best`; false when there is none.
bool nextMeeting(const FillContext& ctx, TElement& x, TRealPoint q, int d, TraceStep& best)
{
    const WalkedElement* walked = ctx.walkedOf(x);
    if (walked == nullptr)
        return false;
    const std::vector<WalkStop>& stops = walked->Stops;
    const double uq = ParamOn(x, q);
    // The nearest stop past q in walking order; of stops at one distance the first of
    // x's joints.
    const WalkStop* stop = nullptr;
    for (const WalkStop& s : stops) {
        if ((s.Bounds & (1 << d)) == 0)
            continue;
        const bool ahead = d == 0 ? s.Param > uq + GeomEps : s.Param < uq - GeomEps;
        const bool nearer = stop == nullptr || (d == 0 ? s.Param < stop->Param : s.Param > stop->Param);
        if (ahead && nearer)
            stop = &s;
    }
    if (stop == nullptr)
        return false;
    const TRealPoint m = stop->P;
    // The direction pointing back along the way the walk came.
    const double a = normalised(DirectionAt(x, m) + (d == 0 ? 180 : 0));

    int bestTurn = 0; // none yet
    auto consider = [&](TElement* z, int dz, int turn) {
        if (turn > 0 && (bestTurn == 0 || turn < bestTurn)) {
            best = TraceStep{z, m, dz};
            bestTurn = turn;
        }
    };
    auto offer = [&](TElement* z) {
        if (z == nullptr)
            return;
        double b = DirectionAt(*z, m);
        int dz = 0;
        if (!SamePoint(m, z->P1)) {
            b += 180;
            dz = 1;
        }
        int t = static_cast<int>(Round(normalised(b - a)));
        if (t >= 360)
            t = 0;
        // z runs on past the point: the walk may turn onto either of its two halves.
        if (t > 180 && PositionOn(*z, m) == epInside) {
            t -= 180;
            dz = 1 - dz;
        }
        consider(z, dz, t);
    };

    if (!IsOverlapCode(stop->Joint->Code))
        offer(partnerOf(*stop->Joint, x));
    // Every joint of x has a stop at its point (a full circle's two: offering x twice
    // changes nothing).
    for (const WalkStop& s : stops) {
        TJoint* j = s.Joint;
        if (j != stop->Joint && !IsOverlapCode(j->Code) && SamePoint(j->Point1, m))
            offer(partnerOf(*j, x));
    }
    // Where x goes on past the point, going straight on is a turn of 180.
    if (!stop->AtP1 && !stop->AtP2)
        consider(&x, d, 180);

    if (bestTurn == 0)
        return false;
    const int kind = best.Z->ElementType;
    return best.Dir == 0 || kind == etImpost || kind == etMullion;
}

// Distance along e from P1 to p, p neither end of e.
double paramInside(const TElement& e, TRealPoint p)
{
    if (e.R == 0) {
        const double dx = e.P2.X - e.P1.X, dy = e.P2.Y - e.P1.Y;
        const double l = std::sqrt(dx * dx + dy * dy);
        return l == 0 ? 0 : ((p.X - e.P1.X) * dx + (p.Y - e.P1.Y) * dy) / l;
    }
    return sweep(e.Centre, e.P1, p, e.ArcClockw) * e.R;
}

bool sameWay(const TElement& a, const TElement& b)
{
    if (a.R != 0 || b.R != 0)
        return a.ArcClockw == b.ArcClockw;
    return (a.P2.X - a.P1.X) * (b.P2.X - b.P1.X) + (a.P2.Y - a.P1.Y) * (b.P2.Y - b.P1.Y) > 0;
}

WalkStop stopAt(const TElement& e, double length, TRealPoint p, TJoint& j, int bounds)
{
    WalkStop s{p, 0, &j, SamePoint(p, e.P1), SamePoint(p, e.P2), bounds};
    s.Param = s.AtP1 ? 0 : s.AtP2 ? length : paramInside(e, p);
    return s;
}

// The stops and the sash span that joint j gives element e (its ElemA, or its ElemB
// when eIsB) in each direction e is walked: frames and sashes along their direction
// only, imposts and mullions both ways.
void addStops(WalkedElement& w, const TElement& e, TJoint& j, bool eIsB)
{
    const int walked = e.ElementType == etImpost || e.ElementType == etMullion ? 3 : 1;
    if (IsOverlapCode(j.Code)) {
        const WalkStop a = stopAt(e, w.Length, j.Point1, j, walked), b = stopAt(e, w.Length, j.Point2, j, walked);
        w.Stops.push_back(a);
        w.Stops.push_back(b);
        // A sash lying along e belongs to the opening on the side it lies.
        const TElement* other = eIsB ? j.ElemA : j.ElemB;
        if (other != &e && other->ElementType == etSash) {
            const int d = sameWay(e, *other) ? 0 : 1;
            if ((walked >> d & 1) != 0)
                w.Spans[d].push_back({std::min(a.Param, b.Param) - GeomEps, std::max(a.Param, b.Param) + GeomEps});
        }
        return;
    }
    // A full circle meets itself where it starts and where it ends.
    if (j.ElemA == j.ElemB) {
        WalkStop start = stopAt(e, w.Length, j.Point1, j, walked), end = start;
        start.Param = 0;
        end.Param = w.Length;
        w.Stops.push_back(start);
        w.Stops.push_back(end);
        return;
    }
    // Something abutting e from one side bounds only the opening on that side.
    const bool abuts = j.Code.pos(eIsB) == epInside && j.Code.pos(!eIsB) != epInside;
    const int side = j.Code.side(eIsB) ? 1 : 0;
    const int bounds = abuts ? walked & (1 << side) : walked;
    // One on the side not walked is no stop, but the turns at its point look at it.
    w.Stops.push_back(stopAt(e, w.Length, j.Point1, j, bounds));
}

} // namespace

double LengthOf(const TElement& e)
{
    if (e.R == 0)
        return Distance(e.P1, e.P2);
    const double s = sweep(e.Centre, e.P1, e.P2, e.ArcClockw);
    return (s == 0 ? 2 * M_PI : s) * e.R;
}

double ParamOn(const TElement& e, TRealPoint p)
{
    if (SamePoint(p, e.P1))
        return 0;
    if (SamePoint(p, e.P2))
        return LengthOf(e);
    return paramInside(e, p);
}

FillContext::FillContext(TIzdData& model) : izd(model)
{
    for (TJoint& j : izd.Joints) {
        TElement* a = j.ElemA;
        if (a == nullptr)
            continue;
        if (a->ElementType == etFill) {
            oldJoints[a].push_back(&j);
            continue;
        }
        if (!j.Seen || j.ElemB == nullptr || !IsProfile(*a) || !IsProfile(*j.ElemB))
            continue;
        for (const bool eIsB : {false, true}) {
            const TElement& e = eIsB ? *j.ElemB : *a;
            if (eIsB && j.ElemB == a)
                break;
            const auto [at, fresh] = walked.try_emplace(&e);
            if (fresh)
                at->second.Length = LengthOf(e);
            addStops(at->second, e, j, eIsB);
        }
    }
}

const std::vector<TJoint*>& FillContext::oldJointsOf(const TElement& fill) const
{
    static const std::vector<TJoint*> none;
    const auto found = oldJoints.find(&fill);
    return found != oldJoints.end() ? found->second : none;
}

bool TraceIn(FillContext& ctx, TOpening& opening, TElement& e, TRealPoint p, int dir, bool makeJoints, bool pending)
{
    opening = {};
    if (pending)
        opening.Pending.reserve(MaxTraceSteps); // the joints' addresses must not move
    TElement* cur = &e;
    TRealPoint at = p;
    int d = dir;
    bool closed = false;
    for (int i = 0; i < MaxTraceSteps && !closed; ++i) {
        TGlassPoint& v = opening.Vertices.emplace_back();
        v.P = at;
        v.R = cur->R;
        v.R1 = cur->R;
        if (cur->R != 0)
            v.CenPoint = cur->WorkCentre;
        v.Clockw = cur->ArcClockw != (d == 1);

        TJoint* joint = nullptr;
        if (makeJoints) {
            joint = pending ? &opening.Pending.emplace_back() : &ctx.izd.Joints.pushFront();
            joint->ElemB = cur;
            joint->Code = d == 1 ? FillAgainst : FillAlong;
            joint->Point1 = at;
            joint->Changed = true;
            opening.Joints.push_back(joint);
        }
        TraceStep step;
        if (!nextMeeting(ctx, *cur, at, d, step))
            break;
        if (joint != nullptr)
            joint->Point2 = step.M;
        cur = step.Z;
        at = step.M;
        d = step.Dir;
        closed = cur == &e && SamePoint(at, p) && d == dir;
    }
    if (closed)
        return true;
    if (!opening.Joints.empty() && !pending) {
        const std::unordered_set<const TJoint*> made(opening.Joints.begin(), opening.Joints.end());
        ctx.izd.Joints.removeIf([&made](const TJoint& j) { return made.count(&j) != 0; });
    }
    return false;
}

std::optional<TOpening> TraceOpening(TIzdData& izd, TElement& e, TRealPoint p, int dir, bool makeJoints)
{
    FillContext ctx(izd);
    TOpening opening;
    if (!TraceIn(ctx, opening, e, p, dir, makeJoints))
        return std::nullopt;
    return opening;
}

} // namespace velaris
