/*
 * Builds, measures, draws, copies and restyles text blocks, fixed-size elements that each name a
 * separate text-edit record by its id. Two clicks give the first point and the width point.
 * ComputeElementBounds wraps the text to the distance between them, takes the height from the
 * lines and derives the four frame corners, which drawing uses and the header's box encloses. A
 * change of size, font, face or points must therefore be followed by that call. The element owns
 * its text record, so a copy needs its own and disposal frees it. While inEdit is set, drawing,
 * handles and transforms leave the block alone.
 */
#include "tools2d/text_block_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/angle_helpers.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "document/element_index.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "geometry/intersection_snap.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/textedit/textedit.h"
#include "tools/tool_flags.h"
#include "tools2d/kind_operations.h"
#include "tools2d/text_block_editing.h"

ORB_FW_DEFINE_CLASS(TTextTool, TNotExtudeTool)

TextBlockElement* TextBlockRecord(tb::Handle element) {
  // The exact size is the only sign of a text block, so callers test for null before they use the
  // result. The pointer leads into the handle's block and is taken again after calls that may move
  // it.
  if (tb::GetHandleSize(element) != kTextBlockRecordSize) return nullptr;
  return tb::DerefAs<TextBlockElement>(element);
}

tb::TEHandle TextBlockTextRecord(tb::Handle element) {
  // An id of 0 stands for a block with no text yet, and gives the same answer as an element of
  // another size.
  const TextBlockElement* r = TextBlockRecord(element);
  if (!r || r->textRecord == 0) return tb::kNoHandle;
  return tb::TEHandle(r->textRecord);
}

// Returns a copy of the characters as they are held, without converting their encoding. A block
// with no record or no characters gives an empty string.
std::string TTextTool::TextCharacters(tb::Handle element) const {
  const tb::TEHandle te = TextBlockTextRecord(element);
  const tb::TERec* rec = te ? tb::TERecOf(te) : nullptr;
  if (!rec || !rec->hText || rec->teLength <= 0) return {};
  return std::string(reinterpret_cast<const char*>(tb::Deref(rec->hText)),
                     static_cast<std::size_t>(rec->teLength));
}

namespace {

// Point sizes are screen units at the drawing's own scale: these convert
// between them and world units whatever the zoom.
double PointsToWorld(const TLayOut& layout, double points) {
  // With 0.5 units per pixel and a drawing scale of 100, 12 points are 600 world units, and
  // WorldToPoints turns 600 back into 12.
  return points * layout.unitsPerPixelSecond * layout.drawingScale;
}
double WorldToPoints(const TLayOut& layout, double length) {
  const double unit = layout.unitsPerPixelSecond * layout.drawingScale;
  // A layout with no scale yields 0 instead of a division by zero.
  return unit != 0 ? length / unit : 0;
}

RealPair Pair(const Point2DRecord& p) { return {p.first, p.second}; }

// Cuts towards zero and then limits to the 16-bit range: 12.9 gives 12, -3.7 gives -3 and 40000
// gives 32767. The limit has to come before the cast, which is undefined for a double outside the
// range.
std::int16_t Truncated(double x) {
  return static_cast<std::int16_t>(std::clamp(std::trunc(x), -32768.0, 32767.0));
}

// A text holds at most 32767 characters, so this end covers any text. Style changes work on the
// selection, which is why ApplyTransform calls this first.
void SelectAll(tb::TEHandle te) { tb::TESetSelect(0, 32767, te); }

}  // namespace

// Code 1 gives bit value 1, code 3 gives 4 and code 7 gives 64. Codes outside 1 to 7 give 0, which
// is no style bit.
std::uint8_t StyleBitForCode(std::int32_t code) {
  return code >= 1 && code <= 7 ? static_cast<std::uint8_t>(1u << (code - 1)) : 0;
}

void AttachTextRecordToView(TTool&, tb::TEHandle record) {
  // Measures and line breaks are the same in every port here, and a
  // drawing view's port goes away with its window while the element stays:
  // the record keeps the screen port, which lives as long as the program.
  // Drawing hands the record the port it draws into for that time.
  if (tb::TERec* te = tb::TERecOf(record)) te->inPort = tb::GetScreenPort();
}

