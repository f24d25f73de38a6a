/*
 * Each function makes the real whole first and Saturate then narrows it, so the limits are tested
 * on the very value that would be cast.
 */
#include "platform/text/real_to_integer.h"

#include <cmath>
#include <limits>

namespace tb {
namespace {

template <class Int>
Int Saturate(double whole) {
  // NaN fails both comparisons below and would reach the cast, so it is caught first.
  if (std::isnan(whole)) return 0;
  if (whole >= static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::numeric_limits<Int>::max();
  }
  if (whole <= static_cast<double>(std::numeric_limits<Int>::min())) {
    return std::numeric_limits<Int>::min();
  }
  return static_cast<Int>(whole);
}

}  // namespace

std::int32_t TruncToLong(double x) { return Saturate<std::int32_t>(std::trunc(x)); }
std::int32_t RoundToLong(double x) { return Saturate<std::int32_t>(std::round(x)); }
std::int16_t TruncToShort(double x) { return Saturate<std::int16_t>(std::trunc(x)); }
std::int16_t RoundToShort(double x) { return Saturate<std::int16_t>(std::round(x)); }

}  // namespace tb
