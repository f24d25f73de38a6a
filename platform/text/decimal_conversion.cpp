#include "platform/text/decimal_conversion.h"

#include <locale.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tb {
namespace {

// A positive finite value as digits d1 d2 ... (no leading or trailing zeros)
// and the power of ten of d1: value = d1.d2d3... × 10^e.
struct Digits {
  std::string d;
  long e = 0;
};

bool IsZeroDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

// |x| (finite, not zero) printed with `places` digits after the first.
// std::to_chars gives the exact digits as the C library's printf does,
// without its multi-precision arithmetic or its locale.
Digits PrintedDigits(double x, int places) {
  char buf[900];
  const std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, places);
  const char* end = r.ec == std::errc() ? r.ptr : buf;
  Digits out;
  out.d.reserve(static_cast<std::size_t>(places) + 1);
  const char* i = buf;
  for (; i < end && *i != 'e'; ++i) {
    if (*i >= '0' && *i <= '9') out.d.push_back(*i);
  }
  if (i < end) std::from_chars(i + (i + 1 < end && i[1] == '+' ? 2 : 1), end, out.e);
  while (out.d.size() > 1 && out.d.back() == '0') out.d.pop_back();
  return out;
}

// Enough digits of |x| to round it to k significant digits. The 41 correctly
// rounded digits in `v` decide every case but one that looks like a tie ("5"
// and then zeros), which may be a tie or lie just below one; then the exact
// expansion decides (a double has at most 767 significant digits).
Digits DigitsForRounding(Digits v, double x, long k) {
  if (k >= 0 && static_cast<std::size_t>(k) + 1 == v.d.size() && v.d[k] == '5') {
    v = PrintedDigits(x, 800);
  }
  return v;
}

// The first 41 digits of |x|, exact in the power of ten: a value a hair
// below a power of ten prints as "1" followed by zeros after rounding, so a
// lone "1" that is not a power of ten a double holds exactly (1 to 1e22) is
// printed in full.
Digits LeadingDigits(double x, int places = 40) {
  Digits v = PrintedDigits(x, places);
  if (v.d == "1" && !(v.e >= 0 && v.e <= 22 && std::fabs(x) == std::pow(10.0, v.e))) {
    v = PrintedDigits(x, 800);
  }
  return v;
}

// Keeps k significant digits, rounding halves away from zero; zero digits
// ("" ) when the value rounds to zero.
Digits RoundDigits(Digits v, long k) {
  if (k <= 0) {
    if (k == 0 && !v.d.empty() && v.d[0] >= '5') return {"1", v.e + 1};
    return {"", 0};
  }
  if (static_cast<std::size_t>(k) >= v.d.size()) return v;
  bool up = v.d[k] >= '5';
  v.d.resize(k);
  if (up) {
    long i = k - 1;
    while (i >= 0 && v.d[i] == '9') v.d[i--] = '0';
    if (i < 0) {
      v.d.insert(v.d.begin(), '1');
      ++v.e;
    } else {
      ++v.d[i];
    }
  }
  while (v.d.size() > 1 && v.d.back() == '0') v.d.pop_back();
  return v;
}

DecimalRecord RecordFromDigits(std::int8_t sign, const Digits& v) {
  DecimalRecord r;
  r.sign = sign;
  if (v.d.empty() || IsZeroDigits(v.d)) return r;
  r.sig = v.d;
  r.exp = static_cast<std::int32_t>(v.e - static_cast<long>(v.d.size()) + 1);
  return r;
}