// ---- Settings and the tool's clicks ----------------------------------------------------

void TTextTool::InitDefaults() {
  // The base class goes first, so that the values below replace its own.
  TTool::InitDefaults();
  // A block takes exactly two points, and BuildResult returns none with fewer.
  capacity = 2;
  minimumPoints = 2;
  completionCode = 3;
  clickedCount = 0;
  showMeasurement = 0;
  // As for the one-line text: a rebuilt block would be empty, so Undo of a
  // new block offers no Redo.
  redoable = 0;
}

// A first click that lands on an existing block opens that block. It returns 0 without reaching
// the base class, so no new block is begun. Other clicks go to the base class as points.
std::int16_t TTextTool::AddClickPoint(tb::Point& viewPoint) {
  if (clickedCount == 0 && layout && layerHandler && layerHandler->list2D) {
    layerHandler->RecomputeAllBounds(true, false, toolHandler ? toolHandler->boundsMode : 0);
    if (layout->view) layout->view->InvalidateVisible();
    const RealPair w = layout->LayOutScreenToWorldPoint(viewPoint);
    PickRecord pick;
    ClearPickRecord(pick);
    pick.pickPoint[0] = w.first;
    pick.pickPoint[1] = w.second;
    TLayerG& list = *layerHandler->list2D;
    // The list keeps its own place in a walk, so the state is saved and put back for a walk that
    // may be under way around this one.
    const TLayerG::IterationState saved = list.SaveIteration();
    list.ObjectListBeginIteration();
    tb::Handle hit, h;
    while (list.ObjectListNextVisible(&h)) {
      // The loop does not stop at the first hit: where blocks overlap, the last one in list order
      // is opened.
      if (ToolOfElement(h) == this && HitTest(h, pick)) hit = h;
    }
    list.RestoreIteration(saved);
    if (hit) {
      OpenElementProperties(hit, viewPoint);
      return 0;
    }
  }
  return TTool::AddClickPoint(viewPoint);
}

// The base class handles a count of 0; a count of 1 shows the rectangle spanned by the two points,
// and any other count draws nothing.
void TTextTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                    std::uint8_t& shown, std::uint8_t& drawn, std::int16_t mode) {
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  if (count != 1) return;
  drawn = 1;
  // QuickDraw leaves out a rectangle's bottom and right edges, hence the 1 added to each. Corners
  // at 10 and 30 give sides 10 and 31, so the pixel at 30 is covered, and two equal points still
  // make a visible dot.
  const tb::Rect r{std::min(from.v, to.v), std::min(from.h, to.h),
                   static_cast<std::int16_t>(std::max(from.v, to.v) + 1),
                   static_cast<std::int16_t>(std::max(from.h, to.h) + 1)};
  tb::FrameRect(&r);
}

void TTextTool::OpenElementProperties(tb::Handle element, tb::Point viewPoint) {
  OpenTextBlockEditor(*this, element, &viewPoint);
}

// Makes the element from the two points, without a text record and without height. A block made by
// hand is then offered to the editor, which can set the handle to none, so the result may be none
// even after a successful build.
tb::Handle TTextTool::BuildResult() {
  const ToolPoint* points = Points();
  if (!points || clickedCount < 2) return tb::kNoHandle;
  tb::OwnedHandle block(tb::NewHandleClear(kTextBlockRecordSize));
  tb::FailNIL(block.get());
  InitElementStyle(block.get());
  // Built by code (given points, an import): no editor, the points as given.
  const bool byHand = !gNonInteractiveBuild && !NonInteractiveFlag;
  ToolPoint first = points[0], second = points[1];
  // Clicks at v 10, h 5 and v 40, h 90 give a second point of v 10, h 90. Points given by code
  // keep their slope.
  if (byHand) second.v = first.v;  // the lines run along y
  TextBlockElement* r = TextBlockRecord(block.get());
  r->header.pointCount = 2;
  r->frameWidth = 0;
  r->frameHeight = 0;
  r->textRecord = 0;
  r->firstPoint = Point2DRecord{first.v, first.h, 0};
  r->widthPoint = Point2DRecord{second.v, second.h, 0};
  r->thirdPoint = Point2DRecord{0, 0, 0};
  // The frame starts flat, with corners 2 and 3 lying on 1 and 0; ComputeElementBounds spreads
  // them once there is a height.
  r->frame[0] = r->firstPoint;
  r->frame[1] = r->widthPoint;
  r->frame[2] = r->widthPoint;
  r->frame[3] = r->firstPoint;
  r->justification = toolHandler ? toolHandler->textJustification : 0;
  r->angle = 0;
  r->inEdit = 0;
  // The guard lets go before the editor gets the element, since the editor may dispose it and the
  // guard would free it again.
  tb::Handle element = block.release();
  if (byHand) BeginNewTextBlockEdit(*this, &element);
  return element;
}

