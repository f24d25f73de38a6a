// The symbol-library window's manager: the groups and tables it lists,
// the placement tool a choice picks, the commands enabled by the number
// of chosen symbols, deleting unused symbols, reloading symbols from their
// libraries, and the pictures of the list and of the grid.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "document/file_handler.h"
#include "tests/views/windows/symbol_library_fixture.h"

namespace symbol_test {
namespace {

using Names = std::vector<std::string>;

TEST_F(SymbolWindowTest, ChoicesPickTheToolsAndTheCommandsFollowTheCount) {
  TIndxLibDialogView& m = Manager();
  ASSERT_NE(m.textList, nullptr);
  ASSERT_NE(m.grid, nullptr);
  auto* popup = dynamic_cast<fw::TPopup*>(View("BrPo"));
  ASSERT_NE(popup, nullptr);
  struct Step {
    const char* what;
    std::function<void()> act;
    Names shown;
    std::int16_t chosen;
    std::int16_t ran;   // the tool command the step chose, 0 none
    std::int16_t tool;  // the placement tool current, 0 none
    const char* items;  // 'BrPo' items 1, 3, 4, 6 and 'Trsh': 1 enabled
    bool otherTable;    // '2D3D' shown
  };
  const Names twoD{"Chair", "Door", "Window", "Zone"};
  const Step steps[] = {
      {"opened", [] {}, twoD, 0, 0, 0, "10000", false},
      {"first group", [&] { Press(m, "TpC1"); }, {"Point"}, 0, 0, 0, "10000", false},
      {"second group", [&] { Press(m, "TpC2"); }, twoD, 0, 0, 0, "10000", false},
      {"Door chosen", [&] { m.SelectSymbolItem(2); }, twoD, 2, 1900, 1900, "11111", false},
      {"Chair chosen", [&] { m.SelectSymbolItem(1); }, twoD, 1, 0, 1900, "11111", true},
      {"choice cleared", [&] { m.SelectSymbolItem(0); }, twoD, 0, 2000, 0, "10000", false},
      {"Door again", [&] { m.SelectSymbolItem(2); }, twoD, 2, 1900, 1900, "11111", false},
      {"another tool by hand", [&] { OtherTool(); }, twoD, 2, 0, 0, "11111", false},
      {"Door chosen once more", [&] { m.SelectSymbolItem(2); }, twoD, 2, 0, 0, "11111", false},
      {"a click in the list", [&] { m.textList->OnMouseDownInside(1); }, twoD, 2, 1900, 1900,
       "11111", false},
      {"three chosen",
       [&] {
         m.textList->SelectCells(fw::GridCell{1, 1}, fw::GridCell{3, 1}, false, true);
       },
       twoD, 1, 0, 1900, "11011", true},
      {"mode 2",
       [&] {
         OtherTool();
         doc_->displayState.documentMode = 2;
         RefreshSymbolLibraryWindow(false);
         m.SelectSymbolItem(0);
       },
       {"Chair"},
       0,
       0,
       0,
       "10000",
       false},
      {"3D Chair chosen", [&] { m.SelectSymbolItem(1); }, {"Chair"}, 1, 1901, 1901, "11111", true},
  };
  for (const Step& s : steps) {
    const std::size_t ranBefore = hooks.chosen.size();
    s.act();
    m.UpdateControls();
    SCOPED_TRACE(s.what);
    EXPECT_EQ(Shown(m), s.shown);
    EXPECT_EQ(m.CurrentSymbolItem(), s.chosen);
    EXPECT_EQ(hooks.chosen.size() > ranBefore ? hooks.chosen.back() : 0, s.ran);
    EXPECT_LE(hooks.chosen.size(), ranBefore + 1);
    EXPECT_EQ(CurrentCommand(), s.tool);
    const std::string items{
        popup->IsItemEnabled(1) ? '1' : '0', popup->IsItemEnabled(3) ? '1' : '0',
        popup->IsItemEnabled(4) ? '1' : '0', popup->IsItemEnabled(6) ? '1' : '0',
        Control("Trsh")->IsDimmed() ? '0' : '1'};
    EXPECT_EQ(items, s.items);
    // Replacing, as deleting, takes one chosen symbol.
    EXPECT_EQ(popup->IsItemEnabled(kReplaceInstancesItem), popup->IsItemEnabled(4));
    EXPECT_EQ(View("2D3D")->IsShown(), s.otherTable);
  }
  // The placement tool places the chosen symbol's table position.
  auto* tool3D = dynamic_cast<TIndexedLibTool2D*>(doc_->toolHandler->FindToolById(1901));
  EXPECT_EQ(tool3D->selectedSymbol, 1);
  EXPECT_EQ(RememberedSymbolName(), "Chair");
  // Choosing and switching views never made the drawing ask to be saved.
  Press(m, "ByNa");
  Press(m, "ByNa");
  EXPECT_EQ(doc_->GetChangeCount(), 0u);
}

TEST_F(SymbolWindowTest, TheChosenSymbolNameFollowsTheDrawingAndTypedKeysChoose) {
  TIndxLibDialogView& m = Manager();
  m.SelectSymbolItem(3);
  EXPECT_EQ(View("LiNa") ? dynamic_cast<fw::TStaticText*>(View("LiNa"))->GetText() : "", "Window");
  auto* tool2D = dynamic_cast<TIndexedLibTool2D*>(doc_->toolHandler->FindToolById(1900));
  EXPECT_EQ(tool2D->selectedSymbol, FindNamedEntry(*doc_, "Window", false));
  // Typed keys choose the first name that begins with them, case ignored.
  tb::EventRecord key;
  key.what = tb::keyDown;
  key.when = 1000;
  for (char c : std::string("zO")) {
    key.message = std::uint8_t(c);
    EXPECT_TRUE(m.TypedKeyHook(key));
  }
  EXPECT_EQ(m.CurrentSymbolItem(), 4);
  // A list rebound to the same drawing chooses the remembered name again
  // without changing the tool.
  const std::int16_t before = CurrentCommand();
  RememberedSymbolName() = "DOOR";
  RefreshSymbolLibraryWindow(true);
  EXPECT_EQ(m.CurrentSymbolItem(), 2);
  EXPECT_EQ(CurrentCommand(), before);
}

TEST_F(SymbolWindowTest, TheWindowFollowsTheFrontDrawingAndNeverUsesAClosedOne) {
  TIndxLibDialogView& m = Manager();
  auto* other = new TMainDocument();
  other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  InstallInstanceKinds(*other);
  AddNamedEntry(*other, Symbol(*other, "Sofa", false, 2), 2, {}, 0, false);
  gFrontDocument = other;
  RefreshSymbolLibraryWindow(false);
  EXPECT_EQ(Shown(m), (Names{"Sofa"}));
  m.SelectSymbolItem(1);
  other->Free();
  gFrontDocument = nullptr;
  // Until the window follows again, it sees no drawing.
  EXPECT_EQ(m.Document(), nullptr);
  EXPECT_EQ(m.textList->ItemTextAt(1), "");
  m.UpdateControls();
  m.PrepareMenus();
  Snapshot("symbol_window_closed_drawing.png");
  gFrontDocument = doc_;
  EXPECT_TRUE(SymbolLibraryWindowNeedsRefresh());
  RefreshSymbolLibraryWindow(false);
  EXPECT_EQ(Shown(m), (Names{"Chair", "Door", "Window", "Zone"}));
  EXPECT_FALSE(SymbolLibraryWindowNeedsRefresh());
  // A symbol added behind the window, then a change of mode.
  AddNamedEntry(*doc_, Symbol("Bed", false), 2, {}, 0, false);
  EXPECT_TRUE(SymbolLibraryWindowNeedsRefresh());
  RefreshSymbolLibraryWindow(false);
  EXPECT_EQ(Shown(m), (Names{"Bed", "Chair", "Door", "Window", "Zone"}));
  doc_->displayState.documentMode = 2;
  EXPECT_TRUE(SymbolLibraryWindowNeedsRefresh());
}

TEST_F(SymbolWindowTest, TrashDeletesUnusedSymbolsUntilTheUserStops) {
  struct Case {
    std::int16_t answer;
    Names left;
  };
  // "Door", "Window" (placed) and "Zone" chosen.
  const Case cases[] = {{2, {"Chair", "Point", "Window", "Zone"}},
                        {1, {"Chair", "Point", "Window"}}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    TIndxLibDialogView& m = Manager();
    m.textList->SelectCells(fw::GridCell{2, 1}, fw::GridCell{4, 1}, false, true);
    answer = c.answer;
    alerts.clear();
    Press(m, "Trsh");
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(TableNames(2), c.left);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              "'Window' is used in this drawing and cannot be deleted. Continue anyway?");
    Names listed;
    for (const std::string& n : c.left)
      if (n != "Point") listed.push_back(n);
    EXPECT_EQ(Shown(m), listed);
    EXPECT_GT(doc_->GetChangeCount(), 0u);
    EXPECT_EQ(NamedEntryCount(*doc_, 3), 1u);
  }
}

// The controls that leave the symbols as they are leave the drawing
// unchanged: it is not marked as changed.
TEST_F(SymbolWindowTest, ControlsThatChangeNoSymbolLeaveTheDrawingUnchanged) {
  TIndxLibDialogView& m = Manager();
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"groups and views",
       [&] {
         Press(m, "TpC1");
         Press(m, "TpC2");
         Press(m, "ByNa");
       }},
      {"highlight",
       [&] {
         m.SelectSymbolItem(3);
         ChooseAction(m, kHighlightInstancesItem);
       }},
      {"trash of a placed symbol",
       [&] {
         m.SelectSymbolItem(3);  // Window, placed
         answer = 1;
         Press(m, "Trsh");
       }},
      {"delete with instances refused",
       [&] {
         m.SelectSymbolItem(3);
         answer = 2;
         ChooseAction(m, kDeleteWithInstancesItem);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_EQ(doc_->GetChangeCount(), 0u);
  }
  EXPECT_EQ(TableNames(2), (Names{"Chair", "Door", "Point", "Window", "Zone"}));
}

TEST_F(SymbolWindowTest, DeletingWithInstancesAsksAndRemovesThePlacedCopies) {
  TIndxLibDialogView& m = Manager();
  const std::int32_t before = space_->list2D->ElementCount();
  m.SelectSymbolItem(3);  // Window
  answer = 2;
  ChooseAction(m, kDeleteWithInstancesItem);
  EXPECT_EQ(TableNames(2), (Names{"Chair", "Door", "Point", "Window", "Zone"}));
  answer = 1;
  m.SelectSymbolItem(3);
  ChooseAction(m, kDeleteWithInstancesItem);
  EXPECT_EQ(TableNames(2), (Names{"Chair", "Door", "Point", "Zone"}));
  std::int32_t left = 0;
  for (std::int32_t i = 0; i < space_->list2D->ElementCount(); ++i)
    left += space_->list2D->ElementAt(i) ? 1 : 0;
  EXPECT_EQ(left, before - 2);
  EXPECT_EQ(Shown(m), (Names{"Chair", "Door", "Zone"}));
  EXPECT_GT(doc_->GetChangeCount(), 0u);
}

// Replace Selected Instances gives the selected instances the chosen
// symbol, as one edit that Edit > Undo takes back; with no selected
// instance it says so and changes nothing.
TEST_F(SymbolWindowTest, ReplacingGivesTheSelectedInstancesTheChosenSymbol) {
  TIndxLibDialogView& m = Manager();
  auto* popup = dynamic_cast<fw::TPopup*>(View("BrPo"));
  ASSERT_NE(popup, nullptr);
  // The placed instances' symbols, in drawing order.
  auto placed = [&] {
    std::vector<tb::Handle> instances;
    for (std::int32_t i = 0; i < space_->list2D->ElementCount(); ++i) {
      const tb::Handle h = space_->list2D->ElementAt(i);
      if (h && ToolOfElement(h)->commandNumber == kLibraryInstanceCommand2D)
        instances.push_back(h);
    }
    return instances;
  };
  auto definitions = [&] {
    std::vector<tb::Handle> symbols;
    for (tb::Handle h : placed()) symbols.push_back(ToolOfElement(h)->InstanceDefinition(h));
    return symbols;
  };
  const tb::Handle window = NamedEntryObject(*doc_, 1, FindNamedEntry(*doc_, "Window", false));
  const tb::Handle door = NamedEntryObject(*doc_, 1, FindNamedEntry(*doc_, "Door", false));
  m.SelectSymbolItem(2);  // Door
  m.UpdateControls();
  EXPECT_TRUE(popup->IsItemEnabled(kReplaceInstancesItem));

  ChooseAction(m, kReplaceInstancesItem);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "No selected element is an instance of a 2D symbol.");
  EXPECT_EQ(definitions(), (std::vector<tb::Handle>{window, window}));

