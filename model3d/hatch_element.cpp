/*
 * Implements the tool for elements made of separate two-point segments, along with the functions
 * that let the boolean engine build its results as such elements. Loops over the segments take
 * their bound from the stored vertex count, halved, and read vertices 2k-1 and 2k for segment k
 * counted from 1. Picking and centre finding share one hit routine, and the arc and quadratic
 * crossings share one template that differs in two callbacks. Edits that replace or remove the
 * element work through the caller's handle, so callers must reread it afterwards.
 */
#include "model3d/hatch_element.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "context/drawing_context.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/memory_blocks.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "document/element_edits.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document/pick_record.h"
#include "geometry/boolean_state.h"
#include "geometry/curve_intersections.h"
#include "geometry/polyline_record.h"
#include "geometry/region_tracing.h"
#include "document/element_byte_order.h"
#include "platform/failures/failures.h"

ORB_FW_DEFINE_CLASS(THashTool, TTool)

namespace {

// ExplodeToLines finds the polyline tool by this kind, ConvertToPolyline by the command below.
constexpr std::int16_t kPolylineKind = 2;
constexpr std::int16_t kPolylineCommand = 1840;
constexpr std::int16_t kHeadsTable = 5;

// The vertices the block really holds of the ones its count names.
std::int32_t StoredVertexCount(tb::Handle element) {
  // The header's count is capped by what the block's size can hold, so a count that is too large
  // never leads to reads past its end. With a 110-byte header and 18-byte vertices, a block of 200
  // bytes holds five vertices; a count of 7 is cut to 5, and a negative count becomes 0.
  const ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  const std::int32_t room = (tb::GetHandleSize(element) - kElementRecordSize) / kElementVertexSize;
  return std::clamp<std::int32_t>(e->pointCount, 0, room);
}

RealPair PairOf(const Point2DRecord& p) { return {p.first, p.second}; }

// The segment hit of a pick: see THashTool::HitTest.
bool HitSegment(tb::Handle element, PickRecord& record) {
  // The record is written only on a hit, so after a miss it still holds what the caller put there.
  const std::int32_t segments = HatchSegmentCount(element);
  const RealPair p{record.pickPoint[0], record.pickPoint[1]};
  bool hit = false;
  for (std::int32_t k = 1; k <= segments; ++k) {
    const Point2DRecord& a = *ElementVertex(element, 2 * k - 1);
    const Point2DRecord& b = *ElementVertex(element, 2 * k);
    const double pa[2] = {a.first, a.second}, pb[2] = {b.first, b.second};
    RealRect box;
    // A cheap box test comes first, so the distance computation runs only for segments whose
    // bounding box meets the pick rectangle.
    if (!RealRectsOverlap(RealBoxFromTwoPoints(pa, pb, box), record.pickRect)) continue;
    // The limit starts again from the pick distance for each segment and is not narrowed by an
    // earlier hit. Of two segments within reach, the later one therefore wins even if the earlier
    // one is nearer.
    double limit = record.pickDistance, position = 0;
    if (!PointNearSegment2D(p, PairOf(a), PairOf(b), limit, position)) continue;
    // A later segment overwrites an earlier one.
    hit = true;
    record.hitIndex = static_cast<std::int16_t>(k);
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    record.geometry[0] = a.first;
    record.geometry[1] = a.second;
    record.geometry[2] = b.first;
    record.geometry[3] = b.second;
    // Slots 0 to 3 hold the two end points, which GetCentre reads back; slot 8 holds the position
    // that the distance test found.
    record.geometry[8] = position;
  }
  return hit;
}

// The precision scale of the element's bounds.
double BoundsPrecision(tb::Handle element) {
  // The header is used without a null check: the caller must have seen at least one segment, which
  // implies that a header exists.
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  return PrecisionScaleOfBox(box);
}

// The vertex-delete edit: see THashTool::ApplyTransform.
bool DeleteFlaggedSegments(THashTool& tool, tb::Handle* element, BeforeChangeProc before,
                           void* userData) {
  // The callback runs before the flags are looked at, so it is called even when the edit then
  // changes nothing and returns false.
  if (before) before(*element, userData);
  const std::int32_t segments = HatchSegmentCount(*element);
  std::int32_t kept = 0;
  for (std::int32_t k = 1; k <= segments; ++k) {
    // Both vertices are copied out before anything is written. Survivors are packed towards the
    // front of the same block, and since kept never exceeds k, a write cannot reach a segment that
    // is still to be read.
    const Point2DRecord a = *ElementVertex(*element, 2 * k - 1);
    const Point2DRecord b = *ElementVertex(*element, 2 * k);
    // A segment with just one marked vertex stays, and that vertex keeps its mark.
    if (a.flag && b.flag) continue;
    ++kept;
    *ElementVertex(*element, 2 * kept - 1) = a;
    *ElementVertex(*element, 2 * kept) = b;
  }
  const std::int32_t count = 2 * kept;
  // With a minimum of two points, one surviving segment is enough to keep the element. Deleting
  // the second of three segments leaves kept = 2, so 4 points and a block of 110 + 4 · 18 = 182
  // bytes. A last odd vertex is cut off by this shrink, but stays when no segment was deleted.
  if (count >= tool.minimumPoints) {
    if (kept == segments) return false;
    ElementHeader(*element)->pointCount = static_cast<std::int16_t>(count);
    tb::SetHandleSize(*element, kElementRecordSize + kElementVertexSize * count);
    if (tb::MemError() != tb::kNoErr) tb::Failure(tb::MemError());
    tool.ComputeElementBounds(*element);
    tool.SetSelected(*element, 1);
    return true;
  }
  // Too few points remain, so the whole element goes and the caller's handle is cleared. The
  // answer is true because the element has changed.
  tool.DisposeElement(element);
  *element = tb::kNoHandle;
  return true;
}

tb::Handle AllocateHatchResult(ToolHandlerRef toolHandler, std::int32_t vertexRoom) {
  tb::Handle h = AllocBlockWithReserve(kElementRecordSize + kElementVertexSize * vertexRoom);
  // Until it is disarmed, this releases the block if a later step fails; after that the caller
  // owns it.
  tb::OnFailure freeIt([&] { tb::DisposeHandle(h); });
  // Only the header is cleared. The vertex area keeps whatever the allocation left there, so
  // vertices must be written before they are read.
  std::memset(tb::Deref(h), 0, kElementRecordSize);
  if (const auto* handler = static_cast<const TToolHandler*>(toolHandler.handler))
    handler->InitElementStyleByKind(h, kHatchCommand);
  freeIt.Disarm();
  return h;
}

void FinishHatchResult(tb::Handle element) {
  if (TTool* tool = ToolOfElement(element)) tool->ComputeElementBounds(element);
}

}  // namespace

