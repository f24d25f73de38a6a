#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menu_test_support.h"
#include "platform/events/events.h"
#include "platform/menus/menu_tracking.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/sound.h"
#include "ui/draw_state.h"
#include "ui/look_colors.h"
#include "ui/menus/menu_object.h"

namespace {

using ui_test::MenuTest;

struct LayoutCase {
  const char* name;
  std::int16_t templateId;
  float scale;
  // The control's frame (top, left, bottom, right).
  tb::Rect frame;
  // Each cell's rectangle and item, in cell order.
  std::vector<MenuCell> cells;
};

class MenuLayoutTest : public MenuTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(MenuLayoutTest, CellsFollowTheTemplate) {
  const LayoutCase& c = GetParam();
  gScreenScale = c.scale;
  tb::Rect frame = c.frame;
  bool showCurrent = false;
  TMenuCObj* menu = NewMenuCObjFromTemplate(c.templateId, frame, showCurrent);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(showCurrent);
  ASSERT_EQ(menu->Cells().size(), c.cells.size());
  for (std::size_t i = 0; i < c.cells.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(menu->Cells()[i].rect, c.cells[i].rect);
    EXPECT_EQ(menu->Cells()[i].item, c.cells[i].item);
  }
  menu->Free();
}

// NMtd 300: 4 cells, 2 columns, 24 by 24; 301: 5 cells, columns -2; 303:
// 3 cells, columns 0, size 0 (the frame's). The menu opens below the
// control's frame.
INSTANTIATE_TEST_SUITE_P(Templates, MenuLayoutTest,
                         testing::Values(LayoutCase{"rows",
                                                    300,
                                                    1.0f,
                                                    {0, 0, 20, 20},
                                                    {{{20, 0, 44, 24}, 300, 0},
                                                     {{20, 24, 44, 48}, 301, 0},
                                                     {{44, 0, 68, 24}, 302, 0},
                                                     {{44, 24, 68, 48}, 303, 0}}},
                                         LayoutCase{"columns -2, 5 cells",
                                                    301,
                                                    1.0f,
                                                    {0, 0, 20, 20},
                                                    {{{20, 0, 44, 24}, 300, 0},
                                                     {{44, 0, 68, 24}, 301, 0},
                                                     {{68, 0, 92, 24}, 302, 0},
                                                     {{20, 24, 44, 48}, 303, 0},
                                                     {{44, 24, 68, 48}, 304, 0}}},
                                         LayoutCase{"columns 0, zero size",
                                                    303,
                                                    1.0f,
                                                    {10, 5, 40, 35},
                                                    {{{40, 5, 70, 35}, 302, 0},
                                                     {{40, 35, 70, 65}, 302, 0},
                                                     {{40, 65, 70, 95}, 302, 0}}},
                                         LayoutCase{"120 dpi",
                                                    300,
                                                    1.25f,
                                                    {0, 0, 20, 20},
                                                    {{{20, 0, 50, 30}, 300, 0},
                                                     {{20, 30, 50, 60}, 301, 0},
                                                     {{50, 0, 80, 30}, 302, 0},
                                                     {{50, 30, 80, 60}, 303, 0}}}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(MenuTest, MissingTemplateGivesNoMenuAndUnknownClassFails) {
  tb::Rect frame{0, 0, 20, 20};
  bool show = false;
  EXPECT_EQ(NewMenuCObjFromTemplate(9999, frame, show), nullptr);
  // The drawing views' snap menu is a pop-up of their tracker, not a menu
  // object: a template naming it fails as an unknown class.
  EXPECT_EQ(fw::FindClassDesc("TSnapMenu"), nullptr);
  // A template naming the text menu gives one with its three texts.
  TMenuCObj* text = NewMenuCObjFromTemplate(304, frame, show);
  ASSERT_NE(text, nullptr);
  auto* list = dynamic_cast<TTextListMenuCObj*>(text);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->CellCount(), 3);
  EXPECT_EQ(list->ItemText(1), "Item 1");
  EXPECT_EQ(list->ItemText(3), "Item 3");
  text->Free();
}

// Cells: 2 disabled, 3 a sub-menu of 'NMtd' 301, 4 the marked current one.
class StatedMenu : public TMenuCObj {
 public:
  std::int16_t CellMark(std::int16_t index) const override {
    switch (index) {
      case 2:
        return kCellDisabled;
      case 3:
        return kSubMenuState + 301;
      case 4:
        return kCellMarked;
      default:
        return 0;
    }
  }
};

TEST_F(MenuTest, CellStatesDimMarkAndOpenSubMenus) {
  StatedMenu menu;
  menu.Init(4, 4, 300, 500, tb::Rect{0, 0, 24, 24});
  menu.UpdateCellStates();
  EXPECT_EQ(menu.CurrentCell(), 4);  // the last marked cell below 0x4000
  EXPECT_EQ(menu.FindCellWithState(kCellDisabled), 2);
  // The sub-menu's state carries no state bits.
  EXPECT_EQ(menu.FindCellWithState(kCellMarked | kCellDisabled), 4);
  TMenuCObj* sub = menu.NewSubMenu(301, tb::Rect{0, 48, 24, 72});
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->CellCount(), 5);
  EXPECT_EQ(sub->Cells()[0].rect, (tb::Rect{0, 48, 24, 72}));
  sub->Free();
  // Without a template of that id, the platform menu of the id opens one
  // cell height above the given rectangle.
  TMenuCObj* platform = menu.NewSubMenu(113, tb::Rect{24, 48, 38, 72});
  auto* popUp = dynamic_cast<TESPopUp*>(platform);
  ASSERT_NE(popUp, nullptr);
  EXPECT_EQ(popUp->MenuId(), 113);
  EXPECT_EQ(popUp->GetMenuRect(), (tb::Rect{10, 48, 24, 72}));
  platform->Free();
}

// Drawn as a popped-up menu: a disabled cell is grayed (half its black
// picture cleared), a sub-menu cell carries the mark at its right edge, and
// a normal cell keeps its picture whole.
TEST_F(MenuTest, DisabledAndSubMenuCellsDraw) {
  StatedMenu menu;
  menu.SetDisplayView(content_);
  // Columns 0: every cell shows picture 302, a filled square (4..20 by 6..18).
  menu.Init(4, 0, 302, 500, tb::Rect{100, 20, 124, 44});
  content_->Focus();
  menu.DrawCells(tb::Rect{100, 20, 124, 116}, tb::Point{0, 0});
  auto countBlack = [&](int cell) {
    int black = 0;
    for (int v = 108; v < 116; ++v)
      for (int h = 8; h < 16; ++h) {
        const tb::Point g = Global({v, 20 + 24 * (cell - 1) + h});
        if (Pixel(g.h, g.v) == 0x000000) ++black;
      }
    return black;
  };
  EXPECT_EQ(countBlack(1), 64);
  EXPECT_EQ(countBlack(2), 32);  // grayed
  // Cells without a picture (items below 100 show the missing picture 1):
  // only the sub-menu mark of cell 3 is black, a 4 by 7 arrow ending 4
  // pixels left of the cell's right edge, vertically centred.
  StatedMenu bare;
  bare.SetDisplayView(content_);
  bare.Init(4, 4, 0, 500, tb::Rect{140, 20, 164, 44});
  content_->Focus();
  bare.DrawCells(tb::Rect{140, 20, 164, 116}, tb::Point{0, 0});
  std::vector<int> blackByCell(4, 0);
  for (int cell = 0; cell < 4; ++cell)
    for (int v = 140; v < 164; ++v)
      for (int h = 1; h < 23; ++h) {
        const tb::Point g = Global({v, 20 + 24 * cell + h});
        if (Pixel(g.h, g.v) == 0x000000) ++blackByCell[static_cast<std::size_t>(cell)];
      }
  EXPECT_EQ(blackByCell, (std::vector<int>{0, 0, blackByCell[2], 0}));
  EXPECT_GT(blackByCell[2], 8);
  const tb::Point tip = Global({140 + 8 + 3, 20 + 48 + 24 - 4 - 4});
  EXPECT_EQ(Pixel(tip.h, tip.v), 0x000000u);
  Snapshot("menu_cells.png");
}

// A grid without a view to place it by is not popped up: the platform's
// beep, and no choice, whatever the pointer does where it would open.
TEST_F(MenuTest, AGridWithoutAnOwnerViewBeepsAndPopsNothingUp) {
  StatedMenu menu;
  menu.Init(4, 4, 300, 500, tb::Rect{100, 20, 124, 44});
  tb::ResetBeepCount();
  // A press and release on the first cell of a grid placed at the screen's
  // corner.
  host_->MouseDown(32, 112);
  host_->MouseUp(32, 112);
  EXPECT_EQ(menu.PopUp(), 0);
  EXPECT_EQ(tb::BeepCount(), 1);
  EXPECT_TRUE(menu.dismissed);
  EXPECT_EQ(menu.chosenCell, 0);
}

TEST_F(MenuTest, ADisabledCellCannotBeChosen) {
  content_->Focus();
  StatedMenu menu;
  menu.SetDisplayView(content_);
  menu.Init(4, 4, 300, 500, tb::Rect{100, 20, 124, 44});
  const tb::Point origin = Global({0, 0});
  // Release on cell 2 (disabled): nothing is chosen.
  const int y = origin.v + 112, x2 = origin.h + 56, x1 = origin.h + 32;
  host_->MouseDown(x1, y);
  host_->MouseMove(x2, y);
  host_->MouseUp(x2, y);
  EXPECT_EQ(menu.PopUp(), 0);
  EXPECT_TRUE(menu.dismissed);
  host_->MouseDown(x1, y);
  host_->MouseMove(x1 + 1, y);
  host_->MouseUp(x1 + 1, y);
  EXPECT_EQ(menu.PopUp(), 500);
}

// A menu popped up from its control shows its cells with a 2-pixel black
// shadow along its right and bottom edges (looked at while the pointer
// rests on a cell, when the status line is told the cell's hint).
TEST_F(MenuTest, APoppedUpMenuCastsAShadow) {
  auto* control = AddControl(300, fw::VPoint{40, 40});
  TMenuCObj* menu = control->MenuObject();
  ASSERT_NE(menu, nullptr);
  int shadow = -1, area = 0, cellPixels = 0;
  MenuObjectServices services = GetMenuObjectServices();
  services.hintText = [](std::int32_t, std::string& text) {
    text = "hint";
    return true;
  };
  services.showStatus = [&](const std::string&) {
    if (shadow >= 0) return;
    const tb::Point o = menu->GetOrigin(true);
    tb::Rect b = menu->Bounds();
    tb::OffsetRect(&b, o.h, o.v);
    shadow = area = cellPixels = 0;
    auto count = [&](int top, int left, int bottom, int right) {
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
          ++area;
          shadow += Pixel(x, y) == 0 ? 1 : 0;
        }
    };
    count(b.top + 2, b.right, b.bottom + 2, b.right + 2);  // along the right
    count(b.bottom, b.left + 2, b.bottom + 2, b.right);    // along the bottom
    for (int x = b.left + 2; x < b.right - 2; ++x) cellPixels += Pixel(x, b.top + 4) == 0 ? 0 : 1;
  };
  SetMenuObjectServices(services);
  const tb::Point press = Global({52, 52});
  const tb::Point cell = Global({100, 52});
  host_->MouseDown(press.h, press.v, tb::controlKey);
  host_->MouseMove(cell.h, cell.v, tb::controlKey);
  host_->MouseUp(cell.h, cell.v, tb::controlKey);
  Settle();
  ASSERT_GT(area, 0) << "the pop-up showed the cell's hint";
  EXPECT_EQ(shadow, area);
  EXPECT_GT(cellPixels, 0) << "the cells are drawn inside the shadow";
}

