// Drawing with a tool: clicks through the tool handler, the rubber band and
// the handles on the headless screen, the action command with undo and
// redo, and which tool comes next.
#include <cstdio>
#include <memory>

#include "document/floating_windows.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/window_manager.h"
#include "tests/tools/tools_test_support.h"
#include "ui/look_colors.h"
#include "ui/menus/menu_object.h"
#include "ui/menus/pallete.h"

namespace tools_test {
namespace {

constexpr std::int16_t kLineCommand = 1850;      // kind 4, capacity 2
constexpr std::int16_t kPolylineCommand = 1840;  // kind 2, capacity 1024
constexpr std::int16_t kZoomCommand = 2601;      // kind 38, transient
constexpr std::int16_t kPanCommand = 2602;       // kind 91, transient

// Vertex i of an element, copied out of the packed record.
ToolPoint V(tb::Handle e, int i) {
  Point2DRecord v;
  std::memcpy(&v, ElementVertex(e, i), sizeof v);
  return {v.first, v.second};
}

std::string NameOf(const ElementRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.name + 1), std::min<int>(r.name[0], 31));
}

class DrawingToolsTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(400, 300)));
    tb::InitWindows();
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Drawing", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    tb::Rect all{0, 0, 280, 400};
    tb::EraseRect(&all);
  }
  void TearDown() override {
    ToolsTest::TearDown();
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    host::Uninstall();
  }

  // The window's pixels as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> Pixels() {
    tb::PresentScreen();
    const auto& s = host_->Screen();
    std::vector<std::uint32_t> out;
    for (int y = 20; y < 300; ++y)
      for (int x = 0; x < 400; ++x) out.push_back(s.At(x, y) & 0xFFFFFF);
    return out;
  }
  std::uint32_t PixelAt(tb::Point p) {
    tb::PresentScreen();
    return host_->Screen().At(p.h, p.v + 20) & 0xFFFFFF;
  }
  void Png(const char* name) {
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/" + name);
  }

  ToolPoint World(TMainDocument& d, tb::Point p) {
    const RealPair w = d.layout->LayOutScreenToWorldPoint(p);
    return {w.first, w.second};
  }
  void Click(TToolHandler& h, tb::Point p) {
    h.MouseMoved(p);
    h.TrackPoint(p);
  }

  host::HeadlessHost* host_ = nullptr;
  tb::WindowPtr window_ = nullptr;
};

// The click results of the protocol, one table row per tool and click.
TEST_F(DrawingToolsTest, ClickResultsFollowCapacityAndRepeats) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  struct ClickCase {
    std::int16_t command;
    std::vector<tb::Point> clicks;
    std::vector<std::int16_t> results;
  };
  const ClickCase cases[] = {
      {kLineCommand, {{10, 10}, {40, 60}}, {2, 3}},
      {kPolylineCommand, {{10, 10}, {40, 60}, {90, 20}}, {2, 2, 2}},
      // The same point twice counts once (the second click is ignored).
      {kPolylineCommand, {{10, 10}, {10, 10}, {30, 30}}, {2, 0, 2}},
      // A one-point transient tool completes at once with its code.
      {2600, {{50, 50}}, {6}},
  };
  for (const ClickCase& c : cases) {
    ASSERT_TRUE(h.SelectToolById(c.command, 0));
    TTool& t = *h.CurrentTool();
    t.ResetClicks();
    for (std::size_t i = 0; i < c.clicks.size(); ++i) {
      tb::Point p = c.clicks[i];
      EXPECT_EQ(t.AddClickPoint(p), c.results[i]) << c.command << " click " << i;
    }
    t.ResetClicks();
  }
  // With the command key a click opens the numeric entry and adds nothing;
  // the selection tool ignores the key.
  ASSERT_TRUE(h.SelectToolById(kPolylineCommand, 0));
  gCommandKeyFlag = 1;
  h.TrackPoint({30, 30});
  EXPECT_EQ(h.numericEntryOpen, 1);
  EXPECT_EQ(h.CurrentTool()->clickedCount, 0);
  h.CancelTool(true);
  ASSERT_TRUE(h.SelectToolById(2000, 0));
  gCommandKeyFlag = 1;
  h.TrackPoint({30, 30});
  EXPECT_EQ(h.numericEntryOpen, 0);
  EXPECT_EQ(gCommandKeyFlag, 0);
}

