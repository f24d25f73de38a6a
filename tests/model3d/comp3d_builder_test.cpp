#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "core/memory_blocks.h"
#include "mesh_fixtures.h"

namespace mesh_test {
namespace {

TEST_F(MeshTest, BoxElementBytesAreExact) {
  tb::Handle box = MakeBox();
  ASSERT_TRUE(box);
  constexpr int v = 8, L = 6, I = 30;
  EXPECT_EQ(tb::GetHandleSize(box), 232 + 26 * v + 8 * L + 2 * I);
  EXPECT_EQ(tb::GetHandleSize(box), MeshTool().ElementHandleSize(v, L, I));
  EXPECT_EQ(At<std::int16_t>(box, 38), v);
  EXPECT_EQ(ToolOfElement(box), &MeshTool());
  // The builder leaves the closed flag to its callers; the fixture set it.
  EXPECT_EQ(At<std::uint8_t>(box, 45), 1);
  EXPECT_EQ(At<std::int16_t>(box, 96), 1);  // material
  // Vertex 8 is (1, 1, 1), flag bytes 0.
  EXPECT_EQ(At<double>(box, 230 + 26 * 7), 1.0);
  EXPECT_EQ(At<double>(box, 230 + 26 * 7 + 16), 1.0);
  EXPECT_EQ(At<std::uint16_t>(box, 230 + 26 * 7 + 24), 0);
  const int loopsAt = 230 + 26 * v;
  EXPECT_EQ(At<std::int16_t>(box, loopsAt), L);
  for (int j = 0; j < L; ++j) {
    const int r = loopsAt + 2 + 8 * j;
    EXPECT_EQ(At<std::int16_t>(box, r), 5 * j + 1) << j;
    EXPECT_EQ(At<std::int16_t>(box, r + 2), 5 * j + 5) << j;
    EXPECT_EQ(At<std::int16_t>(box, r + 4), -1) << j;
    EXPECT_EQ(At<std::uint8_t>(box, r + 6), 0) << j;
    EXPECT_EQ(At<std::uint8_t>(box, r + 7), 0) << j;  // reserved, zero-filled
  }
  const int indexAt = loopsAt + 2 + 8 * L;
  EXPECT_EQ(At<std::int16_t>(box, indexAt), 1);
  EXPECT_EQ(At<std::int16_t>(box, indexAt + 2), 3);
  EXPECT_EQ(At<std::int16_t>(box, indexAt + 2 * 29), 2);
  // The 3D box.
  RealBox3D b3;
  ASSERT_TRUE(MeshTool().GetBounds3D(box, b3));
  EXPECT_EQ(b3.min[0], 0.0);
  EXPECT_EQ(b3.max[2], 1.0);
  EXPECT_TRUE(MeshTool().IsValidElement(box));
}

TEST_F(MeshTest, MergingFollowsTheToleranceOfEachAxis) {
  struct Case {
    const char* name;
    std::vector<MeshVertex> vertices;
    bool merge;
    std::vector<std::int16_t> indices;  // after the finish
    int vertexCount;
  } cases[] = {
      {"1e-12 apart in a unit mesh merge",
       {{0, 0, 0}, {1e-12, 0, 0}, {1, 1, 1}},
       true,
       {1, 1, 2},
       2},
      {"merge off keeps both", {{0, 0, 0}, {1e-12, 0, 0}, {1, 1, 1}}, false, {1, 2, 3}, 3},
      {"an axis of extent 0 merges nothing", {{0, 0, 0}, {0, 0, 0}, {0, 1, 1}}, true, {1, 2, 3}, 3},
      {"the later representative wins",
       {{0, 0, 0}, {1.5e-9, 0, 0}, {0.8e-9, 0, 0}, {1, 1, 1}},
       true,
       {1, 2, 2, 3},
       3},
      // z spans 0..101 because the z range starts at 0: tolerance 1e-7.
      {"the z range always holds 0",
       {{0, 0, 100}, {0, 0, 100 + 5e-8}, {1, 1, 101}},
       true,
       {1, 1, 2},
       2},
      {"x and y do not start at 0",
       {{100, 100, 0}, {100 + 5e-8, 100, 0}, {101, 101, 1}},
       true,
       {1, 2, 3},
       3},
  };
  for (const Case& c : cases) {
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, 0, 0);
    const auto n = static_cast<std::int32_t>(c.vertices.size());
    b.Comp3DAddVertices(c.vertices.data(), n, false);
    b.Comp3DAddFaceRange(1, n, false, 0);
    tb::Handle h = Keep(b.Comp3DFinish(c.merge, false));
    ASSERT_TRUE(h) << c.name;
    EXPECT_EQ(At<std::int16_t>(h, 38), c.vertexCount) << c.name;
    EXPECT_EQ(IndexList(h), c.indices) << c.name;
  }
}

TEST_F(MeshTest, ReverseEmptyAndReuse) {
  TCreateComp3DElement b;
  EXPECT_FALSE(b.Comp3DFinish(true, false));  // never begun
  b.Comp3DBegin(handler_, 4, 1);
  const MeshVertex v[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  b.Comp3DAddVertices(v, 3, true);  // last to first
  EXPECT_FALSE(b.Comp3DFinish(true, false)) << "vertices without a face";
  EXPECT_EQ(b.VertexCount(), 3);
  const std::int32_t f[4] = {1, 2, 3, 1};
  b.Comp3DAddFace(f, 4, 0, true);
  tb::Handle first = Keep(b.Comp3DFinish(false, false));
  ASSERT_TRUE(first);
  EXPECT_EQ(IndexList(first), (std::vector<std::int16_t>{1, 3, 2, 1}));
  EXPECT_EQ(At<double>(first, 230), 1.0);  // the reversed vertices: (1,1,0) first
  EXPECT_EQ(At<double>(first, 238), 1.0);
  EXPECT_EQ(b.VertexCount(), 0);

  // The same builder again, with a range face and the same range reversed.
  b.Comp3DAddVertices(v, 3, false);
  b.Comp3DAddFaceRange(1, 3, false, 0);
  b.Comp3DAddFaceRange(1, 3, true, 1);
  tb::Handle second = Keep(b.Comp3DFinish(false, false));
  ASSERT_TRUE(second);
  EXPECT_EQ(IndexList(second), (std::vector<std::int16_t>{1, 2, 3, 3, 2, 1}));
  MeshLists l;
  ASSERT_TRUE(GetMeshLists(second, l));
  EXPECT_EQ(l.faces[1].hole, 1);
}

TEST_F(MeshTest, FacesNamingMissingVerticesAreDropped) {
  struct Case {
    std::int32_t bad;
  } cases[] = {{0}, {4}, {-1}};
  for (const Case& c : cases) {
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, 3, 2);
    const MeshVertex v[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    b.Comp3DAddVertices(v, 3, false);
    const std::int32_t bad[4] = {1, c.bad, 3, 1};
    const std::int32_t good[4] = {1, 2, 3, 1};
    b.Comp3DAddFace(bad, 4, 0, false);
    b.Comp3DAddFace(good, 4, 0, false);
    std::int32_t dropped = -1;
    tb::Handle h = Keep(b.Comp3DFinish(false, false, &dropped));
    ASSERT_TRUE(h) << c.bad;
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(IndexList(h), (std::vector<std::int16_t>{1, 2, 3, 1})) << c.bad;
    EXPECT_TRUE(MeshTool().IsValidElement(h));
  }
}

TEST_F(MeshTest, CountsBeyondTheElementAreRefusedAndSplitInstead) {
  // 32001 distinct vertices in one face: no element, the builder unchanged.
  constexpr std::int32_t n = 32001;
  std::vector<MeshVertex> v(n);
  for (std::int32_t i = 0; i < n; ++i) v[i] = {double(i), double(i % 7), 0, 0, 0};
  TCreateComp3DElement b;
  b.Comp3DBegin(handler_, n, 1);
  b.Comp3DAddVertices(v.data(), n, false);
  std::vector<std::int32_t> all(n);
  for (std::int32_t i = 0; i < n; ++i) all[i] = i + 1;
  // Many single-vertex loops: more than 16,000 faces, split into pieces.
  for (std::int32_t i = 1; i <= n; ++i) b.Comp3DAddFaceRange(i, i, false, 0);
  EXPECT_FALSE(b.Comp3DFinish(false, false));
  EXPECT_EQ(b.VertexCount(), n);
  EXPECT_EQ(b.FaceCount(), n);
  ASSERT_TRUE(b.Comp3DIsFull());
  std::int32_t count = 0;
  tb::Handle pieces = b.Comp3DFinishSplit(count, false, false);
  ASSERT_TRUE(pieces);
  ASSERT_EQ(count, 3);
  const std::int32_t faces[3] = {15999, 15999, 3};
  for (std::int32_t k = 0; k < count; ++k) {
    tb::Handle piece(At<std::uint32_t>(pieces, 4 * k));
    Keep(piece);
    EXPECT_EQ(MeshTool().GetFaceCount(piece), faces[k]) << k;
  }
  tb::DisposeHandle(pieces);
}

// A face that takes a piece beyond what one element holds starts the next
// piece; one too large for any element is left out. Neither costs the faces
// after it.
TEST_F(MeshTest, SplitKeepsTheFacesAfterAnOversizedOne) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> faceSizes;   // faces of vertices 1..size
    std::vector<std::int32_t> pieceLoops;  // loops of each piece
    std::vector<std::int32_t> pieceVertices;
  } cases[] = {
      {"beyond the piece", {15000, 18000, 3, 3}, {1, 1, 2}, {15000, 18000, 3}},
      {"beyond any element", {3, 15000, 33000, 4}, {2, 1}, {15000, 4}},
  };
  constexpr std::int32_t n = 33000;
  std::vector<MeshVertex> v(n);
  for (std::int32_t i = 0; i < n; ++i) v[i] = {double(i), double(i % 7), 1, 0, 0};
  for (const Case& c : cases) {
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, n, 4);
    b.Comp3DAddVertices(v.data(), n, false);
    for (std::int32_t size : c.faceSizes) b.Comp3DAddFaceRange(1, size, false, 0);
    std::int32_t count = 0, dropped = -1;
    tb::Handle pieces = b.Comp3DFinishSplit(count, true, false, &dropped);
    ASSERT_TRUE(pieces) << c.name;
    EXPECT_EQ(dropped, 0) << c.name;
    ASSERT_EQ(count, std::int32_t(c.pieceLoops.size())) << c.name;
    for (std::int32_t k = 0; k < count; ++k) {
      tb::Handle piece(At<std::uint32_t>(pieces, 4 * k));
      Keep(piece);
      EXPECT_EQ(MeshTool().GetFaceCount(piece), c.pieceLoops[std::size_t(k)]) << c.name << k;
      EXPECT_EQ(At<std::int16_t>(piece, 38), c.pieceVertices[std::size_t(k)]) << c.name << k;
    }
    tb::DisposeHandle(pieces);
    EXPECT_EQ(b.FaceCount(), 0) << c.name;
  }
}

