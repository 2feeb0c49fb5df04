// Moving the selected elements and joints with everything that hangs on them, and the
// mouse drag that proposes the move.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <functional>
#include <memory_resource>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "construction/editing.h"
#include "construction/editing_geometry.h"
#include "platform/rounding.h"

namespace velaris {

using namespace editing;

namespace {

constexpr int MaxReach = 20;

struct TElementPlace {
    TRealPoint P1, P2, Centre;
    int Reached = 0;
};
struct TJointPlace {
    TRealPoint Point1, Point2;
    int Reached = 0;
};

class TMove {
public:
    TMove(TIzdData& izd, double dx, double dy) : izd_(izd), dx_(dx), dy_(dy)
    {
        // Profile joints by element: the move adds no joint, and each settled element
        // looks only at its own. One table sorted by element (list order kept within an
        // element) instead of a list per element: built on every move, it must be cheap.
        struct Entry {
            const TElement* E;
            std::size_t Order;
            TJoint* J;
        };
        std::vector<Entry> byElement;
        byElement.reserve(2 * izd_.Joints.size());
        for (TJoint& j : izd_.Joints)
            if (j.ElemA != nullptr && j.ElemB != nullptr && IsProfile(*j.ElemA) && IsProfile(*j.ElemB)) {
                byElement.push_back({j.ElemA, byElement.size(), &j});
                byElement.push_back({j.ElemB, byElement.size(), &j});
            }
        std::sort(byElement.begin(), byElement.end(), [](const Entry& a, const Entry& b) {
            return a.E != b.E ? std::less<>()(a.E, b.E) : a.Order < b.Order;
        });
        // A move touches a few dozen records as a rule: no rehash on the way.
        elements_.reserve(64);
        joints_.reserve(64);
        shifted_.reserve(64);
        jointOwners_.reserve(byElement.size());
        jointsByElement_.reserve(byElement.size());
        for (const Entry& x : byElement) {
            jointOwners_.push_back(x.E);
            jointsByElement_.push_back(x.J);
        }
    }

    bool run()
    {
        // Elements whose joints must follow them, first in first out.
        std::vector<TElement*> queue;
        for (TElement& e : izd_.Elements) {
            if (!e.Selected)
                continue;
            if (e.ElementType != etFrame && e.ElementType != etImpost && e.ElementType != etMullion) {
                e.Selected = false;
                continue;
            }
            if (!touch(e))
                return false;
            e.P1 = Plus(e.P1, dx_, dy_);
            e.P2 = Plus(e.P2, dx_, dy_);
            if (e.R != 0)
                e.Centre = Plus(e.Centre, dx_, dy_);
            shifted_.insert(&e);
            queue.push_back(&e);
        }
        for (TJoint& j : izd_.Joints) {
            if (!j.Selected)
                continue;
            if (IsOverlapCode(j.Code) || (j.ElemA->ElementType == etSash && j.ElemB->ElementType == etSash)) {
                j.Selected = false;
                continue;
            }
            if (!touch(j))
                return false;
            const TRealPoint old = j.Point1;
            j.Point1 = Plus(j.Point1, dx_, dy_);
            // The ends that sat at the joint go with it.
            for (TElement* x : {j.ElemA, j.ElemB}) {
                if (x->Selected || (!SamePoint(x->P1, old) && !SamePoint(x->P2, old)))
                    continue;
                if (!touch(*x))
                    return false;
                (SamePoint(x->P1, old) ? x->P1 : x->P2) = j.Point1;
                queue.push_back(x);
            }
        }
        for (std::size_t next = 0; next < queue.size(); ++next) {
            TElement* e = queue[next];
            if (!settle(*e, queue))
                return false;
        }
        return valid();
    }

    void restore()
    {
        for (auto& [e, p] : elements_) {
            e->P1 = p.P1;
            e->P2 = p.P2;
            e->Centre = p.Centre;
        }
        for (auto& [j, p] : joints_) {
            j->Point1 = p.Point1;
            j->Point2 = p.Point2;
        }
    }

    void markChanged()
    {
        for (auto& [j, p] : joints_)
            j->Changed = true;
    }

private:
    bool touch(TElement& e)
    {
        auto [it, fresh] = elements_.try_emplace(&e, TElementPlace{e.P1, e.P2, e.Centre, 0});
        return ++it->second.Reached <= MaxReach;
    }
    bool touch(TJoint& j)
    {
        auto [it, fresh] = joints_.try_emplace(&j, TJointPlace{j.Point1, j.Point2, 0});
        return ++it->second.Reached <= MaxReach;
    }
    bool moved(const TElement& e) const
    {
        auto it = elements_.find(const_cast<TElement*>(&e));
        return it != elements_.end() && (!SamePoint(it->second.P1, e.P1) || !SamePoint(it->second.P2, e.P2));
    }

