// Poly-morphs: the corner geometry of every corner type, open and closed
// paths, the conversion to a polyline, exploding, the corner operations,
// vertex deletion, loading corner blocks, the text export, records in
// either byte order, and stored corner types outside the known ones.
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/preferences.h"
#include "core/reading_flags.h"
#include "document/layer_handler.h"
#include "platform/failures/failures.h"
#include "platform/memory/memory.h"
#include "tests/document/document_test_support.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/poly_morph.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

class PolyMorphTest : public Tools2DTest {
 protected:
  TPolyMorfa& Morph() { return *dynamic_cast<TPolyMorfa*>(handler_->ToolOfKind(36)); }

  // A poly-morph of the points; the vertices listed (1-based) get the
  // corner type and values.
  tb::Handle& MakeMorph(const Figure& points, std::vector<int> marked, std::int16_t type, double a,
                        double b) {
    // The element starts as a plain polyline; SetPolyMorphCorners turns it into a poly-morph and
    // gives the flagged vertices their corner. The flags are cleared afterwards so that a later
    // call in a test touches just the vertices it marks itself.
    tb::Handle& h = MakePolyline({points});
    Mark(h, marked);
    SetPolyMorphCorners(h, type, a, b, Morph());
    Mark(h, {});
    Morph().ComputeElementBounds(h);
    return h;
  }
  void Mark(tb::Handle h, const std::vector<int>& marked) {
    // Old flags are wiped before the new ones are set, so each call replaces the earlier marking
    // and an empty list leaves nothing marked. Vertex numbers start at 1.
    for (std::int16_t i = 1; i <= ElementHeader(h)->pointCount; ++i) ElementVertex(h, i)->flag = 0;
    for (int i : marked) ElementVertex(h, static_cast<std::int16_t>(i))->flag = 1;
  }
  // Where the corner begins on the incoming segment. For a fillet of radius 2 at (10, 0) on the
  // way from (0, 0) to (10, 10) this is (8, 0), and B below gives (10, 2) on the outgoing segment.
  // At a plain corner it is the vertex itself.
  static ToolPoint A(tb::Handle h, int i) {
    return {PolyMorphCorner(h, i)->a[0], PolyMorphCorner(h, i)->a[1]};
  }
  static ToolPoint B(tb::Handle h, int i) {
    return {PolyMorphCorner(h, i)->b[0], PolyMorphCorner(h, i)->b[1]};
  }
};

void ExpectNear(const ToolPoint& got, const ToolPoint& want) {
  EXPECT_NEAR(got.v, want.v, 1e-9);
  EXPECT_NEAR(got.h, want.h, 1e-9);
}

