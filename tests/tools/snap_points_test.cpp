// Snap-point elements: the distance to a segment, the centre of symbol-like
// records, the snap-points command with its confirmation dialog, the
// markers on the screen, the snapping of the next clicks to them, and the
// record in the element stream of both byte orders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/alerts.h"
#include "core/layout_snapping.h"
#include "core/reading_flags.h"
#include "document/vrel_command.h"
#include "platform/events/events.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools/tools_test_support.h"
#include "tools/snap_tool.h"
#include "ui/dialogs/modal_runner.h"

namespace tools_test {
namespace {

// DistanceToSegment gives the unsigned distance when the foot of the perpendicular falls on the
// segment, ends included, and -1 when it falls outside. A real distance cannot be negative, so -1
// is unambiguous. For the slanted case the foot of (0, 4) on the line to (4, 4) is (2, 2), hence
// sqrt(4 + 4).
TEST(DistanceToSegment, FootOnTheSegmentOrMinusOne) {
  struct Case {
    const char* name;
    double a[2], b[2], p[2];
    double distance;
  };
  // The nearly vertical distance is the cross product over the length: |0.001 * 5 - 10 * 5| =
  // 49.995, divided by sqrt(0.001² + 10²).
  const Case cases[] = {
      {"above the middle", {0, 0}, {10, 0}, {5, 3}, 3},
      {"below the middle", {0, 0}, {10, 0}, {5, -2}, 2},
      {"on the segment", {0, 0}, {10, 0}, {4, 0}, 0},
      {"over an end", {0, 0}, {10, 0}, {10, 2}, 2},
      {"beyond the end", {0, 0}, {10, 0}, {12, 1}, -1},
      {"before the start", {0, 0}, {10, 0}, {-0.5, 1}, -1},
      {"slanted", {0, 0}, {4, 4}, {0, 4}, std::sqrt(8.0)},
      // Nearly vertical: only the y range decides; the foot's x lies
      // outside the segment's tiny x range and still counts.
      {"nearly vertical, beside", {0, 0}, {0.001, 10}, {5, 5}, 49.995 / std::sqrt(100.000001)},
      {"nearly vertical, beyond", {0, 0}, {0.001, 10}, {0, 10.5}, -1},
      // A segment of one point: the distance to that point.
      {"one point", {1, 1}, {1, 1}, {4, 5}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(DistanceToSegment(c.a, c.b, c.p), c.distance, 1e-6);
  }
}

// Gives each test a 400 by 300 headless screen, one window as the current port, and a fresh
// document with its snap tool. The raw pointers are borrowed; the document's objects must not be
// used once the base fixture is torn down.
class SnapPointsTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // Install takes the host over and hands back a reference to it. The cast keeps the headless
    // type, which the tests need for reading the screen and writing pictures; the pointer is good
    // until Uninstall.
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(400, 300)));
    tb::ResetEvents();
    tb::InitWindows();
    // The order is top, left, bottom, right. The window's content starts 20 rows down, so local
    // row 60 is screen row 80.
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Drawing", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    doc_ = &NewDocument();
    handler_ = doc_->toolHandler;
    snap_ = dynamic_cast<TSnapTool*>(handler_->snapTool);
    ASSERT_NE(snap_, nullptr);
    // Every alert is answered with 1 at once, so a test never waits for a user. The presenter
    // before it is kept for TearDown.
    previousAlerts_ = SetAlertPresenter([](const AlertRequest&) { return std::int16_t(1); });
  }
  // The base fixture goes first, while the window and the host still exist; the window, the window
  // manager, the events and finally the host follow, the reverse of SetUp.
  void TearDown() override {
    SetModalDialogLoop(nullptr);
    SetAlertPresenter(previousAlerts_);
    ToolsTest::TearDown();
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
  }

  // Turns a point of the window into drawing coordinates. The pair holds v first and h second, the
  // order used for reference points and vertices throughout.
  ToolPoint World(tb::Point p) const {
    const RealPair w = doc_->layout->LayOutScreenToWorldPoint(p);
    return {w.first, w.second};
  }
  // Vertices are counted from 1, so the first one is i = 1.
  static ToolPoint Vertex(tb::Handle h, std::int16_t i) {
    const Point2DRecord v = *ElementVertex(h, i);
    return {v.first, v.second};
  }
  TLayerG& List() { return *doc_->currentSpace->list2D; }
  // The last element of the list, or no handle when the list is empty. The tests take it as the
  // newest element, which holds because new elements are appended.
  tb::Handle Last() {
    return List().ElementCount() ? List().ElementAt(List().ElementCount() - 1) : tb::kNoHandle;
  }
  // Runs the snap-points command; the dialog is answered with `answer`.
  void RunCommand(fw::IDType answer) {
    SetModalDialogLoop([this, answer](fw::TWindow& window) -> fw::IDType {
      dialogShown_ = window.FindSubviewById(fw::kOkItem) != nullptr &&
                     window.FindSubviewById(fw::kCancelItem) != nullptr;
      return answer;
    });
    auto* command = new TVrelCommand();
    command->InitForDocument(kSnapPointsDialogCommand, *doc_);
    command->SnapPointsFromSelection();
    command->Free();
    SetModalDialogLoop(nullptr);
  }
  // Makes an element of exactly these points: CreateSnapPointsElement takes what the layout has
  // collected, so points left from an earlier call must be cleared first.
  tb::Handle AddSnapPoints(const std::vector<ToolPoint>& points) {
    doc_->layout->LayOutClearReferencePoints();
    for (const ToolPoint& p : points) doc_->layout->LayOutAddReferencePoint({p.v, p.h}, false);
    CreateSnapPointsElement(*snap_);
    return Last();
  }

  host::HeadlessHost* host_ = nullptr;
  tb::WindowPtr window_ = nullptr;
  TMainDocument* doc_ = nullptr;
  TToolHandler* handler_ = nullptr;
  TSnapTool* snap_ = nullptr;
  bool dialogShown_ = false;
  AlertPresenter previousAlerts_;
};

