// The boolean engine against the reference polygon clipper on seeded random
// operand pairs: stars, shapes with holes and square grids whose squares touch
// and run along each other. Both get the same integer coordinates (below
// 2^30); the engine reads them scaled by a power of two, which is exact.
#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/boolean_engine.h"
#include "geometry/engine_tolerance.h"
#include "shape_helpers.h"

namespace {

using IntRing = std::vector<std::pair<long long, long long>>;
using IntShape = std::vector<IntRing>;  // counter-clockwise outers, clockwise holes

// Multiplying by a power of two changes just the exponent of a double, and integers of this size
// fit its 53 bits, so no digit is lost in either direction.
constexpr double kScale = 1.0 / (1 << 28);  // engine units per integer unit
// One engine unit. A star centre lies at most half of this from the origin on each axis, so
// coordinates stay within 1.5 times 2^28, below 2^30.
constexpr long long kRadius = 1LL << 28;

// Gives a ring that cannot cross itself. Corner i sits at i steps of the circle, moved by at most
// 0.3 of a step, so neighbouring corners stay at least 0.4 of a step apart and their angles keep
// rising. With 8 corners a step is 45 degrees and the smallest gap 18.
IntRing StarRing(std::mt19937& rng, long long cx, long long cy, int count, double rMin, double rMax,
                 bool clockwise) {
  std::uniform_real_distribution<double> radius(rMin, rMax), jitter(-0.3, 0.3);
  IntRing ring;
  for (int i = 0; i < count; ++i) {
    const double angle = 2 * M_PI * (i + jitter(rng)) / count;
    const double r = radius(rng) * double(kRadius);
    // Rounding happens here, once, so the engine and the reference start from identical corners.
    ring.push_back(
        {cx + std::llround(r * std::cos(angle)), cy + std::llround(r * std::sin(angle))});
  }
  // The corners were made counter-clockwise; reversed they describe a hole.
  if (clockwise) std::reverse(ring.begin(), ring.end());
  return ring;
}

// The gaps between squares are one unit across and two down, so shifts by whole units make edges
// meet. With dx = 1 unit a square covers 1 to 3, overlaps the one at 0 to 2 and touches the one at
// 3 to 5; with dy = 2 units it covers 2 to 4 and touches the rows on both sides.
IntShape Grid(long long unit, int rows, int columns, long long dx, long long dy) {
  // Squares of two units on a pitch of three across and four down.
  IntShape shape;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const long long x = 3 * unit * c + dx, y = 4 * unit * r + dy;
      shape.push_back({{x, y}, {x + 2 * unit, y}, {x + 2 * unit, y + 2 * unit}, {x, y + 2 * unit}});
    }
  return shape;
}

// The index picks the kind of pair in turn: two plain stars, a holed star with a plain one, or two
// grids. Indices 0 to 199 give 67, 67 and 66 of them.
std::pair<IntShape, IntShape> RandomPair(std::mt19937& rng, int index) {
  std::uniform_int_distribution<int> corners(8, 300);
  std::uniform_int_distribution<long long> offset(-kRadius / 2, kRadius / 2);
  switch (index % 3) {
    case 0:
      return {{StarRing(rng, 0, 0, corners(rng), 0.5, 1.0, false)},
              {StarRing(rng, offset(rng), offset(rng), corners(rng), 0.5, 1.0, false)}};
    case 1: {
      // The hole must stay inside its outer ring. With 8 corners, neighbours are at most 1.6 steps
      // or 72 degrees apart, so an outer edge comes no nearer to the centre than 0.7 times cos 36
      // degrees, about 0.57, while the hole reaches to 0.45.
      IntShape holed{StarRing(rng, 0, 0, corners(rng), 0.7, 1.0, false),
                     StarRing(rng, 0, 0, corners(rng), 0.2, 0.45, true)};
      IntShape other{StarRing(rng, offset(rng), offset(rng), corners(rng), 0.4, 0.8, false)};
      // For odd indices such as 1 and 7 the holed shape becomes the second operand, so that a
      // difference also has a holed shape to take away.
      if (index % 2) std::swap(holed, other);
      return {holed, other};
    }
    default: {
      std::uniform_int_distribution<int> rows(1, 4), columns(1, 5), shiftX(0, 3), shiftY(0, 2);
      // 2^22 integer units are 1/64 of an engine unit, so the grid lines fall on exact doubles as
      // well.
      const long long unit = 1LL << 22;
      return {Grid(unit, rows(rng), columns(rng), 0, 0),
              Grid(unit, rows(rng), columns(rng), shiftX(rng) * unit, shiftY(rng) * unit)};
    }
  }
}

