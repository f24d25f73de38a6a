#include "geometry/boolean_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/byte_flips.h"
#include "core/memory_blocks.h"
#include "core/view_transform.h"
#include "geometry/boolean_state_3d.h"
#include "geometry/edge_crossings.h"
#include "geometry/engine_tolerance.h"
#include "geometry/figure_orientation.h"
#include "geometry/region_tracing.h"
#include "platform/failures/failures.h"

namespace {

BooleanState gState;
std::int32_t gCrossingCapacity = 781250 / 28 - 1;
std::int32_t gHalfBufferRoom = 781250 / 2 / 28;
// The open result element and the vertices it holds.
tb::Handle gResult;
std::int32_t gResultVertices = 0;
BooleanResultKind gResultKind;

constexpr std::int32_t kHeaderSize = 110;
constexpr std::int32_t kVertexBytes = 18;
constexpr std::int32_t kCountOffset = 38;
constexpr std::int32_t kBoundsOffset = 4;
static_assert(sizeof(Point2DRecord) == kVertexBytes);

// The header's bounds (minimum first, minimum second, maximum first,
// maximum second) of the record's vertices.
void StoreResultBounds(tb::Handle h, std::int32_t n) {
  double box[4] = {0, 0, 0, 0};
  for (std::int32_t i = 0; i < n; ++i) {
    Point2DRecord v;
    std::memcpy(&v, tb::Deref(h) + kHeaderSize + kVertexBytes * i, sizeof v);
    if (i == 0) {
      box[0] = box[2] = X(v);
      box[1] = box[3] = Y(v);
      continue;
    }
    box[0] = std::min(box[0], X(v)), box[1] = std::min(box[1], Y(v));
    box[2] = std::max(box[2], X(v)), box[3] = std::max(box[3], Y(v));
  }
  std::memcpy(tb::Deref(h) + kBoundsOffset, box, sizeof box);
}

// Cleans an operand in place; false when nothing that can enclose an area is
// left (the cleaning leaves shapes of fewer than three vertices as they are).
bool CleanOperand(PolygonShape& shape) {
  return ConvertToClosedPolygon(shape) && shape.VertexCount() >= 3;
}

// The line indexes of the shapes of the operation under way, built once
// each: a shape is cut by the edges of every other one and by its own. A
// shape is known by its place and its vertex block, which stay put while the
// result is open; the list is emptied when a result opens and when it is
// handed over.
struct KnownIndex {
  const PolygonShape* shape;
  const Point2DRecord* vertices;
  size_t count;
  std::unique_ptr<ShapeLineIndex> index;
};
std::vector<KnownIndex> gIndexes;

const ShapeLineIndex& IndexOf(const PolygonShape& shape) {
  for (const KnownIndex& k : gIndexes)
    if (k.shape == &shape && k.vertices == shape.vertices.data() &&
        k.count == shape.vertices.size())
      return *k.index;
  gIndexes.push_back({&shape, shape.vertices.data(), shape.vertices.size(),
                      std::make_unique<ShapeLineIndex>(shape)});
  return *gIndexes.back().index;
}

bool BoxesOverlap(const RealRect& a, const RealRect& b) {
  return !(a.minFirst > b.maxFirst || a.maxFirst < b.minFirst || a.minSecond > b.maxSecond ||
           a.maxSecond < b.minSecond);
}

}  // namespace

BooleanState& Boolean() { return gState; }

void BooleanResetState(ToolHandlerRef toolHandler) {
  gState = BooleanState{};
  gState.toolHandler = toolHandler;
}

void BooleanResetAll(ToolHandlerRef toolHandler) {
  BooleanResetState(toolHandler);
  ResetBoolean3DState();
}

std::int16_t BooleanResultCode() { return gState.resultCode; }

void SetScratchPointCapacity(std::int32_t polygonBufferSize) {
  gCrossingCapacity = polygonBufferSize / 28 - 1;
  gHalfBufferRoom = polygonBufferSize / 2 / 28;
}

std::int32_t CrossingCapacity() { return gCrossingCapacity; }
std::int32_t HalfBufferRecordRoom() { return gHalfBufferRoom; }

BooleanResultKind InstallBooleanResultKind(BooleanResultKind kind) {
  const BooleanResultKind previous = gResultKind;
  gResultKind = kind;
  return previous;
}

