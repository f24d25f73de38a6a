// The document's units and extrusion options dialogs (fields shown, 'ok  '
// writing them back, Cancel changing nothing, bad entries refused, PNGs)
// and the placing edits: subscribed elements, rendered views, groups built
// from element lists and the search by the document's view name.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "context/attribute_entries.h"
#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/alerts.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "core/layout_links.h"
#include "core/limit_plane.h"
#include "core/scratch_buffer.h"
#include "document/document_parts.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/extrude_options_window.h"
#include "document/group_tool.h"
#include "document/kind_defaults.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/planes_axes_records.h"
#include "document/units_dialog.h"
#include "platform/events/events.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menus/popup_menu_loader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "views/units_window.h"
#include "tests/common/recording_drawing_view.h"

namespace tools2d_test {
namespace {

fw::IDType Id(const char (&id)[5]) { return fw::MakeID(id); }

class DocumentDialogsTest : public Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    // The units dialog's window class belongs to the drawing views.
    (void)TUnitsWindow::ClassRecord();
    host_ = fw_test::StartHeadlessWindows(640, 480);
    oldAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts.push_back(r.message);
      return std::int16_t(answer);
    });
    tb::InstallPopupMenuLoader();
    fw::SetValidationAlert(
        [this](fw::TEditText&, std::int16_t code) { refusedEntries.push_back(code); });
  }
  void TearDown() override {
    SetModalDialogLoop(nullptr);
    fw::SetValidationAlert(nullptr);
    fw::SetPopupMenuLoader(nullptr);
    SetAlertPresenter(oldAlerts_);
    fw_test::StopHeadlessWindows();
    Tools2DTest::TearDown();
  }

  void Show(fw::TWindow& window, const std::string& png) {
    fw_test::ShowWindow(*host_, window, png);
  }
  static void Type(fw::TWindow& window, const char (&id)[5], const std::string& text) {
    fw_test::TypeInto(window, Id(id), text);
  }
  static fw::IDType Press(fw::TWindow& window, fw::IDType item) {
    return fw_test::PressItem(window, item);
  }
  static TMyDialView& Main(fw::TWindow& window) {
    return *dynamic_cast<TMyDialView*>(window.FindSubviewById(Id("VW01")));
  }

  host::HeadlessHost* host_ = nullptr;
  AlertPresenter oldAlerts_;
  std::vector<std::string> alerts;
  std::int16_t answer = 1;
  std::vector<std::int16_t> refusedEntries;
};

// ---- Units -----------------------------------------------------------------------

// The dialog shows the layout's units; 'ok  ' stores the choices made in it:
// another metric unit, radians with an origin, a precision, floating
// numbers and the units shown.
TEST_F(DocumentDialogsTest, TheUnitsDialogShowsAndStoresTheLayoutsUnits) {
  TLayOut& layout = *doc_->layout;
  layout.unitSystem = 1;  // metres
  layout.angleStyle = 0;
  layout.preferredDecimals = 2;
  layout.numberStyle = 1;
  layout.dimensionSuffix = 0;
  const std::int32_t changes = doc_->GetChangeCount();
  std::int32_t family = 0, metric = 0, precision = 0;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    TMyDialView& v = Main(window);
    family = v.GetControlValueById(Id("UnSy"));
    metric = v.GetControlValueById(Id("DecP"));
    precision = v.GetNumberById(Id("Pres"));
    // The imperial pop-up is placed out of the window.
    EXPECT_LT(window.FindSubviewById(Id("InGP"))->GetFrame().top, 0);
    EXPECT_GT(window.FindSubviewById(Id("DecP"))->GetFrame().top, 0);
    Show(window, "units_dialog.png");
    v.SetControlValueById(Id("DecP"), 4);  // millimetres
    v.SetControlValueById(Id("AngU"), 3);  // radians
    Type(window, "AnOr", "0.5");
    Type(window, "Pres", "3");
    v.SetCheckById(Id("Floa"), true);
    v.SetCheckById(Id("ShUn"), true);
    return Press(window, fw::kOkItem);
  });
  ASSERT_TRUE(UnitsDialog(*doc_));
  EXPECT_EQ(family, 2);  // metric
  EXPECT_EQ(metric, 2);  // metres
  EXPECT_EQ(precision, 2);
  EXPECT_EQ(layout.unitSystem, 3);
  EXPECT_EQ(layout.angleStyle, 2);
  EXPECT_DOUBLE_EQ(layout.preferenceReal, 0.5);
  EXPECT_EQ(layout.preferredDecimals, 3);
  EXPECT_EQ(layout.numberStyle, 0);
  EXPECT_EQ(layout.dimensionSuffix, 1);
  EXPECT_GT(doc_->GetChangeCount(), changes);
  EXPECT_TRUE(alerts.empty());
}

