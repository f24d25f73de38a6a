// The numeric entry panel on a drawing: what it shows for a tool with no,
// one and two points (with and without the numeric entry's provisional
// point, as components and as length and angle, from the user origin and
// from the last point), and the point its fields add on Return, 'Entr' and
// 'ok  '.
#include <cmath>
#include <string>

#include "context/drawing_resources.h"
#include "core/alerts.h"
#include "core/scratch_buffer.h"
#include "document/element_list.h"
#include "editing/editing_unit.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/view_server.h"
#include "platform/host/keys.h"
#include "tools/in_dial_view.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"
#include "views/browser_window.h"
#include "views/tool_bar_strips.h"
#include "views_test_support.h"

namespace views_test {
namespace {

constexpr std::int16_t kPolylineToolNumber = 1840;
constexpr double kPi = 3.141592653589793;
const fw::IDType kField1 = fw::MakeID("EdT1");
const fw::IDType kField2 = fw::MakeID("EdT2");
const fw::IDType kCaption1 = fw::MakeID("EsT1");
const fw::IDType kCaption2 = fw::MakeID("EsT2");
const std::string kDelta(1, char(0xC6));

class InDialViewTest : public ViewsTest {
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
    layout_ = doc_->layout;
    // Metres with two decimals.
    layout_->unitSystem = 1;
    Settle();
    doc_->toolHandler->SelectToolById(kPolylineToolNumber, 1);
    tool_ = doc_->toolHandler->CurrentTool();
    ASSERT_NE(tool_, nullptr);
    // The tool bar window with the monitor in its strip 'TB02', as the
    // program builds it; the panel goes beside it.
    toolBar_ = fw::NewWindowFromTemplate(kToolBarWindowTemplate);
    ASSERT_NE(toolBar_, nullptr);
    strip_ = toolBar_->FindSubviewById(fw::MakeID("TB02"));
    ASSERT_NE(strip_, nullptr);
    monitor_ = fw::CreateViewsFromTemplate(kMonitorTemplate, strip_);
    ASSERT_NE(monitor_, nullptr);
    panel_ = MakeInDialView(strip_);
    ASSERT_NE(panel_, nullptr);
    toolBar_->Open();
    panel_->FollowToolHandler(doc_->toolHandler);
    alerts_ = 0;
    fw::SetValidationAlert([this](fw::TEditText&, std::int16_t code) {
      ++alerts_;
      lastAlert_ = code;
    });
  }
  void TearDown() override {
    fw::SetValidationAlert(nullptr);
    if (toolBar_) toolBar_->Close();
    ViewsTest::TearDown();
    FreeScratchBuffer(&GlobalScratchBuffer());
  }

  // The tool's clicked points and moving point, set as clicks would.
  void SetPoints(std::initializer_list<ToolPoint> clicked, ToolPoint moving, bool provisional) {
    tool_->ResetClicks();
    ToolPoint* p = tool_->Points();
    std::int16_t n = 0;
    for (const ToolPoint& c : clicked) p[n++] = c;
    p[n] = moving;
    tool_->clickedCount = n;
    doc_->toolHandler->provisionalPoint = provisional ? 1 : 0;
  }
  std::string Text(fw::IDType id) {
    tb::Str255 t;
    panel_->GetTextById(id, t);
    return t.Str();
  }
  std::string Length(double metres) {
    tb::Str255 t;
    layout_->FormatLength(metres, t);
    return t.Str();
  }
  std::string Angle(double radians) {
    tb::Str255 t;
    layout_->FormatAngleByStyle(radians, t, layout_->decimals);
    return t.Str();
  }
  bool RelativeDimmed() {
    auto* c = dynamic_cast<fw::TControl*>(panel_->FindSubviewById(fw::MakeID("Rela")));
    return c && c->IsDimmed();
  }
  void Type(fw::IDType id, const std::string& text) { panel_->SetTextById(id, tb::Str255(text)); }
  void PressReturn() {
    tb::EventRecord e{};
    e.what = tb::keyDown;
    e.message = 13;
    panel_->RespondToKeyDown(e);
  }
  void Press(const char (&id)[5]) {
    fw::TView* button = panel_->FindSubviewById(fw::MakeID(id));
    ASSERT_NE(button, nullptr);
    panel_->RespondToEvent(fw::mButtonHit, button, nullptr);
  }
  ToolPoint LastPoint() { return tool_->Points()[tool_->clickedCount - 1]; }

