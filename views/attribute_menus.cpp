/*
 * Fills the attribute menus with cells, draws a live sample in them and decides which ones are
 * marked. The table-based menus ask the front drawing for its attribute table on demand, so cell
 * counts, samples and marks follow whichever document is in front. Marking runs from
 * UpdateCellStates, which takes one snapshot of the current values, through CellMark to the
 * MarkFor of the concrete menu. Drawing borrows the document's own drawing context through
 * SampleContext, which must put the shared state back afterwards. In the DrawCell methods an index
 * of -1 stands for the current cell. The menu control at the end refreshes its face from these
 * states.
 */
#include "views/attribute_menus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/colors_handler.h"
#include "attributes/document_binding.h"
#include "attributes/element_header.h"
#include "attributes/hatchs_handler.h"
#include "attributes/materials_handler.h"
#include "attributes/pen_tables.h"
#include "attributes/pixpats_handler.h"
#include "context/drawing_context.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "core/temporary_zoom.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "platform/framework/application.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/menus/menu_commands.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "ui/look/look_routines.h"
#include "ui/look_colors.h"

ORB_FW_DEFINE_CLASS(TAttributeClusterObj, TTearOffClusterObj)
ORB_FW_DEFINE_CLASS(TColorClusterObj, TAttributeClusterObj)
ORB_FW_DEFINE_CLASS(TFillColorClusterObj, TColorClusterObj)
ORB_FW_DEFINE_CLASS(TLineWeihgtClusterObj, TAttributeClusterObj)
ORB_FW_DEFINE_CLASS(TLineTypeClusterObj, TAttributeClusterObj)
ORB_FW_DEFINE_CLASS(TLineHeadsClusterObj, TAttributeClusterObj)
ORB_FW_DEFINE_CLASS(TLineCapsClusterObj, TAttributeClusterObj)
ORB_FW_DEFINE_CLASS(TLineExentricClusterObj, TMenuCObj)
ORB_FW_DEFINE_CLASS(TPatternClusterObj, TAttributeClusterObj)
ORB_FW_DEFINE_CLASS(THathMenu, TAttributeClusterObj)
ORB_FW_DEFINE_CLASS(TMaterialMenu, TAttributeClusterObj)
ORB_FW_DEFINE_CLASS(TGridClusterObj, TMenuCObj)
ORB_FW_DEFINE_CLASS(TPathMenu, TMenuCObj)
ORB_FW_DEFINE_CLASS(TBrowserSelectMenuCObj, TPopUpMenuCObj)
ORB_FW_DEFINE_CLASS(TCommandMenuControl, TpelMenuControl)
ORB_FW_DEFINE_CLASS(TLineHeadsPelMControl, TpelMenuControl)

