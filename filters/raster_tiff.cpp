// "ibTIF2.flt": TIFF images through libtiff (the first directory, read as
// RGBA from the top, composed over white), sent as 24-bit cell arrays of at
// most 64 rows.
#include <tiffio.h>

#include "filters/module_support.h"

std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path, "r");
  if (!tif) return 3;
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (w == 0 || h == 0 || w > 32767 || h > 32767) {
    TIFFClose(tif);
    return 3;
  }
  std::vector<std::uint32_t> rgba(std::size_t(w) * h);
  if (!TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
    TIFFClose(tif);
    return 3;
  }
  TIFFClose(tif);
  std::vector<std::uint8_t> rgb(std::size_t(w) * 3 * h);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    const std::uint32_t p = rgba[i];
    const std::uint32_t a = TIFFGetA(p);
    const std::uint32_t c[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
    for (int k = 0; k < 3; ++k)
      rgb[3 * i + std::size_t(k)] = std::uint8_t((c[k] * a + 255 * (255 - a)) / 255);
  }
  filtermod::SendRasterImage(writer, std::int32_t(w), std::int32_t(h), rgb.data(),
                             std::size_t(w) * 3);
  return 0;
}
