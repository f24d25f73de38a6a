// A drafter's first drawing in the running program, on the headless host:
// clicks near the points of elements land on them, a drawn element becomes
// the selection on its own, the tool bar's Snap box is the snap-to-grid
// setting, typed coordinates read X before Y, a cancelled dialog keeps
// the last step undoable, and what a dialog or a menu closed with Escape
// covered is drawn again at once; a click near a curved outline lands on
// it, and exploded pieces are the selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/view_transform.h"
#include "document/document_commands.h"
#include "document/document_windows.h"
#include "document/drawing_keys.h"
#include "document/drawing_scale.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/universes.h"
#include "document/vrel_command.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/quickdraw/geometry.h"
#include "platform/windows/window_record.h"
#include "tests/shell/drawing_session.h"
#include "tools2d/parallel_poly.h"
#include "tools2d/round_rect.h"
#include "tools2d/tools2d_unit.h"
#include "ui/dialogs/entry_fields.h"
#include "views/tool_bar_strips.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kSnapToGridCommand = 5390;
constexpr fw::CommandNumber kSnapToElementsCommand = 5391;
constexpr fw::CommandNumber kSnapPointsCommand = 95;

class DraftingSessionTest : public DrawingSessionTest {
 protected:
  TLayOut& Layout() { return *Front()->layout; }
  TLayerG& List() { return *Front()->currentSpace->list2D; }
  // The element drawn last.
  tb::Handle Last() {
    TLayerG& list = List();
    for (std::int32_t i = list.ElementCount() - 1; i >= 0; --i)
      if (list.ElementAt(i)) return list.ElementAt(i);
    return tb::kNoHandle;
  }
  std::int32_t SelectedCount() {
    TLayerG& list = List();
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (const ElementRecord* e = ElementHeader(list.ElementAt(i))) n += e->selected ? 1 : 0;
    return n;
  }
  // The screen pixel of a world point of the front drawing.
  tb::Point ScreenOf(const RealPair& world) {
    TWorkView& v = View();
    const tb::Point local = Layout().LayOutWorldToScreenPoint(world);
    const fw::VPoint at =
        v.GetWindow()->GetLocation() + v.LocalToWindow(fw::VPoint{local.v, local.h});
    return tb::Point{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h)};
  }
  static tb::Point Offset(const tb::Point& p, int dv, int dh) {
    return tb::Point{static_cast<std::int16_t>(p.v + dv), static_cast<std::int16_t>(p.h + dh)};
  }
  // Sets a View menu switch by choosing its item when it shows otherwise.
  void SetSwitch(fw::CommandNumber command, bool on) {
    const bool shown =
        command == kSnapToGridCommand ? Layout().snapToGrid != 0 : Layout().snapToElementLists;
    if (shown != on) ChooseFromMenu(command);
  }
  static RealPair Vertex(tb::Handle h, std::int16_t i) {
    const Point2DRecord* v = ElementVertex(h, i);
    return {v->first, v->second};
  }
  double Length(const char* text) {
    tb::Str255 s;
    s.Assign(text);
    return Layout().ParseLength(s);
  }
};

// With Snap to Elements on and the grid off, a click five to eight pixels
// from a corner of a rectangle, or from an end or the middle of a line,
// lands on it: for the tool's first click, for a later one, and for the end
// of the rubber band while the tool tracks.
TEST_F(DraftingSessionTest, ClicksNearThePointsOfElementsLandOnThem) {
  NewDrawing();
  SetSwitch(kSnapToGridCommand, false);
  SetSwitch(kSnapToElementsCommand, true);
  ASSERT_TRUE(Layout().snapToElementLists);
  Draw(host::kVK_R, At(-120, -200), At(60, 40));
  ASSERT_EQ(ElementCount(), 1);
  const ElementRecord& rect = *ElementHeader(Last());
  const RealPair corner{rect.maxV, rect.minH};
  const RealPair opposite{rect.minV, rect.maxH};

  // A line from near one corner to near the other.
  Key(host::kVK_L, kCtrl);
  Click(Offset(ScreenOf(corner), 6, 5));
  TTool* line = Front()->toolHandler->CurrentTool();
  ASSERT_NE(line, nullptr);
  // While the tool tracks, the band's end follows the snapped point.
  host_->MouseMove(Offset(ScreenOf(opposite), -5, 7).h, Offset(ScreenOf(opposite), -5, 7).v);
  Settle();
  ASSERT_GT(line->clickedCount, 0);
  const ToolPoint moving = line->Points()[line->clickedCount];
  EXPECT_EQ((RealPair{moving.v, moving.h}), opposite) << "the band's end";
  Click(Offset(ScreenOf(opposite), -5, 7));
  Key(host::kVK_Return);
  ASSERT_EQ(ElementCount(), 2);
  const tb::Handle drawn = Last();
  EXPECT_EQ(Vertex(drawn, 1), corner) << "first click";
  EXPECT_EQ(Vertex(drawn, 2), opposite) << "later click";

  // A second line starts at the first one's middle and ends at its end.
  const RealPair middle{(corner.first + opposite.first) / 2, (corner.second + opposite.second) / 2};
  Key(host::kVK_L, kCtrl);
  Click(Offset(ScreenOf(middle), 5, -6));
  Click(Offset(ScreenOf(opposite), 60, 0));
  Key(host::kVK_Return);
  ASSERT_EQ(ElementCount(), 3);
  EXPECT_EQ(Vertex(Last(), 1), middle) << "the middle of a line";

  // Snap to Elements off: the click stays where it is.
  SetSwitch(kSnapToElementsCommand, false);
  Key(host::kVK_L, kCtrl);
  Click(Offset(ScreenOf(corner), 2, 2));
  Click(Offset(ScreenOf(corner), 80, 80));
  Key(host::kVK_Return);
  ASSERT_EQ(ElementCount(), 4);
  EXPECT_NE(Vertex(Last(), 1), corner);
  EXPECT_TRUE(alerts_.empty());
}

// With Snap to Grid and Snap to Elements both on, the element's point under
// the pointer wins over the grid point beside it: a rectangle started two
// pixels from a corner that lies off the grid starts on the corner, and a
// Move whose reference is clicked there carries the corner onto the grid
// point clicked as the destination.
TEST_F(DraftingSessionTest, WithTheGridOnTheElementsPointUnderThePointerWins) {
  NewDrawing();
  SetSwitch(kSnapToGridCommand, false);
  Draw(host::kVK_R, At(-117, -203), At(57, 41));
  ASSERT_EQ(ElementCount(), 1);
  const tb::Handle wall = Last();
  const RealPair corner{ElementHeader(wall)->maxV, ElementHeader(wall)->minH};
  SetSwitch(kSnapToGridCommand, true);
  SetSwitch(kSnapToElementsCommand, true);
  RealPair gridded = corner;
  Layout().LayOutSnapToGrid(gridded);
  ASSERT_NE(gridded, corner) << "the corner lies off the grid";

  Draw(host::kVK_R, Offset(ScreenOf(corner), -2, -2), Offset(ScreenOf(corner), -90, -120));
  ASSERT_EQ(ElementCount(), 2);
  const ElementRecord& started = *ElementHeader(Last());
  EXPECT_EQ((RealPair{started.minV, started.maxH}), corner) << "the rectangle starts on the corner";

  // The first rectangle alone selected, moved by its corner onto a grid
  // point.
  Key(host::kVK_1, kCtrl);
  Click(ScreenOf(RealPair{(ElementHeader(wall)->minV + corner.first) / 2, corner.second}));
  ASSERT_NE(ElementHeader(wall)->selected, 0) << "the wall selected";
  Key(host::kVK_M, kCtrl);  // Modify > Move
  // A grid point some steps away from the corner's.
  const std::int16_t preset = Layout().gridPreset;
  const RealPair destination{gridded.first + 6 * Layout().gridSpacing[preset - 1][0],
                             gridded.second + 8 * Layout().gridSpacing[preset - 1][1]};
  const tb::Point target = ScreenOf(destination);
  Click(Offset(ScreenOf(corner), 2, 2));
  Click(target);
  const ElementRecord& moved = *ElementHeader(wall);
  EXPECT_NEAR(moved.maxV, destination.first, 1e-9) << "the corner on the grid point";
  EXPECT_NEAR(moved.minH, destination.second, 1e-9);
  EXPECT_TRUE(alerts_.empty());
}