// The first click of a tool in vertex mode leaves it: the space recomputes
// its elements and the properties window lets go of the element it holds
// at once. Out of vertex mode, and at the later clicks, nothing is redone.
std::vector<bool> gPropertiesRefreshes;
TEST_F(DrawingToolsTest, TheFirstClickInVertexModeRecomputesTheSpace) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  ASSERT_NE(h.layerHandler, nullptr);
  const RefreshPropertiesProc previous =
      SetRefreshPropertiesProc([](bool clear) { gPropertiesRefreshes.push_back(clear); });
  struct Case {
    std::uint8_t vertexMode;
    std::vector<bool> refreshes;  // after the two clicks of a line
  };
  for (const Case& c : {Case{1, {true}}, Case{0, {}}}) {
    gPropertiesRefreshes.clear();
    ASSERT_TRUE(h.SelectToolById(kLineCommand, 0));
    h.vertexMode = c.vertexMode;
    Click(h, {40, 40});
    EXPECT_EQ(h.vertexMode, 0);
    EXPECT_EQ(gPropertiesRefreshes, c.refreshes)
        << "first click, vertex mode " << int(c.vertexMode);
    h.vertexMode = 1;  // set again mid-line: the second click redoes nothing
    Click(h, {60, 90});
    EXPECT_EQ(gPropertiesRefreshes, c.refreshes) << "second click";
    h.vertexMode = 0;
  }
  SetRefreshPropertiesProc(previous);
}

