// The tool bar's strips: the monitor, the mode bar and the attribute bar
// following the front drawing, the mode bar's pop-up commands, the
// monitor's keys, and the numeric entry typed into the monitor.
#include "views/tool_bar_strips.h"
#include "attributes/attributes_command.h"
#include "attributes/document_binding.h"
#include "attributes/feedback_controls.h"
#include "context/drawing_resources.h"
#include "core/limit_plane.h"
#include "core/scratch_buffer.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/command.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view_server.h"
#include "tools/tool_protocol.h"
#include "ui/look_colors.h"
#include "views/browser_window.h"
#include "views/work_view.h"
#include "views_test_support.h"

namespace views_test {
namespace {

class ToolBarStripsTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    InstallDocumentAttributeTables();
    InitFeedBackControlClasses();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    ApplicationStartedFlag() = true;
    window_ = fw::NewWindowFromTemplate(kToolBarWindowTemplate);
    ASSERT_NE(window_, nullptr);
    monitor_ = dynamic_cast<TMonitorView*>(fw::CreateViewsFromTemplate(
        kMonitorTemplate, window_->FindSubviewById(fw::MakeID("TB02"))));
    modeBar_ = dynamic_cast<TModeBarView*>(fw::CreateViewsFromTemplate(
        kModeBarTemplate, window_->FindSubviewById(fw::MakeID("TB03"))));
    bar_ = dynamic_cast<TMenuExtentView*>(window_->FindSubviewById(fw::MakeID("AllC")));
    ASSERT_TRUE(monitor_ && modeBar_ && bar_);
    window_->Open();
  }
  void TearDown() override {
    app_.SetTarget(&app_);
    if (window_) window_->Close();
    window_ = nullptr;
    gFrontDocument = nullptr;
    ApplicationStartedFlag() = false;
    NumericEntryValues() = NumericEntryFields{};
    ViewsTest::TearDown();
    UninstallDocumentAttributeTables();
  }
  TMainDocument& Drawing(std::int16_t mode = 1) {
    TMainDocument& d = NewDocument();
    d.displayState.documentMode = mode;
    gFrontDocument = &d;
    app_.SetTarget(&d);
    return d;
  }
  fw::TControl* Control(fw::TView* in, const char (&id)[5]) {
    return dynamic_cast<fw::TControl*>(in->FindSubviewById(fw::MakeID(id)));
  }
  void RefreshAll() {
    bar_->UpdateAttributeBar();
    modeBar_->UpdateModeBar();
    monitor_->UpdateMonitorEnable();
  }

  fw::TWindow* window_ = nullptr;
  TMonitorView* monitor_ = nullptr;
  TModeBarView* modeBar_ = nullptr;
  TMenuExtentView* bar_ = nullptr;
};

// Without a drawing the monitor's values and the mode bar are dimmed and
// the attribute bar is disabled with grid and snap off; in the 3D display
// mode the monitor is off again.
TEST_F(ToolBarStripsTest, WithoutADrawingEverythingIsOff) {
  Control(bar_, "Grid")->SetValue(1, false);
  RefreshAll();
  EXPECT_TRUE(monitor_->disabled);
  EXPECT_TRUE(monitor_->values[0]->IsDimmed());
  EXPECT_TRUE(modeBar_->disabled);
  EXPECT_TRUE(modeBar_->walls->IsDimmed());
  EXPECT_TRUE(bar_->disabled);
  EXPECT_EQ(Control(bar_, "Grid")->GetValue(), 0);
  EXPECT_EQ(Control(bar_, "Snap")->GetValue(), 0);
  EXPECT_TRUE(Control(bar_, "Grid")->IsDimmed());

  TMainDocument& d = Drawing();
  d.layout->gridShown = 1;
  RefreshAll();
  EXPECT_FALSE(monitor_->disabled);
  EXPECT_FALSE(bar_->disabled);
  EXPECT_EQ(Control(bar_, "Grid")->GetValue(), 1);
  EXPECT_TRUE(Control(modeBar_, "VW08")->IsDimmed());  // drafting
  EXPECT_TRUE(Control(modeBar_, "VW06")->IsDimmed());
  d.displayState.documentMode = 2;
  RefreshAll();
  EXPECT_FALSE(Control(modeBar_, "VW08")->IsDimmed());
  EXPECT_FALSE(Control(modeBar_, "VW06")->IsDimmed());
  d.displayState.documentMode = 3;
  RefreshAll();
  EXPECT_TRUE(monitor_->disabled);
  EXPECT_TRUE(bar_->disabled);
  EXPECT_TRUE(Control(modeBar_, "VW08")->IsDimmed());
  WriteScreen("tool_bar_3d_display.png");
}