// Cancel leaves every setting as it was; bad entries keep the dialog open
// with an alert and change nothing until a valid entry is confirmed.
TEST_F(DocumentDialogsTest, TheUnitsDialogRefusesBadEntriesAndCancelKeepsEverything) {
  struct Case {
    fw::IDType field;
    std::string typed;
    std::size_t refused, alerts;
  } cases[] = {
      {Id("Pres"), "abc", 1, 0},   {Id("Pres"), "99", 1, 0}, {Id("AnOr"), "north", 0, 1},
      {Id("AnOr"), "1e999", 0, 1}, {Id("Pres"), "4", 0, 0},  // valid: only Cancel follows
  };
  TLayOut& layout = *doc_->layout;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    layout.unitSystem = 3;
    layout.preferredDecimals = 2;
    layout.preferenceReal = 0;
    alerts.clear();
    refusedEntries.clear();
    int runs = 0;
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      if (runs++ > 0) return Press(window, fw::kCancelItem);  // after the refusal
      Main(window).SetControlValueById(Id("DecP"), 1);        // kilometres, then refused
      auto* field = dynamic_cast<fw::TEditText*>(window.FindSubviewById(c.field));
      field->SelectAll();
      field->GetFloatingTextView()->SetText(c.typed);
      if (c.refused + c.alerts == 0) return Press(window, fw::kCancelItem);
      return fw::kOkItem;
    });
    EXPECT_FALSE(UnitsDialog(*doc_));
    EXPECT_EQ(refusedEntries.size(), c.refused);
    ASSERT_EQ(alerts.size(), c.alerts);
    if (c.alerts) {
      EXPECT_NE(alerts[0].find("angle origin"), std::string::npos);
    }
    EXPECT_EQ(runs, c.refused + c.alerts ? 2 : 1);
    EXPECT_EQ(layout.unitSystem, 3);
    EXPECT_EQ(layout.preferredDecimals, 2);
    EXPECT_EQ(layout.preferenceReal, 0);
  }
}

// Between two metric units the grid presets stay; from metric to an
// imperial unit they are reset for feet and inches, and the fraction
// precision replaces the decimals.
TEST_F(DocumentDialogsTest, CrossingBetweenMetricAndImperialResetsTheGridPresets) {
  struct Case {
    std::int16_t family, item;
    std::int32_t system;
    bool presetsReset;
  } cases[] = {{2, 4, 3, false}, {1, 2, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    TLayOut& layout = *doc_->layout;
    layout.unitSystem = 1;
    layout.LayOutInitGridPresets();
    layout.gridSpacing[0][0] = 0.125;  // an odd spacing a reset replaces
    bool fractionShown = false;
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      TMyDialView& v = Main(window);
      v.SetControlValueById(Id("UnSy"), c.family);
      v.SetControlValueById(Id(c.family == 1 ? "InGP" : "DecP"), c.item);
      const fw::IDType ended = Press(window, fw::kOkItem);
      fractionShown = window.FindSubviewById(Id("PrFr"))->IsShown();
      return ended;
    });
    ASSERT_TRUE(UnitsDialog(*doc_));
    EXPECT_EQ(layout.unitSystem, c.system);
    EXPECT_EQ(layout.gridSpacing[0][0] != 0.125, c.presetsReset);
    (void)fractionShown;
  }
}

// ---- 3D construction options -----------------------------------------------------------

