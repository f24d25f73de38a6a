#include "platform/menus/menu_tracking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_look.h"
#include "platform/menus/menu_resources.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/menus/menu_test_support.h"

namespace tb {
namespace {

using Seen = std::vector<std::pair<std::int16_t, std::int16_t>>;

class MenuTrackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = testing::OpenTestMenuScreen();
    SetMenuSelectHook([this](std::int16_t menu, std::int16_t item) {
      seen_.push_back({menu, item});
      if (onSelect_) onSelect_(menu, item);
    });
  }
  void TearDown() override {
    SetMenuSelectHook(nullptr);
    testing::CloseTestMenuScreen();
  }

  static Point Center(const Rect& r) { return testing::RectCenter(r); }
  static Point TitleCenter(std::int16_t menuID) { return testing::TitleCenter(menuID); }
  static Rect BarItemRect(std::int16_t menuID, std::int16_t item) {
    return testing::BarItemRect(menuID, item);
  }
  static Point ItemPoint(std::int16_t menuID, std::int16_t item) {
    return testing::BarItemPoint(menuID, item);
  }

  // The program's side: takes the press and hands it to MenuSelect.
  std::int32_t SelectFromPress() {
    EventRecord ev;
    EXPECT_TRUE(GetNextEvent(mDownMask, &ev));
    WindowPtr w = nullptr;
    EXPECT_EQ(FindWindow(ev.where, &w), inMenuBar);
    const std::int32_t result = MenuSelect(ev.where);
    HiliteMenu(0);
    return result;
  }

  void Drag(Point from, const std::vector<Point>& path) {
    host_->MouseDown(from.h, from.v);
    for (const Point& p : path) host_->MouseMove(p.h, p.v);
    host_->MouseUp(path.back().h, path.back().v);
  }

  std::uint32_t ScreenPixel(Point p) {
    PresentScreen();
    return host_->Screen().At(p.h, p.v) & 0xFFFFFF;
  }

  host::HeadlessHost* host_ = nullptr;
  testing::MenuResources resources_;
  Seen seen_;
  std::function<void(std::int16_t, std::int16_t)> onSelect_;
};

TEST_F(MenuTrackingTest, PressOpensDragHighlightsReleaseChooses) {
  const Point title = TitleCenter(128);
  const Point open = ItemPoint(128, 2);
  std::vector<std::uint32_t> litColours;
  onSelect_ = [&](std::int16_t menu, std::int16_t item) {
    if (menu == 128 && item == 2) {
      Rect r = BarItemRect(128, 2);
      litColours.push_back(ScreenPixel(
          Point{static_cast<std::int16_t>(r.top + 2), static_cast<std::int16_t>(r.left + 3)}));
      litColours.push_back(
          ScreenPixel(Point{title.v, static_cast<std::int16_t>(GetMenuTitleRect(128).left + 2)}));
    }
  };
  Drag(title, {ItemPoint(128, 1), open});
  EXPECT_EQ(SelectFromPress(), (128 << 16) | 2);
  EXPECT_EQ(seen_, (Seen{{128, 0}, {128, 1}, {128, 2}, {0, 0}}));
  // The item under the pointer and the open title are drawn highlighted.
  EXPECT_EQ(litColours, (std::vector<std::uint32_t>{theme::kHighlightFill, theme::kHighlightFill}));
  // Closing took the menu's window away.
  EXPECT_NE(
      ScreenPixel(Point{static_cast<std::int16_t>(open.v), static_cast<std::int16_t>(open.h)}),
      theme::kFace);
  EXPECT_EQ(GetHilitedMenu(), 0);
}

