#include "platform/text/script_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
      // Mac Central European: Łódź (Ł 0xFC, ó 0x97, ź 0x90).
      {tb::kCentralEuroScript,
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\xFC\x97"
       "d\x90"},
      // GEORGIAN-PS: ქართ (0xD8 0xC0 0xD2 0xC8); ARMSCII-8: Հայ (0xD0 0xB3 0xDB)
      // and the Armenian full stop 0xA3.
      {tb::kGeorgianScript, "\xE1\x83\xA5\xE1\x83\x90\xE1\x83\xA0\xE1\x83\x97", "\xD8\xC0\xD2\xC8"},
      {tb::kArmenianScript, "\xD5\x80\xD5\xA1\xD5\xB5\xD6\x89", "\xD0\xB3\xDB\xA3"},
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
  // back as the letter and the nukta sign; Bengali ক is not held, and OM is
  // the pair of candrabindu and nukta.
  EXPECT_EQ(
      tb::Utf8ToScript("\xE0\xA5\x98\xE0\xA5\x9B\xE0\xA6\x95\xE0\xA5\x90", tb::kDevanagariScript),
      "\xB3\xE9\xBA\xE9?\xA1\xE9");
  EXPECT_EQ(tb::ScriptToUtf8("\xB3\xE9", tb::kDevanagariScript), "\xE0\xA4\x95\xE0\xA4\xBC");
}

