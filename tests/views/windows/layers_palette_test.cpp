// The layers palette: binding to the drawing, clicks in its four lists
// (current layer, visible, locked, colour, move and copy to a layer),
// dragging a row, deleting and renaming layers, configurations, and the
// palette on the headless screen.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/view_helpers.h"
#include "document/element_record.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/host/keys.h"
#include "tests/views/windows/palette_fixture.h"

namespace palette_test {
namespace {

constexpr fw::IDType kNameField = fw::MakeID("LNam");
constexpr fw::IDType kTrash = fw::MakeID("Trsh");
constexpr fw::IDType kCommands = fw::MakeID("BrPo");

tb::RGBColor gPicked{0x1234, 0x5678, 0x9ABC};
int gPickerRuns = 0;
bool PickGreen(tb::RGBColor* colour) {
  ++gPickerRuns;
  *colour = gPicked;
  return true;
}

std::int32_t SelectedOnLayer(TLayerG& list, std::int16_t layer) {
  struct Count {
    std::int16_t layer;
    std::int32_t n = 0;
  } count{layer};
  list.ObjectListForEach(
      [](tb::Handle* h, void* data) {
        auto* c = static_cast<Count*>(data);
        const ElementRecord* e = ElementHeader(*h);
        c->n += e->layer == c->layer && e->selected ? 1 : 0;
      },
      &count);
  return count.n;
}

TEST_F(PaletteTest, ShowsTheLayersOfTheFrontDrawingInOrderAndNothingWithoutOne) {
  T3DFloatLayerWindow& palette = Palette();
  ASSERT_NE(palette.layerList, nullptr);
  ASSERT_NE(palette.numberColumn, nullptr);
  EXPECT_EQ(Order(), (std::vector<std::int16_t>{5, 4, 3, 2, 1, 0})) << "new layers go on top";
  for (fw::TGridView* g : {static_cast<fw::TGridView*>(palette.layerList),
                           static_cast<fw::TGridView*>(palette.attributeGrid),
                           static_cast<fw::TGridView*>(palette.activeColumn),
                           static_cast<fw::TGridView*>(palette.numberColumn)})
    EXPECT_EQ(g->GetNumberOfRows(), 6);
  EXPECT_EQ(palette.numberColumn->ItemTextAt(1), "5");
  EXPECT_EQ(palette.layerList->ItemTextAt(6), "Layer 0");
  // The layer of the last selected element is the selection layer.
  palette.SyncSelectionLayer();
  EXPECT_EQ(palette.layerList->selectionLayer, 5);

  // The modelling mode shows the shared 3D list.
  doc_->displayState.documentMode = 2;
  BindLayersPalette(doc_, false);
  EXPECT_EQ(palette.layerList->list, space_->list3D);
  EXPECT_EQ(palette.layerList->listKind, 3);
  doc_->displayState.documentMode = 1;

  // Without a document: no rows, and the commands do nothing.
  BindLayersPalette(nullptr, true);
  EXPECT_EQ(palette.layerList->GetNumberOfRows(), 0);
  palette.DeleteSelectedLayers();
  palette.AddLayers();
  palette.SaveConfiguration();
  palette.SelectObjectsOfLayers();
  palette.PrepareMenus();
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(GetLayersPaletteWindow(), &palette) << "one palette for the run";
  palette.Close();
  EXPECT_EQ(GetLayersPaletteWindow(), nullptr);
}

TEST_F(PaletteTest, ADrawingClosedBeforeTheNextBindingIsNotUsed) {
  auto* other = new TMainDocument();
  other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  T3DFloatLayerWindow* palette = ShowLayersPalette(other);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->layerList->GetNumberOfRows(), 1);
  other->Free();
  // Until the application binds it again, the palette sees no list.
  EXPECT_EQ(palette->List(), nullptr);
  EXPECT_EQ(palette->Document(), nullptr);
  EXPECT_EQ(palette->LayerOfRow(1), -1);
  EXPECT_EQ(palette->layerList->ItemTextAt(1), "");
  palette->ForceRedraw();
  Snapshot("layers_palette_closed_drawing.png");
  palette->attributeGrid->DoMouseCommand(CellCentre(*palette->attributeGrid, 1, 1), MouseEvent(0));
  palette->PrepareMenus();
  BindLayersPalette(doc_, false);
  EXPECT_EQ(palette->layerList->GetNumberOfRows(), 6);
}

// A click in one of the palette's lists, as a table.
TEST_F(PaletteTest, ClicksInTheListsChangeTheClickedLayerOrExplainWhyNot) {
  enum Column { kName, kCurrent, kVisible, kLock, kColour };
  struct Case {
    const char* name;
    Column column;
    std::int16_t layer;
    std::uint16_t modifiers;
    bool clearSelection;
    const char* password;  // typed into dialog 1012; null: cancel it
    std::int16_t answer;   // to the two-button alerts
    // Expected:
    std::int16_t current;
    bool visible, locked;
    std::int16_t alert;  // 'STR#' 162 item, 0 none
    int beeps;
    std::int32_t selectedOnLayer;  // selected elements on the layer afterwards
  };
  const std::uint16_t kOpt = tb::optionKey, kShift = tb::shiftKey;
  const Case cases[] = {
      {"visible cell of the current layer", kVisible, 0, 0, false, nullptr, 1, 0, true, false, 0, 1,
       0},
      {"locked cell of the current layer", kLock, 0, 0, false, nullptr, 1, 0, true, false, 0, 1, 0},
      {"hiding deselects", kVisible, 1, 0, false, nullptr, 1, 0, false, false, 0, 0, 0},
      {"locking deselects", kLock, 3, 0, false, nullptr, 1, 0, true, true, 0, 0, 0},
      {"the right password unlocks", kLock, kLocked, 0, false, "PW", 1, 0, true, false, 0, 0, 1},
      {"a wrong password keeps it locked", kLock, kLocked, 0, false, "no", 1, 0, true, true, 19, 0,
       1},
      {"the current-layer column", kCurrent, 3, 0, false, nullptr, 1, 3, true, false, 0, 0, 1},
      {"the current column on a locked layer, cancelled", kCurrent, kLocked, 0, false, nullptr, 1,
       0, true, true, 0, 0, 1},
      {"the current column on a locked layer, unlocked", kCurrent, kLocked, 0, false, "pw", 1,
       kLocked, true, false, 0, 0, 1},
      {"option-click with nothing selected", kName, kEmpty, kOpt, true, nullptr, 2, 0, true, false,
       18, 0, 0},
      {"option-click on a locked layer", kName, kLocked, kOpt, false, nullptr, 2, 0, true, true, 17,
       0, 1},
      {"option-click moves, answered 2", kName, kEmpty, kOpt, false, nullptr, 2, 0, true, false, 0,
       0, 4},
      {"option-shift-click copies, answered 2", kName, kEmpty, kOpt | kShift, false, nullptr, 2, 0,
       true, false, 0, 0, 4},
      {"option-click answered 1", kName, kEmpty, kOpt, false, nullptr, 1, 0, true, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildDrawing();
    T3DFloatLayerWindow& palette = Palette();
    alerts.clear();
    answer = c.answer;
    tb::ResetBeepCount();
    scripts["TEdi"] = [&c](fw::TWindow& w) -> fw::IDType {
      if (!c.password) return fw::kCancelItem;
      auto* field = dynamic_cast<fw::TEditText*>(w.FindSubviewById(fw::MakeID("TEdi")));
      field->SetText(c.password, false);
      if (Press(w, fw::kOkItem)) return Dismisser(w);
      return fw::kCancelItem;  // refused: the user gives up
    };
    if (c.clearSelection)
      space_->list2D->ForEachSelectedObject(
          [](tb::Handle* h, void*) { ElementHeader(*h)->selected = 0; }, nullptr);
    palette.SyncSelectionLayer();
    const std::int32_t row = RowOf(c.layer);
    const std::int32_t before = list_->ElementCount();
    switch (c.column) {
      case kName:
        palette.layerList->DoMouseCommand(CellCentre(*palette.layerList, row),
                                          MouseEvent(c.modifiers));
        break;
      case kCurrent:
        palette.activeColumn->DoMouseCommand(CellCentre(*palette.activeColumn, row), MouseEvent(0));
        palette.PrepareMenus();
        EXPECT_EQ(palette.activeColumn->CountSelected(), 0);
        break;
      default:
        palette.attributeGrid->DoMouseCommand(
            CellCentre(*palette.attributeGrid, row, c.column == kVisible ? 1 : 2), MouseEvent(0));
        break;
    }
    EXPECT_EQ(list_->CurrentLayer(), c.current);
    EXPECT_EQ(list_->LayerIsVisible(c.layer), c.visible);
    EXPECT_EQ(list_->LayerIsLocked(c.layer), c.locked);
    EXPECT_EQ(tb::BeepCount(), c.beeps);
    if (c.alert) {
      EXPECT_EQ(AlertCount(c.alert), 1) << alerts.size();
    } else if (c.column != kName) {
      EXPECT_TRUE(alerts.empty()) << alerts.front();
    }
    EXPECT_EQ(SelectedOnLayer(*list_, c.layer), c.selectedOnLayer);
    const bool copied = c.column == kName && (c.modifiers & kShift) && c.answer == 2;
    EXPECT_EQ(list_->ElementCount(), before + (copied ? 4 : 0));
  }
}

// An option-click that is answered runs the drawing's Copy to Layer or Move
// to Layer item of the clicked layer: the drawing is marked changed and Undo
// takes the whole copy or move back.
TEST_F(PaletteTest, AnOptionClickIsOneUndoableEditOfTheDrawing) {
  struct Case {
    const char* name;
    std::uint16_t modifiers;
    std::int32_t added;  // elements, while done
  };
  for (const Case& c :
       {Case{"move", tb::optionKey, 0}, Case{"copy", tb::optionKey | tb::shiftKey, 4}}) {
    SCOPED_TRACE(c.name);
    BuildDrawing();
    T3DFloatLayerWindow& palette = Palette();
    answer = 2;
    palette.SyncSelectionLayer();
    const std::int32_t before = list_->ElementCount();
    const std::int32_t changes = doc_->GetChangeCount();
    palette.layerList->DoMouseCommand(CellCentre(*palette.layerList, RowOf(kEmpty)),
                                      MouseEvent(c.modifiers));
    EXPECT_EQ(SelectedOnLayer(*list_, kEmpty), 4);
    EXPECT_EQ(list_->ElementCount(), before + c.added);
    EXPECT_GT(doc_->GetChangeCount(), changes);
    ASSERT_NE(doc_->GetLastCommand(), nullptr);
    EXPECT_TRUE(doc_->GetLastCommand()->CanUndo());
    doc_->RunMenuCommand(fw::cUndo);
    EXPECT_EQ(list_->ElementCount(), before);
    EXPECT_EQ(SelectedOnLayer(*list_, kEmpty), 0);
    EXPECT_EQ(SelectedOnLayer(*list_, 0) + SelectedOnLayer(*list_, 1) + SelectedOnLayer(*list_, 3) +
                  SelectedOnLayer(*list_, 5) + SelectedOnLayer(*list_, kLocked),
              4);
  }
}

TEST_F(PaletteTest, TheColourCellPicksAColourEvenForTheCurrentLayer) {
  ViewHelperCalls saved = GetViewHelperCalls();
  ViewHelperCalls calls = saved;
  calls.runColourDialog = &PickGreen;
  SetViewHelperCalls(calls);
  gPickerRuns = 0;
  T3DFloatLayerWindow& palette = Palette();
  palette.attributeGrid->DoMouseCommand(CellCentre(*palette.attributeGrid, RowOf(0), 3),
                                        MouseEvent(0));
  EXPECT_EQ(gPickerRuns, 1);
  EXPECT_EQ(list_->LayerGetColour(0), gPicked);
  EXPECT_EQ(tb::BeepCount(), 0);
  SetViewHelperCalls(saved);
}

TEST_F(PaletteTest, DraggingARowMovesItsLayerOnePlacePerRowAndAClickOnlySelects) {
  T3DFloatLayerWindow& palette = Palette();
  Settle();
  // Row 2 (layer 4) dragged down by three rows to row 5.
  const tb::Point from = ScreenPoint(*palette.layerList, 2);
  const tb::Point to = ScreenPoint(*palette.layerList, 5);
  host_->Drag(from.h, from.v, to.h, to.v);
  Settle();
  EXPECT_EQ(Order(), (std::vector<std::int16_t>{5, 3, 2, 1, 4, 0}));
  EXPECT_TRUE(palette.layerList->IsCellSelected(fw::GridCell{5, 1}));
  EXPECT_TRUE(DocumentRefreshMarks().layerMenu);
  EXPECT_EQ(list_->CurrentConfig(), list_->FirstLayerConfig());

  // A press and release on one row only selects it.
  const tb::Point at = ScreenPoint(*palette.layerList, 3);
  host_->Click(at.h, at.v);
  Settle();
  EXPECT_EQ(Order(), (std::vector<std::int16_t>{5, 3, 2, 1, 4, 0}));
  EXPECT_EQ(palette.layerList->CountSelected(), 1);
  EXPECT_TRUE(palette.layerList->IsCellSelected(fw::GridCell{3, 1}));
}

// A click on a row, as the user makes it, enables the commands that need a
// selected layer at once; Layer Options then locks and unlocks the layer.
TEST_F(PaletteTest, AClickedRowEnablesLayerOptionsWhichLocksAndUnlocksTheLayer) {
  T3DFloatLayerWindow& palette = Palette();
  Settle();
  auto* commands = dynamic_cast<fw::TPopup*>(palette.FindSubviewById(kCommands));
  auto* name = dynamic_cast<fw::TEditText*>(palette.FindSubviewById(kNameField));
  ASSERT_NE(commands, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(commands->IsItemEnabled(2)) << "no row selected yet";
  const tb::Point at = ScreenPoint(*palette.layerList, RowOf(3));
  host_->Click(at.h, at.v);
  Settle();
  ASSERT_EQ(palette.layerList->CountSelected(), 1);
  EXPECT_TRUE(commands->IsItemEnabled(2)) << "Layer Options";
  EXPECT_TRUE(commands->IsItemEnabled(7)) << "Select Elements";
  EXPECT_EQ(name->GetText(), list_->layers[3].name.Str());

  for (const std::int32_t lock : {1, 0}) {
    SCOPED_TRACE(lock);
    std::int32_t shown = -1;
    scripts["Visi"] = [&](fw::TWindow& w) -> fw::IDType {
      auto* box = dynamic_cast<fw::TControl*>(w.FindSubviewById(fw::MakeID("Lock")));
      shown = box->GetValue();
      box->SetValue(lock, false);
      return Press(w, fw::kOkItem) ? Dismisser(w) : fw::kCancelItem;
    };
    commands->SetCurrentItem(2, false);
    palette.RespondToEvent(fw::mPopupHit, commands, nullptr);
    EXPECT_EQ(shown, 1 - lock);
    EXPECT_EQ(list_->LayerIsLocked(3), lock == 1);
    // Select All leaves a locked layer's lines out.
    space_->DeselectAll(false);
    space_->SelectAll();
    EXPECT_EQ(SelectedOnLayer(*list_, 3), lock == 1 ? 0 : 4);
  }
}

TEST_F(PaletteTest, DeletingKeepsTheCurrentAndUsedLayersSelectedAndAsksForEach) {
  // Layer 6 is new and empty; the empty layer 4 is made current.
  std::int16_t fresh = -1;
  ASSERT_TRUE(list_->CreateLayer(&fresh, false));
  ASSERT_TRUE(space_->SetCurrentLayer(kEmpty));
  T3DFloatLayerWindow& palette = Palette();
  for (std::int16_t layer : {kEmpty, std::int16_t(1), fresh})
    palette.layerList->SelectCell(fw::GridCell{RowOf(layer), 1}, true, false);
  palette.UpdateControls();
  auto* trash = dynamic_cast<fw::TControl*>(palette.FindSubviewById(kTrash));
  ASSERT_NE(trash, nullptr);
  EXPECT_FALSE(trash->IsDimmed());
  answer = 1;  // go on asking
  palette.RespondToEvent(fw::mButtonHit, trash, nullptr);
  EXPECT_FALSE(list_->LayerIsDefined(fresh));
  EXPECT_TRUE(list_->LayerIsDefined(kEmpty));
  EXPECT_TRUE(list_->LayerIsDefined(1));
  ASSERT_EQ(alerts.size(), 2u) << "one question for each kept layer, in row order";
  EXPECT_EQ(alerts[0], "Layer 4" + StringItem(kMessageListId, 1) + StringItem(kMessageListId, 3) +
                           StringItem(kMessageListId, 5));
  EXPECT_EQ(alerts[1], "Layer 1" + StringItem(kMessageListId, 1) + StringItem(kMessageListId, 2) +
                           StringItem(kMessageListId, 5));
  EXPECT_EQ(palette.layerList->GetNumberOfRows(), 6);
  EXPECT_EQ(palette.numberColumn->GetNumberOfRows(), 6);
  EXPECT_EQ(palette.layerList->ItemTextAt(1), "Layer 5") << "the rows follow the order";
  std::set<std::int16_t> selected;
  for (std::int32_t row : palette.SelectedRows()) selected.insert(palette.LayerOfRow(row));
  EXPECT_EQ(selected, (std::set<std::int16_t>{kEmpty, 1}));

  // Answer 2 stops the questions: the rest are only kept.
  alerts.clear();
  answer = 2;
  palette.DeleteSelectedLayers();
  EXPECT_EQ(alerts.size(), 1u);

  // One row left: the trash is dimmed.
  BuildDrawing();
  T3DFloatLayerWindow& again = Palette();
  for (std::int16_t l : {1, 2, 3, 4, 5}) {
    list_->LayerSetPassword(l, tb::Str255());
    list_->LayerSetLocked(l, false);
  }
  list_->ObjectListDisposeAll();
  for (std::int16_t l : {1, 2, 3, 4, 5}) ASSERT_EQ(list_->DeleteLayer(l), 0);
  BindLayersPalette(doc_, true);
  again.layerList->SelectCell(fw::GridCell{1, 1}, false, false);
  again.UpdateControls();
  EXPECT_TRUE(dynamic_cast<fw::TControl*>(again.FindSubviewById(kTrash))->IsDimmed());
}

TEST_F(PaletteTest, RenamingRefusesAnEmptyNameAndCutsLongOnesTo31) {
  T3DFloatLayerWindow& palette = Palette();
  auto* field = dynamic_cast<fw::TEditText*>(palette.FindSubviewById(kNameField));
  ASSERT_NE(field, nullptr);
  const std::int32_t row = RowOf(1);
  palette.layerList->SelectCell(fw::GridCell{row, 1}, false, false);
  palette.UpdateControls();
  EXPECT_EQ(field->GetText(), "Layer 1");
  struct Case {
    std::string typed;
    std::string stored;
    std::int16_t alert;
  };
  const Case cases[] = {
      {"", "Layer 1", 12},
      {std::string(40, 'w'), std::string(31, 'w'), 0},
      {"Walls", "Walls", 0},
  };
  for (const Case& c : cases) {
    alerts.clear();
    DocumentRefreshMarks().layerMenu = false;
    field->SetText(c.typed, false);
    palette.RespondToEvent(777, field, nullptr);
    EXPECT_EQ(list_->layers[1].name.Str(), c.stored) << c.typed;
    // The field takes 31 characters; a refused name shows the old one again.
    EXPECT_EQ(field->GetText(), c.alert ? c.stored : c.typed.substr(0, 31));
    EXPECT_EQ(AlertCount(12), c.alert ? 1 : 0);
    EXPECT_EQ(DocumentRefreshMarks().layerMenu, c.alert == 0);
  }
}

TEST_F(PaletteTest, ANameTypedIntoTheFieldAndEndedWithReturnRenamesTheLayer) {
  T3DFloatLayerWindow& palette = Palette();
  Settle();
  palette.layerList->SelectCell(fw::GridCell{RowOf(3), 1}, false, false);
  palette.UpdateControls();
  auto* field = dynamic_cast<fw::TEditText*>(palette.FindSubviewById(kNameField));
  ASSERT_NE(field, nullptr);
  ClickMiddleOf(*field);
  host_->Key(host::kVK_End);
  for (int i = 0; i < 7; ++i) host_->Key(host::kVK_Backspace);
  host_->TypeText("Roof");
  host_->Key(host::kVK_Return);
  Settle();
  EXPECT_EQ(list_->layers[3].name.Str(), "Roof") << field->GetText();
}

// As a user does it: a click on the layer's name selects the row, a click
// in the name field below starts the edit, and the name typed and ended
// with Tab is the layer's.
TEST_F(PaletteTest, ANameTypedAfterClicksOnTheRowAndTheFieldAndEndedWithTabRenamesTheLayer) {
  T3DFloatLayerWindow& palette = Palette();
  Settle();
  const tb::Point row = ScreenPoint(*palette.layerList, RowOf(3));
  host_->Click(row.h, row.v);
  Settle();
  ASSERT_EQ(palette.layerList->CountSelected(), 1);
  auto* field = dynamic_cast<fw::TEditText*>(palette.FindSubviewById(kNameField));
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->GetText(), list_->layers[3].name.Str());
  ClickMiddleOf(*field);
  // The program prepares its menus after each event: the target's handlers
  // (the palette among them) and the drawing's preparation, which updates
  // the palette's controls. Neither may end or undo the edit just begun.
  const auto prepareMenus = [&palette] {
    if (fw::TEventHandler* target = fw::GetCurrentTarget()) target->HandleSetupMenus();
    palette.UpdateControls();
  };
  prepareMenus();
  host_->Key(host::kVK_End);
  for (int i = 0; i < 7; ++i) host_->Key(host::kVK_Backspace);
  host_->TypeText("Roof");
  Settle();
  prepareMenus();
  EXPECT_EQ(field->GetText(), "Roof");
  host_->Key(host::kVK_Tab);
  Settle();
  EXPECT_EQ(list_->layers[3].name.Str(), "Roof") << field->GetText();
}

// In the running program the drawing has the keyboard while the palette
// floats beside it, and keys go to the current target. A click in the name
// field hands the keys to the field; the end of the edit (its key, or a
// click in the drawing, which takes the keys back) renames the layer, and
// later keys no longer change the name.
TEST_F(PaletteTest, AClickInTheNameFieldTakesTheKeysFromTheDrawingUntilTheEditEnds) {
  struct Case {
    const char* name;
    std::uint16_t endKey;
  };
  // endKey 0: the drawing takes the keys, as a click in it does, and its
  // menu preparation brings the palette up to date.
  const Case cases[] = {{"Return", host::kVK_Return}, {"Tab", host::kVK_Tab}, {"Click", 0}};
  keysToTarget = true;
  T3DFloatLayerWindow& palette = Palette();
  Settle();
  auto* field = dynamic_cast<fw::TEditText*>(palette.FindSubviewById(kNameField));
  ASSERT_NE(field, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fw::SetCurrentTarget(doc_));
    const tb::Point row = ScreenPoint(*palette.layerList, RowOf(3));
    host_->Click(row.h, row.v);
    Settle();
    ClickMiddleOf(*field);
    auto* editView = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
    ASSERT_TRUE(editView && field->IsAncestorOf(editView)) << "the drawing kept the keys";
    // The click, past the end of the name, puts the caret there: what is
    // typed goes after the name.
    const std::string typed = list_->layers[3].name.Str() + " " + c.name[0];
    host_->TypeText(std::string(" ") + c.name[0]);
    if (c.endKey) {
      host_->Key(c.endKey);
      Settle();
    } else {
      Settle();
      ASSERT_TRUE(fw::SetCurrentTarget(doc_));
      palette.UpdateControls();
    }
    EXPECT_EQ(list_->layers[3].name.Str(), typed);
    EXPECT_FALSE(field->IsEditing());
    auto* after = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
    EXPECT_FALSE(after && field->IsAncestorOf(after)) << "the field kept the keys";
    host_->TypeText("Z");
    Settle();
    EXPECT_EQ(field->GetText(), typed);
    EXPECT_EQ(list_->layers[3].name.Str(), typed);
  }
}

TEST_F(PaletteTest, ConfigurationsAreChosenAndDeletedButNeverTheFirst) {
  T3DFloatLayerWindow& palette = Palette();
  auto* popup = dynamic_cast<fw::TPopup*>(palette.FindSubviewById(fw::MakeID("Set ")));
  ASSERT_NE(popup, nullptr);
  // Each configuration once: the drawing's own, a separator line, Plan.
  ASSERT_EQ(popup->CountItems(), 3);
  EXPECT_EQ(popup->GetItemText(1), "All layers");
  EXPECT_TRUE(popup->IsSeparator(2));
  EXPECT_EQ(popup->GetItemText(3), "Plan");
  // Item 3 chooses configuration 2.
  popup->SetCurrentItem(3, false);
  palette.RespondToEvent(popup->GetEventNumber() ? popup->GetEventNumber() : fw::mPopupHit, popup,
                         nullptr);
  ASSERT_EQ(list_->CurrentConfig(), list_->Configs()->ConfigAt(2));
  BindLayersPalette(doc_, false);
  EXPECT_EQ(palette.layerList->GetNumberOfRows(), 3);
  // Answer 1 to the question keeps it.
  answer = 1;
  palette.DeleteConfiguration();
  EXPECT_EQ(list_->Configs()->Count(), 2);
  answer = 2;
  palette.DeleteConfiguration();
  EXPECT_EQ(list_->Configs()->Count(), 1);
  EXPECT_EQ(list_->CurrentConfig(), list_->FirstLayerConfig());
  EXPECT_EQ(palette.layerList->GetNumberOfRows(), 6);
  EXPECT_EQ(popup->GetCurrentItem(), 1);
  // Alone, the drawing's own configuration is the pop-up's only item.
  ASSERT_EQ(popup->CountItems(), 1);
  EXPECT_EQ(popup->GetItemText(1), "All layers");
  // The first configuration stays.
  palette.DeleteConfiguration();
  EXPECT_EQ(list_->Configs()->Count(), 1);
  EXPECT_EQ(list_->FirstLayerConfig()->StateCount(), 6);
}

TEST_F(PaletteTest, SelectingTheElementsOfLayersSelectsOnlyVisibleLayers) {
  T3DFloatLayerWindow& palette = Palette();
  list_->ForEachSelectedObject([](tb::Handle* h, void*) { ElementHeader(*h)->selected = 0; },
                               nullptr);
  list_->LayerSetVisible(3, false);
  for (std::int16_t layer : {std::int16_t(0), std::int16_t(3)})
    palette.layerList->SelectCell(fw::GridCell{RowOf(layer), 1}, true, false);
  auto* commands = dynamic_cast<fw::TPopup*>(palette.FindSubviewById(kCommands));
  ASSERT_NE(commands, nullptr);
  commands->SetCurrentItem(7, false);
  palette.RespondToEvent(fw::mPopupHit, commands, nullptr);
  EXPECT_EQ(SelectedOnLayer(*list_, 0), 4);
  EXPECT_EQ(SelectedOnLayer(*list_, 3), 0);
}

TEST_F(PaletteTest, ThePaletteOnTheScreen) {
  T3DFloatLayerWindow& palette = Palette();
  palette.layerList->SelectCell(fw::GridCell{RowOf(1), 1}, false, false);
  palette.SyncSelectionLayer();
  palette.UpdateControls();
  palette.ForceRedraw();
  const std::string path = Snapshot("layers_palette.png");
  // The white layer's colour cell has a black outline; the current layer
  // row shows its mark.
  palette.attributeGrid->Focus();
  const fw::VRect cell = palette.attributeGrid->GetCellRect(fw::GridCell{RowOf(kWhite), 3});
  tb::Rect r = palette.attributeGrid->ViewToQDRect(cell);
  tb::Point tl{r.top, r.left}, br{r.bottom, r.right};
  tb::LocalToGlobal(&tl);
  tb::LocalToGlobal(&br);
  tb::PresentScreen();
  int black = 0;
  for (int y = tl.v; y < br.v; ++y)
    for (int x = tl.h; x < br.h; ++x) black += (host_->Screen().At(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
  EXPECT_GE(black, 12) << path;
  EXPECT_EQ(host_->Screen().At((tl.h + br.h) / 2, (tl.v + br.v) / 2) & 0xFFFFFF, 0xFFFFFFu) << path;
}

}  // namespace
}  // namespace palette_test