  TMainDocument* doc_ = nullptr;
  TAppWindow* window_ = nullptr;
  TLayOut* layout_ = nullptr;
  TTool* tool_ = nullptr;
  fw::TWindow* toolBar_ = nullptr;
  fw::TView* strip_ = nullptr;
  fw::TView* monitor_ = nullptr;
  TInDialView* panel_ = nullptr;
  int alerts_ = 0;
  std::int16_t lastAlert_ = 0;
};

// ---- Where the panel sits ------------------------------------------------------------------

// Every view of the tree lies inside its superview's extent: nothing of the
// panel is cut off by the strip it sits in.
void ExpectInsideSuperviews(fw::TView* view) {
  for (fw::TView* sub : view->GetSubViews()) {
    const fw::VRect f = sub->GetFrame();
    const fw::VPoint size = view->GetSize();
    EXPECT_TRUE(f.top >= 0 && f.left >= 0 && f.bottom <= size.v && f.right <= size.h)
        << "view " << sub->GetIdentifier() << " outside its superview";
    ExpectInsideSuperviews(sub);
  }
}

// The panel is made hidden into the tool bar's strip of the monitor, right
// of the monitor and as high as the strip; the View menu's command shows
// and hides it there, and a hidden strip hides it from the tracking.
TEST_F(InDialViewTest, ThePanelSitsInTheToolBarBesideTheMonitor) {
  EXPECT_EQ(panel_->GetWindow(), toolBar_);
  EXPECT_EQ(panel_->GetSuperView(), strip_);
  EXPECT_FALSE(panel_->IsShown());
  EXPECT_EQ(ShownInDialView(), nullptr);
  EXPECT_EQ(MakeInDialView(strip_), panel_) << "one panel for the run";
  const fw::VRect frame = panel_->GetFrame();
  EXPECT_GE(frame.left, monitor_->GetFrame().right);
  ExpectInsideSuperviews(strip_);

  app_.GetTarget()->HandleMenuCommand(kNumericEntryPanelCommand);
  Settle();
  ASSERT_EQ(ShownInDialView(), panel_);
  EXPECT_EQ(panel_->toolHandler, doc_->toolHandler);
  // As wide as the screen, as the program lays the tool bar out.
  toolBar_->ResizeTo(fw::VPoint{toolBar_->GetSize().v, 1024});
  WriteScreen("in_dial_view_tool_bar.png");
  strip_->Show(false, true);
  EXPECT_EQ(ShownInDialView(), nullptr);
  strip_->Show(true, true);
  EXPECT_EQ(ShownInDialView(), panel_);
  // A click into a field gives it the keys, though the tool bar is never
  // the active window: typed digits land in the field, not in the drawing.
  toolBar_->ResizeTo(fw::VPoint{toolBar_->GetSize().v, 1024});
  Settle();
  auto* field = panel_->FindSubviewById(kField1);
  ASSERT_NE(field, nullptr);
  const fw::VPoint at =
      toolBar_->GetLocation() + field->LocalToWindow(fw::VPoint{field->GetSize().v / 2, 8});
  app_.SetTarget(doc_);
  host_->AdvanceTicks(120);
  host_->MouseDown(at.h, at.v, 0, 1);
  host_->MouseUp(at.h, at.v);
  Settle();
  auto* typing = dynamic_cast<fw::TDialogTEView*>(app_.GetTarget());
  ASSERT_NE(typing, nullptr) << "the drawing kept the keys";
  EXPECT_EQ(typing->GetOwner(), field);
  // The bar's menu preparation leaves the keys with the field.
  if (auto* bar = dynamic_cast<TToolBarWindow*>(toolBar_)) bar->PrepareMenus();
  EXPECT_EQ(app_.GetTarget(), typing);
  // The command hides it again from wherever the keys are; the drawing
  // takes them back.
  app_.GetTarget()->HandleMenuCommand(kNumericEntryPanelCommand);
  Settle();
  EXPECT_EQ(ShownInDialView(), nullptr);
  EXPECT_FALSE(panel_->IsShown());
  EXPECT_EQ(app_.GetTarget(), static_cast<fw::TEventHandler*>(window_->workView))
      << "the drawing window's commands are in reach again";
}

// ---- What the panel shows -----------------------------------------------------------------

struct ShowCase {
  const char* name;
  std::vector<ToolPoint> clicked;
  ToolPoint moving;
  bool provisional;
  std::int16_t form;
  std::int16_t mode;
  bool fromPrevious;
  // The measured values.
  double h, v, length;
  double angle;
  bool relativeCaptions;  // ∆ before the axis captions
  bool relativeDimmed;
};

TEST_F(InDialViewTest, ShowsTheSegmentAsComponentsOrLengthAndAngle) {
  const ShowCase cases[] = {
      // Components keep their fractions: the world unit is the metre, and
      // most lengths of a drawing lie below one.
      {"none_absolute",
       {},
       {5.5, 10.9},
       false,
       1,
       1,
       false,
       10.9,
       5.5,
       std::hypot(10.9, 5.5),
       0,
       false,
       true},
      {"negative",
       {},
       {-5.5, -10.9},
       false,
       1,
       1,
       false,
       -10.9,
       -5.5,
       std::hypot(10.9, 5.5),
       0,
       false,
       true},
      // Relative without a point to measure from: from the origin.
      {"none_relative",
       {},
       {5.5, 10.9},
       false,
       1,
       2,
       false,
       10.9,
       5.5,
       std::hypot(10.9, 5.5),
       0,
       false,
       true},
      {"one_relative",
       {{1, 2}},
       {4.9, 12.95},
       false,
       1,
       2,
       false,
       10.95,
       3.9,
       std::hypot(10.95, 3.9),
       0,
       true,
       false},
      {"one_absolute",
       {{1, 2}},
       {4.9, 12.95},
       false,
       1,
       1,
       false,
       12.95,
       4.9,
       std::hypot(12.95, 4.9),
       0,
       false,
       false},
      // A tenth of a millimetre still counts.
      {"small_relative",
       {{1, 2}},
       {1.0001, 2.05},
       false,
       1,
       2,
       false,
       0.05,
       0.0001,
       std::hypot(0.05, 0.0001),
       0,
       true,
       false},
      // The provisional point is the end; only it is there: from the origin.
      {"one_provisional_relative",
       {{4, 10}},
       {9, 9},
       true,
       1,
       2,
       false,
       10,
       4,
       std::hypot(10, 4),
       0,
       false,
       true},
      {"two_provisional_relative",
       {{1, 1}, {3, 7}},
       {9, 9},
       true,
       1,
       2,
       false,
       6,
       2,
       std::hypot(6, 2),
       0,
       true,
       false},
      {"polar_absolute", {}, {0, -10}, false, 2, 1, false, -10, 0, 10, kPi, false, true},
      // Straight down the v axis from the h axis.
      {"polar_one_point_from_previous",
       {{0, 0}},
       {10, 0},
       false,
       2,
       2,
       true,
       0,
       10,
       10,
       kPi / 2,
       false,
       false},
      // Against the previous segment the angle is below 0: 2π is added.
      {"polar_negative_plus_two_pi",
       {{0, 0}, {0, 10}},
       {10, 10},
       false,
       2,
       2,
       true,
       0,
       10,
       10,
       3 * kPi / 2,
       false,
       false},
      {"polar_two_points_plain",
       {{0, 0}, {0, 10}},
       {10, 10},
       false,
       2,
       2,
       false,
       0,
       10,
       10,
       kPi / 2,
       false,
       false},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.name);
    panel_->form = c.form;
    panel_->referenceMode = c.mode;
    panel_->angleFromPrevious = c.fromPrevious ? 1 : 0;
    tool_->ResetClicks();
    ToolPoint* p = tool_->Points();
    for (std::size_t i = 0; i < c.clicked.size(); ++i) p[i] = c.clicked[i];
    p[c.clicked.size()] = c.moving;
    tool_->clickedCount = std::int16_t(c.clicked.size());
    doc_->toolHandler->provisionalPoint = c.provisional ? 1 : 0;
    panel_->Show(true, true);
    EXPECT_NEAR(panel_->hComponent, c.h, 1e-12);
    EXPECT_NEAR(panel_->vComponent, c.v, 1e-12);
    EXPECT_NEAR(panel_->length, c.length, 1e-12);
    EXPECT_EQ(RelativeDimmed(), c.relativeDimmed);
    if (c.form == 2) {
      EXPECT_NEAR(panel_->angle, c.angle, 1e-12);
      EXPECT_EQ(Text(kField1), Length(c.length));
      EXPECT_EQ(Text(kField2), Angle(c.angle));
      EXPECT_EQ(Text(kCaption1), "D:");
      EXPECT_EQ(Text(kCaption2), "Ang:");
    } else {
      EXPECT_EQ(Text(kField1), Length(c.h));
      EXPECT_EQ(Text(kField2), Length(c.v));
      const std::string prefix = c.relativeCaptions ? kDelta : "";
      EXPECT_EQ(Text(kCaption1), prefix + layout_->axisLabels[0].Str());
      EXPECT_EQ(Text(kCaption2), prefix + layout_->axisLabels[1].Str());
    }
  }
}

