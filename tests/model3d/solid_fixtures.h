// Closed solids for the solid-boolean tests and benchmarks, built through the
// mesh builder: boxes (each side split into k x k quadrilaterals) and
// subdivided icosahedral spheres (every face its own plane), loops turned
// counter-clockwise seen from outside. Also the checks the tests apply to a
// result: its volume by the divergence theorem and whether every edge is met
// once in each direction after welding (the mesh is closed and its faces
// consistently turned).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "model3d/comp3d_builder.h"
#include "tools/mesh_element.h"

namespace solid_test {

using P3 = std::array<double, 3>;

struct MeshSpec {
  std::vector<P3> vertices;
  // Vertex numbers from 1, without the closing repetition; the flag marks a
  // hole of the face before it.
  std::vector<std::pair<std::vector<std::int32_t>, bool>> loops;
};

inline tb::Handle BuildMesh(TToolHandler* owner, const MeshSpec& spec, bool merge = true) {
  TCreateComp3DElement b;
  b.Comp3DBegin(owner, std::int32_t(spec.vertices.size()), std::int32_t(spec.loops.size()));
  std::vector<MeshVertex> v;
  for (const P3& p : spec.vertices) v.push_back({p[0], p[1], p[2], 0, 0});
  b.Comp3DAddVertices(v.data(), std::int32_t(v.size()), false);
  for (const auto& [loop, hole] : spec.loops) {
    std::vector<std::int32_t> closed = loop;
    closed.push_back(loop.front());
    b.Comp3DAddFace(closed.data(), std::int32_t(closed.size()), hole ? 1 : 0, false);
  }
  tb::Handle h = b.Comp3DFinish(merge, false);
  if (h) reinterpret_cast<std::uint8_t*>(tb::Deref(h))[45] = 1;
  return h;
}

// The box from lo to hi, each side split into k x k quadrilaterals.
inline MeshSpec BoxSpec(P3 lo, P3 hi, int k = 1) {
  MeshSpec m;
  for (int a = 0; a < 3; ++a)
    for (int sign : {-1, 1}) {
      const int b = (a + 1) % 3, c = (a + 2) % 3;
      // u × v points outwards.
      const int u = sign > 0 ? b : c, v = sign > 0 ? c : b;
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
          const std::int32_t base = std::int32_t(m.vertices.size()) + 1;
          for (auto [di, dj] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
            P3 p;
            p[a] = sign > 0 ? hi[a] : lo[a];
            p[u] = lo[u] + (hi[u] - lo[u]) * double(i + di) / k;
            p[v] = lo[v] + (hi[v] - lo[v]) * double(j + dj) / k;
            m.vertices.push_back(p);
          }
          m.loops.push_back({{base, base + 1, base + 2, base + 3}, false});
        }
    }
  return m;
}

