// Internal to the contour analysis: the joints of each profile in walking order, and
// the state one fill generation pass keeps while it traces and places openings.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "construction/contours.h"
#include "construction/geometry.h"
#include "construction/rebuild.h"
#include "platform/user_error.h"

namespace velaris {

// Where a walk along an element may stop: a joint point with its joint.
struct TStop {
    TRealPoint P;
    double Param = 0; // distance along the element from P1
    TJoint* Joint = nullptr;
    bool AtP1 = false, AtP2 = false; // P is the element's P1, its P2 (SamePoint)
    // Bit d set: a walk in direction d (0 along, 1 against the element) stops here.
    std::uint8_t Bounds = 0;
};

// A stretch of an element (by distance along it, grown by GeomEps) that a sash lies
// along on the side walked in one direction: it belongs to the sash's opening.
struct TSashSpan {
    double Lo = 0, Hi = 0;
};

// SamePoint(p, q) with the exact test first, for tests that mostly hold: most joint
// points are an element's end to the bit.
inline bool AtPoint(TRealPoint p, TRealPoint q)
{
    return (p.X == q.X && p.Y == q.Y) || SamePoint(p, q);
}

// Distance along e from P1 to p (p on e), and e's whole length.
double ParamOn(const TElement& e, TRealPoint p);
double LengthOf(const TElement& e);
// Direction of travel of e at p (its own direction, degrees).
double DirectionAt(const TElement& e, TRealPoint p);

class TWalkIndex {
public:
    // Numbers the slots of izd's elements again when they no longer hold: the index
    // keeps its arrays by slot.
    explicit TWalkIndex(TIzdData& izd);
    ~TWalkIndex();
    TWalkIndex(const TWalkIndex&) = delete;
    TWalkIndex& operator=(const TWalkIndex&) = delete;
    struct TSlot;
    // What the index knows of e; none for an element made after it (a new fill).
    const TSlot* find(const TElement& e) const
    {
        const auto s = static_cast<std::size_t>(e.Slot); // -1 (none) turns into a huge slot
        if (s < count_ && slots_[s].Elem == &e)
            return &slots_[s];
        return findBySearch(e);
    }
    // What the index knows of each element of the product when it was made, in list
    // order.
    std::span<const TSlot> allSlots() const { return {slots_, count_}; }
    // The element's slot in the index, -1 for none.
    int slotOf(const TElement& e) const
    {
        const TSlot* i = find(e);
        return i ? static_cast<int>(i - slots_) : -1;
    }
    // The points of the confirmed joints between two profiles that involve the element,
    // in the order of the joints: a point joint's point, an overlap's two ends, a full
    // circle's start and end. Each says in which walking directions it is a stop: a
    // T-joint only on its side, one abutting the element from the side not walked
    // in none.
    std::span<const TStop> stops(const TSlot* i) const
    {
        return i ? std::span<const TStop>(i->Stops[0], i->Stops[1]) : std::span<const TStop>();
    }
    // Those of the stops that lie at neither end of the element, in walking order (by
    // distance along it, stable).
    std::span<const TStop* const> innerStops(const TSlot* i, int dir) const
    {
        const int d = dir == 0 ? 0 : 1;
        return i ? std::span<const TStop* const>(i->Inner[d][0], i->Inner[d][1]) : std::span<const TStop* const>();
    }
    // The joints of the element (a fill) when the index was made, in list order; none
    // once forgotten.
    std::span<TJoint* const> fillJoints(const TSlot* i) const
    {
        return i ? std::span<TJoint* const>(i->FillJoints[0], i->FillJoints[1]) : std::span<TJoint* const>();
    }
    void forgetFillJoints(const TSlot* i)
    {
        if (i != nullptr)
            slots_[i - slots_].FillJoints[1] = i->FillJoints[0];
    }
    // The sash spans of the element on the side walked in direction dir.
    std::span<const TSashSpan> sashSpans(const TSlot* i, int dir) const
    {
        const int d = dir == 0 ? 0 : 1;
        return i ? std::span<const TSashSpan>(i->Spans[d][0], i->Spans[d][1]) : std::span<const TSashSpan>();
    }
    // LengthOf(e), ParamOn(e, p) and DirectionAt(e, p) with what depends on e alone
    // measured once; i is find(e).
    double length(const TSlot* i, const TElement& e) const { return i ? i->Length : LengthOf(e); }
    double paramOn(const TSlot* i, const TElement& e, TRealPoint p) const;
    double directionAt(const TSlot* i, const TElement& e, TRealPoint p) const
    {
        return e.R == 0 && i != nullptr && i->AngleKnown ? i->Angle : measureDirection(i, e, p);
    }

