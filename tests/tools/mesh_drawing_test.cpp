// A mesh drawn into an offscreen world in plan and in an elevation, with the
// space's depth limit off and on: a pyramid whose base lies at one limit's
// far side shows only the pieces of its edges between the limits, and a
// mesh wholly outside draws nothing. Each case writes its picture into the
// build folder (tools_mesh_*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "context/output_state.h"
#include "core/layout.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/object_draw_colours.h"
#include "tests/tools/mesh_support.h"
#include "tests/tools2d/offscreen_scene.h"
#include "tests/tools2d/tools2d_test_support.h"

namespace mesh_views_test {
namespace {

class MeshDrawingTest : public tools2d_test::OffscreenDrawingTest<tools2d_test::Tools2DTest> {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    OpenScene({{TToolHandler::kMeshKind}, 1, 6, 10, false});
    tool_ = dynamic_cast<TTool3D*>(handler_->meshTool);
    ASSERT_NE(tool_, nullptr);
  }
  void TearDown() override {
    CloseScene();
    Tools2DTest::TearDown();
  }
  void Erase() {
    const tb::Rect r{0, 0, kSize, kSize};
    tb::EraseRect(&r);
  }
  // The first world coordinate at pixel row v and the second at column h.
  double First(int v) const { return At(v, 0).v; }
  double Second(int h) const { return At(0, h).h; }
  // A square pyramid. In plan (x down the rows, y along the columns) its
  // base covers rows and columns 40..160 and its apex sits over (100, 100);
  // seen in elevation 3 (z down the rows, y along the columns, depth x) it
  // stands on row 160 with its apex on row 40.
  tb::Handle& Pyramid() {
    const double x0 = First(160), x1 = First(40), y0 = Second(40), y1 = Second(160);
    const double z0 = First(160), z1 = First(40);
    const std::vector<Coord3> v = {{{x0, y0, z0}},
                                   {{x1, y0, z0}},
                                   {{x1, y1, z0}},
                                   {{x0, y1, z0}},
                                   {{(x0 + x1) / 2, (y0 + y1) / 2, z1}}};
    return Own(MakeMesh(
        *tool_, v,
        {{{1, 4, 3, 2, 1}}, {{1, 2, 5, 1}}, {{2, 3, 5, 2}}, {{3, 4, 5, 3}}, {{4, 1, 5, 4}}}, true));
  }
  // Limits at a third and two thirds of the way from row 160's value to row
  // 40's, in the depth axis of the view (z in plan, x in the elevation).
  void Limits(bool on) {
    const double a = First(160), b = First(40);
    handler_->layerHandler->viewBlock.depthLimitOn = on ? 1 : 0;
    handler_->layerHandler->viewBlock.depthBounds[0] = a + (b - a) / 3;
    handler_->layerHandler->viewBlock.depthBounds[1] = a + 2 * (b - a) / 3;
  }
  bool Near(int v, int h) const { return MarkedIn(v - 1, h - 1, v + 2, h + 2) > 0; }

