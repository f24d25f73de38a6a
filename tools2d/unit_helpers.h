// Routines the drawing tools share: which side of a chord a point lies on,
// points along a circular arc, the bounds of a run of vertices, and the
// byte-order conversions of five element records read from a file of the
// other byte order. Points are (x, y) = (first, second) world coordinates.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "tools/unit_constants.h"

// 1 when c lies to the left of a→b (world y upwards) or on the line within
// the precision of the segment; −1 to the right, and when no direction
// forms (c at the midpoint of a–b, or a = b).
int SideOfChord(const double a[2], const double b[2], const double c[2]);
// Overwrites `count` vertices with points on the circle about the centre
// held by the first vertex: x = Cx + r sin t, y = Cy + r cos t, t from the
// start to the end angle (radians) in equal steps; selected bytes 0.
void FillArcVertices(double startAngle, double endAngle, double radius, std::int16_t count,
                     Point2DRecord* vertices);
// Rectangle min x, min y, max x, max y of `count` (at least 1) vertices.
void VertexListBounds(const Point2DRecord* first, std::int16_t count, double out[4]);

// In-place conversions; each touches only its record's listed fields. The
// 4-byte reals (float angles and heights) are reversed as 4-byte values;
// only the memory group's 4-byte point of two 16-bit values is swapped
// half by half.
inline constexpr std::int32_t kArcRecordSize = 224;
inline constexpr std::int32_t kOneLineTextRecordSize = 510;
inline constexpr std::int32_t kRoundRectRecordSize = 154;
inline constexpr std::int32_t kTextBlockRecordSize = 264;
inline constexpr std::int32_t kMemGroupSwapEnd = 170;  // nothing from here on is converted
void SwapArcElement(void* record);
void SwapOneLineTextElement(void* record);
void SwapRoundRectElement(void* record);
void SwapTextBlockElement(void* record);
void SwapMemGroupElement(void* record);
