#include "core/drawing_colors.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawingColours, IndicesGiveTheirColours) {
  struct Case {
    std::int16_t index;
    tb::RGBColor colour;
  };
  const Case cases[] = {
      {1, {0xFFFF, 0, 0}},
      {-1, {0xFFFF, 0, 0}},  // a switched-off layer's colour
      {4, {0, 0xFFFF, 0xFFFF}},
      {6, {0xFFFF, 0, 0xFFFF}},
      {7, {0, 0, 0}},  // black on white paper
      {8, {0x7777, 0x7777, 0x7777}},
      {9, {0xAAAA, 0xAAAA, 0xAAAA}},
      {0, {0, 0, 0}},
      {256, {0, 0, 0}},
      {-300, {0, 0, 0}},
      {250, {0x1111, 0x1111, 0x1111}},
      {254, {0xCCCC, 0xCCCC, 0xCCCC}},
      {255, {0xFFFF, 0xFFFF, 0xFFFF}},
      {10, {0xFFFF, 0, 0}},  // the start of the hue circle, full value
  };
  for (const Case& c : cases) {
    tb::RGBColor out{1, 2, 3};
    DrawingIndexToColor(c.index, out);
    EXPECT_EQ(out, c.colour) << c.index;
  }
}

TEST(DrawingColours, TheHueCircleDarkensAndPalesWithTheLastDigit) {
  // Index 11: red at half saturation and value 61440.
  tb::RGBColor c;
  DrawingIndexToColor(11, c);
  EXPECT_EQ(c.red, 61440);
  EXPECT_NEAR(c.green, 61440 / 2, 2);
  EXPECT_EQ(c.green, c.blue);
  // Index 14: saturated red, four sixteenths darker.
  DrawingIndexToColor(14, c);
  EXPECT_EQ(c, (tb::RGBColor{65535 - 4 * 65535 / 16, 0, 0}));
  // Every tenth index is fully saturated and fully bright; the hue moves on.
  tb::RGBColor previous;
  DrawingIndexToColor(10, previous);
  for (std::int16_t n = 20; n <= 240; n += 10) {
    DrawingIndexToColor(n, c);
    const auto hi = std::max({c.red, c.green, c.blue});
    const auto lo = std::min({c.red, c.green, c.blue});
    EXPECT_EQ(hi, 65535) << n;
    EXPECT_EQ(lo, 0) << n;
    EXPECT_NE(c, previous) << n;
    previous = c;
  }
  DrawingIndexToColor(130, c);  // half way round: cyan-ish
  EXPECT_EQ(c.red, 0);
}

}  // namespace
