#include "render3d/renderer/render_scene.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "attributes/materials_handler.h"
#include "core/alerts.h"
#include "core/memory_blocks.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "render3d/renderer/lights.h"
#include "render3d/renderer/raster_arrays.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"

bool gTexturesLocked = false;
PendingRecords gPendingRecords;

namespace {

std::vector<RenderMaterialEntry> gTable;
bool gTableExists = false;
// The materials the scene's elements used when the table was built (by
// table index): only their textures were read.
std::vector<bool> gTableUses;

RenderMemoryFigures SystemMemory() {
  return {double(FreeMemoryTotal()), double(std::max<tb::Size>(AvailableMemoryAtLeast(), 1024000))};
}
RenderMemoryProbe gMemoryProbe = SystemMemory;

TempVolumeFigures SystemTempVolume() {
  const char* dir = std::getenv("TMPDIR");
  struct statvfs s {};
  if (statvfs(dir && *dir ? dir : "/tmp", &s) != 0) tb::Failure(-36, 0);
  return {double(s.f_frsize ? s.f_frsize : s.f_bsize), double(s.f_bavail)};
}
TempVolumeProbe gVolumeProbe = SystemTempVolume;

TMaterialsHandler* MaterialsOf(fw::TObject* materials) {
  return dynamic_cast<TMaterialsHandler*>(materials);
}

std::int16_t MaterialCount(TMaterialsHandler* m) {
  return m ? std::int16_t(m->BuiltInCount() + m->UserCount()) : 0;
}

// The 3D elements of the display's list, not hidden, on visible layers,
// group members included, in drawing order or, with `byLayer`, layer by
// layer in the current layer order.
template <typename Visit>
void VisitSceneElements(TLayerG* list, bool byLayer, Visit visit) {
  if (!list) return;
  TVisiLayerG visible(list);
  const TLayerG::IterationState saved = list->SaveIteration();
  struct Data {
    Visit* visit;
  } data{&visit};
  try {
    if (byLayer) {
      list->ObjectListBeginLayer(true);
    } else {
      list->ObjectListBeginIteration();
    }
    tb::Handle element;
    while (byLayer ? list->ObjectListNextVisibleInLayer(&element)
                   : list->ObjectListNextVisible(&element)) {
      if (!element) continue;
      TTool* tool = ToolOfElement(element);
      if (!tool) continue;
      tool->ForEachMemberEx(
          &element,
          [](tb::Handle* member, void* p) {
            if (!member || !*member) return;
            TTool* t = ToolOfElement(*member);
            if (t && t->Is3D(*member)) (*static_cast<Data*>(p)->visit)(*member, *t);
          },
          &data);
    }
  } catch (...) {
    list->RestoreIteration(saved);
    throw;
  }
  list->RestoreIteration(saved);
}

// Whether the document of the display draws layer by layer.
bool DrawsInLayerOrder(const TShow3D& d) {
  const TMainDocument* document = d.toolHandler ? d.toolHandler->document : nullptr;
  return document && document->displayState.layerOrder != 0;
}

std::uint8_t Cap254(std::int16_t v) { return std::uint8_t(std::clamp<int>(v, 0, 254)); }

std::int16_t LoopCountOf(tb::Handle element) {
  MeshLists mesh;
  return GetMeshLists(element, mesh) ? std::int16_t(mesh.faceCount) : 0;
}

// Shading factor of a face towards the sun direction and the ambient light
// (0 to 1).
double ShadingFactor(const double sun[3], double a, const float n[3]) {
  const double e = std::abs(n[0] * sun[0] + n[1] * sun[1] + n[2] * sun[2]);
  return (1 - a) * e + a;
}

// The colour an element renders in: its pen colour. The application's
// black would stay black under every light (the light pass leaves black
// pixels alone); with the preference on it is rendered in the application's
// white.
tb::RGBColor RenderColourOf(tb::Handle element) {
  const Mesh3DFields* fields = MeshFieldsOf(element);
  const tb::RGBColor colour = fields ? fields->penColour : tb::RGBColor{0, 0, 0};
  if (ShowBlackAsWhite() && colour == tb::RGBColor{0, 0, 0}) return {0xFFFF, 0xFFFF, 0xFFFF};
  return colour;
}


void ForgetPendingRecords() {
  gPendingRecords.block = tb::kNoHandle;
  gPendingRecords.base = nullptr;
  gPendingRecords.count = 0;
  gPendingRecords.starts.clear();
  gPendingRecords.elementFirst = gPendingRecords.elementEnd = 0;
}

// Starts the pending records of a build into `polygons` of room for
// `records` records.
void BeginPendingRecords(tb::Handle polygons, std::int32_t records) {
  ForgetPendingRecords();
  gPendingRecords.block = polygons;
  gPendingRecords.base = PolygonsOf(polygons);
  gPendingRecords.made.assign(std::size_t(std::max(records, 0)), 0);
}

// Writes the element's first record after the display's count and counts
// its records; answers whether they have a transparency.
bool AddElementPolygons(TShow3D& d, tb::Handle element, tb::Handle polygons) {
  MeshLists mesh;
  if (!GetMeshLists(element, mesh) || mesh.faceCount <= 0) return false;
  const Mesh3DFields* fields = MeshFieldsOf(element);
  const std::int16_t own = fields ? fields->material : 1;
  std::int16_t m = own != 0 && d.useMaterials ? own : 1;
  const std::int16_t count = std::int16_t(gTable.size());
  if (!gTableExists || m < 1 || m > count) m = 1;
  const MaterialRecord* record = own > 1 && d.useMaterials ? RenderMaterialRecord(m) : nullptr;
  float centre[3] = {0, 0, 0};
  float radius = 0;
  {
    double c[3] = {0, 0, 0};
    for (std::int32_t v = 0; v < mesh.vertexCount; ++v) {
      c[0] += mesh.vertices[v].x, c[1] += mesh.vertices[v].y, c[2] += mesh.vertices[v].z;
    }
    for (double& x : c) x /= std::max<std::int32_t>(mesh.vertexCount, 1);
    // The largest square first: one root gives the same radius.
    double r2 = 0;
    for (std::int32_t v = 0; v < mesh.vertexCount; ++v) {
      const double dx = mesh.vertices[v].x - c[0], dy = mesh.vertices[v].y - c[1],
                   dz = mesh.vertices[v].z - c[2];
      r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
    for (int k = 0; k < 3; ++k) centre[k] = float(c[k]);
    radius = float(std::sqrt(r2));
  }
  // The block does not move while the element's records are written.
  const std::int32_t capacity = std::int32_t(tb::GetHandleSize(polygons) / kRenderPolygonSize);
  RenderPolygon* out = PolygonsOf(polygons);
  const std::uint32_t full = PackRGBToPixel(RenderColourOf(element), 1.0);
  // The display's field the loop reads, taken once (the records written
  // could otherwise alias it).
  const bool computeTransparency = d.computeTransparency != 0;
  std::int32_t written = d.polygonCount;
  const std::int32_t loops = std::min(mesh.faceCount, capacity - written);
  if (loops <= 0) return false;
  // The element's first record is written here, the others are made from
  // it when a pass first reads them.
  RenderPolygon& p = *new (out + written) RenderPolygon;
  p.loopCount = std::int16_t(mesh.faceCount);
  p.material = m;
  if (record) {
    p.highlightStrength = Cap254(record->brightness1);
    p.highlightExponent = Cap254(record->brightness2);
    p.reflection = Cap254(record->reflection);
    p.transparency = computeTransparency ? Cap254(record->transparency) : 0;
    if (p.reflection == 254) p.transparency = 0;
    if (p.reflection > 1) d.reflectivePolygonCount += loops;
    if (p.transparency > 1 && p.transparency < 254) d.transparentPolygonCount += loops;
  } else {
    p.material = 1;
  }
  // The normal and the shading wait for a pass to need them.
  p.shadeLevel = kShadingPending;
  p.fullColour = full;
  p.elementId = element.id;
  p.loopIndex = 1;
  std::copy(centre, centre + 3, p.centre);
  p.radius = radius;
  const bool seeThrough = p.transparency != 0;
  gPendingRecords.made[std::size_t(written)] = 1;
  gPendingRecords.starts.push_back(written);
  written += loops;
  d.polygonCount = written;
  return seeThrough;
}

void FreeSceneBlock(tb::Handle& h) {
  if (h && h == gPendingRecords.block) ForgetPendingRecords();
  if (h) tb::DisposeHandle(h);
  h = tb::kNoHandle;
}

// The polygon block of the last render, kept for the next one: a block of
// megabytes taken new each time costs its pages again.
tb::Handle gSparePolygons;

// A polygon block of `records` records, the ones past `used` cleared.
tb::Handle NewPolygonBlock(std::int32_t records, std::int32_t used) {
  const tb::Size bytes = tb::Size(records) * kRenderPolygonSize;
  tb::Handle h = std::exchange(gSparePolygons, tb::kNoHandle);
  if (h) {
    tb::SetHandleSize(h, bytes);
    if (tb::MemError() != 0 || tb::GetHandleSize(h) != bytes) FreeSceneBlock(h);
  }
  if (!h) return tb::NewHandleClear(bytes);
  const std::int32_t from = std::clamp(used, 0, records);
  std::memset(tb::Deref(h) + std::size_t(from) * kRenderPolygonSize, 0,
              std::size_t(records - from) * kRenderPolygonSize);
  return h;
}

}  // namespace

void PendingRecords::Make(std::int32_t index) {
  if (index < elementFirst || index >= elementEnd) {
    // The element's first record is the last start at or before the index.
    const auto after = std::upper_bound(starts.begin(), starts.end(), index);
    elementFirst = after == starts.begin() ? index : *(after - 1);
    elementEnd = after == starts.end() ? count : *after;
  }
  const std::int32_t first = elementFirst;
  RenderPolygon& p = base[index];
  if (first != index) {
    // The element's fields; what passes have written since is not copied.
    p = base[first];
    p.shadowMark = 0;
    p.shadedColour = 0;
    p.shadeLevel = kShadingPending;
    p.loopIndex = std::int16_t(index - first + 1);
    p.textureFrame = 0;
    std::fill(p.normal, p.normal + 3, 0.0f);
  }
  made[std::size_t(index)] = 1;
}

PendingRecords* PendingRecordsOf(RenderPolygon* polygons) {
  if (polygons && polygons == gPendingRecords.base && gPendingRecords.count > 0 &&
      tb::Deref(gPendingRecords.block) == reinterpret_cast<tb::Ptr>(polygons))
    return &gPendingRecords;
  return nullptr;
}

void MakeRenderRecords(RenderPolygon* polygons, std::int32_t count) {
  PendingRecords* r = PendingRecordsOf(polygons);
  if (!r) return;
  // Element by element: each record is made from the first one at hand.
  const std::int32_t n = std::min(count, r->count);
  const std::size_t elements = r->starts.size();
  for (std::size_t e = 0; e < elements && r->starts[e] < n; ++e) {
    r->elementFirst = r->starts[e];
    r->elementEnd = e + 1 < elements ? r->starts[e + 1] : r->count;
    for (std::int32_t i = r->elementFirst + 1; i < std::min(r->elementEnd, n); ++i)
      if (!r->made[std::size_t(i)]) r->Make(i);
  }
  if (count >= r->count) ForgetPendingRecords();
}

std::vector<RenderMaterialEntry>& RenderMaterialTable() { return gTable; }
bool RenderMaterialTableExists() { return gTableExists; }

RenderMemoryProbe SetRenderMemoryProbe(RenderMemoryProbe probe) {
  return std::exchange(gMemoryProbe, probe ? probe : SystemMemory);
}
TempVolumeProbe SetTempVolumeProbe(TempVolumeProbe probe) {
  return std::exchange(gVolumeProbe, probe ? probe : SystemTempVolume);
}

void FaceNormal(double normal[3], std::int32_t loop, const MeshLists& mesh) {
  normal[0] = normal[1] = normal[2] = 0;
  if (loop < 1 || loop > mesh.faceCount) return;
  const MeshLoopRecord& face = mesh.faces[loop - 1];
  double n[3] = {0, 0, 0};
  for (std::int32_t i = face.first; i < face.last; ++i) {
    const std::int16_t a = mesh.indices[i - 1], b = mesh.indices[i];
    if (a < 1 || b < 1 || a > mesh.vertexCount || b > mesh.vertexCount) continue;
    const MeshVertex& p = mesh.vertices[a - 1];
    const MeshVertex& q = mesh.vertices[b - 1];
    n[0] += 0.5 * (p.y - q.y) * (p.z + q.z);
    n[1] += 0.5 * (p.z - q.z) * (p.x + q.x);
    n[2] += 0.5 * (p.x - q.x) * (p.y + q.y);
  }
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0)
    for (int k = 0; k < 3; ++k) normal[k] = n[k] / len;
}

