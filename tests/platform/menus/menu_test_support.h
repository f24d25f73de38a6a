// Helpers for the menu tests: the test menus compiled from resource text into
// a temporary resource file that is open while the fixture lives.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/rescomp/compiler.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"

namespace tb::testing {

// A File menu, an Edit menu and a sub-menu, in bar 128.
inline constexpr const char* kTestMenus = R"(
resource 'CMNU' 128 {
  title "&File"
  item "&New" key "N" cmd 10
  item "&Open..." key "O" cmd 11
  item "-"
  item "&Close" cmd 12 disabled
  item "&Layers" submenu 140
  item "E&xit" cmd 36
}
resource 'CMNU' 129 {
  title "&Edit"
  item "&Undo" key "Z" cmd 101
  item "Cu&t" key "X" cmd 103 disabled
  item "&Copy" key "C" cmd 104
  item "&Paste" key "V" cmd 105
}
resource 'MENU' 140 {
  title "Layers"
  item "Layer 1" icon 1
  item "Layer 2" mark 18
}
resource 'ics#' 256 {
  art {
    XXXXXXXXXXXXXXXX
    X..............X
    X..............X
    X..XXXXXXXXXX..X
    X..X........X..X
    X..X........X..X
    X..X........X..X
    X..X........X..X
    X..X........X..X
    X..X........X..X
    X..X........X..X
    X..X........X..X
    X..XXXXXXXXXX..X
    X..............X
    X..............X
    XXXXXXXXXXXXXXXX
  }
}
resource 'MBAR' 128 { 128 129 }
resource 'MBAR' 129 { 128 999 }
)";

// Must be built before OpenTestMenuScreen and outlive it. A fixture gets this by holding it as a
// member, since members are constructed before SetUp runs and destroyed after TearDown.
class MenuResources {
 public:
  explicit MenuResources(const std::string& source = kTestMenus) {
    // mkdtemp replaces the trailing X's in place, so it needs a writable string, and afterwards
    // pattern holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "orbmenu-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
    rescomp::Compiler compiler;
    compiler.AddSource(source, "menus.rdef", folder_);
    auto bytes = BuildResourceFile(compiler.resources());
    path_ = (std::filesystem::path(folder_) / "menus.rsrc").string();
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // bytes are on disk before OpenResFile reads them.
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ref_ = OpenResFile(path_);
    EXPECT_NE(ref_, kNoResFile);
  }
  ~MenuResources() {
    // The file is closed before its folder is deleted. With the error_code overload a failed
    // removal is reported in ec instead of thrown out of the destructor.
    CloseResFile(ref_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  // A copy would close the same reference and delete the same folder a second time.
  MenuResources(const MenuResources&) = delete;
  MenuResources& operator=(const MenuResources&) = delete;

 private:
  std::string folder_;
  std::string path_;
  ResFileRef ref_ = kNoResFile;
};

// A headless screen with the window manager, the menus and the test bar 128
// drawn; the test menus must be open (MenuResources).
inline host::HeadlessHost* OpenTestMenuScreen() {
  // Install takes over the host, so the pointer returned to the test does not own it. The cast
  // holds because the object was created as a HeadlessHost right here.
  auto* host = static_cast<host::HeadlessHost*>(
      &host::Install(std::make_unique<host::HeadlessHost>(640, 420)));
  ResetEvents();
  InitWindows();
  InitMenus();
  ClearCommandBindings();
  Handle bar = GetNewMBar(128);
  EXPECT_TRUE(bar);
  SetMenuBar(bar);
  DisposeHandle(bar);
  DrawMenuBar();
  return host;
}

// Undoes OpenTestMenuScreen: menus go before the windows, and the host goes last. Pointers to the
// host must not be used afterwards.
inline void CloseTestMenuScreen() {
  ShutDownMenus();
  ClearCommandBindings();
  ShutDownWindows();
  ResetEvents();
  host::Uninstall();
}

// Halves are cut to whole pixels: top 0, left 10, bottom 19, right 41 gives v 9, h 25.
inline Point RectCenter(const Rect& r) {
  return Point{static_cast<std::int16_t>((r.top + r.bottom) / 2),
               static_cast<std::int16_t>((r.left + r.right) / 2)};
}

inline Point TitleCenter(std::int16_t menuID) { return RectCenter(GetMenuTitleRect(menuID)); }

// Where an item of a bar menu lies once the menu is open under its title.
inline Rect BarItemRect(std::int16_t menuID, std::int16_t item) {
  MenuHandle menu = GetMenuHandle(menuID);
  CalcMenuSize(menu);
  const Rect title = GetMenuTitleRect(menuID);
  // The menu hangs from the bar's bottom edge, flush with its title's left: bar bottom 20, title
  // left 10, width 90 and height 112 give {20, 10, 132, 100}. Nothing is clipped to the screen or
  // scrolled.
  const Rect menuRect{GetMBarRect().bottom, title.left,
                      static_cast<std::int16_t>(GetMBarRect().bottom + GetMenuHeight(menu)),
                      static_cast<std::int16_t>(title.left + GetMenuWidth(menu))};
  return GetStandardItemRect(menu, menuRect, item);
}

// Computed without opening the menu, so a test can queue a whole drag before MenuSelect runs.
// Items count from 1.
inline Point BarItemPoint(std::int16_t menuID, std::int16_t item) {
  return RectCenter(BarItemRect(menuID, item));
}

// Where test pictures go.
inline std::string OutputPath(const std::string& name) {
  return std::string(ORB_BUILD_DIR) + "/" + name;
}

}  // namespace tb::testing