std::int32_t HatchSegmentCount(tb::Handle element) { return StoredVertexCount(element) / 2; }

void InstallHatchResultKind() {
  // The engine calls the first function to obtain a block with room for the vertices and the
  // second once they are filled in, because bounds can be computed only from finished vertices.
  InstallBooleanResultKind({&AllocateHatchResult, &FinishHatchResult});
}

void THashTool::InitDefaults() {
  // The base defaults come first so that the values set here are the ones that last.
  // DeleteFlaggedSegments reads minimumPoints to decide whether the element survives.
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
}

void THashTool::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element) return;
  TTool* polyline = toolHandler ? toolHandler->ToolOfKind(kPolylineKind) : nullptr;
  // Without a polyline kind or a store to put the pieces in, the hatch stays.
  if (!polyline || !layerHandler) return;
  const std::int32_t segments = HatchSegmentCount(*element);
  for (std::int32_t k = 1; k <= segments; ++k) {
    tb::Handle piece = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    if (!piece) tb::Failure(tb::kMemFullErr);
    {
      tb::OwnedHandle guard(piece);
      polyline->InitElementStyle(piece);
      ElementHeader(piece)->pointCount = 2;
      CopyElementAttributes(*element, piece);
      // The piece owns no extra data.
      tb::DisposeHandle(tb::Handle(ElementHeader(piece)->extraData));
      // Cleared after the disposal, so the piece does not go on naming a handle that is gone.
      ElementHeader(piece)->extraData = 0;
      *ElementVertex(piece, 1) = *ElementVertex(*element, 2 * k - 1);
      *ElementVertex(piece, 2) = *ElementVertex(*element, 2 * k);
      // The hatch's marks for the vertex-delete edit are not carried over into the new line.
      ElementVertex(piece, 1)->flag = ElementVertex(piece, 2)->flag = 0;
      // The polyline kind completes the piece as it completes a line it
      // drew: it gets its single figure.
      polyline->ConvertToPolyline(&piece);
      guard.release();
    }
    // The conversion works through the handle's address and may leave none, in which case there is
    // nothing to add for this segment.
    if (!piece) continue;
    // The tool is looked up from the piece itself, since the conversion may have replaced the
    // record. An invalid piece is disposed of through that tool, or as a plain handle when it has
    // none, and the loop goes on with the next segment.
    TTool* made = ToolOfElement(piece);
    if (!made || !made->IsValidElement(piece)) {
      if (made) {
        made->DisposeElement(&piece);
      } else {
        tb::DisposeHandle(piece);
      }
      continue;
    }
    made->ComputeElementBounds(piece);
    layerHandler->AddElement(piece, true, false, true);
  }
  // The hatch goes last, because each piece copies its attributes and vertices from it.
  DisposeElement(element);
  *element = tb::kNoHandle;
}

void THashTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || !drawingContext || !layout) return;
  const std::int32_t n = StoredVertexCount(element);
  if (n < 2) return;
  std::vector<RealPair> screen(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    screen[std::size_t(i)] =
        layout->LayOutWorldToScreenPointF(PairOf(*ElementVertex(element, i + 1)));
  // The fill and colours are local copies, so the call below can change them for drawing without
  // altering the stored element.
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PenRecord pen = ElementHeader(element)->pen;
  TVQuickDraw& qd = *drawingContext;
  tb::RGBForeColor(&penColour);
  qd.ApplyPenRecord(pen);
  qd.SetLineHeads(0, 0);
  // Stopping before n - 1 leaves out an unpaired last vertex: with n = 5 the loop draws at i = 0
  // and 2, and vertex 5 is skipped.
  for (std::int32_t i = 0; i < n - 1; i += 2) {
    const RealPair& a = screen[std::size_t(i)];
    const RealPair& b = screen[std::size_t(i + 1)];
    qd.DrawSegmentWithHeads(a.second, a.first, b.second, b.first);
  }
}

bool THashTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                               BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  // The sign of the code is ignored, so -5 deletes segments just as 5 does. The refused codes
  // return before the callback has been called.
  switch (std::abs(record.code)) {
    case 5:
      return DeleteFlaggedSegments(*this, element, before, userData);
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 18:
    case 19:
    case 31:
    case 32:
    case 33:
    case 34:
      return false;
    default:
      return TTool::ApplyTransform(element, record, before, userData);
  }
}

bool THashTool::HitTest(tb::Handle element, PickRecord& record) {
  return HitSegment(element, record);
}

bool THashTool::GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const {
  centre[0] = centre[1] = 0;
  if (!layout || !ElementHeader(element)) return false;
  PickRecord record;
  // A local record is used so that finding the centre does not disturb the pick state of a caller.
  // It is cleared first, then set up from the mouse position, which supplies the pick point,
  // rectangle and distance the hit routine needs.
  ClearPickRecord(record);
  InitPickFromMouse(record, *layout, screen);
  if (!HitSegment(element, record)) return false;
  centre[0] = 0.5 * (record.geometry[0] + record.geometry[2]);
  centre[1] = 0.5 * (record.geometry[1] + record.geometry[3]);
  return true;
}

