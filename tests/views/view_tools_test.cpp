// The view tools in a drawing window, driven through the program's event
// loop as a user would: the zoom rectangle's factor and centre, the centre
// tool's alternation of the two last zooms, the hand tool's scroll and its
// limit, and all of them in the middle of a polyline and of a vertex edit.
#include <algorithm>
#include <cmath>

#include "context/drawing_resources.h"
#include "core/scratch_buffer.h"
#include "document/element_list.h"
#include "editing/editing_unit.h"
#include "tools/view_tools.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"
#include "views_test_support.h"

namespace views_test {
namespace {

constexpr std::int16_t kCentreTool = 2600;
constexpr std::int16_t kZoomRectangle = 2601;
constexpr std::int16_t kHandTool = 2602;
constexpr std::int16_t kPolylineTool = 1840;

class ViewToolsTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    InitTools2DUnit();
    InitEditingUnit();
    InitPolylineUnit();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    doc_ = &NewDocument();
    window_ = &OpenDrawing(*doc_);
    view_ = window_->workView;
    ASSERT_NE(view_, nullptr);
    layout_ = doc_->layout;
    ASSERT_NE(layout_, nullptr);
    Run();
    host_->AdvanceTicks(120);
    scroller_ = fw::FindScrollerOf(view_->GetSuperView());
    ASSERT_NE(scroller_, nullptr);
  }
  void TearDown() override {
    ShiftKeyFlag = 0;
    ViewsTest::TearDown();
    FreeScratchBuffer(&GlobalScratchBuffer());
  }

  void Run() {
    ASSERT_TRUE(host_->Settle([this] {
      const bool queued = app_.QueuedCommandCount() > 0;
      return app_.PollEvent(0) || queued;
    }));
  }
  void Choose(std::int16_t command) {
    app_.GetTarget()->HandleMenuCommand(command);
    Run();
  }
  // Points relative to the middle of the visible part of the view.
  fw::VPoint Middle() const { return VisibleMiddle(*view_); }
  fw::VPoint Screen(const fw::VPoint& relative) const {
    const fw::VPoint m = Middle();
    return Global(*view_, fw::VPoint{m.v + relative.v, m.h + relative.h});
  }
  void Click(const fw::VPoint& relative, std::uint16_t modifiers = 0) {
    const fw::VPoint g = Screen(relative);
    host_->MouseMove(g.h, g.v, modifiers);
    Run();
    host_->MouseDown(g.h, g.v, modifiers);
    host_->MouseUp(g.h, g.v, modifiers);
    Run();
    host_->AdvanceTicks(120);  // the next press is no double click
  }
  void Move(const fw::VPoint& relative) {
    const fw::VPoint g = Screen(relative);
    host_->MouseMove(g.h, g.v);
    Run();
  }
  // The world point under a point relative to the middle of the view.
  RealPair WorldAt(const fw::VPoint& relative) const {
    const fw::VPoint m = Middle();
    return layout_->LayOutScreenToWorldPoint(
        tb::Point{std::int16_t(m.v + relative.v), std::int16_t(m.h + relative.h)});
  }
  // Where a world point shows, relative to the middle of the view.
  fw::VPoint ShownAt(const RealPair& world) const {
    const RealPair s = layout_->LayOutWorldToScreenPointF(world);
    const fw::VPoint m = Middle();
    return fw::VPoint{std::int32_t(std::lround(s.first)) - m.v,
                      std::int32_t(std::lround(s.second)) - m.h};
  }
  fw::VPoint VisibleSize() const {
    const fw::VRect r = view_->GetVisibleRect();
    return fw::VPoint{r.bottom - r.top, r.right - r.left};
  }
  TToolHandler& Tools() { return *doc_->toolHandler; }

  TMainDocument* doc_ = nullptr;
  TAppWindow* window_ = nullptr;
  TWorkView* view_ = nullptr;
  TLayOut* layout_ = nullptr;
  fw::TScroller* scroller_ = nullptr;
};

// ---- Zoom rectangle -----------------------------------------------------------------

struct ZoomCase {
  const char* name;
  // The two clicks, each as a share of the visible size from the middle.
  double from[2];
  double to[2];
  bool shift;
  // The factor: from the share of the width or of the height (0.5 of it).
  double factor;
};
void PrintTo(const ZoomCase& c, std::ostream* out) { *out << c.name; }

