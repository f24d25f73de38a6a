// Symbol instances: the record, the shared operations of both placement
// tools and the 2D tool's placement, attach, edits and streams.
#include "editing/symbol_instance.h"

#include <cmath>
#include <cstring>

#include "core/alerts.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/layout_links.h"
#include "core/real_rects.h"
#include "document/element_byte_order.h"
#include "document/element_index.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/stream_fields.h"
#include "document/symbol_entries.h"
#include "document/symbol_tables.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/text/byte_order.h"

namespace sf = stream_fields;

namespace {

// Hook for opening the symbol-library window. It stays null until SetSymbolLibraryWindowOpener
// installs one, so SetUpOptions tests it before calling.
SymbolLibraryWindowOpener gOpener = nullptr;

void Before(BeforeChangeProc before, tb::Handle element, void* userData) {
  if (before) before(element, userData);
}

// Sets the layer of the element and of every element inside it.
void SetLayerThroughout(tb::Handle element, std::int16_t layer) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  // ForEachMember takes the address of a handle, so it gets a local one. The callback writes only
  // the layer field of each member it is shown.
  tb::Handle h = element;
  tool->ForEachMember(
      &h,
      [](tb::Handle* member, void* data) {
        if (ElementRecord* e = ElementHeader(*member)) e->layer = *static_cast<std::int16_t*>(data);
      },
      &layer);
}

// A transform of the whole element: selected for it, deselected after.
void TransformWhole(tb::Handle* element, TransformRecord& record) {
  TTool* tool = ToolOfElement(*element);
  if (!tool) return;
  // The transforms here skip points whose flag is clear, so a part that is not selected would stay
  // behind. Whatever selection the element had before, it ends deselected.
  tool->SetSelected(*element, 1);
  tool->ApplyTransform(element, record, nullptr, nullptr);
  // The transform may have replaced the handle or left none, so the tool is looked up again from
  // the current handle.
  if (*element) {
    if (TTool* t = ToolOfElement(*element)) t->SetSelected(*element, 0);
  }
}

}  // namespace

SymbolElement* SymbolRecord(tb::Handle instance) {
  // A null handle or a block shorter than the symbol record gives null, which callers take as "not
  // an instance". The result points into the handle's block, so fetch it again after calls that
  // may allocate or replace the element.
  if (!instance || tb::GetHandleSize(instance) < kSymbolElementSize) return nullptr;
  return reinterpret_cast<SymbolElement*>(tb::Deref(instance));
}

// Returns the opener that was installed before, so a caller can put it back. Passing null turns
// the window off.
SymbolLibraryWindowOpener SetSymbolLibraryWindowOpener(SymbolLibraryWindowOpener opener) {
  const SymbolLibraryWindowOpener previous = gOpener;
  gOpener = opener;
  return previous;
}

ORB_FW_DEFINE_CLASS(TIndexedLibTool2D, TTool)

TIndexedLibTool2D::TIndexedLibTool2D() = default;

// ---- Own operations -------------------------------------------------------------

double TIndexedLibTool2D::MirrorSign(tb::Handle element) const {
  const SymbolElement* s = SymbolRecord(element);
  if (!s) return 1.0;
  const InstanceVertex* p = s->points;
  // Cross product of the direction (point 0 to 1) and the side (point 0 to 2). With points (0,0),
  // (0,1), (1,0) it is 1*1 - 0*0 = 1, not mirrored; with the side point at (-1,0) it is -1,
  // mirrored.
  const double v = (p[1].y - p[0].y) * (p[2].x - p[0].x) - (p[2].y - p[0].y) * (p[1].x - p[0].x);
  // A frame whose points coincide or lie on one line gives v = 0 and so counts as mirrored, while
  // a missing record answers 1. Callers that move points must therefore ask for the sign before
  // they move them.
  return v > 0 ? 1.0 : -1.0;
}

// Removes the last placement mark by drawing it a second time in xor mode, which restores the
// pixels. Does nothing when no mark is pending. The port's clip is widened for the drawing, so
// that no part of the mark is cut off, and put back afterwards.
void TIndexedLibTool2D::EraseFeedback() {
  if (!feedbackPending_) return;
  feedbackPending_ = false;
  if (!layerHandler || !layout) return;
  if (layout->view) layout->view->FocusView();
  tb::RgnHandle clip = tb::NewRgn();
  tb::GetClip(clip);
  const tb::Rect wide{-16000, -16000, 16000, 16000};
  tb::ClipRect(&wide);
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  tb::PenPat(&tb::kGrayPat);
  tb::PenSize(1, 1);
  std::uint8_t shown = 0, drawn = 0;
  // Count 1 reuses the bounds cached at count 2, so the same rectangle is drawn again. Mode 0 is
  // needed because DrawPlacementMark ignores every other mode.
  DrawFeedbackSegment(lastFeedbackPoint_, lastFeedbackPoint_, 1, shown, drawn, 0);
  // Cleared a second time because DrawPlacementMark has just set it again; otherwise the next call
  // would xor the mark back onto the screen.
  feedbackPending_ = false;
  tb::SetClip(clip);
  tb::DisposeRgn(clip);
  tb::PenNormal();
  if (layout->view) layout->view->RestoreFocus();
}

tb::Handle TIndexedLibTool2D::LibrarySymbol(std::int32_t index) const {
  const TMainDocument* d = toolHandler ? toolHandler->document : nullptr;
  // Symbol indexes count from 1 and table entries from 0, so index 1 reads entry 0. Index 0 means
  // no symbol is chosen, and it yields no handle just as an index beyond the table does.
  if (!d || index < 1 || std::uint32_t(index) > NamedEntryCount(*d, SymbolTable()))
    return tb::kNoHandle;
  return tb::Handle(NamedEntry(*d, SymbolTable(), std::uint32_t(index - 1)).definition);
}

tb::Handle TIndexedLibTool2D::InstanceCopy(tb::Handle instance) {
  const SymbolElement* s = SymbolRecord(instance);
  return s ? tb::Handle(s->copy) : tb::kNoHandle;
}

