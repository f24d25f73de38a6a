#include "render3d/renderer/scan_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_record.h"
#include "render3d/renderer/colour_pass.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"

namespace {

std::int16_t gCounts[kCrossingRows];
Crossing gTable[kCrossingRows][kCrossingsPerRow];
std::int32_t gOversized = 0;
constexpr double kEps = 0.0005;

std::int16_t WriteModeOf(std::int16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 4:
      return 4;
    case 3:
      return 3;
    case 6:
      return 7;
    case 7:
      return 2;
    case 8:
      return 1;
    default:
      return 0;  // 5: crossings and planes only
  }
}

bool TakesRecord(std::int16_t type, const RenderPolygon& r, const TShow3D& d) {
  switch (type) {
    case 1:
    case 2:
      return r.transparency == 0 || d.previewRendering;
    case 4:
    case 8:
      return r.transparency >= 2 && r.transparency <= 253;
    case 6:
      return r.reflection >= 2;
    case 7:
      return r.transparency == 0;
    default:
      return true;
  }
}

ScreenVertex ToCamera(const TShow3D& d, double x, double y, double z) {
  const double c[3] = {x - d.eyePoint[0], y - d.eyePoint[1], z - d.eyePoint[2]};
  auto dot = [&c](const double* a) { return a[0] * c[0] + a[1] * c[1] + a[2] * c[2]; };
  return {dot(d.viewAxisU), dot(d.viewAxisV), dot(d.viewDirection)};
}

bool SphereInView(const ScanParams& p, const RenderPolygon& r, double focal, double nearD,
                  double farD) {
  const TShow3D& d = *p.display;
  const ScreenVertex c = ToCamera(d, r.centre[0], r.centre[1], r.centre[2]);
  const double zn = c.depth - r.radius, zf = c.depth + r.radius;
  if (zn < 0.001 && zf > 0.001) return true;
  const bool ortho = !d.perspective;
  if (!((nearD < zf && (nearD == farD || zn < farD)) || (ortho && !p.useClipDistances)))
    return false;
  const double top = p.clip.top + p.tileTop, bottom = p.clip.bottom + p.tileTop;
  const double left = p.clip.left + p.tileLeft, right = p.clip.right + p.tileLeft;
  double rmin = 1e300, rmax = -1e300, cmin = 1e300, cmax = -1e300;
  for (double z : {zf, zn}) {
    const double k = ortho ? p.scale : focal / z;
    rmin = std::min(rmin, c.row * k - r.radius * std::abs(k));
    rmax = std::max(rmax, c.row * k + r.radius * std::abs(k));
    cmin = std::min(cmin, c.column * k - r.radius * std::abs(k));
    cmax = std::max(cmax, c.column * k + r.radius * std::abs(k));
  }
  return !(rmin > bottom || rmax < top || cmin > right || cmax < left);
}

ScreenVertex Project(const TShow3D& d, const ScreenVertex& c, double focal, double scale,
                     const ScanParams& p) {
  ScreenVertex s = ProjectToScreen(c, d.perspective != 0, focal, scale);
  s.row -= p.tileTop;
  s.column -= p.tileLeft;
  return s;
}

