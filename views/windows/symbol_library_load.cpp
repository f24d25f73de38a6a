#include "views/windows/symbol_library_load.h"

#include <algorithm>

#include "core/app_globals.h"
#include "document/attribute_handover.h"
#include "document/element_kind.h"
#include "document/element_placement.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "platform/failures/failures.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "ui/dialogs/modal_runner.h"

ORB_FW_DEFINE_CLASS(TIndexedLibAddTextListView, TIndexedLibTextListView)
ORB_FW_DEFINE_CLASS(TIndxLibAddView, TDrawElementInView)
ORB_FW_DEFINE_CLASS(TIndxLibAddDialogView, TIndxLibDialogView)

namespace {

constexpr fw::IDType kManagerId = fw::MakeID("VW01");
constexpr fw::IDType kAddId = fw::MakeID("AUne");
constexpr fw::IDType kPreviewId = fw::MakeID("Draw");
constexpr fw::IDType kFirstGroupId = fw::MakeID("TpC1");
constexpr fw::IDType kSecondGroupId = fw::MakeID("TpC2");

TIndxLibAddDialogView* FindAddDialog(fw::TView* from) {
  fw::TWindow* window = from ? from->GetWindow() : nullptr;
  fw::TView* root = window ? static_cast<fw::TView*>(window) : from;
  return root ? dynamic_cast<TIndxLibAddDialogView*>(root->FindSubviewById(kManagerId)) : nullptr;
}

fw::TView* Sibling(fw::TView* view, fw::IDType id) {
  fw::TWindow* window = view->GetWindow();
  fw::TView* root = window ? static_cast<fw::TView*>(window) : view;
  return root->FindSubviewById(id);
}

void DisposeElement(tb::Handle h) {
  if (!h) return;
  if (TTool* tool = ToolOfElement(h)) {
    tool->DisposeElement(&h);
  } else {
    tb::DisposeHandle(h);
  }
}

}  // namespace

// ---- TIndexedLibAddTextListView ---------------------------------------------------------

void TIndexedLibAddTextListView::DoPostCreate() {
  // The dialog binds the list to the library command's document and table.
  T3DTextListView::DoPostCreate();
}

std::string TIndexedLibAddTextListView::ItemTextAt(std::int32_t item) const {
  auto* dialog = dynamic_cast<TIndxLibAddDialogView*>(manager);
  const LibraryIndexEntry* entry = dialog ? dialog->EntryAt(item) : nullptr;
  return entry ? LibraryEntryName(*entry) : std::string();
}

void TIndexedLibAddTextListView::OnMouseDownInside(std::int16_t clicks) {
  if (clicks < 2) {
    TIndexedLibTextListView::OnMouseDownInside(clicks);
    return;
  }
  if (auto* dialog = dynamic_cast<TIndxLibAddDialogView*>(manager)) dialog->LoadChosenSymbols();
  ForceRedraw();
}

// ---- TIndxLibAddView ---------------------------------------------------------------------

tb::Handle TIndxLibAddView::ElementToShow(std::int16_t* kind) {
  if (kind) *kind = 0;
  TIndxLibAddDialogView* dialog = FindAddDialog(this);
  if (!dialog || !dialog->state || !dialog->state->document || !gFrontDocument)
    return tb::kNoHandle;
  const LibraryIndexEntry* entry = dialog->EntryAt(dialog->CurrentSymbolItem());
  if (!entry) return tb::kNoHandle;
  if (kind) *kind = dialog->state->table;
  return dialog->ReadEntryElement(*entry);
}

// ---- TIndxLibAddDialogView ---------------------------------------------------------------

void TIndxLibAddDialogView::Bind(LibraryDialogState& libraryState) {
  state = &libraryState;
  if (textList) {
    textList->manager = this;
    textList->document = libraryState.document;
    textList->documentId =
        libraryState.document ? libraryState.document->GetObjectId() : tb::kNoObject;
    textList->kind = libraryState.table == 2 ? 2 : 3;
    textList->placeTool = nullptr;
    textList->libraryFile = libraryState.library;
    textList->dateValue = 0;
  }
  RebuildSymbolList(true);
}

const LibraryIndexEntry* TIndxLibAddDialogView::EntryAt(std::int32_t n) const {
  const std::int32_t i = TablePosition(n);
  if (i < 1 || std::size_t(i) > libraryEntries.size()) return nullptr;
  return &libraryEntries[std::size_t(i - 1)];
}

void TIndxLibAddDialogView::RebuildSymbolList(bool redisplay) {
  // The entries the drawing lacks, in the library's order.
  libraryEntries.clear();
  stateIndex.clear();
  if (state) {
    for (std::size_t i = 0; i < state->entries.size(); ++i) {
      if (i < state->isNew.size() && !state->isNew[i]) continue;
      libraryEntries.push_back(state->entries[i]);
      stateIndex.push_back(std::int32_t(i));
    }
  }
  entryCount = std::int32_t(libraryEntries.size());
  flagged.clear();
  unflagged.clear();
  for (std::int32_t i = 1; i <= entryCount; ++i)
    (libraryEntries[std::size_t(i - 1)].kind != 0 ? flagged : unflagged).push_back(i);
  shown = ShowFirstSymbolGroup() ? &flagged : &unflagged;
  if (!redisplay || !textList) return;
  textList->SetItemCount(std::int32_t(shown->size()));
  if (!shown->empty())
    textList->SelectCell(fw::GridCell{1, 1}, false, true);
  else
    textList->SelectNone(true);
  textList->ForceRedraw();
}