// Replaces the instance's private duplicate of its symbol. A null master means the one already
// recorded; with neither there is nothing to build from and the answer is false. On success the
// new copy is handed back untransformed, still at the master's position, and AttachSymbol places
// it.
bool TIndexedLibTool2D::RenewCopy(tb::Handle instance, tb::Handle master, tb::Handle& copy) {
  SymbolElement* s = SymbolRecord(instance);
  if (!s || (!master && s->master == 0)) return false;
  if (master) s->master = std::int32_t(master.id);
  const tb::Handle m(std::uint32_t(s->master));
  TTool* masterTool = ToolOfElement(m);
  // A master that is gone leaves the instance as it is, copy and all.
  if (!masterTool) return false;
  tb::Handle old(s->copy);
  // The field is emptied before the disposal so that the record never names an element that is
  // gone, even if the duplication below fails.
  s->copy = 0;
  DisposeAnyElement(&old);
  // DuplicateElement works in place: it is given the master's handle and leaves the duplicate's
  // handle in the variable. The master itself is not changed.
  copy = m;
  masterTool->DuplicateElement(&copy);
  SetGroupRole(copy, kLibraryPart);
  // The record is fetched anew because duplicating allocates memory. The copy is recorded at once,
  // so the instance owns it from here on.
  SymbolRecord(instance)->copy = copy.id;

  // The name and extra data of the master.
  ElementRecord* e = ElementHeader(instance);
  const ElementRecord* me = ElementHeader(m);
  std::memcpy(e->name, me->name, sizeof e->name);
  tb::DisposeHandle(tb::Handle(e->extraData));
  // Emptied before the new data is made, so a failure in the duplication below does not leave a
  // disposed handle in the header.
  e->extraData = 0;
  tb::Handle extra(me->extraData);
  if (extra) {
    // HandToHand replaces the handle with one to a fresh duplicate. The instance thus has its own
    // extra data and can dispose of it without touching the master's.
    tb::FailOSErr(tb::HandToHand(&extra));
    ElementHeader(instance)->extraData = extra.id;
  }
  return true;
}

void TIndexedLibTool2D::SettleCopy(tb::Handle instance, tb::Handle copy) {
  // The copy comes with the layer of its master, so it is moved to the layer of the instance. The
  // bounds come last because they are taken from the copy in its final place.
  SetLayerThroughout(copy, ElementHeader(instance)->layer);
  ComputeElementBounds(instance);
}

// Builds the copy anew and fits it to the frame in fixed order: flip into the drawing space, move
// the reference point onto point 0, then turn, mirror and scale about point 0. The turn must
// follow the move, since only then is the reference point its fixed centre. A null master rebuilds
// from the recorded one.
void TIndexedLibTool2D::AttachSymbol(tb::Handle instance, tb::Handle master) {
  tb::Handle copy;
  if (!RenewCopy(instance, master, copy)) return;
  // Applied to both components of the direction below, so a sign of -1 turns the direction by 180
  // degrees and leaves its length alone.
  const double spaceSign = layout ? layout->secondAxisSign : 1;
  if (layout) {
    // Into the current drawing space: flipped where its axes run against
    // those of space 1.
    std::int16_t first[2], current[2];
    AxisSignsForOrientation(first, 1);
    AxisSignsForOrientation(current, layout->currentSpace);
    if (first[0] != current[0] || first[1] != current[1]) {
      TransformRecord flip;
      flip.code = 3;
      // In the matrix as MapSelectedVertices uses it, m2 carries h to h and m3 carries v to v,
      // while m1 and m4 mix the two. So m1 = 0, m2 = 1, m3 = 1, m4 = 0 changes nothing, and a -1
      // in m2 or m3 mirrors that one axis.
      flip.m1 = 0;
      flip.m2 = first[1] != current[1] ? -1 : 1;
      flip.m3 = first[0] != current[0] ? -1 : 1;
      flip.m4 = 0;
      TransformWhole(&copy, flip);
    }
  }
  const SymbolElement* s = SymbolRecord(instance);
  const InstanceVertex p0 = s->points[0], p1 = s->points[1];
  {
    // Read after the flip, which may have moved the reference point. A reference at (2,3) and an
    // insertion point at (10,10) give a move of 8 and 7.
    const Coord3 r = GroupReferencePoint(copy);
    TransformRecord move;
    move.code = 1;
    move.v = p0.x - r[0];
    move.h = p0.y - r[1];
    TransformWhole(&copy, move);
  }
  const double k = MirrorSign(instance);
  double dx = (p1.x - p0.x) * spaceSign, dy = (p1.y - p0.y) * spaceSign;
  double length = std::hypot(dx, dy);
  if (length <= 0) {
    // A frame without direction keeps the symbol upright.
    dx = 0;
    dy = 1;
    length = 1;
  }
  double scaled = length;
  const float symbolScale = GroupLibraryScale(copy);
  // The frame's length never scales the symbol; only these two scales do. With a length of 2, a
  // drawing scale of 50 and a symbol scale of 100, scaled is 2 / 0.5 = 4, so the direction gets
  // length 0.5 and the symbol half its size. The tests against zero keep both divisions defined.
  if (GroupLibraryType(copy) == 1 && symbolScale != 0 && layout && layout->drawingScale != 0)
    scaled = length / (layout->drawingScale / symbolScale);
  const double ux = dx / scaled, uy = dy / scaled;
  TransformRecord turn;
  turn.code = 3;
  turn.v = p0.x;
  turn.h = p0.y;
  // The matrix takes the symbol's y axis to the direction (ux, uy) and its x axis to k * (uy,
  // -ux), the side on which point 2 lies. For an upright frame, ux = 0 and uy = 1, it changes
  // nothing when k is 1 and reverses the x axis when k is -1.
  turn.m1 = -k * ux;
  turn.m2 = uy;
  turn.m3 = k * uy;
  turn.m4 = ux;
  TransformWhole(&copy, turn);
  // The transform can leave no copy. RenewCopy has already recorded a handle, so it must be
  // cleared here instead of being kept.
  if (!copy) {
    SymbolRecord(instance)->copy = 0;
    return;
  }
  // The transforms may have exchanged the handle, so the final one is stored before SettleCopy,
  // whose bounds computation reads the copy from the record.
  SymbolRecord(instance)->copy = copy.id;
  SettleCopy(instance, copy);
}

// ---- Kind answers ---------------------------------------------------------------

