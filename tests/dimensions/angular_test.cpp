// Angular dimensions: the sector the arc point picks (90 or 270 degrees),
// angles brought below 360, the pick just beyond the arc's end, three-point
// input, the text and "#", the edit codes, the byte order, the tool's
// stored settings and a picture (dimensions_angular.png).
#include <cmath>
#include <numbers>

#include "core/angle_helpers.h"
#include "core/preferences.h"
#include "document/pick_record.h"
#include "tests/dimensions/dimension_test_support.h"
#include "tests/tools/tools_test_support.h"

namespace dimensions_test {
namespace {

// The direction of the angle (degrees) as the arc's angles count it.
RealPair Dir(double degrees, double r = 1) {
  // Angle 0 points along negative first and angle 90 along positive second: Dir(0) is (-1, 0),
  // Dir(90) is (0, 1) and Dir(45) about (-0.71, 0.71).
  const double m = (degrees - 90) * std::numbers::pi / 180;
  return {r * std::sin(m), r * std::cos(m)};
}

RealPair Add2(RealPair a, RealPair b) { return {a.first + b.first, a.second + b.second}; }
void Put(Point2DRecord& p, RealPair v) {
  p.first = v.first;
  p.second = v.second;
}

class AngularTest : public DimensionTest {
 protected:
  // Angle style 0 and no decimals match what Angle() formats with, so the texts of the elements
  // and the expected ones can be compared directly.
  void SetUp() override {
    DimensionTest::SetUp();
    doc_->layout->drawingScale = doc_->layout->viewScale;
    doc_->layout->angleStyle = 0;
    Tool().drawingContext = &qd_;
    Tool().settings.decimalPlaces = 0;
  }
  // This is the handler's own tool, not a copy, so a setting changed through it applies to the
  // dimensions made after that.
  TAngDimTool& Tool() { return *dynamic_cast<TAngDimTool*>(handler_->ToolOfKind(22)); }
  // Five points are expected in this order: start and end of the first line, start and end of the
  // second, and the arc point that picks the sector.
  tb::Handle& Make(std::vector<RealPair> points) {
    std::vector<ToolPoint> given;
    for (const RealPair& p : points) given.push_back({p.first, p.second});
    return Own(PerformToolWithPoints(Tool(), std::int16_t(given.size()), given.data()));
  }
  // The text is stored with its length in the first byte and the characters after it.
  static std::string TextOf(tb::Handle h) {
    const AngularDimElement& e = *AngularRecord(h);
    return std::string(reinterpret_cast<const char*>(e.text + 1), e.text[0]);
  }
  std::string Angle(double degrees) {
    tb::Str255 text;
    doc_->layout->FormatAngleWithStyle(degrees * std::numbers::pi / 180, text, 0, 0);
    return text.Str();
  }
};

TEST_F(AngularTest, TheArcPointChoosesTheSector) {
  for (double a : {0.0, 45.0, 350.0}) EXPECT_NEAR(SegmentAngle({0, 0}, Dir(a)), a, 1e-9) << a;
  struct Case {
    const char* name;
    RealPair arcPoint;
    double span;
  };
  // The lines lie at 0 and 90 degrees. An arc point at 45 is between them and gives 90; one at 225
  // lies in the rest of the circle, 360 - 90 = 270.
  const Case cases[] = {{"inside", Dir(45), 90}, {"the other sector", Dir(225), 270}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle& h = Make({P(0, 0), Dir(0, 2), P(0, 0), Dir(90, 2), c.arcPoint});
    ASSERT_TRUE(h);
    ASSERT_TRUE(Tool().IsValidElement(h));
    const AngularDimElement& e = *AngularRecord(h);
    // Only the start is held below 360. The end may reach or pass it, as in the second case, where
    // the arc runs from 90 to 360, so that end minus start is always the span.
    EXPECT_NEAR(double(e.endAngle) - double(e.startAngle), c.span, 1e-4);
    EXPECT_GE(double(e.startAngle), 0);
    EXPECT_LT(double(e.startAngle), 360);
    EXPECT_EQ(TextOf(h), Angle(c.span));
    EXPECT_EQ(Tool().VertexCount(h), 5);
    EXPECT_EQ(tb::GetHandleSize(h), 456);
  }
}

TEST_F(AngularTest, AnglesAreBroughtBelow360) {
  struct Case {
    const char* name;
    RealPair arcPoint;
    double start, end;
  };
  // The lines lie at 350 and 10 degrees. Through 0 the arc spans 20, and its end stays at 370 so
  // that it remains above the start. Through 180 it spans 340, and both angles can be given below
  // 360.
  const Case cases[] = {{"350 to 370 stays", Dir(0), 350, 370},
                        {"the other side: 370 becomes 10", Dir(180), 10, 350}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AngularDimElement e{};
    Put(e.v[0], P(0, 0));
    Put(e.v[1], Dir(350));
    Put(e.v[2], P(0, 0));
    Put(e.v[3], Dir(10));
    Put(e.v[4], c.arcPoint);
    ComputeAngularArc(e);
    EXPECT_NEAR(double(e.startAngle), c.start, 1e-3);
    EXPECT_NEAR(double(e.endAngle), c.end, 1e-3);
  }
}

TEST_F(AngularTest, APickJustBeyondTheEndHits) {
  tb::Handle& h = Make({P(0, 0), Dir(0, 2), P(0, 0), Dir(90, 2), Dir(45)});
  const AngularDimElement& e = *AngularRecord(h);
  // The point lies on the circle of radius 1, where 0.9 degrees is an arc length of about 0.0157.
  // That is more than the pick distance of 0.01, so the hit comes from a margin in the angle,
  // whose limit is between 0.9 and 1.1 degrees.
  for (auto [beyond, hits] : {std::pair{0.9, true}, std::pair{1.1, false}}) {
    SCOPED_TRACE(beyond);
    const RealPair at = Dir(double(e.endAngle) + beyond);
    PickRecord pick;
    pick.pickPoint[0] = at.first;
    pick.pickPoint[1] = at.second;
    pick.pickDistance = 0.01;
    EXPECT_EQ(Tool().HitTest(h, pick), hits);
  }
}

TEST_F(AngularTest, ThreePointsGiveTheArcThroughTheMiddleAngle) {
  Point2DRecord v[5];
  // The vertex comes first and is away from the origin, so a result that left out its offset would
  // fail. The arc point is expected near (1 - 1.41, 1 + 1.41).
  BuildAngleFromThreePoints(P(1, 1), Add2(P(1, 1), Dir(0, 2)), Add2(P(1, 1), Dir(90, 2)), -1, v);
  ExpectNear(P(v[0].first, v[0].second), P(1, 1));
  ExpectNear(P(v[2].first, v[2].second), P(1, 1));
  // The middle of 0 and 90, on the circle through the first point.
  ExpectNear(P(v[4].first, v[4].second), Add2(P(1, 1), Dir(45, 2)), 1e-12);
}

TEST_F(AngularTest, TwoPickedLinesPointAwayFromTheirCrossingTowardsTheClicks) {
  // Two lines crossing at the origin; the clicks lie on their +first and
  // +second halves.
  const auto line = [&](RealPair a, RealPair b) {
    const ToolPoint points[2] = {{a.first, a.second}, {b.first, b.second}};
    tb::Handle h = PerformToolWithPoints(Line(), 2, points);
    doc_->Space(1)->AddElement(h, false, false, false);
  };
  // The world length of 40 screen pixels. The clicks at 0.6 of it are then 24 pixels from the
  // crossing at whatever scale the view has.
  const double unit = doc_->layout->LayOutScreenToWorldLength(40);
  line(P(-unit, 0), P(unit, 0));
  line(P(0, -unit), P(0, unit));
  TAngDimTool& tool = Tool();
  tool.ActivateTool(false, 1524);
  // The tool works on this buffer in place of its own. Its own handle and count are kept and must
  // be put back before the test ends, because the buffer is released with its owner and the tool
  // lives on.
  tb::OwnedHandle buffer(tb::NewHandleClear(8 * std::int32_t(sizeof(ToolPoint))));
  const tb::Handle own = tool.pointBuffer;
  const std::int16_t ownCount = tool.clickedCount;
  tool.pointBuffer = buffer.get();
  tool.clickedCount = 0;
  const tb::Point first = doc_->layout->LayOutWorldToScreenPoint(P(0.6 * unit, 0));
  const tb::Point second = doc_->layout->LayOutWorldToScreenPoint(P(0, 0.6 * unit));
  // CanStart returns false although the click was used: picking a line stores both of its points
  // at once, so the count goes from 0 to 2 and then to 4 without an ordinary click being started.
  EXPECT_FALSE(tool.CanStart(first));
  EXPECT_EQ(tool.clickedCount, 2);
  EXPECT_FALSE(tool.CanStart(second));
  ASSERT_EQ(tool.clickedCount, 4);
  const ToolPoint* p = tool.Points();
  // Each line from the crossing towards its clicked side.
  ExpectNear(P(p[0].v, p[0].h), P(-unit, 0), 1e-9);
  // The stored points are the ends of the drawn line, ordered so that the end on the clicked side
  // comes second. That order gives the line its direction.
  ExpectNear(P(p[1].v, p[1].h), P(unit, 0), 1e-9);
  ExpectNear(P(p[2].v, p[2].h), P(0, -unit), 1e-9);
  ExpectNear(P(p[3].v, p[3].h), P(0, unit), 1e-9);
  // The fifth point is the arc point: a quarter circle between the clicks.
  auto* q = reinterpret_cast<ToolPoint*>(tb::Deref(buffer.get()));
  // The arc point is written straight into the buffer and the count raised to match, since
  // BuildResult is called here without a last click.
  q[4] = {0.3 * unit, 0.3 * unit};
  tool.clickedCount = 5;
  tb::Handle h = tool.BuildResult();
  // The tool gets its own buffer back before the assertion below, because a failed ASSERT leaves
  // the test at once and would skip the lines after it.
  tool.pointBuffer = own;
  tool.clickedCount = ownCount;
  ASSERT_TRUE(h);
  tool.ComputeElementBounds(h);
  Own(h);
  const AngularDimElement& e = *AngularRecord(h);
  EXPECT_NEAR(double(e.endAngle) - double(e.startAngle), 90, 1e-4);
  EXPECT_EQ(TextOf(h), Angle(90));

  // A first click where no line is: three-point input.
  tool.ActivateTool(false, 1524);
  tb::OwnedHandle empty(tb::NewHandleClear(8 * std::int32_t(sizeof(ToolPoint))));
  tool.pointBuffer = empty.get();
  tool.clickedCount = 0;
  // The lines end one unit from the crossing, so nothing lies at (3, 3) units. The click may then
  // start normal input, and the capacity drops from five points to three.
  EXPECT_TRUE(tool.CanStart(doc_->layout->LayOutWorldToScreenPoint(P(3 * unit, 3 * unit))));
  EXPECT_EQ(tool.capacity, 3);
  tool.pointBuffer = own;
  tool.clickedCount = ownCount;
  // Activating the tool again must undo the switch to three points.
  tool.ActivateTool(false, 1524);
  EXPECT_EQ(tool.capacity, 5);
}

// With the tool kept after each dimension, every click sequence starts
// again from picking two lines, whatever the sequence before took.
TEST_F(AngularTest, EachSequenceOfTheKeptToolStartsFromPickingLines) {
  // The preferences are global, so the old value is kept and put back in the last line.
  const std::uint8_t savedReturn = gPreferences.returnToTool;
  gPreferences.returnToTool = 1;
  const double unit = doc_->layout->LayOutScreenToWorldLength(40);
  // Two lines that leave the origin at right angles, so picking both gives 90 degrees.
  for (const auto& [a, b] :
       {std::pair{P(0, 0), P(2 * unit, 0)}, std::pair{P(0, 0), P(0, 2 * unit)}}) {
    const ToolPoint points[2] = {{a.first, a.second}, {b.first, b.second}};
    doc_->Space(1)->AddElement(PerformToolWithPoints(Line(), 2, points), false, false, false);
  }
  TLayerG& list = *doc_->Space(1)->list2D;
  // One full click: move, press, then run the queued commands, so that whatever the click queued
  // has taken effect before the elements are counted.
  const auto click = [&](RealPair w) {
    tb::Point p = doc_->layout->LayOutWorldToScreenPoint(w);
    handler_->MouseMoved(p);
    handler_->TrackPoint(p);
    app_.PerformQueuedCommands();
  };
  ASSERT_TRUE(handler_->SelectToolById(1524, 0));
  struct Sequence {
    const char* name;
    std::vector<RealPair> clicks;
    // The clicks after which the dimension is made.
    std::size_t made;
  };
  // The order matters: the first sequence switches the tool to three points, and the second works
  // only if that was undone. The three points also show that the first click is the vertex: from
  // there the other two lie one unit along each axis, at 90 degrees, while from either of the
  // others the angle would be 45.
  const Sequence sequences[] = {
      {"three points", {P(-3 * unit, -unit), P(-2 * unit, -unit), P(-3 * unit, 0)}, 3},
      {"two lines then the arc point",
       {P(1.5 * unit, 0), P(0, 1.5 * unit), P(0.5 * unit, 0.5 * unit)},
       3},
      {"two lines again", {P(1.5 * unit, 0), P(0, 1.5 * unit), P(0.7 * unit, 0.7 * unit)}, 3},
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.name);
    const std::int32_t before = list.ElementCount();
    for (std::size_t i = 0; i < s.clicks.size(); ++i) {
      click(s.clicks[i]);
      // The count may rise only after the third click, so a dimension made too early fails as well
      // as one that is missing.
      EXPECT_EQ(list.ElementCount(), before + (i + 1 == s.made ? 1 : 0)) << "after click " << i + 1;
    }
    ASSERT_EQ(list.ElementCount(), before + 1);
    const tb::Handle h = list.ElementAt(list.ElementCount() - 1);
    ASSERT_TRUE(IsAngularRecord(h));
    EXPECT_EQ(TextOf(h), Angle(90));
  }
  // The picked lines' dimension is centred on their crossing.
  const AngularDimElement& e = *AngularRecord(list.ElementAt(list.ElementCount() - 1));
  // The clicks pass through whole screen pixels, so the arc point is only near the given one; 0.05
  // of a unit is two pixels.
  ExpectNear(P(e.v[4].first, e.v[4].second), P(0.7 * unit, 0.7 * unit), 0.05 * unit);
  handler_->ResetTools(0);
  gPreferences.returnToTool = savedReturn;
}

TEST_F(AngularTest, TextsEditsAndTheOtherByteOrder) {
  TAngDimTool& tool = Tool();
  tb::Handle& h = Make({P(0, 0), Dir(0, 2), P(0, 0), Dir(90, 2), Dir(45)});
  tool.SetDimensionText(h, tb::Str255("right"));
  tool.ComputeElementBounds(h);
  EXPECT_EQ(TextOf(h), "right");
  const std::vector<std::uint8_t> before(tb::Deref(h), tb::Deref(h) + 456);
  // Code 12 is refused: the result is false and none of the 456 bytes change, the user's text
  // included.
  TransformRecord record;
  record.code = 12;
  EXPECT_FALSE(tool.ApplyTransform(&h, record, nullptr, nullptr));
  EXPECT_EQ(std::memcmp(tb::Deref(h), before.data(), 456), 0);
  // The settings regenerate the text; the units give the angle style.
  SetStr31Field(tool.settings.suffix, " deg");
  record.code = 17;
  EXPECT_TRUE(tool.ApplyTransform(&h, record, nullptr, nullptr));
  EXPECT_EQ(TextOf(h), Angle(90) + " deg");
  doc_->layout->angleStyle = 2;
  // Code 35 copies the layout's angle style into the element.
  record.code = 35;
  EXPECT_TRUE(tool.ApplyTransform(&h, record, nullptr, nullptr));
  EXPECT_EQ(std::int32_t(AngularRecord(h)->angleStyle), 2);
  // "#" stands for the measured text, so it clears the mark that says the text is the user's own.
  tool.SetDimensionText(h, tb::Str255("#"));
  EXPECT_EQ(int(AngularRecord(h)->customText), 0);

  const std::vector<std::uint8_t> original(tb::Deref(h), tb::Deref(h) + 456);
  // The last 64 bytes, from 392 on, are the same in either byte order.
  tool.SwapElementByteOrder(h);
  EXPECT_EQ(std::memcmp(tb::Deref(h) + 392, original.data() + 392, 64), 0);
  std::int32_t style;
  std::memcpy(&style, tb::Deref(h) + 332, 4);
  // The four bytes of the value 2 are reversed, so read in the native order they give 2 in the
  // highest byte.
  EXPECT_EQ(style, 2 << 24);
  EXPECT_TRUE(tool.StoredSizeFits(h, true));
  // A second swap must restore every byte.
  tool.SwapElementByteOrder(h);
  EXPECT_EQ(std::memcmp(tb::Deref(h), original.data(), 456), 0);
}

// Imported text entries: only dimension 1 is taken; its text replaces the
// element's and the text point moves by the two values, second coordinate
// by the first value; "#" brings the measured text back.
TEST_F(AngularTest, ImportedTextEntriesMoveTheTextPoint) {
  TAngDimTool& tool = Tool();
  tb::Handle& h = Make({P(0, 0), Dir(0, 2), P(0, 0), Dir(90, 2), Dir(45)});
  // An entry is an index at byte 0, two reals at 4 and 12, and a text at 20 with its length first;
  // 20 + 1 + 255 gives the 276 bytes. The reals are not aligned to 8, hence the copying.
  const auto entry = [](std::int32_t index, double a, double b, const std::string& text) {
    std::vector<std::uint8_t> e(276, 0);
    std::memcpy(e.data(), &index, 4);
    std::memcpy(e.data() + 4, &a, 8);
    std::memcpy(e.data() + 12, &b, 8);
    e[20] = static_cast<std::uint8_t>(text.size());
    std::memcpy(e.data() + 21, text.data(), text.size());
    return e;
  };
  const auto textPoint = [&] {
    Point2DRecord t;
    std::memcpy(&t, &AngularRecord(h)->v[5], sizeof t);
    return P(t.first, t.second);
  };
  const RealPair before = textPoint();
  const RealRect boundsBefore = ElementBounds(*ElementHeader(h));
  const std::vector<std::uint8_t> unchanged(tb::Deref(h), tb::Deref(h) + 456);
  AngDimOffsetElement(tool, h, entry(2, 1, 1, "other").data());
  EXPECT_EQ(std::memcmp(tb::Deref(h), unchanged.data(), 456), 0);

  AngDimOffsetElement(tool, h, entry(1, 0.25, -5, "right").data());
  EXPECT_EQ(TextOf(h), "right");
  EXPECT_EQ(int(AngularRecord(h)->customText), 1);
  // The values apply crosswise: 0.25 goes to the second coordinate and -5 to the first.
  ExpectNear(textPoint(), P(before.first - 5, before.second + 0.25), 1e-12);
  // The bounds follow the text.
  EXPECT_LT(ElementBounds(*ElementHeader(h)).minFirst, boundsBefore.minFirst);

  // With both values 0 only the text can change.
  AngDimOffsetElement(tool, h, entry(1, 0, 0, "#").data());
  EXPECT_EQ(TextOf(h), Angle(90));
}

TEST_F(AngularTest, TheToolsSettingsAreWrittenWithTheirOwnBlock) {
  TAngDimTool& tool = Tool();
  tool.settings.startHead = 3;
  SetStr31Field(tool.settings.prefix, "a=");
  const tools_test::Bytes b =
      tools_test::Capture([&](std::int16_t f) { tool.WriteToolSettings(f); });
  // The four bytes at offset 8 hold 106, the size of the settings block that follows the first 12
  // bytes. A field added to the settings would change both numbers.
  ASSERT_EQ(b.size(), 12u + 106 + 2 + 8 + 96);
  EXPECT_EQ(tools_test::Field<std::int32_t>(b, 8), 106);
  // The settings are read into the tool of another document, so what is found there came from the
  // written bytes.
  TMainDocument& other = NewDocument();
  auto& back = *dynamic_cast<TAngDimTool*>(other.toolHandler->ToolOfKind(22));
  // Reading must use up exactly the bytes that were written, or whatever follows in the file would
  // be read from the wrong place.
  EXPECT_EQ(tools_test::Replay(b, [&](std::int16_t f) { back.ReadToolSettings(f); }),
            std::int32_t(b.size()));
  EXPECT_EQ(back.settings.startHead, 3);
  EXPECT_EQ(std::memcmp(back.settings.prefix, tool.settings.prefix, 32), 0);
  EXPECT_EQ(back.styleList->Count(false), 1);
  EXPECT_EQ(back.styleList->currentStyle, 1);
  // The style-controlled fields come from the current style.
  EXPECT_EQ(back.settings.decimalPlaces, 2);
  AngDimToolSettings swapped = tool.settings;
  SwapAngDimToolSettings(swapped);
  // A 16-bit value of 3 becomes 768 when its two bytes trade places, while the prefix, being
  // bytes, stays as it is.
  EXPECT_EQ(swapped.startHead, 3 << 8);
  EXPECT_EQ(std::memcmp(swapped.prefix, tool.settings.prefix, 32), 0);
}

TEST_F(AngularTest, APictureOfTheArcAndItsText) {
  const ToolPoint c = At(140, 60);
  const RealPair centre{c.v, c.h};
  const double r = std::hypot(At(140, 160).v - c.v, At(140, 160).h - c.h);
  const RealPair end1 = Add2(centre, {At(140, 160).v - c.v, At(140, 160).h - c.h});
  const RealPair end2 = Add2(centre, {At(40, 60).v - c.v, At(40, 60).h - c.h});
  // The arc point adds 0.7 of each arm. The arms are at right angles, so with equal arms it lies
  // at the square root of 0.98, or 0.99 of their length, midway between them.
  tb::Handle& h = Make(
      {centre, end1, centre, end2,
       Add2(centre, P(0.7 * (end1.first - centre.first) + 0.7 * (end2.first - centre.first),
                      0.7 * (end1.second - centre.second) + 0.7 * (end2.second - centre.second)))});
  (void)r;
  ElementHeader(h)->fillColour = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  const tb::Rect all{0, 0, kSize, kSize};
  tb::EraseRect(&all);
  Draw(h);
  WritePng("dimensions_angular.png");
  // This proves only that something was drawn in the area; the shape itself is for the eye, in the
  // picture.
  EXPECT_GT(MarkedIn(40, 60, 140, 170), 20);
}

TEST_F(AngularTest, ConvertingGivesTheArcAndItsTextsInAGroup) {
  // Without and with tolerances: the arc, the angle, and the two tolerance
  // texts at half the height.
  for (const bool tolerances : {false, true}) {
    SCOPED_TRACE(tolerances);
    // The settings must be in place before Make, because the dimension takes them over when it is
    // built.
    Tool().settings.tolerancesShown = tolerances;
    Tool().settings.plusTolerance = 2;
    Tool().settings.minusTolerance = 3;
    tb::Handle& h = Make({P(0, 0), Dir(0, 2), P(0, 0), Dir(90, 2), Dir(45)});
    ElementHeader(h)->layer = 3;
    // The conversion replaces the handle it is given, so it works on a copy: h is still needed to
    // read the original's text and to compare the pieces.
    tb::Handle converted = h;
    Tool().ConvertToPolyline(&converted);
    ASSERT_NE(converted, h);
    Own(converted);
    const std::vector<ConvertedPiece> pieces = ConvertedPieces(h, converted);
    ASSERT_FALSE(pieces.empty());
    // The arc comes first, then the angle text, then the plus and the minus tolerance. The height
    // checks below rely on this order, with the angle text at 1 and the plus tolerance at 2.
    EXPECT_EQ(pieces[0].kind, 19);
    std::vector<std::string> expected = {TextOf(h)};
    if (tolerances) expected.insert(expected.end(), {" +2", " -3"});
    EXPECT_EQ(TextsOf(pieces), expected);
    // Half the height, as near as whole point sizes come.
    if (tolerances) {
      EXPECT_GT(pieces[2].height, 0.35 * pieces[1].height);
      EXPECT_LT(pieces[2].height, 0.65 * pieces[1].height);
    }
  }
}

}  // namespace
}  // namespace dimensions_test
