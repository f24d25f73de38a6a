// Regular polygons of both constructions: vertices in order, bounds and
// measures, the shared side count, picking, the polyline form, byte order,
// intersections, the element stream (sizes, either byte order, refusals) and
// the side count of the parameter view.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/framework/control_text.h"
#include "platform/framework/view.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/regular_polygon.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

constexpr double kRoot3 = 1.7320508075688772;

// Build takes no side count: it comes from RegularPolygonSideCount() at the time of the call, so a
// test sets that first. The count is shared state, and two tests start from the default of 6
// without setting it, so a value must not carry over from one test to the next.
class RegularPolygonTest : public Tools2DTest {
 protected:
  TRegPolyTool_1& Poly(std::int16_t kind) {
    return *dynamic_cast<TRegPolyTool_1*>(handler_->ToolOfKind(kind));
  }
  // Builds with the shared count as it stands, then computes the bounds as
  // adding does.
  tb::Handle& Build(std::int16_t kind, ToolPoint centre, ToolPoint through) {
    TRegPolyTool_1& tool = Poly(kind);
    const ToolPoint clicks[3] = {centre, through, {}};
    const tb::Handle loaned = tb::NewHandleClear(sizeof clicks);
    std::memcpy(tb::Deref(loaned), clicks, sizeof clicks);
    tb::Handle h;
    {
      // The loan has a block of its own so that it ends before the points it refers to are
      // disposed of.
      ToolPointsLoan loan(tool, 2, loaned);
      h = tool.BuildResult();
    }
    tb::DisposeHandle(loaned);
    tool.ComputeElementBounds(h);
    return Own(h);
  }
  std::vector<ToolPoint> Corners(tb::Handle h) {
    std::vector<ToolPoint> out;
    const auto* r = reinterpret_cast<const RegularPolygonElement*>(tb::Deref(h));
    for (std::int16_t k = 0; k < LastPointOf(h); ++k) {
      Point2DRecord v;
      // Vertices are 18 bytes apart with two doubles in the first 16, so they do not stay aligned
      // for a double (the second starts at byte 166 of the record). Copying the bytes avoids a
      // misaligned read.
      std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(r->vertices) + 18 * k, sizeof v);
      out.push_back({v.first, v.second});
    }
    return out;
  }
};

void ExpectNear(const std::vector<ToolPoint>& got, const std::vector<ToolPoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].v, want[i].v, 1e-6) << "vertex " << i + 1;
    EXPECT_NEAR(got[i].h, want[i].h, 1e-6) << "vertex " << i + 1;
  }
}

