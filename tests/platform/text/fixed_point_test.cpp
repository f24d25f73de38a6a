/*
 * Checks conversions between doubles, whole numbers and fixed-point values with 16 fraction bits,
 * and the arithmetic on them. One table drives the conversion from reals, sample values including
 * both limits then go through a real and back, and the last test pins rounding, saturation and
 * division by zero.
 */
#include "platform/text/fixed_point.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using tb::Fixed;

TEST(FixedPoint, RealConversions) {
  struct Case {
    double x;
    Fixed fixed;
  };
  const Case cases[] = {
      {0.0, 0},
      {1.0, 0x00010000},
      {72.0, 0x00480000},  // a picture resolution
      {-1.5, -0x00018000},
      {1.0 / 65536, 1},
      {0.4 / 65536, 0},  // below half a step
      {0.5 / 65536, 1},  // halves away from zero
      {-0.5 / 65536, -1},
      {32767.99998, 0x7FFFFFFF},
      {40000.0, tb::kFixedMax},  // saturates
      {-40000.0, tb::kFixedMin},
      {std::numeric_limits<double>::infinity(), tb::kFixedMax},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tb::X2Fix(c.x), c.fixed) << c.x;
  EXPECT_EQ(tb::Fix2X(0x00018000), 1.5);
  EXPECT_EQ(tb::Fix2X(tb::kFixedMin), -32768.0);
  // Every Fixed survives the trip through a real.
  for (Fixed f : {Fixed{0}, Fixed{1}, Fixed{-1}, Fixed{0x12345678}, tb::kFixedMax, tb::kFixedMin}) {
    EXPECT_EQ(tb::X2Fix(tb::Fix2X(f)), f);
  }
}

TEST(FixedPoint, Arithmetic) {
  EXPECT_EQ(tb::Long2Fix(3), 0x00030000);
  EXPECT_EQ(tb::Long2Fix(-40000), tb::kFixedMin);
  EXPECT_EQ(tb::Fix2Long(0x00018000), 2);
  EXPECT_EQ(tb::Fix2Long(-0x00018000), -2);
  EXPECT_EQ(tb::FixRound(0x00014000), 1);
  // The largest value is just under 32768, but rounding it up would leave the 16-bit integer
  // range, so 32767 is expected.
  EXPECT_EQ(tb::FixRound(tb::kFixedMax), 32767);
  EXPECT_EQ(tb::FixMul(tb::X2Fix(1.5), tb::X2Fix(-2.25)), tb::X2Fix(-3.375));
  // 300 * 300 = 90000 is beyond the range, so the product pins at the maximum instead of wrapping.
  EXPECT_EQ(tb::FixMul(tb::Long2Fix(300), tb::Long2Fix(300)), tb::kFixedMax);
  // One third is 65536 / 3 = 21845.33 steps, which gives 21845, or 0x5555.
  EXPECT_EQ(tb::FixDiv(tb::Long2Fix(1), tb::Long2Fix(3)), 0x5555);
  EXPECT_EQ(tb::FixDiv(tb::Long2Fix(-5), 0), tb::kFixedMin);
  EXPECT_EQ(tb::FixDiv(tb::Long2Fix(5), 0), tb::kFixedMax);
  EXPECT_EQ(tb::FixRatio(30, 1), tb::Long2Fix(30));  // a frame rate
  EXPECT_EQ(tb::FixRatio(1, 2), 0x8000);
}

}  // namespace