struct PressCase {
  const char* name;
  std::int16_t templateId;
  std::uint16_t modifiers;
  // Moves after the press (view coordinates of the content), the release
  // is at the last one.
  std::vector<fw::VPoint> path;
  std::vector<fw::CommandNumber> commands;
  std::vector<fw::EventNumber> events;
};

class MenuPressTest : public MenuTest, public testing::WithParamInterface<PressCase> {};

TEST_P(MenuPressTest, ThePressDecides) {
  const PressCase& c = GetParam();
  auto* control = AddControl(c.templateId, fw::VPoint{40, 40});
  control->SetPopUpDelay(30);
  control->SetCurrentItem(2, false);
  const tb::Point press = Global({52, 52});
  host_->MouseDown(press.h, press.v, c.modifiers);
  for (const fw::VPoint& p : c.path) {
    const tb::Point g = Global(p);
    host_->MouseMove(g.h, g.v, c.modifiers);
  }
  const tb::Point release = c.path.empty() ? press : Global(c.path.back());
  host_->MouseUp(release.h, release.v, c.modifiers);
  Settle();
  EXPECT_EQ(document_.commands, c.commands);
  EXPECT_EQ(content_->events, c.events);
}

// NMtd 300 pops up below the control (at 40, 40; 24 by 24): cell 3 lies at
// 88..112 vertically, 40..64 horizontally in the content view.
INSTANTIATE_TEST_SUITE_P(
    Presses, MenuPressTest,
    testing::Values(
        // A short press runs the current cell's command.
        PressCase{"short", 300, 0, {}, {3002}, {fw::mMenuControlHit}},
        // The Control key pops the menu up at once; a release on cell 3 chooses it.
        PressCase{
            "control", 300, tb::controlKey, {{96, 50}, {100, 52}}, {3003}, {fw::mMenuControlHit}},
        // Moving 3 pixels pops it up too.
        PressCase{"moved 3 pixels",
                  300,
                  0,
                  {{52, 55}, {96, 50}, {100, 52}},
                  {3003},
                  {fw::mMenuControlHit}},
        // One cell: a push button that runs its command on release.
        PressCase{"one cell", 302, 0, {}, {3201}, {fw::mHit}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(MenuTest, ADimmedControlTakesNoPress) {
  auto* control = AddControl(300, fw::VPoint{40, 40});
  control->DimState(true, false);
  const tb::Point p = Global({52, 52});
  host_->Click(p.h, p.v);
  Settle();
  EXPECT_TRUE(document_.commands.empty());
  EXPECT_TRUE(content_->events.empty());
}

// On a 1-bit screen the menu objects draw black on white: the menu
// control's face (normal, pressed, dimmed, with and without the icon bevel),
// popped-up cells with a disabled and a sub-menu cell, palette buttons with
// their pop-up marks, the closed text field and the snap cell's face. At
// depth 32 each has gray, which the same count sees.
TEST_F(MenuTest, OnA1BitScreenMenuObjectsHaveNoGrayPixel) {
  struct Case {
    std::string name;
    // Draws the object; answers the content view's rectangle it covers.
    std::function<tb::Rect()> draw;
  };
  auto control = [this](bool icon, bool pressed, bool dimmed) {
    return [=, this] {
      auto* c = AddControl(300, fw::VPoint{40, 40});
      c->SetCurrentItem(2, false);
      if (icon) c->InstallIconAdorner();
      c->SetHilite(pressed, false);
      c->DimState(dimmed, false);
      c->DrawNow();
      const tb::Rect r{40, 40, 64, 64};
      c->Free();
      return r;
    };
  };
  auto cells = [this] {
    StatedMenu menu;
    menu.SetDisplayView(content_);
    menu.Init(4, 0, 302, 500, tb::Rect{100, 20, 124, 44});
    content_->Focus();
    menu.DrawCells(tb::Rect{100, 20, 124, 116}, tb::Point{0, 0});
    return tb::Rect{100, 20, 124, 116};
  };
  auto paletteButton = [this](bool pressed) {
    return [=, this] {
      TPalleteMenuCObj group;
      group.SetDisplayView(content_);
      group.Init(4, 2, 300, 3001, tb::Rect{140, 20, 166, 46});
      content_->Focus();
      SaveDrawState state;
      const tb::Rect r{140, 150, 166, 176};
      group.DrawCell(-1, r, pressed, false);
      group.DrawPopUpMarks(r);
      return r;
    };
  };
  auto textField = [this] {
    TTextListMenuCObj list;
    content_->Focus();
    SaveDrawState state;
    TextSmoothingForDepth text(CDrawPerDevice::CurrentDepth());
    const tb::Rect r{180, 20, 198, 100};
    // Either look gives back the rectangle inside the black frame.
    EXPECT_EQ(DrawTextFieldFrame(r), (tb::Rect{181, 21, 197, 99}));
    list.DrawCell(-1, r, false, false);
    return r;
  };
  auto snapCell = [this] {
    content_->Focus();
    SaveDrawState state;
    const tb::Rect r{200, 20, 216, 80};
    DrawSnapCellBevel(r);
    return r;
  };
  const std::vector<Case> cases = {
      {"menu control", control(false, false, false)},
      {"menu control pressed", control(false, true, false)},
      {"menu control dimmed", control(false, false, true)},
      {"menu control with icon bevel", control(true, false, false)},
      {"menu control with icon bevel pressed", control(true, true, false)},
      {"popped-up cells", cells},
      {"palette button", paletteButton(false)},
      {"palette button pressed", paletteButton(true)},
      {"closed text field", textField},
      {"snap cell", snapCell},
  };
  auto grays = [this](const tb::Rect& r) {
    const tb::Point tl = Global({r.top, r.left}), br = Global({r.bottom, r.right});
    return GrayPixels(tb::Rect{tl.v, tl.h, br.v, br.h});
  };
  for (bool colour : {true, false}) {
    CDrawPerDevice::SetColorDrawingAvailable(colour);
    for (const Case& c : cases) {
      const tb::Rect r = c.draw();
      if (colour) {
        EXPECT_GT(grays(r), 0) << c.name << " at depth 32";
      } else {
        EXPECT_EQ(grays(r), 0) << c.name;
      }
    }
    Snapshot(colour ? "menu_objects_32.png" : "menu_objects_1.png");
  }
  CDrawPerDevice::SetColorDrawingAvailable(true);
}

// A face drawn from the cached images looks as the face drawn in full, for
// each current cell and dimmed or not: the images follow the current item
// and the dimmed state picks the dimmed image.
TEST_F(MenuTest, AFaceFromTheCachedImagesLooksAsTheFullDrawing) {
  auto* control = AddControl(300, fw::VPoint{40, 40});
  ASSERT_NE(control->MenuObject(), nullptr);
  const tb::Rect face = GlobalExtent(control);
  auto draw = [&](bool images) {
    control->useImages = images ? 1 : 0;
    control->DrawNow();
    std::vector<std::uint32_t> pixels;
    for (int y = face.top; y < face.bottom; ++y)
      for (int x = face.left; x < face.right; ++x) pixels.push_back(Pixel(x, y));
    return pixels;
  };
  std::vector<std::vector<std::uint32_t>> faces;
  for (std::int16_t cell : {1, 3, 2}) {
    for (bool dimmed : {false, true, false}) {
      control->SetCurrentItem(cell, false);
      control->DimState(dimmed, false);
      const std::vector<std::uint32_t> full = draw(false);
      EXPECT_EQ(draw(true), full) << "cell " << cell << (dimmed ? " dimmed" : "");
      faces.push_back(full);
    }
  }
  EXPECT_NE(faces[0], faces[1]) << "the dimmed face differs";
  EXPECT_NE(faces[0], faces[3]) << "another cell shows another picture";
}

}  // namespace
