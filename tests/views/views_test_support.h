// Shared set-up of the drawing-view tests: the program's resources, a
// headless screen with the window manager, an application for the posted
// trackers, the tool framework and the drawing views installed, drawings
// freed at the end of each test, and a test tool that logs the world points
// it is given.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/preferences.h"
#include "core/reading_flags.h"
#include "document/document_parts.h"
#include "document/document_windows.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/framework/dialog.h"
#include "platform/framework/scroller.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_resources.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "shell/startup_units.h"
#include "tools/tool_flags.h"
#include "tools/tool_protocol.h"
#include "tools/tools_unit.h"
#include "views/active_view.h"
#include "views/app_window.h"
#include "views/trackers.h"
#include "views/view_globals.h"
#include "views/views_unit.h"
#include "views/work_view.h"

namespace views_test {

inline constexpr std::int16_t kTestToolCommand = 3999;

// A tool that logs each world point it is given (and whether the point
// finished it) and keeps collecting; its finish only logs.
class TLoggingTool : public TTool {
  ORB_FW_DECLARE_CLASS(TLoggingTool)
 public:
  struct Entry {
    double first;
    double second;
    bool finishing;
  };
  std::vector<Entry> log;
  int finishes = 0;
  bool snapMenu = false;

  bool HandlesCommand(std::int16_t command) const override { return command == kTestToolCommand; }
  bool WantsSnapMenu() const override { return snapMenu; }
  std::int16_t AddClickPoint(tb::Point& viewPoint) override {
    const RealPair w = layout->LayOutScreenToWorldPoint(viewPoint);
    log.push_back({w.first, w.second, finishing != 0});
    const std::int16_t code = TTool::AddClickPoint(viewPoint);
    return finishing ? code : std::int16_t{2};
  }
  void Finish() override {
    ++finishes;
    ResetClicks();
  }
};

class ViewsTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    host_ = static_cast<host::HeadlessHost*>(&host::Install(MakeHost()));
    tb::ResetEvents();
    tb::InitWindows();
    // The menus name the spaces and modes in window titles.
    tb::ClearCommandBindings();
    tb::Handle bar = tb::GetNewMBar(130);
    ASSERT_TRUE(bar);
    tb::SetMenuBar(bar);
    tb::DisposeHandle(bar);
    savedPreferences_ = gPreferences;
    gPreferences.autoTile = 0;
    gPreferences.backgroundColor = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    CurrentViewPreferences() = ViewPreferences{};
    ResetDocumentRefreshMarks();
    ClearReadingFlags();
    ResetToolFlags();
    InitToolsUnit();
    InitViewsUnit();
    oldSnap_ = SetSnapWorldPointProc(nullptr);
    gFrontDocument = nullptr;
  }
  void TearDown() override {
    for (TMainDocument* d : documents_) {
      app_.DiscardQueuedCommandsFor(d);
      d->CloseAllWindows();
      d->Free();
    }
    documents_.clear();
    while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
    gFrontDocument = nullptr;
    SetSnapWorldPointProc(oldSnap_);
    ReleaseViewsUnit();
    ReleaseToolsUnit();
    ResetToolFlags();
    ClearReadingFlags();
    ResetDocumentRefreshMarks();
    CurrentViewPreferences() = ViewPreferences{};
    SnapActionsApplied().clear();
    gPreferences = savedPreferences_;
    fw::ResetFocus();
    tb::ClearMenuBar();
    tb::ClearCommandBindings();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
    tb::CloseResFile(ref_);
  }

  // The headless screen the test drives; a test may watch the input as the
  // program takes it.
  virtual std::unique_ptr<host::HeadlessHost> MakeHost() {
    return std::make_unique<host::HeadlessHost>(1024, 768);
  }

  TMainDocument& NewDocument(const std::string& title = "Plan") {
    auto* d = new TMainDocument();
    documents_.push_back(d);
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    d->SetTitle(title);
    return *d;
  }

  // A document with its mode-1 window open and the logging tool current.
  TAppWindow& OpenDrawing(TMainDocument& d) {
    d.BuildWindows(false);
    auto* w = dynamic_cast<TAppWindow*>(d.drawingWindows[0]);
    EXPECT_NE(w, nullptr);
    w->Open();
    Settle();
    return *w;
  }
  TLoggingTool& InstallTool(TMainDocument& d) {
    auto* tool = new TLoggingTool();
    d.toolHandler->AddTool(tool, kTestToolCommand);
    tool->noSnapping = 1;
    tool->minimumPoints = 2;
    d.toolHandler->SelectToolById(kTestToolCommand, 1);
    return *tool;
  }

  // One turn: a window event to the windows, then the posted commands.
  bool Step() {
    bool any = false;
    tb::EventRecord ev;
    if (tb::GetNextEvent(tb::everyEvent, &ev)) {
      fw::GetWindowEventRouter()->DispatchWindowEvent(ev);
      any = true;
    }
    if (app_.QueuedCommandCount() > 0) {
      app_.PerformQueuedCommands();
      any = true;
    }
    return any;
  }
  void Settle() {
    ASSERT_TRUE(host_->Settle([this] { return Step(); }));
  }
  // Keys go through the application to the current target, as in the
  // program's event loop, other events to the windows; posted commands run
  // after.
  void Pump() {
    tb::EventRecord ev;
    while (tb::GetNextEvent(tb::everyEvent, &ev)) {
      if (ev.what == tb::keyDown || ev.what == tb::autoKey)
        app_.DispatchEvent(ev);
      else
        fw::GetWindowEventRouter()->DispatchWindowEvent(ev);
    }
    while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
    Settle();
  }

  // The screen position of a point of the work view.
  static fw::VPoint Global(TWorkView& view, const fw::VPoint& local) {
    return view.GetWindow()->GetLocation() + view.LocalToWindow(local);
  }
  // The middle of the part of the work view that shows.
  static fw::VPoint VisibleMiddle(TWorkView& view) {
    const fw::VRect r = view.GetVisibleRect();
    return fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
  }
  // Draws what is pending and writes the screen under the build folder.
  void WriteScreen(const std::string& name) {
    Settle();
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/tests/views/" + name);
  }
  std::uint32_t Pixel(int x, int y) {
    tb::PresentScreen();
    const host::FrameBuffer& fb = host_->Screen();
    return fb.data()[y * fb.width() + x] & 0xFFFFFF;
  }

  fw::TApplication app_;
  host::HeadlessHost* host_ = nullptr;
  std::vector<TMainDocument*> documents_;
  tb::ResFileRef ref_ = tb::kNoResFile;
  PreferencesRecord savedPreferences_{};
  SnapWorldPointProc oldSnap_ = nullptr;
};

}  // namespace views_test
