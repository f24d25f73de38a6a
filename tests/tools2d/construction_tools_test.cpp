// The tools that act without building an element: the parallel copy at a
// typed distance (the distance dialog driven through the modal loop), the
// point-by-area rectangle that selects vertices, and the texture direction.
// Pictures: tools2d_parallel_distance_dialog.png, tools2d_point_by_area.png.
#include <cmath>
#include <memory>
#include <string>

#include "core/layout_links.h"
#include "geometry/intersection_snap.h"
#include "platform/events/events.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/construction_tools.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace tools2d_test {
namespace {

// Drives three tools through the tool handler on a headless window and checks what they leave in
// the layout, the vertex marks and the handler's texture fields. Pixels are turned into world
// points by the same layout mapping the tools are compared against, so expected values follow the
// current view. A test selects a tool, sets the modifiers or the dialog's answer, and only then
// clicks, since the tool acts during the click. The drawing tests instead call the feedback method
// directly in an offscreen world and count the pixels that are no longer white.
constexpr std::int16_t kParallelDistance = 930;
constexpr std::int16_t kPointByArea = 2001;
constexpr std::int16_t kTextureDirection = -8770;
constexpr std::int16_t kPolylineCommand = 1840;

class ConstructionToolsTest : public Tools2DTest {
 protected:
  // The base fixture comes first because the helpers use its handler, document and application
  // objects. Shift is a global, so it is cleared here and again in TearDown to keep one test's
  // state from reaching the next.
  void SetUp() override {
    Tools2DTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(640, 400);
    gLastEventShiftDown = false;
  }
  void TearDown() override {
    // The installed loop captures this fixture, so it is removed before the windows stop and the
    // fixture goes away.
    SetModalDialogLoop(nullptr);
    gLastEventShiftDown = false;
    fw_test::StopHeadlessWindows();
    Tools2DTest::TearDown();
  }

  // Takes pixels row first, (v, h), and gives the world point in the same order. The coordinates
  // must fit 16 bits, as they are narrowed for the layout.
  ToolPoint At(int v, int h) const {
    const RealPair w = handler_->layout->LayOutScreenToWorldPoint(
        tb::Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)});
    return {w.first, w.second};
  }
  // Follows the pointer to the place before pressing there, then runs the commands the click
  // queued, so checks made after this call see their effect.
  void Click(tb::Point p) {
    handler_->MouseMoved(p);
    handler_->TrackPoint(p);
    app_.PerformQueuedCommands();
  }
  // Requires the handler to hold a tool of this class under the id; the cast's result is
  // dereferenced directly.
  TDistParalela& Parallel() {
    return *dynamic_cast<TDistParalela*>(handler_->FindToolById(kParallelDistance));
  }

  // Answers the distance dialog: records what 'Dist' offers, types `typed`
  // (when given) and presses the item.
  void AnswerDistance(const char* typed, fw::IDType item) {
    // The loop keeps the pointer to the typed text, not a copy, so the text must live until the
    // dialog has run; the string literals used here do.
    SetModalDialogLoop([this, typed, item](fw::TWindow& window) -> fw::IDType {
      // Counted before the view is looked up, so a dialog without the expected view still shows in
      // the count.
      ++dialogs_;
      auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
      if (!view) return fw::kCancelItem;
      // Read before anything is typed, so it is the tool's own offer that is recorded.
      tb::Str255 text;
      view->GetTextById(fw::MakeID("Dist"), text);
      offered_ = text.Str();
      if (typed) {
        auto* field = dynamic_cast<fw::TEditText*>(view->FindSubviewById(fw::MakeID("Dist")));
        field->SelectAll();
        field->GetFloatingTextView()->SetText(typed);
      }
      fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
      behavior->PressItem(item);
      // A press that leaves the dialog open is returned as Cancel, so a refused entry cannot pass
      // for a confirmed one.
      return behavior->IsDismissed() ? behavior->GetDismisser() : fw::kCancelItem;
    });
  }

  // With the polyline tool current, the snap key's hand-over: the parallel
  // tool becomes current with the reference line a-b.
  void StartParallel(const RealPair& a, const RealPair& b) {
    // The polyline tool is selected first so there is a known tool to return to. A failed ASSERT
    // leaves only this helper; the calling test carries on.
    ASSERT_TRUE(handler_->SelectToolById(kPolylineCommand, 0));
    previous_ = handler_->CurrentTool();
    ASSERT_TRUE(handler_->SelectToolById(kParallelDistance, 1));
    ASSERT_EQ(handler_->CurrentTool(), &Parallel());
    handler_->CurrentTool()->SetReferenceLine(a, b);
  }

  // Uses the layout's own formatting, so the expected text follows the units in force instead of
  // being fixed here.
  std::string Formatted(double length) const {
    tb::Str255 s;
    handler_->layout->FormatLength(length, s);
    return s.Str();
  }

  host::HeadlessHost* host_ = nullptr;
  // The tool that was current before the parallel one; it must be current again once the click is
  // dealt with, confirmed or cancelled.
  TTool* previous_ = nullptr;
  int dialogs_ = 0;
  // Keeps the text of the last dialog that ran; it is not cleared between cases.
  std::string offered_;
};