PolygonShading::PolygonShading(const TShow3D& d)
    : sun_{d.sunDirection[0], d.sunDirection[1], d.sunDirection[2]},
      ambient_(d.ambientLight / 255.0) {}

const PolygonShading::Element& PolygonShading::EntryOf(tb::Handle element) {
  if (!lastEntry_ || element != last_) {
    const auto [at, added] = elements_.try_emplace(element.id);
    if (added) {
      at->second.meshRead = GetMeshLists(element, at->second.mesh);
      at->second.colour = RenderColourOf(element);
    }
    last_ = element;
    lastEntry_ = &at->second;
  }
  return *lastEntry_;
}

bool PolygonShading::TriangleSums(const Element& e, std::int32_t loop, double s[3]) {
  const MeshLists& mesh = e.mesh;
  if (!e.meshRead || loop < 1 || loop > mesh.faceCount) return false;
  const MeshLoopRecord& face = mesh.faces[loop - 1];
  const std::int16_t* k = mesh.indices + (face.first - 1);
  const auto names = [&mesh](std::int16_t v) { return v >= 1 && v <= mesh.vertexCount; };
  if (face.last - face.first != 3 || face.first < 1 || !names(k[0]) || !names(k[1]) ||
      !names(k[2]) || !names(k[3]))
    return false;
  // A triangle, the most common face: FaceNormal's sums in its order.
  const MeshVertex* v = mesh.vertices - 1;
  s[0] = s[1] = s[2] = 0;
  for (int j = 0; j < 3; ++j) {
    const MeshVertex& a = v[k[j]];
    const MeshVertex& b = v[k[j + 1]];
    s[0] += 0.5 * (a.y - b.y) * (a.z + b.z);
    s[1] += 0.5 * (a.z - b.z) * (a.x + b.x);
    s[2] += 0.5 * (a.x - b.x) * (a.y + b.y);
  }
  return true;
}

