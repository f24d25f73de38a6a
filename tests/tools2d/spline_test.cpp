// Quadratic B-splines: the worked cases of the curve and its conversion to
// a polyline, the edits (the spline edit, moving an end, exploding), the
// measures and snap points taken through the conversion, picking and
// intersecting, and the record in the element stream of both byte orders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/layout.h"
#include "core/reading_flags.h"
#include "document/element_edits.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/spline_tool.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

class SplineTest : public Tools2DTest {
 protected:
  TQuadraticB_splines& Spline() {
    return *dynamic_cast<TQuadraticB_splines*>(handler_->ToolOfKind(30));
  }
  // A spline record of the control points, owned by the fixture.
  tb::Handle& MakeSpline(const std::vector<ToolPoint>& points, std::int16_t fill = 0) {
    TQuadraticB_splines& t = Spline();
    const auto n = static_cast<std::int32_t>(points.size());
    tb::OwnedHandle h(tb::NewHandleClear(t.ElementHandleSize(n)));
    t.InitElementStyle(h.get());
    ElementHeader(h.get())->pointCount = static_cast<std::int16_t>(n);
    ElementHeader(h.get())->fillPattern = fill;
    for (std::int32_t i = 0; i < n; ++i) {
      *ElementVertex(h.get(), i + 1) =
          Point2DRecord{points[std::size_t(i)].v, points[std::size_t(i)].h, 0};
    }
    t.ComputeElementBounds(h.get());
    return Own(h.release());
  }
  // The curve point of span (s, c, e) at t.
  static ToolPoint Curve(ToolPoint s, ToolPoint c, ToolPoint e, double t) {
    return {s.v + t * (2 * c.v - 2 * s.v) + t * t * (s.v - 2 * c.v + e.v),
            s.h + t * (2 * c.h - 2 * s.h) + t * t * (s.h - 2 * c.h + e.h)};
  }
  // The points of the polyline the spline converts to (the handle is
  // replaced).
  std::vector<ToolPoint> Converted(tb::Handle& h) {
    Spline().ConvertToPolyline(&h);
    if (!h) return {};
    EXPECT_EQ(ToolOfElement(h), &Polyline());
    EXPECT_TRUE(Polyline().IsValidElement(h));
    const std::int16_t n = ElementHeader(h)->pointCount;
    EXPECT_EQ(tb::GetHandleSize(h), PolylineRecordSize(n, 1));
    EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, n}}));
    for (std::int16_t i = 1; i <= n; ++i) {
      // The mark and the reserved byte after it.
      EXPECT_EQ(tb::Deref(h)[110 + 18 * (i - 1) + 16], 0) << i;
      EXPECT_EQ(tb::Deref(h)[110 + 18 * (i - 1) + 17], 0) << i;
    }
    return Vertices(h);
  }
};

