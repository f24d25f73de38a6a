/*
 * Turns one geometry node of the tree into a Q3Shape: a list of points plus loops of one-based
 * vertex numbers, each loop closed by repeating its first number. ReadThreeDMFShape picks a reader
 * by node type, and that reader takes the fields strictly in file order through one shared Reader,
 * so even unused fields must be read when needed ones follow. A reader answers made, skipped (too
 * few points) or damaged, and only a made shape keeps its contents and gets an attribute set. The
 * functions at the end serve the import's current colour and matrix.
 */
#include "exchange/threedmf/threedmf_shapes.h"

#include <cmath>
#include <numbers>

namespace {

constexpr std::uint32_t kPointBytes = 12, kPointWords = 3;

Q3Point Add(Q3Point a, Q3Point b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Passed by reference through a whole geometry, since `f` moves on with each read; a copy would
// read the same fields again.
struct Reader {
  const Q3FileObjects& file;
  Q3Fields f;
  bool bad = false;

  bool Points(std::uint32_t n, std::vector<Q3Point>& out) {
    // The count comes from the file, so it is checked against the data left before the resize; a
    // damaged count then fails here instead of asking for a huge allocation.
    if (!f.Fits(n, kPointBytes, kPointWords)) return false;
    // Points are appended, which lets a general polygon gather all its contours in one list.
    const std::size_t base = out.size();
    out.resize(base + n);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!f.Point(out[base + i])) return false;
    }
    return true;
  }
};

// The geometry's own attribute set: the first attribute set among the
// objects of its container.
const Q3Node* OwnSet(const Q3FileObjects& file, const Q3Node& node) {
  for (const Q3Node& sub : node.subs) {
    // The set may be given by reference; one that resolves to nothing is passed over.
    const Q3Node* s = file.Resolve(sub);
    if (s && s->type == q3t::kAttributeSet) return s;
  }
  return nullptr;
}

// The attribute set of a mesh's first face, from its face attribute set
// list (count, packing: 0 include / 1 exclude, indices, then the sets).
const Q3Node* FirstFaceSet(const Q3FileObjects& file, const Q3Node& mesh) {
  for (const Q3Node& sub : mesh.subs) {
    if (sub.type != q3t::kFaceAttributeSetList) continue;
    Q3Fields f(file, sub);
    std::uint32_t objects = 0, packing = 0, n = 0;
    if (!f.U32(objects) || !f.U32(packing) || !f.U32(n) || !f.Fits(n, 4, 1)) return nullptr;
    bool listed = false;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t index = 0;
      if (!f.U32(index)) return nullptr;
      if (index == 0) listed = true;
    }
    // With indices 0 and 2, packing 0 means face 0 has a set, while packing 1 means it has none.
    const bool hasSet = packing == 0 ? listed : !listed;
    if (!hasSet || objects == 0) return nullptr;
    // The sets stand in face order: face 0's is the first one.
    for (const Q3Node& s : sub.subs) {
      const Q3Node* set = file.Resolve(s);
      if (set && set->type == q3t::kAttributeSet) return set;
    }
  }
  return nullptr;
}

// A box without data is the unit box of these defaults; once there is any data, all four points
// must be readable.
Q3ShapeResult ReadBox(Reader& r, Q3Shape& s) {
  Q3Point a{0, 1, 0}, m{0, 0, 1}, n{1, 0, 0}, o{0, 0, 0};
  if (!r.f.AtEnd() && !(r.f.Point(a) && r.f.Point(m) && r.f.Point(n) && r.f.Point(o)))
    return Q3ShapeResult::kDamaged;
  const Q3Point an = Add(a, n);
  // Points 1 to 4 are the side at the origin, and 5 to 8 are the same corners moved by `a`. With
  // the defaults, point 3 is (1, 0, 1) and point 7 is (1, 1, 1). The six loops below depend on
  // this numbering.
  s.points = {o,         Add(o, n),  Add(Add(o, n), m),  Add(o, m),
              Add(o, a), Add(o, an), Add(Add(o, an), m), Add(Add(o, a), m)};
  s.AddLoop({1, 4, 8, 5, 1});
  s.AddLoop({2, 3, 7, 6, 2});
  s.AddLoop({3, 4, 8, 7, 3});
  s.AddLoop({1, 5, 6, 2, 1});
  s.AddLoop({5, 6, 7, 8, 5});
  s.AddLoop({1, 2, 3, 4, 1});
  return Q3ShapeResult::kMade;
}

