#include "platform/text/script_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/mac_roman.h"

namespace {

// The character sets of the scripts: known codes, whole texts both ways, and
// what a script cannot hold.
TEST(ScriptText, TextsOfEachScriptConvertBothWays) {
  struct Case {
    int script;
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      // Mac Greek: Α 0xB0, β 0xE2, γ 0xE7, ω 0xF6, ά 0xC0, Σ 0xAA.
      {tb::kGreekScript, "\xCE\x91\xCE\xB2\xCE\xB3 \xCF\x89\xCE\xAC\xCE\xA3",
       "\xB0\xE2\xE7 \xF6\xC0\xAA"},
      // Mac Cyrillic: Ж 0x86, у 0xF3, к 0xEA, ё 0xDE, я 0xDF, Ё 0xDD.
      {tb::kCyrillicScript, "\xD0\x96\xD1\x83\xD0\xBA \xD1\x91\xD1\x8F\xD0\x81",
       "\x86\xF3\xEA \xDE\xDF\xDD"},
      // Shift-JIS: 日 0x93FA, 本 0x967B, ア 0x8341, half-width ｱ 0xB1.
      {tb::kJapaneseScript, "\xE6\x97\xA5\xE6\x9C\xAC A\xE3\x82\xA2\xEF\xBD\xB1",
       "\x93\xFA\x96\x7B A\x83\x41\xB1"},
      // The other two-byte sets: 한국어, and 中文 in both Chinese scripts.
      {tb::kKoreanScript, "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "\xC7\xD1\xB1\xB9\xBE\xEE"},
      {tb::kSimpChineseScript, "\xE4\xB8\xAD\xE6\x96\x87 a", "\xD6\xD0\xCE\xC4 a"},
      {tb::kTradChineseScript, "\xE4\xB8\xAD\xE6\x96\x87 a", "\xA4\xA4\xA4\xE5 a"},
      {tb::kRomanScript, "Caf\xC3\xA9", "Caf\x8E"},
      // Windows 1255, in logical order: שָלום 1 (shin, qamats, lamed, vav,
      // final mem), the point a byte of its own.
      {tb::kHebrewScript, "\xD7\xA9\xD6\xB8\xD7\x9C\xD7\x95\xD7\x9D 1", "\xF9\xC8\xEC\xE5\xED 1"},
      // Windows 1256: سلام (seen, lam, alef, meem) and the Arabic comma.
      {tb::kArabicScript, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\xD8\x8C", "\xD3\xE1\xC7\xE3\xA1"},
      // Windows 874: สวัสดี, the vowel and tone marks bytes of their own.
      {tb::kThaiScript, "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5",
       "\xCA\xC7\xD1\xCA\xB4\xD5"},
      // ISCII: नमस्ते (na, ma, sa, virama, ta, vowel sign e), कि (the vowel
      // sign after its consonant, as stored), the digits १२ and the danda.
      {tb::kDevanagariScript,
       "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
       "\xE0\xA4\x95\xE0\xA4\xBF \xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xA4",
       "\xC6\xCC\xD7\xE8\xC2\xE1 \xB3\xDB \xF2\xF3\xEA"},
      // A letter with a nukta of its own code (ऩ 0xC7), and ज with the
      // nukta sign after it (the letter and the nukta byte 0xE9).
      {tb::kDevanagariScript, "\xE0\xA4\xA9\xE0\xA4\x9C\xE0\xA4\xBC", "\xC7\xBA\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(tb::Utf8ToScript(c.utf8, c.script), c.bytes);
    EXPECT_EQ(tb::ScriptToUtf8(c.bytes, c.script), c.utf8);
  }
  // What the script has no code for is replaced.
  EXPECT_EQ(tb::Utf8ToScript("a\xE6\x97\xA5"
                             "b",
                             tb::kGreekScript),
            "a?b");
  EXPECT_EQ(tb::Utf8ToScript("a\xCE\xB1"
                             "b",
                             tb::kCyrillicScript, '_'),
            "a_b");
  EXPECT_EQ(tb::Utf8ToScript("\xD0\x96", tb::kRomanScript), "?");
  EXPECT_EQ(tb::UnicodeToScriptChar(tb::kGreekScript, U'\u0416'), "");
  // Each right-to-left or Thai set holds none of the others' letters.
  EXPECT_EQ(tb::Utf8ToScript("\xD7\xA9\xD8\xB3\xE0\xB8\xAA", tb::kHebrewScript), "\xF9??");
  EXPECT_EQ(tb::Utf8ToScript("\xD7\xA9\xD8\xB3\xE0\xB8\xAA", tb::kArabicScript), "?\xD3?");
  EXPECT_EQ(tb::Utf8ToScript("\xD7\xA9\xD8\xB3\xE0\xB8\xAA", tb::kThaiScript), "??\xCA");
  // The Devanagari letters with a nukta that have no code of their own (क़
  // U+0958, ज़ U+095B) go out as the base letter and the nukta byte, and come
  // back as the letter and the nukta sign; Bengali ক and OM are not held.
  EXPECT_EQ(
      tb::Utf8ToScript("\xE0\xA5\x98\xE0\xA5\x9B\xE0\xA6\x95\xE0\xA5\x90", tb::kDevanagariScript),
      "\xB3\xE9\xBA\xE9??");
  EXPECT_EQ(tb::ScriptToUtf8("\xB3\xE9", tb::kDevanagariScript), "\xE0\xA4\x95\xE0\xA4\xBC");
}

// The script chosen for a text that comes from elsewhere: the first whose
// set holds all of it.
TEST(ScriptText, FirstScriptHoldingATextFollowsTheOrder) {
  const struct {
    const char* utf8;
    int script;
  } cases[] = {
      {"abc \xC3\xA9", tb::kRomanScript},
      {"\xCE\xB1\xCE\xB2", tb::kGreekScript},
      {"\xE6\x97\xA5", tb::kJapaneseScript},
      {"\xD7\xA9\xD7\x9C 12", tb::kHebrewScript},
      {"\xD8\xB3\xD9\x84", tb::kArabicScript},
      {"\xE0\xB8\xAA\xE0\xB8\xB1", tb::kThaiScript},
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", tb::kDevanagariScript},
      {"\xE0\xA5\x98 \xE0\xA5\xA7", tb::kDevanagariScript},  // क़ (held as क and nukta) १
      {"\xD7\xA9\xD8\xB3", -1},  // Hebrew and Arabic: no one set holds both
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(tb::FirstScriptHolding(c.utf8), c.script);
  }
}

// Every code of a single-byte script reads back as itself (the codes a
// Windows set leaves unnamed read as the replacement character), and the
// Roman script is Mac Roman byte for byte.
TEST(ScriptText, SingleByteScriptsKeepEveryCode) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  for (int script : {tb::kGreekScript, tb::kCyrillicScript, tb::kArabicScript}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(tb::Utf8ToScript(tb::ScriptToUtf8(all, script), script), all);
  }
  for (int script : {tb::kHebrewScript, tb::kThaiScript, tb::kDevanagariScript}) {
    SCOPED_TRACE(script);
    int named = 0;
    for (int c = 1; c < 256; ++c) {
      const char32_t cp = tb::ScriptCharToUnicode(script, static_cast<std::uint16_t>(c));
      if (cp == 0) continue;
      ++named;
      EXPECT_EQ(tb::UnicodeToScriptChar(script, cp), std::string(1, static_cast<char>(c)));
    }
    // ASCII and the Hebrew letters and points, the Thai letters and marks,
    // or the 83 Devanagari codes of ISCII.
    if (script == tb::kDevanagariScript)
      EXPECT_EQ(named, 127 + 83);
    else
      EXPECT_GT(named, 128 + 80);
  }
  // An unnamed code of Windows 874 reads as the replacement character.
  EXPECT_EQ(tb::ScriptToUtf8("a\xFC", tb::kThaiScript), "a\xEF\xBF\xBD");
  EXPECT_EQ(tb::ScriptToUtf8(all, tb::kRomanScript), tb::MacRomanToUtf8(all));
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(tb::ScriptCharToUnicode(tb::kRomanScript, static_cast<std::uint16_t>(c)),
              tb::MacRomanToUnicode(static_cast<std::uint8_t>(c)));
  // Scripts without a character set here read their bytes as Mac Roman.
  for (int script : {10, 30}) {  // Gurmukhi, and a number no script has
    EXPECT_EQ(tb::TextScriptOf(script), tb::kRomanScript);
    EXPECT_EQ(tb::ScriptToUtf8("\x8E", script), "\xC3\xA9");
  }
}

// Two-byte characters: the lead bytes, the character at an offset, and the
// boundaries a caret can stand at.
TEST(ScriptText, TwoByteCharactersAreNeverSplit) {
  EXPECT_TRUE(tb::IsLeadByte(tb::kJapaneseScript, 0x81));
  EXPECT_TRUE(tb::IsLeadByte(tb::kJapaneseScript, 0xE0));
  EXPECT_FALSE(tb::IsLeadByte(tb::kJapaneseScript, 0xB1));  // half-width katakana
  EXPECT_FALSE(tb::IsLeadByte(tb::kGreekScript, 0x93));
  EXPECT_FALSE(tb::IsLeadByte(tb::kRomanScript, 0x93));

  // "A日b": A, a two-byte character, b.
  const std::string text =
      "A\x93\xFA"
      "b";
  std::size_t i = 0;
  EXPECT_EQ(tb::NextScriptChar(tb::kJapaneseScript, text, i), 'A');
  EXPECT_EQ(tb::NextScriptChar(tb::kJapaneseScript, text, i), 0x93FA);
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(tb::ScriptCharToUnicode(tb::kJapaneseScript, 0x93FA), U'\u65E5');
  struct Boundary {
    std::size_t offset, atOrBefore, previous, next;
  };
  const Boundary cases[] = {
      {0, 0, 0, 1}, {1, 1, 0, 3}, {2, 1, 1, 3}, {3, 3, 1, 4}, {4, 4, 3, 4},
  };
  for (const Boundary& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(tb::CharBoundaryAtOrBefore(tb::kJapaneseScript, text, c.offset), c.atOrBefore);
    EXPECT_EQ(tb::PreviousCharBoundary(tb::kJapaneseScript, text, c.offset), c.previous);
    EXPECT_EQ(tb::NextCharBoundary(tb::kJapaneseScript, text, c.offset), c.next);
  }
  // A lead byte at the end, or before a byte that cannot trail it, is a
  // character of its own.
  const std::string damaged = "\x93\x0D\x93";
  i = 0;
  EXPECT_EQ(tb::NextScriptChar(tb::kJapaneseScript, damaged, i), 0x93);
  EXPECT_EQ(tb::NextScriptChar(tb::kJapaneseScript, damaged, i), 0x0D);
  EXPECT_EQ(tb::NextScriptChar(tb::kJapaneseScript, damaged, i), 0x93);
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(tb::ScriptCharToUnicode(tb::kJapaneseScript, 0x93), 0u);
}

}  // namespace
