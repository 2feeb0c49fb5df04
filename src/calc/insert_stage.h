// Inserts, reinforcement, fills and glass, beads and fasteners at a pitch, and the
// glazing-bar grid: every element's insert type expanded through its VklSpec rows.
#pragma once

#include "calc/calc_run.h"

namespace velaris::calc {

// Insert stage: every insert choice expanded once; elements sharing a type together.
void CalcInserts(CalcRun& run);
// Glazing-bar stage: every layout expanded through the insert type of its article.
void CalcGlazingBars(CalcRun& run);

// Area of a glass outline in mm² (corner points; arcs with their radius R1).
double glassArea(const TIzdData& izd, int glassNo);

} // namespace velaris::calc
