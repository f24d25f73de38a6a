/*
 * Checks how a space's handler stores, draws, captures, reorders and validates elements, with a
 * recording view standing in for a window. SetUp gives each test a new document with that view in
 * its first slot. Most tests make elements with the 2D or 3D tool, hand them to AddElement and
 * then look at the two lists and at what the view recorded. The view's records pile up, so a test
 * that compares them several times clears them in between. Elements that end up in no list,
 * because they were refused, captured or built loose, are disposed by the test itself.
 */
#include <gtest/gtest.h>

#include "core/alerts.h"
#include "core/real_rects.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/update_area.h"
#include "document_test_support.h"
#include "tests/common/recording_drawing_view.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

// Entries without a handle are skipped, so the result can be shorter than ElementCount. Order is
// kept, which the order tests rely on.
std::vector<tb::Handle> Elements(const TLayerG& list) {
  std::vector<tb::Handle> out;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i)
    if (tb::Handle h = list.ElementAt(i)) out.push_back(h);
  return out;
}

class ElementStoreTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    d = &NewDocument();
    // The document holds a bare pointer to a member of the fixture, so TearDown clears the slot
    // before the base class runs. The test on d there covers a SetUp that stopped before the
    // document was made.
    d->documentViews[0] = &view;
    view.shows3D = true;
  }
  void TearDown() override {
    if (d) d->documentViews[0] = nullptr;
    DocumentTest::TearDown();
  }
  TMainDocument* d = nullptr;
  RecordingDrawingView view;
};

TEST_F(ElementStoreTest, AddElementStoresWithBoundsAndDrawsWhenAsked) {
  TLayerHandler& s = *d->Space(1);
  // Cleared first, so that finding it true later shows that adding the element recorded something
  // for undo.
  d->undo->hasRecords = false;
  // Reference points left by a snap are cleared and their box redrawn.
  d->layout->referenceCount = 2;
  // Two reference points are stored as consecutive pairs, (5, 6) and (-1, 9). Their box is {-1, 6,
  // 5, 9}, the second rectangle expected from the view below.
  auto* points = reinterpret_cast<double*>(tb::Deref(d->layout->referencePoints));
  points[0] = 5;
  points[1] = 6;
  points[2] = -1;
  points[3] = 9;

  const tb::Handle line = MakeLine(doc_test::Tool2D(*d), 4, 7, -2, 3);
  // The three flags ask for a selected element, for the 3D list, and for drawing at once. The line
  // runs from (4, 7) to (-2, 3), so its bounds have to be sorted to {-2, 3, 4, 7}.
  s.AddElement(line, true, false, true);
  const ElementRecord& e = *ElementHeader(line);
  EXPECT_EQ(ElementBounds(e), (RealRect{-2, 3, 4, 7}));
  EXPECT_EQ(e.selected, 1);
  EXPECT_EQ(e.layer, 0);  // the current layer
  EXPECT_EQ(Elements(*s.list2D), std::vector<tb::Handle>{line});
  EXPECT_EQ(s.list3D->ElementCount(), 0);
  EXPECT_TRUE(DocumentRefreshMarks().propertiesWindow);
  EXPECT_TRUE(d->undo->hasRecords);
  EXPECT_EQ(d->layout->referenceCount, 0);
  // The view draws the element's area, then the cleared points' box.
  EXPECT_EQ(view.redrawn2D, (std::vector<RealRect>{{-2, 3, 4, 7}, {-1, 6, 5, 9}}));
  EXPECT_TRUE(view.drawn3D.empty());

  // Not drawn now: stored only.
  const tb::Handle quiet = MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 1);
  s.AddElement(quiet, false, false, false);
  EXPECT_EQ(view.redrawn2D.size(), 2u);
  EXPECT_EQ(s.list2D->ElementCount(), 2);
  s.AddElement(tb::kNoHandle, true, false, true);  // none: nothing happens
  EXPECT_EQ(s.list2D->ElementCount(), 2);

  // A 3D element drawn now goes into the view's 3D pane at once.
  const tb::Handle solid = MakeLine(doc_test::Tool3D(*d), 0, 0, 2, 2);
  s.AddElement(solid, false, true, true);
  EXPECT_EQ(view.drawn3D, std::vector<tb::Handle>{solid});
}

