#include "platform/quickdraw/pict_pixels.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include <sched.h>

#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pict_opcodes.h"
#include "platform/quickdraw/pict_packbits.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/regions.h"

namespace tb {
namespace {

// The most unpacked pixel bytes one opcode may hold.
constexpr std::size_t kMaxImageBytes = 64u << 20;
// A 32-bit image packs on up to this many threads, one for every so many
// bytes of its channels.
constexpr std::size_t kPackingThreads = 4;
constexpr std::size_t kBytesPerPackingThread = 256u << 10;

// The processors this process may run on: a process kept to one packs its
// images on the calling thread alone (workers would only take turns with
// it).
std::size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::size_t(std::max(CPU_COUNT(&set), 1));
  return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

bool IsOneBit(BitsRef src) { return src.bitMap || (src.pixMap && src.pixMap->pixelSize == 1); }

Rect SourceBounds(BitsRef src) { return src.bitMap ? src.bitMap->bounds : src.pixMap->bounds; }

// Bit (x, y) of a one-bit source (bounds coordinates): 1 is black.
bool SourceBit(BitsRef src, std::int32_t x, std::int32_t y) {
  if (src.bitMap) {
    const BitMap& b = *src.bitMap;
    std::int32_t dx = x - b.bounds.left, dy = y - b.bounds.top;
    std::int32_t rb = b.rowBytes & kRowBytesMask;
    return (b.baseAddr[dy * rb + dx / 8] >> (7 - dx % 8)) & 1;
  }
  const PixMap& pm = *src.pixMap;
  const std::uint8_t* base = Deref(Handle(pm.baseAddr));
  return ReadPixelValue(pm, base, x - pm.bounds.left, y - pm.bounds.top) & 1;
}

RGBColor SourceColor(const PixMap& pm, const std::uint8_t* base, std::int32_t x, std::int32_t y) {
  return PixelValue2Color(pm, ReadPixelValue(pm, base, x - pm.bounds.left, y - pm.bounds.top));
}

// One row into `out`: as it stands, or packed after its byte count.
void AppendRow(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& row,
               std::int32_t rowBytes, bool packed) {
  if (!packed) {
    out.insert(out.end(), row.begin(), row.end());
    return;
  }
  // The row is packed straight after its count, which is filled in after.
  const std::size_t countAt = out.size();
  const std::size_t countBytes = rowBytes > 250 ? 2 : 1;
  out.resize(countAt + countBytes);
  PackBitsAppend(row, out);
  const std::size_t size = out.size() - countAt - countBytes;
  if (countBytes == 2) {
    out[countAt] = static_cast<std::uint8_t>(size >> 8);
    out[countAt + 1] = static_cast<std::uint8_t>(size);
  } else {
    out[countAt] = static_cast<std::uint8_t>(size);
  }
}

void WriteRow(PictWriter& w, const std::vector<std::uint8_t>& row, std::int32_t rowBytes,
              bool packed) {
  AppendRow(w.Bytes(), row, rowBytes, packed);
}

// One row of 32-bit pixels as the opcode holds it: three planes of red,
// green and blue when packed, else a zero byte and red, green and blue for
// each pixel.
void Direct32Row(const std::uint8_t* from, std::int32_t width, bool packed, std::uint8_t* row) {
  for (std::int32_t x = 0; x < width; ++x, from += 4) {
    std::uint32_t v;
    std::memcpy(&v, from, 4);
    const auto r = static_cast<std::uint8_t>(v >> 16), g = static_cast<std::uint8_t>(v >> 8),
               b = static_cast<std::uint8_t>(v);
    if (packed) {
      row[std::size_t(x)] = r;
      row[std::size_t(width + x)] = g;
      row[std::size_t(2 * width + x)] = b;
    } else {
      row[std::size_t(4 * x)] = 0;
      row[std::size_t(4 * x + 1)] = r;
      row[std::size_t(4 * x + 2)] = g;
      row[std::size_t(4 * x + 3)] = b;
    }
  }
}

// An image's rows in the order the opcode holds them, each unpacked to
// rowLen bytes into one reused row (or taken in place when not packed).
class RowReader {
 public:
  RowReader(PictReader& r, std::int32_t rowBytes, std::int32_t rowLen, bool packed, bool words)
      : r_(r),
        rowLen_(static_cast<std::size_t>(rowLen)),
        wideCount_(rowBytes > 250),
        packed_(packed),
        words_(words) {
    if (packed) row_.resize(rowLen_);
  }

