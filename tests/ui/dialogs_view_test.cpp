// The dialog view's item accessors and the modal runner.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "dialogs_fixture.h"
#include "platform/events/events.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/window.h"
#include "ui/dialogs/clusters.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/look/controls.h"

namespace ui_test {
namespace {

// Checks the dialog view's accessors, which reach items by identifier, and the runner that shows a
// dialog modally and counts it. The fixture builds one dialog with many kinds of item; the table
// tests write through one accessor and read back through another or from the item itself. The
// runner tests replace the modal loop with a lambda that answers at once. Number separators, the
// modal loop and the dialog count are shared beyond a single view, so tests set what they depend
// on, and the wrap test puts the count back. The identifier below belongs to no item of the
// fixture and exercises the accessors' path for an item that isn't found.
constexpr fw::IDType kMissing = fw::MakeID("none");

class DialogViewTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    view_ = MakeDialog();
    number_ = Add<TFormatNumberText>(view_, "Numb", 10, 10);
    // These limits are what turn the 250 of the first accessor case into 100.
    number_->SetLimits(1, 100);
    auto* radios = Add<TRadioCluster>(view_, "Radi", 40, 10, 90, 150);
    for (int i = 0; i < 3; ++i) {
      // An identifier is four characters, padded with blanks; the closing zero gives the array the
      // five bytes that the cast below expects. The loop yields "R1  ", "R2  " and "R3  ".
      const char id[5] = {'R', char('1' + i), ' ', ' ', 0};
      auto* radio = new fw::TRadio();
      // The vertical part comes first, so the buttons stand one below another at 10, 34 and 58.
      radio->IView(radios, fw::VPoint{10 + 24 * i, 8}, fw::VPoint{20, 120});
      radio->SetIdentifier(fw::MakeID(*reinterpret_cast<const char(*)[5]>(id)));
      radio->SetSignature(kRadioSignature);
    }
    Add<fw::TStaticText>(view_, "Stat", 140, 10);
    Add<T3DEditText>(view_, "Edit", 170, 10);
    auto* real = Add<TFormatRealNumberText>(view_, "Real", 200, 10);
    // The lower limit is why -2000 is read back as -1000.
    real->SetLimits(-1000, 1000);
    Add<TUUEditText>(view_, "Leng", 230, 10);
    Add<fw::TCheckBox>(view_, "Chek", 10, 200);
    auto* popup = Add<fw::TPopup>(view_, "Popu", 40, 200);
    popup->SetItems({"A", "B", "C"});
    auto* pictures = Add<TPictureCluster>(view_, "Pics", 80, 200, 60, 150);
    for (int i = 0; i < 3; ++i) {
      const char id[5] = {'P', char('1' + i), ' ', ' ', 0};
      auto* picture = new fw::TPicture();
      picture->IView(pictures, fw::VPoint{8, 8 + 40 * i}, fw::VPoint{32, 32});
      picture->SetIdentifier(fw::MakeID(*reinterpret_cast<const char(*)[5]>(id)));
      picture->SetSignature(kPictureSignature);
    }
    // The first picture is disabled: positions count the enabled ones.
    pictures->GetSubViews()[0]->ViewEnable(false, false);
    // Called last, when all the items are in the window.
    window_->FinishTemplateSetup();
  }
  TMyDialView* view_ = nullptr;
  TFormatNumberText* number_ = nullptr;
};

