// The text-entry dialog and the list picker as the program shows them when
// no presenter is installed: built from their templates, answered through
// the dialog poser (or the real modal loop with queued keys).
#include "document/text_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "document_test_support.h"
#include "platform/events/events.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework/window_pictures.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/look_unit.h"

namespace {

// Runs the text-entry dialog and the list picker in real windows on a headless host and checks
// what the caller gets back. AnswerText and AnswerPicker only store a poser closure. The next
// AskTextDialog or RunListPickerDialog call runs it, and the closure records what the window shows
// in fixture members, types or selects, presses items and returns the item that ended the dialog.
// The answer therefore has to be set before the dialog is asked for, and a later answer replaces
// the earlier one.
const fw::IDType kField = fw::MakeID("EdTe");
const fw::IDType kPrompt = fw::MakeID("VW02");
const fw::IDType kList = fw::MakeID("VW08");
const fw::IDType kRemove = fw::MakeID("Dele");

// Expected titles, prompts and alerts are looked up by list and item number, so the tests do not
// depend on their wording.
std::string DialogStringItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

class TextDialogsTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(800, 600);
    // The dialogs' 3D-look and kit classes, as the program registers them.
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    // Alerts are recorded and answered with 1 at once, so a refused text does not leave the test
    // waiting for a click.
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
  }
  void TearDown() override {
    // The poser and the alert presenter may hold `this`, so both are taken out before the fixture
    // goes away. The windows then stop before the document base is torn down, the reverse of
    // SetUp.
    SetDialogPoser(nullptr);
    SetAlertPresenter(previousAlerts_);
    fw_test::StopHeadlessWindows();
    DocumentTest::TearDown();
  }

  // Shows the window on the screen and writes it as a PNG in the build folder.
  void Picture(fw::TWindow& window, const std::string& png) {
    window.Open();
    // The window's update and activate events draw it.
    EXPECT_TRUE(fw_test::SettleWindows(*host_));
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/" + png);
  }

  // Presses an item of the dialog; answers whether that ended it.
  static bool Press(fw::TWindow& window, fw::IDType item) {
    fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
    EXPECT_NE(behavior, nullptr);
    if (!behavior) return true;
    behavior->PressItem(item);
    // False means the press was handled but the dialog stayed open, so a caller can take its next
    // step in the same window.
    return behavior->IsDismissed();
  }

  // The text-entry dialog answered by a series of (typed text, item) steps;
  // `stillOpen` records after which presses the dialog stayed.
  void AnswerText(std::vector<std::pair<std::string, fw::IDType>> steps,
                  const std::string& png = {}) {
    stillOpen_.clear();
    // The steps and the file name are captured by copy because the closure runs after AnswerText
    // has returned.
    SetDialogPoser([this, steps, png](fw::TWindow& window) -> std::uint32_t {
      auto* field = dynamic_cast<fw::TEditText*>(window.FindSubviewById(kField));
      auto* prompt = dynamic_cast<fw::TStaticText*>(window.FindSubviewById(kPrompt));
      EXPECT_NE(field, nullptr);
      EXPECT_NE(prompt, nullptr);
      // EXPECT records a failure but does not leave the lambda, so a missing view ends the dialog
      // with Cancel here before it is dereferenced.
      if (!field || !prompt) return fw::kCancelItem;
      // The proposed text is read before the first step, since SetText overwrites the field.
      shownTitle_ = window.GetTitle();
      shownPrompt_ = prompt->GetText();
      shownText_ = field->GetText();
      if (!png.empty()) Picture(window, png);
      for (const auto& [text, item] : steps) {
        field->SetText(text, false);
        const bool ended = Press(window, item);
        stillOpen_.push_back(!ended);
        if (ended) return fw::FindDialogBehavior(&window)->GetDismisser();
      }
      // Reached when the steps run out with the dialog still open; Cancel then ends it.
      return fw::kCancelItem;
    });
  }

  host::HeadlessHost* host_ = nullptr;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts_;
  std::vector<bool> stillOpen_;
  std::string shownTitle_, shownPrompt_, shownText_;
};

TEST_F(TextDialogsTest, OkGivesTheTypedTextAndCancelKeepsTheProposedOne) {
  AnswerText({{"Front elevation", fw::kOkItem}}, "text_dialog.png");
  std::string text = "View 1";
  int checks = 0;
  auto check = [&](std::string_view) {
    ++checks;
    return true;
  };
  // The numbers 16 and 17 are items of string list 161: the title and the prompt.
  EXPECT_TRUE(AskTextDialog(16, 17, text, check));
  EXPECT_EQ(text, "Front elevation");
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(shownTitle_, DialogStringItem(161, 16));
  EXPECT_EQ(shownPrompt_, DialogStringItem(161, 17));
  EXPECT_EQ(shownText_, "View 1");
  EXPECT_EQ(stillOpen_, std::vector<bool>{false});

  // Cancel: the caller's text stays, the check never runs.
  AnswerText({{"Other", fw::kCancelItem}});
  EXPECT_FALSE(AskTextDialog(16, 17, text, check));
  EXPECT_EQ(text, "Front elevation");
  // The counter is shared by both calls, so it would be 2 if Cancel had run the check.
  EXPECT_EQ(checks, 1);
}

