#include "platform/fonts/shaped_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/fonts/text_mask.h"
#include "platform/text/script_text.h"
#include "tests/platform/fonts/fresh_font_table.h"

namespace shaped_text_test {

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The ink of a mask as a set of pixels relative to the pen.
using Pixels = std::vector<std::pair<int, int>>;
Pixels InkOf(const tb::TextMask& m, int shift = 0) {
  Pixels out;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (m.At(x, y) > 96) out.emplace_back(m.left + x + shift, m.top + y);
  return out;
}

// The glyphs are drawn in fonts of the scripts' ranges, whose numbers live
// in a table in the configuration folder: a fresh one for each test.
class ShapedText : public FreshFontTable {
 protected:
  static tb::FontSpec Spec(int script, std::int16_t size = 32) {
    tb::FontSpec s;
    s.font = tb::FontNumberInScript("DejaVu Sans", script);
    s.size = size;
    return s;
  }
  // The text (UTF-8) in the script's character set, drawn.
  static tb::TextMask Draw(const tb::FontSpec& spec, int script, std::string_view utf8) {
    return tb::RenderTextMask(spec, Bytes(tb::Utf8ToScript(utf8, script)));
  }
};

// A Hebrew word is stored first letter first and drawn right to left: shin
// then vav comes out as vav at the pen and shin after it, exactly the two
// letters drawn one after the other in that order.
TEST_F(ShapedText, HebrewRunsRightToLeft) {
  const tb::FontSpec spec = Spec(tb::kHebrewScript);
  ASSERT_NE(spec.font, 0);
  const std::string_view shin = "\xD7\xA9", vav = "\xD7\x95";
  const tb::TextMask word = Draw(spec, tb::kHebrewScript, std::string(shin) + std::string(vav));
  const tb::TextMask s = Draw(spec, tb::kHebrewScript, shin);
  const tb::TextMask v = Draw(spec, tb::kHebrewScript, vav);
  ASSERT_FALSE(s.Empty());
  ASSERT_FALSE(v.Empty());
  EXPECT_EQ(word.advanceH, s.advanceH + v.advanceH);

  Pixels visual = InkOf(v);
  for (const auto& p : InkOf(s, static_cast<int>(v.advanceH))) visual.push_back(p);
  Pixels logical = InkOf(s);
  for (const auto& p : InkOf(v, static_cast<int>(s.advanceH))) logical.push_back(p);
  std::sort(visual.begin(), visual.end());
  std::sort(logical.begin(), logical.end());
  Pixels drawn = InkOf(word);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, visual);
  EXPECT_NE(drawn, logical);

  // Digits inside Hebrew keep their own order: "12" after the word reads
  // left to right, left of the word.
  const tb::ShapedRun run =
      tb::ShapeText(spec, Bytes(tb::Utf8ToScript("\xD7\xA9 12", tb::kHebrewScript)));
  ASSERT_EQ(run.glyphs.size(), 4u);
  EXPECT_LT(run.glyphs[0].pen, run.glyphs[1].pen);
  EXPECT_EQ(run.glyphs[3].pen + (static_cast<std::int64_t>(s.advanceH) << 16), run.advance);
}

// Arabic letters join: seen and lam drawn as one word are their joined
// forms, not the isolated letters side by side, and the measured width is
// the drawn width.
TEST_F(ShapedText, ArabicLettersJoin) {
  const tb::FontSpec spec = Spec(tb::kArabicScript);
  const std::string_view seen = "\xD8\xB3", lam = "\xD9\x84";
  const tb::TextMask word = Draw(spec, tb::kArabicScript, std::string(seen) + std::string(lam));
  const tb::TextMask s = Draw(spec, tb::kArabicScript, seen);
  const tb::TextMask l = Draw(spec, tb::kArabicScript, lam);
  // Isolated letters side by side, right to left: lam at the pen, seen after.
  Pixels apart = InkOf(l);
  for (const auto& p : InkOf(s, static_cast<int>(l.advanceH))) apart.push_back(p);
  std::sort(apart.begin(), apart.end());
  Pixels drawn = InkOf(word);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_NE(drawn, apart);
  EXPECT_LT(word.advanceH, s.advanceH + l.advanceH);  // joined forms are narrower
  const std::string bytes =
      tb::Utf8ToScript(std::string(seen) + std::string(lam), tb::kArabicScript);
  EXPECT_EQ(tb::TextAdvance(spec, Bytes(bytes)), static_cast<std::int32_t>(word.advanceH));
  EXPECT_EQ(tb::TextRunAdvance(spec, Bytes(bytes)),
            static_cast<std::int64_t>(word.advanceH * 65536));
}

