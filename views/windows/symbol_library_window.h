// The floating symbol-library window (view 2850) and its manager view.
//
// The manager ('VW01', TIndxLibDialogView) lists the symbols of one of the
// front drawing's two symbol tables: the 2D table while the drawing is in
// its 2D drafting mode, else the 3D table. It shows them as a text list
// ('TeLi') or, with 'ByNa' off, as a grid of small pictures ('LiLi'), one
// 48 x 48 cell per symbol; only the cells inside the grid view's visible
// part are drawn. A symbol belongs to the first group when its library
// type byte is 1 (the point symbol of an imported DWG drawing), else to the
// second; 'TpC1' and 'TpC2' choose the group shown. The two index lists map
// list positions (1-based) to table positions (1-based).
//
// Choosing a symbol makes the document's placement tool (1900 in the 2D
// mode, 1901 in the 3D mode) place it; clearing the choice while placing
// returns to the selection tool (2000). A click in the list or grid makes
// the next update treat the choice as new, so choosing the same symbol
// again re-arms the tool. 'Trsh' deletes the chosen symbols that no element
// uses; the pop-up 'BrPo' loads a library (1), highlights instances (3),
// deletes a symbol with its instances (4) and reloads symbols from their
// library files (6). The drawing is marked changed only when a table
// changes.
//
// The load dialog (view 2851) reuses the manager through subclasses
// (symbol_library_load.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "document/document_blocks.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/view.h"
#include "ui/dialogs/lists.h"
#include "ui/menus/menu_object.h"
#include "views/element_preview.h"

class TMainDocument;
class TTool;
class TIndxLibDialogView;

inline constexpr std::int16_t kSymbolLibraryWindowView = 2850;
inline constexpr std::int16_t kSymbolGridMenuTemplate = 155;
inline constexpr std::int16_t kSymbolCellSize = 48;
// Items of the 'BrPo' pop-up.
inline constexpr std::int16_t kLoadLibraryItem = 1;
// Gives the selected instances in the drawing the one chosen symbol.
inline constexpr std::int16_t kReplaceInstancesItem = 2;
inline constexpr std::int16_t kHighlightInstancesItem = 3;
inline constexpr std::int16_t kDeleteWithInstancesItem = 4;
inline constexpr std::int16_t kReloadSymbolsItem = 6;
// Messages of 'STR#' 162.
inline constexpr std::int16_t kSymbolInUseMessage = 1;  // then 31 and 5
inline constexpr std::int16_t kContinueAnywayMessage = 5;
inline constexpr std::int16_t kCannotDeleteMessage = 31;
inline constexpr std::int16_t kReloadFailedMessage = 51;  // 51 to 57

// The group shown: true for the first group (library type 1). Shared by
// the manager and the load dialog; reset to the second group whenever one
// is made.
bool& ShowFirstSymbolGroup();
// The name of the last chosen symbol (at most 31 characters); kept for the
// run, not saved.
std::string& RememberedSymbolName();

// The list of symbol names ('TeLi').
class TIndexedLibTextListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TIndexedLibTextListView)
 public:
  TIndexedLibTextListView();
  TIndexedLibTextListView(const TIndexedLibTextListView& other);

  TMainDocument* document = nullptr;
  // The document's object id: a document closed since it was bound
  // resolves to nothing.
  tb::ObjectId documentId = tb::kNoObject;
  TTool* placeTool = nullptr;
  std::int16_t kind = 0;  // 2: the 2D table, 3: the 3D table, 0: none
  std::int16_t libraryRefNum = 0;
  std::filesystem::path libraryFile;
  // The date word of each symbol record the load dialog makes.
  std::uint32_t dateValue = 0;
  TIndxLibDialogView* manager = nullptr;

  void DoPostCreate() override;
  std::string ItemTextAt(std::int32_t item) const override;
  void ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) override;
  void OnCellClicked(const fw::GridCell& cell, std::int16_t clicks) override;
  // Single click: the manager forgets its last chosen position; double
  // click: a beep.
  virtual void OnMouseDownInside(std::int16_t clicks);
  // Chooses the first item whose name starts with the typed characters.
  bool TypedKeyHook(const tb::EventRecord& event) override;

  // Makes the list's kind, document and tool those of the document (none:
  // kind 0).
  void BindToDocument(TMainDocument* d);
  // The bound document while it is open, else null.
  TMainDocument* LiveDocument() const;
  void RememberChosenSymbolName();
  void ReselectRememberedSymbol();
  void SetItemCount(std::int32_t count);

 private:
  std::string typed_;
  std::uint32_t lastTypedTick_ = 0;
};

// The grid's cells ('NMtd' 155): one per symbol of the manager's shown list.
class TIndxLibClusterObj : public TTearOffClusterObj {
  ORB_FW_DECLARE_CLASS(TIndxLibClusterObj)
 public:
  TIndxLibDialogView* manager = nullptr;
  fw::TView* gridView = nullptr;
  // Cells drawn by the last DrawCells (for the grid's tests and benchmark).
  std::int32_t cellsDrawn = 0;