TEST_F(TextDialogsTest, ARefusedTextKeepsTheDialogOpenUntilAGoodOne) {
  std::vector<std::string> checked;
  auto check = [&](std::string_view typed) {
    checked.emplace_back(typed);
    return typed != "Taken";
  };
  // The check refuses "Taken", so the first OK leaves the window open and the second step types
  // into that same window. The recorded presses are therefore {true, false}.
  AnswerText({{"Taken", fw::kOkItem}, {"Free", fw::kOkItem}});
  std::string text = "Universe 1";
  EXPECT_TRUE(AskTextDialog(5, 6, text, check));
  EXPECT_EQ(text, "Free");
  EXPECT_EQ(checked, (std::vector<std::string>{"Taken", "Free"}));
  EXPECT_EQ(stillOpen_, (std::vector<bool>{true, false}));

  // Refused, then cancelled: nothing comes back.
  AnswerText({{"Taken", fw::kOkItem}, {"Taken", fw::kCancelItem}});
  EXPECT_FALSE(AskTextDialog(5, 6, text, check));
  // "Free" comes from the first call; the refused "Taken" never reached the caller's string.
  EXPECT_EQ(text, "Free");
  EXPECT_EQ(stillOpen_, (std::vector<bool>{true, false}));
}

TEST_F(TextDialogsTest, AnEmptyNameIsRefusedUnlessTheCallerAllowsIt) {
  int checks = 0;
  auto check = [&](std::string_view) {
    ++checks;
    return true;
  };
  AnswerText({{"", fw::kOkItem}, {"Plan", fw::kOkItem}});
  std::string text = "x";
  EXPECT_TRUE(AskTextDialog(3, 4, text, check));
  EXPECT_EQ(text, "Plan");
  EXPECT_EQ(stillOpen_, (std::vector<bool>{true, false}));
  // The refusal of an empty name shows item 12 of list 162, exactly once.
  EXPECT_EQ(alerts_, std::vector<std::string>{DialogStringItem(162, 12)});
  EXPECT_EQ(checks, 1);  // the check sees only the name

  // Cleared so that the last expectation speaks only of the call that allows an empty name.
  alerts_.clear();
  AnswerText({{"", fw::kOkItem}});
  EXPECT_TRUE(AskTextDialog(3, 4, text, check, /*allowEmpty=*/true));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(TextDialogsTest, WithoutAPoserTheModalLoopTakesTheKeys) {
  // The proposed name is selected: typing replaces it, Return confirms.
  host_->TypeText("Section A");
  host_->Key(host::kVK_Return);
  std::string text = "View 1";
  EXPECT_TRUE(AskTextDialog(16, 17, text, nullptr));
  EXPECT_EQ(text, "Section A");

  // Keys are queued before the call because AskTextDialog returns only once its modal loop has
  // ended.
  host_->TypeText("Section B");
  host_->Key(host::kVK_Escape);
  EXPECT_FALSE(AskTextDialog(16, 17, text, nullptr));
  EXPECT_EQ(text, "Section A");
}

TEST_F(TextDialogsTest, AnInstalledPresenterAnswersInsteadOfTheDialog) {
  SetDialogPoser([](fw::TWindow&) -> std::uint32_t {
    ADD_FAILURE() << "the dialog was shown";
    return fw::kCancelItem;
  });
  TextDialogPresenter previous =
      SetTextDialogPresenter([](const TextDialogRequest& request, std::string& text) {
        // The request carries the title already looked up as text, not its item number.
        text = request.title;
        return true;
      });
  std::string text;
  EXPECT_TRUE(AskTextDialog(12, 13, text, nullptr));
  // TearDown does not reset this presenter, so the test puts the previous one back itself.
  SetTextDialogPresenter(std::move(previous));
  EXPECT_EQ(text, DialogStringItem(161, 12));
}

// ---- The list picker ------------------------------------------------------------------------

class ListPickerTest : public TextDialogsTest {
 protected:
  // The picker answered by selecting `rows` (from 1), pressing Remove, then
  // `item`.
  void AnswerPicker(std::vector<std::int32_t> rows, fw::IDType item, const std::string& png = {}) {
    SetDialogPoser([this, rows, item, png](fw::TWindow& window) -> std::uint32_t {
      auto* view = dynamic_cast<TDeleteListDView*>(window.FindSubviewById(fw::MakeID("VW02")));
      auto* list = dynamic_cast<TDeleteTextListView*>(window.FindSubviewById(kList));
      auto* remove = dynamic_cast<fw::TControl*>(window.FindSubviewById(kRemove));
      EXPECT_TRUE(view && list && remove);
      if (!view || !list || !remove) return fw::kCancelItem;
      shownTitle_ = window.GetTitle();
      shown_.clear();
      for (std::int32_t i = 1; i <= list->GetNumberOfRows(); ++i)
        shown_.push_back(list->ItemTextAt(i));
      removeDimmedBefore_ = remove->IsDimmed();
      // Selections must add up: with rows 2 and 4, both have to be chosen when Remove is pressed.
      for (std::int32_t row : rows) list->SelectCell(fw::GridCell{row, 1}, true, false);
      // The poser stands in for the modal loop, so PrepareMenus is called by hand before the state
      // of Remove is read again.
      view->PrepareMenus();
      removeDimmedAfter_ = remove->IsDimmed();
      if (!png.empty()) Picture(window, png);
      // With no row chosen Remove stays dimmed, so it is pressed only when there is a selection,
      // and it must not end the dialog.
      if (!rows.empty()) {
        EXPECT_FALSE(Press(window, kRemove));
      }
      // Read between Remove and the final item, so it shows the dialog's own list before OK or
      // Cancel decides what the caller gets.
      left_.clear();
      for (std::int32_t i = 1; i <= list->GetNumberOfRows(); ++i)
        left_.push_back(list->ItemTextAt(i));
      EXPECT_TRUE(Press(window, item));
      return fw::FindDialogBehavior(&window)->GetDismisser();
    });
  }
  std::vector<std::string> Block(tb::Handle names, std::int32_t count) {
    std::vector<std::string> out;
    // Block entries count from 0, while the rows of the list view count from 1.
    for (std::int32_t i = 0; i < count; ++i) out.push_back(NameBlockEntry(names, i));
    return out;
  }

  std::vector<std::string> shown_, left_;
  bool removeDimmedBefore_ = false;
  bool removeDimmedAfter_ = false;
};

TEST_F(ListPickerTest, OkRemovesTheChosenNamesAndCancelKeepsThemAll) {
  const std::vector<std::string> five = {"North", "East", "South", "West", "Top"};
  struct Case {
    std::vector<std::int32_t> rows;
    fw::IDType item;
    bool confirmed;
    std::vector<std::string> after;
  };
  // Removing rows 2 and 4 takes out East and West, leaving three names in their old order.
  // Choosing nothing and pressing OK still confirms, with all five kept.
  const Case cases[] = {
      {{2, 4}, fw::kOkItem, true, {"North", "South", "Top"}},
      {{1, 2, 3, 4, 5}, fw::kOkItem, true, {}},
      {{}, fw::kOkItem, true, five},
      {{2, 4}, fw::kCancelItem, false, five},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.rows));
    // Each case gets its own block and count, since a confirmed removal changes them for the
    // caller.
    tb::Handle names = MakeNameBlock(five);
    std::int32_t count = 5;
    AnswerPicker(c.rows, c.item);
    EXPECT_EQ(RunListPickerDialog(5, names, count), c.confirmed);
    EXPECT_EQ(shownTitle_, DialogStringItem(164, 5));
    EXPECT_EQ(shown_, five);
    EXPECT_TRUE(removeDimmedBefore_);
    EXPECT_EQ(removeDimmedAfter_, c.rows.empty());
    EXPECT_EQ(count, std::int32_t(c.after.size()));
    EXPECT_EQ(Block(names, count), c.after);
    if (c.item == fw::kCancelItem) {
      // Removed in the dialog, but Cancel gave nothing back.
      EXPECT_EQ(left_.size(), five.size() - c.rows.size());
    }
    tb::DisposeHandle(names);
  }
}

