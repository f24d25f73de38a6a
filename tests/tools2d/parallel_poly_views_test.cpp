// The parallel polyline's options dialog (1021 around 1017), its floating
// window and its text export. Pictures: tools2d_parallel_options.png and
// tools2d_parallel_window.png.
#include <memory>
#include <string>

#include "core/alerts.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "platform/events/events.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/parallel_poly.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace tools2d_test {
namespace {

// The tests drive real windows without a user: alerts are recorded in alerts_ and answered with
// answer_, and a test that runs a modal dialog supplies the loop that types and presses in it.
class ParallelViewsTest : public Tools2DTest {
 protected:
  // The base set-up goes first because handler_ is used here. The presenter reads answer_ at the
  // time of each alert, so a test can change the answer between runs.
  void SetUp() override {
    Tools2DTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(640, 400);
    handler_->layout->unitSystem = 1;  // metres
    SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r);
      return answer_;
    });
  }
  // The presenter captures this and the dialog loop captures a test's locals by reference, so both
  // are removed before those objects go. The base is torn down last, the reverse of SetUp.
  void TearDown() override {
    SetAlertPresenter({});
    SetModalDialogLoop(nullptr);
    fw_test::StopHeadlessWindows();
    Tools2DTest::TearDown();
  }
  // Relies on kind 29 being a TParallelPolyTool, since the result of the cast is dereferenced
  // directly.
  TParallelPolyTool& Tool() { return *dynamic_cast<TParallelPolyTool*>(handler_->ToolOfKind(29)); }
  void Show(fw::TWindow& window, const std::string& png) {
    fw_test::DrawAndWrite(*host_, window, png);
  }
  static void Type(fw::TWindow& window, fw::IDType id, const std::string& text) {
    fw_test::TypeInto(window, id, text);
  }
  // A band of the current settings in the drawing, selected or not.
  tb::Handle AddBand(bool selected) {
    // A straight band of one segment, 10 long in the second coordinate. Width and shift are not
    // passed: they come from the tool's settings, so a test sets those before calling this.
    const ToolPoint p[2] = {{0, 0}, {0, 10}};
    return Tool().AddElementFromPoints(p, 2, selected, tb::Str31("b"));
  }

  // Set by SetUp and valid until StopHeadlessWindows; the fixture does not delete it.
  host::HeadlessHost* host_ = nullptr;
  std::vector<AlertRequest> alerts_;
  std::int16_t answer_ = 1;
};

