// Shortcuts built from the menus, the command-key handler and the hint texts.
#include "shell/shortcuts.h"

#include <gtest/gtest.h>

#include "core/preferences.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/progress_host.h"
#include "platform/events/events.h"
#include "platform/framework/menu_command_state.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_command_binding.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/rescomp/compiler.h"
#include "platform/resources/resource_flippers.h"
#include "platform/resources/resource_manager.h"
#include "shell/application.h"
#include "shell/resource_types.h"
#include "shell/window_procedures.h"

namespace {

constexpr std::int16_t kOurMenus[] = {1, 2, 3, 4, 5, 6, 7, 8};

std::string Plain(tb::MenuHandle menu, std::int16_t item) {
  tb::Str255 text;
  tb::GetMenuItemText(menu, item, &text);
  std::string out;
  for (char c : text.View())
    if (c != '&') out += c;
  return out;
}

// Records what the status field shows.
class RecordingHost : public ProgressHost {
 public:
  bool OpenStrip() override { return true; }
  tb::Rect SubviewRect(SubviewId) override { return {0, 0, 20, 400}; }
  void DrawTextIn(const tb::Rect&, const std::string&) override {}
  void FrameBar(const tb::Rect&) override {}
  void FillBar(const tb::Rect&) override {}
  std::string StatusFieldText() override { return status; }
  void SetStatusField(const std::string& text, bool) override {
    status = text;
    ++sets;
  }
  void ValidateRect(const tb::Rect&) override {}
  bool MemoryViewShown() override { return false; }
  void DrawMemoryText(const std::string&) override {}
  std::string RunMessage(std::int16_t) override { return {}; }
  void ShowWaitCursor() override {}
  void RedrawWindow() override {}
  void IdleWindowState() override {}
  std::string status;
  int sets = 0;
};

class ShortcutsTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    tb::InitMenus();
    oldState_ = tb::InstallMenuBarCommandState();
  }
  void TearDown() override {
    ReleaseShortcutMenus();
    DisposeHintLists();
    fw::SetMenuCommandState(oldState_);
    tb::ShutDownMenus();
    // The loaded menus lost their key equivalents: the next test loads them
    // again.
    for (tb::MenuHandle m : made_)
      if (tb::IsValidMenu(m)) tb::DisposeMenu(m);
    for (std::int16_t id : kOurMenus) tb::DisposeMenu(tb::GetMenu(id));
    tb::ClearCommandBindings();
    if (other_ != tb::kNoResFile) tb::CloseResFile(other_);
    if (!otherPath_.empty()) std::filesystem::remove(otherPath_);
    tb::CloseResFile(ref_);
  }
  // Our menus in the menu list, as the application installs them.
  void InstallOurMenus() {
    for (std::int16_t id : kOurMenus) tb::InsertMenu(tb::GetMenu(id), 0);
  }
  tb::MenuHandle MakeMenu(std::int16_t id, int items, std::uint8_t key) {
    tb::MenuHandle m = tb::NewMenu(id, "Test");
    for (int i = 1; i <= items; ++i) {
      tb::AppendMenuItemText(m, "Item " + std::to_string(i));
      tb::SetItemCmd(m, static_cast<std::int16_t>(i), key);
    }
    made_.push_back(m);
    return m;
  }
  // Opens resources compiled from the source above the program's.
  void OpenAbove(const std::string& source) {
    const std::string folder = ORB_BUILD_DIR "/tests/shell";
    rescomp::Compiler compiler;
    compiler.AddSource(source, "above.rdef", folder);
    const auto bytes = tb::BuildResourceFile(compiler.resources());
    otherPath_ = folder + "/shortcuts_above.rsrc";
    std::ofstream(otherPath_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    other_ = tb::OpenResFile(otherPath_);
    ASSERT_NE(other_, tb::kNoResFile);
  }

  tb::ResFileRef ref_ = tb::kNoResFile;
  tb::ResFileRef other_ = tb::kNoResFile;
  std::string otherPath_;
  fw::MenuCommandState* oldState_ = nullptr;
  std::vector<tb::MenuHandle> made_;
};

std::int32_t Choice(std::int16_t menu, std::int16_t item) {
  return static_cast<std::int32_t>(menu) << 16 | item;
}

// The menu choice of the item bound to a command.
std::int32_t ChoiceOf(tb::MenuCommand command) {
  std::int16_t menu = 0, item = 0;
  if (!tb::CommandToMenuItem(command, &menu, &item)) return -1;
  return Choice(menu, item);
}

