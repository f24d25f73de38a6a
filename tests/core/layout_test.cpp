/*
 * Exercises a layout from set-up to storage: taking preferences in, mapping plane metres to pixels
 * through an attached view, choosing zoom, grid and display decimals, and writing and reading the
 * stored block. Preferences travel from a global record through a callback into InitForDocument,
 * so a test changes the record before it builds its layout. Fake views supply sizes and a
 * reference point, and record the redraws, scroll positions and resizes the layout asks for.
 * Storage tests push the layout through in-memory streams and compare whole byte strings, which
 * shows both that values survive and that a refused block changes nothing. The preferences
 * callback, view transform, reading flags and export switch are process-wide, so the fixture
 * resets them around each test.
 */
#include "core/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/reading_flags.h"
#include "core/view_transform.h"
#include "layout_stream_helpers.h"
#include "platform/failures/failures.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"

namespace {

using layout_test::Bytes;
using layout_test::ReadFromBytes;
using layout_test::ReverseRun;
using layout_test::WriteToBytes;

// 72 pixels to an inch of 0.02540005 m, the inch used throughout these tests: 72 / 0.02540005. At
// view scale 100 a metre is therefore 28.346 pixels and a pixel 0.03528 m.
constexpr double kPixelsPerMetre = 2834.640089291163;

// A drawing view of a fixed size whose reference point the tests place.
class FakeView : public TLayOutView {
 public:
  // Points are (v, h), rows before columns: 400 rows by 600 columns, so the middle of the view is
  // (200, 300).
  tb::Point size{400, 600};
  Coord3 reference;
  tb::Point port{0, 0};
  // Counts up and is not reset by the view, so later expectations in a test include the earlier
  // redraws.
  int redraws = 0;

  tb::Point ViewSize() const override { return size; }
  Coord3 ReferencePoint() const override { return reference; }
  // Stores the point as given, so whatever the layout writes here is what its next coordinate
  // conversion reads back.
  void SetReferencePoint(const Coord3& p) override { reference = p; }
  tb::Point PortOrigin() const override { return port; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return size; }
  bool IsShownOnScreen() const override { return false; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  // The order is top, left, bottom, right, which puts v in the third place and h in the fourth.
  tb::Rect ViewBoundsInWindow() const override { return {0, 0, size.v, size.h}; }
  void FocusView() override {}
  void RestoreFocus() override {}
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override { ++redraws; }
};

// A drawing view in a smaller frame with a scroller, recording what the
// layout asks of it.
class ScrollingView : public FakeView {
 public:
  bool shown = true;
  int sizeRules = 0;
  tb::Rect extent;
  tb::Point frameSize, maxima;
  // Both start at -1, which is not among the expected positions, so a bar the layout forgot to set
  // shows up.
  std::int32_t vertical = -1, horizontal = -1;
  // Goes up on FocusView and down on RestoreFocus. Zero after a call means that every focus was
  // given back.
  int focus = 0;

  bool HasSuperView() const override { return true; }
  // The frame is smaller than the inherited 400 by 600 view, so fitting has to work out an extent
  // that differs from the view's own bounds.
  tb::Point SuperViewSize() const override { return {300, 500}; }
  bool IsShownOnScreen() const override { return shown; }
  void ApplySizeRules() override { ++sizeRules; }
  void FocusView() override { ++focus; }
  void RestoreFocus() override { --focus; }
  bool HasScroller() const override { return true; }
  tb::Point ScrollerSize() const override { return {16, 16}; }
  void ResizeExtent(const tb::Rect& e, tb::Point frame, tb::Point barMaxima) override {
    extent = e;
    frameSize = frame;
    maxima = barMaxima;
  }
  void SetVerticalScroll(std::int32_t value, bool) override { vertical = value; }
  void SetHorizontalScroll(std::int32_t value, bool) override { horizontal = value; }
};

// Global because the preferences callback is a plain function pointer and has no object to carry
// state. The callback returns a copy of the current record, so a change made here counts from the
// next time the layout asks.
LayOutPreferences gTestPreferences;
LayOutPreferences TestPreferences() { return gTestPreferences; }

// Every test starts from the built-in preferences, no view transform, no
// reading flags, and leaves the process-wide state as it found it.
class LayOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTestPreferences = LayOutPreferences{};
    // Setting a callback hands back the one before it, which TearDown needs to put the process
    // back as it was.
    previousProc_ = SetLayOutPreferencesProc(&TestPreferences);
    CurrentViewTransform = ViewTransformRecord{};
    ClearReadingFlags();
  }
  void TearDown() override {
    SetLayOutPreferencesProc(previousProc_);
    CurrentViewTransform = ViewTransformRecord{};
    ClearReadingFlags();
    // SetUp leaves this switch alone, so it has to be cleared here: a test that turned it on would
    // otherwise shift the screen origin in the tests that run after it.
    gExportDrawing = false;
  }

  // A layout set up for a document under the given default unit system.
  static std::unique_ptr<TLayOut> SetUpLayOut(std::int32_t unitSystem) {
    // Must come before InitForDocument, which takes the unit system from the preferences. Only
    // this one field is changed, so other preferences the test has set beforehand still reach the
    // layout.
    gTestPreferences.unitSystem = unitSystem;
    auto layout = std::make_unique<TLayOut>();
    layout->InitForDocument(nullptr);
    return layout;
  }

  LayOutPreferencesProc previousProc_ = nullptr;
};

// ---- Set-up ---------------------------------------------------------------

