// Radius and diameter dimensions: the measured curve (circle, ellipse or
// none), the texts with their symbols, non-interactive building, the tail's
// direction, drawing that leaves the record alone, the byte order, the
// settings edits and the pictures (dimensions_radius*.png).
#include "tests/dimensions/dimension_test_support.h"
#include "tests/tools/tools_test_support.h"

namespace dimensions_test {
namespace {

// Builds radius and diameter records the way the tools do and reads back their numbers, texts and
// leader paths. The picked curve is state of the tool, not an argument of the build, so a test
// calls Pick before an interactive Make, and a later Pick replaces the curve for the next build.
// Make lends the points to the tool, takes the record from BuildResult and computes its bounds,
// after which the stored text can be compared. Expected texts come from the layout's own
// formatter, with the unit system and precision that the set-up gives to both tools.
class RadialTest : public DimensionTest {
 protected:
  // Unit system 1 and no decimals must match the arguments in Value, or the expected texts would
  // differ from the stored ones.
  void SetUp() override {
    DimensionTest::SetUp();
    doc_->layout->drawingScale = doc_->layout->viewScale;
    doc_->layout->unitSystem = 1;
    doc_->layout->dimensionSuffix = 0;
    // The cast gives both entries of the braced list one pointer type, without which the loop's
    // list type could not be deduced.
    for (TArrowDimTool* t : {&Radius(), static_cast<TArrowDimTool*>(&Diameter())}) {
      t->drawingContext = &qd_;
      t->settings.decimalPlaces = 0;
      t->settings.sizes[0] = 0.002f;
    }
  }
  TArrowDimTool& Radius() { return *dynamic_cast<TArrowDimTool*>(handler_->ToolOfKind(21)); }
  T2ArrowsDimTool& Diameter() { return *dynamic_cast<T2ArrowsDimTool*>(handler_->ToolOfKind(23)); }
  // As if a curve with these semi-axes had been picked at the centre.
  static void Pick(TArrowDimTool& tool, RealPair centre, RealPair a, RealPair b) {
    // The axes are stored as vectors, so a circle of radius 5 is (5, 0) and (0, 5). Two zero axes
    // stand for no curve.
    tool.pickedCentre[0] = centre.first;
    tool.pickedCentre[1] = centre.second;
    tool.axisA[0] = a.first;
    tool.axisA[1] = a.second;
    tool.axisB[0] = b.first;
    tool.axisB[1] = b.second;
  }
  tb::Handle& Make(TArrowDimTool& tool, std::vector<RealPair> points, bool interactive) {
    // The cleared buffer has room for one point more than is given, so two points take three
    // entries and the last stays zero.
    tb::OwnedHandle buffer(
        tb::NewHandleClear(std::int32_t(points.size() + 1) * std::int32_t(sizeof(ToolPoint))));
    auto* p = reinterpret_cast<ToolPoint*>(tb::Deref(buffer.get()));
    for (std::size_t i = 0; i < points.size(); ++i) p[i] = {points[i].first, points[i].second};
    gNonInteractiveBuild = interactive ? 0 : 1;
    tb::Handle h;
    {
      // The inner block ends the loan as soon as the record is built, while the buffer it refers
      // to still exists.
      ToolPointsLoan loan(tool, static_cast<std::int16_t>(points.size()), buffer.get());
      h = tool.BuildResult();
    }
    gNonInteractiveBuild = 0;
    EXPECT_TRUE(h);
    // Computing the bounds also renews a text that the user has not fixed, so the tests read the
    // text after this call.
    if (h) tool.ComputeElementBounds(h);
    return Own(h);
  }
  // The text is length-prefixed: byte 0 holds the count and the characters start at byte 1, with
  // no terminator to rely on.
  static std::string TextOf(tb::Handle h) {
    const RadialDimensionElement& r = *RadialRecord(h);
    return std::string(reinterpret_cast<const char*>(r.text + 1), r.text[0]);
  }
  std::string Value(double v) {
    tb::Str255 text;
    doc_->layout->FormatLengthWithUnitSystem(v, text, 1, 0);
    return text.Str();
  }
};

TEST_F(RadialTest, ACircleOfRadiusFiveShowsR5AndItsDiameter) {
  struct Case {
    const char* name;
    bool diameter;
    std::string symbol;
    double value;
  };
  // Both rows use the same circle of radius 5. The diameter shows 2 * 5 = 10 behind a symbol of a
  // single byte.
  const Case cases[] = {{"radius", false, "R", 5}, {"diameter", true, "\xBF", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArrowDimTool& tool = c.diameter ? static_cast<TArrowDimTool&>(Diameter()) : Radius();
    Pick(tool, P(0, 0), P(5, 0), P(0, 5));
    // The elbow (6, 8) is 10 from the centre, so the point on the circle towards it is (6, 8) * 5
    // / 10 = (3, 4), which the path must contain.
    tb::Handle& h = Make(tool, {P(0, 0), P(6, 8)}, true);
    const RadialDimensionElement& r = *RadialRecord(h);
    EXPECT_EQ(tb::GetHandleSize(h), 414);
    EXPECT_TRUE(tool.IsValidElement(h));
    EXPECT_EQ(std::int16_t(r.header.pointCount), 3);
    EXPECT_DOUBLE_EQ(double(r.radius), 5);
    EXPECT_EQ(TextOf(h), c.symbol + Value(c.value));
    EXPECT_EQ(Value(5), "5");
    EXPECT_EQ(tool.DimensionCount(h), 1);
    // The leader ends on the circle, towards the elbow.
    RealPair path[4];
    ASSERT_EQ(RadialDimensionPath(h, path), 4);
    ExpectNear(path[2], P(3, 4));
    ExpectNear(path[3], P(0, 0));
  }
}

TEST_F(RadialTest, TheEllipseIsMeasuredTowardsTheElbow) {
  struct Case {
    RealPair elbow;
    double radius;
  };
  // Only the direction of the elbow counts, not its distance: along the long axis both (6, 0) and
  // (-9, 0) give 4, and along the short one (0, 6) gives 2.
  for (const Case c : {Case{P(6, 0), 4}, Case{P(0, 6), 2}, Case{P(-9, 0), 4}}) {
    SCOPED_TRACE(c.radius);
    EXPECT_NEAR(EllipseRadiusToward(P(0, 0), P(4, 0), P(0, 2), c.elbow), c.radius, 1e-12);
    Pick(Radius(), P(0, 0), P(4, 0), P(0, 2));
    tb::Handle& h = Make(Radius(), {P(0, 0), c.elbow}, true);
    EXPECT_NEAR(double(RadialRecord(h)->radius), c.radius, 1e-12);
  }
}

TEST_F(RadialTest, WithoutACurveTheStraightDistanceIsMeasured) {
  Pick(Radius(), P(0, 0), P(0, 0), P(0, 0));
  tb::Handle& h = Make(Radius(), {P(0, 0), P(3, 4)}, true);
  const RadialDimensionElement& r = *RadialRecord(h);
  // A stored radius of 0 marks the missing curve. The text then shows the distance from centre to
  // elbow, hypot(3, 4) = 5, without a symbol, and the path has two points instead of four.
  EXPECT_EQ(double(r.radius), 0);
  EXPECT_EQ(TextOf(h), Value(5));
  RealPair path[4];
  EXPECT_EQ(RadialDimensionPath(h, path), 2);
  // The text export writes only such elements.
  const tools_test::Bytes written =
      tools_test::Capture([&](std::int16_t f) { Radius().ExportElementText(f, h, true); });
  EXPECT_FALSE(written.empty());
  Pick(Radius(), P(0, 0), P(5, 0), P(0, 5));
  tb::Handle& curved = Make(Radius(), {P(0, 0), P(6, 8)}, true);
  const tools_test::Bytes none =
      tools_test::Capture([&](std::int16_t f) { Radius().ExportElementText(f, curved, true); });
  EXPECT_TRUE(none.empty());
}

TEST_F(RadialTest, GivenPointsBuildADiameterThroughTheirMiddle) {
  // No curve is picked here. The first two points are the ends of the diameter, so the centre is
  // ((0 + 10) / 2, 0) = (5, 0) and the radius 5; the third point becomes the elbow.
  tb::Handle& h = Make(Diameter(), {P(0, 0), P(10, 0), P(20, 5)}, false);
  const RadialDimensionElement& r = *RadialRecord(h);
  ExpectNear(P(r.centre.first, r.centre.second), P(5, 0));
  EXPECT_DOUBLE_EQ(double(r.radius), 5);
  EXPECT_DOUBLE_EQ(Diameter().DimensionValue(h), 10);
  ExpectNear(P(r.elbow.first, r.elbow.second), P(20, 5));
  EXPECT_EQ(TextOf(h), "\xBF" + Value(10));
  // The radius tool measures the whole distance.
  tb::Handle& radius = Make(Radius(), {P(0, 0), P(10, 0), P(20, 5)}, false);
  EXPECT_DOUBLE_EQ(double(RadialRecord(radius)->radius), 10);
}

TEST_F(RadialTest, TheTailTurnsTowardsTheText) {
  Pick(Radius(), P(0, 0), P(5, 0), P(0, 5));
  tb::Handle& h = Make(Radius(), {P(0, 0), P(6, 8)}, true);
  // The tail is this long and starts at the elbow (6, 8). A text point at height 7 sends it to 8 -
  // t, one at height 9 to 8 + t.
  const double t = RadialRecord(h)->size1World;
  for (bool below : {false, true}) {
    SCOPED_TRACE(below);
    RadialDimensionElement& r = *RadialRecord(h);
    r.textPoint.first = 6;
    r.textPoint.second = below ? 7 : 9;
    r.textPoint.flag = 1;
    RealPair path[4];
    RadialDimensionPath(h, path);
    ExpectNear(path[0], P(6, below ? 8 - t : 8 + t));
  }
}

TEST_F(RadialTest, DrawingLeavesTheStoredHeadsAlone) {
  Pick(Radius(), P(0, 0), P(5, 0), P(0, 5));
  tb::Handle& radius = Make(Radius(), {P(0, 0), P(6, 8)}, true);
  // Changed by hand after the build, so that a draw which altered the head and did not put it back
  // would show below.
  ElementHeader(radius)->pen.startHead = 2;
  Pick(Diameter(), P(0, 0), P(5, 0), P(0, 5));
  tb::Handle& diameter = Make(Diameter(), {P(0, 0), P(-6, 8)}, true);
  Draw(radius);
  Draw(diameter);
  EXPECT_EQ(ElementHeader(radius)->pen.startHead, 2);
  EXPECT_EQ(ElementHeader(diameter)->pen.startHead, 1);
  EXPECT_EQ(ElementHeader(diameter)->pen.endHead, 1);
}

TEST_F(RadialTest, TextsFixedByTheUserComeBackWithTheHash) {
  Pick(Radius(), P(0, 0), P(5, 0), P(0, 5));
  tb::Handle& h = Make(Radius(), {P(0, 0), P(6, 8)}, true);
  Radius().SetDimensionText(h, 1, tb::Str255("about 5"));
  Radius().ComputeElementBounds(h);
  EXPECT_EQ(TextOf(h), "about 5");
  EXPECT_EQ(int(RadialRecord(h)->userText), 1);
  // The hash clears the user flag at once; the measured text is read only after the bounds have
  // been computed again.
  Radius().SetDimensionText(h, 1, tb::Str255("#"));
  EXPECT_EQ(int(RadialRecord(h)->userText), 0);
  Radius().ComputeElementBounds(h);
  EXPECT_EQ(TextOf(h), "R" + Value(5));
}

TEST_F(RadialTest, TheOtherByteOrderSwapsNumbersOnly) {
  Pick(Radius(), P(0, 0), P(5, 0), P(0, 5));
  Radius().settings.tolerancesShown = 1;
  tb::Handle& h = Make(Radius(), {P(0, 0), P(6, 8)}, true);
  const std::vector<std::uint8_t> original(tb::Deref(h), tb::Deref(h) + 414);
  Radius().SwapElementByteOrder(h);
  const std::uint8_t* b = tb::Deref(h);
  // Characters have no byte order, so the 32 bytes of the text and the 64 of prefix and suffix
  // must stay as they were, as must the one-byte value at 308.
  EXPECT_EQ(std::memcmp(b + 186, original.data() + 186, 32), 0);  // the text
  EXPECT_EQ(std::memcmp(b + 342, original.data() + 342, 64), 0);  // prefix, suffix
  EXPECT_EQ(b[308], 1);
  EXPECT_TRUE(Radius().StoredSizeFits(h, true));
  double radius;
  // The radius fills the last 8 bytes, 406 to 413. It is copied out because that offset is not
  // aligned for a double.
  std::memcpy(&radius, b + 406, 8);
  EXPECT_NE(radius, 5);
  Radius().SwapElementByteOrder(h);
  // Swapping twice must give back the whole record, byte for byte.
  EXPECT_EQ(std::memcmp(tb::Deref(h), original.data(), 414), 0);
}

TEST_F(RadialTest, SettingsAndUnitsReachExistingElements) {
  Pick(Radius(), P(0, 0), P(5, 0), P(0, 5));
  tb::Handle& h = Make(Radius(), {P(0, 0), P(6, 8)}, true);
  Radius().SetDimensionText(h, 1, tb::Str255("mine"));
  SetStr31Field(Radius().settings.suffix, " mm");
  Radius().settings.endHead = 4;
  TransformRecord record;
  record.code = 17;
  // Applying the settings drops the user's text and rebuilds the measured one with the new suffix.
  // No bounds are computed in between, so the transform itself must renew the text.
  EXPECT_TRUE(Radius().ApplyTransform(&h, record, nullptr, nullptr));
  EXPECT_EQ(int(RadialRecord(h)->userText), 0);
  EXPECT_EQ(TextOf(h), "R" + Value(5) + " mm");
  EXPECT_EQ(ElementHeader(h)->pen.endHead, 4);
  doc_->layout->unitSystem = 3;
  record.code = 35;
  // This code takes the unit system from the layout into the record, which kept its own value
  // until then.
  EXPECT_TRUE(Radius().ApplyTransform(&h, record, nullptr, nullptr));
  EXPECT_EQ(std::int32_t(RadialRecord(h)->unitSystem), 3);
}

TEST_F(RadialTest, PicturesOfBothKinds) {
  const RealPair c{At(100, 100).v, At(100, 100).h};
  const RealPair e{At(40, 160).v, At(40, 160).h};
  // The radius is 40 picture units measured in the drawing, taken as a distance so that it holds
  // whichever way the picture's axes run.
  const double radius = std::hypot(At(100, 140).v - c.first, At(100, 140).h - c.second);
  for (bool diameter : {false, true}) {
    const tb::Rect all{0, 0, kSize, kSize};
    tb::EraseRect(&all);
    TArrowDimTool& tool = diameter ? static_cast<TArrowDimTool&>(Diameter()) : Radius();
    Pick(tool, c, P(radius, 0), P(0, radius));
    tb::Handle& h = Make(tool, {c, e}, true);
    ElementHeader(h)->fillColour = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    Draw(h);
    WritePng(diameter ? "dimensions_diameter.png" : "dimensions_radius.png");
    // The centre cross and the leader towards the elbow.
    EXPECT_TRUE(Marked(100, 100));
    // The searched area surrounds the elbow at (40, 160), away from the centre cross.
    EXPECT_GT(MarkedIn(30, 120, 60, 200), 0);
  }
}

TEST_F(RadialTest, ConvertingGivesTheLeaderAndItsTextsInAGroup) {
  // The drawing's heads, so that the leader's end head has a shape.
  TAttributeTableAccess* const savedHeads = handler_->drawingContext->lineHeads;
  handler_->drawingContext->lineHeads = &heads_;
  // Restoring on scope exit also covers the early return of a failed ASSERT in the loop.
  tb::ScopeExit restore([&] { handler_->drawingContext->lineHeads = savedHeads; });
  for (const bool tolerances : {false, true}) {
    SCOPED_TRACE(tolerances);
    Radius().settings.tolerancesShown = tolerances;
    Radius().settings.plusTolerance = 2;
    Radius().settings.minusTolerance = 3;
    Pick(Radius(), P(0, 0), P(0, 0), P(0, 0));
    tb::Handle& h = Make(Radius(), {P(0, 0), P(3, 4)}, true);
    ElementHeader(h)->layer = 2;
    // The conversion replaces the handle it is given, so it gets a copy and h stays available as
    // the source to compare with.
    tb::Handle converted = h;
    Radius().ConvertToPolyline(&converted);
    ASSERT_NE(converted, h);
    Own(converted);
    const std::vector<ConvertedPiece> pieces = ConvertedPieces(h, converted);
    ASSERT_GE(pieces.size(), 2u);
    // The leader, then the shape of its end head (an arrow, a closed
    // polyline); the leader keeps no heads.
    EXPECT_EQ(pieces[0].kind, 2);
    EXPECT_EQ(pieces[1].kind, 2);
    EXPECT_EQ(ElementHeader(GroupMember(converted, 1))->pen.startHead, 0);
    EXPECT_EQ(ElementHeader(GroupMember(converted, 1))->pen.endHead, 0);
    EXPECT_EQ(ElementHeader(GroupMember(converted, 2))->pointCount, 4);
    std::vector<std::string> expected = {TextOf(h)};
    // Tolerances add two texts after the main one, each with a leading space and its sign.
    if (tolerances) expected.insert(expected.end(), {" +2", " -3"});
    EXPECT_EQ(TextsOf(pieces), expected);
  }
}

}  // namespace
}  // namespace dimensions_test
