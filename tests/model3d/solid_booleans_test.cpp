// Booleans of closed solids: volumes against exact values, closed results,
// turned faces of subtracted solids, merged coplanar faces, and failures
// that leave the inputs as they were.
#include <gtest/gtest.h>

#include <cstring>

#include "context/drawing_resources.h"
#include "geometry/boolean_state.h"
#include "geometry/boolean_state_3d.h"
#include "mesh_fixtures.h"
#include "model3d/solid_booleans.h"
#include "solid_fixtures.h"

namespace mesh_test {
namespace {

using solid_test::BoxSpec;
using solid_test::P3;

class SolidBooleanTest : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    InitDrawingTables();
    BooleanResetAll(ToolHandlerRef{handler_});
  }
  void TearDown() override {
    SetScratchPointCapacity();
    MeshTest::TearDown();
  }
  tb::Handle Box(P3 lo, P3 hi, int k = 1) {
    return Keep(solid_test::BuildMesh(handler_, BoxSpec(lo, hi, k)));
  }
  tb::Handle Sphere(P3 c, double r, int levels) {
    return Keep(solid_test::BuildMesh(handler_, solid_test::SphereSpec(c, r, levels)));
  }
  // The operation on copies of the list; the result is kept for tear-down.
  tb::Handle Combine(std::vector<tb::Handle> list, std::int16_t operation) {
    BooleanResetAll(ToolHandlerRef{handler_});
    if (BooleanOf3DElements(list, std::int32_t(list.size()), operation, false) != 1) return {};
    return Keep(list[0]);
  }
  static std::vector<std::uint8_t> Bytes(tb::Handle h) {
    return std::vector<std::uint8_t>(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
  }
};

TEST_F(SolidBooleanTest, VolumesOfBoxesAreExactAndResultsClosed) {
  struct Case {
    const char* name;
    std::vector<std::pair<P3, P3>> boxes;
    std::int16_t operation;
    double volume;
  } cases[] = {
      {"two overlapping boxes", {{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}}, 1, 15},
      {"a box through a box", {{{0, 0, 0}, {3, 3, 3}}, {{1, 1, -1}, {2, 2, 4}}}, 2, 24},
      {"a pocket from the top", {{{0, 0, 0}, {3, 3, 3}}, {{1, 1, 1}, {2, 2, 4}}}, 2, 25},
      {"intersection of two boxes", {{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}}, 3, 1},
      {"three boxes: first minus two others",
       {{{0, 0, 0}, {4, 4, 1}}, {{1, 1, -1}, {2, 2, 2}}, {{1.5, 1.5, -1}, {3, 3, 2}}},
       2,
       16 - 1 - 2.25 + 0.25},
      {"union of three in a row",
       {{{0, 0, 0}, {2, 1, 1}}, {{1, 0, 0}, {3, 1, 1}}, {{2, 0, 0}, {4, 1, 1}}},
       1,
       4},
      {"intersection of three",
       {{{0, 0, 0}, {2, 2, 2}}, {{1, 0, 0}, {3, 2, 2}}, {{0, 1, 0}, {2, 3, 2}}},
       3,
       2},
      {"disjoint union", {{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {3, 1, 1}}}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tb::Handle> list;
    for (auto [lo, hi] : c.boxes) list.push_back(Box(lo, hi));
    tb::Handle r = Combine(list, c.operation);
    ASSERT_TRUE(r);
    EXPECT_EQ(BooleanResultCode(), 0);
    EXPECT_NEAR(solid_test::Volume(r), c.volume, 1e-9 * c.volume);
    EXPECT_TRUE(solid_test::ClosedAndConsistent(r));
    EXPECT_EQ(At<std::uint8_t>(r, 45), 1) << "marked a closed solid";
  }
}

TEST_F(SolidBooleanTest, SubdividedBoxesAndASphere) {
  tb::Handle a = Box({0, 0, 0}, {2, 2, 2}, 3);
  tb::Handle b = Box({1, 1, 1}, {3, 3, 3}, 3);
  tb::Handle u = Combine({a, b}, 1);
  ASSERT_TRUE(u);
  EXPECT_NEAR(solid_test::Volume(u), 15, 1e-9);
  EXPECT_TRUE(solid_test::ClosedAndConsistent(u));

  // A sphere fully inside a box: the difference is the box less the
  // sphere's polyhedron, the intersection the polyhedron.
  tb::Handle box = Box({-2, -2, -2}, {2, 2, 2});
  tb::Handle sphere = Sphere({0, 0, 0}, 1, 1);
  const double sv = solid_test::Volume(sphere);
  ASSERT_GT(sv, 3.0);
  tb::Handle d = Combine({box, sphere}, 2);
  ASSERT_TRUE(d);
  EXPECT_NEAR(solid_test::Volume(d), 64 - sv, 1e-9 * 64);
  tb::Handle i = Combine({box, sphere}, 3);
  ASSERT_TRUE(i);
  EXPECT_NEAR(solid_test::Volume(i), sv, 1e-9);
  EXPECT_TRUE(solid_test::ClosedAndConsistent(i));
}

TEST_F(SolidBooleanTest, TheSubtractedSolidsFacesTurnRound) {
  tb::Handle r = Combine({Box({0, 0, 0}, {3, 3, 3}), Box({1, 1, 1}, {2, 2, 4})}, 2);
  ASSERT_TRUE(r);
  int floors = 0;
  for (const solid_test::Loop3& loop : solid_test::LoopsOf(r)) {
    bool atOne = true;
    for (const P3& p : loop.points) atOne = atOne && std::fabs(p[2] - 1) < 1e-12;
    if (!atOne) continue;
    ++floors;
    // The pocket's floor was the second box's bottom (facing down): it now
    // faces up, into the pocket.
    EXPECT_GT(solid_test::LoopNormal(loop.points)[2], 0);
  }
  EXPECT_EQ(floors, 1);
}

TEST_F(SolidBooleanTest, CoplanarFacesFacingOneWayMergeOppositeOnesGo) {
  // Two unit boxes stacked: the sides meet in one plane each and merge;
  // the faces at z = 1 face each other and leave no face.
  tb::Handle r = Combine({Box({0, 0, 0}, {1, 1, 1}), Box({0, 0, 1}, {1, 1, 2})}, 1);
  ASSERT_TRUE(r);
  const auto loops = solid_test::LoopsOf(r);
  EXPECT_EQ(loops.size(), 6u);
  for (const solid_test::Loop3& loop : loops) {
    bool atOne = true;
    for (const P3& p : loop.points) atOne = atOne && std::fabs(p[2] - 1) < 1e-12;
    EXPECT_FALSE(atOne) << "no face remains between the boxes";
  }
  EXPECT_NEAR(solid_test::Volume(r), 2, 1e-12);
  EXPECT_TRUE(solid_test::ClosedAndConsistent(r));
}

TEST_F(SolidBooleanTest, OtherOperationCodesMakeNoFaces) {
  tb::Handle a = Box({0, 0, 0}, {2, 2, 2}), b = Box({1, 1, 1}, {3, 3, 3});
  std::vector<tb::Handle> list{a, b};
  EXPECT_EQ(BooleanOf3DElements(list, 2, 7, false), 0);
  EXPECT_EQ(BooleanResultCode(), 0);
  EXPECT_FALSE(list[0]);
  // Fewer than two solids: nothing happens.
  std::vector<tb::Handle> one{a};
  EXPECT_EQ(BooleanOf3DElements(one, 1, 1, true), 0);
  EXPECT_EQ(one[0], a);
}

TEST_F(SolidBooleanTest, AnOverflowFailsAndTheInputsStay) {
  tb::Handle a = Box({0, 0, 0}, {2, 2, 2}, 2), b = Box({1, 1, 1}, {3, 3, 3}, 2);
  const auto bytesA = Bytes(a), bytesB = Bytes(b);
  // Room for two section events only.
  SetScratchPointCapacity(4 * 28);
  std::vector<tb::Handle> list{a, b};
  BooleanResetAll(ToolHandlerRef{handler_});
  EXPECT_EQ(BooleanOf3DElements(list, 2, 1, true), 0);
  EXPECT_EQ(BooleanResultCode(), kBooleanTraceFailed);
  ASSERT_EQ(list[0], a);
  ASSERT_EQ(list[1], b);
  EXPECT_EQ(Bytes(a), bytesA);
  EXPECT_EQ(Bytes(b), bytesB);
  EXPECT_EQ(Boolean3D().builder, nullptr);
}

TEST_F(SolidBooleanTest, InputsKeepTheirBytesAndConsumedOnesGo) {
  // A pentagonal prism whose top corner sits a little off its planes: the
  // operation snaps a working copy, not the element.
  solid_test::MeshSpec prism;
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < 5; ++i)
      prism.vertices.push_back({std::cos(i * 2 * M_PI / 5), std::sin(i * 2 * M_PI / 5), double(z)});
  prism.vertices[5][2] += 1e-6;
  prism.loops.push_back({{6, 7, 8, 9, 10}, false});
  prism.loops.push_back({{5, 4, 3, 2, 1}, false});
  for (int i = 0; i < 5; ++i)
    prism.loops.push_back({{i + 1, (i + 1) % 5 + 1, (i + 1) % 5 + 6, i + 6}, false});
  tb::Handle p = Keep(solid_test::BuildMesh(handler_, prism));
  tb::Handle b = Box({0, -0.5, 0.5}, {2, 0.5, 1.5});
  const auto bytesP = Bytes(p);
  ASSERT_TRUE(Combine({p, b}, 1));
  EXPECT_EQ(Bytes(p), bytesP);

  // Consumed: both inputs go, the result takes the first entry.
  tb::Handle c = solid_test::BuildMesh(handler_, BoxSpec({0, 0, 0}, {2, 2, 2}));
  tb::Handle d = solid_test::BuildMesh(handler_, BoxSpec({1, 1, 1}, {3, 3, 3}));
  std::vector<tb::Handle> list{c, d};
  BooleanResetAll(ToolHandlerRef{handler_});
  ASSERT_EQ(BooleanOf3DElements(list, 2, 3, true), 1);
  Keep(list[0]);
  EXPECT_FALSE(list[1]);
  EXPECT_NEAR(solid_test::Volume(list[0]), 1, 1e-12);
}

}  // namespace
}  // namespace mesh_test
