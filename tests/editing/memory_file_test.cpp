// Memory elements in a drawing file: a boolean, a parallel and a link
// element are saved and reopened unchanged, and their records turn to the
// other byte order field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/memory_kinds.h"
#include "platform/framework/file.h"
#include "tests/editing/editing_test_support.h"
#include "tools/tool_protocol.h"

namespace editing_test {
namespace {

using tools2d_test::Figure;

// Builds one memory element of each kind under test and compares element trees by their bytes. The
// builders return bare handles, which the caller must hand to a drawing or to Own.
class MemoryFileTest : public tools2d_test::SavedDrawingTest {
 protected:
  tb::Handle Line(double v1, double h1, double v2, double h2) {
    const ToolPoint p[2] = {{v1, h1}, {v2, h2}};
    return PerformToolWithPoints(*handler_->ToolOfKind(4), 2, p);
  }
  tb::Handle Square(double v, double h) {
    // MakePolyline returns a reference to the fixture's own slot. Emptying that slot passes the
    // square to the caller, so it is not freed twice. The fifth point repeats the first to close
    // the outline.
    tb::Handle& s = MakePolyline({Figure{{v, h}, {v + 2, h}, {v + 2, h + 2}, {v, h + 2}, {v, h}}});
    const tb::Handle out = s;
    s = tb::kNoHandle;
    return out;
  }
  tb::Handle Boolean() {
    // Three slots: the two operands first, then the result, matching the operand count of 2 and
    // result count of 1 set below.
    tb::Handle g = NewMemoryGroup(3, *handler_);
    SetGroupMember(g, 1, Square(0, 0));
    SetGroupMember(g, 2, Square(1, 1));
    SetGroupType(g, kGroupOf2D);
    SetMemoryOperation(g, 1);
    SetMemoryOperandCount(g, 2);
    SetMemoryResultCount(g, 1);
    const tb::Handle ops[2] = {GroupMember(g, 1), GroupMember(g, 2)};
    // The result is computed from the operands already in the group. The squares span 0 to 2 and 1
    // to 3, so they overlap.
    SetGroupMember(g, 3, BooleanOfOperands(*handler_, ops, 2, 1, false));
    ToolOfElement(g)->ComputeElementBounds(g);
    return g;
  }
  tb::Handle Parallel() {
    tb::Handle p = Square(10, 10);
    // The call replaces the handle in place: p goes in as the square and comes out as the group
    // around it.
    WrapInParallelMemoryGroup(*dynamic_cast<TParallMemTool*>(handler_->FindToolById(-561)), &p);
    return p;
  }
  tb::Handle Link() {
    auto& link = *dynamic_cast<TLinkMemTool*>(handler_->FindToolById(-563));
    tb::Handle g = link.NewLinkGroup(2);
    SetGroupMember(g, 1, Line(20, 0, 22, 0));
    SetGroupMember(g, 2, Line(22, 0, 22, 2));
    // Unlike in Boolean, no result member or result count is set by hand before the forced
    // Hook203.
    SetMemoryOperandCount(g, 2);
    SetMemoryDisplayState(g, kMemoryOpen);
    link.Hook203(g, true);
    return g;
  }
  static bool SameTree(tb::Handle a, tb::Handle b) {
    if (!a || !b || tb::GetHandleSize(a) != tb::GetHandleSize(b)) return false;
    const bool group = ToolOfElement(a)->IsGroup();
    // Member handles differ between two separately built trees, so a group's bytes are compared
    // only up to them and the members are then followed one by one.
    const std::int32_t end = group ? kGroupMembersOffset : tb::GetHandleSize(a);
    // The header from its bounds on (its first word names the kind).
    if (std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(end - 4)) != 0) return false;
    // The sizes and headers already match here, so b has a slot for each member counted in a.
    for (std::int32_t i = 1; group && i <= GroupMemberCount(a); ++i)
      if (!SameTree(GroupMember(a, i), GroupMember(b, i))) return false;
    return true;
  }
};

TEST_F(MemoryFileTest, MemoryElementsReopenUnchanged) {
  TLayerHandler& space = *doc_->Space(1);
  const tb::Handle made[3] = {Boolean(), Parallel(), Link()};
  for (tb::Handle g : made) {
    // Selection is part of the compared header, so it is cleared before saving.
    ToolOfElement(g)->SetSelected(g, 0);
    space.AddElement(g, false, false, false);
  }
  TLayerG& list = *space.list2D;
  ASSERT_EQ(list.ElementCount(), 3);
  const std::filesystem::path path = folder_ / "memory.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  // The message is evaluated only when the assertion fails, so front() is not called on an empty
  // list.
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument& reopened = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened.Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 3);
  const std::int16_t commands[3] = {-560, -561, -563};
  for (std::int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameTree(list.ElementAt(i), back.ElementAt(i)));
    // SameTree skips the word naming the kind, so the kind is checked here, against the reopened
    // drawing's own tools.
    EXPECT_EQ(ToolOfElement(back.ElementAt(i)), reopened.toolHandler->FindToolById(commands[i]));
  }
}

TEST_F(MemoryFileTest, RecordTurnsToTheOtherByteOrderFieldByField) {
  tb::Handle& g = Own(Boolean());
  // Values whose bytes all differ make a field left unturned, or turned at the wrong width, show
  // up. The operand count of 2, 0x0002, becomes 0x0200.
  SetMemoryOperation(g, 0x01020304);
  SetMemoryDisplayState(g, 0x0102);
  const std::vector<std::uint8_t> before(tb::Deref(g), tb::Deref(g) + tb::GetHandleSize(g));
  TTool& tool = *ToolOfElement(g);
  tool.SwapElementByteOrder(g);
  EXPECT_EQ(MemoryOperation(g), 0x04030201);
  EXPECT_EQ(MemoryDisplayState(g), 0x0201);
  EXPECT_EQ(MemoryOperandCount(g), 0x0200);
  EXPECT_EQ(tb::Deref(g)[163], 255) << "single bytes stay";
  // Turning twice must restore every byte, including those of fields not checked by name above.
  tool.SwapElementByteOrder(g);
  EXPECT_EQ(std::memcmp(before.data(), tb::Deref(g), before.size()), 0);
}

}  // namespace
}  // namespace editing_test
