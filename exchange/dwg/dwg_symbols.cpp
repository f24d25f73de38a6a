// Symbols of the file: the point marks of the drawing's point-display mode,
// the block definitions (each one a 2D and a 3D symbol of the document's
// symbol tables, converted after every block it inserts) and the INSERT
// entities that place them, with their arrays, scales, rotation, extrusion
// direction and attributes; and the POINT entities.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts.h"
#include "core/geometry_records.h"
#include "core/layout.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "editing/symbol_instance.h"
#include "exchange/dwg/dwg_build.h"
#include "exchange/dwg/dwg_import.h"
#include "platform/cadkit/handle_slots.h"
#include "platform/cadkit/toolkit.h"
#include "platform/failures/failures.h"
#include "platform/framework/list.h"
#include "platform/resources/resource_strings.h"
#include "tools/mesh_element.h"
#include "tools/tool3d.h"

using namespace dwgimp;

namespace {

constexpr const char* kPointSymbolName = "*ACADPoint";

void NoChange(tb::Handle, void*) {}

// The elements appended to the list from position `from` on leave it, in
// order, and answer as a group of that list's type (none when there are
// none); beyond the members a group holds, as a group of such groups. The
// members keep their layers and lose their selection.
tb::Handle GatherNewElements(TExpImpAD& t, bool in3D, std::int32_t from) {
  TLayerHandler& store = Store(t);
  TLayerG& list = in3D ? *store.list3D : *store.list2D;
  const std::int32_t count = list.ElementCount() - from;
  if (count <= 0) return tb::kNoHandle;
  std::vector<tb::Handle> members;
  members.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    tb::Handle member = list.ElementAt(from + i);
    if (TTool* kind = ToolOfElement(member)) kind->SetSelected(member, 0);
    members.push_back(member);
  }
  const tb::Handle group =
      store.toolHandler->NewGroupOfElements(members, in3D ? kGroupOf3D : kGroupOf2D);
  // The list lets the elements go once the group holds them.
  for (std::int32_t i = 0; i < count; ++i) {
    tb::Handle none;
    list.ObjectListSetAt(from + i, &none);
  }
  list.ObjectListCompact();
  return group;
}

// Names the group, gives it the base point and its bounds, and enters it in
// the 2D or 3D symbol table, replacing a symbol of the same name.
void EnterSymbol(TExpImpAD& t, tb::Handle group, const std::string& name, const Coord3& base,
                 bool in3D) {
  TToolHandler& tools = *Store(t).toolHandler;
  TTool* groupKind = tools.ToolOfKind(kGroupKind);
  if (!groupKind || !group) return;
  groupKind->SetElementName(group, tb::Str255(name.substr(0, 31)));
  SetGroupReferencePoint(group, base);
  const std::uint8_t mode = tools.boundsMode;
  tools.boundsMode = 1;
  groupKind->ComputeElementBounds(group);
  tools.boundsMode = mode;
  groupKind->SetSelected(group, 0);
  AddNamedEntry(*t.document, group, in3D ? 3 : 2, {}, 0, true);
  t.document->RefreshToolPaletteView();
}

// Gathers what the converted entities made into the symbols of the name.
void EnterNewElementsAsSymbols(TExpImpAD& t, const std::string& name, const Coord3& base,
                               std::int32_t from2D, std::int32_t from3D) {
  tb::Handle group2D = GatherNewElements(t, false, from2D);
  tb::Handle group3D = GatherNewElements(t, true, from3D);
  if (group2D) EnterSymbol(t, group2D, name, base, false);
  if (group3D) EnterSymbol(t, group3D, name, base, true);
}

// Ends what a block's entity list may have left open.
void EndEntityList(TExpImpAD& t) {
  FinishOpenDwgSequences(t);
  t.polyline.Clear();
  t.pendingInsert = tb::kNoHandle;
}

fw::TLongintList* ReferencesOf(const TADBlockHdrEntry& entry) {
  return entry.references ? fw::ResolveObjectId<fw::TLongintList>(entry.references) : nullptr;
}

bool IsNearZAxis(const cad::Point3& n) { return std::fabs(n.x) < 0.01 && std::fabs(n.y) < 0.01; }

}  // namespace

// ---- Point marks -------------------------------------------------------------

