// Picking: the apertures, the base hit and handle picks, rectangle marks,
// and the element store's hit test, topmost pick and rectangle selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "core/angle_helpers.h"
#include "core/layout.h"
#include "core/layout_links.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/pick_record.h"
#include "document_test_support.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

// The tests share ready-made point picks, and the shift state is the one global that they change.
class PickingTest : public DocumentTest {
 protected:
  // A shift state left on would make rectangle picks in a later test toggle instead of select,
  // also when a test stops early at an ASSERT.
  void TearDown() override {
    gLastEventShiftDown = false;
    DocumentTest::TearDown();
  }
  // Builds a point pick for the element pass; tests of handles change pass afterwards. The
  // distance and the rectangle are given the same reach: PointPick(10, 4) gets distance 1 and the
  // rectangle from (9, 3) to (11, 5). Segment hits are judged by the distance, corner picks by the
  // rectangle.
  static PickRecord PointPick(double first, double second, double distance = 1.0) {
    PickRecord r;
    ClearPickRecord(r);
    r.mode = kPickPoint;
    r.pass = kElementPass;
    r.pickPoint[0] = first;
    r.pickPoint[1] = second;
    r.pickDistance = distance;
    r.pickRect = RealRect{first - distance, second - distance, first + distance, second + distance};
    return r;
  }
};

// The apertures are fixed in pixels and so grow in drawing units with the pixel length. At 0.5 the
// distance is 4 * 0.5 = 2 and the rectangle reaches 1.5 to each side; at 2.0 they are 8 and 6.
TEST_F(PickingTest, AperturesFollowTheZoom) {
  TMainDocument& d = NewDocument();
  const double point[2] = {10, 20};
  for (double pixel : {0.5, 2.0}) {
    d.layout->pixelLengthSecond = pixel;
    PickRecord r;
    ClearPickRecord(r);
    r.hitIndex = 7;  // kept
    // This call sets the mode, the pass and the apertures but leaves an earlier hit index in
    // place, so a record that is used again has to be cleared first.
    InitPickApertures(r, *d.layout, point);
    EXPECT_DOUBLE_EQ(r.pickDistance, 4 * pixel);
    EXPECT_EQ(r.pickRect,
              (RealRect{10 - 3 * pixel, 20 - 3 * pixel, 10 + 3 * pixel, 20 + 3 * pixel}));
    EXPECT_EQ(r.mode, kPickPoint);
    EXPECT_EQ(r.pass, kElementPass);
    EXPECT_EQ(r.hitIndex, 7);
  }
}

// The distance is measured to the segment and not to the endless line through it: (11.5, 0) lies
// on that line but 1.5 past the end, outside the distance of 1. Segments are numbered from 1, so a
// hit on a two-point line gives index 1.
TEST_F(PickingTest, BaseHitTestFindsTheLastSegmentWithinTheDistance) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle line = MakeLine(tool, 0, 0, 10, 0);
  struct Case {
    double first, second;
    bool hit;
  };
  for (const Case& c :
       {Case{5, 0.5, true}, Case{5, -0.9, true}, Case{5, 1.5, false}, Case{11.5, 0, false}}) {
    PickRecord r = PointPick(c.first, c.second);
    // PickElement takes the handle by address, so it gets a copy, and line stays the handle that
    // the result is compared with.
    tb::Handle h = line;
    EXPECT_EQ(tool.PickElement(&h, r), c.hit) << c.first << "," << c.second;
    if (c.hit) {
      EXPECT_EQ(r.element, line.id);
      EXPECT_EQ(r.hitIndex, 1);
      EXPECT_EQ(r.hitGeometry, kHitSegment);
      EXPECT_DOUBLE_EQ(r.hitPoint[0], c.first);
    }
  }
  // A record going back over itself: both segments qualify, the second wins.
  tb::Handle back = tb::NewHandleClear(kElementRecordSize + 3 * kElementVertexSize);
  tool.InitElementStyle(back);
  ElementHeader(back)->pointCount = 3;
  // The handle starts zeroed, so only coordinates other than 0 are written. The path runs (0, 0),
  // (10, 0), (0, 0.2). The point (5, 0.1) is 0.1 away from the first segment and lies on the
  // second, both within the distance of 1.
  ElementVertex(back, 2)->first = 10;
  ElementVertex(back, 3)->second = 0.2;
  PickRecord r = PointPick(5, 0.1);
  EXPECT_TRUE(tool.HitTest(back, r));
  EXPECT_EQ(r.hitIndex, 2);
  tool.DisposeElement(&back);
  tool.DisposeElement(&line);
}

