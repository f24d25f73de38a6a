// The helper the exporters call on meshes: the split of faces with holes
// into simple faces (by slabs along the axis the face's normal is least
// along).
//
// The split collects its faces as polygons of 3D points and writes them as
// a mesh record of the usual layout, one vertex per polygon point, as the
// mesh builder does for a polygon. A face that names entries outside its
// lists stops the split like a face too large to convert.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/byte_flips.h"
#include "core/geometry_numerics.h"
#include "core/view_transform.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "geometry/polyline_record.h"
#include "tools/mesh_export.h"
#include "tools/tool3d.h"

namespace {

constexpr std::int32_t kMaxFacePoints = 512;
constexpr std::int32_t kMaxSlabPoints = 128;
constexpr std::int32_t kMaxCrossingEdges = 512;
constexpr double kOnPlane = 1e-9;

// Clears the current view transform for the life of the scope, so that the
// plane-kind conversions use the bare coordinate axes.
class BareAxesScope {
 public:
  BareAxesScope() : saved_(CurrentViewTransform.nonIdentity) {
    CurrentViewTransform.nonIdentity = 0;
  }
  ~BareAxesScope() { CurrentViewTransform.nonIdentity = saved_; }
  BareAxesScope(const BareAxesScope&) = delete;
  BareAxesScope& operator=(const BareAxesScope&) = delete;

 private:
  std::uint8_t saved_;
};

// The vertex of index-list entry `entry`, or none outside the lists.
const MeshVertex* EntryVertex(const MeshLists& lists, std::int32_t entry) {
  if (entry < 1 || entry > lists.indexCount) return nullptr;
  const std::int32_t k = lists.indices[entry - 1];
  if (k < 1 || k > lists.vertexCount) return nullptr;
  return &lists.vertices[k - 1];
}

// A mesh record holding the polygons, one vertex per point, for `tool`.
tb::Handle MeshOfPolygons(TTool3D& tool, const std::vector<Polygon3D>& faces) {
  std::int32_t n = 0;
  for (const Polygon3D& f : faces) n += std::int32_t(f.size());
  const std::int32_t m = std::int32_t(faces.size());
  tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(n, m, n));
  if (!h) tb::Failure(tb::kMemFullErr);
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(n);
  std::uint8_t* bytes = tb::Deref(h);
  auto* vertices = reinterpret_cast<MeshVertex*>(bytes + kMeshVertexOffset);
  std::uint8_t* countAt = bytes + kMeshVertexOffset + 26 * n;
  const std::int16_t count = static_cast<std::int16_t>(m);
  std::memcpy(countAt, &count, 2);
  auto* records = reinterpret_cast<MeshLoopRecord*>(countAt + 2);
  auto* indices = reinterpret_cast<std::int16_t*>(countAt + 2 + 8 * m);
  std::int32_t k = 0;
  for (std::int32_t j = 0; j < m; ++j) {
    records[j] = MeshLoopRecord{};
    records[j].first = static_cast<std::int16_t>(k + 1);
    for (const Coord3& c : faces[std::size_t(j)]) {
      vertices[k] = MeshVertex{c[0], c[1], c[2], 0, 0};
      indices[k] = static_cast<std::int16_t>(k + 1);
      ++k;
    }
    records[j].last = static_cast<std::int16_t>(k);
  }
  return h;
}

}  // namespace

// The clipped ring: the part on the kept side of the level, closed again.
std::vector<SlabPoint> ClipRingAtDepth(const std::vector<SlabPoint>& ring, double level,
                                       bool keepAbove) {
  // -1 outside, 0 on the plane, 1 inside.
  const auto side = [&](const SlabPoint& p) {
    if (std::fabs(p.d - level) <= kOnPlane) return 0;
    const bool above = p.d > level;
    return above == keepAbove ? 1 : -1;
  };
  std::vector<SlabPoint> out;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    const SlabPoint& a = ring[i];
    const SlabPoint& b = ring[i + 1];
    const int sa = side(a), sb = side(b);
    if (sa != -1) out.push_back(a);
    if ((sa == 1 && sb == -1) || (sa == -1 && sb == 1)) {
      const double f = (level - a.d) / (b.d - a.d);
      out.push_back({a.v + f * (b.v - a.v), a.h + f * (b.h - a.h), level});
    }
  }
  if (!out.empty() && !(out.back() == out.front())) out.push_back(out.front());
  return out;
}

