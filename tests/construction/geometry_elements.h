// Bare elements for the geometry tests: a straight bar or an arc between two points,
// with the fields the geometry reads and nothing from the catalogue.
#pragma once

#include "construction/element.h"
#include "construction/geometry.h"

namespace velaris::fixtures {

inline TElement Straight(TRealPoint p1, TRealPoint p2, int kind = etFrame)
{
    TElement e;
    e.ElementType = kind;
    e.P1 = e.Corner1 = p1;
    e.P2 = e.Corner2 = p2;
    return e;
}

inline TElement Arc(TRealPoint p1, TRealPoint p2, double r, bool clockwise, bool more180 = false)
{
    TElement e = Straight(p1, p2);
    e.R = e.WorkR = r;
    e.ArcClockw = clockwise;
    e.More180 = more180;
    MakeArcCentre(e);
    e.WorkCentre = e.Centre;
    return e;
}

} // namespace velaris::fixtures
