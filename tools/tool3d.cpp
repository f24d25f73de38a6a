/*
 * Checks, measures and edits 3D mesh elements stored as one block: a record, then vertex, face and
 * index lists. The methods find the lists anew from the handle through GetMeshLists and give up
 * quietly when that fails. ApplyTransform settles some codes itself, hands the rest to the base
 * tool and afterwards corrects face direction and the closed-solid flag. Vertex edits write 3D
 * coordinates first, then rebuild the stored box, from which the 2D bounds follow. The planarity
 * checks at the end take their tolerance from that box, so it has to be current before they run.
 */
#include "tools/tool3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "attributes/document_binding.h"
#include "core/attribute_table.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/reading_flags.h"
#include "core/view_transform.h"
#include "document/layer_handler.h"
#include "document/main_document.h"

namespace {

Coord3 CoordOf(const MeshVertex& v) { return Coord3{{v.x, v.y, v.z}}; }
void StoreCoord(MeshVertex& v, const Coord3& c) {
  v.x = c[0];
  v.y = c[1];
  v.z = c[2];
}
Coord3 CoordOf(const Point3DRecord& p) { return Coord3{{p.first, p.second, p.third}}; }
void StoreCoord(Point3DRecord& p, const Coord3& c) {
  p.first = c[0];
  p.second = c[1];
  p.third = c[2];
}

void Before(BeforeChangeProc before, tb::Handle element, void* userData) {
  if (before) before(element, userData);
}

// The tolerance is a power of ten nine decades below the rounded size: an extent of 2000 has log10
// 3.30, rounds to 3 and gives 10^-6, while 5000 rounds to 4 and gives 10^-5. An extent that is
// zero, negative or not finite gives 0, which accepts exact fits only.
double ToleranceOfExtent(double extent) {
  if (!(extent > 0) || !std::isfinite(extent)) return 0.0;
  return std::pow(10.0, std::round(std::log10(extent)) - 9.0);
}

// The number of materials of the handler's drawing. A handler without a
// drawing (or a drawing without tables) knows the built-in material only.
std::int16_t DrawingMaterialCount(const TToolHandler* handler) {
  TMainDocument* drawing = handler ? handler->document : nullptr;
  auto* table = drawing ? dynamic_cast<TAttributeTableAccess*>(
                              drawing->attributeTables[std::size_t(AttributeSlot::kMaterials)])
                        : nullptr;
  return table ? table->CountEntries() : 1;
}

// The drawing's current material; 0 (none) without a drawing.
std::int16_t DrawingCurrentMaterial(const TToolHandler* handler) {
  const TMainDocument* drawing = handler ? handler->document : nullptr;
  const TDocumentAttributeTables* set = drawing ? DocumentAttributeSet(*drawing) : nullptr;
  return set ? set->currentMaterial : 0;
}

}  // namespace

ORB_FW_DEFINE_CLASS(TTool3D, TTool)

void TTool3D::InitDefaults() {
  // The base runs first so that the mesh values below win over whatever it sets.
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
  paletteValue = 18;
}

// ---- Storage ---------------------------------------------------------------------

std::int32_t TTool3D::ElementHandleSize(std::int32_t vertices, std::int32_t faces,
                                        std::int32_t indices) const {
  return static_cast<std::int32_t>(MeshElementSize(vertices, faces, indices));
}

bool TTool3D::IsValidElement(tb::Handle element) const {
  if (tb::GetHandleSize(element) <= 0) return false;
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) return false;
  if (lists.vertexCount < 2 || lists.vertexCount > kMeshMaxVertices) return false;
  if (lists.faceCount < 1) return false;
  // Index entries count from 1, and the list must reach at least to the smallest first entry of a
  // face. The exact size comparison comes last because it is worked out from these counts.
  if (lists.smallestFirst < 1 || lists.indexCount < 1 || lists.indexCount < lists.smallestFirst)
    return false;
  return tb::GetHandleSize(element) ==
         MeshElementSize(lists.vertexCount, lists.faceCount, lists.indexCount);
}

void TTool3D::InitElementStyle(tb::Handle element) {
  TTool::InitElementStyle(element);
  Mesh3DFields* f = MeshFieldsOf(element);
  if (!f) return;
  // Whole points, the two bytes after each included.
  std::memset(static_cast<void*>(&f->mappingOrigin), 0, 3 * sizeof(Point3DRecord));
  // Material 1 is the built-in one and the value CheckMaterialIndex falls back to. The vertex
  // edits carry the mapping points along only for a material above 1, so the zeroed points stay as
  // they are until a material is applied.
  f->material = 1;
  f->mappingType = 0;
  f->mappingRadius = 0;
}

