// The symbol windows' tests: the floating windows' screen and drawing, the
// instance kinds in place of the plain placeholder kinds, command hooks that make
// the chosen tool current, and the symbols
//   2D: "Chair", "Door", "Window" (placed twice), "Zone" and the point
//       symbol "Point" (library type 1, the first group);
//   3D: "Chair".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "core/preferences.h"
#include "document/command_hooks.h"
#include "document/group_tool.h"
#include "document/symbol_entries.h"
#include "document/symbol_library.h"
#include "editing/group_tool.h"
#include "editing/symbol_instance.h"
#include "platform/framework/control_popup.h"
#include "tests/document/command_test_support.h"
#include "tests/views/windows/palette_fixture.h"
#include "views/browser_window.h"
#include "views/element_preview.h"
#include "views/windows/symbol_library_window.h"

namespace symbol_test {

namespace fs = std::filesystem;

// Tool choices go to the tool handler: the tool of the command becomes
// current; the selection tool (2000) stands as the line tool here.
class ToolHooks : public command_test::RecordingHooks {
 public:
  ToolHooks() { toolCommands = {1900, 1901, 2000}; }
  bool SelectToolById(TToolHandler& tools, std::int16_t command, std::int16_t mode) override {
    if (!RecordingHooks::SelectToolById(tools, command, mode)) return false;
    TTool* tool =
        command == 2000 ? &doc_test::Tool2D(*tools.document) : tools.FindToolById(command);
    tools.current = tool ? tool->kind : 0;
    return true;
  }
};

class SymbolWindowTest : public palette_test::PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    previousHooks_ = SetDocumentCommandHooks(&hooks);
    (void)T3DFloatLibWindow::ClassRecord();
    InstallElementPreviews();
    SymbolLibraryWindowUnitInit();
    InstallInstanceKinds(*doc_);
    gFrontDocument = doc_;
    folder_ = fs::path(::testing::TempDir()) /
              ("symbol_window_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    AddSymbols();
    OtherTool();
    // Pictures on white, as a drawing shows them.
    savedBackground_ = gPreferences.backgroundColor;
    gPreferences.backgroundColor = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    doc_->SetChangeCount(0);
  }
  void TearDown() override {
    if (fw::TWindow* w = LibraryWindowReference()) w->Close();
    LibraryWindowReference() = nullptr;
    RememberedSymbolName().clear();
    gPreferences.backgroundColor = savedBackground_;
    gFrontDocument = nullptr;
    SetDocumentCommandHooks(previousHooks_);
    fs::remove_all(folder_);
    PaletteTest::TearDown();
  }

  // The groups and the instances of the editing kinds in place of the
  // document's plain placeholder kinds.
  static void InstallInstanceKinds(TMainDocument& d) {
    TToolHandler& h = *d.toolHandler;
    for (std::int16_t kind : {0, 24, 25}) {
      TTool* old = h.tools[kind];
      TTool* tool = kind == 0    ? static_cast<TTool*>(new TGroupTool())
                    : kind == 24 ? new TIndexedLibTool2D()
                                 : new TIndexedLibTool3D();
      tool->commandNumber = kind == 0    ? old->commandNumber
                            : kind == 24 ? kLibraryInstanceCommand2D
                                         : kLibraryInstanceCommand3D;
      tool->kind = kind;
      tool->toolHandler = &h;
      tool->layout = old->layout;
      tool->layerHandler = old->layerHandler;
      tool->drawingContext = old->drawingContext;
      h.tools[kind] = tool;
      old->Free();
    }
  }

