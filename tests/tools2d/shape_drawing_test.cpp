// Regular polygons and rounded rectangles drawn through the drawing context
// into an offscreen world, filled and open, and their rubber bands; each
// test writes its picture as a PNG into the build folder
// (tools2d_polygons.png, tools2d_round_rects.png, tools2d_shape_bands.png).
#include <cstring>

#include "tests/tools2d/tools2d_test_support.h"
// The scene after the tool framework it draws with.
#include "tests/tools2d/offscreen_scene.h"
#include "tools2d/regular_polygon.h"
#include "tools2d/round_rect.h"

namespace tools2d_test {
namespace {

class ShapeDrawingTest : public OffscreenDrawingTest<Tools2DTest> {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    OpenScene({{11, 12, 17, 50}, 3, 6, 10, false});
    ASSERT_NE(handler_->layout, nullptr);
  }
  void TearDown() override {
    CloseScene();
    Tools2DTest::TearDown();
  }

  // An element of the kind built from two pixel points, as a click pair
  // would build it.
  tb::Handle& Make(std::int16_t kind, std::pair<int, int> a, std::pair<int, int> b,
                   std::int16_t fill) {
    TTool& tool = *handler_->ToolOfKind(kind);
    const ToolPoint clicks[3] = {At(a.first, a.second), At(b.first, b.second), {}};
    const tb::Handle loaned = tb::NewHandleClear(sizeof clicks);
    std::memcpy(tb::Deref(loaned), clicks, sizeof clicks);
    tb::Handle h;
    {
      ToolPointsLoan loan(tool, 2, loaned);
      h = tool.BuildResult();
    }
    tb::DisposeHandle(loaned);
    tool.ComputeElementBounds(h);
    ElementHeader(h)->fillPattern = fill;
    ElementHeader(h)->fillColour = {0, 0x8000, 0};
    return Own(h);
  }
  double WorldLength(int pixels) const {
    return handler_->layout->LayOutScreenToWorldLength(pixels);
  }
  bool NearMark(int v, int h) const {
    for (int dv = -1; dv <= 1; ++dv)
      for (int dh = -1; dh <= 1; ++dh)
        if (Marked(v + dv, h + dh)) return true;
    return false;
  }
};

TEST_F(ShapeDrawingTest, PolygonsFilledAndOpen) {
  // An open hexagon about (50, 50) with a vertex at (50, 90); a filled
  // square about (140, 140) whose edge midpoint is (140, 170); an open
  // triangle about (50, 150) by edge midpoint.
  RegularPolygonSideCount() = 6;
  Draw(Make(17, {50, 50}, {50, 90}, 0));
  RegularPolygonSideCount() = 4;
  Draw(Make(50, {140, 140}, {140, 170}, 1));
  RegularPolygonSideCount() = 3;
  Draw(Make(50, {50, 150}, {70, 150}, 0));
  WritePng("tools2d_polygons.png");
  // The hexagon: its vertices and not its inside.
  EXPECT_TRUE(NearMark(50, 90));
  EXPECT_TRUE(NearMark(50, 10));
  EXPECT_EQ(MarkedIn(35, 35, 65, 65), 0);
  // The filled square spans 110..170 both ways; the corner beyond stays
  // blank.
  EXPECT_EQ(MarkedIn(115, 115, 165, 165), 50 * 50);
  EXPECT_FALSE(Marked(105, 140));
  EXPECT_FALSE(Marked(175, 175));
  // The triangle's edge passes through the through point.
  EXPECT_TRUE(NearMark(70, 150));
  EXPECT_FALSE(Marked(50, 150));
}

TEST_F(ShapeDrawingTest, RoundedRectanglesFilledAndOpen) {
  // An open one from (20, 20) to (80, 180) with corners of 15 pixels; a
  // filled one about (140, 100) through the corner (180, 160) with corners
  // of 10 pixels.
  SetFilletRadius(WorldLength(15));
  Draw(Make(11, {20, 20}, {80, 180}, 0));
  SetFilletRadius(WorldLength(10));
  Draw(Make(12, {140, 100}, {180, 160}, 1));
  WritePng("tools2d_round_rects.png");
  // The open one: its sides, not its inside, and the cut-off corners blank.
  EXPECT_TRUE(NearMark(20, 100));
  EXPECT_TRUE(NearMark(80, 100));
  EXPECT_TRUE(NearMark(50, 20));
  EXPECT_EQ(MarkedIn(25, 40, 75, 160), 0);
  EXPECT_EQ(MarkedIn(20, 20, 23, 23), 0);
  EXPECT_FALSE(Marked(78, 178));
  // The filled one: its middle, and not its corners' outer pixels.
  EXPECT_EQ(MarkedIn(110, 50, 170, 150), 60 * 100);
  EXPECT_EQ(MarkedIn(100, 40, 102, 42), 0);
  EXPECT_TRUE(Marked(101, 100));
}

TEST_F(ShapeDrawingTest, RubberBandsOfPolygonsAndRoundedRectangles) {
  std::uint8_t shown = 0, drawn = 0;
  auto band = [&](std::int16_t kind, tb::Point from, tb::Point to) {
    drawn = 0;
    handler_->ToolOfKind(kind)->DrawFeedbackSegment(from, to, 1, shown, drawn, 2);
    EXPECT_EQ(drawn, 1) << kind;
  };
  RegularPolygonSideCount() = 5;
  band(17, {50, 50}, {50, 90});  // a pentagon with a vertex at the mouse
  SetFilletRadius(WorldLength(6));
  band(11, {110, 20}, {180, 90});  // corners, rounded by 12-pixel ovals
  band(12, {50, 150}, {80, 180});  // centre and corner: the cross and the box
  WritePng("tools2d_shape_bands.png");
  EXPECT_EQ(dynamic_cast<TRegPolyTool_1*>(handler_->ToolOfKind(17))->previewSides, 5);
  EXPECT_TRUE(NearMark(50, 90));
  EXPECT_EQ(MarkedIn(40, 40, 60, 60), 0);
  EXPECT_TRUE(NearMark(145, 20));  // a side of the corner band
  EXPECT_FALSE(Marked(110, 20));   // its corner is rounded off
  EXPECT_TRUE(NearMark(50, 150));  // the centre's cross
  EXPECT_TRUE(NearMark(20, 150));  // the mirrored corner's side
  EXPECT_FALSE(Marked(20, 120));
  // Erasing (mode 1) redraws the figure the band was drawn with, even when
  // the shared count changed meanwhile.
  RegularPolygonSideCount() = 8;
  drawn = 0;
  handler_->ToolOfKind(17)->DrawFeedbackSegment({50, 50}, {50, 90}, 1, shown, drawn, 1);
  EXPECT_EQ(dynamic_cast<TRegPolyTool_1*>(handler_->ToolOfKind(17))->previewSides, 8);
}

}  // namespace
}  // namespace tools2d_test
