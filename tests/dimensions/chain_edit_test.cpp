// Edits of chained and baseline dimensions: removing marked points, the
// split into single dimensions (and a split that runs out of memory), the
// conversion into lines and texts, applying the tool's settings and the
// drawing's units, and moving a vertex along the dimension line.
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "tests/dimensions/dimension_test_support.h"
#include "tools2d/one_line_text.h"

namespace dimensions_test {
namespace {

class ChainEditTest : public DimensionTest {
 protected:
  void SetUp() override {
    DimensionTest::SetUp();
    doc_->layout->drawingScale = doc_->layout->viewScale;
  }
  TLayerG& List() { return *doc_->Space(1)->list2D; }
  // m measured points 1 apart on the first axis, the line at second = 0.5.
  tb::Handle& Row(TMultiDimTool& tool, int m) {
    std::vector<RealPair> clicks = {P(0, 0), P(1, 0), P(1, 0.5)};
    for (int k = 2; k < m; ++k) clicks.push_back(P(k, 0));
    return Build(tool, clicks, true);
  }
  bool Apply(TMultiDimTool& tool, tb::Handle& h, std::int16_t code) {
    TransformRecord record;
    record.code = code;
    record.element = h.id;
    return tool.ApplyTransform(&h, record, nullptr, nullptr);
  }
};

TEST_F(ChainEditTest, RemovingMarkedPointsKeepsTheRestOrDeletes) {
  TMultiDimTool& tool = Chained();
  tb::Handle& h = Row(tool, 3);
  tool.SetDimensionText(h, 2, tb::Str255("fixed"));
  for (std::int32_t k = 1; k <= 7; ++k) ElementVertex(h, k)->flag = 0;
  ElementVertex(h, 2)->flag = 1;  // the middle point
  EXPECT_TRUE(Apply(tool, h, 5));
  ASSERT_TRUE(h);
  ASSERT_EQ(ElementHeader(h)->pointCount, 5);
  EXPECT_EQ(tb::GetHandleSize(h), 652);
  ExpectNear(ChainVertex(h, 0), P(0, 0));
  ExpectNear(ChainVertex(h, 1), P(2, 0));
  ExpectNear(ChainVertex(h, 3), P(0, 0.5));
  ExpectNear(ChainVertex(h, 4), P(2, 0.5));
  // The remaining text is automatic again and sits over its segment.
  EXPECT_EQ(GetDimensionSegment(h, 1)->textFixed, 0);
  EXPECT_EQ(Text(h, 1), Formatted(h, 2.0));
  EXPECT_NEAR(GetSegmentTextPoint(h, 1).first, 1.0, 0.5);
  EXPECT_EQ(GetDimensionElementData(h)->unitSystem, doc_->layout->unitSystem);

  // Nothing marked: nothing removed.
  for (std::int32_t k = 1; k <= 5; ++k) ElementVertex(h, k)->flag = 0;
  EXPECT_FALSE(Apply(tool, h, 5));
  EXPECT_EQ(ElementHeader(h)->pointCount, 5);

  // Two of three marked: the element goes.
  tb::Handle& other = Row(tool, 3);
  for (std::int32_t k = 1; k <= 7; ++k) ElementVertex(other, k)->flag = k <= 2 ? 1 : 0;
  EXPECT_TRUE(Apply(tool, other, 5));
  EXPECT_FALSE(other);
}

TEST_F(ChainEditTest, SplittingAddsSingleDimensionsWhereTheSegmentsWere) {
  for (bool baseline : {false, true}) {
    SCOPED_TRACE(baseline);
    TMultiDimTool& tool = baseline ? static_cast<TMultiDimTool&>(Baseline()) : Chained();
    tb::Handle& h = Row(tool, 4);
    RealPair pieces[4][2];
    std::string texts[4];
    for (std::int32_t i = 1; i <= 3; ++i) {
      GetSegmentDimensionLine(h, i, pieces[i][0], pieces[i][1]);
      texts[i] = Text(h, i);
    }
    const std::int32_t before = List().ElementCount();
    EXPECT_TRUE(Apply(tool, h, 16));
    EXPECT_FALSE(h);
    ASSERT_EQ(List().ElementCount(), before + 3);
    for (std::int32_t i = 1; i <= 3; ++i) {
      SCOPED_TRACE(i);
      tb::Handle single = List().ElementAt(before + i - 1);
      EXPECT_EQ(tb::GetHandleSize(single), 652);
      EXPECT_EQ(ToolOfElement(single), &tool);
      EXPECT_EQ(GetDimensionElementData(single)->mode, baseline ? 2 : 1);
      ExpectNear(ChainVertex(single, 0), P(baseline ? 0 : i - 1, 0));
      ExpectNear(ChainVertex(single, 1), P(i, 0));
      RealPair p, q;
      GetSegmentDimensionLine(single, 1, p, q);
      ExpectNear(p, pieces[i][0], 1e-9);
      ExpectNear(q, pieces[i][1], 1e-9);
      EXPECT_EQ(Text(single, 1), texts[i]);
    }
  }
  // One segment: the element itself is added.
  tb::Handle& one = Row(Chained(), 2);
  const tb::Handle same = one;
  const std::vector<std::uint8_t> bytes(tb::Deref(one), tb::Deref(one) + tb::GetHandleSize(one));
  const std::int32_t before = List().ElementCount();
  EXPECT_TRUE(Apply(Chained(), one, 16));
  EXPECT_FALSE(one);
  ASSERT_EQ(List().ElementCount(), before + 1);
  EXPECT_EQ(List().ElementAt(before), same);
  // Its points, data and texts are as they were (the store sets its layer
  // and selection marks).
  for (std::int32_t k = 0; k < 5; ++k) {
    Point2DRecord was;
    std::memcpy(&was, bytes.data() + 110 + 18 * k, 18);
    ExpectNear(ChainVertex(same, k), P(was.first, was.second), 0);
  }
  const std::size_t data = 110 + 18 * 5;
  EXPECT_EQ(std::memcmp(tb::Deref(same) + data, bytes.data() + data, bytes.size() - data), 0);
}

TEST_F(ChainEditTest, ASplitThatRunsOutOfMemoryLeavesEverythingAsItWas) {
  TMultiDimTool& tool = Chained();
  tb::Handle& h = Row(tool, 4);
  const std::vector<std::uint8_t> bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
  const std::int32_t before = List().ElementCount();
  const std::int64_t live = tb::LiveHandleCount();
  std::int16_t failure = 0;
  {
    // Room for one single dimension, not for three.
    tb::ScopedMemoryLimit limit(1000);
    try {
      Apply(tool, h, 16);
    } catch (const tb::FailureError& e) {
      failure = e.code();
    }
  }
  EXPECT_EQ(failure, tb::kMemFullErr);
  ASSERT_TRUE(h);
  EXPECT_EQ(List().ElementCount(), before);
  EXPECT_EQ(tb::LiveHandleCount(), live);
  ASSERT_EQ(tb::GetHandleSize(h), std::int32_t(bytes.size()));
  EXPECT_EQ(std::memcmp(tb::Deref(h), bytes.data(), bytes.size()), 0);
}

TEST_F(ChainEditTest, ConversionMakesAGroupOfLinesAndTexts) {
  // The drawing's heads, so that the pieces' heads have shapes.
  TAttributeTableAccess* const savedHeads = handler_->drawingContext->lineHeads;
  handler_->drawingContext->lineHeads = &heads_;
  tb::ScopeExit restore([&] { handler_->drawingContext->lineHeads = savedHeads; });
  for (bool tolerances : {false, true}) {
    SCOPED_TRACE(tolerances);
    TMultiDimTool& tool = Chained();
    tool.settings.tolerancesShown = tolerances ? 1 : 0;
    tb::Handle& h = Row(tool, 3);
    const tb::Handle source = h;
    EXPECT_TRUE(Apply(tool, h, tolerances ? 36 : 10));
    ASSERT_TRUE(h);
    ASSERT_NE(h, source);
    Own(source);
    ASSERT_EQ(ToolOfElement(h)->kind, 0);
    EXPECT_EQ(GroupType(h), kGroupOf2D);
    // Two pieces, each followed by the shapes of its two heads (slashes,
    // polylines), three extension lines, and one text per segment (three
    // with the tolerances).
    std::vector<std::int16_t> kinds;
    for (std::int32_t i = 1; i <= GroupMemberCount(h); ++i)
      kinds.push_back(ToolOfElement(GroupMember(h, i))->kind);
    const std::vector<std::int16_t> want =
        tolerances ? std::vector<std::int16_t>{4, 2, 2, 4, 2, 2, 4, 4, 35, 35, 35, 4, 35, 35, 35}
                   : std::vector<std::int16_t>{4, 2, 2, 4, 2, 2, 4, 4, 35, 4, 35};
    EXPECT_EQ(kinds, want);
    // Neither the pieces nor the extension lines keep heads; the shapes lie
    // on the dimension's layer.
    for (std::int32_t i : {1, 4, 7}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ElementHeader(GroupMember(h, i))->pen.startHead, 0);
      EXPECT_EQ(ElementHeader(GroupMember(h, i))->pen.endHead, 0);
    }
    EXPECT_EQ(ElementHeader(GroupMember(h, 2))->layer, ElementHeader(source)->layer);
    const auto& text = *TextRecord(GroupMember(h, 9));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.text + 1), text.text[0]),
              Text(source, 1));
  }
}