void CreatePointSymbol(TExpImpAD& t) {
  cad::Drawing& d = *t.drawing;
  const cad::HeaderVars& vars = cad::DwgHeaderVars(d);
  const std::int32_t mode = vars.GetInt("$PDMODE", 0);
  const double size = vars.GetReal("$PDSIZE", 0);
  double s = 0;
  if (size > 0) {
    s = t.DwgLengthToMetres(size);
  } else {
    const double f = size == 0 ? 0.05 : std::fabs(size) / 100;
    const cad::Point3 low = vars.GetPoint("$LIMMIN"), high = vars.GetPoint("$LIMMAX");
    const Point2DRecord a = ToDrawing(t, low.x, low.y), b = ToDrawing(t, high.x, high.y);
    s = f * std::fabs(b.first - a.first) / 2;
  }
  if (!(s > 0)) return;
  TLayerHandler& store = Store(t);
  const std::int32_t from2D = store.list2D->ElementCount();
  const std::int32_t from3D = store.list3D->ElementCount();
  // Points are (v, h): the vertical coordinate first.
  auto at = [](double x, double y) { return Point2DRecord{y, x, 0}; };
  const Point2DRecord origin = at(0, 0);
  switch (mode & 7) {
    case 2:
    case 3: {
      tb::Handle a = Build(t, kLineKind, {at(-s, 0), at(s, 0)});
      tb::Handle b = Build(t, kLineKind, {at(0, -s), at(0, s)});
      if ((mode & 7) == 3) {
        RotateElementAboutPoint(a, std::numbers::pi / 4, origin);
        RotateElementAboutPoint(b, std::numbers::pi / 4, origin);
      }
      break;
    }
    case 4:
      Build(t, kLineKind, {origin, at(0, s / 2)});
      break;
    default:
      break;
  }
  if (mode & 32) Build(t, kCircleKind, {origin, at(s / 2, 0)});
  if (mode & 64) Build(t, kRectangleKind, {at(-s / 2, s / 2), at(s / 2, -s / 2)});
  EnterNewElementsAsSymbols(t, kPointSymbolName, Coord3{}, from2D, from3D);
}

void ConvertDwgPoint(TExpImpAD& t, const cad::EntityHeader& header, const cad::PointData& point) {
  if (!header.xdata.empty()) return;
  const std::int32_t n = FindNamedEntry(*t.document, kPointSymbolName, false);
  if (n == 0) return;
  const Point2DRecord a = ToDrawing(t, point.location.x, point.location.y);
  const Point2DRecord b = ToDrawing(t, point.location.x + std::cos(point.xAxisAngle),
                                    point.location.y + std::sin(point.xAxisAngle));
  t.elevation = t.DwgLengthToMetres(point.location.z);
  // The point's marks become a group of their own, turned along the
  // point's x axis, so that they take its colour.
  tb::Handle group = ExplodePlacedSymbol(PlaceSymbolElement(t, n, false, a, 1.0));
  if (!group) return;
  const double angle = std::atan2(b.first - a.first, b.second - a.second);
  if (angle != 0) RotateElementAboutPoint(group, angle, a);
  Store(t).AddElement(group, true, false, false);
  TTool* kind = group ? ToolOfElement(group) : nullptr;
  if (!kind) return;
  // The marks take the point's colour.
  TransformRecord recolour;
  TransformRecordInit(recolour);
  recolour.code = 7;
  tb::Handle h = group;
  kind->ApplyTransform(&h, recolour, NoChange, nullptr);
}

// ---- Placing symbols -----------------------------------------------------------

// An instance of entry `entry` of the 2D (3D) symbols, its reference point
// on `at` and upright, at the transfer object's elevation; not yet in any
// store. None when the symbol kind makes nothing.
tb::Handle PlaceSymbolElement(TExpImpAD& t, std::int32_t entry, bool in3D, const Point2DRecord& at,
                              double width) {
  TToolHandler* handler = t.document ? t.document->toolHandler : nullptr;
  auto* tool =
      handler ? dynamic_cast<TIndexedLibTool2D*>(handler->ToolOfKind(in3D ? 25 : 24)) : nullptr;
  if (!tool) return tb::kNoHandle;
  if (auto* tool3D = dynamic_cast<TIndexedLibTool3D*>(tool); tool3D && in3D) {
    if (entry < 1 || entry > 32767) return tb::kNoHandle;
    const std::int16_t was = tool3D->selectedSymbol;
    tool3D->selectedSymbol = std::int16_t(entry);
    tb::Handle placed =
        tool3D->CreateFromPoints(Coord3{{at.first, at.second, t.elevation}},
                                 Coord3{{at.first, at.second + width, t.elevation}}, false);
    tool3D->selectedSymbol = was;
    return placed;
  }
  return PlaceSymbolInstance(*tool, entry, RealPair{at.first, at.second}, 0, false);
}

// The instance given up for a copy of the content it carries (a group),
// which the caller adds in its place; the instance itself when it carries
// none.
tb::Handle ExplodePlacedSymbol(tb::Handle placed) {
  tb::Handle content = placed ? TIndexedLibTool2D::InstanceCopy(placed) : tb::kNoHandle;
  TTool* kind = content ? ToolOfElement(content) : nullptr;
  if (!kind) return placed;
  kind->DuplicateElement(&content);
  if (!content) return placed;
  if (TTool* instanceKind = ToolOfElement(placed)) instanceKind->DisposeElement(&placed);
  return content;
}

namespace {

struct HeightScale {
  double base = 0;
  double factor = 1;
  bool changed = false;
};

// One member: a 3D mesh gets its heights scaled about the base; a mirror in
// height turns a closed solid's faces round so they still face outwards.
void ScaleMemberHeights(tb::Handle* element, void* data) {
  auto& scale = *static_cast<HeightScale*>(data);
  auto* kind = element && *element ? dynamic_cast<TTool3D*>(ToolOfElement(*element)) : nullptr;
  MeshLists lists;
  if (!kind || !GetMeshLists(*element, lists)) return;
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    MeshVertex& v = lists.vertices[i];
    v.z = scale.base + (v.z - scale.base) * scale.factor;
  }
  const ElementRecord* header = ElementHeader(*element);
  if (scale.factor < 0 && header && header->closedSolid) kind->ReverseFaces(*element);
  kind->ComputeElementBounds(*element);
  scale.changed = true;
}

}  // namespace

