/*
 * Reads mesh elements into working copies and cuts them with the current face plane to give 2D
 * regions. FacePlane supplies planes, and SnapVerticesToFacePlanes uses it to put corners onto
 * them before any cutting. SectionOfSolid takes its plane from the shared Boolean3D() state, asks
 * the copy's box tree for the loops near it, and turns edges that meet the plane into events;
 * AppendSectionSegments pairs these into segments, which the 2D engine traces into closed regions.
 * Each copy keeps the tree built at its first query, so vertices must be settled by then.
 */
#include "model3d/solid_sections.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numeric>

#include "context/drawing_resources.h"
#include "geometry/boolean_state.h"
#include "geometry/boolean_state_3d.h"
#include "geometry/edge_crossings.h"
#include "geometry/engine_tolerance.h"
#include "geometry/region_tracing.h"

// ---- The loop box tree ---------------------------------------------------------

// Boxes of the loops and a binary tree over them; a query with a plane
// lists, in loop order, the loops whose box reaches both sides of the band
// of half-width q round the plane.
class LoopBoxTree {
 public:
  explicit LoopBoxTree(const SolidMesh& solid);

  void LoopsNearPlane(const double normal[3], const double centroid[3], double q,
                      std::vector<std::int32_t>& out) const;

 private:
  struct Box {
    double lo[3], hi[3];
  };
  struct Node {
    Box box;
    std::int32_t begin, end;  // into order_
    std::int32_t left = -1, right = -1;
  };
  std::int32_t Build(std::int32_t begin, std::int32_t end);

  std::vector<Box> boxes_;           // per loop; empty boxes (lo > hi) for unusable loops
  std::vector<std::int32_t> order_;  // loop numbers from 0
  std::vector<Node> nodes_;
  std::int32_t root_ = -1;
};

// Boxes every loop once. A loop without a readable vertex keeps lo above hi and stays out of
// order_, so no query can list it.
LoopBoxTree::LoopBoxTree(const SolidMesh& solid) {
  const std::int32_t n = std::int32_t(solid.loops.size());
  boxes_.resize(size_t(n));
  MeshLists lists = const_cast<SolidMesh&>(solid).Lists();
  for (std::int32_t f = 0; f < n; ++f) {
    Box& b = boxes_[size_t(f)];
    for (int a = 0; a < 3; ++a) b.lo[a] = HUGE_VAL, b.hi[a] = -HUGE_VAL;
    const MeshLoopRecord& loop = lists.faces[f];
    for (std::int32_t i = loop.first; i <= loop.last; ++i) {
      const MeshVertex* v = VertexAtIndex(lists, i);
      if (!v) continue;
      const double p[3] = {v->x, v->y, v->z};
      for (int a = 0; a < 3; ++a)
        b.lo[a] = std::min(b.lo[a], p[a]), b.hi[a] = std::max(b.hi[a], p[a]);
    }
    if (b.lo[0] <= b.hi[0]) order_.push_back(f);
  }
  if (!order_.empty()) root_ = Build(0, std::int32_t(order_.size()));
}

// Splits the range at the median box centre along its widest axis until four loops or fewer
// remain: 10 loops give two halves of 5, and each of these a leaf of 2 and one of 3.
std::int32_t LoopBoxTree::Build(std::int32_t begin, std::int32_t end) {
  Node node;
  node.begin = begin, node.end = end;
  for (int a = 0; a < 3; ++a) node.box.lo[a] = HUGE_VAL, node.box.hi[a] = -HUGE_VAL;
  for (std::int32_t i = begin; i < end; ++i) {
    const Box& b = boxes_[size_t(order_[size_t(i)])];
    for (int a = 0; a < 3; ++a)
      node.box.lo[a] = std::min(node.box.lo[a], b.lo[a]),
      node.box.hi[a] = std::max(node.box.hi[a], b.hi[a]);
  }
  // The children push into nodes_ too and may move it, so the parent is reached by its number and
  // its links are set only after both calls.
  const std::int32_t at = std::int32_t(nodes_.size());
  nodes_.push_back(node);
  if (end - begin > 4) {
    int axis = 0;
    for (int a = 1; a < 3; ++a)
      if (node.box.hi[a] - node.box.lo[a] > node.box.hi[axis] - node.box.lo[axis]) axis = a;
    const std::int32_t mid = begin + (end - begin) / 2;
    std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                     [&](std::int32_t x, std::int32_t y) {
                       const Box &bx = boxes_[size_t(x)], &by = boxes_[size_t(y)];
                       return bx.lo[axis] + bx.hi[axis] < by.lo[axis] + by.hi[axis];
                     });
    const std::int32_t l = Build(begin, mid);
    const std::int32_t r = Build(mid, end);
    nodes_[size_t(at)].left = l;
    nodes_[size_t(at)].right = r;
  }
  return at;
}

