// The alert as a window on a headless screen: made from its view template,
// laid out for the message, dismissed by Return, Escape or a click.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/alerts.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/failure_handling.h"
#include "platform/host/keys.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/rescomp/compiler.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace {

using fw::MakeID;

// The order matches the button numbers: index b here belongs to titles[b] in a request and to
// button b + 1 in an answer.
const fw::IDType kButtons[3] = {MakeID("But1"), MakeID("But2"), MakeID("But3")};

// Gives each test the application's resource file, which holds the alert's view template, and a
// modal runner that really poses the window. The runner, the idle hook and the failure reporter
// outlive a test, so TearDown resets all three.
class AlertWindowTest : public fw::testing::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    // A fatal failure here skips the test body, but TearDown still runs; ref_ then holds
    // kNoResFile and there is nothing to close.
    ASSERT_NE(ref_, tb::kNoResFile);
    // The core has no dialog layer: the framework's own modal loop stands
    // in for its runner.
    previousRunner_ = SetAlertModalRunner([](fw::TWindow* w) { return fw::PoseModally(w); });
  }
  void TearDown() override {
    SetAlertModalRunner(previousRunner_);
    tb::SetModalIdleHook(nullptr);
    // A test may have closed the file itself and set ref_ to kNoResFile, so it is closed here only
    // if still open.
    if (ref_ != tb::kNoResFile) tb::CloseResFile(ref_);
    fw::SetFailureReporter(nullptr);
    ViewsTest::TearDown();
  }
  // The window for a request, released at the end of the test.
  fw::TWindow* Make(const AlertRequest& request) {
    fw::TWindow* w = MakeAlertWindow(request);
    // EXPECT rather than ASSERT, because ASSERT cannot leave a function that returns a value.
    // Callers therefore check for null themselves before using the window.
    EXPECT_NE(w, nullptr);
    return w;
  }
  // The id is four characters plus the terminating zero, hence the array of 5. The result is null
  // when the view is absent or is not a button.
  static fw::TButton* Button(fw::TWindow* w, const char (&id)[5]) {
    return dynamic_cast<fw::TButton*>(w->FindSubviewById(MakeID(id)));
  }
  static TAlertText* Text(fw::TWindow* w) {
    return dynamic_cast<TAlertText*>(w->FindSubviewById(MakeID("ThTe")));
  }
  tb::ResFileRef ref_ = tb::kNoResFile;
  AlertModalRunner previousRunner_ = nullptr;
};

// An empty title hides its button, and a default or cancel number that matches no button leaves
// that item without an identifier.
TEST_F(AlertWindowTest, TitlesShowTheirButtonsAndTheItemsAreSet) {
  struct Case {
    const char* titles[3];
    std::int16_t defaultButton, cancelButton;
    fw::IDType defaultItem, cancelItem;
  };
  // In the last row all three buttons are shown, so 7 and -1 fail only because they lie outside 1
  // to 3. In the first row, 0 is the way to ask for no cancel button.
  const Case cases[] = {
      {{"OK", "", ""}, 1, 0, MakeID("But1"), fw::kNoIdentifier},
      {{"Yes", "No", ""}, 1, 2, MakeID("But1"), MakeID("But2")},
      {{"Yes", "No", "Cancel"}, 1, 3, MakeID("But1"), MakeID("But3")},
      {{"A", "B", "C"}, 7, -1, fw::kNoIdentifier, fw::kNoIdentifier},  // no such buttons
  };
  for (const Case& c : cases) {
    AlertRequest r{
        "message", {c.titles[0], c.titles[1], c.titles[2]}, c.defaultButton, c.cancelButton};
    fw::TWindow* w = Make(r);
    ASSERT_NE(w, nullptr);
    for (int b = 0; b < 3; ++b) {
      auto* button = dynamic_cast<fw::TButton*>(w->FindSubviewById(kButtons[b]));
      ASSERT_NE(button, nullptr);
      // One flag decides all three states: a button without a title is not just invisible but also
      // disabled and dimmed.
      const bool shown = *c.titles[b] != '\0';
      EXPECT_EQ(button->IsShown(), shown) << b + 1;
      EXPECT_EQ(button->IsViewEnabled(), shown) << b + 1;
      EXPECT_EQ(button->IsDimmed(), !shown) << b + 1;
      if (shown) {
        EXPECT_EQ(button->GetTitle(), c.titles[b]);
      }
    }
    fw::TDialogBehavior* behavior = fw::FindDialogBehavior(w);
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->GetDefaultItem(), c.defaultItem);
    EXPECT_EQ(behavior->GetCancelItem(), c.cancelItem);
    EXPECT_EQ(Text(w)->GetText(), "message");
    w->CloseAndRelease();
  }
}