// Major radius, minor radius, origin; the u and v limits after them are
// not used.
Q3ShapeResult ReadDisk(Reader& r, Q3Shape& s) {
  Q3Point major{1, 0, 0}, minor{0, 1, 0}, o{0, 0, 0};
  if (!r.f.AtEnd() && !(r.f.Point(major) && r.f.Point(minor) && r.f.Point(o)))
    return Q3ShapeResult::kDamaged;
  // The rim is approximated by 12 points, 30 degrees apart: point 1 is the origin plus `major`,
  // point 4 (90 degrees) the origin plus `minor`.
  for (int i = 0; i < 12; ++i) {
    const double a = i * 2 * std::numbers::pi / 12;
    const float c = float(std::cos(a)), sn = float(std::sin(a));
    s.points.push_back({o.x + c * major.x + sn * minor.x, o.y + c * major.y + sn * minor.y,
                        o.z + c * major.z + sn * minor.z});
  }
  s.points.push_back(o);
  // The centre is point 13, so each loop is a wedge from rim to centre to next rim point; the last
  // wraps round as 12, 13, 1, 12.
  for (int k = 1; k <= 12; ++k) s.AddLoop({k, 13, k == 12 ? 1 : k + 1, k});
  return Q3ShapeResult::kMade;
}

Q3ShapeResult ReadTriangle(Reader& r, Q3Shape& s) {
  if (!r.Points(3, s.points)) return Q3ShapeResult::kDamaged;
  s.AddLoop({1, 2, 3, 1});
  return Q3ShapeResult::kMade;
}

Q3ShapeResult ReadTriGrid(Reader& r, Q3Shape& s) {
  std::uint32_t rows = 0, columns = 0;
  if (!r.f.U32(rows) || !r.f.U32(columns)) return Q3ShapeResult::kDamaged;
  // Multiplied in 64 bits: 65536 rows of 65536 columns would wrap to 0 in 32 bits and pass the
  // check below.
  const std::uint64_t n = std::uint64_t(rows) * columns;
  if (!r.f.Fits(n, kPointBytes, kPointWords)) return Q3ShapeResult::kDamaged;
  if (!r.Points(std::uint32_t(n), s.points)) return Q3ShapeResult::kDamaged;
  // Tested only after the points are read, so a cut grid is reported as damaged even when it is
  // too small to use.
  if (n < 4 || rows < 2 || columns < 2) return Q3ShapeResult::kSkipped;
  const std::int32_t c = std::int32_t(columns);
  for (std::int32_t row = 0; row + 1 < std::int32_t(rows); ++row) {
    for (std::int32_t col = 0; col + 1 < c; ++col) {
      const std::int32_t cell = row * (c - 1) + col;
      // The corners of one cell: `a` and `b` on this row, `d` and `e` below them on the next. With
      // 3 columns, row 1 and column 0 give 4, 5, 7 and 8.
      const std::int32_t a = row * c + col + 1, b = a + 1, d = a + c, e = d + 1;
      // Even cells are split along b-d, odd ones along a-e, so the diagonals alternate along a
      // row.
      if (cell % 2 == 0) {
        s.AddLoop({a, b, d, a});
        s.AddLoop({b, d, e, b});
      } else {
        s.AddLoop({a, e, d, a});
        s.AddLoop({b, e, a, b});
      }
    }
  }
  return Q3ShapeResult::kMade;
}

