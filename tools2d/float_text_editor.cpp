/*
 * Edits the text of text blocks by lending an element's text record to a view. The floating editor
 * opens over the drawing: it takes the record out of the element, scales it to the zoom, lays its
 * frame over the block and marks the element as in edit. Ending the edit reverses the scale, gives
 * the record back, recomputes the bounds and removes a block left empty. While an edit is open the
 * element's own record id is 0, so the view is its one holder. The second view does the same on
 * activation and deactivation, without scaling.
 */
#include "tools2d/float_text_editor.h"

#include <algorithm>
#include <cmath>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "core/stream_stack.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/text_style_palette.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "platform/textedit/textedit.h"
#include "tools2d/text_block_editing.h"
#include "tools2d/text_block_tool.h"

ORB_FW_DEFINE_CLASS(TFloatTEView, TTEView)
ORB_FW_DEFINE_CLASS(TMyTEView, TTEView)

namespace {

constexpr std::int16_t kMessagesListId = 162;
constexpr std::int16_t kTextTooSmallMessage = 160;
constexpr std::int16_t kTextTooLargeMessage = 161;
const fw::IDType kFloatingEditorId = fw::MakeID("TFTV");

void Alert(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kMessagesListId, item);
  AlertOk(text);
}

// Drops the fraction and limits the result to 16 bits before the cast, which would be undefined
// for larger values: −3.7 gives −3 and 40000 gives 32767.
std::int16_t Truncated(double x) {
  return static_cast<std::int16_t>(std::clamp(std::trunc(x), -32768.0, 32767.0));
}

// Orders the edges, so that heights and widths taken from the result are not negative even if a
// reversed axis swapped the corners.
tb::Rect Normalized(const tb::Rect& r) {
  return {std::min(r.top, r.bottom), std::min(r.left, r.right), std::max(r.top, r.bottom),
          std::max(r.left, r.right)};
}

// The fraction of the way along a→b of the foot of p (0 when a = b).
double Fraction(const Point2DRecord& a, const Point2DRecord& b, const RealPair& p) {
  // The dot product with a→b divided by its squared length: a = (0, 0), b = (0, 10), p = (3, 4)
  // gives 40 / 100 = 0.4. The result is not limited to 0..1, so a point beyond an end gives a
  // value outside it.
  const double dv = b.first - a.first, dh = b.second - a.second;
  const double l2 = dv * dv + dh * dh;
  return l2 > 0 ? ((p.first - a.first) * dv + (p.second - a.second) * dh) / l2 : 0;
}

fw::TView* DrawingViewOf(TLayOut* layout) {
  return layout ? dynamic_cast<fw::TView*>(layout->view) : nullptr;
}

}  // namespace

TFloatTEView* FindFloatingEditor(TLayOut* layout) {
  fw::TView* view = DrawingViewOf(layout);
  return view ? dynamic_cast<TFloatTEView*>(view->FindSubviewById(kFloatingEditorId)) : nullptr;
}

// Sets where EndEditing moves the finished block; a null anchor cancels the move. Call it after
// BeginEditing, which resets the mode to 0.
void SetTextFrameRect(TFloatTEView& editor, const double* anchor, std::int16_t mode) {
  if (!anchor) {
    editor.anchorMode = 0;
    return;
  }
  editor.anchor[0] = anchor[0];
  editor.anchor[1] = anchor[1];
  editor.anchorMode = mode;
}

TFloatTEView::~TFloatTEView() {
  // An edit still open when the view goes gives the element its text back.
  if (editing_ && element && TextBlockRecord(element)) {
    tb::TEHandle te = ReleaseTE();
    // The editor holds the text at screen size, the element at its own size, so the zoom is taken
    // out before the record goes back.
    if (tb::TERecOf(te)) ScaleShapeHandle(te, 1.0 / ratio_, true);
    TextBlockRecord(element)->textRecord = te.id;
    TextBlockRecord(element)->inEdit = 0;
  }
}

TLayOut* TFloatTEView::Layout() const { return tool ? tool->layout : nullptr; }