TEST_F(MeshTest, SplitStartsAtTheLimitNotBefore) {
  struct Case {
    std::int32_t faces;
    bool full;
    std::int32_t pieces;
  } cases[] = {{15999, false, 1}, {16000, true, 2}};
  for (const Case& c : cases) {
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, c.faces, c.faces);
    std::vector<MeshVertex> v(c.faces);
    for (std::int32_t i = 0; i < c.faces; ++i) v[i] = {double(i), 0, 0, 0, 0};
    b.Comp3DAddVertices(v.data(), c.faces, false);
    for (std::int32_t i = 1; i <= c.faces; ++i) b.Comp3DAddFaceRange(i, i, false, 0);
    EXPECT_EQ(b.Comp3DIsFull(), c.full) << c.faces;
    std::int32_t count = 0;
    tb::Handle pieces = b.Comp3DFinishSplit(count, false, false);
    EXPECT_EQ(count, c.pieces) << c.faces;
    for (std::int32_t k = 0; k < count; ++k) Keep(tb::Handle(At<std::uint32_t>(pieces, 4 * k)));
    tb::DisposeHandle(pieces);
  }
}

// A large mesh of triangles split with merging: every array of every piece
// stays below 16,000 entries, the copies a split gives each face are joined
// again (a piece holds fewer vertices than corners), every loop is closed
// and no face is lost.
TEST_F(MeshTest, ASplitMeshKeepsItsArraysBelowTheLimitAndItsFacesWhole) {
  // A strip of triangles (i, i+1, i+2) over its vertices, or a grid of
  // points with two triangles a cell; every loop closed by its first vertex.
  struct Case {
    const char* name;
    std::int32_t columns, rows;  // rows 0: a strip of `columns` vertices
  } cases[] = {
      {"15,999 vertices", 15999, 0},
      {"16,000 vertices", 16000, 0},
      {"16,001 vertices", 16001, 0},
      {"40,000 points, 79,202 triangles", 200, 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MeshVertex> v;
    std::vector<std::array<std::int32_t, 3>> triangles;
    if (c.rows == 0) {
      for (std::int32_t i = 0; i < c.columns; ++i) v.push_back({i * 0.5, double(i % 2), 0, 0, 0});
      for (std::int32_t i = 1; i + 2 <= c.columns; ++i) triangles.push_back({i, i + 1, i + 2});
    } else {
      for (std::int32_t r = 0; r <= c.rows; ++r)
        for (std::int32_t k = 0; k < c.columns; ++k)
          v.push_back({double(k), double(r), double((k * r) % 5), 0, 0});
      for (std::int32_t r = 0; r < c.rows; ++r)
        for (std::int32_t k = 0; k + 1 < c.columns; ++k) {
          const std::int32_t a = r * c.columns + k + 1, d = a + c.columns;
          triangles.push_back({a, a + 1, d});
          triangles.push_back({a + 1, d + 1, d});
        }
    }
    const auto n = std::int32_t(v.size());
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, n, std::int32_t(triangles.size()));
    b.Comp3DAddVertices(v.data(), n, false);
    for (const auto& t : triangles) {
      const std::int32_t loop[4] = {t[0], t[1], t[2], t[0]};
      b.Comp3DAddFace(loop, 4, 0, false);
    }
    std::int32_t count = 0;
    tb::Handle pieces = b.Comp3DFinishSplit(count, true, false);
    ASSERT_TRUE(pieces);
    std::int32_t faces = 0;
    for (std::int32_t k = 0; k < count; ++k) {
      tb::Handle piece(At<std::uint32_t>(pieces, 4 * k));
      Keep(piece);
      MeshLists l;
      ASSERT_TRUE(GetMeshLists(piece, l));
      EXPECT_LT(l.vertexCount, kComp3DSplitLimit) << k;
      EXPECT_LT(l.indexCount, kComp3DSplitLimit) << k;
      EXPECT_LT(l.faceCount, kComp3DSplitLimit) << k;
      // Shared: no two vertices of a piece at one place.
      std::set<std::array<double, 3>> places;
      for (std::int32_t i = 0; i < l.vertexCount; ++i)
        places.insert({l.vertices[i].x, l.vertices[i].y, l.vertices[i].z});
      EXPECT_EQ(std::int32_t(places.size()), l.vertexCount) << k << ": vertices shared";
      for (std::int32_t f = 0; f < l.faceCount; ++f) {
        const MeshLoopRecord& loop = l.faces[f];
        ASSERT_EQ(loop.last - loop.first + 1, 4) << k << ", " << f;
        EXPECT_EQ(l.indices[loop.first - 1], l.indices[loop.last - 1]) << k << ", " << f;
        EXPECT_NE(l.indices[loop.first - 1], l.indices[loop.first]) << k << ", " << f;
      }
      faces += l.faceCount;
    }
    EXPECT_EQ(faces, std::int32_t(triangles.size())) << "no face lost";
    tb::DisposeHandle(pieces);
  }
}

