// Failures: the program's error convention. A failure is a C++ exception that
// carries the toolbox's 16-bit error code and an optional 32-bit message
// number. Cleanup happens through RAII while it travels to the nearest handler;
// the outermost handler reports it to the user.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "platform/failures/error_codes.h"

namespace tb {

using OSErr = std::int16_t;

// The message number used when a failure names none.
inline constexpr std::int32_t kDefaultFailureMessage = 0x00820001;
// "Cancelled": error 0 with this message means the user stopped the operation.
inline constexpr std::int32_t kCancelledMessage = 0x00820000;
// A file of a kind that no document of the program takes.
inline constexpr std::int32_t kUnknownFileKindMessage = 0x00820002;

// What was being done with the file a failure concerns: the alert says the
// file could not be opened or could not be saved.
enum class FileAction : std::uint8_t { kNone, kOpen, kSave };

class FailureError : public std::exception {
 public:
  FailureError(OSErr code, std::int32_t message, std::string detail = {});

  // The file the failure concerns (a native path; empty when none) and what
  // was being done with it. The file operation that sees a failure pass
  // fills in what is still unknown: the innermost file named stays, so the
  // alert names the file that actually failed.
  const std::string& file() const noexcept { return file_; }
  FileAction fileAction() const noexcept { return fileAction_; }
  void AddFile(const std::string& path, FileAction action) {
    if (file_.empty()) file_ = path;
    if (fileAction_ == FileAction::kNone) fileAction_ = action;
  }
  // Names another file (a temporary file stands for the one being saved).
  void SetFile(const std::string& path) { file_ = path; }

  OSErr code() const noexcept { return code_; }
  std::int32_t message() const noexcept { return message_; }
  // Extra text for the developer (file names, the failing call); may be empty.
  const std::string& detail() const noexcept { return detail_; }
  const char* what() const noexcept override { return what_.c_str(); }

  // True for the user's own cancel, which is never reported with an alert.
  bool IsCancel() const noexcept {
    return code_ == kUserCanceledErr || (code_ == 0 && message_ == kCancelledMessage);
  }

 private:
  OSErr code_;
  std::int32_t message_;
  std::string detail_;
  std::string what_;
  std::string file_;
  FileAction fileAction_ = FileAction::kNone;
};

// Raises a failure about a file.
[[noreturn]] void FileFailure(OSErr code, const std::string& path, FileAction action,
                              std::string detail = {});

// Runs `fn`; a failure that passes is given the file and action it lacks
// and passes on.
template <class Fn>
decltype(auto) WithFile(const std::string& path, FileAction action, Fn&& fn) {
  try {
    return std::forward<Fn>(fn)();
  } catch (FailureError& f) {
    f.AddFile(path, action);
    throw;
  }
}

// Raises a failure with the code and message (message 0 means the default).
[[noreturn]] void Failure(OSErr code, std::int32_t message = 0, std::string detail = {});

// Raises -108 when p is null.
template <class T>
inline void FailNIL(const T& p) {
  if (!p) Failure(kMemFullErr);
}

// Raises the code when it is not 0.
inline void FailOSErr(OSErr code) {
  if (code != kNoErr) Failure(code);
}

// Raises the memory manager's last result when it is not 0.
void FailMemError();

// Raises the resource manager's last result when it is not 0.
void FailResError();

// Runs `fn` and returns 0, or the code of the failure it raised. For callers
// that answer with an error code instead of raising.
template <class Fn>
OSErr CatchFailure(Fn&& fn) {
  try {
    std::forward<Fn>(fn)();
    return kNoErr;
  } catch (const FailureError& f) {
    return f.code();
  }
}

// Runs an action when the scope is left by a failure (or any exception), but
// not on normal exit: the "clean up and pass it on" of a failure handler.
template <class Fn>
class OnFailure {
 public:
  explicit OnFailure(Fn fn) : fn_(std::move(fn)), count_(std::uncaught_exceptions()) {}
  OnFailure(const OnFailure&) = delete;
  OnFailure& operator=(const OnFailure&) = delete;
  ~OnFailure() {
    if (armed_ && std::uncaught_exceptions() > count_) fn_();
  }
  void Disarm() noexcept { armed_ = false; }

 private:
  Fn fn_;
  int count_;
  bool armed_ = true;
};

// Runs an action whenever the scope is left.
template <class Fn>
class ScopeExit {
 public:
  explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) fn_();
  }
  void Disarm() noexcept { armed_ = false; }

 private:
  Fn fn_;
  bool armed_ = true;
};

}  // namespace tb
