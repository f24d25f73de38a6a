// The element list: a fresh list, appending, removing and replacing,
// validation, the drawing order moves, selection walks, iterations,
// searches and snapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/document/list_test_support.h"

namespace {

// Drives an element list directly and checks what it holds after each operation. The fixture fills
// a list with one-letter elements and reads the slots back as a string, so a test can state an
// expected order as plain text. An emptied slot stays in that string as a dash until the list is
// compacted, which is why tests compact before counting what is left. The walks keep their
// position in the list itself, so an iteration is begun before each walk, and the read-only,
// active, layer and selection states decide what the filtered walks hand out.
class ElementListTest : public list_test::ListTest {
 protected:
  // The list's slots as the element names' last characters, e.g. "acb".
  static std::string Order(TLayerG& list) {
    std::string s;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      const ElementRecord* e = ElementHeader(list.ElementAt(i));
      // The name is length-prefixed: name[0] is the length, so name[name[0]] is the last
      // character. With "x" stored as 1, 'x' this reads name[1]. A slot without a record gives a
      // dash, which keeps string positions equal to slot numbers.
      s += e ? char(e->name[e->name[0]]) : '-';
    }
    return s;
  }
  // Appends one element per letter; capitals are selected; the layer of
  // each comes from `layers` (same length) or is 0.
  void Fill(TLayerG& list, const std::string& letters, const std::string& layers = {}) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const char c = letters[i];
      // One digit per element, so layers 0 to 9 can be written this way: "0110" puts the second
      // and third elements on layer 1.
      const std::int16_t layer = layers.empty() ? 0 : std::int16_t(layers[i] - '0');
      tb::Handle h =
          AddLine(list, layer, double(i), 0, std::isupper(static_cast<unsigned char>(c)));
      ElementRecord* e = ElementHeader(h);
      e->name[0] = 1;
      // Stored in lower case whatever the selection, so an expected order does not depend on which
      // letters were capitals.
      e->name[1] = std::uint8_t(std::tolower(static_cast<unsigned char>(c)));
    }
  }
};

TEST_F(ElementListTest, AFreshListHasLayerZeroOneConfigurationAndRoomFor128) {
  TLayerG& list = NewList();
  EXPECT_EQ(list.CurrentLayer(), 0);
  EXPECT_TRUE(list.LayerIsDefined(0));
  EXPECT_TRUE(list.LayerIsVisible(0));
  // A layer that is not defined still answers a name, built from its number, and the two flag
  // outputs may be null.
  for (std::int16_t l : {1, 128, 255}) {
    EXPECT_FALSE(list.LayerIsDefined(l));
    tb::Str31 name;
    list.LayerGetNameAndFlags(l, name, nullptr, nullptr);
    EXPECT_EQ(name.Str(), "Layer " + std::to_string(l));
  }
  ASSERT_EQ(list.Configs()->Count(), 1);
  TLayerConfig* first = list.FirstLayerConfig();
  EXPECT_EQ(first->name.Str(), "All layers");
  EXPECT_EQ(first->StateCount(), 1);
  EXPECT_TRUE(first->KnowsLayer(0));
  EXPECT_EQ(first->currentLayer, 0);
  EXPECT_EQ(first->order, list.MasterOrder());
  EXPECT_EQ(list.CurrentConfig(), first);
  // Room for 128 slots of 4 bytes is there before the first append, although no element is held
  // yet.
  EXPECT_EQ(tb::GetHandleSize(list.ElementBlock()), 128 * 4);
}

