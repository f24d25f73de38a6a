#include "document/element_kind.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/reading_flags.h"
#include "core/real_rects.h"
#include "core/stream_stack.h"
#include "document/element_byte_order.h"
#include "document/element_index.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/stream_fields.h"
#include "platform/failures/failures.h"
#include "platform/memory/object_registry_changes.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"

ORB_FW_DEFINE_CLASS(TTool, TObject)
ORB_FW_DEFINE_CLASS(TToolHandler, TObject)

namespace {

// 'STR#' of the tool names: item kind + 1.
constexpr std::int16_t kToolNamesListId = 137;

void ReadExact(std::int16_t file, void* into, std::int32_t count) {
  stream_fields::ReadRaw(file, into, count);
}

void WriteExact(std::int16_t file, const void* from, std::int32_t count) {
  stream_fields::WriteRaw(file, from, count);
}

[[noreturn]] void Damaged(const std::string& what) {
  stream_fields::Damaged("element record: " + what);
}

std::int64_t BytesLeft() { return stream_fields::BytesLeft(); }

// Reads past the extra data that follows a record: its length and its
// bytes. A length that is negative or runs past the data is damaged.
void SkipExtraData(std::int16_t file) {
  std::int32_t m = 0;
  ReadExact(file, &m, 4);
  if (ForeignByteOrderFlag) m = tb::ReverseFourBytes(m);
  const std::int64_t left = BytesLeft();
  if (m < 0 || (left >= 0 && m > left)) Damaged("extra data length " + std::to_string(m));
  std::uint8_t chunk[4096];
  while (m > 0) {
    const std::int32_t n = std::min<std::int32_t>(m, std::int32_t(sizeof chunk));
    ReadExact(file, chunk, n);
    m -= n;
  }
}

}  // namespace

std::vector<tb::Handle>& DrawnElementsLog() {
  static std::vector<tb::Handle> log;
  return log;
}

// ---- Hooks of the tool framework ---------------------------------------------

namespace {
TToolProtocol* gProtocol = nullptr;
ToolListBuilder gListBuilder = nullptr;
}  // namespace

TToolProtocol* SetToolProtocol(TToolProtocol* protocol) {
  TToolProtocol* previous = gProtocol;
  gProtocol = protocol;
  return previous;
}

TToolProtocol& ToolProtocol() {
  static TToolProtocol idle;
  return gProtocol ? *gProtocol : idle;
}

ToolListBuilder SetToolListBuilder(ToolListBuilder builder) {
  ToolListBuilder previous = gListBuilder;
  gListBuilder = builder;
  return previous;
}

// ---- TTool -------------------------------------------------------------------

TTool::TTool() = default;
TTool::~TTool() { tb::DisposeHandle(pointBuffer); }

void TTool::InitDefaults() { ToolProtocol().InitDefaults(*this); }
void TTool::ActivateTool(bool resume, std::int16_t command) {
  ToolProtocol().ActivateTool(*this, resume, command);
}
void TTool::Deactivate(bool release) { ToolProtocol().Deactivate(*this, release); }
void TTool::ResetClicks() { ToolProtocol().ResetClicks(*this); }
bool TTool::CanStart(tb::Point p) { return ToolProtocol().CanStart(*this, p); }
std::int16_t TTool::AddClickPoint(tb::Point& p) { return ToolProtocol().AddClickPoint(*this, p); }
bool TTool::TrackFeedback(tb::Point p) { return ToolProtocol().TrackFeedback(*this, p); }
void TTool::RedrawFeedback() { ToolProtocol().RedrawFeedback(*this); }
const tb::Rect*& ToolFeedbackArea() {
  static const tb::Rect* area = nullptr;
  return area;
}
void TTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                std::uint8_t& shown, std::uint8_t& drawn, std::int16_t mode) {
  ToolProtocol().DrawFeedbackSegment(*this, from, to, count, shown, drawn, mode);
}
bool TTool::DrawCrossHair(tb::Point p) { return ToolProtocol().DrawCrossHair(*this, p); }
void TTool::ConstrainPoint(ToolPoint&, std::int16_t) {}
void TTool::RemoveLastPoint() { ToolProtocol().RemoveLastPoint(*this); }
void TTool::ToggleNumericEntry(bool open, bool cancel) {
  ToolProtocol().ToggleNumericEntry(*this, open, cancel);
}
void TTool::ReformatNumericEntry() { ToolProtocol().ReformatNumericEntry(*this); }
void TTool::ClearCoordinateDisplay() { ToolProtocol().ClearCoordinateDisplay(*this); }
void TTool::SetUpOptions(bool) { optionsDone = 0; }
void TTool::Finish() { ToolProtocol().Finish(*this); }
void TTool::GetCursor(tb::Cursor& out) { ToolProtocol().GetCursor(*this, out); }
void TTool::DisposePointBuffer() { ToolProtocol().DisposePointBuffer(*this); }