  std::int16_t CellCount() const override;
  std::int16_t CellMark(std::int16_t index) const override;
  // Draws only the cells that meet `area` (the grid view's visible part).
  void DrawCells(const tb::Rect& area, tb::Point origin) override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
  // As many columns as whole cells fit across `width`.
  void FitColumns(std::int16_t width);
  void DrawSymbolCell(std::int16_t index, const tb::Rect& rect);
};

// The picture grid ('LiLi').
class TIndxLibListView : public TDrawElementInView {
  ORB_FW_DECLARE_CLASS(TIndxLibListView)
 public:
  TIndxLibListView() = default;
  TIndxLibListView(const TIndxLibListView& other) : TDrawElementInView(other) {}
  ~TIndxLibListView() override;

  TIndxLibDialogView* manager = nullptr;
  TIndxLibClusterObj* grid = nullptr;

  void DoPostCreate() override;
  void CreateSymbolGrid();
  // Lays the cells out again and makes the view as high as the grid (its
  // content extent, the scroller's limits); true when the height changed.
  bool PlaceGrid();
  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  virtual void OnMouseDownInside(const fw::VPoint& where, std::int16_t clicks);
  std::int16_t CurrentCell() const;
  void SetCurrentCell(std::int16_t cell);

 private:
  std::uint32_t lastPressTime_ = 0;
  tb::Point lastPressWhere_{-100, -100};
};

// The preview of the chosen symbol ('Draw').
class TIndxLibView : public TDrawElementInView {
  ORB_FW_DECLARE_CLASS(TIndxLibView)
 public:
  TIndxLibView() = default;
  TIndxLibView(const TIndxLibView& other) : TDrawElementInView(other) {}
  TIndxLibDialogView* manager = nullptr;
  tb::Handle ElementToShow(std::int16_t* kind) override;
};

// The pop-up of the manager's commands ('BrPo').
class TSymbolCommandsPopup : public fw::TPopup {
  ORB_FW_DECLARE_CLASS(TSymbolCommandsPopup)
 public:
  void Draw(const fw::VRect& area) override;
};

// The manager ('VW01').
class TIndxLibDialogView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TIndxLibDialogView)
 public:
  TIndxLibDialogView();
  TIndxLibDialogView(const TIndxLibDialogView& other);
  ~TIndxLibDialogView() override;

  TIndexedLibTextListView* textList = nullptr;
  fw::TControl* byName = nullptr;
  TIndxLibListView* grid = nullptr;
  std::vector<std::int32_t> flagged;    // table positions of the first group
  std::vector<std::int32_t> unflagged;  // and of the second
  std::vector<std::int32_t>* shown = nullptr;
  std::vector<LibraryIndexEntry> libraryEntries;  // the load dialog's
  std::int32_t entryCount = 0;
  std::int16_t lastChosen = 0;
  bool rebuildPending = false;
  // Set while the window follows a new front drawing.
  bool followingDocument = false;

  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void PrepareMenus() override;
  bool TypedKeyHook(const tb::EventRecord& event) override;

  virtual void UpdateControls();
  virtual void RebuildSymbolList(bool redisplay);
  std::int16_t CurrentSymbolItem() const;
  bool UseTextList() const;
  std::pair<std::int16_t, std::int16_t> SymbolSelectionRange() const;
  bool IsSymbolItemSelected(std::int16_t position) const;
  void SelectSymbolItem(std::int16_t position);
  std::string SymbolItemName(std::int16_t position) const;
  void SymbolSelectionChanged();
  // 'TpC1' on exactly when the first group is shown, 'TpC2' the opposite.
  void ShowGroupChoice();

  // The list's document and table (2 or 3; 0 without a document).
  TMainDocument* Document() const;
  std::int16_t Table() const;
  // The table position (1-based) of list position n; 0 outside the list.
  std::int32_t TablePosition(std::int32_t n) const;
  // The definition of list position n; none outside the list.
  tb::Handle SymbolAt(std::int32_t n) const;
  // A copy of list position n's symbol marked as a symbol definition and
  // ready to draw (the drawing frees it); none outside the list.
  tb::Handle PreparedSymbolCopy(std::int32_t n) const;

 protected:
  void DeleteUnusedChosenSymbols();
  void ReloadChosenSymbols();
  void RunActionItem(std::int16_t item);
};

// The open symbol-library window, made from view 2850 when there is none;
// it is brought to the front and follows the front drawing.
fw::TWindow* ShowSymbolLibraryWindow();
// Follows the front drawing: a new drawing or mode rebinds the list (kind,
// document, placement tool) and rebuilds it, a table that changed size is
// listed again; the window is redrawn in any case. Nothing without the
// window.
void RefreshSymbolLibraryWindow(bool force);
// True when the open window shows another drawing, mode or table size
// than the front drawing's (the menu preparation then refreshes it).
bool SymbolLibraryWindowNeedsRefresh();
// The manager of the open window, or null.
TIndxLibDialogView* SymbolLibraryManager();

// Registers the window's classes and installs the opener the library tools
// use.
void SymbolLibraryWindowUnitInit();
