// The arrow with text: the leader polyline with its arrow at the first
// click and a vertical tail, the label at the tail's end, the current
// settings left as they were, and options that no drawing stores.
#include "tests/dimensions/dimension_test_support.h"
#include "tests/tools/tools_test_support.h"
#include "tools2d/float_text_editor.h"
#include "tools2d/polyline_tools.h"

namespace dimensions_test {
namespace {

class ArrowTextTest : public DimensionTest {
 protected:
  TArrow_and_TextTool& Tool() {
    return *dynamic_cast<TArrow_and_TextTool*>(handler_->ToolOfKind(55));
  }
  TLayerG& List() { return *doc_->Space(1)->list2D; }
  std::int32_t Run(std::vector<RealPair> clicks) {
    std::vector<ToolPoint> points;
    for (const RealPair& p : clicks) points.push_back({p.first, p.second});
    const std::int32_t before = List().ElementCount();
    EXPECT_FALSE(PerformToolWithPoints(Tool(), std::int16_t(points.size()), points.data()));
    return List().ElementCount() - before;
  }
};

TEST_F(ArrowTextTest, ALeaderWithATailAndALabelIsAdded) {
  doc_->layout->drawingScale = 50;
  handler_->currentPen.startHead = 5;
  handler_->currentPen.endHead = 6;
  handler_->headMode = 3;
  handler_->textSize = 24;
  const PenRecord pen = handler_->currentPen;
  struct Case {
    const char* name;
    RealPair last;
    double tail;  // along the second axis
  };
  const Case cases[] = {
      {"rising", P(2, 3), 0.1}, {"falling", P(2, 1), -0.1}, {"level", P(2, 2), -0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run({P(0, 0), P(1, 2), c.last}), 2);
    const tb::Handle leader = List().ElementAt(List().ElementCount() - 2);
    const tb::Handle label = List().ElementAt(List().ElementCount() - 1);
    EXPECT_EQ(ToolOfElement(leader)->kind, 2);
    EXPECT_EQ(ToolOfElement(label)->kind, 27);
    const std::vector<ToolPoint> v = [&] {
      std::vector<ToolPoint> out;
      for (std::int16_t i = 1; i <= ElementHeader(leader)->pointCount; ++i)
        out.push_back({ElementVertex(leader, i)->first, ElementVertex(leader, i)->second});
      return out;
    }();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].v, 0);  // the arrow's tip first
    EXPECT_EQ(v[0].h, 0);
    EXPECT_NEAR(v[3].v, c.last.first, 1e-12);
    EXPECT_NEAR(v[3].h, c.last.second + c.tail, 1e-9);  // 0.002 m x 50
    EXPECT_EQ(ElementHeader(leader)->pen.startHead, 1);
    EXPECT_EQ(ElementHeader(leader)->pen.endHead, 0);
    // The current settings are as they were.
    EXPECT_EQ(std::memcmp(&handler_->currentPen, &pen, sizeof pen), 0);
    EXPECT_EQ(handler_->headMode, 3);
    EXPECT_EQ(handler_->textSize, 24.0f);
    EXPECT_TRUE(doc_->Space(1)->preparePolylines);
  }
  // A single point makes nothing.
  EXPECT_EQ(Run({P(0, 0)}), 0);
}

// A drawing view that holds a floating editor and shows nothing.
class EditorHostView : public fw::TView, public TLayOutView {
 public:
  tb::Point ViewSize() const override { return {200, 200}; }
  Coord3 ReferencePoint() const override { return {}; }
  void SetReferencePoint(const Coord3&) override {}
  tb::Point PortOrigin() const override { return {0, 0}; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return {200, 200}; }
  bool IsShownOnScreen() const override { return false; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override { return {0, 0, 200, 200}; }
  void FocusView() override {}
  void RestoreFocus() override {}
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override {}
};

// With the drawing view's floating editor, the label is to be placed at the
// tail's end: by its lower edge over a rising tail (mode 1), by its upper
// edge under a falling one (mode -1).
TEST_F(ArrowTextTest, TheEditorPutsTheLabelAtTheTailsEnd) {
  doc_->layout->drawingScale = 50;
  auto* drawing = new EditorHostView();
  auto* editor = new TFloatTEView();
  editor->SetIdentifier(fw::MakeID("TFTV"));
  drawing->AddSubView(editor);
  TLayOutView* const savedView = doc_->layout->view;
  doc_->layout->view = drawing;
  tb::ScopeExit restore([&] {
    doc_->layout->view = savedView;
    drawing->Free();
  });
  struct Case {
    RealPair last;
    double tail;
    std::int16_t mode;
  };
  for (const Case c : {Case{P(2, 3), 0.1, 1}, Case{P(2, 1), -0.1, -1}}) {
    SCOPED_TRACE(c.mode);
    editor->anchorMode = 0;
    ASSERT_EQ(Run({P(0, 0), P(1, 2), c.last}), 2);
    EXPECT_EQ(editor->anchorMode, c.mode);
    EXPECT_NEAR(editor->anchor[0], c.last.first, 1e-12);
    EXPECT_NEAR(editor->anchor[1], c.last.second + c.tail, 1e-9);
  }
}

TEST_F(ArrowTextTest, OptionsAreNotStoredAndStartAsDefaults) {
  TArrow_and_TextTool& tool = Tool();
  EXPECT_EQ(tool.textSize, 0.003175f);
  EXPECT_EQ(tool.tailLength, 0.002);
  EXPECT_EQ(tool.arrowHead, 1);
  EXPECT_EQ(tool.justification, 0);
  tool.tailLength = 0.5;
  tool.arrowHead = 4;
  const tools_test::Bytes b =
      tools_test::Capture([&](std::int16_t f) { tool.WriteToolSettings(f); });
  EXPECT_EQ(b.size(), 12u);
  TMainDocument& other = NewDocument();
  auto& fresh = *dynamic_cast<TArrow_and_TextTool*>(other.toolHandler->ToolOfKind(55));
  tools_test::Replay(b, [&](std::int16_t f) { fresh.ReadToolSettings(f); });
  EXPECT_EQ(fresh.tailLength, 0.002);
  EXPECT_EQ(fresh.arrowHead, 1);
}

}  // namespace
}  // namespace dimensions_test
