// The 3D display's wireframe and face outlines over meshes of 10,000 and
// 100,000 triangles (elements of 5,000 triangles each), headless.
//
// Ratios to read from one run: DrawShow3DWireframe/100000 over /10000 and
// BuildFaceOutlines/100000 over /10000 (each at most 12: the work per
// triangle does not grow with the model), and WireframeThroughOffscreen
// over DrawShow3DWireframe at the same size (at most 1.5).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "model3d/comp3d_builder.h"
#include "platform/framework/application.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "render3d/display/face_outlines.h"
#include "render3d/display/wireframe.h"
#include "render3d/show3d.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

constexpr int kGrid = 50;  // 50 x 50 squares, two triangles each
constexpr int kWireframeSize = 600;

// A wavy sheet of 5,000 triangles with its corner at (x0, y0).
tb::Handle MakeSheet(TToolHandler* handler, double x0, double y0) {
  // A sheet has 51 * 51 = 2,601 corners, shared by neighbouring squares, and 2 * 50 * 50 = 5,000
  // faces; both totals go to Comp3DBegin before anything is added.
  const int n = (kGrid + 1) * (kGrid + 1);
  TCreateComp3DElement b;
  b.Comp3DBegin(handler, n, 2 * kGrid * kGrid);
  std::vector<MeshVertex> v;
  // Corners go in row by row, so corner (r, c) becomes number r * 51 + c + 1, counted from 1. The
  // face loop computes its indices from this order, so the two loops must change together.
  for (int r = 0; r <= kGrid; ++r)
    for (int c = 0; c <= kGrid; ++c)
      v.push_back({x0 + c * 0.1, y0 + r * 0.1, 0.3 * std::sin(c * 0.3) * std::cos(r * 0.2), 0, 0});
  b.Comp3DAddVertices(v.data(), n, false);
  for (int r = 0; r < kGrid; ++r)
    for (int c = 0; c < kGrid; ++c) {
      // For r = 0 and c = 0, a is 1 and the triangles are 1, 2, 53, 1 and 1, 53, 52, 1. Both share
      // the diagonal from 1 to 53, and each repeats its first corner to close, hence four indices
      // for a triangle.
      const std::int32_t a = r * (kGrid + 1) + c + 1;
      const std::int32_t t1[4] = {a, a + 1, a + kGrid + 2, a};
      const std::int32_t t2[4] = {a, a + kGrid + 2, a + kGrid + 1, a};
      b.Comp3DAddFace(t1, 4, 0, false);
      b.Comp3DAddFace(t2, 4, 0, false);
    }
  return b.Comp3DFinish(false, false);
}

struct WireframeScene {
  tb::ResFileRef resources = tb::kNoResFile;
  fw::TApplication application;
  TMainDocument* document = nullptr;
  TShow3D* display = nullptr;
  tb::GWorldPtr world = nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;

  explicit WireframeScene(std::int64_t triangles) {
    resources =
        tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    InitToolsUnit();
    InitTools2DUnit();
    InitPolylineUnit();
    Show3DUnitInit();
    document = new TMainDocument();
    document->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    display = document->show3D;
    // 10,000 triangles give 2 sheets and a side of 2; 100,000 give 20 sheets and a side of 5, as
    // the root of 20 is rounded up. Each sheet is 50 * 0.1 = 5 units wide, so steps of 5.0 lay
    // them edge to edge.
    const std::int64_t sheets = triangles / (2 * kGrid * kGrid);
    const int side = int(std::ceil(std::sqrt(double(sheets))));
    for (std::int64_t i = 0; i < sheets; ++i)
      document->Space(1)->AddElement(
          MakeSheet(document->toolHandler, 5.0 * double(i % side), 5.0 * double(i / side)), false,
          true, false);
    const tb::Rect r{-kWireframeSize / 2, -kWireframeSize / 2, kWireframeSize / 2, kWireframeSize / 2};
    tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0);
    tb::GetGWorld(&savedPort, &savedDevice);
    tb::SetGWorld(world, nullptr);
    SetViewPoint(*display, -60, 30);
    display->perspective = 1;
    display->lens = 300;
    // Half the width of the square of sheets: 5 for a side of 2, 12.5 for a side of 5. The eye
    // stands back from there by 4 * side times the view direction, so it retreats as the model
    // grows.
    const double centre = 2.5 * side;
    for (int k = 0; k < 3; ++k)
      display->eyePoint[k] = (k < 2 ? centre : 0) - 4 * side * display->viewDirection[k];
    display->windowRect = r;
    UpdateShow3DInverseScale(*display);
  }
  ~WireframeScene() {
    // The saved port comes back before the world is disposed of, so the current port is not left
    // on a disposed world.
    tb::SetGWorld(savedPort, savedDevice);
    tb::DisposeGWorld(world);
    document->Free();
    ReleaseToolsUnit();
    tb::CloseResFile(resources);
  }
};

void Wireframe(benchmark::State& state, bool offscreen) {
  WireframeScene scene(state.range(0));
  // The flag is the opposite of the parameter: 1 for the direct run, 0 for the run through an
  // offscreen world.
  scene.display->drawingOffWindow = offscreen ? 0 : 1;
  for (auto _ : state) DrawShow3DWireframe(*scene.display);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DrawShow3DWireframe(benchmark::State& state) { Wireframe(state, false); }
void BM_WireframeThroughOffscreen(benchmark::State& state) { Wireframe(state, true); }
BENCHMARK(BM_DrawShow3DWireframe)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WireframeThroughOffscreen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuildFaceOutlines(benchmark::State& state) {
  WireframeScene scene(state.range(0));
  TShow3D& d = *scene.display;
  TTool& polyline = *scene.document->toolHandler->ToolOfKind(2);
  std::vector<tb::Handle> elements;
  TLayerG* list = d.objectList;
  list->ObjectListBeginIteration();
  for (tb::Handle h; list->ObjectListNext(&h);) elements.push_back(h);
  const ClipRect rect{double(d.windowRect.top), double(d.windowRect.left),
                      double(d.windowRect.bottom), double(d.windowRect.right)};
  for (auto _ : state) {
    // Room for every face, as the hidden-line build reserves it.
    tb::Handle outlines = tb::NewHandle(tb::Size(4 * (state.range(0) + 100)));
    // One count runs through all elements of a pass: each call gets it with the outlines added so
    // far, and the clean-up loop relies on its final value.
    std::int32_t count = 0;
    for (tb::Handle e : elements)
      BuildFaceOutlines(e, d, rect, d.lens, gShow3DInverseScale, count, outlines, polyline,
                        d.nearDepth, d.farDepth, d.clipDepth, 1, 1, false);
    // Disposing of the outlines is kept out of the measured time, but has to happen in each pass
    // or they would pile up in memory.
    state.PauseTiming();
    for (std::int32_t i = 0; i < count; ++i) {
      tb::Handle e = ElementHandleAt(outlines, i);
      DisposeFaceOutline(&e);
    }
    tb::DisposeHandle(outlines);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildFaceOutlines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
