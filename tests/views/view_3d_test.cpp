// The 3D pane of a drawing window: the view commands, the output size
// check, the first display's fit, the light-direction dialog and the preview
// picture saved with drawings in 3D mode.
#include <gtest/gtest.h>

#include "core/memory_blocks.h"

#include <cmath>
#include <filesystem>
#include <functional>

#include "core/alerts.h"
#include "document/document_blocks.h"
#include "document/document_parts.h"
#include "document/element_list.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "model3d/comp3d_builder.h"
#include "platform/quickdraw/picture_recording.h"
#include "render3d/show3d.h"
#include "tools/view_set_tools.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look_colors.h"
#include "views/view_3d.h"
#include "views_test_support.h"

namespace views_test {
namespace {

namespace fs = std::filesystem;

class View3DTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    previousBinding_ = GetShow3DBinding();
    Show3DUnitInit();
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
  }
  void TearDown() override {
    SetModalDialogLoop(nullptr);
    SetAlertPresenter(previousAlerts_);
    ViewsTest::TearDown();
    SetShow3DBinding(previousBinding_);
  }
  // A drawing with its mode-1 window and its mode-3 window (3D pane shown).
  TAppWindow& ThreeDWindow(TMainDocument& d) {
    OpenDrawing(d);
    d.ToggleDocumentWindow(2);
    Settle();
    auto* three = dynamic_cast<TAppWindow*>(d.drawingWindows[2]);
    EXPECT_NE(three, nullptr);
    EXPECT_TRUE(three && three->view3D->IsShown());
    return *three;
  }

  const Show3DBinding* previousBinding_ = nullptr;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts_;
};

TEST_F(View3DTest, StandardViewsApplyOnlyWhileThePaneIsShown) {
  TMainDocument& d = NewDocument();
  TAppWindow& one = OpenDrawing(d);
  ASSERT_TRUE(d.show3D);
  SetViewPoint(*d.show3D, 12, 34);
  // Hidden pane: the angles stay; the document still changes space.
  one.RunMenuCommand(132);
  Settle();
  double azimuth = d.show3D->viewAzimuth, elevation = d.show3D->viewElevation;
  EXPECT_EQ(azimuth, 12);
  EXPECT_EQ(elevation, 34);
  EXPECT_EQ(d.layout->currentSpace, 3);

  TAppWindow& three = ThreeDWindow(d);
  const struct {
    std::int16_t command;
    double azimuth, elevation;
  } table[] = {{130, -90, -90}, {131, -90, 90}, {132, -90, 0},
               {133, 90, 0},    {134, 180, 0},  {135, 0, 0}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.command);
    d.show3D->renderMode = 3;
    three.RunMenuCommand(c.command);
    Settle();
    azimuth = d.show3D->viewAzimuth, elevation = d.show3D->viewElevation;
    EXPECT_EQ(azimuth, c.azimuth);
    EXPECT_EQ(elevation, c.elevation);
    EXPECT_EQ(d.show3D->renderMode, 1) << "the rendering is dropped";
    EXPECT_EQ(d.layout->currentSpace, c.command - 129);
  }
  double a = 1, e = 1;
  StandardView3DAngles(7, a, e);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(e, 0);
  WriteScreen("view_3d_standard_views.png");
}

TEST_F(View3DTest, RedrawOfAHiddenPaneRedrawsTheShownOnes) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  auto& one = dynamic_cast<TAppWindow&>(*d.drawingWindows[0]);
  ASSERT_FALSE(one.view3D->IsShown());
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  SetWindowBackgroundColour(three, white);
  SetWindowBackgroundColour(one, white);
  const tb::Rect unrendered{1, 2, 3, 4};
  d.show3D->windowRect = unrendered;
  one.view3D->ViewCommand(kRedraw3DCommand);
  Settle();
  EXPECT_EQ(three.backgroundColour, gFaceColour);
  EXPECT_EQ(one.backgroundColour, white) << "the hidden pane is not drawn";
  EXPECT_NE(d.show3D->windowRect, unrendered) << "the shown pane rendered the display";
}

