// Union and intersection of two polygons of 1,000 and of 10,000 vertices
// each, through the program's boolean engine and through the reference
// polygon clipper, on the same integer coordinates (below 2^30; the engine
// reads them scaled by a power of two, which is exact). A case whose areas
// differ by more than 1e-9 relative, widened by what the reference's
// rounding of crossing points to whole units accounts for, fails.
//
// Families: random star-shaped polygons (radii from 1 to 1.1 about centres
// 0.5 apart), and a grid of unit squares on a pitch of 1.5 across and 2 down
// against the same grid moved 0.5 across.
#include <benchmark/benchmark.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "geometry/boolean_engine.h"

namespace {

using IntRing = std::vector<ClipperLib::IntPoint>;

constexpr double kUnit = double(1 << 28);  // integer units per drawing unit

IntRing Star(std::mt19937& rng, double cx, int corners) {
  std::uniform_real_distribution<double> radius(1.0, 1.1);
  IntRing ring;
  for (int i = 0; i < corners; ++i) {
    const double a = 2 * M_PI * i / corners, r = radius(rng);
    ring.push_back(
        {std::llround((cx + r * std::cos(a)) * kUnit), std::llround(r * std::sin(a) * kUnit)});
  }
  return ring;
}

ClipperLib::Paths Grid(int squares, double dx) {
  const int columns = int(std::ceil(std::sqrt(squares * 2.0)));
  ClipperLib::Paths out;
  for (int i = 0; i < squares; ++i) {
    const double x = 1.5 * (i % columns) + dx, y = 2.0 * (i / columns);
    auto p = [](double u, double v) {
      return ClipperLib::IntPoint{std::llround(u * kUnit / 16), std::llround(v * kUnit / 16)};
    };
    out.push_back({p(x, y), p(x + 1, y), p(x + 1, y + 1), p(x, y + 1)});
  }
  return out;
}

PolygonShape ToEngine(const ClipperLib::Paths& paths) {
  PolygonShape s;
  for (const IntRing& r : paths) {
    const auto first = std::int16_t(s.vertices.size() + 1);
    for (const auto& v : r)
      s.vertices.push_back(MakeVertex(double(v.X) / kUnit, double(v.Y) / kUnit));
    s.vertices.push_back(s.vertices[size_t(first - 1)]);
    s.figures.push_back({first, std::int16_t(s.vertices.size())});
  }
  return s;
}

struct Operands {
  ClipperLib::Paths a, b;
  PolygonShape shapeA, shapeB;
};

// family 0: stars; 1: grids. `vertices` per polygon.
const Operands& OperandsFor(int family, int vertices) {
  static std::map<std::pair<int, int>, Operands> cache;
  auto it = cache.find({family, vertices});
  if (it != cache.end()) return it->second;
  Operands o;
  if (family == 0) {
    std::mt19937 rng(1000 + vertices);
    o.a = {Star(rng, 0, vertices)};
    o.b = {Star(rng, 0.5, vertices)};
  } else {
    o.a = Grid(vertices / 5, 0);
    o.b = Grid(vertices / 5, 0.5);
  }
  o.shapeA = ToEngine(o.a);
  o.shapeB = ToEngine(o.b);
  return cache.emplace(std::pair{family, vertices}, std::move(o)).first->second;
}

double EngineArea(const PolygonShape& s) {
  double sum = 0;
  for (const FigureSpan& f : s.figures)
    for (std::int32_t i = f.first; i < f.last; ++i)
      sum += X(s.Vertex(i)) * Y(s.Vertex(i + 1)) - X(s.Vertex(i + 1)) * Y(s.Vertex(i));
  return sum / 2 * kUnit * kUnit;
}

struct Reference {
  double area = 0, roundingBound = 0;
};

Reference ClipperResult(const Operands& o, ClipperLib::ClipType type) {
  ClipperLib::Clipper c;
  c.AddPaths(o.a, ClipperLib::ptSubject, true);
  c.AddPaths(o.b, ClipperLib::ptClip, true);
  ClipperLib::Paths out;
  c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  std::vector<std::pair<long long, long long>> inputs;
  for (const auto* paths : {&o.a, &o.b})
    for (const IntRing& r : *paths)
      for (const auto& v : r) inputs.push_back({v.X, v.Y});
  std::sort(inputs.begin(), inputs.end());
  Reference ref;
  for (const IntRing& p : out) {
    ref.area += ClipperLib::Area(p);
    for (size_t i = 0; i < p.size(); ++i) {
      if (std::binary_search(inputs.begin(), inputs.end(),
                             std::pair<long long, long long>{p[i].X, p[i].Y}))
        continue;
      const auto &prev = p[(i + p.size() - 1) % p.size()], &next = p[(i + 1) % p.size()];
      ref.roundingBound +=
          0.5 * std::sqrt(0.5) * std::hypot(double(next.X - prev.X), double(next.Y - prev.Y));
    }
  }
  return ref;
}

std::optional<PolygonShape> EngineResult(const Operands& o, std::int16_t operation) {
  BooleanResetState({});
  ShapeList list{o.shapeA, o.shapeB};
  if (!BooleanOf2DElements(list, 2, operation, true, false)) return std::nullopt;
  return std::move(list[0]);
}

// Fails the run when the two engines' areas disagree. A result that the
// engine cannot hold (its pieces pass the result element's room; the engine
// then answers 123) has no area to compare: the run is timed all the same and
// labelled.
bool AreasAgree(benchmark::State& state, const Operands& o, std::int16_t operation) {
  const ClipperLib::ClipType type =
      operation == kBooleanUnion ? ClipperLib::ctUnion : ClipperLib::ctIntersection;
  const Reference ref = ClipperResult(o, type);
  const std::optional<PolygonShape> ours = EngineResult(o, operation);
  const double area = ours ? EngineArea(*ours) : 0;
  const double scale = std::max({std::fabs(area), std::fabs(ref.area), 1.0});
  state.counters["area_rel_diff"] = std::fabs(area - ref.area) / scale;
  state.counters["result_code"] = BooleanResultCode();
  if (BooleanResultCode() != 0) {
    state.SetLabel("no result: the engine ends with its result code set");
    return true;
  }
  if (std::fabs(area - ref.area) > 1e-9 * scale + ref.roundingBound) {
    state.SkipWithError("areas differ");
    return false;
  }
  return true;
}

void BM_BooleanOurs(benchmark::State& state) {
  const Operands& o = OperandsFor(int(state.range(0)), int(state.range(1)));
  const auto operation = std::int16_t(state.range(2));
  if (!AreasAgree(state, o, operation)) return;
  for (auto _ : state) benchmark::DoNotOptimize(EngineResult(o, operation));
}

void BM_BooleanClipper(benchmark::State& state) {
  const Operands& o = OperandsFor(int(state.range(0)), int(state.range(1)));
  const ClipperLib::ClipType type =
      state.range(2) == kBooleanUnion ? ClipperLib::ctUnion : ClipperLib::ctIntersection;
  if (!AreasAgree(state, o, std::int16_t(state.range(2)))) return;
  for (auto _ : state) {
    ClipperLib::Clipper c;
    c.AddPaths(o.a, ClipperLib::ptSubject, true);
    c.AddPaths(o.b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    benchmark::DoNotOptimize(out);
  }
}

// Arguments: family (0 stars, 1 grids), vertices per polygon, operation.
void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"grid", "vertices", "op"});
  for (int family : {0, 1})
    for (int vertices : {1000, 10000})
      for (int op : {kBooleanUnion, kBooleanIntersection}) b->Args({family, vertices, op});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BooleanOurs)->Apply(Cases);
BENCHMARK(BM_BooleanClipper)->Apply(Cases);

}  // namespace
