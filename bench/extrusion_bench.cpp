// Extrusion and sweep, headless, in a drawing of its own.
//
// BM_ExtrudePolyline extrudes a closed polyline of 1,000 and 10,000
// vertices with sides and both caps between the working planes, merging
// (the larger one holds more index entries than one mesh can: it comes as
// a group of pieces); BM_ExtrudeBaseline only adds the same vertices and
// faces to the mesh builder and finishes it the same way. BM_SweepRail sweeps a 32-point
// circle section along a 100- and a 1,000-point rail (no merging is
// skipped: the builder merges as the conversion does).
//
// Ratios to read from one run: ExtrudePolyline/10000 / ExtrudePolyline/1000
// at most 12; ExtrudePolyline / ExtrudeBaseline at the same size at most 3;
// SweepRail/1000 / SweepRail/100 at most 12.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "context/drawing_resources.h"
#include "core/alerts.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "model3d/comp3d_builder.h"
#include "model3d/extrusion.h"
#include "model3d/mesh_pieces.h"
#include "model3d/sweep.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/tools2d_unit.h"

namespace {

class ExtrusionScene {
 public:
  ExtrusionScene() {
    InitToolsUnit();
    InitTools2DUnit();
    InitEditingUnit();
    InitDrawingTables();
    document_ = new TMainDocument();
    document_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    handler = document_->toolHandler;
    handler->mode3D = 1;
    for (std::uint8_t& f : handler->sideFlags) f = 1;
    document_->Space(1)->SetPlaneHeight(0, 1.0);
    document_->Space(1)->SetPlaneHeight(1, 0.0);
    polyline = dynamic_cast<TMyPolyLine*>(handler->ToolOfKind(2));
    // Builds beyond one mesh are told to the user; here the alert answers.
    previous_ = SetAlertPresenter([](const AlertRequest&) { return std::int16_t(1); });
  }
  ~ExtrusionScene() {
    SetAlertPresenter(previous_);
    document_->Free();
    ReleaseToolsUnit();
  }
  ExtrusionScene(const ExtrusionScene&) = delete;
  ExtrusionScene& operator=(const ExtrusionScene&) = delete;

  // A closed n-gon of radius 100 (n + 1 vertices with the closing one).
  tb::Handle Polygon(std::int64_t n, double radius = 100) const {
    std::vector<ToolPoint> p;
    for (std::int64_t i = 0; i <= n; ++i) {
      const double a = 2 * std::numbers::pi * double(i % n) / double(n);
      p.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return NewPolylineElement(*polyline, p.data(), std::int16_t(p.size()));
  }

  TToolHandler* handler = nullptr;
  TMyPolyLine* polyline = nullptr;

 private:
  TMainDocument* document_ = nullptr;
  AlertPresenter previous_;
};

void BM_ExtrudePolyline(benchmark::State& state) {
  ExtrusionScene scene;
  const std::int64_t n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    tb::Handle h = scene.Polygon(n);
    state.ResumeTiming();
    ExtrudeElement(&h, true, *scene.handler, false, true, true);
    if (!h) {
      state.SkipWithError("no mesh");
      break;
    }
    state.PauseTiming();
    ToolOfElement(h)->DisposeElement(&h);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ExtrudePolyline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ExtrudeBaseline(benchmark::State& state) {
  ExtrusionScene scene;
  const std::int64_t n = state.range(0);
  const std::int32_t v = std::int32_t(n + 1);
  std::vector<MeshVertex> ring(static_cast<std::size_t>(2 * v));
  for (std::int32_t i = 0; i < v; ++i) {
    const double a = 2 * std::numbers::pi * double(i % n) / double(n);
    ring[std::size_t(i)] = {100 * std::cos(a), 100 * std::sin(a), 1, 0, 0};
    ring[std::size_t(v + i)] = {100 * std::cos(a), 100 * std::sin(a), 0, 0, 0};
  }
  std::vector<std::int32_t> cap(static_cast<std::size_t>(v));
  for (auto _ : state) {
    TCreateComp3DElement b;
    b.Comp3DBegin(scene.handler, 2 * v, v + 2);
    b.Comp3DAddVertices(ring.data(), 2 * v, false);
    for (std::int32_t i = 0; i < v; ++i) cap[std::size_t(i)] = i + 1;
    b.Comp3DAddFace(cap.data(), v, 0, false);
    for (std::int32_t i = 0; i < v; ++i) cap[std::size_t(i)] = 2 * v - i;
    b.Comp3DAddFace(cap.data(), v, 0, false);
    for (std::int32_t j = 1; j < v; ++j) {
      const std::int32_t face[5] = {j, j + v, j + v + 1, j + 1, j};
      b.Comp3DAddFace(face, 5, 0, false);
    }
    tb::Handle h = FinishMeshPieces(b, *scene.handler, false);
    if (!h) {
      state.SkipWithError("no mesh");
      break;
    }
    ToolOfElement(h)->DisposeElement(&h);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ExtrudeBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SweepRail(benchmark::State& state) {
  ExtrusionScene scene;
  const std::int64_t n = state.range(0);
  // The section: a group of one 32-gon of radius 1 around the origin.
  tb::Handle member = scene.Polygon(32, 1);
  tb::Handle section = scene.handler->NewGroupElement(1);
  SetGroupMember(section, 1, member);
  ElementHeader(section)->pointCount = 1;
  SetGroupType(section, kGroupOf2D);
  // The rail: an open line of n points rising and turning.
  TCreateComp3DElement b;
  b.Comp3DBegin(scene.handler, std::int32_t(n), 1);
  std::vector<MeshVertex> v;
  std::vector<std::int32_t> loop;
  for (std::int64_t i = 0; i < n; ++i) {
    const double a = double(i) * 0.05;
    v.push_back({50 * std::cos(a), 50 * std::sin(a), double(i) * 0.1, 0, 0});
    loop.push_back(std::int32_t(i + 1));
  }
  b.Comp3DAddVertices(v.data(), std::int32_t(n), false);
  b.Comp3DAddFace(loop.data(), std::int32_t(n), 0, false);
  tb::Handle rail = b.Comp3DFinish(false, false);
  TTool& tool = *scene.handler->ToolOfKind(2);
  // The first sweep gives the rail its reference vertex; the others use it.
  bool references = false;
  for (auto _ : state) {
    tb::Handle h = BuildSweptMesh(rail, section, false, references, tool, 1, 1, 0);
    if (!h) {
      state.SkipWithError("no mesh");
      break;
    }
    ToolOfElement(h)->DisposeElement(&h);
  }
  ToolOfElement(rail)->DisposeElement(&rail);
  ToolOfElement(section)->DisposeElement(&section);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SweepRail)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
