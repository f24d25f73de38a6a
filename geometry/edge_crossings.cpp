#include "geometry/edge_crossings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/byte_flips.h"
#include "geometry/engine_tolerance.h"

namespace {

constexpr std::int32_t kEdgesPerLeaf = 8;

RealRect UniteBoxes(const RealRect& a, const RealRect& b) {
  return {std::min(a.minFirst, b.minFirst), std::min(a.minSecond, b.minSecond),
          std::max(a.maxFirst, b.maxFirst), std::max(a.maxSecond, b.maxSecond)};
}

// A balanced tree over items [begin, end) whose leaves hold up to `perLeaf`
// items; a node's children follow it in depth-first order.
template <typename LeafBox>
std::int32_t BuildTree(std::vector<ShapeLineIndex::Node>& nodes, std::int32_t begin,
                       std::int32_t end, std::int32_t perLeaf, const LeafBox& leafBox) {
  const std::int32_t at = std::int32_t(nodes.size());
  nodes.push_back({{}, begin, end});
  if (end - begin <= perLeaf) {
    nodes[size_t(at)].box = leafBox(begin, end);
    return at;
  }
  const std::int32_t mid = begin + (end - begin) / 2;
  const std::int32_t left = BuildTree(nodes, begin, mid, perLeaf, leafBox);
  const std::int32_t right = BuildTree(nodes, mid, end, perLeaf, leafBox);
  nodes[size_t(at)].left = left;
  nodes[size_t(at)].right = right;
  nodes[size_t(at)].box = UniteBoxes(nodes[size_t(left)].box, nodes[size_t(right)].box);
  return at;
}

// Box tests against the current edge's line, with the margins of one edge
// worked out once: `scale` bounds every coordinate the tests meet.
struct LineBoxTest {
  const BooleanState& s;
  double q;       // the on-line tolerance
  double margin;  // q and the rounding of the vertices' side values
  double reach;   // how far ties between positions reach, with rounding

  // The edge's box grown by the reach and the margin. A figure whose box
  // misses it meets the line, if at all, only wholly before or wholly beyond
  // the edge (a figure around the edge, or reaching both sides of it, has a
  // box holding the edge), so it is skipped for the same reason as in Skips.
  RealRect near;

  LineBoxTest(const BooleanState& state, double onLine, double scale)
      : s(state),
        q(onLine),
        margin(onLine + 16 * DBL_EPSILON * scale),
        reach(4 * std::max(EngineTolerance(), onLine) + 16 * DBL_EPSILON * scale) {
    const double g = reach + margin;
    near = {std::min(s.edgeStart[0], s.edgeEnd[0]) - g, std::min(s.edgeStart[1], s.edgeEnd[1]) - g,
            std::max(s.edgeStart[0], s.edgeEnd[0]) + g, std::max(s.edgeStart[1], s.edgeEnd[1]) + g};
  }

  // True when every point of the box lies farther than q from the line, all
  // on one side (no boundary edge inside it makes an event), or when the box
  // lies wholly before or beyond the edge along its line, farther than any
  // tie between positions reaches. Such a figure crosses each of the lines
  // ClassifyCrossings reads an even number of times, all before or all after
  // the edge: leaving its events out changes no interval on the edge.
  // The smallest and largest position along the line over the box.
  void AlongRange(const RealRect& box, double& lo, double& hi) const {
    const double c = s.Cos(), sn = s.Sin();
    const double x0 = box.minFirst - s.edgeStart[0], x1 = box.maxFirst - s.edgeStart[0];
    const double y0 = box.minSecond - s.edgeStart[1], y1 = box.maxSecond - s.edgeStart[1];
    lo = std::min(c * x0, c * x1) + std::min(sn * y0, sn * y1);
    hi = std::max(c * x0, c * x1) + std::max(sn * y0, sn * y1);
  }

  // The box lies wholly beyond the edge's end (or before its start), farther
  // than any tie between positions reaches.
  bool Past(const RealRect& box, bool beyond) const {
    double lo, hi;
    AlongRange(box, lo, hi);
    return beyond ? lo > s.edgeLength + reach : hi < -reach;
  }

