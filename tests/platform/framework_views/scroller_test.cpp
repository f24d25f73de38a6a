// A scroller over a view 100 times larger than its window: bar clicks, thumb
// drags and auto-scroll during a tracker drag keep coordinates exact, far
// past the drawing layer's 16-bit range.
#include <gtest/gtest.h>

#include "platform/framework/scroller.h"
#include "platform/framework/tracker.h"
#include "platform/quickdraw/drawing.h"
#include "platform/windows/theme.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

constexpr VCoordinate kPane = 280;  // the scroller's size
constexpr VCoordinate kBar = 16;
constexpr VCoordinate kContent = 100 * kPane;

// Draws a black line at every multiple of 100 of its coordinates and
// remembers the points of its presses and drags.
class TRulerView : public TView {
  ORB_FW_DECLARE_CLASS(TRulerView)
 public:
  void Draw(const VRect& area) override {
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
    tb::RGBForeColor(&white);
    tb::Rect r = ViewToQDRect(area);
    tb::PaintRect(&r);
    tb::RGBForeColor(&black);
    for (VCoordinate v = area.top / 100 * 100; v < area.bottom; v += 100) {
      tb::Rect line = ViewToQDRect(VRect{v, area.left, v + 1, area.right});
      tb::PaintRect(&line);
    }
    for (VCoordinate h = area.left / 100 * 100; h < area.right; h += 100) {
      tb::Rect line = ViewToQDRect(VRect{area.top, h, area.bottom, h + 1});
      tb::PaintRect(&line);
    }
  }
  bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event) override {
    TTracker tracker;
    tracker.ITracker(this);
    tracker.TrackMouse(where, event);
    pressedAt = where;
    releasedAt = tracker.GetNextPoint();
    return true;
  }
  VPoint pressedAt;
  VPoint releasedAt;
};
ORB_FW_DEFINE_CLASS(TRulerView, TView)

class ScrollerTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window_ = new TWindow();
    window_->IWindow(tb::Rect{80, 80, 80 + kPane + kBar, 80 + kPane + kBar}, "Scroll",
                     tb::documentProc, true);
    scroller_ = new TScroller();
    scroller_->IView(window_, {0, 0}, {kPane, kPane});
    scroller_->SetScrollUnit({10, 10});
    ruler_ = new TRulerView();
    ruler_->IView(scroller_, {0, 0}, {kContent, kContent});
    for (int dir = 0; dir < 2; ++dir) {
      bars_[dir] = new TScrollerScrollBar();
      bars_[dir]->IView(window_, dir == vSel ? VPoint{0, kPane} : VPoint{kPane, 0},
                        dir == vSel ? VPoint{kPane, kBar} : VPoint{kBar, kPane});
      scroller_->AttachScrollBar(bars_[dir], dir);
    }
    scroller_->ChangeScrollLimits(ruler_->GetSize(), false);
    window_->Open();
    Settle();
    const tb::Rect content = tb::GetWindowContentRect(window_->GetWMgrWindow());
    origin_ = VPoint{content.top, content.left};
  }
  void TearDown() override {
    window_->Close();
    ViewsTest::TearDown();
  }
  void ClickAt(VPoint windowPt) {
    host_->Click(origin_.h + windowPt.h, origin_.v + windowPt.v);
    Settle();
  }

  TWindow* window_ = nullptr;
  TScroller* scroller_ = nullptr;
  TRulerView* ruler_ = nullptr;
  TScrollBar* bars_[2] = {};
  VPoint origin_;
};

TEST_F(ScrollerTest, LimitsAndBarsFollowTheContent) {
  EXPECT_EQ(scroller_->GetMaxTranslation(), (VPoint{kContent - kPane, kContent - kPane}));
  EXPECT_EQ(bars_[vSel]->GetMaximum(), kContent - kPane);
  EXPECT_FALSE(bars_[vSel]->IsDimmed());
  // The native range is 16-bit; it is scaled, and the ends are exact.
  bars_[vSel]->SetValue(kContent - kPane, false);
  EXPECT_EQ(bars_[vSel]->NativeValue(), bars_[vSel]->NativeMaximum());
  EXPECT_EQ(bars_[vSel]->ValueFromNative(bars_[vSel]->NativeMaximum()), kContent - kPane);
  EXPECT_EQ(bars_[vSel]->ValueFromNative(0), 0);
  // ScrollBy pins to the limits.
  EXPECT_FALSE(scroller_->ScrollBy({-5, -5}, false));
  EXPECT_TRUE(scroller_->ScrollBy({kContent * 2, 0}, false));
  EXPECT_EQ(scroller_->GetTranslation(), (VPoint{kContent - kPane, 0}));
}

