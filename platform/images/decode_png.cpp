// PNG through libpng's simplified reader: every colour type and depth comes
// out as 8-bit RGBA, then is composited on white.
#include <png.h>

#include <vector>

#include "platform/images/decoders.h"

namespace img::detail {

void DecodePng(const std::uint8_t* bytes, std::size_t size, DecodedImage& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) {
    const std::string why = image.message;
    png_image_free(&image);
    Damaged(ImageFormat::kPng, why);
  }
  image.format = PNG_FORMAT_RGBA;
  try {
    StartImage(ImageFormat::kPng, image.width, image.height, out);
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    Damaged(ImageFormat::kPng, why);
  }
  const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    for (int c = 0; c < 3; ++c) out.rgb[i * 3 + c] = OverWhite(p[c], p[3]);
  }
}

}  // namespace img::detail