  bool Skips(const RealRect& box, bool besideCounts) const {
    const double c = s.Cos(), sn = s.Sin();
    const double x0 = box.minFirst - s.edgeStart[0], x1 = box.maxFirst - s.edgeStart[0];
    const double y0 = box.minSecond - s.edgeStart[1], y1 = box.maxSecond - s.edgeStart[1];
    // side = c·y − sn·x and along = c·x + sn·y are linear: their extremes
    // over the box come from the ends of each range.
    const double sideLo = std::min(c * y0, c * y1) - std::max(sn * x0, sn * x1);
    const double sideHi = std::max(c * y0, c * y1) - std::min(sn * x0, sn * x1);
    if (sideLo > margin || sideHi < -margin) return true;
    if (!besideCounts) return false;
    const double alongLo = std::min(c * x0, c * x1) + std::min(sn * y0, sn * y1);
    const double alongHi = std::max(c * x0, c * x1) + std::max(sn * y0, sn * y1);
    return alongHi < -reach || alongLo > s.edgeLength + reach;
  }
};

std::int32_t ListRoom() { return std::min(CrossingCapacity(), HalfBufferRecordRoom()); }

// The on-line tolerance of the current edge, 0.01 × PrecisionScaleOfSegment.
// The scale grows with the length in steps, so a length between two that
// gave the same scale gives it too; working it out costs more than the rest
// of a short list.
double OnLineTolerance() {
  const BooleanState& s = Boolean();
  static double q = 0, shortest = 1, longest = 0;  // one thread
  const double length = std::hypot(s.edgeEnd[0] - s.edgeStart[0], s.edgeEnd[1] - s.edgeStart[1]);
  if (shortest <= length && length <= longest) return q;
  const double scale = 0.01 * PrecisionScaleOfSegment(s.edgeStart, s.edgeEnd);
  if (!(length > 0) || !std::isfinite(length)) return scale;
  if (scale == q) {
    shortest = std::min(shortest, length), longest = std::max(longest, length);
  } else {
    q = scale, shortest = longest = length;
  }
  return q;
}

// The largest coordinate the box tests of the current edge against the shape
// meet.
double TestScale(const ShapeLineIndex& other) {
  const BooleanState& s = Boolean();
  const RealRect& all = other.Bounds();
  return std::max({std::fabs(all.minFirst), std::fabs(all.maxFirst), std::fabs(all.minSecond),
                   std::fabs(all.maxSecond), std::fabs(s.edgeStart[0]), std::fabs(s.edgeStart[1]),
                   s.edgeLength});
}

// Sorted positions taken in pairs as intervals; empty ones left out.
void PairUp(std::vector<double>& positions, std::vector<double>& intervals) {
  std::sort(positions.begin(), positions.end());
  intervals.clear();
  for (size_t i = 0; i + 1 < positions.size(); i += 2)
    if (positions[i] < positions[i + 1]) {
      if (!intervals.empty() && intervals.back() >= positions[i])
        intervals.back() = positions[i + 1];  // abutting: one interval
      else
        intervals.push_back(positions[i]), intervals.push_back(positions[i + 1]);
    }
}

// The union (or the intersection) of two interval lists.
void CombineIntervals(const std::vector<double>& a, const std::vector<double>& b, bool unite,
                      std::vector<double>& out) {
  out.clear();
  size_t i = 0, j = 0;
  if (unite) {
    while (i < a.size() || j < b.size()) {
      const std::vector<double>& from = j >= b.size() || (i < a.size() && a[i] <= b[j]) ? a : b;
      size_t& k = &from == &a ? i : j;
      const double lo = from[k], hi = from[k + 1];
      k += 2;
      if (!out.empty() && out.back() >= lo)
        out.back() = std::max(out.back(), hi);
      else
        out.push_back(lo), out.push_back(hi);
    }
    return;
  }
  while (i < a.size() && j < b.size()) {
    const double lo = std::max(a[i], b[j]), hi = std::min(a[i + 1], b[j + 1]);
    if (lo < hi) out.push_back(lo), out.push_back(hi);
    if (a[i + 1] < b[j + 1])
      i += 2;
    else
      j += 2;
  }
}

}  // namespace

