// exportmod::DirectWriter: the bytes of a file being written, handed to the
// disk straight (O_DIRECT) from threads of their own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace exportmod {

// Writes the bytes of a file being made from threads of their own, a block
// at a time, straight to the disk (O_DIRECT) where the file system allows
// it: the system neither copies the bytes into its cache (pages taken,
// filled and later given back) nor writes them back from there, and the
// encoding goes on while the disk writes. Direct writes take whole pages
// from page-aligned memory, so the bytes are gathered into page-aligned
// blocks, one filled while those before it are written; the first blocks
// are handed over smaller, so that the disk starts early. What is left at
// the end (less than a block) is written through the file's ordinary
// descriptor, as is a block the file system refuses to take directly.
class DirectWriter {
 public:
  DirectWriter() = default;
  DirectWriter(const DirectWriter&) = delete;
  DirectWriter& operator=(const DirectWriter&) = delete;
  ~DirectWriter() {
    Stop();
    if (direct_ >= 0) ::close(direct_);
  }

  // Opens `path` (the file `fd` writes) for direct writes and starts the
  // threads; false when the file or the threads cannot be had, and the
  // caller writes as before.
  bool Open(const std::string& path, int fd) {
#ifdef O_DIRECT
    direct_ = ::open(path.c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC);
#endif
    if (direct_ < 0) return false;
    fd_ = fd;
    try {
      for (std::size_t k = 0; k < kBlocks; ++k) {
        blocks_[k].reset(
            static_cast<std::uint8_t*>(::operator new(kBlock, std::align_val_t(kPage))));
        if (k != 0) free_.push_back(int(k));
      }
      for (std::thread& t : threads_) t = std::thread([this] { Run(); });
    } catch (const std::bad_alloc&) {
      return Unopened();
    } catch (const std::system_error&) {
      return Unopened();
    }
    return true;
  }

  // Appends `n` bytes to those before.
  void Write(const std::uint8_t* p, std::size_t n) {
    while (n) {
      const std::size_t take = std::min(n, handAt_ - filled_);
      std::memcpy(blocks_[current_].get() + filled_, p, take);
      filled_ += take;
      p += take;
      n -= take;
      if (filled_ == handAt_) Hand();
    }
  }

  // Waits for the blocks on their way and writes what is left; false when
  // any write failed.
  bool Finish() {
    Stop();
    if (!failed_ && filled_ && !WriteAll(fd_, blocks_[current_].get(), filled_, off_t(offset_)))
      failed_ = true;
    offset_ += filled_;
    filled_ = 0;
    return !failed_;
  }

  bool Failed() const { return failed_; }

 private:
  static constexpr std::size_t kPage = 4096;
  static constexpr std::size_t kBlock = std::size_t(1) << 21;  // whole pages
  static constexpr std::size_t kBlocks = 4;
  // A disk takes several writes at once faster than one after another.
  static constexpr std::size_t kThreads = 3;

  struct AlignedFree {
    void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t(kPage)); }
  };
  struct Job {
    int block = 0;
    std::size_t size = 0;
    off_t at = 0;
  };

  // Ends the threads started and gives up direct writes.
  bool Unopened() {
    Stop();
    ::close(direct_);
    direct_ = -1;
    return false;
  }

  static bool WriteAll(int fd, const std::uint8_t* p, std::size_t n, off_t at) {
    while (n) {
      const ssize_t put = ::pwrite(fd, p, n, at);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      p += put;
      n -= std::size_t(put);
      at += put;
    }
    return true;
  }

  // Hands the filled block to the threads and goes on in a free one, once
  // there is one.
  void Hand() {
    {
      std::unique_lock lock(mutex_);
      jobs_[(first_ + queued_++) % kBlocks] = {current_, filled_, off_t(offset_)};
      changed_.notify_all();
      changed_.wait(lock, [&] { return !free_.empty(); });
      current_ = free_.back();
      free_.pop_back();
    }
    offset_ += filled_;
    filled_ = 0;
    handAt_ = std::min(2 * handAt_, kBlock);
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return queued_ > 0 || stopping_; });
      if (queued_ == 0) return;
      const Job job = jobs_[first_];
      first_ = (first_ + 1) % kBlocks;
      --queued_;
      lock.unlock();
      if (!failed_) {
        const std::uint8_t* bytes = blocks_[job.block].get();
        bool written = WriteAll(direct_, bytes, job.size, job.at);
        // A file system that opens for direct writes but refuses them.
        if (!written && errno == EINVAL) written = WriteAll(fd_, bytes, job.size, job.at);
        if (!written) failed_ = true;
      }
      lock.lock();
      free_.push_back(job.block);
      changed_.notify_all();
    }
  }

  // Lets the threads write the blocks on their way, and ends them.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

  int direct_ = -1;
  int fd_ = -1;
  std::unique_ptr<std::uint8_t, AlignedFree> blocks_[kBlocks];
  int current_ = 0;
  std::size_t filled_ = 0;
  std::size_t handAt_ = kBlock / 8;
  std::uint64_t offset_ = 0;
  std::thread threads_[kThreads];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> free_;  // blocks neither being filled nor on their way
  Job jobs_[kBlocks];      // the blocks handed over, the oldest at first_
  std::size_t first_ = 0;
  std::size_t queued_ = 0;
  bool stopping_ = false;
  std::atomic<bool> failed_ = false;
};

}  // namespace exportmod