// A Thai vowel mark sits over its base and takes no room; the family that
// lacks Thai letters falls back to one that has them.
TEST_F(ShapedText, ThaiMarksStackOnTheirBase) {
  const tb::FontSpec spec = Spec(tb::kThaiScript);
  const std::string_view so = "\xE0\xB8\xAA", ii = "\xE0\xB8\xB5";  // ส, sara ii
  const tb::TextMask base = Draw(spec, tb::kThaiScript, so);
  const tb::TextMask both = Draw(spec, tb::kThaiScript, std::string(so) + std::string(ii));
  EXPECT_EQ(both.advanceH, base.advanceH);
  EXPECT_LT(both.top, base.top);  // the mark's ink rises above the letter
  EXPECT_LE(both.left + both.width, base.left + base.width + 2);
  const tb::ShapedRun run = tb::ShapeText(
      spec, Bytes(tb::Utf8ToScript(std::string(so) + std::string(ii), tb::kThaiScript)));
  ASSERT_EQ(run.glyphs.size(), 2u);
  for (const tb::ShapedGlyph& g : run.glyphs) EXPECT_NE(g.index, 0u);  // no empty boxes
}

// Devanagari in a family without its letters is drawn in the family
// fontconfig finds for Hindi: क्ष (ka, virama, ssa) joins into fewer glyphs
// than its three characters, and the vowel sign of कि, stored after its
// consonant, is drawn before it (the two are one cluster of the text).
TEST_F(ShapedText, DevanagariJoinsConjunctsAndPlacesVowelSigns) {
  const tb::FontSpec spec = Spec(tb::kDevanagariScript);
  ASSERT_NE(spec.font, 0);
  const std::string ksha =
      tb::Utf8ToScript("\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", tb::kDevanagariScript);
  ASSERT_EQ(ksha, "\xB3\xE8\xD6");
  const tb::ShapedRun conjunct = tb::ShapeText(spec, Bytes(ksha));
  ASSERT_FALSE(conjunct.glyphs.empty());
  EXPECT_LT(conjunct.glyphs.size(), 3u);
  for (const tb::ShapedGlyph& g : conjunct.glyphs) {
    EXPECT_NE(g.index, 0u);  // no empty boxes
    EXPECT_TRUE(g.fromFallback);
  }
  EXPECT_EQ(tb::TextAdvance(spec, Bytes(ksha)), static_cast<std::int32_t>(conjunct.advance >> 16));

  const std::string ki = tb::Utf8ToScript("\xE0\xA4\x95\xE0\xA4\xBF", tb::kDevanagariScript);
  ASSERT_EQ(ki, "\xB3\xDB");
  const tb::ShapedRun run = tb::ShapeText(spec, Bytes(ki));
  ASSERT_EQ(run.glyphs.size(), 2u);
  // The consonant's glyph comes second, the sign's before it.
  const tb::ShapedRun ka = tb::ShapeText(spec, Bytes("\xB3"));
  ASSERT_EQ(ka.glyphs.size(), 1u);
  EXPECT_NE(run.glyphs[0].index, ka.glyphs[0].index);
  EXPECT_EQ(run.glyphs[1].index, ka.glyphs[0].index);
  EXPECT_LT(run.glyphs[0].pen, run.glyphs[1].pen);
  const tb::TextMask drawn = Draw(spec, tb::kDevanagariScript, "\xE0\xA4\x95\xE0\xA4\xBF");
  EXPECT_FALSE(drawn.Empty());
}

