// The shaded renderer at 1024 x 768: a wavy terrain of 100,000 or 1,000,000
// triangles rendered shaded without lights, the same projected triangles
// filled into a plain z-buffer of the bench's own, the scene lit by the sun
// with its shadow raster, and the picture made from 4 x 4 tiles instead of
// one.
//
// Ratios to read from one run: ShadedRender/100000 / BareZBuffer/100000 (at
// most 3), ShadedRender/1000000 / ShadedRender/100000 (at most 12),
// SunShadowRender/100000 / ShadedRender/100000 (at most 4) and
// TiledRender/4 / TiledRender/1 (at most 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "render3d/renderer/lights.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/renderer/shaded_render.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"
#include "tools/tool3d.h"
#include "tools/tools_unit.h"

namespace {

constexpr int kQuadsAcross = 60;  // 60 x 50 quadrilaterals: 6,000 triangles (index
                                  // positions are 16-bit)
constexpr int kQuadsAlong = 50;

// One tile of terrain of 6,000 triangles from (x0, y0), `size` wide.
tb::Handle MakeTerrain(TToolHandler* tools, double x0, double y0, double size) {
  const std::int32_t n = (kQuadsAcross + 1) * (kQuadsAlong + 1);
  TCreateComp3DElement b;
  b.Comp3DBegin(tools, n, 2 * kQuadsAcross * kQuadsAlong);
  std::vector<MeshVertex> v;
  for (int r = 0; r <= kQuadsAlong; ++r)
    for (int c = 0; c <= kQuadsAcross; ++c) {
      const double x = x0 + size * c / kQuadsAcross, y = y0 + size * 0.5 * r / kQuadsAlong;
      const double z = size * 0.05 * (std::sin(x * 7 / size) + std::cos(y * 5 / size));
      v.push_back({x, y, z, 0, 0});
    }
  b.Comp3DAddVertices(v.data(), n, false);
  for (int r = 0; r < kQuadsAlong; ++r)
    for (int c = 0; c < kQuadsAcross; ++c) {
      const std::int32_t a = r * (kQuadsAcross + 1) + c + 1;
      const std::int32_t d = a + kQuadsAcross + 1;
      const std::int32_t t1[4] = {a, a + 1, d + 1, a}, t2[4] = {a, d + 1, d, a};
      b.Comp3DAddFace(t1, 4, 0, false);
      b.Comp3DAddFace(t2, 4, 0, false);
    }
  tb::Handle h = b.Comp3DFinish(false, false);
  if (h) MeshFieldsOf(h)->penColour = {0x4000, 0xA000, 0x4000};
  return h;
}

struct RendererScene {
  tb::ResFileRef resources = tb::kNoResFile;
  fw::TApplication application;
  TMainDocument* document = nullptr;
  tb::GWorldPtr world = nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;

  explicit RendererScene(std::int64_t triangles, bool sun) {
    resources =
        tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    InitToolsUnit();
    Show3DUnitInit();
    document = new TMainDocument();
    document->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TShow3D& d = *document->show3D;
    UpdateShow3DInverseScale(d);
    // The terrain spans 900 pixels of the picture whatever its size.
    const double size = 900 / gShow3DInverseScale;
    const int tiles = int((triangles + 5999) / 6000);
    const int side = int(std::ceil(std::sqrt(double(tiles))));
    for (int i = 0; i < tiles; ++i) {
      tb::Handle h = MakeTerrain(document->toolHandler, size * (i % side) / side,
                                 size * (i / side) / side, size / side);
      if (h) document->Space(1)->AddElement(h, false, true, false);
    }
    SetViewPoint(d, 150, -35);
    double eye[3];
    for (int k = 0; k < 3; ++k) eye[k] = 0.5 * size - 3 * size * d.viewDirection[k];
    eye[2] += 0.0;
    d.SetEyePoint(&eye[1], &eye[0], &eye[2]);
    d.perspective = 0;
    const double s = std::sqrt(1.0 / 3);
    const double sunDir[3] = {s, -s, s};
    std::copy(sunDir, sunDir + 3, d.sunDirection);
    d.naturalLight = sun ? 1 : 0;
    const tb::Rect r{0, 0, 768, 1024};
    tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0);
    tb::GetGWorld(&savedPort, &savedDevice);
    tb::SetGWorld(world, nullptr);
  }
  ~RendererScene() {
    FreeRenderTextures();
    tb::SetGWorld(savedPort, savedDevice);
    tb::DisposeGWorld(world);
    document->Free();
    ReleaseToolsUnit();
    tb::CloseResFile(resources);
  }
  TShow3D& Display() { return *document->show3D; }
};

constexpr tb::Rect kPicture{-384, -512, 384, 512};

