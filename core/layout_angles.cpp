// Angles in the layout's angle style, bearings, and the coordinate
// read-outs of 2D and 3D points with the texts typed back.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "core/angle_helpers.h"
#include "core/layout.h"
#include "core/length_texts.h"
#include "core/number_text.h"
#include "core/text_helpers.h"
#include "core/view_transform.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Compared with the components of the difference vector, not with the angle, so it is an absolute
// distance: a point less than this far from an axis reads as lying on it, however long the vector
// is.
constexpr double kBearingMinimum = 0.00001;

// Converts towards zero: 59.99 gives 59 and -0.5 gives 0. Casting a NaN or an out-of-range double
// to an integer is undefined in C++, so NaN becomes 0 and values beyond the 32-bit range stop at
// its ends before the cast is reached.
std::int32_t Truncated(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  // The lowest value is written as a subtraction because the literal 2147483648 does not fit a
  // 32-bit int before the minus is applied.
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(x);
}

std::string WholeText(std::int32_t n) {
  tb::Str255 t;
  AppendIntegerText(n, t);
  return t.Str();
}

std::string LengthText(const TLayOut& l, double length) { return LayOutLengthText(l, length); }

// Parses a copy, so the caller's text stays as typed whatever ParseLength does with its argument.
double LengthOf(const TLayOut& l, const tb::Str255& text) {
  tb::Str255 copy = text;
  return l.ParseLength(copy);
}

// A number in the layout's number style and decimals, without unit or degree sign. Coordinate mode
// 5 uses it for its angles.
std::string PlainNumber(const TLayOut& l, double value) {
  tb::Str255 t;
  FormatRealTextTrim2(value, static_cast<std::int16_t>(l.numberStyle), l.decimals, t);
  return t.Str();
}

// 1-based position of the first of the two characters, 0 when absent.
std::size_t PositionOfEither(const std::string& s, char a, char b) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == a || s[i] == b) return i + 1;
  return 0;
}

std::size_t PositionOf(const std::string& s, char c) { return PositionOfEither(s, c, c); }

// The text between two 1-based positions (exclusive), or "0" when empty.
std::string Between(const std::string& s, std::size_t after, std::size_t before) {
  // Comparing with after + 1 also catches marks in the wrong order, where the unsigned subtraction
  // below would wrap to a huge length. With after = 0 the text starts at the first character: for
  // 30' the positions 0 and 3 give "30".
  if (before <= after + 1) return "0";
  return s.substr(after, before - after - 1);
}

// The bearing text of a direction: the angle from the north-south axis
// between the letters, or a letter alone on an axis.
std::string BearingText(const TLayOut& l, double dFirst, double dSecond) {
  // The absolute values fold the vector into one quadrant, so the angle stays between 0 and a
  // quarter turn and the letters carry the signs. Differences of -1 and 1 give "S ", 45 degrees
  // and "E".
  const double alpha = AngleOfVector(std::fabs(dFirst), std::fabs(dSecond));
  tb::Str255 t;
  l.FormatAngleByStyle(alpha, t, l.decimals);
  if (std::fabs(dSecond) > kBearingMinimum && std::fabs(dFirst) > kBearingMinimum)
    return std::string(dFirst > 0 ? "N " : "S ") + t.Str() + (dSecond > 0 ? "E" : "W");
  // The second component is tested first, so a vector with both components near zero gets a letter
  // from this line: "N" if dFirst is above 0, otherwise "S".
  if (std::fabs(dSecond) <= kBearingMinimum) return dFirst > 0 ? "N" : "S";
  return dSecond > 0 ? "E" : "W";
}

// The direction (from the second axis towards the first) of a bearing text.
double BearingDirection(const TLayOut& l, const tb::Str255& text) {
  std::string s = text.Str();
  const std::size_t n = PositionOfEither(s, 'N', 'n');
  const std::size_t so = PositionOfEither(s, 'S', 's');
  const std::size_t e = PositionOfEither(s, 'E', 'e');
  const std::size_t w = PositionOfEither(s, 'W', 'w');
  // The positions are all found before anything is overwritten. Blanking the letters instead of
  // erasing them leaves a text the angle parser can read while the other characters keep their
  // places.
  for (std::size_t at : {n, so, e, w})
    if (at) s[at - 1] = ' ';
  // A letter alone stands for an axis direction, and any number beside it is ignored: "N 20" gives
  // a quarter turn, just as "N" does.
  if (n && !e && !w) return kPi / 2;
  if (so && !e && !w) return 4.71238898038469;
  if (e && !n && !so) return 0;
  if (w && !n && !so) return kPi;
  double alpha = l.ParseAngleByStyle(tb::Str255(s));
  // Bearings start at the north-south axis, directions at the east one, so each quadrant needs its
  // own conversion. For 30 degrees: N-E gives 60, N-W 120, S-E 300 and S-W 240. The cosine of 300
  // degrees is positive (east) and its sine negative (south), as the letters say.
  if (n && e) alpha = kPi / 2 - alpha;
  if (n && w) alpha = alpha + kPi / 2;
  if (so && e) alpha = alpha + 3 * kPi / 2;
  if (so && w) alpha = (kPi / 2 - alpha) + kPi;
  return alpha;
}

