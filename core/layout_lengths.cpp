// Lengths, areas and volumes as texts in the layout's unit system, and the
// texts typed back into world lengths.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/layout.h"
#include "core/length_texts.h"
#include "core/number_text.h"
#include "core/text_helpers.h"
#include "platform/text/number_separators.h"

namespace {

constexpr char kFeetChar = '\'';

std::string RealText(double value, std::int32_t style, std::int16_t digits) {
  return RealTextTrim2(value, static_cast<std::int16_t>(style), digits);
}

std::string WholeText(std::int32_t n) {
  tb::Str255 t;
  AppendIntegerText(n, t);
  return t.Str();
}

std::int32_t Truncated(double x) {
  if (!(x < 2147483647.0)) return x != x ? 0 : 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(x);
}

std::int32_t Rounded(double x) { return Truncated(std::round(x)); }

// Adds one, staying at the largest count: a length beyond 32 bits of feet
// or inches shows as the largest count, never wraps round to a negative.
void CountUp(std::int32_t& n) {
  if (n < 2147483647) ++n;
}

// True when a count of `x` whole units does not fit 32 bits: the text then
// shows the largest count and no smaller parts.
bool BeyondCounts(double x) { return !(x < 2147483647.0); }

std::int32_t FractionDenominator(std::int32_t fractionPrecision) {
  const double d = std::pow(2.0, fractionPrecision - 1);
  if (!(d >= 1)) return 1;
  if (d > 1 << 30) return 1 << 30;
  return static_cast<std::int32_t>(d);
}

std::string ReducedFraction(std::int32_t n, std::int32_t d) {
  ReduceFractionByTwos(n, d);
  return WholeText(n) + "/" + WholeText(d);
}

// Feet, whole inches and the numerator of the fraction of an inch of a
// length (steps 1 to 7 of the fraction form).
struct FeetInchesFraction {
  std::int32_t feet = 0, inches = 0, numerator = 0, denominator = 1;
};

FeetInchesFraction SplitFeetInches(double length, double unitsPerMetre, std::int32_t precision) {
  FeetInchesFraction r;
  r.denominator = FractionDenominator(precision);
  const double d = r.denominator;
  const bool negative = length < 0;
  double x = std::fabs(length) / kSurveyInch / unitsPerMetre;
  if (BeyondCounts(x / 12)) {
    r.feet = negative ? -2147483647 : 2147483647;
    return r;
  }
  r.feet = Truncated(x / 12);
  const double rest = x - 12.0 * r.feet;
  r.inches = Truncated(rest);
  if (rest > 11.99) {
    x = 0;
    r.inches = 0;
    CountUp(r.feet);
  }
  double phi = x - std::trunc(x);
  if (phi > (d - 1) / d) {
    phi = 0;
    r.inches += 1;
  }
  // An inch part that the fraction carry made 12 is a whole foot.
  if (r.inches >= 12) {
    r.inches -= 12;
    CountUp(r.feet);
  }
  r.numerator = Rounded(phi * d);
  if (negative) {
    if (r.feet > 0)
      r.feet = -r.feet;
    else if (r.inches > 0)
      r.inches = -r.inches;
    else if (r.numerator > 0)
      r.numerator = -r.numerator;
  }
  return r;
}

// Feet and decimal inches. The inch part carries into the feet when it
// would show as 12 at the decimals in use, as an exact whole foot does.
std::string FeetDecimalInchesText(double length, double unitsPerMetre, std::int32_t style,
                                  std::int16_t decimals) {
  const bool negative = length < 0;
  const double f = std::fabs(length) / unitsPerMetre / kSurveyFoot;
  std::int32_t feet = Truncated(f);
  double inches = BeyondCounts(f) ? 0 : (f - feet) * 12;
  if (12 - inches < 1e-7 || RoundToDecimals(inches, decimals) >= 12) {
    CountUp(feet);
    inches = 0;
  }
  if (negative) {
    if (feet != 0)
      feet = -feet;
    else
      inches = -inches;
  }
  std::string text;
  if (feet != 0) text = WholeText(feet) + kFeetChar;
  if (!LessThanPowerOfTen(inches, decimals)) {
    const std::string t = RealText(inches, style, decimals);
    text = feet != 0 ? text + "-" + t + kInchMarkChar : t + kInchMarkChar;
  }
  if (text.empty()) text = std::string("0") + kInchMarkChar;
  return text;
}

std::string FeetInchesFractionText(double length, double unitsPerMetre, std::int32_t precision) {
  const FeetInchesFraction r = SplitFeetInches(length, unitsPerMetre, precision);
  std::string text;
  if (r.feet != 0) text = WholeText(r.feet) + kFeetChar;
  if (r.inches != 0) {
    if (!text.empty()) text += "-";
    text += WholeText(r.inches);
  }
  if (r.numerator != 0) {
    if (!text.empty()) text += r.inches != 0 ? " " : "-";
    text += ReducedFraction(r.numerator, r.denominator);
  }
  if (text.empty())
    text = WholeText(r.feet) + kFeetChar;
  else if (r.inches != 0 || r.numerator != 0)
    text += kInchMarkChar;
  return text;
}

// Whole inches and the numerator of the fraction (steps 1 and 2 of the
// inches-and-fractions form); the dimension form signs only positive parts.
void SplitInches(double length, double unitsPerMetre, std::int32_t precision, bool dimensionSigns,
                 std::int32_t& whole, std::int32_t& numerator, std::int32_t& denominator) {
  denominator = FractionDenominator(precision);
  const double d = denominator;
  const bool negative = length < 0;
  const double x = std::fabs(length) / kSurveyInch / unitsPerMetre;
  whole = Truncated(x);
  double phi = BeyondCounts(x) ? 0 : x - whole;
  if (phi > (d - 1) / d) {
    phi = 0;
    CountUp(whole);
  }
  numerator = Rounded(phi * d);
  if (negative) {
    if (dimensionSigns ? whole > 0 : whole != 0)
      whole = -whole;
    else if (!dimensionSigns || numerator > 0)
      numerator = -numerator;
  }
}

std::string InchesFractionText(double length, double unitsPerMetre, std::int32_t precision) {
  std::int32_t w = 0, n = 0, d = 1;
  SplitInches(length, unitsPerMetre, precision, false, w, n, d);
  std::string text;
  if (w != 0) text = WholeText(w);
  if (n != 0) {
    if (!text.empty()) text += " ";
    text += ReducedFraction(n, d);
  }
  if (text.empty()) text.assign(1, '0');
  return text + kInchMarkChar;
}

std::string DimensionFeetInchesFractionText(double length, double unitsPerMetre,
                                            std::int32_t precision) {
  const FeetInchesFraction r = SplitFeetInches(length, unitsPerMetre, precision);
  std::string a, b, c;
  if (r.feet != 0) a = WholeText(r.feet) + kFeetChar;
  if (r.inches != 0) b = WholeText(r.inches);
  if (r.numerator != 0) c = ReducedFraction(r.numerator, r.denominator) + kInchMarkChar;
  if (r.feet != 0 && (r.inches != 0 || r.numerator != 0)) a += "-";
  if (r.inches != 0 && r.numerator != 0) return a + b + " " + c;
  if (r.inches != 0) return a + b + kInchMarkChar;
  if (r.numerator != 0) return a + c;
  return a;
}

std::string DimensionInchesFractionText(double length, double unitsPerMetre, std::int32_t precision,
                                        bool suffix) {
  std::int32_t w = 0, n = 0, d = 1;
  SplitInches(length, unitsPerMetre, precision, true, w, n, d);
  std::string text;
  if (w != 0) text = WholeText(w);
  if (n != 0) {
    if (w != 0) text += " ";
    text += ReducedFraction(n, d);
  }
  if (text.empty()) text.assign(1, '0');
  if (suffix) text += kInchMarkChar;
  return text;
}

// Keeps the space, the two marks, '-', '/', the digits and the decimal
// separator.
std::string ImperialCleanUp(std::string_view text) {
  const char decimal = tb::GetNumberSeparators().decimal;
  std::string out;
  for (char c : text)
    if (c == ' ' || c == kInchMarkChar || c == kFeetChar || c == '-' || c == '/' ||
        (c >= '0' && c <= '9') || c == decimal)
      out += c;
  return out;
}

// 1-based position of the first c, 0 when absent.
std::size_t PositionOf(const std::string& s, char c) {
  const std::size_t at = s.find(c);
  return at == std::string::npos ? 0 : at + 1;
}

double WholeOf(const std::string& s) {
  return std::fabs(double(ParseIntegerFromText(tb::Str255(s))));
}

double ParseFeetDecimalInches(tb::Str255& text, double unitsPerMetre) {
  std::string s = text.Str();
  if (PositionOf(s, kInchMarkChar) == 0) s += kInchMarkChar;
  s = ImperialCleanUp(s);
  text.Assign(s);
  const std::size_t m = PositionOf(s, '-'), a = PositionOf(s, kFeetChar),
                    q = PositionOf(s, kInchMarkChar);
  const bool negative = m != 0 && (a == 0 || m < a);
  const std::string feetText = a >= 2 ? s.substr(0, a - 1) : "0";
  const std::string inchText = q >= a + 2 ? s.substr(a, q - a - 1) : "0";
  // (inches ÷ 12 + feet) feet, worked out exactly as feet × 12 + inches
  // survey inches (a survey foot is twelve of them) and rounded once.
  const double feet = WholeOf(feetText);
  ExactDecimal inches = ParseExactDecimal(tb::Str255(inchText));
  inches.negative = false;
  ExactDecimal feetInInches = ExactDecimalOf(std::to_string(std::int64_t(feet) * 12));
  const ExactDecimal total = ExactSumOfMagnitudes(inches, feetInInches);
  const double r =
      NearestReal(ExactProduct(total, ExactDecimalOf(kSurveyInchText))) * unitsPerMetre;
  return negative ? -r : r;
}

double ParseFeetInchesFraction(tb::Str255& text, double unitsPerMetre) {
  std::string s = ImperialCleanUp(text.View());
  text.Assign(s);
  std::string feetText = "0", inchText = "0", numeratorText = "0", denominatorText = "0";
  const std::size_t m = PositionOf(s, '-'), a = PositionOf(s, kFeetChar);
  const bool negative = m != 0 && (a == 0 || m < a);
  if (a >= 2) {
    feetText = s.substr(0, a - 1);
    s.erase(0, a);
  }
  const std::size_t slash = PositionOf(s, '/');
  if (slash >= 2) {
    std::size_t k = slash;
    while (k > 1) {
      const char c = s[k - 1];
      if (c == ' ' || c == '-' || c == kFeetChar) break;
      --k;
    }
    numeratorText = s.substr(k - 1, slash - k);
    s.erase(k - 1, slash - k + 1);
    denominatorText = s.substr(k - 1);
    s.erase(k - 1);
  }
  if (!s.empty()) inchText = s;
  const double feet = WholeOf(feetText);
  double inches = WholeOf(inchText);
  const double numerator = WholeOf(numeratorText);
  const double denominator = WholeOf(denominatorText);
  if (denominator > 0) inches = numerator / denominator + inches;
  const double r = (inches / 12 + feet) * kSurveyFoot * unitsPerMetre;
  return negative ? -r : r;
}

// Keeps '+', '-', the digits, 'E', 'e' and the decimal separator.
// A plain decimal length ("-1,234.5 Mts": the decimal separator a point,
// no sign but a leading minus, no exponent, not zero) is read at once: the
// characters the clean-up drops (unit marks, blanks, thousands separators)
// are passed over, and std::from_chars gives the double nearest the decimal
// moved by the unit's power of ten, as the exact reading does.
bool PlainMetricLength(std::string_view text, std::int32_t shift, double& metres) {
  if (text.empty() || text.size() > 64 || tb::GetNumberSeparators().decimal != '.') return false;
  char buf[80];
  std::size_t n = 0;
  bool digit = false, nonZero = false, point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
      nonZero = nonZero || c != '0';
    } else if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c == '-') {
      if (n != 0) return false;
    } else if (c == '+' || c == 'e' || c == 'E') {
      return false;
    } else {
      continue;
    }
    buf[n++] = c;
  }
  if (!digit || !nonZero) return false;
  if (shift != 0) {
    buf[n++] = 'e';
    const std::to_chars_result r = std::to_chars(buf + n, buf + sizeof buf, shift);
    n = static_cast<std::size_t>(r.ptr - buf);
  }
  const std::from_chars_result r = std::from_chars(buf, buf + n, metres);
  return r.ec == std::errc() && r.ptr == buf + n;
}

