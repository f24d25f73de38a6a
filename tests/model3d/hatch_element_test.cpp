// Hatch elements: the kind in the tool list, picking, the vertex-delete
// edit, explosion into polylines, the intersection queries, the traced
// polyline, and boolean results made as hatch elements.
#include "model3d/hatch_element.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "document/element_booleans.h"
#include "document/pick_record.h"
#include "geometry/boolean_state.h"
#include "model3d/model3d_unit.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/tool_protocol.h"

namespace hatch_test {
namespace {

using P = ToolPoint;

class HatchTest : public tools2d_test::Tools2DTest {
 protected:
  void SetUp() override {
    InitModel3DUnit();
    Tools2DTest::SetUp();
  }

  THashTool& Hatch() { return *dynamic_cast<THashTool*>(handler_->ToolOfKind(kHatchKind)); }

  // A hatch through the points, as the tool builds one from clicks.
  tb::Handle& MakeHatch(const std::vector<P>& points) {
    return Own(PerformToolWithPoints(Hatch(), std::int16_t(points.size()), points.data()));
  }

  // A point pick at (v, h) with a square aperture of `reach`.
  static PickRecord PickAt(double v, double h, double reach) {
    PickRecord r;
    ClearPickRecord(r);
    r.mode = kPickPoint;
    r.pass = kElementPass;
    r.pickPoint[0] = v;
    r.pickPoint[1] = h;
    r.pickRect = {v - reach, h - reach, v + reach, h + reach};
    r.pickDistance = reach;
    return r;
  }

