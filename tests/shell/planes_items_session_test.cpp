// The Model menu's plane items in the running program, on the headless
// host: New Plane... saves the working pair of reference planes under the
// name the user confirms, and the Planes sub-menu makes a saved pair or a
// built-in one current.
#include <gtest/gtest.h>

#include <string>

#include "document/element_kind.h"
#include "document/planes_axes_records.h"
#include "tests/shell/drawing_session.h"
#include "views/tool_bar_strips.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kNewPlaneCommand = 1620;
constexpr fw::CommandNumber kPlanesCommand = 1650;
constexpr fw::CommandNumber kPlaneItems = 11009;  // + the pair's number

class PlanesItemsSessionTest : public DrawingSessionTest {
 protected:
  TLayerHandler& Space() { return *Front()->currentSpace; }
};

TEST_F(PlanesItemsSessionTest, NewPlaneSavesTheWorkingPairAndThePlanesMenuPicksOne) {
  NewDrawing();
  Key(host::kVK_3, kCtrl);  // Modelling
  TLayerHandler& space = Space();
  ASSERT_EQ(space.currentPlanes, 1) << "a new drawing builds on the first pair";
  // New Plane saves the working pair (2), current after its item.
  EXPECT_FALSE(Enabled(kNewPlaneCommand));
  Front()->RunMenuCommand(kPlaneItems + 2);
  Settle();
  ASSERT_EQ(space.currentPlanes, 2);
  const fw::ArrayIndex before = space.planes->GetSize();
  ASSERT_TRUE(Enabled(kNewPlaneCommand));
  // The item's dialog opens on the proposed name; Return (queued for its
  // modal loop) confirms it. The Modify menu is taller than the screen, so
  // the item is handed over as the menu bar hands it.
  host_->Key(host::kVK_Return, 0);
  Front()->RunMenuCommand(kNewPlaneCommand);
  Settle();
  ASSERT_EQ(space.planes->GetSize(), before + 1) << "the pair is saved";
  EXPECT_EQ(space.currentPlanes, std::int16_t(before + 1)) << "and becomes current";
  EXPECT_EQ(space.firstPlane, space.planes->At(before + 1)->first);
  // The Planes sub-menu lists it beside the first pair (the working pair
  // only while it is current); each item makes its pair current.
  for (const std::int16_t pair : {std::int16_t(1), std::int16_t(before + 1), std::int16_t(1)}) {
    const fw::CommandNumber item = kPlaneItems + pair;
    gApplicationObject->SetupTheMenus();
    ASSERT_TRUE(tb::MenusHoldCommand(item)) << "no item for pair " << pair;
    ASSERT_TRUE(Enabled(item)) << pair;
    Front()->RunMenuCommand(item);
    Settle();
    EXPECT_EQ(space.currentPlanes, pair);
    EXPECT_EQ(space.firstPlane, space.planes->At(pair)->first) << pair;
    EXPECT_EQ(space.secondPlane, space.planes->At(pair)->second) << pair;
    gApplicationObject->SetupTheMenus();
    EXPECT_FALSE(tb::MenusHoldCommand(kPlaneItems + 2)) << "the working pair is not listed";
  }
  EXPECT_TRUE(alerts_.empty());
}