TEST_F(ElementStoreTest, InvalidElementIsRefusedAndLeftToTheCaller) {
  TLayerHandler& s = *d->Space(1);
  struct Case {
    const char* label;
    std::int16_t pointCount;
    std::int32_t extraBytes;
  };
  // The first case drops 18 bytes along with the vertex, so the vertex count is what is wrong with
  // it. The other two keep two vertices and make the handle's length disagree with them.
  const Case cases[] = {
      {"one vertex", 1, -18}, {"handle too short", 2, -1}, {"handle too long", 2, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    tb::Handle h = MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 1);
    ElementHeader(h)->pointCount = c.pointCount;
    tb::SetHandleSize(h, tb::GetHandleSize(h) + c.extraBytes);
    s.AddElement(h, true, false, true);
    EXPECT_EQ(s.list2D->ElementCount(), 0);
    EXPECT_TRUE(view.redrawn2D.empty());
    // A refused element is neither stored nor disposed. This is an ASSERT because the next line
    // disposes the handle.
    ASSERT_TRUE(tb::IsValidHandle(h));  // still the caller's
    tb::DisposeHandle(h);
  }
}

TEST_F(ElementStoreTest, CaptureListTakesNewElementsUntilEnded) {
  TLayerHandler& s = *d->Space(1);
  // While capturing, AddElement still applies the selection flag but puts the element in the
  // captured array. Neither list nor the view sees it, even with drawing asked for, and 2D and 3D
  // elements go into the same array in the order they were added.
  fw::TDynamicArray* captured = s.BeginCapture();
  const tb::Handle a = MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 1);
  const tb::Handle b = MakeLine(doc_test::Tool3D(*d), 0, 0, 2, 2);
  s.AddElement(a, true, false, true);
  s.AddElement(b, false, true, true);
  EXPECT_EQ(s.list2D->ElementCount(), 0);
  EXPECT_EQ(s.list3D->ElementCount(), 0);
  EXPECT_TRUE(view.redrawn2D.empty());
  EXPECT_TRUE(view.drawn3D.empty());
  ASSERT_EQ(captured->GetSize(), 2);
  tb::Handle first, second;
  // The array counts from 1, unlike ElementAt, which the Elements helper calls from 0.
  captured->AtGet(1, &first);
  captured->AtGet(2, &second);
  EXPECT_EQ(first, a);
  EXPECT_EQ(second, b);
  EXPECT_EQ(ElementHeader(a)->selected, 1);  // selected as asked

  s.EndCapture();
  const tb::Handle c = MakeLine(doc_test::Tool2D(*d), 0, 0, 3, 3);
  s.AddElement(c, false, false, false);
  EXPECT_EQ(Elements(*s.list2D), std::vector<tb::Handle>{c});
  // Ending the capture detaches the array without emptying it: c goes to the 2D list and the array
  // still holds two entries.
  EXPECT_EQ(captured->GetSize(), 2);
  // Captured elements never reached a list, so the test disposes them and then frees the array.
  tb::DisposeHandle(a);
  tb::DisposeHandle(b);
  captured->Free();
}

TEST_F(ElementStoreTest, A3DElementIsSeenFromEverySpace) {
  const tb::Handle solid = MakeLine(doc_test::Tool3D(*d), 1, 1, 2, 2);
  // Added through space 4 but expected in the 3D list of all six spaces, exactly once in each. The
  // 2D lists must stay empty, since 2D elements belong to a single space.
  d->Space(4)->AddElement(solid, false, true, false);
  for (std::int16_t n = 1; n <= 6; ++n) {
    EXPECT_EQ(Elements(*d->Space(n)->list3D), std::vector<tb::Handle>{solid}) << n;
    EXPECT_EQ(d->Space(n)->list2D->ElementCount(), 0) << n;
  }
}

