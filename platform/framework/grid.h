// Grids: TGridView lays its extent out in rows and columns of cells (1-based)
// of one row height and one column width, keeps a selection of cells (or
// only one), paints each cell and highlights the selected ones, and selects
// by click, Shift-click (extend from the anchor) and drag, through the
// TCellSelectCommand / TRowSelectCommand trackers. TTextGridView paints the
// text of each cell; TTextListView is a one-column list of texts.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/framework/tracker.h"
#include "platform/framework/view.h"

namespace fw {

// A cell: row v and column h, both from 1.
struct GridCell {
  std::int32_t v = 0;
  std::int32_t h = 0;
  constexpr bool operator==(const GridCell&) const = default;
  constexpr bool operator<(const GridCell& o) const { return v != o.v ? v < o.v : h < o.h; }
};

class TGridView : public TView {
  ORB_FW_DECLARE_CLASS(TGridView)
 public:
  // `rows` × `cols` cells of the given size; the view takes the grid's size.
  void IGridView(TView* superView, const VPoint& location, std::int32_t rows, std::int32_t cols,
                 VCoordinate rowHeight, VCoordinate colWidth, bool singleSelection);

  std::int32_t GetNumberOfRows() const { return rows_; }
  std::int32_t GetNumberOfCols() const { return cols_; }
  VCoordinate GetRowHeight() const { return rowHeight_; }
  VCoordinate GetColWidth() const { return colWidth_; }
  void SetCellInset(const VPoint& inset) { cellInset_ = inset; }
  VPoint GetCellInset() const { return cellInset_; }
  bool IsSingleSelection() const { return single_; }
  void SetSingleSelection(bool single) { single_ = single; }

  // Rows come and go (the selection moves along); the view's size and its
  // scroller's limits follow.
  virtual void InsertRowsBefore(std::int32_t row, std::int32_t count);
  virtual void DelRowsAt(std::int32_t row, std::int32_t count);

  // Cell geometry in view coordinates.
  VRect GetCellRect(const GridCell& cell) const;
  // The cell under `where`, pinned to the grid when `pin`; else {0,0} outside.
  GridCell IdentifyPoint(const VPoint& where, bool pin = false) const;
  bool IsValidCell(const GridCell& cell) const;

  // ---- Selection ------------------------------------------------------------------
  bool IsCellSelected(const GridCell& cell) const { return selection_.count(cell) != 0; }
  const std::set<GridCell>& GetSelection() const { return selection_; }
  std::int32_t CountSelected() const { return static_cast<std::int32_t>(selection_.size()); }
  // The first selected cell (top row first), or {0,0}.
  GridCell FirstSelectedCell() const;
  // Selects the cells of the rectangle between two cells: added to the
  // selection when `extend`, else in place of it. A single-selection grid
  // keeps only `to`.
  void SelectCells(const GridCell& from, const GridCell& to, bool extend, bool redraw);
  void SelectCell(const GridCell& cell, bool extend, bool redraw) {
    SelectCells(cell, cell, extend, redraw);
  }
  void SelectNone(bool redraw);
  // Every change of the selection goes through here.
  virtual void ReplaceSelection(const std::set<GridCell>& cells, bool redraw);
  // Scrolls the nearest scroller so that the first selected cell shows.
  void ScrollSelectionIntoView(bool redraw);
  // Redraws the cells (their highlight follows the selection).
  virtual void HighlightCells(const std::set<GridCell>& cells);
  // The anchor of Shift-click extension: the last cell clicked without Shift.
  GridCell GetAnchorCell() const { return anchorCell_; }
  void SetAnchorCell(const GridCell& cell) { anchorCell_ = cell; }

  // ---- Drawing and clicks ---------------------------------------------------------
  // Paints one cell into `rect` (inset by the cell inset); `selected` says
  // whether it is highlighted.
  virtual void PaintCell(const GridCell& cell, const VRect& rect, bool selected);
  void Draw(const VRect& area) override;
  // A press: the selection tracker (rows or cells) follows it.
  bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event) override;
  // The tracker for a press; the base selects cells.
  virtual TTracker* MakeSelectTracker(const tb::EventRecord& event);
  // A click ended on a cell (after the selection changed); double clicks
  // come with clicks = 2. The base does nothing.
  virtual void OnCellClicked(const GridCell& cell, std::int16_t clicks);

  // Fields: i32 rows, i16 columns, i16 row height, i16 column width,
  // i16 horizontal and vertical cell inset, u8 single selection.
  void ReadFields(TemplateReader& reader) override;

 protected:
  void AdjustSize();

 private:
  std::int32_t rows_ = 0;
  std::int32_t cols_ = 1;
  VCoordinate rowHeight_ = 16;
  VCoordinate colWidth_ = 100;
  VPoint cellInset_;
  bool single_ = false;
  std::set<GridCell> selection_;
  GridCell anchorCell_;
};

// Selects the cells between the press and the mouse while it drags; with
// Shift the range starts at the grid's anchor cell instead.
class TCellSelectCommand : public TTracker {
  ORB_FW_DECLARE_CLASS(TCellSelectCommand)
 public:
  void ICellSelectCommand(TGridView* grid, const tb::EventRecord& event);
  TTracker* TrackBegin(const VPoint& anchor) override;
  TTracker* TrackContinue(const VPoint& anchor, const VPoint& previous,
                          const VPoint& next) override;
  void TrackEnd(const VPoint& anchor, const VPoint& previous, const VPoint& next) override;

 protected:
  // The cells a drag from `from` to `to` covers (rows select whole rows).
  virtual void SelectRange(const GridCell& from, const GridCell& to);
  TGridView* grid_ = nullptr;
  GridCell startCell_;
  bool extend_ = false;
  std::int16_t clicks_ = 1;
};

// Selects whole rows.
class TRowSelectCommand : public TCellSelectCommand {
  ORB_FW_DECLARE_CLASS(TRowSelectCommand)
 protected:
  void SelectRange(const GridCell& from, const GridCell& to) override;
};

// A grid whose cells show texts (GetText).
class TTextGridView : public TGridView {
  ORB_FW_DECLARE_CLASS(TTextGridView)
 public:
  virtual std::string GetText(const GridCell& cell) const;
  void PaintCell(const GridCell& cell, const VRect& rect, bool selected) override;
};

// A list of texts, one row each, one column the width of the view; a press
// selects rows. Fields (after the grid's): i16 item count, the texts as pstrings.
class TTextListView : public TTextGridView {
  ORB_FW_DECLARE_CLASS(TTextListView)
 public:
  std::string GetText(const GridCell& cell) const override { return ItemTextAt(cell.v); }
  virtual std::string ItemTextAt(std::int32_t item) const;
  // Whether the row's item is valid (the program's lists draw the others grey).
  virtual bool IsValidItem(std::int32_t item) const {
    return item >= 1 && item <= GetNumberOfRows();
  }
  void InsertItem(std::int32_t before, const std::string& text);
  void DeleteItem(std::int32_t item);
  void SetItems(const std::vector<std::string>& items);
  void InsertRowsBefore(std::int32_t row, std::int32_t count) override;
  void DelRowsAt(std::int32_t row, std::int32_t count) override;
  TTracker* MakeSelectTracker(const tb::EventRecord& event) override;
  void ReadFields(TemplateReader& reader) override;

 private:
  std::vector<std::string> items_;
};

}  // namespace fw
