/*
 * Builds drawing ports that paint into their own pixel maps instead of the screen. One table,
 * keyed by the port's address, owns each world's port, pixel map and device together, so a
 * disposal can find and free all three. A second table counts locks by pixel map id and holds an
 * entry only while that map is locked. The lock calls therefore work on a pixel map alone, without
 * knowing its world.
 */
#include "platform/quickdraw/gworld.h"

#include <map>
#include <memory>

#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pixmaps.h"

namespace tb {
namespace {

// What a world owns besides its port: the pixel map with the pixels, and
// its device.
struct WorldParts {
  std::unique_ptr<CGrafPort> port;
  PixMapHandle pixels;
  std::unique_ptr<GDevice> device;
};

std::map<CGrafPort*, WorldParts>& Worlds() {
  static std::map<CGrafPort*, WorldParts> m;
  return m;
}

std::map<std::uint32_t, std::int32_t>& Locks() {
  static std::map<std::uint32_t, std::int32_t> m;
  return m;
}

}  // namespace

QDErr NewGWorld(GWorldPtr* world, std::int16_t depth, const Rect* bounds, CTabHandle cTable,
                GDHandle /*aGDevice*/, GWorldFlags /*flags*/) {
  *world = nullptr;
  bool grey = false;
  if (depth == 0) depth = GetDeviceDepth(GetMainDevice());
  if (depth == 0) depth = 32;
  // Grey depths are coded as 32 plus the bit depth: 36 becomes depth 4 with grey set.
  if (depth == 34 || depth == 36 || depth == 40) {
    grey = true;
    depth = static_cast<std::int16_t>(depth - 32);
  }
  PixMapHandle pm = NewPixMapWithPixels(depth, *bounds, cTable, grey);
  if (!pm) {
    SetQDError(kOffscreenNotMade);
    return kOffscreenNotMade;
  }
  WorldParts parts;
  parts.port = std::make_unique<CGrafPort>();
  parts.pixels = pm;
  parts.device = std::make_unique<GDevice>();
  parts.device->gdPMap = pm;
  parts.device->gdRect = *bounds;
  parts.device->gdType = depth <= 8 ? 0 : 2;
  try {
    OpenCPort(parts.port.get(), pm);
  } catch (const FailureError&) {
    // Only the pixel map needs freeing by hand; the port and device go when parts leaves scope.
    DisposePixMapAndPixels(pm);
    SetQDError(kOffscreenNotMade);
    return kOffscreenNotMade;
  }
  parts.port->gdevice = parts.device.get();
  // Taken before the move below, which transfers ownership but leaves the port where it is, so
  // this address serves as both the key and the answer.
  CGrafPort* port = parts.port.get();
  Worlds()[port] = std::move(parts);
  // A new world is white.
  {
    ScopedPort scope(port);
    EraseRect(&port->portRect);
  }
  *world = port;
  SetQDError(kNoErr);
  return kNoErr;
}

void DisposeGWorld(GWorldPtr world) {
  auto it = Worlds().find(world);
  if (it == Worlds().end()) return;
  // A world that is current gives way to the screen port and main device first, so neither setting
  // is left on freed memory. The table entry goes last because erasing it destroys the port that
  // CloseCPort still works on.
  if (GetQDPort() == world) SetPort(GetScreenPort());
  if (GetGDevice() == it->second.device.get()) SetGDevice(GetMainDevice());
  Locks().erase(world->portPixMap.id);
  CloseCPort(world);
  DisposePixMapAndPixels(it->second.pixels);
  Worlds().erase(it);
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
  if (port) *port = GetQDPort();
  if (gdh) *gdh = GetGDevice();
}

void SetGWorld(CGrafPtr port, GDHandle gdh) {
  if (!port) return;
  SetPort(port);
  SetGDevice(gdh ? gdh : (port->gdevice ? port->gdevice : GetMainDevice()));
}

PixMapHandle GetGWorldPixMap(GWorldPtr world) { return world ? world->portPixMap : kNoHandle; }

GDHandle GetGWorldDevice(GWorldPtr world) { return world ? world->gdevice : nullptr; }

bool LockPixels(PixMapHandle pm) {
  if (!GetPixBaseAddr(pm)) return false;
  ++Locks()[pm.id];
  return true;
}

void UnlockPixels(PixMapHandle pm) {
  auto it = Locks().find(pm.id);
  if (it != Locks().end() && --it->second <= 0) Locks().erase(it);
}

GWorldFlags GetPixelsState(PixMapHandle pm) {
  if (!GetPixBaseAddr(pm)) return gwFlagErr;
  return Locks().count(pm.id) ? pixelsLocked : 0;
}

void SetPixelsState(PixMapHandle pm, GWorldFlags state) {
  if (state & pixelsLocked) {
    if (!Locks().count(pm.id)) LockPixels(pm);
  } else {
    // Drops the whole count at once: after two LockPixels calls, a single call without the flag
    // leaves the map unlocked.
    Locks().erase(pm.id);
  }
}

bool PixMap32Bit(PixMapHandle pm) { return GetPixDepth(pm) == 32; }

}  // namespace tb
