// Rectangles of both kinds: bounds and measures, the nearest corner, the hit
// band and its side, transforms that keep or convert the kind, the polyline
// form, intersections in side order and attribute remapping.
#include <cmath>
#include <cstring>

#include "tests/tools2d/tools2d_test_support.h"

namespace tools2d_test {
namespace {

// Kind 9 spans two opposite corners, kind 10 a centre and a corner. The first case clicks neither
// the lowest nor the highest corner, so each coordinate must be sorted on its own: 1..3 by 1..4,
// perimeter 2 * (2 + 3) = 10, area 6. The second doubles the offsets 2 and 1 into sides of 4 and
// 2, giving 12 and 8.
TEST_F(Tools2DTest, RectangleBoundsMeasuresAndCentreOfBothKinds) {
  struct Case {
    std::int16_t kind;
    ToolPoint click1, click2;
    RealRect bounds;
    double perimeter, area;
    ToolPoint centre;
  };
  const Case cases[] = {
      {9, {3, 1}, {1, 4}, {1, 1, 3, 4}, 10.0, 6.0, {2, 2.5}},
      {10, {0, 0}, {2, 1}, {-2, -1, 2, 1}, 12.0, 8.0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto& tool = *dynamic_cast<TRectangle1Tool*>(handler_->ToolOfKind(c.kind));
    const ToolPoint clicks[2] = {c.click1, c.click2};
    tb::Handle h = tool.AddElementFromPoints(clicks, 2, true, tb::Str31("r"));
    ASSERT_TRUE(h);
    EXPECT_EQ(tb::GetHandleSize(h), kRectangleRecordSize);
    // The points stay as clicked; the bounds are the drawn rectangle.
    EXPECT_EQ(Vertices(h), (std::vector<ToolPoint>{c.click1, c.click2}));
    EXPECT_EQ(ElementBounds(*ElementHeader(h)), c.bounds);
    double perimeter = -1, area = -1, third = -1;
    tool.MeasureElement(h, true, perimeter, true, area, third);
    EXPECT_DOUBLE_EQ(perimeter, c.perimeter);
    EXPECT_DOUBLE_EQ(area, c.area);
    EXPECT_EQ(third, 0.0);
    // With both requests off the outputs are zeroed, not left alone: they still hold the first
    // call's values, 10 and 6 in the first case.
    tool.MeasureElement(h, false, perimeter, false, area, third);
    EXPECT_EQ(perimeter + area, 0.0);
    double centre[2] = {-1, -1};
    EXPECT_TRUE(tool.GetCentre(h, tb::Point{}, centre));
    EXPECT_EQ((ToolPoint{centre[0], centre[1]}), c.centre);
    EXPECT_EQ(tool.LastPointIndex(h), 4);
    EXPECT_EQ(tool.IntersectionClass(h), kIntersectStraightEdged);
  }
}

TEST_F(Tools2DTest, NearestCornerOfACentredRectangle) {
  tb::Handle& h = MakeRectangle(Rect2(), {0, 0}, {2, 1});
  struct Case {
    ToolPoint near;
    ToolPoint corner;
  };
  const Case cases[] = {{{-1.9, -0.9}, {-2, -1}},
                        {{-1.9, 0.9}, {-2, 1}},
                        {{1.9, 0.9}, {2, 1}},
                        {{1.9, -0.9}, {2, -1}}};
  for (const Case& c : cases) {
    // best is read and written: going in it is the distance to beat, coming out it is the distance
    // of the corner taken. It is set afresh for each case, or the 0.141 of the case before would
    // stand against an equally near corner.
    double best = 1e9;
    const double near[2] = {c.near.v, c.near.h};
    double out[2] = {99, 99};
    EXPECT_TRUE(Rect2().NearestVertex(h, near, &best, out));
    EXPECT_EQ((ToolPoint{out[0], out[1]}), c.corner);
    EXPECT_NEAR(best, std::hypot(0.1, 0.1), 1e-12);
  }
  // Nothing nearer than the best so far: no corner is taken.
  double best = 0.01;
  const double origin[2] = {0, 0};
  double out[2] = {99, 99};
  // The origin is sqrt(4 + 1), about 2.24, from each corner, well beyond the 0.01 to beat, so the
  // call returns false and out keeps its 99s.
  EXPECT_FALSE(Rect2().NearestVertex(h, origin, &best, out));
  EXPECT_EQ((ToolPoint{out[0], out[1]}), (ToolPoint{99, 99}));
}

// Sides are numbered 1 at min first, 2 at max second, 3 at max first and 4 at min second. Where
// two meet, the recorded one is not simply the higher number: (0, 0) lies on 1 and 4 and gives 1,
// (10, 20) lies on 2 and 3 and gives 3, (0, 20) lies on 1 and 2 and gives 1.
TEST_F(Tools2DTest, RectangleIsHitInTheBandAndRecordsTheLaterSide) {
  tb::Handle& h = MakeRectangle(Rect1(), {0, 0}, {10, 20});
  struct Case {
    const char* where;
    double v, h;
    bool filled;
    bool hit;
    std::int16_t side;  // 0: nothing recorded
  };
  const Case cases[] = {
      {"inside, unfilled", 5, 10, false, false, 0},
      {"inside, filled", 5, 10, true, true, 0},
      {"outside", -1, 10, true, false, 0},
      {"near min first", 0.05, 10, false, true, 1},
      {"near max second", 5, 19.95, false, true, 2},
      {"near max first", 10.05, 10, false, true, 3},
      {"near min second", 5, -0.05, false, true, 4},
      {"corner min, min", 0, 0, false, true, 1},
      {"corner max, max", 10, 20, false, true, 3},
      {"corner min first, max second", 0, 20, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ElementHeader(h)->fillPattern = c.filled ? 3 : 0;
    // A new record for each case keeps a side found earlier from showing up where none is
    // expected. The band reaches 0.1 to both faces of a side: 19.95 and 10.05 are hits, -1 is not.
    PickRecord r = PickAt(c.v, c.h, 0.1);
    EXPECT_EQ(Rect1().HitTest(h, r), c.hit);
    EXPECT_EQ(r.hitIndex, c.side);
    // A filled interior is a hit that leaves hitIndex and hitFlag at 0, so a true result alone
    // does not mean that a side was recorded.
    EXPECT_EQ(r.hitFlag, c.side ? 1 : 0);
    if (c.side) {
      EXPECT_EQ(r.hitGeometry, kHitSegment);
    }
  }
  // Side 4 runs from (min, min) to (max first, min second).
  PickRecord r = PickAt(5, 0, 0.1);
  Rect1().HitTest(h, r);
  // Side 4 is stored from (0, 0) to (10, 0), against the direction in which the converted polyline
  // walks the outline. geometry[8] is the position along the side, 5 of 10 = 0.5.
  EXPECT_EQ(r.geometry[0], 0);
  EXPECT_EQ(r.geometry[2], 10);
  EXPECT_EQ(r.geometry[3], 0);
  EXPECT_DOUBLE_EQ(r.geometry[8], 0.5);
  // A rectangle of zero width is hit within the distance of its line.
  tb::Handle& flat = MakeRectangle(Rect1(), {0, 0}, {0, 10});
  PickRecord f = PickAt(0.05, 5, 0.1);
  EXPECT_TRUE(Rect1().HitTest(flat, f));
}

// The matrix is applied as new h = m1 * v + m2 * h and new v = m3 * v + m4 * h. For 90 degrees the
// cosine terms come out near 6e-17 rather than 0, so a tool that keeps its kind must take such a
// remainder as zero.
TransformRecord Rotation(double degrees, std::int16_t code) {
  TransformRecord r;
  TransformRecordInit(r);
  const double a = degrees * M_PI / 180;
  r.code = code;
  r.m1 = std::sin(a);
  r.m2 = std::cos(a);
  r.m3 = std::cos(a);
  r.m4 = -std::sin(a);
  return r;
}

TEST_F(Tools2DTest, RotationByNinetyKeepsTheKindAndByThirtyMakesAClosedPolyline) {
  for (TRectangle1Tool* tool : {&Rect1(), static_cast<TRectangle1Tool*>(&Rect2())}) {
    SCOPED_TRACE(tool->GetClassName());
    tb::Handle& h = MakeRectangle(*tool, {1, 1}, {3, 5});
    const RealRect before = ElementBounds(*ElementHeader(h));
    SetSelectedAll(h);
    TransformRecord quarter = Rotation(90, 3);
    EXPECT_TRUE(tool->ApplyTransform(&h, quarter, nullptr, nullptr));
    EXPECT_EQ(ToolOfElement(h), tool);
    const RealRect after = ElementBounds(*ElementHeader(h));
    // The sides trade places: 2 by 4 becomes 4 by 2 for the first tool, and 4 by 8 becomes 8 by 4
    // for the second, whose first point is the centre.
    EXPECT_NEAR(after.maxFirst - after.minFirst, before.maxSecond - before.minSecond, 1e-12);
    EXPECT_NEAR(after.maxSecond - after.minSecond, before.maxFirst - before.minFirst, 1e-12);

    // A move never converts; a scale keeps it axis-parallel.
    TransformRecord move;
    TransformRecordInit(move);
    move.code = 1;
    move.v = 1;
    EXPECT_TRUE(tool->ApplyTransform(&h, move, nullptr, nullptr));
    EXPECT_EQ(ToolOfElement(h), tool);
    TransformRecord scale;
    TransformRecordInit(scale);
    // Rotations use code 3 as well, so it is the matrix that decides about the kind. With m1 and
    // m4 at 0 the coordinates do not mix, and a quarter turn just swaps them; at thirty degrees
    // all four terms are nonzero and the sides leave the axes.
    scale.code = 3;
    scale.m1 = 0;
    scale.m2 = 2;
    scale.m3 = 3;
    scale.m4 = 0;
    EXPECT_TRUE(tool->ApplyTransform(&h, scale, nullptr, nullptr));
    EXPECT_EQ(ToolOfElement(h), tool);

    // Thirty degrees: a selected closed polyline with the rotated corners.
    ElementHeader(h)->selected = 0;
    // Taken before the transform, because h holds a polyline afterwards and the expected corners
    // are worked out from the rectangle's bounds.
    const RealRect b = ElementBounds(*ElementHeader(h));
    SetSelectedAll(h);
    int calls = 0;
    TransformRecord thirty = Rotation(30, 3);
    EXPECT_TRUE(tool->ApplyTransform(
        &h, thirty, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls));
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(ToolOfElement(h), &Polyline());
    EXPECT_EQ(ElementHeader(h)->selected, 1);
    ASSERT_EQ(ElementHeader(h)->pointCount, 5);
    EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, 5}}));
    const ToolPoint corners[5] = {{b.minFirst, b.minSecond},
                                  {b.minFirst, b.maxSecond},
                                  {b.maxFirst, b.maxSecond},
                                  {b.maxFirst, b.minSecond},
                                  {b.minFirst, b.minSecond}};
    const std::vector<ToolPoint> v = Vertices(h);
    for (int i = 0; i < 5; ++i) {
      const double h2 = thirty.m1 * corners[i].v + thirty.m2 * corners[i].h;
      const double v2 = thirty.m3 * corners[i].v + thirty.m4 * corners[i].h;
      EXPECT_NEAR(v[std::size_t(i)].v, v2, 1e-12);
      EXPECT_NEAR(v[std::size_t(i)].h, h2, 1e-12);
    }
    EXPECT_EQ(v[0], v[4]);
  }
}

