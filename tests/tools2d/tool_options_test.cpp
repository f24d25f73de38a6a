// The shared options dialog of the drawing tools: how a parameter view is
// fitted into it, its title, and the side-count and corner-radius dialogs
// the polygon and rounded rectangle tools run when they are chosen (OK,
// Cancel, a refused radius). The side-count view of the palettes: what it
// takes, what it shows and the tool it chooses. PNGs of the dialogs and the
// view are written to the build folder (tools2d_options_*.png).
#include <memory>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "document/command_hooks.h"
#include "document/tool_option_dialogs.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/options_dialog.h"
#include "tools2d/po_step_view.h"
#include "tools2d/regular_polygon.h"
#include "tools2d/round_rect.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look/look_routines.h"
#include "ui/menus/pallete.h"

namespace tools2d_test {
namespace {

// Both identifiers are four characters long, so the two underscores and the two trailing spaces
// belong to them. Press answers with the pressed item when the dialog closes and with 0 when it
// stays open.
constexpr fw::IDType kCancel = fw::MakeID("CA__");
constexpr fw::IDType kOk = fw::MakeID("ok  ");

// Tools are chosen through the tool handler, as the drawing views do.
class ChoosingHooks : public DocumentCommandHooks {
 public:
  // A choice made through the hooks ends in the same handler call that the tests make directly, so
  // both routes are checked on the same handler state.
  bool SelectToolById(TToolHandler& tools, std::int16_t command, std::int16_t mode) override {
    return tools.SelectToolById(command, mode);
  }
  void FinishTool(TToolHandler&) override {}
  void CancelTool(TToolHandler&, bool) override {}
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

class ToolOptionsTest : public Tools2DTest {
 protected:
  // The base set-up comes first because it creates doc_ and handler_. The hooks found here are
  // kept in previousHooks_ so that TearDown can put them back.
  void SetUp() override {
    Tools2DTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(640, 400);
    previousHooks_ = SetDocumentCommandHooks(&hooks_);
    // Hint 1890 is the one given a text here. For another number the string stays as it came in,
    // and the answer is whether it already held something.
    SetHintTextProc([](std::int16_t hint, tb::Str255& text) {
      if (hint == 1890) text.Assign("Regular Polygon");
      return !text.Empty();
    });
    // Collects the refusal codes in order, so a test can compare the whole sequence. The lambda
    // holds this fixture's address and must be removed before the fixture goes.
    fw::SetValidationAlert([this](fw::TEditText&, std::int16_t code) { refused_.push_back(code); });
  }
  void TearDown() override {
    // The loops set by the tests capture their local variables by reference, and those are gone by
    // now. The loop is therefore cleared before the rest is taken down.
    SetModalDialogLoop(nullptr);
    fw::SetValidationAlert(nullptr);
    SetHintTextProc(nullptr);
    SetDocumentCommandHooks(previousHooks_);
    // Some tests point this global at doc_. It is cleared before the base tear-down ends the
    // document's use.
    gFrontDocument = nullptr;
    fw_test::StopHeadlessWindows();
    Tools2DTest::TearDown();
  }

  // Opens the dialog's window and lets it draw, then writes the screen.
  void Show(fw::TWindow& window, const std::string& png) {
    fw_test::ShowWindow(*host_, window, png);
  }

  // Types into an edit field as the user would.
  static void Type(fw::TWindow& window, fw::IDType id, const std::string& text) {
    fw_test::TypeInto(window, id, text);
  }
  static fw::IDType Press(fw::TWindow& window, fw::IDType item) {
    return fw_test::PressItem(window, item);
  }

  // Builds an element with the polygon tool as if two points had been clicked, using the side
  // count stored at that moment. The element goes to Own, so the fixture disposes of it, and the
  // returned reference stays valid when more are built.
  tb::Handle& BuildPolygon() {
    TTool& tool = *handler_->ToolOfKind(17);
    // The centre and one point at distance 1 are the two that count, as the loan is given 2. The
    // third entry is zeroed room behind them.
    const ToolPoint clicks[3] = {{0, 0}, {1, 0}, {}};
    const tb::Handle loaned = tb::NewHandleClear(sizeof clicks);
    std::memcpy(tb::Deref(loaned), clicks, sizeof clicks);
    tb::Handle h;
    {
      // BuildResult has to run while the loan is alive, and the loan has to end before its block
      // is disposed of. The inner braces fix that order, and h is declared outside them to outlive
      // it.
      ToolPointsLoan loan(tool, 2, loaned);
      h = tool.BuildResult();
    }
    tb::DisposeHandle(loaned);
    return Own(h);
  }

