#include "shell/single_instance.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/events/events.h"
#include "platform/win32/config_paths.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"

std::optional<InstanceHandOver> gPendingHandOver;

namespace {

std::deque<InstanceHandOver>& Queue() {
  static std::deque<InstanceHandOver> queue;
  return queue;
}

char* CopyPath(const std::string& path) {
  char* copy = static_cast<char*>(std::calloc(path.size() + 1, 1));
  if (copy) std::memcpy(copy, path.data(), path.size());
  return copy;
}

HandOverCopyProc gCopy = CopyPath;

// The path as seen from the current folder; left as it is when it is empty
// or the current folder cannot be found.
std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.string();
}

// Waits for the running instance's frame window, at most `limitMs`.
w32::HWND WaitForFrame(int limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (w32::HWND w = w32::FindWindowA(kMainWindowClass, nullptr)) return w;
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void KeepForFirstRun(const InstanceHandOver& request, std::string& commandLine) {
  gPendingHandOver = request;
  commandLine.clear();
}

}  // namespace

void NameRuntimeFilesAfterProgram() {
  w32::SetRuntimeFileName(kOnlyOneMutexName, kRuntimeFileStem);
  w32::SetRuntimeFileName(kMainWindowClass, kRuntimeFileStem);
}

void QueueHandOver(InstanceHandOver request) {
  Queue().push_back(std::move(request));
  // Taken while the loop is about to sleep: it turns at once and carries the
  // request out.
  tb::CutNextWait();
}

std::optional<InstanceHandOver> TakeQueuedHandOver() {
  if (Queue().empty()) return std::nullopt;
  InstanceHandOver next = std::move(Queue().front());
  Queue().pop_front();
  return next;
}

void ClearQueuedHandOvers() { Queue().clear(); }

InstanceHandOver ParseCommandLine(const std::string& line) {
  InstanceHandOver r;
  if (line.empty()) return r;
  if (line.rfind("/p ", 0) == 0) {
    r.code = kHandOverPrintCode;
    r.path = line.substr(3);
  } else {
    r.code = kHandOverOpenCode;
    r.path = line;
  }
  return r;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::size_t first = 0;
  std::string line;
  if (arguments.size() > 1 && arguments[0] == "/p") {
    line = "/p ";
    first = 1;
  }
  for (std::size_t i = first; i < arguments.size(); ++i) {
    if (i > first) line += '\n';
    line += AbsolutePath(arguments[i]);
  }
  return line;
}

HandOverCopyProc SetHandOverCopy(HandOverCopyProc proc) {
  HandOverCopyProc old = gCopy;
  gCopy = proc ? proc : CopyPath;
  return old;
}

int HandOverToRunningInstance(std::string& commandLine, w32::DWORD mutexError, int waitLimitMs) {
  gPendingHandOver.reset();
  const InstanceHandOver request = ParseCommandLine(commandLine);

  w32::HWND running = nullptr;
  if (mutexError == w32::ERROR_ALREADY_EXISTS) {
    // The other instance may still be starting: wait for its frame, but not
    // for ever; without it this instance starts on its own.
    running = WaitForFrame(waitLimitMs);
    if (running) {
      w32::COPYDATASTRUCT ping{static_cast<w32::ULONG_PTR>(kHandOverPingCode), 0, nullptr};
      w32::SendMessageA(running, w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&ping));
    }
  } else {
    running = w32::FindWindowA(kMainWindowClass, nullptr);
  }

  if (!running) {
    if (request.path.empty()) return 0;
    KeepForFirstRun(request, commandLine);
    return 0;
  }

  if (!w32::SetForegroundWindow(running)) return 1;
  if (w32::IsIconic(running)) w32::ShowWindow(running, w32::SW_RESTORE);
  if (request.path.empty()) return 1;

  char* copy = gCopy(request.path);
  if (!copy) {
    // Nothing was handed over: this instance opens the file itself.
    KeepForFirstRun(request, commandLine);
    return 0;
  }
  w32::COPYDATASTRUCT data{static_cast<w32::ULONG_PTR>(static_cast<std::intptr_t>(request.code)),
                           static_cast<w32::DWORD>(request.path.size() + 1), copy};
  const w32::LRESULT answer =
      w32::SendMessageA(running, w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&data));
  std::free(copy);
  if (answer == 0) {
    // The running instance did not take the request: open it here instead.
    KeepForFirstRun(request, commandLine);
    return 0;
  }
  return 1;
}
