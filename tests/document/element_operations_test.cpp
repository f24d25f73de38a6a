// The base element operations of a point element: copies with extra data,
// explosion into lines (collected and stored), trimming and extending,
// attribute remapping and shifting, alignment, division points, ends and
// handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/layout.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document_test_support.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

// Calls the base operations of a 2D tool on small lines and paths whose results can be worked out
// by hand. Elements are handles to a record followed by its vertices, numbered from 1, and a tool
// operation may replace or clear the handle passed to it. An element made here belongs to the test
// until it is added to the store, so tests compare live handle counts or dispose of what they
// made. Several operations also read or write state outside the element, such as the option key,
// the last moved end, the layout's axis signs and its reference points.
class ElementOperationsTest : public DocumentTest {
 protected:
  // These globals outlive the test object. Without the reset, an option key left at 1 would make a
  // later test's trimming keep the cut-off piece.
  void TearDown() override {
    gOptionKeyAtMouseDown = 0;
    gLastMovedEnd[0] = gLastMovedEnd[1] = 0;
    DocumentTest::TearDown();
  }

  // An element of the tool's kind through the given (first, second) points.
  static tb::Handle MakePath(TTool& tool, const std::vector<std::pair<double, double>>& points) {
    const auto n = static_cast<std::int16_t>(points.size());
    // The handle is sized for the number of points, so that number has to be known before
    // allocation; a path cannot be extended in place by writing further vertices.
    tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(n));
    tool.InitElementStyle(h);
    ElementHeader(h)->pointCount = n;
    for (std::int16_t i = 1; i <= n; ++i) {
      // Vertices count from 1 and the vector from 0, hence the shift by one.
      ElementVertex(h, i)->first = points[i - 1].first;
      ElementVertex(h, i)->second = points[i - 1].second;
    }
    // Comes last because the bounds have to reflect the vertices just written. MakeLine is not
    // relied on for this: tests that need a line's bounds compute them themselves.
    tool.ComputeElementBounds(h);
    return h;
  }

  static std::pair<double, double> Vertex(tb::Handle h, std::int16_t i) {
    const double first = ElementVertex(h, i)->first;  // packed: read by value
    const double second = ElementVertex(h, i)->second;
    return {first, second};
  }
};

TEST_F(ElementOperationsTest, DuplicateAndDisposeKeepTheirOwnExtraData) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  // Counted before the source exists, so the final comparison covers the source, its extra data
  // and both copies.
  const std::int64_t live = tb::LiveHandleCount();
  tb::Handle source = MakeLine(tool, 1, 2, 3, 4);
  tb::Handle extra = tb::NewHandle(64);
  // Bytes 1 to 64 in order, so the last byte, at index 63, must read 64 in a full copy.
  for (int i = 0; i < 64; ++i) tb::Deref(extra)[i] = std::uint8_t(i + 1);
  ElementHeader(source)->extraData = extra.id;

  for (bool transfer : {false, true}) {
    // Duplicating works in place on the handle: it goes in naming the source and comes out naming
    // the copy. Passing the source variable itself would lose the only handle to it.
    tb::Handle copy = source;
    if (transfer) {
      tool.DuplicateElementForTransfer(&copy);
    } else {
      tool.DuplicateElement(&copy);
    }
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    // The record stores the block's id, not a handle, so a handle is built from it to look inside.
    // Had the copy kept the source's id, disposing of the copy would free the source's block too.
    const tb::Handle copyExtra(ElementHeader(copy)->extraData);
    ASSERT_TRUE(copyExtra);
    EXPECT_NE(copyExtra, extra) << "the copy owns its own block";
    EXPECT_EQ(tb::GetHandleSize(copyExtra), 64);
    EXPECT_EQ(tb::Deref(copyExtra)[63], 64);
    EXPECT_EQ(Vertex(copy, 2), (std::pair<double, double>{3, 4}));
    EXPECT_EQ(ElementHeader(source)->extraData, extra.id) << "the source is unchanged";
    tool.DisposeElement(&copy);
    EXPECT_FALSE(copy);
  }
  EXPECT_EQ(tb::Deref(extra)[0], 1) << "disposing a copy leaves the source's block";
  tool.DisposeElement(&source);
  EXPECT_FALSE(source);
  EXPECT_EQ(tb::LiveHandleCount(), live) << "record and extra data are both freed";
}

