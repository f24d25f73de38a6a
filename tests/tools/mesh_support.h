// Mesh records for the tests of the mesh kind in 2D views, written byte for
// byte from a vertex list and faces of 1-based vertex numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "tools/tool3d.h"

// Points compare coordinate by coordinate in the tests.
inline bool operator==(const Coord3& a, const Coord3& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
inline std::ostream& operator<<(std::ostream& out, const Coord3& p) {
  return out << "(" << p[0] << ", " << p[1] << ", " << p[2] << ")";
}

namespace mesh_views_test {

struct FaceSpec {
  std::vector<int> vertices;  // 1-based, a closed face repeats its first
  bool hole = false;
};

inline tb::Handle MakeMesh(TTool3D& tool, const std::vector<Coord3>& points,
                           const std::vector<FaceSpec>& faces, bool closedSolid = false) {
  const std::int32_t n = std::int32_t(points.size());
  const std::int32_t m = std::int32_t(faces.size());
  std::int32_t l = 0;
  for (const FaceSpec& f : faces) l += std::int32_t(f.vertices.size());
  tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(n, m, l));
  tool.InitElementStyle(h);
  ElementRecord* e = ElementHeader(h);
  e->pointCount = std::int16_t(n);
  e->closedSolid = closedSolid ? 1 : 0;
  MeshFieldsOf(h)->penColour = tb::RGBColor{0, 0, 0};
  std::uint8_t* bytes = tb::Deref(h);
  for (std::int32_t i = 0; i < n; ++i) {
    const MeshVertex v{points[i][0], points[i][1], points[i][2], 0, 0};
    std::memcpy(bytes + 230 + 26 * i, &v, sizeof v);
  }
  std::uint8_t* at = bytes + 230 + 26 * n;
  const std::int16_t count = std::int16_t(m);
  std::memcpy(at, &count, 2);
  std::int32_t k = 0;
  for (std::int32_t j = 0; j < m; ++j) {
    MeshLoopRecord r;
    r.first = std::int16_t(k + 1);
    for (int v : faces[j].vertices) {
      const std::int16_t entry = std::int16_t(v);
      std::memcpy(at + 2 + 8 * m + 2 * k, &entry, 2);
      ++k;
    }
    r.last = std::int16_t(k);
    r.hole = faces[j].hole ? 1 : 0;
    std::memcpy(at + 2 + 8 * j, &r, sizeof r);
  }
  tool.ComputeElementBounds(h);
  return h;
}

// A box between the two corners: 8 shared vertices, 6 closed faces turned
// outwards, `skip` (1..6) left out.
inline tb::Handle MakeBox(TTool3D& tool, const Coord3& lo, const Coord3& hi, int skip = 0) {
  std::vector<Coord3> v;
  for (int k = 0; k < 8; ++k)
    v.push_back(
        Coord3{{(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]}});
  const std::vector<std::vector<int>> all = {{1, 3, 4, 2, 1}, {5, 6, 8, 7, 5}, {1, 2, 6, 5, 1},
                                             {3, 7, 8, 4, 3}, {1, 5, 7, 3, 1}, {2, 4, 8, 6, 2}};
  std::vector<FaceSpec> faces;
  for (std::size_t j = 0; j < all.size(); ++j)
    if (int(j) + 1 != skip) faces.push_back({all[j], false});
  return MakeMesh(tool, v, faces, skip == 0);
}

}  // namespace mesh_views_test
