// The DWG codec on the DXF benchmarks' drawings of 10,000 and 100,000
// entities: reading and writing DWG 2000 files (to set beside BM_DxfRead and
// BM_DxfWrite of the same drawings), and a floor for reading: as many
// bit-coded values as the entities hold, decoded from a prepared buffer and
// nothing kept.
//
// Figures (Release, reads timed with the freeing of the drawing; one
// iteration under callgrind, instructions of the timed part):
//   BM_DwgRead    10,000:  33.4 M   100,000: 325.5 M   (9.7x)
//   BM_DxfRead    10,000:  73.9 M   100,000: 741.8 M   (10.0x)
//   BM_DwgWrite   10,000:  59.8 M   100,000: 585.9 M   (9.8x)
//   BM_DwgRead / BM_DxfRead at 100,000: 0.44
// Real time, medians of 3 on an 8-core machine under a load of about 10
// (other builds running), varies from run to run: BM_DwgRead 100,000 /
// 10,000 from 12x to 15x, BM_DwgWrite from 10x to 12x, BM_DwgRead /
// BM_DxfRead at 100,000 from 0.6 to 0.8. The instructions grow with the
// entities; what real time adds at 100,000 is memory: the drawing's
// 100,000 entities of 400 bytes no longer stay in the caches.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "bench/dxf_bench_drawing.h"
#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_writer.h"
#include "platform/cadkit/toolkit.h"

namespace {

using namespace cad;

void Start() {
  static bool started = false;
  if (!started) {
    started = DwgKitInit(ORB_CADKIT_INIT);
    DwgKitSetupReaderA();
    DwgKitSetupReaderB();
  }
}

const Drawing& DrawingOf(int n) {
  static std::map<int, std::unique_ptr<Drawing>> drawings;
  auto& d = drawings[n];
  if (!d) {
    Start();
    d = bench::MakeBenchDrawing(n);
  }
  return *d;
}

const std::string& FileOf(int n) {
  static std::map<int, std::string> files;
  auto& f = files[n];
  if (f.empty()) f = DwgWriteDrawing(DrawingOf(n));
  return f;
}

void BM_DwgRead(benchmark::State& state) {
  const std::string& f = FileOf(static_cast<int>(state.range(0)));
  bench::LoadEach(state, f);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.size()));
}
BENCHMARK(BM_DwgRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DwgWrite(benchmark::State& state) {
  const Drawing& d = DrawingOf(static_cast<int>(state.range(0)));
  bench::KeepFreedMemory();
  for (auto _ : state) {
    std::string out = DwgWriteDrawing(d);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DwgWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The entities' values (a type, a handle and every coordinate and size)
// written as BS, handle and BD values, then read back in the same order.
void BM_BitReadBaseline(benchmark::State& state) {
  const Drawing& d = DrawingOf(static_cast<int>(state.range(0)));
  DwgBitWriter w;
  std::vector<std::uint8_t> kinds;  // 0 BS, 1 handle, 2 BD
  auto bd = [&](double v) {
    w.BD(v);
    kinds.push_back(2);
  };
  auto p3 = [&](const Point3& p) { bd(p.x), bd(p.y), bd(p.z); };
  for (const auto& e : d.blocks[0].entities) {
    w.BS(e.header.type);
    kinds.push_back(0);
    w.H({0, e.header.handle});
    kinds.push_back(1);
    std::visit(
        [&](const auto& body) {
          using T = std::decay_t<decltype(body)>;
          if constexpr (std::is_same_v<T, LineData>) {
            p3(body.start), p3(body.end);
          } else if constexpr (std::is_same_v<T, CircleData>) {
            p3(body.centre), bd(body.radius);
          } else if constexpr (std::is_same_v<T, ArcData>) {
            p3(body.centre), bd(body.radius), bd(body.startAngle), bd(body.endAngle);
          } else if constexpr (std::is_same_v<T, TextData>) {
            p3(body.insertion), bd(body.height);
          } else if constexpr (std::is_same_v<T, LwPolylineData>) {
            for (const auto& v : body.vertices) bd(v.x), bd(v.y);
          }
        },
        e.data);
  }
  const std::string buffer = w.Bytes();
  for (auto _ : state) {
    DwgBitReader r(buffer);
    double sum = 0;
    for (std::uint8_t k : kinds) {
      if (k == 0)
        sum += r.BS();
      else if (k == 1)
        sum += static_cast<double>(r.H().value);
      else
        sum += r.BD();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["values"] = static_cast<double>(kinds.size());
}
BENCHMARK(BM_BitReadBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A release 12 drawing of n layers (and a line on the last), written as an
// R12 DWG file and as an R12 DXF file.
const std::string& R12FileOf(int n, std::int16_t type) {
  static std::map<std::pair<int, std::int16_t>, std::string> files;
  std::string& f = files[{n, type}];
  if (f.empty()) {
    Start();
    auto d = DwgNewDrawing(kVersionAC1009);
    for (int i = 0; i < n; ++i) {
      cad::LayerRecord layer;
      DwgLayerDefaults(*d, layer);
      layer.name = "LAYER" + std::to_string(i);
      layer.colour = static_cast<std::int16_t>(1 + i % 255);
      DwgAddLayer(*d, layer);
    }
    EntityList ms;
    DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms);
    EntityHeader h;
    h.type = kEntLine;
    EntityBody body;
    DwgEntityDefaults(*d, h, body);
    h.layer = d->layers.back().handle;
    std::get<LineData>(body) = {{0, 0, 0}, {1, 1, 0}};
    h.handle = DwgNextHandle(*d);
    DwgEntityListAppend(*d, ms, h, body);
    DwgSaveMemory(*d, type, kVersionAC1009, f);
    DwgFreeDrawing(d);
  }
  return f;
}

// The tables of a release 12 file read in time linear in their records:
// 10 times the layers take about 10 times as long, as in the DXF of the
// same drawing (BM_R12DxfLayers).
void BM_R12DwgLayers(benchmark::State& state) {
  bench::LoadEach(state, R12FileOf(static_cast<int>(state.range(0)), kSaveDwg));
}
BENCHMARK(BM_R12DwgLayers)->Arg(6500)->Arg(65000)->Unit(benchmark::kMillisecond);

void BM_R12DxfLayers(benchmark::State& state) {
  bench::LoadEach(state, R12FileOf(static_cast<int>(state.range(0)), kSaveDxf));
}
BENCHMARK(BM_R12DxfLayers)->Arg(6500)->Arg(65000)->Unit(benchmark::kMillisecond);

}  // namespace
