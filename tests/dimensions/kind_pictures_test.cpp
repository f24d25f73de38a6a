// Every dimension kind drawn into an offscreen picture at the drawing's own
// scale and at twice it (dimensions_kind_<name>_1.png and _2.png): each
// draws, and the kinds with texts, ticks or arrows sized on paper draw them
// larger at the larger scale.
#include <functional>
#include <string>

#include "tests/dimensions/dimension_test_support.h"

namespace dimensions_test {
namespace {

// Counts the marked pixels that one element of each kind leaves at two values of the layout's
// drawingScale. A table row pairs a tool kind with a callback that builds its element, either from
// given points or through the fixture's interactive build. The loop lends the tool the offscreen
// context, then for each scale erases the picture, sets the scale, builds, draws, counts and saves
// a picture. The two counts are compared only after the tool has its own context back.
class KindPictures : public DimensionTest {
 protected:
  RealPair W(int v, int h) const {
    const ToolPoint p = At(v, h);
    return {p.v, p.h};
  }
  // The build flag is global, so it is raised for this one call and put back to 0 before anything
  // else builds. The fixture owns the returned element.
  tb::Handle& Given(TTool& tool, const std::vector<RealPair>& points) {
    std::vector<ToolPoint> given;
    for (const RealPair& p : points) given.push_back({p.first, p.second});
    gNonInteractiveBuild = 1;
    tb::Handle h = PerformToolWithPoints(tool, std::int16_t(given.size()), given.data());
    gNonInteractiveBuild = 0;
    EXPECT_TRUE(h);
    return Own(h);
  }
};

TEST_F(KindPictures, EachKindAtTwoDrawingScales) {
  struct Case {
    const char* name;
    std::int16_t kind;
    bool grows;  // sizes on paper: more is drawn at twice the scale
    std::function<tb::Handle&(TTool&)> make;
  };
  const Case cases[] = {
      {"leader", 5, false,
       [&](TTool& t) -> tb::Handle& {
         return Given(t, {W(150, 30), W(60, 160)});
       }},
      {"chained", 20, true,
       [&](TTool& t) -> tb::Handle& {
         return Build(dynamic_cast<TMultiDimTool&>(t),
                      {W(150, 30), W(150, 90), W(120, 90), W(150, 170)}, true);
       }},
      {"baseline", 54, true,
       [&](TTool& t) -> tb::Handle& {
         return Build(dynamic_cast<TMultiDimTool&>(t),
                      {W(160, 30), W(160, 90), W(130, 90), W(160, 170)}, true);
       }},
      {"radius", 21, true,
       [&](TTool& t) -> tb::Handle& {
         return Given(t, {W(110, 60), W(110, 100), W(50, 150)});
       }},
      {"diameter", 23, true,
       [&](TTool& t) -> tb::Handle& {
         return Given(t, {W(110, 20), W(110, 100), W(50, 150)});
       }},
      {"angular", 22, true,
       [&](TTool& t) -> tb::Handle& {
         // Two lines leave the shared corner (150, 40), one along the row to 180 and one along the
         // column to 30, so the angle is a right one; (100, 100) lies between them.
         return Given(t, {W(150, 40), W(150, 180), W(150, 40), W(30, 40), W(100, 100)});
       }},
  };
  const double own = doc_->layout->viewScale;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTool& tool = *handler_->ToolOfKind(c.kind);
    TVQuickDraw* const saved = tool.drawingContext;
    tool.drawingContext = &qd_;
    int marks[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      const tb::Rect all{0, 0, kSize, kSize};
      tb::EraseRect(&all);
      // Set before the element is made, so that building and drawing both see the same scale: own
      // for i = 0, twice own for i = 1.
      doc_->layout->drawingScale = (i + 1) * own;
      tb::Handle& h = c.make(tool);
      // Leaves only the inner loop, so the tool's context is still restored below and the missing
      // count stays 0.
      if (!h) break;
      ElementHeader(h)->fillColour = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
      Draw(h);
      marks[i] = MarkedIn(0, 0, kSize, kSize);
      WritePng(std::string("dimensions_kind_") + c.name + "_" + std::to_string(i + 1) + ".png");
    }
    tool.drawingContext = saved;
    EXPECT_GT(marks[0], 40);
    if (c.grows) {
      EXPECT_GT(marks[1], marks[0]);
    }
  }
}

}  // namespace
}  // namespace dimensions_test