tb::Handle BooleanNewResult(ToolHandlerRef toolHandler) {
  gState.toolHandler = toolHandler;
  if (gResult) tb::DisposeHandle(gResult);
  gResult = tb::kNoHandle;
  gResultVertices = 0;
  gIndexes.clear();
  tb::Handle h;
  if (gResultKind.allocate) {
    h = gResultKind.allocate(toolHandler, kResultVertexRoom);
  } else {
    h = AllocBlockWithReserve(kHeaderSize + kVertexBytes * kResultVertexRoom);
    std::memset(tb::Deref(h), 0, kHeaderSize);
  }
  if (!h) tb::Failure(tb::kMemFullErr);
  const std::int16_t none = 0;
  std::memcpy(tb::Deref(h) + kCountOffset, &none, 2);
  gResult = h;
  return h;
}

bool BooleanResultOpen() { return bool(gResult); }

void BooleanAddSegment(const double p[2], const double q[2]) {
  if (!gResult) return;
  if (p[0] == q[0] && p[1] == q[1]) return;
  if (gResultVertices + 2 > kResultVertexRoom) {
    // The result element is full: the operation cannot be completed.
    if (gState.resultCode == 0) gState.resultCode = kBooleanTraceFailed;
    return;
  }
  const Point2DRecord pair[2] = {MakeVertex(p[0], p[1]), MakeVertex(q[0], q[1])};
  std::memcpy(tb::Deref(gResult) + kHeaderSize + kVertexBytes * gResultVertices, pair, sizeof pair);
  gResultVertices += 2;
}

tb::Handle BooleanFinishResult() {
  tb::Handle h = gResult;
  const std::int32_t n = gResultVertices;
  gResult = tb::kNoHandle;
  gResultVertices = 0;
  gIndexes.clear();
  if (!h) return h;
  // Shrinking cannot fail.
  tb::SetHandleSize(h, kHeaderSize + kVertexBytes * n);
  const std::int16_t count = static_cast<std::int16_t>(n);
  std::memcpy(tb::Deref(h) + kCountOffset, &count, 2);
  StoreResultBounds(h, n);
  if (gResultKind.finish) gResultKind.finish(h);
  return h;
}

SegmentElement ConsumeResultElement(tb::Handle element) {
  SegmentElement out;
  if (!element) return out;
  const std::int32_t size = tb::GetHandleSize(element);
  std::int16_t n = 0;
  if (size >= kHeaderSize) std::memcpy(&n, tb::Deref(element) + kCountOffset, 2);
  if (n > 0 && size >= kHeaderSize + kVertexBytes * std::int32_t(n)) {
    out.vertices.resize(std::size_t(n - n % 2));
    std::memcpy(out.vertices.data(), tb::Deref(element) + kHeaderSize,
                kVertexBytes * out.vertices.size());
  }
  tb::DisposeHandle(element);
  return out;
}

