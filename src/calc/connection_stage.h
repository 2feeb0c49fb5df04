// Connections and profile cut lengths: the end pieces of every profile with their
// cut lengths and angles, the articles of each joint, and the articles laid along
// a side of an element where another one lies against it. Offsets of those articles
// (Conspec Size1) count from the profile face on the article's side: the far edge on
// the opening side, the outer edge on the other, for the element and its neighbours.
#pragma once

#include "calc/calc_run.h"

namespace velaris::calc {

void CalcConnections(CalcRun& run);

// Cut angle at one end of a piece: the joint angle, halved for a mitred
// end-to-end corner of two frames or two sashes.
double cutAngle(const TJoint& j);
// Deduction at a welded end: scaled by the cut angle.
double weldedDeduction(double size, double cutAngle, bool biss);

} // namespace velaris::calc
