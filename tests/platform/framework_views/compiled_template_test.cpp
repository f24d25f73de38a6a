// A view template written in the resource compiler's text form builds the
// same views as the framework reads them.
#include <gtest/gtest.h>

#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view_server.h"
#include "platform/host/keys.h"
#include "platform/resources/rescomp/compiler.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

constexpr const char* kSource = R"(
resource 'View' 2000 {
  view "TWindow" {
    extent 40 40 160 300
    fields {
      i16 5
      u16 24
      pstring "Compiled"
    }
    view "TDialogView" {
      signature 'dlog'
      id 'VW01'
      extent 0 0 120 260
      fields {
        u32 'ok  ' 'cncl'
      }
      view "TNumberText" {
        signature 'nmbr'
        id 'numb'
        extent 10 10 34 80
        user 42
        fields {
          i16 0
          u8 0 0
          i16 5 -1
          pstring "7"
          i32 7 1 100
        }
      }
      view "TButton" {
        signature 'butn'
        id 'ok  '
        extent 80 170 104 250
        fields {
          i16 0
          u8 0 0 3
          pstring "OK"
        }
      }
    }
  }
}
)";

TEST_F(ViewsTest, TemplateFromTheResourceCompilerBuildsItsViews) {
  rescomp::Compiler compiler;
  compiler.AddSource(kSource, "test.rdef", ".");
  ASSERT_EQ(compiler.resources().size(), 1u);
  auto* w = dynamic_cast<TWindow*>(CreateViewsFromBytes(compiler.resources()[0].data, nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetTitle(), "Compiled");
  auto* number = dynamic_cast<TNumberText*>(w->FindSubviewById(MakeID("numb")));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->GetSignature(), MakeID("nmbr"));
  EXPECT_EQ(number->GetUserValue(), 42);
  EXPECT_EQ(number->GetValue(), 7);
  EXPECT_EQ(number->GetMaximum(), 100);
  TDialogBehavior* behavior = FindDialogBehavior(w);
  ASSERT_NE(behavior, nullptr);
  EXPECT_EQ(behavior->GetDefaultItem(), kOkItem);
  EXPECT_EQ(behavior->GetCancelItem(), kCancelItem);
  // Return confirms through the default button.
  w->Open();
  host_->Key(host::kVK_Return);
  EXPECT_EQ(PoseModally(w), kOkItem);
  w->Close();
}

}  // namespace
}  // namespace fw::testing
