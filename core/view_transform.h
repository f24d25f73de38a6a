// The process-wide view transform: an origin and a rotation that turn the
// model before it is drawn. The geometry numerics map plane points through it
// when its non-identity flag is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/geometry_records.h"

#pragma pack(push, 1)

// 218 bytes, stored unchanged in files.
struct ViewTransformRecord {
  std::uint8_t nonIdentity = 0;  // 1 when either angle or any origin component is non-zero
  std::uint8_t reserved = 0;
  std::uint8_t name[32] = {};  // length byte and up to 31 characters
  double angle1 = 0;           // radians
  double angle2 = 0;
  double origin[3] = {0, 0, 0};                     // in the point records' order
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};   // row by row
  double inverse[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // the inverse of matrix
};
static_assert(sizeof(ViewTransformRecord) == 218);
static_assert(offsetof(ViewTransformRecord, angle1) == 34);
static_assert(offsetof(ViewTransformRecord, origin) == 50);
static_assert(offsetof(ViewTransformRecord, matrix) == 74);
static_assert(offsetof(ViewTransformRecord, inverse) == 146);

#pragma pack(pop)

// The one current view transform of the program.
extern ViewTransformRecord CurrentViewTransform;

// p := o + M·(p − o), with the components taken as the drawing code stores
// them: the second coordinate pairs with the matrix's first column.
void TransformPointByView(const ViewTransformRecord& record, Coord3& p);
// The same mapping with the stored inverse: undoes TransformPointByView.
void TransformPointByViewInverse(const ViewTransformRecord& record, Coord3& p);