    // The joints of a changed element follow it: non-overlap joints first, then overlaps.
    bool settle(TElement& e, std::vector<TElement*>& queue)
    {
        // Kept between calls so that settling allocates nothing (settle never nests).
        std::vector<TJoint*>& points = points_;
        std::vector<TJoint*>& overlaps = overlaps_;
        points.clear();
        overlaps.clear();
        for (TJoint* j : joints(e))
            (IsOverlapCode(j->Code) ? overlaps : points).push_back(j);
        for (TJoint* j : points) {
            TElement& o = *Partner(*j, e);
            const int pe = PositionOf(*j, e), po = PositionOf(*j, o);
            if (po == 3 && IsEndPosition(pe)) {
                // e ends on the side of o: the end stays on o's line.
                if (o.R != 0)
                    return false;
                TRealPoint& end = pe == 1 ? e.P1 : e.P2;
                if (std::fabs(RightDistance(o.P1, o.P2, end)) > GeomEps) {
                    if (e.R != 0)
                        return false;
                    const auto p = IntersectLines(e.P1, e.P2, 0, o.P1, o.P2, 0);
                    if (!p)
                        return false;
                    end = *p;
                }
                if (!SamePoint(j->Point1, end)) {
                    if (!touch(*j))
                        return false;
                    j->Point1 = end;
                }
            } else if (pe == 3 && IsEndPosition(po)) {
                // o ends on the side of e: o's end is put on e's new line.
                if (e.R != 0)
                    return false;
                TRealPoint& end = po == 1 ? o.P1 : o.P2;
                if (std::fabs(RightDistance(e.P1, e.P2, end)) <= GeomEps)
                    continue;
                std::optional<TRealPoint> p;
                if (o.R == 0)
                    p = IntersectLines(o.P1, o.P2, 0, e.P1, e.P2, 0);
                if (!p)
                    p = Foot(e.P1, e.P2, end);
                if (!touch(*j) || !touch(o))
                    return false;
                end = *p;
                j->Point1 = *p;
                queue.push_back(&o);
            } else if (IsEndPosition(pe) && IsEndPosition(po)) {
                const TRealPoint here = pe == 1 ? e.P1 : e.P2;
                TRealPoint& there = po == 1 ? o.P1 : o.P2;
                // Two bars that both end on the side of a third (imposts from either
                // side of a transom) only meet there: e slides on, o stays.
                if (SamePoint(here, there) || endsOnASide(e, pe, *j))
                    continue;
                if (!touch(*j) || !touch(o))
                    return false;
                there = here;
                j->Point1 = here;
                queue.push_back(&o);
            }
        }
        for (TJoint* j : overlaps) {
            TElement& o = *Partner(*j, e);
            if (shifted_.count(&e) != 0 && shifted_.count(&o) == 0 && !follow(o, *j, queue))
                return false;
            const TCrossing c = ElementCrossing(*j->ElemA, *j->ElemB);
            bool overlap = false;
            for (int i = 0; i < c.Count && !overlap; ++i) {
                const TMeeting& m = c.Meetings[static_cast<std::size_t>(i)];
                if (!IsOverlapCode(m.Code))
                    continue;
                overlap = true;
                if (!touch(*j))
                    return false;
                j->Point1 = m.Point1;
                j->Point2 = m.Point2;
            }
            if (!overlap && (moved(e) || moved(o)))
                return false;
        }
        return true;
    }

    // Whether e's end `pos` also sits on the side of an element other than the partner
    // of `joint`.
    bool endsOnASide(const TElement& e, int pos, const TJoint& joint) const
    {
        for (const TJoint* kp : joints(e)) {
            const TJoint& k = *kp;
            if (&k == &joint || IsOverlapCode(k.Code))
                continue;
            const TElement* other = Partner(k, e);
            if (other == nullptr || !IsProfile(*other))
                continue;
            if (PositionOf(k, e) == pos && PositionOf(k, *other) == epInside)
                return true;
        }
        return false;
    }

    // A bar lying along a shifted element with its ends at the ends of their overlap
    // (a sash bar on an impost, the bar of a coupled frame) goes with it; a bar with one
    // end there takes that end along.
    bool follow(TElement& o, const TJoint& j, std::vector<TElement*>& queue)
    {
        auto it = joints_.find(const_cast<TJoint*>(&j));
        const TRealPoint q1 = it != joints_.end() ? it->second.Point1 : j.Point1;
        const TRealPoint q2 = it != joints_.end() ? it->second.Point2 : j.Point2;
        const bool p1 = SamePoint(o.P1, q1) || SamePoint(o.P1, q2);
        const bool p2 = SamePoint(o.P2, q1) || SamePoint(o.P2, q2);
        if (!p1 && !p2)
            return true;
        if (!touch(o))
            return false;
        if (p1)
            o.P1 = Plus(o.P1, dx_, dy_);
        if (p2)
            o.P2 = Plus(o.P2, dx_, dy_);
        if (p1 && p2) {
            if (o.R != 0)
                o.Centre = Plus(o.Centre, dx_, dy_);
            shifted_.insert(&o);
        }
        queue.push_back(&o);
        return true;
    }

