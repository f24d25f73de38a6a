// Line heads at the ends of drawn arcs of both kinds: each head's tip sits
// at its own end of the arc (the start head at the start angle's point, the
// end head at the end angle's point) and points away from the arc along its
// tangent, whichever way the arc turns on the screen; the polyline the arc
// converts to carries its heads the same way. The pictures are written into
// the build folder (tools2d_arc_heads_*.png).
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/layout.h"
#include "tests/tools2d/arc_test_support.h"
#include "tests/tools2d/offscreen_scene.h"

namespace tools2d_test {
namespace {

struct PixelVH {
  double v, h;
};

class ArcHeadsTest : public OffscreenDrawingTest<CircularArcTest> {
 protected:
  // Heads 8 pixels wide and 10 long: the solid arrow is 20 pixels from tip
  // to base and 16 across its base, wide enough to tell from the arc.
  void SetUp() override {
    CircularArcTest::SetUp();
    OpenScene({{2, 18, 19}, 3, 8, 10, true});
  }
  void TearDown() override {
    DrawnElementsLog().clear();
    CloseScene();
    CircularArcTest::TearDown();
  }
  void Clear() {
    const tb::Rect r{0, 0, kSize, kSize};
    tb::EraseRect(&r);
  }
  ToolPoint World(double v, double h) const {
    RealPair p{v, h};
    handler_->layout->LayOutScreenToWorldF(p);
    return {p.first, p.second};
  }
  PixelVH Screen(const ToolPoint& w) const {
    const RealPair p = handler_->layout->LayOutWorldToScreenPointF({w.v, w.h});
    return {p.first, p.second};
  }
  bool MarkedAt(const PixelVH& p) const {
    return Marked(int(std::lround(p.v)), int(std::lround(p.h)));
  }

  // An end of the arc on the screen: its tip and the unit vector that
  // leaves the arc there along the tangent.
  struct End {
    PixelVH tip, out;
  };
  End EndOf(tb::Handle arc, bool start) const {
    const ArcElementRecord& a = *CircularArcRecord(arc);
    const ToolPoint c{(a.circleMinX + a.circleMaxX) / 2, (a.circleMinY + a.circleMaxY) / 2};
    const double r = (a.circleMaxY - a.circleMinY) / 2;
    // The arc runs through increasing angles from start to end: half a
    // degree inside it lies a point whose chord to the end is the tangent.
    const double at = start ? a.startAngle : a.endAngle;
    const double inside = start ? at + 0.5 : at - 0.5;
    const PixelVH tip = Screen(OnCircle(c, r, at)), in = Screen(OnCircle(c, r, inside));
    const double dv = tip.v - in.v, dh = tip.h - in.h, len = std::hypot(dv, dh);
    return {tip, {dv / len, dh / len}};
  }

  // A solid arrow at the end: its inside is filled on both sides of the
  // axis 15 pixels into the arc (6 pixels either side there, the arc itself
  // at most 2 away) and nothing is drawn beyond the tip. Without a head
  // only the arc is there.
  void ExpectHead(const End& e, bool head, const char* which) {
    SCOPED_TRACE(which);
    const PixelVH n{-e.out.h, e.out.v};  // across the tangent
    auto at = [&](double along, double across) {
      return PixelVH{e.tip.v + along * e.out.v + across * n.v,
                     e.tip.h + along * e.out.h + across * n.h};
    };
    EXPECT_EQ(MarkedAt(at(-15, 4)), head);
    EXPECT_EQ(MarkedAt(at(-15, -4)), head);
    for (double beyond : {4.0, 8.0, 12.0, 16.0}) {
      EXPECT_FALSE(MarkedAt(at(beyond, 0))) << beyond << " beyond the tip";
      EXPECT_FALSE(MarkedAt(at(beyond, 4))) << beyond << " beyond the tip";
      EXPECT_FALSE(MarkedAt(at(beyond, -4))) << beyond << " beyond the tip";
    }
  }
};

TEST_F(ArcHeadsTest, EachHeadSitsAtItsOwnEndAndPointsAwayFromTheArc) {
  struct Case {
    const char* name;
    std::int16_t kind;
    // Screen angles, clockwise from 3 o'clock, of points on the circle
    // about the pixel (100, 100) of radius 70: the two ends and the point
    // between them, or (by centre, whose first point is that centre) the
    // start and the end direction.
    std::vector<double> angles;
    std::uint8_t direction;
  };
  const Case cases[] = {
      // Three points: the ends at 3 and 6 o'clock, the third between them
      // (a quarter) or over the top (three quarters).
      {"three_points_quarter", 18, {0, 90, 45}, 0},
      {"three_points_rest", 18, {0, 90, 225}, 0},
      // By centre: the start at 9 o'clock, the end direction 12 o'clock;
      // the direction byte picks the quarter or the rest.
      {"centre_direction0", 19, {180, 270}, 0},
      {"centre_direction1", 19, {180, 270}, 1},
  };
  auto onCircle = [&](double degrees) {
    const double t = degrees * std::numbers::pi / 180;
    return World(100 + 70 * std::sin(t), 100 + 70 * std::cos(t));
  };
  // The x axis up the screen (the drawing's own) and down it: the context
  // walks the arc one way on the screen, then the other.
  TLayOut& layout = *handler_->layout;
  const std::int16_t keptSign = layout.firstAxisSign;
  for (std::int16_t sign : {std::int16_t(-1), std::int16_t(1)}) {
    layout.firstAxisSign = sign;
    for (const Case& c : cases) {
      T3PtsArcTool& tool = c.kind == 18 ? Arc3() : ArcC();
      std::vector<ToolPoint> p;
      if (c.kind == 19) p.push_back(World(100, 100));
      for (double a : c.angles) p.push_back(onCircle(a));
      for (bool startHead : {true, false}) {
        const std::string name =
            std::string(c.name) + (startHead ? "_start" : "_end") + (sign < 0 ? "" : "_flipped");
        SCOPED_TRACE(name);
        tb::Handle& arc = MakeArc(tool, p[0], p[1], p[2], 0, c.direction);
        ElementHeader(arc)->pen =
            PenRecord{1, 1, 0, std::int16_t(startHead ? 1 : 0), std::int16_t(startHead ? 0 : 1)};
        const End start = EndOf(arc, true), end = EndOf(arc, false);
        Clear();
        Draw(arc);
        WritePng("tools2d_arc_heads_" + name + ".png");
        ExpectHead(start, startHead, "arc, start");
        ExpectHead(end, !startHead, "arc, end");
        // The polyline of the arc: its first point is the start.
        tool.ConvertToPolyline(&arc);
        ASSERT_EQ(ToolOfElement(arc)->kind, 2);
        Clear();
        Draw(arc);
        ExpectHead(start, startHead, "polyline, start");
        ExpectHead(end, !startHead, "polyline, end");
      }
    }
  }
  layout.firstAxisSign = keptSign;
}

}  // namespace
}  // namespace tools2d_test
