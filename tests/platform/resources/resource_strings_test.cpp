#include "platform/resources/resource_strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/resources/resource_manager.h"
#include "tests/platform/resources/test_files.h"

namespace tb {
namespace {

using testing::Res;

std::string Item(std::int16_t list, std::int16_t index) {
  Str255 text;
  GetIndString(text, list, index);
  return text.Str();
}

// The resource file that the build compiles from resources/.
class CompiledResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CTest names the folder; a test binary run by hand finds it in the build.
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? ResourceDirectory() : ORB_BUILD_DIR "/resources";
    const std::string path = folder + "/" + kApplicationResFileName;
    ref_ = OpenResFile(path);
    ASSERT_NE(ref_, kNoResFile) << path << " error " << ResError();
  }
  void TearDown() override { CloseResFile(ref_); }
  ResFileRef ref_ = kNoResFile;
};

TEST_F(CompiledResourcesTest, MessagesComeBackAsWritten) {
  struct Case {
    std::int16_t list, index;
    const char* text;
  };
  const Case cases[] = {
      {162, 12, "Please enter a name."},
      {162, 111, "^1 is still in use and cannot be deleted."},
      {162, 123, "The spiral is too steep for this profile; the number of steps is reduced to ^1."},
      {162, 40, " Missing: "},
      {162, 135, "Making the preview\xC9"},  // the ellipsis in Mac Roman
      {162, 165, "The picture cannot be written in the chosen format."},
      {162, 167, "\"^1\" is not an Orbidraft drawing."},
      {162, 2, ": it holds elements and cannot be deleted. "},
      {162, 25, ""},  // an item no message uses keeps its number, empty
      {163, 1, "OK"},
      {163, 4, "Cancel"},
  };
  for (const Case& c : cases) EXPECT_EQ(Item(c.list, c.index), c.text) << c.list << "/" << c.index;
  // The list holds at least the last message above; later messages may follow.
  EXPECT_GE(CountIndStrings(162), 165);
}

TEST_F(CompiledResourcesTest, MissingListOrItemGivesAnEmptyText) {
  EXPECT_EQ(Item(162, CountIndStrings(162) + 1), "");
  EXPECT_EQ(Item(162, 0), "");
  EXPECT_EQ(Item(162, -1), "");
  EXPECT_EQ(Item(31999, 1), "");
  EXPECT_EQ(ResError(), kResNotFound);
  EXPECT_EQ(CountIndStrings(31999), 0);
}

TEST(ResourceStrings, ListsRunningPastTheirBlockGiveWhatLiesInside) {
  testing::TempFolder folder;
  const std::vector<ResourceRecord> records = {
      // count 3, but only "ab" and half of the second text are there
      Res("STR#", 1,
          std::string("\x00\x03\x02"
                      "ab"
                      "\x05"
                      "cd",
                      8)),
      Res("STR#", 2, std::string("\x00", 1)),  // too short for its count
      Res("STR ", 5,
          "\x05"
          "hello"),
  };
  const ResFileRef ref = OpenResFile(folder.Write("s.rsrc", BuildResourceFile(records)));
  ASSERT_NE(ref, kNoResFile);
  EXPECT_EQ(Item(1, 1), "ab");
  EXPECT_EQ(Item(1, 2), "cd");  // cut at the block's end
  EXPECT_EQ(Item(1, 3), "");
  EXPECT_EQ(Item(2, 1), "");
  StringHandle s = GetString(5);
  ASSERT_TRUE(s);
  EXPECT_EQ(PStringView(Deref(s), static_cast<std::size_t>(GetHandleSize(s))), "hello");
  EXPECT_FALSE(GetString(6));
  EXPECT_EQ(ResError(), kResNotFound);
  CloseResFile(ref);
}

}  // namespace
}  // namespace tb
