// Packed device-independent bitmaps: a 40-byte bitmap information header
// followed by the pixels, 32 bits per pixel (blue, green, red, 0), rows
// bottom-up, no colour table. This is the form the clipboard carries and
// turns into PNG.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

inline constexpr std::int32_t kBitmapInfoHeaderSize = 40;

#pragma pack(push, 1)
struct BitmapInfoHeader {
  std::uint32_t biSize = kBitmapInfoHeaderSize;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // positive: bottom-up rows
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 32;
  std::uint32_t biCompression = 0;  // uncompressed
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);
#pragma pack(pop)

// The pixel map (any depth) as a packed bitmap in a new block; null when the
// map has no usable pixels or memory runs out.
Handle PixMapToPackedDib(PixMapHandle pm);

}  // namespace tb
