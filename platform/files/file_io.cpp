/*
 * Gives numbered access to plain files on top of POSIX descriptors. FSpOpenDF checks the file and
 * its sharing, then enters it in a static table under a free reference number; the other calls
 * look that number up and fail with kRfNumErr when it is absent. The read/write position is not
 * stored in the table but lives in the descriptor, so reads, writes and SetFPos all move the same
 * mark. Lengths and positions are handed out as 32-bit values, and FSClose ends the number's life.
 */
#include "platform/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <map>

#include "platform/files/os_errors.h"

namespace tb {
namespace {

constexpr std::int64_t kMaxFilePos = std::numeric_limits<std::int32_t>::max();

// The device and inode identify the file itself, whatever path it was opened by; the sharing check
// and IsFileOpen compare these.
struct OpenFork {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  bool shared = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

std::map<std::int16_t, OpenFork>& OpenForks() {
  static std::map<std::int16_t, OpenFork> forks;
  return forks;
}

OpenFork* Find(std::int16_t refNum) {
  auto& forks = OpenForks();
  auto it = forks.find(refNum);
  return it == forks.end() ? nullptr : &it->second;
}

// The lowest free reference number. They start at 2: the stream stack takes
// 1 as a memory buffer that has no file behind it.
std::int16_t FreeRefNum() {
  // The map is ordered by number, so the first mismatch is the lowest gap: with 2, 3 and 5 in use
  // the loop stops at 5 and returns 4. 0 means that no number is left.
  std::int16_t n = 2;
  for (const auto& [ref, fork] : OpenForks()) {
    if (ref != n) break;
    if (n == std::numeric_limits<std::int16_t>::max()) return 0;
    ++n;
  }
  return n;
}

OSErr CurrentLength(const OpenFork& f, std::int64_t* length) {
  struct stat st {};
  if (fstat(f.fd, &st) != 0) return OSErrFromErrno(errno);
  *length = st.st_size;
  return kNoErr;
}

}  // namespace

// Only files opened through this table count. With forWriting set, forks opened just for reading
// are passed over; a path that does not exist is not open.
bool IsFileOpen(const std::filesystem::path& path, bool forWriting) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  for (const auto& [ref, fork] : OpenForks()) {
    if (fork.dev == st.st_dev && fork.ino == st.st_ino && (!forWriting || fork.canWrite))
      return true;
  }
  return false;
}

int OpenFileCount() { return static_cast<int>(OpenForks().size()); }

OSErr FSpOpenDF(const FSSpec& spec, std::int8_t permission, std::int16_t* refNum) {
  if (!refNum) return kParamErr;
  *refNum = 0;
  if (permission < fsCurPerm || permission > fsRdWrShPerm) return kParamErr;
  std::filesystem::path path;
  if (OSErr err = FSpGetFullPath(spec, &path); err != kNoErr) return err;
  if (spec.name.Empty()) return kFnfErr;  // a folder has no data to open

  // The current permission starts out as a wish to write and is lowered only if the open below is
  // refused.
  bool wantsWrite = permission != fsRdPerm;
  // Not blocking while opening: a pipe or device in place of a file must not
  // hang the program; only plain files are taken.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (permission) {
    case fsRdPerm:
      flags |= O_RDONLY;
      break;
    case fsWrPerm:
      flags |= O_WRONLY;
      break;
    default:
      flags |= O_RDWR;
      break;
  }
  int fd = open(path.c_str(), flags);
  if (fd < 0 && permission == fsCurPerm && (errno == EACCES || errno == EROFS)) {
    // The current permission falls back to reading.
    wantsWrite = false;
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }
  if (fd < 0) {
    int err = errno;
    return err == EISDIR ? kFnfErr : OSErrFromErrno(err, wantsWrite);
  }
  struct stat st {};
  // The type check uses the open descriptor, not the path, so it concerns the very file that was
  // opened. Blocking mode is then restored for the reads and writes that follow.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return kFnfErr;
  }
  OpenFork fork;
  fork.fd = fd;
  // After the fallback to reading, flags still says O_RDWR, which counts as readable; only a
  // write-only open gives false here.
  fork.canRead = (flags & O_ACCMODE) != O_WRONLY || !wantsWrite;
  fork.canWrite = wantsWrite;
  fork.shared = permission == fsRdWrShPerm;
  fork.dev = st.st_dev;
  fork.ino = st.st_ino;
  if (fork.canWrite) {
    // One writer at a time, unless every writer asked for sharing.
    for (const auto& [ref, other] : OpenForks()) {
      // Readers never conflict. A second writer is refused unless both it and the one already open
      // used fsRdWrShPerm.
      if (other.dev == fork.dev && other.ino == fork.ino && other.canWrite &&
          !(other.shared && fork.shared)) {
        close(fd);
        return kOpWrErr;
      }
    }
  }
  std::int16_t ref = FreeRefNum();
  if (ref == 0) {
    close(fd);
    return kTmfoErr;
  }
  OpenForks().emplace(ref, fork);
  *refNum = ref;
  return kNoErr;
}

// Resource forks are not kept, so every open answers file not found, with the number set to 0.
OSErr FSpOpenRF(const FSSpec& spec, std::int8_t permission, std::int16_t* refNum) {
  (void)spec;
  (void)permission;
  if (refNum) *refNum = 0;
  return kFnfErr;
}

