#include "platform/rounding.h"

#include <cmath>

namespace velaris {

double RoundTo(double value, int decimals)
{
    static const double powers[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0)
        decimals = 0;
    if (decimals > 9)
        decimals = 9;
    const double scale = powers[decimals];
    return RoundHalfEven(value * scale) / scale;
}

} // namespace velaris
