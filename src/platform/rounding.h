// Rounding rules of the system: Round is to the nearest integer with an exact half
// going to the even neighbour; quantities and lengths keep 4 decimals, money the
// currency's precision. Works in double/64-bit, so large amounts never overflow.
#pragma once

#include <cstdint>

namespace velaris {

// Nearest integer, half to even.
std::int64_t Round(double value);

// Rounds to the given number of decimals (0..9), half to even on the scaled value.
double RoundTo(double value, int decimals);

// Specification quantities and lengths: 4 decimals.
inline double Round4(double value) { return RoundTo(value, 4); }

} // namespace velaris
