#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core/layout.h"
#include "layout_fixture.h"

namespace {

using layout_test::LayOutFixture;

constexpr double kInch = 0.02540005;
constexpr double kFoot = 0.3048006;

// Every test runs under the point pair ('.' and ',') and the comma pair
// (',' and '.'). Texts are written for the point pair; the comma pair reads
// them with the two characters exchanged.
class LayOutLengths : public ::testing::TestWithParam<tb::NumberSeparators> {
 protected:
  void SetUp() override { tb::SetNumberSeparators(GetParam()); }

  std::string Local(std::string text) const {
    if (GetParam().decimal == '.') return text;
    for (char& c : text) c = c == '.' ? ',' : c == ',' ? '.' : c;
    return text;
  }

  LayOutFixture fixture_;
};

INSTANTIATE_TEST_SUITE_P(Separators, LayOutLengths,
                         ::testing::Values(tb::NumberSeparators{'.', ','},
                                           tb::NumberSeparators{',', '.'}),
                         [](const auto& info) {
                           return info.param.decimal == '.' ? std::string("Point")
                                                            : std::string("Comma");
                         });

TEST_P(LayOutLengths, FormatAndReadBackInTheEightSystems) {
  struct Case {
    std::int32_t system;
    double length;
    const char* text;
    double tolerance;  // how far the text read back may lie from the length
  };
  const Case cases[] = {
      {0, 1500, "1.50 Kms", 1e-9},
      {1, 1.0, "1.00 Mts", 1e-12},
      {1, 0.5, "0.50 Mts", 1e-12},
      {1, -0.3, "-0.30 Mts", 1e-12},
      {1, 0, "0.00 Mts", 0},
      {1, 1234.5, "1,234.50 Mts", 1e-9},
      {2, 0.5, "50.00 cm", 1e-12},
      {3, 0.0123, "12.30 mm", 1e-12},
      {4, 1.0, "3'-3.37\"", 0.005 * kInch},
      {4, 0.5, "1'-7.69\"", 0.005 * kInch},
      {4, 1.5, "4'-11.06\"", 0.005 * kInch},
      {4, -0.3, "-11.81\"", 0.005 * kInch},
      {4, -1.0, "-3'-3.37\"", 0.005 * kInch},
      {4, 0, "0\"", 0},
      // 12 international feet: the inches would show as 12.00, so they
      // carry into the feet as an exact whole foot does.
      {4, 3.6576, "12'", 0.005 * kInch},
      {4, 12 * kFoot, "12'", 1e-9},
      {5, 1.0, "3'-3 3/8\"", kInch / 16},
      {5, 0.5, "1'-7 5/8\"", kInch / 16},
      {5, 1.5, "4'-11\"", kInch / 16},
      {5, -0.3, "-11 3/4\"", kInch / 16},
      {5, -0.5 * kInch, "-1/2\"", 1e-12},
      {5, 0, "0'", 0},
      // 5 feet 11.95 inches: the fraction carry makes 12 inches, a foot.
      {5, 71.95 * kInch, "6'", kInch / 16},
      {5, 71.995 * kInch, "6'", kInch / 16},
      {6, 1.0, "39.37\"", 0.005 * kInch},
      {7, 1.0, "39 3/8\"", kInch / 16},
      {7, 0.5, "19 5/8\"", kInch / 16},
      {7, 1.5, "59\"", kInch / 16},
      {7, -0.3, "-11 3/4\"", kInch / 16},
      {7, 0, "0\"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "system " << c.system << ", length " << c.length);
    auto layout = LayOutFixture::TextLayOut(c.system);
    tb::Str255 text;
    layout->FormatLength(c.length, text);
    EXPECT_EQ(text.Str(), Local(c.text));
    EXPECT_NEAR(layout->ParseLength(text), c.length, c.tolerance + 1e-12);
  }

  // Without the unit-suffix switch only the feet-and-inch systems keep
  // their marks.
  layout_test::gFixturePreferences.unitSuffixes = false;
  const Case bare[] = {
      {1, 1.0, "1.00", 0}, {6, 1.0, "39.37", 0}, {4, 1.0, "3'-3.37\"", 0}, {7, 1.0, "39 3/8\"", 0}};
  for (const Case& c : bare) {
    auto layout = LayOutFixture::TextLayOut(c.system);
    tb::Str255 text;
    layout->FormatLength(c.length, text);
    EXPECT_EQ(text.Str(), Local(c.text)) << c.system;
  }

  // A system outside 0..7 leaves the text and reads as 0.
  auto outside = LayOutFixture::TextLayOut(8);
  tb::Str255 kept("kept");
  outside->FormatLength(1.0, kept);
  EXPECT_EQ(kept.Str(), "kept");
  tb::Str255 number("12");
  EXPECT_EQ(outside->ParseLength(number), 0);
}

TEST_P(LayOutLengths, TypedTextsReadAsLengths) {
  struct Case {
    std::int32_t system;
    const char* text;
    double metres;
  };
  const Case cases[] = {
      {0, "2", 2000},
      {1, "1.5 Mts", 1.5},
      {1, "-2.25", -2.25},
      {1, "no number", 0},
      {2, "12.5 cm", 0.125},
      {3, "7 mm", 0.007},
      {6, "12\"", 12 * kInch},
      // A bare number is inches; the feet are whole (5.6' is 6 feet).
      {4, "5", 5 * kInch},
      {4, "5'", 5 * kFoot},
      {4, "5'-6.5", 5 * kFoot + 6.5 * kInch},
      {4, "-5'6\"", -(5 * kFoot + 6 * kInch)},
      {4, "5.6'", 6 * kFoot},
      {5, "5'-6 1/2", 5 * kFoot + 6.5 * kInch},
      {5, "5'-1/2", 5 * kFoot + 0.5 * kInch},
      {5, "40 1/2", 40.5 * kInch},
      {5, "-3/4\"", -0.75 * kInch},
      {5, "6.6", 7 * kInch},  // whole inches in the fraction systems
      {7, "40 1/2\"", 40.5 * kInch},
      {7, "1'-1", 13 * kInch},
  };
  for (const Case& c : cases) {
    auto layout = LayOutFixture::TextLayOut(c.system);
    tb::Str255 text(Local(c.text));
    EXPECT_NEAR(layout->ParseLength(text), c.metres, 1e-9) << c.system << " " << c.text;
  }
}

// A plain decimal (grouped or not, with a unit mark or without) is read the
// short way, the same decimal with an exponent the exact way: both give the
// same double, bit for bit, in the four metric systems.
TEST_P(LayOutLengths, PlainMetricTextsReadAsTheExactReadingDoes) {
  std::mt19937_64 random(2024);
  std::uniform_int_distribution<std::int64_t> whole(-99999999, 99999999);
  std::uniform_int_distribution<int> decimals(0, 12);
  std::uniform_int_distribution<std::int64_t> digit(0, 9);
  for (std::int32_t system = 0; system <= 3; ++system) {
    auto layout = LayOutFixture::TextLayOut(system);
    for (int i = 0; i < 3000; ++i) {
      std::string text = std::to_string(whole(random));
      // Some with thousands separators, as the grouped read-outs give them.
      if (i % 3 == 0)
        for (std::size_t at = text.size(); at > 3 + (text[0] == '-' ? 1 : 0); at -= 3)
          text.insert(at - 3, 1, ',');
      const int d = decimals(random);
      if (d > 0) {
        text += '.';
        for (int k = 0; k < d; ++k) text += static_cast<char>('0' + digit(random));
      }
      // A unit mark is passed over the short way; an exponent takes the
      // exact way.
      tb::Str255 plain(Local(text + (i % 2 == 0 ? " Mts" : "")));
      tb::Str255 marked(Local(text + "e0"));
      const double a = layout->ParseLength(plain);
      const double b = layout->ParseLength(marked);
      ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << system << " " << text << " " << a << " " << b;
    }
  }
}

TEST_P(LayOutLengths, DimensionTexts) {
  struct Case {
    std::int32_t system;
    double length;
    std::int16_t precision;
    bool suffix;
    const char* text;
  };
  const Case cases[] = {
      {1, 0.75, 2, false, ".75"},
      {1, 0.75, 2, true, ".75 Mts"},
      {1, -0.75, 3, false, "-.750"},
      {1, 12.5, 1, false, "12.5"},
      {4, 0.5 * kInch, 2, false, ".50\""},
      {5, 1.0, 4, false, "3'-3 3/8\""},
      {5, 0.5 * kInch, 4, false, "1/2\""},
      {5, 13 * kInch, 4, false, "1'-1\""},
      {5, 12 * kInch, 4, false, "1'"},
      {5, 0, 4, false, ""},
      {5, -0.5 * kInch, 4, false, "-1/2\""},
      {7, 40.5 * kInch, 4, false, "40 1/2"},
      {7, 40.5 * kInch, 4, true, "40 1/2\""},
      {7, 0.25 * kInch, 3, true, "1/4\""},
  };
  for (const Case& c : cases) {
    auto layout = LayOutFixture::TextLayOut(c.system);
    layout->dimensionSuffix = c.suffix;
    layout->plainLengths = 1;
    tb::Str255 text("previous");
    layout->FormatLengthForDimension(c.length, text, c.precision);
    EXPECT_EQ(text.Str(), Local(c.text)) << c.system << " " << c.length;
    // The layout's own settings are back.
    EXPECT_EQ(layout->decimals, 2);
    EXPECT_EQ(layout->fractionPrecision, 4);
    EXPECT_EQ(layout->plainLengths, 1);
  }

  auto layout = LayOutFixture::TextLayOut(1);
  layout->dimensionSuffix = 1;
  tb::Str255 text;
  layout->FormatLengthWithUnitSystem(0.0123, text, 3, 1);
  EXPECT_EQ(text.Str(), Local("12.3 mm"));
  EXPECT_EQ(layout->unitSystem, 1);
}

TEST_P(LayOutLengths, LengthsBeyondThirtyTwoBitsOfFeetOrInchesShowTheLargestCount) {
  struct Case {
    std::int32_t system;
    double length;
    const char* text;
    const char* dimension;
  };
  const Case cases[] = {
      {4, 1e30, "2147483647'", "2147483647'"},
      {4, -1e30, "-2147483647'", "-2147483647'"},
      {4, 1e164, "2147483647'", "2147483647'"},
      {5, 1e30, "2147483647'", "2147483647'"},
      {5, -1e30, "-2147483647'", "-2147483647'"},
      {7, 1e30, "2147483647\"", "2147483647"},
      {7, -1e30, "-2147483647\"", "-2147483647"},
      // Just inside 32 bits the carry of the inch part still counts up.
      {4, (2147483646.0 + 11.99999 / 12) * kFoot, "2147483647'", "2147483647'"},
      {7, 2147483646.99 * kInch, "2147483647\"", "2147483647"},
  };
  for (const Case& c : cases) {
    auto layout = LayOutFixture::TextLayOut(c.system);
    tb::Str255 text;
    layout->FormatLength(c.length, text);
    EXPECT_EQ(text.Str(), Local(c.text)) << c.system << " " << c.length;
    layout->FormatLengthForDimension(c.length, text, 4);
    EXPECT_EQ(text.Str(), Local(c.dimension)) << c.system << " " << c.length;
  }
}

TEST_P(LayOutLengths, PointsAreasVolumesAndTheSmallUnit) {
  auto layout = LayOutFixture::TextLayOut(1);
  tb::Str255 text;
  layout->FormatPointXY({2.0, 0.5}, text);  // second first
  EXPECT_EQ(text.Str(), Local("0.50 Mts : 2.00 Mts"));

  struct Case {
    std::int32_t system;
    double value;
    std::int16_t power;
    const char* number;
    const char* words;
  };
  const Case cases[] = {
      {1, 12.5, 2, "12.500", " sq Mts."},
      {4, 12.5, 2, "134.548", " sq ft."},  // 12.5 m² in survey feet
      {0, 3e6, 2, "3.000", " sq Kms."},
      {2, 2, 3, "2,000,000.000", " cu cm."},
      {3, 1e-6, 3, "1,000.000", " cu mm."},
      {7, kInch * kInch, 2, "1.000", " sq in."},
      {9, 12.5, 2, "12.500", " sq "},
  };
  for (const Case& c : cases) {
    auto l = LayOutFixture::TextLayOut(c.system);
    l->FormatAreaOrVolume(c.value, c.power, text);
    EXPECT_EQ(text.Str(), Local(c.number) + c.words) << c.system;
  }

  std::int16_t decimals = 0;
  EXPECT_EQ(layout->SmallUnitForLayOut(text, decimals), 0.001);
  EXPECT_EQ(text.Str(), " mm");
  EXPECT_EQ(decimals, 1);
  auto feet = LayOutFixture::TextLayOut(4);
  EXPECT_EQ(feet->SmallUnitForLayOut(text, decimals), kInch);
  EXPECT_EQ(text.Str(), "\"");
  EXPECT_EQ(decimals, 4);
}

TEST_P(LayOutLengths, DisplayPrecisionFitsOnePixel) {
  struct Case {
    std::int32_t system;
    std::int32_t numberStyle;
    std::uint8_t fixed;
    double viewScale;
    std::int16_t decimals;
  };
  const Case cases[] = {
      // One pixel is 0.0353 m: 0 and 0.0 read back as nothing, 0.04 does,
      // and the count grows once more after the successful try.
      {1, 1, 0, 100, 3}, {1, 0, 0, 100, 4},  // floating numbers get one more
      {3, 1, 0, 100, 1},                     // 35.3 mm reads back with no decimals
      {1, 1, 1, 100, 5},                     // fixed precision: the preferred decimals
      {5, 1, 0, 100, 5},                     // fractions: the preferred decimals
      {6, 1, 0, 1, 3},                       // 0.0139 inches
  };
  for (const Case& c : cases) {
    auto layout = LayOutFixture::TextLayOut(c.system);
    layout->preferredDecimals = 5;
    layout->numberStyle = c.numberStyle;
    layout->fixedPrecision = c.fixed;
    layout->LayOutSetResolution({2834.640089291163, 2834.640089291163}, false);
    layout->LayOutSetZoomScale(c.viewScale, false);
    EXPECT_EQ(layout->decimals, c.decimals) << c.system << " " << c.numberStyle;
    EXPECT_EQ(layout->numberStyle, c.numberStyle);
  }
}

}  // namespace
