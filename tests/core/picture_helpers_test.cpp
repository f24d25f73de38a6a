/*
 * Checks colour percentages, the preset colours, the limits on scaled font sizes, and the scaling
 * and measuring of styled text. The plain number functions are run over tables of inputs and
 * results, chosen around rounding and limits. The text tests share a fixture that makes an
 * offscreen world current, builds a text record and compares its style table and rectangles before
 * and after a call. The counters of lowered and raised font sizes are shared state:
 * ScaleStyledText adds to them just as ClampScaleFactor does, so they are reset before a test
 * relies on them.
 */
#include "core/picture_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/textedit.h"

namespace {

TEST(ColourPercent, ConvertsBothWays) {
  struct Case {
    std::int32_t component, percent;
  };
  // Percentages are cut, not rounded: 655 × 100 / 65535 is just under 1 and gives 0, while 656
  // gives 1. For 32767 the quotient is 49.999, hence 49. Of 0x1FFFF the low 16 bits are 65535, so
  // it counts as 100.
  for (const Case c : {Case{65535, 100}, Case{655, 0}, Case{656, 1}, Case{0, 0},
                       Case{-1, 100},  // the low 16 bits, unsigned
                       Case{0x1FFFF, 100}, Case{32767, 49}}) {
    EXPECT_EQ(ComponentToPercent(c.component), c.percent) << c.component;
  }
  struct Back {
    std::int32_t percent, component;
  };
  // Also cut: 50 percent is 32767.5 and becomes 32767. The two conversions are therefore not exact
  // opposites, since 32767 reads back as 49 and 655 as 0.
  for (const Back c : {Back{50, 32767}, Back{100, 65535}, Back{0, 0}, Back{1, 655}})
    EXPECT_EQ(PercentToComponent(c.percent), c.component) << c.percent;
}

TEST(PresetColour, WalksTheTableModulo22) {
  // Not a colour the cases expect from the table, so an unchanged result can be recognised.
  const tb::RGBColor start{1, 2, 3};
  struct Case {
    std::int32_t index;
    tb::RGBColor expected;
  };
  // The remainder of the index by 22 picks the entry: 23 gives 1, and 2 + 22 * 5 = 112 gives 2. A
  // remainder of 0, or a negative one such as -25 % 22 = -3, leaves the colour as it was passed
  // in.
  for (const Case c :
       {Case{22, start}, Case{44, start}, Case{-3, start}, Case{0, start},
        Case{23, {6000, 6000, 6000}}, Case{1, {6000, 6000, 6000}}, Case{21, {6000, 65535, 65535}},
        Case{12, {35000, 6000, 35000}}, Case{-25, start}, Case{2 + 22 * 5, {65535, 6000, 6000}}}) {
    tb::RGBColor colour = start;
    PresetColourByIndex(c.index, colour);
    EXPECT_EQ(colour, c.expected) << c.index;
  }
}

TEST(ClampScaleFactor, ClampsRoundsAndCounts) {
  struct Case {
    double size;
    std::int16_t result;
    std::int32_t lowered, raised;
  };
  // Sizes are kept within 2 to 3000 and halves round up. 1.5 becomes 2 without being counted, but
  // 1.4 counts as raised. At the top 3000.4 counts as lowered although it would round to 3000. 1e9
  // does not fit the 16-bit result, so the limit has to apply before the narrowing.
  for (const Case c : {Case{1.4, 2, 0, 1}, Case{3000.4, 3000, 1, 0}, Case{1.5, 2, 0, 0},
                       Case{12.49, 12, 0, 0}, Case{12.5, 13, 0, 0}, Case{3000, 3000, 0, 0},
                       Case{-7, 2, 0, 1}, Case{0, 2, 0, 1}, Case{1e9, 3000, 1, 0}}) {
    // The counters add up over calls, so each case needs its own start from zero.
    ResetFontCounters();
    EXPECT_EQ(ClampScaleFactor(c.size), c.result) << c.size;
    std::int32_t lowered = -1, raised = -1;
    GetFontCounters(&lowered, &raised);
    EXPECT_EQ(lowered, c.lowered) << c.size;
    EXPECT_EQ(raised, c.raised) << c.size;
  }
}

// 0.2 and 0.3 are raised and 5000 is lowered; 10 lies within the limits and counts for neither.
TEST(ClampScaleFactor, CountersAccumulateUntilReset) {
  ResetFontCounters();
  ClampScaleFactor(0.2);
  ClampScaleFactor(0.3);
  ClampScaleFactor(5000);
  ClampScaleFactor(10);
  std::int32_t lowered = 0, raised = 0;
  GetFontCounters(&lowered, &raised);
  EXPECT_EQ(lowered, 1);
  EXPECT_EQ(raised, 2);
  ResetFontCounters();
  GetFontCounters(&lowered, &raised);
  EXPECT_EQ(lowered, 0);
  EXPECT_EQ(raised, 0);
}

// A styled record drawn into a small offscreen world that is current while
// the fixture lives.
class StyledText : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::Rect r{0, 0, 200, 300};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    // Set before any record is made, because a new styled record takes its first style from the
    // current port.
    tb::TextFont(tb::geneva);
    tb::TextSize(12);
    ResetFontCounters();
  }
  void TearDown() override {
    // The record goes while its world is still alive and current. A test that made no record
    // leaves the handle empty.
    if (text_) tb::TEDispose(text_);
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
  }

  // A styled record of `words` words at 12 points in a box `width` wide.
  tb::TEHandle Make(int words, std::int16_t width, bool styled = true) {
    tb::Rect dest{10, 20, 110, std::int16_t(20 + width)};
    // The fixture keeps the handle for TearDown to dispose, so a test should call Make once; a
    // second call would overwrite the first handle.
    text_ = styled ? tb::TEStyleNew(&dest, &dest) : tb::TENew(&dest, &dest);
    std::string s;
    // Five characters a word, the space included, so 400 words make 2000 characters.
    for (int i = 0; i < words; ++i) s += "word ";
    tb::TESetText(s.data(), static_cast<std::int32_t>(s.size()), text_);
    return text_;
  }
  // Returns a copy of the style table, which keeps the old values for comparison after the record
  // has been scaled. The record must be a styled one.
  static std::vector<tb::STElement> Styles(tb::TEHandle h) {
    const auto* sr = tb::DerefAs<tb::TEStyleRec>(tb::TEGetStyleHandle(h));
    const auto* st = tb::DerefAs<tb::STElement>(sr->styleTab);
    return {st, st + sr->nStyles};
  }
  // Gives the whole text a second style of another size, so that the record
  // has two table entries.
  static void SecondStyle(tb::TEHandle h, std::int16_t size) {
    tb::TextStyle ts;
    ts.tsFont = tb::geneva;
    ts.tsSize = size;
    // The first 10 characters get the new size; longer text keeps 12 points in the rest, so both
    // table entries stay in use.
    tb::TESetSelect(0, 10, h);
    // With doSize the size alone is applied, and false asks for no redraw.
    tb::TESetStyle(tb::doSize, &ts, false, h);
  }

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  tb::TEHandle text_ = tb::kNoHandle;
};

