/*
 * Converts reals to number text and back under the user's separators. Formatting starts in
 * FormatToString, which works with '.' throughout, and Localise puts in the separators last.
 * Parsing runs the other way: the text is brought back to '.', must scan as one complete number,
 * and is then converted from its decimal record. The exact decimals keep their digits as strings,
 * so rounding waits until NearestReal. The separator pair is shared state read afresh by each
 * conversion, so a text should be parsed under the pair it was formatted with.
 */
#include "core/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/text/decimal_conversion.h"

// ---- Character classes -----------------------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// A digit or '-' as separator could not be told from the number itself when the text is parsed.
bool IsDecimalSeparatorChar(char c) { return !IsDigit(c) && c != '\0' && c != '-'; }

bool IsThousandsSeparatorChar(char c) { return !IsDigit(c) && c != '-'; }

// ---- Formatting --------------------------------------------------------------

namespace {

constexpr std::size_t kMaxText = 255;
constexpr int kFixedDigitsKept = 16;

void Store(tb::Str255& out, const std::string& s) { out.Assign(s); }

// Keeps at most 16 digits after the whole part of a fixed text: later
// decimals carry no information. Whole digits are never cut, so a large value
// keeps its magnitude.
void CutToSignificantDigits(std::string& s) {
  const std::size_t point = s.find('.');
  if (point == std::string::npos) return;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < point; ++i)
    if (IsDigit(s[i])) ++digits;
  // Whole digits use up the sixteen first: 1234.5 leaves room for 12 decimals. The 0 in 0.5 counts
  // as well and leaves 15.
  const std::size_t room = digits >= kFixedDigitsKept ? 0 : kFixedDigitsKept - digits;
  if (s.size() - point - 1 > room) s.resize(point + 1 + room);
  // With no room left the cut ends right at the point, which is then dropped too.
  if (s.back() == '.') s.pop_back();
}

void FixedCleanUp(std::string& s, int n) {
  if (s.empty() || !(IsDigit(s.back()) || s.back() == '.')) return;  // INF, NAN
  CutToSignificantDigits(s);
  if (n <= 0) return;
  // Padding follows the cut, so the decimals asked for are there even when the digits ran out:
  // 12345.678 with 16 decimals is cut to 11 and filled up with five zeros.
  if (n <= kFixedDigitsKept) {
    std::size_t point = s.find('.');
    if (point == std::string::npos) {
      s.push_back('.');
      point = s.size() - 1;
    }
    while (int(s.size() - point - 1) < n) s.push_back('0');
    return;
  }
  // Without a point the zeros at the end are whole digits, and stripping them would turn 100 into
  // 1.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
}

std::string FormatToString(double x, std::int16_t style, std::int16_t digits) {
  const tb::DecimalStyle st = style == 1 ? tb::DecimalStyle::kFixed : tb::DecimalStyle::kFloating;
  int d = digits;
  if (d > tb::kMaxDecimalDigits) d = tb::kMaxDecimalDigits;
  // A floating text needs at least one significant digit.
  if (st == tb::DecimalStyle::kFloating && d < 1) d = 1;
  std::string s = tb::RealToText(x, st, d);
  if (style == 1) FixedCleanUp(s, digits);
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}

std::string Localise(std::string s, bool grouping) {
  const tb::NumberSeparators sep = tb::GetNumberSeparators();
  std::size_t point = s.find('.');
  if (point != std::string::npos) s[point] = sep.decimal;
  if (!grouping || sep.thousands == '\0') return s;
  std::size_t at = point == std::string::npos ? s.size() : point;
  const std::size_t first = (!s.empty() && s[0] == '-') ? 1 : 0;
  // Works leftwards from the point, so the positions still to be visited do not shift. "-1234567"
  // gets a separator at 5, then at 2, and becomes "-1,234,567"; counting from `first` prevents a
  // separator right after the minus sign.
  while (at > first + 3 && s.size() < kMaxText) {
    at -= 3;
    s.insert(s.begin() + at, sep.thousands);
  }
  return s;
}

}  // namespace

void FormatRealText(double x, std::int16_t style, std::int16_t digits, tb::Str255& out) {
  Store(out, FormatToString(x, style, digits));
}

void FormatRealTextTrim(double x, std::int16_t style, std::int16_t digits, tb::Str255& out) {
  std::string s = FormatToString(x, style, digits);
  if (style == 1) s = Localise(s, false);
  Store(out, s);
}

