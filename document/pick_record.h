// The pick record: the point, the aperture and the result of one pick by
// the mouse or by a dragged rectangle, kept on the stack and copied whole.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TLayOut;

// Pick modes and passes.
inline constexpr std::int16_t kPickPoint = 1;
inline constexpr std::int16_t kPickRect = 2;
inline constexpr std::int16_t kPickVertices = 11;
inline constexpr std::int16_t kHandlePass = 1;
inline constexpr std::int16_t kElementPass = 2;
// Hit geometry codes.
inline constexpr std::int16_t kHitSegment = 7;
// The apertures in pixels.
inline constexpr double kPickDistancePixels = 4.0;
inline constexpr double kPickRectPixels = 3.0;

// Held in memory only (never stored), so its fields keep their natural
// alignment: the reals are passed by reference to the rectangle helpers.
struct PickRecord {
  std::int16_t mode = 0;
  std::int16_t pass = 0;
  std::int16_t reserved = 0;
  double pickPoint[2] = {0, 0};
  double hitPoint[2] = {0, 0};
  double thirdPoint[2] = {0, 0};
  RealRect pickRect;
  std::int16_t hitIndex = 0;
  double pickDistance = 0;
  std::uint32_t element = 0;  // handle id of the element that answered
  std::int32_t foundValue = 0;
  std::uint8_t in3DList = 0;
  std::uint8_t padding105 = 0;
  std::int32_t hitFlag = 0;
  std::int16_t hitGeometry = 0;
  double geometry[9] = {};
  // The group whose member answered a pick outside vertex editing (the
  // hit element is then that member), or 0.
  std::uint32_t containingGroup = 0;
};

// Zeroes every field.
void ClearPickRecord(PickRecord& record);
// Point pick at a screen point: 4 pixels of pick distance and a rectangle 3
// pixels around the world point, at the layout's scale. Mode 1, pass 2, no
// element, no geometry; the other fields keep their values.
void InitPickFromMouse(PickRecord& record, const TLayOut& layout, tb::Point screen);
// The same with the world point given.
void InitPickApertures(PickRecord& record, const TLayOut& layout, const double point[2]);