// The working plane's rotation alone (its origin set aside): a difference
// vector turned into the plane's axes and back.
void ToWorkingPlaneAxes(Coord3& d) {
  if (!CurrentViewTransform.nonIdentity) return;
  ViewTransformRecord rotation = CurrentViewTransform;
  // The vector is a difference of two points, so the plane's origin must not shift it. It is
  // cleared in a local copy, which leaves the global transform untouched.
  rotation.origin[0] = rotation.origin[1] = rotation.origin[2] = 0;
  TransformPointByViewInverse(rotation, d);
}

// Must stay the exact inverse of ToWorkingPlaneAxes. A 3D text typed back gives the same point
// only while CurrentViewTransform is the one it was formatted with.
void FromWorkingPlaneAxes(Coord3& d) {
  if (!CurrentViewTransform.nonIdentity) return;
  ViewTransformRecord rotation = CurrentViewTransform;
  rotation.origin[0] = rotation.origin[1] = rotation.origin[2] = 0;
  TransformPointByView(rotation, d);
}

// Replaces four fields of the layout for a scope.
class ReadoutScope {
 public:
  ReadoutScope(TLayOut& l, const TLayOut::ReadoutSettings& with)
      : l_(l), saved_{l.decimals, l.unitSystem, l.angleStyle, l.coordinateMode} {
    Apply(with);
  }
  // Restoring in the destructor covers early returns and exceptions as well as the normal end.
  ~ReadoutScope() { Apply(saved_); }
  // A copy would write the saved settings back a second time, at the end of its own life.
  ReadoutScope(const ReadoutScope&) = delete;
  ReadoutScope& operator=(const ReadoutScope&) = delete;

 private:
  void Apply(const TLayOut::ReadoutSettings& s) {
    l_.decimals = s.decimals;
    l_.unitSystem = s.unitSystem;
    l_.angleStyle = s.angleStyle;
    l_.coordinateMode = s.coordinateMode;
  }
  TLayOut& l_;
  TLayOut::ReadoutSettings saved_;
};

}  // namespace

// ---- Angles ------------------------------------------------------------------

void TLayOut::FormatAngleWithStyle(double angle, tb::Str255& text, std::int32_t style,
                                   std::int16_t decimalCount) const {
  const auto numberStyle16 = static_cast<std::int16_t>(numberStyle);
  // An unknown style leaves the text as the caller passed it.
  switch (style) {
    case 0: {
      tb::Str255 t;
      FormatRealTextTrim2(angle * kDegreesPerRadian, numberStyle16, decimalCount, t);
      text.Assign(t.Str() + " " + kDegreeSignChar);
      return;
    }
    case 1: {
      // Each part is truncated, never rounded; the sign stands before the
      // whole text, so that angles between -1° and 0° keep it.
      const double d = std::fabs(angle * kDegreesPerRadian);
      const std::int32_t degrees = Truncated(d);
      const double m = (d - degrees) * 60;
      const std::int32_t minutes = Truncated(m);
      const std::int32_t seconds = Truncated((m - minutes) * 60);
      // The minus is dropped when all three parts truncate to 0, so a tiny negative angle does not
      // read as minus zero. An angle of -0.5 degrees gives degrees 0 and minutes 30 and keeps its
      // sign.
      std::string s = angle * kDegreesPerRadian < 0 && (degrees || minutes || seconds) ? "-" : "";
      s += WholeText(degrees) + kDegreeSignChar + WholeText(minutes) + "' " + WholeText(seconds) +
           kInchMarkChar;
      text.Assign(s);
      return;
    }
    case 2: {
      tb::Str255 t;
      FormatRealTextTrim2(angle, numberStyle16, decimalCount, t);
      text.Assign(t.Str() + " Rad");
      return;
    }
    default:
      return;
  }
}

void TLayOut::FormatAngleByStyle(double angle, tb::Str255& text, std::int16_t decimalCount) const {
  FormatAngleWithStyle(angle, text, angleStyle, decimalCount);
}

