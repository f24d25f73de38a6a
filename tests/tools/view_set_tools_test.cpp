// The 3D view-setting tools: the eye and azimuth in plan, the height and
// elevation in a vertical view, the section distances, and the eye-point
// tool handing over to the height tool; the 3D display is a test double
// camera here.
#include <cmath>
#include <cstring>
#include <string>

#include <memory>

#include "core/view_transform.h"
#include "document/command_hooks.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/common/angles.h"
#include "tests/tools/tools_test_support.h"
#include "tools/tool_kinds.h"
#include "tools/view_set_tools.h"
#include "tests/common/recording_drawing_view.h"

namespace tools_test {
namespace {

constexpr std::int16_t kZoomToolCommand = 2601;  // a transient tool

// Tools are chosen through the tool handler, as the drawing views do.
class ChoosingHooks : public DocumentCommandHooks {
 public:
  bool SelectToolById(TToolHandler& tools, std::int16_t command, std::int16_t mode) override {
    return tools.SelectToolById(command, mode);
  }
  void FinishTool(TToolHandler&) override {}
  void CancelTool(TToolHandler&, bool) override {}
  bool HasCurrentWorkView(TMainDocument&) override { return true; }
  bool Has3DView(TMainDocument&) override { return false; }
  bool Is3DViewShown(TMainDocument&) override { return false; }
  void ViewCommand(TMainDocument&, bool, std::int16_t) override {}
  void MakeCurrentView(TMainDocument&, bool) override {}
  bool TextEditorActive(TMainDocument&) override { return false; }
  void CommitTextEditing(TMainDocument&) override {}
  void RestyleTextEditor(TMainDocument&, std::int16_t, std::int32_t) override {}
  void SetTextEditorJustification(TMainDocument&, std::int16_t) override {}
  void RedrawWorkView(TMainDocument&) override {}
  TVrelCommand* NewAttributesCommand(TMainDocument&, std::int16_t) override { return nullptr; }
  std::int32_t ColourEntryRGB(TMainDocument&, std::int16_t) override { return 0; }
  void PostToolAction(TMainDocument&, std::int16_t, const double[4]) override {}
};

// A window of the headless screen filled with one colour, drawn into.
class OffscreenCanvas {
 public:
  OffscreenCanvas(std::int16_t width, std::int16_t height, tb::RGBColor fill)
      : width_(width), height_(height) {
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(width, kTitle + height)));
    tb::InitWindows();
    tb::Rect bounds{kTitle, 0, std::int16_t(kTitle + height), width};
    window_ = tb::NewCWindow(nullptr, &bounds, "Feedback", true, 2, tb::kInFront, false, 0);
    tb::SetPort(tb::GetWindowPort(window_));
    tb::RGBForeColor(&fill);
    tb::Rect all{0, 0, height, width};
    tb::PaintRect(&all);
    tb::ForeColor(tb::blackColor);
  }
  ~OffscreenCanvas() {
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    host::Uninstall();
  }
  int Count(tb::RGBColor c) {
    tb::PresentScreen();
    const std::uint32_t want = std::uint32_t(c.red >> 8) << 16 | std::uint32_t(c.green >> 8) << 8 |
                               std::uint32_t(c.blue >> 8);
    int n = 0;
    for (int y = kTitle; y < kTitle + height_; ++y)
      for (int x = 0; x < width_; ++x) n += (host_->Screen().At(x, y) & 0xFFFFFF) == want;
    return n;
  }
  void Save(const std::string& name) {
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/" + name);
  }

 private:
  static constexpr std::int16_t kTitle = 20;  // the window's title bar
  host::HeadlessHost* host_ = nullptr;
  tb::WindowPtr window_ = nullptr;
  std::int16_t width_, height_;
};

class ViewSetToolsTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    doc_ = &NewDocument();
    camera = ViewToolCamera{};
    camera.eye[2] = 1.6;
    camera.section = 1;
    camera.nearDepth = 2;
    camera.farDepth = 5;
    writes = 0;
    ViewToolDisplay().read = [](TShow3D&, ViewToolCamera& c) { c = camera; };
    ViewToolDisplay().write = [](TShow3D&, const ViewToolCamera& c) {
      camera = c;
      ++writes;
    };
  }
  void TearDown() override {
    // A view tool left active keeps the window's transform it installed.
    InstallViewTransform(ViewTransformRecord{});
    ViewToolDisplay() = ViewToolDisplayServices{};
    ToolsTest::TearDown();
  }
  template <class T>
  T& Tool(std::int16_t kind) {
    auto* t = dynamic_cast<T*>(doc_->toolHandler->ToolOfKind(kind));
    EXPECT_TRUE(t);
    // A test double of the display: the services never look into it.
    t->display = reinterpret_cast<TShow3D*>(this);
    return *t;
  }
  // Runs the tool's build on two clicks (v, h).
  static tb::Handle Build(TTool& tool, ToolPoint a, ToolPoint b) {
    tb::OwnedHandle points(tb::NewHandleClear(4 * sizeof(ToolPoint)));
    auto* p = reinterpret_cast<ToolPoint*>(tb::Deref(points.get()));
    p[0] = a;
    p[1] = b;
    ToolPointsLoan loan(tool, 2, points.get());
    return tool.BuildResult();
  }
  TMainDocument* doc_ = nullptr;
  static inline ViewToolCamera camera;
  static inline int writes = 0;
};