TEST_F(Tools2DTest, ConversionToPolylineKeepsTheAttributes) {
  tb::Handle& h = MakeRectangle(Rect2(), {5, 5}, {7, 6});
  // e refers into the rectangle's record and is not used past the conversion, which may put
  // another record in h; p is fetched again for the checks.
  ElementRecord& e = *ElementHeader(h);
  e.pen = PenRecord{3, 2, 1, 0, 0};
  e.fillPattern = 4;
  e.penColour = {1, 2, 3};
  e.fillColour = {4, 5, 6};
  e.layer = 2;
  const tb::Str31 name("Box 7");
  std::memcpy(e.name, name.bytes, sizeof e.name);
  Rect2().ConvertToPolyline(&h);
  ASSERT_TRUE(h);
  EXPECT_EQ(ToolOfElement(h), &Polyline());
  EXPECT_TRUE(Polyline().IsValidElement(h));
  EXPECT_EQ(Vertices(h), (std::vector<ToolPoint>{{3, 4}, {3, 6}, {7, 6}, {7, 4}, {3, 4}}));
  const ElementRecord& p = *ElementHeader(h);
  EXPECT_EQ(p.pen.lineWeight, 3);
  EXPECT_EQ(p.pen.lineType, 2);
  EXPECT_EQ(p.fillPattern, 4);
  EXPECT_EQ(p.penColour.blue, 3);
  EXPECT_EQ(p.fillColour.red, 4);
  EXPECT_EQ(p.layer, 2);
  // Six bytes are the length byte and the five characters of the name.
  EXPECT_EQ(std::memcmp(p.name, name.bytes, 6), 0);
  EXPECT_EQ(ElementBounds(p), (RealRect{3, 4, 7, 6}));
}