// Every tool that takes points from clicks takes them through the same
// snapping: chosen from its menu, its first click six pixels from a corner
// of a rectangle lands on the corner, with Snap to Elements on and the grid
// off.
TEST_F(DraftingSessionTest, EveryClickingToolTakesTheSnappedPoint) {
  NewDrawing();
  SetSwitch(kSnapToGridCommand, false);
  SetSwitch(kSnapToElementsCommand, true);
  Draw(host::kVK_R, At(-120, -200), At(60, 40));
  ASSERT_EQ(ElementCount(), 1);
  const ElementRecord& rect = *ElementHeader(Last());
  const RealPair corner{rect.maxV, rect.minH};
  struct Case {
    const char* tool;
    fw::CommandNumber command;
  };
  for (const Case& c : {Case{"line", 1850},
                        Case{"polyline", 1840},
                        Case{"spline", 1842},
                        Case{"rectangle", 1860},
                        Case{"rounded rectangle", 1862},
                        Case{"free rectangle", 1864},
                        Case{"regular polygon", 1890},
                        Case{"polygon by side", 1891},
                        Case{"circle by corners", 1880},
                        Case{"circle by centre", 1881},
                        Case{"circle by three points", 1883},
                        Case{"free ellipse", 1884},
                        Case{"arc by three points", 1870},
                        Case{"arc by centre", 1871},
                        Case{"elliptical arc", 1872},
                        Case{"hatch", 1160},
                        Case{"arrow", 1851},
                        Case{"linear dimension", 1520},
                        Case{"baseline dimension", 1521},
                        Case{"radius dimension", 1522},
                        Case{"diameter dimension", 1523},
                        Case{"angular dimension", 1524},
                        Case{"arrow and text", 1525}}) {
    SCOPED_TRACE(c.tool);
    ChooseFromMenu(c.command);
    TTool* tool = Front()->toolHandler->CurrentTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->HandlesCommand(std::int16_t(c.command)));
    Click(Offset(ScreenOf(corner), 4, -4));
    ASSERT_EQ(Front()->toolHandler->CurrentTool(), tool);
    ASSERT_GT(tool->clickedCount, 0);
    EXPECT_EQ((RealPair{tool->Points()[0].v, tool->Points()[0].h}), corner);
    tool->ResetClicks();
  }
  EXPECT_EQ(ElementCount(), 1);
  EXPECT_TRUE(alerts_.empty());
}

// Draw > Snap Points... on a selected free rectangle marks its whole
// outline: the snap points hold its fourth corner, which no click gave, and
// the middle of the side from the third corner to the fourth.
TEST_F(DraftingSessionTest, SnapPointsOfAFreeRectangleFollowItsFourSides) {
  NewDrawing();
  SetSwitch(kSnapToGridCommand, false);
  ChooseFromMenu(1864);  // Draw > Free Rectangle
  Click(At(0, -100));
  Click(At(0, 100));
  Click(At(-80, 100));
  ASSERT_EQ(ElementCount(), 1);
  const tb::Handle rect = Last();
  const RealPair p1 = Vertex(rect, 1), p2 = Vertex(rect, 2), p3 = Vertex(rect, 3);
  const RealPair c4{p1.first + p3.first - p2.first, p1.second + p3.second - p2.second};
  const RealPair side{(p3.first + c4.first) / 2, (p3.second + c4.second) / 2};
  const std::int16_t divisions = gPreferences.toolOption34;
  gPreferences.toolOption34 = 1;
  const ModalDialogLoop previous =
      SetModalDialogLoop([](fw::TWindow&) -> fw::IDType { return fw::kOkItem; });
  ChooseFromMenu(kSnapPointsCommand);
  SetModalDialogLoop(previous);
  gPreferences.toolOption34 = divisions;
  ASSERT_EQ(ElementCount(), 2);
  const tb::Handle points = Last();
  auto marked = [&](const RealPair& want) {
    for (std::int16_t i = 1; i <= ElementHeader(points)->pointCount; ++i) {
      const RealPair v = Vertex(points, i);
      if (std::abs(v.first - want.first) < 1e-9 && std::abs(v.second - want.second) < 1e-9)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(marked(p1));
  EXPECT_TRUE(marked(c4)) << "the fourth corner";
  EXPECT_TRUE(marked(side)) << "the middle of the third side";
}

// A wall drawn as a rectangle, measured by Draw > Linear Dimension along one
// side with clicks a few pixels off its corners and the middle of the side:
// the measured points are the corners and the middle, so both segments are
// half the side.
TEST_F(DraftingSessionTest, AWallIsMeasuredFromCornerToMiddleToCorner) {
  NewDrawing();
  SetSwitch(kSnapToGridCommand, false);
  SetSwitch(kSnapToElementsCommand, true);
  Draw(host::kVK_R, At(-120, -200), At(60, 200));
  ASSERT_EQ(ElementCount(), 1);
  const ElementRecord rect = *ElementHeader(Last());
  // The side lowest on the screen.
  RealPair a{rect.maxV, rect.minH}, b{rect.maxV, rect.maxH};
  if (ScreenOf(RealPair{rect.minV, rect.minH}).v > ScreenOf(a).v) {
    a = {rect.minV, rect.minH};
    b = {rect.minV, rect.maxH};
  }
  if (ScreenOf(a).h > ScreenOf(b).h) std::swap(a, b);
  const RealPair middle{(a.first + b.first) / 2, (a.second + b.second) / 2};
  ChooseFromMenu(1520);
  Click(Offset(ScreenOf(a), 4, 5));
  Click(Offset(ScreenOf(middle), -3, 4));
  Click(Offset(ScreenOf(b), 5, -4));
  // The double click below the last point places the dimension line.
  const tb::Point end = Offset(ScreenOf(b), 40, 2);
  DoubleClick(end);
  ASSERT_EQ(ElementCount(), 2);
  const tb::Handle h = Last();
  ASSERT_EQ(ElementHeader(h)->pointCount, 7) << "three measured points";
  // The layout of the texts recomputes the points along the line, to the
  // last bits.
  for (const auto& [i, want] : {std::pair{1, a}, {2, middle}, {3, b}}) {
    EXPECT_NEAR(Vertex(h, std::int16_t(i)).first, want.first, 1e-9) << i;
    EXPECT_NEAR(Vertex(h, std::int16_t(i)).second, want.second, 1e-9) << i;
  }
  EXPECT_TRUE(alerts_.empty());
}

// Each drawing tool's new element becomes the only selection: a second
// rectangle, then a line, then Delete takes away only the line.
TEST_F(DraftingSessionTest, ANewElementIsTheOnlySelection) {
  NewDrawing();
  Draw(host::kVK_R, At(-160, -200), At(-40, -60));
  ASSERT_EQ(SelectedCount(), 1);
  Draw(host::kVK_R, At(20, 20), At(120, 160));
  EXPECT_EQ(SelectedCount(), 1) << "the second rectangle only";
  EXPECT_TRUE(ElementHeader(Last())->selected);
  Key(host::kVK_L, kCtrl);
  Click(At(-100, 100));
  Click(At(100, -100));
  Key(host::kVK_Return);
  ASSERT_EQ(ElementCount(), 3);
  EXPECT_EQ(SelectedCount(), 1) << "the line only";
  Key(host::kVK_ForwardDelete);
  EXPECT_EQ(ElementCount(), 2) << "Delete takes the line only";
  // Undo of the line leaves the rectangles as they are.
  Key(host::kVK_Z, kCtrl);
  EXPECT_EQ(ElementCount(), 3);
}

// The tool bar's Snap box and View > Snap to Grid are one setting: each
// shows what the other set.
TEST_F(DraftingSessionTest, TheSnapBoxIsTheSnapToGridSetting) {
  NewDrawing();
  TMenuExtentView* bar = CurrentAttributeBar();
  ASSERT_TRUE(bar && bar->snap);
  gApplicationObject->SetupTheMenus();
  const bool before = Layout().snapToGrid != 0;
  EXPECT_EQ(bar->snap->GetValue() != 0, before);
  for (bool expected : {!before, before}) {
    fw::TControl& box = *bar->snap;
    const fw::VRect r = box.GetExtent();
    const fw::VPoint at =
        box.GetWindow()->GetLocation() +
        box.LocalToWindow(fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2});
    Click(tb::Point{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h)});
    EXPECT_EQ(Layout().snapToGrid != 0, expected) << "the box sets the layout's flag";
    gApplicationObject->SetupTheMenus();
    EXPECT_EQ(bar->snap->GetValue() != 0, expected);
  }
  ChooseFromMenu(kSnapToGridCommand);
  gApplicationObject->SetupTheMenus();
  EXPECT_EQ(bar->snap->GetValue() != 0, !before) << "the menu item moves the box";
}