std::int16_t FormatRealTextTrim2(double x, std::int16_t style, std::int16_t digits,
                                 tb::Str255& out) {
  Store(out, RealTextTrim2(x, style, digits));
  return std::int16_t(out.Length());
}

std::string RealTextTrim2(double x, std::int16_t style, std::int16_t digits) {
  std::string s = FormatToString(x, style, digits);
  if (style == 1) s = Localise(std::move(s), true);
  if (s.size() > 255) s.resize(255);
  return s;
}

void AppendFixedRealTextTrim2(double x, std::int16_t digits, std::string& out) {
  char text[tb::kShortFixedRoom];
  const std::size_t n = tb::ShortFixedChars(x, digits, text);
  // No characters means that the short form does not cover this value, so the general conversion
  // takes over.
  if (n == 0) {
    out += RealTextTrim2(x, 1, digits);
    return;
  }
  // Such a text already has `digits` decimals and at most sixteen
  // significant digits, so the clean-up of FormatToString leaves it as it
  // is; what remains is Localise with grouping, into a second buffer that
  // goes to `out` in one append.
  const tb::NumberSeparators sep = tb::GetNumberSeparators();
  const std::size_t first = text[0] == '-' ? 1 : 0;
  const char* point = static_cast<const char*>(std::memchr(text, '.', n));
  // Counts the whole digits without the sign, so that the grouping below sees digits alone.
  const std::size_t whole = (point ? static_cast<std::size_t>(point - text) : n) - first;
  char localised[2 * tb::kShortFixedRoom];
  char* at = localised;
  if (first) *at++ = '-';
  if (sep.thousands == '\0' || whole <= 3) {
    std::memcpy(at, text + first, whole);
    at += whole;
  } else {
    // Groups of three from the point, the first group holding the rest.
    std::size_t group = whole % 3 == 0 ? 3 : whole % 3;
    // Seven whole digits start with a group of 1 and go on with 3 and 3: 1,234,567. The step adds
    // the old group size before setting it to 3; the reverse would skip digits.
    for (std::size_t i = 0; i < whole; i += group, group = 3) {
      if (i != 0) *at++ = sep.thousands;
      std::memcpy(at, text + first + i, group);
      at += group;
    }
  }
  if (point) {
    *at++ = sep.decimal;
    const std::size_t decimals = static_cast<std::size_t>(text + n - point - 1);
    std::memcpy(at, point + 1, decimals);
    at += decimals;
  }
  out.append(localised, at);
}

void FormatRealTextFixed(double x, tb::Str255& out, bool localise) {
  std::string s = FormatToString(x, 1, tb::kMaxDecimalDigits);
  if (localise) s = Localise(s, false);
  Store(out, s);
}

std::int16_t LocaliseNumberText(tb::Str255& text, bool grouping) {
  Store(text, Localise(text.Str(), grouping));
  return std::int16_t(text.Length());
}

// ---- Validation and parsing ----------------------------------------------------

std::int16_t ValidateNumberText(tb::Str255& text, bool decimalAllowed, bool lenient) {
  const tb::NumberSeparators sep = tb::GetNumberSeparators();
  const std::size_t n = text.Length();
  std::uint8_t* chars = text.bytes + 1;
  // The text is rewritten in place. `write` never passes `read`, so no character is overwritten
  // before it has been looked at.
  std::size_t write = 0;
  bool seenDecimal = false, seenExponent = false;
  bool afterExponent = false;  // the character right after 'e'
  for (std::size_t read = 0; read < n; ++read) {
    const char c = char(chars[read]);
    const bool signAfterE = afterExponent && (c == '+' || c == '-');
    afterExponent = false;
    // A minus sign counts at the very start or right after the exponent mark, a plus sign only
    // after the mark.
    if (IsDigit(c) || (c == '-' && read == 0) || signAfterE) {
      chars[write++] = std::uint8_t(c);
    } else if (sep.thousands != '\0' && c == sep.thousands) {
      // dropped wherever it stands
    } else if (decimalAllowed && c == sep.decimal) {
      // A second decimal separator is refused even in the lenient form. The characters may already
      // be partly rewritten by then, which is why the parsers below hand in a copy.
      if (seenDecimal) return kNumberTextInvalid;
      seenDecimal = true;
      chars[write++] = '.';
    } else if ((c == 'e' || c == 'E') && !seenExponent) {
      seenExponent = true;
      afterExponent = true;
      chars[write++] = 'e';
    } else if (!lenient) {
      return kNumberTextInvalid;
    }
  }
  // The length byte is set last, and the bytes behind the new end are cleared. With ',' and '.' as
  // separators, "1,234.5E3" ends as "1234.5e3".
  text.bytes[0] = std::uint8_t(write);
  std::memset(chars + write, 0, n - write);
  return 0;
}

