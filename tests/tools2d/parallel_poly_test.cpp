// The parallel polyline: its record from the tool's settings, the side
// points and mitred joins, handle drags and mirroring, closed bands, caps in
// the hit test, deletion, the stored tool settings and the record checks.
// Pictures: tools2d_parallel_*.png in the build folder.
#include <cmath>
#include <cstring>
#include <string>

#include "core/reading_flags.h"
#include "document/group_tool.h"
#include "platform/text/byte_order.h"
#include "tests/tools2d/tools2d_test_support.h"
// after the support header
#include "tests/tools2d/offscreen_scene.h"
#include "tools2d/parallel_poly.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Field;
using tools_test::Put;
using tools_test::PutOther;
using tools_test::Replay;

// Fixture for bands made through the tool's own point input. Coordinates are (first, second)
// pairs, and travelling along +second has +first on its right, which fixes which side is side 1.
class ParallelPolyTest : public Tools2DTest {
 protected:
  TParallelPolyTool& Tool() { return *dynamic_cast<TParallelPolyTool*>(handler_->ToolOfKind(29)); }
  // Returns a reference to the handle held by Own. Tests that pass &h to a call that may replace
  // or clear the handle bind a reference, so the held one changes too; a plain copy is enough
  // where the record is only read or edited in place.
  tb::Handle& Band(std::vector<ToolPoint> p) {
    tb::Handle h = PerformToolWithPoints(Tool(), static_cast<std::int16_t>(p.size()), p.data());
    EXPECT_TRUE(h);
    return Own(h);
  }
  // Takes 1-based numbers. Record i holds the two side points at centre point i, while its shift
  // belongs to the segment that ends there: segment 2's shift is in record 3.
  static ParallelSideRecord Side(tb::Handle h, int i) { return ParallelSideRecords(h)[i - 1]; }
  static void ExpectAt(const RealPair& p, double first, double second) {
    EXPECT_NEAR(p.first, first, 1e-6);
    EXPECT_NEAR(p.second, second, 1e-6);
  }
};

TEST_F(ParallelPolyTest, TheDefaultTwoPointBand) {
  tb::Handle h = Band({{0, 0}, {0, 10}});
  // 110 bytes of header, 3 points of 18, a tail of 20 and 2 side records of 36: 110 + 54 + 20 + 72
  // = 256.
  EXPECT_EQ(tb::GetHandleSize(h), 256);
  // k centre points are followed by k - 1 segment handles, so the stored count is 2k - 1, here 3.
  // VertexCount reports only the centre points.
  EXPECT_EQ(ElementHeader(h)->pointCount, 3);
  EXPECT_TRUE(Tool().IsValidElement(h));
  EXPECT_EQ(Tool().VertexCount(h), 2);
  const ParallelTail tail = *ParallelTailOf(h);
  EXPECT_EQ(tail.sideCount, 2);
  EXPECT_EQ(tail.startCap, 1);
  EXPECT_EQ(tail.endCap, 1);
  // Both default offsets are 0.0508, so half their sum is 0.0508 and half their difference is 0.
  EXPECT_FLOAT_EQ(tail.halfWidth, 0.0508f);
  EXPECT_FLOAT_EQ(tail.baseShift, 0);
  // Travelling along +second, the right lies towards +first.
  ExpectAt(Side(h, 1).Side1(), 0.0508, 0);
  ExpectAt(Side(h, 1).Side2(), -0.0508, 0);
  ExpectAt(Side(h, 2).Side1(), 0.0508, 10);
  ExpectAt(Side(h, 2).Side2(), -0.0508, 10);
  // The handle sits on the segment's midpoint (shift 0).
  ExpectAt({ElementVertex(h, 3)->first, ElementVertex(h, 3)->second}, 0, 5);
  EXPECT_NEAR(ElementHeader(h)->minV, -0.0508, 1e-6) << "the bounds hold the side points";
  EXPECT_NEAR(ElementHeader(h)->maxV, 0.0508, 1e-6);
}

