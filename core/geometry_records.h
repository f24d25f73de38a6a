// The point, box and matrix records shared by the geometry code.
//
// Points keep the toolbox's order: the first coordinate is the vertical one
// (y in a plan view), the second the horizontal one (x), the third the depth
// (z). Records in memory are packed on 2-byte boundaries, as they are stored.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records assume a little-endian host");

#pragma pack(push, 2)

struct Point2DRecord {
  double first = 0;
  double second = 0;
  std::uint8_t flag = 0;
  // The byte that fills the record to its stored size: a member of its own,
  // always 0, so that copies of a point carry no leftover memory into
  // elements and files.
  std::uint8_t spare = 0;
};
static_assert(sizeof(Point2DRecord) == 18);
static_assert(offsetof(Point2DRecord, second) == 8 && offsetof(Point2DRecord, flag) == 16);

struct Point3DRecord {
  double first = 0;
  double second = 0;
  double third = 0;
  std::uint8_t flag = 0;
  std::uint8_t spare = 0;  // fills the record to its stored size, always 0
};
static_assert(sizeof(Point3DRecord) == 26);
static_assert(offsetof(Point3DRecord, third) == 16 && offsetof(Point3DRecord, flag) == 24);

#pragma pack(pop)

// A coordinate triple without a flag: (first, second, third).
struct Coord3 {
  double c[3] = {0, 0, 0};
  double& operator[](int i) { return c[i]; }
  double operator[](int i) const { return c[i]; }
};

// A box of two points, and a real rectangle: minimum first, minimum second,
// maximum first, maximum second.
struct RealRect {
  double minFirst = 0;
  double minSecond = 0;
  double maxFirst = 0;
  double maxSecond = 0;
  bool operator==(const RealRect&) const = default;
};
static_assert(sizeof(RealRect) == 32);

// A 3D box: the three minima, then the three maxima.
struct RealBox3D {
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};
};
static_assert(sizeof(RealBox3D) == 48);

// A 3x3 matrix, nine reals row by row.
using Matrix3x3 = double[3][3];