bool ScalePlacedElement(tb::Handle element, double sx, double sy, double sz,
                        const Point2DRecord& centre, double baseZ) {
  TTool* kind = element ? ToolOfElement(element) : nullptr;
  if (!kind || (sx == 1 && sy == 1 && sz == 1)) return false;
  bool changed = false;
  auto apply = [&](double factorH, double factorV) {
    TransformRecord r;
    TransformRecordInit(r);
    r.code = 3;
    r.v = centre.first;
    r.h = centre.second;
    r.m1 = 0;
    r.m2 = factorH;
    r.m3 = factorV;
    r.m4 = 0;
    const std::uint8_t was = kind->SetSelected(element, 1);
    tb::Handle h = element;
    changed = kind->ApplyTransform(&h, r, NoChange, nullptr);
    kind->SetSelected(element, was);
  };
  if (std::fabs(sx) != 1 || std::fabs(sy) != 1) apply(std::fabs(sx), std::fabs(sy));
  if (sx < 0 || sy < 0) apply(sx < 0 ? -1 : 1, sy < 0 ? -1 : 1);
  if (sz != 1 && sz != 0) {
    HeightScale heights{baseZ, sz};
    tb::Handle h = element;
    kind->ForEachMember(&h, ScaleMemberHeights, &heights);
    if (heights.changed) {
      if (TTool* top = h ? ToolOfElement(h) : nullptr) top->ComputeElementBounds(h);
      changed = true;
    }
  }
  return changed;
}

// The members of a placed copy carried from the insert's object coordinates
// into world coordinates by the arbitrary-axis rule: the object x axis is
// Wz × N (Wy × N when N lies within 1/64 of the z axis), the y axis N × Ax.
// In the plane of the drawing that is one linear map about the origin.
void CarryFromObjectCoordinates(tb::Handle element, const cad::Point3& extrusion) {
  TTool* kind = element ? ToolOfElement(element) : nullptr;
  const double length =
      std::sqrt(extrusion.x * extrusion.x + extrusion.y * extrusion.y + extrusion.z * extrusion.z);
  if (!kind || length == 0) return;
  const cad::Point3 n{extrusion.x / length, extrusion.y / length, extrusion.z / length};
  if (IsNearZAxis(n) && n.z > 0) return;
  auto cross = [](const cad::Point3& a, const cad::Point3& b) {
    return cad::Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto unit = [](cad::Point3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? cad::Point3{v.x / l, v.y / l, v.z / l} : v;
  };
  const bool nearZ = std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64;
  const cad::Point3 ax = unit(cross(nearZ ? cad::Point3{0, 1, 0} : cad::Point3{0, 0, 1}, n));
  const cad::Point3 ay = unit(cross(n, ax));
  // World h = ax.x · h + ay.x · v; world v = ax.y · h + ay.y · v.
  TransformRecord r;
  TransformRecordInit(r);
  r.code = 3;
  r.m1 = ay.x;
  r.m2 = ax.x;
  r.m3 = ay.y;
  r.m4 = ax.y;
  const std::uint8_t was = kind->SetSelected(element, 1);
  tb::Handle h = element;
  kind->ApplyTransform(&h, r, NoChange, nullptr);
  kind->SetSelected(element, was);
  kind->ComputeElementBounds(element);
}

namespace {

struct ObjectAxes {
  cad::Point3 ax, ay, n;
};

// One 3D member of a placed copy carried from the insert's object
// coordinates into world coordinates: a point (x, y, z) of the object
// system becomes x·Ax + y·Ay + z·N. The axes form a right-handed frame, a
// turn, so the faces keep their sense.
void CarryMeshMember(tb::Handle* element, void* data) {
  const auto& a = *static_cast<const ObjectAxes*>(data);
  auto* kind = element && *element ? dynamic_cast<TTool3D*>(ToolOfElement(*element)) : nullptr;
  MeshLists lists;
  if (!kind || !GetMeshLists(*element, lists)) return;
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    MeshVertex& v = lists.vertices[i];
    // A 3D point is kept (y, x, z).
    const double x = v.y, y = v.x, z = v.z;
    v.y = x * a.ax.x + y * a.ay.x + z * a.n.x;
    v.x = x * a.ax.y + y * a.ay.y + z * a.n.y;
    v.z = x * a.ax.z + y * a.ay.z + z * a.n.z;
  }
  kind->ComputeElementBounds(*element);
}

}  // namespace