bool THashTool::RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                                    std::int16_t newIndex, const tb::RGBColor* colour) {
  if (table == kHeadsTable) return false;
  return TTool::RemapAttributeIndex(element, table, oldIndex, newIndex, colour);
}

void THashTool::IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                     IntersectionResult* results, std::int16_t& count) {
  // On entry count is the room in results, on return the number written. It is saved here before
  // being reset, and this local hides the tool's own capacity field.
  const std::int16_t capacity = count;
  count = 0;
  const std::int32_t segments = HatchSegmentCount(element);
  const RealPair from{a.v, a.h}, to{b.v, b.h};
  for (std::int32_t k = 1; k <= segments && count < capacity; ++k) {
    RealPair crossing;
    double t = 0;
    // The given segment is passed first, so t runs along it and not along the hatch segment.
    // Results stay in element order and are not sorted by t.
    if (!IntersectSegments2D(from, to, PairOf(*ElementVertex(element, 2 * k - 1)),
                             PairOf(*ElementVertex(element, 2 * k)), crossing, t))
      continue;
    results[count++] = {crossing.first, crossing.second, t};
  }
}

namespace {

// Crossings of the hatch's segments with a curve. `intersect` runs the
// curve's intersection with one segment (its ends and the pick point as
// reference), leaving its crossings in the shared intersection results;
// `keep` takes a crossing that lies within the segment's parameter range
// (the bounds' precision `e` as slack), fills in the result and answers
// whether it counts. At most `count` results are kept; `count` answers how
// many were.
template <class Intersect, class Keep>
void IntersectSegmentsWithCurve(tb::Handle element, const PickRecord& geometry,
                                IntersectionResult* results, std::int16_t& count,
                                Intersect intersect, Keep keep) {
  const std::int16_t capacity = count;
  count = 0;
  const std::int32_t segments = HatchSegmentCount(element);
  // This return also protects the next line, which needs a valid header.
  if (segments == 0) return;
  const double e = BoundsPrecision(element);
  for (std::int32_t k = 1; k <= segments && count < capacity; ++k) {
    const Point2DRecord& s = *ElementVertex(element, 2 * k - 1);
    const Point2DRecord& t = *ElementVertex(element, 2 * k);
    RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
    // Each call replaces the shared results, so the crossings of one segment must be used up
    // before the next call, and keep must not start another intersection itself.
    intersect(s, t, reference);
    std::int16_t found = 0;
    const IntersectionEntry* entries = GetIntersectionResults(found);
    for (std::int16_t i = 0; i < found && count < capacity; ++i) {
      // The crossing must lie on the segment, not only on its line.
      if (entries[i].parameter < -e || entries[i].parameter > 1 + e) continue;
      // The slot is passed before it is known to count. When keep refuses, count stays put and the
      // next crossing reuses the slot.
      if (keep(entries[i], s, t, e, results[count])) ++count;
    }
  }
}

}  // namespace

void THashTool::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                 IntersectionResult* results, std::int16_t& count) {
  ArcGeometry arc;
  std::memcpy(&arc, geometry.geometry, sizeof arc);
  IntersectSegmentsWithCurve(
      element, geometry, results, count,
      [&](const Point2DRecord& s, const Point2DRecord& t, RealPoint& reference) {
        // The end points are passed as copies, so the intersection routine cannot alter the
        // element's vertices.
        RealPoint p1{s.first, s.second}, p2{t.first, t.second};
        IntersectEllipseWithLine({arc.centre[0], arc.centre[1]}, {arc.axisA[0], arc.axisA[1]},
                                 {arc.axisB[0], arc.axisB[1]}, p1, p2, reference);
      },
      [&](const IntersectionEntry& x, const Point2DRecord&, const Point2DRecord&, double,
          IntersectionResult& result) {
        const double point[2] = {x.x, x.y};
        double angle = 0;
        // The ellipse routine was given only the centre and the axes, so the arc's extent has to
        // be applied here. A point for which no angle on the arc is found is dropped.
        if (!ArcAngleOfPoint(point, geometry.geometry, &angle)) return false;
        result = {point[0], point[1], angle};
        return true;
      });
}

