// The 3D pane shows the document's 3D elements as wireframe through the
// display's camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "context/output_state.h"
#include "core/layout.h"
#include "document/document_windows.h"
#include "document/element_booleans.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document/update_area.h"
#include "geometry/boolean_state.h"
#include "geometry/outline_pass.h"
#include "model3d/comp3d_builder.h"
#include "model3d/hatch_element.h"
#include "model3d/solid_booleans.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/ports.h"
#include "render3d/show3d.h"
#include "tools/tool3d.h"
#include "views/view_3d.h"
#include "views_test_support.h"

namespace views_test {
namespace {

class View3DWireframeTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    previousBinding_ = GetShow3DBinding();
    Show3DUnitInit();
  }
  void TearDown() override {
    ViewsTest::TearDown();
    SetShow3DBinding(previousBinding_);
  }
  TAppWindow& ThreeDWindow(TMainDocument& d) {
    OpenDrawing(d);
    d.ToggleDocumentWindow(2);
    Settle();
    auto* three = dynamic_cast<TAppWindow*>(d.drawingWindows[2]);
    EXPECT_TRUE(three && three->view3D->IsShown());
    return *three;
  }
  // A closed box from `lo` to `hi` added to the document's 3D list (drawn
  // at once with `drawNow`). Coordinates are in units of `u` world units.
  static void AddBox(TMainDocument& d, const double lo[3], const double hi[3], double u,
                     bool drawNow = false) {
    TCreateComp3DElement b;
    b.Comp3DBegin(d.toolHandler, 8, 6);
    std::vector<MeshVertex> v;
    for (int k = 0; k < 8; ++k)
      v.push_back({u * ((k & 1) ? hi[0] : lo[0]), u * (((k >> 1) & 1) ? hi[1] : lo[1]),
                   u * (((k >> 2) & 1) ? hi[2] : lo[2]), 0, 0});
    b.Comp3DAddVertices(v.data(), 8, false);
    const std::int32_t faces[6][5] = {{1, 3, 4, 2, 1}, {5, 6, 8, 7, 5}, {1, 2, 6, 5, 1},
                                      {3, 7, 8, 4, 3}, {1, 5, 7, 3, 1}, {2, 4, 8, 6, 2}};
    for (const auto& f : faces) b.Comp3DAddFace(f, 5, 0, false);
    tb::Handle box = b.Comp3DFinish(false, false);
    ASSERT_TRUE(box);
    ElementHeader(box)->closedSolid = 1;
    d.Space(1)->AddElement(box, false, true, drawNow);
  }
  // The screen position of a point of the pane given relative to the
  // projection centre.
  static fw::VPoint PaneGlobal(T3DView& view, int v, int h) {
    const fw::VRect e = view.GetExtent();
    const fw::VPoint centre{(e.top + e.bottom) / 2 + v, (e.left + e.right) / 2 + h};
    return view.GetWindow()->GetLocation() + view.LocalToWindow(centre);
  }
  const Show3DBinding* previousBinding_ = nullptr;
};

// A box 80 pixels wide seen straight along +x in parallel projection: its
// outline is drawn in black, its middle and the space around it keep the
// background.
TEST_F(View3DWireframeTest, ThePaneDrawsTheBoxOutline) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  T3DView& view = *three.view3D;
  TShow3D& display = *d.show3D;
  UpdateShow3DInverseScale(display);
  const double u = 80 / gShow3DInverseScale;
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  AddBox(d, lo, hi, u);
  SetViewPoint(display, -90, 0);
  display.perspective = 0;
  const double eye[3] = {-10 * u, 0.5 * u, 0.5 * u};
  display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
  const double half = 40;
  view.ForceRedraw();
  Settle();
  const int e = int(std::lround(half));
  const fw::VPoint edge = PaneGlobal(view, 0, e);
  const fw::VPoint middle = PaneGlobal(view, 0, e / 2);
  const fw::VPoint outside = PaneGlobal(view, 0, e + 6);
  EXPECT_EQ(Pixel(int(edge.h), int(edge.v)), 0x000000u) << "the right edge";
  const std::uint32_t background = Pixel(int(outside.h), int(outside.v));
  EXPECT_NE(background, 0x000000u);
  EXPECT_EQ(Pixel(int(middle.h), int(middle.v)), background);
  WriteScreen("view_3d_wireframe_box.png");
}

