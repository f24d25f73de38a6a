// Colour conversions and pixel values.
#include <gtest/gtest.h>

#include "platform/quickdraw/color_conversion.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "qd_test_support.h"

namespace tb {
namespace {

// Converts colours between RGB and HSV in both directions within a few units, and checks that
// colours painted into offscreen worlds read back from the pixels as expected. The conversion test
// needs no port. The pixel tests build a World first, because SetCPixel, PaintRect and
// GetForeColor work on the current port. Black and white must survive exactly at the small depths,
// and pure red at 8 bits.
TEST(ColorConversion, HexconeTable) {
  struct Case {
    RGBColor rgb;
    HSVColor hsv;
  };
  const Case cases[] = {
      {{0xFFFF, 0, 0}, {0, 0xFFFF, 0xFFFF}},
      {{0xFFFF, 0xFFFF, 0}, {10923, 0xFFFF, 0xFFFF}},  // yellow at 1/6
      {{0, 0xFFFF, 0}, {21845, 0xFFFF, 0xFFFF}},
      {{0, 0, 0xFFFF}, {43690, 0xFFFF, 0xFFFF}},
      {{0x8000, 0x8000, 0x8000}, {0, 0, 0x8000}},  // greys have no saturation
      {{0, 0, 0}, {0, 0, 0}},
      {{0xFFFF, 0x8000, 0x8000}, {0, 32767, 0xFFFF}},
  };
  for (const auto& c : cases) {
    HSVColor hsv;
    RGB2HSV(&c.rgb, &hsv);
    EXPECT_NEAR(hsv.hue, c.hsv.hue, 2) << c.rgb.red << "," << c.rgb.green << "," << c.rgb.blue;
    EXPECT_NEAR(hsv.saturation, c.hsv.saturation, 2);
    EXPECT_EQ(hsv.value, c.hsv.value);
    // One step of hue moves a channel of a fully saturated colour by about 6 (65535 over a sixth
    // of 65536), so rounding costs up to 3 and a limit of 4 suffices.
    RGBColor back;
    HSV2RGB(&hsv, &back);
    EXPECT_NEAR(back.red, c.rgb.red, 4);  // hue is kept to 1/65535
    EXPECT_NEAR(back.green, c.rgb.green, 4);
    EXPECT_NEAR(back.blue, c.rgb.blue, 4);
  }
}

TEST(PixelValues, ThirtyTwoBitLayoutIsBlueGreenRed) {
  testing::World w(2, 1);
  // The two bytes of a channel are equal, so 0x2222 stored as 0x22 and widened by 0x101 returns
  // exactly 0x2222.
  const RGBColor c{0x1111, 0x2222, 0x3333};
  SetCPixel(0, 0, &c);
  const std::uint8_t* p = w.base();
  EXPECT_EQ(p[0], 0x33);  // blue
  EXPECT_EQ(p[1], 0x22);  // green
  EXPECT_EQ(p[2], 0x11);  // red
  RGBColor back;
  GetCPixel(0, 0, &back);
  EXPECT_EQ(back, c);
}

TEST(PixelValues, ClassicColoursAndIndexedDepths) {
  for (std::int16_t depth : {1, 2, 4, 8, 40}) {
    testing::World w(4, 1, depth);
    ForeColor(blackColor);
    Rect r{0, 0, 1, 1};
    PaintRect(&r);
    EXPECT_EQ(w.Color(0, 0), (RGBColor{0, 0, 0})) << depth;
    EXPECT_EQ(w.Color(1, 0), (RGBColor{0xFFFF, 0xFFFF, 0xFFFF})) << depth;
    RGBColor fg;
    GetForeColor(&fg);
    EXPECT_EQ(fg, (RGBColor{0, 0, 0}));
  }
  // Red on an 8-bit world finds the cube's pure red.
  testing::World w8(2, 1, 8);
  ForeColor(redColor);
  Rect r{0, 0, 1, 1};
  PaintRect(&r);
  EXPECT_EQ(w8.Color(0, 0), (RGBColor{0xFFFF, 0, 0}));
}

}  // namespace
}  // namespace tb
