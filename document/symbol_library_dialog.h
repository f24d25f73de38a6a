// The library dialog (view template 2851): the symbols of a library list
// with those already in the drawing marked, an Add button that takes the
// selected symbol into the drawing's table, and OK and Cancel.
#pragma once

#include "document/symbol_library.h"
#include "platform/framework/dialog.h"

// 'VW01' of dialog 2851.
class TLibraryDialogView : public fw::TDialogView {
  ORB_FW_DECLARE_CLASS(TLibraryDialogView)

 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  // Fills the list from the state (entries already in the drawing marked).
  void ShowEntries();

  LibraryDialogState* state = nullptr;
};

// Puts the symbol preview into the dialog's 'Draw' frame. The views unit,
// which holds the preview views, installs it; without it the frame stays
// empty.
using LibraryPreviewMaker = void (*)(TLibraryDialogView& dialog, fw::TView& frame);
LibraryPreviewMaker SetLibraryPreviewMaker(LibraryPreviewMaker maker);
// The 0-based entry the list shows selected, -1 for none.
std::int32_t LibraryListSelection(TLibraryDialogView& dialog);

// The list text of an entry.
std::string LibraryListText(const LibraryDialogState& state, std::size_t index);
// Dialog 2851 over the state, not shown yet (the caller releases it).
fw::TWindow* MakeLibraryDialog(LibraryDialogState& state);
// Runs dialog 2851 over the state; true when confirmed.
bool RunLibraryDialog(LibraryDialogState& state);
