// The result-overlay option of memory groups lives in the preferences record,
// so the preferences file carries it from one run to the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/preferences.h"
#include "editing/memory_kinds.h"

namespace {

namespace fs = std::filesystem;

class MemoryOverlayOptionTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = gPreferences;
    dir_ =
        fs::temp_directory_path() / ("orb-overlay-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / kPreferencesFileName;
  }
  void TearDown() override {
    gPreferences = saved_;
    fs::remove_all(dir_);
  }

  PreferencesRecord saved_{};
  fs::path dir_;
  fs::path path_;
};

TEST_F(MemoryOverlayOptionTest, IsOffByDefaultAndTravelsThroughThePreferencesFile) {
  PreferencesRecord defaults{};
  InitPreferencesDefaults(&defaults);
  EXPECT_EQ(defaults.memoryResultOverlay, 0);

  MemoryResultOverlayOption = true;
  ASSERT_TRUE(PreferencesFile(path_).Write(gPreferences));
  {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(93);
    EXPECT_EQ(in.get(), 1);
  }
  MemoryResultOverlayOption = false;
  ASSERT_TRUE(PreferencesFile(path_).Read(&gPreferences));
  EXPECT_TRUE(MemoryResultOverlayOption);

  // Turning it off again is kept as well.
  MemoryResultOverlayOption = false;
  ASSERT_TRUE(PreferencesFile(path_).Write(gPreferences));
  MemoryResultOverlayOption = true;
  ASSERT_TRUE(PreferencesFile(path_).Read(&gPreferences));
  EXPECT_FALSE(MemoryResultOverlayOption);
}

TEST_F(MemoryOverlayOptionTest, AFileWrittenBeforeTheOptionExistedReadsOff) {
  // Such a file was written from a record whose byte 93 the defaults never
  // set, so it holds 0 there; its other fields are taken unchanged.
  PreferencesRecord old{};
  InitPreferencesDefaults(&old);
  old.shiftArrowStep = 33;
  {
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&old), sizeof old);
  }
  MemoryResultOverlayOption = true;
  ASSERT_TRUE(PreferencesFile(path_).Read(&gPreferences));
  EXPECT_FALSE(MemoryResultOverlayOption);
  EXPECT_EQ(int{gPreferences.shiftArrowStep}, 33);
  EXPECT_EQ(std::memcmp(&gPreferences, &old, sizeof old), 0);
}

}  // namespace
