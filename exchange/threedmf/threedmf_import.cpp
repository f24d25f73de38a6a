#include "exchange/threedmf/threedmf_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "core/alerts.h"
#include "core/user_abort.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "model3d/comp3d_builder.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"
#include "tools/mesh_element.h"

namespace {

// Deeper nesting (possible only through references that name their own
// group) is taken as a damaged file.
constexpr std::int32_t kMaxWalkDepth = 256;

constexpr std::int16_t kMemoryAlert = 103;
constexpr std::int16_t kNothingAlert = 105;
constexpr std::int16_t kNotThreeDMFAlert = 106;
// "^1" geometries left out for a face of more than "^2" vertices.
constexpr std::int16_t kTooLargeFaceAlert = 262;
constexpr std::int16_t kFailedAlert = 107;
constexpr std::int16_t kNoCodecAlert = 104;
constexpr std::int16_t kReferencesAlert = 108;
// The caps of one import: "^1" geometries, "^2" vertices, "^3" objects.
constexpr std::int16_t kTooLargeAlert = 266;

// Turns the shape into mesh elements (several when it passes the builder's
// limits), coloured and added to the current drawing space.
void Make3DMFElements(Import3DMFState& state, const Q3Shape& shape) {
  TMainDocument& doc = *state.target;
  TLayerHandler* space = doc.currentSpace;
  if (!space || !doc.toolHandler) return;
  if (ThreeDMFShapeHasTooLargeFace(shape)) {
    ++state.tooLargeFaces;
    return;
  }
  tb::Handle block;
  std::int32_t count = 0;
  std::int16_t code = 0;
  auto build = [&] {
    std::vector<MeshVertex> vertices(shape.points.size());
    for (std::size_t i = 0; i < shape.points.size(); ++i) {
      const Q3Point p = TransformThreeDMFPoint(shape.points[i], state.matrix);
      // A matrix may carry a point out of range: such a geometry is damaged.
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        tb::Failure(kThreeDMFDamaged);
      vertices[i] = MeshVertex{-double(p.z), double(p.x), double(p.y), 0, 0};
    }
    TCreateComp3DElement builder;
    builder.Comp3DBegin(doc.toolHandler, std::int32_t(vertices.size()),
                        std::int32_t(shape.loops.size()));
    builder.Comp3DAddVertices(vertices.data(), std::int32_t(vertices.size()), false);
    vertices = {};
    for (const Q3Shape::Loop& loop : shape.loops) {
      builder.Comp3DAddFace(shape.indices.data() + loop.start, loop.length, loop.hole ? 1 : 0,
                            false);
    }
    // Large geometries are divided into several elements rather than lost;
    // merging joins the copies of a vertex that a split gives each face.
    block = builder.Comp3DFinishSplit(count, true, false);
  };
  try {
    build();
  } catch (const tb::FailureError& f) {
    code = f.code() != 0 ? f.code() : std::int16_t(-108);
  } catch (const std::bad_alloc&) {
    code = -108;
  }
  if (code != 0) {
    state.error = code;
    return;
  }
  tb::OwnedHandle guard(block);
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t id = 0;
    std::memcpy(&id, tb::Deref(block) + 4 * i, 4);
    tb::Handle element{id};
    Apply3DMFColour(state, shape.attributes, element);
    ++state.elementCount;
    space->AddElement(element, true, true, true);
    state.added.push_back(element);
  }
}

void Import3DMFShape(Import3DMFState& state, const Q3Node& geometry) {
  Q3Shape shape;
  Q3ShapeResult result = Q3ShapeResult::kSkipped;
  try {
    result = ReadThreeDMFShape(*state.file, geometry, shape);
  } catch (const std::bad_alloc&) {
    state.error = -108;
    return;
  }
  if (result == Q3ShapeResult::kDamaged) {
    state.error = kThreeDMFDamaged;
    return;
  }
  if (result == Q3ShapeResult::kSkipped) return;
  Make3DMFElements(state, shape);
}

