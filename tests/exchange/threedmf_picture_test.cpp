// An imported model on the screen: a 3DMF file of two boxes and a disk
// imported into a drawing and its mesh elements drawn in plan into an
// offscreen world (written as threedmf_import_plan.png in the build folder).
#include <gtest/gtest.h>

#include "document/element_kind.h"
#include "tests/tools2d/offscreen_scene.h"
#include "threedmf_test_support.h"

namespace threedmf_test {
namespace {

class ThreeDMFPictureHandler : public ThreeDMFTest {
 protected:
  void SetUp() override {
    ThreeDMFTest::SetUp();
    handler_ = doc_->toolHandler;
  }
  TToolHandler* handler_ = nullptr;
};

class ThreeDMFPicture : public tools2d_test::OffscreenDrawingTest<ThreeDMFPictureHandler> {
 protected:
  void SetUp() override {
    ThreeDMFPictureHandler::SetUp();
    OpenScene({{TToolHandler::kMeshKind}});
  }
  void TearDown() override {
    CloseScene();
    ThreeDMFPictureHandler::TearDown();
  }
};

TEST_F(ThreeDMFPicture, TheImportedModelIsDrawnWhereItsPointsLie) {
  // The file's (x, y, z) lies at the drawing's (−z, x, y). The scene shows
  // drawing x from 0 (top) down to −3.39 and y from 0 (left) to 3.39, at 59
  // pixels a metre: a box at x −1.5 .. −2.5, y 0.5 .. 1.5; a second box
  // moved by the matrix to x −0.4 .. −1.2, y 2.0 .. 2.8; after the reset a
  // disk of radius 0.4 around (−0.8, 0.9).
  ASSERT_EQ(ImportText("Box ( 0 1 0  1 0 0  0 0 1  0.5 0 1.5 )\n"
                       "MatrixTransform ( 1 0 0 0  0 1 0 0  0 0 1 0  0 0 1.5 1 )\n"
                       "Box ( 0 1 0  0.8 0 0  0 0 0.8  2.0 0 -1.1 )\n"
                       "ResetTransform ( )\n"
                       "Disk ( 0.4 0 0  0 0 0.4  0.9 0 0.8 )\n"),
            0);
  const auto elements = Elements3D();
  ASSERT_EQ(elements.size(), 3u);
  const int before = MarkedIn(0, 0, kSize, kSize);
  for (tb::Handle h : elements) Draw(h);
  WritePng("threedmf_import_plan.png");
  EXPECT_GT(MarkedIn(0, 0, kSize, kSize), before + 200);
  // Each outline where its points lie, and nothing outside the shapes.
  EXPECT_GT(MarkedIn(95, 27, 140, 33), 20) << "the first box's left edge";
  EXPECT_GT(MarkedIn(30, 162, 65, 168), 20) << "the moved box's right edge";
  EXPECT_GT(MarkedIn(20, 45, 27, 61), 3) << "the disk's rim";
  EXPECT_EQ(MarkedIn(160, 0, 200, 200), 0);
}

}  // namespace
}  // namespace threedmf_test
