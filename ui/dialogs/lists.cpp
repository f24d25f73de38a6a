/*
 * Draws the dialogs' lists, grids and raised frames, and turns keys and clicks into selection
 * changes. In the text list, key steps end in SelectCell. ReplaceSelection takes the old outline
 * away before the base changes the selection and then draws the new one, with outlineCells_
 * recording what is on screen between the two. A click sets clicked_, which holds the outline back
 * during Draw until ReplaceSelection clears it. In the input grid, mouse clicks and commits both
 * pass through CellClicked, which must store the old cell's text before it loads the shared edit
 * field with the new one.
 */
#include "ui/dialogs/lists.h"

#include <algorithm>

#include "platform/events/events.h"
#include "platform/framework/control_look.h"
#include "platform/framework/control_text.h"
#include "platform/framework/scroller.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "ui/draw_state.h"
#include "ui/look_colors.h"

ORB_FW_DEFINE_CLASS(T3DTextListView, TTextListView)
ORB_FW_DEFINE_CLASS(T3DTextGridView, TTextGridView)
ORB_FW_DEFINE_CLASS(TInputGridView, T3DTextGridView)
ORB_FW_DEFINE_CLASS(TUpView, TView)

namespace {

constexpr std::uint16_t kShiftModifier = 0x0200;
constexpr std::uint16_t kOptionModifier = 0x0800;
constexpr std::uint16_t kControlModifier = 0x1000;
constexpr std::int16_t kPatXorMode = 10;

const tb::RGBColor kLightGrey{0xE3DD, 0xE3DD, 0xE3DD};
const tb::RGBColor kDarkGrey{0x4E20, 0x4E20, 0x4E20};
const tb::RGBColor kBlack{0, 0, 0};

// Bottom and right edges in one colour, top and left in the other.
void DrawEdges(const tb::Rect& r, const tb::RGBColor& bottomRight, const tb::RGBColor& topLeft) {
  tb::PenNormal();
  tb::RGBForeColor(&bottomRight);
  // One unbroken pen path: the second colour starts at the top right corner, where the first one
  // ended. The pen paints below and to the right of its coordinates, so callers shorten the
  // rectangle by one at the bottom and right to stay inside their area.
  tb::MoveTo(r.left, r.bottom);
  tb::LineTo(r.right, r.bottom);
  tb::LineTo(r.right, r.top);
  tb::RGBForeColor(&topLeft);
  tb::LineTo(r.left, r.top);
  tb::LineTo(r.left, r.bottom);
  tb::RGBForeColor(&kBlack);
}

// Relies on the selection set being ordered: its last element is the greatest cell, which in a
// one-column list is the lowest row on screen. Answers 0 when nothing is selected, one less than
// the first valid row.
std::int32_t LastSelectedRow(const fw::TGridView& grid) {
  const auto& selection = grid.GetSelection();
  return selection.empty() ? 0 : selection.rbegin()->v;
}

}  // namespace

// ---- T3DTextListView -------------------------------------------------------------------------

T3DTextListView::T3DTextListView() : outline_(tb::NewRgn()) {}

// The copy gets a region of its own, since each destructor disposes its handle and a shared one
// would be disposed twice. The outline cells and the click flag are not copied either: the new
// list has drawn nothing yet.
T3DTextListView::T3DTextListView(const T3DTextListView& other)
    : fw::TTextListView(other), outline_(tb::NewRgn()) {}

T3DTextListView::~T3DTextListView() {
  if (outline_) tb::DisposeRgn(outline_);
}

// Counts distinct rows, so several selected cells in one row count once.
std::int16_t T3DTextListView::CountSelectedItems() const {
  std::set<std::int32_t> rows;
  for (const fw::GridCell& c : GetSelection()) rows.insert(c.v);
  return static_cast<std::int16_t>(rows.size());
}