// Two boxes, one behind the other, seen from above and aside in
// perspective: every edge draws (hidden lines stay in the wireframe).
TEST_F(View3DWireframeTest, TheSolidPairInPerspective) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  T3DView& view = *three.view3D;
  TShow3D& display = *d.show3D;
  UpdateShow3DInverseScale(display);
  const double u = 1;
  const double lo1[3] = {0, 0, 0}, hi1[3] = {1, 1, 1};
  const double lo2[3] = {2, -0.5, 0}, hi2[3] = {3, 1.5, 2};
  AddBox(d, lo1, hi1, u);
  AddBox(d, lo2, hi2, u);
  SetViewPoint(display, -60, 25);
  display.perspective = 1;
  display.lens = 300;
  const double* dir = display.viewDirection;
  const double eye[3] = {1.5 - 8 * dir[0], 0.5 - 8 * dir[1], 1 - 8 * dir[2]};
  display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
  view.ForceRedraw();
  Settle();
  // Some black lines near the projection centre, nothing far off it.
  int black = 0;
  for (int h = -60; h <= 60; ++h)
    for (int v : {-10, 0, 10}) {
      const fw::VPoint p = PaneGlobal(view, v, h);
      black += Pixel(int(p.h), int(p.v)) == 0 ? 1 : 0;
    }
  EXPECT_GT(black, 0);
  WriteScreen("view_3d_wireframe_pair.png");
  // The same as hidden lines: fewer lines, none added.
  view.SetOutputRenderMode(2);
  Settle();
  int hiddenBlack = 0;
  for (int h = -60; h <= 60; ++h)
    for (int v : {-10, 0, 10}) {
      const fw::VPoint p = PaneGlobal(view, v, h);
      hiddenBlack += Pixel(int(p.h), int(p.v)) == 0 ? 1 : 0;
    }
  EXPECT_GT(hiddenBlack, 0);
  EXPECT_LT(hiddenBlack, black);
  WriteScreen("view_3d_hidden_lines_pair.png");
}

// Hidden lines: a box in front of a taller one hides part of the far box's
// edge, which the wireframe draws and the hidden-line display leaves out;
// a later redraw shows the kept visible segments.
TEST_F(View3DWireframeTest, HiddenLinesLeaveOutTheCoveredEdge) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  T3DView& view = *three.view3D;
  TShow3D& display = *d.show3D;
  UpdateShow3DInverseScale(display);
  const double u = 40 / gShow3DInverseScale;  // 40 pixels
  const double lo1[3] = {0, 1, 0}, hi1[3] = {1, 2, 1};
  const double lo2[3] = {2, -0.5, 0}, hi2[3] = {3, 1.5, 2};
  AddBox(d, lo1, hi1, u);
  AddBox(d, lo2, hi2, u);
  // The camera is placed here: the pane's first display does not frame it.
  view.firstDisplayPending = false;
  SetViewPoint(display, -90, 0);
  display.perspective = 0;
  const double eye[3] = {-10 * u, 0.75 * u, 1 * u};
  display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
  // Rows grow downwards from z = 1, columns from y = 0.75, 40 pixels a unit.
  auto at = [&](double y, double z) {
    const fw::VPoint p =
        PaneGlobal(view, int(std::lround(-(z - 1) * 40)), int(std::lround((y - 0.75) * 40)));
    return Pixel(int(p.h), int(p.v));
  };
  view.ForceRedraw();
  Settle();
  const std::uint32_t background = at(0.5, 1.5);
  ASSERT_NE(background, 0u);
  EXPECT_EQ(at(1.5, 0.5), 0u) << "the far box's edge behind the near box, in wireframe";
  WriteScreen("view_3d_pair_wireframe.png");

  view.SetOutputRenderMode(2);
  Settle();
  EXPECT_EQ(display.renderMode, 2);
  EXPECT_TRUE(display.segmentLists);
  EXPECT_FALSE(display.segmentListsIncomplete);
  EXPECT_EQ(at(1.5, 0.5), background) << "the covered edge is hidden";
  EXPECT_EQ(at(1.5, 1.5), 0u) << "its uncovered part stays";
  EXPECT_EQ(at(2, 0.5), 0u) << "the near box's far side";
  WriteScreen("view_3d_pair_hidden_lines.png");

  view.ForceRedraw();
  Settle();
  EXPECT_EQ(at(1.5, 0.5), background);
  EXPECT_EQ(at(2, 0.5), 0u);
}

