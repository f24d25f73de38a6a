// The new-zoom dialog refuses a value the layout already knows and passes
// any other on as the dismissal of its dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "core/number_text.h"
#include "document/document_commands.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "tests/platform/framework/window_pictures.h"
#include "ui/dialogs/modal_runner.h"
#include "views/new_zoom_view.h"
#include "views_test_support.h"

namespace {

// Tests the new-zoom dialog at two levels, with a recording alert presenter in place of the real
// one. The first test builds the window itself, presses 'ok  ' and reads the outcome from the
// dialog behavior. The second goes through AddZoomValue with a scripted modal loop and checks what
// the layout remembers. In both, a refusal means one alert and a dialog that stays open.
constexpr std::int16_t kNewZoomDialog = 2011;

class NewZoomViewTest : public views_test::ViewsTest {
 public:
  void SetUp() override {
    ViewsTest::SetUp();
    // The recorder captures this fixture, so TearDown must put the previous presenter back before
    // the fixture goes away.
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    doc_ = &NewDocument();
    layout_ = doc_->layout;
    layout_->unitSystem = 1;
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    ViewsTest::TearDown();
  }

  TMainDocument* doc_ = nullptr;
  TLayOut* layout_ = nullptr;
  std::vector<std::string> alerts_;
  AlertPresenter previous_;
};

TEST_F(NewZoomViewTest, KnownValuesAreRefusedAndOthersDismissTheDialog) {
  layout_->LayOutBuildZoomSteps();
  const double step = layout_->zoomSteps->RealAt(1);
  layout_->zoomMemories->InsertReal(3.5);
  tb::Str255 known;
  tb::GetIndString(known, kMessageListId, 37);
  struct Case {
    const char* label;
    double value;
    bool refused;
  };
  const Case cases[] = {
      {"a zoom step", step, true}, {"a remembered zoom", 3.5, true}, {"a new value", 7.25, false}};
  for (const Case& c : cases) {
    alerts_.clear();
    fw::DialogScope scope{fw::MakeDialogWindow(kNewZoomDialog), fw::GetCurrentTarget()};
    auto* view = dynamic_cast<TNewZoomView*>(scope.window->FindSubviewById(fw::MakeID("VW04")));
    ASSERT_NE(view, nullptr);
    // The window is made here and not by AddZoomValue, so the test hands the view its layout and
    // window itself.
    view->layout = layout_;
    view->dialogWindow = scope.window;
    // The known zooms are in display units, so the value is converted back before it goes into the
    // field.
    view->SetRealById(fw::MakeID("EsRe"), layout_->FromDisplayUnits(c.value), nullptr, false);
    fw::TView* ok = view->FindSubviewById(fw::MakeID("ok  "));
    view->RespondToEvent(fw::mButtonHit, ok, nullptr);
    fw::TDialogBehavior* behavior = fw::FindDialogBehavior(scope.window);
    ASSERT_NE(behavior, nullptr);
    if (c.refused) {
      EXPECT_EQ(alerts_, std::vector<std::string>{known.Str()}) << c.label;
      EXPECT_FALSE(behavior->IsDismissed()) << c.label;
    } else {
      EXPECT_TRUE(alerts_.empty()) << c.label;
      EXPECT_TRUE(behavior->IsDismissed()) << c.label;
      EXPECT_EQ(behavior->GetDismisser(), fw::MakeID("ok  ")) << c.label;
    }
  }
}

// The document's add-zoom command runs this dialog: a remembered value is
// refused and the dialog stays; the next value is remembered. Cancel adds
// nothing and asks nothing, and a zoom of 0 is refused.
TEST_F(NewZoomViewTest, TheAddZoomCommandRunsTheDialog) {
  // Stored in the form the command itself uses, display units rounded to 17 decimals, so that
  // typing 3.5 meets an equal entry.
  layout_->zoomMemories->InsertReal(RoundToDecimals(layout_->ToDisplayUnits(3.5), 17));
  const auto count = layout_->zoomMemories->GetSize();
  struct Round {
    const char* typed;
    fw::IDType pressed;
    bool dismissed;
  };
  const std::vector<Round> rounds = {
      {"3.5", fw::kOkItem, false}, {"0", fw::kOkItem, false}, {"7.25", fw::kOkItem, true}};
  // Counts through the rounds within one run of the dialog: the two refused values leave ended at
  // 0 and the loop goes on, and 7.25 ends it.
  std::size_t turn = 0;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    fw::IDType ended = 0;
    for (; turn < rounds.size() && !ended; ++turn) {
      fw_test::TypeInto(window, fw::MakeID("EsRe"), rounds[turn].typed);
      ended = fw_test::PressItem(window, rounds[turn].pressed);
      EXPECT_EQ(ended != 0, rounds[turn].dismissed) << rounds[turn].typed;
    }
    // If no round dismisses the dialog, Cancel is returned so that the command still ends.
    return ended ? ended : fw::kCancelItem;
  });
  AddZoomValue(*doc_);
  // One alert each for 3.5 and 0; only 7.25 adds an entry.
  EXPECT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(layout_->zoomMemories->GetSize(), count + 1);
  EXPECT_NE(layout_->zoomMemories->IndexOfZoom(RoundToDecimals(layout_->ToDisplayUnits(7.25), 17)),
            0);

  alerts_.clear();
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    // A value that OK would refuse is typed on purpose: with no alert, Cancel is shown to skip the
    // check.
    fw_test::TypeInto(window, fw::MakeID("EsRe"), "3.5");
    return fw_test::PressItem(window, fw::kCancelItem);
  });
  AddZoomValue(*doc_);
  // The scripted loop is removed so that it does not answer dialogs in later tests.
  SetModalDialogLoop(nullptr);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(layout_->zoomMemories->GetSize(), count + 1);
}

}  // namespace
