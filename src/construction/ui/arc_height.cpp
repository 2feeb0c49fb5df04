/*
 * Converts between radius and height of an arc: radius 50 over chord 80 gives 20 or 80, and height
 * 80 gives back 50 with More180 set.
 */
#include "construction/ui/arc_height.h"

#include <cmath>

namespace velaris::ui {

std::optional<double> ArcHeight(double r, double chord, bool more180)
{
    if (r == 0)
        return 0.0;
    const double rest = r * r - chord * chord / 4;
    if (rest < 0)
        return std::nullopt;
    const double h = std::sqrt(rest);
    return more180 ? r + h : r - h;
}

TArcFromHeight RadiusFromHeight(double a, double chord)
{
    // Written as a negation so that NaN is turned away too.
    if (!(a > 0))
        return {};
    const double r = a / 2 + chord * chord / (8 * a);
    return {r, a > r};
}

} // namespace velaris::ui
