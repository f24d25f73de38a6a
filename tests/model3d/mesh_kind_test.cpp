/*
 * Checks how the mesh tool validates, transforms, repairs and deletes 3D mesh elements. The tests
 * take an element from the fixture or lay out a record by hand, select vertices through lists that
 * point into the record, hand the tool a transform record and read the element back. Those lists
 * and field pointers are fetched anew after a transform, because it receives the address of the
 * handle. Elements wait in the fixture's list for tear-down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mesh_fixtures.h"

namespace mesh_test {
namespace {

// A mesh record of n vertices with the given faces (first, last) and an
// index list of `indices` entries, sized by the size rule plus `extra`.
tb::Handle MakeRecord(std::int32_t n, const std::vector<std::pair<int, int>>& faces,
                      std::int32_t indices, std::int32_t extra = 0) {
  const std::int32_t m = std::int32_t(faces.size());
  // Clearing leaves the coordinates and index entries at 0. Indices count from 1, so 0 names no
  // vertex, yet three rows of the validity table expect such a record to pass: the check is not
  // expected to look at index values.
  tb::Handle h = tb::NewHandleClear(tb::Size(MeshElementSize(n, m, indices) + extra));
  ElementHeader(h)->pointCount = std::int16_t(n);
  // The face count follows the vertices, 26 bytes each, and the 8-byte face records follow the
  // count. With 4 vertices the count is at 230 + 104 = 334 and the first record at 336.
  std::uint8_t* at = tb::Deref(h) + 230 + 26 * n;
  const std::int16_t count = std::int16_t(m);
  std::memcpy(at, &count, 2);
  for (int j = 0; j < m; ++j) {
    MeshLoopRecord r;
    r.first = std::int16_t(faces[j].first);
    r.last = std::int16_t(faces[j].second);
    std::memcpy(at + 2 + 8 * j, &r, 8);
  }
  return h;
}

TEST_F(MeshTest, ValidityAsATable) {
  struct Case {
    const char* name;
    std::int32_t n;
    std::vector<std::pair<int, int>> faces;
    // In each row `indices` equals the largest last (0 without faces), so the size fits the rule
    // and only the named property can spoil the record; a nonzero `extra` alone breaks the size.
    // Faces {1, 5} and {6, 9} need 9 entries.
    std::int32_t indices, extra;
    bool valid;
  } cases[] = {
      {"two vertices", 2, {{1, 3}}, 3, 0, true},
      {"one vertex", 1, {{1, 2}}, 2, 0, false},
      {"32000 vertices", 32000, {{1, 3}}, 3, 0, true},
      {"32001 vertices", 32001, {{1, 3}}, 3, 0, false},
      {"no face", 4, {}, 0, 0, false},
      {"largest last below smallest first", 4, {{3, 2}}, 2, 0, false},
      {"smallest first 0", 4, {{0, 3}}, 3, 0, false},
      {"L is the largest last", 4, {{1, 5}, {6, 9}}, 9, 0, true},
      {"size one byte more", 4, {{1, 5}}, 5, 1, false},
      {"size one byte less", 4, {{1, 5}}, 5, -1, false},
  };
  for (const Case& c : cases) {
    tb::Handle h = Keep(MakeRecord(c.n, c.faces, c.indices, c.extra));
    EXPECT_EQ(MeshTool().IsValidElement(h), c.valid) << c.name;
  }
  EXPECT_FALSE(MeshTool().IsValidElement(tb::kNoHandle));
  EXPECT_TRUE(MeshTool().IsValidElement(MakeBox()));
  EXPECT_TRUE(MeshTool().IsValidElement(MakeOpenFace()));
}

TEST_F(MeshTest, MoveTakesTheSelectedVerticesAndTheMappingAboveMaterialOne) {
  for (std::int16_t material : {1, 2}) {
    tb::Handle h = MakeOpenFace();
    Mesh3DFields* f = MeshFieldsOf(h);
    f->material = material;
    f->mappingU = Point3DRecord{1, 2, 3, 0};
    MeshLists l;
    ASSERT_TRUE(GetMeshLists(h, l));
    l.vertices[1].selected = 1;
    l.vertices[2].selected = 1;
    TransformRecord r;
    r.code = 1;
    r.v = 0.5;
    r.h = -1.0;
    r.z = 2.0;
    EXPECT_TRUE(MeshTool().ApplyTransform(&h, r, nullptr, nullptr));
    ASSERT_TRUE(GetMeshLists(h, l));
    EXPECT_EQ(double(l.vertices[0].x), 0.0);
    // The record's v is added to x and its h to y: vertex 2 goes from (3, 0, 2) to (3.5, -1, 4).
    // The mapping point below moves by the same amounts, 1 + 0.5 and 3 + 2, but only for material
    // 2.
    EXPECT_EQ(double(l.vertices[1].x), 3.5);
    EXPECT_EQ(double(l.vertices[1].y), -1.0);
    EXPECT_EQ(double(l.vertices[1].z), 4.0);
    EXPECT_EQ(double(l.vertices[3].y), 3.0);
    const Point3DRecord u = MeshFieldsOf(h)->mappingU;
    EXPECT_EQ(double(u.first), material > 1 ? 1.5 : 1.0) << material;
    EXPECT_EQ(double(u.third), material > 1 ? 5.0 : 3.0) << material;
    // The box follows: z now reaches 4.
    RealBox3D box;
    MeshTool().GetBounds3D(h, box);
    EXPECT_EQ(box.max[2], 4.0);
  }
}

TEST_F(MeshTest, MirrorReversesTheFacesOfClosedSolidsOnly) {
  struct Case {
    const char* name;
    bool closed;
    double m1, m2, m3, m4;
    bool reversed;
  } cases[] = {
      {"closed box mirrored", true, 0, 1, -1, 0, true},
      {"closed box rotated", true, 0, -1, -1, 0, false},
      {"open face mirrored", false, 0, 1, -1, 0, false},
  };
  for (const Case& c : cases) {
    tb::Handle h = c.closed ? MakeBox() : MakeOpenFace();
    const std::vector<std::int16_t> before = IndexList(h);
    MeshTool().SetSelected(h, 1);
    TransformRecord r;
    r.code = 3;
    // The mirrored rows have m1 * m4 - m2 * m3 = 1 and the rotated row has -1, so the four values
    // must not be read as a plain x, y matrix, where 1 would mean a rotation.
    r.m1 = c.m1;
    r.m2 = c.m2;
    r.m3 = c.m3;
    r.m4 = c.m4;
    EXPECT_TRUE(MeshTool().ApplyTransform(&h, r, nullptr, nullptr)) << c.name;
    std::vector<std::int16_t> after = IndexList(h);
    if (c.reversed) {
      // A face takes five entries, its four corners and the first again. Reversing all five keeps
      // the loop closed: 1 2 3 4 1 becomes 1 4 3 2 1.
      for (std::size_t f = 0; f < after.size(); f += 5)
        std::reverse(after.begin() + long(f), after.begin() + long(f + 5));
    }
    EXPECT_EQ(after, before) << c.name;
    MeshLists l;
    GetMeshLists(h, l);
    EXPECT_EQ(l.faces[0].mark, -1) << c.name;
  }
}

TEST_F(MeshTest, PartialEditsThatBendAFaceClearTheClosedFlag) {
  struct Case {
    const char* name;
    std::vector<int> selected;  // vertex numbers
    double v, h, z;
    bool stillClosed;
  } cases[] = {
      {"one corner pulled off its planes", {8}, 0.3, 0.0, 0.0, false},
      {"the whole top face raised", {5, 6, 7, 8}, 0.0, 0.0, 0.75, true},
      {"the whole top face slid sideways", {5, 6, 7, 8}, 0.2, 0.1, 0.0, true},
  };
  for (const Case& c : cases) {
    // The rows share one handler. The first row leaves the flag at 1, which would fail the second,
    // where 0 is expected.
    handler_->problemFlag = 0;
    tb::Handle h = MakeBox();
    MeshLists l;
    GetMeshLists(h, l);
    for (int k : c.selected) l.vertices[k - 1].selected = 1;
    TransformRecord r;
    r.code = 1;
    r.v = c.v;
    r.h = c.h;
    r.z = c.z;
    MeshTool().ApplyTransform(&h, r, nullptr, nullptr);
    // Each side face has two corners in the top face. Moved by one common vector they leave it a
    // parallelogram, hence flat; a single moved corner can leave the plane of the other three.
    EXPECT_EQ(ElementHeader(h)->closedSolid, c.stillClosed ? 1 : 0) << c.name;
    EXPECT_EQ(handler_->problemFlag, c.stillClosed ? 0 : 1) << c.name;
  }
  // A closed mesh of one bent face is still planar enough to count when it
  // has two faces or fewer: the check passes at once.
  EXPECT_TRUE(MeshFacesArePlanar(MakeOpenFace(), true));
}

TEST_F(MeshTest, ConvertToThreeDChangesNothingAndMaterialsAreRepaired) {
  tb::Handle h = MakeBox();
  const std::vector<std::uint8_t> before(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
  tb::Handle copy = h;
  TransformRecord r;
  r.code = 9;
  EXPECT_FALSE(MeshTool().ApplyTransform(&copy, r, nullptr, nullptr));
  ASSERT_TRUE(copy);
  if (copy != h) Keep(copy);
  EXPECT_EQ(std::vector<std::uint8_t>(tb::Deref(copy), tb::Deref(copy) + tb::GetHandleSize(copy)),
            before);

  UseMaterialCount(5);
  struct Case {
    std::int16_t material, want;
  } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {5, 5}, {6, 1}};
  // With 5 materials the range is 1 to 5. An index outside it becomes 1, not the nearest bound, so
  // 6 gives 1; the call returns true even when nothing had to change.
  for (const Case& c : cases) {
    MeshFieldsOf(h)->material = c.material;
    EXPECT_TRUE(MeshTool().CheckMaterialIndex(h));
    EXPECT_EQ(MeshFieldsOf(h)->material, c.want) << c.material;
  }
}

TEST_F(MeshTest, DeleteOnlyWhenSelectedAndTwoDimensionalCodesLeaveMeshesAlone) {
  tb::Handle h = MakeOpenFace();
  TransformRecord r;
  for (std::int16_t code : {8, 11, 12, 13, 14, 18, 22, 23, 24, 25, 31, 32, 33, 34}) {
    r.code = code;
    EXPECT_FALSE(MeshTool().ApplyTransform(&h, r, nullptr, nullptr)) << code;
    ASSERT_TRUE(h);
  }
  r.code = 5;
  EXPECT_FALSE(MeshTool().ApplyTransform(&h, r, nullptr, nullptr));
  ASSERT_TRUE(h);
  MeshTool().SetSelected(h, 1);
  // The delete sets h to null, so the fixture's entry must be found and removed while h still
  // holds the handle; otherwise tear-down would meet an element that is gone.
  elements_.erase(std::find(elements_.begin(), elements_.end(), h));
  EXPECT_TRUE(MeshTool().ApplyTransform(&h, r, nullptr, nullptr));
  EXPECT_FALSE(h);
}

}  // namespace
}  // namespace mesh_test
