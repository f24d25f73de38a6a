#include "core/byte_flips.h"

#include "platform/quickdraw/sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), std::uint8_t{1});
  return v;
}

// The byte ranges each flip reverses, as (offset, width) pairs; everything
// else must stay as it was.
struct FlipCase {
  const char* name;
  void (*flip)(void*);
  std::size_t size;
  std::vector<std::pair<std::size_t, std::size_t>> fields;
};

std::vector<std::pair<std::size_t, std::size_t>> Fields(std::size_t at, std::size_t width, int n,
                                                        std::size_t step = 0) {
  std::vector<std::pair<std::size_t, std::size_t>> f;
  for (int i = 0; i < n; ++i) f.push_back({at + i * (step ? step : width), width});
  return f;
}

template <class... V>
std::vector<std::pair<std::size_t, std::size_t>> Join(V... parts) {
  std::vector<std::pair<std::size_t, std::size_t>> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

TEST(ByteFlips, EveryFlipReversesExactlyItsFieldsAndTwiceIsIdentity) {
  const auto header = Join(Fields(4, 8, 4), Fields(38, 2, 1), Fields(48, 2, 1));
  const FlipCase cases[] = {
      {"FlipThreeReals", FlipThreeReals, 24, Fields(0, 8, 3)},
      {"FlipSixReals", FlipSixReals, 48, Fields(0, 8, 6)},
      {"FlipShortAndLong", FlipShortAndLong, 6, Join(Fields(0, 2, 1), Fields(2, 4, 1))},
      {"FlipElementHeader", FlipElementHeader, kElementHeaderSize, header},
      {"FlipSpaceHeader", FlipSpaceHeader, kElementHeaderSize,
       Join(header, Fields(86, 2, 5), Fields(96, 2, 1), Fields(98, 2, 3), Fields(104, 2, 3))},
      {"FlipSpaceRecord", FlipSpaceRecord, kSpaceRecordFlipSize,
       Join(header, Fields(86, 8, 1), Fields(94, 2, 2), Fields(98, 2, 3), Fields(104, 8, 3),
            Fields(130, 8, 3), Fields(156, 8, 3), Fields(182, 8, 6))},
  };
  for (const auto& k : cases) {
    const auto original = Counting(k.size + 4);  // four guard bytes after the record
    auto bytes = original;
    k.flip(bytes.data());
    auto expected = original;
    for (auto [at, width] : k.fields)
      for (std::size_t i = 0; i < width; ++i) expected[at + i] = original[at + width - 1 - i];
    EXPECT_EQ(bytes, expected) << k.name;
    k.flip(bytes.data());
    EXPECT_EQ(bytes, original) << k.name << " twice";
  }
}

TEST(ByteFlips, KnownValuesToKnownBytes) {
  double reals[3] = {1.0, -2.0, 0.5};
  FlipThreeReals(reals);
  const std::uint8_t one_be[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  const std::uint8_t minus_two_be[8] = {0xC0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&reals[0], one_be, 8), 0);
  EXPECT_EQ(std::memcmp(&reals[1], minus_two_be, 8), 0);

  std::uint8_t sl[6];
  const std::int16_t s = 0x1234;
  const std::int32_t l = 0x0A0B0C0D;
  std::memcpy(sl, &s, 2);
  std::memcpy(sl + 2, &l, 4);
  FlipShortAndLong(sl);
  const std::uint8_t want[6] = {0x12, 0x34, 0x0A, 0x0B, 0x0C, 0x0D};
  EXPECT_EQ(std::memcmp(sl, want, 6), 0);
}

TEST(ByteFlips, CountedTriplesUseTheCountAfterItsFlip) {
  // Count 2 in the other byte order, then two entries of three shorts and
  // two untouched bytes, then a guard entry that must not be touched.
  std::vector<std::uint8_t> b = {0x00, 0x02,                                      //
                                 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0xAA, 0xBB,  //
                                 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0xCC, 0xDD,  //
                                 0x00, 0x07, 0x00, 0x08, 0x00, 0x09, 0xEE, 0xFF};
  ASSERT_TRUE(FlipCountedShortTriples(b));
  const std::vector<std::uint8_t> want = {0x02, 0x00,                                      //
                                          0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0xAA, 0xBB,  //
                                          0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0xCC, 0xDD,  //
                                          0x00, 0x07, 0x00, 0x08, 0x00, 0x09, 0xEE, 0xFF};
  EXPECT_EQ(b, want);
}

TEST(ByteFlips, CountedTriplesRefuseACountBeyondTheBlock) {
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {},
      {0x00},
      {0x00, 0x02, 1, 2, 3, 4, 5, 6, 7, 8},  // room for one entry only
      {0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8},  // negative count
  };
  for (auto b : damaged) {
    const auto original = b;
    EXPECT_FALSE(FlipCountedShortTriples(b));
    EXPECT_EQ(b, original);
  }
}

