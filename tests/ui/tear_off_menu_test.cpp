#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "menu_test_support.h"
#include "ui/menus/menu_object.h"

namespace {

using ui_test::MenuTest;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

// A tear-off menu of 4 cells in 2 columns shown at (70, 100) of the screen,
// for a control at (10, 10) of the floating window's content.
class TearOffMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    control_ = AddControl(0, fw::VPoint{10, 10});
    menu_.Init(4, 2, 300, 3001, tb::Rect{0, 0, 26, 26});
    menu_.SetDisplayView(control_);
    menu_.SetOrigin(tb::Point{70, 100});
  }
  void TearDown() override {
    menu_.SetDisplayView(nullptr);
    MenuTest::TearDown();
  }
  // The screen along the top edge of an outline whose top-left is `at`.
  std::vector<std::uint32_t> TopEdge(tb::Point at) {
    std::vector<std::uint32_t> row;
    for (int h = at.h; h < at.h + 185; ++h) row.push_back(Pixel(h, at.v));
    return row;
  }
  // Services with a document (or none) that record the palettes opened.
  void InstallServices(bool withDocument) {
    MenuObjectServices services;
    if (withDocument)
      services.currentDrawingDocument = [this]() -> fw::TCommandHandler* { return &document_; };
    services.openTearOffPalette = [this](std::int16_t palette, tb::Point topLeft) {
      opened_.push_back({palette, topLeft});
    };
    SetMenuObjectServices(services);
  }
  struct Opened {
    std::int16_t palette;
    tb::Point topLeft;
    bool operator==(const Opened&) const = default;
  };
  TpelMenuControl* control_ = nullptr;
  TTearOffClusterObj menu_;
  std::vector<Opened> opened_;
};

TEST_F(TearOffMenuTest, TheOutlineFollowsThePointerOnlyOutsideTheMenuAndItsControl) {
  const tb::Point a{200, 400}, b{220, 420};
  const std::vector<std::uint32_t> underA = TopEdge(a), underB = TopEdge(b);

  menu_.DrawTearOffOutline(a);
  EXPECT_TRUE(menu_.outlineShown);
  EXPECT_NE(TopEdge(a), underA);
  Snapshot("tear_off_outline.png");
  // Moving on erases the old outline and draws the new one.
  menu_.DrawTearOffOutline(b);
  EXPECT_EQ(menu_.lastOutline, b);
  EXPECT_EQ(TopEdge(a), underA);
  EXPECT_NE(TopEdge(b), underB);
  // Back over the menu or over its control: the outline goes.
  for (tb::Point inside : {tb::Point{80, 110}, tb::Point{75, 75}}) {
    menu_.DrawTearOffOutline(b);
    menu_.DrawTearOffOutline(inside);
    EXPECT_FALSE(menu_.outlineShown) << inside.v << "," << inside.h;
    EXPECT_EQ(TopEdge(b), underB) << inside.v << "," << inside.h;
  }
}

TEST_F(TearOffMenuTest, AMenuThatCannotTearOffDrawsNoOutline) {
  struct Case {
    bool allowed;
    bool escaped;  // the no-tear-off flag
    std::int16_t cells;
  };
  const std::vector<Case> cases = {{false, false, 4}, {true, true, 4}, {true, false, 1}};
  const tb::Point a{200, 400};
  const std::vector<std::uint32_t> under = TopEdge(a);
  for (const Case& c : cases) {
    TTearOffClusterObj menu;
    menu.Init(c.cells, 2, 300, 3001, tb::Rect{0, 0, 26, 26});
    menu.SetDisplayView(control_);
    menu.SetOrigin(tb::Point{70, 100});
    menu.tearOffAllowed = c.allowed;
    menu.noTearOff = c.escaped;
    menu.DrawTearOffOutline(a);
    EXPECT_FALSE(menu.outlineShown) << c.allowed << c.escaped << c.cells;
    EXPECT_EQ(TopEdge(a), under) << c.allowed << c.escaped << c.cells;
    menu.SetDisplayView(nullptr);
  }
}

TEST_F(TearOffMenuTest, TearingOffOpensThePaletteTheControlsLastCharacterNames) {
  struct Case {
    fw::IDType identifier;
    bool withDocument;
    std::vector<std::int16_t> palettes;
  };
  const std::vector<Case> cases = {
      {fw::MakeID("TOF1"), true, {1}}, {fw::MakeID("TOF8"), true, {8}},
      {fw::MakeID("TOF9"), true, {}},  {fw::MakeID("TOF0"), true, {}},
      {fw::MakeID("TOFa"), true, {}},  {fw::MakeID("TOF3"), false, {}},
  };
  const tb::Point a{200, 400};
  const std::vector<std::uint32_t> under = TopEdge(a);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    InstallServices(c.withDocument);
    opened_.clear();
    control_->SetIdentifier(c.identifier);
    menu_.DrawTearOffOutline(a);
    ASSERT_TRUE(menu_.outlineShown);
    menu_.TearOff();
    // The outline is erased whether or not a palette opens.
    EXPECT_FALSE(menu_.outlineShown);
    EXPECT_EQ(TopEdge(a), under);
    std::vector<Opened> expected;
    // The palette opens 10 pixels above the outline.
    for (std::int16_t p : c.palettes) expected.push_back({p, tb::Point{190, 400}});
    EXPECT_EQ(opened_, expected);
  }
}

// The user's way: a press on the control that pops its menu up at once
// (Control held), a drag out of the menu and away from the control, and
// the release there: the outline followed the pointer, so the palette the
// control's last character names opens 10 pixels above the release point,
// and no command runs.
TEST_F(TearOffMenuTest, ADragOutOfThePoppedUpMenuTearsItOff) {
  InstallServices(true);
  auto* menu = new TTearOffClusterObj;
  menu->Init(4, 2, 300, 3001, tb::Rect{24, 0, 50, 26});  // below the control
  menu->SetDisplayView(control_);
  control_->SetMenuObject(menu);
  control_->SetIdentifier(fw::MakeID("TOF2"));
  const tb::Point press = Global({20, 20});
  const tb::Point away{300, 450};
  const std::vector<std::uint32_t> under = TopEdge(away);
  host_->MouseDown(press.h, press.v, tb::controlKey);
  host_->MouseMove(press.h + 10, press.v + 40, tb::controlKey);  // over the menu
  host_->MouseMove(away.h - 50, away.v - 50, tb::controlKey);
  host_->MouseMove(away.h, away.v, tb::controlKey);
  host_->MouseUp(away.h, away.v, tb::controlKey);
  Settle();
  EXPECT_EQ(opened_, (std::vector<Opened>{{2, tb::Point{S16(away.v - 10), away.h}}}));
  EXPECT_TRUE(document_.commands.empty());
  EXPECT_FALSE(menu->outlineShown);
  EXPECT_EQ(TopEdge(away), under) << "the outline is erased";
}

}  // namespace