// P0 (0, 0) and P (10, 0); P1 decides the turn.
TEST(PolyMorphCornerTest, EveryCornerTypeGivesItsTangentOrCutPoints) {
  struct Case {
    const char* what;
    double p1[2];
    std::int16_t type;
    float value;
    double c0, c1;  // offsets 32 and 40 as set
    ToolPoint a, b;
    float valueAfter;
    // A negative number switches the check of c[0] off, as in the row whose angle is wider than
    // the corner.
    double c0After;
  };
  // A fillet on a right angle starts its radius away from the vertex, so radius 2 gives 10 - 2 =
  // 8. Its value comes back signed by the turn, positive for left and negative for right, whatever
  // sign went in. In type 3, c[1] is measured along the incoming segment and c[0] along the
  // outgoing one. In type 4, c[1] is the length of the cut: sqrt(8) at 45 degrees takes 2 off each
  // side. A cut that does not fit puts both points on the vertex.
  const Case cases[] = {
      {"fillet, left turn", {10, 10}, 1, 2, 0, 0, {8, 0}, {10, 2}, 2, 8},
      {"fillet, right turn", {10, -10}, 1, 2, 0, 0, {8, 0}, {10, -2}, -2, 8},
      {"fillet stored negative on a left turn", {10, 10}, 1, -2, 0, 0, {8, 0}, {10, 2}, 2, 8},
      {"fillet on a straight run", {20, 0}, 1, 2, 0, 0, {10, 0}, {10, 0}, -2, 10},
      {"chamfer by two distances", {10, 10}, 3, 0, 2, 1, {9, 0}, {10, 2}, 0, 2},
      {"two distances too long", {10, 10}, 3, 0, 2, 11, {10, 0}, {10, 0}, 0, 2},
      {"distance and angle", {10, 10}, 2, 45, 0, 2, {8, 0}, {10, 2}, 45, 2},
      {"angle wider than the corner", {10, 10}, 2, 100, 0, 2, {10, 0}, {10, 0}, 100, -1},
      {"length and angle", {10, 10}, 4, 45, 7, std::sqrt(8.0), {8, 0}, {10, 2}, 45, 7},
      {"length too long", {10, 10}, 4, 45, 7, 30, {10, 0}, {10, 0}, 45, 7},
  };
  const double p0[2] = {0, 0}, p[2] = {10, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PolyMorphCornerRecord r{};
    r.type = c.type;
    r.value = c.value;
    r.c[0] = c.c0;
    r.c[1] = c.c1;
    ComputePolyMorphCorner(p0, p, c.p1, r);
    ExpectNear({r.a[0], r.a[1]}, c.a);
    ExpectNear({r.b[0], r.b[1]}, c.b);
    // The unary plus hands the assertion a copy, since it takes its arguments by reference. The
    // corner record packs six doubles, a 2-byte type and a 4-byte value into 54 bytes, so its
    // fields need not be aligned.
    EXPECT_EQ(+r.value, c.valueAfter);
    if (c.c0After >= 0) {
      EXPECT_NEAR(r.c[0], c.c0After, 1e-9) << "offset 32";
    }
  }
  // The fillet's centre lies a radius inside both segments.
  PolyMorphCornerRecord f{};
  f.type = 1;
  f.value = 2;
  const double right[2] = {10, -10};
  ComputePolyMorphCorner(p0, p, right, f);
  ExpectNear({f.c[0], f.c[1]}, {8, -2});
  // A type outside 0..4 keeps every byte.
  PolyMorphCornerRecord odd{};
  // 123 is a marker: if the call computed any point for the unknown type, this coordinate would be
  // overwritten and the byte comparison would fail.
  odd.type = 7;
  odd.a[0] = 123;
  const PolyMorphCornerRecord before = odd;
  ComputePolyMorphCorner(p0, p, right, odd);
  EXPECT_EQ(std::memcmp(&odd, &before, sizeof odd), 0);
}

TEST_F(PolyMorphTest, ClosedPathRoundsItsJoinWhileTheOpenOneKeepsSharpEnds) {
  const Figure closed{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  // The path counts as closed because its last vertex repeats the first, so the join has two
  // records, 1 and 5, and both are marked. The incoming side there is the one from vertex 4, which
  // puts A at (0, 2) and B at (2, 0).
  tb::Handle& ring = MakeMorph(closed, {1, 5}, 1, 2, 0);
  EXPECT_FALSE(Morph().IsOpenPath(ring));
  // Corner 1 and corner n are the same rounded corner at the join.
  ExpectNear(A(ring, 1), {0, 2});
  ExpectNear(B(ring, 1), {2, 0});
  EXPECT_EQ(std::memcmp(PolyMorphCorner(ring, 1), PolyMorphCorner(ring, 5), 54), 0);
  // The outline: the arc at vertex 1, three corners, back to the arc's start.
  const std::int32_t m = 36;
  // With a null buffer the call just returns the number of points; the second call fills a buffer
  // of that size. Here that is 36 for the arc, 3 sharp corners and 1 closing point, 40 in all.
  std::vector<Point2DRecord> points(std::size_t(PolyMorphPolylinePoints(ring, m, nullptr)));
  ASSERT_EQ(points.size(), std::size_t(m + 3 + 1));
  PolyMorphPolylinePoints(ring, m, points.data());
  ExpectNear({points.front().first, points.front().second}, {0, 2});
  ExpectNear({points[m - 1].first, points[m - 1].second}, {2, 0});
  // The closing point has to equal the first one exactly, so no tolerance is used here.
  EXPECT_EQ(+points.back().first, +points.front().first);
  EXPECT_EQ(+points.back().second, +points.front().second);
  // The arc bulges towards the corner it replaces, no further.
  const Point2DRecord& mid = points[m / 2];
  // The fillet's centre is (2, 2). The distance alone would also accept an arc that runs the long
  // way round, with its middle near (3.4, 3.4); the two checks that follow rule that out by asking
  // for the side facing (0, 0).
  EXPECT_NEAR(std::hypot(mid.first - 2, mid.second - 2), 2, 1e-9);
  EXPECT_LT(+mid.first, 2);
  EXPECT_LT(+mid.second, 2);

  // The same path opened: both ends are plain whatever their records say.
  tb::Handle& open = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}}, {1, 5}, 1, 2, 0);
  EXPECT_TRUE(Morph().IsOpenPath(open));
  ExpectNear(A(open, 1), {0, 0});
  ExpectNear(B(open, 5), {0, 1});
  EXPECT_EQ(+PolyMorphCorner(open, 1)->type, 1) << "the record keeps its type";
  // Five vertices give five points: the fillets recorded at the two ends add no arc, because an
  // open end has no second segment to round against.
  EXPECT_EQ(PolyMorphPolylinePoints(open, m, nullptr), 5);
}