namespace {

// Narrows without a range check, so callers must pass coordinates and counts that fit in 16 bits;
// fractions have already been truncated by the conversion to long.
std::int16_t S16(long v) { return static_cast<std::int16_t>(v); }

// The cast gives null both when no document is in front and when the front one is not a drawing,
// so callers handle the two cases alike.
TMainDocument* CurrentDrawing() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

// Looked up anew on each call rather than kept, because the front document can change while a
// torn-off menu stays open.
TAttributeTables* CurrentTables() {
  TMainDocument* d = CurrentDrawing();
  return d ? DocumentAttributeTables(*d) : nullptr;
}

// The match is exact in all three components, so a colour that differs by a single step does not
// count as the same.
bool SameColour(const tb::RGBColor& a, const tb::RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void FrameInPaletteColour(const tb::Rect& r) {
  tb::RGBForeColor(&gShadowColour);
  tb::FrameRect(&r);
  tb::ForeColor(tb::blackColor);
}

// The 2 by 2 pen hangs below and to the right of its position, so the end point is pulled in by 2.
// In a cell from 0 to 20 the line ends at 18 and covers pixels 18 and 19, staying inside the cell.
void DrawDiagonal(const tb::Rect& r) {
  tb::PenNormal();
  tb::PenSize(2, 2);
  tb::RGBForeColor(&gShadowColour);
  tb::MoveTo(r.left, r.top);
  tb::LineTo(S16(r.right - 2), S16(r.bottom - 2));
  tb::PenNormal();
  tb::ForeColor(tb::blackColor);
}

// The document's drawing context set up to draw a sample into a cell: the
// layout at its base zoom, the context clipped to the cell, the standard
// foreground colour; everything is put back when the sample ends.
class SampleContext {
 public:
  // The zoom that means 100 % is the drawing scale.
  SampleContext(TMainDocument& d, const tb::Rect& cell)
      : d_(d), zoom_(d.layout, d.layout ? d.layout->drawingScale : 1.0) {
    // The old clip is kept for the destructor. Without a drawing context clip_ stays empty and the
    // destructor does not use it.
    if (d.drawingContext) clip_ = d.drawingContext->SetClipRect(cell);
    tb::ForeColor(tb::blackColor);
  }
  ~SampleContext() {
    // This body runs before the member zoom_ is destroyed, so the clip and pen are put back while
    // the temporary zoom is still in force.
    if (d_.drawingContext) {
      d_.drawingContext->SetClipRect(clip_);
      d_.drawingContext->ResetPen();
    }
  }
  // There is no null check here; callers must know that the document has a drawing context before
  // they use the arrow.
  TVQuickDraw* operator->() const { return d_.drawingContext; }
  explicit operator bool() const { return d_.drawingContext != nullptr; }

 private:
  TMainDocument& d_;
  TemporaryZoom zoom_;
  tb::Rect clip_{};
};

// A horizontal sample stroke of the pen record from h0 to h1 at v.
void SampleStroke(const tb::Rect& cell, const PenRecord& pen, double h0, double h1,
                  bool weightColour = true) {
  TMainDocument* d = CurrentDrawing();
  // Kept as a double so that a cell of odd height has a true centre: top 10 and bottom 21 give
  // 15.5. Only the fallback line below truncates it.
  const double v = (cell.top + cell.bottom) / 2.0;
  // Without a drawing or context a plain line in the port's present pen stands in for the sample,
  // with no heads, line type or clip.
  if (!d || !d->drawingContext) {
    tb::MoveTo(S16(h0), S16(v));
    tb::LineTo(S16(h1), S16(v));
    return;
  }
  SampleContext context(*d, cell);
  // The flag belongs to the document's shared context. It is put back after the stroke, as
  // otherwise a line type sample would leave colouring by weight switched off for the drawing
  // itself.
  const bool saved = context->colourByWeight;
  if (!weightColour) context->colourByWeight = false;
  context->ApplyPenRecord(pen);
  context->DrawSegmentWithHeads(h0, v, h1, v);
  context->colourByWeight = saved;
}

// The line-weight text: the entry's value x 1000 with up to 2 decimals and
// no trailing zeros.
std::string WeightText(float weight) {
  char text[32];
  // The fixed two decimals guarantee a point, which stops the zero stripping below from eating
  // into the whole part. A weight of 0.0005 goes from "0.50" to "0.5", 0.01 from "10.00" to "10",
  // and 0 from "0.00" to "0".
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(weight) * 1000.0);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The pen offset diagram: a thin reference line and a thicker stroke on
// one side (cell 1), centred (cell 2) or on the other side (cell 3).
void DrawOffsetDiagram(std::int16_t cell, const tb::Rect& r, int thickAbove) {
  const std::int16_t v = S16((r.top + r.bottom) / 2);
  tb::PenNormal();
  tb::MoveTo(S16(r.left + 3), v);
  tb::LineTo(S16(r.right - 5), v);
  tb::PenSize(3, 3);
  // Indexed by cell, with slot 0 as filler, and the clamp keeps other indexes in range. The 3
  // pixel pen hangs down from tv, so with thickAbove 3 cell 1 covers v-3 to v-1, just above the
  // line, cell 2 covers v-1 to v+1, and cell 3 covers v to v+2.
  const int offsets[4] = {0, -thickAbove, -1, 0};
  const std::int16_t tv = S16(v + offsets[std::clamp<int>(cell, 1, 3)]);
  tb::MoveTo(S16(r.left + 13), tv);
  tb::LineTo(S16(r.right - 15), tv);
  tb::PenNormal();
}

}  // namespace

// ---- Values ------------------------------------------------------------------------------

MenuMarkValues CurrentMenuMarkValues() {
  // Works in layers: the struct's defaults, then the command target's attributes, then those of
  // the selected element. Head placement and mapping mode are not read from the element, so they
  // keep the earlier layer's value even when fromElement is true.
  MenuMarkValues v;
  TMainDocument* d = CurrentDrawing();
  if (!d) return v;
  v.any = true;
  if (TDocumentCommandTarget* target = DocumentCommandTarget(*d)) {
    const CurrentAttributes c = target->GetCurrentAttributes();
    v.pen = c.pen;
    v.fillValue = c.fillValue;
    v.material = c.material;
    v.penColour = c.penColour;
    v.fillColour = c.fillColour;
    v.headPlacement = c.headPlacement;
    v.mappingMode = c.mappingMode;
  } else if (TToolHandler* h = d->toolHandler) {
    // Without a command target only the head mode can be had from the tool handler; the other
    // values keep their defaults unless an element is selected.
    v.headPlacement = h->headMode;
  }
  tb::Handle element = d->selectedElement;
  if (element) {
    if (TTool* kind = ToolOfElement(element)) element = kind->ResolveElement(element);
  }
  // Resolving may have replaced the handle, so it is tested again, and a block shorter than the
  // attribute header is not read. In both cases the values gathered above stand.
  if (element && tb::GetHandleSize(element) >= static_cast<long>(kElementAttributeHeaderSize)) {
    const ElementAttributes a = ReadElementAttributes(element);
    v.pen = a.pen;
    v.fillValue = a.fillValue;
    // The element's one fill value serves as pattern, hatch and material number alike, so the
    // three menus compare their cells with the same number.
    v.material = a.fillValue;
    v.penColour = a.penColour;
    v.fillColour = a.fillColour;
    v.fromElement = true;
  }
  return v;
}

// The table is indexed by mode, with slot 0 unused. The result 0 for a mode out of range matches
// no cell, since cells count from 1.
std::int16_t MappingModeCell(std::int16_t mode) {
  static constexpr std::int16_t kCells[5] = {0, 4, 2, 1, 3};
  return mode >= 1 && mode <= 4 ? kCells[mode] : 0;
}

// ---- The table-based base --------------------------------------------------------------

void TAttributeClusterObj::Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
                                std::int16_t firstCommand, const tb::Rect& rect) {
  // Stored before the base Init so that a CellCount call made from there without a drawing already
  // finds the template's count.
  templateCount = count;
  TTearOffClusterObj::Init(count, columns, firstItem, firstCommand, rect);
}