// The other Indic scripts share the ISCII layout: a code stands for the
// character at Devanagari's place in the script's block. A few words of each
// (with a conjunct, a vowel sign, digits) go to the same codes their
// Devanagari twins have and come back; a letter with a nukta of its own code
// (Bengali য় 0xCE) keeps it, the others go out as base letter and nukta.
TEST(ScriptText, IndicScriptsShareTheIsciiLayout) {
  struct Case {
    int script;
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      // বাংলা, ক্ষ, য় (0xCE), ড with the nukta, ১২ and the danda all scripts
      // share.
      {tb::kBengaliScript,
       "\xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE "
       "\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7 \xE0\xA7\x9F \xE0\xA6\xA1\xE0\xA6\xBC "
       "\xE0\xA7\xA7\xE0\xA7\xA8\xE0\xA5\xA4",
       "\xCA\xDA\xA2\xD1\xDA \xB3\xE8\xD6 \xCE \xBF\xE9 \xF2\xF3\xEA"},
      // ਗੁਰਮੁਖੀ, ਪ੍ਰ, ਜ with the nukta, ੧੨.
      {tb::kGurmukhiScript,
       "\xE0\xA8\x97\xE0\xA9\x81\xE0\xA8\xB0\xE0\xA8\xAE\xE0\xA9\x81\xE0\xA8\x96"
       "\xE0\xA9\x80 \xE0\xA8\xAA\xE0\xA9\x8D\xE0\xA8\xB0 \xE0\xA8\x9C\xE0\xA8\xBC "
       "\xE0\xA9\xA7\xE0\xA9\xA8",
       "\xB5\xDD\xCF\xCC\xDD\xB4\xDC \xC8\xE8\xCF \xBA\xE9 \xF2\xF3"},
      // ગુજરાતી, ક્ષ, જ with the nukta, ૧૨.
      {tb::kGujaratiScript,
       "\xE0\xAA\x97\xE0\xAB\x81\xE0\xAA\x9C\xE0\xAA\xB0\xE0\xAA\xBE\xE0\xAA\xA4"
       "\xE0\xAB\x80 \xE0\xAA\x95\xE0\xAB\x8D\xE0\xAA\xB7 \xE0\xAA\x9C\xE0\xAA\xBC "
       "\xE0\xAB\xA7\xE0\xAB\xA8",
       "\xB5\xDD\xBA\xCF\xDA\xC2\xDC \xB3\xE8\xD6 \xBA\xE9 \xF2\xF3"},
      // ଓଡ଼ିଆ (ଡ and the nukta), କ୍ଷ, ୧୨.
      {tb::kOriyaScript,
       "\xE0\xAC\x93\xE0\xAC\xA1\xE0\xAC\xBC\xE0\xAC\xBF\xE0\xAC\x86 "
       "\xE0\xAC\x95\xE0\xAD\x8D\xE0\xAC\xB7 \xE0\xAD\xA7\xE0\xAD\xA8",
       "\xB0\xBF\xE9\xDB\xA5 \xB3\xE8\xD6 \xF2\xF3"},
      // தமிழ் (ழ at ऴ's place), க்ஷ, ௧௨.
      {tb::kTamilScript,
       "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D "
       "\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\xB7 \xE0\xAF\xA7\xE0\xAF\xA8",
       "\xC2\xCC\xDB\xD3\xE8 \xB3\xE8\xD6 \xF2\xF3"},
      // తెలుగు (the short e sign at ॆ's place), క్ష, ౧౨.
      {tb::kTeluguScript,
       "\xE0\xB0\xA4\xE0\xB1\x86\xE0\xB0\xB2\xE0\xB1\x81\xE0\xB0\x97\xE0\xB1\x81 "
       "\xE0\xB0\x95\xE0\xB1\x8D\xE0\xB0\xB7 \xE0\xB1\xA7\xE0\xB1\xA8",
       "\xC2\xE0\xD1\xDD\xB5\xDD \xB3\xE8\xD6 \xF2\xF3"},
      // ಕನ್ನಡ, ಕ್ಷ, ೧೨.
      {tb::kKannadaScript,
       "\xE0\xB2\x95\xE0\xB2\xA8\xE0\xB3\x8D\xE0\xB2\xA8\xE0\xB2\xA1 "
       "\xE0\xB2\x95\xE0\xB3\x8D\xE0\xB2\xB7 \xE0\xB3\xA7\xE0\xB3\xA8",
       "\xB3\xC6\xE8\xC6\xBF \xB3\xE8\xD6 \xF2\xF3"},
      // മലയാളം, ക്ക, ൧൨.
      {tb::kMalayalamScript,
       "\xE0\xB4\xAE\xE0\xB4\xB2\xE0\xB4\xAF\xE0\xB4\xBE\xE0\xB4\xB3\xE0\xB4\x82 "
       "\xE0\xB4\x95\xE0\xB5\x8D\xE0\xB4\x95 \xE0\xB5\xA7\xE0\xB5\xA8",
       "\xCC\xD1\xCD\xDA\xD2\xA2 \xB3\xE8\xB3 \xF2\xF3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(tb::TextScriptOf(c.script), c.script);
    EXPECT_EQ(tb::Utf8ToScript(c.utf8, c.script), c.bytes);
    EXPECT_EQ(tb::ScriptToUtf8(c.bytes, c.script), c.utf8);
  }

  // Letters with a nukta and no code of their own go out as the base letter
  // and the nukta byte, and come back as the two characters.
  const Case nuktaLetters[] = {
      {tb::kBengaliScript, "\xE0\xA7\x9C\xE0\xA7\x9D", "\xBF\xE9\xC0\xE9"},   // ড় ঢ়
      {tb::kGurmukhiScript, "\xE0\xA9\x99\xE0\xA9\x9E", "\xB4\xE9\xC9\xE9"},  // ਖ਼ ਫ਼
      {tb::kOriyaScript, "\xE0\xAD\x9D", "\xC0\xE9"},                         // ଢ଼
  };
  for (const Case& c : nuktaLetters) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(tb::Utf8ToScript(c.utf8, c.script), c.bytes);
  }
  EXPECT_EQ(tb::ScriptToUtf8("\xBF\xE9", tb::kBengaliScript), "\xE0\xA6\xA1\xE0\xA6\xBC");
  EXPECT_EQ(tb::ScriptToUtf8("\xB4\xE9", tb::kGurmukhiScript), "\xE0\xA8\x96\xE0\xA8\xBC");

  // What ISCII has no code for is left out: Bengali's AU length mark,
  // Gurmukhi tippi, Telugu ౘ, Malayalam's dot reph and chillu M, the
  // joiners on their own, and the archaic II and the circular virama
  // Malayalam has at the places of य़ and the nukta. The codes of letters a
  // script lacks (Tamil has no aspirates) name nothing.
  struct Lacked {
    int script;
    char32_t cp;
  };
  const Lacked lacked[] = {
      {tb::kBengaliScript, 0x09D7},   {tb::kGurmukhiScript, 0x0A70},
      {tb::kTeluguScript, 0x0C58},    {tb::kMalayalamScript, 0x0D4E},
      {tb::kMalayalamScript, 0x0D54}, {tb::kDevanagariScript, 0x200D},
      {tb::kBengaliScript, 0x200C},   {tb::kMalayalamScript, 0x0D5F},
      {tb::kMalayalamScript, 0x0D3C}, {tb::kTamilScript, 0x0915},
      {tb::kBengaliScript, 0x0B95},
  };
  for (const Lacked& l : lacked) {
    SCOPED_TRACE(testing::Message() << l.script << " U+" << std::hex << std::uint32_t(l.cp));
    EXPECT_EQ(tb::UnicodeToScriptChar(l.script, l.cp), "");
  }
  EXPECT_EQ(tb::ScriptCharToUnicode(tb::kTamilScript, 0xB4), 0u);  // ख's place
  EXPECT_EQ(tb::ScriptCharToUnicode(tb::kMalayalamScript, 0xE9), 0u);
  EXPECT_EQ(tb::ScriptCharToUnicode(tb::kMalayalamScript, 0xCE), 0u);
  EXPECT_EQ(tb::ScriptToUtf8("\xB4", tb::kTamilScript), "\xEF\xBF\xBD");
}

