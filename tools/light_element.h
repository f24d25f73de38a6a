// The light-source element: a spot light (position and target, a cone) or
// a point light (position only), with its own small symbol mesh so that
// wireframe and hidden-line views draw it like any 3D element. 596 bytes,
// little-endian in memory and in native files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/mesh_element.h"

#pragma pack(push, 2)

struct LightElement {
  std::uint8_t header[230];  // the 3D element header (vertex count at 38, box at 182)
  MeshVertex position;
  MeshVertex target;  // spot lights only
  std::int16_t faceCount = 0;
  MeshLoopRecord faces[8];
  std::int16_t indices[32];
  std::int16_t symbolVertexCount = 0;
  MeshVertex symbol[6];
  std::int32_t power = 0;
  std::int32_t coneAngle = 0;
  float symbolSize = 0;
  std::int16_t lightKind = 0;  // 1 spot, 6 point
  float coefficients[3] = {};
};

// The tool's settings as the drawing stores them (26 bytes).
struct LightToolSettings {
  float power = 100.0f;
  float coneAngle = 64.0f;
  float symbolSize = 0.0508f;
  std::int16_t lightKind = 1;
  float coefficients[3] = {1.0f, 0.1f, 0.05f};
};

#pragma pack(pop)

static_assert(sizeof(LightElement) == 596);
static_assert(offsetof(LightElement, position) == 230);
static_assert(offsetof(LightElement, target) == 256);
static_assert(offsetof(LightElement, faceCount) == 282);
static_assert(offsetof(LightElement, faces) == 284);
static_assert(offsetof(LightElement, indices) == 348);
static_assert(offsetof(LightElement, symbolVertexCount) == 412);
static_assert(offsetof(LightElement, symbol) == 414);
static_assert(offsetof(LightElement, power) == 570);
static_assert(offsetof(LightElement, coneAngle) == 574);
static_assert(offsetof(LightElement, symbolSize) == 578);
static_assert(offsetof(LightElement, lightKind) == 582);
static_assert(offsetof(LightElement, coefficients) == 584);
static_assert(sizeof(LightToolSettings) == 26);

inline constexpr std::int32_t kLightElementSize = 596;
inline constexpr std::int16_t kSpotLightKind = 1;
inline constexpr std::int16_t kPointLightKind = 6;
inline constexpr std::int16_t kLightSettingsRecordKind = 21;

// The element's record when the block is a light's size; null otherwise.
inline LightElement* LightOf(tb::Handle element) {
  if (!element || tb::GetHandleSize(element) != kLightElementSize) return nullptr;
  return reinterpret_cast<LightElement*>(tb::Deref(element));
}

// Byte-order swaps of a light record and of the tool settings.
void SwapLightElement(LightElement& light);
void SwapLightToolSettings(LightToolSettings& settings);

// A light record of the 3D display (the sun, the render options' lights):
// its two angles in degrees and its unit direction.
struct LightAngles {
  double first = 0;
  double second = 0;
  double direction[3] = {0, 0, 0};
};
// Stores a and b and sets the direction (cos a cos b, cos a sin b, sin a).
void SetLightAngles(LightAngles& record, double a, double b);