TEST_F(DrawingToolsTest, TwoClickToolBuildsTheElementSelectedWithTheCurrentAttributes) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  h.currentPen = PenRecord{3, 4, 1, 6, 7};
  h.headMode = 2;
  h.currentFill = 9;
  h.penColour = {1, 2, 3};
  h.fillColour = {4, 5, 6};
  ASSERT_TRUE(h.SelectToolById(kLineCommand, 0));
  ASSERT_EQ(h.current, 4);

  const std::vector<std::uint32_t> blank = Pixels();
  const tb::Point p1{40, 50};
  const tb::Point p2{200, 300};
  Click(h, p1);
  EXPECT_EQ(h.CurrentTool()->clickedCount, 1);
  EXPECT_EQ(app_.QueuedCommandCount(), 0u);

  // The rubber band follows the mouse and is drawn in XOR: moving on erases
  // the old band.
  tb::Point mid{120, 60};
  h.MouseMoved(mid);
  tb::Point there = p2;
  h.MouseMoved(there);
  Png("tools_rubber_band.png");
  const std::vector<std::uint32_t> banded = Pixels();
  EXPECT_NE(banded, blank);
  std::int32_t changed = 0;
  for (std::size_t i = 0; i < banded.size(); ++i) changed += banded[i] != blank[i];
  EXPECT_GT(changed, 50);
  // One band only: the band to the middle point was erased by the move.
  const tb::Point anchor = h.CurrentTool()->anchorPoint;
  const tb::Point current = h.CurrentTool()->currentPoint;
  for (std::size_t i = 0; i < banded.size(); ++i) {
    if (banded[i] == blank[i]) continue;
    const int v = int(i / 400), hh = int(i % 400);
    EXPECT_GE(v, std::min(anchor.v, current.v) - 1);
    EXPECT_LE(v, std::max(anchor.v, current.v) + 1);
    EXPECT_GE(hh, std::min(anchor.h, current.h) - 1);
    if (::testing::Test::HasFailure()) break;
  }

  // The second click completes the tool: the band is erased and the command
  // posted; the element comes when the command is performed.
  h.TrackPoint(p2);
  EXPECT_EQ(Pixels(), blank);
  EXPECT_EQ(app_.QueuedCommandCount(), 1u);
  TLayerG& list = *d.Space(1)->list2D;
  EXPECT_EQ(list.ElementCount(), 0);
  app_.PerformQueuedCommands();
  ASSERT_EQ(list.ElementCount(), 1);

  const tb::Handle e = list.ElementAt(0);
  // A line: two vertices and its one-figure table.
  ASSERT_EQ(tb::GetHandleSize(e), 110 + 2 * 18 + 2 + 4);
  const ElementRecord& r = *ElementHeader(e);
  EXPECT_EQ(ToolOfElement(e), h.ToolOfKind(4));
  EXPECT_EQ(ElementHeader(e)->pointCount, 2);
  const ToolPoint w1 = World(d, p1);
  const ToolPoint w2 = World(d, p2);
  EXPECT_EQ(V(e, 1).v, w1.v);
  EXPECT_EQ(V(e, 1).h, w1.h);
  EXPECT_EQ(V(e, 2).v, w2.v);
  EXPECT_EQ(V(e, 2).h, w2.h);
  const double minV = r.minV, maxH = r.maxH;
  EXPECT_EQ(minV, std::min(w1.v, w2.v));
  EXPECT_EQ(maxH, std::max(w1.h, w2.h));
  // Head mode 2: the end head only.
  EXPECT_EQ(r.pen.lineWeight, 3);
  EXPECT_EQ(r.pen.lineType, 4);
  EXPECT_EQ(r.pen.lineAlignment, 1);
  EXPECT_EQ(r.pen.startHead, 0);
  EXPECT_EQ(r.pen.endHead, 7);
  EXPECT_EQ(r.fillPattern, 9);
  EXPECT_EQ(r.penColour.blue, 3);
  EXPECT_EQ(r.fillColour.red, 4);
  EXPECT_EQ(r.layer, list.currentLayer);
  EXPECT_EQ(NameOf(r), "Line 1");
  // Selected, with every vertex marked; padding and reserved bytes zero.
  EXPECT_EQ(r.selected, 1);
  const std::uint8_t* raw = tb::Deref(e);
  EXPECT_EQ(raw[110 + 16], 1);
  EXPECT_EQ(raw[128 + 16], 1);
  const std::uint8_t* bytes = tb::Deref(e);
  EXPECT_EQ(bytes[37], 0);
  EXPECT_EQ(bytes[47], 0);
  EXPECT_EQ(bytes[110 + 17], 0);
  EXPECT_EQ(bytes[128 + 17], 0);
  EXPECT_EQ(r.extraData, 0u);
  const std::int32_t scratch = r.scratch;
  EXPECT_EQ(scratch, 0);
  EXPECT_EQ(r.attributeFlag, 0);
  EXPECT_EQ(r.hidden, 0);
  for (int i = 51 + 6; i < 82; ++i) EXPECT_EQ(bytes[i], 0) << "name byte " << i;

  // The handles of the selected element.
  ToolOfElement(e)->DrawHandles(e);
  Png("tools_handles.png");
  EXPECT_EQ(PixelAt(p1), 0u);
  EXPECT_EQ(PixelAt(p2), 0u);
  EXPECT_EQ(PixelAt({static_cast<std::int16_t>(p1.v + 2), static_cast<std::int16_t>(p1.h - 2)}),
            0u);
  EXPECT_EQ(PixelAt({static_cast<std::int16_t>(p1.v + 4), p1.h}), 0xFFFFFFu);

  // Undo removes the element; redo builds it again from the same points.
  d.UndoLastCommand();
  EXPECT_EQ(list.ElementCount(), 0);
  d.RedoLastCommand();
  ASSERT_EQ(list.ElementCount(), 1);
  const tb::Handle again = list.ElementAt(0);
  EXPECT_EQ(V(again, 1).v, w1.v);
  EXPECT_EQ(V(again, 2).h, w2.h);
  EXPECT_EQ(NameOf(*ElementHeader(again)), "Line 2");
}

TEST_F(DrawingToolsTest, RepeatPreferenceDecidesTheNextTool) {
  for (const std::uint8_t repeat : {std::uint8_t(1), std::uint8_t(0)}) {
    SCOPED_TRACE(int(repeat));
    gPreferences.returnToTool = repeat;
    TMainDocument& d = NewDocument();
    TToolHandler& h = *d.toolHandler;
    ASSERT_TRUE(h.SelectToolById(kLineCommand, 0));
    Click(h, {10, 10});
    Click(h, {50, 80});
    EXPECT_EQ(h.current, repeat ? 4 : 1);
    EXPECT_EQ(h.CurrentTool()->clickedCount, 0);
    EXPECT_TRUE(h.CurrentTool()->pointBuffer);
    app_.PerformQueuedCommands();
    EXPECT_EQ(d.Space(1)->list2D->ElementCount(), 1);
  }
}