TEST_F(ListPickerTest, AnEmptyListShowsNothingAndGivesNoNamesBack) {
  tb::Handle names = MakeNameBlock({});
  std::int32_t count = 0;
  AnswerPicker({}, fw::kOkItem);
  // OK on an empty list counts as confirmed; the result does not depend on a name being present.
  EXPECT_TRUE(RunListPickerDialog(3, names, count));
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(count, 0);
  tb::DisposeHandle(names);
}

TEST_F(ListPickerTest, ThePickerOnTheScreen) {
  // More names than the list shows: the list scrolls.
  std::vector<std::string> names = {"Plan", "Front elevation", "Side elevation", "Roof detail"};
  // Four names and sixteen sections make 20 rows.
  for (int i = 1; i <= 16; ++i) names.push_back("Section " + std::to_string(i));
  tb::Handle block = MakeNameBlock(names);
  std::int32_t count = std::int32_t(names.size());
  AnswerPicker({2, 3}, fw::kCancelItem, "list_picker_dialog.png");
  EXPECT_FALSE(RunListPickerDialog(5, block, count));
  EXPECT_EQ(count, std::int32_t(names.size()));
  // All 20 names are compared, including those scrolled out of sight, because the poser walks the
  // rows by GetNumberOfRows.
  EXPECT_EQ(shown_, names);
  tb::DisposeHandle(block);
}

}  // namespace
