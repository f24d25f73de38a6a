/*
 * Turns projected faces into visible line segments in two passes driven by OutlinePass: the first
 * reads and cleans the records into Pass::faces, the second cuts the edges of one face after
 * another against the candidates found through the grid. CutEdgeAgainstOccluders gathers an edge's
 * hidden intervals in Pass::b, and the gaps between them go to the engine's open result, mirrored
 * in Pass::open. The current edge lives in the shared state behind Boolean(), so SetEdge must run
 * before PointAt, the crossing calls and the emitting. Faces of one source must be neighbours in
 * the list to end up in one result.
 */
#include "geometry/outline_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/alerts.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "core/view_transform.h"
#include "geometry/boolean_state.h"
#include "geometry/box_grid.h"
#include "geometry/edge_crossings.h"
#include "geometry/engine_tolerance.h"
#include "geometry/figure_orientation.h"
#include "geometry/polyline_record.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"

namespace {

// Also the cell size of OpenSegments, whose search of neighbouring cells relies on the two being
// equal.
constexpr double kSameEndTolerance = 1e-5;
constexpr std::int32_t kIntersectionRoom = 100;

bool PortSet() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return port != nullptr;
}

bool DefaultStop() { return UserAbortRequested(); }
// Never null, since SetOutlineStopProc replaces null by DefaultStop; the loops call it unchecked.
// gColour may be null and is tested before use.
OutlineStopProc gStop = DefaultStop;
SegmentColourProc gColour = nullptr;

// Copies bytes instead of casting the pointer, because fields can lie at odd offsets, as the
// vertex depths do from 45 on.
template <class T>
T Get(const std::uint8_t* p, std::int32_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

tb::Handle HandleAt(tb::Handle block, std::int32_t i) {
  std::uint32_t id = 0;
  if (tb::GetHandleSize(block) >= 4 * (i + 1)) std::memcpy(&id, tb::Deref(block) + 4 * i, 4);
  return tb::Handle(id);
}

tb::Handle DepthHandleOf(tb::Handle face) {
  if (tb::GetHandleSize(face) < kFaceDepthHandleOffset + 4) return tb::kNoHandle;
  return tb::Handle(Get<std::uint32_t>(tb::Deref(face), kFaceDepthHandleOffset));
}

void ClearDepthHandle(tb::Handle face) {
  if (tb::GetHandleSize(face) < kFaceDepthHandleOffset + 4) return;
  std::memset(tb::Deref(face) + kFaceDepthHandleOffset, 0, 4);
}

// A face of the working list: its record, its shape and depth record as the
// pass reads them, and its line index, made when it first occludes.
struct Face {
  // Neither handle is freed by a destructor: OutlinePass disposes of both at its end, so one
  // disposed of sooner must be set to null here.
  tb::Handle element;
  tb::Handle depthHandle;
  bool hasRecord = false;
  FaceDepthRecord depth;
  PolygonShape shape;
  bool shapeRead = false;
  RealRect bounds{};
  std::unique_ptr<ShapeLineIndex> index;
  std::uint8_t pen[6] = {0, 0, 0, 0, 0, 0};

  // A face with a depth per vertex has no single plane, so it never hides others and gets no
  // intersection lines.
  bool Planar() const { return hasRecord && !depth.perVertexDepth; }
  // Built from the shape on first use and then kept, so the shape must have its final vertices by
  // then.
  const ShapeLineIndex& Index() {
    if (!index) index = std::make_unique<ShapeLineIndex>(shape);
    return *index;
  }
};

// The pass's own view of the open result: its segments, found by their ends
// within 1e-5 through a hash of cells of that size.
class OpenSegments {
 public:
  void Clear() {
    segments_.clear();
    cells_.clear();
  }
  std::int32_t VertexCount() const { return std::int32_t(segments_.size()) * 2; }
  // Ends within the tolerance can fall into neighbouring cells: 0.000008 lies in cell 0, 0.000012
  // in cell 1. Searching the nine cells around p is enough, since Add files a segment under both
  // its ends and the comparison accepts either direction.
  bool Has(const double p[2], const double q[2]) const {
    const std::int64_t cx = Cell(p[0]), cy = Cell(p[1]);
    for (std::int64_t i = cx - 1; i <= cx + 1; ++i)
      for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
        auto it = cells_.find(Key(i, j));
        if (it == cells_.end()) continue;
        for (std::int32_t s : it->second) {
          const Seg& g = segments_[size_t(s)];
          if ((Same(g.a, p) && Same(g.b, q)) || (Same(g.a, q) && Same(g.b, p))) return true;
        }
      }
    return false;
  }
  void Add(const double p[2], const double q[2]) {
    const std::int32_t at = std::int32_t(segments_.size());
    segments_.push_back({{p[0], p[1]}, {q[0], q[1]}});
    cells_[Key(Cell(p[0]), Cell(p[1]))].push_back(at);
    const std::uint64_t kq = Key(Cell(q[0]), Cell(q[1]));
    if (kq != Key(Cell(p[0]), Cell(p[1]))) cells_[kq].push_back(at);
  }

 private:
  struct Seg {
    double a[2], b[2];
  };
  // The clamp keeps the conversion within 64 bits for huge coordinates and leaves room for the
  // cell indices one lower and one higher in Has.
  static std::int64_t Cell(double v) {
    const double c = std::floor(v / kSameEndTolerance);
    return std::int64_t(std::clamp(c, -4e18, 4e18));
  }
  // Different cells may share a key; Has compares the real ends, so a clash costs only time.
  static std::uint64_t Key(std::int64_t i, std::int64_t j) {
    return std::uint64_t(i) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(j);
  }
  // Second coordinates first, as the comparison of points does.
  static bool Same(const double a[2], const double b[2]) {
    return std::fabs(a[1] - b[1]) <= kSameEndTolerance &&
           std::fabs(a[0] - b[0]) <= kSameEndTolerance;
  }
  std::vector<Seg> segments_;
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells_;
};

