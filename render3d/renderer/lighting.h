// Lighting of a tile with light records: the light map (the light reaching
// each pixel, 0 to 32000) and the brightness map (the highlights) are
// summed over every light, each light's rasters deciding which pixels it
// reaches through a 5 x 5 shadow filter; after the colour pass every
// coloured pixel is scaled by its light (against the exposure fixed by the
// first tile) and its highlight added.
#pragma once

#include <cstdint>
#include <vector>

#include "render3d/renderer/lights.h"
#include "render3d/renderer/raster_arrays.h"

struct LightMaps {
  std::int32_t stride = 0;
  std::vector<std::uint16_t> light;
  std::vector<std::uint16_t> brightness;
  std::uint16_t& Light(std::int32_t r, std::int32_t c) {
    return light[std::size_t(r) * std::size_t(stride) + std::size_t(c)];
  }
  std::uint16_t& Bright(std::int32_t r, std::int32_t c) {
    return brightness[std::size_t(r) * std::size_t(stride) + std::size_t(c)];
  }
};

// Run messages of the lighting steps (string list 230).
inline constexpr std::int16_t kLightingPictureMessage = 8;
inline constexpr std::int16_t kLightingMirrorsMessage = 18;
inline constexpr std::int16_t kLightingSeeThroughMessage = 21;

// The light maps of the tile from every light, one progress step per light;
// a file error is answered. With mirrors each mirror's pixels are lit inside
// its rectangle with the camera mirrored in its polygon; pass kind 2 is the
// see-through pass.
std::int16_t ApplyAllLights(RasterArrays& rasters, const tb::Rect& tile, double scale,
                            std::int32_t count, RenderPolygon* polygons, TShow3D& display,
                            LightMaps& maps, const MirrorSet* mirrors = nullptr,
                            std::int16_t passKind = 1);
// The shadow factor (0..1) of polygon J at light-raster position (x, y).
double ShadowFactor(const LightRaster& raster, std::int32_t width, std::int32_t height, double x,
                    double y, std::int32_t J, const RenderPolygon& polygon);
// Fixes the exposure when it is 0, then applies both maps to the pixels.
void CombineLightMaps(RasterArrays& rasters, LightMaps& maps, TShow3D& display, std::int32_t width,
                      std::int32_t height, const std::vector<std::uint16_t>* weights = nullptr);
