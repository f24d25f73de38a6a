// Document modes, the zoom commands and the fit zoom.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "command_test_support.h"
#include "context/drawing_context.h"
#include "core/layout_records.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document/vrel_command.h"
#include "modes_test_support.h"

namespace {

using modes_test::ModesTest;

// Commands 1500 to 1502 switch a document to modes 1 to 3 with a full
// switch. Each document switches by its own mode, whatever another
// document switched to last.
TEST_F(ModesTest, EachDocumentSwitchesByItsOwnMode) {
  TMainDocument& a = NewDocument();
  TMainDocument& b = NewDocument();
  fw::TWindow* wa = OpenWindow(a, 1);
  fw::TWindow* wb = OpenWindow(b, 1);
  struct Step {
    TMainDocument* document;
    fw::TWindow* window;
    std::int16_t mode;
    bool switches;
  } steps[] = {
      {&a, wa, 2, true},  {&b, wb, 2, true},  // the last mode is 2 already, B still switches
      {&b, wb, 2, false},                     // B is in mode 2
      {&a, wa, 1, true},  {&b, wb, 3, true},
      {&a, wa, 1, false}, {&b, wb, 1, true},  // B comes back to the mode A is in
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    const std::int16_t before = s.document->displayState.documentMode;
    const std::size_t selections = hooks_.selections.size();
    const std::int32_t menus = DocumentRefreshMarks().applicationMenus;
    SwitchDrawingMode(*s.document, s.mode, true, true);
    const std::int16_t expected = s.switches ? s.mode : before;
    EXPECT_EQ(s.document->displayState.documentMode, expected);
    EXPECT_EQ(hooks_.WindowMode(*s.window), expected);
    EXPECT_EQ(hooks_.selections.size(), selections + (s.switches ? 1 : 0));
    EXPECT_EQ(DocumentRefreshMarks().applicationMenus, menus + (s.switches ? 1 : 0));
    if (s.switches) {
      EXPECT_EQ(CurrentDrawingModeGlobal(), s.mode);
      EXPECT_EQ(CurrentPaletteModeGlobal(), s.mode);
      EXPECT_EQ(hooks_.selections.back().command, kSelectionToolCommand);
      EXPECT_TRUE(hooks_.selections.back().reset);
      EXPECT_EQ(s.document->toolHandler->drawIn3D, s.mode == 2 ? 1 : 0);
    }
  }
  EXPECT_NE(wa->GetTitle().find("-"), std::string::npos) << "the title names the mode";
}

TEST_F(ModesTest, APartialSwitchLeavesToolsAndTheLastModeAlone) {
  TMainDocument& d = NewDocument();
  fw::TWindow* w = OpenWindow(d, 1);
  SwitchDrawingMode(d, 2, true, false);
  EXPECT_EQ(d.displayState.documentMode, 2);
  EXPECT_EQ(hooks_.WindowMode(*w), 2);
  EXPECT_EQ(ViewOf(w)->invalidated, 1) << "modes 1 and 2 redraw the work view";
  EXPECT_TRUE(hooks_.selections.empty());
  EXPECT_EQ(CurrentDrawingModeGlobal(), 0);
  // A document without a drawing window, or a mode out of range, stays.
  TMainDocument& lone = NewDocument();
  SwitchDrawingMode(lone, 3, true, true);
  EXPECT_EQ(lone.displayState.documentMode, 1);
  SwitchDrawingMode(d, 4, true, true);
  EXPECT_EQ(d.displayState.documentMode, 2);
}

// 15601 doubles and 15602 halves the view scale, within 1e15 and the
// minimum; the value asked for is kept as the requested zoom.
TEST_F(ModesTest, DoublingAndHalvingStayWithinTheZoomLimits) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  TLayOut& layout = *d.layout;
  layout.SetViewCentre(Coord3{});
  const double minimum = layout.LayOutMinimumZoom();
  ASSERT_DOUBLE_EQ(minimum, 1e-8);
  struct Case {
    double start;
    std::int16_t command;
    double expected;
  } cases[] = {
      {100, 15601, 200},      {100, 15602, 50},          {1e15, 15601, 1e15},
      {6e14, 15601, 1e15},    {minimum, 15602, minimum}, {1.5e-8, 15602, minimum},
      {minimum, 15601, 2e-8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " / " + std::to_string(c.command));
    layout.LayOutSetZoomScale(c.start, false);
    ZoomCommand(d, c.command);
    EXPECT_DOUBLE_EQ(layout.viewScale, c.expected);
    EXPECT_DOUBLE_EQ(layout.requestedZoom, c.expected);
  }
}

