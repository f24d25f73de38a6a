// The window furniture of the program started in process on the headless
// host: the top bar, the hint bar and the palette window, the bar commands
// and the floating windows that follow the front drawing.
#include "shell/startup_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"
#include "platform/menus/menu_bar.h"
#include "platform/win32/shell_calls.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"
#include "shell/app_menus.h"
#include "shell/application.h"
#include "shell/program_main.h"
#include "shell/single_instance.h"
#include "tests/shell/saved_environment.h"
#include "ui/look/windows.h"
#include "views/palette_item.h"
#include "views/windows/layers_palette.h"

namespace {

namespace fs = std::filesystem;

class StartupWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("orbw-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(root);
    fs::create_directories(root / "config");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    SetEnv("XDG_CONFIG_HOME", (root / "config").string());
    SetEnv("XDG_DATA_HOME", (root / "data").string());
    SetEnv("XDG_RUNTIME_DIR", (root / "run").string());
    if (!std::getenv("ORB_RESOURCE_DIR")) SetEnv("ORB_RESOURCE_DIR", ORB_BUILD_DIR "/resources");
    InitPreferencesDefaults(&gPreferences);
    ResetStartupBars();
    oldPresenter = SetAlertPresenter([this](const AlertRequest& r) {
      alerts.push_back(r.message);
      return std::int16_t{1};
    });
  }
  void TearDown() override {
    if (gApplicationObject) Stop();
    SetAlertPresenter(oldPresenter);
    ClearQueuedHandOvers();
    gPendingHandOver.reset();
    w32::ResetWindowsApi();
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    if (host::HasCurrent()) host::Uninstall();
    environment_.Restore();
    ResetStartupBars();
    InitPreferencesDefaults(&gPreferences);
    gFloatWindowPositions = {};
    fs::remove_all(root);
  }
  void SetEnv(const std::string& name, const std::string& value) { environment_.Set(name, value); }
  // The program up to its first run of the event loop, which builds the
  // start-up windows.
  host::HeadlessHost& Start() {
    auto& h = static_cast<host::HeadlessHost&>(
        host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    int status = -1;
    EXPECT_TRUE(ProgramStart("", &status));
    ProgramSetUp();
    gApplicationObject->OpenStartupWindows();
    h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
    return h;
  }
  // Ends the run as the user's quit does (the preferences are written).
  void Stop() {
    gApplicationObject->WritePreferences();
    delete gApplicationObject;
    gApplicationObject = nullptr;
    ProgramEnd();
  }
  void Restart() {
    Stop();
    w32::ResetWindowsApi();
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    host::Uninstall();
    InitPreferencesDefaults(&gPreferences);
    ResetStartupBars();
  }
  static std::string Png(const std::string& name) {
    return std::string(ORB_BUILD_DIR) + "/tests/shell/" + name;
  }

  static inline int counter = 0;
  AlertPresenter oldPresenter;
  std::vector<std::string> alerts;
  fs::path root;
  shell_test::SavedEnvironment environment_;
};

bool Shown(fw::TView* v) { return v && v->IsShown(); }

TEST_F(StartupWindowsTest, AFirstStartShowsTheControlBarAndTheHintBarWithBothStripsHidden) {
  ASSERT_FALSE(fs::exists(root / "config" / "orbidraft" / "Orbidraft Pref 2"));
  host::HeadlessHost& h = Start();
  StartupWindowSet& w = StartupWindows();
  ASSERT_NE(w.topBar, nullptr);
  ASSERT_NE(w.hintBar, nullptr);
  ASSERT_NE(w.palette, nullptr);
  EXPECT_TRUE(w.topBar->IsWindowShown());
  EXPECT_TRUE(w.hintBar->IsWindowShown());
  EXPECT_TRUE(w.palette->IsWindowShown());
  EXPECT_TRUE(Shown(gControlBar));
  EXPECT_FALSE(Shown(w.stripB));
  EXPECT_FALSE(Shown(w.stripC));
  EXPECT_FALSE(Shown(gToolStripA));
  EXPECT_FALSE(Shown(gToolStripC));
  ASSERT_NE(gDraftPalette, nullptr);
  ASSERT_NE(gBuildPalette, nullptr);
  ASSERT_NE(gShow3DPalette, nullptr);
  EXPECT_EQ(GetProgressHost(), gHintView);
  // The top bar lies under the menu bar, as high as the control bar; the
  // hint bar along the bottom edge; the drawings' area between them.
  const tb::Rect top = tb::GetWindowContentRect(w.topBar->GetWMgrWindow());
  const tb::Rect hint = tb::GetWindowContentRect(w.hintBar->GetWMgrWindow());
  const tb::Rect desk = tb::GetDesktopClientRect();
  EXPECT_EQ(top.top, tb::GetMBarHeight());
  EXPECT_EQ(top.bottom - top.top, gControlBar->GetSize().v);
  EXPECT_EQ(hint.bottom, 600);
  EXPECT_EQ(hint.left, 0);
  EXPECT_EQ(hint.right, 800);
  EXPECT_EQ(desk.top, top.bottom);
  EXPECT_EQ(desk.bottom, hint.top);
  h.WritePng(Png("startup_windows_default.png"));
}

TEST_F(StartupWindowsTest, EachBarFlagRoundTripsThroughThePreferencesFile) {
  struct Case {
    const char* name;
    fw::CommandNumber command;  // 0: the top bar, through the record
    std::uint8_t PreferencesRecord::*flag;
  };
  const Case cases[] = {
      {"strip TB02", kToggleStripACommand, &PreferencesRecord::showStripB},
      {"strip TB03", kToggleStripCCommand, &PreferencesRecord::showStripC},
      {"hint bar", kToggleHintBarCommand, &PreferencesRecord::showHintBar},
      {"palettes", kTogglePalettesCommand, &PreferencesRecord::palettesVisible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    const std::uint8_t before = gPreferences.*c.flag;
    gApplicationObject->RunMenuCommand(c.command);
    EXPECT_NE(gPreferences.*c.flag, before);
    Restart();
    Start();
    EXPECT_NE(gPreferences.*c.flag, before);
    // The windows follow the flag read back.
    StartupWindowSet& w = StartupWindows();
    const bool on = gPreferences.*c.flag != 0;
    if (c.command == kToggleStripACommand) {
      EXPECT_EQ(Shown(w.stripB), on);
      EXPECT_EQ(Shown(gToolStripA), on);
    } else if (c.command == kToggleStripCCommand) {
      EXPECT_EQ(Shown(w.stripC), on);
      EXPECT_EQ(Shown(gToolStripC), on);
    } else if (c.command == kToggleHintBarCommand) {
      EXPECT_EQ(w.hintBar->IsWindowShown(), on);
    } else {
      EXPECT_EQ(w.palette->IsWindowShown(), on);
    }
    // Back to the defaults for the next case.
    gApplicationObject->RunMenuCommand(c.command);
    Restart();
  }
  // The top bar's own flag: read at start, kept when written.
  Start();
  ToggleTopBarWindow();
  gApplicationObject->SetupTheMenus();
  EXPECT_FALSE(StartupWindows().topBar->IsWindowShown());
  EXPECT_EQ(tb::GetDesktopClientRect().top, tb::GetMBarHeight());
  Restart();
  Start();
  EXPECT_EQ(gPreferences.showTopBar, 0);
  EXPECT_FALSE(StartupWindows().topBar->IsWindowShown());
  EXPECT_EQ(tb::GetDesktopClientRect().top, tb::GetMBarHeight());
}

TEST_F(StartupWindowsTest, EveryBarShownAndOnlyTheHintBar) {
  host::HeadlessHost& h = Start();
  StartupWindowSet& w = StartupWindows();
  gApplicationObject->RunMenuCommand(kToggleStripACommand);
  gApplicationObject->RunMenuCommand(kToggleStripCCommand);
  gApplicationObject->SetupTheMenus();
  const tb::Rect top = tb::GetWindowContentRect(w.topBar->GetWMgrWindow());
  // Stacked: the control bar, TB02, TB03, one pixel apart.
  EXPECT_EQ(w.stripB->GetLocation().v, gControlBar->GetSize().v);
  EXPECT_EQ(w.stripC->GetLocation().v, w.stripB->GetLocation().v + w.stripB->GetSize().v + 1);
  EXPECT_EQ(top.bottom - top.top, w.stripC->GetLocation().v + w.stripC->GetSize().v + 1);
  EXPECT_EQ(tb::GetDesktopClientRect().top, top.bottom);
  h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
  h.WritePng(Png("startup_windows_all_bars.png"));

  // Only the hint bar: the strips off, the top bar hidden.
  gApplicationObject->RunMenuCommand(kToggleStripACommand);
  gApplicationObject->RunMenuCommand(kToggleStripCCommand);
  ToggleTopBarWindow();
  gApplicationObject->RunMenuCommand(kTogglePalettesCommand);
  gApplicationObject->SetupTheMenus();
  EXPECT_FALSE(w.topBar->IsWindowShown());
  EXPECT_EQ(tb::GetDesktopClientRect().top, tb::GetMBarHeight());
  h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
  h.WritePng(Png("startup_windows_hint_only.png"));
}

TEST_F(StartupWindowsTest, ThePaletteKeepsClearOfTheBarsUntilMovedAndOpensThereNextRun) {
  // The palette's whole frame lies below the top bars and below the title
  // bar of a maximised drawing window, at start and with each bar layout.
  auto clear = [](const char* when) {
    SCOPED_TRACE(when);
    const tb::Rect frame = tb::GetWindowStructureRect(StartupWindows().palette->GetWMgrWindow());
    EXPECT_GE(frame.top, tb::GetDesktopClientRect().top + tb::theme::kCaptionHeight);
  };
  Start();
  clear("at start");
  gApplicationObject->RunMenuCommand(kToggleStripACommand);
  gApplicationObject->RunMenuCommand(kToggleStripCCommand);
  gApplicationObject->SetupTheMenus();
  clear("with both strips");
  gApplicationObject->RunMenuCommand(kToggleStripACommand);
  gApplicationObject->RunMenuCommand(kToggleStripCCommand);
  gApplicationObject->SetupTheMenus();
  clear("without the strips");
  // Moved by the user, it stays where it was put, and the next run opens
  // it there.
  auto* palette = dynamic_cast<T3DFloatWindow*>(StartupWindows().palette);
  ASSERT_NE(palette, nullptr);
  palette->MoveToPoint(fw::VPoint{300, 400});
  gApplicationObject->RunMenuCommand(kToggleStripACommand);
  gApplicationObject->SetupTheMenus();
  EXPECT_EQ(palette->GetLocation(), (fw::VPoint{300, 400}));
  gApplicationObject->RunMenuCommand(kToggleStripACommand);
  Restart();
  gFloatWindowPositions = {};
  Start();
  EXPECT_EQ(StartupWindows().palette->GetLocation(), (fw::VPoint{300, 400}));
}

// Progress and status texts reach the hint view at the bottom.
TEST_F(StartupWindowsTest, TheHintBarShowsAProgressRun) {
  host::HeadlessHost& h = Start();
  ASSERT_EQ(GetProgressHost(), gHintView);
  const tb::Rect hint = tb::GetWindowContentRect(StartupWindows().hintBar->GetWMgrWindow());
  auto count = [&](const tb::Rect& local, std::uint32_t rgb) {
    int n = 0;
    for (int y = hint.top + local.top; y < hint.top + local.bottom; ++y)
      for (int x = hint.left + local.left; x < hint.left + local.right; ++x)
        n += (h.Screen().At(x, y) & 0xFFFFFF) == rgb;
    return n;
  };
  const tb::Rect message = gHintView->SubviewRect(MakeSubviewId("Mesa"));
  EXPECT_EQ(count(message, 0x000000), 0);
  EXPECT_TRUE(StatusShowMessage(tb::Str255("Ready")));
  EXPECT_GT(count(message, 0x000000), 10);
  const tb::Rect bar = gHintView->SubviewRect(MakeSubviewId("Bar1"));
  w32::SetCursor(w32::LoadCursorA(nullptr, w32::IDC_ARROW));
  ProgressBegin(100, 0, 1);
  // The run shows the system's wait cursor for its whole length.
  EXPECT_EQ(w32::SetCursor(nullptr), w32::LoadCursorA(nullptr, w32::IDC_WAIT));
  ProgressAdvance(100);
  // The bar is filled in the progress colour from end to end.
  EXPECT_GT(count(bar, 0x000080), (bar.right - bar.left - 2) * (bar.bottom - bar.top - 2) * 9 / 10);
  h.WritePng(Png("startup_windows_progress.png"));
  ProgressEnd(true);
}

}  // namespace