void CarryMeshesFromObjectCoordinates(tb::Handle element, const cad::Point3& extrusion) {
  TTool* kind = element ? ToolOfElement(element) : nullptr;
  const double length =
      std::sqrt(extrusion.x * extrusion.x + extrusion.y * extrusion.y + extrusion.z * extrusion.z);
  if (!kind || length == 0) return;
  const cad::Point3 n{extrusion.x / length, extrusion.y / length, extrusion.z / length};
  auto cross = [](const cad::Point3& a, const cad::Point3& b) {
    return cad::Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto unit = [](cad::Point3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? cad::Point3{v.x / l, v.y / l, v.z / l} : v;
  };
  const bool nearZ = std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64;
  ObjectAxes axes;
  axes.n = n;
  axes.ax = unit(cross(nearZ ? cad::Point3{0, 1, 0} : cad::Point3{0, 0, 1}, n));
  axes.ay = unit(cross(n, axes.ax));
  tb::Handle h = element;
  kind->ForEachMember(&h, CarryMeshMember, &axes);
  if (TTool* top = h ? ToolOfElement(h) : nullptr) top->ComputeElementBounds(h);
}

namespace {

// The element records a placed copy of the definition holds: the
// definition's own and its members', at every level.
std::int64_t RecordsPerCopy(tb::Handle definition) {
  TTool* kind = ToolOfElement(definition);
  if (!kind) return 1;
  std::int64_t records = 0;
  tb::Handle h = definition;
  kind->ForEachMember(
      &h, [](tb::Handle*, void* data) { ++*static_cast<std::int64_t*>(data); }, &records);
  return std::max<std::int64_t>(records, 1);
}

// The levels of element records below and with the element, as a drawing
// file nests them: a group's members inside it, an instance's copy inside
// the instance. Counted no further than `limit` levels.
std::int32_t NestingDepth(tb::Handle element, std::int32_t limit) {
  TTool* kind = ToolOfElement(element);
  if (!kind || limit <= 1) return 1;
  std::int32_t deepest = 0;
  if (kind->IsGroup()) {
    for (std::int32_t i = 1; i <= GroupMemberCount(element) && deepest < limit - 1; ++i)
      deepest = std::max(deepest, NestingDepth(GroupMember(element, i), limit - 1));
  } else if (kind->IsLibraryInstance()) {
    if (tb::Handle copy = TIndexedLibTool2D::InstanceCopy(element))
      deepest = NestingDepth(copy, limit - 1);
  }
  return 1 + deepest;
}

void CollectMember(tb::Handle* member, void* data) {
  static_cast<std::vector<tb::Handle>*>(data)->push_back(*member);
}

// Adds the cut of every member of the element at the drawing's section
// plane that has a part beyond it, selected, to the 3D list.
void AddSectionCuts(TExpImpAD& t, tb::Handle element) {
  std::vector<tb::Handle> members;
  tb::Handle h = element;
  ToolOfElement(element)->ForEachMember(&h, CollectMember, &members);
  for (tb::Handle member : members) AddSectionCut(t, member);
}

// Refuses an insert whose copies would nest deeper than a drawing file
// holds, or whose array would pass what one insert may make: more copies
// than kMaxInsertCopies, more records than kMaxInsertRecords, or more
// elements than the list holds. The message names the file, the block
// and the insert's handle.
void CheckInsertSize(TExpImpAD& t, const cad::EntityHeader& header, cad::Handle blockHandle,
                     std::int64_t copies, tb::Handle definition, const TLayerG& list) {
  const std::int64_t records = copies * RecordsPerCopy(definition);
  std::string why;
  // A placed copy nests one level (its instance) around the definition,
  // and leaves one for a block that holds it: a drawing file reads no
  // deeper than kMaxElementNesting levels.
  if (NestingDepth(definition, kMaxElementNesting) + 2 > kMaxElementNesting) {
    why = "nests blocks deeper than a drawing holds (" + std::to_string(kMaxElementNesting) +
          " levels of elements).";
  } else if (copies > kMaxInsertCopies) {
    why = "asks for " + std::to_string(copies) + " copies; one insert makes at most " +
          std::to_string(kMaxInsertCopies) + ".";
  } else if (records > kMaxInsertRecords ||
             copies > std::int64_t(kMaxListElements) - list.ElementCount()) {
    why = "would make " + std::to_string(records) + " elements, more than the drawing holds.";
  } else {
    return;
  }
  const cad::BlockRecord* record = t.drawing->BlockByHandle(blockHandle);
  const std::string block = record ? record->name : std::string();
  char handle[24];
  std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(header.handle));
  tb::Failure(cad::kKitDamagedFile, 0,
              "\"" + t.file.filename().string() + "\": the insert of block \"" + block +
                  "\" (handle " + handle + ") " + why);
}

}  // namespace

namespace {

// Counts of copies stop here: past it, only that they are very many matters.
constexpr std::int64_t kCopiesCountedTo = std::int64_t(1) << 60;

std::int64_t CappedProduct(std::int64_t a, std::int64_t b) {
  std::int64_t p = 0;
  return __builtin_mul_overflow(a, b, &p) || p > kCopiesCountedTo ? kCopiesCountedTo : p;
}

std::int64_t CappedSum(std::int64_t a, std::int64_t b) {
  return std::min(a + b, kCopiesCountedTo);  // both at most kCopiesCountedTo
}

// The copies an insert places: its columns times its rows.
std::int64_t InsertCopies(const cad::InsertData& insert) {
  return std::int64_t(std::max<std::int32_t>(insert.columns, 1)) *
         std::max<std::int32_t>(insert.rows, 1);
}

}  // namespace