struct Pass {
  std::vector<Face> faces;
  std::vector<RealRect> boxes;
  std::unique_ptr<BoxGrid> grid;
  std::vector<char> candidate;
  std::vector<std::int32_t> marked;  // the faces whose candidate flag is set
  OpenSegments open;
  std::int32_t results = 0;  // results produced so far
  FaceDepthRecord* current = nullptr;
  double currentPlane[3] = {0, 0, 0};
  // Buffers reused from edge to edge: a takes the crossings with one occluder, b the hidden
  // intervals merged so far, near the occluders close to the edge.
  std::vector<BooleanCrossingRecord> a;
  std::vector<double> b;
  std::vector<std::int32_t> near;
};

// The ends must differ, because the direction is divided by the length; both callers return early
// when they are equal. From (0, 0) to (3, 4) the length is 5 and the frame 0.6, -0.8, 0.8, 0.6.
void SetEdge(const double p[2], const double q[2]) {
  BooleanState& s = Boolean();
  const double tol = EngineTolerance();
  s.edgeStart[0] = p[0], s.edgeStart[1] = p[1];
  s.edgeEnd[0] = q[0], s.edgeEnd[1] = q[1];
  const double dx = q[0] - p[0], dy = q[1] - p[1];
  s.edgeLength = std::hypot(dx, dy);
  const double c = dx / s.edgeLength, sn = dy / s.edgeLength;
  s.edgeFrame[0] = c, s.edgeFrame[1] = -sn, s.edgeFrame[2] = sn, s.edgeFrame[3] = c;
  s.edgeBox[0] = std::min(p[0], q[0]) - 2 * tol;
  s.edgeBox[1] = std::min(p[1], q[1]) - 2 * tol;
  s.edgeBox[2] = std::max(p[0], q[0]) + 2 * tol;
  s.edgeBox[3] = std::max(p[1], q[1]) + 2 * tol;
}

// Gives back the stored ends at t = 0 and t = edgeLength, where computing them from the direction
// could miss by a rounding error.
void PointAt(double t, double out[2]) {
  const BooleanState& s = Boolean();
  if (t == 0) {
    out[0] = s.edgeStart[0], out[1] = s.edgeStart[1];
  } else if (t == s.edgeLength) {
    out[0] = s.edgeEnd[0], out[1] = s.edgeEnd[1];
  } else {
    out[0] = s.edgeStart[0] + t * s.Cos();
    out[1] = s.edgeStart[1] + t * s.Sin();
  }
}

