// The booleans of solids and the hidden-line outline pass at two sizes
// each, to show how they grow: two overlapping boxes with every side split
// into k x k quadrilaterals (many faces share a plane), two overlapping
// spheres of triangles (every face its own plane), and a scene of projected
// faces overlapping their neighbours, against the same edges projected with
// no hiding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "context/drawing_resources.h"
#include "document/element_kind.h"
#include "geometry/boolean_state.h"
#include "geometry/outline_pass.h"
#include "geometry/polyline_record.h"
#include "model3d/solid_booleans.h"
#include "tests/model3d/solid_fixtures.h"
#include "tools/tools_unit.h"

namespace {

using solid_test::MeshSpec;
using solid_test::P3;

// Fixture for the two union benchmarks. The constructor starts the units and builds one mesh per
// spec, Run times a boolean over them, and the destructor frees the meshes before the handler and
// the tools unit. The handles in list belong to the fixture for its whole life.
struct Solids {
  TToolHandler* handler = nullptr;
  std::vector<tb::Handle> list;

  explicit Solids(const std::vector<MeshSpec>& specs) {
    InitToolsUnit();
    InitDrawingTables();
    handler = new TToolHandler();
    handler->ToolsUnitSetup(nullptr, nullptr);
    for (const MeshSpec& s : specs) list.push_back(solid_test::BuildMesh(handler, s));
  }
  ~Solids() {
    for (tb::Handle h : list) tb::DisposeHandle(h);
    handler->Free();
    ReleaseToolsUnit();
  }
  // Sums the faces of the operands, not of the result; a handle whose mesh lists cannot be read
  // adds nothing.
  std::int32_t Faces() const {
    std::int32_t n = 0;
    for (tb::Handle h : list) {
      MeshLists l;
      if (GetMeshLists(h, l)) n += l.faceCount;
    }
    return n;
  }
  void Run(benchmark::State& state, std::int16_t operation) {
    for (auto _ : state) {
      // Copies the handles, not the meshes: the result comes back in work[0], while list keeps
      // naming the operands for the next iteration. The reset and the disposal of the result are
      // timed too.
      std::vector<tb::Handle> work = list;
      BooleanResetAll(ToolHandlerRef{handler});
      if (BooleanOf3DElements(work, std::int32_t(work.size()), operation, false) != 1)
        state.SkipWithError("no result");
      else
        tb::DisposeHandle(work[0]);
    }
    state.counters["faces"] = Faces();
  }
};

// A sphere of stacks x slices with triangles only: 2 x slices x (stacks − 1)
// faces.
MeshSpec UvSphere(P3 c, double r, int stacks, int slices) {
  MeshSpec m;
  // Vertex numbers start at 1: the poles are 1 and 2, and ring i begins at 3 + (i - 1) * slices.
  // The modulo closes the ring: with 16 slices, at(1, 16) is 3 again, the same vertex as at(1, 0).
  auto at = [&](int i, int j) -> std::int32_t {
    if (i == 0) return 1;
    if (i == stacks) return 2;
    return 3 + (i - 1) * slices + (j % slices);
  };
  m.vertices.push_back({c[0], c[1], c[2] + r});
  m.vertices.push_back({c[0], c[1], c[2] - r});
  for (int i = 1; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      // Odd rings are turned by half a slice, 11.25 degrees with 16 slices. Without the turn, the
      // four corners between two rings would lie in one plane and their two triangles would be
      // coplanar.
      const double t = M_PI * i / stacks, p = 2 * M_PI * (j + 0.5 * (i % 2)) / slices;
      m.vertices.push_back({c[0] + r * std::sin(t) * std::cos(p),
                            c[1] + r * std::sin(t) * std::sin(p), c[2] + r * std::cos(t)});
    }
  for (int j = 0; j < slices; ++j) {
    m.loops.push_back({{at(0, 0), at(1, j), at(1, j + 1)}, false});
    // The bottom cap takes j + 1 before j, the reverse of the top cap, so that both wind
    // counterclockwise seen from outside, as the bands do.
    m.loops.push_back({{at(stacks, 0), at(stacks - 1, j + 1), at(stacks - 1, j)}, false});
  }
  for (int i = 1; i + 1 < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      m.loops.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, false});
      m.loops.push_back({{at(i, j), at(i + 1, j + 1), at(i, j + 1)}, false});
    }
  return m;
}

