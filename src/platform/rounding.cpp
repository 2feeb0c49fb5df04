#include "platform/rounding.h"

#include <cmath>

namespace velaris {

namespace {
double roundHalfEven(double v)
{
    double r = std::floor(v);
    double diff = v - r;
    if (diff > 0.5)
        return r + 1.0;
    if (diff < 0.5)
        return r;
    return std::fmod(r, 2.0) == 0.0 ? r : r + 1.0;
}
} // namespace

std::int64_t Round(double value) { return static_cast<std::int64_t>(roundHalfEven(value)); }

double RoundTo(double value, int decimals)
{
    static const double powers[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0)
        decimals = 0;
    if (decimals > 9)
        decimals = 9;
    const double scale = powers[decimals];
    return roundHalfEven(value * scale) / scale;
}

} // namespace velaris