TEST_F(SnapPointsTest, CommandBuildsOneSelectedElementOfTheReferencePoints) {
  TLayOut& layout = *doc_->layout;
  // No reference points and nothing selected: nothing is added.
  layout.LayOutClearReferencePoints();
  // Later counts are compared with this one, so the test does not depend on what a new document
  // already contains.
  const std::int32_t before = List().ElementCount();
  RunCommand(fw::kOkItem);
  EXPECT_TRUE(dialogShown_);
  EXPECT_EQ(List().ElementCount(), before);

  // Three reference points; cancelling the dialog adds nothing either.
  const std::vector<ToolPoint> points = {World({40, 40}), World({40, 120}), World({100, 80})};
  for (const ToolPoint& p : points) layout.LayOutAddReferencePoint({p.v, p.h}, false);
  RunCommand(fw::kCancelItem);
  EXPECT_EQ(List().ElementCount(), before);
  // The points are not added again after the cancelled run: cancelling leaves the collected ones
  // in place, and OK then uses all three.
  RunCommand(fw::kOkItem);
  ASSERT_EQ(List().ElementCount(), before + 1);
  const tb::Handle made = Last();
  EXPECT_EQ(ToolOfElement(made), snap_);
  // 110 bytes before the vertices and 18 for each: 110 + 3 * 18 = 164.
  EXPECT_EQ(tb::GetHandleSize(made), 164);
  EXPECT_EQ(ElementHeader(made)->pointCount, 3);
  EXPECT_EQ(ElementHeader(made)->selected, 1);
  for (std::int16_t i = 1; i <= 3; ++i) EXPECT_EQ(Vertex(made, i), points[std::size_t(i - 1)]);

  // A selected element hands its vertices in: the command adds them to the
  // points collected, and everything else is deselected.
  layout.LayOutClearReferencePoints();
  // The element just made is still selected and would hand in its own three vertices too, giving
  // more than the two expected below.
  doc_->currentSpace->DeselectAll(false);
  TTool& line = *handler_->ToolOfKind(4);
  Point2DRecord ends[2] = {{World({200, 40}).v, World({200, 40}).h, 0},
                           {World({200, 140}).v, World({200, 140}).h, 0}};
  const tb::Handle segment =
      BuildElementWithTool(*doc_->currentSpace, line, 2, ends, true, true, false);
  ASSERT_TRUE(segment);
  // With no divisions the line offers just its two ends, so the new element has exactly 2 points.
  // The hook is global and is put back straight after the command.
  const LayOutPreferencesProc previous = SetLayOutPreferencesProc([] {
    LayOutPreferences p;
    p.divisionCount = 0;
    return p;
  });
  RunCommand(fw::kOkItem);
  SetLayOutPreferencesProc(previous);
  const tb::Handle fromLine = Last();
  // If the command added nothing, Last would still be the line itself.
  ASSERT_NE(fromLine, segment);
  EXPECT_EQ(ToolOfElement(fromLine), snap_);
  EXPECT_EQ(ElementHeader(fromLine)->pointCount, 2);
  EXPECT_EQ(ElementHeader(segment)->selected, 0);
  EXPECT_EQ(ElementHeader(made)->selected, 0);
}

