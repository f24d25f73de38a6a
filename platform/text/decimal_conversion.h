// Conversion between reals and decimal number texts through a decimal record
// (sign, exponent and a string of significant digits), in two styles:
// floating (a number of significant digits, shown with an exponent) and fixed
// (a number of decimals). The texts use '.' whatever the separators are;
// callers localise them. Nothing here depends on the C library's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tb {

enum class DecimalStyle : std::int16_t { kFloating = 0, kFixed = 1 };

struct DecimalFormat {
  DecimalStyle style = DecimalStyle::kFixed;
  // Floating: significant digits (1..kMaxDecimalDigits). Fixed: decimals
  // after the point (up to kMaxDecimalDigits; negative rounds to tens,
  // hundreds, ...).
  std::int16_t digits = 0;
};

// value = (-1)^sign × sig × 10^exp, with sig a string of decimal digits and
// no leading zeros ("0" for zero). "I" stands for infinity and "N" for a value
// that is not a number.
struct DecimalRecord {
  std::int8_t sign = 0;
  std::int32_t exp = 0;
  std::string sig = "0";
  bool operator==(const DecimalRecord&) const = default;
};

inline constexpr int kMaxDecimalDigits = 36;
// Fixed-style conversions keep at most this many significant digits; the
// places after them become zeros.
inline constexpr int kFixedSignificantDigits = 16;

// Rounds to the format (halves away from zero, on the real's exact value).
DecimalRecord RealToDecimal(const DecimalFormat& format, double x);
// The nearest real (correctly rounded); too large gives an infinity.
double DecimalToReal(const DecimalRecord& d);

// Floating: "[-]d[.ddd]e{+|-}x", e.g. "1.25e+2"; fixed: "[-]ddd[.ddd]" with
// exactly `digits` decimals (the record is rounded to them first). Zero never
// has a sign. Infinities are "INF"/"-INF", other non-numbers "NAN".
std::string DecimalToText(const DecimalFormat& format, const DecimalRecord& d);

struct DecimalScan {
  DecimalRecord record;  // sig "N" when no number was found
  // Index just past the longest prefix (from the start index) that is a
  // whole number text; the start index when there is none.
  std::size_t index = 0;
  // The text from the start index to its end is a number or could become one
  // by adding characters ("12e" or "-"): scanning stopped only at the end.
  bool validPrefix = false;
};

// Reads, after spaces and tabs: an optional sign, digits with at most one
// '.', at least one digit, then optionally 'e' or 'E', a sign and digits.
// Texts such as "INF" or "NAN" are not numbers here.
DecimalScan TextToDecimal(std::string_view text, std::size_t start = 0);

// The fixed text of x with `digits` decimals, as RealToText gives it, for a
// finite value below 10^(15 - digits) with 0 to 14 digits: written to `out`
// (room for kShortFixedRoom characters) and its length answered. Answers 0,
// writing nothing, for every other value: the general conversion handles
// those.
inline constexpr std::size_t kShortFixedRoom = 40;
std::size_t ShortFixedChars(double x, int digits, char* out);

// Compositions the program uses.
std::string RealToText(double x, DecimalStyle style, int digits);
// x rounded to `decimals` decimals through a fixed-style record and back.
double RoundRealToDecimals(double x, int decimals);
// The value of a text that is one whole number (after leading spaces); false
// otherwise, and `value` is left alone.
bool TextToReal(std::string_view text, double& value);

}  // namespace tb