TEST_F(PolyMorphTest, ConversionGivesOneArcOfThePreferredPointsPerFillet) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {2}, 1, 2, 0);
  ElementHeader(h)->layer = 3;
  // The counts and indices below hold for 36 points per arc, so a different preference stops the
  // test here.
  ASSERT_EQ(gPreferences.arcSegments, 36);
  Morph().ConvertToPolyline(&h);
  ASSERT_TRUE(h);
  EXPECT_EQ(ToolOfElement(h), &Polyline());
  // The 36 arc points take the place of vertex 2, so 4 vertices become 4 - 1 + 36 = 39. The arc
  // fills v[1] to v[36], and the two remaining corners follow it.
  EXPECT_EQ(ElementHeader(h)->pointCount, 4 + 35);
  EXPECT_EQ(ElementHeader(h)->layer, 3);
  EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, 39}}));
  const std::vector<ToolPoint> v = Vertices(h);
  ExpectNear(v[1], {8, 0});
  ExpectNear(v[36], {10, 2});
  ExpectNear(v.back(), {20, 10});
  // Length and area are the polyline's.
  tb::Handle& again = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {2}, 1, 2, 0);
  double length = 0, area = 0, third = 0;
  Morph().MeasureElement(again, true, length, false, area, third);
  const double arc = std::numbers::pi;  // a quarter of a circle of radius 2
  // The fillet takes 2 off each of the first two sides of 10, and the third keeps its full length.
  // The tolerance is wide because a chain of chords is slightly shorter than the true quarter
  // circle.
  EXPECT_NEAR(length, 8 + 8 + 10 + arc, 1e-2);
}

TEST_F(PolyMorphTest, ExplodeGivesLinesAndArcsInWalkOrder) {
  // A fillet at vertex 2 and a chamfer at vertex 3.
  tb::Handle h = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {2}, 1, 2, 0);
  // Exploding uses the element up and sets the handle to null, so the fixture's entry for it is
  // dropped first. h is a copy here, not a reference into the fixture's list.
  owned_.pop_back();
  Mark(h, {3});
  SetPolyMorphCorners(h, 3, 1, 1, Morph());
  Morph().ComputeElementBounds(h);
  ElementHeader(h)->penColour = {0x4000, 0x5000, 0x6000};
  fw::TDynamicArray* pieces = Morph().ExplodeCollecting(&h);
  EXPECT_FALSE(h);
  ASSERT_NE(pieces, nullptr);
  struct Piece {
    std::int16_t kind;
    std::vector<ToolPoint> points;
  };
  const double m = 2 - std::sqrt(2.0);  // the arc's midpoint is (8 + sqrt 2, 2 - sqrt 2)
  // At each corner the corner's own piece comes first and the straight run leading up to it
  // second; the run to the last vertex closes the list. So the arc precedes (0, 0) to (8, 0), and
  // the chamfer precedes (10, 2) to (10, 9). An arc lists its start, its end and then its
  // midpoint.
  const std::vector<Piece> want{
      {18, {{8, 0}, {10, 2}, {10 - m, m}}},
      {2, {{0, 0}, {8, 0}}},
      {2, {{10, 9}, {11, 10}}},
      {2, {{10, 2}, {10, 9}}},
      {2, {{11, 10}, {20, 10}}},
  };
  ASSERT_EQ(pieces->GetSize(), std::int32_t(want.size()));
  for (fw::ArrayIndex i = 1; i <= pieces->GetSize(); ++i) {
    SCOPED_TRACE(i);
    tb::Handle piece;
    pieces->AtGet(i, &piece);
    Own(piece);
    const Piece& w = want[std::size_t(i - 1)];
    EXPECT_EQ(ToolOfElement(piece)->kind, w.kind);
    EXPECT_EQ(ElementHeader(piece)->penColour.green, 0x5000);
    const std::vector<ToolPoint> got = Vertices(piece);
    // A piece may hold more vertices than are listed; the leading ones are compared.
    ASSERT_GE(got.size(), w.points.size());
    for (std::size_t k = 0; k < w.points.size(); ++k) ExpectNear(got[k], w.points[k]);
  }
  pieces->Free();
}

