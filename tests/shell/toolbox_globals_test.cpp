/*
 * Records the block that InitToolboxLayer hands to the toolbox layer's init procedure, and checks
 * its bytes, its object references and the message box shown for each refusing answer. The fixture
 * swaps in a recording procedure that copies the block to gSeen and returns gAnswer, so a test
 * sets gAnswer first, calls InitToolboxLayer and then reads gSeen. A separate test covers loading
 * strings into a short buffer.
 */
#include "shell/toolbox_globals.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory/object_registry.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/patterns.h"
#include "shell/windows_strings.h"

namespace {

ToolboxGlobalsRecord gSeen;
std::int16_t gAnswer = 0;
std::int16_t Recording(const ToolboxGlobalsRecord& r) {
  gSeen = r;
  return gAnswer;
}

class ToolboxGlobalsTest : public testing::Test {
 protected:
  // The previous procedure is kept and put back in TearDown, because the setting outlives the
  // fixture.
  void SetUp() override { old = SetToolboxLayerInit(Recording); }
  void TearDown() override { SetToolboxLayerInit(old); }
  ToolboxLayerInitProc old;
};

TEST_F(ToolboxGlobalsTest, TheRecordHandedOverHasItsSizeVersionAndZeroFields) {
  gAnswer = 0;
  // Filled with ones beforehand, so the zero checks below hold only if the procedure was really
  // called and given zeros.
  std::memset(&gSeen, 0xFF, sizeof gSeen);
  EXPECT_TRUE(InitToolboxLayer());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&gSeen);
  // The low byte comes first: 256 is stored as 0 and 1, read back as 0 | 1 << 8.
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 244);
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 256);
  for (int i = 216; i < 220; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int i = 232; i < 244; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // The first cell of group B is the scrap record the clipboard reads.
  EXPECT_EQ(tb::ResolveObject(gSeen.groupB[0]), &gToolboxScrap);
  // Every cell is a distinct live reference.
  EXPECT_NE(gSeen.groupA[0], 0u);
  EXPECT_NE(gSeen.groupA[0], gSeen.groupA[1]);
  EXPECT_NE(gSeen.groupC[2], 0u);
  EXPECT_NE(gSeen.randomSeed, 0u);
  // The patterns and the arrow are the platform's own objects.
  EXPECT_EQ(tb::ResolveObject(gSeen.whitePattern), &tb::qd.white);
  EXPECT_EQ(tb::ResolveObject(gSeen.blackPattern), &tb::qd.black);
  EXPECT_EQ(tb::ResolveObject(gSeen.grayPattern), &tb::qd.gray);
  EXPECT_EQ(tb::ResolveObject(gSeen.lightGrayPattern), &tb::qd.ltGray);
  EXPECT_EQ(tb::ResolveObject(gSeen.darkGrayPattern), &tb::qd.dkGray);
  EXPECT_EQ(tb::ResolveObject(gSeen.arrowCursor), &tb::GetArrowCursor());
}

TEST_F(ToolboxGlobalsTest, ARefusalShowsTheInitializationErrorBox) {
  struct Case {
    std::int16_t answer;
    const char* text;
  };
  const Case cases[] = {
      {102, "Not enough free memory to run Orbidraft."},
      {1, "Windows version must be 3.0 or higher."},
      {4, "Problem during initialization. Orbidraft cannot be run."},
      {-7, "Problem during initialization. Orbidraft cannot be run."},
  };
  // Answers 4 and -7 share the general text; 102 and 1 have their own.
  for (const Case& c : cases) {
    gAnswer = c.answer;
    EXPECT_FALSE(InitToolboxLayer());
    EXPECT_EQ(LastMessageBox().caption, "Initialization Error");
    EXPECT_EQ(LastMessageBox().text, c.text) << c.answer;
  }
}

TEST(WindowsStrings, LoadStringCutsToTheBufferAndAnswersZeroForUnknownIds) {
  char buffer[6];
  // Six bytes hold five characters and the ending zero, and the answer counts only the characters.
  EXPECT_EQ(LoadStringA(nullptr, 2176, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "Orbid");
  EXPECT_EQ(LoadStringA(nullptr, 9999, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(PassThroughId(2177), 2177u);
}

}  // namespace