// Each copy of a vertex that several faces of a piece name is merged on its
// own: a copy after a nearer representative came joins that one, and the
// copies of a vertex that is not finite stay apart.
TEST_F(MeshTest, SplitMergesEachCopyOfASharedVertex) {
  // A strip of 16,001 vertices at z = 0 makes the build split; three
  // vertices at z = 1 lie 0.6 tolerance apart along y (the tolerance is
  // 1e-9 on y and z): r1, q (joins r1), r2 (beyond r1: a representative).
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<MeshVertex> v;
  for (std::int32_t i = 0; i < 16001; ++i) v.push_back({i * 0.5, double(i % 2), 0, 0, 0});
  const std::int32_t r1 = 16002, q = 16003, r2 = 16004, bad = 16005;
  v.push_back({0.25, 0.5, 1, 0, 0});
  v.push_back({0.25, 0.5 + 0.6e-9, 1, 0, 0});
  v.push_back({0.25, 0.5 + 1.2e-9, 1, 0, 0});
  v.push_back({nan, 0.5, 1, 0, 0});
  const auto n = std::int32_t(v.size());
  TCreateComp3DElement b;
  b.Comp3DBegin(handler_, n, n);
  b.Comp3DAddVertices(v.data(), n, false);
  const std::int32_t faces[][4] = {
      {r1, q, 1, r1},   // q joins r1
      {r2, 2, 3, r2},   // r2 stays
      {q, 4, 5, q},     // q's copies: r2 is the last one within the tolerances
      {bad, 6, 7, bad}  // two vertices, each not finite
  };
  for (const auto& f : faces) b.Comp3DAddFace(f, 4, 0, false);
  for (std::int32_t i = 1; i + 2 <= 16001; ++i) {
    const std::int32_t loop[4] = {i, i + 1, i + 2, i};
    b.Comp3DAddFace(loop, 4, 0, false);
  }
  std::int32_t count = 0;
  tb::Handle pieces = b.Comp3DFinishSplit(count, true, false);
  ASSERT_TRUE(pieces);
  ASSERT_GE(count, 2);
  tb::Handle piece(At<std::uint32_t>(pieces, 0));
  for (std::int32_t k = 0; k < count; ++k) Keep(tb::Handle(At<std::uint32_t>(pieces, 4 * k)));
  MeshLists l;
  ASSERT_TRUE(GetMeshLists(piece, l));
  auto y = [&](std::int32_t face, std::int32_t entry) {
    return l.vertices[l.indices[l.faces[face].first - 1 + entry] - 1].y;
  };
  EXPECT_EQ(y(0, 1), 0.5) << "q joins r1";
  EXPECT_EQ(y(1, 0), 0.5 + 1.2e-9) << "r2 kept";
  EXPECT_EQ(y(2, 0), 0.5 + 1.2e-9) << "q's copy joins r2";
  EXPECT_EQ(y(2, 3), 0.5 + 1.2e-9);
  EXPECT_NE(l.indices[l.faces[3].first - 1], l.indices[l.faces[3].first + 2]);
  std::int32_t notFinite = 0;
  for (std::int32_t i = 0; i < l.vertexCount; ++i) notFinite += std::isnan(l.vertices[i].x);
  EXPECT_EQ(notFinite, 2);
  tb::DisposeHandle(pieces);
}

