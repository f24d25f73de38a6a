// The mesh kind in 2D views: its depth test against the space's limits, the
// projected outlines, the pick operations on projected vertices and edges,
// the measurements of reports and the text export's face lines.
//
// Every walk over the faces goes through MeshFaces, which hands out only the
// faces whose range lies inside the index list and only the entries that
// name a vertex of the mesh: a damaged record is drawn and picked by what is
// sound in it and never read past its block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "context/drawing_context.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/layout_links.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "core/stream_stack.h"
#include "core/user_abort.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document/text_fields.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "tools/light_element.h"
#include "tools/snap_tool.h"
#include "tools/tool3d.h"

namespace {

Coord3 CoordOf(const MeshVertex& v) { return Coord3{{v.x, v.y, v.z}}; }

// The vertex that index-list entry `entry` (1-based) names, or none when the
// entry or its vertex number lies outside the lists.
const MeshVertex* EntryVertex(const MeshLists& lists, std::int32_t entry) {
  if (entry < 1 || entry > lists.indexCount) return nullptr;
  const std::int32_t k = lists.indices[entry - 1];
  if (k < 1 || k > lists.vertexCount) return nullptr;
  return &lists.vertices[k - 1];
}

// Face j (0-based) has a range inside the index list and every entry of it
// names a vertex.
bool FaceIsSound(const MeshLists& lists, std::int32_t j) {
  const MeshLoopRecord& f = lists.faces[j];
  if (f.first < 1 || f.last < f.first || f.last > lists.indexCount) return false;
  for (std::int32_t e = f.first; e <= f.last; ++e)
    if (!EntryVertex(lists, e)) return false;
  return true;
}

// The distance test of one projected edge against the pick record; a hit
// overwrites the record's result.
bool TestEdge(const double a[3], const double b[3], PickRecord& record) {
  const RealRect box{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
                     std::max(a[1], b[1])};
  if (!RealRectsOverlap(box, record.pickRect)) return false;
  const double d = DistanceToSegment(a, b, record.pickPoint);
  if (!(d >= 0 && d < record.pickDistance)) return false;
  record.hitFlag = 1;
  record.hitGeometry = kHitSegment;
  record.geometry[0] = a[0];
  record.geometry[1] = a[1];
  record.geometry[2] = b[0];
  record.geometry[3] = b[1];
  record.geometry[4] = d;
  return true;
}

bool PointInRect(const double p[3], const RealRect& r) {
  return p[0] >= r.minFirst && p[0] <= r.maxFirst && p[1] >= r.minSecond && p[1] <= r.maxSecond;
}

constexpr std::int16_t kElementLabels = 142;
constexpr std::int16_t kPoint3DItem = 11;
constexpr std::int16_t kFaceItem = 13;
constexpr std::int16_t kMaterialItem = 26;
constexpr std::int16_t kRelativeVertexItem = 28;
constexpr std::int32_t kFaceNumbersPerLine = 10;

std::string Label(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kElementLabels, item);
  return text.Str();
}

std::string PlainNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

const PlanViewServices* gPlanView = nullptr;

}  // namespace

const PlanViewServices* SetPlanViewServices(const PlanViewServices* services) {
  return std::exchange(gPlanView, services);
}

// ---- Depth range -------------------------------------------------------------------

void TTool3D::DepthLimits(double& lower, double& upper) const {
  lower = upper = 0;
  if (!layerHandler) return;
  const double a = layerHandler->viewBlock.depthBounds[0];  // copied out of the packed block
  const double b = layerHandler->viewBlock.depthBounds[1];
  lower = std::min(a, b);
  upper = std::max(a, b);
}

// ---- Clipping ----------------------------------------------------------------------

double TTool3D::InterpolateAtDepth(double d1, double a, double d2, double b, double t) const {
  // Two ends at one depth give no slope: the first value stands.
  if (d1 == d2) return a;
  const double k = (b - a) / (d2 - d1);
  if (k == 0) return a;
  return a + k * (t - d1);
}