TEST_F(ElementListTest, AppendTakesOnlyItsKindOnTheCurrentLayerAndGrowsBy128) {
  TLayerG& list = NewList();
  std::int16_t two = 2;
  ASSERT_TRUE(list.CreateLayer(&two, true));
  list.SetCurrentLayer(2);
  tb::Handle flat = Element({0, 0, 1, 1});
  // Appending stamps the current layer on the element, so its layer becomes 2 without the test
  // setting it.
  list.ObjectListAppend(flat);
  EXPECT_EQ(ElementHeader(flat)->layer, 2);
  tb::Handle solid = Element({0, 0, 1, 1}, TToolHandler::kMeshKind);
  list.ObjectListAppend(solid);
  EXPECT_EQ(list.ElementCount(), 1) << "a 3D element stays out of a 2D list";
  TLayerG& list3D = NewList(2);
  list3D.ObjectListAppend(solid);
  EXPECT_EQ(list3D.ElementCount(), 1);

  EXPECT_EQ(list.LayerElementCount(2), 1);
  // Starts at 1 because the flat element already fills one slot: 1 + 128 = 129, one more than the
  // first block can hold.
  for (int i = 1; i < 129; ++i) AddLine(list, -1);
  EXPECT_EQ(list.ElementCount(), 129);
  // Appends keep fresh layer blocks fresh, in drawing order.
  EXPECT_EQ(list.layerListsStale, 0);
  EXPECT_EQ(list.LayerElementCount(2), 129);
  // A copy of the 129 four-byte entries as the appends left them, taken before the rebuild can
  // write to the block. Equal bytes afterwards show that appending and rebuilding agree on content
  // and order.
  const std::vector<std::uint8_t> kept(tb::Deref(list.LayerBlock(2)),
                                       tb::Deref(list.LayerBlock(2)) + 129 * 4);
  list.layerListsStale = 1;
  list.RebuildLayerLists();
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), tb::Deref(list.LayerBlock(2))));
  // The 129th element no longer fits in 128 slots, so the block grew by a whole step to 256 rather
  // than by one slot.
  EXPECT_EQ(tb::GetHandleSize(list.ElementBlock()), 256 * 4);
  list.ObjectListDisposeAll();
  // The mesh element was refused by the first list and is held only by this one, so it is disposed
  // of once.
  list3D.ObjectListDisposeAll();
  EXPECT_EQ(list.ElementCount(), 0);
}