  static std::vector<P> VerticesOf(tb::Handle h) {
    std::vector<P> out;
    for (std::int16_t i = 1; i <= ElementHeader(h)->pointCount; ++i)
      out.push_back({ElementVertex(h, i)->first, ElementVertex(h, i)->second});
    return out;
  }
};

TEST_F(HatchTest, TheToolListMakesTheHatchKindByName) {
  THashTool* hatch = dynamic_cast<THashTool*>(handler_->ToolOfKind(kHatchKind));
  ASSERT_NE(hatch, nullptr);
  EXPECT_EQ(hatch->commandNumber, kHatchCommand);
  EXPECT_EQ(handler_->FindToolById(kHatchCommand), hatch);
  EXPECT_TRUE(hatch->IsHatch());
  // Clicks make a point record: header and 18-byte vertices, an odd count
  // included; the last odd vertex is no segment.
  tb::Handle h = MakeHatch({{0, 0}, {1, 0}, {0, 2}, {1, 2}, {5, 5}});
  ASSERT_TRUE(h);
  EXPECT_EQ(tb::GetHandleSize(h), 110 + 18 * 5);
  EXPECT_TRUE(hatch->IsValidElement(h));
  EXPECT_EQ(hatch->LastPointIndex(h), 2);
  EXPECT_EQ(HatchSegmentCount(h), 2);
}

TEST_F(HatchTest, PicksTheLastSegmentUnderThePoint) {
  // Segment 2 crosses segment 1 at (5, 0); vertex 7 stands alone.
  tb::Handle h = MakeHatch({{0, 0}, {10, 0}, {5, -5}, {5, 5}, {20, 0}, {30, 0}, {40, 0}});
  struct Case {
    const char* name;
    P at;
    std::int16_t segment;  // 0: no hit
  } cases[] = {
      {"on segment 1", {2, 0.2}, 1},
      {"where 1 and 2 cross the later wins", {5, 0}, 2},
      {"on segment 2", {5, 3}, 2},
      {"on segment 3", {25, -0.3}, 3},
      {"the odd vertex is no segment", {40, 0}, 0},
      {"past the end of segment 1", {10.3, 0}, 0},
      {"beyond the pick distance", {2, 0.8}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickRecord r = PickAt(c.at.v, c.at.h, 0.5);
    EXPECT_EQ(Hatch().HitTest(h, r), c.segment != 0);
    if (c.segment == 0) continue;
    EXPECT_EQ(r.hitIndex, c.segment);
    EXPECT_EQ(r.hitFlag, 1);
    EXPECT_EQ(r.hitGeometry, kHitSegment);
    const P first = VerticesOf(h)[std::size_t(2 * c.segment - 2)];
    const P second = VerticesOf(h)[std::size_t(2 * c.segment - 1)];
    EXPECT_EQ(r.geometry[0], first.v);
    EXPECT_EQ(r.geometry[1], first.h);
    EXPECT_EQ(r.geometry[2], second.v);
    EXPECT_EQ(r.geometry[3], second.h);
  }
  // The pick operation names the element it hit.
  PickRecord r = PickAt(5, 3, 0.5);
  EXPECT_TRUE(Hatch().PickElement(&h, r));
  EXPECT_EQ(r.element, h.id);
}

// The vertex-delete edit (code 5) over three segments and sometimes an
// odd last vertex, by which vertices carry their flag.
TEST_F(HatchTest, DeletingFlaggedVerticesRemovesWholeSegments) {
  const std::vector<P> six = {{0, 0}, {1, 0}, {0, 5}, {9, 5}, {0, 2}, {2, 2}};
  struct Case {
    const char* name;
    std::vector<P> points;
    std::vector<int> flagged;  // 1-based vertices
    bool changed;
    std::vector<P> left;  // empty: the element is gone
  } cases[] = {
      {"nothing flagged", six, {}, false, six},
      {"one vertex of each segment", six, {1, 4, 5}, false, six},
      {"segment 2", six, {3, 4}, true, {{0, 0}, {1, 0}, {0, 2}, {2, 2}}},
      {"segments 1 and 2 leave the minimum", six, {1, 2, 3, 4}, true, {{0, 2}, {2, 2}}},
      {"every segment's vertices", six, {1, 2, 3, 4, 5, 6}, true, {}},
      {"the odd vertex goes with a segment",
       {{0, 0}, {1, 0}, {0, 5}, {9, 5}, {7, 7}},
       {1, 2},
       true,
       {{0, 5}, {9, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle& h = MakeHatch(c.points);
    for (int i : c.flagged) ElementVertex(h, i)->flag = 1;
    int calls = 0;
    TransformRecord edit;
    edit.code = -5;
    const bool changed = Hatch().ApplyTransform(
        &h, edit, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(calls, 1);
    if (c.left.empty()) {
      EXPECT_FALSE(h);
      continue;
    }
    ASSERT_TRUE(h);
    EXPECT_EQ(VerticesOf(h), c.left);
    EXPECT_EQ(tb::GetHandleSize(h), std::int32_t(110 + 18 * c.left.size()));
    if (!c.changed) continue;
    const ElementRecord& e = *ElementHeader(h);
    EXPECT_EQ(e.selected, 1);
    double maxH = -1e9;
    for (const P& p : c.left) maxH = std::max(maxH, p.h);
    EXPECT_EQ(double(e.maxH), maxH);  // the bounds are those of what is left
  }
}

TEST_F(HatchTest, EditsThatDoNotApplyToHatchesChangeNothing) {
  tb::Handle& h = MakeHatch({{0, 0}, {1, 0}, {0, 2}, {1, 2}});
  Hatch().SetSelected(h, 1);
  const std::vector<std::uint8_t> before(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
  for (std::int16_t code : {8, 9, 10, 11, 12, 13, 14, 18, 19, 31, 32, 33, 34, -12}) {
    SCOPED_TRACE(code);
    TransformRecord edit;
    edit.code = code;
    int calls = 0;
    EXPECT_FALSE(Hatch().ApplyTransform(
        &h, edit, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls));
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(h);
    EXPECT_EQ(std::vector<std::uint8_t>(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)), before);
  }
  // A move is the base's: every flagged vertex moves.
  TransformRecord move;
  move.code = 1;
  move.v = 1;
  move.h = 2;
  EXPECT_TRUE(Hatch().ApplyTransform(&h, move, nullptr, nullptr));
  EXPECT_EQ(VerticesOf(h), (std::vector<P>{{1, 2}, {2, 2}, {1, 4}, {2, 4}}));
}

TEST_F(HatchTest, ExplodingMakesOnePolylinePerSegment) {
  TLayerG& list = *doc_->Space(1)->list2D;
  const std::int32_t before = list.ElementCount();
  tb::Handle& h = MakeHatch({{0, 0}, {4, 0}, {1, 3}, {1, 7}, {9, 9}});
  ElementHeader(h)->penColour = {0xFFFF, 0, 0x1234};
  ElementHeader(h)->pen.lineWeight = 3;
  ElementVertex(h, 1)->flag = 1;
  Hatch().ExplodeToLines(&h);
  EXPECT_FALSE(h);  // the hatch is gone
  ASSERT_EQ(list.ElementCount(), before + 2);
  const std::vector<P> pairs[2] = {{{0, 0}, {4, 0}}, {{1, 3}, {1, 7}}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    tb::Handle piece = list.ElementAt(before + k);
    EXPECT_EQ(ToolOfElement(piece), handler_->ToolOfKind(2));
    EXPECT_EQ(VerticesOf(piece), pairs[k]);
    EXPECT_EQ(Figures(piece).size(), 1u);
    const ElementRecord& e = *ElementHeader(piece);
    EXPECT_EQ(e.penColour.red, 0xFFFF);
    EXPECT_EQ(e.penColour.blue, 0x1234);
    EXPECT_EQ(e.pen.lineWeight, 3);
    EXPECT_EQ(e.selected, 1);
  }
  // Through the edit record (code 16) the same happens.
  tb::Handle& again = MakeHatch({{0, 0}, {4, 0}, {1, 3}, {1, 7}});
  TransformRecord edit;
  edit.code = 16;
  EXPECT_TRUE(Hatch().ApplyTransform(&again, edit, nullptr, nullptr));
  EXPECT_FALSE(again);
  EXPECT_EQ(list.ElementCount(), before + 4);
}

TEST_F(HatchTest, IntersectionsStayOnTheSegments) {
  // Two horizontal segments and a short one whose line (but not itself)
  // meets every curve below.
  tb::Handle h = MakeHatch({{0, 0}, {10, 0}, {0, 5}, {10, 5}, {0, 2.5}, {1, 2.5}});
  IntersectionResult results[8];
  auto intersect = [&](std::int16_t capacity, auto&& call) {
    std::int16_t count = capacity;
    call(count);
    return std::vector<IntersectionResult>(results, results + count);
  };
  // A straight piece across the two long segments: parameters along it.
  const P a{5, -1}, b{5, 6};
  auto viaSegment = [&](std::int16_t capacity) {
    return intersect(capacity,
                     [&](std::int16_t& n) { Hatch().IntersectWithSegment(h, a, b, results, n); });
  };
  std::vector<IntersectionResult> found = viaSegment(8);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NEAR(found[0].v, 5, 1e-12);
  EXPECT_NEAR(found[0].h, 0, 1e-12);
  EXPECT_NEAR(found[0].parameter, 1.0 / 7, 1e-12);
  EXPECT_NEAR(found[1].h, 5, 1e-12);
  EXPECT_NEAR(found[1].parameter, 6.0 / 7, 1e-12);
  EXPECT_EQ(viaSegment(1).size(), 1u);
  EXPECT_EQ(viaSegment(0).size(), 0u);
  EXPECT_EQ(intersect(8,
                      [&](std::int16_t& n) {
                        Hatch().IntersectWithSegment(h, {20, 0}, {20, 9}, results, n);
                      })
                .size(),
            0u);

  // A circle of radius 3 about (5, 2.5): two crossings with each long
  // segment; the short one's line meets it at x 2 and 8, off the segment.
  PickRecord circle;
  ClearPickRecord(circle);
  ArcGeometry g{{5, 2.5}, {0, 3}, {3, 0}, 0, 0, 0};
  std::memcpy(circle.geometry, &g, sizeof g);
  circle.pickPoint[0] = 5;
  circle.pickPoint[1] = 2.5;
  found = intersect(8, [&](std::int16_t& n) { Hatch().IntersectWithArc(h, circle, results, n); });
  ASSERT_EQ(found.size(), 4u);
  for (const IntersectionResult& r : found) {
    EXPECT_NEAR(std::hypot(r.v - 5, r.h - 2.5), 3, 1e-9);
    EXPECT_TRUE(r.h == 0 || r.h == 5) << r.h;
  }
  EXPECT_EQ(intersect(3, [&](std::int16_t& n) { Hatch().IntersectWithArc(h, circle, results, n); })
                .size(),
            3u);
  EXPECT_EQ(intersect(0, [&](std::int16_t& n) { Hatch().IntersectWithArc(h, circle, results, n); })
                .size(),
            0u);

  // A quadratic span from (0, -1) over (5, 7) to (10, -1): it meets the
  // lower segment twice and stays below the upper one; the short segment's
  // line meets it off the segment.
  PickRecord span;
  ClearPickRecord(span);
  const double controls[6] = {0, -1, 5, 7, 10, -1};
  std::memcpy(span.geometry, controls, sizeof controls);
  found =
      intersect(8, [&](std::int16_t& n) { Hatch().IntersectWithQuadratic(h, span, results, n); });
  ASSERT_EQ(found.size(), 2u);
  for (const IntersectionResult& r : found) {
    EXPECT_NEAR(r.h, 0, 1e-9);
    const double t = r.parameter;
    EXPECT_NEAR(r.v, 10 * t, 1e-9);  // the span's own parameter
  }
  EXPECT_EQ(
      intersect(0, [&](std::int16_t& n) { Hatch().IntersectWithQuadratic(h, span, results, n); })
          .size(),
      0u);
}

TEST_F(HatchTest, TheTracedPolylineKeepsTheHatchAttributes) {
  // A square's edges in any order and direction.
  tb::Handle h = PerformToolWithPoints(
      Hatch(), 8,
      std::vector<P>{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {4, 4}, {4, 0}, {0, 4}, {0, 0}}.data());
  ElementHeader(h)->penColour = {0, 0xFFFF, 0};
  const std::string name(reinterpret_cast<const char*>(ElementHeader(h)->name) + 1,
                         ElementHeader(h)->name[0]);
  Hatch().ConvertToPolyline(&h);
  ASSERT_TRUE(h);
  Own(h);
  EXPECT_EQ(ToolOfElement(h), handler_->ToolOfKind(2));
  EXPECT_TRUE(handler_->IsClosedPolyline(h));
  EXPECT_EQ(ElementHeader(h)->pointCount, 5);
  EXPECT_EQ(ElementHeader(h)->penColour.green, 0xFFFF);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ElementHeader(h)->name) + 1,
                        ElementHeader(h)->name[0]),
            name);
  EXPECT_EQ(double(ElementHeader(h)->maxV), 4.0);
  // Segments that leave loose ends bound nothing.
  tb::Handle open =
      PerformToolWithPoints(Hatch(), 4, std::vector<P>{{0, 0}, {4, 0}, {4, 0}, {4, 4}}.data());
  Hatch().ConvertToPolyline(&open);
  EXPECT_FALSE(open);
}

TEST_F(HatchTest, LineHeadsAreNoneOfAHatchs) {
  tb::Handle& h = MakeHatch({{0, 0}, {1, 0}});
  ElementHeader(h)->pen.startHead = 2;
  EXPECT_FALSE(Hatch().RemapAttributeIndex(h, 5, 2, 3, nullptr));
  EXPECT_EQ(ElementHeader(h)->pen.startHead, 2);
  // Other tables are the base's.
  ElementHeader(h)->pen.lineWeight = 2;
  EXPECT_TRUE(Hatch().RemapAttributeIndex(h, 3, 2, 4, nullptr));
  EXPECT_EQ(ElementHeader(h)->pen.lineWeight, 4);
}

TEST_F(HatchTest, TheEngineMakesItsResultsAsHatchElements) {
  BooleanResetState(ToolHandlerRef{handler_});
  tb::Handle open = BooleanNewResult(ToolHandlerRef{handler_});
  ASSERT_TRUE(open);
  EXPECT_EQ(ToolOfElement(open), &Hatch());
  EXPECT_EQ(tb::GetHandleSize(open), 110 + 18 * kResultVertexRoom);
  const double p[2] = {1, 2}, q[2] = {3, -4}, r[2] = {6, 6};
  BooleanAddSegment(p, q);
  BooleanAddSegment(r, r);  // no length: left out
  BooleanAddSegment(q, r);
  tb::Handle& done = Own(BooleanFinishResult());
  EXPECT_EQ(done, open);
  EXPECT_FALSE(BooleanResultOpen());
  EXPECT_EQ(tb::GetHandleSize(done), 110 + 18 * 4);
  EXPECT_EQ(HatchSegmentCount(done), 2);
  const ElementRecord& e = *ElementHeader(done);
  EXPECT_EQ(double(e.minV), 1.0);
  EXPECT_EQ(double(e.minH), -4.0);
  EXPECT_EQ(double(e.maxV), 6.0);
  EXPECT_EQ(double(e.maxH), 6.0);
  EXPECT_EQ(VerticesOf(done), (std::vector<P>{{1, 2}, {3, -4}, {3, -4}, {6, 6}}));

  // The document's boolean of two overlapping rectangles: a hatch of the
  // union's eight edges, read back as the union's region.
  tb::Handle& a = MakeRectangle(Rect1(), {0, 0}, {4, 4});
  tb::Handle& b = MakeRectangle(Rect1(), {2, 2}, {6, 6});
  tb::Handle& result = Own(BooleanOfTwoElements(*handler_, a, b, kBooleanUnion, 2));
  ASSERT_TRUE(result);
  EXPECT_EQ(ToolOfElement(result), &Hatch());
  EXPECT_EQ(HatchSegmentCount(result), 8);
  const std::optional<PolygonShape> region = RegionOfElement(result);
  ASSERT_TRUE(region);
  ASSERT_EQ(region->figures.size(), 1u);
  double area = 0;
  for (std::int32_t i = region->figures[0].first; i < region->figures[0].last; ++i)
    area += X(region->Vertex(i)) * Y(region->Vertex(i + 1)) -
            X(region->Vertex(i + 1)) * Y(region->Vertex(i));
  EXPECT_NEAR(std::fabs(area) / 2, 28.0, 1e-9);
}

}  // namespace
}  // namespace hatch_test
