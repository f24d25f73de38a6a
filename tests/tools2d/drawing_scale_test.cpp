// The drawing scale: the text-size check, the change of scale with and
// without texts and symbols following it, undo, the scale dialog (typed,
// zero, refused entries, PNG), and the edits of several elements: linking
// open paths into polylines and finishing a tool with options.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "context/attribute_entries.h"
#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "document/command_hooks.h"
#include "document/drawing_scale.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/xref_edits.h"
#include "geometry/engine_tolerance.h"
#include "platform/events/events.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menus/popup_menu_loader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/one_line_text.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "views/output_setup_view.h"

namespace tools2d_test {
namespace {

constexpr std::int16_t kBuiltInHeads = 2;

// A line-head table of two built-in heads and one user head.
class ScaleHeadsTable : public fw::TObject, public TAttributeTableAccess {
 public:
  ScaleHeadsTable() {
    for (int i = 0; i < 3; ++i) heads[i] = LineHeadEntry{1, 0, 0, 2.0f + i, 4.0f + i};
  }
  std::int16_t CountEntries() override { return 3; }
  void GetEntry(std::int16_t n, void* buffer) override {
    std::memcpy(buffer, &heads[n - 1], sizeof(LineHeadEntry));
  }
  std::int16_t BuiltInEntryCount() override { return kBuiltInHeads; }
  void SetEntry(std::int16_t n, const void* buffer) override {
    std::memcpy(&heads[n - 1], buffer, sizeof(LineHeadEntry));
  }
  LineHeadEntry heads[3];
};

// A polyline kind whose build fails for want of memory.
class FailingPolyline : public TMyPolyLine {
 public:
  tb::Handle BuildResult() override {
    tb::Failure(tb::kMemFullErr);
    return tb::kNoHandle;
  }
};

// Records what the document asks of the tool framework.
class FinishHooks : public DocumentCommandHooks {
 public:
  struct Call {
    bool finish;
    std::uint8_t option1, option2;
  };
  std::vector<Call> calls;
  bool SelectToolById(TToolHandler&, std::int16_t, std::int16_t) override { return false; }
  void FinishTool(TToolHandler& t) override {
    calls.push_back({true, t.finishOptions[0], t.finishOptions[1]});
  }
  void CancelTool(TToolHandler& t, bool) override {
    calls.push_back({false, 0, 0});
    t.numericEntryOpen = 0;
  }
  bool HasCurrentWorkView(TMainDocument&) override { return true; }
  bool Has3DView(TMainDocument&) override { return false; }
  bool Is3DViewShown(TMainDocument&) override { return false; }
  void ViewCommand(TMainDocument&, bool, std::int16_t) override {}
  void MakeCurrentView(TMainDocument&, bool) override {}
  bool TextEditorActive(TMainDocument&) override { return false; }
  void CommitTextEditing(TMainDocument&) override {}
  void RestyleTextEditor(TMainDocument&, std::int16_t, std::int32_t) override {}
  void SetTextEditorJustification(TMainDocument&, std::int16_t) override {}
  void RedrawWorkView(TMainDocument&) override {}
  TVrelCommand* NewAttributesCommand(TMainDocument&, std::int16_t) override { return nullptr; }
  std::int32_t ColourEntryRGB(TMainDocument&, std::int16_t) override { return 0; }
  void PostToolAction(TMainDocument&, std::int16_t, const double[4]) override {}
};

class DrawingScaleTest : public Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(640, 480);
    oldAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts.push_back(r.message);
      if (answers.empty()) return std::int16_t(1);
      const std::int16_t a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
    tb::InstallPopupMenuLoader();
    fw::SetValidationAlert(
        [this](fw::TEditText&, std::int16_t code) { refusedEntries.push_back(code); });
    text_ = dynamic_cast<TOneLineTextTool*>(handler_->ToolOfKind(35));
    ASSERT_NE(text_, nullptr);
    savedHeads_ = doc_->attributeTables[3];
    doc_->attributeTables[3] = &heads_;
    doc_->layout->drawingScale = 100;
    small_ = AddText(4);
    large_ = AddText(12);
  }
  void TearDown() override {
    doc_->attributeTables[3] = savedHeads_;
    SetModalDialogLoop(nullptr);
    fw::SetValidationAlert(nullptr);
    fw::SetPopupMenuLoader(nullptr);
    SetAlertPresenter(oldAlerts_);
    fw_test::StopHeadlessWindows();
    Tools2DTest::TearDown();
  }