  std::span<const std::uint8_t> Next() {
    if (!packed_) return r_.Take(rowLen_);
    auto src = r_.Take(Count());
    const bool ok = words_ ? UnpackWords(src, row_) : UnpackBits(src, row_);
    if (!ok) throw PictDamage{r_.Offset(), "packed pixel row is damaged"};
    return row_;
  }

  // Passes over `rows` rows without unpacking them.
  void Skip(std::int32_t rows) {
    if (rows <= 0) return;
    if (!packed_) {
      r_.Skip(rowLen_ * static_cast<std::size_t>(rows));
      return;
    }
    for (std::int32_t y = 0; y < rows; ++y) r_.Skip(Count());
  }

 private:
  std::size_t Count() { return wideCount_ ? r_.U16() : r_.U8(); }

  PictReader& r_;
  std::size_t rowLen_;
  bool wideCount_, packed_, words_;
  std::vector<std::uint8_t> row_;
};

// Reads height rows; each unpacks to rowLen bytes.
std::vector<std::uint8_t> ReadRows(PictReader& r, std::int32_t rowBytes, std::int32_t rowLen,
                                   std::int32_t height, bool packed, bool words) {
  std::size_t total = static_cast<std::size_t>(rowLen) * static_cast<std::size_t>(height);
  if (total > kMaxImageBytes) throw PictDamage{r.Offset(), "pixel image too large"};
  std::vector<std::uint8_t> out(total);
  RowReader rows(r, rowBytes, rowLen, packed, words);
  for (std::int32_t y = 0; y < height; ++y) {
    auto row = rows.Next();
    std::copy(row.begin(), row.end(), out.begin() + static_cast<std::ptrdiff_t>(y) * rowLen);
  }
  return out;
}

struct PixMapFields {
  std::int16_t rowBytes;
  Rect bounds;
  std::int16_t packType;
  std::int16_t pixelType;
  std::int16_t pixelSize;
  std::int16_t cmpCount;
};

// The pixel map record after its row bytes (which the caller has read).
PixMapFields ReadPixMapRest(PictReader& r, std::int16_t rowBytes) {
  PixMapFields f{};
  f.rowBytes = rowBytes;
  f.bounds = r.ReadRect();
  r.I16();  // version
  f.packType = r.I16();
  r.I32();  // packSize
  r.I32();  // hRes
  r.I32();  // vRes
  f.pixelType = r.I16();
  f.pixelSize = r.I16();
  f.cmpCount = r.I16();
  r.I16();  // cmpSize
  r.I32();  // planeBytes
  r.I32();  // pmTable
  r.I32();  // pmReserved
  return f;
}

void CheckImage(PictReader& r, const Rect& bounds, std::int32_t rowBytes, std::int32_t pixelSize) {
  std::int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  if (w <= 0 || h <= 0) throw PictDamage{r.Offset(), "pixel image bounds are empty"};
  if (rowBytes <= 0 ||
      static_cast<std::int64_t>(rowBytes) * 8 < static_cast<std::int64_t>(w) * pixelSize)
    throw PictDamage{r.Offset(), "row bytes too small for the bounds"};
  if (static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h) > kMaxImageBytes)
    throw PictDamage{r.Offset(), "pixel image too large"};
}

// A colour table, rebuilt so that entry i holds pixel value i.
CTabHandle ReadColorTable(PictReader& r, std::int32_t pixelSize) {
  std::int32_t seed = r.I32();
  std::uint16_t flags = r.U16();
  std::int32_t size = r.I16();
  if (size < 0 || size > 255) throw PictDamage{r.Offset(), "colour table size is impossible"};
  const std::int32_t n = std::max(size + 1, 1 << std::min(pixelSize, 8));
  r.Need(static_cast<std::size_t>(size + 1) * 8);
  Handle ct = NewHandleClear(kColorTableHeaderSize + n * 8);
  if (!ct) Failure(kMemFullErr);
  auto* t = DerefAs<ColorTable>(ct);
  t->ctSeed = seed;
  t->ctFlags = 0;
  t->ctSize = static_cast<std::int16_t>(n - 1);
  for (std::int32_t i = 0; i < n; ++i) t->ctTable[i].value = static_cast<std::int16_t>(i);
  for (std::int32_t i = 0; i <= size; ++i) {
    std::int32_t value = r.I16();
    RGBColor c = r.ReadRGB();
    std::int32_t idx = (flags & 0x8000) ? i : value;
    if (idx >= 0 && idx < n) t->ctTable[idx].rgb = c;
  }
  return ct;
}

}  // namespace

