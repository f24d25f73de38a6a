// TWindow over the window manager: opening, geometry, limits, zoom,
// centring, closing with validation, suspend, and windows of a document.
#include <gtest/gtest.h>

#include "platform/framework/control_text.h"
#include "platform/framework/document.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

// The tests here drive TWindow on the headless screen and compare the framework's own location and
// size with the window manager's rectangles and with subviews that must follow. A test builds a
// window with new and IWindow and sets limits, centring or a document; the window manager's window
// appears later, when it is opened or shown. Geometry tests then call the methods directly, while
// the mouse tests send input to the host and must run Settle before they look at the result. No
// test deletes a window itself, since closing ends its use.
TWindow* NewZoomWindow(const tb::Rect& content, std::int16_t proc = tb::zoomDocProc) {
  auto* w = new TWindow();
  w->IWindow(content, "Window", proc, true);
  return w;
}

TEST_F(ViewsTest, OpenShowsSelectsAndTracksTheWindowManagersWindow) {
  TWindow* w = NewZoomWindow(tb::Rect{100, 120, 300, 420});
  EXPECT_EQ(w->GetWMgrWindow(), nullptr);
  w->Open();
  ASSERT_NE(w->GetWMgrWindow(), nullptr);
  EXPECT_TRUE(w->IsWindowShown());
  EXPECT_EQ(TWindow::FromWMgrWindow(tb::FrontWindow()), w);
  EXPECT_TRUE(w->IsActive());
  EXPECT_EQ(GetCurrentTarget(), w);
  // The location is compared with the window manager's content rectangle, not with 100 and 120, so
  // the check is that both sides agree.
  const tb::Rect content = tb::GetWindowContentRect(w->GetWMgrWindow());
  EXPECT_EQ(w->GetLocation(), (VPoint{content.top, content.left}));
  // A Rect lists top, left, bottom, right and a VPoint lists v before h: 300 - 100 gives 200 high,
  // 420 - 120 gives 300 wide.
  EXPECT_EQ(w->GetSize(), (VPoint{200, 300}));

  w->MoveToPoint({150, 200});
  EXPECT_EQ(tb::GetWindowContentRect(w->GetWMgrWindow()).left, 200);
  EXPECT_EQ(w->GetLocation(), (VPoint{150, 200}));
  w->Close();
  EXPECT_TRUE(tb::WindowsFrontToBack().empty());
}

TEST_F(ViewsTest, ResizeKeepsTheLimitsAndSubviewsFollow) {
  TWindow* w = NewZoomWindow(tb::Rect{100, 100, 300, 400});
  // Both size determiners tie the pane to its superview, so its size must equal the window's after
  // each resize.
  auto* pane = new TView();
  pane->IView(w, {0, 0}, {200, 300}, SizeDeterminer::kSizeSuperView,
              SizeDeterminer::kSizeSuperView);
  // Limits are (v, h) pairs and hold on each axis alone: (50, 50) becomes (100, 150) and (900,
  // 900) becomes (250, 500).
  w->SetResizeLimits({100, 150}, {250, 500});
  w->Open();
  const struct {
    VPoint asked, got;
  } cases[] = {{{220, 320}, {220, 320}}, {{50, 50}, {100, 150}}, {{900, 900}, {250, 500}}};
  for (const auto& c : cases) {
    w->ResizeTo(c.asked);
    EXPECT_EQ(w->GetSize(), c.got);
    EXPECT_EQ(pane->GetSize(), c.got);
    const tb::Rect content = tb::GetWindowContentRect(w->GetWMgrWindow());
    EXPECT_EQ(content.right - content.left, c.got.h);
  }
  // 320 - 120 = 200 and 430 - 130 = 300 lie within the limits, so the frame is taken over
  // unchanged.
  w->ApplyFrameRect(VRect{120, 130, 320, 430});
  EXPECT_EQ(w->GetLocation(), (VPoint{120, 130}));
  EXPECT_EQ(w->GetSize(), (VPoint{200, 300}));
  // The standard frame depends on the desktop, so only the upper limits of 250 and 500 are
  // checked.
  const VRect standard = w->ComputeStandardFrame();
  EXPECT_LE(standard.Height(), 250);
  EXPECT_LE(standard.Width(), 500);
  w->Close();
}

