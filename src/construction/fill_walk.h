// Internal to the contour analysis: the joints of each profile in walking order, and
// the state one fill generation pass keeps while it traces and places openings.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "construction/contours.h"
#include "construction/rebuild.h"
#include "platform/user_error.h"

namespace velaris {

// Where a walk along an element may stop: a joint point with its joint.
struct TStop {
    TRealPoint P;
    double Param = 0; // distance along the element from P1
    TJoint* Joint = nullptr;
};

// Distance along e from P1 to p (p on e), and e's whole length.
double ParamOn(const TElement& e, TRealPoint p);
double LengthOf(const TElement& e);
// Direction of travel of e at p (its own direction, degrees).
double DirectionAt(const TElement& e, TRealPoint p);

class TWalkIndex {
public:
    explicit TWalkIndex(const TIzdData& izd);
    ~TWalkIndex();
    TWalkIndex(const TWalkIndex&) = delete;
    TWalkIndex& operator=(const TWalkIndex&) = delete;
    // Confirmed joints between two profiles that involve e, in list order.
    std::span<TJoint* const> joints(const TElement& e) const;
    // Points of e where a walk in direction dir (0 along, 1 against e) stops, in
    // walking order: ends of point joints, T-joints on the walking side, overlap ends.
    std::span<const TStop> stops(const TElement& e, int dir) const;

    // The storage of one index, handed on to the next one on this thread so that a
    // rebuild allocates nothing here once the first has run.
    struct TStorage {
        // Elements by address (open addressing, the table a power of two), and each
        // one's joints in one flat array (offsets by slot).
        std::vector<std::pair<const TElement*, int>> table;
        std::vector<int> first;
        std::vector<TJoint*> joints;
        // The stops of every element in each direction, measured once (the joints do
        // not move during one pass), flat with offsets by slot.
        std::vector<TStop> stops[2];
        std::vector<int> stopsFirst[2];
        std::vector<int> fillAt;
        std::vector<const TElement*> bySlot;
    };

private:
    int slot(const TElement& e) const;
    void collectStops(const TElement& e, int dir, std::vector<TStop>& out) const;

    TStorage s_;
    std::size_t mask_ = 0;
};

struct TFillContext {
    explicit TFillContext(TIzdData& izd);
    ~TFillContext();
    TFillContext(const TFillContext&) = delete;
    TFillContext& operator=(const TFillContext&) = delete;
    TIzdData& izd;
    TWalkIndex index;
    // The fill joints each fill had before this pass, in list order; a fill that has
    // been placed again has its entries cleared (a few fills: a scan beats a map).
    std::vector<std::pair<const TElement*, TJoint*>> fillJoints;
    // The old fill joints of `fill` in list order, into `out`.
    void oldJointsOf(const TElement& fill, std::vector<TJoint*>& out) const;
    bool hasOldJoints(const TElement& fill) const;
    void forgetOldJoints(const TElement& fill);
    // The first fill that could not be made (no fill article in the profile system).
    std::optional<UserError> failure;
    // Scratch of one walk along an element, kept for the next walk.
    std::vector<std::pair<TRealPoint, double>> stretchEnds;
    std::vector<std::pair<double, double>> sashSpans;
    std::vector<TJoint*> oldJoints;
    std::vector<TJoint*> matched;
    // The buffers of the last opening traced, for the next trace.
    TOpening spareOpening;
};

// With `pending`, made joints stay in the opening until PlaceIn decides on them.
std::optional<TOpening> TraceIn(TFillContext& ctx, TElement& e, TRealPoint p, int dir, bool makeJoints,
                                bool pending = false);
TElement* PlaceIn(TFillContext& ctx, TOpening& opening);
bool CornersOf(TIzdData& izd, TElement& fill, const std::vector<TJoint*>& joints);

// Offset of the glass edge along a fill joint from its profile's working line, to the
// right of the profile's direction.
double GlassEdgeOffset(const TJoint& j);
// Where the working lines of y1 moved by d1 and y2 moved by d2 meet; of two candidates
// the one nearer to `near`.
std::optional<TRealPoint> MeetNear(const TElement& y1, double d1, const TElement& y2, double d2, TRealPoint near);
// Radius of an arc's working line moved by d.
inline double MovedRadius(const TElement& e, double d) { return e.ArcClockw ? e.WorkR - d : e.WorkR + d; }

} // namespace velaris