// Going to the background drops a half-typed entry: the tool keeps the
// points it has and takes no typed one.
TEST_F(DraftingSessionTest, GoingToTheBackgroundClosesTheNumberEntry) {
  NewDrawing();
  Key(host::kVK_L, kCtrl);
  Click(At(-100, -150));
  TToolHandler& tools = *Front()->toolHandler;
  host_->TypeText("5");
  Settle();
  ASSERT_EQ(tools.numericEntryOpen, 1);
  host_->Focus(false);
  Settle();
  EXPECT_EQ(tools.numericEntryOpen, 0);
  host_->Focus(true);
  Settle();
  EXPECT_EQ(tools.numericEntryOpen, 0);
  TTool* line = tools.CurrentTool();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->clickedCount, 1) << "no point added";
  EXPECT_EQ(ElementCount(), 0);
}

// Typing a number while a tool tracks opens the entry with the number in
// its first field, X; Tab goes to Y; Return enters the point. Escape closes
// the entry without a point.
TEST_F(DraftingSessionTest, TypedCoordinatesReadXBeforeY) {
  NewDrawing();
  const tb::Point a = At(-100, -150);
  Key(host::kVK_R, kCtrl);
  Click(a);
  TToolHandler& tools = *Front()->toolHandler;
  host_->TypeText("300");
  Settle();
  ASSERT_EQ(tools.numericEntryOpen, 1) << "a digit opens the entry";
  TMonitorView* monitor = CurrentMonitorView();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->IsShownOnScreen()) << "the entry shows its strip";
  auto text = [&](const char(&id)[5]) {
    auto* f = dynamic_cast<fw::TEditText*>(monitor->FindSubviewById(fw::MakeID(id)));
    return f ? f->GetText() : std::string("?");
  };
  auto caption = [&](const char(&id)[5]) {
    auto* c = dynamic_cast<fw::TStaticText*>(monitor->FindSubviewById(fw::MakeID(id)));
    return c ? c->GetText() : std::string("?");
  };
  EXPECT_EQ(caption("EsT1"), "\xC6X");
  EXPECT_EQ(caption("EsT2"), "\xC6Y");
  EXPECT_EQ(text("EdT1"), "300");
  Key(host::kVK_Tab);
  host_->TypeText("400");
  Settle();
  EXPECT_EQ(text("EdT2"), "400");
  Key(host::kVK_Return);
  EXPECT_EQ(tools.numericEntryOpen, 0);
  ASSERT_EQ(ElementCount(), 1);
  const ElementRecord& r = *ElementHeader(Last());
  EXPECT_NEAR(r.maxH - r.minH, Length("300"), 1e-9) << "300 wide";
  EXPECT_NEAR(r.maxV - r.minV, Length("400"), 1e-9) << "400 high";

  // Escape closes the entry and adds no point.
  Key(host::kVK_L, kCtrl);
  Click(a);
  host_->TypeText("5");
  Settle();
  ASSERT_EQ(tools.numericEntryOpen, 1);
  Key(host::kVK_Escape);
  EXPECT_EQ(tools.numericEntryOpen, 0);
  TTool* line = tools.CurrentTool();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->clickedCount, 1) << "no point added";
  EXPECT_EQ(ElementCount(), 1);
}

// Cancelling Draw > Snap Points... changes nothing: the rectangle drawn
// before stays on the screen and its drawing stays undoable.
TEST_F(DraftingSessionTest, ACancelledDialogKeepsTheLastStepUndoable) {
  NewDrawing();
  const tb::Point a = At(-60, -100), b = At(60, 100);
  Draw(host::kVK_R, a, b);
  ASSERT_EQ(ElementCount(), 1);
  ASSERT_TRUE(Enabled(fw::cUndo));
  int asked = 0;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
    ++asked;
    return fw::kCancelItem;
  });
  ChooseFromMenu(kSnapPointsCommand);
  SetModalDialogLoop(previous);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Enabled(fw::cUndo)) << "the rectangle's drawing is still undoable";
  EXPECT_TRUE(Inked(VerticalLineLeftOf(At(0, 0)))) << "the rectangle is on the screen";
  Key(host::kVK_Z, kCtrl);
  EXPECT_EQ(ElementCount(), 0);
}

}  // namespace

namespace {

// The Draw menu names the radius and diameter dimensions and has no
// placeholder items.
TEST_F(DraftingSessionTest, TheDrawMenuNamesItsItems) {
  struct Case {
    fw::CommandNumber command;
    const char* name;  // null: not in the menus
  };
  const Case cases[] = {
      {1522, "Radius Dimension"},
      {1523, "Diameter Dimension"},
      {25204, nullptr},
      {25205, nullptr},
  };
  for (const Case& c : cases) {
    std::int16_t menuId = 0, item = 0;
    const bool found = tb::CommandToMenuItem(c.command, &menuId, &item);
    EXPECT_EQ(found, c.name != nullptr) << c.command;
    if (!found || !c.name) continue;
    tb::Str255 text;
    tb::GetMenuItemText(tb::GetMenuHandle(menuId), item, &text);
    EXPECT_EQ(text.Str(), c.name);
  }
}

// The circle tools make their circles from clicked points, so the tangent
// circle to two circles can follow them; the arcs and other tools do not.
TEST_F(DraftingSessionTest, TheCircleToolsDrawCirclesByPoints) {
  NewDrawing();
  TToolHandler& tools = *Front()->toolHandler;
  struct Case {
    std::int16_t command;
    bool byPoints;
  };
  const Case cases[] = {{1880, true},  {1881, true},  {1882, true}, {1883, true},
                        {1870, false}, {1860, false}, {1850, false}};
  for (const Case& c : cases) {
    const TTool* tool = tools.FindToolById(c.command);
    ASSERT_NE(tool, nullptr) << c.command;
    EXPECT_EQ(CurrentDrawingKeyHooks().IsCircleByPoints(*tool), c.byPoints) << c.command;
  }
}

}  // namespace

namespace {

constexpr std::int16_t kFitDrawingCommandNumber = 15605;

// Fit Drawing shows the whole of a circle, centred, with the margin the fit
// leaves on the side that governs it (half of 15 pixels, less the rounding
// of the pixels), in a maximised window and in smaller ones.
TEST_F(DraftingSessionTest, FitDrawingShowsCurvesWithAMargin) {
  struct Case {
    const char* what;
    int size;  // half the frame of the clicks, pixels
  };
  for (const Case& c : {Case{"circle", 100}, Case{"odd circle", 137}, Case{"wide circle", 181}}) {
    SCOPED_TRACE(c.what);
    NewDrawing();
    Draw(host::kVK_K, At(-c.size, -c.size), At(c.size, c.size));
    ASSERT_EQ(ElementCount(), 1);
    Key(host::kVK_Escape);
    Front()->RunMenuCommand(kFitDrawingCommandNumber);
    Settle();
    tb::PresentScreen();
    const tb::Rect r = ViewRect();
    const std::uint32_t back = Background();
    auto drawn = [&](int x, int y) { return (host_->Screen().At(x, y) & 0xFFFFFF) != back; };
    // The circle's outline met going up and down the view's middle column
    // from its centre (past the origin's mark there).
    const int mid = (r.left + r.right) / 2, centre = (r.top + r.bottom) / 2;
    auto outline = [&](int y) { return drawn(mid, y) && (drawn(mid - 1, y) || drawn(mid + 1, y)); };
    int top = centre - 10, bottom = centre + 10;
    while (top > r.top && !outline(top)) --top;
    while (bottom < r.bottom - 1 && !outline(bottom)) ++bottom;
    EXPECT_GE(top - r.top, 5) << "top margin";
    EXPECT_GE(r.bottom - 1 - bottom, 5) << "bottom margin";
    EXPECT_LE(std::abs((top - r.top) - (r.bottom - 1 - bottom)), 3) << "centred";
  }
}

}  // namespace

namespace {

constexpr fw::CommandNumber kFirstWindowItem = 30000;

// The Window menu names the drawing windows front to back: choosing the
// last name brings that drawing to the front, and the tick is on the front
// one.
TEST_F(DraftingSessionTest, TheWindowMenuRaisesTheChosenDrawingAndTicksTheFront) {
  NewDrawing();
  NewDrawing();
  NewDrawing();
  auto title = [](fw::CommandNumber command) {
    std::int16_t menu = 0, item = 0;
    if (!tb::CommandToMenuItem(command, &menu, &item)) return std::string();
    tb::Str255 text;
    tb::GetMenuItemText(tb::GetMenuHandle(menu), item, &text);
    return ShownText(text.Str());
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    gApplicationObject->SetupTheMenus();
    ASSERT_FALSE(title(kFirstWindowItem + 2).empty());
    ASSERT_TRUE(title(kFirstWindowItem + 3).empty());
    const std::string back = title(kFirstWindowItem + 2);
    ChooseFromMenu(kFirstWindowItem + 2);
    const fw::TWindow* front = fw::TWindow::FromWMgrWindow(tb::FrontNonFloatingWindow());
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->GetTitle(), back);
    EXPECT_TRUE(front->IsActiveWindow());
    gApplicationObject->SetupTheMenus();
    EXPECT_EQ(title(kFirstWindowItem), back);
    for (fw::CommandNumber c = kFirstWindowItem; c < kFirstWindowItem + 3; ++c)
      EXPECT_EQ(tb::IsCommandChecked(c), c == kFirstWindowItem) << title(c);
  }
}