// A piece of a split build with merging holds what merging its faces on
// their own gives: each builder vertex its faces name once, in the order they
// first come, merged as one element. Corners that several faces share stand
// at one point as vertices of their own (or as one vertex the faces share);
// a piece flat along an axis has no tolerance there and keeps apart the
// vertices at one point, joining only the copies of each.
TEST_F(MeshTest, EachPieceOfASplitBuildIsMergedAsItsFacesAlone) {
  struct Build {
    std::vector<MeshVertex> vertices;
    std::vector<std::vector<std::int32_t>> faces;  // closed loops of vertex numbers
  };
  // Two rings of n corners and a closing one at the first corner's point,
  // at z = 1 and z = 0, capped and joined by quadrilaterals.
  auto rings = [](std::int32_t n) {
    Build b;
    for (double z : {1.0, 0.0})
      for (std::int32_t i = 0; i <= n; ++i) {
        const double a = 2 * 3.141592653589793 * double(i % n) / double(n);
        b.vertices.push_back({100 * std::cos(a), 100 * std::sin(a), z, 0, 0});
      }
    const std::int32_t v = n + 1;
    std::vector<std::int32_t> top, bottom;
    for (std::int32_t i = 1; i <= v; ++i) {
      top.push_back(i);
      bottom.push_back(2 * v + 1 - i);
    }
    b.faces = {top, bottom};
    for (std::int32_t j = 1; j < v; ++j) b.faces.push_back({j, j + v, j + v + 1, j + 1, j});
    return b;
  };
  // Triangles each with corners of its own: a floor of cells x 0.5 by y
  // 0.25 at z = 0, then a sloping roof over cells of the same size.
  auto triangles = [](std::int32_t floorCells, std::int32_t roofCells) {
    Build b;
    auto add = [&b](double x, double y, double z) {
      b.vertices.push_back({x, y, z, 0, 0});
      return std::int32_t(b.vertices.size());
    };
    auto cells = [&](std::int32_t count, bool roof) {
      for (std::int32_t i = 0; i < count; ++i)
        for (std::int32_t j = 0; j < count; ++j) {
          auto corner = [&](std::int32_t di, std::int32_t dj) {
            const double x = (i + di) * 0.5, y = (j + dj) * 0.25;
            return add(x, y, roof ? 10 + x + 2 * y : 0);
          };
          std::int32_t a = corner(0, 0), c = corner(1, 0), d = corner(1, 1);
          b.faces.push_back({a, c, d, a});
          a = corner(0, 0), c = corner(1, 1), d = corner(0, 1);
          b.faces.push_back({a, c, d, a});
        }
    };
    cells(floorCells, false);
    cells(roofCells, true);
    return b;
  };
  struct Case {
    const char* name;
    Build build;
    std::int32_t flatPieces;  // pieces flat along an axis
  } cases[] = {
      {"rings of 10,000 corners", rings(10000), 0},
      {"separate triangles, a flat floor then a roof", triangles(60, 40), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Build& build = c.build;
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, std::int32_t(build.vertices.size()), std::int32_t(build.faces.size()));
    b.Comp3DAddVertices(build.vertices.data(), std::int32_t(build.vertices.size()), false);
    for (const auto& f : build.faces) b.Comp3DAddFace(f.data(), std::int32_t(f.size()), 0, false);
    std::int32_t count = 0;
    tb::Handle pieces = b.Comp3DFinishSplit(count, true, false);
    ASSERT_TRUE(pieces);
    ASSERT_GT(count, 1);
    std::size_t face = 0;
    std::int32_t flat = 0;
    for (std::int32_t k = 0; k < count; ++k) {
      SCOPED_TRACE(k);
      MeshLists l;
      ASSERT_TRUE(GetMeshLists(Keep(tb::Handle(At<std::uint32_t>(pieces, 4 * k))), l));
      // The piece's faces alone, each builder vertex once.
      std::map<std::int32_t, std::int32_t> position;
      std::vector<MeshVertex> own;
      TCreateComp3DElement alone;
      alone.Comp3DBegin(handler_, 0, 0);
      std::vector<std::vector<std::int32_t>> loops;
      bool rises = false;
      for (std::int32_t f = 0; f < l.faceCount; ++f) {
        ASSERT_LT(face, build.faces.size());
        loops.emplace_back();
        for (std::int32_t vertex : build.faces[face++]) {
          auto [at, added] = position.try_emplace(vertex, std::int32_t(own.size()) + 1);
          if (added) own.push_back(build.vertices[std::size_t(vertex - 1)]);
          rises = rises || own[std::size_t(at->second - 1)].z != 0;
          loops.back().push_back(at->second);
        }
      }
      flat += rises ? 0 : 1;
      alone.Comp3DAddVertices(own.data(), std::int32_t(own.size()), false);
      for (const auto& loop : loops)
        alone.Comp3DAddFace(loop.data(), std::int32_t(loop.size()), 0, false);
      MeshLists r;
      ASSERT_TRUE(GetMeshLists(Keep(alone.Comp3DFinish(true, false)), r));
      ASSERT_EQ(l.vertexCount, r.vertexCount);
      // (Element vertices are packed: their coordinates are copied out.)
      auto point = [](const MeshVertex& v) { return std::array<double, 3>{v.x, v.y, v.z}; };
      for (std::int32_t i = 0; i < l.vertexCount; ++i)
        EXPECT_EQ(point(l.vertices[i]), point(r.vertices[i])) << i;
      ASSERT_EQ(l.faceCount, r.faceCount);
      ASSERT_EQ(l.indexCount, r.indexCount);
      EXPECT_TRUE(std::equal(l.indices, l.indices + l.indexCount, r.indices));
      EXPECT_EQ(std::memcmp(l.faces, r.faces, sizeof(MeshLoopRecord) * std::size_t(l.faceCount)),
                0);
    }
    EXPECT_EQ(face, build.faces.size()) << "no face lost";
    EXPECT_EQ(flat, c.flatPieces);
    tb::DisposeHandle(pieces);
  }
}

}  // namespace
}  // namespace mesh_test

