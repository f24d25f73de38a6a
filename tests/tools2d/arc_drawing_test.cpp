// Arcs of both kinds drawn through the drawing context into an offscreen
// world, filled and open with heads; the rubber bands at their last step;
// and the heads an arc hands out as elements. Each picture is written into
// the build folder (tools2d_arc_*.png).
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "context/attribute_entries.h"
#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "tests/tools2d/arc_test_support.h"
#include "tests/tools2d/offscreen_scene.h"

namespace tools2d_test {
namespace {

class CircularArcDrawingTest : public OffscreenDrawingTest<CircularArcTest> {
 protected:
  void SetUp() override {
    CircularArcTest::SetUp();
    OpenScene({{2, 15, 18, 19}, 2, 3, 8, true});
  }
  void TearDown() override {
    DrawnElementsLog().clear();  // later tests count what they draw
    CloseScene();
    CircularArcTest::TearDown();
  }
  // Whether any pixel within one of (v, h) is marked.
  bool Near(int v, int h) const {
    for (int dv = -1; dv <= 1; ++dv)
      for (int dh = -1; dh <= 1; ++dh)
        if (Marked(v + dv, h + dh)) return true;
    return false;
  }
  void Clear() {
    const tb::Rect r{0, 0, kSize, kSize};
    tb::EraseRect(&r);
  }
  // Lends the tool its clicked points (world) for a band drawn by hand.
  tb::Handle ClickedPoints(std::initializer_list<ToolPoint> points) {
    tb::Handle h = tb::NewHandleClear(std::int32_t(sizeof(ToolPoint) * 4));
    std::size_t i = 0;
    for (const ToolPoint& p : points) reinterpret_cast<ToolPoint*>(tb::Deref(h))[i++] = p;
    return Own(h);
  }
  tb::Point Pixel(int v, int h) {
    return tb::Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
  }
};

TEST_F(CircularArcDrawingTest, ArcsFilledAndOpenWithHeads) {
  // Top row: three-point arcs; bottom row: arcs by centre. Left open with
  // an arrow at each end, right filled with the grey pattern.
  tb::Handle& open3 = MakeArc(Arc3(), At(80, 20), At(80, 80), At(30, 50));
  ElementHeader(open3)->pen = PenRecord{2, 1, 0, 1, 1};
  tb::Handle& filled3 = MakeArc(Arc3(), At(80, 120), At(80, 180), At(30, 150), 2);
  tb::Handle& openC = MakeArc(ArcC(), At(160, 50), At(160, 80), At(130, 50), 0, 0);
  ElementHeader(openC)->pen = PenRecord{1, 1, 0, 3, 7};
  tb::Handle& filledC = MakeArc(ArcC(), At(160, 150), At(160, 180), At(130, 150), 1, 1);
  for (tb::Handle h : {open3, filled3, openC, filledC}) ToolOfElement(h)->DrawElement(h);
  WritePng("tools2d_arc_kinds.png");
  // The open three-point arc: the circle about (64, 50) of radius 34 over
  // its top (the third click), not below the chord nor at the centre.
  EXPECT_TRUE(Near(30, 50));
  EXPECT_FALSE(Near(98, 50));
  EXPECT_FALSE(Marked(64, 50));
  // Filled: the sector over the top; the wedge below the centre is empty.
  EXPECT_TRUE(Near(45, 150));  // a grey pattern: one pixel of three
  EXPECT_FALSE(Marked(90, 150));
  // By centre, direction 0: from the start point (angle 90, to the right)
  // to the end direction (angle 180, up): the quarter between them.
  EXPECT_TRUE(Near(139, 71));
  EXPECT_FALSE(Near(190, 50));
  EXPECT_FALSE(Near(160, 20));
  // Direction 1: the other three quarters, filled.
  EXPECT_TRUE(Marked(175, 140));
  EXPECT_TRUE(Marked(150, 140));
  EXPECT_FALSE(Marked(145, 165));
}

TEST_F(CircularArcDrawingTest, RubberBandsAtTheirLastStep) {
  // Three points: the ends clicked at (100, 40) and (100, 160), the mouse
  // at (60, 100): the arc over the top of the circle through the three.
  {
    ToolPointsLoan loan(Arc3(), 2, ClickedPoints({At(100, 40), At(100, 160)}));
    std::uint8_t shown = 0, drawn = 0;
    Arc3().DrawFeedbackSegment(Pixel(100, 160), Pixel(60, 100), 2, shown, drawn, 2);
    EXPECT_EQ(drawn, 1);
  }
  WritePng("tools2d_arc_band_three_points.png");
  // The circle about (125, 100) of radius 65: the arc from the first end
  // clockwise over the top to the second, 134 degrees.
  EXPECT_TRUE(Near(60, 100));
  EXPECT_FALSE(Near(190, 100));
  EXPECT_GT(gArcOrientation, 0);
  EXPECT_NEAR(Arc3().feedbackEndAngle - Arc3().feedbackStartAngle, 134, 1);

  // By centre: first the circle after one click, then the arc both ways.
  struct Case {
    const char* name;
    std::vector<tb::Point> moves;  // after the start point
    bool clockwiseFromStart;       // on the screen
  };
  const Case cases[] = {
      {"turned on the screen's clockwise", {Pixel(150, 100)}, true},
      {"turned the other way", {Pixel(70, 50), Pixel(100, 60), Pixel(150, 100)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    ArcC().previousSweep = 0;
    ToolPointsLoan loan(ArcC(), 2, ClickedPoints({At(100, 100), At(100, 150)}));
    std::uint8_t shown = 0, drawn = 0;
    // The band is drawn exclusive-or, as the tool protocol draws it.
    tb::PenMode(tb::patXor);
    ArcC().DrawFeedbackSegment(Pixel(100, 100), Pixel(100, 150), 1, shown, drawn, 2);
    EXPECT_TRUE(Near(50, 100) && Near(150, 100) && Near(100, 50));
    WritePng("tools2d_arc_band_centre_circle.png");
    // The circle stays on the screen with the clicked points; each move
    // erases the arc it drew before and draws the new one, as the mouse
    // tracking does.
    tb::Point last{0, 0};
    for (tb::Point m : c.moves) {
      if (last.h != 0) ArcC().DrawFeedbackSegment(Pixel(100, 150), last, 2, shown, drawn, 1);
      ArcC().DrawFeedbackSegment(Pixel(100, 150), m, 2, shown, drawn, 2);
      last = m;
    }
    tb::PenNormal();
    WritePng(std::string("tools2d_arc_band_centre_") + (c.clockwiseFromStart ? "cw" : "ccw") +
             ".png");
    // From the start at the right (3 o'clock) to the bottom (6 o'clock):
    // a quarter through 4:30, or three quarters through 12 and 9.
    EXPECT_EQ(Near(135, 135), c.clockwiseFromStart);
    EXPECT_EQ(Near(50, 100), !c.clockwiseFromStart);
    EXPECT_EQ(Near(100, 50), !c.clockwiseFromStart);
  }
}

TEST_F(CircularArcDrawingTest, RubberBandDirectionFollowsTheLastCrossingOfTheStart) {
  // Sweeps in whole degrees from the start point, clockwise on the screen.
  struct Case {
    const char* name;
    std::vector<int> sweeps;
    std::int16_t direction;
  };
  const Case cases[] = {
      {"a short sweep first", {40}, 1},
      {"a long sweep first", {200}, -1},
      {"back across the start", {275, 80}, 1},
      {"forward across the start", {80, 275}, -1},
      {"through the opposite side", {100, 180, 260}, 1},
      {"through the opposite side the other way", {260, 180, 100}, -1},
      {"a full turn starts short again", {80, 170, 260, 350, 10}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArcC().ActivateTool(false, 1871);
    EXPECT_EQ(ArcC().previousSweep, 0);
    ToolPointsLoan loan(ArcC(), 2, ClickedPoints({At(100, 100), At(60, 100)}));
    std::uint8_t shown = 0, drawn = 0;
    ArcC().DrawFeedbackSegment(Pixel(100, 100), Pixel(60, 100), 1, shown, drawn, 2);
    for (int sweep : c.sweeps) {
      // The start at 12 o'clock; screen angles run clockwise.
      const double t = sweep * std::numbers::pi / 180;
      const tb::Point q =
          Pixel(int(std::lround(100 - 40 * std::cos(t))), int(std::lround(100 + 40 * std::sin(t))));
      ArcC().DrawFeedbackSegment(Pixel(60, 100), q, 2, shown, drawn,
                                 1);  // an erase decides nothing
      ArcC().DrawFeedbackSegment(Pixel(60, 100), q, 2, shown, drawn, 2);
      // Whole pixels and the square's half-pixel centre: within 2 degrees.
      EXPECT_NEAR(ArcC().previousSweep, sweep, 2);
    }
    EXPECT_EQ(ArcC().directionSetting, c.direction);
  }
}

TEST_F(CircularArcDrawingTest, BuiltDirectionByteFollowsTheBandAndTheLayoutsAxes) {
  struct Case {
    std::int16_t setting;
    std::int16_t firstSign, secondSign;
    std::uint8_t byte;
  };
  const Case cases[] = {{1, -1, 1, 1}, {-1, -1, 1, 0}, {1, 1, 1, 0}, {-1, -1, -1, 1}};
  TLayOut& layout = *ArcC().layout;
  const std::int16_t first = layout.firstAxisSign, second = layout.secondAxisSign;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting * 100 + c.firstSign * 10 + c.secondSign);
    ArcC().directionSetting = c.setting;
    layout.firstAxisSign = c.firstSign;
    layout.secondAxisSign = c.secondSign;
    const ToolPoint clicks[3] = {{0, 0}, {10, 0}, {0, 5}};
    ToolPointsLoan loan(ArcC(), 3, ClickedPoints({clicks[0], clicks[1], clicks[2]}));
    tb::Handle h = Own(ArcC().BuildResult());
    ASSERT_TRUE(h);
    EXPECT_EQ(CircularArcRecord(h)->direction, c.byte);
    // The centre's copy in the fourth slot.
    EXPECT_EQ(std::memcmp(&CircularArcRecord(h)->fourth, &CircularArcRecord(h)->first, 18), 0);
  }
  layout.firstAxisSign = first;
  layout.secondAxisSign = second;
}

TEST_F(CircularArcDrawingTest, ArcHandsOutItsTwoHeadsAtItsEnds) {
  struct Case {
    const char* name;
    std::int16_t startHead, endHead;
  };
  const Case cases[] = {{"both", 1, 2}, {"start only", 1, 0}, {"end only", 0, 2}, {"none", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The upper half about (5, 0) from (0, 0) to (10, 0): at both ends the
    // arc leaves towards larger y.
    for (T3PtsArcTool* tool : {&Arc3(), static_cast<T3PtsArcTool*>(&ArcC())}) {
      tb::Handle& h = tool == &Arc3() ? MakeArc(Arc3(), {0, 0}, {10, 0}, {5, 5})
                                      : MakeArc(ArcC(), {5, 0}, {0, 0}, {10, 0});
      ElementHeader(h)->pen.startHead = c.startHead;
      ElementHeader(h)->pen.endHead = c.endHead;
      ElementHeader(h)->penColour = {7, 8, 9};
      tb::Handle first = tb::NewHandle(1), second = tb::NewHandle(1);
      Own(first), Own(second);
      tool->GetDerivedElements(h, &first, &second);
      EXPECT_EQ(bool(first), c.startHead != 0);
      EXPECT_EQ(bool(second), c.endHead != 0);
      const ToolPoint ends[2] = {{0, 0}, {10, 0}};
      int i = 0;
      for (tb::Handle head : {first, second}) {
        const ToolPoint end = ends[i++];
        if (!head) continue;
        Own(head);
        EXPECT_EQ(ElementHeader(head)->penColour, (tb::RGBColor{7, 8, 9}));
        // The solid arrow (head 1) is E, then two points 2 lengths along
        // the tangent into the arc; the outline arrow likewise.
        const std::vector<ToolPoint> v = Vertices(head);
        ASSERT_EQ(v.size(), 4u);
        for (const ToolPoint& tip : {v.front(), v.back()}) {
          EXPECT_NEAR(tip.v, end.v, 1e-9);
          EXPECT_NEAR(tip.h, end.h, 1e-9);
        }
        EXPECT_NEAR((v[1].v + v[2].v) / 2, end.v, 1e-9);
        EXPECT_GT((v[1].h + v[2].h) / 2, end.h + 1e-9);
      }
    }
  }
}

}  // namespace
}  // namespace tools2d_test
