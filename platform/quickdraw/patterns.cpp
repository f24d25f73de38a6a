/*
 * Builds, copies, measures, frees and samples pixel patterns, each held as a PixPat record whose
 * fields name further handles: a pixel map that names its own colour table, the pixel data and
 * expanded data. NewPixPat makes that whole set, and the resource loader starts from it and then
 * swaps in the parsed map, table and pixels. PixPatColor turns the result into colours and falls
 * back to the one-bit pattern when the pixel data can't be used. Raw pointers into these blocks
 * are looked up again after allocations, and outcomes are reported through QDError in most of the
 * functions that allocate.
 */
#include "platform/quickdraw/patterns.h"

#include <cstring>
#include <utility>

#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/resource_access.h"
#include "platform/resources/res_types.h"

namespace tb {

// Each byte is a row with its high bit leftmost, as PatternBit reads it. PixPatColor gives set
// bits the foreground colour, so all ones paint solid foreground.
const Pattern kBlackPat{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
const Pattern kWhitePat{{0, 0, 0, 0, 0, 0, 0, 0}};
const Pattern kGrayPat{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
const Pattern kLtGrayPat{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
const Pattern kDkGrayPat{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};
// Repeats the bytes of the five constants above in the member order of QDGlobalPatterns, so a
// change to one set has to be made in the other.
const QDGlobalPatterns qd{
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0, 0, 0, 0, 0, 0, 0, 0}},
    {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
    {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}},
    {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},
};

namespace {

// Null when the block is too small for a PixPat, which is how the functions below reject a bad
// handle. The pointer goes stale if the block moves, so fetch it again after allocating.
PixPat* Rec(PixPatHandle pp) {
  return GetHandleSize(pp) >= static_cast<Size>(sizeof(PixPat)) ? DerefAs<PixPat>(pp) : nullptr;
}

PixMap* MapOf(const PixPat& p) {
  Handle m(p.patMap);
  return GetHandleSize(m) >= static_cast<Size>(sizeof(PixMap)) ? DerefAs<PixMap>(m) : nullptr;
}

// A one-entry table holding `c`.
CTabHandle OneColorTable(const RGBColor& c) {
  Handle h = NewHandleClear(kColorTableHeaderSize + 8);
  if (!h) return h;
  auto* ct = DerefAs<ColorTable>(h);
  // ctSize holds the entry count less one, so 0 means one entry.
  ct->ctSize = 0;
  ct->ctTable[0] = ColorSpec{0, c};
  return h;
}

}  // namespace

// All four blocks are requested before any is checked, so one failure branch can release whichever
// were made. The pixel data starts empty, so PixPatColor draws pat1Data, solid foreground, until
// pixels are filled in.
PixPatHandle NewPixPat() {
  Handle h = NewHandleClear(sizeof(PixPat));
  PixMapHandle map = NewPixMap();
  CTabHandle table = OneColorTable(RGBColor{});
  Handle data = NewHandle(0);
  if (!h || !map || !table || !data) {
    DisposeHandle(h);
    DisposeHandle(map);
    DisposeHandle(table);
    DisposeHandle(data);
    SetQDError(kMemFullErr);
    return kNoHandle;
  }
  auto* pm = DerefAs<PixMap>(map);
  pm->bounds = Rect{0, 0, 8, 8};
  // Eight pixels of 4 bytes make 32 bytes a row; the high bit marks a pixel map rather than a
  // bitmap and is masked off before any arithmetic.
  pm->rowBytes = static_cast<std::int16_t>(32 | 0x8000);
  pm->pmTable = table.id;
  auto* p = DerefAs<PixPat>(h);
  p->patType = kFullColorPatType;
  p->patMap = map.id;
  p->patData = data.id;
  p->pat1Data = kBlackPat;
  SetQDError(kNoErr);
  return h;
}

// The inner handles go first because only the record names them. A block too small to be a PixPat
// is still freed itself.
void DisposePixPat(PixPatHandle pp) {
  if (PixPat* p = Rec(pp)) {
    DisposeHandle(Handle(p->patData));
    DisposeHandle(Handle(p->patXData));
    DisposeHandle(Handle(p->patXMap));
    DisposePixMap(Handle(p->patMap));
  }
  DisposeHandle(pp);
}

void MakeRGBPat(PixPatHandle pp, const RGBColor* color) {
  PixPat* p = Rec(pp);
  if (!p) {
    SetQDError(kParamErr);
    return;
  }
  p->patType = kRGBPatType;
  p->patXValid = -1;
  PixMap* pm = MapOf(*p);
  if (!pm) return;
  Handle table(pm->pmTable);
  // A table without room for one entry is replaced; otherwise only entry 0 changes, the one
  // WritePixPatData reads back for this type.
  if (GetHandleSize(table) < kColorTableHeaderSize + 8) {
    DisposeHandle(table);
    table = OneColorTable(*color);
    // OneColorTable allocated, so the map pointer is fetched again before it is written through.
    pm = MapOf(*DerefAs<PixPat>(pp));
    pm->pmTable = table.id;
  } else {
    DerefAs<ColorTable>(table)->ctTable[0].rgb = *color;
  }
  // The pattern data: an 8x8 block of the colour in 32-bit pixels.
  pm->bounds = Rect{0, 0, 8, 8};
  pm->rowBytes = static_cast<std::int16_t>(32 | 0x8000);
  pm->pixelSize = 32;
  pm->pixelType = RGBDirect;
  pm->cmpCount = 3;
  pm->cmpSize = 8;
  Handle data(DerefAs<PixPat>(pp)->patData);
  if (!data) {
    data = NewHandle(0);
    DerefAs<PixPat>(pp)->patData = data.id;
  }
  SetHandleSize(data, 8 * 32);
  if (MemError() != kNoErr) {
    SetQDError(kMemFullErr);
    return;
  }
  // Keeps the high byte of each channel: red 0xFFFF, green 0x8000, blue 0 gives 0x00FF8000.
  std::uint32_t v = (std::uint32_t(color->red >> 8) << 16) |
                    (std::uint32_t(color->green >> 8) << 8) | (color->blue >> 8);
  // Taken only after the resize, which may move the block.
  auto* px = Deref(data);
  for (int i = 0; i < 64; ++i) std::memcpy(px + 4 * i, &v, 4);
}

// Only the type and one-bit pattern change. The map and pixel data stay owned, so PixPatSize still
// counts them and DisposePixPat frees them.
void PenPatFromPattern(PixPatHandle pp, const Pattern* pat) {
  if (PixPat* p = Rec(pp)) {
    p->patType = kOneBitPatType;
    p->pat1Data = *pat;
  }
}

void CopyPixPat(PixPatHandle src, PixPatHandle dst) {
  PixPat* s = Rec(src);
  PixPat* d = Rec(dst);
  if (!s || !d) {
    SetQDError(kParamErr);
    return;
  }
  PixPat copy = *s;
  Handle map(copy.patMap), data(copy.patData), table;
  // The duplicates are made before anything of dst is released, so a failure here leaves dst as it
  // was.
  if (HandToHand(&map) != kNoErr || HandToHand(&data) != kNoErr) {
    SetQDError(kMemFullErr);
    return;
  }
  if (auto* pm = DerefAs<PixMap>(map)) {
    // The duplicated map still names src's colour table. It needs its own, or disposing one
    // pattern would free the table under the other.
    table = Handle(pm->pmTable);
    if (table && HandToHand(&table) == kNoErr) DerefAs<PixMap>(map)->pmTable = table.id;
  }
  d = Rec(dst);
  DisposeHandle(Handle(d->patData));
  DisposeHandle(Handle(d->patXData));
  DisposeHandle(Handle(d->patXMap));
  DisposePixMap(Handle(d->patMap));
  copy.patMap = map.id;
  copy.patData = data.id;
  // The struct copy carried over src's expanded handles. They are cleared so that both patterns
  // don't own them, and -1 marks the expansion as not valid.
  copy.patXData = 0;
  copy.patXMap = 0;
  copy.patXValid = -1;
  *Rec(dst) = copy;
}

std::int32_t PixPatSize(PixPatHandle pp) {
  PixPat* p = Rec(pp);
  if (!p) return 0;
  std::int32_t size = GetHandleSize(pp) + GetHandleSize(Handle(p->patMap)) +
                      GetHandleSize(Handle(p->patData)) + GetHandleSize(Handle(p->patXData)) +
                      GetHandleSize(Handle(p->patXMap));
  if (PixMap* pm = MapOf(*p)) size += GetHandleSize(Handle(pm->pmTable));
  return size;
}

RGBColor PixPatColor(PixPatHandle pp, std::int32_t x, std::int32_t y, const RGBColor& fg,
                     const RGBColor& bk) {
  PixPat* p = Rec(pp);
  if (!p) return fg;
  if (p->patType == kOneBitPatType) return PatternBit(p->pat1Data, x, y) ? fg : bk;
  PixMap* pm = MapOf(*p);
  if (!pm) return PatternBit(p->pat1Data, x, y) ? fg : bk;
  std::int32_t w = pm->bounds.right - pm->bounds.left;
  std::int32_t h = pm->bounds.bottom - pm->bounds.top;
  std::int32_t rowBytes = pm->rowBytes & kRowBytesMask;
  auto data = Bytes(Handle(p->patData));
  bool okDepth = pm->pixelSize == 1 || pm->pixelSize == 2 || pm->pixelSize == 4 ||
                 pm->pixelSize == 8 || pm->pixelSize == 16 || pm->pixelSize == 32;
  // Checks that a row holds w pixels and the data holds h rows before anything is read: 8 pixels
  // of 32 bits need 256 bits, which 32 row bytes just cover.
  if (w <= 0 || h <= 0 || !okDepth || rowBytes * 8 < w * pm->pixelSize ||
      data.size() < static_cast<std::size_t>(rowBytes) * h) {
    // Unusable colour data: the one-bit form.
    return PatternBit(p->pat1Data, x, y) ? fg : bk;
  }
  x %= w;
  // The remainder keeps the sign of x, so -3 in a pattern 8 wide stays -3 and becomes 5 here.
  if (x < 0) x += w;
  y %= h;
  if (y < 0) y += h;
  return PixelValue2Color(*pm, ReadPixelValue(*pm, data.data(), x, y));
}

PixPatHandle PixPatFromResourceBytes(const std::uint8_t* d, std::int32_t size) {
  // PixPat record (28), its pixel map (50) at patMap, the colour table at the
  // map's pmTable, the pixel data at patData; offsets from the start.
  auto fail = [] {
    SetQDError(kParamErr);
    return kNoHandle;
  };
  if (!d || size < 28) return fail();
  std::int16_t type = BE16(d);
  std::int32_t mapOff = BE32(d + 2), dataOff = BE32(d + 6);
  Pattern pat1;
  std::memcpy(pat1.pat, d + 20, 8);
  PixPatHandle pp = NewPixPat();
  if (!pp) return pp;
  auto* p = DerefAs<PixPat>(pp);
  p->patType = type;
  p->pat1Data = pat1;
  if (type == kOneBitPatType) return pp;
  // Subtracting from size avoids the overflow that mapOff + 50 could cause. The end of the pixel
  // data is checked later, once its length is known.
  if (mapOff < 28 || mapOff > size - 50 || dataOff < 0 || dataOff > size) {
    DisposePixPat(pp);
    return fail();
  }
  const std::uint8_t* m = d + mapOff;
  PixMap pm{};
  pm.rowBytes = BE16(m + 4);
  pm.bounds = Rect{BE16(m + 6), BE16(m + 8), BE16(m + 10), BE16(m + 12)};
  pm.pmVersion = BE16(m + 14);
  pm.packType = BE16(m + 16);
  pm.packSize = BE32(m + 18);
  pm.hRes = BE32(m + 22);
  pm.vRes = BE32(m + 26);
  pm.pixelType = BE16(m + 30);
  pm.pixelSize = BE16(m + 32);
  pm.cmpCount = BE16(m + 34);
  pm.cmpSize = BE16(m + 36);
  pm.planeBytes = BE32(m + 38);
  std::int32_t tableOff = BE32(m + 42);
  std::int32_t rowBytes = pm.rowBytes & kRowBytesMask;
  std::int32_t w = pm.bounds.right - pm.bounds.left, h = pm.bounds.bottom - pm.bounds.top;
  bool okDepth = pm.pixelSize == 1 || pm.pixelSize == 2 || pm.pixelSize == 4 || pm.pixelSize == 8 ||
                 pm.pixelSize == 16 || pm.pixelSize == 32;
  // Held in 64 bits so that adding dataOff in the check below can't overflow.
  std::int64_t dataBytes = static_cast<std::int64_t>(rowBytes) * h;
  if (!okDepth || w <= 0 || h <= 0 || rowBytes * 8 < w * pm.pixelSize ||
      dataOff + dataBytes > size) {
    DisposePixPat(pp);
    return fail();
  }
  // The colour table (indexed depths need one).
  CTabHandle table = kNoHandle;
  if (tableOff > 0) {
    if (tableOff > size - 8) {
      DisposePixPat(pp);
      return fail();
    }
    // The stored word is the count less one, read unsigned: 0 means 1 entry and 0xFFFF means
    // 65536, not 0.
    std::int32_t n = static_cast<std::uint16_t>(BE16(d + tableOff + 6)) + 1;
    if (tableOff + 8 + 8 * static_cast<std::int64_t>(n) > size) {
      DisposePixPat(pp);
      return fail();
    }
    table = NewHandleClear(kColorTableHeaderSize + 8 * n);
    if (!table) {
      DisposePixPat(pp);
      SetQDError(kMemFullErr);
      return kNoHandle;
    }
    auto* ct = DerefAs<ColorTable>(table);
    ct->ctSeed = BE32(d + tableOff);
    ct->ctFlags = BE16(d + tableOff + 4);
    ct->ctSize = static_cast<std::int16_t>(n - 1);
    auto* specs = reinterpret_cast<ColorSpec*>(Deref(table) + kColorTableHeaderSize);
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint8_t* e = d + tableOff + 8 + 8 * i;
      specs[i] = ColorSpec{BE16(e), RGBColor{static_cast<std::uint16_t>(BE16(e + 2)),
                                             static_cast<std::uint16_t>(BE16(e + 4)),
                                             static_cast<std::uint16_t>(BE16(e + 6))}};
    }
  } else if (pm.pixelSize <= 8) {
    // Indexed pixels without a table of their own get the standard one for their depth; direct
    // pixels keep a null table.
    table = GetStandardCTable(pm.pixelSize, false);
  }
  p = DerefAs<PixPat>(pp);
  Handle data(p->patData);
  SetHandleSize(data, static_cast<Size>(dataBytes));
  if (MemError() != kNoErr) {
    // The table isn't attached to the pattern yet, so DisposePixPat would miss it.
    DisposeHandle(table);
    DisposePixPat(pp);
    SetQDError(kMemFullErr);
    return kNoHandle;
  }
  std::uint8_t* px = Deref(data);
  std::memcpy(px, d + dataOff, static_cast<std::size_t>(dataBytes));
  // Direct pixels are stored big-endian in the resource.
  if (pm.pixelSize == 32) {
    // Bytes 00 RR GG BB become BB GG RR 00, which a little-endian read sees as 0x00RRGGBB, the
    // value MakeRGBPat stores.
    for (std::int64_t i = 0; i + 3 < dataBytes; i += 4) {
      std::uint8_t a = px[i], r = px[i + 1], g = px[i + 2], b = px[i + 3];
      px[i] = b;
      px[i + 1] = g;
      px[i + 2] = r;
      px[i + 3] = a;
    }
  } else if (pm.pixelSize == 16) {
    for (std::int64_t i = 0; i + 1 < dataBytes; i += 2) std::swap(px[i], px[i + 1]);
  }
  PixMap* dst = DerefAs<PixMap>(Handle(DerefAs<PixPat>(pp)->patMap));
  // Frees the one-entry table from NewPixPat, whose handle would be lost when the map is
  // overwritten.
  DisposeHandle(Handle(dst->pmTable));
  pm.baseAddr = 0;
  pm.pmTable = table.id;
  *dst = pm;
  SetQDError(kNoErr);
  return pp;
}

PixPatHandle GetPixPat(std::int16_t patID) {
  auto bytes = LoadQDResource(MakeResType("ppat"), patID);
  if (!bytes) return kNoHandle;
  return PixPatFromResourceBytes(bytes->data(), static_cast<std::int32_t>(bytes->size()));
}

}  // namespace tb