void TFloatTEView::BeginEditing(tb::Handle* elementHandle, const tb::Point* click) {
  if (!elementHandle || !*elementHandle) return;
  // The editor holds one text record at a time, and `element`, `tool` and `ratio_` are about to be
  // overwritten, so an open edit must be finished with its old values first.
  if (editing_) EndEditing();
  element = *elementHandle;
  tool = ToolOfElement(element);
  TLayOut* layout = Layout();
  TToolHandler* handler = tool ? tool->toolHandler : nullptr;
  if (!layout || !handler || !TextBlockRecord(element)) return;
  ratio_ = layout->LayOutZoomFactor();
  anchorMode = 0;
  const bool isNew = !TextBlockTextRecord(element);
  TextBlockElement* r = TextBlockRecord(element);
  // Two different points mean the block has a width of its own: the text wraps in it and the width
  // stays fixed. With equal points the width follows the text.
  const bool extent =
      r->firstPoint.first != r->widthPoint.first || r->firstPoint.second != r->widthPoint.second;

  // The size limits: a new block is checked at the size the text style
  // palette's size control shows (the tool handler's current size without
  // a palette), a block with text at its smallest and largest sizes.
  double shown = handler->textSize;
  if (std::int16_t paletteSize = 0;
      GetTextStylePalette() && GetTextStylePalette()->ShownTextSize(paletteSize))
    shown = paletteSize;
  // These stay in force for a new block, and also when IsTextBlock answers false.
  double smallest = shown, largest = shown;
  if (!isNew) {
    std::int16_t s = 30000, l = -30000;
    if (tool->IsTextBlock(element, &s, &l)) {
      smallest = s;
      largest = l;
    }
  }
  bool refused = false;
  // The limits apply to the size on the screen: 10-point text at zoom 0.5 is 5 and refused,
  // 14-point text at zoom 40 is 560 and refused too. A block with mixed sizes can fail both tests
  // and show both messages.
  if (ratio_ * smallest < 6) {
    Alert(kTextTooSmallMessage);
    refused = true;
  }
  if (ratio_ * largest > 500) {
    Alert(kTextTooLargeMessage);
    refused = true;
  }
  if (refused || (isNew && !GetHTE())) {
    // A new block is disposed; one that stands in the drawing without a
    // text record belongs to the list and stays.
    TLayerG* list = tool->layerHandler ? tool->layerHandler->list2D : nullptr;
    std::int32_t index = -1;
    if (isNew && !(list && list->ObjectListIndexOf(element, &index))) {
      tool->DisposeElement(elementHandle);
      element = tb::kNoHandle;
    }
    // `editing_` is still false, so a later EndEditing does nothing, and a refused block with text
    // still owns its record.
    return;
  }

  if (!isNew) {
    // The record pointer is taken from the handle again after calls that might move the block;
    // keep to this when adding calls between uses of `r`.
    r = TextBlockRecord(element);
    const tb::TEHandle te(r->textRecord);
    r->textRecord = 0;  // the editor holds it for the time of the edit
    AdoptTE(te);
    SetJustification(r->justification, false);
  } else {
    tb::TextStyle style;
    style.tsFont = handler->textFont;
    // A new text typed in a script other than Roman opens in a font that
    // has its glyphs, which becomes the current text font.
    if (std::int16_t font = 0; FontForScript(handler->textFont, &font)) {
      style.tsFont = font;
      handler->textFont = font;
    }
    style.tsFace = handler->textStyle;
    style.tsSize = Truncated(handler->textSize);
    style.tsColor = handler->textColour;
    SetJustification(handler->textJustification, false);
    AdoptTE(tb::kNoHandle);
    SetTextStyle(style, false);
    SetText({}, false);
  }
  if (!GetHTE()) return;

  fw::TWindow* window = GetWindow();
  const tb::RGBColor bg = DrawingBackgroundColour();
  // A black drawing background turns white for the edit; `whitened_` tells EndEditing to set black
  // again.
  whitened_ = window && bg.red == 0 && bg.green == 0 && bg.blue == 0;
  if (whitened_) window->SetBackground(tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});

  const tb::TEHandle te = GetHTE();
  // From here on the text has its screen size: 12 points at zoom 2 is edited as 24. The way back
  // divides by the same `ratio_`, so it must not change while the edit is open.
  ScaleShapeHandle(te, ratio_, true);
  SetWordWrap(extent, false);

  r = TextBlockRecord(element);
  double box[4];
  VertexListBounds(r->frame, 4, box);
  tb::Rect frame =
      Normalized(layout->LayOutWorldToScreenRect(RealRect{box[0], box[1], box[2], box[3]}));
  // Without a click the middle of the block's frame on the screen serves as the anchor.
  const tb::Point anchorPoint =
      click ? *click
            : tb::Point{static_cast<std::int16_t>((frame.top + frame.bottom) / 2),
                        static_cast<std::int16_t>((frame.left + frame.right) / 2)};
  if (isNew) {
    const double current = handler->textSize;
    tb::TextStyle size;
    size.tsSize = ClampScaleFactor(ratio_ * current);
    RedrawText(0, tb::kTEMaxLength, tb::doSize, size, false);
    // The editor is still hidden and cannot lay its text out yet, so the
    // record takes the size itself: what is typed into it has that size.
    tb::TESetStyle(tb::doSize, &size, false, te);
    if (!extent) {
      // A block without a width starts with room for about three text sizes: size 12 at zoom 2
      // adds 72 pixels.
      frame.right = static_cast<std::int16_t>(frame.right + Truncated(ratio_ * current * 3.0));
      tb::FontInfo fi{};
      {
        // The font is measured through the current port, so the port's font, face and size are
        // saved and put back; otherwise later drawing there would use the editor's font.
        tb::GrafPtr port = tb::GetQDPort();
        const std::int16_t font = port->txFont, txSize = port->txSize;
        const tb::Style face = port->txFace;
        tb::TextFont(GetTextStyle().tsFont);
        tb::TextFace(GetTextStyle().tsFace);
        tb::TextSize(Truncated(ratio_ * current));
        tb::GetFontInfo(&fi);
        tb::TextFont(font);
        tb::TextFace(face);
        tb::TextSize(txSize);
      }
      frame.top = static_cast<std::int16_t>(frame.top - fi.ascent - fi.leading);
      frame.bottom = static_cast<std::int16_t>(frame.bottom + fi.descent);
      // The click marks the first baseline: both points move up by the
      // first line's ascent.
      const double shift = -double(layout->firstAxisSign) *
                           layout->LayOutScreenToWorldLength(fi.ascent + fi.leading);
      r = TextBlockRecord(element);
      r->firstPoint.first += shift;
      r->widthPoint.first += shift;
    }
    // Leaves one more text size of height below, for a block with a width as well.
    frame.bottom = static_cast<std::int16_t>(frame.bottom + Truncated(ratio_ * current));
    tb::TERec* t = tb::TERecOf(te);
    // The text rectangles are relative to the view itself, so they start at 0, 0 and take just the
    // size of the frame.
    t->destRect = t->viewRect = tb::Rect{0, 0, static_cast<std::int16_t>(frame.bottom - frame.top),
                                         static_cast<std::int16_t>(frame.right - frame.left)};
  } else {
    // Existing text keeps the size of its scaled layout and is only moved, so that the clicked
    // spot of the block lies under the pointer. The fractions of 0.5 match the frame's middle used
    // when there is no click.
    tb::Rect f = tb::TERecOf(te)->destRect;
    double fh = 0.5, fv = 0.5;
    if (click) {
      const RealPair world = layout->LayOutScreenToWorldPoint(*click);
      r = TextBlockRecord(element);
      // Fractions are taken along the frame's own edges, corner 0 to 1 across and corner 0 to 3
      // down, which also works when the frame is not parallel to the axes.
      fh = Fraction(r->frame[0], r->frame[1], world);
      fv = Fraction(r->frame[0], r->frame[3], world);
    }
    const double anchorV = f.top + fv * (f.bottom - f.top);
    // With a layout from 0 to 200 and fh = 0.25 the anchor is at 50; a click at 300 then shifts
    // the frame by 250, to 250..450.
    const double anchorH = f.left + fh * (f.right - f.left);
    const std::int16_t dv = static_cast<std::int16_t>(std::lround(anchorPoint.v - anchorV) + 1);
    const std::int16_t dh = static_cast<std::int16_t>(std::lround(anchorPoint.h - anchorH));
    frame =
        tb::Rect{static_cast<std::int16_t>(f.top + dv), static_cast<std::int16_t>(f.left + dh),
                 static_cast<std::int16_t>(f.bottom + dv), static_cast<std::int16_t>(f.right + dh)};
  }

  // The width setting also carries `extent` over to EndEditing, which reads it back to decide
  // whether the block's width is fitted to the text.
  SetSizeDeterminer(extent ? fw::SizeDeterminer::kSizeFixed : fw::SizeDeterminer::kSizeVariable,
                    fw::SizeDeterminer::kSizeVariable);
  fw::TView* super = GetSuperView();
  // The frame was computed in port coordinates, while SetFrame gets those of the view that
  // contains the editor.
  const fw::VPoint topLeft =
      super ? super->QDToViewPt({frame.top, frame.left}) : fw::VPoint{frame.top, frame.left};
  const fw::VPoint bottomRight = super ? super->QDToViewPt({frame.bottom, frame.right})
                                       : fw::VPoint{frame.bottom, frame.right};
  SetFrame(fw::VRect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h}, false);

  r = TextBlockRecord(element);
  // Marked before the redraw is requested, so that the redraw finds the block in edit.
  r->inEdit = 1;
  if (tool->layerHandler) tool->layerHandler->RedrawWorldRect(ElementBounds(r->header));
  // The record's justification has the last word, also for a new block, where the tool handler's
  // value was set above.
  SetJustification(r->justification, false);
  SetWordWrap(extent, false);
  if (click && super) {
    // Taking off the frame's corner gives a point inside the editor, from which the caret position
    // follows. Without a click the caret goes behind the last character.
    const fw::VPoint at = super->QDToViewPt(*click) - topLeft;
    const std::int32_t offset = OffsetAt(at);
    SetSelection(offset, offset, false);
  } else {
    SetSelection(GetTextLength(), GetTextLength(), false);
  }
  if (!isNew) {
    // Reopened while the user types in a script other than its text's:
    // what is typed at the caret takes its family's number in that script
    // (the characters already there keep theirs), so it keeps its
    // characters.
    const std::int32_t at = GetSelStart();
    // The character before the caret decides the typing style; at the start of the text the first
    // position is used instead.
    tb::TextStyle typing = GetStyleAt(std::max(at - 1, 0));
    if (const std::int16_t font = FontForTyping(typing.tsFont); font != typing.tsFont) {
      typing.tsFont = font;
      RedrawText(at, at, tb::doFont, typing, false);
    }
  }
  // Set only once the editor holds the scaled text and its frame, past the early returns:
  // EndEditing and the destructor rely on this flag to know that there is a record to give back.
  editing_ = true;
  Show(true, true);
  ViewEnable(true, false);
  TakeTargetRole();
  handler->textEditBusy = 2;
}