TEST_F(StyledText, FactorOneChangesNothing) {
  tb::TEHandle h = Make(30, 100);
  SecondStyle(h, 9);
  const auto before = Styles(h);
  // A copy of the record, not a reference, so that it still holds the old values after the call.
  const tb::TERec was = *tb::TERecOf(h);
  ScaleStyledText(h, 1.0, true);
  const auto after = Styles(h);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].stSize, before[i].stSize);
    EXPECT_EQ(after[i].stHeight, before[i].stHeight);
    EXPECT_EQ(after[i].stAscent, before[i].stAscent);
  }
  EXPECT_EQ(tb::TERecOf(h)->destRect, was.destRect);
  EXPECT_EQ(tb::TERecOf(h)->nLines, was.nLines);
}

TEST_F(StyledText, FactorTwoScalesEveryStyle) {
  tb::TEHandle h = Make(30, 100);
  SecondStyle(h, 9);
  const auto before = Styles(h);
  ASSERT_EQ(before.size(), 2u);
  ScaleStyledText(h, 2.0, false);
  const auto after = Styles(h);
  ASSERT_EQ(after.size(), 2u);
  // Entries are compared by index, so their order must survive too. The sizes 12 and 9 become 24
  // and 18.
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].stSize, 2 * before[i].stSize);
    EXPECT_EQ(after[i].stHeight, 2 * before[i].stHeight);
    EXPECT_EQ(after[i].stAscent, 2 * before[i].stAscent);
  }
  // Without keep-lines the rectangles stay and the larger text takes more
  // lines.
  EXPECT_EQ(tb::TERecOf(h)->destRect, (tb::Rect{10, 20, 110, 120}));
  std::int32_t lowered = -1, raised = -1;
  GetFontCounters(&lowered, &raised);
  EXPECT_EQ(lowered + raised, 0);
}