// The sign of hitIndex tells the two kinds of handle apart: a positive value is a vertex number, a
// negative one a corner of the bounds.
TEST_F(PickingTest, HandlePicksTakeMarkedVerticesOrBoundsCorners) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle line = MakeLine(tool, 0, 0, 10, 4);
  // Corner picks read the stored bounds, so these have to be computed after the vertices are set.
  tool.ComputeElementBounds(line);
  PickRecord r = PointPick(10, 4);
  r.pass = kHandlePass;
  tb::Handle h = line;
  EXPECT_FALSE(tool.PickElement(&h, r)) << "unselected elements show no handles";
  tool.SetSelected(line, 1);
  // The handle style belongs to the tool and not to the element, so a change affects other
  // elements of this kind. It is saved here and put back at the end.
  const std::int16_t style = tool.handleStyle;
  tool.handleStyle = 3;  // vertex handles
  ASSERT_TRUE(tool.PickElement(&h, r));
  EXPECT_EQ(r.hitIndex, 2);
  EXPECT_EQ(r.element, line.id);
  tool.handleStyle = 1;  // bounds corners
  // (0, 4) is corner 2 of the bounds from (0, 0) to (10, 4), hence -2. The third point receives
  // the opposite corner, (10, 0).
  PickRecord corner = PointPick(0, 4);
  corner.pass = kHandlePass;
  ASSERT_TRUE(tool.PickElement(&h, corner));
  EXPECT_EQ(corner.hitIndex, -2);
  EXPECT_DOUBLE_EQ(corner.thirdPoint[0], 10);
  EXPECT_DOUBLE_EQ(corner.thirdPoint[1], 0);
  tool.handleStyle = style;
  tool.DisposeElement(&line);
}

// Marks and selection go together: marking one vertex selects the line, and when Shift removes the
// last mark the line is deselected. The second call still answers true, so the answer does not
// tell whether the element ended up selected.
TEST_F(PickingTest, RectangleMarksVerticesAndShiftTogglesThem) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle line = MakeLine(tool, 0, 0, 10, 0);
  const RealRect aroundFirst{-1, -1, 1, 1};
  EXPECT_TRUE(tool.MarkVerticesInRect(line, aroundFirst));
  EXPECT_EQ(ElementVertex(line, 1)->flag, 1);
  EXPECT_EQ(ElementVertex(line, 2)->flag, 0);
  EXPECT_EQ(ElementHeader(line)->selected, 1);
  gLastEventShiftDown = true;
  EXPECT_TRUE(tool.MarkVerticesInRect(line, aroundFirst));
  EXPECT_EQ(ElementVertex(line, 1)->flag, 0);
  EXPECT_EQ(ElementHeader(line)->selected, 0);
  tool.DisposeElement(&line);
}

TEST_F(PickingTest, StoreHitTestAndTopmostPickWithOverlapsAndLayerStates) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  d.layout->pixelLengthSecond = 0.25;
  const tb::Point screen{100, 100};
  // The lines are placed around the world position of the screen point, so the test does not
  // depend on where the layout has its origin.
  const RealPair w = d.layout->LayOutScreenToWorldPoint(screen);
  TTool& tool = doc_test::Tool2D(d);
  // The two lines cross exactly at the point. Both are hit equally well, and only the drawing
  // order can decide between them.
  tb::Handle lower = MakeLine(tool, w.first - 5, w.second, w.first + 5, w.second);
  tb::Handle upper = MakeLine(tool, w.first, w.second - 5, w.first, w.second + 5);
  s.AddElement(lower, false, false, false);
  s.AddElement(upper, false, false, false);
  // CreateLayer stores the number of the new layer here. Both lines start on layer 0, which is
  // hidden further down to take the lower one away.
  std::int16_t layer = 0;
  ASSERT_TRUE(s.list2D->CreateLayer(&layer, false));

  PickRecord r;
  ClearPickRecord(r);
  EXPECT_EQ(s.HitTest(screen, r, true, true, false), upper) << "the element drawn last wins";
  // PickTopmost is given the record as HitTest left it. Its return value says whether something
  // was picked; the element itself is found in lastPicked.
  EXPECT_TRUE(s.PickTopmost(r));
  EXPECT_EQ(s.lastPicked, upper);

  // On a locked layer the upper line is still hit, but not picked.
  s.list2D->ObjectSetLayer(&upper, layer);
  s.list2D->LayerSetLocked(layer, true);
  ClearPickRecord(r);
  // The two calls treat a lock differently. HitTest still reports the upper line, while
  // PickTopmost passes over it and takes the unlocked line beneath.
  EXPECT_EQ(s.HitTest(screen, r, true, true, false), upper);
  EXPECT_TRUE(s.PickTopmost(r));
  EXPECT_EQ(s.lastPicked, lower);
  // On a hidden layer it is never hit.
  s.list2D->LayerSetLocked(layer, false);
  // The layer was unlocked again just before, so that hiding alone accounts for the change.
  s.list2D->LayerSetVisible(layer, false);
  ClearPickRecord(r);
  EXPECT_EQ(s.HitTest(screen, r, true, true, false), lower);
  // The 2D hit hides a 3D element under the point; without a 2D hit the
  // 3D list is searched only when asked.
  tb::Handle solid = MakeLine(doc_test::Tool3D(d), w.first - 1, w.second, w.first + 1, w.second);
  s.AddElement(solid, false, true, false);
  ClearPickRecord(r);
  EXPECT_EQ(s.HitTest(screen, r, true, true, false), lower);
  // The upper line is still on its hidden layer, so hiding layer 0 as well leaves no 2D hit. The
  // solid stays available because it belongs to the 3D list, which this 2D layer state does not
  // touch.
  s.list2D->LayerSetVisible(0, false);
  ClearPickRecord(r);
  // The fourth argument asks for the search of the 3D list. Without it there is no hit here,
  // although the solid lies under the point.
  EXPECT_FALSE(s.HitTest(screen, r, true, false, false));
  EXPECT_EQ(s.HitTest(screen, r, true, true, false), solid);
  EXPECT_EQ(r.in3DList, 1);
}