// ---- Parallel copy at a distance -------------------------------------------------------

TEST_F(ConstructionToolsTest, ParallelCopyOffersTheClicksDistanceAndPlacesTheLine) {
  handler_->layout->unitSystem = 1;  // metres: typed lengths are world units
  const tb::Point click{150, 200};
  const ToolPoint c = At(click.v, click.h);
  struct Case {
    const char* name;
    double side;        // the reference line lies 5 units this way across from the click
    const char* typed;  // none: the offered distance is confirmed
    double expectedH;   // where the construction line crosses, relative to the click
  };
  // The copy moves from the reference line towards the click. With side 5 the line lies at c.h +
  // 5; typing 2 brings it to c.h + 3, and confirming the offered 5 brings it to c.h itself.
  const Case cases[] = {
      {"left, as offered", -5, nullptr, 0},
      {"right, as offered", 5, nullptr, 0},
      {"left, 0 typed: on the line", -5, "0", -5},
      {"right, 2 typed: 3 from the click", 5, "2", 3},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    // Drops the snap line the previous case left, so the state checked below comes from this case.
    handler_->layout->LayOutClearState();
    dialogs_ = 0;
    // The reference line runs along v, 5 units across from the click.
    const RealPair a{c.v - 3, c.h + cs.side}, b{c.v + 7, c.h + cs.side};
    StartParallel(a, b);
    // Must be installed before the click, because the dialog opens and is answered inside it.
    AnswerDistance(cs.typed, fw::kOkItem);
    Click(click);
    EXPECT_EQ(dialogs_, 1);
    // The offer is a plain distance: 5 on either side of the click, with no sign for the left.
    EXPECT_EQ(offered_, Formatted(5));
    EXPECT_EQ(handler_->CurrentTool(), previous_) << "the tool returns to the previous one";
    TLayOut& layout = *handler_->layout;
    // The result is a snap line held by the layout, not an element; its two ends are the
    // constraint points read next.
    ASSERT_EQ(layout.snapState, kSnapLine);
    const RealPair p = layout.constraintPoints[0], q = layout.constraintPoints[1];
    // Parallel to the reference line and moved across by the distance.
    EXPECT_NEAR(p.first, a.first, 1e-9);
    EXPECT_NEAR(q.first, b.first, 1e-9);
    EXPECT_NEAR(p.second, c.h + cs.expectedH, 1e-6);
    EXPECT_NEAR(q.second, p.second, 1e-9);
  }
}

