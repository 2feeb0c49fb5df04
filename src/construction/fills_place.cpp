// Fill generation: every opening between profiles gets the fill it had before (same
// bounding edges) or a new one, with its glass outline, glass corners and boxes.
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <unordered_map>

#include "construction/fill_walk.h"
#include "construction/geometry.h"

namespace velaris {

namespace {

constexpr int MaxStretches = 30;

bool covered(const std::vector<SashSpan>& spans, double u0, double u1)
{
    for (const SashSpan& s : spans)
        if (std::min(u0, u1) >= s.Lo && std::max(u0, u1) <= s.Hi)
            return true;
    return false;
}

// Where the openings traced so far start, by the element and direction of the edge
// that starts there: an edge's start is where a later walk would trace it again.
class TracedStarts {
public:
    void add(const TElement& e, int dir, TRealPoint p) { starts_[&e].push_back({dir, p}); }
    bool has(const TElement& e, int dir, TRealPoint p) const
    {
        const auto found = starts_.find(&e);
        if (found == starts_.end())
            return false;
        for (const auto& [d, q] : found->second)
            if (d == dir && SamePoint(q, p))
                return true;
        return false;
    }

private:
    std::unordered_map<const TElement*, std::vector<std::pair<int, TRealPoint>>> starts_;
};

// Traces the opening from p on e walking in direction dir and places its fill.
void placeOpening(FillContext& ctx, TElement& e, TRealPoint p, int dir, TracedStarts& traced)
{
    TOpening opening;
    if (!TraceIn(ctx, opening, e, p, dir, true, true)) {
        ctx.izd.ContoursClosed = false;
        return;
    }
    for (const TJoint* j : opening.Joints)
        traced.add(*j->ElemB, j->Code.sideB() ? 1 : 0, j->Point1);
    try {
        PlaceIn(ctx, opening);
    } catch (const UserError& e) {
        // The other openings still get their fills; the error is raised at the end.
        ctx.izd.ContoursClosed = false;
        if (!ctx.failure)
            ctx.failure = e;
    }
}

// Walks e in direction dir stretch by stretch, from joint point to joint point, and
// places the opening of each stretch that no sash covers and no earlier opening took.
void walkAlong(FillContext& ctx, TElement& e, int dir, TracedStarts& traced)
{
    static const WalkedElement unjoined; // its one stretch opens nowhere
    const WalkedElement* walked = ctx.walkedOf(e);
    if (walked == nullptr)
        walked = &unjoined;
    // The stops inside e that a walk in this direction passes, in walking order; a stop
    // at either end of e starts no stretch.
    std::vector<const WalkStop*> inner;
    for (const WalkStop& s : walked->Stops)
        if ((s.Bounds & (1 << dir)) != 0 && !s.AtP1 && !s.AtP2)
            inner.push_back(&s);
    std::stable_sort(inner.begin(), inner.end(), [dir](const WalkStop* x, const WalkStop* y) {
        return dir == 0 ? x->Param < y->Param : x->Param > y->Param;
    });

    struct StretchEnd {
        TRealPoint P;
        double U; // distance along e
    };
    std::vector<StretchEnd> ends{{dir == 0 ? e.P1 : e.P2, dir == 0 ? 0 : walked->Length}};
    for (const WalkStop* s : inner)
        if (!SamePoint(s->P, ends.back().P))
            ends.push_back({s->P, s->Param});
    if (ends.size() > MaxStretches) {
        ctx.izd.ContoursClosed = false;
        return;
    }
    ends.push_back({dir == 0 ? e.P2 : e.P1, dir == 0 ? walked->Length : 0});
    const std::vector<SashSpan>& spans = walked->Spans[dir];
    for (std::size_t i = 0; i + 1 < ends.size(); ++i)
        if (!covered(spans, ends[i].U, ends[i + 1].U) && !traced.has(e, dir, ends[i].P))
            placeOpening(ctx, e, ends[i].P, dir, traced);
}

// Whether the old joints and the traced ones bound the same edges: each old joint has
// its own traced joint of the same profile and code (at the same points, `withPoints`);
// `partner` gives for each old joint the position of its traced one.
bool jointsMatch(const std::vector<TJoint*>& old, const std::vector<TJoint*>& fresh, bool withPoints,
                 std::vector<std::size_t>& partner)
{
    if (old.size() != fresh.size())
        return false;
    std::vector<bool> taken(fresh.size(), false);
    partner.assign(old.size(), 0);
    for (std::size_t k = 0; k < old.size(); ++k) {
        const TJoint* o = old[k];
        bool found = false;
        for (std::size_t i = 0; i < fresh.size() && !found; ++i) {
            const TJoint* n = fresh[i];
            if (taken[i] || n->ElemB != o->ElemB || n->Code != o->Code)
                continue;
            if (withPoints && (!SamePoint(n->Point1, o->Point1) || !SamePoint(n->Point2, o->Point2)))
                continue;
            taken[i] = true;
            partner[k] = i;
            found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

// The unmarked fill whose joints bound the same opening: the same edges at the same
// points (`exact`), else the same edges (a moved divider keeps its two fills).
TElement* reusableFill(FillContext& ctx, const std::vector<TJoint*>& fresh, bool& exact,
                       std::vector<std::size_t>& partner)
{
    for (bool withPoints : {true, false})
        for (TElement& f : ctx.izd.Elements) {
            if (f.ElementType != etFill || f.Mark)
                continue;
            const std::vector<TJoint*>& old = ctx.oldJointsOf(f);
            if (!old.empty() && jointsMatch(old, fresh, withPoints, partner)) {
                exact = withPoints;
                return &f;
            }
        }
    return nullptr;
}

int freeGlassNo(const TIzdData& izd)
{
    std::set<int> used;
    for (const TGlassPoint& g : izd.GlassPoints)
        used.insert(g.GlassNo);
    int n = 1;
    while (used.count(n))
        ++n;
    return n;
}

void extend(TRealPoint& lo, TRealPoint& hi, TRealPoint p)
{
    lo.X = std::min(lo.X, p.X);
    lo.Y = std::min(lo.Y, p.Y);
    hi.X = std::max(hi.X, p.X);
    hi.Y = std::max(hi.Y, p.Y);
}

// Grows a box by the points where an arc crosses the horizontal or vertical through
// its centre.
void extendByArc(TRealPoint& lo, TRealPoint& hi, TRealPoint c, double r, TRealPoint from, TRealPoint to, bool clockwise)
{
    if (r <= 0)
        return;
    const bool fullCircle = SamePoint(from, to);
    for (int q = 0; q < 4; ++q) {
        const double a = q * M_PI / 2;
        const TRealPoint p{c.X + r * std::cos(a), c.Y + r * std::sin(a)};
        if (fullCircle || OnArc(c, from, to, p, clockwise, r))
            extend(lo, hi, p);
    }
}

const TJoint* jointFrom(const std::vector<TJoint*>& joints, TRealPoint p)
{
    for (const TJoint* j : joints)
        if (SamePoint(j->Point1, p))
            return j;
    return nullptr;
}

const TJoint* jointTo(const std::vector<TJoint*>& joints, TRealPoint p)
{
    for (const TJoint* j : joints)
        if (SamePoint(j->Point2, p))
            return j;
    return nullptr;
}

std::vector<TJoint*> fillJointsOf(TIzdData& izd, const TElement& fill)
{
    std::vector<TJoint*> out;
    for (TJoint& j : izd.Joints)
        if (j.ElemA == &fill && j.ElemB != nullptr)
            out.push_back(&j);
    return out;
}

} // namespace

bool CornersOf(TIzdData& izd, TElement& fill, const std::vector<TJoint*>& joints)
{
    if (fill.GlassNo != 0) {
        std::vector<TGlassPoint*> run;
        for (TGlassPoint& g : izd.GlassPoints)
            if (g.GlassNo == fill.GlassNo)
                run.push_back(&g);
        if (run.empty()) {
            izd.RemoveElement(fill);
            izd.ContoursClosed = false;
            return false;
        }
        const std::size_t n = run.size();
        for (std::size_t i = 0; i < n; ++i) {
            TGlassPoint& v = *run[i];
            v.R1 = v.R;
            const TJoint* cur = jointFrom(joints, v.P);
            const TJoint* prev = jointTo(joints, v.P);
            if (cur == nullptr || prev == nullptr)
                break;
            const double dCur = GlassEdgeOffset(*cur), dPrev = GlassEdgeOffset(*prev);
            const std::optional<TRealPoint> corner = MeetNear(*prev->ElemB, dPrev, *cur->ElemB, dCur, v.P);
            if (!corner)
                break;
            v.CornPoint = *corner;
            if (cur->ElemB->R != 0)
                v.R1 = MovedRadius(*cur->ElemB, dCur);
        }
        return true;
    }
    // A rectangle: the four corners of the glass from its four edges.
    std::array<TRealPoint, 4> corners;
    std::size_t found = 0;
    for (const TJoint* cur : joints) {
        const TJoint* prev = jointTo(joints, cur->Point1);
        if (prev == nullptr)
            continue;
        if (auto c = MeetNear(*prev->ElemB, GlassEdgeOffset(*prev), *cur->ElemB, GlassEdgeOffset(*cur), cur->Point1)) {
            if (found < corners.size())
                corners[found] = *c;
            ++found;
        }
    }
    if (found != 4)
        return true;
    TRealPoint lo = corners[0], hi = corners[0];
    for (const TRealPoint& c : corners)
        extend(lo, hi, c);
    fill.Corner1 = lo;
    fill.Corner2 = {lo.X, hi.Y};
    fill.Corner3 = hi;
    fill.Corner4 = {hi.X, lo.Y};
    return true;
}

bool GlassCorners(TIzdData& izd, TElement& fill) { return CornersOf(izd, fill, fillJointsOf(izd, fill)); }

TElement* PlaceIn(FillContext& ctx, TOpening& opening)
{
    TIzdData& izd = ctx.izd;
    std::vector<TGlassPoint>& v = opening.Vertices;

    // A plain rectangle keeps no glass outline.
    std::size_t opposite = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (!SameValue(v[i].P.X, v[0].P.X) && !SameValue(v[i].P.Y, v[0].P.Y)) {
            opposite = i;
            break;
        }
    const TRealPoint a = v[0].P, b = v[opposite].P;
    bool rectangle = v.size() == 4 && opposite != 0;
    for (const TGlassPoint& g : v)
        rectangle = rectangle && g.R == 0 && (SameValue(g.P.X, a.X) || SameValue(g.P.X, b.X)) &&
                    (SameValue(g.P.Y, a.Y) || SameValue(g.P.Y, b.Y));

    bool exact = false;
    std::vector<std::size_t> partner;
    TElement* fill = reusableFill(ctx, opening.Joints, exact, partner);
    // An unchanged opening keeps its joints with their connections (each old joint in
    // the place of its traced one); otherwise the traced joints go to the head of the list.
    const bool keepJoints = fill != nullptr && exact && !opening.Pending.empty();
    if (keepJoints) {
        const std::vector<TJoint*>& old = ctx.oldJointsOf(*fill);
        for (std::size_t k = 0; k < old.size(); ++k) {
            TJoint*& traced = opening.Joints[partner[k]];
            old[k]->Point1 = traced->Point1;
            old[k]->Point2 = traced->Point2;
            traced = old[k];
        }
    } else if (!opening.Pending.empty()) {
        for (TJoint*& j : opening.Joints)
            j = &izd.Joints.pushFront(*j);
    }
    opening.Pending.clear();

    if (fill != nullptr) {
        // The old joints are unhooked now and swept away at the end of the pass; the old
        // outline goes first, so that an unchanged fill keeps its glass number.
        if (!keepJoints)
            for (TJoint* j : ctx.oldJointsOf(*fill))
                j->ElemA = j->ElemB = nullptr;
        ctx.oldJoints.erase(fill);
        if (fill->GlassNo != 0) {
            const int g = fill->GlassNo;
            izd.GlassPoints.removeIf([g](const TGlassPoint& p) { return p.GlassNo == g; });
        }
        izd.AssignProfileData(*fill);
    } else {
        fill = &izd.NewElement(etFill);
        izd.AssignProfileData(*fill);
        fill->SizeB = 0;
    }

    if (rectangle) {
        fill->P1 = {std::min(a.X, b.X), std::min(a.Y, b.Y)};
        fill->P2 = {std::max(a.X, b.X), std::max(a.Y, b.Y)};
        fill->GlassNo = 0;
    } else {
        const int glassNo = freeGlassNo(izd);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i].GlassNo = glassNo;
            izd.GlassPoints.insertAt(i, v[i]);
        }
        fill->P1 = a;
        fill->P2 = b;
        fill->GlassNo = glassNo;
    }
    fill->ConstNo = -1;

    bool constFound = false;
    for (TJoint* j : opening.Joints) {
        j->ElemA = fill;
        if (j->Changed)
            ChooseConnection(izd, *j);
        j->Seen = true;
        if (!constFound && j->ElemB->ElementType != etMullion) {
            fill->ConstNo = j->ElemB->ConstNo;
            constFound = true;
        }
    }
    fill->Mark = true;
    // A marked fill gets its boxes, even when finding its corners throws.
    ctx.placed.push_back(fill);
    if (!CornersOf(izd, *fill, opening.Joints)) {
        ctx.placed.pop_back(); // deleted
        return nullptr;
    }
    return fill;
}

TElement* PlaceFill(TIzdData& izd, TOpening& opening)
{
    FillContext ctx(izd);
    TElement* fill = PlaceIn(ctx, opening);
    izd.Joints.removeIf([](const TJoint& j) { return j.ElemA == nullptr; });
    return fill;
}

void FillBoxes(TIzdData& izd, TElement& fill)
{
    const auto run = fill.GlassNo != 0 ? GlassRun(izd, fill.GlassNo) : std::vector<const TGlassPoint*>{};
    if (run.empty()) {
        TRealPoint lo = fill.P1, hi = fill.P1;
        extend(lo, hi, fill.P2);
        fill.P1 = lo;
        fill.P2 = hi;
        TRealPoint glo = fill.Corner1, ghi = fill.Corner1;
        for (const TRealPoint& c : {fill.Corner2, fill.Corner3, fill.Corner4})
            extend(glo, ghi, c);
        fill.Corner1 = glo;
        fill.Corner3 = ghi;
    } else {
        TRealPoint lo = run[0]->P, hi = run[0]->P;
        TRealPoint glo = run[0]->CornPoint, ghi = run[0]->CornPoint;
        for (std::size_t i = 0; i < run.size(); ++i) {
            const TGlassPoint& g = *run[i];
            const TGlassPoint& next = *run[(i + 1) % run.size()];
            extend(lo, hi, g.P);
            extend(glo, ghi, g.CornPoint);
            if (g.R != 0) {
                extendByArc(lo, hi, g.CenPoint, g.R, g.P, next.P, g.Clockw);
                extendByArc(glo, ghi, g.CenPoint, g.R1, g.CornPoint, next.CornPoint, g.Clockw);
            }
        }
        fill.P1 = lo;
        fill.P2 = hi;
        fill.Corner1 = glo;
        fill.Corner3 = ghi;
    }
    fill.Corner2 = {fill.Corner1.X, fill.Corner3.Y};
    fill.Corner4 = {fill.Corner3.X, fill.Corner1.Y};
}

void GenerateFills(TIzdData& izd)
{
    for (TElement& e : izd.Elements)
        if (e.ElementType == etFill)
            e.Mark = false;

    FillContext ctx(izd);
    // The profiles as the pass found them: the fills made on the way are not walked.
    std::vector<TElement*> walked;
    for (TElement& e : izd.Elements)
        if (TakesPartInJoints(e.ElementType))
            walked.push_back(&e);
    TracedStarts traced;
    for (TElement* e : walked) {
        if (e->ElementType == etImpost || e->ElementType == etMullion)
            walkAlong(ctx, *e, 1, traced);
        walkAlong(ctx, *e, 0, traced);
    }

    izd.Joints.removeIf([](const TJoint& j) { return j.ElemA == nullptr; });
    // The fills of this pass get their boxes; the others are gone.
    for (TElement* fill : ctx.placed)
        FillBoxes(izd, *fill);
    std::vector<const TElement*> gone;
    for (TElement& e : izd.Elements)
        if (e.ElementType == etFill && !e.Mark)
            gone.push_back(&e);
    for (const TElement* e : gone)
        izd.RemoveElement(*e);
    if (ctx.failure)
        throw *ctx.failure;
}

} // namespace velaris