  // A one-line text of that size, stored in the current space.
  tb::Handle AddText(std::int16_t size) {
    tb::OwnedHandle h(tb::NewHandleClear(510));
    text_->InitElementStyle(h.get());
    TextElement& t = *TextRecord(h.get());
    t.header.pointCount = 2;
    t.start = Point2DRecord{0, 0, 0};
    t.direction = Point2DRecord{0, 1, 0};
    t.pointSize = size;
    t.font = 1;
    t.verticalAlignment = 1;
    SetOneLineTextString(*text_, h.get(), tb::Str255("Label"));
    tb::Handle element = h.release();
    doc_->currentSpace->AddElement(element, false, false, false);
    return element;
  }
  // The sizes of the current space's texts, in list order.
  std::vector<std::int16_t> TextSizes() {
    std::vector<std::int16_t> out;
    TLayerG& list = *doc_->currentSpace->list2D;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      const tb::Handle h = list.ElementAt(i);
      if (h && ToolOfElement(h) == text_) out.push_back(TextRecord(h)->pointSize);
    }
    return out;
  }

  // Opens the dialog's window and lets it draw, then writes the screen.
  void Show(fw::TWindow& window, const std::string& png) {
    fw_test::ShowWindow(*host_, window, png);
  }
  static void Type(fw::TWindow& window, const char (&id)[5], const std::string& text) {
    fw_test::TypeInto(window, fw::MakeID(id), text);
  }
  static fw::IDType Press(fw::TWindow& window, fw::IDType item) {
    return fw_test::PressItem(window, item);
  }
  static TMyDialView& Main(fw::TWindow& window) {
    return *dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
  }

  host::HeadlessHost* host_ = nullptr;
  TOneLineTextTool* text_ = nullptr;
  ScaleHeadsTable heads_;
  fw::TObject* savedHeads_ = nullptr;
  AlertPresenter oldAlerts_;
  std::vector<std::string> alerts;
  std::vector<std::int16_t> answers;
  std::vector<std::int16_t> refusedEntries;
  tb::Handle small_, large_;
};

// Texts of 4 and 12 points at 1:100: halving the scale keeps them readable
// (8 and 24 points); 1:400 would make the 4-point text 1 point, so the user
// is asked, and only "Continue" lets the change go ahead.
TEST_F(DrawingScaleTest, TheTextSizeCheckAsksOnlyWhenTextsLeaveTheReadableRange) {
  std::int16_t smallest = 0, largest = 0;
  TextSizeRange(*doc_, smallest, largest);
  EXPECT_EQ(smallest, 4);
  EXPECT_EQ(largest, 12);
  struct Case {
    double scale;
    std::vector<std::int16_t> answers;
    bool accepted;
    std::size_t alerts;
  } cases[] = {
      {50, {}, true, 0},
      {400, {1}, false, 1},          // Cancel
      {400, {2}, true, 1},           // Continue
      {100.0 / 6000, {2}, true, 1},  // 12 points would become 72000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    alerts.clear();
    answers = c.answers;
    EXPECT_EQ(ConfirmScaleChange(*doc_, c.scale), c.accepted);
    ASSERT_EQ(alerts.size(), c.alerts);
    if (c.alerts) {
      EXPECT_NE(alerts[0].find("too small or too large"), std::string::npos);
    }
  }
}

TEST_F(DrawingScaleTest, WithoutTextsAnyScaleIsAccepted) {
  TMainDocument& empty = NewDocument();
  std::int16_t smallest = 0, largest = 0;
  TextSizeRange(empty, smallest, largest);
  EXPECT_EQ(smallest, 30000);
  EXPECT_EQ(largest, 0);
  EXPECT_TRUE(ConfirmScaleChange(empty, 1e6));
  EXPECT_TRUE(alerts.empty());
}