void LoopBoxTree::LoopsNearPlane(const double normal[3], const double centroid[3], double q,
                                 std::vector<std::int32_t>& out) const {
  out.clear();
  if (root_ < 0) return;
  const double offset = normal[0] * centroid[0] + normal[1] * centroid[1] + normal[2] * centroid[2];
  // A box is left out only when every point of it lies clearly beyond the
  // band, rounding of the per-vertex values included.
  auto misses = [&](const Box& b) {
    // lo and hi bound n . p - offset over the box, summed axis by axis. For the normal (0, 0, 1),
    // an offset of 5 and a box from z = 6 to 8 they are 1 and 3, so with q = 0.1 the box is left
    // out.
    double lo = -offset, hi = -offset, scale = std::fabs(offset);
    for (int a = 0; a < 3; ++a) {
      const double x = normal[a] * b.lo[a], y = normal[a] * b.hi[a];
      lo += std::min(x, y), hi += std::max(x, y);
      scale += std::max(std::fabs(x), std::fabs(y));
    }
    const double margin = q + 64 * DBL_EPSILON * scale;
    return lo > margin || hi < -margin;
  };
  static std::vector<std::int32_t> stack;  // one thread, no reentry
  stack.assign(1, root_);
  while (!stack.empty()) {
    const Node& node = nodes_[size_t(stack.back())];
    stack.pop_back();
    if (misses(node.box)) continue;
    if (node.left < 0) {
      for (std::int32_t i = node.begin; i < node.end; ++i)
        if (!misses(boxes_[size_t(order_[size_t(i)])])) out.push_back(order_[size_t(i)]);
      continue;
    }
    stack.push_back(node.right);
    stack.push_back(node.left);
  }
  // Build has rearranged order_, so the loop order has to be restored.
  std::sort(out.begin(), out.end());
}

// ---- The working copy ----------------------------------------------------------

SolidMesh::SolidMesh() = default;
// Defaulted here because releasing or replacing tree_ needs the full LoopBoxTree type.
SolidMesh::~SolidMesh() = default;
SolidMesh::SolidMesh(SolidMesh&&) noexcept = default;
SolidMesh& SolidMesh::operator=(SolidMesh&&) noexcept = default;

// The lists point straight into the vectors: writing through them changes this copy, and a resize
// would leave them dangling.
MeshLists SolidMesh::Lists() {
  MeshLists l;
  l.vertices = vertices.data();
  l.vertexCount = std::int32_t(vertices.size());
  l.faces = loops.data();
  l.faceCount = std::int32_t(loops.size());
  l.indices = indices.data();
  l.indexCount = std::int32_t(indices.size());
  return l;
}

void SolidMesh::LoopsNearPlane(const double normal[3], const double centroid[3], double q,
                               std::vector<std::int32_t>& out) const {
  // Built once and not refreshed, so vertices and loops must not change after the first query;
  // marks may, as the tree does not hold them.
  if (!tree_) tree_ = std::make_unique<LoopBoxTree>(*this);
  tree_->LoopsNearPlane(normal, centroid, q, out);
}