void TFloatTEView::EndEditing() {
  if (!editing_) return;
  // Cleared before the work starts, so that a call arriving in the middle of it returns at once
  // and does not release the record twice.
  editing_ = false;
  TLayOut* layout = Layout();
  TToolHandler* handler = tool ? tool->toolHandler : nullptr;
  if (fw::TWindow* window = GetWindow(); window && whitened_)
    window->SetBackground(tb::RGBColor{0, 0, 0});
  whitened_ = false;
  SetSelection(0, 0, false);
  if (const tb::TEHandle te = GetHTE()) tb::TEDeactivate(te);
  // A variable width means the block was opened without a width of its own.
  const bool fitToText = GetSizeDeterminer(fw::hSel) == fw::SizeDeterminer::kSizeVariable;
  SetWordWrap(true, false);

  TLayerHandler* store = tool ? tool->layerHandler : nullptr;
  UpdateArea area;
  UpdateAreaInitForView(area, store ? store->ViewIndex() : 1);
  // Adds the place the block had before the edit; the new bounds are added further down, so the
  // redraw covers both.
  if (element) UpdateAreaAddElement(area, element);

  // From here the view no longer owns the text: it must end up in the element or be disposed.
  const tb::TEHandle te = ReleaseTE();
  TextBlockElement* r = element ? TextBlockRecord(element) : nullptr;
  if (r && layout) {
    // The scale is undone before the widest line is measured, so the width below does not depend
    // on the zoom.
    ScaleShapeHandle(te, 1.0 / ratio_, true);
    r = TextBlockRecord(element);
    r->textRecord = te.id;
    r->justification = GetJustification();
    r->inEdit = 0;
    AttachTextRecordToView(*tool, te);
    if (fitToText) {
      // Pixels become drawing units: a widest line of 120 pixels at 0.5 units per pixel and a
      // drawing scale of 10 gives 600. With a negative second axis the width point lies 600 below
      // the first point's coordinate instead of above it.
      const double w = tb::TEWidestLine(te) * layout->unitsPerPixelSecond * layout->drawingScale;
      r->widthPoint.second = r->firstPoint.second + (layout->secondAxisSign < 0 ? -1.0 : 1.0) * w;
    }
    // The anchor move below is worked out from these bounds, so they have to be current first.
    tool->ComputeElementBounds(element);
    if (anchorMode != 0) {
      // Puts the middle of the bounds in v, and their smallest h (mode 1) or largest h (other
      // modes), on the anchor. Bounds v 10..20 and h 0..40 with the anchor (30, 100) move by (15,
      // 100) in mode 1, otherwise by (15, 60).
      const ElementRecord e = *ElementHeader(element);
      const double ax = (e.minV + e.maxV) * 0.5;
      const double ay = anchorMode == 1 ? e.minH : e.maxH;
      TransformRecord move;
      move.code = 1;
      move.v = anchor[0] - ax;
      move.h = anchor[1] - ay;
      tool->TransformVertices(&element, move, nullptr, nullptr);
    }
    anchorMode = 0;
    const bool empty = tb::TERecOf(te)->teLength == 0;
    if (!empty) {
      UpdateAreaAddElement(area, element);
    } else if (store && store->list2D) {
      // An edit that ends empty removes the block; the undo recorder has its
      // state before the edit (or its command, for a new block).
      tb::Handle gone = element;
      // Forgetting the element after its removal keeps the destructor and later calls from using a
      // handle that has left the list.
      if (store->list2D->ObjectListRemove(&gone)) element = tb::kNoHandle;
    }
    if (store) store->InvalidateArea(area);
  } else {
    // Without an element or layout there is nowhere to put the text back, and nothing else owns
    // it.
    tb::TEDispose(te);
  }
  // The view is not destroyed but emptied and hidden, ready for the next BeginEditing.
  SetFrame(fw::VRect{}, false);
  Show(false, false);
  ViewEnable(false, false);
  if (handler) handler->textEditBusy = 0;
  if (fw::TView* super = GetSuperView()) super->TakeTargetRole();
}