// count goes in as the capacity and comes out as the number stored, so it is set again before each
// call. The parameter is measured along the side, not along the segment: (0, 5) is a quarter of
// the way from -5 to 15 but halfway along side 1, hence 0.5.
TEST_F(Tools2DTest, RectangleIntersectionsComeInSideOrderWithinCapacity) {
  struct Case {
    ToolPoint a, b;
    std::vector<IntersectionResult> expected;
  };
  // The last segment lies on the diagonal through two corners but starts beyond the square, so its
  // ends, not its line, decide that nothing is found.
  const std::vector<Case> cases = {
      // Across the sides at min first (1) and max first (3).
      {{-5, 5}, {15, 5}, {{0, 5, 0.5}, {10, 5, 0.5}}},
      // Across max second (2) before min second (4).
      {{5, 15}, {5, -5}, {{5, 10, 0.5}, {5, 0, 0.5}}},
      {{20, 20}, {30, 30}, {}},
  };
  for (TRectangle1Tool* tool : {&Rect1(), static_cast<TRectangle1Tool*>(&Rect2())}) {
    SCOPED_TRACE(tool->GetClassName());
    // Centre (5, 5) with corner (10, 10) spans the same 0..10 square, so one table serves both
    // tools.
    tb::Handle& h = tool == &Rect1() ? MakeRectangle(*tool, {0, 0}, {10, 10})
                                     : MakeRectangle(*tool, {5, 5}, {10, 10});
    for (const Case& c : cases) {
      IntersectionResult results[4];
      std::int16_t count = 4;
      tool->IntersectWithSegment(h, c.a, c.b, results, count);
      ASSERT_EQ(count, std::int16_t(c.expected.size()));
      for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_NEAR(results[i].v, c.expected[i].v, 1e-12);
        EXPECT_NEAR(results[i].h, c.expected[i].h, 1e-12);
        EXPECT_NEAR(results[i].parameter, c.expected[i].parameter, 1e-12);
      }
      if (c.expected.empty()) continue;
      count = 1;
      tool->IntersectWithSegment(h, c.a, c.b, results, count);
      ASSERT_EQ(count, 1);
      EXPECT_NEAR(results[0].v, c.expected[0].v, 1e-12);
    }
  }
}

