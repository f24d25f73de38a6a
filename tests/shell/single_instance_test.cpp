/*
 * Tests how a second start of the program passes its command line to the instance already running.
 * The CommandLine tests work on text alone: arguments are joined into one line, and the line is
 * parsed into a request code and a path. The SingleInstanceTest fixture prepares fresh folders, a
 * headless host and the window layer; a test then creates a recording window that plays the
 * running instance and calls HandOverToRunningInstance, or starts the real program as a child
 * process. Messages reach the fixture through gReceived, and a request that was not handed over is
 * expected in gPendingHandOver.
 */
#include "shell/single_instance.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "shell/application.h"
#include "shell/program_main.h"

namespace {

namespace fs = std::filesystem;
using namespace w32;

// codes and sizes gain an entry for each WM_COPYDATA, texts only when the message carries data.
// The ping, -1236, carries none, so texts ends up one shorter than codes.
struct Received {
  std::vector<std::int32_t> codes;
  std::vector<std::string> texts;
  std::vector<DWORD> sizes;
  bool iconic = false;
};
// The window procedure is a plain function and cannot see the fixture, so it records through this
// pointer.
Received* gReceived = nullptr;
// The frame's reply to WM_COPYDATA: 1 accepts, 0 plays an instance that does not answer.
LRESULT gInstanceAnswer = 1;

LRESULT RecordingFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA && gReceived) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // dwData is unsigned and as wide as a pointer; going through the signed type and keeping 32
    // bits gives a negative code such as -1236 back.
    gReceived->codes.push_back(static_cast<std::int32_t>(static_cast<std::intptr_t>(cds->dwData)));
    gReceived->sizes.push_back(cds->cbData);
    // Reads up to the terminating zero, not up to cbData, so the sender has to include the zero.
    // The text is copied because the pointer is only good during the message.
    if (cds->lpData) gReceived->texts.emplace_back(static_cast<const char*>(cds->lpData));
    return gInstanceAnswer;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; the removal below clears
    // what an earlier process with the same id left.
    root = fs::temp_directory_path() / ("orbi-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "run");
    fs::create_directories(root / "config");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    host::Install(std::make_unique<host::HeadlessHost>(640, 480));
    tb::InitWindows();
    NameRuntimeFilesAfterProgram();
    gReceived = &received;
    gInstanceAnswer = 1;
    // This global outlives a test, and a leftover request would satisfy the checks of the next
    // one.
    gPendingHandOver.reset();
  }
  void TearDown() override {
    ResetWindowsApi();
    tb::ShutDownWindows();
    host::Uninstall();
    gReceived = nullptr;
    gPendingHandOver.reset();
    ClearQueuedHandOvers();
    fs::remove_all(root);
  }
  // Registers the main window class with the recording procedure, so that the hand-over takes this
  // window for the running program's frame.
  HWND MakeRunningFrame() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingFrameProc;
    wc.lpszClassName = kMainWindowClass;
    EXPECT_NE(RegisterClassA(&wc), 0);
    HWND frame = CreateWindowExA(0, kMainWindowClass, "Orbidraft", 0x06CF0000, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(frame, nullptr);
    return frame;
  }
  fs::path root;
  Received received;
};

TEST(CommandLine, OpenAndPrintRequests) {
  struct Case {
    const char* line;
    std::int16_t code;
    const char* path;
  };
  // The print prefix is "/p" with a blank after it. "/p C:\a.obx" loses those three characters and
  // gets -1235, while "/p" and "/pC:\a.obx" are taken whole as paths with -1234.
  const Case cases[] = {
      {"", 0, ""},
      {"/home/u/a.obx", -1234, "/home/u/a.obx"},
      {"/p C:\\a.obx", -1235, "C:\\a.obx"},
      {"/pC:\\a.obx", -1234, "/pC:\\a.obx"},  // not the print prefix
      {"/p", -1234, "/p"},
      {"/p ", -1235, ""},
  };
  for (const Case& c : cases) {
    const InstanceHandOver r = ParseCommandLine(c.line);
    EXPECT_EQ(r.code, c.code) << c.line;
    EXPECT_EQ(r.path, c.path) << c.line;
  }
}

