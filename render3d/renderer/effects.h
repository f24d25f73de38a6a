// Reflections and transparency of a lit tile. The reflection pass finds the
// mirrors (polygons with a reflection above 1) seen in the tile, renders
// the scene again for each with the camera mirrored in its plane, inside
// the mirror's own pixels, shades those images and blends them in by the
// reflection value. The transparency pass tints the picture behind every
// see-through polygon, shades the see-through polygons themselves and adds
// their colours. Both park the finished picture (and the depths) in a
// temporary file while they reuse the tile's rasters; a parked raster that
// comes back with another size is an error, not a picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files/file_spec.h"
#include "render3d/renderer/raster_arrays.h"

inline constexpr std::int16_t kRasterSizeMismatch = -39;

// Run messages of the mirror steps (string list 230).
inline constexpr std::int16_t kRenderingMirrorsMessage = 16;
inline constexpr std::int16_t kColouringMirrorsMessage = 17;
inline constexpr std::int16_t kFindingMirrorsMessage = 19;

struct EffectArgs {
  tb::Rect tile{};
  std::int32_t polygonCount = 0;
  RenderPolygon* polygons = nullptr;
  double scale = 1;
  std::int16_t renderType = 1;
  double nearDepth = 0.001;
  double farDepth = 0.001;
  bool useClipDistances = false;
};

std::int16_t AddReflections(RasterArrays& rasters, const EffectArgs& args, TShow3D& display);
std::int16_t AddTransparency(RasterArrays& rasters, const EffectArgs& args, TShow3D& display);

// Mirrors the display's camera in polygon `index` (1-based; 0 only saves
// the camera); RestoreMirroredCamera puts the saved camera back.
void MirrorCameraInPolygon(RenderPolygon* polygons, std::int32_t index, TShow3D& display);
void RestoreMirroredCamera(TShow3D& display);
void ReflectVector(double v[3], const double n[3]);
// The first vertex of the polygon's loop.
bool PolygonFirstVertex(const RenderPolygon& polygon, double out[3]);

// The temporary file of one pass ("RefexTempBuff" and a unique name).
class ReflectionTempFile {
 public:
  ReflectionTempFile();
  ~ReflectionTempFile();  // closes and deletes the file
  ReflectionTempFile(const ReflectionTempFile&) = delete;
  ReflectionTempFile& operator=(const ReflectionTempFile&) = delete;
  std::int16_t Error() const { return error_; }
  // One record: the byte count, then `rows` rows of `width` cells.
  template <typename Cell>
  std::int16_t Save(const std::vector<Cell*>& rows, std::int32_t width, std::int32_t height);
  // Reads the next record (from the start when asked) into the rows; a
  // record of another byte count is refused with kRasterSizeMismatch.
  template <typename Cell>
  std::int16_t Load(const std::vector<Cell*>& rows, std::int32_t width, std::int32_t height,
                    bool fromStart);
  std::int16_t Reference() const { return ref_; }

 private:
  std::int16_t ref_ = 0;
  std::int16_t error_ = 0;
  tb::FSSpec spec_;
};
