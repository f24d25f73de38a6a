// HATCH entities of DXF files: outlines with holes by the hatch style, edge
// chains joined in order, solid fills and pattern entries of the hatch
// table.
#include <cmath>
#include <numbers>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "context/attribute_entries.h"
#include "tests/common/angles.h"
#include "tests/dxfimport/dxf_import_fixture.h"
#include "tools2d/polyline_tools.h"

namespace {

using namespace dxfimport_test;

// A boundary path as the chunks of a hatch: a closed polyline path.
void PolylinePath(ChunkWriter& w, std::int32_t flags, const std::vector<Point2>& points,
                  const std::vector<double>& bulges = {}) {
  w.Write4(flags | 2);
  w.Write2(bulges.empty() ? 0 : 1);
  w.Write2(1);
  w.Write4(static_cast<std::int32_t>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    w.Write16(points[i]);
    if (!bulges.empty()) w.Write8(bulges[i]);
  }
  w.Write4(0);
}

struct Edge {
  std::int16_t type;
  Point2 a, b;  // line ends, or the centre (a) of an arc
  double radius = 0, start = 0, end = 0;
  std::int16_t ccw = 1;
};

void EdgePath(ChunkWriter& w, std::int32_t flags, const std::vector<Edge>& edges) {
  w.Write4(flags);
  w.Write4(static_cast<std::int32_t>(edges.size()));
  for (const Edge& e : edges) {
    w.Write2(e.type);
    if (e.type == 1) {
      w.Write16(e.a);
      w.Write16(e.b);
    } else {
      w.Write16(e.a);
      w.Write8(e.radius);
      w.Write8(e.start);
      w.Write8(e.end);
      w.Write2(e.ccw);
    }
  }
  w.Write4(0);
}

class DxfHatchTest : public DxfImportTest {
 protected:
  // Imports one hatch whose boundary the function writes.
  void ImportHatch(std::int32_t paths, std::int16_t style,
                   const std::function<void(ChunkWriter&)>& boundary,
                   const std::function<void(HatchData&)>& more = {}) {
    const fs::path path = WriteDxf("hatch.dxf", [&](Drawing& d, EntityList& ms) {
      Add(d, ms, DwgHatchTypeCode(d), "0", 5, [&](EntityHeader&, EntityBody& b) {
        auto& h = std::get<HatchData>(b);
        h.pathCount = paths;
        h.style = style;
        ChunkWriter w(h.boundary);
        boundary(w);
        if (more) more(h);
      });
    });
    ASSERT_EQ(Import(path), 0) << (alerts_.empty() ? "" : alerts_.back());
  }
  static const std::vector<Point2> kSquare;
  static const std::vector<Point2> kHole;
};
const std::vector<Point2> DxfHatchTest::kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<Point2> DxfHatchTest::kHole{{4, 4}, {6, 4}, {6, 6}, {4, 6}};

TEST_F(DxfHatchTest, InnerBoundariesBecomeFiguresAsTheHatchStyleAsks) {
  struct Case {
    std::int16_t style;
    std::int32_t innerFlags;
    std::int16_t figures;
  };
  const Case cases[] = {
      {0, 0, 2},   // normal: every inner boundary is a hole
      {1, 16, 2},  // outer: only the outermost inner boundaries
      {1, 0, 1},
      {2, 16, 1},  // ignore: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.innerFlags);
    ImportHatch(2, c.style, [&](ChunkWriter& w) {
      PolylinePath(w, 1, kSquare);
      PolylinePath(w, c.innerFlags, kHole);
    });
    ASSERT_EQ(List2D().ElementCount(), 1);
    const tb::Handle h = List2D().ElementAt(0);
    EXPECT_EQ(KindOf(h), 2);
    EXPECT_EQ(PolylineFigureCount(h), c.figures);
    EXPECT_EQ(ElementHeader(h)->fillPattern, 1);
    EXPECT_EQ(ElementHeader(h)->fillColour.blue, IndexColour(5).blue);
    TearDown();
    SetUp();
  }
}

TEST_F(DxfHatchTest, EveryExternalBoundaryGivesItsOwnOutline) {
  ImportHatch(3, 0, [&](ChunkWriter& w) {
    PolylinePath(w, 1, kSquare);
    PolylinePath(w, 0, kHole);
    PolylinePath(w, 1, {{20, 0}, {30, 0}, {30, 10}});
  });
  ASSERT_EQ(List2D().ElementCount(), 2);
  EXPECT_EQ(PolylineFigureCount(List2D().ElementAt(0)), 2);
  EXPECT_EQ(PolylineFigureCount(List2D().ElementAt(1)), 1);
  ExpectNear(XY(List2D().ElementAt(1), 1), {20, 0});
}

TEST_F(DxfHatchTest, ACircularBoundaryIsFlattenedOntoItsCircle) {
  ImportHatch(1, 0, [&](ChunkWriter& w) { EdgePath(w, 1, {Edge{2, {5, 5}, {}, 2, 0, 2 * kPi}}); });
  ASSERT_EQ(List2D().ElementCount(), 1);
  const tb::Handle h = List2D().ElementAt(0);
  EXPECT_EQ(ElementHeader(h)->fillPattern, 1);
  const std::int16_t n = ToolOfElement(h)->VertexCount(h);
  ASSERT_GT(n, 8);
  for (std::int16_t i = 1; i <= n; ++i) {
    const auto [x, y] = XY(h, i);
    EXPECT_NEAR(std::hypot(x - 5, y - 5), 2, 1e-6);
  }
}

TEST_F(DxfHatchTest, EdgesAreJoinedEndToEndAndClockwiseArcsTurnClockwise) {
  // The second line is given from its far end: it is appended reversed.
  ImportHatch(1, 0, [&](ChunkWriter& w) {
    EdgePath(w, 1, {Edge{1, {0, 0}, {4, 0}}, Edge{1, {4, 4}, {4, 0}}, Edge{1, {4, 4}, {0, 0}}});
  });
  ASSERT_EQ(List2D().ElementCount(), 1);
  const tb::Handle joined = List2D().ElementAt(0);
  ASSERT_EQ(ToolOfElement(joined)->VertexCount(joined), 6);
  // The store orients the outline; either way round the edges follow
  // each other end to start.
  std::vector<std::pair<double, double>> order{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 0}};
  if (XY(joined, 2) != order[1]) std::reverse(order.begin(), order.end());
  for (std::int16_t i = 0; i < 6; ++i) ExpectNear(XY(joined, i + 1), order[i]);
  TearDown();
  SetUp();
  // A clockwise arc edge from 0 to 90 degrees is built from 360 to 270:
  // the quarter below the x axis.
  ImportHatch(1, 0, [&](ChunkWriter& w) {
    EdgePath(
        w, 1,
        {Edge{2, {0, 0}, {}, 1, 0, kPi / 2, 0}, Edge{1, {0, -1}, {0, 0}}, Edge{1, {0, 0}, {1, 0}}});
  });
  ASSERT_EQ(List2D().ElementCount(), 1);
  const tb::Handle arc = List2D().ElementAt(0);
  const std::int16_t n = ToolOfElement(arc)->VertexCount(arc);
  ASSERT_GT(n, 4);
  for (std::int16_t i = 1; i <= n; ++i) {
    const auto [x, y] = XY(arc, i);
    EXPECT_GE(x, -1e-9);
    EXPECT_LE(y, 1e-9);
  }
}

