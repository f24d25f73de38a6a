// The attribute cluster menus: grids of cells that pop up from a menu
// control or tear off into a floating window, one cell per entry of an
// attribute table of the current drawing (colour swatches, line weights,
// line types, heads, patterns, hatches, material pictures) or per option
// (head placement, pen offset, material mapping).
//
// A menu marks the value that is current: the last selected element's
// (resolved through its kind, so that a group shows its member) when the
// drawing has one, otherwise the tool handler's current attributes. With
// no drawing nothing is marked. Choosing a cell sends its command (first
// command + cell - 1) to the drawing's attribute command entry, which sets
// the current attribute and applies it to the selection with undo.
//
// Cell numbering: `headerCellCount` leading option cells, then
// `valueOffset` extra cells (a "none" cell), then the table's entries; the
// entry of cell i is i - leading - extra.
#pragma once

#include <cstdint>
#include <string>

#include "core/pen_record.h"
#include "platform/quickdraw/qd_types.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/menus/menu_control.h"
#include "ui/menus/menu_object.h"
#include "views/palette_item.h"

class TMainDocument;
class TAttributesHandler;

// The values the marks follow.
struct MenuMarkValues {
  bool any = false;  // false without a current drawing: nothing is marked
  PenRecord pen{};
  std::int16_t fillValue = 0;
  std::int16_t material = 0;
  tb::RGBColor penColour{};
  tb::RGBColor fillColour{};
  std::int16_t headPlacement = 3;
  std::int16_t mappingMode = 1;
  bool fromElement = false;
};
// The values of the current drawing: its last selected element's, resolved
// through its kind, else its tool handler's current attributes.
MenuMarkValues CurrentMenuMarkValues();
// The cell of mapping mode 1 to 4 among the material menu's leading cells
// (mode 1 cell 4, mode 2 cell 2, mode 3 cell 1, mode 4 cell 3); 0 otherwise.
std::int16_t MappingModeCell(std::int16_t mode);

inline constexpr std::int16_t kHeadStartMark = 64;
inline constexpr std::int16_t kHeadEndMark = 128;
inline constexpr std::int16_t kOptionMark = 4;

// The base of the table-based menus: the table of the current drawing, the
// cell count from it, and the tracking fallback of the marks.
class TAttributeClusterObj : public TTearOffClusterObj {
  ORB_FW_DECLARE_CLASS(TAttributeClusterObj)

  MenuMarkValues cached_{};
  bool valuesCached_ = false;

 public:
  // The table of the current drawing that the menu shows; null without one.
  virtual TAttributesHandler* AttributeTable() const { return nullptr; }
  std::int16_t CellCount() const override;
  std::int16_t CellMark(std::int16_t index) const override;
  std::function<bool(std::int16_t n, std::string& name)> StatusTextSource() const override;
  // The mark of a cell from the values; the base marks nothing.
  virtual std::int16_t MarkFor(std::int16_t /*index*/, const MenuMarkValues& /*v*/) const {
    return 0;
  }
  // The table entry a cell shows (0 for leading and extra cells).
  std::int16_t EntryOfCell(std::int16_t index) const {
    const int e = index - headerCellCount - valueOffset;
    return static_cast<std::int16_t>(e > 0 ? e : 0);
  }
  // The cell count without a drawing (the template's).
  std::int16_t templateCount = 0;
  // Asks the values once for all the cells.
  void UpdateCellStates() override;
  void Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
            std::int16_t firstCommand, const tb::Rect& rect) override;
};

class TColorClusterObj : public TAttributeClusterObj {
  ORB_FW_DECLARE_CLASS(TColorClusterObj)
 public:
  void Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
            std::int16_t firstCommand, const tb::Rect& rect) override;
  TAttributesHandler* AttributeTable() const override;
  std::int16_t MarkFor(std::int16_t index, const MenuMarkValues& v) const override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

class TFillColorClusterObj : public TColorClusterObj {
  ORB_FW_DECLARE_CLASS(TFillColorClusterObj)
 public:
  std::int16_t MarkFor(std::int16_t index, const MenuMarkValues& v) const override;
};

class TLineWeihgtClusterObj : public TAttributeClusterObj {
  ORB_FW_DECLARE_CLASS(TLineWeihgtClusterObj)
 public:
  TLineWeihgtClusterObj() { headerCellCount = 3; }
  void Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
            std::int16_t firstCommand, const tb::Rect& rect) override;
  TAttributesHandler* AttributeTable() const override;
  std::int16_t MarkFor(std::int16_t index, const MenuMarkValues& v) const override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