void MetricCleanUp(tb::Str255& text) {
  const char decimal = tb::GetNumberSeparators().decimal;
  std::string out;
  for (char c : text.View())
    if (c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == 'e' || c == decimal)
      out += c;
  text.Assign(out);
}

}  // namespace

bool IsImperialUnitSystem(std::int32_t system) { return system == 5 || system == 7; }

namespace {

// The text of a length in a unit system; `suffix` is the unit-suffix switch
// for the systems whose marks depend on it. False for a system outside
// 0..7.
bool LengthText(const TLayOut& l, double length, std::int32_t system, bool suffix,
                std::string& out) {
  static constexpr const char* kSuffix[4] = {" Kms", " Mts", " cm", " mm"};
  const double perMetre = l.modelUnitsPerMetre;
  switch (system) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6: {
      double v = length / perMetre;
      if (system == 0) v /= 1000;
      if (system == 2) v *= 100;
      if (system == 3) v *= 1000;
      if (system == 6) v = length / kSurveyInch / perMetre;
      out = RealText(v, l.numberStyle, l.decimals);
      if (suffix) out += system == 6 ? std::string(1, kInchMarkChar) : kSuffix[system];
      return true;
    }
    case 4:
      out = FeetDecimalInchesText(length, perMetre, l.numberStyle, l.decimals);
      return true;
    case 5:
      out = FeetInchesFractionText(length, perMetre, l.fractionPrecision);
      return true;
    case 7:
      out = InchesFractionText(length, perMetre, l.fractionPrecision);
      return true;
    default:
      return false;
  }
}

}  // namespace

