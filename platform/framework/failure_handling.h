// The framework's failure handling on top of the toolbox failures: the
// outermost handler that shows the error alert for a failure, guarded blocks,
// and start-up failures that end the program.
//
// The alert itself belongs to the dialogs; the framework hands every failure
// to a replaceable reporter, so that tests can record what would be shown.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/failures/failures.h"

namespace fw {

// What the error alert shows: the code, the message number (the default
// message when the failure named none) and the developer's detail text.
struct FailureReport {
  tb::OSErr code = 0;
  std::int32_t message = 0;
  std::string detail;
  std::string file;  // the file concerned (a native path), empty when none
  tb::FileAction fileAction = tb::FileAction::kNone;
};

class FailureReporter {
 public:
  virtual ~FailureReporter() = default;
  virtual void ShowErrorAlert(const FailureReport& report) = 0;
};

// Writes the report to the standard error stream; the reporter in use until
// the dialogs install the real alert.
class StderrFailureReporter : public FailureReporter {
 public:
  void ShowErrorAlert(const FailureReport& report) override;
};

// Keeps every report, for tests.
class RecordingFailureReporter : public FailureReporter {
 public:
  void ShowErrorAlert(const FailureReport& report) override { reports.push_back(report); }
  std::vector<FailureReport> reports;
};

// Installs a reporter (null restores the standard one); answers the previous.
FailureReporter* SetFailureReporter(FailureReporter* reporter);
FailureReporter& GetFailureReporter();

// Installs a reporter for the lifetime of the object.
class ScopedFailureReporter {
 public:
  explicit ScopedFailureReporter(FailureReporter* reporter)
      : previous_(SetFailureReporter(reporter)) {}
  ~ScopedFailureReporter() { SetFailureReporter(previous_); }
  ScopedFailureReporter(const ScopedFailureReporter&) = delete;
  ScopedFailureReporter& operator=(const ScopedFailureReporter&) = delete;

 private:
  FailureReporter* previous_;
};

// Turns a failure into its report: message 0 becomes the default message.
FailureReport MakeFailureReport(const tb::FailureError& failure);

// Shows the alert for a failure unless it is the user's own cancel.
void ReportFailure(const tb::FailureError& failure);

// The outermost handler: runs `fn`; a failure is reported (a cancel quietly)
// and its code answered; 0 when all went well. Memory exhaustion counts as
// -108; any other exception as a generic failure: nothing is dropped.
template <class Fn>
tb::OSErr RunGuarded(Fn&& fn) {
  try {
    std::forward<Fn>(fn)();
    return tb::kNoErr;
  } catch (const tb::FailureError& failure) {
    ReportFailure(failure);
    return failure.code();
  } catch (const std::bad_alloc&) {
    tb::FailureError failure(tb::kMemFullErr, 0, "out of memory");
    ReportFailure(failure);
    return failure.code();
  } catch (const std::exception& e) {
    tb::FailureError failure(tb::kGenericErr, 0, e.what());
    ReportFailure(failure);
    return failure.code();
  }
}

// How the program ends after a failure during start-up; replaceable so that
// tests can see it happen. The standard one calls std::exit(1).
using ProgramExit = void (*)(int status);
ProgramExit SetProgramExit(ProgramExit exitFn);

// Runs a start-up step: a failure is reported and ends the program.
template <class Fn>
void RunStartupStep(Fn&& fn);

void ExitAfterStartupFailure();

template <class Fn>
void RunStartupStep(Fn&& fn) {
  if (RunGuarded(std::forward<Fn>(fn)) != tb::kNoErr) ExitAfterStartupFailure();
}

}  // namespace fw