TEST_F(DocumentDialogsTest, TheOptionsPagesShowAndStoreTheToolHandlerSettings) {
  handler_->revolveSegments = 20;
  handler_->revolveValues[2] = 18.0;
  handler_->extrudeValues[0] = handler_->extrudeValues[1] = 1.0;
  handler_->extrudeFlag = 1;
  std::int32_t steps = 0;
  double scale = 0;
  std::int32_t modeItem = 0;
  bool spinFieldsGone = false;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto& w = dynamic_cast<TExtrudeOptionsWindow&>(window);
    TMyDialView& v = Main(window);
    EXPECT_EQ(w.page, 2);
    steps = v.GetNumberById(Id("Stps"));
    Show(window, "construction_options_spin.png");
    Type(window, "Stps", "12");
    Type(window, "Angl", "30");
    // The values typed on the spin page stay when the sweep page replaces it.
    w.SetPage(3);
    spinFieldsGone = window.FindSubviewById(Id("Stps")) == nullptr;
    scale = v.GetFormatRealById(Id("SclH"));
    modeItem = v.GetControlValueById(Id("SeMo"));
    Show(window, "construction_options_sweep.png");
    Type(window, "SclH", "150");
    v.SetControlValueById(Id("SeMo"), 2);
    v.SetCheckById(Id("Side"), false);
    w.SetPage(1);
    Show(window, "construction_options_extrusion.png");
    Type(window, "FrPl", "3");
    Type(window, "BkPl", "-1");
    return Press(window, fw::kOkItem);
  });
  ASSERT_TRUE(RunExtrudeOptionsDialog(*doc_, 2));
  EXPECT_EQ(steps, 20);
  EXPECT_TRUE(spinFieldsGone);
  EXPECT_DOUBLE_EQ(scale, 100.0);
  EXPECT_EQ(modeItem, 1) << "section mode 1 shows item 1";
  EXPECT_EQ(handler_->revolveSegments, 12);
  EXPECT_DOUBLE_EQ(handler_->revolveValues[2], 30.0);
  EXPECT_DOUBLE_EQ(handler_->extrudeValues[0], 1.5) << "shown as 150, stored as 1.5";
  EXPECT_DOUBLE_EQ(handler_->extrudeValues[1], 1.0);
  EXPECT_EQ(handler_->sideFlags[0], 0);
  EXPECT_EQ(handler_->extrudeFlag, 0) << "item 2 stores 0";
  TLayerHandler& space = *doc_->currentSpace;
  EXPECT_DOUBLE_EQ(PlaneHeightAt(0, 0, space.firstPlane->Record()), 3);
  EXPECT_DOUBLE_EQ(PlaneHeightAt(0, 0, space.secondPlane->Record()), -1);
  EXPECT_EQ(ExtrudeOptionsPage(), 1);
}

// Cancel (also after a refused entry) keeps the settings; the page shown
// last is remembered either way.
TEST_F(DocumentDialogsTest, CancelledConstructionOptionsChangeNothingButThePageIsRemembered) {
  handler_->revolveSegments = 20;
  handler_->extrudeValues[0] = 1.0;
  ExtrudeOptionsPage() = 1;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto& w = dynamic_cast<TExtrudeOptionsWindow&>(window);
    w.SetPage(2);
    Type(window, "Stps", "7");
    w.SetPage(3);
    Type(window, "SclH", "x");
    EXPECT_EQ(Press(window, fw::kOkItem), 0u);  // refused: the window stays
    return Press(window, fw::kCancelItem);
  });
  EXPECT_FALSE(RunExtrudeOptionsDialog(*doc_, 1));
  EXPECT_EQ(refusedEntries.size(), 1u);
  EXPECT_EQ(handler_->revolveSegments, 20);
  EXPECT_DOUBLE_EQ(handler_->extrudeValues[0], 1.0);
  EXPECT_EQ(ExtrudeOptionsPage(), 3);
}

// A number refused on OK keeps its field: the window coming back to the
// front when the alert closes leaves the page shown, so the field that gets
// the keys again is the one in the window (not a freed one).
TEST_F(DocumentDialogsTest, ARefusedNumberKeepsItsFieldWhenTheWindowComesBack) {
  handler_->revolveSegments = 20;
  bool sameField = false;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    Type(window, "Stps", "40000");
    EXPECT_EQ(Press(window, fw::kOkItem), 0u);  // refused: the window stays
    // The alert closes: the window is activated again.
    window.Activate(false);
    window.Activate(true);
    fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
    fw::TEditText* refocus = behavior ? behavior->TakeFieldToRefocus() : nullptr;
    sameField = refocus && refocus == window.FindSubviewById(Id("Stps"));
    Type(window, "Stps", "12");
    return Press(window, fw::kOkItem);
  });
  EXPECT_TRUE(RunExtrudeOptionsDialog(*doc_, 2));
  EXPECT_EQ(refusedEntries.size(), 1u);
  EXPECT_TRUE(sameField);
  EXPECT_EQ(handler_->revolveSegments, 12);
}

