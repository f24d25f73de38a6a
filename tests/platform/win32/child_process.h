// Runs this test program again as a second process (a fresh one, as a second
// start of the application would be) that performs one action chosen by the
// environment variable ORB_W32_CHILD; see child_process_test.cpp.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace w32::testing {

// In a forked child: becomes this test program running only ChildProcess.Run
// with the action. A shard of the test run passes its shard settings down;
// they would leave the child's one test out, so they are dropped.
[[noreturn]] inline void ExecChild(const std::string& action) {
  setenv("ORB_W32_CHILD", action.c_str(), 1);
  unsetenv("GTEST_TOTAL_SHARDS");
  unsetenv("GTEST_SHARD_INDEX");
  execl("/proc/self/exe", "child", "--gtest_filter=ChildProcess.Run", "--gtest_brief=1",
        static_cast<char*>(nullptr));
  _exit(127);
}

inline pid_t StartChild(const std::string& action) {
  pid_t pid = fork();
  if (pid == 0) ExecChild(action);
  return pid;
}

// Waits for the child's exit code, running `turn` meanwhile (the parent's
// event loop). -1 when it did not end within the time or was killed. The
// time only ends a hang: a loaded machine may take long to start a child.
inline int WaitChild(pid_t pid, const std::function<void()>& turn = {}, int seconds = 600) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (turn) turn();
    usleep(2000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace w32::testing