void TTool3D::SwapElementByteOrder(tb::Handle element) {
  const std::int32_t size = tb::GetHandleSize(element);
  if (size <= 0) return;
  if (!SwapMeshRecord(std::span<std::uint8_t>(tb::Deref(element), std::size_t(size)))) {
    if (ElementRecord* e = ElementHeader(element)) e->pointCount = 0;
    return;
  }
  // The closed-solid check of the upgrade step needs the native record: a
  // record of the other order gets it here, once swapped.
  if (ReadingOtherByteOrder()) {
    ElementRecord* e = ElementHeader(element);
    if (e && !MeshFacesArePlanar(element, false)) e->closedSolid = 0;
  }
}

bool TTool3D::StoredSizeFits(tb::Handle element, bool foreign) const {
  const std::int32_t size = tb::GetHandleSize(element);
  // A block too short for the common record is refused before any copy is made.
  if (size < kElementRecordSize) return false;
  // A copy is checked, so that the record itself is swapped once, later.
  tb::OwnedHandle copy(tb::NewHandle(size));
  // Failure must not return here, since the next line writes through the new handle.
  if (!copy.get()) tb::Failure(tb::kMemFullErr);
  std::memcpy(tb::Deref(copy.get()), tb::Deref(element), std::size_t(size));
  // Only a foreign record is swapped; a native copy goes straight to the list check.
  if (foreign && !SwapMeshRecord(std::span<std::uint8_t>(tb::Deref(copy.get()), std::size_t(size))))
    return false;
  MeshLists lists;
  if (!::GetMeshLists(copy.get(), lists)) return false;
  return size == MeshElementSize(lists.vertexCount, lists.faceCount, lists.indexCount);
}

tb::Handle TTool3D::UpgradeElement(tb::Handle element) {
  if (ReadingOtherByteOrder()) return element;  // checked after the swap
  ElementRecord* e = ElementHeader(element);
  if (e && !MeshFacesArePlanar(element, false)) e->closedSolid = 0;
  return element;
}

bool TTool3D::SetEditState(tb::Handle element, bool on) {
  // Ending the edit skips the clip box test, so the mark is cleared wherever the mesh lies.
  const bool inBox = on && IsElementInClipBox(element);
  ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  e->clipMark = inBox ? 1 : 0;
  return true;
}

bool TTool3D::CheckMaterialIndex(tb::Handle element) {
  if (Mesh3DFields* f = MeshFieldsOf(element)) {
    // Valid numbers run from 1 to the drawing's count: with 5 materials, both 0 and 6 become 1.
    // Without a drawing the count is 1, so any other number falls back to 1.
    if (f->material < 1 || f->material > DrawingMaterialCount(toolHandler)) f->material = 1;
  }
  return true;
}

// ---- Geometry --------------------------------------------------------------------

void TTool3D::ComputeElementBoundsFromVertexBox(tb::Handle element, const double vertexBox[6]) {
  // The caller's box is in the vertices' own coordinates. Under a view transform the stored box is
  // measured in the transformed plane, and its extremes cannot be read off the untransformed box,
  // so the vertices are walked again.
  if (CurrentViewTransform.nonIdentity) {
    ComputeElementBounds(element);
    return;
  }
  Mesh3DFields* fields = MeshFieldsOf(element);
  if (!fields || VertexCount(element) < 1) return;
  std::memcpy(fields->box, vertexBox, sizeof fields->box);
  ProjectBoundsTo2D(element);
}

