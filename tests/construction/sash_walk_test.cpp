// Where the walk round a sash starts: the fittings' side numbers count from it, so a sash
// must give the same sides whatever order its bars were made in.
#include "construction/contours.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velaris;
using namespace velaris::fixtures;

namespace {

// A 600 × 1400 frame with a sash of the same size whose bars are made starting from
// side `first` (0 left, 1 top, 2 right, 3 bottom), each running clockwise. The test
// profiles give the sash no fittings offset, so its sides are the sash's own size.
void sashMadeFrom(Window& w, int first)
{
    w.frame(0, 0, 600, 1400);
    w.construction(2);
    const TRealPoint pts[] = {{0, 0}, {0, 1400}, {600, 1400}, {600, 0}};
    for (int k = 0; k < 4; ++k) {
        const int i = (first + k) % 4;
        w.add("STV", pts[i], pts[(i + 1) % 4], 2);
    }
    Rebuild(w.izd);
}

TEST(SashWalk, SideOneIsTheBottomBarWhateverTheOrder)
{
    for (int first = 0; first < 4; ++first) {
        Window w;
        sashMadeFrom(w, first);
        const auto sides = WalkSash(w.izd, 2, nullptr);
        ASSERT_TRUE(sides.has_value()) << first;
        ASSERT_EQ(sides->size(), 4u);
        // The bottom bar runs into the lowest left corner, then the left bar rises.
        const TElement& start = *sides->front().Elem;
        EXPECT_TRUE(SamePoint(start.P1, {600, 0})) << "made from side " << first;
        EXPECT_TRUE(SamePoint(start.P2, {0, 0})) << "made from side " << first;
        EXPECT_TRUE(sides->front().Start);
        EXPECT_TRUE(SamePoint(sides->at(1).Elem->P2, {0, 1400})) << "made from side " << first;
        // Width first, then height.
        std::vector<int> lengths;
        for (const TSashSide& side : *sides)
            lengths.push_back(side.Len);
        EXPECT_EQ(lengths[0], lengths[2]) << "made from side " << first;
        EXPECT_EQ(lengths[1], lengths[3]) << "made from side " << first;
        EXPECT_EQ(lengths[1] - lengths[0], 800) << "made from side " << first;
    }
}

} // namespace
