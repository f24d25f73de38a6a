// The program started in process on the headless host: the frame, the menu
// bar, the ways to quit, and the files kept in the configuration folder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/progress_host.h"
#include "core/text_helpers.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/events/events.h"
#include "platform/files/special_folders.h"
#include "platform/fonts/font_languages.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/application.h"
#include "platform/framework/document.h"
#include "platform/framework/file.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/memory/object_registry.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_manager.h"
#include "platform/scrap/clipboard.h"
#include "platform/text/number_separators.h"
#include "platform/win32/message_handover.h"
#include "platform/win32/platform_layer.h"
#include "platform/win32/profile.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "shell/application.h"
#include "shell/program_main.h"
#include "shell/resource_types.h"
#include "shell/session_signals.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/startup_windows.h"
#include "shell/toolbox_globals.h"
#include "shell/windows_strings.h"
#include "tests/shell/saved_environment.h"
#include "ui/look/windows.h"

namespace {

namespace fs = std::filesystem;

class StartupTest : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("orbs-" + std::to_string(::getpid()) + "-" +
            std::to_string(testing::UnitTest::GetInstance()->random_seed() + ++counter));
    fs::remove_all(root);
    fs::create_directories(root / "config");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    SetEnv("XDG_CONFIG_HOME", (root / "config").string());
    SetEnv("XDG_DATA_HOME", (root / "data").string());  // the materials folder goes there
    SetEnv("XDG_RUNTIME_DIR", (root / "run").string());
    if (!std::getenv("ORB_RESOURCE_DIR")) SetEnv("ORB_RESOURCE_DIR", ORB_BUILD_DIR "/resources");
    InitPreferencesDefaults(&gPreferences);
    // Alerts are recorded, never left waiting for a click.
    oldPresenter = SetAlertPresenter([this](const AlertRequest& r) {
      alerts.push_back(r.message);
      return std::int16_t{1};
    });
  }
  void TearDown() override {
    SetAlertPresenter(oldPresenter);
    ClearQueuedHandOvers();
    gPendingHandOver.reset();
    w32::ResetWindowsApi();
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    if (host::HasCurrent()) host::Uninstall();
    environment_.Restore();
    fs::remove_all(root);
  }
  void SetEnv(const std::string& name, const std::string& value) { environment_.Set(name, value); }
  host::HeadlessHost& StartProgram() {
    auto& h = static_cast<host::HeadlessHost&>(
        host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    int status = -1;
    EXPECT_TRUE(ProgramStart("", &status));
    ProgramSetUp();
    return h;
  }
  // Runs the application (its first run included) until it quits.
  bool RunUntilQuit() {
    gApplicationObject->Run();
    const bool quit = gApplicationObject->IsQuitting();
    delete gApplicationObject;
    ProgramEnd();
    return quit;
  }
  fs::path PrefsPath() const { return root / "config" / "orbidraft" / "Orbidraft Pref 2"; }

  static inline int counter = 0;
  AlertPresenter oldPresenter;
  std::vector<std::string> alerts;
  fs::path root;
  shell_test::SavedEnvironment environment_;
};

TEST_F(StartupTest, TheFrameShowsItsTitleAndMenuBar) {
  host::HeadlessHost& h = StartProgram();
  EXPECT_EQ(h.title(), "Orbidraft");
  ASSERT_NE(FrameWindow(), nullptr);
  EXPECT_EQ(tb::GetBarMenus().size(), 8u);
  h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
  const std::string png = std::string(ORB_BUILD_DIR) + "/tests/shell/startup_frame.png";
  h.WritePng(png);
  EXPECT_TRUE(fs::exists(png));
  h.Close();
  EXPECT_TRUE(RunUntilQuit());
}

TEST_F(StartupTest, EachWayOfQuittingEndsTheRunAndWritesTheFiles) {
  struct Case {
    const char* what;
    void (*act)(host::HeadlessHost&);
  };
  const Case cases[] = {
      {"close the frame", [](host::HeadlessHost& h) { h.Close(); }},
      {"the host ends the session", [](host::HeadlessHost& h) { h.Quit(); }},
      {"Windows log-off",
       [](host::HeadlessHost&) {
         w32::PostMessageA(FrameWindow(), w32::WM_QUERYENDSESSION, 0, 0);
       }},
      {"Ctrl+Q",
       [](host::HeadlessHost& h) { h.Key(host::kVK_Q, host::kModCommand | host::kModControl); }},
      {"File > Quit",
       [](host::HeadlessHost& h) {
         // Press on "File", move down to "Quit", release.
         const tb::Rect title = tb::GetMenuTitleRect(1);
         tb::MenuHandle file = tb::GetMenuHandle(1);
         tb::CalcMenuSize(file);
         const tb::Rect menuRect{title.bottom, title.left,
                                 static_cast<std::int16_t>(title.bottom + tb::GetMenuHeight(file)),
                                 static_cast<std::int16_t>(title.left + tb::GetMenuWidth(file))};
         std::int16_t quitMenu = 0, quitItem = 0;
         tb::CommandToMenuItem(fw::cQuit, &quitMenu, &quitItem);
         const tb::Rect quit = tb::GetStandardItemRect(file, menuRect, quitItem);
         const int x = (quit.left + quit.right) / 2, y = (quit.top + quit.bottom) / 2;
         h.MouseDown((title.left + title.right) / 2, (title.top + title.bottom) / 2);
         h.MouseMove(x, y);
         h.MouseUp(x, y);
       }},
  };
  for (const Case& c : cases) {
    fs::remove(PrefsPath());
    host::HeadlessHost& h = StartProgram();
    gPreferences.shiftArrowStep = 33;  // changed during the run
    c.act(h);
    EXPECT_TRUE(RunUntilQuit()) << c.what;
    // The preferences were written at the quit, the placement when the
    // frame went away.
    std::ifstream in(PrefsPath(), std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // The 530-byte record, then the location list when its unit is in.
    ASSERT_GE(bytes.size(), 530u) << c.what;
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[28]), 33) << c.what;
    // The frame is the host's screen here: 800 by 600 at 0, 0.
    const char* keys[] = {"left", "top", "right", "bottom"};
    const int expected[] = {0, 0, 800, 600};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(static_cast<int>(w32::GetPrivateProfileIntA("FRAME", keys[k], -1, "Orbidraft.INI")),
                expected[k])
          << c.what << " " << keys[k];
    }
    EXPECT_EQ(w32::GetPrivateProfileIntA("FRAME", "Maximized", -1, "Orbidraft.INI"), 0u);
    w32::ResetWindowsApi();
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    host::Uninstall();
  }
}

