// The ellipse (kind 56): its construction from three clicks, bounds,
// measures, parameter angles, hits, conversion, transforms, cutting into an
// arc and intersections, and records whose axes have no length.
#include <cmath>
#include <numbers>

#include "document/element_edits.h"
#include "tests/common/angles.h"
#include "tests/tools2d/ellipse_test_support.h"
#include "tools/tool_protocol.h"

namespace tools2d_test {
namespace {

TEST_F(EllipseTest, ToolsSitAtTheirKindsAndCommands) {
  EXPECT_EQ(handler_->ToolOfKind(56)->GetClassName(), std::string("TFreeOvalTool"));
  EXPECT_EQ(handler_->ToolOfKind(57)->GetClassName(), std::string("TFreeOvalArcTool"));
  EXPECT_EQ(handler_->FindToolById(1884), &Oval());
  EXPECT_EQ(handler_->FindToolById(1872), &Arc());
  EXPECT_EQ(Oval().IntersectionClass(tb::kNoHandle), kIntersectClosedEllipse);
  EXPECT_EQ(Arc().IntersectionClass(tb::kNoHandle), kIntersectEllipticArc);
  EXPECT_TRUE(Arc().splittable);
  EXPECT_FALSE(Oval().splittable);
  EXPECT_TRUE(Arc().IsEllipseKind());
}

// Two clicks and the mouse: the third point goes onto the line through P2
// perpendicular to the first axis, and the element built from the clicks
// has the ellipse's bounds, area and perimeter.
TEST_F(EllipseTest, ClickedEllipsesProjectTheThirdPoint) {
  struct Case {
    const char* what;
    ToolPoint p1, p2, mouse, third;
    double box[4];
    double area, perimeter;
  };
  const double e = std::sqrt(1 + 2.25);  // the slanted ellipse's half extents
  const Case cases[] = {
      {"first axis along x", {0, 0}, {2, 0}, {5, 1}, {2, 1}, {-2, -1, 2, 1}, 6.283185, 9.424778},
      {"first axis at 45 degrees",
       {0, 0},
       {1, 1},
       {3, 0},
       {2.5, -0.5},
       {-e, -e, 2.5, e},  // the exact box, grown to the third point
       3 * kPi,
       2.5 * std::sqrt(2.0) * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::OwnedHandle buffer(tb::NewHandleClear(4 * sizeof(ToolPoint)));
    auto* p = tb::DerefAs<ToolPoint>(buffer.get());
    p[0] = c.p1;
    p[1] = c.p2;
    {
      ToolPointsLoan loan(Oval(), 2, buffer.get());
      for (std::int16_t k : {3, -3}) {
        ToolPoint m = c.mouse;
        Oval().ConstrainPoint(m, k);
        EXPECT_NEAR(m.v, c.third.v, 1e-12);
        EXPECT_NEAR(m.h, c.third.h, 1e-12);
      }
      ToolPoint second = c.mouse;
      Oval().ConstrainPoint(second, 2);
      EXPECT_EQ(second, c.mouse);
    }
    const ToolPoint clicks[3] = {c.p1, c.p2, c.third};
    tb::Handle& h = Own(PerformToolWithPoints(Oval(), 3, clicks));
    ASSERT_TRUE(h);
    EXPECT_EQ(tb::GetHandleSize(h), 164);
    EXPECT_TRUE(Oval().IsValidElement(h));
    const RealRect b = Bounds(h);
    EXPECT_NEAR(b.minFirst, c.box[0], 1e-6);
    EXPECT_NEAR(b.minSecond, c.box[1], 1e-6);
    EXPECT_NEAR(b.maxFirst, c.box[2], 1e-6);
    EXPECT_NEAR(b.maxSecond, c.box[3], 1e-6);
    // Both measures are given whatever is asked for.
    double length = -1, area = -1, third = -1;
    Oval().MeasureElement(h, false, length, false, area, third);
    EXPECT_NEAR(area, c.area, 1e-6);
    EXPECT_NEAR(length, c.perimeter, 1e-6);
    EXPECT_EQ(third, 0.0);
    EXPECT_NEAR(Oval().ElementArea(h), c.area, 1e-6);
  }
}

TEST_F(EllipseTest, PickedPointsCarryTheirParameterAnglesAndHitsFollowTheFill) {
  tb::Handle& h = MakeEllipse({0, 0}, {2, 0}, {2, 1});
  struct Case {
    const char* what;
    ToolPoint pick;
    bool open, filled;
    double angle;  // when hit
  };
  const Case cases[] = {
      {"P2", {2, 0}, true, true, 90},
      {"C - B", {0, -1}, true, true, 0},
      {"C + B", {0, 1}, true, true, 180},
      {"C - A", {-2, 0}, true, true, 270},
      {"just outside, within twice the tolerance", {2.15, 0}, true, false, 90},
      {"just inside the curve", {0, 0.85}, true, true, 180},
      {"well inside", {1, 0}, false, true, 90},
      {"the centre", {0, 0}, false, true, -1},
      {"outside", {3, 3}, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool filled : {false, true}) {
      ElementHeader(h)->fillPattern = filled ? 1 : 0;
      PickRecord r;
      ClearPickRecord(r);
      r.pickDistance = 0.1;
      r.pickPoint[0] = c.pick.v;
      r.pickPoint[1] = c.pick.h;
      const bool hit = Oval().HitTest(h, r);
      EXPECT_EQ(hit, filled ? c.filled : c.open) << "filled " << filled;
      if (!hit) continue;
      EXPECT_EQ(r.hitFlag, 2);
      EXPECT_EQ(r.hitGeometry, 13);
      EXPECT_EQ(r.geometry[2], 2.0);  // A
      EXPECT_EQ(r.geometry[5], 1.0);  // B
      if (c.angle >= 0) {
        EXPECT_NEAR(r.geometry[8], c.angle, 1e-9);
      }
    }
  }
  // At the centre an open ellipse is hit only when all of it lies within
  // twice the tolerance.
  tb::Handle& tiny = MakeEllipse({0, 0}, {0.2, 0}, {0.2, 0.1});
  PickRecord r;
  ClearPickRecord(r);
  r.pickDistance = 0.1;
  EXPECT_TRUE(Oval().HitTest(tiny, r));
}

TEST_F(EllipseTest, ConversionGivesTheResolutionPlusOnePointsFromP2Round) {
  tb::Handle& h = MakeEllipse({1, 1}, {3, 1}, {3, 2});
  ElementHeader(h)->pen = PenRecord{2, 1, 0, 0, 0};
  const std::int16_t saved = gPreferences.circleSegments;
  gPreferences.circleSegments = 36;
  Oval().ConvertToPolyline(&h);
  gPreferences.circleSegments = saved;
  ASSERT_TRUE(h);
  EXPECT_EQ(ToolOfElement(h), &Polyline());
  const std::vector<ToolPoint> v = Vertices(h);
  ASSERT_EQ(v.size(), 37u);
  EXPECT_EQ(v.front(), (ToolPoint{3, 1}));
  EXPECT_EQ(v.back(), v.front());
  EXPECT_NEAR(v[9].v, 1, 1e-12);  // a quarter turn on: C + B
  EXPECT_NEAR(v[9].h, 2, 1e-12);
  EXPECT_NEAR(v[18].v, -1, 1e-12);  // half a turn: C - A
  EXPECT_EQ(ElementHeader(h)->pen.lineWeight, 2);
  EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, 37}}));
}