TEST_F(ShortcutsTest, OurMenusGiveTheTableAndTheTexts) {
  InstallOurMenus();
  BuildShortcutTable();
  struct Row {
    tb::MenuCommand command;
    std::int16_t menu, modifiers, key;
    const char* text;
  };
  const Row rows[] = {
      {10, 1, 0, 'N', "New\tCtrl+N"},
      {36, 1, 0, 'Q', "Quit\tCtrl+Q"},
      {101, 2, 0, 'Z', "Undo\tCtrl+Z"},
      {111, 2, kShortcutShift, 'A', "Deselect All\tCtrl+Shift+A"},
      {645, 3, kShortcutFunctionKey, 0x60, "Redraw\tF5"},
      {643, 3, kShortcutShift, 'E', "Show Palettes\tCtrl+Shift+E"},
      {15657, 4, kShortcutFunctionKey, 0x6D, "Next Layer\tF10"},
      {2000, 5, 0, '1', "Selection\tCtrl+1"},
      {1850, 5, 0, 'L', "Line\tCtrl+L"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const std::int32_t choice = ChoiceOf(r.command);
    ASSERT_GT(choice, 0);
    const auto menuId = static_cast<std::int16_t>(choice >> 16);
    const auto item = static_cast<std::int16_t>(choice & 0xFFFF);
    EXPECT_EQ(menuId, r.menu);
    bool found = false;
    for (std::int32_t i = 0; i < ShortcutCount(); ++i) {
      const ShortcutEntry e = ShortcutAt(i);
      if (e.menu == menuId && e.item == item) {
        found = true;
        EXPECT_EQ(e.modifiers, r.modifiers);
        EXPECT_EQ(e.key, r.key);
      }
    }
    EXPECT_TRUE(found);
    tb::MenuHandle menu = tb::GetMenuHandle(menuId);
    EXPECT_EQ(Plain(menu, item), r.text);
    // The key equivalent and the icon went into the text.
    EXPECT_EQ(tb::GetItemCmd(menu, item), 0);
    EXPECT_EQ(tb::GetItemIcon(menu, item), 0);
  }
  // Every entry is one of our items; nothing past the items is recorded,
  // and no two entries share a key and modifiers.
  std::set<std::pair<std::int16_t, std::int16_t>> keys;
  for (std::int32_t i = 0; i < ShortcutCount(); ++i) {
    const ShortcutEntry e = ShortcutAt(i);
    tb::MenuHandle menu = tb::GetMenuHandle(e.menu);
    if (!menu) menu = tb::GetMenu(e.menu);
    ASSERT_TRUE(menu);
    EXPECT_LE(e.item, tb::CountMenuItems(menu));
    EXPECT_TRUE(keys.insert({e.modifiers, e.key}).second) << e.menu << "/" << e.item;
  }
  // The View menu lost its last item (a separator) at the build.
  tb::Str255 last;
  tb::MenuHandle view = tb::GetMenuHandle(3);
  tb::GetMenuItemText(view, tb::CountMenuItems(view), &last);
  EXPECT_NE(last.Str(), "-");
  EXPECT_FALSE(tb::MenusHoldCommand(35));
}

TEST_F(ShortcutsTest, KeysFindEnabledItemsOnly) {
  InstallOurMenus();
  BuildShortcutTable();
  tb::EnableCommand(643, true);
  tb::EnableCommand(645, true);
  const std::int32_t palettes = ChoiceOf(643), redraw = ChoiceOf(645);
  struct Case {
    std::int16_t key;
    bool control, function, alt, shift;
    std::int32_t choice;
  };
  const Case cases[] = {
      {'E', true, false, false, true, palettes},  // Ctrl+Shift+E
      {'e', true, false, false, true, palettes},  // Ctrl+Shift+e
      {'e', true, false, false, false, 0},        // without Shift
      {'e', true, false, true, true, 0},          // with Alt too
      {0x60, false, true, false, false, redraw},  // F5
      {0x60, true, true, false, false, 0},        // Ctrl+F5
      {0x61, false, true, false, false, 0},       // F6: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(FindShortcutCommand(c.key, c.control, c.function, c.alt, c.shift), c.choice);
  }
  // A disabled command is not chosen.
  tb::EnableCommand(643, false);
  EXPECT_EQ(FindShortcutCommand('E', true, false, false, true), 0);
}

TEST_F(ShortcutsTest, TheLaterItemWinsAndTheTableStopsAt2048) {
  BuildShortcutTable();
  const std::int32_t base = ShortcutCount();
  tb::MenuHandle a = MakeMenu(20, 2, 'k');
  tb::InsertMenu(a, 0);
  BuildShortcutsForMenu(a);
  EXPECT_EQ(FindShortcutCommand('K', true, false, false, false), Choice(20, 2));
  // Fill the table: the 2049th shortcut is shown but not entered.
  std::int32_t left = kShortcutCapacity - (base + 2);
  std::int16_t id = 21;
  tb::MenuHandle last;
  while (left >= 0) {
    const int n = std::min<std::int32_t>(200, left + 1);
    last = MakeMenu(id++, n, 'J');
    BuildShortcutsForMenu(last);
    left -= n;
  }
  EXPECT_EQ(ShortcutCount(), kShortcutCapacity);
  const std::int16_t lastItem = tb::CountMenuItems(last);
  EXPECT_EQ(Plain(last, lastItem), "Item " + std::to_string(lastItem) + "\tCtrl+J");
  const ShortcutEntry e = ShortcutAt(kShortcutCapacity - 1);
  EXPECT_EQ(e.menu, tb::GetMenuID(last));
  EXPECT_EQ(e.item, lastItem - 1);
}

TEST_F(ShortcutsTest, ShortcutTextsParse) {
  struct Case {
    const char* text;
    std::int16_t modifiers;
    std::int16_t key;
  };
  const Case cases[] = {
      {"Redraw\tF5", 4, 0x60},
      {"Redraw\tCtrl+F12", 12, 0x6F},
      {"Redraw\tShift+F1", 5, 0x7A},
      {"Redraw\tAlt+Shift+F15", 7, 0x71},
      {"Shift Layer\tF2", 4, 0x78},    // the name's words are not modifiers
      {"Find\tCtrl+Shift+K", 1, 'K'},  // Ctrl is implied for letters
      {"Find\tCtrl+F", 0, 'F'},
      {"Plain", 0, 0},
      {"Odd\tF0", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int16_t key = -1;
    EXPECT_EQ(ParseShortcutText(c.text, &key), c.modifiers);
    EXPECT_EQ(key, c.key);
  }
  // A letter written after '@' is found with Ctrl as any other.
  BuildShortcutTable();
  tb::MenuHandle m = MakeMenu(22, 0, 0);
  tb::AppendMenuItemText(m, "x");
  tb::SetMenuItemText(m, 1, "@Find\tCtrl+Shift+K");
  tb::InsertMenu(m, 0);
  BuildShortcutsForMenu(m);
  EXPECT_EQ(Plain(m, 1), "Find\tCtrl+Shift+K");
  EXPECT_EQ(FindShortcutCommand('k', true, false, false, true), Choice(22, 1));
}

// Each menu's items get their keyboard letters when the shortcuts are built:
// a letter the text marks stays; the others take the first capital or digit
// not yet used, else the first letter not yet used; a lone '&' is doubled to
// show as itself.
TEST_F(ShortcutsTest, MenuItemsGetTheirLettersByTheCapitalsFirst) {
  tb::MenuHandle m = MakeMenu(24, 0, 0);
  for (const char* text : {"Show &Grid", "open Now", "only One", "-", "x & y", "Goes"})
    tb::AppendMenuItemText(m, "x"), tb::SetMenuItemText(m, tb::CountMenuItems(m), text);
  BuildShortcutsForMenu(m);
  const char* expected[] = {"Show &Grid", "open &Now", "only &One", "-", "&x && y", "Go&es"};
  for (std::int16_t i = 1; i <= 6; ++i) {
    tb::Str255 text;
    tb::GetMenuItemText(m, i, &text);
    EXPECT_EQ(text.Str(), expected[i - 1]) << i;
  }
}

// The running program loads 'HLS#' through its byte-order flip, so the lists
// arrive in host order; without the flip they come as the file holds them.
// Both give the same texts.
class HintTextsTest : public ShortcutsTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) InstallProgramResourceTypes();
    ShortcutsTest::SetUp();
  }
  void TearDown() override {
    ShortcutsTest::TearDown();
    for (tb::ResType type : kProgramResourceTypes)
      if (type != 0) tb::RemoveResourceFlipper(type);
  }
};

