// The text block's frame and bounds (width limits, wrapping, height that
// follows the lines), its drawing (scale ratio, mirrored frames, colour
// runs), picking, the style edits and the size query.
#include <cmath>
#include <string>

#include "context/windows_drawing_calls.h"
#include "core/layout.h"
#include "document/element_list.h"
#include "document/main_document.h"
#include "document/object_draw_colours.h"
#include "platform/quickdraw/text_drawing.h"
#include "shell/windows_drawing.h"
#include "tests/tools/tools_test_support.h"
#include "tests/tools2d/offscreen_scene.h"
#include "tests/tools2d/text_block_test_support.h"

namespace tools2d_test {
namespace {

// Measures text blocks built by the base fixture. The helpers translate between world lengths,
// which the element record stores, and text points, which the text record uses, so each test can
// state its numbers in points.
class TextBlockFrameTest : public TextBlockTest {
 protected:
  // Reads the layout on every call, so the result follows the scales in force at that moment. It
  // is the exact inverse of World: Points(World(60)) is 60 up to rounding.
  double Points(double world) const {
    const TLayOut& l = *handler_->layout;
    return world / (l.unitsPerPixelSecond * l.drawingScale);
  }
  double World(double points) const {
    const TLayOut& l = *handler_->layout;
    return points * l.unitsPerPixelSecond * l.drawingScale;
  }
  // CharWidth measures with the port's current font, size and face, so all three are set first.
  // They stay set afterwards.
  static std::int16_t WidthOf(std::uint8_t c, std::int16_t font, std::int16_t size) {
    tb::TextFont(font);
    tb::TextSize(size);
    tb::TextFace(0);
    return tb::CharWidth(c);
  }
  // Needs a block that has a text record, and gives the line count of its last wrapping.
  static std::int16_t Lines(tb::Handle h) { return tb::TERecOf(TextBlockTextRecord(h))->nLines; }
};

TEST_F(TextBlockFrameTest, OneClickRunsAlongYAndTwoClicksWrapAtTheFrameWidth) {
  const std::vector<RunSpec> plain{{0, tb::geneva, 12, 0, kBlack}};
  const std::string text = "one two three four five six seven";
  // One click: the width point goes along +y, the minimum width away.
  tb::Handle& single = MakeBlock({1, 2}, {1, 2}, text, plain);
  // A copy, so these values stay as they are now whatever later calls do to the record.
  const TextBlockElement s = *TextBlockRecord(single);
  EXPECT_EQ(double(s.widthPoint.first), 1.0);
  EXPECT_GT(double(s.widthPoint.second), 2.0);
  // The first point is at h = 2 and the line runs along h alone, so the width is just the
  // difference of the two h values.
  EXPECT_NEAR(double(s.frameWidth), double(s.widthPoint.second) - 2.0, 1e-12);
  // Two clicks 60 points apart: the text wraps at that width, and the
  // frame is as high as its lines.
  tb::Handle& wide = MakeBlock({0, 0}, {0, World(60)}, text, plain);
  const TextBlockElement w = *TextBlockRecord(wide);
  EXPECT_NEAR(Points(w.frameWidth), 60, 1e-9);
  EXPECT_GT(Lines(wide), 2);
  // A last line far beyond the real count asks for the height of the whole text. The answer is in
  // points, hence the conversion of frameHeight before comparing.
  const std::int32_t height = tb::TEGetHeight(32767, 0, TextBlockTextRecord(wide));
  EXPECT_NEAR(Points(w.frameHeight), height, 1e-9);
  for (int i = 0; i < Lines(wide); ++i)
    EXPECT_LE(tb::TEGetPoint(tb::TERecOf(TextBlockTextRecord(wide))->lineStarts[i],
                             TextBlockTextRecord(wide))
                  .h,
              60);
  // Corners: 1 at the first point, 2 at the width point, 3 and 4 a frame
  // height across the lines.
  EXPECT_EQ(Corner(wide, 0), (ToolPoint{0, 0}));
  // Corner counts from 0, so corner 2 of the note above is index 1 and corner 4 is index 3.
  EXPECT_EQ(Corner(wide, 1), (ToolPoint{0, World(60)}));
  // The absolute value leaves open to which side of the line the frame extends; only the distance
  // is fixed here.
  EXPECT_NEAR(std::fabs(Corner(wide, 3).v), w.frameHeight, 1e-12);
  EXPECT_EQ(Corner(wide, 3).h, 0.0);
  EXPECT_NEAR(Corner(wide, 2).h, World(60), 1e-12);
  // The bounds are the frame's.
  const ElementRecord e = *ElementHeader(wide);
  // The text line runs along h, so the extent in v is the frame's height and the extent in h its
  // width. For a slanted block this simple pairing would not hold.
  EXPECT_NEAR(e.maxV - e.minV, w.frameHeight, 1e-12);
  EXPECT_NEAR(e.maxH - e.minH, w.frameWidth, 1e-12);
}

TEST_F(TextBlockFrameTest, OnlyAPlacingByHandPutsTheWidthPointOnTheFirstPointsX) {
  // By hand the second click gives only the width along y; a block built by
  // code (with given points, or by an import) keeps its second point.
  struct Case {
    std::uint8_t withPoints;
    bool importing;
    double widthPointV;
  };
  // Both points differ in v, 1 against 4. With neither flag set the width point takes the first
  // point's 1; either flag alone is enough to keep the 4.
  const Case cases[] = {{0, false, 1.0}, {1, false, 4.0}, {0, true, 4.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.withPoints) << " " << c.importing);
    const tb::Handle loaned = tb::NewHandleClear(std::int32_t(sizeof(ToolPoint) * 3));
    tb::DerefAs<ToolPoint>(loaned)[0] = ToolPoint{1, 2};
    tb::DerefAs<ToolPoint>(loaned)[1] = ToolPoint{4, 9};
    // Both globals must hold the case's values before BuildResult runs, since that call is what
    // decides where the width point goes.
    gNonInteractiveBuild = c.withPoints;
    NonInteractiveFlag = c.importing;
    tb::Handle h;
    {
      // The inner block ends the loan before the handle with the points is disposed of, so the
      // tool is never left on a freed handle.
      ToolPointsLoan loan(Text(), 2, loaned);
      h = Text().BuildResult();
    }
    // Reset before the assertion below: a failing ASSERT_TRUE leaves the test at once, and the
    // flags would otherwise stay set for the tests that follow.
    gNonInteractiveBuild = 0;
    NonInteractiveFlag = false;
    tb::DisposeHandle(loaned);
    ASSERT_TRUE(h);
    Own(h);
    EXPECT_EQ(double(TextBlockRecord(h)->widthPoint.first), c.widthPointV);
    // The h of the second click is kept in all three cases; only v depends on the flags.
    EXPECT_EQ(double(TextBlockRecord(h)->widthPoint.second), 9.0);
  }
}

TEST_F(TextBlockFrameTest, FrameWidthStaysBetweenTheWidestCharacterAndTwentyThousand) {
  const std::vector<RunSpec> big{{0, tb::geneva, 24, 0, kBlack}};
  struct Case {
    const char* what;
    double clickPoints;
    bool narrowed, widened;
  };
  // The clicks lie on the diagonal, so the distance is the square root of 2 times the number
  // given: 1 becomes about 1.4 points, 300 about 424 and 30000 about 42426. Only the middle one
  // lies within the limits.
  const Case cases[] = {
      {"narrower than a character", 1, false, true},
      {"between the limits", 300, false, false},
      {"wider than 20000", 30000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& h = MakeBlock({0, 0}, {World(c.clickPoints), World(c.clickPoints)}, "WMW", big);
    const TextBlockElement r = *TextBlockRecord(h);
    const double width = Points(r.frameWidth);
    // The width point stays on the line of the two clicks.
    EXPECT_NEAR(r.widthPoint.first, r.widthPoint.second, 1e-9);
    // The first point is the origin, so the length of the width point's vector is the frame width.
    // A limit must therefore move the point itself and not just the stored width.
    EXPECT_NEAR(std::hypot(r.widthPoint.first, r.widthPoint.second), r.frameWidth, 1e-9);
    if (c.widened) {
      EXPECT_GE(width, WidthOf('W', tb::geneva, 24));
      EXPECT_GE(width, WidthOf('M', tb::geneva, 24));
      // With room for the widest character each line holds at least one, so three characters need
      // three lines at most.
      EXPECT_LE(Lines(h), 3);
    } else if (c.narrowed) {
      EXPECT_NEAR(width, kTextBlockMaxWidth, 1e-6);
    } else {
      EXPECT_NEAR(width, c.clickPoints * std::sqrt(2.0), 1e-6);
    }
  }
}

TEST_F(TextBlockFrameTest, FrameGrowsWithALineWhileTheFirstPointStays) {
  tb::Handle& h =
      MakeBlock({5, 7}, {5, 7 + World(200)}, "first line", {{0, tb::geneva, 12, 0, kBlack}});
  const TextBlockElement before = *TextBlockRecord(h);
  const tb::TEHandle te = TextBlockTextRecord(h);
  // A selection beyond the end is cut back to the text length, which puts the insertion point
  // after the last character.
  tb::TESetSelect(32767, 32767, te);
  tb::TEKey('\r', te);
  tb::TEKey('x', te);
  // Typing changes the text record alone. This call carries the new line count over into the
  // frame.
  Text().ComputeElementBounds(h);
  const TextBlockElement after = *TextBlockRecord(h);
  EXPECT_EQ(Lines(h), 2);
  // A second line of the same style should roughly double the height; 1.5 leaves room for
  // differences in line metrics.
  EXPECT_GT(double(after.frameHeight), 1.5 * before.frameHeight);
  EXPECT_EQ(Corner(h, 0), (ToolPoint{5, 7}));
  EXPECT_EQ(double(after.frameWidth), double(before.frameWidth));
  EXPECT_NEAR(std::fabs(Corner(h, 3).v - 5), after.frameHeight, 1e-12);
}

TEST_F(TextBlockFrameTest, BlockWithoutTextRecordHasAFrameOfNoSizeAtItsPoint) {
  // Both points coincide and no text is given, so neither the direction of the line nor a height
  // can be derived.
  tb::Handle& h = Build({3, 4}, {3, 4});
  Text().ComputeElementBounds(h);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Corner(h, i), (ToolPoint{3, 4})) << i;
  EXPECT_EQ(double(TextBlockRecord(h)->frameHeight), 0.0);
  // Dividing by the zero distance between the points would give NaN, which would then spread
  // through later arithmetic on the frame.
  EXPECT_FALSE(std::isnan(TextBlockRecord(h)->frameWidth));
}

TEST_F(TextBlockFrameTest, ScaleRatioKeepsThreeDigits) {
  struct Case {
    double q;
    std::int32_t numerator, denominator;
  };
  // The denominator is a power of ten that shrinks as the ratio grows, and the numerator is
  // rounded to a whole number. So 37.5 is held exactly as 375/10, while 0.0375 would be 37.5/1000
  // and becomes 38/1000.
  const Case cases[] = {
      {1.0, 100, 100}, {37.5, 375, 10}, {0.5, 50, 100}, {0.0375, 38, 1000}, {2500, 2500, 1},
  };
  TLayOut& layout = *handler_->layout;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q);
    layout.pixelsPerMetreFirst = 2834.0;
    layout.drawingScale = 100.0;
    // The ratio under test is drawingScale over viewScale, so with a drawing scale of 100 this
    // view scale yields q.
    layout.viewScale = 100.0 / c.q;
    std::int32_t n = 0, d = 0;
    ASSERT_TRUE(TextBlockScaleRatio(layout, n, d));
    EXPECT_EQ(n, c.numerator);
    EXPECT_EQ(d, c.denominator);
  }
  layout.drawingScale = 0;
  std::int32_t n = 0, d = 0;
  // A drawing scale of zero gives no usable ratio, and the caller learns this from the return
  // value.
  EXPECT_FALSE(TextBlockScaleRatio(layout, n, d));
}

