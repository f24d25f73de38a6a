#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/dialogs/modal_suppression.h"
#include "platform/framework/control_popup.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "ui/draw_state.h"
#include "ui/look/controls.h"
#include "ui/look/look_routines.h"
#include "ui/look/pictures.h"
#include "ui/look/typing_te_view.h"
#include "ui/look/windows.h"
#include "ui_fixture.h"

namespace {

using ui_test::Rgb;
using ui_test::TRecorderView;

class LookControlsTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = new T3DWindow();
    window_->IWindow(tb::Rect{100, 100, 260, 400}, "Controls", tb::plainDBox, false);
    recorder_ = new TRecorderView();
    recorder_->IView(window_, fw::VPoint{0, 0}, fw::VPoint{160, 300});
  }
  void TearDown() override {
    if (window_) window_->Close();
    SetFloatWindowServices({});
    UiTest::TearDown();
  }
  void OpenWindow() {
    window_->FinishTemplateSetup();
    window_->Open();
    Settle();
  }
  T3DWindow* window_ = nullptr;
  TRecorderView* recorder_ = nullptr;
};

TEST_F(LookControlsTest, SelectedTabIsTallerHasNoBaseLineAndIgnoresClicks) {
  gHighlightColour = {0xFFFF, 0, 0};  // colour A of a tab: its top edge
  auto* left = new TTABPicture();
  left->IView(recorder_, fw::VPoint{20, 20}, fw::VPoint{24, 60});
  auto* middle = new TTABPicture();
  middle->IView(recorder_, fw::VPoint{20, 80}, fw::VPoint{24, 60});
  middle->SetHilite(true, false);
  OpenWindow();
  // Screen rows of the tabs' top edges (one in from the outline's left).
  const int x = 100 + 20 + 30, xs = 100 + 80 + 30;
  EXPECT_EQ(Pixel(x, 100 + 20 + 2), Rgb(gHighlightColour));  // unselected: 2 lower
  EXPECT_NE(Pixel(x, 100 + 20), Rgb(gHighlightColour));
  EXPECT_EQ(Pixel(xs, 100 + 20), Rgb(gHighlightColour));  // selected: at the top
  // The base line of the unselected tab; none under the selected one.
  EXPECT_EQ(Pixel(x, 100 + 20 + 24 - 2), Rgb(gHighlightColour));
  EXPECT_EQ(Pixel(xs, 100 + 20 + 24 - 2), Rgb(gFaceColour));

  recorder_->events.clear();
  host_->Click(xs, 100 + 30);
  Settle();
  EXPECT_TRUE(recorder_->events.empty());
  host_->Click(x, 100 + 30);
  Settle();
  EXPECT_EQ(recorder_->Count(fw::mPictureClusterHit), 1);
}

TEST_F(LookControlsTest, DeltaTextDrawsItsTriangleBeforeTheRest) {
  gScreenScale = 2.0f;  // a triangle large enough to find
  auto* alone = new TDeltaStaticText();
  alone->IView(recorder_, fw::VPoint{20, 20}, fw::VPoint{30, 150});
  alone->SetText("\xC6", false);
  auto* withText = new TDeltaStaticText();
  withText->IView(recorder_, fw::VPoint{70, 20}, fw::VPoint{30, 150});
  withText->SetText("\xC6WWW", false);
  OpenWindow();
  tb::PresentScreen();
  auto inkIn = [&](int top, int left, int right) {
    int ink = 0;
    for (int v = top; v < top + 30; ++v)
      for (int h = left; h < right; ++h)
        ink += (host_->Screen().At(100 + h, 100 + v) & 0xFFFFFF) != Rgb(gFaceColour);
    return ink;
  };
  const int w = static_cast<int>(gScreenScale * 8);
  // The triangle in the first W pixels of both; text only after it.
  EXPECT_GT(inkIn(20, 20, 20 + w), 0);
  EXPECT_EQ(inkIn(20, 20 + w, 170), 0);
  EXPECT_GT(inkIn(70, 20, 20 + w), 0);
  EXPECT_GT(inkIn(70, 20 + w, 170), 0);
}

