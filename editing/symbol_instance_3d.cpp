// The 3D library placement tool: 3D instances of the 3D symbol table, their
// frame, the rigid placement of the copy's meshes, and edits seen from any
// of the six drawing spaces.
#include <cmath>

#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/real_rects.h"
#include "core/view_transform.h"
#include "document/element_index.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "editing/symbol_instance.h"
#include "platform/quickdraw/drawing.h"
#include "tools/mesh_element.h"
#include "tools/tool3d.h"

namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Scale(const Vec& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The cross product of the world's right-handed axes. A 3D point is stored
// (y, x, z), so the product of two stored vectors is that of (x, y, z) with
// its result stored back in the same order: the plain formula on the stored
// order gives the opposite vector, which turned placed solids upside down
// and swapped the mirror test's answer.
Vec Cross(const Vec& a, const Vec& b) {
  return {-(a[1] * b[2] - a[2] * b[1]), -(a[2] * b[0] - a[0] * b[2]), -(a[0] * b[1] - a[1] * b[0])};
}
Vec Unit(const Vec& a) {
  const double n = std::sqrt(Dot(a, a));
  return n > 0 ? Scale(a, 1 / n) : Vec{0, 0, 0};
}
Vec Of(const InstanceVertex& v) { return {v.x, v.y, v.z}; }
Vec Of(const Coord3& c) { return {c[0], c[1], c[2]}; }
void Put(InstanceVertex& v, const Vec& p) {
  v.x = p[0];
  v.y = p[1];
  v.z = p[2];
}
Coord3 AsCoord(const Vec& v) { return Coord3{{v[0], v[1], v[2]}}; }

struct PlaceContext {
  Vec origin;
  Vec reference;
  double rows[3][3];
  bool mirrored;
};

// Places one 3D member of the copy: X -> P0 + M (X - R).
void PlaceMember(tb::Handle* member, void* data) {
  const auto& c = *static_cast<const PlaceContext*>(data);
  TTool* tool = ToolOfElement(*member);
  if (!tool || !tool->Is3D(*member) || tool->IsGroup()) return;
  MeshLists lists;
  if (!GetMeshLists(*member, lists)) return;
  auto place = [&](const Vec& x) {
    const Vec d = Sub(x, c.reference);
    return Vec{c.origin[0] + Dot({c.rows[0][0], c.rows[0][1], c.rows[0][2]}, d),
               c.origin[1] + Dot({c.rows[1][0], c.rows[1][1], c.rows[1][2]}, d),
               c.origin[2] + Dot({c.rows[2][0], c.rows[2][1], c.rows[2][2]}, d)};
  };
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    MeshVertex& v = lists.vertices[i];
    const Vec p = place({v.x, v.y, v.z});
    v.x = p[0];
    v.y = p[1];
    v.z = p[2];
  }
  // A textured mesh's mapping frame (origin and the two axis points)
  // follows its vertices.
  if (Mesh3DFields* f = MeshFieldsOf(*member); f && f->material > 1) {
    for (Point3DRecord* m : {&f->mappingOrigin, &f->mappingU, &f->mappingV}) {
      const Vec p = place({m->first, m->second, m->third});
      m->first = p[0];
      m->second = p[1];
      m->third = p[2];
    }
  }
  if (c.mirrored) {
    // A reflection turns the faces inside out: their loops are reversed.
    if (auto* mesh = dynamic_cast<TTool3D*>(tool)) mesh->ReverseFaces(*member);
  }
  tool->ComputeElementBounds(*member);
}

}  // namespace

ORB_FW_DEFINE_CLASS(TIndexedLibTool3D, TIndexedLibTool2D)

void TIndexedLibTool3D::InitDefaults() { TIndexedLibTool2D::InitDefaults(); }

void TIndexedLibTool3D::ActivateTool(bool resume, std::int16_t command) {
  TIndexedLibTool2D::ActivateTool(resume, command);
  if (command != kLibraryInstanceCommand3D && commandNumber != kLibraryInstanceCommand3D) return;
  const tb::Handle master = LibrarySymbol(selectedSymbol);
  if (TTool* tool = ToolOfElement(master)) {
    tool->ComputeElementBounds(master);
    tool->ReleaseElementData(master);
  }
}

bool TIndexedLibTool3D::InstanceFrame(tb::Handle element, double rows[3][3]) const {
  const SymbolElement* s = SymbolRecord(element);
  if (!s) return false;
  const Vec p0 = Of(s->points[0]);
  const Vec u = Unit(Sub(Of(s->points[1]), p0));
  const Vec w = Unit(Cross(u, Sub(Of(s->points[2]), p0)));
  const double sign = Dot(Sub(Of(s->points[3]), p0), w) >= 0 ? 1.0 : -1.0;
  const Vec v = Cross(w, u);
  const Vec sw = Scale(w, sign);
  for (int r = 0; r < 3; ++r) {
    rows[r][0] = v[r];
    rows[r][1] = u[r];
    rows[r][2] = sw[r];
  }
  return sign < 0;
}