std::int64_t DwgArrayCopies(const cad::Drawing& drawing) {
  // How many times each block's entities are made: once for its symbol's
  // definition, then once for every copy of it that an insert places, as
  // many times as the block holding that insert is made. Model and paper
  // space (the first two records) are made once. The blocks are taken in
  // an order where every block comes after those that insert it; blocks
  // that insert each other in a ring (refused by the conversion) keep the
  // count they had reached.
  const std::vector<cad::BlockRecord>& blocks = drawing.blocks;
  cad::HandleSlots<std::size_t> at;
  at.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) at.try_emplace(blocks[i].handle, i);
  struct Placing {
    std::size_t block;
    std::int64_t copies;
  };
  std::vector<std::vector<Placing>> places(blocks.size());
  std::vector<std::size_t> waiting(blocks.size(), 0);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (const cad::Entity& entity : blocks[i].entities) {
      const auto* insert = std::get_if<cad::InsertData>(&entity.data);
      const std::size_t* target = insert ? at.find(insert->block) : nullptr;
      // An insert past what one insert may make is refused by itself.
      if (!target || *target < 2 || InsertCopies(*insert) > kMaxInsertCopies) continue;
      places[i].push_back({*target, InsertCopies(*insert)});
      ++waiting[*target];
    }
  }
  std::vector<std::int64_t> made(blocks.size(), 1);
  std::vector<std::size_t> ready;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (waiting[i] == 0) ready.push_back(i);
  while (!ready.empty()) {
    const std::size_t i = ready.back();
    ready.pop_back();
    for (const Placing& p : places[i]) {
      made[p.block] = CappedSum(made[p.block], CappedProduct(p.copies, made[i]));
      if (--waiting[p.block] == 0) ready.push_back(p.block);
    }
  }
  // The copies of every array: what one placing of it makes, times the
  // times the block holding it is made.
  std::int64_t total = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (const Placing& p : places[i])
      if (p.copies > 1) total = CappedSum(total, CappedProduct(p.copies, made[i]));
  return total;
}

void AskForManyArrayCopies(TExpImpAD& t) {
  const std::int64_t copies = DwgArrayCopies(*t.drawing);
  if (copies <= kMaxInsertCopies) return;
  tb::Str255 message, go, stop;
  tb::GetIndString(message, kMessageListId, kManyArrayCopiesItem);
  tb::GetIndString(go, kButtonTitleListId, 6);
  tb::GetIndString(stop, kButtonTitleListId, 4);
  SetAlertParams(tb::Str255(t.file.filename().string()), tb::Str255(std::to_string(copies)),
                 tb::Str255(std::to_string(kMaxInsertCopies)));
  if (ShowMessageAlert(go, stop, tb::Str255(), message, 1, 2) != 1) tb::Failure(cad::kKitUserAbort);
}

void ImportDwgInsert(TExpImpAD& t, const cad::EntityHeader& header, const cad::InsertData& insert) {
  t.pendingInsert = tb::kNoHandle;
  // The symbols the block's name finds, noted when the block became them;
  // else (and for a table where the name found none then) the block's name
  // is looked up. Only the name is needed: the record (with its entities)
  // is not copied for each insert.
  const std::array<std::int32_t, 2>* known =
      NamedEntryBatch::Of(*t.document) ? t.symbolsOfBlock.find(insert.block) : nullptr;
  const cad::BlockRecord* block = known ? nullptr : t.drawing->BlockByHandle(insert.block);
  if (!known && !block) return;
  auto entryOf = [&](bool in3D) -> std::int32_t {
    if (known && (*known)[in3D ? 0 : 1] > 0) return (*known)[in3D ? 0 : 1];
    // An empty table finds no name.
    if (NamedEntryCount(*t.document, in3D ? 3 : 2) == 0) return 0;
    if (!block) block = t.drawing->BlockByHandle(insert.block);
    return block ? FindNamedEntry(*t.document, block->name, in3D) : 0;
  };
  // Counted wide: 32767 columns by 32767 rows pass 32 bits' worth of cells
  // long before they are placed.
  const std::int32_t columns = std::max<std::int32_t>(insert.columns, 1);
  const std::int32_t rows = std::max<std::int32_t>(insert.rows, 1);
  const std::int64_t copies = std::int64_t(columns) * rows;
  const Point2DRecord p = ToDrawing(t, insert.insertion.x, insert.insertion.y);
  const double z = t.DwgLengthToMetres(insert.insertion.z);
  const double columnSpacing = t.DwgLengthToMetres(insert.columnSpacing);
  const double rowSpacing = t.DwgLengthToMetres(insert.rowSpacing);
  const cad::Point3& n = header.extrusion;
  const bool tilted = !(n.x == 0 && n.y == 0 && n.z == 1);
  for (const bool in3D : {true, false}) {
    const std::int32_t entry = entryOf(in3D);
    if (entry == 0) continue;
    const tb::Handle definition = NamedEntryObject(*t.document, in3D ? 2 : 1, entry);
    TTool* definitionKind = definition ? ToolOfElement(definition) : nullptr;
    if (!definitionKind) continue;
    CheckInsertSize(t, header, insert.block, copies, definition,
                    in3D ? *Store(t).list3D : *Store(t).list2D);
    const ElementRecord* bounds = ElementHeader(definition);
    const double width = std::max(bounds->maxH - bounds->minH, 1e-6);
    // A scaled, tilted or attributed insert becomes a group of the content
    // its instance carries; any other stays an instance of the symbol.
    // A height scale concerns the 3D copy only (the 3D symbol kind is a
    // solid kind; the definition itself is a group, which is not).
    const bool scaled = insert.scale.x != 1 || insert.scale.y != 1 || (in3D && insert.scale.z != 1);
    const bool explode = scaled || insert.attributesFollow || tilted;
    for (std::int32_t c = 1; c <= columns; ++c) {
      for (std::int32_t r = 1; r <= rows; ++r) {
        const Point2DRecord at{p.first + (r - 1) * rowSpacing, p.second + (c - 1) * columnSpacing,
                               0};
        t.elevation = z;
        tb::Handle placed = PlaceSymbolElement(t, entry, in3D, at, width);
        if (!placed) continue;
        if (explode) {
          placed = ExplodePlacedSymbol(placed);
          ScalePlacedElement(placed, insert.scale.x, insert.scale.y, insert.scale.z, at, z);
        }
        if (insert.rotation != 0) RotateElementAboutPoint(placed, insert.rotation, p);
        if (tilted && in3D) {
          CarryMeshesFromObjectCoordinates(placed, n);
        } else if (tilted) {
          CarryFromObjectCoordinates(placed, n);
        }
        Store(t).AddElement(placed, true, in3D, false);
        // The carried 3D copy's part beyond the drawing's section plane is
        // added as well, member by member.
        if (tilted && in3D) AddSectionCuts(t, placed);
        if (insert.attributesFollow && !in3D) t.pendingInsert = placed;
      }
    }
    // A tilted insert is placed by its first pass only.
    if (tilted) break;
  }
}