TEST_F(PickingTest, HitTestInALargeDrawingFollowsMovedElementsInDrawingOrder) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  d.layout->pixelLengthSecond = 0.25;
  const tb::Point screen{100, 100};
  const RealPair w = d.layout->LayOutScreenToWorldPoint(screen);
  TTool& tool = doc_test::Tool2D(d);
  // Enough elements far from the point for the list's index to make a grid.
  auto add = [&](double v1, double h1, double v2, double h2) {
    tb::Handle h = MakeLine(tool, v1, h1, v2, h2);
    s.AddElement(h, false, false, false);
    return h;
  };
  // Added first, so it takes slot 0 and is drawn below everything else. It starts far away and is
  // moved under the point later.
  const tb::Handle mover = add(w.first + 500, w.second + 500, w.first + 501, w.second + 501);
  for (int i = 0; i < 400; ++i) {
    // The remainder and the integer quotient by 20 lay the lines out in a 20 by 20 grid with a
    // step of 3. For i = 45 they are 5 and 2, which gives offsets 215 and 206. The nearest line is
    // 200 units away from the point in both directions.
    const double v = w.first + 200 + (i % 20) * 3, h = w.second + 200 + (i / 20) * 3;
    add(v, h, v + 1, h + 1);
  }
  const tb::Handle lower = add(w.first - 5, w.second, w.first + 5, w.second);
  const tb::Handle upper = add(w.first, w.second - 5, w.first, w.second + 5);
  // Slots count from 0 in drawing order. One mover, 400 lines of the grid and the two crossing
  // lines make 403 elements, so the upper line is in slot 402.
  const std::int32_t upperSlot = s.list2D->ElementCount() - 1;
  // Starts from a cleared record on every call and leaves the 3D list out, so a result depends on
  // the current positions in the 2D list alone.
  auto hit = [&] {
    PickRecord r;
    ClearPickRecord(r);
    return s.HitTest(screen, r, true, false, false);
  };
  ASSERT_EQ(hit(), upper);
  EXPECT_EQ(s.hitSlot, upperSlot);
  // Read after the first hit test, so that a build made for that search is already counted and any
  // later increase would come from the moves.
  const std::int64_t builds = s.list2D->Index().BuildCount();
  // Moves an element by its vertices; its kind computes the new bounds.
  auto moveTo = [&](tb::Handle h, double v1, double h1, double v2, double h2) {
    *ElementVertex(h, 1) = Point2DRecord{v1, h1, 0};
    *ElementVertex(h, 2) = Point2DRecord{v2, h2, 0};
    // Writing the vertices leaves the old bounds in the element. Without this step the searches
    // below would go by the place the element has left.
    tool.ComputeElementBounds(h);
  };
  // The first element drawn comes under the point: the last drawn still wins.
  moveTo(mover, w.first - 3, w.second - 3, w.first + 3, w.second + 3);
  // The mover now runs diagonally through the point, but from slot 0 it lies below the upper line.
  EXPECT_EQ(hit(), upper);
  // The two crossing lines leave the point: the moved one is hit.
  moveTo(lower, w.first + 100, w.second + 100, w.first + 101, w.second + 101);
  moveTo(upper, w.first + 100, w.second + 100, w.first + 101, w.second + 101);
  EXPECT_EQ(hit(), mover);
  // Finding the mover in slot 0 shows that moving an element does not change its place in the
  // drawing order.
  EXPECT_EQ(s.hitSlot, 0);
  // Elements moving alone do not rebuild the index.
  EXPECT_EQ(s.list2D->Index().BuildCount(), builds);
  // Nothing left under the point: no hit, no slot.
  moveTo(mover, w.first + 100, w.second + 100, w.first + 101, w.second + 101);
  EXPECT_FALSE(hit());
  // The slot is reset when nothing is hit, so it does not keep the 0 of the search before.
  EXPECT_EQ(s.hitSlot, -1);
}

