// The program itself, run as a user would run it (two starts, signals), as
// separate processes on the headless host in real time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// How long a wait for the program may last: only a hang reaches it, as a
// loaded machine may take long to start and end the sanitized program.
constexpr std::chrono::minutes kHang{10};

// A private runtime and configuration folder for the processes of one test.
class ProgramProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("orbp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(root);
    fs::create_directories(root / "run");
    fs::create_directories(root / "config");
    fs::create_directories(root / "files");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    for (pid_t p : started) {
      if (::waitpid(p, nullptr, WNOHANG) == 0) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
      }
    }
    fs::remove_all(root);
  }

  // Starts the program with one argument; its standard error goes to `log`.
  // With `folder` it starts there, as from a shell in that folder.
  pid_t Start(const std::string& arg, const fs::path& log, const fs::path& folder = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) _exit(126);
      ::setenv("ORB_HOST", "headless", 1);
      ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
      if (!std::getenv("ORB_RESOURCE_DIR"))
        ::setenv("ORB_RESOURCE_DIR", ORB_BUILD_DIR "/resources", 1);
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) ::dup2(fd, 2);
      std::string program = ORB_BUILD_DIR "/shell/orbidraft";
      std::string a = arg;
      std::vector<char*> argv{program.data()};
      if (!a.empty()) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      _exit(127);
    }
    started.push_back(child);
    return child;
  }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Waits until the log holds the text; false after kHang.
  static bool WaitForText(const fs::path& log, const std::string& text) {
    const auto end = Clock::now() + kHang;
    while (Clock::now() < end) {
      if (Read(log).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The exit status, or -1 when the process did not end within kHang (or
  // ended by a signal).
  static int WaitForExit(pid_t p) {
    const auto end = Clock::now() + kHang;
    int status = 0;
    while (::waitpid(p, &status, WNOHANG) == 0) {
      if (Clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A first instance showing the alert for a file it cannot find; its log
  // is `firstLog` (a new one for each start).
  pid_t StartFirstWithAlert() {
    firstLog = root / ("first-" + std::to_string(started.size()) + ".log");
    const pid_t first = Start((root / "files" / "missing.obd").string(), firstLog);
    EXPECT_TRUE(WaitForText(firstLog, "missing.obd\" could not be found")) << Read(firstLog);
    return first;
  }

  fs::path PrefsPath() const { return root / "config" / "orbidraft" / "Orbidraft Pref 2"; }

  static inline int counter = 0;
  fs::path root;
  fs::path firstLog;
  std::vector<pid_t> started;
};

TEST_F(ProgramProcessTest, ASecondStartHandsItsPathToTheFirstShowingAnAlertAndEnds) {
  const pid_t first = StartFirstWithAlert();
  const fs::path path = root / "files" / "second.obd";
  EXPECT_EQ(WaitForExit(Start(path.string(), root / "second.log")), 0) << Read(root / "second.log");
  EXPECT_TRUE(WaitForText(firstLog, "open handed over by another start: " + path.string()))
      << Read(firstLog);
  // Only one copy runs: the second never started a frame of its own.
  EXPECT_EQ(Read(root / "second.log").find("no hand-over"), std::string::npos);
  ::kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first), 0) << Read(firstLog);
}

// A name typed in another folder than the running program's is that
// folder's file.
TEST_F(ProgramProcessTest, ASecondStartInAnotherFolderHandsOverTheFileOfItsFolder) {
  fs::create_directories(root / "first");
  firstLog = root / "first.log";
  const pid_t first = Start((root / "files" / "missing.obd").string(), firstLog, root / "first");
  ASSERT_TRUE(WaitForText(firstLog, "missing.obd\" could not be found")) << Read(firstLog);
  EXPECT_EQ(WaitForExit(Start("plan.obd", root / "second.log", root / "files")), 0)
      << Read(root / "second.log");
  const std::string path = (root / "files" / "plan.obd").string();
  EXPECT_TRUE(WaitForText(firstLog, "open handed over by another start: " + path))
      << Read(firstLog);
  ::kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first), 0) << Read(firstLog);
}

TEST_F(ProgramProcessTest, TheSecondStartEndsByItselfWhileTheFirstShowsAnAlert) {
  StartFirstWithAlert();
  const fs::path log = root / "second.log";
  const pid_t second = Start((root / "files" / "b.obd").string(), log);
  // It ends without anyone closing the first one's alert, and without having
  // given up on the first one to start a frame of its own. How fast it ends
  // is the benchmarks' business: a loaded machine may take seconds.
  EXPECT_EQ(WaitForExit(second), 0) << Read(log);
  EXPECT_EQ(Read(log).find("no hand-over"), std::string::npos) << Read(log);
}

TEST_F(ProgramProcessTest, EachEndOfSessionSignalWithAnAlertOpenQuitsAndWritesThePreferences) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const pid_t first = StartFirstWithAlert();
    // Emptied while the alert is up: only the quit can write it again.
    std::ofstream(PrefsPath(), std::ios::trunc).close();
    ASSERT_EQ(fs::file_size(PrefsPath()), 0u);
    ::kill(first, sig);
    EXPECT_EQ(WaitForExit(first), 0) << sig << Read(firstLog);
    EXPECT_TRUE(fs::exists(PrefsPath())) << sig;
    // The 530-byte record, then the location list when its unit is in.
    EXPECT_GE(fs::exists(PrefsPath()) ? fs::file_size(PrefsPath()) : 0u, 530u) << sig;
  }
}

}  // namespace
