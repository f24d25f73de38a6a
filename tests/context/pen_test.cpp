// The pen: dash runs in pixels and strokes, the dash state across segments
// and primitives, pen widths on screen and in output mode, pen offsets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "context/whole_pixels.h"
#include "context_fixture.h"
#include "platform/quickdraw/direct_paint.h"

namespace context_test {
namespace {

using Strokes = std::vector<Stroke>;

// The runs of marked pixels along row v between h0 and h1.
std::vector<std::pair<int, int>> RunsOnRow(const ContextTest& t, int v, int h0, int h1,
                                           bool (ContextTest::*marked)(int, int) const) {
  std::vector<std::pair<int, int>> runs;
  int start = -1;
  for (int h = h0; h <= h1 + 1; ++h) {
    const bool m = h <= h1 && (t.*marked)(h, v);
    if (m && start < 0) start = h;
    if (!m && start >= 0) {
      runs.push_back({start, h - 1});
      start = -1;
    }
  }
  return runs;
}

class PenTest : public ContextTest {
 protected:
  std::vector<std::pair<int, int>> Runs(int v, int h0, int h1) const {
    return RunsOnRow(*this, v, h0, h1, &ContextTest::Marked);
  }
};

TEST_F(PenTest, DashRunsAreTheDashLengthPlusThePensPixel) {
  Apply(1, 2);
  qd.DrawLine(10, 20, 100, 20);
  // 10 on, 5 off from h 10: each run covers its dash and the pen's pixel.
  const std::vector<std::pair<int, int>> expected{{10, 20}, {25, 35}, {40, 50},
                                                  {55, 65}, {70, 80}, {85, 95}};
  EXPECT_EQ(Runs(20, 0, 199), expected);
  EXPECT_TRUE(Runs(19, 0, 199).empty());
  EXPECT_TRUE(Runs(21, 0, 199).empty());
}

TEST_F(PenTest, DashStateRunsOnAcrossSegmentsAndRestartsWithTheNextPen) {
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> path;
    Strokes strokes;
  } cases[] = {
      {"12 then 12: skip the 3 left of the gap, then 9 of the next dash",
       {{10, 20}, {22, 20}, {22, 32}},
       {{10, 20, 20, 20}, {22, 23, 22, 32}}},
      {"a zero-length segment keeps the state",
       {{10, 20}, {22, 20}, {22, 20}, {22, 32}},
       {{10, 20, 20, 20}, {22, 23, 22, 32}}},
      {"10 then 10: the dash ends exactly, the next starts whole",
       {{10, 20}, {20, 20}, {20, 30}},
       {{10, 20, 20, 20}, {20, 20, 20, 30}}},
  };
  for (const auto& c : cases) {
    Clear();
    Apply(1, 2);
    Polyline(c.path);
    EXPECT_EQ(recorder_.strokes, c.strokes) << c.what;
  }