TEST_F(PickingTest, DeselectAllClearsEverySelectionHoweverItWasMade) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  TLayerHandler& other = *d.Space(2);
  TTool& tool = doc_test::Tool2D(d);
  std::vector<tb::Handle> lines;
  // The hundred lines go into space 1 and one more goes into space 2. All are made by the same
  // tool, so a selection through the tool has to be kept apart by space.
  for (int i = 0; i < 100; ++i) {
    lines.push_back(MakeLine(tool, i, 0, i, 10));
    s.AddElement(lines.back(), false, false, false);
  }
  tb::Handle elsewhere = MakeLine(tool, 0, 0, 1, 1);
  other.AddElement(elsewhere, false, false, false);
  s.DeselectAll(false);  // a walk: from here on the store knows none is selected
  // Counts from the flags in the element headers, independently of what the store has noted about
  // selections.
  auto selectedCount = [&] {
    return std::count_if(lines.begin(), lines.end(),
                         [](tb::Handle h) { return ElementHeader(h)->selected != 0; });
  };
  // Each case starts with nothing selected, because the loop ends by clearing both spaces, so
  // count is the full number of selected lines. The order matters too: every selection follows a
  // DeselectAll, after which the store may take it that there is nothing to clear.
  const struct {
    const char* how;
    std::function<void()> select;
    long count;
  } cases[] = {
      {"by the kind", [&] { tool.SetSelected(lines[7], 1); }, 1},
      {"by the kind, then moved",
       [&] {
         // A move after the selection changes the element's bounds. DeselectAll must still find
         // both lines, the one that moved and the one that did not.
         tool.SetSelected(lines[3], 1);
         tool.SetSelected(lines[90], 1);
         ElementVertex(lines[90], 2)->first = 50;
         tool.ComputeElementBounds(lines[90]);
       },
       2},
      {"by a plain write of the flag", [&] { ElementHeader(lines[42])->selected = 1; }, 1},
      {"a write after a selection by the kind",
       [&] {
         tool.SetSelected(lines[5], 1);
         ElementHeader(lines[6])->selected = 1;
       },
       2},
      {"more than are noted one by one",
       [&] {
         for (tb::Handle h : lines) tool.SetSelected(h, 1);
       },
       100},
      {"by a rectangle", [&] { s.SelectAll(); }, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    c.select();
    ASSERT_EQ(selectedCount(), c.count);
    // Clearing the other space first must neither change these lines nor make the next DeselectAll
    // of this space believe that its work is done.
    other.DeselectAll(false);
    EXPECT_EQ(selectedCount(), c.count) << "another space's lists are not this one's";
    // Selected through the same tool right before this space is cleared, so a clearing that went
    // by the tool instead of by the space would wrongly take it along.
    tool.SetSelected(elsewhere, 1);
    s.DeselectAll(false);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(ElementHeader(elsewhere)->selected, 1) << "not in this space";
    other.DeselectAll(false);
    EXPECT_EQ(ElementHeader(elsewhere)->selected, 0);
  }
}

// The bounds must lie wholly inside the rectangle: the line to (2, 2) fits into 0 to 5, while the
// one reaching 20 starts inside but is not selected in any round.
TEST_F(PickingTest, SelectInRectSelectsEnclosedElementsAndTheModifierToggles) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle inside = MakeLine(tool, 1, 1, 2, 2);
  tb::Handle across = MakeLine(tool, 1, 1, 20, 2);
  s.AddElement(inside, false, false, false);
  s.AddElement(across, false, false, false);
  PickRecord r;
  ClearPickRecord(r);
  r.mode = kPickRect;
  r.pass = kElementPass;
  r.pickRect = RealRect{0, 0, 5, 5};
  // The rounds build on each other: the first selects, the second finds the element already
  // selected, and the third deselects it with Shift. The answer is false in the first round
  // although the selection changed, so it must not be read as "something was selected".
  for (bool shift : {false, false, true}) {
    gLastEventShiftDown = shift;
    const bool changed = s.SelectInRect(r, true);
    // Without the modifier an enclosed element ends selected; with it a
    // selected one is deselected, which is reported.
    EXPECT_EQ(ElementHeader(inside)->selected, shift ? 0 : 1);
    EXPECT_EQ(changed, shift);
    EXPECT_EQ(ElementHeader(across)->selected, 0);
  }
}