void PolygonShading::Finish(RenderPolygon& p, const double s[3], const tb::RGBColor& colour) {
  // FaceNormal's unit normal of the sums.
  const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  double n[3] = {0, 0, 0};
  if (len > 0)
    for (int j = 0; j < 3; ++j) n[j] = s[j] / len;
  for (int j = 0; j < 3; ++j) p.normal[j] = float(n[j]);
  const double g = ShadingFactor(sun_, ambient_, p.normal);
  p.shadeLevel = std::int16_t(g * 255);
  p.shadedColour = PackRGBToPixel(colour, g);
}

void PolygonShading::MakeNow(RenderPolygon& p) {
  const Element& e = EntryOf(ElementOf(p));
  double s[3];
  if (TriangleSums(e, p.loopIndex, s)) return Finish(p, s, e.colour);
  double n[3] = {0, 0, 0};
  if (e.meshRead) FaceNormal(n, p.loopIndex, e.mesh);
  for (int j = 0; j < 3; ++j) p.normal[j] = float(n[j]);
  const double g = ShadingFactor(sun_, ambient_, p.normal);
  p.shadeLevel = std::int16_t(g * 255);
  p.shadedColour = PackRGBToPixel(e.colour, g);
}

void PolygonShading::MakeAll(RenderPolygon* polygons, const std::uint32_t* list,
                             std::size_t count) {
  // A run of triangles is summed first, then each one's root, normal and
  // shading made: the runs' long chains of operations side by side.
  constexpr std::size_t kRun = 8;
  RenderRecords records(polygons);
  for (std::size_t at = 0; at < count; at += kRun) {
    const std::size_t m = std::min(kRun, count - at);
    RenderPolygon* run[kRun];
    const tb::RGBColor* colour[kRun];
    double s[kRun][3];
    for (std::size_t j = 0; j < m; ++j) {
      RenderPolygon& p = records.At(std::int32_t(list[at + j]));
      run[j] = nullptr;
      if (p.shadeLevel != kShadingPending) continue;
      const Element& e = EntryOf(ElementOf(p));
      if (TriangleSums(e, p.loopIndex, s[j])) {
        run[j] = &p;
        colour[j] = &e.colour;
      } else {
        MakeNow(p);
      }
    }
    for (std::size_t j = 0; j < m; ++j)
      if (run[j]) Finish(*run[j], s[j], *colour[j]);
  }
}

