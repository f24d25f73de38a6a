// Output of a large drawing: 100,000 two-vertex lines and 1,000 circles over
// an A4-sized area at scale 1:1, exported, printed and written as raster
// EPS, each against the rendering alone of the same pixels.
//
//   BM_ExportPNG300     picture export at 300 dpi: tiles, spooled picture,
//                       PNG conversion band by band
//   BM_RedrawSameSize   the same drawing drawn once into one offscreen of
//                       the export's pixel size
//   BM_PrintPagePdf300  one A4 page at 300 dpi into the PDF sink
//   BM_RenderPage300    the same page rendered into its bands, not encoded
//   BM_RasterEPS150     the raster EPS at 150 dpi
//   BM_RenderPage150    the EPS extent at 150 dpi rendered into the same
//                       bands, not encoded
//
// Ratios to read from one run: ExportPNG300 / RedrawSameSize at most 3,
// PrintPagePdf300 / RenderPage300 at most 2, RasterEPS150 / RenderPage150 at
// most 3. The counter peak_rss_MB is the process's peak resident memory:
// run one benchmark alone (--benchmark_filter) to read its own peak; the
// exports never hold their whole image (62 MB at 300 dpi).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>

#include "bench/screen_view.h"
#include "context/drawing_context.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/output_render.h"
#include "exchange/picture_export.h"
#include "exchange/raster_eps.h"
#include "platform/framework/file.h"
#include "platform/framework/print_record.h"
#include "platform/printing/pdf_page_sink.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"
#include "views/drawing_print_handler.h"

