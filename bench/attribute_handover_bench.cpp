// Handing attribute entries over from the scratch document to a drawing for
// 10,000 and 100,000 incoming two-point lines that use 40 user entries of
// the scratch tables (colours, line weights, line heads, line types,
// hatches and element classes; the lines use all but the classes). The
// receiving drawing holds three entries of its own in each numbered table,
// so every used entry gets a new number. Each run puts the receiving
// tables and the elements' numbers back first (untimed). The baseline
// duplicates every element once.
//
// Ratios to read from one run: HandOverAttributeTables/100000 at most 12
// times HandOverAttributeTables/10000, and at most 4 times
// BM_CopyElementsBaseline/100000.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/document_binding.h"
#include "attributes/hatchs_handler.h"
#include "document/attribute_handover.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/main_document.h"
#include "platform/resources/resource_manager.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

constexpr std::int16_t kPerTable = 7;

struct HandOverDrawing {
  tb::ResFileRef resources = tb::kNoResFile;
  TMainDocument* scratch = nullptr;
  TMainDocument* receiving = nullptr;
  std::vector<tb::Handle> elements;

  explicit HandOverDrawing(std::int64_t count) {
    resources =
        tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    InstallDocumentAttributeTables();
    InitToolsUnit();
    InitTools2DUnit();
    InitPolylineUnit();
    scratch = NewDocument();
    receiving = NewDocument();
    SetScratchDrawingDocument(scratch);
    TAttributeTables& s = *DocumentAttributeTables(*scratch);
    // 40 user entries: seven each of colours, weights, heads, line types
    // and hatches, five classes.
    for (std::int16_t i = 0; i < kPerTable; ++i) {
      const tb::RGBColor c{std::uint16_t(1000 + i), 3, 3};
      s.Colours().AddEntry(&c);
      const float w = 0.5f + 0.01f * float(i);
      s.LineWeights().AddEntry(&w);
      std::vector<std::uint8_t> head = s.LineHeads().EntryBuffer();
      s.LineHeads().GetEntry(2, head.data());
      head[head.size() - 1] = std::uint8_t(100 + i);
      s.LineHeads().AddEntry(head.data());
      std::vector<std::uint8_t> type = s.LineTypes().EntryBuffer();
      s.LineTypes().GetEntry(2, type.data());
      type[type.size() - 1] = std::uint8_t(100 + i);
      s.LineTypes().AddEntry(type.data());
      HatchEntry hatch;
      s.Hatches().GetEntry(2, &hatch);
      hatch.families[0].angle = 10.0f + float(i);
      s.Hatches().AddEntry(&hatch);
    }
    for (std::int16_t i = 0; i < 5; ++i) {
      std::vector<std::uint8_t> cls = s.ElementClasses().EntryBuffer();
      s.ElementClasses().GetEntry(1, cls.data());
      cls[1] = std::uint8_t('a' + i);
      s.ElementClasses().AddEntry(cls.data());
    }
    TTool& line = *scratch->toolHandler->ToolOfKind(2);
    elements.reserve(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
      const double x = double(i % 1000), y = double(i / 1000);
      const ToolPoint p[2] = {{x, y}, {x + 0.5, y + 0.5}};
      tb::Handle h = NewPolylineElement(line, p, 2);
      ElementRecord& e = *ElementHeader(h);
      const auto k = std::int16_t(i % kPerTable);
      e.penColour = tb::RGBColor{std::uint16_t(1000 + k), 3, 3};
      e.pen.lineWeight = std::int16_t(9 + k);
      e.pen.startHead = std::int16_t(9 + k);
      e.pen.lineType = std::int16_t(9 + k);
      e.fillPattern = std::int16_t(kHatchFillBase + 16 + k);
      elements.push_back(h);
    }
  }
  // The receiving drawing's own entries, and the elements' scratch numbers.
  void Reset() {
    TAttributeTables& r = *DocumentAttributeTables(*receiving);
    r.ClearUserAttributeEntries();
    for (std::int16_t i = 0; i < 3; ++i) {
      const float w = 2.5f + 0.01f * float(i);
      r.LineWeights().AddEntry(&w);
      std::vector<std::uint8_t> head = r.LineHeads().EntryBuffer();
      r.LineHeads().GetEntry(3, head.data());
      head[head.size() - 1] = std::uint8_t(200 + i);
      r.LineHeads().AddEntry(head.data());
      std::vector<std::uint8_t> type = r.LineTypes().EntryBuffer();
      r.LineTypes().GetEntry(3, type.data());
      type[type.size() - 1] = std::uint8_t(200 + i);
      r.LineTypes().AddEntry(type.data());
      HatchEntry hatch;
      r.Hatches().GetEntry(3, &hatch);
      hatch.families[0].angle = 70.0f + float(i);
      r.Hatches().AddEntry(&hatch);
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
      ElementRecord& e = *ElementHeader(elements[i]);
      const auto k = std::int16_t(i % kPerTable);
      e.pen.lineWeight = std::int16_t(9 + k);
      e.pen.startHead = std::int16_t(9 + k);
      e.pen.lineType = std::int16_t(9 + k);
      e.fillPattern = std::int16_t(kHatchFillBase + 16 + k);
    }
  }
  ~HandOverDrawing() {
    for (tb::Handle h : elements) ToolOfElement(h)->DisposeElement(&h);
    SetScratchDrawingDocument(nullptr);
    scratch->Free();
    receiving->Free();
    UninstallDocumentAttributeTables();
    if (resources != tb::kNoResFile) tb::CloseResFile(resources);
  }
  static TMainDocument* NewDocument() {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    return d;
  }
};

void HandOverAttributeTables(benchmark::State& state) {
  HandOverDrawing drawing(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    drawing.Reset();
    state.ResumeTiming();
    ::HandOverAttributeTables(*drawing.receiving, tb::kNoHandle, drawing.elements);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(HandOverAttributeTables)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CopyElementsBaseline(benchmark::State& state) {
  HandOverDrawing drawing(state.range(0));
  std::vector<tb::Handle> copies(drawing.elements.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < copies.size(); ++i) {
      tb::Handle h = drawing.elements[i];
      ToolOfElement(h)->DuplicateElement(&h);
      copies[i] = h;
    }
    state.PauseTiming();
    for (tb::Handle& h : copies) ToolOfElement(h)->DisposeElement(&h);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyElementsBaseline)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