void TIndxLibAddDialogView::UpdateControls() {
  if (fw::TView* preview = Sibling(this, kPreviewId)) preview->ForceRedraw();
  const bool any = textList && textList->GetNumberOfRows() > 0 && textList->CountSelected() > 0;
  if (auto* add = dynamic_cast<fw::TControl*>(Sibling(this, kAddId)))
    if (add->IsDimmed() == any) add->DimState(!any, true);
}

void TIndxLibAddDialogView::PrepareMenus() {
  fw::TView::PrepareMenus();
  ShowGroupChoice();
  UpdateControls();
}

void TIndxLibAddDialogView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                           const tb::EventRecord* event) {
  fw::TView::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!view) return;
  const fw::IDType id = view->GetIdentifier();
  if (id == kAddId && eventNumber == fw::mButtonHit) {
    LoadChosenSymbols();
  } else if (id == kFirstGroupId || id == kSecondGroupId) {
    const bool first = id == kFirstGroupId;
    if (first != ShowFirstSymbolGroup()) {
      ShowFirstSymbolGroup() = first;
      RebuildSymbolList(true);
    }
    ShowGroupChoice();
    UpdateControls();
  }
}

tb::Handle TIndxLibAddDialogView::ReadEntryElement(const LibraryIndexEntry& entry) const {
  if (!state || !state->document) return tb::kNoHandle;
  // The scratch document reads with the library's tables when it exists.
  TMainDocument* reader = ScratchDrawingDocument();
  if (!reader) reader = state->document;
  tb::Handle element;
  try {
    element = ReadElementAtFilePosition(*reader, state->library, entry.position);
  } catch (const tb::FailureError&) {
    // A position or a size beyond the file, or a record its kind refuses:
    // the entry has no element.
    return tb::kNoHandle;
  }
  tb::OnFailure drop([&] { DisposeElement(element); });
  if (entry.list != 7) ScaleElementsByUnits(element, entry.list);
  if (TTool* tool = ToolOfElement(element)) tool->ComputeElementBounds(element);
  drop.Disarm();
  return element;
}

std::int32_t TIndxLibAddDialogView::AddChosenLibraryEntries() {
  if (!state || !state->document || !textList) return 0;
  TMainDocument& d = *state->document;
  const std::int16_t table = state->table == 2 ? 2 : 3;
  // The entries first, as adding sorts the table and rebuilding moves the
  // list.
  std::vector<std::int32_t> chosen;
  for (const fw::GridCell& cell : textList->GetSelection()) {
    const std::int32_t i = TablePosition(cell.v);
    if (i >= 1) chosen.push_back(i);
  }
  std::int32_t added = 0;
  for (std::int32_t i : chosen) {
    const LibraryIndexEntry entry = libraryEntries[std::size_t(i - 1)];
    // Read with the document itself: the definition belongs to it.
    tb::Handle element;
    try {
      element = ReadElementAtFilePosition(d, state->library, entry.position);
    } catch (const tb::FailureError&) {
      continue;  // an entry whose element cannot be read is skipped
    }
    tb::OnFailure drop([&] { DisposeElement(element); });
    if (entry.list != 7) ScaleElementsByUnits(element, entry.list);
    ToolOfElement(element)->ComputeElementBounds(element);
    // The record's date is the list's date value (0), not the library's: the
    // first reload of the symbol then reads it again from its library.
    AddNamedEntry(d, element, table, state->library, textList->dateValue, false);
    drop.Disarm();
    d.SetDefinitionMarker(element, table);
    state->added.push_back(element.id);
    const std::int32_t s = stateIndex[std::size_t(i - 1)];
    if (std::size_t(s) < state->isNew.size()) state->isNew[std::size_t(s)] = false;
    ++added;
  }
  return added;
}

void TIndxLibAddDialogView::LoadChosenSymbols() {
  if (!state || !state->document) return;
  const std::int32_t added = AddChosenLibraryEntries();
  // The entries whose names are now in the table drop out.
  state->isNew = MarkNewLibraryEntries(*state->document, state->table, state->entries);
  if (added > 0) {
    TMainDocument& d = *state->document;
    d.SetChangeCount(d.GetChangeCount() + 1);
  }
  RebuildSymbolList(true);
  UpdateControls();
}

// ---- The dialog ---------------------------------------------------------------------------

namespace {

void RegisterLibraryDialogClasses() {
  (void)TIndexedLibAddTextListView::ClassRecord();
  (void)TIndxLibAddView::ClassRecord();
  (void)TIndxLibAddDialogView::ClassRecord();
}

}  // namespace

fw::TWindow* MakeLibraryDialog(LibraryDialogState& state) {
  RegisterLibraryDialogClasses();
  fw::TWindow* window = fw::NewWindowFromTemplate(kLibraryDialogView);
  auto* view =
      window ? dynamic_cast<TIndxLibAddDialogView*>(window->FindSubviewById(kManagerId)) : nullptr;
  if (!view) {
    if (window) window->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2851");
  }
  view->Bind(state);
  view->UpdateControls();
  return window;
}

bool RunLibraryDialog(LibraryDialogState& state) {
  fw::DialogScope scope{nullptr, fw::GetCurrentTarget()};
  scope.window = MakeLibraryDialog(state);
  return RunModalDialogView(scope.window) == fw::kOkItem;
}

void SymbolLibraryLoadUnitInit() {
  RegisterLibraryDialogClasses();
  SetLibraryDialogRunner(RunLibraryDialog);
}