void TTool3D::ComputeElementBounds(tb::Handle element) {
  MeshLists lists;
  if (!::GetMeshLists(element, lists) || lists.vertexCount < 1) return;
  // The box starts at the first point and widens by the others (a
  // coordinate that is not a number widens nothing).
  double box[6];
  auto start = [&box](const double* p) {
    for (int a = 0; a < 3; ++a) box[a] = box[a + 3] = p[a];
  };
  auto widen = [&box](const double* p) {
    for (int a = 0; a < 3; ++a) {
      // The argument order matters: std::min and std::max return their first argument when a
      // comparison with NaN fails, so the box keeps its value. Swapped arguments would let the NaN
      // in.
      box[a] = std::min(box[a], p[a]);
      box[a + 3] = std::max(box[a + 3], p[a]);
    }
  };
  if (!CurrentViewTransform.nonIdentity) {
    // Without a view transform the first plane's coordinates are the
    // vertices' own.
    const MeshVertex* v = lists.vertices;
    const double first[3] = {v[0].x, v[0].y, v[0].z};
    start(first);
    for (std::int32_t i = 1; i < lists.vertexCount; ++i) {
      const double p[3] = {v[i].x, v[i].y, v[i].z};
      widen(p);
    }
  } else {
    for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
      Coord3 p;
      Point3DToPlane(CoordOf(lists.vertices[i]), p, 1);
      if (i == 0) {
        start(p.c);
      } else {
        widen(p.c);
      }
    }
  }
  // The box is stored before the projection because ProjectBoundsTo2D reads it back from the
  // element.
  std::memcpy(MeshFieldsOf(element)->box, box, sizeof box);
  ProjectBoundsTo2D(element);
}

void TTool3D::ProjectBoundsTo2D(tb::Handle element) {
  Mesh3DFields* f = MeshFieldsOf(element);
  ElementRecord* e = ElementHeader(element);
  if (!f || !e) return;
  // Entries 0, 1 and 3, 4 are the lowest and highest first two coordinates; the depth in 2 and 5
  // is dropped. This rectangle stands when there is no layout.
  RealRect r{f->box[0], f->box[1], f->box[3], f->box[4]};
  if (layout) {
    layout->LayOutBoxToPlaneRect(Coord3{{f->box[0], f->box[1], f->box[2]}},
                                 Coord3{{f->box[3], f->box[4], f->box[5]}}, r);
  }
  e->minV = r.minFirst;
  e->minH = r.minSecond;
  e->maxV = r.maxFirst;
  e->maxH = r.maxSecond;
}

bool TTool3D::GetBounds3D(tb::Handle element, RealBox3D& box) const {
  const Mesh3DFields* f = MeshFieldsOf(element);
  if (!f) return false;
  std::memcpy(box.min, f->box, 3 * sizeof(double));
  std::memcpy(box.max, f->box + 3, 3 * sizeof(double));
  return true;
}

bool TTool3D::IntersectsRect(tb::Handle element, const RealRect& rect) const {
  const Mesh3DFields* f = MeshFieldsOf(element);
  if (!f) return false;
  // The 3D box is projected afresh instead of using the stored 2D bounds, so the answer follows
  // the layout as it is now.
  RealRect r{f->box[0], f->box[1], f->box[3], f->box[4]};
  if (layout) {
    layout->LayOutBoxToPlaneRect(Coord3{{f->box[0], f->box[1], f->box[2]}},
                                 Coord3{{f->box[3], f->box[4], f->box[5]}}, r);
  }
  // Touching edges count as meeting: a range 0 to 10 intersects a range 10 to 20.
  return r.minFirst <= rect.maxFirst && rect.minFirst <= r.maxFirst &&
         r.minSecond <= rect.maxSecond && rect.minSecond <= r.maxSecond;
}

void TTool3D::GetReportText(tb::Handle element, std::int16_t column, const ReportQuery* query,
                            tb::Str255& text) {
  TTool::GetReportText(element, column, query, text);
  // The base has already filled the text, so for other columns, or where the column does not
  // apply, its answer stands.
  if (column != 8 || !ReportColumnApplies(element, column, query)) return;
  if (const Mesh3DFields* f = MeshFieldsOf(element)) {
    const std::int16_t material = f->material;
    AttributeEntryName(toolHandler ? toolHandler->document : nullptr, AttributeSlot::kMaterials,
                       material, text);
  }
}

std::int16_t TTool3D::VertexCount(tb::Handle element) const {
  MeshLists lists;
  return ::GetMeshLists(element, lists) ? static_cast<std::int16_t>(lists.vertexCount) : 0;
}

// Returns the earlier flag, or 0 without a record. The value is copied unchanged into the vertex
// marks, and CheckPartialEdit counts only marks of 0 and 1, so another value would count as
// neither selected nor unselected.
std::uint8_t TTool3D::SetSelected(tb::Handle element, std::uint8_t value) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  const std::uint8_t previous = e->selected;
  e->selected = value;
  // A mesh wholly outside the depth limits keeps its vertex marks when it
  // is selected.
  const bool touchVertices = !value || DepthRangeTest(element) != 0;
  MeshLists lists;
  if (touchVertices && ::GetMeshLists(element, lists)) {
    for (std::int32_t i = 0; i < lists.vertexCount; ++i) lists.vertices[i].selected = value;
  }
  return previous;
}