// Each case adds a band at the default width, runs the options with the same typed values and its
// own button and answer, then checks the tool's settings and the band separately.
TEST_F(ParallelViewsTest, TheOptionsDialogSetsWidthAndShiftAndOffersTheSelection) {
  struct Case {
    const char* name;
    bool selection;
    std::int16_t answer;  // 1 "No" (the default), 2 "Yes"
    fw::IDType button;
    float width, shift;
    float bandHalfWidth;  // of the drawing's band afterwards
  };
  // The default width 0.1016 gives a half width of 0.0508, and the typed width 1 gives 0.5. The
  // band reaches 0.5 in the one case that has a selection, OK and Yes; the settings change on OK
  // whatever the answer.
  const Case cases[] = {
      {"no selection: nothing asked", false, 2, fw::kOkItem, 1.0f, 0.25f, 0.0508f},
      {"selection, No", true, 1, fw::kOkItem, 1.0f, 0.25f, 0.0508f},
      {"selection, Yes", true, 2, fw::kOkItem, 1.0f, 0.25f, 0.5f},
      {"cancelled", true, 2, fw::kCancelItem, 0.1016f, 0.0f, 0.0508f},
  };
  bool shown = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the defaults for each case. Without this the 1 and 0.25 from the case before would
    // remain, and both the loop's check of 0.1016 and the cancelled case would fail.
    Tool().settings = ParallelPolySettings{};
    alerts_.clear();
    answer_ = c.answer;
    const tb::Handle band = AddBand(c.selection);
    // Stands in for the user: it runs when SetUpOptions opens its dialog below, and its return
    // value is the item that ended the dialog.
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
      EXPECT_TRUE(window.FindSubviewById(fw::MakeID("util")));
      EXPECT_NEAR(view->GetRealById(fw::MakeID("Anch")), 0.1016, 1e-6);
      // The picture is written in the first case, before anything is typed, so it shows the
      // default values.
      if (!shown) {
        window.Open();
        Show(window, "tools2d_parallel_options.png");
        shown = true;
      }
      Type(window, fw::MakeID("Anch"), "1");
      Type(window, fw::MakeID("Exen"), "0.25");
      fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
      behavior->PressItem(c.button);
      // If the press leaves the dialog open, the run counts as cancelled and the expectations on
      // the settings then fail.
      return behavior->IsDismissed() ? behavior->GetDismisser() : fw::kCancelItem;
    });
    Tool().SetUpOptions(true);
    EXPECT_NEAR(Tool().ParallelPolyWidthSum(), c.width, 1e-6);
    EXPECT_NEAR(Tool().ParallelPolyHalfDifference(), c.shift, 1e-6);
    // The first and last cases have answer 2 ready, so a question asked wrongly there would also
    // change the band.
    const bool asked = c.selection && c.button == fw::kOkItem;
    // Stops the test on a wrong count, because alerts_[0] is read below.
    ASSERT_EQ(alerts_.size(), asked ? 1u : 0u);
    if (asked) {
      EXPECT_EQ(alerts_[0].message, "Apply the change to the selected elements?");
      EXPECT_EQ(alerts_[0].titles[0], "No");
      EXPECT_EQ(alerts_[0].titles[1], "Yes");
    }
    EXPECT_NEAR(ParallelTailOf(band)->halfWidth, c.bandHalfWidth, 1e-6);
    // The bands of earlier cases stay in the drawing. Left selected, they would be part of the
    // selection in the next case.
    handler_->layerHandler->DeselectAll(false);
  }
}

TEST_F(ParallelViewsTest, TheFloatingWindowShowsReadsAndApplies) {
  // Set before the band is added, so that the band starts with a width other than the one typed
  // later.
  Tool().ParallelPolySetWidthAndShift(0.5f, 0.1f);
  const tb::Handle band = AddBand(true);
  // Kept as plain values, since applying changes the band itself; they are compared again after
  // Undo.
  const float halfWidth = ParallelTailOf(band)->halfWidth;
  const float baseShift = ParallelTailOf(band)->baseShift;
  TParallelPolyWindow* window = OpenParallelPolyWindow(Tool());
  ASSERT_TRUE(window);
  EXPECT_EQ(Tool().window, window);
  EXPECT_EQ(OpenParallelPolyWindow(Tool()), window) << "one window per tool";
  // The right edge has to lie within the 640 pixels that SetUp gave the screen.
  EXPECT_LE(window->GetLocation().h + window->GetSize().h, 640) << "on a narrow screen too";
  EXPECT_FALSE(
      dynamic_cast<fw::TEditText*>(window->FindSubviewById(fw::MakeID("Anch")))->IsEditing())
      << "the fields show their values until one is clicked";
  Show(*window, "tools2d_parallel_window.png");
  auto* width = dynamic_cast<TUUEditText*>(window->FindSubviewById(fw::MakeID("Anch")));
  ASSERT_TRUE(width);
  EXPECT_NEAR(width->GetLength(), 0.5, 1e-6);
  Type(*window, fw::MakeID("Anch"), "2");
  Type(*window, fw::MakeID("Exen"), "0");
  auto* apply = window->FindSubviewById(fw::MakeID("Modi"));
  ASSERT_TRUE(apply);
  // The event goes straight to the window with the button as its source, so no mouse click is
  // needed.
  window->RespondToEvent(1, apply, nullptr);
  EXPECT_NEAR(Tool().ParallelPolyWidthSum(), 2.0, 1e-6);
  // The typed width 2 becomes a half width of 1. The unary plus passes the field's value instead
  // of the field itself.
  EXPECT_FLOAT_EQ(+ParallelTailOf(band)->halfWidth, 1.0f) << "applied to the selection";
  EXPECT_FLOAT_EQ(+ParallelTailOf(band)->baseShift, 0.0f);
  // The change is an edit of its own, named as Modify > Offset: Undo gives
  // the band its width back, Redo applies the window's again. (Undo and
  // Redo put recorded copies in the list: the band is found there.)
  fw::TCommand* applied = doc_->GetLastCommand();
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(applied->GetCommandNumber(), 1172);
  TLayerG& list = *handler_->layerHandler->list2D;
  // Applying has to change the band without adding a second one. The count is checked again after
  // Undo and Redo, before element 0 is read.
  ASSERT_EQ(list.ElementCount(), 1);
  doc_->UndoLastCommand();
  ASSERT_EQ(list.ElementCount(), 1);
  EXPECT_FLOAT_EQ(+ParallelTailOf(list.ElementAt(0))->halfWidth, halfWidth);
  EXPECT_FLOAT_EQ(+ParallelTailOf(list.ElementAt(0))->baseShift, baseShift);
  doc_->RedoLastCommand();
  ASSERT_EQ(list.ElementCount(), 1);
  EXPECT_FLOAT_EQ(+ParallelTailOf(list.ElementAt(0))->halfWidth, 1.0f);
  EXPECT_FLOAT_EQ(+ParallelTailOf(list.ElementAt(0))->baseShift, 0.0f);
  window->Close();
  EXPECT_EQ(Tool().window, nullptr);
}