double TLayOut::ParseAngleByStyle(const tb::Str255& text) const {
  switch (angleStyle) {
    case 0:
      return ParseRealText(text) / kDegreesPerRadian;
    case 1: {
      const std::string s = text.Str();
      const std::size_t a = PositionOf(s, kDegreeSignChar);
      const std::size_t b = PositionOf(s, '\'');
      const std::size_t c = PositionOf(s, kInchMarkChar);
      // Positions are 1-based, so a is also the 0-based index just after the degree mark. In
      // 12°30' 15" the marks stand at 3, 6 and 10, which gives "12", "30" and " 15". A part whose
      // mark is absent counts as 0.
      const std::string degreeText = a >= 2 ? s.substr(0, a - 1) : "0";
      const std::string minuteText = b ? Between(s, a, b) : "0";
      const std::string secondText = c ? Between(s, b, c) : "0";
      std::int32_t degrees = ParseIntegerFromText(tb::Str255(degreeText));
      // The minus sign may stand before a degree part of 0.
      const std::size_t firstMark = s.find_first_not_of(' ');
      // The integer 0 cannot carry a sign, so the text itself is checked. Leading spaces are
      // skipped, among them the one BearingDirection leaves in place of a letter.
      const bool negative = degrees < 0 || (firstMark != std::string::npos && s[firstMark] == '-');
      degrees = std::abs(degrees);
      const double minutes = std::abs(ParseIntegerFromText(tb::Str255(minuteText)));
      const double seconds = std::abs(ParseIntegerFromText(tb::Str255(secondText)));
      // The sign is applied to the whole sum, so that -12°30' means -12.5 degrees and not -11.5.
      return (seconds / 3600 + (minutes / 60 + degrees)) * (negative ? -1 : 1) / kDegreesPerRadian;
    }
    case 2:
      return ParseRealText(text);
    default:
      return 0;
  }
}

// ---- 2D read-outs ---------------------------------------------------------------

namespace {

// The reference used when the caller gives none: the layout's origin less its shift, brought into
// the 2D plane.
RealPair DefaultReference(const TLayOut& l) {
  Coord3 r;
  for (int i = 0; i < 3; ++i) r[i] = l.originPoint[i] - l.originShift[i];
  return l.LayOutPointToPlane(r);
}

// The direction from the reference to the previous point, which mode 2 measures from. Without
// either pointer it is 0, and the mode 2 angle then counts from the axis as in mode 1.
double PreviousDirection(const RealPair* previous, const RealPair* reference) {
  if (!previous || !reference) return 0;
  return AngleOfVector(previous->second - reference->second, previous->first - reference->first);
}

}  // namespace

void TLayOut::FormatCoordinateTexts2D(const RealPair* previous, const RealPair* reference,
                                      const RealPair& point, tb::Str255& first,
                                      tb::Str255& second) const {
  const RealPair r = reference ? *reference : DefaultReference(*this);
  const RealPair d{point.first - r.first, point.second - r.second};
  if (coordinateMode == 0 || coordinateMode == 4) {
    // The second component goes into the first text. ParseCoordinateTexts2D and the letters of
    // CoordinateFieldLetters rely on the same order.
    first.Assign(LengthText(*this, d.second));
    second.Assign(LengthText(*this, d.first));
    return;
  }
  // The polar forms: the distance and the direction.
  const double distance = std::sqrt(d.first * d.first + d.second * d.second);
  const double direction = AngleOfVector(d.second, d.first);
  tb::Str255 angle;
  switch (coordinateMode) {
    case 1:
      FormatAngleByStyle(direction, angle, decimals);
      break;
    case 2: {
      double alpha = direction - PreviousDirection(previous, reference);
      // Brings the relative angle back into one turn: a direction of 30 degrees with a previous
      // one of 90 gives -60, shown as 300.
      if (alpha < 0) alpha += 2 * kPi;
      if (alpha > 2 * kPi) alpha -= 2 * kPi;
      FormatAngleByStyle(alpha, angle, decimals);
      break;
    }
    case 3:
      angle.Assign(BearingText(*this, d.first, d.second));
      break;
    case 5:
      // Half a turn counts 200 here, so a right angle reads as 100. The angle style plays no part
      // in this mode.
      angle.Assign(PlainNumber(*this, direction * 200 / kPi));
      break;
    default:
      // An unknown mode leaves both texts untouched, since they are assigned only after the
      // switch.
      return;
  }
  first.Assign(LengthText(*this, distance));
  second = angle;
}