bool TTool3D::MemberTest(tb::Handle element) const { return MeshFacesArePlanar(element, true); }

std::int32_t TTool3D::GetFaceCount(tb::Handle element) const {
  MeshLists lists;
  return ::GetMeshLists(element, lists) ? lists.faceCount : 0;
}

void TTool3D::GetCentre(tb::Handle element, double centre[2]) const {
  const ElementRecord* e = ElementHeader(element);
  // Without a record the caller's array is left untouched.
  if (!e) return;
  centre[0] = (e->minV + e->maxV) * 0.5;
  centre[1] = (e->minH + e->maxH) * 0.5;
}

bool TTool3D::AnyVertexSelected(tb::Handle element) const {
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) return false;
  for (std::int32_t i = 0; i < lists.vertexCount; ++i)
    if (lists.vertices[i].selected) return true;
  return false;
}

bool TTool3D::RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                                  std::int16_t newIndex, const tb::RGBColor* colour) {
  Mesh3DFields* f = MeshFieldsOf(element);
  if (!f) return false;
  // For colours this only answers whether the pen colour matches; the element is not changed.
  if (table == kColoursTable) return colour && f->penColour == *colour;
  if (table == kMaterialsTable) {
    if (f->material != oldIndex) return false;
    // A new index of 0 just asks whether the mesh uses the material; the answer is true but the
    // material stays.
    if (newIndex != 0) f->material = newIndex;
    return true;
  }
  return false;
}

void TTool3D::ShiftAttributeIndexes(tb::Handle element, std::int16_t table,
                                    std::int16_t removedIndex, std::int16_t count,
                                    std::int16_t upTo) {
  Mesh3DFields* f = MeshFieldsOf(element);
  // Closes the gap left by removed entries. With removedIndex 3, count 1 and upTo 10, material 5
  // becomes 4, while 3 itself and 11 stay.
  if (f && table == kMaterialsTable && f->material > removedIndex && f->material <= upTo)
    f->material = static_cast<std::int16_t>(f->material - count);
}

tb::Handle TTool3D::MakeBooleanOperand(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  // The result is the element's own handle and not a copy, so disposing of it would dispose of the
  // mesh.
  return e && booleanOperandAllowed && e->closedSolid ? element : tb::kNoHandle;
}

// ---- Edits -----------------------------------------------------------------------

bool TTool3D::ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                             void* userData) {
  if (!element || !*element) return false;
  // The sign of the code plays no part in choosing the operation.
  const std::int16_t code = static_cast<std::int16_t>(std::abs(record.code));
  switch (code) {
    case 5: {
      const ElementRecord* e = ElementHeader(*element);
      if (!e || !e->selected) return false;
      // The callback has to come before the disposal, while the element can still be read.
      Before(before, *element, userData);
      DisposeElement(element);
      return true;
    }
    // These codes are refused for a mesh: neither the callback nor the base tool sees them.
    case 8:
    case 11:
    case 12:
    case 13:
    case 14:
    case 18:
    case 22:
    case 23:
    case 24:
    case 25:
    case 31:
    case 32:
    case 33:
    case 34:
      return false;
    case 16:
      Before(before, *element, userData);
      ExplodeToLines(element);
      // Success is read from the handle: ExplodeToLines leaves it set when no explosion is
      // installed, and the answer is then false.
      return !*element;
    case 19:
      return ApplyMaterial(*element, record, before, userData);
    default:
      break;
  }
  const bool changed = TTool::ApplyTransform(element, record, before, userData);
  // The base works through the pointer and may leave no element behind, so the handle is tested
  // again and the record fetched anew.
  if (*element) {
    const ElementRecord* e = ElementHeader(*element);
    // A negative determinant means the map mirrors the plane, which turns the loops round and
    // would point a solid's faces inward. With m3 = -1, m2 = 1 and m1 = m4 = 0 it is -1 and the
    // faces are reversed; a rotation gives +1 and leaves them.
    if (e && e->closedSolid && (code == 3 || code == 4) &&
        record.m3 * record.m2 - record.m4 * record.m1 < 0) {
      ReverseFaces(*element);
    }
    CheckPartialEdit(*element);
  }
  return changed;
}