bool TTool3D::ClipSegmentToDepth(DepthSegment& s, double limit, bool keepAbove, bool& fromCut,
                                 bool& toCut) const {
  fromCut = toCut = false;
  const auto inside = [&](const double p[3]) { return keepAbove ? p[2] >= limit : p[2] <= limit; };
  const bool a = inside(s.from), b = inside(s.to);
  if (a && b) return true;
  if (!a && !b) return false;
  double* out = a ? s.to : s.from;
  const double* in = a ? s.from : s.to;
  const double v = InterpolateAtDepth(in[2], in[0], out[2], out[0], limit);
  const double h = InterpolateAtDepth(in[2], in[1], out[2], out[1], limit);
  out[0] = v;
  out[1] = h;
  out[2] = limit;
  (a ? toCut : fromCut) = true;
  return true;
}

void TTool3D::ProjectVertex(const MeshVertex& vertex, bool& outside, double point[3]) const {
  outside = false;
  Coord3 p;
  Point3DToPlane(CoordOf(vertex), p, layout ? layout->currentSpace : 1);
  point[0] = p[0];
  point[1] = p[1];
  point[2] = p[2];
}

void TTool3D::DrawClippedSegment(DepthSegment s, double lower, double upper, bool& fromCut,
                                 bool& toCut) {
  bool f1 = false, t1 = false, f2 = false, t2 = false;
  fromCut = toCut = false;
  if (!ClipSegmentToDepth(s, lower, true, f1, t1)) return;
  if (!ClipSegmentToDepth(s, upper, false, f2, t2)) return;
  fromCut = f1 || f2;
  toCut = t1 || t2;
  if (!drawingContext || !layout) return;
  const RealPair a = layout->LayOutWorldToScreenPointF({s.from[0], s.from[1]});
  const RealPair b = layout->LayOutWorldToScreenPointF({s.to[0], s.to[1]});
  drawingContext->DrawLine(a.second, a.first, b.second, b.first);
}

// ---- Drawing -----------------------------------------------------------------------

void TTool3D::DrawFaceOutline(tb::Handle element, std::int32_t face) {
  MeshLists lists;
  if (!drawingContext || !layout || !::GetMeshLists(element, lists)) return;
  if (face < 1 || face > lists.faceCount || !FaceIsSound(lists, face - 1)) return;
  const MeshLoopRecord& f = lists.faces[face - 1];
  const auto screen = [&](std::int32_t entry) {
    double p[3];
    bool outside;
    ProjectVertex(*EntryVertex(lists, entry), outside, p);
    return layout->LayOutWorldToScreenPointF({p[0], p[1]});
  };
  const RealPair first = screen(f.first);
  RealPair at = first;
  for (std::int32_t e = f.first + 1; e <= f.last; ++e) {
    const RealPair next = screen(e);
    drawingContext->DrawLine(at.second, at.first, next.second, next.first);
    at = next;
  }
  drawingContext->DrawLine(at.second, at.first, first.second, first.first);
}

void TTool3D::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const Mesh3DFields* fields = MeshFieldsOf(element);
  MeshLists lists;
  if (!fields || !drawingContext || !layout || !::GetMeshLists(element, lists)) return;
  const std::int16_t test = DepthRangeTest(element);
  if (test == 0) return;
  // The display options may replace the colour, and on screen a pen of the
  // background's colour (black on a black drawing) is made one that shows.
  std::int16_t fill = 0;
  tb::RGBColor pen = fields->penColour, fillColour = pen;
  GetObjectDrawColours(element, &fill, &pen, &fillColour, true);
  tb::PenNormal();
  tb::RGBForeColor(&pen);
  if (gPlanView && gPlanView->draw) {
    // The space's limits when the mesh crosses one, none (lower 1, upper
    // -1) otherwise.
    double upper = -1.0, lower = 1.0;
    if (test == 1) DepthLimits(lower, upper);
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    const tb::Rect r = port ? port->portRect : tb::Rect{-32000, -32000, 32000, 32000};
    const double rect[4] = {double(r.top), double(r.left), double(r.bottom), double(r.right)};
    const double zooms[2] = {layout->pixelLengthFirst, layout->pixelLengthSecond};
    const RealPair o = layout->LayOutOriginOnPlane();
    const RealPair ref = layout->LayOutScreenOrigin();
    const double origin[2] = {o.first, o.second};
    const double reference[2] = {ref.first, ref.second};
    const double signs[2] = {double(layout->firstAxisSign), double(layout->secondAxisSign)};
    gPlanView->draw(element, layout->currentSpace, rect, zooms, origin, reference, signs, upper,
                    lower);
    return;
  }
  // Without the 3D display (which installs the plan-view drawing): each
  // face is drawn as its projected outline, its edges clipped to the depth
  // limits when the mesh crosses one.
  if (test == 2) {
    for (std::int32_t j = 1; j <= lists.faceCount; ++j) DrawFaceOutline(element, j);
    return;
  }
  double lower, upper;
  DepthLimits(lower, upper);
  for (std::int32_t j = 0; j < lists.faceCount; ++j) {
    if (!FaceIsSound(lists, j)) continue;
    const MeshLoopRecord& f = lists.faces[j];
    for (std::int32_t e = f.first; e <= f.last; ++e) {
      DepthSegment s;
      bool outside, fromCut, toCut;
      ProjectVertex(*EntryVertex(lists, e), outside, s.from);
      ProjectVertex(*EntryVertex(lists, e < f.last ? e + 1 : f.first), outside, s.to);
      DrawClippedSegment(s, lower, upper, fromCut, toCut);
    }
  }
}

