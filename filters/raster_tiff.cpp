// "ibTIF2.flt": TIFF images through libtiff (the first directory, read as
// RGBA from the top, composed over white), sent as 24-bit cell arrays of at
// most 64 rows, read 64 rows at a time. Before any pixel is read the image
// must hold at most filtermod::kMaxImagePixels pixels and its strips (or
// tiles) must all lie inside the file, with bytes enough for the pixels
// they claim: uncompressed, every byte; compressed, at least one byte for
// every kMaxExpansion the pixels take.
#include <tiffio.h>

#include <filesystem>
#include <system_error>

#include "filters/module_support.h"

namespace {

// No compression TIFF uses turns one byte into more than this many.
constexpr std::uint64_t kMaxExpansion = 8192;

struct TiffCloser {
  TIFF* tif;
  ~TiffCloser() { TIFFClose(tif); }
};

// Whether the strips or tiles of the current directory exist, lie inside
// a file of `fileSize` bytes and hold bytes enough for the pixels.
bool ChunksPresent(TIFF* tif, std::uint64_t fileSize) {
  const bool tiled = TIFFIsTiled(tif) != 0;
  const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  std::uint64_t* offsets = nullptr;
  std::uint64_t* sizes = nullptr;
  if (count == 0 ||
      !TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
      !TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes) ||
      !offsets || !sizes)
    return false;
  std::uint64_t held = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (sizes[i] == 0 || offsets[i] > fileSize || sizes[i] > fileSize - offsets[i]) return false;
    held += sizes[i];
  }
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  std::uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  std::uint16_t planes = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planes);
  std::uint16_t samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // The bytes the pixels take once decoded.
  const std::uint64_t raw = tiled ? std::uint64_t(TIFFTileSize64(tif)) * count
                                  : std::uint64_t(TIFFScanlineSize64(tif)) * height *
                                        (planes == PLANARCONFIG_SEPARATE ? samples : 1);
  if (raw == 0) return false;
  if (compression == COMPRESSION_NONE) return held >= raw;
  return raw / kMaxExpansion <= held;
}

}  // namespace

std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  std::error_code ec;
  const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
  if (ec) return kFilterFileUnreadable;
  TIFF* tif = TIFFOpen(path, "r");
  if (!tif) return kFilterFileUnreadable;
  const TiffCloser closer{tif};
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (!filtermod::ImageSizeAllowed(w, h) || !ChunksPresent(tif, fileSize))
    return kFilterFileUnreadable;
  char message[1024] = {};
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 1, message))
    return kFilterFileUnreadable;
  image.req_orientation = ORIENTATION_TOPLEFT;
  const bool fromBottom =
      image.orientation == ORIENTATION_BOTLEFT || image.orientation == ORIENTATION_BOTRIGHT ||
      image.orientation == ORIENTATION_LEFTBOT || image.orientation == ORIENTATION_RIGHTBOT;
  std::vector<std::uint32_t> rgba(std::size_t(w) * std::min<std::uint32_t>(64, h));
  const bool read = filtermod::SendRasterStrips(
      writer, std::int32_t(w), std::int32_t(h),
      [&](std::int32_t top, std::int32_t rows, std::uint8_t* out, std::size_t stride) {
        // A file stored from the bottom gives the strip's rows from its end.
        image.row_offset = fromBottom ? std::int32_t(h) - top - rows : top;
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, rgba.data(), w, std::uint32_t(rows))) return false;
        for (std::int32_t y = 0; y < rows; ++y) {
          for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = rgba[std::size_t(y) * w + x];
            const std::uint32_t a = TIFFGetA(p);
            const std::uint32_t c[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
            std::uint8_t* o = out + std::size_t(y) * stride + 3 * std::size_t(x);
            for (int k = 0; k < 3; ++k) o[k] = std::uint8_t((c[k] * a + 255 * (255 - a)) / 255);
          }
        }
        return true;
      });
  TIFFRGBAImageEnd(&image);
  return read ? 0 : kFilterFileUnreadable;
}