void HandleLeaf(Import3DMFState& state, const Q3Node& node) {
  switch (node.type) {
    case q3t::kDisk:
      Import3DMFDisk(state, node);
      break;
    case q3t::kBox:
      Import3DMFBox(state, node);
      break;
    case q3t::kTriangle:
      Import3DMFTriangle(state, node);
      break;
    case q3t::kTriGrid:
      Import3DMFTriGrid(state, node);
      break;
    case q3t::kTriMesh:
      Import3DMFTriMesh(state, node);
      break;
    case q3t::kPolyhedron:
      Import3DMFPolyhedron(state, node);
      break;
    case q3t::kPolygon:
      Import3DMFPolygon(state, node);
      break;
    case q3t::kGeneralPolygon:
      Import3DMFGeneralPolygon(state, node);
      break;
    case q3t::kMesh:
      Import3DMFMesh(state, node);
      break;
    case q3t::kAttributeSet:
      Read3DMFAttributeColour(state, node);
      break;
    case q3t::kMatrixTransform:
      Apply3DMFMatrixTransform(state, node);
      break;
    case q3t::kResetTransform: {
      const Import3DMFState identity;
      std::copy(std::begin(identity.matrix), std::end(identity.matrix), state.matrix);
      break;
    }
    default:
      break;  // lines, points, NURBs, quadrics and the other transforms
  }
}

std::int16_t AlertItemFor(std::int32_t error) {
  switch (error) {
    case 0:
    case kThreeDMFCancelled:
    case 15001:
      return 0;
    case -23:
      return kNoCodecAlert;
    case kThreeDMFNothingImported:
      return kNothingAlert;
    case kThreeDMFNotThreeDMF:
      return kNotThreeDMFAlert;
    case -108:
      return kMemoryAlert;
    case kThreeDMFReferencesTooLarge:
      return kReferencesAlert;
    case kThreeDMFTooLarge:
      return kTooLargeAlert;
    default:
      return kFailedAlert;
  }
}

}  // namespace

void Import3DMFDisk(Import3DMFState& s, const Q3Node& g) { Import3DMFShape(s, g); }
void Import3DMFBox(Import3DMFState& s, const Q3Node& g) { Import3DMFShape(s, g); }
void Import3DMFTriangle(Import3DMFState& s, const Q3Node& g) { Import3DMFShape(s, g); }
void Import3DMFTriGrid(Import3DMFState& s, const Q3Node& g) { Import3DMFShape(s, g); }
void Import3DMFTriMesh(Import3DMFState& s, const Q3Node& g) { Import3DMFShape(s, g); }
void Import3DMFPolyhedron(Import3DMFState& s, const Q3Node& g) { Import3DMFShape(s, g); }
void Import3DMFPolygon(Import3DMFState& s, const Q3Node& g) { Import3DMFShape(s, g); }
void Import3DMFGeneralPolygon(Import3DMFState& s, const Q3Node& g) { Import3DMFShape(s, g); }
void Import3DMFMesh(Import3DMFState& s, const Q3Node& g) { Import3DMFShape(s, g); }

void Init3DMFImportState(Import3DMFState& state, TMainDocument& target) {
  state = Import3DMFState{};
  state.target = &target;
}

std::int16_t Read3DMFObjects(Import3DMFState& state, const std::filesystem::path& path,
                             Q3FileObjects& file, std::vector<const Q3Node*>& group) {
  group.clear();
  std::int16_t result = 0;
  try {
    result = ReadThreeDMFFile(path.string(), file);
  } catch (const std::bad_alloc&) {
    file.Clear();
    return -108;
  }
  state.file = &file;
  // A damaged file still gives the objects read before the damage.
  for (const Q3Node& node : file.objects) {
    if (node.type != q3t::kViewHints) group.push_back(&node);
  }
  return result;
}

namespace {

// What walking a node costs: the walk's steps, and the geometries it places
// with their vertices (each time a reference names it again). Counts stop
// just past their caps.
struct WalkCost {
  std::int64_t steps = 0, geometries = 0, vertices = 0;
  std::int32_t levels = 0;  // of groups, this one included
};

std::int64_t CappedSum(std::int64_t a, std::int64_t b, std::int64_t cap) {
  return std::min(a + b, cap + 1);
}

// Sizes the walk before it makes anything: each group and each geometry is
// measured once, so that a file whose groups name each other many times
// over costs its own size to check, not the expansion's.
class WalkSizer {
 public:
  WalkSizer(const Q3FileObjects& file, const ThreeDMFCaps& caps) : file_(file), caps_(caps) {}

