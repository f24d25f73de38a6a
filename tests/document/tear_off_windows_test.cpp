// The tear-off attribute windows: one floating window for kinds 1 to 4 and
// one for kinds 5 to 8, made once and reused, placed below the point with
// only the button of the kind asked for on.
#include <gtest/gtest.h>

#include <memory>

#include "document/symbol_entries.h"
#include "document_test_support.h"
#include "platform/framework/control.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/windows/window_manager.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/look_unit.h"

namespace {

class TearOffWindowsTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    host::Install(std::make_unique<host::HeadlessHost>(800, 600));
    tb::ResetEvents();
    tb::InitWindows();
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
  }
  void TearDown() override {
    for (fw::TWindow* w : windows_) w->Close();
    fw::ResetFocus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
    DocumentTest::TearDown();
  }
  std::vector<fw::TWindow*> windows_;
};

TEST_F(TearOffWindowsTest, EachHalfHasOneWindowThatTurnsOnTheButtonOfItsKind) {
  TMainDocument& d = NewDocument();
  fw::TWindow* lines = PlaceTearOffWindow(d, 2, tb::Point{5, 300});
  ASSERT_NE(lines, nullptr);
  windows_.push_back(lines);
  EXPECT_EQ(TearOffWindowKind(*lines), 2);
  EXPECT_EQ(lines->GetLocation().v, 30) << "raised to 20, then 10 below";
  EXPECT_EQ(lines->GetLocation().h, 300);

  fw::TWindow* fills = PlaceTearOffWindow(d, 5, tb::Point{100, 40});
  ASSERT_NE(fills, nullptr);
  windows_.push_back(fills);
  EXPECT_NE(fills, lines);
  EXPECT_EQ(TearOffWindowKind(*fills), 5);

  // Kind 6 reuses the open window of kinds 5 to 8 and turns on its second
  // button alone.
  EXPECT_EQ(PlaceTearOffWindow(d, 6, tb::Point{200, 50}), fills);
  EXPECT_EQ(TearOffWindowKind(*fills), 6);
  int on = 0;
  for (fw::TView* v :
       {fills->FindSubviewById(fw::MakeID("Bt05")), fills->FindSubviewById(fw::MakeID("Bt06")),
        fills->FindSubviewById(fw::MakeID("Bt07")), fills->FindSubviewById(fw::MakeID("Bt08"))})
    on += dynamic_cast<fw::TCheckBox*>(v)->IsOn();
  EXPECT_EQ(on, 1);
  EXPECT_EQ(fills->GetLocation().v, 210);
  EXPECT_EQ(TearOffWindowKind(*lines), 2) << "the other half is untouched";
  EXPECT_EQ(PlaceTearOffWindow(d, 9, tb::Point{0, 0}), nullptr);
  // The windows are found by the kind they show, and by no other.
  EXPECT_EQ(d.FindFloatWindowByKind(2), lines);
  EXPECT_EQ(d.FindFloatWindowByKind(6), fills);
  for (std::int16_t other : {0, 1, 5, 9})
    EXPECT_EQ(d.FindFloatWindowByKind(other), nullptr) << other;
}

}  // namespace