    // What the index knows of one element: where its stops, sash spans and (a fill's)
    // old joints lie in the flat arrays (from, to), its length and direction.
    struct TSlot {
        const TElement* Elem = nullptr;
        double Length = 0;
        double Angle = 0; // ElemAngle of a straight element, once AngleKnown
        bool AngleKnown = false;
        bool Short = false; // P1 and P2 so near that a point may be at both
        int Walked = 0;     // the directions it is walked in, bit d for direction d
        std::size_t JointCount = 0, FillJointCount = 0; // counted while the index is made
        TJoint** FillJoints[2] = {};
        TStop* Stops[2] = {};
        const TStop** Inner[2][2] = {};
        TSashSpan* Spans[2][2] = {};
    };
    // The storage of one index, handed on to the next one on this thread so that a
    // rebuild allocates nothing here once the first has run.
    struct TStorage {
        std::vector<TSlot> bySlot;
        // The stops of every element, measured once (the joints do not move during one
        // pass), and the inner ones of each direction in walking order. Each slot has
        // room for as many as its joints can give.
        std::vector<TStop> stops;
        std::vector<const TStop*> inner;
        std::vector<TSashSpan> spans;
        // Scratch of the construction: the usable joints with the slots of their
        // elements (B none when the joint is the element's own).
        struct TUsable {
            TJoint* Joint;
            TSlot* A;
            TSlot* B;
        };
        std::vector<TUsable> usable;
        // Likewise the joints of fills, with the fill's slot.
        std::vector<std::pair<TSlot*, TJoint*>> fills;
        // The joints of each fill, in list order, by slot.
        std::vector<TJoint*> fillJoints;
    };

private:
    const TSlot* findBySearch(const TElement& e) const;
    double measureDirection(const TSlot* i, const TElement& e, TRealPoint p) const;
    std::unique_ptr<TStorage> s_;
    TSlot* slots_ = nullptr; // s_->bySlot
    std::size_t count_ = 0;
};

struct TFillContext {
    explicit TFillContext(TIzdData& izd);
    ~TFillContext();
    TFillContext(const TFillContext&) = delete;
    TFillContext& operator=(const TFillContext&) = delete;

    // The buffers of one context, handed on to the next one on this thread.
    struct TStorage {
        std::vector<TJoint*> matched;
        TOpening opening;
        std::vector<TElement*> unboxed;
    };

private:
    std::unique_ptr<TStorage> s_;

public:
    TIzdData& izd;
    TWalkIndex index;
    // The fill joints `fill` had before this pass, in list order; none once the fill
    // has been placed again (or for a fill made during the pass).
    std::span<TJoint* const> oldJointsOf(const TElement& fill) const { return index.fillJoints(index.find(fill)); }
    void forgetOldJoints(const TElement& fill) { index.forgetFillJoints(index.find(fill)); }
    // The first fill that could not be made (no fill article in the profile system).
    std::optional<UserError> failure;
    // Scratch of placing one opening, kept for the next.
    std::vector<TJoint*>& matched;
    // The opening last traced; its buffers serve the next trace.
    TOpening& opening;
    // The fills placed in this pass whose boxes are still to be made (FillBoxes).
    std::vector<TElement*>& unboxed;
};

// Traces into ctx.opening as TraceOpening does; false when the walk does not close.
// With `pending`, made joints stay in the opening until PlaceIn decides on them.
bool TraceIn(TFillContext& ctx, TElement& e, TRealPoint p, int dir, bool makeJoints, bool pending = false);
TElement* PlaceIn(TFillContext& ctx, TOpening& opening);
// Glass corners of the fill from its joints (see GlassCorners); `boxed`, when given, tells
// whether the four corners of a rectangle were found: its glass box is then in order.
bool CornersOf(TIzdData& izd, TElement& fill, const std::vector<TJoint*>& joints, bool* boxed = nullptr);

// Offset of the glass edge along a fill joint from its profile's working line, to the
// right of the profile's direction.
inline double GlassEdgeOffset(const TJoint& j)
{
    const TElement& y = *j.ElemB;
    return j.Code.sideB() ? y.SizeB - j.Size1 : y.SizeB + j.Size1;
}
// Where the working lines of y1 moved by d1 and y2 moved by d2 meet; of two candidates
// the one nearer to `near`.
std::optional<TRealPoint> MeetNear(const TElement& y1, double d1, const TElement& y2, double d2, TRealPoint near);
// Radius of an arc's working line moved by d.
inline double MovedRadius(const TElement& e, double d) { return e.ArcClockw ? e.WorkR - d : e.WorkR + d; }

} // namespace velaris