void TTool3D::DrawHandles(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  MeshLists lists;
  if (!e || !layout || !drawingContext || !::GetMeshLists(element, lists)) return;
  if (DepthRangeTest(element) == 0) return;
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  if (ShowsVertexHandles(element)) {
    for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
      if (!lists.vertices[i].selected) continue;
      double p[3];
      bool outside;
      ProjectVertex(lists.vertices[i], outside, p);
      const RealPair s = layout->LayOutWorldToScreenPointF({p[0], p[1]});
      DrawHandleIfInClip(s.second, s.first, *drawingContext);
    }
  } else if (e->selected) {
    const RealRect r = layout->LayOutWorldRectToScreenF(ElementBounds(*e));
    DrawHandleIfInClip(r.minSecond, r.minFirst, *drawingContext);
    DrawHandleIfInClip(r.maxSecond, r.minFirst, *drawingContext);
    DrawHandleIfInClip(r.maxSecond, r.maxFirst, *drawingContext);
    DrawHandleIfInClip(r.minSecond, r.maxFirst, *drawingContext);
  }
  tb::PenNormal();
}

// ---- Picking -----------------------------------------------------------------------

bool TTool3D::PickHandle(tb::Handle* element, PickRecord& record) {
  if (!element || !*element) return false;
  const ElementRecord* e = ElementHeader(*element);
  MeshLists lists;
  if (!e || !e->selected || !::GetMeshLists(*element, lists)) return false;
  if (DepthRangeTest(*element) == 0) return false;
  if (!ShowsVertexHandles(*element)) return PickBoundsCorner(*element, record);
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    double p[3];
    bool outside;
    ProjectVertex(lists.vertices[i], outside, p);
    if (!PointInRect(p, record.pickRect)) continue;
    record.hitPoint[0] = p[0];
    record.hitPoint[1] = p[1];
    record.hitIndex = static_cast<std::int16_t>(i + 1);
    return true;
  }
  return false;
}

bool TTool3D::MarkVerticesInRect(tb::Handle element, const RealRect& rect) {
  ElementRecord* e = ElementHeader(element);
  MeshLists lists;
  if (!e || !::GetMeshLists(element, lists)) return false;
  if (DepthRangeTest(element) == 0) return false;
  bool any = false;
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    MeshVertex& v = lists.vertices[i];
    double p[3];
    bool outside;
    ProjectVertex(v, outside, p);
    if (PointInRect(p, rect)) v.selected = gLastEventShiftDown ? (v.selected ? 0 : 1) : 1;
    if (v.selected) any = true;
  }
  e->selected = any ? 1 : 0;
  return lists.vertexCount > 0;
}

namespace {

struct EdgeHit {
  PickRecord* record;
  bool hit = false;
};

std::uint8_t HitPlanEdge(const double from[2], const double to[2], void* context) {
  auto& h = *static_cast<EdgeHit*>(context);
  const double a[3] = {from[0], from[1], 0}, b[3] = {to[0], to[1], 0};
  if (!TestEdge(a, b, *h.record)) return 0;
  h.hit = true;  // the last hit stands
  return 1;
}

struct EdgePoints {
  TTool* tool;
};

std::uint8_t AddPlanEdgePoints(const double from[2], const double to[2], void* context) {
  TTool& tool = *static_cast<EdgePoints*>(context)->tool;
  double a[3] = {from[0], from[1], 0}, b[3] = {to[0], to[1], 0};
  tool.AddSegmentDivisionPoints(a, false);
  tool.AddSegmentDivisionPoints(b, true);
  return 0;
}

}  // namespace