void TIndexedLibTool3D::AttachSymbol(tb::Handle instance, tb::Handle master) {
  PlaceContext place{};
  place.mirrored = InstanceFrame(instance, place.rows);
  tb::Handle copy;
  if (!RenewCopy(instance, master, copy)) return;
  place.origin = Of(SymbolRecord(instance)->points[0]);
  place.reference = Of(GroupReferencePoint(copy));
  if (TTool* copyTool = ToolOfElement(copy)) {
    tb::Handle walk = copy;
    copyTool->ForEachMember(&walk, PlaceMember, &place);
    SetGroupReferencePoint(copy, AsCoord(place.origin));
    copyTool->ComputeElementBounds(copy);
  }
  SettleCopy(instance, copy);
}

tb::Handle TIndexedLibTool3D::BuildInstance(std::int16_t index, const ToolPoint& a,
                                            const ToolPoint& b, bool reflect) {
  const tb::Handle master = LibrarySymbol(index);
  // An index the 3D table does not hold places nothing.
  if (!master) return tb::kNoHandle;
  tb::OwnedHandle element(tb::NewHandleClear(kSymbolElementSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element.get());
  const double dv = b.v - a.v, dh = b.h - a.h;
  auto to3D = [&](double first, double second) {
    Coord3 out;
    if (layerHandler) {
      layerHandler->ViewPointTo3D({first, second}, out, 2);
    } else {
      PlanePointTo3D(first, second, out, layout ? layout->currentSpace : 1, 0);
    }
    return Of(out);
  };
  const Vec a3 = to3D(a.v, a.h), b3 = to3D(b.v, b.h);
  const Vec m3 = to3D(a.v - dv, a.h - dh);
  const Vec c3 = to3D(a.v + dh, a.h - dv);
  const Vec n = Unit(Cross(Sub(b3, a3), Sub(c3, a3)));
  const Vec nPlus = Add(a3, n), nMinus = Sub(a3, n);
  auto reflected = [&](const Vec& x) { return Sub(Scale(a3, 2), x); };
  SymbolElement* s = SymbolRecord(element.get());
  const std::int16_t space = layout ? layout->currentSpace : 1;
  switch (space) {
    case 1:
    case 2:
      Put(s->points[0], a3);
      Put(s->points[1], b3);
      Put(s->points[2], reflect ? reflected(c3) : c3);
      Put(s->points[3], nPlus);
      break;
    case 3:
      Put(s->points[0], a3);
      Put(s->points[1], b3);
      Put(s->points[2], nMinus);
      Put(s->points[3], c3);
      break;
    case 4:
      Put(s->points[0], a3);
      Put(s->points[1], reflected(b3));
      Put(s->points[2], nMinus);
      Put(s->points[3], reflected(c3));
      break;
    case 5:
      Put(s->points[0], a3);
      Put(s->points[1], nPlus);
      Put(s->points[2], m3);
      Put(s->points[3], reflected(c3));
      break;
    case 6:
      Put(s->points[0], a3);
      Put(s->points[1], nMinus);
      Put(s->points[2], reflected(m3));
      Put(s->points[3], c3);
      break;
    default:
      break;
  }
  s->header.pointCount = 4;
  s->master = std::int32_t(master.id);
  s->copy = 0;
  AttachSymbol(element.get(), master);
  return element.release();
}

tb::Handle TIndexedLibTool3D::BuildResult() {
  const ToolPoint* p = PlacementClicks();
  if (!p) return tb::kNoHandle;
  return BuildInstance(selectedSymbol, p[0], p[1], false);
}

tb::Handle TIndexedLibTool3D::CreateFromPoints(const Coord3& q1, const Coord3& q2, bool add) {
  tb::OwnedHandle points(tb::NewHandleClear(3 * std::int32_t(sizeof(ToolPoint))));
  if (!points.get()) tb::Failure(tb::kMemFullErr);
  auto* p = reinterpret_cast<ToolPoint*>(tb::Deref(points.get()));
  p[0] = {0, 0};
  p[1] = {0, 1};
  tb::Handle instance;
  {
    ToolPointsLoan loan(*this, 2, points.get());
    instance = BuildResult();
  }
  if (!instance) return tb::kNoHandle;
  // The whole frame follows the two points: the side point a quarter turn
  // to the left of the direction, level with the first point, and the
  // normal point above it. The points the fixed clicks gave depend on the
  // view and space the drawing was left in, and lie near the origin.
  const Vec a = Of(q1), b = Of(q2);
  const Vec d = Sub(b, a);
  const Vec side = Add(a, Vec{d[1], -d[0], 0});
  const Vec normal = Add(a, Unit(Cross(d, Sub(side, a))));
  SetVertex3D(instance, 1, q1);
  SetVertex3D(instance, 2, q2);
  SymbolElement* s = SymbolRecord(instance);
  Put(s->points[2], side);
  Put(s->points[3], normal);
  AttachSymbol(instance, tb::kNoHandle);
  if (add && layerHandler) layerHandler->AddElement(instance, true, true, true);
  return instance;
}

void TIndexedLibTool3D::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t count,
                                            std::uint8_t& shown, std::uint8_t& drawn,
                                            std::int16_t mode) {
  const tb::Handle master = LibrarySymbol(selectedSymbol);
  if (!master || !layout) return;
  // The symbol's box is taken without the view's turn.
  ViewTransformRecord saved;
  FetchViewTransform(saved);
  ViewTransformRecord straight = saved;
  SetViewTransformFromAngles(straight, nullptr, 0.0, 0.0);
  InstallViewTransform(straight);
  if (count == 2) {
    TTool* tool = ToolOfElement(master);
    RealBox3D box;
    if (tool) tool->ComputeElementBounds(master);
    if (tool && tool->GetBounds3D(master, box)) {
      int i = 0, j = 1;
      switch (layout->currentSpace) {
        case 3:
        case 4:
          i = 0;
          j = 2;
          break;
        case 5:
        case 6:
          i = 1;
          j = 2;
          break;
        default:
          break;
      }
      cachedBounds[0] = box.min[i];
      cachedBounds[1] = box.min[j];
      cachedBounds[2] = box.max[i];
      cachedBounds[3] = box.max[j];
    }
    Coord3 plane;
    Point3DToPlane(GroupReferencePoint(master), plane, layout->currentSpace);
    cachedReference[0] = plane[0];
    cachedReference[1] = plane[1];
  }
  InstallViewTransform(saved);
  const RealPair cursor = layout->LayOutScreenToWorldPoint(to);
  const double dv = cursor.first - cachedReference[0], dh = cursor.second - cachedReference[1];
  const RealRect world{cachedBounds[0] + dv, cachedBounds[1] + dh, cachedBounds[2] + dv,
                       cachedBounds[3] + dh};
  DrawPlacementMark(to, layout->LayOutWorldToScreenRect(world), count, shown, drawn, mode);
}

