/*
 * Builds and frees colour tables and pixel maps, and converts between colours and raw pixel values
 * at depths of 1 to 32 bits. A pixel map is a handle whose baseAddr and pmTable fields hold the
 * ids of two further handles, for pixels and colours, so all three have to be freed, the pixel map
 * last. Code that touches pixels gets a checked base pointer from UsablePixels and passes it to
 * ReadPixelValue and WritePixelValue, which check nothing themselves. Up to 8 bits a value is an
 * index into the table; at 16 and 32 bits it holds the colour itself.
 */
#include "platform/quickdraw/pixmaps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace tb {
namespace {

struct Entry {
  std::uint16_t r, g, b;
};

// The standard 16-colour table.
constexpr std::array<Entry, 16> k4BitColors{{
    {0xFFFF, 0xFFFF, 0xFFFF},
    {0xFC00, 0xF37D, 0x052F},
    {0xFFFF, 0x648A, 0x028C},
    {0xDD6B, 0x08C2, 0x06A2},
    {0xF2D7, 0x0856, 0x84EC},
    {0x46E3, 0x0000, 0xA53E},
    {0x0000, 0x0000, 0xD400},
    {0x0241, 0xAB54, 0xEAFF},
    {0x1F21, 0xB793, 0x1431},
    {0x0000, 0x64AF, 0x11B0},
    {0x5600, 0x2C9D, 0x0524},
    {0x90D7, 0x7160, 0x3A34},
    {0xC000, 0xC000, 0xC000},
    {0x8000, 0x8000, 0x8000},
    {0x4000, 0x4000, 0x4000},
    {0x0000, 0x0000, 0x0000},
}};

std::vector<Entry> StandardEntries(std::int16_t depth, bool grey) {
  std::vector<Entry> e;
  std::int32_t n = 1 << depth;
  if (grey || depth <= 2) {
    // White at 0, black at the top index.
    for (std::int32_t i = 0; i < n; ++i) {
      // Even steps from white to black: at depth 2 the four entries are 0xFFFF, 0xAAAA, 0x5555 and
      // 0.
      auto v = static_cast<std::uint16_t>(0xFFFF - (0xFFFF * i) / (n - 1));
      e.push_back({v, v, v});
    }
    return e;
  }
  if (depth == 4) return {k4BitColors.begin(), k4BitColors.end()};
  // 8 bits: the 6x6x6 cube without black, four ramps of ten, then black.
  static constexpr std::uint16_t kLevels[6] = {0xFFFF, 0xCCCC, 0x9999, 0x6666, 0x3333, 0x0000};
  // Blue changes fastest, then green, then red: index 7 is 0xFFFF, 0xCCCC, 0xCCCC. Stopping at 215
  // leaves out the cube's black, which goes last, so 215 + 40 + 1 fills all 256 entries.
  for (std::int32_t i = 0; i < 215; ++i)
    e.push_back({kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]});
  static constexpr std::uint16_t kRamp[10] = {0xEEEE, 0xDDDD, 0xBBBB, 0xAAAA, 0x8888,
                                              0x7777, 0x5555, 0x4444, 0x2222, 0x1111};
  for (auto v : kRamp) e.push_back({v, 0, 0});
  for (auto v : kRamp) e.push_back({0, v, 0});
  for (auto v : kRamp) e.push_back({0, 0, v});
  for (auto v : kRamp) e.push_back({v, v, v});
  e.push_back({0, 0, 0});
  return e;
}

CTabHandle MakeTable(const std::vector<Entry>& entries, std::int32_t seed) {
  auto n = static_cast<std::int32_t>(entries.size());
  Handle h = NewHandleClear(kColorTableHeaderSize + 8 * n);
  if (!h) return h;
  auto* ct = DerefAs<ColorTable>(h);
  ct->ctSeed = seed;
  ct->ctFlags = 0;
  // Holds the last index, not the count; Entries adds the 1 back.
  ct->ctSize = static_cast<std::int16_t>(n - 1);
  auto* specs = reinterpret_cast<ColorSpec*>(Deref(h) + kColorTableHeaderSize);
  for (std::int32_t i = 0; i < n; ++i)
    specs[i] =
        ColorSpec{static_cast<std::int16_t>(i), RGBColor{entries[i].r, entries[i].g, entries[i].b}};
  return h;
}