// The dotted line runs through the pointer as it moves, in the order the
// tool handler follows the mouse (the point buffer takes the new position,
// the old line is taken away, the new one drawn): one line on the screen,
// where the pointer is, and none once it is taken away.
TEST_F(ConstructionToolsTest, ParallelCopyFeedbackFollowsThePointer) {
  tb::GWorldPtr world = nullptr;
  const tb::Rect r{0, 0, 400, 640};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  // The current port and device are saved so they can be put back before the offscreen world is
  // disposed of.
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&r);
  // Both points share row 100, so the reference line is horizontal on the screen and a parallel
  // through the pointer fills a single pixel row that can be counted.
  const ToolPoint a = At(100, 50), b = At(100, 300);  // along the screen's rows
  StartParallel({a.v, a.h}, {b.v, b.h});
  TDistParalela& tool = Parallel();
  ToolPoint* points = tool.Points();
  ASSERT_NE(points, nullptr);
  std::uint8_t shown = 0, drawn = 0;
  auto moveTo = [&](int v) {
    // The slot after the clicked points holds the pointer's position. The point arguments below
    // are empty, so the line's place can come only from this buffer.
    points[tool.clickedCount] = At(v, 200);
    // The buffer already holds the new position here, so the tool has to remember where it drew
    // the old line; working it out again would leave row 150 marked.
    if (drawn) tool.DrawFeedbackSegment({}, {}, 0, shown, drawn, 1);
    tool.DrawFeedbackSegment({}, {}, 0, shown, drawn, 2);
  };
  const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world->portPixMap);
  // Counts the pixels in a row that differ from the white left by EraseRect. The pixel reader
  // takes h before v, the reverse of the points here.
  auto markedInRow = [&](int v) {
    int n = 0;
    for (int h = 0; h < 640; ++h) {
      const tb::RGBColor c = tb::PixelValue2Color(
          pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world->portPixMap), h, v));
      n += !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
    }
    return n;
  };
  moveTo(150);
  // A line dotted at every other pixel across the 640 columns marks 320, so passing 300 needs
  // nearly the full width.
  EXPECT_GT(markedInRow(150), 300);
  moveTo(250);
  EXPECT_EQ(markedInRow(150), 0) << "the old line is gone";
  EXPECT_GT(markedInRow(250), 300) << "the line follows the pointer";
  tool.DrawFeedbackSegment({}, {}, 0, shown, drawn, 1);
  EXPECT_EQ(markedInRow(250), 0) << "taken away";
  EXPECT_EQ(drawn, 0);
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
}