bool ReadSolidMesh(tb::Handle element, SolidMesh& out) {
  MeshLists l;
  if (!element || !GetMeshLists(element, l)) return false;
  // Filled aside and moved over at the end, so a failure leaves out unchanged and success also
  // drops its old box tree.
  SolidMesh m;
  m.vertices.assign(l.vertices, l.vertices + l.vertexCount);
  m.loops.assign(l.faces, l.faces + l.faceCount);
  m.indices.assign(l.indices, l.indices + l.indexCount);
  m.source = element;
  out = std::move(m);
  return true;
}

// Two 1-based steps, each checked: position i gives a vertex number, the number a vertex. Null if
// either is out of range.
const MeshVertex* VertexAtIndex(const MeshLists& lists, std::int32_t i) {
  if (i < 1 || i > lists.indexCount) return nullptr;
  const std::int32_t k = lists.indices[i - 1];
  if (k < 1 || k > lists.vertexCount) return nullptr;
  return &lists.vertices[k - 1];
}

// ---- Face planes -----------------------------------------------------------------

namespace {

bool LoopUsable(const MeshLists& lists, std::int32_t f) {
  if (f < 1 || f > lists.faceCount) return false;
  const MeshLoopRecord& loop = lists.faces[f - 1];
  return loop.first >= 1 && loop.last <= lists.indexCount && loop.first <= loop.last;
}

// The negated test also catches a NaN length. The zero vector tells callers that the loop has no
// usable direction.
void Normalise(double v[3]) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(len > 0) || !std::isfinite(len)) {
    v[0] = v[1] = v[2] = 0;
    return;
  }
  for (int a = 0; a < 3; ++a) v[a] /= len;
}

}  // namespace

// Sums signed areas over the edges of the outer loop and its holes. A unit square run
// counter-clockwise in x and y at z = 0 gives s = (0, 0, -1), so the normal points away from a
// viewer who sees the loop run that way. The centroid is the mean of the vertices, not of the
// area; a face without readable edges gets zeros.
void FacePlane(const MeshLists& lists, std::int32_t f, double centroid[3], double normal[3],
               double* box) {
  double sum[3] = {0, 0, 0}, s[3] = {0, 0, 0};
  std::int32_t count = 0;
  bool boxStarted = false;
  for (std::int32_t g = f; g <= lists.faceCount; ++g) {
    if (g > f && !lists.faces[g - 1].hole) break;
    if (!LoopUsable(lists, g)) continue;
    const MeshLoopRecord& loop = lists.faces[g - 1];
    if (box && !boxStarted && g == f) {
      if (const MeshVertex* v0 = VertexAtIndex(lists, loop.first)) {
        box[0] = box[3] = v0->x, box[1] = box[4] = v0->y, box[2] = box[5] = v0->z;
        boxStarted = true;
      }
    }
    // Starts at the second entry: in a loop whose end repeats its start, each vertex then counts
    // once in the mean.
    for (std::int32_t i = loop.first + 1; i <= loop.last; ++i) {
      const MeshVertex* pv = VertexAtIndex(lists, i - 1);
      const MeshVertex* cv = VertexAtIndex(lists, i);
      if (!pv || !cv) continue;
      // Copies: the packed vertices' reals are not aligned.
      const struct { double x, y, z; } pp{pv->x, pv->y, pv->z}, cc{cv->x, cv->y, cv->z};
      const auto* p = &pp;
      const auto* c = &cc;
      sum[0] += c->x, sum[1] += c->y, sum[2] += c->z;
      ++count;
      if (box) {
        if (!boxStarted) {
          box[0] = box[3] = c->x, box[1] = box[4] = c->y, box[2] = box[5] = c->z;
          boxStarted = true;
        }
        box[0] = std::min(box[0], c->x), box[1] = std::min(box[1], c->y);
        box[2] = std::min(box[2], c->z), box[3] = std::max(box[3], c->x);
        box[4] = std::max(box[4], c->y), box[5] = std::max(box[5], c->z);
      }
      s[0] += (p->z - c->z) * (p->y + c->y) / 2;
      s[1] += (p->x - c->x) * (p->z + c->z) / 2;
      s[2] += (p->y - c->y) * (p->x + c->x) / 2;
    }
  }
  Normalise(s);
  // Rounding noise is cut to an exact zero, so that planes along an axis get exact normals; the
  // second call restores the unit length.
  for (double& c : s)
    if (std::fabs(c) < 1e-14) c = 0;
  Normalise(s);
  for (int a = 0; a < 3; ++a) {
    normal[a] = s[a];
    centroid[a] = count > 0 ? sum[a] / count : 0;
  }
  if (box && !boxStarted)
    for (int a = 0; a < 6; ++a) box[a] = 0;
}