TEST_F(InDialViewTest, ControlsChangeTheFormAndModeAndTheMouseRefreshesTheFields) {
  // The View menu's command shows the panel for the front drawing.
  app_.GetTarget()->HandleMenuCommand(kNumericEntryPanelCommand);
  Settle();
  ASSERT_EQ(ShownInDialView(), panel_);
  EXPECT_EQ(panel_->toolHandler, doc_->toolHandler);
  SetPoints({{1, 1}}, {4, 5}, false);
  panel_->SelectRadioIndexById(fw::MakeID("AbRe"), 2);
  panel_->SetCheckById(fw::MakeID("CaPo"), true);
  panel_->RespondToEvent(fw::mCheckBoxHit, panel_->FindSubviewById(fw::MakeID("CaPo")), nullptr);
  EXPECT_FALSE(RelativeDimmed()) << "the tool has a point to measure from now";
  EXPECT_EQ(panel_->form, TInDialView::kPolar);
  EXPECT_EQ(panel_->referenceMode, TInDialView::kRelative);
  EXPECT_DOUBLE_EQ(panel_->length, 5);
  EXPECT_EQ(Text(kCaption1), "D:");
  auto* angleBox = dynamic_cast<fw::TControl*>(panel_->FindSubviewById(fw::MakeID("AnRe")));
  ASSERT_NE(angleBox, nullptr);
  EXPECT_FALSE(angleBox->IsDimmed()) << "the angle option is for the polar form";

  // A mouse move in the drawing: the panel follows it, not the monitor.
  tb::Point at = layout_->LayOutWorldToScreenPoint({1 + 30, 1 + 40});
  doc_->toolHandler->MouseMoved(at);
  EXPECT_NEAR(panel_->length, 50, 1);

  panel_->SetCheckById(fw::MakeID("CaPo"), false);
  panel_->RespondToEvent(fw::mCheckBoxHit, panel_->FindSubviewById(fw::MakeID("CaPo")), nullptr);
  EXPECT_TRUE(angleBox->IsDimmed());
  EXPECT_EQ(Text(kCaption1), kDelta + layout_->axisLabels[0].Str());
  WriteScreen("in_dial_view_cartesian.png");
  panel_->SetCheckById(fw::MakeID("CaPo"), true);
  panel_->RespondToEvent(fw::mCheckBoxHit, panel_->FindSubviewById(fw::MakeID("CaPo")), nullptr);
  WriteScreen("in_dial_view_polar.png");
  ToggleInDialView(doc_->toolHandler);
  EXPECT_EQ(ShownInDialView(), nullptr);
}