TEST_F(ElementOperationsTest, ExplodeCollectingAnswersLinePiecesThatAreInNoList) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  TTool& tool = doc_test::Tool2D(d);
  // Four points give three segments, so three pieces are expected.
  tb::Handle path = MakePath(tool, {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
  ElementHeader(path)->layer = 0;
  // The first and last values, line weight 3 and end head 4, are looked for on the pieces to show
  // that the pen is carried over.
  ElementHeader(path)->pen = PenRecord{3, 2, 0, 1, 4};
  ElementVertex(path, 2)->flag = 1;
  tb::Handle extra = tb::NewHandle(8);
  ElementHeader(path)->extraData = extra.id;
  // The count before exploding serves both halves of the test: collecting must leave it alone, and
  // storing must raise it by two.
  const std::int32_t stored = s.CurrentList()->elementCount;

  // The source is consumed and the caller's handle cleared. The returned array and the pieces
  // named in it are then the caller's to release.
  fw::TDynamicArray* pieces = tool.ExplodeCollecting(&path);
  EXPECT_FALSE(path) << "the source is gone";
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(s.capture, nullptr) << "the collection list is detached";
  EXPECT_EQ(s.CurrentList()->elementCount, stored) << "no piece entered the drawing";
  ASSERT_EQ(pieces->GetSize(), 3);
  const std::pair<double, double> ends[3][2] = {
      {{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, {{10, 5}, {0, 5}}};
  // The array counts from 1 while the table of expected ends counts from 0.
  for (fw::ArrayIndex i = 1; i <= 3; ++i) {
    tb::Handle piece;
    pieces->AtGet(i, &piece);
    ASSERT_TRUE(tool.IsValidElement(piece)) << i;
    const ElementRecord& e = *ElementHeader(piece);
    EXPECT_EQ(e.pointCount, 2);
    EXPECT_EQ(e.extraData, 0u) << "pieces own no extra data";
    EXPECT_EQ(e.pen.lineWeight, 3);
    EXPECT_EQ(e.pen.endHead, 4);
    EXPECT_EQ(e.layer, 0);
    EXPECT_EQ(Vertex(piece, 1), ends[i - 1][0]) << i;
    EXPECT_EQ(Vertex(piece, 2), ends[i - 1][1]) << i;
    EXPECT_EQ(e.selected, 1) << "added pieces are selected";
    // The tool is looked up from the piece itself, not assumed to be the one that exploded the
    // path. Disposal is needed here because no list holds the piece.
    ToolOfElement(piece)->DisposeElement(&piece);
  }
  // Releases the array only after the last piece has been read from it and disposed of.
  pieces->Free();

  // Without collection, the pieces go into the store's list.
  tb::Handle line3 = MakePath(tool, {{0, 0}, {1, 1}, {2, 0}});
  tool.ExplodeToLines(&line3);
  EXPECT_FALSE(line3);
  EXPECT_EQ(s.CurrentList()->elementCount, stored + 2);
}

TEST_F(ElementOperationsTest, MoveEndToPointTrimsAndExtendsTheChosenEnd) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  TTool& tool = doc_test::Tool2D(d);
  // Trimming depends on this flag, as the refusal further down shows, so it is switched on before
  // the table runs.
  tool.splittable = 1;
  using P = std::pair<double, double>;
  struct Case {
    const char* name;
    double pick[2], target[2];
    bool reverse;
    P first, last;  // the line after the move
    P moved;        // the end's old coordinates
  };
  // The line runs from (0, 0) to (10, 0). A target outside it extends the nearer end: 14 moves the
  // second end and records its old place, (10, 0). A target inside trims: with the pick at 8 and
  // the target at 4, the part from 4 to 10 stays and (0, 0) is recorded as moved. Reversing keeps
  // the other part, 0 to 4.
  const Case cases[] = {
      {"extend beyond the second end", {9, 0}, {14, 0}, false, {0, 0}, {14, 0}, {10, 0}},
      {"extend beyond the first end", {1, 0}, {-3, 0}, false, {-3, 0}, {10, 0}, {0, 0}},
      {"trim: the pick's side stays", {8, 0}, {4, 0}, false, {4, 0}, {10, 0}, {0, 0}},
      {"trim, picked on the other side", {2, 0}, {4, 0}, false, {0, 0}, {4, 0}, {10, 0}},
      {"trim reversed", {8, 0}, {4, 0}, true, {0, 0}, {4, 0}, {10, 0}},
  };
  for (const Case& c : cases) {
    tb::Handle line = MakeLine(tool, 0, 0, 10, 0);
    tool.ComputeElementBounds(line);
    EXPECT_TRUE(tool.MoveEndToPoint(&line, 1, c.pick, c.target, c.reverse)) << c.name;
    ASSERT_TRUE(line) << c.name;
    EXPECT_EQ(Vertex(line, 1), c.first) << c.name;
    EXPECT_EQ(Vertex(line, 2), c.last) << c.name;
    EXPECT_EQ((P{gLastMovedEnd[0], gLastMovedEnd[1]}), c.moved) << c.name;
    // The bounds have to follow the move. maxV is the largest first coordinate, so it becomes 14
    // after the first case and 4 after the reversed trim.
    EXPECT_DOUBLE_EQ(ElementHeader(line)->maxV,
                     c.last.first > c.first.first ? c.last.first : c.first.first);
    tool.DisposeElement(&line);
  }

  // A kind that cannot be split answers false and keeps the line.
  tool.splittable = 0;
  tb::Handle line = MakeLine(tool, 0, 0, 10, 0);
  const double pick[2] = {8, 0}, target[2] = {4, 0};
  // False here leaves the handle valid and the line unmoved, unlike the false answer for a line
  // trimmed away below. A caller has to look at the handle to tell the two apart.
  EXPECT_FALSE(tool.MoveEndToPoint(&line, 1, pick, target, false));
  EXPECT_EQ(Vertex(line, 1), (P{0, 0}));
  tool.DisposeElement(&line);
  tool.splittable = 1;

  // Trimmed below its precision scale, a stored line leaves the store and
  // the caller's handle is cleared; an unstored one is freed.
  const std::int64_t live = tb::LiveHandleCount();
  for (bool inStore : {true, false}) {
    tb::Handle shortLine = MakeLine(tool, 0, 0, 10, 0);
    tool.ComputeElementBounds(shortLine);
    // Stored, the line becomes the last slot of the current list, which is why slot count - 1 is
    // looked at afterwards.
    if (inStore) s.AddElement(shortLine, false, false, false);
    const std::int32_t count = s.CurrentList()->elementCount;
    // The second end onto the first: far below the scale (1e-8) of 10.
    const double pickNear[2] = {0, 0}, onFirst[2] = {1e-12, 0};
    EXPECT_FALSE(tool.MoveEndToPoint(&shortLine, 1, pickNear, onFirst, false)) << inStore;
    EXPECT_FALSE(shortLine) << inStore;
    tb::Handle slot;
    if (inStore) {
      // The slot is emptied but not taken out, so the indexes of other elements hold until the
      // list is compacted.
      s.CurrentList()->ObjectListGetAt(count - 1, &slot);
      EXPECT_FALSE(slot) << "the slot is emptied";
    }
  }
  // Removes the empty slot, so the counts in the next part start from held elements only.
  s.CurrentList()->ObjectListCompact();
  // No handle is left over from either pass, so the stored line was freed as well as the loose
  // one.
  EXPECT_EQ(tb::LiveHandleCount(), live);

  // With the option key, trimming keeps the cut-off piece as an element.
  gOptionKeyAtMouseDown = 1;
  tb::Handle kept = MakeLine(tool, 0, 0, 10, 0);
  tool.ComputeElementBounds(kept);
  const std::int32_t before = s.CurrentList()->elementCount;
  const double pickRight[2] = {8, 0}, cutAt[2] = {4, 0};
  // The cut at 4 leaves the picked part, 4 to 10, in the caller's line, and the part from 0 to 4
  // becomes a new element at the end of the current list.
  EXPECT_TRUE(tool.MoveEndToPoint(&kept, 1, pickRight, cutAt, false));
  ASSERT_EQ(s.CurrentList()->elementCount, before + 1);
  tb::Handle piece;
  s.CurrentList()->ObjectListGetAt(before, &piece);
  EXPECT_EQ(Vertex(piece, 1), (P{0, 0}));
  EXPECT_EQ(Vertex(piece, 2), (P{4, 0}));
  EXPECT_EQ(Vertex(kept, 1), (P{4, 0}));
  // Only the trimmed line is disposed of here: it was not added to the list, whereas the cut-off
  // piece was.
  tool.DisposeElement(&kept);
  // Extending makes no piece.
  tb::Handle extended = MakeLine(tool, 0, 0, 10, 0);
  tool.ComputeElementBounds(extended);
  const double beyond[2] = {12, 0};
  // The option key is still held, so the unchanged count shows that extending has nothing to keep.
  EXPECT_TRUE(tool.MoveEndToPoint(&extended, 1, pickRight, beyond, false));
  EXPECT_EQ(s.CurrentList()->elementCount, before + 1);
  tool.DisposeElement(&extended);
}

TEST_F(ElementOperationsTest, AttributeRemapShiftAndAbsoluteValues) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle h = MakeLine(tool, 0, 0, 1, 1);
  // Puts the record back to known values before each row, since a remap or shift writes to it. The
  // two heads differ, 3 and 5, so a row can match one without the other, and the two colours
  // differ for the same reason.
  auto reset = [&] {
    ElementRecord& e = *ElementHeader(h);
    e.pen = PenRecord{};
    e.pen.lineWeight = 2;
    e.pen.lineType = 4;
    e.pen.startHead = 3;
    e.pen.endHead = 5;
    e.fillPattern = 9;
    e.penColour = {1, 2, 3};
    e.fillColour = {7, 8, 9};
  };
  const tb::RGBColor pen{1, 2, 3}, fill{7, 8, 9};
  // The table number picks the attribute: 2 pen colour, 3 line weight, 4 line type, 5 both heads,
  // 6 fill colour, 7 fill pattern. The colour rows match by the colour passed in and not by
  // oldIndex, which is 0 there although the row with the pen's own colour answers true.
  struct Remap {
    std::int16_t table, oldIndex, newIndex;
    const tb::RGBColor* colour;
    bool used;
    std::int16_t weight, type, start, end, pattern;
  };
  const Remap remaps[] = {
      {3, 2, 0, nullptr, true, 2, 4, 3, 5, 9},    // a new index of 0 only asks
      {3, 2, 6, nullptr, true, 6, 4, 3, 5, 9},    // line weight
      {3, 1, 6, nullptr, false, 2, 4, 3, 5, 9},   // not used
      {4, 4, 1, nullptr, true, 2, 1, 3, 5, 9},    // line type
      {5, 5, 8, nullptr, true, 2, 4, 3, 8, 9},    // end head only
      {5, 3, 8, nullptr, true, 2, 4, 8, 5, 9},    // start head only
      {7, 9, 11, nullptr, true, 2, 4, 3, 5, 11},  // fill pattern
      {2, 0, 6, &pen, true, 2, 4, 3, 5, 9},       // pen colour: no replacement
      {2, 0, 6, &fill, false, 2, 4, 3, 5, 9},
      {6, 0, 6, &fill, true, 2, 4, 3, 5, 9},  // fill colour
      {8, 2, 6, nullptr, false, 2, 4, 3, 5, 9},
  };
  for (const Remap& r : remaps) {
    reset();
    // The answer says whether the element uses the old value, which is separate from whether
    // something was replaced: weight 2 with a new index of 0 answers true and stays 2.
    EXPECT_EQ(tool.RemapAttributeIndex(h, r.table, r.oldIndex, r.newIndex, r.colour), r.used)
        << r.table << "/" << r.oldIndex;
    const ElementRecord& e = *ElementHeader(h);
    EXPECT_EQ(e.pen.lineWeight, r.weight) << r.table;
    EXPECT_EQ(e.pen.lineType, r.type) << r.table;
    EXPECT_EQ(e.pen.startHead, r.start) << r.table;
    EXPECT_EQ(e.pen.endHead, r.end) << r.table;
    EXPECT_EQ(e.fillPattern, r.pattern) << r.table;
  }

  // Values above `upTo` belong to another range of the field and stay.
  struct Shift {
    std::int16_t table, removed, count, upTo;
    std::int16_t weight, type, start, end, pattern;
  };
  // The largest value the field can hold, so no index lies above the range.
  constexpr std::int16_t kAll = INT16_MAX;
  // A value above `removed` and not above `upTo` goes down by `count`: fill pattern 9 with removed
  // 2 and count 3 becomes 6. A value equal to `removed` stays, as line type 4 does in the third
  // row.
  const Shift shifts[] = {
      {5, 3, 1, kAll, 2, 4, 3, 4, 9},  // start head 3 stays, end head 5 becomes 4
      {3, 1, 1, kAll, 1, 4, 3, 5, 9},
      {4, 4, 2, kAll, 2, 4, 3, 5, 9},
      {7, 2, 3, kAll, 2, 4, 3, 5, 6},
      {7, 2, 3, 8, 2, 4, 3, 5, 9},     // the fill value 9 lies above the range
      {7, 2, 3, 9, 2, 4, 3, 5, 6},     // the top of the range is in it
      {5, 3, 1, 4, 2, 4, 3, 5, 9},     // end head 5 lies above the range
      {2, 0, 1, kAll, 2, 4, 3, 5, 9},  // colours: nothing
  };
  for (const Shift& c : shifts) {
    reset();
    tool.ShiftAttributeIndexes(h, c.table, c.removed, c.count, c.upTo);
    const ElementRecord& e = *ElementHeader(h);
    EXPECT_EQ(e.pen.lineWeight, c.weight) << c.table;
    EXPECT_EQ(e.pen.lineType, c.type) << c.table;
    EXPECT_EQ(e.pen.startHead, c.start) << c.table;
    EXPECT_EQ(e.pen.endHead, c.end) << c.table;
    EXPECT_EQ(e.fillPattern, c.pattern) << c.table;
  }

  ElementRecord& e = *ElementHeader(h);
  e.pen.lineWeight = -2;
  e.pen.lineType = -4;
  e.pen.startHead = -1;
  e.pen.endHead = 6;
  e.fillPattern = -300;
  // Negative values lose their sign and positive ones stay: -300 becomes 300, while the end head
  // remains 6.
  tool.MakeAttributeIndexesPositive(h);
  EXPECT_EQ(e.pen.lineWeight, 2);
  EXPECT_EQ(e.pen.lineType, 4);
  EXPECT_EQ(e.pen.startHead, 1);
  EXPECT_EQ(e.pen.endHead, 6);
  EXPECT_EQ(e.fillPattern, 300);
  tool.DisposeElement(&h);
}

TEST_F(ElementOperationsTest, AlignmentCodesFollowTheAxisSigns) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  // The vertical code acts on the first axis and the horizontal code on the second. This shows in
  // the last row, where the unknown vertical code 2 leaves the first minimum at 0 while the second
  // becomes 19.
  struct Case {
    std::int16_t firstSign, secondSign, vertical, horizontal;
    double minFirst, minSecond;  // the bounds' minimum afterwards
  };
  // Bounds (0, 0)-(4, 2), both elements together; the point is (10, 20).
  const Case cases[] = {
      {1, 1, 0, 0, 8, 19},    // centred
      {1, 1, 1, 1, 10, 20},   // minimum on the point
      {1, 1, -1, -1, 6, 18},  // maximum on the point
      {-1, 1, 1, 1, 6, 20},   // the first axis reversed: maximum first
      {1, -1, 1, 1, 10, 18},  // the second axis reversed
      {1, 1, 2, 0, 0, 19},    // an unknown code leaves its axis
  };
  const double point[2] = {10, 20};
  for (const Case& c : cases) {
    d.layout->firstAxisSign = c.firstSign;
    d.layout->secondAxisSign = c.secondSign;
    // Made anew for each case, since aligning moves them. The second line reaches the height of 2,
    // so the joint bounds are larger than those of the first line alone.
    std::vector<tb::Handle> elements{MakeLine(tool, 0, 0, 4, 1), MakeLine(tool, 1, 1, 2, 2)};
    for (tb::Handle h : elements) tool.ComputeElementBounds(h);
    tool.AlignToPoint(c.vertical, c.horizontal, point, elements);
    const ElementRecord& a = *ElementHeader(elements[0]);
    EXPECT_DOUBLE_EQ(a.minV, c.minFirst) << c.vertical << "," << c.horizontal;
    EXPECT_DOUBLE_EQ(a.minH, c.minSecond) << c.vertical << "," << c.horizontal;
    // The distance from the first line's minimum to the second's maximum was 2 before the move and
    // must stay 2; aligning the lines one by one would change it.
    EXPECT_DOUBLE_EQ(ElementHeader(elements[1])->maxH - a.minH, 2) << "moved together";
    EXPECT_EQ(a.selected, 0) << "selection restored";
    for (tb::Handle& h : elements) tool.DisposeElement(&h);
  }
}