void TIndexedLibTool2D::InitDefaults() {
  TTool::InitDefaults();
  // Two clicks make a placement: the insertion point and a point that gives the direction. The
  // third point of the frame is computed from them in BuildResult.
  capacity = 2;
  minimumPoints = 2;
  completionCode = 3;
  // Zero stands for no symbol chosen; PlacementClicks answers it with an alert.
  selectedSymbol = 0;
  // Handle style 3: the frame's points show as handles.
  handleStyle = 3;
}

std::int16_t TIndexedLibTool2D::ElementSpace(tb::Handle element) const {
  // The instance has no space of its own and passes on the answer of its copy, or 0 when it has
  // none.
  const tb::Handle copy = InstanceCopy(element);
  TTool* tool = ToolOfElement(copy);
  return tool ? tool->ElementSpace(copy) : 0;
}

bool TIndexedLibTool2D::Is3D(tb::Handle element) const {
  const tb::Handle copy = InstanceCopy(element);
  TTool* tool = ToolOfElement(copy);
  return tool && tool->Is3D(copy);
}

// ---- Interactive ----------------------------------------------------------------

void TIndexedLibTool2D::SetUpOptions(bool fromCommand) {
  TTool::SetUpOptions(fromCommand);
  // Chosen by the user: the symbol-library window (installed by its unit)
  // comes to the front, where the symbol to place is chosen into
  // `selectedSymbol`. Setting the tool up with its document opens nothing.
  if (gOpener && fromCommand) gOpener(*this);
}

void TIndexedLibTool2D::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  // Only a fresh activation by this tool's own command opens the options. Resuming the tool must
  // not bring the window up again.
  if (!resume && command == commandNumber) SetUpOptions(true);
}

bool TIndexedLibTool2D::CanStart(tb::Point viewPoint) {
  // The mark of the last tracked position is still on the screen in xor mode, so it is removed
  // before the base class decides about the new start.
  EraseFeedback();
  return TTool::CanStart(viewPoint);
}

void TIndexedLibTool2D::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t count,
                                            std::uint8_t& shown, std::uint8_t& drawn,
                                            std::int16_t mode) {
  const tb::Handle master = LibrarySymbol(selectedSymbol);
  if (!master || !layout) return;
  // The master is read only when count is 2; other counts draw from the cached bounds and
  // reference. That is what lets EraseFeedback, with count 1, hit exactly the pixels drawn before.
  if (count == 2) {
    const ElementRecord* e = ElementHeader(master);
    cachedBounds[0] = e->minV;
    cachedBounds[1] = e->minH;
    cachedBounds[2] = e->maxV;
    cachedBounds[3] = e->maxH;
    const Coord3 r = GroupReferencePoint(master);
    cachedReference[0] = r[0];
    cachedReference[1] = r[1];
  }
  // The rectangle in view pixels, moved so that the reference point lies
  // on the cursor.
  const RealRect world{cachedBounds[0], cachedBounds[1], cachedBounds[2], cachedBounds[3]};
  RealRect r = layout->LayOutWorldRectToScreenF(world);
  const RealPair ref = layout->LayOutWorldToScreenPointF({cachedReference[0], cachedReference[1]});
  // In these pairs first is vertical and second is horizontal. The shift takes the symbol's
  // reference point onto the cursor: with the reference at v = 40 and the cursor at v = 100, both
  // vertical edges move by 60.
  const double dv = to.v - ref.first, dh = to.h - ref.second;
  r.minFirst += dv;
  r.maxFirst += dv;
  r.minSecond += dh;
  r.maxSecond += dh;
  std::int16_t first[2], current[2];
  AxisSignsForOrientation(first, 1);
  AxisSignsForOrientation(current, layout->currentSpace);
  if (first[1] != current[1]) {
    // Mirrors the range about the cursor. Each edge comes from the opposite one so that the
    // minimum stays below the maximum: with the cursor at 100, the range 90 to 130 becomes 70 to
    // 110.
    const double a = 2 * to.h - r.maxSecond, b = 2 * to.h - r.minSecond;
    r.minSecond = a;
    r.maxSecond = b;
  }
  if (first[0] != current[0]) {
    const double a = 2 * to.v - r.maxFirst, b = 2 * to.v - r.minFirst;
    r.minFirst = a;
    r.maxFirst = b;
  }
  // The edges stay real numbers until here, so that rounding happens once, after the shift and the
  // mirroring.
  const tb::Rect box{std::int16_t(std::lround(r.minFirst)), std::int16_t(std::lround(r.minSecond)),
                     std::int16_t(std::lround(r.maxFirst)), std::int16_t(std::lround(r.maxSecond))};
  DrawPlacementMark(to, box, count, shown, drawn, mode);
}

void TIndexedLibTool2D::DrawPlacementMark(tb::Point at, const tb::Rect& box, std::int16_t count,
                                          std::uint8_t& shown, std::uint8_t& drawn,
                                          std::int16_t mode) {
  // Other modes draw nothing and leave both result flags and the pending mark as they are.
  if (mode != 0) return;
  drawn = 1;
  // Remembered for EraseFeedback, which needs the same point to draw the same mark again.
  lastFeedbackPoint_ = at;
  feedbackPending_ = true;
  // A rectangle without height or width gets neither the cross nor the frame. The cross reaches 4
  // pixels from the cursor to each side.
  if (box.bottom > box.top && box.right > box.left) {
    tb::MoveTo(std::int16_t(at.h - 4), at.v);
    tb::LineTo(std::int16_t(at.h + 4), at.v);
    tb::MoveTo(at.h, std::int16_t(at.v - 4));
    tb::LineTo(at.h, std::int16_t(at.v + 4));
    tb::FrameRect(&box);
  }
  shown = count == 2 ? 1 : 0;
}

const ToolPoint* TIndexedLibTool2D::PlacementClicks() {
  // A missing symbol is reported to the user, while too few clicks end quietly with null.
  // BuildResult builds nothing in either case.
  if (selectedSymbol == 0) {
    AlertErrorFromList(kNoSymbolChosenMessage);
    return nullptr;
  }
  const ToolPoint* p = Points();
  return p && clickedCount >= 2 ? p : nullptr;
}