TEST_F(MenuTrackingTest, ReleasesThatChooseNothing) {
  struct Case {
    const char* what;
    std::int16_t menuID;
    std::int16_t item;  // 0: release outside the menu
    std::int32_t expected;
  };
  const Case cases[] = {
      {"disabled item", 128, 4, 0},
      {"separator", 128, 3, 0},
      {"disabled item of the second menu", 129, 2, 0},
      {"enabled item of the second menu", 129, 3, (129 << 16) | 3},
      {"outside every menu", 128, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Point release = c.item ? ItemPoint(c.menuID, c.item) : Point{300, 500};
    Drag(TitleCenter(c.menuID), {release});
    EXPECT_EQ(SelectFromPress(), c.expected);
  }
}

TEST_F(MenuTrackingTest, MovingAcrossTitlesSwitchesMenus) {
  Drag(TitleCenter(128), {TitleCenter(129), ItemPoint(129, 4)});
  EXPECT_EQ(SelectFromPress(), (129 << 16) | 4);
  EXPECT_EQ(seen_.front(), (std::pair<std::int16_t, std::int16_t>{128, 0}));
  EXPECT_NE(std::find(seen_.begin(), seen_.end(), std::pair<std::int16_t, std::int16_t>{129, 0}),
            seen_.end());
}

TEST_F(MenuTrackingTest, ClickOnTitleKeepsTheMenuOpenUntilTheNextClick) {
  const Point title = TitleCenter(129);
  host_->Click(title.h, title.v);
  const Point item = ItemPoint(129, 4);
  host_->MouseMove(item.h, item.v);
  host_->Click(item.h, item.v);
  EXPECT_EQ(SelectFromPress(), (129 << 16) | 4);

  // Escape closes without a choice; the arrow keys and Return choose.
  host_->Click(title.h, title.v);
  host_->Key(host::kVK_Escape);
  EXPECT_EQ(SelectFromPress(), 0);
  host_->Click(title.h, title.v);
  host_->Key(host::kVK_DownArrow);
  host_->Key(host::kVK_DownArrow);
  host_->Key(host::kVK_Return);
  EXPECT_EQ(SelectFromPress(), (129 << 16) | 3);  // item 2 is disabled and skipped
  // A mnemonic letter chooses its item.
  host_->Click(title.h, title.v);
  host_->TypeText("p");
  EXPECT_EQ(SelectFromPress(), (129 << 16) | 4);
}

TEST_F(MenuTrackingTest, ClicksThatOpenNothingLeaveTheNextClickAlone) {
  // A click on the strip beyond the titles opens nothing and ends at once.
  host_->Click(600, 10);
  host_->Click(300, 300);
  EXPECT_EQ(SelectFromPress(), 0);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  EXPECT_EQ(ev.where, (Point{300, 300}));
  FlushEvents(everyEvent, 0);
  // A second click on an open title closes its menu.
  const Point title = TitleCenter(128);
  host_->Click(title.h, title.v);
  host_->Click(title.h, title.v);
  host_->Click(300, 300);
  EXPECT_EQ(SelectFromPress(), 0);
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  EXPECT_EQ(ev.where, (Point{300, 300}));
}

TEST_F(MenuTrackingTest, KeyEquivalentAnswersAsTheClick) {
  Drag(TitleCenter(128), {ItemPoint(128, 1)});
  const std::int32_t clicked = SelectFromPress();
  EXPECT_EQ(MenuKey('n'), clicked);
  EXPECT_EQ(GetHilitedMenu(), 128);
  HiliteMenu(0);
  EXPECT_EQ(MenuKey('N'), clicked);
  EXPECT_EQ(MenuKey('c'), (129 << 16) | 3);
  EXPECT_EQ(MenuKey('x'), 0);  // Cut is disabled
  EXPECT_EQ(MenuKey('q'), 0);  // no such key
  DisableItem(GetMenuHandle(128), 0);
  EXPECT_EQ(MenuKey('n'), 0);  // the whole menu is disabled
  HiliteMenu(0);
}

// A gesture over the menus, step by step: presses, moves, releases, and
// rests (the pointer stays where it is for a while, as a user pauses).
struct Gesture {
  enum What { kPress, kMove, kRelease, kRest } what;
  Point at;
};

TEST_F(MenuTrackingTest, HierarchicalItemsOpenTheirSubMenusOnRestClickAndRelease) {
  const Rect parentRect = BarItemRect(128, 5);
  const Point parent = Center(parentRect);
  const Point parentToo{parent.v, static_cast<std::int16_t>(parent.h + 3)};
  // The item below, near the sub-menu's side (a slanting way crosses it).
  const Point exitNearSub{static_cast<std::int16_t>(parent.v + 18),
                          static_cast<std::int16_t>(parentRect.right - 4)};
  // The sub-menu opens beside the item; its first item is level with it.
  const Point sub1{parent.v, static_cast<std::int16_t>(parentRect.right + 20)};
  const Point sub2{static_cast<std::int16_t>(parent.v + 18),
                   static_cast<std::int16_t>(parentRect.right + 20)};
  const Point title = TitleCenter(128);
  using G = Gesture;
  struct Case {
    const char* what;
    std::vector<Gesture> steps;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"a drag moves over the item, rests and goes on into the sub-menu",
       {{G::kPress, title},
        {G::kMove, parent},
        {G::kMove, parentToo},
        {G::kRest, parentToo},
        {G::kMove, sub1},
        {G::kMove, sub2},
        {G::kRelease, sub2}},
       (140 << 16) | 2},
      {"a drag that only passes the item opens nothing",
       {{G::kPress, title}, {G::kMove, parent}, {G::kMove, sub1}, {G::kRelease, sub1}},
       0},
      {"a release on the item opens the sub-menu and a click in it chooses",
       {{G::kPress, title},
        {G::kMove, parent},
        {G::kRelease, parent},
        {G::kMove, sub2},
        {G::kPress, sub2},
        {G::kRelease, sub2}},
       (140 << 16) | 2},
      {"a click on the item of an open menu opens the sub-menu at once",
       {{G::kPress, title},
        {G::kRelease, title},
        {G::kMove, parent},
        {G::kPress, parent},
        {G::kRelease, parent},
        {G::kMove, sub1},
        {G::kPress, sub1},
        {G::kRelease, sub1}},
       (140 << 16) | 1},
      {"hovering over the item of an open menu opens the sub-menu after the pause",
       {{G::kPress, title},
        {G::kRelease, title},
        {G::kMove, parent},
        {G::kMove, parentToo},
        {G::kRest, parentToo},
        {G::kMove, sub1},
        {G::kPress, sub1},
        {G::kRelease, sub1}},
       (140 << 16) | 1},
      {"a hover without the pause opens nothing and the click beside closes the menus",
       {{G::kPress, title},
        {G::kRelease, title},
        {G::kMove, parent},
        {G::kMove, sub1},
        {G::kPress, sub1},
        {G::kRelease, sub1}},
       0},
      {"a slanting way across the next item keeps the open sub-menu",
       {{G::kPress, title},
        {G::kMove, parent},
        {G::kRest, parent},
        {G::kMove, exitNearSub},
        {G::kMove, sub2},
        {G::kRelease, sub2}},
       (140 << 16) | 2},
      {"resting on another item of the parent closes the sub-menu",
       {{G::kPress, title},
        {G::kMove, parent},
        {G::kRest, parent},
        {G::kMove, exitNearSub},
        {G::kRest, exitNearSub},
        {G::kMove, sub2},
        {G::kRelease, sub2}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Gesture& g : c.steps) {
      switch (g.what) {
        case G::kPress:
          host_->MouseDown(g.at.h, g.at.v);
          break;
        case G::kMove:
          host_->MouseMove(g.at.h, g.at.v);
          break;
        case G::kRelease:
          host_->MouseUp(g.at.h, g.at.v);
          break;
        case G::kRest:
          // Half a second later the pointer is still there.
          host_->AdvanceTicks(30);
          host_->MouseMove(g.at.h, g.at.v);
          break;
      }
    }
    EXPECT_EQ(SelectFromPress(), c.expected);
    FlushEvents(everyEvent, 0);
  }
}

TEST_F(MenuTrackingTest, ASubMenuWithoutRoomOnTheRightOpensToTheLeft) {
  MenuHandle pop = NewMenu(301, "");
  AppendMenu(pop, "Alpha;Layers");
  SetItemCmd(pop, 2, hMenuCmd);
  SetItemMark(pop, 2, 140);
  CalcMenuSize(pop);
  // The pop-up stands at the right edge of the 640-pixel screen.
  const std::int16_t left = static_cast<std::int16_t>(640 - GetMenuWidth(pop) - 2);
  const std::int16_t top = 150;
  const Point layers{static_cast<std::int16_t>(top + menus::kMenuBorder + menus::kItemHeight +
                                               menus::kItemHeight / 2),
                     static_cast<std::int16_t>(left + 20)};
  // Near the left end of the sub-menu, which lies left of the pop-up.
  MenuHandle layerMenu = GetMenuHandle(140);
  CalcMenuSize(layerMenu);
  const Point leftOfIt{layers.v, static_cast<std::int16_t>(left + 3 - GetMenuWidth(layerMenu) + 5)};
  host_->MouseDown(layers.h, layers.v);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  host_->MouseMove(layers.h + 2, layers.v);
  host_->AdvanceTicks(30);
  host_->MouseMove(layers.h + 2, layers.v);
  host_->MouseMove(leftOfIt.h, leftOfIt.v);
  host_->MouseUp(leftOfIt.h, leftOfIt.v);
  EXPECT_EQ(PopUpMenuSelect(pop, top, left, 0), (140 << 16) | 1);
  DisposeMenu(pop);
}

TEST_F(MenuTrackingTest, ASubMenuNearTheBottomOpensUpwardOnToTheScreen) {
  MenuHandle pop = NewMenu(302, "");
  AppendMenu(pop, "Alpha;Layers");
  SetItemCmd(pop, 2, hMenuCmd);
  SetItemMark(pop, 2, 140);
  // The pop-up's last item ends 8 pixels above the bottom of the 420-pixel
  // screen; the two-item sub-menu beside it would run 10 pixels past it.
  const std::int16_t top = 370, left = 200;
  const std::int16_t layersV = top + menus::kMenuBorder + menus::kItemHeight * 3 / 2;
  CalcMenuSize(pop);
  const std::int16_t subH = static_cast<std::int16_t>(left + GetMenuWidth(pop) + 20);
  // Where its second item lies once it ends at the screen's bottom edge.
  const std::int16_t secondV = 420 - menus::kMenuBorder - menus::kItemHeight / 2;
  host_->MouseDown(left + 20, layersV);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  host_->MouseMove(left + 22, layersV);
  host_->AdvanceTicks(30);
  host_->MouseMove(left + 22, layersV);
  host_->MouseMove(subH, secondV);
  host_->MouseUp(subH, secondV);
  EXPECT_EQ(PopUpMenuSelect(pop, top, left, 0), (140 << 16) | 2);
  DisposeMenu(pop);
}

TEST_F(MenuTrackingTest, AMenuTallerThanTheScreenScrollsToEveryItem) {
  // Forty items (720 pixels) under the bar of a 420-pixel screen.
  MenuHandle tall = NewMenu(150, "Tall");
  for (int i = 1; i <= 40; ++i) AppendMenu(tall, "Item " + std::to_string(i));
  InsertMenu(tall, 0);
  DrawMenuBar();
  const Point title = TitleCenter(150);
  const int height = host_->Screen().height();
  // The strips at the menu's ends are 16 pixels high; the menu ends at the
  // screen's bottom edge.
  constexpr int kStrip = 16;
  const std::int16_t h = static_cast<std::int16_t>(GetMenuTitleRect(150).left + 20);
  const Point downStrip{static_cast<std::int16_t>(height - kStrip / 2), h};
  const Point upStrip{static_cast<std::int16_t>(GetMBarRect().bottom + kStrip / 2), h};
  const Point lastRow{
      static_cast<std::int16_t>(height - kStrip - menus::kMenuBorder - menus::kItemHeight / 2), h};
  const Point firstRow{static_cast<std::int16_t>(GetMBarRect().bottom + kStrip +
                                                 menus::kMenuBorder + menus::kItemHeight / 2),
                       h};
  // Rests on a strip for `ticks`, one step of the clock at a time.
  auto restOn = [&](Point p, int ticks) {
    host_->MouseMove(p.h, p.v);
    for (int t = 0; t < ticks; t += 2) {
      host_->AdvanceTicks(2);
      host_->MouseMove(p.h, p.v);
    }
  };
  std::string shotPath;
  onSelect_ = [&](std::int16_t menu, std::int16_t item) {
    if (menu == 150 && item == 40 && shotPath.empty()) {
      PresentScreen();
      shotPath = testing::OutputPath("menus_tall_scrolled.png");
      host_->WritePng(shotPath);
    }
  };
  // Without scrolling the first item lies under the upper strip, and a
  // release on a strip chooses nothing.
  host_->MouseDown(title.h, title.v);
  host_->MouseUp(firstRow.h, firstRow.v);
  EXPECT_EQ(SelectFromPress(), (150 << 16) | 1);
  host_->MouseDown(title.h, title.v);
  host_->MouseUp(downStrip.h, downStrip.v);
  EXPECT_EQ(SelectFromPress(), 0);
  // Resting on the lower strip brings the last item up to the bottom row.
  host_->MouseDown(title.h, title.v);
  restOn(downStrip, 300);
  host_->MouseMove(lastRow.h, lastRow.v);
  host_->MouseUp(lastRow.h, lastRow.v);
  EXPECT_EQ(SelectFromPress(), (150 << 16) | 40);
  EXPECT_FALSE(shotPath.empty());
  // And back: the upper strip brings the first item down again.
  host_->MouseDown(title.h, title.v);
  restOn(downStrip, 300);
  restOn(upStrip, 300);
  host_->MouseUp(firstRow.h, firstRow.v);
  EXPECT_EQ(SelectFromPress(), (150 << 16) | 1);
  // A short rest moves only a few rows: the bottom row holds an item in
  // the middle.
  host_->MouseDown(title.h, title.v);
  restOn(downStrip, 20);
  host_->MouseUp(lastRow.h, lastRow.v);
  const std::int32_t middle = SelectFromPress();
  EXPECT_GT(middle & 0xFFFF, 20);
  EXPECT_LT(middle & 0xFFFF, 40);
  // From the keyboard: Up from the top wraps to the last item, which
  // scrolls into view and is chosen.
  host_->Click(title.h, title.v);
  host_->Key(host::kVK_UpArrow);
  host_->Key(host::kVK_Return);
  EXPECT_EQ(SelectFromPress(), (150 << 16) | 40);
  DeleteMenu(150);
  DisposeMenu(tall);
}

TEST_F(MenuTrackingTest, PopUpAnswersIdTimes65536PlusItem) {
  MenuHandle pop = NewMenu(300, "");
  AppendMenu(pop, "Metres;Feet;(Inches;Miles");
  InsertMenu(pop, hierMenu);
  // The press that opens it, at the point where item 2 is shown.
  const Point at{200, 150};
  host_->MouseDown(at.h, at.v);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  host_->MouseMove(at.h, at.v + 18);
  host_->MouseUp(at.h + 5, at.v + 18 + 18);  // item 4
  EXPECT_EQ(PopUpMenuSelect(pop, at.v, at.h, 2), 300 * 65536 + 4);

  host_->MouseDown(at.h, at.v);
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  host_->MouseUp(at.h + 5, at.v + 18);  // item 3, disabled
  EXPECT_EQ(PopUpMenuSelect(pop, at.v, at.h, 2), 0);
  DisposeMenu(pop);

  // A negative id opens upward: the items lie above the point.
  MenuHandle up = NewMenu(-5, "");
  AppendMenu(up, "One;Two");
  host_->MouseDown(at.h, at.v);
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  host_->MouseUp(at.h + 5, at.v - 10);  // the last item, just above
  EXPECT_EQ(PopUpMenuSelect(up, at.v, at.h, 0), static_cast<std::int32_t>(0xFFFB0002u));
  DisposeMenu(up);
}

// A program-defined menu: four 20-pixel rows; it counts its messages.
struct CustomLog {
  int draws = 0, sizes = 0, positions = 0, chooses = 0;
};
CustomLog gLog;

void CustomMenu(std::int16_t message, MenuHandle menu, Rect* r, Point hit, std::int16_t* item) {
  auto* info = DerefAs<MenuInfo>(menu);
  switch (message) {
    case mDrawMsg:
      ++gLog.draws;
      EraseRect(r);
      FrameRect(r);
      break;
    case mSizeMsg:
      ++gLog.sizes;
      info->menuWidth = 50;
      info->menuHeight = 80;
      break;
    case mPopUpMsg:
      ++gLog.positions;
      *r = Rect{hit.v, hit.h, static_cast<std::int16_t>(hit.v + 80),
                static_cast<std::int16_t>(hit.h + 50)};
      break;
    case mChooseMsg:
      ++gLog.chooses;
      *item = PtInRect(hit, r) ? static_cast<std::int16_t>((hit.v - r->top) / 20 + 1) : 0;
      break;
  }
}

TEST_F(MenuTrackingTest, ProgramDefinedMenuGetsItsMessages) {
  gLog = {};
  MenuHandle m = NewMenu(301, "");
  AppendMenu(m, "a;b;c;d");
  Handle def = NewMenuDefinition(CustomMenu);
  EXPECT_FALSE(SetMenuDefinition(m, def));
  EXPECT_EQ(GetMenuDefProc(m), &CustomMenu);
  const Point at{100, 100};
  host_->MouseDown(at.h, at.v);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  host_->MouseMove(at.h + 10, at.v + 45);
  host_->MouseUp(at.h + 10, at.v + 65);
  EXPECT_EQ(PopUpMenuSelect(m, at.v, at.h, 1), 301 * 65536 + 4);
  EXPECT_EQ(gLog.sizes, 1);
  EXPECT_EQ(gLog.positions, 1);
  EXPECT_EQ(gLog.draws, 1);
  EXPECT_GE(gLog.chooses, 2);
  // Escape closes it without a choice.
  host_->MouseDown(at.h, at.v);
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  host_->MouseUp(at.h, at.v);
  host_->Key(host::kVK_Escape);
  EXPECT_EQ(PopUpMenuSelect(m, at.v, at.h, 1), 0);
  // Back to the standard definition; a block that is not a definition is
  // taken as the standard one too.
  EXPECT_EQ(SetMenuDefinition(m, kNoHandle), def);
  EXPECT_EQ(GetMenuDefProc(m), &StandardMenuDef);
  Handle junk = NewHandleClear(6);
  SetMenuDefinition(m, junk);
  EXPECT_EQ(GetMenuDefProc(m), &StandardMenuDef);
  DisposeMenu(m);
  DisposeHandle(def);
  DisposeHandle(junk);
}

TEST_F(MenuTrackingTest, ScreenshotOfAnOpenMenuOverADocumentWindow) {
  Rect bounds{60, 40, 330, 460};
  WindowPtr doc = NewCWindow(nullptr, &bounds, "Drawing 1", true, zoomDocProc, kInFront, true, 0);
  SetPort(GetWindowPort(doc));
  Rect content{0, 0, 270, 420};
  EraseRect(&content);
  Rect box{30, 30, 120, 200};
  PenSize(2, 2);
  FrameRect(&box);
  FrameOval(&box);
  MoveTo(40, 160);
  DrawText("A drawing behind the menu", 0, 25);
  PenNormal();
  ValidWindowRect(doc, &content);
  CheckItem(GetMenuHandle(128), 2, true);

  const std::string path = testing::OutputPath("menus_open_over_document.png");
  bool written = false;
  std::vector<std::uint32_t> iconPixels;
  onSelect_ = [&](std::int16_t menu, std::int16_t item) {
    if (menu == 140 && item == 1 && !written) {
      PresentScreen();
      // The item's icon lies after the mark column of the sub-menu, which
      // opens level with its parent item, overlapping the parent's right edge.
      const Rect parentItem = BarItemRect(128, 5);
      const int subTop = parentItem.top - menus::kMenuBorder;
      const int subLeft = GetMenuTitleRect(128).left + GetMenuWidth(GetMenuHandle(128)) - 3;
      const int iconTop = subTop + menus::kMenuBorder + (menus::kItemHeight - 16) / 2;
      const int iconLeft = subLeft + menus::kMenuBorder + menus::kMarkColumn;
      iconPixels = {host_->Screen().At(iconLeft, iconTop) & 0xFFFFFF,
                    host_->Screen().At(iconLeft + 15, iconTop + 15) & 0xFFFFFF,
                    host_->Screen().At(iconLeft + 1, iconTop + 1) & 0xFFFFFF,
                    host_->Screen().At(iconLeft + 3, iconTop + 3) & 0xFFFFFF};
      host_->WritePng(path);
      written = true;
    }
  };
  PresentScreen();
  const std::vector<std::uint32_t> before(host_->Screen().data(),
                                          host_->Screen().data() + 640 * 420);
  const Rect parent = BarItemRect(128, 5);
  const Point intoSub{static_cast<std::int16_t>((parent.top + parent.bottom) / 2),
                      static_cast<std::int16_t>(parent.right + 20)};
  host_->MouseDown(TitleCenter(128).h, TitleCenter(128).v);
  host_->MouseMove(ItemPoint(128, 1).h, ItemPoint(128, 1).v);
  host_->MouseMove(Center(parent).h, Center(parent).v);
  host_->AdvanceTicks(30);  // rests on the item: its sub-menu opens
  host_->MouseMove(Center(parent).h, Center(parent).v);
  host_->MouseMove(intoSub.h, intoSub.v);
  host_->MouseUp(intoSub.h, intoSub.v);
  EXPECT_EQ(SelectFromPress(), (140 << 16) | 1);
  EXPECT_TRUE(written);
  // Black frame corners, the highlight colour through the clear parts.
  EXPECT_EQ(iconPixels, (std::vector<std::uint32_t>{0, 0, theme::kHighlightFill, 0}));
  // Closing put the screen back as it was, the document's drawing included.
  PresentScreen();
  const std::vector<std::uint32_t> after(host_->Screen().data(),
                                         host_->Screen().data() + 640 * 420);
  EXPECT_TRUE(before == after);

  DisposeWindow(doc);
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

// A screen someone could still touch: waits do not end the gesture. Each
// wait runs the next step of a script (the user acting after a pause).
class WaitingHost : public host::HeadlessHost {
 public:
  WaitingHost() : HeadlessHost(640, 420) {}
  bool InputCanCome() const override { return true; }
  bool WaitInput(std::uint32_t ticks) override {
    if (HasInput()) return true;
    asked.push_back(ticks);
    AdvanceTicks(ticks);
    if (script) script(static_cast<int>(asked.size()));
    return HasInput();
  }
  std::vector<std::uint32_t> asked;
  std::function<void(int)> script;
};

class MenuTrackingWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = static_cast<WaitingHost*>(&host::Install(std::make_unique<WaitingHost>()));
    ResetEvents();
    InitWindows();
    InitMenus();
    ClearCommandBindings();
    Handle bar = GetNewMBar(128);
    ASSERT_TRUE(bar);
    SetMenuBar(bar);
    DisposeHandle(bar);
    DrawMenuBar();
  }
  void TearDown() override { testing::CloseTestMenuScreen(); }

  // Clicks the Edit title (the menu stays open) and tracks until the script
  // ends it.
  std::int32_t TrackOpenMenu() {
    const Point title = testing::TitleCenter(129);
    host_->Click(title.h, title.v);
    EventRecord ev;
    EXPECT_TRUE(GetNextEvent(mDownMask, &ev));
    const std::int32_t result = MenuSelect(ev.where);
    HiliteMenu(0);
    return result;
  }

  // The distinct colours of the screen shown in a rectangle.
  std::size_t ShownColours(const Rect& r) const {
    std::vector<std::uint32_t> seen;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const std::uint32_t c = host_->Screen().At(x, y) & 0xFFFFFF;
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    return seen.size();
  }

  testing::MenuResources resources_;
  WaitingHost* host_ = nullptr;
};

