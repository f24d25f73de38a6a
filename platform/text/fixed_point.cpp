/*
 * Does 16.16 arithmetic in 64 bits, where a product or a dividend scaled by 65536 cannot overflow,
 * then rounds with DivRound and narrows with Saturate. X2Fix works in doubles instead and tests
 * the limits before its cast, which would be undefined outside them.
 */
#include "platform/text/fixed_point.h"

#include <cmath>

namespace tb {
namespace {

Fixed Saturate(std::int64_t v) {
  if (v > kFixedMax) return kFixedMax;
  if (v < kFixedMin) return kFixedMin;
  return static_cast<Fixed>(v);
}

// a / b rounded to nearest, halves away from zero (b > 0).
std::int64_t DivRound(std::int64_t a, std::int64_t b) {
  // FixDiv passes negative divisors; moving the sign to a keeps b / 2 from being negative: 3 / -2
  // becomes -((3 + 1) / 2) = -2.
  if (b < 0) a = -a, b = -b;
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

}  // namespace

double Fix2X(Fixed x) { return x / 65536.0; }

Fixed X2Fix(double x) {
  if (std::isnan(x)) return 0;
  double scaled = std::round(x * 65536.0);
  if (scaled >= 2147483647.0) return kFixedMax;
  if (scaled <= -2147483648.0) return kFixedMin;
  return static_cast<Fixed>(scaled);
}

Fixed Long2Fix(std::int32_t x) { return Saturate(std::int64_t{x} * 65536); }

std::int32_t Fix2Long(Fixed x) { return static_cast<std::int32_t>(DivRound(x, 65536)); }

std::int16_t FixRound(Fixed x) {
  // kFixedMax rounds to 32768, one past the largest 16-bit value.
  std::int32_t v = Fix2Long(x);
  return static_cast<std::int16_t>(v > 32767 ? 32767 : v);
}

Fixed FixMul(Fixed a, Fixed b) { return Saturate(DivRound(std::int64_t{a} * b, 65536)); }

Fixed FixDiv(Fixed a, Fixed b) {
  if (b == 0) return a < 0 ? kFixedMin : kFixedMax;
  return Saturate(DivRound(std::int64_t{a} * 65536, b));
}

Fixed FixRatio(std::int16_t numerator, std::int16_t denominator) {
  return FixDiv(Long2Fix(numerator), Long2Fix(denominator));
}

}  // namespace tb
