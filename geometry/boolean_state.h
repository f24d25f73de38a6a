// The polygon boolean engine's global state: one operation at a time, on the
// application's one thread. The edge being cut, its frame, the tie flags and
// the result element that collects the kept pieces as loose segments.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"
#include "geometry/polyline_chainer.h"
#include "platform/memory/memory.h"

// Operation codes, as boolean elements store them and every caller passes them.
inline constexpr std::int16_t kBooleanUnion = 1;
inline constexpr std::int16_t kBooleanDifference = 2;
inline constexpr std::int16_t kBooleanIntersection = 3;
inline constexpr std::int16_t kBooleanOuterPieces = 4;

// The failure code of an operation whose result could not be formed: loose
// ends left by the tracing, or a crossing list or the result element full.
inline constexpr std::int16_t kBooleanTraceFailed = 123;

// Interval modes of the merge of inside-intervals.
inline constexpr std::int16_t kIntervalUnite = 1;
inline constexpr std::int16_t kIntervalSubtract = 2;
inline constexpr std::int16_t kIntervalIntersect = 3;

// The result element: a hatch element of the drawing (110-byte header,
// vertices in pairs 2i−1, 2i forming segment i) with room for 32,000
// vertices, made through the tool handler's hatch tool (command 1160).
inline constexpr std::int32_t kResultVertexRoom = 32000;
inline constexpr std::int16_t kBooleanResultCommand = 1160;

// The segments of a result element, as the tracing works on them.

struct SegmentElement {
  std::vector<Point2DRecord> vertices;
};

struct BooleanState {
  ToolHandlerRef toolHandler;
  std::int16_t resultCode = 0;
  std::int32_t shapeCount = 0;
  double edgeStart[2] = {0, 0};
  double edgeEnd[2] = {0, 0};
  // cos, −sin, sin, cos of the edge direction.
  double edgeFrame[4] = {0, 0, 0, 0};
  double edgeLength = 0;
  // min x, min y, max x, max y of the edge, grown by twice the tolerance.
  double edgeBox[4] = {0, 0, 0, 0};
  bool leftSideCounts = false;
  bool rightSideCounts = false;
  bool keepOutside = false;
  std::int16_t intervalMode = kIntervalUnite;
  // The pieces are emitted against the edge's direction: the pieces of the
  // subtracted shapes, so that every piece of a result runs with the result's
  // inside on its left.
  bool reversePieces = false;

  double Cos() const { return edgeFrame[0]; }
  double Sin() const { return edgeFrame[2]; }
  // Position along the edge's line and signed distance to its left.
  double Along(double x, double y) const {
    return Cos() * (x - edgeStart[0]) + Sin() * (y - edgeStart[1]);
  }
  double Side(double x, double y) const {
    return Cos() * (y - edgeStart[1]) - Sin() * (x - edgeStart[0]);
  }
};

BooleanState& Boolean();

void BooleanResetState(ToolHandlerRef toolHandler);
// BooleanResetState and the solid booleans' state (Boolean3D).
void BooleanResetAll(ToolHandlerRef toolHandler);
std::int16_t BooleanResultCode();

// The crossing capacity: buffer size / 28 − 1 (27,900 for the drawing
// context's 781,250-byte polygon buffers). Set at start-up.
void SetScratchPointCapacity(std::int32_t polygonBufferSize = 781250);
std::int32_t CrossingCapacity();
// Records a list of one half buffer can hold (28 bytes each).
std::int32_t HalfBufferRecordRoom();

// How result elements are made. The kernel knows the record's layout but not
// the element kinds, which live above it: the element kinds' unit installs
// `allocate` (a record of the given vertex room, its header styled as a
// hatch element by the tool handler; raises on a shortage of memory) and
// `finish` (the kind's own bounds of the finished record). Without them a
// result is a bare record of the same layout whose header names no kind.
struct BooleanResultKind {
  tb::Handle (*allocate)(ToolHandlerRef toolHandler, std::int32_t vertexRoom) = nullptr;
  void (*finish)(tb::Handle element) = nullptr;
};
// Installs the maker; answers the one installed before.
BooleanResultKind InstallBooleanResultKind(BooleanResultKind kind);

// Opens the engine's result element (any open one is freed) and answers it.
// The memory reserve is checked: raises -108 when it is short.
tb::Handle BooleanNewResult(ToolHandlerRef toolHandler);
// Appends p and q as one segment when they differ; nothing when no result is
// open. A result at its room takes no more: the operation ends with 123.
void BooleanAddSegment(const double p[2], const double q[2]);
// Shrinks the result to its vertices, stores their count and its bounds and
// hands it over (the caller holds it); none when no result is open.
tb::Handle BooleanFinishResult();
bool BooleanResultOpen();
// The segments of a finished result element (an odd last vertex belongs to
// no segment); frees the element. A record cut short gives no segments.
SegmentElement ConsumeResultElement(tb::Handle element);