// ---- Block definitions -----------------------------------------------------------

namespace {

// Gives the block record its new name. In the common case (no other block
// holds the name, and the record is the one its handle finds) the name is
// written in place, which is what the toolkit's replacement of the record
// by a copy with the new name comes to; any other case goes through the
// toolkit, which refuses a name another block holds. `names` (made on the
// first rename, once per import) answers whether a name is taken.
void RenameBlock(cad::Drawing& d, cad::BlockRecord& rec, const std::string& name,
                 std::optional<cad::BlockNames>& names) {
  if (!names) names.emplace(d);
  if (!rec.name.empty() && !names->TakenByOther(name, rec.handle) &&
      d.BlockByHandle(rec.handle) == &rec) {
    names->Renamed(rec.handle, rec.name, name);
    rec.name = name;
  } else {
    std::vector<cad::Entity> entities = std::move(rec.entities);
    cad::BlockRecord renamed = rec;
    rec.entities = std::move(entities);
    renamed.name = name;
    cad::DwgReplaceBlock(d, renamed, *names);
  }
}

}  // namespace

namespace {

// The block list as the walks over it need it: where each block's entry
// stands (the first entry of a handle, as a search from the start finds
// it), for the nested inserts, and the drawing's record each entry was made
// from, in entry order (empty when not known).
struct BlockTable {
  cad::HandleSlots<fw::ArrayIndex> positions;
  std::vector<std::size_t> records;
};

TADBlockHdrEntry* EntryAt(TADBlockHdrList& blocks, fw::ArrayIndex i) {
  return static_cast<TADBlockHdrEntry*>(blocks.At(i));
}

// Collects the blocks each entry inserts; with `convertReady`, each block
// whose inserted blocks are all symbols already is converted as soon as its
// references are known (the first pass of the conversion in table order, made in
// the same walk).
// Answers the first entry the walk left unconverted (one past the last
// when none).
fw::ArrayIndex CollectReferences(TExpImpAD& t, const BlockTable& table, bool convertReady);

// Converts the blocks not converted yet in table order, each after those it
// inserts; the entries before `first` are all converted.
void ConvertBlocksFrom(TExpImpAD& t, fw::ArrayIndex first);

}  // namespace

void ImportDwgBlocks(TExpImpAD& t) {
  cad::Drawing& d = *t.drawing;
  BlockTable table;
  // Entries noted for another drawing's blocks are no answer for this one.
  t.symbolsOfBlock.clear();
  if (cad::DwgBlockRewind(d)) {
    const std::int32_t count = cad::DwgBlockCount(d) - 2;
    if (count > 0) {
      t.blockList->SetArraySize(count);
      // Each block may become a symbol of the space the document draws in.
      if (NamedEntryBatch* batch = NamedEntryBatch::Of(*t.document)) {
        batch->Reserve(2, std::uint32_t(count));
        if (t.dimension == 3) batch->Reserve(3, std::uint32_t(count));
      }
    }
    std::optional<cad::BlockNames> names;
    if (count > 0) {
      table.positions.reserve(std::size_t(count));
      table.records.reserve(std::size_t(count));
      t.symbolsOfBlock.reserve(std::size_t(count));
    }
    for (std::int32_t i = 0; i < count && !t.aborted; ++i) {
      // The records after model and paper space, read where they stand:
      // their entities are not copied.
      cad::BlockRecord& rec = d.blocks[std::size_t(i) + 2];
      if (!rec.purged) {
        std::string name = rec.name;
        if (rec.flags & 1) {
          // Anonymous blocks: the first two characters of the name and the
          // position, written back so that inserts find the new name.
          name = rec.name.substr(0, 2) + std::to_string(i);
          RenameBlock(d, rec, name, names);
        }
        TADBlockHdrEntry entry;
        entry.name = tb::Str255(name.substr(0, 255));
        entry.handle = cad::HandleToBytes(rec.handle);
        t.blockList->AppendBlockEntry(entry);
        table.positions.try_emplace(rec.handle, t.blockList->GetSize());
        table.records.push_back(std::size_t(i) + 2);
      }
      t.aborted = UserAbortRequested();
    }
  }
  // The walk converts what it can; the passes after it start at the first
  // block it left, not with a look at every entry before.
  fw::ArrayIndex first = 1;
  if (!t.aborted) first = CollectReferences(t, table, true);
  if (!t.aborted) ConvertBlocksFrom(t, first);
}

