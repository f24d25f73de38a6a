#include "platform/host/host.h"

#include <algorithm>

#include "platform/failures/failures.h"

namespace host {

void FrameBuffer::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
}

std::uint32_t FrameBuffer::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Row(y)[x];
}

void FrameBuffer::Fill(std::uint32_t xrgb) { std::fill(pixels_.begin(), pixels_.end(), xrgb); }

bool Host::PopInput(InputEvent& out) {
  if (queue_.empty()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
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
  Slot() = std::move(h);
  return *Slot();
}

void Uninstall() { Slot().reset(); }

}  // namespace host