// With a table the count follows its entries: 10 line heads with 3 leading cells and 1 extra cell
// make 14. Without a table the template's count is used, and the base class's count if that is not
// positive.
std::int16_t TAttributeClusterObj::CellCount() const {
  TAttributesHandler* table = AttributeTable();
  if (!table) return templateCount > 0 ? templateCount : TMenuCObj::CellCount();
  return S16(table->CountEntries() + headerCellCount + valueOffset);
}

// The snapshot is valid only during the base call, which spares gathering the document's values
// again for each cell. The flag is cleared afterwards so that a later CellMark call does not mark
// from stale values.
void TAttributeClusterObj::UpdateCellStates() {
  cached_ = CurrentMenuMarkValues();
  valuesCached_ = true;
  TTearOffClusterObj::UpdateCellStates();
  valuesCached_ = false;
}

std::int16_t TAttributeClusterObj::CellMark(std::int16_t index) const {
  // While the menu tracks the pointer the current cell is the one marked.
  if (tracking) return TMenuCObj::CellMark(index);
  const MenuMarkValues v = valuesCached_ ? cached_ : CurrentMenuMarkValues();
  if (!v.any) return 0;
  return MarkFor(index, v);
}

std::function<bool(std::int16_t n, std::string& name)> TAttributeClusterObj::StatusTextSource()
    const {
  // The returned function keeps a bare pointer to the table and a copy of the offset, so it may be
  // used only while the table lives. Without a table the result is an empty function, which must
  // be tested before it is called.
  TAttributesHandler* table = AttributeTable();
  if (!table) return {};
  const std::int16_t skip = valueOffset;
  return [table, skip](std::int16_t n, std::string& name) {
    // Only valueOffset is subtracted, not the header cells. With an offset of 1, n = 1 has no name
    // and returns false, while n = 2 names entry 1.
    const std::int16_t entry = S16(n - skip);
    if (entry < 1 || entry > table->CountEntries()) return false;
    tb::Str255 text;
    table->GetEntryName(entry, text);
    name = std::string(text.View());
    return true;
  };
}

// ---- Colours -----------------------------------------------------------------------------

void TColorClusterObj::Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
                            std::int16_t firstCommand, const tb::Rect& rect) {
  TAttributeClusterObj::Init(count, columns, firstItem, firstCommand, rect);
  // Set after the base Init so that this starting cell stands whatever the base has stored.
  currentCell_ = 2;
}

TAttributesHandler* TColorClusterObj::AttributeTable() const {
  TAttributeTables* t = CurrentTables();
  return t ? &t->Colours() : nullptr;
}

// There are no leading or extra cells here, so the cell index is the table entry. Marks go by
// colour value, not by entry number, so two entries with equal colours are both marked.
std::int16_t TColorClusterObj::MarkFor(std::int16_t index, const MenuMarkValues& v) const {
  TAttributeTables* t = CurrentTables();
  if (!t) return 0;
  return SameColour(t->Colours().Colour(index), v.penColour) ? kCellMarked : 0;
}

