// A drawing shows in a window titled with its name, on a headless screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document_test_support.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/windows/window_manager.h"

namespace {

class DocumentWindowTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    host::Install(std::make_unique<host::HeadlessHost>(800, 600));
    tb::InitWindows();
  }
  void TearDown() override {
    DocumentTest::TearDown();  // the documents close their windows
    tb::ShutDownWindows();
    host::Uninstall();
  }
  static std::string WindowTitle(TMainDocument& d) {
    if (d.GetWindowCount() != 1) return "<" + std::to_string(d.GetWindowCount()) + " windows>";
    auto* w = dynamic_cast<fw::TWindow*>(d.GetWindowList().At(1));
    return w ? w->GetTitle() : "<not a window>";
  }
};

TEST_F(DocumentWindowTest, TheWindowCarriesTheDrawingsNameAndFollowsARename) {
  TMainDocument& d = NewDocument();
  d.SetTitle("Untitled-1");
  d.BuildWindows(false);
  d.ShowWindowsAfterOpening(false);
  EXPECT_EQ(WindowTitle(d), "Untitled-1");
  d.SetTitle("plan.obx");  // as after a save under a new name
  EXPECT_EQ(WindowTitle(d), "plan.obx");
  // Printing makes no window, nor does a run without a screen.
  TMainDocument& e = NewDocument();
  e.BuildWindows(true);
  EXPECT_EQ(e.GetWindowCount(), 0);
}

}  // namespace