// Command 18300 turns the display into a group of 2D elements of the
// current space, seen from its standard view; the camera stays.
TEST_F(View3DWireframeTest, ConvertingTheDisplayAddsAGroup) {
  const BooleanResultKind previous = InstallBooleanResultKind({});
  InstallHatchResultKind();
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  TShow3D& display = *d.show3D;
  const double lo1[3] = {0, 1, 0}, hi1[3] = {1, 2, 1};
  const double lo2[3] = {2, -0.5, 0}, hi2[3] = {3, 1.5, 2};
  AddBox(d, lo1, hi1, 1);
  AddBox(d, lo2, hi2, 1);
  three.view3D->SetOutputRenderMode(2);
  Settle();
  const double azimuth = display.viewAzimuth, elevation = display.viewElevation;
  TLayerG* list = d.currentSpace->list2D;
  const std::int32_t before = list->elementCount;
  three.RunMenuCommand(18300);
  Settle();
  ASSERT_EQ(list->elementCount, before + 1);
  tb::Handle added;
  list->ObjectListGetAt(list->elementCount - 1, &added);
  EXPECT_EQ(ToolOfElement(added), d.toolHandler->ToolOfKind(0));
  EXPECT_GT(GroupMemberCount(added), 0);
  const double azimuthAfter = display.viewAzimuth, elevationAfter = display.viewElevation;
  EXPECT_EQ(azimuthAfter, azimuth);
  EXPECT_EQ(elevationAfter, elevation);
  InstallBooleanResultKind(previous);
}

// The solid pair in the plan view with the space's depth limits between 0.5
// and 1.5 box units: both boxes cross a limit. The tall box's top lies above
// the upper limit, so its square is drawn by its cut there; the low box
// shows its top face and its cut.
TEST_F(View3DWireframeTest, ThePlanViewCutsTheSolidPairAtTheLimits) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  TLayOut& layout = *d.layout;
  const double u = 60 * layout.pixelLengthFirst;
  const RealPair o = layout.LayOutOriginOnPlane();
  const double lo1[3] = {o.first / u, o.second / u, 0},
               hi1[3] = {o.first / u + 1, o.second / u + 1, 1};
  const double lo2[3] = {o.first / u + 2, o.second / u - 0.5, 0},
               hi2[3] = {o.first / u + 3, o.second / u + 1.5, 2};
  AddBox(d, lo1, hi1, u);
  AddBox(d, lo2, hi2, u);
  TLayerHandler& space = *d.Space(1);
  space.viewBlock.depthLimitOn = 1;
  space.viewBlock.depthBounds[0] = 0.5 * u;
  space.viewBlock.depthBounds[1] = 1.5 * u;
  w.workView->ForceRedraw();
  Settle();
  // A pixel on an edge of each box, and the tall box's middle.
  auto at = [&](double first, double second) {
    const RealPair s = layout.LayOutWorldToScreenPointF({first * u, second * u});
    const fw::VPoint g =
        Global(*w.workView, fw::VPoint{int(std::lround(s.first)), int(std::lround(s.second))});
    return Pixel(int(g.h), int(g.v));
  };
  const double f0 = o.first / u, s0 = o.second / u;
  const std::uint32_t lowEdge = at(f0 + 0.5, s0);
  const std::uint32_t tallEdge = at(f0 + 2.5, s0 + 1.5);
  const std::uint32_t tallMiddle = at(f0 + 2.5, s0 + 0.5);
  EXPECT_NE(lowEdge, tallMiddle) << "the low box's edge";
  EXPECT_NE(tallEdge, tallMiddle) << "the tall box's cut";
  WriteScreen("plan_view_limit_cut.png");
}

