/*
 * Checks double-to-integer conversion in four variants, truncating or rounding to 32 or 16 bits,
 * by running one table of inputs through all of them. Out-of-range values pin at the nearest
 * limit, NaN gives 0, and halves round away from zero.
 */
#include "platform/text/real_to_integer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RealToInteger, TruncatesRoundsAndSaturates) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    std::int32_t truncLong, roundLong;
    std::int16_t truncShort, roundShort;
  };
  // The 32-bit minimum is spelled -2147483647 - 1 because 2147483648 does not fit a 32-bit int
  // before the minus applies.
  const Case cases[] = {
      {2.5, 2, 3, 2, 3},
      {-2.5, -2, -3, -2, -3},
      {-0.7, 0, -1, 0, -1},
      {2.4999, 2, 2, 2, 2},
      {40000.6, 40000, 40001, 32767, 32767},
      {-40000.6, -40000, -40001, -32768, -32768},
      {3e9, 2147483647, 2147483647, 32767, 32767},
      {-3e9, -2147483647 - 1, -2147483647 - 1, -32768, -32768},
      {2147483647.4, 2147483647, 2147483647, 32767, 32767},
      {kInf, 2147483647, 2147483647, 32767, 32767},
      {std::nan(""), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tb::TruncToLong(c.x), c.truncLong) << c.x;
    EXPECT_EQ(tb::RoundToLong(c.x), c.roundLong) << c.x;
    EXPECT_EQ(tb::TruncToShort(c.x), c.truncShort) << c.x;
    EXPECT_EQ(tb::RoundToShort(c.x), c.roundShort) << c.x;
  }
}

}  // namespace