// The short message sets the baseline: it fits, so the template's sizes stay as they are. The long
// one is then measured against those numbers.
TEST_F(AlertWindowTest, ALongMessageGrowsTheTextAndWindowAndMovesTheButtonsDown) {
  AlertRequest shortOne{"Nothing is selected.", {"OK", "", ""}, 1, 0};
  fw::TWindow* w = Make(shortOne);
  ASSERT_NE(w, nullptr);
  const fw::VPoint windowSize = w->GetSize();
  const fw::VPoint textSize = Text(w)->GetSize();
  const fw::VPoint buttonAt = Button(w, "But1")->GetLocation();
  EXPECT_EQ(windowSize, (fw::VPoint{130, 400}));  // the template's sizes
  EXPECT_EQ(textSize, (fw::VPoint{48, 360}));
  EXPECT_EQ(buttonAt, (fw::VPoint{90, 300}));
  w->CloseAndRelease();

  // The phrase has 14 characters, so the loop stops after 18 rounds with 252, which a tb::Str255
  // could still hold.
  std::string words;
  while (words.size() < 240) words += "drawing layer ";
  AlertRequest longOne{words, {"Yes", "No", "Cancel"}, 1, 3};
  w = Make(longOne);
  ASSERT_NE(w, nullptr);
  // The growth is measured, not fixed, since it depends on how the font wraps the words. The
  // window, the buttons and the enclosing view must all follow by this same amount.
  const int grow = Text(w)->GetSize().v - textSize.v;
  EXPECT_GT(grow, 0);
  // The width has to stay, so the extra text can only go into more lines.
  EXPECT_EQ(Text(w)->GetSize().h, textSize.h);
  EXPECT_EQ(w->GetSize().v, windowSize.v + grow);
  for (fw::IDType id : kButtons)
    EXPECT_EQ(w->FindSubviewById(id)->GetLocation().v, buttonAt.v + grow) << id;
  // The view around the text must grow with the window, or it would end above the buttons that
  // moved down.
  EXPECT_EQ(Text(w)->GetSuperView()->GetSize().v, windowSize.v + grow);
  w->Open();
  Settle();
  Snapshot("core_alert_long_message.png");
  // The message is drawn: dark pixels in the text's area.
  const fw::VPoint origin = w->GetLocation() + Text(w)->GetOffsetInWindow();
  int dark = 0;
  // Text coordinates are local, so each pixel is read at the window's place plus the text's offset
  // in it. Asking for more than 100 dark pixels keeps a few stray ones from passing for a message.
  for (int y = 0; y < Text(w)->GetSize().v; ++y)
    for (int x = 0; x < Text(w)->GetSize().h; ++x)
      if ((Pixel(origin.h + x, origin.v + y) & 0xFF) < 0x40) ++dark;
  EXPECT_GT(dark, 100);
  w->CloseAndRelease();
}

TEST_F(AlertWindowTest, ReturnEscapeAndClicksDismissWithTheButtonNumber) {
  using Form = std::int16_t (*)(tb::Str255&);
  struct Case {
    const char* name;
    Form form;
    std::uint16_t key;
    std::int16_t answer;
  };
  // The answer is the button's position, not its meaning: Return gives 1 in the swapped form too,
  // where the titles have changed places. With OK alone, Escape also ends the alert and answers 1.
  const Case cases[] = {
      {"OK, Return", AlertOk, host::kVK_Return, 1},
      {"OK, Escape has no cancel button", AlertOk, host::kVK_Escape, 1},
      {"Yes/No, Return", AlertTwoButtons, host::kVK_Return, 1},
      {"Yes/No, Escape", AlertTwoButtons, host::kVK_Escape, 2},
      {"No/Yes, Return", AlertTwoButtonsSwapped, host::kVK_Return, 1},
      {"three, Escape", AlertThreeButtons, host::kVK_Escape, 3},
  };
  for (const Case& c : cases) {
    // The key is queued before the call, because the form runs its modal loop and returns only
    // once the alert is dismissed.
    host_->Key(c.key);
    // Made anew for each case, as the forms take the message by reference and may change it.
    tb::Str255 message("Save the changes?");
    EXPECT_EQ(c.form(message), c.answer) << c.name;
    EXPECT_EQ(tb::FrontWindow(), nullptr) << c.name << ": the alert is gone";
  }

  // A click on the middle button.
  AlertRequest r{"Which one?", {"Yes", "No", "Cancel"}, 1, 3};
  fw::TWindow* w = Make(r);
  ASSERT_NE(w, nullptr);
  w->Open();
  Settle();
  Snapshot("core_alert_three_buttons.png");
  fw::TButton* middle = Button(w, "But2");
  const fw::VPoint at = w->GetLocation() + middle->GetOffsetInWindow();
  // The click is also queued ahead of the loop, in the middle of the button. The window is opened
  // and settled first so that its position on the screen is final.
  host_->Click(at.h + middle->GetSize().h / 2, at.v + middle->GetSize().v / 2);
  // The modal loop answers with the identifier of the view that was hit; turning it into a number
  // from 1 to 3 is left to the alert forms.
  EXPECT_EQ(fw::PoseModally(w), MakeID("But2"));
  w->CloseAndRelease();
}