// vertex is read as well as written: a coordinate whose divisor is too small keeps its incoming
// value. False leaves all three alone.
bool IntersectThreePlanes(const double c1[3], const double n1[3], const double c2[3],
                          const double n2[3], const double c3[3], const double n3[3],
                          double vertex[3]) {
  auto same = [](const double* a, const double* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  };
  if (same(n1, n2) || same(n2, n3) || same(n1, n3)) return false;
  const double* n[3] = {n1, n2, n3};
  double d[3];
  const double* c[3] = {c1, c2, c3};
  for (int i = 0; i < 3; ++i) d[i] = n[i][0] * c[i][0] + n[i][1] * c[i][1] + n[i][2] * c[i][2];
  // The x-y determinant of each cyclic pair; the planes are turned so that
  // the largest is that of planes a and b, c being the third.
  auto det2 = [&](int i, int j) { return n[i][0] * n[j][1] - n[j][0] * n[i][1]; };
  int a = 0;
  double best = std::fabs(det2(0, 1));
  for (int r = 1; r < 3; ++r) {
    const double v = std::fabs(det2(r, (r + 1) % 3));
    if (v > best) best = v, a = r;
  }
  // The full determinant is the sum of these three, each times a z component; if all vanish, the
  // planes share no single point.
  if (best < 1e-12) return false;
  const int b = (a + 1) % 3, cc = (a + 2) % 3;
  const double* na = n[a];
  const double* nb = n[b];
  const double* nc = n[cc];
  const double dab = det2(a, b);
  // x and y from planes a and b in terms of z, put into plane c.
  const double det3 = dab * nc[2] - nc[0] * (na[2] * nb[1] - nb[2] * na[1]) -
                      nc[1] * (na[0] * nb[2] - nb[0] * na[2]);
  const double rhs =
      dab * d[cc] - nc[0] * (d[a] * nb[1] - d[b] * na[1]) - nc[1] * (na[0] * d[b] - nb[0] * d[a]);
  // For the planes x = 2, y = 3 and z = 5 with axis normals, det3 is 1 and rhs is 5, so z = 5; x =
  // 2 and y = 3 follow.
  double z = vertex[2];
  if (std::fabs(det3) > 1e-15) z = rhs / det3;
  // x by the elimination of y with the larger divisor: planes a and b, or
  // c and a.
  double x = vertex[0];
  const double dca = det2(cc, a);
  if (std::fabs(dab) >= std::fabs(dca)) {
    if (std::fabs(dab) > 1e-15) x = ((d[a] - na[2] * z) * nb[1] - (d[b] - nb[2] * z) * na[1]) / dab;
  } else if (std::fabs(dca) > 1e-15) {
    x = ((d[cc] - nc[2] * z) * na[1] - (d[a] - na[2] * z) * nc[1]) / dca;
  }
  // y from the plane whose normal has the largest |y|.
  int m = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(n[i][1]) > std::fabs(n[m][1])) m = i;
  double y = vertex[1];
  if (std::fabs(n[m][1]) > 1e-15) y = (d[m] - n[m][0] * x - n[m][2] * z) / n[m][1];
  vertex[0] = x, vertex[1] = y, vertex[2] = z;
  return true;
}

