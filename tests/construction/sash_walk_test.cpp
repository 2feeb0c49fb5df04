// Where the walk round a sash starts: the fittings' side numbers count from it, so a sash
// must give the same sides whatever order its bars were made in.
#include "construction/contours.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"

#include <gtest/gtest.h>

using namespace velaris;
using namespace velaris::fixtures;

namespace {

// A 1000 × 1000 frame with a sash whose bars are made starting from side `first`
// (0 left, 1 top, 2 right, 3 bottom), each running clockwise.
void sashMadeFrom(Window& w, int first)
{
    w.frame(0, 0, 1000, 1000);
    w.construction(2);
    const TRealPoint pts[] = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
    for (int k = 0; k < 4; ++k) {
        const int i = (first + k) % 4;
        w.add("STV", pts[i], pts[(i + 1) % 4], 2);
    }
    Rebuild(w.izd);
}

TEST(SashWalk, StartsAtTheBarLeavingTheLowestLeftCornerWhateverTheOrder)
{
    for (int first = 0; first < 4; ++first) {
        Window w;
        sashMadeFrom(w, first);
        const auto sides = WalkSash(w.izd, 2, nullptr);
        ASSERT_TRUE(sides.has_value()) << first;
        ASSERT_EQ(sides->size(), 4u);
        // The left bar rises from the corner both it and the bottom bar touch: side 1.
        const TElement& start = *sides->front().Elem;
        EXPECT_TRUE(SamePoint(start.P1, {0, 0})) << "made from side " << first;
        EXPECT_TRUE(SamePoint(start.P2, {0, 1000})) << "made from side " << first;
        EXPECT_TRUE(sides->front().Start);
    }
}

} // namespace