TEST_F(DxfHatchTest, EllipseAndSplineEdgesAreFlattenedIntoTheOutline) {
  // A whole ellipse about (5, 5), half axes 3 and 1.5.
  ImportHatch(1, 0, [&](ChunkWriter& w) {
    w.Write4(1);
    w.Write4(1);
    w.Write2(3);
    w.Write16({5, 5});
    w.Write16({3, 0});
    w.Write8(0.5);
    w.Write8(0);
    w.Write8(2 * kPi);
    w.Write2(1);
    w.Write4(0);
  });
  ASSERT_EQ(List2D().ElementCount(), 1);
  const tb::Handle oval = List2D().ElementAt(0);
  const std::int16_t n = ToolOfElement(oval)->VertexCount(oval);
  ASSERT_GT(n, 8);
  for (std::int16_t i = 1; i <= n; ++i) {
    const auto [x, y] = XY(oval, i);
    EXPECT_NEAR(std::pow((x - 5) / 3, 2) + std::pow((y - 5) / 1.5, 2), 1, 1e-3);
  }
  TearDown();
  SetUp();
  // A spline from (0, 0) over (2, 4) and (4, 4) to (6, 0), closed by a line.
  ImportHatch(1, 0, [&](ChunkWriter& w) {
    w.Write4(1);
    w.Write4(2);
    w.Write2(4);
    w.Write4(3);
    w.Write2(0);
    w.Write2(0);
    const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
    w.Write4(8);
    for (double k : knots) w.Write8(k);
    w.Write4(4);
    for (Point2 p : {Point2{0, 0}, Point2{2, 4}, Point2{4, 4}, Point2{6, 0}}) w.Write16(p);
    w.Write2(1);
    w.Write16({6, 0});
    w.Write16({0, 0});
    w.Write4(0);
  });
  ASSERT_EQ(List2D().ElementCount(), 1);
  const tb::Handle arch = List2D().ElementAt(0);
  const std::int16_t m = ToolOfElement(arch)->VertexCount(arch);
  ASSERT_GT(m, 4);
  double top = 0;
  for (std::int16_t i = 1; i <= m; ++i) {
    const auto [x, y] = XY(arch, i);
    EXPECT_GE(x, -1e-9);
    EXPECT_LE(x, 6 + 1e-9);
    top = std::max(top, y);
  }
  EXPECT_GT(top, 1);
  EXPECT_LE(top, 4 + 1e-9);
}

