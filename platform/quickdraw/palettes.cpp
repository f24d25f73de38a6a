/*
 * Keeps palettes as handle blocks: a 16-byte header with the entry count, then an array of
 * ColorInfo records. Palettes are built either from a colour table or from big-endian resource
 * bytes, and the second way first makes an empty palette through the first. Entry access goes
 * through one bounds-checked lookup.
 */
#include <algorithm>
#include <cstring>

#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/resource_access.h"
#include "platform/resources/res_types.h"

namespace tb {
namespace {

constexpr std::int32_t kPaletteHeader = 16;

// Answers null unless the entry lies within both the stored count and the block's real size, so a
// count larger than the block can't lead past its end.
ColorInfo* Info(PaletteHandle pal, std::int16_t entry) {
  auto bytes = Bytes(pal);
  if (bytes.size() < static_cast<std::size_t>(kPaletteHeader) || entry < 0) return nullptr;
  auto* p = reinterpret_cast<Palette*>(bytes.data());
  std::size_t n = (bytes.size() - kPaletteHeader) / sizeof(ColorInfo);
  if (entry >= p->pmEntries || static_cast<std::size_t>(entry) >= n) return nullptr;
  return reinterpret_cast<ColorInfo*>(bytes.data() + kPaletteHeader) + entry;
}

}  // namespace

PaletteHandle NewPalette(std::int16_t entries, CTabHandle srcColors, std::int16_t srcUsage,
                         std::int16_t srcTolerance) {
  if (entries < 0) entries = 0;
  Handle h =
      NewHandleClear(kPaletteHeader + entries * static_cast<std::int32_t>(sizeof(ColorInfo)));
  if (!h) {
    SetQDError(kMemFullErr);
    return h;
  }
  DerefAs<Palette>(h)->pmEntries = entries;
  auto table = Bytes(srcColors);
  std::int32_t available = 0;
  if (table.size() >= static_cast<std::size_t>(kColorTableHeaderSize)) {
    // The usable count is the smaller of what the bytes hold and what the table declares; ctSize
    // is the last index, hence the + 1. A table with ctSize 15 fills 16 entries, and in a palette
    // of 20 the last four keep their cleared colour.
    available = static_cast<std::int32_t>((table.size() - kColorTableHeaderSize) / 8);
    available = std::min<std::int32_t>(
        available, reinterpret_cast<const ColorTable*>(table.data())->ctSize + 1);
  }
  for (std::int16_t i = 0; i < entries; ++i) {
    ColorInfo* ci = Info(h, i);
    if (i < available) {
      ColorSpec cs;
      std::memcpy(&cs, table.data() + kColorTableHeaderSize + 8 * i, 8);
      ci->ciRGB = cs.rgb;
    }
    ci->ciUsage = srcUsage;
    ci->ciTolerance = srcTolerance;
  }
  return h;
}

void DisposePalette(PaletteHandle pal) { DisposeHandle(pal); }

void GetEntryColor(PaletteHandle pal, std::int16_t entry, RGBColor* c) {
  // An entry out of range leaves *c untouched, so callers should set it beforehand.
  if (ColorInfo* ci = Info(pal, entry)) *c = ci->ciRGB;
}

void SetEntryColor(PaletteHandle pal, std::int16_t entry, const RGBColor* c) {
  if (ColorInfo* ci = Info(pal, entry)) ci->ciRGB = *c;
}

PaletteHandle PaletteFromResourceBytes(const std::uint8_t* d, std::int32_t size) {
  if (!d || size < kPaletteHeader) {
    SetQDError(kParamErr);
    return kNoHandle;
  }
  std::int16_t n = BE16(d);
  // The declared entries must fit: two need 16 + 32 = 48 bytes, and 47 are refused. Extra bytes at
  // the end are accepted.
  if (n < 0 || kPaletteHeader + 16 * static_cast<std::int32_t>(n) > size) {
    SetQDError(kParamErr);
    return kNoHandle;
  }
  PaletteHandle pal = NewPalette(n, kNoHandle, 0, 0);
  if (!pal) return pal;
  for (std::int16_t i = 0; i < n; ++i) {
    // Each 16-byte entry holds red, green, blue, usage and tolerance as 16-bit values; its last
    // six bytes are not read.
    const std::uint8_t* e = d + kPaletteHeader + 16 * i;
    ColorInfo* ci = Info(pal, i);
    ci->ciRGB =
        RGBColor{static_cast<std::uint16_t>(BE16(e)), static_cast<std::uint16_t>(BE16(e + 2)),
                 static_cast<std::uint16_t>(BE16(e + 4))};
    ci->ciUsage = BE16(e + 6);
    ci->ciTolerance = BE16(e + 8);
  }
  SetQDError(kNoErr);
  return pal;
}

PaletteHandle GetNewPalette(std::int16_t id) {
  auto bytes = LoadQDResource(MakeResType("pltt"), id);
  // A missing resource answers null without a SetQDError call here, whereas malformed bytes report
  // kParamErr.
  if (!bytes) return kNoHandle;
  return PaletteFromResourceBytes(bytes->data(), static_cast<std::int32_t>(bytes->size()));
}

}  // namespace tb