// The worked cases of the curve, one row each: control points, the step
// setting, the spans, the intersection class, whether the curve is open,
// and the converted polyline's point count.
TEST_F(SplineTest, CurveAndConversionOfTheWorkedCases) {
  struct Case {
    const char* name;
    std::vector<ToolPoint> points;
    std::int16_t stepSetting;
    std::int32_t spans;
    std::int16_t intersectionClass;
    bool open;
    std::int32_t converted;
  };
  const Case cases[] = {
      // One span, ten steps: t = 0 .. 0.9 and the end (the sum of ten
      // steps falls just short of 1 and within the thinning tolerance).
      {"one span", {{0, 0}, {10, 10}, {20, 0}}, 11, 1, 3, true, 11},
      // Closed: 3 spans through the edges' midpoints, closing exactly.
      {"closed of four", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 11, 3, 4, false, 31},
      {"two points", {{0, 0}, {4, 3}}, 36, 0, 4, true, 2},
      // Settings below 2 are read as 2: one step per span.
      {"setting 1", {{0, 0}, {10, 10}, {20, 0}}, 1, 1, 3, true, 2},
      {"setting 0", {{0, 0}, {10, 10}, {20, 0}}, 0, 1, 3, true, 2},
      {"setting -5", {{0, 0}, {10, 10}, {20, 0}}, -5, 1, 3, true, 2},
      // Three points ending on the first are one open span, not a loop.
      {"three ending on the first", {{0, 0}, {10, 10}, {0, 0}}, 5, 1, 3, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gPreferences.curveSegments = c.stepSetting;
    tb::Handle& h = MakeSpline(c.points);
    const auto n = static_cast<std::int32_t>(c.points.size());
    const auto* P = reinterpret_cast<const Point2DRecord*>(tb::Deref(h) + 110);
    EXPECT_EQ(SplineSpanCount(P, n), c.spans);
    EXPECT_EQ(Spline().IntersectionClass(h), c.intersectionClass);
    EXPECT_EQ(Spline().IsOpenPath(h), c.open);
    EXPECT_TRUE(Spline().IsSpline());
    const std::vector<ToolPoint> v = Converted(h);
    ASSERT_EQ(std::int32_t(v.size()), c.converted);
    EXPECT_EQ(v.front(), v.size() > 2 && !c.open ? v.back() : c.points.front());
    if (c.open) {
      EXPECT_EQ(v.back(), c.points.back());
    }
  }
  // The one-span case point by point: (10, 5) at t = 0.5.
  gPreferences.curveSegments = 11;
  tb::Handle& h = MakeSpline({{0, 0}, {10, 10}, {20, 0}});
  const std::vector<ToolPoint> v = Converted(h);
  ASSERT_EQ(v.size(), 11u);
  for (int k = 0; k < 10; ++k) {
    const ToolPoint want = Curve({0, 0}, {10, 10}, {20, 0}, k / 10.0);
    EXPECT_NEAR(v[std::size_t(k)].v, want.v, 1e-9) << k;
    EXPECT_NEAR(v[std::size_t(k)].h, want.h, 1e-9) << k;
  }
  EXPECT_NEAR(v[5].v, 10, 1e-12);
  EXPECT_NEAR(v[5].h, 5, 1e-12);
  // The closed spline of four passes the midpoints of its three edges.
  tb::Handle& closed = MakeSpline({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  const auto* P = reinterpret_cast<const Point2DRecord*>(tb::Deref(closed) + 110);
  const SplineSpan first = SplineSpanAt(P, 4, 0);
  EXPECT_EQ(first.s[0], 5);  // midpoint of P3 (10, 10) and P1 (0, 0)
  EXPECT_EQ(first.s[1], 5);
  EXPECT_EQ(first.e[0], 5);  // midpoint of P1 and P2
  EXPECT_EQ(first.e[1], 0);
}

TEST_F(SplineTest, LongSplinesAreThinnedOrDropped) {
  gPreferences.curveSegments = 41;  // 40 steps per span
  // 1000 spans would give about 40000 points: the step count is lowered to
  // aim at 16000.
  std::vector<ToolPoint> zigzag;
  for (int i = 0; i < 1002; ++i) zigzag.push_back({double(i), double(i % 2 ? 3 : 0)});
  tb::Handle& thinned = MakeSpline(zigzag);
  const std::vector<ToolPoint> v = Converted(thinned);
  EXPECT_GT(v.size(), 12000u);
  EXPECT_LE(v.size(), 16100u);
  EXPECT_EQ(v.front(), zigzag.front());
  EXPECT_EQ(v.back(), zigzag.back());

  // More than 32000 spans need more than 32000 points even at one point
  // a span: the spline is dropped, and its measure is 0 and 0.
  std::vector<ToolPoint> many;
  for (int i = 0; i < 32100; ++i) many.push_back({double(i), double(i % 2)});
  tb::Handle& dropped = MakeSpline(many);
  double length = -1, area = -1, third = -1;
  Spline().MeasureElement(dropped, true, length, true, area, third);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(area, 0);
  doc_->layout->LayOutClearReferencePoints();
  Spline().AddDivisionPoints(dropped, Spline());
  EXPECT_EQ(doc_->layout->referenceCount, 0);
  Spline().ConvertToPolyline(&dropped);
  EXPECT_FALSE(dropped);
}

TEST_F(SplineTest, MeasuresAndSnapPointsComeFromThePolyline) {
  gPreferences.curveSegments = 11;
  // A two-point spline measures as its segment.
  tb::Handle& segment = MakeSpline({{0, 0}, {3, 4}});
  double length = 0, area = 0, third = 0;
  Spline().MeasureElement(segment, true, length, true, area, third);
  EXPECT_DOUBLE_EQ(length, 5);
  EXPECT_EQ(area, 0);
  // The closed spline of a square: the area lies between the inscribed
  // diamond of the edge midpoints and the square.
  tb::Handle& loop = MakeSpline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  Spline().MeasureElement(loop, true, length, true, area, third);
  EXPECT_GT(area, 50);
  EXPECT_LT(area, 100);
  EXPECT_GT(length, 4 * std::sqrt(50.0));
  EXPECT_LT(length, 40);
  // The spline stays as it was.
  EXPECT_EQ(ToolOfElement(loop), &Spline());

  // Snap points: every polyline vertex, with the step setting times the
  // division count (2 here: setting 22, 21 steps), and no further division
  // points.
  TLayOut& layout = *doc_->layout;
  const LayOutPreferencesProc previous = SetLayOutPreferencesProc([] {
    LayOutPreferences p;
    p.divisionCount = 2;
    return p;
  });
  layout.LayOutClearReferencePoints();
  tb::Handle& arch = MakeSpline({{0, 0}, {10, 10}, {20, 0}});
  Spline().AddDivisionPoints(arch, Spline());
  ASSERT_EQ(layout.referenceCount, 22);
  for (std::int32_t k = 0; k < 22; ++k) {
    const ToolPoint want = Curve({0, 0}, {10, 10}, {20, 0}, k == 21 ? 1.0 : k / 21.0);
    EXPECT_NEAR(layout.ReferencePointAt(k).first, want.v, 1e-9) << k;
    EXPECT_NEAR(layout.ReferencePointAt(k).second, want.h, 1e-9) << k;
  }
  EXPECT_EQ(gPreferences.curveSegments, 11);  // restored
  EXPECT_EQ(CurrentLayOutPreferences().divisionCount, 2);
  SetLayOutPreferencesProc(previous);
}

TEST_F(SplineTest, SplineEditLeavesThePolylineOfTheControlPoints) {
  const std::vector<ToolPoint> points = {{0, 0}, {5, 8}, {9, -2}, {14, 3}};
  tb::Handle& h = MakeSpline(points);
  ElementHeader(h)->penColour = {0x1111, 0x2222, 0x3333};
  int calls = 0;
  TransformRecord record;
  record.code = 34;
  EXPECT_TRUE(Spline().ApplyTransform(
      &h, record, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls));
  EXPECT_EQ(calls, 1);  // recorded for undo
  EXPECT_EQ(ToolOfElement(h), &Polyline());
  EXPECT_TRUE(Polyline().IsValidElement(h));
  EXPECT_EQ(Vertices(h), points);
  EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, 4}}));
  EXPECT_EQ(ElementHeader(h)->penColour, (tb::RGBColor{0x1111, 0x2222, 0x3333}));
  // The corner morph leaves a spline alone.
  tb::Handle& kept = MakeSpline(points);
  record.code = 14;
  EXPECT_FALSE(Spline().ApplyTransform(&kept, record, nullptr, nullptr));
  EXPECT_EQ(ToolOfElement(kept), &Spline());
}