// The view transform is one for the whole program: each drawing brought to
// the front through the Window menu puts its own universe's back.
TEST_F(DraftingSessionTest, TheWindowMenuGivesEachDrawingItsOwnViewTransform) {
  NewDrawing();
  auto* plain = dynamic_cast<TMainDocument*>(gFrontDocument);
  NewDrawing();
  auto* turned = dynamic_cast<TMainDocument*>(gFrontDocument);
  ASSERT_NE(plain, turned);
  CreateLayerUniverse(*turned, 0.5, 0.25);
  Settle();
  ASSERT_NE(turned->currentUniverse, plain->currentUniverse);
  auto transformOf = [](TMainDocument& d) {
    LayerUniverseRecord record;
    GetLayerUniverse(*d.universes, d.currentUniverse, record);
    return record.view;
  };
  const ViewTransformRecord plainView = transformOf(*plain);
  const ViewTransformRecord turnedView = transformOf(*turned);
  const double plainAngle = plainView.angle1, turnedAngle = turnedView.angle1;
  ASSERT_NE(plainAngle, turnedAngle);
  for (TMainDocument* expected : {plain, turned, plain}) {
    // The drawing behind is the second name of the menu.
    gApplicationObject->SetupTheMenus();
    ChooseFromMenu(kFirstWindowItem + 1);
    ASSERT_EQ(fw::TWindow::FromWMgrWindow(tb::FrontNonFloatingWindow()),
              expected->currentDrawingWindow);
    ASSERT_EQ(gFrontDocument, static_cast<fw::TDocument*>(expected));
    const ViewTransformRecord want = expected == plain ? plainView : turnedView;
    // The record is packed: its numbers are read out by value.
    const ViewTransformRecord now = CurrentViewTransform;
    const double angles[2] = {now.angle1, now.angle2}, wanted[2] = {want.angle1, want.angle2};
    EXPECT_DOUBLE_EQ(angles[0], wanted[0]);
    EXPECT_DOUBLE_EQ(angles[1], wanted[1]);
    for (int i = 0; i < 9; ++i) {
      const double got = now.matrix[i], expect = want.matrix[i];
      EXPECT_DOUBLE_EQ(got, expect) << i;
    }
  }
}

}  // namespace

namespace {

constexpr std::int16_t kChainedDimensionCommand = 1520;

// A chained dimension offset by its third click: the double click that ends
// it measures a last wall point when it is on a new place along the line,
// and adds no zero segment when it is beside the point measured last.
TEST_F(DraftingSessionTest, TheDoubleClickEndingAChainAddsNoZeroSegment) {
  struct Case {
    const char* what;
    int endV, endH;  // the double click, from the view's middle
    std::int16_t vertices;
  };
  for (const Case& c :
       {Case{"beside the last point", -40, 100, 7}, Case{"further along the wall", 0, 160, 9}}) {
    SCOPED_TRACE(c.what);
    NewDrawing();
    Front()->RunMenuCommand(kChainedDimensionCommand);
    Settle();
    Click(At(0, -100));
    Click(At(0, 0));
    Click(At(-40, 0));  // the dimension line's place
    Click(At(0, 100));
    const tb::Point end = At(c.endV, c.endH);
    DoubleClick(end);
    ASSERT_EQ(ElementCount(), 1);
    tb::Handle h = Last();
    const std::int16_t n = ElementHeader(h)->pointCount;
    EXPECT_EQ(n, c.vertices);
    // The measured points lie apart along the wall.
    const std::int16_t m = static_cast<std::int16_t>((n - 1) / 2);
    for (std::int16_t i = 2; i <= m; ++i)
      EXPECT_GT(std::abs(Vertex(h, i).second - Vertex(h, i - 1).second), 0.01) << i;
  }
}

// Draw > Parallel Polyline shows the double line's window beside the
// drawing, which keeps the clicks and the keys: the width typed into the
// window is the next band's, the band's first click gives the keyboard back
// to the drawing, and Apply gives the width to the selected band as an edit
// that Undo takes back.
TEST_F(DraftingSessionTest, TheDoubleLineWindowSetsTheWidthWhileDrawing) {
  constexpr fw::CommandNumber kParallelPolylineCommand = 1841;
  NewDrawing();
  ASSERT_EQ(GetParallelPolyWindow(), nullptr);
  ChooseFromMenu(kParallelPolylineCommand);
  TParallelPolyWindow* window = GetParallelPolyWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsWindowShown());
  auto* tool = dynamic_cast<TParallelPolyTool*>(
      Front()->toolHandler->FindToolById(kParallelPolylineCommand));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(window->tool, tool);
  EXPECT_TRUE(View().GetWindow()->IsActiveWindow()) << "the drawing keeps the keyboard";
  auto field = [&](const char(&id)[5]) {
    auto* f = dynamic_cast<TUUEditText*>(window->FindSubviewById(fw::MakeID(id)));
    EXPECT_NE(f, nullptr) << id;
    return f;
  };
  auto centre = [&](fw::TView& view) {
    const fw::VRect r = view.LocalToWindow(view.GetExtent());
    const fw::VPoint at = view.GetWindow()->GetLocation();
    return tb::Point{static_cast<std::int16_t>(at.v + (r.top + r.bottom) / 2),
                     static_cast<std::int16_t>(at.h + (r.left + r.right) / 2)};
  };
  auto typeInto = [&](const char(&id)[5], const char* text) {
    Click(centre(*field(id)));
    Key(host::kVK_A, kCtrl);
    host_->TypeText(text);
    Settle();
  };
  auto band = [&](int dv) {
    Click(At(dv, -100));
    const tb::Point end = At(dv, 100);
    DoubleClick(end);
  };
  ASSERT_NEAR(field("Anch")->GetLength(), 0.1016, 1e-6) << "the tool's width shows";
  EXPECT_FALSE(field("Anch")->IsEditing())
      << "a field being edited in a window that is never active shows no text";

  typeInto("Anch", "20");
  const double typed = field("Anch")->GetLength();
  ASSERT_GT(std::abs(typed - 0.1016), 0.1);
  band(0);
  auto* keys = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
  EXPECT_FALSE(keys && keys->GetWindow() == window)
      << "the band's first click takes the keyboard back";
  ASSERT_EQ(ElementCount(), 1);
  tb::Handle h = Last();
  ASSERT_TRUE(tool->IsValidElement(h));
  EXPECT_NEAR(ParallelTailOf(h)->halfWidth, typed / 2, 1e-6);
  EXPECT_NEAR(tool->ParallelPolyWidthSum(), typed, 1e-6);

  // The new band is the selection: Apply gives it the width now typed.
  typeInto("Anch", "10");
  Key(host::kVK_Return);
  const double applied = field("Anch")->GetLength();
  ASSERT_GT(std::abs(applied - typed), 0.1);
  Click(centre(*window->FindSubviewById(fw::MakeID("Modi"))));
  EXPECT_NEAR(ParallelTailOf(Last())->halfWidth, applied / 2, 1e-6);
  Key(host::kVK_Z, kCtrl);
  EXPECT_NEAR(ParallelTailOf(Last())->halfWidth, typed / 2, 1e-6) << "Undo takes it back";
  EXPECT_EQ(GetParallelPolyWindow(), window) << "open until closed";
}

