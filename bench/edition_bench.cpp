// The native edition block of a published group of 1,000 and 10,000
// two-point lines: writing it (a counting walk and a writing walk over the
// group, no copy of the group) and reading it back. The baseline writes the
// same group to the element stream alone.
//
// Ratios to read from one run: each of BM_WriteSectionNative and
// BM_ReadSectionNative at 10000 at most 12 times its run at 1000;
// BM_WriteSectionNative at most 2 times BM_WriteElementStream of the same
// count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream_stack.h"
#include "document/edition_data.h"
#include "document/edition_sections.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/resources/resource_manager.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

struct PublishedGroup {
  tb::ResFileRef resources = tb::kNoResFile;
  TMainDocument* document = nullptr;
  tb::Handle group = tb::kNoHandle;

  explicit PublishedGroup(std::int64_t count) {
    resources =
        tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    InitToolsUnit();
    InitTools2DUnit();
    InitPolylineUnit();
    document = new TMainDocument();
    document->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TToolHandler& tools = *document->toolHandler;
    TTool& line = *tools.ToolOfKind(5);
    group = tools.NewGroupElement(static_cast<std::int32_t>(count));
    SetGroupType(group, kGroupOf2D);
    for (std::int32_t i = 1; i <= count; ++i) {
      tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
      line.InitElementStyle(h);
      ElementHeader(h)->pointCount = 2;
      ElementVertex(h, 1)->first = i;
      ElementVertex(h, 2)->second = 2.0 * i;
      SetGroupMember(group, i, h);
    }
    ElementHeader(group)->pointCount = static_cast<std::int16_t>(count);
  }
  ~PublishedGroup() {
    ToolOfElement(group)->DisposeElement(&group);
    document->Free();
    if (resources != tb::kNoResFile) tb::CloseResFile(resources);
  }
};

void BM_WriteSectionNative(benchmark::State& state) {
  PublishedGroup g(state.range(0));
  for (auto _ : state) {
    tb::Handle block = WriteSectionNativeData(*g.document, g.group);
    benchmark::DoNotOptimize(block);
    tb::DisposeHandle(block);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteSectionNative)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadSectionNative(benchmark::State& state) {
  PublishedGroup g(state.range(0));
  tb::Handle block = WriteSectionNativeData(*g.document, g.group);
  for (auto _ : state) {
    NativeEditionContent content;
    if (!ReadSectionNativeBlock(*g.document, block, content)) {
      state.SkipWithError("the block was refused");
      break;
    }
    state.PauseTiming();
    ToolOfElement(content.element)->DisposeElement(&content.element);
    if (content.tables) tb::DisposeHandle(content.tables);
    state.ResumeTiming();
  }
  tb::DisposeHandle(block);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSectionNative)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole read of a native edition into a new subscriber of the drawing:
// the block read, the attribute hand-over, the frame made and placed.
void BM_ReadSectionData(benchmark::State& state) {
  PublishedGroup g(state.range(0));
  tb::Handle block = WriteSectionNativeData(*g.document, g.group);
  const auto b = tb::Bytes(block);
  const std::vector<std::uint8_t> bytes(b.begin(), b.end());
  tb::DisposeHandle(block);
  std::int32_t id = 1;
  for (auto _ : state) {
    state.PauseTiming();
    fw::TSection& section = g.document->AdoptSection(fw::SectionKind::kSubscriber, "", id++);
    fw::TEditionReader r(bytes);
    state.ResumeTiming();
    ReadSectionData(*g.document, kNativeFormat, section, r,
                    static_cast<std::int32_t>(bytes.size()));
    if (section.state != 1) {
      state.SkipWithError("no subscriber was made");
      break;
    }
    // The subscriber is taken out again: each run reads into the same
    // drawing.
    state.PauseTiming();
    tb::Handle frame = SectionRecordOf(&section)->element;
    g.document->currentSpace->list2D->ObjectListRemove(&frame);
    g.document->currentSpace->list2D->ObjectListCompact();
    if (TTool* tool = ToolOfElement(frame)) tool->DisposeElement(&frame);
    g.document->Sections().PurgeClosedSections();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSectionData)->Arg(1000)->Arg(10000)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_WriteElementStream(benchmark::State& state) {
  PublishedGroup g(state.range(0));
  const std::int32_t size = ElementStreamSize(g.group);
  for (auto _ : state) {
    StreamScope scope(1, size, kStreamWrite, false);
    ToolOfElement(g.group)->WriteElementTree(1, g.group);
    tb::Handle written = StreamAttachHandle(tb::kNoHandle);
    benchmark::DoNotOptimize(written);
    tb::DisposeHandle(written);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteElementStream)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
