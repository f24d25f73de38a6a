// The publication frame kind (58): building and naming a frame, its outline,
// its hit test and the record operations the reference kind inherits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/text_dialogs.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"
#include "tools/xref_tools.h"

namespace {

// The outline colour frames are drawn in: the colour new layers get.
constexpr tb::RGBColor kDefaultOutlineColour{0, 0, 0};

// Guards of the name check: a check started while one runs answers false,
// and the taken-name alert is never shown twice at once.
int gNameCheckNesting = 0;
bool gNameAlertUp = false;

// With no handler or no document to ask, frames count as shown; only a document whose xrefDisplay
// is 0 hides them. DrawElement and HitTest both ask here, so a hidden frame cannot be picked
// either.
bool ShowFrames(const TTool& tool) {
  const TMainDocument* d = tool.toolHandler ? tool.toolHandler->document : nullptr;
  return !d || d->xrefDisplay != 0;
}

// The part goes through the tool of its own kind, so that whatever it owns goes with it. A handle
// no tool answers for is released as a plain block, and id 0 is ignored.
void DisposeOwned(std::uint32_t id) {
  tb::Handle h(id);
  if (!h) return;
  if (TTool* tool = ToolOfElement(h)) {
    tool->DisposeElement(&h);
  } else {
    tb::DisposeHandle(h);
  }
}

std::int16_t Swap16(std::int16_t v) {
  return static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(v)));
}

// `stored` is a length byte followed by the characters. The length is capped at 31, so a larger
// length byte cannot make the loop run past the characters a name keeps.
bool SameNameIgnoringCase(const std::uint8_t* stored, std::string_view name) {
  const std::size_t n = std::min<std::size_t>(stored[0], 31);
  if (n != name.size()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 127 can give.
    if (std::tolower(stored[1 + i]) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  }
  return true;
}

}  // namespace

ORB_FW_DEFINE_CLASS(TXRefPublishTool, TNotExtudeTool)

TXRefPublishTool::TXRefPublishTool() = default;

void TXRefPublishTool::InitDefaults() {
  TTool::InitDefaults();
  sourceRecord = NamedEntryRecord{};
  spare = 0;
  capacity = 2;
  minimumPoints = 2;
  handleStyle = 3;
  buildEnabled = 0;
}

// A resumed tool keeps its source record. A fresh activation clears it, because BuildResult copies
// it into the next frame.
void TXRefPublishTool::ActivateTool(bool resume, std::int16_t command) {
  TNotExtudeTool::ActivateTool(resume, command);
  if (resume) return;
  sourceRecord = NamedEntryRecord{};
  spare = 0;
}

// Before the first click there is no corner to stretch from, so a cross hair stands in. After it,
// the feedback is the rectangle between the two points.
void TXRefPublishTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                           std::uint8_t& shown, std::uint8_t& drawn,
                                           std::int16_t mode) {
  if (count == 0) {
    if (shown || mode != 0) drawn = DrawCrossHair(to) ? 1 : 0;
    return;
  }
  shown = 1;
  drawn = 1;
  // Min and max let the second corner lie in any direction. QuickDraw leaves the bottom and right
  // edges out of a rectangle, hence the + 1: from v 10, h 40 to v 4, h 20 gives top 4, left 20,
  // bottom 11, right 41.
  const tb::Rect r{std::min(from.v, to.v), std::min(from.h, to.h),
                   std::int16_t(std::max(from.v, to.v) + 1),
                   std::int16_t(std::max(from.h, to.h) + 1)};
  tb::FrameRect(&r);
}

// ---- Record ---------------------------------------------------------------------

bool TXRefPublishTool::IsValidElement(tb::Handle element) const {
  // The size must match exactly, not just suffice. Three points mark the plan form and four the 3D
  // form; both share the one record size.
  const XRefElementRecord* r = XRefRecord(element);
  return r && tb::GetHandleSize(element) == kXRefRecordSize &&
         (r->header.pointCount == 3 || r->header.pointCount == 4);
}

// The same test as IsValidElement for a record as it was stored. The count goes through
// StoredPointCount because the bytes of a foreign record may still be in the other order.
bool TXRefPublishTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  if (tb::GetHandleSize(element) != kXRefRecordSize) return false;
  const std::int16_t n = StoredPointCount(ElementHeader(element)->pointCount, foreign);
  return n == 3 || n == 4;
}

// Parts and source start out empty, so disposing of a half-built record finds no part to free.
void TXRefPublishTool::InitElementStyle(tb::Handle element) {
  TTool::InitElementStyle(element);
  XRefElementRecord* r = XRefRecord(element);
  if (!r) return;
  r->member = 0;
  r->frame = 0;
  r->source = NamedEntryRecord{};
}