INSTANTIATE_TEST_SUITE_P(ByteOrder, HintTextsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Flipped") : std::string("AsInFile");
                         });

TEST_P(HintTextsTest, HintTextsByKind) {
  ASSERT_TRUE(JoinHintLists());
  const char* const kLine[] = {
      "Line",
      "Line: Draws a line",
      "Line: click the first point (Shift: constrain the angle)",
      "Line: click the end point (Shift: constrain the angle)",
      "Line: click the next point (Shift: constrain the angle)",
      "Line: click the end point (Shift: constrain the angle), double-click to finish",
      "Line: click the next point (Shift: constrain the angle), double-click to finish",
      "",
  };
  for (std::int16_t kind = 0; kind <= 7; ++kind) {
    SCOPED_TRACE(kind);
    tb::Str255 text;
    const bool flag = FindHintText(1850, text, kind);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text.Str(), kLine[kind]);
  }
  // A kind-2 text in brackets follows the first-point word; entries of the
  // other two lists are found too.
  tb::Str255 text;
  EXPECT_FALSE(FindHintText(2000, text, 2));
  EXPECT_EQ(text.Str(), "Selection: click the first point (or drag a frame)");
  FindHintText(36, text, 1);
  EXPECT_EQ(text.Str(), "Quit: Ends the program");
  FindHintText(3002, text, 0);
  EXPECT_EQ(text.Str(), "Coordinates");
  // Unknown: empty and false.
  EXPECT_FALSE(FindHintText(999, text, 1));
  EXPECT_EQ(text.Str(), "");
  // The preferences' other wording of the modifier hint.
  const std::uint8_t wording = gPreferences.hintWordChoice;
  gPreferences.hintWordChoice = 1;
  FindHintText(1850, text, 2);
  EXPECT_EQ(text.Str(), "Line: click the first point (Shift: other choice)");
  gPreferences.hintWordChoice = wording;
}

