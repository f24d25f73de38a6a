// The fillet and chamfer tools driven through the tool handler, each edit
// confirmed in its dialog and undone by one Undo: the worked right angle,
// a line against an arc, the three chamfer modes, a chamfer too long for
// its segment, corners of one rectangle or polyline, the refused spline,
// and a radius too large for the lines (the 30-tick beep, no arc).
#include <cmath>

#include "tests/editing/trim_test_support.h"
#include "tools2d/poly_morph.h"

namespace trim_test {
namespace {

std::vector<std::int16_t> gFilletBeeps;

class FilletChamferTest : public TrimTest {
 protected:
  void SetUp() override {
    TrimTest::SetUp();
    gFilletBeeps.clear();
    tb::SetBeepHook([](std::int16_t d) { gFilletBeeps.push_back(d); });
  }
  void TearDown() override {
    tb::SetBeepHook(nullptr);
    TrimTest::TearDown();
  }
  // World points about (-5, 5): the drawing lies in the middle of the screen
  // at about 60 pixels per unit.
  static W P(double x, double y) { return {-5 + x, 5 + y}; }
  void Clear() {
    handler_->ResetTools(0);
    for (tb::Handle h : Elements()) {
      std::int32_t index = -1;
      store_->list2D->ObjectListIndexOf(h, &index);
      tb::Handle none;
      store_->list2D->ObjectListSetAt(index, &none);
      ToolOfElement(h)->DisposeElement(&h);
    }
    store_->list2D->ObjectListCompact();
  }
  void SetChamfer(std::int32_t mode, double d1, double d2, double d3, double angle) {
    handler_->chamferKind = mode;
    handler_->chamferDistances[0] = d1;
    handler_->chamferDistances[1] = d2;
    handler_->chamferDistances[2] = d3;
    handler_->chamferAngle = angle;
  }
};

using Points = std::vector<std::pair<double, double>>;

struct FilletCase {
  const char* name;
  std::int16_t command;
  double radius;
  std::int32_t chamferMode;
  double d1, d2, d3, angle;
  std::vector<std::pair<std::int16_t, Points>> elements;
  Points clicks;
  std::vector<Points> after;  // empty: unchanged
  std::int16_t beep;          // the beep's duration; 0 none
};

TEST_F(FilletChamferTest, ConstructionsAsWorkedCasesAndOneUndoEach) {
  const double h = std::sqrt(0.5);
  const Points x5 = {{0, 0}, {5, 0}}, y5 = {{0, 0}, {0, 5}};
  const FilletCase cases[] = {
      {"the right angle with R = 1",
       kFillet,
       1,
       1,
       0,
       0,
       0,
       45,
       {{kLineKind, x5}, {kLineKind, y5}},
       {{3, 0}, {0, 3}},
       {{{1, 0}, {5, 0}}, {{0, 1}, {0, 5}}, {{0, 1}, {1, 0}}},
       0},
      {"chamfer mode 1: distance 1 at 45 degrees",
       kChamfer,
       1,
       1,
       1,
       0,
       0,
       45,
       {{kLineKind, x5}, {kLineKind, y5}},
       {{3, 0}, {0, 3}},
       {{{1, 0}, {5, 0}}, {{0, 1}, {0, 5}}, {{1, 0}, {0, 1}}},
       0},
      {"chamfer mode 2: distances 1 and 2",
       kChamfer,
       1,
       2,
       1,
       2,
       0,
       45,
       {{kLineKind, x5}, {kLineKind, y5}},
       {{3, 0}, {0, 3}},
       {{{1, 0}, {5, 0}}, {{0, 2}, {0, 5}}, {{1, 0}, {0, 2}}},
       0},
      {"chamfer mode 3: length of the root of 2 at 45 degrees",
       kChamfer,
       1,
       3,
       0,
       0,
       std::sqrt(2.0),
       45,
       {{kLineKind, x5}, {kLineKind, y5}},
       {{3, 0}, {0, 3}},
       {{{1, 0}, {5, 0}}, {{0, 1}, {0, 5}}, {{1, 0}, {0, 1}}},
       0},
      {"a first distance longer than its segment: cut at the corner only",
       kChamfer,
       1,
       2,
       6,
       1,
       0,
       45,
       {{kLineKind, x5}, {kLineKind, {{0, 1}, {0, 5}}}},
       {{3, 0}, {0, 3}},
       {{{0, 0}, {5, 0}}, {{0, 0}, {0, 5}}},
       0},
      {"a spline is refused",
       kFillet,
       1,
       1,
       0,
       0,
       0,
       45,
       {{kLineKind, x5}, {kSplineKind, {{0, 0}, {1, 3}, {0, 6}}}},
       {{3, 0}, {0.5, 1.5}},
       {},
       1},
      {"a radius too large for the lines: beep, cut at the corner, no arc",
       kFillet,
       8,
       1,
       0,
       0,
       0,
       45,
       {{kLineKind, x5}, {kLineKind, {{0, 1}, {0, 5}}}},
       {{3, 0}, {0, 3}},
       {{{0, 0}, {5, 0}}, {{0, 0}, {0, 5}}},
       kFilletAlertTicks},
  };
  for (const FilletCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetFilletRadius(c.radius);
    SetChamfer(c.chamferMode, c.d1, c.d2, c.d3, c.angle);
    for (const auto& [kind, points] : c.elements) {
      Elem e{kind, {}};
      for (auto [x, y] : points) e.points.push_back(P(x, y));
      ASSERT_TRUE(Add(e));
    }
    const auto before = Snapshot();
    std::vector<Click> clicks;
    for (auto [x, y] : c.clicks) clicks.push_back({P(x, y)});
    gFilletBeeps.clear();
    Run(c.command, clicks, c.after.empty() ? false : true);
    if (c.beep) {
      ASSERT_EQ(gFilletBeeps.size(), 1u);
      EXPECT_EQ(gFilletBeeps[0], c.beep);
    } else {
      EXPECT_TRUE(gFilletBeeps.empty());
    }
    if (c.after.empty()) {
      ExpectSame(Snapshot(), before, 0);
      handler_->ResetTools(0);
    } else {
      std::vector<std::vector<W>> want;
      for (const Points& points : c.after) {
        want.emplace_back();
        for (auto [x, y] : points) want.back().push_back(P(x, y));
      }
      ExpectSame(Snapshot(), want);
      if (c.command == kFillet && c.after.size() == 3) {
        // The arc's middle lies at (1 - root of 1/2, 1 - root of 1/2).
        const ArcElementRecord& a = *CircularArcRecord(Elements()[2]);
        EXPECT_NEAR(a.third.first, P(1 - h, 1 - h).x, 1e-9);
        EXPECT_NEAR(a.third.second, P(1 - h, 1 - h).y, 1e-9);
      }
      doc_->UndoLastCommand();
      ExpectSame(Snapshot(), before, 0);
    }
    Clear();
  }
}

TEST_F(FilletChamferTest, FilletOfALineAndAnArcIsTangentToBoth) {
  // An arc of the circle about (6, 0) of radius 2 through (4, 0), crossing
  // the line y = 0 there; the left part of the line and the upper part of
  // the arc are kept.
  const double r3 = std::sqrt(3.0);
  ASSERT_TRUE(Add({kLineKind, {P(0, 0), P(10, 0)}}));
  ASSERT_TRUE(Add({kArcKind, {P(5, -r3), P(5, r3), P(4, 0)}}));
  const auto before = Snapshot();
  SetFilletRadius(0.5);
  Run(kFillet, {{P(1, 0)}, {P(6 - r3, 1)}}, true);
  EXPECT_TRUE(gFilletBeeps.empty());
  // The fillet circle touches y = 0 from above and the circle from outside.
  const double cx = 6 - std::sqrt(2.5 * 2.5 - 0.25);
  const W tl = P(cx, 0);
  const W te = P(6 + 2 * (cx - 6) / 2.5, 2 * 0.5 / 2.5);
  const auto after = Snapshot();
  ASSERT_EQ(after.size(), 3u);
  ExpectSame({after[0]}, {{P(0, 0), tl}});
  ExpectSame({after[1]}, {{te, P(5, r3)}});
  ExpectSame({after[2]}, {{tl, te}});
  doc_->UndoLastCommand();
  ExpectSame(Snapshot(), before, 0);
}

TEST_F(FilletChamferTest, FilletOfTwoCrossingArcsTouchesBothCircles) {
  // Arcs of the circles about (0, 0) and (3, 0), radius 2, crossing at
  // (1.5, h); the fillet arc of radius 0.5 touches both circles.
  const double h = std::sqrt(4 - 2.25);
  ASSERT_TRUE(Add({kArcKind, {P(0, 2), P(2, 0), P(std::sqrt(2.0), std::sqrt(2.0))}}));
  ASSERT_TRUE(Add({kArcKind, {P(1, 0), P(3, 2), P(3 - std::sqrt(2.0), std::sqrt(2.0))}}));
  const auto before = Snapshot();
  SetFilletRadius(0.5);
  Run(kFillet,
      {{P(2 * std::cos(1.2), 2 * std::sin(1.2))}, {P(3 - 2 * std::cos(1.2), 2 * std::sin(1.2))}},
      true);
  EXPECT_TRUE(gFilletBeeps.empty());
  const auto elements = Elements();
  ASSERT_EQ(elements.size(), 3u);
  const ArcElementRecord a = *CircularArcRecord(elements[2]);
  const W c{0.5 * (a.circleMinX + a.circleMaxX), 0.5 * (a.circleMinY + a.circleMaxY)};
  EXPECT_NEAR(0.5 * (a.circleMaxX - a.circleMinX), 0.5, 1e-9);
  for (W centre : {P(0, 0), P(3, 0)}) {
    const double d = std::hypot(c.x - centre.x, c.y - centre.y);
    EXPECT_TRUE(std::fabs(d - 2.5) < 1e-6 || std::fabs(d - 1.5) < 1e-6) << d;
  }
  // The fillet lies near the crossing it replaces.
  EXPECT_LT(std::hypot(c.x - P(1.5, h).x, c.y - P(1.5, h).y), 1.5);
  doc_->UndoLastCommand();
  ExpectSame(Snapshot(), before, 0);
}

TEST_F(FilletChamferTest, TwoSidesOfARectangleGetOneCorner) {
  struct Case {
    const char* name;
    std::int16_t command;
    std::int16_t type;  // the corner's type
  };
  const Case cases[] = {{"rounded", kFillet, 1}, {"chamfered", kChamfer, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFilletRadius(0.5);
    SetChamfer(2, 0.5, 1, 0, 45);
    ASSERT_TRUE(Add({kRectangleKind, {P(0, 0), P(4, 3)}}));
    const auto before = Snapshot();
    // The sides along y = 0 and x = 0 meet at (0, 0).
    Run(c.command, {{P(2, 0)}, {P(0, 1.5)}}, true);
    EXPECT_TRUE(gFilletBeeps.empty());
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 1u);
    tb::Handle shaped = elements[0];
    ASSERT_TRUE(ToolOfElement(shaped)->IsPolyMorph());
    const std::int16_t n = ElementHeader(shaped)->pointCount;
    int shapedCorners = 0;
    for (std::int16_t i = 1; i <= n; ++i) {
      const PolyMorphCornerRecord& corner = *PolyMorphCorner(shaped, i);
      if (corner.type == 0) continue;
      ++shapedCorners;
      EXPECT_EQ(corner.type, c.type);
      EXPECT_NEAR(ElementVertex(shaped, i)->first, P(0, 0).x, 1e-12);
      EXPECT_NEAR(ElementVertex(shaped, i)->second, P(0, 0).y, 1e-12);
    }
    EXPECT_GE(shapedCorners, 1);
    doc_->UndoLastCommand();
    ExpectSame(Snapshot(), before, 0);
    EXPECT_TRUE(ToolOfElement(Elements()[0])->IsRectangle());
    Clear();
  }
}

TEST_F(FilletChamferTest, NeighbouringSegmentsOfAnOpenPolylineKeepItsShape) {
  SetFilletRadius(0.5);
  ASSERT_TRUE(Add({kLineKind, {P(0, 8), P(1, 8)}}));
  ASSERT_TRUE(Add({kPolylineKind, {P(0, 0), P(4, 0), P(4, 4), P(1, 5)}}));
  const auto before = Snapshot();
  Run(kFillet, {{P(2, 0)}, {P(4, 2)}}, true);
  EXPECT_TRUE(gFilletBeeps.empty());
  const auto elements = Elements();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(ElementHeader(elements[1])->pointCount, 4) << "re-added last, unchanged in shape";
  ExpectSame({PointsOf(elements[1])}, {before[1]}, 0);
  EXPECT_EQ(ElementVertex(elements[1], 2)->flag, 1);
  doc_->UndoLastCommand();

  ExpectSame(Snapshot(), before, 0);
}

}  // namespace
}  // namespace trim_test