// The extrusion switches follow the flags; in the revolve mode they are off
// and dimmed whatever the flags; 1551 twice leaves the top cap as it was.
TEST_F(ToolBarStripsTest, ExtrusionSwitchesFollowTheFlagsAndTheRevolveMode) {
  TMainDocument& d = Drawing(2);
  TToolHandler& h = *d.toolHandler;
  h.sideFlags[0] = 1;
  h.sideFlags[1] = 0;
  h.sideFlags[2] = 1;
  modeBar_->UpdateModeBar();
  EXPECT_EQ(modeBar_->walls->GetValue(), 1);
  EXPECT_EQ(modeBar_->topCap->GetValue(), 0);
  EXPECT_EQ(modeBar_->bottomCap->GetValue(), 1);

  d.RunMenuCommand(1551);
  modeBar_->UpdateModeBar();
  EXPECT_EQ(modeBar_->topCap->GetValue(), 1);
  d.RunMenuCommand(1551);
  modeBar_->UpdateModeBar();
  EXPECT_EQ(modeBar_->topCap->GetValue(), 0);
  EXPECT_EQ(h.sideFlags[1], 0);

  h.mode3D = 2;
  modeBar_->UpdateModeBar();
  for (fw::TControl* box : {modeBar_->walls, modeBar_->topCap, modeBar_->bottomCap}) {
    EXPECT_EQ(box->GetValue(), 0);
    EXPECT_TRUE(box->IsDimmed());
  }
  EXPECT_EQ(h.sideFlags[0], 1);  // the flags stay
}

// A refresh that changes nothing draws nothing.
TEST_F(ToolBarStripsTest, ARefreshWithoutChangeDrawsNothing) {
  Drawing();
  RefreshAll();
  const std::int32_t bar = bar_->offscreenDraws, mode = modeBar_->offscreenDraws;
  RefreshAll();
  RefreshAll();
  EXPECT_EQ(bar_->offscreenDraws, bar);
  EXPECT_EQ(modeBar_->offscreenDraws, mode);
  std::uint8_t& snap = static_cast<TMainDocument*>(gFrontDocument)->layout->snapToGrid;
  snap = snap ? 0 : 1;
  RefreshAll();
  EXPECT_EQ(bar_->offscreenDraws, bar + 1);
}

// A mode bar and a monitor that record the commands they run and the keys
// they pass on.
class TRecordingModeBar : public TModeBarView {
 public:
  std::vector<std::int16_t> commands;
  void RunDocumentCommand(TMainDocument&, std::int16_t c) override { commands.push_back(c); }
};
class TRecordingMonitor : public TMonitorView {
 public:
  std::vector<std::int16_t> commands;
  int keysPassed = 0;
  void RunDocumentCommand(TMainDocument&, std::int16_t c) override { commands.push_back(c); }
  void PassKeyToDocument(TMainDocument&, const tb::EventRecord&) override { ++keysPassed; }
};

