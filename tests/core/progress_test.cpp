#include "core/progress.h"

#include <gtest/gtest.h>

#include "core/user_abort.h"
#include "platform/failures/failures.h"
#include "platform/memory/free_memory.h"
#include "platform/memory/memory.h"
#include "recording_progress_host.h"

namespace {

using testing_core::gEscapeDown;
using testing_core::gTicks;
using testing_core::ScopedRecordingHost;

TEST(Progress, WithoutAHostNothingHappens) {
  ProgressHost* old = SetProgressHost(nullptr);
  ProgressBegin(10, 3, 2);
  ProgressAdvance(5);
  EXPECT_FALSE(ProgressIsActive());
  EXPECT_FALSE(StatusShowMessage(tb::Str255("hello")));
  ProgressEnd(true);
  SetProgressHost(old);
}

TEST(Progress, AShortRunNeverOpensTheStrip) {
  ScopedRecordingHost scope;
  ProgressBegin(100, 3, 0);
  EXPECT_TRUE(ProgressIsActive());
  gTicks += 10;
  ProgressAdvance(50);
  gTicks += 20;  // 30 ticks: not more than 30
  ProgressAdvance(40);
  ProgressEnd(false);
  EXPECT_FALSE(ProgressIsActive());
  EXPECT_EQ(scope.host.opens, 0);
  EXPECT_TRUE(scope.host.fills.empty());
}

TEST(Progress, OuterStepsOpenTheStripAtTheFirstAdvance) {
  ScopedRecordingHost scope;
  ProgressBegin(100, 3, 1);
  ProgressAdvance(1);
  EXPECT_EQ(scope.host.opens, 1);
  EXPECT_EQ(scope.host.TextsIn("Mesa"), (std::vector<std::string>{"Reading..."}));
  ProgressEnd(false);
  EXPECT_EQ(scope.host.FilledWidth("Bar1"), 200);  // drawn full at the end
  EXPECT_FALSE(ProgressIsActive());
}

TEST(Progress, OpensAfterThirtyTicksAndRedrawsOnlyVisibleGrowth) {
  ScopedRecordingHost scope;
  auto& h = scope.host;
  ProgressBegin(200, 3, 0);
  gTicks += 30;
  ProgressAdvance(10);
  EXPECT_EQ(h.opens, 0);
  gTicks += 1;
  ProgressAdvance(10);
  ASSERT_EQ(h.opens, 1);
  EXPECT_EQ(h.FilledWidth("Bar1"), 20);  // 200 pixels for 200 units
  EXPECT_EQ(h.TextsIn("Porc"), (std::vector<std::string>{"10%"}));
  ASSERT_EQ(h.memoryTexts.size(), 1u);  // the free memory, and the mark moves on
  EXPECT_NE(h.memoryTexts[0].find(" K"), std::string::npos);
  EXPECT_EQ(h.redraws, 1);

  const std::size_t fills = h.fills.size();
  gTicks += 5;
  ProgressAdvance(50);  // grown, but within 30 ticks of the last update
  EXPECT_EQ(h.fills.size(), fills);
  gTicks += 31;
  ProgressAdvance(5);
  EXPECT_EQ(h.FilledWidth("Bar1"), 75);
  EXPECT_EQ(h.TextsIn("Porc").back(), "37%");
  ProgressAdvance(125);  // complete: drawn at once
  EXPECT_EQ(h.FilledWidth("Bar1"), 200);
  EXPECT_EQ(h.TextsIn("Porc").back(), "100%");

  const std::size_t after = h.fills.size();
  ProgressAdvance(10);  // past the total: nothing more
  EXPECT_EQ(h.fills.size(), after);
  ProgressEnd(false);
  EXPECT_FALSE(ProgressIsActive());
}

TEST(Progress, TwoLevelRunCountsStepsAndFillsBothBars) {
  ScopedRecordingHost scope;
  auto& h = scope.host;
  ProgressBegin(50, 4, 2);
  ProgressAdvance(0);
  ASSERT_EQ(h.opens, 1);
  EXPECT_EQ(h.TextsIn("Mesa"), (std::vector<std::string>{"Writing..."}));
  EXPECT_EQ(h.TextsIn("ProN"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(h.TextsIn("Porc"), (std::vector<std::string>{"0%"}));
  gTicks += 40;
  ProgressAdvance(50);
  EXPECT_EQ(h.FilledWidth("Bar2"), 100);
  ProgressEnd(false);  // two steps remain: the run goes on
  EXPECT_TRUE(ProgressIsActive());

  ProgressBegin(20, 3, 0);  // the second step
  EXPECT_EQ(h.FilledWidth("Bar3"), 50);
  EXPECT_EQ(h.TextsIn("Porc").back(), "50%");
  EXPECT_EQ(h.TextsIn("ProN").back(), "1");
  EXPECT_EQ(h.TextsIn("Mesa").back(), "Reading...");
  ProgressAdvance(20);
  ProgressEnd(false);
  EXPECT_FALSE(ProgressIsActive());
  EXPECT_EQ(h.FilledWidth("Bar3"), 100);
  EXPECT_EQ(h.TextsIn("Porc").back(), "100%");
}

TEST(Progress, ZeroTotalCountsAsOneUnit) {
  ScopedRecordingHost scope;
  ProgressBegin(0, 0, 1);
  ProgressAdvance(1);
  EXPECT_EQ(scope.host.FilledWidth("Bar1"), 200);
  EXPECT_TRUE(scope.host.TextsIn("Mesa").empty());  // no message
}

TEST(Progress, ThreeStepRunEndsAtItsLastStepOrWhenForced) {
  ScopedRecordingHost scope;
  ProgressBegin(10, 0, 3);
  ProgressEnd(false);
  EXPECT_TRUE(ProgressIsActive());
  ProgressBegin(10, 0, 0);
  ProgressEnd(false);
  EXPECT_TRUE(ProgressIsActive());
  ProgressBegin(10, 0, 0);
  ProgressEnd(false);
  EXPECT_FALSE(ProgressIsActive());

  ProgressBegin(10, 0, 3);
  ProgressEnd(true);
  EXPECT_FALSE(ProgressIsActive());
}

TEST(Progress, DisabledDisplayLeavesAnOuterRunUntouched) {
  ScopedRecordingHost scope;
  ProgressBegin(10, 0, 3);
  const bool was = ProgressSetEnabled(false);
  EXPECT_TRUE(was);
  ProgressBegin(5, 0, 0);  // would count a step
  ProgressAdvance(5);
  ProgressEnd(true);  // would end the run
  EXPECT_TRUE(ProgressIsActive());
  EXPECT_FALSE(ProgressSetEnabled(true));
  ProgressBegin(10, 0, 0);  // step 2
  ProgressEnd(false);
  EXPECT_TRUE(ProgressIsActive());
  ProgressBegin(10, 0, 0);  // step 3
  ProgressEnd(false);
  EXPECT_FALSE(ProgressIsActive());
}

TEST(Progress, MissingStripFailsWithMemoryCode) {
  ScopedRecordingHost scope;
  scope.host.hasStrip = false;
  ProgressBegin(10, 0, 1);
  try {
    ProgressAdvance(1);
    FAIL() << "no failure raised";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kMemFullErr);
  }
}

TEST(Progress, EscapeThroughTheAbortPollCancelsTheRun) {
  ScopedRecordingHost scope;
  auto& h = scope.host;
  NoteEventFetched();
  int units = 0;
  try {
    ProgressBegin(1000, 3, 0);
    for (int i = 0; i < 1000; ++i) {
      gTicks += 5;
      if (i == 40) gEscapeDown = true;
      if (UserAbortRequested()) {
        ProgressShowCanceling();
        tb::Failure(tb::kUserCanceledErr);
      }
      ProgressAdvance(1);
      ++units;
    }
    FAIL() << "the loop was not cancelled";
  } catch (const tb::FailureError& f) {
    EXPECT_TRUE(f.IsCancel());
    ProgressEnd(true);
  }
  // Escape was read at the first poll at least 60 ticks after the last one.
  EXPECT_GT(units, 40);
  EXPECT_LT(units, 40 + 14);
  EXPECT_EQ(h.TextsIn("Mesa").back(), "Canceling...");
  EXPECT_EQ(h.FilledWidth("Bar1"), 200);
  EXPECT_FALSE(ProgressIsActive());
  EXPECT_EQ(h.statusField, "");

  // The poll keeps answering true until the next event fetch.
  gEscapeDown = false;
  EXPECT_TRUE(UserAbortRequested());
  NoteEventFetched();
  EXPECT_FALSE(UserAbortRequested());
}

TEST(AbortPoll, ReadsTheKeyboardAtMostEverySixtyTicks) {
  ScopedRecordingHost scope;
  NoteEventFetched();
  gTicks += 100;
  EXPECT_FALSE(UserAbortRequested());  // polls now; Escape is up
  gEscapeDown = true;
  gTicks += 60;
  EXPECT_FALSE(UserAbortRequested());  // not more than 60 ticks: no read
  gTicks += 1;
  EXPECT_TRUE(UserAbortRequested());
  NoteEventFetched();
  gEscapeDown = false;
}

TEST(Status, MessagesAreShownOnceFittedAndCleared) {
  ScopedRecordingHost scope;
  auto& h = scope.host;
  EXPECT_TRUE(StatusShowMessage(tb::Str255("Select an element")));
  EXPECT_TRUE(StatusShowMessage(tb::Str255("Select an element")));
  EXPECT_EQ(h.statusRedraws, 1);
  EXPECT_EQ(h.statusField, "Select an element");
  EXPECT_EQ(StatusCurrentText(), "Select an element");

  // 'Mesa' is 176 pixels wide; without a drawing layer a character is 6.
  const std::string longText(40, 'x');
  StatusShowMessage(tb::Str255(longText));
  EXPECT_EQ(h.statusField, std::string(26, 'x') + "...");
  EXPECT_EQ(StatusCurrentText(), longText);

  StatusClearMessage(false);
  EXPECT_EQ(h.statusField, "");
  const int redraws = h.statusRedraws;
  StatusClearMessage(false);  // already empty
  EXPECT_EQ(h.statusRedraws, redraws);

  // Forced: a field that shows something (a hint) is blanked, then emptied.
  h.statusField = "hint";
  h.statusSets.clear();
  StatusClearMessage(true);
  EXPECT_EQ(h.statusSets, (std::vector<std::string>{" ", ""}));

  // While the hint view redraws: set without a redraw, the update trimmed.
  const int before = h.statusRedraws;
  StatusSetFieldIfChanged(tb::Str255("Drawing"), tb::Rect{0, 0, 10, 10});
  EXPECT_EQ(h.statusField, "Drawing");
  EXPECT_EQ(h.statusRedraws, before);
  ASSERT_EQ(h.validated.size(), 1u);
  StatusSetFieldIfChanged(tb::Str255("Drawing"), tb::Rect{});  // empty update: nothing validated
  EXPECT_EQ(h.validated.size(), 1u);
}

// The read-out is the free memory in thousands of bytes, also beyond the
// 2 GB that the 32-bit memory statistics can hold.
TEST(Status, FreeMemoryShowsTheWholeFigure) {
  if (tb::FreeBytesTotal() < 3'000'000'000LL) GTEST_SKIP() << "less than 3 GB free";
  const tb::ScopedMemoryLimit limit(3'000'000'000LL);
  ScopedRecordingHost scope;
  scope.host.memoryShown = true;
  StatusShowFreeMemory();
  ASSERT_EQ(scope.host.memoryTexts.size(), 1u);
  EXPECT_EQ(scope.host.memoryTexts[0], "3000000 K");
}

TEST(Status, FreeMemoryOnlyWhenTheViewIsShown) {
  ScopedRecordingHost scope;
  scope.host.memoryShown = false;
  StatusShowFreeMemory();
  scope.host.memoryShown = true;  // looked up once only
  StatusShowFreeMemory();
  EXPECT_TRUE(scope.host.memoryTexts.empty());
}

}  // namespace
