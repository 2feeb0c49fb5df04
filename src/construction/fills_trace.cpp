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
    const TWalkIndex& index = ctx.index;
    const TWalkIndex::TSlot* xi = index.find(x);
    const std::span<const TStop> stops = index.stops(xi, d);
    const double uq = index.paramOn(xi, x, q);
    // The nearest stop past q in walking order; of stops at one distance the first of
    // x's joints.
    const TStop* stop = nullptr;
    for (const TStop& s : stops)
        if (d == 0 ? s.Param > uq + GeomEps && (stop == nullptr || s.Param < stop->Param)
                   : s.Param < uq - GeomEps && (stop == nullptr || s.Param > stop->Param))
            stop = &s;
    if (stop == nullptr)
        return std::nullopt;
    const TRealPoint m = stop->P;
    const double a = normalised(index.directionAt(xi, x, m) + (d == 0 ? 180 : 0));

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
    for (TJoint* j : index.joints(xi))
        if (j != stop->Joint && !IsOverlapCode(j->Code) && SamePoint(j->Point1, m))
            offer(partnerOf(*j, x));
    // Where x goes on past the point, going straight on is a turn of 180.
    if (!stop->AtP1 && !stop->AtP2)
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

bool sameWay(const TElement& a, const TElement& b)
{
    if (a.R != 0 || b.R != 0)
        return a.ArcClockw == b.ArcClockw;
    return (a.P2.X - a.P1.X) * (b.P2.X - b.P1.X) + (a.P2.Y - a.P1.Y) * (b.P2.Y - b.P1.Y) > 0;
}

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
        i.Joints[1] = 0;
        i.FillJoints[1] = 0;
    }
    if (!numbered)
        izd.NumberSlots();

    // Counts per slot first, then turned into offsets, then each slot's end moves on
    // as its joints are put in; the fills' joints likewise.
    std::vector<TStorage::TUsable>& usable = s_->usable;
    std::vector<std::pair<TSlot*, TJoint*>>& fills = s_->fills;
    usable.clear();
    fills.clear();
    for (TJoint& j : izd.Joints) {
        const TElement* a = j.ElemA;
        if (a == nullptr)
            continue;
        if (a->ElementType == etFill) {
            if (TSlot* f = const_cast<TSlot*>(find(*a))) {
                fills.push_back({f, &j});
                ++f->FillJoints[1];
            }
            continue;
        }
        if (!j.Seen || j.ElemB == nullptr || !IsProfile(*a) || !IsProfile(*j.ElemB))
            continue;
        TSlot* sa = const_cast<TSlot*>(find(*a));
        TSlot* sb = j.ElemB != a ? const_cast<TSlot*>(find(*j.ElemB)) : nullptr;
        if (sa == nullptr || (sb == nullptr && j.ElemB != a))
            continue; // not one of the product's elements
        usable.push_back({&j, sa, sb});
        ++sa->Joints[1];
        if (sb != nullptr)
            ++sb->Joints[1];
    }
    std::size_t total = 0, fillTotal = 0;
    for (TSlot& i : bySlot) {
        i.Joints[0] = total;
        total += i.Joints[1];
        i.Joints[1] = i.Joints[0];
        i.FillJoints[0] = fillTotal;
        fillTotal += i.FillJoints[1];
        i.FillJoints[1] = i.FillJoints[0];
    }
    s_->joints.resize(total);
    TJoint** joints = s_->joints.data();
    for (const TStorage::TUsable& u : usable) {
        joints[u.A->Joints[1]++] = u.Joint;
        if (u.B != nullptr)
            joints[u.B->Joints[1]++] = u.Joint;
    }
    s_->fillJoints.resize(fillTotal);
    for (const auto& [f, j] : fills)
        s_->fillJoints[f->FillJoints[1]++] = j;

    // Each joint of an element gives it at most two stops in each direction.
    if (s_->stops.size() < 4 * total) {
        s_->stops.resize(4 * total);
        s_->inner.resize(4 * total);
    }
    s_->spans.clear();
    stopsEnd_ = innerEnd_ = 0;
    for (TSlot& i : bySlot)
        collectStops(i);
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

namespace {

// Whether p might lie within GeomEps of both a and b: a and b lie that close to each
// other, with room for rounding (then both ends of an element are tested).
bool bothNear(TRealPoint a, TRealPoint b)
{
    return std::fabs(a.X - b.X) <= 3 * GeomEps && std::fabs(a.Y - b.Y) <= 3 * GeomEps;
}

// Writes the stops of one element in joint order, noting the inner ones.
struct TStopWriter {
    const TElement& e;
    double length;
    bool shortElement;
    TStop* end;
    const TStop** innerEnd;