// Triangle counts, edge counts and point counts (each with its attribute
// type count), the triangles, the edges, the points and the bounding box.
Q3ShapeResult ReadTriMesh(Reader& r, Q3Shape& s) {
  std::uint32_t triangles = 0, triangleTypes = 0, edges = 0, edgeTypes = 0, points = 0,
                pointTypes = 0;
  if (!r.f.U32(triangles) || !r.f.U32(triangleTypes) || !r.f.U32(edges) || !r.f.U32(edgeTypes) ||
      !r.f.U32(points) || !r.f.U32(pointTypes))
    return Q3ShapeResult::kDamaged;
  // The width of a binary index depends on how many things it can name, so vertex and triangle
  // indices can differ in size within one edge.
  const std::uint32_t ib = Q3Fields::IndexBytes(points), tb = Q3Fields::IndexBytes(triangles);
  if (!r.f.Fits(triangles, 3 * ib, 3) || !r.f.Fits(points, kPointBytes, kPointWords))
    return Q3ShapeResult::kDamaged;
  // The triangles stand before the points in the data, so their corners are held here, still
  // zero-based, until the points have been read.
  std::vector<std::uint32_t> corners(std::size_t(triangles) * 3);
  for (auto& v : corners) {
    if (!r.f.Index(points, v) || v >= points) return Q3ShapeResult::kDamaged;
  }
  // Edges are read only to reach the points behind them: two vertex and two triangle indices each,
  // whose values are dropped.
  if (!r.f.Fits(edges, 2 * ib + 2 * tb, 4)) return Q3ShapeResult::kDamaged;
  for (std::uint32_t i = 0; i < edges; ++i) {
    std::uint32_t v = 0;
    if (!r.f.Index(points, v) || !r.f.Index(points, v) || !r.f.Index(triangles, v) ||
        !r.f.Index(triangles, v))
      return Q3ShapeResult::kDamaged;
  }
  if (!r.Points(points, s.points)) return Q3ShapeResult::kDamaged;
  if (points < 3) return Q3ShapeResult::kSkipped;
  s.indices.reserve(std::size_t(triangles) * 4);
  for (std::uint32_t t = 0; t < triangles; ++t) {
    // File indices count from 0 and loops from 1: corners 0, 1, 2 become the loop 1, 2, 3, 1.
    const std::int32_t i0 = std::int32_t(corners[3 * t]) + 1,
                       i1 = std::int32_t(corners[3 * t + 1]) + 1,
                       i2 = std::int32_t(corners[3 * t + 2]) + 1;
    s.AddLoop({i0, i1, i2, i0});
  }
  return Q3ShapeResult::kMade;
}

// Vertices, edge and triangle counts, triangles (three vertex indices and
// an edge flag); the edges after them are not used.
Q3ShapeResult ReadPolyhedron(Reader& r, Q3Shape& s) {
  std::uint32_t n = 0, edges = 0, triangles = 0;
  if (!r.f.U32(n) || !r.Points(n, s.points) || !r.f.U32(edges) || !r.f.U32(triangles))
    return Q3ShapeResult::kDamaged;
  const std::uint32_t ib = Q3Fields::IndexBytes(n);
  // Three indices and a four-byte flag for each triangle in binary, four words in text.
  if (!r.f.Fits(triangles, 3 * ib + 4, 4)) return Q3ShapeResult::kDamaged;
  std::vector<std::int32_t> loops;
  loops.reserve(std::size_t(triangles) * 3);
  for (std::uint32_t t = 0; t < triangles; ++t) {
    std::uint32_t v[3], flag = 0;
    for (auto& x : v) {
      if (!r.f.Index(n, x) || x >= n) return Q3ShapeResult::kDamaged;
      loops.push_back(std::int32_t(x) + 1);
    }
    // The flag is not used, but reading it brings the next triangle's indices up.
    if (!r.f.U32(flag)) return Q3ShapeResult::kDamaged;
  }
  if (n < 3) return Q3ShapeResult::kSkipped;
  for (std::size_t t = 0; t < loops.size(); t += 3)
    s.AddLoop({loops[t], loops[t + 1], loops[t + 2], loops[t]});
  return Q3ShapeResult::kMade;
}

Q3ShapeResult ReadPolygon(Reader& r, Q3Shape& s) {
  std::uint32_t n = 0;
  if (!r.f.U32(n) || !r.Points(n, s.points)) return Q3ShapeResult::kDamaged;
  if (n < 3) return Q3ShapeResult::kSkipped;
  // The start is taken before the numbers are added, and the length includes the closing entry:
  // four vertices give 1, 2, 3, 4, 1 with length 5.
  Q3Shape::Loop loop{std::int32_t(s.indices.size()), std::int32_t(n) + 1, false};
  for (std::int32_t i = 1; i <= std::int32_t(n); ++i) s.indices.push_back(i);
  s.indices.push_back(1);
  s.loops.push_back(loop);
  return Q3ShapeResult::kMade;
}

