// The sweep tests' drawing: the swept-mesh builder installed, sweep mode,
// a current sweep section made on demand and rail meshes built directly.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/alerts.h"
#include "document/element_edits.h"
#include "document/group_tool.h"
#include "extrusion_fixture.h"
#include "model3d/comp3d_builder.h"
#include "model3d/sweep.h"
#include "platform/resources/resource_strings.h"
#include "tools/sweep_hooks.h"

namespace extrusion_test {

inline std::string Message(std::int16_t n) {
  tb::Str255 s;
  tb::GetIndString(s, kMessageListId, n);
  return s.Str();
}

class SweepTest : public ExtrusionTest {
 protected:
  void SetUp() override {
    ExtrusionTest::SetUp();
    previousBuilder_ = SetSweptMeshBuilder(BuildSweptMesh);
    handler_->mode3D = 3;
    handler_->extrudeValues[0] = handler_->extrudeValues[1] = 1.0;
    handler_->extrudeFlag = 0;
  }
  void TearDown() override {
    SetSweptMeshBuilder(previousBuilder_);
    ExtrusionTest::TearDown();
  }
  SweptMeshBuilder previousBuilder_ = nullptr;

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

}  // namespace extrusion_test