    // Inlined: it is the innermost step of the index (a few dozen stops per rebuild).
    [[gnu::always_inline]] TStop& add(TRealPoint p, TJoint* j)
    {
        TStop& s = *end++;
        s.P = p;
        s.Joint = j;
        s.AtP1 = AtPoint(p, e.P1);
        s.AtP2 = (!s.AtP1 || shortElement) && AtPoint(p, e.P2);
        if (s.AtP1 || s.AtP2) {
            s.Param = s.AtP1 ? 0 : length;
        } else {
            s.Param = paramInside(e, p);
            *innerEnd++ = &s;
        }
        return s;
    }
};

// The stops of e in direction Dir from its joints into `out`, pointers to the inner
// ones in walking order into `inner`; returns the end of each.
template <int Dir>
std::pair<TStop*, const TStop**> stopsOf(const TElement& e, double length, std::span<TJoint* const> joints,
                                         TStop* out, const TStop** inner, std::vector<TSashSpan>& spans)
{
    TStopWriter w{e, length, bothNear(e.P1, e.P2), out, inner};
    for (TJoint* j : joints) {
        const int code = j->Code;
        if (IsOverlapCode(code)) {
            const double u1 = w.add(j->Point1, j).Param;
            const double u2 = w.add(j->Point2, j).Param;
            const TElement* other = j->ElemA == &e ? j->ElemB : j->ElemA;
            if (other != &e && other->ElementType == etSash && (sameWay(e, *other) ? 0 : 1) == Dir)
                spans.push_back({std::min(u1, u2) - GeomEps, std::max(u1, u2) + GeomEps});
            continue;
        }
        // A full circle meets itself where it starts and where it ends.
        if (j->ElemA == j->ElemB) {
            w.add(j->Point1, j).Param = 0;
            w.add(j->Point1, j).Param = length;
            continue;
        }
        const bool isA = j->ElemA == &e;
        const int pos = isA ? LowPos(code) : HighPos(code);
        const int otherPos = isA ? HighPos(code) : LowPos(code);
        const bool left = (code & (isA ? 0x08 : 0x80)) != 0;
        // Something abutting e from the other side does not bound this side's opening.
        if (pos == 3 && otherPos != 3 && left != (Dir == 1))
            continue;
        w.add(j->Point1, j);
    }
    // Few inner stops per element: an insertion sort, stable and without a buffer.
    const std::size_t m = static_cast<std::size_t>(w.innerEnd - inner);
    for (std::size_t i = 1; i < m; ++i) {
        const TStop* x = inner[i];
        std::size_t k = i;
        for (; k > 0 && (Dir == 0 ? x->Param < inner[k - 1]->Param : x->Param > inner[k - 1]->Param); --k)
            inner[k] = inner[k - 1];
        inner[k] = x;
    }
    return {w.end, w.innerEnd};
}

} // namespace

void TWalkIndex::collectStops(TSlot& slot)
{
    const std::span<TJoint* const> joints(s_->joints.data() + slot.Joints[0], slot.Joints[1] - slot.Joints[0]);
    // Only imposts and mullions are ever walked against their direction.
    const int kind = slot.Elem->ElementType;
    const int dirs = joints.empty() ? 0 : kind == etImpost || kind == etMullion ? 2 : 1;
    for (int dir = 0; dir < 2; ++dir) {
        slot.Stops[dir][0] = stopsEnd_;
        slot.Inner[dir][0] = innerEnd_;
        slot.Spans[dir][0] = s_->spans.size();
        if (dir < dirs) {
            TStop* out = s_->stops.data() + stopsEnd_;
            const TStop** inner = s_->inner.data() + innerEnd_;
            const auto [end, innerEnd] = dir == 0 ? stopsOf<0>(*slot.Elem, slot.Length, joints, out, inner, s_->spans)
                                                  : stopsOf<1>(*slot.Elem, slot.Length, joints, out, inner, s_->spans);
            stopsEnd_ = static_cast<std::size_t>(end - s_->stops.data());
            innerEnd_ = static_cast<std::size_t>(innerEnd - s_->inner.data());
        }
        slot.Stops[dir][1] = stopsEnd_;
        slot.Inner[dir][1] = innerEnd_;
        slot.Spans[dir][1] = s_->spans.size();
    }
}

TFillContext::TFillContext(TIzdData& model)
    : s_(takeSpare(spareContextStorage)), izd(model), index(model), matched(s_->matched),
      spareOpening(s_->spareOpening)
{
}

TFillContext::~TFillContext()
{
    spareContextStorage.push_back(std::move(s_));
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
            joint->Code = d == 1 ? 0xC8 : 0x48;
            joint->Point1 = at;
            joint->Changed = true;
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