// The plain depth test of the shaded types, the most common fill: columns
// c0 to end of one row, the depth starting at d and growing by slope.
inline void FillDepthTestedSpan(float* depth, std::uint32_t* pixel, std::int32_t c0,
                                std::int32_t end, double d, double slope, std::int32_t item) {
  const std::uint32_t value = std::uint32_t(item);
  // Both cells are written back whatever the test gives, merged through
  // masks rather than chosen by branches: the outcome changes from cell to
  // cell along the seams of a fine mesh, where a branch would be
  // mispredicted often (and the compiler turns plain selections back into
  // branches).
  std::int32_t x = c0;
#if defined(__SSE2__)
  // Two cells at a time: the depths still step one cell after the other, as
  // the cell-by-cell loop below steps them, so that each cell gets the same
  // depth; the tests and merges are made for both cells at once.
  const __m128d eps = _mm_set1_pd(kEps);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  const __m128i items = _mm_set1_epi32(item);
  for (; x + 1 <= end; x += 2) {
    const double d1 = d + slope;
    const __m128d D = _mm_set_pd(d1, d);
    d = d1 + slope;
    const __m128 Z = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth + x)));
    const __m128i P = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel + x));
    const __m128d z = _mm_cvtps_pd(Z);
    const __m128d tie2 = _mm_cmplt_pd(_mm_and_pd(_mm_sub_pd(D, z), magnitude), eps);
    const __m128d nearer2 = _mm_andnot_pd(tie2, _mm_cmple_pd(D, z));
    // The two 64-bit lanes' masks as two 32-bit ones, for the cells.
    const __m128i tie = _mm_shuffle_epi32(_mm_castpd_si128(tie2), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i nearer = _mm_shuffle_epi32(_mm_castpd_si128(nearer2), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i takes = _mm_or_si128(nearer, _mm_and_si128(tie, _mm_cmpgt_epi32(items, P)));
    const __m128i oldZ = _mm_castps_si128(Z);
    const __m128i newZ = _mm_castps_si128(_mm_cvtpd_ps(D));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(depth + x),
                     _mm_xor_si128(oldZ, _mm_and_si128(_mm_xor_si128(oldZ, newZ), nearer)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel + x),
                     _mm_xor_si128(P, _mm_and_si128(_mm_xor_si128(P, items), takes)));
  }
#endif
  for (; x <= end; ++x, d += slope) {
    const float Z = depth[x];
    const std::uint32_t P = pixel[x];
    const std::uint32_t tie = 0u - std::uint32_t(std::abs(d - Z) < kEps);
    const std::uint32_t nearer = ~tie & (0u - std::uint32_t(Z >= d));
    const std::uint32_t wins = 0u - std::uint32_t(item > std::int32_t(P));
    const std::uint32_t takes = nearer | (tie & wins);
    std::uint32_t z, n;
    const float D = float(d);
    std::memcpy(&z, &Z, sizeof z);
    std::memcpy(&n, &D, sizeof n);
    z ^= (z ^ n) & nearer;
    std::memcpy(&depth[x], &z, sizeof z);
    pixel[x] = P ^ ((P ^ value) & takes);
  }
}

void ResetTrackers(double& smallest, double& largest) {
  smallest = 100000;
  largest = -100000;
}

void FillFace(const ScanParams& p, std::int16_t mode, double& smallest, double& largest,
              std::int32_t item) {
  if (smallest < largest) FillSpans(std::int32_t(smallest), std::int32_t(largest), item, p, mode);
  ResetTrackers(smallest, largest);
}

}  // namespace

std::int16_t* CrossingCounts() { return gCounts; }
Crossing (*CrossingTable())[kCrossingsPerRow] { return gTable; }
std::int32_t OversizedElementsSkipped() { return gOversized; }

double RenderFocalFactor(const TShow3D& d) {
  return d.lens * std::max(int(d.antiAliasing), 1) * (d.resolution / 72.0);
}

