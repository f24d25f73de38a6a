#include "render3d/renderer/raster_arrays.h"

#include <algorithm>
#include <cstring>

#include "core/progress.h"
#include "core/user_abort.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "render3d/renderer/colour_pass.h"
#include "render3d/renderer/effects.h"
#include "render3d/renderer/lighting.h"
#include "render3d/show3d.h"

namespace {

std::int32_t gLiveWorlds = 0;
std::int16_t gFailKind = 0;
std::int16_t gFailCode = 0;

// Worlds given back, kept for the next tile or render of the same size:
// a new world costs an allocation and two clears of megabytes, and every
// tile and render asks for the same few sizes again. The oldest spare goes
// when the pool is full.
constexpr std::size_t kSpareWorlds = 4;
struct SpareWorld {
  tb::GWorldPtr world;
  tb::Rect bounds;
  std::int16_t depth;
  RasterRows dirty;  // the rows that may differ from `clean`
  std::uint32_t clean;
};
std::vector<SpareWorld>& SpareWorlds() {
  static std::vector<SpareWorld> spares;
  return spares;
}

// A kept world of that size and depth, one already clear to `clean`
// first; `dirty` answers the rows that may differ from it (all of them
// for a world kept clear to another value).
tb::GWorldPtr TakeSpareWorld(const tb::Rect& rect, std::int16_t depth, std::uint32_t clean,
                             RasterRows& dirty) {
  std::vector<SpareWorld>& spares = SpareWorlds();
  auto taken = spares.end();
  for (auto it = spares.begin(); it != spares.end(); ++it)
    if (it->depth == depth && it->bounds == rect) {
      if (taken == spares.end()) taken = it;
      if (it->clean == clean) {
        taken = it;
        break;
      }
    }
  if (taken == spares.end()) return nullptr;
  const tb::GWorldPtr world = taken->world;
  dirty = taken->clean == clean ? taken->dirty : RasterRows{};
  spares.erase(taken);
  return world;
}

std::int16_t TakeOrMakeWorld(const tb::Rect& rect, tb::GWorldPtr& world, std::int16_t depth,
                             std::uint32_t clean, RasterRows& dirty) {
  dirty = RasterRows{};
  world = TakeSpareWorld(rect, depth, clean, dirty);
  if (world) {
    ++gLiveWorlds;
    if (!LockRasterWorldPixels(world)) return kPixelsNotLocked;
    return 0;
  }
  const std::int16_t err = tb::NewGWorld(&world, depth, &rect, tb::CTabHandle{}, nullptr, 136);
  if (err != 0 || !world) {
    world = nullptr;
    return err != 0 ? err : std::int16_t(-108);
  }
  ++gLiveWorlds;
  if (!LockRasterWorldPixels(world)) return kPixelsNotLocked;
  return 0;
}

// The row table of the world; the rows `dirty` are set to `value`.
template <typename Cell>
void FillRows(tb::GWorldPtr world, std::vector<Cell*>& rows, std::int32_t height, Cell value,
              const RasterRows& dirty) {
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
  const std::int32_t rowBytes = tb::GetPixRowBytes(pm) & 0x7FFF;
  const tb::Rect b = tb::GetPixBounds(pm);
  const std::int32_t width = b.right - b.left;
  rows.resize(std::size_t(height));
  for (std::int32_t i = 0; i < height; ++i)
    rows[std::size_t(i)] = reinterpret_cast<Cell*>(base + std::int64_t(i) * rowBytes);
  for (std::int32_t i = std::max(dirty.top, 0); i < std::min(dirty.bottom, height); ++i)
    std::fill(rows[std::size_t(i)], rows[std::size_t(i)] + width, value);
}

template <typename Cell>
std::uint32_t CellBits(Cell value) {
  std::uint32_t bits;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

RasterArrays::~RasterArrays() {
  pixelWorld = DisposeRasterWorld(pixelWorld, pixelDirty, CellBits(0u));
  ReleaseDepthWorld(*this);
}

void ReleaseDepthWorld(RasterArrays& arrays) {
  arrays.depthWorld =
      DisposeRasterWorld(arrays.depthWorld, arrays.depthDirty, CellBits(kNothingDrawnDepth));
}

std::int32_t LiveRasterWorlds() { return gLiveWorlds; }

void FailNextRasterWorld(std::int16_t kind, std::int16_t code) {
  gFailKind = kind;
  gFailCode = code;
}

bool LockRasterWorldPixels(tb::GWorldPtr world) {
  return world && tb::LockPixels(tb::GetGWorldPixMap(world));
}

void UnlockRasterWorldPixels(tb::GWorldPtr world) {
  if (world) tb::UnlockPixels(tb::GetGWorldPixMap(world));
}

std::int16_t NewRasterWorld(const tb::Rect& rect, tb::GWorldPtr& world, std::int16_t depth) {
  RasterRows dirty;
  return TakeOrMakeWorld(rect, world, depth, 0, dirty);
}

tb::GWorldPtr DisposeRasterWorld(tb::GWorldPtr world, RasterRows dirty, std::uint32_t clean) {
  if (!world) return nullptr;
  UnlockRasterWorldPixels(world);
  --gLiveWorlds;
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  std::vector<SpareWorld>& spares = SpareWorlds();
  if (spares.size() == kSpareWorlds) {
    tb::DisposeGWorld(spares.front().world);
    spares.erase(spares.begin());
  }
  const std::int16_t depth = tb::GetPixDepth(pm);
  spares.push_back({world, tb::GetPixBounds(pm), depth, depth == 32 ? dirty : RasterRows{}, clean});
  return nullptr;
}

void ReleaseSpareRasterWorlds() {
  for (const SpareWorld& s : SpareWorlds()) tb::DisposeGWorld(s.world);
  SpareWorlds().clear();
}

std::int32_t SpareRasterWorlds() { return std::int32_t(SpareWorlds().size()); }

std::int16_t CreateRasterArray(const tb::Rect& rect, RasterArrays& arrays, std::int16_t kind) {
  const tb::Rect grown{rect.top, rect.left, std::int16_t(rect.bottom + 4),
                       std::int16_t(rect.right + 4)};
  if (gFailKind == kind) {
    gFailKind = 0;
    return gFailCode;
  }
  tb::GWorldPtr& world = kind == 1 ? arrays.pixelWorld : arrays.depthWorld;
  RasterRows& dirty = kind == 1 ? arrays.pixelDirty : arrays.depthDirty;
  RasterRows stale;
  const std::int16_t err = TakeOrMakeWorld(
      grown, world, 32, kind == 1 ? CellBits(0u) : CellBits(kNothingDrawnDepth), stale);
  // Until told otherwise every row may be written.
  dirty = RasterRows{};
  if (err != 0) return err;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::PenNormal();
  const std::int32_t height = grown.bottom - grown.top;
  if (kind == 1) {
    FillRows<std::uint32_t>(world, arrays.pixelRows, height, 0u, stale);
  } else {
    FillRows<float>(world, arrays.depthRows, height, kNothingDrawnDepth, stale);
  }
  tb::SetGWorld(port, device);
  return 0;
}

void SanitizeItemBuffer(std::uint32_t* const* rows, std::int32_t H, std::int32_t W,
                        std::int32_t count, std::int16_t type) {
  if (type == 8) return;
  for (std::int32_t r = 0; r <= H; ++r) {
    std::uint32_t* row = rows[r];
    if (type == 3) {
      for (std::int32_t c = 0; c <= W; ++c)
        if (std::int32_t(row[c] & 0x00FFFFFF) > count) row[c] = 0;
    } else {
      // Negative values are above the count as unsigned ones.
      const std::uint32_t above = std::uint32_t(std::max(count, 0));
      // Every cell is stored again (a loop the compiler does side by side).
      for (std::int32_t c = 0; c <= W; ++c) row[c] = row[c] > above ? 0u : row[c];
    }
  }
}

std::int16_t RenderSceneToRasters(RasterArrays& out, const RenderDriverArgs& a, TShow3D& d) {
  out.pixelWorld = DisposeRasterWorld(out.pixelWorld, out.pixelDirty, CellBits(0u));
  ReleaseDepthWorld(out);
  out.pixelRows.clear();
  out.depthRows.clear();
  out.coloured = RasterRows{};
  out.outside = 0;
  const double nearD = a.useClipDistances ? a.nearDepth : 0.001;
  const std::int32_t W = a.tile.right - a.tile.left, H = a.tile.bottom - a.tile.top;
  ScanParams p;
  p.clip = {double(a.picture.top - a.tile.top), double(a.picture.left - a.tile.left),
            double(a.picture.bottom - a.tile.top), double(a.picture.right - a.tile.left)};
  p.tileTop = a.tile.top;
  p.tileLeft = a.tile.left;
  std::int16_t result = CreateRasterArray(a.tile, out, 1);
  if (result == 0) result = CreateRasterArray(a.tile, out, 2);
  if (result != 0) return result;
  // Without lights and effects, only the scan conversion and the colour
  // pass read records, each made as they reach it; every other pass reads
  // the records as they stand.
  const bool effects = d.reflectivePolygonCount != 0 || d.transparentPolygonCount != 0;
  if (a.renderType != 1 || effects || d.lightRecords) MakeRenderRecords(a.polygons, a.polygonCount);
  ProgressBegin(a.polygonCount, a.renderType == 3 ? 9 : 2, 0);
  p.polygonCount = a.polygonCount;
  p.polygons = a.polygons;
  p.renderType = a.renderType;
  p.display = &d;
  p.scale = a.scale;
  p.depthRows = out.depthRows.data();
  p.pixelRows = out.pixelRows.data();
  p.planes = a.planes;
  p.nearDepth = nearD;
  p.farDepth = a.farDepth;
  p.useClipDistances = a.useClipDistances;
  // Tiles taller than the crossing table are cut by it.
  p.clip.bottom = std::min(p.clip.bottom, double(kCrossingRows - 4));
  RasterRows drawn{0, 0};
  drawn.top = 1 << 30;
  p.writtenRows = &drawn;
  ScanConvertPolygons(p);
  p.writtenRows = nullptr;
  ProgressEnd(false);
  // Without lights and effects nothing but the scan conversion and the
  // colour pass writes the rasters: both stay as cleared outside the rows
  // drawn, which the caller that asked for it reads as the background.
  const bool narrowed = a.colourDrawnRowsOnly && a.renderType == 1 && !effects;
  RasterRows colourRows;
  if (narrowed) {
    drawn.top = std::max(drawn.top, 0);
    drawn.bottom = std::min(drawn.bottom, std::int32_t(out.pixelRows.size()));
    if (drawn.Empty()) drawn = {0, 0};
    out.pixelDirty = out.depthDirty = out.coloured = colourRows = drawn;
    out.outside = BackgroundPixel(d, a.renderType);
  }
  // The colour pass of a render without lights takes every value that names
  // no polygon as the background itself: the cells are not cleaned first.
  if (a.renderType != 1 || !gTexturesLocked)
    SanitizeItemBuffer(out.pixelRows.data(), H, W, a.polygonCount, a.renderType);
  if (result == 0 && !UserAbortRequested()) {
    tb::MaxBlock();
    result = ShadeRasters(out, a.tile, a.scale, a.polygonCount, a.polygons, a.renderType, d, 1,
                          nullptr, nullptr, colourRows);
  }
  if (a.renderType == 1 || a.renderType == 2) {
    EffectArgs e;
    e.tile = a.tile;
    e.polygonCount = a.polygonCount;
    e.polygons = a.polygons;
    e.scale = a.scale;
    e.renderType = a.renderType;
    e.nearDepth = nearD;
    e.farDepth = a.farDepth;
    e.useClipDistances = a.useClipDistances;
    if (result == 0 && d.useMaterials && d.reflectivePolygonCount != 0 && d.computeReflections)
      result = AddReflections(out, e, d);
    if (result == 0 && d.transparentPolygonCount != 0) {
      if (d.useMaterials && d.computeTransparency) {
        result = AddTransparency(out, e, d);
      } else {
        ProgressBegin(a.polygonCount, 15, 0);
        p.renderType = 8;
        p.planes = nullptr;
        ScanConvertPolygons(p);
        ProgressEnd(false);
      }
    }
  }
  return result;
}

std::int32_t SumRectHeights(const MirrorSet& mirrors, std::int32_t count) {
  std::int32_t rows = 0;
  for (std::int32_t i = 0; i < mirrors.Count(); ++i) {
    const tb::Rect& m = mirrors.rects[std::size_t(i)];
    const std::int32_t polygon = mirrors.polygons[std::size_t(i)];
    if (polygon >= 1 && polygon <= count && m.bottom >= m.top && m.right >= m.left)
      rows += m.bottom - m.top + 1;
  }
  return rows;
}

std::int16_t ShadeRasters(RasterArrays& r, const tb::Rect& tile, double scale, std::int32_t count,
                          RenderPolygon* polygons, std::int16_t type, TShow3D& d,
                          std::int16_t passKind, const MirrorSet* mirrors,
                          const std::vector<std::uint16_t>* weights, RasterRows rows) {
  if (type != 1 && type != 2) return 0;
  ColourPassArea area;
  area.tileTop = tile.top;
  area.tileLeft = tile.left;
  area.rect = {0, 0, std::int16_t(tile.bottom - tile.top + 1),
               std::int16_t(tile.right - tile.left + 1)};
  // The colour pass, over the tile or mirror by mirror.
  auto colour = [&] {
    if (!mirrors) {
      ResolveColoursInRects(polygons, count, r.pixelRows.data(), type, area, scale,
                            r.depthRows.data(), d, passKind);
      return;
    }
    ProgressBegin(SumRectHeights(*mirrors, count), kColouringMirrorsMessage, 0);
    for (std::int32_t i = 0; i < mirrors->Count() && !UserAbortRequested(); ++i) {
      const tb::Rect& m = mirrors->rects[std::size_t(i)];
      const std::int32_t polygon = mirrors->polygons[std::size_t(i)];
      if (polygon < 1 || polygon > count || m.bottom < m.top || m.right < m.left) continue;
      MirrorCameraInPolygon(polygons, polygon, d);
      ColourPassArea part = area;
      part.rect = {m.top, m.left, std::int16_t(m.bottom + 1), std::int16_t(m.right + 1)};
      ResolvePolygonColours(polygons, count, r.pixelRows.data(), type, part, scale,
                            r.depthRows.data(), d, mirrors->maskRows.data(), std::uint32_t(i + 1));
      RestoreMirroredCamera(d);
    }
    ProgressEnd(false);
  };
  if (type == 1) {
    area.rect.top =
        std::int16_t(std::clamp<std::int32_t>(rows.top, area.rect.top, area.rect.bottom));
    area.rect.bottom =
        std::int16_t(std::clamp<std::int32_t>(rows.bottom, area.rect.top, area.rect.bottom));
    colour();
    return 0;
  }
  const std::int32_t W = tile.right - tile.left, H = tile.bottom - tile.top;
  LightMaps maps;
  maps.stride = W + 4;
  maps.light.assign(std::size_t(W + 4) * std::size_t(H + 4), 0);
  maps.brightness.assign(maps.light.size(), 0);
  std::int16_t result = 0;
  if (!UserAbortRequested())
    result = ApplyAllLights(r, tile, scale, count, polygons, d, maps, mirrors, passKind);
  if (result == 0 && !UserAbortRequested()) colour();
  if (result == 0 && !UserAbortRequested()) CombineLightMaps(r, maps, d, W, H, weights);
  return result;
}