namespace {

// The decimal record of a text that is one complete number, or nothing.
bool ScanWholeText(const std::string& s, tb::DecimalRecord& record) {
  const tb::DecimalScan scan = tb::TextToDecimal(s);
  // The scan must reach the end of the text, so a number followed by other characters is refused,
  // as is a NaN.
  if (scan.record.sig == "N" || scan.index != s.size()) return false;
  record = scan.record;
  return true;
}

std::string WithPoint(const tb::Str255& text) {
  std::string s = text.Str();
  // Just the first separator is replaced. When the separator is ',', a second one stays in the
  // text and makes the scan stop short.
  const std::size_t at = s.find(tb::GetNumberSeparators().decimal);
  if (at != std::string::npos) s[at] = '.';
  return s;
}

}  // namespace

double NumberTextToReal(tb::Str255& text, std::int16_t& error) {
  const std::string s = WithPoint(text);
  // The caller's text is changed too: it comes back with the point in place, even when an error
  // follows.
  text.Assign(s);
  error = 0;
  if (s.empty()) return 0;
  tb::DecimalRecord record;
  if (!ScanWholeText(s, record)) {
    error = kNumberTextInvalid;
    return 0;
  }
  return tb::DecimalToReal(record);
}

std::int32_t ParseIntegerText(const tb::Str255& text, std::int16_t& error) {
  const std::string s = WithPoint(text);
  error = 0;
  if (s.empty()) return 0;
  tb::DecimalRecord record;
  // A whole number has no negative exponent in its record; the value itself
  // is taken from the record, so that "12e3" reads as 12000.
  if (!ScanWholeText(s, record) || record.exp < 0 || record.sig == "I") {
    error = kNumberTextInvalid;
    return 0;
  }
  const double v = tb::DecimalToReal(record);
  // Written as a negated range test so that a NaN fails it as well. Converting a double outside
  // the 32-bit range would be undefined.
  if (!(v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())) {
    error = kNumberTextInvalid;
    return 0;
  }
  return std::int32_t(v);
}

double ParseRealText(const tb::Str255& text) {
  // Validation and conversion both rewrite their argument, so they work on a copy.
  tb::Str255 copy = text;
  if (ValidateNumberText(copy, true, true) != 0) return 0;
  std::int16_t error = 0;
  const double v = NumberTextToReal(copy, error);
  return error ? 0 : v;
}

// ---- Exact decimals ------------------------------------------------------------

namespace {

// Beyond 10^±700 every value of at most 255 digits rounds to infinity or 0.
constexpr std::int32_t kExactExponentLimit = 700;

std::string WithoutLeadingZeros(std::string s) {
  const std::size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? "0" : s.substr(first);
}

// Sum of two whole numbers in decimal digits.
std::string AddDigits(const std::string& a, const std::string& b) {
  std::string out;
  int carry = 0;
  // The loop goes on while a carry is left: 99 + 1 yields the digits 0, 0, 1 from the right, read
  // back as 100.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
    const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    const int sum = x + y + carry;
    out.push_back(char('0' + sum % 10));
    carry = sum / 10;
  }
  return WithoutLeadingZeros(std::string(out.rbegin(), out.rend()));
}

// Product of two whole numbers in decimal digits.
std::string MultiplyDigits(const std::string& a, const std::string& b) {
  // A product never has more digits than both factors together, so the first cell needs no carry
  // of its own.
  std::vector<int> cells(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) cells[i + j + 1] += (a[i] - '0') * (b[j] - '0');
  // Carries run from right to left once the sums are complete. For 12 × 34 the cells 0, 3, 10, 8
  // become 0, 4, 0, 8, which is 408.
  for (std::size_t k = cells.size(); k-- > 1;) {
    cells[k - 1] += cells[k] / 10;
    cells[k] %= 10;
  }
  std::string out;
  for (int c : cells) out.push_back(char('0' + c));
  return WithoutLeadingZeros(out);
}