TEST_F(PickingTest, DepthLimitsKeepHidden3DElementsOutOfTheSelection) {
  // The 3D elements of these tests lie at depth 0; space 1 looks along z.
  struct Case {
    const char* label;
    bool limitOn;
    double bound1, bound2;
    bool selected;  // the enclosed 3D element
  };
  // The two bounds may come in either order, and a depth equal to a bound counts as inside. With 1
  // and -2 the range is -2 to 1 and holds depth 0; with -3 and -0.5 it does not.
  const Case cases[] = {
      {"limit off", false, 1, 4, true},
      {"depth 0 within the limits", true, -1, 1, true},
      {"depth 0 on a limit", true, 0, 4, true},
      {"limits given the other way round", true, 1, -2, true},
      {"limits in front", true, 1, 4, false},
      {"limits behind", true, -3, -0.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TMainDocument& d = NewDocument();
    TLayerHandler& s = *d.Space(1);
    s.viewBlock.depthLimitOn = c.limitOn ? 1 : 0;
    s.viewBlock.depthBounds[0] = c.bound1;
    s.viewBlock.depthBounds[1] = c.bound2;
    // The 2D line is the control: it must be selected in every case, so a solid left out is due to
    // the depth limits and not to the rectangle.
    tb::Handle flat = MakeLine(doc_test::Tool2D(d), 1, 1, 2, 2);
    tb::Handle solid = MakeLine(doc_test::Tool3D(d), 1, 1, 3, 3);
    doc_test::Tool3D(d).ComputeElementBounds(solid);
    s.AddElement(flat, false, false, false);
    s.AddElement(solid, false, true, false);
    // The limits have to hold in the handle pass as well as in the element pass, or a hidden solid
    // could still be selected by its vertices.
    for (std::int16_t pass : {kElementPass, kHandlePass}) {
      PickRecord r;
      ClearPickRecord(r);
      r.mode = kPickRect;
      r.pass = pass;
      r.pickRect = RealRect{0, 0, 5, 5};
      s.SelectInRect(r, false);
      EXPECT_EQ(ElementHeader(flat)->selected, 1) << pass;
      EXPECT_EQ(ElementHeader(solid)->selected, c.selected ? 1 : 0) << pass;
      // Clears the selection so that the second pass, and SelectAll after it, cannot succeed on
      // what an earlier step selected.
      s.DeselectAll(false);
    }
    // SelectAll takes no rectangle but obeys the same depth limits.
    s.SelectAll();
    EXPECT_EQ(ElementHeader(flat)->selected, 1);
    EXPECT_EQ(ElementHeader(solid)->selected, c.selected ? 1 : 0);
  }
}

}  // namespace