const ZoomCase kZoomCases[] = {
    {"half_size", {-0.25, -0.25}, {0.25, 0.25}, false, 0.5},
    {"half_size_shift", {-0.25, -0.25}, {0.25, 0.25}, true, 2.0},
    // The same v for both clicks: the h extent alone decides.
    {"flat", {0.1, -0.25}, {0.1, 0.25}, false, 0.5},
    // Twice as wide as high in the view's terms: the width decides, so
    // that the whole width is visible afterwards.
    {"wide", {-0.125, -0.25}, {0.125, 0.25}, false, 0.5},
    {"tall", {-0.25, -0.05}, {0.25, 0.05}, false, 0.5},
    // Dragged up and to the left: the order of the clicks does not matter.
    {"reversed", {0.2, 0.2}, {-0.2, -0.2}, false, 0.4},
};

class ZoomRectangleTest : public ViewToolsTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomRectangleTest, ZoomsByTheLargerShareAndCentres) {
  const ZoomCase& c = GetParam();
  const fw::VPoint size = VisibleSize();
  const fw::VPoint a{std::int32_t(std::lround(c.from[0] * size.v)),
                     std::int32_t(std::lround(c.from[1] * size.h))};
  const fw::VPoint b{std::int32_t(std::lround(c.to[0] * size.v)),
                     std::int32_t(std::lround(c.to[1] * size.h))};
  const RealPair wa = WorldAt(a), wb = WorldAt(b);
  const RealPair centre{(wa.first + wb.first) / 2, (wa.second + wb.second) / 2};
  // The factor the clicks' pixels give: the larger share of the view.
  double r = std::max(std::abs(double(b.h - a.h)) / size.h, std::abs(double(b.v - a.v)) / size.v);
  if (c.shift) r = 1 / r;
  ASSERT_NEAR(r, c.factor, 0.02) << "the case's points";
  const double before = layout_->viewScale;

  Choose(kZoomRectangle);
  const std::uint16_t mods = c.shift ? host::kModShift : 0;
  Click(a, mods);
  Click(b, mods);