// The double line's window stays beside the drawing when another tool is
// chosen. A width typed into its field there is kept when a click in the
// drawing with the selection tool takes the keys back: the key typed after
// that click goes to the drawing (Delete deletes the clicked rectangle), not
// into the field.
TEST_F(DraftingSessionTest, AClickInTheDrawingWithAnotherToolTakesTheKeysFromTheDoubleLineWindow) {
  constexpr fw::CommandNumber kParallelPolylineCommand = 1841;
  NewDrawing();
  Draw(host::kVK_R, At(-60, -80), At(40, 80));
  ASSERT_EQ(ElementCount(), 1);
  ChooseFromMenu(kParallelPolylineCommand);
  TParallelPolyWindow* window = GetParallelPolyWindow();
  ASSERT_NE(window, nullptr);
  auto* tool = dynamic_cast<TParallelPolyTool*>(
      Front()->toolHandler->FindToolById(kParallelPolylineCommand));
  ASSERT_NE(tool, nullptr);
  Key(host::kVK_1, kCtrl);  // the selection tool
  ASSERT_EQ(GetParallelPolyWindow(), window) << "the window stays with another tool";
  auto* width = dynamic_cast<TUUEditText*>(window->FindSubviewById(fw::MakeID("Anch")));
  ASSERT_NE(width, nullptr);
  const fw::VRect r = width->LocalToWindow(width->GetExtent());
  const fw::VPoint at = window->GetLocation();
  Click(tb::Point{static_cast<std::int16_t>(at.v + (r.top + r.bottom) / 2),
                  static_cast<std::int16_t>(at.h + (r.left + r.right) / 2)});
  Key(host::kVK_A, kCtrl);
  host_->TypeText("20");
  Settle();
  auto* typing = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
  ASSERT_TRUE(typing && typing->GetWindow() == window) << "the field did not take the keys";
  const double before = tool->ParallelPolyWidthSum();

  Click(At(40, 0));  // on the rectangle's bottom side
  auto* holder = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
  EXPECT_FALSE(holder && holder->GetWindow() == window) << "the window kept the keys";
  EXPECT_FALSE(width->IsEditing());
  const double typed = width->GetLength();
  EXPECT_GT(std::abs(typed - before), 0.1) << "the typed width was lost";
  EXPECT_NEAR(tool->ParallelPolyWidthSum(), typed, 1e-6) << "the typed width is the tool's";
  ASSERT_TRUE(ElementHeader(Last())->selected);
  Key(host::kVK_ForwardDelete);
  EXPECT_EQ(ElementCount(), 0) << "Delete went into the field, not to the drawing";
}

}  // namespace

namespace {

constexpr fw::CommandNumber kUnitsCommand = 345;

class UncoveredRedrawTest : public DraftingSessionTest {
 protected:
  // The screen as it shows now, row by row.
  std::vector<std::uint32_t> Screen() {
    tb::PresentScreen();
    const host::FrameBuffer& fb = host_->Screen();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < fb.height(); ++y)
      for (int x = 0; x < fb.width(); ++x) pixels.push_back(fb.At(x, y) & 0xFFFFFF);
    return pixels;
  }
  // The pixels of the box, inside the view, that differ from the earlier
  // screen.
  int ChangedSince(const std::vector<std::uint32_t>& earlier, const tb::Rect& box) {
    const std::vector<std::uint32_t> now = Screen();
    const int width = host_->Screen().width();
    tb::Rect r;
    const tb::Rect view = ViewRect();
    tb::SectRect(&box, &view, &r);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        n += now[std::size_t(y * width + x)] != earlier[std::size_t(y * width + x)];
    return n;
  }
  // Rectangles one inside the other around the view's middle, and the
  // selection tool.
  void DrawRectangles() {
    NewDrawing();
    for (int i = 1; i <= 5; ++i) Draw(host::kVK_R, At(-50 * i, -70 * i), At(50 * i, 70 * i));
    ASSERT_EQ(ElementCount(), 5);
    Key(host::kVK_Escape);
    host_->KeyUp(host::kVK_Escape);
    Settle();
  }
};

// A dialog closed with Escape uncovers the drawing, which is drawn again at
// once: the Escape, still held while the program draws, was the dialog's
// and does not stop that redraw.
TEST_F(UncoveredRedrawTest, WhatADialogClosedByEscapeCoveredIsDrawnAgain) {
  DrawRectangles();
  const std::vector<std::uint32_t> before = Screen();
  tb::Rect covered{};
  int asked = 0;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
    ++asked;
    // A second after the dialog came up, the user presses Escape and
    // holds it while the program answers.
    host_->AdvanceTicks(120);
    host_->KeyDown(host::kVK_Escape);
    const fw::IDType answer = fw::PoseModally(&w);
    if (w.GetWMgrWindow()) covered = w.GetWMgrWindow()->contentRect;
    tb::InsetRect(&covered, -8, -30);
    return answer;
  });
  ChooseFromMenu(kUnitsCommand);
  SetModalDialogLoop(previous);
  ASSERT_EQ(asked, 1);
  ASSERT_FALSE(tb::EmptyRect(&covered));
  EXPECT_EQ(ChangedSince(before, covered), 0) << "the drawing under the dialog";
  host_->KeyUp(host::kVK_Escape);
  Settle();
  EXPECT_TRUE(alerts_.empty());
}

// The snap menu of a tool closed with Escape: what it covered is drawn
// again at once.
TEST_F(UncoveredRedrawTest, WhatTheSnapMenuClosedByEscapeCoveredIsDrawnAgain) {
  DrawRectangles();
  Key(host::kVK_L, kCtrl);
  const tb::Point at = At(-120, -160);
  host_->MouseMove(at.h, at.v);
  Settle();
  const std::vector<std::uint32_t> before = Screen();
  host_->AdvanceTicks(120);
  host_->MouseDown(at.h, at.v, 0, 1, host::MouseButton::kRight);
  host_->MouseUp(at.h, at.v, 0, host::MouseButton::kRight);
  host_->AdvanceTicks(120);
  host_->KeyDown(host::kVK_Escape);
  Settle();
  // The menu opens below and right of the click.
  const tb::Rect covered{at.v, at.h, static_cast<std::int16_t>(at.v + 400),
                         static_cast<std::int16_t>(at.h + 300)};
  EXPECT_EQ(ChangedSince(before, covered), 0) << "the drawing under the menu";
  host_->KeyUp(host::kVK_Escape);
  Settle();
}

}  // namespace

namespace {

// A chained dimension along a wall: three points clicked on it, then a
// double click beside the last one and away from the wall. That click
// measures nothing and places the dimension line: parallel to the wall, out
// where the user moved to; the extension lines start at the wall's points.
TEST_F(DraftingSessionTest, TheClickEndingAChainAlongAWallPlacesItsDimensionLine) {
  struct Case {
    const char* what;
    int endV, endH;  // the double click, from the view's middle
    int offset;      // pixels from the wall to the dimension line
  };
  for (const Case& c : {Case{"out from the wall", -40, 103, 40}, Case{"on the wall", 0, 100, 0},
                        Case{"the other side", 30, 98, 30}}) {
    SCOPED_TRACE(c.what);
    NewDrawing();
    SetSwitch(kSnapToGridCommand, false);
    Front()->RunMenuCommand(kChainedDimensionCommand);
    Settle();
    Click(At(0, -100));
    Click(At(0, 0));
    Click(At(0, 100));
    const tb::Point end = At(c.endV, c.endH);
    DoubleClick(end);
    ASSERT_EQ(ElementCount(), 1);
    const tb::Handle h = Last();
    ASSERT_EQ(ElementHeader(h)->pointCount, 7) << "three measured points";
    const double wall = Vertex(h, 1).first;
    for (std::int16_t i = 2; i <= 3; ++i) EXPECT_NEAR(Vertex(h, i).first, wall, 1e-9) << i;
    const double expected = Layout().LayOutScreenToWorldLength(std::int16_t(c.offset));
    for (std::int16_t i = 6; i <= 7; ++i)  // L0 and L1
      EXPECT_NEAR(std::fabs(Vertex(h, i).first - wall), expected, expected / 50 + 1e-9) << i;
    EXPECT_NEAR(Vertex(h, 6).second, Vertex(h, 1).second, 1e-9) << "L0 across the first point";
  }
}

}  // namespace

namespace {

constexpr fw::CommandNumber kDrawingScaleCommand = 324;

// In a drawing of feet and inches, File > Drawing Scale and Pages... offers
// the architectural and engineering scales: both lists hold their items,
// shown without the numbers they carry, the architectural one shows the
// drawing's scale, and OK alone keeps it.
TEST_F(DraftingSessionTest, TheDrawingScaleListsOfAnImperialDrawingHoldTheirScales) {
  NewDrawing();
  ASSERT_FALSE(Layout().LayOutIsMetricUnits());
  const double scale = Layout().drawingScale;
  int asked = 0;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
    ++asked;
    for (const fw::IDType id : {fw::MakeID("Arch"), fw::MakeID("Inge")}) {
      SCOPED_TRACE(id);
      auto* list = dynamic_cast<fw::TPopup*>(w.FindSubviewById(id));
      if (!list) {
        ADD_FAILURE() << "no list";
        continue;
      }
      EXPECT_GE(list->CountItems(), 10);
      for (std::int16_t i = 1; i <= list->CountItems(); ++i) {
        EXPECT_FALSE(list->GetItemText(i).empty()) << i;
        EXPECT_EQ(list->GetItemText(i).find('*'), std::string::npos) << list->GetItemText(i);
      }
    }
    auto* architectural = dynamic_cast<fw::TPopup*>(w.FindSubviewById(fw::MakeID("Arch")));
    if (architectural) {
      EXPECT_DOUBLE_EQ(UnitFactor(architectural->GetCurrentItem()), scale)
          << architectural->GetCurrentItemText();
    }
    return fw::kOkItem;
  });
  ChooseFromMenu(kDrawingScaleCommand);
  SetModalDialogLoop(previous);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Layout().drawingScale, scale);
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