  host::HeadlessHost* host_ = nullptr;
  ChoosingHooks hooks_;
  DocumentCommandHooks* previousHooks_ = nullptr;
  std::vector<std::int16_t> refused_;
};

TEST_F(ToolOptionsTest, AssemblingFitsTheDialogToTheParameterView) {
  struct Case {
    fw::VCoordinate placeholder, parameters;
  };
  // A view lower than the placeholder, one of equal height, one that is higher, and a second lower
  // one from another starting height.
  const Case cases[] = {{100, 40}, {100, 100}, {100, 130}, {60, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.placeholder << " / " << c.parameters);
    fw::DialogScope scope{fw::MakeDialogWindow(kToolOptionsView), fw::GetCurrentTarget()};
    fw::TWindow& window = *scope.window;
    fw::TView* util = window.FindSubviewById(fw::MakeID("util"));
    ASSERT_TRUE(util);
    // The placeholder gets its height before the window and the buttons are measured, so the
    // values read next are the state just before assembling.
    util->Resize({c.placeholder, util->GetSize().h}, false);
    const fw::VPoint windowSize = window.GetSize();
    const fw::VPoint ok = window.FindSubviewById(kOk)->GetLocation();
    const fw::VPoint cancel = window.FindSubviewById(kCancel)->GetLocation();
    const std::string title = window.GetTitle();
    // The test never deletes this view: assembling hangs it below util, which is checked through
    // GetSuperView.
    auto* parameters = new fw::TView();
    parameters->Resize({c.parameters, 200}, false);
    AssembleOptionsDialog(&window, util, parameters, nullptr);
    // For 100 and 40, d is 60: the window loses 60 in height and both buttons move up by 60. For
    // 100 and 130, d is -30, so the window grows and the buttons move down by 30. Widths and
    // horizontal positions stay.
    const fw::VCoordinate d = c.placeholder - c.parameters;
    EXPECT_EQ(parameters->GetSuperView(), util);
    EXPECT_EQ(window.GetSize(), (fw::VPoint{windowSize.v - d, windowSize.h}));
    EXPECT_EQ(util->GetSize().v, c.parameters);
    EXPECT_EQ(window.FindSubviewById(kOk)->GetLocation(), (fw::VPoint{ok.v - d, ok.h}));
    EXPECT_EQ(window.FindSubviewById(kCancel)->GetLocation(), (fw::VPoint{cancel.v - d, cancel.h}));
    EXPECT_EQ(window.GetTitle(), title);  // no tool: the title stays
  }
  // With a tool the title is the hint of its command.
  fw::DialogScope scope{fw::MakeDialogWindow(kToolOptionsView), fw::GetCurrentTarget()};
  AssembleOptionsDialog(scope.window, scope.window->FindSubviewById(fw::MakeID("util")),
                        new fw::TView(), handler_->ToolOfKind(17));
  EXPECT_EQ(scope.window->GetTitle(), "Regular Polygon");
}

TEST_F(ToolOptionsTest, ChoosingAPolygonToolAsksForTheSideCountEveryTime) {
  std::vector<std::string> titles;
  std::vector<std::int32_t> shown;
  std::size_t run = 0;
  // This loop stands in for the user. It runs inside SelectToolById, and the item it returns is
  // the dialog's answer.
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
    titles.push_back(window.GetTitle());
    // Read before anything is typed, so it records the count the dialog opened with: 6 in the
    // first run, then the 8 confirmed there.
    shown.push_back(view->GetNumberById(fw::MakeID("NumT")));
    // The first run confirms 8. The second types 9 and cancels, so a 9 found afterwards would show
    // that Cancel had stored the field.
    if (run++ == 0) {
      Show(window, "tools2d_options_sides.png");
      Type(window, fw::MakeID("NumT"), "8");
      return Press(window, kOk);
    }
    Type(window, fw::MakeID("NumT"), "9");
    return Press(window, kCancel);
  });
  ASSERT_TRUE(handler_->SelectToolById(1890, 0));
  EXPECT_EQ(RegularPolygonSideCount(), 8);
  // The built element answers with its own side count, which shows that the confirmed number
  // reaches the geometry and not just the stored setting.
  EXPECT_EQ(LastPointOf(BuildPolygon()), 8);
  // Chosen again, by the other construction: the dialog again; cancelled,
  // the count stays.
  ASSERT_TRUE(handler_->SelectToolById(1891, 0));
  EXPECT_EQ(run, 2u);
  EXPECT_EQ(RegularPolygonSideCount(), 8);
  EXPECT_EQ(shown, (std::vector<std::int32_t>{6, 8}));
  EXPECT_EQ(titles[0], "Regular Polygon");

