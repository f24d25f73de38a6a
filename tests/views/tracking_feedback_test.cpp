// While a tool follows the mouse in the drawing view, its rubber band is on
// the screen that the host shows: after each move the band of that mouse
// position shows and the one before it is gone, both during a drag and
// between the clicks of a two-click figure; after the gesture nothing of
// the band is left, the screen is what a full redraw draws. The program's
// own event loop runs (TApplication::PollEvent), and the screen is read as
// the host last showed it, never copied to the host by the test.
#include <algorithm>
#include <functional>
#include <utility>

#include "context/drawing_resources.h"
#include "core/scratch_buffer.h"
#include "editing/editing_unit.h"
#include "platform/host/keys.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"
#include "views_test_support.h"

namespace views_test {
namespace {

constexpr std::int16_t kLineTool = 1850;
constexpr std::int16_t kRectangleTool = 1860;
constexpr std::int16_t kSelectionTool = 2000;

// A headless screen that keeps a copy of what it shows each time the
// program takes a mouse move or release while it watches: the frame the user
// saw just before that input.
class WatchingHost : public host::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  bool watching = false;
  std::vector<host::FrameBuffer> shown;

  void WriteFrame(const host::FrameBuffer& frame, const std::string& path) {
    host::FrameBuffer saved = screen_;
    screen_ = frame;
    WritePng(path);
    screen_ = std::move(saved);
  }

 protected:
  void OnTaken(const host::InputEvent& e) override {
    if (watching && (e.kind == host::InputKind::kMouseMove || e.kind == host::InputKind::kMouseUp))
      shown.push_back(Screen());
    HeadlessHost::OnTaken(e);
  }
};

// A stretch of the band that the mouse at one position draws and the next
// position does not: its middle is looked at.
struct Stretch {
  fw::VPoint from;
  fw::VPoint to;
};

// The rectangle element the move and scale cases start from: its corners
// relative to the middle of the view.
constexpr int kTop = -60, kLeft = -120, kHeight = 60, kWidth = 80;

struct Case {
  const char* name;
  std::int16_t command;
  bool withElement;  // a selected rectangle is drawn first
  bool drag;         // press, drag, release; else click, moves, click
  bool keepTool;     // the drawing tool stays chosen after a figure
  fw::VPoint press;  // relative to the middle of the view
  fw::VPoint moves[3];
  // The stretch of the band for the mouse at `at` (press and `at` relative
  // to the middle of the view).
  std::function<Stretch(fw::VPoint press, fw::VPoint at)> band;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The bottom edge of the frame spanned by the press and the mouse.
Stretch FrameBottom(fw::VPoint press, fw::VPoint at) { return {fw::VPoint{at.v, press.h}, at}; }
// The line from the press to the mouse.
Stretch Line(fw::VPoint press, fw::VPoint at) { return {press, at}; }
// The bottom edge of the element's bounds moved by the drag.
Stretch MovedBottom(fw::VPoint press, fw::VPoint at) {
  const int dv = at.v - press.v, dh = at.h - press.h;
  return {fw::VPoint{kTop + kHeight + dv, kLeft + dh},
          fw::VPoint{kTop + kHeight + dv, kLeft + kWidth + dh}};
}
// The bottom edge of the element's bounds scaled about the top right corner
// while the bottom left one follows the mouse.
Stretch ScaledBottom(fw::VPoint, fw::VPoint at) { return {at, fw::VPoint{at.v, kLeft + kWidth}}; }

const Case kCases[] = {
    {"rectangle_drag",
     kRectangleTool,
     false,
     true,
     false,
     {-40, -60},
     {{-10, -10}, {20, 80}, {60, 20}},
     FrameBottom},
    {"rectangle_clicks",
     kRectangleTool,
     false,
     false,
     false,
     {-40, -60},
     {{-10, -10}, {20, 80}, {60, 20}},
     FrameBottom},
    {"rectangle_drag_tool_kept",
     kRectangleTool,
     false,
     true,
     true,
     {-40, -60},
     {{-10, -10}, {20, 80}, {60, 20}},
     FrameBottom},
    {"line_clicks",
     kLineTool,
     false,
     false,
     false,
     {-40, -60},
     {{-10, -10}, {20, 80}, {60, 20}},
     Line},
    {"line_clicks_tool_kept",
     kLineTool,
     false,
     false,
     true,
     {-40, -60},
     {{-10, -10}, {20, 80}, {60, 20}},
     Line},
    {"line_drag",
     kLineTool,
     false,
     true,
     false,
     {-40, -60},
     {{-10, -10}, {20, 80}, {60, 20}},
     Line},
    {"selection_rectangle",
     kSelectionTool,
     false,
     true,
     false,
     {-40, -60},
     {{-10, -10}, {20, 80}, {60, 20}},
     FrameBottom},
    // On the element's left edge: its body.
    {"move",
     kSelectionTool,
     true,
     true,
     false,
     {kTop + 30, kLeft},
     {{kTop + 60, kLeft + 50}, {kTop + 90, kLeft + 140}, {kTop + 130, kLeft + 80}},
     MovedBottom},
    // On the element's bottom left corner, which is no vertex of it.
    {"corner_scale",
     kSelectionTool,
     true,
     true,
     false,
     {kTop + kHeight, kLeft},
     {{kTop + kHeight + 30, kLeft - 50},
      {kTop + kHeight + 60, kLeft - 140},
      {kTop + kHeight + 100, kLeft - 80}},
     ScaledBottom},
};

class TrackingFeedbackTest : public ViewsTest, public testing::WithParamInterface<Case> {
 protected:
  std::unique_ptr<host::HeadlessHost> MakeHost() override {
    auto h = std::make_unique<WatchingHost>(1024, 768);
    watch_ = h.get();
    return h;
  }
  void SetUp() override {
    ViewsTest::SetUp();
    InitTools2DUnit();
    InitEditingUnit();
    InitPolylineUnit();
    // The drawing context's buffers, which the program makes at start-up.
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    doc_ = &NewDocument();
    window_ = &OpenDrawing(*doc_);
    view_ = window_->workView;
    ASSERT_NE(view_, nullptr);
    ResetClickCount();
    middle_ = VisibleMiddle(*view_);
    Run();
  }

