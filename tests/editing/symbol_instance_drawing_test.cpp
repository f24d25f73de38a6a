// Placed symbol instances and picture elements drawn into the offscreen
// scene: each instance draws its placed copy, a large picture draws from its
// raster copy, and the screen is written as a PNG to look at.
#include <gtest/gtest.h>

#include "document/group_tool.h"
#include "document/symbol_entries.h"
#include "editing/symbol_instance.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_recording.h"
#include "tests/editing/editing_test_support.h"
#include "tests/tools2d/offscreen_scene.h"
#include "tools2d/picture_element.h"

namespace editing_test {
namespace {

class InstanceDrawingTest : public tools2d_test::OffscreenDrawingTest<GroupTest> {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    OpenScene({{0, 4, 24, 34}, 1, 6, 10, false});
  }
  void TearDown() override {
    CloseScene();
    GroupTest::TearDown();
  }
  TIndexedLibTool2D& Tool2D() {
    return *dynamic_cast<TIndexedLibTool2D*>(handler_->ToolOfKind(24));
  }
  TPictureTool& Pictures() { return *dynamic_cast<TPictureTool*>(handler_->ToolOfKind(34)); }

  // An "L" of 30 by 15 pixels with its corner on the reference point.
  void AddSymbol() {
    const ToolPoint o = At(100, 100), up = At(70, 100), right = At(100, 115);
    tb::Handle g = Group({Line(o.v, o.h, up.v, up.h), Line(o.v, o.h, right.v, right.h)});
    Groups().SetElementName(g, tb::Str255("Ell"));
    SetGroupRole(g, kLibraryPart);
    SetGroupReferencePoint(g, Coord3{{o.v, o.h, 0}});
    Groups().ComputeElementBounds(g);
    AddNamedEntry(*doc_, g, 2, {}, 0, false);
  }
  tb::Handle& Place(ToolPoint a, ToolPoint b) {
    Tool2D().selectedSymbol = 1;
    const ToolPoint p[2] = {a, b};
    return Own(PerformToolWithPoints(Tool2D(), 2, p));
  }
};

TEST_F(InstanceDrawingTest, InstancesAndAPictureDrawWhereTheyArePlaced) {
  AddSymbol();
  // Unturned at the pixel (40, 30): the direction along the world's second
  // axis; turned a quarter at (160, 60): the direction along minus the
  // first axis.
  const ToolPoint a = At(40, 30), t = At(160, 60);
  tb::Handle& upright = Place(a, {a.v, a.h + 1});
  tb::Handle& turned = Place(t, {t.v - 1, t.h});
  // A picture of a filled square, large enough for a raster copy.
  const tb::Rect frame{0, 0, 40, 40};
  tb::PicHandle picture = tb::OpenPicture(&frame);
  const tb::Rect inner{5, 5, 35, 35};
  tb::PaintRect(&inner);
  tb::ClosePicture();
  const std::int32_t own = tb::GetHandleSize(picture);
  tb::SetHandleSize(picture, 512001);
  std::memset(tb::Deref(picture) + own, 0, std::size_t(512001 - own));
  tb::Handle& pictured = Own(NewPictureElement(Pictures(), picture, false));
  tb::KillPicture(picture);
  ASSERT_NE(PictureRecord(pictured)->raster, 0u);
  // The picture between the pixels (120, 120) and (160, 160).
  const ToolPoint c1 = At(120, 120), c2 = At(160, 160);
  PictureRecord(pictured)->corner1 = {c1.v, c1.h, 0};
  PictureRecord(pictured)->corner2 = {c2.v, c2.h, 0};
  Pictures().ComputeElementBounds(pictured);
  for (tb::Handle h : {upright, turned, pictured}) Draw(h);
  WritePng("symbol_instances.png");
  // The upright "L" runs up from (40, 30) and right from it.
  EXPECT_GT(MarkedIn(12, 28, 38, 33), 15);
  EXPECT_GT(MarkedIn(38, 33, 43, 44), 8);
  // The turned one is the same "L" a quarter turn clockwise on the screen:
  // its long side runs right from (160, 60), its short side down.
  EXPECT_GT(MarkedIn(157, 62, 163, 90), 15);
  EXPECT_GT(MarkedIn(162, 57, 176, 63), 8);
  EXPECT_EQ(MarkedIn(140, 20, 158, 100), 0);
  EXPECT_EQ(MarkedIn(150, 20, 170, 57), 0);
  // The square of the picture fills the middle of its place.
  EXPECT_GT(MarkedIn(130, 130, 150, 150), 300);
  EXPECT_EQ(MarkedIn(60, 60, 100, 100), 0);
}

TEST_F(InstanceDrawingTest, TheFeedbackOutlinesTheSymbolAtTheCursor) {
  AddSymbol();
  Tool2D().selectedSymbol = 1;
  std::uint8_t shown = 0, drawn = 0;
  const tb::Point cursor{50, 150};
  // Erasing draws nothing.
  Tool2D().DrawFeedbackSegment(cursor, cursor, 2, shown, drawn, 1);
  EXPECT_EQ(MarkedIn(0, 0, kSize, kSize), 0);
  Tool2D().DrawFeedbackSegment(cursor, cursor, 2, shown, drawn, 0);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(shown, 1);
  WritePng("symbol_feedback.png");
  // The symbol's box (30 high, 15 wide above and right of its reference
  // point) with the reference point on the cursor, and the cross.
  EXPECT_GT(MarkedIn(18, 148, 23, 168), 10);
  EXPECT_GT(MarkedIn(20, 163, 50, 168), 20);
  EXPECT_GT(MarkedIn(50, 145, 51, 150), 3);
  EXPECT_GT(MarkedIn(51, 149, 55, 152), 2);
  EXPECT_EQ(MarkedIn(25, 153, 45, 161), 0);
  // Without a chosen symbol nothing is drawn.
  Tool2D().selectedSymbol = 0;
  const tb::Rect all{0, 0, kSize, kSize};
  tb::EraseRect(&all);
  Tool2D().DrawFeedbackSegment(cursor, cursor, 2, shown, drawn, 0);
  EXPECT_EQ(MarkedIn(0, 0, kSize, kSize), 0);
}

}  // namespace
}  // namespace editing_test