namespace {

// A unit direction whose angle (SegmentAngle from the origin) is `degrees`.
std::pair<double, double> DirectionAt(double degrees) {
  // Tries the full circle in steps of 0.001 degrees and asks SegmentAngle itself, so the test need
  // not know where that function has its zero or which way it turns. The tolerance of 0.0015 is
  // wider than a step, so a match is not skipped between two steps.
  for (int k = 0; k < 360000; ++k) {
    const double phi = k * std::numbers::pi / 180000.0;
    const RealPair d{std::cos(phi), std::sin(phi)};
    double a = SegmentAngle({0, 0}, d);
    if (std::abs(a - degrees) < 0.0015) return {d.first, d.second};
  }
  // Reached when no direction matches; the caller's point would then fall on the centre of the
  // circle.
  return {0, 0};
}

TEST(PickCurveHelpersTest, ArcAngleOfPointWrapsAcross360) {
  // A circle of radius 3 about (1, 2): axes (0, 3) and (3, 0) map points
  // onto themselves.
  struct Case {
    double start, end, at;
    bool inside;
    double angle;
  };
  // The angle is given in the turn that begins at the start angle: 5 lies below 350 and becomes
  // 365, inside 350 to 370, while 180 becomes 540 and is outside. Equal start and end angles stand
  // for the whole circle, so 10 is inside 200 to 200 and reads 370.
  const Case cases[] = {
      {350, 370, 5, true, 365},   {350, 370, 355, true, 355}, {350, 370, 180, false, 540},
      {350, 370, 11, false, 371}, {10, 90, 45, true, 45},     {10, 90, 5, false, 365},
      {0, 0, 123, true, 123},     {200, 200, 10, true, 370},  // a whole circle holds all
  };
  for (const Case& c : cases) {
    const auto d = DirectionAt(c.at);
    // Centre first, then the two axes, then the start and end angles.
    const double geometry[9] = {1, 2, 0, 3, 3, 0, c.start, c.end, 0};
    const double point[2] = {1 + 3 * d.first, 2 + 3 * d.second};
    double angle = -1;
    EXPECT_EQ(ArcAngleOfPoint(point, geometry, &angle), c.inside)
        << c.start << "-" << c.end << " at " << c.at;
    // The angle is checked for points outside the arc too, so it must be written even when the
    // answer is false. The tolerance leaves room for the 0.0015 degrees of DirectionAt.
    EXPECT_NEAR(angle, c.angle, 0.01) << c.start << "-" << c.end << " at " << c.at;
    // The angle output is optional, and a null pointer must not change the answer.
    EXPECT_EQ(ArcAngleOfPoint(point, geometry, nullptr), c.inside);
  }
}

TEST(PickCurveHelpersTest, ArcFrameTurnsTheEllipseIntoACircle) {
  const double centre[2] = {5, -1};
  const double a[2] = {0, 2}, b[2] = {4, 0};  // half axes 2 and 4
  for (double t : {0.0, 0.7, 2.0, 4.0}) {
    // The point lies on the ellipse, between 2 and 4 away from the centre depending on t. In the
    // arc frame its distance must be 4, the longer half axis, for every t. The function changes p
    // in place.
    double p[2] = {centre[0] + 4 * std::cos(t), centre[1] + 2 * std::sin(t)};
    PointToArcFrame(centre, a, b, p);
    EXPECT_NEAR(std::hypot(p[0] - centre[0], p[1] - centre[1]), 4, 1e-12) << t;
  }
  // An axis of length 0 gives no direction to build a frame from, so the point has to stay where
  // it was.
  const double degenerate[2] = {0, 0};
  double p[2] = {7, 8};
  PointToArcFrame(centre, degenerate, b, p);
  EXPECT_EQ(p[0], 7) << "no frame without an axis";
}

TEST(PickCurveHelpersTest, QuadraticParameterOfPointWithinTheCurve) {
  // Start, control and end point of the curve, which works out as (10t, 20t(1 - t)). For t = 0.25
  // that is (2.5, 3.75) and for t = 0.5 it is (5, 5), as in the table.
  const double geometry[9] = {0, 0, 5, 10, 10, 0, 0, 0, 0};
  struct Case {
    double first, second;
    bool inside;
    double t;
  };
  const Case cases[] = {{5, 5, true, 0.5},
                        {0, 0, true, 0},
                        {10, 0, true, 1},
                        {2.5, 3.75, true, 0.25},
                        {-10, -30, false, -1}};
  for (const Case& c : cases) {
    const double point[2] = {c.first, c.second};
    // 99 fails both checks below, so the parameter must be written for a point outside the curve
    // as well. There just its sign is compared, not the -1 of the table.
    double t = 99;
    EXPECT_EQ(QuadraticParameterOfPoint(point, geometry, &t), c.inside) << c.first;
    if (c.inside) {
      EXPECT_NEAR(t, c.t, 1e-9) << c.first;
    } else {
      EXPECT_LT(t, 0) << c.first;
    }
  }
}

}  // namespace

TEST_F(PickingTest, BoundsCornerPickTakesTheLastCornerAndNeedsASelection) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle line = MakeLine(tool, 0, 0, 10, 4);
  tool.ComputeElementBounds(line);
  struct Case {
    double first, second, distance;
    std::int16_t corner;
    double hit[2], opposite[2];
  };
  const Case cases[] = {
      {0, 0, 1, -1, {0, 0}, {10, 4}},  {0, 4, 1, -2, {0, 4}, {10, 0}},
      {10, 4, 1, -3, {10, 4}, {0, 0}}, {10, 0, 1, -4, {10, 0}, {0, 4}},
      {5, 2, 20, -4, {10, 0}, {0, 4}},  // every corner inside: the last wins
  };
  // This point lies exactly on corner 1, so the missing selection is the sole reason for the
  // refusal.
  PickRecord unselected = PointPick(0, 0);
  unselected.hitIndex = 77;
  EXPECT_FALSE(PickBoundsCorner(line, unselected));
  EXPECT_EQ(unselected.hitIndex, 77) << "nothing changes for an unselected element";
  tool.SetSelected(line, 1);
  for (const Case& c : cases) {
    PickRecord r = PointPick(c.first, c.second, c.distance);
    ASSERT_TRUE(PickBoundsCorner(line, r)) << c.corner;
    EXPECT_EQ(r.hitIndex, c.corner);
    EXPECT_EQ(r.hitPoint[0], c.hit[0]) << c.corner;
    EXPECT_EQ(r.hitPoint[1], c.hit[1]) << c.corner;
    EXPECT_EQ(r.thirdPoint[0], c.opposite[0]) << c.corner;
    EXPECT_EQ(r.thirdPoint[1], c.opposite[1]) << c.corner;
    EXPECT_EQ(r.element, line.id);
  }
  // The centre of the bounds with a reach of 1 is away from every corner. The same point with a
  // reach of 20 was a hit in the table.
  PickRecord miss = PointPick(5, 2, 1);
  EXPECT_FALSE(PickBoundsCorner(line, miss));
  tool.DisposeElement(&line);
}

