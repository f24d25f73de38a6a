#include "core/limit_plane.h"

#include <algorithm>
#include <cstring>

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
  const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const double v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  // n = v × u in (first, second, third) components.
  const double nf = v[1] * u[2] - v[2] * u[1];
  const double ns = v[2] * u[0] - v[0] * u[2];
  const double nt = v[0] * u[1] - v[1] * u[0];
  plane.a = ns;
  plane.b = nf;
  plane.c = nt;
  if (plane.a == 0 && plane.b == 0 && plane.c == 0) {
    plane.d = 0;
    return false;
  }
  plane.d = -(p[0] * plane.b + p[1] * plane.a + p[2] * plane.c);
  return true;
}

double PlaneHeightAt(double x, double y, const PlaneRecord& plane) {
  if (plane.c == 0) return -plane.d;
  return -(plane.a * x + plane.b * y + plane.d) / plane.c;
}