namespace {

constexpr fw::CommandNumber kFilletCommand = 1171;

// Modify > Fillet... rounds the corners of each selected element: with two
// separate lines selected it says why nothing can be rounded, asks for no
// radius and leaves the last step undoable; with a rectangle it asks.
TEST_F(DraftingSessionTest, TheMenuFilletSaysWhyTwoLinesHaveNoCornerToRound) {
  struct Case {
    const char* what;
    bool lines;
  };
  for (const Case& c : {Case{"two lines", true}, Case{"a rectangle", false}}) {
    SCOPED_TRACE(c.what);
    NewDrawing();
    if (c.lines) {
      for (int dv : {0, 80}) {
        Key(host::kVK_L, kCtrl);
        Click(At(dv, -100));
        Click(At(dv + 40, 100));
        Key(host::kVK_Return);
      }
      ASSERT_EQ(ElementCount(), 2);
    } else {
      Draw(host::kVK_R, At(-60, -100), At(60, 100));
      ASSERT_EQ(ElementCount(), 1);
    }
    Key(host::kVK_Escape);
    Key(host::kVK_A, kCtrl);
    ASSERT_EQ(SelectedCount(), ElementCount());
    alerts_.clear();
    int asked = 0;
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
      ++asked;
      return fw::kCancelItem;
    });
    // Modify > Fillet... (the menu scrolls to it).
    Front()->RunMenuCommand(kFilletCommand);
    Settle();
    SetModalDialogLoop(previous);
    if (c.lines) {
      EXPECT_EQ(asked, 0) << "no radius asked";
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_NE(alerts_[0].find("Rounded Trim"), std::string::npos) << alerts_[0];
    } else {
      EXPECT_EQ(asked, 1) << "the radius asked";
      EXPECT_TRUE(alerts_.empty());
    }
    EXPECT_TRUE(Enabled(fw::cUndo)) << "the last drawing is still undoable";
  }
}

}  // namespace

namespace {

constexpr fw::CommandNumber kRoundedTrimCommand = 2133;

// Rounded Trim asks for the radius as the second line is picked, before
// anything changes: a click made while the dialog comes up is the dialog's
// (it falls outside it and is dropped), not a pick of the tool, and the
// fillet joins the two picked lines.
TEST_F(DraftingSessionTest, RoundedTrimAsksTheRadiusAsTheSecondLineIsPicked) {
  NewDrawing();
  for (const auto& [from, to] : {std::pair{At(0, -150), At(0, 0)}, {At(0, 0), At(150, 0)}}) {
    Key(host::kVK_L, kCtrl);
    Click(from);
    Click(to);
    Key(host::kVK_Return);
  }
  Key(host::kVK_Escape);
  ASSERT_EQ(ElementCount(), 2);
  // A radius well inside the lines' lengths.
  const double before = gPreferences.roundingRadius;
  gPreferences.roundingRadius = Length("2'");
  // Modify > Rounded Trim (the menu scrolls to it).
  Front()->RunMenuCommand(kRoundedTrimCommand);
  Settle();
  Click(At(0, -100));
  int asked = 0;
  std::int32_t countWhenAsked = -1;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
    ++asked;
    countWhenAsked = ElementCount();
    return fw::PoseModally(&w);
  });
  // The second pick, a click on the first line at once, then Return for
  // the dialog: all given before the program answers the first.
  host_->AdvanceTicks(120);
  host_->MouseDown(At(100, 0).h, At(100, 0).v);
  host_->MouseUp(At(100, 0).h, At(100, 0).v);
  host_->AdvanceTicks(120);
  host_->MouseDown(At(0, -60).h, At(0, -60).v);
  host_->MouseUp(At(0, -60).h, At(0, -60).v);
  host_->AdvanceTicks(120);
  host_->Key(host::kVK_Return);
  Settle();
  SetModalDialogLoop(previous);
  gPreferences.roundingRadius = before;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(countWhenAsked, 2) << "asked before the edit";
  EXPECT_EQ(ElementCount(), 3) << "the two lines and their fillet";
  TTool* tool = Front()->toolHandler->CurrentTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->clickedCount, 0) << "the click made meanwhile is no pick";
  EXPECT_TRUE(Enabled(fw::cUndo));
  EXPECT_TRUE(alerts_.empty());
}

// Cancelling the radius dialog drops the two picks and changes nothing;
// the tool takes a new first pick.
TEST_F(DraftingSessionTest, RoundedTrimCancelledAtTheRadiusChangesNothing) {
  NewDrawing();
  for (const auto& [from, to] : {std::pair{At(0, -150), At(0, 0)}, {At(0, 0), At(150, 0)}}) {
    Key(host::kVK_L, kCtrl);
    Click(from);
    Click(to);
    Key(host::kVK_Return);
  }
  Key(host::kVK_Escape);
  const RealPair end = Vertex(Last(), 1);
  // Modify > Rounded Trim (the menu scrolls to it).
  Front()->RunMenuCommand(kRoundedTrimCommand);
  Settle();
  int asked = 0;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
    ++asked;
    return fw::kCancelItem;
  });
  Click(At(0, -100));
  Click(At(100, 0));
  SetModalDialogLoop(previous);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ElementCount(), 2);
  EXPECT_EQ(Vertex(Last(), 1).first, end.first);
  EXPECT_EQ(Vertex(Last(), 1).second, end.second);
  TTool* tool = Front()->toolHandler->CurrentTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->clickedCount, 0);
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

namespace {

// The Modify menu's boolean items each run the operation their label
// names: two overlapping rectangles, both selected, become one boolean
// element whose result has the extent of that operation's outcome (the
// first rectangle is the one drawn first). The Undo item then names the
// item, and Undo gives the two rectangles back.
TEST_F(DraftingSessionTest, TheBooleanItemsOfTheModifyMenuDoWhatTheySay) {
  struct Case {
    fw::CommandNumber command;
    const char* label;
    // The result's extent: 'u' both rectangles, 'i' their overlap, 'a' the
    // first rectangle.
    char result;
    // The boolean element's members: operands then the result; its second
    // operand is the second rectangle ('b') or the overlap ('i').
    std::int32_t members;
    char second;
  };
  const Case cases[] = {
      {2730, "Union", 'u', 3, 'b'},
      {2731, "Intersection", 'i', 3, 'b'},
      {2732, "Difference", 'a', 3, 'b'},
      {2733, "Subtract Overlaps from First", 'a', 3, 'i'},
      {2734, "Subtract Last from Each", 'a', 3, 'b'},
      {2735, "Subtract Overlap of Last", 'a', 3, 'i'},
  };
  auto extent = [](const ElementRecord& e) {
    return std::vector<double>{e.minV, e.minH, e.maxV, e.maxH};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::int16_t menuId = 0, item = 0;
    ASSERT_TRUE(tb::CommandToMenuItem(c.command, &menuId, &item));
    tb::Str255 text;
    tb::GetMenuItemText(tb::GetMenuHandle(menuId), item, &text);
    EXPECT_EQ(fw::MenuItemName(text.Str()), c.label);

    NewDrawing();
    SetSwitch(kSnapToGridCommand, false);
    Draw(host::kVK_R, At(-100, -150), At(20, 30));
    const std::vector<double> a = extent(*ElementHeader(Last()));
    Draw(host::kVK_R, At(-40, -50), At(80, 130));
    const std::vector<double> b = extent(*ElementHeader(Last()));
    ASSERT_EQ(ElementCount(), 2);
    const std::vector<double> overlap{std::max(a[0], b[0]), std::max(a[1], b[1]),
                                      std::min(a[2], b[2]), std::min(a[3], b[3])};
    const std::vector<double> both{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]),
                                   std::max(a[3], b[3])};
    Key(host::kVK_A, kCtrl);  // Edit > Select All
    ASSERT_TRUE(Enabled(c.command));
    ASSERT_TRUE(gApplicationObject->DispatchMenuCommand(c.command));
    Settle();
    ASSERT_EQ(ElementCount(), 1) << "one boolean element";
    const tb::Handle made = Last();
    ASSERT_EQ(GroupMemberCount(made), c.members);
    const ElementRecord* result = ElementHeader(GroupMember(made, c.members));
    ASSERT_NE(result, nullptr);
    const std::vector<double>& expected = c.result == 'u' ? both : c.result == 'i' ? overlap : a;
    const std::vector<double> got = extent(*result);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], expected[k], 1e-9) << "result side " << k;
    const std::vector<double> second = extent(*ElementHeader(GroupMember(made, 2)));
    const std::vector<double>& secondExpected = c.second == 'i' ? overlap : b;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(second[k], secondExpected[k], 1e-9) << "operand 2";
    EXPECT_EQ(UndoText(), std::string("Undo ") + c.label + "\tCtrl+Z");
    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(ElementCount(), 2) << "Undo gives the rectangles back";
    EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  }
}

}  // namespace

