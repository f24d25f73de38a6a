/*
 * Turns a pixel map into an RGB PNG, decoding each row pixel by pixel into a buffer that libpng
 * then writes. The handle overload copies the record and passes it to the other one, which does
 * the work. No file is created until UsablePixels accepts the map.
 */
#include "platform/quickdraw/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/failures/error_codes.h"
#include "platform/quickdraw/pixmaps.h"

namespace tb {

std::int16_t WritePixMapPNG(const PixMap& pm, const std::string& path) {
  const std::uint8_t* base = UsablePixels(pm);
  std::int32_t w = pm.bounds.right - pm.bounds.left, h = pm.bounds.bottom - pm.bounds.top;
  if (!base) return kParamErr;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return kIoErr;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    // Closed before it is removed, since some systems refuse to delete an open file.
    file.reset();
    std::remove(path.c_str());
    return kIoErr;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  volatile bool ok = true;
  // A libpng error jumps back here with a nonzero value. row and file are built before this point,
  // so the jump skips none of their destructors.
  if (setjmp(png_jmpbuf(png))) {
    ok = false;
  } else {
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        RGBColor c = PixelValue2Color(pm, ReadPixelValue(pm, base, x, y));
        row[3 * x] = static_cast<std::uint8_t>(c.red >> 8);
        row[3 * x + 1] = static_cast<std::uint8_t>(c.green >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(c.blue >> 8);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // fclose flushes buffered data, so a full disk may only show up here; release keeps the deleter
  // from closing the file twice.
  bool closed = std::fclose(file.release()) == 0;
  if (!ok || !closed) {
    std::remove(path.c_str());
    return kIoErr;
  }
  return kNoErr;
}

std::int16_t WritePixMapPNG(PixMapHandle pm, const std::string& path) {
  auto* p = DerefAs<PixMap>(pm);
  if (!p) return kParamErr;
  PixMap copy = *p;
  return WritePixMapPNG(copy, path);
}

}  // namespace tb