TEST_F(EllipseTest, NonUniformScaleTurnsOnlyASlantedEllipseIntoAPolyline) {
  struct Case {
    const char* what;
    ToolPoint p2, p3;
    double m1, m2, m3, m4;  // the linear part
    std::int16_t kind;
  };
  const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
  const Case cases[] = {
      {"45 degrees, x by 2", {1, 1}, {2.5, -0.5}, 0, 1, 2, 0, 2},
      {"horizontal, x by 2", {2, 0}, {2, 1}, 0, 1, 2, 0, 56},
      {"45 degrees, turned 30 degrees", {1, 1}, {2.5, -0.5}, s30, c30, c30, -s30, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& h = MakeEllipse({0, 0}, c.p2, c.p3);
    SetSelectedAll(h);
    TransformRecord t;
    TransformRecordInit(t);
    t.code = 3;
    t.m1 = c.m1, t.m2 = c.m2, t.m3 = c.m3, t.m4 = c.m4;
    int calls = 0;
    Oval().TransformVertices(
        &h, t, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(h);
    EXPECT_EQ(ToolOfElement(h)->kind, c.kind);
    if (c.kind == 2) {
      // Every point of the polyline is a scaled point of the ellipse.
      const EllipseFrame f = Oval().FrameOf(MakeEllipse({0, 0}, c.p2, c.p3));
      for (const ToolPoint& p : Vertices(h)) EXPECT_NEAR(OnEllipse(f, p.v / 2, p.h), 1, 1e-9);
    } else if (c.m3 == 2) {
      EXPECT_EQ(Vertices(h)[1], (ToolPoint{4, 0}));
      EXPECT_EQ(Vertices(h)[2], (ToolPoint{4, 1}));
    }
  }
}

// The break tool's cut: the arc between the two cut points that holds the
// pick point goes, as for a circle; the other stays, as an elliptical arc
// with the ellipse's attributes.
TEST_F(EllipseTest, CuttingTakesAwayTheArcThatHoldsThePickPoint) {
  struct Case {
    const char* what;
    ToolPoint p3;  // on either side of the first axis
    ToolPoint q, other;
  };
  const Case cases[] = {
      {"B up, pick near P2", {2, 1}, {2.1, 0.1}, {-2, 0}},
      {"B up, pick near C - A", {2, 1}, {-1.9, -0.1}, {2, 0}},
      {"B down, pick near P2", {2, -1}, {1.9, 0.2}, {-2, 0}},
      {"B down, pick near C - A", {2, -1}, {-2.2, 0}, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& h = MakeEllipse({0, 0}, {2, 0}, c.p3);
    ElementHeader(h)->penColour = {0xFFFF, 0, 0};
    ElementHeader(h)->fillPattern = 0;
    const double cuts[4] = {0, 1, 0, -1};
    const double q[2] = {c.q.v, c.q.h};
    EXPECT_TRUE(Oval().MoveEndToPoint(&h, 0, q, cuts, false));
    ASSERT_TRUE(h);
    ASSERT_EQ(ToolOfElement(h), &Arc());
    EXPECT_TRUE(Arc().IsValidElement(h));
    EXPECT_EQ(ElementHeader(h)->penColour.red, 0xFFFF);
    EXPECT_TRUE(Arc().IsOpenPath(h));
    double start = 0, end = 0;
    TFreeOvalArcTool::StoredAngles(h, start, end);
    EXPECT_NEAR(end - start, 180, 1e-4);
    for (auto [point, wanted] : {std::pair{c.q, false}, std::pair{c.other, true}}) {
      PickRecord r;
      ClearPickRecord(r);
      r.pickDistance = 0.25;
      r.pickPoint[0] = point.v;
      r.pickPoint[1] = point.h;
      EXPECT_EQ(Arc().HitTest(h, r), wanted) << point.v << " " << point.h;
    }
  }
}

// Each kind against a segment, a circle and a quadratic curve: every result
// lies on both curves; the arc keeps only the results on its sweep; a
// capacity of 1 takes one.
TEST_F(EllipseTest, IntersectionsWithSegmentsArcsAndQuadratics) {
  tb::Handle& ellipse = MakeEllipse({0, 0}, {2, 0}, {2, 1});
  // The upper half: from P2 over C + B to C - A.
  tb::Handle& upper = MakeArc({0, 0}, {2, 0}, {2, 1}, {5, 0}, {-5, 0}, 1);
  const EllipseFrame f = Oval().FrameOf(ellipse);
  PickRecord circle;
  ClearPickRecord(circle);
  const double g[8] = {2, 0, 1, 0, 0, 1, 0, 0};  // the whole circle about (2, 0), radius 1
  std::copy(g, g + 8, circle.geometry);
  PickRecord quad;
  ClearPickRecord(quad);
  const double cp[6] = {-3, 7.5, 0, -10.5, 3, 7.5};  // y = x² - 1.5
  std::copy(cp, cp + 6, quad.geometry);
  auto onQuad = [&](const IntersectionResult& r) {
    const double t = r.parameter, u = 1 - t;
    return std::hypot(u * u * cp[0] + 2 * u * t * cp[2] + t * t * cp[4] - r.v,
                      u * u * cp[1] + 2 * u * t * cp[3] + t * t * cp[5] - r.h);
  };
  struct Case {
    const char* what;
    int which;  // 0 segment, 1 circle, 2 quadratic
    std::int16_t onEllipse, onUpperHalf;
  };
  const Case cases[] = {
      {"segment through the centre", 0, 2, 2},
      {"circle about P2", 1, 2, 1},
      {"quadratic curve", 2, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto [element, wanted] :
         {std::pair{ellipse, c.onEllipse}, std::pair{upper, c.onUpperHalf}}) {
      TFreeOvalTool& tool = *dynamic_cast<TFreeOvalTool*>(ToolOfElement(element));
      for (std::int16_t capacity : {std::int16_t(8), std::int16_t(1)}) {
        IntersectionResult results[8];
        std::int16_t count = capacity;
        if (c.which == 0) tool.IntersectWithSegment(element, {-3, 0}, {3, 0}, results, count);
        if (c.which == 1) tool.IntersectWithArc(element, circle, results, count);
        if (c.which == 2) tool.IntersectWithQuadratic(element, quad, results, count);
        ASSERT_EQ(count, std::min(wanted, capacity)) << &tool;
        for (std::int16_t i = 0; i < count; ++i) {
          const IntersectionResult& r = results[i];
          EXPECT_NEAR(OnEllipse(f, r.v, r.h), 1, 1e-6);
          if (&tool == &Arc()) {
            EXPECT_GE(r.h, -1e-9);
          }
          if (c.which == 0) {
            EXPECT_NEAR(r.parameter, (r.v + 3) / 6, 1e-9);
          }
          if (c.which == 1) {
            EXPECT_NEAR(std::hypot(r.v - 2, r.h), 1, 1e-6);
          }
          if (c.which == 2) {
            EXPECT_LT(onQuad(r), 1e-6);
          }
        }
      }
    }
  }
}

// The snap points: the centre, then 4 (s + 1) points round the ellipse or
// s + 2 points along the arc, s the division count (1).
TEST_F(EllipseTest, ReferencePointsOfBothKinds) {
  struct Case {
    const char* what;
    bool arc;
    std::vector<ToolPoint> points;  // after the centre
  };
  const double r = std::sqrt(0.5);
  const Case cases[] = {
      {"ellipse",
       false,
       {{2, 0}, {2 * r, r}, {0, 1}, {-2 * r, r}, {-2, 0}, {-2 * r, -r}, {0, -1}, {2 * r, -r}}},
      // From C + B over half a quarter to C - A.
      {"arc", true, {{0, 1}, {-2 * r, r}, {-2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& h = c.arc ? MakeArc({0, 0}, {2, 0}, {2, 1}, {0, 5}, {-7, 0}, 1)
                          : MakeEllipse({0, 0}, {2, 0}, {2, 1});
    TLayOut& layout = *handler_->layout;
    layout.LayOutClearReferencePoints();
    TTool& tool = *ToolOfElement(h);
    tool.AddDivisionPoints(h, tool);
    ASSERT_EQ(layout.referenceCount, std::int32_t(c.points.size() + 1));
    EXPECT_EQ(layout.ReferencePointAt(0), (RealPair{0, 0}));
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      const RealPair p = layout.ReferencePointAt(std::int32_t(i + 1));
      EXPECT_NEAR(p.first, c.points[i].v, 1e-12) << i;
      EXPECT_NEAR(p.second, c.points[i].h, 1e-12) << i;
    }
  }
}

// Records read from a file may have an axis of length 0: they stay valid,
// their bounds are the box of their points and nothing else runs on them.
TEST_F(EllipseTest, RecordsWithAZeroAxisStayValidAndDoNothing) {
  struct Case {
    const char* what;
    ToolPoint p2, p3;
  };
  const Case cases[] = {
      {"P2 on the centre", {1, 1}, {2, 3}},
      {"third point on the first axis", {3, 1}, {5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& e = MakeEllipse({1, 1}, c.p2, c.p3);
    tb::Handle& a = MakeArc({1, 1}, c.p2, c.p3, {4, 4}, {0, 2}, 1);
    for (tb::Handle h : {e, a}) {
      TTool& tool = *ToolOfElement(h);
      EXPECT_TRUE(tool.IsValidElement(h));
      const RealRect b = Bounds(h);
      double box[4] = {1, 1, 1, 1};
      for (const ToolPoint& p : Vertices(h)) {
        box[0] = std::min(box[0], p.v), box[1] = std::min(box[1], p.h);
        box[2] = std::max(box[2], p.v), box[3] = std::max(box[3], p.h);
      }
      EXPECT_EQ(b.minFirst, box[0]);
      EXPECT_EQ(b.minSecond, box[1]);
      EXPECT_EQ(b.maxFirst, box[2]);
      EXPECT_EQ(b.maxSecond, box[3]);
      PickRecord r;
      ClearPickRecord(r);
      r.pickDistance = 10;
      r.pickPoint[0] = 1;
      r.pickPoint[1] = 1;
      ElementHeader(h)->fillPattern = 1;
      EXPECT_FALSE(tool.HitTest(h, r));
      IntersectionResult results[4];
      std::int16_t count = 4;
      tool.IntersectWithSegment(h, {-9, -9}, {9, 9}, results, count);
      EXPECT_EQ(count, 0);
      double length, area, third;
      tool.MeasureElement(h, true, length, true, area, third);
      EXPECT_EQ(area, 0);
      EXPECT_FALSE(std::isnan(length));
      const double cuts[4] = {0, 1, 2, 1};
      const double q[2] = {1, 1};
      tb::Handle same = h;
      EXPECT_FALSE(tool.MoveEndToPoint(&same, 0, q, cuts, false));
      EXPECT_EQ(same, h);
    }
    const EllipticalArcElement& stored = *ArcOf(a);
    EXPECT_EQ(float(stored.startAngle), 0.0f);
    EXPECT_EQ(float(stored.endAngle), 360.0f);
  }
}

}  // namespace
}  // namespace tools2d_test
