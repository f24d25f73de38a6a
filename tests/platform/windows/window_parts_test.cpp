#include "platform/quickdraw/geometry.h"
#include "tests/platform/windows/wm_fixture.h"

namespace tb::testing {
namespace {

TEST_F(WindowManagerTest, FindWindowAnswersThePartUnderThePoint) {
  WindowPtr w = NewDoc(R(100, 100, 250, 300), 0xFFFF00);
  w->hasMinimize = true;
  Rect s = GetWindowStructureRect(w);
  struct Case {
    const char* what;
    int x, y;
    std::int16_t part;
    bool inWindow;
  };
  // Caption buttons from the right: close, maximise, minimise.
  int capY = s.top + 4 + theme::kCaptionHeight / 2;
  int closeX = s.right - 4 - 2 - theme::kCaptionButtonWidth / 2;
  int zoomX = closeX - theme::kCaptionButtonWidth - 2;
  int minX = zoomX - theme::kCaptionButtonWidth;
  const Case cases[] = {
      {"content", 200, 170, inContent, true},
      {"caption", 150, capY, inDrag, true},
      {"close box", closeX, capY, inGoAway, true},
      {"maximise box", zoomX, capY, inZoomOut, true},
      {"minimise box", minX, capY, inCollapseBox, true},
      {"grow box", 295, 245, inGrow, true},
      {"left edge", s.left + 1, 170, inGrow, true},
      {"bottom edge", 200, s.bottom - 1, inGrow, true},
      {"menu bar", 50, 5, inMenuBar, false},
      {"desktop", 500, 400, inDesk, false},
  };
  for (const auto& c : cases) {
    WindowPtr hit = nullptr;
    Point p{static_cast<std::int16_t>(c.y), static_cast<std::int16_t>(c.x)};
    EXPECT_EQ(FindWindow(p, &hit), c.part) << c.what;
    EXPECT_EQ(hit, c.inWindow ? w : nullptr) << c.what;
  }
  ZoomWindow(w, inZoomOut, false);
  Rect z = GetWindowStructureRect(w);
  Rect client = GetDesktopClientRect();
  EXPECT_EQ(z, client);
  WindowPtr hit = nullptr;
  int zy = z.top + 4 + theme::kCaptionHeight / 2;
  int zx = z.right - 4 - 2 - theme::kCaptionButtonWidth - 2 - theme::kCaptionButtonWidth / 2;
  EXPECT_EQ(FindWindow(Point{static_cast<std::int16_t>(zy), static_cast<std::int16_t>(zx)}, &hit),
            inZoomIn);
  ZoomWindow(w, inZoomIn, false);
  EXPECT_EQ(GetWindowContentRect(w), R(100, 100, 250, 300));
}

TEST_F(WindowManagerTest, InjectedClicksReachTheWindowByPart) {
  WindowPtr w = NewDoc(R(100, 100, 250, 300), 0x00FF00);
  Settle();
  Rect s = GetWindowStructureRect(w);
  int capY = s.top + 4 + theme::kCaptionHeight / 2;
  Forget();
  host_->Click(200, 170);                  // content
  host_->Drag(150, capY, 180, capY + 40);  // caption: moves the window by (30, 40)
  Settle();
  EXPECT_EQ(clicked_, w);
  EXPECT_EQ(GetWindowContentRect(w), R(140, 130, 290, 330));
  // The grow box: a drag makes the content larger by the drag.
  host_->Drag(325, 285, 345, 305);
  Settle();
  EXPECT_EQ(GetWindowContentRect(w), R(140, 130, 310, 350));
  // The close box, released outside, does nothing; released inside, closes.
  s = GetWindowStructureRect(w);
  capY = s.top + 4 + theme::kCaptionHeight / 2;
  int closeX = s.right - 4 - 2 - theme::kCaptionButtonWidth / 2;
  host_->Drag(closeX, capY, closeX - 60, capY);
  Settle();
  EXPECT_TRUE(IsWindowVisible(w));
  host_->Click(closeX, capY);
  Settle();
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(parts_, (std::vector<std::int16_t>{inContent, inDrag, inGrow, inGoAway, inGoAway}));
}

TEST_F(WindowManagerTest, SizeLimitsHoldWhileGrowing) {
  WindowPtr w = NewDoc(R(100, 100, 250, 300), 0x00FF00);
  SetWindowSizeLimits(w, 150, 100, 250, 0);
  Settle();
  host_->Drag(295, 245, 100, 120);  // far smaller than the minimum
  Settle();
  EXPECT_EQ(GetWindowContentRect(w), R(100, 100, 200, 250));
  host_->Drag(245, 195, 600, 460);  // wider than the maximum; height up to the desktop
  Settle();
  Rect c = GetWindowContentRect(w);
  EXPECT_EQ(c.right - c.left, 250);
  EXPECT_EQ(c.bottom, 200 + (460 - 195));
  SizeWindow(w, 10, 10, true);
  c = GetWindowContentRect(w);
  EXPECT_EQ(c.right - c.left, 150);
  EXPECT_EQ(c.bottom - c.top, 100);
}

TEST_F(WindowManagerTest, BadWindowPointersAreRefused) {
  WindowRecord notOurs;
  EXPECT_THROW(ShowWindow(&notOurs), FailureError);
  EXPECT_THROW(DisposeWindow(nullptr), FailureError);
  Rect empty = R(10, 10, 10, 50);
  EXPECT_THROW(NewCWindow(nullptr, &empty, "x", true, documentProc, kInFront, false, 0),
               FailureError);
  EXPECT_EQ(WindowFromId(0), nullptr);
  EXPECT_FALSE(IsOurWindow(&notOurs));
}

}  // namespace
}  // namespace tb::testing