// The plane pop-up sends 11010 for item 1; item 3 sends 11013, or 11012
// when the current plane is 2; the universe pop-up the same from 1410.
TEST_F(ToolBarStripsTest, PlaneAndUniverseItemsSendTheirCommands) {
  TMainDocument& d = Drawing(2);
  ASSERT_NE(d.currentSpace, nullptr);
  auto* bar = new TRecordingModeBar();
  bar->IView(window_, {0, 0}, {24, 300});
  auto* planes = new fw::TPopup();
  planes->IView(bar, {0, 0}, {20, 100});
  planes->SetIdentifier(fw::MakeID("VW07"));
  planes->SetItems({"Plan", "Plane 1", "Plane 2", "New"});
  auto* universes = new fw::TPopup();
  universes->IView(bar, {0, 110}, {20, 100});
  universes->SetIdentifier(fw::MakeID("VW08"));
  universes->SetItems({"All", "One", "Two"});
  struct Case {
    fw::TPopup* popup;
    std::int16_t item, current;
    std::int16_t expected;
  };
  const Case cases[] = {{planes, 1, 1, 11010},  {planes, 1, 2, 11010},   {planes, 3, 1, 11013},
                        {planes, 3, 2, 11012},  {universes, 1, 1, 1410}, {universes, 2, 2, 1411},
                        {universes, 2, 1, 1412}};
  for (const Case& c : cases) {
    d.currentSpace->currentPlanes = c.current;
    d.currentUniverse = c.current;
    c.popup->SetValue(c.item, false);
    bar->commands.clear();
    bar->RespondToEvent(fw::mPopupHit, c.popup, nullptr);
    EXPECT_EQ(bar->commands, std::vector<std::int16_t>{c.expected}) << c.item << " " << c.current;
  }
  // Without a drawing the pop-ups send nothing.
  gFrontDocument = nullptr;
  bar->commands.clear();
  bar->RespondToEvent(fw::mPopupHit, planes, nullptr);
  EXPECT_TRUE(bar->commands.empty());
}

// The mode bar's layer display pop-up: each item runs its display mode's
// command on the drawing (items 1, 2, 3: all layers, the current layer
// only, the selection only), and the pop-up shows the mode of the current
// list however it was set.
TEST_F(ToolBarStripsTest, TheLayerDisplayPopUpSetsAndShowsTheDisplayMode) {
  TMainDocument& d = Drawing();
  ASSERT_NE(d.currentSpace, nullptr);
  auto* popup = dynamic_cast<fw::TPopup*>(Control(modeBar_, "VW05"));
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->CountItems(), 3);
  const struct {
    std::int16_t item;
    std::int32_t showMode;
  } cases[] = {{2, 3}, {3, 2}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    popup->SetValue(c.item, false);
    modeBar_->RespondToEvent(fw::mPopupHit, popup, nullptr);
    EXPECT_EQ(d.currentSpace->list2D->showMode, c.showMode);
    popup->SetValue(c.item == 1 ? 2 : 1, false);
    modeBar_->UpdateModeBar();
    EXPECT_EQ(popup->GetValue(), c.item);
  }
  // Set from the Layer menu, the mode shows in the pop-up too.
  d.RunMenuCommand(15699);
  modeBar_->UpdateModeBar();
  EXPECT_EQ(popup->GetValue(), 2);
}

// The mode bar's other-list pop-up: its items hide the other list, show
// it, and show it read-only.
TEST_F(ToolBarStripsTest, TheOtherListPopUpRunsTheOtherListCommands) {
  TMainDocument& d = Drawing();
  auto* popup = dynamic_cast<fw::TPopup*>(Control(modeBar_, "VW02"));
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->CountItems(), 3);
  EXPECT_EQ(popup->GetItemText(1), "Hide 3D List");
  EXPECT_EQ(popup->GetItemText(2), "Show 3D List");
  EXPECT_EQ(popup->GetItemText(3), "Show 3D List Read-Only");
  const struct {
    std::int16_t item;
    bool shown, readOnly;
  } cases[] = {{2, true, false}, {3, true, true}, {1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    popup->SetValue(c.item, false);
    modeBar_->RespondToEvent(fw::mPopupHit, popup, nullptr);
    EXPECT_EQ(d.displayState.otherListShown != 0, c.shown);
    EXPECT_EQ(d.displayState.otherListReadOnly != 0, c.readOnly);
  }
}

// The view switch pop-up names the two depth-limit commands it runs and
// shows the space's switch in the modelling plan.
TEST_F(ToolBarStripsTest, TheViewSwitchPopUpRunsAndShowsTheDepthLimit) {
  TMainDocument& d = Drawing(2);
  ASSERT_NE(d.currentSpace, nullptr);
  auto* popup = dynamic_cast<fw::TPopup*>(Control(modeBar_, "VW06"));
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->CountItems(), 2);
  EXPECT_EQ(popup->GetItemText(1), "Show Everything");
  EXPECT_EQ(popup->GetItemText(2), "Show Limited");
  for (const std::int16_t item : {2, 1}) {
    SCOPED_TRACE(item);
    popup->SetValue(item, false);
    modeBar_->RespondToEvent(fw::mPopupHit, popup, nullptr);
    EXPECT_EQ(d.currentSpace->viewBlock.depthLimitOn, item == 2 ? 1 : 0);
    popup->SetValue(item == 1 ? 2 : 1, false);
    modeBar_->UpdateModeBar();
    EXPECT_EQ(popup->GetValue(), item);
  }
}