// Kind 17 takes the through point as vertex 1, kind 50 as the middle of the closing edge. At
// distance 1 that is the circumradius in one case and the inner radius in the other, so the kind
// 50 triangle is twice as large, with perimeter 6 * root 3 against 3 * root 3 and four times the
// area. Sizes are 148 + 18 * n, for a triangle 148 + 54 = 202.
TEST_F(RegularPolygonTest, BothConstructionsGiveTheirVerticesBoundsAndMeasures) {
  struct Case {
    std::int16_t kind, n;
    std::vector<ToolPoint> vertices;  // empty: only the measures are checked
    RealRect bounds;
    double perimeter, area;
    std::int32_t size;
  };
  const double r2 = 2 / kRoot3;  // the hexagon's circumradius about an inner circle of 1
  const Case cases[] = {
      {17,
       3,
       {{1, 0}, {-0.5, -kRoot3 / 2}, {-0.5, kRoot3 / 2}},
       {-0.5, -kRoot3 / 2, 1, kRoot3 / 2},
       3 * kRoot3,
       3 * kRoot3 / 4,
       202},
      {50,
       3,
       {{1, -kRoot3}, {-2, 0}, {1, kRoot3}},
       {-2, -kRoot3, 1, kRoot3},
       6 * kRoot3,
       3 * kRoot3,
       202},
      {17, 4, {{1, 0}, {0, -1}, {-1, 0}, {0, 1}}, {-1, -1, 1, 1}, 4 * std::sqrt(2.0), 2.0, 220},
      {50, 4, {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}}, {-1, -1, 1, 1}, 8.0, 4.0, 220},
      {17, 6, {}, {-1, -kRoot3 / 2, 1, kRoot3 / 2}, 6.0, 2.598076211, 256},
      {50, 6, {}, {-1, -r2, 1, r2}, 6 * r2, 2 * kRoot3, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " n " << c.n);
    RegularPolygonSideCount() = c.n;
    tb::Handle& h = Build(c.kind, {0, 0}, {1, 0});
    TRegPolyTool_1& tool = Poly(c.kind);
    EXPECT_EQ(tb::GetHandleSize(h), c.size);
    EXPECT_EQ(tool.ElementHandleSize(c.n), c.size);
    EXPECT_TRUE(tool.IsValidElement(h));
    // pointCount stays 2 for any n: it counts the defining points, while the vertices follow them
    // in the record and are counted by sides.
    EXPECT_EQ(ElementHeader(h)->pointCount, 2);
    // The two defining points stay as clicked.
    EXPECT_EQ(Vertices(h), (std::vector<ToolPoint>{{0, 0}, {1, 0}}));
    if (!c.vertices.empty()) ExpectNear(Corners(h), c.vertices);
    const RealRect b = ElementBounds(*ElementHeader(h));
    EXPECT_NEAR(b.minFirst, c.bounds.minFirst, 1e-9);
    EXPECT_NEAR(b.minSecond, c.bounds.minSecond, 1e-9);
    EXPECT_NEAR(b.maxFirst, c.bounds.maxFirst, 1e-9);
    EXPECT_NEAR(b.maxSecond, c.bounds.maxSecond, 1e-9);
    double perimeter = -1, area = -1, third = -1;
    tool.MeasureElement(h, true, perimeter, true, area, third);
    EXPECT_NEAR(perimeter, c.perimeter, 1e-6);
    EXPECT_NEAR(area, c.area, 1e-6);
    EXPECT_EQ(third, 0.0);
    tool.MeasureElement(h, false, perimeter, false, area, third);
    EXPECT_EQ(perimeter + area, 0.0);
    EXPECT_EQ(tool.LastPointIndex(h), c.n);
    double centre[2] = {9, 9};
    EXPECT_TRUE(tool.GetCentre(h, tb::Point{}, centre));
    EXPECT_EQ(centre[0] + centre[1], 0.0);
    // The kind predicates the element operations ask.
    EXPECT_TRUE(tool.IsRegularPolygon());
    EXPECT_TRUE(tool.HasSideCount());
    EXPECT_EQ(tool.IntersectionClass(h), 4);
    EXPECT_EQ(tool.UpgradeElement(h), h);
  }
  // The edge construction puts the through point at the middle of the edge
  // from vertex n to vertex 1.
  RegularPolygonSideCount() = 5;
  tb::Handle& pentagon = Build(50, {2, 3}, {4, 4});
  const std::vector<ToolPoint> v = Corners(pentagon);
  EXPECT_NEAR((v[4].v + v[0].v) / 2, 4, 1e-9);
  EXPECT_NEAR((v[4].h + v[0].h) / 2, 4, 1e-9);
}

TEST_F(RegularPolygonTest, TheThroughPointTurnsThePolygon) {
  RegularPolygonSideCount() = 4;
  tb::Handle& h = Build(17, {0, 0}, {0, 1});
  const std::vector<ToolPoint> v = Corners(h);
  // The turn from vertex to vertex has a fixed direction: a quarter step leads from (0, 1) to (1,
  // 0), just as it leads from (1, 0) to (0, -1) in the table of the test above.
  ExpectNear({v[0], v[1]}, {{0, 1}, {1, 0}});
}

TEST_F(RegularPolygonTest, ASharedCountBelowThreeBuildsTriangles) {
  EXPECT_EQ(RegularPolygonSideCount(), 6);  // the built-in default
  EXPECT_EQ(LastPointOf(Build(17, {0, 0}, {1, 0})), 6);
  for (std::int16_t count : {0, 1, 2, -5}) {
    SCOPED_TRACE(count);
    // The minimum of three is applied to the record being built, not to the setting: with -5 the
    // record gets 3 sides and 202 bytes while the setting still reads -5.
    RegularPolygonSideCount() = count;
    tb::Handle& h = Build(17, {0, 0}, {1, 0});
    EXPECT_EQ(LastPointOf(h), 3);
    EXPECT_EQ(tb::GetHandleSize(h), 202);
    EXPECT_EQ(RegularPolygonSideCount(), count);  // the setting itself is kept
  }
}