Q3ShapeResult ReadGeneralPolygon(Reader& r, Q3Shape& s) {
  std::uint32_t contours = 0;
  if (!r.f.U32(contours) || !r.f.Fits(contours, 4, 1)) return Q3ShapeResult::kDamaged;
  std::vector<std::uint32_t> sizes;
  for (std::uint32_t c = 0; c < contours; ++c) {
    std::uint32_t n = 0;
    if (!r.f.U32(n) || !r.Points(n, s.points)) return Q3ShapeResult::kDamaged;
    sizes.push_back(n);
  }
  // The total over all contours is tested, not each contour's size.
  if (s.points.size() < 3) return Q3ShapeResult::kSkipped;
  std::int32_t base = 0;
  for (std::size_t c = 0; c < sizes.size(); ++c) {
    const std::int32_t n = std::int32_t(sizes[c]);
    if (n > 0) {
      // Contours after the first are holes. Sizes 4 and 3 give the loop 1, 2, 3, 4, 1 (start 0,
      // length 5) and the hole 5, 6, 7, 5 (start 5, length 4).
      Q3Shape::Loop loop{std::int32_t(s.indices.size()), n + 1, c > 0};
      for (std::int32_t i = 1; i <= n; ++i) s.indices.push_back(base + i);
      s.indices.push_back(base + 1);
      s.loops.push_back(loop);
    }
    base += n;
  }
  return Q3ShapeResult::kMade;
}

// Vertices, face and contour counts, then face + contour entries: a
// signed vertex count (negative: a contour of the face before) and the
// vertex indices.
Q3ShapeResult ReadMesh(Reader& r, Q3Shape& s) {
  std::uint32_t n = 0, faces = 0, contours = 0;
  if (!r.f.U32(n) || !r.Points(n, s.points) || !r.f.U32(faces) || !r.f.U32(contours))
    return Q3ShapeResult::kDamaged;
  const std::uint64_t entries = std::uint64_t(faces) + contours;
  const std::uint32_t ib = Q3Fields::IndexBytes(n);
  if (!r.f.Fits(entries, 4, 1)) return Q3ShapeResult::kDamaged;
  bool outerSeen = false;
  for (std::uint64_t e = 0; e < entries; ++e) {
    std::int32_t count = 0;
    // INT32_MIN is refused because negating it below would overflow.
    if (!r.f.I32(count) || count == INT32_MIN) return Q3ShapeResult::kDamaged;
    const bool hole = count < 0;
    const std::uint32_t k = std::uint32_t(hole ? -count : count);
    if (!r.f.Fits(k, ib, 1)) return Q3ShapeResult::kDamaged;
    // Kept so that an entry dropped below can take its indices back out; they must be read in
    // either case to reach the next entry.
    const std::int32_t start = std::int32_t(s.indices.size());
    for (std::uint32_t i = 0; i < k; ++i) {
      std::uint32_t v = 0;
      if (!r.f.Index(n, v) || v >= n) return Q3ShapeResult::kDamaged;
      s.indices.push_back(std::int32_t(v) + 1);
    }
    // A hole with no outer face before it has nothing to lie in.
    if (k == 0 || (hole && !outerSeen)) {
      s.indices.resize(std::size_t(start));
      continue;
    }
    s.indices.push_back(s.indices[std::size_t(start)]);
    // Holes follow their outer face in `loops`; ThreeDMFShapeHasTooLargeFace relies on that order
    // when it adds a face and its holes together.
    s.loops.push_back({start, std::int32_t(k) + 1, hole});
    if (!hole) outerSeen = true;
  }
  if (n < 3) return Q3ShapeResult::kSkipped;
  return Q3ShapeResult::kMade;
}

}  // namespace

// The caller gives one-based numbers with the first repeated at the end; nothing is added or
// checked here.
void Q3Shape::AddLoop(std::initializer_list<std::int32_t> numbers, bool hole) {
  loops.push_back({std::int32_t(indices.size()), std::int32_t(numbers.size()), hole});
  indices.insert(indices.end(), numbers.begin(), numbers.end());
}