void TTool::GetToolName(tb::Str32& out) const { out = name; }
tb::Handle TTool::MakeBooleanOperand(tb::Handle element) {
  return ToolProtocol().MakeBooleanOperand(*this, element);
}

void TTool::GetTextStyle(TextStyleRecord& out) const {
  out = TextStyleRecord{};
  if (!toolHandler) return;
  const TToolHandler& h = *toolHandler;
  out.size = static_cast<std::int16_t>(h.textSize);  // cut toward zero
  out.style = h.textStyle;
  out.font = h.textFont;
  out.justification = h.textJustification;
  out.colour = h.textColour;
}

ToolPoint* TTool::Points() const {
  return pointBuffer ? tb::DerefAs<ToolPoint>(pointBuffer) : nullptr;
}

void TTool::GetReferencePoint(ToolPoint& out, std::int16_t which) const {
  const ToolPoint* p = Points();
  if (p && which == 0 && clickedCount > 0) {
    out = p[clickedCount - 1];
  } else if (p && which == 1 && clickedCount >= 2) {
    out = p[clickedCount - 2];
  } else if (layout && (which == 0 || which == 1)) {
    // The user origin is a 3D point: its place on the plane being drawn on.
    const RealPair origin = layout->LayOutOriginOnPlane();
    out = {origin.first, origin.second};
  } else {
    out = {};
  }
}

bool TTool::HandlesCommand(std::int16_t command) const { return command == commandNumber; }

tb::Handle TTool::BuildResult() {
  const ToolPoint* p = Points();
  if (clickedCount < 0 || (clickedCount > 0 && !p)) return tb::kNoHandle;
  // A new block is cleared, so that padding, reserved bytes and vertex marks
  // never carry leftover memory into files.
  tb::OwnedHandle element(tb::NewHandleClear(ElementHandleSize(clickedCount, 0, 0)));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element.get());
  ElementHeader(element.get())->pointCount = clickedCount;
  for (std::int16_t i = 1; i <= clickedCount; ++i) {
    Point2DRecord* v = ElementVertex(element.get(), i);
    v->first = p[i - 1].v;
    v->second = p[i - 1].h;
  }
  return element.release();
}

tb::Handle TTool::AddElementFromPoints(const ToolPoint* points, std::int16_t count, bool select,
                                       const tb::Str31& elementName) {
  tb::DisposeHandle(pointBuffer);
  pointBuffer = tb::kNoHandle;
  clickedCount = 0;
  if (count < 0) count = 0;
  pointBuffer = tb::NewHandleClear(std::int32_t(count + 1) * std::int32_t(sizeof(ToolPoint)));
  if (!pointBuffer) tb::Failure(tb::kMemFullErr);
  if (count > 0)
    std::memcpy(tb::Deref(pointBuffer), points, std::size_t(count) * sizeof(ToolPoint));
  clickedCount = count;
  if (!layerHandler) return tb::kNoHandle;
  tb::Handle element =
      BuildElementWithTool(*layerHandler, *this, count, nullptr, true, select, true);
  if (ElementRecord* e = ElementHeader(element)) {
    std::memcpy(e->name, elementName.bytes, sizeof e->name);
  }
  return element;
}

void TTool::OpenElementProperties(tb::Handle, tb::Point) {
  if (toolHandler && toolHandler->document) toolHandler->document->RunMenuCommand(3180);
}

void TTool::OpenElementPropertiesAlt(tb::Handle) {
  if (toolHandler && toolHandler->document) toolHandler->document->RunMenuCommand(3181);
}

namespace {

// The tools of the ids resolved last, so that walking a list does not look
// each element's tool up and test its class again. The entries hold while
// no object has left the registry.
struct ResolvedTool {
  std::uint32_t id = 0;
  TTool* tool = nullptr;
};
std::array<ResolvedTool, 64> gResolvedTools;
std::uint64_t gResolvedStamp = 0;

TTool* ToolOfId(std::uint32_t id) {
  if (id == 0) return nullptr;
  if (const std::uint64_t stamp = tb::UnregisterCount(); stamp != gResolvedStamp) {
    gResolvedTools.fill({});
    gResolvedStamp = stamp;
  }
  ResolvedTool& entry = gResolvedTools[id % gResolvedTools.size()];
  if (entry.id == id) return entry.tool;
  TTool* tool = fw::ResolveObjectId<TTool>(id);
  if (tool) entry = {id, tool};
  return tool;
}

}  // namespace

