/*
 * Keeps the main screen's device record, the current device and the resolution as file-wide state.
 * InitScreenDevice has to run first: before it, and after ShutDownScreenDevice, the main device is
 * null, the device list is empty and DeviceLoop makes no calls.
 */
#include "platform/quickdraw/devices.h"

#include <cstring>

#include "platform/quickdraw/devices_internal.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/regions.h"

namespace tb {
namespace {

GDevice gMainDevice;
GDevice* gCurrentDevice = nullptr;
std::int16_t gHDpi = 96, gVDpi = 96;

}  // namespace

PixMapHandle InitScreenDevice(std::int16_t width, std::int16_t height) {
  PixMapHandle pm = NewPixMapWithPixels(32, Rect{0, 0, height, width}, kNoHandle);
  if (!pm) Failure(kMemFullErr);
  gMainDevice = GDevice{};
  gMainDevice.gdPMap = pm;
  gMainDevice.gdRect = Rect{0, 0, height, width};
  // screenActive is bit 15, the sign bit, so the stored flags are negative; the attribute test
  // still works because it masks a single bit after shifting.
  gMainDevice.gdFlags =
      static_cast<std::int16_t>((1 << gdDevType) | (1 << ramInit) | (1 << mainScreen) |
                                (1 << allInit) | (1 << screenDevice) | (1 << screenActive));
  gCurrentDevice = &gMainDevice;
  return pm;
}

void ShutDownScreenDevice() {
  DisposePixMapAndPixels(gMainDevice.gdPMap);
  gMainDevice = GDevice{};
  gCurrentDevice = nullptr;
}

void EraseScreen() {
  auto* pm = DerefAs<PixMap>(gMainDevice.gdPMap);
  if (!pm) return;
  // baseAddr is used as a handle here, and the fill covers the whole block, including any row
  // padding.
  auto bytes = Bytes(Handle(pm->baseAddr));
  std::memset(bytes.data(), 0xFF, bytes.size());
  // The unused byte of each pixel stays 0.
  for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0;
}

PixMapHandle GetScreenPixMap() { return gMainDevice.gdPMap; }

// The pixel map doubles as the sign that the screen exists.
GDHandle GetMainDevice() { return gMainDevice.gdPMap ? &gMainDevice : nullptr; }
GDHandle GetDeviceList() { return GetMainDevice(); }
GDHandle GetNextDevice(GDHandle gd) { return gd ? gd->gdNextGD : nullptr; }
GDHandle GetGDevice() { return gCurrentDevice; }
void SetGDevice(GDHandle gd) {
  // Null is ignored, so the current device stays.
  if (gd) gCurrentDevice = gd;
}

bool TestDeviceAttribute(GDHandle gd, std::int16_t attribute) {
  return gd && attribute >= 0 && attribute < 16 && ((gd->gdFlags >> attribute) & 1) != 0;
}

void SetDeviceAttribute(GDHandle gd, std::int16_t attribute, bool value) {
  if (!gd || attribute < 0 || attribute >= 16) return;
  auto bit = static_cast<std::int16_t>(1 << attribute);
  gd->gdFlags = static_cast<std::int16_t>(value ? (gd->gdFlags | bit) : (gd->gdFlags & ~bit));
}

std::int16_t GetDeviceDepth(GDHandle gd) { return gd ? GetPixDepth(gd->gdPMap) : 0; }

void GetScreenResolution(std::int16_t* hDpi, std::int16_t* vDpi) {
  *hDpi = gHDpi;
  *vDpi = gVDpi;
}

void SetScreenResolution(std::int16_t hDpi, std::int16_t vDpi) {
  // The two values are checked separately: 0, 120 changes the vertical one alone.
  if (hDpi > 0) gHDpi = hDpi;
  if (vDpi > 0) gVDpi = vDpi;
}

void DeviceLoop(RgnHandle drawingRgn, DeviceLoopDrawingProcPtr proc, std::intptr_t userData,
                std::int32_t /*flags*/) {
  for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd)) {
    // A null or empty region skips no device; a device is passed over when a non-empty region
    // misses its rectangle.
    if (drawingRgn && !RectInRgn(&gd->gdRect, drawingRgn) && !EmptyRgn(drawingRgn)) continue;
    proc(GetDeviceDepth(gd), gd->gdFlags, gd, userData);
  }
}

}  // namespace tb
