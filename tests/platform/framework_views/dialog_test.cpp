// A dialog made from a template, run modally with injected input: entry
// validation keeps it open, Return confirms, Escape cancels; the values are
// read back by identifier.
#include <gtest/gtest.h>

#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/handler_behavior.h"
#include "platform/framework/view_server.h"
#include "platform/host/keys.h"
#include "platform/windows/theme.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

TemplateBytes Fields(std::initializer_list<TemplateBytes> parts) {
  TemplateBytes t;
  for (const TemplateBytes& p : parts) t.Append(p);
  return t;
}

TemplateBytes Label(int top, int left, const std::string& text) {
  return ViewRecord("TStaticText", kNoIdentifier, top, left, top + 18, left + 110,
                    Fields({ControlFields(), TemplateBytes().U16(0).PStr(text)}));
}

std::vector<std::uint8_t> SettingsDialog() {
  TemplateBytes edit = Fields({ControlFields(), TemplateBytes().U16(31).U16(0).PStr("Plan")});
  TemplateBytes number =
      Fields({ControlFields(), TemplateBytes().U16(6).U16(0).PStr("10").U32(10).U32(1).U32(100)});
  TemplateBytes popup =
      Fields({ControlFields(),
              TemplateBytes().U16(2).U16(0).U16(3).PStr("Small").PStr("Medium").PStr("Large")});
  auto radio = [](std::uint32_t id, int top, bool on, const std::string& title) {
    return ViewRecord("TRadio", id, top, 10, top + 18, 140,
                      Fields({ControlFields(), TemplateBytes().U8(on).PStr(title)}));
  };
  auto button = [](std::uint32_t id, int left, int flags, const std::string& title) {
    return ViewRecord("TButton", id, 200, left, 224, left + 80,
                      Fields({ControlFields(), TemplateBytes().U8(flags).PStr(title)}));
  };
  TemplateBytes dialogView = ViewRecord(
      "TDialogView", Code("VW01"), 0, 0, 240, 340,
      TemplateBytes().U32(Code("ok  ")).U32(Code("cncl")),
      {Label(12, 10, "Name:"), ViewRecord("TEditText", Code("name"), 10, 130, 34, 320, edit),
       Label(46, 10, "Count (1-100):"),
       ViewRecord("TNumberText", Code("numb"), 44, 130, 68, 200, number),
       ViewRecord("TCheckBox", Code("blac"), 80, 10, 98, 200,
                  Fields({ControlFields(), TemplateBytes().U8(0).PStr("Black background")})),
       ViewRecord(
           "TCluster", Code("unit"), 106, 10, 180, 170,
           Fields({ControlFields(), TemplateBytes().PStr("Units")}),
           {radio(Code("metr"), 22, true, "Metres"), radio(Code("inch"), 44, false, "Inches")}),
       ViewRecord("TPopup", Code("size"), 120, 190, 142, 320, popup),
       button(Code("cncl"), 150, 2, "Cancel"), button(Code("ok  "), 240, 2, "OK")},
      Code("dlog"));
  return Template(ViewRecord("TWindow", kNoIdentifier, 100, 100, 340, 440,
                             WindowFields("Settings", 5, 8 | 16), {dialogView}));
}

class DialogTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window_ = dynamic_cast<TWindow*>(CreateViewsFromBytes(SettingsDialog(), nullptr));
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_) window_->Close();
    ViewsTest::TearDown();
  }
  template <class T>
  T* Item(const char (&id)[5]) {
    return dynamic_cast<T*>(window_->FindSubviewById(MakeID(id)));
  }
  // The screen point at the centre of a view.
  VPoint Centre(TView* view) {
    const VPoint at = window_->GetLocation() + view->GetOffsetInWindow();
    return at + VPoint{view->GetSize().v / 2, view->GetSize().h / 2};
  }
  void ClickOn(TView* view) {
    const VPoint p = Centre(view);
    host_->Click(p.h, p.v);
  }

  TWindow* window_ = nullptr;
  RecordingFailureReporter alerts_;
  ScopedFailureReporter scoped_{&alerts_};
};

