// Poly-morphs and polylines on the screen: rounded and chamfered corners
// filled and open, and the line heads a polyline hands out as elements.
#include <cmath>
#include <vector>

// clang-format off
#include "tests/tools2d/tools2d_test_support.h"
#include "tests/tools2d/offscreen_scene.h"
// clang-format on
#include "tools2d/poly_morph.h"

namespace tools2d_test {
namespace {

class PolyMorphDrawingTest : public OffscreenDrawingTest<Tools2DTest> {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    OpenScene({{2, 36}, 3, 6, 10, true});
  }
  void TearDown() override {
    CloseScene();
    Tools2DTest::TearDown();
  }
  TPolyMorfa& Morph() { return *dynamic_cast<TPolyMorfa*>(handler_->ToolOfKind(36)); }
  // A square of pixels (top, left, bottom, right), closed, with a fillet of
  // the radius (in pixels) at the top left and a chamfer at the bottom right.
  tb::Handle& Shape(int top, int left, int bottom, int right, double radiusPixels) {
    const Figure square{At(top, left), At(top, right), At(bottom, right), At(bottom, left),
                        At(top, left)};
    tb::Handle& h = MakePolyline({square});
    const double scale = std::fabs(At(0, 0).h - At(0, 1).h);
    Mark(h, {1, 5});
    SetPolyMorphCorners(h, 1, radiusPixels * scale, 0, Morph());
    Mark(h, {3});
    SetPolyMorphCorners(h, 3, 20 * scale, 20 * scale, Morph());
    Mark(h, {});
    Morph().ComputeElementBounds(h);
    return h;
  }
  static void Mark(tb::Handle h, std::initializer_list<int> marked) {
    for (std::int16_t i = 1; i <= ElementHeader(h)->pointCount; ++i) ElementVertex(h, i)->flag = 0;
    for (int i : marked) ElementVertex(h, static_cast<std::int16_t>(i))->flag = 1;
  }
};

TEST_F(PolyMorphDrawingTest, RoundedAndChamferedCornersFilledAndOpen) {
  tb::Handle& open = Shape(20, 20, 90, 180, 30);
  tb::Handle& filled = Shape(110, 20, 180, 180, 30);
  ElementHeader(filled)->fillPattern = 1;
  ElementHeader(filled)->fillColour = {0x8000, 0x8000, 0x8000};
  Draw(open);
  Draw(filled);
  WritePng("tools2d_poly_morph_corners.png");
  // The rounded corner leaves its vertex and the middle of its arc is drawn;
  // the chamfer cuts its corner off.
  for (int top : {20, 110}) {
    SCOPED_TRACE(top);
    const int bottom = top + 70;
    EXPECT_EQ(MarkedIn(top - 1, 19, top + 3, 23), 0) << "the rounded corner's vertex";
    const int m = static_cast<int>(30 - 30 / std::sqrt(2.0));
    EXPECT_GT(MarkedIn(top + m - 2, 20 + m - 2, top + m + 3, 20 + m + 3), 0) << "the arc";
    EXPECT_EQ(MarkedIn(bottom - 3, 177, bottom + 2, 182), 0) << "the chamfered vertex";
    EXPECT_GT(MarkedIn(bottom - 12, 168, bottom - 7, 173), 0) << "the chamfer";
    EXPECT_GT(MarkedIn(top - 1, 100, top + 2, 102), 0) << "a straight side";
  }
  // Only the filled one is filled.
  EXPECT_EQ(MarkedIn(50, 90, 60, 110), 0);
  EXPECT_EQ(MarkedIn(140, 90, 150, 110), 200);
}

TEST_F(PolyMorphDrawingTest, OnlyAnOpenSingleFigureHandsOutItsHeads) {
  struct Case {
    const char* what;
    std::vector<Figure> figures;
    std::int16_t start, end;
    bool first, second;
  };
  const Figure open{{0, 0}, {0, 5}, {5, 5}};
  const Case cases[] = {
      {"open, both heads", {open}, 1, 2, true, true},
      {"open, end head", {open}, 0, 2, false, true},
      {"closed", {{{0, 0}, {0, 5}, {5, 5}, {0, 0}}}, 1, 2, false, false},
      {"two figures", {open, {{9, 9}, {9, 10}}}, 1, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& h = c.figures.size() == 1 ? MakePolyline({c.figures[0]})
                                          : MakePolyline({c.figures[0], c.figures[1]});
    ElementHeader(h)->pen.startHead = c.start;
    ElementHeader(h)->pen.endHead = c.end;
    ElementHeader(h)->penColour = {7, 8, 9};
    tb::Handle first = tb::NewHandle(1), second = tb::NewHandle(1);
    Own(first), Own(second);
    Polyline().GetDerivedElements(h, &first, &second);
    EXPECT_EQ(bool(first), c.first);
    EXPECT_EQ(bool(second), c.second);
    if (first) {
      Own(first);
      // The head's tip is vertex 1; its body lies towards vertex 2.
      const std::vector<ToolPoint> v = Vertices(first);
      ASSERT_FALSE(v.empty());
      EXPECT_NEAR(v.front().v, 0, 1e-9);
      EXPECT_NEAR(v.front().h, 0, 1e-9);
      EXPECT_EQ(ElementHeader(first)->penColour, (tb::RGBColor{7, 8, 9}));
    }
    if (second) {
      Own(second);
      const std::vector<ToolPoint> v = Vertices(second);
      ASSERT_FALSE(v.empty());
      EXPECT_NEAR(v.front().v, 5, 1e-9);
      EXPECT_NEAR(v.front().h, 5, 1e-9);
    }
  }
}

}  // namespace
}  // namespace tools2d_test
