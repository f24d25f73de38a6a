// A private sandbox for file tests: its own configuration folder (so the
// folder-id table is a fresh one) and its own temporary base folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/catalog.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/file_spec.h"
#include "platform/files/folder_ids.h"
#include "platform/files/special_folders.h"

namespace tb::testing {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real temporary base, read before any test points TMPDIR elsewhere.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "orb-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directory(root_ / "work");
    std::filesystem::create_directory(root_ / "tmp");
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    ReloadFolderIdTable();
    ASSERT_EQ(PathToFolderId(work(), nullptr, &workId_), kNoErr);
  }
  void TearDown() override {
    EXPECT_EQ(OpenFileCount(), 0) << "a test left a file open";
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path work() const { return root_ / "work"; }
  std::int32_t workId() const { return workId_; }

  FSSpec Spec(std::string_view name) const {
    FSSpec spec;
    FSMakeFSSpec(0, workId_, name, &spec);
    return spec;
  }
  void WriteNative(const std::filesystem::path& p, const std::string& bytes) const {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string ReadNative(const std::filesystem::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path root_;
  std::int32_t workId_ = 0;
};

}  // namespace tb::testing
