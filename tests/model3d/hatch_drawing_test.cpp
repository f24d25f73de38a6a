// Hatch elements on the screen: the complete segments drawn into an
// offscreen world with the element's pen and no heads, the centre of the
// segment under a screen point, and a boolean result drawn as its hatch.
// The pictures are written into the build folder (model3d_hatch_*.png).
#include <cstdlib>
#include <vector>

#include "document/element_booleans.h"
#include "geometry/boolean_state.h"
#include "model3d/hatch_element.h"
#include "model3d/model3d_unit.h"
#include "tests/tools2d/tools2d_test_support.h"
// The scene uses the fixture's types.
#include "tests/tools2d/offscreen_scene.h"
#include "tools/tool_protocol.h"

namespace hatch_test {
namespace {

class HatchDrawingTest : public tools2d_test::OffscreenDrawingTest<tools2d_test::Tools2DTest> {
 protected:
  void SetUp() override {
    InitModel3DUnit();
    Tools2DTest::SetUp();
    OpenScene({{kHatchKind}, 3, 6, 10, false});
  }
  void TearDown() override {
    CloseScene();
    Tools2DTest::TearDown();
  }
  TTool& Hatch() { return *handler_->ToolOfKind(kHatchKind); }
  // A hatch through the pixels (v, h).
  tb::Handle& HatchOfPixels(std::initializer_list<std::pair<int, int>> pixels) {
    std::vector<ToolPoint> points;
    for (auto [v, h] : pixels) points.push_back(At(v, h));
    return Own(PerformToolWithPoints(Hatch(), std::int16_t(points.size()), points.data()));
  }
};

TEST_F(HatchDrawingTest, OnlyCompleteSegmentsAreDrawn) {
  // Three rows of hatch lines and an odd last vertex at (150, 150): the
  // gaps between the segments stay blank.
  tb::Handle& h = HatchOfPixels({{20, 20},
                                 {20, 180},
                                 {40, 20},
                                 {40, 180},
                                 {60, 20},
                                 {60, 180},
                                 {80, 40},
                                 {180, 140},
                                 {150, 150}});
  ElementHeader(h)->pen.endHead = 1;  // heads are never drawn on hatches
  Draw(h);
  WritePng("model3d_hatch_segments.png");
  for (int v : {20, 40, 60}) {
    SCOPED_TRACE(v);
    EXPECT_TRUE(Marked(v, 100));
    EXPECT_FALSE(Marked(v + 10, 100));  // between the rows
  }
  EXPECT_TRUE(Marked(130, 90));  // the slanted segment's middle
  // Nothing joins the end of one segment to the start of the next.
  EXPECT_FALSE(Marked(30, 180) || Marked(50, 20) || Marked(70, 100));
  // The odd vertex is no segment: nothing runs from (180, 140) to it.
  EXPECT_EQ(MarkedIn(150, 141, 178, 160), 0);
  EXPECT_EQ(MarkedIn(183, 136, 195, 150), 0);
  // No head sits at the slanted segment's end: near it only the line's own
  // pixels (v - h = 40) are marked.
  int offLine = 0;
  for (int v = 160; v <= 182; ++v)
    for (int h = 118; h <= 142; ++h)
      if (std::abs(v - h - 40) >= 2 && Marked(v, h)) ++offLine;
  EXPECT_EQ(offLine, 0);
}

TEST_F(HatchDrawingTest, TheCentreIsThatOfTheSegmentUnderThePoint) {
  tb::Handle& h = HatchOfPixels({{20, 20}, {20, 180}, {40, 100}, {180, 100}});
  double centre[2] = {-1, -1};
  // On the horizontal row near its left end: its middle is (20, 100).
  EXPECT_TRUE(Hatch().GetCentre(h, tb::Point{21, 30}, centre));
  const ToolPoint rowMiddle = At(20, 100);
  EXPECT_NEAR(centre[0], rowMiddle.v, 1e-9);
  EXPECT_NEAR(centre[1], rowMiddle.h, 1e-9);
  // On the vertical segment: (110, 100).
  EXPECT_TRUE(Hatch().GetCentre(h, tb::Point{170, 101}, centre));
  const ToolPoint columnMiddle = At(110, 100);
  EXPECT_NEAR(centre[0], columnMiddle.v, 1e-9);
  EXPECT_NEAR(centre[1], columnMiddle.h, 1e-9);
  // Away from both.
  EXPECT_FALSE(Hatch().GetCentre(h, tb::Point{100, 150}, centre));
}

TEST_F(HatchDrawingTest, ABooleanResultDrawsAsItsHatch) {
  // The union of two overlapping squares: its outline, not the squares'
  // edges inside it.
  auto square = [&](int v0, int h0, int v1, int h1) -> tb::Handle& {
    return MakeRectangle(Rect1(), At(v0, h0), At(v1, h1));
  };
  tb::Handle& a = square(30, 30, 120, 120);
  tb::Handle& b = square(80, 80, 170, 170);
  tb::Handle& result = Own(BooleanOfTwoElements(*handler_, a, b, kBooleanUnion, 2));
  ASSERT_TRUE(result);
  ASSERT_EQ(ToolOfElement(result), &Hatch());
  Draw(result);
  WritePng("model3d_hatch_boolean.png");
  EXPECT_TRUE(Marked(30, 75));     // the first square's top edge
  EXPECT_TRUE(Marked(170, 125));   // the second's bottom edge
  EXPECT_TRUE(Marked(100, 30));    // the first's left edge
  EXPECT_FALSE(Marked(80, 100));   // the second's top edge lies inside
  EXPECT_FALSE(Marked(100, 120));  // the first's right edge lies inside
}

}  // namespace
}  // namespace hatch_test