// The rings of the points clipped to the slab between the two levels, one
// after the other. False when a ring exceeds 512 points, the output reaches
// 128 points or holds fewer than 4.
bool ClipRingsToSlab(double lower, double upper, const std::vector<SlabPoint>& points,
                     std::vector<SlabPoint>& out) {
  out.clear();
  std::size_t start = 0;
  while (start < points.size()) {
    std::size_t end = start + 1;
    while (end < points.size() && !(points[end] == points[start])) ++end;
    end = std::min(end + 1, points.size());  // the closing point belongs to the ring
    if (end - start > std::size_t(kMaxFacePoints)) return false;
    const std::vector<SlabPoint> ring(points.begin() + std::ptrdiff_t(start),
                                      points.begin() + std::ptrdiff_t(end));
    const std::vector<SlabPoint> clipped =
        ClipRingAtDepth(ClipRingAtDepth(ring, lower, true), upper, false);
    if (clipped.size() >= 4) {
      out.insert(out.end(), clipped.begin(), clipped.end());
      if (out.size() >= std::size_t(kMaxSlabPoints)) return false;
    }
    start = end;
  }
  return out.size() >= 4;
}

// Cuts the clipped figure of one slab into quadrilaterals: its edges that
// cross the slab, sorted across it, taken in pairs.
void DecomposeSlab(std::vector<Polygon3D>& faces, const std::vector<SlabPoint>& points,
                   std::int16_t planeKind) {
  if (points.size() < 2) return;
  double lo = points[0].d, hi = lo;
  for (const SlabPoint& p : points) {
    lo = std::min(lo, p.d);
    hi = std::max(hi, p.d);
  }
  // A slab without depth has no crossing edges (and no logarithm).
  const double range = hi - lo;
  if (!(range > 0) || !std::isfinite(range)) return;
  const double t = std::pow(10.0, std::round(std::log10(range)) - 9.0);
  struct Edge {
    SlabPoint from, to;
    double midV, midH;
  };
  std::vector<Edge> edges;
  std::size_t ringStart = 0;
  for (std::size_t j = 0; j + 1 < points.size(); ++j) {
    if (j > ringStart && points[j] == points[ringStart]) {
      ringStart = j + 1;  // the edge out of a ring's closing point joins two rings
      continue;
    }
    if (std::fabs(points[j].d - points[j + 1].d) <= t) continue;
    if (edges.size() >= std::size_t(kMaxCrossingEdges)) break;
    const SlabPoint& a = points[j];
    const SlabPoint& b = points[j + 1];
    edges.push_back({a, b, 0.5 * (a.v + b.v), 0.5 * (a.h + b.h)});
  }
  if (edges.size() < 2) return;
  const auto spread = [&](double Edge::*m) {
    const auto [a, b] = std::minmax_element(
        edges.begin(), edges.end(), [&](const Edge& x, const Edge& y) { return x.*m < y.*m; });
    return (*b).*m - (*a).*m;
  };
  const bool byH = spread(&Edge::midV) < spread(&Edge::midH);
  std::stable_sort(edges.begin(), edges.end(), [&](const Edge& x, const Edge& y) {
    return byH ? x.midH < y.midH : x.midV < y.midV;
  });
  const auto to3D = [&](const SlabPoint& p) {
    Coord3 c;
    return PlanePointTo3D(p.v, p.h, c, planeKind, p.d);
  };
  for (std::size_t k = 0; k + 1 < edges.size(); k += 2) {
    const Edge& a = edges[k];
    const Edge& b = edges[k + 1];
    faces.push_back({to3D(a.from), to3D(a.to), to3D(b.from), to3D(b.to), to3D(a.from)});
  }
}

