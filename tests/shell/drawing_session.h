// The running program on the headless host, for tests that work a drawing
// as a user does: keys and menu choices go in as a user gives them, the
// screen is read back. DrawingSessionTest starts the program with its
// upper units, turns its event loop and closes every drawing at the end.
#pragma once

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "core/alerts.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "document/clipboard_document.h"
#include "document/document_commands.h"
#include "document/element_list.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "exchange/dwg/dwg_export.h"
#include "exchange/dwg/dwg_import.h"
#include "exchange/exp_imp_ad.h"
#include "platform/cadkit/toolkit.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/file.h"
#include "platform/framework/menu_command_state.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_flippers.h"
#include "platform/resources/resource_manager.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "render3d/show3d.h"
#include "shell/app_menus.h"
#include "shell/application.h"
#include "shell/program_main.h"
#include "shell/resource_types.h"
#include "shell/single_instance.h"
#include "shell/startup_units.h"
#include "shell/window_procedures.h"
#include "tests/common/display_box.h"
#include "tools/tools_unit.h"
#include "tools2d/po_step_view.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/look_unit.h"
#include "views/app_window.h"
#include "views/browser_window.h"
#include "views/views_unit.h"
#include "views/windows/layers_palette.h"
#include "views/work_view.h"

namespace shell_test {

namespace fs = std::filesystem;

constexpr std::uint16_t kCtrl = host::kModCommand | host::kModControl;
constexpr std::int16_t kEditMenu = 2;

// The command of the item of a menu that shows `label` (without its
// mnemonic mark and its shortcut), or 0: a test finds an item as the user
// does, by what it says.
inline fw::CommandNumber MenuItemCommand(std::int16_t menuId, const std::string& label) {
  tb::MenuHandle menu = tb::GetMenuHandle(menuId);
  if (!menu) return 0;
  for (std::int16_t i = 1; i <= tb::CountMenuItems(menu); ++i) {
    tb::Str255 text;
    tb::GetMenuItemText(menu, i, &text);
    std::string shown = text.Str();
    std::erase(shown, '&');
    if (const auto tab = shown.find('\t'); tab != std::string::npos) shown.resize(tab);
    if (shown == label) return tb::LookupMenuItemCommand(menuId, i);
  }
  return 0;
}

// A menu item's text as the user reads it: the '&' that marks its keyboard
// letter does not show ("&&" shows one '&').
inline std::string ShownText(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// A run of pixels of one row: where it starts and how long it is.
struct PixelRun {
  int row = -1, left = 0, length = 0;
};

class DrawingSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("orbds-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    SetEnv("XDG_CONFIG_HOME", (root_ / "config").string());
    SetEnv("XDG_DATA_HOME", (root_ / "data").string());
    SetEnv("XDG_RUNTIME_DIR", (root_ / "run").string());
    if (!std::getenv("ORB_RESOURCE_DIR")) SetEnv("ORB_RESOURCE_DIR", ORB_BUILD_DIR "/resources");
    InitPreferencesDefaults(&gPreferences);
    oldPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t{1};
    });
    // The units above the shell join the start-up as the program's entry
    // hands them over.
    static const UnitInitialiser kUpperUnits[] = {
        ThreeDLookUnitInit, InitToolsUnit,  InitTools2DUnit, InitEditingUnit,
        InitPolylineUnit,   Show3DUnitInit, InitViewsUnit};
    SetUpperUnitInitialisers(kUpperUnits, int(std::size(kUpperUnits)));
    // The bars of an earlier program run in this process are forgotten.
    ResetStartupBars();
    host_ = &static_cast<host::HeadlessHost&>(
        host::Install(std::make_unique<host::HeadlessHost>(1024, 1200)));
    int status = -1;
    ASSERT_TRUE(ProgramStart("", &status));
    ProgramSetUp();
    // The first run of the event loop sets the shortcuts up and makes the
    // untitled drawing of the launch; a close of the frame queued before it
    // ends that run at once (closing the untouched drawing), and the test
    // then turns the loop itself.
    host_->Close();
    gApplicationObject->Run();
    Settle();
  }
  void TearDown() override {
    // The layers palette, a window of this run, goes before the application
    // it hands events on to.
    if (T3DFloatLayerWindow* w = GetLayersPaletteWindow()) w->Close();
    // So does the side-count window that choosing a polygon tool opened.
    if (TPoStepView* sides = SideCountView()) sides->GetWindow()->Close();
    if (gApplicationObject) {
      fw::TList& docs = gApplicationObject->GetDocumentList();
      while (docs.GetSize() > 0) {
        auto* d = static_cast<fw::TDocument*>(docs.At(1));
        gApplicationObject->ForgetDocument(d);
        d->CloseAllWindows();
        d->Free();
      }
      delete gApplicationObject;
    }
    ProgramEnd();
    // The program's byte-order flips and its resource file end with its
    // run: later tests load the resources as the file holds them.
    for (tb::ResType type : kProgramResourceTypes)
      if (type != 0) tb::RemoveResourceFlipper(type);
    tb::CloseResFile(tb::OpenResFile(tb::ResourceDirectory() + "/" + tb::kApplicationResFileName));
    ReleaseViewsUnit();
    ReleaseToolsUnit();
    ResetStartupBars();
    SetUpperUnitInitialisers(nullptr, 0);
    SetAlertPresenter(oldPresenter_);
    ClearQueuedHandOvers();
    w32::ResetWindowsApi();
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    if (host::HasCurrent()) host::Uninstall();
    for (auto& [name, value] : saved_) {
      if (value.empty())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    fs::remove_all(root_);
  }
  void SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? old : "");
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // ---- Driving the program ----------------------------------------------------
  void Settle() {
    host_->Settle([] { return gApplicationObject->PollEvent(0); }, 2000);
  }
  void Key(std::uint16_t code, std::uint16_t modifiers = 0) {
    host_->Key(code, modifiers);
    Settle();
  }
  void Click(const tb::Point& at) {
    host_->AdvanceTicks(120);  // never a double click
    host_->MouseDown(at.h, at.v);
    host_->MouseUp(at.h, at.v);
    Settle();
  }
  // Two presses at the same place within the double-click time.
  void DoubleClick(const tb::Point& at) {
    host_->AdvanceTicks(120);  // not joined to a click before
    for (int i = 0; i < 2; ++i) {
      host_->MouseDown(at.h, at.v);
      host_->MouseUp(at.h, at.v);
    }
    Settle();
  }
  // Chooses the item bound to the command by mouse: a press on its menu's
  // title, a move onto the item, the release there.
  void ChooseFromMenu(fw::CommandNumber command) {
    std::int16_t menuId = 0, item = 0;
    ASSERT_TRUE(tb::CommandToMenuItem(command, &menuId, &item)) << command;
    const tb::Rect title = tb::GetMenuTitleRect(menuId);
    tb::MenuHandle menu = tb::GetMenuHandle(menuId);
    ASSERT_TRUE(menu);
    tb::CalcMenuSize(menu);
    const tb::Rect menuRect{title.bottom, title.left,
                            static_cast<std::int16_t>(title.bottom + tb::GetMenuHeight(menu)),
                            static_cast<std::int16_t>(title.left + tb::GetMenuWidth(menu))};
    // A menu taller than the room below its title scrolls, and its items
    // move: the screen is tall enough for the program's menus.
    ASSERT_LE(menuRect.bottom, host_->Screen().height()) << "menu " << menuId << " scrolls";
    const tb::Rect r = tb::GetStandardItemRect(menu, menuRect, item);
    host_->AdvanceTicks(120);
    host_->MouseDown((title.left + title.right) / 2, (title.top + title.bottom) / 2);
    host_->MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    host_->MouseUp((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Settle();
  }
  // The menus as the user would find them on opening one.
  bool Enabled(fw::CommandNumber command) {
    gApplicationObject->SetupTheMenus();
    return fw::GetMenuCommandState().IsCommandEnabled(command);
  }
  std::string UndoText() {
    gApplicationObject->SetupTheMenus();
    tb::Str255 text;
    tb::GetMenuItemText(tb::GetMenuHandle(kEditMenu), 1, &text);
    return ShownText(text.Str());
  }

  // The screen point of a point of a view, and of the middle of its
  // visible part.
  static tb::Point ScreenOf(fw::TView& v, const fw::VPoint& local) {
    const fw::VPoint at = v.GetWindow()->GetLocation() + v.LocalToWindow(local);
    return tb::Point{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h)};
  }
  static tb::Point MiddleOf(fw::TView& v) {
    const fw::VRect r = v.GetVisibleRect();
    return ScreenOf(v, fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2});
  }

  // ---- The front drawing ------------------------------------------------------
  TMainDocument* Front() {
    return dynamic_cast<TMainDocument*>(gApplicationObject->GetFrontDocument());
  }
  TWorkView& View() {
    TMainDocument* d = Front();
    auto* w = d ? dynamic_cast<TAppWindow*>(d->currentDrawingWindow) : nullptr;
    EXPECT_TRUE(w && w->workView);
    return *w->workView;
  }
  // The screen rectangle of the part of the work view that shows.
  tb::Rect ViewRect() {
    TWorkView& v = View();
    const fw::VRect r = v.GetVisibleRect();
    const fw::VPoint at = v.GetWindow()->GetLocation() + v.LocalToWindow(fw::VPoint{r.top, r.left});
    return tb::Rect{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h),
                    static_cast<std::int16_t>(at.v + r.bottom - r.top),
                    static_cast<std::int16_t>(at.h + r.right - r.left)};
  }
  // A point of the view, from its middle.
  tb::Point At(int dv, int dh) {
    const tb::Rect r = ViewRect();
    return tb::Point{static_cast<std::int16_t>((r.top + r.bottom) / 2 + dv),
                     static_cast<std::int16_t>((r.left + r.right) / 2 + dh)};
  }
  std::int32_t ElementCount() {
    TLayerG& list = *Front()->currentSpace->list2D;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) n += list.ElementAt(i) ? 1 : 0;
    return n;
  }

  // ---- The screen -------------------------------------------------------------
  std::uint32_t Pixel(const tb::Point& p) {
    tb::PresentScreen();
    return host_->Screen().At(p.h, p.v) & 0xFFFFFF;
  }
  std::uint32_t Background() { return Pixel(At(-5, -5)); }
  // Drawn there: a pixel of the point or its four neighbours differs from
  // the background (lines are one pixel wide).
  bool Inked(const tb::Point& p) {
    const std::uint32_t back = Background();
    for (const auto& [dv, dh] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
      if (Pixel(tb::Point{static_cast<std::int16_t>(p.v + dv),
                          static_cast<std::int16_t>(p.h + dh)}) != back)
        return true;
    return false;
  }
  // Pixels of lines and handles inside the box: drawn pixels with a drawn
  // neighbour (the grid's dots stand alone).
  int InkIn(const tb::Rect& box) {
    tb::PresentScreen();
    const std::uint32_t back = Background();
    auto drawn = [&](int x, int y) { return (host_->Screen().At(x, y) & 0xFFFFFF) != back; };
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        n += drawn(x, y) &&
             (drawn(x - 1, y) || drawn(x + 1, y) || drawn(x, y - 1) || drawn(x, y + 1));
    return n;
  }
  // The first pixel of a vertical line met going left from the point.
  tb::Point VerticalLineLeftOf(const tb::Point& from) {
    tb::PresentScreen();
    const std::uint32_t back = Background();
    auto drawn = [&](int x, int y) { return (host_->Screen().At(x, y) & 0xFFFFFF) != back; };
    for (int x = from.h; x > ViewRect().left; --x)
      if (drawn(x, from.v) && drawn(x, from.v - 1) && drawn(x, from.v + 1))
        return tb::Point{from.v, static_cast<std::int16_t>(x)};
    ADD_FAILURE() << "no line left of " << from.h;
    return from;
  }
  // The longest row of drawn pixels in the view (a horizontal line; the grid
  // is dots).
  PixelRun LongestRun() {
    tb::PresentScreen();
    const tb::Rect r = ViewRect();
    const std::uint32_t back = Background();
    PixelRun best;
    for (int y = r.top; y < r.bottom; ++y) {
      int start = -1;
      for (int x = r.left; x <= r.right; ++x) {
        const bool ink = x < r.right && (host_->Screen().At(x, y) & 0xFFFFFF) != back;
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
          if (x - start > best.length) best = PixelRun{y, start, x - start};
          start = -1;
        }
      }
    }
    return best;
  }
  void WriteScreen(const std::string& name) {
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/tests/shell/" + name);
  }

  // File > Preferences... worked as a user does (the dialog open, its Tool
  // page turned to, the colour button's picker giving `paper` as the
  // drawing background) and confirmed with OK.
  void ChoosePaperInPreferences(const tb::RGBColor& paper) {
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
      w.Open();
      Settle();
      if (fw::TView* tool = w.FindSubviewById(fw::MakeID("Tool"))) {
        const tb::Point at = MiddleOf(*tool);
        host_->AdvanceTicks(120);
        host_->Click(at.h, at.v);
        Settle();
      }
      auto* button = dynamic_cast<TColorButton2*>(w.FindSubviewById(fw::MakeID("SBGC")));
      EXPECT_NE(button, nullptr);
      if (button) button->colour = paper;
      return fw::kOkItem;
    });
    ChooseFromMenu(kPreferencesCommand);
    SetModalDialogLoop(previous);
    Settle();
  }

  // A new drawing with nothing in it.
  void NewDrawing() {
    Key(host::kVK_N, kCtrl);
    ASSERT_NE(Front(), nullptr);
    ASSERT_EQ(ElementCount(), 0);
  }
  // Two clicks with the tool of the shortcut.
  void Draw(std::uint16_t toolKey, const tb::Point& a, const tb::Point& b) {
    Key(toolKey, kCtrl);
    Click(a);
    Click(b);
  }

  host::HeadlessHost* host_ = nullptr;
  fs::path root_;
  std::vector<std::pair<std::string, std::string>> saved_;
  AlertPresenter oldPresenter_;
  std::vector<std::string> alerts_;
};

}  // namespace shell_test
