// Controls: tracking with hysteresis, the events they send along the chain,
// dimmed controls, pop-up items and tabbing between fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/view_server.h"
#include "platform/host/keys.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

// A behaviour on the window that records the events reaching it.
class TEventRecorder : public TBehavior {
  ORB_FW_DECLARE_CLASS(TEventRecorder)
 public:
  void RespondToEvent(EventNumber n, TEventHandler* source, const tb::EventRecord* e) override {
    events.push_back({n, source});
    TBehavior::RespondToEvent(n, source, e);
  }
  std::vector<std::pair<EventNumber, TEventHandler*>> events;
};
ORB_FW_DEFINE_CLASS(TEventRecorder, TBehavior)

class ControlTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window_ = new TWindow();
    window_->IWindow(tb::Rect{100, 100, 300, 400}, "Controls", tb::movableDBoxProc, true);
    recorder_ = new TEventRecorder();
    window_->AddBehavior(recorder_);
    button_ = Add(new TButton(), {10, 10}, {24, 80});
    button_->SetHysteresis(5);
    check_ = Add(new TCheckBox(), {50, 10}, {18, 150});
    popup_ = Add(new TPopup(), {80, 10}, {22, 120});
    popup_->SetItems({"One", "Two", "Three"});
    first_ = Add(new TEditText(), {120, 10}, {24, 100});
    second_ = Add(new TEditText(), {150, 10}, {24, 100});
    window_->AddBehavior(new TViewTabber());
    window_->Open();
    Settle();
    origin_ = window_->GetLocation();
  }
  void TearDown() override {
    window_->Close();
    ViewsTest::TearDown();
  }
  template <class T>
  T* Add(T* view, VPoint at, VPoint size) {
    view->IView(window_, at, size);
    return view;
  }
  VPoint Screen(TView* v, VPoint inView) { return origin_ + v->GetOffsetInWindow() + inView; }

  TWindow* window_ = nullptr;
  TEventRecorder* recorder_ = nullptr;
  TButton* button_ = nullptr;
  TCheckBox* check_ = nullptr;
  TPopup* popup_ = nullptr;
  TEditText* first_ = nullptr;
  TEditText* second_ = nullptr;
  VPoint origin_;
};

TEST_F(ControlTest, ReleaseInsideOrWithinHysteresisSendsTheEventOutsideDoesNot) {
  const struct {
    const char* what;
    VPoint release;  // in the button's coordinates
    bool sent;
  } cases[] = {{"inside", {12, 40}, true},
               {"within the hysteresis", {27, 84}, true},
               {"outside", {40, 40}, false},
               {"left of it", {12, -8}, false}};
  for (const auto& c : cases) {
    recorder_->events.clear();
    const VPoint press = Screen(button_, {12, 40});
    const VPoint release = Screen(button_, c.release);
    host_->Drag(press.h, press.v, release.h, release.v);
    Settle();
    if (c.sent) {
      ASSERT_EQ(recorder_->events.size(), 1u) << c.what;
      EXPECT_EQ(recorder_->events[0].first, mButtonHit) << c.what;
      EXPECT_EQ(recorder_->events[0].second, button_) << c.what;
    } else {
      EXPECT_TRUE(recorder_->events.empty()) << c.what;
    }
    EXPECT_FALSE(button_->IsHilited()) << c.what;
  }
}

TEST_F(ControlTest, DimmedControlsTakeNoClicks) {
  check_->DimState(true, true);
  const VPoint p = Screen(check_, {9, 6});
  host_->Click(p.h, p.v);
  Settle();
  EXPECT_FALSE(check_->IsOn());
  EXPECT_TRUE(recorder_->events.empty());
  check_->DimState(false, true);
  host_->Click(p.h, p.v);
  Settle();
  EXPECT_TRUE(check_->IsOn());
  ASSERT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(recorder_->events[0].first, mCheckBoxHit);
}

TEST_F(ControlTest, PopupItemsByTextAndDisabledItemsCannotBeChosen) {
  EXPECT_TRUE(popup_->SetCurrentItemByText("Three", false));
  EXPECT_EQ(popup_->GetCurrentItem(), 3);
  EXPECT_FALSE(popup_->SetCurrentItemByText("Four", false));
  EXPECT_EQ(popup_->GetCurrentItem(), 3);
  popup_->EnableItem(1, false);
  const VPoint p = Screen(popup_, {11, 30});
  const VPoint item1 = Screen(popup_, {22 + 9, 30});
  host_->Drag(p.h, p.v, item1.h, item1.v);
  Settle();
  EXPECT_EQ(popup_->GetCurrentItem(), 3);
  EXPECT_TRUE(recorder_->events.empty());
  const VPoint item2 = Screen(popup_, {22 + kPopupRowHeight + 9, 30});
  host_->Drag(p.h, p.v, item2.h, item2.v);
  Settle();
  EXPECT_EQ(popup_->GetCurrentItem(), 2);
  ASSERT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(recorder_->events[0].first, mPopupHit);
}

