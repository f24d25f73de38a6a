// The render scene of a shaded rendering: one RenderPolygon per loop (a face
// or a hole) of every 3D element of the display's list, the texture frames
// handed out to textured polygons, and the render material table with one
// texture raster per used material. The scene builder also plans how many
// tiles the picture is cut into so that the rasters fit in memory, checks
// the free room for the light rasters and counts the progress steps.
//
// Callers run, in order: LoadRenderTextures, BuildRenderScene, the light
// rasters, PrepareRenderTextures, LockRenderTextures, the tiles,
// UnlockRenderTextures, and FreeRenderTextures when the scene changes (it
// also lets go of the blocks and raster worlds kept for the next render).
// Records of one element are consecutive, in its loop order; after the
// build every polygon without transparency comes before the others.
//
// A polygon's normal, shade level and shaded colour are made when a pass
// first needs them (PolygonShading): most polygons of a large scene end up
// hidden or cover no pixel. The build leaves them at kShadingPending.
//
// The build writes only the first record of each element: the others are
// made from it when a pass first reads them (RenderRecords), which for most
// of a large scene is never. The scan conversion and the colour pass make
// the records they reach; the light, shadow, mirror and see-through passes
// make them all first (MakeRenderRecords), and so does a caller that reads
// or changes the records itself after the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "attributes/material_library.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/qd_types.h"
#include "tools/mesh_element.h"

class TShow3D;
class TLayerG;
namespace fw {
class TObject;
}

#pragma pack(push, 2)
struct RenderPolygon {
  std::uint32_t shadowMark = 0;  // scratch of the light and mirror passes
  std::int16_t material = 1;     // 1-based into the render material table
  std::int16_t loopCount = 0;    // loops of the owning element
  std::uint32_t fullColour = 0;
  std::uint32_t shadedColour = 0;
  std::int16_t shadeLevel = 0;    // shading factor x 255, kShadingPending until made
  std::uint32_t elementId = 0;    // the owning element's handle
  std::int16_t loopIndex = 0;     // 1-based within the element
  std::int32_t textureFrame = 0;  // 1-based entry of the display's frames, 0 none
  std::uint8_t highlightStrength = 0;
  std::uint8_t highlightExponent = 0;
  std::uint8_t reflection = 0;
  std::uint8_t transparency = 0;
  float centre[3] = {0, 0, 0};
  float radius = 0;
  float normal[3] = {0, 0, 0};
};

// Texture origin and axes of one textured polygon, in camera space
// (vertical, horizontal, depth).
struct TextureFrame {
  float origin[3];
  float u[3];
  float v[3];
};
#pragma pack(pop)
static_assert(sizeof(RenderPolygon) == 60);
static_assert(offsetof(RenderPolygon, elementId) == 18 &&
              offsetof(RenderPolygon, textureFrame) == 24 &&
              offsetof(RenderPolygon, transparency) == 31 && offsetof(RenderPolygon, normal) == 48);
static_assert(sizeof(TextureFrame) == 36);

inline constexpr std::int32_t kRenderPolygonSize = 60;
// The shade level of a record whose normal, shade level and shaded colour
// are not made yet.
inline constexpr std::int16_t kShadingPending = -1;
// Message items of 'STR#' 162.
inline constexpr std::int16_t kRenderMemoryMessage = 38;
inline constexpr std::int16_t kRenderDiskMessage = 39;
inline constexpr std::int16_t kTextureMemoryMessage = 93;

struct RenderMaterialEntry {
  tb::GWorldPtr raster = nullptr;  // the two pictures; none without texture
  MaterialRecord record{};
  float textureScale = 1.0f;
  std::int32_t materialId = 0;
  std::vector<std::uint32_t*> rows;  // level-0 height + 4 row addresses
};

// The render material table: entry 1 (index 0) stands for no material.
std::vector<RenderMaterialEntry>& RenderMaterialTable();
bool RenderMaterialTableExists();
// Set by LockRenderTextures; the colour pass does nothing while clear.
extern bool gTexturesLocked;

// What BuildRenderScene hands out.
struct RenderSceneOut {
  tb::Handle polygons;  // RenderPolygon records (count + 4 of room)
  tb::Handle frames;    // TextureFrame entries
  std::int32_t steps = 0;
  std::int32_t count = 0;
  std::int16_t tileRows = 0;
  std::int16_t tileColumns = 0;
  std::int16_t passKind = 0;  // 1 without light records, 2 with
};

// Builds the scene of the display's list. `rect` (centred on the origin)
// and `scale` are multiplied by antiAliasing x resolution / 72. Failures
// free the blocks and pass on; a cancel leaves an empty scene.
void BuildRenderScene(TShow3D& display, tb::Rect& rect, RenderSceneOut& out, double& scale);
// Gives the polygon block of a finished render back (none afterwards); the
// next build takes it again instead of a new one.
void ReleaseRenderPolygonBlock(tb::Handle& polygons);
bool LoadRenderTextures(TLayerG* list, fw::TObject* materials);
void PrepareRenderTextures(fw::TObject* materials);
void LockRenderTextures();
void UnlockRenderTextures();
void FreeRenderTextures();
// Entry `index` (1-based) of the render material table, none outside it.
const MaterialRecord* RenderMaterialRecord(std::int16_t index);
const RenderMaterialEntry* RenderMaterialEntryAt(std::int16_t index);

