/*
 * Loads menus and menu bars from resources and follows them into the menu list and the command
 * bindings. A command menu resource is split in two: the menu record keeps the title and items,
 * while the command numbers become bindings between commands and items. GetNewMBar makes a list
 * without installing it, and SetMenuBar installs it, after which menus can be found by id and
 * changed by command. Other tests feed in damaged bytes and bytes already flipped to host order.
 */
#include "platform/menus/menu_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failures/error_codes.h"
#include "platform/framework/menu_command_state.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_command_binding.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/resources/resource_flippers.h"
#include "tests/platform/menus/menu_test_support.h"

namespace tb {
namespace {

std::string ResourceItemText(MenuHandle menu, std::int16_t item) {
  Str255 s;
  GetMenuItemText(menu, item, &s);
  return s.Str();
}

class MenuResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMenuBar();
    ClearCommandBindings();
  }
  void TearDown() override {
    ClearMenuBar();
    ClearCommandBindings();
  }
  // Installs bar 128 as the menu list.
  void UseBar() {
    Handle bar = GetNewMBar(128);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(bar);
    SetMenuBar(bar);
    DisposeHandle(bar);
  }
  // As a member it is made before SetUp and destroyed after TearDown, so the resources stay open
  // while the menus are cleared.
  testing::MenuResources resources_;
};

TEST_F(MenuResourcesTest, CommandMenuBecomesAMenuRecordAndBindings) {
  MenuHandle file = GetMenu(128);
  ASSERT_TRUE(file);
  EXPECT_EQ(GetMenuID(file), 128);
  Str255 title;
  GetMenuTitle(file, &title);
  EXPECT_EQ(title.Str(), "&File");
  ASSERT_EQ(CountMenuItems(file), 6);
  EXPECT_EQ(ResourceItemText(file, 2), "&Open...");
  EXPECT_EQ(GetItemCmd(file, 2), 'O');
  EXPECT_FALSE(IsMenuItemEnabled(file, 3));  // separator
  EXPECT_FALSE(IsMenuItemEnabled(file, 4));  // disabled
  EXPECT_EQ(GetItemSubMenuID(file, 5), 140);
  // The record holds no command numbers: items are 4 attribute bytes long.
  EXPECT_EQ(Bytes(file).size(), kMenuHeaderSize + 6 + (5 + 9 + 2 + 7 + 8 + 6) + 6 * 4 + 1);
  // The same menu answers again.
  EXPECT_EQ(GetMenu(128), file);
  std::int16_t menuID = 0, item = 0;
  // No bar has been installed: GetMenu alone has recorded the binding of command 36 to the sixth
  // item.
  ASSERT_TRUE(CommandToMenuItem(36, &menuID, &item));
  EXPECT_EQ(menuID, 128);
  EXPECT_EQ(item, 6);

  MenuHandle layers = GetMenu(140);
  ASSERT_TRUE(layers);
  EXPECT_EQ(GetItemMark(layers, 2), checkMark);
  EXPECT_FALSE(IsCommandMenuResource(140));
  EXPECT_TRUE(IsCommandMenuResource(128));
  // Asking first leaves the resource loadable.
  EXPECT_TRUE(IsCommandMenuResource(129));
  ASSERT_TRUE(GetMenu(129));
  EXPECT_EQ(CountMenuItems(GetMenu(129)), 4);
}

TEST_F(MenuResourcesTest, MissingResourcesAnswerNullWithTheResourceError) {
  EXPECT_FALSE(GetMenu(4242));
  EXPECT_EQ(ResError(), kResNotFound);
  EXPECT_FALSE(GetNewMBar(4242));
  EXPECT_EQ(ResError(), kResNotFound);
  // A bar naming a missing menu is not made, and the list is unchanged.
  UseBar();
  EXPECT_FALSE(GetNewMBar(129));
  EXPECT_EQ(ResError(), kResNotFound);
  EXPECT_EQ(GetBarMenus().size(), 2u);
}

