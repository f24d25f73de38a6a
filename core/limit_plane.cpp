/*
 * Keeps a plane as four coefficients, moves it through the stream stack as one raw record, and
 * builds planes from a height or from three points. The object form goes through PlaneRecord for
 * both streaming and setting, so the two share one layout.
 */
#include "core/limit_plane.h"

#include <algorithm>
#include <cstring>

#include "core/plane_geometry.h"
#include "core/record_reading.h"
#include "core/stream_stack.h"

ORB_FW_DEFINE_CLASS(TLimitPlane, TObject)

TLimitPlane::~TLimitPlane() = default;

void TLimitPlane::Write(std::int16_t file) const {
  const PlaneRecord r = Record();
  std::int32_t count = sizeof r;
  StreamWriteBytes(file, count, &r);
}

void TLimitPlane::Read(std::int16_t file) {
  PlaneRecord r;
  StreamReadRecordBytes(file, sizeof r, &r, "limit plane record");
  SetRecord(r);
}

void TLimitPlane::FlipBytes() {
  for (double* v : {&a, &b, &c, &d}) {
    unsigned char bytes[8];
    std::memcpy(bytes, v, 8);
    std::reverse(bytes, bytes + 8);
    std::memcpy(v, bytes, 8);
  }
}

void SetHorizontalPlane(PlaneRecord& plane, double height) {
  plane.a = 0;
  plane.b = 0;
  plane.c = 1;
  plane.d = -height;
}

void SetHorizontalPlane(TLimitPlane& plane, double height) {
  PlaneRecord r;
  SetHorizontalPlane(r, height);
  plane.SetRecord(r);
}

bool PlaneFromThreePoints(PlaneRecord& plane, const Coord3& p, const Coord3& q, const Coord3& r) {
  const Coord3 u{{q[0] - p[0], q[1] - p[1], q[2] - p[2]}};
  const Coord3 v{{r[0] - p[0], r[1] - p[1], r[2] - p[2]}};
  Coord3 n;
  CrossProduct3D(u, v, n);
  // The normal's first two components change places because a belongs to the second coordinate and
  // b to the first; the sum for d below pairs them the same way.
  plane.a = n[1];
  plane.b = n[0];
  plane.c = n[2];
  // The test is for exact zeros, so nearly collinear points still count as a plane.
  if (plane.a == 0 && plane.b == 0 && plane.c == 0) {
    plane.d = 0;
    return false;
  }
  plane.d = -(p[0] * plane.b + p[1] * plane.a + p[2] * plane.c);
  return true;
}

double PlaneHeightAt(double x, double y, const PlaneRecord& plane) {
  // A plane with c = 0 is upright and has no single height; this branch also avoids dividing by
  // zero.
  if (plane.c == 0) return -plane.d;
  return -(plane.a * x + plane.b * y + plane.d) / plane.c;
}
