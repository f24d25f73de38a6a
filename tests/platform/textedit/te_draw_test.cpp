// Drawing: text, selection and caret in the port, blinking, XOR drawing and
// the drawing hooks. Writes te_edit_field.png for a look.
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/png_writer.h"
#include "te_test_support.h"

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
void CaptureText(std::int16_t byteCount, const void* textBuf, Point, Point) {
  gCaptured.emplace_back(static_cast<const char*>(textBuf), byteCount);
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

}  // namespace
}  // namespace tb