tb::Handle TIndexedLibTool2D::BuildResult() {
  const ToolPoint* p = PlacementClicks();
  if (!p) return tb::kNoHandle;
  // The owner disposes of the block if anything fails before release() hands it to the caller.
  tb::OwnedHandle element(tb::NewHandleClear(kSymbolElementSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element.get());
  SymbolElement* s = SymbolRecord(element.get());
  const ToolPoint a = p[0], b = p[1];
  // Tool points store v and h, frame points x and y; v goes to x and h to y throughout this code.
  s->points[0].x = a.v;
  s->points[0].y = a.h;
  s->points[1].x = b.v;
  s->points[1].y = b.h;
  // The side point is the direction turned by a right angle, always to the unmirrored side. Clicks
  // at (0,0) and (0,2) put it at (2,0), for which MirrorSign finds 4 and answers 1. Mirrored
  // frames come from later edits or from PlaceSymbolInstance.
  s->points[2].x = a.v + (b.h - a.h);
  s->points[2].y = a.h - (b.v - a.v);
  s->header.pointCount = 3;
  const tb::Handle master = LibrarySymbol(selectedSymbol);
  s->master = std::int32_t(master.id);
  s->copy = 0;
  AttachSymbol(element.get(), master);
  return element.release();
}

// Places a symbol without clicks, building the frame from a position, an angle in radians and a
// mirror flag. The index counts from 1, and one that names no symbol yields no handle before
// anything is allocated.
tb::Handle PlaceSymbolInstance(TIndexedLibTool2D& tool, std::int32_t index, const RealPair& at,
                               double rotation, bool mirrored) {
  const tb::Handle master = tool.LibrarySymbol(index);
  if (!master) return tb::kNoHandle;
  tb::OwnedHandle element(tb::NewHandleClear(kSymbolElementSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  tool.InitElementStyle(element.get());
  SymbolElement* s = SymbolRecord(element.get());
  // The symbol's y axis turned by the rotation: (-sin, cos).
  const double dx = -std::sin(rotation), dy = std::cos(rotation);
  // Only the side point takes this sign, so mirroring does not alter the direction. At rotation 0
  // the direction point lies at (0,1) from the insertion point and the side point at (1,0), or at
  // (-1,0) when mirrored.
  const double m = mirrored ? -1.0 : 1.0;
  s->points[0].x = at.first;
  s->points[0].y = at.second;
  s->points[1].x = at.first + dx;
  s->points[1].y = at.second + dy;
  s->points[2].x = at.first + m * dy;
  s->points[2].y = at.second - m * dx;
  s->header.pointCount = 3;
  tool.AttachSymbol(element.get(), master);
  return element.release();
}

// ---- Storage --------------------------------------------------------------------

bool TIndexedLibTool2D::IsValidElement(tb::Handle element) const {
  // The size must match exactly here, whereas SymbolRecord accepts a longer block.
  if (!element || tb::GetHandleSize(element) != kSymbolElementSize) return false;
  const SymbolElement* s = SymbolRecord(element);
  if (s->header.pointCount != 3 && s->header.pointCount != 4) return false;
  const tb::Handle copy(s->copy);
  TTool* tool = ToolOfElement(copy);
  // An instance without a copy is not valid, and a copy is checked by its own tool. A missing
  // master does not count against it, since such an instance lives on with its copy.
  return tool && tool->IsValidElement(copy);
}

// Checks a record by its size and point count alone. The copy is not looked at, because in a
// stream it follows as an element of its own.
bool TIndexedLibTool2D::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || tb::GetHandleSize(element) != kSymbolElementSize) return false;
  std::int16_t count = e->pointCount;
  // The count is still in the other byte order: 3 reads as 0x0300 and becomes 3 again when
  // swapped. Only the local value is swapped, not the record.
  if (foreign) count = std::int16_t(__builtin_bswap16(std::uint16_t(count)));
  return count == 3 || count == 4;
}

void TIndexedLibTool2D::DuplicateElement(tb::Handle* element) {
  if (!element || !*element) return;
  TTool::DuplicateElement(element);
  SymbolElement* s = SymbolRecord(*element);
  tb::Handle copy(s->copy);
  // The base duplicate still names the original's copy. Clearing the field first keeps two
  // instances from owning one copy if the duplication below fails or the copy has no tool.
  s->copy = 0;
  if (TTool* tool = ToolOfElement(copy)) {
    tool->DuplicateElement(&copy);
    SymbolRecord(*element)->copy = copy.id;
  }
}

void TIndexedLibTool2D::DisposeElement(tb::Handle* element) {
  if (!element || !*element) return;
  if (SymbolElement* s = SymbolRecord(*element)) {
    tb::Handle copy(s->copy);
    // The instance owns its copy and takes it along, but not the master, which belongs to the
    // symbol table.
    s->copy = 0;
    DisposeAnyElement(&copy);
  }
  TTool::DisposeElement(element);
}

void TIndexedLibTool2D::ClearStoredHandles(tb::Handle element) {
  TTool::ClearStoredHandles(element);
  // The copy is the stream's next element; the master word is resolved
  // once it has been read.
  if (SymbolElement* s = SymbolRecord(element)) s->copy = 0;
}

void TIndexedLibTool2D::SwapElementByteOrder(tb::Handle element) {
  // The common header, the master word and the frame's 26-byte points: the
  // base's 18-byte vertices do not apply.
  if (SymbolRecord(element)) SwapSymbolElement(tb::Bytes(element));
}

void TIndexedLibTool2D::WriteElement(std::int16_t file, tb::Handle element) {
  const TMainDocument* d = toolHandler ? toolHandler->document : nullptr;
  SymbolElement* s = SymbolRecord(element);
  // Once the tables are resolved, or without a document, the record is written as it stands, with
  // the master as a handle of this run. AfterReadElement makes the same distinction when reading.
  if (!s || !d || d->tablesResolved) {
    TTool::WriteElement(file, element);
    return;
  }
  // A drawing names the master by its table position.
  const std::int32_t handle = s->master;
  // The base class writes the record itself, so the marker is put into the live record for the
  // duration of the write.
  s->master = handle ? d->DefinitionMarker(tb::Handle(std::uint32_t(handle))) : 0;
  // Puts the handle back on every way out, including an exception from the write. The record is
  // looked up again, since the block may have changed meanwhile.
  tb::ScopeExit restore([&] {
    if (SymbolElement* r = SymbolRecord(element)) r->master = handle;
  });
  TTool::WriteElement(file, element);
}

tb::Handle TIndexedLibTool2D::ResolveStoredMaster(std::int32_t id, tb::Handle copy) const {
  const TMainDocument* d = toolHandler ? toolHandler->document : nullptr;
  if (!d || id == 0) return tb::kNoHandle;
  // The kind of the copy selects the table: 2 for a 2D group, otherwise 3.
  const std::int16_t table = GroupType(copy) == kGroupOf2D ? 2 : 3;
  const std::uint32_t count = NamedEntryCount(*d, table);
  // Positions count from 1 and their sign is ignored, so both 5 and -5 mean entry 4. The 64-bit
  // arithmetic keeps the absolute value of the smallest 32-bit number from overflowing.
  std::int64_t i = std::int64_t(std::abs(std::int64_t(id))) - 1;
  if (i >= std::int64_t(count)) {
    // The position lies beyond the table: the name decides, the last
    // record of that name winning.
    i = -1;
    const std::string name = DefinitionName(copy);
    for (std::uint32_t j = 0; j < count; ++j) {
      if (CompareEntryNames(DefinitionName(tb::Handle(NamedEntry(*d, table, j).definition)),
                            name) == 0)
        i = j;
    }
    if (i < 0) return tb::kNoHandle;
  }
  return tb::Handle(NamedEntry(*d, table, std::uint32_t(i)).definition);
}

// Completes an instance just read: the next element in the stream is its copy, and the stored word
// is turned back into a master handle. The copy is read first because its kind and name help to
// find the master.
void TIndexedLibTool2D::AfterReadElement(tb::Handle element, std::int16_t file) {
  TTool::AfterReadElement(element, file);
  tb::Handle copy;
  if (toolHandler) {
    toolHandler->ReadElement(file, &copy);
  } else {
    ReadElement(&copy, file);
  }
  if (!copy) sf::Damaged("symbol instance without its copy");
  SymbolElement* s = SymbolRecord(element);
  // From here the instance owns the copy. ClearStoredHandles emptied this field because a handle
  // from a stream means nothing in this run.
  s->copy = copy.id;
  const std::int32_t word = s->master;
  const TMainDocument* d = toolHandler ? toolHandler->document : nullptr;
  tb::Handle master;
  // While the tables are unresolved the word is a table position. Treating it as a handle, or a
  // handle as a position, would bind the instance to the wrong symbol.
  if (d && !d->tablesResolved) {
    master = ResolveStoredMaster(word, copy);
    // An instance bound to no symbol keeps its copy and stays; the
    // drawing's reader tells the user once.
    if (word != 0 && !master && toolHandler) ++toolHandler->unboundInstances;
  } else if (d && word != 0) {
    // Outside a drawing (undo file, clipboard) the word is a handle of this
    // run: it is kept while it names a symbol of the tables.
    for (std::int16_t table : {2, 3}) {
      // The word is only compared with the table entries and never followed, so a handle whose
      // symbol is gone simply finds no match.
      for (std::uint32_t i = 0; i < NamedEntryCount(*d, table); ++i)
        if (NamedEntry(*d, table, i).definition == std::uint32_t(word))
          master = tb::Handle(std::uint32_t(word));
    }
  }
  // Without a match this stores 0. RebuildCopy then leaves the copy alone and only renews the
  // bounds.
  SymbolRecord(element)->master = std::int32_t(master.id);
}

// Skipping an instance must also consume the copy that follows it in the stream; otherwise the
// next read would take that copy for an element of its own.
void TIndexedLibTool2D::SkipStoredExtraData(std::int16_t file) {
  TTool::SkipStoredExtraData(file);
  tb::Handle copy;
  try {
    if (toolHandler) {
      toolHandler->ReadElement(file, &copy);
    } else {
      ReadElement(&copy, file);
    }
  } catch (const ElementRecordRefused&) {
    // A refused copy has been read past as well.
  }
  // The copy was read only to move past it, so it is disposed of. Other exceptions than a refused
  // record pass through to the caller.
  DisposeAnyElement(&copy);
}

// ---- Members --------------------------------------------------------------------

void TIndexedLibTool2D::ForEachMember(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  // The instance itself is visited first, then the members of its copy.
  if (proc) proc(element, userData);
  // The callback may have disposed of the element or turned it into another kind, in which case
  // there is no copy here to go on to.
  if (!*element || ToolOfElement(*element) != this) return;
  tb::Handle copy = InstanceCopy(*element);
  TTool* tool = ToolOfElement(copy);
  if (!tool) return;
  tool->ForEachMember(&copy, proc, userData);
  // The callback may have replaced or removed the copy through its handle, so the result is stored
  // back.
  if (SymbolElement* s = SymbolRecord(*element)) s->copy = copy.id;
}

void TIndexedLibTool2D::Hook88(tb::Handle* element) {
  if (!element || !*element) return;
  tb::Handle copy = InstanceCopy(*element);
  // Detached first, because the copy is handled and disposed of separately below; DisposeElement
  // would otherwise dispose of it a second time.
  SymbolRecord(*element)->copy = 0;
  if (TTool* tool = ToolOfElement(copy)) tool->Hook88(&copy);
  DisposeAnyElement(&copy);
  DisposeElement(element);
  *element = tb::kNoHandle;
}

void TIndexedLibTool2D::AddDivisionPoints(tb::Handle element, TTool& tool) {
  const tb::Handle copy = InstanceCopy(element);
  if (TTool* own = ToolOfElement(copy)) own->AddDivisionPoints(copy, tool);
}

void TIndexedLibTool2D::CreateWhenEnabled(tb::Handle element) {
  // With building switched off nothing is passed on to the copy.
  if (!buildEnabled) return;
  const tb::Handle copy = InstanceCopy(element);
  if (TTool* tool = ToolOfElement(copy)) tool->CreateWhenEnabled(copy);
}

bool TIndexedLibTool2D::RemapAttributeIndex(tb::Handle element, std::int16_t table,
                                            std::int16_t oldIndex, std::int16_t newIndex,
                                            const tb::RGBColor* colour) {
  // Attribute indexes are changed in the copy, which is what gets drawn. Without a copy the answer
  // is false.
  const tb::Handle copy = InstanceCopy(element);
  TTool* tool = ToolOfElement(copy);
  return tool && tool->RemapAttributeIndex(copy, table, oldIndex, newIndex, colour);
}

void TIndexedLibTool2D::ShiftAttributeIndexes(tb::Handle element, std::int16_t table,
                                              std::int16_t removedIndex, std::int16_t count,
                                              std::int16_t upTo) {
  const tb::Handle copy = InstanceCopy(element);
  if (TTool* tool = ToolOfElement(copy))
    tool->ShiftAttributeIndexes(copy, table, removedIndex, count, upTo);
}

void TIndexedLibTool2D::MakeAttributeIndexesPositive(tb::Handle element) {
  const tb::Handle copy = InstanceCopy(element);
  if (TTool* tool = ToolOfElement(copy)) tool->MakeAttributeIndexesPositive(copy);
}

tb::Handle TIndexedLibTool2D::InstanceDefinition(tb::Handle instance) const {
  const SymbolElement* s = SymbolRecord(instance);
  return s ? tb::Handle(std::uint32_t(s->master)) : tb::kNoHandle;
}

void TIndexedLibTool2D::SetInstanceDefinition(tb::Handle instance, tb::Handle definition) {
  // A null definition does not unbind the instance: AttachSymbol then rebuilds it from the master
  // already recorded.
  AttachSymbol(instance, definition);
}

void TIndexedLibTool2D::RebuildInstanceFromDefinition(tb::Handle instance) {
  AttachSymbol(instance, tb::kNoHandle);
}

// ---- Geometry, drawing, picking -------------------------------------------------

void TIndexedLibTool2D::ComputeElementBounds(tb::Handle element) {
  SymbolElement* s = SymbolRecord(element);
  if (!s) return;
  const tb::Handle copy(s->copy);
  RealRect r;
  const double p0[2] = {s->points[0].x, s->points[0].y};
  const double p1[2] = {s->points[1].x, s->points[1].y};
  RealBoxFromTwoPoints(p0, p1, r);
  if (TTool* tool = ToolOfElement(copy)) {
    // The copy's own bounds are renewed before they are read. The box covers points 0 and 1 and
    // the copy; the side point is left out. Without a copy it covers the two points alone.
    tool->ComputeElementBounds(copy);
    UnionRealRects(r, ElementBounds(*ElementHeader(copy)), r);
  }
  SetElementBounds(*ElementHeader(element), r);
  NoteElementsChanged();
}

void TIndexedLibTool2D::ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) {
  const tb::Handle copy = InstanceCopy(element);
  if (TTool* tool = ToolOfElement(copy)) tool->ComputeElementBoundsOf(copy, factor, rescale);
}