// Builds the engine's record: the vertices of all rings in one array, and for each ring a span
// that includes its closing repeat.
PolygonShape ToEngine(const IntShape& s) {
  PolygonShape out;
  for (const IntRing& r : s) {
    // Spans are 1-based and inclusive. A first ring of four corners gets 1 to 5, and the next one
    // starts at 6. The numbers are 16-bit, so a shape has to stay below 32,768 vertices.
    const auto first = std::int16_t(out.vertices.size() + 1);
    for (const auto& [x, y] : r)
      out.vertices.push_back(MakeVertex(double(x) * kScale, double(y) * kScale));
    // Copies the stored vertex instead of computing it again, so the figure closes exactly.
    out.vertices.push_back(out.vertices[size_t(first - 1)]);
    out.figures.push_back({first, std::int16_t(out.vertices.size())});
  }
  return out;
}

// Rings go over without a closing repeat, since the paths are added as closed ones. Their
// direction is kept, because the fill rule tells holes by it.
ClipperLib::Paths ToClipper(const IntShape& s) {
  ClipperLib::Paths paths;
  for (const IntRing& r : s) {
    ClipperLib::Path p;
    for (const auto& [x, y] : r) p.push_back({x, y});
    paths.push_back(p);
  }
  return paths;
}

using Ring = std::vector<std::pair<double, double>>;

// The closing vertex dropped, and vertices within one integer unit of the
// line through their neighbours removed until none is left.
struct Simplified {
  // Counted after the clean-up, so that two results which differ just by extra points on straight
  // sides compare equal.
  int outers = 0, holes = 0, vertices = 0;
};

// `rings` may be closed or open: the engine's results repeat their first vertex and the
// reference's do not.
Simplified Simplify(const std::vector<Ring>& rings) {
  Simplified out;
  // Taken by value, as vertices are erased from it.
  for (Ring r : rings) {
    if (r.size() > 1 && r.front() == r.back()) r.pop_back();
    bool removed = true;
    // Removing a vertex gives its neighbours a new line to be measured against, so the passes go
    // on until one removes nothing.
    while (removed && r.size() >= 3) {
      removed = false;
      for (size_t i = 0; i < r.size() && r.size() >= 3; ++i) {
        const auto& p = r[(i + r.size() - 1) % r.size()];
        const auto& q = r[(i + 1) % r.size()];
        const double dx = q.first - p.first, dy = q.second - p.second;
        // Zero when both neighbours are the same point, as at the tip of a spike. There is no line
        // then, and the distance to that point is used instead, so a tip more than one unit out is
        // kept.
        const double len = std::hypot(dx, dy);
        const double d =
            len == 0 ? std::hypot(r[i].first - p.first, r[i].second - p.second)
                     : std::fabs(dx * (r[i].second - p.second) - dy * (r[i].first - p.first)) / len;
        // The reference rounds crossing points to whole units, which moves them by up to √½, about
        // 0.71. One unit covers that. After the erase, i points past the vertex that moved up,
        // which gets its turn in the next pass.
        if (d <= 1.0) {
          r.erase(r.begin() + std::ptrdiff_t(i));
          removed = true;
        }
      }
    }
    // A sliver worn down to fewer than three vertices counts as no figure at all.
    if (r.size() < 3) continue;
    // Twice the signed area by the shoelace sum; just its sign is used, positive for a
    // counter-clockwise ring. A unit square gives 2.
    double area = 0;
    for (size_t i = 0; i < r.size(); ++i) {
      const auto &p = r[i], &q = r[(i + 1) % r.size()];
      area += p.first * q.second - q.first * p.second;
    }
    (area > 0 ? out.outers : out.holes) += 1;
    out.vertices += int(r.size());
  }
  return out;
}