namespace {

namespace fs = std::filesystem;

constexpr double kAreaDown = 0.28;    // metres
constexpr double kAreaAcross = 0.19;  // the A4 page's printable area

double PeakRssMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

class PrintingView : public OutputLayOutView {
 public:
  PrintPageSource* PagePrintHandler() override { return handler; }
  PrintPageSource* handler = nullptr;
};

class OutputScene {
 public:
  OutputScene() {
    // The raster EPS copies its prolog from the compiled resources.
    tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    InitToolsUnit();
    InitTools2DUnit();
    InitPolylineUnit();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    SetEscapeKeySource(bench::NoEscape);
    document_ = new TMainDocument();
    document_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    document_->layout->drawingScale = 1.0;
    document_->layout->gridShown = 0;
    TLayerHandler* store = document_->Space(1);
    TTool* line = document_->toolHandler->ToolOfKind(4);
    TTool* circle = document_->toolHandler->ToolOfKind(15);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> down(0, kAreaDown), across(0, kAreaAcross);
    std::uniform_real_distribution<double> step(-0.01, 0.01);
    for (int i = 0; i < 100000; ++i) {
      tb::Handle h = tb::NewHandleClear(line->ElementHandleSize(2));
      line->InitElementStyle(h);
      ElementHeader(h)->pointCount = 2;
      const double v = down(random), a = across(random);
      *ElementVertex(h, 1) = Point2DRecord{v, a, 0};
      *ElementVertex(h, 2) = Point2DRecord{v + step(random), a + step(random), 0};
      line->ComputeElementBounds(h);
      store->AddElement(h, false, false, false);
    }
    for (int i = 0; i < 1000; ++i) {
      tb::Handle h = tb::NewHandleClear(circle->ElementHandleSize(2));
      circle->InitElementStyle(h);
      ElementHeader(h)->pointCount = 2;
      const double v = down(random), a = across(random);
      *ElementVertex(h, 1) = Point2DRecord{v, a, 0};
      *ElementVertex(h, 2) = Point2DRecord{v + 0.005, a, 0};
      circle->ComputeElementBounds(h);
      store->AddElement(h, false, false, false);
    }
    handler_ = CreateViewPrintHandler(document_, nullptr);
    view_.handler = handler_;
    document_->layout->view = &view_;
    document_->toolHandler->pagePoint[0] = kAreaDown / 2;
    document_->toolHandler->pagePoint[1] = kAreaAcross / 2;
    fw::PrintRecordLayout r = fw::ReadPrintRecord(handler_->GetPrintRecord());
    r.resolutionH = r.resolutionV = 300;
    fw::WritePrintRecord(handler_->GetPrintRecord(), r);
    folder_ = fs::temp_directory_path() / ("orb-output-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  ~OutputScene() {
    document_->layout->view = nullptr;
    handler_->Free();
    document_->Free();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  TMainDocument& Document() { return *document_; }
  TMyStdPrintHandler& Handler() { return *handler_; }
  const fs::path& Folder() const { return folder_; }

  // Every band of the page area's first page at `dpi`, rendered, nothing
  // encoded.
  void RenderPage(std::int16_t dpi) {
    fw::PrintRecordLayout r = fw::ReadPrintRecord(handler_->GetPrintRecord());
    r.resolutionH = r.resolutionV = dpi;
    fw::WritePrintRecord(handler_->GetPrintRecord(), r);
    document_->currentSpace->ComputePageArea(&view_);
    std::int32_t w = 0, h = 0;
    handler_->GetPrintableArea(&w, &h);
    const std::int32_t rows = std::int32_t(std::min<std::int64_t>(h, prt::kBandBytes / (w * 4)));
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    for (std::int32_t top = 0; top < h; top += rows) {
      const tb::Rect band{std::int16_t(top), 0, std::int16_t(std::min(h, top + rows)),
                          std::int16_t(w)};
      tb::GWorldPtr world = nullptr;
      tb::NewGWorld(&world, 32, &band, tb::kNoHandle, nullptr, 0);
      tb::SetGWorld(world, nullptr);
      tb::EraseRect(&band);
      handler_->DrawPageBand(1, band);
      tb::SetGWorld(port, device);
      tb::DisposeGWorld(world);
    }
  }

 private:
  TMainDocument* document_ = nullptr;
  TMyStdPrintHandler* handler_ = nullptr;
  PrintingView view_;
  fs::path folder_;
};

// Drawn once before any benchmark times it: whichever benchmark ran first
// would otherwise also pay the drawing's one-time set-up on its first draw.
OutputScene& TheOutputScene() {
  static OutputScene& scene = []() -> OutputScene& {
    static OutputScene warmed;
    warmed.RenderPage(300);
    return warmed;
  }();
  return scene;
}

void BM_ExportPNG300(benchmark::State& state) {
  OutputScene& scene = TheOutputScene();
  for (auto _ : state) {
    PictureExportRecord record;
    InitPictureExport(record, scene.Document(), nullptr, kExportPngKind);
    record.resolution = 300;
    auto t0 = std::chrono::steady_clock::now();
    RenderDocumentToImage(record);
    auto t1 = std::chrono::steady_clock::now();
    state.counters["render_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    fs::path temporary;
    tb::FSpGetFullPath(tb::ToFSSpec(record.temporaryFile), &temporary);
    ExportPictureAsFormat(temporary, scene.Folder() / "export.png", 7);
    state.counters["convert_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
    state.counters["pict_MB"] = double(fs::file_size(temporary)) / 1e6;
    fs::remove(temporary);
  }
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_ExportPNG300)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RedrawSameSize(benchmark::State& state) {
  OutputScene& scene = TheOutputScene();
  for (auto _ : state) {
    ExportRenderScope scope(scene.Document(), OutputBounds(scene.Document(), true), 300, 1.0);
    OutputBand whole(scope, scope.PixelRect());
    benchmark::DoNotOptimize(whole.Error());
  }
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_RedrawSameSize)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrintPagePdf300(benchmark::State& state) {
  OutputScene& scene = TheOutputScene();
  for (auto _ : state) {
    fw::PrintRecordLayout r = fw::ReadPrintRecord(scene.Handler().GetPrintRecord());
    r.resolutionH = r.resolutionV = 300;
    fw::WritePrintRecord(scene.Handler().GetPrintRecord(), r);
    scene.Document().currentSpace->ComputePageArea(scene.Document().layout->view);
    prt::PrintPagesToPdf(scene.Handler(), scene.Folder() / "page.pdf", 1, 1);
  }
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_PrintPagePdf300)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RenderPage300(benchmark::State& state) {
  OutputScene& scene = TheOutputScene();
  for (auto _ : state) scene.RenderPage(300);
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_RenderPage300)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RasterEPS150(benchmark::State& state) {
  OutputScene& scene = TheOutputScene();
  for (auto _ : state) {
    TExportRasterEPS exchange;
    exchange.boundDocument = &scene.Document();
    exchange.resolution = 150;
    exchange.title = "bench.eps";
    auto* file = new fw::TFile();
    file->Specify(scene.Folder() / "bench.eps");
    file->OpenFile(fw::FilePermission::kReadWrite);
    std::int64_t bytes = 0;
    WriteRasterEPS(exchange, true, file, &bytes);
    file->CloseFile();
    file->Free();
    state.counters["MB"] = double(bytes) / 1e6;
  }
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_RasterEPS150)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RenderPage150(benchmark::State& state) {
  OutputScene& scene = TheOutputScene();
  for (auto _ : state) {
    ExportRenderScope scope(scene.Document(), OutputBounds(scene.Document(), true), 150, 1.0);
    tb::Rect pixels = scope.PixelRect();
    tb::InsetRect(&pixels, -4, -4);
    const std::int32_t bands = EPSBandCount(pixels, OutputBandMemory());
    const std::int32_t h = pixels.bottom - pixels.top;
    tb::Rect band = pixels;
    for (std::int32_t b = 1; b <= bands; ++b) {
      band.bottom = std::int16_t(band.top + EPSBandRows(h, bands, b));
      tb::Rect grown = band;
      tb::InsetRect(&grown, -4, -4);
      OutputBand image(scope, grown);
      benchmark::DoNotOptimize(image.Error());
      band.top = band.bottom;
    }
  }
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_RenderPage150)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