  // The field takes 3 to 99: other counts, 2 among them, keep the dialog
  // open with the field's message.
  refused_.clear();
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    // 250 is above 99, while 1 and 2 are below 3, which gives the order of codes expected below.
    // Each refused OK leaves the dialog open, so the next text goes into the same window.
    for (const char* typed : {"250", "1", "2"}) {
      Type(window, fw::MakeID("NumT"), typed);
      EXPECT_EQ(Press(window, kOk), fw::IDType(0)) << typed;
    }
    return Press(window, kCancel);
  });
  ASSERT_TRUE(handler_->SelectToolById(1890, 0));
  EXPECT_EQ(refused_, (std::vector<std::int16_t>{fw::kValueTooLarge, fw::kValueTooSmall,
                                                 fw::kValueTooSmall}));
  EXPECT_EQ(RegularPolygonSideCount(), 8);

  // A count below 3 that the side-count view stored shows as the 3 that a
  // polygon gets, and 'ok  ' keeps 3.
  RegularPolygonSideCount() = 2;
  shown.clear();
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
    shown.push_back(view->GetNumberById(fw::MakeID("NumT")));
    return Press(window, kOk);
  });
  ASSERT_TRUE(handler_->SelectToolById(1890, 0));
  EXPECT_EQ(shown, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(RegularPolygonSideCount(), 3);
  EXPECT_EQ(LastPointOf(BuildPolygon()), 3);
}

TEST_F(ToolOptionsTest, ChoosingARoundedRectangleToolAsksForTheRadiusAndRefusesNegativeOnes) {
  // A known starting radius, so the text the dialog shows can be compared with the same length
  // formatted by the layout.
  SetFilletRadius(0.5);
  std::string title, shown;
  bool stayedOpen = false;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
    title = window.GetTitle();
    tb::Str255 text;
    view->GetTextById(fw::MakeID("Radi"), text);
    shown = text.Str();
    Show(window, "tools2d_options_radius.png");
    Type(window, fw::MakeID("Radi"), "-1");
    // The refusal and the valid entry happen in one run of the dialog: -1 must leave it open, or
    // the 0.25 could not be typed after it.
    stayedOpen = Press(window, kOk) == fw::IDType(0);
    Type(window, fw::MakeID("Radi"), "0.25");
    return Press(window, kOk);
  });
  ASSERT_TRUE(handler_->SelectToolById(1862, 0));
  tb::Str255 expected, title33;
  // The expected text comes from the document's layout, not from a literal, so the check follows
  // whatever units and decimals the layout uses.
  doc_->layout->FormatLength(0.5, expected);
  tb::GetIndString(title33, 160, 33);
  EXPECT_EQ(shown, expected.Str());
  EXPECT_EQ(title, title33.Str());
  // A missing string would leave title33 empty and let the comparison above pass with an empty
  // title.
  EXPECT_FALSE(title.empty());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(refused_, (std::vector<std::int16_t>{fw::kValueTooSmall}));
  tb::Str255 typed("0.25");
  EXPECT_DOUBLE_EQ(FilletRadius(), doc_->layout->ParseLength(typed));
  // Cancelled: the radius stays; the centred tool titles with item 34.
  const double kept = FilletRadius();
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    title = window.GetTitle();
    Type(window, fw::MakeID("Radi"), "7");
    return Press(window, kCancel);
  });
  ASSERT_TRUE(handler_->SelectToolById(1863, 0));
  tb::Str255 title34;
  tb::GetIndString(title34, 160, 34);
  EXPECT_EQ(title, title34.Str());
  // An exact comparison is right here, because a cancelled dialog must not write the radius at
  // all, not even a reformatted one.
  EXPECT_EQ(FilletRadius(), kept);
}