// ---- Records ------------------------------------------------------------------------------

std::int32_t TTextTool::ElementHandleSize(std::int32_t, std::int32_t, std::int32_t) const {
  // The size does not depend on the arguments, because the text lives in its own record and not in
  // the element.
  return kTextBlockRecordSize;
}

bool TTextTool::IsValidElement(tb::Handle element) const {
  return element && tb::GetHandleSize(element) == kTextBlockRecordSize;
}

bool TTextTool::StoredSizeFits(tb::Handle element, bool) const {
  return tb::GetHandleSize(element) == kTextBlockRecordSize;
}

// A record id means something only in the run that made it. Left in a stored element it could name
// another block's record, which DisposeElement would then free.
void TTextTool::ClearStoredHandles(tb::Handle element) {
  TTool::ClearStoredHandles(element);
  if (TextBlockElement* r = TextBlockRecord(element)) r->textRecord = 0;
}

// Covers only the element itself; ReadExtraHandle swaps the text record's data as it reads it.
void TTextTool::SwapElementByteOrder(tb::Handle element) {
  if (TextBlockRecord(element)) SwapTextBlockElement(tb::Deref(element));
}

// On success *element is the copy, with its own text record. The source is remembered first,
// because the base class puts the copy in the same variable.
void TTextTool::DuplicateElement(tb::Handle* element) {
  if (!element || !*element) return;
  const tb::Handle source = *element;
  const tb::TEHandle sourceText = TextBlockTextRecord(source);
  TTool::DuplicateElement(element);
  tb::Handle copy = *element;
  // Until the copy has a record of its own it must never free the source's.
  if (TextBlockElement* r = TextBlockRecord(copy)) r->textRecord = 0;
  if (!sourceText) return;
  // If the text cannot be copied, the new element is dropped and the caller gets the source back.
  // The copy's id is 0 by then, so the base class's disposal is enough.
  tb::OnFailure dropCopy([&] {
    TTool::DisposeElement(&copy);
    *element = source;
  });
  const tb::TEHandle text = CopyTextRecord(sourceText);
  TextBlockRecord(copy)->textRecord = text.id;
  TextBlockRecord(copy)->justification = TextBlockRecord(source)->justification;
  AttachTextRecordToView(*this, text);
}

void TTextTool::DisposeElement(tb::Handle* element) {
  if (!element || !*element) return;
  // The text record is freed first, while the element that holds its id still exists.
  if (TextBlockElement* r = TextBlockRecord(*element)) {
    tb::TEDispose(tb::TEHandle(r->textRecord));
    r->textRecord = 0;
  }
  TTool::DisposeElement(element);
}

// ---- Frame and bounds ------------------------------------------------------------------