// Return runs 751 and passes the key on; Enter runs 980, Esc 750.
TEST_F(ToolBarStripsTest, MonitorKeysRunTheirCommands) {
  Drawing();
  auto* monitor = new TRecordingMonitor();
  monitor->IView(window_, {0, 0}, {24, 300});
  struct Case {
    char key;
    std::int16_t command;
    int passed;
  };
  const Case cases[] = {{13, 751, 1}, {3, 980, 0}, {27, 750, 0}, {'a', 0, 0}};
  for (const Case& c : cases) {
    monitor->commands.clear();
    monitor->keysPassed = 0;
    tb::EventRecord e{};
    e.what = tb::keyDown;
    e.message = static_cast<std::uint8_t>(c.key);
    monitor->RespondToKeyDown(e);
    EXPECT_EQ(monitor->commands.size(), c.command ? 1u : 0u) << int(c.key);
    if (c.command && !monitor->commands.empty()) {
      EXPECT_EQ(monitor->commands[0], c.command);
    }
    EXPECT_EQ(monitor->keysPassed, c.passed) << int(c.key);
  }
}

// Esc in the tool bar hands the keyboard to the drawing unless the numeric
// entry is open.
TEST_F(ToolBarStripsTest, EscInTheToolBarLeavesTheTargetWhileTheEntryIsOpen) {
  TMainDocument& d = Drawing();
  auto* bar = dynamic_cast<TToolBarWindow*>(window_);
  ASSERT_NE(bar, nullptr);
  tb::EventRecord e{};
  e.what = tb::keyDown;
  e.message = 27;
  app_.SetTarget(bar);
  d.toolHandler->numericEntryOpen = 1;
  bar->RespondToKeyDown(e);
  EXPECT_EQ(app_.GetTarget(), bar);
  d.toolHandler->numericEntryOpen = 0;
  bar->RespondToKeyDown(e);
  EXPECT_EQ(app_.GetTarget(), &d);
}

// The monitor's captions name the read-outs of the coordinate style chosen
// from View > Coordinates, and its relative read-out measures as the
// numeric entry does: in "Polar from Last Segment" the angle is taken from
// the segment before the last clicked point.
TEST_F(ToolBarStripsTest, MonitorCaptionsAndAnglesFollowTheCoordinateStyle) {
  TMainDocument& d = Drawing();
  auto text = [&](const char(&id)[5]) {
    auto* t = dynamic_cast<fw::TStaticText*>(monitor_->FindSubviewById(fw::MakeID(id)));
    return t ? t->GetText() : std::string("<none>");
  };
  const std::string delta = "\xC6";
  const struct {
    const char* style;
    const char* first;
    const char* second;
  } styles[] = {
      {"Cartesian", "X", "Y"}, {"Polar", "D", "A"},          {"Polar from Last Segment", "D", "A"},
      {"Bearing", "D", "R"},   {"East and North", "N", "E"}, {"Polar in Grads", "D", "A"}};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(styles[k].style);
    d.RunMenuCommand(static_cast<fw::CommandNumber>(970 + k));
    ASSERT_EQ(d.layout->coordinateMode, k);
    monitor_->ShowPoint(*d.toolHandler, 1, 0, 0);
    EXPECT_EQ(text("Con1"), styles[k].first);
    EXPECT_EQ(text("Con2"), styles[k].second);
    EXPECT_EQ(text("Con3"), delta + styles[k].first);
    EXPECT_EQ(text("Con4"), delta + styles[k].second);
    EXPECT_EQ(text("Con5"), "Z");
  }
  // A polyline's segment going up the first axis, the mouse at 45 degrees
  // from its end: 135 degrees from the segment.
  d.RunMenuCommand(972);
  ASSERT_TRUE(d.toolHandler->SelectToolById(1840, 1));
  TTool& polyline = *d.toolHandler->CurrentTool();
  polyline.ResetClicks();
  polyline.Points()[0] = {0, 0};
  polyline.Points()[1] = {10, 0};
  polyline.clickedCount = 2;
  monitor_->ShowPoint(*d.toolHandler, 2, 15, 5);
  tb::Str255 angle;
  d.layout->FormatAngleByStyle(135 * 3.141592653589793 / 180, angle, d.layout->decimals);
  auto* relative = dynamic_cast<fw::TStaticText*>(monitor_->values[3]);
  ASSERT_NE(relative, nullptr);
  EXPECT_EQ(relative->GetText(), std::string(angle.View()));
  polyline.ResetClicks();
}