// The layout keeps what snapping reads of the tools: a tool was activated,
// and the current tool has had its first click since it last returned.
TEST_F(DrawingToolsTest, TheLayoutsSnapFlagsFollowTheTools) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  TLayOut& l = *d.layout;
  l.toolActive = 0;
  ASSERT_TRUE(h.SelectToolById(kLineCommand, 0));
  EXPECT_EQ(l.toolActive, 1);
  EXPECT_EQ(l.firstPointSet, 0);
  Click(h, {10, 10});
  EXPECT_EQ(l.firstPointSet, 1);
  Click(h, {40, 60});  // the line is complete: the tool returns
  EXPECT_EQ(l.firstPointSet, 0);

  ASSERT_TRUE(h.SelectToolById(kPolylineCommand, 0));
  Click(h, {10, 10});
  Click(h, {60, 10});
  EXPECT_EQ(l.firstPointSet, 1);
  l.LayOutClearState();
  EXPECT_EQ(l.firstPointSet, 0);
}

TEST_F(DrawingToolsTest, TransientToolHandsTheSuspendedToolBackWithItsPoints) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  ASSERT_TRUE(h.SelectToolById(kPolylineCommand, 0));
  TTool& poly = *h.CurrentTool();
  const std::vector<std::uint32_t> blank = Pixels();
  Click(h, {10, 10});
  Click(h, {60, 10});
  Click(h, {60, 90});
  tb::Point mouse{100, 120};
  h.MouseMoved(mouse);
  const std::vector<std::uint32_t> banded = Pixels();
  EXPECT_NE(banded, blank);

  ASSERT_TRUE(h.SelectToolById(kZoomCommand, 0));
  EXPECT_EQ(h.current, 38);
  EXPECT_EQ(h.suspended, 2);
  EXPECT_EQ(h.returnTo, 2);  // a transient tool does not become the return-to tool
  EXPECT_EQ(poly.clickedCount, 3);
  EXPECT_EQ(Pixels(), banded);  // suspended with its rubber band

  // The zoom tool finishes (code 6) and the polyline tool comes back.
  Click(h, {150, 150});
  tb::Point second{180, 200};
  h.MouseMoved(second);
  // The zoom takes its band away at its last click, before its command
  // runs; the resumed tool draws its band, which is still on the screen,
  // once more, taking it away too.
  h.TrackPoint(second);
  EXPECT_EQ(Pixels(), blank);
  // The zoom's command redraws the view, and the redraw ends with the band
  // of the current tool.
  tb::Rect all{0, 0, 280, 400};
  tb::EraseRect(&all);
  h.RedrawCurrentFeedback();
  EXPECT_EQ(Pixels(), banded);
  EXPECT_EQ(h.current, 2);
  EXPECT_EQ(h.suspended, 0);
  EXPECT_EQ(poly.clickedCount, 3);
  EXPECT_EQ(poly.Points()[2], World(d, {60, 90}));
  app_.PerformQueuedCommands();
  EXPECT_EQ(d.Space(1)->list2D->ElementCount(), 0);  // the zoom builds nothing

  // A second transient tool drops the older suspension and its points.
  ASSERT_TRUE(h.SelectToolById(kZoomCommand, 0));
  EXPECT_EQ(h.suspended, 2);
  ASSERT_TRUE(h.SelectToolById(kPanCommand, 0));
  EXPECT_EQ(h.current, 91);
  EXPECT_EQ(h.suspended, 38);
  EXPECT_EQ(poly.clickedCount, 0);
  EXPECT_FALSE(poly.pointBuffer);
}

