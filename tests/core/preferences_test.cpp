/*
 * Tests how the preferences record is kept as a 530-byte file that starts with a four-byte stamp.
 * Read creates a missing file, accepts one whose stamp and length fit, and otherwise leaves both
 * record and file alone; Write stores the record. The fixture gives a test an empty folder of its
 * own. Many checks compare raw bytes, because the positions of the fields are part of the file
 * format.
 */
#include "core/preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PreferencesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart. The folder is created but not the file,
    // so Read meets a first start unless the test writes one.
    dir =
        fs::temp_directory_path() / ("orb-prefs-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = dir / kPreferencesFileName;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::uint8_t> FileBytes() const {
    // A missing file gives an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteBytes(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static PreferencesRecord Defaults() {
    // Zeroed first, so that bytes the defaults do not set are equal in separate copies; the memcmp
    // calls rely on this.
    PreferencesRecord r{};
    InitPreferencesDefaults(&r);
    return r;
  }

  fs::path dir;
  fs::path path;
};

TEST(PreferencesRecordDefaults, HoldTheBuiltInValuesAtTheirPlaces) {
  PreferencesRecord r{};
  InitPreferencesDefaults(&r);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&r);
  EXPECT_EQ(std::vector<std::uint8_t>(b, b + 4),
            (std::vector<std::uint8_t>{0x37, 0x2E, 0x34, 0x56}));
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(b[16], 1);
  EXPECT_EQ(int{r.optionArrowStep}, 50);
  EXPECT_DOUBLE_EQ(double{r.roundingRadius}, 0.3048006);
  EXPECT_EQ(tb::RGBColor(r.gridColor), (tb::RGBColor{65535, 65535, 65535}));
  EXPECT_EQ(int{r.unitSystem}, 4);
  EXPECT_EQ(int{r.floatingWindows[15].top}, -2);
  EXPECT_EQ(r.lastOpenPath[0], 0);
  // The last two of the 530 bytes, taken as a 16-bit number with the low byte first.
  EXPECT_EQ(b[528] | b[529] << 8, 12);
}

TEST_F(PreferencesTest, TheFirstStartMakesTheFileWithTheDefaultsAndReadsItBack) {
  PreferencesRecord r = Defaults();
  PreferencesFile file(path);
  EXPECT_TRUE(file.Read(&r));
  const std::vector<std::uint8_t> bytes = FileBytes();
  ASSERT_EQ(bytes.size(), 530u);
  const PreferencesRecord d = Defaults();
  EXPECT_EQ(std::memcmp(bytes.data(), &d, 530), 0);
  EXPECT_EQ((fs::status(path).permissions() & fs::perms::others_read), fs::perms::none);
}

TEST_F(PreferencesTest, AChangedFieldIsReadBackByTheNextStart) {
  PreferencesRecord written = Defaults();
  written.showStripB = 1;
  written.shiftArrowStep = 25;
  std::strcpy(written.lastOpenPath, "/home/u/a.obx");
  ASSERT_TRUE(PreferencesFile(path).Write(written));

  // Starts from the defaults and a new PreferencesFile, so the changed values can come only from
  // disk.
  PreferencesRecord read = Defaults();
  EXPECT_TRUE(PreferencesFile(path).Read(&read));
  EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
}

// The four view preferences are the bytes 96 to 99 of the file, all off by
// default.
TEST_F(PreferencesTest, TheViewPreferencesAreTheFourBytesAfterTheRenderingOption) {
  EXPECT_EQ(Defaults().viewPreferences.snapMenuByDrag, 0);
  EXPECT_EQ(Defaults().viewPreferences.fitNewViews, 0);
  EXPECT_EQ(Defaults().viewPreferences.keepWindowsUnmaximised, 0);
  EXPECT_EQ(Defaults().viewPreferences.open3DWindow, 0);
  struct Case {
    std::size_t byte;
    std::uint8_t ViewPreferenceFlags::*flag;
  };
  const Case cases[] = {{96, &ViewPreferenceFlags::snapMenuByDrag},
                        {97, &ViewPreferenceFlags::fitNewViews},
                        {98, &ViewPreferenceFlags::keepWindowsUnmaximised},
                        {99, &ViewPreferenceFlags::open3DWindow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    std::vector<std::uint8_t> bytes(530);
    const PreferencesRecord d = Defaults();
    std::memcpy(bytes.data(), &d, 530);
    bytes[c.byte] = 1;
    WriteBytes(bytes);
    PreferencesRecord r = Defaults();
    ASSERT_TRUE(PreferencesFile(path).Read(&r));
    // Looks at all four flags, so a byte that reached the wrong flag, or two flags, fails.
    for (const Case& other : cases) EXPECT_EQ(r.viewPreferences.*other.flag, other.byte == c.byte);
  }
}

TEST_F(PreferencesTest, AnotherStampOrAShortFileLeavesTheRecordUnchanged) {
  PreferencesRecord changed = Defaults();
  changed.shiftArrowStep = 99;
  std::vector<std::uint8_t> full(530);
  std::memcpy(full.data(), &changed, 530);

  std::vector<std::uint8_t> otherStamp = full;
  otherStamp[0] = 0x38;
  std::vector<std::uint8_t> shortFile(full.begin(), full.begin() + 300);
  // Shorter than the stamp itself. The empty file added in the loop does not count as missing:
  // Read must not fill it with defaults.
  std::vector<std::uint8_t> stampOnly(full.begin(), full.begin() + 3);
  for (const auto& bytes : {otherStamp, shortFile, stampOnly, std::vector<std::uint8_t>{}}) {
    WriteBytes(bytes);
    PreferencesRecord r = Defaults();
    EXPECT_FALSE(PreferencesFile(path).Read(&r)) << bytes.size();
    // 10 is the default; 99 here would mean that part of a rejected file was copied.
    EXPECT_EQ(int{r.shiftArrowStep}, 10);
    // The damaged file is left for the next quit to replace.
    EXPECT_EQ(FileBytes(), bytes);
  }
}

TEST_F(PreferencesTest, WithoutAFolderNothingIsReadOrWritten) {
  PreferencesRecord r = Defaults();
  PreferencesFile none{fs::path()};
  EXPECT_FALSE(none.Read(&r));
  EXPECT_FALSE(none.Write(r));
  // A folder that cannot be written keeps the old file.
  PreferencesFile blocked(dir / "missing" / kPreferencesFileName);
  // Write does not create the missing parent folder, and Read cannot make its first-start file
  // there either.
  EXPECT_FALSE(blocked.Write(r));
  EXPECT_FALSE(blocked.Read(&r));
}

TEST_F(PreferencesTest, TheFileLivesInTheConfigurationFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may change the string that getenv pointed to. The null test on old still
  // tells unset from empty when the variable is put back for the tests that follow.
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(PreferencesFilePath(), dir / "orbidraft" / "Orbidraft Pref 2");
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
