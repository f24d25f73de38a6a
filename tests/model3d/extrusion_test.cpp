// Extrusion of polylines between the working planes: caps, sides, holes,
// the closed-solid mark and vertex merging, the refusals, the side-face
// rule and the extrusion along a direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <cmath>
#include "core/alerts.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "extrusion_fixture.h"
#include "model3d/comp3d_builder.h"
#include "platform/resources/resource_strings.h"
#include "tools/tool3d.h"

namespace extrusion_test {
namespace {

// Feeds flat outlines to the extrusion by several routes: directly, through an element's tool,
// along a direction, and while drawing in 3D mode. The resulting meshes are read back with the
// fixture's Loops, Vertices3D and Volume, whose vertex numbers start at 1. The fixture begins with
// the planes at 2 and 0 and all three flags on, and a test that needs something else sets it
// before extruding. Refusals are checked by comparing alerts_ with the message fetched here from
// the string resources, so the tests hold numbers and not wording.
std::string ExtrusionMessage(std::int16_t n) {
  tb::Str255 s;
  tb::GetIndString(s, kMessageListId, n);
  return s.Str();
}

using tools2d_test::Figure;

// One row of the table: the first figure starts the polyline and later ones are appended to it.
// The side, front and back values go to SetFlags, and the rest is what the finished mesh must
// show.
struct ExtrudeCase {
  const char* name;
  std::vector<Figure> figures;
  int side, front, back;
  int loops;
  std::vector<int> holes;  // hole flag of every loop, in order
  int closedSolid;
  // A closed ring repeats its first corner, so the rectangle's two rings hold 2 x 5 = 10 points,
  // and merging leaves 8. The open outline has 2 x 4 = 8 with nothing to merge.
  int vertices;   // after merging
  double volume;  // 0: not checked (the mesh is not closed)
};

// The closed rectangle gives two caps and four sides, 6 loops, and a volume of 3 x 1 x 2 = 6. With
// the hole, each cap is an outer loop followed by a hole loop, and 4 + 4 sides follow: 12 loops,
// volume (16 - 4) x 2 = 24. The open outline gets no caps although their flags are set, just its
// three sides.
TEST_F(ExtrusionTest, OutlinesBecomeMeshesByTheirFlags) {
  const Figure rectangle = {{0, 0}, {3, 0}, {3, 1}, {0, 1}, {0, 0}};
  const Figure open = {{0, 0}, {3, 0}, {3, 1}, {0, 1}};
  const Figure outer = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  // Runs the opposite way round from the outer square.
  const Figure inner = {{1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}};
  const std::vector<ExtrudeCase> cases = {
      {"closed rectangle", {rectangle}, 1, 1, 1, 6, {0, 0, 0, 0, 0, 0}, 1, 8, 6.0},
      {"open rectangle", {open}, 1, 1, 1, 3, {0, 0, 0}, 0, 8, 0},
      {"polyline with a hole",
       {outer, inner},
       1,
       1,
       1,
       12,
       {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
       1,
       16,
       24.0},
      // A flat mesh at depth 0 has no z extent, so nothing merges.
      {"back only", {rectangle}, 0, 0, 1, 1, {0}, 0, 5, 0},
      {"front and back, no sides", {rectangle}, 0, 1, 1, 2, {0, 0}, 0, 8, 0},
  };
  for (const ExtrudeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each row, because the flags stay in the handler from one extrusion to the next.
    SetFlags(c.side, c.front, c.back);
    tb::Handle& h = PolylineOf(c.figures);
    ExtrudeElement(&h, true, *handler_, false, true, true);
    ASSERT_TRUE(h);
    ASSERT_TRUE(ToolOfElement(h)->Is3D(h));
    const auto loops = Loops(h);
    ASSERT_EQ(int(loops.size()), c.loops);
    std::vector<int> holes;
    for (const auto& l : loops) holes.push_back(l.hole);
    EXPECT_EQ(holes, c.holes);
    EXPECT_EQ(ClosedSolid(h), c.closedSolid);
    EXPECT_EQ(int(Vertices3D(h).size()), c.vertices);
    const auto v = Vertices3D(h);
    for (const auto& l : loops) {
      EXPECT_EQ(v[std::size_t(l.numbers.front() - 1)], v[std::size_t(l.numbers.back() - 1)])
          << "loops are stored closed";
    }
    if (c.volume != 0) {
      EXPECT_NEAR(Volume(h), c.volume, 1e-9) << "faces turn outwards";
      EXPECT_TRUE(MeshFacesArePlanar(h, true));
    }
  }
}

// Three corners and the closing point make four vertices per ring, eight in all. Plane 0 is the
// upper one and supplies the first ring, so moving the planes to 5 and -1 shows that depths come
// from the store.
TEST_F(ExtrusionTest, TheRingsLieOnTheWorkingPlanes) {
  store_->SetPlaneHeight(0, 5.0);
  store_->SetPlaneHeight(1, -1.0);
  tb::Handle& h = MakePolyline({{{0, 0}, {3, 0}, {3, 1}, {0, 0}}});
  ExtrudeElement(&h, false, *handler_, false, true, true);
  ASSERT_TRUE(h);
  const auto v = Vertices3D(h);
  ASSERT_EQ(v.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(v[i][2], 5.0) << "front ring at the upper plane";
  for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(v[i][2], -1.0) << "back ring at the lower plane";
  // With merge off the closing vertex keeps its own number.
  EXPECT_EQ(Loops(h)[0].numbers, (std::vector<std::int16_t>{1, 2, 3, 4}));
}

// The corners differ by 3 and 4 and the planes by 2, hence the volume of 24. Unlike the tests
// above, this one goes through the tool's own conversion.
TEST_F(ExtrusionTest, AConvertedRectangleIsARectangularBlock) {
  tb::Handle& h = MakeRectangle(Rect1(), {1, 2}, {4, 6});
  ToolOfElement(h)->ConvertElementTo3D(&h);
  ASSERT_TRUE(h);
  ASSERT_TRUE(ToolOfElement(h)->Is3D(h));
  EXPECT_EQ(ClosedSolid(h), 1);
  EXPECT_NEAR(Volume(h), 3 * 4 * 2, 1e-9);
  RealBox3D box;
  ASSERT_TRUE(ToolOfElement(h)->GetBounds3D(h, box));
}

// A refusal empties the caller's handle and raises one alert, so code that converts an element
// must check the handle before using it again.
TEST_F(ExtrusionTest, WithoutSideFrontOrBackTheElementIsRefused) {
  SetFlags(0, 0, 0);
  tb::Handle& h = MakePolyline({{{0, 0}, {3, 0}, {3, 1}, {0, 0}}});
  ToolOfElement(h)->ConvertElementTo3D(&h);
  EXPECT_FALSE(h);
  EXPECT_EQ(alerts_, std::vector<std::string>{ExtrusionMessage(98)});
}

// Unlike the refusal above, this leaves the caller's handle as it was and raises no alert.
TEST_F(ExtrusionTest, AnElementWithoutAPolylineFormStays2D) {
  // The point kind has no polyline form.
  TTool* point = handler_->ToolOfKind(1);
  ASSERT_NE(point, nullptr);
  tb::OwnedHandle made(tb::NewHandleClear(point->ElementHandleSize(2)));
  point->InitElementStyle(made.get());
  ElementHeader(made.get())->pointCount = 2;
  tb::Handle& h = Own(made.release());
  const tb::Handle before = h;
  point->ConvertElementTo3D(&h);
  EXPECT_EQ(h, before);
  EXPECT_FALSE(point->Is3D(h));
  EXPECT_TRUE(alerts_.empty());
}

// The flag picks the diagonal: true cuts from 1 to 4, false from 2 to 3. The two triangles run
// along the shared edge in opposite directions, 1 to 4 in one and 4 to 1 in the other, which keeps
// their turn consistent.
TEST_F(ExtrusionTest, ATwistedSideBecomesTwoTriangles) {
  struct Case {
    bool diagonal;
    std::vector<std::vector<std::int32_t>> faces;
  };
  for (const Case& c :
       {Case{true, {{1, 4, 2, 1}, {4, 1, 3, 4}}}, Case{false, {{1, 3, 2, 1}, {4, 2, 3, 4}}}}) {
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, 4, 2);
    // a = 1, a + 1 = 2 on one ring; b = 3, b + 1 = 4 on the other, the
    // last corner lifted off the plane of the other three.
    const MeshVertex v[4] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {1, 0.5, 1, 0, 0}};
    b.Comp3DAddVertices(v, 4, false);
    AddSideQuad(1, 3, b, c.diagonal);
    tb::Handle h = Own(b.Comp3DFinish(false, false));
    ASSERT_TRUE(h);
    std::vector<std::vector<std::int32_t>> faces;
    for (const auto& l : Loops(h)) faces.push_back({l.numbers.begin(), l.numbers.end()});
    EXPECT_EQ(faces, c.faces);
  }
  // Four coplanar corners give one face; two single points give none.
  TCreateComp3DElement b;
  b.Comp3DBegin(handler_, 4, 1);
  const MeshVertex flat[4] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}};
  b.Comp3DAddVertices(flat, 4, false);
  AddSideQuad(1, 3, b, true);
  EXPECT_EQ(b.FaceCount(), 1);
  const MeshVertex points[4] = {{2, 2, 2, 0, 0}, {2, 2, 2, 0, 0}, {3, 3, 3, 0, 0}, {3, 3, 3, 0, 0}};
  b.Comp3DAddVertices(points, 4, false);
  // The new vertices continue the numbering as 5 to 8. Since 5 equals 6 and 7 equals 8, the quad
  // shrinks to a line and the face count stays at 1.
  AddSideQuad(5, 7, b, true);
  EXPECT_EQ(b.FaceCount(), 1);
  tb::Handle h = Own(b.Comp3DFinish(false, false));
  EXPECT_TRUE(h);
}

