#include "geometry/region_tracing.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/byte_flips.h"
#include "geometry/engine_tolerance.h"
#include "geometry/figure_orientation.h"

namespace {

constexpr std::int32_t kUnmatched = -1;
constexpr std::int32_t kWalked = -2;
constexpr std::int32_t kCollinearRoom = 32000;

struct EndPoint {
  double x, y;
};

bool Coincide(const EndPoint& a, const EndPoint& b, double tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// Segment ends filed by grid cell (cells 64 tolerances wide) in a hash
// table, so that the ends coinciding with a point are found in its own cell,
// or in the neighbouring ones when it lies within reach of a border. Within a
// cell the ends keep their index order.
class EndIndex {
 public:
  EndIndex(const std::vector<EndPoint>& ends, double tol) : ends_(ends), reach_(tol * 1.01) {
    double minX = 0, minY = 0;
    if (!ends.empty()) {
      minX = ends[0].x, minY = ends[0].y;
      for (const EndPoint& e : ends) minX = std::min(minX, e.x), minY = std::min(minY, e.y);
    }
    cell_ = tol > 0 ? 64 * tol : 1e-300;
    // A little more than a third of a cell before the smallest coordinates,
    // so that points on a round grid lie inside cells, not on their borders.
    originX_ = minX - cell_ * 0.377, originY_ = minY - cell_ * 0.377;
    size_t slots = 16;
    while (slots < 2 * ends.size()) slots *= 2;
    mask_ = slots - 1;
    slots_.assign(slots, Slot{});
    cellOf_.resize(ends.size());
    next_.assign(ends.size(), -1);
    for (size_t i = 0; i < ends.size(); ++i) {
      const std::int64_t cx = CellOf(ends[i].x, originX_), cy = CellOf(ends[i].y, originY_);
      Slot& slot = slots_[Find(cx, cy)];
      if (slot.head < 0) {
        slot = {cx, cy, std::int32_t(i), std::int32_t(i)};
      } else {
        next_[size_t(slot.tail)] = std::int32_t(i);
        slot.tail = std::int32_t(i);
      }
      cellOf_[i] = {cx, cy};
    }
  }

  // Near(ends[e], visit), found from e's own cell when its reach stays
  // inside it.
  template <typename Visit>
  void NearEnd(std::int32_t e, Visit&& visit) const {
    const EndPoint& p = ends_[size_t(e)];
    const auto [cx, cy] = cellOf_[size_t(e)];
    if (CellOf(p.x - reach_, originX_) != cx || CellOf(p.x + reach_, originX_) != cx ||
        CellOf(p.y - reach_, originY_) != cy || CellOf(p.y + reach_, originY_) != cy) {
      Near(p, visit);
      return;
    }
    VisitCell(cx, cy, visit);
  }

  // Calls visit(index) for every end in the cells within reach of p, cell
  // by cell in index order; stops a cell when visit answers true.
  template <typename Visit>
  void Near(const EndPoint& p, Visit&& visit) const {
    const std::int64_t x0 = CellOf(p.x - reach_, originX_), x1 = CellOf(p.x + reach_, originX_);
    const std::int64_t y0 = CellOf(p.y - reach_, originY_), y1 = CellOf(p.y + reach_, originY_);
    for (std::int64_t cx = x0; cx <= x1; ++cx)
      for (std::int64_t cy = y0; cy <= y1; ++cy) VisitCell(cx, cy, visit);
  }

 private:
  struct Slot {
    std::int64_t cx = 0, cy = 0;
    std::int32_t head = -1, tail = -1;
  };

  size_t Find(std::int64_t cx, std::int64_t cy) const {
    std::uint64_t h =
        std::uint64_t(cx) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(cy) * 0xC2B2AE3D27D4EB4Full;
    size_t at = size_t(h ^ (h >> 29)) & mask_;
    while (slots_[at].head >= 0 && (slots_[at].cx != cx || slots_[at].cy != cy))
      at = (at + 1) & mask_;
    return at;
  }

  template <typename Visit>
  void VisitCell(std::int64_t cx, std::int64_t cy, Visit&& visit) const {
    for (std::int32_t i = slots_[Find(cx, cy)].head; i >= 0; i = next_[size_t(i)])
      if (visit(i)) break;
  }

  std::int64_t CellOf(double v, double origin) const {
    const double c = std::floor((v - origin) / cell_);
    if (!(c > -4e18)) return std::int64_t(-4e18);
    if (!(c < 4e18)) return std::int64_t(4e18);
    return std::int64_t(c);
  }

  const std::vector<EndPoint>& ends_;
  double reach_;
  double originX_ = 0, originY_ = 0, cell_ = 1;
  size_t mask_ = 0;
  std::vector<Slot> slots_;
  std::vector<std::pair<std::int64_t, std::int64_t>> cellOf_;
  std::vector<std::int32_t> next_;
};

}  // namespace

std::int16_t TraceRegions(SegmentElement& segments, std::optional<PolygonShape>& result,
                          bool openChainsAllowed) {
  result.reset();
  std::vector<Point2DRecord> vertices = std::move(segments.vertices);
  segments.vertices.clear();
  if (vertices.size() < 2) return 0;

  const RealRect bounds = VertexBounds(vertices.data(), std::int32_t(vertices.size()));
  EngineToleranceScope scope(PrecisionScaleOfBox(&bounds.minFirst));
  const double tol = EngineTolerance();

  const std::int32_t n = std::int32_t(vertices.size() / 2);
  std::vector<EndPoint> ends(size_t(2 * n));
  for (std::int32_t i = 0; i < 2 * n; ++i)
    ends[size_t(i)] = {X(vertices[size_t(i)]), Y(vertices[size_t(i)])};

  // A segment met again later, in either direction, is used once.
  const EndIndex index(ends, tol);
  std::vector<bool> marked(size_t(n), true);
  for (std::int32_t i = 0; i < n; ++i) {
    if (!marked[size_t(i)]) continue;
    const EndPoint &s = ends[size_t(2 * i)], &e = ends[size_t(2 * i + 1)];
    std::int32_t found = -1;
    index.NearEnd(2 * i, [&](std::int32_t f) {
      const std::int32_t j = f / 2;
      if (j <= i || (found >= 0 && j >= found)) return false;
      const bool same =
          f % 2 == 0 ? Coincide(ends[size_t(f + 1)], e, tol) && Coincide(ends[size_t(f)], s, tol)
                     : Coincide(ends[size_t(f - 1)], e, tol) && Coincide(ends[size_t(f)], s, tol);
      if (same) found = j;
      return false;
    });
    if (found >= 0) marked[size_t(found)] = false;
  }
  // The segments left (neither met before nor of zero length) move to the
  // front in order; `place` gives each end its number among them.
  std::vector<EndPoint> used;
  used.reserve(ends.size());
  std::vector<std::int32_t> place(ends.size(), -1);
  for (std::int32_t i = 0; i < n; ++i) {
    if (!marked[size_t(i)]) continue;
    if (Coincide(ends[size_t(2 * i)], ends[size_t(2 * i + 1)], tol)) continue;
    place[size_t(2 * i)] = std::int32_t(used.size());
    used.push_back(ends[size_t(2 * i)]);
    place[size_t(2 * i + 1)] = std::int32_t(used.size());
    used.push_back(ends[size_t(2 * i + 1)]);
  }
  const std::int32_t m = std::int32_t(used.size() / 2);
  const std::int32_t endCount = 2 * m;

  // Ends that coincide pair off in index order (the order of the ends left
  // is that of all ends, so the index of all ends serves), an end where a
  // segment arrives with one where a segment leaves when there is one: the
  // segments of a boolean run with the region on their left, and where
  // figures touch at a point, the loops then keep that direction.
  // Each end also learns the point it lies at (the first end there), so that
  // loops meeting themselves at a point can be told.
  std::vector<std::int32_t> link(size_t(endCount), kUnmatched);
  std::vector<std::int32_t> pointOf(size_t(endCount), -1);
  for (std::int32_t e = 0; e < 2 * n; ++e) {
    const std::int32_t pe = place[size_t(e)];
    if (pe < 0) continue;
    if (pointOf[size_t(pe)] < 0) pointOf[size_t(pe)] = pe;
    if (link[size_t(pe)] != kUnmatched) continue;
    std::int32_t best = -1, bestLeaving = -1;
    index.NearEnd(e, [&](std::int32_t f) {
      const std::int32_t pf = place[size_t(f)];
      if (pf <= pe || !Coincide(used[size_t(pe)], used[size_t(pf)], tol)) return false;
      if (pointOf[size_t(pf)] < 0) pointOf[size_t(pf)] = pointOf[size_t(pe)];
      if (link[size_t(pf)] != kUnmatched) return false;
      if (best < 0 || pf < best) best = pf;
      if ((pf ^ pe) & 1 && (bestLeaving < 0 || pf < bestLeaving)) bestLeaving = pf;
      return false;
    });
    if (bestLeaving >= 0) best = bestLeaving;
    if (best >= 0) link[size_t(pe)] = best, link[size_t(best)] = pe;
  }
  std::int32_t loose = 0;
  for (std::int32_t e = 0; e < endCount; ++e) loose += link[size_t(e)] == kUnmatched;
  if (loose > 0) {
    // Open ends are never closed by a straight edge of our own.
    if (!openChainsAllowed || loose % 2 == 1) return kBooleanTraceFailed;
  }

  bool failed = false;
  std::vector<std::int32_t> path, loop;
  std::vector<std::int32_t> onLoop(size_t(endCount), -1);  // place of each point on `loop`
  std::int32_t nextEven = 0;
  while (!failed) {
    std::int32_t start = -1;
    if (loose > 0) {
      for (std::int32_t e = 0; e < endCount; e += 2)
        if (link[size_t(e)] == kUnmatched) {
          start = e;
          --loose;
          break;
        }
    } else {
      for (; nextEven < endCount; nextEven += 2)
        if (link[size_t(nextEven)] >= 0) {
          start = nextEven;
          break;
        }
    }
    if (start < 0) break;
    path.assign(1, start);
    std::int32_t current = start, c = 0;
    do {
      link[size_t(current)] = kWalked;
      const std::int32_t next = current ^ 1;
      c = link[size_t(next)];
      if (c == kUnmatched && openChainsAllowed) {
        path.push_back(next);
        --loose;
        break;
      }
      if (c < 0 || c >= endCount) {
        failed = true;
        break;
      }
      link[size_t(next)] = kWalked;
      path.push_back(c);
      current = c;
    } while (c >= 0 && c != start && std::int32_t(path.size()) <= n);
    if (failed) break;

    auto addFigure = [&](auto first, auto last, bool closed) {
      PolygonShape figure;
      figure.vertices.reserve(size_t(last - first) + 1);
      for (auto it = first; it != last; ++it)
        figure.vertices.push_back(MakeVertex(used[size_t(*it)].x, used[size_t(*it)].y));
      if (closed) figure.vertices.push_back(figure.vertices.front());
      if (figure.VertexCount() > kMaxElementVertices) {
        failed = true;
        return;
      }
      SetSingleFigure(figure);
      if (!result) {
        result = std::move(figure);
      } else if (!AddFigure(*result, figure)) {
        failed = true;  // the traced polyline would pass the element's vertex limit
      }
    };
    if (path.size() < 2 || path.back() != start) {
      addFigure(path.begin(), path.end(), false);
      continue;
    }
    // A closed loop that comes back to a point it passed (figures touching
    // at a corner) is split there into loops that each pass it once.
    loop.clear();
    for (size_t i = 0; i + 1 < path.size() && !failed; ++i) {
      const std::int32_t point = pointOf[size_t(path[i])];
      const std::int32_t at = point >= 0 ? onLoop[size_t(point)] : -1;
      if (at < 0) {
        if (point >= 0) onLoop[size_t(point)] = std::int32_t(loop.size());
        loop.push_back(path[i]);
        continue;
      }
      addFigure(loop.begin() + at, loop.end(), true);
      for (size_t k = size_t(at) + 1; k < loop.size(); ++k)
        if (pointOf[size_t(loop[k])] >= 0) onLoop[size_t(pointOf[size_t(loop[k])])] = -1;
      loop.resize(size_t(at) + 1);
    }
    if (!failed) addFigure(loop.begin(), loop.end(), true);
    for (std::int32_t e : loop)
      if (pointOf[size_t(e)] >= 0) onLoop[size_t(pointOf[size_t(e)])] = -1;
  }
  if (failed) {
    result.reset();
    return kBooleanTraceFailed;
  }
  if (result) {
    if (!ConvertToClosedPolygon(*result))
      result.reset();
    else
      PreparePolylineElement(*result, true);
  }
  return 0;
}

void CancelCollinearOverlaps(SegmentElement& segments) {
  std::vector<Point2DRecord>& v = segments.vertices;
  const std::int32_t n = std::int32_t(v.size() / 2);
  const double tol = EngineTolerance();
  BooleanState& s = Boolean();
  std::vector<bool> processed(size_t(n), false);
  std::vector<std::int32_t> refs;
  for (std::int32_t i = 0; i < n; ++i) {
    if (processed[size_t(i)]) continue;
    const Point2DRecord &a = v[size_t(2 * i)], &b = v[size_t(2 * i + 1)];
    if (SameXY(a, b)) continue;
    s.edgeStart[0] = X(a), s.edgeStart[1] = Y(a);
    s.edgeEnd[0] = X(b), s.edgeEnd[1] = Y(b);
    const double len = std::hypot(X(b) - X(a), Y(b) - Y(a));
    const double c = (X(b) - X(a)) / len, sn = (Y(b) - Y(a)) / len;
    s.edgeFrame[0] = c, s.edgeFrame[1] = -sn, s.edgeFrame[2] = sn, s.edgeFrame[3] = c;
    s.edgeLength = len;
    refs.clear();
    for (std::int32_t j = i; j < n && std::int32_t(refs.size()) < kCollinearRoom; ++j) {
      if (processed[size_t(j)]) continue;
      const Point2DRecord &p = v[size_t(2 * j)], &q = v[size_t(2 * j + 1)];
      if (std::fabs(s.Side(X(p), Y(p))) < tol && std::fabs(s.Side(X(q), Y(q))) < tol) {
        refs.push_back(2 * j);
        refs.push_back(2 * j + 1);
        processed[size_t(j)] = true;
      }
    }
    if (refs.size() <= 2) continue;
    // Ordered along the line (largest first), consecutive vertices pair up
    // again: a stretch covered twice vanishes.
    const bool byX = std::fabs(sn) <= std::fabs(c);
    auto key = [&](std::int32_t r) { return byX ? X(v[size_t(r)]) : Y(v[size_t(r)]); };
    for (size_t x = 0; x < refs.size(); ++x)
      for (size_t y = x + 1; y < refs.size(); ++y)
        if (key(refs[y]) > key(refs[x])) std::swap(v[size_t(refs[x])], v[size_t(refs[y])]);
  }
}

void RetraceElementRegions(std::optional<PolygonShape>& element) {
  if (!element || element->VertexCount() <= 6) return;
  const PolygonShape& shape = *element;
  BooleanNewResult(Boolean().toolHandler);
  for (const FigureSpan& f : shape.figures)
    for (std::int32_t i = f.first; i < f.last; ++i) {
      const double p[2] = {X(shape.Vertex(i)), Y(shape.Vertex(i))};
      const double q[2] = {X(shape.Vertex(i + 1)), Y(shape.Vertex(i + 1))};
      BooleanAddSegment(p, q);
    }
  SegmentElement segments = ConsumeResultElement(BooleanFinishResult());
  CancelCollinearOverlaps(segments);
  std::optional<PolygonShape> result;
  TraceRegions(segments, result, false);
  if (result) std::copy_n(shape.header.begin() + 82, 4, result->header.begin() + 82);
  element = std::move(result);
}