void TTextTool::ComputeElementBounds(tb::Handle element) {
  TextBlockElement* r = TextBlockRecord(element);
  // Without a layout there is no scale between points and world units, so the base class does what
  // it can.
  if (!r || !layout) {
    TTool::ComputeElementBounds(element);
    return;
  }
  NoteElementsChanged();  // the element indexes take the new bounds
  const tb::TEHandle te = TextBlockTextRecord(element);
  std::int16_t wmin = 0, lineHeight = 0;
  // The narrowest width allowed comes from the text itself; with no record it stays 0.
  if (te) MeasureStyledTextLines(te, &wmin, &lineHeight);
  const double minWidth = PointsToWorld(*layout, wmin);
  const double maxWidth = PointsToWorld(*layout, kTextBlockMaxWidth);
  r = TextBlockRecord(element);
  Point2DRecord& first = r->firstPoint;
  Point2DRecord& width = r->widthPoint;
  const double sign2 = layout->secondAxisSign < 0 ? -1.0 : 1.0;
  // Coinciding points give no direction, so the width point moves along the second axis: from (10,
  // 20) with a least width of 4 and a negative sign it goes to (10, 16).
  if (first.first == width.first && first.second == width.second)
    width.second = first.second + sign2 * minWidth;
  double ev = width.first - first.first, eh = width.second - first.second;
  double length = std::hypot(ev, eh);
  if (length > 0) {
    ev /= length;
    eh /= length;
  } else {
    // No direction (no text to measure either): the lines would run along y.
    ev = 0;
    eh = sign2;
  }
  // The limits move only the width point and keep its direction. From (0, 0), a width point at (0,
  // 3) with a least width of 5 moves to (0, 5).
  if (length < minWidth) {
    width.first = first.first + minWidth * ev;
    width.second = first.second + minWidth * eh;
    width.flag = 0;
    length = minWidth;
  } else if (length > maxWidth) {
    width.first = first.first + maxWidth * ev;
    width.second = first.second + maxWidth * eh;
    length = maxWidth;
  }
  const std::int32_t widthPx =
      static_cast<std::int32_t>(std::lround(WorldToPoints(*layout, length)));
  std::int32_t heightPx = 0;
  if (te) {
    tb::TERec* t = tb::TERecOf(te);
    // The 30000 leaves room for the lines while they are broken; the true height replaces it
    // below. At least 6 pixels of width are kept even for a shorter block.
    const tb::Rect rect{0, 0, 30000, static_cast<std::int16_t>(std::max(widthPx, 6))};
    t->viewRect = rect;
    t->destRect = rect;
    AttachTextRecordToView(*this, te);
    tb::TECalText(te);
    heightPx = tb::TEGetHeight(32767, 0, te);
    t = tb::TERecOf(te);
    // The bottom is cut to the measured height and held within the 16 bits of a rectangle's side.
    t->viewRect.bottom = t->destRect.bottom =
        static_cast<std::int16_t>(std::min<std::int32_t>(t->viewRect.top + heightPx, 32767));
  }
  r = TextBlockRecord(element);
  r->frameHeight = PointsToWorld(*layout, heightPx);
  r->frameWidth = length;
  // Chooses the side of the first line on which the block lies. Take points (0, 0) and (0, 100)
  // with a height of 30: axis signs that are equal put the far corners at 30 on the first axis,
  // opposite signs put them at -30.
  const double s = -double(layout->firstAxisSign) * double(layout->secondAxisSign) < 0 ? -1.0 : 1.0;
  // This is the width direction turned by a right angle; scaled to the height it leads from the
  // first line to the opposite edge.
  double hv = r->firstPoint.second - r->widthPoint.second;
  double hh = r->widthPoint.first - r->firstPoint.first;
  const double hl = std::hypot(hv, hh);
  if (hl > 0) {
    hv *= s * r->frameHeight / hl;
    hh *= s * r->frameHeight / hl;
  } else {
    // With no width there is no direction to turn, and the frame collapses onto its two points.
    hv = hh = 0;
  }
  // Sets the coordinates only and leaves the corner's flag as it is.
  auto setCorner = [](Point2DRecord& corner, double v, double h) {
    corner.first = v;
    corner.second = h;
  };
  setCorner(r->frame[0], r->firstPoint.first, r->firstPoint.second);
  setCorner(r->frame[1], r->widthPoint.first, r->widthPoint.second);
  setCorner(r->frame[2], r->widthPoint.first + hv, r->widthPoint.second + hh);
  setCorner(r->frame[3], r->firstPoint.first + hv, r->firstPoint.second + hh);
  double box[4];
  VertexListBounds(r->frame, 4, box);
  r->header.minV = box[0];
  r->header.minH = box[1];
  r->header.maxV = box[2];
  r->header.maxH = box[3];
}

