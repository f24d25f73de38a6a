// Ellipses and elliptical arcs on the screen: drawn filled and open (the
// arcs with heads) into an offscreen world, their rubber bands at the last
// step in the headless host, the direction the arc's band decides, and a
// drawing of both kinds saved and reopened. Pictures go to the build
// folder (tools2d_ellipse*.png, tools2d_elliptical_arc*.png).
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/alerts.h"
#include "core/attribute_table.h"
#include "core/scratch_buffer.h"
#include "document/file_handler.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/tools2d/ellipse_test_support.h"
#include "tests/tools2d/offscreen_scene.h"

namespace tools2d_test {
namespace {

namespace fs = std::filesystem;

class EllipsePictureTest : public OffscreenDrawingTest<EllipseTest> {
 protected:
  void SetUp() override {
    EllipseTest::SetUp();
    OpenScene({{56, 57}, 3, 6, 10, false});
  }
  void TearDown() override {
    CloseScene();
    EllipseTest::TearDown();
  }
};

TEST_F(EllipsePictureTest, EllipsesFilledAndOpen) {
  // An open ellipse about pixel (50, 60) with half axes 40 across and 20
  // down, and a filled one about (140, 100), its first axis slanted.
  tb::Handle& open = MakeEllipse(At(50, 60), At(50, 100), At(70, 100));
  tb::Handle& filled = MakeEllipse(At(140, 100), At(110, 140), At(150, 150));
  ElementHeader(filled)->fillPattern = 1;
  ElementHeader(filled)->fillColour = {0, 0x8000, 0};
  ElementHeader(open)->pen = PenRecord{2, 1, 0, 1, 1};  // heads have no place on it
  Draw(open);
  Draw(filled);
  WritePng("tools2d_ellipses.png");
  EXPECT_TRUE(Marked(50, 100));                 // P2
  EXPECT_TRUE(Marked(50, 20));                  // C - A
  EXPECT_TRUE(Marked(70, 60));                  // C + B
  EXPECT_TRUE(Marked(30, 60));                  // C - B
  EXPECT_EQ(MarkedIn(40, 30, 60, 90), 0);       // open inside
  EXPECT_EQ(MarkedIn(130, 90, 150, 110), 400);  // filled inside
  EXPECT_FALSE(Marked(100, 60));
}

TEST_F(EllipsePictureTest, ArcsFilledAndOpenWithHeads) {
  // The upper half of an ellipse about (60, 100), from its right end over
  // the top to its left end, with an arrow at each end; below it the
  // filled sector of the quarter from the right end down.
  tb::Handle& open = MakeArc(At(60, 100), At(60, 170), At(30, 170), At(60, 190), At(60, 10), 1);
  ElementHeader(open)->pen = PenRecord{1, 1, 0, 1, 1};
  tb::Handle& sector =
      MakeArc(At(140, 100), At(140, 170), At(110, 170), At(140, 190), At(190, 100), 0);
  ElementHeader(sector)->fillPattern = 1;
  ElementHeader(sector)->fillColour = {0, 0, 0xFFFF};
  Draw(open);
  Draw(sector);
  WritePng("tools2d_elliptical_arcs.png");
  EXPECT_TRUE(Marked(30, 100));             // the top of the open arc
  EXPECT_EQ(MarkedIn(75, 40, 95, 160), 0);  // its lower half is not drawn
  // Heads spread at the ends.
  EXPECT_GT(MarkedIn(38, 160, 60, 180), 2 * MarkedIn(22, 90, 44, 110));
  EXPECT_GT(MarkedIn(38, 20, 60, 40), 2 * MarkedIn(22, 90, 44, 110));
  // The sector runs from the direction of C - B (down) to P2 (right): the
  // lower right quarter, filled through the centre.
  EXPECT_GT(MarkedIn(141, 101, 171, 171), 1200);
  EXPECT_EQ(MarkedIn(105, 30, 139, 99), 0);
  EXPECT_EQ(MarkedIn(105, 101, 139, 171), 0);
}

TEST_F(EllipsePictureTest, ArcBoundsMakeRoomForTheHeads) {
  tb::Handle& h = MakeArc({0, 0}, {2, 0}, {2, 1}, {0, 5}, {-7, 0}, 1);
  const RealRect plain = Bounds(h);
  EXPECT_EQ(plain, (RealRect{-7, 0, 2, 5}));
  ElementHeader(h)->pen = PenRecord{1, 1, 0, 1, 2};
  Arc().ComputeElementBounds(h);
  const RealRect grown = Bounds(h);
  const double d = plain.minFirst - grown.minFirst;
  EXPECT_GT(d, 0);
  EXPECT_DOUBLE_EQ(plain.minSecond - grown.minSecond, d);
  EXPECT_DOUBLE_EQ(grown.maxFirst - plain.maxFirst, d);
  EXPECT_DOUBLE_EQ(grown.maxSecond - plain.maxSecond, d);
  // A whole ellipse has no ends: its bounds take no heads.
  tb::Handle& e = MakeEllipse({0, 0}, {2, 0}, {2, 1});
  ElementHeader(e)->pen = PenRecord{1, 1, 0, 1, 2};
  Oval().ComputeElementBounds(e);
  EXPECT_EQ(Bounds(e), (RealRect{-2, -1, 2, 1}));
}

TEST_F(EllipsePictureTest, RecordsWithAZeroAxisDrawNothing) {
  tb::Handle& e = MakeEllipse(At(100, 100), At(100, 100), At(50, 150));
  tb::Handle& a = MakeArc(At(100, 100), At(100, 150), At(100, 180), At(50, 100), At(150, 100), 1);
  ElementHeader(e)->fillPattern = 1;
  ElementHeader(a)->fillPattern = 1;
  Draw(e);
  Draw(a);
  EXPECT_EQ(MarkedIn(0, 0, kSize, kSize), 0);
}

// ---- In the headless host: rubber bands, the arc's direction, a file --------

class EllipseClickTest : public EllipseTest {
 protected:
  void SetUp() override {
    EllipseTest::SetUp();
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(400, 300)));
    tb::InitWindows();
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Drawing", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    folder_ = fs::path(::testing::TempDir()) /
              ("ellipses_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    const tb::Rect all{0, 0, 280, 400};
    tb::EraseRect(&all);
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    EllipseTest::TearDown();
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    host::Uninstall();
    fs::remove_all(folder_);
  }