// The other Indic scripts take the same path: in a family without their
// letters each is drawn in the family fontconfig finds for its language, and
// a conjunct (consonant, virama, consonant) joins into fewer glyphs than its
// three characters, none of them an empty box.
TEST_F(ShapedText, IndicConjunctsJoinInTheFallbackFace) {
  const struct {
    int script;
    const char* language;
    const char* conjunct;
  } cases[] = {
      {tb::kBengaliScript, "bn", "\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7"},    // ক্ষ
      {tb::kGurmukhiScript, "pa", "\xE0\xA8\xAA\xE0\xA9\x8D\xE0\xA8\xB0"},   // ਪ੍ਰ
      {tb::kGujaratiScript, "gu", "\xE0\xAA\x95\xE0\xAB\x8D\xE0\xAA\xB7"},   // ક્ષ
      {tb::kOriyaScript, "or", "\xE0\xAC\x95\xE0\xAD\x8D\xE0\xAC\xB7"},      // କ୍ଷ
      {tb::kTamilScript, "ta", "\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\xB7"},      // க்ஷ
      {tb::kTeluguScript, "te", "\xE0\xB0\x95\xE0\xB1\x8D\xE0\xB0\xB7"},     // క్ష
      {tb::kKannadaScript, "kn", "\xE0\xB2\x95\xE0\xB3\x8D\xE0\xB2\xB7"},    // ಕ್ಷ
      {tb::kMalayalamScript, "ml", "\xE0\xB4\x95\xE0\xB5\x8D\xE0\xB4\x95"},  // ക്ക
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_TRUE(tb::IsShapedScript(c.script));
    EXPECT_STREQ(tb::ShapedScriptLanguage(c.script), c.language);
    const tb::FontSpec spec = Spec(c.script);
    ASSERT_NE(spec.font, 0);
    const std::string bytes = tb::Utf8ToScript(c.conjunct, c.script);
    ASSERT_EQ(bytes.size(), 3u);
    const tb::ShapedRun run = tb::ShapeText(spec, Bytes(bytes));
    ASSERT_FALSE(run.glyphs.empty());
    EXPECT_LT(run.glyphs.size(), 3u);
    for (const tb::ShapedGlyph& g : run.glyphs) {
      EXPECT_NE(g.index, 0u);
      EXPECT_TRUE(g.fromFallback);
    }
    EXPECT_EQ(tb::TextAdvance(spec, Bytes(bytes)), static_cast<std::int32_t>(run.advance >> 16));
    EXPECT_FALSE(Draw(spec, c.script, c.conjunct).Empty());
  }
}

// ISCII's halant pairs shape with their joiners: the explicit halant keeps
// a visible virama where the consonants would join, the soft halant gives
// the dead form (Bengali khanda ta, the Malayalam chillu N), unlike the
// virama alone.
TEST_F(ShapedText, IsciiHalantPairsShapeWithTheirJoiners) {
  const auto indices = [](const tb::FontSpec& spec, std::string_view bytes) {
    std::vector<std::uint32_t> out;
    for (const tb::ShapedGlyph& g : tb::ShapeText(spec, Bytes(bytes)).glyphs)
      if (g.step != 0) out.push_back(g.index);
    return out;
  };
  const tb::FontSpec dev = Spec(tb::kDevanagariScript);
  ASSERT_NE(dev.font, 0);
  const auto conjunct = indices(dev, "\xB3\xE8\xD6");       // क्ष
  const auto explicitHalant = indices(dev, "\xB3\xE8\xE8\xD6");  // क्‌ष
  const auto softHalant = indices(dev, "\xB3\xE8\xE9\xD6");      // क्‍ष
  EXPECT_GT(explicitHalant.size(), conjunct.size());
  EXPECT_NE(softHalant, conjunct);
  EXPECT_NE(softHalant, explicitHalant);

  const struct {
    int script;
    const char* withVirama;  // consonant and virama
    const char* soft;        // consonant and the soft halant
  } cases[] = {
      {tb::kBengaliScript, "\xC2\xE8", "\xC2\xE8\xE9"},    // ত্ and ৎ
      {tb::kMalayalamScript, "\xC6\xE8", "\xC6\xE8\xE9"},  // ന് and ൻ
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const tb::FontSpec spec = Spec(c.script);
    ASSERT_NE(spec.font, 0);
    const auto dead = indices(spec, c.soft);
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_NE(dead[0], 0u);
    EXPECT_NE(dead, indices(spec, c.withVirama));
  }
}

