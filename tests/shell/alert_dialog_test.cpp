// The alert as the user sees it: a modal dialog on the headless screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/alerts.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"

namespace {

class AlertDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    host_ = &static_cast<host::HeadlessHost&>(
        host::Install(std::make_unique<host::HeadlessHost>(640, 480)));
    tb::ResetEvents();
    tb::InitWindows();
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
  }
  void TearDown() override {
    tb::SetModalIdleHook(nullptr);
    tb::CloseResFile(ref_);
    tb::ShutDownWindows();
    host::Uninstall();
  }
  // On the alert's first idle turn: keep a picture, then press `key`.
  void AnswerWith(std::uint16_t key, std::string png) {
    tb::SetModalIdleHook([this, key, png, done = false]() mutable {
      if (done) return;
      done = true;
      tb::PresentScreen();
      if (!png.empty()) host_->WritePng(std::string(ORB_BUILD_DIR) + "/tests/shell/" + png);
      shownDialog = tb::FrontWindow();
      host_->Key(key);
    });
  }
  host::HeadlessHost* host_ = nullptr;
  tb::ResFileRef ref_ = tb::kNoResFile;
  tb::WindowPtr shownDialog = nullptr;
};

TEST_F(AlertDialogTest, ReturnTakesTheDefaultAndEscapeTheCancelButton) {
  struct Case {
    std::int16_t (*form)(tb::Str255&);
    std::uint16_t key;
    std::int16_t answer;
  };
  const Case cases[] = {
      {AlertTwoButtons, host::kVK_Return, 1},
      {AlertTwoButtons, host::kVK_Escape, 2},
      {AlertThreeButtons, host::kVK_Escape, 3},
      {AlertTwoButtonsSwapped, host::kVK_Return, 1},
  };
  for (const Case& c : cases) {
    AnswerWith(c.key, "");
    tb::Str255 message("Save the changes?");
    EXPECT_EQ(c.form(message), c.answer);
    EXPECT_NE(shownDialog, nullptr);
    EXPECT_FALSE(tb::IsDialog(tb::FrontWindow()));  // closed again
  }
}

TEST_F(AlertDialogTest, ALongMessageMakesTheAlertTaller) {
  tb::Rect shortRect{};
  tb::Rect longRect{};

  auto measure = [&](tb::Rect* out, const char* png, std::string text) {
    tb::SetModalIdleHook([&, out, png, done = false]() mutable {
      if (done) return;
      done = true;
      tb::PresentScreen();
      host_->WritePng(std::string(ORB_BUILD_DIR) + "/tests/shell/" + png);
      *out = tb::FrontWindow()->contentRect;
      host_->Key(host::kVK_Return);
    });
    tb::Str255 message(text);
    EXPECT_EQ(AlertOk(message), 1);
  };
  measure(&shortRect, "alert_short.png", "Nothing is selected.");
  measure(&longRect, "alert_long.png",
          "The symbol \"Window frame, double\" could not be reloaded from the library "
          "\"Building parts\". Its definition stays as it is. The library may have been "
          "moved or renamed; open it again from the library window to reload its symbols.");
  EXPECT_EQ(shortRect.right - shortRect.left, longRect.right - longRect.left);
  EXPECT_GT(longRect.bottom - longRect.top, shortRect.bottom - shortRect.top);
}

}  // namespace
