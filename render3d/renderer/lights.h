// The lights of a shaded rendering and their shadow rasters. Each light
// (a light-source element or the sun) gets a LightRecord with its own
// camera: one raster for a spot light or the sun, up to six (down, up and
// four horizontal ways) for a light with a single point. Before the
// picture, RenderShadowRasters renders every raster as an item buffer with
// polygon planes and writes it to the light's temporary file, which the
// lighting pass reads back one light at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "render3d/renderer/render_scene.h"
#include "render3d/renderer/scan_fill.h"
#include "render3d/show3d.h"

// What the renderer reads of a light-source element: first point (the
// position), second point (the target), power, cone angle, raster count
// and the three attenuation values.
struct LightSourceFields {
  std::int32_t pointCount = 1;
  double position[3] = {0, 0, 0};
  double target[3] = {0, 0, 0};
  std::int32_t power = 100;
  std::int32_t coneAngle = 90;
  std::int16_t rasterCount = 6;
  float attenuation[3] = {1, 0, 0};
};
// Reads the fields of a light-source element (light_element.h); false for
// any other element or a light block of the wrong size.
bool ReadLightSource(tb::Handle element, LightSourceFields& fields);

inline constexpr std::int16_t kElementLight = 4;
inline constexpr std::int16_t kSunLight = 5;

LightRecord* LightRecords(TShow3D& display);
// Adds one record (the sun without an element); raises file errors.
void AddLightRecord(TShow3D& display, tb::Handle element);
void DirectionToAngles(double& azimuth, double& elevation, double a, double b, double c);
void ComputeLightCamera(TShow3D& display, const LightSourceFields* element, tb::Rect& rect,
                        float& lens, double azimuth, double elevation, double position[3],
                        std::int32_t rasterCount);
// Smallest first, smallest second, largest first, largest second
// coordinate of the 3D elements on the display's view plane.
bool SceneExtentOnViewPlane(TShow3D& display, double extent[4]);
// Renders and files every light's rasters; failures release the records,
// restore the camera and pass on.
bool RenderShadowRasters(TShow3D& display, std::int32_t polygonCount, RenderPolygon* polygons);
// The raster count of the light-source elements of the list.
std::int32_t CountLightRasters(TLayerG* list);

// One raster of a light read back from its file.
struct LightRaster {
  std::vector<std::uint32_t> items;  // (height + 4) x (width + 4)
  std::int32_t stride = 0;
  std::vector<PolygonPlane> planes;
  std::uint32_t Item(std::int32_t row, std::int32_t column) const {
    return items[std::size_t(row) * std::size_t(stride) + std::size_t(column)];
  }
};
// Reads the rasters of light `index` (0-based); a file error is answered.
std::int16_t ReadLightRasters(TShow3D& display, std::int32_t index, std::vector<LightRaster>& out);