// Makes a deep copy: the record, its extra data, then the frame and the member through their own
// tools. The caller's handle is changed only at the end, so after a failure it still names the
// original.
void TXRefPublishTool::DuplicateElement(tb::Handle* element) {
  if (!element || !*element) return;
  const XRefElementRecord* from = XRefRecord(*element);
  const std::uint32_t frame = from ? from->frame : 0;
  const std::uint32_t member = from ? from->member : 0;
  tb::Handle copy = *element;
  // The record alone first: the copy owns nothing until its own parts are in.
  {
    // HandToHand replaces the handle it is given, so it works on a local one, and `copy` changes
    // only once the call has succeeded.
    tb::Handle shell = *element;
    tb::FailOSErr(tb::HandToHand(&shell));
    copy = shell;
  }
  XRefElementRecord* r = XRefRecord(copy);
  // The byte copy still holds the original's part ids. Left in place, they would make freeCopy
  // dispose of the original's parts if a later step failed.
  r->frame = 0;
  r->member = 0;
  r->header.extraData = 0;
  tb::OnFailure freeCopy([&] { DisposeElement(&copy); });
  if (const std::uint32_t extra = ElementHeader(*element)->extraData; extra != 0) {
    tb::Handle dup(extra);
    tb::FailOSErr(tb::HandToHand(&dup));
    ElementHeader(copy)->extraData = dup.id;
  }
  // 570 and 574 are the byte offsets of the frame and member ids in the record. Each new part is
  // stored at once, so a failure in the second frees the first with the copy. A part without a
  // tool is skipped and stays 0 in the copy.
  for (auto [id, slot] : {std::pair{frame, 570}, std::pair{member, 574}}) {
    tb::Handle part(id);
    TTool* tool = ToolOfElement(part);
    if (!tool) continue;
    tool->DuplicateElement(&part);
    std::memcpy(tb::Deref(copy) + slot, &part.id, 4);
  }
  freeCopy.Disarm();
  *element = copy;
}

// The member, the frame and then the record are freed. The ids are zeroed before the parts go, so
// the record never names a part that has already been disposed of.
void TXRefPublishTool::DisposeElement(tb::Handle* element) {
  if (!element || !*element) return;
  if (XRefElementRecord* r = XRefRecord(*element)) {
    const std::uint32_t member = r->member, frame = r->frame;
    r->member = 0;
    r->frame = 0;
    DisposeOwned(member);
    DisposeOwned(frame);
  }
  TTool::DisposeElement(element);
}

// Handle ids read from a file mean nothing in this run; only whether they were zero counts. That
// is kept in storedParts_ as bit 1 for the frame and bit 2 for the member, so both present gives
// 3. AfterReadElement of the reference kind uses it to know which parts follow.
void TXRefPublishTool::ClearStoredHandles(tb::Handle element) {
  TTool::ClearStoredHandles(element);
  XRefElementRecord* r = XRefRecord(element);
  if (!r) return;
  const std::uint8_t parts = std::uint8_t((r->frame != 0 ? 1 : 0) | (r->member != 0 ? 2 : 0));
  r->frame = 0;
  r->member = 0;
  if (parts != 0) {
    storedParts_[element.id] = parts;
  } else {
    // An entry left under a reused handle id would make the reader expect parts that this record
    // does not have.
    storedParts_.erase(element.id);
  }
}

void TXRefPublishTool::SwapElementByteOrder(tb::Handle element) {
  if (tb::GetHandleSize(element) < kXRefRecordSize) return;
  // The header must be flipped first: the point count tested below chooses the vertex layout and
  // has to be in native order by then.
  FlipSpaceHeader(tb::Deref(element));
  XRefElementRecord* r = XRefRecord(element);
  std::uint8_t* bytes = tb::Deref(element);
  if (r->header.pointCount == 4) {
    // The 3D form: four 26-byte vertices, no scale flag or display scale.
    for (int i = 0; i < 4; ++i) {
      // Each vertex is three 8-byte coordinates and 2 more bytes, so vertex 1 starts 26 bytes
      // after vertex 0. Those last bytes, with the selection flag at offset 24, are not reversed.
      Point3DRecord* v = reinterpret_cast<Point3DRecord*>(bytes + kElementRecordSize + 26 * i);
      tb::ReverseEightBytesAt(&v->first);
      tb::ReverseEightBytesAt(&v->second);
      tb::ReverseEightBytesAt(&v->third);
    }
  } else {
    for (Point2DRecord& v : r->vertices) {
      tb::ReverseEightBytesAt(&v.first);
      tb::ReverseEightBytesAt(&v.second);
    }
    tb::ReverseEightBytesAt(&r->displayScale);
    r->scaleWithSource = Swap16(r->scaleWithSource);
  }
  r->sourceIndex = Swap16(r->sourceIndex);
  tb::ReverseEightBytesAt(&r->sourceScale);
  tb::ReverseEightBytesAt(&r->factor);
  r->source.volume = Swap16(r->source.volume);
  r->source.directory = __builtin_bswap32(r->source.directory);
  r->source.modificationDate = __builtin_bswap32(r->source.modificationDate);
  r->source.definition = __builtin_bswap32(r->source.definition);
  r->kind = __builtin_bswap32(r->kind);
}