  // The state carries into the next primitive: 1 pixel of the dash is left,
  // then the gap of 5, then a whole dash.
  Clear();
  Apply(1, 2);
  Polyline({{10, 20}, {22, 20}, {22, 32}});
  recorder_ = Recorder{};
  qd.DrawLine(50, 50, 80, 50);
  EXPECT_EQ(recorder_.strokes, (Strokes{{50, 50, 51, 50}, {56, 50, 66, 50}, {71, 50, 80, 50}}));
  // A new pen record starts the pattern afresh.
  recorder_ = Recorder{};
  Apply(1, 2);
  qd.DrawLine(50, 60, 80, 60);
  EXPECT_EQ(recorder_.strokes, (Strokes{{50, 60, 60, 60}, {65, 60, 75, 60}}));
}

TEST_F(PenTest, PatternsUnderOnePixelAndDamagedEntriesDrawSolid) {
  LineTypeEntry tooLong{}, negative{}, notANumber{};
  tooLong.count = 12;
  for (int i = 0; i < 9; ++i) tooLong.lengths[i] = 3;
  negative.count = -2;
  notANumber.count = 2;
  notANumber.lengths[0] = 10;
  notANumber.lengths[1] = std::numeric_limits<float>::quiet_NaN();
  types_.entries.push_back(tooLong);
  types_.entries.push_back(negative);
  types_.entries.push_back(notANumber);
  for (std::int16_t type : {3, 4, 5, 6}) {
    Clear();
    Apply(1, type);
    EXPECT_EQ(qd.dashCount, 0) << type;
    qd.DrawLine(10, 20, 100, 20);
    EXPECT_EQ(recorder_.strokes, (Strokes{{10, 20, 100, 20}})) << type;
  }
  // An index past the table leaves the dashed line type in force.
  Apply(1, 2);
  qd.SetLineTypeIndex(99);
  EXPECT_EQ(qd.lineTypeIndex, 2);
  EXPECT_EQ(qd.dashCount, 2);
}

TEST_F(PenTest, WidthsOnScreenAndInOutputMode) {
  const struct {
    std::int16_t weight;
    bool output;
    int width;
  } cases[] = {{1, false, 1}, {2, false, 4}, {3, false, 1}, {4, false, 5},
               {1, true, 1},  {2, true, 3},  {3, true, 1},  {4, true, 5}};
  for (const auto& c : cases) {
    Clear();
    OutputStateScope output(OutputModeFlag, c.output);
    Apply(c.weight, 1);
    EXPECT_EQ(qd.penWidth, c.width) << c.weight << " " << c.output;
    EXPECT_EQ(qd.halfWidth, c.width / 2);
    qd.DrawLine(20, 100, 120, 100);
    // The stroke is centred on the line: rows 100 - w/2 .. for w rows.
    int rows = 0, firstRow = -1;
    for (int v = 90; v < 110; ++v)
      if (Marked(60, v)) {
        if (firstRow < 0) firstRow = v;
        ++rows;
      }
    EXPECT_EQ(rows, c.width) << c.weight << " " << c.output;
    EXPECT_EQ(firstRow, 100 - c.width / 2);
  }
}

// A table that numbers its changes, as the document's tables do, and counts
// the reads of its entries.
template <class Entry>
class NumberedTable : public TestTable<Entry> {
 public:
  std::uint64_t generation = NewAttributeGeneration();
  int reads = 0;
  void GetEntry(std::int16_t index, void* buffer) override {
    ++reads;
    TestTable<Entry>::GetEntry(index, buffer);
  }
  std::uint64_t EntriesGeneration() const override { return generation; }
  void Change(std::int16_t index, const Entry& entry) {
    this->entries[static_cast<std::size_t>(index - 1)] = entry;
    generation = NewAttributeGeneration();
  }
};

// The context keeps the pen an entry gave while the table stays the same.
class KeptPenTest : public PenTest {
 protected:
  void SetUp() override {
    PenTest::SetUp();
    numberedWeights_.entries = weights_.entries;
    numberedTypes_.entries = types_.entries;
    Bind(numberedWeights_, numberedTypes_);
  }
  void Bind(TAttributeTableAccess& weights, TAttributeTableAccess& types) {
    qd.SetAttributeHandlers(&patterns_, &hatches_, &heads_, &types, &weights);
    qd.ResetPen();
    numberedWeights_.reads = numberedTypes_.reads = 0;
  }
  // The rows a horizontal line at v 100 marks in column 60.
  int StrokeRows() {
    Clear();
    qd.DrawLine(20, 100, 120, 100);
    int rows = 0;
    for (int v = 80; v < 120; ++v) rows += Marked(60, v) ? 1 : 0;
    return rows;
  }
  Strokes DashedStrokes() {
    Clear();
    qd.DrawLine(10, 20, 50, 20);
    return recorder_.strokes;
  }

