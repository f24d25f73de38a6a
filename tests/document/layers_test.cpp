// Layers of an element list: creating and deleting, the password of a
// locked layer (dialog 1012 on the headless screen), configurations
// applied, the walks in layer order, drawing, and moving the selection to
// another layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/layer_handler.h"
#include "platform/events/events.h"
#include "platform/framework/view.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/windows/window_manager.h"
#include "tests/document/list_test_support.h"

namespace {

// The helpers give layers chosen numbers and elements one-letter names, so the outcome of a walk
// can be compared as a short string.
class LayersTest : public list_test::ListTest {
 protected:
  // With true, CreateLayer makes the layer whose number it is given. With false, as in the first
  // test, it picks the number and writes it back through the pointer.
  static std::int16_t Make(TLayerG& list, std::int16_t layer) {
    std::int16_t n = layer;
    EXPECT_TRUE(list.CreateLayer(&n, true));
    return n;
  }
  // The name is a length byte followed by its characters, so the first letter is at index 1.
  static char Letter(tb::Handle h) { return char(ElementHeader(h)->name[1]); }
  // One named element on a layer.
  tb::Handle Named(TLayerG& list, std::int16_t layer, char letter) {
    tb::Handle h = AddLine(list, layer);
    ElementHeader(h)->name[0] = 1;
    ElementHeader(h)->name[1] = std::uint8_t(letter);
    return h;
  }
};

TEST_F(LayersTest, CreateAndDeleteAnswerAndKeepTheConfigurationsInStep) {
  TLayerG& list = NewList();
  std::int16_t layer = -1;
  // Layer 0 is there from the start, so the new layer gets number 1.
  ASSERT_TRUE(list.CreateLayer(&layer, false));
  EXPECT_EQ(layer, 1);
  tb::Str31 name;
  // Both start as the opposite of what is expected, so a flag that was never written fails the
  // test.
  bool visible = false, locked = true;
  list.LayerGetNameAndFlags(1, name, &visible, &locked);
  EXPECT_EQ(name.Str(), "Layer 1");
  EXPECT_TRUE(visible);
  EXPECT_FALSE(locked);
  EXPECT_EQ(list.LayerGetColour(1), (tb::RGBColor{0xFFFF, 0, 0})) << "the colour of index 1";
  EXPECT_EQ(list.MasterOrder()->LayerAt(1), 1) << "a new layer goes on top";
  EXPECT_TRUE(list.FirstLayerConfig()->KnowsLayer(1));

  // With a second configuration current, a new layer goes on top of both.
  auto* second = new TLayerConfig(tb::Str255("Second"), &list);
  second->SetLayerState(0, 1, 0, true);
  list.Configs()->InsertLast(second);
  list.SetCurrentConfig(second);
  std::int16_t next = -1;
  ASSERT_TRUE(list.CreateLayer(&next, false));
  EXPECT_EQ(next, 2);
  EXPECT_EQ(list.MasterOrder()->LayerAt(1), 2);
  EXPECT_EQ(second->order->LayerAt(1), 2);
  // The second configuration knows layers 0 and 2, because layer 1 was made before it existed. The
  // first one knows 0, 1 and 2.
  EXPECT_EQ(second->StateCount(), 2);
  EXPECT_EQ(list.FirstLayerConfig()->StateCount(), 3);

  // Deleting: 1 holds elements, 2 is current, 3 has a password, 0 done.
  std::int16_t withPassword = Make(list, 7);
  list.LayerSetPassword(withPassword, tb::Str255("pw"));
  list.LayerSetLocked(withPassword, true);
  tb::Handle e = AddLine(list, 1);
  struct Case {
    std::int16_t layer;
    std::int16_t answer;
  };
  // A different obstacle stands in the way of each refusal: layer 1 holds the line just added, 0
  // is the current layer and 7 has the password. Layer 2 has none of these and goes.
  const Case cases[] = {{1, 1}, {0, 2}, {7, 3}, {2, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.DeleteLayer(c.layer), c.answer) << c.layer;
    EXPECT_EQ(list.LayerIsDefined(c.layer), c.answer != 0) << c.layer;
  }
  // The deleted layer has to leave the master order as well as the states and order of the second
  // configuration.
  EXPECT_EQ(list.MasterOrder()->PositionOf(2), 0);
  EXPECT_FALSE(second->KnowsLayer(2));
  EXPECT_EQ(second->order->PositionOf(2), 0);
  // Null is passed for the flags that are not wanted.
  list.LayerGetNameAndFlags(2, name, nullptr, nullptr);
  EXPECT_EQ(name.Str(), "Layer 2") << "a deleted layer keeps its name";
  EXPECT_EQ(list.LayerGetColour(2), (tb::RGBColor{0xFFFF, 0xFFFF, 0}));
  (void)e;
  list.ObjectListDisposeAll();

  // All 256 defined: no more.
  for (std::int16_t l = 0; l < kLayerCount; ++l) list.LayerSetDefined(l, true);
  std::int16_t none = -1;
  EXPECT_FALSE(list.CreateLayer(&none, false));
}

// The password dialog runs on the headless screen with keys queued before it
// opens.
class LayerPasswordTest : public LayersTest {
 protected:
  void SetUp() override {
    LayersTest::SetUp();
    // The installed host is kept as its own type as well, because queuing keys is done through the
    // headless class.
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
  }
  void TearDown() override {
    // Focus, windows and events are cleared while the host is still installed; it goes last,
    // before the base class cleans up.
    fw::ResetFocus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
    LayersTest::TearDown();
  }
  // Does not own the host: the unique_ptr was handed to Install.
  host::HeadlessHost* host_ = nullptr;
};

TEST_F(LayerPasswordTest, ALockedLayerWithAPasswordOpensOnlyToItsPassword) {
  TLayerG& list = NewList();
  const std::int16_t layer = Make(list, 4);
  list.LayerSetPassword(layer, tb::Str255("secret"));
  list.LayerSetLocked(layer, true);
  // Stores the lock in the configuration too, so the check at the end shows that unlocking reaches
  // it.
  list.FirstLayerConfig()->UpdateLayerState(layer, 1, 1);

  struct Case {
    const char* name;
    const char* typed;  // null: Escape at once
    bool thenEscape;
    bool unlocked;
    int wrongAlerts;
  };
  // The cases share one layer, so their order matters. The first two must leave it locked with its
  // password, and the right password comes last because it removes both.
  const Case cases[] = {
      {"cancelled", nullptr, false, false, 0},
      {"wrong, then cancelled", "guess", true, false, 1},
      {"right", "secret", false, true, 0},
  };
  for (const Case& c : cases) {
    alerts_.clear();
    // The keys have to be queued before SetCurrentLayer, which runs the dialog and comes back when
    // it is closed.
    if (c.typed) {
      host_->TypeText(c.typed);
      host_->Key(host::kVK_Return);
    }
    // A wrong password leaves the dialog open: "guess" and Return bring alert 19, and then Escape
    // is needed to close it.
    if (!c.typed || c.thenEscape) host_->Key(host::kVK_Escape);
    EXPECT_EQ(list.SetCurrentLayer(layer), c.unlocked) << c.name;
    EXPECT_EQ(list.CurrentLayer(), c.unlocked ? layer : 0) << c.name;
    EXPECT_EQ(list.LayerIsLocked(layer), !c.unlocked) << c.name;
    EXPECT_EQ(list.LayerHasPassword(layer), !c.unlocked) << c.name;
    EXPECT_EQ(AlertCount(19), c.wrongAlerts) << c.name;
    EXPECT_EQ(tb::FrontWindow(), nullptr) << c.name << ": the dialog is closed";
  }
  LayerState s;
  list.FirstLayerConfig()->GetStateAt(list.FirstLayerConfig()->states->FindState(layer), s);
  EXPECT_EQ(s.locked, 0) << "unlocked in the configuration too";
  // The configuration's current layer follows the list's once the layer has opened.
  EXPECT_EQ(list.FirstLayerConfig()->currentLayer, layer);
}

TEST_F(LayerPasswordTest, TheLayerNumberDialogAnswersTheNumberOrZero) {
  TLayerG& list = NewList();
  host_->TypeText("12");
  host_->Key(host::kVK_Return);
  EXPECT_EQ(list.RunAddLayersDialog(), 12);
  host_->TypeText("7");
  // Escape drops the typed 7, and the answer is 0 as if nothing had been entered.
  host_->Key(host::kVK_Escape);
  EXPECT_EQ(list.RunAddLayersDialog(), 0);
  EXPECT_EQ(tb::FrontWindow(), nullptr);
}

TEST_F(LayersTest, ApplyingConfigurationsShowsTheirLayersAndAlertsForBadOnes) {
  TLayerG& list = NewList();
  for (std::int16_t l : {1, 2, 3}) Make(list, l);
  // The list already has its first configuration, so the added ones take positions 2, 3 and 4.
  auto add = [&](const char* name) {
    auto* c = new TLayerConfig(tb::Str255(name), &list);
    list.Configs()->InsertLast(c);
    return c;
  };
  TLayerConfig* plan = add("Plan");       // 2
  TLayerConfig* empty = add("Empty");     // 3
  TLayerConfig* headless = add("NoCur");  // 4
  // Layer 0 is left out on purpose, and the three states differ in their flags: shown and open,
  // hidden and locked, shown and locked.
  plan->SetLayerState(1, 1, 0, true);
  plan->SetLayerState(2, 0, 1, false);
  plan->SetLayerState(3, 1, 1, false);
  plan->RebuildOrder();
  // Neither state is marked as current, so applying this configuration has to find a current layer
  // by itself.
  headless->SetLayerState(2, 1, 0, false);
  headless->SetLayerState(3, 1, 0, false);

  list.ApplyLayerConfiguration(0, nullptr);
  EXPECT_EQ(list.CurrentConfig(), list.FirstLayerConfig()) << "0 changes nothing";

  UpdateArea area;
  UpdateAreaInit(area);
  // Puts something on layer 0, which "Plan" hides, so that there is an element to redraw.
  AddLine(list, 0, 50, 50);
  // Cleared first, so that the mark found below was set by this call.
  DocumentRefreshMarks().layerMenu = false;
  list.ApplyLayerConfiguration(2, &area);
  EXPECT_TRUE(DocumentRefreshMarks().layerMenu) << "the layer menus and palette follow";
  EXPECT_EQ(list.CurrentConfig(), plan);
  EXPECT_EQ(list.CurrentLayer(), 1);
  EXPECT_TRUE(list.LayerIsVisible(1) && !list.LayerIsLocked(1));
  EXPECT_FALSE(list.LayerIsVisible(2));
  EXPECT_TRUE(list.LayerIsLocked(2));
  EXPECT_TRUE(list.LayerIsVisible(3));
  EXPECT_FALSE(list.LayerIsVisible(0)) << "a layer it does not know is hidden";
  EXPECT_TRUE(area.has2D) << "the hidden layer's elements are redrawn";
  EXPECT_TRUE(alerts_.empty());
  list.ApplyLayerConfiguration(2, nullptr);
  EXPECT_TRUE(alerts_.empty()) << "applying the current one again changes nothing";

  DocumentRefreshMarks().layerMenu = false;
  // "Empty" has no states. It is removed with alert 10, and "Plan" stays current.
  list.ApplyLayerConfiguration(3, nullptr);
  EXPECT_EQ(AlertCount(10), 1);
  EXPECT_TRUE(DocumentRefreshMarks().layerMenu) << "the removed one leaves the menus";
  EXPECT_EQ(list.Configs()->IndexOf(empty), 0) << "a configuration without states is removed";
  EXPECT_EQ(list.CurrentConfig(), plan);

  // "NoCur" is now 3: no current layer, so the top of its order is used.
  list.ApplyLayerConfiguration(3, nullptr);
  EXPECT_EQ(AlertCount(11), 1);
  EXPECT_EQ(list.CurrentConfig(), headless);
  EXPECT_EQ(list.CurrentLayer(), 3) << "layer 3 stands above layer 2";
  // The layer found for the list is also stored in the configuration.
  EXPECT_EQ(headless->currentLayer, 3);
  EXPECT_TRUE(list.LayerIsVisible(2) && list.LayerIsVisible(3));
  EXPECT_FALSE(list.LayerIsVisible(1));
  list.ObjectListDisposeAll();
}

TEST_F(LayersTest, WalksFollowTheLayerOrderBothWays) {
  TLayerG& list = NewList();
  Make(list, 2);
  Make(list, 5);  // master order: 5, 2, 0
  // The complete master order is 7, 6, 5, 2, 0 from top to bottom, with 6 locked and 7 invisible.
  Make(list, 6);
  list.LayerSetLocked(6, true);
  Make(list, 7);
  list.LayerSetVisible(7, false);
  Named(list, 2, 'a');
  Named(list, 0, 'b');
  Named(list, 5, 'c');
  Named(list, 2, 'd');
  Named(list, 5, 'e');
  Named(list, 6, 'f');
  Named(list, 7, 'g');
  // Hidden elements are skipped by the filtered walks only.
  tb::Handle hidden = Named(list, 0, 'h');
  Tool().SetHidden(hidden, 1);

  // The step functions take nothing but the place for the handle, so a walk has to be started with
  // ObjectListBeginLayer before the first step.
  auto forward = [&](bool visibleOnly, bool (TLayerG::*next)(tb::Handle*)) {
    std::string s;
    list.ObjectListBeginLayer(visibleOnly);
    tb::Handle h;
    while ((list.*next)(&h)) s += Letter(h);
    return s;
  };
  // Forward goes from the bottom layer to the top and keeps list order inside a layer: b h on 0, a
  // d on 2, c e on 5, f on 6, g on 7.
  EXPECT_EQ(forward(false, &TLayerG::ObjectListNextInLayer), "bhadcefg");
  // The hidden h and the g on the invisible layer drop out; f stays, because a locked layer can
  // still be seen.
  EXPECT_EQ(forward(true, &TLayerG::ObjectListNextVisibleInLayer), "badcef");
  std::string backward;
  list.ObjectListBeginByLayerBackward();
  tb::Handle h;
  while (list.ObjectListPrevByLayer(&h)) backward += Letter(h);
  // Backward turns round the elements inside a layer too: e c on 5, d a on 2, b on 0.
  EXPECT_EQ(backward, "ecdab") << "front to back, locked and invisible layers passed over";

  Tool().SetSelected(list.ElementAt(3), 1);  // d
  EXPECT_EQ(forward(false, &TLayerG::ObjectListNextSelectedInLayer), "d");

  list.ObjectListDisposeAll();
  TLayerG& bare = NewList();
  // With no layer in the master order both walks end at their first step.
  bare.MasterOrder()->DeleteAll();
  bare.ObjectListBeginLayer(false);
  EXPECT_FALSE(bare.ObjectListNextInLayer(&h));
  bare.ObjectListBeginByLayerBackward();
  EXPECT_FALSE(bare.ObjectListPrevByLayer(&h));
}

// The layers a forward layer walk goes through are those of the master
// order: reading the list in its own order and keeping the elements on
// them gives the walk's elements, and an element on a layer in no order
// is in neither.
TEST_F(LayersTest, TheLayersInTheWalkHoldTheWalksElements) {
  TLayerG& list = NewList();
  Make(list, 2);
  Make(list, 5);
  Named(list, 2, 'a');
  Named(list, 0, 'b');
  Named(list, 5, 'c');
  tb::Handle stray = Named(list, 0, 'd');
  // Layer 9 is in no order, so d stays in the list but no walk by layer reaches it.
  list.ObjectSetLayer(&stray, 9);  // a layer never made
  Named(list, 2, 'e');
  const std::array<bool, kLayerCount> walked = list.LayersInWalk();
  std::vector<int> marked;
  for (int layer = 0; layer < kLayerCount; ++layer)
    if (walked[std::size_t(layer)]) marked.push_back(layer);
  EXPECT_EQ(marked, (std::vector<int>{0, 2, 5}));

  std::string walk;
  tb::Handle h;
  list.ObjectListBeginLayer(false);
  while (list.ObjectListNextInLayer(&h)) walk += Letter(h);
  std::string kept;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const ElementRecord* e = ElementHeader(list.ElementAt(i));
    // The layer number is the index into the array, which has one place for each of the 256
    // layers.
    if (e && walked[std::size_t(e->layer)]) kept += Letter(list.ElementAt(i));
  }
  EXPECT_EQ(kept, "abce");
  // The walk gives b a e c, while kept is in list order, which is already alphabetical. Sorting
  // the walk compares which elements were found and leaves their order aside.
  std::sort(walk.begin(), walk.end());
  EXPECT_EQ(walk, kept);
  list.ObjectListDisposeAll();
}

