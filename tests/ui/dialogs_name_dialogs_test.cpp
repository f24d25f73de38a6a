// The text-entry dialog (template 1005) and the list-deletion dialog
// (template 2865), answered by a modal loop that types and presses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs_fixture.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_strings.h"
#include "ui/dialogs/name_dialogs.h"

namespace ui_test {
namespace {

// Drives the text-entry and list-deletion dialogs without a user. Each test installs its own modal
// loop with SetModalDialogLoop and then calls the dialog function, which hands that loop its
// window; the loop has to be in place before the call. Inside it, items are found by identifier,
// changed and pressed, and what was seen goes into fixture members or captured locals. Those notes
// are checked after the dialog function returns, together with its result and the caller's text or
// name block. Expected titles and alert texts come from the string lists through StringItem, so
// the tests don't repeat the wording.
std::string StringItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

// Presses an item of the dialog; answers whether that ended it.
bool Press(fw::TWindow& window, fw::IDType item) {
  fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
  EXPECT_NE(behavior, nullptr);
  if (!behavior) return true;
  behavior->PressItem(item);
  // A press need not end the dialog: OK on a refused name leaves it open. The state is therefore
  // asked of the behavior after the press, not inferred from the item.
  return behavior->IsDismissed();
}

struct Typed {
  const char* text;
  fw::IDType item;
};

class NameDialogsTest : public DialogTest {
 protected:
  // Types and presses each step in turn; records after which the dialog
  // stayed open.
  void Answer(std::vector<Typed> steps) {
    // The steps are captured by value because the loop runs later, from inside AskTextDialog, when
    // the parameter of Answer no longer exists.
    SetModalDialogLoop([this, steps](fw::TWindow& window) -> fw::IDType {
      title = window.GetTitle();
      auto* field = dynamic_cast<fw::TEditText*>(window.FindSubviewById(fw::MakeID("EdTe")));
      EXPECT_NE(field, nullptr);
      if (!field) return fw::kCancelItem;
      // Read before the first SetText, so this is the text the dialog opened with.
      proposed = field->GetText();
      for (const Typed& step : steps) {
        field->SetText(step.text, false);
        const bool ended = Press(window, step.item);
        // One entry for each press made: an empty OK followed by Cancel gives {true, false}. Steps
        // after the one that ended the dialog are not carried out and leave no entry.
        stayed.push_back(!ended);
        if (ended) return fw::FindDialogBehavior(&window)->GetDismisser();
      }
      // The steps ran out with the dialog still open; the loop must answer something, and cancel
      // is that answer.
      return fw::kCancelItem;
    });
  }
  // The title and the proposed text are overwritten by each run, but `stayed` is only appended to,
  // so a test that runs two dialogs must check it before the second.
  std::string title, proposed;
  std::vector<bool> stayed;
};

// Travels to the validator as its untyped data pointer: `seen` gathers the texts offered, in
// order, and `accept` is the one text that passes.
struct Check {
  std::vector<std::string> seen;
  std::string accept;
};
bool Checker(const tb::Str255& text, void* data) {
  auto* check = static_cast<Check*>(data);
  check->seen.push_back(text.Str());
  return text.Str() == check->accept;
}

TEST_F(NameDialogsTest, AnEmptyNameIsRefusedWithItsMessageAndCancelKeepsTheText) {
  Answer({{"", fw::kOkItem}, {"", fw::kCancelItem}});
  tb::Str255 text("Plan");
  EXPECT_FALSE(AskTextDialog(2, 3, text, false, nullptr, nullptr));
  EXPECT_EQ(title, StringItem(161, 2));
  EXPECT_EQ(proposed, "Plan");
  EXPECT_EQ(stayed, (std::vector<bool>{true, false}));
  // Two presses with an empty field but one alert: OK raised it, while Cancel doesn't examine the
  // text.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], StringItem(162, 12));
  EXPECT_EQ(text.Str(), "Plan") << "cancel leaves the caller's text";
  // Allowed empty, the same press confirms.
  Answer({{"", fw::kOkItem}});
  EXPECT_TRUE(AskTextDialog(2, 3, text, true, nullptr, nullptr));
  EXPECT_EQ(text.Str(), "");
}

TEST_F(NameDialogsTest, AValidatorThatSaysNoKeepsTheDialogOpen) {
  Check check{{}, "Roof"};
  Answer({{"Wall", fw::kOkItem}, {"Roof", fw::kOkItem}});
  tb::Str255 text("Plan");
  EXPECT_TRUE(AskTextDialog(2, 3, text, false, &Checker, &check));
  // The validator is asked once for each OK and gets the typed text, not the "Plan" that the
  // caller passed in.
  EXPECT_EQ(check.seen, (std::vector<std::string>{"Wall", "Roof"}));
  EXPECT_EQ(stayed, (std::vector<bool>{true, false}));
  EXPECT_TRUE(alerts.empty()) << "the validator speaks for itself";
  EXPECT_EQ(text.Str(), "Roof");
  // Refused, then cancelled: nothing is copied back.
  Answer({{"Wall", fw::kOkItem}, {"Wall", fw::kCancelItem}});
  EXPECT_FALSE(AskTextDialog(2, 3, text, false, &Checker, &check));
  // The text came in as "Roof" from the accepted run, so "Wall" here would mean that the cancelled
  // field was copied back.
  EXPECT_EQ(text.Str(), "Roof");
}

// A refused name leaves the keyboard in the field with the name selected,
// wherever the alert left it: the next name typed replaces the refused one.
TEST_F(NameDialogsTest, ARefusedNameIsSelectedInItsFieldForTheNextOne) {
  // The two refusals take different routes: the dialog itself turns down the empty name, while
  // Checker turns down "Wall".
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty" : "refused by the validator");
    Check check{{}, "Roof"};
    std::vector<bool> editing;
    std::string selected;
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      auto* field = dynamic_cast<fw::TEditText*>(window.FindSubviewById(fw::MakeID("EdTe")));
      if (!field) return fw::kCancelItem;
      field->SetText(empty ? "" : "Wall", false);
      // The alert took the keyboard from the field.
      window.SetTarget(window.FindSubviewById(fw::MakeID("VW01")));
      Press(window, fw::kOkItem);
      // During editing the keyboard target is the floating text view, not the field, so the target
      // is compared with that view. A null pointer counts as not editing.
      fw::TView* floating = field->GetFloatingTextView();
      editing.push_back(floating && window.GetTargetView() == floating);
      return fw::kCancelItem;
    });
    tb::Str255 text("Plan");
    EXPECT_FALSE(AskTextDialog(2, 3, text, false, &Checker, &check));
    EXPECT_EQ(editing, (std::vector<bool>{true}));
  }
}