  TTool3D* tool_ = nullptr;
};

TEST_F(MeshDrawingTest, PlanAndElevationWithAndWithoutTheDepthLimit) {
  struct Case {
    const char* png;
    std::int16_t space;
    bool limit;
    std::vector<std::pair<int, int>> drawn, blank;  // pixels (v, h)
  } cases[] = {
      // Plan: the base square and the four edges to the apex.
      {"tools_mesh_plan.png", 1, false, {{160, 100}, {40, 100}, {130, 70}, {70, 130}}, {{100, 70}}},
      // Only the middle third of each sloping edge lies between the limits.
      {"tools_mesh_plan_limited.png",
       1,
       true,
       {{130, 70}, {120, 80}, {70, 130}},
       {{160, 100}, {40, 100}, {150, 50}, {100, 100}}},
      // Elevation: the triangle outline of the pyramid's side.
      {"tools_mesh_elevation.png", 3, false, {{160, 100}, {120, 60}, {60, 90}}, {{100, 100}}},
      // The corners lie outside the depth range and the apex inside: the
      // sloping edges show from two thirds of their length on.
      {"tools_mesh_elevation_limited.png", 3, true, {{60, 90}, {50, 95}}, {{120, 60}, {150, 45}}},
  };
  for (const Case& c : cases) {
    handler_->layout->LayOutSetSpace(c.space);
    tb::Handle& h = Pyramid();
    Limits(c.limit);
    Erase();
    Draw(h);
    WritePng(c.png);
    for (auto [v, hh] : c.drawn) EXPECT_TRUE(Near(v, hh)) << c.png << " " << v << "," << hh;
    for (auto [v, hh] : c.blank) EXPECT_FALSE(Near(v, hh)) << c.png << " " << v << "," << hh;
  }
}

TEST_F(MeshDrawingTest, AMeshWhollyOutsideTheLimitsDrawsNothing) {
  handler_->layout->LayOutSetSpace(1);
  tb::Handle& h = Pyramid();
  handler_->layerHandler->viewBlock.depthLimitOn = 1;
  const double top = std::max(First(160), First(40));
  handler_->layerHandler->viewBlock.depthBounds[0] = top + 1;
  handler_->layerHandler->viewBlock.depthBounds[1] = top + 2;
  Erase();
  Draw(h);
  EXPECT_EQ(MarkedIn(0, 0, kSize, kSize), 0);
  // Nor is it picked, on a base corner or on an edge.
  for (auto [v, hh] : {std::pair{160, 40}, std::pair{160, 100}}) {
    PickRecord p;
    const ToolPoint w = At(v, hh);
    InitPickApertures(p, *handler_->layout, std::array<double, 2>{w.v, w.h}.data());
    EXPECT_FALSE(tool_->HitTest(h, p)) << v << "," << hh;
  }
  // With the limit off the same picks hit.
  handler_->layerHandler->viewBlock.depthLimitOn = 0;
  for (auto [v, hh] : {std::pair{160, 40}, std::pair{160, 100}}) {
    PickRecord p;
    const ToolPoint w = At(v, hh);
    InitPickApertures(p, *handler_->layout, std::array<double, 2>{w.v, w.h}.data());
    EXPECT_TRUE(tool_->HitTest(h, p)) << v << "," << hh;
  }
}

TEST_F(MeshDrawingTest, VertexHandlesAtTheSelectedProjectedVertices) {
  handler_->layout->LayOutSetSpace(1);
  tb::Handle& h = Pyramid();
  const std::int16_t style = tool_->handleStyle;
  tool_->handleStyle = 3;  // vertex handles
  MeshLists l;
  ASSERT_TRUE(GetMeshLists(h, l));
  ElementHeader(h)->selected = 1;
  l.vertices[0].selected = 1;  // the base corner at (160, 40)
  l.vertices[4].selected = 1;  // the apex at (100, 100)
  Erase();
  tool_->DrawHandles(h);
  EXPECT_TRUE(Near(160, 40));
  EXPECT_TRUE(Near(100, 100));
  EXPECT_FALSE(Near(40, 160)) << "an unselected vertex";
  EXPECT_EQ(MarkedIn(0, 0, kSize, kSize), 2 * 25) << "two 5 by 5 handles";
  WritePng("tools_mesh_handles.png");
  // Outside the depth limits: no handles.
  handler_->layerHandler->viewBlock.depthLimitOn = 1;
  const double top = std::max(First(160), First(40));
  handler_->layerHandler->viewBlock.depthBounds[0] = top + 1;
  handler_->layerHandler->viewBlock.depthBounds[1] = top + 2;
  Erase();
  tool_->DrawHandles(h);
  EXPECT_EQ(MarkedIn(0, 0, kSize, kSize), 0);
  tool_->handleStyle = style;
}

// A mesh is drawn in the colours the drawing's display options give it, and
// on screen a pen of the background's colour (the black of an imported mesh
// without colours on a black drawing) is made one that shows.
TEST_F(MeshDrawingTest, ColoursFollowTheDisplayOptionsAndShowOnTheBackground) {
  constexpr tb::RGBColor kBlack{0, 0, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF};
  constexpr tb::RGBColor kRed{0xFFFF, 0, 0}, kBlue{0, 0, 0xFFFF};
  struct Case {
    const char* name;
    tb::RGBColor pen;
    bool layerColours;
    tb::RGBColor want;
  } cases[] = {
      {"own colour", kBlue, false, kBlue},
      {"black on black", kBlack, false, kWhite},
      {"layer colour", kBlack, true, kRed},
  };
  const LayOutPreferencesProc previousProc = SetLayOutPreferencesProc([] {
    LayOutPreferences p;
    p.useWindowColours = true;  // the contrast switch
    return p;
  });
  const tb::RGBColor previousBackground = DrawingBackgroundColour();
  SetDrawingBackgroundColour(kBlack);
  TLayerG& list = *doc_->Space(1)->list3D;
  const tb::RGBColor previousLayerColour = list.LayerGetColour(0);
  list.LayerSetColour(0, kRed);
  handler_->layout->LayOutSetSpace(1);
  tb::Handle& h = Pyramid();
  ElementHeader(h)->layer = 0;
  gDocumentBeingDrawn = doc_;
  gListBeingDrawn = &list;
  const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
  const auto pixel = [&](int v, int hh) {
    return tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), hh, v));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshFieldsOf(h)->penColour = c.pen;
    doc_->displayState.thirdDisplayFlag = c.layerColours ? 1 : 0;
    const tb::Rect all{0, 0, kSize, kSize};
    tb::RGBForeColor(&kBlack);
    tb::PaintRect(&all);
    Draw(h);
    // Along the base's bottom edge (row 160, columns 40..160).
    int inColour = 0;
    for (int v = 159; v <= 161; ++v)
      for (int col = 60; col < 140; ++col) inColour += pixel(v, col) == c.want ? 1 : 0;
    EXPECT_GT(inColour, 60);
    EXPECT_EQ(MeshFieldsOf(h)->penColour, c.pen) << "the element keeps its own colour";
  }
  tb::ForeColor(tb::blackColor);
  gDocumentBeingDrawn = nullptr;
  gListBeingDrawn = nullptr;
  doc_->displayState.thirdDisplayFlag = 0;
  list.LayerSetColour(0, previousLayerColour);
  SetDrawingBackgroundColour(previousBackground);
  SetLayOutPreferencesProc(previousProc);
}

}  // namespace
}  // namespace mesh_views_test
