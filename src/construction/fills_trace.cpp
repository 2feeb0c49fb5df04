// Tracing an opening: from joint point to joint point, always taking the tightest
// right-hand turn, until the walk comes back to where it started.
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdint>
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
    const std::span<const TStop> stops = ctx.index.stops(x, d);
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

namespace {

// Storage left by the indexes and contexts of earlier passes on this thread; a nested
// pass (a trace inside a trace) simply takes fresh storage.
thread_local std::vector<TWalkIndex::TStorage> spareIndexStorage;

struct TContextStorage {
    std::vector<std::pair<const TElement*, TJoint*>> fillJoints;
    std::vector<std::pair<TRealPoint, double>> stretchEnds;
    std::vector<std::pair<double, double>> sashSpans;
    std::vector<TJoint*> oldJoints;
    std::vector<TJoint*> matched;
    TOpening spareOpening;
};
thread_local std::vector<TContextStorage> spareContextStorage;

template <class T>
T takeSpare(std::vector<T>& spare)
{
    if (spare.empty())
        return T{};
    T s = std::move(spare.back());
    spare.pop_back();
    return s;
}

} // namespace

TWalkIndex::TWalkIndex(const TIzdData& izd) : s_(takeSpare(spareIndexStorage))
{
    const std::size_t n = izd.Elements.size();
    std::size_t size = 16;
    while (size < 2 * n)
        size *= 2;
    mask_ = size - 1;
    s_.table.assign(size, {nullptr, -1});
    int next = 0;
    for (const TElement& e : izd.Elements) {
        std::size_t h = (reinterpret_cast<std::uintptr_t>(&e) >> 4) * 0x9E3779B97F4A7C15ull & mask_;
        while (s_.table[h].first != nullptr)
            h = (h + 1) & mask_;
        s_.table[h] = {&e, next++};
    }

    // Counts per slot first (shifted by one), then turned into offsets in place.
    std::vector<int>& first = s_.first;
    first.assign(n + 1, 0);
    auto usable = [](const TJoint& j) {
        return j.Seen && j.ElemA != nullptr && j.ElemB != nullptr && IsProfile(*j.ElemA) && IsProfile(*j.ElemB);
    };
    for (const TJoint& j : izd.Joints)
        if (usable(j)) {
            ++first[static_cast<std::size_t>(slot(*j.ElemA)) + 1];
            if (j.ElemB != j.ElemA)
                ++first[static_cast<std::size_t>(slot(*j.ElemB)) + 1];
        }
    first[0] = 0;
    for (std::size_t i = 0; i < n; ++i)
        first[i + 1] += first[i];
    s_.joints.assign(static_cast<std::size_t>(first[n]), nullptr);
    s_.fillAt.assign(first.begin(), first.end() - 1);
    for (const TJoint& j : izd.Joints)
        if (usable(j)) {
            TJoint* jp = const_cast<TJoint*>(&j);
            s_.joints[static_cast<std::size_t>(s_.fillAt[static_cast<std::size_t>(slot(*j.ElemA))]++)] = jp;
            if (j.ElemB != j.ElemA)
                s_.joints[static_cast<std::size_t>(s_.fillAt[static_cast<std::size_t>(slot(*j.ElemB))]++)] = jp;
        }
    s_.bySlot.assign(n, nullptr);
    for (const auto& [e, i] : s_.table)
        if (e != nullptr)
            s_.bySlot[static_cast<std::size_t>(i)] = e;
    for (int d = 0; d < 2; ++d) {
        s_.stops[d].clear();
        s_.stops[d].reserve(2 * s_.joints.size());
        s_.stopsFirst[d].assign(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            // Only imposts and mullions are ever walked against their direction.
            const int kind = s_.bySlot[i]->ElementType;
            if (first[i + 1] > first[i] && (d == 0 || kind == etImpost || kind == etMullion))
                collectStops(*s_.bySlot[i], d, s_.stops[d]);
            s_.stopsFirst[d][i + 1] = static_cast<int>(s_.stops[d].size());
        }
    }
}

TWalkIndex::~TWalkIndex()
{
    spareIndexStorage.push_back(std::move(s_));
}

int TWalkIndex::slot(const TElement& e) const
{
    std::size_t h = (reinterpret_cast<std::uintptr_t>(&e) >> 4) * 0x9E3779B97F4A7C15ull & mask_;
    while (s_.table[h].first != nullptr) {
        if (s_.table[h].first == &e)
            return s_.table[h].second;
        h = (h + 1) & mask_;
    }
    return -1;
}

std::span<TJoint* const> TWalkIndex::joints(const TElement& e) const
{
    const int s = slot(e);
    if (s < 0)
        return {};
    const auto i = static_cast<std::size_t>(s);
    return {s_.joints.data() + s_.first[i], static_cast<std::size_t>(s_.first[i + 1] - s_.first[i])};
}

