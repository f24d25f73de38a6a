// Limit planes: the plane a·s + b·f + c·t + d = 0, where f, s and t are the
// first, second and third coordinates of a point (a goes with the second
// coordinate, b with the first). Element stores keep pairs of them.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "platform/framework/object.h"

struct PlaneRecord {
  double a = 0;
  double b = 0;
  double c = 0;
  double d = 0;
  bool operator==(const PlaneRecord&) const = default;
};
static_assert(sizeof(PlaneRecord) == 32);

class TLimitPlane : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TLimitPlane)
 public:
  TLimitPlane() = default;
  TLimitPlane(const TLimitPlane&) = default;
  ~TLimitPlane() override;

  PlaneRecord Record() const { return {a, b, c, d}; }
  void SetRecord(const PlaneRecord& r) {
    a = r.a;
    b = r.b;
    c = r.c;
    d = r.d;
  }

  // The 32-byte plane record (a, b, c, d) through the stream stack. Read
  // takes the bytes as they are; a reader of a file of the other byte order
  // calls FlipBytes afterwards.
  void Write(std::int16_t file) const;
  void Read(std::int16_t file);
  // Reverses the byte order of each of the four reals.
  void FlipBytes();

  double a = 0;
  double b = 0;
  double c = 0;
  double d = 0;
};

// The plane t = h: a = b = 0, c = 1, d = -h.
void SetHorizontalPlane(PlaneRecord& plane, double height);
void SetHorizontalPlane(TLimitPlane& plane, double height);
// The plane through three points; false (and d = 0) when they are collinear.
bool PlaneFromThreePoints(PlaneRecord& plane, const Coord3& p, const Coord3& q, const Coord3& r);
// The third coordinate of the plane above (second x, first y):
// -(a·x + b·y + d) / c, or -d when c is 0.
double PlaneHeightAt(double x, double y, const PlaneRecord& plane);
