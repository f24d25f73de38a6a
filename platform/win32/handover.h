// The single-instance hand-over between processes of the same user: the frame
// window of the running instance listens on an owner-only Unix-domain socket
// named for its window class; a second instance finds it there and sends it
// WM_COPYDATA requests (the code and the bytes), getting the window
// procedure's answer back.
//
// Wire format (native byte order, both ends are this program on this host):
//   request: u32 'ORBH', i32 code, u32 size, then size bytes
//   reply:   u32 'ORBH', i64 result
// Accepted requests: code -1234 (open) or -1235 (print) with 1..4096 bytes
// ending in a zero; code -1236 (ping) with no bytes; code -1237 (an
// inter-program event) with 1..kHandOverEventMaxBytes bytes of a flattened
// event, answered by the reply above followed by u32 size and the flattened
// reply event (only while an event handler is installed). Anything else, a peer of
// another user, or a message cut short is dropped with a log line and never
// reaches the handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_types.h"

namespace w32 {

inline constexpr std::int32_t kHandOverOpen = -1234;
inline constexpr std::int32_t kHandOverPrint = -1235;
inline constexpr std::int32_t kHandOverPing = -1236;
inline constexpr std::int32_t kHandOverEvent = -1237;
inline constexpr std::uint32_t kHandOverMaxBytes = 4096;
// A flattened event: one 16 MB parameter and room for the rest.
inline constexpr std::uint32_t kHandOverEventMaxBytes = 16u * 1024u * 1024u + 64u * 1024u;

// Answers a flattened event with a flattened reply (process-wide; null
// removes it, and -1237 requests are then dropped).
using HandOverEventHandler =
    std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& event)>;
void SetHandOverEventHandler(HandOverEventHandler handler);

// The socket path for a window class (in the runtime folder).
std::string HandOverSocketPath(const std::string& className);

class HandOverServer {
 public:
  using Handler = std::function<LRESULT(std::int32_t code, const void* data, DWORD size)>;

  // Listens for the class. A socket file left by an instance that ended is
  // replaced; a live one makes this raise a failure.
  HandOverServer(const std::string& className, Handler handler);
  ~HandOverServer();
  HandOverServer(const HandOverServer&) = delete;
  HandOverServer& operator=(const HandOverServer&) = delete;

  // Serves the requests waiting now, without blocking for new ones; answers
  // how many reached the handler.
  int Poll();

  // Why the last dropped message was dropped (empty when none was).
  const std::string& lastDrop() const { return lastDrop_; }
  int droppedCount() const { return dropped_; }

 private:
  void Serve(int fd);
  void Drop(const std::string& why);

  std::string path_;
  Handler handler_;
  int listenFd_ = -1;
  std::string lastDrop_;
  int dropped_ = 0;
};

// True when an instance listens for the class.
bool HandOverListening(const std::string& className);

// Sends one request and waits (up to timeoutMs) for the answer. Answers false
// when nobody listens, the request is refused or no answer comes.
bool SendHandOver(const std::string& className, std::int32_t code, const void* data, DWORD size,
                  LRESULT* result, int timeoutMs = 10000);
// Sends a flattened event (-1237) and waits for the flattened reply.
bool SendHandOverEvent(const std::string& className, const std::vector<std::uint8_t>& event,
                       std::vector<std::uint8_t>* reply, int timeoutMs = 10000);

}  // namespace w32