// Uses the same colour table as the parent class; only the value compared differs.
std::int16_t TFillColorClusterObj::MarkFor(std::int16_t index, const MenuMarkValues& v) const {
  TAttributeTables* t = CurrentTables();
  if (!t) return 0;
  return SameColour(t->Colours().Colour(index), v.fillColour) ? kCellMarked : 0;
}

void TColorClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  TAttributeTables* t = CurrentTables();
  tb::Rect r = rect;
  if (t) {
    const tb::RGBColor c = t->Colours().Colour(index);
    tb::Rect in = r;
    tb::InsetRect(&in, 1, 1);
    tb::RGBForeColor(&c);
    tb::PaintRect(&in);
    // A swatch equal to the drawing's background gets a second, inner frame, so that it can be
    // told apart from the others.
    if (SameColour(c, gPreferences.backgroundColor)) {
      // The average of the components picks a frame that contrasts: white sums to 65535, above
      // 0x7FFF, and gets a black frame, while black sums to 0 and gets a white one.
      const bool light = c.red / 3 + c.green / 3 + c.blue / 3 > 0x7FFF;
      tb::ForeColor(light ? tb::blackColor : tb::whiteColor);
      tb::InsetRect(&in, 1, 1);
      tb::FrameRect(&in);
    }
  }
  FrameInPaletteColour(r);
}

// ---- Line weights ------------------------------------------------------------------------

void TLineWeihgtClusterObj::Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
                                 std::int16_t firstCommand, const tb::Rect& rect) {
  TAttributeClusterObj::Init(count, columns, firstItem, firstCommand, rect);
  // Cell 3 is the last of the leading offset cells; the weights begin at cell 4.
  currentCell_ = 3;
}

TAttributesHandler* TLineWeihgtClusterObj::AttributeTable() const {
  TAttributeTables* t = CurrentTables();
  return t ? &t->LineWeights() : nullptr;
}

// Alignments -1, 0 and 1 fall on cells 1, 2 and 3, and weight n falls on cell n + 3, so weight 2
// marks cell 5. The option cells are marked only in a menu that may tear off.
std::int16_t TLineWeihgtClusterObj::MarkFor(std::int16_t index, const MenuMarkValues& v) const {
  if (index <= 3) return tearOffAllowed && index == v.pen.lineAlignment + 2 ? kOptionMark : 0;
  return index == v.pen.lineWeight + 3 ? kCellMarked : 0;
}

void TLineWeihgtClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  tb::EraseRect(&rect);
  if (index <= 3) {
    DrawOffsetDiagram(index, rect, 3);
    return;
  }
  PenRecord pen;
  pen.lineType = 1;
  pen.lineWeight = S16(index - 3);
  // Room for the number at the right, growing with the screen scale. At scale 1 it is 31 pixels:
  // the stroke ends 31 pixels before the right edge and the text starts 28 before it.
  const double textRoom = 7 + 24 * static_cast<double>(gScreenScale);
  SampleStroke(rect, pen, rect.left + 3, rect.right - textRoom);
  if (TAttributeTables* t = CurrentTables()) {
    const tb::Str255 text(WeightText(t->LineWeights().Weight(pen.lineWeight)));
    tb::TextFont(1);
    tb::TextSize(9);
    tb::MoveTo(S16(rect.right - textRoom + 3), S16((rect.top + rect.bottom) / 2 + 3));
    tb::DrawString(text);
  }
}

// ---- Line types --------------------------------------------------------------------------

TAttributesHandler* TLineTypeClusterObj::AttributeTable() const {
  TAttributeTables* t = CurrentTables();
  return t ? &t->LineTypes() : nullptr;
}

// No cells precede the entries, so the cell index is the line type itself, both here and in
// DrawCell.
std::int16_t TLineTypeClusterObj::MarkFor(std::int16_t index, const MenuMarkValues& v) const {
  return index == v.pen.lineType ? kCellMarked : 0;
}

void TLineTypeClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  tb::EraseRect(&rect);
  PenRecord pen;
  pen.lineWeight = 1;
  pen.lineType = index;
  // Colouring by weight is off, so that the samples show the type alone and do not take on the
  // colour of weight 1.
  SampleStroke(rect, pen, rect.left + 3, rect.right - 5, false);
}

// ---- Line heads --------------------------------------------------------------------------

void TLineHeadsClusterObj::Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
                                std::int16_t firstCommand, const tb::Rect& rect) {
  TAttributeClusterObj::Init(count, columns, firstItem, firstCommand, rect);
  currentCell_ = 3;
}

