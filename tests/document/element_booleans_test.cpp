// Boolean operations on the selected elements of a space and the cut of the
// selection along a curve, on a drawing of three rectangles, a circle and an
// arc.
#include "document/element_booleans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/stream_stack.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/undo_file.h"
#include "document_test_support.h"
#include "geometry/boolean_state.h"
#include "geometry/figure_orientation.h"
#include "geometry/polyline_record.h"

namespace {

using doc_test::DocumentTest;

// A point element of the kind through the given (v, h) vertices.
tb::Handle MakePoints(TTool& tool, const std::vector<Point2DRecord>& points) {
  const std::int32_t n = std::int32_t(points.size());
  tb::Handle h = tb::NewHandleClear(kElementRecordSize + n * kElementVertexSize);
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(n);
  for (std::int32_t i = 0; i < n; ++i) *ElementVertex(h, i + 1) = points[std::size_t(i)];
  return h;
}

// The closed outline of a rectangle, its first corner repeated.
tb::Handle MakeRectangle(TTool& tool, double v0, double h0, double v1, double h1) {
  return MakePoints(tool, {{v0, h0, 0}, {v0, h1, 0}, {v1, h1, 0}, {v1, h0, 0}, {v0, h0, 0}});
}

std::vector<Point2DRecord> ArcPoints(double cv, double ch, double r, double from, double to,
                                     int steps) {
  std::vector<Point2DRecord> out;
  for (int i = 0; i <= steps; ++i) {
    const double a = from + (to - from) * i / steps;
    out.push_back({cv + r * std::sin(a), ch + r * std::cos(a), 0});
  }
  return out;
}

// A circle stored as its centre and a point on it; its boolean operand is
// the closed 64-gon through the circle.
class CircleKind : public TTool {
 public:
  tb::Handle MakeBooleanOperand(tb::Handle element) override {
    const Point2DRecord c = *ElementVertex(element, 1), p = *ElementVertex(element, 2);
    const double r = std::hypot(p.first - c.first, p.second - c.second);
    auto points = ArcPoints(c.first, c.second, r, 0, 2 * std::numbers::pi, 64);
    points.back() = points.front();
    return MakePoints(*this, points);
  }
};

// An arc stored as its points: its polyline form is itself.
class ArcKind : public TTool {
 public:
  void ConvertToPolyline(tb::Handle*) override {}
};

bool Same(const std::vector<Point2DRecord>& a, const std::vector<Point2DRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].first != b[i].first || a[i].second != b[i].second) return false;
  return true;
}

double ShapeArea(const PolygonShape& s) {
  double area = 0;
  for (const FigureSpan& f : s.figures) {
    double a = 0;
    for (std::int32_t i = f.first; i < f.last; ++i)
      a += X(s.Vertex(i)) * Y(s.Vertex(i + 1)) - X(s.Vertex(i + 1)) * Y(s.Vertex(i));
    a += X(s.Vertex(f.last)) * Y(s.Vertex(f.first)) - X(s.Vertex(f.first)) * Y(s.Vertex(f.last));
    area += a / 2;
  }
  return std::fabs(area);
}

class ElementBooleansTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    d_ = &NewDocument();
    space_ = d_->currentSpace;
    ASSERT_NE(space_, nullptr);
    auto* circle = new CircleKind();
    d_->toolHandler->AddTool(circle, 30001);
    auto* arc = new ArcKind();
    d_->toolHandler->AddTool(arc, 30002);
    circleKind_ = circle;
    arcKind_ = arc;
    TTool& plain = doc_test::Tool2D(*d_);
    // Rectangle 1 overlaps rectangle 3; rectangle 2 stands apart.
    rect1_ = Add(MakeRectangle(plain, 0, 0, 4, 4));
    rect2_ = Add(MakeRectangle(plain, 10, 0, 14, 4));
    rect3_ = Add(MakeRectangle(plain, 2, 2, 6, 6));
    circle_ = Add(MakePoints(*circleKind_, {{20, 20, 0}, {22, 20, 0}}));
    // A half circle of radius 1.5 about (2, 2) from (0.5, 2) over (2, 3.5)
    // to (3.5, 2): it and its chord's line cross rectangle 1 (0..4 by 0..4).
    arc_ = Add(MakePoints(*arcKind_,
                          ArcPoints(2, 2, 1.5, -std::numbers::pi / 2, std::numbers::pi / 2, 32)));
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    DocumentTest::TearDown();
  }

  tb::Handle Add(tb::Handle h) {
    space_->AddElement(h, false, false, false);
    return h;
  }
  void Select(std::initializer_list<tb::Handle> elements) {
    for (tb::Handle h : elements) ToolOfElement(h)->SetSelected(h, 1);
  }
  // As the element-edit command does before it combines: an undo record of
  // the selection.
  void RecordSelection() {
    TUnDo* undo = space_->undo;
    ASSERT_NE(undo, nullptr);
    undo->Begin(space_);
    undo->BeginBatch(kStreamWrite);
    TLayerG& list = *space_->list2D;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      tb::Handle h = list.ElementAt(i);
      if (!h || !ElementHeader(h)->selected) continue;
      list.forwardCursor = i + 1;
      undo->RecordElement(h, false);
    }
    undo->EndBatch();
  }
  tb::Handle Combine(std::int16_t operation, std::int16_t command, bool retain = true) {
    RecordSelection();
    UpdateArea area;
    UpdateAreaInitForView(area, space_->ViewIndex());
    tb::Handle out;
    BooleanOperation(*d_, operation, 2, retain, &out, command, area);
    return out;
  }
  // The live elements of the 2D list, in order.
  std::vector<tb::Handle> Elements() const {
    std::vector<tb::Handle> out;
    TLayerG& list = *space_->list2D;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (tb::Handle h = list.ElementAt(i); h) out.push_back(h);
    return out;
  }
  std::vector<tb::Handle> BooleanElements() const {
    std::vector<tb::Handle> out;
    for (tb::Handle h : Elements())
      if (ToolOfElement(h)->IsGroup()) out.push_back(h);
    return out;
  }
  static std::vector<Point2DRecord> VerticesOf(tb::Handle h) {
    std::vector<Point2DRecord> out;
    for (std::int32_t i = 1; i <= ElementHeader(h)->pointCount; ++i)
      out.push_back(*ElementVertex(h, i));
    return out;
  }
  static double ResultArea(tb::Handle group) {
    const auto shape = RegionOfElement(GroupMember(group, GroupMemberCount(group)));
    return shape ? ShapeArea(*shape) : -1;
  }
  static std::string Name(tb::Handle h) {
    const ElementRecord* e = ElementHeader(h);
    return std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]);
  }

  TMainDocument* d_ = nullptr;
  TLayerHandler* space_ = nullptr;
  TTool* circleKind_ = nullptr;
  TTool* arcKind_ = nullptr;
  tb::Handle rect1_, rect2_, rect3_, circle_, arc_;
  std::vector<std::string> alerts_;
  AlertPresenter previous_;
};

TEST_F(ElementBooleansTest, EachWithTheLastMakesOneElementPerOverlapAndReturnsTheRest) {
  const auto rect2Before = VerticesOf(rect2_), rect3Before = VerticesOf(rect3_);
  Select({rect1_, rect2_, rect3_});
  const tb::Handle made = Combine(kBooleanUnion, kBooleanEachWithLast);
  ASSERT_TRUE(made);
  const auto booleans = BooleanElements();
  ASSERT_EQ(booleans.size(), 1u);
  const tb::Handle b = booleans[0];
  EXPECT_EQ(b, made);
  // Two operands and the result.
  ASSERT_EQ(GroupMemberCount(b), 3);
  EXPECT_EQ(GroupMember(b, 1), rect1_);
  EXPECT_TRUE(Same(VerticesOf(GroupMember(b, 2)), rect3Before));
  EXPECT_NEAR(ResultArea(b), 16 + 16 - 4, 1e-9);
  EXPECT_EQ(Name(b), "Union");
  EXPECT_EQ(GroupType(b), kGroupOf2D);
  // The second rectangle is back unchanged and not selected; the third, the
  // last operand, went into the boolean element as a copy.
  const auto live = Elements();
  EXPECT_NE(std::find(live.begin(), live.end(), rect2_), live.end());
  EXPECT_TRUE(Same(VerticesOf(rect2_), rect2Before));
  EXPECT_EQ(ElementHeader(rect2_)->selected, 0);
  EXPECT_EQ(std::find(live.begin(), live.end(), rect3_), live.end());
  EXPECT_EQ(live.size(), 4u);  // rectangle 2, circle, arc, boolean element
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ElementBooleansTest, WithTheOverlapOfTheLastKeepsTheOverlapAsOperand) {
  const auto rect2Before = VerticesOf(rect2_);
  Select({rect1_, rect2_, rect3_});
  const tb::Handle b = Combine(kBooleanDifference, kBooleanWithOverlapOfLast);
  ASSERT_TRUE(b);
  ASSERT_EQ(BooleanElements().size(), 1u);
  ASSERT_EQ(GroupMemberCount(b), 3);
  EXPECT_EQ(GroupMember(b, 1), rect1_);
  // The second member is the overlap of rectangles 1 and 3 (2..4 by 2..4).
  const auto overlap = RegionOfElement(GroupMember(b, 2));
  ASSERT_TRUE(overlap);
  EXPECT_NEAR(ShapeArea(*overlap), 4, 1e-9);
  EXPECT_NEAR(ResultArea(b), 12, 1e-9);
  const auto live = Elements();
  EXPECT_NE(std::find(live.begin(), live.end(), rect2_), live.end());
  EXPECT_TRUE(Same(VerticesOf(rect2_), rect2Before));
  EXPECT_EQ(live.size(), 4u);
}