TEST_F(ElementOperationsTest, DivisionPointsFollowTheCount) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  // Three vertices and two segments, so the expected number is 3 + 2 * count: 3, 5 and 7.
  tb::Handle path = MakePath(tool, {{0, 0}, {6, 0}, {6, 3}});
  struct Case {
    std::int16_t count;
    std::int32_t points;
  };
  // Count 0 still adds the vertices, but no interior point.
  const Case cases[] = {{0, 3}, {1, 5}, {2, 7}};
  for (const Case& c : cases) {
    doc_test::gPreferences.divisionCount = c.count;
    // Reference points add up over calls, so they are cleared before each count is checked.
    d.layout->LayOutClearReferencePoints();
    tool.AddDivisionPoints(path, tool);
    EXPECT_EQ(d.layout->referenceCount, c.points) << c.count;
    // The previous point ends on the path's last vertex, (6, 3), whatever the count. The arc part
    // below takes its radius from this same field.
    EXPECT_EQ(tool.previousDivisionPoint[0], 6);
    EXPECT_EQ(tool.previousDivisionPoint[1], 3);
  }
  doc_test::gPreferences.divisionCount = 2;
  d.layout->LayOutClearReferencePoints();
  tool.AddDivisionPoints(path, tool);
  // Index 2 is the third point, as the index counts from 0. Two interior points cut the segment of
  // length 6 into thirds, so the first lies at 2. Both ends of a segment come before its interior
  // points.
  const RealPair third = d.layout->ReferencePointAt(2);  // after (0,0), (6,0)
  EXPECT_DOUBLE_EQ(third.first, 2);
  EXPECT_DOUBLE_EQ(third.second, 0);

  // An arc: the centre, then n points at the radius of the previous point.
  d.layout->LayOutClearReferencePoints();
  const double start[2] = {5, 0};
  // Called to make (5, 0) the previous point, which fixes the arc's radius at 5 around the origin.
  tool.AddSegmentDivisionPoints(start, false);
  // Drops the point just added so that only the arc's are counted; the previous point survives
  // this.
  d.layout->LayOutClearReferencePoints();
  const double centre[2] = {0, 0};
  doc_test::gPreferences.divisionCount = 1;
  tool.AddArcDivisionPoints(centre, 180, 0);
  // One centre and one interior point. The centre is at index 0, so the point at half the sweep is
  // read from index 1.
  ASSERT_EQ(d.layout->referenceCount, 2);
  const RealPair mid = d.layout->ReferencePointAt(1);
  EXPECT_NEAR(std::hypot(mid.first, mid.second), 5, 1e-12);
  EXPECT_NEAR(mid.first, 0, 1e-12) << "half way from 0 to 180 degrees";
  EXPECT_EQ(tool.previousDivisionPoint[0], 0);
  tool.DisposeElement(&path);
}