// Control codes and unnamed codes draw nothing and take no room, as in the
// other scripts; an empty run is empty.
TEST_F(ShapedText, ControlCodesTakeNoRoom) {
  const tb::FontSpec spec = Spec(tb::kHebrewScript);
  EXPECT_TRUE(tb::ShapeText(spec, Bytes("")).glyphs.empty());
  EXPECT_EQ(tb::ShapeText(spec, Bytes("\x01\x0D")).advance, 0);
  const std::string shin = tb::Utf8ToScript("\xD7\xA9", tb::kHebrewScript);
  EXPECT_EQ(tb::TextAdvance(spec, Bytes(shin + "\x0D")), tb::TextAdvance(spec, Bytes(shin)));
}

// A line of runs in several fonts is ordered as a whole. Each case's runs
// are (family, script, UTF-8 text) in stored order; the pieces come out left
// to right, each (run, its text as UTF-8).
TEST_F(ShapedText, ALineOfSeveralFontsIsOrderedAcrossItsRuns) {
  struct Run {
    const char* family;
    int script;
    std::string utf8;
  };
  using Piece = std::pair<std::size_t, std::string>;
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";           // שלום
  const std::string olam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";             // עולם
  const std::string salam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";            // سلام
  const std::string marhaba = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // مرحبا
  struct Case {
    const char* name;
    std::vector<Run> runs;
    std::vector<Piece> visual;
  };
  const Case cases[] = {
      // A left-to-right line: the Hebrew between the Roman pieces; the
      // digits after it take its direction (they follow a Hebrew letter) and
      // show left of it, the space between them too; " mm" goes back to the
      // line's direction.
      {"roman hebrew roman",
       {{"DejaVu Sans", tb::kRomanScript, "Total: "},
        {"DejaVu Sans", tb::kHebrewScript, shalom + " " + olam},
        {"DejaVu Sans", tb::kRomanScript, " 25 mm"}},
       {{0, "Total: "}, {2, "25"}, {2, " "}, {1, shalom + " " + olam}, {2, " mm"}}},
      // Two Hebrew runs in two fonts read right to left as a whole.
      {"two hebrew fonts",
       {{"DejaVu Sans", tb::kHebrewScript, shalom},
        {"DejaVu Serif", tb::kHebrewScript, " " + olam}},
       {{1, " " + olam}, {0, shalom}}},
      // Arabic with digits of a Roman font between: right to left, the
      // digits left to right as one piece.
      {"arabic and digits",
       {{"DejaVu Sans", tb::kArabicScript, marhaba + " "},
        {"DejaVu Sans", tb::kRomanScript, "25"},
        {"DejaVu Serif", tb::kArabicScript, " " + salam}},
       {{2, " " + salam}, {1, "25"}, {0, marhaba + " "}}},
      // Latin words inside a Hebrew line keep their order, as one piece.
      {"latin inside hebrew",
       {{"DejaVu Sans", tb::kHebrewScript, shalom + " "},
        {"DejaVu Serif", tb::kRomanScript, "abc def"},
        {"DejaVu Sans", tb::kHebrewScript, " " + olam}},
       {{2, " " + olam}, {1, "abc def"}, {0, shalom + " "}}},
      // Punctuation of a Roman font between Hebrew runs takes their
      // direction: its characters are drawn one by one, right to left.
      {"neutrals between hebrew",
       {{"DejaVu Sans", tb::kHebrewScript, shalom},
        {"DejaVu Serif", tb::kRomanScript, "!?"},
        {"DejaVu Sans", tb::kHebrewScript, olam}},
       {{2, olam}, {1, "?"}, {1, "!"}, {0, shalom}}},
      // Left to right throughout: the runs whole, in stored order.
      {"roman fonts",
       {{"DejaVu Sans", tb::kRomanScript, "one "},
        {"DejaVu Serif", tb::kRomanScript, "two "},
        {"DejaVu Sans Mono", tb::kRomanScript, "3 (four)"}},
       {{0, "one "}, {1, "two "}, {2, "3 (four)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line;
    std::vector<tb::FontRun> runs;
    for (const Run& r : c.runs) {
      const std::int16_t font = tb::FontNumberInScript(r.family, r.script);
      ASSERT_NE(font, 0) << r.family;
      const std::string bytes = tb::Utf8ToScript(r.utf8, r.script);
      runs.push_back({line.size(), line.size() + bytes.size(), font});
      line += bytes;
    }
    std::vector<Piece> got;
    for (const tb::VisualPiece& p : tb::VisualLineOrder(Bytes(line), runs)) {
      ASSERT_LE(runs[p.run].from, p.from);
      ASSERT_LE(p.to, runs[p.run].to);
      got.emplace_back(p.run,
                       tb::ScriptToUtf8(line.substr(p.from, p.to - p.from), c.runs[p.run].script));
    }
    EXPECT_EQ(got, c.visual);
  }
}

// What a character read right to left and drawn on its own shows as: the
// mirror of a bracket, in the font's character set; nothing for a character
// without a mirror, for more than one character, or a mirror the set lacks.
TEST_F(ShapedText, BracketsHaveMirrorsInTheFontsCharacterSet) {
  const std::int16_t roman = tb::FontNumberInScript("Geneva", tb::kRomanScript);
  const std::int16_t hebrew = Spec(tb::kHebrewScript).font;
  ASSERT_NE(roman, 0);
  ASSERT_NE(hebrew, 0);
  struct Case {
    std::int16_t font;
    std::string character;
    std::string mirror;
  };
  const Case cases[] = {
      {roman, "(", ")"},   {roman, ")", "("},   {roman, "[", "]"}, {roman, "}", "{"},
      {roman, "<", ">"},   {hebrew, "(", ")"},  {roman, "a", ""},  {roman, "-", ""},
      {roman, "()", ""},   {roman, "", ""},
      // The guillemets are one another's mirrors, both in Mac Roman.
      {roman, tb::Utf8ToScript("\xC2\xAB", tb::kRomanScript),
       tb::Utf8ToScript("\xC2\xBB", tb::kRomanScript)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    const std::vector<std::uint8_t> got = tb::MirroredCharacter(c.font, Bytes(c.character));
    EXPECT_EQ(std::string(got.begin(), got.end()), c.mirror);
  }
}

}  // namespace shaped_text_test

namespace shaped_text_test {

// Each letter of a ligature gets a part of its glyph, so that each has a
// place of its own: lam-alef (also with a fatha on the lam) and Latin fi
// split in two, the first letter at the right in Arabic. A letter with its
// marks (Hebrew shin with its points) and a Devanagari conjunct (ka, virama,
// ssa) stay one place. The boxes tile the glyph's room, and the byte
// locations give each character the same room as its box.
TEST_F(ShapedText, EachLetterOfALigatureHasAPartOfItsGlyph) {
  struct Case {
    const char* name;
    int script;
    std::string utf8;
    std::vector<bool> drawn;  // per byte of the text in the script's set
    bool rtl;
  };
  const Case cases[] = {
      {"lam-alef", tb::kArabicScript, "\xD9\x84\xD8\xA7", {true, true}, true},
      {"lam, fatha, alef", tb::kArabicScript, "\xD9\x84\xD9\x8E\xD8\xA7", {true, false, true}, true},
      {"seen, lam-alef", tb::kArabicScript, "\xD8\xB3\xD9\x84\xD8\xA7", {true, true, true}, true},
      {"fi", tb::kArabicScript, "fi", {true, true}, false},
      {"shin with points", tb::kHebrewScript, "\xD7\xA9\xD7\x81\xD6\xB8", {true, false, false},
       true},
      {"ksha", tb::kDevanagariScript, "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", {true, false, false},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tb::FontSpec spec = Spec(c.script);
    ASSERT_NE(spec.font, 0);
    const std::string text = tb::Utf8ToScript(c.utf8, c.script);
    ASSERT_EQ(text.size(), c.drawn.size());
    const std::vector<tb::TextCharBox> boxes = tb::TextCharBoxes(spec, Bytes(text));
    const std::vector<std::int32_t> at = tb::TextByteLocations(spec, Bytes(text));
    ASSERT_EQ(boxes.size(), c.drawn.size());
    const int advance = tb::TextAdvance(spec, Bytes(text));
    EXPECT_EQ(at.back(), advance);
    // The drawn boxes, left to right, meet one another and cover the run.
    std::vector<std::pair<int, int>> spans;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(boxes[k].drawn, c.drawn[k]);
      if (!boxes[k].drawn) {
        EXPECT_EQ(at[k + 1], at[k]);  // a mark takes no room of its own
        continue;
      }
      EXPECT_EQ(boxes[k].rtl, c.rtl);
      EXPECT_LT(boxes[k].left, boxes[k].right);
      spans.emplace_back(boxes[k].left, boxes[k].right);
      // The room up to the next drawn character is the box's width.
      std::size_t next = k + 1;
      while (next < boxes.size() && !boxes[next].drawn) ++next;
      EXPECT_NEAR(at[next] - at[k], boxes[k].right - boxes[k].left, 1);
    }
    std::sort(spans.begin(), spans.end());
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.front().first, 0);
    EXPECT_EQ(spans.back().second, advance);
    for (std::size_t k = 1; k < spans.size(); ++k) EXPECT_EQ(spans[k].first, spans[k - 1].second);
    // Stored order is drawing order read the run's way.
    for (std::size_t k = 1; k < boxes.size(); ++k) {
      if (!boxes[k].drawn) continue;
      std::size_t before = k - 1;
      while (!boxes[before].drawn) --before;
      if (c.rtl)
        EXPECT_EQ(boxes[k].right, boxes[before].left);
      else
        EXPECT_EQ(boxes[k].left, boxes[before].right);
    }
  }
}

// A ligature's room is cut at the font's carets when there is one between
// each two letters, each strictly inside the room and apart; otherwise
// evenly. The parts come in stored order: right to left for Arabic.
TEST(SplitLigature, CutsAtTheFontsCaretsOrEvenly) {
  using Parts = std::vector<std::pair<std::int64_t, std::int64_t>>;
  struct Case {
    const char* name;
    std::int64_t step;
    std::vector<std::int64_t> carets;
    std::size_t letters;
    bool rtl;
    Parts parts;
  };
  const Case cases[] = {
      {"no carets", 90, {}, 3, false, {{0, 30}, {30, 60}, {60, 90}}},
      {"no carets, right to left", 90, {}, 2, true, {{45, 90}, {0, 45}}},
      {"carets", 100, {40}, 2, false, {{0, 40}, {40, 100}}},
      {"carets, right to left", 100, {40}, 2, true, {{40, 100}, {0, 40}}},
      {"carets in any order", 100, {70, 20}, 3, false, {{0, 20}, {20, 70}, {70, 100}}},
      {"too few carets", 100, {70}, 3, false, {{0, 33}, {33, 66}, {66, 100}}},
      {"a caret at the edge", 100, {0}, 2, false, {{0, 50}, {50, 100}}},
      {"a caret past the glyph", 100, {120}, 2, false, {{0, 50}, {50, 100}}},
      {"two carets at one place", 90, {30, 30}, 3, false, {{0, 30}, {30, 60}, {60, 90}}},
      {"one letter", 80, {}, 1, true, {{0, 80}}},
      {"no letters", 80, {}, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tb::SplitLigature(c.step, c.carets, c.letters, c.rtl), c.parts);
  }
}

}  // namespace shaped_text_test
