// Scan conversion of the render scene into a tile's item buffer and depth
// raster. Element by element: whole elements are culled by their bounding
// sphere, the mesh is taken into camera space once and projected, faces
// that cross the clip distances are cut, each face loop is clipped to the
// picture, turned into per-row crossings and the spans between crossings
// are written with a depth test that depends on the render type.
//
// Limits: a tile is at most 1500 rows high and a row holds at most 63
// crossings of one face (further crossings are dropped); an element of
// more than 31999 vertices is skipped and noted once. The crossing table
// and counts are process-wide: one scan conversion at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "render3d/display/camera_clip.h"
#include "render3d/renderer/render_scene.h"

class TShow3D;

inline constexpr std::int32_t kCrossingRows = 1500;
inline constexpr std::int32_t kCrossingsPerRow = 64;  // entry 0 unused
inline constexpr std::int32_t kMaxSceneVertices = 31999;
inline constexpr float kNothingDrawnDepth = 1.0e8f;
inline constexpr float kSectionCapDepth = -1.0e8f;

// Rows [top, bottom) of a raster; the whole raster unless narrowed.
struct RasterRows {
  std::int32_t top = 0;
  std::int32_t bottom = 1 << 30;
  bool Empty() const { return bottom <= top; }
  // Widened to hold rows first..last.
  void Add(std::int32_t first, std::int32_t last) {
    if (first < top) top = first;
    if (last + 1 > bottom) bottom = last + 1;
  }
};

// One plane per polygon: depth = -(a row + b column + c).
struct PolygonPlane {
  float a = 0, b = 0, c = 0;
};

struct ScanParams {
  std::int16_t tileTop = 0;  // tile origin in picture coordinates
  std::int16_t tileLeft = 0;
  std::int32_t polygonCount = 0;
  RenderPolygon* polygons = nullptr;
  std::int16_t renderType = 1;
  TShow3D* display = nullptr;
  double scale = 1;  // pixels per unit in parallel projection
  ::ClipRect clip;   // tile coordinates
  float* const* depthRows = nullptr;
  std::uint32_t* const* pixelRows = nullptr;
  std::vector<PolygonPlane>* planes = nullptr;
  double nearDepth = 0.001;
  double farDepth = 0.001;
  bool useClipDistances = false;
  std::int32_t excluded = 0;
  float* const* maskDepthRows = nullptr;
  std::uint32_t* const* maskIdRows = nullptr;
  std::int16_t maskId = 0;
  std::int16_t facing = 1;
  // When given, widened to the rows whose cells the conversion may have
  // written (start it empty).
  RasterRows* writtenRows = nullptr;
};

void ScanConvertPolygons(const ScanParams& p);

// The focal factor of the renderer: lens x antiAliasing x resolution / 72.
double RenderFocalFactor(const TShow3D& d);

// The crossing table and counts (tests read them).
struct Crossing {
  float column;
  float depth;
};
std::int16_t* CrossingCounts();
Crossing (*CrossingTable())[kCrossingsPerRow];
// Adds a closed screen polygon's crossings; the trackers follow its rows.
void AddPolygonCrossings(std::vector<ScreenVertex>& polygon, double& largestRow,
                         double& smallestRow, const ::ClipRect& clip, std::int32_t index,
                         std::vector<PolygonPlane>* planes);
// Fills the rows first..last between their crossings by write mode.
void FillSpans(std::int32_t first, std::int32_t last, std::int32_t item, const ScanParams& p,
               std::int16_t writeMode);
// How often an element was skipped for its size since start-up.
std::int32_t OversizedElementsSkipped();