// Runs the real dialog from its resource and presses Cancel through its behaviour, where the other
// tests only supply an answer.
TEST_F(SnapPointsTest, ConfirmationDialogAsksWithOkAndCancel) {
  std::string title;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    // The drawing window below keeps asking for updates that nothing here
    // answers: the events are taken for a while, then the screen is read.
    fw_test::ShowWindow(*host_, window, "snap_points_dialog.png", 2000);
    title = window.GetTitle();
    fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
    EXPECT_NE(behavior, nullptr);
    if (!behavior) return fw::kCancelItem;
    behavior->PressItem(fw::kCancelItem);
    // If the press fails to dismiss the dialog, OK is returned, and the check on the result below
    // fails.
    return behavior->IsDismissed() ? behavior->GetDismisser() : fw::kOkItem;
  });
  EXPECT_EQ(RunDialogByResourceId(kSnapPointsViewId), fw::kCancelItem);
  EXPECT_EQ(title, "Snap Points");
  // The picture shows the prompt's text inside the dialog.
  int dark = 0;
  // Counts the pure black pixels of the whole screen; the mask drops the top byte, which is no
  // part of the colour.
  for (int v = 0; v < 300; ++v)
    for (int h = 0; h < 400; ++h) dark += (host_->Screen().At(h, v) & 0xFFFFFF) == 0 ? 1 : 0;
  EXPECT_GT(dark, 200);
}