// Must name the same types as the switch in ReadThreeDMFShape: the walk's size check counts
// geometries by this answer, and a type missing here would escape the caps.
bool IsThreeDMFShapeType(std::uint32_t type) {
  switch (type) {
    case q3t::kBox:
    case q3t::kDisk:
    case q3t::kTriangle:
    case q3t::kTriGrid:
    case q3t::kTriMesh:
    case q3t::kPolyhedron:
    case q3t::kPolygon:
    case q3t::kGeneralPolygon:
    case q3t::kMesh:
      return true;
    default:
      return false;
  }
}

Q3ShapeResult ReadThreeDMFShape(const Q3FileObjects& file, const Q3Node& node, Q3Shape& shape) {
  shape = Q3Shape{};
  Reader r{file, Q3Fields(file, node)};
  Q3ShapeResult result = Q3ShapeResult::kSkipped;
  switch (node.type) {
    case q3t::kBox:
      result = ReadBox(r, shape);
      break;
    case q3t::kDisk:
      result = ReadDisk(r, shape);
      break;
    case q3t::kTriangle:
      result = ReadTriangle(r, shape);
      break;
    case q3t::kTriGrid:
      result = ReadTriGrid(r, shape);
      break;
    case q3t::kTriMesh:
      result = ReadTriMesh(r, shape);
      break;
    case q3t::kPolyhedron:
      result = ReadPolyhedron(r, shape);
      break;
    case q3t::kPolygon:
      result = ReadPolygon(r, shape);
      break;
    case q3t::kGeneralPolygon:
      result = ReadGeneralPolygon(r, shape);
      break;
    case q3t::kMesh:
      result = ReadMesh(r, shape);
      break;
    default:
      break;
  }
  // A reader may have stored some points before it stopped; clearing them keeps a caller from
  // seeing half a shape.
  if (result != Q3ShapeResult::kMade) {
    shape = Q3Shape{};
    return result;
  }
  // This points into the file's tree, so the shape's attributes are valid only while those objects
  // live.
  shape.attributes = OwnSet(file, node);
  if (!shape.attributes && node.type == q3t::kMesh) shape.attributes = FirstFaceSet(file, node);
  return result;
}

bool ThreeDMFSetColour(const Q3FileObjects& file, const Q3Node& set, float rgb[3]) {
  // The colour's type outranks its place in the set: a diffuse colour listed last still wins over
  // a specular one listed first.
  for (std::uint32_t type : {q3t::kDiffuseColour, q3t::kSpecularColour, q3t::kTransparencyColour}) {
    for (const Q3Node& sub : set.subs) {
      const Q3Node* a = file.Resolve(sub);
      if (!a || a->type != type) continue;
      Q3Fields f(file, *a);
      float c[3];
      // Read into `c` first, so `rgb` is untouched unless all three values are there; a cut colour
      // is passed over and the search goes on.
      if (f.F32(c[0]) && f.F32(c[1]) && f.F32(c[2])) {
        for (int i = 0; i < 3; ++i) rgb[i] = c[i];
        return true;
      }
    }
  }
  return false;
}

// On failure `m` may be partly filled, so callers must read into a spare array, as
// Apply3DMFMatrixTransform does.
bool ReadThreeDMFMatrix(const Q3FileObjects& file, const Q3Node& node, float m[16]) {
  Q3Fields f(file, node);
  for (int i = 0; i < 16; ++i) {
    if (!f.F32(m[i])) return false;
  }
  return true;
}

// The point is a row vector multiplied from the left, so the translation stands in m[12] to m[14]:
// the identity with m[12] = 5 takes (1, 2, 3) to (6, 2, 3).
Q3Point TransformThreeDMFPoint(const Q3Point& p, const float m[16]) {
  const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
  const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
  const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
  // A projective matrix needs the division: w = 2 halves each coordinate. A w of 0 is left
  // undivided; the import tests the result for finite values itself.
  if (w != 0 && w != 1) return {x / w, y / w, z / w};
  return {x, y, z};
}