// Sharpens corners by moving a vertex to the common point of its three faces. All planes are
// worked out before any vertex moves, or the later ones would be taken from shifted corners.
void SnapVerticesToFacePlanes(MeshLists& lists) {
  const std::int32_t loops = lists.faceCount;
  if (loops <= 0 || lists.vertexCount <= 0) return;
  // A plane per loop entry: a hole takes that of the face it belongs to.
  std::vector<double> centroids(size_t(loops) * 3), normals(size_t(loops) * 3);
  std::int32_t owner = 1;
  for (std::int32_t f = 1; f <= loops; ++f) {
    double* c = &centroids[size_t(f - 1) * 3];
    double* n = &normals[size_t(f - 1) * 3];
    if (!lists.faces[f - 1].hole || f == 1) {
      owner = f;
      FacePlane(lists, f, c, n, nullptr);
    } else {
      // Exact copies, so IntersectThreePlanes sees equal normals and refuses when a face and its
      // own hole meet at a vertex.
      std::memcpy(c, &centroids[size_t(owner - 1) * 3], 3 * sizeof(double));
      std::memcpy(n, &normals[size_t(owner - 1) * 3], 3 * sizeof(double));
    }
  }
  // How many loops use each vertex, and the first three of them.
  struct Incidence {
    std::int32_t count = 0;
    std::int32_t loop[3] = {0, 0, 0};
  };
  std::vector<Incidence> incidence(size_t(lists.vertexCount));
  for (std::int32_t f = 1; f <= loops; ++f) {
    if (!LoopUsable(lists, f)) continue;
    const MeshLoopRecord& loop = lists.faces[f - 1];
    // Stops before the last entry, which repeats the first: the loop 1, 2, 3, 4, 1 counts each
    // vertex once.
    for (std::int32_t i = loop.first; i < loop.last; ++i) {
      const std::int32_t k = lists.indices[i - 1];
      if (k < 1 || k > lists.vertexCount) continue;
      Incidence& in = incidence[size_t(k - 1)];
      if (in.count < 3) in.loop[in.count] = f;
      ++in.count;
    }
  }
  for (std::int32_t k = 1; k <= lists.vertexCount; ++k) {
    const Incidence& in = incidence[size_t(k - 1)];
    // Three planes fix one point; two leave a line and four may not meet.
    if (in.count != 3) continue;
    bool large = false;
    for (std::int32_t f : in.loop) {
      const MeshLoopRecord& loop = lists.faces[f - 1];
      // A closed quad has five entries, a difference of 4, so at least one loop needs five
      // corners. A vertex among triangles and quads alone stays put.
      large = large || loop.last - loop.first > 4;
    }
    if (!large) continue;
    MeshVertex& v = lists.vertices[k - 1];
    double p[3] = {v.x, v.y, v.z};
    auto c = [&](int i) { return &centroids[size_t(in.loop[i] - 1) * 3]; };
    auto n = [&](int i) { return &normals[size_t(in.loop[i] - 1) * 3]; };
    if (IntersectThreePlanes(c(0), n(0), c(1), n(1), c(2), n(2), p))
      v.x = p[0], v.y = p[1], v.z = p[2];
  }
}

// ---- Sections ------------------------------------------------------------------

void ProjectToPlaneKind(const double p[3], std::int16_t planeKind, double uv[2]) {
  switch (planeKind) {
    case 3:
    case 4:
      uv[0] = p[2], uv[1] = p[1];
      break;
    case 5:
    case 6:
      uv[0] = p[2], uv[1] = p[0];
      break;
    default:
      uv[0] = p[0], uv[1] = p[1];
      break;
  }
}