// A click on the pop-up leaves its list open for a second click: on an item
// it chooses the item, elsewhere it closes the list with nothing chosen.
TEST_F(ControlTest, APopupOpenedByAClickTakesTheNextClick) {
  const VPoint p = Screen(popup_, {11, 30});
  const struct {
    const char* what;
    VPoint second;  // in the pop-up's coordinates
    std::int16_t chosen;
  } cases[] = {{"on the second item", {22 + kPopupRowHeight + 9, 30}, 2},
               {"outside the list", {11, 200}, 2},
               {"on the first item", {22 + 9, 30}, 1}};
  for (const auto& c : cases) {
    recorder_->events.clear();
    const VPoint second = Screen(popup_, c.second);
    host_->Click(p.h, p.v);
    host_->AdvanceTicks(60);
    host_->Click(second.h, second.v);
    Settle();
    EXPECT_EQ(popup_->GetCurrentItem(), c.chosen) << c.what;
    EXPECT_EQ(recorder_->events.empty(), c.second.h == 200) << c.what;
    EXPECT_FALSE(popup_->IsHilited()) << c.what;
  }
}

// In the list left open by a click (the current item highlighted), keys
// move the highlight: an item's first character (the next such item,
// wrapping; disabled items skipped) and the arrows; Return chooses the
// highlighted item, Escape closes the list.
TEST_F(ControlTest, AnOpenPopupListTakesKeys) {
  popup_->SetItems({"None", "2 x 2", "4 x 4", "Two", "Three"});
  popup_->EnableItem(4, false);
  const VPoint p = Screen(popup_, {11, 30});
  const struct {
    const char* what;
    std::vector<std::uint16_t> keys;  // host key codes; 0 types the text
    const char* text;
    std::int16_t chosen;  // 0: nothing chosen, the item stays 1
  } cases[] = {
      {"a digit and Return", {0, host::kVK_Return}, "4", 3},
      {"a letter and Return", {0, host::kVK_Return}, "n", 1},
      {"t skips the disabled Two", {0, host::kVK_Return}, "t", 5},
      {"down twice from the current item",
       {host::kVK_DownArrow, host::kVK_DownArrow, host::kVK_Return},
       "",
       3},
      {"down past the disabled item", {0, host::kVK_DownArrow, host::kVK_Return}, "4", 5},
      {"up at the first item stays",
       {host::kVK_DownArrow, host::kVK_UpArrow, host::kVK_Return},
       "",
       1},
      {"a digit and Escape", {0, host::kVK_Escape}, "2", 0},
      {"a character no item starts with keeps the highlight", {0, host::kVK_Return}, "x", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    popup_->SetCurrentItem(1, false);
    recorder_->events.clear();
    host_->Click(p.h, p.v);
    for (std::uint16_t key : c.keys) {
      if (key)
        host_->Key(key);
      else
        host_->TypeText(c.text);
    }
    Settle();
    EXPECT_EQ(popup_->GetCurrentItem(), c.chosen ? c.chosen : 1);
    EXPECT_EQ(recorder_->events.size(), c.chosen ? 1u : 0u);
    EXPECT_FALSE(popup_->IsHilited());
  }
}

// A list that its window would cut off opens through the installed
// presenter, below the pop-up; its answer is chosen as a release on the
// item would be. A list that fits opens in the window as before.
TEST_F(ControlTest, AListTheWindowWouldCutOffOpensThroughThePresenter) {
  TPopup* low = Add(new TPopup(), {170, 150}, {22, 120});
  low->SetItems({"Plain", "Bold", "Italic"});
  EXPECT_FALSE(low->ListFitsInWindow());
  EXPECT_TRUE(popup_->ListFitsInWindow());
  std::int16_t answer = 0;
  int asked = 0;
  VPoint at;
  SetPopupListPresenter([&](const TPopup& popup, tb::Point topLeft) {
    ++asked;
    EXPECT_EQ(&popup, low);
    at = VPoint{topLeft.v, topLeft.h};
    return answer;
  });
  const struct {
    const char* what;
    std::int16_t answer, current;
    bool sent;
  } cases[] = {
      {"Italic chosen", 3, 3, true}, {"nothing chosen", 0, 3, false}, {"Bold chosen", 2, 2, true}};
  const VPoint face = Screen(low, {11, 30});
  for (const auto& c : cases) {
    recorder_->events.clear();
    answer = c.answer;
    host_->Click(face.h, face.v);
    Settle();
    EXPECT_EQ(at, Screen(low, {22, 0})) << c.what;
    EXPECT_EQ(low->GetCurrentItem(), c.current) << c.what;
    ASSERT_EQ(recorder_->events.size(), c.sent ? 1u : 0u) << c.what;
    if (c.sent) {
      EXPECT_EQ(recorder_->events[0].first, mPopupHit) << c.what;
    }
    EXPECT_FALSE(low->IsHilited()) << c.what;
  }
  EXPECT_EQ(asked, 3);
  // The pop-up higher up keeps its list in the window.
  const VPoint p = Screen(popup_, {11, 30});
  const VPoint item2 = Screen(popup_, {22 + kPopupRowHeight + 9, 30});
  host_->Drag(p.h, p.v, item2.h, item2.v);
  Settle();
  SetPopupListPresenter(nullptr);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(popup_->GetCurrentItem(), 2);
}

TEST_F(ControlTest, TabMovesBetweenFieldsAndTypingGoesToTheTarget) {
  host_->Key(host::kVK_Tab);
  host_->TypeText("ab");
  host_->Key(host::kVK_Tab);
  host_->TypeText("cd");
  host_->Key(host::kVK_Tab, host::kModShift);
  host_->TypeText("x");
  Settle();
  EXPECT_EQ(first_->GetText(), "x");  // its text was selected again
  EXPECT_EQ(second_->GetText(), "cd");
  // Only the target field is being edited; its text view is the window's target.
  EXPECT_TRUE(first_->IsEditing());
  EXPECT_FALSE(second_->IsEditing());
  EXPECT_EQ(window_->GetTargetView(), first_->GetFloatingTextView());
}

TEST_F(ControlTest, SliderDragsToExactEndsAndSendsItsEvent) {
  auto* slider = Add(new AGASliderMA(), {10, 120}, {20, 151});  // a track of 140
  slider->SetLimits(-1000000, 1000000, false);
  const VPoint mid = Screen(slider, {10, 75});
  const VPoint right = Screen(slider, {10, 200});  // past the end
  const VPoint left = Screen(slider, {10, -50});
  host_->Drag(mid.h, mid.v, right.h, right.v);
  Settle();
  EXPECT_EQ(slider->GetValue(), 1000000);
  ASSERT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(recorder_->events[0].first, mControlHit);
  host_->Drag(mid.h, mid.v, left.h, left.v);
  Settle();
  EXPECT_EQ(slider->GetValue(), -1000000);
  host_->Click(mid.h, mid.v);
  Settle();
  EXPECT_EQ(slider->GetValue(), 0);  // the middle of the track
}

TEST_F(ViewsTest, PopupWithAMenuIdTakesItsItemsFromTheMenuLayer) {
  SetPopupMenuLoader([](std::int16_t id) {
    return id == 300 ? std::vector<std::string>{"Metres", "Inches"} : std::vector<std::string>{};
  });
  TemplateBytes fields;
  fields.Append(ControlFields()).U16(2).U16(300).U16(0);
  TView* v =
      CreateViewsFromBytes(Template(ViewRecord("TPopup", 0, 0, 0, 20, 100, fields)), nullptr);
  SetPopupMenuLoader(nullptr);
  auto* popup = dynamic_cast<TPopup*>(v);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuId(), 300);
  EXPECT_EQ(popup->CountItems(), 2);
  EXPECT_EQ(popup->GetCurrentItemText(), "Inches");
  v->Free();
}