// Each tool's hints say what its clicks do: trim keeps the clicked parts,
// the three-point arc ends at its second click, the free ellipse takes a
// centre and two axis points, the radius and diameter dimensions carry
// their names, and extend, break and hatch say more than their names (the
// hatch's, how an area is hatched).
TEST_P(HintTextsTest, ToolHintsSayWhatTheClicksDo) {
  ASSERT_TRUE(JoinHintLists());
  struct Case {
    std::int16_t command;
    std::int16_t kind;
    const char* says;
  };
  const Case cases[] = {
      {2130, 2, "first element on the part to keep"},
      {2130, 3, "second element on the part to keep"},
      {1870, 1, "two ends"},
      {1870, 2, "start point"},
      {1870, 3, "end point"},
      {1870, 4, "passes through"},
      {1884, 2, "centre"},
      {1884, 3, "first axis"},
      {1884, 4, "second axis"},
      {1522, 1, "Radius Dimension: Dimensions the radius"},
      {1523, 1, "Diameter Dimension: Dimensions the diameter"},
      {2132, 2, "element to extend"},
      {2134, 2, "select the element and its cutters first"},
      {1160, 2, "start of a stroke"},
      // The hatch tool draws strokes, no outline: its hints say how an
      // area is hatched and where the pattern is chosen.
      {1160, 1, "two clicks each; to hatch an area, select its outline"},
      {1160, 2, "attribute bar's hatch menu"},
  };
  for (const Case& c : cases) {
    tb::Str255 text;
    FindHintText(c.command, text, c.kind);
    EXPECT_NE(text.Str().find(c.says), std::string::npos)
        << c.command << " kind " << c.kind << ": " << text.Str();
  }
  for (const char* gone : {"part to remove", "draws an arrow"}) {
    for (std::int16_t command : {2130, 1522}) {
      tb::Str255 text;
      FindHintText(command, text, 2);
      EXPECT_EQ(text.Str().find(gone), std::string::npos) << text.Str();
    }
  }
}

