// Sweeping a section along a rail: closed and open rails, caps, the end
// scales, the upright section, split results and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/alerts.h"
#include "document/element_edits.h"
#include "document/group_tool.h"
#include "extrusion_fixture.h"
#include "model3d/comp3d_builder.h"
#include "model3d/sweep.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_strings.h"

namespace extrusion_test {
namespace {

std::string Message(std::int16_t n) {
  tb::Str255 s;
  tb::GetIndString(s, kMessageListId, n);
  return s.Str();
}

class SweepTest : public ExtrusionTest {
 protected:
  void SetUp() override {
    ExtrusionTest::SetUp();
    handler_->mode3D = 3;
    handler_->extrudeValues[0] = handler_->extrudeValues[1] = 1.0;
    handler_->extrudeFlag = 0;
  }

  // A regular polygon of `sides` corners and the given radius around the
  // origin, closed.
  static tools2d_test::Figure Polygon(int sides, double radius) {
    tools2d_test::Figure f;
    for (int i = 0; i <= sides; ++i) {
      const double a = 2 * std::numbers::pi * (i % sides) / sides;
      f.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return f;
  }

  // The current sweep section: a group of the figure around the origin,
  // stored in space 1 and named by the document's view name.
  tb::Handle MakeSection(const tools2d_test::Figure& figure) {
    tb::Handle member = NewPolylineElement(Polyline(), figure.data(), std::int16_t(figure.size()));
    tb::Handle group = handler_->NewGroupElement(1);
    SetGroupMember(group, 1, member);
    ElementHeader(group)->pointCount = 1;
    SetGroupRole(group, kSweepSection);
    SetGroupReferencePoint(group, Coord3{{0, 0, 0}});
    tb::Str255 name("section");
    ToolOfElement(group)->SetElementName(group, name);
    ToolOfElement(group)->ComputeElementBounds(group);
    store_->AddElement(group, false, false, false);
    doc_->name.Assign("section");
    return group;
  }

  // A rail mesh of one open or closed loop through the points.
  tb::Handle& Rail(const std::vector<P3>& points) {
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, std::int32_t(points.size()), 1);
    std::vector<MeshVertex> v;
    std::vector<std::int32_t> loop;
    for (const P3& p : points) {
      v.push_back({p[0], p[1], p[2], 0, 0});
      loop.push_back(std::int32_t(v.size()));
    }
    b.Comp3DAddVertices(v.data(), std::int32_t(v.size()), false);
    b.Comp3DAddFace(loop.data(), std::int32_t(loop.size()), 0, false);
    return Own(b.Comp3DFinish(false, false));
  }

  tb::Handle& Sweep(tb::Handle rail, tb::Handle section, double scaleH = 1, double scaleV = 1,
                    std::uint8_t mode = 0) {
    bool references = false;
    tb::Handle h = BuildSweptMesh(rail, section, false, references, *handler_->ToolOfKind(2),
                                  scaleH, scaleV, mode);
    EXPECT_TRUE(references);
    return Own(h);
  }
};

TEST_F(SweepTest, AClosedSquareRailWithACircleGivesARingWithoutCaps) {
  tb::Handle section = MakeSection(Polygon(12, 1));
  tb::Handle& rail = MakePolyline({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
  ToolOfElement(rail)->ConvertElementTo3D(&rail);
  ASSERT_TRUE(rail);
  EXPECT_TRUE(alerts_.empty());
  // Without the editing unit's sweep memory the result itself comes back.
  ASSERT_TRUE(ToolOfElement(rail)->Is3D(rail));
  EXPECT_EQ(int(Loops(rail).size()), 4 * 12) << "side faces only";
  EXPECT_EQ(int(Vertices3D(rail).size()), 4 * 12) << "the last ring merges with the first";
  EXPECT_EQ(ClosedSolid(rail), 1);
  EXPECT_GT(Volume(rail), 30) << "faces turn outwards";
  (void)section;
}

TEST_F(SweepTest, AnOpenRailIsCappedByTheFrontAndBackFlags) {
  tb::Handle section = MakeSection(Polygon(12, 1));
  struct Case {
    int front, back;
    int loops;
    int closed;
  };
  for (const Case& c : {Case{1, 1, 2 * 12 + 2, 1}, Case{0, 1, 2 * 12 + 1, 0}}) {
    SCOPED_TRACE(c.front);
    SetFlags(1, c.front, c.back);
    tb::Handle& h = Sweep(Rail({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), section);
    ASSERT_TRUE(h);
    EXPECT_EQ(int(Loops(h).size()), c.loops);
    EXPECT_EQ(ClosedSolid(h), c.closed);
    if (c.closed) {
      EXPECT_GT(Volume(h), 1) << "faces turn outwards";
    }
  }
}

TEST_F(SweepTest, TheEndScalesGrowTheSectionAlongTheRail) {
  tb::Handle section = MakeSection({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}});
  tb::Handle& h = Sweep(Rail({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}), section, 2.0, 1.0);
  ASSERT_TRUE(h);
  // Along x the second coordinate lies across in y, the first upright in z.
  for (const P3& p : Vertices3D(h)) {
    const double scale = 1 + p[0] / 10;
    EXPECT_NEAR(std::abs(p[1]), scale, 1e-9) << p[0];
    EXPECT_NEAR(std::abs(p[2]), 1, 1e-9) << p[0];
  }
}

TEST_F(SweepTest, AnUprightSectionOnAVerticalRailWarnsAndStillSweeps) {
  tb::Handle section = MakeSection(Polygon(8, 1));
  tb::Handle& h = Sweep(Rail({{0, 0, 0}, {0, 0, 5}}), section, 1, 1, 1);
  EXPECT_TRUE(h);
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(155)});
}

TEST_F(SweepTest, AResultBeyondOneMeshIsAGroupOfPieces) {
  tb::Handle section = MakeSection(Polygon(100, 1));
  std::vector<P3> points;
  for (int i = 0; i < 200; ++i) points.push_back({double(i), 0, 0});
  tb::Handle& h = Sweep(Rail(points), section);
  ASSERT_TRUE(h);
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(121)});
  ASSERT_TRUE(ToolOfElement(h)->IsGroup());
  EXPECT_EQ(GroupType(h), kGroupOf3D);
  ASSERT_GT(GroupMemberCount(h), 1);
  for (std::int32_t i = 1; i <= GroupMemberCount(h); ++i)
    EXPECT_EQ(ClosedSolid(GroupMember(h, i)), 0);
}

TEST_F(SweepTest, WithoutASectionTheDrawnElementStays) {
  tb::Handle& h = MakePolyline({{{0, 0}, {10, 0}, {10, 10}}});
  const tb::Handle drawn = h;
  ToolOfElement(h)->ConvertElementTo3D(&h);
  EXPECT_EQ(h, drawn);
  EXPECT_FALSE(ToolOfElement(h)->Is3D(h));
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(95)});
}

TEST_F(SweepTest, ShortOfMemoryTheDrawnElementStays) {
  MakeSection(Polygon(100, 1));
  tb::Handle& h = MakePolyline({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
  const tb::Handle drawn = h;
  {
    tb::ScopedMemoryLimit limit(20000);
    ToolOfElement(h)->ConvertElementTo3D(&h);
  }
  EXPECT_EQ(h, drawn);
  EXPECT_EQ(ElementHeader(h)->pointCount, 4);
  EXPECT_FALSE(ToolOfElement(h)->Is3D(h));
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(99)});
}

}  // namespace
}  // namespace extrusion_test