bool MeshIndicesNameVertices(const MeshLists& mesh) {
  // The smallest and largest index, without a branch per entry (a loop the
  // compiler does side by side).
  std::int16_t lo = 1, hi = 1;
  for (std::int32_t k = 0; k < mesh.indexCount; ++k) {
    lo = std::min(lo, mesh.indices[k]);
    hi = std::max(hi, mesh.indices[k]);
  }
  return lo >= 1 && (mesh.indexCount <= 0 || hi <= mesh.vertexCount);
}

const MaterialRecord* RenderMaterialRecord(std::int16_t index) {
  const RenderMaterialEntry* e = RenderMaterialEntryAt(index);
  return e ? &e->record : nullptr;
}

const RenderMaterialEntry* RenderMaterialEntryAt(std::int16_t index) {
  if (!gTableExists || index < 1 || index > std::int32_t(gTable.size())) return nullptr;
  return &gTable[std::size_t(index - 1)];
}

TileGrid PlanRenderTiles(TShow3D& d, std::int32_t n, std::int32_t lightCount,
                         const tb::Rect& rect) {
  const double H = rect.bottom - rect.top, W = rect.right - rect.left;
  const bool lights = lightCount > 0 || d.naturalLight;
  const double edge = (H + W) * 32;
  double pixel = H * W * (lights ? 12 : 8);
  if (d.useMaterials && ((d.transparentPolygonCount > 0 && d.computeTransparency) ||
                         (d.reflectivePolygonCount > 0 && d.computeReflections))) {
    pixel += 2 * H * W;
    if (!lights) pixel += 4 * H * W;
  }
  const double budget = double(d.lightRasterBudget) * 1024;
  const double areaKB = std::trunc(pixel / 1024);
  double fixedKB, reserveKB;
  if (lights) {
    fixedKB = (budget + (n + 4.0) * 72 + (n + 1.0) * 12 + edge) / 1024;
    reserveKB = budget * 2 / 1024;
  } else {
    fixedKB = edge / 1024;
    reserveKB = 0;
  }
  fixedKB +=
      std::trunc((d.materialPolygonCount + 1.0) * 36 / 1024) + std::trunc((n + 4.0) * 60 / 1024);
  if (d.reflectivePolygonCount > 0) fixedKB += (d.reflectivePolygonCount + 4.0) * 12 / 1024;
  const RenderMemoryFigures mem = gMemoryProbe();
  double freeKB = mem.freeTotal / 1024 - 1000;
  const double availKB = std::max(mem.available, 1024000.0) / 1024 - 1000;
  const double big = availKB > fixedKB ? availKB : fixedKB;
  freeKB = (freeKB - big) / 2 + big;
  double shortKB = freeKB < reserveKB ? reserveKB - freeKB : 0;
  const double toScreen = 72.0 / (double(d.resolution) * std::max(int(d.antiAliasing), 1));
  const std::int32_t maxRows = std::max<std::int32_t>(std::int32_t(H * toScreen / 30), 1);
  const std::int32_t maxColumns = std::max<std::int32_t>(std::int32_t(W * toScreen / 30), 1);
  const std::int32_t maxTiles = maxRows * maxColumns;
  // One tile possible: the whole picture's rasters are needed at once.
  const double need = (maxTiles > 1 ? std::trunc(areaKB / (maxTiles - 1)) : areaKB) + fixedKB;
  const bool ok = freeKB > need;
  std::int32_t rows = 0, columns = 0;
  if (ok && shortKB == 0) {
    const double minTiles = big > fixedKB ? std::trunc(areaKB / (big - fixedKB)) + 1 : maxTiles;
    const std::int32_t capColumns = std::int32_t(W) / 2048 + 1;
    const std::int32_t capRows = std::int32_t(H) / 1500 + 1;
    if (minTiles > double(capRows) * capColumns) {
      rows = maxRows, columns = maxColumns;
      bool first = true;
      while (minTiles <= (first ? double(rows - 1) * (columns - 1)
                                : double(std::max(rows - 1, 1)) * std::max(columns - 1, 1))) {
        first = false;
        if (columns > capColumns) {
          --columns;
        } else if (rows > capRows) {
          --rows;
        } else {
          break;
        }
      }
    } else {
      rows = capRows, columns = capColumns;
    }
  }
  TileGrid grid;
  if (rows > maxRows || columns > maxColumns || !ok || freeKB <= 0 || rows == 0) {
    if (!ok || freeKB <= 0) shortKB = std::max(shortKB, need - freeKB);
  } else {
    grid = {std::int16_t(rows), std::int16_t(columns)};
  }
  if (shortKB > 0) {
    d.renderMode = 1;
    AlertNotEnoughMemory(kRenderMemoryMessage, std::int32_t(std::min(shortKB * 1024, 2.0e9)));
    return {};
  }
  return grid;
}