void TLayOut::FormatLength(double length, tb::Str255& text) const {
  std::string out;
  if (LengthText(*this, length, unitSystem, CurrentLayOutPreferences().unitSuffixes, out))
    text.Assign(out);
}

std::string LayOutLengthText(const TLayOut& layout, double length) {
  std::string out;
  LengthText(layout, length, layout.unitSystem, CurrentLayOutPreferences().unitSuffixes, out);
  // As a fixed-size text holds it.
  if (out.size() > 255) out.resize(255);
  return out;
}

void AppendLayOutLengthText(const TLayOut& layout, double length, bool suffix, std::string& out) {
  const std::size_t start = out.size();
  const std::int32_t system = layout.unitSystem;
  if (layout.numberStyle == 1 && ((system >= 0 && system <= 3) || system == 6)) {
    // The value as LengthText works it out, its text appended in place.
    static constexpr std::string_view kSuffix[4] = {" Kms", " Mts", " cm", " mm"};
    const double perMetre = layout.modelUnitsPerMetre;
    double v = length / perMetre;
    if (system == 0) v /= 1000;
    if (system == 2) v *= 100;
    if (system == 3) v *= 1000;
    if (system == 6) v = length / kSurveyInch / perMetre;
    AppendFixedRealTextTrim2(v, layout.decimals, out);
    if (suffix) {
      if (system == 6)
        out += kInchMarkChar;
      else
        out += kSuffix[system];
    }
  } else {
    std::string text;
    LengthText(layout, length, system, suffix, text);
    out += text;
  }
  // As a fixed-size text holds it.
  if (out.size() - start > 255) out.resize(start + 255);
}

