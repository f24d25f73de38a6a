// Selection in an element store by a dragged rectangle in vertex mode, where
// group-like kinds prepare and finish their vertex selection, and the order
// of the lists by the drawing mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/layout_links.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/pick_record.h"
#include "document_test_support.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

// A group-like kind that notes each preparation, finish and Hook203 call
// with the element's first coordinate.
class RecordingGroupLikeTool : public TTool {
 public:
  bool IsGroupLike(tb::Handle element, bool mode) override {
    calls.push_back((mode ? "prepare " : "finish ") + Name(element));
    return true;
  }
  void Hook203(tb::Handle element, bool) override { calls.push_back("hook203 " + Name(element)); }
  static std::string Name(tb::Handle element) {
    return std::to_string(int(ElementVertex(element, 1)->first));
  }
  std::vector<std::string> calls;
};

class StoreSelectionTest : public DocumentTest {
 protected:
  void TearDown() override {
    gLastEventShiftDown = false;
    DocumentTest::TearDown();
  }
};

TEST_F(StoreSelectionTest, VertexRectanglePreparesGroupLikeKindsAndFinishesTheUnselected) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  auto* tool = new RecordingGroupLikeTool();
  d.toolHandler->AddTool(tool, -1);
  // The rectangle (0, 0)-(10, 10) overlaps the bounds of the first three.
  struct Element {
    double first, second, first2, second2;
    bool selectedBefore;
    bool selectedAfter;
  };
  const Element elements[] = {
      {1, -20, 1, 30, false, false},  // "1": bounds overlap, no vertex inside
      {2, 5, 30, 5, false, true},     // "2": its first vertex is inside
      {3, -20, 3, 30, true, false},   // "3": was selected, no vertex inside
      {40, 40, 50, 50, true, true},   // "40": far away, untouched
  };
  std::vector<tb::Handle> handles;
  for (const Element& e : elements) {
    tb::Handle h = MakeLine(*tool, e.first, e.second, e.first2, e.second2);
    s.AddElement(h, e.selectedBefore, false, false);
    handles.push_back(h);
  }
  PickRecord r;
  ClearPickRecord(r);
  r.mode = kPickRect;
  r.pass = kHandlePass;  // vertex selection
  r.pickRect = RealRect{0, 0, 10, 10};
  EXPECT_TRUE(s.SelectInRect(r, true));
  for (std::size_t i = 0; i < handles.size(); ++i)
    EXPECT_EQ(ElementHeader(handles[i])->selected, elements[i].selectedAfter ? 1 : 0) << i;
  // Backward in drawing order: each overlapping element is prepared; the one
  // that had been selected ends with Hook203, the other unselected one is
  // finished.
  const std::vector<std::string> expected = {"prepare 3", "hook203 3", "prepare 2", "prepare 1",
                                             "finish 1"};
  EXPECT_EQ(tool->calls, expected);
}

TEST_F(StoreSelectionTest, TheDrawingModeChoosesTheListSearchedFirst) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  d.layout->pixelLengthSecond = 0.25;
  const tb::Point screen{100, 100};
  const RealPair w = d.layout->LayOutScreenToWorldPoint(screen);
  tb::Handle flat = MakeLine(doc_test::Tool2D(d), w.first - 5, w.second, w.first + 5, w.second);
  tb::Handle solid = MakeLine(doc_test::Tool3D(d), w.first, w.second - 5, w.first, w.second + 5);
  s.AddElement(flat, false, false, false);
  s.AddElement(solid, false, true, false);
  struct Case {
    std::int16_t mode;
    tb::Handle hit;
    std::uint8_t from3D;
  };
  const Case cases[] = {{1, flat, 0}, {2, solid, 1}, {3, solid, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    d.displayState.documentMode = c.mode;
    PickRecord r;
    ClearPickRecord(r);
    EXPECT_EQ(s.HitTest(screen, r, true, true, false), c.hit);
    EXPECT_EQ(r.in3DList, c.from3D);
    ClearPickRecord(r);
    InitPickFromMouse(r, *d.layout, screen);
    EXPECT_TRUE(s.PickTopmost(r));
    EXPECT_EQ(s.lastPicked, c.hit);
    EXPECT_EQ(gLastPickFrom3D, c.from3D);
  }
  gLastPickFrom3D = 0;
}

TEST_F(StoreSelectionTest, GatheringTakesElementsOnShownLayersInTheRectangle) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  TLayerG& list = *s.list2D;
  std::int16_t second = 0;
  ASSERT_TRUE(list.CreateLayer(&second, false));
  TTool& tool = doc_test::Tool2D(d);
  auto add = [&](double v, std::int16_t layer) {
    tb::Handle h = MakeLine(tool, v, 0, v + 1, 1);
    s.AddElement(h, false, false, false);
    list.ObjectSetLayer(&h, layer);
    return h;
  };
  tb::Handle a = add(1, second);  // taken
  tb::Handle b = add(2, 0);       // taken
  add(3, 0);                      // outside the rectangle
  tb::Handle hidden = add(1.5, 0);
  ToolOfElement(hidden)->SetHidden(hidden, 1);  // hidden elements are taken too
  // A group inside the rectangle is counted, not taken.
  tb::Handle member = add(1.2, 0);
  tb::Handle group = s.GroupOneElement(&member, true);
  ASSERT_TRUE(group);
  list.ObjectSetLayer(&group, 0);

  GatherTarget target;
  target.rect = RealRect{0, -1, 2.5, 2};
  target.layerVisible[0] = true;
  target.layerVisible[second] = true;
  GatherOwner owner;
  list.ObjectListBeginIteration();
  tb::Handle first;
  ASSERT_TRUE(list.ObjectListNext(&first));
  const std::int32_t cursor = list.forwardCursor;
  GatherElementsInRect(owner, target, false, list, false);
  EXPECT_EQ(target.elements, (std::vector<tb::Handle>{a, b, hidden}));
  EXPECT_EQ(target.count, 3);
  EXPECT_EQ(owner.containerCount, 1);
  EXPECT_EQ(list.forwardCursor, cursor) << "the caller's walk goes on where it was";

  // A layer the target does not show, and counting only.
  GatherTarget counting;
  counting.rect = target.rect;
  counting.layerVisible[second] = true;
  GatherOwner other;
  GatherElementsInRect(other, counting, true, list, true);
  EXPECT_TRUE(counting.elements.empty());
  EXPECT_EQ(counting.count, 1);
  EXPECT_EQ(other.containerCount, 0);
}

}  // namespace
