// "ibPNG2.flt": PNG images through libpng, composed over white, sent as
// 24-bit cell arrays of at most 64 rows. Before the pixels are allocated
// the image must hold at most filtermod::kMaxImagePixels pixels and its
// image data chunks bytes enough for them (deflate makes at most 1032
// bytes of one); otherwise, or when the data is damaged, the module cannot
// read the file.
#include <png.h>

#include <fstream>
#include <iterator>

#include "filters/module_support.h"

namespace {

constexpr std::uint64_t kMaxInflation = 1032;

std::uint32_t Big32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
         std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Whether the file's IDAT chunks hold bytes enough for the image its IHDR
// declares.
bool ImageDataPresent(const std::vector<std::uint8_t>& b) {
  std::uint64_t raw = 0, held = 0;
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint64_t length = Big32(b, at);
    const std::uint32_t type = Big32(b, at + 4);
    if (length > b.size() - at - 12) break;
    if (type == 0x49484452u && length >= 13) {  // IHDR
      const std::uint64_t width = Big32(b, at + 8), height = Big32(b, at + 12);
      const unsigned depth = b[at + 16], colour = b[at + 17];
      const unsigned channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
      raw = height * (1 + (width * depth * channels + 7) / 8);
    } else if (type == 0x49444154u) {  // IDAT
      held += length;
    } else if (type == 0x49454E44u) {  // IEND
      break;
    }
    at += std::size_t(length) + 12;
  }
  return raw > 0 && held > 0 && raw / kMaxInflation <= held;
}

}  // namespace

std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer) {
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kFilterFileUnreadable;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (!ImageDataPresent(bytes)) return kFilterFileUnreadable;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return kFilterFileUnreadable;
  image.format = PNG_FORMAT_RGB;
  if (!filtermod::ImageSizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    return kFilterFileUnreadable;
  }
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return kFilterFileUnreadable;
  }
  filtermod::SendRasterImage(writer, std::int32_t(image.width), std::int32_t(image.height),
                             rgb.data(), PNG_IMAGE_ROW_STRIDE(image));
  return 0;
}