TEST_F(PolyMorphTest, CornerOperationsOnAPolyMorph) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {2}, 1, 2, 0);
  handler_->chamferKind = 2;  // the settings do not reach a poly-morph
  std::vector<tb::Handle> recorded;
  // The lambda captures nothing so that it can be passed as a plain function pointer; the vector
  // reaches it through the data argument.
  auto note = [](tb::Handle e, void* data) {
    static_cast<std::vector<tb::Handle>*>(data)->push_back(e);
  };
  Mark(h, {2, 3});
  TransformRecord chamfer;
  chamfer.code = 13;
  chamfer.parameter = 5;
  ASSERT_TRUE(Morph().ApplyTransform(&h, chamfer, note, &recorded));
  // Two vertices are marked, yet the element is reported once: the callback runs per element, not
  // per corner.
  EXPECT_EQ(recorded.size(), 1u);
  for (int i : {2, 3}) {
    // Both marked corners become type 2 with 45 degrees and a distance of 1; the parameter 5
    // appears in neither. At vertex 2 this cuts from (9, 0) to (10, 1).
    const PolyMorphCornerRecord& c = *PolyMorphCorner(h, i);
    EXPECT_EQ(+c.type, 2);
    EXPECT_EQ(+c.value, 45.0f);
    EXPECT_EQ(+c.c[1], 1.0);
  }
  ExpectNear(A(h, 2), {9, 0});
  ExpectNear(B(h, 2), {10, 1});
  // Code 14: a radius makes fillets, 0 plain corners.
  TransformRecord round;
  round.code = 14;
  round.parameter = 1.5;
  Mark(h, {2});
  ASSERT_TRUE(Morph().ApplyTransform(&h, round, nullptr, nullptr));
  EXPECT_EQ(+PolyMorphCorner(h, 2)->type, 1);
  EXPECT_EQ(+PolyMorphCorner(h, 2)->value, 1.5f);
  // Radius 0 must also bring the tangent points back to the vertex. A point left over from the 1.5
  // fillet would still be at (8.5, 0).
  round.parameter = 0;
  ASSERT_TRUE(Morph().ApplyTransform(&h, round, nullptr, nullptr));
  EXPECT_EQ(+PolyMorphCorner(h, 2)->type, 0);
  ExpectNear(A(h, 2), {10, 0});
}

TEST_F(PolyMorphTest, MirrorTurnsTheFilletTheOtherWay) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}}, {2}, 1, 2, 0);
  EXPECT_EQ(+PolyMorphCorner(h, 2)->value, 2.0f);
  Mark(h, {1, 2, 3});
  TransformRecord mirror;  // second coordinate negated
  mirror.code = 3;
  mirror.m1 = 0, mirror.m2 = -1, mirror.m3 = 1, mirror.m4 = 0;
  ASSERT_TRUE(Morph().ApplyTransform(&h, mirror, nullptr, nullptr));
  // Mirroring sends (10, 10) to (10, -10), so the left turn at vertex 2 becomes a right turn and
  // the radius changes sign. The size of the fillet stays 2.
  EXPECT_EQ(+PolyMorphCorner(h, 2)->value, -2.0f);
  ExpectNear(A(h, 2), {8, 0});
  ExpectNear(B(h, 2), {10, -2});
}

TEST_F(PolyMorphTest, DeletingVerticesKeepsTheirCornersAndDisposesBelowTwo) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}}, {3}, 1, 2, 0);
  TransformRecord del;
  del.code = 5;
  Mark(h, {2});
  ASSERT_TRUE(Morph().ApplyTransform(&h, del, nullptr, nullptr));
  ASSERT_TRUE(h);
  EXPECT_EQ(ElementHeader(h)->pointCount, 4);
  // A poly-morph takes 110 bytes plus 72 per vertex, 18 for the vertex and 54 for its corner
  // record. Dropping one of five vertices must therefore remove both parts and leave 398 bytes.
  EXPECT_EQ(tb::GetHandleSize(h), 110 + 72 * 4);
  EXPECT_EQ(+PolyMorphCorner(h, 2)->type, 1) << "the fillet moved down with its vertex";
  EXPECT_EQ(ElementHeader(h)->selected, 1);
  // Two of the four vertices go, which leaves the smallest element that is kept. Deleting one more
  // below would leave a single vertex, so the element is disposed of and the handle comes back
  // null.
  Mark(h, {1, 2});
  ASSERT_TRUE(Morph().ApplyTransform(&h, del, nullptr, nullptr));
  ASSERT_TRUE(h);
  EXPECT_EQ(ElementHeader(h)->pointCount, 2);
  Mark(h, {1});
  ASSERT_TRUE(Morph().ApplyTransform(&h, del, nullptr, nullptr));
  EXPECT_FALSE(h);
}