TEST_F(ParallelPolyTest, WidthAndShiftSetTheOffsets) {
  TParallelPolyTool& t = Tool();
  t.ParallelPolySetWidthAndShift(1.0f, 0.25f);
  // Right is half width plus shift, 0.5 + 0.25, and left is half width minus shift, 0.5 - 0.25.
  // The sum gives the width back, and half the difference gives the shift.
  EXPECT_FLOAT_EQ(+t.settings.rightOffset, 0.75f);
  EXPECT_FLOAT_EQ(+t.settings.leftOffset, 0.25f);
  EXPECT_DOUBLE_EQ(t.ParallelPolyWidthSum(), 1.0);
  EXPECT_FLOAT_EQ(t.ParallelPolyHalfDifference(), 0.25f);
  // A new band lies 0.75 right and 0.25 left of its centre line.
  tb::Handle h = Band({{0, 0}, {0, 10}});
  ExpectAt(Side(h, 1).Side1(), 0.75, 0);
  ExpectAt(Side(h, 1).Side2(), -0.25, 0);
  // The handle lies on the band's middle line and not on the centre line: the midpoint (0, 5)
  // moved 0.25 to the right.
  ExpectAt({ElementVertex(h, 3)->first, ElementVertex(h, 3)->second}, 0.25, 5);
}

