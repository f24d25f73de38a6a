// The mouse: clicks place the caret, drags select, double clicks select words,
// shift-clicks extend.
#include "te_test_support.h"

namespace tb {
namespace {

using testing::TEBench;
using TEMouse = TEBench;

// The local point in the middle of the character at offset (its line's
// middle height).
Point Middle(TEHandle h, int offset) {
  Point a = TEGetPoint(static_cast<std::int16_t>(offset), h);
  Point b = TEGetPoint(static_cast<std::int16_t>(offset + 1), h);
  std::int16_t lh = 0;
  TEGetStyle(static_cast<std::int16_t>(offset), nullptr, &lh, nullptr, h);
  return Point{static_cast<std::int16_t>(a.v - lh / 2), static_cast<std::int16_t>((a.h + b.h) / 2)};
}
// The point just left of the character at offset.
Point Before(TEHandle h, int offset) {
  Point p = Middle(h, offset);
  p.h = static_cast<std::int16_t>(TEGetPoint(static_cast<std::int16_t>(offset), h).h + 1);
  return p;
}

TEST_F(TEMouse, PointsAndOffsetsAgree) {
  TEHandle h = Make(false);
  Set(h, "The quick brown fox\rjumps over");
  for (int o : {0, 1, 5, 18, 20, 25, 30}) {
    SCOPED_TRACE(o);
    EXPECT_EQ(TEGetOffset(Before(h, o), h), o);
  }
  // Right of a line's end: before its Return; below the text: the end.
  EXPECT_EQ(TEGetOffset(Point{20, 400}, h), 19);
  EXPECT_EQ(TEGetOffset(Point{300, 400}, h), 30);
  EXPECT_EQ(TEGetOffset(Point{-50, -50}, h), 0);
}

TEST_F(TEMouse, ClickPlacesTheCaretAndDragSelects) {
  TEHandle h = Make(false);
  TEActivate(h);
  Set(h, "Select some words here");
  const Point a = Before(h, 7), b = Before(h, 17);

  host_->Click(a.h, a.v);
  ClickFromQueue(h);
  EXPECT_EQ(Sel(h), std::make_pair(7, 7));

  // Dragging from a to b, and back the other way.
  host_->AdvanceTicks(100);
  host_->Drag(a.h, a.v, b.h, b.v);
  ClickFromQueue(h);
  EXPECT_EQ(Sel(h), std::make_pair(7, 17));
  host_->AdvanceTicks(100);
  host_->Drag(b.h, b.v, a.h, a.v);
  ClickFromQueue(h);
  EXPECT_EQ(Sel(h), std::make_pair(7, 17));

  // Shift-click extends from the far end.
  host_->AdvanceTicks(100);
  const Point c = Before(h, 2);
  host_->Click(c.h, c.v, host::kModShift);
  ClickFromQueue(h);
  EXPECT_EQ(Sel(h), std::make_pair(2, 17));
}

TEST_F(TEMouse, DoubleClickSelectsAWordAndDragExtendsByWords) {
  TEHandle h = Make(false);
  TEActivate(h);
  Set(h, "alpha beta, gamma delta");
  const Point inBeta = Middle(h, 7);

  host_->AdvanceTicks(100);
  host_->Click(inBeta.h, inBeta.v);
  ClickFromQueue(h);
  host_->AdvanceTicks(5);  // within the double-click time
  host_->Click(inBeta.h, inBeta.v, 0, 2);
  ClickFromQueue(h);
  EXPECT_EQ(Sel(h), std::make_pair(6, 10));  // "beta" without the comma

  // A slow second click is a new single click.
  host_->AdvanceTicks(GetDblTime() + 1);
  host_->Click(inBeta.h, inBeta.v);
  ClickFromQueue(h);
  EXPECT_EQ(Sel(h).first, Sel(h).second);

  // Double click, then drag into "delta": whole words.
  host_->AdvanceTicks(5);
  host_->Click(inBeta.h, inBeta.v);
  ClickFromQueue(h);
  const Point inDelta = Middle(h, 19);
  host_->Drag(inBeta.h, inBeta.v, inDelta.h, inDelta.v);
  ClickFromQueue(h);
  EXPECT_EQ(Sel(h), std::make_pair(6, 23));
}

TEST_F(TEMouse, DraggingBelowTheViewScrollsWithAutomaticScrolling) {
  Rect view{10, 10, 60, 210};
  TEHandle h = TENew(&view, &view);
  records_.push_back(h);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "row\r";
  Set(h, text);
  TEAutoView(true, h);
  const Point a = Before(h, 0);
  host_->AdvanceTicks(100);
  host_->Drag(a.h, a.v, a.h, 120, 0, 10);
  ClickFromQueue(h);
  EXPECT_LT(TERecOf(h)->destRect.top, 10);  // scrolled up
  EXPECT_GT(Sel(h).second, 12);             // past the three rows first shown
  EXPECT_EQ(Sel(h).first, 0);
}

TEST_F(TEMouse, TheClickLoopRunsWhileTrackingAndCanStopIt) {
  static int calls;
  calls = 0;
  TEHandle h = Make(false);
  Set(h, "Some text to drag over");
  TESetClickLoop([](TEHandle) { return ++calls < 2; }, h);
  const Point a = Before(h, 0), b = Before(h, 20);
  host_->AdvanceTicks(100);
  host_->Drag(a.h, a.v, b.h, b.v, 0, 8);
  ClickFromQueue(h);
  EXPECT_EQ(calls, 2);
  EXPECT_LT(Sel(h).second, 20);  // stopped before the drag reached its end
}

}  // namespace
}  // namespace tb
