// Link memory elements: lines chained into one polyline and rebuilt after
// an end moved, a closed shape kept out of the chain, separate chains held
// in one polyline, too few pieces keeping the old result, and breaking the
// element up by kind 16.
#include <gtest/gtest.h>

#include "document/element_edits.h"
#include "document/layer_handler.h"
#include "editing/memory_kinds.h"
#include "tests/editing/editing_test_support.h"

namespace editing_test {
namespace {

class MemoryLinkTest : public GroupTest {
 protected:
  TLinkMemTool& Link() { return *dynamic_cast<TLinkMemTool*>(handler_->FindToolById(-563)); }

  // An open link element of the operands (taken over), rebuilt (forced).
  tb::Handle& Linked(std::initializer_list<tb::Handle> operands) {
    tb::Handle g = Link().NewLinkGroup(std::int32_t(operands.size()));
    std::int32_t i = 0;
    for (tb::Handle m : operands) SetGroupMember(g, ++i, m);
    SetMemoryOperandCount(g, std::int16_t(i));
    SetMemoryDisplayState(g, kMemoryOpen);
    Link().Hook203(g, true);
    return Own(g);
  }
  static tb::Handle Result(tb::Handle g) { return GroupMember(g, GroupMemberCount(g)); }
  static std::vector<double> Last(tb::Handle h) { return Vertex(h, ElementHeader(h)->pointCount); }
};

TEST_F(MemoryLinkTest, LinesChainIntoOnePolylineThatFollowsAMovedEnd) {
  const tb::Handle rectangle = MakeRectangle(Rect1(), {20, 20}, {22, 22});
  owned_.back() = tb::kNoHandle;  // the link element takes it
  tb::Handle& g = Linked({Line(0, 0, 2, 0), Line(2, 0, 2, 3), rectangle});
  EXPECT_EQ(MemoryOperandCount(g), 3);
  ASSERT_EQ(MemoryResultCount(g), 1);
  ASSERT_EQ(GroupMemberCount(g), 4);
  EXPECT_EQ(MemoryDisplayState(g), kMemoryClosed);
  const tb::Handle first = Result(g);
  EXPECT_TRUE(ToolOfElement(first)->IsPolylineFamily());
  EXPECT_EQ(ElementHeader(first)->pointCount, 3) << "the rectangle stays out of the chain";
  ElementHeader(first)->layer = 5;
  // Opened, the second line's far end moves; the forced rebuild follows it.
  Link().IsGroupLike(g, true);
  ElementVertex(GroupMember(g, 2), 2)->second = 7;
  Line4().ComputeElementBounds(GroupMember(g, 2));
  Link().Hook203(g, true);
  const tb::Handle rebuilt = Result(g);
  ASSERT_EQ(ElementHeader(rebuilt)->pointCount, 3);
  const std::vector<double> a = Vertex(rebuilt, 1), b = Last(rebuilt);
  EXPECT_TRUE((a == std::vector<double>{2, 7}) || (b == std::vector<double>{2, 7}));
  EXPECT_EQ(ElementHeader(rebuilt)->layer, 5);
}

TEST_F(MemoryLinkTest, SeparateChainsGiveOnePolylineOfSeveralFigures) {
  tb::Handle& g = Linked({Line(0, 0, 1, 0), Line(1, 0, 1, 1), Line(5, 5, 6, 5), Line(6, 5, 6, 6)});
  ASSERT_EQ(MemoryResultCount(g), 1);
  EXPECT_EQ(PolylineFigureCount(Result(g)), 2);
  EXPECT_EQ(ElementHeader(Result(g))->pointCount, 6);
}

TEST_F(MemoryLinkTest, FewerThanTwoPiecesKeepTheOldResult) {
  tb::Handle& g = Linked({Line(0, 0, 1, 0), Line(1, 0, 1, 1)});
  const tb::Handle old = Result(g);
  // The second operand's kind is made unlinkable: one piece is left.
  Link().IsGroupLike(g, true);
  Line4().linkable = 0;
  Link().Hook203(g, true);
  Line4().linkable = 1;
  EXPECT_EQ(Result(g), old);
  EXPECT_EQ(GroupMemberCount(g), 3);
}

TEST_F(MemoryLinkTest, Kind16ReturnsTheOperandsAndDropsTheResult) {
  tb::Handle g = Linked({Line(0, 0, 1, 0), Line(1, 0, 1, 1)});
  owned_.back() = tb::kNoHandle;
  TLayerHandler& space = *doc_->Space(1);
  Link().layerHandler = &space;
  const std::int32_t before = space.list2D->ElementCount();
  TransformRecord breakUp;
  breakUp.code = 16;
  EXPECT_TRUE(Link().ApplyTransform(&g, breakUp, nullptr, nullptr));
  EXPECT_FALSE(g);
  ASSERT_EQ(space.list2D->ElementCount(), before + 2);
  for (std::int32_t i = before; i < before + 2; ++i)
    EXPECT_EQ(ToolOfElement(space.list2D->ElementAt(i)), &Line4());
}

TEST_F(MemoryLinkTest, DocumentLinksTheSelectedOpenPaths) {
  TLayerHandler& space = *doc_->currentSpace;
  for (tb::Handle h : {Line(0, 0, 2, 0), Line(2, 0, 2, 3)}) space.AddElement(h, true, false, false);
  space.AddElement(MakeRectangle(Rect1(), {20, 20}, {22, 22}), true, false, false);
  owned_.back() = tb::kNoHandle;
  ElementHeader(space.list2D->ElementAt(space.list2D->ElementCount() - 1))->selected = 1;
  const tb::Handle g = GroupSelectedElements(*doc_);
  ASSERT_TRUE(g);
  EXPECT_EQ(ToolOfElement(g), &Link());
  EXPECT_EQ(MemoryOperandCount(g), 2) << "the rectangle is not linkable";
  EXPECT_EQ(MemoryResultCount(g), 1);
  EXPECT_EQ(MemoryDisplayState(g), kMemoryClosed);
  EXPECT_EQ(ElementHeader(Result(g))->pointCount, 3);
}

}  // namespace
}  // namespace editing_test