TAttributesHandler* TLineHeadsClusterObj::AttributeTable() const {
  TAttributeTables* t = CurrentTables();
  return t ? &t->LineHeads() : nullptr;
}

// Cell 4 stands for head 0, no head, and cell 5 for head 1. With placement 1 or 2 only that end
// counts; otherwise both do. Start 2 and end 5 give cell 6 the start mark and cell 9 the end mark.
// Start 2 and end 0 give cell 6 the full mark and cell 4 the end mark, and equal heads share one
// full mark.
std::int16_t TLineHeadsClusterObj::MarkFor(std::int16_t index, const MenuMarkValues& v) const {
  if (index <= 3) return tearOffAllowed && index == v.headPlacement ? kOptionMark : 0;
  const std::int16_t h = S16(index - 4);
  const std::int16_t start = v.pen.startHead, end = v.pen.endHead;
  switch (v.headPlacement) {
    case 1:
      return start == h ? kCellMarked : 0;
    case 2:
      return end == h ? kCellMarked : 0;
    default:
      if (start == h && end == h) return kCellMarked;
      if (start == h) return end != 0 ? kHeadStartMark : kCellMarked;
      if (end == h) return start != 0 ? kHeadEndMark : kCellMarked;
      return 0;
  }
}

namespace {

// A segment with head 1 or `head` at its start, end or both.
void DrawHeadSample(const tb::Rect& rect, std::int16_t head, std::int16_t placement, int inset) {
  PenRecord pen;
  pen.lineType = 1;
  pen.lineWeight = 1;
  // Placement 1 leaves the end bare and placement 2 the start; any other value puts the head on
  // both ends.
  pen.startHead = placement != 2 ? head : 0;
  pen.endHead = placement != 1 ? head : 0;
  SampleStroke(rect, pen, rect.left + inset, rect.right - inset);
}

}  // namespace

void TLineHeadsClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  tb::EraseRect(&rect);
  if (index <= 3) {
    DrawHeadSample(rect, 1, index, 7);
    return;
  }
  // Entry cells show their head at the placement now in force, so the same cell looks different
  // after the placement changes. Cell 4 passes head 0 and so shows a bare stroke.
  const MenuMarkValues v = CurrentMenuMarkValues();
  DrawHeadSample(rect, S16(index - 4), v.any ? v.headPlacement : 3, 20);
}

// This class overrides CellCount with the plain menu count, so the length of the heads table does
// not change the number of cells.
TAttributesHandler* TLineCapsClusterObj::AttributeTable() const {
  TAttributeTables* t = CurrentTables();
  return t ? &t->LineHeads() : nullptr;
}

std::int16_t TLineCapsClusterObj::MarkFor(std::int16_t index, const MenuMarkValues& v) const {
  return index == v.headPlacement ? kCellMarked : 0;
}

void TLineCapsClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  tb::EraseRect(&rect);
  // A cell outside 1 to 3 is left erased, because its index would be no valid placement.
  if (index >= 1 && index <= 3) DrawHeadSample(rect, 1, index, 8);
}

// ---- Pen offset --------------------------------------------------------------------------

std::int16_t TLineExentricClusterObj::CellMark(std::int16_t index) const {
  // This menu does not derive from the table-based base, so it has no snapshot and gathers the
  // values again for each cell asked.
  const MenuMarkValues v = CurrentMenuMarkValues();
  if (!v.any) return 0;
  return index == v.pen.lineAlignment + 2 ? kCellMarked : 0;
}

void TLineExentricClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  tb::EraseRect(&rect);
  // The guard must come before above[index] is read, as the array has only four slots.
  if (index < 1 || index > 3) return;
  const std::int16_t v = S16((rect.top + rect.bottom) / 2);
  tb::PenNormal();
  tb::MoveTo(S16(rect.left + 3), v);
  tb::LineTo(S16(rect.right - 5), v);
  tb::PenSize(3, 3);
  // Lifts of the 3 pixel pen: 3 puts the stroke wholly above the line, 1 centres it, and 0 lets it
  // hang down from the line.
  const int above[4] = {0, 3, 1, 0};
  const std::int16_t tv = S16(v - above[index]);
  tb::MoveTo(S16(rect.left + 13), tv);
  tb::LineTo(S16(rect.right - 15), tv);
  tb::PenNormal();
}

// ---- Fill patterns and hatches -----------------------------------------------------------

TAttributesHandler* TPatternClusterObj::AttributeTable() const {
  TAttributeTables* t = CurrentTables();
  return t ? &t->FillPatterns() : nullptr;
}

