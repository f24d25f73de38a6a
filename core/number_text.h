// Character classes and the conversion between reals and number text with
// the user's decimal and thousands separators: formatting, localising,
// validating and parsing.
//
// Texts are length-prefixed strings of Mac Roman bytes (tb::Str255). Parsing
// never raises: invalid text gives error 4 and the value 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/number_separators.h"
#include "platform/text/pstring.h"

// The error code of a text that is not one complete number.
inline constexpr std::int16_t kNumberTextInvalid = 4;

// ---- Character classes -----------------------------------------------------

bool IsDigit(char c);
char ToUpperAscii(char c);
// Any character that is not a digit, not the zero character and not '-'.
bool IsDecimalSeparatorChar(char c);
// Any character that is not a digit and not '-' (the zero character: no
// grouping).
bool IsThousandsSeparatorChar(char c);

// ---- Formatting --------------------------------------------------------------

// The text of the real under the decimal format (style 0 floating with an
// exponent, 1 fixed with `digits` decimals). Fixed texts keep at most 16
// significant digits: further decimals are cut, then the decimals are padded
// with zeros to `digits` (up to 16), or trailing zeros are removed (more
// than 16).
void FormatRealText(double x, std::int16_t style, std::int16_t digits, tb::Str255& out);
// FormatRealText, then for style 1 the user's decimal separator.
void FormatRealTextTrim(double x, std::int16_t style, std::int16_t digits, tb::Str255& out);
// FormatRealText, then for style 1 the user's separators with grouping.
// Answers the length of the text.
std::int16_t FormatRealTextTrim2(double x, std::int16_t style, std::int16_t digits,
                                 tb::Str255& out);
// The same text as a string (at most 255 characters).
std::string RealTextTrim2(double x, std::int16_t style, std::int16_t digits);
// Appends RealTextTrim2(x, 1, digits) to `out`. The values of a few
// decimals well inside sixteen significant digits (the common ones) are
// written and localised in place, with no text of their own; others take
// the general conversion.
void AppendFixedRealTextTrim2(double x, std::int16_t digits, std::string& out);
// The shortest fixed text of the real (no trailing zeros, no bare point),
// localised without grouping when asked.
void FormatRealTextFixed(double x, tb::Str255& out, bool localise);
// Replaces the first '.' by the decimal separator and, when asked and a
// thousands separator is set, groups the whole digits by three. Answers the
// length of the text.
std::int16_t LocaliseNumberText(tb::Str255& text, bool grouping);

// ---- Validation and parsing ----------------------------------------------------

// Normalises a number text typed by the user: thousands separators dropped,
// the decimal separator made '.', 'E' made 'e'. Answers 0 when valid, 4 when
// not; the lenient form drops characters it does not know instead.
std::int16_t ValidateNumberText(tb::Str255& text, bool decimalAllowed, bool lenient);
// The real of a text that is one complete number (its first decimal separator
// taken as the point); error 4 and 0 otherwise. An empty text is 0.
double NumberTextToReal(tb::Str255& text, std::int16_t& error);
// The value of a text that is one complete whole number that fits 32 bits;
// error 4 and 0 otherwise. An empty text is 0.
std::int32_t ParseIntegerText(const tb::Str255& text, std::int16_t& error);
// A validated (decimal allowed, lenient) copy of the text converted; 0 when
// invalid or empty.
double ParseRealText(const tb::Str255& text);
// A decimal number held exactly: ±digits × 10^exp, digits a whole number
// in decimal digits. Sums and products of such numbers are exact, so a
// length worked out from a text and a decimal factor is rounded to a double
// once, at the end.
struct ExactDecimal {
  bool negative = false;
  std::string digits = "0";
  std::int32_t exp = 0;
};
// The number of the text as ParseRealText reads it (validated, decimal
// allowed, lenient), held exactly; zero when invalid or empty.
ExactDecimal ParseExactDecimal(const tb::Str255& text);
// A decimal constant written with a point ("0.02540005", "12").
ExactDecimal ExactDecimalOf(std::string_view constant);
ExactDecimal ExactProduct(const ExactDecimal& a, const ExactDecimal& b);
// The sum of two numbers of the same sign (the first one's sign is kept).
ExactDecimal ExactSumOfMagnitudes(const ExactDecimal& a, const ExactDecimal& b);
// The double nearest the exact value.
double NearestReal(const ExactDecimal& d);

// ParseRealText rounded to a 32-bit integer (halves away from zero, clamped).
std::int32_t ParseIntegerFromText(const tb::Str255& text);
// The real rounded to `digits` decimals through a fixed decimal record.
double RoundToDecimals(double x, std::int16_t digits);
// True when |x| < 10^−n.
bool LessThanPowerOfTen(double x, std::int16_t n);

// ---- Separators ------------------------------------------------------------------

// Takes the user's separators from the locale: false when they equal the
// current ones; otherwise adopts them when the decimal one passes
// IsDecimalSeparatorChar, the thousands one IsThousandsSeparatorChar and the
// two differ, else '.' and ','; answers true.
bool SyncDecimalSeparatorsWithLocale();
// The same decision for a given pair (what the locale answered).
bool AdoptDecimalSeparators(tb::NumberSeparators fromLocale);