void TLayOut::AppendCoordinateTexts2D(const RealPair* previous, const RealPair* reference,
                                      const RealPair& point, std::string& out) const {
  // Appends the lengths directly to the output without going through Str255 texts. The order must
  // match FormatCoordinateTexts2D, and this path also follows the unit suffix preference.
  if (coordinateMode == 0 || coordinateMode == 4) {
    const RealPair r = reference ? *reference : DefaultReference(*this);
    const RealPair d{point.first - r.first, point.second - r.second};
    const bool suffix = CurrentLayOutPreferences().unitSuffixes;
    AppendLayOutLengthText(*this, d.second, suffix, out);
    out += '\t';
    AppendLayOutLengthText(*this, d.first, suffix, out);
    return;
  }
  tb::Str255 first, second;
  FormatCoordinateTexts2D(previous, reference, point, first, second);
  out.append(first.View());
  out += '\t';
  out.append(second.View());
}

void TLayOut::ParseCoordinateTexts2D(const tb::Str255& first, const tb::Str255& second,
                                     const RealPair* previous, const RealPair* reference,
                                     RealPair& point) const {
  // The reference is copied and the point is written last, so the caller may pass the same
  // variable for both.
  const RealPair r = reference ? *reference : DefaultReference(*this);
  RealPair d;
  double radius = 0, alpha = 0;
  switch (coordinateMode) {
    case 0:
    case 4:
      d.second = LengthOf(*this, first);
      d.first = LengthOf(*this, second);
      point = {r.first + d.first, r.second + d.second};
      return;
    case 1:
      alpha = ParseAngleByStyle(second);
      break;
    case 2:
      // The sum may exceed a full turn. It needs no wrapping because only its sine and cosine are
      // used.
      alpha = ParseAngleByStyle(second) + PreviousDirection(previous, reference);
      break;
    case 3:
      alpha = BearingDirection(*this, second);
      break;
    case 5:
      alpha = ParseRealText(second) / 200 * kPi;
      break;
    default:
      // With an unknown mode the texts are ignored and the result is the reference itself.
      point = r;
      return;
  }
  radius = LengthOf(*this, first);
  // Cosine goes with the second component because the direction was formed by
  // AngleOfVector(d.second, d.first). Swapping the two would mirror the points typed back.
  d.second = std::cos(alpha) * radius;
  d.first = std::sin(alpha) * radius;
  point = {r.first + d.first, r.second + d.second};
}

// ---- 3D read-outs ---------------------------------------------------------------

void TLayOut::FormatCoordinateTexts3D(const Coord3* reference, const Coord3& point,
                                      tb::Str255 texts[3]) const {
  Coord3 r;
  if (reference)
    r = *reference;
  else
    for (int i = 0; i < 3; ++i) r[i] = originPoint[i] - originShift[i];
  Coord3 d{{point[0] - r[0], point[1] - r[1], point[2] - r[2]}};
  ToWorkingPlaneAxes(d);
  const double h = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  const double rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double azimuth = AngleOfVector(d[1], d[0]);
  // The height is measured against the horizontal distance, not against one axis. A turned
  // difference of (3, 4, 12) gives h = 5 and rho = 13, with an elevation of about 67.4 degrees.
  const double elevation = AngleOfVector(h, d[2]);
  switch (coordinateMode) {
    case 0:
    case 4:
      texts[0].Assign(LengthText(*this, d[1]));
      texts[1].Assign(LengthText(*this, d[0]));
      texts[2].Assign(LengthText(*this, d[2]));
      return;
    case 1:
    // There is no previous point in 3D, so mode 2 reads the same as mode 1.
    case 2:
      FormatAngleByStyle(azimuth, texts[1], decimals);
      FormatAngleByStyle(elevation, texts[2], decimals);
      break;
    case 3:
      texts[1].Assign(BearingText(*this, d[0], d[1]));
      FormatAngleByStyle(elevation, texts[2], decimals);
      break;
    case 5:
      texts[1].Assign(PlainNumber(*this, azimuth * 200 / kPi));
      texts[2].Assign(PlainNumber(*this, elevation * 200 / kPi));
      break;
    default:
      return;
  }
  texts[0].Assign(LengthText(*this, rho));
}

