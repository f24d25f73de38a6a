#include "render3d/display/view_updates.h"

#include "core/view_transform.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/regions.h"
#include "render3d/display/wireframe.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"

namespace {

// An empty or rectangular region has this size word.
constexpr std::int16_t kRectangularRegionSize = 10;

}  // namespace

bool ProjectBoxToViewRect(TShow3D& display, const tb::Rect& viewExtent, const RealBox3D& box,
                          tb::Rect& out) {
  out = tb::Rect{0, 0, 0, 0};
  // The corners 1..8: x, y and z from the smallest or the largest corner.
  MeshVertex corners[8];
  for (int k = 0; k < 8; ++k) {
    Coord3 p{{(k & 1) ? box.max[0] : box.min[0], ((k >> 1) & 1) ? box.max[1] : box.min[1],
              ((k >> 2) & 1) ? box.max[2] : box.min[2]}};
    if (CurrentViewTransform.nonIdentity) TransformPointByView(CurrentViewTransform, p);
    corners[k] = MeshVertex{p[0], p[1], p[2], 0, 0};
  }
  std::int16_t indices[30] = {1, 2, 3, 4, 1, 5, 6, 7, 8, 5, 1, 2, 6, 5, 1,
                              3, 4, 7, 8, 3, 2, 4, 8, 6, 2, 1, 3, 5, 7, 1};
  MeshLoopRecord faces[6];
  for (std::int16_t f = 0; f < 6; ++f) {
    faces[f].first = std::int16_t(5 * f + 1);
    faces[f].last = std::int16_t(5 * f + 5);
    faces[f].hole = 0;
  }
  MeshLists mesh;
  mesh.vertices = corners;
  mesh.vertexCount = 8;
  mesh.faces = faces;
  mesh.faceCount = 6;
  mesh.indices = indices;
  mesh.indexCount = 30;
  mesh.smallestFirst = 1;

  const std::int16_t h = std::int16_t(viewExtent.bottom - viewExtent.top);
  const std::int16_t w = std::int16_t(viewExtent.right - viewExtent.left);
  display.windowRect = tb::Rect{std::int16_t(-h / 2), std::int16_t(-w / 2), std::int16_t(h / 2),
                                std::int16_t(w / 2)};
  UpdateShow3DInverseScale(display);
  tb::RgnHandle region = tb::NewRgn();
  tb::OpenRgn();
  DrawMeshWireframe(mesh, display, display.windowRect, display.nearDepth, display.farDepth,
                    display.clipDepth, display.lens, gShow3DInverseScale, nullptr);
  tb::CloseRgn(region);
  const bool visible = tb::GetRegionSize(region) > kRectangularRegionSize;
  tb::Rect grown = tb::GetRegionBounds(region);
  tb::DisposeRgn(region);
  grown.top = std::int16_t(grown.top - 2), grown.left = std::int16_t(grown.left - 2);
  grown.bottom = std::int16_t(grown.bottom + 2), grown.right = std::int16_t(grown.right + 2);
  tb::Rect met;
  if (!visible || !tb::SectRect(&grown, &display.windowRect, &met)) return false;
  // From coordinates centred on the projection centre to the view's own.
  const std::int16_t dv = std::int16_t(viewExtent.top + h / 2);
  const std::int16_t dh = std::int16_t(viewExtent.left + w / 2);
  out = tb::Rect{std::int16_t(met.top + dv), std::int16_t(met.left + dh),
                 std::int16_t(met.bottom + dv), std::int16_t(met.right + dh)};
  return true;
}
