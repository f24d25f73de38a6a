/*
 * Hands out mutex handles as heap objects kept in a process-wide map, keyed by the same address
 * that serves as the HANDLE. A named mutex is a non-blocking flock on a file; the object marked
 * owner keeps that descriptor open, so the lock lasts until CloseHandle. An unnamed one has
 * neither descriptor nor owner.
 */
#include "platform/win32/handles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "platform/failures/failures.h"
#include "platform/win32/config_paths.h"

namespace w32 {

struct HandleObject {
  int fd = -1;
  bool owner = false;
};

namespace {

std::map<HANDLE, std::unique_ptr<HandleObject>>& OpenHandles() {
  static std::map<HANDLE, std::unique_ptr<HandleObject>> handles;
  return handles;
}

HANDLE Keep(std::unique_ptr<HandleObject> h) {
  HANDLE out = h.get();
  OpenHandles().emplace(out, std::move(h));
  return out;
}

}  // namespace

HANDLE CreateMutexA(void*, BOOL, LPCSTR name) {
  auto h = std::make_unique<HandleObject>();
  if (name && *name) {
    std::string folder;
    if (tb::CatchFailure([&] { folder = RuntimeFolder(); }) != tb::kNoErr) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    std::string path = folder + "/" + RuntimeFileStem(name) + ".lock";
    h->fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (h->fd < 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    struct stat st {};
    // fstat looks at the descriptor already opened, so the file checked is the one that gets
    // locked.
    if (fstat(h->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
      close(h->fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    fchmod(h->fd, 0600);
    int r;
    do {
      // flock belongs to the open file, so a second create of the name within this process also
      // gets EWOULDBLOCK.
      r = flock(h->fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      if (errno != EWOULDBLOCK) {
        close(h->fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      // Another process holds the name: a handle that does not own it.
      close(h->fd);
      h->fd = -1;
      SetLastError(ERROR_ALREADY_EXISTS);
      return Keep(std::move(h));
    }
    h->owner = true;
  }
  // Clears an older ERROR_ALREADY_EXISTS, which a caller would otherwise take for a name already
  // held.
  SetLastError(ERROR_SUCCESS);
  return Keep(std::move(h));
}

BOOL ReleaseMutex(HANDLE h) {
  // The map look-up comes before h->owner, so an unknown handle is not dereferenced.
  if (!h || !OpenHandles().count(h) || !h->owner) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  auto it = OpenHandles().find(h);
  if (it == OpenHandles().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (h->fd >= 0) close(h->fd);  // drops the lock
  OpenHandles().erase(it);
  return TRUE;
}

}  // namespace w32
