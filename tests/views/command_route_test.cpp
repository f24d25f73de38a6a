// A command chosen in the running program reaches the front drawing's
// command switch through the application's target chain: choosing the line
// tool by its command lets the user draw a line with two clicks in the
// drawing view, and choosing the selection tool lets the user drag it.
#include <cmath>

#include "document/command_hooks.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "editing/editing_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"
#include "views_test_support.h"

namespace views_test {
namespace {

constexpr std::int16_t kLineToolCommand = 1850;
constexpr std::int16_t kSelectionToolNumber = 2000;

class CommandRouteTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    InitTools2DUnit();
    InitEditingUnit();
    InitPolylineUnit();
    doc_ = &NewDocument();
    window_ = &OpenDrawing(*doc_);
    view_ = window_->workView;
    ASSERT_NE(view_, nullptr);
    ResetClickCount();
  }
  // A menu or palette command as the application hands it on: to its
  // target, down the chain.
  void Choose(std::int16_t command) {
    app_.GetTarget()->HandleMenuCommand(command);
    Settle();
  }
  fw::VPoint At(int dv, int dh) {
    const fw::VPoint m = VisibleMiddle(*view_);
    return fw::VPoint{m.v + dv, m.h + dh};
  }
  RealPair World(const fw::VPoint& local) {
    return doc_->layout->LayOutScreenToWorldPoint(TWorkView::ToScreen(local));
  }
  void Press(const fw::VPoint& local) {
    const fw::VPoint g = Global(*view_, local);
    host_->MouseDown(g.h, g.v, 0, 1, host::MouseButton::kLeft);
  }
  void Release(const fw::VPoint& local) {
    const fw::VPoint g = Global(*view_, local);
    host_->MouseUp(g.h, g.v, 0, host::MouseButton::kLeft);
  }
  void Move(const fw::VPoint& local) {
    const fw::VPoint g = Global(*view_, local);
    host_->MouseMove(g.h, g.v);
  }
  void Click(const fw::VPoint& local) {
    Press(local);
    Release(local);
    Settle();
    host_->AdvanceTicks(120);  // the next press is no double click
  }
  TLayerG& List() { return *doc_->currentSpace->list2D; }
  std::vector<tb::Handle> Elements() {
    std::vector<tb::Handle> out;
    for (std::int32_t i = 0; i < List().ElementCount(); ++i)
      if (tb::Handle h = List().ElementAt(i)) out.push_back(h);
    return out;
  }

  TMainDocument* doc_ = nullptr;
  TAppWindow* window_ = nullptr;
  TWorkView* view_ = nullptr;
};

TEST_F(CommandRouteTest, TheViewsAnswerTheDocumentsCommands) {
  DocumentCommandHooks* hooks = GetDocumentCommandHooks();
  ASSERT_NE(hooks, nullptr);
  EXPECT_TRUE(hooks->HasCurrentWorkView(*doc_));
  EXPECT_TRUE(hooks->Has3DView(*doc_));
  EXPECT_FALSE(hooks->Is3DViewShown(*doc_));
  EXPECT_FALSE(hooks->TextEditorActive(*doc_));
}

