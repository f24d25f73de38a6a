// The mesh kind in 2D views: its depth test against the space's limits,
// picking on projected face edges (cut to the limits when the mesh crosses
// one), the measurements of reports, the text export's face lines, the
// open-path question and the clipping helpers. Damaged records are read
// only as far as their block holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/ticks.h"
#include "core/user_abort.h"
#include "platform/resources/resource_strings.h"
#include "tests/tools/mesh_support.h"
#include "tests/tools/tools_test_support.h"

namespace mesh_views_test {
namespace {

class MeshViewsTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    doc_ = &NewDocument();
    tool_ = dynamic_cast<TTool3D*>(doc_->toolHandler->meshTool);
    ASSERT_NE(tool_, nullptr);
    ASSERT_EQ(tool_->layerHandler, doc_->currentSpace);
    ASSERT_NE(tool_->layout, nullptr);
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
  void Limits(bool on, double a = 1.0, double b = 2.0) {
    doc_->currentSpace->viewBlock.depthLimitOn = on ? 1 : 0;
    doc_->currentSpace->viewBlock.depthBounds[0] = a;
    doc_->currentSpace->viewBlock.depthBounds[1] = b;
  }
  // A point pick at (v, h) with an aperture of r.
  static PickRecord PickAt(double v, double h, double r = 0.05) {
    PickRecord p;
    p.mode = kPickPoint;
    p.pass = kElementPass;
    p.pickPoint[0] = v;
    p.pickPoint[1] = h;
    p.pickDistance = r;
    p.pickRect = RealRect{v - r, h - r, v + r, h + r};
    return p;
  }

