// The fittings of every sash: the fitting set's side rules checked against the
// sash sides, the articles chosen by handle height, colour and side conditions,
// and the nominal sash width and height stored with the construction.
#pragma once

#include "calc/calc_run.h"

namespace velaris::calc {

void CalcFittings(CalcRun& run);

// Width and height of a rectangular sash contour; 0, 0 for any other shape.
std::pair<int, int> sashSize(const std::vector<TSashSide>& sides);

} // namespace velaris::calc
