// Files handed over by a second start or on the command line: the paths of
// the text, and the commands posted for them.
#include "shell/open_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/resources/resource_manager.h"
#include "shell/application.h"

namespace {

TEST(HandedOverPaths, SplitsOnlyWindowsFormLines) {
  struct Case {
    const char* text;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      // A blank in a folder name: one path.
      {"C:\\My Drawings\\plan.obx", {"C:\\My Drawings\\plan.obx"}},
      // Two drive paths separated by a blank.
      {"C:\\a b\\one.obx D:\\two.obx", {"C:\\a b\\one.obx", "D:\\two.obx"}},
      // Two network paths separated by a blank.
      {"\\\\server\\a.obx \\\\server\\b.obx", {"\\\\server\\a.obx", "\\\\server\\b.obx"}},
      // Three drive paths.
      {"c:\\x.obx d:\\y.obx e:\\z z.obx", {"c:\\x.obx", "d:\\y.obx", "e:\\z z.obx"}},
      // Our own paths keep their blanks and colons; arguments come on lines.
      {"/home/u/My Plans/a: b.obx", {"/home/u/My Plans/a: b.obx"}},
      {"/tmp/one.obx\n/tmp/two three.obx\n", {"/tmp/one.obx", "/tmp/two three.obx"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitHandedOverPaths(c.text), c.paths) << c.text;
}

class OpenFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbopen-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    for (const char* name :
         {"plan.obx", "form.OBT", "lib.obm", "notes.txt", "site.dxf", "With Blank.obx"}) {
      std::ofstream(folder_ / name) << "x";
    }
    const std::string resources =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(resources + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    app_ = std::make_unique<TVRelApp>();
    AppReadyFlag = true;
    oldPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t{1};
    });
  }
  void TearDown() override {
    SetAlertPresenter(oldPresenter_);
    app_->DiscardQueuedCommandsFor(nullptr);
    AppReadyFlag = false;
    if (ref_ != tb::kNoResFile) tb::CloseResFile(ref_);
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string P(const char* name) const { return (folder_ / name).string(); }
  std::filesystem::path folder_;
  std::unique_ptr<TVRelApp> app_;
  AlertPresenter oldPresenter_;
  tb::ResFileRef ref_ = tb::kNoResFile;
  std::vector<std::string> alerts_;
};

TEST_F(OpenFilesTest, EachFileOfAKindTheProgramOpensPostsOneCommand) {
  const std::string text = P("plan.obx") + "\n" + P("notes.txt") + "\n" + P("missing.obx") + "\n" +
                           P("With Blank.obx") + "\n" + P("lib.obm");
  EXPECT_EQ(OpenHandedOverFiles(text, kHandOverOpenCode), tb::kNoErr);
  // The text file and the missing one open nothing; the user is told why.
  EXPECT_EQ(app_->QueuedCommandCount(), 3u);
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_NE(alerts_[0].find("is not an Orbidraft drawing"), std::string::npos);
  EXPECT_NE(alerts_[1].find("could not be found"), std::string::npos);
}

TEST_F(OpenFilesTest, PrintAndExchangeFilesGetTheirCommands) {
  EXPECT_EQ(OpenHandedOverFiles(P("form.OBT"), kHandOverPrintCode), tb::kNoErr);
  EXPECT_EQ(OpenHandedOverFiles(P("site.dxf"), kHandOverPrintCode), tb::kNoErr);
  EXPECT_EQ(app_->QueuedCommandCount(), 2u);
}

// A start asked to print quits after the print commands: the quit waits
// behind them in the queue and, like them, while a modal state is up.
TEST_F(OpenFilesTest, TheQuitAfterPrintingWaitsForThePrintCommands) {
  EXPECT_EQ(OpenHandedOverFiles(P("form.OBT"), kHandOverPrintCode), tb::kNoErr);
  auto* quit = new TQuitAfterPrintingCommand();
  app_->PostCommand(quit);
  EXPECT_EQ(app_->QueuedCommandCount(), 2u);
  EXPECT_EQ(quit->GetCommandNumber(), fw::cQuit);
  EXPECT_FALSE(quit->CanUndo());
  {
    tb::ModalSuppressionScope modal;
    EXPECT_FALSE(quit->ReadyToRun());
  }
  EXPECT_TRUE(quit->ReadyToRun());
}

TEST_F(OpenFilesTest, ADxfFileIsKnownByItsContentWhateverItsName) {
  std::ofstream(folder_ / "survey.txt") << "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n";
  EXPECT_EQ(OpenHandedOverFiles(P("survey.txt"), kHandOverOpenCode), tb::kNoErr);
  EXPECT_EQ(app_->QueuedCommandCount(), 1u);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(OpenFilesTest, AnExchangeFileHandedOverBeforeTheFirstWindowOpensNothing) {
  // The new drawing of the file cannot be made before the program's
  // windows exist: the file is skipped, no document is left behind.
  auto* dwg = new TODWGDocCommand();
  dwg->IODWGDocCommand(fw::cOpenFromList, {folder_ / "site.dxf"}, true, true);
  dwg->PerformAction();
  EXPECT_EQ(dwg->PrintRequests(), 0);
  dwg->Free();
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(app_->GetFrontDocument(), nullptr);
}

TEST_F(OpenFilesTest, NothingHappensBeforeTheApplicationIsReady) {
  AppReadyFlag = false;
  EXPECT_EQ(OpenHandedOverFiles(P("plan.obx"), kHandOverOpenCode), 0);
  EXPECT_EQ(app_->QueuedCommandCount(), 0u);
}

TEST_F(OpenFilesTest, CommandsWaitWhileAModalOperationIsUp) {
  auto* command = new TODocCommandFromWind();
  command->IODocCommand(fw::cOpenFromList, {folder_ / "plan.obx"});
  auto* dwg = new TODWGDocCommand();
  dwg->IODWGDocCommand(fw::cOpenFromList, {folder_ / "site.dxf"}, true, true);
  EXPECT_TRUE(dwg->IsPrint());
  {
    tb::ModalSuppressionScope modal;
    EXPECT_FALSE(command->ReadyToRun());
    EXPECT_FALSE(dwg->ReadyToRun());
  }
  EXPECT_TRUE(command->ReadyToRun());
  EXPECT_TRUE(dwg->ReadyToRun());
  command->Free();
  dwg->Free();
}

}  // namespace