TEST_F(MenuResourcesTest, MenuBarLoadsItsMenusAndSubMenusWithoutInstallingThem) {
  Handle bar = GetNewMBar(128);
  ASSERT_TRUE(bar);
  EXPECT_TRUE(GetBarMenus().empty());
  SetMenuBar(bar);
  DisposeHandle(bar);
  std::vector<std::int16_t> ids;
  for (MenuHandle m : GetBarMenus()) ids.push_back(GetMenuID(m));
  EXPECT_EQ(ids, (std::vector<std::int16_t>{128, 129}));
  EXPECT_TRUE(GetMenuHandle(140));  // the sub-menu, in the hierarchical list
  DeleteMenu(129);
  EXPECT_FALSE(GetMenuHandle(129));
  // The second argument is the id of the menu to go in front of, so 129 now comes before 128.
  InsertMenu(GetMenu(129), 128);
  ids.clear();
  for (MenuHandle m : GetBarMenus()) ids.push_back(GetMenuID(m));
  EXPECT_EQ(ids, (std::vector<std::int16_t>{129, 128}));
}

TEST_F(MenuResourcesTest, MenuListRoundTripsAndRefusesDamagedBlocks) {
  UseBar();
  // GetMenuBar hands back a copy, which is why clearing the list leaves it usable.
  Handle saved = GetMenuBar();
  ClearMenuBar();
  EXPECT_FALSE(GetMenuHandle(128));
  SetMenuBar(saved);
  std::vector<std::int16_t> ids;
  for (MenuHandle m : GetBarMenus()) ids.push_back(GetMenuID(m));
  EXPECT_EQ(ids, (std::vector<std::int16_t>{128, 129}));
  EXPECT_TRUE(GetMenuHandle(140));

  // Blocks whose counts run past their end, or are negative, change nothing.
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {2, 0},
      {3, 0, 0, 0, 1, 0, 0, 0},
      {0xFF, 0xFF, 0, 0},
  };
  // Each block must leave the two menus in place. In the third, 0xFF 0xFF read as a signed 16-bit
  // count is -1.
  for (const auto& bytes : damaged) {
    Handle h;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, static_cast<Size>(bytes.size())), 0);
    SetMenuBar(h);
    DisposeHandle(h);
    EXPECT_EQ(GetBarMenus().size(), 2u);
  }
  // Menus freed since the copy was made are left out.
  DisposeMenu(GetMenuHandle(129));
  // The saved copy still lists 129, but its handle no longer names a block, so only 128 is
  // installed.
  SetMenuBar(saved);
  EXPECT_EQ(GetBarMenus().size(), 1u);
  DisposeHandle(saved);
}

TEST_F(MenuResourcesTest, CommandLookupsFollowTheBindings) {
  UseBar();
  EXPECT_EQ(LookupMenuItemCommand(128, 1), 10);
  EXPECT_EQ(LookupMenuItemCommand(129, 3), 104);
  // An item without a command answers minus (menu id times 256 plus item): 128 * 256 + 3 = 32771.
  // Menu 200 gives 51203, so the result does not fit in 16 signed bits.
  EXPECT_EQ(LookupMenuItemCommand(128, 3), -(128 * 256 + 3));
  EXPECT_EQ(LookupMenuItemCommand(200, 3), -51203);
  Str255 text;
  EXPECT_TRUE(GetMenuCommandText(104, &text));
  EXPECT_EQ(text.Str(), "&Copy");
  EXPECT_FALSE(GetMenuCommandText(9999, &text));
  // The text is emptied on failure, so the earlier &Copy does not linger.
  EXPECT_EQ(text.Str(), "");

  // Added items go where asked and take their command; later items' bindings
  // move with them.
  EXPECT_EQ(AddCommandItem(500, "Recent", 128, kMenuItemAtEnd), 7);
  EXPECT_EQ(AddCommandItem(501, "First", 128, 1), 1);
  // Putting First in front moves command 10 from item 1 to 2 and command 500 from 7 to 8.
  EXPECT_EQ(LookupMenuItemCommand(128, 2), 10);
  EXPECT_EQ(LookupMenuItemCommand(128, 8), 500);
  RemoveCommandItem(10);
  EXPECT_FALSE(MenusHoldCommand(10));
  EXPECT_EQ(LookupMenuItemCommand(128, 2), 11);
  EXPECT_EQ(LookupMenuItemCommand(128, 7), 500);
  EXPECT_EQ(AddCommandItem(502, "Nowhere", 777), 0);

  // State by command.
  EnableCommand(104, false);
  EXPECT_FALSE(IsCommandEnabled(104));
  CheckCommand(105, true);
  EXPECT_TRUE(IsCommandChecked(105));
  EXPECT_EQ(GetItemMark(GetMenuHandle(129), 4), checkMark);
  EXPECT_TRUE(SetCommandText(101, "Undo Move"));
  EXPECT_EQ(ResourceItemText(GetMenuHandle(129), 1), "Undo Move");
  EXPECT_FALSE(SetCommandText(9999, "x"));
}