bool TTool3D::TransformVertices(tb::Handle* element, TransformRecord& record,
                                BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  // The callback is made here, once. MoveSelectedVertices and MapSelectedVertices ignore the one
  // they are given, so code that calls them directly must announce the change itself.
  switch (std::abs(record.code)) {
    case 1:
    case 2:
      Before(before, *element, userData);
      return MoveSelectedVertices(*element, record, before, userData);
    case 3:
    case 4:
      Before(before, *element, userData);
      return MapSelectedVertices(element, record, before, userData);
    default:
      return false;
  }
}

bool TTool3D::MoveSelectedVertices(tb::Handle element, TransformRecord& record, BeforeChangeProc,
                                   void*) {
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) return false;
  // The step is in plane order: vertical, horizontal, then depth. The layout turns it into a 3D
  // shift, or plane kind 1 does when there is no layout.
  const Coord3 step{{record.v, record.h, record.z}};
  auto move = [&](Coord3& p) {
    if (layout)
      layout->LayOutAddPlaneVector(p, step);
    else
      AddPlaneVectorTo3D(p, 1, step);
  };
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    MeshVertex& v = lists.vertices[i];
    if (!v.selected) continue;
    Coord3 p = CoordOf(v);
    move(p);
    StoreCoord(v, p);
  }
  Mesh3DFields* f = MeshFieldsOf(element);
  // The mapping frame takes the same step, so that the texture keeps its place on a mesh that is
  // moved as a whole.
  if (f->material > 1) {
    for (Point3DRecord* m : {&f->mappingOrigin, &f->mappingU, &f->mappingV}) {
      Coord3 p = CoordOf(*m);
      move(p);
      StoreCoord(*m, p);
    }
  }
  // The box and 2D bounds still describe the old position until this call.
  ComputeElementBounds(element);
  return true;
}

bool TTool3D::MapSelectedVertices(tb::Handle* element, TransformRecord& r, BeforeChangeProc,
                                  void*) {
  MeshLists lists;
  if (!::GetMeshLists(*element, lists)) return false;
  // Plane coordinates (u, v) = (first, second): the same map as the 2D kinds.
  const double map[4] = {r.m3, r.m4, r.m1, r.m2};
  const RealPair centre{r.v, r.h};
  auto mapPoint = [&](Coord3& p) {
    if (layout) {
      layout->LayOutTransformInPlane(p, map, centre, r.z);
    } else {
      // The layout takes the coefficients as m3, m4, m1, m2, but this function wants m1, m2, m3,
      // m4, hence the exchanged index pairs. The depth shift is a separate step here, while the
      // layout receives it in the same call.
      TransformPointInPlane(p, 1, centre.first, centre.second, map[2], map[3], map[0], map[1]);
      AddPlaneVectorTo3D(p, 1, Coord3{{0, 0, r.z}});
    }
  };
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    MeshVertex& v = lists.vertices[i];
    if (!v.selected) continue;
    Coord3 p = CoordOf(v);
    mapPoint(p);
    StoreCoord(v, p);
  }
  Mesh3DFields* f = MeshFieldsOf(*element);
  if (f->material > 1) {
    for (Point3DRecord* m : {&f->mappingOrigin, &f->mappingU, &f->mappingV}) {
      Coord3 p = CoordOf(*m);
      mapPoint(p);
      StoreCoord(*m, p);
    }
  }
  ComputeElementBounds(*element);
  // Unlike a plain move, the map can turn or stretch faces, so the face marks are reset as well.
  ResetFaceCache(*element);
  return true;
}

namespace {
// Null until the modelling unit installs its function; ExplodeToLines then does nothing.
ExplodeFacesProc gExplodeFaces = nullptr;
}

void SetExplodeFacesProc(ExplodeFacesProc proc) { gExplodeFaces = proc; }

void TTool3D::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element || !gExplodeFaces) return;
  // The face elements are made from the mesh, so it may be disposed of only afterwards.
  gExplodeFaces(*element);
  DisposeElement(element);
}

void TTool3D::ResetFaceCache(tb::Handle element) {
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) return;
  for (std::int32_t j = 0; j < lists.faceCount; ++j) lists.faces[j].mark = -1;
}

