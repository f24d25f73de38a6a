/*
 * Holds what hosts share: the frame buffer, the input queue's exit, a text-only fallback for the
 * typed clipboard, the installed host and the wake files. The clipboard fallbacks go through the
 * virtual ClipboardText and SetClipboardText, so a host that supplies those two gets the rest. The
 * current host and the wake file list are process-wide, and neither is guarded by a lock.
 */
#include "platform/host/host.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/failures/failures.h"

namespace host {

void FrameBuffer::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Clears the old picture as well, since rows are packed and a new width moves where each row
  // starts.
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
}

std::uint32_t FrameBuffer::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Row(y)[x];
}

void FrameBuffer::Fill(std::uint32_t xrgb) { std::fill(pixels_.begin(), pixels_.end(), xrgb); }

void Host::SetClipboardItems(const std::vector<ClipboardItem>& items) {
  // The first text item wins and the others are dropped; without one the clipboard stays as it
  // was.
  for (const ClipboardItem& item : items) {
    if (item.target == kTextTarget) {
      SetClipboardText({reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size()});
      return;
    }
  }
}

std::vector<std::string> Host::ClipboardTargets() {
  if (ClipboardText().empty()) return {};
  return {std::string(kTextTarget)};
}

bool Host::ReadClipboardItem(std::string_view target, std::size_t limit,
                             std::vector<std::uint8_t>& out) {
  out.clear();
  if (target != kTextTarget && target != kPlainTextTarget) return false;
  const std::string text = ClipboardText();
  if (text.empty() || text.size() > limit) return false;
  out.assign(text.begin(), text.end());
  return true;
}

// Derived from the text, so setting the same text again gives the same number.
std::uint64_t Host::ClipboardSerial() { return std::hash<std::string>()(ClipboardText()); }

bool Host::PopInput(InputEvent& out) {
  if (queue_.empty()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  // The event has already left the queue here, so HasInput in an override tells whether more
  // follow.
  OnTaken(out);
  return true;
}

namespace {
std::unique_ptr<Host>& Slot() {
  static std::unique_ptr<Host> current;
  return current;
}
}  // namespace

Host& Current() {
  if (!Slot()) tb::Failure(tb::kParamErr, 0, "no host is installed");
  return *Slot();
}

bool HasCurrent() { return Slot() != nullptr; }

Host& Install(std::unique_ptr<Host> h) {
  if (!h) tb::Failure(tb::kParamErr, 0, "no host given");
  // Destroys the previous host, so references obtained from Current before this are no longer
  // valid.
  Slot() = std::move(h);
  return *Slot();
}

void Uninstall() { Slot().reset(); }

namespace {
std::vector<int>& WakeFds() {
  static std::vector<int> fds;
  return fds;
}
}  // namespace

void AddWakeFd(int fd) {
  if (fd < 0) return;
  auto& fds = WakeFds();
  // A file is listed once however often it is added, so a single RemoveWakeFd takes it out.
  if (std::find(fds.begin(), fds.end(), fd) == fds.end()) fds.push_back(fd);
}

void RemoveWakeFd(int fd) {
  auto& fds = WakeFds();
  fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
}

// Nothing is read from the files: one that is ready ends later waits at once until its owner
// drains it.
bool WaitForWake(int ms) {
  const auto& fds = WakeFds();
  if (fds.empty()) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
  }
  std::vector<pollfd> p;
  for (int fd : fds) p.push_back(pollfd{fd, POLLIN, 0});
  // A fixed deadline keeps signals from stretching the wait: interrupted after 200 of 500 ms, the
  // next poll gets about 300.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    // Clamped at 0, because a negative timeout makes poll wait without end.
    const int r = poll(p.data(), p.size(), left > 0 ? static_cast<int>(left) : 0);
    if (r > 0) return true;
    // A signal interrupts the wait: its handler has written to a wake file.
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace host
