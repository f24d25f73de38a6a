// The new-zoom dialog refuses a value the layout already knows and passes
// any other on as the dismissal of its dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "views/new_zoom_view.h"
#include "views_test_support.h"

namespace {

constexpr std::int16_t kNewZoomDialog = 2011;

class NewZoomViewTest : public views_test::ViewsTest {
 public:
  void SetUp() override {
    ViewsTest::SetUp();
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
    view->layout = layout_;
    view->dialogWindow = scope.window;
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

}  // namespace
