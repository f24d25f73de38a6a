// TIFF through libtiff's RGBA reader (any photometric, depth and layout it
// knows), first directory. The reader answers premultiplied alpha, so
// compositing on white adds the uncovered part.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/images/decoders.h"

namespace img::detail {
namespace {

// The bytes are borrowed from DecodeTiff's caller. ReadProc and SeekProc both keep pos at or below
// size, so the subtraction in ReadProc cannot wrap.
struct MemoryFile {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t pos;
};

// Gives a short count near the end and 0 at the end: with size 100 and pos 96, a request for 10
// bytes copies 4.
tsize_t ReadProc(thandle_t h, tdata_t buf, tsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (n <= 0 || f->pos >= f->size) return 0;
  const std::size_t count = std::min(static_cast<std::size_t>(n), f->size - f->pos);
  std::memcpy(buf, f->bytes + f->pos, count);
  f->pos += count;
  return static_cast<tsize_t>(count);
}
tsize_t WriteProc(thandle_t, tdata_t, tsize_t) { return 0; }
// The offset is unsigned, so a backward move arrives wrapped and the addition wraps it back: base
// 100 plus an offset of -4 gives 96. Targets past the end stop at size.
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  std::uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  const std::uint64_t to = base + off;
  f->pos = static_cast<std::size_t>(std::min<std::uint64_t>(to, f->size));
  return f->pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
// Answering 0 tells libtiff that the data cannot be mapped, so it goes through ReadProc and
// SeekProc instead.
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

// The last error libtiff reported on this thread, for the failure's text.
thread_local std::string lastError;

// Each error replaces the one before, and text beyond 511 characters is cut. The nonzero answer
// marks the error as handled, which keeps libtiff from passing it to its global handler.
int ErrorHandler(TIFF*, void*, const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  lastError = std::string(module ? module : "") + (module ? ": " : "") + text;
  return 1;
}
int WarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

void DecodeTiff(const std::uint8_t* bytes, std::size_t size, DecodedImage& out) {
  // The text outlives a call, so without this a failure here could report an earlier image's
  // error.
  lastError.clear();
  MemoryFile file{bytes, size, 0};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, ErrorHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, WarningHandler, nullptr);
  // Declared after file, so it is destroyed first and TIFFClose still finds the MemoryFile alive,
  // also when Damaged or StartImage throws.
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("image", "rm", &file, ReadProc, WriteProc,
                                                          SeekProc, CloseProc, SizeProc, MapProc,
                                                          UnmapProc, options));
  TIFFOpenOptionsFree(options);
  if (!tif) Damaged(ImageFormat::kTiff, lastError.empty() ? "no directory" : lastError);
  // A missing tag leaves its zero in place, which StartImage refuses as an image without pixels.
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  // Must come before the raster is allocated: the size limits checked here also bound that buffer,
  // at four bytes a pixel.
  StartImage(ImageFormat::kTiff, w, h, out);
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
  // The top-left orientation puts the rows in the order of out.rgb, so one index serves both
  // buffers.
  if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
    Damaged(ImageFormat::kTiff, lastError.empty() ? "its pixels cannot be read" : lastError);
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const std::uint32_t p = raster[i];
    // For half-covered red, with A and R 128 and G and B 0, uncovered is 127 and the result is
    // (255, 127, 127). The min holds components that exceed their alpha at 255 instead of letting
    // them wrap.
    const std::uint32_t uncovered = 255u - TIFFGetA(p);
    out.rgb[i * 3] = static_cast<std::uint8_t>(std::min(255u, TIFFGetR(p) + uncovered));
    out.rgb[i * 3 + 1] = static_cast<std::uint8_t>(std::min(255u, TIFFGetG(p) + uncovered));
    out.rgb[i * 3 + 2] = static_cast<std::uint8_t>(std::min(255u, TIFFGetB(p) + uncovered));
  }
}

}  // namespace img::detail
