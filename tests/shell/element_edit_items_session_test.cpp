// The Modify menu's element edits in the running program, on the headless
// host: Convert to Polylines, Explode, Smooth and Unsmooth, found by their
// labels, turn a rectangle into the kinds of elements they name, each as
// one undoable step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/element_kind.h"
#include "tests/shell/drawing_session.h"

namespace {

using namespace shell_test;

constexpr std::int16_t kModifyMenuId = 6;

class ElementEditItemsSessionTest : public DrawingSessionTest {
 protected:
  static fw::CommandNumber ModifyCommand(const std::string& label) {
    return MenuItemCommand(kModifyMenuId, label);
  }
  // The elements of the drawing by the command of their kind's tool.
  std::vector<fw::CommandNumber> Kinds() {
    std::vector<fw::CommandNumber> out;
    TLayerG& list = *Front()->currentSpace->list2D;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (tb::Handle h = list.ElementAt(i))
        if (TTool* tool = ToolOfElement(h)) out.push_back(tool->commandNumber);
    return out;
  }
  void Choose(const std::string& label) {
    const fw::CommandNumber command = ModifyCommand(label);
    ASSERT_NE(command, 0) << "no item \"" << label << "\"";
    Key(host::kVK_A, kCtrl);
    ASSERT_TRUE(Enabled(command)) << label;
    Front()->RunMenuCommand(command);
    Settle();
  }
};

TEST_F(ElementEditItemsSessionTest, EachItemMakesTheElementsItsLabelNames) {
  constexpr fw::CommandNumber kRectangle = 1860, kPolyline = 1840, kSpline = 1842;
  using KindList = std::vector<fw::CommandNumber>;
  struct Case {
    std::vector<const char*> labels;  // chosen in turn; the last one is checked
    KindList before, after;
  };
  const Case cases[] = {
      {{"Convert to Polylines"}, {kRectangle}, {kPolyline}},
      {{"Explode"}, {kRectangle}, {kPolyline, kPolyline, kPolyline, kPolyline}},
      {{"Smooth"}, {kRectangle}, {kSpline}},
      {{"Smooth", "Unsmooth"}, {kSpline}, {kPolyline}},
  };
  for (const Case& c : cases) {
    const std::string label = c.labels.back();
    NewDrawing();
    Draw(host::kVK_R, At(-80, -120), At(40, 60));
    Key(host::kVK_1, kCtrl);  // the selection tool
    for (std::size_t i = 0; i + 1 < c.labels.size(); ++i) Choose(c.labels[i]);
    ASSERT_EQ(Kinds(), c.before) << label;
    Choose(label);
    EXPECT_EQ(Kinds(), c.after) << label;
    EXPECT_NE(UndoText(), "Undo") << label << ": the Undo item names nothing";
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    EXPECT_EQ(Kinds(), c.before) << label << ": Undo brings the element back";
  }
  EXPECT_TRUE(alerts_.empty());
}

// Smoothing turns a rectangle into a spline; Undo gives the rectangle back,
// not the polyline the spline was made through.
TEST_F(ElementEditItemsSessionTest, UndoAfterSmoothingGivesTheRectangleBack) {
  constexpr fw::CommandNumber kSmoothCommand = 1173;
  NewDrawing();
  Draw(host::kVK_R, At(-80, -120), At(40, 60));
  Key(host::kVK_1, kCtrl);
  Key(host::kVK_A, kCtrl);
  ASSERT_EQ(Kinds(), std::vector<fw::CommandNumber>{1860});
  Front()->RunMenuCommand(kSmoothCommand);
  Settle();
  ASSERT_EQ(Kinds(), std::vector<fw::CommandNumber>{1842});
  Front()->RunMenuCommand(fw::cUndo);
  Settle();
  EXPECT_EQ(Kinds(), std::vector<fw::CommandNumber>{1860});
  Front()->RunMenuCommand(fw::cUndo);  // now Redo
  Settle();
  EXPECT_EQ(Kinds(), std::vector<fw::CommandNumber>{1842}) << "Redo smooths again";
}

}  // namespace