bool TTool3D::HitTest(tb::Handle element, PickRecord& record) {
  const std::int16_t test = DepthRangeTest(element);
  if (test != 0 && gPlanView && gPlanView->walk && layout) {
    // The space's limits when the mesh crosses one, none (lower 1, upper
    // -1) otherwise.
    double upper = -1.0, lower = 1.0;
    if (test == 1) DepthLimits(lower, upper);
    EdgeHit hit{&record};
    gPlanView->walk(element, layout->currentSpace, upper, lower, HitPlanEdge, &hit);
    return hit.hit;
  }
  switch (test) {
    case 1:
      return HitClippedEdges(element, record);
    case 2:
      return HitFaceEdges(element, record);
    default:
      return false;
  }
}

bool TTool3D::HitFaceEdges(tb::Handle element, PickRecord& record) {
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) return false;
  bool hit = false;
  for (std::int32_t j = 0; j < lists.faceCount; ++j) {
    if (!FaceIsSound(lists, j)) continue;
    const MeshLoopRecord& f = lists.faces[j];
    // Consecutive entries only: a closed face repeats its first vertex, so
    // its closing edge is among them.
    for (std::int32_t e = f.first; e < f.last; ++e) {
      double a[3], b[3];
      bool outside;
      ProjectVertex(*EntryVertex(lists, e), outside, a);
      ProjectVertex(*EntryVertex(lists, e + 1), outside, b);
      if (TestEdge(a, b, record)) hit = true;  // the last hit stands
    }
  }
  return hit;
}

bool TTool3D::HitClippedEdges(tb::Handle element, PickRecord& record) {
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) return false;
  double lower, upper;
  DepthLimits(lower, upper);
  bool hit = false;
  // Without the 3D display's edge walk: each face edge is clipped to the
  // limit range and what remains is tested.
  for (std::int32_t j = 0; j < lists.faceCount; ++j) {
    if (!FaceIsSound(lists, j)) continue;
    const MeshLoopRecord& f = lists.faces[j];
    for (std::int32_t e = f.first; e < f.last; ++e) {
      DepthSegment s;
      bool outside, fromCut, toCut;
      ProjectVertex(*EntryVertex(lists, e), outside, s.from);
      ProjectVertex(*EntryVertex(lists, e + 1), outside, s.to);
      if (!ClipSegmentToDepth(s, lower, true, fromCut, toCut)) continue;
      if (!ClipSegmentToDepth(s, upper, false, fromCut, toCut)) continue;
      if (TestEdge(s.from, s.to, record)) hit = true;
    }
  }
  return hit;
}

bool TTool3D::BoundsInsideRect(tb::Handle element, const RealRect& rect) const {
  if (DepthRangeTest(element) == 0) return false;
  return TTool::BoundsInsideRect(element, rect);
}

bool TTool3D::SelectVerticesInRect(tb::Handle element, PickRecord& record) {
  ElementRecord* e = ElementHeader(element);
  MeshLists lists;
  if (!e || !::GetMeshLists(element, lists)) return false;
  if (DepthRangeTest(element) == 0) return false;
  bool any = false;
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    double p[3];
    bool outside;
    ProjectVertex(lists.vertices[i], outside, p);
    if (!PointInRect(p, record.pickRect)) continue;
    lists.vertices[i].selected = 1;
    any = true;
  }
  if (any) {
    e->selected = 1;
    DrawHandles(element);
  }
  return any;
}

bool TTool3D::NearestVertex(tb::Handle element, const double point[2], double* distance,
                            double out[2]) const {
  MeshLists lists;
  if (!distance || !::GetMeshLists(element, lists)) return false;
  if (DepthRangeTest(element) == 0) return false;
  bool found = false;
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    double p[3];
    bool outside;
    ProjectVertex(lists.vertices[i], outside, p);
    const double d = std::hypot(p[0] - point[0], p[1] - point[1]);
    if (d < *distance) {
      *distance = d;
      out[0] = p[0];
      out[1] = p[1];
      found = true;
    }
  }
  return found;
}

