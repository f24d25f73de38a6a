// Operations on polyline elements: measures and hit tests of a filled
// outline with a hole, vertex deletion, open ends, intersections, the text
// export and the re-orientation after a mirror.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/layout.h"
#include "document/layer_handler.h"
#include "tests/document/document_test_support.h"
#include "tests/tools2d/tools2d_test_support.h"

namespace tools2d_test {
namespace {

const Figure kOuter{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
// The hole runs the other way round.
const Figure kHole{{3, 3}, {6, 3}, {6, 6}, {3, 6}, {3, 3}};

PickRecord PolylinePickAt(double v, double h, double distance) {
  PickRecord r;
  ClearPickRecord(r);
  r.mode = kPickPoint;
  r.pass = kElementPass;
  r.pickPoint[0] = v;
  r.pickPoint[1] = h;
  r.pickDistance = distance;
  return r;
}

TEST_F(Tools2DTest, SquareWithHoleMeasuresOuterMinusHole) {
  tb::Handle& h = MakePolyline({kOuter, kHole});
  double length = -1, area = -1, third = -1;
  Polyline().MeasureElement(h, true, length, true, area, third);
  EXPECT_DOUBLE_EQ(area, 100.0 - 9.0);
  EXPECT_DOUBLE_EQ(length, 40.0 + 12.0);
  EXPECT_EQ(third, 0.0);
  // Only what is asked for is filled.
  Polyline().MeasureElement(h, false, length, true, area, third);
  EXPECT_EQ(length, 0.0);
  EXPECT_DOUBLE_EQ(area, 91.0);
  // Fewer than four vertices enclose no area.
  tb::Handle& open = MakePolyline({{{0, 0}, {0, 5}, {5, 5}}});
  Polyline().MeasureElement(open, true, length, true, area, third);
  EXPECT_EQ(area, 0.0);
  EXPECT_DOUBLE_EQ(length, 10.0);
}

TEST_F(Tools2DTest, FilledOutlineWithHoleIsHitBetweenTheOutlinesOnly) {
  tb::Handle& h = MakePolyline({kOuter, kHole});
  struct Case {
    const char* where;
    double v, h;
    bool filled;
    bool hit;
  };
  const Case cases[] = {
      {"in the hole", 4.5, 4.5, true, false},
      {"between the outlines", 1.5, 5, true, true},
      {"outside", 20, 20, true, false},
      {"between, unfilled", 1.5, 5, false, false},
      {"on the outer outline", 0.05, 5, false, true},
      {"on the hole's outline", 3.02, 4.5, true, true},
      // The vertical line through the hole's corners: the corners on it
      // count once each, so the point between the outlines is still hit.
      {"level with the hole's corners, below it", 3, 1.5, true, true},
      {"level with the hole's corners, above it", 3, 8.5, true, true},
      {"past the outer outline's corner", 10.5, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ElementHeader(h)->fillPattern = c.filled ? 1 : 0;
    PickRecord r = PolylinePickAt(c.v, c.h, 0.1);
    EXPECT_EQ(Polyline().HitTest(h, r), c.hit);
  }
}

TEST_F(Tools2DTest, HitTestKeepsTheNearestSegmentOfAllFigures) {
  // Figure 2's segment lies nearer to the pick point than figure 1's.
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 10}, {5, 10}}, {{0.3, 0}, {0.3, 10}, {6, 10}}});
  PickRecord r = PolylinePickAt(0.2, 5, 0.5);
  ASSERT_TRUE(Polyline().HitTest(h, r));
  EXPECT_EQ(r.hitIndex, 4);
  EXPECT_EQ(r.hitFlag, 1);
  EXPECT_EQ(r.hitGeometry, kHitSegment);
  EXPECT_DOUBLE_EQ(r.geometry[0], 0.3);
  EXPECT_DOUBLE_EQ(r.geometry[3], 10);
  EXPECT_NEAR(r.geometry[8], 0.5, 1e-12);
  EXPECT_NEAR(r.pickDistance, 0.1, 1e-12);
  // A two-vertex polyline takes the base test.
  tb::Handle& line = MakePolyline({{{0, 0}, {0, 10}}});
  PickRecord r2 = PolylinePickAt(0.2, 5, 0.5);
  EXPECT_TRUE(Polyline().HitTest(line, r2));
  EXPECT_EQ(r2.hitIndex, 1);
}