// Either the text is scaled and the points stay, or the text stays and the points are drawn in by
// the factor. With a factor of 2, a width point 100 from the first point ends 50 from it. A factor
// of 0 leaves the points alone, since it would divide by zero.
void TTextTool::RescaleElement(tb::Handle element, double factor, bool rescale) {
  TextBlockElement* r = TextBlockRecord(element);
  if (!r) return;
  if (rescale) {
    if (const tb::TEHandle te = TextBlockTextRecord(element)) ScaleShapeHandle(te, factor, false);
  } else if (factor != 0) {
    for (Point2DRecord* p : {&r->widthPoint, &r->thirdPoint}) {
      p->first = r->firstPoint.first + (p->first - r->firstPoint.first) / factor;
      p->second = r->firstPoint.second + (p->second - r->firstPoint.second) / factor;
    }
  }
  ComputeElementBounds(element);
}

// Widens the range that the caller passes in, so one pair of variables can gather several
// elements; they must start with usable values. When it returns false they are unchanged.
bool TTextTool::TextSizeRange(tb::Handle element, std::int16_t& smallest,
                              std::int16_t& largest) const {
  const tb::TEHandle te = TextBlockTextRecord(element);
  const tb::TERec* t = tb::TERecOf(te);
  if (!t || !tb::IsValidHandle(t->hStyle)) return false;
  const auto* sr = tb::DerefAs<tb::TEStyleRec>(t->hStyle);
  const tb::Handle table = sr->styleTab;
  if (!tb::IsValidHandle(table)) return false;
  const std::int32_t styles = tb::GetHandleSize(table) / std::int32_t(sizeof(tb::STElement));
  bool looked = false;
  // The memory form counts the runs without the entry that ends them.
  for (std::int16_t i = 0; i < sr->nRuns; ++i) {
    // The sizes are reached through the runs, so a table entry that no run uses does not count. An
    // index outside the table is passed over.
    const std::int16_t index = sr->runs[i].styleIndex;
    if (index < 0 || index >= styles) continue;
    const std::int16_t size = tb::DerefAs<tb::STElement>(table)[index].stSize;
    smallest = std::min(smallest, size);
    largest = std::max(largest, size);
    looked = true;
  }
  return looked;
}

bool TTextTool::IsTextBlock(tb::Handle element, std::int16_t* smallest,
                            std::int16_t* largest) const {
  // Either pointer may be null. The start values lie outside normal sizes, so the first run
  // replaces both: runs of 12 and 18 give 12 and 18. The answer is true only if a run's size was
  // found, so a block without styled text gives false.
  std::int16_t s = smallest ? *smallest : 30000, l = largest ? *largest : -30000;
  const bool found = TextSizeRange(element, s, l);
  if (smallest) *smallest = s;
  if (largest) *largest = l;
  return found;
}

// ---- Drawing -------------------------------------------------------------------------------

void TTextTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  TextBlockElement* r = TextBlockRecord(element);
  const tb::TEHandle te = TextBlockTextRecord(element);
  if (!r || r->inEdit || !te || !layout || !drawingContext) return;
  TVQuickDraw& qd = *drawingContext;
  // A text drawn twice in exclusive-or mode erases itself, so the text has to follow the pen when
  // the port is in that mode.
  tb::TERecOf(te)->txMode = tb::GetQDPort()->pnMode == tb::patXor ? tb::srcXor : tb::srcOr;

  RealPair p[4];
  for (int i = 0; i < 4; ++i) p[i] = layout->LayOutWorldToScreenPointF(Pair(r->frame[i]));
  auto t = [](double x) { return std::trunc(x); };
  // The sign tells which way the frame turns on screen. With corners at v, h of (0, 0), (0, 100)
  // and (30, 100) it is 3000, and the text starts at corner 0. Mirrored to h -100 it is -3000, and
  // the text starts at corner 1, again the left end.
  const double c = t(p[0].second - p[1].second) * t(p[1].first - p[2].first) -
                   t(p[0].first - p[1].first) * t(p[1].second - p[2].second);

  std::int16_t fill = r->header.fillPattern;
  // Local copies let GetObjectDrawColours put in other colours for this drawing without touching
  // the element.
  tb::RGBColor penColour = r->header.penColour, fillColour = r->header.fillColour;
  const bool replaced = GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  if (fill > 0 && qd.fillsEnabled) {
    PointListScope outline;
    PointVH* points = outline->Points();
    for (int i = 0; i < 4; ++i) points[i] = PointVH{p[i].first, p[i].second};
    // The fifth point repeats the first to close the outline.
    points[4] = points[0];
    outline->count = 5;
    ComputeBounds(outline.get());
    tb::RGBForeColor(&fillColour);
    qd.FillPath(outline.get(), nullptr, fill);
  }

  r = TextBlockRecord(element);
  const Point2DRecord& c1 = r->frame[0];
  const Point2DRecord& c2 = r->frame[1];
  RealPair origin;
  double u, w;
  if (c >= 0) {
    origin = p[0];
    u = c1.second - c2.second;
    w = c1.first - c2.first;
  } else {
    origin = p[1];
    // Starting from the other corner, the direction is reversed as well, so that the text does not
    // run out of the frame.
    u = c2.second - c1.second;
    w = c2.first - c1.first;
  }
  const double phi = VectorAngle(&u, &w) * 180.0 / 3.14159265358979323846;
  const double dv = p[3].first - p[0].first, dh = p[3].second - p[0].second;
  const double side = std::hypot(dv, dh);
  if (side > 0) {
    // Moves the start by one pixel from the first line towards the opposite edge. With corner 3
    // straight below corner 0, only the vertical position grows, by 1. A frame without height has
    // no such direction and is left as it is.
    origin.first += dv / side;
    origin.second += dh / side;
  }
  // Drawing also stores the angle in the element, so the field holds the value from the last time
  // it was drawn.
  r->angle = static_cast<float>(layout->secondAxisSign == -1 ? phi : phi - 180.0);
  tb::RGBForeColor(&penColour);
  const tb::Rect bounds = layout->LayOutWorldToScreenRect(ElementBounds(r->header));
  // As the axes may run against the screen, the sides are put in order before they serve as a
  // clip.
  const tb::Rect clip{std::min(bounds.top, bounds.bottom), std::min(bounds.left, bounds.right),
                      std::max(bounds.top, bounds.bottom), std::max(bounds.left, bounds.right)};
  std::int32_t numerator = 0, denominator = 0;
  if (!TextBlockScaleRatio(*layout, numerator, denominator)) return;
  qd.DrawTextBlock(origin.second, origin.first, r->angle, te, clip, numerator, denominator,
                   replaced ? &penColour : nullptr);
}

// Expresses the scale as a whole-number fraction with about three digits. A ratio of 2.5 gives 250
// / 100, 12.34 gives 123 / 10 and 0.05 gives 50 / 1000. It returns false when either scale is 0,
// and the caller then draws no text.
bool TextBlockScaleRatio(const TLayOut& layout, std::int32_t& numerator,
                         std::int32_t& denominator) {
  const double reference = LayOutReferenceScale(layout);
  const double a = std::fabs(reference * layout.drawingScale);
  const double v = std::fabs(layout.viewScale);
  // Written with a negation so that a value that is not a number is turned away as well.
  if (!(a > 0) || !(v > 0)) return false;
  const double q = a / v;
  const double k = std::trunc(std::log10(q));
  const double m = std::pow(10.0, 2.0 - k);
  if (std::lround(m) >= 1) {
    numerator = static_cast<std::int32_t>(std::lround(q * m));
    denominator = static_cast<std::int32_t>(std::lround(m));
  } else {
    // From a thousandfold enlargement on the three digits need no
    // denominator below 1 (rounded, it would be 0 and draw nothing).
    numerator = static_cast<std::int32_t>(std::min(std::lround(q), 0x7FFFFFFFL));
    denominator = 1;
  }
  return numerator > 0;
}

void TTextTool::DrawHandles(tb::Handle element) {
  const TextBlockElement* r = TextBlockRecord(element);
  // Handles are held back while the block is being edited, in step with DrawElement.
  if (r && r->inEdit) return;
  TTool::DrawHandles(element);
}

// ---- Picking, styles, edits ---------------------------------------------------------------