// The vertices are (1, -1), (-1, -1), (-1, 1), (1, 1), so edge 1 lies at second -1, edge 2 at
// first -1, edge 3 at second 1 and the closing edge 4 at first 1. Where two edges are in reach the
// higher number is recorded: (0.98, -0.98) is 0.02 from edges 1 and 4 and gives 4.
TEST_F(RegularPolygonTest, PicksAtEdgesInsideWhenFilledAndTheLaterEdgeAtAVertex) {
  RegularPolygonSideCount() = 4;
  tb::Handle& h = Build(50, {0, 0}, {1, 0});  // the square ±1
  TRegPolyTool_1& tool = Poly(50);
  struct Case {
    ToolPoint at;
    std::int16_t fill;
    bool hit;
    std::int16_t edge;  // 0: no edge
  };
  const Case cases[] = {
      {{1.05, 0.5}, 0, true, 4},     // near the edge from vertex 4 to 1
      {{0, -0.97}, 0, true, 1},      // the edge from vertex 1 to 2
      {{0.2, 0.1}, 0, false, 0},     // inside, unfilled
      {{0.2, 0.1}, 3, true, 0},      // inside, filled
      {{1.5, 1.5}, 3, false, 0},     // outside, filled
      {{0.98, -0.98}, 0, true, 4},   // vertex 1: edges 1 and 4 meet; the closing edge is later
      {{-0.98, -0.98}, 0, true, 2},  // vertex 2: edges 1 and 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.v << ", " << c.at.h << " fill " << c.fill);
    ElementHeader(h)->fillPattern = c.fill;
    PickRecord r = PickAt(c.at.v, c.at.h, 0.1);
    EXPECT_EQ(tool.HitTest(h, r), c.hit);
    EXPECT_EQ(r.hitIndex, c.edge);
    if (c.edge) {
      EXPECT_EQ(r.hitFlag, 1);
      EXPECT_EQ(r.hitGeometry, kHitSegment);
      // The modulo takes the end of edge 4 back to vertex 1.
      const ToolPoint a = Corners(h)[c.edge - 1], b = Corners(h)[c.edge % 4];
      EXPECT_EQ((ToolPoint{r.geometry[0], r.geometry[1]}), a);
      EXPECT_EQ((ToolPoint{r.geometry[2], r.geometry[3]}), b);
    }
  }
  // The nearest vertex takes only vertices, strictly nearer than the best.
  double best = 1.0, out[2] = {9, 9};
  const double near[2] = {0.9, 0.8};
  // The point is 0.1 from the closing edge but sqrt(0.01 + 0.04), about 0.22, from vertex (1, 1).
  // That beats 1.0, and the vertex is returned rather than the nearer edge point (1, 0.8). The
  // same 0.22 fails against 0.01 below.
  EXPECT_TRUE(tool.NearestVertex(h, near, &best, out));
  EXPECT_NEAR(out[0], 1, 1e-12);
  EXPECT_NEAR(out[1], 1, 1e-12);
  double tight = 0.01;
  EXPECT_FALSE(tool.NearestVertex(h, near, &tight, out));
}

TEST_F(RegularPolygonTest, ConversionGivesAClosedPolylineWithThePolygonsAttributes) {
  tb::Handle& h = Build(17, {0, 0}, {2, 0});  // the default hexagon
  ElementHeader(h)->pen = PenRecord{3, 2, 1, 0, 0};
  ElementHeader(h)->fillPattern = 5;
  ElementHeader(h)->layer = 3;
  ElementHeader(h)->penColour = {0x1111, 0x2222, 0x3333};
  // Copied out before the conversion replaces the record. The later comparison is exact, so the
  // polyline must carry the same values to the last bit.
  const std::vector<ToolPoint> corners = Corners(h);
  Poly(17).ConvertToPolyline(&h);
  ASSERT_TRUE(h);
  EXPECT_EQ(ToolOfElement(h), &Polyline());
  EXPECT_TRUE(Polyline().IsValidElement(h));
  std::vector<ToolPoint> v = Vertices(h);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[6], v[0]);
  v.pop_back();
  EXPECT_EQ(v, corners);
  const ElementRecord& e = *ElementHeader(h);
  const PenRecord pen = e.pen;
  EXPECT_EQ(pen.lineType, 2);
  EXPECT_EQ(e.fillPattern, 5);
  EXPECT_EQ(e.layer, 3);
  EXPECT_EQ(e.penColour.blue, 0x3333);
}