// Pen mode 10 is QuickDraw's patXor, so drawing the same line again restores the pixels. The
// second coordinate runs horizontally, hence p[1] before p[0].
void FeedbackLine(const double p[2], const double q[2]) {
  if (!PortSet()) return;
  auto pixel = [](double v) { return std::int16_t(std::clamp(v, -32767.0, 32767.0)); };
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::PenMode(10);
  tb::MoveTo(pixel(p[1]), pixel(p[0]));
  tb::LineTo(pixel(q[1]), pixel(q[0]));
  tb::SetPenState(&saved);
}

void EmitVisiblePiece(Pass& pass, double t0, double t1) {
  if (t0 == t1) return;
  double p[2], q[2];
  PointAt(t0, p);
  PointAt(t1, q);
  {
    EngineToleranceScope tolerance(kSameEndTolerance);
    const double tol = kSameEndTolerance;
    auto same = [&](const Point2DRecord& v, const double* w) {
      return std::fabs(Y(v) - w[1]) <= tol && std::fabs(X(v) - w[0]) <= tol;
    };
    const RealRect box{std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[0], q[0]),
                       std::max(p[1], q[1])};
    bool drop = false;
    pass.grid->ForEachOverlapping(box, [&](std::int32_t j) {
      if (drop || j >= pass.results) return;
      const PolygonShape& shape = pass.faces[size_t(j)].shape;
      for (const FigureSpan& f : shape.figures)
        for (std::int32_t v = f.first; v < f.last && !drop; ++v) {
          const Point2DRecord &a = shape.Vertex(v), &b = shape.Vertex(v + 1);
          drop = (same(a, p) && same(b, q)) || (same(a, q) && same(b, p));
        }
    });
    if (drop) return;
    if (pass.open.Has(p, q)) return;
  }
  // The piece is mirrored in pass.open only if the engine's result code has not changed, because
  // OutlinePass judges by VertexCount whether a face has added something.
  const std::int32_t before = std::int32_t(Boolean().resultCode);
  BooleanAddSegment(p, q);
  if (Boolean().resultCode == before && !(p[0] == q[0] && p[1] == q[1])) pass.open.Add(p, q);
}

// b holds the hidden intervals as ascending pairs; the gaps are visible. With length 10 and b = 2,
// 4, 6, 7 the pieces are 0 to 2, 4 to 6 and 7 to 10. A gap at either end of the edge no longer
// than the tolerance is skipped.
void EmitVisiblePieces(Pass& pass, const std::vector<double>& b) {
  const double tol = EngineTolerance();
  const double len = Boolean().edgeLength;
  if (b.empty()) {
    EmitVisiblePiece(pass, 0, len);
    return;
  }
  if (b[0] - tol > 0) EmitVisiblePiece(pass, 0, b[0]);
  for (size_t k = 1; k + 1 < b.size(); k += 2) EmitVisiblePiece(pass, b[k], b[k + 1]);
  if (len > b.back() + tol) EmitVisiblePiece(pass, b.back(), len);
}

