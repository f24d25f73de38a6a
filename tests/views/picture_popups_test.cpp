// The press-and-hold picture pop-up and the deferred check-box update.
#include "views/picture_popups.h"
#include "document/element_kind.h"
#include "document/extrude_options_window.h"
#include "platform/events/events.h"
#include "platform/framework/dialog.h"
#include "tests/platform/framework/window_pictures.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/popup_controls.h"
#include "views_test_support.h"

namespace views_test {
namespace {

// A picture pop-up that counts its menus instead of tracking one.
class TCountingPictPopUp : public TESPopUpMDEF_Pict_Cntrl {
 public:
  int menus = 0;
  void OpenMenu() override { ++menus; }
};

class PicturePopUpsTest : public ViewsTest {
 protected:
  TCountingPictPopUp& PopUp() {
    window_ = new fw::TWindow();
    window_->IView(nullptr, {100, 100}, {60, 120});
    auto* p = new TCountingPictPopUp();
    p->IView(window_, {10, 10}, {24, 24});
    return *p;
  }
  void TearDown() override {
    if (window_) window_->Free();
    window_ = nullptr;
    ViewsTest::TearDown();
  }
  fw::TWindow* window_ = nullptr;
};

// A quick release inside sends the control's event and opens no menu; a
// release outside does nothing; a move of 3 pixels, Control at the press or
// the double-click interval open the menu at the first move.
TEST_F(PicturePopUpsTest, PressAndHoldOpensTheMenuAQuickClickSendsTheEvent) {
  struct Case {
    const char* what;
    int moveBy;
    std::uint16_t modifiers;
    std::uint32_t held;
    fw::VPoint release;
    int menus, events;
  };
  const std::uint32_t interval = tb::GetDblTime();
  const Case cases[] = {
      {"quick click inside", 0, 0, 0, {12, 12}, 0, 1},
      {"released outside", 0, 0, 0, {12, 40}, 0, 0},
      {"moved 2 px", 2, 0, 0, {12, 12}, 0, 1},
      {"moved 3 px", 3, 0, 0, {12, 12}, 1, 0},
      {"Control", 0, 0x1000, 0, {12, 12}, 1, 0},
      {"held the interval", 0, 0, interval, {12, 12}, 1, 0},
      {"held just short", 0, 0, interval - 1, {12, 12}, 0, 1},
  };
  for (const Case& c : cases) {
    TCountingPictPopUp& p = PopUp();
    p.pressModifiers = c.modifiers;
    const fw::VPoint at{12, 12};
    p.FollowMouse(0, at, at);
    host_->AdvanceTicks(c.held);
    p.FollowMouse(1, at, fw::VPoint{at.v, at.h + c.moveBy});
    p.FollowMouse(1, at, fw::VPoint{at.v, at.h + c.moveBy});
    p.FollowMouse(2, at, c.release);
    EXPECT_EQ(p.menus, c.menus) << c.what;
    EXPECT_EQ(p.buttonPresses, c.events) << c.what;
    window_->Free();
    window_ = nullptr;
  }
}

// A menu pop-up that counts the times its menu pops up.
class TCountingMenuPopUp : public TESPopUpMDEFMCntrl {
 public:
  int menus = 0;
  void PopUpMenu() override { ++menus; }
};

// The menu pops up for a press held and for a quick click whose release is
// already waiting: its tracking takes the release and keeps it open.
TEST_F(PicturePopUpsTest, AClickOnAMenuPopUpOpensItsMenu) {
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released);
    window_ = new fw::TWindow();
    window_->IView(nullptr, {100, 100}, {60, 120});
    auto* p = new TCountingMenuPopUp();
    p->IView(window_, {10, 10}, {20, 80});
    host_->MouseDown(125, 115);
    if (released) host_->MouseUp(125, 115);
    tb::EventRecord press{};
    press.what = tb::mouseDown;
    press.where = tb::Point{115, 125};
    p->DoMouseCommand(fw::VPoint{15, 15}, press);
    EXPECT_EQ(p->menus, 1);
    if (!released) host_->MouseUp(125, 115);
    tb::FlushEvents(tb::everyEvent, 0);
    window_->Free();
    window_ = nullptr;
  }
}

// An update without a check box does nothing; one with a check box sets it
// after the event; the updates of a window that closes first are dropped
// and write to nothing (run under ASan).
TEST_F(PicturePopUpsTest, CheckBoxUpdatesRunAfterTheEventAndSurviveAClosedWindow) {
  TUpdateCheckBoxComm empty;
  empty.state = 1;
  empty.PerformAction();

  window_ = new fw::TWindow();
  window_->IView(nullptr, {100, 100}, {60, 120});
  auto* box = new fw::TCheckBox();
  box->IView(window_, {10, 10}, {18, 80});
  PostCheckBoxUpdate(box, true);
  EXPECT_EQ(box->GetValue(), 0);  // not before the event ends
  app_.PerformQueuedCommands();
  EXPECT_EQ(box->GetValue(), 1);
  // Already in that state: nothing changes.
  PostCheckBoxUpdate(box, true);
  app_.PerformQueuedCommands();
  EXPECT_EQ(box->GetValue(), 1);

  PostCheckBoxUpdate(box, false);
  DropCheckBoxCommandsOf(window_);
  window_->Free();
  window_ = nullptr;
  app_.PerformQueuedCommands();  // writes to no freed control
}

// The 3D construction options window shows its flags in its check boxes
// through posted updates: a click on 'Sides' toggles the window's flag, and
// once the event is over the check box shows the flag whatever its own
// state became meanwhile. An update still waiting when the window closes
// touches nothing (run under ASan).
TEST_F(PicturePopUpsTest, TheConstructionOptionsCheckBoxesShowTheFlagsAfterTheEvent) {
  TMainDocument& d = NewDocument();
  d.toolHandler->sideFlags[0] = 1;
  bool queued = false, shown = false;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto& w = dynamic_cast<TExtrudeOptionsWindow&>(window);
    auto* box = dynamic_cast<fw::TControl*>(window.FindSubviewById(fw::MakeID("Side")));
    EXPECT_NE(box, nullptr);
    if (!box) return fw::kCancelItem;
    const tb::EventRecord click{};
    box->MouseReleased(fw::VPoint{5, 5}, click);
    EXPECT_EQ(w.sideFlag, 0);
    queued = app_.QueuedCommandCount() > 0;
    box->SetValue(1, false);  // the control's own state, out of step
    app_.PerformQueuedCommands();
    shown = box->GetValue() == 0;
    box->MouseReleased(fw::VPoint{5, 5}, click);  // left waiting
    return fw_test::PressItem(window, fw::kOkItem);
  });
  EXPECT_TRUE(RunExtrudeOptionsDialog(d, 1));
  SetModalDialogLoop(nullptr);
  EXPECT_TRUE(queued) << "the update is posted";
  EXPECT_TRUE(shown) << "the check box shows the window's flag";
  EXPECT_EQ(d.toolHandler->sideFlags[0], 1) << "two clicks";
  app_.PerformQueuedCommands();
}

}  // namespace
}  // namespace views_test
