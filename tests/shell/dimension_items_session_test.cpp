// The Draw menu's dimension items in the running program, on the headless
// host: each item, chosen by mouse, makes its tool current; clicks on a
// circle and two lines make the element of the kind its label names, the
// Edit menu's Undo item names the step, and Undo takes the element away.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "tests/shell/drawing_session.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kDimensionsGridSnap = 5390;

class DimensionItemsSessionTest : public DrawingSessionTest {
 public:
  TLayerG& List() { return *Front()->currentSpace->list2D; }
  std::vector<tb::Handle> Elements() {
    std::vector<tb::Handle> out;
    for (std::int32_t i = 0; i < List().ElementCount(); ++i)
      if (List().ElementAt(i)) out.push_back(List().ElementAt(i));
    return out;
  }
  void DoubleClick(const tb::Point& at) {
    host_->AdvanceTicks(120);
    for (int i = 0; i < 2; ++i) {
      host_->MouseDown(at.h, at.v);
      host_->MouseUp(at.h, at.v);
    }
    Settle();
  }
  RealPair WorldOf(const tb::Point& screen) {
    TWorkView& v = View();
    const fw::VPoint local =
        v.WindowToLocal(fw::VPoint{screen.v, screen.h} - v.GetWindow()->GetLocation());
    return Front()->layout->LayOutScreenToWorldPoint(tb::Point{std::int16_t(local.v),
                                                               std::int16_t(local.h)});
  }
};

// A circle of 100 pixels' radius around the view's middle, a horizontal
// line from its middle to the right and a slanted one from its middle up
// and to the right; each dimension item is used on them. The radius and
// diameter tools' first click, on the circle where no line crosses it,
// moves onto the circle's centre.
TEST_F(DimensionItemsSessionTest, EachItemMakesTheDimensionItsLabelNames) {
  struct Case {
    const char* label;
    fw::CommandNumber command;
    std::vector<tb::Point> clicks;  // from the view's middle; the last is a double click
    std::int16_t kind;              // of the element made
    const char* undo;               // what the Undo item names
  };
  const std::vector<Case> cases = {
      {"Radius Dimension", 1522, {{100, 0}, {180, 120}}, 21, "Radius Dimension"},
      {"Diameter Dimension", 1523, {{-100, 0}, {-180, -120}}, 23, "Diameter Dimension"},
      {"Angular Dimension", 1524, {{0, 160}, {-120, 120}, {-60, 170}}, 22, "Angular Dimension"},
      {"Baseline Dimension", 1521, {{60, -200}, {60, -60}, {60, 60}, {120, 60}}, 54,
       "Baseline Dimension"},
  };
  NewDrawing();
  if (Front()->layout->snapToGrid != 0) ChooseFromMenu(kDimensionsGridSnap);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The drawing of the case before is cleared.
    Key(host::kVK_1, kCtrl);
    Key(host::kVK_A, kCtrl);
    Key(host::kVK_ForwardDelete);
    ASSERT_EQ(ElementCount(), 0);
    Draw(host::kVK_K, At(-100, -100), At(100, 100));
    Key(host::kVK_L, kCtrl);
    Click(At(0, 0));
    Click(At(0, 240));
    Key(host::kVK_Return);
    Key(host::kVK_L, kCtrl);
    Click(At(0, 0));
    Click(At(-200, 200));
    Key(host::kVK_Return);
    ASSERT_EQ(ElementCount(), 3);
    ASSERT_EQ(MenuItemCommand(5, c.label), c.command);
    ChooseFromMenu(c.command);
    TTool* tool = Front()->toolHandler->CurrentTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->HandlesCommand(std::int16_t(c.command)));
    for (std::size_t i = 0; i + 1 < c.clicks.size(); ++i) Click(At(c.clicks[i].v, c.clicks[i].h));
    DoubleClick(At(c.clicks.back().v, c.clicks.back().h));
    ASSERT_EQ(ElementCount(), 4);
    const tb::Handle made = Elements().back();
    const TTool* kind = ToolOfElement(made);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->kind, c.kind);
    if (c.kind == 21 || c.kind == 23) {
      // The first click on the circle moved onto its centre.
      const Point2DRecord* v = ElementVertex(made, 1);
      const RealPair centre = WorldOf(At(0, 0));
      const double pixel = Front()->layout->LayOutScreenToWorldLength(1.0);
      EXPECT_NEAR(v->first, centre.first, 2 * pixel);
      EXPECT_NEAR(v->second, centre.second, 2 * pixel);
    }
    const std::string undo = UndoText();
    EXPECT_NE(undo.find(c.undo), std::string::npos) << undo;
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    EXPECT_EQ(ElementCount(), 3) << "Undo";
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