TEST_F(Tools2DTest, RectangleArcIntersectionsKeepTheSweep) {
  tb::Handle& h = MakeRectangle(Rect1(), {0, 0}, {10, 10});
  // A circle about (5, 5) of radius 6 cuts every side twice.
  PickRecord arc;
  ClearPickRecord(arc);
  const double g[8] = {5, 5, 6, 0, 0, 6, 0, 360};
  std::copy(g, g + 8, arc.geometry);
  IntersectionResult results[16];
  std::int16_t count = 16;
  Rect1().IntersectWithArc(h, arc, results, count);
  // The sides are 5 from the centre and the radius is 6, so each is crossed sqrt(36 - 25), about
  // 3.32, to both sides of its middle, at 1.68 and 8.32: 4 * 2 = 8.
  EXPECT_EQ(count, 8);
  count = 3;
  Rect1().IntersectWithArc(h, arc, results, count);
  EXPECT_EQ(count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::hypot(results[i].v - 5, results[i].h - 5), 6, 1e-9);
}

TEST_F(Tools2DTest, RectangleDivisionPointsAndAttributeRemapping) {
  tb::Handle& h = MakeRectangle(Rect1(), {4, 2}, {0, 0});
  struct Point {
    ToolPoint p;
    bool continues;
  };
  // A tool that records the division points handed to it.
  struct Recorder : TTool {
    std::vector<Point> got;
    void AddSegmentDivisionPoints(const double point[2], bool add) override {
      got.push_back({{point[0], point[1]}, add});
    }
  } recorder;
  Rect1().AddDivisionPoints(h, recorder);
  const std::vector<Point>& got = recorder.got;
  // A false flag starts afresh and a true one continues from the point before: the outline runs
  // round the corners and back, then the centre (2, 1) stands alone. It starts at the minimum
  // corner although (4, 2) was clicked first.
  const Point expected[] = {{{0, 0}, false}, {{0, 2}, true}, {{4, 2}, true},
                            {{4, 0}, true},  {{0, 0}, true}, {{2, 1}, false}};
  ASSERT_EQ(got.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(got[i].p, expected[i].p);
    EXPECT_EQ(got[i].continues, expected[i].continues);
  }
  ElementHeader(h)->pen.endHead = 2;
  ElementHeader(h)->fillPattern = 2;
  // no heads on a closed outline
  EXPECT_FALSE(Rect1().RemapAttributeIndex(h, 5, 2, 7, nullptr));
  EXPECT_EQ(ElementHeader(h)->pen.endHead, 2);
  EXPECT_TRUE(Rect1().RemapAttributeIndex(h, 7, 2, 7, nullptr));
  EXPECT_EQ(ElementHeader(h)->fillPattern, 7);
  tb::Handle& line = MakePolyline({{{0, 0}, {1, 1}}});
  ElementHeader(line)->pen.endHead = 2;
  // The same call succeeds on an open polyline, so the refusal above comes from the rectangle and
  // not from attribute number 5 or the old index 2.
  EXPECT_TRUE(Polyline().RemapAttributeIndex(line, 5, 2, 7, nullptr));
  EXPECT_EQ(ElementHeader(line)->pen.endHead, 7);
}

}  // namespace
}  // namespace tools2d_test