TEST_F(View3DTest, OutputSizesPastTheLimitAreRefused) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  T3DView& view = *three.view3D;
  TShow3D& display = *d.show3D;
  const struct {
    const char* name;
    double width;
    std::int16_t dpi, factor;
    bool accepted;
    std::int16_t halfWidth;
  } cases[] = {
      {"4000 px at 600 dpi", 4000, 600, 1, false, 0},
      {"7500 px at 72 dpi, four times over", 7500, 72, 4, true, 3750},
      {"40000 px is capped at 30000", 40000, 72, 1, true, 15000},
      {"30001 px at 72 dpi is capped too", 30001, 72, 1, true, 15000},
      {"15000 px at 144 dpi is just within", 15000, 144, 1, true, 7500},
      {"15002 px at 144 dpi", 15002, 144, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    display.windowRect = tb::Rect{};
    display.renderSizeKind = 1;
    display.renderWidth = c.width;
    display.renderHeight = 100;
    display.resolution = c.dpi;
    display.antiAliasing = c.factor;
    const double scale = display.pictureScale;
    view.SetOutputRenderMode(3);
    EXPECT_EQ(view.outputRenderMode, 3);
    view.DrawNow();
    EXPECT_EQ(view.outputRenderMode, 0);
    EXPECT_EQ(display.pictureScale, scale);
    EXPECT_EQ(display.resolution, c.dpi);
    EXPECT_EQ(view.outputScale, 1.0);
    EXPECT_EQ(alerts_.size(), c.accepted ? 0u : 1u);
    // The empty drawing renders no picture: the display keeps the
    // rectangle it was given and falls back to wireframe either way.
    EXPECT_EQ(display.renderMode, 1);
    if (c.accepted) {
      EXPECT_EQ(display.windowRect.right, c.halfWidth);
      EXPECT_EQ(display.windowRect.left, -c.halfWidth);
      EXPECT_EQ(display.windowRect.bottom, 50);
    } else {
      EXPECT_EQ(display.windowRect, tb::Rect{}) << "nothing was rendered";
    }
  }
  // Kind 3 and above take the standard sizes, entry kind - 3.
  SetStandardOutputSizeProc([](std::int32_t entry, std::int32_t& w, std::int32_t& h) {
    if (entry != 1) return false;
    w = 800, h = 600;
    return true;
  });
  display.renderSizeKind = 4;
  display.resolution = 72;
  display.antiAliasing = 1;
  view.SetOutputRenderMode(3);
  view.DrawNow();
  SetStandardOutputSizeProc(nullptr);
  // The scene of this size renders a (blank) picture of 800 by 600 points,
  // which the pane then shows.
  ASSERT_NE(display.renderedPicture, tb::kNoHandle);
  const tb::Rect frame = tb::GetPictureFrame(tb::PicHandle(display.renderedPicture));
  EXPECT_EQ(frame.right - frame.left, 800);
  EXPECT_EQ(frame.bottom - frame.top, 600);
  // Wireframe and hidden lines render into the pane around its middle,
  // grown by two pixels on every side, in the mode asked.
  const fw::VRect extent = view.GetExtent();
  for (std::int16_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    display.windowRect = tb::Rect{};
    view.SetOutputRenderMode(mode);
    view.DrawNow();
    EXPECT_EQ(display.renderMode, mode);
    EXPECT_EQ(display.windowRect.bottom - display.windowRect.top, extent.bottom - extent.top + 4);
    EXPECT_EQ(display.windowRect.right - display.windowRect.left, extent.right - extent.left + 4);
    EXPECT_LE(std::abs(display.windowRect.top + display.windowRect.bottom), 1);
  }
}

TEST_F(View3DTest, AFreshViewKeepsItsAnglesWithNothingToFit) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  T3DView& view = *three.view3D;
  CurrentViewPreferences().fitNewViews = true;
  SetViewPoint(*d.show3D, 15, 25);
  view.firstDisplayPending = true;
  view.AfterMode(false);
  EXPECT_TRUE(view.firstDisplayPending) << "the fit waits for an element";
  const double azimuth = d.show3D->viewAzimuth, elevation = d.show3D->viewElevation;
  EXPECT_EQ(azimuth, 15);
  EXPECT_EQ(elevation, 25);
}