void TIndexedLibTool2D::DrawElement(tb::Handle element) {
  const tb::Handle copy = InstanceCopy(element);
  if (TTool* tool = ToolOfElement(copy)) tool->DrawElement(copy);
}

void TIndexedLibTool2D::DrawHandles(tb::Handle element) {
  const SymbolElement* s = SymbolRecord(element);
  if (!s || !layout || !drawingContext) return;
  tb::PenNormal();
  // Only the insertion and direction points have handles; the side point follows from them.
  // GetVertex counts from 1, hence i + 1.
  for (int i = 0; i < 2; ++i) {
    if (!s->points[i].flag) continue;
    double p[2];
    GetVertex(element, std::int16_t(i + 1), p);
    const RealPair v = layout->LayOutWorldToScreenPointF({p[0], p[1]});
    DrawHandleIfInClip(v.second, v.first, *drawingContext);
  }
}

void TIndexedLibTool2D::GetVertex(tb::Handle element, std::int16_t index, double point[2]) const {
  const SymbolElement* s = SymbolRecord(element);
  if (!s) return;
  // Indexes count from 1 and are held to the two handle points: 0 gives the first and 3 the
  // second. The side point cannot be reached this way.
  const int i = index < 1 ? 0 : (index > 2 ? 1 : index - 1);
  point[0] = s->points[i].x;
  point[1] = s->points[i].y;
}