TEST_F(LayOutTest, SetUpFollowsTheDefaultUnitSystem) {
  struct Case {
    std::int32_t unitSystem;
    std::int16_t precision;
    double viewScale;
    // In the rows below the kind goes with the default scale: 3 with 100, and 1 with 48.
    std::int16_t scaleKind;
    // The one precision preference lands in different fields by unit system. System 4 with
    // precision 4 gets four decimals and keeps fraction precision 6, while system 5 with the same
    // preference gets fraction precision 4 and keeps two decimals.
    std::int16_t preferredDecimals;
    std::int32_t fractionPrecision;
    // Spacing of the second preset, in metres whatever the unit system: 0.3048006 is twelve inches
    // of 0.02540005.
    double gridSpacing2;
  };
  const Case cases[] = {
      {1, 3, 100.0, 3, 3, 6, 0.2},       // metric: decimals from the preferences
      {3, 1, 100.0, 3, 1, 6, 0.2},       // millimetres are metric too
      {4, 4, 48.0, 1, 4, 6, 0.3048006},  // feet and decimal inches: not imperial
      {5, 4, 48.0, 1, 2, 4, 0.3048006},  // fractions: precision from the preferences
      {7, 5, 48.0, 1, 2, 5, 0.3048006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unitSystem);
    gTestPreferences.precision = c.precision;
    auto layout = SetUpLayOut(c.unitSystem);
    EXPECT_EQ(layout->unitSystem, c.unitSystem);
    EXPECT_EQ(layout->viewScale, c.viewScale);
    EXPECT_EQ(layout->drawingScale, c.viewScale);
    EXPECT_EQ(layout->scaleKind, c.scaleKind);
    EXPECT_EQ(layout->preferredDecimals, c.preferredDecimals);
    EXPECT_EQ(layout->fractionPrecision, c.fractionPrecision);
    // Presets are numbered from 1 but stored from 0, so the current preset 2 is gridSpacing[1].
    EXPECT_EQ(layout->gridPreset, 2);
    EXPECT_EQ(layout->gridSpacing[1][0], c.gridSpacing2);
    EXPECT_EQ(layout->gridSpacing[1][1], c.gridSpacing2);
    // Ends at 72 pixels per inch with the pixel lengths of the view scale.
    EXPECT_DOUBLE_EQ(layout->pixelsPerMetreFirst, kPixelsPerMetre);
    EXPECT_DOUBLE_EQ(layout->pixelsPerMetreSecond, kPixelsPerMetre);
    EXPECT_DOUBLE_EQ(layout->pixelLengthSecond, c.viewScale / kPixelsPerMetre);
    // The tolerance is four pixels expressed in metres, so it grows with the view scale: about
    // 0.141 at scale 100 and 0.068 at 48. It is a global and holds the value of the layout that
    // was set up or zoomed last.
    EXPECT_DOUBLE_EQ(gSnapTolerance, 4 * c.viewScale / kPixelsPerMetre);
    EXPECT_EQ(layout->currentSpace, 1);
    EXPECT_EQ(layout->firstAxisSign, -1);
    EXPECT_EQ(layout->secondAxisSign, 1);
    EXPECT_EQ(layout->ready, 1);
    EXPECT_TRUE(layout->gridShown && layout->snapToGrid && layout->plainLengths);
    EXPECT_EQ(layout->limit, 32767000);
    ASSERT_NE(layout->zoomSteps, nullptr);
    ASSERT_NE(layout->zoomMemories, nullptr);
    EXPECT_EQ(layout->zoomMemories->GetSize(), 0);
    EXPECT_TRUE(layout->referencePoints);
  }
}

TEST_F(LayOutTest, SetUpTakesTheNumberStylesAndSuffixFromThePreferences) {
  gTestPreferences.floatingStyle = 1;
  gTestPreferences.fixedPrecision = 0;
  gTestPreferences.dimensionSuffix = 1;
  gTestPreferences.coordinateMode = 4;
  gTestPreferences.angleStyle = 2;
  gTestPreferences.preferenceReal = 2.5;
  auto layout = SetUpLayOut(1);
  // A floatingStyle of 1 turns the number style off, so the stored value is the opposite of the
  // preference.
  EXPECT_EQ(layout->numberStyle, 0);
  EXPECT_EQ(layout->fixedPrecision, 0);
  EXPECT_EQ(layout->dimensionSuffix, 1);
  EXPECT_EQ(layout->coordinateMode, 4);
  EXPECT_EQ(layout->angleStyle, 2);
  EXPECT_EQ(layout->preferenceReal, 2.5);
  // Coordinate mode 4 replaces the X and Y labels with N and E, while the third label keeps its Z.
  EXPECT_EQ(layout->axisLabels[0].Str(), "N:");
  EXPECT_EQ(layout->axisLabels[1].Str(), "E:");
  EXPECT_EQ(layout->axisLabels[2].Str(), "Z:");

  gTestPreferences.dimensionSuffix = 2;  // only 1 means on
  // The record is reset per test and not per layout, so this second layout still sees
  // floatingStyle 1 and the other values set above.
  auto other = SetUpLayOut(1);
  EXPECT_EQ(other->dimensionSuffix, 0);
  EXPECT_EQ(other->numberStyle, 0);
}

TEST_F(LayOutTest, ZoomStepsAndTheirRealsBlock) {
  auto layout = SetUpLayOut(1);  // drawing scale 100
  // The block is a run of doubles with the count first: ten of them, 80 bytes, for nine steps. The
  // steps double from a sixteenth of the drawing scale (6.25) to sixteen times it (1600).
  tb::Handle block = layout->zoomSteps->ToRealsBlock();
  const double expected[] = {9, 6.25, 12.5, 25, 50, 100, 200, 400, 800, 1600};
  ASSERT_EQ(tb::GetHandleSize(block), static_cast<tb::Size>(sizeof expected));
  double reals[10];
  std::memcpy(reals, tb::Deref(block), sizeof reals);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(reals[i], expected[i]) << i;

  TZoomList copy;
  // An entry that is already there shows that reading a block replaces the list and does not
  // append to it; a leftover 3.0 would make ten entries.
  copy.InsertReal(3.0);
  copy.FromRealsBlock(block);
  ASSERT_EQ(copy.GetSize(), 9);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(copy.RealAt(i), expected[i]);
  // Indexes start at 1, which leaves 0 free to mean that no step has exactly this value.
  EXPECT_EQ(copy.IndexOfZoom(100), 5);
  EXPECT_EQ(copy.IndexOfZoom(99), 0);
  // FromRealsBlock only reads the handle, so it still belongs to the caller and is disposed of
  // here.
  tb::DisposeHandle(block);
}