TEST_F(ConstructionToolsTest, ParallelCopyCancelledOrWithoutDirectionChangesNothing) {
  const tb::Point click{150, 200};
  const ToolPoint c = At(click.v, click.h);
  struct Case {
    const char* name;
    RealPair a, b;
    int dialogs;
  };
  // The first line has a direction and leads to one dialog; the second has equal ends, so there is
  // nothing to be parallel to and the dialog count must stay 0.
  const Case cases[] = {
      {"cancelled", {c.v, c.h - 5}, {c.v + 10, c.h - 5}, 1},
      {"equal points: nothing asked", {c.v, c.h - 5}, {c.v, c.h - 5}, 0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    handler_->layout->LayOutClearState();
    dialogs_ = 0;
    StartParallel(cs.a, cs.b);
    // A usable 3 is typed before Cancel, so a value that got through would show up as a snap line.
    AnswerDistance("3", fw::kCancelItem);
    Click(click);
    EXPECT_EQ(dialogs_, cs.dialogs);
    EXPECT_EQ(handler_->layout->snapState, 0);
    EXPECT_EQ(Parallel().lineA, cs.a);
    EXPECT_EQ(Parallel().lineB, cs.b);
    EXPECT_EQ(handler_->CurrentTool(), previous_);
  }
}

TEST_F(ConstructionToolsTest, TheDistanceDialogShowsItsField) {
  // Opens the window directly, without a tool or the modal loop, so its content can be filled in
  // and pictured.
  fw::DialogScope scope{fw::MakeDialogWindow(2026), fw::GetCurrentTarget()};
  ASSERT_TRUE(scope.window);
  auto* view = dynamic_cast<TMyDialView*>(scope.window->FindSubviewById(fw::MakeID("VW01")));
  ASSERT_TRUE(view);
  view->SetRealById(fw::MakeID("Dist"), 5, handler_->layout);
  fw_test::ShowWindow(*host_, *scope.window, "tools2d_parallel_distance_dialog.png");
  EXPECT_TRUE(scope.window->FindSubviewById(fw::MakeID("ok  ")));
}

// ---- Point by area -------------------------------------------------------------------

TEST_F(ConstructionToolsTest, PointByAreaSelectsTheRectanglesVerticesShiftToggles) {
  // Vertices at pixels: 1 (60,60), 2 (60,120), 3 (120,120); a second
  // polyline far off keeps a marked vertex unless Shift is held.
  auto add = [this](std::vector<ToolPoint> p) {
    return Polyline().AddElementFromPoints(p.data(), static_cast<std::int16_t>(p.size()), false,
                                           tb::Str31("e"));
  };
  const tb::Handle a = add({At(60, 60), At(60, 120), At(120, 120)});
  const tb::Handle b = add({At(250, 300), At(260, 340)});
  ASSERT_TRUE(a && b);
  // Writes the marks as one digit per vertex, in vertex order; vertices are numbered from 1, so
  // "011" means 2 and 3 are marked.
  auto marks = [](tb::Handle h) {
    std::string s;
    for (int i = 1; i <= ElementHeader(h)->pointCount; ++i)
      s += ElementVertex(h, i)->flag ? '1' : '0';
    return s;
  };
  struct Case {
    const char* name;
    bool shift;
    const char* before_a;
    const char* before_b;
    const char* after_a;
    const char* after_b;
  };
  // The rectangle (50,100)-(130,130) holds vertices 2 and 3 of a.
  const Case cases[] = {
      {"without Shift: only the new rectangle", false, "101", "10", "011", "00"},
      {"with Shift: toggled, the rest kept", true, "101", "10", "110", "10"},
  };
  // Without Shift the old marks are dropped and 2 and 3 set: 101 becomes 011, and b becomes 00.
  // With Shift only the vertices inside flip: 101 becomes 110, while b, outside the rectangle,
  // keeps 10.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_->vertexMode = 0;
    // Both elements get their marks and selection back, since the previous case changed them.
    for (auto [h, m] : {std::pair{a, c.before_a}, std::pair{b, c.before_b}}) {
      for (int i = 1; i <= ElementHeader(h)->pointCount; ++i)
        ElementVertex(h, i)->flag = m[i - 1] == '1';
      ElementHeader(h)->selected = 1;
    }
    ASSERT_TRUE(handler_->SelectToolById(kPointByArea, 0));
    // Held across both corner clicks and released straight after, so the global does not affect
    // the next case's tool selection.
    gLastEventShiftDown = c.shift;
    Click({50, 100});
    Click({130, 130});
    gLastEventShiftDown = false;
    EXPECT_EQ(marks(a), c.after_a);
    EXPECT_EQ(marks(b), c.after_b);
    EXPECT_EQ(ElementHeader(a)->selected != 0, std::string(c.after_a) != "000");
    if (!c.shift) {
      EXPECT_TRUE(handler_->VertexEditMode());
    }
    EXPECT_EQ(doc_->currentSpace->list2D->ElementCount(), 2) << "no element is built";
  }
}

// Choosing the tool enters vertex editing, which stays on once it is on.
TEST_F(ConstructionToolsTest, PointByAreaEntersVertexEditingWhenChosen) {
  // Starts once from off and once from on; a choice that merely toggled the mode would fail the
  // second.
  for (std::uint8_t before : {0, 1}) {
    SCOPED_TRACE(int(before));
    handler_->vertexMode = before;
    ASSERT_TRUE(handler_->SelectToolById(kPointByArea, 0));
    EXPECT_TRUE(handler_->VertexEditMode());
  }
}