void TTool3D::AddDivisionPoints(tb::Handle element, TTool& tool) {
  MeshLists lists;
  if (!layout || !::GetMeshLists(element, lists)) return;
  const std::int16_t test = DepthRangeTest(element);
  if (test == 0) return;
  if (test == 1 && gPlanView && gPlanView->walk) {
    // The space's limits when the mesh crosses one, none (lower 1, upper
    // -1) otherwise.
    double upper = -1.0, lower = 1.0;
    if (test == 1) DepthLimits(lower, upper);
    EdgePoints points{&tool};
    gPlanView->walk(element, layout->currentSpace, upper, lower, AddPlanEdgePoints, &points);
    return;
  }
  double lower, upper;
  DepthLimits(lower, upper);
  // A large mesh takes a while: the walk stops when the user cancels.
  for (std::int32_t j = 0; j < lists.faceCount; ++j) {
    if (UserAbortRequested()) break;
    if (!FaceIsSound(lists, j)) continue;
    const MeshLoopRecord& f = lists.faces[j];
    if (test == 2) {
      for (std::int32_t e = f.first; e <= f.last; ++e) {
        double p[3];
        bool outside;
        ProjectVertex(*EntryVertex(lists, e), outside, p);
        layout->LayOutAddReferencePoint({p[0], p[1]}, true);
      }
      continue;
    }
    // Without the 3D display's edge walk: the face edges clipped to the
    // limit range are the pieces.
    for (std::int32_t e = f.first; e < f.last; ++e) {
      DepthSegment s;
      bool outside, fromCut, toCut;
      ProjectVertex(*EntryVertex(lists, e), outside, s.from);
      ProjectVertex(*EntryVertex(lists, e + 1), outside, s.to);
      if (!ClipSegmentToDepth(s, lower, true, fromCut, toCut)) continue;
      if (!ClipSegmentToDepth(s, upper, false, fromCut, toCut)) continue;
      tool.AddSegmentDivisionPoints(s.from, false);
      tool.AddSegmentDivisionPoints(s.to, true);
    }
  }
}

// ---- Measurements and text ---------------------------------------------------------

void TTool3D::MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                             double& area, double& third) const {
  (void)wantLength;
  length = area = third = 0;
  MeshLists lists;
  const ElementRecord* e = ElementHeader(element);
  if (!e || !::GetMeshLists(element, lists)) return;
  // The volume is the sum of the signed tetrahedra between a fixed point and
  // a fan of triangles over every face (the divergence theorem); the fixed
  // point is the first vertex rather than the origin, which keeps a solid far
  // from the origin as exact as one beside it.
  const MeshVertex& o = lists.vertexCount > 0 ? lists.vertices[0] : MeshVertex{};
  const double ox = o.x, oy = o.y, oz = o.z;  // out of the packed record
  double areas = 0, volume = 0;
  double outer[3] = {0, 0, 0};  // the area vector of the last outer face
  for (std::int32_t j = 0; j < lists.faceCount; ++j) {
    if (!FaceIsSound(lists, j)) continue;
    const MeshLoopRecord& f = lists.faces[j];
    double ax = 0, ay = 0, az = 0, six = 0;
    const MeshVertex& p0 = *EntryVertex(lists, f.first);
    const double q0[3] = {p0.x - ox, p0.y - oy, p0.z - oz};
    for (std::int32_t k = f.first; k <= f.last; ++k) {
      const MeshVertex& a = *EntryVertex(lists, k);
      // The edge to the next entry; the last entry closes back to the first
      // (nothing when the face repeats its first vertex there).
      const MeshVertex& b = *EntryVertex(lists, k < f.last ? k + 1 : f.first);
      const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
      ax += (a.y + 0.5 * dy) * dz;
      ay += (a.z + 0.5 * dz) * dx;
      az += (a.x + 0.5 * dx) * dy;
      // Six times the tetrahedron over the fan triangle (first, a, b).
      const double qa[3] = {a.x - ox, a.y - oy, a.z - oz};
      const double qb[3] = {b.x - ox, b.y - oy, b.z - oz};
      six += q0[0] * (qa[1] * qb[2] - qa[2] * qb[1]) + q0[1] * (qa[2] * qb[0] - qa[0] * qb[2]) +
             q0[2] * (qa[0] * qb[1] - qa[1] * qb[0]);
    }
    const double faceArea = std::sqrt(ax * ax + ay * ay + az * az);
    areas += f.hole ? -faceArea : faceArea;
    double share = six / 6;
    if (!f.hole) {
      outer[0] = ax, outer[1] = ay, outer[2] = az;
    } else if (ax * outer[0] + ay * outer[1] + az * outer[2] > 0) {
      // A hole wound the same way as its face cuts its cone out of the
      // face's; wound the other way its share is already negative.
      share = -share;
    }
    volume += share;
  }
  if (wantArea) area = areas;
  third = e->closedSolid ? std::fabs(volume) : 0.0;
}