TEST_F(DxfHatchTest, BulgedPolylineBoundariesAreFlattenedIntoOneOutline) {
  // A half disc: the straight edge and a bulge of 1 (a half circle).
  ImportHatch(1, 0, [&](ChunkWriter& w) { PolylinePath(w, 1, {{0, 0}, {2, 0}}, {0, 1}); });
  ASSERT_EQ(List2D().ElementCount(), 1);
  const tb::Handle h = List2D().ElementAt(0);
  const std::int16_t n = ToolOfElement(h)->VertexCount(h);
  ASSERT_GT(n, 4);
  double lowest = 1;
  for (std::int16_t i = 1; i <= n; ++i) lowest = std::min(lowest, XY(h, i).second);
  // The bulge turns counter-clockwise from (2, 0) back to (0, 0): the
  // arc lies above the chord.
  EXPECT_GT(lowest, -1e-9);
}

TEST_F(DxfHatchTest, PatternLinesBecomeAHatchTableEntry) {
  auto pattern = [](std::int32_t lines) {
    return [lines](HatchData& h) {
      h.solidFill = 0;
      h.patternName = "CROSS";
      h.patternLineCount = lines;
      ChunkWriter w(h.pattern);
      for (std::int32_t k = 0; k < lines; ++k) {
        const double angle = k == 0 ? kPi / 4 : 3 * kPi / 4;
        w.Write8(angle);
        w.Write16(Point2{0, k == 0 ? 0.0 : 0.5});
        w.Write16(Point2{-0.5 * std::sin(angle), 0.5 * std::cos(angle)});  // 0.5 apart
        const std::int16_t dashes = k == 0 ? 0 : 2;
        w.Write2(dashes);
        if (dashes) {
          w.Write8(-0.1);
          w.Write8(0.2);
        }
      }
    };
  };
  // Without lines the hatch is not imported.
  ImportHatch(
      1, 0, [&](ChunkWriter& w) { PolylinePath(w, 1, kSquare); }, pattern(0));
  EXPECT_EQ(List2D().ElementCount(), 0);
  TearDown();
  SetUp();
  ImportHatch(
      1, 0, [&](ChunkWriter& w) { PolylinePath(w, 1, kSquare); }, pattern(2));
  ASSERT_EQ(List2D().ElementCount(), 1);
  const std::int16_t value = ElementHeader(List2D().ElementAt(0))->fillPattern;
  ASSERT_GE(value, 256);
  HatchEntry entry{};
  DocumentAttributeTables(*doc_)->Hatches().GetEntry(static_cast<std::int16_t>(value - 255),
                                                     &entry);
  EXPECT_EQ(int(entry.families[0].linesPerGroup), 1);
  EXPECT_NEAR(entry.families[0].angle, 45, 1e-4);
  EXPECT_NEAR(entry.families[0].spacing, 0.5, 1e-6);
  EXPECT_EQ(int(entry.families[0].lineType), 0);
  EXPECT_NEAR(entry.families[1].angle, 135, 1e-4);
  // The second line's base lies 0.5 × cos 45° off the first along its
  // normal: a phase of 0.3536 within the spacing of 0.5.
  EXPECT_NEAR(entry.families[1].offset, 0.5 * std::sqrt(0.5), 1e-6);
  EXPECT_GT(int(entry.families[1].lineType), 0);
  EXPECT_EQ(int(entry.families[2].linesPerGroup), 0);
}

}  // namespace
