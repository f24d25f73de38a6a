// The cells of the attribute menus in the running program, on the headless
// host: a chosen cell's command (the menu's first command + cell - 1) goes
// through the program's attribute menu entry, becomes the current attribute
// and reaches the selected line as one undoable step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/pen_record.h"
#include "document/document_commands.h"
#include "document/element_record.h"
#include "document/symbol_entries.h"
#include "platform/quickdraw/geometry.h"
#include "tests/shell/drawing_session.h"
#include "ui/menus/menu_object.h"
#include "views/tool_bar_strips.h"

namespace {

using namespace shell_test;

class AttributeCellsSessionTest : public DrawingSessionTest {
 protected:
  ElementRecord Element() {
    TLayerG& list = *Front()->currentSpace->list2D;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (const ElementRecord* e = ElementHeader(list.ElementAt(i))) return *e;
    ADD_FAILURE() << "no element";
    return ElementRecord{};
  }
};

bool SamePen(const PenRecord& a, const PenRecord& b) {
  return a.lineWeight == b.lineWeight && a.lineType == b.lineType &&
         a.lineAlignment == b.lineAlignment && a.startHead == b.startHead && a.endHead == b.endHead;
}

TEST_F(AttributeCellsSessionTest, ACellSetsTheSelectedLinesAttributeWithUndo) {
  // First commands of the menus' templates and the cells chosen, with what
  // the line then holds (leading and extra cells come before the entries).
  struct Case {
    const char* menu;
    fw::CommandNumber firstCommand;
    std::vector<int> cells;  // chosen in turn
    std::function<bool(const ElementRecord&)> holds;
  };
  const Case cases[] = {
      {"line weights: offset to one side",
       3998,
       {1},
       [](const ElementRecord& e) { return e.pen.lineAlignment == -1; }},
      {"line weights: weight 3",
       3998,
       {6},
       [](const ElementRecord& e) { return e.pen.lineWeight == 3; }},
      {"line types: type 4",
       12001,
       {4},
       [](const ElementRecord& e) { return e.pen.lineType == 4; }},
      {"line heads: head 2 where the placement puts heads",
       7997,
       {6},
       [](const ElementRecord& e) { return e.pen.startHead == 2 || e.pen.endHead == 2; }},
      {"line heads: head 2, then placement at both ends",
       7997,
       {6, 3},
       [](const ElementRecord& e) { return e.pen.startHead == 2 && e.pen.endHead == 2; }},
      {"fill patterns: pattern 5",
       20001,
       {6},
       [](const ElementRecord& e) { return e.fillPattern == 5; }},
      {"hatches: hatch 2", 24001, {3}, [](const ElementRecord& e) { return e.fillPattern == 257; }},
  };
  for (const Case& c : cases) {
    NewDrawing();
    Draw(host::kVK_L, At(0, -60), At(0, 60));
    Key(host::kVK_1, kCtrl);  // the selection tool
    Key(host::kVK_A, kCtrl);
    const ElementRecord before = Element();
    ASSERT_FALSE(c.holds(before)) << c.menu;
    for (const int cell : c.cells) {
      AttributeMenuCommand(static_cast<std::int16_t>(c.firstCommand + cell - 1));
      Settle();
    }
    const ElementRecord after = Element();
    EXPECT_TRUE(c.holds(after)) << c.menu;
    EXPECT_NE(UndoText(), "Undo") << c.menu << ": the Undo item names nothing";
    // Undo takes back the last cell's step; it is checked where there was
    // one step.
    if (c.cells.size() != 1) continue;
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    const ElementRecord undone = Element();
    EXPECT_TRUE(SamePen(undone.pen, before.pen)) << c.menu << ": Undo gives the pen back";
    EXPECT_EQ(undone.fillPattern, before.fillPattern) << c.menu;
  }
  EXPECT_TRUE(alerts_.empty());
}

// A fill colour cell fills a rectangle without a fill solid in that colour,
// as the current fill becomes solid; a pattern or a hatch keeps its pattern
// and takes the colour. Undo gives back the fill and its colour.
TEST_F(AttributeCellsSessionTest, AFillColourCellFillsAnUnfilledElementSolid) {
  struct Case {
    const char* what;
    fw::CommandNumber fillCommand;  // 0: the rectangle as drawn, without a fill
    std::int16_t fill;              // the fill value after the colour cell
  };
  const Case cases[] = {
      {"no fill", 0, 1},
      {"pattern 5", 20001 + 5, 5},
      {"hatch 2", 24001 + 2, 257},
  };
  for (const Case& c : cases) {
    NewDrawing();
    Draw(host::kVK_R, At(-60, -60), At(60, 60));
    Key(host::kVK_1, kCtrl);  // the selection tool
    Key(host::kVK_A, kCtrl);
    if (c.fillCommand) {
      AttributeMenuCommand(static_cast<std::int16_t>(c.fillCommand));
      Settle();
    }
    const ElementRecord before = Element();
    ASSERT_EQ(before.fillPattern, c.fillCommand ? c.fill : 0) << c.what;
    // Fill colour cell 6: colour 6 of the colours table.
    AttributeMenuCommand(16001 + 5);
    Settle();
    const ElementRecord after = Element();
    EXPECT_EQ(after.fillPattern, c.fill) << c.what;
    EXPECT_FALSE(after.fillColour == before.fillColour) << c.what << ": the colour is new";
    EXPECT_EQ(UndoText(), "Undo Fill Colour\tCtrl+Z") << c.what;
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    EXPECT_EQ(Element().fillPattern, before.fillPattern) << c.what;
    EXPECT_TRUE(Element().fillColour == before.fillColour) << c.what;
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

namespace {

using namespace shell_test;

// The middle of a view, on the screen.
tb::Point ScreenMiddle(fw::TView& view) {
  const fw::VRect r = view.GetExtent();
  const fw::VPoint at =
      view.GetWindow()->GetLocation() +
      view.LocalToWindow(fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2});
  return tb::Point{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h)};
}

// The line weights menu dragged off the attribute bar opens the line
// attributes window on the weights; its kind buttons switch the table, and
// a click on a weight's cell gives the selected line that weight as one
// undoable step, as the menu's cell does, also once the window was brought
// to the front by its title.
TEST_F(AttributeCellsSessionTest, ACellClickedInATornOffWindowSetsTheSelectedLine) {
  NewDrawing();
  Draw(host::kVK_L, At(0, -60), At(0, 60));
  Key(host::kVK_1, kCtrl);  // the selection tool
  Key(host::kVK_A, kCtrl);
  TMenuExtentView* bar = CurrentAttributeBar();
  ASSERT_NE(bar, nullptr);
  fw::TView* weights = bar->FindSubviewById(fw::MakeID("VW12"));
  ASSERT_NE(weights, nullptr);

  // Press on the menu, drag far from it and the bar, release.
  const tb::Point press = ScreenMiddle(*weights);
  host_->AdvanceTicks(120);
  host_->MouseDown(press.h, press.v);
  host_->AdvanceTicks(60);
  host_->MouseMove(500, 500);
  host_->MouseMove(600, 600);
  host_->MouseUp(600, 600);
  Settle();
  fw::TWindow* window = Front()->FindFloatWindowByKind(2);
  ASSERT_NE(window, nullptr) << "the tear-off opened the line attributes window";
  auto* view = dynamic_cast<TBrowserView*>(window->FindSubviewById(fw::MakeID("BrVi")));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Page(), 2);
  // Its Pen button shows the pen colours, its Weight button the weights
  // again.
  for (const fw::IDType button : {fw::MakeID("Bt01"), fw::MakeID("Bt02")}) {
    fw::TView* b = window->FindSubviewById(button);
    ASSERT_NE(b, nullptr) << button;
    Click(ScreenMiddle(*b));
  }
  ASSERT_EQ(view->Page(), 2);
  ASSERT_EQ(TearOffWindowKind(*window), 2);
  TMenuCObj* grid = view->Grid();
  ASSERT_NE(grid, nullptr);

  // The cell of weight 3: after the three offset cells.
  const std::int16_t cell = 3 + 3;
  tb::Rect r{};
  bool found = false;
  const tb::Rect& b = grid->Bounds();
  for (std::int16_t v = b.top; v < b.bottom && !found; ++v)
    for (std::int16_t h = b.left; h < b.right && !found; ++h)
      found = grid->FindCellAt(tb::Point{v, h}, &r) == cell;
  ASSERT_TRUE(found);
  const fw::VPoint at =
      window->GetLocation() +
      view->LocalToWindow(fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2});
  const ElementRecord before = Element();
  ASSERT_NE(before.pen.lineWeight, 3);
  // A click on the window's title brings it to the front first.
  const fw::VPoint corner = window->GetLocation();
  Click(
      tb::Point{static_cast<std::int16_t>(corner.v - 5), static_cast<std::int16_t>(corner.h + 60)});
  Click(tb::Point{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h)});
  EXPECT_EQ(Element().pen.lineWeight, 3) << "the clicked weight reaches the line";
  EXPECT_NE(UndoText(), "Undo") << "the Undo item names the change";
  Front()->RunMenuCommand(fw::cUndo);
  Settle();
  EXPECT_EQ(Element().pen.lineWeight, before.pen.lineWeight) << "Undo gives the weight back";
  window->Close();
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
