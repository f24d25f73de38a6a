#include "platform/windows/window_notices.h"

#include <utility>

namespace tb {
namespace {

WindowNoticeHook& Hook() {
  static WindowNoticeHook hook;
  return hook;
}

}  // namespace

WindowNoticeHook SetWindowNoticeHook(WindowNoticeHook hook) {
  return std::exchange(Hook(), std::move(hook));
}

void NoteWindow(WindowPtr w, WindowNotice notice, WindowNoticeData* data) {
  if (w && Hook()) {
    // A copy: the hook may replace itself while it runs.
    WindowNoticeHook hook = Hook();
    hook(w, notice, data);
  }
}

}  // namespace tb
