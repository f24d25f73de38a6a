// The subscriber window (view 1020): the external references of the active
// drawing's current space, one row each, with a status column (missing,
// changed, up to date), a preview of the chosen reference, its source's
// path, a status text and the pop-up 'BrPo' of the commands on the chosen
// references (tools/xref_commands.h).
//
// Rows: the references that CountMatchingElements counts and
// NthElementInCurrentSpace fetches (the 2D list, then the 3D list, shown
// lists only). The list is rebuilt from XRefListUpdateState at the next
// menu preparation (1 rebuild, 2 redraw). While the program idles the
// status column is looked at again every 301 ticks, visible rows only;
// between rows one pending event is handled, and the re-check stops when
// that event closed the window or changed the active document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/symbol_library.h"
#include "platform/framework/control.h"
#include "platform/framework/grid.h"
#include "platform/memory/memory.h"
#include "ui/dialogs/lists.h"
#include "ui/look/windows.h"
#include "views/element_preview.h"

class TMainDocument;
class TXRefSubscriTextListView;
class TXRefDrawSubscriView;
class TXRefStatusGridView;

inline constexpr std::int16_t kXRefStatusStrings = 327;
inline constexpr std::uint32_t kXRefGridCacheTicks = 180;
inline constexpr std::uint32_t kXRefIdleTicks = 301;
// Items of the 'BrPo' pop-up.
inline constexpr std::int16_t kXRefSubscribeItem = 1;
inline constexpr std::int16_t kXRefUpdateItem = 2;
inline constexpr std::int16_t kXRefBindItem = 3;
inline constexpr std::int16_t kXRefRemoveItem = 4;
inline constexpr std::int16_t kXRefChangeSourceItem = 5;
inline constexpr std::int16_t kXRefScaleItem = 6;
inline constexpr std::int16_t kXRefSelectItem = 8;

class TXRefSubscriFloatWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(TXRefSubscriFloatWindow)
 public:
  TXRefSubscriFloatWindow();
  ~TXRefSubscriFloatWindow() override;

  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void PrepareMenus() override;

  TXRefSubscriTextListView* list = nullptr;
  TXRefDrawSubscriView* preview = nullptr;
  TXRefStatusGridView* grid = nullptr;
  std::uint32_t lastCheck = 0;  // tick count of the last idle re-check; 0 none
  fw::TStaticText* path = nullptr;
};

class TXRefSubscriTextListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TXRefSubscriTextListView)
 public:
  TXRefSubscriTextListView() = default;
  TXRefSubscriTextListView(const TXRefSubscriTextListView& other) : T3DTextListView(other) {}

  void DoPostCreate() override;
  std::string ItemTextAt(std::int32_t item) const override;
  void ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) override;
  void PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) override;
  // The chosen rows, first to last.
  std::vector<std::int32_t> ChosenRows() const;

  TXRefDrawSubscriView* preview = nullptr;
  fw::TStaticText* status = nullptr;
  std::int32_t spare = 0;
  mutable std::int16_t paintedSelected = 0;  // of the item being painted
  fw::TStaticText* path = nullptr;
  fw::VCoordinate rowHeight = 0;
};

class TXRefDrawSubscriView : public TDrawElementInView {
  ORB_FW_DECLARE_CLASS(TXRefDrawSubscriView)
 public:
  TXRefDrawSubscriView() = default;
  TXRefDrawSubscriView(const TXRefDrawSubscriView& other) : TDrawElementInView(other) {}
  void DoPostCreate() override;
  tb::Handle ElementToShow(std::int16_t* kind) override;
  void Draw(const fw::VRect& area) override;

  TXRefSubscriTextListView* list = nullptr;
};

class TXRefStatusGridView : public fw::TGridView {
  ORB_FW_DECLARE_CLASS(TXRefStatusGridView)
 public:
  TXRefStatusGridView() = default;
  TXRefStatusGridView(const TXRefStatusGridView& other) : fw::TGridView(other) {}
  void DoPostCreate() override;
  void PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) override;

  std::filesystem::path cachedSource;  // the source of the last lookup
  std::uint32_t cachedDate = 0;
  std::uint32_t cachedTick = 0;
  fw::VCoordinate rowHeight = 0;
  // File-system lookups made (for the tests and the benchmark).
  std::int32_t lookups = 0;
};

// The window while it exists, else null.
TXRefSubscriFloatWindow*& XRefSubscriberWindow();
// Shows the window (made on first use).
TXRefSubscriFloatWindow* ShowXRefSubscriberFloatWindow();

void UpdateXRefSubscriberList(TXRefSubscriFloatWindow& window);
void XRefIdleCheck(TXRefSubscriFloatWindow& window);
void UpdateSubscriberPopup(TXRefSubscriFloatWindow& window);
// The reference's status, its stored status before given in *previous.
std::int16_t XRefStatusOf(TXRefStatusGridView& grid, tb::Handle reference, std::int16_t* previous);
void RecheckXRefStatusGrid(TXRefStatusGridView& grid);
void SetGridRowCount(TXRefStatusGridView& grid, std::int32_t count);
void SetSubscriberListCount(TXRefSubscriTextListView& list, std::int32_t count);
// Draws the picture of a status (0 missing, 1 changed, 2 up to date)
// centred in the rectangle.
void DrawXRefStatusPicture(std::int16_t status, const tb::Rect& rect);

// The pending event step the re-check runs between rows; the application
// installs its own. Without one no event runs.
using XRefEventStep = void (*)();
XRefEventStep SetXRefEventStep(XRefEventStep step);

// Registers the window's classes and makes it the document's subscriber
// window.
void RegisterXRefViewCreators();
// The windows of the external references: the subscriber window and the
// add-xref dialog (called once by the start-up's unit list).
void XRefWindowsUnitInit();