// The common form in which the engine's result and the reference's are compared. Left at its
// defaults it stands for an empty result.
struct Outcome {
  double area = 0;  // in integer units squared
  // How far rounding its new vertices to whole units can have moved the
  // reference's area: each such vertex moved by at most √½ changes the
  // area by at most ½·√½·|next − previous|.
  double roundingBound = 0;
  // Used where the figures are compared directly, by the random pairs.
  Simplified simplified;
  // Used where the rings are first split at the points they touch. The engine's paths still carry
  // their closing repeat here.
  ClipperLib::Paths rings;  // in integer units, rounded
};

// Runs the engine and brings its result back to integer units. The lists are built anew for each
// call, since the engine consumes its operands.
Outcome OursOf(const IntShape& a, const IntShape& b, std::int16_t operation) {
  BooleanResetState({});
  ShapeList list{ToEngine(a), ToEngine(b)};
  Outcome out;
  const std::int16_t made = BooleanOf2DElements(list, 2, operation, true, false);
  EXPECT_EQ(BooleanResultCode(), 0);
  // No shape made is a valid answer, and the zero outcome matches a reference solution without
  // paths.
  if (!made) return out;
  const double unitsPerEngine = 1.0 / kScale;
  std::vector<Ring> rings;
  for (const FigureSpan& f : list[0]->figures) {
    Ring r;
    for (std::int32_t i = f.first; i <= f.last; ++i)
      r.push_back({X(list[0]->Vertex(i)) * unitsPerEngine, Y(list[0]->Vertex(i)) * unitsPerEngine});
    rings.push_back(r);
    ClipperLib::Path path;
    // The engine's crossing points are doubles between whole units and have to be rounded for the
    // clipper's integer paths. The area and the simplified counts are taken from the unrounded
    // values.
    for (const auto& [x, y] : r) path.push_back({std::llround(x), std::llround(y)});
    out.rings.push_back(path);
  }
  // An area scales with the square of the length factor, hence the two multiplications.
  out.area = shapes::ShapeArea(*list[0]) * unitsPerEngine * unitsPerEngine;
  out.simplified = Simplify(rings);
  return out;
}

// Runs the clipper on the same integer rings and works out how far its area may be off.
Outcome ReferenceOf(const IntShape& a, const IntShape& b, ClipperLib::ClipType type) {
  // The corners of both operands, sorted for the binary search below. A solution vertex found
  // among them was not rounded; the others are new crossing points.
  std::vector<std::pair<long long, long long>> inputVertices;
  for (const IntShape* s : {&a, &b})
    for (const IntRing& r : *s) inputVertices.insert(inputVertices.end(), r.begin(), r.end());
  std::sort(inputVertices.begin(), inputVertices.end());
  ClipperLib::Clipper clipper;
  clipper.AddPaths(ToClipper(a), ClipperLib::ptSubject, true);
  clipper.AddPaths(ToClipper(b), ClipperLib::ptClip, true);
  ClipperLib::Paths solution;
  // With the non-zero rule a counter-clockwise outer ring counts +1 and the clockwise hole within
  // it -1, so the hole sums to 0 and stays empty.
  clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  Outcome out;
  out.rings = solution;
  std::vector<Ring> rings;
  for (const ClipperLib::Path& p : solution) {
    // Signed: hole paths are negative and take themselves off the sum.
    out.area += ClipperLib::Area(p);
    for (size_t i = 0; i < p.size(); ++i) {
      if (std::binary_search(inputVertices.begin(), inputVertices.end(),
                             std::pair<long long, long long>{p[i].X, p[i].Y}))
        continue;
      const ClipperLib::IntPoint &prev = p[(i + p.size() - 1) % p.size()],
                                 &next = p[(i + 1) % p.size()];
      // For neighbours 1,000 units apart this adds about 354 square units. The shares of all new
      // vertices are summed, as if each error pointed the same way.
      out.roundingBound +=
          0.5 * std::sqrt(0.5) * std::hypot(double(next.X - prev.X), double(next.Y - prev.Y));
    }
    Ring r;
    for (const ClipperLib::IntPoint& v : p) r.push_back({double(v.X), double(v.Y)});
    rings.push_back(r);
  }
  out.simplified = Simplify(rings);
  return out;
}

