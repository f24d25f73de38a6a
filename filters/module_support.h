// What every filter module of this folder shares: the setup entries
// ("CreateSetup", "EscapeSetup", "EditSetup", "DestroySetup",
// "GetFilterInfo", "IMSGetFilterVersion") and "ImportFile", which finds the
// engine module the program handed over (escape 82), opens a stream to the
// program's driver through it and lets the module's reader send the file's
// elements. A module defines ReadForeignFile and includes this header in
// exactly one source file.
//
// ElementWriter packs the parameters of the stream's elements: points of 24
// bytes (f64 x, f64 y, i16 flag, padding), strings as an i32 length and the
// characters, little-endian throughout.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/filter_abi.h"

namespace filtermod {

constexpr std::uint32_t Id(std::uint32_t c, std::uint32_t n) { return c * 256 + n; }

class ElementWriter {
 public:
  ElementWriter(void* engine, const FilterImportParams* params) {
    open_ = reinterpret_cast<FilterStreamOpenProc>(dlsym(engine, "ISG_OpenStream"));
    send_ = reinterpret_cast<FilterStreamElementProc>(dlsym(engine, "ISG_SendElement"));
    progress_ = reinterpret_cast<FilterStreamProgressProc>(dlsym(engine, "ISG_Progress"));
    close_ = reinterpret_cast<FilterStreamCloseProc>(dlsym(engine, "ISG_CloseStream"));
    if (open_ && send_ && progress_ && close_) stream_ = open_(params);
  }
  // Records the elements into `metafile` (header and parameters, one after
  // the other) instead of sending them: the metafile route.
  ElementWriter(std::vector<std::uint8_t>* metafile, FilterMetafileProgressProc progress)
      : metafile_(metafile), metafileProgress_(progress) {}
  ~ElementWriter() {
    if (stream_) close_(stream_);
  }
  ElementWriter(const ElementWriter&) = delete;
  ElementWriter& operator=(const ElementWriter&) = delete;
  bool Ready() const { return stream_ != nullptr || metafile_ != nullptr; }

  // Building one element's parameters, then sending it.
  ElementWriter& I16(std::int16_t v) { return Raw(&v, 2); }
  ElementWriter& I32(std::int32_t v) { return Raw(&v, 4); }
  ElementWriter& F64(double v) { return Raw(&v, 8); }
  ElementWriter& U8(std::uint8_t v) { return Raw(&v, 1); }
  ElementWriter& Point(double x, double y, std::int16_t flag = 0) {
    FilterPoint p{};
    p.x = x;
    p.y = y;
    p.flag = flag;
    return Raw(&p, sizeof p);
  }
  ElementWriter& String(const std::string& s) {
    I32(std::int32_t(s.size()));
    return Raw(s.data(), s.size());
  }
  ElementWriter& Raw(const void* bytes, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    buffer_.insert(buffer_.end(), b, b + n);
    return *this;
  }
  ElementWriter& Pad(std::size_t n) {
    buffer_.insert(buffer_.end(), n, 0);
    return *this;
  }
  std::size_t Size() const { return buffer_.size(); }
  // Forgets the parameters built so far (a damaged element is not sent).
  void Discard() { buffer_.clear(); }
  void Send(std::uint32_t c, std::uint32_t n) {
    if (stream_) send_(stream_, Id(c, n), buffer_.data(), std::uint32_t(buffer_.size()));
    if (metafile_) {
      FilterElementHeader header{};
      header.id = Id(c, n);
      header.length = std::uint32_t(buffer_.size());
      const auto* h = reinterpret_cast<const std::uint8_t*>(&header);
      metafile_->insert(metafile_->end(), h, h + sizeof header);
      metafile_->insert(metafile_->end(), buffer_.begin(), buffer_.end());
    }
    buffer_.clear();
  }
  // Position in the file, 0 to 1000.
  void Progress(std::int32_t position) {
    if (stream_) progress_(stream_, position);
    if (metafileProgress_) metafileProgress_(0, 0, position);
  }

