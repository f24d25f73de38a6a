#include "core/offscreen.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/memory_blocks.h"
#include "core/text_helpers.h"
#include "core/ticks.h"
#include "platform/failures/error_codes.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/packed_dib.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"

namespace {

constexpr tb::RGBColor kBlack{0, 0, 0};
constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

bool Usable(const OffscreenRecord& r) { return r.world && r.error == 0; }

// The copy set-up every copy shares: pen reset, text mode 1, black on white.
void PrepareCopy() {
  tb::PenNormal();
  tb::TextMode(tb::srcOr);
  tb::RGBForeColor(&kBlack);
  tb::RGBBackColor(&kWhite);
}

void FreeRowTable(OffscreenRecord* record) {
  if (record->rowTable) FreeFixedBlock(reinterpret_cast<tb::Ptr>(record->rowTable));
  record->rowTable = nullptr;
}

}  // namespace

// ---- Offscreen bitmap --------------------------------------------------------------------

void InitOffscreen(OffscreenRecord* record) { *record = OffscreenRecord{}; }

void NewOffscreen(OffscreenRecord* record, std::int16_t depth, const tb::Rect& bounds) {
  InitOffscreen(record);
  CreateOffscreen(record, depth, bounds);
}

void CreateOffscreen(OffscreenRecord* record, std::int16_t depth, const tb::Rect& bounds) {
  tb::GetGWorld(&record->savedPort, &record->savedDevice);
  record->bounds = bounds;
  record->depth = depth;
  std::int16_t worldDepth = depth;
  tb::CTabHandle table;
  if (depth == 0) {
    if (tb::GDHandle main = tb::GetMainDevice()) {
      worldDepth = tb::GetDeviceDepth(main);
      // An indexed screen hands its colours to the world, so that copies
      // between them need no colour matching.
      if (worldDepth <= 8)
        if (const tb::PixMap* pm = tb::DerefAs<tb::PixMap>(main->gdPMap))
          table = tb::CTabHandle(pm->pmTable);
    } else {
      record->error = kOffscreenNotMade;
    }
  }
  tb::GWorldPtr world = nullptr;
  record->error = tb::NewGWorld(&world, worldDepth, &bounds, table, nullptr, 0);
  record->world = world;
  bool locked = false;
  if (world && record->error == 0) {
    record->pixelMap = tb::GetGWorldPixMap(world);
    locked = tb::LockPixels(record->pixelMap);
    if (!locked) record->error = record->copyError = kOffscreenNotMade;
  } else if (!world && record->error == 0) {
    record->error = kOffscreenNotMade;
  }
  if (record->error != 0) {
    if (record->world && !locked) tb::DisposeGWorld(record->world);
    record->error = kOffscreenNotMade;
    record->copyError = 0;
    FreeRowTable(record);
    record->world = nullptr;
    record->pixelMap = tb::kNoHandle;
    record->savedDevice = nullptr;
  }
}

void DisposeOffscreen(OffscreenRecord* record) {
  if (record->world) {
    if (record->pixelMap) tb::UnlockPixels(record->pixelMap);
    tb::DisposeGWorld(record->world);
  }
  record->world = nullptr;
  record->pixelMap = tb::kNoHandle;
  FreeRowTable(record);
}

void BeginOffscreenDrawing(OffscreenRecord* record) {
  tb::GetGWorld(&record->savedPort, &record->savedDevice);
  if (Usable(*record)) tb::SetGWorld(record->world, nullptr);
}

void EndOffscreenDrawing(OffscreenRecord* record) {
  if (!Usable(*record)) {
    if (record->savedPort) tb::SetPort(record->savedPort);
  } else if (record->savedPort) {
    tb::SetGWorld(record->savedPort, record->savedDevice);
  }
}

void FillOffscreen(OffscreenRecord* record, const tb::RGBColor& colour) {
  if (!record->world) return;
  BeginOffscreenDrawing(record);
  tb::PenNormal();
  tb::TextMode(tb::srcOr);
  tb::RGBForeColor(&colour);
  tb::PaintRect(&record->bounds);
  EndOffscreenDrawing(record);
}

void CaptureWindowIntoOffscreen(OffscreenRecord* record) {
  if (!Usable(*record)) return;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (!port) return;
  PrepareCopy();
  tb::CopyBits(tb::GetPortBitMapForCopyBits(port), tb::GetPortBitMapForCopyBits(record->world),
               &record->bounds, &record->bounds, static_cast<std::int16_t>(record->transferMode),
               tb::kNoHandle);
  record->copyError = tb::QDError();
}

void CopyOffscreenToPortRect(OffscreenRecord* record, const tb::Rect& destination) {
  if (!Usable(*record)) return;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (!port) return;
  PrepareCopy();
  tb::CopyBits(tb::GetPortBitMapForCopyBits(record->world), tb::GetPortBitMapForCopyBits(port),
               &record->bounds, &destination, static_cast<std::int16_t>(record->transferMode),
               tb::kNoHandle);
  record->copyError = tb::QDError();
}

void CopyOffscreenToWindow(OffscreenRecord* record) {
  CopyOffscreenToPortRect(record, record->bounds);
}

void CopyOffscreenRect(OffscreenRecord* record, const tb::Rect& source,
                       const tb::Rect& destination) {
  if (!Usable(*record)) return;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (!port) return;
  tb::CopyBits(tb::GetPortBitMapForCopyBits(record->world), tb::GetPortBitMapForCopyBits(port),
               &source, &destination, static_cast<std::int16_t>(record->transferMode),
               tb::kNoHandle);
  record->copyError = tb::QDError();
}