    std::span<TJoint* const> joints(const TElement& e) const
    {
        const auto [lo, hi] = std::equal_range(jointOwners_.begin(), jointOwners_.end(), &e, std::less<>());
        return {jointsByElement_.data() + (lo - jointOwners_.begin()), static_cast<std::size_t>(hi - lo)};
    }

    // No two profiles may cross each other between their ends. Pairs of untouched
    // elements have not changed, so only the touched ones are crossed with the rest.
    bool valid() const
    {
        // Each profile's reach box once: the pairs that lie apart cost only the box test.
        std::vector<std::pair<const TElement*, TReach>> profiles;
        profiles.reserve(izd_.Elements.size());
        for (const TElement& e : izd_.Elements)
            if (TakesPartInJoints(e.ElementType) && IsProfile(e))
                profiles.emplace_back(&e, ReachOf(e));
        for (const auto& [moved, place] : elements_) {
            if (!TakesPartInJoints(moved->ElementType) || !IsProfile(*moved))
                continue;
            const TReach reach = ReachOf(*moved);
            for (const auto& [other, otherReach] : profiles) {
                if (other == moved || Apart(reach, otherReach) ||
                    (elements_.count(const_cast<TElement*>(other)) != 0 && std::less<>()(other, moved)))
                    continue;
                const TCrossing c = CrossingOfNear(*moved, *other);
                for (int m = 0; m < c.Count; ++m)
                    if (c.Meetings[static_cast<std::size_t>(m)].Code.crossesInside())
                        return false;
            }
        }
        return true;
    }

    TIzdData& izd_;
    double dx_, dy_;
    // The records a move touches live as long as the move: taken from one buffer on the
    // stack instead of one heap block each.
    std::array<std::byte, 16384> arenaBuffer_;
    std::pmr::monotonic_buffer_resource arena_{arenaBuffer_.data(), arenaBuffer_.size()};
    std::pmr::unordered_map<TElement*, TElementPlace> elements_{&arena_};
    std::pmr::unordered_map<TJoint*, TJointPlace> joints_{&arena_};
    std::pmr::unordered_set<const TElement*> shifted_{&arena_}; // moved by the whole (dx, dy)
    std::vector<const TElement*> jointOwners_; // sorted; jointsByElement_[i] is a joint of jointOwners_[i]
    std::vector<TJoint*> jointsByElement_;
    std::vector<TJoint*> points_, overlaps_; // scratch of settle
};

} // namespace

bool TOrderEditor::MoveSelection(double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return false;
    TMove move(Model, dx, dy);
    if (!move.run()) {
        move.restore();
        show(QStringLiteral("Перемещение невыполнимо!"));
        return false;
    }
    move.markChanged();
    return true;
}

std::pair<double, double> TOrderEditor::ProposedShift(double x0, double y0, double x, double y) const
{
    const double unit = Scale * 10;
    return {static_cast<double>(Round((x - x0) / unit) * 10), static_cast<double>(Round((y0 - y) / unit) * 10)};
}

bool TOrderEditor::DragSelection(double x0, double y0, double x, double y)
{
    std::vector<TElement*> sel = Selection();
    std::vector<TJoint*> joints;
    for (TJoint& j : Model.Joints)
        if (j.Selected && !IsOverlapCode(j.Code))
            joints.push_back(&j);
    if (sel.empty() && joints.empty())
        return false;

    TMoveRequest request;
    std::tie(request.Dx, request.Dy) = ProposedShift(x0, y0, x, y);
    const TRealPoint first = sel.empty() ? joints.front()->Point1 : sel.front()->P1;
    request.CommonX = request.CommonY = true;
    for (const TElement* e : sel)
        for (const TRealPoint& p : {e->P1, e->P2}) {
            request.CommonX = request.CommonX && std::fabs(p.X - first.X) <= 0.5;
            request.CommonY = request.CommonY && std::fabs(p.Y - first.Y) <= 0.5;
        }
    for (const TJoint* j : joints) {
        request.CommonX = request.CommonX && std::fabs(j->Point1.X - first.X) <= 0.5;
        request.CommonY = request.CommonY && std::fabs(j->Point1.Y - first.Y) <= 0.5;
    }
    request.Left = first.X - Model.MinX;
    request.Bottom = first.Y - Model.MinY;
    request.Width = Model.ProductWidth;
    request.Height = Model.ProductHeight;

    return step(QStringLiteral("перемещения"), [&] {
        const TMoveEntry entry = Silent ? TMoveEntry{request.Dx, request.Dy} : Dialogs.move(request);
        if (!MoveSelection(entry.Dx, entry.Dy))
            return false;
        RebuildModel();
        return true;
    });
}

} // namespace velaris