TEST_F(ElementBooleansTest, UndoPutsTheOperandsBack) {
  const auto before = VerticesOf(rect1_);
  Select({rect1_, rect3_});
  ASSERT_TRUE(Combine(kBooleanUnion, 2732));
  ASSERT_EQ(BooleanElements().size(), 1u);
  space_->Undo();
  space_->list2D->ObjectListCompact();
  const auto live = Elements();
  ASSERT_EQ(live.size(), 5u);
  EXPECT_TRUE(BooleanElements().empty());
  EXPECT_TRUE(Same(VerticesOf(live[0]), before));
}

TEST_F(ElementBooleansTest, TheBooleanElementRecordsItsOperation) {
  struct Case {
    std::int16_t operation;
    bool retain;
    const char* name;
    double area;
    std::int16_t resultCount;
  };
  const Case cases[] = {{kBooleanUnion, true, "Union", 28, 1},
                        {kBooleanDifference, true, "Difference", 12, 1},
                        {kBooleanIntersection, false, "Intersection", 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Select({rect1_, rect3_});
    const tb::Handle b = Combine(c.operation, 2732, c.retain);
    ASSERT_TRUE(b);
    EXPECT_EQ(Name(b), c.name);
    EXPECT_NEAR(ResultArea(b), c.area, 1e-9);
    ASSERT_EQ(GroupMemberCount(b), 3);
    EXPECT_EQ(GroupMember(b, 1), rect1_);
    EXPECT_EQ(GroupMember(b, 2), rect3_);
    std::int32_t operation = 0;
    std::int16_t operands = 0, results = 0;
    std::memcpy(&operation, tb::Deref(b) + kBooleanOperationOffset, 4);
    std::memcpy(&operands, tb::Deref(b) + kBooleanOperandCountOffset, 2);
    std::memcpy(&results, tb::Deref(b) + kBooleanResultCountOffset, 2);
    EXPECT_EQ(operation, c.operation);
    EXPECT_EQ(operands, 2);
    EXPECT_EQ(results, c.resultCount);
    EXPECT_EQ(tb::Deref(b)[kBooleanMadeByDocumentOffset], 1);
    EXPECT_TRUE(ToolOfElement(b)->IsValidElement(b));
    EXPECT_EQ(ElementHeader(b)->selected, 1);
  }
}

TEST_F(ElementBooleansTest, CommonPartOfThreeOrNone) {
  // Rectangles 1 and 3 share 2..4 by 2..4 with a rectangle over it.
  tb::Handle over = Add(MakeRectangle(doc_test::Tool2D(*d_), 3, 3, 8, 8));
  Select({rect1_, rect3_, over});
  const tb::Handle b = Combine(kBooleanIntersection, kBooleanCommonPart);
  ASSERT_TRUE(b);
  EXPECT_EQ(GroupMemberCount(b), 4);
  EXPECT_NEAR(ResultArea(b), 1, 1e-9);
}

TEST_F(ElementBooleansTest, CommonPartWithoutOneLeavesNothing) {
  Select({rect1_, rect2_, rect3_});
  EXPECT_FALSE(Combine(kBooleanIntersection, kBooleanCommonPart));
  const auto live = Elements();
  EXPECT_EQ(live.size(), 2u);  // circle and arc
  EXPECT_TRUE(BooleanElements().empty());
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ElementBooleansTest, ASingleOperandChangesNothing) {
  const auto before = VerticesOf(rect1_);
  Select({rect1_});
  EXPECT_FALSE(Combine(kBooleanUnion, 2730));
  const auto live = Elements();
  ASSERT_EQ(live.size(), 5u);
  EXPECT_TRUE(BooleanElements().empty());
  EXPECT_TRUE(Same(VerticesOf(live[0]), before));
}

TEST_F(ElementBooleansTest, OperandsWithoutResultAreRestored) {
  // Disjoint rectangles have no intersection: the space comes back.
  Select({rect1_, rect2_});
  const auto before1 = VerticesOf(rect1_), before2 = VerticesOf(rect2_);
  EXPECT_FALSE(Combine(kBooleanIntersection, 2732));
  const auto live = Elements();
  ASSERT_EQ(live.size(), 5u);
  EXPECT_TRUE(Same(VerticesOf(live[0]), before1));
  EXPECT_TRUE(Same(VerticesOf(live[1]), before2));
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ElementBooleansTest, EngineFailureShowsTheAlertAndRestoresTheSpace) {
  // Room for one crossing: the edges' crossings overflow the list, which
  // the engine reports as code 123.
  SetScratchPointCapacity(28 * 2);
  struct Restore {
    ~Restore() { SetScratchPointCapacity(); }
  } restore;
  Select({rect1_, rect3_});
  const auto before1 = VerticesOf(rect1_), before3 = VerticesOf(rect3_);
  EXPECT_FALSE(Combine(kBooleanUnion, 2732));
  EXPECT_EQ(BooleanResultCode(), kBooleanTraceFailed);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "The boolean operation failed for these elements.");
  const auto live = Elements();
  ASSERT_EQ(live.size(), 5u);
  EXPECT_TRUE(Same(VerticesOf(live[0]), before1));
  EXPECT_TRUE(Same(VerticesOf(live[2]), before3));
  EXPECT_TRUE(BooleanElements().empty());
}