void TIndexedLibTool2D::SetVertex(tb::Handle element, std::int16_t index, const double point[2]) {
  SymbolElement* s = SymbolRecord(element);
  if (!s) return;
  // Taken before the point moves, because the old side point no longer fits the new direction and
  // could give the wrong sign.
  const double k = MirrorSign(element);
  const int i = index < 1 ? 0 : (index > 2 ? 1 : index - 1);
  s->points[i].x = point[0];
  s->points[i].y = point[1];
  InstanceVertex* p = s->points;
  // Sets the side point at a right angle again, on the same side as before. With points (0,0) and
  // (3,4) and k = 1 it becomes (4,-3).
  p[2].x = p[0].x + k * (p[1].y - p[0].y);
  p[2].y = p[0].y - k * (p[1].x - p[0].x);
  RebuildCopy(element);
}

void TIndexedLibTool2D::RebuildCopy(tb::Handle element) {
  const SymbolElement* s = SymbolRecord(element);
  // Without a master there is nothing to build from, so the copy stays as it is and only the
  // bounds are renewed.
  if (s && s->master != 0) {
    AttachSymbol(element, tb::kNoHandle);
  } else {
    ComputeElementBounds(element);
  }
}

bool TIndexedLibTool2D::ProjectPointOnElement(tb::Handle element, const double point[2],
                                              double* tolerance, double best[2]) const {
  const tb::Handle copy = InstanceCopy(element);
  TTool* tool = ToolOfElement(copy);
  return tool && tool->ProjectPointOnElement(copy, point, tolerance, best);
}

// Selects the whole instance: the copy, the header and every point of the frame, the side point
// included. EditPointsAndCopy relies on the copy's selection to tell a whole edit from one of
// single handles. Returns the header's former state.
std::uint8_t TIndexedLibTool2D::SetSelected(tb::Handle element, std::uint8_t value) {
  SymbolElement* s = SymbolRecord(element);
  if (!s) return 0;
  const tb::Handle copy(s->copy);
  if (TTool* tool = ToolOfElement(copy)) tool->SetSelected(copy, value);
  s = SymbolRecord(element);
  const std::uint8_t old = s->header.selected;
  s->header.selected = value;
  // The count comes from the record, so it is held to 0 through 4 before it limits the loop. The
  // other loops over the whole frame do the same.
  const int n = std::min<int>(std::max<int>(s->header.pointCount, 0), 4);
  for (int i = 0; i < n; ++i) s->points[i].flag = value;
  return old;
}

