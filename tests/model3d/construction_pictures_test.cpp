// The 2D projections of what the 3D construction makes: an extruded block,
// a revolved cylinder and a swept ring drawn in the plan and in a side
// view of an offscreen world. The pictures are written into the build
// folder (model3d_construction_*.png).
#include <gtest/gtest.h>

#include "sweep_fixture.h"
#include "tests/tools2d/offscreen_scene.h"

namespace extrusion_test {
namespace {

class ConstructionPicturesTest : public tools2d_test::OffscreenDrawingTest<SweepTest> {
 protected:
  void SetUp() override {
    SweepTest::SetUp();
    OpenScene({{TToolHandler::kMeshKind}, 3, 6, 10, false});
  }
  void TearDown() override {
    CloseScene();
    SweepTest::TearDown();
  }
  // A closed polyline through the pixels (v, h).
  tb::Handle& Outline(std::initializer_list<std::pair<int, int>> pixels) {
    tools2d_test::Figure f;
    for (auto [v, h] : pixels) f.push_back(At(v, h));
    return MakePolyline({f});
  }
  void DrawAll(const std::vector<tb::Handle>& meshes) {
    const tb::Rect r{0, 0, kSize, kSize};
    tb::EraseRect(&r);
    for (tb::Handle h : meshes) {
      ToolOfElement(h)->ProjectBoundsTo2D(h);
      Draw(h);
    }
  }
};

TEST_F(ConstructionPicturesTest, ExtrudedSpunAndSweptSolidsInPlanAndSide) {
  std::vector<tb::Handle> meshes;
  // The block: a rectangle extruded between the working planes.
  handler_->mode3D = 1;
  tb::Handle& block = Outline({{20, 20}, {20, 80}, {70, 80}, {70, 20}, {20, 20}});
  ToolOfElement(block)->ConvertElementTo3D(&block);
  ASSERT_TRUE(block);
  meshes.push_back(block);
  // The cylinder: a profile on the axis along the pixel row 150 (an axis
  // seen as a point in space 5, at that row's first coordinate), revolved.
  handler_->mode3D = 2;
  handler_->revolveSegments = 24;
  handler_->revolveValues[kStepAngleSlot] = 15;
  const ToolPoint axis = At(150, 20);
  store_->viewBlock.axisKind = 5;
  store_->viewBlock.axisData[0] = 0;
  store_->viewBlock.axisData[1] = axis.v;
  tb::Handle& cylinder = Outline({{150, 20}, {150, 90}, {125, 90}, {125, 20}, {150, 20}});
  ToolOfElement(cylinder)->ConvertElementTo3D(&cylinder);
  ASSERT_TRUE(cylinder);
  meshes.push_back(cylinder);
  // The ring: a small circle swept along a closed square.
  handler_->mode3D = 3;
  tools2d_test::Figure circle;
  const ToolPoint o = At(0, 0), r = At(8, 0);
  const double radius = std::abs(r.v - o.v);
  MakeSection(Polygon(16, radius));
  tb::Handle& ring = Outline({{110, 120}, {110, 180}, {170, 180}, {170, 120}, {110, 120}});
  ToolOfElement(ring)->ConvertElementTo3D(&ring);
  ASSERT_TRUE(ring);
  meshes.push_back(GroupMember(ring, 2));
  EXPECT_TRUE(alerts_.empty());

  DrawAll(meshes);
  WritePng("model3d_construction_plan.png");
  EXPECT_GT(MarkedIn(18, 18, 24, 82), 0) << "the block's edge";
  EXPECT_GT(MarkedIn(100, 110, 190, 190), 0) << "the ring";
  EXPECT_GT(MarkedIn(160, 20, 176, 90), 0) << "the cylinder's far half";

  // Seen from the side the same solids show their heights.
  doc_->layout->currentSpace = 3;
  DrawAll(meshes);
  WritePng("model3d_construction_side.png");
  doc_->layout->currentSpace = 1;
}

}  // namespace
}  // namespace extrusion_test