TTool* ToolOfElement(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  return e ? ToolOfId(e->tool) : nullptr;
}

TTool* ToolOfRecord(const ElementRecord& header) { return ToolOfId(header.tool); }

void DisposeAnyElement(tb::Handle* element) {
  if (!element || !*element) return;
  if (TTool* tool = ToolOfElement(*element)) {
    tool->DisposeElement(element);
  } else {
    tb::DisposeHandle(*element);
    *element = tb::kNoHandle;
  }
}

void TTool::DuplicateElement(tb::Handle* element) {
  if (!element || !*element) return;
  tb::Handle copy = *element;
  tb::FailOSErr(tb::HandToHand(&copy));
  tb::OwnedHandle guard(copy);
  ElementRecord* e = ElementHeader(copy);
  if (e && e->extraData != 0) {
    tb::Handle extra(e->extraData);
    tb::FailOSErr(tb::HandToHand(&extra));
    ElementHeader(copy)->extraData = extra.id;
  }
  *element = guard.release();
}

void TTool::DisposeElement(tb::Handle* element) {
  if (!element || !*element) return;
  if (ElementRecord* e = ElementHeader(*element)) {
    tb::DisposeHandle(tb::Handle(e->extraData));
    e->extraData = 0;
  }
  tb::DisposeHandle(*element);
  *element = tb::kNoHandle;
}

void TTool::ReleaseElementData(tb::Handle) {}

bool TTool::IsValidElement(tb::Handle element) const {
  const std::span<std::uint8_t> bytes = tb::Bytes(element);
  if (bytes.size() < std::size_t(kElementRecordSize)) return false;
  const auto* e = reinterpret_cast<const ElementRecord*>(bytes.data());
  return std::int32_t(bytes.size()) == ElementHandleSize(e->pointCount) && e->pointCount >= 2;
}

std::int32_t TTool::ElementHandleSize(std::int32_t points, std::int32_t, std::int32_t) const {
  return kElementRecordSize + kElementVertexSize * points;
}

void TTool::NextElementName(tb::Str31& out) {
  ++elementCounter;
  out.Assign(name.Str() + " " + std::to_string(elementCounter));
}

void TTool::InitElementStyle(tb::Handle element) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  tb::Str31 elementName;
  NextElementName(elementName);
  e->tool = GetObjectId();
  std::memcpy(e->name, elementName.bytes, sizeof e->name);
  e->minV = e->minH = e->maxV = e->maxH = 0;
  e->selected = 0;
  e->pointCount = 0;
  e->extraData = 0;
  e->attributeFlag = 0;
  e->hidden = 0;
  e->layer = -1;
  e->scratch = 0;
  e->closedSolid = 0;
  e->padding37 = 0;
  e->clipMark = 0;
  if (toolHandler) {
    const TToolHandler& h = *toolHandler;
    e->pen = h.currentPen;
    e->pen.startHead = 0;
    e->pen.endHead = 0;
    if (h.headMode == 1 || h.headMode == 3) e->pen.startHead = h.currentPen.startHead;
    if (h.headMode == 2 || h.headMode == 3) e->pen.endHead = h.currentPen.endHead;
    e->fillPattern = h.currentFill;
    e->penColour = h.penColour;
    e->fillColour = h.fillColour;
  } else {
    e->pen = PenRecord{};
    e->fillPattern = 0;
    e->penColour = {};
    e->fillColour = {};
  }
}

bool TTool::SetElementName(tb::Handle element, const tb::Str255& text) {
  if (ElementRecord* e = ElementHeader(element)) {
    tb::Str31 cut(text.View());
    std::memcpy(e->name, cut.bytes, sizeof e->name);
  }
  return true;
}