  // The usual frame: OPEN DEVICE, BEGIN PICTURE, the descriptor, BEGIN
  // PICTURE BODY ... END PICTURE, CLOSE DEVICE.
  void BeginPicture(double x0, double y0, double x1, double y1, double millimetresPerUnit,
                    std::int16_t colourMode, bool absoluteWidths = false) {
    Send(0, 1);
    Send(0, 3);
    I16(colourMode).Send(2, 2);
    I16(1).Pad(6).F64(millimetresPerUnit).Send(2, 9);
    I16(absoluteWidths ? 0 : 1).Send(2, 3);
    I16(absoluteWidths ? 0 : 1).Send(2, 5);
    Point(x0, y0).Point(x1, y1).Send(2, 6);
    Send(0, 4);
  }
  void EndPicture() {
    Send(0, 5);
    Send(0, 2);
  }
  // A 24-bit cell array of `rows` rows of `width` cells (r, g, b each),
  // between the corners (x0, y0) and (x1, y1); rows are padded to four.
  void CellArray24(double x0, double y0, double x1, double y1, std::int32_t width,
                   std::int32_t rows, const std::uint8_t* rgbRows, std::size_t rowStride) {
    Point(x0, y0).Point(x1, y1).Point(x1, y0);
    I32(width).I32(rows).I32(24).Pad(2);
    const std::size_t rowBytes = std::size_t(width) * 3;
    const std::size_t padded = (rowBytes + 3) & ~std::size_t(3);
    for (std::int32_t r = 0; r < rows; ++r) {
      Raw(rgbRows + std::size_t(r) * rowStride, rowBytes);
      Pad(padded - rowBytes);
    }
    Send(4, 9);
  }

 private:
  FilterStreamOpenProc open_ = nullptr;
  FilterStreamElementProc send_ = nullptr;
  FilterStreamProgressProc progress_ = nullptr;
  FilterStreamCloseProc close_ = nullptr;
  void* stream_ = nullptr;
  std::vector<std::uint8_t>* metafile_ = nullptr;
  FilterMetafileProgressProc metafileProgress_ = nullptr;
  std::vector<std::uint8_t> buffer_;
};

// The most pixels (or cells) one image may hold: 64 M, 192 MB as RGB. A
// header may declare up to 32767 × 32767 in a few bytes; a larger image is
// refused instead of being allocated or sent.
constexpr std::uint64_t kMaxImagePixels = std::uint64_t(1) << 26;
inline bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= 32767 && height <= 32767 &&
         std::uint64_t(width) * std::uint64_t(height) <= kMaxImagePixels;
}

// Sends an image of width × height 8-bit RGB pixels as cell arrays of at
// most 64 rows, one pixel one VDC unit, 72 per inch, the image's top-left
// corner at (left, top) of a picture `pictureWidth` × `pictureHeight`.
// `fill` (top row, rows, out, stride) writes each strip's rows, top row
// first, into a buffer of one strip, and answers false when the file fails;
// the image then stops there (the picture is still closed) and the answer is
// false. Only one strip is ever held.
template <class Fill>
bool SendRasterStrips(ElementWriter& w, std::int32_t width, std::int32_t height, Fill fill,
                      std::int32_t left = 0, std::int32_t top = 0, std::int32_t pictureWidth = 0,
                      std::int32_t pictureHeight = 0) {
  if (pictureWidth <= 0) pictureWidth = width;
  if (pictureHeight <= 0) pictureHeight = height;
  const std::size_t stride = std::size_t(width) * 3;
  std::vector<std::uint8_t> strip(stride * std::size_t(std::min<std::int32_t>(64, height)));
  w.BeginPicture(0, 0, pictureWidth, pictureHeight, 25.4 / 72, 1);
  bool ok = true;
  for (std::int32_t row = 0; row < height; row += 64) {
    const std::int32_t rows = std::min<std::int32_t>(64, height - row);
    if (!fill(row, rows, strip.data(), stride)) {
      ok = false;
      break;
    }
    // The image's top row is the highest y: P is the strip's top-left.
    const double y0 = pictureHeight - top - row;
    w.CellArray24(left, y0, left + width, y0 - rows, width, rows, strip.data(), stride);
    w.Progress(std::int32_t(1000.0 * (row + rows) / height));
  }
  w.EndPicture();
  return ok;
}