void TIndexedLibTool3D::ComputeElementBounds(tb::Handle element) {
  const SymbolElement* s = SymbolRecord(element);
  if (!s) return;
  const tb::Handle copy(s->copy);
  if (TTool* tool = ToolOfElement(copy)) {
    tool->ComputeElementBounds(copy);
    RealBox3D box = GroupBox(copy);
    for (int i = 0; i < 2; ++i) {
      const Vec p = Of(SymbolRecord(element)->points[i]);
      for (int c = 0; c < 3; ++c) {
        box.min[c] = std::min(box.min[c], p[c]);
        box.max[c] = std::max(box.max[c], p[c]);
      }
    }
    SetGroupBox(copy, box);
  }
  ReleaseElementData(element);
}

void TIndexedLibTool3D::ReleaseElementData(tb::Handle element) {
  const SymbolElement* s = SymbolRecord(element);
  if (!s) return;
  const tb::Handle copy(s->copy);
  RealRect r;
  bool any = false;
  if (TTool* tool = ToolOfElement(copy)) {
    tool->ReleaseElementData(copy);
    r = ElementBounds(*ElementHeader(copy));
    any = true;
  }
  // The frame's first two points as the current drawing space shows them.
  for (int i = 0; i < 2; ++i) {
    double p[2];
    GetVertex(element, std::int16_t(i + 1), p);
    if (!any) {
      r = {p[0], p[1], p[0], p[1]};
      any = true;
    } else {
      ExtendBoxByBox(p, r);
    }
  }
  SetElementBounds(*ElementHeader(element), r);
  NoteElementsChanged();
}

bool TIndexedLibTool3D::GetBounds3D(tb::Handle element, RealBox3D& box) const {
  const tb::Handle copy = InstanceCopy(element);
  TTool* tool = ToolOfElement(copy);
  return tool && tool->GetBounds3D(copy, box);
}

void TIndexedLibTool3D::ForEachMemberEx(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  tb::Handle copy = InstanceCopy(*element);
  TTool* tool = ToolOfElement(copy);
  if (!tool) return;
  tool->ForEachMemberEx(&copy, proc, userData);
  if (SymbolElement* s = SymbolRecord(*element)) s->copy = copy.id;
}

void TIndexedLibTool3D::GetVertex(tb::Handle element, std::int16_t index, double point[2]) const {
  Coord3 p;
  GetVertex3D(element, index, p);
  if (layout) {
    const RealPair plane = layout->LayOutPointToPlane(p);
    point[0] = plane.first;
    point[1] = plane.second;
  } else {
    point[0] = p[0];
    point[1] = p[1];
  }
}