TEST_F(StartupTest, ASecondStartReadsBackAChangedFieldAndSurvivesADamagedFile) {
  PreferencesRecord r{};
  InitPreferencesDefaults(&r);
  r.optionArrowStep = 77;
  fs::create_directories(PrefsPath().parent_path());
  ASSERT_TRUE(PreferencesFile(PrefsPath()).Write(r));
  host::HeadlessHost& first = StartProgram();
  EXPECT_EQ(int{gPreferences.optionArrowStep}, 77);
  first.Close();
  EXPECT_TRUE(RunUntilQuit());
  w32::ResetWindowsApi();
  tb::ShutDownMenus();
  tb::ShutDownWindows();
  host::Uninstall();

  // A damaged file: the defaults, no crash, and a good file after the quit.
  std::ofstream(PrefsPath(), std::ios::binary | std::ios::trunc) << "garbage";
  InitPreferencesDefaults(&gPreferences);
  host::HeadlessHost& second = StartProgram();
  EXPECT_EQ(int{gPreferences.optionArrowStep}, 50);
  second.Close();
  EXPECT_TRUE(RunUntilQuit());
  EXPECT_GE(fs::file_size(PrefsPath()), 530u);  // the record and any location list
}

std::vector<std::pair<std::string, std::int32_t>> gOpened;
std::int32_t RecordOpen(const std::string& path, std::int32_t code) {
  gOpened.emplace_back(path, code);
  return 0;
}

TEST_F(StartupTest, ARequestBeforeTheFirstRunIsKeptAndCarriedOutThen) {
  gOpened.clear();
  OpenFilesProc old = SetOpenFilesFromWindows(RecordOpen);
  host::HeadlessHost& h = StartProgram();
  auto send = [](std::int32_t code, const char* text, w32::DWORD size) {
    w32::COPYDATASTRUCT cds{static_cast<w32::ULONG_PTR>(static_cast<std::intptr_t>(code)), size,
                            const_cast<char*>(text)};
    return w32::SendMessageA(FrameWindow(), w32::WM_COPYDATA, 0,
                             reinterpret_cast<w32::LPARAM>(&cds));
  };
  EXPECT_EQ(send(-1236, nullptr, 0), 0);  // not ready yet
  EXPECT_EQ(send(-1235, "/tmp/p.obx", 11), 1);
  EXPECT_EQ(send(-1234, "no end", 6), 0);  // not a text ended within its length
  EXPECT_EQ(send(-1, "/tmp/x.obx", 11), 0);
  EXPECT_TRUE(gOpened.empty());
  h.Close();
  EXPECT_TRUE(gApplicationObject != nullptr);
  gApplicationObject->Run();
  EXPECT_EQ(gOpened, (decltype(gOpened){{"/tmp/p.obx", -1235}}));
  EXPECT_FALSE(gApplicationObject->GetLaunchWithNewDocument());
  // Ready now: a request is answered at once and carried out by the loop.
  EXPECT_EQ(send(-1236, nullptr, 0), 1);
  EXPECT_EQ(send(-1234, "/tmp/q.obx", 11), 1);
  EXPECT_EQ(gOpened.size(), 1u);
  gApplicationObject->PollEvent(0);
  EXPECT_EQ(gOpened.back(), (std::pair<std::string, std::int32_t>{"/tmp/q.obx", -1234}));
  delete gApplicationObject;
  ProgramEnd();
  SetOpenFilesFromWindows(old);
}

TEST_F(StartupTest, ARequestFromTheCommandLineAndOneArrivingDuringStartUpAreBothCarriedOut) {
  gOpened.clear();
  OpenFilesProc old = SetOpenFilesFromWindows(RecordOpen);
  host::HeadlessHost& h = StartProgram();
  gPendingHandOver = InstanceHandOver{-1234, "/tmp/first.obx"};
  w32::COPYDATASTRUCT cds{static_cast<w32::ULONG_PTR>(static_cast<std::intptr_t>(-1234)), 12,
                          const_cast<char*>("/tmp/b.obx")};
  cds.cbData = 11;
  EXPECT_EQ(
      w32::SendMessageA(FrameWindow(), w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&cds)),
      1);
  h.Close();
  gApplicationObject->Run();
  EXPECT_EQ(gOpened, (decltype(gOpened){{"/tmp/first.obx", -1234}, {"/tmp/b.obx", -1234}}));
  delete gApplicationObject;
  ProgramEnd();
  SetOpenFilesFromWindows(old);
}

