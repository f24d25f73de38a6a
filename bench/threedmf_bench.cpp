// The 3DMF exchange: a file holding one trimesh of 100,000 triangles (a
// 251 × 201 grid), in the binary and the text form, read into objects
// (BM_Read3DMFObjects: the file's objects and the trimesh's data, no
// elements) and imported into a drawing (BM_Import3DMF); and the export of
// 100 meshes of 1,000 triangles (BM_Export3DMF) against the same vertices
// and indices written raw to a new file (BM_WriteMeshBaseline).
//
// Ratios to read from one run: Import3DMF / Read3DMFObjects at most 4 for
// each form; the text form at most 3 × the binary one; Export3DMF at most
// 3 × WriteMeshBaseline.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/threedmf/threedmf_export.h"
#include "exchange/threedmf/threedmf_import.h"
#include "exchange/threedmf/threedmf_shapes.h"
#include "exchange/threedmf/threedmf_writer.h"
#include "model3d/comp3d_builder.h"
#include "platform/resources/resource_manager.h"
#include "tools/tools_unit.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMeshRows = 251, kColumns = 201;  // 2 × 250 × 200 triangles

// The folder is made on the first call and reused afterwards. The process id in its name keeps two
// runs at the same time from writing over each other's files.
fs::path ThreeDMFFolder() {
  static const fs::path p = [] {
    fs::path f = fs::temp_directory_path() / ("orb-3dmf-bench-" + std::to_string(::getpid()));
    fs::create_directories(f);
    return f;
  }();
  return p;
}

// Calls fn with the three zero-based point numbers of each triangle. Points are numbered row by
// row, so the one below a is a + 201. Each grid cell is split along one diagonal: the first gives
// (0, 1, 201) and (1, 202, 201). Both loops stop one short of the edge, since a cell needs a next
// row and a next column.
void ForEachTriangle(auto&& fn) {
  for (std::uint32_t r = 0; r + 1 < kMeshRows; ++r)
    for (std::uint32_t c = 0; c + 1 < kColumns; ++c) {
      const std::uint32_t a = r * kColumns + c;
      fn(a, a + 1, a + kColumns);
      fn(a + 1, a + kColumns + 1, a + kColumns);
    }
}

// Writes the grid on the first call and afterwards returns the same path. The benchmarks ask for
// the path before their timed loop, so making the file is not measured.
const fs::path& BinaryFile() {
  static const fs::path p = [] {
    const std::uint32_t points = kMeshRows * kColumns, triangles = 2 * (kMeshRows - 1) * (kColumns - 1);
    Q3BinaryWriter w;
    w.Begin(q3t::kTriMesh);
    // The triangle count comes first and the point count fifth: 100,000 and 50,451. The zeros
    // declare no edges and no attributes, which is why the triangle indices follow directly.
    for (std::uint32_t v : {triangles, 0u, 0u, 0u, points, 0u}) w.U32(v);
    ForEachTriangle([&](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
      w.Index(points, i);
      w.Index(points, j);
      w.Index(points, k);
    });
    // The points must be written row by row, in the numbering ForEachTriangle uses, or the
    // triangles would join the wrong corners. The third coordinate runs from 0 to 6, so the
    // surface is not flat.
    for (std::uint32_t r = 0; r < kMeshRows; ++r)
      for (std::uint32_t c = 0; c < kColumns; ++c)
        w.Point({float(c), float(r), float((r + c) % 7)});
    // The bounding box: its lowest corner, its highest corner, and a zero flag that the text form
    // spells False. The points reach 200, 250 and 6, so the box of 201, 251 and 7 encloses them.
    w.Point({0, 0, 0});
    w.Point({float(kColumns), float(kMeshRows), 7});
    w.U32(0);
    w.End();
    const auto& bytes = w.Finish();
    const fs::path f = ThreeDMFFolder() / "grid.3dmf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return f;
  }();
  return p;
}

// Writes the same counts, triangles, points and box in the same order as BinaryFile, so the two
// forms differ in encoding and not in content. A change to one must be made to the other, or their
// times can no longer be compared.
const fs::path& TextFile() {
  static const fs::path p = [] {
    const std::uint32_t points = kMeshRows * kColumns, triangles = 2 * (kMeshRows - 1) * (kColumns - 1);
    std::string s = "3DMetafile ( 1 6 Normal tableofcontents0> )\nTriMesh (\n";
    s += std::to_string(triangles) + " 0 0 0 " + std::to_string(points) + " 0\n";
    ForEachTriangle([&](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
      s += std::to_string(i) + ' ' + std::to_string(j) + ' ' + std::to_string(k) + '\n';
    });
    for (std::uint32_t r = 0; r < kMeshRows; ++r)
      for (std::uint32_t c = 0; c < kColumns; ++c)
        s += std::to_string(c) + ' ' + std::to_string(r) + ' ' + std::to_string((r + c) % 7) + '\n';
    s += "0 0 0 " + std::to_string(kColumns) + ' ' + std::to_string(kMeshRows) + " 7 False\n)\n";
    const fs::path f = ThreeDMFFolder() / "grid-text.3dmf";
    std::ofstream(f, std::ios::binary) << s;
    return f;
  }();
  return p;
}