TEST_F(ToolOptionsTest, TheSideCountViewTakesTheCountAndChoosesThePolygonTool) {
  int dialogs = 0;
  SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
    ++dialogs;
    // Should a dialog appear against expectation, it is cancelled, so the test goes on and the
    // counter reports it.
    return kCancel;
  });
  gFrontDocument = doc_;
  TPallete palette;
  palette.Init();
  palette.LoadButtonTemplate();
  palette.AddToolGroup(1, 1, 300, handler_->ToolOfKind(1)->commandNumber, false);
  palette.AddToolGroup(2, 1, 301, 1890, false);
  // The global points at a local palette, so it has to be cleared before this test returns.
  gCurrentPallete = &palette;
  fw::TView* root = fw::CreateViewsFromTemplate(kSideCountViewTemplate, nullptr);
  auto* window = dynamic_cast<fw::TWindow*>(root);
  ASSERT_TRUE(window);
  auto* view = dynamic_cast<TPoStepView*>(window->FindSubviewById(fw::MakeID("VW01")));
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->numberField);
  TPoStepView* kept = view;
  // The view is told where a pointer to it is kept. Closing the view must set that pointer to
  // null, which is checked at the end.
  view->owner = &kept;

  ASSERT_TRUE(handler_->SelectToolById(1860, 0));  // another tool is current
  // Set before activation, because the view takes the stored count into its field when it becomes
  // active.
  RegularPolygonSideCount() = 5;
  view->ChangeActivation(true);
  EXPECT_EQ(view->numberField->GetValue(), 5);
  EXPECT_EQ(handler_->current, 17);
  EXPECT_EQ(dialogs, 0);  // chosen from the view: no dialog
  EXPECT_TRUE(palette.IsCommandPressed(1890));
  Show(*window, "tools2d_options_side_count_view.png");
  struct Entry {
    std::int32_t typed;
    std::int16_t stored, built;
  };
  // A typed 8 is stored and built as 8. A typed 2 is stored as 2, yet the polygon built from it
  // has 3 sides.
  for (const Entry e : {Entry{8, 8, 8}, Entry{2, 2, 3}}) {
    SCOPED_TRACE(e.typed);
    view->numberField->SetValue(e.typed, false);
    // The count is checked after deactivation, the step on which the view hands over what its
    // field holds.
    view->ChangeActivation(false);
    EXPECT_EQ(RegularPolygonSideCount(), e.stored);
    EXPECT_EQ(LastPointOf(BuildPolygon()), e.built);
  }
  view->Close();
  EXPECT_EQ(kept, nullptr);
  window->Close();
  gCurrentPallete = nullptr;
}