bool CheckTempDiskSpace(TShow3D&, double bytes) {
  bytes += 512000;
  const TempVolumeFigures v = gVolumeProbe();
  const double blockSize = v.blockSize > 0 ? v.blockSize : 512;
  const double needed = std::ceil(bytes / blockSize);
  const double room = v.freeBlocks - 2;
  if (needed <= room) return true;
  AlertNotEnoughMemory(kRenderDiskMessage,
                       std::int32_t(std::min((needed - room) * blockSize, 2.0e9)));
  return false;
}

void BuildRenderScene(TShow3D& d, tb::Rect& rect, RenderSceneOut& out, double& scale) {
  tb::CompactMem(0x7FFFFFFF);
  out = RenderSceneOut{};
  d.lightCount = d.lightRasterCount = d.reflectivePolygonCount = d.transparentPolygonCount = 0;
  d.materialPolygonCount = d.polygonCount = 0;
  d.tileRows = d.tileColumns = 0;
  d.exposureFactor = 0;
  d.lightsPrepared = d.lightRecords ? 1 : 0;
  tb::Handle polygons, frames;
  const auto AbandonRenderScene = [&] {
    d.renderMode = 1;
    ProgressEnd(true);
    FreeSceneBlock(polygons);
    FreeSceneBlock(frames);
    if (!d.lightsPrepared) ReleaseLightRecords(d);
    out = RenderSceneOut{};
  };
  try {
    const double f = std::max(int(d.antiAliasing), 1) * double(d.resolution) / 72.0;
    rect = tb::Rect{std::int16_t(rect.top * f), std::int16_t(rect.left * f),
                    std::int16_t(rect.bottom * f), std::int16_t(rect.right * f)};
    scale *= f;
    // Counting pass: every block is then allocated once at its size.
    std::int32_t lightElements = 0;
    const bool byLayer = DrawsInLayerOrder(d);
    const auto CountSceneElement = [&](tb::Handle e, TTool&) {
      if (IsLightSourceElement(e)) {
        if (d.artificialLights) ++lightElements;
        return;
      }
      const std::int16_t loops = LoopCountOf(e);
      d.polygonCount += loops;
      if (!gTableExists || !d.useMaterials) return;
      Mesh3DFields* fields = MeshFieldsOf(e);
      if (!fields) return;
      if (fields->material == 0) fields->material = 1;
      if (const MaterialRecord* r = RenderMaterialRecord(fields->material);
          r && fields->material > 1) {
        if (r->reflection != 0) d.reflectivePolygonCount += loops;
        if (d.computeTransparency && r->transparency > 1 && r->transparency < 254)
          d.transparentPolygonCount += loops;
        d.materialPolygonCount += loops;
      }
    };
    VisitSceneElements(d.objectList, byLayer, CountSceneElement);
    d.lightCount = d.artificialLights ? lightElements : 0;
    if (d.naturalLight) ++d.lightCount;
    if (!d.lightsPrepared && d.lightCount > 0) {
      // Every record starts without a temporary file.
      d.lightRecords = tb::NewHandleClear((d.lightCount + 4) * std::int32_t(sizeof(LightRecord)));
      if (!d.lightRecords) tb::Failure(-108);
    }
    const TileGrid grid = PlanRenderTiles(d, d.polygonCount, d.lightCount, rect);
    d.tileRows = grid.rows, d.tileColumns = grid.columns;
    if (grid.rows == 0) return AbandonRenderScene();
    double bytes = 0;
    if (!d.lightsPrepared) {
      const double k =
          (d.artificialLights ? CountLightRasters(d.objectList) : 0) + (d.naturalLight ? 1 : 0);
      bytes = (d.polygonCount + 4.0) * 24 * k + double(d.lightRasterBudget) * 1124 * d.lightCount;
    }
    if (!CheckTempDiskSpace(d, bytes + 5120000)) return AbandonRenderScene();
    frames = tb::NewHandleClear((d.materialPolygonCount + 1) * std::int32_t(sizeof(TextureFrame)));
    // Every record below the count is written by the build or made from
    // the element's first record before it is read.
    polygons = NewPolygonBlock(d.polygonCount + 4, d.polygonCount);
    if (!frames || !polygons) tb::Failure(-108, 0);
    BeginPendingRecords(polygons, d.polygonCount + 4);
    d.lightCount = d.polygonCount = d.reflectivePolygonCount = d.transparentPolygonCount = 0;
    bool seeThrough = false;
    const auto FillSceneFromElement = [&](tb::Handle e, TTool&) {
      if (IsLightSourceElement(e)) {
        if (d.artificialLights) AddLightRecord(d, e);
        return;
      }
      seeThrough |= AddElementPolygons(d, e, polygons);
    };
    VisitSceneElements(d.objectList, byLayer, FillSceneFromElement);
    // Opaque polygons first, then the see-through ones, each in build order
    // (already so when none has a transparency).
    gPendingRecords.count = d.polygonCount;
    if (seeThrough) {
      RenderPolygon* p = PolygonsOf(polygons);
      MakeRenderRecords(p, d.polygonCount);
      std::stable_partition(p, p + d.polygonCount,
                            [](const RenderPolygon& r) { return r.transparency == 0; });
    }
    if (d.naturalLight) AddLightRecord(d, tb::kNoHandle);
    const std::int32_t L = d.lightCount;
    const bool T = d.transparentPolygonCount > 0;
    const bool R = d.reflectivePolygonCount > 0 && d.useMaterials && d.computeReflections;
    const std::int32_t tiles = std::int32_t(grid.rows) * grid.columns;
    if (L > 0) {
      out.passKind = 2;
      out.steps = (L + 2 + (T ? L + 2 : 0) + (R ? L + 3 : 0)) * tiles;
    } else {
      out.passKind = 1;
      out.steps = ((T ? 1 : 0) + (R ? 3 : 0) + 2) * tiles;
    }
    out.tileRows = grid.rows, out.tileColumns = grid.columns;
    out.count = d.polygonCount;
    out.polygons = polygons;
    out.frames = frames;
  } catch (...) {
    d.tileRows = d.tileColumns = 0;
    if (!d.lightsPrepared) ReleaseLightRecords(d);
    FreeSceneBlock(polygons);
    FreeSceneBlock(frames);
    out = RenderSceneOut{};
    throw;
  }
  if (UserAbortRequested()) {
    ReleaseLightRecords(d);
    d.lightCount = d.lightRasterCount = d.reflectivePolygonCount = d.transparentPolygonCount = 0;
    d.materialPolygonCount = d.polygonCount = 0;
    d.tileRows = d.tileColumns = 0;
    FreeSceneBlock(out.polygons);
    FreeSceneBlock(out.frames);
    out = RenderSceneOut{};
  }
}