bool IsFiniteRecord(const DecimalRecord& d) {
  return !d.sig.empty() &&
         std::all_of(d.sig.begin(), d.sig.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The record's digits without leading or trailing zeros; "" for zero.
Digits DigitsOfRecord(const DecimalRecord& d) {
  Digits v;
  std::size_t first = d.sig.find_first_not_of('0');
  if (first == std::string::npos) return v;
  std::size_t last = d.sig.find_last_not_of('0');
  v.d = d.sig.substr(first, last - first + 1);
  long trailing = static_cast<long>(d.sig.size() - 1 - last);
  v.e = d.exp + trailing + static_cast<long>(v.d.size()) - 1;
  return v;
}

std::string NonFiniteText(const DecimalRecord& d) {
  if (!d.sig.empty() && d.sig[0] == 'I') return d.sign ? "-INF" : "INF";
  return "NAN";
}

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

DecimalRecord RealToDecimal(const DecimalFormat& format, double x) {
  DecimalRecord r;
  r.sign = std::signbit(x) ? 1 : 0;
  if (std::isnan(x)) {
    r.sign = 0;
    r.sig = "N";
    return r;
  }
  if (std::isinf(x)) {
    r.sig = "I";
    return r;
  }
  if (x == 0) return r;
  // Seventeen correctly rounded digits decide the rounding to fewer digits
  // just as 41 do (the tie that is not one is looked at in full either
  // way); more digits are printed only when more are kept.
  constexpr long kShortDigits = 17;
  Digits v = LeadingDigits(x, kShortDigits - 1);
  const auto keptDigits = [&format](const Digits& d) {
    if (format.style == DecimalStyle::kFloating)
      return std::clamp<long>(format.digits, 1, kMaxDecimalDigits);
    const long decimals = std::min<long>(format.digits, kMaxDecimalDigits);
    return std::min<long>(d.e + 1 + decimals, kFixedSignificantDigits);
  };
  long k = keptDigits(v);
  if (k >= kShortDigits) {
    v = LeadingDigits(x);
    k = keptDigits(v);
  }
  return RecordFromDigits(r.sign, RoundDigits(DigitsForRounding(v, x, k), k));
}

double DecimalToReal(const DecimalRecord& d) {
  if (!d.sig.empty() && d.sig[0] == 'I') return d.sign ? -HUGE_VAL : HUGE_VAL;
  if (!IsFiniteRecord(d)) return std::nan("");
  Digits v = DigitsOfRecord(d);
  if (v.d.empty()) return d.sign ? -0.0 : 0.0;
  std::string text = v.d + "e" + std::to_string(v.e - static_cast<long>(v.d.size()) + 1);
  // The text holds no decimal point, so even the process's own locale would
  // read it right; the "C" locale is only a precaution.
  locale_t c = CLocale();
  double value = c ? strtod_l(text.c_str(), nullptr, c) : std::strtod(text.c_str(), nullptr);
  return d.sign ? -value : value;
}

std::string DecimalToText(const DecimalFormat& format, const DecimalRecord& d) {
  if (!IsFiniteRecord(d)) return NonFiniteText(d);
  Digits v = DigitsOfRecord(d);
  std::string out;
  if (format.style == DecimalStyle::kFloating) {
    long k = std::clamp<long>(format.digits, 1, kMaxDecimalDigits);
    if (!v.d.empty()) v = RoundDigits(v, k);
    bool zero = v.d.empty();
    if (zero) v = {"0", 0};
    v.d.resize(k, '0');
    if (d.sign && !zero) out.push_back('-');
    out.push_back(v.d[0]);
    if (k > 1) out += "." + v.d.substr(1);
    out += v.e < 0 ? "e-" : "e+";
    out += std::to_string(std::labs(v.e));
    return out;
  }
  long decimals = std::min<long>(format.digits, kMaxDecimalDigits);
  if (!v.d.empty()) v = RoundDigits(v, v.e + 1 + decimals);
  bool zero = v.d.empty();
  if (d.sign && !zero) out.push_back('-');
  // The digit at 10^p, for p from the highest integer place down.
  auto digitAt = [&](long p) {
    long i = v.e - p;
    return !zero && i >= 0 && i < static_cast<long>(v.d.size()) ? v.d[i] : '0';
  };
  long top = zero ? 0 : std::max<long>(v.e, 0);
  for (long p = top; p >= 0; --p) out.push_back(digitAt(p));
  if (decimals > 0) {
    out.push_back('.');
    for (long p = -1; p >= -decimals; --p) out.push_back(digitAt(p));
  }
  return out;
}

DecimalScan TextToDecimal(std::string_view text, std::size_t start) {
  DecimalScan scan;
  start = std::min(start, text.size());
  scan.index = start;
  scan.record.sig = "N";
  std::size_t i = start;
  const std::size_t n = text.size();
  auto isDigit = [&](std::size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };

  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::int8_t sign = 0;
  if (i < n && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? 1 : 0;

  std::string mantissa;
  long fractionDigits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (isDigit(i)) {
      mantissa.push_back(text[i]);
      if (point) ++fractionDigits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissa.empty()) {
    scan.validPrefix = i == n;
    return scan;
  }
  std::size_t numberEnd = i;
  long long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t k = i + 1;
    bool negative = false;
    if (k < n && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    if (isDigit(k)) {
      for (; isDigit(k); ++k) {
        exponent = std::min<long long>(exponent * 10 + (text[k] - '0'), 1000000000);
      }
      if (negative) exponent = -exponent;
      numberEnd = k;
    }
    i = k;
  }
  scan.index = numberEnd;
  scan.validPrefix = i == n;

  Digits v;
  std::size_t first = mantissa.find_first_not_of('0');
  if (first != std::string::npos) {
    std::size_t last = mantissa.find_last_not_of('0');
    v.d = mantissa.substr(first, last - first + 1);
    // Power of ten of the first significant digit.
    long long e = exponent + static_cast<long long>(mantissa.size() - first) - 1 - fractionDigits;
    v.e = static_cast<long>(std::clamp<long long>(e, -1000000, 1000000));
  }
  scan.record = RecordFromDigits(sign, v);
  return scan;
}

// A fixed text of a few decimals of a value well inside sixteen significant
// digits, straight from std::to_chars: its digits are exact, and at a tie it
// rounds to even. A tie is found exactly (the value's binary fraction ends
// at the place after the last kept one, where its decimal expansion ends in
// 5) and is rounded away from zero instead.
std::size_t ShortFixedChars(double x, int digits, char* out) {
  static constexpr double kLimits[15] = {1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8,
                                         1e7,  1e6,  1e5,  1e4,  1e3,  1e2,  1e1};
  if (digits < 0 || digits > 14 || !std::isfinite(x)) return 0;
  const double a = std::fabs(x);
  if (!(a < kLimits[digits])) return 0;
  char buf[kShortFixedRoom];
  std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, digits);
  if (r.ec != std::errc()) return 0;
  std::size_t n = static_cast<std::size_t>(r.ptr - buf);
  if (a != 0) {
    // The value is mantissa × 2^exponent with an odd mantissa.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
      mantissa |= std::uint64_t{1} << 52;
      exponent = biased - 1075;
    }
    exponent += std::countr_zero(mantissa);
    if (exponent < 0 && -exponent == digits + 1) {
      r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, digits + 1);
      if (r.ec != std::errc()) return 0;
      // Without the final 5 (and without the point it leaves at the end).
      n = static_cast<std::size_t>(r.ptr - buf) - 1;
      if (digits == 0) --n;
      std::size_t i = n;
      bool carry = true;
      while (carry && i > 0) {
        --i;
        if (buf[i] == '.') continue;
        if (buf[i] == '9') {
          buf[i] = '0';
        } else {
          ++buf[i];
          carry = false;
        }
      }
      if (carry) {
        std::memmove(buf + 1, buf, n);
        buf[0] = '1';
        ++n;
      }
    }
  }
  std::size_t k = 0;
  if (std::signbit(x) && !std::all_of(buf, buf + n, [](char c) { return c == '0' || c == '.'; }))
    out[k++] = '-';
  std::memcpy(out + k, buf, n);
  return k + n;
}

std::string RealToText(double x, DecimalStyle style, int digits) {
  if (style == DecimalStyle::kFixed) {
    char text[kShortFixedRoom];
    if (const std::size_t n = ShortFixedChars(x, digits, text)) return std::string(text, n);
  }
  DecimalFormat f{style, static_cast<std::int16_t>(std::clamp(digits, -32768, 32767))};
  return DecimalToText(f, RealToDecimal(f, x));
}

double RoundRealToDecimals(double x, int decimals) {
  DecimalFormat f{DecimalStyle::kFixed,
                  static_cast<std::int16_t>(std::clamp(decimals, -32768, 32767))};
  return DecimalToReal(RealToDecimal(f, x));
}

bool TextToReal(std::string_view text, double& value) {
  DecimalScan scan = TextToDecimal(text);
  if (scan.index != text.size() || !IsFiniteRecord(scan.record)) return false;
  value = DecimalToReal(scan.record);
  return true;
}

}  // namespace tb
