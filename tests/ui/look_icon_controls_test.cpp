#include <gtest/gtest.h>

#include <vector>

#include "platform/dialogs/tooltips.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/icons.h"
#include "platform/win32/windows_api.h"
#include "ui/look/icon_controls.h"
#include "ui/look/look_routines.h"
#include "ui_fixture.h"

namespace {

using ui_test::Rgb;
using ui_test::TRecorderView;

// A 32 by 32 one-bit icon family: solid black with a full mask.
tb::IconSuiteRef BlackSuite() {
  tb::IconSuiteRef suite;
  EXPECT_EQ(tb::NewIconSuite(&suite), 0);
  tb::Handle member = tb::NewHandle(256);
  std::uint8_t* bytes = tb::Deref(member);
  for (int i = 0; i < 256; ++i) bytes[i] = 0xFF;
  EXPECT_EQ(tb::AddIconToSuite(member, suite, tb::kIconTypes[0]), 0);
  return suite;
}

class IconControlsTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = new fw::TWindow();
    window_->IWindow(tb::Rect{100, 100, 260, 340}, "Icons", tb::plainDBox, false);
    recorder_ = new TRecorderView();
    recorder_->IView(window_, fw::VPoint{0, 0}, fw::VPoint{160, 240});
    window_->Open();
    Settle();
  }
  void TearDown() override {
    window_->Close();
    ForgetWindowTooltipControls();
    tb::ResetTooltips();
    w32::ResetWindowsApi();
    UiTest::TearDown();
  }

  // A 40 by 40 button at (20, 20) of the recorder, showing the black icon.
  T3DIconButton* NewButton(std::int16_t mode, bool highlighted) {
    auto* b = new T3DIconButton();
    b->ConfigureButton(recorder_, fw::VPoint{20, 20}, fw::VPoint{40, 40}, -1, 32, mode,
                       highlighted);
    b->SetIconSuiteHandle(BlackSuite(), false);
    Settle();
    return b;
  }
  // Screen coordinates of a point of the recorder.
  static int X(int h) { return 100 + h; }
  static int Y(int v) { return 100 + v; }

  fw::TWindow* window_ = nullptr;
  TRecorderView* recorder_ = nullptr;
};