tb::PicHandle BlitOffscreenToPort(OffscreenRecord* record) {
  if (!Usable(*record)) return tb::kNoHandle;
  const tb::Rect& b = record->bounds;
  const tb::Rect frame{0, 0, static_cast<std::int16_t>(b.bottom - b.top),
                       static_cast<std::int16_t>(b.right - b.left)};
  // Recorded on a port of its own so that whatever the caller's port shows
  // stays as it was.
  tb::GWorldPtr scratch = nullptr;
  if (tb::NewGWorld(&scratch, 1, &frame, tb::kNoHandle, nullptr, 0) != 0 || !scratch)
    return tb::kNoHandle;
  tb::CGrafPtr oldPort = nullptr;
  tb::GDHandle oldDevice = nullptr;
  tb::GetGWorld(&oldPort, &oldDevice);
  tb::SetGWorld(scratch, nullptr);
  tb::PicHandle picture;
  if (OpenPictureChecked(&picture, frame) == 0) {
    PrepareCopy();
    tb::CopyBits(tb::GetPortBitMapForCopyBits(record->world), tb::GetPortBitMapForCopyBits(scratch),
                 &b, &frame, tb::srcCopy, tb::kNoHandle);
    if (ClosePictureChecked(picture) != 0) {
      tb::KillPicture(picture);
      picture = tb::kNoHandle;
    }
  }
  tb::SetGWorld(oldPort, oldDevice);
  tb::DisposeGWorld(scratch);
  return picture;
}

tb::PixMapHandle GetOffscreenPixMap(const OffscreenRecord* record) {
  if (!record->world || record->copyError != 0) return tb::kNoHandle;
  return tb::GetGWorldPixMap(record->world);
}

tb::Handle OffscreenAsBitmapInfo(const OffscreenRecord* record) {
  if (!record->pixelMap) return tb::kNoHandle;
  return tb::PixMapToPackedDib(record->pixelMap);
}

bool LockOffscreenPixels(OffscreenRecord* record, bool lock) {
  if (!record->world) return false;
  tb::PixMapHandle pm = tb::GetGWorldPixMap(record->world);
  if (lock) return tb::LockPixels(pm);
  tb::UnlockPixels(pm);
  return (tb::GetPixelsState(pm) & tb::pixelsLocked) != 0;
}

const std::int32_t* OffscreenRowTable(OffscreenRecord* record) {
  if (!record->rowTable && record->world) {
    const tb::Rect r = record->world->portRect;
    const std::int32_t rows = std::max(0, r.bottom - r.top);
    tb::PixMapHandle pm = tb::GetGWorldPixMap(record->world);
    const tb::PixMap* map = tb::DerefAs<tb::PixMap>(pm);
    if (!map) return nullptr;
    const std::int32_t rowBytes = map->rowBytes & 0x7FFF;
    const std::uint32_t base = map->baseAddr;
    auto* table = reinterpret_cast<std::int32_t*>(
        AllocFixedBlock(static_cast<tb::Size>(std::max(rows, 1) * sizeof(std::int32_t))));
    for (std::int32_t i = 0; i < rows; ++i)
      table[i] = static_cast<std::int32_t>(base + static_cast<std::uint32_t>(i * rowBytes));
    record->rowTable = table;
  }
  return record->rowTable;
}

// ---- Offscreen update of a view ----------------------------------------------------------

namespace {
OffscreenUpdateCalls gUpdateCalls;
constexpr std::int32_t kUpdateInterval = 30;  // ticks
}  // namespace

void SetOffscreenUpdateCalls(const OffscreenUpdateCalls& calls) { gUpdateCalls = calls; }

namespace {

// Without the windows layer's calls the record itself is the buffer: the
// copy goes to the port that was current when drawing into it began, and
// only while drawing into it goes on.
void CopyRecordToItsWindow(OffscreenRecord* record) {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  if (!Usable(*record) || !record->savedPort || port != record->world) return;
  tb::SetGWorld(record->savedPort, record->savedDevice);
  CopyOffscreenToWindow(record);
  tb::SetGWorld(port, device);
}

}  // namespace

std::int16_t BeginOffscreenUpdateOfView(OffscreenRecord* record, const tb::Rect& rect) {
  const auto now = static_cast<std::int32_t>(CurrentTicks());
  record->lastUpdateTick = now;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (gUpdateCalls.begin) {
    const tb::Point origin =
        port ? tb::Point{port->portRect.top, port->portRect.left} : tb::Point{};
    return gUpdateCalls.begin(rect, origin);
  }
  if (!record->world || !(record->bounds == rect)) {
    DisposeOffscreen(record);
    NewOffscreen(record, 32, rect);
    record->lastUpdateTick = now;
  }
  if (record->error != 0) return record->error;
  BeginOffscreenDrawing(record);
  return 0;
}

void EndOffscreenUpdateOfView(OffscreenRecord* record) {
  if (gUpdateCalls.end) {
    gUpdateCalls.end();
    return;
  }
  CopyRecordToItsWindow(record);
  EndOffscreenDrawing(record);
  record->savedPort = nullptr;
}

void BlitOffscreenUpdateThrottled(OffscreenRecord* record) {
  const auto now = static_cast<std::int32_t>(CurrentTicks());
  if (now - record->lastUpdateTick <= kUpdateInterval) return;
  record->lastUpdateTick = now;
  if (gUpdateCalls.blit)
    gUpdateCalls.blit();
  else
    CopyRecordToItsWindow(record);
}