TEST_F(DialogViewTest, EveryAccessorReachesItsItemAndAMissingIdentifierChangesNothing) {
  // A point for decimals and a comma for grouping; expected texts such as "2.5 %" hold only with
  // this setting.
  tb::SetNumberSeparators({'.', ','});
  // Both functions take the identifier as a parameter, so one pair can run against the real item
  // and again against kMissing.
  struct Case {
    const char* what;
    fw::IDType id;
    std::function<void(TMyDialView&, fw::IDType)> set;
    std::function<std::string(TMyDialView&, fw::IDType)> get;
    std::string present;  // read back from the item that has the identifier
    std::string missing;  // read back from an identifier nobody has
  };
  auto text = [](TMyDialView& v, fw::IDType id) {
    tb::Str255 t;
    v.GetTextById(id, t);
    return t.Str();
  };
  // The cases share one view and run in order, so an earlier one can prepare a later one:
  // selecting radio 9 is expected to leave the 2 chosen just before. The pop-up has three items,
  // which is why 7 is read back as 3.
  const Case cases[] = {
      {"number clamped to its maximum", fw::MakeID("Numb"),
       [](TMyDialView& v, fw::IDType id) { v.SetNumberById(id, 250); },
       [](TMyDialView& v, fw::IDType id) { return std::to_string(v.GetNumberById(id)); }, "100",
       "0"},
      {"radio by position", fw::MakeID("Radi"),
       [](TMyDialView& v, fw::IDType id) { v.SelectRadioIndexById(id, 2); },
       [](TMyDialView& v, fw::IDType id) { return std::to_string(v.GetRadioIndexById(id)); }, "2",
       "0"},
      {"radio past the last leaves the one on", fw::MakeID("Radi"),
       [](TMyDialView& v, fw::IDType id) { v.SelectRadioIndexById(id, 9); },
       [](TMyDialView& v, fw::IDType id) { return std::to_string(v.GetRadioIndexById(id)); }, "2",
       "0"},
      {"static text", fw::MakeID("Stat"),
       [](TMyDialView& v, fw::IDType id) { v.SetTextById(id, tb::Str255("Plan")); }, text, "Plan",
       ""},
      {"field text", fw::MakeID("Edit"),
       [](TMyDialView& v, fw::IDType id) { v.SetFieldTextById(id, tb::Str255("Roof")); }, text,
       "Roof", ""},
      {"real with its decimals and suffix", fw::MakeID("Real"),
       [](TMyDialView& v, fw::IDType id) { v.SetFormatRealById(id, 2.5, tb::Str255(" %"), 1); },
       text, "2.5 %", ""},
      {"real read back", fw::MakeID("Real"),
       [](TMyDialView& v, fw::IDType id) { v.SetRealById(id, -2000, nullptr); },
       [](TMyDialView& v, fw::IDType id) { return std::to_string(v.GetRealById(id)); },
       "-1000.000000", "0.000000"},
      {"real as fixed text", fw::MakeID("Stat"),
       [](TMyDialView& v, fw::IDType id) { v.SetRealTextById(id, 3.14159, tb::Str255("m"), 2); },
       text, "3.14m", ""},
      {"check box", fw::MakeID("Chek"),
       [](TMyDialView& v, fw::IDType id) { v.SetCheckById(id, true); },
       [](TMyDialView& v, fw::IDType id) { return std::to_string(v.GetCheckById(id)); }, "1", "0"},
      {"framework pop-up's value", fw::MakeID("Popu"),
       [](TMyDialView& v, fw::IDType id) { v.SetControlValueById(id, 3); },
       [](TMyDialView& v, fw::IDType id) { return std::to_string(v.GetControlValueById(id)); }, "3",
       "0"},
      {"value clamped to the pop-up's items", fw::MakeID("Popu"),
       [](TMyDialView& v, fw::IDType id) { v.SetValueById(id, 7); },
       [](TMyDialView& v, fw::IDType id) { return std::to_string(v.GetValueById(id)); }, "3", "0"},
      {"a plain pop-up is no menu pop-up", fw::MakeID("Popu"),
       [](TMyDialView& v, fw::IDType id) { v.SetESPopupItemById(id, 1); },
       [](TMyDialView& v, fw::IDType id) { return std::to_string(v.GetESPopupItemById(id)); }, "0",
       "0"},
      {"picture among the enabled ones", fw::MakeID("Pics"),
       [](TMyDialView& v, fw::IDType id) { v.SelectPictureIndexById(id, 2); },
       [](TMyDialView& v, fw::IDType id) {
         // The position alone wouldn't show which picture was chosen, so the picture itself is
         // checked too. P1 is disabled, so P2 and P3 are positions 1 and 2, and choosing 2 gives
         // "2P3". Without a cluster only the "0" remains.
         auto* pictures = dynamic_cast<TPictureCluster*>(v.FindSubviewById(id));
         const fw::IDType current = pictures ? pictures->GetCurrentPicture() : 0;
         return std::to_string(v.GetPictureIndexById(id)) +
                (current == fw::MakeID("P3  ") ? "P3" : "");
       },
       "2P3", "0"},
      {"scaled real in millimetres", fw::MakeID("Real"),
       [](TMyDialView& v, fw::IDType id) { v.SetScaledRealById(id, 0.0125, nullptr, 3); },
       [](TMyDialView& v, fw::IDType id) {
         // Text and value are checked together: 0.0125 metres shows as 12.5 mm and reads back as
         // 0.0125. For the missing item the text is empty, which leaves the joining blank at the
         // front of the expected string.
         tb::Str255 t;
         v.GetTextById(id, t);
         return t.Str() + " " + std::to_string(v.GetScaledRealById(id, nullptr, 3));
       },
       "12.5 mm 0.012500", " 0.000000"},
      {"original text and its change", fw::MakeID("Edit"),
       [](TMyDialView& v, fw::IDType id) {
         // The original is recorded before the new text is set, so that the two differ when the
         // change is asked for.
         v.SetOriginalTextById(id, tb::Str255("Old"));
         v.SetTextById(id, tb::Str255("New"));
       },
       [](TMyDialView& v, fw::IDType id) {
         tb::Str255 t;
         const bool changed = v.GetTextAndChangedById(id, t);
         return t.Str() + (changed ? " changed" : "");
       },
       "New changed", ""},
      {"shown", fw::MakeID("Stat"),
       [](TMyDialView& v, fw::IDType id) { v.SetShownById(id, false); },
       [](TMyDialView& v, fw::IDType id) {
         // The null check lets the missing identifier read as an empty string, which the case
         // expects.
         fw::TView* item = v.FindSubviewById(id);
         return std::string(item && !item->IsShown() ? "hidden" : "");
       },
       "hidden", ""},
      {"dimmed", fw::MakeID("Chek"),
       [](TMyDialView& v, fw::IDType id) { v.SetDimmedById(id, true); },
       [](TMyDialView& v, fw::IDType id) {
         fw::TView* item = v.FindSubviewById(id);
         return std::string(item && item->IsDimmed() ? "dimmed" : "");
       },
       "dimmed", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(*view_, c.id);
    EXPECT_EQ(c.get(*view_, c.id), c.present);
    // The same setter now aims at an identifier without an item: it must do no harm, and the
    // getter must answer with its neutral value, 0 or an empty text.
    c.set(*view_, kMissing);
    EXPECT_EQ(c.get(*view_, kMissing), c.missing);
  }
  // These two getters have no row in the table; their results for a real item are checked in the
  // tests that follow.
  EXPECT_EQ(view_->GetSmallLengthTextById(kMissing, nullptr, 3), 0.0);
  EXPECT_EQ(view_->GetRealTextById(kMissing), 0.0);
}

TEST_F(DialogViewTest, RealTextDropsWhatIsNoNumber) {
  tb::SetNumberSeparators({',', '.'});
  struct Case {
    const char* text;
    double value;
  };
  // With a comma for decimals and a point for grouping, "1.234,5" is 1234.5, and the unit after
  // "12,5" is dropped. A text without digits, even a lone minus sign, counts as 0.
  const Case cases[] = {
      {"12,5 mm", 12.5}, {"-", 0.0}, {"", 0.0}, {"1.234,5", 1234.5}, {"mm", 0.0}, {"-3", -3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    view_->SetTextById(fw::MakeID("Stat"), tb::Str255(c.text));
    EXPECT_DOUBLE_EQ(view_->GetRealTextById(fw::MakeID("Stat")), c.value);
  }
}

TEST_F(DialogViewTest, SmallLengthsFollowTheUnitCodeOrTheLayout) {
  TLayOut* metric = new TLayOut();
  metric->unitSystem = 3;
  TLayOut* imperial = new TLayOut();
  imperial->unitSystem = 6;
  // A null layout leaves the choice of unit to the code; a given layout decides by its own
  // unitSystem, here 3 for millimetres and 6 for inches. The last two cases pass a code that
  // contradicts the layout to show which one wins.
  struct Case {
    const char* what;
    tb::NumberSeparators separators;
    double metres;
    const TLayOut* layout;
    std::int16_t code;
    const char* shown;
  };
  // Millimetres show one decimal and inches four: 0.0125 metres becomes 12.5 mm, and 0.0508001
  // metres becomes 2.0000 inches.
  const Case cases[] = {
      {"code 3: millimetres", {',', '.'}, 0.0125, nullptr, 3, "12,5 mm"},
      {"code 3 with a point", {'.', ','}, 0.0125, nullptr, 3, "12.5 mm"},
      {"code 0: inches", {'.', ','}, 0.02540005, nullptr, 0, "1.0000\""},
      {"a metric layout overrides the code", {'.', ','}, 0.002, metric, 0, "2.0 mm"},
      {"an imperial layout overrides the code", {'.', ','}, 0.0508001, imperial, 3, "2.0000\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::SetNumberSeparators(c.separators);
    view_->SetSmallLengthTextById(fw::MakeID("Stat"), c.metres, c.layout, c.code);
    tb::Str255 text;
    view_->GetTextById(fw::MakeID("Stat"), text);
    EXPECT_EQ(text.Str(), c.shown);
    // The tolerance fixes the size of the inch as well. Reading 1.0000 inch as 0.0254 metres would
    // be off by 0.00000005, fifty times more than is allowed, so the conversion has to use
    // 0.02540005.
    EXPECT_NEAR(view_->GetSmallLengthTextById(fw::MakeID("Stat"), c.layout, c.code), c.metres,
                1e-9);
  }
  metric->Free();
  imperial->Free();
}

TEST_F(DialogViewTest, EveryEventIsRecorded) {
  EXPECT_FALSE(view_->DialogEventSeen);
  auto* check = dynamic_cast<fw::TControl*>(view_->FindSubviewById(fw::MakeID("Chek")));
  // The event is given to the check box, not to the view, so the test also covers its way from the
  // control up to the dialog view.
  check->DoEvent(fw::mCheckBoxHit, nullptr);
  EXPECT_TRUE(view_->DialogEventSeen);
  EXPECT_EQ(view_->DialogEventSource, check);
  EXPECT_EQ(view_->DialogEventNumber, fw::mCheckBoxHit);
}

// ---- The modal runner ---------------------------------------------------------------------

TEST_F(DialogViewTest, TheCounterCountsEveryRunAndWrapsToZero) {
  SetModalDialogLoop([](fw::TWindow&) { return fw::kOkItem; });
  // Dialogs may have run earlier in the same process, so the count is compared with its value at
  // this point and not with zero.
  const std::uint32_t before = ModalDialogCount();
  EXPECT_EQ(ModalDialogCount(), before) << "nothing shown, nothing counted";
  EXPECT_EQ(RunModalDialogView(window_), fw::kOkItem);
  EXPECT_EQ(ModalDialogCount(), before + 1);
  // One run short of the largest value: the first run reaches 0x7FFFFFFF and the second wraps. The
  // counter's type is unsigned, but its range ends at the signed limit.
  SetModalDialogCount(0x7FFFFFFE);
  RunModalDialogView(window_);
  EXPECT_EQ(ModalDialogCount(), 0x7FFFFFFFu);
  RunModalDialogView(window_);
  EXPECT_EQ(ModalDialogCount(), 0u) << "after the largest signed value comes 0";
  SetModalDialogCount(before);
}

TEST_F(DialogViewTest, OnePendingMouseEventIsDroppedAfterTheDialog) {
  // The events are posted from inside the loop, so both are already waiting when the runner does
  // its work after the dialog.
  SetModalDialogLoop([](fw::TWindow&) {
    // The dismissing click's release, and a later press.
    tb::PostEvent(tb::mouseUp, 0);
    tb::PostEvent(tb::mouseDown, 0);
    return fw::kOkItem;
  });
  RunModalDialogView(window_);
  tb::EventRecord ev;
  // The release was first in the queue and is the one dropped, so the press comes out here. Had
  // the runner emptied the queue this call would fail; had it dropped nothing, the release would
  // come first.
  ASSERT_TRUE(tb::GetNextEvent(tb::mDownMask | tb::mUpMask, &ev));
  EXPECT_EQ(ev.what, tb::mouseDown);
  EXPECT_FALSE(tb::GetNextEvent(tb::mDownMask | tb::mUpMask, &ev));
}

TEST_F(DialogViewTest, MnemonicsGoToDefaultThenCancelThenViewOrderAndAltPressesThem) {
  fw::TDialogBehavior* behavior = fw::FindDialogBehavior(window_);
  ASSERT_NE(behavior, nullptr);
  struct Item {
    const char* id;
    const char* title;
    const char* marked;
  };
  // The rows are in view order, not in the order of assignment. "&Overwrite" reserves O, Open then
  // gets p and Cancel gets C; Copy finds C, o and p taken, since case makes no difference, and
  // falls back to y.
  const Item items[] = {
      {"Over", "&Overwrite", "&Overwrite"},  // marked by its author: stays, O is taken
      {"Copy", "Copy", "Cop&y"},             // C, o, p taken before it
      {"ok  ", "Open", "O&pen"},             // the default item comes first
      {"cncl", "Cancel", "&Cancel"},         // then the cancel item
      {"Nmbr", "42", "&42"},                 // digits count too
  };
  std::vector<fw::TButton*> buttons;
  int top = 10;
  for (const Item& item : items) {
    auto* b = new fw::TButton();
    b->IView(view_, fw::VPoint{top, 260}, fw::VPoint{22, 100});
    // The cast reads exactly five bytes, so each identifier in the table must have four
    // characters, padded with blanks where needed.
    b->SetIdentifier(fw::MakeID(*reinterpret_cast<const char(*)[5]>(item.id)));
    b->SetSignature(fw::MakeID("butn"));
    b->SetTitle(item.title, false);
    buttons.push_back(b);
    top += 26;
  }
  // Both roles must be set before the mnemonics are assigned, because the default and cancel
  // buttons choose their letters ahead of the others.
  behavior->SetDefaultItem(fw::MakeID("ok  "));
  behavior->SetCancelItem(fw::MakeID("cncl"));
  AssignDialogMnemonics(*window_);
  for (std::size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(items[i].id);
    EXPECT_EQ(buttons[i]->GetTitle(), items[i].marked);
  }
  // Alt+Y presses "Copy": its event reaches the dialog view.
  tb::EventRecord key{};
  key.what = tb::keyDown;
  key.message = 'y';
  // Alt reaches the window as the option modifier of the key event.
  key.modifiers = tb::optionKey;
  window_->HandleKeyEvent(key);
  EXPECT_EQ(view_->DialogEventSource, buttons[1]);
  // A dimmed control is not pressed.
  buttons[4]->DimState(true, false);
  // Cleared so that the "Copy" button left from the previous key can't be taken for a result. The
  // key event keeps its type and modifier; only the character changes.
  view_->DialogEventSource = nullptr;
  key.message = '4';
  window_->HandleKeyEvent(key);
  EXPECT_EQ(view_->DialogEventSource, nullptr);
}

TEST_F(DialogViewTest, AlertsRunThroughTheRunnerAndAreCounted) {
  // The real alert window, answered by the test's modal loop.
  InstallAlerts();
  // Without a presenter the alert goes through the modal runner, where the loop set next answers
  // it.
  SetAlertPresenter(nullptr);
  SetModalDialogLoop([](fw::TWindow&) -> fw::IDType { return fw::kOkItem; });
  const std::uint32_t before = ModalDialogCount();
  tb::Str255 message("The drawing was saved.");
  EXPECT_EQ(AlertOk(message), 1);
  EXPECT_EQ(ModalDialogCount(), before + 1);
}

// An alert shown early in start-up, before the dialog controls are
// registered, still runs through the runner and is counted.
class EarlyAlertTest : public UiTest {
 protected:
  void SetUp() override {
    // Only the UiTest set-up runs here, not that of DialogTest, so this fixture opens the resource
    // file itself.
    UiTest::SetUp();
    // The environment variable only decides which folder is used: if it is set, the path comes
    // from ResourceDirectory, otherwise from the build folder.
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    resources_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    // A fatal failure in SetUp keeps the test body from running without its resources.
    ASSERT_NE(resources_, tb::kNoResFile);
  }
  void TearDown() override {
    // The hook and the loop outlive a test unless they are removed, and the loop refers to a local
    // variable of the test body that is gone by now.
    tb::SetModalIdleHook(nullptr);
    SetModalDialogLoop(nullptr);
    tb::CloseResFile(resources_);
    UiTest::TearDown();
  }
  tb::ResFileRef resources_ = tb::kNoResFile;
};

TEST_F(EarlyAlertTest, AnAlertBeforeTheDialogControlsAreRegisteredIsCounted) {
  InstallAlerts();
  AlertPresenter old = SetAlertPresenter(nullptr);
  bool runnerLoop = false;
  SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
    runnerLoop = true;
    return fw::kOkItem;
  });
  // Should the framework's own loop run the alert, a Return dismisses it.
  tb::SetModalIdleHook([] { tb::PostEvent(tb::keyDown, '\r'); });
  const std::uint32_t before = ModalDialogCount();
  tb::Str255 message("The drawing was saved.");
  EXPECT_EQ(AlertOk(message), 1);
  // A Return through the framework's own loop could dismiss the alert as well, so the result alone
  // doesn't tell which loop ran; this flag does.
  EXPECT_TRUE(runnerLoop);
  EXPECT_EQ(ModalDialogCount(), before + 1);
  SetAlertPresenter(old);
}

}  // namespace
}  // namespace ui_test