// The entries of a colour table, bounded by its block.
std::span<const ColorSpec> Entries(std::uint32_t table) {
  auto bytes = Bytes(Handle(table));
  if (bytes.size() < static_cast<std::size_t>(kColorTableHeaderSize)) return {};
  const auto* ct = reinterpret_cast<const ColorTable*>(bytes.data());
  // Read as unsigned, so a ctSize of -1 claims 65536 entries. The next line cuts any claim to the
  // whole 8-byte entries the block really has.
  std::size_t n = static_cast<std::size_t>(static_cast<std::uint16_t>(ct->ctSize)) + 1;
  n = std::min(n, (bytes.size() - kColorTableHeaderSize) / 8);
  return {reinterpret_cast<const ColorSpec*>(bytes.data() + kColorTableHeaderSize), n};
}

}  // namespace

CTabHandle GetStandardCTable(std::int16_t depth, bool grey) {
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return kNoHandle;
  // The seed follows the numbering of GetCTable, where grey tables lie 32 above their depth: 36 is
  // grey at 4 bits.
  return MakeTable(StandardEntries(depth, grey), grey ? depth + 32 : depth);
}

CTabHandle GetCTable(std::int16_t ctID) {
  switch (ctID) {
    case 1:
    case 2:
    case 4:
    case 8:
      return GetStandardCTable(ctID, false);
    case 33:
    case 34:
    case 36:
    case 40:
      return GetStandardCTable(static_cast<std::int16_t>(ctID - 32), true);
    default:
      return kNoHandle;
  }
}

void DisposeCTable(CTabHandle ct) { DisposeHandle(ct); }

// Gives a 32-bit direct pixel map with empty bounds and neither pixels nor a colour table.
// NewPixMapWithPixels fills in the rest.
PixMapHandle NewPixMap() {
  Handle h = NewHandleClear(sizeof(PixMap));
  if (!h) {
    SetQDError(kMemFullErr);
    return h;
  }
  auto* pm = DerefAs<PixMap>(h);
  pm->rowBytes = kPixMapFlag;
  pm->hRes = pm->vRes = 72 * kFixed1;
  pm->pixelType = RGBDirect;
  pm->pixelSize = 32;
  pm->cmpCount = 3;
  pm->cmpSize = 8;
  return h;
}

// Frees the colour table along with the record but leaves the pixels alone; DisposePixMapAndPixels
// frees those as well.
void DisposePixMap(PixMapHandle pm) {
  if (auto* p = DerefAs<PixMap>(pm)) DisposeHandle(Handle(p->pmTable));
  DisposeHandle(pm);
}

PixMapHandle NewPixMapWithPixels(std::int16_t depth, const Rect& bounds, CTabHandle ctab,
                                 bool grey) {
  std::int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  bool okDepth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 32;
  if (!okDepth || w <= 0 || h <= 0) {
    SetQDError(kParamErr);
    return kNoHandle;
  }
  // Rows are rounded up to whole 4-byte units: 33 pixels of 8 bits are 264 bits, which takes 9
  // units or 36 bytes.
  std::int32_t rowBytes = ((w * depth + 31) / 32) * 4;
  // The row length shares its field with flag bits, so it has to fit inside the mask.
  if (rowBytes > kRowBytesMask) {
    SetQDError(kParamErr);
    return kNoHandle;
  }
  PixMapHandle pmh = NewPixMap();
  if (!pmh) return pmh;
  Handle pixels = NewHandleClear(rowBytes * h);
  CTabHandle table = kNoHandle;
  if (depth <= 8) {
    table = ctab ? ctab : GetStandardCTable(depth, grey);
    // The pixel map gets its own copy of the caller's table, because DisposePixMap will free
    // whatever pmTable names.
    if (ctab) HandToHand(&table);
  }
  if (!pixels || (depth <= 8 && !table)) {
    DisposeHandle(pixels);
    DisposeHandle(table);
    DisposeHandle(pmh);
    SetQDError(kMemFullErr);
    return kNoHandle;
  }
  // Fetched after the last allocation, so no allocation can move the block while the pointer is in
  // use.
  auto* pm = DerefAs<PixMap>(pmh);
  pm->baseAddr = pixels.id;
  pm->rowBytes = static_cast<std::int16_t>(rowBytes | 0x8000);
  pm->bounds = bounds;
  pm->pixelSize = depth;
  pm->pixelType = depth <= 8 ? kIndexedPixelType : RGBDirect;
  pm->cmpCount = depth <= 8 ? 1 : 3;
  pm->cmpSize = depth <= 8 ? depth : (depth == 16 ? 5 : 8);
  pm->pmTable = table.id;
  SetQDError(kNoErr);
  return pmh;
}