// With texts and symbols following the scale, 1:100 -> 1:50 doubles the
// text sizes and the user line head (not the built-in ones); without, only
// the scale changes. One Undo brings the texts back.
TEST_F(DrawingScaleTest, ChangingTheScaleScalesTextsAndUserHeadsWhenAsked) {
  struct Case {
    bool scaleTexts;
    std::vector<std::int16_t> sizes;
    float userHeadLength;
  } cases[] = {{false, {4, 12}, 6.0f}, {true, {8, 24}, 12.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scaleTexts);
    doc_->layout->drawingScale = 100;
    heads_ = ScaleHeadsTable();
    for (tb::Handle h : {small_, large_}) TextRecord(h)->pointSize = h == small_ ? 4 : 12;
    const std::int32_t changes = doc_->GetChangeCount();
    doc_->layout->LayOutSetZoomScale(1.0, false);
    const double zoom = doc_->layout->viewScale;
    EXPECT_TRUE(ChangeDrawingScale(*doc_, 50, c.scaleTexts, false));
    // The zoom follows the ratio (2): the drawing keeps its size on screen.
    EXPECT_DOUBLE_EQ(doc_->layout->viewScale, zoom / 2);
    EXPECT_EQ(doc_->layout->drawingScale, 50);
    EXPECT_EQ(TextSizes(), c.sizes);
    EXPECT_FLOAT_EQ(heads_.heads[2].length, c.userHeadLength);
    EXPECT_FLOAT_EQ(heads_.heads[0].length, 4.0f);  // built in
    EXPECT_GT(doc_->GetChangeCount(), changes);
    EXPECT_EQ(handler_->rescaleSwitch, 0);
  }
  // The same scale again changes nothing.
  EXPECT_FALSE(ChangeDrawingScale(*doc_, 50, true, false));
  EXPECT_EQ(TextSizes(), (std::vector<std::int16_t>{8, 24}));

  doc_->currentSpace->Undo();
  EXPECT_EQ(TextSizes(), (std::vector<std::int16_t>{4, 12}));
}

TEST_F(DrawingScaleTest, AScaleBelowTheMinimumOrNotANumberIsHandled) {
  EXPECT_TRUE(ChangeDrawingScale(*doc_, 0, false, false));
  EXPECT_EQ(doc_->layout->drawingScale, 1e-7);
  EXPECT_FALSE(ChangeDrawingScale(*doc_, -5, false, false));  // also the minimum: unchanged
  EXPECT_FALSE(ChangeDrawingScale(*doc_, std::nan(""), false, false));
  EXPECT_FALSE(ChangeDrawingScale(*doc_, HUGE_VAL, false, false));
  EXPECT_EQ(doc_->layout->drawingScale, 1e-7);
}

// The dialog: the typed scale is taken, 0 becomes 1e-7, and entries that
// are not a finite number keep the dialog open with the field's alert and
// change nothing, whether OK is pressed or the dialog is ended with 'ok  '
// while the field holds them. The dialog is written as a PNG.
TEST_F(DrawingScaleTest, TheScaleDialogTakesTheTypedScaleAndRefusesBadEntries) {
  struct Case {
    std::vector<std::string> typed;  // OK pressed after each; "" presses Cancel
    bool endWithoutPress;            // the first run ends with 'ok  ' as typed
    bool confirmed;
    double scale;
    std::size_t refused, runs;
  } cases[] = {
      {{"50"}, false, true, 50, 0, 1},          {{"0"}, false, true, 1e-7, 0, 1},
      {{"1e999", ""}, false, false, 100, 1, 1}, {{"abc", ""}, false, false, 100, 1, 1},
      {{"1e999", "25"}, false, true, 25, 1, 1}, {{"1e999", "25"}, true, true, 25, 1, 2},
  };
  bool shown = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed[0]);
    doc_->layout->drawingScale = 100;
    refusedEntries.clear();
    answers = {2};  // 1e-7 makes the texts huge: "Continue"
    std::size_t runs = 0;
    std::vector<double> shownScales;
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      auto* field =
          dynamic_cast<TFormatRealNumberText*>(window.FindSubviewById(fw::MakeID("EsRe")));
      shownScales.push_back(field ? field->GetReal() : -1);
      Main(window).SelectRadioIndexById(fw::MakeID("RaCl"), 3);  // typed
      if (!shown) {
        Show(window, "drawing_scale_dialog.png");
        shown = true;
      }
      if (c.endWithoutPress && runs++ == 0) {
        Type(window, "EsRe", c.typed[0]);
        return fw::kOkItem;
      }
      if (!c.endWithoutPress) ++runs;
      for (std::size_t i = c.endWithoutPress ? 1 : 0; i < c.typed.size(); ++i) {
        if (c.typed[i].empty()) return Press(window, fw::kCancelItem);
        Type(window, "EsRe", c.typed[i]);
        if (const fw::IDType ended = Press(window, fw::kOkItem)) return ended;
      }
      return fw::kCancelItem;
    });
    EXPECT_EQ(DrawingScaleDialog(*doc_), c.confirmed);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(doc_->layout->drawingScale, c.scale);
    EXPECT_EQ(refusedEntries.size(), c.refused);
    EXPECT_EQ(shownScales[0], 100);
    EXPECT_EQ(TextSizes(), (std::vector<std::int16_t>{4, 12}));  // 'STCB' starts off
  }
}