// A changed box is drawn again in the 3D pane: the part of the pane it
// covers is redrawn, so a box that was hidden goes from the pane.
TEST_F(View3DWireframeTest, AChangedBoxIsRedrawnInThePane) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  T3DView& view = *three.view3D;
  TShow3D& display = *d.show3D;
  UpdateShow3DInverseScale(display);
  const double u = 80 / gShow3DInverseScale;
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  AddBox(d, lo, hi, u);
  SetViewPoint(display, -90, 0);
  display.perspective = 0;
  const double eye[3] = {-10 * u, 0.5 * u, 0.5 * u};
  display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
  view.ForceRedraw();
  Settle();
  const fw::VPoint edge = PaneGlobal(view, 0, 40);
  const fw::VPoint outside = PaneGlobal(view, 0, 46);
  ASSERT_EQ(Pixel(int(edge.h), int(edge.v)), 0x000000u);
  const std::uint32_t background = Pixel(int(outside.h), int(outside.v));

  TLayerHandler& space = *d.Space(1);
  tb::Handle box = space.list3D->ElementAt(space.list3D->ElementCount() - 1);
  ElementHeader(box)->hidden = 1;
  UpdateArea area;
  UpdateAreaInitForView(area, space.ViewIndex());
  UpdateAreaAddElement(area, box);
  space.InvalidateArea(area);
  Settle();
  EXPECT_EQ(Pixel(int(edge.h), int(edge.v)), background) << "the hidden box's edge";
}

// On the program's dark drawing background (black, with the contrast
// switch on) the pane's lines take the contrast colour as the 2D views do:
// a box in the default black pen shows white, whether the pane paints it
// as wireframe, as hidden lines or draws it at once when it is added.
TEST_F(View3DWireframeTest, OnTheDarkBackgroundTheBoxShowsInEveryWayItIsDrawn) {
  const LayOutPreferencesProc previousProc = SetLayOutPreferencesProc([] {
    LayOutPreferences p;
    p.useWindowColours = true;
    return p;
  });
  const tb::RGBColor black{0, 0, 0};
  TMainDocument* const drawnBefore = gDocumentBeingDrawn;
  const tb::RGBColor contrastBefore = DrawingBackgroundColour();
  // The segments of the hidden-line display take the document's colours
  // through the solid operations' colour procedure, as in the program.
  InstallSolidBooleans();
  tb::ScopeExit restore([&] {
    SetSolidBooleanProc(nullptr);
    SetExplodeFacesProc(nullptr);
    SetSegmentColourProc(nullptr);
    SetLayOutPreferencesProc(previousProc);
    SetDrawingBackgroundColour(contrastBefore);
  });
  gPreferences.backgroundColor = black;
  SetDrawingBackgroundColour(black);
  enum class Way { kWireframe, kHiddenLines, kAddedAtOnce };
  struct Case {
    const char* name;
    Way way;
  };
  const Case cases[] = {{"wireframe", Way::kWireframe},
                        {"hidden lines", Way::kHiddenLines},
                        {"added at once", Way::kAddedAtOnce}};
  for (const Case& c : cases) {
    TMainDocument& d = NewDocument();
    TAppWindow& three = ThreeDWindow(d);
    T3DView& view = *three.view3D;
    TShow3D& display = *d.show3D;
    UpdateShow3DInverseScale(display);
    const double u = 80 / gShow3DInverseScale;
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    SetViewPoint(display, -90, 0);
    display.perspective = 0;
    const double eye[3] = {-10 * u, 0.5 * u, 0.5 * u};
    display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
    if (c.way != Way::kAddedAtOnce) AddBox(d, lo, hi, u);
    view.ForceRedraw();
    Settle();
    if (c.way == Way::kHiddenLines) {
      view.SetOutputRenderMode(2);
      Settle();
      EXPECT_EQ(display.renderMode, 2) << c.name;
    }
    const fw::VPoint edge = PaneGlobal(view, 0, 40);
    const fw::VPoint outside = PaneGlobal(view, 0, 46);
    if (c.way == Way::kAddedAtOnce) {
      ASSERT_EQ(Pixel(int(edge.h), int(edge.v)), 0x000000u) << "the empty pane";
      AddBox(d, lo, hi, u, true);  // no paint in between
    }
    EXPECT_EQ(Pixel(int(edge.h), int(edge.v)), 0xFFFFFFu) << c.name << ": the right edge";
    EXPECT_EQ(Pixel(int(outside.h), int(outside.v)), 0x000000u) << c.name << ": beside it";
    EXPECT_EQ(gDocumentBeingDrawn, drawnBefore)
        << c.name << ": the document being drawn is put back";
    if (c.way == Way::kWireframe) WriteScreen("view_3d_box_on_dark_background.png");
  }
}

