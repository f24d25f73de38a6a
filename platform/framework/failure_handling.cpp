#include "platform/framework/failure_handling.h"

#include <cstdio>
#include <cstdlib>

namespace fw {
namespace {

StderrFailureReporter gStderrReporter;
FailureReporter* gReporter = &gStderrReporter;

void StandardExit(int status) { std::exit(status); }
ProgramExit gProgramExit = &StandardExit;

}  // namespace

void StderrFailureReporter::ShowErrorAlert(const FailureReport& report) {
  std::fprintf(stderr, "Orbidraft: the operation failed (error %d, message 0x%08X)%s%s\n",
               report.code, static_cast<unsigned>(report.message),
               report.detail.empty() ? "" : ": ", report.detail.c_str());
}

FailureReporter* SetFailureReporter(FailureReporter* reporter) {
  FailureReporter* previous = gReporter;
  gReporter = reporter ? reporter : &gStderrReporter;
  return previous;
}

FailureReporter& GetFailureReporter() { return *gReporter; }

FailureReport MakeFailureReport(const tb::FailureError& failure) {
  FailureReport report;
  report.code = failure.code();
  report.message = failure.message() != 0 ? failure.message() : tb::kDefaultFailureMessage;
  report.detail = failure.detail();
  report.file = failure.file();
  report.fileAction = failure.fileAction();
  return report;
}

void ReportFailure(const tb::FailureError& failure) {
  if (failure.IsCancel()) return;
  gReporter->ShowErrorAlert(MakeFailureReport(failure));
}

ProgramExit SetProgramExit(ProgramExit exitFn) {
  ProgramExit previous = gProgramExit;
  gProgramExit = exitFn ? exitFn : &StandardExit;
  return previous;
}

void ExitAfterStartupFailure() { gProgramExit(1); }

}  // namespace fw