bool TIndexedLibTool2D::PickHandle(tb::Handle* element, PickRecord& record) {
  const SymbolElement* s = element ? SymbolRecord(*element) : nullptr;
  if (!s || !s->header.selected) return false;
  bool found = false;
  for (int i = 0; i < 2; ++i) {
    double p[2];
    GetVertex(*element, std::int16_t(i + 1), p);
    // The search does not stop at the first hit, so when both handles lie in the rectangle the
    // direction point, index 2, is reported.
    if (!s->points[i].flag || !RealPointInRect3(record.pickRect, p)) continue;
    record.hitPoint[0] = p[0];
    record.hitPoint[1] = p[1];
    record.hitIndex = std::int16_t(i + 1);
    found = true;
  }
  return found;
}

// Selects single handles. The copy is not selected with them, so a later edit moves only the
// marked points and rebuilds the copy. The answer tells whether a flag changed, not whether
// anything is selected.
bool TIndexedLibTool2D::MarkVerticesInRect(tb::Handle element, const RealRect& rect) {
  SymbolElement* s = SymbolRecord(element);
  if (!s) return false;
  s->header.selected = 0;
  bool changed = false, anySet = false;
  for (int i = 0; i < 2; ++i) {
    double p[2];
    GetVertex(element, std::int16_t(i + 1), p);
    s = SymbolRecord(element);
    if (!RealPointInRect3(rect, p)) continue;
    std::uint8_t& flag = s->points[i].flag;
    const std::uint8_t was = flag;
    // With Shift held, each handle inside the rectangle is toggled; without it, handles are only
    // switched on.
    if (gLastEventShiftDown) {
      flag = flag ? 0 : 1;
    } else if (!flag) {
      flag = 1;
    }
    changed = changed || flag != was;
    anySet = anySet || flag != 0;
  }
  if (anySet) s->header.selected = 1;
  return changed;
}

bool TIndexedLibTool2D::HitTest(tb::Handle element, PickRecord& record) {
  tb::Handle copy = InstanceCopy(element);
  TTool* tool = ToolOfElement(copy);
  if (!tool || !tool->PickElement(&copy, record)) return false;
  // The copy's tool does the picking, but the result must name the instance, so that edits reach
  // the instance and not its private copy.
  record.element = element.id;
  record.foundValue = 0;
  return true;
}

void TIndexedLibTool2D::IntersectWithSegment(tb::Handle element, const ToolPoint& a,
                                             const ToolPoint& b, IntersectionResult* results,
                                             std::int16_t& count) {
  const tb::Handle copy = InstanceCopy(element);
  TTool* tool = ToolOfElement(copy);
  if (!tool) {
    // With no copy there are no intersections. The count is set here because no tool is called
    // that would set it.
    count = 0;
    return;
  }
  const ToolPoint ca = a, cb = b;
  tool->IntersectWithSegment(copy, ca, cb, results, count);
}

void TIndexedLibTool2D::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                         IntersectionResult* results, std::int16_t& count) {
  const tb::Handle copy = InstanceCopy(element);
  TTool* tool = ToolOfElement(copy);
  if (!tool) {
    count = 0;
    return;
  }
  tool->IntersectWithArc(copy, geometry, results, count);
}

void TIndexedLibTool2D::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                               IntersectionResult* results, std::int16_t& count) {
  const tb::Handle copy = InstanceCopy(element);
  TTool* tool = ToolOfElement(copy);
  if (!tool) {
    count = 0;
    return;
  }
  tool->IntersectWithQuadratic(copy, geometry, results, count);
}

// ---- Edits ----------------------------------------------------------------------

bool TIndexedLibTool2D::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                       BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  // A code and its negative select the same edit.
  switch (std::abs(record.code)) {
    case 1:
    case 2:
    case 3:
    case 4:
      // The proportion tool counts instances instead of scaling them.
      if (toolHandler && toolHandler->scaleWarningCount > 0) {
        // A count above zero is the signal for counting: each instance adds one and stays
        // unchanged.
        ++toolHandler->scaleWarningCount;
        return false;
      }
      return EditFrame(element, record, before, userData);
    case 5:
      // The callback runs while the element still exists, before anything is disposed of.
      Before(before, *element, userData);
      DisposeElement(element);
      *element = tb::kNoHandle;
      return true;
    case 9:
      // A 3D instance is 3D already: nothing is converted, and no
      // duplicate is left behind in the caller's handle.
      if (SymbolTable() == 3) return false;
      return TTool::ApplyTransform(element, record, before, userData);
    default:
      return false;
  }
}

bool TIndexedLibTool2D::EditFrame(tb::Handle* element, TransformRecord& record,
                                  BeforeChangeProc before, void* userData) {
  // The sign must be read before the points move, since it is needed afterwards to put the side
  // point on the same side.
  const double m = MirrorSign(*element);
  Before(before, *element, userData);
  // A full copy of the record by value, so that the old points can be put back after a degenerate
  // edit.
  const SymbolElement old = *SymbolRecord(*element);
  // True means that the copy was selected and has been transformed along with the frame, so
  // nothing needs rebuilding.
  if (EditPointsAndCopy(element, record)) return true;
  // Only some handles moved: the side point follows the direction with the
  // mirror kept, and the copy is built again from the master.
  InstanceVertex* p = SymbolRecord(*element)->points;
  if (std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) <= 1e-10) {
    // A direction point moved onto the insertion point turns nothing: the
    // frame stays as it was.
    p[1] = old.points[1];
    p[2] = old.points[2];
    p[0] = old.points[0];
  } else {
    p[2].x = p[0].x + m * (p[1].y - p[0].y);
    p[2].y = p[0].y - m * (p[1].x - p[0].x);
  }
  // Point 0 may have moved or the direction may have turned, so the copy is fitted to the new
  // frame.
  RebuildCopy(*element);
  return true;
}

