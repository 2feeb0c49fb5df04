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

struct TStep {
    TElement* Z = nullptr;
    TRealPoint M;
    int Dir = 0;
};

TElement* partnerOf(const TJoint& j, const TElement& x)
{
    return j.ElemA == &x ? j.ElemB : j.ElemA;
}

// The next meeting point from q on x walking in direction d, and the element and
// direction the walk goes on with.
std::optional<TStep> nextMeeting(const TFillContext& ctx, TElement& x, TRealPoint q, int d)
{
    const std::vector<TStop> stops = ctx.index.stops(x, d);
    const double uq = ParamOn(x, q);
    const TStop* stop = nullptr;
    for (const TStop& s : stops)
        if (d == 0 ? s.Param > uq + GeomEps : s.Param < uq - GeomEps) {
            stop = &s;
            break;
        }
    if (stop == nullptr)
        return std::nullopt;
    const TRealPoint m = stop->P;
    const double a = normalised(DirectionAt(x, m) + (d == 0 ? 180 : 0));

    std::optional<TStep> best;
    int bestTurn = 0;
    auto consider = [&](TElement* z, int dz, int turn) {
        if (turn > 0 && (!best || turn < bestTurn)) {
            best = TStep{z, m, dz};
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
        if (t > 180 && PositionOn(*z, m) == 3) {
            t -= 180;
            dz = 1 - dz;
        }
        consider(z, dz, t);
    };

    if (!IsOverlapCode(stop->Joint->Code))
        offer(partnerOf(*stop->Joint, x));
    for (TJoint* j : ctx.index.joints(x))
        if (j != stop->Joint && !IsOverlapCode(j->Code) && SamePoint(j->Point1, m))
            offer(partnerOf(*j, x));
    // Where x goes on past the point, going straight on is a turn of 180.
    if (PositionOn(x, m) == 3)
        consider(&x, d, 180);

    if (!best)
        return std::nullopt;
    const int kind = best->Z->ElementType;
    if (best->Dir != 0 && kind != etImpost && kind != etMullion)
        return std::nullopt;
    return best;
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
    if (e.R == 0) {
        const double dx = e.P2.X - e.P1.X, dy = e.P2.Y - e.P1.Y;
        const double l = std::sqrt(dx * dx + dy * dy);
        return l == 0 ? 0 : ((p.X - e.P1.X) * dx + (p.Y - e.P1.Y) * dy) / l;
    }
    return sweep(e.Centre, e.P1, p, e.ArcClockw) * e.R;
}

double DirectionAt(const TElement& e, TRealPoint p)
{
    return e.R == 0 ? ElemAngle(e) : TangentAngle(e.Centre, p, e.ArcClockw);
}

TWalkIndex::TWalkIndex(const TIzdData& izd)
{
    for (const TJoint& j : izd.Joints) {
        if (!j.Seen || j.ElemA == nullptr || j.ElemB == nullptr || !IsProfile(*j.ElemA) || !IsProfile(*j.ElemB))
            continue;
        TJoint* jp = const_cast<TJoint*>(&j);
        joints_[j.ElemA].push_back(jp);
        if (j.ElemB != j.ElemA)
            joints_[j.ElemB].push_back(jp);
    }
}

const std::vector<TJoint*>& TWalkIndex::joints(const TElement& e) const
{
    auto it = joints_.find(&e);
    return it == joints_.end() ? none_ : it->second;
}

std::vector<TStop> TWalkIndex::stops(const TElement& e, int dir) const
{
    std::vector<TStop> out;
    for (TJoint* j : joints(e)) {
        if (IsOverlapCode(j->Code)) {
            out.push_back({j->Point1, ParamOn(e, j->Point1), j});
            out.push_back({j->Point2, ParamOn(e, j->Point2), j});
            continue;
        }
        const bool isA = j->ElemA == &e;
        const int pos = isA ? LowPos(j->Code) : HighPos(j->Code);
        const int otherPos = isA ? HighPos(j->Code) : LowPos(j->Code);
        const bool left = (j->Code & (isA ? 0x08 : 0x80)) != 0;
        // Something abutting e from the other side does not bound this side's opening.
        if (pos == 3 && otherPos != 3 && left != (dir == 1))
            continue;
        out.push_back({j->Point1, ParamOn(e, j->Point1), j});
    }
    std::stable_sort(out.begin(), out.end(), [dir](const TStop& a, const TStop& b) {
        return dir == 0 ? a.Param < b.Param : a.Param > b.Param;
    });
    return out;
}

TFillContext::TFillContext(TIzdData& model) : izd(model), index(model)
{
    for (TJoint& j : izd.Joints)
        if (j.ElemA != nullptr && j.ElemA->ElementType == etFill)
            fillJoints[j.ElemA].push_back(&j);
}

std::optional<TOpening> TraceIn(TFillContext& ctx, TElement& e, TRealPoint p, int dir, bool makeJoints)
{
    TOpening opening;
    TElement* cur = &e;
    TRealPoint at = p;
    int d = dir;
    bool closed = false;
    for (int i = 0; i < MaxTraceSteps && !closed; ++i) {
        TGlassPoint v;
        v.P = at;
        v.R = cur->R;
        v.R1 = cur->R;
        v.CenPoint = cur->R != 0 ? cur->WorkCentre : TRealPoint{};
        v.Clockw = cur->ArcClockw != (d == 1);
        opening.Vertices.push_back(v);

        TJoint* joint = nullptr;
        if (makeJoints) {
            TJoint j;
            j.ElemB = cur;
            j.Code = d == 1 ? 0xC8 : 0x48;
            j.Point1 = at;
            j.Changed = true;
            joint = &ctx.izd.Joints.pushFront(j);
            opening.Joints.push_back(joint);
        }
        const std::optional<TStep> step = nextMeeting(ctx, *cur, at, d);
        if (!step)
            break;
        if (joint != nullptr)
            joint->Point2 = step->M;
        cur = step->Z;
        at = step->M;
        d = step->Dir;
        closed = cur == &e && SamePoint(at, p) && d == dir;
    }
    if (closed)
        return opening;
    if (!opening.Joints.empty()) {
        const std::unordered_set<const TJoint*> made(opening.Joints.begin(), opening.Joints.end());
        ctx.izd.Joints.removeIf([&made](const TJoint& j) { return made.count(&j) != 0; });
    }
    return std::nullopt;
}

std::optional<TOpening> TraceOpening(TIzdData& izd, TElement& e, TRealPoint p, int dir, bool makeJoints)
{
    TFillContext ctx(izd);
    return TraceIn(ctx, e, p, dir, makeJoints);
}

} // namespace velaris