// The monitor shows the heights of the two limit planes above the mouse
// position, the lower first, as lengths: (first plane, second plane, point)
// -> lower, upper. A tilted plane gives a height that depends on the point.
TEST_F(ToolBarStripsTest, MonitorShowsTheLimitPlaneHeightsAtThePoint) {
  TMainDocument& d = Drawing();
  TLayerHandler* space = d.currentSpace;
  ASSERT_TRUE(space && space->firstPlane && space->secondPlane);
  const struct {
    PlaneRecord first, second;
    double v, h;
    double lower, upper;
  } cases[] = {
      {{0, 0, 1, -5}, {0, 0, 1, 2}, 3, 4, -2, 5},      // horizontal, given high first
      {{0, 0, 1, 1}, {0, 0, 1, -1}, 0, 0, -1, 1},      // given low first
      {{0, 1, 1, -10}, {0, 0, 1, 0}, 3, 100, 0, 7},    // tilted: t = 10 - y
      {{0, 1, 1, -10}, {0, 0, 1, 0}, 20, -5, -10, 0},  // the same, now below
  };
  auto text = [&](const char(&id)[5]) {
    auto* t = dynamic_cast<fw::TStaticText*>(monitor_->FindSubviewById(fw::MakeID(id)));
    return t ? t->GetText() : std::string("<none>");
  };
  auto length = [&](double l) {
    tb::Str255 s;
    d.layout->FormatLength(l, s);
    return std::string(s.View());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " " << c.upper);
    space->firstPlane->SetRecord(c.first);
    space->secondPlane->SetRecord(c.second);
    monitor_->ShowPoint(*d.toolHandler, 2, c.v, c.h);
    EXPECT_EQ(text("V5_1"), length(c.lower));
    EXPECT_EQ(text("V5_2"), length(c.upper));
  }
  EXPECT_NE(length(-2), length(5));
  // Without limit planes the heights are empty.
  TLimitPlane* saved = space->firstPlane;
  space->firstPlane = nullptr;
  monitor_->ShowPoint(*d.toolHandler, 2, 0, 0);
  space->firstPlane = saved;
  EXPECT_EQ(text("V5_1"), "");
  EXPECT_EQ(text("V5_2"), "");
}

// Preparing the menus hands the target on: to the first shown text editor
// of the drawing view while one of them is active (numeric entry or not),
// else to the drawing's work view (the window's commands stay in reach)
// unless the numeric entry is open.
TEST_F(ToolBarStripsTest, PreparingMenusHandsTheTargetOn) {
  TMainDocument& d = Drawing();
  OpenDrawing(d);
  gFrontDocument = &d;
  auto* bar = dynamic_cast<TToolBarWindow*>(window_);
  auto* work = d.layout ? dynamic_cast<TWorkView*>(d.layout->view) : nullptr;
  ASSERT_TRUE(bar && work && work->oneLineEditor && work->blockEditor);
  fw::TView* editor = work->blockEditor;
  const struct {
    bool editorShown, entryOpen;
    fw::TEventHandler* target;
  } cases[] = {
      {false, false, work},
      {false, true, bar},
      {true, false, editor},
      {true, true, editor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.editorShown << c.entryOpen);
    editor->Show(c.editorShown, false);
    if (c.editorShown && !editor->IsActive()) editor->Activate(true);
    d.toolHandler->numericEntryOpen = c.entryOpen ? 1 : 0;
    app_.SetTarget(bar);
    bar->PrepareMenus();
    EXPECT_EQ(app_.GetTarget(), c.target);
  }
  editor->Show(false, false);
  d.toolHandler->numericEntryOpen = 0;
  app_.SetTarget(&d);
}