// ---- Entering points ---------------------------------------------------------------------

TEST_F(InDialViewTest, AbsoluteZeroLandsOnTheUserOrigin) {
  layout_->originPoint[0] = 3;
  layout_->originPoint[1] = 4;
  const RealPair origin = layout_->LayOutOriginOnPlane();
  ASSERT_FALSE(origin.first == 0 && origin.second == 0);
  SetPoints({}, {9, 9}, false);
  panel_->referenceMode = TInDialView::kAbsolute;
  panel_->form = TInDialView::kCartesian;
  Type(kField1, "0");
  Type(kField2, "0");
  Press("Entr");
  ASSERT_EQ(tool_->clickedCount, 1);
  EXPECT_EQ(LastPoint(), (ToolPoint{origin.first, origin.second}));
}

struct EnterCase {
  const char* name;
  std::vector<ToolPoint> clicked;
  bool provisional;
  std::int16_t form;
  std::int16_t mode;
  bool fromPrevious;
  const char* first;
  const char* second;
  std::int16_t countAfter;
  ToolPoint last;
};

TEST_F(InDialViewTest, EnterAddsThePointAsIfClicked) {
  const EnterCase cases[] = {
      {"cartesian_absolute", {}, false, 1, 1, false, "10.9", "-5", 1, {-5, 10.9}},
      {"cartesian_relative", {{1, 2}}, false, 1, 2, false, "10", "5", 2, {6, 12}},
      // Relative with no point yet: from the origin, as absolute.
      {"relative_without_point", {}, false, 1, 2, false, "10", "5", 1, {5, 10}},
      // The provisional point is replaced, not added to.
      {"provisional_replaced", {{1, 2}, {7, 7}}, true, 1, 2, false, "3", "4", 2, {5, 5}},
      {"polar_relative", {{1, 2}}, false, 2, 2, false, "10", "90", 2, {11, 2}},
      // Below a metre: 0.1 at 30 degrees from the last point, and 1 at 30
      // degrees from the origin.
      {"polar_relative_short",
       {{1, 2}},
       false,
       2,
       2,
       false,
       "0.1",
       "30",
       2,
       {1.05, 2 + 0.1 * std::cos(kPi / 6)}},
      {"polar_absolute", {}, false, 2, 1, false, "1", "30", 1, {0.5, std::cos(kPi / 6)}},
      // 90 degrees from the previous segment, which points back along h.
      {"polar_from_previous", {{0, 0}, {0, 10}}, false, 2, 2, true, "10", "90", 3, {-10, 10}},
  };
  layout_->angleStyle = 0;
  for (const EnterCase& c : cases) {
    SCOPED_TRACE(c.name);
    tool_->ResetClicks();
    ToolPoint* p = tool_->Points();
    for (std::size_t i = 0; i < c.clicked.size(); ++i) p[i] = c.clicked[i];
    tool_->clickedCount = std::int16_t(c.clicked.size());
    p[tool_->clickedCount] = {99, 99};
    doc_->toolHandler->provisionalPoint = c.provisional ? 1 : 0;
    panel_->form = c.form;
    panel_->referenceMode = c.mode;
    panel_->angleFromPrevious = c.fromPrevious ? 1 : 0;
    Type(kField1, c.first);
    Type(kField2, c.second);
    Press("Entr");
    ASSERT_EQ(tool_->clickedCount, c.countAfter);
    EXPECT_NEAR(LastPoint().v, c.last.v, 1e-9);
    EXPECT_NEAR(LastPoint().h, c.last.h, 1e-9);
    EXPECT_EQ(tool_->Points()[tool_->clickedCount], LastPoint()) << "and the moving point";
    EXPECT_EQ(doc_->toolHandler->provisionalPoint, 0);
    EXPECT_EQ(doc_->toolHandler->CurrentTool(), tool_) << "'Entr' finishes nothing";
  }
}