TEST_F(TextBlockFrameTest, PenColourEditRecolorsTheTextAndNotTheHeader) {
  tb::Handle& h = MakeBlock({0, 0}, {0, World(200)}, "red and blue",
                            {{0, tb::geneva, 12, 0, kRed}, {8, tb::courier, 12, 0, kBlue}});
  // A colour that neither the runs nor the edit uses, so a write to the header would show.
  const tb::RGBColor headerPen{0x1111, 0x2222, 0x3333};
  ElementHeader(h)->penColour = headerPen;
  // The transform record carries only the code; the new colour is taken from the handler's current
  // pen.
  handler_->penColour = tb::RGBColor{0, 0x8000, 0};
  TransformRecord record;
  record.code = -7;
  int calls = 0;
  // The callback gets the last argument back as its second parameter, which here is the counter.
  // One edited element means one call, although two runs change.
  EXPECT_TRUE(Text().ApplyTransform(
      &h, record, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls));
  EXPECT_EQ(calls, 1);
  for (const RunSpec& r : RunsOf(h)) EXPECT_EQ(r.colour, (tb::RGBColor{0, 0x8000, 0})) << r;
  EXPECT_EQ(ElementHeader(h)->penColour, headerPen);
}

TEST_F(TextBlockFrameTest, StyleEditsChangeTheWholeTextAndSomeCodesDoNotApply) {
  struct Case {
    std::int16_t code;
    double parameter;
    bool changed;
    std::function<void(tb::Handle)> check;
  };
  // The size is cut to a whole number, so 18.9 gives 18 and not 19. Code 29 sets a face bit and
  // -29 clears the face, also for the run that starts out with face 1. Justification must reach
  // both the element record and the text record, or the two would disagree.
  const Case cases[] = {
      {27, 18.9, true,
       [](tb::Handle h) {
         for (auto& r : RunsOf(h)) EXPECT_EQ(r.size, 18);
       }},
      {28, tb::courier, true,
       [](tb::Handle h) {
         for (auto& r : RunsOf(h)) EXPECT_EQ(r.font, tb::courier);
       }},
      {29, 2, true,
       [](tb::Handle h) {
         for (auto& r : RunsOf(h)) EXPECT_TRUE(r.face & 2);
       }},
      {-29, 0, true,
       [](tb::Handle h) {
         for (auto& r : RunsOf(h)) EXPECT_EQ(r.face, 0);
       }},
      {30, 1, true,
       [](tb::Handle h) {
         EXPECT_EQ(int(TextBlockRecord(h)->justification), 1);
         EXPECT_EQ(tb::TERecOf(TextBlockTextRecord(h))->just, 1);
       }},
      {12, 0, false, [](tb::Handle h) { EXPECT_EQ(RunsOf(h).size(), 2u); }},
      {34, 0, false, [](tb::Handle h) { EXPECT_EQ(RunsOf(h).size(), 2u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each case gets a fresh block, because an edit would alter the start for the next. The two
    // runs differ in face and size, so an edit that reached only one of them would be noticed.
    tb::Handle& h = MakeBlock({0, 0}, {0, World(300)}, "bold and plain",
                              {{0, tb::geneva, 12, 1, kBlack}, {5, tb::geneva, 14, 0, kBlack}});
    TransformRecord record;
    record.code = c.code;
    record.parameter = c.parameter;
    EXPECT_EQ(Text().ApplyTransform(&h, record, nullptr, nullptr), c.changed);
    c.check(h);
    // The edit covers the whole text but must not leave it selected. This holds for the refused
    // codes too.
    EXPECT_EQ(tb::TERecOf(TextBlockTextRecord(h))->selEnd, 0);
  }
  // An element open in the editor takes no edit.
  tb::Handle& open = MakeBlock({0, 0}, {0, World(300)}, "x", {{0, tb::geneva, 12, 0, kBlack}});
  TextBlockRecord(open)->inEdit = 1;
  TransformRecord size;
  size.code = 27;
  size.parameter = 30;
  EXPECT_FALSE(Text().ApplyTransform(&open, size, nullptr, nullptr));
  EXPECT_EQ(RunsOf(open)[0].size, 12);
}

TEST_F(TextBlockFrameTest, SizeQueryNarrowsToTheRunsOrAnswersFalse) {
  tb::Handle& h = MakeBlock({0, 0}, {0, World(300)}, "small BIG",
                            {{0, tb::geneva, 9, 0, kBlack}, {6, tb::geneva, 24, 0, kBlack}});
  TTool& tool = *ToolOfElement(h);
  // The query only narrows the range it is handed, so it starts inverted and wide. The 9 point run
  // lowers the first value and the 24 point run raises the second; the same variables could go
  // through several blocks in turn.
  std::int16_t smallest = 30000, largest = -30000;
  EXPECT_TRUE(tool.IsTextBlock(h, &smallest, &largest));
  EXPECT_EQ(smallest, 9);
  EXPECT_EQ(largest, 24);
  // A block without text has no runs, so both limits must come back untouched.
  tb::Handle& bare = Build({0, 0}, {0, 1});
  smallest = 30000;
  largest = -30000;
  EXPECT_FALSE(tool.IsTextBlock(bare, &smallest, &largest));
  EXPECT_EQ(smallest, 30000);
  EXPECT_EQ(largest, -30000);
  // The text style of a block: its justification and the style at the
  // selection start; the colour stays as it was.
  TextBlockRecord(h)->justification = 1;
  // The second run starts at character 6, so an insertion point at 7 lies inside it and the 24
  // point style is expected.
  tb::TESetSelect(7, 7, TextBlockTextRecord(h));
  TextStyleRecord style;
  // Set beforehand to a colour that is not in the block, to show that the query leaves this field
  // alone.
  style.colour = kRed;
  tool.GetTextStyle(h, style);
  EXPECT_EQ(style.size, 24);
  EXPECT_EQ(style.font, tb::geneva);
  EXPECT_EQ(style.justification, 1);
  EXPECT_EQ(style.colour, kRed);
}

TEST_F(TextBlockFrameTest, RescaleScalesTheStylesOrMovesTheWidthPoint) {
  tb::Handle& h = MakeBlock({1, 1}, {1, 1 + World(200)}, "abc", {{0, tb::geneva, 12, 0, kBlack}});
  TextBlockRecord(h)->thirdPoint = Point2DRecord{1, 5, 1};
  // With true the factor multiplies the character sizes, 12 to 24, and the width point stays.
  ToolOfElement(h)->ComputeElementBoundsOf(h, 2.0, true);
  EXPECT_EQ(RunsOf(h)[0].size, 24);
  EXPECT_NEAR(double(TextBlockRecord(h)->widthPoint.second), 1 + World(200), 1e-12);
  // With false the styles stay and the distances from the first point are divided by the factor:
  // 200 points become 100, and the third point goes from 5 to 1 + (5 - 1) / 2 = 3. Its flag
  // survives.
  ToolOfElement(h)->ComputeElementBoundsOf(h, 2.0, false);
  EXPECT_NEAR(double(TextBlockRecord(h)->widthPoint.second), 1 + World(100), 1e-12);
  EXPECT_EQ(double(TextBlockRecord(h)->thirdPoint.second), 3.0);
  EXPECT_EQ(int(TextBlockRecord(h)->thirdPoint.flag), 1);
  EXPECT_EQ(RunsOf(h)[0].size, 24);
}

TEST_F(TextBlockFrameTest, HitInsideTheFrameOnlyAndTextExportWritesNothing) {
  tb::Handle& h = MakeBlock({0, 0}, {0, World(100)}, "hit me", {{0, tb::geneva, 12, 0, kBlack}});
  // Index 2 is the corner diagonally opposite the first point, which is the origin, so half of
  // both coordinates is the middle of the frame.
  const ToolPoint c3 = Corner(h, 2);
  const ToolPoint inside{c3.v / 2, c3.h / 2};
  // Same depth as the inside point, but half a width beyond the end of the line.
  const ToolPoint outside{c3.v / 2, c3.h * 1.5};
  PickRecord pick;
  pick.pickPoint[0] = inside.v;
  pick.pickPoint[1] = inside.h;
  EXPECT_TRUE(Text().HitTest(h, pick));
  pick.pickPoint[1] = outside.h;
  EXPECT_FALSE(Text().HitTest(h, pick));
  TextBlockRecord(h)->inEdit = 1;  // picked while open, too
  pick.pickPoint[1] = inside.h;
  EXPECT_TRUE(Text().HitTest(h, pick));
  TextBlockRecord(h)->inEdit = 0;
  pick.pickPoint[1] = outside.h;
  EXPECT_FALSE(Text().HitTest(h, pick));
  // No vertex of a block is offered as the nearest.
  double d = 1e9, out[2] = {7, 7};
  // Exactly on the first corner, the best possible match, and still no vertex is offered. The
  // output point keeps its 7.
  const double at[2] = {0, 0};
  EXPECT_FALSE(Text().NearestVertex(h, at, &d, out));
  EXPECT_EQ(out[0], 7.0);
  const tools_test::Bytes written =
      tools_test::Capture([&](std::int16_t f) { Text().ExportElementText(f, h, true); });
  EXPECT_TRUE(written.empty());
}

TEST_F(TextBlockFrameTest, WidthFromTheTextOrGivenAlongTheLine) {
  // The clicks are about 424 points apart, wide enough that only the return character breaks the
  // text.
  tb::Handle& h = MakeBlock({0, 0}, {World(300), World(300)}, "wide line\rshort",
                            {{0, tb::geneva, 12, 0, kBlack}});
  // A width of 0 asks for a fit to the text: the widest line plus one point.
  SetTextBlockWidth(Text(), h, 0);
  const double widest = tb::TEWidestLine(TextBlockTextRecord(h));
  const TextBlockElement a = *TextBlockRecord(h);
  EXPECT_NEAR(Points(a.frameWidth), widest + 1, 1e-6);
  EXPECT_NEAR(a.widthPoint.first, a.widthPoint.second, 1e-9);  // still along the diagonal
  // A given width is in world units and is measured along the existing direction, not along an
  // axis.
  SetTextBlockWidth(Text(), h, World(150));
  EXPECT_NEAR(Points(TextBlockRecord(h)->frameWidth), 150, 1e-6);
}

TEST_F(TextBlockFrameTest, FaceCodesAndAttributeTablesTheTextUses) {
  // Codes 1 to 7 stand for one bit each, 1 shifted left by code - 1, so code 3 gives 4 and code 7
  // gives 64. Codes 0 and 8 give no bit.
  const std::uint8_t bits[] = {0, 1, 2, 4, 8, 16, 32, 64, 0};
  for (std::int32_t code = 0; code <= 8; ++code)
    EXPECT_EQ(StyleBitForCode(code), bits[code]) << code;
  tb::Handle& h = MakeBlock({0, 0}, {0, World(100)}, "x", {{0, tb::geneva, 12, 0, kBlack}});
  // The pen holds the very index asked for, so the refusals below come from the tables and not
  // from a missing match.
  ElementHeader(h)->pen = PenRecord{3, 3, 0, 3, 3};
  for (std::int16_t table : {3, 4, 5})
    EXPECT_FALSE(Text().RemapAttributeIndex(h, table, 3, 0, nullptr)) << table;
  ElementHeader(h)->fillPattern = 4;
  EXPECT_TRUE(Text().RemapAttributeIndex(h, 7, 4, 0, nullptr));
}

// ---- Drawing ----------------------------------------------------------------------------

class TextBlockDrawingTest : public OffscreenDrawingTest<TextBlockTest> {
 protected:
  // The base set-up must come first, since the scene and the layout changes build on its handler.
  // Making the view scale equal to the drawing scale gives a text ratio of 1, so point sizes are
  // drawn unscaled.
  void SetUp() override {
    TextBlockTest::SetUp();
    OpenScene({{27}});
    TLayOut& l = *handler_->layout;
    l.viewScale = l.drawingScale;
    l.LayOutSetZoomScale(l.drawingScale, false);
    gDocumentBeingDrawn = doc_;
    gListBeingDrawn = doc_->Space(1)->list2D;
    InstallShellDrawingCalls();  // texts turned by an angle
  }
  // Undoes SetUp roughly in reverse. The globals are cleared before the scene closes, so they do
  // not outlast the document they point to.
  void TearDown() override {
    InstallWindowsDrawingCalls(WindowsDrawingCalls{});
    gDocumentBeingDrawn = nullptr;
    gListBeingDrawn = nullptr;
    CloseScene();
    TextBlockTest::TearDown();
  }
  // Takes scene positions, which At turns into world points. Both points share v, so the text runs
  // to the right over the given width.
  tb::Handle& Block(int v, int h, int width, std::string_view text,
                    const std::vector<RunSpec>& runs) {
    tb::Handle& b = MakeBlock(At(v, h), At(v, h + width), text, runs);
    ElementHeader(b)->layer = 0;
    return b;
  }
  // Marked pixels that are mostly red / blue.
  int Coloured(int top, int left, int bottom, int right, bool red) const {
    // The right and bottom edges are excluded. The strict channel limits leave out black and white
    // as well as blended edge pixels: red mixed half and half with white has green and blue near
    // 0x8000 and is not counted.
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    int n = 0;
    for (int v = top; v < bottom; ++v)
      for (int h = left; h < right; ++h) {
        const tb::RGBColor c = tb::PixelValue2Color(
            pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
        const bool r = c.red > 0xC000 && c.blue < 0x4000 && c.green < 0x4000;
        const bool b = c.blue > 0xC000 && c.red < 0x4000 && c.green < 0x4000;
        n += (red ? r : b) ? 1 : 0;
      }
    return n;
  }
};

TEST_F(TextBlockDrawingTest, TwoFontsAndAColourRunDrawInTheFrame) {
  // The return is character 10, so the second run starts the second line at 11, and the third
  // starts at the word "red" at 25.
  tb::Handle& b = Block(20, 10, 180, "Sans, then\rmono in blue, red",
                        {{0, tb::geneva, 14, 0, kBlack},
                         {11, tb::courier, 18, 1, kBlue},
                         {25, tb::geneva, 12, 2, kRed}});
  ElementHeader(b)->fillPattern = 0;
  Draw(b);
  WritePng("tools2d_text_block.png");
  const ElementRecord e = *ElementHeader(b);
  const tb::Rect r = handler_->layout->LayOutWorldToScreenRect(ElementBounds(e));
  // The conversion to the screen may swap top and bottom, so they are put in order before they
  // serve as loop limits.
  const int top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
  EXPECT_GT(MarkedIn(top, 10, bottom, 190), 100);
  EXPECT_GT(Coloured(top, 10, bottom, 190, false), 20);  // the blue run
  EXPECT_GT(Coloured(top, 10, bottom, 190, true), 20);   // the red one
  EXPECT_EQ(MarkedIn(0, 0, top - 2, 200), 0);            // nothing above the frame
  EXPECT_EQ(MarkedIn(bottom + 3, 0, 200, 200), 0);       // nor below
  // In edit it is not drawn.
  tb::Rect all{0, 0, 200, 200};
  // Wiped so that the count below sees only what the second Draw puts down.
  tb::EraseRect(&all);
  TextBlockRecord(b)->inEdit = 1;
  Draw(b);
  EXPECT_EQ(MarkedIn(0, 0, 200, 200), 0);
}

TEST_F(TextBlockDrawingTest, ForcedColourOverridesTheRunsOnlyWhenTheRuleReplacesColours) {
  tb::Handle& b = Block(40, 10, 180, "blue run", {{0, tb::geneva, 18, 0, kBlue}});
  // With the document set as the one being drawn, its rule leaves the run its own blue.
  Draw(b);
  EXPECT_GT(Coloured(20, 0, 120, 200, false), 20);
  tb::Rect all{0, 0, 200, 200};
  tb::EraseRect(&all);
  gDocumentBeingDrawn = nullptr;  // no rule: the pen colour, black, is forced
  Draw(b);
  EXPECT_EQ(Coloured(20, 0, 120, 200, false), 0);
  // Ink must still be there, or the missing blue could simply mean that nothing was drawn.
  EXPECT_GT(MarkedIn(20, 0, 120, 200), 20);
}

TEST_F(TextBlockDrawingTest, MirroredFrameDrawsFromItsSecondCornerWithTheOppositeAngle) {
  tb::Handle& b = Block(60, 40, 120, "mirror", {{0, tb::geneva, 18, 0, kBlack}});
  Draw(b);
  const float normal = TextBlockRecord(b)->angle;
  // The block spans columns 40 to 160, so column 100 splits it in half and a short word leaves
  // most of its ink in the half where it starts.
  const int leftInk = MarkedIn(40, 35, 120, 100), rightInk = MarkedIn(40, 100, 120, 165);
  EXPECT_GT(leftInk, rightInk);  // "mirror" starts at corner 1, on the left
  // Corners 3 and 4 put on the other side of the line: mirrored on screen.
  TextBlockElement* r = TextBlockRecord(b);
  // Each far corner is reflected through its neighbour on the text line, index 2 through 1 and
  // index 3 through 0. With a base at 60, a corner at 80 goes to 40.
  for (int i : {2, 3}) {
    const int base = i == 2 ? 1 : 0;
    r->frame[i].first = 2 * r->frame[base].first - r->frame[i].first;
    r->frame[i].second = 2 * r->frame[base].second - r->frame[i].second;
  }
  double box[4];
  // The header's bounds are brought into line with the moved corners by hand. ComputeElementBounds
  // would derive the frame anew from the points and lose the mirroring.
  VertexListBounds(r->frame, 4, box);
  r->header.minV = box[0];
  r->header.minH = box[1];
  r->header.maxV = box[2];
  r->header.maxH = box[3];
  tb::Rect all{0, 0, 200, 200};
  tb::EraseRect(&all);
  Draw(b);
  WritePng("tools2d_text_block_mirrored.png");
  const float mirrored = TextBlockRecord(b)->angle;
  // The remainder accepts a difference of 180 as well as 540, since angles a full turn apart mean
  // the same direction.
  EXPECT_NEAR(std::fmod(std::fabs(mirrored - normal), 360.0f), 180.0f, 1e-3);
  // Drawn from corner 2 turned half round: the ink lies left of corner 2,
  // on the other side of the line.
  EXPECT_GT(MarkedIn(0, 35, 62, 165), 20);
}

}  // namespace
}  // namespace tools2d_test
