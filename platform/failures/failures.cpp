/*
 * Builds failure exceptions and throws them. The two manager checks read a stored last result and
 * throw only when it is not 0.
 */
#include "platform/failures/failures.h"

#include "platform/failures/last_errors.h"

namespace tb {

namespace {
std::string Describe(OSErr code, std::int32_t message, const std::string& detail) {
  std::string s = "failure " + std::to_string(code) + " (message " + std::to_string(message) + ")";
  if (!detail.empty()) s += ": " + detail;
  return s;
}
}  // namespace

// what_ is composed from the members, since detail has already been moved into detail_; this
// relies on what_ being declared after the three members it reads.
FailureError::FailureError(OSErr code, std::int32_t message, std::string detail)
    : code_(code), message_(message), detail_(std::move(detail)),
      what_(Describe(code_, message_, detail_)) {}

void Failure(OSErr code, std::int32_t message, std::string detail) {
  throw FailureError(code, message == 0 ? kDefaultFailureMessage : message, std::move(detail));
}

void FileFailure(OSErr code, const std::string& path, FileAction action, std::string detail) {
  FailureError failure(code, kDefaultFailureMessage, std::move(detail));
  failure.AddFile(path, action);
  throw failure;
}

void FailMemError() { FailOSErr(MemError()); }

void FailResError() { FailOSErr(ResError()); }

}  // namespace tb