TEST_F(LookControlsTest, FramedTextShowsEveryCharacterWhole) {
  // Frame lines in colours no text pixel has.
  gHighlightColour = {0xFFFF, 0, 0};
  gShadowColour = {0, 0xFFFF, 0};
  gLightColour = {0, 0, 0xFFFF};
  gDarkShadowColour = {0xFFFF, 0, 0xFFFF};
  const std::vector<std::string> texts = {"1", "X", "-12'", "Wall 4"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int top = 10 + static_cast<int>(i) * 30;
    auto* framed = new T3DStaticText();
    framed->IView(recorder_, fw::VPoint{top, 10}, fw::VPoint{20, 100});
    framed->SetText(texts[i], false);
    auto* plain = new fw::TStaticText();
    plain->IView(recorder_, fw::VPoint{top, 150}, fw::VPoint{20, 100});
    plain->SetText(texts[i], false);
  }
  OpenWindow();
  tb::PresentScreen();
  const std::set<std::uint32_t> frameColours = {Rgb(gHighlightColour), Rgb(gShadowColour),
                                                Rgb(gLightColour), Rgb(gDarkShadowColour)};
  const std::uint32_t face = Rgb(gFaceColour);
  // The pixels of a text's extent that are frame lines, or text.
  auto count = [&](int top, int left, bool lines) {
    int n = 0;
    for (int v = top; v < top + 20; ++v) {
      for (int h = left; h < left + 100; ++h) {
        const std::uint32_t p = host_->Screen().At(100 + h, 100 + v) & 0xFFFFFF;
        const bool line = frameColours.contains(p);
        n += lines ? line : (p != face && !line);
      }
    }
    return n;
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int top = 10 + static_cast<int>(i) * 30;
    EXPECT_GT(count(top, 10, true), 200) << texts[i] << ": the frame";
    const int shown = count(top, 10, false);
    EXPECT_GT(shown, 0) << texts[i];
    EXPECT_EQ(shown, count(top, 150, false)) << texts[i] << ": text pixels in the frame";
  }
}

TEST_F(LookControlsTest, ModalWindowSwitchesFloatingWindowsOnlyWhenFrontMost) {
  OpenWindow();
  tb::SetWindowLayer(window_->GetWMgrWindow(), tb::WindowLayer::kModal);
  window_->Activate(false);
  const int before = tb::ModalSuppressionDepth();
  window_->Activate(true);
  EXPECT_EQ(tb::ModalSuppressionDepth(), before + 1);
  window_->Activate(false);
  EXPECT_EQ(tb::ModalSuppressionDepth(), before);

  // Behind another modal window it leaves the floating windows alone.
  auto* front = new T3DWindow();
  front->IWindow(tb::Rect{150, 150, 200, 250}, "Front", tb::plainDBox, false);
  front->FinishTemplateSetup();
  front->Open();
  tb::SetWindowLayer(front->GetWMgrWindow(), tb::WindowLayer::kModal);
  tb::SelectWindow(front->GetWMgrWindow());
  ASSERT_NE(tb::FrontNonFloatingWindow(), window_->GetWMgrWindow());
  window_->Activate(true);
  EXPECT_EQ(tb::ModalSuppressionDepth(), before);
  window_->Activate(false);
  front->Close();
}

TEST_F(LookControlsTest, ClosingADialogRedrawsWhatItCoveredAtOnce) {
  auto* behind = new fw::TWindow();
  behind->IWindow(tb::Rect{60, 60, 360, 500}, "Behind", tb::plainDBox, false);
  behind->Open();
  OpenWindow();
  EXPECT_EQ(Pixel(200, 150), Rgb(gFaceColour));
  window_->Close();
  window_ = nullptr;
  // No event loop turn: the covered part is white again already.
  EXPECT_EQ(Pixel(200, 150), 0xFFFFFFu);
  behind->Close();
}

TEST_F(LookControlsTest, APopupOpensOnReturnAndEnterOnly) {
  auto* popup = new T3DPopup();
  popup->IView(recorder_, fw::VPoint{20, 20}, fw::VPoint{22, 100});
  popup->SetItems({"One", "Two"});
  OpenWindow();
  struct KeyCase {
    char key;
    int opens;
  };
  for (const KeyCase& k : {KeyCase{'\r', 1}, KeyCase{'\x03', 1}, KeyCase{'a', 0}}) {
    recorder_->events.clear();
    tb::EventRecord event{};
    event.what = tb::keyDown;
    event.message = static_cast<std::uint8_t>(k.key);
    popup->RespondToKeyDown(event);
    EXPECT_EQ(recorder_->Count(kPopupKeyEvent), k.opens) << static_cast<int>(k.key);
  }
}

