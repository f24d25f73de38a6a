// Line layout: wrapping, Return-only breaking, heights, alignment, the
// word-break and width hooks, and scrolling.
#include "te_test_support.h"

#include <algorithm>

#include "platform/fonts/font_manager.h"
#include "platform/fonts/script_fonts.h"
#include "platform/fonts/shaped_text.h"
#include "platform/text/script_text.h"
#include "tests/platform/fonts/fresh_font_table.h"

namespace tb {
namespace {

using testing::TEBench;
using TELayout = TEBench;

std::vector<int> Starts(TEHandle h) {
  const TERec* te = TERecOf(h);
  return std::vector<int>(te->lineStarts, te->lineStarts + te->nLines + 1);
}

TEST_F(TELayout, LinesWrapAtWordsWithinTheDestinationWidth) {
  TEHandle h = Make(false);
  const std::string word = "wrapping ";
  std::string text;
  for (int i = 0; i < 12; ++i) text += word;
  Set(h, text);
  const TERec* te = TERecOf(h);
  ASSERT_GT(te->nLines, 2);
  const std::vector<int> starts = Starts(h);
  EXPECT_EQ(starts.front(), 0);
  EXPECT_EQ(starts.back(), static_cast<int>(text.size()));
  for (std::size_t l = 1; l + 1 < starts.size(); ++l) {
    SCOPED_TRACE(l);
    EXPECT_EQ(starts[l] % word.size(), 0u);  // every line starts with a word
  }
  EXPECT_LE(TEWidestLine(h), 200);
  EXPECT_EQ(TEGetHeight(32767, 1, h), te->nLines * te->lineHeight);
  EXPECT_EQ(TEGetHeight(2, 2, h), te->lineHeight);

  // Return only: one line per Return, however long.
  TERecOf(h)->crOnly = -1;
  Set(h, text + "\r" + text);
  EXPECT_EQ(Starts(h), (std::vector<int>{0, 109, 217}));
  EXPECT_GT(TEWidestLine(h), 200);

  // A word longer than the line is broken inside.
  TERecOf(h)->crOnly = 0;
  Set(h, std::string(80, 'm'));
  EXPECT_GT(TERecOf(h)->nLines, 1);
}

// An Arabic line is drawn joined and right to left: its characters' widths
// are the room their joined glyphs take, and the caret follows the drawing:
// before the first character at the line's right end, after the last at its
// left, each offset's caret left of the one before. Each letter of the
// lam-alef ligature has its own place: the caret between lam and alef
// stands inside the ligature's glyph.
TEST_F(TELayout, JoinedRightToLeftTextMeasuresWhatItDraws) {
  TempFontTable table;
  TEHandle h = Make(false);
  const std::int16_t arabic = FontNumberInScript("DejaVu Sans", kArabicScript);
  ASSERT_NE(arabic, 0);
  TERecOf(h)->txFont = arabic;
  TERecOf(h)->txSize = 24;
  const std::string text =
      Utf8ToScript("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB3\xD9\x84", kArabicScript);
  Set(h, text);
  ASSERT_EQ(TERecOf(h)->nLines, 1);
  FontSpec spec;
  spec.font = arabic;
  spec.size = 24;
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const int drawn = TextAdvance(spec, bytes);
  const int n = static_cast<int>(text.size());
  EXPECT_EQ(TEGetPoint(0, h).h - TEGetPoint(static_cast<std::int16_t>(n), h).h, drawn);
  EXPECT_EQ(TEGetPoint(static_cast<std::int16_t>(n), h).h, 10);
  int isolated = 0;
  for (int k = 0; k < n; ++k) {
    isolated += TextAdvance(spec, bytes.subspan(static_cast<std::size_t>(k), 1));
    EXPECT_GT(TEGetPoint(static_cast<std::int16_t>(k), h).h,
              TEGetPoint(static_cast<std::int16_t>(k + 1), h).h)
        << "offset " << k;
  }
  EXPECT_LT(drawn, isolated);  // joined forms take less room than the letters alone

  // The lam-alef glyph (lam at byte 1, alef at 2) is drawn from after alef
  // to before lam; the caret between them stands strictly inside it.
  const ShapedRun run = ShapeText(spec, bytes);
  const auto ligature = std::find_if(run.glyphs.begin(), run.glyphs.end(),
                                     [](const ShapedGlyph& g) { return g.parts.size() == 2; });
  ASSERT_NE(ligature, run.glyphs.end());
  EXPECT_EQ(ligature->offset, 1u);
  const int left = 10 + static_cast<int>(ligature->pen >> 16);
  const int right = 10 + static_cast<int>((ligature->pen + ligature->step) >> 16);
  EXPECT_EQ(TEGetPoint(1, h).h, right);
  EXPECT_EQ(TEGetPoint(3, h).h, left);
  EXPECT_GT(TEGetPoint(2, h).h, left);
  EXPECT_LT(TEGetPoint(2, h).h, right);
}

// Lines break in the stored order first; then each line of several fonts is
// ordered on its own: two Hebrew words in two fonts that fit on the first
// line read right to left there (the space that ends the line stays at its
// end), and the word wrapped to the second line stands alone there.
TEST_F(TELayout, EachWrappedLineOfSeveralFontsIsOrderedOnItsOwn) {
  TempFontTable table;
  const std::int16_t sans = FontNumberInScript("DejaVu Sans", kHebrewScript);
  const std::int16_t serif = FontNumberInScript("DejaVu Serif", kHebrewScript);
  ASSERT_NE(sans, 0);
  ASSERT_NE(serif, 0);
  TEHandle h = Make(true, Rect{10, 10, 110, 390});
  const std::string shalom = Utf8ToScript("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", kHebrewScript);
  const std::string olam = Utf8ToScript("\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", kHebrewScript);
  // Stored: shalom, space (sans); olam, space (serif); shalom (sans).
  Set(h, shalom + " " + olam + " " + shalom);
  TextStyle ts;
  ts.tsFont = sans;
  TESetSelect(0, 15, h);
  TESetStyle(doFont, &ts, false, h);
  ts.tsFont = serif;
  TESetSelect(5, 10, h);
  TESetStyle(doFont, &ts, false, h);
  // The width of characters [offset, offset + length) in their font.
  const std::string text = shalom + " " + olam + " " + shalom;
  auto width = [&](int offset, int length) {
    TextFont(offset >= 5 && offset < 10 ? serif : sans);
    const int w = TextWidth(text.data(), static_cast<std::int16_t>(offset),
                            static_cast<std::int16_t>(length));
    TextFont(geneva);
    return w;
  };
  // Narrowed so that the last word no longer fits.
  const int twoWords = width(0, 5) + width(5, 4);
  const int all = TEWidestLine(h);
  ASSERT_EQ(all, twoWords + width(9, 1) + width(10, 4));
  ASSERT_LT(twoWords + 8, all);
  TERecOf(h)->destRect.right = static_cast<std::int16_t>(10 + twoWords + 8);
  TECalText(h);
  ASSERT_EQ(Starts(h), (std::vector<int>{0, 10, 14}));

  auto pieces = [&](int line) {
    std::vector<std::pair<int, int>> out;
    int x = 10;
    for (const TELinePiece& p : TEGetLinePieces(static_cast<std::int16_t>(line), h)) {
      out.emplace_back(p.offset, p.length);
      EXPECT_EQ(p.h, x) << line << " " << p.offset;  // each where the one left of it ends
      x += width(p.offset, p.length);
    }
    return out;
  };
  // The serif word left of the sans one; the line's last space after both.
  EXPECT_EQ(pieces(0), (std::vector<std::pair<int, int>>{{5, 4}, {0, 5}, {9, 1}}));
  EXPECT_EQ(pieces(1), (std::vector<std::pair<int, int>>{{10, 4}}));
  EXPECT_TRUE(TEGetLinePieces(2, h).empty());
  EXPECT_TRUE(TEGetLinePieces(-1, h).empty());
}

TEST_F(TELayout, ReturnsAndEmptyTextHaveLines) {
  TEHandle h = Make(false);
  EXPECT_EQ(TERecOf(h)->nLines, 1);
  EXPECT_EQ(TEGetHeight(32767, 0, h), TERecOf(h)->lineHeight);
  Set(h, "a\r");
  EXPECT_EQ(Starts(h), (std::vector<int>{0, 2, 2}));
  // The caret after the Return stands on the second line.
  EXPECT_EQ(TEGetPoint(2, h).v, 10 + 2 * TERecOf(h)->lineHeight);
  EXPECT_EQ(TEGetPoint(2, h).h, 10);
}

TEST_F(TELayout, AlignmentMovesLinesWithinTheDestination) {
  TEHandle h = Make(false);
  Set(h, "short");
  const int width = TEGetPoint(5, h).h - TEGetPoint(0, h).h;
  struct Case {
    std::int16_t just;
    int left;
  };
  const Case cases[] = {{teJustLeft, 10},
                        {teJustCenter, 10 + (200 - width) / 2},
                        {teJustRight, 210 - width},
                        {teForceLeft, 10},
                        {7, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.just);
    TESetAlignment(c.just, h);
    EXPECT_EQ(TEGetPoint(0, h).h, c.left);
    EXPECT_EQ(TEGetOffset(Point{15, static_cast<std::int16_t>(c.left + 1)}, h), 0);
  }
}

bool BreakAtDash(const std::uint8_t* text, std::int16_t pos) { return text[pos] == '-'; }

TEST_F(TELayout, AWordBreakRoutineDecidesWhereLinesBreak) {
  TEHandle h = Make(false, Rect{10, 10, 110, 70});  // 60 pixels wide
  Set(h, "aaaa-bbbb-cccc dddd");
  TESetWordBreak(&BreakAtDash, h);
  TECalText(h);
  const std::vector<int> starts = Starts(h);
  ASSERT_GE(starts.size(), 3u);
  EXPECT_EQ(starts[1], 5);  // after the dash, not at the space
  TESetWordBreak(nullptr, h);
  TECalText(h);
  EXPECT_NE(Starts(h)[1], 5);
}

std::int16_t WideWidth(std::int16_t, std::int16_t len, const void*, TEHandle) {
  return static_cast<std::int16_t>(len * 30);
}

TEST_F(TELayout, TheWidthHookMeasuresEveryCharacter) {
  TEHandle h = Make(false);
  Set(h, "abcdefghij");
  UniversalProcPtr hook = reinterpret_cast<UniversalProcPtr>(&WideWidth);
  TECustomHook(intWidthHook, &hook, h);
  EXPECT_EQ(hook, nullptr);  // the standard one was in place
  TECalText(h);
  EXPECT_EQ(TEGetPoint(3, h).h, 10 + 90);
  EXPECT_EQ(TERecOf(h)->nLines, 2);      // 10 x 30 pixels in 200
  TECustomHook(intWidthHook, &hook, h);  // back to the standard one
  EXPECT_EQ(hook, reinterpret_cast<UniversalProcPtr>(&WideWidth));
}

TEST_F(TELayout, PinnedScrollingStopsAtTheText) {
  Rect view{10, 10, 50, 210};
  TEHandle h = TENew(&view, &view);
  records_.push_back(h);
  std::string text;
  for (int i = 0; i < 10; ++i) text += "line\r";
  Set(h, text);
  const int lh = TERecOf(h)->lineHeight;
  const int total = TEGetHeight(32767, 1, h);
  TEPinScroll(0, 20, h);  // down: already at the top
  EXPECT_EQ(TERecOf(h)->destRect.top, 10);
  TEPinScroll(0, -1000, h);  // up: until the last line shows
  EXPECT_EQ(TERecOf(h)->destRect.top + total, 50);
  TEScroll(0, 40 - (TERecOf(h)->destRect.top), h);  // unpinned goes anywhere
  EXPECT_EQ(TERecOf(h)->destRect.top, 40);

  // With automatic scrolling the selection is brought into view.
  TEScroll(0, 10 - TERecOf(h)->destRect.top, h);
  TEAutoView(true, h);
  TESetSelect(45, 45, h);
  TESelView(h);
  const Point p = TEGetPoint(45, h);
  EXPECT_LE(p.v, 50);
  EXPECT_GE(p.v - lh, 10);
}

}  // namespace
}  // namespace tb
