// The application's event loop with the real menu bar: a press in the bar
// tracks the menus and runs the chosen command down the target chain, and a
// command key runs the same command.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/menu_command_state.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_command_binding.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/menus/menu_test_support.h"

namespace tb {
namespace {

// Copy and Paste are enabled when the test says so; Copy fails when asked to.
class TMenuTestApp : public fw::TApplication {
 public:
  void PrepareMenus() override {
    fw::TApplication::PrepareMenus();
    for (fw::CommandNumber c : {fw::cCopy, fw::cPaste}) fw::Enable(c, enabled.count(c) != 0);
  }
  void RunMenuCommand(fw::CommandNumber command) override {
    if (command == fw::cCopy || command == fw::cPaste) {
      ran.push_back(command);
      if (failCopy && command == fw::cCopy) Failure(kMemFullErr);
      return;
    }
    fw::TApplication::RunMenuCommand(command);
  }

  std::set<fw::CommandNumber> enabled;
  std::vector<fw::CommandNumber> ran;
  bool failCopy = false;
};

// Records the mouse events that reach the windows.
class RecordingDispatcher : public fw::WindowEventDispatcher {
 public:
  bool DispatchWindowEvent(const EventRecord& event) override {
    seen.push_back(event.what);
    return true;
  }
  std::vector<std::uint16_t> seen;
};

class MenuDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = testing::OpenTestMenuScreen();
    previousState_ = InstallMenuBarCommandState();
    fw::SetCurrentTarget(nullptr);
    app_.IApplication(FourCC("TDOC"), FourCC("Test"));
    app_.SetWindowEventDispatcher(&windows_);
  }
  void TearDown() override {
    fw::SetCurrentTarget(nullptr);
    fw::SetMenuCommandState(previousState_);
    testing::CloseTestMenuScreen();
  }

  static Point Center(const Rect& r) { return testing::RectCenter(r); }
  static Point ItemPoint(std::int16_t menuID, std::int16_t item) {
    return testing::BarItemPoint(menuID, item);
  }
  // Press on the menu's title, move down to the item and release there;
  // then one turn of the application's loop takes the press.
  void ChooseWithMouse(std::int16_t menuID, std::int16_t item) {
    const Point title = Center(GetMenuTitleRect(menuID));
    const Point target = ItemPoint(menuID, item);
    host_->MouseDown(title.h, title.v);
    host_->MouseMove(target.h, target.v);
    host_->MouseUp(target.h, target.v);
    EXPECT_TRUE(app_.PollEvent(0));
  }
  void PressCommandKey(char letter) {
    EventRecord key;
    key.what = keyDown;
    key.message = static_cast<std::uint8_t>(letter);
    key.modifiers = cmdKey;
    PostEventRecord(key);
    EXPECT_TRUE(app_.PollEvent(0));
  }

  host::HeadlessHost* host_ = nullptr;
  testing::MenuResources resources_;
  fw::RecordingFailureReporter reporter_;
  fw::ScopedFailureReporter scopedReporter_{&reporter_};
  fw::MenuCommandState* previousState_ = nullptr;
  RecordingDispatcher windows_;
  TMenuTestApp app_;
};

// Edit menu (129): item 3 is Copy (key "C"), item 4 Paste (key "V").
TEST_F(MenuDispatchTest, MouseAndCommandKeyRunTheEnabledCommandOnly) {
  struct Case {
    const char* what;
    std::set<fw::CommandNumber> enabled;
    std::int16_t item;
    char key;
    std::vector<fw::CommandNumber> ran;
  };
  const Case cases[] = {
      {"Copy enabled", {fw::cCopy}, 3, 'c', {fw::cCopy}},
      {"Paste enabled", {fw::cCopy, fw::cPaste}, 4, 'V', {fw::cPaste}},
      // The resource has Paste enabled; the preparation round disables it.
      {"Paste left disabled", {fw::cCopy}, 4, 'v', {}},
  };
  for (const Case& c : cases) {
    app_.enabled = c.enabled;
    app_.ran.clear();
    ChooseWithMouse(129, c.item);
    EXPECT_EQ(app_.ran, c.ran) << c.what << " (mouse)";
    // The press never reached the windows, and the bar's title was put back.
    EXPECT_TRUE(windows_.seen.empty()) << c.what;
    EXPECT_EQ(GetHilitedMenu(), 0) << c.what;

    app_.ran.clear();
    PressCommandKey(c.key);
    EXPECT_EQ(app_.ran, c.ran) << c.what << " (key)";
    EXPECT_EQ(GetHilitedMenu(), 0) << c.what;
  }
  EXPECT_TRUE(reporter_.reports.empty());
}

TEST_F(MenuDispatchTest, PressesThatChooseNothingRunNothing) {
  app_.enabled = {fw::cCopy, fw::cPaste};
  // Released back on the title of the bar and then closed with a click
  // outside the menu: nothing is chosen.
  const Point title = Center(GetMenuTitleRect(129));
  host_->MouseDown(title.h, title.v);
  host_->MouseUp(title.h, title.v);
  host_->MouseDown(600, 400);
  host_->MouseUp(600, 400);
  EXPECT_TRUE(app_.PollEvent(0));
  while (app_.PollEvent(0)) {
  }
  // A press on a separator chooses nothing either.
  ChooseWithMouse(128, 3);
  EXPECT_TRUE(app_.ran.empty());
  EXPECT_EQ(GetHilitedMenu(), 0);
}

TEST_F(MenuDispatchTest, PressBelowTheBarGoesToTheWindows) {
  host_->MouseDown(300, 200);
  host_->MouseUp(300, 200);
  EXPECT_TRUE(app_.PollEvent(0));
  EXPECT_TRUE(app_.PollEvent(0));
  EXPECT_EQ(windows_.seen, (std::vector<std::uint16_t>{mouseDown, mouseUp}));
  EXPECT_TRUE(app_.ran.empty());
}

TEST_F(MenuDispatchTest, FailingCommandIsReportedAndTheBarIsPutBack) {
  app_.enabled = {fw::cCopy};
  app_.failCopy = true;
  ChooseWithMouse(129, 3);
  EXPECT_EQ(app_.ran, std::vector<fw::CommandNumber>{fw::cCopy});
  ASSERT_EQ(reporter_.reports.size(), 1u);
  EXPECT_EQ(GetHilitedMenu(), 0);
  // The loop goes on: the next choice runs.
  app_.failCopy = false;
  ChooseWithMouse(129, 3);
  EXPECT_EQ(app_.ran, (std::vector<fw::CommandNumber>{fw::cCopy, fw::cCopy}));
}

TEST_F(MenuDispatchTest, FileQuitChosenWithTheMouseQuits) {
  ChooseWithMouse(128, 6);  // "E&xit", bound to the quit command
  EXPECT_TRUE(app_.IsQuitting());
}

}  // namespace
}  // namespace tb
