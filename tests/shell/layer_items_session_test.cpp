// The Layer menu's layer items in the running program, on the headless
// host: Current Layer, Copy to Layer and Move to Layer (each item names a
// layer by its place in the layer order), Next and Previous Layer, and Page
// Breaks, each chosen as a user chooses it, with what it does to a drawing
// of one selected line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_parts.h"
#include "document/element_record.h"
#include "tests/shell/drawing_session.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kCurrentLayerItems = 15700;  // + order position
constexpr fw::CommandNumber kCopyToLayerItems = 16000;   // + order position
constexpr fw::CommandNumber kMoveToLayerItems = 16260;   // + order position
constexpr fw::CommandNumber kPageBreaksCommand = 777;
constexpr fw::CommandNumber kNextLayerCommand = 15657;
constexpr fw::CommandNumber kPreviousLayerCommand = 15658;
constexpr std::int16_t kLayerMenu = 4;

class LayerItemsSessionTest : public DrawingSessionTest {
 protected:
  TLayerG& List() { return *Front()->currentSpace->CurrentList(); }
  // The layers of the drawing's elements, in drawing order.
  std::vector<std::int16_t> ElementLayers() {
    std::vector<std::int16_t> out;
    TLayerG& list = *Front()->currentSpace->list2D;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (const ElementRecord* e = ElementHeader(list.ElementAt(i))) out.push_back(e->layer);
    return out;
  }
  // A drawing with one line, selected, and a second layer (made as the
  // layers palette makes one); position_ is its place in the layer order,
  // which the items of the layer menus follow.
  void LineOnTheFirstLayer() {
    NewDrawing();
    Draw(host::kVK_L, At(0, -60), At(0, 60));
    Key(host::kVK_1, kCtrl);  // the selection tool
    Key(host::kVK_A, kCtrl);
    ASSERT_EQ(ElementLayers().size(), 1u);
    ASSERT_TRUE(List().CreateLayer(&second_, false));
    DocumentRefreshMarks().layerMenu = true;
    ASSERT_NE(second_, ElementLayers().front());
    position_ = Front()->currentSpace->OrderPositionOfLayer(second_);
    ASSERT_GT(position_, 0);
    ASSERT_EQ(Front()->currentSpace->LayerAtOrderPosition(position_), second_);
  }
  // Chooses the item of the command (found in the menus, enabled) through
  // the document's menu command, as the menu bar hands it over; items of
  // the Layer menu itself are chosen by mouse.
  void Choose(fw::CommandNumber command) {
    ASSERT_TRUE(tb::MenusHoldCommand(command)) << "no item for " << command;
    ASSERT_TRUE(Enabled(command)) << command;
    std::int16_t menuId = 0, item = 0;
    ASSERT_TRUE(tb::CommandToMenuItem(command, &menuId, &item));
    if (menuId == kLayerMenu) {
      ChooseFromMenu(command);
    } else {
      Front()->RunMenuCommand(command);
      Settle();
    }
  }
  std::int16_t second_ = -1;
  std::int16_t position_ = 0;
};

TEST_F(LayerItemsSessionTest, EachLayerItemActsOnTheLayerItNames) {
  struct Case {
    const char* name;
    fw::CommandNumber items;  // the first item's command less one
    int copies;               // elements on the second layer afterwards
    bool lineMoved;           // the line itself now on the second layer
    bool secondBecomesCurrent;
  };
  const Case cases[] = {
      {"Current Layer", kCurrentLayerItems, 0, false, true},
      {"Copy to Layer", kCopyToLayerItems, 1, false, false},
      {"Move to Layer", kMoveToLayerItems, 1, true, false},
  };
  for (const Case& c : cases) {
    LineOnTheFirstLayer();
    const std::int16_t first = ElementLayers().front();
    const std::int16_t current = List().CurrentLayer();
    const std::size_t count = ElementLayers().size();
    Choose(c.items + position_);
    const std::vector<std::int16_t> layers = ElementLayers();
    int onSecond = 0;
    for (std::int16_t l : layers) onSecond += l == second_ ? 1 : 0;
    EXPECT_EQ(onSecond, c.copies) << c.name;
    EXPECT_EQ(layers.front() == second_, c.lineMoved) << c.name;
    EXPECT_EQ(layers.size(), count + (c.copies && !c.lineMoved ? 1 : 0)) << c.name;
    if (!c.lineMoved) {
      EXPECT_EQ(layers.front(), first) << c.name;
    }
    EXPECT_EQ(List().CurrentLayer(), c.secondBecomesCurrent ? second_ : current) << c.name;
  }
  EXPECT_TRUE(alerts_.empty());
}

// A locked layer takes no copies and no moved elements: the program says
// so and the drawing stays as it was.
TEST_F(LayerItemsSessionTest, ALockedLayerRefusesCopiesAndMoves) {
  for (const fw::CommandNumber items : {kCopyToLayerItems, kMoveToLayerItems}) {
    LineOnTheFirstLayer();
    const fw::CommandNumber command = items + position_;
    List().layers[second_].locked = 1;
    const std::vector<std::int16_t> before = ElementLayers();
    alerts_.clear();
    Choose(command);
    EXPECT_EQ(ElementLayers(), before) << command;
    EXPECT_EQ(alerts_.size(), 1u) << command << ": the refusal is said";
  }
}

// Page Breaks turns the page breaks on and off, with its check mark.
TEST_F(LayerItemsSessionTest, PageBreaksTurnsThePageBreaksOnAndOff) {
  LineOnTheFirstLayer();
  TLayerHandler& space = *Front()->currentSpace;
  const bool shown = space.pageBreaksShown;
  for (int round = 1; round <= 2; ++round) {
    Choose(kPageBreaksCommand);
    const bool now = round == 1 ? !shown : shown;
    EXPECT_EQ(space.pageBreaksShown, now) << "round " << round;
    gApplicationObject->SetupTheMenus();
    std::int16_t menuId = 0, item = 0;
    ASSERT_TRUE(tb::CommandToMenuItem(kPageBreaksCommand, &menuId, &item));
    EXPECT_EQ(tb::GetItemMark(tb::GetMenuHandle(menuId), item) != 0, now)
        << "round " << round << ": the check mark follows";
  }
}

// Next Layer and Previous Layer step through the layer order, one place at
// a time, and do nothing past either end.
TEST_F(LayerItemsSessionTest, NextAndPreviousLayerStepThroughTheLayerOrder) {
  LineOnTheFirstLayer();
  TLayerHandler& space = *Front()->currentSpace;
  const std::int16_t count = static_cast<std::int16_t>(List().LayerOrderCount());
  ASSERT_EQ(count, 2);
  auto position = [&] { return space.OrderPositionOfLayer(List().CurrentLayer()); };
  // From the last place: Next stays, Previous goes up one, Previous stays
  // at the top, Next comes back.
  if (position() != count) Choose(kCurrentLayerItems + count);
  ASSERT_EQ(position(), count);
  struct Step {
    fw::CommandNumber command;
    std::int16_t position;
  };
  const Step steps[] = {{kNextLayerCommand, 2},
                        {kPreviousLayerCommand, 1},
                        {kPreviousLayerCommand, 1},
                        {kNextLayerCommand, 2}};
  for (const Step& s : steps) {
    ChooseFromMenu(s.command);
    EXPECT_EQ(position(), s.position) << s.command;
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