// With the zoom option 1 a smaller zoom step runs the centring tool, which
// zooms around the point the user clicks; a larger one zooms at once.
TEST_F(ModesTest, TheZoomOptionSendsSmallerStepsToTheCentringTool) {
  auto& d = NewRecordingDocument();
  OpenWindow(d, 1);
  TLayOut& layout = *d.layout;
  layout.drawingScale = 100;
  layout.LayOutBuildZoomSteps();
  ASSERT_EQ(layout.zoomSteps->GetSize(), 9);
  ASSERT_DOUBLE_EQ(layout.zoomSteps->RealAt(1), 6.25);
  struct Case {
    std::int32_t option;
    std::int16_t command;
    bool activeView;
    double viewScale;       // after the command
    fw::CommandNumber ran;  // 0: none
  } cases[] = {
      {1, 15400, true, 100, 2600},  // 6.25 < 100: the centring tool
      {1, 15408, true, 1600, 0},    // larger: at once
      {0, 15400, true, 6.25, 0},    // option 0: at once
      {1, 15400, false, 6.25, 0},   // no active view: at once
      {1, 15600, true, 100, 2601},  // the rectangle zoom tool
      {1, 15409, true, 100, 0},     // no tenth step: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + " / " + std::to_string(c.command));
    SetZoomOptionGlobal(c.option);
    layout.LayOutSetZoomScale(100, false);
    layout.view = c.activeView ? ViewOf(d.currentDrawingWindow) : nullptr;
    d.commands.clear();
    ZoomCommand(d, c.command);
    EXPECT_DOUBLE_EQ(layout.viewScale, c.viewScale);
    if (c.ran == 0) {
      EXPECT_TRUE(d.commands.empty());
    } else {
      ASSERT_EQ(d.commands.size(), 1u);
      EXPECT_EQ(d.commands[0], c.ran);
    }
  }
  // The user zooms (15500 on) follow the same rule.
  layout.zoomMemories->InsertReal(20);
  layout.view = ViewOf(d.currentDrawingWindow);
  SetZoomOptionGlobal(1);
  d.commands.clear();
  ZoomCommand(d, 15500);
  EXPECT_EQ(d.commands, std::vector<fw::CommandNumber>{2600});
  EXPECT_DOUBLE_EQ(layout.requestedZoom, 20);
}

TEST_F(ModesTest, HomeAndFitCommands) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  TLayOut& layout = *d.layout;
  layout.drawingScale = 50;
  layout.LayOutSetZoomScale(7, false);
  layout.SetViewCentre(Coord3{{3, 4, 5}});
  ZoomCommand(d, 15604);  // the plane origin at the drawing scale
  EXPECT_DOUBLE_EQ(layout.viewScale, 50);
  const RealPair centre = layout.LayOutPointToPlane(layout.ViewCentre());
  EXPECT_DOUBLE_EQ(centre.first, 0);
  EXPECT_DOUBLE_EQ(centre.second, 0);

  // Nothing selected: the fit to the selection keeps the zoom.
  ZoomCommand(d, 15603);
  EXPECT_DOUBLE_EQ(layout.viewScale, 50);

  // The fit to the space's extent is a whole number and sets the view option.
  ModesTest::AddLine(d, 0);
  ZoomCommand(d, 15605);
  EXPECT_EQ(layout.viewScale, std::round(layout.viewScale));
  EXPECT_EQ(d.currentSpace->viewOption, 1);
}

// The fit of a rectangle twice as wide as high in a square view is governed
// by the width, and centres the view on the rectangle.
TEST_F(ModesTest, TheWiderSideGovernsTheFitZoom) {
  TMainDocument& d = NewDocument();
  TLayOut& layout = *d.layout;
  layout.LayOutSetZoomScale(10, false);
  const std::int32_t square = (100 << 16) | 100;
  const double side = layout.LayOutScreenToWorldLength(100);
  struct Case {
    RealRect rect;  // first min, second min, first max, second max
    double ratio;
  } cases[] = {
      {RealRect{0, 0, 1, 2}, 2 / side},    // wide: width governs
      {RealRect{0, 0, 2, 1}, 2 / side},    // tall: height governs
      {RealRect{-1, -1, 1, 1}, 2 / side},  // square: the same either way
  };
  for (const Case& c : cases) {
    const double zoom = FitZoomForRect(d, c.rect, true, square);
    EXPECT_NEAR(zoom, c.ratio * 10, 1e-9 * zoom);
    const RealPair centre = layout.LayOutPointToPlane(layout.ViewCentre());
    EXPECT_DOUBLE_EQ(centre.first, (c.rect.minFirst + c.rect.maxFirst) / 2);
    EXPECT_DOUBLE_EQ(centre.second, (c.rect.minSecond + c.rect.maxSecond) / 2);
  }
  // Without a given size the view's size less 15 pixels is used.
  OpenWindow(d, 1);
  const double zoom = FitZoomForRect(d, RealRect{0, 0, 1, 1}, false, 0);
  EXPECT_NEAR(zoom, 10 / layout.LayOutScreenToWorldLength(285), 1e-9);
}