  // 0; kThreeDMFDamaged for groups nested past the walk's depth or naming
  // themselves; when the walk would pass a cap, kThreeDMFReferencesTooLarge
  // if the file's objects counted once each stay within the caps (it is
  // the references naming them over and over that make the model too
  // large), else kThreeDMFTooLarge.
  std::int16_t Check(const std::vector<const Q3Node*>& top) {
    WalkCost total;
    for (const Q3Node* entry : top) {
      Add(total, OfEntry(*entry));
      if (damaged_) return kThreeDMFDamaged;
      if (total.levels + 1 > kMaxWalkDepth) return kThreeDMFDamaged;
    }
    if (memory_) return -108;
    own_.steps = CappedSum(own_.steps, std::int64_t(top.size()), caps_.steps);
    if (PastCaps(total)) return PastCaps(own_) ? kThreeDMFTooLarge : kThreeDMFReferencesTooLarge;
    return 0;
  }

 private:
  bool PastCaps(const WalkCost& cost) const {
    return cost.steps > caps_.steps || cost.geometries > caps_.geometries ||
           cost.vertices > caps_.vertices;
  }

  void Add(WalkCost& into, const WalkCost& more) const {
    into.steps = CappedSum(into.steps, more.steps, caps_.steps);
    into.geometries = CappedSum(into.geometries, more.geometries, caps_.geometries);
    into.vertices = CappedSum(into.vertices, more.vertices, caps_.vertices);
    into.levels = std::max(into.levels, more.levels);
  }

  WalkCost OfEntry(const Q3Node& entry) {
    WalkCost cost;
    cost.steps = 1;
    const Q3Node* node = file_.Resolve(entry);
    if (!node || damaged_) return cost;
    if (node->group) {
      Add(cost, OfGroup(*node));
    } else if (IsThreeDMFShapeType(node->type)) {
      cost.geometries = 1;
      cost.vertices = VerticesOf(*node);
    }
    return cost;
  }

  WalkCost OfGroup(const Q3Node& group) {
    if (auto it = groups_.find(&group); it != groups_.end()) return it->second;
    // A group met again inside itself would be walked without end.
    if (!open_.insert(&group).second || open_.size() > std::size_t(kMaxWalkDepth)) {
      damaged_ = true;
      return {};
    }
    WalkCost cost;
    for (const Q3Node& member : group.subs) {
      Add(cost, OfEntry(member));
      if (damaged_) break;
    }
    ++cost.levels;
    open_.erase(&group);
    groups_.emplace(&group, cost);
    own_.steps = CappedSum(own_.steps, std::int64_t(group.subs.size()), caps_.steps);
    return cost;
  }

  std::int64_t VerticesOf(const Q3Node& geometry) {
    if (auto it = vertices_.find(&geometry); it != vertices_.end()) return it->second;
    std::int64_t count = 0;
    try {
      Q3Shape shape;
      if (ReadThreeDMFShape(file_, geometry, shape) == Q3ShapeResult::kMade)
        count = std::int64_t(shape.points.size());
    } catch (const std::bad_alloc&) {
      memory_ = true;
    }
    vertices_.emplace(&geometry, count);
    own_.geometries = CappedSum(own_.geometries, 1, caps_.geometries);
    own_.vertices = CappedSum(own_.vertices, count, caps_.vertices);
    return count;
  }

  const Q3FileObjects& file_;
  const ThreeDMFCaps caps_;
  std::unordered_map<const Q3Node*, WalkCost> groups_;
  std::unordered_map<const Q3Node*, std::int64_t> vertices_;
  std::unordered_set<const Q3Node*> open_;
  bool damaged_ = false;
  bool memory_ = false;
  // The file's objects each counted once, however often they are named.
  WalkCost own_;
};

}  // namespace

std::int16_t Check3DMFWalkSize(const Q3FileObjects& file, const std::vector<const Q3Node*>& group,
                               const ThreeDMFCaps& caps) {
  return WalkSizer(file, caps).Check(group);
}

void Walk3DMFGroup(Import3DMFState& state, const std::vector<const Q3Node*>& group,
                   std::int32_t depth) {
  if (state.error != 0) return;
  if (depth < 1) depth = 1;
  if (depth > kMaxWalkDepth) {
    state.error = kThreeDMFDamaged;
    return;
  }
  for (const Q3Node* entry : group) {
    if (state.error != 0) return;
    const Q3Node* node = state.file->Resolve(*entry);
    if (node) {
      if (node->group) {
        std::vector<const Q3Node*> members;
        members.reserve(node->subs.size());
        for (const Q3Node& m : node->subs) members.push_back(&m);
        Walk3DMFGroup(state, members, depth + 1);
      } else {
        HandleLeaf(state, *node);
      }
    }
    if (state.error == 0 && UserAbortRequested()) state.error = kThreeDMFCancelled;
  }
}