TEST_F(ViewsTest, CentringPutsDialogsAThirdDown) {
  TWindow* w = NewZoomWindow(tb::Rect{0, 0, 90, 200}, tb::movableDBoxProc);
  w->SetCentering(true, true, true);
  w->Open();
  const tb::Rect desk = tb::GetDesktopClientRect();
  // The free space is divided, not the desktop: with 800 by 600 starting at zero, left is (800 -
  // 200) / 2 = 300 and top is (600 - 90) / 3 = 170.
  EXPECT_EQ(w->GetLocation().h, desk.left + (desk.right - desk.left - 200) / 2);
  EXPECT_EQ(w->GetLocation().v, desk.top + (desk.bottom - desk.top - 90) / 3);
  w->Close();
}

// A field that refuses to let go while it holds "stay".
class TStubbornField : public TEditText {
  ORB_FW_DECLARE_CLASS(TStubbornField)
 public:
  // A nonzero result refuses the change of target. The text is read on each call, so the test
  // lifts the refusal just by setting another text.
  std::int16_t ValidateBeforeLeaving() override { return GetText() == "stay" ? 1 : 0; }
};
ORB_FW_DEFINE_CLASS(TStubbornField, TEditText)

TEST_F(ViewsTest, RequestCloseAsksTheTargetFirst) {
  TWindow* w = NewZoomWindow(tb::Rect{100, 100, 200, 300});
  auto* field = new TStubbornField();
  field->IView(w, {10, 10}, {24, 100});
  field->SetText("stay", false);
  w->Open();
  ASSERT_TRUE(w->SetTarget(field));
  EXPECT_EQ(GetCurrentTarget(), field);
  // A refused close must leave the window and the field usable, because the second attempt below
  // works on the same pointers.
  EXPECT_FALSE(w->RequestClose());
  EXPECT_TRUE(w->IsWindowShown());
  field->SetText("go", false);
  EXPECT_TRUE(w->RequestClose());  // frees the window
  EXPECT_TRUE(tb::WindowsFrontToBack().empty());
  // The field belonged to the window just freed, so its address is compared but not dereferenced.
  EXPECT_NE(GetCurrentTarget(), static_cast<TEventHandler*>(field));
}

TEST_F(ViewsTest, HideOnSuspendHidesOnlyWhatItShowsAgain) {
  TWindow* palette = new TFloatWindow();
  palette->IWindow(tb::Rect{100, 500, 300, 560}, "Tools", tb::floatProc, true);
  TWindow* hidden = NewZoomWindow(tb::Rect{100, 100, 200, 300});
  hidden->SetHideOnSuspend(true);
  palette->Open();
  // This window is shown as hidden instead of being opened, so it enters the suspend already
  // invisible.
  hidden->Show(false, false);
  EXPECT_EQ(palette->GetWMgrWindow()->layer, tb::WindowLayer::kFloating);
  // False suspends and true resumes. The palette was never given SetHideOnSuspend here, yet it has
  // to hide as well.
  palette->SuspendResume(false);
  hidden->SuspendResume(false);
  EXPECT_FALSE(palette->IsWindowShown());
  palette->SuspendResume(true);
  hidden->SuspendResume(true);
  EXPECT_TRUE(palette->IsWindowShown());
  EXPECT_FALSE(hidden->IsWindowShown());  // it was hidden before: it stays so
  palette->Close();
  hidden->Close();
}

TEST_F(ViewsTest, WindowsOfADocumentCloseWithIt) {
  auto* doc = new TDocument();
  TWindow* a = NewZoomWindow(tb::Rect{100, 100, 200, 300});
  TWindow* b = NewZoomWindow(tb::Rect{150, 150, 250, 350});
  a->SetDocument(doc);
  b->SetDocument(doc);
  // The document becomes the window's next handler as soon as it is set, before the window is
  // opened.
  EXPECT_EQ(a->GetNextHandler(), doc);
  a->Open();
  b->Open();
  EXPECT_EQ(doc->GetWindowCount(), 2);
  b->Close();  // through the document
  EXPECT_EQ(doc->GetWindowCount(), 1);
  doc->CloseAllWindows();
  EXPECT_EQ(doc->GetWindowCount(), 0);
  EXPECT_TRUE(tb::WindowsFrontToBack().empty());
  // The document goes last, once its window count is zero.
  doc->Free();
}