TEST_F(CommandRouteTest, ALineDrawnWithTheChosenToolIsDraggedWithTheSelectionTool) {
  Choose(kLineToolCommand);
  TTool* line = doc_->toolHandler->CurrentTool();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->commandNumber, kLineToolCommand);
  ASSERT_TRUE(Elements().empty());

  const fw::VPoint a = At(-40, -80), b = At(30, 60);
  Click(a);
  Click(b);
  std::vector<tb::Handle> elements = Elements();
  ASSERT_EQ(elements.size(), 1u) << "two clicks make one line";
  // The line shows at once, where it was drawn.
  WriteScreen("command_route_drawn.png");
  auto dark = [&](const fw::VPoint& local) {
    const fw::VPoint g = Global(*view_, local);
    return Pixel(g.h, g.v) != 0xFFFFFF;
  };
  EXPECT_TRUE(dark(At(-5, -10))) << "the new line is on the screen";
  const tb::Handle element = elements[0];
  EXPECT_EQ(ToolOfElement(element)->commandNumber, kLineToolCommand);
  const ElementRecord before = *ElementHeader(element);
  const RealPair wa = World(a), wb = World(b);
  EXPECT_NEAR(before.minV, std::min(wa.first, wb.first), 1e-9);
  EXPECT_NEAR(before.maxH, std::max(wa.second, wb.second), 1e-9);

  Choose(kSelectionToolNumber);
  TTool* select = doc_->toolHandler->CurrentTool();
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->commandNumber, kSelectionToolNumber);

  // A click in empty space deselects the line, and its handles go; a click
  // on the line selects it again and they show at once.
  const fw::VPoint beside{a.v - 2, a.h - 2};  // inside the handle, off the line
  Click(At(150, -200));
  EXPECT_EQ(ElementHeader(element)->selected, 0);
  EXPECT_FALSE(dark(beside)) << "no handle on an unselected line";
  const fw::VPoint on = At(-5, -10);
  Click(on);
  EXPECT_EQ(ElementHeader(element)->selected, 1);
  WriteScreen("command_route_selected.png");
  EXPECT_TRUE(dark(beside)) << "the selected line shows its handles";
  const fw::VPoint to = At(20, 30);
  Press(on);
  for (int i = 1; i <= 4; ++i)
    Move(fw::VPoint{on.v + (to.v - on.v) * i / 4, on.h + (to.h - on.h) * i / 4});
  Release(to);
  Settle();
  WriteScreen("command_route_dragged.png");
  EXPECT_TRUE(dark(to)) << "the moved line is drawn where it went";
  EXPECT_FALSE(dark(on)) << "and erased where it was";

  elements = Elements();
  ASSERT_EQ(elements.size(), 1u) << "the line moved, it was not copied";
  const ElementRecord after = *ElementHeader(elements[0]);
  const RealPair w0 = World(on), w1 = World(to);
  EXPECT_NEAR(after.minV - before.minV, w1.first - w0.first, 1e-6);
  EXPECT_NEAR(after.minH - before.minH, w1.second - w0.second, 1e-6);
  EXPECT_NEAR(after.maxH - after.minH, before.maxH - before.minH, 1e-6);
}

TEST_F(CommandRouteTest, TheCommandReachesTheFrontDrawingOnly) {
  TMainDocument& other = NewDocument("Site");
  OpenDrawing(other);
  ASSERT_TRUE(other.drawingWindows[0]->IsActiveWindow());
  Choose(kLineToolCommand);
  ASSERT_NE(other.toolHandler->CurrentTool(), nullptr);
  EXPECT_EQ(other.toolHandler->CurrentTool()->commandNumber, kLineToolCommand);
  ASSERT_NE(doc_->toolHandler->CurrentTool(), nullptr);
  EXPECT_EQ(doc_->toolHandler->CurrentTool()->commandNumber, kSelectionToolNumber);
}

TEST_F(CommandRouteTest, WindowCommandsReachTheDocumentsSwitch) {
  // Toggling the modelling window (871) through the chain opens it.
  Choose(871);
  EXPECT_NE(doc_->drawingWindows[1], nullptr);
  Choose(871);
  EXPECT_EQ(doc_->drawingWindows[1], nullptr);
  // The front window's own toggle closes it under the view that took the
  // command.
  Choose(870);
  EXPECT_EQ(doc_->drawingWindows[0], nullptr);
}

TEST_F(CommandRouteTest, CloseEndsTheUnchangedDrawingThroughItsSwitch) {
  Choose(fw::cClose);
  // The drawing freed itself; the fixture no longer owns it.
  documents_.clear();
  EXPECT_EQ(tb::FrontWindow(), nullptr);
}

}  // namespace
}  // namespace views_test