// A box from (1, 2, 3) to (2, 6, 7) in the drawing's 3D list.
tb::Handle AddTestBox(TMainDocument& d) {
  TCreateComp3DElement b;
  b.Comp3DBegin(d.toolHandler, 8, 6);
  std::vector<MeshVertex> v;
  for (int k = 0; k < 8; ++k)
    v.push_back({1.0 + (k & 1), 2.0 + 4 * ((k >> 1) & 1), 3.0 + 4 * ((k >> 2) & 1), 0, 0});
  b.Comp3DAddVertices(v.data(), 8, false);
  const std::int32_t faces[6][5] = {{1, 3, 4, 2, 1}, {5, 6, 8, 7, 5}, {1, 2, 6, 5, 1},
                                    {3, 7, 8, 4, 3}, {1, 5, 7, 3, 1}, {2, 4, 8, 6, 2}};
  for (const auto& f : faces) b.Comp3DAddFace(f, 5, 0, false);
  tb::Handle box = b.Comp3DFinish(false, false);
  if (box) d.Space(1)->AddElement(box, false, true, false);
  return box;
}

// How many of the box's corners the perspective camera puts inside the
// pane, in front of the eye and clear of the pane's edges by a twentieth of
// its size (a model filling the pane edge to edge is not framed).
int CornersInsidePane(const TShow3D& display, const fw::VPoint& size) {
  int inside = 0;
  for (int k = 0; k < 8; ++k) {
    const double p[3] = {1.0 + (k & 1) - display.eyePoint[0],
                         2.0 + 4 * ((k >> 1) & 1) - display.eyePoint[1],
                         3.0 + 4 * ((k >> 2) & 1) - display.eyePoint[2]};
    auto dot = [&p](const double* a) { return a[0] * p[0] + a[1] * p[1] + a[2] * p[2]; };
    const double depth = dot(display.viewDirection);
    if (!(depth > 0)) continue;
    const double row = display.lens * dot(display.viewAxisU) / depth;
    const double column = display.lens * dot(display.viewAxisV) / depth;
    if (std::abs(row) <= 0.475 * size.v && std::abs(column) <= 0.475 * size.h) ++inside;
  }
  return inside;
}

// A pane first painted empty is framed when it is next displayed with a box
// in it; Fit Drawing from other directions and every standard view keep
// the whole box in the pane, the eye outside it.
TEST_F(View3DTest, ThePaneFramesTheModelOnceItHasOne) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  T3DView& view = *three.view3D;
  CurrentViewPreferences().fitNewViews = true;
  d.show3D->perspective = 1;
  SetViewPoint(*d.show3D, 15, 25);
  view.firstDisplayPending = true;
  view.Draw(view.GetExtent());
  EXPECT_TRUE(view.firstDisplayPending);
  ASSERT_TRUE(AddTestBox(d));
  view.Draw(view.GetExtent());
  EXPECT_FALSE(view.firstDisplayPending);
  const fw::VPoint size = view.GetExtent().Size();
  EXPECT_EQ(CornersInsidePane(*d.show3D, size), 8) << "first display";

  struct Case {
    const char* name;
    double azimuth, elevation;
    std::int16_t command;
  };
  const Case cases[] = {
      {"fit from above the side", 30, -40, kFitDrawingCommand},
      {"fit from below the front", 200, 35, kFitDrawingCommand},
      {"plan", 0, 0, 130},
      {"bottom", 0, 0, 131},
      {"front", 0, 0, 132},
      {"back", 0, 0, 133},
      {"right", 0, 0, 134},
      {"left", 0, 0, 135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The eye in the middle of the box, as a stale camera may leave it.
    const double y = 4, x = 1.5, z = 5;
    d.show3D->SetEyePoint(&y, &x, &z);
    if (c.command == kFitDrawingCommand) SetViewPoint(*d.show3D, c.azimuth, c.elevation);
    three.RunMenuCommand(c.command);
    Settle();
    EXPECT_EQ(CornersInsidePane(*d.show3D, size), 8);
  }
}