TEST_F(ElementStoreTest, BuildElementWithToolAddsWhatTheToolBuilt) {
  TLayerHandler& s = *d->Space(1);
  Point2DRecord points[2] = {{1, 2, 0}, {3, 5, 0}};
  // The first flag after the points decides whether the element is added to the handler. With
  // false it is only built and returned, as the loose element at the end shows.
  const tb::Handle built =
      BuildElementWithTool(s, doc_test::Tool2D(*d), 2, points, true, true, false);
  ASSERT_TRUE(built);
  EXPECT_EQ(Elements(*s.list2D), std::vector<tb::Handle>{built});
  EXPECT_EQ(ElementBounds(*ElementHeader(built)), (RealRect{1, 2, 3, 5}));
  // Too few points build nothing.
  EXPECT_FALSE(BuildElementWithTool(s, doc_test::Tool2D(*d), 1, points, true, true, false));
  // Drawing in 3D: a 2D kind stays 2D in the 2D list, a 3D kind goes to the
  // 3D list.
  d->toolHandler->drawIn3D = 1;
  ConversionTo3DNoticeGiven() = true;
  const tb::Handle kept =
      BuildElementWithTool(s, doc_test::Tool2D(*d), 2, points, true, true, false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(Elements(*s.list2D), (std::vector<tb::Handle>{built, kept}));
  const tb::Handle solid =
      BuildElementWithTool(s, doc_test::Tool3D(*d), 2, points, true, false, false);
  ASSERT_TRUE(solid);
  EXPECT_EQ(Elements(*s.list3D), std::vector<tb::Handle>{solid});
  d->toolHandler->drawIn3D = 0;
  // Not added: the caller owns the element.
  const tb::Handle loose =
      BuildElementWithTool(s, doc_test::Tool2D(*d), 2, points, false, false, false);
  ASSERT_TRUE(loose);
  EXPECT_EQ(s.list2D->ElementCount(), 2);
  tb::DisposeHandle(loose);
}

TEST_F(ElementStoreTest, UpdateAreasCollectEachPartApart) {
  const tb::Handle line = MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 2);
  const tb::Handle other = MakeLine(doc_test::Tool2D(*d), -3, 5, -1, 6);
  const tb::Handle solid = MakeLine(doc_test::Tool3D(*d), 10, 10, 12, 14);
  // These elements are not passed to AddElement, so their bounds are computed here; the update
  // area collects from those bounds.
  for (tb::Handle h : {line, other, solid}) doc_test::Tool2D(*d).ComputeElementBounds(h);

  UpdateArea area;
  UpdateAreaInitForView(area, 3);
  EXPECT_TRUE(UpdateAreaIsEmpty(area));
  EXPECT_EQ(area.viewIndex, 3);
  EXPECT_TRUE(area.redraw3DViews);
  UpdateAreaAddElement(area, line);
  UpdateAreaAddElement(area, other);
  EXPECT_TRUE(area.has2D);
  EXPECT_FALSE(area.has3D);
  // The union of {0, 0, 1, 2} and {-3, 5, -1, 6}. The 3D element added next lies outside it, at
  // 10..12 by 10..14, so a leak of its bounds into the 2D rectangle would show.
  EXPECT_EQ(area.rect2D, (RealRect{-3, 0, 1, 6}));
  UpdateAreaAddElement(area, solid);  // a 3D element adds to the box only
  EXPECT_TRUE(area.has3D);
  EXPECT_EQ(area.rect2D, (RealRect{-3, 0, 1, 6}));
  EXPECT_EQ(area.box3D.min[0], 10);
  EXPECT_EQ(area.box3D.max[1], 14);

  UpdateArea target;
  UpdateAreaInitForView(target, 1);
  UpdateAreaMerge(target, area);
  EXPECT_EQ(target.viewIndex, 1);  // the destination keeps its view
  EXPECT_EQ(target.rect2D, area.rect2D);
  EXPECT_TRUE(target.has3D);
  UpdateAreaReset(target, 2);
  EXPECT_TRUE(UpdateAreaIsEmpty(target));
  for (tb::Handle h : {line, other, solid}) tb::DisposeHandle(h);
}