// The tile grid (rows, columns) for a rectangle of H x W render pixels;
// 0/0 when the rasters do not fit (alert 38 when memory is short).
struct TileGrid {
  std::int16_t rows = 0;
  std::int16_t columns = 0;
};
TileGrid PlanRenderTiles(TShow3D& display, std::int32_t polygonCount, std::int32_t lightCount,
                         const tb::Rect& rect);
// Whether the volume of temporary files holds `bytes` more (alert 39 if
// not).
bool CheckTempDiskSpace(TShow3D& display, double bytes);

// Memory figures the planner reads (bytes); tests replace them.
struct RenderMemoryFigures {
  double freeTotal = 0;
  double available = 0;
};
using RenderMemoryProbe = RenderMemoryFigures (*)();
RenderMemoryProbe SetRenderMemoryProbe(RenderMemoryProbe probe);
// Block size and free blocks of the volume of temporary files.
struct TempVolumeFigures {
  double blockSize = 4096;
  double freeBlocks = 0;
};
using TempVolumeProbe = TempVolumeFigures (*)();
TempVolumeProbe SetTempVolumeProbe(TempVolumeProbe probe);

// The unit normal of loop `loop` (1-based) of a mesh, Newell's way.
void FaceNormal(double normal[3], std::int32_t loop, const struct MeshLists& mesh);
// Whether every index of a mesh names one of its vertices.
bool MeshIndicesNameVertices(const struct MeshLists& mesh);

inline tb::Handle ElementOf(const RenderPolygon& p) { return tb::Handle(p.elementId); }

// Makes the normal, shade level and shaded colour of the polygons a pass
// reads, each once: the face's normal towards the display's sun direction,
// with its ambient light, shades the element's colour. The mesh and colour
// of every element met are kept at hand (reading a mesh's lists measures
// the whole mesh); the elements must not change while it is in use.
class PolygonShading {
 public:
  explicit PolygonShading(const TShow3D& display);
  void Make(RenderPolygon& p) {
    if (p.shadeLevel == kShadingPending) MakeNow(p);
  }
  // Make for polygons list[0..count) of `polygons`, their records made
  // first where they are not yet.
  void MakeAll(RenderPolygon* polygons, const std::uint32_t* list, std::size_t count);

 private:
  struct Element {
    bool meshRead = false;
    MeshLists mesh;
    tb::RGBColor colour{};
  };
  void MakeNow(RenderPolygon& p);
  const Element& EntryOf(tb::Handle element);
  // The sums of the normal of loop `loop` when it is a triangle whose
  // indices name vertices of the element's mesh.
  static bool TriangleSums(const Element& e, std::int32_t loop, double s[3]);
  void Finish(RenderPolygon& p, const double s[3], const tb::RGBColor& colour);
  double sun_[3];
  double ambient_;
  // The element of the last polygon made, and the ones met before.
  tb::Handle last_;
  const Element* lastEntry_ = nullptr;
  std::unordered_map<std::uint32_t, Element> elements_;
};

// The records of the last build still to be made: each element's first
// record is written by the build, the others are copies of it with their
// own loop index and nothing made yet.
struct PendingRecords {
  tb::Handle block;
  RenderPolygon* base = nullptr;
  std::int32_t count = 0;
  std::vector<std::uint8_t> made;    // per record
  std::vector<std::int32_t> starts;  // each element's first record, ascending
  // The records [elementFirst, elementEnd) of the element last met: passes
  // read an element's records one after the other.
  std::int32_t elementFirst = 0;
  std::int32_t elementEnd = 0;
  void Make(std::int32_t index);
};

// The records of the last build not made yet (no block once all are made).
extern PendingRecords gPendingRecords;
// The pending records when `polygons` are the last build's live block.
PendingRecords* PendingRecordsOf(RenderPolygon* polygons);

// The records of one block as a pass reads them: each is made on its first
// read when the block is the last build's and the record is not made yet.
class RenderRecords {
 public:
  explicit RenderRecords(RenderPolygon* polygons) : base_(polygons) {
    if (polygons && polygons == gPendingRecords.base) pending_ = PendingRecordsOf(polygons);
  }
  RenderPolygon& At(std::int32_t index) {  // 0-based
    if (pending_ && index < pending_->count && !pending_->made[std::size_t(index)])
      pending_->Make(index);
    return base_[index];
  }

 private:
  RenderPolygon* base_;
  PendingRecords* pending_ = nullptr;
};

// Makes every record of the block not made yet (of the first `count`).
void MakeRenderRecords(RenderPolygon* polygons, std::int32_t count);

inline RenderPolygon* PolygonsOf(tb::Handle block) {
  return reinterpret_cast<RenderPolygon*>(tb::Deref(block));
}