// Every drawing window of the document redraws; its other windows do not.
TEST_F(ModesTest, RedrawReachesEveryDrawingWindowOfTheDocument) {
  TMainDocument& d = NewDocument();
  TMainDocument& other = NewDocument();
  fw::TWindow* first = OpenWindow(d, 1);
  fw::TWindow* third = OpenWindow(d, 3);
  fw::TWindow* elsewhere = OpenWindow(other, 1);
  auto* plain = new fw::TWindow();
  plain->IWindow(tb::Rect{60, 40, 200, 200}, "notes", tb::zoomDocProc, true);
  plain->SetDocument(&d);
  ResetDocumentRefreshMarks();
  RedrawDrawingWindows(d);
  EXPECT_EQ(ViewOf(first)->invalidated, 1);
  EXPECT_EQ(ViewOf(third)->invalidated, 1);
  EXPECT_EQ(ViewOf(elsewhere)->invalidated, 0);
  EXPECT_EQ(DocumentRefreshMarks().drawingWindowRedraws, 2);
}

// The drawing windows' titles name the drawing space: a switch of the space
// retitles every drawing window of the document.
TEST_F(ModesTest, ASpaceSwitchRetitlesTheDrawingWindows) {
  TMainDocument& d = NewDocument();
  fw::TWindow* first = OpenWindow(d, 1);
  fw::TWindow* second = OpenWindow(d, 2);
  d.displayState.documentMode = 1;
  // Titles of the space before (the test has no menus to name the spaces).
  first->SetTitle("Plan");
  second->SetTitle("Plan");
  d.ActivateSpace(3);
  ASSERT_EQ(d.layout->currentSpace, 3);
  EXPECT_EQ(first->GetTitle(), DocumentWindowTitle(d));
  EXPECT_EQ(second->GetTitle(), DocumentWindowTitle(d));
}

// The display switches of the element-edit command change how every element
// looks: each drawing window of the document is drawn anew.
TEST_F(ModesTest, DisplaySwitchesRedrawTheDrawingWindows) {
  TMainDocument& d = NewDocument();
  fw::TWindow* first = OpenWindow(d, 1);
  fw::TWindow* third = OpenWindow(d, 3);
  const bool single = gSingleColourDisplayEnabled;
  const bool weight = d.drawingContext->colourByWeight;
  for (fw::CommandNumber command : {kColourByWeightCommand, kSingleColourCommand}) {
    SCOPED_TRACE(command);
    const int before[2] = {ViewOf(first)->invalidated, ViewOf(third)->invalidated};
    PerformVrelCommand(d, command);
    EXPECT_EQ(ViewOf(first)->invalidated, before[0] + 1);
    EXPECT_EQ(ViewOf(third)->invalidated, before[1] + 1);
  }
  EXPECT_NE(gSingleColourDisplayEnabled, single);
  EXPECT_NE(d.drawingContext->colourByWeight, weight);
  gSingleColourDisplayEnabled = single;
  d.drawingContext->colourByWeight = weight;
}

// A display the fake 3D binding below hands out; it is never looked into.
struct FakeDisplay {
  int dropped = 0;
};
FakeDisplay gFakeDisplay;
TShow3D* CreateFakeDisplay(TLayOut*, fw::TObject*) {
  return reinterpret_cast<TShow3D*>(&gFakeDisplay);
}
void CountDrop(TShow3D& display) { ++reinterpret_cast<FakeDisplay&>(display).dropped; }

// A full switch to mode 1 or 2 drops the 3D display's rendering; a switch
// to the 3D view, or a partial one, keeps it.
TEST_F(ModesTest, LeavingThe3DViewDropsItsRendering) {
  Show3DBinding binding;
  binding.create = CreateFakeDisplay;
  binding.setToolHandler = [](TShow3D&, TToolHandler*) {};
  binding.setObjectList = [](TShow3D&, TLayerG*) {};
  binding.release = [](TShow3D*) {};
  binding.dropRendering = CountDrop;
  const Show3DBinding* previous = SetShow3DBinding(&binding);
  gFakeDisplay = {};
  TMainDocument& d = NewDocument();
  ASSERT_EQ(d.show3D, reinterpret_cast<TShow3D*>(&gFakeDisplay));
  OpenWindow(d, 3);
  struct Step {
    std::int16_t mode;
    bool full;
    int dropped;
  } steps[] = {{1, false, 0}, {3, true, 0}, {2, true, 1}, {3, true, 1}, {1, true, 2}};
  for (const Step& s : steps) {
    SwitchDrawingMode(d, s.mode, false, s.full);
    EXPECT_EQ(gFakeDisplay.dropped, s.dropped) << s.mode << " " << s.full;
  }
  d.show3D = nullptr;  // the fake display is not released
  SetShow3DBinding(previous);
}