TEST_F(ElementStoreTest, InvalidateAreaRedrawsThePartsEachViewShows) {
  TLayerHandler& s = *d->Space(1);
  RealRect flat{0, 0, 2, 3};
  RealBox3D box;
  box.min[0] = 5;
  box.min[1] = 6;
  box.min[2] = 1;
  box.max[0] = 7;
  box.max[1] = 8;
  box.max[2] = 2;
  struct Case {
    const char* label;
    bool with2D;
    bool with3D;
    std::int16_t viewIndex;
    std::int16_t mode;
    std::vector<RealRect> redrawn2D;
    std::size_t redrawn3D;
  };
  // In mode 2 the box also counts in plan, as {5, 6, 7, 8}; joined with the flat {0, 0, 2, 3} it
  // gives {0, 0, 7, 8}. With view index 3 the flat part belongs to another space and is dropped,
  // while the box is still redrawn, since 3D elements show in every space.
  const Case cases[] = {
      {"2D only", true, false, 1, 1, {flat}, 0},
      {"3D only in 2D mode", false, true, 1, 1, {}, 1},
      {"3D only in 3D mode", false, true, 1, 2, {RealRect{5, 6, 7, 8}}, 1},
      {"merged in 3D mode", true, true, 1, 2, {RealRect{0, 0, 7, 8}}, 1},
      {"of another space", true, false, 3, 1, {}, 0},
      {"another space with 3D", true, true, 3, 2, {RealRect{5, 6, 7, 8}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    view.redrawn2D.clear();
    view.redrawn3D.clear();
    d->displayState.documentMode = c.mode;
    UpdateArea area;
    UpdateAreaInitForView(area, c.viewIndex);
    if (c.with2D) UpdateAreaAddRect(area, flat);
    if (c.with3D) UpdateAreaAddBox(area, box);
    s.InvalidateArea(area);
    EXPECT_EQ(view.redrawn2D, c.redrawn2D);
    EXPECT_EQ(view.redrawn3D.size(), c.redrawn3D);
  }
  // Back to mode 1, so that the check of the empty area below doesn't run in the mode of the last
  // case.
  d->displayState.documentMode = 1;

  // An empty area touches nothing.
  view.redrawn2D.clear();
  view.redrawn3D.clear();
  UpdateArea empty;
  UpdateAreaInit(empty);
  s.InvalidateArea(empty);
  EXPECT_TRUE(view.redrawn2D.empty());
  EXPECT_TRUE(view.redrawn3D.empty());
}

TEST_F(ElementStoreTest, TwoAreasRedrawTheirUnionOnlyWhenTheyOverlap) {
  TLayerHandler& s = *d->Space(1);
  struct Case {
    RealRect a, b;
    std::vector<RealRect> expected;
  };
  // Overlapping squares come out as one rectangle, {0, 0, 3, 3}. The separate ones stay two,
  // because their union {0, 0, 6, 6} would redraw 36 square units for a change covering 2.
  const Case cases[] = {
      {{0, 0, 2, 2}, {1, 1, 3, 3}, {{0, 0, 3, 3}}},
      {{0, 0, 1, 1}, {5, 5, 6, 6}, {{0, 0, 1, 1}, {5, 5, 6, 6}}},
  };
  for (const Case& c : cases) {
    view.redrawn2D.clear();
    UpdateArea a, b;
    UpdateAreaInitForView(a, 1);
    UpdateAreaInitForView(b, 1);
    UpdateAreaAddRect(a, c.a);
    UpdateAreaAddRect(b, c.b);
    s.InvalidateTwoAreas(a, b);
    EXPECT_EQ(view.redrawn2D, c.expected);
  }
}

TEST_F(ElementStoreTest, BoundsOfSelectionCountsBothLists) {
  TLayerHandler& s = *d->Space(1);
  // Filled with 9s so that a write would show: with nothing selected the count is 0 and the
  // rectangle must keep its old values.
  RealRect out{9, 9, 9, 9};
  EXPECT_EQ(s.BoundsOfSelection(out), 0);
  EXPECT_EQ(out, (RealRect{9, 9, 9, 9}));  // untouched
  s.AddElement(MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 1), true, false, false);
  s.AddElement(MakeLine(doc_test::Tool2D(*d), 5, 5, 6, 6), false, false, false);
  s.AddElement(MakeLine(doc_test::Tool3D(*d), -4, 2, -3, 3), true, true, false);
  EXPECT_EQ(s.BoundsOfSelection(out), 2);
  // The union of the two selected elements, {0, 0, 1, 1} in 2D and {-4, 2, -3, 3} in 3D. The
  // unselected one at 5..6 counts only in the visible bounds below.
  EXPECT_EQ(out, (RealRect{-4, 0, 1, 3}));
  RealRect visible;
  s.BoundsOfVisible(visible);
  EXPECT_EQ(visible, (RealRect{-4, 0, 6, 6}));
}

TEST_F(ElementStoreTest, LayerCommandsOfTheCurrentList) {
  TLayerHandler& s = *d->Space(1);
  TLayerG& list = *s.list2D;
  std::int16_t layer = 0;
  ASSERT_TRUE(list.CreateLayer(&layer, false));
  // New elements go on the current layer.
  ASSERT_TRUE(list.SetCurrentLayer(layer));
  const tb::Handle onLayer = MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 1);
  s.AddElement(onLayer, false, false, false);
  ASSERT_EQ(ElementHeader(onLayer)->layer, layer);
  ASSERT_TRUE(list.SetCurrentLayer(0));

  // Already current: false. A hidden layer made current is shown and its
  // elements redrawn.
  EXPECT_FALSE(s.SetCurrentLayer(0));
  // Hidden through the list itself, which leaves the handler's command to show the layer and
  // redraw the element on it.
  list.LayerSetVisible(layer, false);
  view.redrawn2D.clear();
  EXPECT_TRUE(s.SetCurrentLayer(layer));
  EXPECT_EQ(s.CurrentLayer(), layer);
  EXPECT_TRUE(list.LayerIsVisible(layer));
  EXPECT_EQ(view.redrawn2D, std::vector<RealRect>{(RealRect{0, 0, 1, 1})});

  // A copy to a locked layer is refused with message 17.
  std::vector<AlertRequest> shown;
  // The presenter holds a reference to the local vector, so the old one is put back before the
  // test ends.
  AlertPresenter old = SetAlertPresenter([&](const AlertRequest& r) {
    shown.push_back(r);
    return std::int16_t(1);
  });
  std::int16_t locked = 0;
  ASSERT_TRUE(list.CreateLayer(&locked, false));
  list.LayerSetLocked(locked, true);
  ElementHeader(onLayer)->selected = 1;
  const std::int32_t changes = d->GetChangeCount();
  // The second argument chooses between copying (false) and moving (true). On refusal the list
  // still has one element and the change count is the same, so nothing was copied and the document
  // wasn't told of a change.
  s.MoveSelectionToLayer(locked, false);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, "This layer is locked and cannot take elements.");
  EXPECT_EQ(list.ElementCount(), 1);
  EXPECT_EQ(d->GetChangeCount(), changes);
  // Moving to a free layer works and tells the document.
  s.MoveSelectionToLayer(0, true);
  EXPECT_EQ(ElementHeader(onLayer)->layer, 0);
  EXPECT_GT(d->GetChangeCount(), changes);
  SetAlertPresenter(old);
  d->SetChangeCount(0);

  // In 3D modes the commands act on the 3D list.
  d->displayState.documentMode = 2;
  EXPECT_EQ(s.CurrentList(), s.list3D);
  d->displayState.documentMode = 1;
  EXPECT_EQ(s.CurrentList(), s.list2D);
}