namespace {

// The screen box of a polygon of n entries read through at(i).
template <typename At>
void LoopBox(At at, std::size_t n, double& rmin, double& rmax, double& cmin, double& cmax) {
  rmin = cmin = 1e300;
  rmax = cmax = -1e300;
  for (std::size_t k = 0; k < n; ++k) {
    const ScreenVertex& v = at(k);
    rmin = std::min(rmin, v.row), rmax = std::max(rmax, v.row);
    cmin = std::min(cmin, v.column), cmax = std::max(cmax, v.column);
  }
}

bool OutsideClip(const ClipRect& clip, double rmin, double rmax, double cmin, double cmax) {
  return clip.top >= rmax || rmin >= clip.bottom || cmax <= clip.left || cmin >= clip.right;
}

// The sides of the clip rectangle a screen vertex lies on or past, one bit
// each: a polygon whose vertices share a bit lies outside (OutsideClip).
std::uint8_t ClipSides(const ClipRect& clip, const ScreenVertex& v) {
  return std::uint8_t((v.row <= clip.top ? 1 : 0) | (v.row >= clip.bottom ? 2 : 0) |
                      (v.column <= clip.left ? 4 : 0) | (v.column >= clip.right ? 8 : 0));
}

bool InsideClip(const ClipRect& clip, double rmin, double rmax, double cmin, double cmax) {
  return rmax <= clip.bottom && clip.top <= rmin && cmax <= clip.right && cmin >= clip.left;
}

// Hands each crossing of the edges of a closed polygon of n entries, read
// through at(i), to add(row, column, depth): an edge crosses the rows from
// its upper end's row to before its lower end's, its depth starting on the
// polygon's plane depth = -(A row + B column + C).
template <typename At, typename Add>
void ForEachEdgeCrossing(At at, std::size_t n, double A, double B, double C, Add add) {
  for (std::size_t k = 0; k + 1 < n; ++k) {
    // The upper end first, picked by its index rather than a branch: which
    // end is upper changes from edge to edge.
    const ScreenVertex* ends[2] = {&at(k), &at(k + 1)};
    const std::size_t upper = ends[0]->row > ends[1]->row ? 1 : 0;
    const ScreenVertex a = *ends[upper], b = *ends[1 - upper];
    const std::int32_t r0 = std::int32_t(a.row), r1 = std::int32_t(b.row);
    if (r0 == r1) continue;
    const double dc = (b.column - a.column) / (b.row - a.row);
    const double dd = (b.depth - a.depth) / (b.row - a.row);
    // The edge's own column at row r0, so that an edge gives the same
    // crossings whether or not a tile border clipped it.
    double column = a.column + (r0 - a.row) * dc;
    double depth = -(r0 * A + column * B + C);
    for (std::int32_t r = r0; r < r1; ++r, column += dc, depth += dd) add(r, column, depth);
  }
}

// The first and last column of the span between a row's crossings a and b
// (a to the left), the depth at its first column and the depth's step per
// column.
inline void SpanBetween(const Crossing& a, const Crossing& b, std::int32_t& c0, std::int32_t& c1,
                        double& d, double& slope) {
  c0 = std::max(std::int32_t(a.column), 0);
  c1 = std::int32_t(b.column);
  const double span = double(b.column) - a.column;
  // A span of half a column or less has no slope. The quotient is made
  // whatever the span and kept through a mask: whether a small face's row
  // is that narrow changes from row to row, where a branch would be
  // mispredicted often.
  const double quotient = (double(b.depth) - a.depth) / span;
  const std::uint64_t keep = 0 - std::uint64_t(std::abs(span) > 0.5);
  std::uint64_t bits;
  std::memcpy(&bits, &quotient, sizeof bits);
  bits &= keep;
  std::memcpy(&slope, &bits, sizeof slope);
  d = a.depth + slope * (c0 - double(a.column));
}

// Most faces of a fine mesh are small triangles: a triangle that makes a
// face of its own is filled with the plain depth test and no plane to
// record, straight from its edges. A triangle's rows each hold exactly two
// crossings, one of its longest edge in rows and one of another; they are
// kept at hand, in the order the edges give them, instead of in the table,
// and filled as FillSpans fills them, so that the picture is the same.
constexpr std::int32_t kTriangleRowsAtHand = 16;

// The spans of the triangles set up and not yet filled, in the order they
// are to be filled. A triangle's setup (its plane, edges and spans) reads
// nothing of the rasters, so the setups of a run of triangles are made
// one after the other, where the processor can overlap their long chains
// of divisions, and their spans filled after, in order.
class TriangleSpans {
 public:
  // Sets up the triangle, the closed loop of the screen vertices named by
  // four indices (1-based). Answers false, having done nothing, when it
  // needs clipping or spans more rows than are kept at hand; the caller then
  // fills what is queued and takes the table.
  bool Add(const ScreenVertex* vertices, const std::int16_t* indices, const ScanParams& p,
           std::int32_t item);
  // Fills the queued spans in order. Kept out of line: the setups, made
  // where the scan conversion walks the faces, run faster without the
  // fill's loops among them.
  __attribute__((noinline)) void Fill(const ScanParams& p) {
    for (std::int32_t k = 0; k < count_; ++k) {
      // The cells of a span a few on are asked for ahead, so that their
      // fetches overlap.
      if (k + kAhead < count_) {
        const Span& next = spans_[k + kAhead];
        __builtin_prefetch(p.depthRows[next.row] + next.c0, 1);
        __builtin_prefetch(p.pixelRows[next.row] + next.c0, 1);
      }
      const Span& s = spans_[k];
      FillDepthTestedSpan(p.depthRows[s.row], p.pixelRows[s.row], s.c0, s.end, s.d, s.slope,
                          s.item);
    }
    count_ = 0;
  }

