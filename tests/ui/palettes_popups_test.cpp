#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "menu_test_support.h"
#include "platform/events/events.h"
#include "platform/framework/control_text.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_tracking.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/draw_state.h"
#include "ui/look_colors.h"

namespace {

using ui_test::MenuTest;

class PaletteTest : public MenuTest {
 protected:
  // Two rows: a group of 4 tools (2 columns) and a single tool; then,
  // after a gap, a group of 3 tools kept out of the command list.
  void Build() {
    palette_.Init();
    palette_.paletteView = content_;
    palette_.LoadButtonTemplate();
    palette_.AddToolGroup(4, 2, 300, 3001, true);
    palette_.AddToolGroup(1, 1, 306, 3101, true);
    palette_.NewRow();
    palette_.AddGap();
    palette_.AddToolGroup(3, 1, 307, 3201, false);
  }
  TPallete palette_;
};

TEST_F(PaletteTest, RowsAndGapsPlaceTheButtons) {
  struct Case {
    float scale;
    std::vector<tb::Rect> buttons;
  };
  // Picture 29505 is 24 by 24: buttons are 26 square, 32 at 120 dpi.
  const std::vector<Case> cases = {
      {1.0f, {{0, 0, 26, 26}, {0, 26, 26, 52}, {29, 0, 55, 26}}},
      {1.25f, {{0, 0, 32, 32}, {0, 32, 32, 64}, {35, 0, 67, 32}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    gScreenScale = c.scale;
    tb::ResetEvents();
    palette_.ReleaseGroups();
    ResetPaletteUnit();
    InitPaletteUnit();
    Build();
    ASSERT_EQ(palette_.lastGroup, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(palette_.buttons[i], c.buttons[i]) << i;
    // The first group pops up beside its button.
    EXPECT_EQ(palette_.groups[0]->Cells()[0].rect.left, c.buttons[0].right);
  }
  // Only the groups added with the flag are in the command list.
  const std::vector<PaletteCommandEntry> listed = {
      {3001, 300}, {3002, 301}, {3003, 302}, {3004, 303}, {3101, 306}};
  ASSERT_NE(PaletteCommandList(), nullptr);
  EXPECT_EQ(*PaletteCommandList(), listed);
}

TEST_F(PaletteTest, SelectCommandShowsTheToolAndAnUnknownOneChangesNothing) {
  Build();
  palette_.SelectCommand(3003, true);
  EXPECT_EQ(palette_.groups[0]->CurrentCell(), 3);
  EXPECT_TRUE(palette_.IsCommandPressed(3003));
  EXPECT_EQ(palette_.PictureForCommand(3003), 302);
  EXPECT_EQ(palette_.PictureForCommand(3202), 308);

  const auto pressedBefore = palette_.pressed;
  std::vector<std::int16_t> currentBefore;
  for (int i = 0; i <= palette_.lastGroup; ++i)
    currentBefore.push_back(palette_.groups[i]->CurrentCell());
  for (std::int16_t unknown : {0, 2999, 3005, 9999}) {
    palette_.SelectCommand(unknown, true);
    palette_.SelectCommand(unknown, false);
    EXPECT_EQ(palette_.pressed, pressedBefore) << unknown;
    for (int i = 0; i <= palette_.lastGroup; ++i)
      EXPECT_EQ(palette_.groups[i]->CurrentCell(), currentBefore[i]) << unknown;
  }
  // Deselecting raises the button and keeps the group's tool.
  palette_.SelectCommand(3003, false);
  EXPECT_FALSE(palette_.IsCommandPressed(3003));
  EXPECT_EQ(palette_.groups[0]->CurrentCell(), 3);
}

TEST_F(PaletteTest, ASingleToolGroupRunsOnReleaseWithoutPoppingUp) {
  Build();
  const tb::Point inOne{10, 30};
  palette_.MouseDown(inOne);
  palette_.MouseHeld(inOne);  // one cell: nothing pops up
  EXPECT_EQ(palette_.MouseUp(), 3101);
  EXPECT_TRUE(palette_.pressed[1]);
  EXPECT_EQ(palette_.pressedGroup, -1);
  EXPECT_EQ(palette_.FindGroupAt(inOne, true), 3101);
  EXPECT_EQ(palette_.FindGroupAt(inOne, false), 2);
  EXPECT_EQ(palette_.FindGroupAt(tb::Point{200, 200}, true), 0);
}

// At depth 32 and at depth 1 (no colour drawing).
class PalettePopUpTest : public PaletteTest, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    CDrawPerDevice::SetColorDrawingAvailable(true);
    PaletteTest::TearDown();
  }
};

TEST_P(PalettePopUpTest, HoldingAGroupPopsItUpAndTheChoiceBecomesCurrent) {
  const bool colour = GetParam();
  CDrawPerDevice::SetColorDrawingAvailable(colour);
  Build();
  const tb::Point button{10, 10};
  const tb::Point origin = Global({0, 0});
  // The group pops up beside the button (26..78 by 0..52); cell 4 lies at
  // 26..52 vertically, 52..78 horizontally.
  const int x = origin.h + 64, y = origin.v + 38;
  std::string png;
  std::vector<std::uint32_t> frame;
  int grays = -1;
  tb::SetMenuSelectHook([&](std::int16_t, std::int16_t item) {
    if (item != 4 || !png.empty()) return;
    png = Snapshot(colour ? "palette_popped_up.png" : "palette_popped_up_1.png");
    // The group's frame (left, right, bottom), black on the white of the
    // window on either screen; the cells keep the face colour.
    auto at = [&](int h, int v) { return Pixel(origin.h + h, origin.v + v); };
    frame = {at(25, 20), at(80, 20), at(81, 20), at(40, 54), at(40, 55)};
    // The pressed button, the group's cells, frame and shadow: gray only
    // in the colour look.
    grays = GrayPixels(tb::Rect{origin.v, origin.h, static_cast<std::int16_t>(origin.v + 57),
                                static_cast<std::int16_t>(origin.h + 83)});
  });
  // The press that the palette view hands over is still down when the
  // group pops up: the tracking takes it from the group's first cell.
  host_->MouseDown(origin.h + 39, origin.v + 13);
  host_->MouseMove(x - 2, y);
  host_->MouseMove(x, y);
  host_->MouseUp(x, y);
  palette_.MouseDown(button);
  palette_.MouseHeld(button);
  tb::SetMenuSelectHook(nullptr);
  EXPECT_TRUE(palette_.poppedUp);
  EXPECT_EQ(palette_.MouseUp(), 3004);
  EXPECT_EQ(palette_.groups[0]->CurrentCell(), 4);
  EXPECT_FALSE(png.empty());
  EXPECT_EQ(frame,
            (std::vector<std::uint32_t>{0x000000u, 0x000000u, 0xFFFFFFu, 0x000000u, 0xFFFFFFu}));
  if (colour) {
    EXPECT_GT(grays, 0);
  } else {
    EXPECT_EQ(grays, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, PalettePopUpTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Depth32" : "Depth1";
                         });

// ---- Pop-ups ------------------------------------------------------------------------

TEST_F(MenuTest, PopUpCommandNumbersStandForTheirMenuAndItem) {
  // Menus above 127 and items above 255 never run a bound command: their
  // items stand for -(menu id x 256 + item), as an unbound item of the menu
  // bar does. A low item runs the command bound to it, or stands for itself
  // when it has none.
  constexpr std::int32_t kBound = 4711;
  tb::BindCommandToItem(kBound, 20, 2);
  tb::BindCommandToItem(kBound + 1, 130, 7);
  struct Case {
    std::int16_t menuId;
    std::int16_t item;
    std::int32_t command;
  };
  const std::vector<Case> cases = {
      {200, 3, -51203}, {100, 300, -25900}, {-200, 3, -51203}, {130, 7, -33287},
      {128, 1, -32769}, {20, 2, kBound},    {-20, 2, kBound},  {20, 3, -5123},
  };
  TESPopUpMenuControl control;
  for (const Case& c : cases) {
    control.SetSignedMenuId(c.menuId);
    EXPECT_EQ(control.CommandForCell(c.item), c.command) << c.menuId << "/" << c.item;
    EXPECT_EQ(
        tb::UnboundItemCommand(static_cast<std::int16_t>(std::abs(c.menuId)), c.item) == c.command,
        c.command != kBound)
        << c.menuId << "/" << c.item;
  }
  tb::UnbindCommand(kBound);
  tb::UnbindCommand(kBound + 1);
}

TEST(FontSizePopup, SizesKeepTwoSignificantDigits) {
  const std::vector<std::pair<std::int16_t, std::int16_t>> cases = {
      {9, 9}, {120, 120}, {135, 130}, {999, 990}, {1049, 1000}, {2550, 2500}};
  for (const auto& [in, out] : cases) {
    TFontSizeMDEFMCntrl control;
    SetFontSizePopupValue(control, in);
    EXPECT_EQ(control.size, out) << in;
  }
}

TEST_F(MenuTest, StyleChecks) {
  auto* style = AddControl<TStyleMDEFMCntrl>(131, fw::VPoint{10, 10}, {20, 120});
  // The control keeps items 1 to 4 of its menu.
  EXPECT_EQ(style->CellCount(), 4);
  tb::MenuHandle menu = tb::NewMenu(150, "Style");
  for (const char* t :
       {"Plain", "Bold", "Italic", "Underline", "Outline", "Shadow", "Condensed", "Extended"})
    tb::AppendMenuItemText(menu, t);
  struct Case {
    tb::Style style;
    std::vector<std::int16_t> checked;
    tb::Style readBack;
  };
  const std::vector<Case> cases = {
      {tb::bold | tb::italic, {2, 3}, tb::bold | tb::italic},
      {tb::condense | tb::extend, {}, 0},
      {tb::condense | tb::underline, {4, 7}, tb::condense | tb::underline},
      {0, {}, 0},
  };
  for (const Case& c : cases) {
    tb::CheckItem(menu, 1, true);
    SetStyleMenuChecks(menu, c.style);
    std::vector<std::int16_t> checked;
    for (std::int16_t i = 1; i <= 8; ++i)
      if (tb::GetItemMark(menu, i)) checked.push_back(i);
    EXPECT_EQ(checked, c.checked) << int(c.style);
    tb::Style back = 0xFF;
    StyleFromMenuChecks(menu, back);
    EXPECT_EQ(back, c.readBack) << int(c.style);
  }
  tb::DisposeMenu(menu);

  // Bold twice checks and unchecks it; Plain clears every check.
  tb::MenuHandle own = style->MenuHandle();
  style->AcceptChoice(2);
  EXPECT_NE(tb::GetItemMark(own, 2), 0);
  tb::Style item = 0;
  StylePopupItemStyle(*style, item);
  EXPECT_EQ(item, tb::bold);
  style->AcceptChoice(3);
  style->AcceptChoice(2);
  EXPECT_EQ(tb::GetItemMark(own, 2), 0);
  EXPECT_NE(tb::GetItemMark(own, 3), 0);
  style->AcceptChoice(1);
  for (std::int16_t i = 1; i <= 4; ++i) EXPECT_EQ(tb::GetItemMark(own, i), 0) << i;
  EXPECT_EQ(PopupCurrentItem(*style), 1);
}

TEST_F(MenuTest, ANegativeMenuIdOpensUpward) {
  auto* up = AddControl<TESPopUpMenuControl>(-130, fw::VPoint{200, 10}, {20, 120});
  auto* down = AddControl<TESPopUpMenuControl>(130, fw::VPoint{100, 10}, {20, 120});
  auto* upMenu = dynamic_cast<TESPopUp*>(up->MenuObject());
  auto* downMenu = dynamic_cast<TESPopUp*>(down->MenuObject());
  ASSERT_NE(upMenu, nullptr);
  ASSERT_NE(downMenu, nullptr);
  EXPECT_EQ(upMenu->MenuId(), 130);
  EXPECT_EQ(upMenu->Direction(), -1);
  upMenu->LayoutCells();
  downMenu->LayoutCells();
  // The menu object works in the control's coordinates: upward its bottom
  // meets the control's top, downward its top meets the control's bottom.
  EXPECT_EQ(upMenu->Bounds().bottom, 0);
  EXPECT_EQ(downMenu->Bounds().top, 20);
  EXPECT_EQ(upMenu->Bounds().left, 0);
  EXPECT_EQ(upMenu->CellCount(), 7);
  EXPECT_EQ(upMenu->Bounds().bottom - upMenu->Bounds().top, 7 * 14);
}

TEST_F(MenuTest, TheKeyboardSends11AndTheMouse32ThenItsOwnNumber) {
  auto* sizes = AddControl<TFontSizeMDEFMCntrl>(130, fw::VPoint{40, 40}, {20, 80});
  // Space pops the menu up; a click far away closes it.
  host_->Click(5, 470);
  tb::EventRecord space;
  space.what = tb::keyDown;
  space.message = ' ';
  sizes->RespondToKeyDown(space);
  EXPECT_EQ(content_->events, (std::vector<fw::EventNumber>{fw::mMenuControlHit}));
  Settle();
  content_->events.clear();

  // The mouse: press and release on the control (the menu stays open), a
  // click far away closes it; the release sends 32, then the control's own.
  const tb::Point p = Global({50, 60});
  host_->MouseDown(p.h, p.v);
  host_->MouseUp(p.h, p.v);
  host_->Click(5, 470);
  Settle();
  EXPECT_EQ(content_->events, (std::vector<fw::EventNumber>{fw::mPopupHit, fw::mHit}));
  EXPECT_EQ(sizes->size, 12);
}

}  // namespace

namespace {

using ui_test::MenuTest;

// Items of the size menu set the size; its last item asks for another size
// in dialog 1037, whose field shows the current size: OK takes the typed
// size, Cancel leaves it; without the other-size flag the item is refused.
TEST_F(MenuTest, TheFontSizeMenuAndItsOtherSizeDialog) {
  auto* sizes = AddControl<TFontSizeMDEFMCntrl>(130, fw::VPoint{40, 40}, {20, 80});
  EXPECT_TRUE(sizes->AcceptChoice(130 << 16 | 5));  // "18"
  EXPECT_EQ(PopupCurrentItem(*sizes), 18);

  std::int32_t shown = 0;
  fw::IDType answer = fw::MakeID("cncl");
  std::int32_t typed = 0;
  const ModalDialogLoop saved = SetModalDialogLoop([&](fw::TWindow& window) {
    auto* field = dynamic_cast<fw::TNumberText*>(window.FindSubviewById(fw::MakeID("FoSi")));
    if (field) {
      shown = field->GetValue();
      if (typed) field->SetValue(typed, false);
    }
    return answer;
  });
  const std::int32_t last = 130 << 16 | 7;
  EXPECT_FALSE(sizes->AcceptChoice(last));
  EXPECT_EQ(shown, 18);
  EXPECT_EQ(sizes->size, 18);
  answer = fw::MakeID("ok  ");
  typed = 27;
  EXPECT_TRUE(sizes->AcceptChoice(last));
  EXPECT_EQ(sizes->size, 27);
  sizes->otherSize = false;
  shown = 0;
  EXPECT_FALSE(sizes->AcceptChoice(last));
  EXPECT_EQ(shown, 0);  // no dialog
  SetModalDialogLoop(saved);
}

}  // namespace

namespace {

using ui_test::MenuTest;

// Editing the items of a pop-up's menu: a text is taken literally (an
// opening parenthesis does not disable it), positions past the end append,
// out-of-range items are ignored and DeleteAllItems leaves none.
TEST_F(MenuTest, PopUpItemsAreEditedLiterally) {
  tb::MenuHandle menu = tb::NewMenu(170, "Names");
  for (const char* t : {"One", "Two", "Three", "Four", "Five"}) tb::AppendMenuItemText(menu, t);
  tb::InsertMenu(menu, tb::hierMenu);
  auto* names = AddControl<TESPopUpMenuControl>(170, fw::VPoint{10, 10}, {20, 120});
  names->InsertItem("(Other", 0);
  names->InsertItem("Last;<B", 99);
  names->InsertItem("", 2);  // nothing
  ASSERT_EQ(names->CellCount(), 7);
  EXPECT_EQ(names->ItemText(1), "(Other");
  EXPECT_TRUE(tb::IsMenuItemEnabled(menu, 1));
  EXPECT_EQ(names->ItemText(7), "Last;<B");
  EXPECT_EQ(names->ItemText(8), "");
  EXPECT_EQ(names->ItemText(0), "");
  names->DeleteItem(9);
  names->DeleteItem(2);  // "One"
  EXPECT_EQ(names->ItemText(2), "Two");
  names->SetItemText(2, "Deux");
  EXPECT_EQ(names->ItemText(2), "Deux");
  names->SetCurrentItem(4, false);
  names->SetCurrentItem(40, false);  // ignored
  EXPECT_EQ(names->CurrentCell(), 4);
  names->DeleteAllItems();
  EXPECT_EQ(names->CellCount(), 0);
  tb::DeleteMenu(170);
}

// A pop-up's items get menu letters while it is up: with the menu open,
// the letter of an item chooses it. The item texts stay as they were.
TEST_F(MenuTest, ALetterKeyChoosesAPopUpItem) {
  tb::MenuHandle menu = tb::NewMenu(171, "Fruit");
  for (const char* t : {"Apple", "Banana", "Cherry", "Damson"}) tb::AppendMenuItemText(menu, t);
  tb::InsertMenu(menu, tb::hierMenu);
  auto* fruit = AddControl<TESPopUpMDEFMCntrl>(171, fw::VPoint{40, 40}, {20, 120});
  fruit->SetCurrentItem(1, false);
  // A click on the control leaves the menu open; C chooses Cherry.
  const tb::Point p = Global({50, 60});
  host_->MouseDown(p.h, p.v);
  host_->MouseUp(p.h, p.v);
  host_->Key(host::kVK_C);
  Settle();
  EXPECT_EQ(fruit->CurrentCell(), 3);
  for (std::int16_t i = 1; i <= 4; ++i) {
    tb::Str255 text;
    tb::GetMenuItemText(menu, i, &text);
    EXPECT_EQ(text.View().find('&'), std::string_view::npos) << i;
  }
  tb::Str255 third;
  tb::GetMenuItemText(menu, 3, &third);
  EXPECT_EQ(third.Str(), "Cherry");
  tb::DeleteMenu(171);
}

}  // namespace
