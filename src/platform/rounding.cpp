#include "platform/rounding.h"

#include <cmath>

namespace velaris {

namespace {

const double powers[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// 10^|decimals| for decimals within -9..9.
double power(int decimals) { return powers[decimals < 0 ? -decimals : decimals]; }

// value × 10^decimals; a negative power divides by an exact integer, so that
// rounding to tens sees 15 as exactly 1.5 tens.
double scaled(double value, int decimals) { return decimals >= 0 ? value * power(decimals) : value / power(decimals); }

double unscaled(double value, int decimals)
{
    return decimals >= 0 ? value / power(decimals) : value * power(decimals);
}

int clampDecimals(int decimals) { return decimals < -9 ? -9 : (decimals > 9 ? 9 : decimals); }

} // namespace

double RoundTo(double value, int decimals)
{
    decimals = clampDecimals(decimals);
    return unscaled(RoundHalfEven(scaled(value, decimals)), decimals);
}

std::int64_t ToMinorUnits(double value, int prec) { return Round(scaled(value, clampDecimals(prec))); }

double FromMinorUnits(double units, int prec) { return unscaled(units, clampDecimals(prec)); }

} // namespace velaris