// 'STCB' on in the dialog: the texts follow; the pages and the list choice
// are stored in the layout.
TEST_F(DrawingScaleTest, TheDialogStoresItsFieldsAndScalesTextsWhenAsked) {
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    TMyDialView& v = Main(window);
    v.SelectRadioIndexById(fw::MakeID("RaCl"), 3);
    Type(window, "EsRe", "50");
    v.SetNumberById(fw::MakeID("#PaH"), 3);
    v.SetNumberById(fw::MakeID("#PaV"), 2);
    v.SetCheckById(fw::MakeID("STCB"), true);
    return Press(window, fw::kOkItem);
  });
  ASSERT_TRUE(DrawingScaleDialog(*doc_));
  EXPECT_EQ(doc_->layout->drawingScale, 50);
  EXPECT_EQ(doc_->layout->pagesAcross, 3);
  EXPECT_EQ(doc_->layout->pagesDown, 2);
  EXPECT_EQ(TextSizes(), (std::vector<std::int16_t>{8, 24}));

  // A metric drawing is offered the typed scale only: the two lists of
  // feet and inches are dimmed, and a list chosen anyway is not taken.
  doc_->layout->unitSystem = 0;
  ASSERT_TRUE(doc_->layout->LayOutIsMetricUnits());
  doc_->layout->scaleKind = 1;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    TMyDialView& v = Main(window);
    EXPECT_EQ(v.GetRadioIndexById(fw::MakeID("RaCl")), 3);
    for (const char* id : {"RaC1", "RaC2", "Arch", "Inge"})
      EXPECT_TRUE(v.FindSubviewById(fw::MakeID({id[0], id[1], id[2], id[3], 0}))->IsDimmed()) << id;
    v.SelectRadioIndexById(fw::MakeID("RaCl"), 1);
    Type(window, "EsRe", "20");
    return Press(window, fw::kOkItem);
  });
  ASSERT_TRUE(DrawingScaleDialog(*doc_));
  EXPECT_EQ(doc_->layout->scaleKind, 3);
  EXPECT_EQ(doc_->layout->drawingScale, 20);

  // From the architectural list of a drawing in feet and inches: the
  // item's factor is the scale.
  doc_->layout->unitSystem = 4;
  ASSERT_FALSE(doc_->layout->LayOutIsMetricUnits());
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    TMyDialView& v = Main(window);
    v.SelectRadioIndexById(fw::MakeID("RaCl"), 1);
    v.SetControlValueById(fw::MakeID("Arch"), 5);  // 1" = 1'-0"
    return Press(window, fw::kOkItem);
  });
  ASSERT_TRUE(DrawingScaleDialog(*doc_));
  EXPECT_EQ(doc_->layout->scaleKind, 1);
  EXPECT_EQ(doc_->layout->architecturalScale, 5);
  EXPECT_EQ(doc_->layout->drawingScale, 12);
}

// A refused text-size question leaves the scale and the texts as they were.
TEST_F(DrawingScaleTest, ARefusedScaleFromTheDialogChangesNothing) {
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    Main(window).SelectRadioIndexById(fw::MakeID("RaCl"), 3);
    Type(window, "EsRe", "400");
    Main(window).SetCheckById(fw::MakeID("STCB"), true);
    return Press(window, fw::kOkItem);
  });
  answers = {1};
  EXPECT_TRUE(DrawingScaleDialog(*doc_));
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_EQ(doc_->layout->drawingScale, 100);
  EXPECT_EQ(TextSizes(), (std::vector<std::int16_t>{4, 12}));
}

