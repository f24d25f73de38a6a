#include "shell/resource_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::int16_t IndexOf(const char (&s)[5]) {
  const tb::ResType t = (std::uint32_t(std::uint8_t(s[0])) << 24) |
                        (std::uint32_t(std::uint8_t(s[1])) << 16) |
                        (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint8_t(s[3]);
  for (std::size_t i = 0; i < kProgramResourceTypes.size(); ++i)
    if (kProgramResourceTypes[i] == t) return static_cast<std::int16_t>(i);
  return -1;
}

std::vector<std::uint8_t> Flipped(const char (&type)[5], std::vector<std::uint8_t> data) {
  EXPECT_EQ(
      HandleResourceType(0, IndexOf(type), static_cast<std::int32_t>(data.size()), data.data()), 1);
  return data;
}

TEST(ResourceTypes, TheListHoldsThirtyTypesInOrderEndedByZero) {
  EXPECT_EQ(IndexOf("VREL"), 0);
  EXPECT_EQ(IndexOf("CMNU"), 6);
  EXPECT_EQ(IndexOf("View"), 16);
  EXPECT_EQ(IndexOf("mem!"), 25);
  EXPECT_EQ(IndexOf("hmnu"), 29);
  EXPECT_EQ(kProgramResourceTypes[30], 0u);
}

TEST(ResourceTypes, ACommandMenuHasItsNumbersSwappedAndNoTextByteChanged) {
  // id 0x0102, width 3, height 4, proc 0x0A0B0C0D, enable 0x11223344,
  // title "Edit", items "Cut" (command 10) and "Copy" (command 11).
  const std::vector<std::uint8_t> file = {
      0x01, 0x02, 0x00, 0x03, 0x00, 0x04, 0x0A, 0x0B, 0x0C, 0x0D,
      0x11, 0x22, 0x33, 0x44, 4,    'E',  'd',  'i',  't',  // title: ends at 19
      3,    'C',  'u',  't',  0,    'X',  0,    0,        // 19..26, command at 27 is odd: fill byte
      0,                                                  // fill at 27
      0x00, 0x00, 0x00, 0x0A,                             // command 10 at 28
      4,    'C',  'o',  'p',  'y',  0,    'C',  0,    0,  // 32..40, next offset 41 is odd
      0,                                                  // fill at 41
      0x00, 0x00, 0x00, 0x0B,                             // command 11 at 42
      0};                                                 // end of items
  const std::vector<std::uint8_t> host = Flipped("CMNU", file);
  const std::vector<std::uint8_t> expected = {
      0x02, 0x01, 0x03, 0x00, 0x04, 0x00, 0x0D, 0x0C, 0x0B, 0x0A, 0x44, 0x33,
      0x22, 0x11, 4,    'E',  'd',  'i',  't',  3,    'C',  'u',  't',  0,
      'X',  0,    0,    0,    0x0A, 0x00, 0x00, 0x00, 4,    'C',  'o',  'p',
      'y',  0,    'C',  0,    0,    0,    0x0B, 0x00, 0x00, 0x00, 0};
  EXPECT_EQ(host, expected);
  // Back again: the file's bytes.
  EXPECT_EQ(Flipped("CMNU", host), file);
}

TEST(ResourceTypes, ACutShortCommandMenuIsSwappedOnlyAsFarAsItsBytesGo) {
  std::vector<std::uint8_t> data = {0, 1, 0, 2, 0,   3,   0, 0,   0,   4,   0,
                                    0, 0, 5, 2, 'A', 'B', 9, 'L', 'o', 'n', 'g'};  // item claims 9
  const std::vector<std::uint8_t> host = Flipped("CMNU", data);
  EXPECT_EQ(host[0], 1);
  EXPECT_EQ(std::vector<std::uint8_t>(host.begin() + 14, host.end()),
            std::vector<std::uint8_t>(data.begin() + 14, data.end()));
  EXPECT_EQ(Flipped("CMNU", std::vector<std::uint8_t>{1, 2}), (std::vector<std::uint8_t>{1, 2}));
}

TEST(ResourceTypes, SwapsOfTheTypesThatCarryNumbers) {
  struct Case {
    const char* type;
    std::vector<std::uint8_t> in, out;
  };
  const Case cases[] = {
      {"errs", {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 4, 3, 6, 5, 8, 7}},
      {"aedt", {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
      {"TxSt", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 4, 3, 6, 5, 8, 7, 10, 9, 11, 12}},
      {"mem!",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
       {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13, 20, 19, 18, 17, 21, 22}},
      {"mem!", {1, 2, 3, 4, 5, 6}, {4, 3, 2, 1, 5, 6}},  // short: complete values only
      // A hint list of two entries: there and back, with the count read in
      // the order the data is in.
      {"HLS#",
       {0, 2, 0, 0x10, 0, 0x20, 1, 'a', 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0},
       {2, 0, 0x10, 0, 0x20, 0, 1, 'a', 0, 0, 0, 0, 2, 1, 4, 3, 0, 0, 0, 0, 0}},
      // Unchanged: taken as they are, or reported.
      {"View", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {"icl4", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"ics#", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"VREL", {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    char type[5] = {c.type[0], c.type[1], c.type[2], c.type[3], 0};
    std::vector<std::uint8_t> data = c.in;
    HandleResourceType(0, IndexOf(reinterpret_cast<const char(&)[5]>(type)),
                       static_cast<std::int32_t>(data.size()), data.data());
    EXPECT_EQ(data, c.out) << c.type;
    HandleResourceType(1, IndexOf(reinterpret_cast<const char(&)[5]>(type)),
                       static_cast<std::int32_t>(data.size()), data.data());
    EXPECT_EQ(data, c.in) << c.type << " twice";
  }
}

TEST(ResourceTypes, BadArgumentsAreAnsweredWithoutTouchingAnything) {
  std::uint8_t byte = 7;
  EXPECT_EQ(HandleResourceType(0, -1, 1, &byte), 1);
  EXPECT_EQ(HandleResourceType(0, 30, 1, &byte), 1);
  EXPECT_EQ(HandleResourceType(0, 26, 4, nullptr), 1);
  EXPECT_EQ(byte, 7);
  EXPECT_EQ(ResourceTypeHookAddress(), &HandleResourceType);
}

}  // namespace