TEST_F(ConstructionToolsTest, PointByAreaFramesItsRectangle) {
  tb::GWorldPtr world = nullptr;
  const tb::Rect r{0, 0, 200, 200};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&r);
  TTool& tool = *handler_->FindToolById(kPointByArea);
  std::uint8_t shown = 0, drawn = 0;
  // The third argument is the number of points already clicked: with 0 there is no corner to start
  // from, with 1 the frame is drawn.
  tool.DrawFeedbackSegment({40, 30}, {150, 170}, 0, shown, drawn, 0);
  EXPECT_EQ(drawn, 0) << "nothing before the first point";
  tool.DrawFeedbackSegment({40, 30}, {150, 170}, 1, shown, drawn, 0);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(tb::WritePixMapPNG(world->portPixMap,
                               std::string(ORB_BUILD_DIR) + "/tools2d_point_by_area.png"),
            0);
  const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world->portPixMap);
  auto marked = [&](int v, int h) {
    const tb::RGBColor c = tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world->portPixMap), h, v));
    return !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
  };
  int onFrame = 0;
  // Rows 40 and 150 are the frame's top and bottom, 141 pixels each. A solid frame would give 282;
  // at every other pixel each row gives about 70, so more than 100 needs both edges.
  for (int h = 30; h <= 170; ++h) onFrame += marked(40, h) + marked(150, h);
  EXPECT_GT(onFrame, 100) << "grey frame: about every other pixel";
  EXPECT_LT(onFrame, 282);
  EXPECT_FALSE(marked(100, 100)) << "the inside stays";
  // In XOR, the second drawing takes it away.
  tool.DrawFeedbackSegment({40, 30}, {150, 170}, 1, shown, drawn, 0);
  onFrame = 0;
  for (int h = 30; h <= 170; ++h) onFrame += marked(40, h) + marked(150, h);
  EXPECT_EQ(onFrame, 0);
  // The saved port is made current first, so the world being disposed of is no longer the one
  // drawn into.
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
}

// ---- Texture direction -----------------------------------------------------------------

TEST_F(ConstructionToolsTest, TextureDirectionSetsOriginDirectionAndTheRadiusOfKind4) {
  struct Case {
    const char* name;
    std::int32_t mappingKind;
    tb::Point p1, p2;
    bool changes;
    bool radiusChanges;
  };
  const Case cases[] = {
      {"kind 4 takes the radius", 4, {100, 100}, {100, 160}, true, true},
      {"kind 3 keeps the radius", 3, {100, 100}, {160, 100}, true, false},
      {"equal points apply nothing", 4, {100, 100}, {100, 100}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_->mappingKind = c.mappingKind;
    // Known starting values, set again for each case, show whether the clicks wrote anything:
    // equal points must leave -7, (0, 1) and 2.5 as they are.
    handler_->textureOrigin[0] = handler_->textureOrigin[1] = -7;
    handler_->textureDirection[0] = 0;
    handler_->textureDirection[1] = 1;
    handler_->textureRadius = 2.5;
    handler_->textureMode = 3;
    ASSERT_TRUE(handler_->SelectToolById(kTextureDirection, 0));
    auto& tool = *dynamic_cast<TSetTextureDirection*>(handler_->CurrentTool());
    EXPECT_EQ(tool.textureModeWord, 3) << "taken at activation";
    handler_->textureMode = 5;  // the handler's own word is put back after the apply
    Click(c.p1);
    Click(c.p2);
    EXPECT_EQ(handler_->textureMode, 5);
    const ToolPoint w1 = At(c.p1.v, c.p1.h), w2 = At(c.p2.v, c.p2.h);
    // For equal points the length is 0 and dividing by it gives NaN, so the quotients are used
    // only where a change is expected.
    const double dv = w2.v - w1.v, dh = w2.h - w1.h, len = std::hypot(dv, dh);
    if (c.changes) {
      EXPECT_DOUBLE_EQ(double{handler_->textureOrigin[0]}, w1.v);
      EXPECT_DOUBLE_EQ(double{handler_->textureOrigin[1]}, w1.h);
      EXPECT_DOUBLE_EQ(double{handler_->textureDirection[0]}, dv / len);
      EXPECT_DOUBLE_EQ(double{handler_->textureDirection[1]}, dh / len);
      EXPECT_NEAR(
          std::hypot(double{handler_->textureDirection[0]}, double{handler_->textureDirection[1]}),
          1, 1e-12);
    } else {
      EXPECT_EQ(double{handler_->textureOrigin[0]}, -7);
      EXPECT_EQ(double{handler_->textureDirection[0]}, 0);
      EXPECT_EQ(double{handler_->textureDirection[1]}, 1);
      EXPECT_FALSE(std::isnan(double{handler_->textureDirection[0]}));
    }
    // Kind 4 takes the world distance between the two clicks as its radius; the other cases must
    // still hold the 2.5 set above.
    EXPECT_DOUBLE_EQ(double{handler_->textureRadius}, c.radiusChanges ? len : 2.5);
  }
}

}  // namespace
}  // namespace tools2d_test