namespace {

// With the selection tool, what only changes the selection is no edit: a
// click on empty paper and a click on an element leave the drawing of the
// rectangle undoable, as Edit > Deselect All does.
TEST_F(DraftingSessionTest, SelectingWithTheSelectionToolKeepsTheLastEditUndoable) {
  enum class Act { kClickPaper, kClickEdge, kDeselectAll };
  struct Case {
    const char* what;
    Act act;
  };
  const Case cases[] = {{"a click on empty paper", Act::kClickPaper},
                        {"a click on the rectangle", Act::kClickEdge},
                        {"Edit > Deselect All", Act::kDeselectAll}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewDrawing();
    SetSwitch(kSnapToGridCommand, false);
    Draw(host::kVK_R, At(-60, -100), At(60, 100));
    ASSERT_EQ(ElementCount(), 1);
    const std::string undo = UndoText();
    ASSERT_NE(undo.find("Undo "), std::string::npos);
    Key(host::kVK_1, kCtrl);  // the selection tool
    switch (c.act) {
      case Act::kClickPaper:
        Click(At(-200, -300));
        EXPECT_EQ(SelectedCount(), 0);
        break;
      case Act::kClickEdge:
        Click(VerticalLineLeftOf(At(0, 0)));
        EXPECT_EQ(SelectedCount(), 1);
        break;
      case Act::kDeselectAll:
        ChooseFromMenu(fw::CommandNumber{111});
        EXPECT_EQ(SelectedCount(), 0);
        break;
    }
    EXPECT_FALSE(Front()->GetChangeCount() == 0) << "the rectangle is still unsaved";
    ASSERT_TRUE(Enabled(fw::cUndo));
    EXPECT_EQ(UndoText(), undo);
    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(ElementCount(), 0) << "Undo takes the rectangle back";
  }
}

}  // namespace

namespace {

// A choice from the attribute menus is one undoable edit named by what it
// changed: a fill pattern, then a fill colour. Undo takes back the colour
// and leaves the pattern. The attribute menus and the attribute browser
// hand their choice to the front drawing through ApplyAttributeCommand.
TEST_F(DraftingSessionTest, EachAttributeChoiceIsOneNamedUndoableEdit) {
  NewDrawing();
  Draw(host::kVK_R, At(-60, -100), At(60, 100));
  ASSERT_EQ(SelectedCount(), 1);
  const std::int16_t pattern = 3;
  ApplyAttributeCommand(static_cast<std::int16_t>(20001 + pattern));
  Settle();
  EXPECT_EQ(ElementHeader(Last())->fillPattern, pattern);
  EXPECT_EQ(UndoText(), "Undo Fill Pattern\tCtrl+Z");
  const tb::RGBColor before = ElementHeader(Last())->fillColour;
  ApplyAttributeCommand(16000 + 5);
  Settle();
  const tb::RGBColor chosen = ElementHeader(Last())->fillColour;
  EXPECT_FALSE(chosen == before) << "a new fill colour";
  EXPECT_EQ(UndoText(), "Undo Fill Colour\tCtrl+Z");
  Key(host::kVK_Z, kCtrl);
  const tb::RGBColor undone = ElementHeader(Last())->fillColour;
  EXPECT_TRUE(undone == before) << "the colour is taken back";
  EXPECT_EQ(ElementHeader(Last())->fillPattern, pattern) << "the pattern stays";
  EXPECT_EQ(UndoText(), "Redo Fill Colour\tCtrl+Z");
}

}  // namespace

namespace {

// Drawings shown in several windows at once: a window behind another of the
// same drawing still shows its elements when it is drawn again.
// The preferences' automatic tiling on while it lives.
struct AutomaticTiling {
  AutomaticTiling() { gPreferences.autoTile = 1; }
  ~AutomaticTiling() { gPreferences.autoTile = saved; }
  AutomaticTiling(const AutomaticTiling&) = delete;
  AutomaticTiling& operator=(const AutomaticTiling&) = delete;
  std::uint8_t saved = gPreferences.autoTile;
};

class DrawingWindowsSessionTest : public DraftingSessionTest {
 protected:
  // The screen rectangle of the part of a window's work view that shows.
  static tb::Rect ShownRectOf(TWorkView& v) {
    const fw::VRect r = v.GetVisibleRect();
    const fw::VPoint at = v.GetWindow()->GetLocation() + v.LocalToWindow(fw::VPoint{r.top, r.left});
    return tb::Rect{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h),
                    static_cast<std::int16_t>(at.v + r.bottom - r.top),
                    static_cast<std::int16_t>(at.h + r.right - r.left)};
  }
};

TEST_F(DrawingWindowsSessionTest, AWindowBehindAnotherOfTheDrawingStillShowsItsElements) {
  constexpr fw::CommandNumber kModelWindowCommand = 871;
  constexpr fw::CommandNumber k3DViewWindowCommand = 872;
  const AutomaticTiling tiling;

  NewDrawing();
  // A rectangle left of the middle, which stays inside the drafting window
  // when tiling gives it the left half of the frame.
  const tb::Point a = At(-150, -250);
  const tb::Point b = At(-50, -110);
  Draw(host::kVK_R, a, b);
  ASSERT_EQ(ElementCount(), 1);
  Key(host::kVK_1, kCtrl);  // the selection tool: no rubber band
  TMainDocument* d = Front();
  auto* drafting = dynamic_cast<TAppWindow*>(d->drawingWindows[0]);
  ASSERT_TRUE(drafting && drafting->workView);
  // With room for the few pixels the window's content moves by when it
  // leaves the maximised state.
  const tb::Rect box{static_cast<std::int16_t>(a.v - 30), static_cast<std::int16_t>(a.h - 30),
                     static_cast<std::int16_t>(b.v + 30), static_cast<std::int16_t>(b.h + 30)};
  ASSERT_GT(InkIn(box), 200) << "the rectangle in the drafting window";

  struct Step {
    const char* what;
    fw::CommandNumber command;
  };
  for (const Step& step : {Step{"the model window opened beside it", kModelWindowCommand},
                           Step{"the 3D view window opened too", k3DViewWindowCommand}}) {
    SCOPED_TRACE(step.what);
    ChooseFromMenu(step.command);
    ASSERT_NE(Front()->currentDrawingWindow, drafting);
    ASSERT_FALSE(drafting->IsActiveWindow());
    // Tiling has moved the windows: the drafting window is drawn again, then
    // once more as a whole, as when it is uncovered.
    const tb::Rect inDrafting = ShownRectOf(*drafting->workView);
    ASSERT_TRUE(tb::PtInRect(tb::Point{box.top, box.left}, &inDrafting) &&
                tb::PtInRect(tb::Point{box.bottom, box.right}, &inDrafting));
    EXPECT_GT(InkIn(box), 200);
    drafting->workView->InvalidateVisible();
    Settle();
    EXPECT_GT(InkIn(box), 200);
    // Drawn behind, the drafting window does not take the place of the front
    // one: the layout, the active view and the mode stay the front window's.
    auto* front = dynamic_cast<TAppWindow*>(Front()->currentDrawingWindow);
    ASSERT_TRUE(front && front->workView);
    EXPECT_EQ(d->layout->view, front->workView);
    EXPECT_NE(CurrentActiveView(), drafting->workView);
    EXPECT_EQ(d->displayState.documentMode, front->drawingMode);
  }
}

// With automatic tiling on, the front drawing's windows are tiled again when
// the program's window changes size: none is left as it was, cut off at the
// new edge or short of it.
TEST_F(DrawingWindowsSessionTest, AutomaticTilingFollowsANewSizeOfTheProgramsWindow) {
  constexpr fw::CommandNumber kModelWindowCommand = 871;
  const AutomaticTiling tiling;
  NewDrawing();
  ChooseFromMenu(kModelWindowCommand);
  TMainDocument* d = Front();
  const int width = host_->Screen().width(), height = host_->Screen().height();
  for (const auto& [w, h] : {std::pair{width - 224, height - 300}, std::pair{width, height}}) {
    SCOPED_TRACE(w);
    host_->ResizeScreen(w, h);
    Settle();
    const tb::Rect client = tb::GetDesktopClientRect();
    int right = 0, windows = 0;
    for (fw::TWindow* window : d->drawingWindows) {
      if (!window || !window->GetWMgrWindow()) continue;
      ++windows;
      const tb::Rect r = tb::GetWindowStructureRect(window->GetWMgrWindow());
      EXPECT_GE(r.left, client.left);
      EXPECT_LE(r.right, client.right);
      EXPECT_LE(r.bottom, client.bottom);
      right = std::max<int>(right, r.right);
    }
    EXPECT_EQ(windows, 2);
    EXPECT_GE(right, client.right - 2) << "the tiles reach the new right edge";
  }
}

