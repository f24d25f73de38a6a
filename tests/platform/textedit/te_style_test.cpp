// Styled text: runs, the style table, setting and reading styles, the null
// style, style scraps and installed style records.
#include <cstring>

#include "te_test_support.h"

namespace tb {
namespace {

using testing::TEBench;
using TEStyles = TEBench;
using RunList = std::vector<std::pair<int, int>>;

TextStyle Face(Style f) {
  TextStyle ts;
  ts.tsFace = f;
  return ts;
}

TEST_F(TEStyles, RunsSurviveInsertionInTheMiddleOfARun) {
  TEHandle h = Make(true);
  Set(h, "aaaBBBBccc");
  TESetSelect(3, 7, h);
  TextStyle red;
  red.tsColor = {0xFFFF, 0, 0};
  TESetStyle(doColor, &red, false, h);
  EXPECT_EQ(Runs(h), (RunList{{0, 0}, {3, 1}, {7, 0}, {11, 0}}));
  // The table: two styles, the first used by two runs.
  const auto* sr = DerefAs<TEStyleRec>(TEGetStyleHandle(h));
  EXPECT_EQ(sr->nRuns, 3);
  EXPECT_EQ(sr->nStyles, 2);
  EXPECT_EQ(GetHandleSize(sr->styleTab), 2 * 18);
  EXPECT_EQ(GetHandleSize(TEGetStyleHandle(h)), 20 + 4 * 4);
  EXPECT_EQ(StyleEntry(h, 0).stCount, 2);
  EXPECT_EQ(StyleEntry(h, 1).stCount, 1);
  EXPECT_EQ(StyleEntry(h, 1).stColor, red.tsColor);
  EXPECT_GT(StyleEntry(h, 1).stHeight, StyleEntry(h, 1).stAscent);

  // Typing inside the red run makes it longer; the runs after it move on.
  TESetSelect(5, 5, h);
  Type(h, "xy");
  EXPECT_EQ(Text(h), "aaaBBxyBBccc");
  EXPECT_EQ(Runs(h), (RunList{{0, 0}, {3, 1}, {9, 0}, {13, 0}}));
  // At a run's start the new text takes the style before it.
  TESetSelect(3, 3, h);
  TEInsert("-", 1, h);
  EXPECT_EQ(Runs(h), (RunList{{0, 0}, {4, 1}, {10, 0}, {14, 0}}));
  // Deleting a whole run merges its neighbours into one.
  TESetSelect(4, 10, h);
  TEDelete(h);
  EXPECT_EQ(Text(h), "aaa-ccc");
  EXPECT_EQ(Runs(h), (RunList{{0, 0}, {8, 0}}));
  EXPECT_EQ(DerefAs<TEStyleRec>(TEGetStyleHandle(h))->nStyles, 1);
  // Deleting everything keeps one run of the first style.
  TESetSelect(0, 7, h);
  TEDelete(h);
  EXPECT_EQ(Runs(h), (RunList{{0, 0}, {1, 0}}));
}

TEST_F(TEStyles, SetStyleModesChangeOnlyTheirParts) {
  struct Case {
    const char* what;
    std::int16_t mode;
    TextStyle style;
    Style startFace;
    std::int16_t font, size;
    Style face;
  };
  TextStyle courier14;
  courier14.tsFont = courier;
  courier14.tsSize = 14;
  courier14.tsFace = italic;
  TextStyle plus6;
  plus6.tsSize = 6;
  const Case cases[] = {
      {"font only", doFont, courier14, 0, courier, 12, 0},
      {"size only", doSize, courier14, 0, geneva, 14, 0},
      {"face adds", doFace, Face(italic), bold, geneva, 12, bold | italic},
      {"plain face clears", doFace, Face(0), bold, geneva, 12, 0},
      {"toggle adds when some lack it", doFace | doToggle, Face(bold), 0, geneva, 12, bold},
      {"toggle removes when all have it", doFace | doToggle, Face(bold), bold | italic, geneva, 12,
       italic},
      {"replace face", doFace | doReplaceFace, Face(underline), bold, geneva, 12, underline},
      {"add size", addSize, plus6, 0, geneva, 18, 0},
      {"everything", doAll, courier14, bold, courier, 14, bold | italic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEHandle h = Make(true);
    Set(h, "0123456789");
    TESetSelect(2, 8, h);
    if (c.startFace) {
      TextStyle f = Face(c.startFace);
      TESetStyle(doFace | doReplaceFace, &f, false, h);
    }
    TESetStyle(c.mode, &c.style, false, h);
    const TextStyle in = StyleAt(h, 5), out = StyleAt(h, 0);
    EXPECT_EQ(in.tsFont, c.font);
    EXPECT_EQ(in.tsSize, c.size);
    EXPECT_EQ(in.tsFace, c.face);
    EXPECT_EQ(out.tsFont, geneva);
    EXPECT_EQ(out.tsSize, 12);
    EXPECT_EQ(out.tsFace, 0);
    Drop(h);
  }
}

TEST_F(TEStyles, ContinuousStyleSaysWhatTheWholeSelectionShares) {
  TEHandle h = Make(true);
  Set(h, "abcdef");
  TESetSelect(0, 3, h);
  TextStyle bi = Face(bold | italic);
  TESetStyle(doFace, &bi, false, h);
  TESetSelect(3, 6, h);
  TextStyle b = Face(bold);
  b.tsSize = 18;
  TESetStyle(doFace | doSize, &b, false, h);

  TESetSelect(0, 6, h);
  std::int16_t mode = doAll;
  TextStyle ts;
  EXPECT_FALSE(TEContinuousStyle(&mode, &ts, h));
  EXPECT_EQ(mode, doFont | doColor);  // face and size differ
  EXPECT_EQ(ts.tsFace, bold);         // the bits all share
  EXPECT_EQ(ts.tsFont, geneva);
  EXPECT_EQ(TENumStyles(0, 6, h), 2);

  TESetSelect(3, 6, h);
  mode = doSize | doFace;
  EXPECT_TRUE(TEContinuousStyle(&mode, &ts, h));
  EXPECT_EQ(ts.tsSize, 18);
  EXPECT_EQ(TENumStyles(4, 5, h), 1);

  // Line heights follow the tallest style on the line.
  std::int16_t small = 0, tall = 0;
  TEGetStyle(0, nullptr, &small, nullptr, h);
  Set(h, "x");
  TEGetStyle(0, nullptr, &tall, nullptr, h);
  EXPECT_GT(small, tall);
}

TEST_F(TEStyles, AStyleSetOnTheCaretGoesToTheNextTypedCharacter) {
  TEHandle h = Make(true);
  Set(h, "ab");
  TESetSelect(1, 1, h);
  TextStyle big;
  big.tsSize = 24;
  TESetStyle(doSize, &big, false, h);
  EXPECT_EQ(StyleAt(h, 1).tsSize, 24);  // what the caret would type with
  Type(h, "X");
  EXPECT_EQ(Text(h), "aXb");
  EXPECT_EQ(StyleAt(h, 1).tsSize, 24);
  EXPECT_EQ(StyleAt(h, 2).tsSize, 12);
  Type(h, "Y");  // the run goes on
  EXPECT_EQ(StyleAt(h, 2).tsSize, 24);
  // Moving the caret forgets a style that was not used.
  TESetStyle(doSize, &big, false, h);
  TESetSelect(0, 0, h);
  Type(h, "z");
  EXPECT_EQ(StyleAt(h, 0).tsSize, 12);
  // An empty record takes the style for its (empty) text.
  TEHandle e = Make(true);
  TESetStyle(doSize, &big, false, e);
  Type(e, "q");
  EXPECT_EQ(StyleAt(e, 0).tsSize, 24);
}

TEST_F(TEStyles, StyleScrapsCarryRunsBetweenRecords) {
  TEHandle a = Make(true);
  Set(a, "one two three");
  TESetSelect(4, 7, a);
  TextStyle u = Face(underline);
  u.tsColor = {0, 0, 0xFFFF};
  TESetStyle(doFace | doColor, &u, false, a);
  TESetSelect(0, 13, a);
  OwnedHandle scrap(TEGetStyleScrapHandle(a));
  ASSERT_EQ(GetHandleSize(scrap.get()), 2 + 3 * 20);

  TEHandle b = Make(true);
  Set(b, "ONE TWO THREE");
  TEUseStyleScrap(0, 13, scrap.get(), false, b);
  EXPECT_EQ(Runs(b), Runs(a));
  EXPECT_EQ(StyleAt(b, 5).tsFace, underline);
  EXPECT_EQ(StyleAt(b, 5).tsColor, u.tsColor);

  // Inserting with a style scrap.
  TEHandle c = Make(true);
  TEStyleInsert("one two three", 13, scrap.get(), c);
  EXPECT_EQ(Runs(c), Runs(a));
  // A plain record has no style scrap.
  EXPECT_EQ(TEGetStyleScrapHandle(Make(false)), kNoHandle);
}

TEST_F(TEStyles, AnInstalledStyleRecordIsMendedAgainstItsText) {
  TEHandle h = Make(true);
  Set(h, "abcdef");
  // A style record as a file could bring it: runs past the text, an index past
  // the table, references cleared.
  const Size size = 20 + 4 * 4;
  TEStyleHandle rec = NewHandleClear(size);
  auto* sr = DerefAs<TEStyleRec>(rec);
  sr->nRuns = 3;
  sr->nStyles = 2;
  StScrpHandle tab = NewHandleClear(2 * 18);
  auto* st = DerefAs<STElement>(tab);
  st[0].stFont = geneva;
  st[0].stSize = 10;
  st[1].stFont = courier;
  st[1].stSize = 20;
  sr->styleTab = tab;
  sr->runs[0] = {0, 1};
  sr->runs[1] = {2, 7};    // no such style: the last one
  sr->runs[2] = {50, 0};   // starts past the text: dropped
  sr->runs[3] = {999, 0};  // the end entry is rewritten
  TESetStyleHandle(rec, h);
  EXPECT_EQ(TEGetStyleHandle(h), rec);
  EXPECT_EQ(Runs(h), (RunList{{0, 0}, {7, 0}}));
  EXPECT_EQ(StyleAt(h, 3).tsFont, courier);
  EXPECT_EQ(StyleAt(h, 3).tsSize, 20);
  EXPECT_EQ(StyleEntry(h, 0).stCount, 1);
  EXPECT_GT(StyleEntry(h, 0).stHeight, 0);  // measures filled in
  EXPECT_GT(TERecOf(h)->nLines, 0);
  EXPECT_NE(DerefAs<TEStyleRec>(rec)->lhTab, kNoHandle);  // taken over from the old one
}

}  // namespace
}  // namespace tb