TEST_F(Tools2DTest, DeletingMarkedVerticesWorksFigureByFigure) {
  struct Case {
    const char* what;
    std::vector<Figure> figures;
    std::vector<int> marked;  // vertex numbers
    bool gone;
    std::vector<ToolPoint> left;
    std::vector<FigureEntry> table;
  };
  const Figure open4{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const Figure square{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  const std::vector<Case> cases = {
      {"open, two of four", {open4}, {2, 3}, false, {{0, 0}, {1, 0}}, {{1, 2}}},
      {"open, three of four: too few left", {open4}, {1, 2, 3}, true, {}, {}},
      {"closed, an interior vertex",
       {square},
       {3},
       false,
       {{0, 0}, {0, 10}, {10, 0}, {0, 0}},
       {{1, 4}}},
      {"closed, first and last (one corner)",
       {square},
       {1, 5},
       false,
       {{0, 10}, {10, 10}, {10, 0}, {0, 10}},
       {{1, 4}}},
      {"two figures, the second all marked",
       {open4, {{5, 5}, {6, 6}, {7, 5}}},
       {5, 6, 7},
       false,
       {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
       {{1, 4}}},
      {"two figures, one vertex of each",
       {open4, {{5, 5}, {6, 6}, {7, 5}}},
       {1, 6},
       false,
       {{0, 1}, {1, 1}, {1, 0}, {5, 5}, {7, 5}},
       {{1, 3}, {4, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle h = tb::kNoHandle;
    {
      tb::Handle& made = c.figures.size() == 1 ? MakePolyline({c.figures[0]})
                                               : MakePolyline({c.figures[0], c.figures[1]});
      h = made;
      made = tb::kNoHandle;  // this case owns it now
    }
    for (int i : c.marked) ElementVertex(h, i)->flag = 1;
    int calls = 0;
    TransformRecord r;
    TransformRecordInit(r);
    r.code = 5;
    const bool changed = Polyline().ApplyTransform(
        &h, r, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls);
    EXPECT_TRUE(changed);
    EXPECT_EQ(calls, 1);
    if (c.gone) {
      EXPECT_FALSE(h);
      continue;
    }
    ASSERT_TRUE(h);
    Own(h);
    EXPECT_EQ(Vertices(h), c.left);
    EXPECT_EQ(Figures(h), c.table);
    EXPECT_EQ(tb::GetHandleSize(h),
              PolylineRecordSize(std::int32_t(c.left.size()), std::int32_t(c.table.size())));
    EXPECT_TRUE(Polyline().IsValidElement(h));
    EXPECT_EQ(ElementHeader(h)->selected, 1);
    EXPECT_EQ(ElementVertex(h, 1)->flag, 1);
  }
}

TEST_F(Tools2DTest, OpenEndsAndIntersectionClass) {
  tb::Handle& line = MakePolyline({{{0, 0}, {0, 10}}});
  ToolPoint s, sn, e, en;
  ASSERT_TRUE(Polyline().GetOpenEnds(line, s, sn, e, en));
  EXPECT_EQ(s, (ToolPoint{0, 0}));
  EXPECT_EQ(sn, (ToolPoint{-1, 0}));
  EXPECT_EQ(e, (ToolPoint{0, 10}));
  EXPECT_EQ(en, (ToolPoint{1, 0}));
  EXPECT_TRUE(Polyline().IsOpenPath(line));
  EXPECT_TRUE(Polyline().IsSingleFigure(line));
  EXPECT_EQ(Polyline().IntersectionClass(line), kIntersectSegment);

  tb::Handle& closed = MakePolyline({kOuter});
  EXPECT_FALSE(Polyline().GetOpenEnds(closed, s, sn, e, en));
  EXPECT_FALSE(Polyline().IsOpenPath(closed));
  EXPECT_FALSE(Polyline().HasOpenFigure(closed));
  EXPECT_EQ(Polyline().IntersectionClass(closed), kIntersectStraightEdged);
  // The trim tools' last index is the base one: the point count minus 1.
  EXPECT_EQ(Polyline().LastPointIndex(line), 1);
  EXPECT_EQ(Polyline().LastPointIndex(closed), 4);

  tb::Handle& two = MakePolyline({{{0, 0}, {0, 10}}, {{5, 5}, {6, 6}}});
  EXPECT_FALSE(Polyline().GetOpenEnds(two, s, sn, e, en));
  EXPECT_FALSE(Polyline().IsSingleFigure(two));
  EXPECT_TRUE(Polyline().HasOpenFigure(two));
}

TEST_F(Tools2DTest, CentreIsTheMidpointOfTheSegmentUnderTheMouse) {
  const TLayOut& layout = *doc_->layout;
  auto world = [&](std::int16_t v, std::int16_t h) {
    const RealPair w = layout.LayOutScreenToWorldPoint(tb::Point{v, h});
    return ToolPoint{w.first, w.second};
  };
  tb::Handle& h = MakePolyline({{world(10, 10), world(10, 110), world(60, 110)}});
  double centre[2] = {0, 0};
  ASSERT_TRUE(Polyline().GetCentre(h, tb::Point{58, 111}, centre));
  const ToolPoint a = world(10, 110), b = world(60, 110);
  EXPECT_DOUBLE_EQ(centre[0], (a.v + b.v) * 0.5);
  EXPECT_DOUBLE_EQ(centre[1], (a.h + b.h) * 0.5);
  EXPECT_FALSE(Polyline().GetCentre(h, tb::Point{40, 40}, centre));
}

TEST_F(Tools2DTest, SegmentIntersectionsComeInFigureOrderWithinCapacity) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
  IntersectionResult results[4];
  std::int16_t count = 4;
  Polyline().IntersectWithSegment(h, {-5, 5}, {15, 5}, results, count);
  ASSERT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(results[0].v, 0);
  EXPECT_DOUBLE_EQ(results[0].h, 5);
  EXPECT_NEAR(results[0].parameter, 0.25, 1e-12);  // along the cutting segment
  EXPECT_DOUBLE_EQ(results[1].v, 10);
  count = 1;
  Polyline().IntersectWithSegment(h, {-5, 5}, {15, 5}, results, count);
  EXPECT_EQ(count, 1);
  EXPECT_DOUBLE_EQ(results[0].v, 0);
  count = 4;
  Polyline().IntersectWithSegment(h, {20, 20}, {30, 30}, results, count);
  EXPECT_EQ(count, 0);
}

TEST_F(Tools2DTest, ArcAndQuadraticIntersectionsKeepTheirRanges) {
  tb::Handle& h = MakePolyline({{{5, -10}, {5, 20}}});
  // The circle about (5, 5) of radius 5; the line v = 5 meets it at (5, 10)
  // and (5, 0), half a turn apart on the circle.
  PickRecord arc;
  ClearPickRecord(arc);
  ArcGeometry circle{{5, 5}, {5, 0}, {0, 5}, 0, 360, 0};
  std::memcpy(arc.geometry, &circle, sizeof circle);
  arc.pickPoint[0] = 5;
  arc.pickPoint[1] = 12;
  IntersectionResult results[4];
  std::int16_t count = 4;
  Polyline().IntersectWithArc(h, arc, results, count);
  ASSERT_EQ(count, 2);
  // The parameters are the angles of the points on the arc.
  const double top[2] = {5, 10}, bottom[2] = {5, 0};
  double topAngle = 0, bottomAngle = 0;
  ArcAngleOfPoint(top, arc.geometry, &topAngle);
  ArcAngleOfPoint(bottom, arc.geometry, &bottomAngle);
  EXPECT_NEAR(std::fabs(topAngle - bottomAngle), 180, 1e-9);
  std::vector<double> angles{results[0].parameter, results[1].parameter};
  std::sort(angles.begin(), angles.end());
  EXPECT_NEAR(angles[0], std::min(topAngle, bottomAngle), 1e-9);
  EXPECT_NEAR(angles[1], std::max(topAngle, bottomAngle), 1e-9);
  // A quarter of the circle about (5, 10): only the point within the sweep.
  circle.startAngle = topAngle - 45;
  circle.endAngle = topAngle + 45;
  std::memcpy(arc.geometry, &circle, sizeof circle);
  count = 4;
  Polyline().IntersectWithArc(h, arc, results, count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(results[0].h, 10, 1e-9);
  // The whole ellipse of the same record: the base clears the sweep and
  // asks the polyline's own arc intersection.
  count = 4;
  Polyline().IntersectWithEllipse(h, arc, results, count);
  EXPECT_EQ(count, 2);

  // The quadratic curve through (5, 5) at t = 0.5.
  PickRecord quad;
  ClearPickRecord(quad);
  const double q[6] = {0, 0, 5, 10, 10, 0};
  std::copy(q, q + 6, quad.geometry);
  count = 4;
  Polyline().IntersectWithQuadratic(h, quad, results, count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(results[0].v, 5, 1e-9);
  EXPECT_NEAR(results[0].h, 5, 1e-9);
  EXPECT_NEAR(results[0].parameter, 0.5, 1e-9);
  // A segment that stops short of the curve: nothing.
  tb::Handle& shortLine = MakePolyline({{{5, -10}, {5, 2}}});
  count = 4;
  Polyline().IntersectWithQuadratic(shortLine, quad, results, count);
  EXPECT_EQ(count, 0);
}

// The lines written; each point line keeps its label, its number and
// whether it has two coordinate values.
std::vector<std::string> LinesWithPointShapes(const doc_test::Bytes& bytes) {
  std::vector<std::string> out = doc_test::TextLines(bytes);
  for (std::string& l : out) {
    const std::size_t point = l.find("POINT\t");
    if (point == std::string::npos) continue;
    // label, number, then the two coordinate texts
    std::vector<std::string> fields;
    for (std::size_t at = point, tab; at != std::string::npos;
         at = tab == std::string::npos ? tab : tab + 1) {
      tab = l.find('\t', at);
      fields.push_back(l.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    }
    const bool twoValues = fields.size() == 4 && !fields[2].empty() && !fields[3].empty();
    l = l.substr(0, point) + fields[0] + "\t" + fields[1] + (twoValues ? "\t<v>\t<h>" : "\t<bad>");
  }
  return out;
}

TEST_F(Tools2DTest, TextExportWritesFigureLinesWithTheirPointsNested) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 1.5}}, {{2, 2}, {3, 2}, {3, 3}}});
  TLayerHandler& store = *Polyline().layerHandler;
  const std::vector<std::string> lines = LinesWithPointShapes(doc_test::Capture(
      [&](std::int16_t stream) { Polyline().WriteTextGeometry(stream, h, 1, 5, 0); }));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "FIGURE\t1\t2",
                       "\tPOINT\t1\t<v>\t<h>",
                       "\tPOINT\t2\t<v>\t<h>",
                       "FIGURE\t2\t3",
                       "\tPOINT\t3\t<v>\t<h>",
                       "\tPOINT\t4\t<v>\t<h>",
                       "\tPOINT\t5\t<v>\t<h>",
                   }));
  EXPECT_EQ(store.textIndent, 0) << "every nesting level entered is left";
  // A line writes the base point lines only.
  tb::Handle& line = MakePolyline({{{0, 0}, {0, 1}}}, &Line());
  const std::vector<std::string> lineLines = LinesWithPointShapes(doc_test::Capture(
      [&](std::int16_t stream) { Line().WriteTextGeometry(stream, line, 1, 2, 0); }));
  EXPECT_EQ(lineLines,
            (std::vector<std::string>{"POINT\t1\t<v>\t<h>", "POINT\t2\t<v>\t<h>"}));
}