// Cell 1 is the none cell for fill value 0, so pattern n sits in cell n + 1.
std::int16_t TPatternClusterObj::MarkFor(std::int16_t index, const MenuMarkValues& v) const {
  return index == v.fillValue + 1 ? kCellMarked : 0;
}

namespace {

// The standard foreground and background, exchanged while the drawing's
// background equals the foreground (black).
void SampleColours() {
  // Changes the port's colours and leaves them so; the caller has to set black and white again
  // after its sample.
  const tb::RGBColor& back = gPreferences.backgroundColor;
  const bool dark = back.red == 0 && back.green == 0 && back.blue == 0;
  tb::ForeColor(dark ? tb::whiteColor : tb::blackColor);
  tb::BackColor(dark ? tb::blackColor : tb::whiteColor);
}

}  // namespace

void TPatternClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  tb::EraseRect(&rect);
  if (index <= 1) {
    DrawDiagonal(rect);
  } else if (TAttributeTables* t = CurrentTables()) {
    tb::Rect in = rect;
    tb::InsetRect(&in, 1, 1);
    SampleColours();
    // The extra none cell shifts the entries by one, so cell 2 shows pattern 1. If the table
    // yields no pattern, the cell stays erased inside its frame.
    if (tb::PixPatHandle p = t->FillPatterns().Pattern(S16(index - 1))) tb::FillCRect(&in, p);
    tb::ForeColor(tb::blackColor);
    tb::BackColor(tb::whiteColor);
  }
  FrameInPaletteColour(rect);
}

TAttributesHandler* THathMenu::AttributeTable() const {
  TAttributeTables* t = CurrentTables();
  return t ? &t->Hatches() : nullptr;
}

std::int16_t THathMenu::MarkFor(std::int16_t index, const MenuMarkValues& v) const {
  // No fill counts as the first hatch value, so the none cell is marked.
  const std::int16_t fill = v.fillValue == 0 ? std::int16_t{255} : v.fillValue;
  // Hatch values begin at 256 in cell 2, and cell 1 stands for 255. A pattern fill such as 3
  // matches no cell, so nothing is marked in this menu while a pattern is in use.
  return index + 254 == fill ? kCellMarked : 0;
}

void THathMenu::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  tb::EraseRect(&rect);
  TMainDocument* d = CurrentDrawing();
  if (index <= 1) {
    DrawDiagonal(rect);
  } else if (d && d->drawingContext) {
    SampleColours();
    SampleContext context(*d, rect);
    // The first coordinate of a PixelRect is filled with the vertical one and the second with the
    // horizontal one.
    PixelRect r;
    r.minFirst = rect.top;
    r.minSecond = rect.left;
    r.maxFirst = rect.bottom;
    r.maxSecond = rect.right;
    // The same shift as in MarkFor, so a cell draws the very fill value it is marked for: cell 2
    // draws 256.
    context->DrawRectPath(r, S16(index + 254));
    tb::ForeColor(tb::blackColor);
    tb::BackColor(tb::whiteColor);
  }
  FrameInPaletteColour(rect);
}

// ---- Materials ---------------------------------------------------------------------------

void TMaterialMenu::Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
                         std::int16_t firstCommand, const tb::Rect& rect) {
  TAttributeClusterObj::Init(count, columns, firstItem, firstCommand, rect);
  // Cell 4 is the last mapping cell and the one for mapping mode 1, the default mode of
  // MenuMarkValues.
  currentCell_ = 4;
}

// The text of a mapping cell: the menu item bound to the cell's command,
// without its menu meta characters.
std::string TMaterialMenu::MappingCellText(std::int16_t index) {
  std::string text;
  tb::Str255 item;
  // If the command has no menu text the result is empty, and LayoutCells then keeps its minimum
  // column width.
  if (tb::GetMenuCommandText(CommandForCell(index), &item)) {
    for (char c : item.View())
      if (c != '&' && c != '^' && c != '!' && c != '<' && c != '/' && c != '(') text += c;
  }
  return text;
}

