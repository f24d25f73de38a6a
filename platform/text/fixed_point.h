// Fixed 16.16 numbers (picture resolutions, pixel maps, frame intervals and
// rates) and their conversion to reals. Results that do not fit saturate at
// the largest magnitude of the right sign instead of wrapping round.
#pragma once

#include <cstdint>

namespace tb {

using Fixed = std::int32_t;

inline constexpr Fixed kFixed1 = 0x00010000;
inline constexpr Fixed kFixedMax = 0x7FFFFFFF;
inline constexpr Fixed kFixedMin = static_cast<Fixed>(0x80000000);

// Exact: every Fixed is a double.
double Fix2X(Fixed x);
// Rounded to the nearest 1/65536 (halves away from zero); saturates; NaN gives 0.
Fixed X2Fix(double x);
// The whole number as Fixed; saturates outside -32768..32767.
Fixed Long2Fix(std::int32_t x);
// Rounded to the nearest whole number (halves away from zero).
std::int32_t Fix2Long(Fixed x);
std::int16_t FixRound(Fixed x);
// Product and quotient, rounded and saturated; division by 0 gives the
// largest magnitude with the dividend's sign.
Fixed FixMul(Fixed a, Fixed b);
Fixed FixDiv(Fixed a, Fixed b);
// numerator / denominator as Fixed.
Fixed FixRatio(std::int16_t numerator, std::int16_t denominator);

}  // namespace tb
