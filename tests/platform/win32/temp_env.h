// Points the configuration and runtime folders at a fresh temporary folder
// for the life of a test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace w32::testing {

class TempFolders {
 public:
  TempFolders() {
    char tmpl[] = "/tmp/orb-w32-test-XXXXXX";
    const char* made = mkdtemp(tmpl);
    EXPECT_NE(made, nullptr);
    root_ = made ? made : "/tmp";
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    std::filesystem::create_directories(root_ + "/runtime");
    std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
  }
  ~TempFolders() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

}  // namespace w32::testing
