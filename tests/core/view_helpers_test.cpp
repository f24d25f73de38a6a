/*
 * Checks the view helpers one group at a time: menu text clean-up, small geometry, number
 * separators, the colour dialog hook, menu letters and bevel frames. Most tests run a table of
 * cases through one helper and compare the result exactly. Several helpers work on state shared by
 * the whole program: the menu bar, the command bindings, the number separators, the installed
 * calls and the current drawing port. A test that changes one of these puts it back, either in a
 * fixture's TearDown, in a scope object's destructor or in its own last line, so that the next
 * test starts from a known state.
 */
#include "core/view_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/layout.h"
#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/memory/memory.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/text/number_separators.h"
#include "platform/windows/window_manager.h"

namespace {

// Items count from 1, as the menu calls expect, so a loop over a vector has to pass i + 1.
std::string ItemText(tb::MenuHandle menu, int item) {
  tb::Str255 t;
  tb::GetMenuItemText(menu, static_cast<std::int16_t>(item), &t);
  return std::string(t.View());
}

// The menu bar and the command bindings outlive a single test, so both are cleared after each one.
// Otherwise a command bound to menu 530 here would still be bound when a later test runs.
class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override { tb::InitMenus(); }
  void TearDown() override {
    tb::ClearCommandBindings();
    tb::ShutDownMenus();
  }
  // The menu is inserted and not just built, because some helpers get only a number:
  // ParseMenuItemNumbers takes the menu id and SetMenuCommandText a command bound to an id and
  // item. Items are numbered in the order of the vector.
  tb::MenuHandle MakeMenu(std::int16_t id, const std::vector<std::string>& items) {
    tb::MenuHandle m = tb::NewMenu(id, "M");
    for (const std::string& text : items) tb::AppendMenuItemText(m, text);
    tb::InsertMenu(m, 0);
    return m;
  }
};

// ---- Texts ----------------------------------------------------------------

