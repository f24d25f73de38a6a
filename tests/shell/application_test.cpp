#include "shell/application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_globals.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/document_windows.h"
#include "document/main_document.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/window.h"

#include "platform/framework/document.h"
#include "platform/framework/object.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/rescomp/compiler.h"
#include "platform/resources/resource_manager.h"

namespace {

class ApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref, tb::kNoResFile);
  }
  void TearDown() override {
    if (ref != tb::kNoResFile) tb::CloseResFile(ref);
  }
  tb::ResFileRef ref = tb::kNoResFile;
};

TEST_F(ApplicationTest, TheMenuBarsAreLoadedAndBar130IsRaisedBy7000) {
  TVRelApp app;
  app.LoadMenuBars();
  for (std::int16_t id : {129, 130, 131, 132, 133, 134, 135, 140, 141}) {
    EXPECT_TRUE(app.GetMenuBar(id)) << id;
  }
  auto first = [&](std::int16_t id) {
    std::span<std::uint8_t> b = tb::Bytes(app.GetMenuBar(id));
    return b.size() >= 4 ? (b[2] << 8 | b[3]) : -1;
  };
  EXPECT_EQ(first(129), 110);  // an enable list: command numbers
  EXPECT_EQ(first(130), 7001);
  EXPECT_FALSE(app.GetMenuBar(136));  // not one of the application's bars
}

TEST_F(ApplicationTest, AMissingMenuBarFailsWithResNotFound) {
  tb::CloseResFile(ref);
  ref = tb::kNoResFile;
  TVRelApp app;
  try {
    app.LoadMenuBars();
    FAIL() << "expected a failure";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kResNotFound);
  }
}

TEST_F(ApplicationTest, FindDocumentByNameAnswersTheFirstInTheFrameworksOrder) {
  TVRelApp app;
  fw::TDocument a, b, c;
  a.SetTitle("Plan");
  b.SetTitle("Section");
  c.SetTitle("Plan");
  app.AddDocument(&a);
  app.AddDocument(&b);
  app.AddDocument(&c);
  // The framework keeps the newest document first.
  ASSERT_EQ(app.GetDocumentList().At(1), &c);
  EXPECT_EQ(app.FindDocumentByName("Plan"), &c);
  EXPECT_EQ(app.FindDocumentByName("Section"), &b);
  EXPECT_EQ(app.FindDocumentByName("plan"), nullptr);  // case counts
  EXPECT_EQ(app.FindDocumentByName(""), nullptr);
  app.ForgetDocument(&a);
  app.ForgetDocument(&b);
  app.ForgetDocument(&c);
}

class CountingState : public fw::CommandStateTable {
 public:
  bool SetCommandText(fw::CommandNumber command, std::string_view text) override {
    if (command == fw::cUndo) texts.emplace_back(text);
    return fw::CommandStateTable::SetCommandText(command, text);
  }
  std::vector<std::string> texts;
};

// The undo texts come from 'STR#' 250: a list of other texts, opened above
// the program's, changes them.
TEST_F(ApplicationTest, TheUndoTextIsBuiltFromTheTemplateList) {
  const std::string folder = ORB_BUILD_DIR "/tests/shell";
  rescomp::Compiler compiler;
  compiler.AddSource("resource 'STR#' 250 {\n  1 \"Annuler ^0\"\n  2 \"^0 again\"\n}\n",
                     "undo.rdef", folder);
  const auto bytes = tb::BuildResourceFile(compiler.resources());
  const std::string path = folder + "/undo_texts.rsrc";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The items as the shortcut table leaves them: an access key marked with
  // '&' and the shortcut after a tab. The undo text takes the command's
  // name only; the Undo item keeps its own shortcut.
  CountingState state;
  state.DeclareCommand(fw::cUndo, "&Undo\tCtrl+Z");
  state.DeclareCommand(fw::cCut, "Cu&t\tCtrl+X");
  state.DeclareCommand(fw::cClear, "Clear...");
  state.DeclareCommand(1850, "&Line\tCtrl+L");
  state.DeclareCommand(2000, "Selection\tCtrl+1");
  state.DeclareCommand(324, "&Scale && Pages...\tF9");
  fw::MenuCommandState* old = fw::SetMenuCommandState(&state);
  struct Case {
    bool undo;
    fw::CommandNumber command;
    const char* own;    // with the program's list
    const char* other;  // with the list opened above it
  };
  const Case cases[] = {
      {true, fw::cCut, "Undo Cut\tCtrl+Z", "Annuler Cut\tCtrl+Z"},
      {false, fw::cCut, "Redo Cut\tCtrl+Z", "Cut again\tCtrl+Z"},
      {true, fw::cClear, "Undo Clear\tCtrl+Z", "Annuler Clear\tCtrl+Z"},  // no ellipsis
      {true, 1850, "Undo Line\tCtrl+Z", "Annuler Line\tCtrl+Z"},
      {false, 2000, "Redo Selection\tCtrl+Z", "Selection again\tCtrl+Z"},
      {true, 324, "Undo Scale && Pages\tCtrl+Z", "Annuler Scale && Pages\tCtrl+Z"},
      {true, 122, "Undo\tCtrl+Z", "Annuler\tCtrl+Z"},  // a command without its own text
      {false, 0, "Redo\tCtrl+Z", "again\tCtrl+Z"},
  };
  for (int round = 0; round < 2; ++round) {
    tb::ResFileRef other = tb::kNoResFile;
    if (round == 1) {
      other = tb::OpenResFile(path);
      ASSERT_NE(other, tb::kNoResFile);
    }
    TVRelApp app;
    for (const Case& c : cases) {
      state.texts.clear();
      app.SetUndoItemText(c.undo, c.command);
      ASSERT_EQ(state.texts.size(), 1u);
      EXPECT_EQ(state.texts[0], round == 0 ? c.own : c.other);
    }
    if (other != tb::kNoResFile) tb::CloseResFile(other);
  }
  fw::SetMenuCommandState(old);
  std::filesystem::remove(path);
}

