// Meshes in a 2D view: hit-testing 1,000 and 10,000 meshes of 200 faces
// with the depth limit off (every face edge is projected and measured), and
// drawing 1,000 such meshes into an offscreen world once with the depth
// limits cutting through them and once with both limits outside them.
//
// Ratios to read from one run: PickMeshes/10000 / PickMeshes/1000 (at most
// 12: the work per mesh does not grow with the count), and
// DrawMeshesCrossing / DrawMeshesInside (at most 3: cutting each edge to the
// limits costs a small factor over drawing the outlines).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "context/drawing_context.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/pick_record.h"
#include "platform/framework/application.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "tools/tool3d.h"
#include "tools/tools_unit.h"

namespace {

constexpr int kColumns = 10;  // quadrilaterals across
constexpr int kRows = 20;     // and along: 200 faces
constexpr int kSize = 600;    // the offscreen world, pixels

// A wavy sheet of 10 x 20 quadrilateral faces over a rectangle of sides
// (sx, 2 sy) from (x0, y0), its height running from 0 to 3.
tb::Handle MakeSheet(TTool3D& tool, double x0, double y0, double sx, double sy) {
  const std::int32_t n = (kColumns + 1) * (kRows + 1);
  const std::int32_t m = kColumns * kRows;
  const std::int32_t l = 5 * m;
  tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(n, m, l));
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(n);
  std::uint8_t* bytes = tb::Deref(h);
  for (int r = 0; r <= kRows; ++r) {
    for (int c = 0; c <= kColumns; ++c) {
      const double z = 1.5 + 1.5 * std::sin(c * 0.7) * std::cos(r * 0.3);
      const MeshVertex v{x0 + sx * c / kColumns, y0 + 2 * sy * r / kRows, z, 0, 0};
      std::memcpy(bytes + 230 + 26 * (r * (kColumns + 1) + c), &v, sizeof v);
    }
  }
  std::uint8_t* at = bytes + 230 + 26 * n;
  const std::int16_t count = static_cast<std::int16_t>(m);
  std::memcpy(at, &count, 2);
  std::int32_t k = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const std::int16_t a = static_cast<std::int16_t>(r * (kColumns + 1) + c + 1);
      const std::int16_t ring[5] = {a, static_cast<std::int16_t>(a + 1),
                                    static_cast<std::int16_t>(a + kColumns + 2),
                                    static_cast<std::int16_t>(a + kColumns + 1), a};
      MeshLoopRecord f;
      f.first = static_cast<std::int16_t>(k + 1);
      f.last = static_cast<std::int16_t>(k + 5);
      const std::int32_t j = r * kColumns + c;
      std::memcpy(at + 2 + 8 * j, &f, sizeof f);
      std::memcpy(at + 2 + 8 * m + 2 * k, ring, sizeof ring);
      k += 5;
    }
  }
  tool.ComputeElementBounds(h);
  return h;
}

// A drawing document with the tool framework, its meshes laid out on a
// square grid, and an offscreen world the mesh kind draws into.
struct Scene {
  tb::ResFileRef resources = tb::kNoResFile;
  fw::TApplication application;
  TMainDocument* document = nullptr;
  TTool3D* tool = nullptr;
  std::vector<tb::Handle> meshes;
  tb::GWorldPtr world = nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  TVQuickDraw* context = nullptr;

  explicit Scene(std::int64_t count) {
    resources =
        tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    InitToolsUnit();
    document = new TMainDocument();
    document->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    tool = dynamic_cast<TTool3D*>(document->toolHandler->meshTool);
    InitScratchBuffer(&GlobalScratchBuffer());
    const tb::Rect r{0, 0, kSize, kSize};
    tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0);
    tb::GetGWorld(&savedPort, &savedDevice);
    tb::SetGWorld(world, nullptr);
    context = NewVQuickDraw();
    context->SetClipRect(r);
    tool->drawingContext = context;
    // The meshes fill the world's middle square whatever their number: a
    // grid of cells, each mesh 0.8 of a cell wide and 1.6 cells long.
    const RealPair a = document->layout->LayOutScreenToWorldPoint({kSize / 5, kSize / 5});
    const RealPair b = document->layout->LayOutScreenToWorldPoint({4 * kSize / 5, 4 * kSize / 5});
    const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
    const double cellV = (b.first - a.first) / side, cellH = (b.second - a.second) / (2 * side);
    for (std::int64_t i = 0; i < count; ++i) {
      const double v = a.first + cellV * double(i % side);
      const double h = a.second + 2 * cellH * double(i / side);
      meshes.push_back(MakeSheet(*tool, v, h, 0.8 * cellV, 0.8 * cellH));
    }
    pickPoint[0] = a.first + cellV * 0.3;
    pickPoint[1] = a.second + cellH * 0.7;
  }
  double pickPoint[2] = {0, 0};
  ~Scene() {
    for (tb::Handle h : meshes) tb::DisposeHandle(h);
    tool->drawingContext = nullptr;
    context->Free();
    tb::SetGWorld(savedPort, savedDevice);
    tb::DisposeGWorld(world);
    document->Free();
    ReleaseToolsUnit();
    tb::CloseResFile(resources);
  }
  void Limits(bool on, double lower, double upper) {
    TLayerHandler& s = *document->currentSpace;
    s.viewBlock.depthLimitOn = on ? 1 : 0;
    s.viewBlock.depthBounds[0] = lower;
    s.viewBlock.depthBounds[1] = upper;
  }
};

void BM_PickMeshes(benchmark::State& state) {
  Scene scene(state.range(0));
  scene.Limits(false, 0, 0);
  PickRecord record;
  ClearPickRecord(record);
  InitPickApertures(record, *scene.document->layout, scene.pickPoint);
  for (auto _ : state) {
    std::int64_t hits = 0;
    for (tb::Handle h : scene.meshes) hits += scene.tool->HitTest(h, record) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PickMeshes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void DrawAll(benchmark::State& state, double lower, double upper) {
  Scene scene(1000);
  scene.Limits(true, lower, upper);
  for (auto _ : state) {
    for (tb::Handle h : scene.meshes) scene.tool->DrawElement(h);
    DrawnElementsLog().clear();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_DrawMeshesCrossing(benchmark::State& state) { DrawAll(state, 1.0, 2.0); }
void BM_DrawMeshesInside(benchmark::State& state) { DrawAll(state, -1.0, 4.0); }
BENCHMARK(BM_DrawMeshesCrossing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMeshesInside)->Unit(benchmark::kMillisecond);

}  // namespace
