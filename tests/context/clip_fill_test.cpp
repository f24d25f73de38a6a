// Clipping against the rectangle and the clip polygon, hidden clip edges,
// pattern fills with sub-paths, hatch fills, and the limits of the lists and
// buffers.
#include <cmath>

#include "context_fixture.h"
#include "platform/failures/failures.h"

namespace context_test {
namespace {

using Strokes = std::vector<Stroke>;

class ClipFillTest : public ContextTest {
 protected:
  // A closed polygon record of (h, v) points, bounds computed.
  ScratchPointList* Record(const std::vector<std::pair<double, double>>& points) {
    ScratchPointList* r = NewPolyRecord(static_cast<std::int32_t>(points.size()));
    for (const auto& [h, v] : points) r->Points()[r->count++] = {v, h};
    ComputeBounds(r);
    return r;
  }
  void FillSubPaths(const std::vector<std::vector<std::pair<double, double>>>& paths,
                    std::int16_t fill) {
    PointListScope list;
    std::vector<std::int16_t> table{static_cast<std::int16_t>(paths.size())};
    for (const auto& path : paths) {
      table.push_back(static_cast<std::int16_t>(list->count + 1));
      for (const auto& [h, v] : path) AddPointToList(h, v);
      table.push_back(static_cast<std::int16_t>(list->count));
    }
    // Entry 0 is (count, first of 1); entry k is (last of k, first of k+1).
    std::vector<std::int16_t> pairs{table[0]};
    for (std::size_t i = 1; i < table.size(); ++i) pairs.push_back(table[i]);
    PointListBounds();
    qd.FillPath(list.get(), pairs.data(), fill);
  }
};

TEST_F(ClipFillTest, SegmentsOnAClipSideAreNotDrawnOnePixelInsideThemAre) {
  qd.SetClipRect({20, 20, 100, 100});
  const struct {
    double ha, va, hb, vb;
    bool drawn;
  } cases[] = {
      {0, 20, 150, 20, false},   {0, 21, 150, 21, true},  {0, 100, 150, 100, false},
      {0, 99, 150, 99, true},    {20, 0, 20, 150, false}, {21, 0, 21, 150, true},
      {100, 0, 100, 150, false}, {99, 0, 99, 150, true},  {0, 0, 19, 150, false},
  };
  for (const auto& c : cases) {
    Clear();
    qd.DrawLine(c.ha, c.va, c.hb, c.vb);
    EXPECT_EQ(!recorder_.strokes.empty(), c.drawn)
        << c.ha << "," << c.va << " " << c.hb << "," << c.vb;
  }
  // The drawn part ends on the sides.
  Clear();
  qd.DrawLine(0, 50, 150, 50);
  EXPECT_EQ(recorder_.strokes, (Strokes{{20, 50, 100, 50}}));
}

TEST_F(ClipFillTest, ASquareLargerThanTheClipDrawsNothingOrTheClipsSides) {
  qd.SetClipRect({40, 40, 120, 120});
  for (bool edgesDrawn : {false, true}) {
    Clear();
    qd.SetClipEdgesDrawn(edgesDrawn);
    Polyline({{10, 10}, {180, 10}, {180, 180}, {10, 180}, {10, 10}});
    const PixelSet marked = MarkedPixels();
    if (!edgesDrawn) {
      EXPECT_TRUE(marked.empty());
      continue;
    }
    PixelSet sides;
    for (int i = 40; i <= 120; ++i) {
      sides.insert({i, 40});
      sides.insert({i, 120});
      sides.insert({40, i});
      sides.insert({120, i});
    }
    EXPECT_EQ(marked, sides);
  }
  EXPECT_TRUE(qd.SetClipEdgesDrawn(true));
}

TEST_F(ClipFillTest, ClipPolygonsClipAlikeEitherWayRound) {
  // A diamond, given clockwise and anticlockwise on the screen.
  const std::vector<std::pair<double, double>> diamond{
      {100, 20}, {180, 100}, {100, 180}, {20, 100}, {100, 20}};
  const std::vector<std::pair<double, double>> reversed(diamond.rbegin(), diamond.rend());
  PixelSet drawn[2];
  for (int i = 0; i < 2; ++i) {
    Clear();
    ScratchPointList* clip = Record(i == 0 ? diamond : reversed);
    EXPECT_EQ(qd.SetClipPolygon(clip), nullptr);
    EXPECT_GE(SignedArea(clip), 0);
    EXPECT_EQ(qd.ClipBounds(), (tb::Rect{20, 20, 180, 180}));
    Apply(1, 1);
    Polyline({{0, 60}, {199, 60}, {199, 140}, {0, 140}, {0, 60}});
    qd.DrawLine(0, 0, 199, 199);
    drawn[i] = MarkedPixels();
    EXPECT_EQ(qd.SetClipPolygon(nullptr), nullptr);
    const tb::Rect before = qd.SetClipRect({0, 0, kSize, kSize});
    EXPECT_EQ(before, (tb::Rect{20, 20, 180, 180}));
    EXPECT_EQ(qd.clipPolygon, nullptr);
    DisposePolyRecord(clip);
  }
  EXPECT_FALSE(drawn[0].empty());
  EXPECT_EQ(drawn[0], drawn[1]);
  for (const auto& [h, v] : drawn[0])
    EXPECT_LE(std::abs(h - 100) + std::abs(v - 100), 81) << h << "," << v;
}

TEST_F(ClipFillTest, AClosedPathStartingOutsideComesOutClosed) {
  qd.SetClipRect({50, 50, 150, 150});
  PointListScope triangle;
  for (const auto& [h, v] :
       std::vector<std::pair<double, double>>{{10, 100}, {120, 60}, {120, 140}, {10, 100}})
    AddPointToList(h, v);
  PointListBounds();
  ASSERT_TRUE(ClipPolygonInPlace(&qd, triangle.get()));
  EXPECT_TRUE(triangle->Closed());
  for (std::int32_t i = 0; i < triangle->count; ++i) EXPECT_GE(triangle->Points()[i].h, 50);
}

TEST_F(ClipFillTest, RingsFillWithTheirHoleEmptyAndOddIndexesFillNothing) {
  const std::vector<std::pair<double, double>> outer{{20, 20}, {120, 20}, {120, 120}, {20, 120}};
  const std::vector<std::pair<double, double>> inner{{50, 50}, {90, 50}, {90, 90}, {50, 90}};
  FillSubPaths({outer, inner}, 1);
  EXPECT_TRUE(Marked(30, 30));
  EXPECT_TRUE(Marked(100, 100));
  EXPECT_FALSE(Marked(70, 70));
  EXPECT_FALSE(Marked(130, 70));
  EXPECT_EQ(Colour(30, 30), (tb::RGBColor{0, 0, 0}));

  for (std::int16_t fill : {0, 513, -1}) {
    Clear();
    FillSubPaths({outer}, fill);
    EXPECT_TRUE(MarkedPixels().empty()) << fill;
  }
  // With fills disabled or colour by weight, filled rectangles and splines
  // draw nothing.
  for (int mode = 0; mode < 2; ++mode) {
    Clear();
    qd.fillsEnabled = mode != 0;
    qd.colourByWeight = mode == 0 ? false : true;
    qd.DrawRectPath({20, 20, 120, 120}, 1);
    PointListScope controls;
    for (const auto& [h, v] : outer) AddPointToList(h, v);
    AddPointToList(20, 20);
    PointListBounds();
    qd.DrawSpline(controls.get(), 2, 1);
    EXPECT_TRUE(MarkedPixels().empty()) << mode;
  }
  qd.fillsEnabled = true;
  qd.colourByWeight = false;
  Clear();
  qd.DrawRectPath({20, 20, 120, 120}, 1);
  EXPECT_TRUE(Marked(70, 70));
}

TEST_F(ClipFillTest, HatchesLieWhereTheFullPathPutsThemAndDenseOnesFill) {
  // Hatch 1 is horizontal lines 8 apart. The same square, starting far
  // before the clip, hatched with a clip that skips groups and with one
  // that does not.
  PixelSet hatched[2];
  for (int i = 0; i < 2; ++i) {
    Clear();
    qd.SetClipRect(i == 0 ? tb::Rect{0, 0, kSize, kSize} : tb::Rect{-32768, -32768, 32767, 32767});
    FillSubPaths({{{20, -8000}, {150, -8000}, {150, 150}, {20, 150}}}, 256);
    // Lines on the clip's sides are not drawn: compare inside them.
    for (const auto& p : MarkedPixels())
      if (p.second > 0 && p.second < kSize - 1) hatched[i].insert(p);
  }
  EXPECT_FALSE(hatched[0].empty());
  EXPECT_EQ(hatched[0], hatched[1]);
  qd.SetClipRect({0, 0, kSize, kSize});

  // Pairs 4 apart, pairs 16 apart from start to start.
  Clear();
  FillSubPaths({{{20, 20}, {150, 20}, {150, 150}, {20, 150}}}, 257);
  std::vector<int> rows;
  for (int v = 0; v < kSize; ++v)
    if (Marked(80, v)) rows.push_back(v);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1] - rows[0], 4);
  EXPECT_EQ(rows[2] - rows[0], 16);
  EXPECT_EQ(rows[3] - rows[2], 4);

