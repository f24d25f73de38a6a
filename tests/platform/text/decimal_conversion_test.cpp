/*
 * Checks the conversions between doubles, decimal records and text in both directions. A real
 * becomes a record of sign, exponent and digits, and the record becomes text; reading goes the
 * other way, through a scan that also reports where the number stopped. Tables fix the edge cases:
 * ties, carries, signed zeros, infinities and broken input. Two random tests compare the direct
 * route to text with the route through a record and with the C library.
 */
#include "platform/text/decimal_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using tb::DecimalFormat;
using tb::DecimalRecord;
using tb::DecimalStyle;

constexpr auto kFixed = DecimalStyle::kFixed;
constexpr auto kFloating = DecimalStyle::kFloating;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DecimalConversion, RealToText) {
  struct Case {
    double x;
    DecimalStyle style;
    // Decimals after the point for the fixed style, significant digits for the floating one. A
    // negative count in the fixed style rounds to the left of the point: with -2, 1234.5 gives
    // 1200.
    int digits;
    const char* text;
  };
  const Case cases[] = {
      {2.5, kFixed, 3, "2.500"},
      {2.5, kFixed, 0, "3"},  // halves away from zero
      {-2.5, kFixed, 0, "-3"},
      {0.125, kFixed, 2, "0.13"},  // an exact tie in binary too
      {0.1, kFixed, 1, "0.1"},
      {1.005, kFixed, 2, "1.00"},  // 1.005 is 1.00499999999999989... as a double
      // Exact ties at other places, and a carry into a new place.
      {0.375, kFixed, 2, "0.38"},
      {-0.375, kFixed, 2, "-0.38"},
      {0.5, kFixed, 0, "1"},
      {9.5, kFixed, 0, "10"},
      {99.75, kFixed, 1, "99.8"},
      {-0.0625, kFixed, 3, "-0.063"},
      {1e14, kFixed, 0, "100000000000000"},
      // Near a tie the digits beyond the seventeenth decide.
      {0.15, kFixed, 1, "0.1"},  // 0.149999999999999994...
      {0.45, kFixed, 1, "0.5"},  // 0.450000000000000011...
      {1.0000000000000002, kFixed, 15, "1.000000000000000"},
      // More digits kept than seventeen.
      {0.1, kFloating, 20, "1.0000000000000000555e-1"},
      {-0.0001, kFixed, 2, "0.00"},  // no sign on a zero
      {-0.0, kFixed, 1, "0.0"},
      {0.0, kFixed, 0, "0"},
      {999.96, kFixed, 1, "1000.0"},
      {1234.5, kFixed, -2, "1200"},
      {49.0, kFixed, -2, "0"},
      {50.0, kFixed, -2, "100"},
      // At most 16 significant digits survive; the places after them are 0.
      {1.0 / 3.0, kFixed, 20, "0.33333333333333330000"},
      {12345678.123456789, kFixed, 10, "12345678.1234567900"},
      {123456789012345678.0, kFixed, 0, "123456789012345700"},
      {0.1, kFixed, 36, "0.100000000000000000000000000000000000"},
      {1e-40, kFixed, 36, "0.000000000000000000000000000000000000"},
      {2.5, kFloating, 3, "2.50e+0"},
      {-1234.5, kFloating, 2, "-1.2e+3"},
      {0.000123456, kFloating, 4, "1.235e-4"},
      {9.99, kFloating, 2, "1.0e+1"},
      {0.0, kFloating, 3, "0.00e+0"},
      {1e300, kFloating, 1, "1e+300"},
      {1e23, kFloating, 17, "9.9999999999999992e+22"},  // the double nearest 1e23
      {1e23, kFixed, 0, "99999999999999990000000"},
      {100.0, kFixed, 1, "100.0"},
      {5e-324, kFloating, 2, "4.9e-324"},
      {kInf, kFixed, 2, "INF"},
      {-kInf, kFloating, 2, "-INF"},
      {std::nan(""), kFixed, 2, "NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tb::RealToText(c.x, c.style, c.digits), c.text)
        << c.x << " style " << int(c.style) << " digits " << c.digits;
  }
}

// Fixed texts of few decimals take a shorter way; it gives the general
// conversion's text for every value, exact ties (values of few binary
// places) and values near the digits limit among them.
TEST(DecimalConversion, TheShortFixedTextsAreTheGeneralOnes) {
  // A fixed seed, so a failing value turns up again on the next run.
  std::mt19937_64 random(777);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> power(-12, 16);
  std::uniform_int_distribution<int> decimals(0, 15);
  std::uniform_int_distribution<std::int64_t> numerator(-2000000, 2000000);
  std::uniform_int_distribution<int> places(0, 12);
  for (int i = 0; i < 20000; ++i) {
    // Even rounds spread values over many sizes. Odd rounds divide an integer by a power of two,
    // which makes exact ties common: 5 with one place is 2.5.
    const double x = i % 2 == 0
                         ? mantissa(random) * std::pow(10.0, power(random))
                         : std::ldexp(static_cast<double>(numerator(random)), -places(random));
    const int d = decimals(random);
    const DecimalFormat f{kFixed, static_cast<std::int16_t>(d)};
    // Both sides use the same format, so a difference can come just from the shorter way taken by
    // RealToText.
    ASSERT_EQ(tb::RealToText(x, kFixed, d), tb::DecimalToText(f, tb::RealToDecimal(f, x)))
        << x << " with " << d;
  }
}

// The C library prints correctly rounded fixed texts; they agree with ours
// wherever the value is not an exact tie (which the library rounds to even)
// and keeps at most 16 significant digits.
TEST(DecimalConversion, FixedTextsAgreeWithTheCLibraryAwayFromTies) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> power(-8, 9);
  std::uniform_int_distribution<int> decimals(0, 6);
  int compared = 0;
  for (int i = 0; i < 5000; ++i) {
    double x = mantissa(random) * std::pow(10.0, power(random));
    int d = decimals(random);
    // From 1e9 on there are ten digits before the point, so five decimals keep the total at 15.
    if (std::fabs(x) >= 1e9) d = std::min(d, 5);  // at most 16 significant digits
    char exact[1200];
    // Prints enough places to show the exact binary value, so a tie can be told from a value that
    // is merely close to one. The values stay below 1e10, so the text fits the buffer.
    std::snprintf(exact, sizeof exact, "%.900f", std::fabs(x));
    // The digits that rounding to d decimals drops. A 5 followed by nothing but zeros is an exact
    // tie: 0.125 with two decimals leaves "5000...", and the value is skipped.
    std::string tail(std::strchr(exact, '.') + 1 + d);
    if (tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos) continue;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.*f", d, x);
    std::string want = expected;
    // The library writes "-0.00" for a small negative value, while RealToText puts no sign on a
    // zero.
    if (want.find_first_not_of("-0.") == std::string::npos && want[0] == '-') want.erase(0, 1);
    ASSERT_EQ(tb::RealToText(x, kFixed, d), want) << x << " with " << d;
    ++compared;
  }
  // Guards the filter above: if it began to skip many values, the test would otherwise pass while
  // comparing little.
  EXPECT_GT(compared, 4900);
}