// The characters ISCII writes as a code and the nukta's: each goes out as
// its pair in every script whose block has it, reads back as itself, and is
// one character; the scripts without it have no code for it.
TEST(ScriptText, IsciiPairsAreOneCharacter) {
  struct Script {
    int script;
    char32_t block;
  };
  const Script scripts[] = {
      {tb::kDevanagariScript, 0x0900}, {tb::kBengaliScript, 0x0980}, {tb::kGurmukhiScript, 0x0A00},
      {tb::kGujaratiScript, 0x0A80},   {tb::kOriyaScript, 0x0B00},   {tb::kTamilScript, 0x0B80},
      {tb::kTeluguScript, 0x0C00},     {tb::kKannadaScript, 0x0C80}, {tb::kMalayalamScript, 0x0D00},
  };
  constexpr int D = tb::kDevanagariScript, B = tb::kBengaliScript, P = tb::kGurmukhiScript,
                G = tb::kGujaratiScript, O = tb::kOriyaScript, T = tb::kTamilScript,
                E = tb::kTeluguScript, K = tb::kKannadaScript, M = tb::kMalayalamScript;
  const struct {
    std::uint8_t first;
    char16_t place;  // in the script's block
    std::vector<int> holding;
  } pairs[] = {
      {0xA1, 0x50, {D, G, T}},              // OM
      {0xA6, 0x0C, {D, B, G, O, E, K, M}},  // vocalic L
      {0xA7, 0x61, {D, B, G, O, E, K, M}},  // vocalic LL
      {0xAA, 0x60, {D, B, G, O, E, K, M}},  // vocalic RR
      {0xDB, 0x62, {D, B, G, O, E, K, M}},  // vowel sign vocalic L
      {0xDC, 0x63, {D, B, G, O, E, K, M}},  // vowel sign vocalic LL
      {0xDF, 0x44, {D, B, G, O, E, K, M}},  // vowel sign vocalic RR
      {0xEA, 0x3D, {D, B, G, O, E, K, M}},  // avagraha
      {0xBF, 0x5C, {P}},                    // Gurmukhi RRA (ੜ)
  };
  for (const auto& p : pairs) {
    for (const Script& s : scripts) {
      const char32_t cp = s.block + p.place;
      SCOPED_TRACE(testing::Message() << s.script << " U+" << std::hex << std::uint32_t(cp));
      const bool held = std::find(p.holding.begin(), p.holding.end(), s.script) != p.holding.end();
      const std::string pair = {static_cast<char>(p.first), '\xE9'};
      std::size_t i = 0;
      const std::uint16_t code = tb::NextScriptChar(s.script, pair, i);
      if (!held) {
        // Two characters there (Devanagari's ड़ is ड and the nukta).
        EXPECT_EQ(i, 1u);
        continue;
      }
      EXPECT_EQ(tb::UnicodeToScriptChar(s.script, cp), pair);
      EXPECT_EQ(i, 2u);
      EXPECT_EQ(tb::ScriptCharToUnicode(s.script, code), cp);
      EXPECT_EQ(tb::ScriptCharJoiner(s.script, code), 0u);
      // Between a consonant (ka's code) and a digit (one's code).
      std::string utf8;
      for (const char32_t c : {char32_t(s.block + 0x15), cp, char32_t(s.block + 0x67)}) {
        if (c < 0x800) {
          utf8 += static_cast<char>(0xC0 | (c >> 6));
        } else {
          utf8 += static_cast<char>(0xE0 | (c >> 12));
          utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
      const std::string bytes = "\xB3" + pair + "\xF2";
      EXPECT_EQ(tb::Utf8ToScript(utf8, s.script), bytes);
      EXPECT_EQ(tb::ScriptToUtf8(bytes, s.script), utf8);
      EXPECT_EQ(tb::NextCharBoundary(s.script, bytes, 1), 3u);
      EXPECT_EQ(tb::PreviousCharBoundary(s.script, bytes, 3), 1u);
      EXPECT_EQ(tb::CharBoundaryAtOrBefore(s.script, bytes, 2), 1u);
    }
  }
  // A code with no pair meaning before the nukta's stays itself and the
  // nukta: candrabindu and nukta in Bengali, which has no OM, ka and nukta.
  EXPECT_EQ(tb::ScriptToUtf8("\xA1\xE9", tb::kBengaliScript), "\xE0\xA6\x81\xE0\xA6\xBC");
  EXPECT_EQ(tb::ScriptToUtf8("\xB3\xE9", tb::kTamilScript), "\xE0\xAE\x95\xEF\xBF\xBD");
  EXPECT_EQ(tb::NextCharBoundary(tb::kDevanagariScript, "\xB3\xE9", 0), 1u);
  // Devanagari ड़ stays ड and the nukta; Gurmukhi's ੜ is a letter of its own.
  EXPECT_EQ(tb::ScriptToUtf8("\xBF\xE9", tb::kDevanagariScript), "\xE0\xA4\xA1\xE0\xA4\xBC");
  // Two danda codes are the double danda, Devanagari's in every script, as the
  // danda is: one character, written and read back; "क ॥" and "ক ॥".
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.script);
    EXPECT_EQ(tb::UnicodeToScriptChar(s.script, 0x0965), "\xEA\xEA");
    EXPECT_EQ(tb::ScriptToUtf8("\xEA\xEA", s.script), "\xE0\xA5\xA5");
    EXPECT_EQ(tb::NextCharBoundary(s.script, "\xB3 \xEA\xEA", 2), 4u);
  }
  EXPECT_EQ(tb::Utf8ToScript("\xE0\xA4\x95 \xE0\xA5\xA5", tb::kDevanagariScript), "\xB3 \xEA\xEA");
  // Two dandas are written as the double danda; a third stands alone.
  EXPECT_EQ(tb::Utf8ToScript("\xE0\xA5\xA4\xE0\xA5\xA4\xE0\xA5\xA4", tb::kBengaliScript),
            "\xEA\xEA\xEA");
  EXPECT_EQ(tb::ScriptToUtf8("\xEA\xEA\xEA", tb::kBengaliScript), "\xE0\xA5\xA5\xE0\xA5\xA4");
  EXPECT_EQ(tb::FirstScriptHolding("\xE0\xA6\x95 \xE0\xA5\xA5"), tb::kBengaliScript);
}