// Typing "10" and "20" into the monitor's fields during the line tool
// places the point at (10, 20) in the drawing's units.
TEST_F(ToolBarStripsTest, TypedCoordinatesPlaceThePointInTheDrawingsUnits) {
  TMainDocument& d = Drawing();
  OpenDrawing(d);
  gFrontDocument = &d;
  TToolHandler& h = *d.toolHandler;
  ASSERT_TRUE(h.SelectToolById(1850, 1));
  TTool* line = h.CurrentTool();
  ASSERT_NE(line, nullptr);
  h.absoluteEntry = 1;
  line->ToggleNumericEntry(true, false);
  fw::TView* pane = monitor_->FindSubviewById(fw::MakeID("VW04"));
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->IsShown());
  auto* first = dynamic_cast<TMonitorEditText*>(monitor_->FindSubviewById(fw::MakeID("EdT1")));
  auto* second = dynamic_cast<TMonitorEditText*>(monitor_->FindSubviewById(fw::MakeID("EdT2")));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->AttachedTool(), &h);
  // The keys go to the first field, whose value is selected: typing
  // replaces it.
  auto* editor = dynamic_cast<fw::TView*>(app_.GetTarget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetSuperView(), first);
  tb::EventRecord key{};
  key.what = tb::keyDown;
  key.message = '7';
  app_.DispatchEvent(key);
  EXPECT_EQ(first->GetText(), "7");
  first->SetText("10", false);
  first->OnTextEdited();
  second->SetText("20", false);
  second->OnTextEdited();
  tb::Str255 ten("10"), twenty("20");
  const double x = d.layout->ParseLength(ten), y = d.layout->ParseLength(twenty);
  line->ToggleNumericEntry(false, false);
  EXPECT_FALSE(pane->IsShown());
  EXPECT_EQ(first->AttachedTool(), nullptr);
  // The drawing's work view takes the keys again.
  auto* work = d.layout ? dynamic_cast<TWorkView*>(d.layout->view) : nullptr;
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(app_.GetTarget(), static_cast<fw::TEventHandler*>(work));
  ASSERT_GE(line->clickedCount, 1);
  // The first field is X (the horizontal coordinate), the second Y.
  EXPECT_DOUBLE_EQ(line->Points()[0].h, x);
  EXPECT_DOUBLE_EQ(line->Points()[0].v, y);
  EXPECT_NE(x, 0.0);

  // Each edit commits the command pending in the field's window, so that
  // Undo never takes back the typing alone.
  auto* pending = new fw::TCommand;
  pending->Configure(7, window_, true, false, nullptr);
  window_->PerformCommand(pending);
  ASSERT_EQ(window_->GetLastCommand(), pending);
  first->SetText("5", false);
  first->OnTextEdited();
  EXPECT_EQ(window_->GetLastCommand(), nullptr);
}

// The font command takes the font chosen in the bar's font pop-up; a text
// attribute record whose font number has no name leaves the pop-up as it
// is, and the justification buttons follow the record.
TEST_F(ToolBarStripsTest, TheFontPopUpAndShownTextAttributes) {
  TMainDocument& d = Drawing();
  auto* font = dynamic_cast<fw::TPopup*>(bar_->font);
  ASSERT_NE(font, nullptr);
  font->SetCurrentItem(2, false);
  std::int16_t geneva = 0;
  tb::GetFNum(tb::Str255(font->GetItemText(2)), &geneva);
  ASSERT_NE(geneva, 0);
  d.RunMenuCommand(850);
  EXPECT_EQ(d.toolHandler->textFont, geneva);

  TextAttributesRecord record;
  record.font = 32000;  // no such font
  record.justification = -1;
  bar_->ShowTextAttributes(record);
  EXPECT_EQ(font->GetCurrentItem(), 2);
  EXPECT_EQ(bar_->justification[2]->GetValue(), 1);
  EXPECT_EQ(bar_->justification[0]->GetValue(), 0);
  std::int16_t tahoma = 0;
  tb::GetFNum(tb::Str255(font->GetItemText(1)), &tahoma);
  record.font = tahoma;
  record.justification = 1;
  bar_->ShowTextAttributes(record);
  EXPECT_EQ(font->GetCurrentItem(), 1);
  EXPECT_EQ(bar_->justification[1]->GetValue(), 1);
}

