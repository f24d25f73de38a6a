#include "platform/framework/grid.h"

#include "platform/framework/screen_scale.h"
#include "platform/win32/system_info.h"

#include <algorithm>

#include "platform/framework/control_look.h"
#include "platform/framework/scroller.h"
#include "platform/framework/template_reader.h"
#include "platform/windows/theme.h"

namespace fw {

namespace theme = tb::theme;

ORB_FW_DEFINE_CLASS(TGridView, TView)
ORB_FW_DEFINE_CLASS(TCellSelectCommand, TTracker)
ORB_FW_DEFINE_CLASS(TRowSelectCommand, TCellSelectCommand)
ORB_FW_DEFINE_CLASS(TTextGridView, TGridView)
ORB_FW_DEFINE_CLASS(TTextListView, TTextGridView)

// ---- TGridView ------------------------------------------------------------------------------

void TGridView::IGridView(TView* superView, const VPoint& location, std::int32_t rows,
                          std::int32_t cols, VCoordinate rowHeight, VCoordinate colWidth,
                          bool singleSelection) {
  rows_ = std::max(0, rows);
  cols_ = std::max(0, cols);
  rowHeight_ = std::max<VCoordinate>(1, rowHeight);
  colWidth_ = std::max<VCoordinate>(1, colWidth);
  single_ = singleSelection;
  IView(superView, location, VPoint{rows_ * rowHeight_, cols_ * colWidth_});
  AdjustSize();
}

void TGridView::AdjustSize() {
  const std::int64_t height = std::int64_t{rows_} * rowHeight_;
  const std::int64_t width = std::int64_t{cols_} * colWidth_;
  Resize(VPoint{static_cast<VCoordinate>(std::min<std::int64_t>(height, INT32_MAX)),
                static_cast<VCoordinate>(std::min<std::int64_t>(width, INT32_MAX))},
         true);
  if (TScroller* scroller = FindScrollerOf(GetSuperView()))
    scroller->ChangeScrollLimits(GetSize(), true);
}

void TGridView::InsertRowsBefore(std::int32_t row, std::int32_t count) {
  if (count <= 0) return;
  row = std::clamp(row, 1, rows_ + 1);
  std::set<GridCell> moved;
  for (GridCell c : selection_) {
    if (c.v >= row) c.v += count;
    moved.insert(c);
  }
  selection_ = std::move(moved);
  if (anchorCell_.v >= row) anchorCell_.v += count;
  rows_ += count;
  AdjustSize();
  ForceRedraw();
}

void TGridView::DelRowsAt(std::int32_t row, std::int32_t count) {
  if (row < 1 || row > rows_ || count <= 0) return;
  count = std::min(count, rows_ - row + 1);
  std::set<GridCell> kept;
  for (GridCell c : selection_) {
    if (c.v >= row && c.v < row + count) continue;
    if (c.v >= row + count) c.v -= count;
    kept.insert(c);
  }
  selection_ = std::move(kept);
  if (anchorCell_.v >= row + count)
    anchorCell_.v -= count;
  else if (anchorCell_.v >= row)
    anchorCell_ = GridCell{};
  rows_ -= count;
  ForceRedraw();
  AdjustSize();
}

VRect TGridView::GetCellRect(const GridCell& cell) const {
  const VCoordinate top = (cell.v - 1) * rowHeight_;
  const VCoordinate left = (cell.h - 1) * colWidth_;
  return VRect{top, left, top + rowHeight_, left + colWidth_};
}

bool TGridView::IsValidCell(const GridCell& cell) const {
  return cell.v >= 1 && cell.v <= rows_ && cell.h >= 1 && cell.h <= cols_;
}

GridCell TGridView::IdentifyPoint(const VPoint& where, bool pin) const {
  GridCell cell{where.v >= 0 ? where.v / rowHeight_ + 1 : 0,
                where.h >= 0 ? where.h / colWidth_ + 1 : 0};
  if (pin) {
    cell.v = std::clamp(cell.v, std::min(1, rows_), rows_);
    cell.h = std::clamp(cell.h, std::min(1, cols_), cols_);
    return cell;
  }
  return IsValidCell(cell) ? cell : GridCell{};
}

GridCell TGridView::FirstSelectedCell() const {
  return selection_.empty() ? GridCell{} : *selection_.begin();
}

void TGridView::HighlightCells(const std::set<GridCell>& cells) {
  if (cells.empty()) return;
  // The cells are highlighted over the Windows window colour.
  if (Focus()) {
    const w32::COLORREF c = w32::GetSysColor(5);
    const tb::RGBColor back{static_cast<std::uint16_t>(w32::GetRValue(c) * 0x101),
                            static_cast<std::uint16_t>(w32::GetGValue(c) * 0x101),
                            static_cast<std::uint16_t>(w32::GetBValue(c) * 0x101)};
    tb::RGBBackColor(&back);
  }
  VRect bounds;
  for (const GridCell& c : cells) bounds = bounds.Union(GetCellRect(c));
  InvalidateVRect(bounds);
}

void TGridView::ReplaceSelection(const std::set<GridCell>& cells, bool redraw) {
  std::set<GridCell> changed;
  std::set_symmetric_difference(selection_.begin(), selection_.end(), cells.begin(), cells.end(),
                                std::inserter(changed, changed.begin()));
  selection_.clear();
  for (const GridCell& c : cells) {
    if (IsValidCell(c)) selection_.insert(c);
  }
  if (redraw) HighlightCells(changed);
}

void TGridView::SelectCells(const GridCell& from, const GridCell& to, bool extend, bool redraw) {
  std::set<GridCell> cells = extend && !single_ ? selection_ : std::set<GridCell>{};
  if (single_) {
    if (IsValidCell(to)) cells.insert(to);
  } else {
    for (std::int32_t v = std::min(from.v, to.v); v <= std::max(from.v, to.v); ++v) {
      for (std::int32_t h = std::min(from.h, to.h); h <= std::max(from.h, to.h); ++h) {
        if (IsValidCell({v, h})) cells.insert(GridCell{v, h});
      }
    }
  }
  ReplaceSelection(cells, redraw);
}

void TGridView::SelectNone(bool redraw) { ReplaceSelection({}, redraw); }

void TGridView::ScrollSelectionIntoView(bool redraw) {
  if (selection_.empty()) return;
  TScroller* scroller = FindScrollerOf(GetSuperView());
  if (!scroller) return;
  // The cell's rectangle in the scroller's scrolled coordinates.
  const VRect cell = GetCellRect(FirstSelectedCell());
  const VPoint offset =
      GetOffsetInWindow() - scroller->GetOffsetInWindow() + scroller->GetTranslation();
  scroller->RevealRect(cell.Offset(offset), redraw);
}

void TGridView::PaintCell(const GridCell&, const VRect& rect, bool selected) {
  const bool colour = look::CurrentPassDepth() >= look::kColourLookDepth;
  look::Fill(ViewToQDRect(rect), !selected ? theme::kWindow
                                 : colour  ? theme::kHighlightFill
                                           : 0x000000);
}

void TGridView::Draw(const VRect& area) {
  if (rows_ == 0 || cols_ == 0) return;
  const GridCell first = IdentifyPoint(area.TopLeft(), true);
  const GridCell last = IdentifyPoint(VPoint{area.bottom - 1, area.right - 1}, true);
  look::DrawPerDevice(ViewToQDRect(area), [&](std::int16_t depth) {
    // Selected cells are black below the colour look's depth (their text
    // is drawn in the highlight text colour, white).
    const std::uint32_t selectedFill =
        depth >= look::kColourLookDepth ? theme::kHighlightFill : 0x000000;
    for (std::int32_t v = first.v; v <= last.v; ++v) {
      for (std::int32_t h = first.h; h <= last.h; ++h) {
        const GridCell cell{v, h};
        const bool selected = IsCellSelected(cell);
        const VRect r = GetCellRect(cell);
        look::Fill(ViewToQDRect(r), selected ? selectedFill : theme::kWindow);
        PaintCell(cell, r.Inset(cellInset_.h, cellInset_.v), selected);
      }
    }
  });
}

TTracker* TGridView::MakeSelectTracker(const tb::EventRecord& event) {
  auto* tracker = new TCellSelectCommand();
  tracker->ICellSelectCommand(this, event);
  return tracker;
}

bool TGridView::DoMouseCommand(const VPoint& where, const tb::EventRecord& event) {
  if (!IsValidCell(IdentifyPoint(where))) return false;
  TTracker* tracker = MakeSelectTracker(event);
  struct Freer {
    TTracker* t;
    ~Freer() { t->Free(); }
  } freer{tracker};
  tracker->TrackMouse(where, event);
  return true;
}

void TGridView::OnCellClicked(const GridCell&, std::int16_t) {}

void TGridView::ReadFields(TemplateReader& reader) {
  rows_ = reader.I32();
  cols_ = reader.I16();
  rowHeight_ = reader.I16();
  colWidth_ = reader.I16();
  cellInset_.h = reader.I16();
  cellInset_.v = reader.I16();
  single_ = reader.Bool();
  if (rows_ < 0 || cols_ < 0 || rowHeight_ <= 0 || colWidth_ <= 0) reader.BadField("grid size");
  // The cell sizes and insets grow with the view scale factor (the counts
  // do not); an inset that comes out odd is made even, so that the cell's
  // content stays centred. A factor of 1.0 keeps the template's values.
  if (ViewScaleFactor() != 1.0f) {
    rowHeight_ = std::max<std::int16_t>(1, ScaleByViewFactor16(rowHeight_));
    colWidth_ = std::max<std::int16_t>(1, ScaleByViewFactor16(colWidth_));
    for (std::int32_t* inset : {&cellInset_.h, &cellInset_.v}) {
      *inset = ScaleByViewFactor16(static_cast<std::int16_t>(*inset));
      if (*inset % 2 != 0) *inset += 1;
    }
  }
}

// ---- Selection trackers ---------------------------------------------------------------

void TCellSelectCommand::ICellSelectCommand(TGridView* grid, const tb::EventRecord& event) {
  ITracker(grid);
  grid_ = grid;
  extend_ = (event.modifiers & tb::shiftKey) != 0;
  clicks_ = 1;
  SetHysteresis(0);
  SetFeedbackOn(false);  // the selection is the feedback
}

TTracker* TCellSelectCommand::TrackBegin(const VPoint& anchor) {
  const GridCell cell = grid_->IdentifyPoint(anchor, true);
  if (extend_ && grid_->IsValidCell(grid_->GetAnchorCell())) {
    startCell_ = grid_->GetAnchorCell();
  } else {
    startCell_ = cell;
    grid_->SetAnchorCell(cell);
  }
  SelectRange(startCell_, cell);
  return this;
}

TTracker* TCellSelectCommand::TrackContinue(const VPoint&, const VPoint&, const VPoint& next) {
  SelectRange(startCell_, grid_->IdentifyPoint(next, true));
  grid_->UpdateNow();
  return this;
}

void TCellSelectCommand::TrackEnd(const VPoint&, const VPoint&, const VPoint& next) {
  const GridCell cell = grid_->IdentifyPoint(next, true);
  SelectRange(startCell_, cell);
  grid_->OnCellClicked(cell, clicks_);
}

void TCellSelectCommand::SelectRange(const GridCell& from, const GridCell& to) {
  // Only the cells whose state changes are drawn again.
  const std::set<GridCell> old = grid_->GetSelection();
  grid_->SelectCells(from, to, false, false);
  const std::set<GridCell> now = grid_->GetSelection();
  grid_->ReplaceSelection(old, false);
  grid_->ReplaceSelection(now, true);
}

void TRowSelectCommand::SelectRange(const GridCell& from, const GridCell& to) {
  TCellSelectCommand::SelectRange(GridCell{from.v, 1},
                                  GridCell{to.v, std::max(1, grid_->GetNumberOfCols())});
}

// ---- TTextGridView, TTextListView ------------------------------------------------------

std::string TTextGridView::GetText(const GridCell&) const { return {}; }

void TTextGridView::PaintCell(const GridCell& cell, const VRect& rect, bool selected) {
  tb::Rect r = ViewToQDRect(rect);
  r.left = static_cast<std::int16_t>(r.left + 3);
  look::DrawLabel(r, GetText(cell), 0, selected ? theme::kHighlightText : theme::kWindowText);
}

std::string TTextListView::ItemTextAt(std::int32_t item) const {
  return item >= 1 && static_cast<std::size_t>(item) <= items_.size()
             ? items_[static_cast<std::size_t>(item - 1)]
             : std::string();
}

void TTextListView::InsertRowsBefore(std::int32_t row, std::int32_t count) {
  if (count <= 0) return;
  row = std::clamp(row, 1, GetNumberOfRows() + 1);
  items_.insert(items_.begin() + (row - 1), static_cast<std::size_t>(count), std::string());
  TTextGridView::InsertRowsBefore(row, count);
}

void TTextListView::DelRowsAt(std::int32_t row, std::int32_t count) {
  if (row < 1 || row > GetNumberOfRows() || count <= 0) return;
  count = std::min(count, GetNumberOfRows() - row + 1);
  items_.erase(items_.begin() + (row - 1), items_.begin() + (row - 1 + count));
  TTextGridView::DelRowsAt(row, count);
}

void TTextListView::InsertItem(std::int32_t before, const std::string& text) {
  before = std::clamp(before, 1, GetNumberOfRows() + 1);
  InsertRowsBefore(before, 1);
  items_[static_cast<std::size_t>(before - 1)] = text;
}

void TTextListView::DeleteItem(std::int32_t item) { DelRowsAt(item, 1); }

void TTextListView::SetItems(const std::vector<std::string>& items) {
  DelRowsAt(1, GetNumberOfRows());
  InsertRowsBefore(1, static_cast<std::int32_t>(items.size()));
  items_ = items;
  ForceRedraw();
}

TTracker* TTextListView::MakeSelectTracker(const tb::EventRecord& event) {
  auto* tracker = new TRowSelectCommand();
  tracker->ICellSelectCommand(this, event);
  return tracker;
}

void TTextListView::ReadFields(TemplateReader& reader) {
  TTextGridView::ReadFields(reader);
  const std::int16_t count = reader.I16();
  if (count < 0) reader.BadField("item count");
  items_.clear();
  for (std::int16_t i = 0; i < count; ++i) items_.push_back(reader.PString());
  if (GetNumberOfRows() != count) reader.BadField("rows and items differ");
}

}  // namespace fw