// Transforms the flagged frame points and, when the copy is selected, the copy too. Answers false
// when the copy still has to be rebuilt by the caller. Codes 2 and 4 work on a duplicate, whose
// handle then replaces the caller's.
bool TIndexedLibTool2D::EditPointsAndCopy(tb::Handle* element, TransformRecord& record) {
  const int kind = std::abs(record.code);
  const bool copying = kind == 2 || kind == 4;
  if (copying) {
    // The record alone: the new instance's copy comes from the copy's own
    // edit (or from the master) afterwards.
    TTool::DuplicateElement(element);
  }
  // TransformVertices knows only positive codes, so it gets its own record without the sign. The
  // copy's tool receives the original record below.
  TransformRecord frameRecord = record;
  frameRecord.code = std::int16_t(kind);
  TransformVertices(element, frameRecord, nullptr, nullptr);
  SymbolElement* s = SymbolRecord(*element);
  tb::Handle copy(s->copy);
  TTool* copyTool = ToolOfElement(copy);
  if (copyTool && ElementHeader(copy)->selected) {
    // For codes 2 and 4 the new record still names the original's copy here. The same code makes
    // the copy's tool work on a duplicate, whose handle is then stored in the new instance.
    copyTool->ApplyTransform(&copy, record, nullptr, nullptr);
    SymbolRecord(*element)->copy = copy.id;
    ComputeElementBounds(*element);
    return true;
  }
  if (copying) {
    // The copy belongs to the original instance. If its handle stayed here, the rebuild would
    // dispose of it as the old copy and rob the original.
    s->copy = 0;
    // Without a master the caller cannot build a copy, so the original's is duplicated directly.
    if (copyTool && s->master == 0) {
      copyTool->DuplicateElement(&copy);
      SymbolRecord(*element)->copy = copy.id;
    }
  }
  return false;
}

bool TIndexedLibTool2D::TransformVertices(tb::Handle* element, TransformRecord& record,
                                          BeforeChangeProc before, void* userData) {
  switch (record.code) {
    case 1:
    // Codes 1 and 2 do the same here, as do 3 and 4: the duplicate for the even codes has already
    // been made in EditPointsAndCopy.
    case 2:
      return MoveSelectedVertices(*element, record, before, userData);
    case 3:
    case 4:
      return MapSelectedVertices(element, record, before, userData);
    case 9:
      // A 3D instance is not converted.
      if (SymbolTable() == 3) return false;
      return ConvertCopyTo3D(element, record, before, userData);
    default:
      return false;
  }
}

bool TIndexedLibTool2D::MoveSelectedVertices(tb::Handle element, TransformRecord& record,
                                             BeforeChangeProc, void*) {
  SymbolElement* s = SymbolRecord(element);
  if (!s) return false;
  const int n = std::min<int>(std::max<int>(s->header.pointCount, 0), 4);
  for (int i = 0; i < n; ++i) {
    // Points that are not flagged stay, so dragging one handle changes the direction, while a
    // fully selected frame moves as a whole.
    if (!s->points[i].flag) continue;
    s->points[i].x += record.v;
    s->points[i].y += record.h;
  }
  ComputeElementBounds(element);
  return true;
}

bool TIndexedLibTool2D::MapSelectedVertices(tb::Handle* element, TransformRecord& r,
                                            BeforeChangeProc, void*) {
  SymbolElement* s = SymbolRecord(*element);
  if (!s) return false;
  const int n = std::min<int>(std::max<int>(s->header.pointCount, 0), 4);
  for (int i = 0; i < n; ++i) {
    InstanceVertex& v = s->points[i];
    if (!v.flag) continue;
    // Maps the point relative to the centre (r.v, r.h). With the centre at (0,0), m1 = -1, m4 = 1
    // and m2 = m3 = 0, the point (0,1) goes to (1,0), a quarter turn. Both results are computed
    // before either coordinate is overwritten.
    const double dv = v.x - r.v, dh = v.y - r.h;
    const double h2 = r.m1 * dv + r.m2 * dh + r.h;
    const double v2 = r.m3 * dv + r.m4 * dh + r.v;
    v.x = v2;
    v.y = h2;
  }
  ComputeElementBounds(*element);
  return true;
}

bool TIndexedLibTool2D::ConvertCopyTo3D(tb::Handle* element, TransformRecord& record,
                                        BeforeChangeProc, void*) {
  if (!element || !*element) return false;
  const TMainDocument* d = toolHandler ? toolHandler->document : nullptr;
  tb::Handle result;
  // The 3D symbol is looked up by the instance's name, which RenewCopy took from its master. A
  // result above 0 is its index; 0 means none was found.
  const std::int32_t found = d ? FindNamedEntry(*d, DefinitionName(*element), true) : 0;
  auto* tool3D =
      toolHandler
          ? dynamic_cast<TIndexedLibTool3D*>(toolHandler->FindToolById(kLibraryInstanceCommand3D))
          : nullptr;
  if (found > 0 && tool3D) {
    const SymbolElement* s = SymbolRecord(*element);
    const ToolPoint a{s->points[0].x, s->points[0].y}, b{s->points[1].x, s->points[1].y};
    // The 3D instance gets the same insertion point, direction and mirroring, so it stands where
    // the 2D one did.
    result = tool3D->BuildInstance(std::int16_t(found), a, b, MirrorSign(*element) <= 0);
  } else {
    // No 3D symbol of that name: the copy is converted instead (a group
    // gives a converted duplicate; the copy itself stays with the
    // instance).
    result = InstanceCopy(*element);
    if (TTool* tool = ToolOfElement(result)) {
      TransformRecord convert = record;
      tool->ApplyTransform(&result, convert, nullptr, nullptr);
      // An unchanged handle means that the copy itself is now the result. The instance must give
      // it up, or the disposal below would destroy it.
      if (result == InstanceCopy(*element)) {
        // Converted in place: the instance lets it go.
        SymbolRecord(*element)->copy = 0;
      }
    } else {
      result = tb::kNoHandle;
    }
  }
  // The instance goes in every case, along with the copy if it still holds one. The result is
  // independent by now and takes its place in the caller's handle.
  DisposeElement(element);
  *element = result;
  if (result) {
    if (TTool* tool = ToolOfElement(result)) tool->ComputeElementBounds(result);
  }
  return bool(result);
}

void TIndexedLibTool2D::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element) return;
  if (layerHandler) {
    // Passes the instance itself to the layer handler instead of breaking it up. Without a handler
    // it is disposed of. Either way the caller's handle is emptied and must not be used
    // afterwards.
    layerHandler->AddElement(*element, true, SymbolTable() == 3, true);
  } else {
    DisposeElement(element);
  }
  *element = tb::kNoHandle;
}
