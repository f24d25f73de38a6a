// Reals to whole numbers. A plain conversion of a real that does not fit is
// undefined in C++; these saturate at the type's limits and give 0 for a value
// that is not a number. Truncation goes toward zero; rounding takes halves
// away from zero.
#pragma once

#include <cstdint>

namespace tb {

std::int32_t TruncToLong(double x);
std::int32_t RoundToLong(double x);
// Screen coordinates.
std::int16_t TruncToShort(double x);
std::int16_t RoundToShort(double x);

}  // namespace tb