// With a start of 1.0 and a length of 2.0 downwards, the first ring lies at -(1 + 2) = -3 and the
// second at -1. The second coordinate changes sign, so corner (2, 1) lands at (2, -1).
TEST_F(ExtrusionTest, ExtrusionAlongADirectionDownwardsMirrorsAndLowers) {
  tb::Handle& h = MakePolyline({{{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}});
  const double down[3] = {0, 0, -1};
  ASSERT_TRUE(ExtrudeElementAlongDirection(&h, down, 1.0, 2.0, nullptr));
  const auto v = Vertices3D(h);
  ASSERT_EQ(v.size(), 10u) << "merge off";
  const std::vector<P3> ring = {{0, 0, 0}, {2, 0, 0}, {2, -1, 0}, {0, -1, 0}, {0, 0, 0}};
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const P3& r = ring[i % 5];
    EXPECT_DOUBLE_EQ(v[i][0], r[0]);
    // Mirroring a zero can give -0.0; adding 0.0 turns it into plain zero.
    EXPECT_DOUBLE_EQ(v[i][1] + 0.0, r[1] + 0.0);
    EXPECT_DOUBLE_EQ(v[i][2], i < 5 ? -3.0 : -1.0);
  }
  // Heights given: each ring vertex takes its own.
  tb::Handle& g = MakePolyline({{{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}});
  // One height per outline point, with the closing point repeating the first. At length 0 both
  // rings use the same values, so vertex 7 of the second ring, counted from 0, is at 3 + 0.5.
  const double heights[5] = {1, 2, 3, 4, 1};
  const double up[3] = {0, 0, 1};
  ASSERT_TRUE(ExtrudeElementAlongDirection(&g, up, 0.5, 0.0, heights));
  const auto w = Vertices3D(g);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(w[i][2], heights[i % 5] + 0.5);
  // No element, nothing extruded.
  tb::Handle none = tb::kNoHandle;
  EXPECT_FALSE(ExtrudeElementAlongDirection(&none, up, 0, 1, nullptr));
}

}  // namespace
}  // namespace extrusion_test

