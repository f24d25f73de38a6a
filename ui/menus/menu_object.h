// Menu objects: grids of picture or text cells, each standing for a menu
// command (cell k runs first command + k - 1).
//
// A TMenuCObj lays its cells out in rows and columns from the rectangle it
// was initialised with (columns 0: all cells in one row with one item
// number; a negative column count fills column by column), draws them with
// the 3D look, finds the cell under a point and pops itself up as a menu
// that the platform's pop-up tracking drives (menu_popup.cpp). Cell states
// are asked again on every drawing (CellMark), so they follow the
// program's data without notifications: 1 dims a cell, bit 2 marks the
// current choice, values from 0x4000 name a sub-menu ('NMtd' id = state -
// 0x4000). The 'NMtd' template resource describes a menu object.
//
// TPalleteMenuCObj is a tool group of a palette, TTextListMenuCObj a menu
// of texts and TTearOffClusterObj the base of the attribute menus that
// tear off into a palette. The drawing views' snap menu is a pop-up of menu
// 161 shown by their snap tracker.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/object.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/qd_types.h"

namespace fw {
class TView;
class TCommandHandler;
}  // namespace fw
class TPallete;

// One cell: its rectangle in the menu object's coordinates, its item (a
// picture id or a text index) and its state.
struct MenuCell {
  tb::Rect rect;
  std::int16_t item = 0;
  std::int16_t state = 0;
};

inline constexpr std::int16_t kCellDisabled = 1;
inline constexpr std::int16_t kCellMarked = 2;
inline constexpr std::int16_t kSubMenuState = 0x4000;

// An offscreen bitmap that belongs to one object; a copy starts empty.
class OwnedOffscreen {
 public:
  OwnedOffscreen() = default;
  OwnedOffscreen(const OwnedOffscreen&) {}
  OwnedOffscreen& operator=(const OwnedOffscreen&) { return *this; }
  ~OwnedOffscreen() { Reset(); }
  // Makes a 32-bit world of `bounds` (global or local); raises -108.
  void Make(const tb::Rect& bounds);
  void Reset();
  tb::GWorldPtr get() const { return world_; }
  explicit operator bool() const { return world_ != nullptr; }

 private:
  tb::GWorldPtr world_ = nullptr;
};

// What the menu objects and menu controls need from the layers above: the
// current drawing document, its tool options and hint texts. Each may be
// empty.
struct MenuObjectServices {
  // The current drawing document (the target of commands from floating
  // windows), or null.
  std::function<fw::TCommandHandler*()> currentDrawingDocument;
  // Offers the command to the current document's tool handler to open the
  // tool's options; true when a tool took it.
  std::function<bool(std::int32_t command)> openToolOptions;
  // The hint text of a command, false when it has none.
  std::function<bool(std::int32_t command, std::string& text)> hintText;
  // Shows a text in the status line.
  std::function<void(const std::string& text)> showStatus;
  // Opens tear-off palette 1 to 8 of the current document with its
  // top-left at the global point.
  std::function<void(std::int16_t palette, tb::Point topLeft)> openTearOffPalette;
};
void SetMenuObjectServices(MenuObjectServices services);
const MenuObjectServices& GetMenuObjectServices();