TEST_F(LayOutTest, ARealsBlockNeverReadsPastItsData) {
  // The count comes from a file: no more values are read than the block
  // holds, and a count that is negative or not a number gives no values.
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<double> list;
  };
  // Packs doubles in the machine's own byte order, the first one taking the place of the count.
  auto reals = [](std::initializer_list<double> values) {
    Bytes b(values.size() * 8);
    std::size_t i = 0;
    for (double v : values) std::memcpy(b.data() + 8 * i++, &v, 8);
    return b;
  };
  Bytes ragged = reals({5, 4, 2});
  // Makes 25 bytes. The count claims five values, but only two whole ones follow it, and the odd
  // byte must not be read as the start of a third.
  ragged.push_back(0x40);  // part of a fourth real
  const Case cases[] = {
      {"count larger than the reals", reals({3, 4, 2}), {2, 4}},
      {"count larger, with a ragged end", ragged, {2, 4}},
      {"huge count", reals({1e300, 1}), {1}},
      {"count with a fraction", reals({1.9, 8, 9}), {8}},
      {"negative count", reals({-1, 1}), {}},
      {"count not a number", reals({std::nan(""), 1}), {}},
      {"infinite count", reals({HUGE_VAL, 1}), {}},
      {"no count at all", Bytes{1, 2, 3}, {}},
      {"empty block", Bytes{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TZoomList list;
    // Gives the list something to lose, so the rows that expect no values prove it was emptied and
    // not merely left untouched.
    list.InsertReal(7.0);
    tb::Handle block = tb::NewHandle(static_cast<tb::Size>(c.bytes.size()));
    // An empty vector may hand out a null pointer, which memcpy does not accept even for a size of
    // zero, so the copy is skipped.
    if (!c.bytes.empty()) std::memcpy(tb::Deref(block), c.bytes.data(), c.bytes.size());
    list.FromRealsBlock(block);
    tb::DisposeHandle(block);
    ASSERT_EQ(list.GetSize(), static_cast<fw::ArrayIndex>(c.list.size()));
    for (std::size_t i = 0; i < c.list.size(); ++i)
      EXPECT_EQ(list.RealAt(static_cast<fw::ArrayIndex>(i + 1)), c.list[i]);
  }
}

TEST_F(LayOutTest, ARealsBlockOfTheOtherByteOrderIsReversed) {
  auto layout = SetUpLayOut(1);
  tb::Handle block = layout->zoomSteps->ToRealsBlock();
  // Each double is reversed on its own, the count included. Read without reversing, the swapped
  // 9.0 is a tiny number that truncates to 0, so the size check below already shows that the count
  // was turned round.
  const std::span<std::uint8_t> bytes = tb::Bytes(block);
  for (std::size_t at = 0; at < bytes.size(); at += 8)
    std::reverse(bytes.begin() + at, bytes.begin() + at + 8);
  TZoomList list;
  {
    // The foreign order applies only while this scope lives, so the flags are back to normal
    // before anything else reads.
    ReadingFlagsScope foreign(1, 0);
    list.FromRealsBlock(block);
  }
  tb::DisposeHandle(block);
  ASSERT_EQ(list.GetSize(), 9);
  EXPECT_EQ(list.RealAt(1), 6.25);
  EXPECT_EQ(list.RealAt(9), 1600);
}

// ---- World and screen -----------------------------------------------------

TEST_F(LayOutTest, WorldAndScreenInTheSixSpaces) {
  struct Case {
    std::int16_t space;
    // The direction in which rows and columns grow as the plane coordinates grow: -1 for the first
    // means a larger first coordinate lies higher on the screen.
    std::int16_t firstSign, secondSign;
    // The plane coordinates of the 3D point (y, x, z) = (1, 2, 3).
    double planeFirst, planeSecond, depth;
    // The labels run second coordinate, first coordinate, depth. In space 3 those are x, z and y,
    // hence X, Z, Y.
    const char* labels[3];
  };
  const Case cases[] = {
      {1, -1, 1, 1, 2, 3, {"X:", "Y:", "Z:"}},  {2, 1, 1, 1, 2, 3, {"X:", "Y:", "Z:"}},
      {3, -1, 1, 3, 2, 1, {"X:", "Z:", "Y:"}},  {4, -1, -1, 3, 2, 1, {"X:", "Z:", "Y:"}},
      {5, -1, -1, 3, 1, 2, {"Y:", "Z:", "X:"}}, {6, -1, 1, 3, 1, 2, {"Y:", "Z:", "X:"}},
  };
  auto layout = SetUpLayOut(1);
  FakeView view;
  // Three different whole numbers, so a mixed-up axis changes the result. Coordinates in a Coord3
  // run y, x, z.
  view.reference = Coord3{{5, -7, 11}};
  layout->view = &view;
  layout->originPoint[0] = 0.5;
  layout->originPoint[1] = -1.25;
  layout->originPoint[2] = 2.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    layout->LayOutSetSpace(c.space);
    EXPECT_EQ(layout->firstAxisSign, c.firstSign);
    EXPECT_EQ(layout->secondAxisSign, c.secondSign);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(layout->axisLabels[i].Str(), c.labels[i]);

    RealPair plane;
    double depth = 0;
    layout->LayOutProjectPointWithDepth(Coord3{{1, 2, 3}}, plane, depth);
    EXPECT_EQ(plane, (RealPair{c.planeFirst, c.planeSecond}));
    EXPECT_EQ(depth, c.depth);

    // A first coordinate 1 m larger moves the point 28 pixels along the rows
    // (28.346 rounded) in the direction of the first sign; the second sign
    // does the same along the columns.
    const RealPair o = layout->LayOutOriginOnPlane();
    // The start has to be the origin because it lands on a whole pixel, the reference point and
    // half the view size being whole numbers. From a start at 0.4 of a pixel the same metre would
    // run from 0 to 29 after rounding, not 28.
    const tb::Point at = layout->LayOutWorldToScreenPoint(o);
    const tb::Point up = layout->LayOutWorldToScreenPoint({o.first + 1.0, o.second});
    const tb::Point right = layout->LayOutWorldToScreenPoint({o.first, o.second + 1.0});
    EXPECT_EQ(up.v - at.v, 28 * c.firstSign);
    EXPECT_EQ(up.h, at.h);
    EXPECT_EQ(right.h - at.h, 28 * c.secondSign);
    EXPECT_EQ(right.v, at.v);

    // The origin lies at the screen reference: the view's centre less its
    // reference point on the plane.
    const RealPair ref = layout->LayOutPointToPlane(view.reference);
    EXPECT_EQ(layout->LayOutScreenOrigin(), (RealPair{200 - ref.first, 300 - ref.second}));

    // Screen to world to screen is the identity.
    for (std::int16_t v : {-300, 0, 17, 399, 2000})
      for (std::int16_t h : {-5, 0, 301, 599}) {
        const tb::Point s{v, h};
        // World values are not rounded on the way, so the final rounding only has to remove
        // floating-point error and finds the starting pixel again. A negative sign or an
        // off-screen point makes no difference.
        EXPECT_EQ(layout->LayOutWorldToScreenPoint(layout->LayOutScreenToWorldPoint(s)), s)
            << v << "," << h;
      }
  }
  // The view is declared after the layout and so is destroyed first; clearing the pointer keeps
  // the layout from holding a dead view while it is torn down.
  layout->view = nullptr;
}

TEST_F(LayOutTest, RectanglesAndLengthsComeOutInOrder) {
  auto layout = SetUpLayOut(1);  // space 1: rows grow downwards, y upwards
  const tb::Rect screen{10, 20, 110, 220};
  const RealRect world = layout->LayOutScreenRectToWorld(screen);
  // In space 1 the top row is the largest first coordinate, so the converted corners change
  // places. The conversion has to sort them, or minimum and maximum would come out swapped.
  EXPECT_LT(world.minFirst, world.maxFirst);
  EXPECT_LT(world.minSecond, world.maxSecond);
  EXPECT_EQ(layout->LayOutWorldToScreenRect(world), screen);
  const RealRect f = layout->LayOutWorldRectToScreenF(world);
  EXPECT_NEAR(f.minFirst, 10, 1e-9);
  EXPECT_NEAR(f.maxSecond, 220, 1e-9);

  // 28.346 pixels become 28 here, while the F variant below keeps the fraction and can therefore
  // undo a conversion exactly.
  EXPECT_EQ(layout->LayOutWorldToScreenLength(1.0), 28);
  EXPECT_NEAR(layout->LayOutScreenToWorldLength(1.0), 0.03527784722222222, 1e-15);
  EXPECT_DOUBLE_EQ(layout->LayOutWorldToScreenLengthF(layout->LayOutScreenToWorldLength(3.5)), 3.5);
}

TEST_F(LayOutTest, FarAwayPointsStayOnTheScreenRange) {
  auto layout = SetUpLayOut(1);
  // Screen points are 16-bit, so a far point stops at the limit and does not wrap round. The first
  // sign of space 1 is -1, which sends -1e12 to the bottom limit.
  const tb::Point p = layout->LayOutWorldToScreenPoint({-1e12, 1e300});
  EXPECT_EQ(p.v, 32767);
  EXPECT_EQ(p.h, 32767);
  // Not-a-number has no nearest limit and becomes 0.
  const tb::Point q = layout->LayOutWorldToScreenPoint({std::nan(""), -1e300});
  EXPECT_EQ(q.v, 0);
  EXPECT_EQ(q.h, -32768);
}