TEST_F(DrawingToolsTest, DoubleClickBackspaceAndClosingNearTheStart) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  ASSERT_TRUE(h.SelectToolById(kPolylineCommand, 0));
  TTool& poly = *h.CurrentTool();

  // Below the minimum of two points a double click does nothing.
  Click(h, {10, 10});
  h.DoubleClick({10, 10});
  EXPECT_EQ(poly.clickedCount, 1);
  EXPECT_EQ(app_.QueuedCommandCount(), 0u);

  // Backspace drops the last point; the moving point is the new last one.
  Click(h, {10, 100});
  Click(h, {100, 100});
  EXPECT_EQ(h.RemoveLastPoint(), 2);
  EXPECT_EQ(poly.Points()[2], poly.Points()[1]);
  EXPECT_EQ(poly.Points()[1], World(d, {10, 100}));
  Click(h, {100, 100});

  // The click and double click of a double click within 4 pixels of the
  // first point close the figure exactly.
  const tb::Point near{12, 13};
  Click(h, near);
  ASSERT_EQ(poly.clickedCount, 4);
  h.DoubleClick(near);
  EXPECT_EQ(poly.clickedCount, 0);
  app_.PerformQueuedCommands();
  TLayerG& list = *d.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 1);
  const tb::Handle e = list.ElementAt(0);
  ASSERT_EQ(ElementHeader(e)->pointCount, 4);
  EXPECT_EQ(V(e, 4).v, V(e, 1).v);
  EXPECT_EQ(V(e, 4).h, V(e, 1).h);

  // A double click far from the start ends the polyline where it is.
  Click(h, {10, 10});
  Click(h, {150, 10});
  Click(h, {150, 150});
  h.DoubleClick({150, 150});
  app_.PerformQueuedCommands();
  ASSERT_EQ(list.ElementCount(), 2);
  const tb::Handle open = list.ElementAt(1);
  ASSERT_EQ(ElementHeader(open)->pointCount, 3);
  EXPECT_NE(V(open, 3).v, V(open, 1).v);
}

TEST_F(DrawingToolsTest, UndoOfANonRedoableToolLeavesTheCommandNotUndoable) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  ASSERT_TRUE(h.SelectToolById(kLineCommand, 0));
  h.CurrentTool()->redoable = 0;
  Click(h, {10, 10});
  Click(h, {40, 40});
  app_.PerformQueuedCommands();
  EXPECT_EQ(d.Space(1)->list2D->ElementCount(), 1);
  d.UndoLastCommand();
  EXPECT_EQ(d.Space(1)->list2D->ElementCount(), 0);
  d.RedoLastCommand();
  EXPECT_EQ(d.Space(1)->list2D->ElementCount(), 0);
}

TEST_F(DrawingToolsTest, NumericEntryAddsTheTypedPoint) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  ASSERT_TRUE(h.SelectToolById(kLineCommand, 0));
  TTool& line = *h.CurrentTool();
  Click(h, {10, 10});
  const ToolPoint first = line.Points()[0];
  h.StartNumericEntry();
  ASSERT_EQ(h.numericEntryOpen, 1);
  // Relative to the first point: the entry values hold the offsets.
  NumericEntryFields& fields = NumericEntryValues();
  EXPECT_TRUE(fields.relative);
  fields.first = 0;
  fields.second = 0;
  h.CancelTool(false);  // the same point again: refused, the entry stays open
  EXPECT_EQ(line.clickedCount, 1);
  EXPECT_EQ(h.numericEntryOpen, 1);
  fields.first = 2.5;
  fields.second = -1.0;
  h.CancelTool(false);
  EXPECT_EQ(h.numericEntryOpen, 0);
  app_.PerformQueuedCommands();
  ASSERT_EQ(d.Space(1)->list2D->ElementCount(), 1);
  const tb::Handle e = d.Space(1)->list2D->ElementAt(0);
  EXPECT_DOUBLE_EQ(V(e, 2).v, first.v + 2.5);
  EXPECT_DOUBLE_EQ(V(e, 2).h, first.h - 1.0);
}

