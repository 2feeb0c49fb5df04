// Internal to the contour analysis: the joint points of each profile in walking order,
// and the state one fill generation pass keeps while it traces and places openings.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "construction/contours.h"
#include "construction/geometry.h"
#include "construction/rebuild.h"
#include "platform/user_error.h"

namespace velaris {

// Where a walk along an element may stop: a joint point with its joint.
struct WalkStop {
    TRealPoint P;
    double Param = 0; // distance along the element from P1
    TJoint* Joint = nullptr;
    bool AtP1 = false, AtP2 = false; // P is the element's P1, its P2
    // Bit d set: a walk in direction d (0 along, 1 against the element) stops here.
    int Bounds = 0;
};

// A stretch of an element (by distance along it, grown by GeomEps) that a sash lies
// along on the side walked in one direction: it belongs to the sash's opening.
struct SashSpan {
    double Lo = 0, Hi = 0;
};

// What a fill generation pass knows of one profile: the points of its confirmed joints
// with other profiles, in the order of the joints (a point joint's point, an overlap's
// two ends, a full circle's start and end), and the stretches sashes cover.
struct WalkedElement {
    double Length = 0;
    std::vector<WalkStop> Stops;
    std::vector<SashSpan> Spans[2]; // by walking direction
};

// Distance along e from P1 to p (p on e), and e's whole length.
double ParamOn(const TElement& e, TRealPoint p);
double LengthOf(const TElement& e);

// The state of one fill generation pass. The joints between profiles do not move while
// the fills are traced, so each profile's stops are measured once.
struct FillContext {
    explicit FillContext(TIzdData& izd);

    // What the pass knows of e; none for an element without joints or made during the
    // pass (a new fill).
    const WalkedElement* walkedOf(const TElement& e) const
    {
        const auto found = walked.find(&e);
        return found != walked.end() ? &found->second : nullptr;
    }
    // The fill joints `fill` had before this pass, in list order; none once the fill
    // has been placed again (or for a fill made during the pass).
    const std::vector<TJoint*>& oldJointsOf(const TElement& fill) const;

    TIzdData& izd;
    std::unordered_map<const TElement*, WalkedElement> walked;
    std::unordered_map<const TElement*, std::vector<TJoint*>> oldJoints;
    // The first fill that could not be made (no fill article in the profile system).
    std::optional<UserError> failure;
    // The fills placed in this pass, which get their boxes at its end.
    std::vector<TElement*> placed;
};

// Traces the opening on the right of e from p walking in direction dir into `opening`,
// as TraceOpening does; false when the walk does not close. With `pending`, made joints
// stay in the opening until PlaceIn decides on them.
bool TraceIn(FillContext& ctx, TOpening& opening, TElement& e, TRealPoint p, int dir, bool makeJoints,
             bool pending = false);
TElement* PlaceIn(FillContext& ctx, TOpening& opening);
// Glass corners of the fill from its joints (see GlassCorners).
bool CornersOf(TIzdData& izd, TElement& fill, const std::vector<TJoint*>& joints);

// Offset of the glass edge along a fill joint from its profile's working line, to the
// right of the profile's direction.
inline double GlassEdgeOffset(const TJoint& j)
{
    const TElement& y = *j.ElemB;
    return j.Code.sideB() ? y.SizeB - j.Size1 : y.SizeB + j.Size1;
}

} // namespace velaris
