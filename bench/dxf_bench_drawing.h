// The drawing both DXF benchmarks write and read: n entities on 8 layers,
// 40 % lines, 20 % five-vertex lightweight polylines, 15 % circles, 15 %
// arcs and 10 % texts, each given a fresh handle as the export gives them.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/cadkit/toolkit.h"

namespace bench {

using namespace cad;

inline std::unique_ptr<Drawing> MakeBenchDrawing(int n) {
  auto d = DwgNewDrawing(kVersionAC1015);
  std::vector<Handle> layers;
  for (int i = 0; i < 8; ++i) {
    cad::LayerRecord l;
    DwgLayerDefaults(*d, l);
    l.name = "LAYER" + std::to_string(i);
    l.colour = static_cast<std::int16_t>(i + 1);
    DwgAddLayer(*d, l);
    layers.push_back(d->LayerByName(l.name)->handle);
  }
  EntityList ms;
  DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms);
  for (int i = 0; i < n; ++i) {
    const int k = i % 20;
    EntityHeader h;
    const std::int16_t lw = d->lwPolylineType;
    const std::int16_t line = kEntLine, circle = kEntCircle, arc = kEntArc, text = kEntText;
    h.type = k < 8 ? line : k < 12 ? lw : k < 15 ? circle : k < 18 ? arc : text;
    EntityBody b;
    DwgEntityDefaults(*d, h, b);
    h.layer = layers[static_cast<std::size_t>(i % 8)];
    const double x = i * 0.37, y = i * 0.11;
    if (auto* l = std::get_if<LineData>(&b)) *l = {{x, y, 0}, {x + 3, y + 1, 0}};
    if (auto* p = std::get_if<LwPolylineData>(&b))
      for (int v = 0; v < 5; ++v)
        p->vertices.push_back({x + v, y + (v % 2), 0, 0, v == 2 ? 0.5 : 0});
    if (auto* c = std::get_if<CircleData>(&b)) *c = {{x, y, 0}, 1.25};
    if (auto* a = std::get_if<ArcData>(&b)) *a = {{x, y, 0}, 2.5, 0.5, 2.0};
    if (auto* t = std::get_if<TextData>(&b)) {
      t->insertion = {x, y, 0};
      t->height = 0.25;
      t->text = "Label " + std::to_string(i);
    }
    h.handle = DwgNextHandle(*d);
    DwgEntityListAppend(*d, ms, h, b);
  }
  return d;
}

// Makes the allocator keep freed memory, so that both sizes of a benchmark
// run on memory the process already has (a small drawing otherwise reuses
// its predecessor's pages while a large one gets fresh pages from the
// system each time, which measures the system's page clearing, not the
// code timed).
inline void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Reads the file at each iteration and frees the drawing read, both in the
// timing: what opening a drawing and closing it again costs.
inline void LoadEach(benchmark::State& state, const std::string& f) {
  KeepFreedMemory();
  for (auto _ : state) {
    auto d = DwgLoadMemory(f);
    if (!d) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(d.get());
    d.reset();
  }
}

}  // namespace bench