// Needs the candidate flags, currentPlane and the tie flags set for face k beforehand. Failures
// leave the loop by break, not return, so that the closing FeedbackLine still takes the line off
// the screen.
void CutEdgeAgainstOccluders(Pass& pass, const double p[2], const double q[2], std::int32_t k,
                             std::int16_t operation) {
  if (p[0] == q[0] && p[1] == q[1]) return;
  BooleanState& s = Boolean();
  SetEdge(p, q);
  FeedbackLine(p, q);
  const RealRect edgeBox{s.edgeBox[0], s.edgeBox[1], s.edgeBox[2], s.edgeBox[3]};
  pass.b.clear();
  pass.near.clear();
  pass.grid->ForEachOverlapping(edgeBox, [&](std::int32_t j) {
    if (pass.candidate[size_t(j)]) pass.near.push_back(j);
  });
  std::sort(pass.near.begin(), pass.near.end());
  const double* pk = pass.currentPlane;
  for (std::int32_t j : pass.near) {
    Face& occluder = pass.faces[size_t(j)];
    if (j == k || !occluder.Planar()) continue;
    const double* pj = occluder.depth.plane;
    // Depth of the occluder minus depth of the edge at p and at q; positive means the occluder is
    // nearer to the viewer there.
    const double d0 = (pj[0] - pk[0]) * p[0] + (pj[1] - pk[1]) * p[1] + (pj[2] - pk[2]);
    const double d1 = (pj[0] - pk[0]) * q[0] + (pj[1] - pk[1]) * q[1] + (pj[2] - pk[2]);
    // An end within 0.001 of the occluder's plane takes its side from the other end. An edge lying
    // in the plane gets two false flags and is not hidden, while d0 = 0 with d1 = 3 counts as
    // behind the occluder over its whole length.
    bool front0 = d0 >= 0.001;
    if (std::fabs(d0) < 0.001) front0 = d1 >= 0.001;
    bool front1 = d1 >= 0.001;
    if (std::fabs(d1) < 0.001) front1 = front0;
    if (!front0 && !front1) continue;
    pass.a.clear();
    if (!CollectEdgeCrossings(occluder.Index(), pass.a)) {
      s.resultCode = kBooleanTraceFailed;
      break;
    }
    if (pass.a.size() >= 2)
      ClassifyCrossings(s.leftSideCounts, s.rightSideCounts, s.keepOutside, operation, pass.a);
    else
      pass.a.clear();
    bool merged;
    if (front0 && front1) {
      merged = MergeIntervals(nullptr, pass.a, pass.b);
    } else {
      // In front on one side of the depth crossing only.
      const double t = d0 / (d0 - d1);
      const double clip[2] = {d0 <= d1 ? t * s.edgeLength : 0,
                              d0 <= d1 ? s.edgeLength : t * s.edgeLength};
      merged = MergeIntervals(clip, pass.a, pass.b);
    }
    if (!merged) {
      s.resultCode = kBooleanTraceFailed;
      break;
    }
    if (pass.b.size() == 2 && pass.b[0] <= 0 && pass.b[1] >= s.edgeLength) break;
  }
  // After a failure b is incomplete, and its gaps could include hidden stretches.
  if (s.resultCode == 0) EmitVisiblePieces(pass, pass.b);
  FeedbackLine(p, q);
}

