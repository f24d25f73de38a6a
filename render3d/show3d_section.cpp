/*
 * Moves the 3D display's settings between TShow3D and a stream. Writing copies the settings,
 * clears the reserved bytes and sends the length, then the block, in native byte order. Reading
 * checks the length, then takes the block through a local copy that is swapped if needed, mended
 * and at last assigned to the display. Swapping relies on a table of offsets, so a new multi-byte
 * field in Show3DSettings needs a row there.
 */
#include "render3d/show3d_section.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/reading_flags.h"
#include "core/record_reading.h"
#include "core/stream_stack.h"
#include "platform/text/byte_order.h"
#include "render3d/show3d.h"

namespace {

// The block's multi-byte numbers: (offset, size, how many in a row).
struct NumberRun {
  std::size_t offset, size, count;
};
// Single-byte fields and the location name have no row, since they have no byte order to reverse.
// One row may span neighbouring fields of equal size: nine 8-byte numbers from offset 4 cover
// bytes 4 to 75.
constexpr NumberRun kNumbers[] = {
    {offsetof(Show3DSettings, settingsTag), 4, 1},
    {offsetof(Show3DSettings, viewAxisU), 8, 9},  // the three axes
    {offsetof(Show3DSettings, viewAzimuth), 8, 2},
    {offsetof(Show3DSettings, eyePoint), 8, 3},
    {offsetof(Show3DSettings, sunAltitude), 8, 2},
    {offsetof(Show3DSettings, antiAliasing), 2, 1},
    {offsetof(Show3DSettings, lens), 8, 1},
    {offsetof(Show3DSettings, renderSizeKind), 2, 3},  // kind, unit, resolution
    {offsetof(Show3DSettings, backgroundColour), 2, 3},
    {offsetof(Show3DSettings, renderHeight), 8, 2},
    {offsetof(Show3DSettings, ambientLight), 2, 1},
    {offsetof(Show3DSettings, brightness), 4, 2},  // brightness, light-raster budget
    {offsetof(Show3DSettings, sunPositionMode), 2, 1},
    {offsetof(Show3DSettings, sunDirection), 8, 3},
    {offsetof(Show3DSettings, longitude), 4, 3},  // longitude, latitude, time zone
    {offsetof(Show3DSettings, daylightSaving), 2, 1},
    {offsetof(Show3DSettings, month), 2, 2},
    {offsetof(Show3DSettings, hour), 4, 1},
};

constexpr const char* kSectionName = "3D display settings";

}  // namespace

void SwapShow3DSettings(Show3DSettings& settings) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&settings);
  for (const NumberRun& run : kNumbers) {
    for (std::size_t i = 0; i < run.count; ++i) {
      std::uint8_t* p = bytes + run.offset + i * run.size;
      std::reverse(p, p + run.size);
    }
  }
}

void MendShow3DSettings(Show3DSettings& s) {
  if (s.locationName[0] > 32) s.locationName[0] = 32;
  if (s.antiAliasing != 1 && s.antiAliasing != 2 && s.antiAliasing != 4) s.antiAliasing = 1;
  if (s.resolution < 1) s.resolution = 72;
}

void WriteShow3DSettings(const TShow3D& display, std::int16_t file) {
  // Copies just the settings part of the display, so clearing the reserved bytes leaves the
  // display itself untouched.
  Show3DSettings block = display;
  block.reserved117 = block.reserved135 = block.reserved159 = block.reserved179 = 0;
  std::uint32_t length = kShow3DSettingsSize;
  std::int32_t n = 4;
  StreamWriteBytes(file, n, &length);
  n = kShow3DSettingsSize;
  StreamWriteBytes(file, n, &block);
}

void ReadShow3DSettings(TShow3D& display, std::int16_t file) {
  std::uint32_t length = 0;
  StreamReadRecordBytes(file, 4, &length, kSectionName);
  if (ReadingOtherByteOrder()) length = tb::ReverseFourBytes(length);
  if (length != kShow3DSettingsSize) {
    // A length above this limit would turn negative in the cast to a signed count below.
    if (length > 0x7FFFFFFF) tb::Failure(1, 0, "damaged 3D display settings: length");
    StreamSkipRecordBytes(file, static_cast<std::int32_t>(length), kSectionName);
    return;
  }
  Show3DSettings block;
  StreamReadRecordBytes(file, kShow3DSettingsSize, &block, kSectionName);
  // Swapping comes before mending, because the range checks need native values: an unswapped
  // anti-aliasing factor of 2 would read as 512 and be mended to 1.
  if (ReadingOtherByteOrder()) SwapShow3DSettings(block);
  MendShow3DSettings(block);
  static_cast<Show3DSettings&>(display) = block;
  // A drawing saved with the fresh display's camera (the eye at the origin,
  // looking along +x) never showed its model framed; any other camera is
  // the one the drawing was left with, and stays.
  const bool fresh = display.eyePoint[0] == 0 && display.eyePoint[1] == 0 &&
                     display.eyePoint[2] == 0 && display.viewAzimuth == -90.0 &&
                     display.viewElevation == 0.0;
  display.cameraPlaced = !fresh;
}
