/*
 * Checks length-prefixed strings: byte 0 holds the length and the text follows, with both the
 * fixed-size types and the raw view clamped to the storage they have.
 */
#include "platform/text/pstring.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PString, StoresCutsAndZeroesTheRest) {
  tb::Str15 s("a long name that does not fit");
  EXPECT_EQ(s.Length(), 15u);
  EXPECT_EQ(s.View(), "a long name tha");
  s.Assign("ab");
  EXPECT_EQ(s.bytes[0], 2);
  EXPECT_EQ(s.View(), "ab");
  // Bytes 0 to 2 hold the length and "ab"; the longer earlier text must leave nothing after them.
  for (std::size_t i = 3; i < sizeof s.bytes; ++i) EXPECT_EQ(s.bytes[i], 0) << i;
  EXPECT_TRUE(tb::Str15().Empty());
  EXPECT_EQ(tb::Str31("x"), tb::Str31("x"));
  EXPECT_FALSE(tb::Str31("x") == tb::Str31("y"));
}

TEST(PString, DamagedLengthsNeverReadPastTheField) {
  tb::Str15 s;
  std::memset(s.bytes, 'z', sizeof s.bytes);
  s.bytes[0] = 200;  // as read from a damaged record
  EXPECT_EQ(s.Length(), 15u);
  EXPECT_EQ(s.View(), std::string(15, 'z'));

  const std::uint8_t raw[] = {9, 'a', 'b', 'c'};
  EXPECT_EQ(tb::PStringView(raw, sizeof raw), "abc");
  // Two bytes leave room for one character after the length byte, whatever the stored 9 says.
  EXPECT_EQ(tb::PStringView(raw, 2), "a");
  EXPECT_EQ(tb::PStringView(raw, 0), "");
  EXPECT_EQ(tb::PStringView(nullptr, 10), "");
}

}  // namespace
