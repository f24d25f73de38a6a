/*
 * Loads and saves pictures as resources and as standalone files, keeping the fixed picture header
 * in host order in memory and big-endian outside it. Only that header is swapped here; the opcode
 * bytes after it pass through untouched. Resources get the swap from a flipper registered on first
 * use, while the file routines call it themselves. Files also carry a leading block that is
 * skipped on reading and written as zeros.
 */
#include "platform/quickdraw/picture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/quickdraw/picture_recording.h"
#include "platform/resources/resource_flippers.h"
#include "platform/resources/resource_manager.h"

namespace tb {
namespace {

constexpr ResType kPictType = MakeResType("PICT");

// A short write advances the pointer and goes round again, so success means all n bytes were
// accepted.
std::int16_t WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno == ENOSPC ? kDskFulErr : kIoErr;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return kNoErr;
}

}  // namespace

// Swaps each 16-bit word in place, so bytes 01 2C become 2C 01. Running it twice restores the
// original, which is why both directions share it and a picture must be flipped exactly once per
// crossing. Data shorter than a header is left alone.
void FlipPictureHeader(std::span<std::uint8_t> data) {
  if (data.size() < static_cast<std::size_t>(kPictHeaderSize)) return;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kPictHeaderSize); i += 2)
    std::swap(data[i], data[i + 1]);
}

void PictureToHostOrder(PicHandle pic) { FlipPictureHeader(Bytes(pic)); }
void PictureToFileOrder(PicHandle pic) { FlipPictureHeader(Bytes(pic)); }

void InstallPictureFlipper() {
  if (HasResourceFlipper(kPictType)) return;
  InstallResourceFlipper(kPictType, [](ResType, std::span<std::uint8_t> data, FlipDirection) {
    FlipPictureHeader(data);
  });
}

PicHandle GetPicture(std::int16_t picID) {
  InstallPictureFlipper();
  return GetResource(kPictType, picID);
}

std::int16_t ReadPictureFile(const std::string& path, PicHandle* pic) {
  if (!pic) return kParamErr;
  *pic = kNoHandle;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kFnfErr : kIoErr;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return kIoErr;
  }
  const off_t minimum = kPictFileHeaderSize + kPictHeaderSize;
  if (st.st_size < minimum) {
    ::close(fd);
    return kEofErr;
  }
  // The handle holds the picture alone, without the file's leading block.
  const auto length = static_cast<std::size_t>(st.st_size - kPictFileHeaderSize);
  if (length > 0x7FFFFFFF) {
    ::close(fd);
    return kMemFullErr;
  }
  Handle h = NewHandle(static_cast<Size>(length));
  if (!h) {
    ::close(fd);
    return kMemFullErr;
  }
  std::size_t got = 0;
  std::uint8_t* dst = Deref(h);
  while (got < length) {
    ssize_t r = ::pread(fd, dst + got, length - got, kPictFileHeaderSize + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    // Zero means the file ended early, for instance if it shrank after fstat; the length check
    // below then rejects it.
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  if (got != length) {
    DisposeHandle(h);
    return kIoErr;
  }
  PictureToHostOrder(h);
  *pic = h;
  return kNoErr;
}

std::int16_t WritePictureFile(const std::string& path, PicHandle pic) {
  auto bytes = Bytes(pic);
  if (bytes.size() < static_cast<std::size_t>(kPictHeaderSize)) return kParamErr;
  std::vector<std::uint8_t> data(kPictFileHeaderSize, 0);
  data.insert(data.end(), bytes.begin(), bytes.end());
  // The flip is done on the copy, so the caller's picture stays in host order.
  FlipPictureHeader(std::span(data).subspan(kPictFileHeaderSize));

  // The temporary file sits beside the target, so rename stays on one file system and replaces the
  // old picture only once the new one is fully written.
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return errno == ENOSPC ? kDskFulErr : kIoErr;
  std::int16_t err = WriteAll(fd, data.data(), data.size());
  if (::close(fd) != 0 && err == kNoErr) err = kIoErr;
  if (err == kNoErr) {
    // A temporary file is private; the picture file gets the usual mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(tmp.c_str(), 0666 & ~mask);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) err = kIoErr;
  }
  if (err != kNoErr) std::remove(tmp.c_str());
  return err;
}

}  // namespace tb
