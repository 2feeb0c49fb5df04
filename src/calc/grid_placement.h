// The pitch grid of an insert row or a glazing-bar layout over an element's outline:
// where its lines lie, and the pieces cut from them between their crossings.
#pragma once

#include "calc/calc_run.h"

#include <QPointF>
#include <vector>

namespace velaris::calc {

// Angle (degrees), pitch, first offset and far-edge margin of both line families.
// A pitch of 0 in direction 2 leaves a single band: the direction-1 lines run uncut.
struct GridValues {
    double angle1 = 0, pitch1 = 0, first1 = 0, margin1 = 0;
    double angle2 = 0, pitch2 = 0, first2 = 0, margin2 = 0;
};

// The outline a grid is laid over: the glass corners of a fill, else the element's corners.
std::vector<QPointF> gridOutline(const TIzdData& izd, const TElement& el);
// Width of the outline measured across lines running at `angle` (degrees).
double widthAcross(const std::vector<QPointF>& poly, double angle);
// Offset of a row's first line: its margin, or the lines centred on the width.
double firstOffset(double w, double pitch, double sideStp, int cntr, int minStp);

// The row's pieces along the grid lines inside the element's outline. Every line is cut
// where a line of the other family crosses it; where that line carries a bar too, the
// piece stops at the bar's face (half the crossing strip's width). A piece ending on
// the outline reaches the long point of its strip there, and loses Size1 / 2 at each end.
void gridPlacement(CalcRun& run, const TElement& el, const catalogue::VklSpecRow& row, const GridValues& g);

} // namespace velaris::calc