TEST_F(LookControlsTest, FloatingWindowGivesTheKeyboardBackUnlessAFieldHasIt) {
  int returned = 0;
  FloatWindowServices services;
  services.returnTargetToDocument = [&returned] { ++returned; };
  SetFloatWindowServices(services);
  auto* palette = new T3DFloatWindow();
  palette->IWindow(tb::Rect{300, 300, 400, 450}, "Palette", tb::floatProc, true);
  auto* field = new T3DEditText();
  field->IView(palette, fw::VPoint{10, 10}, fw::VPoint{20, 100});
  auto* label = new fw::TStaticText();
  label->IView(palette, fw::VPoint{40, 10}, fw::VPoint{20, 100});
  palette->FinishTemplateSetup();
  palette->Open();
  Settle();
  ASSERT_TRUE(fw::SetCurrentTarget(label));
  palette->ReturnTargetToDocument();
  EXPECT_EQ(returned, 1);
  field->SelectAll();
  ASSERT_TRUE(field->IsEditing());
  ASSERT_TRUE(fw::SetCurrentTarget(field->GetFloatingTextView()));
  palette->ReturnTargetToDocument();
  EXPECT_EQ(returned, 1);
  // Only the edit fields stay enabled.
  palette->DisableNonEditSubviews(palette);
  EXPECT_FALSE(label->IsViewEnabled());
  palette->Close();
}

TEST_F(LookControlsTest, DimmingBlendsInColourAndClearsEveryOtherPixelInBlackAndWhite) {
  OpenWindow();
  recorder_->Focus();
  const tb::Rect r{10, 10, 30, 30};
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::PaintRect(&r);
  DimRectangle(r, 32);
  const std::uint32_t dimmed = Pixel(100 + 15, 100 + 15);
  EXPECT_NE(dimmed, 0x000000u);
  EXPECT_NE(dimmed, 0xFFFFFFu);
  recorder_->Focus();
  tb::RGBForeColor(&black);
  tb::PaintRect(&r);
  DimRectangle(r, 1);
  const std::uint32_t a = Pixel(100 + 15, 100 + 15), b = Pixel(100 + 16, 100 + 15);
  EXPECT_NE(a, b);
  EXPECT_TRUE((a == 0 && b == 0xFFFFFFu) || (a == 0xFFFFFFu && b == 0)) << a << " " << b;
}

// Records what the typing-pause notice tells it.
class TPauseRecorder : public TMassage2SuperTEView {
 public:
  void TypingPaused(std::int32_t elapsedTicks) override { calls.push_back(elapsedTicks); }
  std::vector<std::int32_t> calls;
};

TEST_F(LookControlsTest, TypingPauseIsToldOnceAfterTheDelay) {
  auto* field = new fw::TEditText();
  field->IView(recorder_, fw::VPoint{20, 20}, fw::VPoint{22, 120});
  OpenWindow();
  auto* view = new TPauseRecorder();
  view->IDialogTEView(field);
  ASSERT_EQ(view->GetPauseDelay(), kDefaultTypingPause);
  tb::EventRecord key{};
  key.what = tb::keyDown;
  key.message = 'x';
  view->RespondToKeyDown(key);
  // Steps at 0, 29, 30, 31 and 40 ticks after the key.
  for (std::uint32_t advance : {0u, 29u, 1u, 1u, 9u}) {
    host_->AdvanceTicks(advance);
    view->DoIdle(fw::IdlePhase::kIdleContinue);
  }
  EXPECT_EQ(view->calls, (std::vector<std::int32_t>{0, 0, 30, 0, 0}));
  // Without a delay nothing pauses.
  view->calls.clear();
  view->SetPauseDelay(0);
  view->RespondToKeyDown(key);
  host_->AdvanceTicks(100);
  view->DoIdle(fw::IdlePhase::kIdleContinue);
  EXPECT_EQ(view->calls, (std::vector<std::int32_t>{0}));
  view->Close();
}

}  // namespace