OSErr FSRead(std::int16_t refNum, std::int32_t* count, void* buffer) {
  OpenFork* f = Find(refNum);
  if (!f) return kRfNumErr;
  if (!count || *count < 0 || (*count > 0 && !buffer)) return kParamErr;
  // The count is cleared first, so that an early error reports nothing transferred.
  std::int32_t wanted = *count;
  *count = 0;
  if (!f->canRead) return kPermErr;
  auto* out = static_cast<char*>(buffer);
  std::int32_t got = 0;
  // One read may deliver less than asked, so the loop goes on until the request is met or the file
  // ends. Asking for 100 bytes with 60 left gives a count of 60 and kEofErr.
  while (got < wanted) {
    ssize_t n = read(f->fd, out + got, static_cast<std::size_t>(wanted - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *count = got;
      return OSErrFromErrno(errno);
    }
    if (n == 0) break;
    got += static_cast<std::int32_t>(n);
  }
  *count = got;
  return got < wanted ? kEofErr : kNoErr;
}

OSErr FSWrite(std::int16_t refNum, std::int32_t* count, const void* buffer) {
  OpenFork* f = Find(refNum);
  if (!f) return kRfNumErr;
  if (!count || *count < 0 || (*count > 0 && !buffer)) return kParamErr;
  std::int32_t wanted = *count;
  *count = 0;
  if (!f->canWrite) return kWrPermErr;
  // The limit is checked from the current mark before anything is written, so a request that is
  // too long leaves the file untouched.
  off_t mark = lseek(f->fd, 0, SEEK_CUR);
  if (mark < 0) return OSErrFromErrno(errno, true);
  // Positions are 32-bit: a file cannot grow past them.
  if (mark + static_cast<std::int64_t>(wanted) > kMaxFilePos) return kDskFulErr;
  const auto* in = static_cast<const char*>(buffer);
  std::int32_t done = 0;
  while (done < wanted) {
    ssize_t n = write(f->fd, in + done, static_cast<std::size_t>(wanted - done));
    if (n < 0 && errno == EINTR) continue;
    // The count tells how much did reach the file before the error, and the mark has moved by that
    // amount.
    if (n <= 0) {
      *count = done;
      return n == 0 ? kDskFulErr : OSErrFromErrno(errno, true);
    }
    done += static_cast<std::int32_t>(n);
  }
  *count = done;
  return kNoErr;
}

OSErr SetFPos(std::int16_t refNum, std::int16_t posMode, std::int32_t posOff) {
  OpenFork* f = Find(refNum);
  if (!f) return kRfNumErr;
  std::int64_t length = 0;
  if (OSErr err = CurrentLength(*f, &length); err != kNoErr) return err;
  off_t mark = lseek(f->fd, 0, SEEK_CUR);
  if (mark < 0) return OSErrFromErrno(errno);
  std::int64_t target = 0;
  switch (posMode) {
    case fsAtMark:
      // Nothing moves, but a bad reference number has already been reported by now.
      return kNoErr;
    case fsFromStart:
      target = posOff;
      break;
    case fsFromLEOF:
      target = length + posOff;
      break;
    case fsFromMark:
      target = mark + static_cast<std::int64_t>(posOff);
      break;
    default:
      return kParamErr;
  }
  // A position before the start is refused and the mark stays where it was.
  if (target < 0) return kPosErr;
  OSErr result = kNoErr;
  // A position past the end is pulled back to it, and the move still happens: in a file of 100
  // bytes, fsFromStart with 120 sets the mark to 100 and returns kEofErr.
  if (target > length) {
    target = length;
    result = kEofErr;
  }
  if (lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) return OSErrFromErrno(errno);
  return result;
}

OSErr GetFPos(std::int16_t refNum, std::int32_t* filePos) {
  OpenFork* f = Find(refNum);
  if (!f) return kRfNumErr;
  if (!filePos) return kParamErr;
  off_t mark = lseek(f->fd, 0, SEEK_CUR);
  if (mark < 0) return OSErrFromErrno(errno);
  if (mark > kMaxFilePos) return kPosErr;
  *filePos = static_cast<std::int32_t>(mark);
  return kNoErr;
}

OSErr GetEOF(std::int16_t refNum, std::int32_t* logEOF) {
  OpenFork* f = Find(refNum);
  if (!f) return kRfNumErr;
  if (!logEOF) return kParamErr;
  std::int64_t length = 0;
  if (OSErr err = CurrentLength(*f, &length); err != kNoErr) return err;
  // A file too long for 32-bit positions cannot be handled as a whole.
  if (length > kMaxFilePos) return kIoErr;
  *logEOF = static_cast<std::int32_t>(length);
  return kNoErr;
}

OSErr SetEOF(std::int16_t refNum, std::int32_t logEOF) {
  OpenFork* f = Find(refNum);
  if (!f) return kRfNumErr;
  if (logEOF < 0) return kParamErr;
  if (!f->canWrite) return kWrPermErr;
  if (ftruncate(f->fd, logEOF) != 0) return OSErrFromErrno(errno, true);
  off_t mark = lseek(f->fd, 0, SEEK_CUR);
  // A mark beyond the new end is brought back to it: cutting a file to 50 bytes with the mark at
  // 80 leaves the mark at 50. Growing the file leaves the mark alone.
  if (mark > logEOF && lseek(f->fd, logEOF, SEEK_SET) < 0) return OSErrFromErrno(errno);
  return kNoErr;
}

OSErr FSClose(std::int16_t refNum) {
  auto& forks = OpenForks();
  auto it = forks.find(refNum);
  if (it == forks.end()) return kRfNumErr;
  // The descriptor is copied out because erasing destroys the entry. The number is free again even
  // when close reports an error, so a failed close must not be repeated.
  int fd = it->second.fd;
  forks.erase(it);
  // Some file systems report a failed write only here.
  if (close(fd) != 0 && errno != EINTR) return OSErrFromErrno(errno, true);
  return kNoErr;
}

}  // namespace tb
