// The single-instance start: the command line of a second start is handed
// to the running instance's frame window (WM_COPYDATA with -1234 to open,
// -1235 to print, -1236 to ask whether it is ready); without a running frame
// the request is kept for the first run of this instance.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32_types.h"

inline constexpr std::int32_t kHandOverOpenCode = -1234;
inline constexpr std::int32_t kHandOverPrintCode = -1235;
inline constexpr std::int32_t kHandOverPingCode = -1236;
inline constexpr const char* kOnlyOneMutexName = "OrbidraftOnlyOneMutex";
inline constexpr const char* kMainWindowClass = "QuenbarWMainWndClass";
// The runtime folder's files (the lock and the hand-over socket) are named
// after the program: "orbidraft.lock", "orbidraft.sock".
inline constexpr const char* kRuntimeFileStem = "orbidraft";
void NameRuntimeFilesAfterProgram();

// A request kept for the first run: the code and the path.
struct InstanceHandOver {
  std::int16_t code = 0;
  std::string path;
};
extern std::optional<InstanceHandOver> gPendingHandOver;

// Requests that reached the running frame from other starts. The frame
// answers each at once and queues it here; the program's loop carries them
// out in arrival order (after the one kept from its own command line).
void QueueHandOver(InstanceHandOver request);
std::optional<InstanceHandOver> TakeQueuedHandOver();
void ClearQueuedHandOvers();

// The code and path a command line asks for: -1234 and the whole line, or
// -1235 and the rest when it starts with "/p ". An empty line gives code 0.
InstanceHandOver ParseCommandLine(const std::string& line);
// The program's arguments as one command line: joined with line feeds, so
// that a path keeps its blanks (the hand-over splitter takes each line as a
// path of its own). A first argument "/p" with files after it asks to print
// them: the line is "/p " and the paths. A relative path is made absolute in
// the current folder: the line may be handed to a running instance that
// was started in another folder.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// How long a second start waits for the running instance's frame window,
// in milliseconds; after that it starts normally.
inline constexpr int kFrameWaitLimitMs = 5000;

// 1 when the line was handed over (or the running frame brought to the
// front) and this process is to end; 0 when start-up goes on. May fill
// gPendingHandOver and empty the command line. `mutexError` is the error
// that creating the mutex left (183 when it already existed).
int HandOverToRunningInstance(std::string& commandLine, w32::DWORD mutexError,
                              int waitLimitMs = kFrameWaitLimitMs);

// The copy of the path sent with the message; replaceable so that a failed
// copy can be tested (null means it failed).
using HandOverCopyProc = char* (*)(const std::string& path);
HandOverCopyProc SetHandOverCopy(HandOverCopyProc proc);
