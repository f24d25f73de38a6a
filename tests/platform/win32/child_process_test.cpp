// The second process's side of the single-instance tests. It does nothing
// unless started by StartChild.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/windows_api.h"

namespace w32 {
namespace {

// Performs the one action named in the environment variable and turns its outcome into the
// process's exit code, which is all the parent gets back apart from the line that "hold" prints.
// An unknown action gives 99.
int RunAction(const std::string& action) {
  if (action == "mutex") {
    HANDLE h = CreateMutexA(nullptr, FALSE, "OrbidraftOnlyOneMutex");
    if (!h) return 2;
    // An existing name still yields a valid handle, so only the last error tells a second instance
    // from the first.
    return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
  }
  if (action == "hold") {
    HANDLE h = CreateMutexA(nullptr, FALSE, "OrbidraftOnlyOneMutex");
    if (!h || GetLastError() == ERROR_ALREADY_EXISTS) return 2;
    if (write(STDOUT_FILENO, "held\n", 5) != 5) return 3;
    for (;;) pause();  // until killed
  }
  if (action == "handover") {
    HWND frame = FindWindowA("OrbidraftTestFrame", nullptr);
    if (!frame) return 100;
    COPYDATASTRUCT ping{static_cast<ULONG_PTR>(static_cast<std::intptr_t>(-1236)), 0, nullptr};
    LRESULT ready = SendMessageA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&ping));
    SetForegroundWindow(frame);
    std::string path = "/tmp/a drawing.obx";
    // The size counts the terminating zero: 18 characters make 19 bytes.
    COPYDATASTRUCT open{static_cast<ULONG_PTR>(static_cast<std::intptr_t>(-1234)),
                        static_cast<DWORD>(path.size() + 1), path.data()};
    LRESULT opened = SendMessageA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&open));
    // Both replies share one code: 1 and 1 give 11.
    return static_cast<int>(ready * 10 + opened);
  }
  return 99;
}

TEST(ChildProcess, Run) {
  const char* action = getenv("ORB_W32_CHILD");
  if (!action) GTEST_SKIP() << "runs only as the second process of another test";
  // Leaves at once, so the test framework cannot replace the action's code with its own.
  _exit(RunAction(action));
}

}  // namespace
}  // namespace w32
