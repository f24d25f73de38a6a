// Quadratic B-splines on the screen: open and filled splines drawn into an
// offscreen world, the rubber band of the control polygon, and a spline
// clicked point by point in a window, saved into a drawing with a snap-point
// element and reopened.
// Each picture is written into the build folder (tools2d_spline_*.png).
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "document/file_handler.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/tools2d/tools2d_test_support.h"
// The scene uses the fixture's types.
#include "tests/tools2d/offscreen_scene.h"
#include "tools/snap_tool.h"
#include "tools2d/spline_tool.h"

namespace tools2d_test {
namespace {

class SplineDrawingTest : public OffscreenDrawingTest<Tools2DTest> {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    OpenScene({{30}, 3, 6, 10, false});
  }
  void TearDown() override {
    CloseScene();
    Tools2DTest::TearDown();
  }
  tb::Handle& SplineOfPixels(std::initializer_list<std::pair<int, int>> pixels, std::int16_t fill) {
    TTool& t = *handler_->ToolOfKind(30);
    const auto n = static_cast<std::int32_t>(pixels.size());
    tb::OwnedHandle h(tb::NewHandleClear(t.ElementHandleSize(n)));
    t.InitElementStyle(h.get());
    ElementHeader(h.get())->pointCount = static_cast<std::int16_t>(n);
    ElementHeader(h.get())->fillPattern = fill;
    std::int32_t i = 1;
    for (auto [v, hh] : pixels) {
      const ToolPoint w = At(v, hh);
      *ElementVertex(h.get(), i++) = Point2DRecord{w.v, w.h, 0};
    }
    t.ComputeElementBounds(h.get());
    return Own(h.release());
  }
};

TEST_F(SplineDrawingTest, OpenAndFilledSplines) {
  // An open arch over (20, 20)-(20, 180) with its control at (100, 100):
  // the curve's middle lies at (60, 100), half way to the control.
  tb::Handle& arch = SplineOfPixels({{90, 20}, {10, 100}, {90, 180}}, 0);
  // A closed spline of a square's corners: a loop through the edges'
  // midpoints, filled with the black pattern.
  tb::Handle& loop = SplineOfPixels({{120, 40}, {120, 160}, {190, 160}, {190, 40}, {120, 40}}, 1);
  Draw(arch);
  Draw(loop);
  WritePng("tools2d_spline_curves.png");
  auto near = [this](int v, int h) { return MarkedIn(v - 1, h - 1, v + 2, h + 2) > 0; };
  EXPECT_TRUE(near(50, 100));     // the arch's middle
  EXPECT_TRUE(near(90, 20));      // it starts at the first point
  EXPECT_TRUE(near(90, 180));     // and ends at the last
  EXPECT_FALSE(near(10, 100));    // the control point stays off the curve
  EXPECT_FALSE(near(70, 100));    // inside the open arch: not filled
  EXPECT_TRUE(Marked(155, 100));  // inside the loop: filled
  EXPECT_TRUE(near(120, 100));    // the loop passes the top edge's midpoint
  EXPECT_FALSE(near(121, 41));    // and cuts the corners
  EXPECT_FALSE(near(189, 159));
}

TEST_F(SplineDrawingTest, RubberBandIsTheControlPolygon) {
  std::uint8_t shown = 0, drawn = 0;
  TTool& t = *handler_->ToolOfKind(30);
  t.DrawFeedbackSegment({40, 40}, {40, 160}, 1, shown, drawn, 2);
  t.DrawFeedbackSegment({40, 160}, {160, 100}, 2, shown, drawn, 2);
  WritePng("tools2d_spline_band.png");
  EXPECT_TRUE(Marked(40, 100));   // straight between the clicks
  EXPECT_TRUE(Marked(100, 130));  // and on to the mouse
  EXPECT_FALSE(Marked(100, 100));
}

namespace fs = std::filesystem;

class SplineClickTest : public Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(400, 300)));
    tb::InitWindows();
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Drawing", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    folder_ = fs::path(::testing::TempDir()) / ("tools2d_spline_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    Tools2DTest::TearDown();
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    host::Uninstall();
    fs::remove_all(folder_);
  }
  void Click(tb::Point p) {
    handler_->MouseMoved(p);
    handler_->TrackPoint(p);
  }
  ToolPoint World(tb::Point p) {
    const RealPair w = doc_->layout->LayOutScreenToWorldPoint(p);
    return {w.first, w.second};
  }

  host::HeadlessHost* host_ = nullptr;
  tb::WindowPtr window_ = nullptr;
  fs::path folder_;
};