void DisposePixMapAndPixels(PixMapHandle pmh) {
  // The pixels go first, as their id can be read just as long as the pixel map exists.
  if (auto* pm = DerefAs<PixMap>(pmh)) DisposeHandle(Handle(pm->baseAddr));
  DisposePixMap(pmh);
}

Ptr GetPixBaseAddr(PixMapHandle pm) {
  auto* p = DerefAs<PixMap>(pm);
  return p ? Deref(Handle(p->baseAddr)) : nullptr;
}

std::int32_t GetPixRowBytes(PixMapHandle pm) {
  auto* p = DerefAs<PixMap>(pm);
  return p ? (p->rowBytes & kRowBytesMask) : 0;
}

std::int16_t GetPixDepth(PixMapHandle pm) {
  auto* p = DerefAs<PixMap>(pm);
  return p ? p->pixelSize : 0;
}

Rect GetPixBounds(PixMapHandle pm) {
  auto* p = DerefAs<PixMap>(pm);
  return p ? p->bounds : Rect{};
}

// Answers the pixel base if depth, bounds, row length and block size agree, else null. The sums
// use 64 bits so that odd header values cannot overflow them. A row of 10 pixels at 4 bits needs
// 40 bits, so a row length below 5 bytes is refused.
std::uint8_t* UsablePixels(const PixMap& pm) {
  const std::int32_t d = pm.pixelSize;
  if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 32) return nullptr;
  const std::int64_t w = pm.bounds.right - pm.bounds.left, h = pm.bounds.bottom - pm.bounds.top;
  const std::int64_t rowBytes = pm.rowBytes & kRowBytesMask;
  if (w <= 0 || h <= 0 || rowBytes * 8 < w * d) return nullptr;
  auto bytes = Bytes(Handle(pm.baseAddr));
  if (static_cast<std::int64_t>(bytes.size()) < rowBytes * h) return nullptr;
  return bytes.data();
}

std::uint32_t PixelValueMask(const PixMap& pm) {
  switch (pm.pixelSize) {
    case 32:
      return 0xFFFFFF;
    case 16:
      return 0x7FFF;
    default:
      return (1u << pm.pixelSize) - 1;
  }
}

std::uint32_t Color2PixelValue(const PixMap& pm, const RGBColor& c) {
  if (pm.pixelSize == 32)
    return (std::uint32_t(c.red >> 8) << 16) | (std::uint32_t(c.green >> 8) << 8) | (c.blue >> 8);
  if (pm.pixelSize == 16)
    return (std::uint32_t(c.red >> 11) << 10) | (std::uint32_t(c.green >> 11) << 5) |
           (c.blue >> 11);
  auto entries = Entries(pm.pmTable);
  std::uint32_t mask = PixelValueMask(pm);
  if (entries.empty()) {
    // No table: white 0, black all ones, by brightness.
    std::uint32_t lum = (c.red * 30u + c.green * 59u + c.blue * 11u) / 100u;
    // Rounds to the nearest step and inverts, since white is 0. Pure red at 4 bits has a
    // brightness of 19660, which is step 4 of 15, and gives value 11.
    return mask - (lum * mask + 0x7FFF) / 0xFFFF;
  }
  std::uint32_t best = 0;
  std::int64_t bestD = INT64_MAX;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::int64_t dr = std::int64_t(entries[i].rgb.red) - c.red;
    std::int64_t dg = std::int64_t(entries[i].rgb.green) - c.green;
    std::int64_t db = std::int64_t(entries[i].rgb.blue) - c.blue;
    std::int64_t d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the first of several equally near entries win, so duplicate
    // colours give the lowest index.
    if (d < bestD) {
      bestD = d;
      best = static_cast<std::uint32_t>(i);
      if (d == 0) break;
    }
  }
  return best & mask;
}

