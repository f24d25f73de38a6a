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
#include "document/group_tool.h"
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
    if (c.kind == 22) {
      // The two lines meet at 45 degrees.
      tb::Str255 t;
      kind->GetDimensionText(made, t);
      EXPECT_EQ(t.Str().rfind("45", 0), 0u) << t.Str();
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

namespace {

using namespace shell_test;

// A chained dimension of three points, selected: Modify > Explode splits it
// into its two single dimensions, Modify > Convert to Polylines turns it
// into one group of lines and texts; each is undone in one step.
TEST_F(DimensionItemsSessionTest, ExplodeAndConvertTakeTheChainApart) {
  NewDrawing();
  if (Front()->layout->snapToGrid != 0) ChooseFromMenu(kDimensionsGridSnap);
  struct Case {
    const char* label;
    std::vector<std::int16_t> kinds;  // of the elements after the item
  };
  const Case cases[] = {{"Explode", {20, 20}}, {"Convert to Polylines", {0}}};
  ChooseFromMenu(1520);
  Click(At(60, -200));
  Click(At(60, -60));
  Click(At(60, 60));
  DoubleClick(At(120, 60));
  ASSERT_EQ(ElementCount(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Key(host::kVK_1, kCtrl);
    Key(host::kVK_A, kCtrl);
    const fw::CommandNumber command = MenuItemCommand(6, c.label);
    ASSERT_NE(command, 0);
    Front()->RunMenuCommand(command);
    Settle();
    std::vector<std::int16_t> kinds;
    for (tb::Handle h : Elements()) kinds.push_back(ToolOfElement(h)->kind);
    EXPECT_EQ(kinds, c.kinds);
    if (c.kinds == std::vector<std::int16_t>{0}) {
      // Lines and one-line texts.
      const tb::Handle group = Elements().front();
      std::int32_t lines = 0, texts = 0;
      for (std::int32_t i = 1; i <= GroupMemberCount(group); ++i) {
        const std::int16_t k = ToolOfElement(GroupMember(group, i))->kind;
        lines += k == 4;
        texts += k == 35;
      }
      EXPECT_GT(lines, 0);
      EXPECT_EQ(texts, 2) << "one text a measure";
    }
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    ASSERT_EQ(ElementCount(), 1) << "Undo";
    EXPECT_EQ(ToolOfElement(Elements().front())->kind, 20) << "Undo";
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
