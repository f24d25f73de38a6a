// Circles and ovals of the four kinds: built from clicks (bounds, measures,
// the three-point fallback), the polyline form, the hit band, the eight
// nearest points, transforms that keep the kind or make an ellipse, cutting
// open into arcs, and intersections with segments, arcs and curves.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/preferences.h"
#include "document/element_edits.h"
#include "tests/common/angles.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/circle_tools.h"
#include "tools2d/unit_helpers.h"

namespace tools2d_test {
namespace {

class CircleTest : public Tools2DTest {
 protected:
  TCircle1Tool& Circle(std::int16_t kind) {
    return *dynamic_cast<TCircle1Tool*>(handler_->ToolOfKind(kind));
  }
  // An element of the kind from its defining points, in no list.
  tb::Handle& MakeCircle(std::int16_t kind, std::vector<ToolPoint> points) {
    TCircle1Tool& tool = Circle(kind);
    const auto n = std::int16_t(points.size());
    tb::OwnedHandle h(tb::NewHandleClear(tool.ElementHandleSize(n)));
    tool.InitElementStyle(h.get());
    ElementHeader(h.get())->pointCount = n;
    for (std::int16_t i = 1; i <= n; ++i) {
      ElementVertex(h.get(), i)->first = points[std::size_t(i - 1)].v;
      ElementVertex(h.get(), i)->second = points[std::size_t(i - 1)].h;
    }
    tool.ComputeElementBounds(h.get());
    return Own(h.release());
  }
  // The same circle of centre (0, 0) and radius r in each kind.
  tb::Handle& MakeCentredCircle(std::int16_t kind, double r) {
    switch (kind) {
      case 13:
        return MakeCircle(13, {{-r, -r}, {r, r}});
      case 14:
        return MakeCircle(14, {{0, 0}, {r, r}});
      case 15:
        return MakeCircle(15, {{0, 0}, {r, 0}});
      default:
        return MakeCircle(16, {{-r, 0}, {r, 0}, {0, r}});
    }
  }
};

TEST_F(CircleTest, ClicksGiveBoundsMeasuresAndThePolylineForm) {
  struct Case {
    const char* what;
    std::int16_t kind;
    std::vector<ToolPoint> clicks;
    RealRect bounds;
    double area, perimeter;
    std::vector<ToolPoint> stored;  // the points as the element keeps them
  };
  const Case cases[] = {
      {"corners", 13, {{0, 0}, {4, 2}}, {0, 0, 4, 2}, 2 * kPi, 3 * kPi, {{0, 0}, {4, 2}}},
      {"centre and corner",
       14,
       {{1, 1}, {3, 2}},
       {-1, 0, 3, 2},
       2 * kPi,
       3 * kPi,
       {{1, 1}, {3, 2}}},
      {"centre and point",
       15,
       {{1, 1}, {4, 5}},
       {-4, -4, 6, 6},
       25 * kPi,
       10 * kPi,
       {{1, 1}, {4, 5}}},
      {"three points",
       16,
       {{0, 0}, {2, 0}, {1, 1}},
       {0, -1, 2, 1},
       kPi,
       2 * kPi,
       {{0, 0}, {2, 0}, {1, 1}}},
      {"three collinear points",
       16,
       {{0, 0}, {2, 0}, {4, 0}},
       {0, -1, 2, 1},
       kPi,
       2 * kPi,
       {{0, 0}, {2, 0}, {2, 0}}},
      {"third point on the second",
       16,
       {{0, 0}, {2, 0}, {2, 0}},
       {0, -1, 2, 1},
       kPi,
       2 * kPi,
       {{0, 0}, {2, 0}, {2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCircle1Tool& tool = Circle(c.kind);
    tb::Handle h = tool.AddElementFromPoints(c.clicks.data(), std::int16_t(c.clicks.size()), true,
                                             tb::Str31("c"));
    ASSERT_TRUE(h);
    EXPECT_EQ(tb::GetHandleSize(h), c.kind == 16 ? 164 : 146);
    EXPECT_EQ(Vertices(h), c.stored);
    const RealRect b = ElementBounds(*ElementHeader(h));
    EXPECT_NEAR(b.minFirst, c.bounds.minFirst, 1e-12);
    EXPECT_NEAR(b.minSecond, c.bounds.minSecond, 1e-12);
    EXPECT_NEAR(b.maxFirst, c.bounds.maxFirst, 1e-12);
    EXPECT_NEAR(b.maxSecond, c.bounds.maxSecond, 1e-12);
    double perimeter = -1, area = -1, third = -1;
    tool.MeasureElement(h, false, perimeter, false, area, third);  // whatever is asked
    EXPECT_NEAR(area, c.area, 1e-9);
    EXPECT_NEAR(perimeter, c.perimeter, 1e-9);
    EXPECT_EQ(third, 0.0);

    // The polyline form: 36 points from the point of largest y towards
    // larger x, then the first again.
    tb::Handle& copy = Own(tb::kNoHandle);
    copy = h;
    tool.DuplicateElement(&copy);
    ASSERT_NE(copy, h);
    tool.ConvertToPolyline(&copy);
    ASSERT_TRUE(copy);
    ASSERT_EQ(ToolOfElement(copy), &Polyline());
    const std::vector<ToolPoint> v = Vertices(copy);
    ASSERT_EQ(v.size(), 37u);
    const double cx = (c.bounds.minFirst + c.bounds.maxFirst) / 2;
    const double cy = (c.bounds.minSecond + c.bounds.maxSecond) / 2;
    const double a = (c.bounds.maxFirst - c.bounds.minFirst) / 2;
    const double bb = (c.bounds.maxSecond - c.bounds.minSecond) / 2;
    EXPECT_NEAR(v[0].v, cx, 1e-12);
    EXPECT_NEAR(v[0].h, cy + bb, 1e-12);
    EXPECT_NEAR(v[9].v, cx + a, 1e-12);  // a quarter turn on
    EXPECT_NEAR(v[9].h, cy, 1e-12);
    EXPECT_EQ(v[36], v[0]);
    EXPECT_EQ(Figures(copy), (std::vector<FigureEntry>{{1, 37}}));
  }
}

TEST_F(CircleTest, HitBandFilledAndOpenAtTheSameDistancesInEveryKind) {
  struct Case {
    const char* where;
    double v, h;
    bool openHit, filledHit;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {"3 units from the centre", 3, 0, false, true},
      {"11.5 units out", 0, 11.5, true, false},
      {"11.5 units out, diagonal", 11.5 * s, -11.5 * s, true, false},
      {"12.5 units out", -12.5, 0, false, false},
      {"on the curve", 10 * s, 10 * s, true, true},
      {"at the centre", 0, 0, false, true},
  };
  for (std::int16_t kind : {13, 14, 15, 16}) {
    tb::Handle& h = MakeCentredCircle(kind, 10);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << kind << " " << c.where);
      for (bool filled : {false, true}) {
        ElementHeader(h)->fillPattern = filled ? 1 : 0;
        PickRecord r = PickAt(c.v, c.h, 1);
        const bool hit = Circle(kind).HitTest(h, r);
        EXPECT_EQ(hit, filled ? c.filledHit : c.openHit) << filled;
        if (!hit) {
          EXPECT_EQ(r.hitFlag, 0);
          continue;
        }
        EXPECT_EQ(r.hitFlag, 2);
        EXPECT_EQ(r.hitGeometry, 13);
        const double g[6] = {0, 0, 0, 10, 10, 0};  // C, (0, b), (a, 0)
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(r.geometry[i], g[i], 1e-12) << i;
        EXPECT_TRUE(std::isfinite(r.geometry[8]));
      }
    }
  }
}

// An element lies in a circle (as the element report's overlap column asks)
// when its centre lies within the curve: a point in a corner of the
// circle's bounds but outside the curve is not in it.
TEST_F(CircleTest, AnElementLiesInACircleOnlyWhenItsCentreIsWithinTheCurve) {
  struct Case {
    const char* where;
    double v, h;
    bool inside;
  };
  const Case cases[] = {
      {"at the centre", 0, 0, true},
      {"near the curve, inside", 6, -6, true},
      {"in a corner of the bounds", 8, 8, false},
      {"beyond the bounds", 12, 0, false},
  };
  for (std::int16_t kind : {13, 14, 15, 16}) {
    tb::Handle& room = MakeCentredCircle(kind, 10);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << kind << " " << c.where);
      tb::Handle& small = MakeCircle(15, {{c.v, c.h}, {c.v + 0.5, c.h}});
      EXPECT_EQ(ElementsOverlap(small, room), c.inside);
      EXPECT_EQ(ElementHeader(room)->fillPattern, 0);  // put back
    }
  }
}

TEST_F(CircleTest, OpenCurveIsHitAtItsCentreOnlyWhenItLiesWithinTwicePickDistance) {
  struct Case {
    std::vector<ToolPoint> corners;
    bool hit;
  };
  const Case cases[] = {
      {{{-1.5, -1.5}, {1.5, 1.5}}, true},
      {{{-2, -1}, {2, 1}}, true},
      {{{-2.5, -1}, {2.5, 1}}, false},
      {{{0, -3}, {0, 3}}, false},  // flat: one half axis 0, the other too long
      {{{0, 0}, {0, 0}}, true},    // a point
  };
  for (const Case& c : cases) {
    tb::Handle& h = MakeCircle(13, c.corners);
    PickRecord r = PickAt(0, 0, 1);
    EXPECT_EQ(Circle(13).HitTest(h, r), c.hit) << c.corners[1].v << "," << c.corners[1].h;
  }
  // A flat oval picked along its own line: the ray meets it at its end.
  tb::Handle& flat = MakeCircle(13, {{-5, 0}, {5, 0}});
  PickRecord near = PickAt(5.5, 0, 1);
  EXPECT_TRUE(Circle(13).HitTest(flat, near));
  PickRecord far = PickAt(8, 0, 1);
  EXPECT_FALSE(Circle(13).HitTest(flat, far));
}

TEST_F(CircleTest, NearestOfTheEightPointsFromTheTop) {
  tb::Handle& h = MakeCircle(13, {{0, 0}, {4, 2}});  // C (2, 1), a 2, b 1
  const double s = std::sqrt(0.5);
  const ToolPoint eight[8] = {{2, 2}, {2 + 2 * s, 1 + s}, {4, 1}, {2 + 2 * s, 1 - s},
                              {2, 0}, {2 - 2 * s, 1 - s}, {0, 1}, {2 - 2 * s, 1 + s}};
  for (const ToolPoint& p : eight) {
    const double near[2] = {p.v + 0.01, p.h - 0.01};
    double best = 1e9, out[2] = {-1, -1};
    EXPECT_TRUE(Circle(13).NearestVertex(h, near, &best, out));
    EXPECT_NEAR(out[0], p.v, 1e-12);
    EXPECT_NEAR(out[1], p.h, 1e-12);
    EXPECT_NEAR(best, std::hypot(0.01, 0.01), 1e-9);
  }
  // From the centre the top and bottom points are equally far (exactly):
  // only a strictly closer point replaces the first.
  const double centre[2] = {2, 1};
  double best = 1e9, out[2] = {-1, -1};
  EXPECT_TRUE(Circle(13).NearestVertex(h, centre, &best, out));
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(best, 1);
  // Nothing closer than the best so far.
  best = 0.5;
  out[0] = out[1] = -1;
  EXPECT_FALSE(Circle(13).NearestVertex(h, centre, &best, out));
  EXPECT_EQ(out[0], -1);
}

// Snapping to a circle or an oval finds the nearest point of the curve
// (or the centre), not the stored points: the corners of kind 13 are no
// answer, and a point far from everything leaves the best point alone.
TEST_F(CircleTest, SnappingFindsTheNearestPointOfTheCurve) {
  struct Case {
    const char* what;
    std::int16_t kind;
    std::vector<ToolPoint> points;
    ToolPoint at;
    double tolerance;
    bool found;
    ToolPoint best;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {"circle, off the curve", 15, {{0, 0}, {10, 0}}, {11 * s, 11 * s}, 2, true, {10 * s, 10 * s}},
      {"circle, inside", 16, {{-10, 0}, {10, 0}, {0, 10}}, {0, -9}, 2, true, {0, -10}},
      {"oval, beside an axis end", 13, {{0, 0}, {4, 2}}, {4.5, 1}, 1, true, {4, 1}},
      {"oval, at the centre", 14, {{2, 1}, {4, 2}}, {2.1, 1}, 1, true, {2, 1}},
      {"kind 13's corner is not drawn", 13, {{0, 0}, {4, 2}}, {4.1, 2.1}, 0.2, false, {}},
      {"too far", 15, {{0, 0}, {10, 0}}, {13, 0}, 2, false, {}},
      {"flat oval: its line", 13, {{0, 0}, {4, 0}}, {3, 0.5}, 1, true, {3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSnap(Circle(c.kind), MakeCircle(c.kind, c.points), c.at, c.tolerance, c.found, c.best);
  }
  // On an oval the nearest point is the foot of the curve's normal, not
  // the point on the ray from the centre; on a circle drawn by its corners,
  // whose sides differ in the last shown place, it is found as well.
  struct OvalCase {
    const char* what;
    ToolPoint corner1, corner2, at;
    double reach;
  };
  const OvalCase ovals[] = {
      {"oval", {-4, -2}, {4, 2}, {3, 2}, 5},
      // A circle as the program draws it by its corners with the grid off:
      // the two sides, 3.386675 long, differ by a rounding in the last
      // shown place; the point lies 6 pixels off the curve.
      {"circle by corners, sides a hair apart",
       {-1.286936713335, -1.5748031},
       {2.099738313335, 1.811869386665},
       {-0.8636017, 1.3885360666667},
       0.2032},
  };
  for (const OvalCase& c : ovals) {
    SCOPED_TRACE(c.what);
    tb::Handle& oval = MakeCircle(13, {c.corner1, c.corner2});
    const double at[2] = {c.at.v, c.at.h};
    double tolerance = c.reach, best[2];
    ASSERT_TRUE(Circle(13).ProjectPointOnElement(oval, at, &tolerance, best));
    const double cx = (c.corner1.v + c.corner2.v) / 2, cy = (c.corner1.h + c.corner2.h) / 2;
    const double a = std::fabs(c.corner2.v - c.corner1.v) / 2;
    const double b = std::fabs(c.corner2.h - c.corner1.h) / 2;
    const double x = (best[0] - cx) / a, y = (best[1] - cy) / b;
    EXPECT_NEAR(x * x + y * y, 1, 1e-9);
    for (double t = 0; t < 2 * kPi; t += 0.001)
      ASSERT_LE(tolerance,
                std::hypot(cx + a * std::cos(t) - at[0], cy + b * std::sin(t) - at[1]) + 1e-9)
          << t;
  }
}

TransformRecord Linear(double m1, double m2, double m3, double m4) {
  TransformRecord r;
  TransformRecordInit(r);
  r.code = 3;
  r.m1 = m1;
  r.m2 = m2;
  r.m3 = m3;
  r.m4 = m4;
  return r;
}

TransformRecord Rotation(double degrees) {
  const double a = degrees * kPi / 180;
  return Linear(std::sin(a), std::cos(a), std::cos(a), -std::sin(a));
}

TEST_F(CircleTest, TransformsKeepACircleOrMakeAnEllipse) {
  struct Case {
    const char* what;
    std::int16_t kind;
    TransformRecord map;
    std::int16_t kindAfter;
    std::vector<ToolPoint> pointsAfter;  // for an ellipse: C, C + first axis, C + second axis
    RealRect boundsAfter;                // for a kept kind
  };
  const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
  const Case cases[] = {
      {"uniform scale", 15, Linear(0, 2, 2, 0), 15, {}, {-6, -6, 6, 6}},
      {"x times 2", 15, Linear(0, 1, 2, 0), 56, {{0, 0}, {0, 3}, {6, 0}}, {}},
      {"x times 2, three points", 16, Linear(0, 1, 2, 0), 56, {{0, 0}, {0, 3}, {6, 0}}, {}},
      {"30 degrees, circle", 15, Rotation(30), 15, {}, {-3, -3, 3, 3}},
      {"30 degrees, three points", 16, Rotation(30), 16, {}, {-3, -3, 3, 3}},
      {"30 degrees, oval",
       13,
       Rotation(30),
       56,
       // C stays; (0, b) = (0, 3) and (a, 0) = (3, 0) turn by 30 degrees.
       {{0, 0}, {3 * -s30, 3 * c30}, {3 * c30, 3 * s30}},
       {}},
      {"mirror, oval", 13, Linear(0, 1, -1, 0), 13, {}, {-3, -3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& h = MakeCentredCircle(c.kind, 3);
    SetSelectedAll(h);
    TransformRecord map = c.map;
    int calls = 0;
    ToolOfElement(h)->ApplyTransform(
        &h, map, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls);
    ASSERT_TRUE(h);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ToolOfElement(h)->kind, c.kindAfter);
    if (c.kindAfter == 56) {
      const std::vector<ToolPoint> v = Vertices(h);
      ASSERT_EQ(v.size(), 3u);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(v[i].v, c.pointsAfter[i].v, 1e-12) << i;
        EXPECT_NEAR(v[i].h, c.pointsAfter[i].h, 1e-12) << i;
      }
    } else {
      const RealRect b = ElementBounds(*ElementHeader(h));
      EXPECT_NEAR(b.minFirst, c.boundsAfter.minFirst, 1e-12);
      EXPECT_NEAR(b.minSecond, c.boundsAfter.minSecond, 1e-12);
      EXPECT_NEAR(b.maxFirst, c.boundsAfter.maxFirst, 1e-12);
      EXPECT_NEAR(b.maxSecond, c.boundsAfter.maxSecond, 1e-12);
    }
  }
}

TEST_F(CircleTest, MovingThreePointCircleShiftsOrRebuilds) {
  tb::Handle& h = MakeCircle(16, {{0, 0}, {2, 0}, {1, 1}});
  SetSelectedAll(h);
  TransformRecord move;
  TransformRecordInit(move);
  move.code = 1;
  move.v = 0.1;
  move.h = 0.7;
  EXPECT_TRUE(Circle(16).ApplyTransform(&h, move, nullptr, nullptr));
  // Exactly the displacement, with no recomputation in between.
  const RealRect b = ElementBounds(*ElementHeader(h));
  EXPECT_EQ(b, (RealRect{0.0 + 0.1, -1.0 + 0.7, 2.0 + 0.1, 1.0 + 0.7}));
  // One point moved: the circle through the new points.
  tb::Handle& one = MakeCircle(16, {{0, 0}, {2, 0}, {1, 1}});
  ElementVertex(one, 3)->flag = 1;
  move.v = 0;
  move.h = -2;  // (1, 1) to (1, -1): the same circle's lower point
  EXPECT_TRUE(Circle(16).MoveSelectedVertices(one, move, nullptr, nullptr));
  const std::vector<ToolPoint> v = Vertices(one);
  EXPECT_EQ(v[2], (ToolPoint{1, -1}));
  EXPECT_EQ(ElementBounds(*ElementHeader(one)), (RealRect{0, -1, 2, 1}));
  ElementVertex(one, 2)->flag = 1;
  ElementVertex(one, 3)->flag = 0;
  move.v = 2;
  move.h = 0;  // (2, 0) to (4, 0): through (0, 0), (4, 0), (1, −1)
  Circle(16).MoveSelectedVertices(one, move, nullptr, nullptr);
  const RealRect r = ElementBounds(*ElementHeader(one));
  EXPECT_NEAR((r.minFirst + r.maxFirst) / 2, 2, 1e-12);
  EXPECT_NEAR((r.minSecond + r.maxSecond) / 2, 1, 1e-12);
  EXPECT_NEAR(r.maxFirst - r.minFirst, 2 * std::sqrt(5.0), 1e-12);
}

TEST_F(CircleTest, CuttingACircleKeepsTheArcAwayFromThePickUnlessReversed) {
  const double s = std::sqrt(0.5) * 10;
  struct Case {
    const char* what;
    ToolPoint n1, n2, pick;
    bool reverse;
    ToolPoint third;
  };
  const Case cases[] = {
      {"quarter, far side", {10, 0}, {0, 10}, {8, 6}, false, {-s, -s}},
      {"quarter, reversed", {10, 0}, {0, 10}, {8, 6}, true, {s, s}},
      {"pick on the long side", {10, 0}, {0, 10}, {-8, -6}, false, {s, s}},
      {"opposite points, far side", {10, 0}, {-10, 0}, {0, 9}, false, {0, -10}},
      {"opposite points, reversed", {10, 0}, {-10, 0}, {0, 9}, true, {0, 10}},
      {"opposite points, other pick", {10, 0}, {-10, 0}, {1, -9}, false, {0, 10}},
      // Cut points that are opposite up to the last bit, as a cutter through
      // the centre gives them: the pick still decides the side.
      {"nearly opposite, far side",
       {std::nextafter(10.0, 11.0), 0},
       {-10, 0},
       {0, 9},
       false,
       {0, -10}},
      {"nearly opposite, other pick",
       {10, 0},
       {std::nextafter(-10.0, -11.0), 0},
       {1, -9},
       false,
       {0, 10}},
      {"nearly opposite, reversed",
       {10, std::nextafter(0.0, 1.0)},
       {-10, 0},
       {0, 9},
       true,
       {0, 10}},
  };
  for (std::int16_t kind : {13, 14, 15, 16}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << kind << " " << c.what);
      tb::Handle& h = MakeCentredCircle(kind, 10);
      ElementHeader(h)->penColour = {0x1111, 0x2222, 0x3333};
      const double pick[2] = {c.pick.v, c.pick.h};
      const double news[4] = {c.n1.v, c.n1.h, c.n2.v, c.n2.h};
      EXPECT_FALSE(Circle(kind).MoveEndToPoint(&h, 2, pick, news, c.reverse));
      ASSERT_TRUE(h);
      EXPECT_EQ(ToolOfElement(h)->kind, 18);
      const std::vector<ToolPoint> v = Vertices(h);
      ASSERT_GE(v.size(), 3u);
      EXPECT_EQ(v[0], c.n1);
      EXPECT_EQ(v[1], c.n2);
      EXPECT_NEAR(v[2].v, c.third.v, 1e-9);
      EXPECT_NEAR(v[2].h, c.third.h, 1e-9);
      EXPECT_EQ(ElementHeader(h)->penColour.green, 0x2222);
    }
  }
}

TEST_F(CircleTest, CuttingAnOvalGivesAnEllipticalArcWhateverTheReverseFlag) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    tb::Handle& h = MakeCircle(13, {{0, 0}, {4, 2}});  // C (2, 1), a 2, b 1
    const double pick[2] = {2, 2.2};
    const double news[4] = {4, 1, 0, 1};
    Circle(13).MoveEndToPoint(&h, 2, pick, news, reverse);
    ASSERT_TRUE(h);
    EXPECT_EQ(ToolOfElement(h)->kind, 57);
    const std::vector<ToolPoint> v = Vertices(h);
    EXPECT_EQ(v, (std::vector<ToolPoint>{{2, 1}, {2, 2}, {4, 1}, {4, 1}, {0, 1}}));
    // The pick lies to the right of N1→N2: the arc's direction is +1.
    if (tb::GetHandleSize(h) >= 210) {
      EXPECT_EQ(std::uint8_t(tb::Deref(h)[208]), 1);
    }
  }
}