void WriteRegionBE(RgnHandle rgn, PictWriter& w) {
  auto bytes = Bytes(rgn);
  if (bytes.size() < static_cast<std::size_t>(kRegionHeaderSize)) {
    w.I16(kRegionHeaderSize);
    w.WriteRect({});
    return;
  }
  auto* words = reinterpret_cast<const std::int16_t*>(bytes.data());
  std::size_t n = std::min<std::size_t>(static_cast<std::uint16_t>(words[0]), bytes.size()) / 2;
  for (std::size_t i = 0; i < n; ++i) w.I16(words[i]);
}

RgnHandle ReadRegionBE(PictReader& r) {
  std::size_t start = r.Offset();
  std::int32_t size = r.U16();
  if (size < kRegionHeaderSize || (size & 1)) throw PictDamage{start, "region size is impossible"};
  r.Need(static_cast<std::size_t>(size - 2), "region data ends early");
  Handle h = NewHandle(size);
  if (!h) Failure(kMemFullErr);
  auto* words = DerefAs<std::int16_t>(h);
  words[0] = static_cast<std::int16_t>(size);
  for (std::int32_t i = 1; i < size / 2; ++i) words[i] = r.I16();
  if (!IsValidRgn(h)) {
    DisposeHandle(h);
    throw PictDamage{start, "region data is damaged"};
  }
  return h;
}