// The benchmark argument picks the form: 0 for binary, 1 for text.
const fs::path& ThreeDMFFileOf(std::int64_t text) { return text ? TextFile() : BinaryFile(); }

// The program's units and one drawing document per use.
struct Units {
  Units() {
    tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
    InitToolsUnit();
    // Every alert is answered with 1 at once, so none waits for a user during a run.
    SetAlertPresenter([](const AlertRequest&) { return std::int16_t(1); });
  }
};
// The static local starts the units once, however many documents are made.
void StartThreeDMFUnits() { static Units units; }

// The caller owns the document: the import benchmark frees each one, while the export scene keeps
// its own.
TMainDocument* NewThreeDMFDocument() {
  StartThreeDMFUnits();
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  return d;
}

void BM_Read3DMFObjects(benchmark::State& state) {
  const fs::path& file = ThreeDMFFileOf(state.range(0));
  for (auto _ : state) {
    // Fresh objects on each pass make the file's contents be read anew rather than added to those
    // of the pass before.
    Q3FileObjects objects;
    if (ReadThreeDMFFile(file.string(), objects) != 0) state.SkipWithError("not read");
    Q3Shape shape;
    for (const Q3Node& n : objects.objects) ReadThreeDMFShape(objects, n, shape);
    benchmark::DoNotOptimize(shape.indices.data());
  }
  state.SetLabel(state.range(0) ? "text" : "binary");
}
BENCHMARK(BM_Read3DMFObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Import3DMF(benchmark::State& state) {
  const fs::path& file = ThreeDMFFileOf(state.range(0));
  for (auto _ : state) {
    // Each pass imports into a new, empty document, so the drawing does not grow from pass to
    // pass. Making and freeing it are kept out of the time.
    state.PauseTiming();
    TMainDocument* d = NewThreeDMFDocument();
    state.ResumeTiming();
    if (Import3DMFFile(*d, file) != 0) state.SkipWithError("not imported");
    state.PauseTiming();
    d->Free();
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) ? "text" : "binary");
}
BENCHMARK(BM_Import3DMF)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100 meshes of 1,000 triangles: 21 × 26 grids of points.
struct ExportScene {
  TMainDocument* document = NewThreeDMFDocument();
  std::vector<MeshVertex> vertices;
  std::vector<std::int32_t> indices;
  ExportScene() {
    constexpr std::int32_t rows = 21, columns = 26;  // 2 × 20 × 25 = 1,000
    for (std::int32_t r = 0; r < rows; ++r)
      for (std::int32_t c = 0; c < columns; ++c) vertices.push_back({double(c), double(r), 0});
    for (std::int32_t r = 0; r + 1 < rows; ++r)
      for (std::int32_t c = 0; c + 1 < columns; ++c) {
        // Unlike ForEachTriangle, the point numbers here start at 1, hence the added one. Each
        // triangle takes four entries, the last repeating the first to close it: the first cell
        // gives 1, 2, 27, 1 and 2, 28, 27, 2.
        const std::int32_t a = r * columns + c + 1;
        for (std::int32_t i :
             {a, a + 1, a + columns, a, a + 1, a + columns + 1, a + columns, a + 1})
          indices.push_back(i);
      }
    for (int m = 0; m < 100; ++m) {
      TCreateComp3DElement b;
      b.Comp3DBegin(document->toolHandler, std::int32_t(vertices.size()), 1000);
      b.Comp3DAddVertices(vertices.data(), std::int32_t(vertices.size()), false);
      // Steps by four because each closed triangle fills four entries; 4,000 entries make the
      // 1,000 faces announced to Comp3DBegin.
      for (std::size_t t = 0; t < indices.size(); t += 4) b.Comp3DAddFace(&indices[t], 4, 0, false);
      document->currentSpace->AddElement(b.Comp3DFinish(false, false), false, true, false);
    }
  }
};

// Built on first use and shared, so the export and its baseline work from the same vertices and
// indices.
ExportScene& TheExportScene() {
  static ExportScene scene;
  return scene;
}

void BM_Export3DMF(benchmark::State& state) {
  ExportScene& scene = TheExportScene();
  const fs::path out = ThreeDMFFolder() / "export.3dmf";
  for (auto _ : state) {
    if (Export3DMFFile(*scene.document, out) != 0) state.SkipWithError("not written");
  }
}
BENCHMARK(BM_Export3DMF)->Unit(benchmark::kMillisecond);

void BM_WriteMeshBaseline(benchmark::State& state) {
  ExportScene& scene = TheExportScene();
  const fs::path out = ThreeDMFFolder() / "raw.bin";
  for (auto _ : state) {
    std::FILE* f = std::fopen(out.c_str(), "wb");
    for (int m = 0; m < 100; ++m) {
      for (const MeshVertex& v : scene.vertices) {
        // Narrowed to three floats, 12 bytes a vertex, with y ahead of x. One pass writes 100 ×
        // (546 × 12 + 4,000 × 4) = 2,255,200 bytes.
        const float p[3] = {float(v.y), float(v.x), float(v.z)};
        std::fwrite(p, sizeof p, 1, f);
      }
      std::fwrite(scene.indices.data(), sizeof(std::int32_t), scene.indices.size(), f);
    }
    ::fsync(fileno(f));
    std::fclose(f);
  }
}
BENCHMARK(BM_WriteMeshBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
