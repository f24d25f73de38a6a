// Helpers for the dialog tests: a headless screen with the window manager,
// resources compiled from text into a temporary file that stays open while
// the fixture lives, a private configuration folder, and an idle hook that
// ends a modal loop that waits for input no test gave.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/rescomp/compiler.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"

namespace tb::testing {

using host::kVK_DownArrow;
using host::kVK_Escape;
using host::kVK_Return;
using host::kVK_Tab;
using host::kVK_UpArrow;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbdlg-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
    ASSERT_FALSE(folder_.empty());
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(640, 480)));
    ResetEvents();
    InitWindows();
    idles_ = 0;
    SetModalIdleHook([this] {
      // A loop left waiting: fail and cancel rather than hang.
      if (++idles_ == 2000) {
        ADD_FAILURE() << "a modal loop waited for input";
        host_->Key(kVK_Escape);
      }
      if (onIdle_) onIdle_();
    });
  }
  void TearDown() override {
    SetModalIdleHook(nullptr);
    if (resRef_ != kNoResFile) CloseResFile(resRef_);
    ShutDownDialogs();
    ShutDownWindows();
    ResetEvents();
    host::Uninstall();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Compiles resource text and opens it as the current resource file.
  void UseResources(const std::string& source) {
    rescomp::Compiler compiler;
    compiler.AddSource(source, "test.rdef", folder_);
    auto bytes = BuildResourceFile(compiler.resources());
    const std::string path = folder_ + "/test.rsrc";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    resRef_ = OpenResFile(path);
    ASSERT_NE(resRef_, kNoResFile);
  }

  // Writes the screen to the build folder and answers the path.
  std::string Snapshot(const std::string& name) {
    const std::string path = std::string(ORB_BUILD_DIR) + "/" + name + ".png";
    host_->WritePng(path);
    return path;
  }

  // The global centre of a dialog item.
  static Point ItemCentre(DialogPtr d, std::int16_t item) {
    Rect box;
    std::int16_t type = 0;
    Handle h;
    GetDialogItem(d, item, &type, &h, &box);
    const Rect content = GetWindowContentRect(d);
    return Point{static_cast<std::int16_t>(content.top + (box.top + box.bottom) / 2),
                 static_cast<std::int16_t>(content.left + (box.left + box.right) / 2)};
  }

  host::HeadlessHost* host_ = nullptr;
  std::string folder_;
  ResFileRef resRef_ = kNoResFile;
  int idles_ = 0;
  std::function<void()> onIdle_;
};

}  // namespace tb::testing