TEST_F(MenuResourcesTest, FrameworkCommandStateDrivesTheMenus) {
  UseBar();
  fw::MenuCommandState* previous = InstallMenuBarCommandState();
  fw::MenuCommandState& state = fw::GetMenuCommandState();
  state.BeginPreparation();
  // A preparation round starts with commands disabled, so one that is not enabled afterwards, like
  // 104 here, stays off.
  EXPECT_FALSE(state.IsCommandEnabled(10));
  EXPECT_FALSE(state.IsCommandEnabled(104));
  fw::Enable(10, true);
  fw::EnableCheck(105, true, true);
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(128), 1));
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(129), 3));
  EXPECT_TRUE(state.IsCommandChecked(105));
  EXPECT_EQ(state.GetCommandText(11), "&Open...");
  EXPECT_TRUE(state.SetCommandText(11, "Open Drawing..."));
  EXPECT_EQ(state.GetCommandText(11), "Open Drawing...");
  EXPECT_EQ(state.CommandForKey('c'), 104);
  EXPECT_EQ(state.CommandForKey('Q'), fw::cNoCommand);
  state.BeginPreparation();
  EXPECT_FALSE(state.IsCommandChecked(105));
  fw::SetMenuCommandState(previous);
}

TEST_F(MenuResourcesTest, DamagedMenuBytesAreRefused) {
  // A well-formed 'CMNU': title "E", item "Cut" with command 7.
  const std::vector<std::uint8_t> good = {0,    4,    0,    0,    0, 0,   0, 0,   0,   0,
                                          0xFF, 0xFF, 0xFF, 0xFF, 1, 'E', 3, 'C', 'u', 't',
                                          0,    0,    0,    0,    0, 0,   0, 7,   0};
  MenuHandle ok = MenuFromResourceBytes(good, true, true);
  ASSERT_TRUE(ok);
  // Header 14, title 2, text 4 and attributes 4 bytes put the command at bytes 24 to 27, high byte
  // first, and the end byte last at 28.
  EXPECT_EQ(LookupMenuItemCommand(4, 1), 7);
  DisposeMenu(ok);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Cutting good at 22 splits the attribute bytes 20 to 23, and at 26 the command; dropping the
  // last byte loses only the end mark.
  std::vector<Case> cases = {
      {"shorter than the header", {0, 4, 0, 0}},
      {"title past the end", {0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9, 'E'}},
      {"item past the end", std::vector<std::uint8_t>(good.begin(), good.begin() + 22)},
      {"command past the end", std::vector<std::uint8_t>(good.begin(), good.begin() + 26)},
      {"no end byte", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"item length runs off", {0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 200, 'x'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so that the error checked below comes from this case and not the one before.
    SetResError(kNoErr);
    EXPECT_FALSE(MenuFromResourceBytes(c.bytes, true, true));
    EXPECT_EQ(ResError(), kMapReadErr);
  }
}

TEST_F(MenuResourcesTest, CommandMenusInHostOrderWhenAFlipIsInstalled) {
  // With a flip installed for 'CMNU' the bytes arrive in host order.
  InstallResourceFlipper(kCommandMenuResType,
                         [](ResType, std::span<std::uint8_t> d, FlipDirection) {
                           // The offsets fit a menu with a one-letter title and a three-letter
                           // item, so no menu of another shape may be loaded while this is
                           // installed. Reversing bytes is its own inverse, so the direction is
                           // not looked at.
                           std::swap(d[0], d[1]);    // id
                           std::swap(d[10], d[13]);  // enable flags
                           std::swap(d[11], d[12]);
                           // The command of the only item (after a fill byte) at offset 24.
                           std::swap(d[24], d[27]);
                           std::swap(d[25], d[26]);
                         });
  // The destructor removes the flip even when an ASSERT leaves the test early; otherwise it would
  // stay installed for later tests.
  struct RemoveFlip {
    ~RemoveFlip() { RemoveResourceFlipper(kCommandMenuResType); }
  } removeFlip;
  testing::MenuResources extra("resource 'CMNU' 300 {\n title \"E\"\n item \"Cut\" cmd 7\n}\n");
  MenuHandle m = GetMenu(300);
  ASSERT_TRUE(m);
  // 300 is 0x012C: read high byte first, the flipped bytes would give 0x2C01, or 11265.
  EXPECT_EQ(GetMenuID(m), 300);
  EXPECT_EQ(LookupMenuItemCommand(300, 1), 7);
}

}  // namespace
}  // namespace tb