TEST_F(StartupTest, ADrawingNamedAtStartOpensOnceStartUpIsDone) {
  host::HeadlessHost& h = StartProgram();
  // A drawing of three lines, saved by a document of this run.
  const fs::path path = root / "Site Plan.OBX";
  {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TTool& tool = *d->toolHandler->ToolOfKind(5);
    for (int i = 0; i < 3; ++i) {
      tb::Handle e = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
      tool.InitElementStyle(e);
      ElementHeader(e)->pointCount = 2;
      ElementVertex(e, 2)->first = i + 1;
      d->Space(1)->AddElement(e, false, false, false);
    }
    d->GetFile()->Specify(path);
    d->SaveDrawingFile(kSaveCommand);
    d->Free();
  }
  gPendingHandOver = InstanceHandOver{-1234, path.string()};
  EXPECT_EQ(gApplicationObject->GetDocumentList().GetSize(), 0);
  h.Close();
  gApplicationObject->Run();
  for (int i = 0; i < 5; ++i) gApplicationObject->PollEvent(0);
  fw::TList& docs = gApplicationObject->GetDocumentList();
  ASSERT_EQ(docs.GetSize(), 1);
  auto* opened = dynamic_cast<TMainDocument*>(static_cast<fw::TDocument*>(docs.At(1)));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetTitle(), "Site Plan.OBX");
  EXPECT_EQ(opened->Space(1)->list2D->ElementCount(), 3);
  EXPECT_TRUE(alerts.empty());
  while (docs.GetSize() > 0) {
    auto* d = static_cast<fw::TDocument*>(docs.At(1));
    gApplicationObject->ForgetDocument(d);
    d->Free();
  }
  delete gApplicationObject;
  ProgramEnd();
}

host::HeadlessHost* gHost = nullptr;
int gSplashSeen = 0;
std::string gDrawnText;
std::int16_t gDrawnFont = 0;

void CapturingText(std::int16_t byteCount, const void* text, tb::Point numer, tb::Point denom) {
  gDrawnText.append(static_cast<const char*>(text), static_cast<std::size_t>(byteCount));
  gDrawnFont = tb::GetQDPort()->txFont;
  tb::StdText(byteCount, text, numer, denom);
}

// The texts item 5 of the splash draws, captured at the port's text
// bottleneck; the port's drawing state must be the same afterwards.
std::string SplashItemText(tb::DialogPtr splash) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(tb::GetWindowPort(splash));
  tb::QDProcs procs;
  tb::SetStdCProcs(&procs);
  procs.textProc = CapturingText;
  auto* port = tb::GetQDPort();
  tb::QDProcs* oldProcs = port->grafProcs;
  port->grafProcs = &procs;
  tb::TextFont(3);
  tb::TextSize(9);
  tb::TextFace(tb::italic);
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::RGBForeColor(&red);
  gDrawnText.clear();
  SplashTextDrawProc(splash, kSplashVersionItem);
  EXPECT_EQ(port->txFont, 3);
  EXPECT_EQ(port->txSize, 9);
  EXPECT_EQ(port->txFace, tb::italic);
  tb::RGBColor fore{};
  tb::GetForeColor(&fore);
  EXPECT_TRUE(fore == red);
  port->grafProcs = oldProcs;
  tb::SetPort(saved);
  return gDrawnText;
}