void T3DTextListView::DeleteSelectedItems() {
  if (GetSelection().empty()) return;
  const std::int32_t first = FirstSelectedCell().v;
  const std::int32_t last = LastSelectedRow(*this);
  // Works from the bottom up, because deleting a row renumbers those below it. With rows 2 and 4
  // of five selected, 4 goes first and row 2 is still row 2.
  for (std::int32_t row = last; row >= first; --row) {
    if (IsCellSelected(fw::GridCell{row, 1})) DeleteItem(row);
  }
  // The count is read after the deletions. Rows 4 and 5 of five leave three rows, so min(4, 3)
  // selects row 3; deleting every row gives 0 and clears the selection.
  const std::int32_t next = std::min(first, GetNumberOfRows());
  if (next >= 1)
    SelectCell(fw::GridCell{next, 1}, false, true);
  else
    SelectNone(true);
}

void T3DTextListView::RedrawEnclosingScroller() {
  if (fw::TScroller* scroller = fw::FindScrollerOf(GetSuperView())) scroller->ForceRedraw();
}

bool T3DTextListView::HasOutline() const { return !outlineCells_.empty(); }

// Joins the cell rectangles into one region before framing it, so adjacent selected rows get a
// single outer border with no lines between them. Draws nothing when the view cannot be focused.
void T3DTextListView::FrameCells(const std::set<fw::GridCell>& cells) {
  if (cells.empty() || !FocusForDrawing()) return;
  SaveDrawState guard;
  tb::RgnHandle cellRgn = tb::NewRgn();
  tb::RgnHandle all = tb::NewRgn();
  for (const fw::GridCell& c : cells) {
    const tb::Rect r = ViewToQDRect(GetCellRect(c));
    tb::RectRgn(cellRgn, &r);
    tb::UnionRgn(all, cellRgn, all);
  }
  tb::PenNormal();
  tb::PenPat(&tb::kGrayPat);
  tb::PenMode(kPatXorMode);
  tb::FrameRgn(all);
  tb::DisposeRgn(cellRgn);
  tb::DisposeRgn(all);
}

// Without `force` only the current target draws. The cells are remembered because framing them
// again is what removes the outline; for the same reason, drawing over an outline that is still
// visible would cancel it.
void T3DTextListView::DrawSelectionOutline(bool force) {
  if (!(IsCurrentTarget() || force) || GetSelection().empty()) return;
  FrameCells(GetSelection());
  outlineCells_ = GetSelection();
  tb::SetEmptyRgn(outline_);
  for (const fw::GridCell& c : outlineCells_) {
    const tb::Rect r = ViewToQDRect(GetCellRect(c));
    tb::RgnHandle one = tb::NewRgn();
    tb::RectRgn(one, &r);
    tb::UnionRgn(outline_, one, outline_);
    tb::DisposeRgn(one);
  }
}

// Frames the remembered cells, not the current selection, so it must run while those cells still
// have the positions they were drawn at. Does nothing when no outline is recorded, so repeated
// calls do not bring one back.
void T3DTextListView::EraseSelectionOutline() {
  if (outlineCells_.empty()) return;
  FrameCells(outlineCells_);
  outlineCells_.clear();
  tb::SetEmptyRgn(outline_);
}

// The base call comes first because the outline is drawn only for a list that is already the
// current target.
void T3DTextListView::BecameTarget() {
  fw::TTextListView::BecameTarget();
  DrawSelectionOutline(false);
}

void T3DTextListView::ResignedTarget() {
  EraseSelectionOutline();
  fw::TTextListView::ResignedTarget();
}

void T3DTextListView::Draw(const fw::VRect& area) {
  // The painting covers the old outline; it is drawn afresh below.
  outlineCells_.clear();
  // Only the record is reset here. Erasing by XOR after the background has been repainted would
  // draw an outline instead of removing one.
  tb::SetEmptyRgn(outline_);
  CDrawPerDevice loop(ViewToQDRect(area));
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    if (depth >= 4) {
      fw::TTextListView::Draw(area);
      continue;
    }
    // Black and white: white rows, the selected ones inverted.
    if (GetNumberOfRows() == 0) continue;
    const fw::GridCell first = IdentifyPoint(area.TopLeft(), true);
    // The area's bottom and right edges lie just outside it, hence the minus one; otherwise a row
    // that merely touches the area would be painted too.
    const fw::GridCell last = IdentifyPoint(fw::VPoint{area.bottom - 1, area.right - 1}, true);
    for (std::int32_t v = first.v; v <= last.v; ++v) {
      const fw::GridCell cell{v, 1};
      const bool selected = IsCellSelected(cell);
      tb::Rect r = ViewToQDRect(GetCellRect(cell));
      fw::look::Fill(r, selected ? 0x000000 : 0xFFFFFF);
      r.left = static_cast<std::int16_t>(r.left + 3 + GetCellInset().h);
      fw::look::DrawLabel(r, GetText(cell), 0, selected ? 0xFFFFFF : 0x000000);
    }
  }
  if (!clicked_) DrawSelectionOutline(false);
}