  TMainDocument* doc_ = nullptr;
  TTool3D* tool_ = nullptr;
  std::vector<tb::Handle> owned_;
};

TEST_F(MeshViewsTest, DepthTestAgainstTheLimits) {
  struct Case {
    const char* name;
    double z0, z1;
    bool limitOn;
    std::int16_t space;
    std::int16_t answer;
  } cases[] = {
      {"crosses both limits", 0, 3, true, 1, 1},
      {"crosses the lower limit", 0, 1.5, true, 1, 1},
      {"wholly between", 1.2, 1.8, true, 1, 2},
      {"on both limits", 1, 2, true, 1, 2},
      {"wholly above", 2.5, 3, true, 1, 0},
      {"wholly below", -1, 0.5, true, 1, 0},
      {"limit off", 5, 6, false, 1, 2},
      // An elevation takes its depth from x: the box's x runs 0..1.
      {"elevation: x crosses the lower limit", 5, 6, true, 3, 1},
  };
  for (const Case& c : cases) {
    doc_->layout->LayOutSetSpace(c.space);
    Limits(c.limitOn);
    tb::Handle h = Own(MakeBox(*tool_, {{0, 0, c.z0}}, {{1, 1, c.z1}}));
    EXPECT_EQ(tool_->DepthRangeTest(h), c.answer) << c.name;
    EXPECT_EQ(doc_->currentSpace->PassesDepthRule(h), c.answer != 0) << c.name;
  }
}

TEST_F(MeshViewsTest, PickingFollowsTheDepthTest) {
  // In plan a box projects onto its square; with limits 1 and 2 a box from
  // z 0 to 3 keeps only its vertical edges, which project onto the corners.
  Limits(true);
  tb::Handle crossing = Own(MakeBox(*tool_, {{0, 0, 0}}, {{1, 1, 3}}));
  tb::Handle inside = Own(MakeBox(*tool_, {{0, 0, 1.2}}, {{1, 1, 1.8}}));
  tb::Handle outside = Own(MakeBox(*tool_, {{0, 0, 5}}, {{1, 1, 6}}));
  struct Case {
    const char* name;
    tb::Handle element;
    double v, h;
    bool hit;
  } cases[] = {
      {"crossing: middle of a side (cut away)", crossing, 0.5, 0.0, false},
      {"crossing: a corner (a cut vertical edge)", crossing, 1.0, 1.0, true},
      {"inside: middle of a side", inside, 0.5, 0.0, true},
      {"inside: a corner", inside, 0.0, 0.0, true},
      {"inside: the middle of the square", inside, 0.5, 0.5, false},
      {"outside: a corner", outside, 1.0, 1.0, false},
      {"outside: middle of a side", outside, 0.5, 1.0, false},
  };
  for (const Case& c : cases) {
    PickRecord p = PickAt(c.v, c.h);
    EXPECT_EQ(tool_->HitTest(c.element, p), c.hit) << c.name;
    if (c.hit) {
      EXPECT_EQ(p.hitFlag, 1) << c.name;
      EXPECT_EQ(p.hitGeometry, kHitSegment) << c.name;
      EXPECT_LT(p.geometry[4], p.pickDistance) << c.name;
    }
  }
  // The element pass of the store's pick takes the same answers.
  PickRecord p = PickAt(0.5, 0.0);
  tb::Handle h = inside;
  EXPECT_TRUE(tool_->PickElement(&h, p));
  EXPECT_EQ(p.element, inside.id);
  Limits(false);
  PickRecord q = PickAt(0.5, 0.0);
  EXPECT_TRUE(tool_->HitTest(crossing, q)) << "without the limit every edge counts";
}

TEST_F(MeshViewsTest, AHitNeedsThePerpendicularFootOnTheEdge) {
  // One edge from (0, 0) to (1, 0) in plan; picks within 0.05.
  const std::vector<Coord3> v = {{{0, 0, 0}}, {{1, 0, 0}}};
  tb::Handle h = Own(MakeMesh(*tool_, v, {{{1, 2}}}));
  struct Case {
    const char* name;
    double v, h;
    bool hit;
  } cases[] = {
      {"beside the middle", 0.5, 0.03, true},         {"on the end", 1.0, 0.0, true},
      {"past the end on its line", 1.03, 0.0, false}, {"beside, past the end", 1.02, 0.02, false},
      {"too far beside", 0.5, 0.06, false},
  };
  for (const Case& c : cases) {
    PickRecord p = PickAt(c.v, c.h);
    EXPECT_EQ(tool_->HitTest(h, p), c.hit) << c.name;
  }
}

TEST_F(MeshViewsTest, TheStorePicksAndSelectsOnlyMeshesThatMeetTheLimits) {
  // Two boxes over the same square, one between the limits and one above.
  Limits(true);
  TLayerHandler& space = *doc_->currentSpace;
  tb::Handle inside = MakeBox(*tool_, {{0, 0, 1.2}}, {{1, 1, 1.8}});
  tb::Handle outside = MakeBox(*tool_, {{0, 0, 5}}, {{1, 1, 6}});
  space.AddElement(inside, false, true, false);
  space.AddElement(outside, false, true, false);  // drawn last: it would win a pick
  const RealPair s = doc_->layout->LayOutWorldToScreenPointF({0.0, 0.5});
  const tb::Point screen{std::int16_t(std::lround(s.first)), std::int16_t(std::lround(s.second))};
  PickRecord r;
  EXPECT_EQ(space.HitTest(screen, r, true, true, false).id, inside.id);
  space.SelectAll();
  EXPECT_EQ(ElementHeader(inside)->selected, 1);
  EXPECT_EQ(ElementHeader(outside)->selected, 0);
  Limits(false);
  PickRecord q;
  EXPECT_EQ(space.HitTest(screen, q, true, true, false).id, outside.id);
}

TEST_F(MeshViewsTest, VertexOperationsSkipAMeshOutsideTheLimits) {
  Limits(true);
  tb::Handle inside = Own(MakeBox(*tool_, {{0, 0, 1.2}}, {{1, 1, 1.8}}));
  tb::Handle outside = Own(MakeBox(*tool_, {{0, 0, 5}}, {{1, 1, 6}}));
  const RealRect corner{0.9, 0.9, 1.1, 1.1};  // holds the projection of (1, 1, z)
  PickRecord r = PickAt(1.0, 1.0, 0.1);
  r.mode = kPickVertices;

  EXPECT_FALSE(tool_->MarkVerticesInRect(outside, corner));
  EXPECT_FALSE(tool_->SelectVerticesInRect(outside, r));
  EXPECT_FALSE(tool_->AnyVertexSelected(outside));
  double d = 10, at[2];
  EXPECT_FALSE(tool_->NearestVertex(outside, r.pickPoint, &d, at));

  EXPECT_TRUE(tool_->SelectVerticesInRect(inside, r));
  MeshLists l;
  ASSERT_TRUE(GetMeshLists(inside, l));
  int marked = 0;
  for (int i = 0; i < l.vertexCount; ++i) marked += l.vertices[i].selected;
  EXPECT_EQ(marked, 2) << "the two vertices above each other at (1, 1)";
  EXPECT_EQ(ElementHeader(inside)->selected, 1);

  const double point[2] = {0.2, 0.9};
  d = 10;
  EXPECT_TRUE(tool_->NearestVertex(inside, point, &d, at));
  EXPECT_EQ(at[0], 0.0);
  EXPECT_EQ(at[1], 1.0);
  EXPECT_NEAR(d, std::hypot(0.2, 0.1), 1e-12);

  // Marking: the vertices in the rectangle, selected exactly when any is.
  tool_->SetSelected(inside, 0);
  EXPECT_TRUE(tool_->MarkVerticesInRect(inside, RealRect{5, 5, 6, 6}));
  EXPECT_EQ(ElementHeader(inside)->selected, 0);
  EXPECT_TRUE(tool_->MarkVerticesInRect(inside, corner));
  EXPECT_EQ(ElementHeader(inside)->selected, 1);

  // A handle pick on the selected mesh in vertex mode finds the vertex.
  const std::int16_t style = tool_->handleStyle;
  tool_->handleStyle = 3;
  PickRecord hp = PickAt(1.0, 1.0, 0.1);
  hp.pass = kHandlePass;
  tb::Handle h = inside;
  EXPECT_TRUE(tool_->PickHandle(&h, hp));
  EXPECT_EQ(hp.hitPoint[0], 1.0);
  EXPECT_EQ(hp.hitPoint[1], 1.0);
  tool_->handleStyle = style;
}

TEST_F(MeshViewsTest, DivisionPointsFollowTheDepthTest) {
  // A pyramid on a 3 by 3 base with its apex at height 3 over the middle.
  const std::vector<Coord3> v = {
      {{0, 0, 0}}, {{3, 0, 0}}, {{3, 3, 0}}, {{0, 3, 0}}, {{1.5, 1.5, 3}}};
  tb::Handle h = Own(MakeMesh(
      *tool_, v,
      {{{1, 4, 3, 2, 1}}, {{1, 2, 5, 1}}, {{2, 3, 5, 2}}, {{3, 4, 5, 3}}, {{4, 1, 5, 4}}}));
  TLayOut& layout = *doc_->layout;
  const auto points = [&] {
    std::vector<RealPair> out;
    for (std::int32_t i = 0; i < layout.referenceCount; ++i)
      out.push_back(layout.ReferencePointAt(i));
    return out;
  };
  // Wholly inside: the projected vertices of every face, the apex included.
  Limits(true, -1, 4);
  layout.LayOutClearReferencePoints();
  tool_->AddDivisionPoints(h, *tool_);
  EXPECT_EQ(points().size(), 5u);
  // Crossing: only points of the sloping edges between heights 1 and 2,
  // which lie between 0.5 and 1 times the corner distance from the middle.
  Limits(true, 1, 2);
  layout.LayOutClearReferencePoints();
  tool_->AddDivisionPoints(h, *tool_);
  ASSERT_GE(points().size(), 8u);
  for (const RealPair& p : points()) {
    const double r = std::hypot(p.first - 1.5, p.second - 1.5) / std::hypot(1.5, 1.5);
    EXPECT_GE(r, 1.0 / 3 - 1e-9) << p.first << "," << p.second;
    EXPECT_LE(r, 2.0 / 3 + 1e-9) << p.first << "," << p.second;
  }
  // Outside: none.
  Limits(true, 5, 6);
  layout.LayOutClearReferencePoints();
  tool_->AddDivisionPoints(h, *tool_);
  EXPECT_TRUE(points().empty());

  // Escape held: the walk stops before the next face, and the next event
  // lets it run whole again.
  // Half the tick range away from the real clock, so that the first poll
  // reads the key whatever the last one was.
  static std::uint32_t ticks = 0x80000000u;
  const TickSource oldTicks = SetTickSource([] { return ticks += 100; });
  const KeyDownSource oldEscape = SetEscapeKeySource([] { return true; });
  Limits(true, -1, 4);
  layout.LayOutClearReferencePoints();
  tool_->AddDivisionPoints(h, *tool_);
  EXPECT_TRUE(points().empty());
  SetEscapeKeySource(oldEscape);
  SetTickSource(oldTicks);
  NoteEventFetched();
  tool_->AddDivisionPoints(h, *tool_);
  EXPECT_EQ(points().size(), 5u);
}

TEST_F(MeshViewsTest, AreaAndVolume) {
  // A square of side 4 at height 2 with a centred square hole of side 2.
  const std::vector<Coord3> square = {{{0, 0, 2}}, {{4, 0, 2}}, {{4, 4, 2}}, {{0, 4, 2}},
                                      {{1, 1, 2}}, {{1, 3, 2}}, {{3, 3, 2}}, {{3, 1, 2}}};
  // A pyramid over the square 0..2 with its apex 3 above the middle, faces
  // turned outwards.
  const std::vector<Coord3> pyramid = {
      {{0, 0, 0}}, {{2, 0, 0}}, {{2, 2, 0}}, {{0, 2, 0}}, {{1, 1, 3}}};
  const std::vector<FaceSpec> pyramidFaces = {
      {{1, 4, 3, 2, 1}}, {{1, 2, 5, 1}}, {{2, 3, 5, 2}}, {{3, 4, 5, 3}}, {{4, 1, 5, 4}}};
  // The points mirrored in z (scale -1) and raised.
  const auto Moved = [](std::vector<Coord3> points, double dz, double scale) {
    for (Coord3& p : points) p[2] = scale * p[2] + dz;
    return points;
  };
  // A slab 4 x 4 x 1 with a square hole of side 2 through its middle: its
  // top and bottom are faces with a hole, the hole has four walls.
  std::vector<Coord3> slab;
  for (double z : {0.0, 1.0})
    for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}})
      slab.push_back({{x, y, z}});
  for (double z : {0.0, 1.0})
    for (auto [x, y] : {std::pair{1.0, 1.0}, {3.0, 1.0}, {3.0, 3.0}, {1.0, 3.0}})
      slab.push_back({{x, y, z}});
  const auto SlabFaces = [](bool holesAsFaces) {
    std::vector<FaceSpec> f = {
        {{5, 6, 7, 8, 5}},
        {holesAsFaces ? std::vector{13, 14, 15, 16, 13} : std::vector{13, 16, 15, 14, 13}, true},
        {{1, 4, 3, 2, 1}},
        {holesAsFaces ? std::vector{9, 12, 11, 10, 9} : std::vector{9, 10, 11, 12, 9}, true},
        {{1, 2, 6, 5, 1}},
        {{2, 3, 7, 6, 2}},
        {{3, 4, 8, 7, 3}},
        {{4, 1, 5, 8, 4}},
        {{9, 13, 14, 10, 9}},
        {{10, 14, 15, 11, 10}},
        {{11, 15, 16, 12, 11}},
        {{12, 16, 13, 9, 12}}};
    return f;
  };
  struct Case {
    const char* name;
    tb::Handle element;
    double area, volume;
  } cases[] = {
      {"closed box 2 x 3 x 4", MakeBox(*tool_, {{0, 0, 0}}, {{2, 3, 4}}), 52, 24},
      {"box raised to z 5 keeps its volume", MakeBox(*tool_, {{0, 0, 5}}, {{2, 3, 9}}), 52, 24},
      {"box missing its top: open, no volume", MakeBox(*tool_, {{0, 0, 0}}, {{1, 1, 1}}, 2), 5, 0},
      {"face with a hole", MakeMesh(*tool_, square, {{{1, 2, 3, 4, 1}}, {{5, 6, 7, 8, 5}, true}}),
       12, 0},
      {"the face alone", MakeMesh(*tool_, square, {{{1, 2, 3, 4, 1}}}), 16, 0},
      {"unit cube", MakeBox(*tool_, {{0, 0, 0}}, {{1, 1, 1}}), 6, 1},
      {"unit cube far from the origin",
       MakeBox(*tool_, {{1e6, -1e6, 1e6}}, {{1e6 + 1, 1 - 1e6, 1e6 + 1}}), 6, 1},
      // Base 2 x 2, height 3: a third of base times height. Its slanted
      // faces are triangles, whose mean height is not the middle of their
      // lowest and highest points.
      {"square pyramid", MakeMesh(*tool_, pyramid, pyramidFaces, true), 4 + 4 * std::sqrt(10.0), 4},
      {"square pyramid upside down at z 7",
       MakeMesh(*tool_, Moved(pyramid, 7, -1), pyramidFaces, true), 4 + 4 * std::sqrt(10.0), 4},
      {"slab with a square hole through it", MakeMesh(*tool_, slab, SlabFaces(false), true), 48,
       12},
      {"the same with its holes wound as their faces",
       MakeMesh(*tool_, slab, SlabFaces(true), true), 48, 12},
  };
  for (const Case& c : cases) {
    Own(c.element);
    double length = -1, area = -1, volume = -1;
    tool_->MeasureElement(c.element, true, length, true, area, volume);
    EXPECT_NEAR(area, c.area, 1e-9) << c.name;
    EXPECT_NEAR(volume, c.volume, 1e-9) << c.name;
    EXPECT_EQ(length, 0.0) << c.name;
  }
}