TEST_F(LayOutTest, ExportDrawingLeavesOutThePortOrigin) {
  auto layout = SetUpLayOut(1);
  FakeView view;
  view.port = {30, 40};
  layout->view = &view;
  EXPECT_EQ(layout->LayOutScreenOrigin(), (RealPair{200, 300}));
  gExportDrawing = true;
  // While exporting, the port origin is subtracted from the view's middle: 200 - 30 and 300 - 40.
  EXPECT_EQ(layout->LayOutScreenOrigin(), (RealPair{170, 260}));
  layout->view = nullptr;
  // Without a view the origin is (0, 0), even though the export switch is still on.
  EXPECT_EQ(layout->LayOutScreenOrigin(), (RealPair{0, 0}));
}

TEST_F(LayOutTest, ZoomScaleIsClampedToItsLimits) {
  struct Case {
    double centreMagnitude;  // the larger plane coordinate of the view centre
    double minimum;
  };
  // The rows fit 1e-8 times ten to the rounded base-10 logarithm of the magnitude. For 5000 that
  // is 3.70, rounded to 4, giving 1e-4; for 3e6 it is 6.48, rounded to 6, giving 1e-2. The sign
  // does not count, and magnitudes up to 1 stay at 1e-8.
  const Case cases[] = {{0.5, 1e-8}, {1, 1e-8}, {100, 1e-6}, {5000, 1e-4}, {-3e6, 1e-2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centreMagnitude);
    auto layout = SetUpLayOut(1);
    layout->viewCentre[1] = c.centreMagnitude;  // x: the second plane coordinate of space 1
    EXPECT_DOUBLE_EQ(layout->LayOutMinimumZoom(), c.minimum);
    // The call answers the scale it replaces, and the zero it was given becomes the minimum. The
    // next call therefore answers that minimum and not the 0 that was asked for.
    EXPECT_EQ(layout->LayOutSetZoomScale(0, false), 100.0);
    EXPECT_DOUBLE_EQ(layout->viewScale, c.minimum);
    EXPECT_EQ(layout->previousViewScale, 100.0);
    EXPECT_DOUBLE_EQ(layout->LayOutSetZoomScale(1e20, false), c.minimum);
    EXPECT_EQ(layout->viewScale, 1e15);
    // Not-a-number passes no ordinary comparison, yet it must end at a usable limit, because the
    // pixel lengths are computed from the scale.
    layout->LayOutSetZoomScale(std::nan(""), false);
    EXPECT_DOUBLE_EQ(layout->viewScale, c.minimum);
  }
  auto layout = SetUpLayOut(1);
  layout->LayOutSetZoomScale(50, false);
  // The factor is the drawing scale over the view scale, 100 / 50, so a smaller view scale means a
  // larger picture.
  EXPECT_EQ(layout->LayOutZoomFactor(), 2.0);
  EXPECT_DOUBLE_EQ(layout->pixelLengthFirst, 50 / kPixelsPerMetre);
  EXPECT_DOUBLE_EQ(gSnapTolerance, layout->LayOutScreenToWorldLength(4.0));
}

TEST_F(LayOutTest, ResolutionAndPaperSize) {
  auto layout = SetUpLayOut(1);
  const RealPair previous = layout->LayOutSetResolution({1000, 2000}, true);
  EXPECT_DOUBLE_EQ(previous.first, kPixelsPerMetre);
  // A pixel length is the view scale divided by the resolution of its own axis, so the two
  // directions may differ.
  EXPECT_DOUBLE_EQ(layout->pixelLengthFirst, 100.0 / 1000);
  EXPECT_DOUBLE_EQ(layout->pixelLengthSecond, 100.0 / 2000);

  // Without re-application the pixel lengths stay until the next zoom.
  layout->LayOutSetResolution({4000, 4000}, false);
  EXPECT_DOUBLE_EQ(layout->pixelLengthSecond, 100.0 / 2000);
  EXPECT_DOUBLE_EQ(layout->unitsPerPixelSecond, 1.0 / 4000);

  // At unit zoom 72 pixels are one inch whatever the device; the device's
  // resolution and the view scale come back afterwards.
  layout->LayOutSetZoomScale(25, false);
  // With the device's 4000 pixels per metre, 72 pixels would be 0.018 m at zoom 1. The inch comes
  // out only because the resolution is switched to 72 per inch for the calculation as well.
  EXPECT_NEAR(layout->LayOutWorldLengthAtUnitZoom(72), 0.02540005, 1e-15);
  EXPECT_NEAR(layout->LayOutScreenLengthAtUnitZoom(0.02540005), 72, 1e-9);
  EXPECT_EQ(layout->viewScale, 25);
  // Still the scale from before the zoom to 25: the temporary zoom to 1 must not be left behind as
  // the previous scale.
  EXPECT_EQ(layout->previousViewScale, 100);
  EXPECT_EQ(layout->pixelsPerMetreFirst, 4000);
  EXPECT_DOUBLE_EQ(layout->pixelLengthFirst, 25.0 / 4000);

  RealPair device;
  // Despite its name this hands out the current resolution and then puts the layout back to 72
  // pixels per inch, with the pixel lengths worked out again at the current zoom.
  layout->LayOutGetPaperSize(device);
  EXPECT_EQ(device, (RealPair{4000, 4000}));
  EXPECT_DOUBLE_EQ(layout->pixelsPerMetreSecond, kPixelsPerMetre);
  EXPECT_DOUBLE_EQ(layout->pixelLengthSecond, 25 / kPixelsPerMetre);
}

TEST_F(LayOutTest, CentringOnAPlanePointKeepsTheDepth) {
  auto layout = SetUpLayOut(1);
  layout->SetViewCentre(Coord3{{1, 2, 3}});
  layout->LayOutSetSpace(5);  // (z, y) with depth x
  // In space 5 the first plane coordinate is z and the second y, so 10 and 20 must land in places
  // 2 and 0 of the centre.
  layout->LayOutCentreOnPlanePoint({10, 20});
  const Coord3 c = layout->ViewCentre();
  EXPECT_EQ(c[0], 20);  // y
  EXPECT_EQ(c[1], 2);   // x: the depth, kept
  EXPECT_EQ(c[2], 10);  // z
  EXPECT_EQ(layout->previousSpace, 1);
}

TEST_F(LayOutTest, SettingASpaceOutsideOneToSixChangesNothing) {
  auto layout = SetUpLayOut(1);
  // Space 4 has both signs at -1, unlike the layout's starting space, so falling back to space 1
  // would be noticed.
  layout->LayOutSetSpace(4);
  for (std::int16_t space : {0, 7, -1}) {
    layout->LayOutSetSpace(space);
    EXPECT_EQ(layout->currentSpace, 4);
    EXPECT_EQ(layout->firstAxisSign, -1);
    EXPECT_EQ(layout->secondAxisSign, -1);
  }
}

