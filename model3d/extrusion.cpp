#include "model3d/extrusion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/alerts.h"
#include "core/geometry_records.h"
#include "core/layout.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "geometry/figure_orientation.h"
#include "model3d/comp3d_builder.h"
#include "model3d/mesh_pieces.h"
#include "model3d/spin_element.h"
#include "model3d/sweep.h"
#include "platform/failures/failures.h"
#include "tools/mesh_element.h"

namespace {

constexpr std::int16_t kNoPartChosen = 98;
// The most vertex numbers one cap loop may hold.
constexpr std::int32_t kCapListCapacity = 32000;

bool FigureClosed(const PolygonShape& s, const FigureSpan& f) {
  return SameXY(s.Vertex(f.first), s.Vertex(f.last));
}

// Prepares the shape as the extrusion reads it: figures cleaned and, when
// asked, oriented. False when nothing is left.
bool PrepareShape(PolygonShape& shape, bool orientation, bool prepare) {
  if (shape.VertexCount() > 2) {
    if (!ConvertToClosedPolygon(shape)) return false;
    if (prepare) PreparePolylineElement(shape, orientation);
  }
  return shape.VertexCount() >= 2 && !shape.figures.empty();
}

void Dispose(tb::Handle* element) {
  if (!element || !*element) return;
  if (TTool* t = ToolOfElement(*element)) {
    t->DisposeElement(element);
  } else {
    tb::DisposeHandle(*element);
    *element = tb::kNoHandle;
  }
}

}  // namespace

bool IsPolylinePath(const TTool* tool) {
  return tool && (tool->IsPolyline() || tool->IsSimpleLine());
}

bool ReadPathShape(tb::Handle element, PolygonShape& out) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  const std::int32_t n = e->pointCount;
  const std::int32_t size = tb::GetHandleSize(element);
  const std::int32_t table = kElementRecordSize + kElementVertexSize * n;
  if (n < 2 || size < table) return false;
  PolygonShape s;
  std::memcpy(s.header.data(), tb::Deref(element), s.header.size());
  s.vertices.resize(std::size_t(n));
  std::memcpy(s.vertices.data(), tb::Deref(element) + kElementRecordSize,
              std::size_t(n) * kElementVertexSize);
  std::int16_t m = 0;
  if (size >= table + 2) std::memcpy(&m, tb::Deref(element) + table, 2);
  if (m >= 1 && size == table + 2 + 4 * m) {
    std::int32_t previous = 0;
    for (std::int16_t f = 0; f < m; ++f) {
      std::int16_t pair[2];
      std::memcpy(pair, tb::Deref(element) + table + 2 + 4 * f, 4);
      if (pair[0] <= previous || pair[0] > pair[1] || pair[1] > n) return false;
      s.figures.push_back({pair[0], pair[1]});
      previous = pair[1];
    }
  } else {
    s.figures.push_back({1, std::int16_t(n)});
  }
  out = std::move(s);
  return true;
}

void AddExtrusionCaps(const PolygonShape& shape, TCreateComp3DElement& builder, std::int32_t offset,
                      bool capOpenContours, bool reverse) {
  std::vector<std::int32_t> list;
  list.reserve(std::size_t(std::min(shape.VertexCount(), kCapListCapacity)));
  for (std::size_t i = 0; i < shape.figures.size(); ++i) {
    const FigureSpan& f = shape.figures[i];
    if (!capOpenContours && !FigureClosed(shape, f)) continue;
    if (f.Count() > kCapListCapacity) tb::Failure(tb::kMemFullErr);
    list.clear();
    if (offset == 0) {
      for (std::int32_t k = f.first; k <= f.last; ++k) list.push_back(k);
    } else {
      for (std::int32_t k = f.last; k >= f.first; --k) list.push_back(k + offset);
    }
    builder.Comp3DAddFace(list.data(), std::int32_t(list.size()), i > 0 ? 1 : 0, reverse);
  }
}

