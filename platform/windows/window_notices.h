// Notices of what happens to windows, for the Windows-call layer: it turns
// them into the messages its window procedures expect (activation, the
// modal move and size loop, moves and sizes, the size-limit query).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/windows/window_record.h"

namespace tb {

enum class WindowNotice : std::uint8_t {
  kCreated,   // a new window, before it is first shown
  kDisposed,  // a window about to be disposed of
  kActivated,
  kDeactivated,
  kEnterSizeMove,  // a drag or a resize with the mouse begins
  kExitSizeMove,   // and ends
  kMoved,          // the content moved
  kSized,          // the content changed size
  kSizeLimits,     // a resize asks for the limits (data: in and out)
};

// The content-size limits of a resize: minimum width and height (left,
// top), maximum width and height (right, bottom); 0 means the desktop's.
struct WindowNoticeData {
  Rect limits{0, 0, 0, 0};
};

using WindowNoticeHook = std::function<void(WindowPtr, WindowNotice, WindowNoticeData*)>;
// Installs the hook (null: none); answers the previous one.
WindowNoticeHook SetWindowNoticeHook(WindowNoticeHook hook);
// Tells the hook, when there is one.
void NoteWindow(WindowPtr w, WindowNotice notice, WindowNoticeData* data = nullptr);

}  // namespace tb