TEST_F(LayOutTest, ScaleTexts) {
  auto layout = SetUpLayOut(1);  // number style 1, drawing scale 100
  struct Case {
    std::int32_t mode;
    double value;
    const char* text;
  };
  // Mode 0 writes the value as a percentage without padding. Mode 1 writes a ratio and turns
  // values below 1 round, so 0.5 reads 2:1 and not 1:0.5.
  const Case cases[] = {
      {0, 150, "150 %"}, {0, 66.5, "66.5 %"}, {0, 0.25, "0.25 %"}, {1, 50, "1:50"}, {1, 0.5, "2:1"},
  };
  for (const Case& c : cases) {
    // Takes effect on a layout that already exists: the display mode is asked for at each call and
    // not kept from set-up.
    gTestPreferences.scaleDisplayMode = c.mode;
    tb::Str255 text;
    layout->FormatScaleText(c.value, text);
    EXPECT_EQ(text.Str(), c.text) << c.mode << " " << c.value;
  }
  gTestPreferences.scaleDisplayMode = 2;
  // A mode with no text of its own leaves the caller's string alone, so the caller has to put
  // something sensible in it first.
  tb::Str255 kept("unchanged");
  layout->FormatScaleText(5, kept);
  EXPECT_EQ(kept.Str(), "unchanged");

  gTestPreferences.scaleDisplayMode = 0;
  // In percent mode the display value is the drawing scale over the view scale times 100: 100 / 50
  // gives 200 %. The same division undoes it, which is why 200 turns back into 50. In ratio mode
  // the value passes through.
  EXPECT_EQ(layout->ToDisplayUnits(50), 200);
  EXPECT_EQ(layout->FromDisplayUnits(200), 50);
  gTestPreferences.scaleDisplayMode = 1;
  EXPECT_EQ(layout->ToDisplayUnits(50), 50);
}

TEST_F(LayOutTest, DisplayPrecisionFollowsThePixelLength) {
  gTestPreferences.fixedPrecision = 0;
  gTestPreferences.precision = 2;
  auto layout = SetUpLayOut(1);
  // One pixel is 0.0353 m at scale 100: 0 and 0.0 read back as nothing,
  // 0.04 does, and the count grows once more after the successful try.
  EXPECT_EQ(layout->decimals, 3);
  layout->LayOutSetZoomScale(1, false);  // 0.00035 m
  // At 0.00035 m three decimals still show zero and four show 0.0004; one more is added after
  // that, making five.
  EXPECT_EQ(layout->decimals, 5);

  gTestPreferences.fixedPrecision = 1;
  auto fixed = SetUpLayOut(1);
  // With fixed precision the preference is used as it is, whatever the length of a pixel.
  EXPECT_EQ(fixed->decimals, 2);
}

TEST_F(LayOutTest, ScreenToWorldSnappedGoesThroughTheSnapper) {
  auto layout = SetUpLayOut(1);
  // Captures nothing, so it converts to the plain function pointer that the snapper hook takes.
  auto snap = [](TLayOut&, RealPair& p) {
    p.first = std::round(p.first);
    p.second = std::round(p.second);
  };
  const SnapWorldPointProc previous = SetSnapWorldPointProc(snap);
  // Without a view the screen origin is (0, 0), so row -40 is 1.41 m up and column 30 is 1.06 m
  // across; both round to 1.
  const RealPair w = layout->LayOutScreenToWorldSnapped({-40, 30});
  EXPECT_EQ(w, (RealPair{1, 1}));
  tb::Point s{-40, 30};
  layout->LayOutSnapScreenPoint(s);
  EXPECT_EQ(s, layout->LayOutWorldToScreenPoint({1, 1}));
  // The hook is process-wide and the fixture does not restore it, so the test has to do it.
  SetSnapWorldPointProc(previous);
}

TEST_F(LayOutTest, ZoomToFitCentresTheViewOnTheViewCentre) {
  for (std::int16_t space : {1, 4}) {
    SCOPED_TRACE(space);
    auto layout = SetUpLayOut(1);
    layout->LayOutSetSpace(space);
    ScrollingView view;
    // A reference point well away from the view centre, so the fit has to move it before the
    // centre can lie in the middle.
    view.reference = Coord3{{40, -12, 3}};
    layout->SetViewCentre(Coord3{{10, -4, 2}});
    layout->LayOutZoomToFit(&view, true, true, true);
    EXPECT_EQ(layout->view, &view);
    // The view was focused and restored equally often, so the caller's focus is back.
    EXPECT_EQ(view.focus, 0);
    // The view centre now lies at the middle of the view.
    const tb::Point c =
        layout->LayOutWorldToScreenPoint(layout->LayOutPointToPlane(layout->ViewCentre()));
    EXPECT_NEAR(c.v, 200, 1);
    EXPECT_NEAR(c.h, 300, 1);
    // The extent spans the frame about the middle of the view, the bars'
    // maxima are the extent less the scroller, and the bars stand at the
    // middle less half the scroller.
    EXPECT_EQ(view.extent, (tb::Rect{50, 50, 350, 550}));
    // Half the frame either side of the middle (200, 300) gives the rows 50 to 350 and the columns
    // 50 to 550 above. The maxima are then 300 - 16 and 500 - 16.
    EXPECT_EQ(view.frameSize, (tb::Point{300, 500}));
    EXPECT_EQ(view.maxima, (tb::Point{284, 484}));
    EXPECT_EQ(view.vertical, 200 - 8 - 1);
    EXPECT_EQ(view.horizontal, 300 - 8 - 1);
    EXPECT_EQ(view.redraws, 1);
  }
}

TEST_F(LayOutTest, ARefreshingZoomFitsAShownViewAndResizesAHiddenOne) {
  auto layout = SetUpLayOut(1);
  ScrollingView view;
  layout->view = &view;
  layout->LayOutSetZoomScale(20, false);
  // Without the refresh flag the view is not touched at all, so several changes can be made before
  // one redraw.
  EXPECT_EQ(view.redraws + view.sizeRules, 0);
  layout->LayOutSetZoomScale(10, true);
  EXPECT_EQ(view.redraws, 1);
  EXPECT_EQ(view.sizeRules, 0);
  view.shown = false;
  layout->LayOutSetZoomScale(5, true);
  EXPECT_EQ(view.redraws, 1);
  // A hidden view gets its size rules applied in place of a redraw; the redraw count stays at the
  // one from the earlier zoom.
  EXPECT_EQ(view.sizeRules, 1);
  layout->view = nullptr;
}

