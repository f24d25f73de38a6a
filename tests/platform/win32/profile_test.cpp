/*
 * Exercises the private-profile calls on real files in a temporary configuration folder, reading
 * values back as strings and numbers and once comparing the whole file text. The fixture's folder
 * member sets the environment before a test body runs, so a test starts with no ini file and none
 * of its values reach the next. File names pass through ProfilePath, which the tests also use to
 * find the file on disk.
 */
#include "platform/win32/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/platform/win32/temp_env.h"

namespace w32 {
namespace {

class ProfileTest : public ::testing::Test {
 protected:
  testing::TempFolders folders_;
  // A file that cannot be opened gives an empty string, because nothing is copied from its buffer.
  std::string Read(const char* name) {
    std::ifstream in(ProfilePath(name));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string GetString(const char* section, const char* key, const char* def = "none",
                        DWORD size = 256) {
    // The size passed on may be smaller than this buffer, to provoke cutting, but must not exceed
    // 256. The zero fill keeps the result terminated even if nothing is written.
    char buf[256] = {};
    GetPrivateProfileStringA(section, key, def, buf, size, "orbidraft.ini");
    return buf;
  }
};

TEST_F(ProfileTest, WrittenValuesComeBackAndMissingOnesGiveTheDefault) {
  EXPECT_EQ(GetPrivateProfileIntA("FRAME", "left", 17, "orbidraft.ini"), 17u);  // no file yet
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "left", "40", "orbidraft.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "Maximized", "1", "orbidraft.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("MDI", "3D", "0", "orbidraft.ini"));
  struct Case {
    const char* section;
    const char* key;
    int def;
    UINT expected;
  };
  // For stored keys the default differs from the expected value, so falling back to it would show:
  // left holds 40 while the default is -1.
  const Case cases[] = {
      {"FRAME", "left", -1, 40},    {"frame", "LEFT", -1, 40},  // names match without case
      {"FRAME", "Maximized", 0, 1}, {"MDI", "3D", 1, 0},
      {"FRAME", "top", 12, 12},     {"NOSECTION", "left", 5, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, c.def, "orbidraft.ini"), c.expected)
        << c.section << "/" << c.key;
  }
  // Rewriting a key replaces it in place; the file stays readable.
  ASSERT_TRUE(WritePrivateProfileStringA("FRAME", "LEFT", "-8", "orbidraft.ini"));
  // The call returns an unsigned number, so -8 arrives as 4294967288 and needs the cast.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("FRAME", "left", 0, "orbidraft.ini")), -8);
  EXPECT_EQ(Read("orbidraft.ini"), "[FRAME]\nLEFT=-8\nMaximized=1\n[MDI]\n3D=0\n");
}

TEST_F(ProfileTest, StringsAreCutToTheBufferAndKeysAndSectionsCanBeRemoved) {
  ASSERT_TRUE(WritePrivateProfileStringA("Paths", "Library", "/home/u/lib", "orbidraft.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("Paths", "Other", "x", "orbidraft.ini"));
  EXPECT_EQ(GetString("Paths", "Library"), "/home/u/lib");
  // Five bytes hold four characters and the terminator, so "/home/u/lib" becomes "/hom".
  EXPECT_EQ(GetString("Paths", "Library", "", 5), "/hom");
  EXPECT_EQ(GetString("Paths", "Missing", "dflt"), "dflt");
  // A null value removes one key and leaves its neighbour; a null key, further down, removes the
  // whole section.
  ASSERT_TRUE(WritePrivateProfileStringA("Paths", "Library", nullptr, "orbidraft.ini"));
  EXPECT_EQ(GetString("Paths", "Library"), "none");
  EXPECT_EQ(GetString("Paths", "Other"), "x");
  ASSERT_TRUE(WritePrivateProfileStringA("Paths", nullptr, nullptr, "orbidraft.ini"));
  EXPECT_EQ(GetString("Paths", "Other"), "none");
  EXPECT_EQ(GetPrivateProfileIntA("Paths", "Other", 3, "orbidraft.ini"), 3u);
}

TEST_F(ProfileTest, ValuesThatWouldMakeOtherEntriesAreRefused) {
  // Written as it stands, this value would add a FRAME section with left=9. The last check reads
  // left with default 4 to show that no such entry came to be.
  EXPECT_FALSE(WritePrivateProfileStringA("MDI", "3D", "1\n[FRAME]\nleft=9", "orbidraft.ini"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WritePrivateProfileStringA("MDI", "a=b", "1", "orbidraft.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("M]D[I", "a", "1", "orbidraft.ini"));
  EXPECT_EQ(GetPrivateProfileIntA("FRAME", "left", 4, "orbidraft.ini"), 4u);
}

TEST_F(ProfileTest, FileNamesStayInTheConfigurationFolder) {
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "1", "../../escape.ini"));
  std::string path = ProfilePath("../../escape.ini");
  EXPECT_EQ(path, folders_.root() + "/config/orbidraft/escape.ini");
  struct stat st {};
  // Followed literally from config/orbidraft, the two parent steps would end in the root folder,
  // so that is where a stray file would lie.
  EXPECT_EQ(stat((folders_.root() + "/escape.ini").c_str(), &st), -1);
  // This finds the value written under the slash path, so backslash folders are cut off as well.
  EXPECT_EQ(GetPrivateProfileIntA("A", "k", 0, "C:\\WINDOWS\\escape.ini"), 1u);
  // A non-number reads as 0, as on the original system.
  ASSERT_TRUE(WritePrivateProfileStringA("A", "word", "abc", "escape.ini"));
  EXPECT_EQ(GetPrivateProfileIntA("A", "word", 7, "escape.ini"), 0u);
}

}  // namespace
}  // namespace w32
