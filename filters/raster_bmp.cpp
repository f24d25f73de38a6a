// "ibBMP2.flt": Windows bitmaps, uncompressed, of 1, 4, 8, 24 and 32 bits a
// pixel (bottom-up or top-down), sent as 24-bit cell arrays of at most 64
// rows. Compressed bitmaps, and bitmaps whose rows are not all in the file,
// are refused: the module cannot read them.
#include <fstream>
#include <iterator>

#include "filters/module_support.h"

namespace {
// Reads a whole bitmap into memory, checks its header and that all rows are present, then hands
// SendRasterStrips a callback that converts the rows it is asked for to RGB. U32 and U16 read
// little-endian fields and give 0 past the end. Since the size checks come first, the callback
// reads pixels without testing bounds; only palette entries are tested one by one.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 4 <= b.size() ? std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                            std::uint32_t(b[at + 3]) << 24)
                            : 0;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 2 <= b.size() ? std::uint16_t(b[at] | b[at + 1] << 8) : 0;
}
}  // namespace

std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kFilterFileUnreadable;
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  // 54 bytes are the file header (14) and the common info header (40), so the fields read below
  // are all present.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return kFilterFileUnreadable;
  const std::uint32_t offset = U32(b, 10), infoSize = U32(b, 14);
  const std::int64_t width = std::int32_t(U32(b, 18));
  // A negative height means top-down rows; taken in 64 bits, since the
  // height of INT_MIN has no 32-bit opposite.
  std::int64_t height = std::int32_t(U32(b, 22));
  const std::uint16_t bits = U16(b, 28);
  const std::uint32_t compression = U32(b, 30);
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return kFilterFileUnreadable;
  if (compression != 0 && !(compression == 3 && (bits == 32 || bits == 16)))
    return kFilterFileUnreadable;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return kFilterFileUnreadable;
  std::uint32_t colours = U32(b, 46);
  // A count of 0 stands for the full palette: 16 colours at 4 bits.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  const std::size_t palette = 14 + std::size_t(infoSize);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
  const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
  // The offset is tested first, so the subtraction cannot wrap.
  if (offset > b.size() || stride * std::size_t(height) > b.size() - offset)
    return kFilterFileUnreadable;
  const std::int32_t w = std::int32_t(width), h = std::int32_t(height);
  filtermod::SendRasterStrips(
      writer, w, h,
      [&](std::int32_t top, std::int32_t rows, std::uint8_t* out, std::size_t outStride) {
        for (std::int32_t y = top; y < top + rows; ++y) {
          // Bottom-up files store the last row first: with h = 10, row 0 is the tenth stored.
          const std::size_t row = offset + stride * std::size_t(topDown ? y : h - 1 - y);
          std::uint8_t* o = out + std::size_t(y - top) * outStride;
          for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t r = 0, g = 0, bl = 0;
            if (bits >= 24) {
              // Pixels lie blue, green, red; at 32 bits the fourth byte is skipped.
              const std::size_t at = row + std::size_t(x) * (bits / 8);
              bl = b[at];
              g = b[at + 1];
              r = b[at + 2];
            } else {
              const std::size_t bit = std::size_t(x) * bits;
              const std::uint8_t byte = b[row + bit / 8];
              // The leftmost pixel is in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1
              // by 0.
              const std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
              const std::size_t entry = palette + 4 * std::size_t(index);
              // An index beyond the palette, or an entry beyond the file, leaves the pixel black.
              if (index < colours && entry + 3 <= b.size()) {
                bl = b[entry];
                g = b[entry + 1];
                r = b[entry + 2];
              }
            }
            o[3 * x] = r;
            o[3 * x + 1] = g;
            o[3 * x + 2] = bl;
          }
        }
        return true;
      });
  return 0;
}