void WriteBitsOpcode(PictWriter& w, BitsRef src, const Rect& srcRectIn, const Rect& dstRect,
                     std::int16_t mode, RgnHandle maskRgn) {
  if (!src.bitMap && !src.pixMap) return;
  Rect bounds = SourceBounds(src), srcRect;
  if (!SectRect(&srcRectIn, &bounds, &srcRect)) return;
  const std::int32_t width = srcRect.right - srcRect.left;
  const std::int32_t height = srcRect.bottom - srcRect.top;
  const bool mask = static_cast<bool>(maskRgn);

  if (IsOneBit(src)) {
    const std::int32_t rowBytes = ((width + 15) / 16) * 2;
    const bool packed = rowBytes >= 8;
    w.U16(static_cast<std::uint16_t>((packed ? pict::kPackBitsRect : pict::kBitsRect) +
                                     (mask ? 1 : 0)));
    w.I16(static_cast<std::int16_t>(rowBytes));
    w.WriteRect(srcRect);
    w.WriteRect(srcRect);
    w.WriteRect(dstRect);
    w.I16(mode);
    if (mask) WriteRegionBE(maskRgn, w);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    for (std::int32_t y = srcRect.top; y < srcRect.bottom; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (std::int32_t x = 0; x < width; ++x)
        if (SourceBit(src, srcRect.left + x, y))
          row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      WriteRow(w, row, rowBytes, packed);
    }
    return;
  }

  const PixMap& pm = *src.pixMap;
  const std::uint8_t* base = Deref(Handle(pm.baseAddr));
  if (!base) return;
  const std::int32_t rowBytes = width * 4;
  const bool packed = rowBytes >= 8;
  w.U16(mask ? pict::kDirectBitsRgn : pict::kDirectBitsRect);
  w.U32(0x000000FF);
  w.I16(static_cast<std::int16_t>(rowBytes | 0x8000));
  w.WriteRect(srcRect);
  w.I16(0);               // version
  w.I16(packed ? 4 : 1);  // pack type: per component, or none
  w.U32(0);               // pack size
  w.U32(72u << 16);       // resolution
  w.U32(72u << 16);
  w.I16(RGBDirect);
  w.I16(32);  // pixel size
  w.I16(3);   // components
  w.I16(8);   // component size
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.WriteRect(srcRect);
  w.WriteRect(dstRect);
  w.I16(mode);
  if (mask) WriteRegionBE(maskRgn, w);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(packed ? width * 3 : rowBytes));
  // Room for every row at once, packed or not (a count, the bytes and at
  // most one flag byte for every 128), so the opcode never moves as it grows.
  w.Bytes().reserve(w.Bytes().size() +
                    std::size_t(std::max(height, 0)) * (2 + row.size() + row.size() / 128 + 1));
  const std::int32_t sourceRowBytes = pm.rowBytes & kRowBytesMask;
  if (pm.pixelSize == 32) {
    // A direct source gives its channel bytes as they stand (what the
    // colour of each pixel would give back, without the round trip). The
    // rows pack apart from each other: a large image's are shared among a
    // few worker threads, each packing its run of rows into a buffer of its
    // own, and the buffers go into the opcode in order.
    const auto rowsOf = [&](std::int32_t from, std::int32_t to, std::vector<std::uint8_t>& out) {
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(packed ? width * 3 : rowBytes));
      // A row whose pixels are those of the row before gives the same bytes
      // (the background rows of a rendered picture): they are copied from
      // that row's instead of made again.
      const std::uint8_t* previous = nullptr;
      std::size_t previousAt = 0, previousSize = 0;
      for (std::int32_t y = from; y < to; ++y) {
        const std::uint8_t* p = base + std::ptrdiff_t(y - pm.bounds.top) * sourceRowBytes +
                                std::ptrdiff_t(srcRect.left - pm.bounds.left) * 4;
        if (previous && std::memcmp(p, previous, std::size_t(rowBytes)) == 0) {
          const std::size_t at = out.size();
          out.resize(at + previousSize);
          std::memcpy(out.data() + at, out.data() + previousAt, previousSize);
          continue;
        }
        previous = p;
        previousAt = out.size();
        Direct32Row(p, width, packed, pixels.data());
        AppendRow(out, pixels, rowBytes, packed);
        previousSize = out.size() - previousAt;
      }
    };
    const std::size_t imageBytes = std::size_t(width) * 3 * std::size_t(std::max(height, 0));
    const std::size_t most =
        std::min({kPackingThreads, UsableProcessors(), std::size_t(std::max(height, 1))});
    const std::int32_t parts =
        std::int32_t(std::clamp<std::size_t>(imageBytes / kBytesPerPackingThread, 1, most));
    if (!packed || parts == 1) {
      rowsOf(srcRect.top, srcRect.bottom, w.Bytes());
      return;
    }
    std::vector<std::vector<std::uint8_t>> outs(std::size_t(parts - 1));
    std::vector<std::future<void>> workers;
    const auto partTop = [&](std::int32_t k) {
      return srcRect.top + std::int32_t(std::int64_t(height) * k / parts);
    };
    for (std::int32_t k = 1; k < parts; ++k) {
      // Without a thread to spare a run is packed when it is collected.
      workers.push_back(std::async(std::launch::async | std::launch::deferred, [&, k] {
        auto& out = outs[std::size_t(k - 1)];
        out.reserve(std::size_t(partTop(k + 1) - partTop(k)) *
                    (2 + row.size() + row.size() / 128 + 1));
        rowsOf(partTop(k), partTop(k + 1), out);
      }));
    }
    rowsOf(partTop(0), partTop(1), w.Bytes());
    for (std::size_t k = 0; k < workers.size(); ++k) {
      workers[k].get();
      w.Bytes().insert(w.Bytes().end(), outs[k].begin(), outs[k].end());
    }
    return;
  }
  for (std::int32_t y = srcRect.top; y < srcRect.bottom; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      RGBColor c = SourceColor(pm, base, srcRect.left + x, y);
      if (packed) {
        row[x] = static_cast<std::uint8_t>(c.red >> 8);
        row[width + x] = static_cast<std::uint8_t>(c.green >> 8);
        row[2 * width + x] = static_cast<std::uint8_t>(c.blue >> 8);
      } else {
        row[4 * x] = 0;
        row[4 * x + 1] = static_cast<std::uint8_t>(c.red >> 8);
        row[4 * x + 2] = static_cast<std::uint8_t>(c.green >> 8);
        row[4 * x + 3] = static_cast<std::uint8_t>(c.blue >> 8);
      }
    }
    WriteRow(w, row, rowBytes, packed);
  }
  (void)height;
}