TEST_F(SnapPointsTest, MarkersAreDrawnPickedAndSnappedTo) {
  TVQuickDraw qd;
  qd.SetClipRect({0, 0, 280, 400});
  // The tool only borrows this local context; the pointer must be cleared before the test returns,
  // or it would dangle.
  snap_->drawingContext = &qd;
  const tb::Rect all{0, 0, 280, 400};
  tb::EraseRect(&all);
  const tb::Handle markers = AddSnapPoints({World({60, 60}), World({60, 200}), World({200, 120})});
  const tb::Handle single = AddSnapPoints({World({150, 300})});
  ASSERT_TRUE(single);
  EXPECT_EQ(tb::GetHandleSize(single), 128);
  // On a white drawing in black, and on a black drawing in white (the
  // port's own back colour stays white): the square is a checkerboard of
  // the pen colour and the drawing's background, the cross solid over it.
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  const tb::RGBColor backgroundBefore = DrawingBackgroundColour();
  struct Case {
    const char* name;
    tb::RGBColor background, pen;
    std::uint32_t backgroundPixel, penPixel;
  };
  const Case cases[] = {{"white drawing", white, black, 0xFFFFFF, 0x000000},
                        {"black drawing", black, white, 0x000000, 0xFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDrawingBackgroundColour(c.background);
    for (tb::Handle h : {markers, single}) ElementHeader(h)->penColour = c.pen;
    // The area is filled through the fore colour, and the back colour is then set to white in both
    // cases. On the black drawing a marker that took its gaps from the port's back colour would
    // show white ones.
    tb::RGBForeColor(&c.background);
    tb::PaintRect(&all);
    tb::RGBBackColor(&white);
    snap_->DrawElement(markers);
    snap_->DrawElement(single);
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/snap_point_markers.png");
    // Takes window coordinates, v first; the 20 is the window's top on the screen, and At wants h
    // first.
    auto pixel = [&](int v, int h) { return host_->Screen().At(h, v + 20) & 0xFFFFFF; };
    EXPECT_EQ(pixel(60, 60), c.penPixel);  // the cross's centre
    EXPECT_EQ(pixel(60, 61), c.penPixel);  // its arm
    int inked = 0;                         // the grey square: a checkerboard under the cross
    for (int v = 58; v <= 62; ++v)
      for (int h = 58; h <= 62; ++h) inked += pixel(v, h) == c.penPixel ? 1 : 0;
    // The 5 by 5 square has 25 pixels. A checkerboard alone inks 12 or 13 and the cross fills some
    // of the gaps, so the count lies strictly between 12 and 25.
    EXPECT_GT(inked, 12);
    EXPECT_LT(inked, 25);
    EXPECT_EQ(pixel(60, 64), c.backgroundPixel);    // outside the marker
    EXPECT_EQ(pixel(150, 300), c.backgroundPixel);  // a single point shows nothing
    EXPECT_EQ(pixel(149, 300), c.backgroundPixel);
  }
  SetDrawingBackgroundColour(backgroundBefore);
  tb::ForeColor(tb::blackColor);
  snap_->drawingContext = nullptr;

  // Both are picked at their points, the single one too.
  for (tb::Handle h : {markers, single}) {
    PickRecord record;
    ClearPickRecord(record);
    const ToolPoint at = World(h == single ? tb::Point{150, 300} : tb::Point{200, 120});
    // The two doubles live in a temporary array, which lasts until the end of this statement.
    InitPickApertures(record, *doc_->layout, std::array<double, 2>{at.v, at.h}.data());
    EXPECT_TRUE(snap_->HitTest(h, record));
    const ToolPoint away = World({20, 350});
    InitPickApertures(record, *doc_->layout, std::array<double, 2>{away.v, away.h}.data());
    EXPECT_FALSE(snap_->HitTest(h, record));
  }

  // The next line's ends snap to the markers, also to the undrawn one.
  SetSnapWorldPointProc([](TLayOut& layout, RealPair& point) { SnapWorldPoint(layout, point); });
  // AddSnapPoints leaves its points collected in the layout. Without clearing them an end could
  // snap to a reference point at the same place, and the test would prove nothing about the
  // elements.
  doc_->layout->LayOutClearReferencePoints();
  ASSERT_TRUE(handler_->SelectToolById(1850, 0));
  // Each click is a pixel or two off its marker: (62, 201) against (60, 200) and (151, 298)
  // against (150, 300).
  for (tb::Point p : {tb::Point{62, 201}, tb::Point{151, 298}}) {
    handler_->MouseMoved(p);
    handler_->TrackPoint(p);
  }
  // The finished line arrives as a queued command, so it is in the list only after this call.
  app_.PerformQueuedCommands();
  const tb::Handle line = Last();
  ASSERT_EQ(ToolOfElement(line), handler_->ToolOfKind(4));
  // Exact equality is wanted: a snapped end takes over the marker's coordinates instead of merely
  // coming near them.
  EXPECT_EQ(Vertex(line, 1), Vertex(markers, 2));
  EXPECT_EQ(Vertex(line, 2), Vertex(single, 1));
}

TEST_F(SnapPointsTest, NearestSnapPointTakesTheNearestVertexWithinTheLimit) {
  const tb::Handle h = AddSnapPoints({{0, 0}, {10, 0}, {10, 10}});
  struct Case {
    double point[2];
    double limit;
    bool found;
    double best[2];
    double distance;
  };
  // From (9, 1) the vertex (10, 0) is sqrt(2) away, inside the limit of 2. From (9, 9) the nearest
  // is also sqrt(2) away but the limit is 0.5, so nothing changes. From (10, 5) two vertices are 5
  // away, and the later one does not replace the first.
  const Case cases[] = {
      {{9, 1}, 2, true, {10, 0}, std::sqrt(2.0)},
      {{9, 9}, 0.5, false, {9, 9}, 0.5},
      {{10, 5}, 6, true, {10, 0}, 5},  // equally near: the first that improves
  };
  for (const Case& c : cases) {
    // Both go in and come out: a hit lowers the limit to the distance found and writes the vertex
    // to best, and a miss leaves both as they were. A caller can therefore pass the same pair over
    // many elements and keep the nearest.
    double limit = c.limit, best[2] = {c.point[0], c.point[1]};
    EXPECT_EQ(snap_->NearestSnapPoint(h, c.point, &limit, best), c.found);
    EXPECT_EQ(best[0], c.best[0]);
    EXPECT_EQ(best[1], c.best[1]);
    EXPECT_DOUBLE_EQ(limit, c.distance);
  }
  // Other kinds offer no snap points.
  double limit = 100, best[2] = {0, 0};
  const double at[2] = {0, 0};
  EXPECT_FALSE(handler_->ToolOfKind(4)->NearestSnapPoint(h, at, &limit, best));
}

// Writes a two-point element, turns its multi-byte fields round by hand, and reads both versions
// back.
TEST_F(SnapPointsTest, RecordReadsBackFromEitherByteOrder) {
  const tb::Handle h = AddSnapPoints({{1.5, -2}, {3.25, 4}});
  const Bytes bytes = Capture([&](std::int16_t f) { snap_->WriteElement(f, h); });
  // The record of 110 + 2 * 18 = 146 bytes stands between two fields of 4 bytes.
  ASSERT_EQ(bytes.size(), 4u + 146u + 4u);
  Bytes foreign = bytes;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(foreign.begin() + std::ptrdiff_t(at),
                 foreign.begin() + std::ptrdiff_t(at + width));
  };
  rev(0, 4);
  rev(4, 4);
  // Offsets inside the record are counted from byte 4 of the stream, hence the added 4 here and
  // below.
  for (std::size_t o : {4, 12, 20, 28}) rev(4 + o, 8);
  rev(4 + 38, 2);
  rev(4 + 48, 2);
  for (std::size_t o = 86; o < 110; o += 2) rev(4 + o, 2);
  // The two vertices start at 110 and 128; each has two 8-byte coordinates, and its last two bytes
  // are left as they are.
  for (std::size_t o : {110, 118, 128, 136}) rev(4 + o, 8);
  rev(foreign.size() - 4, 4);
  for (bool other : {false, true}) {
    SCOPED_TRACE(other);
    // A global flag that the reader consults; it is cleared after each reading so that it cannot
    // affect the next one.
    ForeignByteOrderFlag = other ? 1 : 0;
    tb::Handle read;
    Replay(other ? foreign : bytes, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    ClearReadingFlags();
    ASSERT_TRUE(read);
    EXPECT_EQ(ToolOfElement(read), snap_);
    // The comparison covers the record from byte 36 to its end, vertices included; the first 36
    // bytes are left out.
    EXPECT_EQ(std::memcmp(tb::Deref(read) + 36, tb::Deref(h) + 36, 146 - 36), 0);
    snap_->DisposeElement(&read);
  }
}

// A tool whose elements stand in a fixed 3D box.
class BoxTool : public TTool {
 public:
  bool GetBounds3D(tb::Handle, RealBox3D& box) const override {
    box.min[0] = 1, box.min[1] = 2, box.min[2] = -3;
    box.max[0] = 5, box.max[1] = 10, box.max[2] = 7;
    return true;
  }
};

TEST_F(SnapPointsTest, CentreFromBoundsByPlacementMode) {
  BoxTool box;
  struct Case {
    const char* name;
    std::int16_t mode;
    std::int32_t size;
    double centre[2];
    double height;
  };
  // Bounds (2, 4)-(6, 12); the box (1, 2, -3)-(5, 10, 7).
  const Case cases[] = {
      {"mode 2: the 2D bounds", 2, 170, {4, 8}, 0},
      {"mode 3: the 3D box", 3, 170, {3, 6}, -3},
      {"mode 1: unchanged", 1, 170, {-1, -1}, -1},
      {"mode 0: unchanged", 0, 170, {-1, -1}, -1},
      {"too short for the fields", 2, 161, {-1, -1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::OwnedHandle h(tb::NewHandleClear(c.size));
    ElementRecord& e = *ElementHeader(h.get());
    // The record names its tool by object id, which is how the 3D box of this local tool is
    // reached.
    e.tool = box.GetObjectId();
    e.minV = 2, e.minH = 4, e.maxV = 6, e.maxH = 12;
    const double unset[3] = {-1, -1, -1};
    std::uint8_t* bytes = tb::Deref(h.get());
    // The centre is three doubles from byte 134. They start at -1, a value no case computes for v
    // or h, so an untouched field can be told from a written one.
    std::memcpy(bytes + 134, unset, std::min<std::size_t>(24, std::size_t(c.size) - 134));
    // In the short record the second byte of the mode would lie past the end, so it is not
    // written.
    if (c.size >= 162) std::memcpy(bytes + 160, &c.mode, 2);
    SetElementCentreFromBounds(h.get());
    double got[3] = {-1, -1, -1};
    std::memcpy(got, tb::Deref(h.get()) + 134,
                std::min<std::size_t>(24, std::size_t(c.size) - 134));
    EXPECT_EQ(got[0], c.centre[0]);
    EXPECT_EQ(got[1], c.centre[1]);
    if (c.size >= 158) {
      EXPECT_EQ(got[2], c.height);
    }
  }
}

}  // namespace
}  // namespace tools_test
