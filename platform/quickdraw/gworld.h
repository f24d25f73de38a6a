// Offscreen graphics worlds: a port over its own pixel map, with a device.
#pragma once

#include <cstdint>

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/qd_types.h"

namespace tb {

struct GDevice;
using GDHandle = GDevice*;
using QDErr = std::int16_t;
using GWorldFlags = std::uint32_t;

// NewGWorld flags.
inline constexpr GWorldFlags pixPurge = 1u << 0;
inline constexpr GWorldFlags noNewDevice = 1u << 1;
inline constexpr GWorldFlags useTempMem = 1u << 2;
inline constexpr GWorldFlags keepLocal = 1u << 3;
inline constexpr GWorldFlags pixelsPurgeable = 1u << 6;
inline constexpr GWorldFlags pixelsLocked = 1u << 7;
// UpdateGWorld / GetPixelsState answers.
inline constexpr GWorldFlags gwFlagErr = 1u << 31;

// Makes a world of pixelDepth (0 = the main screen's, 1, 2, 4, 8, 16, 32; 34,
// 36, 40 = grey 2/4/8) over boundsRect (its top-left becomes the port's
// origin-relative portRect, as given). cTable may give the colour table of an
// indexed depth. Answers 0, or -10000 (kOffscreenNotMade) with *world null
// when it cannot be made (bad depth, empty bounds, no memory). The world's
// pixels are white.
QDErr NewGWorld(GWorldPtr* world, std::int16_t pixelDepth, const Rect* boundsRect,
                CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr world);
// The current port and device; SetGWorld with a null device keeps the world's.
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);
PixMapHandle GetGWorldPixMap(GWorldPtr world);
GDHandle GetGWorldDevice(GWorldPtr world);
// Pixels never move or purge here; locking answers true for a pixel map with
// pixels and counts the locks.
bool LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
GWorldFlags GetPixelsState(PixMapHandle pm);
void SetPixelsState(PixMapHandle pm, GWorldFlags state);
bool PixMap32Bit(PixMapHandle pm);

}  // namespace tb