TEST_F(StartupTest, TheSplashShowsTheVersionDuringStartUpAndCloses) {
  gSplashSeen = 0;
  gSplashShownHook = [] {
    ++gSplashSeen;
    tb::WindowPtr front = tb::FrontWindow();
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(front->visible);
    ASSERT_TRUE(tb::IsDialog(front));
    EXPECT_EQ(SplashItemText(front), "Version 2.0.2");
    gHost->WritePng(std::string(ORB_BUILD_DIR) + "/tests/shell/startup_splash.png");
  };
  gHost = &static_cast<host::HeadlessHost&>(
      host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
  int status = -1;
  ASSERT_TRUE(ProgramStart("", &status));
  ProgramSetUp();
  gSplashShownHook = nullptr;
  EXPECT_EQ(gSplashSeen, 1);
  // With the setup's fonts the font check has nothing to warn about.
  EXPECT_EQ(TahomaFontComplete(), alerts.empty());
  EXPECT_TRUE(TahomaFontComplete());
  // Closed once start-up is over.
  EXPECT_TRUE(tb::FrontWindow() == nullptr || !tb::IsDialog(tb::FrontWindow()));
  delete gApplicationObject;
  ProgramEnd();
}

// Start-up binds text fitting to the fonts and takes the locale's number
// separators (the test environment's locale gives '.' and ',').
TEST_F(StartupTest, StartUpMeasuresTextWithTheFontsAndTakesTheLocalesSeparators) {
  tb::SetNumberSeparators(tb::NumberSeparators{',', '.'});
  StartProgram();
  EXPECT_EQ(tb::GetNumberSeparators(), tb::LocaleSeparators());
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(tb::GetScreenPort());
  tb::TextFont(0);
  tb::TextSize(24);
  const tb::Str255 wide("WWWW"), narrow("iiii");
  EXPECT_EQ(CurrentTextWidth(wide), tb::StringWidth(wide));
  EXPECT_GT(CurrentTextWidth(wide), CurrentTextWidth(narrow));
  tb::TextSize(0);
  tb::SetPort(saved);
  delete gApplicationObject;
  ProgramEnd();
  tb::SetNumberSeparators(tb::kPointSeparators);
  SetTextWidthProc(nullptr);
}

// Progress and status texts reach the screen: the hint bar along the
// frame's bottom edge (built by the first run of the event loop) shows the
// status text and fills its bar.
TEST_F(StartupTest, ProgressAndStatusAreShownInTheStripAtTheBottom) {
  host::HeadlessHost& h = StartProgram();
  EXPECT_EQ(GetProgressHost(), nullptr);  // nothing reports before the first run
  gApplicationObject->OpenStartupWindows();
  ASSERT_NE(GetProgressHost(), nullptr);
  const tb::Rect strip = tb::GetHintBarRect();
  EXPECT_EQ(strip.bottom, 600);
  EXPECT_GT(strip.bottom - strip.top, 10);
  EXPECT_EQ(tb::GetDesktopClientRect().bottom, strip.top);
  // The host's rectangles are the hint bar's own, which fills the strip.
  auto count = [&](const tb::Rect& r, std::uint32_t rgb) {
    int n = 0;
    for (int y = strip.top + r.top; y < strip.top + r.bottom; ++y)
      for (int x = strip.left + r.left; x < strip.left + r.right; ++x)
        n += (h.Screen().At(x, y) & 0xFFFFFF) == rgb;
    return n;
  };
  const tb::Rect message = GetProgressHost()->SubviewRect(MakeSubviewId("Mesa"));
  EXPECT_EQ(count(message, 0x000000), 0);
  EXPECT_TRUE(StatusShowMessage(tb::Str255("Ready")));
  EXPECT_EQ(StatusCurrentText(), "Ready");
  EXPECT_GT(count(message, 0x000000), 10);  // the text's ink

  const tb::Rect bar = GetProgressHost()->SubviewRect(MakeSubviewId("Bar1"));
  ProgressBegin(100, 0, 1);
  ProgressAdvance(100);
  // The bar is filled in the progress colour from end to end.
  EXPECT_GT(count(bar, 0x000080), (bar.right - bar.left - 2) * (bar.bottom - bar.top - 2) * 9 / 10);
  h.WritePng(std::string(ORB_BUILD_DIR) + "/tests/shell/status_strip.png");
  ProgressEnd(true);
  delete gApplicationObject;
  ProgramEnd();
  EXPECT_EQ(GetProgressHost(), nullptr);
}

// Once the start-up windows are open, a floating palette's zoomed frame
// stays between the top-bar window and the hint bar.
TEST_F(StartupTest, AFloatingWindowsZoomedFrameStaysBetweenTheTopBarAndTheHintBar) {
  StartProgram();
  fw::VRect before{0, 0, 600, 800};
  auto* palette = new T3DFloatWindow();
  palette->IWindow(tb::Rect{200, 300, 300, 500}, "Palette", tb::floatGrowProc, true);
  palette->SetFloating(true);
  palette->Open();
  ConstrainFrameBetweenBars(palette, before);
  EXPECT_EQ(before.top, 0);  // the bars are not open yet
  EXPECT_EQ(before.bottom, 600);
  gApplicationObject->OpenStartupWindows();
  fw::TWindow* topBar = StartupWindows().topBar;
  fw::TWindow* hintBar = StartupWindows().hintBar;
  ASSERT_TRUE(topBar && topBar->IsWindowShown());
  ASSERT_TRUE(hintBar && hintBar->IsWindowShown());
  fw::VRect frame{0, 0, 600, 800};
  ConstrainFrameBetweenBars(palette, frame);
  EXPECT_GE(frame.top, topBar->GetFrame().bottom);
  EXPECT_LE(frame.bottom, hintBar->GetFrame().top);
  EXPECT_LT(frame.top, frame.bottom);
  palette->Close();
  delete gApplicationObject;
  ProgramEnd();
}

class RecordingDispatcher : public fw::WindowEventDispatcher {
 public:
  bool DispatchWindowEvent(const tb::EventRecord& event) override {
    const std::int16_t what = event.what;
    const std::uint32_t message = event.message;
    events.emplace_back(what, message);
    return true;
  }
  std::vector<std::pair<std::int16_t, std::uint32_t>> events;
};

// Activate events reach their windows only while the activate flag is set,
// and never floating windows; update events always do.
TEST_F(StartupTest, WindowEventsFollowTheActivateFlagAndSkipFloatingWindows) {
  StartProgram();
  RecordingDispatcher recorder;
  gApplicationObject->SetWindowEventDispatcher(&recorder);
  const tb::Rect r{80, 80, 200, 300};
  tb::WindowPtr document =
      tb::NewCWindow(nullptr, &r, "Plan", false, tb::documentProc, tb::kInFront, true, 0);
  tb::WindowPtr palette =
      tb::NewCWindow(nullptr, &r, "Tools", false, tb::documentProc, tb::kInFront, true, 0);
  tb::SetWindowLayer(palette, tb::WindowLayer::kFloating);
  struct Case {
    bool activateFlag;
    tb::WindowPtr window;
    std::int16_t what;
    bool routed;
  };
  const Case cases[] = {
      {true, document, tb::activateEvt, true}, {false, document, tb::activateEvt, false},
      {true, palette, tb::activateEvt, false}, {false, document, tb::updateEvt, true},
      {true, palette, tb::updateEvt, true},
  };
  for (const Case& c : cases) {
    recorder.events.clear();
    gApplicationObject->SetActivateFlag(c.activateFlag);
    tb::EventRecord ev;
    ev.what = c.what;
    ev.message = c.window->id;
    gApplicationObject->RouteWindowEvent(ev);
    EXPECT_EQ(recorder.events.size(), c.routed ? 1u : 0u)
        << c.what << " flag " << c.activateFlag << (c.window == palette ? " palette" : " document");
  }
  gApplicationObject->SetActivateFlag(true);
  gApplicationObject->SetWindowEventDispatcher(nullptr);
  tb::DisposeWindow(palette);
  tb::DisposeWindow(document);
  // Initialize found the temporary-items folder and kept it.
  std::int16_t vRef = 0;
  std::int32_t dirID = 0;
  ASSERT_EQ(tb::FindFolder(0, tb::kTemporaryFolderType, tb::kDontCreateFolder, &vRef, &dirID), 0);
  EXPECT_EQ(gApplicationObject->GetTemporaryFolder(), dirID);
  EXPECT_NE(dirID, 0);
  delete gApplicationObject;
  ProgramEnd();
}

// A long operation's idle check sends the application to the background when
// the frame lost the front, but not while a modal dialog is up.
TEST_F(StartupTest, AModalDialogKeepsTheApplicationFromGoingToTheBackground) {
  host::HeadlessHost& h = StartProgram();
  h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
  // Another window of the desktop takes the front.
  w32::WNDCLASSA wc{};
  wc.lpfnWndProc = w32::DefWindowProcA;
  wc.lpszClassName = "OtherProgramWindow";
  ASSERT_NE(w32::RegisterClassA(&wc), 0);
  w32::HWND other = w32::CreateWindowExA(0, "OtherProgramWindow", "Other", 0x80000000, 10, 10, 100,
                                         80, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  w32::SetForegroundWindow(other);
  ASSERT_NE(w32::GetForegroundWindow(), FrameWindow());
  {
    tb::ModalSuppressionScope modal;
    AppIdleWindowState();
    EXPECT_FALSE(gApplicationObject->IsSuspended());
  }
  AppIdleWindowState();
  EXPECT_TRUE(gApplicationObject->IsSuspended());
  w32::SetForegroundWindow(FrameWindow());
  AppIdleWindowState();
  EXPECT_FALSE(gApplicationObject->IsSuspended());
  w32::DestroyWindow(other);
  delete gApplicationObject;
  ProgramEnd();
}

// What start-up hands the platform layer: the block with the frame, its
// MDI client and the option word that follows the profile's "3D" key, the
// options, the clipboard-viewer chain; all of it given back at the end.
TEST_F(StartupTest, TheFrameItsClientAndThePlatformLayerAreSetUpFromTheProfile) {
  struct Case {
    const char* threeD;  // null: no key
    std::uint32_t portFlags;
  };
  const Case cases[] = {{nullptr, 0x0012002B}, {"1", 0x0012002B}, {"0", 0x0002002B}};
  for (const Case& c : cases) {
    w32::ResetPlatformLayer();
    w32::WritePrivateProfileStringA("MDI", "3D", c.threeD, "Orbidraft.INI");
    StartProgram();
    const w32::PlatformInitBlock* block = w32::PlatformLayerBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 92);
    EXPECT_EQ(block->version, 0x0103);
    EXPECT_EQ(block->portFlags, c.portFlags) << (c.threeD ? c.threeD : "none");
    EXPECT_EQ(PortFlags(), c.portFlags);
    EXPECT_EQ(tb::ResolveObject(block->frameWindow), FrameWindow());
    ASSERT_NE(ClientWindow(), nullptr);
    EXPECT_EQ(tb::ResolveObject(block->clientWindow), ClientWindow());
    EXPECT_EQ(w32::GetParent(ClientWindow()), FrameWindow());
    EXPECT_EQ(reinterpret_cast<const char*>(tb::ResolveObject(block->startDirectory)),
              StartDirectory());
    EXPECT_EQ(StartDirectory(), fs::current_path().string());
    EXPECT_EQ(tb::ResolveObject(block->resourceTypeHook),
              reinterpret_cast<void*>(ResourceTypeHookAddress()));
    EXPECT_STREQ(reinterpret_cast<const char*>(tb::ResolveObject(block->dialogClassName)),
                 "QuenbarWDialogWndClass");
    EXPECT_EQ(w32::GetPlatformOption(75), 1);
    EXPECT_EQ(w32::GetPlatformOption(12), 5);
    EXPECT_EQ(w32::GetPlatformOption(35), 1);
    EXPECT_EQ(w32::GetPlatformOption(44), 0);
    EXPECT_EQ(w32::GetPlatformOptionWord(0) & 0x1820, 0x1800u);
    EXPECT_EQ(w32::GetPlatformOptionWord(1) & 0x10, 0x10u);
    EXPECT_EQ(w32::GetClipboardViewer(), FrameWindow());
    // The other classes are registered: windows of them can be made.
    for (const char* cls :
         {"QuenbarWSubWndClass", "QuenbarWDialogWndClass", "QuenbarWSubMDIWndClass"}) {
      w32::HWND w = w32::CreateWindowExA(0, cls, "", 0x80000000, 0, 0, 50, 50, nullptr, nullptr,
                                         nullptr, nullptr);
      EXPECT_NE(w, nullptr) << cls;
      if (w) w32::DestroyWindow(w);
    }
    const w32::HWND frame = FrameWindow();
    delete gApplicationObject;
    ProgramEnd();
    EXPECT_EQ(w32::PlatformLayerBlock(), nullptr);
    EXPECT_NE(w32::GetClipboardViewer(), frame);
    w32::ResetWindowsApi();
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    host::Uninstall();
  }
  w32::ResetPlatformLayer();
}

// A host whose window lies on a larger display.
class DesktopHost : public host::HeadlessHost {
 public:
  DesktopHost() : HeadlessHost(800, 600) {}
  void DesktopSize(int& width, int& height) const override {
    width = 1600;
    height = 1000;
  }
  void PlaceWindow(int x, int y, int width, int height) override {
    placed = {x, y, x + width, y + height};
    ++placements;
  }
  void WindowPlace(int& x, int& y, int& width, int& height) const override {
    x = placed.left;
    y = placed.top;
    width = placed.right - placed.left;
    height = placed.bottom - placed.top;
  }
  w32::RECT placed{30, 40, 830, 640};
  int placements = 0;
};

// The stored placement is applied to the host's window when it lies on the
// display, and the window's place is what is stored at the end.
TEST_F(StartupTest, TheFrameOpensAtItsStoredPlaceOnTheDisplayAndStoresItsPlace) {
  struct Case {
    w32::RECT stored;
    bool applied;
  };
  const Case cases[] = {
      {{100, 50, 1300, 950}, true},
      {{0, 0, 1600, 1000}, true},
      {{1000, 50, 1601, 650}, false},  // one pixel past the display's right edge
      {{-1, 50, 700, 650}, false},
  };
  for (const Case& c : cases) {
    for (auto [key, value] :
         {std::pair{"left", c.stored.left}, std::pair{"top", c.stored.top},
          std::pair{"right", c.stored.right}, std::pair{"bottom", c.stored.bottom}})
      w32::WritePrivateProfileStringA("FRAME", key, std::to_string(value).c_str(), "Orbidraft.INI");
    auto& h = static_cast<DesktopHost&>(host::Install(std::make_unique<DesktopHost>()));
    int status = -1;
    ASSERT_TRUE(ProgramStart("", &status));
    EXPECT_EQ(h.placements, c.applied ? 1 : 0) << c.stored.left << "," << c.stored.right;
    const w32::RECT expected = c.applied ? c.stored : w32::RECT{30, 40, 830, 640};
    ProgramEnd();
    EXPECT_EQ(w32::GetPrivateProfileIntA("FRAME", "left", -9, "Orbidraft.INI"), expected.left);
    EXPECT_EQ(w32::GetPrivateProfileIntA("FRAME", "right", -9, "Orbidraft.INI"), expected.right);
    EXPECT_EQ(w32::GetPrivateProfileIntA("FRAME", "bottom", -9, "Orbidraft.INI"), expected.bottom);
    w32::ResetWindowsApi();
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    host::Uninstall();
  }
}

// With unsaved work nobody can be asked about, the end of the session is
// refused and the program stays; the same signal again within five seconds
// ends it. Both write the preferences.
TEST_F(StartupTest, WithUnsavedWorkASignalIsRefusedAndASecondOneEndsTheProgram) {
  host::HeadlessHost& h = StartProgram();
  InstallSessionSignals();
  fw::TDocument drawing;
  drawing.SetTitle("Plan");
  drawing.SetChangeCount(1);
  gApplicationObject->AddDocument(&drawing);
  auto turn = [] { return gApplicationObject->PollEvent(0); };

  ::raise(SIGTERM);
  h.Settle(turn, 50);
  EXPECT_FALSE(gApplicationObject->IsQuitting());
  EXPECT_EQ(gApplicationObject->GetDocumentList().GetSize(), 1);
  EXPECT_FALSE(tb::SessionEnding());  // the program runs on normally
  ASSERT_TRUE(fs::exists(PrefsPath()));
  fs::remove(PrefsPath());

  ::raise(SIGTERM);
  h.Settle(turn, 50);
  EXPECT_TRUE(gApplicationObject->IsQuitting());
  EXPECT_TRUE(fs::exists(PrefsPath()));
  EXPECT_EQ(drawing.GetChangeCount(), 1);  // left as it was, not saved over anything

  RemoveSessionSignals();
  gApplicationObject->ForgetDocument(&drawing);
  delete gApplicationObject;
  ProgramEnd();
}

// A drawing whose save question is asked while the same signal comes again:
// the question's own loop fetches events, and with them the signal.
class SignalledWhileAsked : public fw::TDocument {
 public:
  std::int16_t AskToSaveChanges(bool quitting) override {
    if (!raised) {
      raised = true;
      ::raise(SIGTERM);
      tb::RunEventFetchHooks();
    }
    return fw::TDocument::AskToSaveChanges(quitting);
  }
  bool raised = false;
};

// On a loaded machine the second signal may come while the quit started by
// the first is still deciding: the quit stays, and the signal taken
// meanwhile ends the program at once.
TEST_F(StartupTest, ASignalThatComesAgainWhileTheQuitAsksEndsTheProgram) {
  host::HeadlessHost& h = StartProgram();
  InstallSessionSignals();
  SignalledWhileAsked drawing;
  drawing.SetTitle("Plan");
  drawing.SetChangeCount(1);
  gApplicationObject->AddDocument(&drawing);
  ::raise(SIGTERM);
  h.Settle([] { return gApplicationObject->PollEvent(0); }, 50);
  EXPECT_TRUE(drawing.raised);
  EXPECT_TRUE(gApplicationObject->IsQuitting());
  EXPECT_EQ(drawing.GetChangeCount(), 1);
  RemoveSessionSignals();
  gApplicationObject->ForgetDocument(&drawing);
  delete gApplicationObject;
  ProgramEnd();
}

// The window runs from when the signal came, not from when a busy program
// got to it: a signal after the window is refused again; one that comes
// within the window of that refusal but is taken up after it ends the
// program.
TEST_F(StartupTest, ASecondSignalCountsFromWhenItCameNotFromWhenTheProgramGotToIt) {
  using namespace std::chrono_literals;
  host::HeadlessHost& h = StartProgram();
  InstallSessionSignals();
  auto turn = [] { return gApplicationObject->PollEvent(0); };
  fw::TDocument drawing;
  drawing.SetTitle("Plan");
  drawing.SetChangeCount(1);
  gApplicationObject->AddDocument(&drawing);
  ::raise(SIGTERM);
  h.Settle(turn, 50);
  ASSERT_FALSE(gApplicationObject->IsQuitting());
  std::this_thread::sleep_for(kForcedEndWindow + 200ms);
  ::raise(SIGTERM);
  h.Settle(turn, 50);
  EXPECT_FALSE(gApplicationObject->IsQuitting()) << "a signal after the window ended the program";
  // At once after that refusal, so within its window however slow the
  // machine; the program is busy until the window has passed.
  ::raise(SIGTERM);
  std::this_thread::sleep_for(kForcedEndWindow + 200ms);
  h.Settle(turn, 50);
  EXPECT_TRUE(gApplicationObject->IsQuitting());
  EXPECT_EQ(drawing.GetChangeCount(), 1);
  RemoveSessionSignals();
  gApplicationObject->ForgetDocument(&drawing);
  delete gApplicationObject;
  ProgramEnd();
}

// A file handed to the program that it cannot open is reported in words:
// missing, or there but not a drawing; never as a bare error code.
TEST_F(StartupTest, AFileThatCannotBeOpenedIsReportedInWords) {
  StartProgram();
  const fs::path there = root / "notes.txt";
  std::ofstream(there) << "not a drawing";
  struct Case {
    fs::path path;
    std::string says;
  };
  const Case cases[] = {
      {root / "missing.obd", "\"" + (root / "missing.obd").string() + "\" could not be found."},
      {there, "\"" + there.string() + "\" is not an Orbidraft drawing."},
  };
  AppReadyFlag = true;  // as after the first run of the application
  for (const Case& c : cases) {
    alerts.clear();
    OpenFilesFromWindows(c.path.string(), -1234);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], c.says);
    // No error code besides the words (the test folder's own name, which
    // may hold "-43", does not count).
    std::string words = alerts[0];
    if (const std::size_t at = words.find(c.path.string()); at != std::string::npos) {
      words.erase(at, c.path.string().size());
    }
    EXPECT_EQ(words.find("-43"), std::string::npos) << alerts[0];
  }
  delete gApplicationObject;
  ProgramEnd();
}