void TTool::ComputeElementBounds(tb::Handle element) {
  NoteElementBoundsChanged(element);  // the element indexes take the new bounds
  // One look-up of the block for the header and every vertex: a drawing
  // being opened comes through here for each of its elements.
  const std::span<std::uint8_t> bytes = tb::Bytes(element);
  if (bytes.size() < std::size_t(kElementRecordSize)) return;
  ElementRecord* e = reinterpret_cast<ElementRecord*>(bytes.data());
  if (e->pointCount < 1) return;
  const std::int32_t n = std::min<std::int32_t>(
      e->pointCount, (std::int32_t(bytes.size()) - kElementRecordSize) / kElementVertexSize);
  if (n < 1) return;
  auto vertex = [&](std::int32_t i) {
    return reinterpret_cast<const Point2DRecord*>(bytes.data() + kElementRecordSize +
                                                  kElementVertexSize * (i - 1));
  };
  // The box as running pairs (min v, min h) and (max v, max h), without
  // branches: the vertices of a curve's polyline swing back and forth, which
  // a branch per comparison would keep guessing wrong. Four boxes of every
  // fourth vertex keep each comparison from waiting on the one before.
  using Pair = double __attribute__((vector_size(16)));
  auto load = [&](std::int32_t i) {
    const Point2DRecord* q = vertex(i);
    return Pair{q->first, q->second};
  };
  Pair lo[4], hi[4];
  for (int k = 0; k < 4; ++k) lo[k] = hi[k] = load(1);
  std::int32_t i = 2;
  for (; i + 3 <= n; i += 4) {
    for (int k = 0; k < 4; ++k) {
      const Pair p = load(i + k);
      lo[k] = p < lo[k] ? p : lo[k];
      hi[k] = p > hi[k] ? p : hi[k];
    }
  }
  for (; i <= n; ++i) {
    const Pair p = load(i);
    lo[0] = p < lo[0] ? p : lo[0];
    hi[0] = p > hi[0] ? p : hi[0];
  }
  for (int k = 1; k < 4; ++k) {
    lo[0] = lo[k] < lo[0] ? lo[k] : lo[0];
    hi[0] = hi[k] > hi[0] ? hi[k] : hi[0];
  }
  const double minV = lo[0][0], minH = lo[0][1], maxV = hi[0][0], maxH = hi[0][1];
  e->minV = minV;
  e->minH = minH;
  e->maxV = maxV;
  e->maxH = maxH;
}

bool TTool::GetBounds3D(tb::Handle element, RealBox3D& box) const {
  box = RealBox3D{};
  if (!Is3D(element)) return false;
  // The base answer of a 3D kind: the 2D bounds with a depth of 0; kinds
  // with a depth of their own answer it themselves.
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  box.min[0] = e->minV;
  box.min[1] = e->minH;
  box.max[0] = e->maxV;
  box.max[1] = e->maxH;
  return true;
}

bool TTool::IntersectsRect(tb::Handle element, const RealRect& rect) const {
  const ElementRecord* e = ElementHeader(element);
  return e && RealRectsOverlap(ElementBounds(*e), rect);
}

bool TTool::Is3D(tb::Handle) const { return is3DKind; }

std::int16_t TTool::ElementSpace(tb::Handle element) const { return Is3D(element) ? 2 : 1; }

std::int16_t TTool::VertexCount(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e ? e->pointCount : 0;
}

void TTool::GetVertex(tb::Handle element, std::int16_t index, double point[2]) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || e->pointCount < 1) return;
  const std::int16_t i = std::clamp<std::int16_t>(index, 1, e->pointCount);
  const Point2DRecord* v = ElementVertex(element, i);
  point[0] = v->first;
  point[1] = v->second;
}

void AddFrameSnapPoints(tb::Handle element, TTool& tool) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  const RealRect b = ElementBounds(*e);
  const double points[5][2] = {{b.minFirst, b.minSecond},
                               {b.minFirst, b.maxSecond},
                               {b.maxFirst, b.maxSecond},
                               {b.maxFirst, b.minSecond},
                               {(b.minFirst + b.maxFirst) * 0.5, (b.minSecond + b.maxSecond) * 0.5}};
  for (const auto& p : points) tool.AddSegmentDivisionPoints(p, false);
  if (e->pointCount >= 3 && tb::GetHandleSize(element) >= kElementRecordSize + 3 * kElementVertexSize) {
    const Point2DRecord* v = ElementVertex(element, 3);
    const double third[2] = {v->first, v->second};
    tool.AddSegmentDivisionPoints(third, false);
  }
}

void TTool::SetVertex(tb::Handle element, std::int16_t index, const double point[2]) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || e->pointCount < 1) return;
  const std::int16_t i = std::clamp<std::int16_t>(index, 1, e->pointCount);
  Point2DRecord* v = ElementVertex(element, i);
  v->first = point[0];
  v->second = point[1];
}

