// The tools that set a space's state: the spin centre, the clipping range
// and the working planes, and the placeholder kinds.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/layout.h"
#include "core/limit_plane.h"
#include "document/document_parts.h"
#include "document/document_windows.h"
#include "document/file_handler.h"
#include "document/pick_record.h"
#include "document/planes_axes.h"
#include "document/planes_axes_records.h"
#include "extrusion_fixture.h"
#include "platform/framework/window.h"
#include "tests/common/recording_drawing_view.h"
#include "tools/tool_kinds.h"

namespace extrusion_test {
namespace {

class StateToolsTest : public ExtrusionTest {
 protected:
  void SetUp() override {
    ExtrusionTest::SetUp();
    view_.active = true;
    doc_->documentViews[0] = &view_;  // the spaces can be switched
  }
  void TearDown() override {
    doc_->documentViews[0] = nullptr;
    ExtrusionTest::TearDown();
  }
  RecordingDrawingView view_;
  // Runs the tool's build on the given clicks (first, second coordinates).
  tb::Handle Click(TTool& tool, std::vector<Point2DRecord> points) {
    return BuildElementWithTool(*doc_->currentSpace, tool, std::int16_t(points.size()),
                                points.data(), false, false, false);
  }
  std::int16_t Current() const { return doc_->layout->currentSpace; }
};

TEST_F(StateToolsTest, TheSpinCentreBecomesTheCurrentAxisOfItsSpace) {
  auto& tool = *dynamic_cast<TSpinCenterTool*>(handler_->ToolOfKind(26));
  TLayerHandler& s = *doc_->Space(1);
  s.SelectAxis(1);
  const double stored[2] = {+s.axes->At(2)->data[0], +s.axes->At(2)->data[1]};
  tool.ActivateTool(false, 720);
  tool.ClearCoordinateDisplay();
  EXPECT_FALSE(Click(tool, {{4, 5, 0}}));
  EXPECT_EQ(s.currentAxis, 2);
  EXPECT_EQ(+s.viewBlock.axisKind, 1);
  EXPECT_EQ(+s.viewBlock.axisData[0], 4);
  EXPECT_EQ(+s.viewBlock.axisData[1], 5);
  // While axis 2 is current a new click replaces its centre in place; the
  // stored entry stays as it was.
  EXPECT_FALSE(Click(tool, {{-1, 2.5, 0}}));
  EXPECT_EQ(s.currentAxis, 2);
  EXPECT_EQ(+s.viewBlock.axisData[0], -1);
  EXPECT_EQ(+s.viewBlock.axisData[1], 2.5);
  EXPECT_EQ(+s.axes->At(2)->data[0], stored[0]);
  EXPECT_EQ(+s.axes->At(2)->data[1], stored[1]);
  EXPECT_EQ(s.list2D->ElementCount() + s.list3D->ElementCount(), 0);
}

TEST_F(StateToolsTest, TheCentreKeepsTheSpaceOfTheLastResetAndTheResetReturns) {
  auto& tool = *dynamic_cast<TSpinCenterTool*>(handler_->ToolOfKind(26));
  doc_->ActivateSpace(1);
  tool.ActivateTool(false, 720);
  doc_->ActivateSpace(3);
  tool.ClearCoordinateDisplay();  // remembers 3, goes back to 1
  EXPECT_EQ(Current(), 1);
  Click(tool, {{7, 8, 0}});
  EXPECT_EQ(+doc_->Space(1)->viewBlock.axisKind, 3);
}

TEST_F(StateToolsTest, TheClippingClicksStoreTheRangeOfTheChosenSpace) {
  auto& tool = *dynamic_cast<TClippingPlanesTool*>(handler_->ToolOfKind(37));
  // The drawing's window, which the document closes.
  auto* window = new fw::TWindow();
  window->IWindow(tb::Rect{60, 40, 360, 440}, "drawing", tb::zoomDocProc, true);
  window->SetDocument(doc_);
  window->SetIdentifier(kDrawingWindowId);
  struct Case {
    std::int16_t chosen, clickedIn;
    Point2DRecord a, b;
    double first, second;
  };
  for (const Case& c : {Case{2, 3, {1, 9, 0}, {5, 0, 0}, 5, 1},  // the first coordinate
                        Case{1, 3, {5, 0, 0}, {1, 9, 0}, 5, 1},  // the other order
                        Case{4, 1, {2, 0, 0}, {2, 3, 0}, 2, 2},  // equal: an empty range
                        Case{5, 1, {0, -3, 0}, {0, 6, 0}, 6, -3}}) {
    SCOPED_TRACE(c.chosen);
    doc_->ActivateSpace(c.chosen);
    tool.ActivateTool(false, 150);
    EXPECT_EQ(Current(), c.clickedIn);
    const double clickedBound = doc_->Space(c.clickedIn)->viewBlock.depthBounds[0];
    ResetDocumentRefreshMarks();
    Click(tool, {c.a, c.b});
    EXPECT_EQ(DocumentRefreshMarks().drawingWindowRedraws, 1) << "the drawing shows the new range";
    const StoreViewBlock& block = doc_->Space(c.chosen)->viewBlock;
    EXPECT_EQ(+block.depthLimitOn, 1);
    EXPECT_EQ(+block.depthBounds[0], c.first);
    EXPECT_EQ(+block.depthBounds[1], c.second);
    tool.ClearCoordinateDisplay();
    EXPECT_EQ(Current(), c.chosen) << "the reset goes back";
    EXPECT_EQ(+doc_->Space(c.clickedIn)->viewBlock.depthBounds[0], clickedBound)
        << "the space clicked in keeps its own range";
  }
}

TEST_F(StateToolsTest, ARectangleSelectionSkipsSolidsBeyondTheClippingRange) {
  handler_->drawIn3D = 1;
  TLayerHandler& s = *doc_->Space(1);
  Point2DRecord corners[2] = {{0, 0, 0}, {2, 3, 0}};
  tb::Handle low = BuildElementWithTool(s, Rect1(), 2, corners, true, false, false);
  store_->SetPlaneHeight(0, 12.0);
  store_->SetPlaneHeight(1, 10.0);
  tb::Handle high = BuildElementWithTool(s, Rect1(), 2, corners, true, false, false);
  ASSERT_TRUE(low && high);
  s.viewBlock.depthLimitOn = 1;
  s.viewBlock.depthBounds[0] = 5;
  s.viewBlock.depthBounds[1] = 1;
  PickRecord r;
  ClearPickRecord(r);
  r.mode = kPickRect;
  r.pickRect = RealRect{-1, -1, 5, 5};
  s.SelectInRect(r, false);
  EXPECT_EQ(ElementHeader(low)->selected, 1) << "0..2 reaches into 1..5";
  EXPECT_EQ(ElementHeader(high)->selected, 0) << "10..12 lies beyond it";
}

TEST_F(StateToolsTest, LimitPlaneLinesSetTheLowerAndUpperPlanes) {
  auto& tool = *dynamic_cast<THLimitPlaneTool*>(handler_->ToolOfKind(74));
  doc_->ActivateSpace(1);
  tool.ActivateTool(false, 10000);
  doc_->ActivateSpace(3);
  TLayerHandler& s = *doc_->currentSpace;
  // An upright line (same second coordinate) and a level one: both planes
  // horizontal at the first click's height.
  Click(tool, {{2, 5, 0}, {7, 5, 0}, {9, 1, 0}, {9, 4, 0}});
  EXPECT_DOUBLE_EQ(PlaneHeightAt(0, 0, s.firstPlane->Record()), 2);
  EXPECT_DOUBLE_EQ(PlaneHeightAt(50, -20, s.firstPlane->Record()), 2);
  EXPECT_DOUBLE_EQ(PlaneHeightAt(0, 0, s.secondPlane->Record()), 9);
  // A slanted line tilts the plane along the drawn direction only.
  Click(tool, {{0, 0, 0}, {1, 1, 0}, {9, 1, 0}, {9, 4, 0}});
  const auto& lower = s.firstPlane->Record();
  EXPECT_NEAR(PlaneHeightAt(0, 0, lower), 0, 1e-9);
  // Space 1 chosen, space 3 drawn in: not a plan-side pair, the line runs
  // along y.
  EXPECT_NEAR(PlaneHeightAt(3, 0, lower), 3, 1e-9);
  EXPECT_NEAR(PlaneHeightAt(3, 40, lower), 3, 1e-9);
  tool.ClearCoordinateDisplay();
  EXPECT_EQ(Current(), 1) << "leaving returns to the chosen space";
  EXPECT_TRUE(tool.KeepsFeedback143(1));
}

TEST_F(StateToolsTest, PlaceholderKindsNeverReachAList) {
  for (std::int16_t kind : {40, 41, 42, 43, 82}) {
    TTool* t = handler_->ToolOfKind(kind);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->GetClassName()), "TDummyTool");
    EXPECT_EQ(t->MaxPoints(), 1);
    EXPECT_EQ(t->minimumPoints, 3) << "it never collects enough points";
    EXPECT_FALSE(t->BuildResult());
    tb::OwnedHandle made(tb::NewHandleClear(t->ElementHandleSize(2)));
    t->InitElementStyle(made.get());
    ElementHeader(made.get())->pointCount = 2;
    doc_->Space(1)->list2D->ObjectListAppend(made.release());
  }
  tb::Handle& line = MakePolyline({{{0, 0}, {1, 1}}});
  doc_->Space(1)->AddElement(line, false, false, false);
  line = tb::kNoHandle;  // the list owns it
  const std::filesystem::path path = folder_ / "placeholders.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  TMainDocument& reopened = OpenDrawing(path);
  TLayerG& list = *reopened.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 1);
  EXPECT_TRUE(ToolOfElement(list.ElementAt(0))->IsPolyline());
}

}  // namespace
}  // namespace extrusion_test
