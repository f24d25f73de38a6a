// Offscreen images and picture spooling.
//
// An `OffscreenRecord` wraps an offscreen graphics world for flicker-free
// drawing, window captures and bitmap export. It is held by value; after a
// failed creation its error is -10000 and it has no world, and every later
// operation on it does nothing (copies are skipped, the pixel map is null).
// Every copy resets the pen, copies black-on-white in the record's transfer
// mode and stores the drawing error in the copy error field.
//
// The picture spool records a picture straight into a picture file instead
// of memory: `OpenSwapFile` creates the file (512 zero bytes, then the size
// word and frame), installs a put routine on a port of its own that appends
// every recorded byte to the file through a buffer, and `EndPictureSpool`
// writes the final size word and frame at offset 512 and closes the file.
// One spool exists at a time; beginning a second while one is active is
// refused with -50 and leaves the first as it was.
//
// A picture of more than 512,000 bytes gets one bitmap copy where it enters
// a drawing: the picture element makes it (MakeRasterCopyOfLargePicture).
#pragma once

#include <cstdint>

#include "platform/files/file_spec.h"

using FileSpecRecord = tb::FileSpecRecord;
#include "platform/memory/memory.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/qd_types.h"

// Failure codes.
inline constexpr std::int16_t kOffscreenNotMade = -10000;
inline constexpr std::int16_t kSpoolNotBegun = -50;
inline constexpr std::int16_t kSpoolNameExists = -48;
inline constexpr std::int16_t kPictureNotRecorded = -108;

struct OffscreenRecord {
  tb::GWorldPtr world = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::PixMapHandle pixelMap;
  std::int16_t depth = 0;  // 0: the main screen's depth
  tb::Rect bounds;
  std::int32_t* rowTable = nullptr;  // one entry per pixel row, built on demand
  std::int16_t error = 0;
  std::int16_t copyError = 0;
  std::uint16_t transferMode = 0;
  std::int32_t lastUpdateTick = 0;
};

// ---- Offscreen bitmap

void InitOffscreen(OffscreenRecord* record);
inline void ClearOffscreenFields(OffscreenRecord* record) { InitOffscreen(record); }
// Clears the record, then creates it. The record's error tells the outcome.
void NewOffscreen(OffscreenRecord* record, std::int16_t depth, const tb::Rect& bounds);
void CreateOffscreen(OffscreenRecord* record, std::int16_t depth, const tb::Rect& bounds);
// Harmless on a cleared or failed record.
void DisposeOffscreen(OffscreenRecord* record);
void BeginOffscreenDrawing(OffscreenRecord* record);
void EndOffscreenDrawing(OffscreenRecord* record);
void FillOffscreen(OffscreenRecord* record, const tb::RGBColor& colour);
// The current port's pixels inside the bounds into the offscreen.
void CaptureWindowIntoOffscreen(OffscreenRecord* record);
// The offscreen's bounds into the same rectangle of the current port.
void CopyOffscreenToWindow(OffscreenRecord* record);
// The offscreen's bounds into `destination` of the current port, scaled.
void CopyOffscreenToPortRect(OffscreenRecord* record, const tb::Rect& destination);
// A copy that leaves the port's colours as they are.
void CopyOffscreenRect(OffscreenRecord* record, const tb::Rect& source,
                       const tb::Rect& destination);
// A picture of the offscreen's contents with its bounds moved to the
// origin; null when the record is unusable or the picture cannot be made.
tb::PicHandle BlitOffscreenToPort(OffscreenRecord* record);
tb::PixMapHandle GetOffscreenPixMap(const OffscreenRecord* record);
// A packed device-independent bitmap of the pixels; null without a pixel map.
tb::Handle OffscreenAsBitmapInfo(const OffscreenRecord* record);
bool LockOffscreenPixels(OffscreenRecord* record, bool lock);
// Entry i: the pixels' base address + i × row bytes. Null without a world.
const std::int32_t* OffscreenRowTable(OffscreenRecord* record);

// ---- Offscreen update of a view

// The offscreen update of a view: drawing goes into an offscreen image over
// the view's rectangle and reaches the window in copies. Without calls of
// the windows layer installed, the record is that image: begin makes it
// over the rectangle (again when the rectangle changed) and makes it
// current, the throttled blit copies it to the port that was current before
// while drawing into it goes on, and end copies it a last time and makes
// that port current again. The windows layer may install its own update
// (begun with the current port's top-left as the origin).
struct OffscreenUpdateCalls {
  std::int16_t (*begin)(const tb::Rect& rect, tb::Point origin) = nullptr;
  void (*blit)() = nullptr;
  void (*end)() = nullptr;
};
void SetOffscreenUpdateCalls(const OffscreenUpdateCalls& calls);
// 0, or the offscreen's error (drawing then goes to the port itself).
std::int16_t BeginOffscreenUpdateOfView(OffscreenRecord* record, const tb::Rect& rect);
void EndOffscreenUpdateOfView(OffscreenRecord* record);
// Copies to the window when more than 30 ticks passed since the last copy.
void BlitOffscreenUpdateThrottled(OffscreenRecord* record);

// ---- Picture spool and picture helpers

// Begins spooling a picture of `frame` into a file. An empty name in `spec`
// makes a new file in the temporary folder (retried while the name exists)
// and names it back in `spec`; a given name is used as it is, and -48 when it
// exists. `port` receives the port to draw the picture into.
std::int16_t OpenSwapFile(FileSpecRecord* spec, tb::CGrafPtr* port, const tb::Rect& frame);
// The same with the picture's extended header (its frame and resolution).
std::int16_t BeginPictureSpool(FileSpecRecord* spec, tb::CGrafPtr* port,
                               const tb::OpenCPicParams& header);
// Ends the spool: 0 or the close's result (the delete's when abandoned); -50
// when no spool is active.
std::int16_t EndPictureSpool();
// 0 while spooling works, 1 when abandoned, else the first error met; 0 when
// no spool is active.
std::int16_t PictureSpoolMode();
// No more bytes are written and the file is deleted at the end.
void AbandonPictureSpool();
// The names an unnamed spool tries, in turn (by default the tick-based
// names); for tests that need a name to collide.
using SpoolNameProc = void (*)(tb::Str255& name);
SpoolNameProc SetSpoolNameProc(SpoolNameProc proc);

void MakeExtendedPictureHeader(tb::OpenCPicParams* header, const tb::Rect& rect, std::int32_t hDpi,
                               std::int32_t vDpi);
// The picture's frame at 72 dpi, or the resolution and source rectangle of
// its extended version 2 header when the picture holds one.
void ReadPictureHeader(tb::PicHandle picture, tb::OpenCPicParams* header);
// The file's bytes after its first 512 in a new block; -39 (and no block)
// for a file shorter than that.
std::int16_t ReadPictureFileBody(const FileSpecRecord& spec, tb::Handle* block);
std::int16_t OpenPictureChecked(tb::PicHandle* picture, const tb::Rect& frame);
std::int16_t ClosePictureChecked(tb::PicHandle picture);
std::int16_t PictureErrorChecked(tb::PicHandle picture);
