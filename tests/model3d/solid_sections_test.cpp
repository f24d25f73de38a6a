// Face planes, the meeting point of three planes, vertex snapping and the
// cross-sections of a solid by a face plane.
#include <gtest/gtest.h>

#include <cmath>

#include "context/drawing_resources.h"
#include "geometry/boolean_state.h"
#include "geometry/boolean_state_3d.h"
#include "geometry/engine_tolerance.h"
#include "mesh_fixtures.h"
#include "model3d/solid_booleans.h"
#include "model3d/solid_sections.h"
#include "solid_fixtures.h"

namespace mesh_test {
namespace {

using solid_test::MeshSpec;
using solid_test::P3;

class SolidSectionTest : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    InitDrawingTables();
    BooleanResetAll(ToolHandlerRef{handler_});
  }
  tb::Handle Build(const MeshSpec& m, bool merge = false) {
    return Keep(solid_test::BuildMesh(handler_, m, merge));
  }
  static void SetPlane(P3 c, P3 n, std::int16_t kind) {
    for (int a = 0; a < 3; ++a)
      Boolean3D().faceCentroid[a] = c[a], Boolean3D().faceNormal[a] = n[a];
    Boolean3D().planeKind = kind;
  }
};

TEST_F(SolidSectionTest, FacePlanesAsATable) {
  const double r = 1 / std::sqrt(2.0);
  struct Case {
    const char* name;
    MeshSpec mesh;
    P3 centroid, normal;
    std::int16_t planeKind;
  } cases[] = {
      {"unit square at height 1, counter-clockwise from above",
       {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{{1, 2, 3, 4}, false}}},
       {0.5, 0.5, 1},
       {0, 0, -1},
       1},
      {"a face with a hole: the hole's vertices count",
       {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}},
        {{{1, 2, 3, 4}, false}, {{5, 6, 7, 8}, true}}},
       {14.0 / 8, 14.0 / 8, 0},
       {0, 0, -1},
       1},
      {"a diagonal wall",
       {{{1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 1}}, {{{1, 2, 3, 4}, false}}},
       {0.5, 0.5, 0.5},
       {-r, -r, 0},
       5},
      {"a wall facing x",
       {{{2, 0, 0}, {2, 0, 1}, {2, 1, 1}, {2, 1, 0}}, {{{1, 2, 3, 4}, false}}},
       {2, 0.5, 0.5},
       {1, 0, 0},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle h = Build(c.mesh);
    MeshLists lists;
    ASSERT_TRUE(GetMeshLists(h, lists));
    double centroid[3], normal[3], box[6];
    FacePlane(lists, 1, centroid, normal, box);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(centroid[a], c.centroid[a], 1e-15) << a;
      EXPECT_NEAR(normal[a], c.normal[a], 1e-15) << a;
    }
    SolidMesh solid;
    ASSERT_TRUE(ReadSolidMesh(h, solid));
    SetUpFacePlane(solid, 1);
    EXPECT_EQ(Boolean3D().planeKind, c.planeKind);
  }
}

TEST_F(SolidSectionTest, ThreePlanesMeetInAPointUnlessTwoAreTheSame) {
  const double c1[3] = {1, 0, 0}, n1[3] = {1, 0, 0};
  const double c2[3] = {0, 2, 0}, n2[3] = {0, 1, 0};
  const double c3[3] = {0, 0, 3}, n3[3] = {0, 0, -1};
  double v[3] = {9, 9, 9};
  ASSERT_TRUE(IntersectThreePlanes(c1, n1, c2, n2, c3, n3, v));
  EXPECT_DOUBLE_EQ(v[0], 1);
  EXPECT_DOUBLE_EQ(v[1], 2);
  EXPECT_DOUBLE_EQ(v[2], 3);
  // Slanted planes through (1, 2, 3).
  const double m1[3] = {0.6, 0.8, 0}, m2[3] = {0, 0.6, 0.8}, m3[3] = {0.8, 0, 0.6};
  const double p[3] = {1, 2, 3};
  double w[3] = {0, 0, 0};
  ASSERT_TRUE(IntersectThreePlanes(p, m1, p, m2, p, m3, w));
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(w[a], p[a], 1e-12);
  double u[3] = {7, 8, 9};
  EXPECT_FALSE(IntersectThreePlanes(c1, n1, c2, n1, c3, n3, u)) << "equal normals";
  EXPECT_FALSE(IntersectThreePlanes(c1, n3, c2, n2, c3, n3, u));
  EXPECT_EQ(u[0], 7);
  EXPECT_EQ(u[2], 9);
}

// A pentagonal prism with its top corner 6 raised by `lift`; with `split`
// the side face at corner 6 is two triangles, so that four faces meet there.
MeshSpec Prism(double lift, bool split) {
  MeshSpec m;
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < 5; ++i)
      m.vertices.push_back({std::cos(i * 2 * M_PI / 5), std::sin(i * 2 * M_PI / 5), double(z)});
  m.vertices[5][2] += lift;
  m.loops.push_back({{6, 7, 8, 9, 10}, false});
  m.loops.push_back({{5, 4, 3, 2, 1}, false});
  for (int i = 0; i < 5; ++i) {
    const int a = i + 1, b = (i + 1) % 5 + 1;
    if (split && i == 0) {
      m.loops.push_back({{a, b, a + 5}, false});
      m.loops.push_back({{b, b + 5, a + 5}, false});
    } else {
      m.loops.push_back({{a, b, b + 5, a + 5}, false});
    }
  }
  return m;
}