// A group is picked by the corners of its united bounds, not by the vertices of its members.
TEST_F(PickingTest, SelectedGroupIsPickedAtItsBoundsCorners) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  TTool& groupTool = *d.toolHandler->ToolOfKind(0);
  tb::Handle group = d.toolHandler->NewGroupElement(2);
  SetGroupType(group, kGroupOf2D);
  SetGroupMember(group, 1, MakeLine(tool, 0, 0, 2, 2));
  SetGroupMember(group, 2, MakeLine(tool, 5, 1, 6, 8));
  // For a group this count is the number of members, and it has to be in place before the bounds
  // are united.
  ElementHeader(group)->pointCount = 2;
  // Members come with their bounds; the group unites them.
  for (std::int32_t i = 1; i <= 2; ++i) tool.ComputeElementBounds(GroupMember(group, i));
  // (0, 0) to (2, 2) united with (5, 1) to (6, 8) gives (0, 0) to (6, 8). The pick at (6, 8)
  // therefore meets corner 3, with (0, 0) opposite.
  groupTool.ComputeElementBounds(group);
  PickRecord r = PointPick(6, 8);
  r.pass = kHandlePass;
  tb::Handle h = group;
  EXPECT_FALSE(groupTool.PickElement(&h, r)) << "not selected";
  groupTool.SetSelected(group, 1);
  ASSERT_TRUE(groupTool.PickElement(&h, r));
  EXPECT_EQ(r.hitIndex, -3);
  EXPECT_EQ(r.element, group.id);
  EXPECT_EQ(r.thirdPoint[0], 0);
  groupTool.DisposeElement(&group);
}

