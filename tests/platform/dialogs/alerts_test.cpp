#include "platform/dialogs/alerts.h"

#include <gtest/gtest.h>

#include "platform/dialogs/modal_suppression.h"
#include "platform/dialogs/param_text.h"
#include "platform/failures/last_errors.h"
#include "platform/quickdraw/sound.h"
#include "tests/platform/dialogs/dialog_test_support.h"

namespace tb {
namespace {
using namespace tb::testing;

// Alert 300: OK, Cancel and a message with two "^1" markers; alert 301 has
// its default on item 2; alert 302 is not drawn, only beeps twice; alert
// 303 holds only a message, no button.
constexpr const char* kAlerts = R"(
resource 'ALRT' 300 {
  rect 100 150 220 490
  i16 300
  u16 0x5555
}
resource 'ALRT' 301 {
  rect 100 150 220 490
  i16 300
  u16 0xCCCC
}
resource 'ALRT' 302 {
  rect 100 150 220 490
  i16 300
  u16 0x2222
}
resource 'ALRT' 303 {
  rect 100 150 220 490
  i16 303
  u16 0x5555
}
resource 'DITL' 303 {
  i16 0
  u32 0
  rect 10 70 70 330
  u8 136
  pstring "No button to press."
  align 2
}
resource 'DITL' 300 {
  i16 2
  u32 0
  rect 82 250 104 325
  u8 4
  pstring "OK"
  align 2
  u32 0
  rect 82 165 104 240
  u8 4
  pstring "Cancel"
  align 2
  u32 0
  rect 10 70 70 330
  u8 136
  pstring "The file ^1 cannot be found; ^1 and ^2 stay as they are."
  align 2
}
)";

class AlertTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    UseResources(kAlerts);
  }
  // The message as the alert shows it, read by a filter on its first event.
  ModalFilterProc Recorder() {
    return [this](DialogPtr d, EventRecord*, std::int16_t*) {
      if (shown_.empty()) {
        Handle h;
        std::int16_t type = 0;
        Rect box;
        GetDialogItem(d, 3, &type, &h, &box);
        Str255 text;
        GetDialogItemText(h, text);
        shown_ = text.Str();
        dialog_ = d;
      }
      return false;
    };
  }
  std::string shown_;
  DialogPtr dialog_ = nullptr;
};

TEST_F(AlertTest, ParameterReplacesFirstMarkerOnceAndIsEmptiedAfterwards) {
  ParamText(Str255(""), Str255("drawing.obx"), Str255(""), Str255(""));
  // Click the Cancel button: the click answers item 2.
  onIdle_ = [this] {
    if (!dialog_) return;
    Point p = ItemCentre(dialog_, 2);
    host_->Click(p.h, p.v);
    onIdle_ = nullptr;
  };
  EXPECT_EQ(CautionAlert(300, Recorder()), 2);
  EXPECT_EQ(shown_, "The file drawing.obx cannot be found; ^1 and ^2 stay as they are.");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetParamText(i), "") << i;

  // The next alert without ParamText shows the markers.
  shown_.clear();
  dialog_ = nullptr;
  host_->Key(kVK_Return);
  EXPECT_EQ(Alert(300, Recorder()), 1);
  EXPECT_EQ(shown_, "The file ^1 cannot be found; ^1 and ^2 stay as they are.");
}

TEST_F(AlertTest, ReturnAndEscapeFollowTheStageWord) {
  struct Case {
    std::int16_t alert;
    std::uint16_t key;
    std::int16_t expected;
  };
  const Case cases[] = {
      {300, kVK_Return, 1},  // default item 1
      {300, kVK_Escape, 2},  // cancel is the other one
      {301, kVK_Return, 2},  // the swapped variant
      {301, kVK_Escape, 1},
  };
  for (const Case& c : cases) {
    host_->Key(c.key);
    EXPECT_EQ(NoteAlert(c.alert), c.expected) << c.alert << " key " << c.key;
  }
}

TEST_F(AlertTest, AlertWithoutAButtonClosesWithEscapeAnsweringCancel) {
  // Return has no default button to press; Escape closes it.
  host_->Key(kVK_Return);
  host_->Key(kVK_Escape);
  EXPECT_EQ(Alert(303), kCancelItemNumber);
}

TEST_F(AlertTest, AlertRunsInsideModalSuppression) {
  std::vector<std::string> calls;
  int depthDuring = -1;
  SetModalSuppressionHooks([&] { calls.push_back("begin"); }, [&] { calls.push_back("end"); });
  host_->Key(kVK_Return);
  Alert(300, [&](DialogPtr, EventRecord*, std::int16_t*) {
    depthDuring = ModalSuppressionDepth();
    return false;
  });
  SetModalSuppressionHooks(nullptr, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(depthDuring, 1);
  EXPECT_EQ(ModalSuppressionDepth(), 0);
}

TEST_F(AlertTest, UndrawnStageOnlyBeepsAndMissingAlertAnswersMinusOne) {
  ResetBeepCount();
  ParamText(Str255("x"), Str255(""), Str255(""), Str255(""));
  EXPECT_EQ(StopAlert(302), -1);
  EXPECT_EQ(BeepCount(), 2);
  EXPECT_EQ(GetParamText(0), "");  // emptied even though nothing was shown

  EXPECT_EQ(Alert(999), -1);
  EXPECT_EQ(ResError(), -192);
}

TEST_F(AlertTest, DisabledButtonDoesNotDismiss) {
  // A click on the disabled message text, then Return.
  onIdle_ = [this] {
    if (!dialog_) return;
    Point p = ItemCentre(dialog_, 3);
    host_->Click(p.h, p.v);
    host_->Key(kVK_Return);
    onIdle_ = nullptr;
  };
  EXPECT_EQ(Alert(300, Recorder()), 1);
}

TEST_F(AlertTest, StopAlertPicture) {
  ParamText(Str255(""), Str255("plan.obx"), Str255("its layers"), Str255(""));
  std::string path;
  onIdle_ = [&] {
    if (!path.empty()) return;
    PresentScreen();
    path = Snapshot("dialogs_stop_alert");
    // The dialog's face and the default button's heavy frame are on screen.
    const Rect c = GetWindowContentRect(FrontWindow());
    EXPECT_EQ(host_->Screen().At(c.left + 5, c.bottom - 5), 0xC0C0C0u);
    EXPECT_EQ(host_->Screen().At(c.left + 250, c.top + 93), 0x000000u);  // frame of OK
    host_->Key(kVK_Return);
  };
  EXPECT_EQ(StopAlert(300), 1);
  EXPECT_FALSE(path.empty());
}

}  // namespace
}  // namespace tb
