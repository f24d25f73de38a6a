// Adorners draw by priority and leave by identifier; a tracker's XOR
// feedback shows during a drag and leaves the pixels as they were.
#include <gtest/gtest.h>

#include "platform/framework/adorner.h"
#include "platform/framework/tracker.h"
#include "platform/quickdraw/drawing.h"
#include "platform/windows/theme.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

// Paints the view's extent (inset) in one colour.
class TColourAdorner : public TAdorner {
  ORB_FW_DECLARE_CLASS(TColourAdorner)
 public:
  TColourAdorner() = default;
  TColourAdorner(IDType id, std::uint32_t rgb, VCoordinate inset)
      : TAdorner(id), rgb_(rgb), inset_(inset) {}
  void Draw(TView* view, const VRect&) override {
    const tb::RGBColor c = tb::theme::ToRGB(rgb_);
    tb::RGBForeColor(&c);
    tb::Rect r = view->ViewToQDRect(view->GetExtent().Inset(inset_, inset_));
    tb::PaintRect(&r);
  }

 private:
  std::uint32_t rgb_ = 0;
  VCoordinate inset_ = 0;
};
ORB_FW_DEFINE_CLASS(TColourAdorner, TAdorner)

// A view painted in stripes, so that any change of its pixels shows.
class TStripeView : public TView {
  ORB_FW_DECLARE_CLASS(TStripeView)
 public:
  void Draw(const VRect& area) override {
    for (VCoordinate v = area.top; v < area.bottom; ++v) {
      const tb::RGBColor c = tb::theme::ToRGB(v % 3 == 0   ? 0x3366CC
                                              : v % 3 == 1 ? 0xF0E0A0
                                                           : 0x208040);
      tb::RGBForeColor(&c);
      tb::Rect r = ViewToQDRect(VRect{v, area.left, v + 1, area.right});
      tb::PaintRect(&r);
    }
  }
  bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event) override {
    tracker->ITracker(this);
    tracker->TrackMouse(where, event);
    return true;
  }
  TTracker* tracker = nullptr;
};
ORB_FW_DEFINE_CLASS(TStripeView, TView)

// Remembers the screen during the drag.
class TSnapshotTracker : public TTracker {
  ORB_FW_DECLARE_CLASS(TSnapshotTracker)
 public:
  TTracker* TrackContinue(const VPoint&, const VPoint&, const VPoint& next) override {
    last = next;
    ++moves;
    return this;
  }
  void TrackEnd(const VPoint& anchor, const VPoint&, const VPoint& next) override {
    ended = true;
    endAnchor = anchor;
    endNext = next;
  }
  // The screen right after the feedback of the third move was drawn.
  void TrackFeedback(const VPoint& anchor, const VPoint& next, bool on) override {
    TTracker::TrackFeedback(anchor, next, on);
    if (on && moves == 3 && during.empty()) Grab();
  }
  void Grab() {
    tb::PresentScreen();
    const host::FrameBuffer& fb = host::Current().Screen();
    during.assign(fb.data(), fb.data() + fb.width() * fb.height());
  }
  VPoint last, endAnchor, endNext;
  int moves = 0;
  bool ended = false;
  std::vector<std::uint32_t> during;
};
ORB_FW_DEFINE_CLASS(TSnapshotTracker, TTracker)

class AdornerTrackerTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window_ = new TWindow();
    window_->IWindow(tb::Rect{100, 100, 300, 400}, "Adorned", tb::documentProc, true);
    view_ = new TStripeView();
    view_->IView(window_, {20, 20}, {120, 200});
    window_->Open();
    Settle();
    const tb::Rect content = tb::GetWindowContentRect(window_->GetWMgrWindow());
    origin_ = VPoint{content.top + 20, content.left + 20};  // the view's corner on screen
  }
  void TearDown() override {
    window_->Close();
    ViewsTest::TearDown();
  }
  std::vector<std::uint32_t> Screen() {
    tb::PresentScreen();
    const host::FrameBuffer& fb = host_->Screen();
    return std::vector<std::uint32_t>(fb.data(), fb.data() + fb.width() * fb.height());
  }
  std::uint32_t At(VCoordinate v, VCoordinate h) { return Pixel(origin_.h + h, origin_.v + v); }

  TWindow* window_ = nullptr;
  TStripeView* view_ = nullptr;
  VPoint origin_;
};