TEST_F(ElementStoreTest, OrderCommandsActOnBothLists) {
  TLayerHandler& s = *d->Space(1);
  d->displayState.layerOrder = 0;
  const tb::Handle a = MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 1);
  const tb::Handle b = MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 1);
  const tb::Handle c = MakeLine(doc_test::Tool3D(*d), 0, 0, 1, 1);
  const tb::Handle e = MakeLine(doc_test::Tool3D(*d), 0, 0, 1, 1);
  s.AddElement(a, false, false, false);
  s.AddElement(b, true, false, false);
  s.AddElement(c, false, true, false);
  s.AddElement(e, true, true, false);
  // Index 0 is the back of the drawing order. In each list the second element is the selected one,
  // so sending back turns {a, b} into {b, a}, and bringing forward restores it.
  s.SendSelectionBack(true);
  EXPECT_EQ(Elements(*s.list2D), (std::vector<tb::Handle>{b, a}));
  EXPECT_EQ(Elements(*s.list3D), (std::vector<tb::Handle>{e, c}));
  s.BringSelectionForward(true);
  EXPECT_EQ(Elements(*s.list2D), (std::vector<tb::Handle>{a, b}));
  EXPECT_EQ(Elements(*s.list3D), (std::vector<tb::Handle>{c, e}));
}

TEST_F(ElementStoreTest, ValidateListsAnswersForTheListsAsked) {
  TLayerHandler& s = *d->Space(1);
  s.AddElement(MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 1), false, false, false);
  // A 2D element that found its way into the 3D list is taken out.
  tb::Handle stray = MakeLine(doc_test::Tool3D(*d), 0, 0, 1, 1);
  // Appended straight to the list as a valid 3D element; its tool is switched to the 2D kind only
  // afterwards, giving an element that the list would have to take out.
  s.list3D->ObjectListAppend(stray);
  ASSERT_EQ(s.list3D->ElementCount(), 1);
  ElementHeader(stray)->tool = doc_test::Tool2D(*d).GetObjectId();
  EXPECT_TRUE(s.ValidateLists(1));
  // Order matters: this call answers false and also removes the stray, which is why the list is
  // empty on the next line.
  EXPECT_FALSE(s.ValidateLists(3));
  EXPECT_TRUE(Elements(*s.list3D).empty());
  EXPECT_TRUE(s.ValidateLists(2));
  EXPECT_FALSE(s.ValidateLists(4));
  // Validation takes the element out of the list but leaves its handle alive, so it is disposed
  // here.
  tb::DisposeHandle(stray);
}

}  // namespace