// An icosahedron split `levels` times (20 x 4^levels triangles) on a sphere.
inline MeshSpec SphereSpec(P3 centre, double radius, int levels) {
  const double t = (1 + std::sqrt(5.0)) / 2;
  std::vector<P3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                       {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  auto unit = [](P3 p) {
    const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return P3{p[0] / l, p[1] / l, p[2] / l};
  };
  for (P3& p : v) p = unit(p);
  for (int level = 0; level < levels; ++level) {
    std::map<std::pair<int, int>, int> middle;
    auto mid = [&](int a, int b) {
      const auto key = std::minmax(a, b);
      if (auto it = middle.find(key); it != middle.end()) return it->second;
      v.push_back(
          unit({(v[a][0] + v[b][0]) / 2, (v[a][1] + v[b][1]) / 2, (v[a][2] + v[b][2]) / 2}));
      return middle[key] = int(v.size()) - 1;
    };
    std::vector<std::array<int, 3>> next;
    for (auto [a, b, c] : f) {
      const int ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      next.push_back({a, ab, ca});
      next.push_back({b, bc, ab});
      next.push_back({c, ca, bc});
      next.push_back({ab, bc, ca});
    }
    f = std::move(next);
  }
  MeshSpec m;
  for (const P3& p : v)
    m.vertices.push_back(
        {centre[0] + radius * p[0], centre[1] + radius * p[1], centre[2] + radius * p[2]});
  for (auto [a, b, c] : f) m.loops.push_back({{a + 1, b + 1, c + 1}, false});
  return m;
}

// The loops of a mesh element as 3D point lists (closing repetition left
// out), with their hole flags.
struct Loop3 {
  std::vector<P3> points;
  bool hole;
};
inline std::vector<Loop3> LoopsOf(tb::Handle h) {
  std::vector<Loop3> out;
  MeshLists l;
  if (!GetMeshLists(h, l)) return out;
  for (std::int32_t f = 0; f < l.faceCount; ++f) {
    Loop3 loop{{}, l.faces[f].hole != 0};
    for (std::int32_t i = l.faces[f].first; i < l.faces[f].last; ++i) {
      const MeshVertex& v = l.vertices[l.indices[i - 1] - 1];
      loop.points.push_back({v.x, v.y, v.z});
    }
    out.push_back(loop);
  }
  return out;
}

// The enclosed volume: a sum over every loop (holes run the other way).
inline double Volume(tb::Handle h) {
  double sum = 0;
  for (const Loop3& loop : LoopsOf(h)) {
    const auto& p = loop.points;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
      const P3 &a = p[0], &b = p[i], &c = p[i + 1];
      sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
             a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
  }
  return sum / 6;
}

// Newell's normal of a loop, not normalised: it points to the side from
// which the loop runs counter-clockwise.
inline P3 LoopNormal(const std::vector<P3>& p) {
  P3 n{0, 0, 0};
  for (size_t i = 0; i < p.size(); ++i) {
    const P3 &a = p[i], &b = p[(i + 1) % p.size()];
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  return n;
}

// The loops welded (points closer than `weld` are one) and with every point
// that lies inside one of their edges put into that edge: each loop as
// point numbers, the closing repetition left out.
struct WeldedLoops {
  std::vector<P3> points;
  std::vector<std::vector<int>> loops;
  std::vector<bool> holes;
};
inline WeldedLoops Weld(tb::Handle h, double weld = 1e-7) {
  WeldedLoops out;
  const std::vector<Loop3> loops = LoopsOf(h);
  auto& points = out.points;
  auto id = [&](const P3& p) {
    for (size_t i = 0; i < points.size(); ++i)
      if (std::fabs(points[i][0] - p[0]) <= weld && std::fabs(points[i][1] - p[1]) <= weld &&
          std::fabs(points[i][2] - p[2]) <= weld)
        return int(i);
    points.push_back(p);
    return int(points.size()) - 1;
  };
  std::vector<std::vector<int>> ids;
  for (const Loop3& loop : loops) {
    std::vector<int> l;
    for (const P3& p : loop.points) l.push_back(id(p));
    ids.push_back(l);
    out.holes.push_back(loop.hole);
  }
  for (const auto& l : ids) {
    std::vector<int> split;
    for (size_t i = 0; i < l.size(); ++i) {
      const int a = l[i], b = l[(i + 1) % l.size()];
      if (a == b) continue;
      split.push_back(a);
      // The welded points lying inside the edge, in order along it.
      std::vector<std::pair<double, int>> inner;
      const P3 &pa = points[size_t(a)], &pb = points[size_t(b)];
      const P3 d{pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
      const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      for (size_t k = 0; k < points.size(); ++k) {
        if (int(k) == a || int(k) == b) continue;
        const P3& q = points[k];
        const double t =
            ((q[0] - pa[0]) * d[0] + (q[1] - pa[1]) * d[1] + (q[2] - pa[2]) * d[2]) / len2;
        if (t <= 0 || t >= 1) continue;
        double off = 0;
        for (int c = 0; c < 3; ++c) off = std::max(off, std::fabs(pa[c] + t * d[c] - q[c]));
        if (off <= weld) inner.push_back({t, int(k)});
      }
      std::sort(inner.begin(), inner.end());
      for (auto [t, k] : inner) split.push_back(k);
    }
    out.loops.push_back(split);
  }
  return out;
}

// Every edge of the welded loops meets its reverse exactly once: the
// surface is closed and consistently turned.
inline bool ClosedAndConsistent(tb::Handle h, double weld = 1e-7) {
  const WeldedLoops w = Weld(h, weld);
  std::map<std::pair<int, int>, int> directed;
  for (const auto& l : w.loops)
    for (size_t i = 0; i < l.size(); ++i) ++directed[{l[i], l[(i + 1) % l.size()]}];
  for (const auto& [edge, count] : directed) {
    if (count != 1) return false;
    auto back = directed.find({edge.second, edge.first});
    if (back == directed.end() || back->second != 1) return false;
  }
  return !directed.empty();
}

}  // namespace solid_test