bool TTextTool::HitTest(tb::Handle element, PickRecord& record) {
  return TextBlockRecord(element) && PointInElementPolygon(element, 4, 7, record.pickPoint);
}

// Without a text block the answer is the tool's own style. For a block with no text only the
// justification is filled in, and the other fields keep what the caller put there.
void TTextTool::GetTextStyle(tb::Handle element, TextStyleRecord& out) const {
  const TextBlockElement* r = element ? TextBlockRecord(element) : nullptr;
  if (!r) {
    TTool::GetTextStyle(out);
    return;
  }
  out.justification = r->justification;
  if (const tb::TEHandle te = TextBlockTextRecord(element)) {
    tb::TextStyle style;
    std::int16_t height = 0, ascent = 0;
    // Only the style at the start of the selection is reported, so a block of mixed styles answers
    // for one place. ApplyTransform leaves the selection at 0, which makes that the first
    // character.
    tb::TEGetStyle(tb::TERecOf(te)->selStart, &style, &height, &ascent, te);
    out.size = style.tsSize;
    out.style = style.tsFace;
    out.font = style.tsFont;
  }
}

bool TTextTool::RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                                    std::int16_t newIndex, const tb::RGBColor* colour) {
  if (table == 3 || table == 4 || table == 5) return false;
  return TTool::RemapAttributeIndex(element, table, oldIndex, newIndex, colour);
}

void TTextTool::ExportElementText(std::int16_t, tb::Handle, bool) {}

// Returns true once the block has been changed. A block that is being edited or has no text is
// refused before anything happens. The before call comes just ahead of the first change, so the
// caller can still record the old state and is not called for a refusal made here.
bool TTextTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                               BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  TextBlockElement* r = TextBlockRecord(*element);
  if (!r || r->inEdit) return false;
  const tb::TEHandle te = TextBlockTextRecord(*element);
  if (!te) return false;
  // A negative code is treated like its positive twin.
  const std::int16_t code = static_cast<std::int16_t>(std::abs(record.code));
  switch (code) {
    case 7: {
      if (before) before(*element, userData);
      tb::TextStyle style;
      if (toolHandler) style.tsColor = toolHandler->penColour;
      SelectAll(te);
      tb::TESetStyle(tb::doColor, &style, false, te);
      // The selection is collapsed again so that no text stays marked. Colour does not affect the
      // measures, so the bounds are not computed anew.
      tb::TESetSelect(0, 0, te);
      return true;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 18:
    case 34:
      // These codes are answered here so that they do not reach the base class through the default
      // case.
      return false;
    case 27:
    case 28:
    case 29:
    case 30: {
      if (before) before(*element, userData);
      const double t = std::trunc(record.parameter);
      // The parameter is a real number, but sizes, fonts, faces and justifications are whole: 12.7
      // becomes 12.
      const std::int16_t value = Truncated(t);
      tb::TextStyle style;
      SelectAll(te);
      if (code == 27) {
        style.tsSize = value;
        tb::TESetStyle(tb::doSize, &style, false, te);
      } else if (code == 28) {
        style.tsFont = value;
        tb::TESetStyle(tb::doFont, &style, false, te);
      } else if (code == 29) {
        // Zero clears all face bits by replacing them. Any other value toggles one bit, so code 3
        // switches the bit of value 4 on, and asking for it again on the same text switches it
        // off.
        if (value == 0) {
          style.tsFace = 0;
          tb::TESetStyle(tb::doFace | tb::doReplaceFace, &style, false, te);
        } else {
          style.tsFace = StyleBitForCode(value);
          tb::TESetStyle(tb::doFace | tb::doToggle, &style, false, te);
        }
      } else {
        // The justification is kept in both places: the text record uses it to lay out the lines,
        // and ReadExtraHandle sets the record's alignment from the element's value.
        TextBlockRecord(*element)->justification = value;
        tb::TESetAlignment(value, te);
      }
      tb::TESetSelect(0, 0, te);
      // A new size, font or face changes the widths of the characters, so the lines are broken
      // again and the frame takes the new height.
      ComputeElementBounds(*element);
      return true;
    }
    default:
      return TNotExtudeTool::ApplyTransform(element, record, before, userData);
  }
}