// The visible stretches of the line where faces k and j cut each other, as
// pairs of points (at most `room` points).
std::int32_t IntersectionLinesOfFaces(Pass& pass, std::int32_t k, std::int32_t j, std::int32_t room,
                                      std::vector<double>& points) {
  points.clear();
  Face &fk = pass.faces[size_t(k)], &fj = pass.faces[size_t(j)];
  if (!fk.Planar() || !fj.Planar() || fk.depth.sourceId == fj.depth.sourceId) return 0;
  const double dx = fj.depth.plane[0] - fk.depth.plane[0];
  const double dy = fj.depth.plane[1] - fk.depth.plane[1];
  const double dz = fj.depth.plane[2] - fk.depth.plane[2];
  // Parallel planes have no line in common, and the larger of dx and dy is the divisor below.
  if (std::fabs(dy) < 1e-8 && std::fabs(dx) < 1e-8) return 0;
  const RealRect& r = fj.bounds;
  double p[2], q[2];
  // Both planes have the same depth where dx * x + dy * y + dz = 0. Solving for the coordinate
  // with the larger factor avoids dividing by a tiny one. With dx = 2, dy = 1, dz = -6 and y from
  // 0 to 2, p is (2, 2) and q is (3, 0).
  if (std::fabs(dy) <= std::fabs(dx)) {
    p[1] = r.maxSecond, p[0] = -(dy * p[1] + dz) / dx;
    q[1] = r.minSecond, q[0] = -(dy * q[1] + dz) / dx;
  } else {
    p[0] = r.minFirst, p[1] = -(dx * p[0] + dz) / dy;
    q[0] = r.maxFirst, q[1] = -(dx * q[0] + dz) / dy;
  }
  if (p[0] == q[0] && p[1] == q[1]) return 0;
  if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(q[0]) || !std::isfinite(q[1]))
    return 0;
  BooleanState& s = Boolean();
  // Put back at the end except for the result code, since the flags set below would otherwise
  // replace those the caller still needs for its next edges.
  const BooleanState saved = s;
  SetEdge(p, q);
  s.leftSideCounts = s.rightSideCounts = false;
  s.keepOutside = true;
  // Uniting into an empty list takes over the stretches inside face k; the later intersection
  // keeps what also lies inside face j. Stretches 1 to 6 and 4 to 9 leave 4 to 6.
  s.intervalMode = kIntervalUnite;
  std::vector<double> inside;
  pass.a.clear();
  bool ok = CollectEdgeCrossings(fk.Index(), pass.a);
  if (ok && pass.a.size() >= 2) {
    ClassifyCrossings(false, false, true, kBooleanOuterPieces, pass.a);
    ok = MergeIntervals(nullptr, pass.a, inside);
  }
  if (ok && inside.size() >= 2) {
    pass.a.clear();
    ok = CollectEdgeCrossings(fj.Index(), pass.a);
    if (ok) {
      if (pass.a.size() >= 2)
        ClassifyCrossings(false, false, true, kBooleanOuterPieces, pass.a);
      else
        pass.a.clear();
      s.intervalMode = kIntervalIntersect;
      if (pass.a.empty())
        inside.clear();
      else
        ok = MergeIntervals(nullptr, pass.a, inside);
    }
    for (size_t i = 0; ok && i + 1 < inside.size() && std::int32_t(points.size()) / 2 + 2 <= room;
         i += 2) {
      double a[2], b[2];
      PointAt(inside[i], a);
      PointAt(inside[i + 1], b);
      points.insert(points.end(), {a[0], a[1], b[0], b[1]});
    }
  }
  const std::int16_t code = ok ? s.resultCode : kBooleanTraceFailed;
  s = saved;
  s.resultCode = code;
  return std::int32_t(points.size()) / 2;
}

// A result is the engine's result element (a hatch element once the element
// kinds are installed), which takes the group's pen colour. One with no whole
// segment is dropped.
void FinishGroup(Pass& pass, tb::Handle faces, std::int32_t& count, const Face& first) {
  tb::Handle record = BooleanFinishResult();
  // Emptied together with the engine's result, as the mirror must list only segments of the open
  // one.
  pass.open.Clear();
  if (!record) return;
  std::int16_t vertices = 0;
  if (tb::GetHandleSize(record) >= tb::Size(kVertexesOffset))
    std::memcpy(&vertices, tb::Deref(record) + kPointCountOffset, 2);
  if (vertices < 2) {
    tb::DisposeHandle(record);
    return;
  }
  // The colour goes in before DrawSegments, which reads it from the record unless a colour
  // procedure is installed.
  std::memcpy(tb::Deref(record) + kPenColourOffset, first.pen, 6);
  DrawSegments(record);
  const std::uint32_t id = record.id;
  // Once its id is appended, the record belongs to the caller's block; until then it must be
  // disposed of here.
  if (tb::PtrAndHand(&id, faces, 4) != 0) {
    tb::DisposeHandle(record);
    tb::Failure(tb::kMemFullErr);
  }
  ++count;
  ++pass.results;
}

}  // namespace

// The block's length carries the number of depths: 45 bytes for none, 77 for four.
tb::Handle NewFaceDepthRecord(const FaceDepthRecord& r) {
  const std::int32_t n = r.perVertexDepth ? std::int32_t(r.vertexDepth.size()) : 0;
  tb::Handle h = tb::NewHandleClear(kFaceDepthVertexOffset + 8 * n);
  if (!h) return h;
  std::uint8_t* p = tb::Deref(h);
  std::memcpy(p + kFaceDepthPlaneOffset, r.plane, 24);
  std::memcpy(p + kFaceDepthBound1Offset, &r.bound1, 8);
  std::memcpy(p + kFaceDepthBound2Offset, &r.bound2, 8);
  std::memcpy(p + kFaceDepthSourceOffset, &r.sourceId, 4);
  p[kFaceDepthPerVertexOffset] = r.perVertexDepth ? 1 : 0;
  if (n > 0) std::memcpy(p + kFaceDepthVertexOffset, r.vertexDepth.data(), size_t(8 * n));
  return h;
}

