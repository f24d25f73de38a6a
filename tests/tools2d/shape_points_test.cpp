// What regular polygons and rounded rectangles offer beyond their outline:
// the points they hand to snapping in order, their lines of the text
// export, and their crossings with a picked arc or quadratic curve.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/regular_polygon.h"
#include "tools2d/round_rect.h"

namespace tools2d_test {
namespace {

class ShapePointsTest : public Tools2DTest {
 protected:
  tb::Handle& Build(std::int16_t kind, ToolPoint a, ToolPoint b) {
    TTool& tool = *handler_->ToolOfKind(kind);
    const ToolPoint clicks[3] = {a, b, {}};
    const tb::Handle loaned = tb::NewHandleClear(sizeof clicks);
    std::memcpy(tb::Deref(loaned), clicks, sizeof clicks);
    tb::Handle h;
    {
      ToolPointsLoan loan(tool, 2, loaned);
      h = tool.BuildResult();
    }
    tb::DisposeHandle(loaned);
    tool.ComputeElementBounds(h);
    return Own(h);
  }
  // The text export lines of the element, as written.
  std::vector<std::string> TextLines(tb::Handle h) {
    const tools_test::Bytes bytes = tools_test::Capture([&](std::int16_t file) {
      handler_->textExport.Reset();
      ToolOfElement(h)->ExportElementText(file, h, false);
    });
    std::vector<std::string> lines;
    std::string line;
    for (std::uint8_t c : bytes) {
      if (c == '\r') {
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(static_cast<char>(c));
      }
    }
    return lines;
  }
};

// A tool that records the reference points handed to it.
struct Recorder : TTool {
  struct Point {
    ToolPoint p;
    bool add;
  };
  struct Arc {
    ToolPoint centre;
    double start, end;
  };
  std::vector<Point> points;
  std::vector<Arc> arcs;
  std::vector<int> order;  // 0: a point, 1: an arc
  void AddSegmentDivisionPoints(const double point[2], bool add) override {
    points.push_back({{point[0], point[1]}, add});
    order.push_back(0);
  }
  void AddArcDivisionPoints(const double centre[2], double start, double end) override {
    arcs.push_back({{centre[0], centre[1]}, start, end});
    order.push_back(1);
  }
};

TEST_F(ShapePointsTest, PolygonsOfferTheCentreThenEveryEdgeClosingEdgeIncluded) {
  RegularPolygonSideCount() = 4;
  tb::Handle& h = Build(50, {0, 0}, {1, 0});  // vertices (1,-1) (-1,-1) (-1,1) (1,1)
  Recorder r;
  handler_->ToolOfKind(50)->AddDivisionPoints(h, r);
  const Recorder::Point want[] = {{{0, 0}, false},  {{1, 1}, false}, {{1, -1}, true},
                                  {{-1, -1}, true}, {{-1, 1}, true}, {{1, 1}, true}};
  ASSERT_EQ(r.points.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_NEAR(r.points[i].p.v, want[i].p.v, 1e-12) << i;
    EXPECT_NEAR(r.points[i].p.h, want[i].p.h, 1e-12) << i;
    EXPECT_EQ(r.points[i].add, want[i].add) << i;
  }
  EXPECT_TRUE(r.arcs.empty());
}

TEST_F(ShapePointsTest, RoundedRectanglesOfferCornersCentreThenSidesAndOuterQuarters) {
  SetFilletRadius(1);
  tb::Handle& h = Build(11, {0, 0}, {10, 4});
  Recorder r;
  handler_->ToolOfKind(11)->AddDivisionPoints(h, r);
  const Recorder::Point want[] = {
      {{0, 0}, false}, {{0, 4}, false}, {{10, 4}, false}, {{10, 0}, false}, {{5, 2}, false},
      {{0, 1}, false}, {{0, 3}, true},  {{1, 4}, false},  {{9, 4}, true},   {{10, 3}, false},
      {{10, 1}, true}, {{9, 0}, false}, {{1, 0}, true}};
  ASSERT_EQ(r.points.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(r.points[i].p, want[i].p) << i;
    EXPECT_EQ(r.points[i].add, want[i].add) << i;
  }
  // Each side is followed by the quarter of the corner it runs into.
  const Recorder::Arc arcs[] = {
      {{1, 3}, 0, 90}, {{9, 3}, 90, 180}, {{9, 1}, 180, 270}, {{1, 1}, 270, 360}};
  ASSERT_EQ(r.arcs.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.arcs[i].centre, arcs[i].centre) << i;
    EXPECT_EQ(r.arcs[i].start, arcs[i].start) << i;
    EXPECT_EQ(r.arcs[i].end, arcs[i].end) << i;
  }
  EXPECT_EQ(r.order, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

TEST_F(ShapePointsTest, TextExportEndsWithTheSideCountOrTheRadius) {
  RegularPolygonSideCount() = 7;
  const std::vector<std::string> polygon = TextLines(Build(17, {0, 0}, {1, 0}));
  ASSERT_FALSE(polygon.empty());
  std::size_t sides = 0;
  std::string all;
  for (const std::string& line : polygon) {
    sides += line.ends_with("SIDES\t7") ? 1 : 0;
    all += line + "|";
  }
  EXPECT_EQ(sides, 1u) << all;

  SetFilletRadius(0.75);
  tb::Handle& r = Build(11, {0, 0}, {10, 4});
  tb::Str255 formatted;
  doc_->layout->FormatLength(0.75, formatted);
  const std::vector<std::string> round = TextLines(r);
  std::size_t radius = 0;
  for (const std::string& line : round)
    radius += line.ends_with("CORNER RADIUS\t" + formatted.Str()) ? 1 : 0;
  EXPECT_EQ(radius, 1u);
}

// A closed outline has no line heads: the line-head table leaves every
// kind of the two shapes alone and says so, while the fill table still
// reaches them through the common remapping.
TEST_F(ShapePointsTest, LineHeadRemappingLeavesTheShapesAlone) {
  SetFilletRadius(1);
  for (const std::int16_t kind : {17, 50, 11, 12}) {
    SCOPED_TRACE(kind);
    tb::Handle& h = Build(kind, {0, 0}, {5, 2});
    TTool& tool = *ToolOfElement(h);
    ElementHeader(h)->pen.endHead = 2;
    ElementHeader(h)->fillPattern = 2;
    const std::vector<std::uint8_t> before(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
    EXPECT_FALSE(tool.RemapAttributeIndex(h, 5, 2, 7, nullptr));
    EXPECT_EQ(std::vector<std::uint8_t>(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)), before);
    EXPECT_TRUE(tool.RemapAttributeIndex(h, 7, 2, 7, nullptr));
    EXPECT_EQ(ElementHeader(h)->fillPattern, 7);
    EXPECT_EQ(ElementHeader(h)->pen.endHead, 2);
  }
}

// The picked full circle about c of radius r, as a pick record's geometry.
PickRecord Circle(double cv, double ch, double r) {
  PickRecord p;
  ClearPickRecord(p);
  ArcGeometry g{};
  g.centre[0] = cv;
  g.centre[1] = ch;
  g.axisA[1] = r;
  g.axisB[0] = r;
  std::memcpy(p.geometry, &g, offsetof(ArcGeometry, position));
  p.pickPoint[0] = cv + r;
  p.pickPoint[1] = ch;
  return p;
}

// The straight quadratic curve from (−3, y) to (3, y).
PickRecord FlatCurve(double y) {
  PickRecord p;
  ClearPickRecord(p);
  const double g[6] = {-3, y, 0, y, 3, y};
  std::memcpy(p.geometry, g, sizeof g);
  p.pickPoint[0] = -3;
  p.pickPoint[1] = y;
  return p;
}

TEST_F(ShapePointsTest, PolygonsCrossArcsAndCurvesEdgeByEdge) {
  RegularPolygonSideCount() = 4;
  tb::Handle& h = Build(50, {0, 0}, {1, 0});
  TTool& tool = *handler_->ToolOfKind(50);
  IntersectionResult results[12];
  std::int16_t count = 12;
  tool.IntersectWithArc(h, Circle(0, 0, 1.2), results, count);
  ASSERT_EQ(count, 8);  // twice on every edge
  for (int i = 0; i < count; ++i) {
    EXPECT_NEAR(std::hypot(results[i].v, results[i].h), 1.2, 1e-9) << i;
    EXPECT_NEAR(std::max(std::fabs(results[i].v), std::fabs(results[i].h)), 1, 1e-9) << i;
  }
  count = 3;
  tool.IntersectWithArc(h, Circle(0, 0, 1.2), results, count);
  EXPECT_EQ(count, 3);
  count = 12;
  tool.IntersectWithQuadratic(h, FlatCurve(0.5), results, count);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(results[0].v, -1, 1e-9);  // edge 2 before edge 4
  EXPECT_NEAR(results[1].v, 1, 1e-9);
}

// The distance of p from the outline of the box (0,0)-(10,4) rounded by 1:
// the box [1, 9] x [1, 3] grown by a disc of 1.
double FromOutline(double x, double y) {
  const double cx = std::clamp(x, 1.0, 9.0), cy = std::clamp(y, 1.0, 3.0);
  if (cx == x && cy == y) return std::min({x - 1, 9 - x, y - 1, 3 - y}) + 1;
  return std::fabs(std::hypot(x - cx, y - cy) - 1);
}

TEST_F(ShapePointsTest, RoundedRectanglesCrossArcsAndCurvesCornersFirst) {
  SetFilletRadius(1);
  tb::Handle& h = Build(11, {0, 0}, {10, 4});
  TTool& tool = *handler_->ToolOfKind(11);
  IntersectionResult results[12];
  std::int16_t count = 12;
  // A circle about the middle that passes through all four corner arcs.
  tool.IntersectWithArc(h, Circle(5, 2, 4.8), results, count);
  ASSERT_EQ(count, 4);
  for (int i = 0; i < count; ++i) {
    EXPECT_NEAR(std::hypot(results[i].v - 5, results[i].h - 2), 4.8, 1e-6) << i;
    EXPECT_NEAR(FromOutline(results[i].v, results[i].h), 0, 1e-6) << i;
  }
  // Corner 1 (min x, min y) comes first, corner 4 (max x, min y) last.
  EXPECT_LT(results[0].v, 5);
  EXPECT_LT(results[0].h, 2);
  EXPECT_GT(results[3].v, 5);
  EXPECT_LT(results[3].h, 2);
  // A flat curve from x = -3 to 3 meets the min x side only; one across the
  // whole box meets both x sides, in side order.
  count = 12;
  tool.IntersectWithQuadratic(h, FlatCurve(2), results, count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(results[0].v, 0, 1e-9);
  PickRecord wide;
  ClearPickRecord(wide);
  const double g[6] = {-1, 2, 5, 2, 11, 2};
  std::memcpy(wide.geometry, g, sizeof g);
  count = 12;
  tool.IntersectWithQuadratic(h, wide, results, count);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(results[0].v, 0, 1e-9);
  EXPECT_NEAR(results[1].v, 10, 1e-9);
}

}  // namespace
}  // namespace tools2d_test