std::int16_t TFloatTEView::ValidateBeforeLeaving() {
  // The editor's own command context commits its last command.
  DiscardLastCommand();
  return TTEView::ValidateBeforeLeaving();
}

void TFloatTEView::RunMenuCommand(fw::CommandNumber command) {
  // The open edit is closed first, so the text is back in its element, or an empty block is gone,
  // when the undo command runs.
  if (command == fw::cUndo && editing_) EndEditing();
  TTEView::RunMenuCommand(command);
}

void TFloatTEView::PrepareMenus() {
  TTEView::PrepareMenus();
  TToolHandler* handler = tool ? tool->toolHandler : nullptr;
  if (!handler || !editing_) return;
  // The text style palette shows the style at the selection start, in
  // points; an editor without text shows the style new text gets.
  TextAttributesRecord shown;
  if (GetTextLength() == 0) {
    TextStyleRecord current;
    handler->GetTextStyleOf(tb::kNoHandle, current);
    shown.size = current.size;
    shown.style = current.style;
    shown.font = current.font;
    shown.justification = current.justification;
    shown.colour = current.colour;
  } else {
    const tb::TextStyle style = GetStyleAt(GetSelStart());
    // Takes the zoom out of the editor's size: 24 at ratio 2 shows 12. Fractions are dropped, so
    // 17 at ratio 1.5 shows 11.
    shown.size = Truncated(style.tsSize / ratio_);
    shown.style = style.tsFace;
    shown.font = style.tsFont;
    shown.justification = GetJustification();
    shown.colour = style.tsColor;
  }
  TrackMenuExtent(shown);
}