TEST_F(ChainEditTest, SettingsAndUnitsAreAppliedToExistingDimensions) {
  TMultiDimTool& tool = Chained();
  tb::Handle& h = Row(tool, 3);
  tool.SetDimensionText(h, 1, tb::Str255("kept"));
  tool.ComputeElementBounds(h);
  SetStr31Field(tool.settings.prefix, "P");
  tool.settings.sizes[0] = 0.004f;
  tool.settings.startHead = tool.settings.endHead = 3;
  tool.settings.firstMarker = 1;
  EXPECT_TRUE(Apply(tool, h, 17));
  const ChainDimData& d = *GetDimensionElementData(h);
  EXPECT_EQ(d.sizePaper1, 0.004f);
  EXPECT_EQ(d.extensionStyle, 1);
  EXPECT_EQ(d.mode, 1);
  EXPECT_EQ(ElementHeader(h)->pen.startHead, 3);
  EXPECT_EQ(Text(h, 1), "kept");
  EXPECT_EQ(Text(h, 2), Formatted(h, 1.0));
  EXPECT_EQ(Text(h, 2).substr(0, 1), "P");
  EXPECT_EQ(handler_->rescaleSwitch, 0);

  // The drawing's units: system, unit names and the layout's precision.
  doc_->layout->unitSystem = 1;
  doc_->layout->decimals = 4;
  doc_->layout->dimensionSuffix = 1;
  EXPECT_TRUE(Apply(tool, h, 35));
  EXPECT_EQ(GetDimensionElementData(h)->unitSystem, 1);
  EXPECT_EQ(GetDimensionElementData(h)->precision, 4);
  EXPECT_EQ(GetDimensionElementData(h)->showUnitNames, 1);
  EXPECT_EQ(Text(h, 2), Formatted(h, 1.0));
  EXPECT_EQ(Text(h, 1), "kept");
}