  // A hatch denser than 2 pixels is filled with pattern 1.
  HatchEntry dense{};
  dense.families[0] = {1, 1, 1, 0, 0, 1.5f, 45};
  hatches_.entries.push_back(dense);
  Clear();
  FillSubPaths({{{20, 20}, {150, 20}, {150, 150}, {20, 150}}}, 258);
  for (int v = 25; v < 145; v += 7) EXPECT_TRUE(Marked(60, v)) << v;
}

TEST_F(ClipFillTest, AConcavePathGetsSeparateHatchPieces) {
  // A U: the hatch line at v 100 crosses both arms.
  FillSubPaths(
      {{{20, 20}, {60, 20}, {60, 140}, {140, 140}, {140, 20}, {180, 20}, {180, 180}, {20, 180}}},
      256);
  bool leftArm = false, gap = false, rightArm = false;
  for (int v = 30; v < 130; ++v) {
    leftArm |= Marked(40, v);
    gap |= Marked(100, v);
    rightArm |= Marked(160, v);
  }
  EXPECT_TRUE(leftArm);
  EXPECT_FALSE(gap);
  EXPECT_TRUE(rightArm);
}

TEST_F(ClipFillTest, AHatchLineWithOverSixtyFourCrossingsUsesTheFirstSixtyFour) {
  // A comb of 40 teeth: a horizontal hatch line through them crosses the
  // path 80 times.
  std::vector<std::pair<double, double>> comb{{2, 190}};
  for (int t = 0; t < 40; ++t) {
    comb.push_back({2.0 + 4 * t, 10});
    comb.push_back({4.0 + 4 * t, 10});
    comb.push_back({4.0 + 4 * t, 180});
    comb.push_back({6.0 + 4 * t, 180});
  }
  comb.push_back({162, 190});
  FillSubPaths({comb}, 256);
  // The pieces come from the first 64 crossings (sorted by h): h below 132.
  bool firstTooth = false, lastKeptTooth = false;
  for (int v = 20; v < 170; ++v) {
    firstTooth |= Marked(3, v);
    lastKeptTooth |= Marked(127, v);
  }
  EXPECT_TRUE(firstTooth);
  EXPECT_TRUE(lastKeptTooth);
  for (int v = 20; v < 170; ++v)
    for (int h = 134; h < 170; ++h) EXPECT_FALSE(Marked(h, v)) << h << "," << v;
}