TEST_F(PolyMorphTest, TextExportNamesEachRadiusWithItsVertices) {
  tb::Handle& h =
      MakeMorph({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {30, 20}}, {2, 4}, 1, 2, 0);
  Mark(h, {3});
  SetPolyMorphCorners(h, 1, 1.5, 0, Morph());
  Mark(h, {5});
  SetPolyMorphCorners(h, 3, 1, 1, Morph());  // chamfers write no line
  Morph().ComputeElementBounds(h);
  TLayOut* layout = Morph().layout;
  // The tool belongs to the handler and is shared, so its layout is taken away just for the
  // capture and put back straight after it.
  Morph().layout = nullptr;
  const doc_test::Bytes bytes = doc_test::Capture(
      [&](std::int16_t stream) { Morph().WriteTextGeometry(stream, h, 1, 6, 0); });
  Morph().layout = layout;
  const std::vector<std::string> lines = doc_test::TextLines(bytes);
  std::vector<std::string> radii;
  for (const std::string& l : lines) {
    if (l.find("POINT") == std::string::npos) radii.push_back(l);
  }
  ASSERT_GE(radii.size(), 2u);
  // Other lines without POINT may come earlier in the export, so the radius lines are taken from
  // the end.
  const std::string two = radii[radii.size() - 2], oneHalf = radii.back();
  // The fields are the radius, how many vertices have it and their numbers: radius 2 at two
  // vertices, 2 and 4, then radius 1.5 at one vertex, 3. Equal radii share a line even when their
  // vertices are not neighbours.
  EXPECT_NE(two.find("\t2.000000\t2\t2\t4"), std::string::npos) << two;
  EXPECT_NE(oneHalf.find("\t1.500000\t1\t3"), std::string::npos) << oneHalf;
}

TEST_F(PolyMorphTest, RecordsReadBackFromEitherByteOrder) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {2}, 1, 2, 0);
  Mark(h, {3});
  SetPolyMorphCorners(h, 2, 30, 1.5, Morph());
  Mark(h, {});
  Morph().ComputeElementBounds(h);
  ASSERT_EQ(tb::GetHandleSize(h), 110 + 72 * 4);
  const Bytes host = Capture([&](std::int16_t f) { Morph().WriteElement(f, h); });
  // The other byte order: header and vertices as every record, then each
  // corner's six doubles, its type and its 4-byte value reversed.
  Bytes foreign = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(foreign.begin() + std::ptrdiff_t(at),
                 foreign.begin() + std::ptrdiff_t(at + width));
  };
  // The record follows a 4-byte size and is followed by 4 more bytes, so offsets within it are
  // shifted by 4.
  const std::size_t r = 4;
  rev(0, 4);
  rev(r + 0, 4);
  for (std::size_t o : {4, 12, 20, 28}) rev(r + o, 8);
  rev(r + 38, 2);
  rev(r + 48, 2);
  for (std::size_t o = 86; o < 110; o += 2) rev(r + o, 2);
  // Each vertex is two doubles and a 2-byte remainder that is left as it is. The corner records
  // start after all the vertices, at 110 + 18 * 4 = 182 within the record, and hold the type at 48
  // and the value at 50.
  for (std::size_t i = 0; i < 4; ++i) {
    rev(r + 110 + 18 * i, 8);
    rev(r + 118 + 18 * i, 8);
    const std::size_t c = r + 110 + 18 * 4 + 54 * i;
    for (std::size_t k = 0; k < 6; ++k) rev(c + 8 * k, 8);
    rev(c + 48, 2);
    rev(c + 50, 4);
  }
  rev(foreign.size() - 4, 4);
  for (bool other : {false, true}) {
    SCOPED_TRACE(other);
    // The flag is global and tells the reader to swap. It is cleared right after the read and
    // before any assertion can leave the test, so later reads start from host order.
    ForeignByteOrderFlag = other ? 1 : 0;
    tb::Handle read;
    Replay(other ? foreign : host, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    ClearReadingFlags();
    ASSERT_TRUE(read);
    Own(read);
    EXPECT_EQ(ToolOfElement(read), &Morph());
    ASSERT_EQ(tb::GetHandleSize(read), tb::GetHandleSize(h));
    EXPECT_EQ(std::memcmp(tb::Deref(read) + 4, tb::Deref(h) + 4, std::size_t(110 + 72 * 4 - 4)), 0);
  }
  // A record whose size does not fit its point count is refused.
  for (std::int32_t cut : {1, 54}) {
    SCOPED_TRACE(cut);
    // The cut bytes and the last four are dropped, the size in front is rewritten to match, and
    // four zero bytes go back on the end. The stream is thus consistent in length, and just the
    // point count disagrees: four vertices need 398 bytes, but the record has 397 or, with one
    // corner record gone, 344.
    Bytes damaged(host.begin(), host.end() - cut - 4);
    const std::int32_t size = 110 + 72 * 4 - cut;
    std::memcpy(damaged.data(), &size, 4);
    damaged.insert(damaged.end(), 4, 0);
    tb::Handle read;
    EXPECT_ANY_THROW(Replay(damaged, [&](std::int16_t f) { handler_->ReadElement(f, &read); }));
    EXPECT_FALSE(read);
    ClearReadingFlags();
  }
}