TEST_F(DialogTest, BuildsEveryItemWithItsTemplateValues) {
  EXPECT_EQ(window_->GetTitle(), "Settings");
  TView* dialog = window_->FindSubviewById(MakeID("VW01"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetSignature(), MakeID("dlog"));
  EXPECT_EQ(Item<TEditText>("name")->GetText(), "Plan");
  EXPECT_EQ(Item<TNumberText>("numb")->GetValue(), 10);
  EXPECT_FALSE(Item<TCheckBox>("blac")->IsOn());
  EXPECT_EQ(Item<TCluster>("unit")->GetCurrentIdentifier(), MakeID("metr"));
  EXPECT_EQ(Item<TPopup>("size")->GetCurrentItemText(), "Medium");
  EXPECT_TRUE(Item<TButton>("ok  ")->IsDefault());
  EXPECT_FALSE(Item<TButton>("cncl")->IsDefault());
  // The first field is being edited: its floating text view is the target.
  ASSERT_TRUE(Item<TEditText>("name")->IsEditing());
  EXPECT_EQ(window_->GetTargetView(), Item<TEditText>("name")->GetFloatingTextView());
}

TEST_F(DialogTest, OutOfRangeNumberShowsTheAlertAndKeepsTheDialogThenOkConfirms) {
  window_->Open();
  Settle();
  // Tab to the number field (its text is selected), type 150, click OK.
  host_->Key(host::kVK_Tab);
  host_->TypeText("150");
  ClickOn(Item<TView>("ok  "));
  EXPECT_EQ(PoseModally(window_), kNoIdentifier);
  ASSERT_EQ(alerts_.reports.size(), 1u);
  EXPECT_EQ(alerts_.reports[0].message, kValueTooLarge);
  EXPECT_NE(alerts_.reports[0].detail.find("between 1 and 100"), std::string::npos);
  EXPECT_TRUE(window_->IsWindowShown());
  ASSERT_TRUE(Item<TEditText>("numb")->IsEditing());
  EXPECT_EQ(window_->GetTargetView(), Item<TEditText>("numb")->GetFloatingTextView());
  EXPECT_FALSE(Item<TEditText>("name")->IsEditing());

  // The field's text is selected again: 50 replaces it. Change the other
  // items by clicks, then Return.
  host_->TypeText("50");
  ClickOn(Item<TView>("blac"));
  ClickOn(Item<TView>("inch"));
  const VPoint popup = Centre(Item<TView>("size"));
  host_->Drag(popup.h, popup.v, popup.h, popup.v + 11 + 2 * kPopupRowHeight + 9);
  host_->Key(host::kVK_Return);
  EXPECT_EQ(PoseModally(window_), kOkItem);
  Settle();
  Snapshot("framework_dialog.png");
  EXPECT_EQ(alerts_.reports.size(), 1u);
  EXPECT_EQ(Item<TNumberText>("numb")->GetValue(), 50);
  EXPECT_EQ(Item<TEditText>("name")->GetText(), "Plan");
  EXPECT_TRUE(Item<TCheckBox>("blac")->IsOn());
  EXPECT_EQ(Item<TCluster>("unit")->GetCurrentIdentifier(), MakeID("inch"));
  EXPECT_FALSE(Item<TRadio>("metr")->IsOn());
  EXPECT_EQ(Item<TPopup>("size")->GetCurrentItemText(), "Large");
}

// An activate event for another window, queued before the dialog opened (as
// when an alert closes over a palette just before the dialog comes up), leaves
// the dialog active and its field taking the keys.
TEST_F(DialogTest, AnActivationQueuedForAnotherWindowLeavesTheFieldTheKeys) {
  TWindow* other = dynamic_cast<TWindow*>(CreateViewsFromBytes(SettingsDialog(), nullptr));
  ASSERT_NE(other, nullptr);
  other->Open();
  window_->Open();
  Item<TEditText>("name")->SelectAll();
  tb::EventRecord activate{};
  activate.what = tb::activateEvt;
  activate.message = other->GetWMgrWindow()->id;
  activate.modifiers = tb::activeFlag;
  tb::PostEventRecord(activate);
  host_->TypeText("Site");
  host_->Key(host::kVK_Return);
  EXPECT_EQ(PoseModally(window_), kOkItem);
  EXPECT_EQ(Item<TEditText>("name")->GetText(), "Site");
  other->Close();
}

TEST_F(DialogTest, EscapeCancelsWithoutValidating) {
  Item<TNumberText>("numb")->SetText("abc", false);
  window_->Open();
  host_->Key(host::kVK_Escape);
  EXPECT_EQ(PoseModally(window_), kCancelItem);
  EXPECT_TRUE(alerts_.reports.empty());
}

TEST_F(DialogTest, FloatingLayerIsOffWhileModalAndTheDismissingClickIsDropped) {
  bool floatingDuringAlert = true;
  SetValidationAlert(
      [&](TEditText&, std::int16_t) { floatingDuringAlert = tb::SetFloatingLayerEnabled(false); });
  Item<TNumberText>("numb")->SetText("0", false);
  window_->Open();
  host_->Key(host::kVK_Return);
  EXPECT_EQ(PoseModally(window_), kNoIdentifier);
  SetValidationAlert(nullptr);
  EXPECT_FALSE(floatingDuringAlert);
  EXPECT_TRUE(tb::SetFloatingLayerEnabled(true));  // restored afterwards
  // A click on OK: its press ends the dialog inside the loop; a second press
  // that was already waiting is dropped with the dialog.
  Item<TNumberText>("numb")->SetText("5", false);
  ClickOn(Item<TView>("ok  "));
  const VPoint p = Centre(Item<TView>("cncl"));
  host_->MouseDown(p.h, p.v);
  EXPECT_EQ(PoseModally(window_), kOkItem);
  tb::EventRecord ev;
  EXPECT_FALSE(tb::GetNextEvent(tb::mDownMask, &ev));
}

TEST_F(DialogTest, NumberFieldValidationCodes) {
  TNumberText* number = Item<TNumberText>("numb");
  const struct {
    const char* text;
    std::int16_t code;
  } cases[] = {{"", kValueEmpty},      {"  ", kValueEmpty},     {"0", kValueTooSmall},
               {"-5", kValueTooSmall}, {"101", kValueTooLarge}, {"99999999999", kValueTooLarge},
               {"1", kValidValue},     {"100", kValidValue},    {" 42 ", kValidValue},
               {"4x", kNotANumber},    {"-", kNotANumber},      {"1.5", kNotANumber}};
  for (const auto& c : cases) {
    number->SetText(c.text, false);
    EXPECT_EQ(number->Validate(), c.code) << "'" << c.text << "'";
  }
}

TEST_F(DialogTest, NumberFieldRefusesLettersAndExtraCharacters) {
  window_->Open();
  Item<TNumberText>("numb")->SelectAll();
  host_->TypeText("1a2b3c4567");  // letters refused; six characters at most
  Settle();
  EXPECT_EQ(Item<TNumberText>("numb")->GetText(), "123456");
}

// A key whose handler closes the dialog's window (its own window, or the
// window as its target) while the dialog is posed: the loop ends as a
// cancel, and the window, only hidden, stays for whoever posed it to free.
TEST_F(DialogTest, AKeyWhoseHandlerClosesTheWindowEndsTheDialogAsACancel) {
  for (const std::uint8_t action : {std::uint8_t(1), std::uint8_t(2)}) {
    SCOPED_TRACE(int(action));
    window_->Open();
    Settle();
    TEventHandler* keys = window_->GetTarget();
    ASSERT_NE(keys, nullptr);
    auto* closer = new THandlerBehavior();
    HandlerEntry entry;
    entry.eventKind = kHandlerKeyDown;
    entry.action = action;  // close the view; close the window
    entry.targetKind = 9;   // the owner's window
    entry.anyKey = 1;
    closer->AddEntry(entry);
    keys->AddBehavior(closer);
    host_->TypeText("q");
    EXPECT_EQ(PoseModally(window_), MakeID("cncl"));
    EXPECT_FALSE(window_->IsWindowShown());
    window_->Close();
    window_ = dynamic_cast<TWindow*>(CreateViewsFromBytes(SettingsDialog(), nullptr));
    ASSERT_NE(window_, nullptr);
  }
}

TEST_F(DialogTest, WindowWithoutDialogBehaviourCannotBePosed) {
  auto* plain = new TWindow();
  plain->IWindow(tb::Rect{50, 50, 150, 250}, "Plain", tb::movableDBoxProc, false);
  try {
    PoseModally(plain);
    ADD_FAILURE() << "no failure";
  } catch (const tb::FailureError& e) {
    EXPECT_EQ(e.code(), tb::kUnknownClassErr);
    EXPECT_EQ(e.detail(), "TDialogBehavior");
  }
  plain->Close();
}

}  // namespace
}  // namespace fw::testing