double TLayOut::ParseLength(tb::Str255& text) const {
  switch (unitSystem) {
    case 0:
    case 1:
    case 2:
    case 3: {
      // The unit's factor moves the decimal exponent: the result is the
      // double nearest the decimal length in metres.
      static constexpr std::int32_t kShift[4] = {3, 0, -2, -3};
      double plain = 0;
      if (PlainMetricLength(text.View(), kShift[unitSystem], plain))
        return plain * modelUnitsPerMetre;
      MetricCleanUp(text);
      ExactDecimal metres = ParseExactDecimal(text);
      if (metres.digits != "0") metres.exp += kShift[unitSystem];
      return NearestReal(metres) * modelUnitsPerMetre;
    }
    case 6: {
      const ExactDecimal inches = ParseExactDecimal(tb::Str255(ImperialCleanUp(text.View())));
      return NearestReal(ExactProduct(inches, ExactDecimalOf(kSurveyInchText))) *
             modelUnitsPerMetre;
    }
    case 4:
      return ParseFeetDecimalInches(text, modelUnitsPerMetre);
    case 5:
    case 7:
      return ParseFeetInchesFraction(text, modelUnitsPerMetre);
    default:
      return 0;
  }
}

void TLayOut::FormatLengthForDimension(double length, tb::Str255& text, std::int16_t precision) {
  const std::uint8_t savedPlain = plainLengths;
  const std::int16_t savedDecimals = decimals;
  const std::int32_t savedFraction = fractionPrecision;
  plainLengths = 0;
  const bool suffix = dimensionSuffix != 0;
  if (IsImperialUnitSystem(unitSystem))
    fractionPrecision = precision;
  else
    decimals = precision;
  std::string out;
  bool formatted = true;
  switch (unitSystem) {
    case 5:
      out = DimensionFeetInchesFractionText(length, modelUnitsPerMetre, fractionPrecision);
      break;
    case 7:
      out = DimensionInchesFractionText(length, modelUnitsPerMetre, fractionPrecision, suffix);
      break;
    default:
      formatted = LengthText(*this, length, unitSystem, suffix, out);
      break;
  }
  if (formatted) {
    if (!out.empty() && out[0] == '0')
      out.erase(0, 1);
    else if (out.size() >= 2 && out[0] == '-' && out[1] == '0')
      out.erase(1, 1);
    text.Assign(out);
  }
  plainLengths = savedPlain;
  decimals = savedDecimals;
  fractionPrecision = savedFraction;
}