// The program's own floating text view and a field that makes it.
class TMyTEView : public TDialogTEView {
  ORB_FW_DECLARE_CLASS(TMyTEView)
 public:
  void OnDeactivated() override { ++deactivations; }
  static inline int deactivations = 0;
};
ORB_FW_DEFINE_CLASS(TMyTEView, TDialogTEView)

class TMyField : public TEditText {
  ORB_FW_DECLARE_CLASS(TMyField)
 public:
  TDialogTEView* MakeFloatingTextView() override {
    auto* view = new TMyTEView();
    view->IDialogTEView(this);
    return view;
  }
  // Editing may not end while the text is "stay".
  std::int16_t ValidateBeforeLeaving() override { return GetText() == "stay" ? 1 : 0; }
};
ORB_FW_DEFINE_CLASS(TMyField, TEditText)

// The edit commands reach the field being edited through the target chain:
// Select All, Copy and Paste, and Paste keeps to a number field's digits.
TEST_F(ControlTest, EditCommandsWorkOnTheFieldBeingEdited) {
  auto* number = Add(new TNumberText(), {120, 150}, {24, 100});
  first_->SelectAll();
  host_->TypeText("abcdef");
  Settle();
  first_->SelectTextRange(3, 3);
  TEventHandler* target = window_->GetTargetView();
  ASSERT_EQ(target, first_->GetFloatingTextView());
  GetMenuCommandState().BeginPreparation();
  target->HandleSetupMenus();
  EXPECT_TRUE(GetMenuCommandState().IsCommandEnabled(cSelectAll));
  EXPECT_FALSE(GetMenuCommandState().IsCommandEnabled(cCopy)) << "nothing selected";
  target->HandleMenuCommand(cSelectAll);
  host_->TypeText("x1y2");
  Settle();
  EXPECT_EQ(first_->GetText(), "x1y2") << "typed over the whole text";
  target->HandleMenuCommand(cSelectAll);
  GetMenuCommandState().BeginPreparation();
  target->HandleSetupMenus();
  EXPECT_TRUE(GetMenuCommandState().IsCommandEnabled(cCopy));
  target->HandleMenuCommand(cCopy);
  number->SelectAll();
  TEventHandler* numberTarget = window_->GetTargetView();
  ASSERT_EQ(numberTarget, number->GetFloatingTextView());
  numberTarget->HandleMenuCommand(cPaste);
  EXPECT_EQ(number->GetText(), "12") << "only what the field takes";
}