void TLayOut::ParseCoordinateTexts3D(const tb::Str255 texts[3], const Coord3* reference,
                                     Coord3& point) const {
  Coord3 r;
  if (reference)
    r = *reference;
  else
    for (int i = 0; i < 3; ++i) r[i] = originPoint[i] - originShift[i];
  Coord3 d;
  double azimuth = 0, elevation = 0;
  switch (coordinateMode) {
    case 0:
    case 4:
      d[1] = LengthOf(*this, texts[0]);
      d[0] = LengthOf(*this, texts[1]);
      d[2] = LengthOf(*this, texts[2]);
      break;
    case 1:
    case 2:
    case 3:
    case 5: {
      const double rho = LengthOf(*this, texts[0]);
      if (coordinateMode == 5) {
        azimuth = ParseRealText(texts[1]) / 200 * kPi;
        elevation = ParseRealText(texts[2]) / 200 * kPi;
      } else {
        azimuth =
            coordinateMode == 3 ? BearingDirection(*this, texts[1]) : ParseAngleByStyle(texts[1]);
        elevation = ParseAngleByStyle(texts[2]);
      }
      // The distance is first projected onto the plane, then split by the azimuth. With rho = 13
      // and an elevation of about 67.4 degrees the horizontal part is 5, an azimuth of about 36.9
      // degrees splits it into d[1] = 4 and d[0] = 3, and the height is 12.
      const double horizontal = std::cos(elevation) * rho;
      d[1] = std::cos(azimuth) * horizontal;
      d[0] = std::sin(azimuth) * horizontal;
      d[2] = std::sin(elevation) * rho;
      break;
    }
    default:
      point = r;
      return;
  }
  // The difference must be turned back before the reference is added, because the reference is not
  // in the plane's axes.
  FromWorkingPlaneAxes(d);
  point = Coord3{{r[0] + d[0], r[1] + d[1], r[2] + d[2]}};
}

// ---- With replaced settings -------------------------------------------------------

void TLayOut::FormatCoordinateTexts2DWith(const ReadoutSettings& with, const RealPair* previous,
                                          const RealPair* reference, const RealPair& point,
                                          tb::Str255& first, tb::Str255& second) {
  // The scope needs a name: an unnamed temporary would restore the old settings at the end of this
  // statement, before the call below.
  ReadoutScope scope(*this, with);
  FormatCoordinateTexts2D(previous, reference, point, first, second);
}

void TLayOut::ParseCoordinateTexts2DWith(const ReadoutSettings& with, const tb::Str255& first,
                                         const tb::Str255& second, const RealPair* previous,
                                         const RealPair* reference, RealPair& point) {
  // The same settings must be given here as when the texts were formatted, or lengths and angles
  // are read in the wrong units or form.
  ReadoutScope scope(*this, with);
  ParseCoordinateTexts2D(first, second, previous, reference, point);
}

void TLayOut::FormatCoordinateTexts3DWith(const ReadoutSettings& with, const Coord3* reference,
                                          const Coord3& point, tb::Str255 texts[3]) {
  ReadoutScope scope(*this, with);
  FormatCoordinateTexts3D(reference, point, texts);
}

void TLayOut::ParseCoordinateTexts3DWith(const ReadoutSettings& with, const tb::Str255 texts[3],
                                         const Coord3* reference, Coord3& point) {
  ReadoutScope scope(*this, with);
  ParseCoordinateTexts3D(texts, reference, point);
}

// Takes the mode as an argument and does not look at the layout's own coordinateMode, so letters
// can be asked for any mode.
void TLayOut::CoordinateFieldLetters(std::int32_t mode, tb::Str15 letters[3]) const {
  static constexpr const char* kSpaceLetters[3][3] = {
      {"X", "Y", "Z"}, {"X", "Z", "Y"}, {"Y", "Z", "X"}};
  switch (mode) {
    case 0:
      // Spaces 1 to 6 share a row in pairs: space 4 gives (4 - 1) / 2 = 1, the row X, Z, Y. Other
      // values must stay out, as they could index outside the table.
      if (currentSpace >= 1 && currentSpace <= 6)
        for (int i = 0; i < 3; ++i) letters[i].Assign(kSpaceLetters[(currentSpace - 1) / 2][i]);
      break;
    case 1:
    case 2:
    case 5:
      letters[0].Assign("D");
      letters[1].Assign("A");
      letters[2].Assign("H");
      break;
    case 3:
      letters[0].Assign("D");
      letters[1].Assign("B");
      letters[2].Assign("H");
      break;
    case 4:
      letters[0].Assign("E");
      letters[1].Assign("N");
      letters[2].Assign("Z");
      break;
    default:
      break;
  }
  // The colon goes to any letter that is not empty, including one the switch left alone. Callers
  // should pass empty letters, or old content gains a colon when the mode is unknown.
  for (int i = 0; i < 3; ++i)
    if (!letters[i].Empty()) letters[i].Assign(letters[i].Str() + ":");
}