ShapeLineIndex::ShapeLineIndex(const PolygonShape& shape)
    : shape_(shape), bounds_(ShapeBounds(shape)) {
  const std::int32_t n = shape.VertexCount();
  nodes_.reserve(size_t(n / kEdgesPerLeaf) * 2 + shape.figures.size() + 1);
  for (const FigureSpan& f : shape.figures) {
    // Only closed figures of at least four vertices have a boundary to cross.
    if (f.first < 1 || f.last > n || f.Count() < 4) continue;
    if (!SameXY(shape.Vertex(f.first), shape.Vertex(f.last))) continue;
    FigureTree tree;
    tree.first = f.first;
    tree.last = f.last;
    tree.root = BuildTree(
        nodes_, f.first, f.last, kEdgesPerLeaf,
        [&](std::int32_t b, std::int32_t e) { return VertexBounds(&shape.Vertex(b), e - b + 1); });
    figures_.push_back(tree);
    figureBoxes_.push_back(nodes_[size_t(tree.root)].box);
  }
  grid_ = std::make_unique<BoxGrid>(figureBoxes_);
}

bool CollectEdgeCrossings(const ShapeLineIndex& other, std::vector<BooleanCrossingRecord>& list) {
  const BooleanState& s = Boolean();
  const PolygonShape& shape = other.Shape();
  const double q = OnLineTolerance();
  const size_t room = size_t(ListRoom());
  const LineBoxTest test(s, q, TestScale(other));
  bool full = false;

  auto figureEvents = [&](const ShapeLineIndex::FigureTree& fig) {
    const size_t mark = list.size();
    // Whether some vertex lies strictly within q of the line or the boundary
    // passes through it: the figure then has vertices on both sides of the
    // band and is examined for certain.
    bool certain = false;
    auto edges = [&](std::int32_t begin, std::int32_t end) {
      for (std::int32_t i = begin; i < end && !full; ++i) {
        const Point2DRecord& a = shape.Vertex(i);
        const Point2DRecord& b = shape.Vertex(i + 1);
        const double sa = s.Side(X(a), Y(a)), sb = s.Side(X(b), Y(b));
        if (std::fabs(sa) > q && std::fabs(sb) > q && (sa < 0) == (sb < 0)) continue;
        const bool onA = std::fabs(sa) <= q, onB = std::fabs(sb) <= q;
        BooleanCrossingRecord r;
        if (onA && onB) {
          r.kind = kCrossingOverlap;
        } else if (onA || onB) {
          r.kind = kCrossingTouch;
          r.side = (onA ? sb : sa) >= 0 ? kSideLeft : kSideRight;
        } else {
          r.kind = kCrossingProper;
          certain = true;
        }
        if ((onA && std::fabs(sa) < q) || (onB && std::fabs(sb) < q)) certain = true;
        if (list.size() >= room) {
          full = true;
          return;
        }
        double t = 0.5;
        if (!(onA && onB)) t = std::clamp(sa / (sa - sb), 0.0, 1.0);
        const double alongA = s.Along(X(a), Y(a)), alongB = s.Along(X(b), Y(b));
        if (onA == onB)
          r.position = alongA + t * (alongB - alongA);
        else
          r.position = onA ? alongA : alongB;
        list.push_back(r);
      }
    };
    // Only the parity of the crossings on one side of the edge matters to
    // the stretches on it: the edges lying wholly on the side where the
    // figure reaches farther are left out, and a crossing of each moved line
    // (see ClassifyCrossings) left odd stands for them just past the reach.
    double figureLo, figureHi;
    test.AlongRange(other.Nodes()[size_t(fig.root)].box, figureLo, figureHi);
    const bool pruneBeyond = figureHi - s.edgeLength >= -figureLo;
    bool pruned = false;
    auto walk = [&](auto&& self, std::int32_t at) -> void {
      const ShapeLineIndex::Node& node = other.Nodes()[size_t(at)];
      if (full || test.Skips(node.box, false)) return;
      if (test.Past(node.box, pruneBeyond)) {
        pruned = true;
        return;
      }
      if (node.left < 0) {
        edges(node.begin, node.end);
        return;
      }
      self(self, node.left);
      self(self, node.right);
    };
    walk(walk, fig.root);
    if (full) return;
    if (!certain && list.size() > mark) {
      // Only vertices lying exactly q from the line made events: the figure
      // counts only when it has a vertex below q and one above −q.
      bool below = false, above = false;
      for (std::int32_t i = fig.first; i <= fig.last; ++i) {
        const double side = s.Side(X(shape.Vertex(i)), Y(shape.Vertex(i)));
        below = below || side < q;
        above = above || side > -q;
      }
      if (!(below && above)) {
        list.resize(mark);
        return;
      }
    }
    if (!pruned) return;
    bool leftOdd = false, rightOdd = false;
    for (size_t i = mark; i < list.size(); ++i) {
      const BooleanCrossingRecord& r = list[i];
      leftOdd ^= r.kind == kCrossingProper || (r.kind == kCrossingTouch && r.side == kSideLeft);
      rightOdd ^= r.kind == kCrossingProper || (r.kind == kCrossingTouch && r.side == kSideRight);
    }
    if (!leftOdd && !rightOdd) return;
    if (list.size() >= room) {
      full = true;
      return;
    }
    BooleanCrossingRecord r;
    r.position = pruneBeyond ? s.edgeLength + 2 * test.reach : -2 * test.reach;
    r.kind = leftOdd && rightOdd ? kCrossingProper : kCrossingTouch;
    r.side = leftOdd && rightOdd ? 0 : leftOdd ? kSideLeft : kSideRight;
    list.push_back(r);
  };

  // The figures near the line, then their events in table order.
  static std::vector<std::int32_t> near;  // kept between calls: one thread, no reentry
  near.clear();
  other.ForEachFigureMeeting(test.near, [&](std::int32_t f) {
    if (!test.Skips(other.FigureBoxes()[size_t(f)], true)) near.push_back(f);
  });
  std::sort(near.begin(), near.end());
  for (std::int32_t f : near) {
    if (full) break;
    figureEvents(other.Figures()[size_t(f)]);
  }
  return !full;
}

