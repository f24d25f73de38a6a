/*
 * Builds a rotation about an origin from two angles and maps points through it or through its
 * inverse. One process-wide record holds the transform in force: a record is filled from angles,
 * then installed as a whole copy, and can be fetched back the same way. Suspending and resuming
 * touch that record's flag alone. The point functions work on the record they are given and do not
 * look at its flag, so testing it is left to their callers.
 */
#include "core/view_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geometry_numerics.h"

ViewTransformRecord CurrentViewTransform;

namespace {

// V = (p1 − o1, p0 − o0, p2 − o2); p1' = o1 + row0·V, p0' = o0 + row1·V,
// p2' = o2 + row2·V. The fields are copied out because the record is packed.
void Apply(const double (&m)[9], const double (&o)[3], Coord3& p) {
  const double v0 = p[1] - o[1];
  const double v1 = p[0] - o[0];
  const double v2 = p[2] - o[2];
  const double n1 = o[1] + m[0] * v0 + m[1] * v1 + m[2] * v2;
  const double n0 = o[0] + m[3] * v0 + m[4] * v1 + m[5] * v2;
  const double n2 = o[2] + m[6] * v0 + m[7] * v1 + m[8] * v2;
  p[0] = n0;
  p[1] = n1;
  p[2] = n2;
}

void Load(const ViewTransformRecord& r, bool inverse, double (&m)[9], double (&o)[3]) {
  // The parameters are references to arrays, so sizeof gives the full 72 and 24 bytes, not a
  // pointer's size.
  std::memcpy(m, inverse ? r.inverse : r.matrix, sizeof m);
  std::memcpy(o, r.origin, sizeof o);
}

}  // namespace

void TransformPointByView(const ViewTransformRecord& record, Coord3& p) {
  double m[9], o[3];
  Load(record, false, m, o);
  Apply(m, o, p);
}

void TransformPointByViewInverse(const ViewTransformRecord& record, Coord3& p) {
  double m[9], o[3];
  Load(record, true, m, o);
  Apply(m, o, p);
}

void SetViewTransformFromAngles(ViewTransformRecord& record, const Coord3* origin, double angle1,
                                double angle2) {
  const double a = std::cos(angle1), b = std::sin(angle1);
  const double c = std::cos(angle2), d = std::sin(angle2);
  // With angle 1 at 90 degrees, angle 2 at 0 and a zero origin, the point (0, 1, 0) maps to (-1,
  // 0, 0).
  const double m[9] = {a, b * c, -b * d, -b, a * c, -a * d, 0, d, c};
  Matrix3x3 inv = {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
  // A rotation is never singular; should rounding make it so, the
  // transpose is its inverse.
  if (!Invert3x3Matrix(inv)) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) inv[r][k] = m[k * 3 + r];
  }
  std::memcpy(record.matrix, m, sizeof m);
  std::memcpy(record.inverse, inv, sizeof m);
  record.angle1 = angle1;
  record.angle2 = angle2;
  if (origin) std::memcpy(record.origin, origin->c, sizeof record.origin);
  double o[3];
  std::memcpy(o, record.origin, sizeof o);
  // The flag is worked out from the origin now in the record, so a null origin argument with zero
  // angles still gives 1 when an earlier origin is kept.
  record.nonIdentity = (angle1 != 0 || angle2 != 0 || o[0] != 0 || o[1] != 0 || o[2] != 0) ? 1 : 0;
}

void InstallViewTransform(const ViewTransformRecord& record) { CurrentViewTransform = record; }

void FetchViewTransform(ViewTransformRecord& record) { record = CurrentViewTransform; }

void CopyViewTransform(ViewTransformRecord& to, const ViewTransformRecord& from) { to = from; }

// Nested pairs must resume in reverse order, because the inner call saves the 0 set by the outer
// one.
void SuspendViewTransform(std::uint8_t& saved) {
  saved = CurrentViewTransform.nonIdentity;
  CurrentViewTransform.nonIdentity = 0;
}

void ResumeViewTransform(std::uint8_t saved) { CurrentViewTransform.nonIdentity = saved; }

namespace {

void FlipReals(std::uint8_t* p, int count) {
  for (int i = 0; i < count; ++i) std::reverse(p + 8 * i, p + 8 * i + 8);
}

}  // namespace

void SwapViewTransform(ViewTransformRecord& record) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  FlipReals(bytes + offsetof(ViewTransformRecord, angle1), 2);
  FlipReals(bytes + offsetof(ViewTransformRecord, origin), 3);
  // The inverse follows the matrix directly (74 + 72 = 146), so one run of 18 reals covers both.
  FlipReals(bytes + offsetof(ViewTransformRecord, matrix), 18);
}
