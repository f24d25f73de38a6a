// The Edit menu's element items in the running program, on the headless
// host: Duplicate, Group, Ungroup and Link Paths, found by their labels,
// change the elements as they say, each undone in one step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/group_tool.h"
#include "editing/memory_kinds.h"
#include "tests/shell/drawing_session.h"

namespace {

using namespace shell_test;

TEST_F(DrawingSessionTest, EditItemsChangeTheElementsAsTheirLabelsSay) {
  struct Case {
    std::vector<const char*> labels;  // chosen in turn on everything; the last one is checked
    std::int32_t before, after;
  };
  const Case cases[] = {
      {{"Duplicate"}, 2, 4},
      {{"Group"}, 2, 1},
      {{"Group", "Ungroup"}, 1, 2},
  };
  for (const Case& c : cases) {
    const std::string label = c.labels.back();
    NewDrawing();
    Draw(host::kVK_R, At(-120, -160), At(-40, -40));
    Draw(host::kVK_R, At(0, 0), At(80, 120));
    Key(host::kVK_1, kCtrl);  // the selection tool
    for (const char* each : c.labels) {
      const fw::CommandNumber command = MenuItemCommand(kEditMenu, each);
      ASSERT_NE(command, 0) << "no item \"" << each << "\"";
      Key(host::kVK_A, kCtrl);
      if (each == c.labels.back()) {
        ASSERT_EQ(ElementCount(), c.before) << label;
      }
      ASSERT_TRUE(Enabled(command)) << each;
      Front()->RunMenuCommand(command);
      Settle();
    }
    EXPECT_EQ(ElementCount(), c.after) << label;
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    EXPECT_EQ(ElementCount(), c.before) << label << ": Undo";
  }
  EXPECT_TRUE(alerts_.empty());
}

// Link Paths chains the selected open paths that meet end to end into one
// linked element holding them as operands and the chain as its result; a
// closed outline stays as it was, and with fewer than two open paths
// nothing changes.
TEST_F(DrawingSessionTest, LinkPathsChainsTheSelectedOpenPaths) {
  const fw::CommandNumber link = MenuItemCommand(kEditMenu, "Link Paths");
  ASSERT_NE(link, 0);
  const fw::CommandNumber group = MenuItemCommand(kEditMenu, "Group");
  ASSERT_NE(group, link) << "grouping and linking are two items";
  struct Case {
    int lines;  // drawn end to end, after a rectangle
    std::int32_t after;
  } cases[] = {{1, 2}, {2, 2}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    NewDrawing();
    Draw(host::kVK_R, At(-120, -160), At(-40, -100));
    const tb::Point corners[] = {At(0, -60), At(0, 40), At(80, 40), At(80, 120)};
    for (int i = 0; i < c.lines; ++i) Draw(host::kVK_L, corners[i], corners[i + 1]);
    Key(host::kVK_1, kCtrl);
    Key(host::kVK_A, kCtrl);
    const std::int32_t before = ElementCount();
    ASSERT_EQ(before, 1 + c.lines);
    ASSERT_TRUE(Enabled(link));
    ChooseFromMenu(link);
    EXPECT_EQ(ElementCount(), c.after);
    if (c.lines < 2) {
      EXPECT_FALSE(UndoText().starts_with("Undo Link Paths")) << "nothing was done";
      continue;
    }
    // The linked element, selected: the lines as operands, one chain of
    // every corner as its result.
    TLayerG& list = *Front()->currentSpace->list2D;
    tb::Handle linked;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (tb::Handle h = list.ElementAt(i); h && ToolOfElement(h)->IsLinkGroup()) linked = h;
    ASSERT_TRUE(linked);
    EXPECT_TRUE(ElementHeader(linked)->selected);
    {
      // The screen shows the linked element with its own handles, nothing
      // of the lines' handles: it is what View > Redraw draws.
      auto grab = [&] {
        tb::PresentScreen();
        const tb::Rect r = ViewRect();
        std::vector<std::uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.right; ++x) out.push_back(host_->Screen().At(x, y) & 0xFFFFFF);
        return out;
      };
      const std::vector<std::uint32_t> shown = grab();
      Key(host::kVK_F5);
      EXPECT_TRUE(shown == grab()) << "the screen differs from its redrawing";
    }
    EXPECT_EQ(MemoryOperandCount(linked), c.lines);
    ASSERT_EQ(MemoryResultCount(linked), 1);
    const tb::Handle chain = GroupMember(linked, c.lines + 1);
    EXPECT_EQ(ElementHeader(chain)->pointCount, c.lines + 1);
    EXPECT_TRUE(UndoText().starts_with("Undo Link Paths\t")) << UndoText();
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    EXPECT_EQ(ElementCount(), before) << "Undo";
    // The same item, now Redo, links them again.
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    EXPECT_EQ(ElementCount(), c.after) << "Redo";
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
