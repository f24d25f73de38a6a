// The 3DMF import over any bytes, binary or text: the file is read into
// objects, walked and turned into mesh elements of a new drawing. Seeds:
// the program's own export of a drawing with a box and a holed face, and
// small text files of every geometry the import takes.
#include <unistd.h>
#include <filesystem>
#include <string>

#include "core/alerts.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/threedmf/threedmf_document.h"
#include "exchange/threedmf/threedmf_export.h"
#include "exchange/threedmf/threedmf_import.h"
#include "fuzz/drawing_support.h"
#include "model3d/comp3d_builder.h"

namespace {

namespace fs = std::filesystem;

// The path is made once and kept for the life of the process. The process id in it keeps fuzzers
// running side by side from overwriting each other's file. Seeds and inputs share the one file, so
// its contents must be used before the next write.
fs::path ScratchFile() {
  static const fs::path p =
      fs::temp_directory_path() / ("orb-fuzz-3dmf-" + std::to_string(::getpid()) + ".3dmf");
  return p;
}

void SetUp() {
  orbfuzz::SetUpDrawingUnits();
  InitThreeDMFUnit();
  // Alerts are answered with item 1 at once, so a message from the import can't hold up the run.
  SetAlertPresenter([](const AlertRequest&) { return std::int16_t(1); });
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  {
    orbfuzz::DocumentScope d;
    TToolHandler& tools = *d->toolHandler;
    if (TTool* mesh = tools.ToolOfKind(TToolHandler::kMeshKind))
      if (tb::Handle h = orbfuzz::MakeElementOfKind(tools, *mesh))
        d->currentSpace->AddElement(h, false, true, false);
    TCreateComp3DElement b;
    // The 7 and the 2 match the vertices and the loops added below.
    b.Comp3DBegin(&tools, 7, 2);
    const MeshVertex v[7] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                             {1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
    b.Comp3DAddVertices(v, 7, false);
    // Vertex numbers count from 1 and each loop repeats its first one to close, so the square
    // takes 5 entries and the triangular hole 4. Vertices 5 to 7 lie inside the square and in its
    // plane.
    const std::int32_t outer[5] = {1, 2, 3, 4, 1}, hole[4] = {5, 6, 7, 5};
    b.Comp3DAddFace(outer, 5, 0, false);
    b.Comp3DAddFace(hole, 4, 1, false);
    if (tb::Handle h = b.Comp3DFinish(false, false))
      d->currentSpace->AddElement(h, false, true, false);
    // The file is read back just when the export returns 0, so a failed export adds no seed.
    if (Export3DMFFile(*d, ScratchFile()) == 0) seeds.push_back(orbfuzz::ReadFile(ScratchFile()));
  }
  // Bodies without the header, which the loop below puts in front. Counts must agree with the
  // numbers that follow: GeneralPolygon has 2 contours, each led by its own 3 and three points. In
  // the last text, Reference ( 1 ) leads through the table's entry 1 to the label t1 on the Mesh.
  const char* const texts[] = {
      "Box ( 0 1 0 1 0 0 0 0 1 0 0 0 ) Disk ( )",
      "TriGrid ( 2 2 0 0 0 1 0 0 0 1 0 1 1 0 ) Triangle ( 0 0 0 1 0 0 0 1 0 )",
      "Container ( TriMesh ( 1 0 0 0 3 0 0 1 2 0 0 0 1 0 0 0 1 0 0 0 0 1 1 0 False )"
      " Container ( AttributeSet ( ) DiffuseColor ( 1 0 0 ) ) )",
      "Polyhedron ( 3 0 0 0 1 0 0 0 1 0 0 1 0 1 2 0 ) Polygon ( 3 0 0 0 1 0 0 0 1 0 )",
      "BeginGroup ( DisplayGroup ( ) ) MatrixTransform ( 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 )"
      " EndGroup ( ) GeneralPolygon ( 2 3 0 0 0 4 0 0 0 4 0 3 1 1 0 2 1 0 1 2 0 )",
      "t1: Mesh ( 4 0 0 0 1 0 0 1 1 0 0 1 0 1 0 4 0 1 2 3 ) Reference ( 1 )"
      " TableOfContents ( toc> 2 -1 0 16 1 1 t1> )",
  };
  for (const char* t : texts) {
    const std::string s = std::string("3DMetafile ( 1 6 Normal tableofcontents0> )\n") + t;
    seeds.emplace_back(s.begin(), s.end());
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("threedmf", SetUp, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orbfuzz::WriteFile(ScratchFile(), std::span<const std::uint8_t>(data, size));
  orbfuzz::DocumentScope d;
  // The result is dropped, since a refused file is as valid an outcome as an imported one. Nothing
  // is caught here, so an exception leaving the import ends the run.
  Import3DMFFile(*d, ScratchFile());
  return 0;
}