TEST_F(ElementOperationsTest, EndsVerticesAndHandles) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle path = MakePath(tool, {{0, 0}, {3, 4}, {3, 10}});
  double first[2], last[2];
  tool.GetEndPoints(path, first, last);
  EXPECT_EQ(first[1], 0);
  EXPECT_EQ(last[1], 10);
  // The answer is 2 for a path of three points, whereas vertices are numbered from 1 to 3.
  EXPECT_EQ(tool.LastPointIndex(path), 2);

  // A value that no unit direction can have, so an unwanted write would be noticed.
  double dir[2] = {7, 7};
  const double outside[2] = {1, 1};
  tool.EndDirectionAt(path, outside, dir);
  EXPECT_EQ(dir[0], 7) << "unchanged for a point that is no end";
  // The direction points outwards, away from the neighbouring vertex: from (3, 4) to (0, 0) is
  // (-3, -4), divided by its length 5. At the other end, from (3, 4) to (3, 10), it is (0, 1).
  tool.EndDirectionAt(path, first, dir);
  EXPECT_DOUBLE_EQ(dir[0], -0.6);
  EXPECT_DOUBLE_EQ(dir[1], -0.8);
  tool.EndDirectionAt(path, last, dir);
  EXPECT_DOUBLE_EQ(dir[0], 0);
  EXPECT_DOUBLE_EQ(dir[1], 1);

  // The distance goes in as the limit and comes out as the one found. The probe lies 3 from both
  // (3, 4) and (3, 10), so 4.5 shrinks to 3, and the second call fails because a vertex has to be
  // strictly closer.
  double distance = 4.5, near[2] = {0, 0};
  const double probe[2] = {3, 7};
  EXPECT_TRUE(tool.NearestVertex(path, probe, &distance, near));
  EXPECT_DOUBLE_EQ(distance, 3);
  EXPECT_FALSE(tool.NearestVertex(path, probe, &distance, near)) << "none closer than 3";

  const double newPoint[2] = {-1, -1};
  // The vertex at (0, 0) moves to (-1, -1). The new minimum is checked without computing the
  // bounds here, so the operation has to do that itself.
  tool.ReplaceMatchingVertex(path, first, newPoint);
  const double minFirst = ElementHeader(path)->minV;
  EXPECT_EQ(minFirst, -1);

  double centre[2] = {5, 5};
  // The output is written even though the answer is false: both coordinates started at 5 and the
  // first is now 0. Callers must not expect their value to survive.
  EXPECT_FALSE(tool.GetCentre(path, tb::Point{}, centre));
  EXPECT_EQ(centre[0], 0);
  // Starts above zero, so that a count of 0 afterwards proves that the call wrote it.
  std::int16_t count = 9;
  PickRecord arc;
  ClearPickRecord(arc);
  // Entries 6 and 7 start as 10 and 20, so the zeros checked after the call come from the call.
  const double geometry[9] = {0, 0, 1, 0, 0, 1, 10, 20, 0};
  std::copy(geometry, geometry + 9, arc.geometry);
  IntersectionResult results[9];
  tool.IntersectWithEllipse(path, arc, results, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(arc.geometry[6], 0) << "the sweep is cleared";
  EXPECT_EQ(arc.geometry[7], 0);
  count = 9;
  tool.IntersectWithSegment(path, {0, 0}, {10, 10}, results, count);
  EXPECT_EQ(count, 0) << "the base kind has no intersectable geometry";
  EXPECT_EQ(tool.IntersectionClass(path), kIntersectNone);
  // The -1 start values make a measurement that was not written show up in the sum.
  double length = -1, area = -1, third = -1;
  tool.MeasureElement(path, true, length, true, area, third);
  EXPECT_EQ(length + area + third, 0.0);

  // Vertex handles: style 3, a flat bounds, or vertex edit mode.
  const std::int16_t style = tool.handleStyle;
  EXPECT_FALSE(tool.ShowsVertexHandles(path));
  d.toolHandler->vertexMode = 1;
  EXPECT_TRUE(tool.ShowsVertexHandles(path));
  d.toolHandler->vertexMode = 0;
  // Both vertices have first coordinate 0, so the bounds have no extent on that axis, which is
  // enough to show vertex handles without vertex mode.
  tb::Handle flat = MakeLine(tool, 0, 0, 0, 5);
  tool.ComputeElementBounds(flat);
  EXPECT_TRUE(tool.ShowsVertexHandles(flat));
  tool.handleStyle = 3;
  EXPECT_TRUE(tool.ShowsVertexHandles(path));
  tool.handleStyle = style;
  tool.DisposeElement(&flat);
  tool.DisposeElement(&path);
}

}  // namespace

