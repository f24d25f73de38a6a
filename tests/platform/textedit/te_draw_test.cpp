// Drawing: text, selection and caret in the port, blinking, XOR drawing and
// the drawing hooks. Writes te_edit_field.png for a look.
#include "platform/fonts/script_fonts.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/text/script_text.h"
#include "te_test_support.h"
#include "tests/platform/fonts/fresh_font_table.h"

namespace tb {
namespace {

using testing::TEBench;
using TEDraw = TEBench;

TEST_F(TEDraw, AnEditFieldShowsItsTextAndSelection) {
  EraseRect(&world_->portRect);
  Rect field{20, 20, 120, 300};
  TEHandle h = Make(true, field);
  Set(h, "Styled text in an edit field.\rThe selection is inverted; the rest is black on white.");
  TESetSelect(7, 11, h);  // "text"
  TextStyle big;
  big.tsSize = 20;
  big.tsFace = bold;
  TESetStyle(doSize | doFace, &big, false, h);
  TESetSelect(23, 28, h);  // "field"
  TextStyle red;
  red.tsColor = {0xDDDD, 0, 0};
  TESetStyle(doColor, &red, false, h);
  Rect frame = field;
  InsetRect(&frame, -3, -3);
  FrameRect(&frame);
  TESetSelect(34, 46, h);  // "selection is"
  TEActivate(h);
  ASSERT_EQ(WritePixMapPNG(world_->portPixMap, testing::OutputPath("te_edit_field.png")), 0);

  // The selected characters stand white on black: the selection's rect has
  // both, mostly black.
  const Point a = TEGetPoint(34, h), b = TEGetPoint(46, h);
  std::int16_t lh = 0;
  TEGetStyle(34, nullptr, &lh, nullptr, h);
  const Rect sel{static_cast<std::int16_t>(a.v - lh), a.h, a.v, b.h};
  const int area = (sel.bottom - sel.top) * (sel.right - sel.left);
  EXPECT_GT(Ink(sel), area / 2);
  EXPECT_LT(Ink(sel), area);
  // Red text where "field" stands.
  const Point f0 = TEGetPoint(23, h), f1 = TEGetPoint(28, h);
  bool red_seen = false;
  for (int v = f0.v - lh; v < f0.v && !red_seen; ++v)
    for (int x = f0.h; x < f1.h; ++x) {
      RGBColor c = PixelValue2Color(*DerefAs<PixMap>(world_->portPixMap), Pixel(x, v));
      if (c.red > 0x8000 && c.green < 0x4000) red_seen = true;
    }
  EXPECT_TRUE(red_seen);
  // Nothing outside the view.
  EXPECT_EQ(Ink(Rect{0, 0, 16, 400}), 0);

  // Deactivated: the selection is not shown.
  TEDeactivate(h);
  EXPECT_LT(Ink(sel), area / 2);
}

TEST_F(TEDraw, TheCaretBlinksOnIdle) {
  EraseRect(&world_->portRect);
  TEHandle h = Make(false);
  Set(h, "caret");
  TESetSelect(2, 2, h);
  TEActivate(h);
  const Point p = TEGetPoint(2, h);
  auto caretOn = [&] { return IsBlack(p.h - 1, p.v - 2); };
  EXPECT_TRUE(caretOn());
  EXPECT_EQ(TERecOf(h)->caretState, 1);
  TEIdle(h);  // too soon
  EXPECT_TRUE(caretOn());
  host_->AdvanceTicks(GetCaretTime());
  TEIdle(h);
  EXPECT_FALSE(caretOn());
  host_->AdvanceTicks(GetCaretTime());
  TEIdle(h);
  EXPECT_TRUE(caretOn());
  // No caret while a range is selected or the record is inactive.
  TESetSelect(1, 3, h);
  host_->AdvanceTicks(GetCaretTime());
  TEIdle(h);
  EXPECT_EQ(TERecOf(h)->caretState, 1);
  TEDeactivate(h);
  EXPECT_FALSE(caretOn());
}

TEST_F(TEDraw, UpdateDrawsInTheRecordsModeWithoutErasing) {
  for (bool styled : {false, true}) {
    SCOPED_TRACE(styled);
    EraseRect(&world_->portRect);
    TEHandle h = Make(styled);
    Set(h, "XOR text");
    const Rect area = TERecOf(h)->viewRect;
    TERecOf(h)->txMode = srcXor;
    TEUpdate(&area, h);
    EXPECT_GT(Ink(area), 0);
    TEUpdate(&area, h);  // the second pass takes it away again
    EXPECT_EQ(Ink(area), 0);
    EXPECT_EQ(GetQDPort()->txMode, srcOr);  // the port keeps its settings
    Drop(h);
  }
}

std::vector<std::string> gDrawn;
std::vector<int> gPens;
// Draws nothing but advances the pen as a replacement drawer must.
void RecordDraw(std::int16_t offset, std::int16_t len, const void* text, TEHandle) {
  gDrawn.emplace_back(static_cast<const char*>(text) + offset, len);
  Point pen;
  GetPen(&pen);
  gPens.push_back(pen.h);
  Move(TextWidth(text, offset, len), 0);
}
std::vector<std::string> gCaptured;
std::vector<int> gCapturedPens;
void CaptureText(std::int16_t byteCount, const void* textBuf, Point, Point) {
  gCaptured.emplace_back(static_cast<const char*>(textBuf), byteCount);
  gCapturedPens.push_back(GetQDPort()->pnLoc.h);
  Move(TextWidth(textBuf, 0, byteCount), 0);  // as a replacement must
}

TEST_F(TEDraw, DrawingGoesThroughTheHookAndTheTextBottleneck) {
  TEHandle h = Make(true);
  Set(h, "one two\rthree");
  TESetSelect(4, 7, h);
  TextStyle b;
  b.tsFace = bold;
  TESetStyle(doFace, &b, false, h);

  // The text bottleneck sees every run (a picture or a turned-text drawer can
  // take them from there).
  QDProcs procs;
  SetStdProcs(&procs);
  procs.textProc = &CaptureText;
  world_->grafProcs = &procs;
  gCaptured.clear();
  TEUpdate(&TERecOf(h)->viewRect, h);
  world_->grafProcs = nullptr;
  EXPECT_EQ(gCaptured, (std::vector<std::string>{"one ", "two", "three"}));

  // A draw hook replaces the drawing.
  UniversalProcPtr hook = reinterpret_cast<UniversalProcPtr>(&RecordDraw);
  TECustomHook(intDrawHook, &hook, h);
  gDrawn.clear();
  gPens.clear();
  EraseRect(&world_->portRect);
  TEUpdate(&TERecOf(h)->viewRect, h);
  EXPECT_EQ(gDrawn, (std::vector<std::string>{"one ", "two", "three"}));
  // Each run finds the pen where the record's layout puts it.
  EXPECT_EQ(gPens, (std::vector<int>{10, TEGetPoint(4, h).h, 10}));
  EXPECT_EQ(Ink(TERecOf(h)->viewRect), 0);
}

TEST_F(TEDraw, TextBoxDrawsWrappedText) {
  EraseRect(&world_->portRect);
  Rect box{200, 20, 260, 120};
  const char text[] = "A text box wraps its words.";
  TETextBox(text, sizeof text - 1, &box, teJustCenter);
  EXPECT_GT(Ink(box), 0);
  Rect below{260, 0, 300, 400};
  EXPECT_EQ(Ink(below), 0);
}

// A line whose runs are in several fonts is drawn as the whole line reads:
// each case's runs (family, script, UTF-8) are typed as one text and given
// their fonts by selecting them; the pieces reach the draw hook left to
// right, each at the pen where the widths of those left of it end, and the
// port shows exactly those pieces drawn there.
TEST_F(TEDraw, ALineOfSeveralFontsIsDrawnInTheOrderOfTheWholeLine) {
  TempFontTable table;
  struct Run {
    const char* family;
    int script;
    std::string utf8;
  };
  struct Piece {
    std::size_t run;
    std::string utf8;
  };
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // שלום
  const std::string olam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";    // עולם
  const std::string salam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";   // سلام
  struct Case {
    const char* name;
    std::vector<Run> runs;
    std::vector<Piece> visual;
  };
  const Case cases[] = {
      {"roman hebrew roman",
       {{"Geneva", kRomanScript, "Total: "},
        {"DejaVu Sans", kHebrewScript, shalom + " " + olam},
        {"Geneva", kRomanScript, " 25 mm"}},
       {{0, "Total: "}, {2, "25"}, {2, " "}, {1, shalom + " " + olam}, {2, " mm"}}},
      // The second run's glyphs left of the first's.
      {"two hebrew fonts",
       {{"DejaVu Sans", kHebrewScript, shalom + " "}, {"DejaVu Serif", kHebrewScript, olam}},
       {{1, olam}, {0, shalom + " "}}},
      {"arabic and digits",
       {{"DejaVu Sans", kArabicScript, salam + " "},
        {"Geneva", kRomanScript, "25"},
        {"DejaVu Serif", kArabicScript, " " + salam}},
       {{2, " " + salam}, {1, "25"}, {0, salam + " "}}},
      // Left to right: the runs one after the other, as ever.
      {"roman fonts",
       {{"Geneva", kRomanScript, "one "}, {"Times", kRomanScript, "two"}},
       {{0, "one "}, {1, "two"}}},
  };
  UniversalProcPtr hook = reinterpret_cast<UniversalProcPtr>(&RecordDraw);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEHandle h = Make(true, Rect{10, 10, 60, 390});
    std::string text;
    std::vector<std::pair<int, int>> spans;
    for (const Run& r : c.runs) {
      const std::string bytes = Utf8ToScript(r.utf8, r.script);
      spans.emplace_back(static_cast<int>(text.size()),
                         static_cast<int>(text.size() + bytes.size()));
      text += bytes;
    }
    Set(h, text);
    std::vector<std::int16_t> fonts;
    for (std::size_t k = 0; k < c.runs.size(); ++k) {
      TextStyle ts;
      ts.tsFont = FontNumberInScript(c.runs[k].family, c.runs[k].script);
      ASSERT_NE(ts.tsFont, 0) << c.runs[k].family;
      ts.tsSize = 18;
      TESetSelect(static_cast<std::int16_t>(spans[k].first),
                  static_cast<std::int16_t>(spans[k].second), h);
      TESetStyle(doFont | doSize, &ts, false, h);
      fonts.push_back(ts.tsFont);
    }
    TESetSelect(0, 0, h);
    ASSERT_EQ(TERecOf(h)->nLines, 1);
    ASSERT_EQ(Text(h), text);

    // Where each piece should be: from the line's left, each the width of
    // its characters in its font.
    std::vector<std::string> pieces;
    std::vector<int> pens;
    int x = 10;
    for (const Piece& p : c.visual) {
      const std::string bytes = Utf8ToScript(p.utf8, c.runs[p.run].script);
      ASSERT_NE(text.find(bytes, static_cast<std::size_t>(spans[p.run].first)), std::string::npos);
      pieces.push_back(bytes);
      pens.push_back(x);
      TextFont(fonts[p.run]);
      TextSize(18);
      x += TextWidth(bytes.data(), 0, static_cast<std::int16_t>(bytes.size()));
    }
    TextFont(geneva);
    TextSize(12);
    EXPECT_EQ(x, 10 + TEWidestLine(h));

    TECustomHook(intDrawHook, &hook, h);
    gDrawn.clear();
    gPens.clear();
    TEUpdate(&TERecOf(h)->viewRect, h);
    TECustomHook(intDrawHook, &hook, h);
    EXPECT_EQ(gDrawn, pieces);
    EXPECT_EQ(gPens, pens);
    // The text bottleneck (which the exports take the runs from) sees the
    // same pieces at the same pens.
    QDProcs procs;
    SetStdProcs(&procs);
    procs.textProc = &CaptureText;
    world_->grafProcs = &procs;
    gCaptured.clear();
    gCapturedPens.clear();
    TEUpdate(&TERecOf(h)->viewRect, h);
    world_->grafProcs = nullptr;
    EXPECT_EQ(gCaptured, pieces);
    EXPECT_EQ(gCapturedPens, pens);

    // The pixels: the record drawn, then the pieces drawn by hand.
    const Rect area = TERecOf(h)->viewRect;
    auto snapshot = [&] {
      std::vector<std::uint32_t> px;
      for (int v = area.top; v < area.bottom; ++v)
        for (int hh = area.left; hh < area.right; ++hh) px.push_back(Pixel(hh, v));
      return px;
    };
    EraseRect(&world_->portRect);
    TEUpdate(&area, h);
    const std::vector<std::uint32_t> drawn = snapshot();
    EXPECT_GT(Ink(area), 0);
    EraseRect(&world_->portRect);
    std::int16_t lineHeight = 0, ascent = 0;
    TEGetStyle(0, nullptr, &lineHeight, &ascent, h);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      TextFont(fonts[c.visual[k].run]);
      TextSize(18);
      MoveTo(static_cast<std::int16_t>(pens[k]), static_cast<std::int16_t>(10 + ascent));
      DrawText(pieces[k].data(), 0, static_cast<std::int16_t>(pieces[k].size()));
    }
    TextFont(geneva);
    TextSize(12);
    EXPECT_TRUE(snapshot() == drawn);
    Drop(h);
  }
}

}  // namespace
}  // namespace tb