bool ReadFaceDepthRecord(tb::Handle block, FaceDepthRecord& out) {
  const std::int32_t size = tb::GetHandleSize(block);
  if (!block || size < kFaceDepthVertexOffset) return false;
  const std::uint8_t* p = tb::Deref(block);
  FaceDepthRecord r;
  std::memcpy(r.plane, p + kFaceDepthPlaneOffset, 24);
  r.bound1 = Get<double>(p, kFaceDepthBound1Offset);
  r.bound2 = Get<double>(p, kFaceDepthBound2Offset);
  r.sourceId = Get<std::int32_t>(p, kFaceDepthSourceOffset);
  r.perVertexDepth = p[kFaceDepthPerVertexOffset] != 0;
  // Bytes short of a full depth are ignored: a block of 65 bytes gives two.
  const std::int32_t n = (size - kFaceDepthVertexOffset) / 8;
  for (std::int32_t i = 0; i < n; ++i)
    r.vertexDepth.push_back(Get<double>(p, kFaceDepthVertexOffset + 8 * i));
  out = std::move(r);
  return true;
}

// The normal is the cross product of u, along the edge in space, and w, at right angles to it in
// the view with the same change of depth. For p = (0, 0) at depth 1 and q = (2, 0) at depth 5 the
// plane is (2, -2, 1), which gives 1 and 5. CutEdgeAgainstOccluders reads it at these two ends
// only.
void EdgeDepthPlane(double plane[3], const double p[2], double depthP, const double q[2],
                    double depthQ) {
  plane[0] = plane[1] = plane[2] = 0;
  if (p[0] == q[0] && p[1] == q[1]) return;
  auto unit = [](double v[3]) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
      for (int i = 0; i < 3; ++i) v[i] /= l;
  };
  double u[3] = {q[0] - p[0], q[1] - p[1], depthQ - depthP};
  double w[3] = {q[1] - p[1], -(q[0] - p[0]), depthQ - depthP};
  unit(u);
  unit(w);
  double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  unit(n);
  // Guards the divisions below; the limit is reached when the depth changes by roughly 700 times
  // the edge's length.
  if (std::fabs(n[2]) <= 0.001) return;
  // The plane n · (X − P) = 0 solved for the depth, so that it gives depthP
  // at p and depthQ at q.
  plane[0] = -n[0] / n[2];
  plane[1] = -n[1] / n[2];
  plane[2] = (n[0] * p[0] + n[1] * p[1] + n[2] * depthP) / n[2];
}

void DrawSegments(tb::Handle segments) {
  SegmentElement e;
  if (!PortSet() || !ReadSegmentRecord(tb::Bytes(segments), e)) return;
  tb::PenNormal();
  tb::RGBColor colour{};
  if (gColour) {
    gColour(segments, &colour);
  } else {
    std::memcpy(&colour, tb::Deref(segments) + kPenColourOffset, 6);
  }
  tb::RGBForeColor(&colour);
  auto pixel = [](double v) { return std::int16_t(std::clamp(v, -32767.0, 32767.0)); };
  for (size_t i = 0; i + 1 < e.vertices.size(); i += 2) {
    const Point2DRecord &a = e.vertices[i], &b = e.vertices[i + 1];
    tb::MoveTo(pixel(a.second), pixel(a.first));
    tb::LineTo(pixel(b.second), pixel(b.first));
  }
}

// Returns the previous procedure so that a caller can put it back later.
OutlineStopProc SetOutlineStopProc(OutlineStopProc proc) {
  OutlineStopProc old = gStop;
  gStop = proc ? proc : DefaultStop;
  return old;
}

void SetSegmentColourProc(SegmentColourProc proc) { gColour = proc; }

