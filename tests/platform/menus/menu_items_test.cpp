/*
 * Builds menus as packed records behind handles and checks both the raw bytes and what the item
 * calls read from them. After a 14-byte header and the title come the items, each a
 * length-prefixed text with four attribute bytes, and a zero byte ends the record. An edit that
 * changes a length shifts whatever follows it, so several tests look at a later item after
 * changing an earlier one.
 */
#include "platform/menus/menu_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"

namespace tb {
namespace {

std::vector<std::uint8_t> RecordBytes(MenuHandle menu) {
  auto b = Bytes(menu);
  return {b.begin(), b.end()};
}

std::string ItemText(MenuHandle menu, std::int16_t item) {
  Str255 s;
  GetMenuItemText(menu, item, &s);
  return s.Str();
}

class MenuItemsTest : public ::testing::Test {
 protected:
  // The bar and the bindings are cleared before the menus are disposed, so that neither is left
  // naming a freed menu.
  void TearDown() override {
    ClearMenuBar();
    ClearCommandBindings();
    for (MenuHandle m : made_) DisposeMenu(m);
  }
  MenuHandle Make(std::int16_t id, std::string_view title) {
    made_.push_back(NewMenu(id, title));
    return made_.back();
  }
  std::vector<MenuHandle> made_;
};

TEST_F(MenuItemsTest, RecordHasTheFixedLayout) {
  MenuHandle m = Make(130, "Edit");
  AppendMenu(m, "Undo/Z;-");
  const std::vector<std::uint8_t> b = RecordBytes(m);
  // 14 header bytes, 5 for the title, 9 for Undo, 6 for the separator and the end byte make 35.
  // Numbers are stored low byte first, and bit 2 of the flags is clear for item 2.
  const std::vector<std::uint8_t> expected = {
      130,  0,                 // id
      0xFF, 0xFF, 0xFF, 0xFF,  // width and height: not yet computed
      0,    0,    0,    0,     // standard definition
      0xFB, 0xFF, 0xFF, 0xFF,  // all enabled but the separator (item 2)
      4,    'E',  'd',  'i',  't', 4, 'U', 'n', 'd', 'o', 0, 'Z', 0, 0, 1, '-', 0, 0, 0, 0, 0};
  EXPECT_EQ(b, expected);
  const auto* info = DerefAs<MenuInfo>(m);
  EXPECT_EQ(GetMenuID(m), 130);
  // The flags start at byte 10, which is not a multiple of four, so they are copied out instead of
  // being bound to the reference that EXPECT_EQ takes.
  const std::uint32_t flags = info->enableFlags;
  EXPECT_EQ(flags, 0xFFFFFFFBu);
}

TEST_F(MenuItemsTest, AppendInterpretsMetacharacters) {
  struct Case {
    const char* data;
    const char* text;
    std::uint8_t icon, key, mark;
    Style style;
    bool enabled;
  };
  // A slash sets the key, an exclamation mark the mark, a caret the icon; less-than signs add up
  // styles and a leading parenthesis disables. The icon is the digit's value, 3, not its character
  // code. A lone hyphen is disabled without a parenthesis.
  const Case cases[] = {
      {"Open.../O", "Open...", 0, 'O', 0, normal, true},
      {"Grid!\x12", "Grid", 0, 0, checkMark, normal, true},
      {"Bold<B<I", "Bold", 0, 0, 0, bold | italic, true},
      {"Picture^3", "Picture", 3, 0, 0, normal, true},
      {"(Paste", "Paste", 0, 0, 0, normal, false},
      {"(-", "-", 0, 0, 0, normal, false},
      {"-", "-", 0, 0, 0, normal, false},
      {"Layers/\x1B!\x2A", "Layers", 0, hMenuCmd, 42, normal, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    MenuHandle m = Make(1, "M");
    AppendMenu(m, c.data);
    ASSERT_EQ(CountMenuItems(m), 1);
    EXPECT_EQ(ItemText(m, 1), c.text);
    EXPECT_EQ(GetItemIcon(m, 1), c.icon);
    EXPECT_EQ(GetItemCmd(m, 1), c.key);
    EXPECT_EQ(GetItemMark(m, 1), c.mark);
    EXPECT_EQ(GetItemStyle(m, 1), c.style);
    EXPECT_EQ(IsMenuItemEnabled(m, 1), c.enabled);
  }
}

TEST_F(MenuItemsTest, SeveralItemsAtOnceAndInsertAfterAnItem) {
  MenuHandle m = Make(1, "M");
  AppendMenu(m, "One;Two\rThree");
  InsertMenuItem(m, "Zero", 0);
  // Item 3 is Two by now, since Zero was put in front. The new pair becomes items 4 and 5 in the
  // order written, and Three moves to 6 with its enabled state.
  InsertMenuItem(m, "Two and a half;(Disabled", 3);
  std::vector<std::string> texts;
  for (std::int16_t i = 1; i <= CountMenuItems(m); ++i) texts.push_back(ItemText(m, i));
  EXPECT_EQ(texts, (std::vector<std::string>{"Zero", "One", "Two", "Two and a half", "Disabled",
                                             "Three"}));
  EXPECT_FALSE(IsMenuItemEnabled(m, 5));
  EXPECT_TRUE(IsMenuItemEnabled(m, 6));
}

TEST_F(MenuItemsTest, SetTextIsLiteralAndResizesTheRecord) {
  MenuHandle m = Make(1, "M");
  AppendMenu(m, "temp;Next/N");
  SetMenuItemText(m, 1, "Layer (1); <B> /x ^2 !c");
  EXPECT_EQ(ItemText(m, 1), "Layer (1); <B> /x ^2 !c");
  EXPECT_EQ(GetItemCmd(m, 1), 0);
  EXPECT_TRUE(IsMenuItemEnabled(m, 1));
  EXPECT_EQ(ItemText(m, 2), "Next");
  EXPECT_EQ(GetItemCmd(m, 2), 'N');
  SetMenuItemText(m, 1, "A");
  EXPECT_EQ(ItemText(m, 1), "A");
  EXPECT_EQ(ItemText(m, 2), "Next");
  EXPECT_TRUE(IsValidMenu(m));
}

TEST_F(MenuItemsTest, EnableFlagsFollowItemsAboveAndBelow31) {
  MenuHandle m = Make(1, "M");
  for (int i = 1; i <= 40; ++i) AppendMenuItemText(m, "Item " + std::to_string(i));
  DisableItem(m, 3);
  DisableItem(m, 31);
  DisableItem(m, 35);
  DisableItem(m, 99);  // no such item: nothing
  EXPECT_FALSE(IsMenuItemEnabled(m, 3));
  EXPECT_FALSE(IsMenuItemEnabled(m, 31));
  // Items past 31 (a long layer menu) can be disabled too.
  EXPECT_FALSE(IsMenuItemEnabled(m, 35));
  EXPECT_TRUE(IsMenuItemEnabled(m, 36));
  // Deleting item 2 moves every item's state up with it, across item 31.
  DeleteMenuItem(m, 2);
  EXPECT_EQ(CountMenuItems(m), 39);
  // The disabled items 3, 31 and 35 are now 2, 30 and 34, and the enabled state of the former item
  // 32 has come down to 31.
  EXPECT_FALSE(IsMenuItemEnabled(m, 2));
  EXPECT_TRUE(IsMenuItemEnabled(m, 3));
  EXPECT_FALSE(IsMenuItemEnabled(m, 30));
  EXPECT_TRUE(IsMenuItemEnabled(m, 31));
  EXPECT_FALSE(IsMenuItemEnabled(m, 34));
  EXPECT_TRUE(IsMenuItemEnabled(m, 35));
  EXPECT_EQ(ItemText(m, 2), "Item 3");
  // Inserting moves them down again; a new item is enabled.
  InsertMenuItem(m, "New", 1);
  EXPECT_TRUE(IsMenuItemEnabled(m, 2));
  EXPECT_FALSE(IsMenuItemEnabled(m, 3));
  EXPECT_FALSE(IsMenuItemEnabled(m, 31));
  EXPECT_FALSE(IsMenuItemEnabled(m, 35));
  EnableItem(m, 35);
  EXPECT_TRUE(IsMenuItemEnabled(m, 35));
  // The whole menu.
  DisableItem(m, 0);
  EXPECT_FALSE(IsMenuItemEnabled(m, 0));
  EnableItem(m, 0);
  EXPECT_TRUE(IsMenuItemEnabled(m, 0));
}

TEST_F(MenuItemsTest, DeletingFromTheLastDownEmptiesTheMenu) {
  MenuHandle m = Make(1, "M");
  AppendMenu(m, "A;B;C");
  // Deleting renumbers the items that follow, so the loop runs from 3 down to 1 and each index
  // still names an item.
  for (std::int16_t i = CountMenuItems(m); i >= 1; --i) DeleteMenuItem(m, i);
  EXPECT_EQ(CountMenuItems(m), 0);
  EXPECT_EQ(Bytes(m).size(), kMenuHeaderSize + 2 + 1);  // title "M" and the end byte
}

TEST_F(MenuItemsTest, OutOfRangeItemsAndNullMenusDoNothing) {
  MenuHandle m = Make(1, "M");
  AppendMenu(m, "A");
  const auto before = RecordBytes(m);
  SetMenuItemText(m, 2, "x");
  DeleteMenuItem(m, 0);
  DeleteMenuItem(m, 5);
  SetItemMark(m, 9, checkMark);
  EXPECT_EQ(RecordBytes(m), before);
  EXPECT_EQ(ItemText(m, 7), "");
  EXPECT_EQ(GetItemMark(m, -1), 0);
  AppendMenu(kNoHandle, "x");
  EXPECT_EQ(CountMenuItems(kNoHandle), 0);
}

TEST_F(MenuItemsTest, MarksKeysAndTitles) {
  MenuHandle m = Make(7, "&View");
  AppendMenu(m, "Grid;Sub");
  CheckItem(m, 1, true);
  EXPECT_EQ(GetItemMark(m, 1), checkMark);
  CheckItem(m, 1, false);
  EXPECT_EQ(GetItemMark(m, 1), noMark);
  SetItemCmd(m, 2, hMenuCmd);
  SetItemMark(m, 2, 99);
  // The mark byte holds the sub-menu's id when the key is hMenuCmd; item 1 lacks that key and
  // answers 0.
  EXPECT_EQ(GetItemSubMenuID(m, 2), 99);
  EXPECT_EQ(GetItemSubMenuID(m, 1), 0);
  SetMenuTitle(m, "A much longer title");
  Str255 title;
  GetMenuTitle(m, &title);
  EXPECT_EQ(title.Str(), "A much longer title");
  EXPECT_EQ(ItemText(m, 2), "Sub");
  SetMenuRefCon(m, 0xCAFEF00D);
  EXPECT_EQ(GetMenuRefCon(m), 0xCAFEF00Du);
}

TEST_F(MenuItemsTest, ADamagedRecordIsReadOnlyUpToItsEnd) {
  MenuHandle m = Make(1, "M");
  AppendMenu(m, "Alpha;Beta");
  // Cut the record in the middle of item 2: an item that runs past the end
  // makes the record damaged, and nothing is read from it.
  SetHandleSize(m, static_cast<Size>(kMenuHeaderSize + 2 + 10 + 3));
  // Alpha takes 1 + 5 + 4 = 10 bytes, so the cut leaves 3 of Beta's 9. Item 1 is whole, yet it is
  // not readable either, because the record is judged as a unit.
  EXPECT_EQ(CountMenuItems(m), 0);
  EXPECT_FALSE(IsValidMenu(m));
  EXPECT_EQ(ItemText(m, 1), "");
  // A length byte that points past the end is refused too.
  MenuHandle n = Make(2, "N");
  // This byte is the title's length; 200 reaches far past the record.
  Bytes(n)[kMenuHeaderSize] = 200;
  EXPECT_FALSE(IsValidMenu(n));
  AppendMenu(n, "x");
  EXPECT_EQ(CountMenuItems(n), 0);
}

}  // namespace
}  // namespace tb
