// Saving and opening a drawing file should grow linearly with the number of
// elements and stay within a small factor of the plain file transfers: the
// whole file read in one read with each element record copied into its own
// block, and the records copied into one buffer written to a new file in the
// same folder and renamed over the target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/file.h"

namespace {

namespace fs = std::filesystem;

// The saved drawings live in a folder of this run's own, removed when the run ends.
struct NativeBenchFolder {
  fs::path path = fs::temp_directory_path() / ("orb_native_file_bench_" + std::to_string(::getpid()));
  NativeBenchFolder() { fs::create_directories(path); }
  ~NativeBenchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path NativeFolder() {
  static const NativeBenchFolder folder;
  return folder.path;
}

tb::Handle MakeNativeLine(TTool& tool, double x) {
  tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = 2;
  ElementVertex(h, 1)->first = x;
  ElementVertex(h, 1)->second = -x;
  ElementVertex(h, 2)->first = x + 1;
  ElementVertex(h, 2)->second = x * 0.5;
  return h;
}

TMainDocument* MakeNativeDrawing(std::int64_t n) {
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  TTool& tool = *d->toolHandler->ToolOfKind(5);
  for (std::int64_t i = 0; i < n; ++i) {
    d->Space(1)->AddElement(MakeNativeLine(tool, double(i)), false, false, false);
  }
  return d;
}

fs::path SavedDrawing(std::int64_t n) {
  const fs::path path = NativeFolder() / ("drawing_" + std::to_string(n) + ".OBX");
  if (!fs::exists(path)) {
    TMainDocument* d = MakeNativeDrawing(n);
    d->GetFile()->Specify(path);
    d->SaveDrawingFile(kSaveCommand);
    d->Free();
  }
  return path;
}

void BM_SaveDrawing(benchmark::State& state) {
  TMainDocument* d = MakeNativeDrawing(state.range(0));
  const fs::path path = NativeFolder() / "save.OBX";
  d->GetFile()->Specify(path);
  for (auto _ : state) d->SaveDrawingFile(kSaveCommand);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  d->Free();
}

void BM_OpenDrawing(benchmark::State& state) {
  const fs::path path = SavedDrawing(state.range(0));
  for (auto _ : state) {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    d->GetFile()->Specify(path);
    d->ReadFromFile(false);
    benchmark::DoNotOptimize(d->Space(1)->list2D->ElementCount());
    state.PauseTiming();
    d->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The records of a saved drawing: the element records in space 1's list.
std::vector<std::vector<std::uint8_t>> Records(std::int64_t n) {
  std::vector<std::vector<std::uint8_t>> records;
  TMainDocument* d = MakeNativeDrawing(n);
  TLayerG& list = *d->Space(1)->list2D;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const tb::Handle h = list.ElementAt(i);
    const auto* p = reinterpret_cast<const std::uint8_t*>(tb::Deref(h));
    records.emplace_back(p, p + tb::GetHandleSize(h));
  }
  d->Free();
  return records;
}

void BM_ReadBaseline(benchmark::State& state) {
  const fs::path path = SavedDrawing(state.range(0));
  const std::size_t recordSize = kElementRecordSize + 2 * kElementVertexSize;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const std::size_t size = fs::file_size(path);
    std::vector<char> bytes(size);
    in.read(bytes.data(), std::streamsize(size));
    std::vector<tb::Handle> handles;
    handles.reserve(std::size_t(state.range(0)));
    // The element records lie one after the other near the start.
    std::size_t at = 2000;
    for (std::int64_t i = 0; i < state.range(0); ++i, at += recordSize + 8) {
      tb::Handle h = tb::NewHandle(std::int32_t(recordSize));
      std::memcpy(tb::Deref(h), bytes.data() + (at % (size - recordSize)), recordSize);
      handles.push_back(h);
    }
    state.PauseTiming();
    for (tb::Handle h : handles) tb::DisposeHandle(h);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteBaseline(benchmark::State& state) {
  const auto records = Records(state.range(0));
  const fs::path target = NativeFolder() / "baseline.OBX";
  for (auto _ : state) {
    std::vector<std::uint8_t> buffer;
    for (const auto& r : records) buffer.insert(buffer.end(), r.begin(), r.end());
    const fs::path temp = NativeFolder() / "baseline.tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
    }
    fs::rename(temp, target);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_SaveDrawing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDrawing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
