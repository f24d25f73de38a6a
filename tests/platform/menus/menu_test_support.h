// Helpers for the menu tests: the test menus compiled from resource text into
// a temporary resource file that is open while the fixture lives.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/rescomp/compiler.h"
#include "platform/resources/resource_manager.h"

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

class MenuResources {
 public:
  explicit MenuResources(const std::string& source = kTestMenus) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbmenu-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
    rescomp::Compiler compiler;
    compiler.AddSource(source, "menus.rdef", folder_);
    auto bytes = BuildResourceFile(compiler.resources());
    path_ = (std::filesystem::path(folder_) / "menus.rsrc").string();
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ref_ = OpenResFile(path_);
    EXPECT_NE(ref_, kNoResFile);
  }
  ~MenuResources() {
    CloseResFile(ref_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  MenuResources(const MenuResources&) = delete;
  MenuResources& operator=(const MenuResources&) = delete;

 private:
  std::string folder_;
  std::string path_;
  ResFileRef ref_ = kNoResFile;
};

// Where test pictures go.
inline std::string OutputPath(const std::string& name) {
  return std::string(ORB_BUILD_DIR) + "/" + name;
}

}  // namespace tb::testing
