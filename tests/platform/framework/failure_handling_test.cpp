/*
 * Checks how failures thrown inside a guarded step become an error code and at most one report. A
 * recording reporter takes the place of the current one, so each test can look at what a user
 * would have been told. Startup steps go further: a failure there also asks the program to end,
 * which is caught by a replaced exit function.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/framework/failure_handling.h"

namespace fw {
namespace {

// -1 means that no exit was asked for, which keeps it apart from a status of 0 or 1.
int gExitStatus = -1;
// Returns instead of ending the process, so the test goes on after the failed startup step.
void RecordExit(int status) { gExitStatus = status; }

TEST(FailureHandling, OutermostHandlerReportsCodeMessageAndDefault) {
  RecordingFailureReporter recorder;
  // Declared after recorder, so it is destroyed first and never points to a dead reporter.
  ScopedFailureReporter scoped(&recorder);

  struct Case {
    const char* name;
    std::function<void()> fn;
    tb::OSErr code;
    std::int32_t message;
    bool reported;
  };
  // A message of 0 is replaced by the default one. A cancel is silent whether the code or the
  // message says so; with the message alone the result is 0, the same as success.
  const Case cases[] = {
      {"no failure", [] {}, 0, 0, false},
      {"code with message", [] { tb::Failure(-43, 0x00820007, "plan.obx"); }, -43, 0x00820007,
       true},
      {"code without message", [] { throw tb::FailureError(-39, 0); }, -39,
       tb::kDefaultFailureMessage, true},
      {"user cancel", [] { tb::Failure(tb::kUserCanceledErr); }, tb::kUserCanceledErr, 0, false},
      {"cancel message", [] { throw tb::FailureError(0, tb::kCancelledMessage); }, 0, 0, false},
      {"out of memory", [] { throw std::bad_alloc(); }, tb::kMemFullErr, tb::kDefaultFailureMessage,
       true},
      {"other exception", [] { throw std::runtime_error("x"); }, tb::kGenericErr,
       tb::kDefaultFailureMessage, true},
  };
  for (const Case& c : cases) {
    recorder.reports.clear();
    EXPECT_EQ(RunGuarded(c.fn), c.code) << c.name;
    ASSERT_EQ(recorder.reports.size(), c.reported ? 1u : 0u) << c.name;
    if (c.reported) {
      EXPECT_EQ(recorder.reports[0].code, c.code) << c.name;
      EXPECT_EQ(recorder.reports[0].message, c.message) << c.name;
    }
  }
}

TEST(FailureHandling, DetailTravelsToTheReport) {
  RecordingFailureReporter recorder;
  ScopedFailureReporter scoped(&recorder);
  RunGuarded([] { tb::Failure(-43, 0, "plan.obx"); });
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0].detail, "plan.obx");
}

TEST(FailureHandling, StartupFailureIsReportedAndEndsTheProgram) {
  RecordingFailureReporter recorder;
  ScopedFailureReporter scoped(&recorder);
  ProgramExit previous = SetProgramExit(&RecordExit);

  gExitStatus = -1;
  RunStartupStep([] {});
  EXPECT_EQ(gExitStatus, -1);
  EXPECT_TRUE(recorder.reports.empty());

  RunStartupStep([] { tb::Failure(tb::kResNotFound); });
  EXPECT_EQ(gExitStatus, 1);
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0].code, tb::kResNotFound);
  // The exit function is shared by the whole program, so the earlier one is put back.
  SetProgramExit(previous);
}

}  // namespace
}  // namespace fw
