// Chained and baseline dimensions drawn into an offscreen picture: the
// pieces with their heads, the arrows-outside form, texts too small to be
// read, and the same dimensions at two drawing scales. The pictures are
// written into the build folder (dimensions_*.png).
#include "platform/quickdraw/text_drawing.h"
#include "tests/dimensions/dimension_test_support.h"

namespace dimensions_test {
namespace {

class ChainDrawingTest : public DimensionTest {
 protected:
  void SetUp() override {
    DimensionTest::SetUp();
    // The drawing at its own scale: texts and sizes as on paper.
    doc_->layout->drawingScale = doc_->layout->viewScale;
    Clear();
  }
  void Clear() {
    const tb::Rect r{0, 0, kSize, kSize};
    tb::EraseRect(&r);
  }
  RealPair W(int v, int h) const {
    const ToolPoint p = At(v, h);
    return {p.v, p.h};
  }
  // A row of points at pixel row 150, the line placed at row 120.
  tb::Handle& Row(TMultiDimTool& tool, std::vector<int> columns) {
    std::vector<RealPair> clicks = {W(150, columns[0]), W(150, columns[1]), W(120, columns[1])};
    for (std::size_t k = 2; k < columns.size(); ++k) clicks.push_back(W(150, columns[k]));
    tb::Handle& h = Build(tool, clicks, true);
    // Text boxes filled white, as on a white drawing.
    ElementHeader(h)->fillColour = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    return h;
  }
};

TEST_F(ChainDrawingTest, PiecesExtensionLinesAndTextsAreDrawn) {
  tb::Handle& h = Row(Chained(), {30, 90, 170});
  Draw(h);
  WritePng("dimensions_chained.png");
  // The dimension line at row 120 between the extension lines, and the
  // extension lines down towards the points.
  EXPECT_TRUE(Marked(120, 60));
  EXPECT_TRUE(Marked(120, 130));
  // Extension lines of the fixed length cross the line and stop short of
  // the points.
  EXPECT_TRUE(Marked(126, 30));
  EXPECT_TRUE(Marked(126, 170));
  EXPECT_FALSE(Marked(145, 30));
  // The texts above the line, one per piece.
  EXPECT_GT(MarkedIn(100, 40, 118, 80), 0);
  EXPECT_GT(MarkedIn(100, 110, 118, 150), 0);
  // Nothing below the points.
  EXPECT_EQ(MarkedIn(160, 0, 200, 200), 0);

  Clear();
  tb::Handle& b = Row(Baseline(), {30, 90, 170});
  Draw(b);
  WritePng("dimensions_baseline.png");
  // The second piece is stacked one step away from the first.
  EXPECT_TRUE(Marked(120, 60));
  EXPECT_GT(MarkedIn(90, 100, 119, 160), 0);
}

// The tolerance texts are drawn at half the height of the dimension text,
// the size the layout measured them at when it placed them.
TEST_F(ChainDrawingTest, ToleranceTextsAreHalfTheTextHeight) {
  TMultiDimTool& tool = Chained();
  tool.settings.tolerancesShown = 1;
  tool.settings.plusTolerance = 8;
  tool.settings.minusTolerance = 8;
  tool.settings.textSize *= 3;
  tb::Handle& h = Row(tool, {20, 180});
  ElementHeader(h)->fillPattern = 0;
  Draw(h);
  WritePng("dimensions_tolerances.png");
  const auto pixel = [&](const RealPair& world) {
    const RealPair p = handler_->layout->LayOutWorldToScreenPointF(world);
    return std::pair{int(std::lround(p.first)), int(std::lround(p.second))};
  };
  // The rows holding ink within a box of columns, above the dimension line.
  const auto inkRows = [&](int left, int right) {
    int n = 0;
    for (int v = 0; v < 117; ++v) n += MarkedIn(v, left, v + 1, right) > 0 ? 1 : 0;
    return n;
  };
  const ChainDimSegment& seg = *GetDimensionSegment(h, 1);
  const auto [textV, textH] = pixel(GetSegmentTextPoint(h, 1));
  const auto [plusV, plusH] = pixel(RealPair{seg.plusPosition.x, seg.plusPosition.y});
  (void)textV;
  (void)plusV;
  ASSERT_GT(plusH, textH + 4);
  const int text = inkRows(textH + 1, plusH - 1);
  const int tolerances = inkRows(plusH + 1, std::min(plusH + 40, int(kSize)));
  ASSERT_GT(text, 6);
  // Both tolerance texts stack beside the text: together about its height.
  EXPECT_GT(tolerances, 0.7 * text);
  EXPECT_LT(tolerances, 1.4 * text);
}

TEST_F(ChainDrawingTest, ASingleSegmentWithArrowsOutsideLeavesTheGapEmpty) {
  for (std::uint8_t choice : {std::uint8_t(0), std::uint8_t(1)}) {
    SCOPED_TRACE(int(choice));
    Clear();
    Chained().settings.secondMarker = choice;
    tb::Handle& h = Row(Chained(), {60, 140});
    ElementHeader(h)->fillPattern = 0;
    Draw(h);
    WritePng(choice ? "dimensions_arrows_outside.png" : "dimensions_arrows_inside.png");
    // Between the extension lines on the line: drawn only with the arrows
    // inside.
    EXPECT_EQ(MarkedIn(119, 75, 122, 125) > 0, choice == 0);
    // Outside the extension lines: only the arrows outside reach beyond the
    // overshoot.
    EXPECT_GT(MarkedIn(116, 40, 125, 59), 0);
  }
}

TEST_F(ChainDrawingTest, TextsOfHalfAPixelOrLessAreNotDrawn) {
  // 0.00001 m on paper is well under half a pixel at the drawing's scale.
  for (float height : {0.003175f, 0.00001f}) {
    SCOPED_TRACE(height);
    Clear();
    Chained().settings.textSize = height;
    tb::Handle& h = Row(Chained(), {30, 170});
    ElementHeader(h)->fillPattern = 0;
    Draw(h);
    const int text = MarkedIn(95, 60, 117, 140);
    EXPECT_EQ(text > 0, height > 0.001f);
  }
}

TEST_F(ChainDrawingTest, TheDrawingScaleSizesHeadsAndTexts) {
  int counts[2] = {0, 0};
  int i = 0;
  const double own = doc_->layout->viewScale;
  for (double scale : {own, 2 * own}) {
    Clear();
    doc_->layout->drawingScale = scale;
    tb::Handle& h = Row(Chained(), {30, 90, 170});
    Draw(h);
    WritePng(scale == own ? "dimensions_scale_1.png" : "dimensions_scale_2.png");
    counts[i++] = MarkedIn(90, 0, 119, 200);
  }
  // Twice the scale: larger texts above the line.
  EXPECT_GT(counts[1], counts[0]);
}

}  // namespace
}  // namespace dimensions_test