TEST_F(ChainEditTest, VerticesMoveAlongTheDimensionLineOnly) {
  TMultiDimTool& tool = Chained();
  tb::Handle& h = Row(tool, 3);
  double v[2];
  tool.GetVertex(h, 2, v);
  // Where extension line 2 meets the base line.
  EXPECT_NEAR(v[0], 1, 1e-9);
  EXPECT_NEAR(v[1], 0.5, 1e-9);
  const double beside[2] = {1.5, 0.9};
  tool.SetVertex(h, 2, beside);
  tool.ComputeElementBounds(h);
  ExpectNear(ChainVertex(h, 1), P(1.5, 0));
  tool.ForwardGetVertex2(h, 2, v);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], 0);
  tool.ApplyToDimensionParts(h);
  EXPECT_EQ(GetDimensionSegment(h, 1)->textFixed, 1);
  EXPECT_EQ(GetDimensionSegment(h, 2)->textFixed, 1);
}

// The dimensions of a drawing taken in as a whole (a reference of a DWG
// file) keep their texts: the request goes from the group to every
// dimension among its members, nested groups included; other kinds are
// left alone.
TEST_F(ChainEditTest, AGroupFixesTheTextsOfItsDimensions) {
  TMultiDimTool& tool = Chained();
  tb::Handle& outer = Row(tool, 3);
  tb::Handle& inner = Row(tool, 4);
  tb::Handle nested = handler_->NewGroupElement(1);
  SetGroupType(nested, kGroupOf2D);
  SetGroupMember(nested, 1, inner);
  ElementHeader(nested)->pointCount = 1;
  tb::Handle group = handler_->NewGroupElement(2);
  SetGroupType(group, kGroupOf2D);
  SetGroupMember(group, 1, outer);
  SetGroupMember(group, 2, nested);
  ElementHeader(group)->pointCount = 2;
  TTool* kind = ToolOfElement(group);
  ASSERT_NE(kind, nullptr);
  kind->ApplyToDimensionParts(group);
  for (std::int16_t i = 1; i <= 2; ++i) EXPECT_EQ(GetDimensionSegment(outer, i)->textFixed, 1);
  for (std::int16_t i = 1; i <= 3; ++i) EXPECT_EQ(GetDimensionSegment(inner, i)->textFixed, 1);
  // The dimensions stay the fixture's.
  SetGroupMember(nested, 1, tb::kNoHandle);
  SetGroupMember(group, 1, tb::kNoHandle);
  SetGroupMember(group, 2, tb::kNoHandle);
  tb::DisposeHandle(nested);
  tb::DisposeHandle(group);
}

TEST_F(ChainEditTest, ConvertingGivesLinesAndEveryMeasureWithItsTolerances) {
  Chained().settings.tolerancesShown = 1;
  Chained().settings.plusTolerance = 0.5;
  Chained().settings.minusTolerance = 0.25;
  const std::vector<RealPair> given = {P(0, 0),     P(1, 0),   P(2, 0),  P(0.5, 0.7),
                                       P(1.5, 0.7), P(0, 0.5), P(2, 0.5)};
  tb::Handle& h = Build(Chained(), given, false);
  ElementHeader(h)->layer = 4;
  tb::Handle converted = h;
  Chained().ConvertToPolyline(&converted);
  ASSERT_NE(converted, h);
  Own(converted);
  const std::vector<ConvertedPiece> pieces = ConvertedPieces(h, converted);
  std::int32_t lines = 0;
  for (const ConvertedPiece& p : pieces) lines += p.kind == 4;
  // Two dimension lines and three extension lines.
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(TextsOf(pieces), (std::vector<std::string>{Text(h, 1), " +0.5", " -0.25", Text(h, 2),
                                                       " +0.5", " -0.25"}));
}

}  // namespace
}  // namespace dimensions_test