// A camera someone placed is not framed again at a pane's first display:
// neither one set with a view tool nor one another pane's fit placed.
TEST_F(View3DTest, APlacedCameraStaysAtTheFirstDisplay) {
  struct Case {
    const char* name;
    std::function<void(TMainDocument&, T3DView& shown)> place;
  } cases[] = {
      {"view tool",
       [](TMainDocument& d, T3DView&) {
         ViewToolCamera c;
         c.eye[0] = -20, c.eye[1] = 4, c.eye[2] = 5;
         c.azimuth = 200, c.elevation = 10;
         ASSERT_TRUE(ViewToolDisplay().write);
         ViewToolDisplay().write(*d.show3D, c);
       }},
      {"another pane's fit",
       [](TMainDocument& d, T3DView& shown) {
         shown.Draw(shown.GetExtent());
         SetViewPoint(*d.show3D, 134, -21);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainDocument& d = NewDocument();
    TAppWindow& three = ThreeDWindow(d);
    auto* plan = dynamic_cast<TAppWindow*>(d.drawingWindows[0]);
    ASSERT_TRUE(plan && plan->view3D);
    ASSERT_TRUE(AddTestBox(d));
    c.place(d, *three.view3D);
    const std::vector<double> before = {d.show3D->eyePoint[0], d.show3D->eyePoint[1],
                                        d.show3D->eyePoint[2], d.show3D->viewAzimuth,
                                        d.show3D->viewElevation};
    plan->view3D->firstDisplayPending = true;
    plan->view3D->AfterMode(false);
    EXPECT_FALSE(plan->view3D->firstDisplayPending);
    const std::vector<double> after = {d.show3D->eyePoint[0], d.show3D->eyePoint[1],
                                       d.show3D->eyePoint[2], d.show3D->viewAzimuth,
                                       d.show3D->viewElevation};
    EXPECT_EQ(after, before);
  }
}

TEST_F(View3DTest, AFreshViewFitsTheModelUnlessItHasNoExtent) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  T3DView& view = *three.view3D;
  CurrentViewPreferences().fitNewViews = true;
  ASSERT_TRUE(AddTestBox(d));
  ASSERT_EQ(d.show3D->objectList, d.Space(1)->list3D);

  // A view without an extent keeps the camera.
  const fw::VPoint size = view.GetExtent().Size();
  view.Resize(fw::VPoint{0, 0}, false);
  SetViewPoint(*d.show3D, 15, 25);
  view.firstDisplayPending = true;
  view.AfterMode(false);
  double azimuth = d.show3D->viewAzimuth, elevation = d.show3D->viewElevation;
  EXPECT_EQ(azimuth, 15);
  EXPECT_EQ(elevation, 25);
  for (double e : {d.show3D->eyePoint[0], d.show3D->eyePoint[1], d.show3D->eyePoint[2]})
    EXPECT_TRUE(std::isfinite(e));

  // In parallel projection the eye stands exactly where the rule puts it.
  d.show3D->perspective = 0;
  view.Resize(size, false);
  view.firstDisplayPending = true;
  view.AfterMode(false);
  azimuth = d.show3D->viewAzimuth, elevation = d.show3D->viewElevation;
  EXPECT_EQ(azimuth, -90);
  EXPECT_EQ(elevation, 0);
  const double s = (size.v + size.h) * 0.25, w = (4 + 4) * 0.25;
  const double eye[3] = {d.show3D->eyePoint[0], d.show3D->eyePoint[1], d.show3D->eyePoint[2]};
  EXPECT_DOUBLE_EQ(eye[0], 1 - w * d.show3D->lens / s);
  EXPECT_DOUBLE_EQ(eye[1], 4);
  EXPECT_DOUBLE_EQ(eye[2], 5);
}

TEST_F(View3DTest, HidingThePaneDropsItsRendering) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  d.show3D->renderMode = 3;
  d.show3D->renderedPicture = tb::NewHandle(16);
  three.view3D->LeaveMode();
  EXPECT_FALSE(three.view3D->IsShown());
  EXPECT_EQ(d.show3D->renderMode, 1);
  EXPECT_FALSE(d.show3D->renderedPicture);
}