TEST_F(ViewsTest, CloseBoxClickClosesTheWindow) {
  TWindow* w = NewZoomWindow(tb::Rect{100, 100, 200, 300});
  w->Open();
  // Events left from opening are handled first, so the click meets a settled window.
  Settle();
  // Find the close box by hit testing along the title bar's right end.
  const tb::Rect s = tb::GetWindowStructureRect(w->GetWMgrWindow());
  for (int x = s.right - 2; x > s.right - 60; --x) {
    tb::WindowPtr hit = nullptr;
    if (tb::FindWindow(
            tb::Point{static_cast<std::int16_t>(s.top + 10), static_cast<std::int16_t>(x)}, &hit) ==
        tb::inGoAway) {
      // Click takes x before y, while the Point of the hit test above takes v before h; both name
      // the same pixel.
      host_->Click(x, s.top + 10);
      Settle();
      EXPECT_TRUE(tb::WindowsFrontToBack().empty());
      // The click has already closed the window, so going on to the Close below would use a dead
      // pointer.
      return;
    }
  }
  ADD_FAILURE() << "no close box found";
  w->Close();
}

}  // namespace
}  // namespace fw::testing

namespace fw::testing {
namespace {

// A screen point of the window's structure with the given part, searched
// from the top or from the bottom right corner.
bool FindPart(tb::WindowPtr w, std::int16_t part, tb::Point* out, bool fromBottom = false) {
  // The structure rectangle includes the frame, so parts in the title bar are found as well as
  // those in the content.
  const tb::Rect s = tb::GetWindowStructureRect(w);
  for (int i = 0; i < s.bottom - s.top; ++i) {
    // Bottom is exclusive: with s.bottom at 250 the upward search starts at row 249.
    const int v = fromBottom ? s.bottom - 1 - i : s.top + i;
    for (int h = s.right - 1; h >= s.left; --h) {
      tb::WindowPtr hit = nullptr;
      const tb::Point p{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
      // The window is compared too, because another window lying on top could answer with the same
      // part. On failure *out stays unset, so callers assert the result.
      if (tb::FindWindow(p, &hit) == part && hit == w) {
        *out = p;
        return true;
      }
    }
  }
  return false;
}

TEST_F(ViewsTest, GrowAndZoomWithTheMouseKeepTheViewsInStep) {
  auto* w = new TWindow();
  w->IWindow(tb::Rect{100, 100, 250, 350}, "Grow", tb::zoomDocProc, true);
  auto* pane = new TView();
  pane->IView(w, {0, 0}, {150, 250}, SizeDeterminer::kSizeSuperView,
              SizeDeterminer::kSizeSuperView);
  w->Open();
  Settle();
  tb::Point grow;
  ASSERT_TRUE(FindPart(w->GetWMgrWindow(), tb::inGrow, &grow, true));
  // The drag goes 60 right and 40 down, so 150 by 250 (height by width) becomes 190 by 310.
  host_->Drag(grow.h, grow.v, grow.h + 60, grow.v + 40);
  Settle();
  EXPECT_EQ(w->GetSize(), (VPoint{190, 310}));
  EXPECT_EQ(pane->GetSize(), (VPoint{190, 310}));

  tb::Point zoom;
  ASSERT_TRUE(FindPart(w->GetWMgrWindow(), tb::inZoomOut, &zoom));
  host_->Click(zoom.h, zoom.v);
  Settle();
  const tb::Rect content = tb::GetWindowContentRect(w->GetWMgrWindow());
  // The zoomed size depends on the desktop, so the test asks only that it grew and that view, pane
  // and window manager agree.
  EXPECT_GT(w->GetSize().h, 310);
  EXPECT_EQ(w->GetSize(), (VPoint{content.bottom - content.top, content.right - content.left}));
  EXPECT_EQ(pane->GetSize(), w->GetSize());
  w->Close();
}

}  // namespace
}  // namespace fw::testing
