// The drawing layer's basic records: points, rectangles, colours, patterns,
// polygons and regions, the transfer modes and the text face bits.
//
// Records that the program stores keep their toolbox byte layout (packed,
// checked below). Polygons and regions live in relocatable blocks whose
// contents are native-order i16 words.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/memory/memory.h"

namespace tb {

static_assert(std::endian::native == std::endian::little,
              "the drawing layer assumes a little-endian host");

using Fixed = std::int32_t;  // 16.16 fixed point
inline constexpr Fixed kFixed1 = 0x00010000;

#pragma pack(push, 1)

// A point: vertical first, as the toolbox stores it.
struct Point {
  std::int16_t v = 0;
  std::int16_t h = 0;
  constexpr bool operator==(const Point&) const = default;
};
static_assert(sizeof(Point) == 4);

// A rectangle in the toolbox's order. Its right and bottom edges lie outside
// the pixels it covers: a rect (0,0,2,3) covers 2 rows of 3 pixels.
struct Rect {
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;
  constexpr bool operator==(const Rect&) const = default;
};
static_assert(sizeof(Rect) == 8);

// A colour with 16-bit components.
struct RGBColor {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
  constexpr bool operator==(const RGBColor&) const = default;
};
static_assert(sizeof(RGBColor) == 6);

// An 8x8 one-bit pattern, one byte per row, the top bit is the leftmost pixel.
struct Pattern {
  std::uint8_t pat[8] = {};
  constexpr bool operator==(const Pattern&) const = default;
};
static_assert(sizeof(Pattern) == 8);

// The polygon record held in a relocatable block: polySize (bytes in the
// record, 10 + 4n), the bounding box, then n points.
struct Polygon {
  std::int16_t polySize;
  Rect polyBBox;
  Point polyPoints[1];
};
static_assert(offsetof(Polygon, polyBBox) == 2 && offsetof(Polygon, polyPoints) == 10);
inline constexpr std::int32_t kPolygonHeaderSize = 10;

// The region record held in a relocatable block:
//   i16 rgnSize, Rect rgnBBox, then the scan-line data.
// A rectangular or empty region is just the 10-byte header (size 10); an empty
// region has the box (0,0,0,0). Any other region stores its outline as
// inversion points, scan line by scan line:
//   for each scan line v where the region's extent changes:
//     i16 v, then the h values where "inside" flips against the scan line
//     above, in increasing order, then 0x7FFF;
//   and a final 0x7FFF.
// A pixel (h, v) is inside when an odd number of inversion points (ph, pv)
// have ph <= h and pv <= v. rgnSize counts every byte, header included.
struct Region {
  std::int16_t rgnSize;
  Rect rgnBBox;
};
static_assert(sizeof(Region) == 10);
inline constexpr std::int16_t kRegionHeaderSize = 10;
inline constexpr std::int16_t kRegionEndMark = 0x7FFF;

// A colour table entry and table (the 'clut' layout).
struct ColorSpec {
  std::int16_t value;
  RGBColor rgb;
};
static_assert(sizeof(ColorSpec) == 8);

struct ColorTable {
  std::int32_t ctSeed;
  std::int16_t ctFlags;
  std::int16_t ctSize;  // entries less one
  ColorSpec ctTable[1];
};
static_assert(offsetof(ColorTable, ctTable) == 8);
inline constexpr std::int32_t kColorTableHeaderSize = 8;

// The 50-byte pixel map record. baseAddr holds the handle of the block with
// the pixels (0 = none); pmTable holds the colour table's handle.
struct PixMap {
  std::uint32_t baseAddr;
  std::int16_t rowBytes;  // top bit 0x8000 set: a pixel map, not a bitmap
  Rect bounds;
  std::int16_t pmVersion;
  std::int16_t packType;
  std::int32_t packSize;
  Fixed hRes;
  Fixed vRes;
  std::int16_t pixelType;  // 0 indexed, 16 (RGBDirect) direct
  std::int16_t pixelSize;  // 1, 2, 4, 8, 16 or 32
  std::int16_t cmpCount;
  std::int16_t cmpSize;
  std::int32_t planeBytes;
  std::uint32_t pmTable;
  std::int32_t pmReserved;
};
static_assert(sizeof(PixMap) == 50);
static_assert(offsetof(PixMap, rowBytes) == 4 && offsetof(PixMap, bounds) == 6 &&
              offsetof(PixMap, pmVersion) == 14 && offsetof(PixMap, packSize) == 18 &&
              offsetof(PixMap, hRes) == 22 && offsetof(PixMap, pixelType) == 30 &&
              offsetof(PixMap, pixelSize) == 32 && offsetof(PixMap, planeBytes) == 38 &&
              offsetof(PixMap, pmTable) == 42 && offsetof(PixMap, pmReserved) == 46);

// A colour pixel pattern ('ppat' in memory). patMap, patData, patXData and
// patXMap are handles.
struct PixPat {
  std::int16_t patType;  // 0 one-bit, 1 full colour, 2 RGB
  std::uint32_t patMap;
  std::uint32_t patData;
  std::uint32_t patXData;
  std::int16_t patXValid;
  std::uint32_t patXMap;
  Pattern pat1Data;
};
static_assert(sizeof(PixPat) == 28 && offsetof(PixPat, patMap) == 2 &&
              offsetof(PixPat, patData) == 6 && offsetof(PixPat, pat1Data) == 20);

// A one-bit image as the toolbox passes it to CopyBits: base address, row
// bytes (top bit clear), bounds. Only built in memory, never stored.
struct BitMap {
  std::uint8_t* baseAddr;
  std::int16_t rowBytes;
  Rect bounds;
};

#pragma pack(pop)

// What CopyBits and the bits bottleneck take: a one-bit BitMap in memory the
// caller owns, or a pixel map record (as a port's or a world's).
struct BitsRef {
  const BitMap* bitMap = nullptr;
  const PixMap* pixMap = nullptr;
  BitsRef(const BitMap* b) : bitMap(b) {}   // NOLINT: both convert freely
  BitsRef(const PixMap* p) : pixMap(p) {}   // NOLINT
  BitsRef(const BitMap& b) : bitMap(&b) {}  // NOLINT
  BitsRef(const PixMap& p) : pixMap(&p) {}  // NOLINT
};

using PolyHandle = Handle;
using PixMapHandle = Handle;
using PixPatHandle = Handle;
using CTabHandle = Handle;

// ---- Transfer modes -------------------------------------------------------
inline constexpr std::int16_t srcCopy = 0;
inline constexpr std::int16_t srcOr = 1;
inline constexpr std::int16_t srcXor = 2;
inline constexpr std::int16_t srcBic = 3;
inline constexpr std::int16_t notSrcCopy = 4;
inline constexpr std::int16_t notSrcOr = 5;
inline constexpr std::int16_t notSrcXor = 6;
inline constexpr std::int16_t notSrcBic = 7;
inline constexpr std::int16_t patCopy = 8;
inline constexpr std::int16_t patOr = 9;
inline constexpr std::int16_t patXor = 10;
inline constexpr std::int16_t patBic = 11;
inline constexpr std::int16_t notPatCopy = 12;
inline constexpr std::int16_t notPatOr = 13;
inline constexpr std::int16_t notPatXor = 14;
inline constexpr std::int16_t notPatBic = 15;
inline constexpr std::int16_t blend = 32;
inline constexpr std::int16_t addPin = 33;
inline constexpr std::int16_t addOver = 34;
inline constexpr std::int16_t subPin = 35;
inline constexpr std::int16_t transparent = 36;
inline constexpr std::int16_t addMax = 37;
inline constexpr std::int16_t adMax = 37;
inline constexpr std::int16_t subOver = 38;
inline constexpr std::int16_t adMin = 39;
inline constexpr std::int16_t grayishTextOr = 49;
inline constexpr std::int16_t hilite = 50;
inline constexpr std::int16_t hilitetransfermode = 50;
inline constexpr std::int16_t ditherCopy = 64;

// ---- Text face bits --------------------------------------------------------
using Style = std::uint8_t;
inline constexpr Style normal = 0;
inline constexpr Style bold = 1;
inline constexpr Style italic = 2;
inline constexpr Style underline = 4;
inline constexpr Style outline = 8;
inline constexpr Style shadow = 16;
inline constexpr Style condense = 32;
inline constexpr Style extend = 64;

// ---- Classic colour constants (ForeColor/BackColor) -----------------------
inline constexpr std::int32_t whiteColor = 30;
inline constexpr std::int32_t blackColor = 33;
inline constexpr std::int32_t yellowColor = 69;
inline constexpr std::int32_t magentaColor = 137;
inline constexpr std::int32_t redColor = 205;
inline constexpr std::int32_t cyanColor = 273;
inline constexpr std::int32_t greenColor = 341;
inline constexpr std::int32_t blueColor = 409;

// ---- Pixel types -----------------------------------------------------------
inline constexpr std::int16_t kIndexedPixelType = 0;
inline constexpr std::int16_t RGBDirect = 16;
inline constexpr std::int16_t kPixMapFlag = static_cast<std::int16_t>(0x8000);
inline constexpr std::int16_t kRowBytesMask = 0x3FFF;

// Error of the last drawing-layer call (QDError).
std::int16_t QDError();
void SetQDError(std::int16_t err);

}  // namespace tb