TEST_F(ElementBooleansTest, OpenBeforeSolidReordersTheOperands) {
  ElementHeader(rect1_)->closedSolid = 1;
  Select({rect1_, rect3_});
  const tb::Handle b = Combine(kBooleanDifference, kBooleanOpenBeforeSolid);
  ASSERT_TRUE(b);
  // Rectangle 3 comes first now: 3 minus 1.
  EXPECT_EQ(GroupMember(b, 1), rect3_);
  EXPECT_EQ(GroupMember(b, 2), rect1_);
  EXPECT_NEAR(ResultArea(b), 12, 1e-9);
}

TEST_F(ElementBooleansTest, KindsGiveTheirOwnOperands) {
  // The circle's 64-gon against rectangle 1 moved under it.
  tb::Handle under = Add(MakeRectangle(doc_test::Tool2D(*d_), 20, 20, 30, 30));
  Select({circle_, under});
  const tb::Handle b = Combine(kBooleanIntersection, 2732);
  ASSERT_TRUE(b);
  const double r = 2, sector = 64 * r * r * std::sin(2 * std::numbers::pi / 64) / 2;
  EXPECT_NEAR(ResultArea(b), sector / 4, 1e-9);
}

TEST_F(ElementBooleansTest, ARectangleCutAlongACrossingArcGivesOneElementPerSide) {
  Select({rect1_, arc_});
  RecordSelection();
  CutSelectionAlongCurve(*d_, arc_);
  const auto booleans = BooleanElements();
  ASSERT_EQ(booleans.size(), 2u);
  // The arc and its chord's line divide the rectangle: one piece is the
  // half beyond the chord less the half disc under the arc (32 triangles
  // from the centre), the other the rest.
  const double a0 = ResultArea(booleans[0]), a1 = ResultArea(booleans[1]);
  const double halfDisc = 16 * 1.5 * 1.5 * std::sin(std::numbers::pi / 32);
  EXPECT_NEAR(std::min(a0, a1), 8 - halfDisc, 1e-9);
  EXPECT_NEAR(a0 + a1, 16, 1e-9);
  for (tb::Handle b : booleans) {
    ASSERT_EQ(GroupMemberCount(b), 3);
    EXPECT_TRUE(Same(VerticesOf(GroupMember(b, 1)), VerticesOf(GroupMember(booleans[0], 1))));
    std::int16_t flag = 0;
    std::memcpy(&flag, tb::Deref(b) + kBooleanKindFlagOffset, 2);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Name(b), "Difference");
  }
  // The curve and the rectangle it divided are gone.
  const auto live = Elements();
  EXPECT_EQ(std::find(live.begin(), live.end(), arc_), live.end());
  EXPECT_EQ(std::find(live.begin(), live.end(), rect1_), live.end());
  EXPECT_EQ(live.size(), 5u);  // rectangles 2 and 3, circle, two pieces
}