TEST_F(AlertWindowTest, WhatItCannotShowTheAlertFailsToTheCallerAndTheReportIsKept) {
  struct Case {
    const char* name;
    bool withTemplate;
    bool withRunner;
    tb::OSErr code;
  };
  // The order matters: the second case closes the resource file for the rest of the test, so a
  // case that needs the template must come before it.
  const Case cases[] = {
      // An alert never runs outside the runner, which keeps the dialog count.
      {"no modal runner", true, false, tb::kParamErr},
      {"no template", false, true, tb::kResNotFound},
  };
  // Should a modal loop run the alert after all, a Return dismisses it.
  tb::SetModalIdleHook([] { tb::PostEvent(tb::keyDown, '\r'); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.withTemplate && ref_ != tb::kNoResFile) {
      tb::CloseResFile(ref_);
      ref_ = tb::kNoResFile;
    }
    // Setting null is also the way to fetch the current runner. It is put straight back for the
    // case that wants one, and in any case at the end of the round.
    const AlertModalRunner runner = SetAlertModalRunner(nullptr);
    if (c.withRunner) SetAlertModalRunner(runner);
    tb::Str255 message("m");
    try {
      AlertOk(message);
      ADD_FAILURE() << "no failure";
    } catch (const tb::FailureError& failure) {
      EXPECT_EQ(failure.code(), c.code) << failure.what();
    }
    // A failed alert must not leave a window behind on the screen.
    EXPECT_EQ(tb::FrontWindow(), nullptr);
    // As the error alert, the failure to show itself goes to the standard
    // error stream instead of escaping the handler.
    InstallAlerts();
    // The installed reporter tries to show an alert, which fails for the same reason as above. The
    // detail "a.obx" must then turn up in the captured text, so the original failure is not lost.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(fw::ReportFailure(tb::FailureError(-43, 0, "a.obx")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("a.obx"), std::string::npos);
    fw::SetFailureReporter(nullptr);
    SetAlertModalRunner(runner);
  }
}

// The platform's own alert by its resource number: the item hit is
// answered and the window that was in front is in front again afterwards.
TEST_F(AlertWindowTest, AToolboxAlertByIdAnswersItsItemAndGivesTheFrontBack) {
  const std::string folder = ORB_BUILD_DIR "/tests/core";
  rescomp::Compiler compiler;
  // The alert and its item list are compiled from source text, so the test needs no prepared file.
  // OK comes first and is item 1, Cancel is item 2. The strings are padded to even length: "OK"
  // takes 3 bytes with its length byte and is filled to 4.
  compiler.AddSource(R"(
resource 'ALRT' 300 {
  rect 100 150 220 490
  i16 300
  u16 0x5555
}
resource 'DITL' 300 {
  i16 1
  u32 0
  rect 82 250 104 325
  u8 4
  pstring "OK"
  align 2
  u32 0
  rect 82 165 104 240
  u8 4
  pstring "Cancel"
  align 2
}
)",
                     "alert.rdef", folder);
  const auto bytes = tb::BuildResourceFile(compiler.resources());
  const std::string path = folder + "/toolbox_alert.rsrc";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // OpenResFile reads the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const tb::ResFileRef alerts = tb::OpenResFile(path);
  ASSERT_NE(alerts, tb::kNoResFile);
  const tb::Rect r{60, 60, 300, 400};
  tb::WindowPtr document =
      tb::NewCWindow(nullptr, &r, "Plan", true, tb::documentProc, tb::kInFront, true, 0);
  ASSERT_EQ(tb::FrontWindow(), document);
  // Two rounds with different items show that the answer comes from the filter and is not a
  // constant.
  for (std::int16_t press : {1, 2}) {
    int calls = 0;
    const std::int16_t hit =
        ToolboxAlertById(300, [&](tb::DialogPtr, tb::EventRecord*, std::int16_t* item) {
          EXPECT_NE(tb::FrontWindow(), document);  // the alert is in front
          *item = press;
          // True ends the alert with the item just stored; this already happens on the first call,
          // so no event is needed.
          return ++calls >= 1;
        });
    EXPECT_EQ(hit, press);
    EXPECT_EQ(tb::FrontWindow(), document);
  }
  tb::DisposeWindow(document);
  tb::CloseResFile(alerts);
  std::filesystem::remove(path);
}

}  // namespace
