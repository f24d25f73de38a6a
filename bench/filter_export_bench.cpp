// Exports through the graphics filters. BM_ExportCgm exports drawings of
// 10,000 and 100,000 five-point polylines on 8 layers through the walker,
// the engine and the CGM module into a file; BM_FilterWalkBaseline walks the same
// lists in layer order reading every vertex; BM_CgmEncodeBaseline encodes
// the same polylines as CGM polyline records into one buffer.
// BM_ExportGif exports a drawing whose raster extent is 2000 × 2000 pixels
// as GIF; BM_RenderBaseline draws the same lists into one offscreen image
// of that size.
//
// Ratios to read from one run: ExportCgm/100000 at most 12 ×
// ExportCgm/10000 and at most 2 × (FilterWalkBaseline/100000 +
// CgmEncodeBaseline/100000); ExportGif at most 3 × RenderBaseline.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "context/drawing_resources.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/filters/filter_dispatch.h"
#include "exchange/filters/filter_import_translator.h"
#include "platform/quickdraw/gworld.h"
#include "platform/resources/resource_manager.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

namespace fs = std::filesystem;

bool NoEscapeKey() { return false; }

void StartFilterExportUnits() {
  static bool started = false;
  if (started) return;
  started = true;
  tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
  InitToolsUnit();
  InitTools2DUnit();
  InitPolylineUnit();
  InitScratchBuffer(&GlobalScratchBuffer());
  InitDrawingTables();
  SetEscapeKeySource(NoEscapeKey);
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// A drawing of n five-point polylines spread over 8 layers, `span` metres
// wide.
TMainDocument* ExportDrawing(std::int64_t n, double span) {
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  gFrontDocument = d;
  TLayerG& list = *d->currentSpace->list2D;
  for (std::int16_t layer = 1; layer <= 8; ++layer) {
    std::int16_t made = layer;
    if (!list.LayerIsDefined(layer)) list.CreateLayer(&made, true);
  }
  TTool* tool = d->toolHandler->FindToolById(kPolylineCommand);
  const double step = span / 300.0;
  for (std::int64_t i = 0; i < n; ++i) {
    list.SetCurrentLayer(std::int16_t(1 + i % 8));
    const double x = double(i % 300) * step, y = double(i / 300 % 300) * step;
    Point2DRecord p[5] = {{x, y, 0},
                          {x + step / 3, y, 0},
                          {x + step / 3, y + step / 3, 0},
                          {x, y + step / 3, 0},
                          {x + step / 6, y + step / 2, 0}};
    const tb::Handle h = BuildElementWithTool(*d->currentSpace, *tool, 5, p, false, false, false);
    d->currentSpace->AddElement(h, false, false, false);
  }
  return d;
}

void BM_ExportCgm(benchmark::State& state) {
  StartFilterExportUnits();
  TMainDocument* d = ExportDrawing(state.range(0), 10.0);
  const fs::path out = fs::temp_directory_path() / "orb-bench-export.cgm";
  for (auto _ : state) {
    if (RunGraphicsFilter(*d, out, false, 6) != 0) state.SkipWithError("export failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  fs::remove(out);
  gFrontDocument = nullptr;
  d->Free();
}
BENCHMARK(BM_ExportCgm)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FilterWalkBaseline(benchmark::State& state) {
  StartFilterExportUnits();
  TMainDocument* d = ExportDrawing(state.range(0), 10.0);
  TLayerG& list = *d->currentSpace->list2D;
  for (auto _ : state) {
    double sum = 0;
    tb::Handle h;
    list.ObjectListBeginLayer(false);
    while (list.ObjectListNextInLayer(&h)) {
      const ElementRecord* e = ElementHeader(h);
      for (std::int32_t i = 1; i <= e->pointCount; ++i) sum += ElementVertex(h, i)->first;
    }
    benchmark::DoNotOptimize(sum);
  }
  gFrontDocument = nullptr;
  d->Free();
}
BENCHMARK(BM_FilterWalkBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CgmEncodeBaseline(benchmark::State& state) {
  StartFilterExportUnits();
  const std::int64_t n = state.range(0);
  std::vector<std::uint8_t> buffer;
  for (auto _ : state) {
    buffer.clear();
    for (std::int64_t i = 0; i < n; ++i) {
      // Long-form header, five points of two 64-bit reals.
      const std::uint16_t header = 4 << 12 | 1 << 5 | 31;
      buffer.push_back(std::uint8_t(header >> 8));
      buffer.push_back(std::uint8_t(header));
      buffer.push_back(0);
      buffer.push_back(80);
      for (int k = 0; k < 10; ++k) {
        double v = double(i + k);
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int s = 56; s >= 0; s -= 8) buffer.push_back(std::uint8_t(bits >> s));
      }
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_CgmEncodeBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 2000 pixels of 1/72 inch are 705.6 mm of paper: at the drawing scale the
// drawing spans that much paper.
double RasterSpan(TMainDocument& d) { return 0.7056 * d.layout->drawingScale; }

void BM_ExportGif(benchmark::State& state) {
  StartFilterExportUnits();
  auto* probe = new TMainDocument();
  probe->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  const double span = RasterSpan(*probe);
  probe->Free();
  TMainDocument* d = ExportDrawing(10000, span);
  const fs::path out = fs::temp_directory_path() / "orb-bench-export.gif";
  for (auto _ : state) {
    if (RunGraphicsFilter(*d, out, false, 8) != 0) state.SkipWithError("export failed");
  }
  fs::remove(out);
  gFrontDocument = nullptr;
  d->Free();
}
BENCHMARK(BM_ExportGif)->Unit(benchmark::kMillisecond);

void BM_RenderBaseline(benchmark::State& state) {
  StartFilterExportUnits();
  auto* probe = new TMainDocument();
  probe->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  const double span = RasterSpan(*probe);
  probe->Free();
  TMainDocument* d = ExportDrawing(10000, span);
  const tb::Rect bounds{0, 0, 2000, 2000};
  for (auto _ : state) {
    tb::GWorldPtr image = nullptr;
    tb::NewGWorld(&image, 32, &bounds, tb::kNoHandle, nullptr, 0);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(image, nullptr);
    d->currentSpace->DrawElementList(bounds);
    tb::SetGWorld(port, device);
    tb::DisposeGWorld(image);
  }
  gFrontDocument = nullptr;
  d->Free();
}
BENCHMARK(BM_RenderBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