 private:
  struct Span {
    std::int32_t row, c0, end, item;
    double d, slope;
  };
  static constexpr std::int32_t kSpans = 32 * kTriangleRowsAtHand;
  static constexpr std::int32_t kAhead = 8;
  Span spans_[kSpans];
  std::int32_t count_ = 0;
};

bool TriangleSpans::Add(const ScreenVertex* vertices, const std::int16_t* indices,
                        const ScanParams& p, std::int32_t item) {
  // Its corners read once.
  const ScreenVertex corner[4] = {vertices[indices[0] - 1], vertices[indices[1] - 1],
                                  vertices[indices[2] - 1], vertices[indices[0] - 1]};
  const auto at = [&corner](std::size_t k) -> const ScreenVertex& { return corner[k]; };
  double rmin, rmax, cmin, cmax;
  LoopBox(at, 3, rmin, rmax, cmin, cmax);
  if (OutsideClip(p.clip, rmin, rmax, cmin, cmax)) return true;
  if (!InsideClip(p.clip, rmin, rmax, cmin, cmax)) return false;
  const std::int32_t first = std::int32_t(rmin), last = std::int32_t(rmax);
  // Within one row the edges give no crossing.
  if (first == last) return true;
  if (first < 0 || last >= kCrossingRows || last - first > kTriangleRowsAtHand) return false;
  double A, B, C;
  if (!PolygonPlaneEquationOf(at, 4, A, B, C)) return true;
  Crossing rows[kTriangleRowsAtHand][2];
  std::uint8_t counts[kTriangleRowsAtHand];
  std::memset(counts, 0, sizeof counts);
  ForEachEdgeCrossing(at, 4, A, B, C, [&](std::int32_t r, double column, double depth) {
    std::uint8_t& n = counts[r - first];
    if (n < 2) rows[r - first][n++] = {float(column), float(depth)};
  });
  // The rasters carry four spare columns and rows past the tile.
  const std::int32_t maxColumn = std::max<std::int32_t>(std::int32_t(p.clip.right) + 3, 0);
  const std::int32_t end = std::min(last - 1, std::int32_t(p.clip.bottom) + 3);
  if (p.writtenRows) p.writtenRows->Add(first, end);
  if (count_ + kTriangleRowsAtHand > kSpans) Fill(p);
  for (std::int32_t r = first; r <= end; ++r) {
    if (counts[r - first] != 2) continue;
    // The left crossing first, picked by its index rather than a branch:
    // which edge lies to the left changes from triangle to triangle.
    const std::int32_t left = rows[r - first][0].column > rows[r - first][1].column ? 1 : 0;
    const Crossing* a = &rows[r - first][left];
    const Crossing* b = &rows[r - first][1 - left];
    std::int32_t c0, c1;
    double d, slope;
    SpanBetween(*a, *b, c0, c1, d, slope);
    spans_[count_++] = {r, c0, std::min(c1, maxColumn), item, d, slope};
  }
  return true;
}

// The crossings of a closed polygon that lies inside the clip rectangle,
// its entries read through at(i), its rows from rmin to rmax.
template <typename At>
void AddInsideCrossings(At at, std::size_t n, double rmin, double rmax, double& largestRow,
                        double& smallestRow, std::int32_t index,
                        std::vector<PolygonPlane>* planes) {
  smallestRow = std::min(smallestRow, rmin);
  largestRow = std::max(largestRow, rmax);
  // A polygon within one row gives no crossing (an edge crosses the rows
  // from its upper end's row to before its lower end's): without a plane
  // to record there is nothing more to do. Most polygons of a fine mesh
  // seen from afar are such.
  if (!planes && std::int32_t(rmin) == std::int32_t(rmax)) return;
  double A, B, C;
  if (!PolygonPlaneEquationOf(at, n, A, B, C)) return;
  if (planes && index >= 1 && std::size_t(index) <= planes->size())
    (*planes)[std::size_t(index - 1)] = {float(A), float(B), float(C)};
  ForEachEdgeCrossing(at, n, A, B, C, [](std::int32_t r, double column, double depth) {
    if (r < 0 || r >= kCrossingRows) return;
    // A row holds 63 crossings; the ones past them are dropped.
    if (gCounts[r] >= kCrossingsPerRow - 1) return;
    ++gCounts[r];
    gTable[r][gCounts[r]] = {float(column), float(depth)};
  });
  const std::int32_t lo = std::max<std::int32_t>(std::int32_t(smallestRow), 0);
  const std::int32_t hi = std::min<std::int32_t>(std::int32_t(largestRow), kCrossingRows - 1);
  for (std::int32_t r = lo; r <= hi; ++r)
    if (gCounts[r] == 1) gCounts[r] = 0;
}

// AddPolygonCrossings for a loop of a mesh's screen vertices named by n
// indices (1-based, every one naming a vertex), read where they stand; a
// loop that needs clipping is copied out first.
void AddIndexedCrossings(const ScreenVertex* vertices, const std::int16_t* indices, std::size_t n,
                         std::vector<ScreenVertex>& copy, double& largestRow, double& smallestRow,
                         const ClipRect& clip, std::int32_t index,
                         std::vector<PolygonPlane>* planes) {
  const auto at = [vertices, indices](std::size_t k) -> const ScreenVertex& {
    return vertices[indices[k] - 1];
  };
  if (n < 4 || !(at(0) == at(n - 1))) return;
  double rmin, rmax, cmin, cmax;
  LoopBox(at, n, rmin, rmax, cmin, cmax);
  if (OutsideClip(clip, rmin, rmax, cmin, cmax)) return;
  if (InsideClip(clip, rmin, rmax, cmin, cmax)) {
    AddInsideCrossings(at, n, rmin, rmax, largestRow, smallestRow, index, planes);
    return;
  }
  copy.resize(n);
  for (std::size_t k = 0; k < n; ++k) copy[k] = at(k);
  AddPolygonCrossings(copy, largestRow, smallestRow, clip, index, planes);
}

}  // namespace

