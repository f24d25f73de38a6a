// The polygon boolean engine's global state: one operation at a time, on the
// application's one thread. The edge being cut, its frame, the tie flags and
// the result element that collects the kept pieces as loose segments.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"
#include "geometry/polyline_chainer.h"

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

// The result element: a segment element (110-byte header, vertices in pairs
// 2i−1, 2i forming segment i) with room for 32,000 vertices.
inline constexpr std::int32_t kResultVertexRoom = 32000;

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

// Opens the engine's result element (any open one is discarded).
void BooleanNewResult(ToolHandlerRef toolHandler);
// Appends p and q as one segment when they differ; nothing when no result is
// open. A result at its room takes no more: the operation ends with 123.
void BooleanAddSegment(const double p[2], const double q[2]);
// Hands the result over and forgets it.
SegmentElement BooleanFinishResult();
bool BooleanResultOpen();
