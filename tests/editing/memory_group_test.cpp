// Boolean memory elements: the record, recomputation after an operand is
// edited (the new result keeping the old result's attributes), a failed
// recomputation keeping the old result, the operations, the open and closed
// states, removing operands and the text export.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/real_rects.h"
#include "document/document_commands.h"
#include "document/element_booleans.h"
#include "document/layer_handler.h"
#include "document/vrel_command.h"
#include "editing/memory_kinds.h"
#include "platform/resources/resource_strings.h"
#include "tests/document/document_test_support.h"
#include "tests/editing/editing_test_support.h"

namespace editing_test {
namespace {

using tools2d_test::Figure;

class MemoryGroupTest : public GroupTest {
 protected:
  TMemTool& Memory() { return *dynamic_cast<TMemTool*>(handler_->FindToolById(-560)); }

  // A closed square polyline with its low corner at (v, h).
  tb::Handle Square(double v, double h, double side) {
    tb::Handle& s =
        MakePolyline({Figure{{v, h}, {v + side, h}, {v + side, h + side}, {v, h + side}, {v, h}}});
    const tb::Handle out = s;
    s = tb::kNoHandle;  // the memory group takes it
    Polyline().ComputeElementBounds(out);
    return out;
  }

  // A boolean memory element of the operands (taken over) with its first
  // result computed, as the document builds one.
  tb::Handle& Boolean(std::initializer_list<tb::Handle> operands, std::int32_t operation) {
    const std::int32_t c = std::int32_t(operands.size());
    tb::Handle g = NewMemoryGroup(c + 1, *handler_);
    std::int32_t i = 0;
    for (tb::Handle m : operands) SetGroupMember(g, ++i, m);
    SetGroupType(g, kGroupOf2D);
    SetMemoryOperation(g, operation);
    SetMemoryOperandCount(g, std::int16_t(c));
    SetMemoryResultCount(g, 1);
    std::vector<tb::Handle> list(operands);
    tb::Handle r = BooleanOfOperands(*handler_, list.data(), c, std::int16_t(operation), false);
    EXPECT_TRUE(r);
    SetGroupMember(g, c + 1, r);
    Memory().ComputeElementBounds(g);
    return Own(g);
  }
  static tb::Handle Result(tb::Handle g) { return GroupMember(g, GroupMemberCount(g)); }
  static RealRect ResultBounds(tb::Handle g) {
    const tb::Handle r = Result(g);
    ToolOfElement(r)->ComputeElementBounds(r);
    return Bounds(r);
  }
};

TEST_F(MemoryGroupTest, NewRecordHasTheMemoryDefaults) {
  tb::Handle& g = Own(NewMemoryGroup(3, *handler_));
  ASSERT_TRUE(g);
  EXPECT_EQ(tb::GetHandleSize(g), 174 + 4 * 3);
  EXPECT_EQ(ElementHeader(g)->tool, Memory().GetObjectId());
  const std::uint8_t* b = tb::Deref(g);
  for (int i = 82; i < 163; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[163], 255);
  for (int i = 164; i < 170; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_FALSE(NewMemoryGroup(0, *handler_));
}

TEST_F(MemoryGroupTest, OperationsCombineTheOperands) {
  struct Case {
    std::int32_t operation;
    double left, top, right, bottom;
  } cases[] = {{1, 0, 0, 3, 3}, {3, 1, 1, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    tb::Handle g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, c.operation);
    const RealRect r = ResultBounds(g);
    EXPECT_NEAR(r.maxFirst - r.minFirst, c.right - c.left, 1e-9);
    EXPECT_NEAR(r.maxSecond - r.minSecond, c.bottom - c.top, 1e-9);
  }
}

TEST_F(MemoryGroupTest, IntersectionOfThreeOperandsGoesPairwise) {
  // The first two overlap in 1..2 by 1..2; the third cuts that to 1.5..2.
  tb::Handle g = Boolean({Square(0, 0, 2), Square(1, 1, 2), Square(1.5, 1.5, 4)}, 3);
  const RealRect r = ResultBounds(g);
  EXPECT_NEAR(r.maxFirst - r.minFirst, 0.5, 1e-9);
  EXPECT_NEAR(r.maxSecond - r.minSecond, 0.5, 1e-9);
}

TEST_F(MemoryGroupTest, EditedOperandGivesANewResultWithTheOldAttributes) {
  tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
  ElementRecord* old = ElementHeader(Result(g));
  old->layer = 3;
  old->pen.lineWeight = 4;
  old->penColour = tb::RGBColor{1, 2, 3};
  const tb::Handle oldResult = Result(g);
  // Opened, the operands show and are picked.
  EXPECT_TRUE(Memory().IsGroupLike(g, true));
  EXPECT_EQ(MemoryDisplayState(g), kMemoryOpen);
  // The second square's far corner moves from (3, 3) to (5, 3).
  const tb::Handle second = GroupMember(g, 2);
  for (std::int16_t i = 1; i <= ElementHeader(second)->pointCount; ++i)
    if (ElementVertex(second, i)->first == 3) ElementVertex(second, i)->first = 5;
  Polyline().ComputeElementBounds(second);
  // Suspended recomputation changes nothing unless forced.
  Memory().Hook203(g, false);
  EXPECT_EQ(Result(g), oldResult);
  Memory().Hook203(g, true);
  EXPECT_EQ(MemoryDisplayState(g), kMemoryClosed);
  ASSERT_NE(Result(g), oldResult);
  const RealRect r = ResultBounds(g);
  EXPECT_NEAR(r.maxFirst - r.minFirst, 5, 1e-9);
  const ElementRecord* now = ElementHeader(Result(g));
  EXPECT_EQ(now->layer, 3);
  EXPECT_EQ(now->pen.lineWeight, 4);
  EXPECT_EQ(now->penColour.green, 2);
}

// Every vertex of the element and, for groups, of its members in order,
// with the member counts: what an undo must give back.
std::vector<double> Shape(tb::Handle h) {
  std::vector<double> out;
  if (!h) return out;
  out.push_back(ToolOfElement(h)->IsGroup() ? 1000 + GroupMemberCount(h)
                                            : ElementHeader(h)->pointCount);
  if (ToolOfElement(h)->IsGroup()) {
    for (std::int32_t i = 1; i <= GroupMemberCount(h); ++i) {
      const std::vector<double> m = Shape(GroupMember(h, i));
      out.insert(out.end(), m.begin(), m.end());
    }
  } else {
    for (std::int32_t i = 1; i <= ElementHeader(h)->pointCount; ++i)
      out.insert(out.end(), {ElementVertex(h, i)->first, ElementVertex(h, i)->second});
  }
  return out;
}

std::vector<std::vector<double>> StoreShape(TLayerHandler& space) {
  space.list2D->ObjectListCompact();
  std::vector<std::vector<double>> out;
  for (std::int32_t i = 0; i < space.list2D->ElementCount(); ++i)
    out.push_back(Shape(space.list2D->ElementAt(i)));
  return out;
}

TEST_F(MemoryGroupTest, EachEditOfAStoredBooleanElementIsUndoneByOneUndo) {
  struct Case {
    const char* label;
    std::int16_t code;
    double v, h;
  };
  const Case cases[] = {
      {"move", 1, 3, -2},
      {"copy", 2, 10, 0},
      {"wrap in parallel memory", 11, 0, 0},
      {"break into operands", 16, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TLayerHandler& space = *doc_->currentSpace;
    tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
    const tb::Handle stored = g;
    g = tb::kNoHandle;  // the store takes it
    space.AddElement(stored, true, false, false);
    ToolOfElement(stored)->SetSelected(stored, 1);
    const auto before = StoreShape(space);

    TransformRecord r;
    TransformRecordInit(r);
    r.code = c.code;
    r.v = c.v;
    r.h = c.h;
    space.ForEachSelectedWithUndo(r, true);
    EXPECT_NE(StoreShape(space), before);
    space.Undo();
    EXPECT_EQ(StoreShape(space), before);

    // The next case starts from an empty store.
    TransformRecord clear;
    TransformRecordInit(clear);
    clear.code = 5;
    for (std::int32_t i = 0; i < space.list2D->ElementCount(); ++i)
      if (tb::Handle h = space.list2D->ElementAt(i)) ToolOfElement(h)->SetSelected(h, 1);
    space.ForEachSelectedWithUndo(clear, false);
    space.list2D->ObjectListCompact();
    ASSERT_EQ(space.list2D->ElementCount(), 0);
  }
}

// Modify > Convert to Polylines on a stored boolean element leaves its
// result as one plain polyline in its place: no further copy of the result
// goes into the drawing. Undo brings the boolean element back.
TEST_F(MemoryGroupTest, ConvertToPolylinesLeavesTheResultAloneInItsPlace) {
  TLayerHandler& space = *doc_->currentSpace;
  tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
  const tb::Handle stored = g;
  g = tb::kNoHandle;  // the store takes it
  space.AddElement(stored, true, false, false);
  ToolOfElement(stored)->SetSelected(stored, 1);
  const auto before = StoreShape(space);
  ASSERT_TRUE(PerformVrelCommand(*doc_, 1170));
  space.list2D->ObjectListCompact();
  ASSERT_EQ(space.list2D->ElementCount(), 1);
  const tb::Handle plain = space.list2D->ElementAt(0);
  EXPECT_FALSE(ToolOfElement(plain)->IsGroup());
  const RealRect r = Bounds(plain);
  EXPECT_NEAR(r.maxFirst - r.minFirst, 3, 1e-9);
  EXPECT_NEAR(r.maxSecond - r.minSecond, 3, 1e-9);
  space.Undo();
  EXPECT_EQ(StoreShape(space), before);
}

// A closed boolean element whose first operand is itself a boolean element
// reports its own result alone as its leaf: the nested element's result is
// an operand's, not one of this element's.
TEST_F(MemoryGroupTest, AClosedNestedBooleanReportsItsOwnResultAlone) {
  tb::Handle& inner = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
  const tb::Handle nested = inner;
  inner = tb::kNoHandle;  // the outer element takes it
  // Built from two squares, its first operand then becomes the nested
  // element and the result is computed again from it.
  tb::Handle& outer = Boolean({Square(5, 5, 1), Square(2, 2, 2)}, 1);
  tb::Handle first = GroupMember(outer, 1);
  ToolOfElement(first)->DisposeElement(&first);
  SetGroupMember(outer, 1, nested);
  Memory().Hook203(outer, true);
  ASSERT_NEAR(Bounds(Result(outer)).minFirst, 0, 1e-9);
  tb::Handle leaves = tb::kNoHandle;
  EXPECT_EQ(CollectGroupLeafMembers(Memory(), outer, &leaves), 1);
  ASSERT_TRUE(leaves);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(tb::Deref(leaves))[0], Result(outer).id);
  tb::DisposeHandle(leaves);
}

TEST_F(MemoryGroupTest, AnOperandVertexDragAndItsRecomputationAreUndoneTogether) {
  TLayerHandler& space = *doc_->currentSpace;
  tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
  const tb::Handle stored = g;
  g = tb::kNoHandle;  // the store takes it
  space.AddElement(stored, true, false, false);
  ToolOfElement(stored)->SetSelected(stored, 1);
  const auto before = StoreShape(space);
  const double oldTop = ResultBounds(stored).maxFirst;

  // Opened, the second square's far corner (3, 3) is marked and dragged by
  // (2, 0) in vertex editing, then a pick elsewhere closes the element.
  ASSERT_TRUE(Memory().IsGroupLike(stored, true));
  const tb::Handle second = GroupMember(stored, 2);
  for (std::int16_t i = 1; i <= ElementHeader(second)->pointCount; ++i)
    ElementVertex(second, i)->flag =
        ElementVertex(second, i)->first == 3 && ElementVertex(second, i)->second == 3;
  handler_->vertexMode = 1;
  TransformRecord drag;
  TransformRecordInit(drag);
  drag.code = 1;
  drag.v = 2;
  space.ForEachSelectedWithUndo(drag, true);
  handler_->vertexMode = 0;
  space.list2D->ObjectListCompact();
  const tb::Handle edited = space.list2D->ElementAt(0);
  Memory().Hook203(edited, true);
  ASSERT_EQ(MemoryDisplayState(edited), kMemoryClosed);
  EXPECT_NEAR(ResultBounds(edited).maxFirst, oldTop + 2, 1e-9);

  space.Undo();
  EXPECT_EQ(StoreShape(space), before);
  EXPECT_NEAR(ResultBounds(space.list2D->ElementAt(0)).maxFirst, oldTop, 1e-9);
}

// An open boolean element in which a vertex pick by rectangle finds
// nothing is closed again: recomputed from its edited operands when it had
// been selected, closed as it was when it had not.
TEST_F(MemoryGroupTest, AVertexPickThatFindsNothingClosesTheOpenElement) {
  TLayerHandler& space = *doc_->currentSpace;
  for (const bool selected : {true, false}) {
    SCOPED_TRACE(selected ? "selected" : "not selected");
    tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
    const tb::Handle stored = g;
    g = tb::kNoHandle;  // the store takes it
    space.AddElement(stored, false, false, false);
    ToolOfElement(stored)->SetSelected(stored, selected ? 1 : 0);
    const double oldTop = ResultBounds(stored).maxFirst;
    // Opened, the second square's far corner (3, 3) and its neighbours on
    // that side move up by 2.
    ASSERT_TRUE(Memory().IsGroupLike(stored, true));
    const tb::Handle second = GroupMember(stored, 2);
    for (std::int16_t i = 1; i <= ElementHeader(second)->pointCount; ++i)
      if (ElementVertex(second, i)->first == 3) ElementVertex(second, i)->first = 5;
    ToolOfElement(second)->ComputeElementBounds(second);
    Memory().ComputeElementBounds(stored);
    // A rectangle inside the element's bounds where no operand lies.
    PickRecord record;
    ClearPickRecord(record);
    record.pass = kHandlePass;
    record.mode = kPickRect;
    record.pickRect = RealRect{0.2, 2.4, 0.4, 2.6};
    space.SelectInRect(record, false);
    EXPECT_EQ(MemoryDisplayState(stored), kMemoryClosed);
    EXPECT_NEAR(ResultBounds(stored).maxFirst, selected ? oldTop + 2 : oldTop, 1e-9);
    tb::Handle owned = stored;
    space.list2D->ObjectListRemove(&owned);
  }
}

TEST_F(MemoryGroupTest, FailedRecomputationKeepsTheOldResult) {
  tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
  const tb::Handle oldResult = Result(g);
  const RealRect before = ResultBounds(g);
  // Out of memory on the way: the failure goes up, the old result stays.
  {
    tb::ScopedMemoryLimit limit(64);
    EXPECT_ANY_THROW(Memory().Hook203(g, true));
  }
  EXPECT_EQ(Result(g), oldResult);
  // An operand without a closed outline gives no result.
  const tb::Handle second = GroupMember(g, 2);
  ElementVertex(second, 1)->first = 9;
  Memory().Hook203(g, true);
  EXPECT_EQ(Result(g), oldResult);
  EXPECT_EQ(ResultBounds(g).maxFirst, before.maxFirst);
}

TEST_F(MemoryGroupTest, ClosedShowsResultsOpenShowsOperands) {
  tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 3);
  double length = 0, area = 0, third = 0;
  Memory().MeasureElement(g, false, length, true, area, third);
  const double closedArea = area;
  Memory().IsGroupLike(g, true);
  Memory().MeasureElement(g, false, length, true, area, third);
  EXPECT_GT(area, closedArea);  // both squares against their overlap
  Memory().IsGroupLike(g, false);
  EXPECT_EQ(MemoryDisplayState(g), kMemoryClosed);
}

// Editing through the properties window: the edit state opens the group
// (also inside a plain group), rebuilding its copies recomputes the result
// from the edited operand and closes it, ending the edit closes it without
// a recomputation. A plain element keeps no edit state.
TEST_F(MemoryGroupTest, TheEditStateOpensTheGroupAndRebuildingRecomputesIt) {
  for (const bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped ? "inside a plain group" : "the element itself");
    tb::Handle& owned = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
    const tb::Handle g = owned;
    if (wrapped) owned = tb::kNoHandle;  // the plain group takes it
    const tb::Handle top = wrapped ? OwnedGroup({g}) : g;
    TTool& kind = *ToolOfElement(top);
    EXPECT_TRUE(kind.SetEditState(top, true));
    EXPECT_EQ(MemoryDisplayState(g), kMemoryOpen);
    // The second square's far corner moves from (3, 3) to (5, 3).
    const tb::Handle second = GroupMember(g, 2);
    for (std::int16_t i = 1; i <= ElementHeader(second)->pointCount; ++i)
      if (ElementVertex(second, i)->first == 3) ElementVertex(second, i)->first = 5;
    Polyline().ComputeElementBounds(second);
    const tb::Handle oldResult = Result(g);
    kind.SetEditState(top, false);
    EXPECT_EQ(MemoryDisplayState(g), kMemoryClosed);
    EXPECT_EQ(Result(g), oldResult) << "ending the edit recomputes nothing";
    // Recomputation is suspended: only the forced rebuild runs, open or not.
    kind.RebuildCopies(top, false);
    EXPECT_EQ(Result(g), oldResult);
    kind.RebuildCopies(top, true);
    EXPECT_EQ(MemoryDisplayState(g), kMemoryClosed);
    EXPECT_NEAR(ResultBounds(g).maxFirst, 5, 1e-9);
  }
  tb::Handle& square = Own(Square(0, 0, 1));
  EXPECT_FALSE(Polyline().SetEditState(square, true));
}

// Entering vertex editing asks every selected element whether it takes it:
// a memory element opens, so that its operands show their vertices.
TEST_F(MemoryGroupTest, EnteringVertexEditingOpensTheSelectedMemoryElements) {
  TLayerHandler& space = *doc_->currentSpace;
  struct Case {
    bool selected;
    std::int16_t state;
  };
  for (const Case c : {Case{true, kMemoryOpen}, Case{false, kMemoryClosed}}) {
    SCOPED_TRACE(c.selected);
    tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
    tb::Handle stored = g;
    g = tb::kNoHandle;  // the store takes it
    space.AddElement(stored, false, false, false);
    Memory().SetSelected(stored, c.selected ? 1 : 0);
    EnterVertexEditing(*doc_);
    EXPECT_EQ(MemoryDisplayState(stored), c.state);
    EXPECT_EQ(handler_->vertexMode, 1);
    space.list2D->ObjectListRemove(&stored);
    handler_->vertexMode = 0;
  }
}

TEST_F(MemoryGroupTest, RemovingOperandsWhileOpen) {
  // Three operands, one removed: two stay, the counts follow.
  tb::Handle& three = Boolean({Square(0, 0, 2), Square(1, 1, 2), Square(1.5, 1.5, 2)}, 1);
  Memory().IsGroupLike(three, true);
  Polyline().SetSelected(GroupMember(three, 3), 1);
  TransformRecord remove;
  remove.code = 5;
  EXPECT_TRUE(Memory().ApplyTransform(&three, remove, nullptr, nullptr));
  ASSERT_TRUE(three);
  EXPECT_EQ(MemoryOperandCount(three), 2);
  EXPECT_EQ(GroupMemberCount(three), 3);
  EXPECT_EQ(tb::GetHandleSize(three), 174 + 4 * 3);
  // Two operands, one removed: a plain copy of the other is left.
  tb::Handle& two = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
  Memory().IsGroupLike(two, true);
  Polyline().SetSelected(GroupMember(two, 1), 1);
  Memory().ApplyTransform(&two, remove, nullptr, nullptr);
  ASSERT_TRUE(two);
  EXPECT_EQ(ToolOfElement(two), &Polyline());
  EXPECT_EQ(Bounds(two).minFirst, 1);
}

// The plain copy a boolean turns into is selected as its own kind. Read as
// a group, the copy's closing vertex would give a member handle: here the
// handle of another element, which the selection must leave alone.
TEST_F(MemoryGroupTest, TheCopyLeftOfABooleanIsSelectedAsItsOwnKind) {
  tb::Handle& bystander = MakePolyline({Figure{{10, 10}, {12, 10}}});
  // The first group member slot (offset 170) holds the top two bytes of the
  // fourth vertex's x and the low two bytes of its y: a corner whose x and y
  // spell the bystander's handle there.
  const std::uint64_t xBits = std::uint64_t(bystander.id & 0xFFFF) << 48;
  const std::uint64_t yBits = bystander.id >> 16;
  double x, y;
  std::memcpy(&x, &xBits, sizeof x);
  std::memcpy(&y, &yBits, sizeof y);
  tb::Handle& triangle = MakePolyline({Figure{{x, y}, {3, 0}, {3, 3}, {x, y}}});
  tb::Handle kept = triangle;
  triangle = tb::kNoHandle;  // the memory group takes it
  Polyline().ComputeElementBounds(kept);
  tb::Handle& g = Boolean({Square(0, 0, 2), kept}, 1);
  Memory().IsGroupLike(g, true);
  Polyline().SetSelected(GroupMember(g, 1), 1);
  TransformRecord remove;
  remove.code = 5;
  Memory().ApplyTransform(&g, remove, nullptr, nullptr);
  ASSERT_TRUE(g);
  ASSERT_EQ(ToolOfElement(g), &Polyline());
  EXPECT_EQ(ElementHeader(g)->selected, 1);
  EXPECT_EQ(ElementHeader(bystander)->selected, 0);
}

TEST_F(MemoryGroupTest, OpenGroupIgnoresCopyingEdits) {
  tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
  Memory().IsGroupLike(g, true);
  for (std::int16_t code : {2, 4}) {
    TransformRecord copy;
    copy.code = code;
    copy.v = 1;
    const tb::Handle before = g;
    EXPECT_FALSE(Memory().ApplyTransform(&g, copy, nullptr, nullptr));
    EXPECT_EQ(g, before);
  }
}

TEST_F(MemoryGroupTest, UngroupingAndBreakingByKind16) {
  tb::Handle g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
  owned_.back() = tb::kNoHandle;
  TLayerHandler& space = *doc_->Space(1);
  Memory().layerHandler = &space;
  const std::int32_t before = space.list2D->ElementCount();
  Memory().Hook88(&g);
  EXPECT_FALSE(g);
  EXPECT_EQ(space.list2D->ElementCount(), before + 2);
}

// A member's own conversion into 3D that fails (memory runs out once the
// copy is made) frees the half-made copy and leaves the original as it was.
TEST_F(MemoryGroupTest, FailedCopyInto3DLeavesTheOriginal) {
  tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 1);
  const tb::Handle original = g;
  const std::vector<tb::Handle> members{GroupMember(g, 1), GroupMember(g, 2), GroupMember(g, 3)};
  TransformRecord into3D;
  into3D.code = 9;
  // Room for the copy of the tree and little more.
  const std::int64_t before = tb::BytesInUse();
  tb::Handle probe = g;
  Memory().DuplicateElement(&probe);
  const std::int64_t treeBytes = tb::BytesInUse() - before;
  Memory().DisposeElement(&probe);
  tb::Handle copy = g;
  {
    tb::ScopedMemoryLimit limit(treeBytes + 16);
    EXPECT_ANY_THROW(Memory().ApplyTransform(&copy, into3D, nullptr, nullptr));
  }
  EXPECT_EQ(GroupType(original), kGroupOf2D);
  for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(GroupMember(original, i), members[i - 1]);
}

TEST_F(MemoryGroupTest, TextExportNamesTheOperationAndLeavesOutTheResult) {
  tb::Handle& g = Boolean({Square(0, 0, 2), Square(1, 1, 2)}, 2);
  std::vector<tb::Handle> walked;
  Memory().ApplyForTextExport(
      g, [](tb::Handle h, void* all) { static_cast<std::vector<tb::Handle>*>(all)->push_back(h); },
      &walked);
  EXPECT_EQ(walked, (std::vector<tb::Handle>{g, GroupMember(g, 1), GroupMember(g, 2)}));
  EXPECT_EQ(ElementHeader(g)->pointCount, 3) << "the member count comes back";
  // The first line: the element label and the operation's name (item
  // code + 1 of the operation names).
  tb::Str255 label, operation;
  tb::GetIndString(label, 142, 3);
  tb::GetIndString(operation, 140, 3);
  const std::vector<std::string> lines = doc_test::TextLines(
      doc_test::Capture([&](std::int16_t stream) { Memory().WriteTextAttributes(stream, g); }));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), label.Str() + "\t" + operation.Str());
}

}  // namespace
}  // namespace editing_test