namespace mesh_test {
namespace {

// Where a face of a split build came out: its piece and its hole flag.
struct SplitPlacement {
  std::int32_t piece;
  std::uint8_t hole;
  bool operator==(const SplitPlacement&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const SplitPlacement& p) {
    return out << "piece " << p.piece << (p.hole ? " hole" : " face");
  }
};

// A face and the holes after it stay together in a split build: they go to
// one piece, the holes keep their flag and follow their face; when together
// they would take the piece to the limit, they start the next one together.
// A face with holes too large for any element goes loop by loop (no face
// lost). Fillers are loops of one vertex each; a face (outer or hole) is a
// closed loop of `size` entries.
TEST_F(MeshTest, SplitKeepsEachHoleWithItsFace) {
  struct Loop {
    std::int32_t size;
    std::uint8_t hole;
  };
  using Placed = SplitPlacement;
  struct Case {
    const char* name;
    std::int32_t fillersBefore;
    std::vector<Loop> faces;  // after the fillers before
    std::int32_t fillersAfter;
    std::vector<Placed> placed;  // the faces, in the order they come out
  } cases[] = {
      {"within the first piece", 0, {{4, 0}, {4, 1}}, 16000, {{0, 0}, {0, 1}}},
      {"two holes, then a face without",
       0,
       {{4, 0}, {5, 1}, {4, 1}, {6, 0}},
       16000,
       {{0, 0}, {0, 1}, {0, 1}, {0, 0}}},
      // 15,994 fillers and the face make 15,998 entries; its hole would make
      // 16,002: the face and its hole start the second piece.
      {"at the limit", 15994, {{4, 0}, {4, 1}}, 0, {{1, 0}, {1, 1}}},
      {"beyond any element", 0, {{20000, 0}, {13000, 1}}, 0, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t faceVertices = 0;
    for (const Loop& f : c.faces) faceVertices += f.size - 1;
    const std::int32_t fillers = c.fillersBefore + c.fillersAfter;
    const std::int32_t n = fillers + faceVertices;
    std::vector<MeshVertex> v;
    for (std::int32_t i = 0; i < fillers; ++i) v.push_back({double(i), -1, 0, 0, 0});
    // Each face a ring of its own, at its own height.
    for (std::size_t k = 0; k < c.faces.size(); ++k) {
      const std::int32_t m = c.faces[k].size - 1;
      const double r = c.faces[k].hole ? 1 : 2;
      for (std::int32_t i = 0; i < m; ++i) {
        const double a = 6.283185307179586 * i / m;
        v.push_back({r * std::cos(a), r * std::sin(a), double(k + 1), 0, 0});
      }
    }
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, n, fillers + std::int32_t(c.faces.size()));
    b.Comp3DAddVertices(v.data(), n, false);
    for (std::int32_t i = 1; i <= c.fillersBefore; ++i) b.Comp3DAddFaceRange(i, i, false, 0);
    std::int32_t next = fillers + 1;
    for (const Loop& f : c.faces) {
      std::vector<std::int32_t> loop;
      for (std::int32_t i = 0; i + 1 < f.size; ++i) loop.push_back(next + i);
      loop.push_back(next);
      b.Comp3DAddFace(loop.data(), f.size, f.hole, false);
      next += f.size - 1;
    }
    for (std::int32_t i = c.fillersBefore + 1; i <= fillers; ++i)
      b.Comp3DAddFaceRange(i, i, false, 0);
    ASSERT_TRUE(b.Comp3DIsFull());
    std::int32_t count = 0;
    tb::Handle pieces = b.Comp3DFinishSplit(count, true, false);
    ASSERT_TRUE(pieces);
    std::vector<Placed> placed;
    std::int32_t loops = 0;
    for (std::int32_t k = 0; k < count; ++k) {
      tb::Handle piece(At<std::uint32_t>(pieces, 4 * k));
      Keep(piece);
      MeshLists l;
      ASSERT_TRUE(GetMeshLists(piece, l));
      for (std::int32_t f = 0; f < l.faceCount; ++f) {
        const MeshLoopRecord& loop = l.faces[f];
        EXPECT_EQ(loop.mark, -1) << k << ", " << f;
        if (loop.last > loop.first) placed.push_back({k, loop.hole});
      }
      loops += l.faceCount;
    }
    EXPECT_EQ(placed, c.placed);
    EXPECT_EQ(loops, fillers + std::int32_t(c.faces.size())) << "no face lost";
    tb::DisposeHandle(pieces);
  }
}

}  // namespace
}  // namespace mesh_test
