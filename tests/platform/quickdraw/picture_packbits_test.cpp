// PackBits, the packing of picture pixel rows: packing then unpacking gives
// the row back, packed runs are as short as the format allows, and damaged
// packed data is refused instead of overrunning the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/quickdraw/pict_packbits.h"

namespace tb {
namespace {

std::vector<std::uint8_t> Row(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<std::uint8_t> r;
  for (auto [value, count] : runs)
    r.insert(r.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(value));
  return r;
}

TEST(PicturePackBits, RoundTripsAndPacksRuns) {
  std::vector<std::uint8_t> ramp(300);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> row;
    std::size_t maxPacked;
  } cases[] = {
      {"one byte", Row({{5, 1}}), 2},
      {"run of 128", Row({{9, 128}}), 2},
      {"run of 129", Row({{9, 129}}), 4},
      {"run of 1000", Row({{0, 1000}}), 16},
      {"two equal bytes stay literal", Row({{1, 1}, {2, 2}, {3, 1}}), 5},
      {"literal then run", Row({{1, 1}, {2, 1}, {3, 1}, {4, 40}}), 6},
      {"no runs, 300 bytes", ramp, 303},
      {"128 literal bytes", std::vector<std::uint8_t>(ramp.begin(), ramp.begin() + 128), 129},
      {"runs between literals", Row({{1, 1}, {2, 1}, {7, 200}, {3, 1}, {4, 1}, {7, 3}}), 12},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> packed;
    PackBitsAppend(c.row, packed);
    // Packing appends: what the vector held stays in front.
    std::vector<std::uint8_t> after{0xAB, 0xCD};
    PackBitsAppend(c.row, after);
    ASSERT_EQ(after.size(), packed.size() + 2) << c.name;
    EXPECT_EQ(after[0], 0xAB);
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), after.begin() + 2)) << c.name;
    EXPECT_LE(packed.size(), c.maxPacked) << c.name;
    std::vector<std::uint8_t> back(c.row.size());
    ASSERT_TRUE(UnpackBits(packed, back)) << c.name;
    EXPECT_EQ(back, c.row) << c.name;
  }
}

// Three equal bytes anywhere in a literal stretch end it exactly there,
// whichever of eight positions the scan looks at together they fall on.
TEST(PicturePackBits, ARunOfThreeEndsALiteralWhereverItStarts) {
  constexpr std::size_t kLength = 40;
  for (std::size_t at = 0; at + 3 <= kLength; ++at) {
    std::vector<std::uint8_t> row(kLength);
    for (std::size_t i = 0; i < kLength; ++i) row[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(at), 3, std::uint8_t(0xEE));
    std::vector<std::uint8_t> packed;
    PackBitsAppend(row, packed);
    const std::size_t after = kLength - at - 3;
    const std::size_t expected = (at ? 1 + at : 0) + 2 + (after ? 1 + after : 0);
    EXPECT_EQ(packed.size(), expected) << "run at " << at;
    std::vector<std::uint8_t> back(row.size());
    ASSERT_TRUE(UnpackBits(packed, back)) << at;
    EXPECT_EQ(back, row) << at;
  }
}

// A run ends exactly at its first other byte, wherever that falls among the
// eight bytes the scan compares together; the next byte starts afresh.
TEST(PicturePackBits, ARunEndsAtItsFirstOtherByte) {
  for (int length = 3; length <= 140; ++length) {
    std::vector<std::uint8_t> row = Row({{0x5A, length}, {0x11, 1}, {0x22, 1}});
    std::vector<std::uint8_t> packed;
    PackBitsAppend(row, packed);
    std::vector<std::uint8_t> expected;
    for (int left = length; left > 0; left -= 128) {
      const int run = std::min(left, 128);
      if (run >= 3) {
        expected.push_back(static_cast<std::uint8_t>(1 - run));
        expected.push_back(0x5A);
      } else {
        // A remainder of one or two bytes goes literal with the two after.
        expected.push_back(static_cast<std::uint8_t>(run + 1));
        expected.insert(expected.end(), static_cast<std::size_t>(run), 0x5A);
        expected.insert(expected.end(), {0x11, 0x22});
      }
    }
    if (length % 128 == 0 || length % 128 >= 3) expected.insert(expected.end(), {1, 0x11, 0x22});
    EXPECT_EQ(packed, expected) << "run of " << length;
  }
}

TEST(PicturePackBits, DamagedDataIsRefused) {
  std::vector<std::uint8_t> out(8);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> packed;
    bool ok;
  } cases[] = {
      {"exact run", {0xF9, 7}, true},
      {"run past the row", {0xF0, 7}, false},
      {"literal past the row", {0x08, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
      {"literal cut short", {0x07, 1, 2, 3}, false},
      {"run without its byte", {0xF9}, false},
      {"nothing", {}, false},
      {"-128 is skipped", {0x80, 0xF9, 7}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(UnpackBits(c.packed, out), c.ok) << c.name;
  // Runs of 16-bit units repeat two bytes.
  std::vector<std::uint8_t> words(8);
  ASSERT_TRUE(UnpackWords(std::vector<std::uint8_t>{0xFD, 0x12, 0x34}, words));
  EXPECT_EQ(words, (std::vector<std::uint8_t>{0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34}));
  EXPECT_FALSE(UnpackWords(std::vector<std::uint8_t>{0xFC, 0x12, 0x34}, words));
}

}  // namespace
}  // namespace tb