class TLineTypeClusterObj : public TAttributeClusterObj {
  ORB_FW_DECLARE_CLASS(TLineTypeClusterObj)
 public:
  TAttributesHandler* AttributeTable() const override;
  std::int16_t MarkFor(std::int16_t index, const MenuMarkValues& v) const override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

class TLineHeadsClusterObj : public TAttributeClusterObj {
  ORB_FW_DECLARE_CLASS(TLineHeadsClusterObj)
 public:
  TLineHeadsClusterObj() {
    headerCellCount = 3;
    valueOffset = 1;
  }
  void Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
            std::int16_t firstCommand, const tb::Rect& rect) override;
  TAttributesHandler* AttributeTable() const override;
  std::int16_t MarkFor(std::int16_t index, const MenuMarkValues& v) const override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

// The head placement options (start, end, both); never tears off.
class TLineCapsClusterObj : public TAttributeClusterObj {
  ORB_FW_DECLARE_CLASS(TLineCapsClusterObj)
 public:
  TLineCapsClusterObj() { tearOffAllowed = false; }
  TAttributesHandler* AttributeTable() const override;
  std::int16_t CellCount() const override { return TMenuCObj::CellCount(); }
  std::int16_t MarkFor(std::int16_t index, const MenuMarkValues& v) const override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

// The pen offset options (one side, centred, other side).
class TLineExentricClusterObj : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TLineExentricClusterObj)
 public:
  TLineExentricClusterObj() { drawMarks = true; }
  std::int16_t CellMark(std::int16_t index) const override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

class TPatternClusterObj : public TAttributeClusterObj {
  ORB_FW_DECLARE_CLASS(TPatternClusterObj)
 public:
  TPatternClusterObj() { valueOffset = 1; }
  TAttributesHandler* AttributeTable() const override;
  std::int16_t MarkFor(std::int16_t index, const MenuMarkValues& v) const override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

class THathMenu : public TAttributeClusterObj {
  ORB_FW_DECLARE_CLASS(THathMenu)
 public:
  THathMenu() {
    valueOffset = 1;
    pageNumber = 7;
  }
  TAttributesHandler* AttributeTable() const override;
  std::int16_t MarkFor(std::int16_t index, const MenuMarkValues& v) const override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

class TMaterialMenu : public TAttributeClusterObj {
  ORB_FW_DECLARE_CLASS(TMaterialMenu)
 public:
  TMaterialMenu() {
    headerCellCount = 4;
    headerRowHeight = 0;
  }
  void Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
            std::int16_t firstCommand, const tb::Rect& rect) override;
  void LayoutCells() override;
  TAttributesHandler* AttributeTable() const override;
  std::int16_t MarkFor(std::int16_t index, const MenuMarkValues& v) const override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
  // The text of mapping cell 1 to 4.
  std::string MappingCellText(std::int16_t index);
};

// The grid presets of the drawing: cell 1 the plain grid, then the
// layout's named presets.
class TGridClusterObj : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TGridClusterObj)
 public:
  void Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
            std::int16_t firstCommand, const tb::Rect& rect) override;
  void GetCellSize(std::int16_t& height, std::int16_t& width) override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;
};

// The path menu: four cells in drafting mode or without a drawing, one in
// the other modes.
class TPathMenu : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TPathMenu)
 public:
  std::int16_t CellCount() const override;
};

// The browser-select menu: its current cell marked, the others dimmed
// without a drawing or when a floating window of the cell's kind is open.
class TBrowserSelectMenuCObj : public TPopUpMenuCObj {
  ORB_FW_DECLARE_CLASS(TBrowserSelectMenuCObj)
 public:
  std::int16_t CellMark(std::int16_t index) const override;
};

// The menu control of palettes and the tool bar that shows its menu's
// current cell; its hint follows the cell under the pointer.
// A palette item while it exists: its face follows the front drawing.
class TCommandMenuControl : public TpelMenuControl, public PaletteItem {
  ORB_FW_DECLARE_CLASS(TCommandMenuControl)
 public:
  TCommandMenuControl();
  TCommandMenuControl(const TCommandMenuControl& other);
  ~TCommandMenuControl() override;
  void DoPostCreate() override;
  bool DoSetCursor(const fw::VPoint& where) override;
  // The menu's cells take their states anew; a changed current cell shows.
  void RefreshPaletteItem() override;
  // The cached faces are made again (the colours may have changed).
  void UpdatePaletteItem(std::int16_t what) override;
  void RedrawPaletteItem() override { ForceRedraw(); }
  bool inToolBar = false;
};

// A distinct class for the heads menu control of the templates.
class TLineHeadsPelMControl : public TpelMenuControl {
  ORB_FW_DECLARE_CLASS(TLineHeadsPelMControl)
};