TEST_F(StartupTest, TheSplashIsABorderedPopUpAndDrawsItsLineInTheLanguagesFont) {
  StartProgram();
  w32::SetPlatformOption(53, 0);
  tb::DialogPtr splash = ShowSplashDialog(false);
  ASSERT_NE(splash, nullptr);
  const w32::NextWindowStyleRecord* style = w32::GetNextWindowStyle();
  ASSERT_NE(style, nullptr);
  const std::uint32_t bits = style->style, exStyle = style->exStyle;
  EXPECT_EQ(bits, 0x80800000u);  // a pop-up with a border
  EXPECT_EQ(exStyle, 0x8u);      // in front of all windows
  // Tahoma has no Japanese glyphs: there the platform's interface font
  // draws the version line.
  const struct {
    const char* locale;
    std::int16_t font;
  } cases[] = {{"en_GB.UTF-8", tb::FontNumberOf("Tahoma")},
               {"ja_JP.UTF-8", tb::FontNumberOf(tb::FamilyForLanguage("ja"))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    SetEnv("LC_ALL", c.locale);
    gDrawnFont = 0;
    EXPECT_EQ(SplashItemText(splash), "Version 2.0.2");
    EXPECT_EQ(gDrawnFont, c.font);
  }
  EXPECT_NE(cases[0].font, cases[1].font);
  CloseSplashDialog(splash);
  delete gApplicationObject;
  ProgramEnd();
}

TEST_F(StartupTest, HelpAboutShowsTheSplashAndWaitsForAKey) {
  host::HeadlessHost& h = StartProgram();
  h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
  // Help > About by mouse: press on "Help", move to its About item, release.
  const tb::Rect title = tb::GetMenuTitleRect(8);
  tb::MenuHandle help = tb::GetMenuHandle(8);
  ASSERT_TRUE(help);
  tb::CalcMenuSize(help);
  const tb::Rect menuRect{title.bottom, title.left,
                          static_cast<std::int16_t>(title.bottom + tb::GetMenuHeight(help)),
                          static_cast<std::int16_t>(title.left + tb::GetMenuWidth(help))};
  std::int16_t aboutMenu = 0, aboutItem = 0;
  ASSERT_TRUE(tb::CommandToMenuItem(fw::cAboutApp, &aboutMenu, &aboutItem));
  ASSERT_EQ(aboutMenu, 8);
  const tb::Rect about = tb::GetStandardItemRect(help, menuRect, aboutItem);
  h.MouseDown((title.left + title.right) / 2, (title.top + title.bottom) / 2);
  h.MouseMove((about.left + about.right) / 2, (about.top + about.bottom) / 2);
  h.MouseUp((about.left + about.right) / 2, (about.top + about.bottom) / 2);
  // While the box waits, its idle turns look at it; the third presses a key.
  static int idleTurns = 0;
  static std::string shown;
  static host::HeadlessHost* host = nullptr;
  idleTurns = 0;
  shown.clear();
  host = &h;
  tb::SetModalIdleHook([] {
    if (++idleTurns == 1) {
      tb::WindowPtr front = tb::FrontWindow();
      if (front && front->visible && tb::IsDialog(front)) shown = SplashItemText(front);
      host->WritePng(std::string(ORB_BUILD_DIR) + "/tests/shell/about_box.png");
    }
    // A moving pointer does not end it; a key does.
    if (idleTurns < 3) host->MouseMove(10 + idleTurns, 300);
    if (idleTurns == 3) host->Key(host::kVK_Q);
  });
  h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
  tb::SetModalIdleHook(nullptr);
  EXPECT_EQ(shown, "Version 2.0.2");
  EXPECT_EQ(idleTurns, 3);  // it waited until the key
  EXPECT_TRUE(tb::FrontWindow() == nullptr || !tb::IsDialog(tb::FrontWindow()));
  delete gApplicationObject;
  ProgramEnd();
}

TEST_F(StartupTest, ARefusingToolboxLayerEndsTheProgramQuietlyAfterItsBox) {
  host::Install(std::make_unique<host::HeadlessHost>(800, 600));
  ToolboxLayerInitProc old =
      SetToolboxLayerInit([](const ToolboxGlobalsRecord&) { return std::int16_t{102}; });
  int status = -1;
  EXPECT_FALSE(ProgramStart("", &status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(LastMessageBox().text, "Not enough free memory to run Orbidraft.");
  ProgramEnd();
  SetToolboxLayerInit(old);
  // Nothing of the run was written.
  EXPECT_FALSE(fs::exists(PrefsPath()));
}

// The Windows edit keys of the frame's accelerator table "ASIAcc" reach the
// frame as its commands; the same keys with other modifiers do not.
TEST_F(StartupTest, TheWindowsEditKeysBecomeFrameCommandsThroughTheAcceleratorTable) {
  host::HeadlessHost& h = StartProgram();
  h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
  std::vector<w32::WORD> commands;
  w32::HandOverRecorder old = w32::SetHandOverRecorder([&](const w32::HandOverCall& c) {
    if (c.role == w32::HandOverRole::kMenuCommand)
      commands.push_back(static_cast<w32::WORD>(c.wParam & 0xFFFF));
  });
  constexpr std::uint16_t kCtrl = host::kModCommand | host::kModControl;
  struct Case {
    std::uint16_t key;
    std::uint16_t modifiers;
    w32::WORD command;  // 0: no frame command
  };
  const Case cases[] = {
      {host::kVK_Backspace, host::kModOption, 512},
      {host::kVK_ForwardDelete, host::kModShift, 514},
      {host::kVK_Help, kCtrl, 515},  // the Insert key
      {host::kVK_Help, host::kModShift, 516},
      {host::kVK_Backspace, 0, 0},
      {host::kVK_Backspace, host::kModOption | host::kModShift, 0},
      {host::kVK_ForwardDelete, 0, 0},
      {host::kVK_Help, 0, 0},
      {host::kVK_Help, kCtrl | host::kModShift, 0},
      {host::kVK_Z, host::kModOption, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers);
    commands.clear();
    h.Key(c.key, c.modifiers);
    h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
    if (c.command) {
      EXPECT_EQ(commands, std::vector<w32::WORD>{c.command});
    } else {
      EXPECT_TRUE(commands.empty());
    }
  }
  w32::SetHandOverRecorder(old);
  delete gApplicationObject;
  ProgramEnd();
}

bool gEscapeHeld = false;

TEST_F(StartupTest, EachEventTakenResetsTheAbortPollAndKeepsTheModifiers) {
  host::HeadlessHost& h = StartProgram();
  KeyDownSource oldKeys = SetEscapeKeySource([] { return gEscapeHeld; });
  gEscapeHeld = true;
  h.AdvanceTicks(100);
  EXPECT_TRUE(UserAbortRequested());  // Escape seen: stop
  gEscapeHeld = false;
  h.Key(host::kVK_Q, host::kModShift);
  h.Settle([] { return gApplicationObject->PollEvent(0); }, 200);
  EXPECT_TRUE(gShiftKeyDown);
  EXPECT_FALSE(gCommandKeyDown);
  EXPECT_FALSE(UserAbortRequested());  // an event was taken since
  SetEscapeKeySource(oldKeys);
  delete gApplicationObject;
  ProgramEnd();
}

}  // namespace