// The order matters: erase while the old cells are still recorded, change the selection, then
// outline the new one. Clearing clicked_ ends the suppression that a mouse click began.
void T3DTextListView::ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) {
  clicked_ = false;
  EraseSelectionOutline();
  fw::TTextListView::ReplaceSelection(cells, redraw);
  DrawSelectionOutline(false);
}

bool T3DTextListView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  if (fw::TWindow* window = GetWindow(); window && window->GetTargetView() != this)
    window->SetTarget(this);
  // Comes after SetTarget, since becoming the target may have just drawn the outline. With
  // clicked_ set, a redraw before the next ReplaceSelection does not bring it back.
  EraseSelectionOutline();
  clicked_ = true;
  return fw::TTextListView::DoMouseCommand(where, event);
}

void T3DTextListView::PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) {
  if (GetColWidth() <= 0) return;
  SaveDrawState guard;
  tb::Rect r = ViewToQDRect(rect);
  r.left = static_cast<std::int16_t>(r.left + 3);
  const tb::RGBColor& colour =
      selected ? gHighlightColour : (IsValidItem(cell.v) ? gWindowTextColour : gGrayTextColour);
  // Packs the 16-bit colour components into 0xRRGGBB by keeping the high byte of each: 0xE3DD
  // becomes 0xE3.
  const std::uint32_t rgb = (std::uint32_t(colour.red >> 8) << 16) |
                            (std::uint32_t(colour.green >> 8) << 8) | (colour.blue >> 8);
  fw::look::DrawLabel(r, GetText(cell), 0, selected ? 0xFFFFFF : rgb);
}

void T3DTextListView::RespondToKeyDown(const tb::EventRecord& event) {
  const std::int32_t rows = GetNumberOfRows();
  if (rows < 1 || (event.modifiers & (kOptionModifier | kControlModifier))) {
    fw::TTextListView::RespondToKeyDown(event);
    return;
  }
  const bool extend = (event.modifiers & kShiftModifier) && !IsSingleSelection();
  const fw::TView* frame = GetSuperView() ? GetSuperView() : this;
  // Rows that fit into the enclosing view, rounded down: a height of 200 with rows of 16 gives 12.
  // A view lower than one row gives 0, and the page keys then do nothing.
  const std::int32_t page = frame->GetSize().v / GetRowHeight();
  std::int32_t step = 0;
  switch (static_cast<std::uint8_t>(event.message & tb::charCodeMask)) {
    case 28:
    case 30:
      step = -1;
      break;
    case 29:
    case 31:
      step = 1;
      break;
    case kHomeKey:
      step = -rows;
      break;
    case kEndKey:
      step = rows;
      break;
    case kPageUpKey:
      step = -page;
      break;
    case kPageDownKey:
      step = page;
      break;
    default:
      fw::TTextListView::RespondToKeyDown(event);
      return;
  }
  if (step == 0) return;
  // Without a selection the base is 0, so Down selects row 1, and the clamp brings Up to row 1 as
  // well. With rows 3 to 5 selected, Shift-Down goes on from 5 to 6 and Shift-Up from 3 to 2,
  // while a plain Down starts at 3 and selects 4.
  std::int32_t base = 0;
  if (!GetSelection().empty())
    base = extend && step > 0 ? LastSelectedRow(*this) : FirstSelectedCell().v;
  const std::int32_t target = std::clamp(base + step, 1, rows);
  SelectCell(fw::GridCell{target, 1}, extend, true);
  ScrollSelectionIntoView(true);
}