  alerts.clear();
  const tb::Handle first = placed().front();
  ToolOfElement(first)->SetSelected(first, 1);
  ChooseAction(m, kReplaceInstancesItem);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(definitions(), (std::vector<tb::Handle>{door, window}));
  EXPECT_GT(doc_->GetChangeCount(), 0u);
  ASSERT_NE(doc_->GetLastCommand(), nullptr);
  EXPECT_TRUE(doc_->GetLastCommand()->CanUndo());
  doc_->RunMenuCommand(fw::cUndo);
  EXPECT_EQ(definitions(), (std::vector<tb::Handle>{window, window}));
  // One step: Redo gives the door back, and Undo takes it away again.
  doc_->RunMenuCommand(fw::cUndo);
  EXPECT_EQ(definitions(), (std::vector<tb::Handle>{door, window}));
  doc_->RunMenuCommand(fw::cUndo);
  EXPECT_EQ(definitions(), (std::vector<tb::Handle>{window, window}));
}

TEST_F(SymbolWindowTest, ReloadReportsEachFailureAndRefreshesOnlyAfterAReload) {
  // Chair: no library; Door: a library that is gone; Window: a drawing
  // without the symbol; Zone: an unchanged library.
  auto file = [&](const char* name) {
    const fs::path p = folder_ / name;
    std::ofstream(p) << "x";
    return p;
  };
  TMainDocument& empty = NewDocument();
  const fs::path drawing = folder_ / "empty.odr";
  empty.GetFile()->Specify(drawing);
  empty.SaveDrawingFile(kSaveCommand);
  const fs::path gone = file("gone.lib");
  const fs::path same = file("same.lib");
  auto relink = [&](const char* name, const fs::path& library, std::uint32_t date) {
    const std::int32_t n = FindNamedEntry(*doc_, name, false);
    NamedEntryRecord r = LibraryFileRecord(library);
    r.modificationDate = date;
    r.definition = NamedEntry(*doc_, 2, std::uint32_t(n - 1)).definition;
    std::memcpy(tb::Deref(doc_->symbolRecords2D) + std::size_t(n - 1) * kNamedRecordSize, &r,
                sizeof r);
  };
  relink("Door", gone, 1);
  relink("Window", drawing, 1);
  relink("Zone", same, LibraryModificationDate(same));
  fs::remove(gone);
  const std::string reasons[] = {
      "The symbol 'Chair' has no library file. Its definition stays as it is. Go on with the "
      "next symbol?",
      "The symbol 'Door' could not be reloaded from the library 'gone.lib'. The library file "
      "could not be found. Go on with the next symbol?",
      "The symbol 'Window' could not be reloaded from the library 'empty.odr'. Its definition "
      "stays as it is. Go on with the next symbol?"};
  struct Case {
    std::int16_t first, last;
    std::int16_t answer;
    std::vector<int> shown;  // the reasons shown, in order
    bool refreshed;
    Names marked;         // the definitions marked for the refresh
    bool windowsRebuilt;  // the placed "Window" copies rebuilt (and selected)
  };
  const Case cases[] = {
      {1, 1, 1, {0}, false, {"Chair"}, false},
      {2, 2, 1, {1}, false, {"Door"}, false},
      {3, 3, 1, {2}, false, {"Window"}, false},
      {4, 4, 1, {}, true, {"Zone"}, false},
      {1, 4, 2, {0}, false, {"Chair"}, false},
      {1, 4, 1, {0, 1, 2}, true, {"Chair", "Door", "Window", "Zone"}, true},
  };
  auto selectedOf = [&](const TTool* tool) {
    space_->list2D->ObjectListBeginIteration();
    tb::Handle h;
    std::int32_t n = 0;
    while (space_->list2D->ObjectListNextSelectedVisible(&h))
      if (ToolOfElement(h) == tool) ++n;
    return n;
  };
  const TTool* lines = &doc_test::Tool2D(*doc_);
  const TTool* instances = doc_->toolHandler->FindToolById(kLibraryInstanceCommand2D);
  TIndxLibDialogView& m = Manager();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "-" << c.last << " answer " << c.answer);
    // The lines selected in the drawing show whether the instances were
    // refreshed (which deselects everything first).
    ASSERT_GT(selectedOf(lines), 0);
    ASSERT_EQ(selectedOf(instances), 0);
    m.textList->SelectCells(fw::GridCell{c.first, 1}, fw::GridCell{c.last, 1}, false, true);
    answer = c.answer;
    alerts.clear();
    const auto changes = doc_->GetChangeCount();
    ChooseAction(m, kReloadSymbolsItem);
    // Only a reload changes the drawing.
    EXPECT_EQ(doc_->GetChangeCount() > changes, c.refreshed);
    std::vector<std::string> reloadAlerts;
    for (const std::string& a : alerts)
      if (a.rfind("The symbol ", 0) == 0) reloadAlerts.push_back(a);
    std::vector<std::string> expected;
    for (int i : c.shown) expected.push_back(reasons[i]);
    EXPECT_EQ(reloadAlerts, expected);
    Names marked;
    for (std::uint32_t i = 0; i < NamedEntryCount(*doc_, 2); ++i) {
      const tb::Handle definition(NamedEntry(*doc_, 2, i).definition);
      if (ElementHeader(definition)->selected) marked.push_back(DefinitionName(definition));
    }
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(selectedOf(lines) == 0, c.refreshed);
    EXPECT_EQ(selectedOf(instances), c.windowsRebuilt ? 2 : 0);
    if (c.refreshed) {
      // Select the lines again, and only them, for the next case.
      space_->list2D->ObjectListBeginIteration();
      tb::Handle h;
      while (space_->list2D->ObjectListNextVisible(&h))
        ToolOfElement(h)->SetSelected(h, ToolOfElement(h) == lines ? 1 : 0);
    }
  }
}