// A typed point is taken as a click: a transform tool whose first point is
// typed works on the selection as it stands then, and says so when nothing
// is selected.
TEST_F(InDialViewTest, TransformToolsTakeTheSelectionAtTheirFirstTypedPoint) {
  std::vector<std::string> alerts;
  const AlertPresenter previous = SetAlertPresenter([&alerts](const AlertRequest& r) {
    alerts.push_back(r.message);
    return std::int16_t{1};
  });
  TToolHandler& tools = *doc_->toolHandler;
  TLayerHandler& space = *doc_->currentSpace;
  TTool& rectangle = *tools.FindToolById(1860);
  // The typed axis or displacement runs from (0, 0) to 10 along v.
  struct Case {
    const char* name;
    std::int16_t command;
    bool selected;
    int added;
    ToolPoint low, high;  // the bounds of the last element afterwards
  };
  const Case cases[] = {
      {"move", 2300, true, 0, {11, 1}, {12, 3}},
      {"copy", 2301, true, 1, {11, 1}, {12, 3}},
      {"mirror", 2710, true, 0, {1, -3}, {2, -1}},
      {"mirrored copy", 2711, true, 1, {1, -3}, {2, -1}},
      {"mirror with nothing selected", 2710, false, 0, {1, 1}, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.clear();
    space.DeselectAll(true);
    const ToolPoint corners[2] = {{1, 1}, {2, 3}};
    ASSERT_TRUE(rectangle.AddElementFromPoints(corners, 2, c.selected, tb::Str31("r")));
    const std::int32_t before = space.list2D->ElementCount();
    ASSERT_TRUE(tools.SelectToolById(c.command, 0));
    tool_ = tools.CurrentTool();
    panel_->form = TInDialView::kCartesian;
    panel_->referenceMode = TInDialView::kAbsolute;
    Type(kField1, "0");
    Type(kField2, "0");
    PressReturn();
    panel_->referenceMode = TInDialView::kRelative;
    Type(kField1, "0");
    Type(kField2, "10");
    PressReturn();
    Settle();
    EXPECT_EQ(alerts.size(), c.selected ? 0u : 1u);
    ASSERT_EQ(space.list2D->ElementCount(), before + c.added);
    const RealRect last =
        ElementBounds(*ElementHeader(space.list2D->ElementAt(before + c.added - 1)));
    EXPECT_NEAR(last.minFirst, c.low.v, 1e-9);
    EXPECT_NEAR(last.minSecond, c.low.h, 1e-9);
    EXPECT_NEAR(last.maxFirst, c.high.v, 1e-9);
    EXPECT_NEAR(last.maxSecond, c.high.h, 1e-9);
  }
  SetAlertPresenter(previous);
}

TEST_F(InDialViewTest, ReturnBelowTheMinimumKeepsCollectingAndAtItFinishes) {
  gPreferences.returnToTool = 1;
  const std::int32_t before = doc_->currentSpace->list2D->ElementCount();
  SetPoints({}, {0, 0}, false);
  Type(kField1, "2");
  Type(kField2, "1");
  PressReturn();
  EXPECT_EQ(tool_->clickedCount, 1) << "one point of two: the tool keeps collecting";
  EXPECT_EQ(doc_->currentSpace->list2D->ElementCount(), before);
  Type(kField1, "8");
  Type(kField2, "3");
  PressReturn();
  Settle();
  EXPECT_EQ(doc_->currentSpace->list2D->ElementCount(), before + 1) << "the second finishes";
  EXPECT_EQ(tool_->clickedCount, 0);
}

TEST_F(InDialViewTest, OkWithoutAProvisionalPointOnlyClosesWithOneItIsReplaced) {
  SetPoints({{1, 1}}, {5, 5}, false);
  Type(kField1, "3");
  Type(kField2, "3");
  Press("ok  ");
  EXPECT_EQ(tool_->clickedCount, 1);
  EXPECT_EQ(LastPoint(), (ToolPoint{1, 1}));

  SetPoints({{1, 1}, {2, 2}}, {5, 5}, true);
  panel_->referenceMode = TInDialView::kRelative;
  panel_->form = TInDialView::kCartesian;
  Press("ok  ");
  EXPECT_EQ(tool_->clickedCount, 2);
  EXPECT_EQ(LastPoint(), (ToolPoint{4, 4}));
  EXPECT_EQ(doc_->toolHandler->provisionalPoint, 0);
}

TEST_F(InDialViewTest, AFieldThatIsNoNumberAddsNoPoint) {
  const struct {
    const char* first;
    const char* second;
    std::int16_t code;
  } cases[] = {
      {"abc", "1", fw::kNotANumber}, {"1", "", fw::kValueEmpty}, {" ", "2", fw::kValueEmpty}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    SetPoints({{1, 1}}, {5, 5}, false);
    alerts_ = 0;
    Type(kField1, c.first);
    Type(kField2, c.second);
    PressReturn();
    EXPECT_EQ(alerts_, 1) << "the field's validation alert shows";
    EXPECT_EQ(lastAlert_, c.code);
    EXPECT_EQ(tool_->clickedCount, 1);
    EXPECT_EQ(LastPoint(), (ToolPoint{1, 1}));
  }
}

TEST_F(InDialViewTest, APanelWhoseDrawingClosedHasNoTool) {
  TMainDocument& other = NewDocument("Other");
  panel_->FollowToolHandler(other.toolHandler);
  EXPECT_EQ(panel_->toolHandler, other.toolHandler);
  app_.DiscardQueuedCommandsFor(&other);
  other.CloseAllWindows();
  documents_.pop_back();
  other.Free();
  Type(kField1, "1");
  Type(kField2, "1");
  EXPECT_FALSE(panel_->EnterPoint());
  EXPECT_EQ(panel_->toolHandler, nullptr);
}

}  // namespace
}  // namespace views_test

