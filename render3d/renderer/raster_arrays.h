// The rasters of one render and the render driver. A tile of W x H pixels
// gets a 32-bit pixel world (first the item buffer: the low 24 bits hold
// the 1-based polygon index, 0 the background; the top byte is the shadow
// density of the light-raster pass) and a depth world of f32 cells
// (smaller is nearer; 1.0e8 nothing drawn, -1.0e8 a section cap), both
// with four spare rows and columns, reached through row tables.
// RenderSceneToRasters runs the scan conversion, the clean-up, the
// lighting and the effect passes in order; the caller owns the rasters,
// also after a failure.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/quickdraw/gworld.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/renderer/scan_fill.h"

class TShow3D;

inline constexpr std::int16_t kPixelsNotLocked = -1000;

struct RasterArrays {
  tb::GWorldPtr pixelWorld = nullptr;
  tb::GWorldPtr depthWorld = nullptr;
  std::vector<std::uint32_t*> pixelRows;
  std::vector<float*> depthRows;
  // The rows of each world that may differ from its cleared value (0,
  // kNothingDrawnDepth); the worlds are given back with them, so that the
  // next render clears only those.
  RasterRows pixelDirty;
  RasterRows depthDirty;
  // The rows the colour pass worked; the pixels of the other rows are
  // `outside` (the background) though their cells were left as cleared.
  RasterRows coloured;
  std::uint32_t outside = 0;
  RasterArrays() = default;
  RasterArrays(const RasterArrays&) = delete;
  RasterArrays& operator=(const RasterArrays&) = delete;
  ~RasterArrays();
};

struct RenderDriverArgs {
  tb::Rect tile{};     // picture coordinates
  tb::Rect picture{};  // the callers pass the tile again
  double scale = 1;
  std::int32_t polygonCount = 0;
  RenderPolygon* polygons = nullptr;
  std::int16_t renderType = 1;
  std::vector<PolygonPlane>* planes = nullptr;
  double nearDepth = 0.001;
  double farDepth = 0.001;
  bool useClipDistances = false;
  // A render without lights or effects colours only the rows the scene was
  // drawn into (see RasterArrays::coloured); the caller reads the others as
  // the background.
  bool colourDrawnRowsOnly = false;
};

std::int16_t RenderSceneToRasters(RasterArrays& out, const RenderDriverArgs& args,
                                  TShow3D& display);
// Gives the depth world back before the rasters go (with its written rows).
void ReleaseDepthWorld(RasterArrays& arrays);

// kind 1 the pixel world (cleared to 0), kind 2 the depth world (1.0e8).
std::int16_t CreateRasterArray(const tb::Rect& rect, RasterArrays& arrays, std::int16_t kind);
std::int16_t NewRasterWorld(const tb::Rect& rect, tb::GWorldPtr& world, std::int16_t depth);
// Unlocks the world and gives it back; answers none so the caller can
// clear its variable. A few given-back worlds are kept for the next
// request of the same size and depth (whose pixels the caller sets).
// A world given back with the rows `dirty` says the others hold `clean`
// in every cell (32-bit worlds); the kept world is then cleared to that
// value only in those rows when the next raster of that value takes it.
tb::GWorldPtr DisposeRasterWorld(tb::GWorldPtr world, RasterRows dirty = {},
                                 std::uint32_t clean = 0);
// Disposes the kept worlds (when the scene changes and at the end); how
// many are kept now.
void ReleaseSpareRasterWorlds();
std::int32_t SpareRasterWorlds();
bool LockRasterWorldPixels(tb::GWorldPtr world);
void UnlockRasterWorldPixels(tb::GWorldPtr world);
void SanitizeItemBuffer(std::uint32_t* const* pixelRows, std::int32_t height, std::int32_t width,
                        std::int32_t polygonCount, std::int16_t renderType);
// Raster worlds alive now.
std::int32_t LiveRasterWorlds();
// Tests make a world fail: the next creation of this kind (1 pixel, 2
// depth) answers `code`.
void FailNextRasterWorld(std::int16_t kind, std::int16_t code);

// The mirrors of a tile for the shading of their images: a mask (one cell
// per pixel, the mirror's number or 0) with its rows, and per mirror its
// rectangle (tile coordinates) and polygon index (1-based, 0 none).
struct MirrorSet {
  std::vector<std::uint32_t*> maskRows;
  std::vector<tb::Rect> rects;
  std::vector<std::int32_t> polygons;
  std::int32_t Count() const { return std::int32_t(rects.size()); }
};
// The rows the mirror steps work: the heights (inclusive rows) of the
// non-empty rectangles of mirrors whose polygon is one of the `count`.
std::int32_t SumRectHeights(const MirrorSet& mirrors, std::int32_t count);

// Turns a tile's item buffer into colours (render type 1: the colour pass;
// type 2 adds the lights). With mirrors every mirror's pixels are coloured
// and lit with the camera mirrored in its polygon; with colour weights (one
// per pixel, rows of width + 4) a pixel's light is weighted by
// (255 - weight) / 255 and pixels of weight 0 keep their colour.
// The colour pass of render type 1 works only the tile rows `rows`.
std::int16_t ShadeRasters(RasterArrays& rasters, const tb::Rect& tile, double scale,
                          std::int32_t polygonCount, RenderPolygon* polygons,
                          std::int16_t renderType, TShow3D& display, std::int16_t passKind,
                          const MirrorSet* mirrors = nullptr,
                          const std::vector<std::uint16_t>* weights = nullptr,
                          RasterRows rows = {});
