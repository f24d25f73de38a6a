// Shared set-up of the command tests: an application that records what is
// posted to it and what reaches it as the inherited handler, hooks that
// stand for the tools and the drawing views and record what the commands
// ask of them, and a drawing of three layers (one locked), ten lines and
// one polyline, with one element selected.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/layout.h"
#include "document/command_hooks.h"
#include "document/document_commands.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/vrel_command.h"
#include "document_test_support.h"
#include "platform/framework/application.h"
#include "platform/framework/event_handler.h"
#include "tests/common/recording_drawing_view.h"

namespace command_test {

// An apply-attributes command of the tests (the attribute tables are not
// part of the document's library).
class TTestAttributesCommand : public TVrelCommand {};

// Records the commands posted to it (and frees them) and the menu commands
// that the document's inherited handler passes on.
class TRecordingApp : public fw::TApplication {
 public:
  std::vector<fw::CommandNumber> posted;
  std::vector<std::string> postedClasses;
  std::vector<fw::CommandNumber> inherited;
  void QueueEvent(fw::TCommand* command) override {
    posted.push_back(command->GetCommandNumber());
    postedClasses.push_back(dynamic_cast<TTestAttributesCommand*>(command)
                                ? "attributes"
                                : std::string(command->GetClassName()));
    command->Free();
  }
  void RunMenuCommand(fw::CommandNumber command) override { inherited.push_back(command); }
};

class RecordingHooks : public DocumentCommandHooks {
 public:
  // The tools the fake tool set carries, by command.
  std::set<std::int16_t> toolCommands{142, 150, 207, 550, 720, 1850, 2000, 8750, 10000, 10001};
  bool workView = true;
  bool has3D = true;
  bool shown3D = false;
  bool editorOpen = false;
  std::vector<std::int16_t> chosen;
  std::vector<std::pair<bool, std::int16_t>> viewCommands;
  int commits = 0;
  int finishes = 0;
  std::vector<bool> cancels;
  std::vector<std::pair<std::int16_t, std::int32_t>> restyles;
  std::vector<std::int16_t> justifications;
  int redraws = 0;
  std::vector<std::int16_t> toolActions;
  std::vector<double> toolActionPoints;

  bool SelectToolById(TToolHandler&, std::int16_t command, std::int16_t) override {
    if (!toolCommands.count(command)) return false;
    chosen.push_back(command);
    return true;
  }
  void FinishTool(TToolHandler&) override { ++finishes; }
  void CancelTool(TToolHandler&, bool flag) override { cancels.push_back(flag); }
  bool HasCurrentWorkView(TMainDocument&) override { return workView; }
  bool Has3DView(TMainDocument&) override { return has3D; }
  bool Is3DViewShown(TMainDocument&) override { return shown3D; }
  void ViewCommand(TMainDocument&, bool work, std::int16_t command) override {
    viewCommands.emplace_back(work, command);
  }
  void MakeCurrentView(TMainDocument&, bool) override {}
  bool TextEditorActive(TMainDocument&) override { return editorOpen; }
  void CommitTextEditing(TMainDocument&) override { ++commits; }
  void RestyleTextEditor(TMainDocument&, std::int16_t mode, std::int32_t value) override {
    restyles.emplace_back(mode, value);
  }
  void SetTextEditorJustification(TMainDocument&, std::int16_t j) override {
    justifications.push_back(j);
  }
  void RedrawWorkView(TMainDocument&) override { ++redraws; }
  TVrelCommand* NewAttributesCommand(TMainDocument&, std::int16_t) override {
    return new TTestAttributesCommand();
  }
  std::int32_t ColourEntryRGB(TMainDocument&, std::int16_t n) override { return 0x010000 * n; }
  void PostToolAction(TMainDocument&, std::int16_t command, const double points[4]) override {
    toolActions.push_back(command);
    toolActionPoints.assign(points, points + 4);
  }
};

class CommandTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    app_.IApplication(kDrawingDataKind, kDrawingCreator);
    previousHooks_ = SetDocumentCommandHooks(&hooks_);
    doc_ = &NewDocument();
    doc_->documentViews[0] = &view_;
    space_ = doc_->currentSpace;
    ASSERT_NE(space_, nullptr);
    fw::SetCurrentTarget(doc_);
    BuildDrawing();
    savedToolOption_ = GlobalToolSelectionOption();
    savedZoomOption_ = ZoomOptionGlobal();
    savedScaleMode_ = GlobalScaleDisplayMode();
    ZoomMenuStale() = false;
  }
  void TearDown() override {
    fw::SetCurrentTarget(nullptr);
    GlobalToolSelectionOption() = savedToolOption_;
    SetZoomOptionGlobal(savedZoomOption_);
    SetGlobalScaleDisplayMode(savedScaleMode_);
    ZoomMenuStale() = false;
    SetDocumentCommandHooks(previousHooks_);
    DocumentTest::TearDown();
  }

  // Three layers, the third locked; ten lines over the first two layers
  // and a polyline; the last line is selected.
  void BuildDrawing() {
    TLayerG& list = *space_->list2D;
    ASSERT_TRUE(list.CreateLayer(&second_, false));
    ASSERT_TRUE(list.CreateLayer(&third_, false));
    list.LayerSetLocked(third_, true);
    TTool& tool = doc_test::Tool2D(*doc_);
    for (int i = 0; i < 10; ++i) {
      if (i == 5) {
        ASSERT_TRUE(space_->SetCurrentLayer(second_));
      }
      lines_.push_back(doc_test::MakeLine(tool, i, 0, i, 5));
      space_->AddElement(lines_.back(), i == 9, false, false);
    }
    space_->AddElement(doc_test::MakeLine(tool, 0, 0, 3, 3), false, false, false);
    ASSERT_TRUE(space_->SetCurrentLayer(0));
  }
  void ClearRecords() {
    app_.posted.clear();
    app_.postedClasses.clear();
    app_.inherited.clear();
    hooks_ = RecordingHooks{};
    ResetDocumentRefreshMarks();
  }

  TRecordingApp app_;
  RecordingHooks hooks_;
  DocumentCommandHooks* previousHooks_ = nullptr;
  RecordingDrawingView view_;
  TMainDocument* doc_ = nullptr;
  TLayerHandler* space_ = nullptr;
  std::int16_t second_ = 0;
  std::int16_t third_ = 0;
  std::vector<tb::Handle> lines_;
  std::int16_t savedToolOption_ = 0;
  std::int32_t savedZoomOption_ = 0;
  std::int32_t savedScaleMode_ = 0;
};

}  // namespace command_test