TEST_F(ElementListTest, RemoveReplaceAndValidateKeepSlotsAndOwnership) {
  TLayerG& list = NewList();
  Fill(list, "abcd", "0110");
  tb::Handle b = list.ElementAt(1);
  tb::Handle stranger = Element({0, 0, 1, 1});
  EXPECT_FALSE(list.ObjectListRemove(&stranger)) << "not held: nothing happens";
  EXPECT_TRUE(stranger);

  tb::Handle fresh = Element({5, 5, 6, 6});
  ElementHeader(fresh)->name[0] = 1;
  ElementHeader(fresh)->name[1] = 'x';
  // The replacement goes into the old element's slot, so the order changes from "abcd" to "axcd"
  // and the neighbours keep their indexes. The caller's handle to the old element is cleared.
  EXPECT_TRUE(list.ObjectListReplaceElement(&b, fresh));
  EXPECT_FALSE(b);
  EXPECT_EQ(Order(list), "axcd");
  EXPECT_EQ(ElementHeader(fresh)->layer, 1) << "the new element takes the old one's layer";

  std::int32_t index = 0;
  EXPECT_TRUE(list.ObjectListIndexOf(fresh, &index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.ObjectListIndexOf(stranger, &index));
  // A failed search writes -1 to the index instead of leaving the 1 from the search before.
  EXPECT_EQ(index, -1);
  // With a hint of where the element was seen: a wrong or impossible hint
  // falls back to the walk.
  const struct {
    tb::Handle element;
    std::int32_t hint, index;
  } hinted[] = {{fresh, 1, 1},  {fresh, 3, 1},     {fresh, -1, 1},
                {fresh, 99, 1}, {stranger, 1, -1}, {tb::kNoHandle, 0, -1}};
  for (const auto& c : hinted) {
    SCOPED_TRACE(c.hint);
    // 7 is neither a slot in use nor the miss value, so an index that the call did not write would
    // show up.
    index = 7;
    EXPECT_EQ(list.ObjectListIndexOf(c.element, c.hint, &index), c.index >= 0);
    EXPECT_EQ(index, c.index);
    if (c.index >= 0) {
      // A hit also moves the forward cursor just past the element: found in slot 1, the cursor
      // stands at 2.
      EXPECT_EQ(list.forwardCursor, c.index + 1);
    }
  }

  tb::Handle c = list.ElementAt(2);
  // Removing only empties the slot, so d stays at index 3 until the list is compacted and it moves
  // to 2.
  EXPECT_TRUE(list.ObjectListRemove(&c));
  EXPECT_EQ(Order(list), "ax-d");
  list.ObjectListCompact();
  EXPECT_EQ(Order(list), "axd");

  // Validation drops, without disposing, what is invalid or of the other
  // space.
  tb::Handle single = Element({1, 1});
  // An element of a single point is accepted by the append and is rejected only when the list is
  // validated.
  list.ObjectListAppend(single);
  EXPECT_FALSE(list.ObjectListValidate());
  list.ObjectListCompact();
  EXPECT_EQ(list.ElementCount(), 3);
  // The dropped element is still a live handle that no list holds, so the test has to dispose of
  // it below.
  EXPECT_TRUE(tb::IsValidHandle(single));
  EXPECT_TRUE(list.ObjectListValidate());
  Tool().DisposeElement(&single);
  Tool().DisposeElement(&stranger);
}

TEST_F(ElementListTest, SendBackAndBringForwardMoveTheSelection) {
  struct Case {
    const char* name;
    const char* letters;  // capitals are selected
    const char* layers;
    bool perLayer, allTheWay, forward;
    const char* expected;
  };
  // One step moves a run of neighbouring selected elements past one unselected element: in
  // "abCDeFg" CD passes b and F passes e, giving "acdbfeg". Per layer, an element passes only
  // those of its own layer: in "abcDEf" on layers 010101, E goes in front of a and D in front of
  // b, giving "eadbcf". In "Abcde" on 01110 the next element of layer 0 is e, so A jumps over
  // three others to land behind it.
  const Case cases[] = {
      {"whole list to the back", "abCdeFg", "", false, true, false, "cfabdeg"},
      {"leading run stays", "AbCdeFg", "", false, true, false, "acfbdeg"},
      {"whole list one step", "abCDeFg", "", false, false, false, "acdbfeg"},
      {"whole list to the front", "aBcdEfg", "", false, true, true, "acdfgbe"},
      {"whole list one step forward", "aBCdEfg", "", false, false, true, "adbcfeg"},
      {"per layer to the back", "abcDEf", "010101", true, true, false, "eadbcf"},
      {"per layer one step", "abcdE", "01011", true, false, false, "abceD"},
      {"per layer one step forward", "Abcde", "01110", true, false, true, "bcdea"},
  };
  for (const Case& c : cases) {
    TLayerG& list = NewList();
    for (std::int16_t l = 1; l <= 2; ++l) {
      // CreateLayer takes the number by address, so it gets a copy and the loop counter stays out
      // of its reach.
      std::int16_t n = l;
      list.CreateLayer(&n, true);
    }
    Fill(list, c.letters, c.layers);
    if (c.forward) {
      list.ObjectListBringForward(c.perLayer, c.allTheWay);
    } else {
      list.ObjectListSendBackward(c.perLayer, c.allTheWay);
    }
    std::string expected = c.expected;
    for (char& ch : expected) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Order(list), expected) << c.name;
    EXPECT_EQ(gXRefRefreshState, 1) << c.name;
    list.ObjectListDisposeAll();
  }
}

