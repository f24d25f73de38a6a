// The walk-through on the 3D display: the view tools' camera, the render
// run's resolution and oversampling, the light pre-pass, the frames a run
// renders and the display's camera put back afterwards.
#include <cmath>
#include <vector>

#include "render3d/export/panorama_export.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/show3d.h"
#include "render3d/walk_frames.h"
#include "tests/render3d/renderer_fixture.h"
#include "tools/tool_kinds.h"
#include "tools/view_set_tools.h"
#include "tools/walk_through.h"

namespace renderer_test {
namespace {

class WalkFramesTest : public RendererTest {
 protected:
  TWalkThrough& WalkTool(TMainDocument& d) {
    auto* t = dynamic_cast<TWalkThrough*>(d.toolHandler->ToolOfKind(39));
    EXPECT_TRUE(t);
    EXPECT_EQ(t->display, d.show3D);
    return *t;
  }
  // A two-point path along +x at eye height 1 unit, 240 x 240 pictures.
  tb::Handle Path(TWalkThrough& tool, double length) {
    const double u = U();
    tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(4));
    tool.InitElementStyle(h);
    ElementHeader(h)->pointCount = 4;
    *WalkVertexAt(h, 0) = WalkVertex{-length * u, -6 * u, 0.5 * u, 0, 0};
    *WalkVertexAt(h, 1) = WalkVertex{length * u, -6 * u, 0.5 * u, 0, 0};
    *WalkVertexAt(h, 2) = WalkVertex{-length * u, -5 * u, 0.5 * u, 0, 0};
    *WalkVertexAt(h, 3) = WalkVertex{length * u, -5 * u, 0.5 * u, 0, 0};
    return h;
  }
};

TEST(WalkRunRules, OversamplingFollowsTheResolution) {
  struct Case {
    std::int16_t resolution, oversampling, expected;
  };
  const Case cases[] = {{72, 1, 1},  {100, 1, 2}, {144, 1, 2}, {144, 4, 4},
                        {145, 1, 4}, {300, 2, 4}, {50, 1, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(RunOversampling(c.resolution, c.oversampling), c.expected)
        << c.resolution << " dpi, " << c.oversampling;
}

TEST(WalkRunRules, LightPrePassIsAboutFourteenThousandPixels) {
  struct Case {
    tb::Rect picture, expected;
  };
  const Case cases[] = {{{-120, -120, 120, 120}, {-60, -60, 60, 60}},
                        {{-60, -60, 60, 60}, {-60, -60, 60, 60}},
                        {{-120, -240, 120, 240}, {-42, -85, 42, 85}}};
  for (const Case& c : cases) {
    const tb::Rect r = LightPrePassRect(c.picture);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_EQ(r.right, c.expected.right);
  }
}

TEST_F(WalkFramesTest, ViewToolsSetTheDisplaysCamera) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  display.clipDepth = 1;
  display.nearDepth = 3;
  auto* eye = dynamic_cast<TSet3DViewPH*>(d.toolHandler->ToolOfKind(78));
  ASSERT_TRUE(eye);
  ASSERT_EQ(eye->display, &display);
  tb::OwnedHandle points(tb::NewHandleClear(4 * sizeof(ToolPoint)));
  auto* p = reinterpret_cast<ToolPoint*>(tb::Deref(points.get()));
  p[0] = ToolPoint{2, 3};
  p[1] = ToolPoint{2, 9};  // toward +y
  {
    ToolPointsLoan loan(*eye, 2, points.get());
    eye->BuildResult();
  }
  EXPECT_EQ(display.eyePoint[0], 2.0);
  EXPECT_EQ(display.eyePoint[1], 3.0);
  EXPECT_NEAR(display.viewAzimuth, 180.0, 1e-9);
  EXPECT_NEAR(display.viewDirection[1], 1.0, 1e-9);  // the display looks along +y
  EXPECT_EQ(display.clipDepth, 0);
  EXPECT_EQ(display.nearDepth, 0.001);
}

TEST_F(WalkFramesTest, RenderRunRendersEachFrameAndPutsTheDisplayBack) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  AddFloor(d, {0x8000, 0x8000, 0x8000});
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  display.movieWidth = 120;
  display.movieHeight = 96;
  display.resolution = 100;
  display.antiAliasing = 1;
  const double eyeBefore[3] = {display.eyePoint[0], display.eyePoint[1], display.eyePoint[2]};
  const double azimuthBefore = display.viewAzimuth;
  TWalkThrough& tool = WalkTool(d);
  // A custom speed that walks the path in five frames' time (four frames).
  tb::OwnedHandle path(Path(tool, 0.05));
  tool.movie.speedChoice = 4;
  tool.movie.customSpeed = RealToFixed(24 * 0.1 * U() / 5.2);
  tool.ComputeFrames(path.get());
  ASSERT_EQ(tool.frameCount, 4);

  ASSERT_TRUE(tool.BeginRenderRun());
  // The palettes stay hidden while the frames are captured.
  EXPECT_TRUE(CapturingWindows());
  EXPECT_EQ(display.resolution, 72);
  EXPECT_EQ(display.antiAliasing, 2);
  std::vector<double> eyes;
  for (std::int32_t i = 1; i <= tool.frameCount; ++i) {
    const tb::Handle picture = tool.RenderFrame(i);
    EXPECT_TRUE(picture) << i;
    // The display sees through the frame's camera.
    EXPECT_EQ(display.eyePoint[0], tool.FrameAt(i)->eye[0]);
    EXPECT_EQ(display.viewAzimuth, tool.FrameAt(i)->azimuth);
    eyes.push_back(display.eyePoint[0]);
  }
  EXPECT_LT(eyes.front(), eyes.back());
  EXPECT_FALSE(tool.RenderFrame(tool.frameCount + 1));
  tool.EndRenderRun();
  EXPECT_FALSE(CapturingWindows());
  EXPECT_EQ(display.resolution, 100);
  EXPECT_EQ(display.antiAliasing, 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(display.eyePoint[k], eyeBefore[k]);
  EXPECT_EQ(display.viewAzimuth, azimuthBefore);
  tool.FreeFrames();
}

TEST_F(WalkFramesTest, ARunWithoutPolygonsFails) {
  TMainDocument& d = NewDocument();
  LookFromFront(*d.show3D);
  TWalkThrough& tool = WalkTool(d);
  try {
    tool.BeginRenderRun();
    ADD_FAILURE() << "no failure";
  } catch (const tb::FailureError& e) {
    EXPECT_EQ(e.code(), -108);
  }
  tool.EndRenderRun();
  // The failed run shows the palettes again.
  EXPECT_FALSE(CapturingWindows());
}

}  // namespace
}  // namespace renderer_test