tb::Handle TTool3D::SplitFacesForExport(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return tb::kNoHandle;
  // A record whose lists do not fit its block converts no face.
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) lists.faceCount = 0;
  BareAxesScope bareAxes;
  const double bounds[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double levelTolerance = PrecisionScaleOfBox(bounds);
  std::vector<Polygon3D> faces;
  std::int32_t vertices = 0;
  const auto add = [&](Polygon3D face) {
    vertices += std::int32_t(face.size());
    faces.push_back(std::move(face));
  };

  for (std::int32_t j = 0; j < lists.faceCount; ++j) {
    if (lists.faces[j].hole) continue;
    std::int32_t end = j + 1;
    while (end < lists.faceCount && lists.faces[end].hole) ++end;
    // The face and its holes, entry by entry, checked against the lists.
    std::vector<const MeshVertex*> entries;
    bool sound = true;
    for (std::int32_t k = j; k < end && sound; ++k) {
      const MeshLoopRecord& f = lists.faces[k];
      if (f.first < 1 || f.last < f.first || f.last > lists.indexCount) {
        sound = false;
        break;
      }
      for (std::int32_t x = f.first; x <= f.last; ++x) {
        const MeshVertex* v = EntryVertex(lists, x);
        if (!v) {
          sound = false;
          break;
        }
        entries.push_back(v);
      }
    }
    if (!sound || entries.size() > std::size_t(kMaxFacePoints)) break;
    // Newell's normal over the face and its holes, each ring closed.
    double n[3] = {0, 0, 0};
    std::size_t at = 0;
    for (std::int32_t k = j; k < end; ++k) {
      const std::size_t count = std::size_t(lists.faces[k].last - lists.faces[k].first + 1);
      for (std::size_t i = 0; i < count; ++i) {
        const MeshVertex& a = *entries[at + i];
        const MeshVertex& b = *entries[at + (i + 1) % count];
        n[0] += (a.y - b.y) * (a.z + b.z);
        n[1] += (a.z - b.z) * (a.x + b.x);
        n[2] += (a.x - b.x) * (a.y + b.y);
      }
      at += count;
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0) {
      for (double& c : n) c /= length;
    }
    const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    std::int16_t kind;
    if (!(length > 0) || !std::isfinite(length))
      break;
    else if (ay <= ax && ay <= az)
      kind = 6;
    else if (ax <= ay && ax <= az)
      kind = 3;
    else if (az <= ax && az <= ay)
      kind = 1;
    else
      break;
    std::vector<SlabPoint> points;
    points.reserve(entries.size());
    for (const MeshVertex* v : entries) {
      Coord3 p;
      Point3DToPlane(Coord3{{v->x, v->y, v->z}}, p, kind);
      points.push_back({p[0], p[1], p[2]});
    }
    std::vector<double> levels;
    if (points.size() >= 6) {
      std::vector<double> depths;
      for (const SlabPoint& p : points) depths.push_back(p.d);
      std::sort(depths.begin(), depths.end());
      levels.push_back(depths[0]);
      for (std::size_t i = 1; i < depths.size(); ++i)
        if (depths[i] - depths[i - 1] > levelTolerance) levels.push_back(depths[i]);
    }
    const std::size_t levelCount = points.size() >= 6 ? levels.size() : 2;
    if (levelCount == 2) {
      if (points.size() >= std::size_t(kMaxSlabPoints)) continue;
      Polygon3D face;
      for (const SlabPoint& p : points) {
        Coord3 c;
        face.push_back(PlanePointTo3D(p.v, p.h, c, kind, p.d));
      }
      add(std::move(face));
      continue;
    }
    if (levelCount < 2) continue;
    for (std::size_t s = 0; s + 1 < levels.size(); ++s) {
      std::vector<SlabPoint> clipped;
      if (!ClipRingsToSlab(levels[s], levels[s + 1], points, clipped)) continue;
      std::vector<Polygon3D> quads;
      DecomposeSlab(quads, clipped, kind);
      for (Polygon3D& q : quads) add(std::move(q));
    }
  }

  if (vertices > 4 && vertices <= kMeshMaxVertices) {
    tb::Handle made = MeshOfPolygons(*this, faces);
    CopyElementAttributes(element, made);
    ComputeElementBounds(made);
    return made;
  }
  tb::Handle copy = element;
  DuplicateElement(&copy);
  return copy;
}