void BM_ShadedRender(benchmark::State& state) {
  RendererScene scene(state.range(0), false);
  for (auto _ : state) {
    ReleaseLightRecords(scene.Display());
    RenderShow3DInRect(scene.Display(), 3, kPicture, false);
    benchmark::DoNotOptimize(scene.Display().renderedPicture);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["polygons"] = double(scene.Display().polygonCount);
  // Pixels of the picture that show the terrain (not the white background).
  std::int64_t shown = 0;
  if (tb::GWorldPtr w = LastShadedPicture()) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(w);
    const tb::Rect b = tb::GetPixBounds(pm);
    auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
    for (int r = 0; r < b.bottom - b.top; ++r)
      for (int c = 0; c < b.right - b.left; ++c)
        shown += (reinterpret_cast<std::uint32_t*>(base + r * tb::GetPixRowBytes(pm))[c] &
                  0xFFFFFF) != 0xFFFFFF;
  }
  state.counters["terrainPixels"] = double(shown);
}
BENCHMARK(BM_ShadedRender)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SunShadowRender(benchmark::State& state) {
  RendererScene scene(state.range(0), true);
  for (auto _ : state) {
    // The light rasters are made again each time, as for a changed scene.
    ReleaseLightRecords(scene.Display());
    RenderShow3DInRect(scene.Display(), 3, kPicture, false);
    benchmark::DoNotOptimize(scene.Display().renderedPicture);
  }
}
BENCHMARK(BM_SunShadowRender)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same projected triangles into a plain float z-buffer: edge functions
// over each triangle's box.
void BM_BareZBuffer(benchmark::State& state) {
  RendererScene scene(state.range(0), false);
  TShow3D& d = scene.Display();
  UpdateShow3DInverseScale(d);
  const double s = gShow3DInverseScale;
  struct P {
    float r, c, z;
  };
  std::vector<P> projected;
  std::vector<std::int32_t> triangles;
  TLayerG* list = d.objectList;
  list->ObjectListBeginIteration();
  tb::Handle h;
  while (list->ObjectListNextVisible(&h)) {
    MeshLists mesh;
    if (!GetMeshLists(h, mesh)) continue;
    const std::int32_t base = std::int32_t(projected.size());
    for (std::int32_t v = 0; v < mesh.vertexCount; ++v) {
      const double p[3] = {mesh.vertices[v].x - d.eyePoint[0], mesh.vertices[v].y - d.eyePoint[1],
                           mesh.vertices[v].z - d.eyePoint[2]};
      auto dot = [&p](const double* a) { return p[0] * a[0] + p[1] * a[1] + p[2] * a[2]; };
      projected.push_back({float(dot(d.viewAxisU) * s + 384), float(dot(d.viewAxisV) * s + 512),
                           float(dot(d.viewDirection) * s)});
    }
    for (std::int32_t f = 0; f < mesh.faceCount; ++f)
      for (int k = 0; k < 3; ++k)
        triangles.push_back(base + mesh.indices[mesh.faces[f].first - 1 + k] - 1);
  }
  std::vector<float> depth(768 * 1024);
  std::vector<std::uint32_t> items(768 * 1024);
  for (auto _ : state) {
    std::fill(depth.begin(), depth.end(), 1e8f);
    std::fill(items.begin(), items.end(), 0u);
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
      const P& a = projected[std::size_t(triangles[t])];
      const P& b = projected[std::size_t(triangles[t + 1])];
      const P& c = projected[std::size_t(triangles[t + 2])];
      const float area = (b.c - a.c) * (c.r - a.r) - (b.r - a.r) * (c.c - a.c);
      if (area == 0) continue;
      const int r0 = std::max(0, int(std::min({a.r, b.r, c.r})));
      const int r1 = std::min(767, int(std::max({a.r, b.r, c.r})));
      const int c0 = std::max(0, int(std::min({a.c, b.c, c.c})));
      const int c1 = std::min(1023, int(std::max({a.c, b.c, c.c})));
      for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col) {
          const float w0 = ((b.c - col) * (c.r - r) - (b.r - r) * (c.c - col)) / area;
          const float w1 = ((c.c - col) * (a.r - r) - (c.r - r) * (a.c - col)) / area;
          const float w2 = 1 - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          const float z = w0 * a.z + w1 * b.z + w2 * c.z;
          float& cell = depth[std::size_t(r * 1024 + col)];
          if (z < cell) {
            cell = z;
            items[std::size_t(r * 1024 + col)] = std::uint32_t(t / 3 + 1);
          }
        }
    }
    benchmark::DoNotOptimize(items.data());
  }
}
BENCHMARK(BM_BareZBuffer)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same picture from a grid of n x n tiles.
void BM_TiledRender(benchmark::State& state) {
  RendererScene scene(100000, false);
  TShow3D& d = scene.Display();
  LoadRenderTextures(d.objectList, d.materials);
  const std::int16_t n = std::int16_t(state.range(0));
  for (auto _ : state) {
    tb::Rect R = kPicture;
    UpdateShow3DInverseScale(d);
    double scale = gShow3DInverseScale;
    RenderSceneOut out;
    BuildRenderScene(d, R, out, scale);
    LockRenderTextures();
    d.textureFrames = out.frames;
    RenderShow3DShaded(d, R, PolygonsOf(out.polygons), out.count, TileGrid{n, n}, scale,
                       out.passKind, false, nullptr);
    UnlockRenderTextures();
    tb::DisposeHandle(out.polygons);
    tb::DisposeHandle(out.frames);
    d.textureFrames = tb::kNoHandle;
  }
}
BENCHMARK(BM_TiledRender)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