class TMenuCObj : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TMenuCObj)
 public:
  TMenuCObj() = default;

  virtual void Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
                    std::int16_t firstCommand, const tb::Rect& rect);
  virtual void LayoutCells();
  // Draws the popped-up menu at its origin into the current port (the
  // pop-up's window): the cells and a 2-pixel shadow along the right and
  // bottom, through an offscreen. Tracking starts afresh: no cell is
  // highlighted or tracked.
  virtual void DrawMenu();
  // Index -1 draws the current cell.
  virtual void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed);
  virtual void DrawPopUpMarks(const tb::Rect& rect);
  virtual std::int16_t CellItem(std::int16_t index) const;
  virtual std::int32_t CommandForCell(std::int16_t index);
  // Highlights the cell under the global point and shows its command's hint.
  virtual void TrackHover(tb::Point point);
  virtual bool HitWhilePoppedUp(tb::Point) const { return false; }
  virtual void GetCellSize(std::int16_t& height, std::int16_t& width);
  virtual fw::TView* DisplayView() const { return displayView_; }
  virtual tb::Point GetOrigin(bool withOffset) const;
  virtual bool OwnerOffersOptions(std::int16_t command) const;
  virtual void TearOff() {}
  virtual void DrawCells(const tb::Rect& area, tb::Point origin);
  virtual std::int16_t CellCount() const { return cellCount_; }
  virtual tb::Rect GetMenuRect() const { return menuRect_; }
  virtual void UpdateCellStates();
  virtual void DrawCellMarks(tb::Point origin);
  virtual std::int16_t CellMark(std::int16_t index) const;
  virtual void DrawDisabledCell(const tb::Rect& rect);
  virtual void CellsChanged() {}
  virtual TMenuCObj* NewSubMenu(std::int16_t templateId, const tb::Rect& rect);
  virtual void DrawSubMenuMark(const tb::Rect& rect);
  // The last cell containing the point (taken relative to the bounds'
  // top-left); 0 when none. `cellRect` gets the cell's rectangle relative
  // to the bounds.
  virtual std::int16_t FindCellAt(tb::Point point, tb::Rect* cellRect) const;
  virtual void SetCurrentCell(std::int16_t index) { currentCell_ = index; }
  virtual std::int16_t CurrentCell() const { return currentCell_; }
  virtual std::int16_t FindCellWithState(std::int16_t bits) const;
  // The pop-up machinery (menu_popup.cpp).
  virtual tb::Point ComputeOrigin();
  // Tracks the point (screen) relative to the origin: the last enabled
  // cell under it becomes the tracked cell and its hint shows; a grid of one
  // cell never tracks, a disabled cell keeps the tracked cell, a point
  // outside the grid tracks none. Nothing while tracking is suppressed.
  virtual void TrackPoint(tb::Point point);
  virtual void TrackPointAt(tb::Point point, tb::Point origin);
  // Pops the menu up and answers the chosen cell's command; 0 with the
  // dismissed flag set when nothing was chosen.
  virtual std::int32_t PopUp();
  // The keys while popped up: Return and Enter keep the choice, Escape
  // cancels, right and down step forward, left and up back (wrapping).
  virtual void HandleKey(std::int16_t key);
  // Escape left the pop-up while the cell was tracked; the base does nothing.
  virtual void EscapeFromCell(std::int16_t) {}
  void StepTrackedCell(int step);
  // Whether the last tracked point lay on a disabled cell only (the
  // highlight stayed; a release there chooses nothing).
  bool OverDisabledCell() const { return overDisabled_; }

  // Fields the owners and the pop-up machinery use.
  TPallete* ownerPalette = nullptr;
  bool keptElsewhere = false;
  bool initialised = false;
  std::int16_t dismissed = 0;
  std::int16_t chosenCell = 0;  // the cell a pop-up chose, 0 = none
  bool drawMarks = false;
  bool drawHighlightByCell = true;
  bool noTearOff = false;
  tb::Point originOffset{0, 0};
  tb::Point markInset{0, 0};  // vertical, horizontal
  // The attribute browser page the grid belongs to (0 none).
  std::int16_t pageNumber = 0;

  void SetDisplayView(fw::TView* view) { displayView_ = view; }
  std::int16_t Columns() const { return columns_; }
  std::int16_t FirstItem() const { return firstItem_; }
  std::int16_t FirstCommand() const { return firstCommand_; }
  const tb::Rect& Bounds() const { return bounds_; }
  const std::vector<MenuCell>& Cells() const { return cells_; }
  std::vector<MenuCell>& Cells() { return cells_; }
  std::int16_t HighlightedCell() const { return highlightedCell_; }
  std::int16_t TrackedCell() const { return trackedCell_; }
  void SetCellSize(std::int16_t height, std::int16_t width) { cellSize_ = {height, width}; }
  void SetMenuRect(const tb::Rect& r) { menuRect_ = r; }
  void SetOrigin(tb::Point p) { origin_ = p; }

 protected:
  fw::TView* displayView_ = nullptr;
  std::int16_t highlightedCell_ = 0;
  std::int16_t currentCell_ = 1;
  std::int16_t trackedCell_ = 0;
  std::int16_t cellCount_ = 0;
  tb::Rect bounds_;
  std::vector<MenuCell> cells_;
  std::int16_t columns_ = 0;
  std::int16_t firstItem_ = 0;
  tb::Point cellSize_{0, 0};  // v = height, h = width
  tb::Rect menuRect_;
  std::int16_t firstCommand_ = 0;
  tb::Point origin_{-32000, -32000};
  bool overDisabled_ = false;

  friend class MenuPopUpSession;
};

