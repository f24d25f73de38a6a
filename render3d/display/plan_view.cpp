#include "render3d/display/plan_view.h"

#include <algorithm>
#include <vector>

#include "core/geometry_numerics.h"
#include "document/object_draw_colours.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "tools/mesh_element.h"
#include "tools/tool3d.h"

namespace {

constexpr std::size_t kCutListPoints = 500;

class LockedElement {
 public:
  explicit LockedElement(tb::Handle h) : h_(h), state_(tb::HGetState(h)) { tb::HLock(h); }
  ~LockedElement() { tb::HSetState(h_, state_); }
  LockedElement(const LockedElement&) = delete;
  LockedElement& operator=(const LockedElement&) = delete;

 private:
  tb::Handle h_;
  std::int8_t state_;
};

// The walk shared by the drawing and the edge callback: `edge` takes every
// edge to show, `cut` the sorted cut list of a face when it ends.
template <typename Map, typename Edge>
void WalkPlanLoops(tb::Handle element, std::int16_t planeKind, const ClipRect* viewRect,
                   double upper, double lower, Map map, Edge edge) {
  MeshLists mesh;
  if (!element || !GetMeshLists(element, mesh) || mesh.vertexCount <= 0) return;
  LockedElement lock(element);
  VertexTablesUse tables;
  std::vector<ScreenVertex>& t1 = tables.Table(1);
  std::vector<ScreenVertex>& t2 = tables.Table(2);
  std::vector<ScreenVertex>& t3 = tables.Table(3);
  t1.clear();
  for (std::int32_t i = 0; i < mesh.vertexCount; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    Coord3 p;
    Point3DToPlane(Coord3{{v.x, v.y, v.z}}, p, planeKind);
    t1.push_back(map(p));
  }
  const bool clipDepth = upper > lower;
  std::vector<ScreenVertex> lowerList, upperList;
  auto drawCuts = [&](std::vector<ScreenVertex>& list) {
    if (list.size() > 1) {
      SortPointsAlongLine(list);
      for (std::size_t k = 0; k + 1 < list.size(); k += 2) edge(list[k], list[k + 1]);
    }
    list.clear();
  };
  for (std::int32_t face = 0; face < mesh.faceCount; ++face) {
    t2.clear();
    const MeshLoopRecord& f = mesh.faces[face];
    for (std::int32_t i = f.first; i <= f.last; ++i) {
      if (i < 1 || i > mesh.indexCount) continue;
      const std::int32_t v = mesh.indices[i - 1];
      if (v >= 1 && v <= mesh.vertexCount) t2.push_back(t1[std::size_t(v - 1)]);
    }
    if (viewRect && !t2.empty()) {
      double top = 1e300, left = 1e300, bottom = -1e300, right = -1e300;
      for (const ScreenVertex& p : t2) {
        top = std::min(top, p.row), bottom = std::max(bottom, p.row);
        left = std::min(left, p.column), right = std::max(right, p.column);
      }
      const bool inside = bottom <= viewRect->bottom && viewRect->top <= top &&
                          right <= viewRect->right && left >= viewRect->left;
      if (!inside) ClipPolygonToRect(t2, *viewRect);
    }
    if (!clipDepth || t2.size() < 3) {
      for (std::size_t k = 0; k + 1 < t2.size(); ++k) edge(t2[k], t2[k + 1]);
    } else {
      ClipPolygonToDepth(t2, t3, lower, true);
      ClipPolygonToDepth(t3, t2, upper, false);
      for (std::size_t k = 0; k + 1 < t2.size(); ++k) {
        const ScreenVertex& a = t2[k];
        const ScreenVertex& b = t2[k + 1];
        if (t2.size() > 3 && a.depth == lower && b.depth == lower) {
          if (lowerList.size() < kCutListPoints) lowerList.push_back(a), lowerList.push_back(b);
        } else if (t2.size() > 3 && a.depth == upper && b.depth == upper) {
          if (upperList.size() < kCutListPoints) upperList.push_back(a), upperList.push_back(b);
        } else {
          edge(a, b);
        }
      }
    }
    const bool faceEnds = face + 1 >= mesh.faceCount || mesh.faces[face + 1].hole == 0;
    if (faceEnds) {
      drawCuts(lowerList);
      drawCuts(upperList);
    }
  }
}

}  // namespace

std::int16_t DrawElementInPlanView(tb::Handle element, std::int16_t planeKind,
                                   const ClipRect& viewRect, const PlanViewMapping& m, double upper,
                                   double lower) {
  MeshLists mesh;
  if (!element || !GetMeshLists(element, mesh) || mesh.vertexCount <= 0) return 0;
  tb::RGBColor pen{0, 0, 0};
  if (const Mesh3DFields* f = MeshFieldsOf(element)) pen = f->penColour;
  std::int16_t fill = 0;
  tb::RGBColor fillColour{0xFFFF, 0xFFFF, 0xFFFF};
  GetObjectDrawColours(element, &fill, &pen, &fillColour, true);
  tb::RGBForeColor(&pen);
  const double hz = m.horizontalZoom != 0 ? m.horizontalZoom : 1;
  const double vz = m.verticalZoom != 0 ? m.verticalZoom : 1;
  WalkPlanLoops(
      element, planeKind, &viewRect, upper, lower,
      [&](const Coord3& p) {
        return ScreenVertex{m.reference[0] + m.rowSign * (p[0] - m.origin[0]) / vz,
                            m.reference[1] + m.columnSign * (p[1] - m.origin[1]) / hz, p[2]};
      },
      [](const ScreenVertex& a, const ScreenVertex& b) {
        tb::MoveTo(ScreenToPixel(a.column), ScreenToPixel(a.row));
        tb::LineTo(ScreenToPixel(b.column), ScreenToPixel(b.row));
      });
  return 0;
}

std::uint8_t ForEachPlanEdge(tb::Handle element, std::int16_t planeKind, double upper, double lower,
                             PlanEdgeCallback callback, void* context) {
  if (!callback) return 0;
  std::uint8_t answer = 0;
  WalkPlanLoops(
      element, planeKind, nullptr, upper, lower,
      [](const Coord3& p) {
        return ScreenVertex{p[0], p[1], p[2]};
      },
      [&](const ScreenVertex& a, const ScreenVertex& b) {
        const double from[2] = {a.row, a.column}, to[2] = {b.row, b.column};
        answer |= callback(from, to, context);
      });
  return answer;
}

namespace {

void DrawThroughServices(tb::Handle element, std::int16_t planeKind, const double viewRect[4],
                         const double zooms[2], const double origin[2], const double reference[2],
                         const double signs[2], double upper, double lower) {
  PlanViewMapping m;
  m.verticalZoom = zooms[0];
  m.horizontalZoom = zooms[1];
  m.origin[0] = origin[0];
  m.origin[1] = origin[1];
  m.reference[0] = reference[0];
  m.reference[1] = reference[1];
  m.rowSign = signs[0];
  m.columnSign = signs[1];
  const ClipRect rect{viewRect[0], viewRect[1], viewRect[2], viewRect[3]};
  DrawElementInPlanView(element, planeKind, rect, m, upper, lower);
}

const PlanViewServices kServices{DrawThroughServices, ForEachPlanEdge};

}  // namespace

void InstallPlanViewServices() { SetPlanViewServices(&kServices); }
