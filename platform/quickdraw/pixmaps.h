// Pixel maps, colour tables and the pixel formats.
//
// 32-bit pixels are stored as bytes B, G, R, x (x ignored: written 0); 16-bit
// pixels are x1R5G5B5 in a native u16; 1-, 2-, 4- and 8-bit pixels index the
// pixel map's colour table, leftmost pixel in the high bits of a byte. In a
// one-bit map 1 is black and 0 white.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

// A new pixel map of the given depth over bounds, with its pixels (zeroed:
// white for indexed maps with the standard tables) and a colour table for the
// indexed depths. grey selects a grey table for 1-8 bits. Null and QDError
// -108 when memory runs out; -50 for an unsupported depth or empty bounds.
PixMapHandle NewPixMapWithPixels(std::int16_t depth, const Rect& bounds, CTabHandle ctab,
                                 bool grey = false);
// Frees the pixel map, its pixels and its colour table.
void DisposePixMapAndPixels(PixMapHandle pm);
// An empty pixel map record (no pixels), 32-bit, 72 dpi.
PixMapHandle NewPixMap();
void DisposePixMap(PixMapHandle pm);

// The standard colour table of a depth (1, 2, 4, 8) or grey ramp; a new block.
CTabHandle GetStandardCTable(std::int16_t depth, bool grey);
// Loads the colour table with this id: 1/2/4/8 are the standard tables,
// 33/34/36/40 the grey ramps of 1/2/4/8 bits. Null for other ids.
CTabHandle GetCTable(std::int16_t ctID);
void DisposeCTable(CTabHandle ct);

// Pixels of a pixel map (null when it has none) and its row bytes with the
// flag bits masked.
Ptr GetPixBaseAddr(PixMapHandle pm);
std::int32_t GetPixRowBytes(PixMapHandle pm);
std::int16_t GetPixDepth(PixMapHandle pm);
Rect GetPixBounds(PixMapHandle pm);

// The pixels of a pixel map when its record can be trusted: a supported
// pixel size, row bytes that hold a row of its bounds, and a pixel block at
// least rows x row bytes long. Null otherwise.
std::uint8_t* UsablePixels(const PixMap& pm);

// Conversions between colours and pixel values of a pixel map.
std::uint32_t Color2PixelValue(const PixMap& pm, const RGBColor& c);
RGBColor PixelValue2Color(const PixMap& pm, std::uint32_t value);
// The pixel value at (x, y) of the pixel map's own coordinates (bounds
// relative), or writes it. No range checks: callers clip first.
std::uint32_t ReadPixelValue(const PixMap& pm, const std::uint8_t* base, std::int32_t x,
                             std::int32_t y);
void WritePixelValue(const PixMap& pm, std::uint8_t* base, std::int32_t x, std::int32_t y,
                     std::uint32_t value);
// The bits a pixel value uses (0xFFFFFF for 32-bit, 0x7FFF for 16-bit ...).
std::uint32_t PixelValueMask(const PixMap& pm);

}  // namespace tb
