// The dimension text layout: generated and custom texts, the cut to 31
// characters, the placement by justification, the tolerance texts and
// the direction without line points (or with two equal ones).
#include <cmath>
#include <string>

#include "document/edition_sections.h"
#include "tests/dimensions/dimension_test_support.h"

namespace dimensions_test {
namespace {

class TextLayoutTest : public DimensionTest {
 protected:
  DimensionTextLayout Base() const {
    DimensionTextLayout d;
    d.value = 1.0;
    d.unitSystem = doc_->layout->unitSystem;
    d.textSize = 0.01;
    d.textOffset = 0.5;
    d.font = 1;
    d.precision = 2;
    return d;
  }
  static std::string Of(const tb::Str31& s) { return s.Str(); }
  std::string FormattedValue(double v) {
    tb::Str255 text;
    doc_->layout->FormatLengthWithUnitSystem(v, text, doc_->layout->unitSystem, 2);
    return text.Str();
  }
};

TEST_F(TextLayoutTest, TextsAreGeneratedFromPrefixValueAndSuffixUnlessGiven) {
  std::uint8_t prefix[32], suffix[32], longPrefix[32], longSuffix[32];
  SetStr31Field(prefix, "L=");
  SetStr31Field(suffix, " ok");
  SetStr31Field(longPrefix, "abcdefghijklmnopqrst");
  SetStr31Field(longSuffix, "ABCDEFGHIJKLMNOPQRST");
  const std::string value = FormattedValue(1.0);
  ASSERT_FALSE(value.empty());
  struct Case {
    const char* name;
    const std::uint8_t* prefix;
    const std::uint8_t* suffix;
    const char* given;
    std::string want;
  };
  const Case cases[] = {
      {"bare value", nullptr, nullptr, "", value},
      {"prefix and suffix joined", prefix, suffix, "", "L=" + value + " ok"},
      {"custom text unchanged", prefix, suffix, "about 1", "about 1"},
      {"cut to 31", longPrefix, longSuffix, "",
       ("abcdefghijklmnopqrst" + value + "ABCDEFGHIJKLMNOPQRST").substr(0, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DimensionTextLayout d = Base();
    d.prefix = c.prefix;
    d.suffix = c.suffix;
    d.text.Assign(c.given);
    LayOutDimensionText(doc_->layout, d);
    EXPECT_EQ(Of(d.text), c.want);
    EXPECT_GT(d.width, 0);
  }
}

// The tool handler's dimension value factor multiplies the lengths before
// they are formatted. A subscribed drawing part whose content was scaled
// since it was made lays its dimensions out with the made scale over the
// scaled one, so that they show the lengths they were made with; the factor
// is 1 again afterwards.
TEST_F(TextLayoutTest, TheDimensionValueFactorScalesLengthsOfSubscribedParts) {
  handler_->dimensionValueFactor = 2.5;
  DimensionTextLayout d = Base();
  LayOutDimensionText(doc_->layout, d);
  EXPECT_EQ(Of(d.text), FormattedValue(2.5));
  handler_->dimensionValueFactor = 1;

  tb::Handle& dimension = Build(Chained(), {P(0, 0), P(1, 0), P(1, 0.5)}, true);
  auto text = [&] {
    return Of(*reinterpret_cast<const tb::Str31*>(GetDimensionSegment(dimension, 1)->text));
  };
  handler_->dimensionValueFactor = 2;
  Chained().ComputeElementBounds(dimension);
  const std::string doubled = text();
  handler_->dimensionValueFactor = 1;
  Chained().ComputeElementBounds(dimension);
  ASSERT_NE(text(), doubled);
  TTool* subscriber = handler_->FindToolById(-551);
  ASSERT_NE(subscriber, nullptr);
  tb::Handle frame = tb::NewHandleClear(kEditionFrameSize);
  subscriber->InitElementStyle(frame);
  ElementHeader(frame)->pointCount = 3;
  const double scale = doc_->layout->drawingScale;
  SetFrameZooms(frame, 2 * scale, scale);  // made at twice the present scale
  SetFrameContent(frame, dimension);
  const tb::Handle content = dimension;
  dimension = tb::kNoHandle;  // the frame owns it now
  subscriber->ComputeElementBounds(frame);
  dimension = content;
  EXPECT_EQ(text(), doubled);
  EXPECT_EQ(handler_->dimensionValueFactor, 1.0);
  dimension = tb::kNoHandle;
  subscriber->DisposeElement(&frame);
}

TEST_F(TextLayoutTest, AutomaticPlacementFollowsTheJustification) {
  // A text size that makes the text 4 units wide; the line is 10 long.
  const tb::Str255 probe("12");
  const double unitWidth = MeasureDimensionText(doc_->layout, probe, 1.0, 1, 0, nullptr);
  ASSERT_GT(unitWidth, 0);
  struct Case {
    std::int16_t justification;
    double along;  // the anchor's first component
  };
  for (const Case c : {Case{1, 7}, Case{0, 10}, Case{-1, 4}, Case{5, 10}}) {
    SCOPED_TRACE(c.justification);
    DimensionTextLayout d = Base();
    d.value = 10;
    d.text.Assign("12");
    d.textSize = 4 / unitWidth;
    d.justification = c.justification;
    d.automaticPlacement = 1;
    d.firstPoint = P(10, 0);
    d.secondPoint = P(0, 0);
    d.anchor = P(99, 99);
    LayOutDimensionText(doc_->layout, d);
    EXPECT_NEAR(d.width, 4, 1e-9);
    // U = (1, 0), N = (0, 1) and the axis sign 1: the offset is along N.
    ExpectNear(d.anchor, P(c.along, 0.5));
  }
  // Without automatic placement the anchor stays.
  DimensionTextLayout kept = Base();
  kept.firstPoint = P(10, 0);
  kept.secondPoint = P(0, 0);
  kept.anchor = P(3, 4);
  LayOutDimensionText(doc_->layout, kept);
  ExpectNear(kept.anchor, P(3, 4));
}

TEST_F(TextLayoutTest, TolerancesAreDrawnWithoutTrailingZerosAndWidenTheBox) {
  EXPECT_EQ(FormatToleranceValue(0.1, 2), "0.1");
  EXPECT_EQ(FormatToleranceValue(0.25, 2), "0.25");
  EXPECT_EQ(FormatToleranceValue(1.0, 2), "1");
  EXPECT_EQ(FormatToleranceValue(0.125, 3), "0.125");

  DimensionTextLayout d = Base();
  d.firstPoint = P(10, 0);
  d.secondPoint = P(0, 0);
  d.text.Assign("5");
  d.tolerancesShown = 1;
  d.plusTolerance = 0.1;
  d.minusTolerance = 0.25;
  LayOutDimensionText(doc_->layout, d);
  const double half = d.textSize / 2;
  const double wPlus = MeasureDimensionText(doc_->layout, tb::Str255(" +0.1"), half, 1, 0, nullptr);
  const double wMinus =
      MeasureDimensionText(doc_->layout, tb::Str255(" -0.25"), half, 1, 0, nullptr);
  EXPECT_DOUBLE_EQ(d.toleranceWidth, std::max(wPlus, wMinus));
  // The box runs the text and the wider tolerance along -U.
  EXPECT_NEAR(d.box[0].first - d.box[1].first, d.width + d.toleranceWidth, 1e-12);
  // The lower tolerance text starts where the text ends; the upper one half
  // a text height above it.
  ExpectNear(d.lowerTolerance, P(d.anchor.first - d.width, d.anchor.second));
  ExpectNear(d.upperTolerance, P(d.anchor.first - d.width, d.anchor.second + half));
}

TEST_F(TextLayoutTest, NoLinePointsOrEqualOnesRunTheTextDownTheFirstAxis) {
  for (bool equal : {false, true}) {
    SCOPED_TRACE(equal);
    DimensionTextLayout d = Base();
    if (equal) {
      d.firstPoint = P(2, 2);
      d.secondPoint = P(2, 2);
    }
    d.automaticPlacement = 1;
    d.justification = 0;
    d.anchor = P(5, 6);
    d.text.Assign("77");
    LayOutDimensionText(doc_->layout, d);
    // Automatic placement needs a line: with equal points the anchor moves
    // from the first point by the offset along N = (1, 0).
    ExpectNear(d.anchor, equal ? P(2.5, 2) : P(5, 6));
    // U = (0, -1): the text runs from the anchor towards +second.
    ExpectNear(d.lowerTolerance, P(d.anchor.first, d.anchor.second + d.width));
    for (const RealPair& c : d.box) {
      EXPECT_TRUE(std::isfinite(c.first) && std::isfinite(c.second));
    }
    EXPECT_TRUE(std::isfinite(d.angle));
  }
}

}  // namespace
}  // namespace dimensions_test