TEST_F(LayOutTest, RecentringTakesTheMiddleOfTheView) {
  auto layout = SetUpLayOut(1);
  layout->LayOutRecentreOnView();  // without a view: nothing
  EXPECT_EQ(layout->ViewCentre()[0], 0);
  FakeView view;
  view.reference = Coord3{{-100, 50, 0}};
  layout->view = &view;
  // In space 1 the third coordinate is the depth. Recentring only knows the plane, so the 7 has to
  // come through unchanged.
  layout->viewCentre[2] = 7;
  // The reference point puts the screen origin at (300, 250), so the middle pixel (200, 300) is
  // about 3.53 m up and 1.76 m across.
  layout->LayOutRecentreOnView();
  const tb::Point c =
      layout->LayOutWorldToScreenPoint(layout->LayOutPointToPlane(layout->ViewCentre()));
  EXPECT_EQ(c, (tb::Point{200, 300}));
  EXPECT_EQ(layout->ViewCentre()[2], 7);
  layout->view = nullptr;
}

// The preset names are lengths: they follow the decimals the layout shows, as
// the coordinate read-out does, and are marked changed only when a name differs.
TEST_F(LayOutTest, GridPresetNamesFollowTheDecimalsShown) {
  auto layout = SetUpLayOut(1);
  struct Case {
    std::int16_t preferred;
    const char* name;  // of preset 2, 0.2 m on both axes
  };
  const Case cases[] = {{1, "0.2 Mts : 0.2 Mts"}, {3, "0.200 Mts : 0.200 Mts"},
                        {1, "0.2 Mts : 0.2 Mts"}};
  // Makes the decimals shown follow preferredDecimals directly, so the names do not depend on the
  // zoom.
  layout->fixedPrecision = 1;
  for (const Case& c : cases) {
    layout->preferredDecimals = c.preferred;
    // The layout only raises this flag; whoever has used the new names lowers it. Cleared before
    // each call, it tells whether that very call changed a name.
    layout->gridNamesChanged = false;
    layout->LayOutFitDisplayPrecision();
    EXPECT_EQ(layout->gridNames[1].Str(), c.name) << c.preferred;
    EXPECT_TRUE(layout->gridNamesChanged) << c.preferred;
    layout->gridNamesChanged = false;
    layout->LayOutFitDisplayPrecision();
    EXPECT_FALSE(layout->gridNamesChanged) << "same decimals, same names";
  }
}

TEST_F(LayOutTest, GridPresets) {
  auto layout = SetUpLayOut(1);
  const double metric[5] = {0.25, 0.2, 0.1, 0.05, 0.01};
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(layout->gridSpacing[n][0], metric[n]);
    EXPECT_EQ(layout->gridSpacing[n][1], metric[n]);
  }
  // The names are the pairs as lengths, second coordinate first, in the
  // decimals the new layout shows.
  ASSERT_EQ(layout->decimals, 4);
  EXPECT_EQ(layout->gridNames[1].Str(), "0.2000 Mts : 0.2000 Mts");

  struct Case {
    double a, b;
    std::int16_t preset;
    bool taken;
  };
  // Only the first row is valid. The others fail on a zero or negative spacing, or on a preset
  // outside 1 to 5, which would index past the five stored presets.
  const Case cases[] = {
      {0.5, 2.0, 4, true}, {0, 1, 3, false}, {1, -1, 3, false}, {1, 1, 0, false}, {1, 1, 6, false},
  };
  layout->decimals = 2;
  for (const Case& c : cases) {
    layout->gridPreset = 2;
    layout->gridNamesChanged = false;
    // Index 2 is preset 3, the one the rows with a bad spacing aim at, so a half-applied change
    // would be caught.
    const double before[2] = {layout->gridSpacing[2][0], layout->gridSpacing[2][1]};
    layout->LayOutSetGridPreset(c.a, c.b, c.preset);
    EXPECT_EQ(layout->gridNamesChanged, c.taken) << c.a << " " << c.b << " " << c.preset;
    if (c.taken) {
      EXPECT_EQ(layout->gridPreset, c.preset);
      // The arguments come second coordinate first, but the stored pair starts with the first
      // coordinate. So 0.5 and 2.0 are stored as 2.0, 0.5, while the name keeps the order of the
      // arguments.
      EXPECT_EQ(layout->gridSpacing[c.preset - 1][0], c.b);  // b along the first coordinate
      EXPECT_EQ(layout->gridSpacing[c.preset - 1][1], c.a);
      EXPECT_EQ(layout->gridNames[c.preset - 1].Str(), "0.50 Mts : 2.00 Mts");
    } else {
      EXPECT_EQ(layout->gridPreset, 2);
      EXPECT_EQ(layout->gridSpacing[2][0], before[0]);
      EXPECT_EQ(layout->gridSpacing[2][1], before[1]);
    }
  }

  // Survey feet and inches for the other systems; the current preset stays.
  layout->unitSystem = 5;
  layout->gridPreset = 4;
  layout->LayOutInitGridPresets();
  EXPECT_EQ(layout->gridPreset, 4);
  // Presets run from 24 inches down to a single one, at 0.02540005 m to the inch.
  EXPECT_EQ(layout->gridSpacing[0][0], 0.6096012);
  EXPECT_EQ(layout->gridSpacing[4][1], 0.02540005);
}

TEST_F(LayOutTest, DisposeReleasesTheZoomListsAndTheLayout) {
  // Held by a bare pointer because Dispose also releases the layout itself; an owning pointer
  // would delete it a second time.
  auto* layout = new TLayOut;
  layout->InitForDocument(nullptr);
  layout->zoomMemories->InsertReal(3);
  layout->Dispose();  // the leak check of the sanitizer build sees the rest
}

TEST_F(LayOutTest, PointArraysMapAsSinglePoints) {
  auto layout = SetUpLayOut(1);
  FakeView view;
  view.reference = Coord3{{3, 4, 5}};
  layout->view = &view;
  layout->LayOutSetSpace(4);
  // The third member differs between the points and must not affect the result, since the single
  // conversion it is compared with never receives it.
  const Point2DRecord points[3] = {{0, 0, 0}, {1.5, -2, 1}, {-1e3, 7, 0}};
  RealPair out[3];
  layout->LayOutWorldPointsToScreenF(3, points, out);
  for (int i = 0; i < 3; ++i) {
    const RealPair single = layout->LayOutWorldToScreenPointF({points[i].first, points[i].second});
    EXPECT_DOUBLE_EQ(out[i].first, single.first) << i;
    EXPECT_DOUBLE_EQ(out[i].second, single.second) << i;
  }
  layout->view = nullptr;
}