// A menu object over the items of platform menu |menuId| (the pop-up
// family's TESPopUp), opening against `rect`; the sub-menu of a cell whose
// 'NMtd' template does not exist.
TMenuCObj* NewPlatformMenuSubMenu(std::int16_t menuId, const tb::Rect& rect, fw::TView* owner);

// Creates the menu object of 'NMtd' `templateId` for a control whose frame
// is `frame`: the frame moves down by its own height and takes the
// template's (scaled) size where that is not 0. Answers null when the
// template is missing; an unregistered class name raises -20008.
TMenuCObj* NewMenuCObjFromTemplate(std::int16_t templateId, tb::Rect& frame, bool& showCurrent);

// The 'NMtd' record, from the resource's big-endian bytes.
struct MenuTemplate {
  std::int16_t count = 0;
  std::int16_t columns = 0;
  std::int16_t firstItem = 0;
  std::int16_t firstCommand = 0;
  std::int16_t height = 0;
  std::int16_t width = 0;
  bool showCurrent = false;
  std::string className;
};
// False when the resource is missing or too short.
bool ReadMenuTemplate(std::int16_t templateId, MenuTemplate& out);

// The pen colour of the pop-up marks of a cell: red; on a device below 4
// bits per pixel black, or white on a pressed (inverted) cell.
void SetPopUpMarkColour(const tb::Rect& cell);
// A raised (or sunken) one-pixel bevel around the rectangle.
void DrawBevelFrame(const tb::Rect& rect, bool raised);

class TPalleteMenuCObj : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TPalleteMenuCObj)
 public:
  void Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
            std::int16_t firstCommand, const tb::Rect& rect) override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

class TTextListMenuCObj : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TTextListMenuCObj)
 public:
  TTextListMenuCObj() { drawHighlightByCell = false; }
  std::int16_t CellCount() const override { return 3; }
  virtual std::string ItemText(std::int16_t index) const;
  void GetCellSize(std::int16_t& height, std::int16_t& width) override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

// The closed-field look of a text menu; answers the rectangle outset by 2.
tb::Rect DrawTextFieldFrame(const tb::Rect& rect);
// The raised face of a snap or grid cell.
void DrawSnapCellBevel(const tb::Rect& rect);

// A tear-off menu of value cells. The base draws each cell as its value
// number; the attribute menus (line weights, colours, patterns) and the
// colour picker draw their pictures in their own DrawCell.
class TTearOffClusterObj : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TTearOffClusterObj)
 public:
  TTearOffClusterObj();
  TTearOffClusterObj(const TTearOffClusterObj& other);
  ~TTearOffClusterObj() override;

  void LayoutCells() override;
  void DrawMenu() override;
  void TrackHover(tb::Point point) override;
  void TearOff() override;
  void DrawCells(const tb::Rect& area, tb::Point origin) override;
  std::int16_t CellMark(std::int16_t index) const override;
  std::int16_t FindCellWithState(std::int16_t bits) const override;
  void TrackPointAt(tb::Point point, tb::Point origin) override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
  virtual std::int16_t ExtraQuery() const { return 0; }
  virtual void RefreshCellMarks(tb::Point origin);
  virtual void DrawTearOffOutline(tb::Point point);
  // The list of named definitions whose names the status line shows; the
  // attribute menus give one. Answers the name of entry n, or false.
  virtual std::function<bool(std::int16_t n, std::string& name)> StatusTextSource() const {
    return {};
  }
  virtual std::int16_t CurrentValue() const;
  // Set while the menu is popped up and tracks the pointer.
  std::int32_t PopUp() override;

  bool tearOffAllowed = true;
  bool tracking = false;
  std::int16_t workingValue = 0;
  bool outlineShown = false;
  tb::Point lastOutline{0, 0};
  bool showCurrentMark = false;
  bool noWrap = false;
  std::int16_t firstValueOffset = 0;
  std::int16_t headerCellCount = 0;
  std::int16_t headerRowHeight = 0;
  std::int16_t valueOffset = 0;
  // The desktop's client height the column wrapping measures against; tests
  // set it. 0: the screen's.
  static std::int16_t& DesktopHeightOverride();

 private:
  void FrameCell(std::int16_t index, tb::Point origin, bool black);
  tb::GrafPtr outlinePort_ = nullptr;
};