TEST_F(RegularPolygonTest, TwoByteSwapsRestoreEveryByte) {
  for (std::int16_t n : {3, 7, 40}) {
    SCOPED_TRACE(n);
    RegularPolygonSideCount() = n;
    tb::Handle& h = Build(50, {1.5, -2}, {4, 0.25});
    ElementHeader(h)->pen = PenRecord{1, 2, 0, 0, 0};
    const Bytes before(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
    Poly(50).SwapElementByteOrder(h);
    const Bytes swapped(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
    EXPECT_NE(swapped, before);
    // The last vertex is swapped too.
    const std::size_t last = 148 + 18 * std::size_t(n - 1);
    EXPECT_NE(std::memcmp(&swapped[last], &before[last], 16), 0);
    // This call starts with the side count itself in the other order, where 3 reads as 768, so the
    // swap has to find the true count in both directions before it walks the vertices.
    Poly(50).SwapElementByteOrder(h);
    EXPECT_EQ(Bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)), before);
  }
}

TEST_F(RegularPolygonTest, IntersectionsFollowTheEdgesAndStopAtTheCapacity) {
  RegularPolygonSideCount() = 4;
  tb::Handle& h = Build(50, {0, 0}, {1, 0});
  IntersectionResult results[8];
  std::int16_t count = 8;
  Poly(50).IntersectWithSegment(h, {-3, 0.5}, {3, 0.5}, results, count);
  ASSERT_EQ(count, 2);
  // Edge 2 (x = -1) comes before edge 4 (x = 1).
  EXPECT_NEAR(results[0].v, -1, 1e-12);
  EXPECT_NEAR(results[1].v, 1, 1e-12);
  EXPECT_NEAR(results[0].h, 0.5, 1e-12);
  count = 1;
  Poly(50).IntersectWithSegment(h, {-3, 0.5}, {3, 0.5}, results, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Poly(50).IntersectionClass(h), kIntersectStraightEdged);
}

TEST_F(RegularPolygonTest, TheParameterViewShowsAndSetsTheSideCount) {
  RegularPolygonSideCount() = 5;
  tb::Handle& h = Build(17, {0, 0}, {1, 0});
  for (std::int16_t kind : {17, 50}) {
    fw::TView* view = Poly(kind).CreateParamView();
    ASSERT_TRUE(view);
    auto* field = dynamic_cast<fw::TNumberText*>(view->FindSubviewById(fw::MakeID("NumT")));
    ASSERT_TRUE(field);
    // Read from the record because h is used for both views: it has 5 sides in the first round and
    // 3 in the second, after the typed 0 was raised to 3.
    const std::int16_t before = LastPointOf(h);
    // Direction 1 fills the field from the record and direction 2 stores the field in the record.
    // Both views go through kind 17, the kind of h, so the view of kind 50 must offer the same
    // field.
    Poly(17).ExchangeParamView(1, view, h);
    EXPECT_EQ(field->GetValue(), before);
    struct Entry {
      std::int32_t typed;
      std::int16_t stored;
    };
    for (const Entry e : {Entry{8, 8}, Entry{2, 3}, Entry{0, 3}}) {
      field->SetValue(e.typed, false);
      Poly(17).ExchangeParamView(2, view, h);
      Poly(17).ComputeElementBounds(h);
      EXPECT_EQ(LastPointOf(h), e.stored);
      // The block has to follow the count both ways: 148 + 18 * 8 = 292 bytes for 8 sides, then
      // back to 202 for 3.
      EXPECT_EQ(tb::GetHandleSize(h), RegularPolygonRecordSize(e.stored));
      EXPECT_TRUE(Poly(17).IsValidElement(h));
    }
    Poly(17).ExchangeParamView(3, view, h);  // other directions change nothing
    EXPECT_EQ(LastPointOf(h), 3);
    view->Free();
  }
}

TEST_F(RegularPolygonTest, BoundsLeaveARecordWhoseCountDoesNotFitItsBlock) {
  RegularPolygonSideCount() = 4;
  tb::Handle& h = Build(17, {0, 0}, {1, 0});
  const Bytes before(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
  struct Case {
    std::int16_t points, sides;
  };
  // The block of 220 bytes has room for four vertices. 30000 sides would need 540148 bytes and 6
  // sides 256, while 2 and -1 are below the minimum of three. Computing bounds must neither resize
  // the block to suit such a count nor write vertices past its end.
  for (const Case c : {Case{2, 2}, Case{2, 30000}, Case{3, 6}, Case{2, -1}}) {
    SCOPED_TRACE(testing::Message() << c.points << " points, " << c.sides << " sides");
    ElementHeader(h)->pointCount = c.points;
    reinterpret_cast<RegularPolygonElement*>(tb::Deref(h))->sides = c.sides;
    Poly(17).ComputeElementBounds(h);
    EXPECT_EQ(tb::GetHandleSize(h), 220);
    EXPECT_FALSE(Poly(17).IsValidElement(h));
  }
  // The two edited fields are put back so that the comparison covers the rest of the record: a
  // byte changed by one of the four calls would show.
  ElementHeader(h)->pointCount = 2;
  reinterpret_cast<RegularPolygonElement*>(tb::Deref(h))->sides = 4;
  EXPECT_EQ(Bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)), before);
}