  NumberedTable<LineWeightEntry> numberedWeights_;
  NumberedTable<LineTypeEntry> numberedTypes_;
};

TEST_F(KeptPenTest, ManyElementsOfOnePenReadTheTablesOnce) {
  for (int element = 0; element < 5; ++element) {
    Apply(2, 2);
    EXPECT_EQ(qd.penWidth, 4);
    EXPECT_EQ(DashedStrokes(), (Strokes{{8, 18, 18, 18}, {23, 18, 33, 18}, {38, 18, 48, 18}}));
  }
  EXPECT_EQ(numberedWeights_.reads, 1);
  EXPECT_EQ(numberedTypes_.reads, 1);
  // Another index is read, and the first one again after it.
  Apply(4, 1);
  Apply(2, 2);
  EXPECT_EQ(numberedWeights_.reads, 3);
  EXPECT_EQ(qd.penWidth, 4);
  EXPECT_EQ(qd.dashCount, 2);
}

TEST_F(KeptPenTest, AChangedEntryDrawsWithItsNewValues) {
  Apply(2, 2);
  ASSERT_EQ(StrokeRows(), 4);
  // The weight entry in use becomes 6 pixels; the pen follows at the next
  // element, and so does a line drawn with it.
  numberedWeights_.Change(2, {6});
  Apply(2, 1);
  EXPECT_EQ(qd.penWidth, 6);
  EXPECT_EQ(qd.halfWidth, 3);
  EXPECT_EQ(StrokeRows(), 6);
  // The dashes of type 2 become 4 on, 4 off.
  Apply(1, 2);
  ASSERT_EQ(DashedStrokes(), (Strokes{{10, 20, 20, 20}, {25, 20, 35, 20}, {40, 20, 50, 20}}));
  LineTypeEntry shorter{};
  shorter.count = 2;
  shorter.lengths[0] = shorter.lengths[1] = 4;
  numberedTypes_.Change(2, shorter);
  Apply(1, 2);
  EXPECT_EQ(DashedStrokes(), (Strokes{{10, 20, 14, 20},
                                      {18, 20, 22, 20},
                                      {26, 20, 30, 20},
                                      {34, 20, 38, 20},
                                      {42, 20, 46, 20}}));
  // A damaged entry in its place draws solid, and a mended one dashed again.
  LineTypeEntry damaged = shorter;
  damaged.count = 12;
  numberedTypes_.Change(2, damaged);
  Apply(1, 2);
  EXPECT_EQ(qd.dashCount, 0);
  numberedTypes_.Change(2, shorter);
  Apply(1, 2);
  EXPECT_EQ(qd.dashCount, 2);
}

TEST_F(KeptPenTest, NothingElseIsTakenForTheKeptPen) {
  Apply(2, 1);
  ASSERT_EQ(qd.penWidth, 4);
  // Another table with other entries at the same index.
  NumberedTable<LineWeightEntry> other;
  other.entries = {{1}, {2}};
  Bind(other, numberedTypes_);
  Apply(2, 1);
  EXPECT_EQ(qd.penWidth, 2);
  // Back to the first table: its own entry again.
  Bind(numberedWeights_, numberedTypes_);
  Apply(2, 1);
  EXPECT_EQ(qd.penWidth, 4);
  // Output mode makes the even pen odd, on screen it is even again.
  {
    OutputStateScope output(OutputModeFlag, true);
    Apply(2, 1);
    EXPECT_EQ(qd.penWidth, 3);
  }
  Apply(2, 1);
  EXPECT_EQ(qd.penWidth, 4);
  // Another zoom scales the weight (and the dashes).
  qd.SetPixelScale(1, 1, 2, 2);
  Apply(2, 2);
  EXPECT_EQ(qd.penWidth, 8);
  EXPECT_FLOAT_EQ(qd.dashLengths[0], 20);
  // A table that does not number its changes is read every time: an entry
  // changed behind the context's back still reaches the pen.
  Bind(weights_, types_);
  Apply(2, 1);
  weights_.entries[1] = {3};
  Apply(2, 1);
  EXPECT_EQ(qd.penWidth, 6);
}

TEST_F(PenTest, ScalesFollowTheZoom) {
  qd.SetPixelScale(0.01, 0.03, 100, 200);
  EXPECT_DOUBLE_EQ(qd.sizeScale, 5000);
  EXPECT_DOUBLE_EQ(qd.dashScale, 5000);
  EXPECT_DOUBLE_EQ(qd.weightScale, 10000);
  // Twice the zoom: the world units per pixel double too.
  qd.SetPixelScale(0.02, 0.06, 100, 400);
  EXPECT_DOUBLE_EQ(qd.sizeScale, 2500);
  EXPECT_DOUBLE_EQ(qd.dashScale, 2500);
  EXPECT_DOUBLE_EQ(qd.weightScale, 10000);
}

TEST_F(PenTest, OffsetsShiftStrokesToTheRightOrInside) {
  // Width 5, factor 1: a horizontal line at v 50 is stroked at v 52.
  Apply(4, 1, 1);
  qd.DrawLine(10, 50, 100, 50);
  EXPECT_EQ(recorder_.strokes, (Strokes{{8, 50, 98, 50}}));

  // A closed square is stroked 2 pixels inside, whichever way it runs.
  const std::vector<std::pair<double, double>> clockwise{
      {20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}};
  const std::vector<std::pair<double, double>> anticlockwise(clockwise.rbegin(), clockwise.rend());
  std::set<std::pair<int, int>> corners[2];
  int i = 0;
  for (const auto* path : {&clockwise, &anticlockwise}) {
    Clear();
    Apply(4, 1, 1);
    Polyline(*path);
    for (const Stroke& s : recorder_.strokes) {
      corners[i].insert({s.h0, s.v0});
      corners[i].insert({s.h1, s.v1});
    }
    ++i;
  }
  // The edges run on the lines 22 and 78 (less the half width of 2 for the
  // pen); the right-angled corners are bevelled between the edges' ends.
  const std::set<std::pair<int, int>> inside{{18, 20}, {20, 18}, {76, 18}, {78, 20},
                                             {78, 76}, {76, 78}, {20, 78}, {18, 76}};
  EXPECT_EQ(corners[0], inside);
  EXPECT_EQ(corners[1], inside);

  // An open path: a right angle gets a bevel (two points), a 30 degree bend
  // one mitre point.
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> path;
    std::size_t strokes;
  } bends[] = {
      {"right angle", {{20, 100}, {100, 100}, {100, 180}}, 3},
      {"30 degrees", {{20, 100}, {100, 100}, {100 + 69.2820323, 140}}, 2},
  };
  for (const auto& b : bends) {
    Clear();
    Apply(4, 1, 1);
    Polyline(b.path);
    EXPECT_EQ(recorder_.strokes.size(), b.strokes) << b.what;
  }
  // The mitre point lies 2 pixels from both shifted lines: on the bisector.
  Clear();
  Apply(4, 1, 1);
  Polyline(bends[1].path);
  ASSERT_EQ(recorder_.strokes.size(), 2u);
  EXPECT_EQ(recorder_.strokes[0].v0, 100);  // 102 less the half width
  EXPECT_EQ(recorder_.strokes[0].h1, 97);   // 100 - 2 tan(15) = 99.46, less 2
}