TEST(CommandLine, ArgumentsBecomeOneLineAndAFirstSlashPPrints) {
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
    std::int32_t code;
    const char* paths;
  };
  // "@" stands for the current folder and a slash: a relative path is
  // made absolute, since a running instance started elsewhere takes it.
  const Case cases[] = {
      {{}, "", 0, ""},
      {{"/home/u/My Plans/a.obx"}, "/home/u/My Plans/a.obx", -1234, "/home/u/My Plans/a.obx"},
      {{"a.obx", "b.obx"}, "@a.obx\n@b.obx", -1234, "@a.obx\n@b.obx"},
      {{"plans/../a.obx"}, "@plans/../a.obx", -1234, "@plans/../a.obx"},
      {{"/p", "a.obx"}, "/p @a.obx", -1235, "@a.obx"},
      {{"/p", "a b.obx", "c.obx"}, "/p @a b.obx\n@c.obx", -1235, "@a b.obx\n@c.obx"},
      // "/p" alone names a file, as it always did; later it is a file too.
      {{"/p"}, "/p", -1234, "/p"},
      {{"a.obx", "/p"}, "@a.obx\n/p", -1234, "@a.obx\n/p"},
  };
  const std::string here = fs::current_path().string() + "/";
  auto expand = [&](std::string text) {
    // The search goes on behind the inserted folder, so an "@" in the folder's own name is not
    // expanded again and again.
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + here.size()))
      text.replace(at, 1, here);
    return text;
  };
  for (const Case& c : cases) {
    const std::string line = JoinCommandLine(c.arguments);
    EXPECT_EQ(line, expand(c.line));
    // The joined line goes back through the parser, which checks that both sides agree: "/p" and
    // "a.obx" become one line, and the parser returns -1235 with the absolute path alone.
    const InstanceHandOver r = ParseCommandLine(line);
    EXPECT_EQ(r.code, c.code) << line;
    EXPECT_EQ(r.path, expand(c.paths)) << line;
  }
}

TEST_F(SingleInstanceTest, TheLockAndTheSocketAreNamedAfterTheProgram) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kOnlyOneMutexName);
  ASSERT_NE(mutex, nullptr);
  MakeRunningFrame();
  const fs::path folder = root / "run" / "orbidraft";
  EXPECT_TRUE(fs::exists(folder / "orbidraft.lock"));
  EXPECT_TRUE(fs::is_socket(folder / "orbidraft.sock"));
  EXPECT_FALSE(fs::exists(folder / "OrbidraftOnlyOneMutex.lock"));
  EXPECT_FALSE(fs::exists(folder / "QuenbarWMainWndClass.sock"));
  CloseHandle(mutex);
}

TEST_F(SingleInstanceTest, WithoutARunningFrameAPathIsKeptForTheFirstRun) {
  std::string line = "/tmp/a.obx";
  // 0 tells the caller to go on starting here; the request has moved to gPendingHandOver and the
  // line is emptied.
  EXPECT_EQ(HandOverToRunningInstance(line, 0), 0);
  ASSERT_TRUE(gPendingHandOver);
  EXPECT_EQ(gPendingHandOver->code, -1234);
  EXPECT_EQ(gPendingHandOver->path, "/tmp/a.obx");
  EXPECT_TRUE(line.empty());

  std::string empty;
  // An empty line also drops the request kept by the call above.
  EXPECT_EQ(HandOverToRunningInstance(empty, 0), 0);
  EXPECT_FALSE(gPendingHandOver);
}

TEST_F(SingleInstanceTest, APrintRequestGoesToTheRunningFrameWhichComesToTheFront) {
  HWND frame = MakeRunningFrame();
  // Minimized first, so that the IsIconic check below shows the hand-over restored the frame.
  ShowWindow(frame, SW_MINIMIZE);
  std::string line = "/p C:\\a.obx";
  EXPECT_EQ(HandOverToRunningInstance(line, ERROR_ALREADY_EXISTS, 100), 1);
  // The ping first, then the request with its terminating zero counted.
  EXPECT_EQ(received.codes, (std::vector<std::int32_t>{-1236, -1235}));
  EXPECT_EQ(received.texts, (std::vector<std::string>{"C:\\a.obx"}));
  // Eight characters of C:\a.obx and the zero.
  EXPECT_EQ(received.sizes.back(), 9u);
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_EQ(GetForegroundWindow(), frame);
  EXPECT_FALSE(gPendingHandOver);
}