void TIndexedLibTool3D::GetVertex3D(tb::Handle element, std::int16_t index, Coord3& point) const {
  const SymbolElement* s = SymbolRecord(element);
  if (!s) return;
  const int i = index < 1 ? 0 : (index > 2 ? 1 : index - 1);
  point = AsCoord(Of(s->points[i]));
}

void TIndexedLibTool3D::SetVertex3D(tb::Handle element, std::int16_t index, const Coord3& point) {
  SymbolElement* s = SymbolRecord(element);
  if (!s) return;
  const int i = index < 1 ? 0 : (index > 2 ? 1 : index - 1);
  Put(s->points[i], Of(point));
}

bool TIndexedLibTool3D::MoveSelectedVertices(tb::Handle element, TransformRecord& record,
                                             BeforeChangeProc, void*) {
  SymbolElement* s = SymbolRecord(element);
  if (!s) return false;
  for (InstanceVertex& v : s->points) {
    if (!v.flag) continue;
    Coord3 p = AsCoord(Of(v));
    if (layout) {
      layout->LayOutAddPlaneVector(p, Coord3{{record.v, record.h, record.z}});
    } else {
      p[0] += record.v;
      p[1] += record.h;
    }
    Put(v, Of(p));
  }
  ComputeElementBounds(element);
  return true;
}

bool TIndexedLibTool3D::MapSelectedVertices(tb::Handle* element, TransformRecord& r,
                                            BeforeChangeProc, void*) {
  SymbolElement* s = SymbolRecord(*element);
  if (!s) return false;
  for (InstanceVertex& v : s->points) {
    if (!v.flag) continue;
    Coord3 p = AsCoord(Of(v));
    if (layout) {
      // Row by row: the first plane coordinate from m3 and m4, the second
      // from m1 and m2, as 2D vertices are mapped.
      const double map[4] = {r.m3, r.m4, r.m1, r.m2};
      layout->LayOutTransformInPlane(p, map, {r.v, r.h}, 0.0);
    } else {
      const double dv = p[0] - r.v, dh = p[1] - r.h;
      p[0] = r.v + r.m3 * dv + r.m4 * dh;
      p[1] = r.h + r.m1 * dv + r.m2 * dh;
    }
    Put(v, Of(p));
  }
  ComputeElementBounds(*element);
  return true;
}

bool TIndexedLibTool3D::EditFrame(tb::Handle* element, TransformRecord& record,
                                  BeforeChangeProc before, void* userData) {
  if (before) before(*element, userData);
  const std::int16_t space = layout ? layout->currentSpace : 1;
  auto toPlane = [&](const InstanceVertex& v) {
    Coord3 out;
    Point3DToPlane(AsCoord(Of(v)), out, space);
    return out;
  };
  // The side and normal points by their place along and across the
  // direction in the plane, and their depth.
  const SymbolElement before1 = *SymbolRecord(*element);
  const Coord3 q0 = toPlane(before1.points[0]), q1 = toPlane(before1.points[1]);
  double ux = q1[0] - q0[0], uy = q1[1] - q0[1];
  const double len = std::hypot(ux, uy);
  if (len > 0) {
    ux /= len;
    uy /= len;
  }
  double along[2], across[2], depth[2];
  for (int i = 0; i < 2; ++i) {
    const Coord3 q = toPlane(before1.points[2 + i]);
    const double dx = q[0] - q0[0], dy = q[1] - q0[1];
    along[i] = dx * ux + dy * uy;
    across[i] = dx * uy - dy * ux;
    depth[i] = q[2];
  }
  if (!EditPointsAndCopy(element, record)) {
    SymbolElement* s = SymbolRecord(*element);
    const Coord3 n0 = toPlane(s->points[0]), n1 = toPlane(s->points[1]);
    double vx = n1[0] - n0[0], vy = n1[1] - n0[1];
    const double d = std::hypot(vx, vy);
    if (d > 1e-10) {
      vx /= d;
      vy /= d;
      for (int i = 0; i < 2; ++i) {
        const double px = n0[0] + along[i] * vx + across[i] * vy;
        const double py = n0[1] + along[i] * vy - across[i] * vx;
        Coord3 out;
        PlanePointTo3D(px, py, out, space, depth[i]);
        Put(s->points[2 + i], Of(out));
      }
      for (int i = 1; i < 4; ++i) s->points[i].flag = 1;
    } else {
      s->points[1] = before1.points[1];
      s->points[2] = before1.points[2];
    }
    RebuildCopy(*element);
  }
  SymbolElement* s = SymbolRecord(*element);
  for (int i = 0; i < 4; ++i) s->points[i].flag = before1.points[i].flag;
  return true;
}