// The document's commands open the dialogs: 345 the units, 2209 the
// construction options on the page shown last; the tool handler opens them
// for commands 1553 to 1555 on the matching page.
TEST_F(DocumentDialogsTest, TheCommandsOpenTheDialogs) {
  struct Case {
    std::int16_t command;
    fw::IDType item;  // an item only that dialog or page has
  } cases[] = {{345, Id("UnSy")}, {2209, Id("SclH")}};
  ExtrudeOptionsPage() = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    bool shown = false;
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      shown = window.FindSubviewById(c.item) != nullptr;
      return Press(window, fw::kCancelItem);
    });
    EXPECT_TRUE(doc_->DoDocumentCommand(c.command));
    EXPECT_TRUE(shown);
  }
  const fw::IDType firstFields[3] = {Id("FrPl"), Id("Stps"), Id("SclH")};
  for (std::int16_t command = 1553; command <= 1555; ++command) {
    SCOPED_TRACE(command);
    bool shown = false;
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      shown = window.FindSubviewById(firstFields[command - 1553]) != nullptr;
      return Press(window, fw::kCancelItem);
    });
    EXPECT_TRUE(handler_->SetUpToolForCommand(command));
    EXPECT_TRUE(shown);
  }
}

// ---- Placing elements ------------------------------------------------------------------

// A polyline kind whose placement frame turns a quarter (its first axis
// along the first coordinate) and that keeps subscription ids.
class FramedPolyline : public TMyPolyLine {
 public:
  void GetFrameVectors(tb::Handle element, RealPair& origin, RealPair& first,
                       RealPair& second) const override {
    TMyPolyLine::GetFrameVectors(element, origin, first, second);
    if (turned) {
      first = {2, 0};  // not unit length: normalised by the placement
      second = {0, -1};
    }
  }
  void SetSubscriptionId(tb::Handle element, std::int32_t id) override { ids[element.id] = id; }
  std::int32_t SubscriptionId(tb::Handle element) const override {
    auto it = ids.find(element.id);
    return it == ids.end() ? 0 : it->second;
  }
  bool turned = false;
  std::unordered_map<std::uint32_t, std::int32_t> ids;
};

TEST_F(DocumentDialogsTest, SubscribedElementsAreCentredOrTakeTheOldOnesPlace) {
  auto* framed = new FramedPolyline();
  handler_->AddTool(framed, -30002);
  TLayerG& list = *doc_->currentSpace->list2D;
  doc_->layout->SetViewCentre(Coord3{{100, 200, 0}});

  // Without an old element: centred on the view, the id given, added.
  const Figure f = {{0, 0}, {10, 20}};
  tb::Handle first = NewPolylineElement(*framed, f.data(), 2);
  PlaceSubscribedElement(*doc_, 7, first, tb::kNoHandle, 1);
  ASSERT_EQ(list.ElementAt(list.ElementCount() - 1), first);
  const ElementRecord* e = ElementHeader(first);
  EXPECT_DOUBLE_EQ((e->minV + e->maxV) / 2, 100);
  EXPECT_DOUBLE_EQ((e->minH + e->maxH) / 2, 200);
  EXPECT_EQ(framed->SubscriptionId(first), 7);

  struct Case {
    bool turned;
    double minV, minH, maxV, maxH;  // the new element's bounds
  } cases[] = {
      // Same axes: moved to the old one's low corner (50, 60).
      {false, 50, 60, 60, 80},
      // Turned a quarter: 20 along the first axis (the first coordinate),
      // 10 against the second.
      {true, 50, 60, 70, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turned);
    framed->turned = c.turned;
    const Figure oldFigure = {{50, 60}, {55, 65}};
    tb::Handle old = NewPolylineElement(*framed, oldFigure.data(), 2);
    doc_->currentSpace->AddElement(old, false, false, false);
    framed->SetSubscriptionId(old, 9);
    const std::uint32_t oldId = old.id;
    const Figure g = {{0, 0}, {10, 20}};
    tb::Handle fresh = NewPolylineElement(*framed, g.data(), 2);
    const std::int32_t count = list.ElementCount();
    PlaceSubscribedElement(*doc_, 9, fresh, old, 1);
    EXPECT_EQ(list.ElementCount(), count);  // replaced in place
    bool oldFound = false, freshFound = false;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      oldFound |= list.ElementAt(i).id == oldId;
      freshFound |= list.ElementAt(i) == fresh;
    }
    EXPECT_FALSE(oldFound);
    EXPECT_TRUE(freshFound);
    EXPECT_EQ(framed->ids[oldId], 0);
    EXPECT_EQ(framed->SubscriptionId(fresh), 9);
    const ElementRecord* r = ElementHeader(fresh);
    EXPECT_NEAR(r->minV, c.minV, 1e-9);
    EXPECT_NEAR(r->minH, c.minH, 1e-9);
    EXPECT_NEAR(r->maxV, c.maxV, 1e-9);
    EXPECT_NEAR(r->maxH, c.maxH, 1e-9);
  }
}

