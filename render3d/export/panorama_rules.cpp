#include "render3d/export/panorama_rules.h"

#include <cmath>
#include <numbers>

#include "render3d/show3d.h"

namespace render3d {

double PanoramaLens() {
  return kPanoramaStripWidth / std::tan(kPanoramaStripDegrees * std::numbers::pi / 180.0);
}

StandardViewDepths StandardViewDepthLimits(std::int16_t type, double first, double second) {
  if (type < 1 || type > 6) return {first, second};
  const double sign = StandardViewSign(type);
  if (sign < 0) return {first * sign, second * sign};
  return {second * sign, first * sign};
}

PanoramaQuality PanoramaRenderQuality(std::int16_t resolution, std::int16_t antiAliasing) {
  PanoramaQuality q{72, antiAliasing};
  if (resolution > 72 && resolution <= 144 && antiAliasing < 2) q.antiAliasing = 2;
  if (resolution > 144 && antiAliasing < 4) q.antiAliasing = 4;
  return q;
}

std::vector<std::uint32_t> RotateStripPixels(const std::vector<std::uint32_t>& in,
                                             std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0 || in.size() != std::size_t(width) * std::size_t(height)) return {};
  // Out is `height` wide and `width` high.
  std::vector<std::uint32_t> out(in.size());
  for (std::int32_t i = 0; i < height; ++i)
    for (std::int32_t j = 0; j < width; ++j)
      out[std::size_t(width - 1 - j) * std::size_t(height) + std::size_t(i)] =
          in[std::size_t(i) * std::size_t(width) + std::size_t(j)];
  return out;
}

std::int32_t RotatedStripTop(std::int32_t k) { return (kPanoramaStrips - k) * kPanoramaStripWidth; }

}  // namespace render3d