  // A symbol of one member: a line from the origin to (size, size).
  tb::Handle Symbol(const char* name, bool threeD, double size = 4) {
    return Symbol(*doc_, name, threeD, size);
  }
  static tb::Handle Symbol(TMainDocument& d, const char* name, bool threeD, double size) {
    tb::Handle member = threeD ? doc_test::MakeLine(doc_test::Tool3D(d), 0, 0, size, size, 0)
                               : doc_test::MakeLine(doc_test::Tool2D(d), 0, 0, size, size, 0);
    ToolOfElement(member)->ComputeElementBounds(member);
    tb::Handle g = d.toolHandler->NewGroupElement(1);
    SetGroupMember(g, 1, member);
    ElementHeader(g)->pointCount = 1;
    SetGroupType(g, threeD ? kGroupOf3D : kGroupOf2D);
    ToolOfElement(g)->SetElementName(g, tb::Str255(name));
    SetGroupRole(g, kLibraryPart);
    ToolOfElement(g)->ComputeElementBounds(g);
    return g;
  }
  void AddSymbols() {
    for (const char* name : {"Chair", "Door", "Window", "Zone"})
      AddNamedEntry(*doc_, Symbol(name, false), 2, {}, 0, false);
    tb::Handle point = Symbol("Point", false, 1);
    SetGroupLibraryType(point, 1);
    AddNamedEntry(*doc_, point, 2, {}, 0, false);
    AddNamedEntry(*doc_, Symbol("Chair", true), 3, {}, 0, false);
    // "Window" is placed twice.
    auto* tool = dynamic_cast<TIndexedLibTool2D*>(
        doc_->toolHandler->FindToolById(kLibraryInstanceCommand2D));
    const std::int32_t window = FindNamedEntry(*doc_, "Window", false);
    for (double x : {10.0, 20.0})
      space_->AddElement(PlaceSymbolInstance(*tool, window, {x, 0}, 0, false), false, false, false);
  }

  TIndxLibDialogView& Manager() {
    ShowSymbolLibraryWindow();
    TIndxLibDialogView* m = SymbolLibraryManager();
    EXPECT_NE(m, nullptr);
    return *m;
  }
  fw::TControl* Control(const char* id) {
    fw::TWindow* w = LibraryWindowReference();
    return w ? dynamic_cast<fw::TControl*>(w->FindSubviewById(palette_test::IdOf(id))) : nullptr;
  }
  fw::TView* View(const char* id) {
    fw::TWindow* w = LibraryWindowReference();
    return w ? w->FindSubviewById(palette_test::IdOf(id)) : nullptr;
  }
  // The names the list shows, in order.
  std::vector<std::string> Shown(TIndxLibDialogView& m) {
    std::vector<std::string> names;
    for (std::int32_t i = 1; i <= m.textList->GetNumberOfRows(); ++i)
      names.push_back(m.textList->ItemTextAt(i));
    return names;
  }
  // Sends the control's event to the manager as a click would.
  void Press(TIndxLibDialogView& m, const char* id) {
    fw::TView* v = View(id);
    ASSERT_NE(v, nullptr) << id;
    m.RespondToEvent(3, v, nullptr);
  }
  void ChooseAction(TIndxLibDialogView& m, std::int16_t item) {
    auto* popup = dynamic_cast<fw::TPopup*>(View("BrPo"));
    ASSERT_NE(popup, nullptr);
    popup->SetCurrentItem(item, false);
    m.RespondToEvent(3, popup, nullptr);
  }
  // The placement tool's command when one is current, else 0.
  std::int16_t CurrentCommand() {
    TTool* t = doc_->toolHandler->CurrentTool();
    return t && (t->commandNumber == 1900 || t->commandNumber == 1901) ? t->commandNumber
                                                                       : std::int16_t{0};
  }
  // Makes another tool current, as the user would.
  void OtherTool() { doc_->toolHandler->current = doc_test::Tool2D(*doc_).kind; }
  std::vector<std::string> TableNames(std::int16_t table) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < NamedEntryCount(*doc_, table); ++i)
      names.push_back(DefinitionName(tb::Handle(NamedEntry(*doc_, table, i).definition)));
    return names;
  }

  ToolHooks hooks;
  fs::path folder_;
  DocumentCommandHooks* previousHooks_ = nullptr;
  tb::RGBColor savedBackground_{};
};

}  // namespace symbol_test