bool TTool::ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                                  double best[2]) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !tolerance) return false;
  bool found = false;
  for (std::int32_t i = 1; i <= e->pointCount; ++i) {
    const Point2DRecord* v = ElementVertex(element, i);
    const double d = std::hypot(v->first - point[0], v->second - point[1]);
    if (d < *tolerance) {
      *tolerance = d;
      best[0] = v->first;
      best[1] = v->second;
      found = true;
    }
  }
  return found;
}

bool TTool::NearestSnapPoint(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const {
  if (kind != TToolHandler::kSnapKind) return false;
  return TTool::ProjectPointOnElement(element, point, tolerance, best);
}

std::uint8_t TTool::SetSelected(tb::Handle element, std::uint8_t value) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  const std::uint8_t previous = e->selected;
  if (value) NoteElementSelected(element);
  e->selected.SetNoted(value);
  const std::int32_t n = std::min<std::int32_t>(
      e->pointCount, (tb::GetHandleSize(element) - kElementRecordSize) / kElementVertexSize);
  for (std::int32_t i = 1; i <= n; ++i) ElementVertex(element, i)->flag = value;
  return previous;
}

bool TTool::SetHidden(tb::Handle element, std::uint8_t value) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  if (e->hidden == value) return false;
  e->hidden = value;
  SetSelected(element, 0);
  return true;
}

void TTool::ForEachMember(tb::Handle* element, ElementProc proc, void* userData) {
  if (proc) proc(element, userData);
}

void TTool::ApplyToDimensionParts(tb::Handle element) {
  // The walk reaches nested members itself, so only the dimensions among
  // them are asked; the element itself is not asked again.
  tb::Handle self = element;
  ForEachMember(
      &self,
      [](tb::Handle* member, void* data) {
        if (!member || !*member || *member == *static_cast<tb::Handle*>(data)) return;
        if (TTool* tool = ToolOfElement(*member); tool && tool->IsDimension())
          tool->ApplyToDimensionParts(*member);
      },
      &element);
}

void TTool::DrawElement(tb::Handle element) {
  // The log is read after drawing a few elements; it starts again once it
  // holds kDrawnElementsLogLimit of them, so that redraws of a large drawing
  // do not grow it by every element every time.
  std::vector<tb::Handle>& log = DrawnElementsLog();
  if (log.size() >= kDrawnElementsLogLimit) log.clear();
  log.push_back(element);
}

void TTool::ProjectBoundsTo2D(tb::Handle) {}

// ---- Element stream ----------------------------------------------------------

void TTool::WriteElement(std::int16_t file, tb::Handle element) {
  // One look-up of the block gives the record, its size and its tool.
  const std::span<std::uint8_t> bytes = tb::Bytes(element);
  if (bytes.size() < std::size_t(kElementRecordSize)) return;
  const auto* e = reinterpret_cast<const ElementRecord*>(bytes.data());
  TTool* owner = ToolOfId(e->tool);
  // The record goes out with the kind in its first word in place of the
  // tool word: the size word and the kind go first, then the record's
  // other bytes. The element itself is not touched.
  const std::int32_t size = std::int32_t(bytes.size());
  const std::int32_t lead[2] = {size, owner ? owner->kind : kind};
  // A record of the usual size goes out in one transfer, put together here.
  constexpr std::int32_t kGathered = 1024;
  if (size <= kGathered - 4) {
    std::uint8_t gathered[kGathered];
    std::memcpy(gathered, lead, sizeof lead);
    std::memcpy(gathered + sizeof lead, bytes.data() + 4, std::size_t(size - 4));
    WriteExact(file, gathered, size + 4);
  } else {
    WriteExact(file, lead, sizeof lead);
    WriteExact(file, bytes.data() + 4, size - 4);
  }
  (owner ? owner : this)->WriteExtraHandle(element, file);
}

void TTool::WriteExtraHandle(tb::Handle element, std::int16_t file) {
  const ElementRecord* e = ElementHeader(element);
  const tb::Handle extra(e ? e->extraData : 0);
  const std::int32_t m = extra ? tb::GetHandleSize(extra) : 0;
  WriteExact(file, &m, 4);
  if (m > 0) WriteExact(file, tb::Deref(extra), m);
}