namespace fw::testing {
namespace {

// A second dialog over one whose field is being edited takes the target:
// the field's editing ends and its floating text view goes. Neither the
// first window nor the scope that gives the target back may keep that view:
// the first window takes the target again.
TEST_F(DialogTest, ADialogOverAnEditedFieldLeavesNoTargetBehindThatIsGone) {
  window_->Open();
  Settle();
  ASSERT_TRUE(Item<TEditText>("name")->IsEditing());
  ASSERT_NE(GetCurrentTarget(), nullptr);
  {
    auto* second = dynamic_cast<TWindow*>(CreateViewsFromBytes(SettingsDialog(), nullptr));
    ASSERT_NE(second, nullptr);
    DialogScope scope{second, GetCurrentTarget()};
    second->Open();
    Settle();
    ASSERT_TRUE(second->SetTarget(nullptr));
    EXPECT_FALSE(Item<TEditText>("name")->IsEditing());
    EXPECT_EQ(window_->GetTargetView(), nullptr);
  }
  // The front window takes the target again, as its activation would.
  EXPECT_EQ(GetCurrentTarget(), window_->GetTarget());
  EXPECT_NE(GetCurrentTarget(), nullptr);
  // The first dialog still takes keys and ends with Escape.
  window_->Activate(true);
  host_->Key(host::kVK_Escape);
  EXPECT_EQ(PoseModally(window_), MakeID("cncl"));
}

}  // namespace
}  // namespace fw::testing