TEST_F(DrawingToolsTest, BuildingWithoutInteractionKeepsTheToolsOwnPoints) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  ASSERT_TRUE(h.SelectToolById(kPolylineCommand, 0));
  TTool& poly = *h.CurrentTool();
  Click(h, {10, 10});
  const ToolPoint points[] = {{1, 2}, {5, -3}, {4, 4}};
  tb::Handle e = PerformToolWithPoints(poly, 3, points);
  ASSERT_TRUE(e);
  EXPECT_EQ(ElementHeader(e)->pointCount, 3);
  EXPECT_EQ(V(e, 2).h, -3);
  const double minH = ElementHeader(e)->minH, maxV = ElementHeader(e)->maxV;
  EXPECT_EQ(minH, -3);
  EXPECT_EQ(maxV, 5);
  EXPECT_EQ(ElementHeader(e)->layer, -1);  // in no list
  EXPECT_EQ(d.Space(1)->list2D->ElementCount(), 0);
  EXPECT_EQ(poly.clickedCount, 1);
  EXPECT_EQ(gNonInteractiveBuild, 0);
  poly.DisposeElement(&e);
  // A tool that builds nothing gives nothing.
  EXPECT_FALSE(PerformToolWithPoints(*h.ToolOfKind(38), 3, points));
}

TEST_F(DrawingToolsTest, CursorsComeFromTheResourcesAndTheThreeDMode) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  auto cursorOf = [](std::int16_t id) {
    tb::Cursor c{};
    tb::CursHandle handle = tb::GetCursor(id);
    EXPECT_TRUE(handle) << id;
    if (handle) {
      std::memcpy(&c, tb::Deref(handle), sizeof c);
      tb::DisposeHandle(handle);
    }
    return c;
  };
  auto same = [](const tb::Cursor& a, const tb::Cursor& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  ASSERT_TRUE(h.SelectToolById(2000, 0));
  tb::Cursor shown;
  h.GetCurrentCursor(shown);
  EXPECT_TRUE(same(shown, cursorOf(113)));
  ASSERT_TRUE(h.SelectToolById(kLineCommand, 0));
  h.GetCurrentCursor(shown);
  EXPECT_TRUE(same(shown, cursorOf(2)));
  // Drawing tools in 3D drawing mode show the cursor of the 3D mode and
  // side flags: revolve (150) + 1 (second) + 4 (third).
  h.drawIn3D = 1;
  h.mode3D = 2;
  h.sideFlags[0] = 0;
  h.sideFlags[1] = 1;
  h.sideFlags[2] = 1;
  h.GetCurrentCursor(shown);
  EXPECT_TRUE(same(shown, cursorOf(155)));
  h.drawIn3D = 0;
  // A cursor number without a resource keeps the tool's cursor.
  TTool& line = *h.CurrentTool();
  line.cursorId = 3999;
  line.ActivateTool(false, kLineCommand);
  h.GetCurrentCursor(shown);
  EXPECT_TRUE(same(shown, cursorOf(2)));
}

// The current palette follows the tool: finishing the line without repeat
// deactivates it (its button rises) and makes the selection tool current
// (its button is pressed and shows it).
TEST_F(DrawingToolsTest, ThePaletteShowsTheCurrentToolPressed) {
  gPreferences.returnToTool = 0;
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  const std::int16_t selection = h.ToolOfKind(1)->commandNumber;
  const float savedScale = gScreenScale;
  gScreenScale = 1.0f;
  TPallete palette;
  palette.Init();
  palette.LoadButtonTemplate();
  palette.AddToolGroup(1, 1, 300, selection, false);
  palette.AddToolGroup(2, 1, 301, kLineCommand - 1, false);
  gCurrentPallete = &palette;
  ASSERT_TRUE(h.SelectToolById(kLineCommand, 0));
  palette.SelectCommand(kLineCommand, true);
  EXPECT_EQ(palette.groups[1]->CurrentCell(), 2);
  EXPECT_TRUE(palette.IsCommandPressed(kLineCommand));
  Click(h, {10, 10});
  Click(h, {50, 80});
  EXPECT_EQ(h.current, 1);
  EXPECT_FALSE(palette.IsCommandPressed(kLineCommand));
  EXPECT_TRUE(palette.IsCommandPressed(selection));
  EXPECT_EQ(palette.groups[1]->CurrentCell(), 2);  // the group keeps the line
  gCurrentPallete = nullptr;
  gScreenScale = savedScale;
}

}  // namespace
}  // namespace tools_test
