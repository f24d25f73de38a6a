// The intersection snap through the document and the tool framework: the
// crossing of two picked elements is fed to the line tool as its click.
#include <cmath>
#include <memory>

#include "core/layout_snapping.h"
#include "geometry/intersection_snap.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/tools/tools_test_support.h"

namespace tools_test {
namespace {

constexpr std::int16_t kTwoPointLineCommand = 1850;  // kind 4, two points

class IntersectionClickTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    host::Install(std::make_unique<host::HeadlessHost>(400, 300));
    tb::InitWindows();
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Drawing", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    // The whole snapping chain: every converted point is rounded to the
    // display precision unless the layout holds a fixed point.
    SetSnapWorldPointProc([](TLayOut& layout, RealPair& p) { SnapWorldPoint(layout, p); });
  }
  void TearDown() override {
    ToolsTest::TearDown();
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    host::Uninstall();
  }
  static RealPair World(TMainDocument& d, tb::Point p) {
    return d.layout->LayOutScreenToWorldPoint(p);
  }

  tb::WindowPtr window_ = nullptr;
};

TEST_F(IntersectionClickTest, TheCrossingNearerTheCursorEndsTheLine) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  TLayOut& layout = *d.layout;
  ASSERT_TRUE(h.SelectToolById(kTwoPointLineCommand, 0));
  tb::Point start{40, 50};
  h.MouseMoved(start);
  h.TrackPoint(start);
  ASSERT_EQ(h.CurrentTool()->clickedCount, 1);

  // The cursor, a line through it at 45 degrees and a circle of radius r
  // whose centre lies 0.3 r beside the cursor.
  tb::Point cursor{120, 200};
  h.MouseMoved(cursor);
  const RealPair c = World(d, cursor);
  const RealPair far = World(d, {120, 240});
  const double r = std::hypot(far.first - c.first, far.second - c.second);
  const double s = std::sqrt(0.5);
  const RealPair a{c.first - r * s, c.second - r * s}, b{c.first + r * s, c.second + r * s};
  const RealPair centre{c.first + 0.3 * r, c.second};

  EXPECT_FALSE(PickLineForIntersection(layout, tb::kNoHandle, a, b, 0));
  EXPECT_EQ(layout.snapState, kSnapLine);
  // From now on the moving point slides along the line.
  tb::Point off{150, 180};
  h.MouseMoved(off);
  const ToolPoint moving = h.CurrentTool()->Points()[1];
  EXPECT_NEAR(moving.v - c.first, moving.h - c.second, 1e-9);
  h.MouseMoved(cursor);

  EXPECT_TRUE(PickEllipseForIntersection(layout, tb::kNoHandle, centre, {r, 0}, {0, r}, 0));
  EXPECT_EQ(layout.snapState, kSnapNone);
  // The crossings lie at t = 0.3 r s ± r √(1 − 0.045) along the line from
  // the cursor; the nearer one is the negative.
  const double t = 0.3 * r * s - r * std::sqrt(1 - 0.09 * 0.5);
  ASSERT_EQ(app_.QueuedCommandCount(), 1u);
  app_.PerformQueuedCommands();
  TLayerG& list = *d.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 1);
  const tb::Handle e = list.ElementAt(0);
  Point2DRecord end;
  std::memcpy(&end, ElementVertex(e, 2), sizeof end);
  // Exactly the crossing: the display precision did not round it.
  EXPECT_NEAR(end.first, c.first + t * s, 1e-9 * r);
  EXPECT_NEAR(end.second, c.second + t * s, 1e-9 * r);
}

}  // namespace
}  // namespace tools_test