void TTool3D::WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                                std::int16_t last, std::int16_t /*flags*/) {
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) return;
  if (IsLightSource()) {
    // A light's text is its own vertices (position, and target of a
    // spot), not its symbol.
    if (LightElement* l = LightOf(element)) {
      lists.vertices = &l->position;
      lists.vertexCount = ElementHeader(element)->pointCount == 2 ? 2 : 1;
      lists.faceCount = 0;
    }
  }
  const std::int16_t level = layerHandler ? layerHandler->textIndent : 0;
  const auto write = [&](std::string line) {
    line += '\r';
    StreamWriteTextLine(stream, level, tb::Str255(line));
  };
  // A mesh of a material other than the default names it.
  if (!IsLightSource()) {
    // A mesh keeps its material where a 2D element keeps its fill.
    const std::int16_t material = ElementHeader(element)->fillPattern;
    if (material > 1) {
      const std::string name = TextMaterialName(*this, material);
      if (!name.empty()) write(Label(kMaterialItem) + '\t' + name);
    }
  }
  // The vertex lines, from the mesh's own vertex array; after the first,
  // relative to the vertex before when the text's points are relative.
  const bool relative = TextPointsRelative();
  const std::int32_t n = std::min<std::int32_t>(lists.vertexCount, last);
  const std::int32_t start = std::max<std::int32_t>(first, 1);
  for (std::int32_t i = start; i <= n; ++i) {
    const MeshVertex& v = lists.vertices[i - 1];
    const bool fromPrevious = relative && i > start;
    const MeshVertex* before = fromPrevious ? &lists.vertices[i - 2] : nullptr;
    std::string line =
        Label(fromPrevious ? kRelativeVertexItem : kPoint3DItem) + '\t' + std::to_string(i);
    if (layout) {
      tb::Str255 texts[3];
      const Coord3 previous = before ? CoordOf(*before) : Coord3{};
      layout->FormatCoordinateTexts3D(before ? &previous : nullptr, CoordOf(v), texts);
      for (const tb::Str255& t : texts) line += '\t' + t.Str();
    } else {
      line += '\t' + PlainNumber(v.x - (before ? before->x : 0.0));
      line += '\t' + PlainNumber(v.y - (before ? before->y : 0.0));
      line += '\t' + PlainNumber(v.z - (before ? before->z : 0.0));
    }
    write(line);
  }
  for (std::int32_t j = 0; j < lists.faceCount; ++j) {
    const MeshLoopRecord& f = lists.faces[j];
    if (f.first < 1 || f.last < f.first || f.last > lists.indexCount) continue;
    const std::int32_t number = f.hole ? -(j + 1) : j + 1;
    std::string line = Label(kFaceItem) + '\t' + std::to_string(number) + '\t' +
                       std::to_string(f.last - f.first + 1) + '\t';
    std::int32_t onLine = 0;
    for (std::int32_t e = f.first; e <= f.last; ++e) {
      line += std::to_string(lists.indices[e - 1]) + '\t';
      if (++onLine == kFaceNumbersPerLine && e < f.last) {
        write(line);
        line.clear();
        onLine = 0;
      }
    }
    write(line);
  }
}

bool TTool3D::IsOpenPath(tb::Handle element) const {
  MeshLists lists;
  if (!::GetMeshLists(element, lists) || lists.faceCount != 1 || !FaceIsSound(lists, 0))
    return false;
  const MeshVertex* a = EntryVertex(lists, lists.faces[0].first);
  const MeshVertex* b = EntryVertex(lists, lists.faces[0].last);
  return a->x != b->x || a->y != b->y || a->z != b->z;
}
