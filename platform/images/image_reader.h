// The image reader: PNG, JPEG, TIFF and GIF files decoded into one plain form.
//
// A `DecodedImage` is width x height pixels of three bytes each (R, G, B), rows
// top to bottom with no padding. Transparency is composited on white as the
// image is decoded, so a fully transparent pixel reads as white. A GIF gives
// its first frame on its logical screen; a TIFF its first directory. The
// format is told from the first bytes. Failures carry a clear detail text:
// an unknown format, a damaged file, or an image too large to hold (more
// than `kMaxImageSide` pixels on a side or `kMaxImagePixels` in all).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace img {

enum class ImageFormat : std::uint8_t { kUnknown, kPng, kJpeg, kTiff, kGif };

inline constexpr std::int32_t kMaxImageSide = 32767;
inline constexpr std::int64_t kMaxImagePixels = 64ll * 1024 * 1024;

struct DecodedImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

  const std::uint8_t* Pixel(std::int32_t x, std::int32_t y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                            3;
  }
};

// The format the bytes start with (kUnknown when none of the four).
ImageFormat SniffImageFormat(const std::uint8_t* bytes, std::size_t size);
// "PNG", "JPEG", "TIFF", "GIF" or "unknown".
const char* ImageFormatName(ImageFormat format);

// Decodes an image held in memory. Raises tb::FailureError: kParamErr for an
// unknown format or damaged data, kMemFullErr for an image too large.
DecodedImage DecodeImage(const std::uint8_t* bytes, std::size_t size);
// Reads and decodes a file. Raises as DecodeImage, or kFnfErr / kIoErr when
// the file cannot be read; the failure names the file.
DecodedImage ReadImageFile(const std::string& path);

// Blends a component over white with its alpha (0 transparent .. 255 opaque).
inline std::uint8_t OverWhite(std::uint32_t component, std::uint32_t alpha) {
  return static_cast<std::uint8_t>((component * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

}  // namespace img
