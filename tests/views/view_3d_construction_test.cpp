// The 3D pane showing what the 3D construction makes of drawn outlines: a
// rectangle extruded into a block and a profile revolved into a cylinder,
// seen along their length (view_3d_construction.png in the build folder).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/element_list.h"
#include "document/layer_handler.h"
#include "model3d/extrusion.h"
#include "render3d/show3d.h"
#include "tools2d/polyline_tools.h"
#include "views/view_3d.h"
#include "views_test_support.h"

namespace views_test {
namespace {

class View3DConstructionTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    previousBinding_ = GetShow3DBinding();
    Show3DUnitInit();
    previousConvert_ = SetConvertTo3DProc(ConvertElementTo3DByMode);
  }
  void TearDown() override {
    SetConvertTo3DProc(previousConvert_);
    ViewsTest::TearDown();
    SetShow3DBinding(previousBinding_);
  }
  // The closed outline through the points, converted by the handler's mode
  // and stored in the 3D list.
  static tb::Handle Convert(TMainDocument& d, std::vector<ToolPoint> points, double u) {
    for (ToolPoint& p : points) p = {p.v * u, p.h * u};
    auto& polyline = *dynamic_cast<TMyPolyLine*>(d.toolHandler->ToolOfKind(2));
    tb::Handle h = NewPolylineElement(polyline, points.data(), std::int16_t(points.size()));
    polyline.ConvertElementTo3D(&h);
    if (h) d.Space(1)->AddElement(h, false, true, false);
    return h;
  }
  const Show3DBinding* previousBinding_ = nullptr;
  ConvertTo3DProc previousConvert_ = nullptr;
};

TEST_F(View3DConstructionTest, ThePaneShowsAnExtrudedBlockAndASpunCylinder) {
  TMainDocument& d = NewDocument();
  OpenDrawing(d);
  d.ToggleDocumentWindow(2);
  Settle();
  auto* three = dynamic_cast<TAppWindow*>(d.drawingWindows[2]);
  ASSERT_TRUE(three && three->view3D->IsShown());
  TToolHandler& tools = *d.toolHandler;
  TLayerHandler& space = *d.Space(1);
  // Coordinates in units of 25 pixels of the pane.
  UpdateShow3DInverseScale(*d.show3D);
  const double u = 25 / gShow3DInverseScale;
  space.SetPlaneHeight(0, 3.0 * u);
  space.SetPlaneHeight(1, 0.0);
  tools.mode3D = 1;
  for (std::uint8_t& f : tools.sideFlags) f = 1;
  const tb::Handle block = Convert(d, {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, u);
  ASSERT_TRUE(block && ToolOfElement(block)->Is3D(block));
  // The cylinder: revolved about the line y = 6 (an axis along x).
  tools.mode3D = 2;
  tools.revolveSegments = 24;
  tools.revolveValues[kStepAngleSlot] = 15;
  space.viewBlock.axisKind = 3;
  space.viewBlock.axisData[0] = 1.5 * u;
  space.viewBlock.axisData[1] = 6 * u;
  const tb::Handle cylinder = Convert(d, {{0, 6}, {4, 6}, {4, 7.5}, {0, 7.5}, {0, 6}}, u);
  ASSERT_TRUE(cylinder && ToolOfElement(cylinder)->Is3D(cylinder));
  EXPECT_EQ(space.list3D->ElementCount(), 2);

  T3DView& view = *three->view3D;
  // Seen along +x: the block's end and the cylinder's round end side by side.
  SetViewPoint(*d.show3D, -90, 0);
  d.show3D->perspective = 0;
  const double eye[3] = {-10 * u, 3.75 * u, 1.5 * u};
  d.show3D->SetEyePoint(&eye[1], &eye[0], &eye[2]);
  view.ForceRedraw();
  Settle();
  WriteScreen("view_3d_construction.png");
}

}  // namespace
}  // namespace views_test
