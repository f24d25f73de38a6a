// Screen devices. There is one: the main screen, 32 bits deep.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

// Device attribute bits (TestDeviceAttribute).
inline constexpr std::int16_t gdDevType = 0;  // colour
inline constexpr std::int16_t ramInit = 10;
inline constexpr std::int16_t mainScreen = 11;
inline constexpr std::int16_t allInit = 12;
inline constexpr std::int16_t screenDevice = 13;
inline constexpr std::int16_t noDriver = 14;
inline constexpr std::int16_t screenActive = 15;

struct GDevice {
  std::int16_t gdRefNum = 0;
  std::int16_t gdID = 0;
  std::int16_t gdType = 2;  // direct
  std::int16_t gdFlags = 0;
  PixMapHandle gdPMap;
  Rect gdRect;
  GDevice* gdNextGD = nullptr;
  std::int32_t gdRefCon = 0;
};
using GDHandle = GDevice*;

GDHandle GetMainDevice();
GDHandle GetDeviceList();
GDHandle GetNextDevice(GDHandle gd);
GDHandle GetGDevice();
void SetGDevice(GDHandle gd);
bool TestDeviceAttribute(GDHandle gd, std::int16_t attribute);
void SetDeviceAttribute(GDHandle gd, std::int16_t attribute, bool value);
// The device's depth in bits per pixel.
std::int16_t GetDeviceDepth(GDHandle gd);
// Colour drawing is always there.
inline bool HasColorQD() { return true; }
// The screen's resolution in dots per inch (96 unless the host says other).
void GetScreenResolution(std::int16_t* hDpi, std::int16_t* vDpi);
void SetScreenResolution(std::int16_t hDpi, std::int16_t vDpi);

// Calls fn once for each device the region meets, with that device's depth.
using DeviceLoopDrawingProcPtr = void (*)(std::int16_t depth, std::int16_t deviceFlags,
                                          GDHandle targetDevice, std::intptr_t userData);
void DeviceLoop(RgnHandle drawingRgn, DeviceLoopDrawingProcPtr proc, std::intptr_t userData,
                std::int32_t flags);

// The screen's pixel map (32-bit) and size; InitGraf makes it.
PixMapHandle GetScreenPixMap();

}  // namespace tb
