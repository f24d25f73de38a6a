// The application's event loop with the framework's windows: presses and
// updates through the window router, keys down the target chain, the
// window lists kept up to date.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/framework/application.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/quickdraw/cursors.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

// A view that shows its own cursor and notes each point it was asked about.
class CursorView : public TView {
 public:
  static const tb::Cursor& Own() {
    static const tb::Cursor cursor = [] {
      tb::Cursor c{};
      c.data[0] = 0xFFFF;
      c.hotSpot = {3, 4};
      return c;
    }();
    return cursor;
  }
  std::vector<VPoint> asked;
  bool DoSetCursor(const VPoint& where) override {
    asked.push_back(where);
    tb::SetCursor(&Own());
    return true;
  }
};

bool IsOwnCursor() {
  return std::memcmp(&tb::GetCurrentCursor(), &CursorView::Own(), sizeof(tb::Cursor)) == 0;
}

TEST_F(ViewsTest, ApplicationLoopDrivesWindowsAndTheirTargets) {
  TApplication app;
  app.IApplication(tb::FourCC("TDOC"), tb::FourCC("Test"));
  app.SetWindowEventDispatcher(GetWindowEventRouter());
  SetCurrentTarget(nullptr);

  auto* window = new TWindow();
  window->IWindow(tb::Rect{100, 100, 250, 400}, "Loop", tb::zoomDocProc, true);
  auto* field = new TEditText();
  field->IView(window, {10, 10}, {24, 200});
  auto* check = new TCheckBox();
  check->IView(window, {50, 10}, {18, 150});
  auto* palette = new TFloatWindow();
  palette->IWindow(tb::Rect{100, 500, 200, 560}, "Tools", tb::floatProc, true);
  window->Open();
  palette->Open();
  EXPECT_TRUE(app.GetWindowList().Contains(window));
  EXPECT_TRUE(app.GetPaletteList().Contains(palette));
  EXPECT_EQ(window->GetNextHandler(), &app);

  const VPoint at = window->GetLocation();
  host_->Click(at.h + 20, at.v + 20);  // into the field: it becomes the target
  host_->TypeText("hello");
  host_->Click(at.h + 15, at.v + 58);  // the check box
  ASSERT_TRUE(host_->Settle([&] { return app.PollEvent(0); }, 20000));
  EXPECT_EQ(field->GetText(), "hello");
  ASSERT_TRUE(field->IsEditing());
  EXPECT_EQ(app.GetTarget(), field->GetFloatingTextView());
  EXPECT_TRUE(check->IsOn());

  // Suspend hides the palette (it hides on suspend); resume shows it again.
  SuspendResumeWindows(false);
  EXPECT_FALSE(palette->IsWindowShown());
  EXPECT_TRUE(window->IsWindowShown());  // a document window without the flag
  SuspendResumeWindows(true);
  EXPECT_TRUE(palette->IsWindowShown());

  palette->Close();
  window->Close();
  EXPECT_EQ(app.GetWindowList().GetSize(), 0);
  EXPECT_EQ(app.GetPaletteList().GetSize(), 0);
}

TEST_F(ViewsTest, TheViewUnderTheMouseSetsTheCursorAtEachMove) {
  TApplication app;
  app.IApplication(tb::FourCC("TDOC"), tb::FourCC("Test"));
  app.SetWindowEventDispatcher(GetWindowEventRouter());
  auto* window = new TWindow();
  window->IWindow(tb::Rect{100, 100, 250, 400}, "Loop", tb::zoomDocProc, true);
  auto* view = new CursorView();
  view->IView(window, {20, 30}, {80, 120});
  window->Open();
  auto run = [&] { ASSERT_TRUE(host_->Settle([&] { return app.PollEvent(0); }, 20000)); };
  run();
  const VPoint at = window->GetLocation() + view->LocalToWindow(VPoint{0, 0});

  // Each move over the view reaches it with the point in its own
  // coordinates, without a press.
  const VPoint steps[] = {{5, 6}, {40, 7}, {41, 90}};
  for (const VPoint& p : steps) {
    host_->MouseMove(at.h + p.h, at.v + p.v);
    run();
    ASSERT_FALSE(view->asked.empty());
    EXPECT_EQ(view->asked.back(), p);
    EXPECT_TRUE(IsOwnCursor());
  }
  // Over the window's bare content and over the desktop: the arrow.
  for (const VPoint& p : {VPoint{at.v - 10, at.h - 20}, VPoint{at.v + 300, at.h + 500}}) {
    const std::size_t seen = view->asked.size();
    host_->MouseMove(p.h, p.v);
    run();
    // The view hears of no point but the last one it was under.
    for (std::size_t i = seen; i < view->asked.size(); ++i) EXPECT_EQ(view->asked[i], steps[2]);
    EXPECT_FALSE(IsOwnCursor());
    EXPECT_EQ(std::memcmp(&tb::GetCurrentCursor(), &tb::GetArrowCursor(), sizeof(tb::Cursor)), 0);
  }
  window->Close();
}

}  // namespace
}  // namespace fw::testing