namespace extrusion_test {
namespace {

namespace fs = std::filesystem;

// With drawIn3D set, the two corners become a block in the 3D list and the 2D list stays empty.
// Its volume is 2 x 3 x 2 = 12.
TEST_F(ExtrusionTest, ARectangleDrawnIn3DModeIsAStoredBlockThatReopens) {
  handler_->drawIn3D = 1;
  TLayerHandler& s = *store_;
  Point2DRecord corners[2] = {{0, 0, 0}, {2, 3, 0}};
  tb::Handle made = BuildElementWithTool(s, Rect1(), 2, corners, true, false, false);
  ASSERT_TRUE(made);
  EXPECT_EQ(s.list2D->ElementCount(), 0);
  ASSERT_EQ(s.list3D->ElementCount(), 1);
  tb::Handle block = s.list3D->ElementAt(0);
  EXPECT_EQ(block, made);
  EXPECT_EQ(ClosedSolid(block), 1);
  EXPECT_NEAR(Volume(block), 2 * 3 * 2, 1e-9);

  // Without side, front or back nothing is stored.
  SetFlags(0, 0, 0);
  // The refusal returns no handle and leaves both lists alone, but its alert stays in alerts_,
  // which is why the counts further down expect one and not none.
  EXPECT_FALSE(BuildElementWithTool(s, Rect1(), 2, corners, true, false, false));
  EXPECT_EQ(s.list3D->ElementCount(), 1);
  EXPECT_EQ(s.list2D->ElementCount(), 0);
  SetFlags(1, 1, 1);
  handler_->drawIn3D = 0;

  const fs::path path = folder_ / "block.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_EQ(alerts_.size(), 1u) << "only the refusal";
  TMainDocument& reopened = OpenDrawing(path);
  EXPECT_EQ(alerts_.size(), 1u);
  TLayerG& back = *reopened.Space(1)->list3D;
  ASSERT_EQ(back.ElementCount(), 1);
  const tb::Handle b = back.ElementAt(0);
  // The first document's block is still read here, after the second has been opened. Sizes are
  // matched before the bytes, and the first four bytes are left out.
  ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(block));
  EXPECT_EQ(std::memcmp(tb::Deref(block) + 4, tb::Deref(b) + 4,
                        std::size_t(tb::GetHandleSize(block) - 4)),
            0);
}

}  // namespace
}  // namespace extrusion_test

