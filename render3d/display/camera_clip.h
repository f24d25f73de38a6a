// The camera transform, projection and clipping steps shared by the
// wireframe, the face outlines and the scan conversion of the 3D display.
// Screen coordinates: a row (growing downwards) and a column, centred on the
// camera axis, and a screen depth (smaller is nearer).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/quickdraw/qd_types.h"
#include "tools/mesh_element.h"

class TShow3D;

struct ScreenVertex {
  double row = 0;
  double column = 0;
  double depth = 0;
  bool operator==(const ScreenVertex&) const = default;
};

// Top, left, bottom, right.
struct ClipRect {
  double top = 0, left = 0, bottom = 0, right = 0;
};

// Raised when the shared vertex tables are asked for while already in use.
inline constexpr std::int16_t kVertexTablesInUse = -7201;

// The process-wide vertex tables (three of them) shared by the wireframe,
// the face outlines and the scan conversion. A `VertexTablesUse` holds them
// for one operation; asking again while held fails with kVertexTablesInUse
// and leaves the holder's contents as they are.
class VertexTablesUse {
 public:
  VertexTablesUse();
  ~VertexTablesUse();
  VertexTablesUse(const VertexTablesUse&) = delete;
  VertexTablesUse& operator=(const VertexTablesUse&) = delete;
  std::vector<ScreenVertex>& Table(int n);  // n = 1, 2 or 3
};

// Camera coordinates (vertical, horizontal, depth) of every vertex, with
// the smallest and largest depth (+1e300 and -1e300 without vertices).
void TransformToCamera(const MeshVertex* vertices, std::int32_t count,
                       std::vector<ScreenVertex>& out, double& zmin, double& zmax,
                       const TShow3D& display);

// Screen position of a camera-space point: perspective with focal factor
// `focal`, or parallel with `scale` (pixels per unit).
ScreenVertex ProjectToScreen(const ScreenVertex& camera, bool perspective, double focal,
                             double scale);
// The screen depth of a plane at camera depth d.
double PlaneScreenDepth(double d, const TShow3D& display, double lens, double scale);

// Clips a closed polygon (last entry repeats the first) to the rectangle;
// a point on a side counts as outside. Leaves a closed polygon, or nothing
// when fewer than 3 entries remain.
void ClipPolygonToRect(std::vector<ScreenVertex>& polygon, const ::ClipRect& rect);
// Keeps the part beyond `plane` (keepFar) or before it of a closed loop in
// camera space; the result is closed, or empty.
void ClipPolygonToDepth(const std::vector<ScreenVertex>& source, std::vector<ScreenVertex>& out,
                        double plane, bool keepFar);
// The section outline: while one is open, the near clip hands every cut
// edge (both ends on the plane) to it, in camera coordinates. Ending it
// chains the edges into closed loops (last point repeats the first); loose
// ends close on themselves.
void BeginSectionOutline();
bool SectionOutlineOpen();
void AddSectionSegment(const ScreenVertex& a, const ScreenVertex& b);
std::size_t SectionSegmentCount();
std::vector<std::vector<ScreenVertex>> EndSectionOutline();

// Plane of a closed screen polygon: depth = -(A row + B column + C). False
// when it is seen edge-on.
bool PolygonPlaneEquation(const std::vector<ScreenVertex>& polygon, double& a, double& b,
                          double& c);
// The same for a polygon of n entries read through at(i), i from 0 to n - 1:
// the scan conversion reads a face's vertices where they stand.
template <typename At>
bool PolygonPlaneEquationOf(At at, std::size_t n, double& a, double& b, double& c);
// -1 or +1 by the polygon's turning sense on screen.
int PolygonFacing(const std::vector<ScreenVertex>& polygon);
template <typename At>
int PolygonFacingOf(At at, std::size_t n);
// Orders points along their line: by column when points 0 and 1 differ more
// in column than in row, else by row.
void SortPointsAlongLine(std::vector<ScreenVertex>& points);
// +1 for plane kinds 2, 3 and 5, -1 for 1, 4 and 6, 0 otherwise.
double ViewKindDepthSign(std::int16_t kind);
// A screen coordinate as a pixel coordinate (nearest, limited to 16 bits).
std::int16_t ScreenToPixel(double v);

// The square root of a sum of squares, by the processor's own instruction
// where it has one: the library call the compiler may emit instead (to set
// errno for a negative value, which a sum of squares never is) costs more
// than the root. The same correctly rounded result either way.
inline double RootOfSquares(double x) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
  return std::sqrt(x);
#endif
}

template <typename At>
bool PolygonPlaneEquationOf(At at, std::size_t n, double& a, double& b, double& c) {
  a = b = c = 0;
  if (n < 3) return false;
  double nd = 0, nc = 0, nr = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const ScreenVertex& p = at(i == 0 ? n - 1 : i - 1);
    const ScreenVertex& q = at(i);
    nd += 0.5 * (p.column - q.column) * (p.row + q.row);
    nc += 0.5 * (p.row - q.row) * (p.depth + q.depth);
    // The row component with the sign that matches the other two, so that
    // planes tilted along the rows get their slope the right way round.
    nr -= 0.5 * (p.column - q.column) * (p.depth + q.depth);
  }
  const double len = RootOfSquares(nd * nd + nc * nc + nr * nr);
  if (len == 0) return false;
  nd /= len, nc /= len, nr /= len;
  if (std::abs(nd) < 0.001) return false;
  const ScreenVertex& first = at(0);
  a = nr / nd;
  b = nc / nd;
  c = -(first.row * nr + first.column * nc + first.depth * nd) / nd;
  return true;
}

template <typename At>
int PolygonFacingOf(At at, std::size_t n) {
  double s = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const ScreenVertex& p = at(i - 1);
    const ScreenVertex& q = at(i);
    s += (q.column - p.column) * (p.row + (q.row - p.row) * 0.5);
  }
  return s > 0 ? -1 : 1;
}