namespace views_test {
namespace {

// Return typed into the panel's field, as the program's event loop takes
// it, enters the point.
TEST_F(InDialViewTest, ReturnTypedInTheFieldEntersThePoint) {
  app_.GetTarget()->HandleMenuCommand(kNumericEntryPanelCommand);
  Settle();
  ASSERT_EQ(ShownInDialView(), panel_);
  SetPoints({{1, 1}}, {5, 5}, false);
  panel_->referenceMode = TInDialView::kRelative;
  Type(kField1, "4");
  Type(kField2, "2");
  // The field is the target, as after a click into it (which also makes
  // its window the active one, whatever window an earlier test left so).
  panel_->FocusFieldById(kField1);
  auto* field = dynamic_cast<fw::TEditText*>(panel_->FindSubviewById(kField1));
  ASSERT_TRUE(field && field->GetFloatingTextView());
  app_.SetTarget(field->GetFloatingTextView());
  host_->Key(host::kVK_Return);
  tb::EventRecord ev;
  for (int i = 0; i < 20 && tb::GetNextEvent(tb::everyEvent, &ev); ++i) app_.DispatchEvent(ev);
  for (int i = 0; i < 5 && app_.QueuedCommandCount() > 0; ++i) app_.PerformQueuedCommands();
  // Two points: the polyline has its minimum and finishes.
  EXPECT_EQ(doc_->currentSpace->list2D->ElementCount(), 1);
}

}  // namespace
}  // namespace views_test
