#include "shell/session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/events/events.h"
#include "platform/host/host.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "shell/application.h"
#include "shell/program_main.h"

namespace {

int gPipe[2] = {-1, -1};
int gHook = 0;
volatile sig_atomic_t gSignalled = 0;
std::chrono::steady_clock::time_point gRefusedAt{};
bool gRefused = false;
bool gForceEnd = false;

void OnSignal(int) {
  gSignalled = 1;
  if (gPipe[1] >= 0) {
    const char byte = 1;
    // The pipe is non-blocking: a full pipe already wakes the wait.
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  }
}

void Drain() {
  char buf[64];
  while (gPipe[0] >= 0 && ::read(gPipe[0], buf, sizeof buf) > 0) {
  }
}

// Runs on every event fetch, in every loop: turns a signal into the
// session's end, which ends modal loops and menus on their next turn.
void TakeSignal() {
  if (!gSignalled) return;
  gSignalled = 0;
  Drain();
  if (gRefused && std::chrono::steady_clock::now() - gRefusedAt < kForcedEndWindow)
    gForceEnd = true;
  tb::RequestSessionEnd();
}

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallSessionSignals() {
  if (gPipe[0] < 0 && ::pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    gPipe[0] = gPipe[1] = -1;
  }
  if (gPipe[0] >= 0) host::AddWakeFd(gPipe[0]);
  if (gHook == 0) gHook = tb::AddEventFetchHook(TakeSignal);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) SetHandler(sig, OnSignal);
}

void RemoveSessionSignals() {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) SetHandler(sig, SIG_DFL);
  if (gHook != 0) tb::RemoveEventFetchHook(gHook);
  gHook = 0;
  if (gPipe[0] >= 0) {
    host::RemoveWakeFd(gPipe[0]);
    ::close(gPipe[0]);
    ::close(gPipe[1]);
  }
  gPipe[0] = gPipe[1] = -1;
  gSignalled = 0;
  gRefused = false;
  gForceEnd = false;
}

bool EndSessionNow() {
  TVRelApp* app = gApplicationObject;
  if (!app) return true;
  if (gForceEnd) {
    // Asked twice: the user means it. The open drawings are not saved.
    std::fprintf(stderr, "Orbidraft: ended on a second request; unsaved changes are lost.\n");
    app->WritePreferences();
    app->ForceQuit();
    tb::ClearSessionEnd();
    return true;
  }
  // The log-off road: the quit runs with the session ending, so any question
  // it asks is cancelled at once.
  if (w32::HWND frame = FrameWindow()) {
    w32::SendMessageA(frame, w32::WM_QUERYENDSESSION, 0, 0);
  } else {
    app->DispatchMenuCommand(fw::cQuit);
  }
  tb::ClearSessionEnd();
  if (app->IsQuitting()) return true;
  gRefused = true;
  gRefusedAt = std::chrono::steady_clock::now();
  std::fprintf(stderr,
               "Orbidraft: drawings with unsaved changes are open, so the program stays. Send "
               "the signal again within %d seconds to end it anyway.\n",
               static_cast<int>(kForcedEndWindow.count()));
  return false;
}