void AddPolygonCrossings(std::vector<ScreenVertex>& poly, double& largestRow, double& smallestRow,
                         const ClipRect& clip, std::int32_t index,
                         std::vector<PolygonPlane>* planes) {
  if (poly.size() < 4 || !(poly.front() == poly.back())) return;
  const auto at = [&poly](std::size_t k) -> const ScreenVertex& { return poly[k]; };
  double rmin, rmax, cmin, cmax;
  LoopBox(at, poly.size(), rmin, rmax, cmin, cmax);
  if (OutsideClip(clip, rmin, rmax, cmin, cmax)) return;
  if (!InsideClip(clip, rmin, rmax, cmin, cmax)) {
    ClipPolygonToRect(poly, clip);
    if (poly.empty()) return;
    LoopBox(at, poly.size(), rmin, rmax, cmin, cmax);
  }
  AddInsideCrossings(at, poly.size(), rmin, rmax, largestRow, smallestRow, index, planes);
}

void FillSpans(std::int32_t first, std::int32_t last, std::int32_t item, const ScanParams& p,
               std::int16_t mode) {
  first = std::max<std::int32_t>(first, 0);
  last = std::min<std::int32_t>(last, kCrossingRows - 1);
  if (p.writtenRows) p.writtenRows->Add(first, last);
  const std::int32_t width = std::int32_t(p.clip.right - p.clip.left);
  // The rasters carry four spare columns and rows past the tile.
  const std::int32_t maxColumn = std::max<std::int32_t>(std::int32_t(p.clip.right) + 3, 0);
  const std::int32_t maxRow = std::int32_t(p.clip.bottom) + 3;
  (void)width;
  // Only the fills of the light rasters and of see-through polygons read
  // the record.
  RenderPolygon* record =
      item >= 1 && (mode == 1 || mode == 3) ? &RenderRecords(p.polygons).At(item - 1) : nullptr;
  std::uint32_t filter = 0;
  if (mode == 1 && record) filter = 0;
  for (std::int32_t r = first; r <= last; ++r) {
    const std::int32_t n = gCounts[r];
    // The row is emptied as it is read: the next face starts from empty rows.
    gCounts[r] = 0;
    Crossing* row = gTable[r];
    if (n == 2) {
      if (row[1].column > row[2].column) std::swap(row[1], row[2]);
    } else {
      for (std::int32_t l = 1; l <= n; ++l)
        for (std::int32_t m = l + 1; m <= n; ++m)
          if (row[l].column > row[m].column) std::swap(row[l], row[m]);
    }
    if (r > maxRow) continue;
    float* depth = p.depthRows[r];
    std::uint32_t* pixel = p.pixelRows[r];
    for (std::int32_t j = 1; 2 * j <= n; ++j) {
      const Crossing& a = row[2 * j - 1];
      const Crossing& b = row[2 * j];
      std::int32_t c0, c1;
      double d, slope;
      SpanBetween(a, b, c0, c1, d, slope);
      const std::int32_t shift = mode == 3 ? 1 : 0;
      if (mode == 4) {
        FillDepthTestedSpan(depth, pixel, c0, std::min(c1, maxColumn), d, slope, item);
        continue;
      }
      if (mode == 3 && !(record && record->transparency > 0)) {
        // The light rasters' fill of opaque polygons, one column to the
        // right, keeping each cell's shadow byte.
        const std::int32_t end = std::min(c1, maxColumn - 1);
        const std::uint32_t value = std::uint32_t(item) & 0x00FFFFFF;
        for (std::int32_t c = c0; c <= end; ++c, d += slope) {
          const std::int32_t x = c + 1;
          const float Z = depth[x];
          const std::uint32_t P = pixel[x];
          if (std::abs(d - Z) < kEps) {
            if (std::int32_t(P & 0x00FFFFFF) < item)
              pixel[x] = (P & 0xFF000000) | std::uint32_t(item);
          } else if (d < Z) {
            depth[x] = float(d);
            pixel[x] = (P & 0xFF000000) | value;
          }
        }
        continue;
      }
      for (std::int32_t c = c0; c <= c1; ++c, d += slope) {
        const std::int32_t x = c + shift;
        if (x > maxColumn) break;
        float& Z = depth[x];
        std::uint32_t& P = pixel[x];
        switch (mode) {
          case 1:
            if (d - kEps < Z && record) {
              filter = TexelColorAt(p.tileLeft + c, p.tileTop + r, d, *record, p.renderType,
                                    p.scale, *p.display, RenderFocalFactor(*p.display));
              const double t = record->transparency / 255.0;
              std::uint32_t out = 0;
              for (int s = 0; s < 24; s += 8) {
                const double fc = (filter >> s) & 0xFF;
                const double m = t < 0.5 ? t * fc : 0.5 * fc + (t - 0.5) * 2 * (255 - 0.5 * fc);
                const std::uint32_t ch = (P >> s) & 0xFF;
                out |= std::uint32_t(std::min(255.0, std::trunc(m / 255 * ch))) << s;
              }
              P = out;
            }
            break;
          case 2:
            if (p.maskIdRows && p.maskDepthRows && p.maskIdRows[r][x] == std::uint32_t(p.maskId) &&
                d > p.maskDepthRows[r][x] && Z > d + kEps) {
              Z = float(d);
              P = std::uint32_t(item);
            }
            break;
          case 3: {
            if (record && record->transparency > 0) {
              const double f = (record->transparency / 255.0) * (1 - record->reflection / 255.0);
              if (Z > d + kEps) {
                const std::uint32_t top = P >> 24;
                const std::uint32_t v = 255 - std::uint32_t(std::trunc(f * (255 - top)));
                P = (P & 0x00FFFFFF) | (v << 24);
              }
            } else if (std::abs(d - Z) < kEps) {
              if (std::int32_t(P & 0x00FFFFFF) < item) P = (P & 0xFF000000) | std::uint32_t(item);
            } else if (d < Z) {
              Z = float(d);
              P = (P & 0xFF000000) | (std::uint32_t(item) & 0x00FFFFFF);
            }
            break;
          }
          case 4:
            if (std::abs(d - Z) < kEps) {
              if (item > std::int32_t(P)) P = std::uint32_t(item);
            } else if (Z >= d) {
              Z = float(d);
              P = std::uint32_t(item);
            }
            break;
          case 5:
            Z = kSectionCapDepth;
            P = 0;
            break;
          case 7:
            if (Z >= d) {
              Z = float(d);
              P = std::uint32_t(item);
            }
            break;
          default:
            break;
        }
      }
    }
  }
}

