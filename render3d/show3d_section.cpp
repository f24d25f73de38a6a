#include "render3d/show3d_section.h"

#include <algorithm>
#include <cstring>

#include "core/reading_flags.h"
#include "core/record_reading.h"
#include "core/stream_stack.h"
#include "render3d/show3d.h"

namespace {

template <typename T>
void Reverse(T& value) {
  auto* p = reinterpret_cast<std::uint8_t*>(&value);
  std::reverse(p, p + sizeof(T));
}

template <typename T, std::size_t N>
void ReverseAll(T (&values)[N]) {
  for (T& v : values) Reverse(v);
}

constexpr const char* kSectionName = "3D display settings";

}  // namespace

void SwapShow3DSettings(Show3DSettings& s) {
  Reverse(s.settingsTag);
  ReverseAll(s.viewAxisU);
  ReverseAll(s.viewAxisV);
  ReverseAll(s.viewDirection);
  Reverse(s.viewAzimuth);
  Reverse(s.viewElevation);
  ReverseAll(s.eyePoint);
  Reverse(s.sunAltitude);
  Reverse(s.sunAzimuth);
  Reverse(s.antiAliasing);
  Reverse(s.lens);
  Reverse(s.renderSizeKind);
  Reverse(s.renderSizeUnit);
  Reverse(s.resolution);
  Reverse(s.backgroundColour.red);
  Reverse(s.backgroundColour.green);
  Reverse(s.backgroundColour.blue);
  Reverse(s.renderHeight);
  Reverse(s.renderWidth);
  Reverse(s.ambientLight);
  Reverse(s.brightness);
  Reverse(s.lightRasterBudget);
  Reverse(s.sunPositionMode);
  ReverseAll(s.sunDirection);
  Reverse(s.longitude);
  Reverse(s.latitude);
  Reverse(s.timeZone);
  Reverse(s.daylightSaving);
  Reverse(s.month);
  Reverse(s.day);
  Reverse(s.hour);
}

void MendShow3DSettings(Show3DSettings& s) {
  if (s.locationName[0] > 32) s.locationName[0] = 32;
  if (s.antiAliasing != 1 && s.antiAliasing != 2 && s.antiAliasing != 4) s.antiAliasing = 1;
  if (s.resolution < 1) s.resolution = 72;
}

void WriteShow3DSettings(const TShow3D& display, std::int16_t file) {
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
  if (ReadingOtherByteOrder()) Reverse(length);
  if (length != kShow3DSettingsSize) {
    if (length > 0x7FFFFFFF) tb::Failure(1, 0, "damaged 3D display settings: length");
    StreamSkipRecordBytes(file, static_cast<std::int32_t>(length), kSectionName);
    return;
  }
  Show3DSettings block;
  StreamReadRecordBytes(file, kShow3DSettingsSize, &block, kSectionName);
  if (ReadingOtherByteOrder()) SwapShow3DSettings(block);
  MendShow3DSettings(block);
  static_cast<Show3DSettings&>(display) = block;
}