void TTool3D::ReverseFaces(tb::Handle element) {
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) return;
  for (std::int32_t j = 0; j < lists.faceCount; ++j) {
    const std::int32_t first = lists.faces[j].first;
    const std::int32_t last = lists.faces[j].last;
    // A face range is 1-based and includes its last entry. First 4 and last 7 reverse the four
    // entries at offsets 3 to 6, which flips the normal. A range that is empty or leaves the index
    // list is skipped, so nothing outside the list is touched.
    if (first < 1 || last > lists.indexCount || last < first) continue;
    std::reverse(lists.indices + first - 1, lists.indices + last);
  }
}

void TTool3D::ApplyCurrentMaterial(tb::Handle element) {
  Mesh3DFields* f = MeshFieldsOf(element);
  const ElementRecord* e = ElementHeader(element);
  const std::int16_t current = DrawingCurrentMaterial(toolHandler);
  // Without a current material the mesh keeps its material and mapping.
  if (!f || !e || current < 1) return;
  f->material = current;
  if (toolHandler) {
    f->mappingType = static_cast<std::int16_t>(toolHandler->mappingKind);
    f->mappingRadius = toolHandler->textureRadius;
  }
  // The layout's first axis is the vertical one (y), its second the
  // horizontal one (x).
  const std::int16_t xSign = layout ? layout->secondAxisSign : 1;
  const std::int16_t ySign = layout ? layout->firstAxisSign : -1;
  double origin[2], u[2], v[2];
  if (toolHandler && toolHandler->texturePlacing) {
    // The stored frame: the texture origin and the point one radius along
    // the texture direction, turned by the layout's axis signs.
    // Copies: the handler's settings block is packed.
    const double o[2] = {toolHandler->textureOrigin[0], toolHandler->textureOrigin[1]};
    const double d[2] = {toolHandler->textureDirection[0], toolHandler->textureDirection[1]};
    const double s = toolHandler->textureRadius;
    origin[0] = o[0];
    origin[1] = o[1];
    // The v point lies along the texture direction and the u point at a right angle to it. With
    // origin (0, 0), direction (0, 1), radius 10, ySign -1 and xSign 1, u is (-10, 0) and v is (0,
    // 10), the same orientation as the frame built from the bounds below.
    u[0] = o[0] + ySign * s * d[1];
    u[1] = o[1] - ySign * s * d[0];
    v[0] = o[0] + xSign * s * d[0];
    v[1] = o[1] + xSign * s * d[1];
  } else {
    // Plane coordinates: first = y, second = x.
    const double s = ((e->maxV - e->minV) + (e->maxH - e->minH)) * 0.5;
    // Mapping types above 3 start at the middle of the bounds, the others at a corner chosen by
    // the axis signs. For v 0 to 40, h 0 to 60, ySign -1 and xSign 1, s is 50, the origin (40, 0),
    // u (-10, 0) and v (40, 50).
    if (f->mappingType > 3) {
      origin[0] = (e->minV + e->maxV) * 0.5;
      origin[1] = (e->minH + e->maxH) * 0.5;
    } else {
      origin[1] = xSign < 1 ? e->maxH : e->minH;
      origin[0] = ySign < 1 ? e->maxV : e->minV;
    }
    u[0] = origin[0] + ySign * s;
    u[1] = origin[1];
    v[0] = origin[0];
    v[1] = origin[1] + xSign * s;
  }
  const std::int16_t kind = layout ? layout->currentSpace : 1;
  Coord3 c;
  // Each point is stored before the next call reuses the scratch coordinate c.
  StoreCoord(f->mappingOrigin, PlanePointTo3D(origin[0], origin[1], c, kind, 0));
  StoreCoord(f->mappingU, PlanePointTo3D(u[0], u[1], c, kind, 0));
  StoreCoord(f->mappingV, PlanePointTo3D(v[0], v[1], c, kind, 0));
}

bool TTool3D::ApplyMaterial(tb::Handle element, TransformRecord&, BeforeChangeProc before,
                            void* userData) {
  // The callback goes first, so that it still finds the old material and mapping.
  Before(before, element, userData);
  ApplyCurrentMaterial(element);
  return true;
}

