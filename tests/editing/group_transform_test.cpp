// Group edits: the reference point of a library part through moves and
// linear maps, copies inside and outside the drawing, the copy into 3D,
// and a member removed by an edit.
#include <gtest/gtest.h>

#include "core/alerts.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "model3d/extrusion.h"
#include "model3d/model3d_unit.h"
#include "tests/editing/editing_test_support.h"
#include "tests/tools/mesh_support.h"
#include "tools/tool3d.h"

namespace editing_test {
namespace {

TransformRecord Move(double v, double h) {
  TransformRecord r;
  TransformRecordInit(r);
  r.code = 1;
  r.v = v, r.h = h;
  return r;
}

// x' = px + m3 dx + m4 dy, y' = py + m1 dx + m2 dy about the pivot (v, h).
TransformRecord Map(std::int16_t code, double m1, double m2, double m3, double m4) {
  TransformRecord r;
  TransformRecordInit(r);
  r.code = code;
  r.m1 = m1, r.m2 = m2, r.m3 = m3, r.m4 = m4;
  return r;
}

// The group's copy into 3D; none when the copy could not be made.
tb::Handle CopyInto3D(TGroupTool& groups, tb::Handle source) {
  TransformRecord r;
  TransformRecordInit(r);
  r.code = 9;
  tb::Handle copy = source;
  groups.ApplyTransform(&copy, r, nullptr, nullptr);
  return copy;
}

TEST_F(GroupTest, ReferencePointFollowsALibraryPartButNeverAPlainGroup) {
  struct Step {
    const char* what;
    TransformRecord record;
    double x, y;  // the library part's point after the step
  };
  const Step steps[] = {
      {"move by (1, 2)", Move(1, 2), 3, 5},
      {"quarter turn", Map(3, 1, 0, 0, -1), -5, 3},
      {"mirror in the x axis", Map(3, 0, -1, 1, 0), -5, -3},
  };
  tb::Handle& part = OwnedGroup({Line(0, 0, 1, 0)});
  tb::Handle& plain = OwnedGroup({Line(0, 0, 1, 0)});
  SetGroupRole(part, kLibraryPart);
  SetGroupReferencePoint(part, Coord3{{2, 3, 0}});
  SetGroupReferencePoint(plain, Coord3{{2, 3, 0}});
  Groups().ComputeElementBounds(part);
  Groups().ComputeElementBounds(plain);
  // The part's bounds reach its point; the plain group's do not.
  EXPECT_EQ(Bounds(part).maxSecond, 3);
  EXPECT_EQ(Bounds(plain).maxSecond, 0);
  Groups().SetSelected(part, 1);
  Groups().SetSelected(plain, 1);
  EXPECT_TRUE(GroupReferenceSelected(part));
  EXPECT_FALSE(GroupReferenceSelected(plain));
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    TransformRecord r = s.record;
    EXPECT_TRUE(Groups().ApplyTransform(&part, r, nullptr, nullptr));
    r = s.record;
    EXPECT_TRUE(Groups().ApplyTransform(&plain, r, nullptr, nullptr));
    const Coord3 p = GroupReferencePoint(part);
    EXPECT_NEAR(p[0], s.x, 1e-12);
    EXPECT_NEAR(p[1], s.y, 1e-12);
    EXPECT_EQ(GroupReferencePoint(plain)[0], 2) << "a plain group's point never moves";
  }
  // The member went the same way as the point: (1, 0) moved to (2, 2),
  // turned to (-2, 2), mirrored to (-2, -2).
  EXPECT_EQ(Vertex(GroupMember(part, 1), 2), (std::vector<double>{-2, -2}));
  // A point that is not selected stays.
  SetGroupReferenceSelected(part, false);
  TransformRecord r = Move(10, 10);
  Groups().ApplyTransform(&part, r, nullptr, nullptr);
  EXPECT_NEAR(GroupReferencePoint(part)[0], -5, 1e-12);
}

TEST_F(GroupTest, CopiesInsideTheDrawingArePlainAndCopiesOutKeepTheRole) {
  tb::Handle& part = OwnedGroup({Line(0, 0, 1, 0)});
  SetGroupRole(part, kLibraryPart);
  SetGroupLibraryType(part, 1);
  TLayerHandler& space = *doc_->currentSpace;
  space.roleDropped = 0;
  tb::Handle inside = part;
  Groups().DuplicateElement(&inside);
  Own(inside);
  EXPECT_EQ(GroupRole(inside), kPlainGroup);
  EXPECT_EQ(space.roleDropped, 1);
  EXPECT_EQ(GroupRole(part), kLibraryPart) << "the source keeps its role";
  space.roleDropped = 0;
  CopyOutFlag = 1;
  tb::Handle out = part;
  Groups().DuplicateElement(&out);
  CopyOutFlag = 0;
  Own(out);
  EXPECT_EQ(GroupRole(out), kLibraryPart);
  EXPECT_EQ(space.roleDropped, 0);
  // The copying move makes a plain copy too, with copies of the members.
  TransformRecord r = Move(0, 5);
  r.code = 2;
  tb::Handle moved = part;
  Groups().SetSelected(part, 1);
  ASSERT_TRUE(Groups().ApplyTransform(&moved, r, nullptr, nullptr));
  Own(moved);
  ASSERT_NE(moved, part);
  EXPECT_EQ(GroupRole(moved), kPlainGroup);
  EXPECT_NE(GroupMember(moved, 1), GroupMember(part, 1));
  EXPECT_EQ(Vertex(GroupMember(moved, 1), 1), (std::vector<double>{0, 5}));
  EXPECT_EQ(Vertex(GroupMember(part, 1), 1), (std::vector<double>{0, 0}));
}

TEST_F(GroupTest, CopyIntoThreeDimensionsGivesAThreeDimensionalGroup) {
  TTool3D& meshes = *dynamic_cast<TTool3D*>(handler_->ToolOfKind(TToolHandler::kMeshKind));
  tb::Handle& g =
      OwnedGroup({mesh_views_test::MakeBox(meshes, Coord3{{0, 0, 0}}, Coord3{{1, 1, 1}})});
  tb::Handle copy = CopyInto3D(Groups(), g);
  ASSERT_TRUE(copy);
  Own(copy);
  ASSERT_NE(copy, g);
  EXPECT_EQ(GroupType(copy), kGroupOf3D);
  EXPECT_EQ(GroupType(g), kGroupOf2D);
  EXPECT_EQ(Groups().ElementSpace(copy), 2);
}

// The 3D kinds registered as the program registers them, so that a line's
// copy into 3D is extruded as it is there.
class GroupWith3DKindsTest : public GroupTest {
 protected:
  void SetUp() override {
    InitModel3DUnit();
    GroupTest::SetUp();
    previous_ = SetAlertPresenter([this](const AlertRequest&) {
      ++alerts_;
      return std::int16_t(1);
    });
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    GroupTest::TearDown();
  }
  int alerts_ = 0;
  AlertPresenter previous_;
};

TEST_F(GroupWith3DKindsTest, AMemberAnEditRemovesDropsTheGroupFreeingEachPartOnce) {
  TTool3D& meshes = *dynamic_cast<TTool3D*>(handler_->ToolOfKind(TToolHandler::kMeshKind));
  auto box = [&] { return mesh_views_test::MakeBox(meshes, Coord3{{0, 0, 0}}, Coord3{{1, 1, 1}}); };
  // With the walls chosen the line's copy is a wall: every member goes.
  {
    tb::Handle& source = OwnedGroup({box(), Line(0, 0, 1, 1), box()});
    tb::Handle copy = CopyInto3D(Groups(), source);
    ASSERT_TRUE(copy);
    Own(copy);
    ASSERT_NE(copy, source);
    EXPECT_EQ(GroupType(copy), kGroupOf3D);
    EXPECT_EQ(ElementHeader(copy)->pointCount, 3);
  }
  // A copy into 3D with none of the walls and caps chosen: the line's copy
  // cannot turn 3D and comes back none. The copy made so far (the first
  // box's) and the copy's record go; the source keeps its three members.
  handler_->sideFlags[kSideFlag] = handler_->sideFlags[kFrontFlag] =
      handler_->sideFlags[kBackFlag] = 0;
  tb::Handle& source = OwnedGroup({box(), Line(0, 0, 1, 1), box()});
  const tb::Handle members[3] = {GroupMember(source, 1), GroupMember(source, 2),
                                 GroupMember(source, 3)};
  ConversionTo3DNoticeGiven() = true;  // no message in the middle
  EXPECT_FALSE(CopyInto3D(Groups(), source));
  EXPECT_EQ(alerts_, 1);
  for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(GroupMember(source, i), members[i - 1]);
  EXPECT_TRUE(Groups().IsValidElement(source));
  // In place: a selected box removed by the edit takes the group along;
  // the lines before and after it are freed with the record.
  tb::Handle g = Group({Line(0, 0, 1, 1), box(), Line(2, 2, 3, 3)});
  meshes.SetSelected(GroupMember(g, 2), 1);
  TransformRecord remove;
  TransformRecordInit(remove);
  remove.code = 5;
  Groups().Hook234(&g, remove);
  EXPECT_FALSE(g);
}

}  // namespace
}  // namespace editing_test