void AddSideQuad(std::int32_t a, std::int32_t b, TCreateComp3DElement& builder, bool diagonal) {
  const double* p[5] = {builder.VertexAt(a), builder.VertexAt(a + 1), builder.VertexAt(b + 1),
                        builder.VertexAt(b), builder.VertexAt(a)};
  auto same = [](const double* u, const double* v) {
    return u[0] == v[0] && u[1] == v[1] && u[2] == v[2];
  };
  if (same(p[0], p[1]) && same(p[3], p[2])) return;
  double lo[3], hi[3];
  for (int c = 0; c < 3; ++c) {
    lo[c] = hi[c] = p[0][c];
    for (int k = 1; k < 5; ++k) {
      lo[c] = std::min(lo[c], p[k][c]);
      hi[c] = std::max(hi[c], p[k][c]);
    }
  }
  const double e = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  // The plane by Newell's method through the four corners and their mean.
  double normal[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const double* u = p[k];
    const double* v = p[k + 1];
    normal[0] += (u[1] - v[1]) * (u[2] + v[2]);
    normal[1] += (u[2] - v[2]) * (u[0] + v[0]);
    normal[2] += (u[0] - v[0]) * (u[1] + v[1]);
    for (int c = 0; c < 3; ++c) centre[c] += u[c] / 4;
  }
  const double length =
      std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  bool planar = true;
  if (length > 0) {
    // The largest distance of a corner from the plane, against the
    // tolerance 10^(round(log10 e) - 8), which lies between e * 10^-8.5 and
    // e * 10^-7.5: the logarithm is taken only for a distance between the
    // two (a flat quadrilateral lies well below, a bent one well above).
    double most = 0;
    for (int k = 0; k < 5 && planar; ++k) {
      double d = 0;
      for (int c = 0; c < 3; ++c) d += (p[k][c] - centre[c]) * normal[c] / length;
      const double a = std::abs(d);
      if (!(a <= e)) {
        planar = false;  // beyond any tolerance, or not a number
      } else {
        most = std::max(most, a);
      }
    }
    if (planar && most > 0) {
      if (!(e > 0)) {
        planar = false;
      } else if (most > e * 3.1e-9) {
        planar = most <= (most > e * 3.2e-8 ? 0 : std::pow(10.0, std::round(std::log10(e)) - 8));
      }
    }
  }
  if (planar) {
    const std::int32_t face[5] = {a, b, b + 1, a + 1, a};
    builder.Comp3DAddFace(face, 5, 0, false);
  } else if (diagonal) {
    const std::int32_t first[4] = {a, b + 1, a + 1, a};
    const std::int32_t second[4] = {b + 1, a, b, b + 1};
    builder.Comp3DAddFace(first, 4, 0, false);
    builder.Comp3DAddFace(second, 4, 0, false);
  } else {
    const std::int32_t first[4] = {a, b, a + 1, a};
    const std::int32_t second[4] = {b + 1, a + 1, b, b + 1};
    builder.Comp3DAddFace(first, 4, 0, false);
    builder.Comp3DAddFace(second, 4, 0, false);
  }
}

void ExtrudeElement(tb::Handle* element, bool merge, TToolHandler& handler, bool capOpenContours,
                    bool orientation, bool prepare) {
  if (!element || !*element || !IsPolylinePath(ToolOfElement(*element))) return;
  PolygonShape shape;
  if (!ReadPathShape(*element, shape)) return;
  if (!PrepareShape(shape, orientation, prepare)) {
    Dispose(element);
    return;
  }
  const std::int32_t n = shape.VertexCount();
  const bool side = handler.sideFlags[kSideFlag] != 0;
  const bool front = handler.sideFlags[kFrontFlag] != 0;
  const bool back = handler.sideFlags[kBackFlag] != 0;
  TLayerHandler* store = handler.layerHandler;
  const std::int16_t planeKind = store ? store->ViewIndex() : 1;
  const bool swapped = planeKind == 2 || planeKind == 4 || planeKind == 5;
  const std::int16_t frontSelector = swapped ? 2 : 1;
  const std::int16_t backSelector = swapped ? 1 : 2;

  TCreateComp3DElement builder;
  builder.Comp3DBegin(&handler, n * ((side || front) && (side || back) ? 2 : 1),
                      std::int32_t(shape.figures.size()) * 2 + (side ? n : 0));
  std::vector<MeshVertex> ring(static_cast<std::size_t>(n));
  auto addRing = [&](std::int16_t selector) {
    for (std::int32_t i = 1; i <= n; ++i) {
      const Point2DRecord& v = shape.Vertex(i);
      Coord3 c;
      if (store) {
        store->ViewPointTo3D(RealPair{v.first, v.second}, c, selector);
      } else {
        c = Coord3{{v.first, v.second, 0}};
      }
      ring[std::size_t(i - 1)] = MeshVertex{c[0], c[1], c[2], 0, 0};
    }
    builder.Comp3DAddVertices(ring.data(), n, false);
  };
  if (side || front) addRing(frontSelector);
  if (side || back) addRing(backSelector);
  if (front) AddExtrusionCaps(shape, builder, 0, capOpenContours, false);
  if (back) AddExtrusionCaps(shape, builder, side || front ? n : 0, capOpenContours, false);
  bool allClosed = true;
  for (const FigureSpan& f : shape.figures) {
    if (!FigureClosed(shape, f)) allClosed = false;
    if (!side) continue;
    for (std::int32_t j = f.first; j < f.last; ++j) AddSideQuad(j, j + n, builder, true);
  }
  const std::uint8_t closedSolid = side && front && back && allClosed ? 1 : 0;
  // An outline too large for one mesh is not lost: its pieces come as a 3D
  // group (alert 162/121), none of them a closed solid.
  tb::Handle mesh = builder.Comp3DIsFull() ? FinishMeshPieces(builder, handler, false, merge)
                                           : builder.Comp3DFinish(merge, true);
  if (mesh && !ToolOfElement(mesh)->IsGroup()) {
    ElementHeader(mesh)->closedSolid = closedSolid;
    // The builder's finish computed the bounds when its tool is the mesh's.
    if (TTool* t = ToolOfElement(mesh); t && t != builder.BoundsTool())
      t->ComputeElementBounds(mesh);
  }
  Dispose(element);
  *element = mesh;
}

