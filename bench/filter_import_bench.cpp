// Imports through the graphics filters. BM_ImportCgm imports binary CGM
// files of 10,000 and 100,000 five-point polylines through the engine and
// the CGM module into a new drawing; BM_CgmDecodeBaseline runs the same
// files through the module, the engine and the driver with no translator
// (the records are decoded and dispatched, nothing is built);
// BM_CgmBuildBaseline builds the same polylines from prepared points.
// BM_ImportCellArray translates one 2000 × 2000 cell array of 24-bit cells
// into a picture element; BM_PixelCopyBaseline converts the same cells into
// a 32-bit pixel buffer in one loop.
//
// Ratios to read from one run: ImportCgm/100000 at most 12 × ImportCgm/10000
// and at most 2 × (CgmDecodeBaseline/100000 + CgmBuildBaseline/100000);
// ImportCellArray at most 3 × PixelCopyBaseline.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/filters/filter_dispatch.h"
#include "exchange/filters/filter_driver.h"
#include "exchange/filters/filter_engine_runs.h"
#include "exchange/filters/filter_import_translator.h"
#include "platform/resources/resource_manager.h"
#include "tools/tool_flags.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

namespace fs = std::filesystem;

bool NoEscapeOnImport() { return false; }

void StartFilterImportUnits() {
  static bool started = false;
  if (started) return;
  started = true;
  tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
  InitToolsUnit();
  InitTools2DUnit();
  InitPolylineUnit();
  SetEscapeKeySource(NoEscapeOnImport);
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

TMainDocument* NewImportDocument() {
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  return d;
}

// Polyline i: five points from (x, y).
std::array<std::int16_t, 10> PolylinePoints(int i) {
  const auto x = std::int16_t(i % 300 * 100), y = std::int16_t(i / 300 % 300 * 100);
  return {x,
          y,
          std::int16_t(x + 40),
          y,
          std::int16_t(x + 40),
          std::int16_t(y + 40),
          x,
          std::int16_t(y + 40),
          std::int16_t(x + 20),
          std::int16_t(y + 60)};
}

const fs::path& CgmOf(int n) {
  static std::map<int, fs::path> files;
  fs::path& path = files[n];
  if (!path.empty()) return path;
  std::vector<std::uint8_t> out;
  auto word = [&](std::uint16_t w) {
    out.push_back(std::uint8_t(w >> 8));
    out.push_back(std::uint8_t(w));
  };
  auto element = [&](int cls, int code, const std::vector<std::int16_t>& ints) {
    word(std::uint16_t(cls << 12 | code << 5 | int(ints.size() * 2)));
    for (std::int16_t v : ints) word(std::uint16_t(v));
  };
  element(0, 1, {});
  element(0, 3, {});
  element(2, 6, {0, 0, 32000, 32000});
  element(0, 4, {});
  for (int i = 0; i < n; ++i) {
    const auto p = PolylinePoints(i);
    element(4, 1, std::vector<std::int16_t>(p.begin(), p.end()));
  }
  element(0, 5, {});
  element(0, 2, {});
  path = fs::temp_directory_path() / ("orb_filter_bench_" + std::to_string(n) + ".cgm");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return path;
}

// The elements an import made: a picture without layers comes in as one
// group (of groups, past a group's size), whose members are counted.
std::int64_t ImportedCount(TLayerG& list) {
  std::int64_t n = 0;
  auto count = [&](auto& self, tb::Handle h) -> void {
    TTool* tool = ToolOfElement(h);
    if (!tool || !tool->IsGroup()) {
      ++n;
      return;
    }
    for (std::int32_t m = 1; m <= GroupMemberCount(h); ++m) self(self, GroupMember(h, m));
  };
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) count(count, list.ElementAt(i));
  return n;
}