void RemoveOwnInteriorStretches(const ShapeLineIndex& own, std::int32_t figureFirst,
                                bool keepOutside, std::vector<double>& b) {
  const BooleanState& s = Boolean();
  const PolygonShape& shape = own.Shape();
  const double q = OnLineTolerance();
  const LineBoxTest test(s, q, TestScale(own));
  static std::vector<std::pair<double, double>> runs;  // one thread, no reentry
  runs.clear();
  own.ForEachFigureMeeting(test.near, [&](std::int32_t f) {
    const ShapeLineIndex::FigureTree& fig = own.Figures()[size_t(f)];
    if (fig.first == figureFirst) return;
    auto walk = [&](auto&& self, std::int32_t at) -> void {
      const ShapeLineIndex::Node& node = own.Nodes()[size_t(at)];
      if (test.Skips(node.box, true)) return;
      if (node.left >= 0) {
        self(self, node.left);
        self(self, node.right);
        return;
      }
      for (std::int32_t i = node.begin; i < node.end; ++i) {
        const Point2DRecord &a = shape.Vertex(i), &b = shape.Vertex(i + 1);
        if (std::fabs(s.Side(X(a), Y(a))) > q || std::fabs(s.Side(X(b), Y(b))) > q) continue;
        // Running against the edge: the shape lies on the edge's other side
        // as well.
        const double from = s.Along(X(a), Y(a)), to = s.Along(X(b), Y(b));
        const double lo = std::max(to, 0.0), hi = std::min(from, s.edgeLength);
        if (to < from && lo < hi) runs.push_back({lo, hi});
      }
    };
    walk(walk, fig.root);
  });
  if (runs.empty()) return;
  std::sort(runs.begin(), runs.end());
  static std::vector<double> stretches, merged;
  stretches.clear();
  for (const auto& [lo, hi] : runs) {
    if (!stretches.empty() && stretches.back() >= lo)
      stretches.back() = std::max(stretches.back(), hi);
    else
      stretches.push_back(lo), stretches.push_back(hi);
  }
  if (keepOutside) {
    CombineIntervals(b, stretches, true, merged);
  } else {
    // b less the stretches.
    merged.clear();
    size_t j = 0;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
      double lo = b[i];
      const double hi = b[i + 1];
      while (j + 1 < stretches.size() && stretches[j + 1] <= lo) j += 2;
      for (size_t k = j; k + 1 < stretches.size() && stretches[k] < hi; k += 2) {
        if (stretches[k] > lo) merged.push_back(lo), merged.push_back(stretches[k]);
        lo = std::max(lo, stretches[k + 1]);
      }
      if (lo < hi) merged.push_back(lo), merged.push_back(hi);
    }
  }
  b.assign(merged.begin(), merged.end());
}

