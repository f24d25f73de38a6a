// The dialog that loads symbols from a library file (view 2851), run by the
// document's library command over the library's entries.
//
// It lists only the entries whose names the drawing's table (2D in the 2D
// drafting mode, else 3D) does not hold yet, in the group chosen with
// 'TpC1'/'TpC2', previews the chosen entry read from the library file, and
// adds the chosen entries at once with 'AUne' or a double click: each is
// read at its file position, scaled from its unit code into metres (7: kept
// as it is) and appended to the table, and the list drops it. An entry
// whose element cannot be read (a position or a size beyond the file, a
// damaged record) shows no preview and is not added; it stays listed. What
// happens to the added symbols on OK or Cancel is the library command's
// business.
#pragma once

#include <cstdint>
#include <vector>

#include "document/symbol_library.h"
#include "views/windows/symbol_library_window.h"

// The list of library entries ('TeLi').
class TIndexedLibAddTextListView : public TIndexedLibTextListView {
  ORB_FW_DECLARE_CLASS(TIndexedLibAddTextListView)
 public:
  void DoPostCreate() override;
  std::string ItemTextAt(std::int32_t item) const override;
  // A double click loads the chosen entries.
  void OnMouseDownInside(std::int16_t clicks) override;
};

// The preview of the chosen entry ('Draw').
class TIndxLibAddView : public TDrawElementInView {
  ORB_FW_DECLARE_CLASS(TIndxLibAddView)
 public:
  TIndxLibAddView() { fromScratch = true; }
  TIndxLibAddView(const TIndxLibAddView& other) : TDrawElementInView(other) {}
  tb::Handle ElementToShow(std::int16_t* kind) override;
};

// The dialog's main view ('VW01').
class TIndxLibAddDialogView : public TIndxLibDialogView {
  ORB_FW_DECLARE_CLASS(TIndxLibAddDialogView)
 public:
  LibraryDialogState* state = nullptr;
  // The state's entry (0-based) behind each of libraryEntries.
  std::vector<std::int32_t> stateIndex;

  // Binds the dialog to the library command's state and lists the entries
  // the drawing lacks.
  void Bind(LibraryDialogState& libraryState);
  void UpdateControls() override;
  void RebuildSymbolList(bool redisplay) override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void PrepareMenus() override;

  // The entry at list position n; null outside the list.
  const LibraryIndexEntry* EntryAt(std::int32_t n) const;
  // The entry's element read from the library and scaled into the
  // drawing's units; none when it cannot be read.
  tb::Handle ReadEntryElement(const LibraryIndexEntry& entry) const;
  // Appends the chosen entries' elements to the table; answers how many.
  std::int32_t AddChosenLibraryEntries();
  void LoadChosenSymbols();
};

// Dialog 2851 over the state, not shown yet (the caller releases it).
fw::TWindow* MakeLibraryDialog(LibraryDialogState& state);
// Runs dialog 2851 over the state; true when confirmed.
bool RunLibraryDialog(LibraryDialogState& state);
// Registers the dialog's classes and makes it the library command's dialog.
void SymbolLibraryLoadUnitInit();