void TTool::WriteElementTree(std::int16_t file, tb::Handle element) {
  struct Context {
    std::int16_t file;
  } context{file};
  tb::Handle h = element;
  ForEachMember(
      &h,
      [](tb::Handle* member, void* data) {
        const std::int16_t f = static_cast<Context*>(data)->file;
        ElementRecord* e = ElementHeader(*member);
        if (!e) return;
        e->scratch = StreamGetPosition(f);
        if (TTool* t = ToolOfId(e->tool)) t->WriteElement(f, *member);
      },
      &context);
}

namespace {
// Levels of element records being read at this moment (members are read
// inside their group's record).
std::int32_t gReadNesting = 0;
}  // namespace

void TTool::ReadElement(tb::Handle* element, std::int16_t file) {
  *element = tb::kNoHandle;
  if (gReadNesting >= kMaxElementNesting) {
    Damaged("members nested deeper than " + std::to_string(kMaxElementNesting) + " levels");
  }
  ++gReadNesting;
  tb::ScopeExit leave([] { --gReadNesting; });
  std::int32_t size = 0;
  ReadExact(file, &size, 4);
  if (ForeignByteOrderFlag) size = tb::ReverseFourBytes(size);
  const std::int64_t left = BytesLeft();
  if (size < kElementRecordSize || (left >= 0 && size > left)) {
    Damaged("record size " + std::to_string(size));
  }
  tb::OwnedHandle block(tb::NewHandle(size));
  tb::FailNIL(block.get());
  ReadExact(file, tb::Deref(block.get()), size);
  ElementRecord* e = ElementHeader(block.get());
  std::int32_t k = static_cast<std::int32_t>(e->tool);
  if (ForeignByteOrderFlag) k = tb::ReverseFourBytes(k);
  TTool* owner = toolHandler ? toolHandler->ToolOfKind(k) : (k == kind ? this : nullptr);
  if (!owner) Damaged("element kind " + std::to_string(k));
  // The record must have its kind's size for the count it holds, read in
  // this machine's order, before anything walks its vertices or members.
  if (!owner->StoredSizeFits(block.get(), ForeignByteOrderFlag != 0)) {
    std::int16_t count = ElementHeader(block.get())->pointCount;
    if (ForeignByteOrderFlag)
      count = static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(count)));
    const std::string what = "size " + std::to_string(size) + " of kind " + std::to_string(k) +
                             " with count " + std::to_string(count);
    // A group's members follow its record, as many as its damaged count
    // does not say: nothing after it can be found.
    if (owner->IsGroup()) Damaged(what);
    // Any other record ends with its extra data: once that is read past,
    // the stream stands at the next record and the record alone is refused.
    owner->SkipStoredExtraData(file);
    throw ElementRecordRefused("damaged element record: " + what);
  }
  // The handle words read from the file mean nothing here: they are
  // cleared before any step that may fail can free the record.
  owner->ClearStoredHandles(block.get());
  e = ElementHeader(block.get());
  e->tool = owner->GetObjectId();
  tb::Handle read = block.get();
  tb::Handle upgraded = owner->UpgradeElement(read);
  if (upgraded != read) {
    block.reset(upgraded);
    owner->ClearStoredHandles(block.get());
  }
  tb::Handle h = block.get();
  if (ForeignByteOrderFlag) owner->SwapElementByteOrder(h);
  // From here a failure frees the record with what it owns by then: the
  // extra-data block and the members already read.
  tb::OnFailure freeRecord([&] {
    tb::Handle dead = block.release();
    owner->DisposeElement(&dead);
  });
  owner->ReadExtraHandle(h, file);
  owner->AfterReadElement(h, file);
  freeRecord.Disarm();
  *element = block.release();
}

void TTool::SkipStoredExtraData(std::int16_t file) { SkipExtraData(file); }

void TTool::ReadExtraHandle(tb::Handle element, std::int16_t file) {
  std::int32_t m = 0;
  ReadExact(file, &m, 4);
  if (ForeignByteOrderFlag) m = tb::ReverseFourBytes(m);
  ElementRecord* e = ElementHeader(element);
  e->extraData = 0;
  if (m == 0) return;
  const std::int64_t left = BytesLeft();
  if (m < 0 || (left >= 0 && m > left)) Damaged("extra data length " + std::to_string(m));
  tb::OwnedHandle extra(tb::NewHandle(m));
  tb::FailNIL(extra.get());
  ReadExact(file, tb::Deref(extra.get()), m);
  ElementHeader(element)->extraData = extra.release().id;
}

bool TTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  const std::int16_t count = StoredPointCount(e->pointCount, foreign);
  return count >= 0 && tb::GetHandleSize(element) == ElementHandleSize(count);
}