namespace {

// The bytes of a material's texture raster (four a pixel), 0 without
// texture levels.
double EstimateTextureBytes(std::int16_t index, TMaterialsHandler* materials) {
  MaterialRecord r{};
  if (!materials->MaterialsGetRecordByIndex(index, &r) || r.levelCount == 0) return 0;
  return 4.0 * (r.imageFrame.right - r.imageFrame.left) * (r.imageFrame.bottom - r.imageFrame.top);
}

// Fills entry `index` of the table: the material's record and id, and with
// both pictures a 32-bit raster holding them drawn into their frames.
void MakeRenderMaterialEntry(std::int16_t index, TMaterialsHandler* materials) {
  RenderMaterialEntry& e = gTable[std::size_t(index - 1)];
  MaterialRecord r{};
  tb::PicHandle texture, levels;
  if (!materials->MaterialsGetRecord(index, &r, &texture, &levels)) return;
  e.materialId = materials->MaterialsGetIdByIndex(index);
  if (!texture || !levels) {
    if (texture) tb::KillPicture(texture);
    if (levels) tb::KillPicture(levels);
    e.record = r;
    e.textureScale = 1.0f;
    return;
  }
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds = r.imageFrame;
  if (tb::NewGWorld(&world, 32, &bounds, tb::CTabHandle{}, nullptr, 136) != 0 || !world ||
      !tb::LockPixels(tb::GetGWorldPixMap(world))) {
    if (world) tb::DisposeGWorld(world);
    tb::KillPicture(texture);
    tb::KillPicture(levels);
    e.record = MaterialRecord{};
    e.textureScale = 0;
    return;
  }
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::Rect all = bounds;
  tb::ForeColor(tb::whiteColor);
  tb::PaintRect(&all);
  tb::ForeColor(tb::blackColor);
  tb::DrawPicture(texture, &r.textureFrame);
  tb::DrawPicture(levels, &r.levelsFrame);
  tb::SetGWorld(port, device);
  tb::KillPicture(texture);
  tb::KillPicture(levels);
  tb::UnlockPixels(tb::GetGWorldPixMap(world));
  e.record = r;
  // A frame without width gives no scale to divide by.
  e.textureScale = r.textureFrame.right > 0 ? r.horizontalSize / float(r.textureFrame.right) : 1.0f;
  e.raster = world;
  e.rows.assign(std::size_t(std::max<int>(r.levelSizes[0][2], 0) + 4), nullptr);
}

}  // namespace

