// The boolean items of the Modify menu in the running program, on the
// headless host: Union, Difference and Intersection, found by their
// labels, combine two overlapping rectangles into the shape they name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "platform/framework/dialog.h"
#include "tests/shell/drawing_session.h"

namespace {

using namespace shell_test;

constexpr std::int16_t kModifyMenu = 6;

class BooleanItemsSessionTest : public DrawingSessionTest {
 protected:
  static fw::CommandNumber ModifyItemCommand(const std::string& label) {
    return MenuItemCommand(kModifyMenu, label);
  }
  // An element's bounds on the screen as "top left bottom right", rounded
  // to pixels.
  std::string ScreenBounds(tb::Handle h) {
    const ElementRecord* e = ElementHeader(h);
    if (!e) return "none";
    const TLayOut& layout = *Front()->layout;
    const RealPair a = layout.LayOutWorldToScreenPointF({e->minV, e->minH});
    const RealPair b = layout.LayOutWorldToScreenPointF({e->maxV, e->maxH});
    auto px = [](double d) { return std::to_string(std::lround(d)); };
    return px(std::min(a.first, b.first)) + " " + px(std::min(a.second, b.second)) + " " +
           px(std::max(a.first, b.first)) + " " + px(std::max(a.second, b.second));
  }
};

// The first rectangle, and a second one that covers its right half and
// reaches beyond it above and below.
TEST_F(BooleanItemsSessionTest, UnionDifferenceAndIntersectionMakeTheShapesTheyName) {
  NewDrawing();
  Draw(host::kVK_R, At(-80, -160), At(0, -40));
  Draw(host::kVK_R, At(-120, -100), At(40, 40));
  TLayerG& list = *Front()->currentSpace->list2D;
  const std::string first = ScreenBounds(list.ElementAt(0));
  const std::string second = ScreenBounds(list.ElementAt(1));
  // What each shape covers, from the two rectangles' bounds.
  long t1, l1, b1, r1, t2, l2, b2, r2;
  ASSERT_EQ(std::sscanf(first.c_str(), "%ld %ld %ld %ld", &t1, &l1, &b1, &r1), 4);
  ASSERT_EQ(std::sscanf(second.c_str(), "%ld %ld %ld %ld", &t2, &l2, &b2, &r2), 4);
  auto box = [](long t, long l, long b, long r) {
    return std::to_string(t) + " " + std::to_string(l) + " " + std::to_string(b) + " " +
           std::to_string(r);
  };
  struct Case {
    const char* label;
    std::string shape;
  };
  const Case cases[] = {
      {"Union", box(std::min(t1, t2), std::min(l1, l2), std::max(b1, b2), std::max(r1, r2))},
      {"Difference", box(t1, l1, b1, l2)},
      {"Intersection", box(t1, l2, b1, r1)},
  };
  for (const Case& c : cases) {
    Key(host::kVK_1, kCtrl);  // the selection tool
    Key(host::kVK_A, kCtrl);
    const fw::CommandNumber command = ModifyItemCommand(c.label);
    ASSERT_NE(command, 0) << "no item \"" << c.label << "\"";
    ASSERT_TRUE(Enabled(command)) << c.label;
    Front()->RunMenuCommand(command);
    Settle();
    ASSERT_EQ(ElementCount(), 1) << c.label << ": one boolean element";
    tb::Handle made = tb::kNoHandle;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (list.ElementAt(i)) made = list.ElementAt(i);
    const std::int32_t members = GroupMemberCount(made);
    ASSERT_EQ(members, 3) << c.label << ": the two rectangles and the result";
    EXPECT_EQ(ScreenBounds(GroupMember(made, members)), c.shape) << c.label;
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    ASSERT_EQ(ElementCount(), 2) << c.label << ": Undo brings the rectangles back";
  }
  EXPECT_TRUE(alerts_.empty());
}

// A union is a filled shape: Modify > Convert to Polylines turns it into a
// polyline along its outline, and Modify > Offset... builds walls along that
// outline; both keep every element whole, Undo gives the union back.
TEST_F(BooleanItemsSessionTest, AUnionTurnsIntoAPolylineOrWallsAlongItsOutline) {
  constexpr fw::CommandNumber kPolyline = 1840, kParallelMemory = -561;
  struct Case {
    const char* label;
    fw::CommandNumber made;
  };
  const Case cases[] = {{"Convert to Polylines", kPolyline}, {"Offset...", kParallelMemory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewDrawing();
    Draw(host::kVK_R, At(-80, -160), At(0, -40));
    Draw(host::kVK_R, At(-120, -100), At(40, 40));
    Key(host::kVK_1, kCtrl);
    Key(host::kVK_A, kCtrl);
    Front()->RunMenuCommand(ModifyItemCommand("Union"));
    Settle();
    ASSERT_EQ(ElementCount(), 1);
    TLayerG& list = *Front()->currentSpace->list2D;
    auto only = [&] {
      tb::Handle made = tb::kNoHandle;
      for (std::int32_t i = 0; i < list.ElementCount(); ++i)
        if (list.ElementAt(i)) made = list.ElementAt(i);
      return made;
    };
    const std::string unionBounds = ScreenBounds(only());
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
      // The Offset dialog: a wall width typed over the one shown.
      w.Open();
      host_->TypeText("2");
      host_->Key(host::kVK_Return);
      return fw::PoseModally(&w);
    });
    tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
    Key(host::kVK_A, kCtrl);
    const fw::CommandNumber command = ModifyItemCommand(c.label);
    ASSERT_TRUE(Enabled(command));
    Front()->RunMenuCommand(command);
    Settle();
    ASSERT_EQ(ElementCount(), 1);
    tb::Handle made = only();
    TTool* tool = ToolOfElement(made);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->commandNumber, c.made);
    EXPECT_TRUE(tool->IsValidElement(made)) << "the element would be dropped as damaged";
    if (c.made == kParallelMemory) {
      const std::int32_t members = GroupMemberCount(made);
      ASSERT_GE(members, 2) << "the union and its walls";
      for (std::int32_t i = 1; i <= members; ++i) EXPECT_NE(GroupMember(made, i), tb::kNoHandle);
      // The walls lie on both sides of the outline, so they reach beyond it.
      EXPECT_NE(ScreenBounds(made), unionBounds);
    } else {
      EXPECT_EQ(ScreenBounds(made), unionBounds);
    }
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    ASSERT_EQ(ElementCount(), 1);
    EXPECT_EQ(ToolOfElement(only())->commandNumber, -560) << "Undo gives the union back";
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