TEST_F(PolyMorphTest, UnknownCornerTypesPassAsPlainCorners) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {2}, 1, 2, 0);
  PolyMorphCornerRecord& c = *PolyMorphCorner(h, 2);
  c.type = 9;
  // Huge coordinates make any use of the stored points show up at once in the outline or the hit
  // test below.
  c.a[0] = c.b[0] = c.c[0] = 1e300;  // never computed: must not be read
  Morph().ComputeElementBounds(h);
  EXPECT_EQ(+PolyMorphCorner(h, 2)->type, 9) << "the stored bytes stay";
  EXPECT_EQ(PolyMorphPolylinePoints(h, 36, nullptr), 4);
  std::vector<Point2DRecord> points(4);
  PolyMorphPolylinePoints(h, 36, points.data());
  EXPECT_EQ(+points[1].first, 10);
  EXPECT_EQ(+points[1].second, 0);
  // The hit test finds the sharp corner's segments.
  PickRecord r;
  ClearPickRecord(r);
  r.pickPoint[0] = 10;
  r.pickPoint[1] = 5;
  r.pickDistance = 0.1;
  // The pick lies on the segment from (10, 0) to (10, 10), which starts at vertex 2, hence the hit
  // index 2.
  EXPECT_TRUE(Morph().HitTest(h, r));
  EXPECT_EQ(r.hitIndex, 2);
}

TEST_F(PolyMorphTest, HitTestFindsPiecesArcsAndTheFilledInside) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {2}, 1, 2, 0);
  Mark(h, {3});
  SetPolyMorphCorners(h, 3, 2, 2, Morph());
  Mark(h, {});
  Morph().ComputeElementBounds(h);
  struct Case {
    const char* what;
    double v, h;
    bool filled;
    bool hit;
    std::int16_t flag;
  };
  const double d = 2 / std::sqrt(2.0);
  // The fillet's centre is (8, 2), so its arc passes through (9.41, 0.59), while (9.9, 0.1) is
  // about 2.69 from the centre and well off the arc. The chamfer runs from (10, 8) to (8, 10)
  // through (9, 9). Flag 1 stands for a straight piece, chamfers included, and 2 for an arc; 0 in
  // this table means the flag is not checked.
  const Case cases[] = {
      {"on a straight piece", 5, 0.05, false, true, 1},
      {"on the fillet", 8 + d, 2 - d, false, true, 2},
      {"in the cut-off corner", 9.9, 0.1, false, false, 0},
      {"on the chamfer", 9, 9, false, true, 1},
      {"beyond the chamfer", 9.8, 9.8, false, false, 0},
      {"inside, filled", 5, 5, true, true, 0},
      {"inside, open", 5, 5, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ElementHeader(h)->fillPattern = c.filled ? 1 : 0;
    PickRecord r;
    ClearPickRecord(r);
    r.pickPoint[0] = c.v;
    r.pickPoint[1] = c.h;
    r.pickDistance = 0.1;
    EXPECT_EQ(Morph().HitTest(h, r), c.hit);
    if (c.flag) {
      EXPECT_EQ(r.hitFlag, c.flag);
    }
  }
}

