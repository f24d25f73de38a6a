// The panorama export: the display renders a full turn around its eye in
// 78 strips of 32 x 768 pixels (a lens of 32 / tan(4.6154 degrees), the
// scene built once, the exposure fixed by four previews or by the first
// strip), each strip goes to a capture file at once, the strips are read
// back and stood on their side into a second capture file, and the
// panorama movie is written from that file (see qtvr_movie.h), with the
// cylindrical image "<name>.png" beside it. The display's lens, angles,
// resolution, anti-aliasing and render mode come back on every way out;
// both capture files are deleted whatever the outcome.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/quickdraw/qd_types.h"

class TShow3D;

inline constexpr std::int16_t kPanoramaStringsList = 230;
inline constexpr std::int16_t kPanoramaRenderingMessage = 2;
inline constexpr std::int16_t kPanoramaRotatingMessage = 12;
inline constexpr std::int16_t kPanoramaMovieMessage = 13;
inline constexpr std::int16_t kNoPanoramaLibraryMessage = 112;

// The panorama export command: asks for the movie's name ("Save QTVR movie
// as:"), renders and writes it. Errors other than the user's interruption
// are shown.
void ExportQtvrPanorama(TShow3D& display);

// The same with the movie's name chosen: answers 0, -128 when the user
// interrupted, or the error that stopped the export.
std::int16_t ExportQtvrPanoramaTo(TShow3D& display, const std::filesystem::path& chosen);

// Hides the floating windows while frames are captured, and shows them
// again; true between the two.
void HideWindowsForCapture();
void ShowWindowsAfterCapture();
bool CapturingWindows();

// Stands the picture of a rendered strip (36 x 772 with its margin of 2)
// on its side: the answer is a picture framed by `destination` inset by 2
// (768 wide, 32 high) of the strip turned so that its rightmost column is
// the top row. None when the picture cannot be drawn.
tb::PicHandle RotateStripPicture(tb::PicHandle strip, const tb::Rect& destination);

// The pixels of a picture drawn into a white 32-bit world of `width` x
// `height` (0xAARRGGBB words, rows top to bottom); empty on failure.
std::vector<std::uint32_t> PicturePixels(tb::PicHandle picture, std::int32_t width,
                                         std::int32_t height);
