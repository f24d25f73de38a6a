// The settings block of the 3D display: the part of TShow3D stored byte for
// byte as the drawing's 3D display section (274 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/quickdraw/qd_types.h"

#pragma pack(push, 1)

// Holds the saved 3D settings in a packed layout where the order and width of the fields are part
// of the file format. Fields follow one another without padding, so some doubles sit at offsets
// such as 118 that are not multiples of 8. A block given no other values starts with the ones
// here. SwapShow3DSettings finds the multi-byte fields by offset, so a new or resized one must be
// matched in its table as well as in the checks below.
struct Show3DSettings {
  std::uint32_t settingsTag = 0x53333031;  // 'S301'
  double viewAxisU[3] = {0, 0, 0};
  double viewAxisV[3] = {0, 0, 0};
  double viewDirection[3] = {0, 0, 0};
  double viewAzimuth = 0;
  double viewElevation = 0;
  double eyePoint[3] = {0, 0, 0};
  std::uint8_t perspective = 0;
  // Fills the odd byte after the flag, so the next number starts at the even offset 118.
  std::uint8_t reserved117 = 0;
  double sunAltitude = 0;
  double sunAzimuth = 0;
  // While this is 0, a render run with lights draws the shadow rasters before its first frame.
  std::uint8_t lightsPrepared = 0;
  std::uint8_t reserved135 = 0;
  std::int16_t antiAliasing = 1;
  double lens = 400.0;
  std::int16_t renderSizeKind = 2;
  std::int16_t renderSizeUnit = 2;
  std::int16_t resolution = 72;
  tb::RGBColor backgroundColour{0xFFFF, 0xFFFF, 0xFFFF};
  std::uint8_t keepProportions = 1;
  std::uint8_t reserved159 = 0;
  double renderHeight = 200.0;
  double renderWidth = 320.0;
  std::uint8_t useMaterials = 1;
  std::uint8_t computeTransparency = 1;
  std::uint8_t computeReflections = 1;
  std::uint8_t reserved179 = 0;
  std::int16_t ambientLight = 64;
  std::int32_t brightness = 100;
  std::int32_t lightRasterBudget = 2000;
  std::uint8_t naturalLight = 0;
  std::uint8_t artificialLights = 1;
  std::int16_t sunPositionMode = 2;
  double sunDirection[3] = {0, 0, 0};
  // The defaults describe New York, 74 degrees west and five hours behind UTC, with positive
  // numbers, so west counts as positive here.
  float longitude = 74.017f;
  float latitude = 40.72f;
  float timeZone = 5.0f;
  std::int16_t daylightSaving = 0;
  // The first byte is the length, here 8, and the characters follow it; the unlisted bytes are
  // zero. The 34 bytes leave room for the 32 characters that MendShow3DSettings allows.
  std::uint8_t locationName[34] = {8, 'N', 'e', 'w', ' ', 'Y', 'o', 'r', 'k'};
  std::int16_t month = 1;
  std::int16_t day = 1;
  float hour = 15.0f;
};

#pragma pack(pop)

inline constexpr std::uint32_t kShow3DSettingsSize = 274;
// Stops the build if the packed size drifts from the stored length: the last field starts at 270
// and takes 4 bytes, giving 274.
static_assert(sizeof(Show3DSettings) == kShow3DSettingsSize);
// The offsets are pinned as well, since two changes that cancel out would keep the total size yet
// move the fields between them.
static_assert(offsetof(Show3DSettings, viewAxisU) == 4);
static_assert(offsetof(Show3DSettings, viewAxisV) == 28);
static_assert(offsetof(Show3DSettings, viewDirection) == 52);
static_assert(offsetof(Show3DSettings, viewAzimuth) == 76);
static_assert(offsetof(Show3DSettings, viewElevation) == 84);
static_assert(offsetof(Show3DSettings, eyePoint) == 92);
static_assert(offsetof(Show3DSettings, perspective) == 116);
static_assert(offsetof(Show3DSettings, sunAltitude) == 118);
static_assert(offsetof(Show3DSettings, sunAzimuth) == 126);
static_assert(offsetof(Show3DSettings, lightsPrepared) == 134);
static_assert(offsetof(Show3DSettings, antiAliasing) == 136);
static_assert(offsetof(Show3DSettings, lens) == 138);
static_assert(offsetof(Show3DSettings, renderSizeKind) == 146);
static_assert(offsetof(Show3DSettings, renderSizeUnit) == 148);
static_assert(offsetof(Show3DSettings, resolution) == 150);
static_assert(offsetof(Show3DSettings, backgroundColour) == 152);
static_assert(offsetof(Show3DSettings, keepProportions) == 158);
static_assert(offsetof(Show3DSettings, renderHeight) == 160);
static_assert(offsetof(Show3DSettings, renderWidth) == 168);
static_assert(offsetof(Show3DSettings, useMaterials) == 176);
static_assert(offsetof(Show3DSettings, computeReflections) == 178);
static_assert(offsetof(Show3DSettings, ambientLight) == 180);
static_assert(offsetof(Show3DSettings, brightness) == 182);
static_assert(offsetof(Show3DSettings, lightRasterBudget) == 186);
static_assert(offsetof(Show3DSettings, naturalLight) == 190);
static_assert(offsetof(Show3DSettings, artificialLights) == 191);
static_assert(offsetof(Show3DSettings, sunPositionMode) == 192);
static_assert(offsetof(Show3DSettings, sunDirection) == 194);
static_assert(offsetof(Show3DSettings, longitude) == 218);
static_assert(offsetof(Show3DSettings, latitude) == 222);
static_assert(offsetof(Show3DSettings, timeZone) == 226);
static_assert(offsetof(Show3DSettings, daylightSaving) == 230);
static_assert(offsetof(Show3DSettings, locationName) == 232);
static_assert(offsetof(Show3DSettings, month) == 266);
static_assert(offsetof(Show3DSettings, day) == 268);
static_assert(offsetof(Show3DSettings, hour) == 270);