  // The program's loop until it waits with nothing left to do (a turn that
  // performed a command is followed by one more, whose wait shows the
  // screen).
  void Run() {
    ASSERT_TRUE(host_->Settle([this] {
      const bool queued = app_.QueuedCommandCount() > 0;
      return app_.PollEvent(0) || queued;
    }));
  }
  void Choose(std::int16_t command) {
    app_.GetTarget()->HandleMenuCommand(command);
    Run();
  }
  // A point relative to the middle of the view, on the screen.
  fw::VPoint Screen(const fw::VPoint& relative) {
    return Global(*view_, fw::VPoint{middle_.v + relative.v, middle_.h + relative.h});
  }
  void Press(const fw::VPoint& relative) {
    const fw::VPoint g = Screen(relative);
    host_->MouseDown(g.h, g.v);
  }
  void Release(const fw::VPoint& relative) {
    const fw::VPoint g = Screen(relative);
    host_->MouseUp(g.h, g.v);
  }
  void Move(const fw::VPoint& relative) {
    const fw::VPoint g = Screen(relative);
    host_->MouseMove(g.h, g.v);
  }
  void Click(const fw::VPoint& relative) {
    Press(relative);
    Release(relative);
    Run();
    host_->AdvanceTicks(120);  // the next press is no double click
  }
  const host::FrameBuffer& Shown() const { return host_->Screen(); }

  // Whether a pixel near the middle of the stretch differs between the two
  // frames (the grey pen changes every other pixel, so a few are looked at).
  bool Differs(const host::FrameBuffer& a, const host::FrameBuffer& b, const Stretch& s) {
    const fw::VPoint from = Screen(s.from), to = Screen(s.to);
    for (int i = -4; i <= 4; ++i) {
      const double t = 0.5 + i / 100.0;
      const int x = static_cast<int>(from.h + (to.h - from.h) * t + 0.5);
      const int y = static_cast<int>(from.v + (to.v - from.v) * t + 0.5);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (a.At(x + dx, y + dy) != b.At(x + dx, y + dy)) return true;
    }
    return false;
  }
  // The places where two frames differ, for a failure message.
  static std::string Difference(const host::FrameBuffer& a, const host::FrameBuffer& b) {
    int count = 0, left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.At(x, y) != b.At(x, y)) {
          ++count;
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    if (count == 0) return "none";
    return std::to_string(count) + " pixels in (" + std::to_string(left) + "," +
           std::to_string(top) + ")-(" + std::to_string(right) + "," + std::to_string(bottom) + ")";
  }
  std::string PngPath(const std::string& name) {
    return std::string(ORB_BUILD_DIR) + "/tests/views/tracking_" + name + ".png";
  }