TEST_F(SingleInstanceTest, AStartWithoutArgumentsOnlyBringsTheFrameToTheFront) {
  MakeRunningFrame();
  std::string line;
  EXPECT_EQ(HandOverToRunningInstance(line, 0), 1);
  // Without a path nothing is sent, not even the ping.
  EXPECT_TRUE(received.codes.empty());
}

TEST_F(SingleInstanceTest, ARequestThatCouldNotBeHandedOverIsOpenedHere) {
  MakeRunningFrame();
  struct Case {
    const char* what;
    HandOverCopyProc copy;
    LRESULT answer;
  };
  const Case cases[] = {
      {"the copy of the path failed", [](const std::string&) -> char* { return nullptr; }, 1},
      {"the running instance did not answer", nullptr, 0},
  };
  // One thing fails in each case: first the copy while the frame would accept, then the frame's
  // answer. Both must end with the request kept for this process.
  for (const Case& c : cases) {
    HandOverCopyProc old = SetHandOverCopy(c.copy);
    gInstanceAnswer = c.answer;
    std::string line = "/tmp/b.obx";
    EXPECT_EQ(HandOverToRunningInstance(line, 0), 0) << c.what;
    ASSERT_TRUE(gPendingHandOver) << c.what;
    EXPECT_EQ(gPendingHandOver->path, "/tmp/b.obx");
    EXPECT_TRUE(line.empty());
    SetHandOverCopy(old);
  }
}

TEST_F(SingleInstanceTest, TheWaitForAStartingInstanceHasALimit) {
  std::string line = "/tmp/c.obx";
  const auto start = std::chrono::steady_clock::now();
  // The error code says another instance exists, but no frame appears, so the call uses up its 200
  // milliseconds before it keeps the path.
  EXPECT_EQ(HandOverToRunningInstance(line, ERROR_ALREADY_EXISTS, 200), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  ASSERT_TRUE(gPendingHandOver);
  EXPECT_EQ(gPendingHandOver->code, -1234);
}

// The program itself started a second time while this process holds the
// mutex and runs the frame.
pid_t StartSecondProgram(const std::vector<std::string>& args) {
  // The child inherits the folders SetUp put in the environment, and so looks for the running
  // instance in the same place.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("ORB_HOST", "headless", 1);
    std::vector<char*> argv;
    std::string program = ORB_BUILD_DIR "/shell/orbidraft";
    argv.push_back(program.data());
    // execv wants writable strings; argv points into these copies and into program, which must
    // live until the call.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffers inherited from the
    // test process, and 127 fails the caller's check for 0.
    _exit(127);
  }
  return child;
}

// The child's exit status, pumping meanwhile; -1 when it was killed. The
// deadline only ends a hang: a loaded machine may take long to start it.
int WaitWhilePumping(pid_t child) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  // WNOHANG returns 0 while the child runs. A blocking wait would hang both sides, since the child
  // waits for an answer that this process gives only while pumping.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    PumpWindowsMessages();
    ::usleep(2000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SingleInstanceTest, ASecondProgramHandsItsCommandLineOverAndEnds) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kOnlyOneMutexName);
  ASSERT_NE(mutex, nullptr);
  MakeRunningFrame();
  struct Case {
    std::vector<std::string> args;
    std::int32_t code;
    std::string text;
  };
  // A name as typed is the file of the folder the second program runs in.
  const Case cases[] = {
      {{"some.obx"}, -1234, (fs::current_path() / "some.obx").string()},
      {{"/p some.obx"}, -1235, "some.obx"},
  };
  // "/p some.obx" is a single argument here, so its path arrives still relative, unlike "/p" and a
  // name given separately.
  for (const Case& c : cases) {
    // Assigned in place, so gReceived still points at the same object.
    received = Received{};
    EXPECT_EQ(WaitWhilePumping(StartSecondProgram(c.args)), 0) << c.text;
    EXPECT_EQ(received.codes, (std::vector<std::int32_t>{-1236, c.code}));
    EXPECT_EQ(received.texts, (std::vector<std::string>{c.text}));
  }
  CloseHandle(mutex);
}

}  // namespace
