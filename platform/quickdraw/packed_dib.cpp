/*
 * Converts a pixel map of any depth into one block holding a bitmap header and 32-bit pixels. Each
 * pixel passes through RGBColor, so indexed and direct maps share one path. The caller owns the
 * block that comes back.
 */
#include "platform/quickdraw/packed_dib.h"

#include <cstring>

#include "platform/memory/memory.h"
#include "platform/quickdraw/pixmaps.h"

namespace tb {

Handle PixMapToPackedDib(PixMapHandle pm) {
  const PixMap* map = DerefAs<PixMap>(pm);
  if (!map) return kNoHandle;
  const std::uint8_t* pixels = UsablePixels(*map);
  if (!pixels) return kNoHandle;
  const std::int32_t width = map->bounds.right - map->bounds.left;
  const std::int32_t height = map->bounds.bottom - map->bounds.top;
  if (width <= 0 || height <= 0) return kNoHandle;
  const std::int64_t image = std::int64_t(width) * height * 4;
  Handle h = NewHandle(static_cast<Size>(kBitmapInfoHeaderSize + image));
  if (!h) return kNoHandle;
  map = DerefAs<PixMap>(pm);  // the new block may have moved the record
  pixels = UsablePixels(*map);
  BitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  header.biSizeImage = static_cast<std::uint32_t>(image);
  // Converts whole dots per inch to dots per metre, dropping fractions: 72 gives 720000 / 254 =
  // 2834. The horizontal resolution serves both axes.
  header.biXPelsPerMeter = header.biYPelsPerMeter =
      static_cast<std::int32_t>((map->hRes >> 16) * 10000 / 254);
  std::uint8_t* out = Deref(h);
  std::memcpy(out, &header, sizeof header);
  out += kBitmapInfoHeaderSize;
  // The last row is written first, as a positive biHeight requires. Four-byte pixels keep rows
  // aligned without padding.
  for (std::int32_t row = height - 1; row >= 0; --row) {
    for (std::int32_t x = 0; x < width; ++x) {
      const RGBColor c = PixelValue2Color(*map, ReadPixelValue(*map, pixels, x, row));
      *out++ = static_cast<std::uint8_t>(c.blue >> 8);
      *out++ = static_cast<std::uint8_t>(c.green >> 8);
      *out++ = static_cast<std::uint8_t>(c.red >> 8);
      *out++ = 0;
    }
  }
  return h;
}

}  // namespace tb
