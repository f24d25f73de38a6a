// Chained and baseline dimension records: their sizes, the building from
// clicks and from given vertices, the sort along the dimension line, the
// dimension line's ends, the extension-line styles, the baseline stacking,
// fixed texts, a drawing-scale change, the byte order, the text export,
// the edit codes and the hit test.
#include <cmath>
#include <string>

#include "core/reading_flags.h"
#include "document/pick_record.h"
#include "tests/dimensions/dimension_test_support.h"
#include "tests/tools/tools_test_support.h"

namespace dimensions_test {
namespace {

class ChainTest : public DimensionTest {
 protected:
  void SetUp() override {
    DimensionTest::SetUp();
    doc_->layout->drawingScale = 1;
  }
  // Three measured points on the first axis, the dimension line at
  // second = 0.5.
  tb::Handle& ThreePoints(TMultiDimTool& tool) {
    return Build(tool, {P(0, 0), P(1, 0), P(1, 0.5), P(3, 0)}, true);
  }
};

TEST_F(ChainTest, RecordSizesFollowTheVertexCount) {
  TMultiDimTool& tool = Chained();
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{3, 486}, {5, 652}, {7, 818}, {9, 984}};
  for (auto [n, size] : sizes) EXPECT_EQ(tool.ElementHandleSize(n), size) << n;
  tb::Handle& h =
      Build(tool, {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(0, 0), P(0, 0), P(0, 0), P(0, 1), P(3, 1)},
            false);
  EXPECT_EQ(tool.VertexCount(h), 4);
  EXPECT_EQ(tool.DimensionCount(h), 3);
  EXPECT_TRUE(tool.IsValidElement(h));
  EXPECT_TRUE(tool.IsMultiDimension() && tool.IsLinearDimension() && tool.IsDimension());
}

TEST_F(ChainTest, ClicksGiveTheMeasuredPointsAndTheDimensionLine) {
  struct Case {
    const char* name;
    std::vector<RealPair> clicks;
    std::vector<RealPair> measured;
    RealPair l0, l1;
  };
  const Case cases[] = {
      {"three, not collinear",
       {P(0, 0), P(1, 0), P(1, 0.5)},
       {P(0, 0), P(1, 0)},
       P(0, 0.5),
       P(1, 0.5)},
      {"three collinear",
       {P(0, 0), P(1, 0), P(3, 0)},
       {P(0, 0), P(1, 0), P(3, 0)},
       P(0, 0),
       P(3, 0)},
      {"four, the third placing",
       {P(0, 0), P(1, 0), P(1, 0.5), P(2.5, 0)},
       {P(0, 0), P(1, 0), P(2.5, 0)},
       P(0, 0.5),
       P(2.5, 0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle& h = Build(Chained(), c.clicks, true);
    const std::int32_t m = std::int32_t(c.measured.size());
    ASSERT_EQ(ElementHeader(h)->pointCount, 2 * m + 1);
    for (std::int32_t k = 0; k < m; ++k) {
      ExpectNear(ChainVertex(h, k), c.measured[std::size_t(k)]);
      EXPECT_EQ(ElementVertex(h, k + 1)->flag, 1);
    }
    ExpectNear(ChainVertex(h, 2 * m - 1), c.l0);
    ExpectNear(ChainVertex(h, 2 * m), c.l1);
    EXPECT_EQ(ElementVertex(h, 2 * m)->flag, 0);
    const ChainDimData& d = *GetDimensionElementData(h);
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(ElementHeader(h)->fillPattern, 2);
    EXPECT_EQ(ElementHeader(h)->pen.startHead, 8);
    for (std::int32_t i = 1; i < m; ++i) {
      const double length = c.measured[std::size_t(i)].first - c.measured[std::size_t(i - 1)].first;
      EXPECT_EQ(Text(h, i), Formatted(h, length)) << i;
      EXPECT_EQ(GetDimensionSegment(h, i)->textFixed, 0);
    }
  }
}

TEST_F(ChainTest, TheThirdPointSnapsToThePerpendicularThroughTheSecond) {
  TMultiDimTool& tool = Chained();
  tb::OwnedHandle buffer(tb::NewHandleClear(4 * std::int32_t(sizeof(ToolPoint))));
  auto* p = reinterpret_cast<ToolPoint*>(tb::Deref(buffer.get()));
  p[0] = {0, 0};
  p[1] = {1, 0};
  ToolPointsLoan loan(tool, 2, buffer.get());
  const double eight = doc_->layout->LayOutScreenToWorldLength(8);
  struct Case {
    const char* name;
    double off;  // from the perpendicular, in units of 8 pixels
    std::int16_t index;
    bool shift;
    bool snaps;
  };
  const Case cases[] = {
      {"within 8 pixels", 0.5, 3, false, true},  {"the moving point", 0.5, -3, false, true},
      {"beyond 8 pixels", 1.5, 3, false, false}, {"with shift", 0.5, 3, true, false},
      {"another point", 0.5, 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShiftKeyFlag = c.shift ? 1 : 0;
    ToolPoint point{1 + c.off * eight, 0.3};
    tool.ConstrainPoint(point, c.index);
    EXPECT_NEAR(point.v, c.snaps ? 1 : 1 + c.off * eight, 1e-12);
    EXPECT_EQ(point.h, 0.3);
  }
  ShiftKeyFlag = 0;
}

TEST_F(ChainTest, GivenVerticesAreTakenAsTheyStand) {
  const std::vector<RealPair> given = {P(0, 0),     P(1, 0),   P(2, 0),  P(0.5, 0.7),
                                       P(1.5, 0.7), P(0, 0.5), P(2, 0.5)};
  tb::Handle& h = Build(Chained(), given, false);
  ASSERT_EQ(ElementHeader(h)->pointCount, 7);
  const std::vector<RealPair> back = AllVertices(h);
  for (std::size_t k = 0; k < given.size(); ++k) {
    ExpectNear(back[k], given[k]);
    EXPECT_EQ(ElementVertex(h, std::int32_t(k) + 1)->flag, 0);
  }
  EXPECT_EQ(Text(h, 2), Formatted(h, 1.0));
}

TEST_F(ChainTest, PrecisionIsTheFractionOneInImperialUnitSystems) {
  TMultiDimTool& tool = Chained();
  tool.settings.fractionPrecision = 5;
  tool.settings.decimalPlaces = 3;
  for (std::int32_t system : {1, 3, 5, 7}) {
    SCOPED_TRACE(system);
    doc_->layout->unitSystem = system;
    tb::Handle& h = ThreePoints(tool);
    const ChainDimData& d = *GetDimensionElementData(h);
    EXPECT_EQ(d.unitSystem, system);
    EXPECT_EQ(d.precision, system == 5 || system == 7 ? 5 : 3);
  }
}

TEST_F(ChainTest, MeasuredPointsAreSortedStablyAlongTheLine) {
  tb::Handle& h = Build(
      Chained(),
      {P(3, 0), P(2, 0), P(2, 0.3), P(0, 0), P(9, 9), P(8, 8), P(7, 7), P(0, 1), P(3, 1)}, false);
  // Two points share a position along the line; the marks tell them apart.
  ElementVertex(h, 2)->flag = 0;
  ElementVertex(h, 3)->flag = 1;
  SetChainVertex(h, 0, P(3, 0));
  SetChainVertex(h, 1, P(2, 0));
  SetChainVertex(h, 2, P(2, 0.3));
  SetChainVertex(h, 3, P(0, 0));
  Chained().ComputeElementBounds(h);
  const std::vector<RealPair> v = AllVertices(h);
  ExpectNear(v[0], P(0, 0));
  ExpectNear(v[1], P(2, 0));
  ExpectNear(v[2], P(2, 0.3));
  ExpectNear(v[3], P(3, 0));
  EXPECT_EQ(ElementVertex(h, 2)->flag, 0);
  EXPECT_EQ(ElementVertex(h, 3)->flag, 1);
  // The text points (not repositioned: nothing was building) and L0, L1
  // stay.
  ExpectNear(v[4], P(9, 9));
  ExpectNear(v[6], P(7, 7));
  ExpectNear(v[7], P(0, 1));
  ExpectNear(v[8], P(3, 1));
}

TEST_F(ChainTest, TheLineRunsSizeThreeBeyondL1AndL0) {
  for (float size3 : {0.003f, 0.0f}) {
    SCOPED_TRACE(size3);
    Chained().settings.sizes[2] = size3;
    tb::Handle& h = ThreePoints(Chained());
    const ChainDimData& d = *GetDimensionElementData(h);
    EXPECT_EQ(d.sizeWorld3, size3);
    ExpectNear(P(d.a.x, d.a.y), P(3.0 + double(size3), 0.5), 1e-12);
    ExpectNear(P(d.b.x, d.b.y), P(0.0 - double(size3), 0.5), 1e-12);
    // Pieces 0 and m are the overshoots beyond the outer extension lines.
    RealPair p, q;
    GetSegmentDimensionLine(h, 0, p, q);
    ExpectNear(p, P(0, 0.5));
    ExpectNear(q, P(-double(size3), 0.5), 1e-12);
  }
}

TEST_F(ChainTest, ExtensionLineStylesPlaceTheStart) {
  struct Case {
    const char* name;
    std::int16_t style;
    double offset;  // of the measured point from the line (second = 0.5)
    RealPair start;
  };
  const Case cases[] = {
      {"fixed, 2 mm away: at the point", 2, -0.002, P(1, 0.498)},
      // N = (0, -1) for L0 -> L1 along +first: the start lies 3 mm
      // against N from the foot.
      {"fixed, 10 mm below", 2, -0.010, P(1, 0.503)},
      {"fixed, 10 mm above", 2, 0.010, P(1, 0.503)},
      {"towards, on the line", 1, 0, P(1, 0.5)},
      {"along N, 10 mm above: the gap", 0, 0.010, P(1, 0.508)},
      {"along N, 1 mm above: at the foot", 0, 0.001, P(1, 0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMultiDimTool& tool = Chained();
    tool.settings.firstMarker = c.style;
    tool.settings.sizes[3] = 0.003f;
    tool.settings.sizes[4] = 0.002f;
    // Measured points at second = 0.5 + offset; the line through 0.5.
    tb::Handle& h =
        Build(tool, {P(0, 0.5 + c.offset), P(1, 0.5 + c.offset), P(0.5, 0.6), P(0, 0.5), P(1, 0.5)},
              false);
    ASSERT_EQ(ElementHeader(h)->pointCount, 5);
    RealPair start, end;
    GetExtensionLine(h, 2, start, end);
    ExpectNear(start, c.start, 1e-6);
    // The end lies size 2 beyond the foot, along the extension direction.
    EXPECT_NEAR(end.first, 1, 1e-9);
    EXPECT_NEAR(std::fabs(end.second - 0.5), GetDimensionElementData(h)->sizeWorld2, 1e-6);
  }
}

TEST_F(ChainTest, BaselinePiecesAreStackedOneStepApart) {
  TBaseLineDimTool& tool = Baseline();
  tool.settings.textSize = 0.0025f;
  tool.settings.sizes[0] = 0.001f;
  tb::Handle& h = Build(tool, {P(0, 0), P(0.01, 0), P(0.01, 0.005), P(0.02, 0), P(0.03, 0)}, true);
  ASSERT_EQ(MeasuredPointCount(h), 4);
  EXPECT_EQ(GetDimensionElementData(h)->mode, 2);
  // N points to -second here (B lies before A): each step is 4.5 mm.
  const double levels[] = {0.005, 0.0005, -0.004};
  for (std::int32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    RealPair p, q;
    GetSegmentDimensionLine(h, i, p, q);
    ExpectNear(p, P(0, levels[i - 1]), 1e-9);  // every piece starts at the origin
    ExpectNear(q, P(0.01 * i, levels[i - 1]), 1e-9);
    EXPECT_EQ(Text(h, i), Formatted(h, 0.01 * i));
  }
  // The origin's extension line reaches the outermost piece; point j's the
  // piece of dimension j - 1; each ends size 2 beyond.
  const double size2 = GetDimensionElementData(h)->sizeWorld2;
  const double ends[] = {-0.004, 0.005, 0.0005, -0.004};
  for (std::int32_t j = 1; j <= 4; ++j) {
    RealPair s, e;
    GetExtensionLine(h, j, s, e);
    EXPECT_NEAR(e.second, ends[j - 1] - size2, 1e-9) << j;
  }
  double any[2], first[2];
  tool.ForwardGetVertex(h, 3, any);
  tool.ForwardGetVertex(h, 1, first);
  EXPECT_EQ(any[0], first[0]);
  EXPECT_EQ(any[1], first[1]);
}

TEST_F(ChainTest, FixedTextsStayAndTheHashGivesTheMeasureBack) {
  TMultiDimTool& tool = Chained();
  SetStr31Field(tool.settings.prefix, "L ");
  tb::Handle& h = ThreePoints(tool);
  tool.SetDimensionText(h, 1, tb::Str255("abc"));
  tool.ComputeElementBounds(h);
  tb::Str255 text;
  tool.GetDimensionText(h, 1, text);
  EXPECT_EQ(text.Str(), "abc");
  EXPECT_EQ(GetDimensionSegment(h, 1)->textFixed, 1);
  // The points move: the fixed text stays, the other follows the distance.
  SetChainVertex(h, 2, P(4, 0));
  tool.ComputeElementBounds(h);
  EXPECT_EQ(Text(h, 1), "abc");
  EXPECT_EQ(Text(h, 2), Formatted(h, 3.0));
  EXPECT_EQ(Text(h, 2).substr(0, 2), "L ");
  // "#" gives the text back to the layout, which the caller runs.
  tool.SetDimensionText(h, 1, tb::Str255("#"));
  EXPECT_EQ(GetDimensionSegment(h, 1)->textFixed, 0);
  tool.ComputeElementBounds(h);
  EXPECT_EQ(Text(h, 1), Formatted(h, 1.0));
  // Indexes outside 1 .. m - 1 take the first or the last dimension.
  struct Clamp {
    std::int16_t index;
    std::int32_t record;
  };
  for (const Clamp c : {Clamp{0, 1}, Clamp{-1, 1}, Clamp{3, 2}, Clamp{9, 2}}) {
    SCOPED_TRACE(c.index);
    tool.GetDimensionText(h, c.index, text);
    EXPECT_EQ(text.Str(), Text(h, c.record));
  }
  tool.SetDimensionText(h, 7, tb::Str255("last"));
  EXPECT_EQ(Text(h, 2), "last");
  EXPECT_EQ(GetDimensionSegment(h, 2)->textFixed, 1);
  // Setting the text a record already holds changes nothing.
  GetDimensionSegment(h, 1)->textFixed = 0;
  tool.SetDimensionText(h, 1, tb::Str255(Text(h, 1)));
  EXPECT_EQ(GetDimensionSegment(h, 1)->textFixed, 0);
}

TEST_F(ChainTest, ADrawingScaleChangeResizesAndRecentresTheTexts) {
  TMultiDimTool& tool = Chained();
  tb::Handle& h = ThreePoints(tool);
  const RealPair before = GetSegmentTextPoint(h, 1);
  const float height = GetDimensionElementData(h)->textHeightWorld;
  // Moved by hand: the text stays where it was put ...
  SetChainVertex(h, 3, P(0.2, 0.9));
  tool.ComputeElementBounds(h);
  ExpectNear(GetSegmentTextPoint(h, 1), P(0.2, 0.9));
  // ... until the scale changes, which resizes and re-lays every text.
  doc_->layout->drawingScale = 2;
  handler_->rescaleSwitch = 1;
  tool.ComputeElementBounds(h);
  handler_->rescaleSwitch = 0;
  const ChainDimData& d = *GetDimensionElementData(h);
  EXPECT_FLOAT_EQ(d.textHeightWorld, 2 * height);
  EXPECT_FLOAT_EQ(d.sizeWorld1, 2 * d.sizePaper1);
  const RealPair after = GetSegmentTextPoint(h, 1);
  EXPECT_NE(after, P(0.2, 0.9));
  EXPECT_NEAR(after.second - 0.5, 2 * (before.second - 0.5), 1e-9);
}

TEST_F(ChainTest, TheOtherByteOrderSwapsNumbersAndKeepsTexts) {
  TMultiDimTool& tool = Chained();
  SetStr31Field(tool.settings.prefix, "pre");
  tool.settings.tolerancesShown = 1;
  tb::Handle& h = ThreePoints(tool);
  const std::vector<std::uint8_t> original(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
  // What a machine of the other order holds: the swap of this record; the
  // reader's swap gives the record back.
  tb::OwnedHandle foreign(tb::NewHandle(tb::GetHandleSize(h)));
  std::memcpy(tb::Deref(foreign.get()), original.data(), original.size());
  tool.SwapElementByteOrder(foreign.get());
  const ElementRecord& fh = *ElementHeader(foreign.get());
  EXPECT_EQ(fh.pointCount, 7 << 8);
  EXPECT_FALSE(tool.StoredSizeFits(foreign.get(), false));
  EXPECT_TRUE(tool.StoredSizeFits(foreign.get(), true));
  // Texts, marks and flags keep their bytes.
  const std::size_t data = 110 + 18 * 7;
  const std::uint8_t* f = tb::Deref(foreign.get());
  EXPECT_EQ(std::memcmp(f + data + 128, original.data() + data + 128, 64), 0);
  EXPECT_EQ(f[data + 126], 1);
  EXPECT_EQ(f[110 + 16], 1);  // the first vertex's mark
  EXPECT_EQ(std::memcmp(f + data + 192, original.data() + data + 192, 32), 0);
  // Reading it swaps it back whole.
  tb::OwnedHandle back(tb::NewHandle(tb::GetHandleSize(h)));
  std::memcpy(tb::Deref(back.get()), tb::Deref(foreign.get()), original.size());
  tool.SwapElementByteOrder(back.get());
  EXPECT_EQ(std::memcmp(tb::Deref(back.get()), original.data(), original.size()), 0);
}

TEST_F(ChainTest, TextExportWritesOneLinePerDimensionEndingWithCR) {
  TMultiDimTool& tool = Chained();
  tb::Handle& h = ThreePoints(tool);
  const tools_test::Bytes b =
      tools_test::Capture([&](std::int16_t f) { tool.WriteDimensionTextLines(f, h); });
  const std::string text(b.begin(), b.end());
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Each line ends with its CR (the stream adds no other line end here).
  for (std::size_t at; (at = text.find('\r', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  EXPECT_EQ(from, text.size());
  ASSERT_EQ(lines.size(), 2u) << text;
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].rfind("DIMENSION ENTRY\t" + std::to_string(i + 1) + "\t", 0), 0u);
    const std::string want = "\t" + Text(h, std::int32_t(i) + 1);
    EXPECT_EQ(lines[i].substr(lines[i].size() - want.size()), want);
  }

  // Placing the texts from exported offsets puts them back.
  std::vector<std::uint8_t> entries(2 * 276, 0);
  const RealPair was = GetSegmentTextPoint(h, 2);
  for (std::int32_t i = 1; i <= 2; ++i) {
    std::uint8_t* e = entries.data() + (i - 1) * 276;
    std::memcpy(e, &i, 4);
    const double along = 0.25 * i, across = -0.1;
    std::memcpy(e + 4, &along, 8);
    std::memcpy(e + 12, &across, 8);
    e[20] = 1;
    e[21] = std::uint8_t('a' + i);
  }
  tool.PlaceDimensionTexts(h, entries.data());
  EXPECT_EQ(Text(h, 1), "b");
  EXPECT_EQ(Text(h, 2), "c");
  // Piece 2 runs from (1, 0.5) to (3, 0.5): U = (1, 0), W = (0, -1).
  ExpectNear(GetSegmentTextPoint(h, 2), P(1.5, 0.6));
  EXPECT_NE(GetSegmentTextPoint(h, 2), was);
}

TEST_F(ChainTest, EditCodesOfOtherKindsAreRefusedAndPicksHitTheLines) {
  TMultiDimTool& tool = Chained();
  tb::Handle& h = ThreePoints(tool);
  const std::vector<std::uint8_t> before(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
  for (std::int16_t code : {std::int16_t(-12), std::int16_t(11), std::int16_t(34)}) {
    TransformRecord record;
    record.code = code;
    EXPECT_FALSE(tool.ApplyTransform(&h, record, nullptr, nullptr)) << code;
  }
  EXPECT_EQ(std::memcmp(tb::Deref(h), before.data(), before.size()), 0);

  PickRecord pick;
  pick.pickPoint[0] = 2;
  pick.pickPoint[1] = 0.5001;
  pick.pickDistance = 0.001;
  pick.pickRect = {1.999, 0.4991, 2.001, 0.5011};
  EXPECT_TRUE(tool.HitTest(h, pick));
  EXPECT_EQ(pick.hitFlag, 1);
  EXPECT_EQ(pick.hitGeometry, kHitSegment);
  PickRecord miss = pick;
  miss.pickPoint[1] = 0.7;
  miss.pickRect = {1.999, 0.699, 2.001, 0.701};
  EXPECT_FALSE(tool.HitTest(h, miss));
}

}  // namespace
}  // namespace dimensions_test