// ---- Element edits ---------------------------------------------------------------

TEST_F(DrawingScaleTest, OpenPathsWhoseEndsMeetAreLinkedIntoOnePolyline) {
  struct Case {
    const char* name;
    std::vector<Figure> lines;
    std::vector<std::int16_t> pointCounts;
  } cases[] = {
      {"touching", {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}, {3}},
      {"within 1e-6", {{{0, 0}, {10, 0}}, {{10 + 5e-7, 0}, {10, 10}}}, {3}},
      {"disjoint", {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}}, {2, 2}},
      {"two touching, one separate",
       {{{0, 0}, {10, 0}}, {{50, 50}, {60, 60}}, {{10, 0}, {10, 10}}},
       {3, 2}},
      {"closed shapes are dropped", {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}, {}},
      // The joined chain is cleaned: a joint in a straight run goes.
      {"collinear pieces", {{{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}}, {2}},
      {"a square of four sides",
       {{{0, 0}, {10, 0}}, {{0, 10}, {10, 10}}, {{0, 0}, {0, 10}}, {{10, 10}, {10, 0}}},
       {5}},
  };
  const double tolerance = SetTolerance(2e-9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tb::Handle> in;
    for (const Figure& f : c.lines)
      in.push_back(NewPolylineElement(Polyline(), f.data(), std::int16_t(f.size())));
    std::vector<tb::Handle> out;
    LinkElementsIntoPolyline(*doc_, in.data(), std::int32_t(in.size()), out);
    std::vector<std::int16_t> counts;
    for (tb::Handle& h : out) {
      counts.push_back(ElementHeader(h)->pointCount);
      EXPECT_EQ(ToolOfElement(h), &Polyline());
      Own(h);
    }
    EXPECT_EQ(counts, c.pointCounts);
    EXPECT_EQ(EngineTolerance(), 2e-9);  // the tolerance in force before
  }

  // A failure while the polyline is built: the tolerance in force before
  // is back and the pieces are freed.
  auto* failing = new FailingPolyline();
  handler_->AddTool(failing, -30001);
  std::vector<tb::Handle> in;
  for (const Figure& f : {Figure{{0, 0}, {10, 0}}, Figure{{10, 0}, {10, 10}}})
    in.push_back(NewPolylineElement(*failing, f.data(), 2));
  const std::int64_t handles = tb::LiveHandleCount();
  std::vector<tb::Handle> out;
  EXPECT_ANY_THROW(LinkElementsIntoPolyline(*doc_, in.data(), 2, out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(EngineTolerance(), 2e-9);
  EXPECT_EQ(tb::LiveHandleCount(), handles - 2);
  SetTolerance(tolerance);
}

// The selected open paths become one linked element in one undoable edit;
// a closed outline among them stays out, and a single open path is left
// alone.
TEST_F(DrawingScaleTest, SelectedOpenPathsAreGroupedIntoOneLinkedElement) {
  struct Case {
    int open;
    std::int32_t members;  // 0: no group
  } cases[] = {{1, 0}, {2, 2}, {3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    TMainDocument& d = NewDocument();
    TLayerG& list = *d.currentSpace->list2D;
    TTool& polyline = *d.toolHandler->ToolOfKind(2);
    const Figure closed = {{0, 0}, {5, 0}, {5, 5}, {0, 0}};
    d.currentSpace->AddElement(
        NewPolylineElement(polyline, closed.data(), std::int16_t(closed.size())), true, false,
        false);
    for (int i = 0; i < c.open; ++i) {
      const Figure f = {{double(i), 10}, {double(i), 20}};
      d.currentSpace->AddElement(NewPolylineElement(polyline, f.data(), 2), true, false, false);
    }
    const std::int32_t before = list.ElementCount();
    const tb::Handle group = GroupSelectedElements(d);
    if (c.members == 0) {
      EXPECT_FALSE(group);
      EXPECT_EQ(list.ElementCount(), before);
      continue;
    }
    ASSERT_TRUE(group);
    EXPECT_EQ(ToolOfElement(group), d.toolHandler->FindLinkMemberTool());
    // The operands, then the polyline they are linked into.
    EXPECT_EQ(GroupMemberCount(group), c.members + 1);
    EXPECT_EQ(ElementHeader(group)->selected, 1);
    std::int32_t shown = 0;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) shown += list.ElementAt(i) ? 1 : 0;
    EXPECT_EQ(shown, 2);  // the closed outline and the group

    d.currentSpace->Undo();
    shown = 0;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      const tb::Handle h = list.ElementAt(i);
      if (!h) continue;
      ++shown;
      EXPECT_EQ(ToolOfElement(h), &polyline);
    }
    EXPECT_EQ(shown, before);
  }
}

// The searches over the spaces walk the 2D groups; names compare ignoring
// case and an excluded element is passed over.
TEST_F(DrawingScaleTest, TheGroupSearchesFindByName) {
  // Sweep sections (role 2) are found by name with their position, library parts
  // (role 1) by name among themselves.
  auto addGroup = [&](const char* name, std::uint8_t role) {
    tb::Handle g = handler_->NewGroupElement(0);
    SetGroupType(g, kGroupOf2D);
    SetGroupRole(g, role);
    const tb::Str31 n(name);
    std::memcpy(ElementHeader(g)->name, n.bytes, sizeof ElementHeader(g)->name);
    doc_->currentSpace->list2D->ObjectListAppend(g);
    return g;
  };
  const tb::Handle kitchen = addGroup("Kitchen", kSweepSection);
  const tb::Handle other = addGroup("Kitchen", kLibraryPart);
  const tb::Handle hall = addGroup("Hall", kSweepSection);
  struct ByName {
    const char* name;
    tb::Handle excluded, found;
    std::int32_t position;
  } names[] = {{"kitchen", tb::kNoHandle, kitchen, 1},
               {"HALL", tb::kNoHandle, hall, 2},
               {"kitchen", kitchen, tb::kNoHandle, 0},
               {"Attic", tb::kNoHandle, tb::kNoHandle, 0}};
  for (const ByName& c : names) {
    SCOPED_TRACE(c.name);
    std::int32_t position = -1;
    EXPECT_EQ(FindElementByName(*doc_, c.excluded, position, c.name), c.found);
    EXPECT_EQ(position, c.position);
  }
  EXPECT_EQ(FindOtherElementWithName(*doc_, tb::kNoHandle, "KITCHEN", false), other);
  EXPECT_EQ(FindOtherElementWithName(*doc_, other, "kitchen", false), tb::kNoHandle);
}

// The shown elements whose centre lies inside a flagged element (taken as
// filled) are marked with the flagged element's number; an element that only
// reaches into it is not, and earlier marks are cleared.
TEST_F(DrawingScaleTest, ElementsInsideAFlaggedElementAreMarked) {
  auto add = [&](Figure f) {
    tb::Handle h = NewPolylineElement(Polyline(), f.data(), std::int16_t(f.size()));
    doc_->currentSpace->AddElement(h, false, false, false);
    return h;
  };
  const tb::Handle flagged = add({{990, 990}, {990, 1010}, {1010, 1010}, {1010, 990}, {990, 990}});
  const tb::Handle inside = add({{1000, 1000}, {1002, 1002}});
  const tb::Handle hidden = add({{1000, 1000}, {1002, 1002}});
  const tb::Handle reaching = add({{1005, 1005}, {1040, 1040}});
  const tb::Handle far = add({{2000, 2000}, {2000, 2010}, {2010, 2010}, {2000, 2000}});
  ElementHeader(flagged)->attributeFlag = 1;
  ElementHeader(hidden)->hidden = 1;
  ElementHeader(far)->scratch = 7;
  MarkOverlapsOfFlaggedElements(*doc_);
  // The record is packed: its scratch value is read by copy.
  auto mark = [](tb::Handle h) { return std::int32_t{ElementHeader(h)->scratch}; };
  EXPECT_EQ(mark(inside), std::int32_t(flagged.id));
  EXPECT_EQ(mark(flagged), 0);
  EXPECT_EQ(mark(hidden), 0);
  EXPECT_EQ(mark(reaching), 0);
  EXPECT_EQ(mark(far), 0);
  EXPECT_EQ(mark(small_), 0);
}

TEST_F(DrawingScaleTest, FinishingAToolWithOptions) {
  FinishHooks hooks;
  DocumentCommandHooks* old = SetDocumentCommandHooks(&hooks);
  struct Case {
    std::int16_t action;
    bool finishes;
    std::uint8_t option1, option2;
  } cases[] = {{1, true, 1, 1}, {2, true, 1, 0},  {3, true, 0, 1},
               {4, true, 0, 0}, {5, false, 0, 0}, {0, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    hooks.calls.clear();
    handler_->numericEntryOpen = 1;
    FinishToolWithOptions(*doc_, c.action);
    if (!c.finishes) {
      EXPECT_TRUE(hooks.calls.empty());
      EXPECT_EQ(handler_->numericEntryOpen, 1);
      continue;
    }
    ASSERT_EQ(hooks.calls.size(), 2u);
    EXPECT_FALSE(hooks.calls[0].finish);  // the numeric entry closes first
    EXPECT_TRUE(hooks.calls[1].finish);
    EXPECT_EQ(hooks.calls[1].option1, c.option1);
    EXPECT_EQ(hooks.calls[1].option2, c.option2);
  }
  SetDocumentCommandHooks(old);
}

// ---- The scale set-up view (view 1044) ------------------------------------------

class OutPutSetupViewTest : public DrawingScaleTest {
 protected:
  void SetUp() override {
    DrawingScaleTest::SetUp();
    // The view class belongs to the drawing views.
    (void)TOutPutSetupView::ClassRecord();
    gFrontDocument = doc_;
  }
  void TearDown() override {
    gFrontDocument = nullptr;
    DrawingScaleTest::TearDown();
  }
};

// The entry is valid when the scale chosen may go ahead: with the texts of
// 4 and 12 points at 1:100, a scale above 1:200 asks (the alert's answer
// decides); 'STCB' off never asks; a typed 0 is taken as 1e-7 (12 points
// would grow past the largest size, so it asks); a percentage gives no
// scale to check. The drawing's scale never changes.
TEST_F(OutPutSetupViewTest, TheEntryIsValidWhenTheChosenScaleMayGoAhead) {
  struct Case {
    const char* label;
    bool scaleTexts;
    std::int16_t source, listItem;
    const char* typed;
    std::vector<std::int16_t> answers;
    bool valid;
    std::size_t asked;
  } cases[] = {
      {"switch off", false, 3, 1, "400", {}, true, 0},
      {"typed, readable", true, 3, 1, "50", {}, true, 0},
      {"typed, cancelled", true, 3, 1, "400", {1}, false, 1},
      {"typed, continued", true, 3, 1, "400", {2}, true, 1},
      {"typed 0", true, 3, 1, "0", {1}, false, 1},
      {"architectural 1:50", true, 1, 21, "1", {}, true, 0},
      {"architectural *384", true, 1, 14, "1", {1}, false, 1},
      {"engineering *1200", true, 2, 11, "1", {1}, false, 1},
      {"percentage", true, 4, 1, "400", {}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fw::DialogScope scope{fw::MakeDialogWindow(1044), fw::GetCurrentTarget()};
    auto* view = dynamic_cast<TOutPutSetupView*>(scope.window->FindSubviewById(fw::MakeID("VW01")));
    ASSERT_NE(view, nullptr);
    view->document = doc_;
    view->SetCheckById(fw::MakeID("STCB"), c.scaleTexts);
    view->SelectRadioIndexById(fw::MakeID("RaCl"), c.source);
    view->SetControlValueById(fw::MakeID(c.source == 2 ? "Inge" : "Arch"), c.listItem);
    Type(*scope.window, "EsRe", c.typed);
    alerts.clear();
    answers = c.answers;
    EXPECT_EQ(view->ValidateEntry(), c.valid);
    EXPECT_EQ(alerts.size(), c.asked);
    EXPECT_DOUBLE_EQ(doc_->layout->drawingScale, 100.0);
  }
}

// The lists' scales are the numbers after "*" in the items of menus 800 and
// 801, the same at every look-up (reading them strips the item texts).
TEST_F(OutPutSetupViewTest, TheScaleListsGiveTheirItemsNumbersEveryTime) {
  struct Case {
    bool engineering;
    std::int16_t item;
    double scale;
  } cases[] = {{false, 1, 1},  {false, 14, 384}, {false, 30, 10000}, {false, 0, 0},
               {false, 31, 0}, {true, 1, 12},    {true, 11, 1200},   {true, 30, 63360}};
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.item);
      EXPECT_DOUBLE_EQ(c.engineering ? UnitFactorAlt(c.item) : UnitFactor(c.item), c.scale);
    }
}

TEST_F(OutPutSetupViewTest, WithoutADocumentOnlyTheFieldsAreChecked) {
  fw::DialogScope scope{fw::MakeDialogWindow(1044), fw::GetCurrentTarget()};
  auto* view = dynamic_cast<TOutPutSetupView*>(scope.window->FindSubviewById(fw::MakeID("VW01")));
  ASSERT_NE(view, nullptr);
  Type(*scope.window, "EsRe", "400");
  EXPECT_TRUE(view->ValidateEntry());
  EXPECT_TRUE(alerts.empty());
  Type(*scope.window, "EsRe", "x");
  EXPECT_FALSE(view->ValidateEntry());
}

// The reference scale dialog shows the reference's scales and switch; a
// refused entry keeps it open, and the confirmed choice carries the list
// item's scale.
TEST_F(OutPutSetupViewTest, TheReferenceScaleDialogShowsAndReturnsTheChoice) {
  XRefScaleChoice choice;
  choice.scale = 50;
  choice.sourceScale = 100;
  choice.textSwitch = true;
  double shownScale = 0, shownPercent = 0;
  int rounds = 0;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    TMyDialView& v = Main(window);
    if (rounds++ == 0) {
      shownScale = v.GetRealById(fw::MakeID("EsRe"));
      shownPercent = v.GetRealById(fw::MakeID("SiFa"));
      Show(window, "reference_scale_dialog.png");
      Type(window, "EsRe", "400");  // texts of 4 points would be 1: refused
      answers = {1};
      return Press(window, fw::kOkItem);
    }
    v.SelectRadioIndexById(fw::MakeID("RaCl"), 2);
    v.SetControlValueById(fw::MakeID("Inge"), 4);  // *120
    return Press(window, fw::kOkItem);
  });
  ASSERT_TRUE(RunXRefScaleDialogView(choice));
  EXPECT_EQ(rounds, 2);
  EXPECT_DOUBLE_EQ(shownScale, 50);
  EXPECT_DOUBLE_EQ(shownPercent, 200);
  EXPECT_EQ(choice.source, 2);
  EXPECT_DOUBLE_EQ(choice.listScale, 120);
  EXPECT_DOUBLE_EQ(ChosenXRefScale(choice), 120);
  EXPECT_TRUE(choice.textSwitch);

  SetModalDialogLoop([](fw::TWindow&) -> fw::IDType { return fw::kCancelItem; });
  EXPECT_FALSE(RunXRefScaleDialogView(choice));
}