namespace {

// A section event: its kind and touch side as the 2D crossings have them,
// and its 2D point in the plane kind's projection.
struct SectionEvent {
  double u, v;
  std::int32_t kind, side;
};
static_assert(sizeof(SectionEvent) <= 28);

// Appends the kept stretches of one loop's events as pairs of points to B.
bool AppendSectionSegments(std::vector<SectionEvent>& a, SectionEvent* b, std::int32_t& bCount,
                           std::int32_t bRoom) {
  // The two side flags are read from the state, where SectionOfSolid put them. At least one event
  // is required, which the caller checks.
  const Boolean3DState& s3 = Boolean3D();
  // The events lie on one line: they are ordered along the coordinate in
  // which they spread wider.
  double uLo = a[0].u, uHi = uLo, vLo = a[0].v, vHi = vLo;
  for (const SectionEvent& e : a) {
    uLo = std::min(uLo, e.u), uHi = std::max(uHi, e.u);
    vLo = std::min(vLo, e.v), vHi = std::max(vHi, e.v);
  }
  // On a line of constant u the u values would all be equal and give no order.
  const bool byV = vHi - vLo > uHi - uLo;
  static std::vector<BooleanCrossingRecord> records;  // one thread, no reentry
  records.clear();
  for (const SectionEvent& e : a) {
    BooleanCrossingRecord r;
    r.position = byV ? e.v : e.u;
    r.second = byV ? e.u : e.v;
    r.kind = e.kind;
    r.side = e.side;
    records.push_back(r);
  }
  ClassifyCrossings(s3.sectionLeft, s3.sectionRight, true, 0, records);
  // Every kept position is the position of one of the events.
  auto pointAt = [&](double key, SectionEvent& out) {
    for (const SectionEvent& e : a)
      if ((byV ? e.v : e.u) == key) {
        out = e;
        return;
      }
    out = a[0];
  };
  // Neighbours form the stretches: kept positions 1, 4, 6, 9 give 1 to 4 and 6 to 9. A last one
  // without a partner is ignored.
  for (size_t i = 0; i + 1 < records.size(); i += 2) {
    if (bCount + 2 > bRoom) return false;
    pointAt(records[i].position, b[bCount]);
    pointAt(records[i + 1].position, b[bCount + 1]);
    bCount += 2;
  }
  return true;
}

}  // namespace