namespace {

// The entities of the list become the symbols of the name: the 2D
// symbol's entry (0 when none).
std::int32_t ConvertEntityListToSymbol(TExpImpAD& t, cad::EntityList list, const std::string& name);

// True when every block the entry inserts is a symbol already (an insert of
// a block the file lacks waits for nothing).
bool ReferencesConverted(TADBlockHdrList& blocks, const TADBlockHdrEntry& entry) {
  const fw::TLongintList* references = ReferencesOf(entry);
  if (!references) return true;
  for (fw::ArrayIndex k = 1; k <= references->GetSize(); ++k) {
    const std::int32_t position = references->At(k);
    if (position <= 0 || position > blocks.GetSize()) continue;
    if (!EntryAt(blocks, position)->converted) return false;
  }
  return true;
}

// Converts the block of entry i into its symbols and marks the entry. The
// entry is read and written where it stands, not copied whole: only its
// handle and name are needed, and only its symbol and mark change. Nothing
// reads a block's entities once it is a symbol (inserts and dimensions ask
// for its name only): they are let go while the conversion has them in the
// cache, not in one walk over the whole drawing when the import ends.
void ConvertEntryAt(TExpImpAD& t, fw::ArrayIndex i, cad::BlockRecord* rec) {
  ProgressAdvance(1);
  TADBlockHdrList& blocks = *t.blockList;
  cad::Drawing& d = *t.drawing;
  TADBlockHdrEntry* entry = EntryAt(blocks, i);
  const cad::Handle handle = cad::BytesToHandle(entry->handle);
  const std::string name = entry->name.Str();
  if (!rec) rec = d.BlockByHandle(handle);
  std::int32_t symbol = -1;
  if (rec) {
    // The walk starts where the record stands: it is not looked up again.
    const auto where = static_cast<std::size_t>(rec - d.blocks.data());
    symbol = ConvertEntityListToSymbol(t, cad::EntityList{handle, 0, where}, name);
    if (where < d.blocks.size() && d.blocks[where].handle == handle) {
      // What the block's inserts will find by its name, noted while the run
      // of additions keeps the entries where they are (positive entries
      // stay: a later symbol of the same name replaces the contents, not
      // the entry).
      if (symbol >= 0 && NamedEntryBatch::Of(*t.document)) {
        const std::string& blockName = d.blocks[where].name;
        t.symbolsOfBlock.try_emplace(handle, {FindNamedEntry(*t.document, blockName, true),
                                              FindNamedEntry(*t.document, blockName, false)});
      }
      std::vector<cad::Entity>().swap(d.blocks[where].entities);
    }
  }
  // Looked up again: the list is not expected to move while a block is
  // converted, but nothing is written through a stale place.
  entry = EntryAt(blocks, i);
  if (symbol >= 0) entry->symbol = symbol;
  entry->converted = 1;
}

// Asks for what the walk over the table reads next to be brought into the
// cache while entry i is worked on: in a table of thousands of blocks the
// entries, records and entities were written long before and the look-ups
// land anywhere in their tables, so each would otherwise wait for memory.
// Entry i + 2 and its record are fetched; for entry i + 1 (fetched a step
// before), its record's first entities and the slots its handle and name
// are looked up in. Nothing is changed.
void ReadAheadOfTable(TExpImpAD& t, const BlockTable& table, fw::ArrayIndex i) {
  TADBlockHdrList& blocks = *t.blockList;
  cad::Drawing& d = *t.drawing;
  const fw::ArrayIndex size = blocks.GetSize();
  const bool placed = table.records.size() == std::size_t(size);
  auto record = [&](fw::ArrayIndex k) -> const cad::BlockRecord* {
    const std::size_t at = placed ? table.records[std::size_t(k - 1)] : d.blocks.size();
    return at < d.blocks.size() ? &d.blocks[at] : nullptr;
  };
  if (i + 2 <= size) {
    const auto* ahead = reinterpret_cast<const char*>(EntryAt(blocks, i + 2));
    __builtin_prefetch(ahead);
    __builtin_prefetch(ahead + offsetof(TADBlockHdrEntry, handle));
    if (const cad::BlockRecord* rec = record(i + 2)) {
      __builtin_prefetch(rec);
      __builtin_prefetch(&rec->entities);
    }
  }
  if (i + 1 > size) return;
  const TADBlockHdrEntry& next = *EntryAt(blocks, i + 1);
  if (const cad::BlockRecord* rec = record(i + 1); rec && !rec->entities.empty())
    cad::PrefetchEntity(rec->entities.data());
  t.symbolsOfBlock.prefetch(cad::BytesToHandle(next.handle));
  if (const NamedEntryBatch* batch = NamedEntryBatch::Of(*t.document)) {
    const std::string_view name = next.name.View().substr(0, 31);
    batch->Prefetch(name, false);
    batch->Prefetch(name, true);
  }
}

fw::ArrayIndex CollectReferences(TExpImpAD& t, const BlockTable& table, bool convertReady) {
  cad::Drawing& d = *t.drawing;
  TADBlockHdrList& blocks = *t.blockList;
  const auto& positions = table.positions;
  // A block converted here lets its entities go; were its handle another
  // entry's too, that entry would find them gone, so such a table has its
  // references collected whole first.
  if (positions.size() != std::size_t(blocks.GetSize())) convertReady = false;
  const bool placed = table.records.size() == std::size_t(blocks.GetSize());
  fw::ArrayIndex firstLeft = 0;
  for (fw::ArrayIndex i = 1; i <= blocks.GetSize() && !t.aborted; ++i) {
    if (convertReady) ReadAheadOfTable(t, table, i);
    auto* entry = EntryAt(blocks, i);
    entry->referenceCount = 0;
    // The record the entry was made from, where it stands (a handle names
    // one record only), else found by its handle.
    const cad::Handle handle = cad::BytesToHandle(entry->handle);
    cad::BlockRecord* rec = nullptr;
    if (const std::size_t k = placed ? table.records[std::size_t(i - 1)] : d.blocks.size();
        k < d.blocks.size() && d.blocks[k].handle == handle)
      rec = &d.blocks[k];
    else
      rec = d.BlockByHandle(handle);
    if (!rec) {
      entry->converted = 1;
    } else {
      // The block's entities read where they stand: only its inserts
      // count, and only a block with inserts gets a list of them.
      for (const cad::Entity& e : rec->entities) {
        if (e.header.type != cad::kEntInsert) continue;
        std::int32_t position = 0;
        if (const cad::BlockRecord* inserted =
                d.BlockByHandle(std::get<cad::InsertData>(e.data).block)) {
          if (const fw::ArrayIndex* at = positions.find(inserted->handle)) position = *at;
        }
        if (entry->references == 0) entry->references = (new fw::TLongintList())->GetObjectId();
        if (fw::TLongintList* references = ReferencesOf(*entry)) references->InsertLast(position);
        ++entry->referenceCount;
      }
      // The first pass of the conversion in table order, made while the
      // block's entities are still in the cache: a block whose inserted
      // blocks are all symbols already is converted at once; the others
      // wait for the passes after the walk. The blocks become symbols in
      // the order a pass over the whole table gives.
      if (convertReady && ReferencesConverted(blocks, *entry)) ConvertEntryAt(t, i, rec);
    }
    // Only entry i is converted at step i: the first left stays the first.
    if (firstLeft == 0 && !EntryAt(blocks, i)->converted) firstLeft = i;
    t.aborted = UserAbortRequested();
  }
  return firstLeft != 0 ? firstLeft : blocks.GetSize() + 1;
}

void ConvertBlocksFrom(TExpImpAD& t, fw::ArrayIndex first) {
  TADBlockHdrList& blocks = *t.blockList;
  bool forcing = false;
  // The entries before `first` are all converted: a pass starts after them.
  for (;;) {
    bool metUnconverted = false, convertedAny = false;
    while (first <= blocks.GetSize() && EntryAt(blocks, first)->converted) ++first;
    for (fw::ArrayIndex i = first; i <= blocks.GetSize() && !t.aborted; ++i) {
      if (EntryAt(blocks, i)->converted) continue;
      metUnconverted = true;
      if (forcing || ReferencesConverted(blocks, *EntryAt(blocks, i))) {
        ConvertEntryAt(t, i, nullptr);
        convertedAny = true;
      }
      t.aborted = UserAbortRequested();
    }
    if (t.aborted || !metUnconverted) return;
    // Blocks that insert each other never become ready: once a pass
    // converts nothing, the rest are converted in table order, their inserts
    // of blocks not yet converted placing nothing.
    if (!convertedAny) forcing = true;
  }
}

std::int32_t ConvertEntityListToSymbol(TExpImpAD& t, cad::EntityList list,
                                       const std::string& name) {
  cad::Drawing& d = *t.drawing;
  TLayerHandler& store = Store(t);
  const std::int32_t from2D = store.list2D->ElementCount();
  const std::int32_t from3D = store.list3D->ElementCount();
  Coord3 base;
  cad::EntityHeader header;
  cad::EntityBody data;
  t.inBlockDefinition = true;
  tb::ScopeExit placed([&] { t.inBlockDefinition = false; });
  while (!t.aborted && cad::DwgEntityListNext(d, list, header, data) &&
         header.type != cad::kEntEndBlk) {
    if (header.type == cad::kEntBlock) {
      // The block's own start gives the base point; an entity of a damaged
      // file that only names itself BLOCK, without a block's data, gives
      // nothing.
      if (const auto* block = std::get_if<cad::BlockData>(&data)) {
        double p[3];
        t.DwgPoint3DToDrawing(block->base, p);
        base = Coord3{{p[0], p[1], p[2]}};
      }
      continue;
    }
    ConvertDwgEntity(t, header, data);
  }
  EndEntityList(t);
  EnterNewElementsAsSymbols(t, name, base, from2D, from3D);
  return FindNamedEntry(*t.document, name.substr(0, 31), false);
}

}  // namespace
