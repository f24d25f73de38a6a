// The point-in-polygon test on closed outlines of 1,000 and 10,000 vertices,
// and a body pick in a group of 1,000 and 10,000 lines. Both walk their
// edges or members once, so the 10k runs should cost at most 12 times the
// 1k runs; the polygon test allocates nothing (a test checks it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "document/element_kind.h"
#include "document/group_tool.h"
#include "document/main_document.h"
#include "document/pick_record.h"
#include "editing/editing_unit.h"
#include "geometry/polygon_crossings.h"
#include "tools/tool_protocol.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

// A star of n vertices around the origin, closed (the first repeated).
std::vector<Point2DRecord> Star(std::int64_t n) {
  std::vector<Point2DRecord> v;
  for (std::int64_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * double(i) / double(n);
    const double r = i % 2 ? 1.0 : 0.8;
    v.push_back(Point2DRecord{r * std::cos(a), r * std::sin(a), 0});
  }
  v.push_back(v.front());
  return v;
}

void BM_PointInElementPolygon(benchmark::State& state) {
  const std::vector<Point2DRecord> star = Star(state.range(0));
  const std::int32_t n = std::int32_t(star.size());
  std::int64_t inside = 0;
  for (auto _ : state) {
    for (int k = 0; k < 16; ++k) {
      const double p[2] = {-0.9 + 0.11 * k, 0.05};
      inside += PointInElementPolygon(p, star.data(), n) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(inside);
  state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_PointInElementPolygon)->Arg(1000)->Arg(10000);

struct LineGroup {
  TMainDocument* document = nullptr;
  tb::Handle group;
  TTool* tool = nullptr;

  explicit LineGroup(std::int64_t count) {
    InitToolsUnit();
    InitTools2DUnit();
    InitEditingUnit();
    InitPolylineUnit();
    document = new TMainDocument();
    document->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TToolHandler& h = *document->toolHandler;
    TTool& line = *h.ToolOfKind(4);
    group = h.NewGroupElement(std::int32_t(count));
    SetGroupType(group, kGroupOf2D);
    // Short lines on a grid, one world unit apart.
    const std::int64_t side = std::int64_t(std::ceil(std::sqrt(double(count))));
    for (std::int64_t i = 0; i < count; ++i) {
      const double x = double(i % side), y = double(i / side);
      const ToolPoint p[2] = {{x, y}, {x + 0.5, y + 0.5}};
      SetGroupMember(group, std::int32_t(i + 1), PerformToolWithPoints(line, 2, p));
      ElementHeader(group)->pointCount = std::int16_t(i + 1);
    }
    tool = ToolOfElement(group);
    tool->ComputeElementBounds(group);
  }
  ~LineGroup() {
    tool->DisposeElement(&group);
    document->Free();
    ReleaseToolsUnit();
  }
  LineGroup(const LineGroup&) = delete;
  LineGroup& operator=(const LineGroup&) = delete;
};

void BM_PickInGroup(benchmark::State& state) {
  LineGroup g(state.range(0));
  PickRecord r;
  std::int64_t hits = 0;
  for (auto _ : state) {
    ClearPickRecord(r);
    r.mode = kPickPoint;
    r.pass = kElementPass;
    r.pickPoint[0] = 3.25, r.pickPoint[1] = 3.25;
    r.pickDistance = 0.05;
    r.pickRect = {3.2, 3.2, 3.3, 3.3};
    tb::Handle h = g.group;
    hits += g.tool->PickElement(&h, r) ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PickInGroup)->Arg(1000)->Arg(10000);

}  // namespace
