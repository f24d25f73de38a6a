/*
 * Drives the window helpers through a headless host and checks the state they leave behind. The
 * fixture gives the tests an 800 by 600 screen and an empty menu bar. From there they parse output
 * sizes, load tables from menus, pick decimals for new fields, move the current target, enable
 * view trees and build the clipboard picture. Much of this state is global: the size table,
 * preferences, recording flag, target and clipboard source. The tests therefore put such values
 * back, so that one test does not feed the next.
 */
#include "shell/window_utilities.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "context/output_state.h"
#include "core/preferences.h"
#include "core/view_helpers.h"
#include "document/extrude_options_window.h"
#include "document/update_area.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/event_handler.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/quickdraw/geometry.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "render3d/render_options_window.h"
#include "tests/platform/framework/window_pictures.h"
#include "ui/dialogs/entry_fields.h"

namespace {

// A view that can become the current target. While refuse is set, its nonzero validation result
// keeps the target from leaving it.
class TargetView : public fw::TView {
 public:
  bool WantsToBeTarget() const override { return true; }
  std::int16_t ValidateBeforeLeaving() override { return refuse ? -1 : 0; }
  bool refuse = false;
};

class WindowUtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = fw_test::StartHeadlessWindows(800, 600);
    tb::InitMenus();
    // A bar left by an earlier test would answer for the menus read here.
    tb::ClearMenuBar();
    // RegisterViewCallbacks overwrites this global table, so a copy is kept for TearDown to put
    // back.
    savedSizes_ = gStandardOutputSizes;
  }
  void TearDown() override {
    gStandardOutputSizes = savedSizes_;
    tb::ClearMenuBar();
    // The target is dropped while the window system is still running. A test that stops at a
    // failed assertion may leave it pointing at one of its views.
    fw::SetCurrentTarget(nullptr);
    fw_test::StopHeadlessWindows();
  }
  host::HeadlessHost* host_ = nullptr;
  std::array<OutputSize, kStandardOutputSizes> savedSizes_{};
};

TEST_F(WindowUtilitiesTest, DialogEventsTwentyFourToTwentySevenAreSkipped) {
  // The numbers sit on both sides of the range's ends: 23 and 28 must pass through, 24 and 27 must
  // be skipped.
  for (fw::EventNumber n : {0, 23, 24, 25, 26, 27, 28, 100}) {
    EXPECT_EQ(IsSkippedDialogEvent(n), n >= 24 && n <= 27) << n;
  }
}