// ---- T3DTextGridView ------------------------------------------------------------------------

void T3DTextGridView::PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) {
  fw::TTextGridView::PaintCell(cell, rect, selected);
  SaveDrawState guard;
  const fw::VPoint inset = GetCellInset();
  // Negative insets widen the rectangle by half the cell inset on each side, so the edges run in
  // the margin around the text. They are drawn after the base has painted the cell, which could
  // otherwise cover them.
  fw::VRect r = rect.Inset(-inset.h / 2, -inset.v / 2);
  r.bottom -= 1;
  r.right -= 1;
  DrawEdges(ViewToQDRect(r), kLightGrey, kDarkGrey);
}

// ---- TInputGridView -------------------------------------------------------------------------

void TInputGridView::SetCellText(const fw::GridCell&, const std::string&) {}

void TInputGridView::PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool) {
  T3DTextGridView::PaintCell(cell, rect, false);
}

// The empty cell is not valid, so CellClicked stores the field's text in the selected cell, hides
// the field and clears the selection.
void TInputGridView::CommitEdit() {
  TakeTargetRole();
  CellClicked(fw::GridCell{}, true);
}

namespace {

// Searches depth first and answers the view itself or the first edit text below it, so the
// template may wrap the field in other views. Answers null when there is none.
fw::TEditText* EditOf(fw::TView* field) {
  if (!field) return nullptr;
  if (auto* edit = dynamic_cast<fw::TEditText*>(field)) return edit;
  for (fw::TView* sub : field->GetSubViews()) {
    if (auto* edit = EditOf(sub)) return edit;
  }
  return nullptr;
}

}  // namespace

void TInputGridView::CellClicked(const fw::GridCell& cell, bool select) {
  // Must be read before the selection changes; afterwards it would name the new cell, and the
  // edited text would be stored in the wrong place.
  const fw::GridCell previous = FirstSelectedCell();
  if (!field_) {
    field_ = fw::CreateViewsFromTemplate(kInputGridFieldViewId, this);
    if (field_) field_->Show(false, false);
  }
  if (IsValidCell(cell))
    SelectCell(cell, false, true);
  else
    SelectNone(true);
  fw::TEditText* edit = EditOf(field_);
  if (!edit || !select) return;
  // Moving from row 2 to row 3 stores the text in row 2 first, then reloads the field from row 3.
  // Clicking the same cell again also stores and reloads, so a subclass has to keep the text in
  // SetCellText or GetText brings back the old one.
  if (IsValidCell(previous)) {
    SetCellText(previous, edit->GetText());
    field_->Show(false, true);
  }
  if (!IsValidCell(cell)) return;
  const fw::VRect r = GetCellRect(cell);
  field_->SetFrame(r, true);
  edit->SetText(GetText(cell), false);
  field_->Show(true, true);
  edit->SelectAll();
}

bool TInputGridView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord&) {
  const fw::GridCell cell = IdentifyPoint(where);
  if (!IsValidCell(cell)) return false;
  CellClicked(cell, true);
  return true;
}

// Stores the text but leaves the field and the selection in place, so editing can go on when the
// window becomes active again.
void TInputGridView::ChangeActivation(bool entering) {
  if (!entering && field_ && IsValidCell(FirstSelectedCell())) {
    if (fw::TEditText* edit = EditOf(field_)) SetCellText(FirstSelectedCell(), edit->GetText());
  }
  T3DTextGridView::ChangeActivation(entering);
}

// ---- TUpView --------------------------------------------------------------------------------

void TUpView::Draw(const fw::VRect& area) {
  fw::TView::Draw(area);
  SaveDrawState guard;
  // Same edges as a grid cell but with the two greys exchanged, which makes the frame look raised
  // instead of sunken.
  fw::VRect r = GetExtent();
  r.bottom -= 1;
  r.right -= 1;
  DrawEdges(ViewToQDRect(r), kDarkGrey, kLightGrey);
}