// ---- Opening from the tool ----------------------------------------------------------------

void OpenTextBlockEditor(TTextTool& tool, tb::Handle element, const tb::Point* viewPoint) {
  TFloatTEView* editor = FindFloatingEditor(tool.layout);
  TLayerHandler* store = tool.layerHandler;
  if (editor && store && store->list2D) {
    TLayerG& list = *store->list2D;
    std::int32_t slot = -1;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (list.ElementAt(i) == element) slot = i;
    // An element that is not in the tool's list is not opened.
    if (slot >= 0) {
      if (TUnDo* undo = store->undo) {
        // The undo state must be recorded before BeginEditing, which takes the text record out of
        // the element; recorded later, the element would have no text.
        undo->Begin(store);
        undo->BeginBatch(kStreamWrite);
        list.forwardCursor = slot + 1;
        undo->RecordElement(element, false);
        undo->EndBatch();
      }
      tb::Handle h = element;
      editor->BeginEditing(&h, viewPoint);
    }
  }
  if (fw::TView* view = DrawingViewOf(tool.layout))
    if (fw::TWindow* window = view->GetWindow()) window->Changed(0, &tool);
}

void BeginNewTextBlockEdit(TTextTool& tool, tb::Handle* element) {
  // The caller's handle pointer is passed on, since a new block refused for its size is disposed
  // through it.
  if (TFloatTEView* editor = FindFloatingEditor(tool.layout))
    editor->BeginEditing(element, nullptr);
}

