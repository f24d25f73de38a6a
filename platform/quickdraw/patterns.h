// One-bit patterns and colour pixel patterns.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

// The standard patterns.
extern const Pattern kBlackPat;
extern const Pattern kWhitePat;
extern const Pattern kGrayPat;    // 50 % checkerboard
extern const Pattern kLtGrayPat;  // 25 %
extern const Pattern kDkGrayPat;  // 75 %
// The toolbox's global names, as the program reads them (qd.black …).
struct QDGlobalPatterns {
  Pattern black, white, gray, ltGray, dkGray;
};
extern const QDGlobalPatterns qd;

// Pixel pattern types.
inline constexpr std::int16_t kOneBitPatType = 0;
inline constexpr std::int16_t kFullColorPatType = 1;
inline constexpr std::int16_t kRGBPatType = 2;

// A new full-colour pixel pattern with an 8x8 32-bit pixel map, a one-entry
// colour table and empty data; null and QDError -108 when memory runs out.
PixPatHandle NewPixPat();
// Frees the pattern, its pixel map, colour table, data and expanded data.
void DisposePixPat(PixPatHandle pp);
// Makes the pattern a solid RGB colour (type 2).
void MakeRGBPat(PixPatHandle pp, const RGBColor* color);
// Replaces dst with an independent copy of src.
void CopyPixPat(PixPatHandle src, PixPatHandle dst);
// Makes the pattern the one-bit pattern pat (type 0), drawn in the port's colours.
void PenPatFromPattern(PixPatHandle pp, const Pattern* pat);
// Bytes held by the pattern and everything it owns.
std::int32_t PixPatSize(PixPatHandle pp);
// Reads the 'ppat' resource with this id (via the resource layer); null and
// ResError when it is missing or damaged.
PixPatHandle GetPixPat(std::int16_t patID);
// Makes a pixel pattern from the bytes of a 'ppat' resource (big-endian);
// null and QDError -50 when the bytes are damaged.
PixPatHandle PixPatFromResourceBytes(const std::uint8_t* data, std::int32_t size);
// The colour of pattern pixel (x, y) (both wrapped to the pattern's size);
// for one-bit patterns fg/bk pick the colour of set and clear bits.
RGBColor PixPatColor(PixPatHandle pp, std::int32_t x, std::int32_t y, const RGBColor& fg,
                     const RGBColor& bk);
// True when the one-bit pattern's bit at (x, y) is set (wrapped to 8x8).
inline bool PatternBit(const Pattern& p, std::int32_t x, std::int32_t y) {
  return (p.pat[y & 7] >> (7 - (x & 7))) & 1;
}

// Palettes ('pltt'): entries of a colour with usage, tolerance and flags.
#pragma pack(push, 1)
struct ColorInfo {
  RGBColor ciRGB;
  std::int16_t ciUsage;
  std::int16_t ciTolerance;
  std::int16_t ciDataFields[3];
};
static_assert(sizeof(ColorInfo) == 16);
struct Palette {
  std::int16_t pmEntries;
  std::int16_t pmDataFields[7];
  ColorInfo pmInfo[1];
};
static_assert(offsetof(Palette, pmInfo) == 16);
#pragma pack(pop)
using PaletteHandle = Handle;
inline constexpr std::int16_t pmCourteous = 0;
inline constexpr std::int16_t pmTolerant = 2;
inline constexpr std::int16_t pmAnimated = 4;
inline constexpr std::int16_t pmExplicit = 8;

PaletteHandle NewPalette(std::int16_t entries, CTabHandle srcColors, std::int16_t srcUsage,
                         std::int16_t srcTolerance);
void DisposePalette(PaletteHandle pal);
void GetEntryColor(PaletteHandle pal, std::int16_t entry, RGBColor* c);
void SetEntryColor(PaletteHandle pal, std::int16_t entry, const RGBColor* c);
// Reads the 'pltt' resource with this id; null when missing or damaged.
PaletteHandle GetNewPalette(std::int16_t id);
// Makes a palette from the bytes of a 'pltt' resource (big-endian).
PaletteHandle PaletteFromResourceBytes(const std::uint8_t* data, std::int32_t size);

}  // namespace tb