// The preview picture saved with a drawing in 3D mode is drawn on white:
// there the contrast is taken against white, so that the box in the
// default black pen stays black, whatever the screen's background.
TEST_F(View3DWireframeTest, ThePreviewOfADarkDrawingShowsTheBoxOnWhite) {
  const LayOutPreferencesProc previousProc = SetLayOutPreferencesProc([] {
    LayOutPreferences p;
    p.useWindowColours = true;
    return p;
  });
  const tb::RGBColor contrastBefore = DrawingBackgroundColour();
  tb::ScopeExit restore([&] {
    SetLayOutPreferencesProc(previousProc);
    SetDrawingBackgroundColour(contrastBefore);
  });
  struct Case {
    const char* name;
    tb::RGBColor background;
  };
  const Case cases[] = {{"black screen", {0, 0, 0}}, {"white screen", {0xFFFF, 0xFFFF, 0xFFFF}}};
  for (const Case& c : cases) {
    gPreferences.backgroundColor = c.background;
    SetDrawingBackgroundColour(c.background);
    TMainDocument& d = NewDocument();
    TAppWindow& three = ThreeDWindow(d);
    TShow3D& display = *d.show3D;
    UpdateShow3DInverseScale(display);
    const double u = 60 / gShow3DInverseScale;  // 60 pixels in the pane
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    AddBox(d, lo, hi, u);
    SetViewPoint(display, -90, 0);
    display.perspective = 0;
    const double eye[3] = {-10 * u, 0.5 * u, 0.5 * u};
    display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
    Settle();
    tb::Handle preview = MakeDrawingPreview3D(*three.view3D);
    ASSERT_TRUE(preview) << c.name;
    // Drawn over the screen's top-left corner and counted there at once.
    const tb::Rect square{0, 0, 100, 100};
    {
      tb::ScopedPort screen(tb::GetScreenPort());
      tb::DrawPicture(tb::PicHandle(preview), &square);
    }
    int black = 0, white = 0;
    tb::PresentScreen();
    const host::FrameBuffer& screen = host_->Screen();
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const std::uint32_t p = screen.At(x, y) & 0xFFFFFF;
        black += p == 0x000000u;
        white += p == 0xFFFFFFu;
      }
    tb::KillPicture(tb::PicHandle(preview));
    EXPECT_GT(black, 30) << c.name << ": the box's outline";
    EXPECT_GT(white, 8000) << c.name << ": the white around it";
    EXPECT_EQ(black + white, 100 * 100) << c.name;
  }
}

// A new 3D element is drawn at once into the 3D pane of both windows of
// the document that show one, before any of them paints again.
TEST_F(View3DWireframeTest, ANewBoxIsDrawnAtOnceIntoEveryThreeDPane) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  d.ToggleDocumentWindow(1);
  Settle();
  auto* second = dynamic_cast<TAppWindow*>(d.drawingWindows[1]);
  ASSERT_NE(second, nullptr);
  GetDrawingWindowHooks()->ShowPane(*second, true);
  Settle();
  ASSERT_TRUE(second->view3D && second->view3D->IsShownOnScreen());
  // Side by side, so that each pane's middle shows on the screen.
  d.TileDocumentWindows(0);
  Settle();
  const fw::VPoint a = PaneGlobal(*three.view3D, 0, 0), b = PaneGlobal(*second->view3D, 0, 0);
  ASSERT_TRUE(a.h != b.h || a.v != b.v);
  TShow3D& display = *d.show3D;
  UpdateShow3DInverseScale(display);
  const double u = 20 / gShow3DInverseScale;
  SetViewPoint(display, -90, 0);
  display.perspective = 0;
  const double eye[3] = {-10 * u, 0.5 * u, 0.5 * u};
  display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
  for (T3DView* view : {three.view3D, second->view3D}) view->ForceRedraw();
  Settle();
  std::vector<std::uint32_t> before;
  for (T3DView* view : {three.view3D, second->view3D}) {
    const fw::VPoint edge = PaneGlobal(*view, 0, 10);
    before.push_back(Pixel(int(edge.h), int(edge.v)));
  }
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  AddBox(d, lo, hi, u, true);  // drawn at once, no paint in between
  for (std::size_t k = 0; k < 2; ++k) {
    T3DView* view = k == 0 ? three.view3D : second->view3D;
    const fw::VPoint edge = PaneGlobal(*view, 0, 10);
    EXPECT_NE(before[k], 0x000000u) << "window " << k;
    EXPECT_EQ(Pixel(int(edge.h), int(edge.v)), 0x000000u) << "window " << k;
  }
  WriteScreen("view_3d_new_box_both_windows.png");
}

}  // namespace
}  // namespace views_test