void THashTool::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                       IntersectionResult* results, std::int16_t& count) {
  const double* g = geometry.geometry;
  IntersectSegmentsWithCurve(
      element, geometry, results, count,
      [&](const Point2DRecord& s, const Point2DRecord& t, RealPoint& reference) {
        IntersectLineWithQuadratic({s.first, s.second}, {t.first, t.second}, {g[0], g[1]},
                                   {g[2], g[3]}, {g[4], g[5]}, reference);
      },
      [&](const IntersectionEntry& x, const Point2DRecord& s, const Point2DRecord& t, double e,
          IntersectionResult& result) {
        // The parameter reported here is the curve's own, so the range test in the shared loop
        // does not show that the crossing lies on the hatch segment. That is tested here by
        // distance, with e as the limit.
        double limit = e, along = 0;
        if (!PointNearSegment2D({x.x, x.y}, PairOf(s), PairOf(t), limit, along)) return false;
        result = {x.x, x.y, x.parameter};
        return true;
      });
}

void THashTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !*element) return;
  TTool* polyline = toolHandler ? toolHandler->FindToolById(kPolylineCommand) : nullptr;
  // Without a polyline kind there is nothing to convert into.
  if (!polyline) return;
  SegmentElement segments;
  // Twice the number of complete segments, so an unpaired last vertex is not handed to the
  // tracing.
  const std::int32_t n = 2 * HatchSegmentCount(*element);
  segments.vertices.resize(std::size_t(n));
  if (n > 0)
    std::memcpy(segments.vertices.data(), tb::Deref(*element) + kElementRecordSize,
                std::size_t(kElementVertexSize) * std::size_t(n));
  std::optional<PolygonShape> regions;
  tb::Handle made;
  // Tracing must answer 0 and also deliver a shape; otherwise made stays none, and the hatch is
  // still freed below.
  if (TraceRegions(segments, regions, false) == 0 && regions) {
    // The polyline keeps the hatch's header: its name, pen, colours and
    // layer; it owns no extra data.
    std::memcpy(regions->header.data(), tb::Deref(*element), regions->header.size());
    const std::vector<std::uint8_t> bytes = WritePolylineRecord(*regions);
    made = tb::NewHandle(tb::Size(bytes.size()));
    if (!made) tb::Failure(tb::kMemFullErr);
    std::memcpy(tb::Deref(made), bytes.data(), bytes.size());
    // The copied header still names the hatch's tool and its extra data. The tool must be replaced
    // before the bounds are computed, and the extra data cleared so that two records do not name
    // the same handle.
    ElementHeader(made)->tool = polyline->GetObjectId();
    ElementHeader(made)->extraData = 0;
    polyline->ComputeElementBounds(made);
  }
  // Freed only now, since the vertices and the header were read from it above.
  DisposeElement(element);
  *element = made;
}

std::int16_t THashTool::LastPointIndex(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  // Integer division leaves out an unpaired last vertex: 7 points give 3.
  return e ? static_cast<std::int16_t>(e->pointCount / 2) : 0;
}

void THashTool::SwapElementByteOrder(tb::Handle element) {
  // The swap works in place on the whole block. Its length comes from the handle, not from the
  // point count, which may itself be in the other byte order at this moment.
  if (!element) return;
  SwapPointElement(
      std::span<std::uint8_t>(tb::Deref(element), std::size_t(tb::GetHandleSize(element))));
}
