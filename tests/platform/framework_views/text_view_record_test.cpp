// TTEView handing its record over and taking one: the text, runs and
// alignment stay with the record, the view makes a fresh record after
// giving its own away, and an adopted record is freed with the view.
#include <gtest/gtest.h>

#include <string>

#include "platform/framework/text_view.h"
#include "platform/memory/memory.h"
#include "platform/textedit/textedit.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

class TextViewRecordTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window_ = new TWindow();
    window_->IWindow(tb::Rect{100, 100, 300, 500}, "Records", tb::zoomDocProc, true);
    window_->Open();
    Settle();
  }
  void TearDown() override {
    window_->Close();
    ViewsTest::TearDown();
  }
  TTEView* NewTextView() {
    auto* view = new TTEView();
    view->ITEView(window_, {10, 10}, {40, 200});
    return view;
  }
  TWindow* window_ = nullptr;
};

TEST_F(TextViewRecordTest, RecordsAreHandedOverAndAdopted) {
  TTEView* view = NewTextView();
  view->SetText("kept text", false);
  tb::TextStyle bold;
  bold.tsFace = 1;
  view->RedrawText(0, 4, tb::doFace, bold, false);
  const tb::TEHandle given = view->ReleaseTE();
  ASSERT_TRUE(given);
  EXPECT_FALSE(view->HasTE());
  EXPECT_EQ(view->GetText(), "");
  // The caller owns it: text and runs are as the view left them.
  const tb::TERec* rec = tb::TERecOf(given);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tb::Deref(rec->hText)), rec->teLength),
            "kept text");
  tb::TextStyle style;
  tb::TEGetStyle(1, &style, nullptr, nullptr, given);
  EXPECT_EQ(style.tsFace, 1);
  // A fresh record when the view needs one again.
  ASSERT_TRUE(view->GetHTE());
  EXPECT_NE(view->GetHTE(), given);
  // Taking the record back frees the fresh one and keeps the runs.
  const std::int64_t live = tb::LiveHandleCount();
  view->SetJustification(-1, false);
  view->AdoptTE(given);
  EXPECT_LT(tb::LiveHandleCount(), live);
  EXPECT_EQ(view->GetHTE(), given);
  EXPECT_EQ(view->GetText(), "kept text");
  EXPECT_EQ(view->GetStyleAt(1).tsFace, 1);
  EXPECT_EQ(tb::TERecOf(given)->just, -1);
  // Adopting none leaves the view without a record until it makes one.
  const tb::TEHandle again = view->ReleaseTE();
  view->AdoptTE(tb::kNoHandle);
  EXPECT_FALSE(view->HasTE());
  tb::TEDispose(again);
}

}  // namespace
}  // namespace fw::testing