tb::Handle TTool::UpgradeElement(tb::Handle element) { return element; }

void TTool::ClearStoredHandles(tb::Handle element) {
  if (ElementRecord* e = ElementHeader(element)) e->extraData = 0;
}

void TTool::SwapElementByteOrder(tb::Handle element) {
  // The common header and the two reals of each 18-byte vertex.
  if (element) SwapPointElement(tb::Bytes(element));
}

void TTool::AfterReadElement(tb::Handle, std::int16_t) {}

// ---- TToolHandler ------------------------------------------------------------

namespace {

ToolCommandQueries& ToolQueries() {
  static ToolCommandQueries queries;
  return queries;
}

}  // namespace

ToolCommandQueries SetToolCommandQueries(ToolCommandQueries queries) {
  return std::exchange(ToolQueries(), queries);
}

TToolHandler::TToolHandler() = default;

TToolHandler::~TToolHandler() {
  for (TTool*& t : tools) {
    if (t) t->Free();
    t = nullptr;
  }
}

void TToolHandler::AddTool(TTool* tool, std::int16_t command) {
  if (!tool && command != -1) tb::Failure(tb::kMemFullErr);
  if (!tool) return;
  if (toolCount >= kToolArraySize) {
    tool->Free();
    tb::Failure(tb::kMemFullErr, 0, "tool list full");
  }
  tool->commandNumber = command;
  tool->kind = toolCount;
  tool->toolHandler = this;
  tool->layout = layout;
  tool->layerHandler = layerHandler;
  tool->drawingContext = drawingContext;
  tool->clickedCount = 0;
  tb::DisposeHandle(tool->pointBuffer);
  tool->pointBuffer = tb::kNoHandle;
  tools[toolCount] = tool;
  ++toolCount;
  tool->InitDefaults();
  // The application's menus and tool palette are asked about the command.
  const ToolCommandQueries& queries = ToolQueries();
  tool->menuItemFound = queries.menusHoldCommand ? (queries.menusHoldCommand(command) ? 1 : 0) : 1;
  if (queries.paletteValue) {
    if (const std::int16_t value = queries.paletteValue(command)) tool->paletteValue = value;
  }
  tb::Str255 text;
  tb::GetIndString(text, kToolNamesListId, static_cast<std::int16_t>(tool->kind + 1));
  tool->name.Assign(text.View().substr(0, 32));
}

namespace {

TTool* MakeToolByClassName(const char* className) {
  if (fw::FindClassDesc(className)) {
    fw::TObject* made = fw::NewObjectByClassName(className, "TTool");
    if (TTool* tool = dynamic_cast<TTool*>(made)) return tool;
    if (made) made->Free();
  }
  return new TTool();
}

// The boolean memory kind, which the document's booleans build.
constexpr std::int16_t kBooleanMemoryKind = 48;
constexpr std::int16_t kBooleanMemoryCommand = -560;

}  // namespace

void TToolHandler::ToolsUnitSetup(TMainDocument* doc, TLayOut* lay) {
  document = doc;
  layout = lay;
  if (gListBuilder) {
    gListBuilder(*this);
    return;
  }
  for (std::int16_t k = toolCount; k < kFixedKindCount; ++k) {
    // The group kinds the document builds itself (groups and boolean
    // memory elements) are the editing unit's: made by their class names
    // when that unit has registered them, else the base tool holds their
    // place.
    TTool* tool = k == 0                    ? MakeToolByClassName("TGroupTool")
                  : k == kBooleanMemoryKind ? MakeToolByClassName("TMemTool")
                                            : new TTool();
    tool->is3DKind = (k == kMeshKind);
    AddTool(tool, k == kBooleanMemoryKind && tool->IsMemoryGroup() ? kBooleanMemoryCommand : -1);
  }
  meshTool = tools[kMeshKind];
  snapTool = tools[kSnapKind];
}

void TToolHandler::SetLayerHandler(TLayerHandler* handler) {
  layerHandler = handler;
  for (std::int16_t k = 0; k < toolCount; ++k) {
    if (tools[k]) tools[k]->layerHandler = handler;
  }
}

TTool* TToolHandler::ToolOfKind(std::int32_t k) const {
  if (k < 0 || k >= toolCount) return nullptr;
  return tools[k];
}

TTool* TToolHandler::FindToolById(std::int16_t command) const {
  for (std::int16_t k = 0; k < toolCount; ++k) {
    if (tools[k] && tools[k]->HandlesCommand(command)) return tools[k];
  }
  return nullptr;
}

