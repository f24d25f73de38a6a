// Groups in a drawing file: a plain group, a nested group, a library part
// with its reference point and a group with a boolean member are saved and
// reopened byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/file.h"
#include "tests/editing/editing_test_support.h"
#include "tools/tool_protocol.h"

namespace editing_test {
namespace {

// Builds groups by hand from lines and compares two element trees that live in different
// documents.
class GroupFileTest : public tools2d_test::SavedDrawingTest {
 protected:
  tb::Handle Line(double v1, double h1, double v2, double h2) {
    const ToolPoint p[2] = {{v1, h1}, {v2, h2}};
    return PerformToolWithPoints(*handler_->ToolOfKind(4), 2, p);
  }
  tb::Handle Group(std::initializer_list<tb::Handle> members) {
    // Room for the members is set here, from the size of the list, before they are filled in.
    tb::Handle g = handler_->NewGroupElement(std::int32_t(members.size()));
    SetGroupType(g, kGroupOf2D);
    std::int32_t i = 0;
    // Member slots count from 1, hence the increment before use; after the loop i is the member
    // count that goes into the header.
    for (tb::Handle m : members) SetGroupMember(g, ++i, m);
    ElementHeader(g)->pointCount = std::int16_t(i);
    return g;
  }
  static bool SameTree(tb::Handle a, tb::Handle b) {
    // A missing handle on either side counts as a difference, even when both are missing.
    if (!a || !b || tb::GetHandleSize(a) != tb::GetHandleSize(b)) return false;
    const bool group = ToolOfElement(a)->IsGroup();
    // A group's own bytes are compared up to its member list. The handles in that list differ
    // between the two documents, so the members are compared by recursion instead.
    const std::int32_t end = group ? kGroupMembersOffset : tb::GetHandleSize(a);
    if (std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(end - 4)) != 0) return false;
    for (std::int32_t i = 1; group && i <= GroupMemberCount(a); ++i)
      if (!SameTree(GroupMember(a, i), GroupMember(b, i))) return false;
    return true;
  }
};

// One file holds the four groups, so a record read with the wrong length would also upset those
// behind it.
TEST_F(GroupFileTest, GroupsOfEveryRoleReopenUnchanged) {
  TLayerHandler& space = *doc_->Space(1);
  const tb::Handle plain = Group({Line(0, 0, 1, 1), Line(1, 1, 2, 0)});
  const tb::Handle nested = Group({Group({Line(3, 0, 4, 0), Line(3, 1, 4, 1)}), Line(5, 0, 5, 2)});
  const tb::Handle part = Group({Line(6, 0, 7, 2)});
  SetGroupRole(part, kLibraryPart);
  SetGroupLibraryType(part, 0);
  SetGroupLibraryScale(part, 0.01f);
  SetGroupReferencePoint(part, Coord3{{6.5, 1, 0}});
  const tb::Handle booleans = Group({Line(8, 0, 9, 0), Line(8, 1, 9, 1)});
  // One of the two members is boolean, the last one.
  SetGroupBooleanCount(booleans, 1);
  // The order of adding fixes the indices used below: the library part is 2, the boolean group 3.
  for (tb::Handle g : {plain, nested, part, booleans}) space.AddElement(g, false, false, false);
  TLayerG& list = *space.list2D;
  ASSERT_EQ(list.ElementCount(), 4);
  const std::filesystem::path path = folder_ / "groups.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument& reopened = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened.Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 4);
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameTree(list.ElementAt(i), back.ElementAt(i)));
    // The reopened document has its own tool handler, so the tool is looked up there and not in
    // handler_.
    EXPECT_EQ(ToolOfElement(back.ElementAt(i)), reopened.toolHandler->ToolOfKind(0));
  }
  EXPECT_EQ(GroupRole(back.ElementAt(2)), kLibraryPart);
  // 6.5 has an exact binary form, so plain equality holds.
  EXPECT_EQ(GroupReferencePoint(back.ElementAt(2))[0], 6.5);
  EXPECT_EQ(GroupBooleanCount(back.ElementAt(3)), 1);
}

}  // namespace
}  // namespace editing_test