// The mode bar's plane pop-up lists the planes menu's entries by their
// names: the first pair, the working pair while it is current, then the
// saved pairs. Choosing an item makes that pair current, and the pop-up
// shows the current one. Modify > Planes opens its sub-menu.
TEST_F(PlanesItemsSessionTest, TheModeBarsPlanePopUpListsAndPicksThePairsByName) {
  NewDrawing();
  Key(host::kVK_3, kCtrl);  // Modelling
  ChooseFromMenu(641);      // View > Show Strip C: the mode bar
  TModeBarView* bar = CurrentModeBar();
  ASSERT_NE(bar, nullptr);
  auto* popup = dynamic_cast<fw::TPopup*>(bar->FindSubviewById(fw::MakeID("VW07")));
  ASSERT_NE(popup, nullptr);
  auto items = [&] {
    gApplicationObject->SetupTheMenus();
    std::vector<std::string> texts;
    for (std::int16_t i = 1; i <= popup->CountItems(); ++i) texts.push_back(popup->GetItemText(i));
    return texts;
  };
  auto choose = [&](std::int16_t item) {
    popup->SetValue(item, false);
    bar->RespondToEvent(fw::mPopupHit, popup, nullptr);
    Settle();
  };
  TLayerHandler& space = Space();
  EXPECT_TRUE(Enabled(7044)) << "Modify > Planes";
  EXPECT_EQ(items(), std::vector<std::string>{"Storey"});
  EXPECT_EQ(popup->GetValue(), 1);
  // The working pair, then a pair saved under the proposed name.
  Front()->RunMenuCommand(kPlaneItems + 2);
  Settle();
  EXPECT_EQ(items(), (std::vector<std::string>{"Storey", "Working planes"}));
  EXPECT_EQ(popup->GetValue(), 2);
  host_->Key(host::kVK_Return, 0);
  Front()->RunMenuCommand(kNewPlaneCommand);
  Settle();
  ASSERT_EQ(space.currentPlanes, 3);
  EXPECT_EQ(items(), (std::vector<std::string>{"Storey", "Planes - 1"}));
  EXPECT_EQ(popup->GetValue(), 2);
  // Picked through the pop-up.
  choose(1);
  EXPECT_EQ(space.currentPlanes, 1);
  EXPECT_EQ(items(), (std::vector<std::string>{"Storey", "Planes - 1"}));
  EXPECT_EQ(popup->GetValue(), 1);
  choose(2);
  EXPECT_EQ(space.currentPlanes, 3);
  EXPECT_EQ(space.firstPlane, space.planes->At(3)->first);
  EXPECT_EQ(popup->GetValue(), 2);
  // In revolution mode it lists the axes.
  Front()->toolHandler->mode3D = 2;
  EXPECT_EQ(items(), std::vector<std::string>{"Vertical axis"});
  Front()->toolHandler->mode3D = 1;
  EXPECT_EQ(items(), (std::vector<std::string>{"Storey", "Planes - 1"}));
  EXPECT_TRUE(alerts_.empty());
}

// In revolution mode the same items save and list axes: their texts say so,
// and New Axis... saves the working axis.
TEST_F(PlanesItemsSessionTest, InRevolutionModeTheItemsNameAndSaveAxes) {
  NewDrawing();
  Key(host::kVK_3, kCtrl);  // Modelling
  auto text = [](fw::CommandNumber command) {
    gApplicationObject->SetupTheMenus();
    std::int16_t menuId = 0, item = 0;
    if (!tb::CommandToMenuItem(command, &menuId, &item)) return std::string();
    tb::Str255 t;
    tb::GetMenuItemText(tb::GetMenuHandle(menuId), item, &t);
    return t.Str();
  };
  EXPECT_EQ(text(kNewPlaneCommand), "New Plane...");
  EXPECT_EQ(text(kPlanesCommand), "Planes...");
  Front()->toolHandler->mode3D = 2;  // as the construction pop-up sets it
  EXPECT_EQ(text(kNewPlaneCommand), "New Axis...");
  EXPECT_EQ(text(kPlanesCommand), "Axes...");
  TLayerHandler& space = Space();
  Front()->RunMenuCommand(kPlaneItems + 2);  // the working axis
  Settle();
  ASSERT_EQ(space.currentAxis, 2);
  const fw::ArrayIndex axes = space.axes->GetSize();
  const fw::ArrayIndex planes = space.planes->GetSize();
  ASSERT_TRUE(Enabled(kNewPlaneCommand));
  host_->Key(host::kVK_Return, 0);
  Front()->RunMenuCommand(kNewPlaneCommand);
  Settle();
  EXPECT_EQ(space.axes->GetSize(), axes + 1) << "an axis is saved";
  EXPECT_EQ(space.planes->GetSize(), planes) << "no plane pair";
  gApplicationObject->SetupTheMenus();
  EXPECT_TRUE(tb::MenusHoldCommand(kPlaneItems + std::int16_t(axes + 1))) << "and listed";
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