tb::Handle TToolHandler::NewGroupElement(std::int32_t members) {
  TTool* tool = ToolOfKind(0);
  if (!tool) tb::Failure(1, 0, "no group kind");
  tb::Handle group = tb::NewHandleClear(tool->ElementHandleSize(members));
  tb::FailNIL(group);
  tool->InitElementStyle(group);
  return group;
}

tb::Handle TToolHandler::NewGroupOfElements(std::span<const tb::Handle> elements,
                                            std::int16_t type) {
  const std::size_t n = elements.size();
  std::vector<tb::Handle> made;
  // A failure frees the groups made without what they hold.
  tb::OnFailure dropGroups([&] {
    for (tb::Handle g : made) {
      ElementHeader(g)->pointCount = 0;
      if (TTool* tool = ToolOfElement(g))
        tool->DisposeElement(&g);
      else
        tb::DisposeHandle(g);
    }
  });
  const auto fill = [&](tb::Handle group, std::size_t first, std::size_t count) {
    SetGroupType(group, type);
    for (std::size_t i = 0; i < count; ++i)
      SetGroupMember(group, std::int32_t(i + 1), elements[first + i]);
    ElementHeader(group)->pointCount = std::int16_t(count);
  };
  if (n <= std::size_t(kMaxGroupMembers)) {
    made.push_back(NewGroupElement(std::int32_t(n)));
    fill(made.back(), 0, n);
    dropGroups.Disarm();
    return made.back();
  }
  const std::size_t groups = (n + kMaxGroupMembers - 1) / kMaxGroupMembers;
  made.push_back(NewGroupElement(std::int32_t(groups)));
  const tb::Handle outer = made.back();
  SetGroupType(outer, type);
  for (std::size_t k = 0; k < groups; ++k) {
    const std::size_t first = k * kMaxGroupMembers;
    const std::size_t count = std::min<std::size_t>(kMaxGroupMembers, n - first);
    made.push_back(NewGroupElement(std::int32_t(count)));
    const tb::Handle inner = made.back();
    fill(inner, first, count);
    if (TTool* tool = ToolOfElement(inner)) tool->ComputeElementBounds(inner);
    SetGroupMember(outer, std::int32_t(k + 1), inner);
    ElementHeader(outer)->pointCount = std::int16_t(k + 1);
  }
  dropGroups.Disarm();
  return outer;
}

void TToolHandler::ReadElement(std::int16_t file, tb::Handle* element) {
  if (toolCount == 0 || !tools[0]) tb::Failure(1, 0, "no element kinds");
  tools[0]->ReadElement(element, file);
}

bool TToolHandler::CurrentToolIsText() const {
  const TTool* c = CurrentTool();
  return c && c->IsText();
}

void TToolHandler::WriteElementWithMembers(tb::Handle element, std::int16_t file) {
  if (TTool* tool = ToolOfElement(element)) tool->WriteElementTree(file, element);
}

// ---- Tracking --------------------------------------------------------------------

namespace {
ToolStateHintProc gToolStateHint = nullptr;
}  // namespace

namespace {
PictureElementMaker gPictureElementMaker = nullptr;
}  // namespace

PictureElementMaker SetPictureElementMaker(PictureElementMaker maker) {
  const PictureElementMaker previous = gPictureElementMaker;
  gPictureElementMaker = maker;
  return previous;
}

tb::Handle MakePictureElement(TToolHandler& handler, tb::PicHandle picture, bool atOrigin) {
  if (!gPictureElementMaker || !picture) return tb::kNoHandle;
  return gPictureElementMaker(handler, picture, atOrigin);
}

namespace {
PictureElementReplacer gPictureElementReplacer = nullptr;
}  // namespace

PictureElementReplacer SetPictureElementReplacer(PictureElementReplacer replacer) {
  return std::exchange(gPictureElementReplacer, replacer);
}

bool ReplacePictureElementPicture(TToolHandler& handler, tb::Handle element,
                                  tb::PicHandle picture) {
  if (!gPictureElementReplacer || !element || !picture) return false;
  return gPictureElementReplacer(handler, element, picture);
}

ToolStateHintProc SetToolStateHintProc(ToolStateHintProc proc) {
  const ToolStateHintProc previous = gToolStateHint;
  gToolStateHint = proc;
  return previous;
}

bool TTool::BeforeTrack() {
  if (gToolStateHint) gToolStateHint(*this);
  return capacity == 1024 && clickedCount >= minimumPoints;
}
