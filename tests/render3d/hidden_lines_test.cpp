// The hidden-line build of a document's display: segment lists from the 3D
// list, the outline pass's failures and the user's stop.
#include <gtest/gtest.h>

#include <vector>

#include "core/alerts.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "geometry/outline_pass.h"
#include "model3d/comp3d_builder.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "render3d/display/face_outlines.h"
#include "render3d/display/hidden_lines.h"
#include "render3d/show3d.h"
#include "tests/tools/tools_test_support.h"

namespace {

std::int32_t gPassCalls = 0;
std::int16_t FailingPass(tb::Handle, std::int32_t&) {
  ++gPassCalls;
  return 123;
}
// Stops as the user would: the pass asks the stop poll and finds it set.
bool AlwaysStop() { return true; }
std::int16_t StoppedPass(tb::Handle faces, std::int32_t& count) {
  ++gPassCalls;
  const OutlineStopProc current = SetOutlineStopProc(nullptr);
  SetOutlineStopProc(current);
  if (current && current()) return 0;
  return OutlinePass(faces, count);
}

class HiddenLinesTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    previousBinding_ = GetShow3DBinding();
    Show3DUnitInit();
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect bounds{-100, -100, 100, 100};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, tb::CTabHandle{}, nullptr, 0), 0);
    tb::SetGWorld(world_, nullptr);
    gPassCalls = 0;
  }
  void TearDown() override {
    SetOutlinePassProc(nullptr);
    SetOutlineStopProc(nullptr);
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    SetAlertPresenter(previousAlerts_);
    ToolsTest::TearDown();
    SetShow3DBinding(previousBinding_);
  }
  // `n` open square faces a pixel wide side by side in the 3D list, facing
  // -x, and the display looking at them along +x.
  static void AddFaces(TMainDocument& d, int n) {
    TShow3D& display = *d.show3D;
    UpdateShow3DInverseScale(display);
    const double u = 1 / gShow3DInverseScale;
    SetViewPoint(display, -90, 0);
    display.perspective = 0;
    const double eye[3] = {-10, n * 0.6 * u, 0.5 * u};
    display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
    display.windowRect = tb::Rect{-100, -100, 100, 100};
    for (int i = 0; i < n; ++i) {
      TCreateComp3DElement b;
      b.Comp3DBegin(d.toolHandler, 4, 1);
      const double y = i * 1.2 * u;
      const MeshVertex v[4] = {
          {0, y, 0, 0, 0}, {0, y + u, 0, 0, 0}, {0, y + u, u, 0, 0}, {0, y, u, 0, 0}};
      b.Comp3DAddVertices(v, 4, false);
      const std::int32_t f[5] = {1, 2, 3, 4, 1};
      b.Comp3DAddFace(f, 5, 0, false);
      tb::Handle h = b.Comp3DFinish(false, false);
      ASSERT_TRUE(h);
      d.Space(1)->AddElement(h, false, true, false);
    }
  }

  const Show3DBinding* previousBinding_ = nullptr;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts_;
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

TEST_F(HiddenLinesTest, VisibleSegmentsReplaceTheFaces) {
  TMainDocument& d = NewDocument();
  AddFaces(d, 3);
  TShow3D& display = *d.show3D;
  ComputeHiddenLines(display);
  EXPECT_TRUE(display.segmentLists);
  EXPECT_EQ(display.segmentListCount, 3) << "one segment element per source element";
  for (std::int32_t i = 0; i < display.segmentListCount; ++i)
    EXPECT_FALSE(FaceDepthRecordOf(ElementHandleAt(display.segmentLists, i)));
  // Lists already there are only shown again.
  const tb::Handle lists = display.segmentLists;
  SetOutlinePassProc(FailingPass);
  ComputeHiddenLines(display);
  EXPECT_EQ(display.segmentLists, lists);
  EXPECT_EQ(gPassCalls, 0);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(HiddenLinesTest, NoThreeDElementsGiveNoLists) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  ComputeHiddenLines(display);
  EXPECT_FALSE(display.segmentLists);
  EXPECT_EQ(display.segmentListCount, 0);
}

// An outline-pass error returns to the wireframe whatever the number of
// lists: a partial result is never kept as if complete.
TEST_F(HiddenLinesTest, AnOutlinePassErrorReturnsToWireframe) {
  for (int n : {5, 150}) {
    TMainDocument& d = NewDocument();
    AddFaces(d, n);
    TShow3D& display = *d.show3D;
    display.renderMode = 2;
    SetOutlinePassProc(FailingPass);
    ComputeHiddenLines(display);
    EXPECT_EQ(display.renderMode, 1) << n;
    EXPECT_FALSE(display.segmentLists) << n;
    EXPECT_EQ(display.segmentListCount, 0) << n;
  }
  EXPECT_EQ(gPassCalls, 2);
}

// The user's stop keeps the mode and what was drawn, and marks the lists
// incomplete so that the next build makes them again.
TEST_F(HiddenLinesTest, AStopKeepsTheListsButMarksThemIncomplete) {
  TMainDocument& d = NewDocument();
  AddFaces(d, 150);
  TShow3D& display = *d.show3D;
  display.renderMode = 2;
  SetOutlinePassProc(StoppedPass);
  SetOutlineStopProc(AlwaysStop);
  ComputeHiddenLines(display);
  EXPECT_EQ(display.renderMode, 2);
  EXPECT_TRUE(display.segmentLists);
  EXPECT_TRUE(display.segmentListsIncomplete);
  SetOutlineStopProc(nullptr);
  SetOutlinePassProc(nullptr);
  ComputeHiddenLines(display);
  EXPECT_FALSE(display.segmentListsIncomplete);
  EXPECT_EQ(display.segmentListCount, 150);
  EXPECT_EQ(gPassCalls, 1);
}

}  // namespace
