#include "platform/text/mac_roman.h"

#include "platform/text/mac_roman_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MacRoman, EveryByteSurvivesUtf8AndBack) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string utf8 = tb::MacRomanToUtf8(all);
  EXPECT_EQ(tb::Utf8ToMacRoman(utf8), all);
  for (int c = 0; c < 256; ++c) {
    auto code = static_cast<std::uint8_t>(c);
    EXPECT_EQ(tb::UnicodeToMacRoman(tb::MacRomanToUnicode(code)), c) << c;
  }
}

TEST(MacRoman, KnownCodes) {
  struct Case {
    std::uint8_t code;
    const char* utf8;
  };
  const Case cases[] = {
      {'A', "A"},
      {0x80, "\xC3\x84"},
      {0x8A, "\xC3\xA4"},
      {0xA5, "\xE2\x80\xA2"},
      {0xAA, "\xE2\x84\xA2"},
      {0xC9, "\xE2\x80\xA6"},
      {0xCA, "\xC2\xA0"},
      {0xDB, "\xE2\x82\xAC"},
      {0xDE, "\xEF\xAC\x81"},
      {0xF0, "\xEF\xA3\xBF"},
      {0xFF, "\xCB\x87"},
  };
  for (const Case& c : cases) {
    std::string one(1, static_cast<char>(c.code));
    EXPECT_EQ(tb::MacRomanToUtf8(one), c.utf8) << int(c.code);
    EXPECT_EQ(tb::Utf8ToMacRoman(c.utf8), one) << int(c.code);
  }
}

TEST(MacRoman, UnmappedAndMalformedInputBecomesReplacement) {
  struct Case {
    std::string utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"a\xE4\xB8\xAD"
       "b",
       "a?b"},                    // a CJK character has no code
      {"\xF0\x9F\x98\x80", "?"},  // nor has an emoji
      {"\xC3", "?"},              // cut sequence at the end
      {"\xC3"
       "A",
       "?A"},                   // lead byte without continuation
      {"\xC0\x80", "??"},       // overlong form of NUL
      {"\xED\xA0\x80", "???"},  // encoded surrogate
      {"\x80x", "?x"},          // stray continuation byte
      {"\xFF", "?"},
      {"Cafe\xCC\x81", "Caf\x8E"},  // e + combining acute
      {"A\xCC\x8A"
       "c\xCC\xA7",
       "\x81\x8D"},           // A + ring, c + cedilla
      {"Y\xCC\x88", "\xD9"},  // Y + diaeresis
      {"q\xCC\x81", "q?"},    // no accented q
      {"\xCC\x81"
       "e",
       "?e"},  // a mark with nothing before it
  };
  for (const Case& c : cases) EXPECT_EQ(tb::Utf8ToMacRoman(c.utf8), c.expected);
  EXPECT_EQ(tb::Utf8ToMacRoman("\xE4\xB8\xAD", '_'), "_");
  EXPECT_EQ(tb::UnicodeToMacRoman(0x00A4), -1);  // the old currency sign gave way to the euro
}

TEST(MacRoman, NamedCharacters) {
  struct Case {
    std::uint8_t code;
    char32_t cp;
  };
  const Case cases[] = {
      {tb::kDegreeChar, U'\u00B0'},       {tb::kTrademarkChar, U'\u2122'},
      {tb::kDiameterChar, U'\u00F8'},     {tb::kSquareRootChar, U'\u221A'},
      {tb::kDeltaChar, U'\u2206'},        {tb::kEllipsisChar, U'\u2026'},
      {tb::kNonBreakingSpace, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(tb::MacRomanToUnicode(c.code), c.cp) << int(c.code);
}

}  // namespace
