// The arc arithmetic of the element dialog: the height of an arc over its chord from
// its radius, and the radius back from a height.
#pragma once

#include <optional>

namespace velaris::ui {

// Height of the arc of radius r over a chord of that length: r − h or, for an arc of
// more than half a circle, r + h with h = √(r² − chord²/4); 0 for r = 0; none when the
// chord does not fit into the circle.
std::optional<double> ArcHeight(double r, double chord, bool more180);

struct TArcFromHeight {
    double R = 0;
    bool More180 = false;
};
// Radius of the arc of height a over the chord: a/2 + chord²/(8a), longer than a half
// circle exactly when a > R; a height of 0 or less gives radius 0.
TArcFromHeight RadiusFromHeight(double a, double chord);

} // namespace velaris::ui
