// Pictures of memory elements: a boolean element closed (its result) and
// open with the result overlay (operands, the result once more in red), and
// a parallel memory wall.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "document/element_edits.h"
#include "editing/memory_kinds.h"
#include "model3d/model3d_unit.h"
#include "tests/editing/editing_test_support.h"
#include "tests/tools2d/offscreen_scene.h"

namespace editing_test {
namespace {

using tools2d_test::Figure;

class MemoryPictureTest : public tools2d_test::OffscreenDrawingTest<GroupTest> {
 protected:
  void SetUp() override {
    // The hatch kind draws the boolean results; the tool list makes it by
    // its class name, so it is registered before the document is made.
    InitModel3DUnit();
    GroupTest::SetUp();
    OpenScene({{0, 2, 4, 28, 29, 48, 49}, 1, 6, 10, true});
  }
  void TearDown() override {
    MemoryResultOverlayOption = false;
    CloseScene();
    GroupTest::TearDown();
  }
  tb::Handle PixelSquare(int top, int left, int side) {
    const ToolPoint a = At(top, left), b = At(top, left + side), c = At(top + side, left + side),
                    d = At(top + side, left);
    tb::Handle& s = MakePolyline({Figure{a, b, c, d, a}});
    const tb::Handle out = s;
    s = tb::kNoHandle;
    Polyline().ComputeElementBounds(out);
    return out;
  }
  int RedIn(int top, int left, int bottom, int right) const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    int n = 0;
    for (int v = top; v < bottom; ++v)
      for (int h = left; h < right; ++h) {
        const tb::RGBColor c = tb::PixelValue2Color(
            pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
        n += (c.red > 0x8000 && c.green < 0x4000 && c.blue < 0x4000) ? 1 : 0;
      }
    return n;
  }
  void Clear() {
    tb::Rect all{0, 0, 200, 200};
    tb::EraseRect(&all);
  }
};

TEST_F(MemoryPictureTest, BooleanElementClosedAndOpenWithTheOverlay) {
  TMemTool& memory = *dynamic_cast<TMemTool*>(handler_->FindToolById(-560));
  tb::Handle& g = Own(NewMemoryGroup(3, *handler_));
  SetGroupMember(g, 1, PixelSquare(40, 40, 80));
  SetGroupMember(g, 2, PixelSquare(80, 80, 80));
  SetGroupType(g, kGroupOf2D);
  SetMemoryOperation(g, 1);
  SetMemoryOperandCount(g, 2);
  SetMemoryResultCount(g, 1);
  const tb::Handle ops[2] = {GroupMember(g, 1), GroupMember(g, 2)};
  SetGroupMember(g, 3, BooleanOfOperands(*handler_, ops, 2, 1, false));
  ASSERT_TRUE(GroupMember(g, 3));
  // As the document makes it: the result takes the first operand's pen.
  CopyElementAttributes(ops[0], GroupMember(g, 3));
  memory.ComputeElementBounds(g);
  MemoryResultOverlayOption = true;
  memory.DrawElement(g);
  WritePng("editing_boolean_closed.png");
  // Closed: the result only. The operands' inner edges (inside the union)
  // are not drawn, and there is no overlay.
  // The union's outline: the first square's top edge and the second's
  // bottom edge.
  EXPECT_GT(MarkedIn(38, 50, 43, 110), 0);
  EXPECT_GT(MarkedIn(158, 90, 163, 150), 0);
  EXPECT_EQ(MarkedIn(100, 119, 110, 122), 0);
  EXPECT_EQ(RedIn(0, 0, 200, 200), 0);
  Clear();
  memory.IsGroupLike(g, true);
  memory.DrawElement(g);
  WritePng("editing_boolean_open_overlay.png");
  // Open: both operands with their inner edges, and the result once more
  // in red over them wherever the result's kind draws.
  EXPECT_GT(MarkedIn(100, 119, 110, 122), 0);
  EXPECT_GT(MarkedIn(78, 98, 83, 102), 0);
  EXPECT_GT(RedIn(38, 50, 43, 110), 0);
  EXPECT_EQ(RedIn(100, 119, 110, 122), 0) << "the inner edges are the operands' own";
}

TEST_F(MemoryPictureTest, ParallelMemoryWall) {
  TParallMemTool& parallel = *dynamic_cast<TParallMemTool*>(handler_->FindToolById(-561));
  tb::Handle& p = MakePolyline({Figure{At(40, 40), At(40, 160), At(160, 160)}});
  WrapInParallelMemoryGroup(parallel, &p);
  ASSERT_EQ(ToolOfElement(p), &parallel);
  parallel.DrawElement(p);
  WritePng("editing_parallel_wall.png");
  // Both sides of the axis: the band around the top run and the right run.
  EXPECT_GT(MarkedIn(34, 60, 46, 100), 1);
  EXPECT_GT(MarkedIn(60, 154, 100, 166), 1);
  EXPECT_EQ(MarkedIn(90, 60, 110, 100), 0);
}

}  // namespace
}  // namespace editing_test