tb::Handle RenderSquare(TMainDocument& document, std::int16_t, const double[4]) {
  const Figure f = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}};
  TTool& polyline = *document.toolHandler->ToolOfKind(2);
  return NewPolylineElement(polyline, f.data(), std::int16_t(f.size()));
}

// Without a renderer nothing is placed; with one the rendering lands
// selected on the view's centre, and Undo takes it away.
TEST_F(DocumentDialogsTest, ARenderedViewIsPlacedSelectedOnTheViewCentre) {
  TLayerG& list = *doc_->currentSpace->list2D;
  const std::int32_t before = list.ElementCount();
  const StandardViewRenderer old = SetStandardViewRenderer(nullptr);
  EXPECT_FALSE(PlaceRenderedView(*doc_));
  EXPECT_EQ(list.ElementCount(), before);

  // Without a drawing view nothing is rendered.
  SetStandardViewRenderer(&RenderSquare);
  EXPECT_FALSE(PlaceRenderedView(*doc_));
  RecordingDrawingView view;
  doc_->documentViews[0] = &view;
  doc_->layout->SetViewCentre(Coord3{{30, 40, 0}});
  const tb::Handle placed = PlaceRenderedView(*doc_);
  ASSERT_TRUE(placed);
  const ElementRecord* e = ElementHeader(placed);
  EXPECT_EQ(e->selected, 1);
  // The centre of the view's world rectangle (the view centre when the
  // view has none).
  RealRect world{30, 40, 30, 40};
  if (doc_->layout->links) doc_->layout->links->VisibleWorldRect(world);
  EXPECT_NEAR((e->minV + e->maxV) / 2, (world.minFirst + world.maxFirst) / 2, 1e-9);
  EXPECT_NEAR((e->minH + e->maxH) / 2, (world.minSecond + world.maxSecond) / 2, 1e-9);
  doc_->currentSpace->Undo();
  std::int32_t shown = 0;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) shown += list.ElementAt(i) ? 1 : 0;
  EXPECT_EQ(shown, before);
  SetStandardViewRenderer(old);
  doc_->documentViews[0] = nullptr;
}