std::uint32_t Code(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

TEST(FlipResourceLists, HintListsMenusAndUnknownTypes) {
  // One hint entry: two shorts and five strings ("ab", "", "c", "", "").
  std::vector<std::uint8_t> hls = {0x00, 0x01, 0x00, 0x10, 0x00, 0x20, 2,
                                   'a',  'b',  0,    1,    'c',  0,    0};
  ASSERT_TRUE(FlipResourceLists(tb::FlipDirection::kToHost, Code("HLS#"), hls));
  const std::vector<std::uint8_t> hlsWant = {0x01, 0x00, 0x10, 0x00, 0x20, 0x00, 2,
                                             'a',  'b',  0,    1,    'c',  0,    0};
  EXPECT_EQ(hls, hlsWant);

  // A list that claims more than it holds is left exactly as loaded.
  std::vector<std::uint8_t> cut = {0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 2, 'a', 'b', 0, 0, 0, 0};
  const auto cutOriginal = cut;
  EXPECT_FALSE(FlipResourceLists(tb::FlipDirection::kToHost, Code("HLS#"), cut));
  EXPECT_EQ(cut, cutOriginal);

  std::vector<std::uint8_t> menu = Counting(14);
  ASSERT_TRUE(FlipResourceLists(tb::FlipDirection::kToHost, Code("dtMN"), menu));
  EXPECT_EQ(menu[0], 2);
  EXPECT_EQ(menu[11], 11);
  EXPECT_EQ(menu[12], 13);  // past the six values
  std::vector<std::uint8_t> shortMenu = Counting(10);
  EXPECT_FALSE(FlipResourceLists(tb::FlipDirection::kToHost, Code("dtMT"), shortMenu));

  // Back to the file's order: the count is read as the host holds it, so a
  // list of two entries goes back exactly.
  const std::vector<std::uint8_t> two = {0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 1, 'a', 0, 0, 0,
                                         0,    0x01, 0x02, 0x03, 0x04, 0,    0, 0,   0, 0};
  std::vector<std::uint8_t> roundTrip = two;
  ASSERT_TRUE(FlipResourceLists(tb::FlipDirection::kToHost, Code("HLS#"), roundTrip));
  EXPECT_EQ(roundTrip[0], 0x02);
  EXPECT_EQ(roundTrip[12], 0x02);  // the second entry's first value swapped too
  ASSERT_TRUE(FlipResourceLists(tb::FlipDirection::kToFile, Code("HLS#"), roundTrip));
  EXPECT_EQ(roundTrip, two);

  // A type it does not know is left alone and sounds the alert beep; one it
  // knows to hold nothing to swap is silent.
  tb::ResetBeepCount();
  std::vector<std::uint8_t> rid = Counting(6), other = Counting(6);
  EXPECT_TRUE(FlipResourceLists(tb::FlipDirection::kToHost, Code("RID#"), rid));
  EXPECT_EQ(tb::BeepCount(), 0);
  EXPECT_TRUE(FlipResourceLists(tb::FlipDirection::kToHost, Code("XXXX"), other));
  EXPECT_EQ(tb::BeepCount(), 1);
  EXPECT_EQ(rid, Counting(6));
  EXPECT_EQ(other, Counting(6));
}

TEST(PrecisionScale, NineOrdersBelowTheSize) {
  const double pair[2] = {-3000, 20};
  EXPECT_DOUBLE_EQ(PrecisionScaleOfPair(pair), 1e-6);
  const double box[4] = {0, 10, 50, 210};  // 50 high, 200 wide
  EXPECT_DOUBLE_EQ(PrecisionScaleOfBox(box), 1e-7);
  const double p[2] = {0, 0}, q[2] = {600, 800};  // length 1000
  EXPECT_DOUBLE_EQ(PrecisionScaleOfSegment(p, q), 1e-6);
  const double half[2] = {0.5, 0};
  EXPECT_DOUBLE_EQ(PrecisionScaleOfPair(half), 1e-9);
  // An empty extent has no logarithm: the tolerance of size 1.
  const double zero[2] = {0, 0};
  EXPECT_DOUBLE_EQ(PrecisionScaleOfPair(zero), 1e-9);
  EXPECT_DOUBLE_EQ(PrecisionScaleOfSegment(p, p), 1e-9);
}

}  // namespace