TEST_F(ScrollerTest, BarClicksScrollByUnitAndPage) {
  ClickAt({kPane - 4, kPane + kBar / 2});  // the vertical bar's down arrow
  EXPECT_EQ(scroller_->GetTranslation(), (VPoint{10, 0}));
  ClickAt({kPane - 40, kPane + kBar / 2});  // the track below the thumb: a page
  EXPECT_EQ(scroller_->GetTranslation(), (VPoint{10 + kPane - 10, 0}));
  ClickAt({kPane + kBar / 2, kPane - 4});  // the horizontal bar's right arrow
  EXPECT_EQ(scroller_->GetTranslation(), (VPoint{kPane, 10}));
  EXPECT_EQ(bars_[vSel]->GetValue(), kPane);
}

TEST_F(ScrollerTest, ThumbDraggedToTheEndIsExactAndDrawingStaysRight) {
  const VRect thumb = bars_[vSel]->ThumbRect();
  const int x = origin_.h + kPane + kBar / 2;
  host_->Drag(x, origin_.v + (thumb.top + thumb.bottom) / 2, x, origin_.v + kPane + 50);
  Settle();
  const VCoordinate far = kContent - kPane;
  ASSERT_EQ(scroller_->GetTranslation().v, far);
  // Lines of the content at multiples of 100: the first one below the top
  // edge lies where 100 - far % 100 says, far past 32767 pixels.
  const int firstLine = 100 - far % 100;
  EXPECT_EQ(Pixel(origin_.h + 50, origin_.v + firstLine), 0x000000u);
  EXPECT_EQ(Pixel(origin_.h + 50, origin_.v + firstLine + 1), 0xFFFFFFu);
  EXPECT_EQ(Pixel(origin_.h + 50, origin_.v + firstLine - 1), 0xFFFFFFu);
  // A click there lands on the right content coordinate.
  host_->Click(origin_.h + 50, origin_.v + firstLine);
  Settle();
  EXPECT_EQ(ruler_->pressedAt, (VPoint{far + firstLine, 50}));
  Snapshot("framework_scroller_far_end.png");
}

TEST_F(ScrollerTest, TrackerDragOutsideAutoScrollsAndEndsOnExactPoints) {
  scroller_->ScrollTo({kContent - kPane - 200, 0}, true);
  Settle();
  const VCoordinate before = scroller_->GetTranslation().v;
  // Press inside, drag below the scroller and stay there for a while.
  const int x = origin_.h + 100;
  host_->MouseDown(x, origin_.v + 100);
  for (int i = 1; i <= 4; ++i) host_->MouseMove(x, origin_.v + 100 + i * 60);
  for (int i = 0; i < 30; ++i) host_->MouseMove(x, origin_.v + kPane + 40);
  host_->MouseUp(x, origin_.v + kPane + 40);
  Settle();
  const VCoordinate after = scroller_->GetTranslation().v;
  EXPECT_GT(after, before);
  EXPECT_EQ((after - before) % 10, 0);  // whole scroll units
  EXPECT_EQ(ruler_->pressedAt, (VPoint{before + 100, 100}));
  // The release point in content coordinates: the translation now plus the
  // mouse's place in the scroller.
  EXPECT_EQ(ruler_->releasedAt, (VPoint{after + kPane + 40, 100}));
  // A long enough drag reaches the far end and stops there.
  host_->MouseDown(x, origin_.v + 100);
  for (int i = 0; i < 60; ++i) host_->MouseMove(x, origin_.v + kPane + 40);
  host_->MouseUp(x, origin_.v + kPane + 40);
  Settle();
  EXPECT_EQ(scroller_->GetTranslation().v, kContent - kPane);
  EXPECT_EQ(ruler_->releasedAt.v, kContent + 40);
}

}  // namespace
}  // namespace fw::testing
