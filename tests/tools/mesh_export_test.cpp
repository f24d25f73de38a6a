// The split of mesh faces with holes into simple faces for the exporters,
// and its pieces: ring clipping to a slab and the cut of a slab's figure
// into quadrilaterals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "core/view_transform.h"
#include "tests/tools/mesh_support.h"
#include "tests/tools/tools_test_support.h"
#include "tools/mesh_export.h"

namespace mesh_views_test {
namespace {

class MeshExportTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    doc_ = &NewDocument();
    tool_ = dynamic_cast<TTool3D*>(doc_->toolHandler->meshTool);
    ASSERT_NE(tool_, nullptr);
  }
  void TearDown() override {
    for (tb::Handle& h : owned_) tb::DisposeHandle(h);
    owned_.clear();
    ToolsTest::TearDown();
  }
  tb::Handle Own(tb::Handle h) {
    owned_.push_back(h);
    return h;
  }
  // Each face's points, in order.
  static std::vector<std::vector<Coord3>> Faces(tb::Handle h) {
    MeshLists l;
    EXPECT_TRUE(GetMeshLists(h, l));
    std::vector<std::vector<Coord3>> out;
    for (int j = 0; j < l.faceCount; ++j) {
      std::vector<Coord3> f;
      for (int e = l.faces[j].first; e <= l.faces[j].last; ++e) {
        const MeshVertex& v = l.vertices[l.indices[e - 1] - 1];
        f.push_back(Coord3{{v.x, v.y, v.z}});
      }
      out.push_back(f);
    }
    return out;
  }

  TMainDocument* doc_ = nullptr;
  TTool3D* tool_ = nullptr;
  std::vector<tb::Handle> owned_;
};

using Box = std::array<double, 6>;  // min x, y, z, max x, y, z

Box BoxOf(const std::vector<Coord3>& points) {
  Box b{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (const Coord3& p : points) {
    for (int a = 0; a < 3; ++a) {
      b[a] = std::min(b[a], p[a]);
      b[a + 3] = std::max(b[a + 3], p[a]);
    }
  }
  return b;
}

TEST_F(MeshExportTest, AFaceWithACentredHoleBecomesFourQuadrilaterals) {
  // The 4 by 4 square with a 2 by 2 hole in its middle, laid in each of the
  // three coordinate planes: (a, b) are the two coordinates in the plane.
  // The slabs run along y, or along x for a face in a plane of constant y.
  struct Case {
    const char* name;
    std::function<Coord3(double a, double b)> place;
    bool slabsAlongA;
  } cases[] = {
      {"plane z = 5",
       [](double a, double b) {
         return Coord3{{a, b, 5}};
       },
       false},
      {"plane x = -2",
       [](double a, double b) {
         return Coord3{{-2, a, b}};
       },
       true},
      {"plane y = 7",
       [](double a, double b) {
         return Coord3{{a, 7, b}};
       },
       true},
  };
  const double outer[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const double hole[4][2] = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};  // the other way round
  for (const Case& c : cases) {
    // The four pieces (a0, b0, a1, b1): two across the whole face below and
    // above the hole along the slab axis, two beside it.
    const double acrossB[4][4] = {{0, 0, 4, 1}, {0, 3, 4, 4}, {0, 1, 1, 3}, {3, 1, 4, 3}};
    const double acrossA[4][4] = {{0, 0, 1, 4}, {3, 0, 4, 4}, {1, 0, 3, 1}, {1, 3, 3, 4}};
    const auto& pieces = c.slabsAlongA ? acrossA : acrossB;
    std::vector<Coord3> points;
    for (const auto& p : outer) points.push_back(c.place(p[0], p[1]));
    for (const auto& p : hole) points.push_back(c.place(p[0], p[1]));
    tb::Handle h = Own(MakeMesh(*tool_, points, {{{1, 2, 3, 4, 1}}, {{5, 6, 7, 8, 5}, true}}));
    const std::vector<std::uint8_t> before(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
    CurrentViewTransform.nonIdentity = 1;  // identity data: only the flag is set
    tb::Handle split = Own(tool_->SplitFacesForExport(h));
    EXPECT_EQ(CurrentViewTransform.nonIdentity, 1) << c.name << ": the flag comes back";
    CurrentViewTransform.nonIdentity = 0;
    ASSERT_TRUE(tool_->IsValidElement(split)) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)), before)
        << c.name << ": the source is left as it was";
    const auto faces = Faces(split);
    ASSERT_EQ(faces.size(), 4u) << c.name;
    std::vector<Box> got, want;
    for (const auto& f : faces) {
      EXPECT_EQ(f.size(), 5u) << c.name;
      EXPECT_EQ(f.front(), f.back()) << c.name << ": closed";
      got.push_back(BoxOf(f));
    }
    for (const auto& p : pieces) want.push_back(BoxOf({c.place(p[0], p[1]), c.place(p[2], p[3])}));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    for (std::size_t k = 0; k < 4; ++k)
      for (int a = 0; a < 6; ++a) EXPECT_NEAR(got[k][a], want[k][a], 1e-9) << c.name;
    // The pieces cover the face without the hole: 16 - 4.
    double length, area, volume;
    tool_->MeasureElement(split, false, length, true, area, volume);
    EXPECT_NEAR(area, 12, 1e-9) << c.name;
  }
}