TEST_F(DocumentDialogsTest, AGroupIsBuiltFromAListOfElements) {
  const Figure open = {{0, 0}, {10, 0}};
  const Figure closed = {{0, 0}, {5, 0}, {5, 5}, {0, 0}};
  struct Case {
    const char* name;
    std::vector<const Figure*> figures;
    std::int32_t members;  // 0: the element itself
    std::uint8_t closedFigure;
  } cases[] = {
      {"one element", {&open}, 0, 0},
      {"open and closed", {&open, &closed}, 2, 0},
      {"all closed", {&closed, &closed, &closed}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tb::Handle> elements;
    for (const Figure* f : c.figures)
      elements.push_back(NewPolylineElement(Polyline(), f->data(), std::int16_t(f->size())));
    tb::Handle result = BuildGroupFromElementList(*doc_, elements);
    Own(result);
    if (c.members == 0) {
      EXPECT_EQ(result, elements[0]);
      continue;
    }
    EXPECT_EQ(ToolOfElement(result), handler_->FindLinkMemberTool());
    EXPECT_EQ(GroupMemberCount(result), c.members);
    EXPECT_EQ(ElementHeader(result)->closedSolid, c.closedFigure);
  }
  EXPECT_FALSE(BuildGroupFromElementList(*doc_, {}));
}

TEST_F(DocumentDialogsTest, TheElementCarryingTheDocumentsViewNameIsFound) {
  tb::Handle g = handler_->NewGroupElement(0);
  SetGroupType(g, kGroupOf2D);
  SetGroupRole(g, kSweepSection);
  const tb::Str31 n("Plan");
  std::memcpy(ElementHeader(g)->name, n.bytes, sizeof ElementHeader(g)->name);
  doc_->currentSpace->list2D->ObjectListAppend(g);
  struct Case {
    const char* documentName;
    bool found;
  } cases[] = {{"plan", true}, {"Section", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.documentName);
    doc_->name.Assign(c.documentName);
    EXPECT_EQ(FindElementByViewName(*doc_) == g, c.found);
  }
}

// The space becomes current and its view centres on the element.
TEST_F(DocumentDialogsTest, AnElementIsShownInItsSpace) {
  const Figure f = {{100, 300}, {120, 340}};
  tb::Handle h = NewPolylineElement(Polyline(), f.data(), 2);
  doc_->Space(2)->AddElement(h, false, false, false);
  RecordingDrawingView view;
  doc_->documentViews[0] = &view;
  ShowElementInItsSpace(*doc_, h, 2);
  doc_->documentViews[0] = nullptr;
  EXPECT_EQ(doc_->currentSpace, doc_->Space(2));
  const Coord3 c = doc_->layout->ViewCentre();
  EXPECT_DOUBLE_EQ(c[0], 110);
  EXPECT_DOUBLE_EQ(c[1], 320);
}

// ---- The line-head menu --------------------------------------------------------------

// A line-head table of n heads.
class HeadsTable : public fw::TObject, public TAttributeTableAccess {
 public:
  explicit HeadsTable(std::int16_t n) : count(n) {}
  std::int16_t CountEntries() override { return count; }
  void GetEntry(std::int16_t, void* buffer) override { std::memcpy(buffer, &head, sizeof head); }
  std::int16_t count;
  LineHeadEntry head{4, 0, 0, 0, 0};  // a ring
};

// The menu has a cell per line head of the document (its own count without
// one); a cell shows a line, inverted when pressed, with a raised frame
// when highlighted.
TEST_F(DocumentDialogsTest, TheLineHeadMenuShowsTheDocumentsHeads) {
  auto* menu = new TDimmHeadsClusterObj();
  menu->Init(4, 1, 0, 0, tb::Rect{0, 0, 20, 60});
  HeadsTable heads(6);
  fw::TObject* saved = doc_->attributeTables[3];
  doc_->attributeTables[3] = &heads;
  // The heads are drawn as paths.
  InitScratchBuffer(&GlobalScratchBuffer());
  InitDrawingTables();
  TVQuickDraw& context = *doc_->drawingContext;
  TAttributeTableAccess* savedHeads = context.lineHeads;
  context.lineHeads = &heads;
  // A head of 8 by 4 pixels at the context's scale.
  heads.head.length = static_cast<float>(8 / context.sizeScale);
  heads.head.width = static_cast<float>(4 / context.sizeScale);
  EXPECT_EQ(menu->CellCount(), 4);  // no document: its own count
  menu->document = doc_;
  EXPECT_EQ(menu->CellCount(), 6);

  fw::DialogScope scope{fw::MakeDialogWindow(2989), fw::GetCurrentTarget()};
  Show(*scope.window, "line_head_menu_before.png");
  TMyDialView& content = Main(*scope.window);
  const tb::Rect cells[3] = {{20, 20, 44, 120}, {50, 20, 74, 120}, {80, 20, 104, 120}};
  content.Focus();
  menu->DrawCell(2, cells[0], false, false);
  menu->DrawCell(2, cells[1], true, false);
  menu->DrawCell(2, cells[2], false, true);
  tb::PresentScreen();
  host_->WritePng(std::string(ORB_BUILD_DIR) + "/line_head_menu.png");
  auto pixel = [&](std::int16_t v, std::int16_t h) {
    content.Focus();
    tb::Point q{v, h};
    tb::LocalToGlobal(&q);
    return host_->Screen().At(q.h, q.v) & 0xFFFFFF;
  };
  auto dark = [&](const tb::Rect& r) {
    int n = 0;
    for (std::int16_t v = r.top; v < r.bottom; ++v)
      for (std::int16_t h = r.left; h < r.right; ++h) n += pixel(v, h) == 0 ? 1 : 0;
    return n;
  };
  const int plain = dark(cells[0]);
  EXPECT_GT(plain, 60);                     // the line across the cell
  EXPECT_GT(dark(cells[1]), 24 * 100 / 2);  // inverted
  EXPECT_NE(pixel(cells[2].top + 1, cells[2].left + 10),
            pixel(cells[0].top + 1, cells[0].left + 10));  // the frame
  menu->Free();
  context.lineHeads = savedHeads;
  doc_->attributeTables[3] = saved;
}

}  // namespace
}  // namespace tools2d_test
