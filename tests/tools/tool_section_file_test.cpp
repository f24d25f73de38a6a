// The drawing file's tool section goes through the tool handler once the
// tool framework is installed: the settings come back from the file.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "document/file_handler.h"
#include "document/main_document.h"
#include "platform/framework/file.h"
#include "tools_test_support.h"

namespace {

class ToolSectionFileTest : public tools_test::ToolsTest {};

TEST_F(ToolSectionFileTest, SettingsAndElementCountersComeBackFromTheFile) {
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                     ("tool_section_" + std::to_string(::getpid()) + ".OBX");
  TMainDocument& a = NewDocument();
  a.toolHandler->textSize = 18.5f;
  a.toolHandler->chamferAngle = 30.0;
  a.toolHandler->ToolOfKind(5)->elementCounter = 41;
  a.GetFile()->Specify(path);
  a.SaveDrawingFile(kSaveCommand);

  TMainDocument& b = NewDocument();
  b.GetFile()->Specify(path);
  b.ReadFromFile(false);
  EXPECT_FLOAT_EQ(b.toolHandler->textSize, 18.5f);
  EXPECT_DOUBLE_EQ(b.toolHandler->chamferAngle, 30.0);
  EXPECT_EQ(b.toolHandler->ToolOfKind(5)->elementCounter, 41);
  std::filesystem::remove(path);
}

}  // namespace
