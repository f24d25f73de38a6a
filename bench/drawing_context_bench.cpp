// The drawing context against the bare toolbox: 100,000 segments of 5 to 60
// pixels at random places on a 1920 x 1080 32-bit offscreen world, drawn as
// an element draws them (pen record, point list, polyline with heads) with a
// solid and a dashed pen, and with bare MoveTo/LineTo.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/attribute_table.h"
#include "core/scratch_buffer.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "context/drawing_context.h"

namespace {

// Draws one fixed set of segments by two routes into the same kind of offscreen world, so that
// their rates can be compared. BenchContext makes the world the current port and gives its
// TVQuickDraw small in-memory attribute tables. DrawAsElements then applies a pen, fills a point
// list and draws it for each segment, while the bare route calls the toolbox directly. The
// segments are made once and shared by the runs; the context is made anew for each.
constexpr int kSegments = 100000;

template <class Entry>
class BenchTable : public TAttributeTableAccess {
 public:
  std::vector<Entry> entries;
  std::int16_t CountEntries() override { return static_cast<std::int16_t>(entries.size()); }
  void GetEntry(std::int16_t index, void* buffer) override {
    // Entry numbers start at 1, and one out of range reads entry 1: with two line types, 0 and 3
    // both give the first. The table must therefore hold at least one entry.
    if (index < 1 || index > CountEntries()) index = 1;
    *static_cast<Entry*>(buffer) = entries[static_cast<std::size_t>(index - 1)];
  }
};

struct Segment {
  double ha, va, hb, vb;
};

const std::vector<Segment>& Segments() {
  // Built on the first call and then reused; the fixed seed gives each benchmark the same
  // segments.
  static const std::vector<Segment> segments = [] {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> x(0, 1920), y(0, 1080), len(5, 60),
        angle(0, 6.283185307179586);
    std::vector<Segment> s;
    s.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) {
      const double h = x(rng), v = y(rng), l = len(rng), a = angle(rng);
      // The end point is not held inside the world: from h = 1900, a length of 50 at angle 0 ends
      // at 1950, 30 pixels past the right edge.
      s.push_back({h, v, h + l * std::cos(a), v + l * std::sin(a)});
    }
    return s;
  }();
  return segments;
}

class BenchContext {
 public:
  BenchContext() {
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    // The order is top, left, bottom, right, so this is 1080 high and 1920 wide.
    const tb::Rect r{0, 0, 1080, 1920};
    tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0);
    // The current port and device must be read before SetGWorld replaces them, since the
    // destructor puts them back.
    tb::GetGWorld(&saved_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    weights_.entries = {{1}};
    LineTypeEntry solid{}, dashed{};
    dashed.count = 2;
    dashed.lengths[0] = 10;
    dashed.lengths[1] = 5;
    // The order matters: the benchmarks pass line type 1 for solid and 2 for dashed.
    types_.entries = {solid, dashed};
    heads_.entries = {{1, 0, 0, 4, 6}};
    qd.SetAttributeHandlers(nullptr, nullptr, &heads_, &types_, &weights_);
    qd.SetClipRect(r);
  }
  ~BenchContext() {
    // The old port comes back first, so that the world is no longer current when it is disposed
    // of.
    tb::SetGWorld(saved_, savedDevice_);
    tb::DisposeGWorld(world_);
  }
  TVQuickDraw qd;

 private:
  BenchTable<LineWeightEntry> weights_;
  BenchTable<LineTypeEntry> types_;
  BenchTable<LineHeadEntry> heads_;
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr saved_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

void DrawAsElements(benchmark::State& state, std::int16_t lineType) {
  BenchContext context;
  const auto& segments = Segments();
  const PenRecord pen{1, lineType, 0, 0, 0};
  for (auto _ : state) {
    for (const Segment& s : segments) {
      context.qd.ApplyPenRecord(pen);
      // The scope sits inside the loop so that each segment starts a fresh list; the
      // AddPointToList calls name no list and rely on this one being open.
      PointListScope list;
      AddPointToList(s.ha, s.va);
      AddPointToList(s.hb, s.vb);
      PointListBounds();
      context.qd.DrawPolylineWithHeads(list.get(), 0);
    }
  }
  // Ten passes in two seconds, for example, read as 500,000 segments per second.
  state.counters["segments/s"] =
      benchmark::Counter(double(kSegments) * state.iterations(), benchmark::Counter::kIsRate);
}

// (a) 1-pixel solid pen through the context.
void BM_ContextSegmentsSolid(benchmark::State& state) { DrawAsElements(state, 1); }
// (c) the same with 10/5-pixel dashes.
void BM_ContextSegmentsDashed(benchmark::State& state) { DrawAsElements(state, 2); }

// (b) bare toolbox lines at pen 1 x 1.
void BM_BareToolboxSegments(benchmark::State& state) {
  BenchContext context;
  const auto& segments = Segments();
  // The pen belongs to the current port, so this has to follow the making of the context.
  tb::PenNormal();
  for (auto _ : state) {
    for (const Segment& s : segments) {
      // Adding 0.5 and taking the floor rounds to the nearest pixel on both sides of zero: 10.5
      // gives 11 and -2.6 gives -3, where a bare cast would give 10 and -2.
      tb::MoveTo(static_cast<std::int16_t>(std::floor(s.ha + 0.5)),
                 static_cast<std::int16_t>(std::floor(s.va + 0.5)));
      tb::LineTo(static_cast<std::int16_t>(std::floor(s.hb + 0.5)),
                 static_cast<std::int16_t>(std::floor(s.vb + 0.5)));
    }
  }
  state.counters["segments/s"] =
      benchmark::Counter(double(kSegments) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ContextSegmentsSolid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareToolboxSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContextSegmentsDashed)->Unit(benchmark::kMillisecond);

}  // namespace