TEST_F(LayOutTest, AHeldTransformConvertsBitForBitAndFollowsTheSpace) {
  auto layout = SetUpLayOut(1);
  FakeView view;
  view.reference = Coord3{{3, 4, 5}};
  layout->view = &view;
  const Point2DRecord points[3] = {{0, 0, 0}, {1.5, -2, 1}, {-1e3, 7.25, 0}};
  // Refers to the layout and not to a copy, so each call uses whatever space, view and hold are in
  // force at that moment.
  auto convert = [&](RealPair* out) { layout->LayOutWorldPointsToScreenF(3, points, out); };
  for (const std::int16_t space : {1, 4}) {
    SCOPED_TRACE(space);
    layout->LayOutSetSpace(space);
    RealPair free[3], held[3];
    convert(free);
    {
      ScreenTransformHold hold(layout.get());
      convert(held);
      EXPECT_EQ(layout->LayOutScreenOrigin(), layout->LayOutScreenOrigin());
    }
    for (int i = 0; i < 3; ++i) {
      // Exact comparison on purpose: a held transform is meant to save work, not to change even
      // the last bit of a coordinate.
      EXPECT_EQ(held[i].first, free[i].first) << i;
      EXPECT_EQ(held[i].second, free[i].second) << i;
    }
  }
  // A change of space while held is not converted with the old plane.
  layout->LayOutSetSpace(1);
  RealPair inFour[3], held[3];
  {
    ScreenTransformHold hold(layout.get());
    // This first conversion makes the hold work with space 1. Its results are overwritten by the
    // second one, which must already use space 4.
    convert(held);
    layout->LayOutSetSpace(4);
    convert(held);
  }
  convert(inFour);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(held[i].first, inFour[i].first) << i;
    EXPECT_EQ(held[i].second, inFour[i].second) << i;
  }
  // Released, the view's reference point counts again at once.
  view.reference = Coord3{{30, -4, 5}};
  RealPair moved[3];
  convert(moved);
  // Space 4 uses z and x of the reference point. Only x changes between the two, from 4 to -4, so
  // the world origin moves from column 296 to 304.
  EXPECT_NE(moved[0], inFour[0]);
  layout->view = nullptr;
}

TEST_F(LayOutTest, TheSpaceNameIsTheSpaceCommandsTextWithoutMenuMarks) {
  // Menus and command bindings are process-wide, so they are emptied before the test builds its
  // own and again at the end.
  tb::ClearMenuBar();
  tb::ClearCommandBindings();
  // The commands follow the spaces: space 1 is command 130 and space 6 is 135. Commands 131 and
  // 133 are left out, so space 2 has no text to take.
  tb::InsertMenu(tb::NewMenu(130, "View"), 0);
  tb::AddCommandItem(130, "&Plan", 130);
  tb::AddCommandItem(132, "Fr&ont/F", 130);
  tb::AddCommandItem(134, "Right side (seen from the east)", 130);
  tb::AddCommandItem(135, "Left && right", 130);
  struct Case {
    std::int16_t space;
    const char* name;
  };
  // The key mark and the shortcut after the slash are dropped, and a doubled ampersand leaves a
  // single one. In the long text the opening bracket goes and the name ends after fifteen
  // characters.
  const Case cases[] = {
      {1, "Plan"}, {3, "Front"}, {5, "Right side seen"}, {6, "Left & right"}, {2, ""}};
  auto layout = SetUpLayOut(1);
  for (const Case& c : cases) {
    layout->LayOutSetSpace(c.space);
    EXPECT_EQ(layout->spaceName.Str(), c.name) << c.space;
  }
  tb::ClearMenuBar();
  tb::ClearCommandBindings();
}

// ---- The stored block -----------------------------------------------------

// The multi-byte numbers of the 'LV01' block as stored (offsets from the
// block's start, the length included): the test's own table.
Bytes ToOtherByteOrder(Bytes b) {
  // Works on a copy passed by value. Text and single bytes have no order and so are not listed:
  // the ten spacings from 86 end at 166, the five names of 32 bytes follow, and the next number is
  // at 326.
  const std::pair<std::size_t, std::size_t> fields[] = {
      {0, 4},   {4, 4},   {8, 2},   {10, 4},   {14, 4},   {18, 4},   {22, 8},   {30, 8},
      {38, 8},  {70, 2},  {72, 2},  {74, 8},   {82, 2},   {84, 2},   {326, 2},  {328, 2},
      {330, 2}, {334, 4}, {342, 2}, {1770, 4}, {1774, 4}, {1780, 2}, {1782, 2}, {1784, 2}};
  for (auto [offset, size] : fields) std::reverse(b.begin() + offset, b.begin() + offset + size);
  ReverseRun(b, 46, 8, 3);   // view centre
  ReverseRun(b, 86, 8, 10);  // grid spacings
  ReverseRun(b, 344, 2, 6);  // colours
  ReverseRun(b, 358, 8, 6);  // origin point and shift
  return b;
}

// Gives a layout values that differ from a new one's, so that a field lost in storage changes the
// bytes or a checked value. The reals are exact in binary and can be compared for equality, and
// the colours have two unlike bytes, so a missed swap shows.
std::unique_ptr<TLayOut> FilledLayOut() {
  auto layout = std::make_unique<TLayOut>();
  layout->InitForDocument(nullptr);
  layout->LayOutSetSpace(3);
  layout->LayOutSetZoomScale(37.5, false);
  // Assigned after the zoom, and different from the 37.5, so the two scales cannot be confused in
  // the block.
  layout->drawingScale = 20;
  layout->SetViewCentre(Coord3{{1.5, -2.25, 3.125}});
  layout->originPoint[1] = 7.75;
  layout->originShift[2] = -0.5;
  layout->colour1[0] = 0x1234;
  layout->colour2[2] = 0xFEDC;
  layout->pagesDown = 3;
  layout->gridNames[4].Assign("fine grid");
  layout->originRecords[2].name.Assign("corner");
  layout->originRecords[2].originPoint[0] = 9.5;
  layout->reduceOn = 1;
  layout->engineeringScale = 5;
  return layout;
}

TEST_F(LayOutTest, StoredBlockWritesReadsAndWritesAgainToTheSameBytes) {
  auto layout = FilledLayOut();
  const Bytes first = WriteToBytes([&] { layout->Write(0); });
  ASSERT_EQ(first.size(), 1788u);
  // The length comes first and does not count itself: 0x06F8 is 1784, four less than the 1788
  // bytes written. The tag 'LV01' is stored as a number, so its letters appear backwards in the
  // bytes.
  const std::uint8_t head[] = {0xF8, 0x06, 0, 0, 0x31, 0x30, 0x56, 0x4C};
  EXPECT_EQ(0, std::memcmp(first.data(), head, sizeof head));
  double viewScale;
  std::memcpy(&viewScale, first.data() + 22, 8);
  EXPECT_EQ(viewScale, 37.5);
  std::int16_t space;
  std::memcpy(&space, first.data() + 328, 2);
  EXPECT_EQ(space, 3);
  // Names are stored with their length in the first byte. The fifth starts at 166 + 4 * 32 = 294,
  // and "fine grid" has nine characters.
  EXPECT_EQ(first[166 + 4 * 32], 9);  // the fifth grid name's length
  // The third origin record starts at 410 + 2 * 80, and its name follows 48 bytes of reals;
  // "corner" has six characters.
  EXPECT_EQ(first[410 + 2 * 80 + 48], 6);

  // Not set up for a document, so what it writes back must have come from the block.
  TLayOut copy;
  EXPECT_EQ(ReadFromBytes(first, [&] { copy.Read(0); }), 1788);
  const Bytes second = WriteToBytes([&] { copy.Write(0); });
  EXPECT_EQ(second, first);
  EXPECT_EQ(copy.currentSpace, 3);
  EXPECT_EQ(copy.ready, 1);
}