// The attribute bar's fill menus: a cell chosen in the fill pattern or fill
// colour menu becomes the current fill and is applied to the selection; a
// click on the fill swatch opens the attribute browser on its fill pattern
// page, whose tabs name the fill pages.
TEST_F(ToolBarStripsTest, FillMenusSetTheFillAndTheSwatchOpensTheFillPages) {
  TMainDocument& d = Drawing();
  RefreshAll();
  TTool& kind = *d.toolHandler->ToolOfKind(5);
  tb::Handle line = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  kind.InitElementStyle(line);
  ElementHeader(line)->pointCount = 2;
  ElementVertex(line, 2)->first = 1.0;
  d.currentSpace->AddElement(line, true, false, false);
  TAttributeTables* tables = DocumentAttributeTables(d);
  ASSERT_NE(tables, nullptr);

  struct Case {
    fw::IDType control;
    std::int16_t cell;     // cell of the pop-up's grid
    std::int16_t pattern;  // expected fill pattern afterwards
    std::int16_t colour;   // expected fill colour entry, 0: unchanged
  };
  const Case cases[] = {
      {fw::MakeID("VW16"), 5, 4, 0},  // the fifth cell: pattern 4
      {fw::MakeID("VW15"), 3, 4, 3},  // fill colour entry 3 keeps the pattern
      {fw::MakeID("VW16"), 1, 0, 3},  // the first cell: no fill
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cell " + std::to_string(c.cell));
    auto* menu = dynamic_cast<TAttributesMenuControl*>(bar_->FindSubviewById(c.control));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->MenuObject(), nullptr);
    EXPECT_FALSE(menu->IsDimmed());
    menu->RunCommand(menu->CommandForCell(c.cell));
    while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
    const CurrentAttributes a = DocumentCommandTarget(d)->GetCurrentAttributes();
    EXPECT_EQ(a.fillValue, c.pattern);
    EXPECT_EQ(ElementHeader(line)->fillPattern, c.pattern);
    if (c.colour) {
      EXPECT_EQ(a.fillColour, tables->Colours().Colour(c.colour));
      EXPECT_EQ(ElementHeader(line)->fillColour, tables->Colours().Colour(c.colour));
    }
  }
  // The pattern menu shows the cell of the current pattern after a refresh.
  auto* patterns = dynamic_cast<TAttributesMenuControl*>(bar_->FindSubviewById(fw::MakeID("VW16")));
  patterns->RunCommand(patterns->CommandForCell(5));
  while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
  patterns->SetCurrentItem(2, false);
  RefreshAll();
  EXPECT_EQ(patterns->CurrentCell(), 5);
  // The fill menus are dimmed with no drawing shown.
  gFrontDocument = nullptr;
  app_.SetTarget(&app_);
  RefreshAll();
  EXPECT_TRUE(bar_->FindSubviewById(fw::MakeID("VW16"))->IsDimmed());
  gFrontDocument = &d;
  app_.SetTarget(&d);
  RefreshAll();
  WriteScreen("tool_bar_fill_menus.png");

  ASSERT_EQ(GetAttributeBrowser(), nullptr);
  bar_->RespondToEvent(fw::mControlHit, bar_->fillFeedback, nullptr);
  TBrowsertWindow* browser = GetAttributeBrowser();
  ASSERT_NE(browser, nullptr);
  auto* view = dynamic_cast<TBrowserView*>(browser->FindSubviewById(fw::MakeID("BrVi")));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Page(), 6);
  const char* titles[] = {"Fill", "Pattern", "Hatch", "Material"};
  for (int i = 0; i < 4; ++i) {
    auto* tab = dynamic_cast<fw::TCheckBox*>(view->tabs[i]);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetTitle(), titles[i]);
    EXPECT_EQ(tab->GetValue(), i == 1 ? 1 : 0) << titles[i];
  }
  // The first tab of the pair goes to the fill colours.
  HandleBrowserControlEvent(view, fw::mCheckBoxHit, view->tabs[0]);
  EXPECT_EQ(view->Page(), 5);
  WriteScreen("browser_fill_colours.png");
  browser->Close();
}

}  // namespace
}  // namespace views_test