// ---- Drawing and picking ---------------------------------------------------------

void TXRefPublishTool::DrawFrameOutline(tb::Handle element, bool publication) {
  // Pen and colour are saved here and put back at the end, so the elements drawn next are not
  // affected. Publication frames get the darker gray pattern, references the lighter one.
  const XRefElementRecord* r = XRefRecord(element);
  if (!r || !layout) return;
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::RGBColor savedColour;
  tb::GetForeColor(&savedColour);
  tb::PenSize(3, 3);
  tb::RGBForeColor(&kDefaultOutlineColour);
  tb::PenPat(publication ? &tb::qd.gray : &tb::qd.ltGray);
  auto screen = [&](double first, double second) {
    // QuickDraw coordinates have 16 bits. At a large zoom a point may fall far off screen; 40000
    // is held at 32000 instead of wrapping to a negative position.
    const RealPair s = layout->LayOutWorldToScreenPointF({first, second});
    return tb::Point{std::int16_t(std::lround(std::clamp(s.first, -32000.0, 32000.0))),
                     std::int16_t(std::lround(std::clamp(s.second, -32000.0, 32000.0)))};
  };
  const tb::Handle frame(r->frame);
  const ElementRecord* f = ElementHeader(frame);
  // The vertices are joined in order and counted from 1. No segment is added from the last back to
  // the first, so the outline looks closed only if the frame repeats its first point.
  if (f && f->pointCount >= 2) {
    for (std::int32_t i = 1; i <= f->pointCount; ++i) {
      const Point2DRecord* v = ElementVertex(frame, i);
      const tb::Point p = screen(v->first, v->second);
      if (i == 1) {
        tb::MoveTo(p.h, p.v);
      } else {
        tb::LineTo(p.h, p.v);
      }
    }
  } else {
    const RealRect w = ElementBounds(r->header);
    const RealRect s = layout->LayOutWorldRectToScreenF(w);
    const auto clampPixel = [](double x) {
      return std::int16_t(std::lround(std::clamp(x, -32000.0, 32000.0)));
    };
    // Without a frame part the box of the bounds is drawn, 3 pixels further out on each side. Min
    // and max are taken again because the mapping to the screen may turn an axis round.
    const tb::Rect box{clampPixel(std::min(s.minFirst, s.maxFirst) - 3),
                       clampPixel(std::min(s.minSecond, s.maxSecond) - 3),
                       clampPixel(std::max(s.minFirst, s.maxFirst) + 3),
                       clampPixel(std::max(s.minSecond, s.maxSecond) + 3)};
    tb::FrameRect(&box);
  }
  // In vertex edit mode the stored centre, the third vertex, gets a mark of 9 by 9 pixels: at v
  // 100 it covers 96 to 104, as the bottom edge 105 is excluded. It is also added as a reference
  // point.
  if (publication && toolHandler && toolHandler->VertexEditMode() && r->header.pointCount >= 3) {
    const tb::Point c = screen(r->vertices[2].first, r->vertices[2].second);
    tb::PenPat(&tb::qd.black);
    const tb::Rect mark{std::int16_t(c.v - 4), std::int16_t(c.h - 4), std::int16_t(c.v + 5),
                        std::int16_t(c.h + 5)};
    tb::PaintRect(&mark);
    layout->LayOutAddReferencePoint({r->vertices[2].first, r->vertices[2].second}, true);
  }
  tb::SetPenState(&saved);
  tb::RGBForeColor(&savedColour);
}

void TXRefPublishTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  // Outlines are an aid on the screen, so printing and other output leave them out, as does a
  // document that hides them.
  if (PrintingFlag || OutputModeFlag || !ShowFrames(*this)) return;
  DrawFrameOutline(element, IsPublicationFrame(element));
}