// ---- TMyTEView -------------------------------------------------------------------------------

void TMyTEView::Activate(bool entering) {
  TTEView::Activate(entering);
  TextBlockElement* r = element ? TextBlockRecord(element) : nullptr;
  TTool* owner = element ? ToolOfElement(element) : nullptr;
  // The view's own layout takes precedence over that of the element's tool.
  TLayOut* l = layout ? layout : owner ? owner->layout : nullptr;
  if (!r || !owner || !l) return;
  if (entering) {
    // A record id of 0 means there is no text to take, for instance while the floating editor
    // holds it.
    if (!r->textRecord) return;
    const tb::TEHandle te(r->textRecord);
    r->textRecord = 0;
    AdoptTE(te);
    // Drawing units per pixel, without the zoom: a frame width of 600 at 0.5 units per pixel and a
    // drawing scale of 10 gives a view 120 pixels wide.
    const double unit = l->unitsPerPixelSecond * l->drawingScale;
    r = TextBlockRecord(element);
    const fw::VCoordinate width = static_cast<fw::VCoordinate>(std::lround(r->frameWidth / unit));
    const fw::VCoordinate height = static_cast<fw::VCoordinate>(std::lround(r->frameHeight / unit));
    const fw::VRect f = GetFrame();
    SetFrame(fw::VRect{f.top, f.left, f.top + height, f.left + width}, false);
    ForceRedraw();
  } else if (HasTE()) {
    CommitToElement();
  }
}

void TMyTEView::CommitToElement() {
  TextBlockElement* r = element ? TextBlockRecord(element) : nullptr;
  TTool* owner = element ? ToolOfElement(element) : nullptr;
  if (!r || !owner || !HasTE()) return;
  UpdateArea area;
  UpdateAreaInitForView(area, owner->layerHandler ? owner->layerHandler->ViewIndex() : 1);
  // The area gets the bounds before and after the new text is measured, so a block that shrinks is
  // also cleared where it stood.
  UpdateAreaAddElement(area, element);
  const tb::TEHandle te = ReleaseTE();
  r = TextBlockRecord(element);
  // Activate left the id at 0; a record given to the element since then is disposed here, because
  // overwriting its id would lose it.
  tb::TEDispose(tb::TEHandle(r->textRecord));
  r->textRecord = te.id;
  AttachTextRecordToView(*owner, te);
  owner->ComputeElementBounds(element);
  UpdateAreaAddElement(area, element);
  if (owner->layerHandler) owner->layerHandler->InvalidateArea(area);
}