TEST_F(PickingTest, BoundsCornerPickTable) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  // Bounds from (0, 0) to (10, 4): corners 1 (0, 0), 2 (0, 4), 3 (10, 4),
  // 4 (10, 0).
  tb::Handle h = MakeLine(tool, 0, 0, 10, 4);
  tool.ComputeElementBounds(h);
  // Written straight into the header, which is enough for PickBoundsCorner: it goes by the flag
  // and does not need SetSelected.
  ElementHeader(h)->selected = 1;
  struct Case {
    const char* what;
    RealRect rect;
    std::int16_t hitIndex;
    double hit[2], opposite[2];
  };
  const Case cases[] = {
      {"corner 1", {-1, -1, 1, 1}, -1, {0, 0}, {10, 4}},
      {"corner 2", {-1, 3, 1, 5}, -2, {0, 4}, {10, 0}},
      {"corner 3", {9, 3, 11, 5}, -3, {10, 4}, {0, 0}},
      {"corner 4", {9, -1, 11, 1}, -4, {10, 0}, {0, 4}},
      {"edges inclusive", {10, 4, 12, 6}, -3, {10, 4}, {0, 0}},
      {"corners 1 and 2: the last wins", {-1, -1, 1, 5}, -2, {0, 4}, {10, 0}},
      {"all four: corner 4", {-1, -1, 11, 5}, -4, {10, 0}, {0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PickRecord r;
    ClearPickRecord(r);
    // Nothing but the rectangle is filled in after clearing, so the corner pick must not depend on
    // the mode, the pass or the pick distance.
    r.pickRect = c.rect;
    ASSERT_TRUE(PickBoundsCorner(h, r));
    EXPECT_EQ(r.hitIndex, c.hitIndex);
    EXPECT_EQ(r.hitPoint[0], c.hit[0]);
    EXPECT_EQ(r.hitPoint[1], c.hit[1]);
    EXPECT_EQ(r.thirdPoint[0], c.opposite[0]);
    EXPECT_EQ(r.thirdPoint[1], c.opposite[1]);
    EXPECT_EQ(r.element, h.id);
  }
  // No corner in the rectangle, or an element not selected: nothing is
  // picked and the record keeps what it held.
  for (bool selected : {true, false}) {
    ElementHeader(h)->selected = selected ? 1 : 0;
    PickRecord r;
    ClearPickRecord(r);
    // Each round breaks one condition. The selected element gets a rectangle between its corners,
    // the unselected one a rectangle that holds all four.
    r.pickRect = selected ? RealRect{4, 1, 6, 3} : RealRect{-1, -1, 11, 5};
    r.hitIndex = 7;
    r.element = 99;
    EXPECT_FALSE(PickBoundsCorner(h, r));
    EXPECT_EQ(r.hitIndex, 7);
    EXPECT_EQ(r.element, 99u);
  }
  tool.DisposeElement(&h);
}

// What a rectangle does depends on pass and mode together: it selects whole elements, replaces or
// toggles vertex marks, or adds marks. The steps share one path, so the marks left by one are the
// start of the next.
TEST_F(PickingTest, RectanglePickModesThroughThePickTable) {
  TMainDocument& d = NewDocument();
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle path = tb::NewHandleClear(tool.ElementHandleSize(3));
  tool.InitElementStyle(path);
  ElementHeader(path)->pointCount = 3;
  const double xs[3][2] = {{0, 0}, {1, 0}, {2, 0}};
  for (int i = 0; i < 3; ++i) {
    // Vertices are numbered from 1, hence i + 1.
    ElementVertex(path, i + 1)->first = xs[i][0];
    ElementVertex(path, i + 1)->second = xs[i][1];
  }
  tool.ComputeElementBounds(path);
  auto rectPick = [](std::int16_t pass, std::int16_t mode, RealRect rect) {
    PickRecord r;
    ClearPickRecord(r);
    r.pass = pass;
    r.mode = mode;
    r.pickRect = rect;
    return r;
  };
  auto marks = [&] {
    return std::vector<int>{ElementVertex(path, 1)->flag, ElementVertex(path, 2)->flag,
                            ElementVertex(path, 3)->flag};
  };
  const RealRect all{-1, -1, 3, 1};
  tb::Handle h = path;

  // Element pass: a rectangle holding the bounds selects; a second time the
  // element stays selected but does not count as newly picked.
  PickRecord r = rectPick(kElementPass, kPickRect, all);
  EXPECT_TRUE(tool.PickElement(&h, r));
  EXPECT_EQ(ElementHeader(path)->selected, 1);
  EXPECT_FALSE(tool.PickElement(&h, r));
  EXPECT_EQ(ElementHeader(path)->selected, 1);
  // The rectangle ends at 1.5 while the bounds reach 2. The element is deselected before the pick,
  // so that the refusal cannot come from its being selected already.
  PickRecord part = rectPick(kElementPass, kPickRect, RealRect{-1, -1, 1.5, 1});
  tool.SetSelected(path, 0);
  EXPECT_FALSE(tool.PickElement(&h, part)) << "bounds not inside";

  // Handle pass: marks follow the rectangle; with Shift, vertices inside
  // toggle (two marked become unmarked, the unmarked one marked).
  tool.SetSelected(path, 0);
  // The path starts with marks 1, 1, 0. Toggling all three gives 0, 0, 1, and the element stays
  // selected because one mark is left.
  ElementVertex(path, 1)->flag = 1;
  ElementVertex(path, 2)->flag = 1;
  gLastEventShiftDown = true;
  PickRecord marking = rectPick(kHandlePass, kPickRect, all);
  EXPECT_TRUE(tool.PickElement(&h, marking));
  EXPECT_EQ(marks(), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(ElementHeader(path)->selected, 1);
  gLastEventShiftDown = false;
  // Without Shift the rectangle replaces the marks: vertex 1 inside it is marked, and vertex 3
  // outside loses the mark it had.
  PickRecord first = rectPick(kHandlePass, kPickRect, RealRect{-0.5, -1, 0.5, 1});
  EXPECT_TRUE(tool.PickElement(&h, first));
  EXPECT_EQ(marks(), (std::vector<int>{1, 0, 0}));

  // Vertex mode adds marks and answers whether any was added.
  PickRecord adding = rectPick(3, kPickVertices, RealRect{0.5, -1, 1.5, 1});
  EXPECT_TRUE(tool.PickElement(&h, adding));
  EXPECT_EQ(marks(), (std::vector<int>{1, 1, 0}));
  EXPECT_FALSE(tool.PickElement(&h, adding)) << "nothing new";

  // A mode without a rectangle action answers false, even with a rectangle that holds the whole
  // path.
  PickRecord other = rectPick(3, 3, all);
  EXPECT_FALSE(tool.PickElement(&h, other));
  tool.DisposeElement(&path);
}
