// Picking groups: the bounds corners of a plain pick, members and the
// reference point in vertex editing, the rectangle test of 3D groups by
// drawing space, depth clipping in the rectangle selection, and the
// pictures of a group's handles and a library part's reference point.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "tests/editing/editing_test_support.h"
#include "tests/tools/mesh_support.h"
#include "tests/tools2d/offscreen_scene.h"
#include "tools/tool3d.h"

namespace editing_test {
namespace {

PickRecord PickAt(std::int16_t pass, double v, double h, double r = 0.2) {
  PickRecord p;
  ClearPickRecord(p);
  p.mode = kPickPoint;
  p.pass = pass;
  p.pickPoint[0] = v, p.pickPoint[1] = h;
  p.pickDistance = r;
  p.pickRect = {v - r, h - r, v + r, h + r};
  return p;
}

TEST_F(GroupTest, PlainPickMeetsTheCornersAndABodyPickNamesTheMember) {
  const tb::Handle a = Line(0, 0, 4, 0), b = Line(0, 2, 4, 2);
  tb::Handle& g = OwnedGroup({a, b});
  tb::Handle visited = g;
  PickRecord corner = PickAt(kHandlePass, 4, 2);
  EXPECT_FALSE(Groups().PickElement(&visited, corner)) << "not selected";
  Groups().SetSelected(g, 1);
  ASSERT_TRUE(Groups().PickElement(&visited, corner));
  EXPECT_EQ(corner.hitIndex, -3);
  EXPECT_EQ(corner.element, g.id);
  // A body pick on the second line: the member answers, the group contains.
  PickRecord body = PickAt(kElementPass, 2, 2);
  ASSERT_TRUE(Groups().PickElement(&visited, body));
  EXPECT_EQ(body.element, b.id);
  EXPECT_EQ(body.containingGroup, g.id);
  // Hit testing reports the topmost drawn member under the point.
  tb::Handle& crossing = OwnedGroup({Line(0, 0, 4, 4), Line(0, 4, 4, 0)});
  PickRecord both = PickAt(kElementPass, 2, 2);
  ASSERT_TRUE(Groups().HitTest(crossing, both));
  EXPECT_EQ(both.element, GroupMember(crossing, 2).id);
}

TEST_F(GroupTest, VertexEditingPicksTheReferencePointOfALibraryPart) {
  tb::Handle& part = OwnedGroup({Line(0, 0, 4, 0)});
  SetGroupRole(part, kLibraryPart);
  SetGroupReferencePoint(part, Coord3{{2, 3, 0}});
  handler_->vertexMode = 1;
  tb::Handle visited = part;
  PickRecord r = PickAt(kHandlePass, 2, 3);
  ASSERT_TRUE(Groups().PickElement(&visited, r));
  EXPECT_EQ(r.element, part.id);
  EXPECT_EQ(r.hitPoint[1], 3);
  EXPECT_TRUE(GroupReferenceSelected(part));
  EXPECT_EQ(ElementHeader(part)->selected, 1);
  EXPECT_TRUE(Groups().AnyVertexSelected(part));
  // A pick elsewhere lets the point go; a plain group has no point to pick.
  PickRecord away = PickAt(kHandlePass, 9, 9);
  Groups().PickElement(&visited, away);
  EXPECT_FALSE(GroupReferenceSelected(part));
  tb::Handle& plain = OwnedGroup({Line(0, 0, 4, 0)});
  SetGroupReferencePoint(plain, Coord3{{2, 3, 0}});
  tb::Handle p = plain;
  PickRecord again = PickAt(kHandlePass, 2, 3);
  EXPECT_FALSE(Groups().PickElement(&p, again));
  handler_->vertexMode = 0;
}

TEST_F(GroupTest, ThreeDimensionalGroupsMeetRectanglesInTheirSpacesPlaneAndDepth) {
  TTool3D& meshes = *dynamic_cast<TTool3D*>(handler_->ToolOfKind(TToolHandler::kMeshKind));
  // A box from (0, 0, 5) to (1, 2, 6).
  tb::Handle& g = OwnedGroup(
      {mesh_views_test::MakeBox(meshes, Coord3{{0, 0, 5}}, Coord3{{1, 2, 6}})}, kGroupOf3D);
  TLayOut& layout = *handler_->layout;
  const std::int16_t savedSpace = layout.currentSpace;
  struct Case {
    std::int16_t space;
    RealRect rect;
    bool meets;
  };
  const Case cases[] = {
      {1, {0.5, 1.5, 3, 3}, true},                                      // (x, y)
      {1, {5.5, 0, 7, 1}, false},                                       // where (z, y) would be
      {3, {5.5, 0, 7, 1}, true},                                        // (z, y)
      {3, {0.5, 0.5, 0.9, 0.9}, false}, {5, {5.5, 0.5, 7, 0.7}, true},  // (z, x)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    layout.currentSpace = c.space;
    EXPECT_EQ(Groups().IntersectsRect(g, c.rect), c.meets);
  }
  layout.currentSpace = 1;
  // The rectangle selection: with depth clipping on, a group whose z range
  // lies wholly outside the range is never inside; a 2D group always is.
  TLayerHandler& space = *doc_->currentSpace;
  Groups().ComputeElementBounds(g);
  const RealRect around{-1, -1, 3, 3};
  struct Depth {
    bool on;
    double lower, upper;
    bool inside;
  };
  for (const Depth& d : {Depth{false, 0, 1, true}, Depth{true, 0, 4, false},
                         Depth{true, 4, 10, true}, Depth{true, 5.5, 10, true}}) {
    SCOPED_TRACE(d.lower);
    space.viewBlock.depthLimitOn = d.on ? 1 : 0;
    space.viewBlock.depthBounds[0] = d.lower;
    space.viewBlock.depthBounds[1] = d.upper;
    EXPECT_EQ(Groups().BoundsInsideRect(g, around), d.inside);
  }
  tb::Handle& flat = OwnedGroup({Line(0, 0, 1, 1)});
  space.viewBlock.depthLimitOn = 1;
  EXPECT_TRUE(Groups().BoundsInsideRect(flat, around));
  space.viewBlock.depthLimitOn = 0;
  layout.currentSpace = savedSpace;
}

class GroupPictureTest : public tools2d_test::OffscreenDrawingTest<GroupTest> {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    OpenScene({{0, 4}, 1, 6, 10, true});
  }
  void TearDown() override {
    handler_->vertexMode = 0;
    CloseScene();
    GroupTest::TearDown();
  }
  tb::Handle PixelLine(int v1, int h1, int v2, int h2) {
    const ToolPoint a = At(v1, h1), b = At(v2, h2);
    return Line(a.v, a.h, b.v, b.h);
  }
  void DrawWithHandles(tb::Handle g) {
    Groups().DrawElement(g);
    Groups().DrawHandles(g);
  }
};

TEST_F(GroupPictureTest, SelectedGroupShowsHandlesAtItsBoundsCorners) {
  tb::Handle& g = OwnedGroup({PixelLine(40, 40, 40, 160), PixelLine(40, 40, 160, 100)});
  Groups().SetSelected(g, 1);
  DrawWithHandles(g);
  WritePng("editing_group_handles.png");
  // The four corners of the bounds (40..160 by 40..160) carry handles; the
  // middle of the empty lower left does not.
  EXPECT_EQ(MarkedIn(38, 38, 43, 43), 25);
  EXPECT_EQ(MarkedIn(158, 158, 163, 163), 25);
  EXPECT_EQ(MarkedIn(158, 38, 163, 43), 25);
  EXPECT_EQ(MarkedIn(120, 50, 140, 70), 0);
}

TEST_F(GroupPictureTest, LibraryPartShowsItsReferencePointInVertexEditing) {
  tb::Handle& part = OwnedGroup({PixelLine(60, 40, 60, 160), PixelLine(140, 40, 140, 160)});
  SetGroupRole(part, kLibraryPart);
  const ToolPoint p = At(100, 100);
  SetGroupReferencePoint(part, Coord3{{p.v, p.h, 0}});
  Groups().SetSelected(part, 1);
  handler_->vertexMode = 1;
  DrawWithHandles(part);
  WritePng("editing_library_reference_point.png");
  // The mark: a filled 10-pixel square around the point with a plus sign in
  // the contrasting colour over it, and the selection handle on the point.
  EXPECT_GE(MarkedIn(96, 96, 105, 105), 60);
  EXPECT_TRUE(Marked(96, 96));
  EXPECT_TRUE(Marked(104, 104));
  EXPECT_FALSE(Marked(90, 90));
  // A plain group draws no mark at its point.
  tb::Handle& plain = OwnedGroup({PixelLine(20, 180, 30, 190)});
  const ToolPoint q = At(30, 100);
  SetGroupReferencePoint(plain, Coord3{{q.v, q.h, 0}});
  Groups().SetSelected(plain, 1);
  DrawWithHandles(plain);
  EXPECT_EQ(MarkedIn(24, 94, 36, 106), 0);
}

}  // namespace
}  // namespace editing_test
