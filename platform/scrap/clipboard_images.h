// Pictures between the clipboard's packed bitmaps and the image formats
// other programs exchange: a packed bitmap (the 40-byte header, then 32-bit
// pixels blue, green, red, 0, rows bottom-up) to PNG and back, and a BMP
// file's bytes to a packed bitmap. Everything here reads bytes from outside:
// sizes are checked against the data before anything is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace w32 {

// The PNG file of a packed bitmap (8-bit RGB, white where the bitmap is);
// empty when the bitmap is damaged or cannot be encoded. 24- and 32-bit
// bitmaps, either row order.
std::vector<std::uint8_t> PackedDibToPng(const std::uint8_t* dib, std::size_t size);
// A packed 32-bit bitmap of a PNG (transparent pixels over white); empty when
// the PNG is damaged or too large.
std::vector<std::uint8_t> PngToPackedDib(const std::uint8_t* png, std::size_t size);
// The packed bitmap a BMP file holds (its 14-byte file header dropped); empty
// when the file is not a BMP whose sizes fit.
std::vector<std::uint8_t> BmpToPackedDib(const std::uint8_t* bmp, std::size_t size);

}  // namespace w32