void MergeShapeEdges(ShapeList& list, std::int32_t k, const PolygonShape& shape,
                     std::int16_t operation) {
  BooleanState& s = gState;
  const std::int32_t n = s.shapeCount;
  const RealRect boundsK = ShapeBounds(shape);
  std::vector<bool> candidate(size_t(n) + 4, false);
  std::vector<RealRect> bounds(size_t(n) + 1);
  RealRect running = boundsK;
  for (std::int32_t j = 1; j <= n; ++j) {
    if (!list[size_t(j - 1)]) continue;
    bounds[size_t(j)] = ShapeBounds(*list[size_t(j - 1)]);
    const RealRect& b = bounds[size_t(j)];
    running = {std::min(running.minFirst, b.minFirst), std::min(running.minSecond, b.minSecond),
               std::max(running.maxFirst, b.maxFirst), std::max(running.maxSecond, b.maxSecond)};
    if (j != k && BoxesOverlap(b, boundsK)) candidate[size_t(j)] = true;
  }
  EngineToleranceScope tolerance(PrecisionScaleOfBox(&running.minFirst));
  const double tol = EngineTolerance();

  // Without an open result the indexes are this call's own.
  std::vector<std::unique_ptr<ShapeLineIndex>> local;
  auto indexOf = [&](const PolygonShape& of) -> const ShapeLineIndex* {
    if (BooleanResultOpen()) return &IndexOf(of);
    local.push_back(std::make_unique<ShapeLineIndex>(of));
    return local.back().get();
  };
  std::vector<const ShapeLineIndex*> index(size_t(n) + 1, nullptr);
  for (std::int32_t j = 1; j <= n; ++j)
    if (candidate[size_t(j)]) index[size_t(j)] = indexOf(*list[size_t(j - 1)]);

  // Figures of one shape may run along one another; the edges they share
  // lie inside the shape.
  const ShapeLineIndex* own = shape.figures.size() > 1 ? indexOf(shape) : nullptr;

  s.reversePieces = operation == kBooleanDifference && k > 1;
  std::vector<BooleanCrossingRecord> a;
  std::vector<double> b;
  a.reserve(256);
  b.reserve(256);
  for (const FigureSpan& f : shape.figures) {
    for (std::int32_t v = f.first; v < f.last && s.resultCode == 0; ++v) {
      const Point2DRecord& p = shape.Vertex(v);
      const Point2DRecord& q = shape.Vertex(v + 1);
      if (SameXY(p, q)) continue;
      s.edgeStart[0] = X(p), s.edgeStart[1] = Y(p);
      s.edgeEnd[0] = X(q), s.edgeEnd[1] = Y(q);
      const double dx = X(q) - X(p), dy = Y(q) - Y(p);
      s.edgeLength = std::hypot(dx, dy);
      const double c = dx / s.edgeLength, sn = dy / s.edgeLength;
      s.edgeFrame[0] = c, s.edgeFrame[1] = -sn, s.edgeFrame[2] = sn, s.edgeFrame[3] = c;
      s.edgeBox[0] = std::min(X(p), X(q)) - 2 * tol;
      s.edgeBox[1] = std::min(Y(p), Y(q)) - 2 * tol;
      s.edgeBox[2] = std::max(X(p), X(q)) + 2 * tol;
      s.edgeBox[3] = std::max(Y(p), Y(q)) + 2 * tol;
      const RealRect edgeBox{s.edgeBox[0], s.edgeBox[1], s.edgeBox[2], s.edgeBox[3]};
      b.clear();
      for (std::int32_t j = 1; j <= n; ++j) {
        if (j == k || !list[size_t(j - 1)]) continue;
        SetTieFlags(operation, k, j, s.rightSideCounts, s.leftSideCounts, s.keepOutside,
                    s.intervalMode);
        const bool near = candidate[size_t(j)] && BoxesOverlap(bounds[size_t(j)], edgeBox);
        if (!near) {
          // No part of the edge lies inside this shape: when the pieces must
          // lie inside every other shape, none is kept.
          if (s.intervalMode == kIntervalIntersect) {
            b.clear();
            break;
          }
          continue;
        }
        a.clear();
        if (!CollectEdgeCrossings(*index[size_t(j)], a)) {
          s.resultCode = kBooleanTraceFailed;
          break;
        }
        ClassifyCrossings(s.leftSideCounts, s.rightSideCounts, s.keepOutside, operation, a);
        if (a.size() < 2 && s.intervalMode == kIntervalIntersect) {
          // No stretch of the edge's line lies inside this shape.
          b.clear();
          break;
        }
        if (a.size() >= 2 && !MergeIntervals(nullptr, a, b)) {
          s.resultCode = kBooleanTraceFailed;
          break;
        }
        if (s.intervalMode == kIntervalIntersect && b.empty()) break;
      }
      if (s.resultCode != 0) break;
      SetTieFlags(operation, k, n, s.rightSideCounts, s.leftSideCounts, s.keepOutside,
                  s.intervalMode);
      if (own) RemoveOwnInteriorStretches(*own, f.first, s.keepOutside, b);
      if (s.keepOutside)
        EmitOutsidePieces(b);
      else
        EmitInsidePieces(b);
    }
  }
  s.reversePieces = false;
}