TEST_F(LayOutTest, ABlockOfTheOtherByteOrderReadsTheSameValues) {
  auto layout = FilledLayOut();
  layout->angleStyle = 1;
  layout->coordinateMode = 5;
  const Bytes native = WriteToBytes([&] { layout->Write(0); });
  const Bytes foreign = ToOtherByteOrder(native);
  // Guards the test itself: if the table reversed nothing, reading the foreign block would prove
  // nothing.
  ASSERT_NE(foreign, native);

  TLayOut copy;
  {
    // Covers only the read. The comparison below writes after the flags are back, so the block
    // comes out in the machine's own order.
    ReadingFlagsScope flags(1, 0);
    ReadFromBytes(foreign, [&] { copy.Read(0); });
  }
  EXPECT_EQ(WriteToBytes([&] { copy.Write(0); }), native);
  EXPECT_EQ(copy.angleStyle, 1);
  EXPECT_EQ(copy.coordinateMode, 5);
  EXPECT_EQ(copy.viewCentre[2], 3.125);
}

TEST_F(LayOutTest, ReadingWithADocumentReappliesScaleAndSpace) {
  auto layout = FilledLayOut();
  const Bytes bytes = WriteToBytes([&] { layout->Write(0); });
  // Serves only as a non-null address for a layout that belongs to a document. There is no
  // document object behind it, so nothing on this path may look inside.
  alignas(8) static char owner = 0;
  auto reader = std::make_unique<TLayOut>();
  reader->InitForDocument(reinterpret_cast<TMainDocument*>(&owner));
  ASSERT_EQ(reader->currentSpace, 1);
  ReadFromBytes(bytes, [&] { reader->Read(0); });
  EXPECT_EQ(reader->viewScale, 37.5);
  // Pixel lengths are worked out from the scale, so this shows that the zoom was applied again and
  // not just copied into its field.
  EXPECT_DOUBLE_EQ(reader->pixelLengthSecond, 37.5 / kPixelsPerMetre);
  EXPECT_EQ(reader->currentSpace, 3);
  EXPECT_EQ(reader->axisLabels[1].Str(), "Z:");
}

TEST_F(LayOutTest, AStoredSpaceOutsideOneToSixReadsAsOne) {
  auto layout = FilledLayOut();
  for (std::int16_t space : {0, 7}) {
    Bytes bytes = WriteToBytes([&] { layout->Write(0); });
    std::memcpy(bytes.data() + 328, &space, 2);
    TLayOut copy;
    // Starts in another valid space, so a result of 1 must come from the read. Unlike
    // LayOutSetSpace, which ignores a bad number, reading replaces it.
    copy.LayOutSetSpace(2);
    ReadFromBytes(bytes, [&] { copy.Read(0); });
    EXPECT_EQ(copy.currentSpace, 1) << space;
  }
}

TEST_F(LayOutTest, ABlockOfAnotherLengthIsSkippedAndTheLayoutKept) {
  auto layout = FilledLayOut();
  const Bytes before = WriteToBytes([&] { layout->Write(0); });
  // 1788 is the near miss: it is the size with the length field included, while a proper block
  // says 1784.
  for (std::int32_t length : {0, 12, 1788}) {
    SCOPED_TRACE(length);
    Bytes bytes(4 + static_cast<std::size_t>(length) + 4, 0x5A);
    std::memcpy(bytes.data(), &length, 4);
    const std::uint32_t marker = 0xCAFEF00D;
    // Sits directly behind the claimed length, for instance at byte 16 for a length of 12. Reading
    // it back proves that exactly the block was skipped, so whatever follows in the stream still
    // lines up.
    std::memcpy(bytes.data() + 4 + length, &marker, 4);
    std::uint32_t after = 0;
    ReadFromBytes(bytes, [&] {
      layout->Read(0);
      std::int32_t n = 4;
      StreamReadBytes(0, n, &after);
    });
    EXPECT_EQ(after, marker);
    EXPECT_EQ(WriteToBytes([&] { layout->Write(0); }), before);
  }
}

TEST_F(LayOutTest, DamagedBlocksFailAndLeaveTheLayout) {
  auto layout = FilledLayOut();
  const Bytes good = WriteToBytes([&] { layout->Write(0); });
  // Keeps only the first bytes of a good block but claims another length: 5000 with 100 kept
  // leaves just 96 bytes behind the length field.
  auto withLength = [&](std::int32_t length, std::size_t keep) {
    Bytes b(good.begin(), good.begin() + keep);
    std::memcpy(b.data(), &length, 4);
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // A stored real changed: offsets from the block's start, the length
  // included.
  auto withReal = [&](std::size_t offset, double value) {
    // The offsets used below are 22 for the view scale, 30 for the drawing scale, 38 for the print
    // reduction, and 46, 54 and 62 for the three view centre coordinates. A scale that a zoom call
    // would clamp is refused when it comes from a stored block.
    Bytes b = good;
    std::memcpy(b.data() + offset, &value, 8);
    return b;
  };
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Two bytes of a new drawing's block changed: the top byte of the view
  // centre's second coordinate (1e164) and the fixed-precision switch.
  Bytes farCentre = good;
  farCentre[61] = 0x62;
  farCentre[340] = 0;
  const Case cases[] = {
      {"cut short inside the block", Bytes(good.begin(), good.begin() + 900)},
      {"cut short inside the length", Bytes(good.begin(), good.begin() + 3)},
      {"other length past the data", withLength(5000, 100)},
      {"negative length", withLength(-4, 100)},
      {"view centre of 1e164", farCentre},
      {"view centre past the world", withReal(46, -1.5e15)},
      {"view centre not a number", withReal(62, kNaN)},
      {"infinite view centre", withReal(54, kInf)},
      {"zoom 0", withReal(22, 0)},
      {"negative zoom", withReal(22, -37.5)},
      {"zoom not a number", withReal(22, kNaN)},
      {"zoom above the largest", withReal(22, 1e16)},
      {"drawing scale 0", withReal(30, 0)},
      {"infinite drawing scale", withReal(30, kInf)},
      {"print reduction not a number", withReal(38, kNaN)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLayOut target;
    target.InitForDocument(nullptr);
    target.LayOutSetSpace(6);
    // The target differs from the stored block, being in space 6, so even a partly taken-over
    // block would change these bytes. Values therefore have to be checked before the first one is
    // stored.
    const Bytes before = WriteToBytes([&] { target.Write(0); });
    try {
      ReadFromBytes(c.bytes, [&] { target.Read(0); });
      // Reached only if the read came back normally, which counts as a failure; the rest of the
      // checks still run.
      ADD_FAILURE() << "accepted";
    } catch (const tb::FailureError& f) {
      EXPECT_EQ(f.code(), 1);
      // The message has to name the block, so a failure can be traced to the part of the data that
      // caused it.
      EXPECT_NE(f.detail().find("'LV01'"), std::string::npos) << f.detail();
    }
    EXPECT_EQ(WriteToBytes([&] { target.Write(0); }), before);
    // The failure leaves through the reader's stream scope, which has to close its stream on the
    // way out, or the next row would start one level deep.
    EXPECT_EQ(StreamDepth(), 0);
  }
}

}  // namespace