// The stream of a record as a machine of the other byte order writes it.
Bytes PolygonInOtherOrder(const Bytes& host, std::int16_t n) {
  Bytes out = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  rev(0, 4);
  for (std::size_t o : {0, 4, 12, 20, 28}) rev(4 + o, o == 0 ? 4 : 8);
  rev(4 + 38, 2);
  rev(4 + 48, 2);
  for (std::size_t o = 86; o < 110; o += 2) rev(4 + o, 2);
  for (std::size_t o : {110, 118, 128, 136}) rev(4 + o, 8);
  rev(4 + 146, 2);
  // n comes from the caller, since the side count inside out has already been reversed at this
  // point.
  for (std::int16_t k = 0; k < n; ++k) {
    rev(4 + 148 + 18 * std::size_t(k), 8);
    rev(4 + 156 + 18 * std::size_t(k), 8);
  }
  rev(out.size() - 4, 4);
  return out;
}

TEST_F(RegularPolygonTest, RecordsReadBackFromEitherByteOrderAndDamagedOnesAreRefused) {
  RegularPolygonSideCount() = 5;
  tb::Handle& h = Build(50, {1, 2}, {3, 5});
  ElementHeader(h)->pen = PenRecord{2, 3, 1, 0, 0};
  ElementHeader(h)->fillPattern = 4;
  ElementHeader(h)->penColour = {0x1234, 0x5678, 0x9ABC};
  const Bytes host = Capture([&](std::int16_t f) { Poly(50).WriteElement(f, h); });
  ASSERT_EQ(host.size(), 4u + 238 + 4);
  const Bytes other = PolygonInOtherOrder(host, 5);
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "other order" : "this order");
    ForeignByteOrderFlag = foreign ? 1 : 0;
    tb::Handle read;
    Replay(foreign ? other : host, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    // Cleared before the assertion, which could leave the test with the foreign order still set
    // for later reads.
    ClearReadingFlags();
    ASSERT_TRUE(read);
    Own(read);
    EXPECT_EQ(ToolOfElement(read), &Poly(50));
    ASSERT_EQ(tb::GetHandleSize(read), 238);
    EXPECT_EQ(
        std::memcmp(tb::Deref(read) + 4, tb::Deref(h) + 4, std::size_t(tb::GetHandleSize(h) - 4)),
        0);
  }
  // A count that does not fit the block is refused before any vertex is
  // read; a sound record after it still reads.
  auto damaged = [&](std::int16_t sides, std::int32_t size) {
    Bytes b(4);
    std::memcpy(b.data(), &size, 4);
    b.insert(b.end(), host.begin() + 4, host.begin() + 4 + std::min<std::int32_t>(size, 238));
    if (size > 238) b.insert(b.end(), std::size_t(size - 238), 0);
    // The count takes bytes 146 and 147 of the record, so it is written just where the block
    // reaches 148. With a size of 140 the copy would run past the end of b.
    if (size >= 148) std::memcpy(b.data() + 4 + 146, &sides, 2);
    b.insert(b.end(), 4, 0);
    return b;
  };
  // Two sides need 148 + 36 = 184 bytes, so the first record fits its block and fails on the
  // minimum of three. Five sides need 238, more than the 202 of the second.
  const Bytes refused[] = {
      damaged(2, 184),      // two sides in a block of their size
      damaged(5, 202),      // a block too short for its five vertices
      damaged(30000, 238),  // a count far beyond the block
      damaged(5, 140),      // no room for the count at all
  };
  for (const Bytes& bytes : refused) {
    tb::Handle read;
    EXPECT_ANY_THROW(Replay(bytes, [&](std::int16_t f) { handler_->ReadElement(f, &read); }));
    // A refused read leaves the caller's handle null, so there is nothing to dispose of.
    EXPECT_FALSE(read);
    ClearReadingFlags();
    tb::Handle next;
    Replay(host, [&](std::int16_t f) { handler_->ReadElement(f, &next); });
    ASSERT_TRUE(next);
    Own(next);
  }
}

}  // namespace
}  // namespace tools2d_test