// File > Revert reads the saved drawing again and builds its window anew; the
// window comes back as it stood: maximised when it was, at the template's
// size when the user had restored it.
TEST_F(DrawingWindowsSessionTest, RevertBringsTheWindowBackAsItStood) {
  constexpr fw::CommandNumber kRevertCommand = 34;
  for (const bool maximised : {true, false}) {
    SCOPED_TRACE(maximised ? "maximised" : "restored");
    NewDrawing();
    TMainDocument* d = Front();
    auto* window = dynamic_cast<TAppWindow*>(d->currentDrawingWindow);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsMaximised()) << "a first drawing opens maximised";
    if (!maximised) {
      GetDrawingWindowHooks()->RestoreWindow(*window);
      window->SyncPlacementFromWMgr();
      Settle();
      ASSERT_FALSE(window->IsMaximised());
    }
    const fw::VPoint size = window->GetSize();
    Draw(host::kVK_R, At(-40, -60), At(40, 60));
    d->GetFile()->Specify(root_ / (maximised ? "maximised.obx" : "restored.obx"));
    d->SaveDrawingFile(kSaveCommand);
    Draw(host::kVK_R, At(-80, -120), At(-60, -100));
    ASSERT_EQ(ElementCount(), 2);
    ASSERT_TRUE(Enabled(kRevertCommand));

    ChooseFromMenu(kRevertCommand);
    ASSERT_EQ(Front(), d);
    EXPECT_EQ(ElementCount(), 1) << "the saved drawing is back";
    auto* rebuilt = dynamic_cast<TAppWindow*>(d->currentDrawingWindow);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->IsMaximised(), maximised);
    if (maximised) {
      EXPECT_EQ(rebuilt->GetSize(), size) << "it fills the frame's client again";
    }
    d->SetChangeCount(0);
    Key(host::kVK_W, kCtrl);
    ASSERT_EQ(Front(), nullptr);
  }
}

}  // namespace

namespace {

// Shapes drawn with the tools of the Draw menu, then snapped to or taken
// apart.
class ShapeSessionTest : public DraftingSessionTest {
 protected:
  // Chooses the tool from the Draw menu (confirming the rounded
  // rectangles' radius dialog) and clicks the points.
  void DrawShape(fw::CommandNumber command, std::initializer_list<tb::Point> clicks) {
    const ModalDialogLoop previous =
        SetModalDialogLoop([](fw::TWindow&) -> fw::IDType { return fw::kOkItem; });
    ChooseFromMenu(command);
    SetModalDialogLoop(previous);
    for (const tb::Point& p : clicks) Click(p);
  }
  // The screen point `pixels` further out than the world point `on`, seen
  // from the world point `from`.
  tb::Point Outside(const RealPair& from, const RealPair& on, double pixels) {
    const tb::Point a = ScreenOf(from), b = ScreenOf(on);
    const double dv = b.v - a.v, dh = b.h - a.h, length = std::hypot(dv, dh);
    return Offset(b, int(std::lround(pixels * dv / length)),
                  int(std::lround(pixels * dh / length)));
  }
};

// With Snap to Elements on and the grid off, a click a few pixels outside
// the outline of a rounded rectangle or a circle, where none of its stored
// points lies, lands on the outline: on a corner's arc, on the circle, on
// the oval.
TEST_F(ShapeSessionTest, AClickNearTheOutlineOfACurvedShapeLandsOnIt) {
  struct Case {
    const char* shape;
    fw::CommandNumber command;
    int clicks;  // 2, or 3 for the circle through three points
    bool rounded;
    // Corners clicked on a square off the view's middle: a circle whose
    // sides differ in the last shown place once the corners are rounded to
    // it (3.3866725 and 3.3866750).
    bool square = false;
  };
  const Case cases[] = {
      {"rounded rectangle by corners", 1862, 2, true},
      {"rounded rectangle by centre", 1863, 2, true},
      {"oval by corners", 1880, 2, false},
      {"circle by corners", 1880, 2, false, true},
      {"oval by centre and corner", 1881, 2, false},
      {"circle by centre and radius", 1882, 2, false},
      {"circle through three points", 1883, 3, false},
  };
  const double fillet = gPreferences.roundingRadius;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    NewDrawing();
    SetSwitch(kSnapToGridCommand, false);
    SetSwitch(kSnapToElementsCommand, true);
    // Corners as round as the shape allows: their arcs are long.
    gPreferences.roundingRadius = 1e6;
    if (c.clicks == 3) {
      DrawShape(c.command, {At(-100, 0), At(0, 100), At(100, 0)});
    } else if (c.square) {
      DrawShape(c.command, {At(-124, -93), At(76, 107)});
    } else if (c.command == 1882) {
      DrawShape(c.command, {At(0, 0), At(0, 120)});
    } else if (c.command == 1863 || c.command == 1881) {
      DrawShape(c.command, {At(0, 0), At(80, 150)});
    } else {
      DrawShape(c.command, {At(-80, -150), At(80, 150)});
    }
    gPreferences.roundingRadius = fillet;
    ASSERT_EQ(ElementCount(), 1);
    const tb::Handle shape = Last();
    const ElementRecord& e = *ElementHeader(shape);
    const RealPair centre{(e.minV + e.maxV) / 2, (e.minH + e.maxH) / 2};
    const double a = (e.maxV - e.minV) / 2, b = (e.maxH - e.minH) / 2;
    // The target: the middle of corner 1's arc, or the point of the curve
    // at 30 degrees; the outline at a point, and the function that is 0 on
    // the outline there.
    RealPair from = centre, target;
    std::function<double(const RealPair&)> off;
    if (c.rounded) {
      const double rho = TRRectangle1Tool::EffectiveRadius(shape);
      ASSERT_GT(rho, 0);
      from = {e.minV + rho, e.minH + rho};
      target = {from.first - rho * std::sqrt(0.5), from.second - rho * std::sqrt(0.5)};
      off = [from, rho](const RealPair& p) {
        return std::hypot(p.first - from.first, p.second - from.second) - rho;
      };
    } else {
      target = {centre.first + a * std::cos(0.5236), centre.second + b * std::sin(0.5236)};
      off = [centre, a, b](const RealPair& p) {
        const double x = (p.first - centre.first) / a, y = (p.second - centre.second) / b;
        return std::sqrt(x * x + y * y) - 1;
      };
    }
    Key(host::kVK_L, kCtrl);
    Click(Outside(from, target, 5));
    TTool* line = Front()->toolHandler->CurrentTool();
    ASSERT_NE(line, nullptr);
    ASSERT_GT(line->clickedCount, 0);
    const RealPair got{line->Points()[0].v, line->Points()[0].h};
    EXPECT_NEAR(off(got), 0, 1e-9) << "on the outline: " << got.first << ", " << got.second;
    // Near the target, nowhere else on the outline.
    const tb::Point seen = ScreenOf(got), wanted = ScreenOf(target);
    EXPECT_LE(std::abs(seen.v - wanted.v) + std::abs(seen.h - wanted.h), 6);
    line->ResetClicks();
    EXPECT_TRUE(alerts_.empty());
  }
}

// Modify > Explode takes a rectangle apart into its sides and a rounded
// rectangle into its corner arcs and sides, and leaves the pieces selected
// for the next step; the Undo item names the explosion and gives the shape
// back.
TEST_F(ShapeSessionTest, ExplodedPiecesAreTheSelection) {
  struct Case {
    const char* shape;
    fw::CommandNumber command;
    std::int32_t pieces;
  };
  const Case cases[] = {{"rectangle", 1860, 4},
                        {"rounded rectangle by corners", 1862, 8},
                        {"rounded rectangle by centre", 1863, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    NewDrawing();
    SetSwitch(kSnapToGridCommand, false);
    DrawShape(c.command, {At(0, 0), At(80, 150)});
    ASSERT_EQ(ElementCount(), 1);
    Key(host::kVK_Escape);
    Key(host::kVK_A, kCtrl);
    ASSERT_TRUE(Enabled(kExplodeCommand));
    // Modify > Explode (the menu scrolls to it).
    ASSERT_TRUE(gApplicationObject->DispatchMenuCommand(kExplodeCommand));
    Settle();
    EXPECT_EQ(ElementCount(), c.pieces);
    EXPECT_EQ(SelectedCount(), c.pieces) << "every piece selected";
    EXPECT_EQ(UndoText(), "Undo Explode\tCtrl+Z");
    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(ElementCount(), 1) << "Undo gives the shape back";
    EXPECT_TRUE(alerts_.empty());
  }
}

}  // namespace