TEST_F(PolyMorphTest, SegmentCrossesTheFilletOnlyOnItsArc) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}}, {2}, 1, 2, 0);
  IntersectionResult results[8];
  // The line through the centre and the corner meets the arc once, the
  // pieces not; its other crossing with the circle is off the arc.
  std::int16_t count = 8;
  // count goes in as the room in results and comes back as the number of crossings, which is why
  // it is set to 8 again before the next call. The line also meets the circle at about (6.59,
  // 3.41), outside the quarter between the tangent points.
  Morph().IntersectWithSegment(h, {5, 5}, {15, -5}, results, count);
  ASSERT_EQ(count, 1);
  const double d = 2 / std::sqrt(2.0);
  EXPECT_NEAR(results[0].v, 8 + d, 1e-6);
  EXPECT_NEAR(results[0].h, 2 - d, 1e-6);
  // A segment that meets the fillet's circle away from the arc only.
  count = 8;
  // The segment enters the circle: (6, 1) is about 2.24 from the centre (8, 2) and (7, 3) about
  // 1.41. It does so on the side away from the corner, so nothing may be reported.
  Morph().IntersectWithSegment(h, {6, 1}, {7, 3}, results, count);
  EXPECT_EQ(count, 0);
}

// Records the points a division walk hands over.
class DivisionRecorder : public TTool {
 public:
  void AddSegmentDivisionPoints(const double point[2], bool add) override {
    // The coordinates are copied, so the list does not depend on the caller's array after the
    // call.
    calls.push_back({{point[0], point[1]}, add});
  }
  std::vector<std::pair<ToolPoint, bool>> calls;
};

TEST_F(PolyMorphTest, CharacteristicPointsOfEachCornerKind) {
  // A fillet at vertex 2, a chamfer at vertex 3, plain ends.
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {2}, 1, 2, 0);
  Mark(h, {3});
  SetPolyMorphCorners(h, 3, 1, 1, Morph());
  Mark(h, {});
  Morph().ComputeElementBounds(h);
  // Nearest points: vertices of plain corners and a fillet's two tangent
  // points; a chamfer offers none.
  struct Case {
    ToolPoint near;
    bool found;
    ToolPoint at;
  };
  // The limit is 0.5. (10.2, 0.1) is close to vertex 2, but the fillet has replaced that vertex by
  // (8, 0) and (10, 2), both too far away. (10, 9.2) is just 0.2 from the start of the chamfer and
  // still finds nothing.
  const Case cases[] = {
      {{0.2, 0.1}, true, {0, 0}}, {{7.9, 0.2}, true, {8, 0}},     {{10.2, 2.1}, true, {10, 2}},
      {{10, 9.2}, false, {}},     {{19.8, 10.1}, true, {20, 10}}, {{10.2, 0.1}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.near.v << ", " << c.near.h);
    // The distance is passed by pointer, so every row starts with a fresh limit.
    double distance = 0.5, out[2] = {-1, -1};
    const double point[2] = {c.near.v, c.near.h};
    EXPECT_EQ(Morph().NearestVertex(h, point, &distance, out), c.found);
    if (c.found) ExpectNear({out[0], out[1]}, c.at);
  }
  // Division points: the fillet's far end adds none, the chamfer's does.
  DivisionRecorder recorder;
  Morph().AddDivisionPoints(h, recorder);
  // The walk begins at (0, 0) without adding it. It then adds the end of each straight piece,
  // jumps across the arc to (10, 2) without adding, and treats the chamfer as one more straight
  // piece ending at (11, 10).
  const std::vector<std::pair<ToolPoint, bool>> want{{{0, 0}, false},  {{8, 0}, true},
                                                     {{10, 2}, false}, {{10, 9}, true},
                                                     {{11, 10}, true}, {{20, 10}, true}};
  ASSERT_EQ(recorder.calls.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectNear(recorder.calls[i].first, want[i].first);
    EXPECT_EQ(recorder.calls[i].second, want[i].second);
  }
}