void BM_ImportCgm(benchmark::State& state) {
  StartFilterImportUnits();
  const fs::path& path = CgmOf(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    TMainDocument* d = NewImportDocument();
    state.ResumeTiming();
    const std::int16_t status = RunGraphicsFilter(*d, path, true, 6);
    state.PauseTiming();
    if (status != 0) state.SkipWithError("import failed");
    state.counters["elements"] = double(ImportedCount(*d->currentSpace->list2D));
    d->Free();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportCgm)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CgmDecodeBaseline(benchmark::State& state) {
  StartFilterImportUnits();
  const fs::path& path = CgmOf(int(state.range(0)));
  const std::string filter = (fs::path(ORB_FILTER_DIR) / "imCGM2.flt").string();
  FilterAppInfo app{};
  app.size = 36;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ImportThroughFilterEngine(app, filter, path.string()));
  }
}
BENCHMARK(BM_CgmDecodeBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CgmBuildBaseline(benchmark::State& state) {
  StartFilterImportUnits();
  const int n = int(state.range(0));
  std::vector<std::array<Point2DRecord, 5>> prepared(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto p = PolylinePoints(i);
    for (int k = 0; k < 5; ++k)
      prepared[std::size_t(i)][std::size_t(k)] = {p[2 * k + 1] * 1.0, p[2 * k] * 1.0, 0};
  }
  gNonInteractiveBuild = 1;
  for (auto _ : state) {
    state.PauseTiming();
    TMainDocument* d = NewImportDocument();
    TLayerHandler& store = *d->currentSpace;
    TTool& tool = *store.toolHandler->FindToolById(kPolylineCommand);
    state.ResumeTiming();
    for (auto& points : prepared) {
      std::array<Point2DRecord, 5> copy = points;
      BuildElementWithTool(store, tool, 5, copy.data(), true, true, false);
    }
    state.PauseTiming();
    state.counters["elements"] = store.list2D->ElementCount();
    d->Free();
    state.ResumeTiming();
  }
  gNonInteractiveBuild = 0;
}
BENCHMARK(BM_CgmBuildBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

constexpr std::int32_t kSide = 2000;

// The cells: rows of 2000 × 3 bytes (a multiple of four already).
const std::vector<std::uint8_t>& Cells() {
  static std::vector<std::uint8_t> cells = [] {
    std::vector<std::uint8_t> c(std::size_t(kSide) * kSide * 3);
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = std::uint8_t(i * 7 + i / 6000);
    return c;
  }();
  return cells;
}

void BM_ImportCellArray(benchmark::State& state) {
  StartFilterImportUnits();
  // The record: header, P, Q, R, nx, ny, precision, 2 bytes, cells.
  std::vector<std::uint8_t> record(16 + 86);
  auto put = [&](std::size_t at, const void* p, std::size_t n) {
    std::memcpy(record.data() + at, p, n);
  };
  const std::uint32_t id = 4 * 256 + 9;
  const std::uint32_t length = std::uint32_t(86 + Cells().size());
  put(0, &id, 4);
  put(4, &length, 4);
  const double corners[3][2] = {{0, kSide}, {kSide, 0}, {kSide, kSide}};
  for (int k = 0; k < 3; ++k) put(16 + 24 * std::size_t(k), corners[k], 16);
  const std::int32_t counts[3] = {kSide, kSide, 24};
  put(16 + 72, counts, 12);
  record.insert(record.end(), Cells().begin(), Cells().end());
  for (auto _ : state) {
    state.PauseTiming();
    TMainDocument* d = NewImportDocument();
    {
      FilterImportTranslator translator(d);
      const FilterElementView view(record.data());
      state.ResumeTiming();
      translator.TranslatePrimitiveStep(view);
      state.PauseTiming();
      if (translator.created != 1) state.SkipWithError("no picture");
    }
    d->Free();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportCellArray)->Unit(benchmark::kMillisecond);

void BM_PixelCopyBaseline(benchmark::State& state) {
  const std::vector<std::uint8_t>& cells = Cells();
  std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide);
  for (auto _ : state) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const std::uint8_t* c = cells.data() + 3 * i;
      pixels[i] = std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_PixelCopyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
