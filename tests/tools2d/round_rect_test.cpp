// Rounded rectangles of both kinds: the radius a new element takes, bounds
// and measures with the effective radius, the polyline form, exploding into
// arcs and lines, picking (sides, inside, corners), intersections in corner
// and side order, transforms, and the 154-byte record in the element stream.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "document/element_edits.h"
#include "tests/common/angles.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/round_rect.h"
#include "ui/dialogs/entry_fields.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

class RoundRectTest : public Tools2DTest {
 protected:
  TRRectangle1Tool& Round(std::int16_t kind) {
    return *dynamic_cast<TRRectangle1Tool*>(handler_->ToolOfKind(kind));
  }
  tb::Handle& Build(std::int16_t kind, ToolPoint p1, ToolPoint p2) {
    TRRectangle1Tool& tool = Round(kind);
    const ToolPoint clicks[3] = {p1, p2, {}};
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
  TLayerG& List() { return *doc_->Space(1)->list2D; }
};

TEST_F(RoundRectTest, NewElementsTakeTheRadiusAndMeasureWithTheEffectiveOne) {
  struct Case {
    std::int16_t kind;
    ToolPoint p1, p2;
    double fillet;  // < 0: the built-in setting
    double radius;
    RealRect bounds;
    double perimeter, area;
  };
  const Case cases[] = {
      // With the built-in setting (first, before any case changes it).
      {11,
       {0, 0},
       {1, 1},
       -1,
       0.3048006,
       {0, 0, 1, 1},
       4 - 8 * 0.3048006 + 2 * kPi * 0.3048006,
       1 - 4 * 0.3048006 * 0.3048006 + kPi * 0.3048006 * 0.3048006},
      {11, {0, 0}, {10, 4}, 1, 1, {0, 0, 10, 4}, 26.283185307, 39.141592654},
      // A radius beyond half the height is stored but drawn and measured as 2.
      {11, {0, 0}, {10, 4}, 3, 3, {0, 0, 10, 4}, 2 * 6 + 2 * 0 + kPi * 4, 40 - 16 + kPi * 4},
      // By centre: the half sizes limit the stored radius.
      {12, {0, 0}, {5, 2}, 3, 2, {-5, -2, 5, 2}, 2 * 6 + 2 * 0 + kPi * 4, 40 - 16 + kPi * 4},
      {11, {2, 1}, {0, 4}, 0, 0, {0, 1, 2, 4}, 10, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " fillet " << c.fillet);
    if (c.fillet >= 0) SetFilletRadius(c.fillet);
    tb::Handle& h = Build(c.kind, c.p1, c.p2);
    TRRectangle1Tool& tool = Round(c.kind);
    EXPECT_EQ(tb::GetHandleSize(h), 154);
    EXPECT_EQ(tool.ElementHandleSize(7), 154);
    EXPECT_TRUE(tool.IsValidElement(h));
    EXPECT_EQ(Vertices(h), (std::vector<ToolPoint>{c.p1, c.p2}));
    EXPECT_DOUBLE_EQ(TRRectangle1Tool::Radius(h), c.radius);
    EXPECT_EQ(ElementBounds(*ElementHeader(h)), c.bounds);
    double perimeter = -1, area = -1, third = -1;
    tool.MeasureElement(h, true, perimeter, true, area, third);
    EXPECT_NEAR(perimeter, c.perimeter, 1e-8);
    EXPECT_NEAR(area, c.area, 1e-8);
    EXPECT_EQ(third, 0.0);
    EXPECT_TRUE(tool.IsRoundRect());
    EXPECT_FALSE(tool.IsRectangle());
    EXPECT_EQ(tool.IntersectionClass(h), kIntersectStraightEdged);
  }
}

TEST_F(RoundRectTest, ConversionGivesFortyNinePointsFromTheTangentPoints) {
  struct Case {
    double fillet;
    double rho;
  };
  for (const Case c : {Case{1, 1}, Case{3, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.fillet);
    SetFilletRadius(c.fillet);
    tb::Handle& h = Build(11, {0, 0}, {10, 4});
    ElementHeader(h)->fillPattern = 2;
    ElementHeader(h)->layer = 4;
    Round(11).ConvertToPolyline(&h);
    ASSERT_TRUE(h);
    EXPECT_EQ(ToolOfElement(h), &Polyline());
    EXPECT_TRUE(Polyline().IsValidElement(h));
    EXPECT_EQ(ElementHeader(h)->fillPattern, 2);
    EXPECT_EQ(ElementHeader(h)->layer, 4);
    const std::vector<ToolPoint> v = Vertices(h);
    ASSERT_EQ(v.size(), 49u);
    EXPECT_EQ(v[48], v[0]);
    EXPECT_EQ(v[0], (ToolPoint{c.rho, 0}));
    EXPECT_EQ(v[11], (ToolPoint{0, c.rho}));
    EXPECT_EQ(v[12], (ToolPoint{0, 4 - c.rho}));
    EXPECT_EQ(v[24], (ToolPoint{10 - c.rho, 4}));
    EXPECT_EQ(v[36], (ToolPoint{10, c.rho}));
    // Every corner point lies on its corner circle.
    const ToolPoint centre1{c.rho, c.rho};
    for (int i = 0; i < 12; ++i)
      EXPECT_NEAR(std::hypot(v[i].v - centre1.v, v[i].h - centre1.h), c.rho, 1e-12) << i;
  }
}

TEST_F(RoundRectTest, ExplodeGivesFourArcsThenFourLinesWithTheAttributes) {
  SetFilletRadius(1);
  tb::Handle h = Build(11, {0, 0}, {10, 4});
  owned_.pop_back();  // exploding disposes it
  ElementHeader(h)->pen = PenRecord{2, 3, 0, 0, 0};
  ElementHeader(h)->fillPattern = 6;
  ElementHeader(h)->layer = 2;
  ElementHeader(h)->penColour = {0x4000, 0x5000, 0x6000};
  fw::TDynamicArray* pieces = Round(11).ExplodeCollecting(&h);
  EXPECT_FALSE(h);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->GetSize(), 8);
  const ToolPoint lines[4][2] = {
      {{0, 1}, {0, 3}}, {{1, 4}, {9, 4}}, {{10, 3}, {10, 1}}, {{9, 0}, {1, 0}}};
  std::vector<ToolPoint> arc;
  for (fw::ArrayIndex i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    tb::Handle piece;
    pieces->AtGet(i, &piece);
    Own(piece);
    const ElementRecord& e = *ElementHeader(piece);
    EXPECT_EQ(ToolOfElement(piece)->kind, i <= 4 ? 18 : 2);
    EXPECT_TRUE(ToolOfElement(piece)->IsValidElement(piece));
    const PenRecord pen = e.pen;
    EXPECT_EQ(pen.lineType, 3);
    EXPECT_EQ(e.fillPattern, 6);
    EXPECT_EQ(e.layer, 2);
    EXPECT_EQ(e.penColour.green, 0x5000);
    if (i > 4) {
      EXPECT_EQ(Vertices(piece), (std::vector<ToolPoint>{lines[i - 5][0], lines[i - 5][1]}));
    } else if (i == 1) {
      arc = Vertices(piece);
    }
  }
  pieces->Free();
  // The first arc runs between corner 1's tangent points about (1, 1),
  // through the middle of its outer quarter.
  ASSERT_EQ(arc.size(), 3u);
  EXPECT_NEAR(arc[0].v, 1, 1e-12);
  EXPECT_NEAR(arc[0].h, 0, 1e-12);
  EXPECT_NEAR(arc[1].v, 0, 1e-12);
  EXPECT_NEAR(arc[1].h, 1, 1e-12);
  EXPECT_NEAR(std::hypot(arc[2].v - 1, arc[2].h - 1), 1, 1e-12);
  EXPECT_LT(arc[2].v, 1);
  // Exploded on its own, the pieces go into the drawing.
  const std::int32_t before = List().ElementCount();
  tb::Handle direct = Build(12, {5, 5}, {8, 7});
  owned_.pop_back();
  Round(12).ExplodeToLines(&direct);
  EXPECT_FALSE(direct);
  EXPECT_EQ(List().ElementCount() - before, 8);
}

// Snapping to a rounded rectangle finds the nearest point of its outline
// as drawn: on a side, on a corner's arc of the effective radius, or the
// centre; the sharp corner where a stored point stands is no answer.
TEST_F(RoundRectTest, SnappingFindsTheNearestPointOfTheOutline) {
  struct Case {
    const char* what;
    double fillet;
    ToolPoint at;
    double tolerance;
    bool found;
    ToolPoint best;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {"a side", 1, {5, -0.3}, 1, true, {5, 0}},
      {"a side, inside", 1, {9.8, 2}, 1, true, {10, 2}},
      {"corner 1's arc", 1, {1 - 1.2 * s, 1 - 1.2 * s}, 1, true, {1 - s, 1 - s}},
      {"corner 3's arc", 1, {9 + 1.2 * s, 3 + 1.2 * s}, 1, true, {9 + s, 3 + s}},
      {"the sharp corner is not drawn", 1, {-0.05, -0.05}, 0.2, false, {}},
      {"the centre", 1, {5.1, 2}, 1, true, {5, 2}},
      // Stored radius 3, drawn with 2: the short sides are half circles.
      {"the effective radius", 3, {-0.5, 2}, 1, true, {0, 2}},
      {"no radius: the sharp corner", 0, {-0.1, -0.1}, 1, true, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFilletRadius(c.fillet);
    ExpectSnap(Round(11), Build(11, {0, 0}, {10, 4}), c.at, c.tolerance, c.found, c.best);
  }
}

TEST_F(RoundRectTest, PicksAtSidesInsideAndOnTheCorners) {
  SetFilletRadius(1);
  tb::Handle& h = Build(11, {0, 0}, {10, 4});
  struct Case {
    ToolPoint at;
    std::int16_t fill;
    bool hit;
    std::int32_t flag;
    ToolPoint corner;  // for flag 2
  };
  const double s = 1 - std::sqrt(0.5);  // the outer point of a corner's quarter
  const Case cases[] = {
      {{0.05, 2}, 0, true, 1, {}},       // the min x side
      {{5, 3.95}, 0, true, 1, {}},       // the max y side
      {{5, 2}, 0, false, 0, {}},         // inside, unfilled
      {{5, 2}, 1, true, 0, {}},          // inside, filled
      {{s, s}, 0, true, 2, {1, 1}},      // corner 1
      {{s, 4 - s}, 0, true, 2, {1, 3}},  // corner 2
      {{10 - s, 4 - s}, 0, true, 2, {9, 3}},
      {{10 - s, s}, 0, true, 2, {9, 1}},
      {{0.02, 0.02}, 0, false, 0, {}},  // the cut-off box corner
      {{1.3, 1.3}, 0, false, 0, {}},    // inside the corner circle, unfilled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.v << ", " << c.at.h << " fill " << c.fill);
    ElementHeader(h)->fillPattern = c.fill;
    PickRecord r = PickAt(c.at.v, c.at.h, 0.1);
    r.hitIndex = 7;
    r.geometry[6] = r.geometry[7] = 45;
    EXPECT_EQ(Round(11).HitTest(h, r), c.hit);
    EXPECT_EQ(r.hitFlag, c.flag);
    if (c.flag == 1) {
      EXPECT_EQ(r.hitGeometry, kHitSegment);
    }
    if (c.flag == 2) {
      EXPECT_EQ(r.hitGeometry, 13);
      const double want[8] = {c.corner.v, c.corner.h, 0, 1, 1, 0, 0, 0};
      for (int i = 0; i < 8; ++i) EXPECT_EQ(r.geometry[i], want[i]) << i;
      EXPECT_EQ(r.hitIndex, 0);  // no index of an earlier pick stays
    }
  }
  // The nearest point: the eight ends of the corner arcs, with r as stored.
  double best = 0.5, out[2] = {0, 0};
  const double near[2] = {9.1, 3.9};
  EXPECT_TRUE(Round(11).NearestVertex(h, near, &best, out));
  EXPECT_EQ((ToolPoint{out[0], out[1]}), (ToolPoint{9, 4}));
}

TEST_F(RoundRectTest, IntersectionsTakeCornersFirstThenSidesWithinTheCapacity) {
  SetFilletRadius(1);
  tb::Handle& h = Build(11, {0, 0}, {10, 4});
  IntersectionResult results[8];
  std::int16_t count = 8;
  // Across the middle: the min x side, then the max x side.
  Round(11).IntersectWithSegment(h, {-1, 2}, {11, 2}, results, count);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(results[0].v, 0, 1e-12);
  EXPECT_NEAR(results[1].v, 10, 1e-12);
  EXPECT_NEAR(results[0].h, 2, 1e-12);
  // Near the bottom: corners 1 and 4 come before the min y side's
  // crossing... which this line misses, so only the two corners.
  count = 8;
  Round(11).IntersectWithSegment(h, {-1, 0.5}, {11, 0.5}, results, count);
  ASSERT_EQ(count, 2);
  const double x = 1 - std::sqrt(1 - 0.25);
  EXPECT_NEAR(results[0].v, x, 1e-9);
  EXPECT_NEAR(results[1].v, 10 - x, 1e-9);
  count = 1;
  Round(11).IntersectWithSegment(h, {-1, 0.5}, {11, 0.5}, results, count);
  EXPECT_EQ(count, 1);
  count = 0;
  Round(11).IntersectWithSegment(h, {-1, 0.5}, {11, 0.5}, results, count);
  EXPECT_EQ(count, 0);
}

TransformRecord RoundRectRotation(double degrees) {
  TransformRecord r;
  TransformRecordInit(r);
  const double a = degrees * kPi / 180;
  r.code = 3;
  r.m1 = std::sin(a);
  r.m2 = std::cos(a);
  r.m3 = std::cos(a);
  r.m4 = -std::sin(a);
  return r;
}

TEST_F(RoundRectTest, ThirtyDegreesMakeAPolylineAndNinetyKeepTheKind) {
  SetFilletRadius(1);
  for (std::int16_t kind : {11, 12}) {
    SCOPED_TRACE(kind);
    tb::Handle& h = Build(kind, {1, 1}, {5, 3});
    SetSelectedAll(h);
    TransformRecord quarter = RoundRectRotation(90);
    EXPECT_TRUE(Round(kind).ApplyTransform(&h, quarter, nullptr, nullptr));
    EXPECT_EQ(ToolOfElement(h), &Round(kind));
    EXPECT_DOUBLE_EQ(TRRectangle1Tool::Radius(h), 1);
    TransformRecord thirty = RoundRectRotation(30);
    EXPECT_TRUE(Round(kind).ApplyTransform(&h, thirty, nullptr, nullptr));
    ASSERT_EQ(ToolOfElement(h), &Polyline());
    EXPECT_EQ(ElementHeader(h)->pointCount, 49);
  }
}

// The stream of a record as a machine of the other byte order writes it.
Bytes OtherOrderStream(const Bytes& host) {
  Bytes out = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  rev(0, 4);
  rev(4, 4);
  for (std::size_t o : {4, 12, 20, 28}) rev(4 + o, 8);
  rev(4 + 38, 2);
  rev(4 + 48, 2);
  for (std::size_t o = 86; o < 110; o += 2) rev(4 + o, 2);
  for (std::size_t o : {110, 118, 128, 136, 146}) rev(4 + o, 8);
  rev(out.size() - 4, 4);
  return out;
}

TEST_F(RoundRectTest, RecordsReadBackFromEitherByteOrderAndOtherSizesAreRefused) {
  SetFilletRadius(0.75);
  for (std::int16_t kind : {11, 12}) {
    SCOPED_TRACE(kind);
    tb::Handle& h = Build(kind, {1.5, -2}, {4, 3});
    ElementHeader(h)->pen = PenRecord{2, 3, 1, 0, 0};
    ElementHeader(h)->fillPattern = 4;
    const Bytes host = Capture([&](std::int16_t f) { Round(kind).WriteElement(f, h); });
    ASSERT_EQ(host.size(), 4u + 154 + 4);
    for (bool foreign : {false, true}) {
      SCOPED_TRACE(foreign ? "other order" : "this order");
      ForeignByteOrderFlag = foreign ? 1 : 0;
      tb::Handle read;
      Replay(foreign ? OtherOrderStream(host) : host,
             [&](std::int16_t f) { handler_->ReadElement(f, &read); });
      ClearReadingFlags();
      ASSERT_TRUE(read);
      Own(read);
      EXPECT_EQ(ToolOfElement(read), &Round(kind));
      ASSERT_EQ(tb::GetHandleSize(read), 154);
      EXPECT_EQ(std::memcmp(tb::Deref(read) + 4, tb::Deref(h) + 4, 150), 0);
    }
    for (std::int32_t size : {153, 155}) {
      Bytes b(4);
      std::memcpy(b.data(), &size, 4);
      b.insert(b.end(), host.begin() + 4, host.begin() + 4 + std::min(size, 154));
      if (size > 154) b.push_back(0);
      b.insert(b.end(), 4, 0);
      tb::Handle read;
      EXPECT_ANY_THROW(Replay(b, [&](std::int16_t f) { handler_->ReadElement(f, &read); })) << size;
      EXPECT_FALSE(read);
      ClearReadingFlags();
    }
  }
}

TEST_F(RoundRectTest, TheParameterViewShowsAndSetsTheRadiusAndRefusesNegativeOnes) {
  SetFilletRadius(1);
  tb::Handle& h = Build(11, {0, 0}, {10, 4});
  fw::TView* view = Round(11).CreateParamView();
  ASSERT_TRUE(view);
  EXPECT_EQ(Round(11).optionsTitleItem, 33);
  auto* field = dynamic_cast<TUUEditText*>(view->FindSubviewById(fw::MakeID("Radi")));
  ASSERT_TRUE(field);
  Round(11).ExchangeParamView(1, view, h);
  EXPECT_DOUBLE_EQ(field->GetLength(), 1);
  EXPECT_EQ(field->Validate(), fw::kValidValue);
  field->SetLength(2.5, doc_->layout);
  Round(11).ExchangeParamView(2, view, h);
  EXPECT_DOUBLE_EQ(TRRectangle1Tool::Radius(h), 2.5);
  field->SetText("-3", false);
  EXPECT_EQ(field->Validate(), fw::kValueTooSmall);
  EXPECT_FALSE(field->ValidationMessage(fw::kValueTooSmall).empty());
  view->Free();
  fw::TView* centred = Round(12).CreateParamView();
  ASSERT_TRUE(centred);
  EXPECT_EQ(Round(12).optionsTitleItem, 34);
  centred->Free();
}

}  // namespace
}  // namespace tools2d_test