// The digits scaled to the smaller exponent (zeros appended).
std::string DigitsAt(const ExactDecimal& d, std::int32_t exp) {
  // `exp` must not exceed d.exp, or the count of zeros would wrap to a huge size. 25 × 10^1 at
  // exponent -1 becomes 2500. Zero stays a single digit at any exponent.
  return d.digits == "0" ? "0" : d.digits + std::string(std::size_t(d.exp - exp), '0');
}

}  // namespace

ExactDecimal ParseExactDecimal(const tb::Str255& text) {
  ExactDecimal out;
  tb::Str255 copy = text;
  if (ValidateNumberText(copy, true, true) != 0) return out;
  const std::string s = WithPoint(copy);
  tb::DecimalRecord record;
  if (s.empty() || !ScanWholeText(s, record) || record.sig.empty() ||
      !(record.sig[0] >= '0' && record.sig[0] <= '9'))
    return out;
  out.negative = record.sign != 0;
  out.digits = WithoutLeadingZeros(record.sig);
  out.exp = record.exp;
  // Exponents far outside the doubles are held as the nearest bound
  // (infinity or zero once rounded), so the exact sums stay small.
  if (out.exp > kExactExponentLimit) {
    out.digits = "1";
    out.exp = kExactExponentLimit;
  } else if (out.exp < -kExactExponentLimit) {
    out.digits = "0";
    out.exp = 0;
  }
  return out;
}

ExactDecimal ExactDecimalOf(std::string_view constant) {
  ExactDecimal out;
  std::string digits;
  std::int32_t exp = 0;
  bool afterPoint = false;
  for (char c : constant) {
    if (c == '-') {
      out.negative = true;
    } else if (c == '.') {
      afterPoint = true;
    } else if (IsDigit(c)) {
      digits.push_back(c);
      // Each digit after the point lowers the exponent by one: "0.02540005" becomes 2540005 ×
      // 10^-8.
      if (afterPoint) --exp;
    }
  }
  out.digits = WithoutLeadingZeros(digits);
  out.exp = exp;
  return out;
}

ExactDecimal ExactProduct(const ExactDecimal& a, const ExactDecimal& b) {
  ExactDecimal out;
  out.negative = a.negative != b.negative;
  out.digits = MultiplyDigits(a.digits, b.digits);
  // Exponents simply add, so a product needs no common scale.
  out.exp = a.exp + b.exp;
  return out;
}

ExactDecimal ExactSumOfMagnitudes(const ExactDecimal& a, const ExactDecimal& b) {
  ExactDecimal out;
  out.negative = a.negative;
  // The smaller exponent lets both numbers stay whole: 1.5 + 0.25 is 150 + 25 at exponent -2,
  // giving 175, or 1.75.
  out.exp = std::min(a.exp, b.exp);
  out.digits = AddDigits(DigitsAt(a, out.exp), DigitsAt(b, out.exp));
  return out;
}

double NearestReal(const ExactDecimal& d) {
  tb::DecimalRecord record;
  record.sign = d.negative ? 1 : 0;
  record.sig = d.digits;
  record.exp = d.exp;
  return tb::DecimalToReal(record);
}

std::int32_t ParseIntegerFromText(const tb::Str255& text) {
  const double v = std::round(ParseRealText(text));
  // A NaN would pass both comparisons below unnoticed and reach the cast.
  if (std::isnan(v)) return 0;
  if (v <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (v >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(v);
}

double RoundToDecimals(double x, std::int16_t digits) { return tb::RoundRealToDecimals(x, digits); }

// n = 3 tests against 0.001; a negative n gives a bound above 1, such as 100 for -2.
bool LessThanPowerOfTen(double x, std::int16_t n) { return std::fabs(x) < std::pow(10.0, -n); }

// ---- Separators ------------------------------------------------------------------

bool AdoptDecimalSeparators(tb::NumberSeparators fromLocale) {
  // False tells the caller that nothing changed.
  if (fromLocale == tb::GetNumberSeparators()) return false;
  // The pair is taken or refused as a whole: one unfit character brings back '.' and ',' for both.
  // Equal characters are refused because the point could not be told from a group mark.
  if (IsDecimalSeparatorChar(fromLocale.decimal) &&
      IsThousandsSeparatorChar(fromLocale.thousands) && fromLocale.decimal != fromLocale.thousands)
    tb::SetNumberSeparators(fromLocale);
  else
    tb::SetNumberSeparators(tb::kPointSeparators);
  return true;
}

bool SyncDecimalSeparatorsWithLocale() { return AdoptDecimalSeparators(tb::LocaleSeparators()); }
