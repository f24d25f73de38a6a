// "ibPNG2.flt": PNG images through libpng, composed over white, sent as
// 24-bit cell arrays of at most 64 rows.
#include <png.h>

#include "filters/module_support.h"

std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return 3;
  image.format = PNG_FORMAT_RGB;
  if (image.width == 0 || image.height == 0 || image.width > 32767 || image.height > 32767) {
    png_image_free(&image);
    return 3;
  }
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return 3;
  }
  filtermod::SendRasterImage(writer, std::int32_t(image.width), std::int32_t(image.height),
                             rgb.data(), PNG_IMAGE_ROW_STRIDE(image));
  return 0;
}