void ScanConvertPolygons(const ScanParams& p) {
  const TShow3D& d = *p.display;
  const double F = RenderFocalFactor(d);
  std::fill(std::begin(gCounts), std::end(gCounts), std::int16_t(0));
  const std::int16_t mode = WriteModeOf(p.renderType);
  double nearD = p.nearDepth, farD = p.farDepth;
  if (!p.useClipDistances) nearD = farD = 0.001;
  std::vector<ScreenVertex> camera, screen, loop, work, work2;
  std::vector<std::uint8_t> sides;
  // Triangles are filled straight from their edges under the plain depth
  // test when no plane is recorded.
  const bool fillTriangles = mode == 4 && !p.planes;
  TriangleSpans triangles;
  tb::Handle previous;
  double smallest, largest;
  ResetTrackers(smallest, largest);
  RenderRecords records(p.polygons);
  std::int32_t i = 0;
  while (i < p.polygonCount) {
    if (UserAbortRequested()) return triangles.Fill(p);
    const RenderPolygon& first = records.At(i);
    const tb::Handle element = ElementOf(first);
    const bool inView = element != previous && SphereInView(p, first, F, nearD, farD);
    previous = element;
    const std::int32_t L = std::max<std::int32_t>(first.loopCount, 1);
    MeshLists mesh;
    bool usable = inView && GetMeshLists(element, mesh) && mesh.faceCount == first.loopCount;
    if (usable && mesh.vertexCount > kMaxSceneVertices) {
      if (gOversized++ == 0)
        std::fprintf(stderr, "renderer: an element of %d vertices is past the tables; skipped\n",
                     int(mesh.vertexCount));
      usable = false;
    }
    double zmin = 1e300, zmax = -1e300;
    if (usable) {
      TransformToCamera(mesh.vertices, mesh.vertexCount, camera, zmin, zmax, d);
      if ((d.perspective || p.useClipDistances) &&
          (zmax <= nearD || (farD != nearD && farD <= zmin)))
        usable = false;
    }
    if (!usable) {
      i += L;
      ProgressAdvance(L);
      continue;
    }
    const bool plain = (farD == nearD && zmin >= nearD) || (zmin >= nearD && zmax <= farD) ||
                       (!d.perspective && !p.useClipDistances);
    const bool solid = ElementHeader(element) && ElementHeader(element)->closedSolid == 1;
    const std::int32_t firstIndex = i;
    std::int32_t faceFirst = i;
    if (plain) {
      screen.resize(camera.size());
      for (std::size_t v = 0; v < camera.size(); ++v)
        screen[v] = Project(d, camera[v], F, p.scale, p);
    } else if (p.useClipDistances) {
      BeginSectionOutline();
    }
    // With every index naming one of the vertices, a face whose entries lie
    // in the index list is read where its projected vertices stand.
    const bool indicesValid = plain && MeshIndicesNameVertices(mesh);
    if (indicesValid) {
      sides.resize(screen.size());
      for (std::size_t v = 0; v < screen.size(); ++v) sides[v] = ClipSides(p.clip, screen[v]);
    }
    int facing = 1;
    for (std::int32_t e = 0; e < L && i < p.polygonCount; ++e, ++i) {
      const MeshLoopRecord& face = mesh.faces[e];
      // Made when a face may be drawn: most faces of a large scene lie
      // outside the tile.
      const auto rec = [&]() -> const RenderPolygon& { return records.At(i); };
      if (face.hole == 0) faceFirst = i;
      // The record is read only for a face that may be drawn: most faces of
      // a large scene lie outside the tile.
      const auto taken = [&] { return TakesRecord(p.renderType, rec(), d); };
      const auto drawnPlain = [&] {
        // Only the faces of closed solids are culled by their facing.
        const bool cull = solid && rec().transparency == 0;
        return taken() && i + 1 != p.excluded && (p.renderType == 3 || !cull || facing == p.facing);
      };
      if (indicesValid && face.first >= 1 && face.last <= mesh.indexCount) {
        const std::int16_t* indices = mesh.indices + (face.first - 1);
        const std::size_t n = std::size_t(std::max(face.last - face.first + 1, 0));
        const ScreenVertex* vertices = screen.data();
        if (face.hole == 0 && solid)
          facing = PolygonFacingOf(
              [vertices, indices](std::size_t k) -> const ScreenVertex& {
                return vertices[indices[k] - 1];
              },
              n);
        // A face whose vertices all lie past one side of the clip rectangle
        // gives no crossing (AddPolygonCrossings's own test, without its box).
        const auto side = [&sides, indices](std::size_t k) {
          return sides[std::size_t(indices[k] - 1)];
        };
        std::uint8_t past = 0xFF;
        if (n == 4) {
          past = side(0) & side(1) & side(2) & side(3);
        } else {
          for (std::size_t k = 0; k < n; ++k) past &= side(k);
        }
        if (past == 0 && drawnPlain()) {
          // A triangle that is a face of its own is filled at once.
          const bool triangle =
              fillTriangles && n == 4 && face.hole == 0 &&
              (e == L - 1 || mesh.faces[e + 1].hole == 0) &&
              (indices[0] == indices[3] || vertices[indices[0] - 1] == vertices[indices[3] - 1]);
          if (!(triangle && triangles.Add(vertices, indices, p, i + 1))) {
            triangles.Fill(p);
            AddIndexedCrossings(vertices, indices, n, loop, largest, smallest, p.clip, i + 1,
                                p.planes);
          }
        }
      } else {
        triangles.Fill(p);
        // The loop's vertices are written into room made for all of them,
        // then the list is cut to the ones taken.
        loop.resize(std::size_t(std::max(face.last - face.first + 1, 0)));
        const std::vector<ScreenVertex>& from = plain ? screen : camera;
        std::size_t kept = 0;
        for (std::int32_t k = face.first; k <= face.last && k >= 1 && k <= mesh.indexCount; ++k) {
          const std::int16_t v = mesh.indices[k - 1];
          if (v >= 1 && v <= mesh.vertexCount) loop[kept++] = from[std::size_t(v - 1)];
        }
        loop.resize(kept);
        if (plain) {
          if (face.hole == 0 && solid) facing = PolygonFacing(loop);
          if (drawnPlain()) AddPolygonCrossings(loop, largest, smallest, p.clip, i + 1, p.planes);
        } else {
          ClipPolygonToDepth(loop, work, nearD, true);
          if (farD != nearD) {
            ClipPolygonToDepth(work, work2, farD, false);
            work = work2;
          }
          for (ScreenVertex& v : work) v = Project(d, v, F, p.scale, p);
          if (!work.empty() && taken() && i + 1 != p.excluded)
            AddPolygonCrossings(work, largest, smallest, p.clip, i + 1, p.planes);
        }
      }
      const bool complete = e == L - 1 || mesh.faces[e + 1].hole == 0;
      if (complete) {
        if (mode != 0) {
          FillFace(p, mode, smallest, largest, faceFirst + 1);
        } else {
          // Crossings and planes only: the rows are emptied again.
          const std::int32_t lo = std::max<std::int32_t>(std::int32_t(smallest), 0);
          const std::int32_t hi = std::min<std::int32_t>(std::int32_t(largest), kCrossingRows - 1);
          for (std::int32_t r = lo; r <= hi; ++r) gCounts[r] = 0;
          ResetTrackers(smallest, largest);
        }
      }
    }
    // The bar moves once for the element's faces: moving it for each face
    // costs more than a small face's fill.
    ProgressAdvance(i - firstIndex);
    if (!plain && p.useClipDistances) {
      triangles.Fill(p);
      std::vector<std::vector<ScreenVertex>> caps = EndSectionOutline();
      ResetTrackers(smallest, largest);
      for (std::vector<ScreenVertex>& cap : caps) {
        for (ScreenVertex& v : cap) v = Project(d, {v.row, v.column, nearD}, F, p.scale, p);
        if (cap.size() >= 4) AddPolygonCrossings(cap, largest, smallest, p.clip, 0, nullptr);
      }
      if (mode != 0) {
        FillFace(p, 5, smallest, largest, 0);
      } else {
        ResetTrackers(smallest, largest);
      }
    }
    i = std::max(i, firstIndex + L);
  }
  triangles.Fill(p);
}