// A percentage of 0 or less gives no scale: the dialog says so and stays
// open until a positive one is typed, which the choice then carries.
TEST_F(OutPutSetupViewTest, TheReferenceScaleDialogRefusesAPercentageOfZeroOrLess) {
  XRefScaleChoice choice;
  choice.scale = 50;
  choice.sourceScale = 100;
  const std::vector<std::string> typed = {"0", "-5", "50"};
  std::size_t round = 0;
  std::vector<std::size_t> alertsBefore;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    alertsBefore.push_back(alerts.size());
    if (round >= typed.size()) return fw::kCancelItem;
    Main(window).SelectRadioIndexById(fw::MakeID("RaCl"), 4);
    Type(window, "SiFa", typed[round++]);
    return Press(window, fw::kOkItem);
  });
  ASSERT_TRUE(RunXRefScaleDialogView(choice));
  SetModalDialogLoop([](fw::TWindow&) -> fw::IDType { return fw::kCancelItem; });
  // Posed three times: after "0" and after "-5" with the refusal shown.
  EXPECT_EQ(alertsBefore, (std::vector<std::size_t>{0, 1, 2}));
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], "The percentage must be greater than 0.");
  EXPECT_EQ(choice.source, 4);
  EXPECT_DOUBLE_EQ(choice.factorPercent, 50);
}

}  // namespace
}  // namespace tools2d_test