void BM_UnionSubdividedBoxes(benchmark::State& state) {
  const int k = int(state.range(0));
  // The boxes share the cube from 1 to 2 on each axis. Twelve sides of k x k faces make 1,200
  // faces at k = 10 and 12,288 at k = 32.
  Solids s(
      {solid_test::BoxSpec({0, 0, 0}, {2, 2, 2}, k), solid_test::BoxSpec({1, 1, 1}, {3, 3, 3}, k)});
  s.Run(state, 1);
}
BENCHMARK(BM_UnionSubdividedBoxes)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_UnionSpheres(benchmark::State& state) {
  // 2 x 256 and 2 x 2500 faces.
  const bool large = state.range(0) > 1000;
  // The argument only selects one of two meshes; it is not used as a face count. The centres lie
  // about 0.79 apart, less than two radii, so the surfaces cross.
  const int stacks = large ? 26 : 9, slices = large ? 50 : 16;
  Solids s({UvSphere({0, 0, 0}, 1, stacks, slices), UvSphere({0.7, 0.3, 0.2}, 1, stacks, slices)});
  s.Run(state, 1);
}
BENCHMARK(BM_UnionSpheres)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// A grid of squares, each overlapping its right and lower neighbours, on
// tilted depth planes; four faces to a source element.
tb::Handle OutlineScene(std::int32_t count) {
  tb::Handle array = tb::NewHandle(0);
  // Squares of side 4 stand 3 apart, so neighbours overlap by 1. The grid is 45 wide for 2,000
  // faces and 142 for 20,000.
  const int side = int(std::ceil(std::sqrt(double(count))));
  for (std::int32_t i = 0; i < count; ++i) {
    const double x = 3.0 * (i % side), y = 3.0 * (i / side);
    PolygonShape s;
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}, {0.0, 0.0}})
      s.vertices.push_back(MakeVertex(x + dx, y + dy));
    SetSingleFigure(s);
    FaceDepthRecord r;
    r.plane[0] = 0.01 * ((i * 7) % 5 - 2);
    r.plane[1] = 0.01 * ((i * 3) % 5 - 2);
    // Chosen so that the depth at the corner (x, y) is (i * 13) % 17. Over one square the tilt
    // adds at most 0.16 either way, while overlapping neighbours differ by at least 1 at both
    // benchmark sizes, so faces hide each other but never intersect.
    r.plane[2] = double((i * 13) % 17) - r.plane[0] * x - r.plane[1] * y;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const Point2DRecord& v : s.vertices) {
      const double d = r.plane[0] * v.first + r.plane[1] * v.second + r.plane[2];
      lo = std::min(lo, d), hi = std::max(hi, d);
    }
    // The bounds are negated depths, so bound1 is never below bound2: face 1 spans 13 to 13.04 and
    // stores -13 and -13.04.
    r.bound1 = -lo, r.bound2 = -hi;
    r.sourceId = i / 4;
    tb::Handle depth = NewFaceDepthRecord(r);
    std::vector<std::uint8_t> bytes = WritePolylineRecord(s);
    // The depth handle's id must be in the bytes before PtrToHand copies them into the face's own
    // handle.
    std::memcpy(bytes.data() + kFaceDepthHandleOffset, &depth.id, 4);
    tb::Handle face;
    tb::PtrToHand(bytes.data(), &face, tb::Size(bytes.size()));
    // Appends the 4-byte id, so entry i of the array sits at byte 4 * i, where the readers below
    // look for it.
    tb::PtrAndHand(&face.id, array, 4);
  }
  return array;
}

// Frees the handle in each of the first count entries, then the array itself; the ids must be read
// before the array goes.
void DisposeResults(tb::Handle array, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    tb::Handle h;
    std::memcpy(&h.id, tb::Deref(array) + 4 * i, 4);
    tb::DisposeHandle(h);
  }
  tb::DisposeHandle(array);
}

bool NeverStop() { return false; }

void BM_OutlinePass(benchmark::State& state) {
  const std::int32_t n = std::int32_t(state.range(0));
  SetOutlineStopProc(NeverStop);
  std::int64_t segments = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Rebuilt untimed for each iteration, because the pass leaves its results in the same array
    // and updates count to match.
    tb::Handle array = OutlineScene(n);
    std::int32_t count = n;
    BooleanResetState(ToolHandlerRef{});
    state.ResumeTiming();
    OutlinePass(array, count);
    state.PauseTiming();
    // Cleared each time, so the counter reports the last iteration's segments and not a running
    // sum.
    segments = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      tb::Handle h;
      std::memcpy(&h.id, tb::Deref(array) + 4 * i, 4);
      segments += (tb::GetHandleSize(h) - 110) / 36;
    }
    DisposeResults(array, count);
    state.ResumeTiming();
  }
  SetOutlineStopProc(nullptr);
  state.counters["segments"] = double(segments);
}
BENCHMARK(BM_OutlinePass)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same faces' edges projected into segment records per source element,
// hiding nothing.
void BM_PlainProjection(benchmark::State& state) {
  const std::int32_t n = std::int32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    tb::Handle array = OutlineScene(n);
    state.ResumeTiming();
    std::vector<tb::Handle> results;
    SegmentElement group;
    std::int32_t source = -1;
    for (std::int32_t i = 0; i < n; ++i) {
      tb::Handle face;
      std::memcpy(&face.id, tb::Deref(array) + 4 * i, 4);
      PolygonShape s;
      ReadPolylineRecord(tb::Bytes(face), s);
      const tb::Handle depthHandle([&] {
        std::uint32_t id;
        std::memcpy(&id, tb::Deref(face) + kFaceDepthHandleOffset, 4);
        return id;
      }());
      FaceDepthRecord r;
      ReadFaceDepthRecord(depthHandle, r);
      // Writes out the finished group when the source changes. This relies on faces of one source
      // being adjacent, as i / 4 makes them; the empty test keeps the first face from writing an
      // empty record.
      if (r.sourceId != source && !group.vertices.empty()) {
        const auto bytes = WriteSegmentRecord(group);
        tb::Handle out;
        tb::PtrToHand(bytes.data(), &out, tb::Size(bytes.size()));
        results.push_back(out);
        group.vertices.clear();
      }
      source = r.sourceId;
      // Vertices count from 1 and the last repeats the first, so five vertices give four edges,
      // each stored as its own pair.
      for (std::int32_t v = 1; v < s.VertexCount(); ++v) {
        group.vertices.push_back(s.Vertex(v));
        group.vertices.push_back(s.Vertex(v + 1));
      }
      tb::DisposeHandle(depthHandle);
      tb::DisposeHandle(face);
    }
    // The last source has no successor to trigger the write above, so its group is written here.
    // 2,000 faces end as 500 records.
    if (!group.vertices.empty()) {
      const auto bytes = WriteSegmentRecord(group);
      tb::Handle out;
      tb::PtrToHand(bytes.data(), &out, tb::Size(bytes.size()));
      results.push_back(out);
    }
    benchmark::DoNotOptimize(results.data());
    state.PauseTiming();
    for (tb::Handle h : results) tb::DisposeHandle(h);
    tb::DisposeHandle(array);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainProjection)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
