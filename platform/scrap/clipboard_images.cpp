#include "platform/scrap/clipboard_images.h"

#include <png.h>

#include <cstring>

#include "platform/failures/failures.h"
#include "platform/images/image_reader.h"

namespace w32 {
namespace {

template <class T>
T Get(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The header fields the conversions need, checked against the data.
struct DibShape {
  std::int32_t width = 0, height = 0;  // height > 0
  bool bottomUp = true;
  int bytesPerPixel = 4;
  std::size_t rowBytes = 0, pixelsAt = 0;
};

bool ReadShape(const std::uint8_t* dib, std::size_t size, DibShape& s) {
  if (!dib || size < 40) return false;
  const std::uint32_t header = Get<std::uint32_t>(dib);
  const std::int32_t width = Get<std::int32_t>(dib + 4);
  const std::int32_t height = Get<std::int32_t>(dib + 8);
  const std::uint16_t bits = Get<std::uint16_t>(dib + 14);
  const std::uint32_t compression = Get<std::uint32_t>(dib + 16);
  const std::uint32_t colours = Get<std::uint32_t>(dib + 32);
  if (header < 40 || header > size || width <= 0 || height == 0 || height == INT32_MIN)
    return false;
  if ((bits != 24 && bits != 32) || (compression != 0 && compression != 3)) return false;
  s.width = width;
  s.height = height < 0 ? -height : height;
  s.bottomUp = height > 0;
  s.bytesPerPixel = bits / 8;
  if (std::int64_t(s.width) * s.height > img::kMaxImagePixels) return false;
  s.rowBytes = (static_cast<std::size_t>(s.width) * s.bytesPerPixel + 3) & ~std::size_t{3};
  // Bit fields (compression 3) follow a 40-byte header as three masks.
  s.pixelsAt = header + (compression == 3 && header == 40 ? 12 : 0) + std::size_t{colours} * 4;
  return s.pixelsAt <= size && (size - s.pixelsAt) / s.rowBytes >= std::size_t(s.height);
}

struct PngWrite {
  std::vector<std::uint8_t>* out;
};

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
  w->out->insert(w->out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

}  // namespace

std::vector<std::uint8_t> PackedDibToPng(const std::uint8_t* dib, std::size_t size) {
  DibShape s;
  if (!ReadShape(dib, size, s)) return {};
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(s.width) * 3);
  PngWrite w{&out};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &w, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < s.height; ++y) {
    const std::int32_t source = s.bottomUp ? s.height - 1 - y : y;
    const std::uint8_t* p = dib + s.pixelsAt + static_cast<std::size_t>(source) * s.rowBytes;
    for (std::int32_t x = 0; x < s.width; ++x, p += s.bytesPerPixel) {
      row[3 * std::size_t(x)] = p[2];
      row[3 * std::size_t(x) + 1] = p[1];
      row[3 * std::size_t(x) + 2] = p[0];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> PngToPackedDib(const std::uint8_t* png, std::size_t size) {
  if (!png || size < 8 || img::SniffImageFormat(png, size) != img::ImageFormat::kPng) return {};
  img::DecodedImage image;
  try {
    image = img::DecodeImage(png, size);
  } catch (const tb::FailureError&) {
    return {};
  }
  if (image.width <= 0 || image.height <= 0) return {};
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  std::vector<std::uint8_t> out(40 + rowBytes * static_cast<std::size_t>(image.height));
  const std::uint32_t header = 40;
  const std::int32_t width = image.width, height = image.height;
  const std::uint16_t planes = 1, bits = 32;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(out.size() - 40);
  std::memcpy(out.data(), &header, 4);
  std::memcpy(out.data() + 4, &width, 4);
  std::memcpy(out.data() + 8, &height, 4);
  std::memcpy(out.data() + 12, &planes, 2);
  std::memcpy(out.data() + 14, &bits, 2);
  std::memcpy(out.data() + 20, &imageSize, 4);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + 40 + static_cast<std::size_t>(height - 1 - y) * rowBytes;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = image.Pixel(x, y);
      row[4 * std::size_t(x)] = p[2];
      row[4 * std::size_t(x) + 1] = p[1];
      row[4 * std::size_t(x) + 2] = p[0];
      row[4 * std::size_t(x) + 3] = 0;
    }
  }
  return out;
}

std::vector<std::uint8_t> BmpToPackedDib(const std::uint8_t* bmp, std::size_t size) {
  if (!bmp || size < 14 + 40 || bmp[0] != 'B' || bmp[1] != 'M') return {};
  const std::uint32_t offset = Get<std::uint32_t>(bmp + 10);
  if (offset < 14 + 40 || offset > size) return {};
  std::vector<std::uint8_t> dib(bmp + 14, bmp + size);
  // The packed form has its pixels right after the header (and masks or
  // colours): the file's pixel offset must agree.
  DibShape s;
  if (!ReadShape(dib.data(), dib.size(), s) || s.pixelsAt != offset - 14) return {};
  return dib;
}

}  // namespace w32