TEST_F(MenuTrackingWaitTest, AnOpenMenuShowsTheScreenOnlyWhenItChangesAndWaitsInBetween) {
  int presentsWhileIdle = -1;
  int presentsBefore = 0;
  host_->script = [&](int wait) {
    if (wait == 1) presentsBefore = host_->presentCount();
    if (wait == 20) {
      presentsWhileIdle = host_->presentCount() - presentsBefore;
      host_->Key(host::kVK_Escape);
    }
  };
  EXPECT_EQ(TrackOpenMenu(), 0);
  ASSERT_GE(host_->asked.size(), 20u);
  // Nothing changed over 19 waits: no frame was shown again.
  EXPECT_EQ(presentsWhileIdle, 0);
  // Each wait is a real pause, not a one-tick spin.
  EXPECT_GE(*std::min_element(host_->asked.begin(), host_->asked.end()), 10u);
}

TEST_F(MenuTrackingWaitTest, APointerRestingOnAHierarchicalItemOpensItsSubMenuAfterThePause) {
  const Rect parentRect = testing::BarItemRect(128, 5);
  const Point parent = testing::RectCenter(parentRect);
  // A point of the sub-menu's first item once it shows beside the parent.
  const Point sub{parent.v, static_cast<std::int16_t>(parentRect.right + 20)};
  int movedAt = 0, shownAt = 0;
  std::uint32_t waitedUntilShown = 0;
  host_->script = [&](int wait) {
    if (wait == 1) {
      host_->MouseMove(parent.h, parent.v);
      movedAt = wait;
      return;
    }
    // The screen as shown before this wait.
    if ((host_->Screen().At(sub.h, sub.v) & 0xFFFFFF) == theme::kFace) {
      shownAt = wait;
      host_->Key(host::kVK_Escape);
      host_->Key(host::kVK_Escape);
      return;
    }
    waitedUntilShown += host_->asked.back();
    if (wait > 30) host_->Key(host::kVK_Escape);
  };
  const Point title = testing::TitleCenter(128);
  host_->Click(title.h, title.v);
  EventRecord ev;
  ASSERT_TRUE(GetNextEvent(mDownMask, &ev));
  EXPECT_EQ(MenuSelect(ev.where), 0);
  HiliteMenu(0);
  // Not at once, but after a short pause without any further input: the
  // wait ends when the pause is over.
  ASSERT_GT(shownAt, movedAt + 1);
  EXPECT_GE(waitedUntilShown, 10u);
  EXPECT_LE(waitedUntilShown, 20u);
}

TEST_F(MenuTrackingWaitTest, AnOpenMenuIsDrawnAgainAfterTheScreenIsResized) {
  std::size_t before = 0, after = 0;
  const Rect item = testing::BarItemRect(129, 1);
  host_->script = [&](int wait) {
    if (wait == 1) {
      before = ShownColours(item);
      host_->ResizeScreen(700, 460);
    }
    if (wait == 2) {
      after = ShownColours(item);
      host_->Key(host::kVK_Escape);
    }
  };
  EXPECT_EQ(TrackOpenMenu(), 0);
  EXPECT_GE(before, 2u);  // the item's text on its background
  EXPECT_GE(after, 2u);
}

}  // namespace
}  // namespace tb