void TLayOut::FormatLengthWithUnitSystem(double length, tb::Str255& text, std::int32_t system,
                                         std::int16_t precision) {
  const std::int32_t saved = unitSystem;
  unitSystem = system;
  FormatLengthForDimension(length, text, precision);
  unitSystem = saved;
}

void TLayOut::FormatPointXY(const RealPair& point, tb::Str255& text) const {
  tb::Str255 first, second;
  FormatLength(point.second, second);
  FormatLength(point.first, first);
  text.Assign(second.Str() + " : " + first.Str());
}

void TLayOut::FormatAreaOrVolume(double value, std::int16_t power, tb::Str255& text) const {
  double r = std::pow(value / std::pow(modelUnitsPerMetre, power), 1.0 / power);
  std::string word;
  switch (unitSystem) {
    case 0:
      r *= 0.001;
      word = "Kms.";
      break;
    case 1:
      word = "Mts.";
      break;
    case 2:
      r *= 100;
      word = "cm.";
      break;
    case 3:
      r *= 1000;
      word = "mm.";
      break;
    case 4:
      r /= kSurveyFoot;
      word = "ft.";
      break;
    case 5:
    case 6:
    case 7:
      r /= kSurveyInch;
      word = "in.";
      break;
    default:
      break;
  }
  std::string out = RealText(std::pow(r, power), 1, 3);
  if (power == 2) out += " sq ";
  if (power == 3) out += " cu ";
  text.Assign(out + word);
}

double TLayOut::SmallUnitForLayOut(tb::Str255& text, std::int16_t& decimalCount) const {
  if (LayOutIsMetricUnits()) {
    text.Assign(" mm");
    decimalCount = 1;
    return 0.001;
  }
  text.Assign(std::string(1, kInchMarkChar));
  decimalCount = 4;
  return kSurveyInch;
}

void TLayOut::LayOutFitDisplayPrecision() {
  decimals = preferredDecimals;
  if (fixedPrecision || IsImperialUnitSystem(unitSystem)) {
    LayOutNameGridPresets();
    return;
  }
  decimals = 0;
  const std::int32_t savedStyle = numberStyle;
  numberStyle = 1;
  const double pixel = LayOutScreenToWorldLength(1.0);
  for (;;) {
    tb::Str255 text;
    FormatLength(pixel, text);
    const double back = ParseLength(text);
    ++decimals;
    if (back > 0 || decimals >= 16) break;
  }
  numberStyle = savedStyle;
  if (savedStyle != 1) ++decimals;
  // The preset names are lengths too: they follow the decimals shown.
  LayOutNameGridPresets();
}