TEST_F(View3DTest, TheLightDialogStoresWholeDegreesOnOkOnly) {
  TMainDocument& d = NewDocument();
  TAppWindow& three = ThreeDWindow(d);
  SetSunAngles(*d.show3D, 30.7, 70.2);
  std::int32_t shownAltitude = 0, shownAzimuth = 0;
  for (fw::IDType answer : {fw::MakeID("cncl"), fw::kOkItem}) {
    SetModalDialogLoop([&](fw::TWindow& window) {
      auto* dialog = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return fw::MakeID("cncl");
      shownAltitude = dialog->GetNumberById(fw::MakeID("Altu"));
      shownAzimuth = dialog->GetNumberById(fw::MakeID("Azim"));
      dialog->SetNumberById(fw::MakeID("Altu"), 45);
      dialog->SetNumberById(fw::MakeID("Azim"), -120);
      return answer;
    });
    d.show3D->renderMode = 3;
    three.RunMenuCommand(143);
    Settle();
    EXPECT_EQ(shownAltitude, 30);
    EXPECT_EQ(shownAzimuth, 70);
    if (answer == fw::kOkItem) {
      const double altitude = d.show3D->sunAltitude, azimuth = d.show3D->sunAzimuth;
      EXPECT_EQ(altitude, 45);
      EXPECT_EQ(azimuth, -120);
      EXPECT_EQ(d.show3D->renderMode, 1);
    } else {
      const double altitude = d.show3D->sunAltitude, azimuth = d.show3D->sunAzimuth;
      EXPECT_DOUBLE_EQ(altitude, 30.7);
      EXPECT_DOUBLE_EQ(azimuth, 70.2);
      EXPECT_EQ(d.show3D->renderMode, 3);
    }
  }
}

