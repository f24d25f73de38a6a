#include "platform/menus/native_menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_bar.h"
#include "platform/windows/window_manager.h"

namespace w32 {
namespace {

class NativeMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(640, 420)));
    tb::ResetEvents();
    tb::InitWindows();
    tb::InitMenus();
  }
  void TearDown() override {
    for (HMENU m : made_) DestroyMenu(m);
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
  }
  HMENU Make() {
    made_.push_back(CreatePopupMenu());
    return made_.back();
  }
  // The press that opens the pop-up (the shell calls from a click).
  void Press(int x, int y) {
    host_->MouseDown(x, y);
    tb::EventRecord ev;
    ASSERT_TRUE(tb::GetNextEvent(tb::mDownMask, &ev));
  }

  host::HeadlessHost* host_ = nullptr;
  std::vector<HMENU> made_;
};

TEST_F(NativeMenusTest, ItemsCarryIdsAndDataAndTrackingAnswersTheChosenId) {
  HMENU sub = Make();
  ASSERT_TRUE(AppendMenuA(sub, MF_STRING, 7, "Inner"));
  HMENU menu = Make();
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 1, "First"));
  ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_GRAYED, 2, "Grey"));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_CHECKED, 3, "Checked"));
  ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<ULONG_PTR>(sub), "More"));
  EXPECT_EQ(GetMenuItemCount(menu), 5);
  EXPECT_EQ(GetSubMenu(menu, 4), sub);

  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  info.dwItemData = (200u << 16) | 4;
  ASSERT_TRUE(SetMenuItemInfoA(menu, 3, TRUE, &info));
  MENUITEMINFOA read{};
  read.fMask = MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 3, FALSE, &read));  // by command id 3
  EXPECT_EQ(read.dwItemData, (200u << 16) | 4);
  EXPECT_EQ(CheckMenuItem(menu, 3, MF_BYCOMMAND), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 3, MF_BYCOMMAND | MF_CHECKED), 0u);
  EXPECT_EQ(CheckMenuItem(menu, 99, MF_BYCOMMAND), static_cast<DWORD>(-1));

  // Release on the fourth row ("Checked": 18 + 8 + 18 pixels down).
  const int x = 100, y = 100;
  Press(x, y);
  host_->MouseMove(x + 10, y + 3 + 18 + 8 + 18 + 9);
  host_->MouseUp(x + 10, y + 3 + 18 + 8 + 18 + 9);
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, x, y, nullptr, nullptr), 3);

  // The grey entry chooses nothing; neither does a release outside.
  Press(x, y);
  host_->MouseUp(x + 10, y + 3 + 18 + 8 + 9);
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, x, y, nullptr, nullptr), 0);
  Press(x, y);
  host_->MouseUp(600, 400);
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, x, y, nullptr, nullptr), 0);

  // The keyboard reaches the sub-menu: a click leaves the pop-up open, the
  // arrows move down to "More" (skipping the separator and the grey entry)
  // and into the sub-menu, Return chooses.
  Press(x, y);
  host_->MouseUp(x, y);
  for (int i = 0; i < 3; ++i) host_->Key(host::kVK_DownArrow);
  host_->Key(host::kVK_RightArrow);
  host_->Key(host::kVK_Return);
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, x, y, nullptr, nullptr), 7);

  // Menus that are not ours.
  EXPECT_FALSE(
      TrackPopupMenuEx(reinterpret_cast<HMENU>(&made_), TPM_RETURNCMD, 0, 0, nullptr, nullptr));
  EXPECT_FALSE(AppendMenuA(reinterpret_cast<HMENU>(&made_), MF_STRING, 1, "x"));
  EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(&made_)), -1);
}

TEST_F(NativeMenusTest, ColumnBreaksContinueInAMoreSubMenu) {
  // Two columns of three entries, as the shell lays out a long menu.
  HMENU menu = Make();
  for (UINT id = 1; id <= 6; ++id) {
    const std::string text = "Entry " + std::to_string(id);
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING | (id == 4 ? MF_MENUBARBREAK : 0), id, text.c_str()));
  }
  const int x = 100, y = 100;
  struct Case {
    int downs;     // to reach the row in the first column (the fourth is "More")
    int intoMore;  // rows down inside "More" (0: stay in the first column)
    BOOL expected;
  };
  const Case cases[] = {{3, 0, 3}, {4, 1, 4}, {4, 3, 6}};
  for (const Case& c : cases) {
    Press(x, y);
    host_->MouseUp(x, y);
    for (int i = 0; i < c.downs; ++i) host_->Key(host::kVK_DownArrow);
    if (c.intoMore > 0) {
      host_->Key(host::kVK_RightArrow);  // enters "More" on its first entry
      for (int i = 1; i < c.intoMore; ++i) host_->Key(host::kVK_DownArrow);
    }
    host_->Key(host::kVK_Return);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, x, y, nullptr, nullptr), c.expected)
        << c.downs << " " << c.intoMore;
  }
}

}  // namespace
}  // namespace w32
