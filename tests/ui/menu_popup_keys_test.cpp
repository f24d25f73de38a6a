// A menu object popped up: the cell tracked by the mouse point and by the
// arrow keys, Return, Escape, and the sub-menus of its cells.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "menu_test_support.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_tracking.h"
#include "ui/menus/menu_object.h"

namespace {

using ui_test::MenuTest;

// Base command given to Init: cell n stands for kFirstCommand + n - 1, so cell 2 gives 501.
constexpr std::int16_t kFirstCommand = 500;

// A row of 24-pixel cells whose states the test gives; sub-menus asked for
// are recorded.
class TableMenu : public TMenuCObj {
 public:
  explicit TableMenu(std::vector<std::int16_t> states) : states_(std::move(states)) {}
  // Cells count from 1. An index outside the table, cell 0 included, reads as state 0, so an empty
  // state list is never indexed.
  std::int16_t CellMark(std::int16_t index) const override {
    return index >= 1 && index <= static_cast<std::int16_t>(states_.size())
               ? states_[static_cast<std::size_t>(index - 1)]
               : 0;
  }
  // Stands in for the lookup of a real sub-menu, so the tests need no template for it. The
  // returned object is on the heap and no pointer to it is kept here, so releasing it falls to the
  // caller. Its first cell starts 15 pixels right of the given rectangle: a right edge of 92 gives
  // a cell from 107 to 131.
  TMenuCObj* NewSubMenu(std::int16_t number, const tb::Rect& rect) override {
    subMenusAsked.push_back(number);
    auto* sub = new TableMenu({0, 0});
    // Commands from 900 stay apart from the parent's, which start at 500, so a choice made in the
    // sub-menu cannot pass for one of the parent's cells.
    sub->Init(2, 2, 0, 900,
              tb::Rect{rect.top, static_cast<std::int16_t>(rect.right + 15),
                       static_cast<std::int16_t>(rect.top + 24),
                       static_cast<std::int16_t>(rect.right + 39)});
    sub->UpdateCellStates();
    return sub;
  }
  // Numbers in the order asked, repeats kept, so a comparison with the whole list also catches a
  // second request.
  std::vector<std::int16_t> subMenusAsked;