std::optional<PolygonShape> SectionOfSolid(const SolidMesh& solid, bool sectionLeft,
                                           bool sectionRight) {
  Boolean3DState& s3 = Boolean3D();
  BooleanState& s = Boolean();
  s3.sectionLeft = sectionLeft;
  s3.sectionRight = sectionRight;
  // One polygon buffer: the loop's events in its first half, the section's
  // pairs in its second. The crossings' classification works in the other.
  PolygonBufferScope buffer;
  // Rounded down to a multiple of 8 to keep the doubles aligned: a size of 1000 gives 496, not
  // 500.
  const std::int32_t half = (PolygonBufferSize(buffer.get()) / 2) & ~7;
  SectionEvent* bList = reinterpret_cast<SectionEvent*>(buffer.get() + half);
  const std::int32_t bRoom =
      std::min(HalfBufferRecordRoom(), half / std::int32_t(sizeof(SectionEvent)));
  const std::int32_t aRoom = std::min(CrossingCapacity(), bRoom);
  std::int32_t bCount = 0;

  // Within this distance a vertex counts as lying in the plane; it is a hundredth of the tolerance
  // with which CoplanarFacesInPlane accepts whole faces.
  const double q = 0.01 * EngineTolerance();
  const double* n = s3.faceNormal;
  const double* c = s3.faceCentroid;
  MeshLists lists = const_cast<SolidMesh&>(solid).Lists();
  static std::vector<std::int32_t> near;  // one thread, no reentry
  solid.LoopsNearPlane(n, c, q, near);
  static std::vector<SectionEvent> a;
  static std::vector<double> depth;
  for (std::int32_t f0 : near) {
    const MeshLoopRecord& loop = lists.faces[f0];
    depth.clear();
    bool below = false, above = false;
    for (std::int32_t i = loop.first; i <= loop.last; ++i) {
      const MeshVertex* v = VertexAtIndex(lists, i);
      // Signed distance from the plane. A missing vertex still gets an entry, so depth stays in
      // step with the loop's positions.
      const double d = v ? n[0] * (v->x - c[0]) + n[1] * (v->y - c[1]) + n[2] * (v->z - c[2]) : 0;
      depth.push_back(d);
      // A vertex within the band sets both flags, so a loop that lies in the plane or just touches
      // it goes on.
      if (v) below = below || d < q, above = above || d > -q;
    }
    if (!below || !above) continue;
    a.clear();
    for (std::int32_t i = loop.first; i < loop.last; ++i) {
      const MeshVertex* va = VertexAtIndex(lists, i);
      const MeshVertex* vb = VertexAtIndex(lists, i + 1);
      if (!va || !vb) continue;
      const double da = depth[size_t(i - loop.first)], db = depth[size_t(i + 1 - loop.first)];
      if (std::fabs(da) > q && std::fabs(db) > q && (da < 0) == (db < 0)) continue;
      const bool onA = std::fabs(da) <= q, onB = std::fabs(db) <= q;
      SectionEvent e{};
      double p[3];
      if (onA && onB) {
        e.kind = kCrossingOverlap;
        p[0] = (va->x + vb->x) / 2, p[1] = (va->y + vb->y) / 2, p[2] = (va->z + vb->z) / 2;
      } else if (onA || onB) {
        e.kind = kCrossingTouch;
        // The side comes from the end that is off the plane: positive depth is left.
        e.side = (onA ? db : da) >= 0 ? kSideLeft : kSideRight;
        const MeshVertex* on = onA ? va : vb;
        p[0] = on->x, p[1] = on->y, p[2] = on->z;
      } else {
        e.kind = kCrossingProper;
        // Worked out from the lower vertex number, so that the two loops
        // sharing the edge find the same point.
        const bool flip = lists.indices[i - 1] > lists.indices[i];
        const MeshVertex* from = flip ? vb : va;
        const MeshVertex* to = flip ? va : vb;
        const double df = flip ? db : da, dt = flip ? da : db;
        // Depths of -1 and 3 give t = -1 / -4 = 0.25. The ends lie on opposite sides, so the
        // divisor is not zero.
        const double t = std::clamp(df / (df - dt), 0.0, 1.0);
        p[0] = from->x + t * (to->x - from->x);
        p[1] = from->y + t * (to->y - from->y);
        p[2] = from->z + t * (to->z - from->z);
      }
      if (std::int32_t(a.size()) >= aRoom) {
        s.resultCode = kBooleanTraceFailed;
        return std::nullopt;
      }
      double uv[2];
      ProjectToPlaneKind(p, s3.planeKind, uv);
      e.u = uv[0], e.v = uv[1];
      a.push_back(e);
    }
    if (a.empty()) continue;
    if (!AppendSectionSegments(a, bList, bCount, bRoom)) {
      s.resultCode = kBooleanTraceFailed;
      return std::nullopt;
    }
  }
  // No answer, with the result code left as it was: the plane gives no segment on this solid,
  // which callers must tell from a failure.
  if (bCount == 0) return std::nullopt;

  BooleanNewResult(s.toolHandler);
  for (std::int32_t i = 0; i + 1 < bCount; i += 2) {
    const double p[2] = {bList[i].u, bList[i].v};
    const double r[2] = {bList[i + 1].u, bList[i + 1].v};
    BooleanAddSegment(p, r);
  }
  SegmentElement segments = ConsumeResultElement(BooleanFinishResult());
  if (s.resultCode != 0) return std::nullopt;
  // Loops that meet along the plane can bring the same stretch twice; this is settled before the
  // regions are traced.
  CancelCollinearOverlaps(segments);
  std::optional<PolygonShape> traced;
  s.resultCode = TraceRegions(segments, traced, false);
  // Fewer than four vertices cannot close a triangle, whose end repeats its start.
  if (s.resultCode != 0 || !traced || traced->VertexCount() < 4) return std::nullopt;
  return traced;
}