// Without a layout the coordinates are plain decimals: the values of the
// figure's points are the record's, the horizontal one first.
TEST_F(Tools2DTest, TextExportWithoutLayoutWritesPlainCoordinates) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 1.5}}, {{2, 2}, {3, 2}, {3, 3}}});
  TLayOut* layout = Polyline().layout;
  Polyline().layout = nullptr;
  const doc_test::Bytes bytes = doc_test::Capture(
      [&](std::int16_t stream) { Polyline().WriteTextGeometry(stream, h, 1, 5, 0); });
  Polyline().layout = layout;
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("FIGURE\t1\t2\r"), std::string::npos) << text;
  EXPECT_NE(text.find("\tPOINT\t2\t1.5\t0\r"), std::string::npos) << text;
  EXPECT_NE(text.find("FIGURE\t2\t3\r"), std::string::npos) << text;
  EXPECT_NE(text.find("\tPOINT\t5\t3\t3\r"), std::string::npos) << text;
}

TEST_F(Tools2DTest, MirrorKeepsHolesOrientedAgainstTheirOutline) {
  // Both figures the same way round: the mirror re-orients them by nesting.
  tb::Handle& h = MakePolyline({kOuter, {{3, 3}, {3, 6}, {6, 6}, {6, 3}, {3, 3}}});
  SetSelectedAll(h);
  TransformRecord r;
  TransformRecordInit(r);
  r.code = 3;
  r.m1 = 0;  // h' = -h: a mirror about the first axis
  r.m2 = -1;
  r.m3 = 1;
  r.m4 = 0;
  ASSERT_TRUE(Polyline().ApplyTransform(&h, r, nullptr, nullptr));
  const std::vector<FigureEntry> t = Figures(h);
  ASSERT_EQ(t.size(), 2u);
  const double outer = FigureSignedArea(1, h, t.data());
  const double hole = FigureSignedArea(2, h, t.data());
  EXPECT_DOUBLE_EQ(std::fabs(outer), 100);
  EXPECT_DOUBLE_EQ(std::fabs(hole), 9);
  EXPECT_LT(outer * hole, 0);
  double length, area, third;
  Polyline().MeasureElement(h, true, length, true, area, third);
  EXPECT_DOUBLE_EQ(area, 91);
}

}  // namespace
}  // namespace tools2d_test