TEST_F(CircleTest, CuttingNeedsExactlyTwoNewPoints) {
  tb::Handle& h = MakeCentredCircle(15, 10);
  const tb::Handle before = h;
  const double pick[2] = {10, 0};
  const double news[4] = {10, 0, 0, 10};
  for (std::int16_t count : {0, 1, 3}) {
    EXPECT_FALSE(Circle(15).MoveEndToPoint(&h, count, pick, news, false));
    EXPECT_EQ(h, before);
  }
}

TEST_F(CircleTest, IntersectionsWithSegmentsArcsAndCurvesInEveryKind) {
  auto sorted = [](const IntersectionResult* r, std::int16_t n) {
    std::vector<IntersectionResult> v(r, r + n);
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.v < b.v; });
    return v;
  };
  for (std::int16_t kind : {13, 14, 15, 16}) {
    SCOPED_TRACE(kind);
    TCircle1Tool& tool = Circle(kind);
    tb::Handle& h = MakeCentredCircle(kind, 5);
    EXPECT_EQ(tool.IntersectionClass(h), kIntersectClosedEllipse);
    IntersectionResult r[4];

    // Segments: through, ending inside, missing; a capacity of 1.
    std::int16_t n = 4;
    tool.IntersectWithSegment(h, {-10, 0}, {10, 0}, r, n);
    ASSERT_EQ(n, 2);
    auto s = sorted(r, n);
    EXPECT_NEAR(s[0].v, -5, 1e-9);
    EXPECT_NEAR(s[0].parameter, 0.25, 1e-9);
    EXPECT_NEAR(s[1].v, 5, 1e-9);
    EXPECT_NEAR(s[1].parameter, 0.75, 1e-9);
    n = 4;
    tool.IntersectWithSegment(h, {0, 0}, {10, 0}, r, n);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(r[0].v, 5, 1e-9);
    EXPECT_NEAR(r[0].parameter, 0.5, 1e-9);
    n = 4;
    tool.IntersectWithSegment(h, {-10, 6}, {10, 6}, r, n);
    EXPECT_EQ(n, 0);
    n = 1;
    tool.IntersectWithSegment(h, {-10, 0}, {10, 0}, r, n);
    EXPECT_EQ(n, 1);

    // A whole circle of radius 5 about (5, 0): (2.5, ±4.33).
    PickRecord arc = PickAt(0, 0, 1);
    const double g[8] = {5, 0, 0, 5, 5, 0, 0, 0};
    std::memcpy(arc.geometry, g, sizeof g);
    n = 4;
    tool.IntersectWithArc(h, arc, r, n);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(r[i].v, 2.5, 1e-6);
      EXPECT_NEAR(std::fabs(r[i].h), 5 * std::sqrt(0.75), 1e-6);
    }
    n = 1;
    tool.IntersectWithArc(h, arc, r, n);
    EXPECT_EQ(n, 1);
    arc.geometry[0] = 20;  // far away
    n = 4;
    tool.IntersectWithArc(h, arc, r, n);
    EXPECT_EQ(n, 0);

    // The curve (−10, 0), (0, 10), (10, 0) crosses twice.
    PickRecord curve = PickAt(0, 0, 1);
    const double q[6] = {-10, 0, 0, 10, 10, 0};
    std::memcpy(curve.geometry, q, sizeof q);
    n = 4;
    tool.IntersectWithQuadratic(h, curve, r, n);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < 2; ++i) {
      const double t = r[i].parameter;
      EXPECT_NEAR(std::hypot(r[i].v, r[i].h), 5, 1e-6);
      EXPECT_NEAR(r[i].v, -10 + 20 * t, 1e-6);
      EXPECT_NEAR(r[i].h, 20 * t * (1 - t), 1e-6);
    }
    n = 1;
    tool.IntersectWithQuadratic(h, curve, r, n);
    EXPECT_EQ(n, 1);
  }
}