TEST_F(ViewSetToolsTest, EyeToolSetsEyeAndAzimuthAndSwitchesTheSectionOff) {
  auto& ph = Tool<TSet3DViewPH>(78);
  EXPECT_EQ(ph.capacity, 2);
  EXPECT_EQ(ph.minimumPoints, 2);
  EXPECT_EQ(ph.completionCode, 6);
  struct Case {
    const char* name;
    ToolPoint target;  // the eye is at (3, 4)
    double azimuth;    // the display then looks along -(sin, cos) of it
  };
  const Case cases[] = {
      {"toward -y", {3, 3}, 0},   {"toward -x", {2, 4}, 90},      {"toward +y", {3, 5}, 180},
      {"toward +x", {4, 4}, 270}, {"a zero vector", {3, 4}, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera.section = 1;
    camera.nearDepth = 2;
    EXPECT_FALSE(Build(ph, ToolPoint{3, 4}, c.target));
    EXPECT_NEAR(camera.azimuth, c.azimuth, 1e-9);
    EXPECT_EQ(camera.eye[0], 3.0);
    EXPECT_EQ(camera.eye[1], 4.0);
    EXPECT_EQ(camera.eye[2], 1.6);  // the height stays
    EXPECT_EQ(camera.section, 0);
    EXPECT_EQ(camera.nearDepth, 0.001);
    if (c.target.v != 3 || c.target.h != 4) {
      const double a = c.azimuth * kPi / 180;
      EXPECT_NEAR(-std::sin(a), c.target.v - 3, 1e-9);
      EXPECT_NEAR(-std::cos(a), c.target.h - 4, 1e-9);
    }
  }
}

TEST(ViewSetAngles, AzimuthIsBroughtIntoOneTurnKeeping360) {
  const double cases[][2] = {{360, 360}, {0, 0}, {361, 1}, {-1, 359}, {-270, 90}, {720.5, 0.5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NormalizeEyeAzimuth(c[0]), c[1]) << c[0];
}

TEST_F(ViewSetToolsTest, HeightToolSetsEyeHeightAndElevation) {
  auto& pv = Tool<TSet3DViewPV>(80);
  camera.azimuth = 33;
  struct Case {
    const char* name;
    ToolPoint p0, p1;  // (height, horizontal)
    double elevation;
  };
  const Case cases[] = {
      {"up at 45", {2, 0}, {3, 1}, 45},
      {"level", {1.5, 0}, {1.5, 4}, 0},
      {"down at 30", {2, 0}, {2 - std::tan(kPi / 6), 1}, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera.section = 1;
    Build(pv, c.p0, c.p1);
    const double e = camera.elevation * kPi / 180, want = c.elevation * kPi / 180;
    EXPECT_NEAR(std::sin(e), std::sin(want), 1e-9);
    EXPECT_NEAR(std::cos(e), std::cos(want), 1e-9);
    EXPECT_EQ(camera.eye[2], c.p0.v);
    EXPECT_EQ(camera.eye[0], 0.0);
    EXPECT_EQ(camera.azimuth, 33.0);
    EXPECT_EQ(camera.section, 0);
  }
  // The first click keeps the eye's horizontal place; the second is raised
  // to it when below.
  camera.eye[0] = 0;
  camera.eye[1] = 7;
  ToolPoint first{5, -2}, second{1, 3}, third{1, 9};
  pv.ConstrainPoint(first, 1);
  pv.ConstrainPoint(second, 2);
  pv.ConstrainPoint(third, 2);
  EXPECT_EQ(first.h, 7.0);
  EXPECT_EQ(first.v, 5.0);
  EXPECT_EQ(second.h, 7.0);
  EXPECT_EQ(third.h, 9.0);
}

TEST_F(ViewSetToolsTest, SectionDistancesAlongTheViewingLine) {
  auto& section = Tool<TSet3DSectionLine>(90);
  struct Case {
    const char* name;
    ToolPoint a, b;
    double elevation;
    std::uint8_t on;
    double nearDepth, farDepth;
  };
  // The eye is at the origin of the vertical view; level, the viewing line
  // runs along the horizontal coordinate.
  const Case cases[] = {
      {"two cuts, larger first", {5, 7}, {-3, 2}, 0, 1, 2, 7},
      {"a click at the eye is 0.001", {0, 0}, {0, 4}, 0, 1, 0.001, 4},
      {"both at the eye: unchanged", {0, 0}, {0, 0}, 0, 0, 9, 9},
      {"looking up at 90", {3, 0}, {6, 5}, 90, 1, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera.section = 0;
    camera.nearDepth = camera.farDepth = 9;
    camera.elevation = c.elevation;
    Build(section, c.a, c.b);
    EXPECT_EQ(camera.section, c.on);
    EXPECT_NEAR(camera.nearDepth, c.nearDepth, 1e-9);
    EXPECT_NEAR(camera.farDepth, c.farDepth, 1e-9);
  }
  EXPECT_EQ(SectionDistance(0, 0, 0, 4, 0), 0.0);  // on the perpendicular through the eye
}

TEST_F(ViewSetToolsTest, WithoutADisplayNothingChanges) {
  auto& ph = Tool<TSet3DViewPH>(78);
  ph.display = nullptr;
  camera.azimuth = 12;
  Build(ph, ToolPoint{0, 0}, ToolPoint{1, 1});
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(camera.azimuth, 12.0);
}

TEST_F(ViewSetToolsTest, EyeAndHeightToolContinuesWithTheHeightTool) {
  auto& phv = Tool<TSet3DViewPHV>(81);
  TToolHandler& h = *doc_->toolHandler;
  ChoosingHooks hooks;
  DocumentCommandHooks* previous = SetDocumentCommandHooks(&hooks);
  h.SelectToolById(1, 0);  // the selection tool was chosen last
  ASSERT_TRUE(h.SelectToolById(142, 0));
  ASSERT_EQ(h.CurrentTool(), &phv);
  phv.finishedState = 2;
  phv.AfterViewTool();
  EXPECT_EQ(phv.finishedState, 0);
  app_.PerformQueuedCommands();
  ASSERT_TRUE(h.CurrentTool());
  EXPECT_EQ(h.CurrentTool()->commandNumber, 141);
  SetDocumentCommandHooks(previous);
}

TEST_F(ViewSetToolsTest, ClickFeedbackFlagsOfEachTool) {
  struct Case {
    std::int16_t kind;
    std::uint8_t first, second;  // suspendable, unsnapped clicks
  };
  // The base has the first on and the second off; the view tools turn
  // both over, the universe tools turn the first on again.
  const Case cases[] = {{78, 0, 1}, {80, 0, 1}, {81, 0, 1}, {90, 0, 1}, {88, 1, 1}, {89, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TTool* t = doc_->toolHandler->ToolOfKind(c.kind);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->suspendable, c.first);
    EXPECT_EQ(t->noSnapping, c.second);
    EXPECT_EQ(t->completionCode, 6);
    EXPECT_EQ(t->capacity, 2);
  }
  // The zoom tool chosen while the eye tool is active ends the eye tool
  // (its view is put back); a universe tool is suspended and comes back.
  TToolHandler& h = *doc_->toolHandler;
  ChoosingHooks hooks;
  DocumentCommandHooks* previous = SetDocumentCommandHooks(&hooks);
  struct Choice {
    std::int16_t command, kind, suspended;
  };
  for (const Choice& c : {Choice{140, 78, 0}, Choice{351, 89, 89}}) {
    SCOPED_TRACE(c.command);
    h.SelectToolById(1, 0);
    ASSERT_TRUE(h.SelectToolById(c.command, 0));
    ASSERT_EQ(h.current, c.kind);
    ASSERT_TRUE(h.SelectToolById(kZoomToolCommand, 0));
    EXPECT_EQ(h.suspended, c.suspended);
    app_.DiscardQueuedCommandsFor(doc_);
  }
  h.SelectToolById(1, 0);
  InstallViewTransform(ViewTransformRecord{});
  SetDocumentCommandHooks(previous);
}

// The vertical tools show their own view and give the drawing view its
// saved state back when left: space, zoom, centre and the previous plane
// kind, whatever the user did to the view meanwhile.
TEST_F(ViewSetToolsTest, LeavingAVerticalToolRestoresTheDrawingViewState) {
  TLayOut& layout = *doc_->layout;
  RecordingDrawingView view;  // the document shows a drawing view
  doc_->documentViews[0] = &view;
  struct Case {
    std::int16_t kind;
    std::int16_t previousAfter;  // the section tool records the vertical view's kind
  };
  const Case cases[] = {{80, 4}, {90, 3}, {88, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    doc_->ActivateSpace(2);
    doc_->ActivateSpace(1);
    layout.LayOutSetZoomScale(3.5, false);
    const double centre[3] = {1.25, -2.5, 3.75};
    std::memcpy(layout.viewCentre, centre, sizeof centre);
    layout.previousSpace = 4;
    TTool* t = doc_->toolHandler->ToolOfKind(c.kind);
    auto& tool = Tool<TSet3DViewPH>(c.kind);
    tool.ActivateTool(false, tool.commandNumber);
    EXPECT_NE(layout.currentSpace, 1) << "the tool shows a vertical view";
    // The user zooms and scrolls the tool's view.
    layout.LayOutSetZoomScale(9, false);
    const double moved[3] = {70, 70, 70};
    std::memcpy(layout.viewCentre, moved, sizeof moved);
    t->ClearCoordinateDisplay();
    EXPECT_EQ(layout.currentSpace, 1);
    EXPECT_DOUBLE_EQ(layout.viewScale, 3.5);
    double now[3];
    std::memcpy(now, layout.viewCentre, sizeof now);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(now[i], centre[i]) << i;
    EXPECT_EQ(layout.previousSpace, c.previousAfter);
    EXPECT_EQ(tool.savedView.view.space, 1);
    app_.DiscardQueuedCommandsFor(doc_);
  }
  // The drawing view is handed the state it applies when it becomes active.
  static SnapshotRecord kept;
  static int handed;
  handed = 0;
  KeepDrawingViewStateHook() = [](TLayOutView&, const SnapshotRecord& r) {
    kept = r;
    ++handed;
  };
  auto& pv = Tool<TSet3DViewPV>(80);
  pv.ActivateTool(false, 141);
  pv.ClearCoordinateDisplay();  // no drawing view: nothing to hand
  EXPECT_EQ(handed, 0);
  KeepDrawingViewStateHook() = nullptr;
  app_.DiscardQueuedCommandsFor(doc_);
  doc_->documentViews[0] = nullptr;
}

// The wedge, the cross and the section trace are drawn with the caller's
// inverting pen in full: on the black of the modelling views they show
// white, and drawing them twice leaves the screen as it was.
TEST_F(ViewSetToolsTest, FeedbackInvertsTheDarkBackgroundAndDrawsAwayAgain) {
  camera.focalPixels = 400;
  camera.windowWidth = camera.windowHeight = 300;
  OffscreenCanvas canvas(200, 200, tb::RGBColor{0, 0, 0});
  struct Case {
    const char* name;
    std::int16_t kind;
    std::int16_t count;  // clicks so far: 0 draws the cross of the vertical tools
  };
  const Case cases[] = {
      {"eye wedge", 78, 1}, {"height cross", 80, 0}, {"height wedge", 80, 1}, {"section", 90, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& tool = Tool<TSet3DViewPH>(c.kind);
    std::uint8_t shown = 0, drawn = 0;
    const auto draw = [&] {
      tb::PenSize(1, 1);
      tb::PenMode(tb::patXor);
      tb::PenPat(&tb::qd.gray);
      tool.DrawFeedbackSegment(tb::Point{100, 100}, tb::Point{40, 150}, c.count, shown, drawn, 2);
      tb::PenNormal();
    };
    draw();
    const int white = canvas.Count(tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    EXPECT_GE(white, 40) << "the lines show on black";
    EXPECT_EQ(white + canvas.Count(tb::RGBColor{0, 0, 0}), 200 * 200) << "inverted, not grey";
    canvas.Save(std::string("view_tool_feedback_") + std::to_string(c.kind) + "_" +
                std::to_string(c.count) + ".png");
    draw();
    EXPECT_EQ(canvas.Count(tb::RGBColor{0, 0, 0}), 200 * 200) << "drawn twice, nothing is left";
  }
}

}  // namespace
}  // namespace tools_test