TEST_F(View3DTest, ADrawingSavedInThreeDModeCarriesItsPreview) {
  TMainDocument& d = NewDocument();
  ThreeDWindow(d);
  ASSERT_EQ(d.displayState.documentMode, 3);
  const fs::path folder = fs::path(::testing::TempDir()) / ("view3d_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path path = folder / "solid.OBX";
  d.GetFile()->Specify(path);
  d.SaveDrawingFile(kSaveCommand);
  EXPECT_TRUE(alerts_.empty());
  tb::Handle picture = LoadBlockByTypeAndId(path, kBlockPICT, 0);
  ASSERT_TRUE(picture);
  const tb::Rect frame = tb::GetPictureFrame(picture);
  EXPECT_EQ(frame.bottom - frame.top, 100);
  EXPECT_EQ(frame.right - frame.left, 100);
  tb::DisposeHandle(picture);
  fs::remove_all(folder);
}

// Zoom In and Zoom Out chosen in the 3D view: in perspective the layout's
// zoom does not reach the 3D view, so both are refused and the plan keeps
// its zoom; in parallel projection they zoom the layout the view projects
// with, and so the view.
TEST_F(View3DTest, ZoomItemsStopInPerspectiveAndZoomTheParallelView) {
  TMainDocument& d = NewDocument("Zoom");
  TAppWindow& three = ThreeDWindow(d);
  ASSERT_TRUE(three.IsActiveWindow());
  app_.SetTarget(&d);
  const struct {
    std::int16_t projection;
    std::int16_t command;
    bool runs;
    double factor;  // of the layout's zoom
  } cases[] = {{144, 15602, false, 1.0},
               {144, 15601, false, 1.0},
               {145, 15602, true, 0.5},
               {145, 15601, true, 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.projection << " " << c.command);
    EXPECT_TRUE(d.DoDocumentCommand(c.projection));
    Settle();
    const double before = d.layout->viewScale;
    UpdateShow3DInverseScale(*d.show3D);
    const double pixelsPerUnit = gShow3DInverseScale;
    EXPECT_EQ(app_.DispatchMenuCommand(c.command), c.runs);
    Settle();
    EXPECT_DOUBLE_EQ(d.layout->viewScale, before * c.factor);
    // The parallel projection follows the zoom: zoomed in, a world unit
    // spans twice the pixels.
    UpdateShow3DInverseScale(*d.show3D);
    EXPECT_NEAR(gShow3DInverseScale, pixelsPerUnit / c.factor, 1e-9 * pixelsPerUnit);
  }
  app_.SetTarget(&app_);
}

// A shaded rendering made while only part of the pane is being updated
// (a dialog closing over it) is made for the whole pane, centred on its
// middle, not for the uncovered part.
TEST_F(View3DTest, AShadedRenderingTakesTheWholePaneWhateverPartIsUpdated) {
  TMainDocument& d = NewDocument("Part");
  TAppWindow& three = ThreeDWindow(d);
  Settle();
  const fw::VRect extent = three.view3D->GetExtent();
  d.show3D->renderMode = 3;
  d.show3D->renderedPicture = FreeBlock(d.show3D->renderedPicture);
  three.view3D->InvalidateVRect(
      fw::VRect{extent.top + 10, extent.left + 20, extent.top + 110, extent.left + 220});
  Settle();
  const tb::Rect r = d.show3D->windowRect;
  // The pane with the display's margin of 2 pixels on every side.
  EXPECT_EQ(r.bottom - r.top, extent.bottom - extent.top + 4);
  EXPECT_EQ(r.right - r.left, extent.right - extent.left + 4);
  EXPECT_EQ(r.top + r.bottom, 0) << "centred on the pane's middle";
}

// The Layers menu's display modes chosen while the 3D view is shown change
// what the 3D list shows: the view is drawn again as a wireframe, whatever
// rendering it showed. In drafting the 3D pane (hidden) is left alone.
TEST_F(View3DTest, LayerDisplayModesRedrawTheShownThreeDViewAsAWireframe) {
  const struct {
    std::int16_t command;
    std::int32_t showMode;
  } cases[] = {{15648, 2}, {15687, 1}, {15689, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TMainDocument& d = NewDocument("Display modes");
    TAppWindow& three = ThreeDWindow(d);
    ASSERT_EQ(d.displayState.documentMode, 3);
    d.show3D->renderMode = 3;  // a shaded rendering on show
    Settle();
    d.RunMenuCommand(c.command);
    EXPECT_EQ(d.currentSpace->list3D->showMode, c.showMode);
    EXPECT_EQ(three.view3D->outputRenderMode, 1);
    Settle();
    EXPECT_EQ(d.show3D->renderMode, 1) << "drawn as a wireframe";

    // The drafting window in front: the 2D list's mode, no 3D redraw.
    ASSERT_NE(d.drawingWindows[0], nullptr);
    d.drawingWindows[0]->Select();
    Settle();
    ASSERT_EQ(d.displayState.documentMode, 1);
    d.show3D->renderMode = 3;
    d.RunMenuCommand(c.command);
    EXPECT_EQ(d.currentSpace->list2D->showMode, c.showMode);
    EXPECT_EQ(three.view3D->outputRenderMode, 0);
    EXPECT_EQ(d.show3D->renderMode, 3);
  }
}

// Counts the render options runs in place of the modal dialog.
int gRenderOptionsRuns = 0;

class DisplayWindowTest : public View3DTest {
 protected:
  void SetUp() override {
    View3DTest::SetUp();
    binding_ = *GetShow3DBinding();
    binding_.runRenderOptions = [](TShow3D&) { ++gRenderOptionsRuns; };
    SetShow3DBinding(&binding_);
    gRenderOptionsRuns = 0;
  }
  Show3DBinding binding_;
};

TEST_F(DisplayWindowTest, TheDisplayCommandOpensOrBringsForwardTheOneDisplayWindow) {
  enum class Open { kDrafting, kDisplay, kDraftingIn3D, kDisplayIn2D };
  const struct {
    const char* name;
    Open open;  // what is open before the command, behind the plan window
  } cases[] = {{"built when none is open", Open::kDrafting},
               {"the open display window comes forward", Open::kDisplay},
               {"built beside a drafting window showing its 3D pane", Open::kDraftingIn3D},
               {"the display window switched to its plan comes back in 3D", Open::kDisplayIn2D}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainDocument& d = NewDocument(c.name);
    if (c.open == Open::kDisplay || c.open == Open::kDisplayIn2D) {
      ThreeDWindow(d);
    } else {
      OpenDrawing(d);
    }
    if (c.open == Open::kDisplayIn2D) {
      auto& display = dynamic_cast<TAppWindow&>(*d.drawingWindows[2]);
      GetDrawingWindowHooks()->ShowPane(display, false);
      ASSERT_FALSE(display.view3D->IsShown());
    }
    if (!d.drawingWindows[0]) d.ToggleDocumentWindow(0);
    auto& one = dynamic_cast<TAppWindow&>(*d.drawingWindows[0]);
    if (c.open == Open::kDraftingIn3D) GetDrawingWindowHooks()->ShowPane(one, true);
    fw::TWindow* three = d.drawingWindows[2];
    // The plan window in front.
    d.ToggleDocumentWindow(1);
    Settle();
    auto* two = dynamic_cast<TAppWindow*>(d.drawingWindows[1]);
    ASSERT_TRUE(two && two->IsActiveWindow());
    gRenderOptionsRuns = 0;
    EXPECT_TRUE(d.DoDocumentCommand(155));
    Settle();
    // The one display window, in front.
    auto* front = dynamic_cast<TAppWindow*>(d.drawingWindows[2]);
    ASSERT_NE(front, nullptr);
    if (three) {
      EXPECT_EQ(d.drawingWindows[2], three) << "no second display window";
    }
    EXPECT_TRUE(front->IsActiveWindow());
    EXPECT_EQ(d.displayState.documentMode, 3);
    EXPECT_EQ(d.show3D->view, front->view3D) << "renderings and exports go to its pane";
    EXPECT_TRUE(front->view3D->IsShown());
    EXPECT_FALSE(front->workView->IsShown());
    EXPECT_EQ(d.drawingWindows[0], &one);
    EXPECT_EQ(one.view3D->IsShown(), c.open == Open::kDraftingIn3D)
        << "the drafting window as it was";
    EXPECT_FALSE(two->view3D->IsShown());
    EXPECT_EQ(gRenderOptionsRuns, 1) << "the display's render options run on it";
  }
  WriteScreen("view_3d_display_window.png");
}

TEST_F(DisplayWindowTest, RefreshingRepaintsTheFrontDocumentsDisplayWindowsOnly) {
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  TMainDocument& d = NewDocument("Front");
  TAppWindow& three = ThreeDWindow(d);
  d.ToggleDocumentWindow(1);
  Settle();
  auto* one = dynamic_cast<TAppWindow*>(d.drawingWindows[0]);
  auto* two = dynamic_cast<TAppWindow*>(d.drawingWindows[1]);
  ASSERT_TRUE(one && two);
  TMainDocument& other = NewDocument("Behind");
  TAppWindow& otherThree = ThreeDWindow(other);
  const struct {
    const char* name;
    TMainDocument* front;
    std::function<void()> refresh;
    bool frontRepainted;
  } cases[] = {
      {"no front document", nullptr, [] { RefreshDisplayWindows(); }, false},
      {"a direct refresh", &d, [] { RefreshDisplayWindows(); }, true},
      {"the perspective switch", &d, [&] { EXPECT_TRUE(d.DoDocumentCommand(145)); }, true},
      {"a rendering dropped", &d,
       [&] {
         d.show3D->renderMode = 2;
         InvalidateRendering(*d.show3D);
       },
       true},
      {"nothing rendered to drop", &d,
       [&] {
         d.show3D->renderMode = 1;
         InvalidateRendering(*d.show3D);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (TAppWindow* w : {&three, one, two, &otherThree}) SetWindowBackgroundColour(*w, white);
    gFrontDocument = c.front;
    c.refresh();
    EXPECT_EQ(three.backgroundColour, c.frontRepainted ? gFaceColour : white);
    EXPECT_EQ(one->backgroundColour, white) << "slot 1 shows its 2D pane";
    EXPECT_EQ(two->backgroundColour, white) << "slot 2 shows its 2D pane";
    EXPECT_EQ(otherThree.backgroundColour, white) << "another document's window";
    Settle();
  }
  gFrontDocument = nullptr;
}

TEST_F(DisplayWindowTest, ShadedOpensTheDisplayWindowWhenThePreferenceAsks) {
  const struct {
    const char* name;
    std::uint8_t preference;
    std::int16_t command;
    bool draftingIn3D;  // the drafting window shows its 3D pane
    bool opens;
  } cases[] = {{"shaded with the preference", 1, 153, false, true},
               {"shaded without it", 0, 153, false, false},
               {"hidden lines with it", 1, 152, false, false},
               {"shaded with it from a drafting window in its 3D pane", 1, 153, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentViewPreferences().open3DWindow = c.preference;
    TMainDocument& d = NewDocument(c.name);
    TAppWindow& one = OpenDrawing(d);
    if (c.draftingIn3D) GetDrawingWindowHooks()->ShowPane(one, true);
    EXPECT_TRUE(d.DoDocumentCommand(c.command));
    auto* three = dynamic_cast<TAppWindow*>(d.drawingWindows[2]);
    EXPECT_EQ(three != nullptr, c.opens);
    // The pane that renders next: the display window's, else the drafting
    // window's own.
    T3DView* renders = three ? three->view3D : one.view3D;
    EXPECT_EQ(renders->outputRenderMode, c.command - 150);
    if (three) {
      EXPECT_EQ(one.view3D->outputRenderMode, 0);
    }
    EXPECT_EQ(gRenderOptionsRuns, 0) << "no render options on the way";
    Settle();
  }
}

}  // namespace
}  // namespace views_test