// Making another axis current redraws the document's drawing windows; the
// axis already current changes nothing.
TEST_F(ModesTest, ANewCurrentAxisRedrawsTheDrawingWindows) {
  TMainDocument& d = NewDocument();
  fw::TWindow* w = OpenWindow(d, 2);
  TLayerHandler& space = *d.currentSpace;
  ASSERT_EQ(space.currentAxis, 1);
  space.SelectAxis(2);
  EXPECT_EQ(space.currentAxis, 2);
  EXPECT_EQ(ViewOf(w)->invalidated, 1);
  space.SelectAxis(2);
  EXPECT_EQ(ViewOf(w)->invalidated, 1);
}

// The element-edit command 1502 (posted by the view-setting tools) turns
// the document's window to the 3D mode without resetting the tools, and
// hands the command to both views so that the 3D pane shows; it is not
// kept for undo. A document without a drawing window stays as it is.
TEST_F(ModesTest, TheShow3DCommandTurnsTheWindowTo3DAndKeepsTheTools) {
  command_test::RecordingHooks views;
  DocumentCommandHooks* previous = SetDocumentCommandHooks(&views);
  TMainDocument& d = NewDocument();
  fw::TWindow* w = OpenWindow(d, 1);
  CurrentDrawingModeGlobal() = 1;
  EXPECT_EQ(PerformVrelCommand(d, kShow3DCommand), nullptr);
  EXPECT_EQ(d.displayState.documentMode, 3);
  EXPECT_EQ(hooks_.WindowMode(*w), 3);
  EXPECT_TRUE(hooks_.selections.empty()) << "the current tool stays";
  EXPECT_EQ(CurrentDrawingModeGlobal(), 1);
  const std::vector<std::pair<bool, std::int16_t>> expected{{true, 1502}, {false, 1502}};
  EXPECT_EQ(views.viewCommands, expected) << "the active work view takes it first";

  TMainDocument& lone = NewDocument();
  views.viewCommands.clear();
  views.workView = false;
  PerformVrelCommand(lone, kShow3DCommand);
  EXPECT_EQ(lone.displayState.documentMode, 1);
  EXPECT_TRUE(views.viewCommands.empty());
  SetDocumentCommandHooks(previous);
}

// With the other list read-only, switching to a mode deselects that
// list's elements on locked layers.
TEST_F(ModesTest, ASwitchDeselectsLockedElementsOfTheReadOnlyList) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 2);
  TLayerG& list3D = *d.currentSpace->list3D;
  const std::int16_t layer = list3D.currentLayer;
  tb::Handle solid = doc_test::MakeLine(doc_test::Tool3D(d), 0, 0, 1, 1, layer);
  list3D.ObjectListAppend(solid);
  list3D.LayerSetLocked(layer, true);
  struct Case {
    std::uint8_t readOnly;
    std::uint8_t selectedAfter;
  } cases[] = {{0, 1}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.readOnly));
    ElementHeader(solid)->selected = 1;
    d.displayState.otherListReadOnly = c.readOnly;
    SwitchDrawingMode(d, 1, true, true);
    EXPECT_EQ(ElementHeader(solid)->selected, c.selectedAfter);
    SwitchDrawingMode(d, 2, false, true);
  }
}

// Zooming while the centring tool is current returns to the tool the
// handler goes back to.
TEST_F(ModesTest, ZoomingLeavesTheCentringTool) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  TToolHandler& tools = *d.toolHandler;
  // Without the tool framework no base tool takes 2600: kind 8 does here.
  TTool* centring = tools.ToolOfKind(8);
  const std::int16_t command = centring->commandNumber;
  centring->commandNumber = kCentringZoomCommand;
  tools.current = centring->kind;
  tools.returnTo = 0;
  ZoomCommand(d, 15601);
  ASSERT_EQ(hooks_.selections.size(), 1u);
  EXPECT_EQ(hooks_.selections[0].command, kSelectionToolCommand);
  TTool* line = tools.ToolOfKind(5);
  tools.returnTo = line->kind;
  ZoomCommand(d, 15601);
  ASSERT_EQ(hooks_.selections.size(), 2u);
  EXPECT_EQ(hooks_.selections[1].command, line->commandNumber);
  tools.current = line->kind;
  ZoomCommand(d, 15601);
  EXPECT_EQ(hooks_.selections.size(), 2u) << "another tool stays";
  centring->commandNumber = command;
}

}  // namespace