TEST_F(ClipFillTest, AFullZigzagAcrossAClipEdgeStaysInsideTheLists) {
  qd.SetClipRect({50, 0, 150, kSize});
  PointListScope list;
  for (std::int32_t i = 0; i < kPointListCapacity; ++i)
    AddPointToList(i * 0.005, i % 2 ? 40.0 : 60.0);
  AddPointToList(1000, 1000);  // the list is full: ignored
  ASSERT_EQ(list->count, kPointListCapacity);
  PointListBounds();
  ASSERT_TRUE(ClipPolygonInPlace(&qd, list.get()));
  EXPECT_LE(list->count, kPointListCapacity);
  for (std::int32_t i = 0; i < list->count; ++i) EXPECT_GE(list->Points()[i].v, 50);
  // A polygon record holds only its own room.
  ScratchPointList* small = Record({{10, 40}, {20, 60}, {30, 40}, {40, 60}, {50, 40}});
  ASSERT_TRUE(ClipPolygonInPlace(&qd, small));
  EXPECT_LE(small->count, 5);
  DisposePolyRecord(small);
}

TEST_F(ClipFillTest, AFifthListOrNoFreeBufferFailsWithTheStackBalanced) {
  const std::int32_t used = GlobalScratchBuffer().used;
  {
    PointListScope a, b, c, d;
    try {
      BeginPointList();
      ADD_FAILURE() << "a fifth list was handed out";
    } catch (const tb::FailureError& f) {
      EXPECT_EQ(f.code(), tb::kMemFullErr);
    }
    EXPECT_EQ(OpenPointListCount(), 4);
    EXPECT_EQ(GlobalScratchBuffer().used, used + 4 * kPointListBytes);
  }
  // A drawing that needs more lists than are left fails and gives back
  // what it took.
  {
    PointListScope a, b;
    PointListScope path;
    AddPointToList(20, 20);
    AddPointToList(100, 20);
    AddPointToList(100, 100);
    PointListBounds();
    Apply(4, 1, 1, 6, 6);  // an offset outline and outlined heads
    EXPECT_THROW(qd.DrawPolylineWithHeads(path.get(), 0), tb::FailureError);
    EXPECT_EQ(OpenPointListCount(), 3);
    EXPECT_EQ(GlobalScratchBuffer().used, used + 3 * kPointListBytes);
  }
  // Both polygon buffers taken: the clipper fails, no block is shared.
  std::uint8_t* first = AcquirePolygonBuffer();
  std::uint8_t* second = AcquirePolygonBuffer();
  ASSERT_TRUE(first && second && first != second);
  EXPECT_EQ(AcquirePolygonBuffer(), nullptr);
  EXPECT_EQ(PolygonBufferSize(first), kPolygonBufferBytes);
  {
    PointListScope path;
    EXPECT_EQ(PolygonBufferSize(path.get()), 0);
    AddPointToList(20, 20);
    AddPointToList(100, 80);
    PointListBounds();
    EXPECT_THROW(qd.FramePath(path.get()), tb::FailureError);
  }
  ReleasePolygonBuffer(first);
  ReleasePolygonBuffer(second);
  EXPECT_EQ(GlobalScratchBuffer().used, used);
}

TEST_F(ClipFillTest, PointListRules) {
  PointListScope list;
  AddPointToList(5, 5);
  AddPointToList(5, 5);  // a second point equal to the first is kept
  AddPointToList(5, 5);  // a third equal to the second is not
  AddPointToList(7, 1);
  EXPECT_EQ(list->count, 3);
  PointListBounds();
  EXPECT_EQ(list->bounds[0], 1);
  EXPECT_EQ(list->bounds[1], 5);
  EXPECT_EQ(list->bounds[2], 5);
  EXPECT_EQ(list->bounds[3], 7);
  // Ending a list that is not the innermost one is refused.
  PointListScope inner;
  EndPointList(list.get());
  EXPECT_EQ(OpenPointListCount(), 2);
}

}  // namespace
}  // namespace context_test