std::int16_t OutlinePass(tb::Handle faces, std::int32_t& count) {
  BooleanState& s = Boolean();
  std::uint8_t viewTransform = 0;
  SuspendViewTransform(viewTransform);
  tb::ScopeExit resume([&] { ResumeViewTransform(viewTransform); });
  s.resultCode = 0;
  std::int16_t resultCode = 0;
  count = std::clamp<std::int32_t>(count, 0, tb::GetHandleSize(faces) / 4);
  Pass pass;

  // The working list: a copy of the caller's array, which receives the
  // results. Without memory for the copy the caller's array is the
  // working list and the caller is left with none.
  tb::Handle working = faces;
  if (tb::HandToHand(&working) != 0 || !working || working == faces) {
    resultCode = -108;
    working = tb::kNoHandle;
  }
  std::vector<tb::Handle> list;
  {
    // The ids must be read before the caller's block is emptied below, since that block is the
    // source when the copy failed.
    const tb::Handle from = working ? working : faces;
    for (std::int32_t i = 0; i < count; ++i) list.push_back(HandleAt(from, i));
  }
  const std::int32_t inputCount = count;
  tb::SetHandleSize(faces, 0);
  count = 0;

  if (resultCode == 0) {
    // First pass: planar faces cleaned and oriented; faces left empty go.
    ProgressBegin(inputCount, 0, 0);
    std::vector<tb::Handle> kept;
    std::int32_t i = 0;
    for (; i < inputCount; ++i) {
      if (gStop()) break;
      ProgressAdvance(1);
      tb::Handle face = list[size_t(i)];
      Face f;
      f.element = face;
      f.depthHandle = DepthHandleOf(face);
      f.hasRecord = f.depthHandle && ReadFaceDepthRecord(f.depthHandle, f.depth);
      f.shapeRead = ReadPolylineRecord(tb::Bytes(face), f.shape);
      if (f.Planar() && f.shapeRead) {
        if (!ConvertToClosedPolygon(f.shape)) {
          // This face never enters pass.faces, so the closing loop cannot dispose of it twice.
          tb::DisposeHandle(f.depthHandle);
          tb::DisposeHandle(face);
          list[size_t(i)] = tb::kNoHandle;
          continue;
        }
        PreparePolylineElement(f.shape, true);
      }
      if (!f.shapeRead) f.hasRecord = false;  // a damaged record takes no part
      if (tb::GetHandleSize(face) >= kPenColourOffset + 6)
        std::memcpy(f.pen, tb::Deref(face) + kPenColourOffset, 6);
      f.bounds = ShapeBounds(f.shape);
      pass.faces.push_back(std::move(f));
      kept.push_back(face);
    }
    // Faces the stop left unread stay in the list, unexamined.
    for (; i < inputCount; ++i) {
      // hasRecord stays false, so the second pass skips these faces; they are listed only to be
      // disposed of.
      Face f;
      f.element = list[size_t(i)];
      f.depthHandle = DepthHandleOf(f.element);
      pass.faces.push_back(std::move(f));
      kept.push_back(list[size_t(i)]);
    }
    list = kept;
    s.shapeCount = std::int32_t(pass.faces.size());
  } else {
    for (tb::Handle face : list) {
      Face f;
      f.element = face;
      f.depthHandle = DepthHandleOf(face);
      pass.faces.push_back(std::move(f));
    }
  }

  if (resultCode == 0) {
    try {
      const std::int32_t n = std::int32_t(pass.faces.size());
      for (const Face& f : pass.faces) pass.boxes.push_back(f.bounds);
      pass.grid = std::make_unique<BoxGrid>(pass.boxes);
      pass.candidate.assign(size_t(n), 0);
      ProgressBegin(n, 0, 0);
      const Face* groupFirst = nullptr;
      std::vector<double> points;
      for (std::int32_t k = 0; k < n && s.resultCode == 0; ++k) {
        if (gStop()) break;
        ProgressAdvance(1);
        Face& face = pass.faces[size_t(k)];
        if (!face.hasRecord) continue;
        pass.current = &face.depth;
        std::memcpy(pass.currentPlane, face.depth.plane, sizeof pass.currentPlane);
        // The result stays open over neighbouring faces of one source, so an edge they share is
        // found in pass.open and added once. The first face lends its pen colour.
        if (!BooleanResultOpen()) {
          BooleanNewResult(s.toolHandler);
          pass.open.Clear();
          groupFirst = &face;
        }
        const std::int32_t before = pass.open.VertexCount();
        // The occluder candidates: faces whose depth reaches in front.
        // Only the flags set for the face before are cleared.
        for (std::int32_t j : pass.marked) pass.candidate[size_t(j)] = 0;
        pass.marked.clear();
        pass.grid->ForEachOverlapping(face.bounds, [&](std::int32_t j) {
          if (j != k && pass.faces[size_t(j)].hasRecord &&
              face.depth.bound1 > pass.faces[size_t(j)].depth.bound2) {
            pass.candidate[size_t(j)] = 1;
            pass.marked.push_back(j);
          }
        });
        std::sort(pass.marked.begin(), pass.marked.end());
        SetTieFlags(kBooleanOuterPieces, 1, 1, s.rightSideCounts, s.leftSideCounts, s.keepOutside,
                    s.intervalMode);
        const PolygonShape& shape = face.shape;
        for (const FigureSpan& f : shape.figures) {
          // Spans include their last vertex, so 1 to 5 gives four edges.
          for (std::int32_t v = f.first; v < f.last && s.resultCode == 0; ++v) {
            const double p[2] = {X(shape.Vertex(v)), Y(shape.Vertex(v))};
            const double q[2] = {X(shape.Vertex(v + 1)), Y(shape.Vertex(v + 1))};
            if (pass.open.Has(p, q)) continue;
            if (face.depth.perVertexDepth) {
              const auto& d = face.depth.vertexDepth;
              // Vertices count from 1 and depths from 0, so vertex v has depth v - 1; a missing
              // depth is taken as 0.
              const double dp = size_t(v - 1) < d.size() ? d[size_t(v - 1)] : 0;
              const double dq = size_t(v) < d.size() ? d[size_t(v)] : 0;
              EdgeDepthPlane(pass.currentPlane, p, dp, q, dq);
            }
            CutEdgeAgainstOccluders(pass, p, q, k, kBooleanOuterPieces);
          }
        }
        const bool grew = pass.open.VertexCount() > before;
        if (grew && s.resultCode == 0) {
          for (std::int32_t j : pass.marked) {
            // Only later faces are taken, so a pair is handled at most once.
            if (j <= k || s.resultCode != 0 || !pass.candidate[size_t(j)]) continue;
            IntersectionLinesOfFaces(pass, k, j, kIntersectionRoom, points);
            // Face j has the same depth as this line, where rounding could let it hide its own
            // cut; its flag is off until the line is done.
            pass.candidate[size_t(j)] = 0;
            for (size_t i = 0; i + 3 < points.size() && s.resultCode == 0; i += 4) {
              const double p[2] = {points[i], points[i + 1]};
              const double q[2] = {points[i + 2], points[i + 3]};
              CutEdgeAgainstOccluders(pass, p, q, k, kBooleanOuterPieces);
            }
            pass.candidate[size_t(j)] = 1;
          }
        }
        // The values read into face.depth stay, so the face still hides others after its block is
        // gone. The null handle prevents a second disposal at the end.
        if (pass.open.VertexCount() == before) {
          tb::DisposeHandle(face.depthHandle);
          ClearDepthHandle(face.element);
          face.depthHandle = tb::kNoHandle;
        }
        const bool sameSource = k + 1 < n && pass.faces[size_t(k + 1)].hasRecord &&
                                pass.faces[size_t(k + 1)].depth.sourceId == face.depth.sourceId;
        if (!sameSource) FinishGroup(pass, faces, count, *groupFirst);
      }
      // Finds an open result when a stop or an error ended the loop within a group; the pieces
      // made so far are kept.
      if (BooleanResultOpen() && groupFirst) FinishGroup(pass, faces, count, *groupFirst);
      ProgressEnd(true);
      resultCode = s.resultCode;
    } catch (...) {
      resultCode = -108;
      BooleanFinishResult();
      ProgressEnd(true);
    }
  }

  if (resultCode != 0) AlertErrorFromList(kOutlineFailedMessage);
  for (Face& f : pass.faces) {
    if (f.depthHandle) tb::DisposeHandle(f.depthHandle);
    if (f.element) tb::DisposeHandle(f.element);
  }
  if (working) tb::DisposeHandle(working);
  return resultCode;
}