namespace tb::testing {
namespace {

TEST_F(WindowManagerTest, GetMouseIsLocalToTheCurrentWindowPort) {
  WindowPtr w = NewDoc(R(100, 150, 250, 300), 0xFFFFFF);
  host_->MouseMove(170, 130);
  Settle();
  Point p;
  {
    ScopedPort sp(GetWindowPort(w));
    GetMouse(&p);
  }
  EXPECT_EQ(p, (Point{30, 20}));
  EXPECT_EQ(GetGlobalMouse(), (Point{130, 170}));
  // Drawing in local coordinates lands at the content's place on the screen.
  {
    ScopedPort sp(GetWindowPort(w));
    RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    Rect r = R(0, 0, 1, 1);
    PaintRect(&r);
  }
  EXPECT_EQ(Pixel(150, 100), 0xFF0000u);
  EXPECT_NE(Pixel(149, 100), 0xFF0000u);  // the frame, left of the content
}

}  // namespace
}  // namespace tb::testing

namespace tb::testing {

// A view that moves the port's origin while an update is being drawn (and
// leaves it moved) still finds the visible region in the port's
// coordinates afterwards, so later copies into the window are not clipped
// away.
TEST_F(WindowManagerTest, TheVisibleRegionFollowsAnOriginMovedDuringAnUpdate) {
  WindowPtr w = NewDoc(R(100, 100, 250, 300), 0xFFFFFF);
  ScopedPort sp(GetWindowPort(w));
  const Rect before = GetRegionBounds(w->port.visRgn);
  BeginUpdate(w);
  SetOrigin(4500, 4600);
  EndUpdate(w);
  const Rect after = GetRegionBounds(w->port.visRgn);
  EXPECT_EQ(after.left - before.left, 4500);
  EXPECT_EQ(after.top - before.top, 4600);
  EXPECT_EQ(after.left, w->port.portRect.left);
  EXPECT_EQ(after.top, w->port.portRect.top);
  // A copy into the moved port lands.
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  Rect dot{4610, 4510, 4612, 4512};
  PaintRect(&dot);
  RGBColor c{};
  GetCPixel(4511, 4611, &c);
  EXPECT_EQ(c.red, 0);
  SetOrigin(0, 0);
}

}  // namespace tb::testing