// The fixed seed repeats the sequence of the generator. With three operations on each of 200 pairs
// there are 600 comparisons.
TEST(BooleanAgainstReference, SeededRandomPairs) {
  std::mt19937 rng(19);
  const struct {
    std::int16_t ours;
    ClipperLib::ClipType reference;
    const char* name;
  } operations[] = {{kBooleanUnion, ClipperLib::ctUnion, "union"},
                    {kBooleanDifference, ClipperLib::ctDifference, "difference"},
                    {kBooleanIntersection, ClipperLib::ctIntersection, "intersection"}};
  for (int i = 0; i < 200; ++i) {
    const auto [a, b] = RandomPair(rng, i);
    for (const auto& op : operations) {
      SCOPED_TRACE("pair " + std::to_string(i) + " " + op.name);
      const Outcome ours = OursOf(a, b, op.ours);
      const Outcome reference = ReferenceOf(a, b, op.reference);
      // Within 1e-9 relative, widened by what the reference's rounding of
      // crossing points to whole units can account for.
      const double scale = std::max({std::fabs(ours.area), std::fabs(reference.area), 1.0});
      // One squared engine unit is 2^56, about 7.2e16 square integer units, so the relative part
      // allows about 7.2e7 of them for such an area.
      EXPECT_LE(std::fabs(ours.area - reference.area), 1e-9 * scale + reference.roundingBound)
          << ours.area << " against " << reference.area;
      // Equal areas could still hide a figure split in two or a lost corner, so the numbers of
      // boundaries, holes and corners have to agree as well.
      EXPECT_EQ(ours.simplified.outers, reference.simplified.outers);
      EXPECT_EQ(ours.simplified.holes, reference.simplified.holes);
      EXPECT_EQ(ours.simplified.vertices, reference.simplified.vertices);
    }
  }
  // None of the runs before may have left a changed tolerance behind.
  EXPECT_EQ(EngineTolerance(), kDefaultEngineTolerance);
}

}  // namespace

// Operands whose boundaries touch: a vertex on an edge, shared corners,
// collinear stretches, a hole touching its own outer boundary. Coordinates
// are in whole units of 2^24 integer units (1/16 of a drawing unit).
struct TouchingCase {
  const char* name;
  // Outer rings go counter-clockwise and holes clockwise, as in IntShape. The test also swaps the
  // two, so an order is chosen here just for reading.
  IntShape a, b;
};

// Corners are given in small whole numbers: 2 becomes 2 times 2^24 = 2^25 integer units, which the
// engine reads as 1/8.
IntRing UnitRing(std::initializer_list<std::pair<int, int>> corners) {
  IntRing ring;
  for (const auto& [x, y] : corners) ring.push_back({(long long)x << 24, (long long)y << 24});
  return ring;
}