TEST_F(SolidSectionTest, SnappingMovesOnlyCornersOfThreeFacesWithALargeOne) {
  const double lift = 1e-3;
  {
    SCOPED_TRACE("three faces, the top a pentagon: moved onto all three planes");
    tb::Handle h = Build(Prism(lift, false));
    MeshLists before;
    ASSERT_TRUE(GetMeshLists(h, before));
    // The planes as they stand before the move.
    std::vector<std::array<double, 6>> planes;
    for (std::int32_t f = 1; f <= before.faceCount; ++f) {
      std::array<double, 6> p;
      FacePlane(before, f, p.data(), p.data() + 3, nullptr);
      planes.push_back(p);
    }
    SnapVerticesToFacePlanes(before);
    MeshLists l;
    ASSERT_TRUE(GetMeshLists(h, l));
    const MeshVertex v = l.vertices[5];
    EXPECT_NE(v.z, 1 + lift);
    // Corner 6 lies on the top (loop 1) and the sides 3 and 7.
    for (int f : {0, 2, 6}) {
      const auto& p = planes[size_t(f)];
      EXPECT_NEAR(p[3] * (v.x - p[0]) + p[4] * (v.y - p[1]) + p[5] * (v.z - p[2]), 0, 1e-12) << f;
    }
  }
  {
    SCOPED_TRACE("four faces meet at the corner");
    tb::Handle h = Build(Prism(lift, true));
    MeshLists l;
    ASSERT_TRUE(GetMeshLists(h, l));
    SnapVerticesToFacePlanes(l);
    const MeshVertex v = l.vertices[5];
    EXPECT_EQ(v.z, 1 + lift);
    EXPECT_EQ(v.x, std::cos(0.0));
  }
  {
    SCOPED_TRACE("a box: only quadrilaterals");
    tb::Handle h = Build(solid_test::BoxSpec({0, 0, 0}, {1, 1, 1 + lift}), true);
    MeshLists l;
    ASSERT_TRUE(GetMeshLists(h, l));
    l.vertices[l.vertexCount - 1].z += lift;  // one corner off its planes
    const auto before =
        std::vector<std::uint8_t>(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
    SnapVerticesToFacePlanes(l);
    EXPECT_EQ(std::vector<std::uint8_t>(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)), before);
  }
}

TEST_F(SolidSectionTest, SectionsOfAUnitCube) {
  tb::Handle cube = Build(solid_test::BoxSpec({0, 0, 0}, {1, 1, 1}), true);
  SolidMesh solid;
  ASSERT_TRUE(ReadSolidMesh(cube, solid));
  const double r = 1 / std::sqrt(2.0);
  {
    SCOPED_TRACE("cut at mid-height: a closed unit square");
    SetPlane({0.5, 0.5, 0.5}, {0, 0, 1}, 1);
    std::optional<PolygonShape> s = SectionOfSolid(solid, false, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(BooleanResultCode(), 0);
    ASSERT_EQ(s->figures.size(), 1u);
    EXPECT_EQ(s->VertexCount(), 5);
    EXPECT_TRUE(SameXY(s->vertices.front(), s->vertices.back()));
    const RealRect b = ShapeBounds(*s);
    EXPECT_EQ(b.minFirst, 0);
    EXPECT_EQ(b.maxFirst, 1);
    EXPECT_EQ(b.minSecond, 0);
    EXPECT_EQ(b.maxSecond, 1);
  }
  struct Case {
    const char* name;
    P3 centroid, normal;
    bool left, right;
    bool some;
  } cases[] = {
      {"touching only along an edge", {0, 0, 1}, {0, -r, r}, false, true, false},
      {"touching only along an edge, other flags", {0, 0, 1}, {0, -r, r}, true, true, false},
      {"the top face, the cube on the right side", {0.5, 0.5, 1}, {0, 0, 1}, false, true, true},
      {"the top face, only the left side counts", {0.5, 0.5, 1}, {0, 0, 1}, true, false, false},
      {"the plane misses the cube", {0, 0, 2}, {0, 0, 1}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPlane(c.centroid, c.normal, 1);
    std::optional<PolygonShape> s = SectionOfSolid(solid, c.left, c.right);
    EXPECT_EQ(s.has_value(), c.some);
    EXPECT_EQ(BooleanResultCode(), 0);
  }
}

TEST_F(SolidSectionTest, AFullSegmentListEndsTheSectionWith123) {
  tb::Handle box = Build(solid_test::BoxSpec({0, 0, 0}, {1, 1, 1}, 4), true);
  SolidMesh solid;
  ASSERT_TRUE(ReadSolidMesh(box, solid));
  SetPlane({0.5, 0.5, 0.5}, {0, 0, 1}, 1);
  SetScratchPointCapacity(8 * 28);  // four pairs: the cut needs 16
  EXPECT_FALSE(SectionOfSolid(solid, false, true));
  EXPECT_EQ(BooleanResultCode(), kBooleanTraceFailed);
  SetScratchPointCapacity();
  Boolean().resultCode = 0;
  EXPECT_TRUE(SectionOfSolid(solid, false, true));
  EXPECT_EQ(BooleanResultCode(), 0);
}

}  // namespace
}  // namespace mesh_test
