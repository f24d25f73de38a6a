#include <gtest/gtest.h>

#include "core/drawing_colors.h"

namespace {

struct IndexCase {
  std::int16_t index;
  tb::RGBColor colour;
  std::int16_t back;  // ColorToDrawingIndex of the colour
};

TEST(DwgColourMapping, IndexToColourAndBack) {
  const IndexCase cases[] = {
      {-1, {0xFFFF, 0, 0}, 1},             // a switched-off layer's index: its absolute value
      {0, {0, 0, 0}, 7},                   // by block: black
      {7, {0, 0, 0}, 7},                   // black on white paper, not white
      {8, {0x7777, 0x7777, 0x7777}, 252},  // not an inverse: 8 comes back as 252
      {9, {0xAAAA, 0xAAAA, 0xAAAA}, 253},
      {10, {0xFFFF, 0, 0}, 1},  // hue 0, full saturation and value
      // Half saturated and a sixteenth darker; its saturation comes back as
      // 32768, just above the pale limit, so the index is 10.
      {11, {61440, 30720, 30720}, 10},
      {256, {0, 0, 0}, 7},  // by layer: black
      {255, {0xFFFF, 0xFFFF, 0xFFFF}, 255},
      {250, {0x1111, 0x1111, 0x1111}, 250},
  };
  for (const auto& c : cases) {
    tb::RGBColor got{1, 2, 3};
    DrawingIndexToColor(c.index, got);
    EXPECT_EQ(got.red, c.colour.red) << c.index;
    EXPECT_EQ(got.green, c.colour.green) << c.index;
    EXPECT_EQ(got.blue, c.colour.blue) << c.index;
    EXPECT_EQ(ColorToDrawingIndex(got), c.back) << c.index;
  }
}

TEST(DwgColourMapping, ColourToIndex) {
  const struct {
    tb::RGBColor colour;
    std::int16_t index;
  } cases[] = {
      {{0xEEEE, 0xEEEE, 0xEEEE}, 255},  // pale grey joins white
      {{0x8000, 0, 0}, 14},             // a darker red: hue 10, shade 4, saturated
      {{0, 0, 0xFFFF}, 5},
      {{0xFFFF, 0, 0xFFFF}, 6},
      {{0x1234, 0x1234, 0x1234}, 19},  // an unlisted grey: hue part 10, shade 8, pale
  };
  for (const auto& c : cases) EXPECT_EQ(ColorToDrawingIndex(c.colour), c.index);
}

TEST(DwgColourMapping, EveryIndexGivesAnIndexInRange) {
  for (int i = -300; i <= 300; ++i) {
    tb::RGBColor c;
    DrawingIndexToColor(static_cast<std::int16_t>(i), c);
    const std::int16_t back = ColorToDrawingIndex(c);
    EXPECT_GE(back, 1) << i;
    EXPECT_LE(back, 255) << i;
  }
}

}  // namespace