TEST_F(ElementListTest, RebuildPutsStrayLayersOnZeroAndWalksSkipWhatIsNotShown) {
  TLayerG& list = NewList();
  std::int16_t one = 1, two = 2;
  list.CreateLayer(&one, true);
  list.CreateLayer(&two, true);
  Fill(list, "abcde", "01200");
  // Layer 300 is not defined. When the count of layer 0 returns, e has been moved there, which
  // makes three with a and d.
  ElementHeader(list.ElementAt(4))->layer = 300;
  EXPECT_EQ(list.LayerElementCount(0), 3);
  EXPECT_EQ(ElementHeader(list.ElementAt(4))->layer, 0);

  Tool().SetHidden(list.ElementAt(3), 1);  // d hidden
  list.LayerSetVisible(1, false);          // b on an invisible layer
  list.LayerSetLocked(2, true);            // c on a locked layer
  Tool().SetSelected(list.ElementAt(2), 1);
  Tool().SetSelected(list.ElementAt(4), 1);

  // Runs one walk to its end and returns the letters in the order met. The walk is passed as a
  // member pointer, so forward and backward walks start from the same call to begin the iteration.
  auto collect = [&](bool (TLayerG::*next)(tb::Handle*), bool begin = true) {
    if (begin) list.ObjectListBeginIteration();
    std::string s;
    tb::Handle h;
    while ((list.*next)(&h)) s += char(ElementHeader(h)->name[1]);
    return s;
  };
  EXPECT_EQ(collect(&TLayerG::ObjectListNext), "abcde");
  EXPECT_EQ(collect(&TLayerG::ObjectListNextVisible), "ace");
  EXPECT_EQ(collect(&TLayerG::ObjectListNextSelectedVisible), "ce");
  EXPECT_EQ(collect(&TLayerG::ObjectListNextNotShown), "bd");
  // Walks from the end. Of the three visible elements, c drops out because its layer is locked,
  // although the visible walks above still return it.
  EXPECT_EQ(collect(&TLayerG::ObjectListPrevEditable), "ea");
  // Read-only empties the selected walk as well as the editable one, even though the selected
  // elements are still visible.
  list.readOnly = 1;
  EXPECT_EQ(collect(&TLayerG::ObjectListPrevEditable), "");
  EXPECT_EQ(collect(&TLayerG::ObjectListNextSelectedVisible), "");
  list.readOnly = 0;
  list.active = 0;
  EXPECT_EQ(collect(&TLayerG::ObjectListNextVisible), "");
  list.active = 1;

  // Layer -1 stands for any layer. The last selected slot is then e, while asking for layer 2
  // gives c and layer 1 has no selected element.
  EXPECT_EQ(ElementHeader(list.FindLastSelectedInLayer(-1))->name[1], 'e');
  EXPECT_EQ(ElementHeader(list.FindLastSelectedInLayer(2))->name[1], 'c');
  EXPECT_FALSE(list.FindLastSelectedInLayer(1));
  // In layer order the top visible layer with a selection answers: layer 2
  // stands above layer 0.
  EXPECT_EQ(ElementHeader(list.FindLastSelectedObject(true))->name[1], 'c');
  list.ObjectListDisposeAll();
}

TEST_F(ElementListTest, SelectedWalkSkipsReadOnlyListsAndKeepsLayersOfReplacements) {
  TLayerG& list = NewList();
  std::int16_t three = 3;
  list.CreateLayer(&three, true);
  Fill(list, "aBc", "030");
  struct Context {
    TTool* tool;
    int calls = 0;
  } context{&Tool()};
  // Swaps the element for a copy while the walk is running. The copy is made before the source is
  // disposed of, and is handed back through h so that the walk can store it in the slot.
  auto replace = [](tb::Handle* h, void* data) {
    auto* c = static_cast<Context*>(data);
    ++c->calls;
    tb::Handle copy = *h;
    c->tool->DuplicateElement(&copy);
    // A deliberately different layer: the checks below find 3 again, so the walk has put the old
    // layer back on the replacement.
    ElementHeader(copy)->layer = 7;
    c->tool->DisposeElement(h);
    *h = copy;
  };
  list.readOnly = 1;
  list.ForEachSelectedObject(replace, &context);
  EXPECT_EQ(context.calls, 0);
  list.readOnly = 0;
  list.ForEachSelectedObject(replace, &context);
  EXPECT_EQ(context.calls, 1);
  EXPECT_EQ(ElementHeader(list.ElementAt(1))->layer, 3);
  EXPECT_EQ(list.LayerElementCount(3), 1);

  list.active = 0;
  list.ForEachSelectedObject(replace, &context);
  EXPECT_EQ(context.calls, 1) << "an inactive list walks nothing";
  NonInteractiveFlag = true;
  list.ForEachSelectedObject(replace, &context);
  EXPECT_EQ(context.calls, 2) << "unless a tool runs without the mouse";
  list.ObjectListDisposeAll();
}