TEST_F(PenTest, PixelPenAndLineRules) {
  // A zero-length line draws nothing; a tiny one draws but gets no heads.
  Apply(1, 1, 0, 1, 1);
  qd.DrawSegmentWithHeads(50, 50, 50, 50);
  EXPECT_TRUE(recorder_.strokes.empty());
  qd.DrawSegmentWithHeads(50, 50, 50.0005, 50);
  EXPECT_EQ(recorder_.strokes.size(), 1u);
  // Whole pixels: floor(x + 0.5), the same under whole-pixel moves.
  Clear();
  qd.MovePixelPen(10.5, -0.5);
  EXPECT_EQ(qd.pixelPen, (tb::Point{0, 11}));
  qd.MovePixelPen(-10.5, 1e9);
  EXPECT_EQ(qd.pixelPen, (tb::Point{32767, -10}));
}

TEST_F(PenTest, APolylineDrawnInOnePassEqualsItsSegmentsOneByOne) {
  // With the recorder on the line bottleneck every segment reaches the port
  // by itself; without it a thin solid pen hands the port whole runs. Both,
  // and the runs painted without direct painting, give the same pixels and
  // leave the port's pen in the same place. The star has more segments
  // than one run holds, repeats a point, and leaves the clip.
  std::vector<std::pair<double, double>> star;
  for (int i = 0; i <= 150; ++i) {
    const double a = i * 2.39996, r = i % 2 ? 95 : 40 + (i % 7) * 3;
    star.push_back({100.3 + r * std::cos(a), 99.6 + r * std::sin(a)});
    if (i == 20) star.push_back(star.back());
  }
  struct Case {
    const char* what;
    std::int16_t weight, type, offset;
    std::int16_t mode;
    const tb::Pattern* pattern;
    tb::Rect clip;
    bool hiddenEdges;
  } cases[] = {
      {"thin solid", 1, 1, 0, tb::patCopy, nullptr, {0, 0, 200, 200}, false},
      {"thin solid, inverting", 1, 1, 0, tb::patXor, nullptr, {0, 0, 200, 200}, false},
      {"thin grey", 1, 1, 0, tb::patCopy, &tb::kGrayPat, {0, 0, 200, 200}, false},
      {"clipped", 1, 1, 0, tb::patCopy, nullptr, {30, 25, 170, 160}, false},
      {"clipped, edges hidden", 1, 1, 0, tb::patXor, nullptr, {30, 25, 170, 160}, true},
      {"offset", 2, 1, 1, tb::patCopy, nullptr, {0, 0, 200, 200}, false},
      {"dashed", 1, 2, 0, tb::patXor, nullptr, {0, 0, 200, 200}, false},
      {"thick", 2, 1, 0, tb::patXor, nullptr, {0, 0, 200, 200}, false},
  };
  tb::QDProcs* const recorded = world_->grafProcs;
  for (const Case& c : cases) {
    auto draw = [&](tb::QDProcs* procs, bool direct) {
      world_->grafProcs = recorded;
      Clear();
      world_->grafProcs = procs;
      tb::SetDirectPaintEnabled(direct);
      qd.SetClipRect(c.clip);
      qd.clipEdgesHidden = c.hiddenEdges;
      Apply(c.weight, c.type, c.offset);
      tb::PenMode(c.mode);
      if (c.pattern) tb::PenPat(c.pattern);
      Polyline(star);
      std::vector<std::uint32_t> pixels;
      for (int v = 0; v < kSize; ++v)
        for (int h = 0; h < kSize; ++h) {
          const tb::RGBColor rgb = Colour(h, v);
          pixels.push_back(std::uint32_t(rgb.red >> 8) << 16 | (rgb.green >> 8) << 8 |
                           rgb.blue >> 8);
        }
      const tb::Point pen = world_->pnLoc;
      tb::SetDirectPaintEnabled(true);
      world_->grafProcs = recorded;
      return std::make_pair(pixels, pen);
    };
    const auto oneByOne = draw(recorded, true);
    const auto onePass = draw(nullptr, true);
    const auto regions = draw(nullptr, false);
    EXPECT_TRUE(oneByOne.first == onePass.first) << c.what;
    EXPECT_TRUE(oneByOne.first == regions.first) << c.what;
    EXPECT_EQ(oneByOne.second, onePass.second) << c.what;
    EXPECT_EQ(oneByOne.second, regions.second) << c.what;
    EXPECT_GT(std::count(oneByOne.first.begin(), oneByOne.first.end(), 0u), 300) << c.what;
  }
  qd.clipEdgesHidden = false;
}