 private:
  std::vector<std::int16_t> states_;
};

// A step is a key (its character) or a point: the middle of a cell (1 on),
// or a point outside the grid (cell 0).
struct TrackStep {
  char kind;  // 'k' key, 'p' point
  std::int16_t value;
};

struct TrackCase {
  const char* name;
  std::vector<std::int16_t> states;  // one per cell
  std::vector<TrackStep> steps;
  // The cell highlighted after the last step, 0 for none. Escape leaves it as it was.
  std::int16_t tracked;
  bool cancelled;
};

class MenuTrackTest : public MenuTest, public testing::WithParamInterface<TrackCase> {};

// Feeds HandleKey and TrackPointAt directly, without PopUp or queued events, so each case checks
// the tracking rules alone.
TEST_P(MenuTrackTest, TheTrackedCellFollowsPointsAndKeys) {
  const TrackCase& c = GetParam();
  TableMenu menu(c.states);
  const auto count = static_cast<std::int16_t>(c.states.size());
  // As many columns as cells puts them all in one row.
  menu.Init(count, count, 0, kFirstCommand, tb::Rect{0, 0, 24, 24});
  menu.UpdateCellStates();
  // The steps below index Cells() by cell number, so a wrong count must stop the test here.
  ASSERT_EQ(menu.Cells().size(), c.states.size());
  for (const TrackStep& s : c.steps) {
    if (s.kind == 'k') {
      menu.HandleKey(s.value);
    } else if (s.value == 0) {
      // The widest table has three cells, 72 by 24 pixels, so this point misses every grid.
      menu.TrackPointAt(tb::Point{200, 400}, tb::Point{0, 0});
    } else {
      const tb::Rect& r = menu.Cells()[static_cast<std::size_t>(s.value - 1)].rect;
      menu.TrackPointAt(tb::Point{static_cast<std::int16_t>((r.top + r.bottom) / 2),
                                  static_cast<std::int16_t>((r.left + r.right) / 2)},
                        tb::Point{0, 0});
    }
  }
  EXPECT_EQ(menu.TrackedCell(), c.tracked);
  EXPECT_EQ(menu.dismissed != 0, c.cancelled);
  // Cell 0 has no command to check. A cancelled case that still tracks a cell is checked too.
  if (c.tracked) {
    EXPECT_EQ(menu.CommandForCell(c.tracked), kFirstCommand + c.tracked - 1);
  }
}

// Character codes, as HandleKey takes them; the popped-up test below queues virtual key codes
// instead.
constexpr std::int16_t kRight = 29, kLeft = 28, kUp = 30, kDown = 31, kEsc = 27, kRet = 13;
constexpr std::int16_t kOff = kCellDisabled;

// Steps wrap at both ends and pass disabled cells: with cell 2 of 3 disabled, Right from cell 1
// lands on 3, while a point on cell 2 leaves the highlight on 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuTrackTest,
    testing::Values(
        TrackCase{"one cell never highlights", {0}, {{'p', 1}}, 0, false},
        TrackCase{"one cell and a step", {0}, {{'k', kRight}}, 0, false},
        TrackCase{"no cells and a step", {}, {{'k', kDown}, {'k', kLeft}}, 0, false},
        TrackCase{"the point's cell", {0, 0, 0}, {{'p', 2}}, 2, false},
        TrackCase{
            "a disabled cell keeps the highlight", {0, kOff, 0}, {{'p', 1}, {'p', 2}}, 1, false},
        TrackCase{"outside the grid: none", {0, 0, 0}, {{'p', 3}, {'p', 0}}, 0, false},
        TrackCase{"right from none", {0, 0, 0}, {{'k', kRight}}, 1, false},
        TrackCase{"down steps forward", {0, 0, 0}, {{'p', 1}, {'k', kDown}}, 2, false},
        TrackCase{"right wraps to the first", {0, 0, 0}, {{'p', 3}, {'k', kRight}}, 1, false},
        TrackCase{"left steps back", {0, 0, 0}, {{'p', 3}, {'k', kLeft}}, 2, false},
        TrackCase{"up wraps to the last", {0, 0, 0}, {{'p', 1}, {'k', kUp}}, 3, false},
        TrackCase{"left from none: the last", {0, 0, 0}, {{'k', kLeft}}, 3, false},
        TrackCase{
            "a step passes a disabled cell", {0, kOff, 0}, {{'p', 1}, {'k', kRight}}, 3, false},
        TrackCase{"Return keeps the choice", {0, 0, 0}, {{'p', 2}, {'k', kRet}}, 2, false},
        TrackCase{"Escape cancels", {0, 0, 0}, {{'p', 2}, {'k', kEsc}}, 2, true},
        TrackCase{
            "no steps once cancelled", {0, 0, 0}, {{'p', 2}, {'k', kEsc}, {'k', kRight}}, 2, true},
        TrackCase{"no tracking once cancelled", {0, 0, 0}, {{'k', kEsc}, {'p', 3}}, 0, true}),
    [](const testing::TestParamInfo<TrackCase>& info) {
      // Googletest accepts only letters, digits and underscores here, and the names must stay
      // distinct after the replacement.
      std::string name;
      for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// The keys reach a popped-up grid through the platform's tracking: two
// steps right and Return choose the second cell; Escape chooses nothing.
TEST_F(MenuTest, APoppedUpGridIsChosenByKeysAndEscapeCancels) {
  content_->Focus();
  TableMenu menu({0, 0, kSubMenuState + 2, 0});
  // Without a display view PopUp only beeps and returns 0.
  menu.SetDisplayView(content_);
  menu.Init(4, 4, 0, kFirstCommand, tb::Rect{100, 20, 124, 44});
  std::string png;
  tb::SetMenuSelectHook([&](std::int16_t, std::int16_t item) {
    if (item == 2 && png.empty()) png = Snapshot("menu_popup_tracked.png");
  });
  // The keys are queued first because PopUp does not return until the tracking ends. From no
  // highlight, the two steps go to cell 1, then 2.
  host_->Key(host::kVK_RightArrow);
  host_->Key(host::kVK_RightArrow);
  host_->Key(host::kVK_Return);
  EXPECT_EQ(menu.PopUp(), kFirstCommand + 1);
  EXPECT_EQ(menu.dismissed, 0);
  EXPECT_EQ(menu.chosenCell, 2);
  // The cell of state 0x4000 + 2 asked for sub-menu object 2.
  EXPECT_EQ(menu.subMenusAsked, (std::vector<std::int16_t>{2}));

  // The same menu pops up again. Cell 1 is highlighted when Escape arrives, yet the result is 0
  // and not its command 500.
  host_->Key(host::kVK_RightArrow);
  host_->Key(host::kVK_Escape);
  EXPECT_EQ(menu.PopUp(), 0);
  EXPECT_EQ(menu.dismissed, 1);
  // The hook holds references to this test's locals, so it must be gone before they are.
  tb::SetMenuSelectHook(nullptr);
}

}  // namespace
