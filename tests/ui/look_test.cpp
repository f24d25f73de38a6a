#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/text_in_box.h"
#include "platform/framework/screen_scale.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "ui/draw_state.h"
#include "ui/hovered_frame.h"
#include "ui/look_colors.h"
#include "ui/look_unit.h"

namespace {

// A headless screen of 400 by 300 drawn through the screen port.
class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install(std::make_unique<host::HeadlessHost>(400, 300));
    if (!tb::IsGrafInitialized()) tb::InitGraf(400, 300);
    tb::GetPort(&savedPort_);
    tb::SetPort(tb::GetScreenPort());
    tb::GetScreenResolution(&hDpi_, &vDpi_);
  }
  void TearDown() override {
    tb::SetScreenResolution(hDpi_, vDpi_);
    Reset3DLookColors();
    gHoveredFrame = {};
    tb::SetPort(savedPort_);
    host::Uninstall();
  }
  tb::GrafPtr savedPort_ = nullptr;
  std::int16_t hDpi_ = 96, vDpi_ = 96;
};

TEST_F(LookTest, DrawStateGuardResetsAndRestoresEverything) {
  const tb::RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  tb::RGBForeColor(&red);
  tb::RGBBackColor(&blue);
  tb::PenSize(3, 4);
  tb::PenMode(tb::patXor);
  tb::TextFont(4);
  tb::TextFace(tb::bold | tb::italic);
  tb::TextSize(18);
  tb::PenState before{};
  tb::GetPenState(&before);
  {
    SaveDrawState guard;
    tb::RGBColor fore, back;
    tb::GetForeColor(&fore);
    tb::GetBackColor(&back);
    EXPECT_EQ(fore, (tb::RGBColor{0, 0, 0}));
    EXPECT_EQ(back, (tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    tb::PenState pen{};
    tb::GetPenState(&pen);
    EXPECT_EQ(pen.pnSize, (tb::Point{1, 1}));
    EXPECT_EQ(pen.pnMode, tb::patCopy);
    // The block changes everything again before it ends.
    tb::PenSize(7, 7);
    tb::TextFont(1);
    tb::TextFace(tb::normal);
    tb::TextSize(9);
    tb::RGBForeColor(&blue);
  }
  tb::RGBColor fore, back;
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  EXPECT_EQ(fore, red);
  EXPECT_EQ(back, blue);
  tb::PenState after{};
  tb::GetPenState(&after);
  EXPECT_EQ(after.pnSize, before.pnSize);
  EXPECT_EQ(after.pnMode, before.pnMode);
  tb::GrafPtr port = tb::GetQDPort();
  EXPECT_EQ(port->txFont, 4);
  EXPECT_EQ(port->txFace, tb::bold | tb::italic);
  EXPECT_EQ(port->txSize, 18);
  tb::PenNormal();
  tb::TextFont(0);
  tb::TextFace(tb::normal);
  tb::TextSize(0);
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
}

TEST_F(LookTest, PerDevicePassClipsToTheDeviceAndRestoresTheClip) {
  tb::RgnHandle clipBefore = tb::NewRgn();
  const tb::Rect clipRect{20, -50, 500, 150};
  tb::ClipRect(&clipRect);
  tb::GetClip(clipBefore);
  int passes = 0;
  {
    // Partly off the screen at the top and the left.
    CDrawPerDevice loop(tb::Rect{-30, -40, 100, 120});
    std::int16_t depth = 0;
    while (loop.NextDevice(depth)) {
      ++passes;
      EXPECT_EQ(depth, 32);
      tb::RgnHandle clip = tb::NewRgn();
      tb::GetClip(clip);
      // Rectangle ∩ device ∩ the clip on entry.
      EXPECT_EQ(tb::GetRegionBounds(clip), (tb::Rect{20, 0, 100, 120}));
      tb::DisposeRgn(clip);
    }
  }
  EXPECT_EQ(passes, 1);
  tb::RgnHandle clipAfter = tb::NewRgn();
  tb::GetClip(clipAfter);
  EXPECT_TRUE(tb::EqualRgn(clipBefore, clipAfter));
  tb::DisposeRgn(clipAfter);
  tb::DisposeRgn(clipBefore);

  // The visible region cuts the pass too.
  tb::GrafPtr port = tb::GetQDPort();
  tb::RgnHandle savedVis = tb::NewRgn();
  tb::CopyRgn(port->visRgn, savedVis);
  tb::RgnHandle vis = tb::NewRgn();
  tb::SetRectRgn(vis, 60, 30, 400, 80);  // left, top, right, bottom
  tb::SetPortVisibleRegion(port, vis);
  {
    CDrawPerDevice loop(tb::Rect{-30, -40, 100, 120});
    std::int16_t depth = 0;
    ASSERT_TRUE(loop.NextDevice(depth));
    tb::RgnHandle clip = tb::NewRgn();
    tb::GetClip(clip);
    EXPECT_EQ(tb::GetRegionBounds(clip), (tb::Rect{30, 60, 80, 120}));
    tb::DisposeRgn(clip);
    EXPECT_FALSE(loop.NextDevice(depth));
  }
  tb::SetPortVisibleRegion(port, savedVis);
  tb::DisposeRgn(vis);
  tb::DisposeRgn(savedVis);

  // A rectangle on no device gives no pass at all.
  CDrawPerDevice off(tb::Rect{-300, -300, -200, -200});
  std::int16_t depth = 0;
  EXPECT_FALSE(off.NextDevice(depth));
  const tb::Rect wide{-32767, -32767, 32767, 32767};
  tb::ClipRect(&wide);
}

TEST_F(LookTest, WithoutColourDrawingEachLoopMakesOnePassAtDepthOne) {
  const bool previous = CDrawPerDevice::SetColorDrawingAvailable(false);
  for (int loopNumber = 0; loopNumber < 2; ++loopNumber) {
    CDrawPerDevice loop(tb::Rect{0, 0, 10, 10});
    std::int16_t depth = 0;
    int passes = 0;
    while (loop.NextDevice(depth)) {
      ++passes;
      EXPECT_EQ(depth, 1);
    }
    EXPECT_EQ(passes, 1);
  }
  CDrawPerDevice::SetColorDrawingAvailable(previous);
}

// A pass's depth is the drawing's depth for what it calls (a nested loop's
// pass wins while it runs); black-and-white passes draw text unsmoothed, and
// the smoothing in force before is back after every loop.
TEST_F(LookTest, PassDepthAndTextSmoothingFollowTheLoops) {
  struct Case {
    bool colour;
    std::int16_t passDepth;
    bool smoothedInPass;
  };
  const Case cases[] = {{true, 32, true}, {false, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    const bool previous = CDrawPerDevice::SetColorDrawingAvailable(c.colour);
    tb::SetAntiAliasedTextEnabled(true, 7);
    EXPECT_EQ(CDrawPerDevice::CurrentDepth(), c.passDepth);  // outside: the screen's
    {
      CDrawPerDevice outer(tb::Rect{0, 0, 10, 10});
      std::int16_t depth = 0;
      int passes = 0;
      while (outer.NextDevice(depth)) {
        ++passes;
        EXPECT_EQ(CDrawPerDevice::CurrentDepth(), c.passDepth);
        EXPECT_EQ(tb::IsAntiAliasedTextEnabled(nullptr), c.smoothedInPass);
        {
          CDrawPerDevice inner(tb::Rect{2, 2, 6, 6});
          std::int16_t innerDepth = 0;
          while (inner.NextDevice(innerDepth)) {
            EXPECT_EQ(CDrawPerDevice::CurrentDepth(), innerDepth);
          }
          // The finished inner loop hands the depth back to the outer pass.
          EXPECT_EQ(CDrawPerDevice::CurrentDepth(), depth);
        }
        EXPECT_EQ(tb::IsAntiAliasedTextEnabled(nullptr), c.smoothedInPass);
      }
      EXPECT_EQ(passes, 1);
    }
    std::int16_t minSize = 0;
    EXPECT_TRUE(tb::IsAntiAliasedTextEnabled(&minSize));
    EXPECT_EQ(minSize, 7);
    tb::SetAntiAliasedTextEnabled(true, 0);
    CDrawPerDevice::SetColorDrawingAvailable(previous);
  }
}

TEST_F(LookTest, LightFaceColourFollowsItsRule) {
  struct Case {
    tb::RGBColor face, light;
  } cases[] = {
      {{0xF000, 0xF000, 0xF000}, {0xDDDD, 0xDDDD, 0xDDDD}},
      {{0xC0C0, 0xC0C0, 0xC0C0}, {0xE05F, 0xE05F, 0xE05F}},
      // One component at the threshold keeps the halfway rule.
      {{0xFFFF, 0xEEEE, 0xFFFF}, {0xFFFF, 0xF776, 0xFFFF}},
      {{0, 0x8080, 0xFFFE}, {0x7FFF, 0xC03F, 0xFFFE}},
  };
  for (const Case& c : cases) {
    const tb::RGBColor got = LightFaceFrom(c.face);
    EXPECT_EQ(got, c.light) << std::hex << c.face.red << " " << c.face.green;
  }
}

TEST_F(LookTest, ScreenScaleFollowsTheResolutionAndRefreshReportsChanges) {
  struct Case {
    std::int16_t h, v;
    float scale;
  } cases[] = {{96, 96, 1.0f}, {120, 96, 1.25f}, {96, 144, 1.5f}};
  for (const Case& c : cases) {
    Reset3DLookColors();
    tb::SetScreenResolution(c.h, c.v);
    ThreeDLookUnitInit();
    EXPECT_FLOAT_EQ(gScreenScale, c.scale);
    EXPECT_FLOAT_EQ(fw::GetScreenScale(), c.scale);
    EXPECT_EQ(gLightFaceColour, LightFaceFrom(gFaceColour));
    // Nothing changed since: the second refresh answers false.
    EXPECT_FALSE(Init3DLookColors());
  }
}

// The text of pop-up controls takes the look's colours and grows with the
// view scale factor whenever the look is refreshed at start-up.
TEST_F(LookTest, TextInBoxFollowsTheLookAndTheViewScale) {
  struct Case {
    std::int16_t dpi;
    float factor;
  } cases[] = {{96, 1.0f}, {144, 1.5f}};
  for (const Case& c : cases) {
    Reset3DLookColors();
    tb::SetScreenResolution(c.dpi, c.dpi);
    ThreeDLookUnitInit();
    const TextInBoxLook& look = GetTextInBoxLook();
    EXPECT_FLOAT_EQ(look.viewScaleFactor, c.factor);
    EXPECT_EQ(look.light, gHighlightColour);
    EXPECT_EQ(look.shadow, gShadowColour);
    EXPECT_EQ(look.text, gButtonTextColour);
  }
  Reset3DLookColors();
  EXPECT_FLOAT_EQ(GetTextInBoxLook().viewScaleFactor, 1.0f);
}

TEST_F(LookTest, HoveredFrameOfDimmedAndEnabledControls) {
  auto* window = new fw::TWindow();
  window->IWindow(tb::Rect{40, 30, 240, 330}, "Look", 0, false);
  auto* view = new fw::TView();
  view->SetLocation(fw::VPoint{10, 20}, false);
  view->Resize(fw::VPoint{16, 40}, false);
  window->AddSubView(view);

  tb::Rect frame;
  GetViewGlobalFrame(*view, frame);
  EXPECT_EQ(frame, (tb::Rect{50, 50, 66, 90}));

  EXPECT_TRUE(RememberHoveredView(*view));
  EXPECT_EQ(gHoveredFrame.window, window);
  EXPECT_EQ(gHoveredFrame.frame, frame);
  bool hovered = false, enabled = false;
  IsHoveredView(*view, hovered, enabled);
  EXPECT_TRUE(hovered);
  EXPECT_TRUE(enabled);

  view->DimState(true, false);
  EXPECT_TRUE(RememberHoveredView(*view));
  EXPECT_EQ(gHoveredFrame, HoveredFrameRecord{});
  IsHoveredView(*view, hovered, enabled);
  EXPECT_FALSE(hovered);
  EXPECT_FALSE(enabled);
  window->Close();
}

}  // namespace