// A frame part answers for itself. Otherwise only a band around the edge of the bounds counts, so
// elements inside can still be picked: with bounds 0 to 100 and a distance of 2, (1, 50) hits and
// (50, 50) does not.
bool TXRefPublishTool::HitTest(tb::Handle element, PickRecord& record) {
  if (!ShowFrames(*this)) return false;
  const XRefElementRecord* r = XRefRecord(element);
  if (!r) return false;
  const tb::Handle frame(r->frame);
  if (TTool* tool = ToolOfElement(frame)) return tool->HitTest(frame, record);
  const RealRect b = ElementBounds(r->header);
  const double t = record.pickDistance;
  const double p0 = record.pickPoint[0], p1 = record.pickPoint[1];
  const bool inOuter = p0 >= b.minFirst - t && p0 <= b.maxFirst + t && p1 >= b.minSecond - t &&
                       p1 <= b.maxSecond + t;
  // When the box is narrower than twice the pick distance no point can be inside, and the whole
  // box counts as edge.
  const bool inInner =
      p0 > b.minFirst + t && p0 < b.maxFirst - t && p1 > b.minSecond + t && p1 < b.maxSecond - t;
  return inOuter && !inInner;
}

// Finds the nearest corner of the rectangle spanned by the first two vertices. The tolerance
// shrinks to each distance found, so only a strictly nearer corner replaces it and the caller gets
// that distance back. `best` is left alone when nothing is near enough.
bool TXRefPublishTool::ProjectPointOnElement(tb::Handle element, const double point[2],
                                             double* tolerance, double best[2]) const {
  const XRefElementRecord* r = XRefRecord(element);
  if (!r || !tolerance || r->header.pointCount < 2) return false;
  const Point2DRecord& a = r->vertices[0];
  const Point2DRecord& b = r->vertices[1];
  const double corners[4][2] = {
      {a.first, a.second}, {a.first, b.second}, {b.first, b.second}, {b.first, a.second}};
  bool found = false;
  for (const auto& c : corners) {
    const double d = std::hypot(c[0] - point[0], c[1] - point[1]);
    if (d < *tolerance) {
      *tolerance = d;
      best[0] = c[0];
      best[1] = c[1];
      found = true;
    }
  }
  return found;
}

// The corners of the bounds from (min, min) round to (max, min), the centre of
// the bounds and the stored centre vertex (the third).
void TXRefPublishTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  AddFrameSnapPoints(element, tool);
}

bool TXRefPublishTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                      BeforeChangeProc before, void* userData) {
  switch (std::abs(record.code)) {
    case 5:
      // Code 5 is the one the reference kind carries out by disposing of the element, so the
      // subscriber list is flagged as out of date.
      XRefListUpdateState() = 1;
      return TNotExtudeTool::ApplyTransform(element, record, before, userData);
    case 1:
    case 2:
    case 3:
      return TNotExtudeTool::ApplyTransform(element, record, before, userData);
    // Code 4 and unknown codes are refused before `before` is called, so nothing is recorded for
    // them.
    default:
      return false;
  }
}

// Changes nothing in the frame. It only answers whether the pen colour equals the given colour,
// and only for table 2.
bool TXRefPublishTool::RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t,
                                           std::int16_t, const tb::RGBColor* colour) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || table != 2 || !colour) return false;
  return e->penColour.red == colour->red && e->penColour.green == colour->green &&
         e->penColour.blue == colour->blue;
}

std::int16_t TXRefPublishTool::ElementSpace(tb::Handle) const { return 1; }

bool TXRefPublishTool::IsPublicationFrame(tb::Handle element) const {
  const XRefElementRecord* r = XRefRecord(element);
  return r && r->kind == kXRefFrameKind;
}

// ---- Building and naming ---------------------------------------------------------