RGBColor PixelValue2Color(const PixMap& pm, std::uint32_t v) {
  if (pm.pixelSize == 32) {
    // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 0xFF reaches full 0xFFFF.
    auto r = static_cast<std::uint16_t>(((v >> 16) & 0xFF) * 257);
    auto g = static_cast<std::uint16_t>(((v >> 8) & 0xFF) * 257);
    auto b = static_cast<std::uint16_t>((v & 0xFF) * 257);
    return {r, g, b};
  }
  if (pm.pixelSize == 16) {
    auto x = [](std::uint32_t c) {
      // Repeats the 5 bits down the 16-bit word: 31 gives 0xFFFF and 16 gives 0x8421.
      return static_cast<std::uint16_t>((c << 11) | (c << 6) | (c << 1) | (c >> 4));
    };
    return {x((v >> 10) & 31), x((v >> 5) & 31), x(v & 31)};
  }
  auto entries = Entries(pm.pmTable);
  if (v < entries.size()) return entries[v].rgb;
  std::uint32_t mask = PixelValueMask(pm);
  // An index beyond the table, or any index without one, is read as a grey step from white to
  // black: value 5 at 4 bits gives 0xAAAA.
  auto lum = static_cast<std::uint16_t>(0xFFFF - (0xFFFF * (v & mask)) / mask);
  return {lum, lum, lum};
}

// x and y count from the first stored pixel, not from bounds.left and bounds.top, and must lie
// inside the map.
std::uint32_t ReadPixelValue(const PixMap& pm, const std::uint8_t* base, std::int32_t x,
                             std::int32_t y) {
  const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * (pm.rowBytes & kRowBytesMask);
  switch (pm.pixelSize) {
    case 32: {
      std::uint32_t v;
      // Values of 16 and 32 bits are stored in host byte order; memcpy copes with addresses that
      // are not aligned.
      std::memcpy(&v, row + 4 * x, 4);
      return v & 0xFFFFFF;
    }
    case 16: {
      std::uint16_t v;
      std::memcpy(&v, row + 2 * x, 2);
      return v & 0x7FFF;
    }
    case 8:
      return row[x];
    default: {
      std::int32_t d = pm.pixelSize;
      std::int32_t bit = x * d;
      // The leftmost pixel sits in the high bits. At depth 2, x = 5 starts at bit 10, which is
      // byte 1 with a shift of 8 - 2 - 2 = 4.
      std::int32_t shift = 8 - d - (bit & 7);
      return (row[bit >> 3] >> shift) & ((1u << d) - 1);
    }
  }
}

void WritePixelValue(const PixMap& pm, std::uint8_t* base, std::int32_t x, std::int32_t y,
                     std::uint32_t v) {
  std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * (pm.rowBytes & kRowBytesMask);
  switch (pm.pixelSize) {
    case 32: {
      std::uint32_t w = v & 0xFFFFFF;
      std::memcpy(row + 4 * x, &w, 4);
      return;
    }
    case 16: {
      auto w = static_cast<std::uint16_t>(v & 0x7FFF);
      std::memcpy(row + 2 * x, &w, 2);
      return;
    }
    case 8:
      row[x] = static_cast<std::uint8_t>(v);
      return;
    default: {
      std::int32_t d = pm.pixelSize;
      std::int32_t bit = x * d;
      std::int32_t shift = 8 - d - (bit & 7);
      std::uint8_t m = static_cast<std::uint8_t>(((1u << d) - 1) << shift);
      // Replaces just this pixel's bits; the other pixels in the byte keep theirs, and excess bits
      // of v are masked off.
      row[bit >> 3] = static_cast<std::uint8_t>((row[bit >> 3] & ~m) | ((v << shift) & m));
      return;
    }
  }
}

}  // namespace tb