void TTool3D::CheckPartialEdit(tb::Handle element) {
  MeshLists lists;
  if (!::GetMeshLists(element, lists)) return;
  std::int32_t on = 0, off = 0;
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    if (lists.vertices[i].selected == 1)
      ++on;
    else if (lists.vertices[i].selected == 0)
      ++off;
  }
  ElementRecord* e = ElementHeader(element);
  // Only a mixed selection is tested: a linear map or shift of the whole mesh keeps flat faces
  // flat. Lifting one top corner of a cube bends its top face, so the mesh stops counting as a
  // closed solid. The costly planarity test stands last in the condition.
  if (on > 0 && off > 0 && e->closedSolid && !MeshFacesArePlanar(element, true)) {
    if (toolHandler) toolHandler->problemFlag = 1;
    e->closedSolid = 0;
  }
}

// ---- Planarity -------------------------------------------------------------------

bool MeshFaceIsPlanar(const MeshLists& lists, std::int32_t face, double tolerance) {
  // The face and the holes that follow it.
  std::int32_t end = face + 1;
  while (end < lists.faceCount && lists.faces[end].hole) ++end;
  double n[3] = {0, 0, 0};
  double centre[3] = {0, 0, 0};
  std::int32_t visited = 0;
  // Turns a 1-based index entry into its vertex, or null when the entry or the vertex number is
  // out of range.
  auto vertex = [&](std::int32_t entry) -> const MeshVertex* {
    if (entry < 1 || entry > lists.indexCount) return nullptr;
    const std::int32_t k = lists.indices[entry - 1];
    if (k < 1 || k > lists.vertexCount) return nullptr;
    return &lists.vertices[k - 1];
  };
  for (std::int32_t j = face; j < end; ++j) {
    const MeshLoopRecord& f = lists.faces[j];
    for (std::int32_t e = f.first; e <= f.last; ++e) {
      const MeshVertex* a = vertex(e);
      // The last entry is paired with the first, which closes the loop.
      const MeshVertex* b = vertex(e < f.last ? e + 1 : f.first);
      if (!a || !b) return false;
      // Summing over the edges gives a normal whose length is twice the area. The unit square
      // (0,0), (1,0), (1,1), (0,1) at z = 0 gives (0, 0, 2). A hole that runs the other way round
      // subtracts its share.
      n[0] += (a->y - b->y) * (a->z + b->z);
      n[1] += (a->z - b->z) * (a->x + b->x);
      n[2] += (a->x - b->x) * (a->y + b->y);
      centre[0] += a->x;
      centre[1] += a->y;
      centre[2] += a->z;
      ++visited;
    }
  }
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Points on one line give length 0, and a NaN fails the len > 0 test. Returning here also keeps
  // the divisions below from dividing by zero.
  if (visited == 0 || !(len > 0) || !std::isfinite(len)) return false;
  for (int a = 0; a < 3; ++a) {
    n[a] /= len;
    centre[a] /= visited;
  }
  for (std::int32_t j = face; j < end; ++j) {
    const MeshLoopRecord& f = lists.faces[j];
    for (std::int32_t e = f.first; e <= f.last; ++e) {
      // No null test is needed: the first pass visited the same entries and returned on a bad one.
      const MeshVertex* a = vertex(e);
      const double d =
          (a->x - centre[0]) * n[0] + (a->y - centre[1]) * n[1] + (a->z - centre[2]) * n[2];
      // With n of unit length, d is the signed distance from the plane, so both sides are held to
      // the same tolerance.
      if (std::fabs(d) > tolerance) return false;
    }
  }
  return true;
}

bool MeshFacesArePlanar(tb::Handle element, bool strict) {
  const ElementRecord* e = ElementHeader(element);
  MeshLists lists;
  // Only a closed solid can fail. A missing record, an open mesh or unreadable lists answer true,
  // so true alone does not prove that the faces are flat.
  if (!e || !e->closedSolid) return true;
  if (!::GetMeshLists(element, lists) || lists.faceCount <= 2) return true;
  double box[6];
  std::memcpy(box, MeshFieldsOf(element)->box, sizeof box);
  // The longest side sets the tolerance: a box of 2000 by 500 by 300 allows 10^-6. It is read from
  // the stored box, so bounds left over from before an edit would give the wrong scale.
  const double extent = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  const double t = ToleranceOfExtent(extent);
  for (std::int32_t j = 0; j < lists.faceCount; ++j) {
    // Holes are tested together with the outer face before them, so they are not taken on their
    // own.
    if (lists.faces[j].hole) continue;
    if (MeshFaceIsPlanar(lists, j, t)) continue;
    if (strict && MeshFaceIsPlanar(lists, j, t)) continue;
    return false;
  }
  return true;
}