bool TXRefPublishTool::AcceptElementName(tb::Handle element, std::string_view proposed) {
  if (gNameCheckNesting > 0) return false;
  // A frame keeps 31 characters of its name: two longer names that agree in
  // those would be stored alike, so the name is checked as it will be kept.
  const std::string_view name = proposed.substr(0, 31);
  ++gNameCheckNesting;
  // The count goes down on every way out, failures included; otherwise all later name checks would
  // answer false.
  tb::ScopeExit leave([] { --gNameCheckNesting; });
  bool taken = false;
  if (layerHandler && layerHandler->list2D) {
    TLayerG& list = *layerHandler->list2D;
    for (std::int32_t i = 0; i < list.ElementCount() && !taken; ++i) {
      const tb::Handle h = list.ElementAt(i);
      // The element itself is skipped, so a frame may be given the name it already has.
      if (!h || h == element) continue;
      TTool* tool = ToolOfElement(h);
      auto* frameTool = dynamic_cast<TXRefPublishTool*>(tool);
      // The cast also succeeds for the reference tool, which derives from this class, so the kind
      // stored in the record decides.
      if (!frameTool || !frameTool->IsPublicationFrame(h)) continue;
      taken = SameNameIgnoringCase(ElementHeader(h)->name, name);
    }
  }
  if (taken) {
    if (!gNameAlertUp) {
      gNameAlertUp = true;
      tb::ScopeExit down([] { gNameAlertUp = false; });
      SetAlertParams(tb::Str255(std::string(proposed)), tb::Str255(), tb::Str255());
      tb::Str255 text;
      tb::GetIndString(text, 162, kXRefNameTakenMessage);
      AlertOk(text);
    }
    return false;
  }
  // Without an element this is a check only. The base method is named explicitly because the
  // override leads back here, where the nesting guard would refuse the name.
  if (element) TTool::SetElementName(element, tb::Str255(name));
  return true;
}

bool TXRefPublishTool::SetElementName(tb::Handle element, const tb::Str255& name) {
  if (!IsPublicationFrame(element)) return TTool::SetElementName(element, name);
  return AcceptElementName(element, name.View());
}

// Builds a frame from two clicked corners, asking for a name first. It answers no handle when
// there are too few points or no name is given, and the owner then frees the unfinished record.
tb::Handle TXRefPublishTool::BuildResult() {
  const ToolPoint* p = Points();
  if (clickedCount < 2 || !p) return tb::kNoHandle;
  tb::OwnedHandle element(tb::NewHandleClear(kXRefRecordSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element.get());
  XRefElementRecord* r = XRefRecord(element.get());
  std::string name(reinterpret_cast<const char*>(r->header.name + 1),
                   std::min<std::size_t>(r->header.name[0], 31));
  // The check gets no element, so it stores nothing; the name goes into the record below, once the
  // dialog has been accepted.
  const bool named = AskTextDialog(
      kXRefNameDialogTitle, kXRefNameDialogPrompt, name,
      [this](std::string_view proposed) { return AcceptElementName(tb::kNoHandle, proposed); });
  if (!named) {
    --elementCounter;
    return tb::kNoHandle;
  }
  // The record is looked up again because its block may have moved while the dialog ran.
  r = XRefRecord(element.get());
  // Cut to the same 31 characters that AcceptElementName compared, so the stored name is the one
  // that was checked.
  const tb::Str31 cut(std::string_view(name).substr(0, 31));
  std::memcpy(r->header.name, cut.bytes, sizeof r->header.name);
  r->header.pointCount = 3;
  r->vertices[0] = Point2DRecord{p[0].v, p[0].h, 0};
  r->vertices[1] = Point2DRecord{p[1].v, p[1].h, 0};
  // The third vertex is the midpoint of the corners: (10, 20) and (30, 60) give (20, 40).
  r->vertices[2] = Point2DRecord{(p[0].v + p[1].v) / 2, (p[0].h + p[1].h) / 2, 0};
  r->sourceScale = layout ? layout->drawingScale : 1.0;
  r->factor = 1.0;
  r->source = sourceRecord;
  r->kind = kXRefFrameKind;
  r->frame = 0;
  r->member = 0;
  StoreLayerMask(element.get());
  ComputeElementBounds(element.get());
  return element.release();
}

// Takes a snapshot of the visible layers, one byte for each layer number from 0 to 255. Without a
// layer list the mask stays all zero.
void TXRefPublishTool::StoreLayerMask(tb::Handle element) {
  XRefElementRecord* r = XRefRecord(element);
  if (!r) return;
  std::memset(r->layerMask, 0, sizeof r->layerMask);
  TLayerG* list = layerHandler ? layerHandler->list2D : nullptr;
  if (!list) return;
  // In show mode 3 only the current layer is marked, whatever the visibility of the others.
  if (list->showMode == 3) {
    const std::int16_t layer = list->CurrentLayer();
    if (layer >= 0 && layer < 256) r->layerMask[layer] = 1;
    return;
  }
  const std::int32_t n = list->LayerOrderCount();
  for (std::int32_t i = 1; i <= n; ++i) {
    // Positions in the order count from 1, but the mask is indexed by layer number. An order of 3,
    // 1 with layer 1 hidden sets byte 3 to 1 and byte 1 to 0.
    const std::int32_t layer = list->LayerOrderAt(std::int16_t(i));
    if (layer >= 0 && layer < 256)
      r->layerMask[layer] = list->LayerIsVisible(std::int16_t(layer)) ? 1 : 0;
  }
}
