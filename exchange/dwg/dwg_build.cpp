// The element builder and the small helpers every entity conversion uses.
#include "exchange/dwg/dwg_build.h"

#include <cmath>

#include "core/layout.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "model3d/extrusion.h"
#include "platform/failures/failures.h"
#include "render3d/section_plane_cut.h"
#include "tools/tool_flags.h"

namespace dwgimp {

TLayerHandler& Store(TExpImpAD& t) { return *t.document->currentSpace; }

TTool* Tool(TExpImpAD& t, std::int16_t kind) { return Store(t).toolHandler->ToolOfKind(kind); }

Point2DRecord ToDrawing(const TExpImpAD& t, double x, double y) {
  double p[2];
  t.DwgPoint2DToDrawing(x, y, p);
  return Point2DRecord{p[0], p[1], 0};
}

bool HasTiltedExtrusion(const cad::Point3& n, std::int16_t kind) {
  // A spline's own points carry its heights: only the direction's x and y
  // count for it.
  if (kind == kSplineKind) return n.x != 0 || n.y != 0;
  return !(n.x == 0 && n.y == 0 && n.z == 1);
}

// A flat kind's element with a thickness, an elevation, differing point
// heights or a tilted direction is built without adding and extruded along
// the entity's direction (0.001 m high when it has no thickness of its own);
// 3D kinds, symbol instances and plain flat entities are built as they are.
tb::Handle Build(TExpImpAD& t, std::int16_t kind, std::vector<Point2DRecord> points, bool add) {
  TTool* tool = Tool(t, kind);
  if (!tool || points.empty()) return tb::kNoHandle;
  const bool flatKind = !tool->IsSolid3D() && !tool->IsLibraryInstance();
  double thickness = t.thickness;
  double elevation = t.elevation;
  bool heights = false;
  if (flatKind && t.pointHeights.size() == points.size()) {
    for (double h : t.pointHeights) heights = heights || h != 0 || h != t.pointHeights.front();
  }
  if (heights) {
    elevation = 0;
    if (thickness == 0) thickness = 0.001;
  } else if (flatKind && thickness == 0 &&
             (HasTiltedExtrusion(t.extrusion, kind) || elevation != 0)) {
    thickness = 0.001;
  }
  const bool extrude = flatKind && thickness != 0;
  const std::uint8_t saved = gNonInteractiveBuild;
  gNonInteractiveBuild = 1;
  // A polyline keeps the file's vertex order: the store would otherwise turn
  // its outline to the winding it gives drawn figures.
  TLayerHandler& store = Store(t);
  const bool savedPrepare = store.preparePolylines;
  store.preparePolylines = false;
  tb::Handle made = tb::kNoHandle;
  const tb::OSErr err = tb::CatchFailure([&] {
    made = BuildElementWithTool(Store(t), *tool, static_cast<std::int16_t>(points.size()),
                                points.data(), add && !extrude, true, false);
    if (!extrude || !made) return;
    const double direction[3] = {t.extrusion.x, t.extrusion.y, t.extrusion.z};
    if (ExtrudeElementAlongDirection(&made, direction, elevation, thickness,
                                     heights ? t.pointHeights.data() : nullptr)) {
      if (add) Store(t).AddElement(made, true, true, false);
    } else if (made) {
      // No mesh results: the element stays as it was built, flat.
      if (add) Store(t).AddElement(made, true, false, false);
    }
  });
  gNonInteractiveBuild = saved;
  store.preparePolylines = savedPrepare;
  if (err < 0) tb::Failure(err);
  if (add) AddSectionCut(t, made);
  return made;
}

void AddSectionCut(TExpImpAD& t, tb::Handle element) {
  // A block's own elements are cut where an insert places them.
  if (t.inBlockDefinition) return;
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (!tool || !tool->IsSolid3D()) return;
  if (tb::Handle cut = CutElementBySectionPlane(*t.document, element))
    Store(t).AddElement(cut, true, true, false);
}

Point2DRecord ArcMidPointFromBulge(const Point2DRecord& a, const Point2DRecord& b, double bulge) {
  const double dx = b.second - a.second, dy = b.first - a.first;
  const double length = std::hypot(dx, dy);
  const double distance = length * bulge / 2;
  const double mx = (a.second + b.second) / 2, my = (a.first + b.first) / 2;
  if (length == 0) return Point2DRecord{my, mx, 0};
  return Point2DRecord{my - dx / length * distance, mx + dy / length * distance, 0};
}

std::vector<Point2DRecord> OutlinePoints(tb::Handle element) {
  std::vector<Point2DRecord> out;
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (!tool) return out;
  tb::Handle h = element;
  bool converted = false;
  if (!tool->IsPolyline()) {
    tb::Handle copy = element;
    tool->DuplicateElement(&copy);
    if (!copy) return out;
    tool->ConvertToPolyline(&copy);
    if (!copy) return out;
    h = copy;
    converted = true;
  }
  TTool* kind = ToolOfElement(h);
  const std::int16_t n = kind ? kind->VertexCount(h) : 0;
  for (std::int16_t i = 1; i <= n; ++i) {
    double p[2];
    kind->GetVertex(h, i, p);
    out.push_back(Point2DRecord{p[0], p[1], 0});
  }
  if (converted && kind) kind->DisposeElement(&h);
  return out;
}

}  // namespace dwgimp

namespace dwgimp {

void RotateElementAboutPoint(tb::Handle element, double angle, const Point2DRecord& centre) {
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (!tool) return;
  if (tool->layout && tool->layout->firstAxisSign != tool->layout->secondAxisSign) angle = -angle;
  TransformRecord r;
  TransformRecordInit(r);
  r.code = 3;
  r.v = centre.first;
  r.h = centre.second;
  // h' = m1 dv + m2 dh, v' = m3 dv + m4 dh about the pivot: a positive
  // angle turns clockwise as the sheet is shown with its first axis down,
  // so the layout's usual axes (first down, second right) reverse it.
  r.m1 = std::sin(angle);
  r.m2 = std::cos(angle);
  r.m3 = std::cos(angle);
  r.m4 = -std::sin(angle);
  const std::uint8_t was = tool->SetSelected(element, 1);
  tb::Handle h = element;
  tool->ApplyTransform(
      &h, r, [](tb::Handle, void*) {}, nullptr);
  if (h) tool->SetSelected(h, was);
}

}  // namespace dwgimp
