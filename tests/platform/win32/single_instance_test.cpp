/*
 * Checks the single-instance scheme between real processes: a named mutex with a lock file tells
 * whether another process holds the name, and a socket belonging to a frame window carries
 * requests to that window's procedure. The mutex tests compare last errors and child exit codes.
 * The hand-over tests send well-formed and malformed bytes and look at what reaches the recording
 * procedure or the event handler. The frame's side is served on the test's own thread, so its loop
 * has to keep running while a client waits for an answer.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/config_paths.h"
#include "platform/win32/handles.h"
#include "platform/win32/handover.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/win32/child_process.h"
#include "tests/platform/win32/temp_env.h"

namespace w32 {
namespace {

TEST(SingleInstance, TheMutexNameIsTakenOnlyOnce) {
  testing::TempFolders folders;
  HANDLE first = CreateMutexA(nullptr, FALSE, "OrbidraftOnlyOneMutex");
  ASSERT_NE(first, nullptr);
  // A valid handle comes back whether or not the name was taken, so only the last error tells the
  // two cases apart. It has to be read before another call can change it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // The second process gets a handle, and ERROR_ALREADY_EXISTS.
  EXPECT_EQ(testing::WaitChild(testing::StartChild("mutex")), 1);
  // The lock file and its folder are the user's alone.
  struct stat st {};
  std::string folder = RuntimeFolder();
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((folder + "/OrbidraftOnlyOneMutex.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_FALSE(CloseHandle(first));  // already closed
  // With the handle closed the child expects to be first and exits with 0, where it gave 1 before.
  EXPECT_EQ(testing::WaitChild(testing::StartChild("mutex")), 0);
}

TEST(SingleInstance, ALockLeftByAKilledProcessDoesNotBlock) {
  testing::TempFolders folders;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  // The child's standard output becomes the pipe, so the parent can wait for its first bytes as
  // the sign that it has the name.
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    testing::ExecChild("hold");
  }
  // The parent gives up its own write end; otherwise a child that died before printing would leave
  // the read below waiting forever instead of seeing the end of the pipe.
  close(out[1]);
  char buf[8] = {};
  ASSERT_EQ(read(out[0], buf, 5), 5);  // the child holds the name now
  close(out[0]);
  HANDLE blocked = CreateMutexA(nullptr, FALSE, "OrbidraftOnlyOneMutex");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(blocked);
  // SIGKILL gives the child no chance to clean up. Waiting for it afterwards makes sure the
  // process is gone before the name is asked for again.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // The lock file is still there; the name is free.
  struct stat st {};
  EXPECT_EQ(stat((RuntimeFolder() + "/OrbidraftOnlyOneMutex.lock").c_str(), &st), 0);
  HANDLE next = CreateMutexA(nullptr, FALSE, "OrbidraftOnlyOneMutex");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(next);
}

TEST(SingleInstance, AForeignRuntimeFolderIsRefused) {
  testing::TempFolders folders;
  // Someone made the folder open to others: it is not used.
  std::string folder = folders.root() + "/runtime/orbidraft";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  // The mode given to mkdir is reduced by the umask, so chmod is needed to really open the folder
  // to everyone.
  chmod(folder.c_str(), 0777);
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "OrbidraftOnlyOneMutex"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// The first instance: a frame window whose procedure answers the hand-over.
struct FrameLog {
  std::vector<std::int32_t> codes;
  std::vector<std::string> texts;
};
// A window procedure is a plain function and cannot see the fixture, so it reaches the running
// test's log through this pointer. It is set only between SetUp and TearDown, and the procedure
// does not check it for null.
FrameLog* gLog = nullptr;

// Answers 1 to a ping and 7 to other requests, two different values so that the sender can show
// which answer it got. The data is read as a C string, which relies on unterminated data being
// dropped before it gets here.
LRESULT InstanceFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    auto code = static_cast<std::int32_t>(cds->dwData);
    gLog->codes.push_back(code);
    if (code == -1236) return 1;  // ready
    gLog->texts.emplace_back(static_cast<const char*>(cds->lpData));
    return 7;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = &log_;
    host::Install(std::make_unique<host::HeadlessHost>(640, 480));
    tb::ResetEvents();
    tb::InitWindows();
    WNDCLASSA wc{};
    wc.lpfnWndProc = InstanceFrameProc;
    wc.lpszClassName = "OrbidraftTestFrame";
    ASSERT_NE(RegisterClassA(&wc), 0);
    frame_ = CreateWindowExA(0, "OrbidraftTestFrame", "Orbidraft", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                             480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
  }
  // Windows are shut down before the host they run on, and the log pointer is cleared last so that
  // it stays valid while windows go away.
  void TearDown() override {
    ResetWindowsApi();
    tb::ShutDownWindows();
    host::Uninstall();
    gLog = nullptr;
  }
  // Sends raw bytes to the frame's socket as a stranger would.
  void SendRaw(const void* bytes, std::size_t n) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = HandOverSocketPath("OrbidraftTestFrame");
    // The address starts zeroed and one byte is held back, so the path stays terminated; a longer
    // path would be cut.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(send(fd, bytes, n, 0), static_cast<ssize_t>(n));
    // Ending the write side lets the reader see the end of the data, so a message shorter than its
    // header claims counts as cut short, not as still on its way.
    shutdown(fd, SHUT_WR);
    // Connecting and sending succeed before the frame accepts, so one thread can play both sides.
    // The message is handled in this pump, and callers can check the log as soon as SendRaw
    // returns.
    PumpWindowsMessages();
    close(fd);
  }
  testing::TempFolders folders_;
  FrameLog log_;
  HWND frame_ = nullptr;
};

TEST_F(HandOverTest, ASecondProcessReachesTheFrameProcedure) {
  pid_t child = testing::StartChild("handover");
  // The first process keeps running its event loop meanwhile.
  int code = testing::WaitChild(child, [] {
    tb::EventRecord ev;
    tb::WaitNextEvent(tb::everyEvent, &ev, 0);
  });
  EXPECT_EQ(code, 1 * 10 + 7);  // ping answered 1, open answered 7
  // The child pings first and sends the open request only second; the ping leaves no entry in the
  // texts.
  EXPECT_EQ(log_.codes, (std::vector<std::int32_t>{-1236, -1234}));
  EXPECT_EQ(log_.texts, (std::vector<std::string>{"/tmp/a drawing.obx"}));
  struct stat st {};
  ASSERT_EQ(stat(HandOverSocketPath("OrbidraftTestFrame").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(HandOverTest, MalformedMessagesAreDroppedBeforeTheProcedure) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Builds a 12-byte header with magic at 0, code at 4 and size at 8, in the machine's byte order,
  // followed by the data. The size is passed apart from the data so that a header can lie, as in
  // the row that claims 10 bytes and sends 3.
  auto message = [](std::uint32_t magic, std::int32_t code, std::uint32_t size,
                    const std::string& data) {
    std::vector<std::uint8_t> b(12);
    std::memcpy(b.data(), &magic, 4);
    std::memcpy(b.data() + 4, &code, 4);
    std::memcpy(b.data() + 8, &size, 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
  };
  const std::uint32_t kMagic = 0x4F524248;
  // The explicit lengths on the strings keep the closing zero byte, which a plain literal
  // conversion would lose. The last row sends 3 of the 12 header bytes.
  const Case cases[] = {
      {"unknown code", message(kMagic, 42, 4, std::string("abc\0", 4))},
      {"wrong magic", message(0x12345678, -1234, 4, std::string("abc\0", 4))},
      {"no terminator", message(kMagic, -1234, 3, "abc")},
      {"empty open", message(kMagic, -1234, 0, "")},
      {"ping with data", message(kMagic, -1236, 2, std::string("x\0", 2))},
      {"too long", message(kMagic, -1235, 100000, "x")},
      {"data cut short", message(kMagic, -1234, 10, "abc")},
      {"header cut short", {0x48, 0x42, 0x52}},
  };
  int dropped = 0;
  for (const auto& c : cases) {
    SendRaw(c.bytes.data(), c.bytes.size());
    ++dropped;
    EXPECT_TRUE(log_.codes.empty()) << c.what;
  }
  // A well-formed request still goes through afterwards (no reply is read).
  std::string ok("/tmp/x.obx\0", 11);
  // The size is 11: ten characters of path and the terminator, which counts as data.
  auto good = message(kMagic, -1235, static_cast<std::uint32_t>(ok.size()), ok);
  SendRaw(good.data(), good.size());
  EXPECT_EQ(log_.codes, (std::vector<std::int32_t>{-1235}));
  EXPECT_EQ(log_.texts, (std::vector<std::string>{"/tmp/x.obx"}));
}

TEST_F(HandOverTest, WithoutARunningInstanceFindWindowFindsNothing) {
  EXPECT_EQ(FindWindowA("NoSuchFrameClass", nullptr), nullptr);
  EXPECT_EQ(FindWindowA("OrbidraftTestFrame", nullptr), frame_);  // our own, in process
  // The starting value 5 shows that a failed send leaves the caller's result alone.
  LRESULT r = 5;
  EXPECT_FALSE(SendHandOver("NoSuchFrameClass", kHandOverPing, nullptr, 0, &r));
  EXPECT_EQ(r, 5);
}

}  // namespace
}  // namespace w32

namespace w32 {
namespace {

TEST_F(HandOverTest, EventRequestsAreAnsweredOnlyWithAHandlerAndWithinTheirSize) {
  const std::uint32_t kMagic = 0x4F524248;
  auto header = [&](std::int32_t code, std::uint32_t size) {
    std::vector<std::uint8_t> b(12);
    std::memcpy(b.data(), &kMagic, 4);
    std::memcpy(b.data() + 4, &code, 4);
    std::memcpy(b.data() + 8, &size, 4);
    return b;
  };
  // Without a handler the request is dropped.
  std::vector<std::uint8_t> lone = header(kHandOverEvent, 1);
  // One byte is claimed and one follows, so the lack of a handler is the only reason left to drop
  // the request.
  lone.push_back(9);
  SendRaw(lone.data(), lone.size());
  std::vector<std::vector<std::uint8_t>> seen;
  SetHandOverEventHandler([&](const std::vector<std::uint8_t>& event) {
    seen.push_back(event);
    return std::vector<std::uint8_t>{'o', 'k'};
  });
  // Over the size limit and empty: dropped.
  for (std::uint32_t size : {kHandOverEventMaxBytes + 1, 0u}) {
    std::vector<std::uint8_t> b = header(kHandOverEvent, size);
    SendRaw(b.data(), b.size());
  }
  EXPECT_TRUE(seen.empty());
  // A well-formed one gets its reply back.
  std::vector<std::uint8_t> reply;
  bool sent = false;
  // The flag is shared between the threads while both run, so it is atomic. The plain variables
  // sent and reply are read only after the join.
  std::atomic<bool> done{false};
  // The frame's loop runs until the client has its answer (or has given
  // up), however long a loaded machine takes to get there.
  std::thread client([&] {
    // The call blocks until the reply comes, and the reply is made by the pump on the main thread,
    // so it needs a thread of its own.
    sent = SendHandOverEvent("OrbidraftTestFrame", {1, 2, 3}, &reply, 600000);
    done = true;
  });
  while (!done) {
    PumpWindowsMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  client.join();
  // The handler refers to the local list seen, so it is removed before that list goes out of
  // scope.
  SetHandOverEventHandler(nullptr);
  EXPECT_TRUE(sent);
  EXPECT_EQ(seen, (std::vector<std::vector<std::uint8_t>>{{1, 2, 3}}));
  EXPECT_EQ(reply, (std::vector<std::uint8_t>{'o', 'k'}));
  // Event requests go to the handler alone and never show up as WM_COPYDATA in the frame
  // procedure.
  EXPECT_TRUE(log_.codes.empty());
}

}  // namespace
}  // namespace w32