  EXPECT_NEAR(layout_->viewScale / before, r, 1e-9);
  EXPECT_DOUBLE_EQ(layout_->previousViewScale, before);
  const fw::VPoint at = ShownAt(centre);
  EXPECT_LE(std::abs(at.v), 1) << "the rectangle's centre is in the middle";
  EXPECT_LE(std::abs(at.h), 1);
  // The tool gave control back to the selection tool.
  ASSERT_NE(Tools().CurrentTool(), nullptr);
  EXPECT_FALSE(Tools().CurrentTool()->HandlesCommand(kZoomRectangle));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomRectangleTest, testing::ValuesIn(kZoomCases),
                         [](const testing::TestParamInfo<ZoomCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ViewToolsTest, ZoomRectangleOfTwoEqualPointsChangesNothing) {
  TTool* tool = Tools().FindToolById(kZoomRectangle);
  ASSERT_NE(tool, nullptr);
  const RealPair w = WorldAt({10, 10});
  const ToolPoint points[2] = {{w.first, w.second}, {w.first, w.second}};
  const double zoom = layout_->viewScale;
  const double previous = layout_->previousViewScale;
  const Coord3 centre = layout_->ViewCentre();
  EXPECT_EQ(PerformToolWithPoints(*tool, 2, points), tb::kNoHandle);
  EXPECT_EQ(layout_->viewScale, zoom);
  EXPECT_EQ(layout_->previousViewScale, previous);
  EXPECT_EQ(layout_->ViewCentre().c[0], centre.c[0]);
  EXPECT_EQ(layout_->ViewCentre().c[1], centre.c[1]);
}

TEST_F(ViewToolsTest, ViewToolsWithoutAViewChangeNothing) {
  TLayOutView* view = layout_->view;
  layout_->view = nullptr;
  const double zoom = layout_->viewScale;
  const ToolPoint points[2] = {{0, 0}, {1, 2}};
  for (std::int16_t command : {kCentreTool, kZoomRectangle, kHandTool}) {
    TTool* tool = Tools().FindToolById(command);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(PerformToolWithPoints(*tool, command == kCentreTool ? 1 : 2, points), tb::kNoHandle);
    EXPECT_EQ(layout_->viewScale, zoom) << command;
  }
  layout_->view = view;
}

// ---- Centre tool ----------------------------------------------------------------------

TEST_F(ViewToolsTest, CentreToolAlternatesTheTwoLastZoomsCentringOnEachClick) {
  const double z1 = layout_->viewScale;
  const double z2 = z1 * 0.25;
  layout_->LayOutSetZoomScale(z2, true);
  Run();
  ASSERT_DOUBLE_EQ(layout_->previousViewScale, z1);

  const RealPair first = WorldAt({-40, 60});
  Choose(kCentreTool);
  Click({-40, 60});
  EXPECT_DOUBLE_EQ(layout_->viewScale, z1);
  EXPECT_DOUBLE_EQ(layout_->previousViewScale, z2);
  fw::VPoint at = ShownAt(first);
  EXPECT_LE(std::abs(at.v), 1);
  EXPECT_LE(std::abs(at.h), 1);

  const RealPair second = WorldAt({30, -20});
  Choose(kCentreTool);
  Click({30, -20});
  EXPECT_DOUBLE_EQ(layout_->viewScale, z2);
  EXPECT_DOUBLE_EQ(layout_->previousViewScale, z1);
  at = ShownAt(second);
  EXPECT_LE(std::abs(at.v), 1);
  EXPECT_LE(std::abs(at.h), 1);
}

struct FrameCase {
  const char* name;
  double previous;
  double zoom;
  std::int16_t halfV;
  std::int16_t halfH;
};

TEST(CentreFrameHalfSize, FollowsTheRatioOfTheZoomsInFloatingPoint) {
  const FrameCase cases[] = {
      {"same_zoom", 2.0, 2.0, 150, 200},
      {"previous_twice", 4.0, 2.0, 300, 400},
      // Zooms below 1 (whole-number zooms would divide by 0 here).
      {"below_one", 0.25, 0.5, 75, 100},
      {"tiny", 1e-6, 3e-6, 50, 66},
      // Far beyond the screen: kept within 16 bits.
      {"huge_ratio", 1e12, 1.0, 32767, 32767},
      {"zero_zoom", 1.0, 0.0, 0, 0},
      {"not_a_number", std::nan(""), 1.0, 0, 0},
  };
  for (const FrameCase& c : cases) {
    const tb::Point half = CentreFrameHalfSize({300, 400}, c.previous, c.zoom);
    EXPECT_EQ(half.v, c.halfV) << c.name;
    EXPECT_EQ(half.h, c.halfH) << c.name;
  }
}

// ---- Hand tool -----------------------------------------------------------------------

TEST_F(ViewToolsTest, HandToolScrollsByTheDragAndStopsAtTheLimit) {
  const fw::VPoint limit = scroller_->GetMaxTranslation();
  ASSERT_GT(limit.v, 200);
  ASSERT_GT(limit.h, 200);
  scroller_->ScrollTo(fw::VPoint{100, 100}, true);
  Run();
  const RealPair under = WorldAt({0, 0});

  // Dragged 30 pixels right and 20 down: the drawing follows the hand.
  Choose(kHandTool);
  Click({0, 0});
  Click({20, 30});
  EXPECT_EQ(scroller_->GetTranslation(), (fw::VPoint{80, 70}));
  const fw::VPoint at = ShownAt(under);
  EXPECT_EQ(at, (fw::VPoint{20, 30})) << "the point under the press is under the release";

  // Dragged further than the room left: the scroll stops at 0 on both axes.
  Choose(kHandTool);
  Click({-150, -150});
  Click({150, 150});
  EXPECT_EQ(scroller_->GetTranslation(), (fw::VPoint{0, 0}));

  // And at the far limit.
  scroller_->ScrollTo(fw::VPoint{limit.v - 10, limit.h - 5}, true);
  Run();
  Choose(kHandTool);
  Click({50, 50});
  Click({0, 0});
  EXPECT_EQ(scroller_->GetTranslation(), limit);
}

// ---- In the middle of other work -------------------------------------------------------

TEST_F(ViewToolsTest, ViewToolsInTheMiddleOfAPolylineKeepItsPoints) {
  gPreferences.returnToTool = 1;
  Choose(kPolylineTool);
  TTool* polyline = Tools().CurrentTool();
  ASSERT_NE(polyline, nullptr);
  const RealPair p0 = WorldAt({-60, -80}), p1 = WorldAt({-60, 40});
  Click({-60, -80});
  Click({-60, 40});
  ASSERT_EQ(polyline->clickedCount, 2);

  // A zoom rectangle, a centre click and a drag with the hand.
  Choose(kZoomRectangle);
  EXPECT_EQ(Tools().PreviousTool(), polyline) << "the polyline waits";
  Click({-100, -120});
  Click({100, 120});
  EXPECT_EQ(Tools().CurrentTool(), polyline);
  EXPECT_EQ(Tools().PreviousTool(), nullptr);
  ASSERT_EQ(polyline->clickedCount, 2);
  Choose(kCentreTool);
  Click({10, 10});
  EXPECT_EQ(Tools().CurrentTool(), polyline);
  Choose(kHandTool);
  Click({0, 0});
  Click({5, 15});
  EXPECT_EQ(Tools().CurrentTool(), polyline);
  ASSERT_EQ(polyline->clickedCount, 2);
  EXPECT_EQ(polyline->Points()[0], (ToolPoint{p0.first, p0.second}));
  EXPECT_EQ(polyline->Points()[1], (ToolPoint{p1.first, p1.second}));
  WriteScreen("view_tools_polyline_resumed.png");

  // The polyline continues: a third point and a double click finish it.
  const std::int32_t before = doc_->currentSpace->list2D->ElementCount();
  const fw::VPoint g = Screen({40, 40});
  host_->MouseMove(g.h, g.v);
  Run();
  host_->MouseDown(g.h, g.v);
  host_->MouseUp(g.h, g.v);
  Run();
  host_->MouseDown(g.h, g.v, 0, 2);
  host_->MouseUp(g.h, g.v);
  Run();
  ASSERT_EQ(doc_->currentSpace->list2D->ElementCount(), before + 1);
  EXPECT_EQ(ElementHeader(doc_->currentSpace->list2D->ElementAt(before))->pointCount, 3);
}

TEST_F(ViewToolsTest, ZoomAndCentreLeaveVertexModeTheHandLeavesIt) {
  const struct {
    std::int16_t command;
    int clicks;
    std::uint8_t modeAfter;
  } cases[] = {{kZoomRectangle, 2, 1}, {kCentreTool, 1, 1}, {kHandTool, 2, 0}};
  for (const auto& c : cases) {
    Tools().vertexMode = 1;
    Choose(c.command);
    Click({0, 0});
    if (c.clicks == 2) Click({40, 60});
    EXPECT_EQ(Tools().vertexMode, c.modeAfter) << c.command;
  }
}

// ---- Rubber bands ----------------------------------------------------------------------

// Whether any pixel on the row y between x0 and x1 differs between frames.
bool RowDiffers(const host::FrameBuffer& a, const host::FrameBuffer& b, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x)
    if (a.At(x, y) != b.At(x, y)) return true;
  return false;
}