bool LoadRenderTextures(TLayerG* list, fw::TObject* materials) {
  TMaterialsHandler* handler = MaterialsOf(materials);
  const std::int16_t count = MaterialCount(handler);
  // The used flags grow with the table, so every material index is marked.
  std::vector<bool> used(std::size_t(count) + 1, false);
  const auto MarkUsedMaterial = [&](tb::Handle e, TTool&) {
    if (IsLightSourceElement(e)) return;
    if (const Mesh3DFields* f = MeshFieldsOf(e); f && f->material > 1 && f->material <= count)
      used[std::size_t(f->material)] = true;
  };
  VisitSceneElements(list, false, MarkUsedMaterial);
  if (gTableExists) {
    // The table serves as long as it read every material the scene uses
    // now; an element that took another material (or a table that grew)
    // has the textures read again.
    bool complete = std::size_t(count) == gTable.size();
    for (std::size_t k = 2; complete && k < used.size(); ++k)
      complete = !used[k] || (k < gTableUses.size() && gTableUses[k]);
    if (complete) return true;
    FreeRenderTextures();
  }
  double need = double(count) * 360;
  for (std::int16_t k = 2; k <= count; ++k)
    if (used[std::size_t(k)]) need += EstimateTextureBytes(k, handler);
  if (double(FreeMemoryTotal()) < need) {
    AlertErrorFromList(kTextureMemoryMessage);
    return false;
  }
  gTable.assign(std::size_t(count), RenderMaterialEntry{});
  gTableExists = true;
  gTableUses = used;
  for (std::int16_t k = 2; k <= count; ++k)
    if (used[std::size_t(k)]) MakeRenderMaterialEntry(k, handler);
  return true;
}