void Apply3DMFMatrixTransform(Import3DMFState& state, const Q3Node& transform) {
  float m[16];
  if (ReadThreeDMFMatrix(*state.file, transform, m)) {
    std::copy(m, m + 16, state.matrix);
  } else {
    state.error = kThreeDMFDamaged;
  }
}

void Read3DMFAttributeColour(Import3DMFState& state, const Q3Node& set) {
  state.colourFlag = 0;
  float rgb[3];
  if (!set.subs.empty() && ThreeDMFSetColour(*state.file, set, rgb)) {
    std::copy(rgb, rgb + 3, state.colour);
    state.colourFlag = 3;
  }
}

void Apply3DMFColour(Import3DMFState& state, const Q3Node* set, tb::Handle element) {
  float rgb[3];
  if (set) {
    if (!ThreeDMFSetColour(*state.file, *set, rgb)) return;
  } else if (state.colourFlag != 0) {
    std::copy(state.colour, state.colour + 3, rgb);
  } else {
    return;
  }
  auto component = [](float v) -> std::uint16_t {
    const double d = double(v) * 65535.0;
    if (!(d > 0)) return 0;
    if (d >= 65535.0) return 65535;
    return std::uint16_t(d);
  };
  const tb::RGBColor colour{component(rgb[0]), component(rgb[1]), component(rgb[2])};
  if (TAttributeTables* tables = DocumentAttributeTables(*state.target))
    tables->FindOrAddAttributeEntry(kColoursTable, &colour, true);
  if (Mesh3DFields* f = MeshFieldsOf(element)) f->penColour = colour;
}

bool ThreeDMFShapeHasTooLargeFace(const Q3Shape& shape) {
  std::int64_t unit = 0;  // the entries of the last face and its holes so far
  for (const Q3Shape::Loop& loop : shape.loops) {
    unit = loop.hole ? unit + loop.length : loop.length;
    if (unit >= kComp3DSplitLimit) return true;
  }
  return false;
}

void Report3DMFImportError(std::int32_t error, const ThreeDMFCaps& caps) {
  const std::int16_t item = AlertItemFor(error);
  if (item == 0) return;
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  if (item == kTooLargeAlert) {
    SetAlertParams(tb::Str255(std::to_string(caps.geometries)),
                   tb::Str255(std::to_string(caps.vertices)),
                   tb::Str255(std::to_string(caps.steps)));
  }
  AlertOk(text);
}

std::int32_t Import3DMFFile(TMainDocument& target, const std::filesystem::path& path,
                            const ThreeDMFCaps& caps) {
  Import3DMFState state;
  Init3DMFImportState(state, target);
  // One Undo takes the whole import back.
  if (TLayerHandler* space = target.currentSpace; space && space->undo) space->undo->Begin(space);
  Q3FileObjects file;
  std::vector<const Q3Node*> group;
  const std::int16_t readError = Read3DMFObjects(state, path, file, group);
  // Nothing is made of a file whose walk would pass the caps.
  state.error = Check3DMFWalkSize(file, group, caps);
  Walk3DMFGroup(state, group, 0);
  std::int32_t error = 0;
  if (state.error != 0) {
    error = state.error;
  } else if (readError != 0) {
    error = readError;
  } else if (state.elementCount == 0 && state.tooLargeFaces == 0) {
    error = kThreeDMFNothingImported;
  }
  if (error != 0) Report3DMFImportError(error, caps);
  if (state.tooLargeFaces > 0) {
    tb::Str255 text;
    tb::GetIndString(text, kMessageListId, kTooLargeFaceAlert);
    SetAlertParams(tb::Str255(std::to_string(state.tooLargeFaces)),
                   tb::Str255(std::to_string(kComp3DSplitLimit - 2)), tb::Str255());
    AlertOk(text);
    // Nothing else made: the import made nothing.
    if (error == 0 && state.elementCount == 0) error = kThreeDMFNothingImported;
  }
  return error;
}