// The virama twice is the explicit halant (virama and non-joiner), the
// virama and the nukta's code the soft halant (virama and joiner): Bengali
// khanda ta and the Malayalam chillus go out as their consonant and the soft
// halant and come back as that sequence, which the fonts draw as the letter.
TEST(ScriptText, IsciiHalantPairsKeepTheJoiners) {
  struct Case {
    int script;
    const char* utf8;
    std::string bytes;
    const char* back;  // nullptr: the text itself
  };
  const Case cases[] = {
      // क्‌ष and क्‍ष.
      {tb::kDevanagariScript, "\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8C\xE0\xA4\xB7",
       "\xB3\xE8\xE8\xD6", nullptr},
      {tb::kDevanagariScript, "\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7",
       "\xB3\xE8\xE9\xD6", nullptr},
      // ৎ and ত্‍.
      {tb::kBengaliScript, "\xE0\xA7\x8E", "\xC2\xE8\xE9", "\xE0\xA6\xA4\xE0\xA7\x8D\xE2\x80\x8D"},
      {tb::kBengaliScript, "\xE0\xA6\xA4\xE0\xA7\x8D\xE2\x80\x8D", "\xC2\xE8\xE9", nullptr},
      // ൺ ൻ ർ ൽ ൾ ൿ.
      {tb::kMalayalamScript, "\xE0\xB5\xBA", "\xC1\xE8\xE9",
       "\xE0\xB4\xA3\xE0\xB5\x8D\xE2\x80\x8D"},
      {tb::kMalayalamScript, "\xE0\xB5\xBB", "\xC6\xE8\xE9",
       "\xE0\xB4\xA8\xE0\xB5\x8D\xE2\x80\x8D"},
      {tb::kMalayalamScript, "\xE0\xB5\xBC", "\xCF\xE8\xE9",
       "\xE0\xB4\xB0\xE0\xB5\x8D\xE2\x80\x8D"},
      {tb::kMalayalamScript, "\xE0\xB5\xBD", "\xD1\xE8\xE9",
       "\xE0\xB4\xB2\xE0\xB5\x8D\xE2\x80\x8D"},
      {tb::kMalayalamScript, "\xE0\xB5\xBE", "\xD2\xE8\xE9",
       "\xE0\xB4\xB3\xE0\xB5\x8D\xE2\x80\x8D"},
      {tb::kMalayalamScript, "\xE0\xB5\xBF", "\xB3\xE8\xE9",
       "\xE0\xB4\x95\xE0\xB5\x8D\xE2\x80\x8D"},
      // A joiner not after a virama, a virama after the explicit halant's
      // joiner, and a second virama have no code.
      {tb::kDevanagariScript, "\xE0\xA4\x95\xE2\x80\x8D", "\xB3?", nullptr},
      {tb::kDevanagariScript, "\xE0\xA5\x8D\xE2\x80\x8C\xE2\x80\x8D", "\xE8\xE8?", nullptr},
      {tb::kDevanagariScript, "\xE0\xA5\x8D\xE2\x80\x8C\xE0\xA5\x8D", "\xE8\xE8\xE8", nullptr},
      {tb::kDevanagariScript, "\xE0\xA5\x8D\xE0\xA5\x8D", "\xE8?", nullptr},
      // Bengali's khanda ta is not Devanagari's.
      {tb::kDevanagariScript, "\xE0\xA7\x8E", "?", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(tb::Utf8ToScript(c.utf8, c.script), c.bytes);
    if (c.bytes.find('?') == std::string::npos) {
      EXPECT_EQ(tb::ScriptToUtf8(c.bytes, c.script), c.back ? c.back : c.utf8);
    }
  }
  // The halant pairs are one character each; a third virama is one of its own.
  const std::string viramas = "\xB3\xE8\xE8\xE8";
  EXPECT_EQ(tb::NextCharBoundary(tb::kDevanagariScript, viramas, 1), 3u);
  EXPECT_EQ(tb::NextCharBoundary(tb::kDevanagariScript, viramas, 3), 4u);
  EXPECT_EQ(tb::PreviousCharBoundary(tb::kDevanagariScript, viramas, 3), 1u);
  std::size_t i = 1;
  const std::uint16_t code = tb::NextScriptChar(tb::kMalayalamScript, viramas, i);
  EXPECT_EQ(tb::ScriptCharToUnicode(tb::kMalayalamScript, code), 0x0D4Du);
  EXPECT_EQ(tb::ScriptCharJoiner(tb::kMalayalamScript, code), 0x200Cu);
  EXPECT_EQ(tb::ScriptCharJoiner(tb::kJapaneseScript, 0xE8E9), 0u);
}

// A character typed after another: a joiner after a lone virama is the
// halant pair's second byte; a character that would make a pair with the one
// before has no bytes; everything else is its own bytes.
TEST(ScriptText, TypedCharactersFollowTheOneBefore) {
  const struct {
    int script;
    char32_t previous, cp;
    std::string bytes;
  } cases[] = {
      {tb::kDevanagariScript, 0x094D, 0x200D, "\xE9"},  // soft halant
      {tb::kDevanagariScript, 0x094D, 0x200C, "\xE8"},  // explicit halant
      {tb::kMalayalamScript, 0x0D4D, 0x200D, "\xE9"},
      {tb::kDevanagariScript, 0x0915, 0x200D, ""},           // a joiner after ka
      {tb::kDevanagariScript, 0, 0x200D, ""},                // after nothing typed
      {tb::kDevanagariScript, 0x0901, 0x093C, ""},           // would read as OM
      {tb::kDevanagariScript, 0x094D, 0x094D, ""},           // would read as the explicit halant
      {tb::kDevanagariScript, 0x0915, 0x093C, "\xE9"},       // ka and the nukta
      {tb::kDevanagariScript, 0x200C, 0x094D, "\xE8"},       // a virama after the pair
      {tb::kBengaliScript, 0x0995, 0x09CE, "\xC2\xE8\xE9"},  // khanda ta
      {tb::kDevanagariScript, 0x0915, 0x0950, "\xA1\xE9"},   // OM
      {tb::kGreekScript, 0x03B1, 0x03B2, "\xE2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << std::uint32_t(c.previous) << " " << std::uint32_t(c.cp));
    EXPECT_EQ(tb::ScriptCharAfter(c.script, c.previous, c.cp), c.bytes);
  }
}

// The script chosen for a text that comes from elsewhere: the first whose
// set holds all of it.
TEST(ScriptText, FirstScriptHoldingATextFollowsTheOrder) {
  const struct {
    const char* utf8;
    int script;
  } cases[] = {
      {"abc \xC3\xA9", tb::kRomanScript},
      // Polish, Czech and Hungarian letters Mac Roman lacks; a text also
      // holding a Spanish letter fits no one set.
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       tb::kCentralEuroScript},                                           // Łódź
      {"\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", tb::kCentralEuroScript},  // Žluťoučký
      {"Gy\xC5\x91r \xC3\xA9s \xC3\xBC", tb::kCentralEuroScript},         // Győr és ü
      {"\xC5\x81 \xC3\xB1", -1},
      {"\xE1\x83\xA5\xE1\x83\x90\xE1\x83\xA0\xE1\x83\x97\xE1\x83\xA3\xE1\x83\x9A\xE1\x83\x98 12",
       tb::kGeorgianScript},  // ქართული 12
      {"\xD5\x80\xD5\xA1\xD5\xB5\xD5\xA5\xD6\x80\xD5\xA5\xD5\xB6, (1)",
       tb::kArmenianScript},          // Հայերեն, (1)
      {"\xE1\x83\xA5 \xD5\x80", -1},  // Georgian and Armenian: no one set holds both // Ł ñ
      {"\xCE\xB1\xCE\xB2", tb::kGreekScript},
      {"\xE6\x97\xA5", tb::kJapaneseScript},
      {"\xD7\xA9\xD7\x9C 12", tb::kHebrewScript},
      {"\xD8\xB3\xD9\x84", tb::kArabicScript},
      {"\xE0\xB8\xAA\xE0\xB8\xB1", tb::kThaiScript},
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", tb::kDevanagariScript},
      {"\xE0\xA5\x98 \xE0\xA5\xA7", tb::kDevanagariScript},  // क़ (held as क and nukta) १
      {"\xE0\xA4\x95\xE0\xA5\xA4", tb::kDevanagariScript},   // क and the danda
      // The other Indic scripts, after Devanagari; the danda in any of them.
      {"\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7\xE0\xA5\xA4", tb::kBengaliScript},
      {"\xE0\xA7\x9C", tb::kBengaliScript},  // ড় (held as ড and nukta)
      {"\xE0\xA8\xAA\xE0\xA9\x8D\xE0\xA8\xB0 \xE0\xA9\x99", tb::kGurmukhiScript},
      {"\xE0\xAA\x95", tb::kGujaratiScript},
      {"\xE0\xAC\x95", tb::kOriyaScript},
      {"\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D", tb::kTamilScript},
      {"\xE0\xB0\x95", tb::kTeluguScript},
      {"\xE0\xB2\x95", tb::kKannadaScript},
      {"\xE0\xB4\x95", tb::kMalayalamScript},
      {"\xE0\xA6\x95\xE0\xAE\x95", -1},  // Bengali and Tamil: no one set holds both
      {"\xE0\xA6\x95\xE0\xA7\x97", -1},  // the AU length mark, which ISCII lacks
      // Characters ISCII writes as pairs: OM in the scripts that have it,
      // the Malayalam avagraha, and the letters written with the soft
      // halant (Bengali ৎ, Malayalam ൻ), which come back as their sequence.
      {"\xE0\xA5\x90", tb::kDevanagariScript},
      {"\xE0\xAB\x90", tb::kGujaratiScript},
      {"\xE0\xAF\x90", tb::kTamilScript},
      {"\xE0\xB4\xBD", tb::kMalayalamScript},
      {"\xE0\xA6\xA4\xE0\xA7\x8E", tb::kBengaliScript},
      {"\xE0\xB4\xAE\xE0\xB4\xB5\xE0\xB5\xBB", tb::kMalayalamScript},
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8C\xE0\xA4\xB7", tb::kDevanagariScript},
      // A nukta after candrabindu, or a virama after a virama, would read
      // back as OM or the explicit halant.
      {"\xE0\xA4\x81\xE0\xA4\xBC", -1},
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA5\x8D", -1},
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
  for (int script :
       {tb::kCentralEuroScript, tb::kGreekScript, tb::kCyrillicScript, tb::kArabicScript}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(tb::Utf8ToScript(tb::ScriptToUtf8(all, script), script), all);
  }
  const struct {
    int script;
    int named;  // codes beyond ASCII that name a character
  } sets[] = {
      {tb::kHebrewScript, 0},   {tb::kThaiScript, 0},       {tb::kDevanagariScript, 83},
      {tb::kBengaliScript, 70}, {tb::kGurmukhiScript, 68},  {tb::kGujaratiScript, 75},
      {tb::kOriyaScript, 72},   {tb::kTamilScript, 60},     {tb::kTeluguScript, 77},
      {tb::kKannadaScript, 76}, {tb::kMalayalamScript, 77},
  };
  for (const auto [script, isciiNamed] : sets) {
    SCOPED_TRACE(script);
    int named = 0;
    for (int c = 1; c < 256; ++c) {
      const char32_t cp = tb::ScriptCharToUnicode(script, static_cast<std::uint16_t>(c));
      if (cp == 0) continue;
      ++named;
      EXPECT_EQ(tb::UnicodeToScriptChar(script, cp), std::string(1, static_cast<char>(c)));
    }
    // ASCII and the Hebrew letters and points, the Thai letters and marks,
    // or the ISCII codes that name a character of the script.
    if (isciiNamed)
      EXPECT_EQ(named, 127 + isciiNamed);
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
  for (int script : {18, 30}) {  // Sinhala, and a number no script has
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
