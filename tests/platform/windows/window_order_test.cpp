#include "platform/quickdraw/geometry.h"
#include "tests/platform/windows/wm_fixture.h"

namespace tb::testing {
namespace {

TEST_F(WindowManagerTest, ClickOnABackWindowActivatesItWithEventsToBoth) {
  WindowPtr a = NewDoc(R(60, 20, 260, 300), 0xFF0000, "A");
  WindowPtr b = NewDoc(R(120, 200, 320, 480), 0x0000FF, "B");
  Settle();
  EXPECT_EQ(FrontWindow(), b);
  EXPECT_TRUE(IsWindowHilited(b));
  EXPECT_FALSE(IsWindowHilited(a));
  Forget();
  host_->Click(60, 100);  // A's content, not covered by B
  Settle();
  EXPECT_EQ(FrontWindow(), a);
  ASSERT_GE(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].what, activateEvt);
  EXPECT_EQ(seen_[0].window, b);
  EXPECT_FALSE(seen_[0].active);
  EXPECT_EQ(seen_[1].what, activateEvt);
  EXPECT_EQ(seen_[1].window, a);
  EXPECT_TRUE(seen_[1].active);
  EXPECT_TRUE(IsWindowHilited(a));
  EXPECT_FALSE(IsWindowHilited(b));
  // A's caption is drawn active, B's inactive.
  Rect sa = GetWindowStructureRect(a), sb = GetWindowStructureRect(b);
  EXPECT_EQ(Pixel(sa.left + 60, sa.top + 6), theme::kActiveCaption);
  EXPECT_EQ(Pixel(sb.right - 60, sb.top + 6), theme::kInactiveCaption);
}

TEST_F(WindowManagerTest, UpdatesCoverExactlyWhatWasUncovered) {
  WindowPtr a = NewDoc(R(60, 20, 260, 300), 0xFF0000, "A");
  WindowPtr b = NewDoc(R(120, 200, 320, 480), 0x0000FF, "B");
  Settle();
  Forget();
  Rect sb = GetWindowStructureRect(b);
  HideWindow(b);
  Settle();
  // A gets an update for its content that B's frame covered; nothing else does.
  ASSERT_EQ(updates_.size(), 1u);
  ASSERT_TRUE(updates_.count(a));
  RgnHandle e = NewRgn();
  Rect ca = GetWindowContentRect(a);
  Rect both;
  SectRect(&ca, &sb, &both);
  RectRgn(e, &both);
  EXPECT_TRUE(EqualRgn(updates_[a], e));
  Rect got = GetRegionBounds(updates_[a]);
  EXPECT_EQ(got, both);
  DisposeRgn(e);
  // The program drew it: the uncovered part shows A's colour, the desktop
  // the workspace grey.
  EXPECT_EQ(Pixel(250, 200), 0xFF0000u);
  EXPECT_EQ(Pixel(470, 300), theme::kWorkspace);
}

TEST_F(WindowManagerTest, MovingAFrontWindowUpdatesOnlyTheUncoveredParts) {
  WindowPtr a = NewDoc(R(60, 20, 260, 300), 0xFF0000, "A");
  WindowPtr b = NewDoc(R(100, 100, 200, 200), 0x0000FF, "B");
  Settle();
  Forget();
  Rect before = GetWindowStructureRect(b);
  MoveWindow(b, 150, 120, false);  // 50 right, 20 down: still over A
  Rect after = GetWindowStructureRect(b);
  Settle();
  // A: the old frame area less the new one, inside A's content.
  Rgn expected;
  Rgn newArea(after);
  RectRgn(expected, &before);
  DiffRgn(expected, newArea, expected);
  Rect ca = GetWindowContentRect(a);
  Rgn content(ca);
  SectRgn(expected, content, expected);
  ASSERT_TRUE(updates_.count(a));
  EXPECT_TRUE(EqualRgn(updates_[a], expected));
  // B is drawn again entirely where it now is.
  ASSERT_TRUE(updates_.count(b));
  EXPECT_EQ(GetRegionBounds(updates_[b]), GetWindowContentRect(b));
}

TEST_F(WindowManagerTest, UpdateEventsComeBackToFront) {
  WindowPtr a = NewDoc(R(60, 20, 160, 120), 0xFF0000, "A");
  WindowPtr b = NewDoc(R(60, 200, 160, 300), 0x00FF00, "B");
  WindowPtr c = NewDoc(R(60, 380, 160, 480), 0x0000FF, "C");
  std::vector<WindowPtr> order;
  for (const auto& s : seen_) {
    if (s.what == updateEvt) order.push_back(s.window);
  }
  Settle();
  for (const auto& s : seen_) {
    if (s.what == updateEvt) order.push_back(s.window);
  }
  EXPECT_EQ(order, (std::vector<WindowPtr>{a, b, c}));
}

TEST_F(WindowManagerTest, LayersKeepPalettesOverDocumentsAndDialogsOverAll) {
  Rect pr = R(40, 500, 200, 600);
  WindowPtr palette = NewCWindow(nullptr, &pr, "Tools", true, floatProc, kInFront, true, 0xC0C0C0);
  WindowPtr doc = NewDoc(R(60, 20, 260, 560), 0xFFFFFF, "Doc");  // created after, still below
  EXPECT_EQ(WindowsFrontToBack(), (std::vector<WindowPtr>{palette, doc}));
  EXPECT_EQ(FrontWindow(), palette);
  EXPECT_EQ(FrontNonFloatingWindow(), doc);
  EXPECT_TRUE(IsWindowHilited(palette));
  EXPECT_TRUE(IsWindowHilited(doc));
  Rect mr = R(150, 150, 250, 350);
  WindowPtr modal = NewCWindow(nullptr, &mr, "", true, dBoxProc, nullptr, false, 0xC0C0C0);
  EXPECT_EQ(WindowsFrontToBack(), (std::vector<WindowPtr>{modal, palette, doc}));
  EXPECT_EQ(FrontNonFloatingWindow(), modal);
  EXPECT_EQ(GetWindowKind(modal), dialogKind);
  EXPECT_FALSE(IsWindowHilited(doc));  // the dialog took the activation
  SelectWindow(doc);                   // a document never rises over a dialog
  EXPECT_EQ(WindowsFrontToBack().front(), modal);
  // The floating-window switch while the dialog is up.
  EXPECT_TRUE(SetFloatingLayerEnabled(false));
  EXPECT_FALSE(IsWindowHilited(palette));
  EXPECT_FALSE(SetFloatingLayerEnabled(true));
  EXPECT_TRUE(IsWindowHilited(palette));
  DisposeWindow(modal);
  EXPECT_EQ(FrontNonFloatingWindow(), doc);
  EXPECT_TRUE(IsWindowHilited(doc));
  // Suspend hides the palettes, resume shows them again.
  SuspendResumeFloaters(false);
  EXPECT_FALSE(IsWindowVisible(palette));
  SuspendResumeFloaters(true);
  EXPECT_TRUE(IsWindowVisible(palette));
}

TEST_F(WindowManagerTest, TileAndCascadeArrangeTheDocumentsInTheClientArea) {
  SetFrameMargins(30, 20);
  Rect client = GetDesktopClientRect();
  EXPECT_EQ(client, R(theme::kMenuBarHeight + 30, 0, 480 - 20, 640));
  WindowPtr a = NewDoc(R(100, 100, 200, 200), 0xFF0000, "A");
  WindowPtr b = NewDoc(R(120, 120, 220, 220), 0x00FF00, "B");
  TileWindows(true);
  Rect sa = GetWindowStructureRect(a), sb = GetWindowStructureRect(b);
  Rect overlap;
  EXPECT_FALSE(SectRect(&sa, &sb, &overlap));
  EXPECT_EQ(sa.top, client.top);
  EXPECT_EQ(sb.top, client.top);
  EXPECT_EQ(std::min(sa.left, sb.left), client.left);
  EXPECT_EQ(std::max(sa.right, sb.right), client.right);
  CascadeWindows();
  sa = GetWindowStructureRect(a);
  sb = GetWindowStructureRect(b);
  // The back window at the top left, the front one a step down and right.
  EXPECT_EQ(sa.top, client.top);
  EXPECT_EQ(sa.left, client.left);
  EXPECT_EQ(sb.top - sa.top, theme::kCascadeStep);
  EXPECT_EQ(sb.left - sa.left, theme::kCascadeStep);
  EXPECT_EQ(FrontWindow(), b);
}

}  // namespace
}  // namespace tb::testing

namespace tb::testing {
namespace {

TEST_F(WindowManagerTest, AResizedHostWindowGivesALargerScreenAndRedrawsAll) {
  WindowPtr a = NewDoc(R(60, 20, 260, 300), 0xFF0000, "A");
  Settle();
  Forget();
  host_->ResizeScreen(900, 700);
  Settle();
  EXPECT_EQ(GetPortBounds(GetScreenPort()), R(0, 0, 700, 900));
  EXPECT_EQ(GetDesktopClientRect(), R(theme::kMenuBarHeight, 0, 700, 900));
  // The window was drawn again through an update, in its place.
  ASSERT_TRUE(updates_.count(a));
  EXPECT_EQ(GetRegionBounds(updates_[a]), GetWindowContentRect(a));
  EXPECT_EQ(Pixel(100, 100), 0xFF0000u);
  EXPECT_EQ(Pixel(850, 650), theme::kWorkspace);  // the new part of the desktop
  EXPECT_EQ(Pixel(850, 5), theme::kFace);         // the menu strip reaches across
}

}  // namespace
}  // namespace tb::testing
