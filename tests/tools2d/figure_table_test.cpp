// Building and walking the figures of a polyline: appending other elements
// as figures, figure tables, the segment walk, signed areas, and the
// orientation the store gives figures when it keeps an element.
#include <cmath>
#include <cstring>

#include "context/drawing_resources.h"
#include "tests/tools2d/tools2d_test_support.h"

namespace tools2d_test {
namespace {

TEST_F(Tools2DTest, AppendingAnElementAddsItsPathAsAFigureAndConsumesIt) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 5}, {5, 5}}});
  // A line is made a polyline first; its vertex marks come along.
  tb::Handle line = MakePolyline({{{7, 7}, {9, 9}}}, &Line());
  owned_.pop_back();  // consumed below
  ElementVertex(line, 2)->flag = 1;
  Polyline().AppendElementAsFigure(&h, &line);
  EXPECT_FALSE(line);
  EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, 3}, {4, 5}}));
  EXPECT_EQ(Vertices(h).back(), (ToolPoint{9, 9}));
  EXPECT_EQ(ElementVertex(h, 5)->flag, 1);
  EXPECT_EQ(ElementBounds(*ElementHeader(h)), (RealRect{0, 0, 9, 9}));
  // A rectangle comes as its closed outline.
  tb::Handle rect = MakeRectangle(Rect1(), {20, 20}, {22, 21});
  owned_.pop_back();
  Polyline().AppendElementAsFigure(&h, &rect);
  EXPECT_FALSE(rect);
  EXPECT_EQ(Figures(h).back(), (FigureEntry{6, 10}));
  EXPECT_TRUE(Polyline().IsValidElement(h));
  // Only into an element of the tool's own kind.
  tb::Handle& other = MakePolyline({{{0, 0}, {1, 1}}}, &Line());
  tb::Handle more = MakePolyline({{{3, 3}, {4, 4}}});
  Polyline().AppendElementAsFigure(&other, &more);
  EXPECT_TRUE(more);
  EXPECT_EQ(Figures(other).size(), 1u);
}

TEST_F(Tools2DTest, FigureTablesAreBuiltEntryByEntryAndSetWhole) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 1}, {1, 1}, {5, 5}, {6, 6}, {7, 5}}});
  tb::Handle table = tb::kNoHandle;
  EXPECT_EQ(Polyline().AddFigureEntry(4, 1, 1, 3, &table), 1);
  EXPECT_EQ(Polyline().AddFigureEntry(4, 2, 4, 3, &table), 2);
  ASSERT_TRUE(table);
  EXPECT_EQ(tb::GetHandleSize(table), 2 + 4 * 4);
  Polyline().SetFigureTable(&h, 2, table);
  EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, 3}, {4, 6}}));
  EXPECT_EQ(tb::GetHandleSize(h), PolylineRecordSize(6, 2));
  // Fewer than two figures: the single figure over all vertices.
  Polyline().SetFigureTable(&h, 1, table);
  EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, 6}}));
  tb::DisposeHandle(table);
  // An empty table block is the memory failure.
  EXPECT_ANY_THROW(Polyline().SetFigureTable(&h, 2, tb::kNoHandle));
  EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, 6}}));
}

TEST_F(Tools2DTest, SegmentWalkVisitsEveryFigureInOrder) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 1}, {1, 1}}, {{5, 5}, {6, 6}}});
  struct Visit {
    std::int16_t j, figure;
    double av, bv;
  };
  std::vector<Visit> seen;
  Polyline().ForEachSegment(
      h,
      [](std::int16_t j, Point2DRecord* a, Point2DRecord* b, std::int16_t* figure, void* data) {
        static_cast<std::vector<Visit>*>(data)->push_back({j, *figure, a->first, b->first});
        return j == 4;
      },
      &seen);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].j, 1);
  EXPECT_EQ(seen[1].j, 2);
  EXPECT_EQ(seen[2].j, 4);
  EXPECT_EQ(seen[2].figure, 2);
  EXPECT_EQ(seen[2].av, 5);
  EXPECT_EQ(seen[2].bv, 6);
  EXPECT_TRUE(Polyline().ForEachSegment(
      h,
      [](std::int16_t j, Point2DRecord*, Point2DRecord*, std::int16_t*, void*) { return j == 4; },
      nullptr));
}

TEST_F(Tools2DTest, SignedAreasOfRecordAndScreenFigures) {
  tb::Handle& h =
      MakePolyline({{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{0, 0}, {0, 2}, {2, 0}}});
  const std::vector<FigureEntry> t = Figures(h);
  EXPECT_DOUBLE_EQ(FigureSignedArea(1, h, t.data()), -100);
  EXPECT_EQ(FigureSignedArea(2, h, t.data()), 0);  // fewer than four vertices
  // The screen form has no such limit and takes points indexed like the
  // vertices.
  std::vector<PointVH> points;
  for (const ToolPoint& p : Vertices(h)) points.push_back({p.v, p.h});
  EXPECT_DOUBLE_EQ(ScreenFigureSignedArea(1, t.data(), points.data()), -100);
  EXPECT_DOUBLE_EQ(ScreenFigureSignedArea(2, t.data(), points.data()), -2);
  EXPECT_EQ(SignOfReal(-0.5), -1);
  EXPECT_EQ(SignOfReal(0.0), 0);
  EXPECT_EQ(SignOfReal(3.0), 1);
}

TEST_F(Tools2DTest, StoreGivesHolesTheOrientationOppositeToTheirOutline) {
  // Hole first and both the same way round, as a user might append them.
  const Figure hole{{3, 3}, {3, 6}, {6, 6}, {6, 3}, {3, 3}};
  const Figure outer{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  tb::Handle h = MakePolyline({hole, outer});
  owned_.pop_back();  // the store owns it
  doc_->Space(1)->AddElement(h, true, false, false);
  const std::vector<FigureEntry> t = Figures(h);
  ASSERT_EQ(t.size(), 2u);
  const double first = FigureSignedArea(1, h, t.data());
  const double second = FigureSignedArea(2, h, t.data());
  EXPECT_DOUBLE_EQ(std::fabs(first), 100);  // the outer figure comes first
  EXPECT_DOUBLE_EQ(std::fabs(second), 9);
  EXPECT_LT(first * second, 0);
}

}  // namespace
}  // namespace tools2d_test
