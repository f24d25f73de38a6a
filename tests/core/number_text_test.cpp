/*
 * Checks the conversion between numbers and text, then a few helpers for short strings.
 * Formatting, validating and parsing depend on one shared pair of separators, which the tests
 * switch to show the same number in several notations. Most checks run through tables of input and
 * expected output, with error code 0 for accepted text and 4 for refused text. Since the
 * separators, the tick source and the text width procedure are shared state, tests that replace
 * them put the old ones back.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/text_helpers.h"
#include "core/ticks.h"

namespace {

// Every test starts from '.' and ',' and leaves the pair as it found it.
class NumberText : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = tb::GetNumberSeparators();
    tb::SetNumberSeparators(tb::kPointSeparators);
  }
  void TearDown() override { tb::SetNumberSeparators(saved_); }
  tb::NumberSeparators saved_;
};

TEST_F(NumberText, CharacterClasses) {
  EXPECT_TRUE(IsDigit('7'));
  EXPECT_FALSE(IsDigit('a'));
  EXPECT_EQ(ToUpperAscii('q'), 'Q');
  EXPECT_EQ(ToUpperAscii('1'), '1');
  // Only a to z are raised; a byte above 0x7F comes back unchanged whatever letter it stands for
  // in a code page.
  EXPECT_EQ(ToUpperAscii(char(0x8A)), char(0x8A));  // accented letters stay
  for (char c : {',', '.', ' ', '\''}) {
    EXPECT_TRUE(IsDecimalSeparatorChar(c)) << c;
    EXPECT_TRUE(IsThousandsSeparatorChar(c)) << c;
  }
  for (char c : {'0', '9', '-'}) {
    EXPECT_FALSE(IsDecimalSeparatorChar(c)) << c;
    EXPECT_FALSE(IsThousandsSeparatorChar(c)) << c;
  }
  EXPECT_FALSE(IsDecimalSeparatorChar('\0'));
  EXPECT_TRUE(IsThousandsSeparatorChar('\0'));  // no grouping
}

// One number with its expected text from three writers: plain ignores the separators, trim uses
// the decimal one, and grouped uses both.
struct FormatCase {
  double x;
  std::int16_t style, digits;
  const char* plain;    // FormatRealText
  const char* trim;     // FormatRealTextTrim under ',' and '.'
  const char* grouped;  // FormatRealTextTrim2 under ',' and '.'
};

TEST_F(NumberText, FormattingTable) {
  // Ties round away from zero (0.125 gives 0.13) and negative zero loses its sign. In
  // 123456789.123456789, nine whole digits leave seven of the 16 for decimals, so .1234568 is
  // followed by three zeros to make ten.
  const FormatCase cases[] = {
      {2.5, 1, 3, "2.500", "2,500", "2,500"},
      {-1234567.891, 1, 2, "-1234567.89", "-1234567,89", "-1.234.567,89"},
      {1234.0, 1, 0, "1234", "1234", "1.234"},
      {0.125, 1, 2, "0.13", "0,13", "0,13"},
      {-0.0, 1, 1, "0.0", "0,0", "0,0"},
      // At most 16 significant digits survive; then zeros pad the decimals.
      {123456789.123456789, 1, 10, "123456789.1234568000", "123456789,1234568000",
       "123.456.789,1234568000"},
      // More than 16 digits asked: trailing zeros and a bare point go.
      {2.5, 1, 20, "2.5", "2,5", "2,5"},
      {3.0, 1, 36, "3", "3", "3"},
      // Whole digits are never cut: the magnitude stays.
      {1e20, 1, 2, "100000000000000000000.00", "100000000000000000000,00",
       "100.000.000.000.000.000.000,00"},
  };
  for (const auto& k : cases) {
    tb::Str255 out;
    FormatRealText(k.x, k.style, k.digits, out);
    EXPECT_EQ(out.Str(), k.plain) << k.x;
    tb::SetNumberSeparators({',', '.'});
    FormatRealTextTrim(k.x, k.style, k.digits, out);
    EXPECT_EQ(out.Str(), k.trim) << k.x;
    const std::int16_t length = FormatRealTextTrim2(k.x, k.style, k.digits, out);
    // The return value is the length of the text just written, so callers need not measure it.
    EXPECT_EQ(length, std::int16_t(out.Length()));
    EXPECT_EQ(out.Str(), k.grouped) << k.x;
    // Back to '.' and ',' so that the next row again starts with the point pair.
    tb::SetNumberSeparators(tb::kPointSeparators);
  }
}

TEST_F(NumberText, FixedTextAndItsLocalisedForm) {
  // This form takes no digit count: it drops trailing zeros and a bare point, and 1/3 stops after
  // 15 decimals.
  const struct {
    double x;
    const char* text;
  } cases[] = {{2.5, "2.5"},
               {3.0, "3"},
               {-0.001, "-0.001"},
               {1.0 / 3, "0.333333333333333"},
               {12345678.5, "12345678.5"}};
  for (const auto& k : cases) {
    tb::Str255 out;
    FormatRealTextFixed(k.x, out, false);
    EXPECT_EQ(out.Str(), k.text);
  }
  // A space is the thousands separator here, so any grouping would show up as spaces in the
  // result.
  tb::SetNumberSeparators({',', ' '});
  tb::Str255 out;
  FormatRealTextFixed(12345678.5, out, true);
  EXPECT_EQ(out.Str(), "12345678,5");  // localised, never grouped
  FormatRealTextFixed(12345678.5, out, false);
  EXPECT_EQ(out.Str(), "12345678.5");
}

TEST_F(NumberText, FixedFormatWritersSwitchSeparatorsAndRestoreThem) {
  tb::SetNumberSeparators({',', '.'});
  {
    // The scope object sets '.' and ',' and its destructor brings back the earlier pair, so the
    // restore happens at the closing brace.
    tb::PointSeparatorsScope fixedFormat;
    tb::Str255 out;
    FormatRealTextTrim2(-1234.5, 1, 1, out);
    EXPECT_EQ(out.Str(), "-1,234.5");
  }
  EXPECT_EQ(tb::GetNumberSeparators(), (tb::NumberSeparators{',', '.'}));
  tb::Str255 out;
  FormatRealTextTrim2(-1234.5, 1, 1, out);
  EXPECT_EQ(out.Str(), "-1.234,5");
}

// The sign does not count as a digit: "-123.5" has three whole digits and gets no separator, while
// "-1234" has four and becomes "-1,234".
TEST_F(NumberText, LocaliseGroupsOnlyLongWholeParts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"-1234567.89", "-1,234,567.89"},
      {"-123.5", "-123.5"},
      {"1234", "1,234"},
      {"123", "123"},
      {"-1234", "-1,234"},
      {"", ""},
  };
  for (const auto& k : cases) {
    tb::Str255 t(k.in);
    LocaliseNumberText(t, true);
    EXPECT_EQ(t.Str(), k.out) << k.in;
  }
  tb::SetNumberSeparators({'.', '\0'});  // no grouping
  tb::Str255 t("1234567.5");
  LocaliseNumberText(t, true);
  EXPECT_EQ(t.Str(), "1234567.5");
}

// The in-place fixed text is the general one, with every pair of
// separators, on both sides of its limits (ties, carries into a new whole
// digit, negative zeros, values too large for it, non-numbers).
TEST_F(NumberText, AppendedFixedTextIsTheGeneralText) {
  // 999.9999995 at four digits rounds up to 1000.0000, so the whole part gains a digit and needs a
  // thousands separator it did not need before.
  const double values[] = {0.0,
                           -0.0,
                           -1e-9,
                           -0.0000004,
                           -0.0000005,
                           0.0000005,
                           0.0000015,
                           0.125,
                           -0.125,
                           2.675,
                           0.5,
                           -2.5,
                           999.9999995,
                           -999999.99999996,
                           1234.5,
                           -1234567.891,
                           123456789.123456789,
                           99999999.5,
                           1e9 + 0.5,
                           123456789012.5,
                           1e14,
                           1e15,
                           -3e15,
                           1e20,
                           1e300,
                           5e-324,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  // The last pair has '\0' for thousands, which covers the path without grouping.
  const tb::NumberSeparators separators[] = {tb::kPointSeparators, {',', '.'}, {'.', '\0'}};
  for (const tb::NumberSeparators sep : separators) {
    tb::SetNumberSeparators(sep);
    for (const std::int16_t digits : {0, 1, 3, 4, 6, 9, 14, 15, 20})
      for (const double x : values) {
        // The leading x shows that the call adds to the string and does not replace what is there.
        std::string appended = "x";
        AppendFixedRealTextTrim2(x, digits, appended);
        EXPECT_EQ(appended, "x" + RealTextTrim2(x, 1, digits))
            << x << " " << digits << " '" << sep.decimal << sep.thousands << "'";
      }
  }
}

// One input under a given separator pair. The out text is compared only when result is 0, so
// refused rows leave it empty.
struct ValidateCase {
  tb::NumberSeparators sep;
  const char* in;
  bool decimals, lenient;
  std::int16_t result;
  const char* out;  // the normalised text when valid
};

TEST_F(NumberText, ValidationTable) {
  const tb::NumberSeparators point{'.', ','}, comma{',', '.'};
  // Valid text comes out without grouping, with '.' as the decimal mark and a small e, whatever
  // pair was in force: "1.234,5" under the comma pair gives "1234.5". Lenient mode drops
  // characters instead of refusing them, so "12 m" becomes "12", and "1.5" without decimals
  // becomes "15", not "1". A sign is accepted in front but not behind.
  const ValidateCase cases[] = {
      {point, "1,234.5", true, false, 0, "1234.5"}, {point, "1.2.3", true, false, 4, ""},
      {point, "1.5e-3", true, false, 0, "1.5e-3"},  {point, "2E+5", true, false, 0, "2e+5"},
      {point, "12 m", true, false, 4, ""},          {point, "12 m", true, true, 0, "12"},
      {point, "1.5", false, false, 4, ""},          {point, "1.5", false, true, 0, "15"},
      {point, "-5", true, false, 0, "-5"},          {point, "5-", true, false, 4, ""},
      {point, "1e5e3", true, false, 4, ""},         {comma, "1.234,5", true, false, 0, "1234.5"},
      {comma, "-0,25", true, false, 0, "-0.25"},    {point, "", true, false, 0, ""},
  };
  for (const auto& k : cases) {
    tb::SetNumberSeparators(k.sep);
    tb::Str255 t(k.in);
    EXPECT_EQ(ValidateNumberText(t, k.decimals, k.lenient), k.result) << k.in;
    if (k.result == 0) {
      EXPECT_EQ(t.Str(), k.out) << k.in;
    }
  }
}

TEST_F(NumberText, ParsingTable) {
  // Empty text is a valid zero with error 0, whereas a lone "-" is an error. The value is 0 in
  // both cases, so callers must look at the error to tell them apart.
  const struct {
    tb::NumberSeparators sep;
    const char* in;
    double value;
    std::int16_t error;
  } reals[] = {
      {{'.', ','}, "12.5", 12.5, 0}, {{'.', ','}, "-1e3", -1000, 0}, {{'.', ','}, "", 0, 0},
      {{'.', ','}, "12.5x", 0, 4},   {{'.', ','}, "1,5", 0, 4},      {{',', '.'}, "1,5", 1.5, 0},
      {{'.', ','}, "abc", 0, 4},     {{'.', ','}, "-", 0, 4},
  };
  for (const auto& k : reals) {
    tb::SetNumberSeparators(k.sep);
    tb::Str255 t(k.in);
    // Starting from -1 proves that the parser writes the error on success too.
    std::int16_t error = -1;
    EXPECT_DOUBLE_EQ(NumberTextToReal(t, error), k.value) << k.in;
    EXPECT_EQ(error, k.error) << k.in;
  }
  tb::SetNumberSeparators(tb::kPointSeparators);

  // An exponent is allowed if the result is whole: "12e3" is 12000. The limit is that of 32 bits:
  // 2147483647 passes and "99999999999" is refused with value 0.
  const struct {
    const char* in;
    std::int32_t value;
    std::int16_t error;
  } ints[] = {
      {"42", 42, 0},      {"-17", -17, 0}, {"12.5", 0, 4},        {"", 0, 0},
      {"12e3", 12000, 0}, {"7x", 0, 4},    {"99999999999", 0, 4}, {"2147483647", 2147483647, 0},
  };
  for (const auto& k : ints) {
    std::int16_t error = -1;
    EXPECT_EQ(ParseIntegerText(tb::Str255(k.in), error), k.value) << k.in;
    EXPECT_EQ(error, k.error) << k.in;
  }

  // This form has no error output: it skips the grouping and the unit, and unreadable text simply
  // gives 0.
  EXPECT_DOUBLE_EQ(ParseRealText(tb::Str255("1,234.5 m")), 1234.5);
  EXPECT_DOUBLE_EQ(ParseRealText(tb::Str255("1.2.3")), 0);
  EXPECT_DOUBLE_EQ(ParseRealText(tb::Str255("")), 0);
  // Halves round away from zero on both sides, and a value beyond 32 bits is held at the largest
  // integer instead of being refused.
  EXPECT_EQ(ParseIntegerFromText(tb::Str255("2.5")), 3);
  EXPECT_EQ(ParseIntegerFromText(tb::Str255("-2.5")), -3);
  EXPECT_EQ(ParseIntegerFromText(tb::Str255("1e20")), 2147483647);
}

TEST_F(NumberText, RoundingAndPowersOfTen) {
  EXPECT_DOUBLE_EQ(RoundToDecimals(2.345678, 2), 2.35);
  EXPECT_DOUBLE_EQ(RoundToDecimals(-2.5, 0), -3);
  // Compares the magnitude with 10 to the power of minus n, strictly: 0.0009 is below 0.001,
  // -0.001 is not, and with n = -1 the bound is 10, so 5 passes.
  EXPECT_TRUE(LessThanPowerOfTen(0.0009, 3));
  EXPECT_FALSE(LessThanPowerOfTen(-0.001, 3));
  EXPECT_TRUE(LessThanPowerOfTen(5, -1));
}

TEST_F(NumberText, SeparatorsFromTheLocale) {
  // The flag tells whether the locale's pair differs from '.' and ',', not whether the pair in
  // force moved: the last three rows return true although they end where they started.
  const struct {
    tb::NumberSeparators locale;
    bool changed;
    tb::NumberSeparators after;
  } cases[] = {
      {{'.', ','}, false, {'.', ','}},
      {{',', '.'}, true, {',', '.'}},
      {{',', '\0'}, true, {',', '\0'}},
      {{',', ','}, true, {'.', ','}},  // both the same: back to '.' and ','
      {{'5', ','}, true, {'.', ','}},  // a digit is no separator
      {{'.', '-'}, true, {'.', ','}},
  };
  for (const auto& k : cases) {
    tb::SetNumberSeparators(tb::kPointSeparators);
    EXPECT_EQ(AdoptDecimalSeparators(k.locale), k.changed);
    EXPECT_EQ(tb::GetNumberSeparators(), k.after);
  }
}

std::uint32_t gFakeTicks = 1000;

TEST(TextHelpers, NumbersNamesAndCopies) {
  tb::Str255 t("n=");
  AppendIntegerText(-42, t);
  EXPECT_EQ(t.Str(), "n=-42");
  // Only one more character fits: all three digits would make 257, so the length stops at 255.
  tb::Str255 full(std::string(254, 'x'));
  AppendIntegerText(123, full);
  EXPECT_EQ(full.Length(), 255u);

  tb::Str15 s;
  CStringToStr15(s, "abcdefghijklmnopqrst");
  EXPECT_EQ(s.Str(), "abcdefghijklmno");
  CStringToStr15(s, nullptr);
  EXPECT_EQ(s.Str(), "");
  CStringToStr15(s, "Temp");
  // "Temp" leaves 11 of the 15 characters, which "Buffer01234" fills; the rest is dropped.
  AppendCStringToStr15(s, "Buffer0123456789");
  EXPECT_EQ(s.Str(), "TempBuffer01234");

  // The clock stands still, so the two names cannot differ by tick count alone.
  TickSource old = SetTickSource([] { return gFakeTicks; });
  tb::Str255 a, b;
  MakeTickNumberName(a);
  MakeTickNumberName(b);
  EXPECT_NE(a.Str(), b.Str());  // the same tick, still two names
  SetTickSource(old);

  // Both parts are halved while both are even: 4/16 goes to 2/8 and then 1/4, and 3/8 stops at
  // once. A zero numerator ends at 0/1, and a zero denominator leaves the pair alone.
  const struct {
    std::int32_t n, d, rn, rd;
  } fractions[] = {{4, 16, 1, 4}, {6, 8, 3, 4}, {3, 8, 3, 8}, {0, 8, 0, 1}, {5, 0, 5, 0}};
  for (const auto& f : fractions) {
    std::int32_t n = f.n, d = f.d;
    ReduceFractionByTwos(n, d);
    EXPECT_EQ(n, f.rn);
    EXPECT_EQ(d, f.rd);
  }
}

TEST(TextHelpers, TruncateWithEllipsis) {
  // Each character counts as 5 wide, so "Drawing" measures 35.
  TextWidthProc old =
      SetTextWidthProc([](const tb::Str255& s) { return std::int32_t(s.Length()) * 5; });
  tb::Str255 t("Drawing");
  EXPECT_EQ(TruncateTextWithEllipsis(t, 100), 35);  // narrower: unchanged
  EXPECT_EQ(t.Str(), "Drawing");
  // "Dra..." is six characters, exactly 30 wide. The result is the width when the text already
  // fits, but 0 once it has been cut.
  EXPECT_EQ(TruncateTextWithEllipsis(t, 30), 0);
  EXPECT_EQ(t.Str(), "Dra...");
  tb::Str255 u("Long");
  TruncateTextWithEllipsis(u, 2);  // nothing fits: only the ellipsis stays
  EXPECT_EQ(u.Str(), "...");
  SetTextWidthProc(old);
}

}  // namespace