  void Click(tb::Point p) {
    handler_->MouseMoved(p);
    handler_->TrackPoint(p);
  }
  void Move(tb::Point p) { handler_->MouseMoved(p); }
  void Press(tb::Point p) { handler_->TrackPoint(p); }
  tb::Point Screen(const ToolPoint& w) {
    const RealPair s = doc_->layout->LayOutWorldToScreenPointF({w.v, w.h});
    return {static_cast<std::int16_t>(std::lround(s.first)),
            static_cast<std::int16_t>(std::lround(s.second))};
  }
  // The band is drawn with the grey pattern: some pixel within 3 of the
  // point is set.
  bool Marked(int v, int h) {
    tb::PresentScreen();
    for (int dv = -3; dv <= 3; ++dv) {
      for (int dh = -3; dh <= 3; ++dh) {
        if ((host_->Screen().At(h + dh, v + dv + 20) & 0xFFFFFF) != 0xFFFFFF) return true;
      }
    }
    return false;
  }
  void WriteScreen(const std::string& name) {
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/" + name);
  }
  tb::Handle LastElement(TMainDocument& d) {
    TLayerG& list = *d.Space(1)->list2D;
    return list.ElementCount() ? list.ElementAt(list.ElementCount() - 1) : tb::kNoHandle;
  }
  // The ellipse of the clicks at the given parameter (degrees), on the
  // screen.
  tb::Point OnBand(const EllipseFrame& f, double degrees) {
    double q[2];
    f.PointAt(degrees * std::numbers::pi / 180, q);
    return Screen({q[0], q[1]});
  }