TEST(ViewHelpersTest, RemoveMnemonicAmpersandsKeepsOneOfADoubledAndALastOne) {
  // The expected text is a std::string because padded results contain zero bytes, at which a plain
  // C string would end.
  struct Case {
    const char* in;
    bool pad;
    std::string out;
  };
  // With padding the length never changes: "&A&&B" has five characters, "A&B" keeps three of them,
  // and two zero bytes fill the rest.
  const Case cases[] = {
      {"&Open", false, "Open"},
      {"Save &As", false, "Save As"},
      {"A&&B", false, "A&B"},                       // a doubled '&' leaves one
      {"A&&&B", false, "A&B"},                      // "&&" then "&B"
      {"Fish & Chips", false, "Fish & Chips"},      // '&' before a blank stays
      {"End&", false, "End&"},                      // a last '&' stays
      {"&1 file", false, "1 file"},                 // digits count
      {"&Open", true, std::string("Open") + '\0'},  // padded to its length
      {"&A&&B", true, std::string("A&B") + '\0' + '\0'},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    RemoveMnemonicAmpersands(text, c.pad);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(ViewHelpersTest, StripMenuMetaCharsCutsTheAtPrefixTheShortcutAndTheMarks) {
  struct Case {
    const char* in;
    const char* out;
  };
  // In "x@&Paste Special\tCtrl+V" the text up to and including the at sign goes, then the tab with
  // all that follows it, and the single '&', which leaves "Paste Special". A lone "@" leaves an
  // empty text.
  const Case cases[] = {
      {"Cut\tCtrl+X", "Cut"},
      {"A&&B", "A&B"},
      {"x@&Paste Special\tCtrl+V", "Paste Special"},
      {"@", ""},
      {"Plain", "Plain"},
      {"a@b@c", "b@c"},  // only up to the first at sign
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    StripMenuMetaChars(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(ViewHelpersTest, PointsDifferByMoreThanTwoInEitherCoordinate) {
  struct Case {
    fw::VPoint a, b;
    bool differ;
  };
  // A difference of exactly 2 still counts as the same place. For {100, 5} and {98, 8} the first
  // coordinates differ by 2 and the second by 3, so the second alone decides. In the last case the
  // difference is 4294967294, more than a signed 32-bit value can hold.
  const Case cases[] = {
      {{0, 0}, {0, 0}, false},
      {{0, 0}, {2, 2}, false},
      {{0, 0}, {-2, 2}, false},
      {{0, 0}, {3, 0}, true},
      {{0, 0}, {0, -3}, true},
      {{100, 5}, {98, 8}, true},
      {{-2147483647, 0}, {2147483647, 0}, true},  // no overflow on the difference
  };
  for (const Case& c : cases) EXPECT_EQ(PointsDiffer(c.a, c.b), c.differ);
}

TEST(ViewHelpersTest, MoveRectInsideKeepsTheSizeAndLetsTopAndLeftWin) {
  struct Case {
    LongRect in, out;
  };
  // Rectangles are top, left, bottom, right, and the bounds are 100 high and 200 wide. In the
  // second case the bottom 120 is 20 too low and the right edge 230 is 30 too far, so the
  // rectangle moves by -20 and -30 and stays 30 by 40.
  const Case cases[] = {
      {{10, 10, 20, 20}, {10, 10, 20, 20}},        // inside
      {{90, 190, 120, 230}, {70, 160, 100, 200}},  // below and right
      {{-10, -20, 10, 0}, {0, 0, 20, 20}},         // above and left
      {{-50, -50, 150, 250}, {0, 0, 200, 300}},    // larger: top-left on the bounds'
  };
  for (const Case& c : cases) {
    LongRect r = c.in;
    MoveRectInside(&r, LongRect{0, 0, 100, 200});
    EXPECT_EQ(r, c.out);
  }
}

TEST(ViewHelpersTest, PointSeparatorsAreSetAndTheSavedOnesComeBack) {
  // Starts from separators other than the point ones, so that both the change and the return can
  // be seen.
  tb::SetNumberSeparators({',', '.'});
  SeparatorHolder holder;
  SetPointDecimalSeparators(&holder);
  EXPECT_EQ(tb::GetNumberSeparators(), tb::kPointSeparators);
  RestoreDecimalSeparators(&holder);
  EXPECT_EQ(tb::GetNumberSeparators(), (tb::NumberSeparators{',', '.'}));
  // The separators are global, so the point ones are set again for the tests that follow.
  tb::SetNumberSeparators(tb::kPointSeparators);
}

// What the layers above supply, for one test.
class CallsScope {
 public:
  // The old calls are copied in the initialiser list, before the body installs the new ones; the
  // other way round the destructor would restore the test's own calls.
  explicit CallsScope(const ViewHelperCalls& calls) : saved_(GetViewHelperCalls()) {
    SetViewHelperCalls(calls);
  }
  ~CallsScope() { SetViewHelperCalls(saved_); }

 private:
  ViewHelperCalls saved_;
};

TEST(ViewHelpersTest, PickColourTakesTheChosenColourOnlyWhenConfirmed) {
  // Static, so that the lambda can read it without a capture.
  static bool confirm = false;
  ViewHelperCalls calls;
  // The dialog writes its colour even when it returns false, so a cancelled dialog leaves the
  // caller's {1, 2, 3} intact only if PickColour holds that result back.
  calls.runColourDialog = [](tb::RGBColor* c) {
    *c = tb::RGBColor{0x1200, 0x3400, 0x5600};
    return confirm;
  };
  CallsScope scope(calls);
  tb::RGBColor colour{1, 2, 3};
  EXPECT_FALSE(PickColour(&colour));
  EXPECT_EQ(colour, (tb::RGBColor{1, 2, 3}));
  confirm = true;
  EXPECT_TRUE(PickColour(&colour));
  EXPECT_EQ(colour, (tb::RGBColor{0x1200, 0x3400, 0x5600}));
  // Empties the calls while the scope is still alive; its destructor puts back the saved ones
  // whatever is installed by then.
  SetViewHelperCalls(ViewHelperCalls{});
  EXPECT_FALSE(PickColour(&colour));  // no dialog installed
}

// ---- Menu letters ---------------------------------------------------------

TEST_F(MenuFixture, AssignMenuLettersKeepsMarksAndTakesFreeCapitalsFirst) {
  struct Case {
    std::vector<std::string> items;
    std::vector<std::string> lettered;
  };
  // Letters are compared without regard to case: "new item" takes 'n', so the capital of "Next" is
  // no longer free and 'e' is used. A mark already in the menu counts before letters are given
  // out, and the text after a tab and the "-" item get none.
  const Case cases[] = {
      {{"Copy", "Close"}, {"&Copy", "C&lose"}},                    // C taken: the first free letter
      {{"Open", "&Merge", "Mask"}, {"&Open", "&Merge", "M&ask"}},  // a kept "&M"
      {{"Save As\tCtrl+S", "-", "Settings"}, {"&Save As\tCtrl+S", "-", "S&ettings"}},
      {{"Fish & Chips"}, {"&Fish && Chips"}},          // a stray '&' is doubled
      {{"new item", "Next"}, {"&new item", "N&ext"}},  // no capital: the first free letter
      {{"2D View", "3D View"}, {"&2D View", "&3D View"}},
      {{"...", "Ab"}, {"...", "&Ab"}},  // nothing to take
  };
  // Menus of earlier cases stay inserted until TearDown, so each case needs an id of its own.
  std::int16_t id = 500;
  for (const Case& c : cases) {
    tb::MenuHandle m = MakeMenu(id++, c.items);
    EXPECT_TRUE(AssignMenuLetters(m));
    for (std::size_t i = 0; i < c.items.size(); ++i)
      EXPECT_EQ(ItemText(m, static_cast<int>(i + 1)), c.lettered[i]) << c.items[i];
  }
  EXPECT_FALSE(AssignMenuLetters(tb::MenuHandle{}));
}

TEST_F(MenuFixture, OnlyTheFirst50ItemsOfALongMenuGetLetters) {
  std::vector<std::string> items;
  for (int i = 1; i <= 60; ++i) items.push_back("Item" + std::to_string(i));
  tb::MenuHandle m = MakeMenu(520, items);
  AssignMenuLetters(m);
  int lettered = 0;
  for (int i = 1; i <= 60; ++i) {
    const bool has = ItemText(m, i).find('&') != std::string::npos;
    lettered += has ? 1 : 0;
    if (i > 50) {
      EXPECT_FALSE(has) << i;
    }
  }
  // Capitals and digits come first: I, then each item's first free digit,
  // then the lower-case letters t, e and m; the rest find nothing free.
  EXPECT_EQ(ItemText(m, 1), "&Item1");
  EXPECT_EQ(ItemText(m, 2), "Item&2");
  EXPECT_EQ(ItemText(m, 10), "Item&10");  // '1' is still free here
  EXPECT_EQ(ItemText(m, 11), "I&tem11");
  EXPECT_EQ(ItemText(m, 14), "Item14");   // nothing left to take
  EXPECT_EQ(ItemText(m, 20), "Item2&0");  // but '0' was
  // Items 2 to 9 take their own digits, 10 takes '1' and 20 takes '0', which makes ten; 11 to 13
  // take t, e and m, and item 1 has the I.
  EXPECT_EQ(lettered, 10 + 3 + 1);
}

TEST_F(MenuFixture, SetMenuCommandTextKeepsTheShortcutAndRefusesAnUnboundCommand) {
  tb::MenuHandle m = MakeMenu(530, {"Undo\tCtrl+Z", "Plain"});
  tb::BindCommandToItem(100, 530, 1);
  tb::BindCommandToItem(101, 530, 2);
  // The '&' in the new text is not kept: the letter is chosen afresh, so "Undo &Move" becomes
  // "&Undo Move", and the old tab and shortcut follow it.
  EXPECT_TRUE(SetMenuCommandText(100, "Undo &Move"));
  EXPECT_EQ(ItemText(m, 1), "&Undo Move\tCtrl+Z");
  EXPECT_TRUE(SetMenuCommandText(101, "Redo"));
  EXPECT_EQ(ItemText(m, 2), "&Redo");
  EXPECT_FALSE(SetMenuCommandText(999, "Nothing"));
  EXPECT_EQ(ItemText(m, 2), "&Redo");
}

TEST_F(MenuFixture, ParseMenuItemNumbersSplitsAtTheFirstStarWithPointSeparators) {
  tb::SetNumberSeparators({',', '.'});
  tb::MenuHandle m = MakeMenu(
      540, {"1:100*0.01", "Half*0.5", "No number", "Star at end*", "Two*3*4", "Third*0.333"});
  // No item holds -1, so an entry that still has it was not written. The sixth entry lies beyond
  // the maximum of five and would show a write too far.
  double out[6] = {-1, -1, -1, -1, -1, -1};
  ParseMenuItemNumbers(540, 5, out);  // at most five items
  EXPECT_DOUBLE_EQ(out[0], 0.01);
  EXPECT_DOUBLE_EQ(out[1], 0.5);
  EXPECT_DOUBLE_EQ(out[2], -1);  // no star: unchanged
  EXPECT_DOUBLE_EQ(out[3], -1);  // a star as the last character is no split
  EXPECT_DOUBLE_EQ(out[5], -1);  // beyond the maximum
  EXPECT_EQ(ItemText(m, 1), "1:100");
  EXPECT_EQ(ItemText(m, 2), "Half");
  EXPECT_EQ(ItemText(m, 4), "Star at end*");
  EXPECT_EQ(ItemText(m, 5), "Two");
  EXPECT_EQ(ItemText(m, 6), "Third*0.333");
  // The separators come back afterwards.
  EXPECT_EQ(tb::GetNumberSeparators(), (tb::NumberSeparators{',', '.'}));
  tb::SetNumberSeparators(tb::kPointSeparators);
}

// ---- Drawing --------------------------------------------------------------

class OffscreenFixture : public ::testing::Test {
 protected:
  // The current port is saved before the new world replaces it, since GetGWorld reports whichever
  // is current.
  void SetUp() override {
    const tb::Rect r{0, 0, 20, 20};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    tb::EraseRect(&r);
  }
  // The saved port becomes current before the world is disposed, so the current port does not
  // refer to freed memory.
  void TearDown() override {
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
  }
  bool Black(int h, int v) {
    tb::RGBColor c;
    tb::GetCPixel(static_cast<std::int16_t>(h), static_cast<std::int16_t>(v), &c);
    return c.red == 0 && c.green == 0 && c.blue == 0;
  }
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

TEST_F(OffscreenFixture, BevelFramesLightTheEdgesThePressStateSays) {
  // Reading red alone is enough, because the colours compared here are black, white and grey.
  auto colour = [](int h, int v) {
    tb::RGBColor c;
    tb::GetCPixel(static_cast<std::int16_t>(h), static_cast<std::int16_t>(v), &c);
    return c.red;
  };
  const LookBevelColours look;  // white light, grey dark
  const tb::Rect r{2, 2, 12, 12};
  struct Case {
    bool pressed, draw;
    std::uint16_t topLeft, bottomRight;
  };
  for (const Case c :
       {Case{false, true, look.light.red, look.dark.red},
        Case{true, false, look.dark.red, look.light.red}, Case{false, false, 0, 0}}) {
    // Painting again before each case removes the previous frame; without it the case that draws
    // nothing would find old edges instead of 0.
    const tb::Rect all{0, 0, 20, 20};
    tb::PaintRect(&all);  // black underneath
    DrawBevelFrame(r, c.pressed, c.draw);
    EXPECT_EQ(colour(2, 5), c.topLeft);       // left edge
    EXPECT_EQ(colour(11, 5), c.bottomRight);  // right edge, one pixel in
    EXPECT_EQ(colour(12, 5), 0);              // the last column is left alone
  }
}

}  // namespace