TEST_F(MeshExportTest, SimpleFacesPassUnchangedAndSmallResultsAreCopies) {
  const std::vector<Coord3> quad = {{{0, 0, 0}}, {{2, 0, 1}}, {{2, 3, 1}}, {{0, 3, 0}}};
  tb::Handle h = Own(MakeMesh(*tool_, quad, {{{1, 2, 3, 4, 1}}}));
  ElementHeader(h)->layer = 4;
  tb::Handle split = Own(tool_->SplitFacesForExport(h));
  const auto faces = Faces(split);
  ASSERT_EQ(faces.size(), 1u);
  const std::vector<Coord3> expected = {quad[0], quad[1], quad[2], quad[3], quad[0]};
  EXPECT_EQ(faces[0], expected);
  EXPECT_EQ(ElementHeader(split)->layer, 4) << "the source's attributes";

  // A triangle converts to 4 vertices only: a plain copy of the source.
  tb::Handle tri = Own(MakeMesh(*tool_, quad, {{{1, 2, 3, 1}}}));
  tb::Handle copy = Own(tool_->SplitFacesForExport(tri));
  ASSERT_NE(copy.id, tri.id);
  EXPECT_EQ(std::vector<std::uint8_t>(tb::Deref(copy), tb::Deref(copy) + tb::GetHandleSize(copy)),
            std::vector<std::uint8_t>(tb::Deref(tri), tb::Deref(tri) + tb::GetHandleSize(tri)));
}

TEST_F(MeshExportTest, AFaceOfMoreThan512PointsStopsTheRun) {
  std::vector<Coord3> points = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}};
  std::vector<int> big;
  for (int i = 0; i < 600; ++i) {
    points.push_back(Coord3{{std::cos(i * 0.01), std::sin(i * 0.01), 2}});
    big.push_back(5 + i);
  }
  big.push_back(5);
  const FaceSpec square{{1, 2, 3, 4, 1}};
  tb::Handle h = Own(MakeMesh(*tool_, points, {square, {big}, square}));
  const auto faces = Faces(Own(tool_->SplitFacesForExport(h)));
  ASSERT_EQ(faces.size(), 1u) << "the square before the large face only";
  EXPECT_EQ(faces[0].size(), 5u);
  // Nothing converted before it: a copy of the source.
  tb::Handle first = Own(MakeMesh(*tool_, points, {{big}, square}));
  tb::Handle copy = Own(tool_->SplitFacesForExport(first));
  EXPECT_EQ(tb::GetHandleSize(copy), tb::GetHandleSize(first));
}

std::vector<SlabPoint> Ring(std::initializer_list<std::array<double, 3>> points) {
  std::vector<SlabPoint> out;
  for (const auto& p : points) out.push_back({p[0], p[1], p[2]});
  return out;
}

TEST_F(MeshExportTest, RingClipping) {
  // A square ring in (v, depth) from depth 0 to 4.
  const auto square = Ring({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {0, 0, 0}});
  struct Case {
    const char* name;
    double level;
    bool keepAbove;
    std::vector<SlabPoint> expected;
  } cases[] = {
      {"keep above 1", 1, true, Ring({{4, 0, 1}, {4, 0, 4}, {0, 0, 4}, {0, 0, 1}, {4, 0, 1}})},
      {"keep below 1", 1, false, Ring({{0, 0, 0}, {4, 0, 0}, {4, 0, 1}, {0, 0, 1}, {0, 0, 0}})},
      {"level on the bottom edge keeps all", 0, true, square},
      {"nothing above 5", 5, true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClipRingAtDepth(square, c.level, c.keepAbove), c.expected) << c.name;

  std::vector<SlabPoint> out;
  EXPECT_TRUE(ClipRingsToSlab(1, 3, square, out));
  EXPECT_EQ(out, Ring({{4, 0, 1}, {4, 0, 3}, {0, 0, 3}, {0, 0, 1}, {4, 0, 1}}));
  EXPECT_FALSE(ClipRingsToSlab(5, 6, square, out)) << "nothing in the slab";
  // A ring of more than 512 points fails the slab; so does an output of 128.
  std::vector<SlabPoint> big;
  for (int i = 0; i < 520; ++i) big.push_back({double(i), 0, double(i % 2)});
  big.push_back(big.front());
  EXPECT_FALSE(ClipRingsToSlab(0, 1, big, out));
  std::vector<SlabPoint> many;
  for (int k = 0; k < 30; ++k) {
    const double o = 10.0 * k;
    for (const SlabPoint& p : square) many.push_back({p.v + o, p.h, p.d});
  }
  EXPECT_FALSE(ClipRingsToSlab(0, 4, many, out)) << "30 rings of 5 points";
}

TEST_F(MeshExportTest, SlabDecomposition) {
  std::vector<Polygon3D> faces;
  // A slab figure without depth range gives nothing (and takes no logarithm).
  DecomposeSlab(faces, Ring({{0, 0, 2}, {4, 0, 2}, {4, 1, 2}, {0, 1, 2}, {0, 0, 2}}), 1);
  EXPECT_TRUE(faces.empty());
  // A rectangle across the slab in plane kind 1 (depth z): one quadrilateral.
  DecomposeSlab(faces, Ring({{0, 0, 1}, {4, 0, 1}, {4, 0, 3}, {0, 0, 3}, {0, 0, 1}}), 1);
  ASSERT_EQ(faces.size(), 1u);
  const Polygon3D expected = {{{0, 0, 3}}, {{0, 0, 1}}, {{4, 0, 1}}, {{4, 0, 3}}, {{0, 0, 3}}};
  EXPECT_EQ(faces[0], expected);
  // An odd last crossing edge is dropped.
  faces.clear();
  DecomposeSlab(faces, Ring({{0, 0, 1}, {4, 0, 3}, {8, 0, 1}, {9, 0, 3}}), 1);
  EXPECT_EQ(faces.size(), 1u);
}

}  // namespace
}  // namespace mesh_views_test
