// Layer configurations on their own: order moves, states, the current
// layer, copies and the search by name.
#include <gtest/gtest.h>

#include <vector>

#include "tests/document/list_test_support.h"

namespace {

class LayerConfigurationsTest : public list_test::ListTest {};

// Positions run from 1 to GetSize() inclusive, and position 1 is the top of the order.
std::vector<std::int32_t> Values(const TLayerOrderList& order) {
  std::vector<std::int32_t> v;
  for (fw::ArrayIndex i = 1; i <= order.GetSize(); ++i) v.push_back(order.LayerAt(i));
  return v;
}

TEST_F(LayerConfigurationsTest, OrderSwapsStopAtTheEnds) {
  TLayerOrderList order;
  for (std::int32_t v : {1, 2, 3}) order.InsertLast(v);
  // The first argument is a position, not a layer, and true means up. Position 1 has nothing above
  // it and position 3 nothing below, so both calls answer false and leave the order as it was.
  EXPECT_FALSE(order.MoveUpOrDown(1, true));
  EXPECT_FALSE(order.MoveUpOrDown(3, false));
  EXPECT_EQ(Values(order), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(order.MoveUpOrDown(2, true));
  EXPECT_EQ(Values(order), (std::vector<std::int32_t>{2, 1, 3}));
  EXPECT_EQ(order.PositionOf(3), 3);
  EXPECT_EQ(order.PositionOf(7), 0);
}

TEST_F(LayerConfigurationsTest, StatesCurrentLayerAndCopies) {
  TLayerG& list = NewList();
  for (std::int16_t l : {1, 2}) {
    std::int16_t n = l;
    list.CreateLayer(&n, true);
  }
  TLayerConfig config(tb::Str255("Plan"), &list);
  // The arguments are layer, visible, locked and whether it becomes the current layer.
  config.SetLayerState(2, 1, 1, false);
  config.SetLayerState(1, 0, 0, true);
  EXPECT_EQ(config.currentLayer, 1);
  // Updating changes a state that is already there; it does not add one for layer 0.
  EXPECT_FALSE(config.UpdateLayerState(0, 1, 1)) << "a layer it does not know";
  EXPECT_TRUE(config.UpdateLayerState(2, 0, 1));

  // The current layer takes the layer's present flags; -1 touches nothing.
  list.LayerSetVisible(1, true);
  // The state of layer 1 was stored as 0, 0, so the two ones read below can only come from the
  // list.
  list.LayerSetLocked(1, true);
  config.SetCurrentLayer(1);
  LayerState s;
  config.GetStateAt(config.states->FindState(1), s);
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(s.locked, 1);
  config.SetCurrentLayer(-1);
  EXPECT_EQ(config.currentLayer, -1);
  config.SetCurrentLayer(2);
  EXPECT_TRUE(config.RemoveLayer(2));
  EXPECT_EQ(config.currentLayer, -1) << "removing the current layer leaves none";
  EXPECT_FALSE(config.RemoveLayer(2));

  // The order follows the master order (2, 1, 0) restricted to its layers.
  config.SetLayerState(0, 1, 0, false);
  // The states were entered as 1, 0, 2, which differs from the expected order.
  config.SetLayerState(2, 1, 0, false);
  config.RebuildOrder();
  EXPECT_EQ(Values(*config.order), (std::vector<std::int32_t>{2, 1, 0}));

  // The copy has its own state and order arrays, so freeing it must leave those of config alone.
  TLayerConfig* copy = config.Duplicate();
  EXPECT_NE(copy->states, config.states);
  EXPECT_NE(copy->order, config.order);
  EXPECT_EQ(copy->StateCount(), 3);
  EXPECT_EQ(Values(*copy->order), Values(*config.order));
  copy->Free();

  EXPECT_TRUE(list.FirstLayerConfig()->IsFirstOfList());
  // config was never inserted in the list, so its index is 0 and the search below does not count
  // it, although it is also called "Plan".
  EXPECT_EQ(config.IndexInList(), 0);
  auto* named = new TLayerConfig(tb::Str255("Plan"), &list);
  list.Configs()->InsertLast(named);
  EXPECT_EQ(list.Configs()->FindByName(tb::Str255("plan")), 2);
  EXPECT_EQ(list.Configs()->FindByName(tb::Str255("Section")), 0);
  EXPECT_EQ(named->IndexInList(), 2);
}

}  // namespace
