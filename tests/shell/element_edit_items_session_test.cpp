// The Modify menu's element edits in the running program, on the headless
// host: Convert to Polylines, Explode, Smooth and Unsmooth, found by their
// labels, turn a rectangle into the kinds of elements they name, and Cut by
// Line cuts it by a line, each as one undoable step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/element_kind.h"
#include "document/element_record.h"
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
    EXPECT_EQ(UndoText().rfind("Redo " + label, 0), 0u) << UndoText();
    Key(host::kVK_Z, kCtrl);  // Redo
    EXPECT_EQ(Kinds(), c.after) << label << ": Redo does it again";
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

// Cut by Line: a rectangle and a line across it, both selected, the line
// drawn last. The rectangle becomes two closed polylines, one on each side;
// the line stays, no longer selected. With the line alone selected, or the
// line not last, nothing is cut. Undo gives the rectangle back.
TEST_F(ElementEditItemsSessionTest, CutByLineCutsTheSelectionByTheLastSelectedLine) {
  constexpr fw::CommandNumber kRectangle = 1860, kPolyline = 1840, kLine = 1850;
  using KindList = std::vector<fw::CommandNumber>;
  struct Case {
    const char* name;
    bool lineFirst;     // the line drawn before the rectangle
    bool rectangleToo;  // the rectangle selected with the line
    KindList after;     // in drawing order
  };
  const Case cases[] = {
      {"line last", false, true, {kLine, kPolyline, kPolyline}},
      {"line alone", false, false, {kRectangle, kLine}},
      {"line first", true, true, {kLine, kRectangle}},
  };
  for (const Case& c : cases) {
    NewDrawing();
    const auto rectangle = [&] { Draw(host::kVK_R, At(-40, -60), At(20, 30)); };
    const auto line = [&] { Draw(host::kVK_L, At(-60, -20), At(40, -20)); };
    if (c.lineFirst) line();
    rectangle();
    if (!c.lineFirst) line();
    const KindList before = Kinds();
    ASSERT_EQ(before.size(), 2u) << c.name;
    Key(host::kVK_1, kCtrl);  // the selection tool
    if (c.rectangleToo) {
      Key(host::kVK_A, kCtrl);
    } else {
      Click(At(32, -20));  // on the line, outside the rectangle
    }
    const fw::CommandNumber command = ModifyCommand("Cut by Line");
    ASSERT_NE(command, 0) << "no item \"Cut by Line\"";
    ASSERT_TRUE(Enabled(command)) << c.name;
    Front()->RunMenuCommand(command);
    Settle();
    EXPECT_EQ(Kinds(), c.after) << c.name;
    if (c.after.size() != 3) continue;
    // Each piece is closed and lies on one side of the line (a vertical
    // line on the screen: one second coordinate).
    TLayerG& list = *Front()->currentSpace->list2D;
    std::vector<tb::Handle> shown;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (list.ElementAt(i)) shown.push_back(list.ElementAt(i));
    const tb::Handle cutter = shown.front();
    ASSERT_EQ(ElementHeader(cutter)->pointCount, 2) << "the line stays first";
    EXPECT_FALSE(ElementHeader(cutter)->selected) << "the line is left unselected";
    const double cut = ElementVertex(cutter, 1)->second;
    int before_cut = 0, beyond_cut = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
      const tb::Handle h = shown[i];
      const ElementRecord* e = ElementHeader(h);
      const Point2DRecord* first = ElementVertex(h, 1);
      const Point2DRecord* last = ElementVertex(h, e->pointCount);
      EXPECT_NEAR(first->first, last->first, 1e-7) << c.name << ": piece " << i << " is closed";
      EXPECT_NEAR(first->second, last->second, 1e-7) << c.name << ": piece " << i << " is closed";
      EXPECT_TRUE(e->maxH <= cut + 1e-7 || e->minH >= cut - 1e-7) << c.name << ": piece " << i;
      ++((e->minH + e->maxH) / 2 < cut ? before_cut : beyond_cut);
    }
    EXPECT_EQ(before_cut, 1) << c.name;
    EXPECT_EQ(beyond_cut, 1) << c.name;
    EXPECT_NE(UndoText(), "Undo") << c.name << ": the Undo item names nothing";
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    EXPECT_EQ(Kinds(), before) << c.name << ": Undo brings the rectangle back";
    // The line is selected again with the rectangle, so that Redo cuts
    // again, and the cut can be undone once more.
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      if (const ElementRecord* e = ElementHeader(list.ElementAt(i))) {
        EXPECT_TRUE(e->selected) << c.name << ": element " << i << " selected after Undo";
      }
    }
    EXPECT_EQ(UndoText().rfind("Redo Cut by Line", 0), 0u) << UndoText();
    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(Kinds(), c.after) << c.name << ": Redo cuts again";
    EXPECT_EQ(UndoText().rfind("Undo Cut by Line", 0), 0u) << UndoText();
    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(Kinds(), before) << c.name << ": Undo after Redo";
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
