// The frame with two document windows and a floating palette, driven by
// injected input; the screen is kept as windows_demo.png in the build folder.
#include <cstring>

#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/text_drawing.h"
#include "tests/platform/windows/wm_fixture.h"

namespace tb::testing {
namespace {

void MenuTitles(const Rect& bar) {
  const char* titles[] = {"File", "Edit", "View", "Window", "Help"};
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  TextFont(0);
  TextSize(12);
  TextFace(normal);
  std::int16_t h = static_cast<std::int16_t>(bar.left + 8);
  for (const char* t : titles) {
    MoveTo(h, static_cast<std::int16_t>(bar.top + 15));
    auto n = static_cast<std::int16_t>(std::strlen(t));
    DrawText(t, 0, n);
    h = static_cast<std::int16_t>(h + TextWidth(t, 0, n) + 14);
  }
}

TEST_F(WindowManagerTest, DemoTwoDocumentsAndAPalette) {
  SetMenuBarPainter(MenuTitles);
  RedrawMenuBar();
  WindowPtr one = NewDoc(R(60, 30, 300, 330), 0xFFF4D0, "Drawing 1");
  WindowPtr two = NewDoc(R(120, 200, 380, 560), 0xD8ECFF, "Drawing 2");
  Rect pr = R(50, 520, 250, 600);
  WindowPtr palette = NewCWindow(nullptr, &pr, "Tools", true, floatProc, kInFront, true,
                                 static_cast<std::int32_t>(0xC0C0C0));
  Settle();
  EXPECT_EQ(WindowsFrontToBack(), (std::vector<WindowPtr>{palette, two, one}));
  Forget();

  // A click into the back document brings it forward and activates it.
  host_->Click(100, 200);
  // The palette is dragged by its caption to the left, over both documents.
  Rect ps = GetWindowStructureRect(palette);
  int capY = ps.top + 3 + theme::kSmallCaptionHeight / 2;
  host_->Drag(ps.left + 30, capY, ps.left - 170, capY + 60);
  Settle();

  EXPECT_EQ(WindowsFrontToBack(), (std::vector<WindowPtr>{palette, one, two}));
  EXPECT_EQ(FrontNonFloatingWindow(), one);
  EXPECT_EQ(GetWindowContentRect(palette), R(110, 320, 310, 400));
  // Activation: two lost it, one got it; then the updates.
  ASSERT_GE(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].what, activateEvt);
  EXPECT_EQ(seen_[0].window, two);
  EXPECT_FALSE(seen_[0].active);
  EXPECT_EQ(seen_[1].window, one);
  EXPECT_TRUE(seen_[1].active);
  // Window one: what two covered of it. (The palette came over part of that
  // before the update was handled; the port's visible region keeps the
  // drawing off it.)
  ASSERT_TRUE(updates_.count(one));
  Rect c1 = GetWindowContentRect(one);
  Rect s2 = GetWindowStructureRect(two);
  Rect hidden;
  SectRect(&c1, &s2, &hidden);
  Rgn expectOne(hidden);
  EXPECT_TRUE(EqualRgn(updates_[one], expectOne));
  // Window two: where the palette was before the drag, less what one covers now.
  ASSERT_TRUE(updates_.count(two));
  EXPECT_FALSE(EmptyRgn(updates_[two]));
  Rgn expectTwo(ps);
  Rgn c2(GetWindowContentRect(two));
  SectRgn(expectTwo, c2, expectTwo);
  Rgn s1(GetWindowStructureRect(one));
  DiffRgn(expectTwo, s1, expectTwo);
  EXPECT_TRUE(EqualRgn(updates_[two], expectTwo))
      << GetRegionBounds(updates_[two]).top << "," << GetRegionBounds(updates_[two]).left << ","
      << GetRegionBounds(updates_[two]).bottom << "," << GetRegionBounds(updates_[two]).right;

  // The screen: the document colours, the palette's face, the menu strip.
  EXPECT_EQ(Pixel(100, 200), 0xFFF4D0u);
  EXPECT_EQ(Pixel(500, 360), 0xD8ECFFu);
  EXPECT_EQ(Pixel(390, 200), 0xC0C0C0u);
  EXPECT_EQ(Pixel(540, 150), 0xD8ECFFu);  // uncovered by the palette, drawn again
  EXPECT_EQ(Pixel(600, 10), theme::kFace);
  EXPECT_EQ(Pixel(600, 440), theme::kWorkspace);
  PresentScreen();
  host_->WritePng(std::string(ORB_BUILD_DIR) + "/windows_demo.png");
}

}  // namespace
}  // namespace tb::testing