// ---- The list-deletion dialog ---------------------------------------------------------------

tb::Handle Block(const std::vector<std::string>& names) {
  // Lays the names end to end, each in a fixed entry of kNameEntrySize bytes with the length in
  // its first byte. The caller owns the handle and disposes of it.
  tb::Handle block = tb::NewHandleClear(std::int32_t(names.size()) * kNameEntrySize);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const tb::Str31 name(names[i]);
    std::memcpy(tb::Deref(block) + i * kNameEntrySize, name.bytes, kNameEntrySize);
  }
  return block;
}

// Reads the layout that Block writes, so the step of 32 must equal kNameEntrySize: the third name
// has its length at byte 64 and its characters from byte 65. The bytes are read as unsigned so
// that a length can't turn negative.
std::vector<std::string> Entries(tb::Handle block, std::int32_t count) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto* entry = reinterpret_cast<const std::uint8_t*>(tb::Deref(block)) + i * 32;
    out.emplace_back(reinterpret_cast<const char*>(entry + 1), entry[0]);
  }
  return out;
}

class ListPickerTest : public DialogTest {
 protected:
  // Selects each group of rows and presses 'Dele' for it, then `item`.
  void Answer(std::vector<std::vector<std::int32_t>> deletions, fw::IDType item) {
    SetModalDialogLoop([this, deletions, item](fw::TWindow& window) -> fw::IDType {
      auto* view = dynamic_cast<TDeleteListDView*>(window.FindSubviewById(fw::MakeID("VW02")));
      TDeleteTextListView* list = view ? view->GetList() : nullptr;
      auto* remove = dynamic_cast<fw::TControl*>(window.FindSubviewById(fw::MakeID("Dele")));
      EXPECT_TRUE(list && remove);
      if (!list || !remove) return fw::kCancelItem;
      title = window.GetTitle();
      // One fixture object serves several dialogs in the case table, so the lists are emptied for
      // each run.
      shown.clear();
      for (std::int32_t i = 1; i <= list->GetNumberOfRows(); ++i)
        shown.push_back(list->ItemTextAt(i));
      dimmedAtStart = remove->IsDimmed();
      // Row numbers refer to the list as it stands at that press. In the "twice" case, {1} removes
      // North, and row 4 of East, South, West, Top is then Top.
      for (const auto& rows : deletions) {
        for (std::int32_t row : rows) list->SelectCell(fw::GridCell{row, 1}, true, false);
        view->PrepareMenus();
        EXPECT_EQ(remove->IsDimmed(), rows.empty());
        // A press goes to the dialog view as the button's event.
        remove->DoEvent(fw::mButtonHit, nullptr);
        EXPECT_TRUE(remove->IsDimmed()) << "nothing is selected after a deletion";
      }
      left.clear();
      for (std::int32_t i = 1; i <= list->GetNumberOfRows(); ++i)
        left.push_back(list->ItemTextAt(i));
      EXPECT_TRUE(Press(window, item));
      return fw::FindDialogBehavior(&window)->GetDismisser();
    });
  }
  std::string title;
  std::vector<std::string> shown, left;
  bool dimmedAtStart = false;
};

