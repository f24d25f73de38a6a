#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/preferences.h"
#include "platform/framework/command.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/document.h"
#include "platform/windows/window_manager.h"
#include "ui/look/adorners.h"
#include "ui/look/controls.h"
#include "ui/look/windows.h"
#include "ui_fixture.h"

namespace {

using ui_test::TRecorderView;

class LookWindowsTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gFloatWindowPositions = {};
    keptPreferences_ = gPreferences;
  }
  void TearDown() override {
    gFloatWindowPositions = {};
    gPreferences = keptPreferences_;
    SetFloatWindowServices({});
    UiTest::TearDown();
  }

  // A palette as a template would make it: content at (60, 50), 100 high
  // and 120 wide, with the palette number as its user value.
  static T3DFloatWindow* NewPalette(std::int32_t number) {
    auto* w = new T3DFloatWindow();
    w->IWindow(tb::Rect{60, 50, 160, 170}, "Palette", tb::floatProc, true);
    w->SetUserValue(number);
    w->FinishTemplateSetup();
    return w;
  }

 private:
  PreferencesRecord keptPreferences_{};
};

TEST_F(LookWindowsTest, FloatingWindowsOpenWhereTheirNumberRemembers) {
  struct Case {
    const char* name;
    std::int32_t number;
    std::optional<fw::VPoint> movedTo;  // moved there during the run, then closed
    bool screenShrinks;                 // the screen gets smaller before reopening
    fw::VPoint expected;                // where the reopened window opens
    bool stores;                        // whether moving it stored a position
  };
  const Case cases[] = {
      {"number 0", 0, fw::VPoint{200, 300}, false, fw::VPoint{60, 50}, false},
      // Never moved: the entry is still all zero, which is no position.
      {"number 5 unmoved", 5, std::nullopt, false, fw::VPoint{60, 50}, false},
      {"number 5 moved", 5, fw::VPoint{200, 300}, false, fw::VPoint{200, 300}, true},
      // Moved near the corner of a screen that then shrinks to 400 by 300:
      // it comes back onto the screen.
      {"number 5 moved, screen smaller", 5, fw::VPoint{300, 450}, true, fw::VPoint{-1, -1}, true},
      {"number 16", 16, fw::VPoint{200, 300}, false, fw::VPoint{60, 50}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFloatWindowPositions = {};
    T3DFloatWindow* first = NewPalette(c.number);
    first->Open();
    if (c.movedTo) first->MoveToPoint(*c.movedTo);
    first->Close();
    bool anyStored = false;
    for (const FloatWindowPosition& p : gFloatWindowPositions)
      anyStored |= !(p == FloatWindowPosition{});
    EXPECT_EQ(anyStored, c.stores);
    if (c.screenShrinks) {
      host_->ResizeScreen(400, 300);
      Settle();
    }
    T3DFloatWindow* again = NewPalette(c.number);
    again->Open();
    fw::VPoint expected = c.expected;
    if (c.screenShrinks) {
      const tb::Rect desk = tb::GetDesktopClientRect();
      ASSERT_LT(desk.right, 450 + 120);
      expected = fw::VPoint{std::min(300, desk.bottom - 100), desk.right - 120};
    }
    EXPECT_EQ(again->GetLocation(), expected);
    again->Close();
    if (c.screenShrinks) {
      host_->ResizeScreen(width_, height_);
      Settle();
    }
  }
}

TEST_F(LookWindowsTest, PalettesOpenWhereTheLastRunLeftThem) {
  // The preferences record keeps the place of palette 5 (pair 4) from the
  // last run; a new run takes it before the palette is made.
  struct Case {
    const char* name;
    FloatingWindowPosition kept;
    fw::VPoint expected;  // (-1, -1): the desktop's far corner
  };
  const Case cases[] = {
      {"none kept", {-2, -2}, fw::VPoint{60, 50}},
      {"half a place", {-2, 300}, fw::VPoint{60, 50}},
      {"kept", {200, 300}, fw::VPoint{200, 300}},
      {"off the screen", {5000, 6000}, fw::VPoint{-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFloatWindowPositions = {};
    InitPreferencesDefaults(&gPreferences);
    gPreferences.floatingWindows[4] = c.kept;
    TakeFloatWindowPositionsFromPreferences();
    T3DFloatWindow* palette = NewPalette(5);
    palette->Open();
    fw::VPoint expected = c.expected;
    if (expected == fw::VPoint{-1, -1}) {
      const tb::Rect desk = tb::GetDesktopClientRect();
      expected = fw::VPoint{desk.bottom - 100, desk.right - 120};
    }
    EXPECT_EQ(palette->GetLocation(), expected);
    // Moves of the program's own keep nothing.
    {
      ProgramPlacementScope placing;
      palette->MoveToPoint(fw::VPoint{120, 130});
    }
    EXPECT_EQ(gPreferences.floatingWindows[4].top, c.kept.top);
    EXPECT_EQ(gPreferences.floatingWindows[4].left, c.kept.left);
    // Moved, it is kept for the next run; the other palettes keep nothing.
    palette->MoveToPoint(fw::VPoint{150, 250});
    EXPECT_EQ(gPreferences.floatingWindows[4].top, 150);
    EXPECT_EQ(gPreferences.floatingWindows[4].left, 250);
    EXPECT_EQ(gPreferences.floatingWindows[3].top, -2);
    palette->Close();
  }
}

TEST_F(LookWindowsTest, ZoomedFrameStaysBetweenTheBarsOnceStartedUp) {
  auto* toolBar = new fw::TWindow();
  toolBar->IWindow(tb::Rect{20, 0, 60, 640}, "Tools", tb::plainDBox, false);
  toolBar->Open();
  auto* statusBar = new fw::TWindow();
  statusBar->IWindow(tb::Rect{440, 0, 470, 640}, "Status", tb::plainDBox, false);
  statusBar->Open();
  bool started = false;
  FloatWindowServices services;
  services.startupFinished = [&started] { return started; };
  services.toolBarWindow = [toolBar] { return toolBar; };
  services.statusBarWindow = [statusBar] { return statusBar; };
  SetFloatWindowServices(services);
  T3DFloatWindow* palette = NewPalette(0);
  palette->Open();
  const fw::VRect free = palette->ComputeStandardFrame();
  started = true;
  const fw::VRect between = palette->ComputeStandardFrame();
  EXPECT_LT(free.top, 60);
  EXPECT_GT(free.bottom, 440);
  const fw::VCoordinate topMargin = palette->topInset;
  const fw::VCoordinate bottomMargin = palette->verticalFrame - palette->topInset;
  EXPECT_EQ(between.top, 60 + topMargin);
  EXPECT_EQ(between.bottom, 440 - bottomMargin);
  // A hidden bar limits nothing.
  statusBar->Show(false, false);
  EXPECT_EQ(palette->ComputeStandardFrame().bottom, free.bottom);
  palette->Close();
  toolBar->Close();
  statusBar->Close();
}

TEST_F(LookWindowsTest, CloseCommandLeavesAPaletteOpenAndItsCloseBoxKeepsTheDocument) {
  auto* document = new fw::TDocument();
  T3DFloatWindow* palette = NewPalette(3);
  palette->SetDocument(document);
  palette->Open();
  palette->HandleMenuCommand(fw::cClose);
  EXPECT_TRUE(palette->IsWindowShown());
  ASSERT_EQ(palette->GetDocument(), document);
  // Its close box closes only the palette.
  EXPECT_TRUE(palette->RequestClose());
  document->HandleMenuCommand(fw::cClose);
}

TEST_F(LookWindowsTest, WindowsPaintTheFaceColourAndShareItWithStaticTexts) {
  auto* w = new T3DWindow();
  w->IWindow(tb::Rect{80, 80, 200, 300}, "Dialog", tb::plainDBox, false);
  auto* label = new fw::TStaticText();
  label->IView(w, fw::VPoint{10, 10}, fw::VPoint{20, 80});
  label->SetSignature(fw::MakeID("stat"));
  auto* other = new fw::TView();
  other->IView(w, fw::VPoint{40, 10}, fw::VPoint{20, 80});
  w->AddAdorner(new fw::TEraseAdorner(), fw::kEraseAdornerPriority);
  w->FinishTemplateSetup();
  EXPECT_EQ(w->FindAdorner(fw::kEraseAdornerId), nullptr);
  ASSERT_NE(w->GetBackgroundAdorner(), nullptr);
  EXPECT_NE(label->FindAdorner(kGrayBackgroundId), nullptr);
  EXPECT_EQ(other->FindAdorner(kGrayBackgroundId), nullptr);
  EXPECT_NE(w->GetBehaviorWithIdentifier(fw::kViewTabberId), nullptr);
  w->Open();
  Settle();
  EXPECT_EQ(Pixel(80 + 150, 80 + 100), ui_test::Rgb(gFaceColour));
  // No zoomed size of its own.
  EXPECT_TRUE(w->ComputeStandardFrame().IsEmpty());
  w->Close();
}

TEST_F(LookWindowsTest, EditFieldNotificationsFollowItsUserValue) {
  struct Case {
    std::int32_t userValue;
    // -325 events after a key and idle steps: right after the key, after
    // one more step at once, and after a pause of 3 ticks.
    int atOnce, secondStep, afterPause;
  };
  const Case cases[] = {
      {-1, 0, 0, 0},  // no notification target
      {1, 1, 1, 1},   // compared at every idle step
      {3, 0, 0, 1},   // only once the typing paused for 3 ticks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userValue);
    auto* w = new T3DWindow();
    w->IWindow(tb::Rect{80, 80, 200, 300}, "Dialog", tb::plainDBox, false);
    auto* recorder = new TRecorderView();
    recorder->IView(w, fw::VPoint{0, 0}, fw::VPoint{100, 200});
    auto* field = new T3DEditText();
    field->IView(recorder, fw::VPoint{10, 10}, fw::VPoint{20, 100});
    field->SetUserValue(c.userValue);
    w->FinishTemplateSetup();
    w->Open();
    Settle();
    EXPECT_EQ(field->GetNotifyTarget(), c.userValue < 0 ? nullptr : field);
    field->SetTextAndRemember("10", false);
    field->SelectAll();
    auto* floating = dynamic_cast<T3DEdTDialogTEView*>(field->GetFloatingTextView());
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->GetMaxLines(), c.userValue);
    tb::EventRecord key{};
    key.what = tb::keyDown;
    key.message = '7';
    key.when = tb::TickCount();
    floating->RespondToKeyDown(key);
    EXPECT_TRUE(field->TextChanged());

    auto idle = [&] {
      recorder->events.clear();
      floating->DoIdle(fw::IdlePhase::kIdleContinue);
      return recorder->Count(kTextMayHaveChangedEvent);
    };
    EXPECT_EQ(idle(), c.atOnce);
    EXPECT_EQ(idle(), c.secondStep);
    host_->AdvanceTicks(3);
    EXPECT_EQ(idle(), c.afterPause);
    w->Close();
  }
}

TEST_F(LookWindowsTest, LeavingAFieldForAnotherSendsFieldLeft) {
  auto* w = new T3DWindow();
  w->IWindow(tb::Rect{80, 80, 200, 300}, "Dialog", tb::plainDBox, false);
  auto* recorder = new TRecorderView();
  recorder->IView(w, fw::VPoint{0, 0}, fw::VPoint{100, 200});
  auto* first = new T3DEditText();
  first->IView(recorder, fw::VPoint{10, 10}, fw::VPoint{20, 100});
  auto* second = new T3DEditText();
  second->IView(recorder, fw::VPoint{40, 10}, fw::VPoint{20, 100});
  w->FinishTemplateSetup();
  w->Open();
  Settle();
  first->SelectAll();
  ASSERT_TRUE(first->IsEditing());
  recorder->events.clear();
  second->SelectAll();
  EXPECT_EQ(recorder->Count(kFieldLeftEvent), 1);
  w->Close();
}

TEST_F(LookWindowsTest, DisabledFieldsShowTheWindowGrayAndEmptyNumbersAreInvalid) {
  auto* w = new T3DWindow();
  w->IWindow(tb::Rect{80, 80, 200, 300}, "Dialog", tb::plainDBox, false);
  auto* number = new T3DNumberText();
  number->IView(w, fw::VPoint{10, 10}, fw::VPoint{20, 100});
  w->FinishTemplateSetup();
  EXPECT_NE(number->FindAdorner(kWhiteBackgroundId), nullptr);
  EXPECT_NE(number->FindAdorner(k3DFrameId), nullptr);
  EXPECT_EQ(number->FindAdorner(fw::kFrameAdornerId), nullptr);
  number->ViewEnable(false, false);
  EXPECT_EQ(number->FindAdorner(kWhiteBackgroundId), nullptr);
  number->ViewEnable(true, false);
  EXPECT_NE(number->FindAdorner(kWhiteBackgroundId), nullptr);
  number->SetText("", false);
  EXPECT_EQ(number->Validate(), fw::kValueEmpty);
  number->SetText("12", false);
  EXPECT_EQ(number->Validate(), fw::kValidValue);
  w->Close();
}

}  // namespace