namespace extrusion_test {
namespace {

TEST_F(ExtrusionTest, AnOutlineTooLargeForOneMeshComesAsAGroupOfPieces) {
  // 10,000 corners: their caps and sides hold more index entries than one
  // mesh can count.
  tools2d_test::Figure f;
  // Taking i modulo 10000 makes the last point exactly equal to the first; a full turn put through
  // sin would miss zero by rounding. Two caps of 10,001 entries and 10,000 sides of 5 come to
  // 70,002.
  for (int i = 0; i <= 10000; ++i) {
    const double a = 2 * 3.141592653589793 * (i % 10000) / 10000;
    f.push_back({100 * std::cos(a), 100 * std::sin(a)});
  }
  tb::Handle& h = PolylineOf({f});
  ExtrudeElement(&h, true, *handler_, false, true, true);
  ASSERT_TRUE(h) << "the outline is not lost";
  ASSERT_TRUE(ToolOfElement(h)->IsGroup());
  EXPECT_GT(GroupMemberCount(h), 1);
  // Members are numbered from 1 up to and including the count. No piece may carry the closed-solid
  // mark, and the whole split raises a single alert.
  for (std::int32_t i = 1; i <= GroupMemberCount(h); ++i)
    EXPECT_EQ(ClosedSolid(GroupMember(h, i)), 0);
  EXPECT_EQ(alerts_, std::vector<std::string>{ExtrusionMessage(121)});
}

}  // namespace
}  // namespace extrusion_test
