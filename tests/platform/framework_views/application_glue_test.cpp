// The application's event loop with the framework's windows: presses and
// updates through the window router, keys down the target chain, the
// window lists kept up to date.
#include <gtest/gtest.h>

#include "platform/framework/application.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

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

}  // namespace
}  // namespace fw::testing