TEST_F(ApplicationTest, TheUndoTextChangesOnlyWhenThePairChanges) {
  CountingState state;
  state.DeclareCommand(fw::cUndo, "Undo");
  state.DeclareCommand(fw::cCut, "Cut");
  fw::MenuCommandState* old = fw::SetMenuCommandState(&state);
  {
    TVRelApp app;
    app.SetUndoItemText(true, fw::cCut);
    app.SetUndoItemText(true, fw::cCut);  // the same pair: no change
    ASSERT_EQ(state.texts.size(), 1u);
    EXPECT_EQ(state.texts[0], "Undo Cut");
    app.SetUndoItemText(false, fw::cCut);
    ASSERT_EQ(state.texts.size(), 2u);
    EXPECT_EQ(state.texts[1], "Redo Cut");
    // Commands without a text of their own give the plain item.
    app.SetUndoItemText(true, 122);
    ASSERT_EQ(state.texts.size(), 3u);
    EXPECT_EQ(state.texts[2], "Undo");
  }
  fw::SetMenuCommandState(old);
}

// The command that brings stale menus up to date: made by its class name, it
// runs the menu preparation only while the menus are marked stale.
TEST_F(ApplicationTest, ThePostSetupMenusCommandPreparesStaleMenusOnly) {
  CountingState state;
  state.DeclareCommand(fw::cUndo, "Undo");
  fw::MenuCommandState* old = fw::SetMenuCommandState(&state);
  {
    TVRelApp app;
    fw::TObject* made = fw::NewObjectByClassName("TPostSetupMenusCommand", "TCommand");
    auto* command = dynamic_cast<TPostSetupMenusCommand*>(made);
    ASSERT_NE(command, nullptr);
    app.InvalidateMenus();
    command->PerformAction();
    EXPECT_EQ(state.texts.size(), 1u);  // the preparation set the Undo item
    command->PerformAction();           // nothing stale now
    EXPECT_EQ(state.texts.size(), 1u);
    command->Free();
  }
  fw::SetMenuCommandState(old);
}

TEST(ToggleDocumentFlag, InvertsTheFlagAndLeavesANullOneAlone) {
  std::uint8_t flag = 0;
  ToggleDocumentFlag(&flag);
  EXPECT_EQ(flag, 1);
  ToggleDocumentFlag(&flag);
  EXPECT_EQ(flag, 0);
  ToggleDocumentFlag(nullptr);
}

// With a front drawing, each toggle redraws its drawing windows.
TEST(ToggleDocumentFlag, RedrawsTheFrontDrawingsWindows) {
  auto* drawing = new TMainDocument();
  drawing->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  auto* window = new fw::TWindow();
  window->SetIdentifier(kDrawingWindowId);
  window->SetDocument(drawing);
  fw::TDocument* savedFront = gFrontDocument;
  gFrontDocument = drawing;
  ResetDocumentRefreshMarks();
  std::uint8_t flag = 0;
  ToggleDocumentFlag(&flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(DocumentRefreshMarks().drawingWindowRedraws, 1);
  ToggleDocumentFlag(&flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(DocumentRefreshMarks().drawingWindowRedraws, 2);
  gFrontDocument = savedFront;
  ResetDocumentRefreshMarks();
  window->SetDocument(nullptr);
  window->Free();
  drawing->Free();
}

}  // namespace
