/*
 * Runs the open and save dialogs without a user. Each test queues its key presses on the host
 * first, because the dialog call returns only after those keys have ended it. The fixture fills a
 * "work" folder and makes it the current directory, which is where the dialogs are expected to
 * start. Results come back in a StandardFileReply, which a hook can also read while the dialog is
 * still open.
 */
#include "platform/dialogs/standard_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/dialogs/dialogs.h"
#include "platform/text/four_char_code.h"
#include "tests/platform/dialogs/dialog_test_support.h"

namespace tb {
namespace {
using namespace tb::testing;

class StandardFileTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    root_ = std::filesystem::path(folder_) / "work";
    std::filesystem::create_directories(root_);
    for (const char* name : {"a.obx", "b.dxf", "c.dwg", "d.png"})
      std::ofstream(root_ / name) << "x";
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    // The current directory belongs to the whole process, so it is moved out of the work folder
    // before the base tear-down and the next test does not inherit it.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    DialogTest::TearDown();
  }
  std::filesystem::path root_;
};

TEST_F(StandardFileTest, GetFileListsTheTypesLessWhatTheFilterHides) {
  const OSType types[] = {FourCC("QBDa"), FourCC("DXF "), FourCC("DWG ")};
  std::vector<std::string> offered;
  FileFilterProc hideDwg = [&](const CInfoPBRec* pb) {
    // Folders pass through the filter too. Returning false keeps an entry in the list, true hides
    // it.
    if (pb->ioFlAttrib & kDirectoryAttrib) return false;
    offered.push_back(pb->ioNamePtr->Str());
    return pb->ioFlFndrInfo.fdType == FourCC("DWG ");
  };
  // a.obx, b.dxf: the second one.
  host_->Key(kVK_DownArrow);
  // The list starts with "..", so three presses are needed: the first selects "..", the second
  // a.obx, the third b.dxf.
  host_->Key(kVK_DownArrow);
  host_->Key(kVK_DownArrow);
  host_->Key(kVK_Return);
  StandardFileReply reply;
  StandardGetFile(hideDwg, 3, types, &reply);
  EXPECT_TRUE(reply.sfGood);
  const OSType type = reply.sfType;  // a packed field: read it out first
  EXPECT_EQ(type, FourCC("DXF "));
  EXPECT_EQ(reply.sfFile.name.Str(), "b.dxf");
  // Sorted so that the check does not depend on the order in which the filter was called.
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{"a.obx", "b.dxf", "c.dwg"}));  // never d.png
}

TEST_F(StandardFileTest, PutFileTakesTheDefaultNameAndAsksBeforeReplacing) {
  StandardFileReply reply;
  host_->Key(kVK_Return);
  StandardPutFile(Str255("Save the drawing as:"), Str255("new.obx"), &reply);
  EXPECT_TRUE(reply.sfGood);
  EXPECT_FALSE(reply.sfReplacing);
  EXPECT_EQ(reply.sfFile.name.Str(), "new.obx");

  // An existing name: No keeps the dialog, Escape then cancels.
  host_->Key(kVK_Return);  // accept "a.obx"
  host_->Key(kVK_Escape);  // No to the replace question
  host_->Key(kVK_Escape);  // cancel the dialog
  StandardPutFile(Str255("Save as:"), Str255("a.obx"), &reply);
  EXPECT_FALSE(reply.sfGood);

  host_->Key(kVK_Return);
  host_->Key(kVK_Return);  // Yes
  StandardPutFile(Str255("Save as:"), Str255("a.obx"), &reply);
  EXPECT_TRUE(reply.sfGood);
  EXPECT_TRUE(reply.sfReplacing);
}

TEST_F(StandardFileTest, HookHearsFirstCallAndSelectionChanges) {
  std::vector<std::int16_t> calls;
  std::string selected;
  StandardFileReply reply;
  DlgHookYDProc hook = [&](std::int16_t item, DialogPtr d, void*) {
    calls.push_back(item);
    EXPECT_TRUE(IsDialog(d));
    // The dialog keeps the reply up to date while it runs, so the hook sees the current selection
    // here.
    if (item == sfHookNullEvent) selected = reply.sfFile.name.Str();
    return item;
  };
  host_->Key(kVK_DownArrow);
  host_->Key(kVK_Escape);
  CustomGetFile(nullptr, -1, nullptr, &reply, sfGetDialogID, Point{}, hook, nullptr,
                Str255("Choose a drawing:"));
  EXPECT_FALSE(reply.sfGood);
  EXPECT_EQ(calls, (std::vector<std::int16_t>{sfHookFirstCall, sfHookNullEvent}));
  // The first entry, "..", names the folder above the one shown.
  EXPECT_EQ(selected, std::filesystem::path(folder_).filename().string());
}

}  // namespace
}  // namespace tb