// A masked field draws a bullet for each character, editing or not, and
// gives nothing to the clipboard.
TEST_F(ControlTest, AMaskedFieldShowsBulletsAndCopiesNothing) {
  auto* bullets = Add(new TEditText(), {120, 150}, {24, 100});
  bullets->SetText(std::string(6, static_cast<char>(0xA5)), false);
  second_->SetMasked(true);
  second_->SetText("secret", false);
  // The field's pixels, left to right and top to bottom.
  auto pixels = [&](TView* field) {
    window_->DrawNow();
    tb::PresentScreen();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 100; ++x) {
        const VPoint p = Screen(field, VPoint{y, x});
        out.push_back(host_->Screen().At(p.h, p.v) & 0xFFFFFF);
      }
    return out;
  };
  const std::vector<std::uint32_t> shown = pixels(second_);
  EXPECT_EQ(shown, pixels(bullets)) << "shown as bullets";
  EXPECT_GT(std::count(shown.begin(), shown.end(), 0u), 10) << "and they show";
  // While edited, with the whole text selected.
  second_->SelectAll();
  Settle();
  const std::vector<std::uint32_t> editing = pixels(second_);
  TEventHandler* target = window_->GetTargetView();
  ASSERT_EQ(target, second_->GetFloatingTextView());
  GetMenuCommandState().BeginPreparation();
  target->HandleSetupMenus();
  EXPECT_FALSE(GetMenuCommandState().IsCommandEnabled(cCopy));
  EXPECT_FALSE(GetMenuCommandState().IsCommandEnabled(cCut));
  EXPECT_TRUE(GetMenuCommandState().IsCommandEnabled(cSelectAll));
  target->HandleMenuCommand(cCut);
  EXPECT_EQ(second_->GetText(), "secret") << "a cut refused leaves the text";
  bullets->SelectAll();
  Settle();
  EXPECT_EQ(editing, pixels(bullets)) << "edited as bullets";
}

TEST_F(ControlTest, FieldsEditThroughTheirOwnFloatingViewWhichAsksTheFieldBeforeLeaving) {
  auto* mine = Add(new TMyField(), {120, 150}, {24, 100});
  TMyTEView::deactivations = 0;
  mine->SelectAll();
  ASSERT_NE(dynamic_cast<TMyTEView*>(mine->GetFloatingTextView()), nullptr);
  host_->TypeText("stay");
  Settle();
  EXPECT_FALSE(first_->StartEditing());  // refused: the text says stay
  EXPECT_TRUE(mine->IsEditing());
  EXPECT_FALSE(window_->RequestClose());
  mine->SelectAll();
  host_->TypeText("done");
  Settle();
  EXPECT_TRUE(first_->StartEditing());
  EXPECT_EQ(TMyTEView::deactivations, 1);
  EXPECT_FALSE(mine->IsEditing());
  EXPECT_EQ(mine->GetText(), "done");
}

}  // namespace
}  // namespace fw::testing