TEST_F(ElementBooleansTest, AnElementOnOneSideGivesOnePiece) {
  // A rectangle beyond the arc, wholly on one side of the arc and its
  // chord's line.
  tb::Handle beyond = Add(MakeRectangle(doc_test::Tool2D(*d_), 0, 5, 4, 8));
  Select({beyond, arc_});
  RecordSelection();
  CutSelectionAlongCurve(*d_, arc_);
  const auto booleans = BooleanElements();
  ASSERT_EQ(booleans.size(), 1u);
  EXPECT_NEAR(ResultArea(booleans[0]), 12, 1e-9);
}

TEST_F(ElementBooleansTest, ACurveThatClosesOnItselfIsRefused) {
  // A full circle of points: its first and last vertices coincide.
  auto points = ArcPoints(2, 2, 3, 0, 2 * std::numbers::pi, 32);
  points.back() = points.front();
  tb::Handle closed = Add(MakePoints(*arcKind_, points));
  Select({rect1_, closed});
  const auto before = VerticesOf(rect1_);
  CutSelectionAlongCurve(*d_, closed);
  const auto live = Elements();
  ASSERT_EQ(live.size(), 6u);
  EXPECT_EQ(live.back(), closed);
  EXPECT_TRUE(Same(VerticesOf(rect1_), before));
  EXPECT_TRUE(BooleanElements().empty());
}

TEST_F(ElementBooleansTest, SidePolygonsReachBeyondTheCurvesEnds) {
  // A straight curve from (0, 0) to (0, 1) in a rectangle of diagonal 5.
  tb::Handle chord = MakePoints(*arcKind_, {{0, 0, 0}, {0, 1, 0}});
  const RealRect r{0, 0, 3, 4};
  for (bool side : {true, false}) {
    tb::Handle p = BuildSidePolygon(chord, r, side);
    ASSERT_TRUE(p);
    const auto v = VerticesOf(p);
    ASSERT_EQ(v.size(), 7u);
    const double s = side ? 1 : -1;
    const std::vector<Point2DRecord> expected = {{0, 0, 0},       {0, 1, 0},        {0, 11, 0},
                                                 {10 * s, 11, 0}, {10 * s, -10, 0}, {0, -10, 0},
                                                 {0, 0, 0}};
    for (std::size_t i = 0; i < v.size(); ++i) {
      EXPECT_NEAR(v[i].first, expected[i].first, 1e-12) << side << " " << i;
      EXPECT_NEAR(v[i].second, expected[i].second, 1e-12) << side << " " << i;
    }
    ToolOfElement(p)->DisposeElement(&p);
  }
  // A count past the block gives no side polygon.
  ElementHeader(chord)->pointCount = 9;
  EXPECT_FALSE(BuildSidePolygon(chord, r, true));
  ToolOfElement(chord)->DisposeElement(&chord);
}

TEST_F(ElementBooleansTest, AResultIsAHatchOfTheRegionsEdges) {
  // A square with a square hole: one segment per edge, in figure order.
  PolygonShape shape;
  for (auto [x, y] : {std::pair{0.0, 0.0},
                      {4.0, 0.0},
                      {4.0, 4.0},
                      {0.0, 4.0},
                      {0.0, 0.0},
                      {1.0, 1.0},
                      {1.0, 2.0},
                      {2.0, 2.0},
                      {2.0, 1.0},
                      {1.0, 1.0}})
    shape.vertices.push_back(MakeVertex(x, y));
  shape.figures = {{1, 5}, {6, 10}};
  tb::Handle result = MakeResultElement(*d_->toolHandler, shape);
  ASSERT_TRUE(result);
  EXPECT_EQ(ToolOfElement(result), d_->toolHandler->ToolOfKind(kBooleanResultKind));
  ASSERT_EQ(ElementHeader(result)->pointCount, 16);
  EXPECT_EQ(tb::GetHandleSize(result), kElementRecordSize + 16 * kElementVertexSize);
  EXPECT_EQ(ElementHeader(result)->extraData, 0u);
  EXPECT_EQ(double(ElementVertex(result, 2)->first), 4.0);    // segment 1 ends at (4, 0)
  EXPECT_EQ(double(ElementVertex(result, 3)->first), 4.0);    // segment 2 starts there
  EXPECT_EQ(double(ElementVertex(result, 10)->second), 2.0);  // segment 5 ends at (1, 2)
  // Read back, the segments bound the same region.
  const std::optional<PolygonShape> back = RegionOfElement(result);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->figures.size(), 2u);
  EXPECT_DOUBLE_EQ(ShapeArea(*back), 15.0);
  // An empty shape gives none.
  EXPECT_FALSE(MakeResultElement(*d_->toolHandler, PolygonShape{}));
  ToolOfElement(result)->DisposeElement(&result);
}