TEST(DecimalConversion, RecordsOfReals) {
  struct Case {
    double x;
    DecimalFormat format;
    // Sign, exponent and digits, worth digits times ten to the exponent. Trailing zeros move into
    // the exponent, so -1200 is {1, 2, "12"}. Infinity and not-a-number carry "I" and "N" in place
    // of digits.
    DecimalRecord record;
  };
  const Case cases[] = {
      {2.5, {kFixed, 3}, {0, -1, "25"}},
      {-1200.0, {kFixed, 2}, {1, 2, "12"}},
      {0.0, {kFixed, 2}, {0, 0, "0"}},
      {-0.0, {kFixed, 2}, {1, 0, "0"}},
      {1.0 / 3.0, {kFixed, 36}, {0, -16, "3333333333333333"}},
      {123.456, {kFloating, 2}, {0, 1, "12"}},
      {kInf, {kFixed, 0}, {0, 0, "I"}},
      {std::nan(""), {kFixed, 0}, {0, 0, "N"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tb::RealToDecimal(c.format, c.x), c.record) << c.x;
  }
  EXPECT_EQ(tb::DecimalToReal({1, -3, "15"}), -0.015);
  // An exponent beyond the range of a double gives infinity, and one far below it gives zero, not
  // an error.
  EXPECT_EQ(tb::DecimalToReal({0, 400, "1"}), kInf);
  EXPECT_EQ(tb::DecimalToReal({0, -400, "1"}), 0.0);
  EXPECT_TRUE(std::signbit(tb::DecimalToReal({1, 0, "0"})));
  EXPECT_TRUE(std::isnan(tb::DecimalToReal({0, 0, "N"})));
  // Digits that are empty or hold a stray character make the record not-a-number instead of a
  // partial value.
  EXPECT_TRUE(std::isnan(tb::DecimalToReal({0, 0, ""})));
  EXPECT_TRUE(std::isnan(tb::DecimalToReal({0, 0, "1x"})));
  // A record with more decimals than asked is rounded when shown.
  EXPECT_EQ(tb::DecimalToText({kFixed, 2}, {0, -4, "12345"}), "1.23");
  // Leading zeros in the digits are harmless: the record is 0.95, a tie at one decimal that rounds
  // away from zero and carries into the units.
  EXPECT_EQ(tb::DecimalToText({kFixed, 1}, {0, -2, "0095"}), "1.0");
}

TEST(DecimalConversion, EveryRealSurvivesSeventeenDigits) {
  // Seventeen significant digits are enough to tell any two doubles apart. The list includes a
  // subnormal value and the largest finite double, where rounding on the way back is most
  // delicate.
  for (double x : {0.1, 1.0 / 3.0, -2.0 / 7.0, 1e-310, 1.7976931348623157e308, 123456.789}) {
    DecimalRecord d = tb::RealToDecimal({kFloating, 17}, x);
    EXPECT_EQ(tb::DecimalToReal(d), x);
    double back = 0;
    ASSERT_TRUE(tb::TextToReal(tb::DecimalToText({kFloating, 17}, d), back));
    EXPECT_EQ(back, x);
  }
}

TEST(DecimalConversion, TextToDecimal) {
  struct Case {
    const char* text;
    std::size_t index;
    // True while more typing could still make the text a number: "12e" may become "12e3", but
    // nothing added to "12 m" helps. The index stops before an unfinished exponent, so "12e" gives
    // 2.
    bool validPrefix;
    DecimalRecord record;
  };
  // The answer when no digit was read. "INF" also gives it, so the text written for an infinity is
  // not read back.
  const DecimalRecord none{0, 0, "N"};
  const Case cases[] = {
      {"12.5", 4, true, {0, -1, "125"}},
      {"-0.015", 6, true, {1, -3, "15"}},
      {"+7.", 3, true, {0, 0, "7"}},
      {".5", 2, true, {0, -1, "5"}},
      {"1200", 4, true, {0, 2, "12"}},
      {"  3", 3, true, {0, 0, "3"}},
      {"1.5e-3", 6, true, {0, -4, "15"}},
      {"2E+2", 4, true, {0, 2, "2"}},
      {"000", 3, true, {0, 0, "0"}},
      {"-0", 2, true, {1, 0, "0"}},
      {"12e", 2, true, {0, 0, "12"}},  // could still become a number
      {"12e+", 2, true, {0, 0, "12"}},
      {"-", 0, true, none},
      {"", 0, true, none},
      {".", 0, true, none},
      {"12 m", 2, false, {0, 0, "12"}},
      {"1.2.3", 3, false, {0, -1, "12"}},
      {"12ex", 2, false, {0, 0, "12"}},
      {"1,5", 1, false, {0, 0, "1"}},  // the point only: callers replace their separator
      {"abc", 0, false, none},
      {"INF", 0, false, none},
      {"nan", 0, false, none},
      {"1e99999999999", 13, true, {0, 1000000, "1"}},
  };
  for (const Case& c : cases) {
    // A huge exponent is still consumed to its last digit, but the record holds it at 1000000, so
    // it cannot overflow.
    tb::DecimalScan s = tb::TextToDecimal(c.text);
    EXPECT_EQ(s.index, c.index) << c.text;
    EXPECT_EQ(s.validPrefix, c.validPrefix) << c.text;
    EXPECT_EQ(s.record, c.record) << c.text;
  }
  tb::DecimalScan mid = tb::TextToDecimal("x=42;", 2);
  // The index counts from the start of the text, not from the position where the scan began.
  EXPECT_EQ(mid.index, 4u);
  EXPECT_FALSE(mid.validPrefix);
  EXPECT_EQ(mid.record, (DecimalRecord{0, 0, "42"}));
  // A start past the end is pulled back to the length, here 2.
  EXPECT_EQ(tb::TextToDecimal("12", 9).index, 2u);  // a start past the end
}

TEST(DecimalConversion, TextToRealNeedsOneWholeNumber) {
  double v = -1;
  EXPECT_TRUE(tb::TextToReal("1234.5", v));
  EXPECT_EQ(v, 1234.5);
  EXPECT_TRUE(tb::TextToReal("1e400", v));
  // Too large a number is still a whole number, so it is accepted as infinity, while the word
  // "INF" below is refused.
  EXPECT_EQ(v, kInf);
  // A long text of digits is read exactly, not digit by digit.
  EXPECT_TRUE(tb::TextToReal("0.1000000000000000000000000000000000000000001", v));
  EXPECT_EQ(v, 0.1);
  v = 7;
  for (const char* bad : {"", "12 m", "1.2.3", "12e", "-", "INF"}) {
    EXPECT_FALSE(tb::TextToReal(bad, v)) << bad;
    // A refused text leaves the caller's value untouched, so a default set beforehand survives.
    EXPECT_EQ(v, 7);
  }
}

TEST(DecimalConversion, RoundingToDecimals) {
  struct Case {
    double x;
    int decimals;
    double rounded;
  };
  const Case cases[] = {
      {1.23456, 4, 1.2346}, {-1.23456, 2, -1.23},
      {2.5, 0, 3.0},        {0.5, 0, 1.0},
      {1234.5, -2, 1200.0}, {0.1 + 0.2, 4, 0.3},
      {1e-9, 4, 0.0},       {123456789.123456789, 10, 123456789.1234568},
  };
  for (const Case& c : cases) {
    // Exact equality is meant: the result must be the double nearest to the rounded decimal, so
    // 0.1 + 0.2 comes back as 0.3 itself. The last case asks for ten decimals but keeps 16
    // significant digits, nine before the point and seven after.
    EXPECT_EQ(tb::RoundRealToDecimals(c.x, c.decimals), c.rounded) << c.x << " " << c.decimals;
  }
  EXPECT_EQ(tb::RoundRealToDecimals(kInf, 2), kInf);
  // Not-a-number is unequal even to itself, so it needs isnan instead of a comparison.
  EXPECT_TRUE(std::isnan(tb::RoundRealToDecimals(std::nan(""), 2)));
}

}  // namespace