  host::HeadlessHost* host_ = nullptr;
  tb::WindowPtr window_ = nullptr;
  fs::path folder_;
  std::vector<std::string> alerts_;
  AlertPresenter previous_;
};

TEST_F(EllipseClickTest, EllipseBandAndTheClickedEllipse) {
  ASSERT_TRUE(handler_->SelectToolById(1884, 0));
  Click({140, 200});
  Click({140, 300});
  // The mouse off the perpendicular through P2: the band goes through the
  // projected point.
  Move({90, 330});
  WriteScreen("tools2d_ellipse_band.png");
  EXPECT_TRUE(Marked(140, 300));  // P2
  EXPECT_TRUE(Marked(140, 100));  // C - A
  EXPECT_TRUE(Marked(90, 200));   // C + B
  EXPECT_TRUE(Marked(190, 200));  // C - B
  EXPECT_FALSE(Marked(140, 200));
  Press({90, 330});
  app_.PerformQueuedCommands();
  tb::Handle e = LastElement(*doc_);
  ASSERT_TRUE(e);
  ASSERT_EQ(ToolOfElement(e), &Oval());
  const ToolPoint p2{ElementVertex(e, 2)->first, ElementVertex(e, 2)->second};
  const ToolPoint p3{ElementVertex(e, 3)->first, ElementVertex(e, 3)->second};
  EXPECT_EQ(Screen(p3), (tb::Point{90, 300}));
  // The stored third point is exactly on the perpendicular through P2.
  const ToolPoint c{ElementVertex(e, 1)->first, ElementVertex(e, 1)->second};
  EXPECT_NEAR((p3.v - p2.v) * (p2.v - c.v) + (p3.h - p2.h) * (p2.h - c.h), 0, 1e-9);
}

// The band of the arc decides its direction from the sweeps the mouse goes
// through while the end point is chosen.
TEST_F(EllipseClickTest, ArcBandDirectionFollowsTheMouse) {
  struct Case {
    const char* what;
    std::vector<double> sweeps;
    std::int16_t direction;
  };
  const Case cases[] = {
      {"first sweep 200", {200}, -1},
      {"first sweep 100", {100}, 1},
      {"200, then across the start from 275 to 80", {200, 275, 80}, 1},
      {"100, then across the start from 80 to 300", {100, 80, 300}, -1},
      {"100, passing 180 changes nothing", {100, 170, 190, 250}, 1},
      {"200, passing 180 changes nothing", {200, 190, 170, 100}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(handler_->SelectToolById(1872, 0));
    EXPECT_EQ(Arc().direction, 0);
    EXPECT_EQ(Arc().lastSweep, 0);
    Click({140, 200});
    Click({140, 320});
    Click({70, 320});
    const ToolPoint* p = Arc().Points();
    const double w[3][2] = {{p[0].v, p[0].h}, {p[1].v, p[1].h}, {p[2].v, p[2].h}};
    const EllipseFrame f = Arc().FrameOf(w[0], w[1], w[2]);
    const double s = 30;  // the start's parameter
    Click(OnBand(f, s));
    for (double sweep : c.sweeps) Move(OnBand(f, s + sweep + 0.5));
    EXPECT_EQ(Arc().direction, c.direction);
    if (&c == &cases[2]) {
      WriteScreen("tools2d_elliptical_arc_band.png");
      EXPECT_TRUE(Marked(OnBand(f, s + 40).v, OnBand(f, s + 40).h));
      EXPECT_FALSE(Marked(OnBand(f, s + 200).v, OnBand(f, s + 200).h));
    }
    Press(OnBand(f, s + c.sweeps.back() + 0.5));
    app_.PerformQueuedCommands();
    tb::Handle e = LastElement(*doc_);
    ASSERT_TRUE(e);
    ASSERT_EQ(ToolOfElement(e), &Arc());
    EXPECT_EQ(ArcOf(e)->direction, c.direction == 1 ? 1 : 0);
    // The element covers the sweep the band showed.
    double start = 0, end = 0;
    TFreeOvalArcTool::StoredAngles(e, start, end);
    const double shown = c.direction == 1 ? c.sweeps.back() : 360 - c.sweeps.back();
    EXPECT_NEAR(end - start, shown, 2);
    // A new start of the tool forgets the direction.
    handler_->SelectToolById(1840, 0);
    const tb::Rect all{0, 0, 280, 400};
    tb::EraseRect(&all);
  }
}

TEST_F(EllipseClickTest, DrawingWithBothKindsIsSavedAndReopened) {
  ASSERT_TRUE(handler_->SelectToolById(1884, 0));
  for (tb::Point p : {tb::Point{100, 100}, tb::Point{60, 160}, tb::Point{40, 120}}) Click(p);
  app_.PerformQueuedCommands();
  ElementHeader(LastElement(*doc_))->fillPattern = 1;
  ASSERT_TRUE(handler_->SelectToolById(1872, 0));
  for (tb::Point p :
       {tb::Point{200, 250}, tb::Point{200, 330}, tb::Point{160, 330}, tb::Point{160, 250}})
    Click(p);
  Move({200, 170});
  Move({240, 250});
  Click({240, 250});
  app_.PerformQueuedCommands();
  ElementHeader(LastElement(*doc_))->pen = PenRecord{1, 1, 0, 2, 3};
  TLayerG& list = *doc_->Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 2);
  ASSERT_EQ(ToolOfElement(list.ElementAt(1)), &Arc());

  const fs::path path = folder_ / "ellipses.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument* reopened = &OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), b = back.ElementAt(i);
    EXPECT_EQ(ToolOfElement(b), reopened->toolHandler->ToolOfKind(56 + i));
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    EXPECT_TRUE(ToolOfElement(b)->IsValidElement(b));
    EXPECT_EQ(Vertices(b), Vertices(a));
    EXPECT_EQ(ElementBounds(*ElementHeader(b)), ElementBounds(*ElementHeader(a)));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
}

}  // namespace
}  // namespace tools2d_test
