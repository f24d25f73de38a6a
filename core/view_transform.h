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

// The one current view transform of the program; its non-identity flag
// decides whether drawing transforms points at all.
extern ViewTransformRecord CurrentViewTransform;

// Stores the two angles, builds the matrix M = (a, b·c, −b·d, −b, a·c, −a·d,
// 0, d, c) with a, b = cos, sin of angle 1 and c, d = cos, sin of angle 2,
// and its inverse; stores the origin when one is given; sets the
// non-identity flag when an angle or an origin component is not 0.
void SetViewTransformFromAngles(ViewTransformRecord& record, const Coord3* origin, double angle1,
                                double angle2);
// Copies the record into CurrentViewTransform, and back out.
void InstallViewTransform(const ViewTransformRecord& record);
void FetchViewTransform(ViewTransformRecord& record);
void CopyViewTransform(ViewTransformRecord& to, const ViewTransformRecord& from);
// Remembers the current non-identity flag and clears it; puts it back.
void SuspendViewTransform(std::uint8_t& saved);
void ResumeViewTransform(std::uint8_t saved);
// Reverses the byte order of the two angles, the origin and the 18 matrix
// entries (for a record read from a file of the other byte order).
void SwapViewTransform(ViewTransformRecord& record);

// p := o + M·(p − o), with the components taken as the drawing code stores
// them: the second coordinate pairs with the matrix's first column.
void TransformPointByView(const ViewTransformRecord& record, Coord3& p);
// The same mapping with the stored inverse: undoes TransformPointByView.
void TransformPointByViewInverse(const ViewTransformRecord& record, Coord3& p);
