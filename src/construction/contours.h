// Contours and fills: the openings between profiles with their fills, glass outlines
// and glass corners, mosquito nets, the sash contour walk, opening axes and the
// construction drawing points.
#pragma once

#include <optional>
#include <vector>

#include "catalogue/fitting_rules.h"
#include "construction/model.h"

namespace velaris {

class Messages;

// One side of a sash in walking order, for the fittings dialog and calculation.
struct TSashSide : catalogue::SashSideShape {
    bool Axis = false;
    bool Start = false;
    int StartX = 0, StartY = 0;
    TElement* Elem = nullptr;
};

// One traced opening: its outline vertices in walking order and, when joints were
// made, the fill joints of its edges (vertex i starts the edge of joint i).
struct TOpening {
    std::vector<TGlassPoint> Vertices;
    std::vector<TJoint*> Joints;
    // Joints the fill generation traced without putting them into the product's list
    // yet: an unchanged opening keeps the joints it has.
    std::vector<TJoint> Pending;
};

// Derives every fill of the product (rebuild step 8).
void GenerateFills(TIzdData& izd);
// Traces the opening on the right of e from p walking in direction dir (0 along e,
// 1 against it); none when it does not close within 30 steps.
std::optional<TOpening> TraceOpening(TIzdData& izd, TElement& e, TRealPoint p, int dir, bool makeJoints);
// Attaches a traced opening to the fill it had before or to a new fill; returns the
// fill, none when its glass outline went missing (the fill is deleted then).
TElement* PlaceFill(TIzdData& izd, TOpening& opening);
// Glass corners (CornPoint, R1) of the fill's outline, or the fill's four corners;
// false when the fill lost its outline and was deleted.
bool GlassCorners(TIzdData& izd, TElement& fill);
// Light and glass boxes of a fill.
void FillBoxes(TIzdData& izd, TElement& fill);
// Geometry of the mosquito nets from their joints.
void UpdateNets(TIzdData& izd);

// Walks the sash contour of a construction; none when a joint is missing, after
// telling `messages` (when given) and marking the product as having errors.
std::optional<std::vector<TSashSide>> WalkSash(TIzdData& izd, int consNo, Messages* messages);
// Side length on the fittings lines of s between its neighbours p and n; -1 when a
// meeting point does not exist.
double SideLength(const TIzdData& izd, const TElement& s, const TElement& p, const TElement& n);
// Opening axes and handle side of a construction from its fitting type and its walked
// sides (none: the walk failed, the fitting choice is kept and only the derived axes
// go). Extra records of the construction number are made for further axes.
void AssignAxes(TIzdData& izd, TConstruction& c, std::vector<TSashSide>* sides);
// Walks and assigns the axes of every construction waiting for them after loading.
void AssignPendingAxes(TIzdData& izd, Messages* messages);
// HandlePoint and AxisOpposite of every construction not waiting for its axes.
void PlaceMarks(TIzdData& izd);
// The sides as the fitting rules see them.
inline catalogue::SashShape ShapeOf(const std::vector<TSashSide>& sides) { return {sides.begin(), sides.end()}; }
// Height of the fittings line above the construction line at the lower end of the
// handle side (side number `ruchka`, 1-based), rounded; 0 without a handle side.
int HandleOffset(const std::vector<TSashSide>& sides, int ruchka);

} // namespace velaris