TEST_F(ParallelViewsTest, TheTextExportNamesCapsWidthAndJustifications) {
  Tool().ParallelPolySetWidthAndShift(1.0f, 0.0f);
  // A staircase of 12 points, thus 11 segments, each 10 long. The count must match the array,
  // whose temporary vector lives until the whole statement ends.
  tb::Handle& h = Own(PerformToolWithPoints(Tool(), 12,
                                            std::vector<ToolPoint>{{0, 0},
                                                                   {0, 10},
                                                                   {10, 10},
                                                                   {10, 20},
                                                                   {20, 20},
                                                                   {20, 30},
                                                                   {30, 30},
                                                                   {30, 40},
                                                                   {40, 40},
                                                                   {40, 50},
                                                                   {50, 50},
                                                                   {50, 60}}
                                                .data()));
  // Segment 2 moved right by a half width.
  ElementVertex(h, 12 + 2)->second = 9.5;
  // Vertices count from 1 and the first 12 are the given points, so 12 + 2 is the second entry of
  // the run after them.
  ElementVertex(h, 12 + 2)->flag = 1;
  // The vertex was written directly, so the bounds have to be computed again.
  Tool().ComputeElementBounds(h);
  ParallelTailOf(h)->startCap = 0;
  const tools_test::Bytes b =
      tools_test::Capture([&](std::int16_t f) { Tool().ExportElementText(f, h, false); });
  const std::string text(b.begin(), b.end());
  EXPECT_NE(text.find("ENDS\tEND\r"), std::string::npos) << text;
  EXPECT_NE(text.find("WIDTH AND SHIFT\t1"), std::string::npos) << text;
  EXPECT_NE(text.find("POINTS\t12\r"), std::string::npos) << text;
  // Width 1 means a half width of 0.5, and segment 2 went from 10 to 9.5: (9.5 - 10) / 0.5 = -1.
  // Nine of the 11 values fit on this line, which leaves two for the next.
  EXPECT_NE(text.find("SEGMENT VALUES\t11\t0\t-1\t0\t0\t0\t0\t0\t0\t0\r"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\t0\t0\r"), std::string::npos) << "the last two on a line of their own";
  // With startCap at 0 the end cap alone remains, the state exported above as END.
  EXPECT_EQ(TParallelPolyTool::CapMode(h), 4);
}

}  // namespace
}  // namespace tools2d_test