TEST_F(ElementListTest, DiscardFromMarkRemovesOnlyTheLaterElementsIntoTheArea) {
  TLayerG& list = NewList();
  AddLine(list, 0, 0, 0);
  // Sets the mark at one element, so the two lines added next are the ones to be discarded.
  list.ObjectListMarkCount();
  AddLine(list, 0, 10, 10);
  AddLine(list, 0, 20, 30);
  UpdateArea area;
  UpdateAreaInit(area);
  list.ObjectListDiscardFromMark(&area);
  list.ObjectListCompact();
  EXPECT_EQ(list.ElementCount(), 1);
  EXPECT_TRUE(area.has2D);
  // Each line runs from its start to one unit further on both axes. The union of (10, 10)-(11, 11)
  // and (20, 30)-(21, 31) is expected, and the line at the origin adds nothing because it stays.
  EXPECT_EQ(area.rect2D, (RealRect{10, 10, 21, 31}));
  list.ObjectListDisposeAll();
}

TEST_F(ElementListTest, SnappingFindsTheNearestVertexOfShownElements) {
  TLayerG& list = NewList();
  std::int16_t one = 1;
  list.CreateLayer(&one, true);
  AddLine(list, 0, 0, 0);    // vertices (0, 0) and (1, 1)
  AddLine(list, 1, 0.4, 0);  // (0.4, 0) on a layer that is hidden next
  // The distance is about 0.14 to (0.4, 0) and about 0.32 to (0, 0). Both lie within 0.5, so the
  // nearer one has to win over the one that comes first.
  double point[2] = {0.3, 0.1};
  double tolerance = 0.5;
  EXPECT_TRUE(list.ObjectListSnapPoint(point, &tolerance));
  EXPECT_EQ(point[0], 0.4);
  EXPECT_EQ(point[1], 0);

  list.LayerSetVisible(1, false);
  double again[2] = {0.3, 0.1};
  // The tolerance is passed by address, so it is set again to give this query the same reach as
  // the first.
  tolerance = 0.5;
  EXPECT_TRUE(list.ObjectListSnapPoint(again, &tolerance));
  EXPECT_EQ(again[0], 0);
  // The nearest shown vertex, (1, 1), is more than 5 units away. A miss leaves the point as it
  // was.
  double far[2] = {5, 5};
  tolerance = 0.5;
  EXPECT_FALSE(list.ObjectListSnapPoint(far, &tolerance));
  EXPECT_EQ(far[0], 5);

  // Only snap-point elements answer the second query; a 3D list none.
  double alt[2] = {0.3, 0.1};
  EXPECT_FALSE(list.ObjectListSnapPointAlt(alt, 0.5));
  // Its first vertex is about 0.14 from the probe, within the same 0.5 that found nothing before
  // it was added.
  tb::Handle snap = Element({0.2, 0.2, 3, 3}, TToolHandler::kSnapKind);
  list.ObjectListAppend(snap);
  EXPECT_TRUE(list.ObjectListSnapPointAlt(alt, 0.5));
  EXPECT_EQ(alt[0], 0.2);
  TLayerG& list3D = NewList(2);
  double alt3D[2] = {0, 0};
  EXPECT_FALSE(list3D.ObjectListSnapPointAlt(alt3D, 10));
  list.ObjectListDisposeAll();
}

}  // namespace