TEST_F(ViewToolsTest, ZoomRectangleBandFramesTheDragAndLeavesNothing) {
  Choose(kZoomRectangle);
  Move({-50, -80});
  const host::FrameBuffer before = host_->Screen();
  Click({-50, -80});
  Move({40, 60});
  const host::FrameBuffer band = host_->Screen();
  WriteScreen("view_tools_zoom_rectangle_band.png");
  const fw::VPoint top = Screen({-50, 0}), bottom = Screen({40, 0});
  const fw::VPoint left = Screen({-50, -80}), right = Screen({-50, 60});
  EXPECT_TRUE(RowDiffers(before, band, top.v, left.h + 5, right.h - 5)) << "the top edge";
  EXPECT_TRUE(RowDiffers(before, band, bottom.v - 1, left.h + 5, right.h - 5)) << "the bottom edge";
  EXPECT_FALSE(RowDiffers(before, band, top.v - 6, left.h, right.h)) << "nothing above it";
  EXPECT_FALSE(RowDiffers(before, band, (top.v + bottom.v) / 2, left.h + 5, right.h - 5))
      << "nothing inside it";
}

TEST_F(ViewToolsTest, CentreFrameShowsTheViewAtThePreviousZoomAroundTheMouse) {
  // The previous zoom is half the current one: the frame is half the view.
  const double z = layout_->viewScale;
  layout_->LayOutSetZoomScale(z * 2, true);
  layout_->previousViewScale = z;
  Run();
  Move({0, 0});
  const host::FrameBuffer before = host_->Screen();
  Choose(kCentreTool);
  Move({10, 20});
  const host::FrameBuffer frame = host_->Screen();
  WriteScreen("view_tools_centre_frame.png");
  const fw::VPoint size = VisibleSize();
  const fw::VPoint top = Screen({10 - size.v / 4, 20});
  const fw::VPoint bottom = Screen({10 + size.v / 4, 20});
  const int x0 = Screen({0, 20 - size.h / 4}).h, x1 = Screen({0, 20 + size.h / 4}).h;
  EXPECT_TRUE(RowDiffers(before, frame, top.v, x0 + 5, x1 - 5)) << "the top edge";
  EXPECT_TRUE(RowDiffers(before, frame, bottom.v - 1, x0 + 5, x1 - 5)) << "the bottom edge";
  EXPECT_FALSE(RowDiffers(before, frame, top.v - 8, x0, x1)) << "nothing above it";
  // The next move takes it away and frames the new place.
  Move({-30, -20});
  const host::FrameBuffer moved = host_->Screen();
  EXPECT_FALSE(RowDiffers(before, moved, top.v, x0 + 5, x1 - 50)) << "the old frame is gone";
  EXPECT_TRUE(RowDiffers(before, moved, top.v - 40, x0 - 40 + 5, x1 - 40 - 5)) << "the new top";
}

}  // namespace
}  // namespace views_test