TEST_F(WindowUtilitiesTest, OutputSizesSplitAtTheFirstX) {
  struct Case {
    const char* text;
    bool ok;
    std::int16_t width, height;
  };
  // A failed parse must give 320 by 200, and in "800.5 x 600" the half is dropped, giving 800.
  const Case cases[] = {
      {"640 x 480", true, 640, 480},   {"1024x768", true, 1024, 768},
      {"800.5 x 600", true, 800, 600}, {"Custom...", false, 320, 200},
      {"320 x", false, 320, 200},      {"x 200", false, 320, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh object for each case, so a failed parse cannot show numbers left by the case before
    // it.
    OutputSize size;
    EXPECT_EQ(ParseOutputSize(c.text, &size), c.ok);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

TEST_F(WindowUtilitiesTest, AShortSizeMenuFillsOnlyItsEntriesAndItemsWithoutXGiveTheDefault) {
  tb::MenuHandle menu = tb::NewMenu(113, "Sizes");
  // The first two items are not table entries: the third item fills entry 0, so these five items
  // fill entries 0 to 2.
  for (const char* item : {"Custom", "Window", "640 x 480", "Large", "1920 x 1080"})
    tb::AppendMenu(menu, item);
  tb::InsertMenu(menu, 0);
  // 1 by 1 differs from the 320 by 200 default, so an entry that was never written can be told
  // from one that got the default.
  for (OutputSize& s : gStandardOutputSizes) s = OutputSize{1, 1};
  RegisterViewCallbacks();
  EXPECT_EQ(gStandardOutputSizes[0].width, 640);
  EXPECT_EQ(gStandardOutputSizes[0].height, 480);
  EXPECT_EQ(gStandardOutputSizes[1].width, 320);  // "Large": no "x"
  EXPECT_EQ(gStandardOutputSizes[1].height, 200);
  EXPECT_EQ(gStandardOutputSizes[2].width, 1920);
  for (int i = 3; i < kStandardOutputSizes; ++i) {
    EXPECT_EQ(gStandardOutputSizes[static_cast<std::size_t>(i)].width, 1) << i;
  }
  // The menu leaves the bar before it is disposed, so the bar does not keep a disposed menu.
  tb::DeleteMenu(113);
  tb::DisposeMenu(menu);
}

TEST_F(WindowUtilitiesTest, TheProgramsMenusCarryTheirTablesAndLoseTheNumbers) {
  const std::string file = tb::ResourceDirectory() + "/" + tb::kApplicationResFileName;
  const std::int16_t ref = tb::OpenResFile(file);
  ASSERT_NE(ref, tb::kNoResFile) << file;
  tb::MenuHandle arch = tb::GetMenu(800);
  ASSERT_TRUE(arch);
  tb::InsertMenu(arch, 0);
  tb::MenuHandle sizes = tb::GetMenu(113);
  ASSERT_TRUE(sizes);
  tb::InsertMenu(sizes, 0);
  // Another test may have read the menus of its own resource file.
  ForgetMenuItemNumbers();
  RegisterViewCallbacks();
  EXPECT_DOUBLE_EQ(gUnitFactorTable[0], 1);
  // An eighth of an inch stands for twelve inches, and 12 / (1/8) = 96. The tables count from 0
  // and menu items from 1, so entry 10 belongs to item 11, whose text is read below.
  EXPECT_DOUBLE_EQ(gUnitFactorTable[10], 96);  // 1/8" = 1'-0"
  EXPECT_DOUBLE_EQ(gUnitFactorAltTable[3], 120);
  // A point is 0.0254 / 72 metres. The comparison allows just a few units in the last place, so
  // the table must hold this rounded value and not the exact quotient.
  EXPECT_DOUBLE_EQ(gRenderOptionNumbers[9], 0.000352777778);  // points
  tb::Str255 text;
  tb::GetMenuItemText(arch, 11, &text);
  EXPECT_EQ(text.Str(), "1/8\" = 1'-0\"");
  EXPECT_EQ(gStandardOutputSizes[0].width, 320);
  EXPECT_EQ(gStandardOutputSizes[0].height, 240);
  EXPECT_EQ(gStandardOutputSizes[9].width, 3840);
  // The templates that name the option windows and the colour swatch get
  // the real classes.
  struct Case {
    const char* name;
    bool (*isReal)(fw::TObject*);
  };
  const Case cases[] = {
      {"TRenderOptionsWindow",
       [](fw::TObject* o) { return dynamic_cast<TRenderOptionsWindow*>(o) != nullptr; }},
      {"TExtrudeOptionsWindow",
       [](fw::TObject* o) { return dynamic_cast<TExtrudeOptionsWindow*>(o) != nullptr; }},
      {"TShowRGBColorView",
       [](fw::TObject* o) { return dynamic_cast<TShowRGBColorView*>(o) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::TObject* made = fw::NewObjectByClassName(c.name);
    ASSERT_NE(made, nullptr);
    // An object of some other class would also pass the null check, so the cast is what proves the
    // class.
    EXPECT_TRUE(c.isReal(made));
    made->Free();
  }
  // Both menus leave the bar before the resource file they came from is closed.
  tb::DeleteMenu(800);
  tb::DeleteMenu(113);
  tb::CloseResFile(ref);
}

// Without a drawing a new real field takes the default precision the units
// dialog stored, unless the default unit system shows fractions (its
// precision is then a fraction's); with none set the field keeps 16.
TEST_F(WindowUtilitiesTest, NewRealFieldsWithoutADrawingTakeTheUnitsDefaultDecimals) {
  ASSERT_EQ(fw::GetApplication(), nullptr);
  const PreferencesRecord saved = gPreferences;
  // New real fields ask this hook for their decimals. It is global, so it is cleared again at the
  // end of the test.
  SetDefaultRealDecimalsProc(&NewRealFieldDecimals);
  const struct {
    std::int32_t unitSystem;
    std::int16_t precision;
    // What the hook returns. Zero means no default, and the field then keeps its own 16, as the
    // last column shows.
    std::int16_t expected;
    std::int32_t fieldDecimals;
  } cases[] = {
      {4, 4, 4, 4},    // the defaults
      {1, 6, 6, 6},    // metres with six decimals
      {5, 3, 0, 16},   // feet and fractions
      {7, 2, 0, 16},   // inches and fractions
      {4, 0, 0, 16},   // no decimals set
      {2, -1, 0, 16},  // a damaged record
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.unitSystem << " " << c.precision);
    gPreferences.unitSystem = c.unitSystem;
    gPreferences.precision = c.precision;
    EXPECT_EQ(NewRealFieldDecimals(), c.expected);
    // Built after the preferences are set, because a field takes its default when it is created.
    TFormatRealNumberText field;
    EXPECT_EQ(field.GetDecimals(), c.fieldDecimals);
  }
  SetDefaultRealDecimalsProc(nullptr);
  gPreferences = saved;
}

TEST_F(WindowUtilitiesTest, AnActivatingClickMovesTheTargetUnlessTheTargetRefusesToLeave) {
  auto* window = new fw::TWindow();
  window->IWindow(tb::Rect{100, 100, 300, 400}, "Drawing", tb::documentProc, true);
  auto* a = new TargetView();
  a->IView(window, {20, 20}, {50, 50});
  auto* b = new TargetView();
  // Positions are given as vertical, then horizontal. This view covers 120 to 170 across and 20 to
  // 70 down, so the point 140 across and 40 down falls inside it.
  b->IView(window, {20, 120}, {50, 50});
  window->Open();
  tb::WindowPtr w = window->GetWMgrWindow();
  ASSERT_NE(w, nullptr);
  const tb::Rect c = tb::GetWindowContentRect(w);
  for (bool refuse : {true, false}) {
    SCOPED_TRACE(refuse);
    ASSERT_TRUE(fw::SetCurrentTarget(a));
    a->refuse = refuse;
    host_->MouseMove(c.left + 140, c.top + 40);  // over b
    tb::EventRecord ev;
    // Takes in the mouse move before activation. ActivateWindowOfHandle gets just the window, so
    // the position has to come from the event state.
    tb::GetNextEvent(tb::everyEvent, &ev);
    ActivateWindowOfHandle(w);
    EXPECT_EQ(fw::GetCurrentTarget(), refuse ? static_cast<fw::TEventHandler*>(a) : b);
    // If it went on refusing, this view would also block the later target changes in this test.
    a->refuse = false;
  }
  // Outside every target view nothing changes.
  ASSERT_TRUE(fw::SetCurrentTarget(a));
  // 5 across and 150 down lies in the content area but outside both views.
  host_->MouseMove(c.left + 5, c.top + 150);
  tb::EventRecord ev;
  tb::GetNextEvent(tb::everyEvent, &ev);
  ActivateWindowOfHandle(w);
  EXPECT_EQ(fw::GetCurrentTarget(), a);
  // Cleared before the window closes, so the target does not point into a closed window.
  fw::SetCurrentTarget(nullptr);
  window->Close();
}

TEST_F(WindowUtilitiesTest, ControlTreesDimAndViewTreesEnableWhole) {
  auto* root = new fw::TView();
  root->IView(nullptr, {0, 0}, {100, 100});
  auto* control = new fw::TView();
  control->IView(root, {0, 0}, {10, 10});
  // The signature marks the middle view as a control. The view inside it must still follow the
  // root, so the change has to reach past the control.
  control->SetSignature(fw::MakeID("cntl"));
  auto* inner = new fw::TView();
  inner->IView(control, {0, 0}, {5, 5});
  SetViewTreeEnabled(root, false);
  EXPECT_FALSE(root->IsViewEnabled());
  EXPECT_FALSE(inner->IsViewEnabled());
  SetViewTreeEnabled(root, true);
  EXPECT_TRUE(inner->IsViewEnabled());
  root->Free();
}

// A clipboard drawing with lists at fixed bounds, 10 pixels to the metre.
class FakeClipboard : public ClipboardDrawingSource {
 public:
  tb::Rect StoredPictureRect() const override { return tb::Rect{0, 0, 50, 60}; }
  bool HoldsElementLists() const override { return hasLists; }
  void AddListBoundsToRunningBounds() override {
    // Without bounds nothing is added, which is how the fake plays lists that are empty.
    if (bounds) AddToRunningBounds(*bounds);
  }
  double PixelsToWorld(double pixels) const override { return pixels / 10; }
  void SetWorldClip(const RealRect& c) override { clip = c; }
  tb::Rect WorldToScreenRect(const RealRect& r) const override {
    auto px = [](double v) { return static_cast<std::int16_t>(v * 10); };
    // The first coordinate runs down and the second across: 1, 2, 3, 5 becomes top 10, left 20,
    // bottom 30, right 50.
    return tb::Rect{px(r.minFirst), px(r.minSecond), px(r.maxFirst), px(r.maxSecond)};
  }
  bool ViewExists() const override { return true; }
  void Draw2DList() override {
    // The flag is read at the moment of drawing, and "!" marks a draw outside a recording. The
    // mark is added before the failure, so a failed draw still leaves a trace.
    drawn += PictureRecordingFlag ? "2" : "2!";
    if (fail2D) tb::Failure(tb::kMemFullErr);
  }
  void Draw3DList() override { drawn += PictureRecordingFlag ? "3" : "3!"; }
  bool hasLists = true;
  bool fail2D = false;
  std::optional<RealRect> bounds;
  // Stays empty until a clip is set, so a test can tell that no clip was asked for.
  std::optional<RealRect> clip;
  std::string drawn;
};

TEST_F(WindowUtilitiesTest, TheClipboardPictureCoversItsListsWithTheClipGrownByEightPixels) {
  FakeClipboard clipboard;
  // The source is a local object, so it must be unregistered before the test returns.
  SetClipboardDrawingSource(&clipboard);
  struct Case {
    const char* what;
    bool hasLists;
    std::optional<RealRect> bounds;
    tb::Rect expected;
  };
  const Case cases[] = {
      {"no lists: the stored picture", false, RealRect{1, 2, 3, 4}, tb::Rect{0, 0, 50, 60}},
      {"empty lists: the stored picture", true, std::nullopt, tb::Rect{0, 0, 50, 60}},
      {"the lists' bounds", true, RealRect{1, 2, 3, 5}, tb::Rect{10, 20, 30, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clipboard.hasLists = c.hasLists;
    clipboard.bounds = c.bounds;
    clipboard.clip.reset();
    const tb::Rect r = ClipboardViewRect();
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_EQ(r.right, c.expected.right);
    if (c.hasLists && c.bounds) {
      ASSERT_TRUE(clipboard.clip.has_value());
      // Eight pixels are 0.8 world units at this scale: 1 - 0.8 = 0.2 and 5 + 0.8 = 5.8. The
      // returned rectangle itself is not grown.
      EXPECT_DOUBLE_EQ(clipboard.clip->minFirst, 0.2);
      EXPECT_DOUBLE_EQ(clipboard.clip->maxSecond, 5.8);
    } else {
      EXPECT_FALSE(clipboard.clip.has_value());
    }
  }
  // Rendering draws the 2D list, then the 3D list, as a picture being recorded.
  RenderClipboardPicture();
  EXPECT_EQ(clipboard.drawn, "23");
  EXPECT_FALSE(PictureRecordingFlag);
  SetClipboardDrawingSource(nullptr);
  // With no source registered, the result is an empty rectangle.
  const tb::Rect none = ClipboardViewRect();
  EXPECT_TRUE(tb::EmptyRect(&none));
}

// A failure while the lists draw into the clipboard picture ends the
// recording: the screen does not go on drawing as a picture.
TEST_F(WindowUtilitiesTest, AFailedClipboardPictureLeavesTheRecordingFlagAsItWas) {
  FakeClipboard clipboard;
  clipboard.bounds = RealRect{1, 2, 3, 5};
  clipboard.fail2D = true;
  SetClipboardDrawingSource(&clipboard);
  // Both starting values are needed: code that just cleared the flag after a failure would pass
  // the first round and fail the second.
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "recording before" : "not recording before");
    PictureRecordingFlag = before;
    clipboard.drawn.clear();
    EXPECT_THROW(RenderClipboardPicture(), tb::FailureError);
    // The lone "2" shows that the flag was on during the 2D draw and that the 3D list was not
    // reached after the failure.
    EXPECT_EQ(clipboard.drawn, "2");
    EXPECT_EQ(PictureRecordingFlag, before);
  }
  // The second round ends with the flag on, so it is switched off for the tests that follow.
  PictureRecordingFlag = false;
  SetClipboardDrawingSource(nullptr);
}

}  // namespace