TEST_F(PolyMorphTest, CircleCrossesTheFilletOnlyOnItsArc) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}}, {2}, 1, 2, 0);
  // A whole circle of radius 1 about the corner vertex crosses the arc; it
  // meets the straight pieces' lines only at (9, 0) and (10, 1), beyond the
  // tangent points where the pieces end.
  PickRecord g;
  ClearPickRecord(g);
  ArcGeometry arc{};
  arc.centre[0] = 10, arc.centre[1] = 0;
  arc.axisA[0] = 0, arc.axisA[1] = 1;
  arc.axisB[0] = 1, arc.axisB[1] = 0;
  // The geometry field is a general buffer whose content depends on the curve: an ArcGeometry
  // here, six plain doubles in the quadratic test. The two axes are perpendicular and of length 1,
  // which gives the radius.
  std::memcpy(g.geometry, &arc, sizeof arc);
  g.pickPoint[0] = 9, g.pickPoint[1] = 1;
  IntersectionResult results[8];
  std::int16_t count = 8;
  Morph().IntersectWithArc(h, g, results, count);
  // The centres (8, 2) and (10, 0) are about 2.83 apart, less than the radii's sum of 3, so the
  // circles cross twice, near (9.04, 0.29) and (9.71, 0.96). Both lie on the arc; the test asks
  // for at least one.
  ASSERT_GE(count, 1);
  for (std::int16_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    // Every crossing lies on the fillet's circle and the picked circle.
    EXPECT_NEAR(std::hypot(results[i].v - 8, results[i].h - 2), 2, 1e-6);
    EXPECT_NEAR(std::hypot(results[i].v - 10, results[i].h), 1, 1e-6);
  }
}

TEST_F(PolyMorphTest, QuadraticCurveCrossesTheStraightPieces) {
  tb::Handle& h = MakeMorph({{0, 0}, {10, 0}, {10, 10}}, {2}, 1, 2, 0);
  // A bow from (3, -1) over (4, 2) to (5, -1) crosses the first piece twice.
  PickRecord g;
  ClearPickRecord(g);
  const double control[6] = {3, -1, 4, 2, 5, -1};
  std::copy(control, control + 6, g.geometry);
  g.pickPoint[0] = 4, g.pickPoint[1] = 0;
  IntersectionResult results[8];
  std::int16_t count = 8;
  Morph().IntersectWithQuadratic(h, g, results, count);
  // Both ends of the bow lie at -1 and its middle rises past 0, so it crosses the line of the
  // first piece on the way up and on the way down. That piece runs from (0, 0) to (8, 0), so
  // crossings between 3 and 5 are well inside it.
  ASSERT_EQ(count, 2);
  for (std::int16_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(results[i].h, 0, 1e-6);
    EXPECT_GT(results[i].v, 3);
    EXPECT_LT(results[i].v, 5);
  }
}

TEST_F(PolyMorphTest, ConvertingPolylinesTakesOneFigureOfThreeOrMoreVertices) {
  tb::Handle& two = MakePolyline({{{0, 0}, {1, 0}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}}});
  tb::Handle& shortOne = MakePolyline({{{0, 0}, {1, 0}}});
  for (tb::Handle* h : {&two, &shortOne}) {
    // Everything is selected, so an unchanged element shows that its shape was refused and not
    // that no vertex was marked.
    SetSelectedAll(*h);
    const Bytes before(tb::Deref(*h), tb::Deref(*h) + tb::GetHandleSize(*h));
    SetPolyMorphCorners(*h, 1, 1, 0, Morph());
    EXPECT_EQ(Bytes(tb::Deref(*h), tb::Deref(*h) + tb::GetHandleSize(*h)), before);
  }
  // Type 0 only converts: every corner plain.
  tb::Handle& plain = MakeMorph({{0, 0}, {10, 0}, {10, 10}}, {1, 2, 3}, 0, 5, 5);
  // Even type 0 changes the tool from polyline to poly-morph; the two values of 5 have no effect
  // on the corners.
  EXPECT_EQ(ToolOfElement(plain), &Morph());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(+PolyMorphCorner(plain, i)->type, 0);
}

TEST_F(PolyMorphTest, FailedResizeLeavesThePolylineAsItWas) {
  tb::Handle& h = MakePolyline({{{0, 0}, {10, 0}, {10, 10}, {20, 10}}});
  SetSelectedAll(h);
  const Bytes before(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
  {
    // Converting adds a 54-byte corner record per vertex, 216 bytes for these four, and under this
    // limit the growth fails. The inner block ends the limit before the checks below allocate
    // their own copies.
    tb::ScopedMemoryLimit limit(16);
    EXPECT_THROW(SetPolyMorphCorners(h, 1, 2, 0, Morph()), tb::FailureError);
  }
  EXPECT_EQ(ToolOfElement(h), &Polyline());
  EXPECT_EQ(Bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)), before);
  // The figure table must survive too, so nothing in the element may be rewritten for good until
  // the larger block has been obtained.
  EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, 4}}));
}

}  // namespace
}  // namespace tools2d_test