TEST_F(SplineClickTest, FourClicksAndADoubleClickMakeASplineSavedAndReopenedWithSnapPoints) {
  ASSERT_TRUE(handler_->SelectToolById(1842, 0));
  const std::vector<tb::Point> clicks = {{40, 40}, {200, 80}, {40, 160}, {200, 240}};
  for (const tb::Point& p : clicks) Click(p);
  handler_->DoubleClick(clicks.back());
  app_.PerformQueuedCommands();
  TLayerG& list = *doc_->Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 1);
  const tb::Handle e = list.ElementAt(0);
  EXPECT_EQ(ToolOfElement(e), handler_->ToolOfKind(30));
  ASSERT_EQ(ElementHeader(e)->pointCount, 4);
  EXPECT_EQ(tb::GetHandleSize(e), 110 + 18 * 4);
  for (std::int16_t i = 1; i <= 4; ++i) {
    const Point2DRecord v = *ElementVertex(e, i);
    EXPECT_EQ((ToolPoint{v.first, v.second}), World(clicks[std::size_t(i - 1)]));
  }
  const std::vector<std::uint8_t> before(tb::Deref(e), tb::Deref(e) + tb::GetHandleSize(e));
  // A snap-point element of three points goes into the same drawing.
  TTool& snap = *handler_->snapTool;
  doc_->layout->LayOutClearReferencePoints();
  for (tb::Point p : {tb::Point{60, 300}, tb::Point{100, 320}, tb::Point{140, 340}}) {
    const ToolPoint w = World(p);
    doc_->layout->LayOutAddReferencePoint({w.v, w.h}, false);
  }
  CreateSnapPointsElement(snap);
  ASSERT_EQ(list.ElementCount(), 2);
  const tb::Handle markers = list.ElementAt(1);
  const std::vector<std::uint8_t> markerBytes(tb::Deref(markers),
                                              tb::Deref(markers) + tb::GetHandleSize(markers));

  const fs::path path = folder_ / "spline.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  TMainDocument* reopened = &OpenDrawing(path);
  TLayerG& read = *reopened->Space(1)->list2D;
  ASSERT_EQ(read.ElementCount(), 2);
  const tb::Handle m = read.ElementAt(1);
  EXPECT_EQ(ToolOfElement(m), reopened->toolHandler->snapTool);
  ASSERT_EQ(tb::GetHandleSize(m), 164);
  EXPECT_EQ(std::memcmp(tb::Deref(m) + 4, markerBytes.data() + 4, 32), 0);
  EXPECT_EQ(std::memcmp(tb::Deref(m) + 110, markerBytes.data() + 110, 54), 0);
  const tb::Handle r = read.ElementAt(0);
  EXPECT_EQ(ToolOfElement(r), reopened->toolHandler->ToolOfKind(30));
  ASSERT_EQ(tb::GetHandleSize(r), tb::GetHandleSize(e));
  // The bounds, point count, layer, name, pen, fill and colours, and the
  // control points are as they were.
  EXPECT_EQ(std::memcmp(tb::Deref(r) + 4, before.data() + 4, 32), 0);
  EXPECT_EQ(std::memcmp(tb::Deref(r) + 38, before.data() + 38, 2), 0);
  EXPECT_EQ(std::memcmp(tb::Deref(r) + 48, before.data() + 48, 34), 0);
  EXPECT_EQ(std::memcmp(tb::Deref(r) + 86, before.data() + 86, 24), 0);
  for (std::int16_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(
        std::memcmp(tb::Deref(r) + 110 + 18 * (i - 1), before.data() + 110 + 18 * (i - 1), 16), 0);
  }
}

}  // namespace
}  // namespace tools2d_test