TEST_F(MeshViewsTest, OpenPath) {
  const std::vector<Coord3> points = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 0, 0}}};
  struct Case {
    const char* name;
    tb::Handle element;
    bool open;
  } cases[] = {
      {"closed face (first entry repeated)", MakeMesh(*tool_, points, {{{1, 2, 3, 1}}}), false},
      {"ends on another vertex at the same point", MakeMesh(*tool_, points, {{{1, 2, 3, 4}}}),
       false},
      {"ends elsewhere", MakeMesh(*tool_, points, {{{1, 2, 3}}}), true},
      {"two faces", MakeMesh(*tool_, points, {{{1, 2}}, {{2, 3}}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_->IsOpenPath(Own(c.element)), c.open) << c.name;
}

TEST_F(MeshViewsTest, TextExportListsTheFacesTenNumbersToALine) {
  std::vector<Coord3> points;
  std::vector<int> ring;
  for (int i = 0; i < 11; ++i) {
    points.push_back(Coord3{{std::cos(i * 0.5), std::sin(i * 0.5), 0}});
    ring.push_back(i + 1);
  }
  ring.push_back(1);
  tb::Handle h = Own(MakeMesh(*tool_, points, {{ring}, {{2, 3, 4, 2}, true}}));
  const tools_test::Bytes bytes =
      tools_test::Capture([&](std::int16_t s) { tool_->WriteTextGeometry(s, h, 1, 11, 0); });
  const std::string text(bytes.begin(), bytes.end());
  tb::Str255 label;
  tb::GetIndString(label, 142, 13);
  ASSERT_FALSE(label.Str().empty());
  const std::string face1 = label.Str() + "\t1\t12\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t\r11\t1\t\r";
  const std::string hole = label.Str() + "\t-2\t4\t2\t3\t4\t2\t\r";
  EXPECT_NE(text.find(face1), std::string::npos) << text;
  EXPECT_NE(text.find(hole), std::string::npos) << text;
  EXPECT_LT(text.find(face1), text.find(hole));
  // The vertex lines come from the mesh's own vertices, all eleven.
  tb::Str255 point;
  tb::GetIndString(point, 142, 11);
  std::size_t lines = 0;
  for (std::size_t at = text.find(point.Str() + "\t"); at != std::string::npos;
       at = text.find(point.Str() + "\t", at + 1))
    ++lines;
  EXPECT_EQ(lines, 11u);
}

TEST_F(MeshViewsTest, ClippingHelpers) {
  // Equal depths give no slope: the first value, never a division by zero.
  EXPECT_EQ(tool_->InterpolateAtDepth(1, 5, 1, 9, 3), 5.0);
  EXPECT_EQ(tool_->InterpolateAtDepth(0, 5, 2, 5, 1), 5.0);
  EXPECT_EQ(tool_->InterpolateAtDepth(0, 0, 4, 8, 1), 2.0);
  EXPECT_EQ(tool_->InterpolateAtDepth(0, 0, 4, 8, 6), 12.0);

  struct Case {
    const char* name;
    double fromDepth, toDepth, limit;
    bool keepAbove, remains, fromCut, toCut;
    double fromV, toV;  // v runs 0 to 10 along the segment
  } cases[] = {
      {"both above, keep above", 2, 3, 1, true, true, false, false, 0, 10},
      {"both below, keep above", 0, 0.5, 1, true, false, false, false, 0, 10},
      {"from below is cut", 0, 2, 1, true, true, true, false, 5, 10},
      {"to above is cut, keep below", 0, 2, 1, false, true, false, true, 0, 5},
      {"an end on the limit is inside", 1, 2, 1, true, true, false, false, 0, 10},
      {"flat at the limit stays whole", 1, 1, 1, false, true, false, false, 0, 10},
  };
  for (const Case& c : cases) {
    DepthSegment s{{0, 7, c.fromDepth}, {10, 7, c.toDepth}};
    bool fromCut = true, toCut = true;
    EXPECT_EQ(tool_->ClipSegmentToDepth(s, c.limit, c.keepAbove, fromCut, toCut), c.remains)
        << c.name;
    if (!c.remains) continue;
    EXPECT_EQ(fromCut, c.fromCut) << c.name;
    EXPECT_EQ(toCut, c.toCut) << c.name;
    EXPECT_DOUBLE_EQ(s.from[0], c.fromV) << c.name;
    EXPECT_DOUBLE_EQ(s.to[0], c.toV) << c.name;
    EXPECT_EQ(s.from[1], 7.0) << c.name;
  }
}

TEST_F(MeshViewsTest, DamagedRecordsAreReadOnlyAsFarAsTheirBlock) {
  // A square face whose entries are then damaged one way at a time.
  const std::vector<Coord3> square = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}};
  struct Case {
    const char* name;
    std::int16_t entry2;     // the second index entry
    std::int16_t first;      // the face's first
    std::int16_t faceCount;  // the stored face count
  } cases[] = {
      {"entry names vertex 99", 99, 1, 1},
      {"entry names vertex 0", 0, 1, 1},
      {"first 0", 2, 0, 1},
      {"first after last", 2, 6, 1},
      {"face count beyond the block", 2, 1, 400},
  };
  for (const Case& c : cases) {
    tb::Handle h = Own(MakeMesh(*tool_, square, {{{1, 2, 3, 4, 1}}}));
    std::uint8_t* at = tb::Deref(h) + 230 + 26 * 4;
    std::memcpy(at, &c.faceCount, 2);
    std::memcpy(at + 2, &c.first, 2);
    std::memcpy(at + 2 + 8 + 2, &c.entry2, 2);
    double length, area = -1, volume = -1;
    tool_->MeasureElement(h, false, length, true, area, volume);
    EXPECT_EQ(area, 0.0) << c.name;
    PickRecord p = PickAt(0.5, 0.0);
    EXPECT_FALSE(tool_->HitTest(h, p)) << c.name;
    EXPECT_FALSE(tool_->IsOpenPath(h)) << c.name;
    tb::Handle split = Own(tool_->SplitFacesForExport(h));
    EXPECT_EQ(tb::GetHandleSize(split), tb::GetHandleSize(h)) << c.name << ": a plain copy";
    tools_test::Capture([&](std::int16_t s) { tool_->WriteTextGeometry(s, h, 1, 4, 0); });
  }
}

}  // namespace
}  // namespace mesh_views_test