TEST_F(AdornerTrackerTest, HigherPriorityDrawsOverLowerAndRemovalLeavesTheOther) {
  view_->AddAdorner(new TColourAdorner(MakeID("fram"), 0xFF0000, 10), kFrameAdornerPriority);
  view_->AddAdorner(new TColourAdorner(MakeID("whba"), 0x0000FF, 10), kDimAdornerPriority);
  // Below the view's own priority: painted over by the view.
  view_->AddAdorner(new TColourAdorner(MakeID("eras"), 0x00FF00, 0), kEraseAdornerPriority);
  Settle();
  EXPECT_EQ(At(60, 100), 0x0000FFu);  // the higher one on top
  EXPECT_EQ(At(3, 3), 0x3366CCu);     // the early one under the view's stripes
  EXPECT_TRUE(view_->RemoveAdorner(MakeID("whba")));
  Settle();
  EXPECT_EQ(At(60, 100), 0xFF0000u);
  EXPECT_NE(view_->FindAdorner(MakeID("fram")), nullptr);
  EXPECT_FALSE(view_->RemoveAdorner(MakeID("whba")));
  EXPECT_TRUE(view_->RemoveAdorner(MakeID("fram")));
  Settle();
  EXPECT_EQ(At(60, 100), 0x3366CCu);  // 60 % 3 == 0: the view itself
  EXPECT_EQ(view_->CountAdorners(), 1);
}

TEST_F(AdornerTrackerTest, SharedDimAdornerServesManyViewsAndOutlivesThem) {
  auto* other = new TStripeView();
  other->IView(window_, {20, 230}, {50, 50});
  view_->AddAdorner(GetSharedDimAdorner(), kDimAdornerPriority, false);
  other->AddAdorner(GetSharedDimAdorner(), kDimAdornerPriority, false);
  Settle();
  // Every other pixel of the stripes is greyed.
  EXPECT_NE(std::vector<std::uint32_t>({At(0, 0), At(0, 1)}),
            std::vector<std::uint32_t>({0x3366CCu, 0x3366CCu}));
  other->Close();  // frees the view, not the shared adorner
  EXPECT_TRUE(view_->RemoveAdorner(kDimAdornerId));
  Settle();
  EXPECT_EQ(At(0, 0), 0x3366CCu);
  EXPECT_EQ(GetSharedDimAdorner()->GetIdentifier(), kDimAdornerId);
}

TEST_F(AdornerTrackerTest, XorFeedbackShowsDuringTheDragAndLeavesThePixelsAsBefore) {
  TSnapshotTracker tracker;
  view_->tracker = &tracker;
  const std::vector<std::uint32_t> before = Screen();
  host_->MouseDown(origin_.h + 10, origin_.v + 10);
  for (int i = 1; i <= 5; ++i) host_->MouseMove(origin_.h + 10 + i * 20, origin_.v + 10 + i * 15);
  host_->MouseUp(origin_.h + 110, origin_.v + 85);
  Settle();
  ASSERT_TRUE(tracker.ended);
  EXPECT_EQ(tracker.endAnchor, (VPoint{10, 10}));
  EXPECT_EQ(tracker.endNext, (VPoint{85, 110}));
  ASSERT_FALSE(tracker.during.empty());
  EXPECT_NE(tracker.during, before);  // the feedback was on the screen
  EXPECT_EQ(Screen(), before);        // and is gone without a trace
}

// A tracker that hands the drag to another one after its first move.
class TSwitchingTracker : public TTracker {
  ORB_FW_DECLARE_CLASS(TSwitchingTracker)
 public:
  TTracker* TrackContinue(const VPoint&, const VPoint&, const VPoint&) override { return next; }
  TTracker* next = nullptr;
};
ORB_FW_DEFINE_CLASS(TSwitchingTracker, TTracker)

TEST_F(AdornerTrackerTest, TrackerSwitchHandsOnTheDragAndConstrainApplies) {
  class TConstrained : public TSnapshotTracker {
   public:
    void TrackConstrain(const VPoint& anchor, const VPoint&, VPoint* next) override {
      next->v = anchor.v;  // horizontal only
    }
  } second;
  TSwitchingTracker first;
  first.next = &second;
  view_->tracker = &first;
  const std::vector<std::uint32_t> before = Screen();
  host_->Drag(origin_.h + 10, origin_.v + 10, origin_.h + 90, origin_.v + 70, 0, 6);
  Settle();
  ASSERT_TRUE(second.ended);
  EXPECT_EQ(second.endAnchor, (VPoint{10, 10}));
  EXPECT_EQ(second.endNext, (VPoint{10, 90}));
  EXPECT_EQ(Screen(), before);
}

}  // namespace
}  // namespace fw::testing
