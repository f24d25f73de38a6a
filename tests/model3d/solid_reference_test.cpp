// The solid booleans against a reference mesh library: the same operands,
// triangulated, combined by its corefinement; the volumes must agree and
// the program's results must be closed surfaces for it too.
#include <gtest/gtest.h>

#include "context/drawing_resources.h"
#include "geometry/boolean_state.h"
#include "mesh_fixtures.h"
#include "model3d/solid_booleans.h"
#include "solid_fixtures.h"

#ifdef ORB_HAVE_CGAL
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace mesh_test {
namespace {

using solid_test::MeshSpec;
using solid_test::P3;

#ifdef ORB_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Turns a fixture solid into a closed triangle mesh of the reference library. Vertex numbers drop
// by one, as the library counts from 0. The hole flag is not carried over, so the specification
// must have no holes, which holds for the boxes and spheres used here.
Mesh ReferenceMesh(const MeshSpec& spec) {
  std::vector<Kernel::Point_3> points;
  for (const P3& p : spec.vertices) points.emplace_back(p[0], p[1], p[2]);
  std::vector<std::vector<std::size_t>> polygons;
  for (const auto& [loop, hole] : spec.loops) {
    std::vector<std::size_t> polygon;
    for (std::int32_t v : loop) polygon.push_back(std::size_t(v - 1));
    polygons.push_back(polygon);
  }
  // The boxes' sides share corners by position only.
  std::vector<Kernel::Point_3> unique;
  // Maps each point to the first one with exactly equal coordinates. A box of six quadrilaterals
  // lists 24 vertices, which become 8; left apart, its sides would share no edge and the mesh
  // would be open.
  std::vector<std::size_t> map(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::size_t k = 0;
    while (k < unique.size() && unique[k] != points[i]) ++k;
    if (k == unique.size()) unique.push_back(points[i]);
    map[i] = k;
  }
  for (auto& polygon : polygons)
    for (std::size_t& v : polygon) v = map[v];
  Mesh mesh;
  PMP::polygon_soup_to_polygon_mesh(unique, polygons, mesh);
  // Corefinement takes triangle meshes only; a box's 6 quadrilaterals become 12 triangles.
  PMP::triangulate_faces(mesh);
  return mesh;
}

// Computes the expected volume from the specifications alone, independent of the program's own
// mesh. Corefinement also alters its two operands, so they are built afresh on every call. The
// order matters for operation 2, which is a minus b.
double ReferenceVolume(const MeshSpec& a, const MeshSpec& b, std::int16_t operation) {
  Mesh ma = ReferenceMesh(a), mb = ReferenceMesh(b), out;
  bool ok = false;
  switch (operation) {
    case 1:
      ok = PMP::corefine_and_compute_union(ma, mb, out);
      break;
    case 2:
      ok = PMP::corefine_and_compute_difference(ma, mb, out);
      break;
    default:
      ok = PMP::corefine_and_compute_intersection(ma, mb, out);
      break;
  }
  EXPECT_TRUE(ok);
  return CGAL::to_double(PMP::volume(out));
}

// The program's result as the reference library's mesh: closed when every
// edge has a face on each side.
bool ReferenceSaysClosed(tb::Handle h) {
  // Welding also puts points lying on an edge into that edge. Without this, a long edge beside two
  // shorter ones would match neither, and a closed surface would look open.
  const solid_test::WeldedLoops w = solid_test::Weld(h);
  std::vector<Kernel::Point_3> points;
  for (const P3& p : w.points) points.emplace_back(p[0], p[1], p[2]);
  std::vector<std::vector<std::size_t>> polygons;
  for (std::size_t i = 0; i < w.loops.size(); ++i) {
    if (w.holes[i]) return false;  // faces with holes are not polygons for it
    polygons.emplace_back(w.loops[i].begin(), w.loops[i].end());
  }
  // The conversion below requires this. It fails, for example, when three polygons share an edge
  // or two neighbours run along it in the same direction.
  if (!PMP::is_polygon_soup_a_polygon_mesh(polygons)) return false;
  Mesh mesh;
  PMP::polygon_soup_to_polygon_mesh(points, polygons, mesh);
  // A surface with a face missing can still pass the check above; only its border edges, found
  // here, show that it is open.
  return CGAL::is_closed(mesh);
}
#endif

class SolidReferenceTest : public MeshTest {
 protected:
  void SetUp() override {
#ifndef ORB_HAVE_CGAL
    // The macro returns from SetUp and the test body does not run, so the test is reported as
    // skipped, not as passed.
    GTEST_SKIP() << "the reference mesh library is not installed";
#endif
    MeshTest::SetUp();
    InitDrawingTables();
  }
};

TEST_F(SolidReferenceTest, VolumesAgreeWithTheReferenceAndResultsAreClosed) {
#ifdef ORB_HAVE_CGAL
  struct Case {
    const char* name;
    MeshSpec a, b;
    std::int16_t operation;
    // False where the result has a face with a hole, which ReferenceSaysClosed would reject. The
    // last sphere spans y 0.25 to 1.85 and z 0.15 to 1.75 on the side x = 2, well inside 0 to 2,
    // and so cuts a hole in it.
    bool noHoles;
  } cases[] = {
      {"union of two overlapping boxes", solid_test::BoxSpec({0, 0, 0}, {2, 2, 2}),
       solid_test::BoxSpec({1, 1, 1}, {3, 3, 3}), 1, true},
      {"a box minus a box through it", solid_test::BoxSpec({0, 0, 0}, {3, 3, 3}),
       solid_test::BoxSpec({1, 1, -1}, {2, 2, 4}), 2, false},
      {"intersection of two boxes", solid_test::BoxSpec({0, 0, 0}, {2, 2, 2}),
       solid_test::BoxSpec({1, 1, 1}, {3, 3, 3}), 3, true},
      // Over the edge x = y = 2: the box's faces are notched, not holed.
      {"a box and a sphere: union", solid_test::BoxSpec({0, 0, 0}, {2, 2, 2}),
       solid_test::SphereSpec({2.03, 1.97, 1.05}, 0.9, 2), 1, true},
      {"a box and a sphere: difference", solid_test::BoxSpec({0, 0, 0}, {2, 2, 2}),
       solid_test::SphereSpec({2.03, 1.97, 1.05}, 0.9, 2), 2, true},
      {"a box and a sphere: intersection", solid_test::BoxSpec({0, 0, 0}, {2, 2, 2}),
       solid_test::SphereSpec({2.03, 1.97, 1.05}, 0.9, 2), 3, true},
      {"a sphere inside a box's face: union", solid_test::BoxSpec({0, 0, 0}, {2, 2, 2}),
       solid_test::SphereSpec({2, 1.05, 0.95}, 0.8, 2), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both operands are kept before the call, because the result then replaces the first entry of
    // the list and the operands, not consumed, still need disposing of.
    std::vector<tb::Handle> list{Keep(solid_test::BuildMesh(handler_, c.a)),
                                 Keep(solid_test::BuildMesh(handler_, c.b))};
    BooleanResetAll(ToolHandlerRef{handler_});
    ASSERT_EQ(BooleanOf3DElements(list, 2, c.operation, false), 1);
    tb::Handle r = Keep(list[0]);
    const double expected = ReferenceVolume(c.a, c.b, c.operation);
    EXPECT_NEAR(solid_test::Volume(r), expected, 1e-6 * expected);
    EXPECT_TRUE(solid_test::ClosedAndConsistent(r));
    if (c.noHoles) {
      EXPECT_TRUE(ReferenceSaysClosed(r));
    }
  }
#endif
}

}  // namespace
}  // namespace mesh_test