// The four mapping cells stand in a column at the left, 16 pixels wide or
// as wide as their widest text needs (so that no text is clipped); the
// material cells follow in the grid beside it.
void TMaterialMenu::LayoutCells() {
  // The base lays every cell out in the grid: without header cells, and
  // with the count kept (entries and mapping cells) through the value
  // offset, so that the mapping cells are not lost when a table is shown.
  const std::int16_t saved = headerCellCount;
  headerCellCount = 0;
  valueOffset = S16(valueOffset + saved);
  TTearOffClusterObj::LayoutCells();
  valueOffset = S16(valueOffset - saved);
  headerCellCount = saved;
  // With fewer than four cells the base layout is left as it stands; the header count and value
  // offset have already been put back by then.
  if (cells_.size() < 4) return;
  std::int16_t column = S16(16 * gScreenScale);
  {
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    if (port) {
      // Measuring needs the same font and size that DrawCell uses, and these are state of the
      // current port, so they are saved and put back. Without a port the column keeps its scaled
      // minimum width.
      const std::int16_t font = port->txFont, size = port->txSize;
      tb::TextFont(1);
      tb::TextSize(9);
      for (std::int16_t i = 1; i <= 4; ++i)
        column = std::max<std::int16_t>(column,
                                        S16(tb::StringWidth(tb::Str255(MappingCellText(i))) + 6));
      tb::TextFont(font);
      tb::TextSize(size);
    }
  }
  const std::int16_t top = bounds_.top, left = bounds_.left;
  // A quarter of the grid's height, but at least 12 pixels for a line of text. A grid 100 high
  // gives rows of 25; one 30 high gives 12, and the four rows then need 48, so the bottom bound is
  // lowered further on.
  const std::int16_t height = std::max<std::int16_t>(S16((bounds_.bottom - top) / 4), 12);
  // The entries take the grid's places from its first cell on.
  std::vector<tb::Rect> places;
  // The grid places are copied first because the loop overwrites them: cell 9 moves to the place
  // of cell 5, whose own rectangle has been changed by then.
  places.reserve(cells_.size());
  for (const MenuCell& c : cells_) places.push_back(c.rect);
  for (std::size_t i = 4; i < cells_.size(); ++i) {
    tb::Rect r = places[i - 4];
    tb::OffsetRect(&r, column, 0);
    cells_[i].rect = r;
  }
  for (std::size_t i = 0; i < 4; ++i)
    cells_[i].rect = {S16(top + i * height), left, S16(top + (i + 1) * height), S16(left + column)};
  bounds_.right = S16(bounds_.right + column);
  bounds_.bottom = std::max(bounds_.bottom, S16(top + 4 * height + 1));
}

TAttributesHandler* TMaterialMenu::AttributeTable() const {
  TAttributeTables* t = CurrentTables();
  return t ? &t->Materials() : nullptr;
}

// The materials follow the four mapping cells directly, so material 1 sits in cell 5. A mapping
// mode out of range gives cell 0 and marks none of the four.
std::int16_t TMaterialMenu::MarkFor(std::int16_t index, const MenuMarkValues& v) const {
  if (index <= 4)
    return tearOffAllowed && index == MappingModeCell(v.mappingMode) ? kOptionMark : 0;
  return index - 4 == v.material ? kCellMarked : 0;
}

void TMaterialMenu::DrawCell(std::int16_t index, const tb::Rect& rect, bool, bool) {
  if (index == -1) index = currentCell_;
  tb::EraseRect(&rect);
  if (index <= 4) {
    const std::string text = MappingCellText(index);
    tb::TextFont(1);
    tb::TextSize(9);
    const tb::Str255 s(text);
    tb::MoveTo(S16((rect.left + rect.right - tb::StringWidth(s)) / 2),
               S16((rect.top + rect.bottom) / 2 + 3));
    tb::DrawString(s);
  } else if (index == 5) {
    DrawDiagonal(rect);
  } else if (TAttributeTables* t = CurrentTables()) {
    if (tb::PicHandle p = t->Materials().Preview(S16(index - 4))) {
      tb::Rect in = rect;
      tb::InsetRect(&in, 1, 1);
      tb::DrawPicture(p, &in);
    }
  }
  FrameInPaletteColour(rect);
}

// ---- Grids -------------------------------------------------------------------------------

void TGridClusterObj::Init(std::int16_t count, std::int16_t columns, std::int16_t firstItem,
                           std::int16_t firstCommand, const tb::Rect& rect) {
  TMenuCObj::Init(count, columns, firstItem, firstCommand, rect);
  // Cell 2 is the first named preset, since cell 1 is the plain grid.
  currentCell_ = 2;
}

void TGridClusterObj::GetCellSize(std::int16_t& height, std::int16_t& width) {
  height = 12;
  width = 140;
}

void TGridClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed,
                               bool dimmed) {
  TMainDocument* d = CurrentDrawing();
  // A negative index, including -1 for the current cell, has this bit set and is drawn by the base
  // class, as is any cell without a drawing or layout.
  if (!d || !d->layout || (index & 0x8000)) {
    TMenuCObj::DrawCell(index, rect, pressed, dimmed);
    return;
  }
  if (index == -1) index = currentCell_;
  DrawSnapCellBevel(rect);
  std::string text;
  if (index == 1) {
    tb::Str255 s;
    tb::GetIndString(s, 131, 5);
    text = std::string(s.View());
  } else if (index >= 2 && index <= 6) {
    text = std::string(d->layout->gridNames[index - 2].View());
  }
  tb::TextFont(1);
  tb::TextSize(9);
  // The text mode is state of the port, so it is set back to srcOr after the string; otherwise
  // later text would come out greyed.
  tb::TextMode(dimmed ? tb::grayishTextOr : tb::srcOr);
  tb::MoveTo(S16(rect.left + 4), S16(rect.bottom - 2));
  tb::DrawString(tb::Str255(text));
  tb::TextMode(tb::srcOr);
}

// ---- Path and browser-select menus -------------------------------------------------------

std::int16_t TPathMenu::CellCount() const {
  TMainDocument* d = CurrentDrawing();
  return !d || d->IsDrafting2D() ? std::int16_t{4} : std::int16_t{1};
}

// The current cell is tested first, so it stays marked even without a drawing or while its own
// window is open. For the other cells the command number, cut to 16 bits, serves as the window
// kind to look for.
std::int16_t TBrowserSelectMenuCObj::CellMark(std::int16_t index) const {
  if (index == currentCell_) return kCellMarked;
  TMainDocument* d = CurrentDrawing();
  if (!d) return kCellDisabled;
  const std::int32_t command = const_cast<TBrowserSelectMenuCObj*>(this)->CommandForCell(index);
  return d->FindFloatWindowByKind(static_cast<std::int16_t>(command)) ? kCellDisabled : 0;
}

// ---- Menu controls -----------------------------------------------------------------------

TCommandMenuControl::TCommandMenuControl() {
  showCurrentCell = true;
  RegisterPaletteItem(this);
}

// The PaletteItem part is built fresh rather than copied, and the copy registers itself under its
// own address. The destructor unregisters each object, so every constructor has to register.
TCommandMenuControl::TCommandMenuControl(const TCommandMenuControl& other)
    : TpelMenuControl(other), PaletteItem(), inToolBar(other.inToolBar) {
  RegisterPaletteItem(this);
}

TCommandMenuControl::~TCommandMenuControl() { UnregisterPaletteItem(this); }

void TCommandMenuControl::RefreshPaletteItem() {
  TMenuCObj* menu = MenuObject();
  if (!menu) return;
  // Updating the states may move the menu's current cell, so the old one is noted first, and the
  // control is given a new item only if the cell really changed.
  const std::int16_t before = menu->CurrentCell();
  menu->UpdateCellStates();
  if (menu->CurrentCell() != before) SetCurrentItem(menu->CurrentCell(), true);
}

void TCommandMenuControl::UpdatePaletteItem(std::int16_t) {
  // The images go first, so that a redraw caused by the refresh cannot show faces made with the
  // old colours. The argument is not used.
  DisposeImages();
  RefreshPaletteItem();
}

void TCommandMenuControl::DoPostCreate() {
  TpelMenuControl::DoPostCreate();
  fw::TWindow* window = GetWindow();
  // Told by the class name of the window, so it is worked out only after creation; a control
  // without a window counts as not in the tool bar.
  inToolBar = window && window->GetClassName() == "TToolBarWindow";
}

// The base class decides the result; the hint is an addition that never changes it.
bool TCommandMenuControl::DoSetCursor(const fw::VPoint& where) {
  const bool handled = TpelMenuControl::DoSetCursor(where);
  TMenuCObj* menu = MenuObject();
  if (!menu) return handled;
  const tb::Point p{S16(where.v), S16(where.h)};
  tb::Rect cellRect;
  std::int16_t cell = menu->FindCellAt(p, &cellRect);
  // Between cells, or outside them, the hint falls back to that of the current cell, which is the
  // one the closed control shows.
  if (!cell) cell = menu->CurrentCell();
  const std::int32_t command = menu->CommandForCell(cell);
  const MenuObjectServices& s = GetMenuObjectServices();
  std::string hint;
  // Both service callbacks are optional. Without a hint text neither the status line nor the help
  // balloon is touched, while a missing showStatus still lets the balloon appear.
  if (command && s.hintText && s.hintText(command, hint)) {
    if (s.showStatus) s.showStatus(hint);
    DrawHelpBalloonForView(this, static_cast<std::int16_t>(command), tb::Str255(hint), tb::Rect{});
  }
  return handled;
}