// Sends an image held whole: width × height 8-bit RGB pixels, top row first.
inline void SendRasterImage(ElementWriter& w, std::int32_t width, std::int32_t height,
                            const std::uint8_t* rgb, std::size_t stride) {
  SendRasterStrips(
      w, width, height,
      [&](std::int32_t top, std::int32_t rows, std::uint8_t* out, std::size_t outStride) {
        for (std::int32_t r = 0; r < rows; ++r)
          std::memcpy(out + std::size_t(r) * outStride, rgb + std::size_t(top + r) * stride,
                      std::size_t(width) * 3);
        return true;
      });
}

struct Setup {
  void* engine = nullptr;
  FilterMetafileProgressProc progress = nullptr;
};

}  // namespace filtermod

// Reads the file at `path` and sends its elements; answers 0 or an error.
std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer);

extern "C" {

__attribute__((visibility("default"))) std::uintptr_t CreateSetup(std::int32_t, std::int32_t,
                                                                  std::int32_t, std::int32_t) {
  return reinterpret_cast<std::uintptr_t>(new filtermod::Setup());
}

__attribute__((visibility("default"))) std::int32_t EscapeSetup(std::uintptr_t setup,
                                                                std::int32_t id, std::int32_t size,
                                                                void* value, std::int32_t,
                                                                std::int32_t) {
  auto* s = reinterpret_cast<filtermod::Setup*>(setup);
  if (!s || !value) return 1;
  if (id == kFilterEscapeEngineModule && size == 4) std::memcpy(&s->engine, value, sizeof(void*));
  // The progress routine comes as the value itself.
  if (id == kFilterEscapeProgress)
    s->progress = reinterpret_cast<FilterMetafileProgressProc>(value);
  return 0;
}

__attribute__((visibility("default"))) std::int32_t EditSetup(std::uintptr_t, std::int32_t,
                                                              std::uint32_t) {
  return 1;
}

__attribute__((visibility("default"))) std::int32_t DestroySetup(std::uintptr_t setup) {
  delete reinterpret_cast<filtermod::Setup*>(setup);
  return 1;
}

__attribute__((visibility("default"))) std::int32_t IMSGetFilterVersion() { return 2; }

__attribute__((visibility("default"))) std::int32_t GetFilterInfo(std::int32_t, std::int32_t,
                                                                  std::uintptr_t* setup,
                                                                  std::int32_t) {
  if (setup) *setup = CreateSetup(0, 0, 0, 0);
  return 2;
}

// No preferences to show: nothing happens.
__attribute__((visibility("default"))) std::int32_t GetFilterPref(std::uintptr_t, std::uint32_t,
                                                                  std::uintptr_t, std::int32_t) {
  return 0;
}

// The metafile route: the file's elements recorded into a new metafile
// (FilterMetafileHead and the records, one malloc'd block) whose handle
// goes into the metafile record.
__attribute__((visibility("default"))) std::int32_t ImportGR(std::int32_t,
                                                             const FilterFileInfo* file,
                                                             FilterMetafileRecord* metafile,
                                                             std::uintptr_t setup) {
  if (!file || !metafile) return 1;
  auto* s = reinterpret_cast<filtermod::Setup*>(setup);
  std::vector<std::uint8_t> records;
  filtermod::ElementWriter writer(&records, s ? s->progress : nullptr);
  if (s && s->progress) s->progress(0, -2, 0);
  const std::string path(file->path, strnlen(file->path, sizeof file->path));
  const std::int32_t status = ReadForeignFile(path.c_str(), writer);
  if (status != 0) return status;
  auto* block =
      static_cast<std::uint8_t*>(std::malloc(sizeof(FilterMetafileHead) + records.size()));
  if (!block) return -108;
  const FilterMetafileHead head{kFilterMetafileMagic, std::uint32_t(records.size())};
  std::memcpy(block, &head, sizeof head);
  if (!records.empty()) std::memcpy(block + sizeof head, records.data(), records.size());
  metafile->handle = block;
  return 0;
}

__attribute__((visibility("default"))) std::int32_t ImportFile(std::int32_t, const char*,
                                                               const char*, const char* path,
                                                               FilterImportParams* params) {
  if (!params || !path) return 1;
  auto* s = reinterpret_cast<filtermod::Setup*>(params->importSetup);
  if (!s || !s->engine) return 1;
  filtermod::ElementWriter writer(s->engine, params);
  if (!writer.Ready()) return 1;
  return ReadForeignFile(path, writer);
}

}  // extern "C"
