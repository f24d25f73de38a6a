/*
 * Passes requests between processes of one user over a Unix-domain stream socket, one request per
 * connection. The sender connects, writes a packed header and the data, then waits for the reply
 * on the same connection. On the other side Poll accepts the waiting connections one at a time,
 * checks peer, header and data in that order, calls the handler on its own thread and writes the
 * reply. A refused request gets no reply: its connection is closed and the sender's read fails.
 * Event requests go to a process-wide handler, the others to the one given to the server.
 */
#include "platform/win32/handover.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/host/host.h"
#include "platform/win32/config_paths.h"

namespace w32 {
namespace {

constexpr std::uint32_t kMagic = 0x4F524248;  // 'ORBH'
constexpr int kReadTimeoutMs = 2000;

HandOverEventHandler& EventHandler() {
  static HandOverEventHandler handler;
  return handler;
}

#pragma pack(push, 1)
// Packed so that the bytes on the wire have no gaps: on a 64-bit build Reply would otherwise take
// 16 bytes, with 4 of padding before result.
struct RequestHeader {
  std::uint32_t magic;
  std::int32_t code;
  std::uint32_t size;
};
struct Reply {
  std::uint32_t magic;
  std::int64_t result;
};
#pragma pack(pop)
static_assert(sizeof(RequestHeader) == 12 && sizeof(Reply) == 12);

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  // An exactly full sun_path would leave no room for the ending zero: with 108 bytes, the longest
  // path that fits has 107 characters.
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads exactly n bytes within the deadline; false on end, error or time out.
bool ReadFull(int fd, void* buf, std::size_t n, int timeoutMs, bool* sawNothing = nullptr) {
  auto* p = static_cast<std::uint8_t*>(buf);
  std::size_t got = 0;
  // The deadline is fixed once, so a peer that sends a byte now and then cannot stretch the wait;
  // each pass polls only for the time left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got < n) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    pollfd pfd{fd, POLLIN, 0};
    int r = poll(&pfd, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    // A stream may deliver less than was asked for: of 12 bytes wanted, a first recv of 5 leaves
    // got at 5 and the next one asks for 7.
    ssize_t k = recv(fd, p + got, n - got, 0);
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (k <= 0) break;
    got += static_cast<std::size_t>(k);
  }
  // Also true when the time ran out before the first byte, not only when the peer closed.
  if (sawNothing) *sawNothing = got == 0;
  return got == n;
}

bool WriteFull(int fd, const void* buf, std::size_t n) {
  auto* p = static_cast<const std::uint8_t*>(buf);
  while (n > 0) {
    // MSG_NOSIGNAL turns a peer that has gone into an EPIPE error here, instead of a SIGPIPE that
    // would by default end the process.
    ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

int ConnectTo(const std::string& path) {
  sockaddr_un addr;
  if (!MakeAddress(path, &addr)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string HandOverSocketPath(const std::string& className) {
  return RuntimeFolder() + "/" + RuntimeFileStem(className) + ".sock";
}

HandOverServer::HandOverServer(const std::string& className, Handler handler)
    : path_(HandOverSocketPath(className)), handler_(std::move(handler)) {
  sockaddr_un addr;
  if (!MakeAddress(path_, &addr)) tb::Failure(tb::kBdNamErr, 0, "socket path too long: " + path_);
  // A socket file nobody answers on is left from an instance that ended.
  struct stat st {};
  // lstat does not follow a symbolic link, so the S_ISSOCK test below refuses a link instead of
  // unlinking it.
  if (lstat(path_.c_str(), &st) == 0) {
    int probe = ConnectTo(path_);
    if (probe >= 0) {
      close(probe);
      tb::Failure(tb::kFBsyErr, 0, "another instance listens on " + path_);
    }
    if (!S_ISSOCK(st.st_mode) || unlink(path_.c_str()) != 0) {
      tb::Failure(tb::kFBsyErr, 0, "cannot replace " + path_);
    }
  }
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) tb::Failure(tb::kIoErr, 0, "no socket");
  // The folder is private already; the socket itself is owner-only too.
  mode_t old = umask(0177);
  int b = bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  umask(old);
  if (b != 0 || chmod(path_.c_str(), 0600) != 0 || listen(listenFd_, 8) != 0) {
    // errno is read before close, which may change it. No destructor runs for a constructor that
    // fails, so the descriptor is closed here.
    std::string why = std::strerror(errno);
    close(listenFd_);
    listenFd_ = -1;
    tb::Failure(tb::kIoErr, 0, "cannot listen on " + path_ + ": " + why);
  }
  // A request ends the host's wait at once.
  host::AddWakeFd(listenFd_);
}

HandOverServer::~HandOverServer() {
  if (listenFd_ >= 0) {
    // Taken out of the host's wait before the close, since the system may give the same number to
    // another descriptor afterwards.
    host::RemoveWakeFd(listenFd_);
    close(listenFd_);
    unlink(path_.c_str());
  }
}

void HandOverServer::Drop(const std::string& why) {
  lastDrop_ = why;
  ++dropped_;
  std::fprintf(stderr, "orbidraft: hand-over message dropped: %s\n", why.c_str());
}

int HandOverServer::Poll() {
  int served = 0;
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;  // nothing waiting (EAGAIN) or an error: try again on the next poll
    }
    // Closes the connection on each way out of this pass, the many continues included.
    Fd conn(fd);
    int before = dropped_;
    bool probe = false;
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred) ||
        cred.uid != getuid()) {
      Drop("peer is not this user");
      continue;
    }
    RequestHeader h{};
    if (!ReadFull(fd, &h, sizeof(h), kReadTimeoutMs, &probe)) {
      // A connection closed without a byte is a look for a listener.
      if (!probe) Drop("header cut short");
      continue;
    }
    if (h.magic != kMagic) {
      Drop("not a hand-over message");
      continue;
    }
    if (h.code == kHandOverEvent) {
      if (!EventHandler()) {
        Drop("no event handler");
        continue;
      }
      // The length is checked before the buffer is made, so a header alone cannot cause an
      // allocation of up to 4 GB.
      if (h.size == 0 || h.size > kHandOverEventMaxBytes) {
        Drop("bad length " + std::to_string(h.size) + " for code " + std::to_string(h.code));
        continue;
      }
      std::vector<std::uint8_t> event(h.size);
      if (!ReadFull(fd, event.data(), h.size, kReadTimeoutMs)) {
        Drop("data cut short");
        continue;
      }
      const std::vector<std::uint8_t> reply = EventHandler()(event);
      ++served;
      // The connection closes without a reply, so SendHandOverEvent answers false although the
      // event was handled and counted.
      if (reply.size() > kHandOverEventMaxBytes) continue;
      Reply r{kMagic, 0};
      const auto size = static_cast<std::uint32_t>(reply.size());
      if (WriteFull(fd, &r, sizeof(r)) && WriteFull(fd, &size, sizeof(size)) && size) {
        WriteFull(fd, reply.data(), size);
      }
      continue;
    }
    bool withData = h.code == kHandOverOpen || h.code == kHandOverPrint;
    if (!withData && h.code != kHandOverPing) {
      Drop("unknown code " + std::to_string(h.code));
      continue;
    }
    // For open and print, sizes 1 and 4096 pass while 0 and 4097 are dropped; for ping only 0
    // passes.
    if (withData ? (h.size == 0 || h.size > kHandOverMaxBytes) : h.size != 0) {
      Drop("bad length " + std::to_string(h.size) + " for code " + std::to_string(h.code));
      continue;
    }
    std::vector<std::uint8_t> data(h.size);
    if (h.size && !ReadFull(fd, data.data(), h.size, kReadTimeoutMs)) {
      Drop("data cut short");
      continue;
    }
    // The size is at least 1 here, so back() is valid. The final zero lets the handler read the
    // data as a C string.
    if (withData && data.back() != 0) {
      Drop("text not zero-terminated");
      continue;
    }
    if (dropped_ != before) continue;
    LRESULT result = handler_(h.code, h.size ? data.data() : nullptr, h.size);
    ++served;
    Reply r{kMagic, static_cast<std::int64_t>(result)};
    WriteFull(fd, &r, sizeof(r));
  }
  return served;
}

bool HandOverListening(const std::string& className) {
  std::string path;
  if (tb::CatchFailure([&] { path = HandOverSocketPath(className); }) != tb::kNoErr) return false;
  // Connects and closes without sending, which Poll on the other side does not count as a drop.
  // The system completes the connection from the listen queue, so the answer can be true while
  // that instance is busy.
  int fd = ConnectTo(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool SendHandOver(const std::string& className, std::int32_t code, const void* data, DWORD size,
                  LRESULT* result, int timeoutMs) {
  std::string path;
  if (tb::CatchFailure([&] { path = HandOverSocketPath(className); }) != tb::kNoErr) return false;
  if (size > kHandOverMaxBytes || (size && !data)) return false;
  Fd fd(ConnectTo(path));
  if (fd.get() < 0) return false;
  RequestHeader h{kMagic, code, size};
  if (!WriteFull(fd.get(), &h, sizeof(h))) return false;
  if (size && !WriteFull(fd.get(), data, size)) return false;
  Reply r{};
  // False here does not prove that the handler did not run: its reply may only have come too late.
  if (!ReadFull(fd.get(), &r, sizeof(r), timeoutMs) || r.magic != kMagic) return false;
  if (result) *result = static_cast<LRESULT>(r.result);
  return true;
}

void SetHandOverEventHandler(HandOverEventHandler handler) { EventHandler() = std::move(handler); }

bool SendHandOverEvent(const std::string& className, const std::vector<std::uint8_t>& event,
                       std::vector<std::uint8_t>* reply, int timeoutMs) {
  std::string path;
  if (tb::CatchFailure([&] { path = HandOverSocketPath(className); }) != tb::kNoErr) return false;
  if (event.empty() || event.size() > kHandOverEventMaxBytes) return false;
  Fd fd(ConnectTo(path));
  if (fd.get() < 0) return false;
  RequestHeader h{kMagic, kHandOverEvent, static_cast<std::uint32_t>(event.size())};
  if (!WriteFull(fd.get(), &h, sizeof(h)) || !WriteFull(fd.get(), event.data(), event.size()))
    return false;
  Reply r{};
  std::uint32_t size = 0;
  // Each ReadFull starts its own timeoutMs, so the whole wait can reach three times that, 30
  // seconds with the default of 10000.
  if (!ReadFull(fd.get(), &r, sizeof(r), timeoutMs) || r.magic != kMagic ||
      !ReadFull(fd.get(), &size, sizeof(size), timeoutMs) || size > kHandOverEventMaxBytes)
    return false;
  std::vector<std::uint8_t> bytes(size);
  if (size && !ReadFull(fd.get(), bytes.data(), size, timeoutMs)) return false;
  if (reply) *reply = std::move(bytes);
  return true;
}

}  // namespace w32