bool ExtrudeElementAlongDirection(tb::Handle* element, const double direction[3], double elevation,
                                  double thickness, const double* heights) {
  if (!element || !*element) return false;
  TTool* tool = ToolOfElement(*element);
  if (!tool) return false;
  tool->ConvertToPolyline(element);
  if (!*element) return false;
  tool = ToolOfElement(*element);
  if (!IsPolylinePath(tool) || !tool->toolHandler) return false;
  ExtrudeElement(element, false, *tool->toolHandler, true, true, true);
  if (!*element) return false;
  TTool* result = ToolOfElement(*element);
  if (!result || !result->Is3D(*element)) return false;
  MeshLists lists;
  if (!GetMeshLists(*element, lists)) return false;
  const std::int32_t c = lists.vertexCount;
  const std::int32_t half = c / 2;
  double nx = direction[0], ny = direction[1], nz = direction[2];
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length > 0) {
    nx /= length;
    ny /= length;
    nz /= length;
  }
  for (std::int32_t i = 0; i < c; ++i) {
    MeshVertex& v = lists.vertices[i];
    if (heights) {
      v.z = heights[i < half ? i : i - half];
      continue;
    }
    v.z = 0;
    if (std::abs(nx) < 0.01 && std::abs(ny) < 0.01) {
      if (nz < 0) {
        v.y *= nz;
        v.z *= nz;
      }
    } else {
      double u[3] = {ny, -nx, 0};
      const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1]);
      u[0] /= ul;
      u[1] /= ul;
      // V = U × N.
      double w[3] = {u[1] * nz - u[2] * ny, u[2] * nx - u[0] * nz, u[0] * ny - u[1] * nx};
      const double wl = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
      for (double& x : w) x /= wl;
      const double x = v.x, y = v.y;
      v.x = x * w[0] + y * u[0];
      v.y = x * w[1] + y * u[1];
      v.z = x * w[2] + y * u[2];
    }
  }
  for (std::int32_t i = 0; i < c; ++i) {
    MeshVertex& v = lists.vertices[i];
    const double s = i < half ? elevation + thickness : elevation;
    v.x += s * nx;
    v.y += s * ny;
    v.z += s * nz;
    v.selected = 0;
    v.reserved = 0;
  }
  result->ComputeElementBounds(*element);
  return true;
}

void ConvertElementTo3DByMode(TTool& tool, tb::Handle* element) {
  if (!element || !*element || !tool.toolHandler) return;
  TToolHandler& handler = *tool.toolHandler;
  switch (handler.mode3D) {
    case 1: {
      if (!handler.sideFlags[kSideFlag] && !handler.sideFlags[kFrontFlag] &&
          !handler.sideFlags[kBackFlag]) {
        AlertErrorFromList(kNoPartChosen);
        Dispose(element);
        return;
      }
      tool.ConvertToPolyline(element);
      if (!*element || !IsPolylinePath(ToolOfElement(*element))) return;
      ExtrudeElement(element, true, handler, false, true, true);
      return;
    }
    case 2:
      SpinElement(tool, element);
      return;
    case 3:
      SweepDrawnElement(tool, element);
      return;
    default:
      return;
  }
}