namespace {

// Without clicked points a tool's reference point is the user origin on the
// plane being drawn on: in the plan its first two coordinates, in a side
// plane the coordinates that plane shows of it.
TEST_F(ElementOperationsTest, ReferencePointWithoutClicksIsTheOriginOnThePlane) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  // A precondition: with clicked points the reference point need not be the origin, and the values
  // below would not apply.
  ASSERT_EQ(tool.clickedCount, 0);
  d.layout->originPoint[0] = 10;
  d.layout->originPoint[1] = 20;
  d.layout->originPoint[2] = 30;
  struct Case {
    std::int16_t plane;
    double first, second;
  };
  // Plane kinds 3 and 4 show (depth, v, u) of a 3D point as (u, v).
  for (const Case& c : {Case{1, 10, 20}, Case{3, 30, 20}}) {
    d.layout->currentSpace = c.plane;
    // Both selectors have to fall back to the same origin when nothing has been clicked.
    for (std::int16_t which : {0, 1}) {
      ToolPoint p{};
      tool.GetReferencePoint(p, which);
      EXPECT_DOUBLE_EQ(p.v, c.first) << c.plane << " " << which;
      EXPECT_DOUBLE_EQ(p.h, c.second) << c.plane << " " << which;
    }
  }
  // Back to the plan, so the side plane does not outlast the loop.
  d.layout->currentSpace = 1;
}

}  // namespace