TEST_F(IconControlsTest, ButtonModesOnReleaseInsideAndOutside) {
  struct Case {
    const char* name;
    std::int16_t mode;
    bool highlightedBefore;
    bool releaseInside;
    bool highlightedAfter;
    int events;  // 1102 events sent
  };
  const Case cases[] = {
      {"push, inside", 1, false, true, false, 1},
      {"push, outside", 1, false, false, false, 0},
      {"toggle off to on", 2, false, true, true, 1},
      {"toggle on to off", 2, true, true, false, 1},
      {"toggle, outside keeps it", 2, true, false, true, 0},
      {"select", 3, false, true, true, 1},
      {"select, already on", 3, true, true, true, 1},
      {"select, outside", 3, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    T3DIconButton* b = NewButton(c.mode, c.highlightedBefore);
    EXPECT_EQ(b->IsHilited(), c.highlightedBefore);
    recorder_->events.clear();
    if (c.releaseInside) {
      host_->Click(X(40), Y(40));
    } else {
      host_->Drag(X(40), Y(40), X(150), Y(130));
    }
    Settle();
    EXPECT_EQ(recorder_->Count(kIconButtonEvent), c.events);
    if (c.events > 0) {
      EXPECT_EQ(recorder_->events.back().source, b);
    }
    EXPECT_EQ(b->IsHilited(), c.highlightedAfter);
    b->Close();
  }
}

TEST_F(IconControlsTest, PressedBevelAndDimmedIconsShow) {
  T3DIconButton* b = NewButton(3, false);
  b->DrawNow();
  // Raised: highlight at the top-left corner, the icon black in the middle.
  EXPECT_EQ(Pixel(X(20), Y(20)), Rgb(gHighlightColour));
  EXPECT_EQ(Pixel(X(40), Y(40)), 0x000000u);
  b->SetHilite(true, true);
  EXPECT_EQ(Pixel(X(20), Y(20)), Rgb(gShadowColour));
  // Selected icons are darkened, dimmed ones lightened.
  b->SetHilite(false, false);
  b->DimState(true, false);
  b->DrawNow();
  EXPECT_NE(Pixel(X(40), Y(40)), 0x000000u);
  // A dimmed button ignores the mouse.
  recorder_->events.clear();
  host_->Click(X(40), Y(40));
  Settle();
  EXPECT_EQ(recorder_->Count(kIconButtonEvent), 0);
  EXPECT_FALSE(b->IsHilited());
}

TEST_F(IconControlsTest, MissingIconFamilyKeepsTheOldOne) {
  T3DIconButton* b = NewButton(1, false);
  const tb::IconSuiteRef before = b->GetIconSuiteHandle();
  try {
    b->SetIconForSize(31999, false);
    ADD_FAILURE() << "no failure for a missing icon family";
  } catch (const tb::FailureError& e) {
    EXPECT_EQ(e.code(), tb::kResNotFound);
  }
  EXPECT_EQ(b->GetIconSuiteHandle(), before);
  struct SizeCase {
    std::int16_t size;
    tb::IconSelectorValue selector;
  };
  for (const SizeCase& s :
       {SizeCase{12, 0xFF0000}, SizeCase{16, 0xFF00}, SizeCase{32, 0xFF}, SizeCase{20, 0xFF}})
    EXPECT_EQ(T3DIconButton::SelectorForSize(s.size), s.selector) << s.size;
}

TEST_F(IconControlsTest, OneTooltipPerViewAndNoneWhenSwitchedOff) {
  w32::WNDCLASSA wc{};
  wc.lpfnWndProc = w32::DefWindowProcA;
  wc.lpszClassName = "UiTestWindow";
  w32::RegisterClassA(&wc);
  ASSERT_NE(w32::AttachNativeWindow(window_->GetWMgrWindow(), "UiTestWindow", nullptr), nullptr);
  ASSERT_NE(AddWindowTooltipControl(window_), nullptr);
  T3DIconButton* b = NewButton(1, false);
  SetHintTextProc([](std::int16_t hint, tb::Str255& text) {
    if (hint != 300) return false;
    text = tb::Str255("Line tool");
    return true;
  });
  auto restOnButton = [&](std::uint32_t ticks) {
    host_->MouseMove(X(38), Y(38));
    Settle();
    tb::EventRecord ev;
    tb::GetNextEvent(tb::everyEvent, &ev);
    host_->AdvanceTicks(ticks);
    tb::GetNextEvent(tb::everyEvent, &ev);
  };
  EXPECT_TRUE(DrawHelpBalloonForView(b, 300, tb::Str255(), tb::Rect{}));
  restOnButton(tb::kTooltipDelay + 2);
  EXPECT_EQ(tb::ShownTooltipText(), "Line tool");
  // Asked again for the same view and text: the shown tip stays.
  EXPECT_TRUE(DrawHelpBalloonForView(b, 300, tb::Str255(), tb::Rect{}));
  EXPECT_EQ(tb::ShownTooltipText(), "Line tool");
  // A text of its own replaces the hint.
  EXPECT_TRUE(DrawHelpBalloonForView(b, 300, tb::Str255("Zoom"), tb::Rect{}));
  EXPECT_EQ(tb::ShownTooltipText(), "");
  restOnButton(tb::kTooltipDelay + 2);
  EXPECT_EQ(tb::ShownTooltipText(), "Zoom");
  // No hint and no text: nothing to show.
  EXPECT_FALSE(DrawHelpBalloonForView(b, 301, tb::Str255(), tb::Rect{}));
  // Switched off: the tip goes and none comes back.
  BroadcastToFloatingWindows(false);
  EXPECT_FALSE(DrawHelpBalloonForView(b, 300, tb::Str255(), tb::Rect{}));
  restOnButton(tb::kTooltipDelay + 2);
  EXPECT_EQ(tb::ShownTooltipText(), "");
  BroadcastToFloatingWindows(true);
  SetHintTextProc(nullptr);
}

}  // namespace
