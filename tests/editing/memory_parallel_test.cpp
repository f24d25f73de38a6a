// Parallel memory elements: wrapping a polyline of two figures, the width
// applied from the parallel tool and exported, detaching a result, the
// tool's own settings kept, and a failed recomputation keeping the old
// results.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "document/layer_handler.h"
#include "editing/memory_kinds.h"
#include "tests/document/document_test_support.h"
#include "tests/editing/editing_test_support.h"
#include "tools2d/parallel_poly.h"

namespace editing_test {
namespace {

using tools2d_test::Figure;

class MemoryParallelTest : public GroupTest {
 protected:
  TParallMemTool& Parallel() {
    return *dynamic_cast<TParallMemTool*>(handler_->FindToolById(-561));
  }
  TParallelPolyTool& Walls() {
    return *dynamic_cast<TParallelPolyTool*>(handler_->FindToolById(1841));
  }
  // A polyline of two open figures, wrapped.
  tb::Handle& Wrapped() {
    tb::Handle& p = MakePolyline({Figure{{0, 0}, {0, 4}, {3, 4}}, Figure{{10, 0}, {10, 5}}});
    WrapInParallelMemoryGroup(Parallel(), &p);
    return p;
  }
};

TEST_F(MemoryParallelTest, WrappingATwoFigurePolylineGivesTwoWalls) {
  const ParallelPolySettings before = Walls().settings;
  tb::Handle& g = Wrapped();
  ASSERT_EQ(ToolOfElement(g), &Parallel());
  EXPECT_EQ(MemoryOperandCount(g), 1);
  EXPECT_EQ(MemoryResultCount(g), 2);
  EXPECT_EQ(GroupMemberCount(g), 3);
  EXPECT_EQ(tb::GetHandleSize(g), 186);
  EXPECT_EQ(MemoryDisplayState(g), kMemoryClosed);
  EXPECT_EQ(ElementHeader(g)->selected, 1);
  for (std::int32_t i = 2; i <= 3; ++i)
    EXPECT_TRUE(ToolOfElement(GroupMember(g, i))->IsParallelLine());
  // Packed fields: compared as copies.
  const float right = Walls().settings.rightOffset, left = Walls().settings.leftOffset;
  const float rightBefore = before.rightOffset, leftBefore = before.leftOffset;
  EXPECT_EQ(right, rightBefore);
  EXPECT_EQ(left, leftBefore);
}

TEST_F(MemoryParallelTest, WidthFromTheToolIsStoredAndExported) {
  tb::Handle& g = Wrapped();
  const ParallelPolySettings saved = Walls().settings;
  Walls().ParallelPolySetWidthAndShift(0.1f, 0.0f);
  TransformRecord apply;
  apply.code = 11;
  EXPECT_FALSE(Parallel().ApplyTransform(&g, apply, nullptr, nullptr));
  Walls().settings = saved;
  ASSERT_EQ(GroupMemberCount(g), 3);
  const ParallelTail* tail = ParallelTailOf(GroupMember(g, 2));
  ASSERT_NE(tail, nullptr);
  const float half = tail->halfWidth;
  EXPECT_FLOAT_EQ(half, 0.05f);
  const std::vector<std::string> lines = doc_test::TextLines(
      doc_test::Capture([&](std::int16_t stream) { Parallel().WriteTextAttributes(stream, g); }));
  ASSERT_FALSE(lines.empty());
  // The width as the drawing formats a length of 0.1 (in its own units).
  tb::Str255 width, shift;
  doc_->layout->FormatLength(0.1, width);
  doc_->layout->FormatLength(0.0, shift);
  EXPECT_EQ(lines.front(), "WIDTH AND SHIFT\t" + width.Str() + "\t" + shift.Str());
  // A recomputation keeps the stored width, whatever the tool holds now.
  Parallel().Hook203(g, true);
  const float kept = ParallelTailOf(GroupMember(g, 2))->halfWidth;
  EXPECT_FLOAT_EQ(kept, 0.05f);
}

TEST_F(MemoryParallelTest, WrappingAStoredElementIsUndoneByOneUndo) {
  TLayerHandler& space = *doc_->currentSpace;
  tb::Handle& rectangle = MakeRectangle(Rect1(), {0, 0}, {2, 3});
  const tb::Handle stored = rectangle;
  rectangle = tb::kNoHandle;  // the store takes it
  space.AddElement(stored, true, false, false);
  ToolOfElement(stored)->SetSelected(stored, 1);
  std::vector<std::uint8_t> before(tb::Deref(stored),
                                   tb::Deref(stored) + tb::GetHandleSize(stored));
  TTool* const rectangleKind = ToolOfElement(stored);

  TransformRecord wrap;
  TransformRecordInit(wrap);
  wrap.code = 11;
  space.ForEachSelectedWithUndo(wrap, true);
  space.list2D->ObjectListCompact();
  ASSERT_EQ(space.list2D->ElementCount(), 1);
  const tb::Handle wrapped = space.list2D->ElementAt(0);
  ASSERT_EQ(ToolOfElement(wrapped), &Parallel());
  EXPECT_EQ(MemoryOperandCount(wrapped), 1);
  EXPECT_GE(MemoryResultCount(wrapped), 1);

  space.Undo();
  space.list2D->ObjectListCompact();
  ASSERT_EQ(space.list2D->ElementCount(), 1);
  const tb::Handle back = space.list2D->ElementAt(0);
  EXPECT_EQ(ToolOfElement(back), rectangleKind);
  ASSERT_EQ(tb::GetHandleSize(back), std::int32_t(before.size()));
  // The run's own handles (extra data, working field) aside, the record is
  // the one wrapped.
  std::vector<std::uint8_t> now(tb::Deref(back), tb::Deref(back) + tb::GetHandleSize(back));
  for (auto* bytes : {&now, &before}) {
    std::fill_n(bytes->begin() + offsetof(ElementRecord, extraData), 4, 0);
    std::fill_n(bytes->begin() + offsetof(ElementRecord, scratch), 4, 0);
  }
  EXPECT_EQ(now, before);
}

TEST_F(MemoryParallelTest, DetachingFromTwoResultsChangesNothing) {
  tb::Handle& g = Wrapped();
  const tb::Handle before = g;
  TransformRecord detach;
  detach.code = 10;
  EXPECT_FALSE(Parallel().ApplyTransform(&g, detach, nullptr, nullptr));
  EXPECT_EQ(g, before);
  EXPECT_EQ(GroupMemberCount(g), 3);
}

TEST_F(MemoryParallelTest, OperandWithoutOutlineKeepsTheOldResults) {
  tb::Handle& g = Wrapped();
  const tb::Handle first = GroupMember(g, 2), second = GroupMember(g, 3);
  // The operand collapses to one point: no outline is left.
  const tb::Handle operand = GroupMember(g, 1);
  for (std::int16_t i = 1; i <= ElementHeader(operand)->pointCount; ++i)
    *ElementVertex(operand, i) = Point2DRecord{1, 1, 0};
  Parallel().Hook203(g, true);
  EXPECT_EQ(GroupMember(g, 2), first);
  EXPECT_EQ(GroupMember(g, 3), second);
}

}  // namespace
}  // namespace editing_test