TEST_F(ParallelPolyTest, DraggingAHandleMovesItsSegmentByHalfWidths) {
  Tool().ParallelPolySetWidthAndShift(1.0f, 0.0f);  // h = 0.5
  struct Case {
    const char* name;
    double moved;  // to the right of segment 2, from its midpoint
    float shift;
  };
  // A drag is not continuous. With base shift 0 the segment ends at -0.5, 0 or 0.5: 0.49 falls
  // back to 0, 0.5 is just enough, and 2.0 is cut to 0.5.
  const Case cases[] = {
      {"short of a half width", 0.49, 0},
      {"a half width right", 0.5, 0.5f},
      {"further right: limited", 2.0, 0.5f},
      {"a half width left", -0.5, -0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Segment 2 runs from (0,10) to (10,10): its right is towards -second.
    tb::Handle h = Band({{0, 0}, {0, 10}, {10, 10}, {10, 20}});
    Point2DRecord& handle = *ElementVertex(h, 4 + 2);
    handle.first = 5;
    handle.second = 10 - c.moved;
    // ComputeElementBounds takes a new shift from a handle only when this flag marks it as
    // dragged; the other handles are placed from the stored shifts.
    handle.flag = 1;
    Tool().ComputeElementBounds(h);
    EXPECT_FLOAT_EQ(Side(h, 3).shift, c.shift);
    EXPECT_FLOAT_EQ(Side(h, 2).shift, 0) << "neighbours keep theirs";
    EXPECT_FLOAT_EQ(Side(h, 4).shift, 0);
    // The handle is put back where the accepted shift places it. Dragged to 8 in the last but one
    // case, it returns to 9.5.
    ExpectAt({handle.first, handle.second}, 5, 10 - c.shift);
  }
  // Shifted by h: side 2 runs on the centre line, side 1 a full width to
  // the right, meeting the neighbours in mitred joins.
  tb::Handle h = Band({{0, 0}, {0, 10}, {10, 10}, {10, 20}});
  ElementVertex(h, 6)->second = 9.5;
  ElementVertex(h, 6)->flag = 1;
  Tool().ComputeElementBounds(h);
  // Side 1 of segment 2 runs at second = 10 - 0.5 - 0.5 = 9 and meets segment 1's side 1 at first
  // = 0.5, so the join is (0.5, 9). Side 2 runs at 10.
  ExpectAt(Side(h, 2).Side1(), 0.5, 9);
  ExpectAt(Side(h, 2).Side2(), -0.5, 10);
  ExpectAt(Side(h, 3).Side1(), 10.5, 9);
  ExpectAt(Side(h, 3).Side2(), 9.5, 10);

  // Mirrored, every shift changes sign and the handles follow.
  Tool().OnMirrored(h);
  EXPECT_FLOAT_EQ(Side(h, 3).shift, -0.5f);
  EXPECT_FLOAT_EQ(ParallelTailOf(h)->baseShift, -0.0f);
  ExpectAt({ElementVertex(h, 6)->first, ElementVertex(h, 6)->second}, 5, 10.5);
  ExpectAt(Side(h, 3).Side1(), 10.5, 10);
  ExpectAt(Side(h, 3).Side2(), 9.5, 11);
}

TEST_F(ParallelPolyTest, AClosedBandHasTwoRingsAndNoCaps) {
  Tool().ParallelPolySetWidthAndShift(1.0f, 0.0f);
  // The last point repeats the first, which is what makes the band closed. In this direction the
  // right lies inside the square, so side 1 is the inner ring and side 2 the outer one.
  tb::Handle& h = Band({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  // Records 1 and k hold the same joined corner.
  ExpectAt(Side(h, 1).Side1(), 0.5, 0.5);
  ExpectAt(Side(h, 1).Side2(), -0.5, -0.5);
  ExpectAt(Side(h, 5).Side1(), 0.5, 0.5);
  // The repeated closing point counts as a vertex.
  EXPECT_EQ(Tool().VertexCount(h), 5);
}

TEST_F(ParallelPolyTest, DeletingCentrePoints) {
  struct Case {
    const char* name;
    std::vector<ToolPoint> points;
    std::vector<int> marked;
    int kept;  // 0: disposed
  };
  const std::vector<ToolPoint> square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  // An open band needs two centre points, a closed one four, counting the repeated closing point.
  // Taking one corner from five leaves four, still valid. Without the first point the ring must be
  // closed anew, which brings the count back to five. Two corners fewer leave three, and the
  // element is disposed.
  const Case cases[] = {
      {"open, one of three", {{0, 0}, {0, 10}, {10, 10}}, {2}, 2},
      {"open, two of three", {{0, 0}, {0, 10}, {10, 10}}, {1, 3}, 0},
      {"closed, one corner: still closed with 4", square, {2}, 4},
      {"closed, the closing point: closed again", square, {1}, 5},
      {"closed, two corners: below 4", square, {2, 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle& h = Band(c.points);
    const ParallelTail before = *ParallelTailOf(h);
    // The flag on a centre point marks it for deletion; transform code 5 then removes the marked
    // points.
    for (int i : c.marked) ElementVertex(h, i)->flag = 1;
    TransformRecord r;
    r.code = 5;
    Tool().ApplyTransform(&h, r, nullptr, nullptr);
    // Disposal shows as a cleared handle, written through the &h passed in, so nothing of the
    // record may be read after this.
    if (c.kept == 0) {
      EXPECT_FALSE(h);
      continue;
    }
    ASSERT_TRUE(h);
    // Handles are rebuilt with the points: 4 kept centre points need 3 handles, 7 in all, and the
    // block is resized to match.
    EXPECT_EQ(ElementHeader(h)->pointCount, 2 * c.kept - 1);
    EXPECT_EQ(tb::GetHandleSize(h), ParallelPolyRecordSize(2 * c.kept - 1));
    EXPECT_TRUE(Tool().IsValidElement(h));
    EXPECT_EQ(ParallelTailOf(h)->halfWidth, before.halfWidth);
    EXPECT_EQ(ElementHeader(h)->selected, 1);
  }
}

TEST_F(ParallelPolyTest, TheHitTestTestsTheCapsItsFlagsName) {
  Tool().ParallelPolySetWidthAndShift(1.0f, 0.0f);
  struct Case {
    std::uint8_t startCap, endCap;
  };
  const Case cases[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startCap) + std::to_string(c.endCap));
    tb::Handle h = Band({{0, 0}, {0, 10}});
    // The flags are set in the element's own record, since the hit test goes by that and not by
    // the tool's current settings.
    ParallelTailOf(h)->startCap = c.startCap;
    ParallelTailOf(h)->endCap = c.endCap;
    auto hits = [&](double first, double second) {
      PickRecord r;
      ClearPickRecord(r);
      r.pickPoint[0] = first;
      r.pickPoint[1] = second;
      // The reach is small on purpose. The point (0.2, 0) lies on the start cap but 0.3 from the
      // nearer side, so only the cap can give the hit. The point (0, 4) is 0.5 from both sides and
      // further from the caps.
      r.pickDistance = 0.05;
      return Tool().HitTest(h, r);
    };
    EXPECT_EQ(hits(0.2, 0), c.startCap == 1);
    EXPECT_EQ(hits(0.2, 10), c.endCap == 1);
    EXPECT_TRUE(hits(0.5, 4)) << "side 1";
    EXPECT_TRUE(hits(-0.5, 4)) << "side 2";
    EXPECT_FALSE(hits(0, 4)) << "inside an unfilled band";
  }
  // Filled: inside the ring counts.
  tb::Handle h = Band({{0, 0}, {0, 10}});
  // An unfilled band is hit only on its lines; a fill pattern makes the area between them count as
  // well.
  ElementHeader(h)->fillPattern = 1;
  PickRecord r;
  ClearPickRecord(r);
  r.pickPoint[1] = 4;
  r.pickDistance = 0.05;
  EXPECT_TRUE(Tool().HitTest(h, r));
  EXPECT_FALSE(Tool().RemapAttributeIndex(h, 5, 0, 2, nullptr)) << "no line heads";
}

TEST_F(ParallelPolyTest, SplittingAPolylinesFiguresGivesBandsWithItsAttributes) {
  // The new bands take their width from this tool's settings, while the pen colour set below comes
  // from the polyline.
  Tool().ParallelPolySetWidthAndShift(1.0f, 0.0f);
  TransformRecord r;
  r.code = 11;
  tb::Handle& three =
      MakePolyline({{{0, 0}, {0, 5}}, {{1, 1}, {1, 5}, {2, 5}}, {{3, 3}, {4, 4}, {5, 3}}});
  ElementHeader(three)->penColour = tb::RGBColor{0x1111, 0x2222, 0x3333};
  // The call replaces the handle: on return it refers to a group with one band for each figure, in
  // the figures' order.
  ASSERT_TRUE(Polyline().ApplyTransform(&three, r, nullptr, nullptr));
  ASSERT_TRUE(three);
  ASSERT_TRUE(ToolOfElement(three)->IsGroup());
  ASSERT_EQ(GroupMemberCount(three), 3);
  // Vertices in each figure above, which become the centre points of its band.
  const int counts[3] = {2, 3, 3};
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle band = GroupMember(three, i);
    EXPECT_EQ(ToolOfElement(band), &Tool());
    EXPECT_EQ(Tool().VertexCount(band), counts[i - 1]);
    EXPECT_TRUE(Tool().IsValidElement(band));
    EXPECT_EQ(ElementHeader(band)->penColour.green, 0x2222);
    EXPECT_FLOAT_EQ(+ParallelTailOf(band)->halfWidth, 0.5f);
  }
  // One figure: the single band itself.
  tb::Handle& one = MakePolyline({{{0, 0}, {0, 5}, {5, 5}}});
  ASSERT_TRUE(Polyline().ApplyTransform(&one, r, nullptr, nullptr));
  ASSERT_TRUE(one);
  EXPECT_EQ(ToolOfElement(one), &Tool());
  // Anything but a polyline: none, unchanged.
  tb::Handle& band = Band({{0, 0}, {0, 10}});
  EXPECT_FALSE(SplitFiguresIntoGroup(Tool(), &band));
  EXPECT_TRUE(band);
  // A group of no members is not made; the call gives a null handle.
  EXPECT_FALSE(GroupElement(0, *handler_));
}

TEST_F(ParallelPolyTest, LengthAreaAndNearestSidePoint) {
  Tool().ParallelPolySetWidthAndShift(1.0f, 0.0f);
  tb::Handle h = Band({{0, 0}, {0, 10}});
  double length = 0, area = 0, third = 0;
  Tool().MeasureElement(h, true, length, true, area, third);
  // Two sides of 10 and two caps of 1 make 22; the area is 10 by 1.
  EXPECT_NEAR(length, 22, 1e-9) << "two sides and both caps";
  EXPECT_NEAR(area, 10, 1e-9);
  ParallelTailOf(h)->startCap = 0;
  // Length still holds 22 from the first call, so a result of 22 also shows that the measure is
  // set and not added up.
  Tool().MeasureElement(h, true, length, false, area, third);
  EXPECT_NEAR(length, 22, 1e-9) << "the caps count whatever the flags";
  double distance = 100, out[2] = {0, 0};
  const double near[2] = {-0.4, 9.8};
  // The side point (-0.5, 10) is about 0.22 from the given point. The centre point (0, 10), about
  // 0.45 away, is not the answer.
  EXPECT_TRUE(Tool().NearestVertex(h, near, &distance, out));
  EXPECT_DOUBLE_EQ(out[0], -0.5);
  EXPECT_DOUBLE_EQ(out[1], 10);
}

TEST_F(ParallelPolyTest, ConvertingGivesOnePolylineOpenOrTwoFiguresClosed) {
  Tool().ParallelPolySetWidthAndShift(1.0f, 0.0f);
  // Bound by reference because ConvertToPolyline puts a different element into the handle.
  tb::Handle& open = Band({{0, 0}, {0, 10}, {10, 10}});
  Tool().ConvertToPolyline(&open);
  ASSERT_TRUE(open);
  EXPECT_EQ(ToolOfElement(open), &Polyline());
  // Side 1 forward, side 2 back and the first point again.
  EXPECT_EQ(ElementHeader(open)->pointCount, 7);
  EXPECT_EQ(PolylineFigureCount(open), 1);
  const std::vector<ToolPoint> v = Vertices(open);
  EXPECT_EQ(v.front(), v.back());
  EXPECT_NEAR(v[0].v, 0.5, 1e-9);

  tb::Handle& closed = Band({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  Tool().ConvertToPolyline(&closed);
  ASSERT_TRUE(closed);
  EXPECT_EQ(ToolOfElement(closed), &Polyline());
  ASSERT_EQ(PolylineFigureCount(closed), 2);
  // The larger ring (the outer one, 11 by 11) comes first.
  const FigureEntry first = *PolylineFigure(closed, 1);
  // The ring order is told by the smallest first coordinate: -0.5 on the outer ring, 0.5 on the
  // inner one. The figure's last index is inclusive.
  double minFirst = 1e9;
  for (std::int16_t i = first.first; i <= first.last; ++i)
    minFirst = std::min(minFirst, double{ElementVertex(closed, i)->first});
  EXPECT_NEAR(minFirst, -0.5, 1e-9);
}

// ---- Stored settings and records ---------------------------------------------------------

TEST_F(ParallelPolyTest, TheSettingsRecordInBothByteOrders) {
  TParallelPolyTool& t = Tool();
  t.elementCounter = 7;
  // Each field gets its own value, so a swapped, missing or wrongly sized field changes the
  // expected bytes.
  t.settings = ParallelPolySettings{0, 1, 0x01020304, -2, 0.75f, 0.25f};
  const Bytes b = Capture([&](std::int16_t f) { t.WriteToolSettings(f); });
  Bytes want;
  Put<std::uint32_t>(want, 0x54563031);
  Put<std::int32_t>(want, 7);
  // The length counts the settings alone: two cap bytes and four fields of four bytes, 18. The 12
  // bytes of tag, counter and length before them are not included.
  Put<std::int32_t>(want, 18);
  Put<std::uint8_t>(want, 0);
  Put<std::uint8_t>(want, 1);
  Put<std::int32_t>(want, 0x01020304);
  Put<std::int32_t>(want, -2);
  Put<float>(want, 0.75f);
  Put<float>(want, 0.25f);
  EXPECT_EQ(b, want);

  Bytes other;
  PutOther<std::uint32_t>(other, 0x54563031);
  PutOther<std::int32_t>(other, 9);
  PutOther<std::int32_t>(other, 18);
  // Single bytes have no order, so the caps are written plainly while every wider field is turned.
  Put<std::uint8_t>(other, 1);
  Put<std::uint8_t>(other, 0);
  PutOther<std::int32_t>(other, 5);
  PutOther<std::int32_t>(other, 6);
  PutOther<float>(other, 1.5f);
  PutOther<float>(other, 0.5f);
  // Back to the defaults, so that the values checked below can only come from the read.
  t.settings = ParallelPolySettings{};
  // This flag is global, so it is set only around the read and cleared at once; left on, it would
  // turn whatever is read next.
  ForeignByteOrderFlag = 1;
  // The reader must take 12 + 18 = 30 bytes, no more and no fewer, or the next record would be
  // read from the wrong place.
  EXPECT_EQ(Replay(other, [&](std::int16_t f) { t.ReadToolSettings(f); }), 30);
  ForeignByteOrderFlag = 0;
  EXPECT_EQ(t.elementCounter, 9);
  // The unary + hands the macro a value instead of a reference to the field.
  EXPECT_EQ(+t.settings.startCap, 1);
  EXPECT_EQ(+t.settings.endCap, 0);
  EXPECT_EQ(+t.settings.reserved1, 5);
  EXPECT_EQ(+t.settings.reserved2, 6);
  EXPECT_FLOAT_EQ(+t.settings.rightOffset, 1.5f);
  EXPECT_FLOAT_EQ(+t.settings.leftOffset, 0.5f);
}

TEST_F(ParallelPolyTest, ASettingsBlockOfAnotherLengthNeverOverrunsTheTool) {
  struct Case {
    const char* name;
    std::int32_t length;
    float rightOffset;  // what the read leaves
  };
  // Ten bytes cover the two caps and the two reserved fields (1 + 1 + 4 + 4) and end just before
  // rightOffset, which therefore keeps its default. With 30, the 12 bytes beyond the known 18 are
  // filler.
  const Case cases[] = {
      {"empty: the defaults", 0, 0.0508f},
      {"short: the missing fields keep the defaults", 10, 0.0508f},
      {"long: 18 taken, the rest skipped", 30, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b;
    Put<std::uint32_t>(b, 0x54563031);
    Put<std::int32_t>(b, 3);
    Put<std::int32_t>(b, c.length);
    Bytes own;
    Put<std::uint8_t>(own, 0);
    Put<std::uint8_t>(own, 0);
    Put<std::int32_t>(own, 11);
    Put<std::int32_t>(own, 12);
    Put<float>(own, 2.0f);
    Put<float>(own, 3.0f);
    // Cuts the 18 bytes to the stated length or pads them with 0xEE, which would show up in the
    // settings if the filler were taken for data.
    own.resize(std::size_t(c.length), 0xEE);
    b.insert(b.end(), own.begin(), own.end());
    Put<std::uint32_t>(b, 0x54563031);  // the next tool's record follows
    TParallelPolyTool& t = Tool();
    t.settings = ParallelPolySettings{};
    // The stated length decides how far the reader moves, even where it is not 18, so that it
    // stops exactly at the next record.
    EXPECT_EQ(Replay(b, [&](std::int16_t f) { t.ReadToolSettings(f); }), 12 + c.length);
    EXPECT_FLOAT_EQ(+t.settings.rightOffset, c.rightOffset);
    // A field is taken when the block reaches its end: startCap from length 1, reserved1 from 6,
    // leftOffset from 18.
    EXPECT_EQ(+t.settings.reserved1, c.length >= 6 ? 11 : 0);
    EXPECT_EQ(+t.settings.startCap, c.length >= 1 ? 0 : 1);
    EXPECT_FLOAT_EQ(+t.settings.leftOffset, c.length >= 18 ? 3.0f : 0.0508f);
  }
}

TEST_F(ParallelPolyTest, DamagedRecordsAreRefused) {
  tb::Handle h = Band({{0, 0}, {0, 10}, {10, 10}});
  ASSERT_TRUE(Tool().StoredSizeFits(h, false));
  struct Case {
    const char* name;
    std::int16_t pointCount;
    std::int32_t size;
    std::int16_t sideCount;
  };
  // A sound record has n = 2m - 1 points for m side records, so 5 goes with 3. The last case meets
  // that rule with n = 1 and m = 1 and has the right size, but one centre point makes no segment.
  const Case cases[] = {
      {"wrong m", 5, ParallelPolyRecordSize(5), 2},
      {"even n", 4, ParallelPolyRecordSize(4), 2},
      {"short block", 5, ParallelPolyRecordSize(5) - 1, 3},
      {"one point", 1, ParallelPolyRecordSize(1), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle& copy = Own(tb::NewHandleClear(c.size));
    // Only the header comes from the good record, so the points and tail stay zero except for the
    // side count written below.
    std::memcpy(tb::Deref(copy), tb::Deref(h), std::size_t(std::min(c.size, 110)));
    ElementHeader(copy)->pointCount = c.pointCount;
    // The tail follows the n points and begins with the side count. The bounds check keeps the
    // write inside the block.
    const std::int32_t at = 110 + 18 * c.pointCount;
    if (at + 2 <= c.size) std::memcpy(tb::Deref(copy) + at, &c.sideCount, 2);
    EXPECT_FALSE(Tool().StoredSizeFits(copy, false));
    EXPECT_FALSE(Tool().IsValidElement(copy));
    // The same record in the other byte order is refused as well.
    ElementHeader(copy)->pointCount =
        static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(c.pointCount)));
    const auto other =
        static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(c.sideCount)));
    if (at + 2 <= c.size) std::memcpy(tb::Deref(copy) + at, &other, 2);
    // The second argument says that the counts are in the other byte order and must be turned
    // before they are checked.
    EXPECT_FALSE(Tool().StoredSizeFits(copy, true));
  }
}

TEST_F(ParallelPolyTest, TheOtherByteOrderTurnsEveryTailField) {
  Tool().ParallelPolySetWidthAndShift(1.0f, 0.25f);
  // Four different bytes, so that a turn is visible. The tool copies the value into the tail of
  // each band it makes.
  Tool().settings.reserved1 = 0x01020304;
  tb::Handle h = Band({{0, 0}, {0, 10}, {10, 10}});
  const std::int32_t size = tb::GetHandleSize(h);
  const Bytes original(tb::Deref(h), tb::Deref(h) + size);
  tb::Handle& copy = Own(tb::NewHandle(size));
  std::memcpy(tb::Deref(copy), original.data(), std::size_t(size));
  // SwapElementByteOrder expects the point count in the other order and leaves it in this
  // machine's. The count therefore has to be turned before each call, also before the second one
  // that restores the record.
  auto turnCount = [&] {
    ElementHeader(copy)->pointCount = static_cast<std::int16_t>(
        __builtin_bswap16(std::uint16_t(ElementHeader(copy)->pointCount)));
  };
  // As read from a file of the other order: the count comes in turned.
  turnCount();
  Tool().SwapElementByteOrder(copy);
  // Three centre points and two handles make 5 points, so the tail starts at 110 + 90 = 200. The
  // side records begin 20 bytes later, and each has its shift at offset 32.
  const std::size_t tail = 110 + 18 * 5;
  const Bytes turned(tb::Deref(copy), tb::Deref(copy) + size);
  EXPECT_EQ(Field<std::int16_t>(turned, tail), 0x0300);
  EXPECT_EQ(Field<std::int32_t>(turned, tail + 4), 0x04030201);
  EXPECT_EQ(turned[tail + 2], original[tail + 2]) << "the cap bytes stay";
  float shift = Field<float>(original, tail + 20 + 32);
  tb::ReverseFourBytesAt(&shift);
  EXPECT_EQ(std::memcmp(&shift, turned.data() + tail + 20 + 32, 4), 0);
  turnCount();
  Tool().SwapElementByteOrder(copy);
  // Turning twice must give the first record back byte for byte, so a field turned in one pass but
  // not the other would show.
  EXPECT_EQ(Bytes(tb::Deref(copy), tb::Deref(copy) + size), original);
}

// ---- Pictures --------------------------------------------------------------------------

class ParallelPicturesTest : public OffscreenDrawingTest<ParallelPolyTest> {
 protected:
  // The scene is opened once the base fixture is set up, and TearDown closes it before the base is
  // taken down.
  void SetUp() override {
    ParallelPolyTest::SetUp();
    OpenScene({{29}});
  }
  void TearDown() override {
    CloseScene();
    ParallelPolyTest::TearDown();
  }
  // Turns screen pixels into world points, so that the figures can be laid out in pixels whatever
  // the view's scale.
  ToolPoint At(int v, int h) const {
    const RealPair w = handler_->layout->LayOutScreenToWorldPoint(
        tb::Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)});
    return {w.first, w.second};
  }
};