TEST_F(LayersTest, SelectionMovesAndCopiesToUnlockedLayersOnly) {
  TLayerG& list = NewList();
  Make(list, 1);
  Make(list, 2);
  list.LayerSetLocked(2, true);
  tb::Handle a = AddLine(list, 0, 0, 0, true);
  tb::Handle b = AddLine(list, 0, 5, 5, false);

  // The second argument chooses between moving (true) and copying (false). Layer 2 is locked, so
  // alert 17 comes and the element stays on 0.
  list.MoveSelectedToLayer(2, true, nullptr);
  EXPECT_EQ(AlertCount(17), 1);
  EXPECT_EQ(ElementHeader(a)->layer, 0) << "a locked layer takes nothing";

  list.MoveSelectedToLayer(1, false, nullptr);  // copy
  ASSERT_EQ(list.ElementCount(), 3);
  // The copy is added at the end of the list and takes over the selection from a.
  tb::Handle copy = list.ElementAt(2);
  EXPECT_EQ(ElementHeader(copy)->layer, 1);
  EXPECT_EQ(ElementHeader(copy)->selected, 1);
  EXPECT_EQ(ElementHeader(a)->selected, 0);
  EXPECT_EQ(ElementHeader(a)->layer, 0);
  EXPECT_EQ(list.LayerElementCount(1), 1);

  // In show mode 3 elements moved away from the current layer are hidden.
  list.ShowCurrentLayerOnly(nullptr);
  EXPECT_EQ(ElementHeader(copy)->hidden, 1);
  list.ShowAllLayers(nullptr);
  // b lies on the current layer and would still be shown there; it becomes hidden by moving to
  // layer 1 while the mode is on.
  Tool().SetSelected(b, 1);
  list.ShowCurrentLayerOnly(nullptr);
  list.MoveSelectedToLayer(1, true, nullptr);
  EXPECT_EQ(ElementHeader(b)->layer, 1);
  EXPECT_EQ(ElementHeader(b)->hidden, 1);

  UpdateArea area;
  UpdateAreaInit(area);
  // Elements that come back into view are entered in the area when one is given; the earlier calls
  // pass null and record nothing.
  list.ShowAllLayers(&area);
  EXPECT_EQ(ElementHeader(b)->hidden, 0);
  EXPECT_TRUE(area.has2D);
  Tool().SetSelected(a, 1);
  list.ShowSelectionOnly(nullptr);
  EXPECT_EQ(ElementHeader(a)->hidden, 0);
  EXPECT_EQ(ElementHeader(b)->hidden, 1);
  list.ObjectListDisposeAll();
}

}  // namespace