TEST_F(ShortcutsTest, DamagedHintListIsRefusedWhole) {
  // A count of three entries with room for one.
  OpenAbove(
      "resource 'HLS#' 129 data {\n  i16 3\n  i16 36 0\n  pstring \"Q\" \"a\" \"\" \"\" \"\"\n}\n");
  EXPECT_FALSE(JoinHintLists());
  tb::Str255 text;
  EXPECT_FALSE(FindHintText(1850, text, 1));
  EXPECT_EQ(text.Str(), "");
  // Without an entry an identifier falls back to the text of the menu
  // item that carries it; one that no item carries has no text.
  tb::MenuHandle m = MakeMenu(23, 2, 0);
  tb::SetMenuItemText(m, 1, "Layer &Setup\tCtrl+L");
  tb::SetMenuItemText(m, 2, "All &Layers");
  tb::InsertMenu(m, 0);
  tb::BindCommandToItem(-77, 23, 1);
  tb::BindCommandToItem(18000, 23, 2);
  const struct {
    std::int16_t identifier;
    const char* text;
  } cases[] = {{-77, "Layer Setup"}, {18000, "All Layers"}, {18001, ""}, {0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    text.Assign("stale");
    EXPECT_FALSE(FindHintText(c.identifier, text, 1));
    EXPECT_EQ(text.Str(), c.text);
  }
}

TEST_F(ShortcutsTest, DamagedMenuBarListIsRefusedWhole) {
  // 'MBAR' 128 counts 40 menus but holds one: it is skipped, never read
  // past; the menus of 'MBAR' 130 still give their shortcuts.
  OpenAbove("resource 'MBAR' 128 data {\n  i16 40 130\n}\n");
  InstallOurMenus();
  BuildShortcutTable();
  EXPECT_GT(ShortcutCount(), 0);
  tb::EnableCommand(fw::cQuit, true);
  EXPECT_EQ(FindShortcutCommand('q', true, false, false, false), ChoiceOf(fw::cQuit));
}

TEST_F(ShortcutsTest, HighlightedItemShowsItsHint) {
  ASSERT_TRUE(JoinHintLists());
  RecordingHost host;
  ProgressHost* old = SetProgressHost(&host);
  tb::MenuHandle m = MakeMenu(5, 2, 0);
  tb::InsertMenu(m, 0);
  tb::BindCommandToItem(1850, 5, 1);
  ResetMenuItemHint();
  MenuSelectHint(5, 1);
  EXPECT_EQ(host.status, "Line: Draws a line");
  const int sets = host.sets;
  MenuSelectHint(5, 1);  // a repeat changes nothing
  EXPECT_EQ(host.sets, sets);
  MenuSelectHint(5, 2);  // no command: cleared
  EXPECT_EQ(host.status, "");
  // Menus above 127 are left alone.
  tb::MenuHandle big = MakeMenu(200, 1, 0);
  tb::InsertMenu(big, 0);
  tb::BindCommandToItem(36, 200, 1);
  MenuSelectHint(200, 1);
  EXPECT_EQ(host.status, "");
  StatusClearMessage(true);
  SetProgressHost(old);
  ResetMenuItemHint();
}

TEST_F(ShortcutsTest, ToolStateHintKinds) {
  struct Case {
    std::int16_t capacity, minimum, clicked, kind;
  };
  const Case cases[] = {
      {1024, 2, 0, 2}, {1024, 2, 1, 3}, {1024, 1, 1, 5}, {1024, 2, 2, 6},
      {1024, 3, 2, 4}, {2, 2, 1, 3},    {2, 2, 2, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToolStateHintKind(c.capacity, c.minimum, c.clicked), c.kind)
        << c.capacity << " " << c.minimum << " " << c.clicked;
}

// The application's command-key handler runs a shortcut's command once and
// leaves a disabled one alone.
class CountingApp : public TVRelApp {
 public:
  void RunMenuCommand(fw::CommandNumber command) override { ran.push_back(command); }
  void PrepareMenus() override { tb::EnableCommand(fw::cQuit, true); }
  std::vector<fw::CommandNumber> ran;
};

TEST_F(ShortcutsTest, CommandKeysRunTheirCommandOnce) {
  InstallOurMenus();
  BuildShortcutTable();
  CountingApp app;
  tb::EventRecord ev;
  ev.what = tb::keyDown;
  ev.message = 'q' | (12 << 8);
  ev.modifiers = tb::cmdKey | tb::controlKey;
  app.RespondToCommandKey(ev);
  EXPECT_EQ(app.ran, std::vector<fw::CommandNumber>{fw::cQuit});
  // Ctrl+Shift+E: its command is not enabled by the preparation.
  app.ran.clear();
  ev.message = 'E' | (14 << 8);
  ev.modifiers = tb::cmdKey | tb::controlKey | tb::shiftKey;
  app.RespondToCommandKey(ev);
  EXPECT_TRUE(app.ran.empty());
}

}  // namespace