// The events are read against the line moved an infinitesimal step to its
// left and to its right. A point of the boundary on the line lies below the
// first and above the second, so a touch whose other end lies on the left
// crosses only the line moved left, one on the right only the line moved
// right, and a stretch along the line crosses neither; a proper crossing
// crosses both. Each moved line meets every closed figure in an even number
// of crossings, whatever the figures' vertices on the line and wherever
// figures touch one another, so its crossings in order pair up into the
// stretches inside the shape. Inside the shape on both moved lines is inside
// on the line; inside on one only is a stretch along the boundary with the
// shape on that side, which counts when that side's flag is set.
void ClassifyCrossings(bool leftSideCounts, bool rightSideCounts, bool keepOutside,
                       std::int16_t operation, std::vector<BooleanCrossingRecord>& a) {
  (void)keepOutside, (void)operation;
  if (a.size() < 2) {
    a.clear();
    return;
  }
  // Kept between calls: one thread, no reentry.
  static std::vector<double> left, right, leftInside, rightInside, inside;
  left.clear(), right.clear();
  for (const BooleanCrossingRecord& r : a) {
    if (r.kind == kCrossingProper || (r.kind == kCrossingTouch && r.side == kSideLeft))
      left.push_back(r.position);
    if (r.kind == kCrossingProper || (r.kind == kCrossingTouch && r.side == kSideRight))
      right.push_back(r.position);
  }
  PairUp(left, leftInside);
  PairUp(right, rightInside);
  if (leftSideCounts && rightSideCounts)
    CombineIntervals(leftInside, rightInside, true, inside);
  else if (!leftSideCounts && !rightSideCounts)
    CombineIntervals(leftInside, rightInside, false, inside);
  else
    inside = leftSideCounts ? leftInside : rightInside;
  a.resize(inside.size());
  for (size_t i = 0; i < inside.size(); ++i) a[i] = {inside[i], 0, kCrossingProper, 0, 1};
}

bool MergeIntervals(const double* clip, std::vector<BooleanCrossingRecord>& a,
                    std::vector<double>& b) {
  const BooleanState& s = Boolean();
  const double tol = EngineTolerance();
  const double len = s.edgeLength;
  const size_t room = size_t(ListRoom());
  const bool emptyAtEntry = b.empty();
  // Intersecting takes each pair against the intervals as they were at entry
  // and unites the parts, so that a shape meeting the line in several
  // stretches keeps all of them.
  static std::vector<double> entry, intersected;  // kept between calls: one thread
  intersected.clear();
  if (s.intervalMode == kIntervalIntersect) entry.assign(b.begin(), b.end());

  auto inPair = [](const std::vector<double>& list, auto&& test) {
    for (size_t k = 0; k + 1 < list.size(); k += 2)
      if (test(list[k], list[k + 1])) return true;
    return false;
  };

  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    double lo = a[i].position, hi = a[i + 1].position;
    if (clip && clip[0] < hi && lo < clip[1]) {
      hi = std::min(hi, clip[1]);
      lo = std::max(lo, clip[0]);
      a[i].position = lo;
      a[i + 1].position = hi;
    }
    if (!(hi - lo > tol && hi - tol > 0 && lo + tol < len)) continue;
    bool takeLo = true, takeHi = true;
    if (!emptyAtEntry) {
      switch (s.intervalMode) {
        case kIntervalUnite:
          takeLo = !inPair(b, [&](double p, double r) { return p < lo && lo <= r; });
          takeHi = !inPair(b, [&](double p, double r) { return p <= hi && hi < r; });
          std::erase_if(b, [&](double v) { return lo <= v && v <= hi; });
          break;
        case kIntervalSubtract:
          takeLo = inPair(b, [&](double p, double r) { return p < lo && lo <= r; });
          takeHi = inPair(b, [&](double p, double r) { return p <= hi && hi < r; });
          std::erase_if(b, [&](double v) { return lo <= v && v <= hi; });
          break;
        default: {
          takeLo = inPair(entry, [&](double p, double r) { return p <= lo && lo < r; });
          takeHi = inPair(entry, [&](double p, double r) { return p < hi && hi <= r; });
          for (double v : entry)
            if (lo < v && v < hi) intersected.push_back(v);
          if (takeLo) intersected.push_back(lo);
          if (takeHi) intersected.push_back(hi);
          continue;
        }
      }
    }
    if (b.size() + size_t(takeLo) + size_t(takeHi) > room) return false;
    if (takeLo) b.push_back(lo);
    if (takeHi) b.push_back(hi);
    std::sort(b.begin(), b.end());
  }
  if (!emptyAtEntry && s.intervalMode == kIntervalIntersect) {
    if (intersected.size() > room) return false;
    std::sort(intersected.begin(), intersected.end());
    b.assign(intersected.begin(), intersected.end());
  }
  // Gaps no wider than the tolerance close.
  if (b.size() > 3) {
    static std::vector<double> closed;  // kept between calls: one thread
    closed.clear();
    closed.push_back(b[0]);
    for (size_t k = 1; k + 1 < b.size(); k += 2) {
      if (b[k + 1] - b[k] <= tol) continue;
      closed.push_back(b[k]);
      closed.push_back(b[k + 1]);
    }
    closed.push_back(b.back());
    b.assign(closed.begin(), closed.end());
  }
  return true;
}