void PrepareRenderTextures(fw::TObject*) {}

void LockRenderTextures() {
  gTexturesLocked = true;
  for (std::size_t k = 1; k < gTable.size(); ++k) {
    RenderMaterialEntry& e = gTable[k];
    if (!e.raster) continue;
    tb::PixMapHandle pm = tb::GetGWorldPixMap(e.raster);
    if (!tb::LockPixels(pm)) {
      tb::DisposeGWorld(e.raster);
      e.raster = nullptr;
      e.rows.clear();
      continue;
    }
    auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
    const std::int32_t rowBytes = tb::GetPixRowBytes(pm);
    const tb::Rect b = tb::GetPixBounds(pm);
    const std::int32_t height = b.bottom - b.top;
    for (std::size_t j = 0; j < e.rows.size(); ++j)
      e.rows[j] = std::int32_t(j) < height
                      ? reinterpret_cast<std::uint32_t*>(base + std::int64_t(j) * rowBytes)
                      : nullptr;
  }
}

void UnlockRenderTextures() {
  gTexturesLocked = false;
  for (std::size_t k = 1; k < gTable.size(); ++k)
    if (gTable[k].raster) tb::UnlockPixels(tb::GetGWorldPixMap(gTable[k].raster));
}

void ReleaseRenderPolygonBlock(tb::Handle& polygons) {
  if (!polygons) return;
  if (polygons == gPendingRecords.block) ForgetPendingRecords();
  FreeSceneBlock(gSparePolygons);
  gSparePolygons = std::exchange(polygons, tb::kNoHandle);
}

void FreeRenderTextures() {
  ReleaseSpareRasterWorlds();
  FreeSceneBlock(gSparePolygons);
  for (std::size_t k = 1; k < gTable.size(); ++k)
    if (gTable[k].raster) tb::DisposeGWorld(gTable[k].raster);
  gTable.clear();
  gTableUses.clear();
  gTableExists = false;
}