TEST(WholePixels, AreTheFloorOfXPlusAHalfAndSaturate) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    std::int32_t whole;
    std::int16_t pixel;
  } cases[] = {
      {0, 0, 0},
      {-0.0, 0, 0},
      {0.5, 1, 1},
      {-0.5, 0, 0},
      {0.49999999999999994, 1, 1},  // x + 0.5 rounds up to 1
      {-0.5000000000000001, -1, -1},
      {1.4999999, 1, 1},
      {-1.5, -1, -1},
      {-1.5000001, -2, -2},
      {-7.25, -7, -7},
      {32767.4, 32767, 32767},
      {32767.5, 32768, 32767},
      {-32768.5, -32768, -32768},
      {-32768.6, -32769, -32768},
      {2147483646.4, 2147483646, 32767},
      {2147483646.5, 2147483647, 32767},
      {-2147483647.5, -2147483647, -32768},
      {-2147483647.6, -2147483647 - 1, -32768},
      {-2147483648.4, -2147483647 - 1, -32768},
      {1e300, 2147483647, 32767},
      {-1e300, -2147483647 - 1, -32768},
      {inf, 2147483647, 32767},
      {-inf, -2147483647 - 1, -32768},
      {std::nan(""), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WholePixel32(c.x), c.whole) << c.x;
    EXPECT_EQ(WholePixel(c.x), c.pixel) << c.x;
  }
}

}  // namespace
}  // namespace context_test