TEST_F(CircleTest, DivisionPointsGoToTheLayout) {
  const std::int16_t saved = gPreferences.toolOption34;
  gPreferences.toolOption34 = 1;
  struct Case {
    std::int16_t kind;
    std::size_t added;  // after the centre
  };
  for (const Case& c : {Case{15, 8}, Case{14, 4}, Case{16, 8}}) {
    SCOPED_TRACE(c.kind);
    tb::Handle& h = MakeCentredCircle(c.kind, 2);
    doc_->layout->LayOutClearReferencePoints();
    Circle(c.kind).AddDivisionPoints(h, Circle(c.kind));
    ASSERT_EQ(std::size_t(doc_->layout->referenceCount), c.added + 1);
    const RealPair centre = doc_->layout->ReferencePointAt(0);
    EXPECT_EQ(centre, (RealPair{0, 0}));
    for (std::size_t i = 1; i <= c.added; ++i) {
      const RealPair p = doc_->layout->ReferencePointAt(std::int32_t(i));
      EXPECT_NEAR(std::hypot(p.first, p.second), 2, 1e-12) << i;
    }
    const RealPair top = doc_->layout->ReferencePointAt(c.kind == 14 ? 3 : 1);
    EXPECT_NEAR(top.first, 0, 1e-12);
    EXPECT_NEAR(top.second, 2, 1e-12);
  }
  gPreferences.toolOption34 = saved;
}

}  // namespace
}  // namespace tools2d_test
