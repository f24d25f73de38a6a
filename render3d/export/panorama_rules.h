// The fixed rules of the standard-view rendering and of the panorama: the
// depth limits of a standard view from the drawing space's two depths, the
// panorama's strip geometry and lens, the resolution a panorama renders at,
// and the quarter turn that stands a rendered strip on its side.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/quickdraw/qd_types.h"

namespace render3d {

inline constexpr std::int32_t kPanoramaHeight = 768;
inline constexpr std::int32_t kPanoramaAround = 2496;
inline constexpr std::int32_t kPanoramaStrips = 78;
inline constexpr std::int32_t kPanoramaStripWidth = 32;
inline constexpr double kPanoramaStripDegrees = 4.6154;

// The strip render rectangle: (0, 0, 768, 32) grown by 2 on each side and
// centred on the origin.
inline constexpr tb::Rect kPanoramaStripRect{-387, -19, 385, 17};
// The exposure preview rectangle and its lens.
inline constexpr tb::Rect kPanoramaPreviewRect{-35, -63, 36, 63};
inline constexpr double kPanoramaPreviewLens = 63.0;

// 32 / tan(4.6154 degrees).
double PanoramaLens();

struct StandardViewDepths {
  double nearDepth = 0;
  double farDepth = 0;
};
// The depth limits of standard view `type` (1..6) from the drawing space's
// two depths: each times the view's sign, near and far taken in the order
// the view's sign gives (a negative sign keeps the order). Types outside
// 1..6 answer the depths as they are.
StandardViewDepths StandardViewDepthLimits(std::int16_t type, double first, double second);

struct PanoramaQuality {
  std::int16_t resolution = 72;
  std::int16_t antiAliasing = 1;
};
// A higher chosen resolution becomes anti-aliasing of a 72-dpi panorama:
// over 72 up to 144 at least 2, over 144 at least 4.
PanoramaQuality PanoramaRenderQuality(std::int16_t resolution, std::int16_t antiAliasing);

// Turns a strip of `width` x `height` pixels (rows top to bottom) a quarter
// turn: out[width - 1 - j][i] = in[i][j], so the strip's rightmost column
// becomes the top row. The result is `height` wide and `width` high.
std::vector<std::uint32_t> RotateStripPixels(const std::vector<std::uint32_t>& in,
                                             std::int32_t width, std::int32_t height);

// The top row of strip k (1..78) in the rotated panorama: the first strip
// (azimuth 0) at the bottom.
std::int32_t RotatedStripTop(std::int32_t k);

// The default name offered for a document's panorama: its name without
// the extension, then "_QTVR.mov".
std::string PanoramaDefaultName(const std::string& documentName);
// The chosen name without its extension, with ".mov".
std::filesystem::path PanoramaMovieName(const std::filesystem::path& chosen);
// The cylindrical image written beside the movie: the movie's name with
// ".png" in place of ".mov".
std::filesystem::path PanoramaImageName(const std::filesystem::path& movie);
// The temporary panorama movie: the movie's name with its last character
// replaced by '@' when it is 't' and by 't' otherwise.
std::filesystem::path PanoramaTemporaryName(const std::filesystem::path& movie);
// True when the name contains ".pic" (any case): only the rotated-strip
// picture is written, no movie.
bool IsPicFileName(const std::string& name);

// Writes the cylindrical panorama image as a PNG of 2496 x 768 pixels:
// strip k (1..78, each 32 wide and 768 high, 0xAARRGGBB words, rows top to
// bottom) at columns (k - 1) x 32. Written beside `path` and renamed into
// place when complete. Answers 0, -50 for strips of the wrong count or
// size, or the writer's error (nothing left at `path` then).
std::int16_t WritePanoramaImage(const std::filesystem::path& path,
                                const std::vector<std::vector<std::uint32_t>>& strips);

}  // namespace render3d