TEST_F(ListPickerTest, DeletionsCompactTheBlockAndCancelGivesBackWhatCameIn) {
  const std::vector<std::string> five = {"North", "East", "South", "West", "Top"};
  struct Case {
    const char* what;
    std::vector<std::vector<std::int32_t>> deletions;
    fw::IDType item;
    bool confirmed;
    std::vector<std::string> left;   // in the list when the dialog ended
    std::vector<std::string> after;  // the caller's entries afterwards
  };
  // `left` and `after` differ only for the cancelled run: the list is down to three names, yet the
  // caller gets five back.
  const Case cases[] = {
      {"rows 2 and 4",
       {{2, 4}},
       fw::kOkItem,
       true,
       {"North", "South", "Top"},
       {"North", "South", "Top"}},
      {"twice",
       {{1}, {4}},
       fw::kOkItem,
       true,
       {"East", "South", "West"},
       {"East", "South", "West"}},
      {"a press with nothing selected", {{}}, fw::kOkItem, true, five, five},
      {"cancel after deletions", {{2, 4}}, fw::kCancelItem, false, {"North", "South", "Top"}, five},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle names = Block(five);
    std::vector<char> before(tb::Deref(names), tb::Deref(names) + tb::GetHandleSize(names));
    std::int16_t count = 5;
    Answer(c.deletions, c.item);
    EXPECT_EQ(RunListPickerDialog(5, names, count), c.confirmed);
    EXPECT_EQ(title, StringItem(164, 5));
    EXPECT_EQ(shown, five);
    EXPECT_TRUE(dimmedAtStart);
    EXPECT_EQ(left, c.left);
    // The count goes both ways: 5 on entry, the number of names kept on return, and 5 again after
    // a cancel.
    EXPECT_EQ(count, std::int16_t(c.after.size()));
    EXPECT_EQ(Entries(names, count), c.after);
    if (!c.confirmed) {
      EXPECT_EQ(std::memcmp(before.data(), tb::Deref(names), before.size()), 0)
          << "the block is as it came in, byte for byte";
    }
    tb::DisposeHandle(names);
  }
}

TEST_F(ListPickerTest, AnEmptyListShowsNothingAndGivesCountZero) {
  tb::Handle names = tb::NewHandleClear(0);
  std::int16_t count = 0;
  Answer({}, fw::kOkItem);
  EXPECT_TRUE(RunListPickerDialog(3, names, count));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(count, 0);
  tb::DisposeHandle(names);
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

// The screen point at the middle of a rectangle of a view.
tb::Point ScreenPointOf(fw::TView& view, const fw::VRect& r) {
  // Local coordinates are taken to the window and then, by adding the window's location, to the
  // screen. Points put the vertical part first.
  const fw::VPoint at =
      view.GetWindow()->GetLocation() +
      view.LocalToWindow(fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2});
  return tb::Point{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h)};
}

// As a user works the dialog: a click on a row brightens Remove at once,
// a click on Remove takes the row away and dims the button again, OK keeps
// what is left. No menu preparation runs in between.
TEST_F(DialogTest, TheListPickersRemoveButtonFollowsClicksInTheList) {
  tb::Handle names = Block({"North", "East", "South"});
  std::int16_t count = 3;
  std::vector<bool> dimmed;
  std::vector<std::string> left;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto* view = dynamic_cast<TDeleteListDView*>(window.FindSubviewById(fw::MakeID("VW02")));
    TDeleteTextListView* list = view ? view->GetList() : nullptr;
    auto* remove = dynamic_cast<fw::TControl*>(window.FindSubviewById(fw::MakeID("Dele")));
    EXPECT_TRUE(list && remove);
    if (!list || !remove) return fw::kCancelItem;
    // The clicks come through the host at screen positions, so the window must be open first;
    // tests that press items directly don't need this.
    window.Open();
    dimmed.push_back(remove->IsDimmed());
    const tb::Point row = ScreenPointOf(*list, list->GetCellRect(fw::GridCell{2, 1}));
    host_->Click(row.h, row.v);
    Settle();
    dimmed.push_back(remove->IsDimmed());
    const tb::Point button =
        ScreenPointOf(*remove, fw::VRect{0, 0, remove->GetSize().v, remove->GetSize().h});
    host_->AdvanceTicks(120);
    host_->Click(button.h, button.v);
    Settle();
    dimmed.push_back(remove->IsDimmed());
    for (std::int32_t i = 1; i <= list->GetNumberOfRows(); ++i) left.push_back(list->ItemTextAt(i));
    EXPECT_TRUE(Press(window, fw::kOkItem));
    return fw::FindDialogBehavior(&window)->GetDismisser();
  });
  EXPECT_TRUE(RunListPickerDialog(5, names, count));
  // The button was read at the start, after the click on row 2, and after the removal of East.
  EXPECT_EQ(dimmed, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(left, (std::vector<std::string>{"North", "South"}));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Entries(names, count), (std::vector<std::string>{"North", "South"}));
  tb::DisposeHandle(names);
}

}  // namespace
}  // namespace ui_test