std::span<const TStop> TWalkIndex::stops(const TElement& e, int dir) const
{
    const int d = dir == 0 ? 0 : 1;
    const int s = slot(e);
    if (s < 0)
        return {};
    const auto i = static_cast<std::size_t>(s);
    return {s_.stops[d].data() + s_.stopsFirst[d][i],
            static_cast<std::size_t>(s_.stopsFirst[d][i + 1] - s_.stopsFirst[d][i])};
}

void TWalkIndex::collectStops(const TElement& e, int dir, std::vector<TStop>& all) const
{
    const std::size_t from = all.size();
    auto add = [&all](TRealPoint p, double param, TJoint* j) { all.push_back({p, param, j}); };
    for (TJoint* j : joints(e)) {
        if (IsOverlapCode(j->Code)) {
            add(j->Point1, ParamOn(e, j->Point1), j);
            add(j->Point2, ParamOn(e, j->Point2), j);
            continue;
        }
        // A full circle meets itself where it starts and where it ends.
        if (j->ElemA == j->ElemB) {
            add(j->Point1, 0, j);
            add(j->Point1, LengthOf(e), j);
            continue;
        }
        const bool isA = j->ElemA == &e;
        const int pos = isA ? LowPos(j->Code) : HighPos(j->Code);
        const int otherPos = isA ? HighPos(j->Code) : LowPos(j->Code);
        const bool left = (j->Code & (isA ? 0x08 : 0x80)) != 0;
        // Something abutting e from the other side does not bound this side's opening.
        if (pos == 3 && otherPos != 3 && left != (dir == 1))
            continue;
        add(j->Point1, ParamOn(e, j->Point1), j);
    }
    // Few stops per element: an insertion sort, stable and without a buffer.
    for (std::size_t i = from + 1; i < all.size(); ++i)
        for (std::size_t k = i; k > from; --k) {
            const bool before = dir == 0 ? all[k].Param < all[k - 1].Param : all[k].Param > all[k - 1].Param;
            if (!before)
                break;
            std::swap(all[k], all[k - 1]);
        }
}

TFillContext::TFillContext(TIzdData& model) : izd(model), index(model)
{
    TContextStorage s = takeSpare(spareContextStorage);
    fillJoints = std::move(s.fillJoints);
    stretchEnds = std::move(s.stretchEnds);
    sashSpans = std::move(s.sashSpans);
    oldJoints = std::move(s.oldJoints);
    matched = std::move(s.matched);
    spareOpening = std::move(s.spareOpening);
    fillJoints.clear();
    for (TJoint& j : izd.Joints)
        if (j.ElemA != nullptr && j.ElemA->ElementType == etFill)
            fillJoints.push_back({j.ElemA, &j});
}

TFillContext::~TFillContext()
{
    spareContextStorage.push_back(
        {std::move(fillJoints), std::move(stretchEnds), std::move(sashSpans), std::move(oldJoints), std::move(matched),
                                   std::move(spareOpening)});
}

void TFillContext::oldJointsOf(const TElement& fill, std::vector<TJoint*>& out) const
{
    out.clear();
    for (const auto& [f, j] : fillJoints)
        if (f == &fill)
            out.push_back(j);
}

bool TFillContext::hasOldJoints(const TElement& fill) const
{
    for (const auto& entry : fillJoints)
        if (entry.first == &fill)
            return true;
    return false;
}

void TFillContext::forgetOldJoints(const TElement& fill)
{
    for (auto& entry : fillJoints)
        if (entry.first == &fill)
            entry.first = nullptr;
}

std::optional<TOpening> TraceIn(TFillContext& ctx, TElement& e, TRealPoint p, int dir, bool makeJoints,
                                bool pending)
{
    TOpening opening = std::move(ctx.spareOpening);
    opening.Vertices.clear();
    opening.Joints.clear();
    opening.Pending.clear();
    opening.Vertices.reserve(8);
    opening.Joints.reserve(8);
    if (pending)
        opening.Pending.reserve(MaxTraceSteps); // the joints' addresses must not move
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
            if (pending) {
                opening.Pending.push_back(j);
                joint = &opening.Pending.back();
            } else {
                joint = &ctx.izd.Joints.pushFront(j);
            }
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
    if (!opening.Joints.empty() && !pending) {
        const std::unordered_set<const TJoint*> made(opening.Joints.begin(), opening.Joints.end());
        ctx.izd.Joints.removeIf([&made](const TJoint& j) { return made.count(&j) != 0; });
    }
    ctx.spareOpening = std::move(opening);
    return std::nullopt;
}

std::optional<TOpening> TraceOpening(TIzdData& izd, TElement& e, TRealPoint p, int dir, bool makeJoints)
{
    TFillContext ctx(izd);
    return TraceIn(ctx, e, p, dir, makeJoints);
}

} // namespace velaris