void EmitEdgePiece(double t0, double t1) {
  if (t0 == t1) return;
  const BooleanState& s = Boolean();
  // The edge's own ends are emitted exactly, so that pieces meet the
  // vertices of the shapes bit for bit.
  auto at = [&](double t, double out[2]) {
    if (t == 0) {
      out[0] = s.edgeStart[0], out[1] = s.edgeStart[1];
    } else if (t == s.edgeLength) {
      out[0] = s.edgeEnd[0], out[1] = s.edgeEnd[1];
    } else {
      out[0] = s.edgeStart[0] + t * s.Cos();
      out[1] = s.edgeStart[1] + t * s.Sin();
    }
  };
  double p[2], q[2];
  at(t0, p);
  at(t1, q);
  if (s.reversePieces)
    BooleanAddSegment(q, p);
  else
    BooleanAddSegment(p, q);
}

void EmitOutsidePieces(const std::vector<double>& b) {
  const double tol = EngineTolerance();
  const double len = Boolean().edgeLength;
  if (b.empty()) {
    EmitEdgePiece(0, len);
    return;
  }
  if (b[0] - tol > 0) EmitEdgePiece(0, b[0]);
  for (size_t k = 1; k + 1 < b.size(); k += 2) EmitEdgePiece(b[k], b[k + 1]);
  if (len > b.back() + tol) EmitEdgePiece(b.back(), len);
}

void EmitInsidePieces(const std::vector<double>& b) {
  const double len = Boolean().edgeLength;
  for (size_t k = 0; k + 1 < b.size(); k += 2) {
    if (b[k + 1] > 0 && b[k] < len) EmitEdgePiece(std::max(b[k], 0.0), std::min(b[k + 1], len));
  }
}

void SetTieFlags(std::int16_t operation, std::int32_t k, std::int32_t j, bool& rightSideCounts,
                 bool& leftSideCounts, bool& keepOutside, std::int16_t& intervalMode) {
  switch (operation) {
    case kBooleanUnion:
      leftSideCounts = j < k, rightSideCounts = true, keepOutside = true;
      intervalMode = kIntervalUnite;
      break;
    case kBooleanDifference:
      leftSideCounts = k < j, rightSideCounts = !(k == 1 || j == 1), keepOutside = k == 1;
      intervalMode = kIntervalUnite;
      break;
    case kBooleanIntersection:
      leftSideCounts = k == 1, rightSideCounts = false, keepOutside = false;
      intervalMode = kIntervalIntersect;
      break;
    default:
      leftSideCounts = false, rightSideCounts = false, keepOutside = true;
      intervalMode = kIntervalUnite;
      break;
  }
}
