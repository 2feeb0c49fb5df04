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
// direction the walk goes on with, into `best`; false when there is none.
bool nextMeeting(const TFillContext& ctx, TElement& x, TRealPoint q, int d, TStep& best)
{
    const TWalkIndex& index = ctx.index;
    const TWalkIndex::TSlot* xi = index.find(x);
    const std::span<const TStop> stops = index.stops(xi);
    const double uq = index.paramOn(xi, x, q);
    // The nearest stop past q in walking order; of stops at one distance the first of
    // x's joints.
    const TStop* stop = nullptr;
    if (d == 0) {
        for (const TStop& s : stops)
            if ((s.Bounds & 1) != 0 && s.Param > uq + GeomEps && (stop == nullptr || s.Param < stop->Param))
                stop = &s;
    } else {
        for (const TStop& s : stops)
            if ((s.Bounds & 2) != 0 && s.Param < uq - GeomEps && (stop == nullptr || s.Param > stop->Param))
                stop = &s;
    }
    if (stop == nullptr)
        return false;
    const TRealPoint m = stop->P;
    const double a = normalised(index.directionAt(xi, x, m) + (d == 0 ? 180 : 0));

    int bestTurn = 0; // none yet
    auto consider = [&](TElement* z, int dz, int turn) {
        if (turn > 0 && (bestTurn == 0 || turn < bestTurn)) {
            best = TStep{z, m, dz};
            bestTurn = turn;
        }
    };
    // Inlined: called once per step, the call cost more than its own work.
    auto offer = [&](TElement* z) __attribute__((always_inline)) {
        if (z == nullptr)
            return;
        double b = index.directionAt(index.find(*z), *z, m);
        int dz = 0;
        if (!AtPoint(m, z->P1)) {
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
    // Every joint of x has a stop at its point (a full circle's two: offering x twice
    // changes nothing).
    for (const TStop& s : stops) {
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

} // namespace

double LengthOf(const TElement& e)
{
    if (e.R == 0)
        return Distance(e.P1, e.P2);
    const double s = sweep(e.Centre, e.P1, e.P2, e.ArcClockw);
    return (s == 0 ? 2 * M_PI : s) * e.R;
}

namespace {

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

} // namespace

double ParamOn(const TElement& e, TRealPoint p)
{
    if (SamePoint(p, e.P1))
        return 0;
    if (SamePoint(p, e.P2))
        return LengthOf(e);
    return paramInside(e, p);
}

double DirectionAt(const TElement& e, TRealPoint p)
{
    return e.R == 0 ? ElemAngle(e) : TangentAngle(e.Centre, p, e.ArcClockw);
}

namespace {

// Storage left by the indexes and contexts of earlier passes on this thread; a nested
// pass (a trace inside a trace) simply takes fresh storage.
template <class T>
std::unique_ptr<T> takeSpare(std::vector<std::unique_ptr<T>>& spare)
{
    if (spare.empty())
        return std::make_unique<T>();
    std::unique_ptr<T> s = std::move(spare.back());
    spare.pop_back();
    return s;
}

thread_local std::vector<std::unique_ptr<TWalkIndex::TStorage>> spareIndexStorage;
thread_local std::vector<std::unique_ptr<TFillContext::TStorage>> spareContextStorage;

// Whether p might lie within GeomEps of both a and b: a and b lie that close to each
// other, with room for rounding (then both ends of an element are tested).
bool bothNear(TRealPoint a, TRealPoint b)
{
    return std::fabs(a.X - b.X) <= 3 * GeomEps && std::fabs(a.Y - b.Y) <= 3 * GeomEps;
}

bool sameWay(const TElement& a, const TElement& b)
{
    if (a.R != 0 || b.R != 0)
        return a.ArcClockw == b.ArcClockw;
    return (a.P2.X - a.P1.X) * (b.P2.X - b.P1.X) + (a.P2.Y - a.P1.Y) * (b.P2.Y - b.P1.Y) > 0;
}

// Where a joint point lies on the slot's element: its P1, its P2 (SamePoint), or
// inside at a distance from P1.
struct TPlace {
    double Param;
    bool AtP1, AtP2;
};

// The writing of a slot's stops, inner stops and sash spans, each range's end moving on.
struct TStopWriter {
    // Inlined, like the rest of the writing: these are the innermost steps of the index.
    [[gnu::always_inline]] static TPlace placeOn(const TWalkIndex::TSlot& slot, TRealPoint p)
    {
        const TElement& e = *slot.Elem;
        // Most joint points are an end to the bit; an end of a long element is not
        // near its other end.
        if (p.X == e.P1.X && p.Y == e.P1.Y)
            return {0, true, slot.Short && SamePoint(p, e.P2)};
        if (p.X == e.P2.X && p.Y == e.P2.Y && !slot.Short)
            return {slot.Length, false, true};
        TPlace at;
        at.AtP1 = SamePoint(p, e.P1);
        at.AtP2 = (!at.AtP1 || slot.Short) && SamePoint(p, e.P2);
        at.Param = at.AtP1 ? 0 : at.AtP2 ? slot.Length : paramInside(e, p);
        return at;
    }

    [[gnu::always_inline]] static void put(TWalkIndex::TSlot& slot, TRealPoint p, const TPlace& at, TJoint* j,
                                           int bounds)
    {
        TStop& s = *slot.Stops[1]++;
        s = {p, at.Param, j, at.AtP1, at.AtP2, static_cast<std::uint8_t>(bounds)};
        if (!at.AtP1 && !at.AtP2) {
            if ((bounds & 1) != 0)
                *slot.Inner[0][1]++ = &s;
            if ((bounds & 2) != 0)
                *slot.Inner[1][1]++ = &s;
        }
    }

    // The stops and the sash span that one of its joints gives the slot's element in
    // each direction it is walked; IsA: the element is the joint's ElemA.
    template <bool IsA>
    [[gnu::always_inline]] static void add(TWalkIndex::TSlot& slot, TJoint& j)
    {
        const TElement& e = *slot.Elem;
        const JointCode code = j.Code;
        const int walked = slot.Walked;
        if (IsOverlapCode(code)) {
            const TPlace a = placeOn(slot, j.Point1), b = placeOn(slot, j.Point2);
            put(slot, j.Point1, a, &j, walked);
            put(slot, j.Point2, b, &j, walked);
            // A sash lying along e belongs to the opening on the side it lies.
            const TElement* other = IsA ? j.ElemB : j.ElemA;
            if (other != &e && other->ElementType == etSash) {
                const int d = sameWay(e, *other) ? 0 : 1;
                if ((walked >> d & 1) != 0)
                    *slot.Spans[d][1]++ = {std::min(a.Param, b.Param) - GeomEps,
                                           std::max(a.Param, b.Param) + GeomEps};
            }
            return;
        }
        // A full circle meets itself where it starts and where it ends (its only side is A).
        if (IsA && j.ElemA == j.ElemB) {
            TPlace start = placeOn(slot, j.Point1), end = start;
            start.Param = 0;
            end.Param = slot.Length;
            put(slot, j.Point1, start, &j, walked);
            put(slot, j.Point1, end, &j, walked);
            return;
        }
        const int pos = code.pos(!IsA);
        const int otherPos = code.pos(IsA);
        // Something abutting e from one side does not bound the other side's opening.
        const bool abuts = pos == 3 && otherPos != 3;
        const int side = code.side(!IsA) ? 1 : 0; // the direction it bounds
        const int bounds = abuts ? walked & (1 << side) : walked;
        // One on the side not walked is no stop, but the turns at its point look at it.
        put(slot, j.Point1, bounds != 0 ? placeOn(slot, j.Point1) : TPlace{0, false, false}, &j, bounds);
    }

    // Few inner stops per element: an insertion sort, stable and without a buffer.
    template <int Dir>
    static void sortInner(const TWalkIndex::TSlot& slot)
    {
        const TStop** first = slot.Inner[Dir][0];
        const auto m = static_cast<std::size_t>(slot.Inner[Dir][1] - first);
        for (std::size_t i = 1; i < m; ++i) {
            const TStop* x = first[i];
            std::size_t k = i;
            for (; k > 0 && (Dir == 0 ? x->Param < first[k - 1]->Param : x->Param > first[k - 1]->Param); --k)
                first[k] = first[k - 1];
            first[k] = x;
        }
    }
};

} // namespace

TWalkIndex::TWalkIndex(TIzdData& izd) : s_(takeSpare(spareIndexStorage))
{
    const std::size_t n = izd.Elements.size();
    std::vector<TSlot>& bySlot = s_->bySlot;
    bySlot.resize(n);
    slots_ = bySlot.data();
    count_ = n;
    bool numbered = true;
    std::size_t at = 0;
    for (const TElement& e : izd.Elements) {
        numbered = numbered && e.Slot == static_cast<int>(at);
        TSlot& i = bySlot[at++];
        i.Elem = &e;
        i.Length = IsProfile(e) ? LengthOf(e) : 0;
        i.AngleKnown = false;
        i.JointCount = 0;
        i.FillJointCount = 0;
    }
    if (!numbered)
        izd.NumberSlots();

    // Counts per slot first, then turned into ranges, then each range's end moves on
    // as the slot's joints are put in; the fills' joints likewise.
    // Both lists have room for every joint, written without a size check each.
    if (s_->usable.size() < izd.Joints.size()) {
        s_->usable.resize(izd.Joints.size());
        s_->fills.resize(izd.Joints.size());
    }
    TStorage::TUsable* const usable = s_->usable.data();
    std::pair<TSlot*, TJoint*>* const fills = s_->fills.data();
    std::size_t usableCount = 0, fillCount = 0;
    for (TJoint& j : izd.Joints) {
        const TElement* a = j.ElemA;
        if (a == nullptr)
            continue;
        if (a->ElementType == etFill) {
            if (TSlot* f = const_cast<TSlot*>(find(*a))) {
                fills[fillCount++] = {f, &j};
                ++f->FillJointCount;
            }
            continue;
        }
        if (!j.Seen || j.ElemB == nullptr || !IsProfile(*a) || !IsProfile(*j.ElemB))
            continue;
        TSlot* sa = const_cast<TSlot*>(find(*a));
        TSlot* sb = j.ElemB != a ? const_cast<TSlot*>(find(*j.ElemB)) : nullptr;
        if (sa == nullptr || (sb == nullptr && j.ElemB != a))
            continue; // not one of the product's elements
        usable[usableCount++] = {&j, sa, sb};
        ++sa->JointCount;
        if (sb != nullptr)
            ++sb->JointCount;
    }
    // Each joint of an element gives it at most two stops, two inner stops and one sash
    // span in each direction walked: every slot gets that room, filled from its start.
    // A usable joint counts on two slots at most, so the arrays have room for all when
    // they hold four stops, eight inner stops and four spans a joint. They only grow:
    // what lies past a slot's stops is left from before.
    const std::size_t room = 4 * usableCount;
    if (s_->stops.size() < room)
        s_->stops.resize(room);
    if (s_->inner.size() < 2 * room)
        s_->inner.resize(2 * room);
    if (s_->spans.size() < room)
        s_->spans.resize(room);
    s_->fillJoints.resize(fillCount);
    TStop* stopAt = s_->stops.data();
    const TStop** innerAt = s_->inner.data();
    TSashSpan* spanAt = s_->spans.data();
    TJoint** fillAt = s_->fillJoints.data();
    for (TSlot& i : bySlot) {
        const std::size_t count = i.JointCount;
        i.Stops[0] = i.Stops[1] = stopAt;
        stopAt += 2 * count;
        i.FillJoints[0] = i.FillJoints[1] = fillAt;
        fillAt += i.FillJointCount;
        // Only imposts and mullions are ever walked against their direction.
        const int kind = i.Elem->ElementType;
        i.Walked = count == 0 ? 0 : kind == etImpost || kind == etMullion ? 3 : 1;
        i.Short = bothNear(i.Elem->P1, i.Elem->P2);
        for (int d = 0; d < 2; ++d) {
            i.Inner[d][0] = i.Inner[d][1] = innerAt;
            i.Spans[d][0] = i.Spans[d][1] = spanAt;
            if ((i.Walked >> d & 1) != 0) {
                innerAt += 2 * count;
                spanAt += count;
            }
        }
    }
    for (const TStorage::TUsable& u : std::span(usable, usableCount)) {
        TStopWriter::add<true>(*u.A, *u.Joint);
        if (u.B != nullptr)
            TStopWriter::add<false>(*u.B, *u.Joint);
    }
    for (const auto& [f, j] : std::span(fills, fillCount))
        *f->FillJoints[1]++ = j;
    for (const TSlot& i : bySlot) {
        TStopWriter::sortInner<0>(i);
        if (i.Walked == 3)
            TStopWriter::sortInner<1>(i);
    }
}

TWalkIndex::~TWalkIndex()
{
    spareIndexStorage.push_back(std::move(s_));
}

const TWalkIndex::TSlot* TWalkIndex::findBySearch(const TElement& e) const
{
    for (std::size_t i = 0; i < count_; ++i)
        if (slots_[i].Elem == &e)
            return &slots_[i];
    return nullptr;
}

double TWalkIndex::paramOn(const TSlot* i, const TElement& e, TRealPoint p) const
{
    if (AtPoint(p, e.P1))
        return 0;
    if (AtPoint(p, e.P2))
        return length(i, e);
    return paramInside(e, p);
}

double TWalkIndex::measureDirection(const TSlot* i, const TElement& e, TRealPoint p) const
{
    if (e.R != 0 || i == nullptr)
        return DirectionAt(e, p);
    // The index's records are its own scratch: a const look-up may fill one in.
    TSlot& slot = slots_[i - slots_];
    slot.Angle = ElemAngle(e);
    slot.AngleKnown = true;
    return slot.Angle;
}


TFillContext::TFillContext(TIzdData& model)
    : s_(takeSpare(spareContextStorage)), izd(model), index(model), matched(s_->matched),
      opening(s_->opening), unboxed(s_->unboxed)
{
    unboxed.clear();
}

TFillContext::~TFillContext()
{
    spareContextStorage.push_back(std::move(s_));
}

bool TraceIn(TFillContext& ctx, TElement& e, TRealPoint p, int dir, bool makeJoints, bool pending)
{
    TOpening& opening = ctx.opening;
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
        TStep step;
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
    TFillContext ctx(izd);
    if (!TraceIn(ctx, e, p, dir, makeJoints))
        return std::nullopt;
    return std::move(ctx.opening);
}

} // namespace velaris