  WatchingHost* watch_ = nullptr;
  TMainDocument* doc_ = nullptr;
  TAppWindow* window_ = nullptr;
  TWorkView* view_ = nullptr;
  fw::VPoint middle_;
};

TEST_P(TrackingFeedbackTest, TheBandFollowsTheMouseAndNothingOfItStays) {
  const Case& c = GetParam();
  gPreferences.returnToTool = c.keepTool ? 1 : 0;
  if (c.withElement) {
    // A rectangle drawn by dragging; it stays selected.
    Choose(kRectangleTool);
    Press({kTop, kLeft});
    Move({kTop + kHeight / 2, kLeft + kWidth / 2});
    Move({kTop + kHeight, kLeft + kWidth});
    Release({kTop + kHeight, kLeft + kWidth});
    Run();
    host_->AdvanceTicks(120);
  }
  Choose(c.command);
  const host::FrameBuffer before = Shown();

  // frames[k]: the screen shown with the mouse at moves[k].
  std::vector<host::FrameBuffer> frames;
  if (c.drag) {
    watch_->shown.clear();
    watch_->watching = true;
    Press(c.press);
    for (const fw::VPoint& m : c.moves) Move(m);
    Release(c.moves[2]);
    Run();
    watch_->watching = false;
    // Taken at the second move, the third move and the release.
    ASSERT_EQ(watch_->shown.size(), 4u);
    frames.assign(watch_->shown.begin() + 1, watch_->shown.end());
  } else {
    Click(c.press);
    for (const fw::VPoint& m : c.moves) {
      Move(m);
      Run();
      frames.push_back(Shown());
    }
    // The second press comes where no move was followed.
    Click(fw::VPoint{c.moves[2].v + 7, c.moves[2].h + 13});
  }
  watch_->WriteFrame(frames[1], PngPath(std::string(c.name) + "_mid"));

  for (int k = 0; k < 3; ++k) {
    const Stretch band = c.band(c.press, c.moves[k]);
    EXPECT_TRUE(Differs(frames[k], before, band)) << "the band of move " << k << " shows";
    if (k + 1 < 3) {
      EXPECT_FALSE(Differs(frames[k + 1], before, band))
          << "the band of move " << k << " is gone after the next move";
    }
  }

  const host::FrameBuffer after = Shown();
  host_->WritePng(PngPath(std::string(c.name) + "_end"));
  window_->ForceRedraw();
  Run();
  EXPECT_EQ(Difference(after, Shown()), "none")
      << "the screen after the gesture is what a full redraw draws";
}

// With the measurement preference on, an arrow points from the last
// clicked point to the mouse while a figure is drawn: it moves with the
// mouse, a redraw of the view shows it as it was, and when the tool's use
// ends nothing of it is left: the screen is the one before the tool was
// used.
using MeasuringArrowTest = TrackingFeedbackTest;

TEST_F(MeasuringArrowTest, TheArrowFollowsTheMouseAndNothingOfItStays) {
  constexpr std::int16_t kPolylineTool = 1840;
  const std::uint8_t measuring = gPreferences.showVertices;
  tb::ScopeExit restore([&] { gPreferences.showVertices = measuring; });
  gPreferences.showVertices = 1;
  Choose(kPolylineTool);
  const host::FrameBuffer before = Shown();
  // Whether a frame differs from `before` beside the arrow's head for the
  // mouse at `at`, below the first point: the head's two strokes run back
  // from the mouse either side of the shaft, where the band of the figure,
  // on the shaft's column, never comes.
  auto headShows = [&](const host::FrameBuffer& frame, fw::VPoint at) {
    const fw::VPoint g = Screen(at);
    for (int dh : {-4, -3, -2, 2, 3, 4})
      for (int dv = -9; dv <= -3; ++dv)
        if (frame.At(g.h + dh, g.v + dv) != before.At(g.h + dh, g.v + dv)) return true;
    return false;
  };
  const fw::VPoint first{-150, -20}, near{-40, -20}, far{100, -20};
  Click(first);
  Move(near);
  Run();
  const host::FrameBuffer atNear = Shown();
  EXPECT_TRUE(headShows(atNear, near)) << "the arrow points at the mouse";
  Move(far);
  Run();
  const host::FrameBuffer atFar = Shown();
  watch_->WriteFrame(atFar, PngPath("measuring_arrow"));
  EXPECT_TRUE(headShows(atFar, far)) << "the arrow follows the mouse";
  EXPECT_FALSE(headShows(atFar, near)) << "the arrow's old head is gone";

  window_->ForceRedraw();
  Run();
  EXPECT_EQ(Difference(atFar, Shown()), "none") << "a redraw shows the arrow as it was";

  // Choosing the selection tool ends the use; the arrow goes with the band.
  Choose(kSelectionTool);
  host_->WritePng(PngPath("measuring_arrow_end"));
  EXPECT_EQ(Difference(before, Shown()), "none") << "nothing of the arrow or the band is left";
  window_->ForceRedraw();
  Run();
  EXPECT_EQ(Difference(before, Shown()), "none")
      << "a redraw afterwards finds the screen as it was";
}

// A use of a tool left with Escape or Backspace after some clicks: the
// screen then holds what a full redraw draws, nothing of the band that the
// clicks kept.
using LeftUseTest = TrackingFeedbackTest;

TEST_F(LeftUseTest, NothingOfTheBandStaysWhenAUseIsLeft) {
  constexpr std::int16_t kFreeRectangleTool = 1864, kExtendTool = 2132, kAngularTool = 1524;
  struct Step {
    // kShows: the stretch from `at` to `to` shows on the screen.
    enum Kind { kClick, kShiftClick, kMove, kKey, kShows } kind;
    fw::VPoint at;
    std::uint16_t key = 0;
    fw::VPoint to{};
  };
  struct LeftCase {
    const char* name;
    std::vector<std::pair<fw::VPoint, fw::VPoint>> lines;  // drawn first
    std::int16_t command;
    std::vector<Step> steps;
  };
  const LeftCase cases[] = {
      {"free rectangle, Escape after the second corner",
       {},
       kFreeRectangleTool,
       {{Step::kClick, {60, -120}},
        {Step::kMove, {40, -40}},
        {Step::kClick, {40, -40}},
        {Step::kMove, {-20, -50}},
        // The preview's first side, along the first two corners, shows.
        {Step::kShows, {60, -120}, 0, {40, -40}},
        {Step::kKey, {}, host::kVK_Escape}}},
      {"free rectangle, Backspace after the second corner",
       {},
       kFreeRectangleTool,
       {{Step::kClick, {60, -120}},
        {Step::kMove, {40, -40}},
        {Step::kClick, {40, -40}},
        {Step::kMove, {-20, -50}},
        {Step::kKey, {}, host::kVK_Backspace},
        {Step::kMove, {-30, -60}},
        {Step::kKey, {}, host::kVK_Escape}}},
      {"extend, Escape after a second element",
       {{{-60, -160}, {-60, -100}}, {{-20, -160}, {-20, -100}}},
       kExtendTool,
       {{Step::kClick, {-60, -130}},
        {Step::kMove, {-40, -140}},
        {Step::kShiftClick, {-20, -130}},
        {Step::kMove, {0, -140}},
        {Step::kKey, {}, host::kVK_Escape}}},
      {"angular dimension, Escape after two lines",
       {{{0, -160}, {0, -40}}, {{0, -160}, {-120, -160}}},
       kAngularTool,
       {{Step::kClick, {0, -80}},
        {Step::kMove, {-30, -90}},
        {Step::kClick, {-80, -160}},
        {Step::kMove, {-60, -110}},
        {Step::kMove, {-40, -120}},
        {Step::kKey, {}, host::kVK_Escape}}},
  };
  for (const LeftCase& c : cases) {
    SCOPED_TRACE(c.name);
    gPreferences.returnToTool = 0;
    for (const auto& [from, to] : c.lines) {
      Choose(kLineTool);
      Click(from);
      Move(to);
      Run();
      Click(to);
    }
    Choose(c.command);
    const host::FrameBuffer chosen = Shown();
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kClick:
          Click(step.at);
          break;
        case Step::kShiftClick: {
          const fw::VPoint g = Screen(step.at);
          host_->MouseDown(g.h, g.v, host::kModShift);
          host_->MouseUp(g.h, g.v, host::kModShift);
          Run();
          host_->AdvanceTicks(120);
          break;
        }
        case Step::kMove:
          Move(step.at);
          Run();
          break;
        case Step::kKey:
          host_->Key(step.key);
          Run();
          break;
        case Step::kShows:
          EXPECT_TRUE(Differs(Shown(), chosen, Stretch{step.at, step.to}));
          break;
      }
    }
    const host::FrameBuffer after = Shown();
    window_->ForceRedraw();
    Run();
    EXPECT_EQ(Difference(after, Shown()), "none");
    Choose(kSelectionTool);
  }
}

INSTANTIATE_TEST_SUITE_P(Gestures, TrackingFeedbackTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace views_test
