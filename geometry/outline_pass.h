// The hidden-line outline pass: given the model's faces projected into a
// view's 2D coordinates, each with a depth record, it keeps for every face
// the pieces of its outline that no face in front of it covers, adds the
// visible parts of the lines where two faces cut through each other, and
// collects the pieces of each source element into one segment element,
// drawn at once and handed back.
//
// A projected face is a polyline record (polyline_record.h) whose header
// holds at offset 82 the handle of its FaceDepthRecord. Depth grows towards
// the viewer: a face is in front of another where its depth plane gives the
// larger value. Occluder candidates are found through a grid over the faces'
// 2D bounds, built once per pass; every edge borrows the engine's crossing
// machinery (operation 4, outer pieces) for each occluder in front of it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

// The depth record's layout: plane a, b, c (depth at (x, y) is
// a·x + b·y + c), bound1, bound2, the source element's id, the per-vertex
// flag, then one depth per vertex when the flag is set.
inline constexpr std::int32_t kFaceDepthPlaneOffset = 0;
inline constexpr std::int32_t kFaceDepthBound1Offset = 24;
inline constexpr std::int32_t kFaceDepthBound2Offset = 32;
inline constexpr std::int32_t kFaceDepthSourceOffset = 40;
inline constexpr std::int32_t kFaceDepthPerVertexOffset = 44;
inline constexpr std::int32_t kFaceDepthVertexOffset = 45;
// Where a face record keeps the handle of its depth record.
inline constexpr std::int32_t kFaceDepthHandleOffset = 82;
// Where a record keeps its pen colour (three 16-bit components).
inline constexpr std::int32_t kPenColourOffset = 98;

inline constexpr std::int16_t kOutlineFailedMessage = 117;

struct FaceDepthRecord {
  double plane[3] = {0, 0, 0};
  double bound1 = 0;
  double bound2 = 0;
  std::int32_t sourceId = 0;
  bool perVertexDepth = false;
  std::vector<double> vertexDepth;
};
// A new depth record block; null (MemError -108) when it cannot be made.
tb::Handle NewFaceDepthRecord(const FaceDepthRecord& record);
// False for a block too small for its fields.
bool ReadFaceDepthRecord(tb::Handle block, FaceDepthRecord& out);

// Runs the pass over the `count` face records whose handles (4 bytes each)
// the block `faces` holds. On return the block holds the handles of the
// result segment records and `count` their number; every face and its depth
// record has been disposed of. Answers 0, −108 (no memory, or a failure
// inside the pass) or 123 (from the engine); a non-zero answer is reported
// with alert 117 and the results made so far stay. The caller has reset the
// engine (BooleanResetState).
std::int16_t OutlinePass(tb::Handle faces, std::int32_t& count);

// The depth plane through two points of an edge with their depths, tilted
// only along the edge: (0, 0, 0) when it stands upright in the view.
void EdgeDepthPlane(double plane[3], const double p[2], double depthP, const double q[2],
                    double depthQ);

// Draws the segments (vertex pairs) of a segment record in the current port
// in its drawing colour.
void DrawSegments(tb::Handle segments);

// The stop poll between faces (the user's stop request by default) and the
// colour segments are drawn in (the record's pen colour by default); the
// layers above install their own.
using OutlineStopProc = bool (*)();
OutlineStopProc SetOutlineStopProc(OutlineStopProc proc);
using SegmentColourProc = void (*)(tb::Handle segments, tb::RGBColor* colour);
void SetSegmentColourProc(SegmentColourProc proc);