TEST_F(StyledText, SmallFactorKeepsTheFloors) {
  tb::TEHandle h = Make(3, 200);
  ScaleStyledText(h, 0.05, false);
  const auto st = Styles(h);
  ASSERT_EQ(st.size(), 1u);
  // 12 × 0.05 is 0.6, so the size is lifted to 2 and counted once. Height and ascent have floors
  // of their own, 3 and 2, which add nothing to the count.
  EXPECT_EQ(st[0].stHeight, 3);
  EXPECT_EQ(st[0].stAscent, 2);
  EXPECT_EQ(st[0].stSize, 2);
  std::int32_t lowered = 0, raised = 0;
  GetFontCounters(&lowered, &raised);
  EXPECT_EQ(raised, 1);
}

TEST_F(StyledText, KeepLinesScalesRectanglesAndKeepsTheLineCount) {
  tb::TEHandle h = Make(12, 120);
  const std::int16_t lines = tb::TERecOf(h)->nLines;
  // With a single line there would be no wrapping for the scaling to preserve.
  ASSERT_GT(lines, 1);
  ScaleStyledText(h, 2.0, true);
  const tb::TERec& te = *tb::TERecOf(h);
  EXPECT_EQ(te.nLines, lines);
  // All edges are multiplied, so the box moves as well as grows: {10, 20, 110, 140} becomes {20,
  // 40, 220, 280}.
  EXPECT_EQ(te.destRect.top, 20);
  EXPECT_EQ(te.destRect.left, 40);
  EXPECT_EQ(te.destRect.bottom, 220);
  // The right edge is 2 × 140 or moved from there by the line adjustment.
  EXPECT_NEAR(te.destRect.right, 280, 40);
  EXPECT_EQ(te.viewRect.right, te.destRect.right);
}

TEST_F(StyledText, KeepLinesLimitsCoordinates) {
  tb::TEHandle h = Make(2, 200);
  // Three times 20000 is 60000, too large for a 16-bit coordinate; the edges have to stop at 30000
  // on either side.
  tb::TERecOf(h)->destRect = {-20000, -20000, 20000, 20000};
  ScaleStyledText(h, 3.0, true);
  const tb::TERec& te = *tb::TERecOf(h);
  EXPECT_EQ(te.destRect.top, -30000);
  EXPECT_EQ(te.destRect.left, -30000);
  EXPECT_EQ(te.destRect.bottom, 30000);
  // The right edge gets some room beyond the limit, as the line adjustment may still move it.
  EXPECT_LE(te.destRect.right, 30000 + 100);
}

TEST_F(StyledText, PlainRecordIsLeftAlone) {
  tb::TEHandle h = Make(5, 100, false);
  // A record from TENew has no style table, so there is nothing to scale, even with keep-lines on.
  const tb::TERec was = *tb::TERecOf(h);
  ScaleStyledText(h, 2.0, true);
  EXPECT_EQ(tb::TERecOf(h)->destRect, was.destRect);
  // Starting at -1 shows that the zeros below were written by the call.
  std::int16_t w = -1, ht = -1;
  MeasureStyledTextLines(h, &w, &ht);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(ht, 0);
}

TEST_F(StyledText, MeasureTakesTheLargestStyle) {
  tb::TEHandle h = Make(4, 300);
  std::int16_t w12 = 0, h12 = 0;
  MeasureStyledTextLines(h, &w12, &h12);
  tb::FontInfo info{};
  tb::GetFontInfo(&info);
  EXPECT_EQ(h12, info.ascent + info.descent + info.leading);
  // The width is one and a half times an M, cut to a whole number.
  EXPECT_EQ(w12, static_cast<std::int16_t>(tb::CharWidth('M') * 1.5));

  SecondStyle(h, 24);
  std::int16_t w = 0, ht = 0;
  MeasureStyledTextLines(h, &w, &ht);
  EXPECT_GT(ht, h12);
  EXPECT_GT(w, w12);
  // The port's own style is put back.
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  EXPECT_EQ(port->txSize, 12);
}

TEST_F(StyledText, MeasureSplitsLongTextIntoColumns) {
  // 400 words × 5 characters: 2000 × the line height exceeds 20000, so the
  // width grows by the columns needed to bring it under.
  tb::TEHandle h = Make(400, 300);
  std::int16_t w = 0, ht = 0;
  MeasureStyledTextLines(h, &w, &ht);
  ASSERT_GT(ht, 0);
  const std::int32_t single = static_cast<std::int32_t>(tb::CharWidth('M') * 1.5);
  // Repeats the search for the smallest column count, with whole-number division. At a line height
  // of 16, 2000 × 16 = 32000 is too much, and two columns give 1000 × 16 = 16000.
  std::int32_t j = 1;
  while ((2000 / j) * ht > 20000) ++j;
  // Makes sure that the text really needed splitting; with one column the width check would say
  // nothing about it.
  EXPECT_GT(j, 1);
  EXPECT_EQ(w, single * j);
}

}  // namespace