std::int16_t UniteSubtrahends(ShapeList& list, std::int32_t& shapeCount, bool consumeInputs) {
  BooleanState& s = gState;
  // The first shape waits aside while the others move down and are united.
  ShapeList others(std::make_move_iterator(list.begin() + 1),
                   std::make_move_iterator(list.begin() + shapeCount));
  const std::int32_t n = shapeCount - 1;
  s.shapeCount = n;
  BooleanNewResult(s.toolHandler);
  for (std::int32_t k = 1; k <= n && s.resultCode == 0; ++k)
    MergeShapeEdges(others, k, *others[size_t(k - 1)], kBooleanUnion);
  SegmentElement segments = ConsumeResultElement(BooleanFinishResult());
  std::optional<PolygonShape> united;
  if (s.resultCode == 0) s.resultCode = TraceRegions(segments, united, false);
  if (s.resultCode != 0) {
    // The inputs stay with the caller, where they were.
    for (std::int32_t k = 1; k <= n; ++k) list[size_t(k)] = std::move(others[size_t(k - 1)]);
    shapeCount = 0;
    return s.resultCode;
  }
  // With consumeInputs the subtrahends are disposed of; otherwise their
  // owners keep them. The list holds the first shape and the union.
  (void)consumeInputs;
  for (std::int32_t k = 1; k <= n; ++k) list[size_t(k)].reset();
  list[1] = std::move(united);
  shapeCount = 2;
  s.shapeCount = 2;
  return 0;
}

std::int16_t BooleanOf2DElements(ShapeList& list, std::int32_t count, std::int16_t operation,
                                 bool consumeInputs, bool openChainsAllowed) {
  BooleanState& s = gState;
  // The shapes are plane coordinates: no view transform applies while the
  // operation runs, and the drawing's comes back however it ends.
  std::uint8_t viewTransform = 0;
  SuspendViewTransform(viewTransform);
  tb::ScopeExit resume([&] { ResumeViewTransform(viewTransform); });
  count = std::min<std::int32_t>(count, std::int32_t(list.size()));
  std::int32_t shapeCount = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    std::optional<PolygonShape>& entry = list[size_t(i)];
    if (!entry) continue;
    if (!CleanOperand(*entry)) {
      entry.reset();
      continue;
    }
    PreparePolylineElement(*entry, true);
    if (i != shapeCount) {
      list[size_t(shapeCount)] = std::move(entry);
      entry.reset();
    }
    ++shapeCount;
  }
  s.shapeCount = shapeCount;
  if (shapeCount < 2) return 0;

  s.resultCode = 0;
  if (operation == kBooleanDifference && shapeCount > 2) {
    s.resultCode = UniteSubtrahends(list, shapeCount, consumeInputs);
    if (s.resultCode != 0) return 0;
    if (!list[1]) {
      // The subtrahends left nothing to cut away.
      shapeCount = 1;
      return 1;
    }
  }
  s.shapeCount = shapeCount;
  BooleanNewResult(s.toolHandler);
  for (std::int32_t k = 1; k <= shapeCount && s.resultCode == 0; ++k)
    MergeShapeEdges(list, k, *list[size_t(k - 1)], operation);
  SegmentElement segments = ConsumeResultElement(BooleanFinishResult());
  std::optional<PolygonShape> result;
  if (s.resultCode == 0) s.resultCode = TraceRegions(segments, result, openChainsAllowed);
  if (s.resultCode != 0) return 0;  // the inputs stay with the caller

  if (consumeInputs)
    for (std::int32_t i = 0; i < shapeCount; ++i) list[size_t(i)].reset();
  // TraceRegions has oriented the result already, outer boundaries
  // counter-clockwise and an outer figure first.
  const bool made = result.has_value();
  list[0] = std::move(result);
  return made ? 1 : 0;
}

std::optional<PolygonShape> BooleanOfTwo(std::optional<PolygonShape>& a,
                                         std::optional<PolygonShape>& b, std::int16_t operation,
                                         bool openChainsAllowed) {
  if (!a || !b) return std::nullopt;
  const RealRect ba = ShapeBounds(*a), bb = ShapeBounds(*b);
  if (!BoxesOverlap(ba, bb) && operation >= kBooleanUnion && operation <= kBooleanOuterPieces) {
    switch (operation) {
      case kBooleanUnion: {
        PolygonShape copy = *a, other = *b;
        if (!AddFigure(copy, other)) return std::nullopt;
        return copy;
      }
      case kBooleanIntersection:
        return std::nullopt;
      default:
        return *a;
    }
  }
  if (!CleanOperand(*a)) a.reset();
  if (b && !CleanOperand(*b)) b.reset();
  if (!a || !b) return std::nullopt;
  ShapeList list{*a, *b};
  if (BooleanOf2DElements(list, 2, operation, false, openChainsAllowed) == 0) return std::nullopt;
  return std::move(list[0]);
}
