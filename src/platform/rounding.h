// Rounding rules of the system: Round is to the nearest integer with an exact half
// going to the even neighbour; quantities and lengths keep 4 decimals, money the
// currency's precision. Works in double/64-bit, so large amounts never overflow.
#pragma once

#include <cmath>
#include <cstdint>

namespace velaris {

// Nearest whole value, half to even. In line: the rebuild rounds angles at every step.
inline double RoundHalfEven(double value)
{
    const double below = std::floor(value);
    const double diff = value - below;
    if (diff != 0.5)
        return diff > 0.5 ? below + 1.0 : below;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

// Nearest integer, half to even.
inline std::int64_t Round(double value) { return static_cast<std::int64_t>(RoundHalfEven(value)); }

// Rounds to the given number of decimals (-9..9), half to even on the scaled value.
// Negative decimals round to tens, hundreds ... (a currency of precision -1).
double RoundTo(double value, int decimals);

// Money in minor units of a currency of precision `prec`: Round(s × value) with
// s = 10^prec (1/10, 1/100 ... for a negative precision).
std::int64_t ToMinorUnits(double value, int prec);
// Back from minor units: units / s.
double FromMinorUnits(double units, int prec);

// Specification quantities and lengths: 4 decimals.
inline double Round4(double value) { return RoundTo(value, 4); }

} // namespace velaris
