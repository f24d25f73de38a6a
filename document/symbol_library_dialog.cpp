/*
 * Runs a modal list of library symbols from which the user can take symbols into the drawing.
 * RunLibraryDialog builds the window over a LibraryDialogState that the view only points to, so
 * the state must outlive the window. List rows count from 1 and state entries from 0, with -1 for
 * no selection, and the code here converts between them. An Add stores the row, updates the table
 * and refills the list; a change of selection redraws the preview.
 */
#include "document/symbol_library_dialog.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/grid.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "ui/dialogs/modal_runner.h"

ORB_FW_DEFINE_CLASS(TLibraryDialogView, TDialogView)

namespace {

constexpr fw::IDType kViewId = fw::MakeID("VW01");
constexpr fw::IDType kListItem = fw::MakeID("TeLi");
constexpr fw::IDType kAddItem = fw::MakeID("add ");
constexpr fw::IDType kPreviewItem = fw::MakeID("Draw");

LibraryPreviewMaker gPreviewMaker = nullptr;

}  // namespace

// Returns the maker installed before, so that a caller can put it back.
LibraryPreviewMaker SetLibraryPreviewMaker(LibraryPreviewMaker maker) {
  return std::exchange(gPreviewMaker, maker);
}

std::int32_t LibraryListSelection(TLibraryDialogView& dialog) {
  auto* list = dynamic_cast<fw::TTextListView*>(dialog.FindSubviewById(kListItem));
  // With no list or nothing highlighted, the stored selection stands instead of dropping to -1.
  if (!list || list->GetSelection().empty()) return dialog.state ? dialog.state->selected : -1;
  return list->FirstSelectedCell().v - 1;
}

std::string LibraryListText(const LibraryDialogState& state, std::size_t index) {
  std::string text = LibraryEntryName(state.entries[index]);
  if (!state.isNew[index]) text += "  (in the drawing)";
  return text;
}

void TLibraryDialogView::ShowEntries() {
  auto* list = dynamic_cast<fw::TTextListView*>(FindSubviewById(kListItem));
  if (!list || !state) return;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < state->entries.size(); ++i)
    texts.push_back(LibraryListText(*state, i));
  list->SetItems(texts);
  // Entry 4 is row 5; a selection of -1 selects no row.
  if (state->selected >= 0) list->SelectCell(fw::GridCell{state->selected + 1, 1}, false, true);
}

void TLibraryDialogView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                        const tb::EventRecord* event) {
  auto* button = dynamic_cast<fw::TButton*>(source);
  if (button && button->GetIdentifier() == kAddItem && state) {
    auto* list = dynamic_cast<fw::TTextListView*>(FindSubviewById(kListItem));
    if (list && !list->GetSelection().empty()) {
      state->selected = list->FirstSelectedCell().v - 1;
      AddLibraryEntryToTable(*state, state->selected);
      ShowEntries();
    }
    // An Add event ends here even with nothing selected; the base view does not see it.
    return;
  }
  fw::TDialogView::RespondToEvent(eventNumber, source, event);
  // A new selection in the list shows its symbol.
  if (source == FindSubviewById(kListItem) && state) {
    state->selected = LibraryListSelection(*this);
    if (fw::TView* preview = FindSubviewById(kPreviewItem)) preview->ForceRedraw();
  }
}

fw::TWindow* MakeLibraryDialog(LibraryDialogState& state) {
  fw::TWindow* window = fw::NewWindowFromTemplate(kLibraryDialogView);
  auto* view =
      window ? dynamic_cast<TLibraryDialogView*>(window->FindSubviewById(kViewId)) : nullptr;
  // The window is freed before the failure is raised, since the caller never receives it.
  if (!view) {
    if (window) window->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2851");
  }
  // The state must be set first: ShowEntries returns at once without it.
  view->state = &state;
  view->ShowEntries();
  if (fw::TView* frame = view->FindSubviewById(kPreviewItem); frame && gPreviewMaker)
    gPreviewMaker(*view, *frame);
  return window;
}

bool RunLibraryDialog(LibraryDialogState& state) {
  fw::DialogScope scope{nullptr, fw::GetCurrentTarget()};
  scope.window = MakeLibraryDialog(state);
  // Cancel gives false, but symbols already taken with Add are not removed here.
  return RunModalDialogView(scope.window) == fw::kOkItem;
}