// Counter-clockwise as long as x0 < x1 and y0 < y1; used as a hole it has to go through Clockwise.
IntRing UnitRect(int x0, int y0, int x1, int y1) {
  return UnitRing({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Works on its own copy of the ring, so the caller's stays as it was.
IntRing Clockwise(IntRing r) {
  std::reverse(r.begin(), r.end());
  return r;
}

// The areas are easy to follow by hand. The square has area 16 and the first diamond 8, so their
// difference is four corner triangles of 2 that meet just at points. The triangular hole has area
// 2 and touches the left side at (0, 2); its twin fills it, so the union is 16 and the
// intersection empty.
std::vector<TouchingCase> TouchingCases() {
  const IntRing square = UnitRect(-2, -2, 2, 2);
  return {
      {"diamond with four corners on the square's edges",
       {square},
       {UnitRing({{0, -2}, {2, 0}, {0, 2}, {-2, 0}})}},
      {"diamond with three corners on the square's edges",
       {square},
       {UnitRing({{0, -2}, {2, 0}, {0, 2}, {-1, 0}})}},
      {"corner-touching squares and a square touching both",
       {UnitRect(0, 0, 1, 1), UnitRect(1, 1, 2, 2)},
       {UnitRect(1, 0, 2, 1)}},
      {"corner-touching squares and a square over the touching point",
       {UnitRect(0, 0, 2, 2), UnitRect(2, 2, 4, 4)},
       {UnitRect(1, 1, 3, 3)}},
      {"corner-touching squares and the other diagonal pair",
       {UnitRect(0, 0, 1, 1), UnitRect(1, 1, 2, 2)},
       {UnitRect(1, 0, 2, 1), UnitRect(0, 1, 1, 2)}},
      {"vertex of a triangle on an edge, outside",
       {UnitRect(0, 0, 4, 4)},
       {UnitRing({{2, 4}, {4, 6}, {0, 6}})}},
      {"vertex of a triangle on an edge, inside",
       {UnitRect(0, 0, 4, 4)},
       {UnitRing({{2, 0}, {3, 2}, {1, 2}})}},
      {"triangle inside with two vertices on one edge",
       {UnitRect(0, 0, 4, 4)},
       {UnitRing({{1, 0}, {3, 0}, {2, 2}})}},
      {"squares sharing a corner", {UnitRect(0, 0, 2, 2)}, {UnitRect(2, 2, 4, 4)}},
      {"squares sharing a whole edge", {UnitRect(0, 0, 2, 2)}, {UnitRect(2, 0, 4, 2)}},
      {"collinear overlap of two edges", {UnitRect(0, 0, 2, 2)}, {UnitRect(1, 2, 3, 3)}},
      {"collinear overlap inside one edge", {UnitRect(0, 0, 4, 2)}, {UnitRect(1, 2, 3, 3)}},
      {"square inside sharing two edges", {UnitRect(0, 0, 4, 4)}, {UnitRect(0, 0, 2, 2)}},
      {"equal squares", {UnitRect(0, 0, 2, 2)}, {UnitRect(0, 0, 2, 2)}},
      {"hole touching its outer boundary, square over the touching point",
       {UnitRect(0, 0, 4, 4), Clockwise(UnitRing({{0, 2}, {2, 1}, {2, 3}}))},
       {UnitRect(-1, 1, 1, 3)}},
      {"hole touching its outer boundary, square over the hole",
       {UnitRect(0, 0, 4, 4), Clockwise(UnitRing({{0, 2}, {2, 1}, {2, 3}}))},
       {UnitRect(1, 0, 3, 4)}},
      {"hole touching its outer boundary, the hole's twin",
       {UnitRect(0, 0, 4, 4), Clockwise(UnitRing({{0, 2}, {2, 1}, {2, 3}}))},
       {UnitRing({{0, 2}, {2, 1}, {2, 3}})}},
      {"triangles meeting at a corner that lies on the other operand's edge",
       {UnitRing({{4, 6}, {4, 5}, {5, 5}}), UnitRing({{3, 6}, {3, 5}, {4, 5}})},
       {UnitRing({{6, 2}, {6, 5}, {7, 5}, {7, 6}, {5, 6}, {5, 5}, {4, 5}})}},
      {"cells sharing an edge, square over the shared edge",
       {UnitRect(0, 0, 2, 2), UnitRect(2, 0, 4, 2)},
       {UnitRect(1, 1, 3, 3)}},
      {"two holes touching at a corner, square over them",
       {UnitRect(0, 0, 6, 6), Clockwise(UnitRect(1, 1, 3, 3)), Clockwise(UnitRect(3, 3, 5, 5))},
       {UnitRect(2, 2, 4, 4)}},
  };
}

// Rings that touch one another or themselves can describe one region in
// several ways (a square with a hole touching it at its corners, or one ring
// running round the four corner pieces). The region is brought to one form,
// its rings split wherever they touch, before its figures are counted.
Simplified SplitWhereTouching(const ClipperLib::Paths& rings) {
  ClipperLib::Clipper clipper;
  // Makes the clipper part a ring at any vertex where it touches itself, which it would otherwise
  // leave as one ring.
  clipper.StrictlySimple(true);
  clipper.AddPaths(rings, ClipperLib::ptSubject, true);
  ClipperLib::Paths split;
  // A union of the rings with nothing else keeps the region and changes just the way it is cut
  // into rings.
  clipper.Execute(ClipperLib::ctUnion, split, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  Simplified out;
  // Holes come back with negative area. The vertex count is left at 0, since it is not compared
  // for touching figures.
  for (const ClipperLib::Path& p : split) (ClipperLib::Area(p) > 0 ? out.outers : out.holes) += 1;
  return out;
}

// Each case runs in both orders, because a difference depends on the order and the engine may meet
// the touching points from the other operand's side.
TEST(BooleanAgainstReference, TouchingFigures) {
  const struct {
    std::int16_t ours;
    ClipperLib::ClipType reference;
    const char* name;
  } operations[] = {{kBooleanUnion, ClipperLib::ctUnion, "union"},
                    {kBooleanDifference, ClipperLib::ctDifference, "difference"},
                    {kBooleanIntersection, ClipperLib::ctIntersection, "intersection"}};
  for (const TouchingCase& c : TouchingCases())
    for (const bool swapped : {false, true}) {
      const IntShape& a = swapped ? c.b : c.a;
      const IntShape& b = swapped ? c.a : c.b;
      for (const auto& op : operations) {
        SCOPED_TRACE(std::string(c.name) + (swapped ? " (swapped) " : " ") + op.name);
        const Outcome ours = OursOf(a, b, op.ours);
        const Outcome reference = ReferenceOf(a, b, op.reference);
        const double scale = std::max({std::fabs(ours.area), std::fabs(reference.area), 1.0});
        // No rounding allowance is added, since crossings here fall on whole integer units: the
        // triangular hole meets the line x = 1 at y = 1.5, which is 3 times 2^23.
        EXPECT_LE(std::fabs(ours.area - reference.area), 1e-9 * scale)
            << ours.area << " against " << reference.area;
        // Both results pass through the same splitting, so a different but equally valid choice of
        // rings does not count as a difference.
        const Simplified oursSplit = SplitWhereTouching(ours.rings);
        const Simplified referenceSplit = SplitWhereTouching(reference.rings);
        EXPECT_EQ(oursSplit.outers, referenceSplit.outers);
        EXPECT_EQ(oursSplit.holes, referenceSplit.holes);
      }
    }
}

// Operands made of cells of one lattice, each cell a figure of its own, so
// that an operand's figures share edges and corners, against cells of the
// same size moved by half a cell or not at all: every kind of touch at once.
IntShape LatticeCells(std::mt19937& rng, long long shiftX, long long shiftY) {
  // A cell is 2^25 integer units wide, so the shift of 2^24 used for the second operand is exactly
  // half a cell.
  constexpr long long kCell = 2LL << 24;
  // Of the 25 cells about 11 are taken on average, enough for many neighbours with common edges
  // and corners.
  std::bernoulli_distribution taken(0.45);
  IntShape shape;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column)
      if (taken(rng)) {
        const long long x = column * kCell + shiftX, y = row * kCell + shiftY;
        // Neighbouring cells are not merged: two side by side stay two rings with the same edge
        // run in opposite directions.
        shape.push_back({{x, y}, {x + kCell, y}, {x + kCell, y + kCell}, {x, y + kCell}});
      }
  return shape;
}

TEST(BooleanAgainstReference, SeededLatticeCells) {
  std::mt19937 rng(28);
  std::uniform_int_distribution<int> half(0, 1);
  const struct {
    std::int16_t ours;
    ClipperLib::ClipType reference;
    const char* name;
  } operations[] = {{kBooleanUnion, ClipperLib::ctUnion, "union"},
                    {kBooleanDifference, ClipperLib::ctDifference, "difference"},
                    {kBooleanIntersection, ClipperLib::ctIntersection, "intersection"}};
  for (int i = 0; i < 150; ++i) {
    const IntShape a = LatticeCells(rng, 0, 0);
    // Each axis is shifted on its own. Unshifted cells coincide with or border those of the first
    // operand; half-shifted ones cross them in the middle of their edges.
    const IntShape b = LatticeCells(rng, half(rng) << 24, half(rng) << 24);
    // With no cell taken there is no figure to hand to the engine, so such a pair is left out.
    if (a.empty() || b.empty()) continue;
    for (const auto& op : operations) {
      SCOPED_TRACE("pair " + std::to_string(i) + " " + op.name);
      const Outcome ours = OursOf(a, b, op.ours);
      const Outcome reference = ReferenceOf(a, b, op.reference);
      // Edges lie on multiples of 2^24, so crossings need no rounding and the relative allowance
      // is enough. Just the areas are compared, as cells that touch in many places can be ringed
      // in several ways.
      const double scale = std::max({std::fabs(ours.area), std::fabs(reference.area), 1.0});
      EXPECT_LE(std::fabs(ours.area - reference.area), 1e-9 * scale)
          << ours.area << " against " << reference.area;
    }
  }
}