PictImage::~PictImage() {
  if (pixMap) DisposePixMapAndPixels(pixMap);
  if (maskRgn) DisposeRgn(maskRgn);
}

namespace {

// The rows of an image that `wanted` asks for, counted from its first row
// (all of them without `wanted`); first >= last when none.
struct RowRange {
  std::int32_t first, last;
};
RowRange WantedRange(const BitsWanted& wanted, const Rect& bounds, const Rect& srcRect,
                     const Rect& dstRect) {
  const std::int32_t height = bounds.bottom - bounds.top;
  if (!wanted) return {0, height};
  const WantedRows rows = wanted(srcRect, dstRect);
  return {std::clamp(rows.top - bounds.top, 0, height),
          std::clamp(rows.bottom - bounds.top, 0, height)};
}

// How the channels of a 32-bit row lie in the opcode.
enum class Layout32 { kRaw, kPlanes, kRGB24 };

// One row of 32-bit pixels into pixel map order (blue, green, red and a
// zero byte in memory). `planes`: the component count of a planar row.
void PutRow32(Layout32 layout, std::int32_t planes, const std::uint8_t* row, std::int32_t width,
              std::uint8_t* d) {
  auto put = [d](std::int32_t x, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
    d[4 * x] = B;
    d[4 * x + 1] = G;
    d[4 * x + 2] = R;
    d[4 * x + 3] = 0;
  };
  switch (layout) {
    case Layout32::kPlanes: {
      const std::uint8_t* red = row + (planes == 4 ? width : 0);  // an alpha plane comes first
      for (std::int32_t x = 0; x < width; ++x) put(x, red[x], red[width + x], red[2 * width + x]);
      break;
    }
    case Layout32::kRGB24:
      for (std::int32_t x = 0; x < width; ++x) put(x, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
      break;
    case Layout32::kRaw:
      for (std::int32_t x = 0; x < width; ++x)
        put(x, row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
      break;
  }
}

}  // namespace

void ReadBitsOpcode(PictReader& r, std::uint16_t opcode, PictImage& out, const BitsWanted& wanted) {
  const bool direct = opcode == pict::kDirectBitsRect || opcode == pict::kDirectBitsRgn;
  const bool hasMask = opcode & 1;
  const bool packedOp = opcode >= pict::kPackBitsRect;
  if (direct) r.U32();  // base address
  std::int16_t rowWord = r.I16();
  const std::int32_t rowBytes = rowWord & kRowBytesMask;

  if (!direct && !(rowWord & kPixMapFlag)) {
    // A one-bit bitmap.
    Rect bounds = r.ReadRect();
    CheckImage(r, bounds, rowBytes, 1);
    out.srcRect = r.ReadRect();
    out.dstRect = r.ReadRect();
    out.mode = r.I16();
    if (hasMask) out.maskRgn = ReadRegionBE(r);
    const std::int32_t h = bounds.bottom - bounds.top;
    const RowRange rows = WantedRange(wanted, bounds, out.srcRect, out.dstRect);
    RowReader reader(r, rowBytes, rowBytes, packedOp && rowBytes >= 8, false);
    if (rows.first >= rows.last) {
      reader.Skip(h);
      out.skipped = true;
      return;
    }
    reader.Skip(rows.first);
    out.bits.resize(static_cast<std::size_t>(rows.last - rows.first) *
                    static_cast<std::size_t>(rowBytes));
    for (std::int32_t y = 0; y < rows.last - rows.first; ++y) {
      auto row = reader.Next();
      std::copy(row.begin(), row.end(), out.bits.begin() + std::ptrdiff_t(y) * rowBytes);
    }
    reader.Skip(h - rows.last);
    Rect kept = bounds;
    kept.top = static_cast<std::int16_t>(bounds.top + rows.first);
    kept.bottom = static_cast<std::int16_t>(bounds.top + rows.last);
    out.isBitMap = true;
    out.bitMap = BitMap{out.bits.data(), static_cast<std::int16_t>(rowBytes), kept};
    return;
  }

  PixMapFields f = ReadPixMapRest(r, rowWord);
  const std::int16_t depth = f.pixelSize;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32)
    throw PictDamage{r.Offset(), "pixel size is impossible"};
  if (direct != (depth >= 16)) throw PictDamage{r.Offset(), "pixel size does not fit the opcode"};
  CheckImage(r, f.bounds, rowBytes, depth);
  CTabHandle ctab;
  if (!direct) ctab = ReadColorTable(r, depth);
  OwnedHandle ownedTable(ctab);
  out.srcRect = r.ReadRect();
  out.dstRect = r.ReadRect();
  out.mode = r.I16();
  if (hasMask) out.maskRgn = ReadRegionBE(r);

  const std::int32_t width = f.bounds.right - f.bounds.left;
  const std::int32_t height = f.bounds.bottom - f.bounds.top;
  std::int32_t rowLen = rowBytes;
  bool packed = true, words = false;
  Layout32 layout = Layout32::kRaw;
  const std::int32_t planes = f.cmpCount == 4 ? 4 : 3;
  if (rowBytes < 8 || f.packType == 1) {
    packed = false;
  } else if (depth == 32 && f.packType == 2) {
    rowLen = width * 3;
    layout = Layout32::kRGB24;
    packed = false;
  } else if (depth == 32 && (f.packType == 4 || f.packType == 0)) {
    rowLen = width * planes;
    layout = Layout32::kPlanes;
  } else if (depth == 16) {
    words = true;
  }
  RowReader reader(r, rowBytes, rowLen, packed, words);
  const RowRange rows = WantedRange(wanted, f.bounds, out.srcRect, out.dstRect);
  if (rows.first >= rows.last) {
    reader.Skip(height);
    out.skipped = true;
    return;
  }
  reader.Skip(rows.first);

  // Each wanted row goes from the opcode straight into the image.
  Rect kept = f.bounds;
  kept.top = static_cast<std::int16_t>(f.bounds.top + rows.first);
  kept.bottom = static_cast<std::int16_t>(f.bounds.top + rows.last);
  out.pixMap = NewPixMapWithPixels(depth, kept, ctab);
  if (!out.pixMap) Failure(QDError() ? QDError() : kMemFullErr);
  PixMap& pm = *DerefAs<PixMap>(out.pixMap);
  std::uint8_t* base = GetPixBaseAddr(out.pixMap);
  const std::int32_t dstRow = GetPixRowBytes(out.pixMap);
  const std::int32_t copied = std::min(dstRow, (width * depth + 7) / 8);
  for (std::int32_t y = 0; y < rows.last - rows.first; ++y) {
    const std::uint8_t* row = reader.Next().data();
    std::uint8_t* d = base + static_cast<std::ptrdiff_t>(y) * dstRow;
    if (depth == 32) {
      PutRow32(layout, planes, row, width, d);
    } else if (depth == 16) {
      for (std::int32_t x = 0; x < width; ++x) {
        std::uint32_t v = (static_cast<std::uint32_t>(row[2 * x]) << 8) | row[2 * x + 1];
        WritePixelValue(pm, base, x, y, v & 0x7FFF);
      }
    } else {
      std::memcpy(d, row, static_cast<std::size_t>(copied));
    }
  }
  reader.Skip(height - rows.last);
}

namespace {

// The largest pixel pattern side drawn from its pixels (as the painter).
constexpr std::int32_t kMaxPatternSide = 1024;

void WritePixMapRecord(PictWriter& w, std::int32_t rowBytes, const Rect& bounds,
                       std::int16_t pixelSize) {
  w.I16(static_cast<std::int16_t>(rowBytes | 0x8000));
  w.WriteRect(bounds);
  w.I16(0);  // version
  w.I16(0);  // pack type
  w.U32(0);  // pack size
  w.U32(72u << 16);
  w.U32(72u << 16);
  w.I16(0);  // indexed
  w.I16(pixelSize);
  w.I16(1);  // components
  w.I16(pixelSize);
  w.U32(0);  // plane bytes
  w.U32(0);  // table
  w.U32(0);  // reserved
}

}  // namespace

void WritePixPatData(PictWriter& w, PixPatHandle pp, const RGBColor& fg, const RGBColor& bk) {
  const auto* p = DerefAs<PixPat>(pp);
  if (!p) {
    w.I16(kOneBitPatType);
    for (int i = 0; i < 8; ++i) w.U8(0xFF);
    return;
  }
  const Pattern pat1 = p->pat1Data;
  const std::int16_t type = p->patType;
  const auto* map = DerefAs<PixMap>(Handle(p->patMap));
  if (type == kRGBPatType) {
    // The colour the pattern was made from is the only entry of its table.
    RGBColor c = PixPatColor(pp, 0, 0, fg, bk);
    if (map) {
      auto entries = Bytes(Handle(map->pmTable));
      if (entries.size() >= static_cast<std::size_t>(kColorTableHeaderSize + 8))
        c = DerefAs<ColorTable>(Handle(map->pmTable))->ctTable[0].rgb;
    }
    w.I16(kRGBPatType);
    for (auto b : pat1.pat) w.U8(b);
    w.WriteRGB(c);
    return;
  }
  if (type != kFullColorPatType) {
    w.I16(kOneBitPatType);
    for (auto b : pat1.pat) w.U8(b);
    return;
  }
  // The pattern's colours, pixel by pixel, as the painter reads them.
  std::int32_t width = 8, height = 8;
  if (map) {
    std::int32_t mw = map->bounds.right - map->bounds.left;
    std::int32_t mh = map->bounds.bottom - map->bounds.top;
    if (mw > 0 && mh > 0 && mw <= kMaxPatternSide && mh <= kMaxPatternSide) {
      width = mw;
      height = mh;
    }
  }
  std::vector<RGBColor> table;
  std::vector<std::uint8_t> index(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      RGBColor c = PixPatColor(pp, x, y, fg, bk);
      auto it = std::find(table.begin(), table.end(), c);
      std::size_t k = static_cast<std::size_t>(it - table.begin());
      if (it == table.end()) {
        if (table.size() < 256) {
          table.push_back(c);
        } else {
          // Past 256 colours: the nearest one already in the table.
          std::int64_t best = INT64_MAX;
          for (std::size_t i = 0; i < table.size(); ++i) {
            std::int64_t dr = std::int64_t(table[i].red) - c.red;
            std::int64_t dg = std::int64_t(table[i].green) - c.green;
            std::int64_t db = std::int64_t(table[i].blue) - c.blue;
            std::int64_t d = dr * dr + dg * dg + db * db;
            if (d < best) {
              best = d;
              k = i;
            }
          }
        }
      }
      index[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(k);
    }
  }
  const std::int32_t rowBytes = (width + 1) & ~1;
  w.I16(kFullColorPatType);
  for (auto b : pat1.pat) w.U8(b);
  WritePixMapRecord(w, rowBytes,
                    Rect{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)},
                    8);
  w.U32(0);  // seed
  w.U16(0);  // flags
  w.I16(static_cast<std::int16_t>(table.size() - 1));
  for (std::size_t i = 0; i < table.size(); ++i) {
    w.I16(static_cast<std::int16_t>(i));
    w.WriteRGB(table[i]);
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
  for (std::int32_t y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    std::copy_n(index.begin() + static_cast<std::ptrdiff_t>(y) * width, width, row.begin());
    WriteRow(w, row, rowBytes, rowBytes >= 8);
  }
}

PictPattern ReadPixPatData(PictReader& r) {
  PictPattern p;
  p.patType = r.I16();
  for (auto& b : p.pat1.pat) b = r.U8();
  if (p.patType == kRGBPatType) {
    p.rgb = r.ReadRGB();
  } else if (p.patType == kFullColorPatType) {
    std::int16_t rowWord = r.I16();
    PixMapFields f = ReadPixMapRest(r, rowWord);
    std::int32_t rowBytes = rowWord & kRowBytesMask;
    if (f.pixelSize < 1 || f.pixelSize > 32)
      throw PictDamage{r.Offset(), "pixel size is impossible"};
    CheckImage(r, f.bounds, rowBytes, f.pixelSize);
    OwnedHandle ct(ReadColorTable(r, std::min<std::int16_t>(f.pixelSize, 8)));
    const std::int32_t height = f.bounds.bottom - f.bounds.top;
    const std::int32_t width = f.bounds.right - f.bounds.left;
    std::vector<std::uint8_t> rows =
        ReadRows(r, rowBytes, rowBytes, height, rowBytes >= 8, f.pixelSize == 16);
    const bool indexed =
        f.pixelSize == 1 || f.pixelSize == 2 || f.pixelSize == 4 || f.pixelSize == 8;
    if (indexed && width <= kMaxPatternSide && height <= kMaxPatternSide) {
      // The pattern drawn from its own pixels and colour table.
      OwnedHandle pp(NewPixPat());
      if (!pp.get()) Failure(kMemFullErr);
      auto* rec = DerefAs<PixPat>(pp.get());
      rec->pat1Data = p.pat1;
      Handle data(rec->patData);
      Handle mapH(rec->patMap);
      SetHandleSize(data, static_cast<Size>(rows.size()));
      if (MemError() != kNoErr) Failure(kMemFullErr);
      std::memcpy(Deref(data), rows.data(), rows.size());
      auto* pm = DerefAs<PixMap>(mapH);
      DisposeHandle(Handle(pm->pmTable));
      pm->bounds = Rect{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
      pm->rowBytes = static_cast<std::int16_t>(rowBytes | 0x8000);
      pm->pixelType = 0;
      pm->pixelSize = f.pixelSize;
      pm->cmpCount = 1;
      pm->cmpSize = f.pixelSize;
      pm->pmTable = ct.release().id;
      p.pixPat = pp.release();
    }
  } else if (p.patType != kOneBitPatType) {
    throw PictDamage{r.Offset(), "pattern type is impossible"};
  }
  return p;
}

}  // namespace tb