TEST_F(SymbolWindowTest, TheGridDrawsOnlyTheVisibleCellsAndAClickChooses) {
  // Forty more symbols: eleven rows of four cells, four rows visible.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "S" + std::to_string(100 + i);
    AddNamedEntry(*doc_, Symbol(name.c_str(), false, 1 + i % 5), 2, {}, 0, false);
  }
  TIndxLibDialogView& m = Manager();
  Press(m, "ByNa");
  Control("ByNa")->SetValue(0, true);
  Press(m, "ByNa");
  ASSERT_FALSE(m.UseTextList());
  EXPECT_FALSE(m.textList->IsShown());
  EXPECT_TRUE(m.grid->IsShown());
  ASSERT_NE(m.grid->grid, nullptr);
  EXPECT_EQ(m.grid->grid->CellCount(), 44);
  EXPECT_EQ(m.grid->grid->Columns(), 4);
  m.grid->ForceRedraw();
  Snapshot("symbol_window_grid.png");
  m.grid->DrawNow();
  EXPECT_GT(m.grid->grid->cellsDrawn, 0);
  EXPECT_LE(m.grid->grid->cellsDrawn, 20) << "rows below the scroller are not drawn";
  // A click on the second cell of the second row chooses the sixth symbol.
  m.grid->OnMouseDownInside(fw::VPoint{48 + 20, 48 + 20}, 1);
  EXPECT_EQ(m.CurrentSymbolItem(), 6);
  EXPECT_EQ(CurrentCommand(), 1900);
  const int beeps = tb::BeepCount();
  m.grid->OnMouseDownInside(fw::VPoint{48 + 20, 48 + 20}, 2);
  EXPECT_EQ(tb::BeepCount(), beeps + 1);
  EXPECT_EQ(doc_->GetChangeCount(), 0u);
}

TEST_F(SymbolWindowTest, PicturesOfTheListAndOfThePointGroupGrid) {
  TIndxLibDialogView& m = Manager();
  m.SelectSymbolItem(1);
  m.UpdateControls();
  Snapshot("symbol_window_list.png");
  Press(m, "TpC1");
  Control("ByNa")->SetValue(0, true);
  Press(m, "ByNa");
  m.grid->OnMouseDownInside(fw::VPoint{20, 20}, 1);
  EXPECT_EQ(m.SymbolItemName(m.CurrentSymbolItem()), "Point");
  Snapshot("symbol_window_points.png");
}

}  // namespace
}  // namespace symbol_test