TEST_F(SplineTest, MovingAnEndKeepsTheRestOfTheCurve) {
  const ToolPoint S{0, 0}, C{10, 10}, E{20, 0};
  struct Case {
    const char* name;
    double pickT;  // where the pick lies on the curve
    double cutT;   // where the new end goes
    bool startGoes;
  };
  const Case cases[] = {
      {"the end goes", 0.9, 0.5, false},
      {"the start goes", 0.1, 0.4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle& h = MakeSpline({S, C, E});
    const ToolPoint pick = Curve(S, C, E, c.pickT), cut = Curve(S, C, E, c.cutT);
    const double p[2] = {pick.v, pick.h}, x[2] = {cut.v, cut.h};
    ASSERT_TRUE(Spline().MoveEndToPoint(&h, 1, p, x, false));
    const std::vector<ToolPoint> v = Vertices(h);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(c.startGoes ? v[0] : v[2], cut);
    EXPECT_EQ(gLastMovedEnd[0], c.startGoes ? S.v : E.v);
    // The new span is the old curve between the kept end and the cut.
    for (double u : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      const ToolPoint now = Curve(v[0], v[1], v[2], u);
      const double old = c.startGoes ? c.cutT + u * (1 - c.cutT) : u * c.cutT;
      const ToolPoint want = Curve(S, C, E, old);
      EXPECT_NEAR(now.v, want.v, 1e-9) << u;
      EXPECT_NEAR(now.h, want.h, 1e-9) << u;
    }
  }
  // A straight span: the tangent is the control line; the new control point
  // is the midpoint of the kept end and the cut, and the span stays
  // straight.
  tb::Handle& straight = MakeSpline({{0, 0}, {5, 0}, {10, 0}});
  const double pick[2] = {9, 0}, cut[2] = {6, 0};
  ASSERT_TRUE(Spline().MoveEndToPoint(&straight, 1, pick, cut, false));
  EXPECT_EQ(Vertices(straight), (std::vector<ToolPoint>{{0, 0}, {3, 0}, {6, 0}}));
  // A cut at the kept end leaves nothing: the spline goes.
  tb::Handle& gone = MakeSpline({S, C, E});
  const double at[2] = {19, 0.5}, start[2] = {0, 0};
  EXPECT_FALSE(Spline().MoveEndToPoint(&gone, 1, at, start, false));
  EXPECT_FALSE(gone);
}

TEST_F(SplineTest, ExplodeGivesOneSpanSplinesWithTheAttributes) {
  TLayerG& list = *handler_->layerHandler->CurrentList();
  const std::int32_t before = list.ElementCount();
  tb::Handle h = MakeSpline({{0, 0}, {10, 10}, {20, 0}, {30, 10}});
  owned_.pop_back();  // the explode consumes it
  ElementHeader(h)->pen = PenRecord{2, 1, 0, 3, 4};
  ElementHeader(h)->fillColour = {1, 2, 3};
  Spline().ExplodeToLines(&h);
  EXPECT_FALSE(h);
  ASSERT_EQ(list.ElementCount(), before + 2);
  const std::vector<std::vector<ToolPoint>> spans = {{{0, 0}, {10, 10}, {15, 5}},
                                                     {{15, 5}, {20, 0}, {30, 10}}};
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const tb::Handle piece = list.ElementAt(before + std::int32_t(k));
    EXPECT_EQ(ToolOfElement(piece), &Spline());
    EXPECT_EQ(Vertices(piece), spans[k]);
    EXPECT_EQ(ElementHeader(piece)->pen.startHead, 3);
    EXPECT_EQ(ElementHeader(piece)->pen.endHead, 4);
    EXPECT_EQ(ElementHeader(piece)->pen.lineWeight, 2);
    EXPECT_EQ(ElementHeader(piece)->fillColour, (tb::RGBColor{1, 2, 3}));
  }
  // Two points become a two-point polyline.
  tb::Handle two = MakeSpline({{0, 0}, {4, 4}});
  owned_.pop_back();
  Spline().ExplodeToLines(&two);
  ASSERT_EQ(list.ElementCount(), before + 3);
  const tb::Handle line = list.ElementAt(before + 2);
  EXPECT_EQ(ToolOfElement(line), &Polyline());
  EXPECT_EQ(Vertices(line), (std::vector<ToolPoint>{{0, 0}, {4, 4}}));
  // A closed spline gives one piece per edge, the first wrapping round from
  // the midpoint of the last edge.
  tb::Handle loop = MakeSpline({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  owned_.pop_back();
  Spline().ExplodeToLines(&loop);
  EXPECT_FALSE(loop);
  ASSERT_EQ(list.ElementCount(), before + 6);
  const std::vector<std::vector<ToolPoint>> loopSpans = {
      {{5, 5}, {0, 0}, {5, 0}}, {{5, 0}, {10, 0}, {10, 5}}, {{10, 5}, {10, 10}, {5, 5}}};
  for (std::size_t k = 0; k < loopSpans.size(); ++k) {
    const tb::Handle piece = list.ElementAt(before + 3 + std::int32_t(k));
    EXPECT_EQ(ToolOfElement(piece), &Spline());
    EXPECT_EQ(Vertices(piece), loopSpans[k]);
  }
}

TEST_F(SplineTest, EndsAndNearestVertex) {
  tb::Handle& open = MakeSpline({{0, 0}, {0, 10}, {10, 10}});
  ToolPoint e1, d1, e2, d2;
  ASSERT_TRUE(Spline().GetOpenEnds(open, e1, d1, e2, d2));
  EXPECT_EQ(e1, (ToolPoint{0, 0}));
  EXPECT_EQ(d1, (ToolPoint{0, -1}));
  EXPECT_EQ(e2, (ToolPoint{10, 10}));
  EXPECT_EQ(d2, (ToolPoint{1, 0}));
  double best = 3, out[2] = {0, 0};
  const double near[2] = {9, 9};
  EXPECT_TRUE(Spline().NearestVertex(open, near, &best, out));
  EXPECT_EQ(out[0], 10);
  EXPECT_DOUBLE_EQ(best, std::sqrt(2.0));
  tb::Handle& closed = MakeSpline({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  EXPECT_FALSE(Spline().GetOpenEnds(closed, e1, d1, e2, d2));
  best = 100;
  EXPECT_FALSE(Spline().NearestVertex(closed, near, &best, out));
}

TEST_F(SplineTest, PickingOpenAndFilledSplines) {
  PickRecord record;
  auto pick = [&](tb::Handle h, ToolPoint at) {
    ClearPickRecord(record);
    record.pickPoint[0] = at.v;
    record.pickPoint[1] = at.h;
    record.pickDistance = 0.5;
    return Spline().HitTest(h, record);
  };
  tb::Handle& arch = MakeSpline({{0, 0}, {10, 10}, {20, 0}});
  EXPECT_TRUE(pick(arch, {10, 5.3}));
  EXPECT_EQ(record.pickDistance, 0.5);  // given back
  EXPECT_EQ(record.hitFlag, 3);
  EXPECT_EQ(record.hitGeometry, 5);
  EXPECT_EQ(record.geometry[2], 10);  // the span's control point
  EXPECT_FALSE(pick(arch, {10, 3}));  // inside, but the spline is open
  EXPECT_FALSE(pick(arch, {25, 0}));  // beyond the end
  tb::Handle& filled = MakeSpline({{0, 0}, {10, 10}, {20, 0}}, 1);
  EXPECT_TRUE(pick(filled, {10, 3}));   // between the curve and the closing line
  EXPECT_FALSE(pick(filled, {10, 7}));  // above the curve
  tb::Handle& segment = MakeSpline({{0, 0}, {10, 0}});
  EXPECT_TRUE(pick(segment, {5, 0.4}));
  EXPECT_FALSE(pick(segment, {5, 0.6}));
  EXPECT_FALSE(pick(segment, {10.3, 0}));  // the foot lies beyond the end
}

TEST_F(SplineTest, IntersectionsWithASegment) {
  tb::Handle& arch = MakeSpline({{0, 0}, {10, 10}, {20, 0}});
  IntersectionResult results[4];
  std::int16_t count = 4;
  Spline().IntersectWithSegment(arch, {10, -5}, {10, 10}, results, count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(results[0].v, 10, 1e-9);
  EXPECT_NEAR(results[0].h, 5, 1e-9);
  EXPECT_NEAR(results[0].parameter, 10.0 / 15.0, 1e-9);
  // A line across both legs, with room for one result.
  count = 1;
  Spline().IntersectWithSegment(arch, {0, 2}, {20, 2}, results, count);
  EXPECT_EQ(count, 1);
  count = 4;
  Spline().IntersectWithSegment(arch, {0, 2}, {20, 2}, results, count);
  EXPECT_EQ(count, 2);
  // A segment that stops short meets nothing.
  count = 4;
  Spline().IntersectWithSegment(arch, {10, -5}, {10, 4}, results, count);
  EXPECT_EQ(count, 0);
}

TEST_F(SplineTest, IntersectionsWithAnArcAndAQuadraticCurve) {
  // The arch y = x - x²/20 over 0..20.
  tb::Handle& arch = MakeSpline({{0, 0}, {10, 10}, {20, 0}});
  auto onArch = [](const IntersectionResult& r) {
    return std::fabs(r.h - (r.v - r.v * r.v / 20)) < 1e-6 && r.v >= -1e-9 && r.v <= 20 + 1e-9;
  };
  // A whole circle about (10, 0) of radius 6 meets it twice; a half circle
  // of angles 0 to 180 only where its sweep holds the point.
  PickRecord circle;
  ClearPickRecord(circle);
  const double geometry[9] = {10, 0, 0, 6, 6, 0, 0, 0, 0};
  std::memcpy(circle.geometry, geometry, sizeof geometry);
  circle.pickPoint[0] = 4;
  IntersectionResult results[4];
  std::int16_t count = 4;
  Spline().IntersectWithArc(arch, circle, results, count);
  ASSERT_EQ(count, 2);
  for (std::int16_t i = 0; i < count; ++i) {
    EXPECT_TRUE(onArch(results[i])) << i;
    EXPECT_NEAR(std::hypot(results[i].v - 10, results[i].h), 6, 1e-6) << i;
    double angle = 0;
    const double p[2] = {results[i].v, results[i].h};
    EXPECT_TRUE(ArcAngleOfPoint(p, circle.geometry, &angle));
    EXPECT_NEAR(results[i].parameter, angle, 1e-9);
  }
  double firstAngle = 0;
  const double p0[2] = {results[0].v, results[0].h};
  ArcAngleOfPoint(p0, circle.geometry, &firstAngle);
  circle.geometry[6] = firstAngle - 1;
  circle.geometry[7] = firstAngle + 1;
  count = 4;
  Spline().IntersectWithArc(arch, circle, results, count);
  EXPECT_EQ(count, 1);

  // A valley through (0, 6), (10, 1) and (20, 6) crosses the arch twice.
  PickRecord valley;
  ClearPickRecord(valley);
  const double controls[9] = {0, 6, 10, -4, 20, 6, 0, 0, 0};
  std::memcpy(valley.geometry, controls, sizeof controls);
  count = 4;
  Spline().IntersectWithQuadratic(arch, valley, results, count);
  ASSERT_EQ(count, 2);
  for (std::int16_t i = 0; i < count; ++i) {
    EXPECT_TRUE(onArch(results[i])) << i;
    // On the valley: y = 6 - x + x²/20.
    EXPECT_NEAR(results[i].h, 6 - results[i].v + results[i].v * results[i].v / 20, 1e-6) << i;
    EXPECT_GE(results[i].parameter, 0);
    EXPECT_LE(results[i].parameter, 1);
  }
}

// The stream of the record as a machine of the other byte order writes it.
Bytes Foreign(const Bytes& host, std::int32_t n) {
  Bytes out = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  rev(0, 4);
  const std::size_t r = 4;
  rev(r + 0, 4);
  for (std::size_t o : {4, 12, 20, 28}) rev(r + o, 8);
  rev(r + 38, 2);
  rev(r + 48, 2);
  for (std::size_t o = 86; o < 110; o += 2) rev(r + o, 2);
  for (std::int32_t i = 0; i < n; ++i) {
    rev(r + 110 + 18 * std::size_t(i), 8);
    rev(r + 118 + 18 * std::size_t(i), 8);
  }
  rev(out.size() - 4, 4);
  return out;
}

TEST_F(SplineTest, RecordReadsBackFromEitherByteOrder) {
  const std::vector<ToolPoint> points = {{1.5, -2.25}, {7, 8.125}, {12.5, 0.5}, {20, 4}};
  tb::Handle& h = MakeSpline(points, 2);
  ElementHeader(h)->pen = PenRecord{2, 1, 0, 5, 6};
  ElementVertex(h, 2)->flag = 1;
  const Bytes bytes = Capture([&](std::int16_t f) { Spline().WriteElement(f, h); });
  ASSERT_EQ(bytes.size(), 4u + 110u + 18u * 4u + 4u);
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign);
    ForeignByteOrderFlag = foreign ? 1 : 0;
    tb::Handle read;
    Replay(foreign ? Foreign(bytes, 4) : bytes,
           [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    ClearReadingFlags();
    ASSERT_TRUE(read);
    Own(read);
    EXPECT_EQ(ToolOfElement(read), &Spline());
    EXPECT_EQ(Vertices(read), points);
    EXPECT_EQ(ElementVertex(read, 2)->flag, 1);
    EXPECT_EQ(ElementHeader(read)->pen.startHead, 5);
    EXPECT_EQ(ElementHeader(read)->pen.endHead, 6);
    EXPECT_EQ(ElementHeader(read)->fillPattern, 2);
    EXPECT_EQ(std::memcmp(tb::Deref(read) + 36, tb::Deref(h) + 36, 110 + 72 - 36), 0);
  }
  // A block one byte short of its points is refused.
  Bytes shortBlock(bytes.begin(), bytes.begin() + 4 + 110 + 18 * 4 - 1);
  const std::int32_t size = 110 + 18 * 4 - 1;
  std::memcpy(shortBlock.data(), &size, 4);
  shortBlock.insert(shortBlock.end(), 4, 0);
  tb::Handle refused;
  EXPECT_ANY_THROW(Replay(shortBlock, [&](std::int16_t f) { handler_->ReadElement(f, &refused); }));
  EXPECT_FALSE(refused);
}

}  // namespace
}  // namespace tools2d_test