TEST_F(ParallelPicturesTest, OpenClosedAndFilledBandsWithAShiftedSegment) {
  // The world length of 12 pixels.
  const double width = std::fabs(At(0, 0).h - At(0, 12).h);
  Tool().ParallelPolySetWidthAndShift(float(width), 0.0f);
  tb::Handle& open = Band({At(20, 20), At(20, 90), At(80, 90), At(80, 170)});
  // Segment 2 moved a half width to its right.
  const double h = width / 2;
  ToolPoint handle{ElementVertex(open, 6)->first, ElementVertex(open, 6)->second};
  const ToolPoint a = At(20, 90), b = At(80, 90);
  const double len = std::hypot(b.v - a.v, b.h - a.h);
  // For travel (dv, dh) the right-hand direction is (dh, -dv) divided by the length. The extra one
  // percent keeps rounding from leaving the drag just short of the half width, where it would fall
  // back to no shift; the excess is cut off.
  ElementVertex(open, 6)->first = handle.v + (b.h - a.h) / len * h * 1.01;
  ElementVertex(open, 6)->second = handle.h + (a.v - b.v) / len * h * 1.01;
  ElementVertex(open, 6)->flag = 1;
  Tool().ComputeElementBounds(open);
  tb::Handle& closed = Band({At(120, 20), At(120, 80), At(180, 80), At(180, 20), At(120, 20)});
  tb::Handle& filled = Band({At(120, 110), At(180, 130), At(130, 180)});
  ElementHeader(filled)->fillPattern = 2;
  // DrawElement can change the record, so the cap flags are read only after this.
  for (tb::Handle e : {open, closed, filled}) Tool().DrawElement(e);
  // Drawn, the closed band's record loses its cap flags.
  EXPECT_EQ(ParallelTailOf(closed)->startCap, 0);
  EXPECT_EQ(ParallelTailOf(closed)->endCap, 0);
  EXPECT_EQ(ParallelTailOf(open)->startCap, 1);
  WritePng("tools2d_parallel_bands.png");
  EXPECT_GT(MarkedIn(0, 0, 200, 200), 600);
}

TEST_F(ParallelPicturesTest, TheRubberBandShowsTheTwoSideLines) {
  Tool().ParallelPolySetWidthAndShift(float(std::fabs(At(0, 0).h - At(0, 16).h)), 0.0f);
  std::uint8_t shown = 0, drawn = 0;
  // The two ends are given in pixels, and the tool's width was set to 16 pixels in world units
  // above.
  Tool().DrawFeedbackSegment({40, 40}, {150, 160}, 1, shown, drawn, 0);
  EXPECT_EQ(drawn, 1);
  WritePng("tools2d_parallel_rubber_band.png");
  const int marked = MarkedIn(0, 0, 200, 200);
  EXPECT_GT(marked, 200);
  // Reset, since the first call left it at 1. The unchanged pixel count below confirms that
  // nothing was painted.
  drawn = 0;
  Tool().DrawFeedbackSegment({40, 40}, {40, 40}, 1, shown, drawn, 0);
  EXPECT_EQ(drawn, 0) << "equal points draw nothing";
  EXPECT_EQ(MarkedIn(0, 0, 200, 200), marked);
}

}  // namespace
}  // namespace tools2d_test