TEST_F(ElementBooleansTest, DamagedResultsGiveNoRegion) {
  // The result of the unit square, as the engine leaves it: four segments.
  const std::vector<Point2DRecord> square = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0},
                                             {1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  TTool& hatch = *d_->toolHandler->ToolOfKind(kBooleanResultKind);
  struct Case {
    const char* name;
    std::vector<Point2DRecord> vertices;
    std::int16_t count;  // stored over the vertices' own count when not 0
    bool region;
  } cases[] = {
      {"four segments", square, 0, true},
      {"an odd last vertex belongs to no segment",
       [&] {
         auto v = square;
         v.push_back({9, 9, 0});
         return v;
       }(),
       0, true},
      {"a count past the block", square, 10, false},
      {"a missing segment leaves loose ends", {square.begin(), square.end() - 2}, 0, false},
      {"one vertex", {{0, 0, 0}}, 0, false},
  };
  for (const Case& c : cases) {
    tb::Handle h = MakePoints(hatch, c.vertices);
    if (c.count) ElementHeader(h)->pointCount = c.count;
    EXPECT_EQ(RegionOfElement(h).has_value(), c.region) << c.name;
    ElementHeader(h)->pointCount = std::int16_t(c.vertices.size());
    hatch.DisposeElement(&h);
  }
  // An open outline is no region.
  tb::Handle open = MakePoints(doc_test::Tool2D(*d_), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  EXPECT_FALSE(RegionOfElement(open));
  ToolOfElement(open)->DisposeElement(&open);
}

// A kind whose elements are polyline records (vertices, then the figure
// table), as the store prepares them.
class PolylineKind : public TTool {
 public:
  bool IsPolyline() const override { return true; }
  bool IsValidElement(tb::Handle element) const override {
    PolygonShape shape;
    return ReadPolylineRecord(
        std::span<const std::uint8_t>(tb::Deref(element), std::size_t(tb::GetHandleSize(element))),
        shape);
  }
};

TEST_F(ElementBooleansTest, StoredPolylinesGetTheirFiguresWound) {
  auto* kind = new PolylineKind();
  d_->toolHandler->AddTool(kind, 30003);
  // A hole (counter-clockwise) listed before its outer square (clockwise).
  PolygonShape shape;
  for (auto [x, y] : {std::pair{1.0, 1.0},
                      {2.0, 1.0},
                      {2.0, 2.0},
                      {1.0, 2.0},
                      {1.0, 1.0},
                      {0.0, 0.0},
                      {0.0, 3.0},
                      {3.0, 3.0},
                      {3.0, 0.0},
                      {0.0, 0.0}})
    shape.vertices.push_back(MakeVertex(x, y));
  shape.figures = {{1, 5}, {6, 10}};
  tb::Handle h = tb::NewHandleClear(kElementRecordSize);
  kind->InitElementStyle(h);
  std::memcpy(shape.header.data(), tb::Deref(h), shape.header.size());
  const std::vector<std::uint8_t> bytes = WritePolylineRecord(shape);
  tb::SetHandleSize(h, std::int32_t(bytes.size()));
  std::memcpy(tb::Deref(h), bytes.data(), bytes.size());
  space_->AddElement(h, false, false, false);

  PolygonShape stored;
  ASSERT_TRUE(ReadPolylineRecord(
      std::span<const std::uint8_t>(tb::Deref(h), std::size_t(tb::GetHandleSize(h))), stored));
  ASSERT_EQ(stored.figures.size(), 2u);
  // The outer square comes first, counter-clockwise; the hole turns the
  // other way.
  EXPECT_EQ(stored.figures[0].Count(), 5);
  EXPECT_DOUBLE_EQ(ShapeBounds(stored).maxFirst, 3.0);
  EXPECT_DOUBLE_EQ(X(stored.Vertex(stored.figures[0].first)), 0.0);
  EXPECT_TRUE(PolygonSignedAreaSign(stored.figures[0].first, stored.figures[0].last, stored));
  EXPECT_FALSE(PolygonSignedAreaSign(stored.figures[1].first, stored.figures[1].last, stored));
}

}  // namespace
