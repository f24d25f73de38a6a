// The export modules' direct writer: whatever the sizes of the pieces it is
// handed, the file holds every byte once and in order (blocks written
// straight to the disk, the last part of a block through the ordinary
// descriptor), on a disk's file system and on a memory one; a write the
// file system refuses is answered, not passed off as done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filters/direct_writer.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = std::uint8_t(x >> 16);
  }
  return bytes;
}

std::vector<std::uint8_t> Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DirectWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = fs::temp_directory_path() / ("orb-direct-" + std::to_string(getpid()));
    fs::create_directories(disk_);
    std::error_code ec;
    if (fs::is_directory("/dev/shm") &&
        fs::create_directories("/dev/shm/orb-direct-" + std::to_string(getpid()), ec))
      memory_ = "/dev/shm/orb-direct-" + std::to_string(getpid());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(disk_, ec);
    if (!memory_.empty()) fs::remove_all(memory_, ec);
  }
  fs::path disk_, memory_;
};

TEST_F(DirectWriterTest, TheFileHoldsEveryPieceOnceAndInOrder) {
  constexpr std::size_t kK = 1024;
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one byte", {1}},
      {"less than a page", {4095}},
      {"exactly the first block", {256 * kK}},
      {"one byte past the first block", {256 * kK, 1}},
      // Pieces of odd sizes across the first blocks (a quarter, a half and
      // a whole megabyte) and several blocks of two, with a last part
      // that is not a whole page.
      {"odd pieces over several blocks", {1, 7, 4093, 65537, 300 * kK + 3, 2 * kK * kK - 5,
                                          3 * kK * kK + 11, 999, 5 * kK * kK + 1}},
  };
  for (const fs::path& folder : {disk_, memory_}) {
    if (folder.empty()) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(folder.string() + ": " + c.name);
      const fs::path path = folder / "out.bin";
      fs::remove(path);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      std::size_t total = 0;
      for (std::size_t n : c.pieces) total += n;
      const std::vector<std::uint8_t> bytes = Bytes(total);
      bool finished = false;
      {
        exportmod::DirectWriter writer;
        if (!writer.Open(path.string(), fd)) {
          ::close(fd);
          GTEST_SKIP() << "the file system takes no direct writes";
        }
        std::size_t at = 0;
        for (std::size_t n : c.pieces) {
          writer.Write(bytes.data() + at, n);
          at += n;
        }
        finished = writer.Finish();
      }
      ::close(fd);
      EXPECT_TRUE(finished);
      EXPECT_EQ(Read(path), bytes);
    }
  }
}

TEST_F(DirectWriterTest, AWriteTheFileSystemRefusesIsAnswered) {
  const fs::path path = disk_ / "limited.bin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<std::uint8_t> bytes = Bytes(6 << 20);
  bool opened = false, finished = true, failed = false;
  {
    exportmod::DirectWriter writer;
    opened = writer.Open(path.string(), fd);
    if (opened) {
      writer.Write(bytes.data(), bytes.size());
      finished = writer.Finish();
      failed = writer.Failed();
    }
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  ::close(fd);
  if (!opened) GTEST_SKIP() << "the file system takes no direct writes";
  EXPECT_FALSE(finished);
  EXPECT_TRUE(failed);
  EXPECT_LE(fs::file_size(path), std::uintmax_t(1) << 20);
}

}  // namespace