TEST_F(ToolOptionsTest, SettingUpTheFilletAndParallelToolsAsksTheirOptions) {
  // The fillet radius and the parallel line's width: the dialog runs once
  // for each, and what it confirms is stored; another tool asks nothing.
  SetFilletRadius(0.5);
  std::vector<std::int16_t> shown;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    // One loop serves both dialogs and tells them apart by a field that it finds in the window.
    if (window.FindSubviewById(fw::MakeID("Radi"))) {
      shown.push_back(kFilletRadiusView);
      Type(window, fw::MakeID("Radi"), "0.25");
    } else if (window.FindSubviewById(fw::MakeID("Anch"))) {
      shown.push_back(kParallelLineView);
      Type(window, fw::MakeID("Anch"), "2");
      // With this field at 0, the width sum checked at the end is the 2 typed above alone.
      Type(window, fw::MakeID("Exen"), "0");
    }
    return Press(window, kOk);
  });
  struct Case {
    std::int16_t command;
    bool asked;
  };
  for (const Case c : {Case{1171, true}, Case{1172, true}, Case{1860, false}}) {
    SCOPED_TRACE(c.command);
    shown.clear();
    // The return value tells whether options were asked for, and it must agree with the number of
    // dialogs seen: one for 1171 and 1172, none for 1860.
    EXPECT_EQ(handler_->SetUpToolForCommand(c.command), c.asked);
    EXPECT_EQ(shown.size(), c.asked ? 1u : 0u);
  }
  tb::Str255 radius("0.25"), width("2");
  EXPECT_DOUBLE_EQ(FilletRadius(), doc_->layout->ParseLength(radius));
  TTool* parallel = handler_->FindToolById(kParallelPolyCommand);
  ASSERT_TRUE(parallel);
  // Both sides are narrowed to float, so agreement in single precision is enough.
  EXPECT_FLOAT_EQ(static_cast<float>(CurrentParallelPolyAccess().widthSum(*parallel)),
                  static_cast<float>(doc_->layout->ParseLength(width)));
}

// The elements of space 1 in list order: kind, point count and points.
std::vector<std::string> DescribeSpace(TMainDocument& d) {
  std::vector<std::string> out;
  TLayerG& list = *d.Space(1)->list2D;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const tb::Handle h = list.ElementAt(i);
    // Empty slots are left out, so a list compares equal to an earlier one even if an undo leaves
    // such a slot behind.
    if (!h) continue;
    std::string line = "kind " + std::to_string(ToolOfElement(h)->kind);
    for (std::int16_t p = 1; p <= ElementHeader(h)->pointCount; ++p) {
      const Point2DRecord v = *ElementVertex(h, p);
      // to_string writes six decimals, so differences smaller than that do not show in the
      // comparison.
      line += " (" + std::to_string(v.first) + "," + std::to_string(v.second) + ")";
    }
    out.push_back(line);
  }
  return out;
}

TEST_F(ToolOptionsTest, FilletAndChamferCommandsShapeTheSelectedCornerAsOneUndoableEdit) {
  struct Case {
    fw::CommandNumber command;
    fw::IDType button;
  };
  // The document's chamfer takes 'draw' as 'ok  ': both give the same edit.
  const Case cases[] = {{1171, kOk}, {1175, kOk}, {1175, fw::MakeID("draw")}};
  std::vector<std::vector<std::string>> results;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " " << (c.button == kOk ? "ok" : "draw"));
    // Each case gets a fresh document, since the results are compared with each other and must
    // start from the same drawing. The calls stay paired with the framework's own first set-up and
    // last tear-down.
    TearDown();
    SetUp();
    gFrontDocument = doc_;
    SetFilletRadius(0.5);
    // Two sides of length 4 meeting at a right angle in (4, 0), long enough for the radius of 1
    // typed below.
    const ToolPoint corner[3] = {{0, 0}, {4, 0}, {4, 4}};
    doc_->Space(1)->AddElement(NewPolylineElement(Polyline(), corner, 3), true, false, false);
    const std::vector<std::string> before = DescribeSpace(*doc_);
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      if (window.FindSubviewById(fw::MakeID("Radi"))) Type(window, fw::MakeID("Radi"), "1");
      return Press(window, c.button);
    });
    // The count keeps running from case to case, so the difference is what is checked.
    const std::uint32_t dialogs = ModalDialogCount();
    doc_->RunMenuCommand(c.command);
    // The command was posted; the application performs it.
    if (fw::TApplication* app = fw::GetApplication()) app->PerformQueuedCommands();
    EXPECT_EQ(ModalDialogCount() - dialogs, 1u);
    const std::vector<std::string> after = DescribeSpace(*doc_);
    EXPECT_NE(after, before);
    results.push_back(after);
    // A single Undo has to bring back the exact description taken before the command, which shows
    // that the edit was recorded as one step.
    doc_->RunMenuCommand(fw::cUndo);
    EXPECT_EQ(DescribeSpace(*doc_), before);
  }
  EXPECT_EQ(results[1], results[2]);
}

}  // namespace
}  // namespace tools2d_test
