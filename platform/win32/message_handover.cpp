/*
 * Answers the window messages that window procedures hand on and reports them to an optional
 * recorder. Many operations only record and then return a fixed value or the answer of
 * DefWindowProcA. Others do more: they turn a menu command into a quit event or a handler call,
 * gather dropped paths into a batch, fill in window size limits or keep a desktop rectangle.
 * Recorder, handlers, batch and rectangle share one process-wide state without a lock, so calls
 * must not overlap on different threads.
 */
#include "platform/win32/message_handover.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/events/events.h"
#include "platform/quickdraw/geometry.h"
#include "platform/win32/system_info.h"
#include "platform/windows/window_manager.h"

namespace w32 {
namespace {

// batch collects the paths until EndOpenFileRequest delivers them. desktopSet is separate from
// desktop so that an all-zero rectangle given by a caller still counts as set.
struct HandOverState {
  HandOverRecorder recorder;
  FrameCommandHandler frameCommands;
  OpenFilesHandler openFiles;
  std::vector<std::string> batch;
  bool batchOpen = false;
  RECT desktop{};
  bool desktopSet = false;
};

HandOverState& H() {
  static HandOverState s;
  return s;
}

// Callers record before they act, so the recorder also sees calls that then do nothing, such as
// menu command 0 or a null path.
void Note(HandOverRole role, HWND hwnd = nullptr, UINT msg = 0, WPARAM wParam = 0,
          LPARAM lParam = 0, std::string text = {}) {
  if (H().recorder) H().recorder(HandOverCall{role, hwnd, msg, wParam, lParam, std::move(text)});
}

}  // namespace

HandOverRecorder SetHandOverRecorder(HandOverRecorder recorder) {
  return std::exchange(H().recorder, std::move(recorder));
}

LRESULT PointerHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kPointer, hwnd, msg, wParam, lParam);
  // The toolbox has the mouse from the host: the messages answer as the
  // default procedure does (hit tests, the arrow cursor).
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT ActivationHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kActivation, hwnd, msg, wParam, lParam);
  if (msg == WM_MOUSEACTIVATE) return MA_ACTIVATE;
  // The window manager has already activated the toolbox window.
  return 0;
}

LRESULT NonClientHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kNonClient, hwnd, msg, wParam, lParam);
  // Captions and frames are drawn by the window manager; WM_NCACTIVATE
  // answers TRUE so that the change goes ahead.
  return msg == WM_NCACTIVATE ? TRUE : 0;
}

LRESULT KeyboardHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kKeyboard, hwnd, msg, wParam, lParam);
  return 0;
}

void MenuCommandHandOver(WPARAM command) {
  Note(HandOverRole::kMenuCommand, nullptr, 0, command);
  // Only the low 16 bits count: 0x10005 is command 5, 0x10000 does nothing and 0x1FFFF quits. The
  // recorder has already received the full value.
  const WORD c = static_cast<WORD>(command);
  if (c == 0) return;
  if (c == 0xFFFF) {
    // Quitting: the application's quit request, taken by its event loop.
    tb::EventRecord ev{};
    ev.what = tb::kHighLevelEvent;
    ev.message = tb::kCoreEventClass;
    // The 32-bit event id travels in the two halves of the point: 0x12345678 would give v = 0x1234
    // and h = 0x5678. Code that joins them must take h as unsigned, or a sign extension would
    // spoil the upper half.
    ev.where.v = static_cast<std::int16_t>(tb::kAEQuitApplication >> 16);
    ev.where.h = static_cast<std::int16_t>(tb::kAEQuitApplication & 0xFFFF);
    tb::PostEventRecord(ev);
    return;
  }
  if (H().frameCommands) H().frameCommands(c);
}

FrameCommandHandler SetFrameCommandHandler(FrameCommandHandler handler) {
  return std::exchange(H().frameCommands, std::move(handler));
}

LRESULT ChildCommandHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kChildCommand, hwnd, msg, wParam, lParam);
  return 0;
}

LRESULT SystemCommandHandOver(bool frame, HWND hwnd, WPARAM command) {
  // The lParam slot carries the frame flag here, not a value from the message.
  Note(HandOverRole::kSystemCommand, hwnd, WM_SYSCOMMAND, command, frame ? 1 : 0);
  return 0;
}

void PrepareMenuPopup(HMENU menu) {
  Note(HandOverRole::kMenuPopup, nullptr, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu));
}

LRESULT MenuSelectHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kMenuSelect, hwnd, msg, wParam, lParam);
  return 0;
}

void IdleHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kIdle, hwnd, msg, wParam, lParam);
}

LRESULT FrameOwnerDrawHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kFrameOwnerDraw, hwnd, msg, wParam, lParam);
  return 0;
}

LRESULT ChildOwnerDrawHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kChildOwnerDraw, hwnd, msg, wParam, lParam);
  return 0;
}

LRESULT PaintHandOver(HWND hwnd) {
  Note(HandOverRole::kPaint, hwnd, WM_PAINT);
  // The update region becomes an update event of the toolbox on its own.
  return 0;
}

LRESULT BackgroundScrollHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Note(HandOverRole::kBackgroundScroll, hwnd, msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

namespace {

// The outer size of a window whose content is width × height.
POINT OuterSize(HWND hwnd, int width, int height) {
  // The insets stay zero when there is no toolbox window, and the outer size then equals the
  // content size. With insets of 4 left, 4 right, 24 top and 4 bottom, 200 × 100 becomes 208 ×
  // 128.
  tb::Rect in{0, 0, 0, 0};
  if (tb::WindowPtr w = ToolboxWindowOf(hwnd)) tb::GetWindowFrameInsets(w, &in);
  return POINT{width + in.left + in.right, height + in.top + in.bottom};
}

}  // namespace

void SizeLimitHandOver(HWND hwnd, MINMAXINFO* info, int left, int top, int right, int bottom) {
  Note(HandOverRole::kSizeLimits, hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(info),
       std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
           std::to_string(bottom));
  if (!info) return;
  const POINT minOuter = OuterSize(hwnd, left, top);
  const POINT maxOuter = OuterSize(hwnd, right, bottom);
  // The tests look at the content limits, not the outer ones: for a limit of 0 and side insets of
  // 8 in all, maxOuter.x is 8, which would squeeze the window to its frame.
  if (left > 0) info->ptMinTrackSize.x = minOuter.x;
  if (top > 0) info->ptMinTrackSize.y = minOuter.y;
  if (right > 0) info->ptMaxTrackSize.x = maxOuter.x;
  if (bottom > 0) info->ptMaxTrackSize.y = maxOuter.y;
}

LRESULT PlatformSizeLimits(HWND hwnd, MINMAXINFO* info) {
  Note(HandOverRole::kPlatformSizeLimits, hwnd, WM_GETMINMAXINFO, 0,
       reinterpret_cast<LPARAM>(info));
  tb::WindowPtr w = ToolboxWindowOf(hwnd);
  if (!w || !info) return 0;
  const POINT minOuter = OuterSize(hwnd, w->minWidth, w->minHeight);
  // Unlike in SizeLimitHandOver, the minimum is written even when it is 0, which leaves the
  // frame's own size as the limit. A maximum of 0 still keeps the value already there.
  info->ptMinTrackSize = minOuter;
  if (w->maxWidth > 0 || w->maxHeight > 0) {
    const POINT maxOuter = OuterSize(hwnd, w->maxWidth, w->maxHeight);
    if (w->maxWidth > 0) info->ptMaxTrackSize.x = maxOuter.x;
    if (w->maxHeight > 0) info->ptMaxTrackSize.y = maxOuter.y;
  }
  return 1;
}

void NoteColourChange() { Note(HandOverRole::kColourChange, nullptr, WM_SYSCOLORCHANGE); }

void NoteSettingChange(LPARAM lParam) {
  Note(HandOverRole::kSettingChange, nullptr, WM_SETTINGCHANGE, 0, lParam);
}

void NoteApplicationActivation(bool active) {
  Note(HandOverRole::kApplicationActivation, nullptr, WM_ACTIVATEAPP, active ? 1 : 0);
}

LRESULT QueryNewPalette(HWND hwnd) {
  Note(HandOverRole::kPalette, hwnd, WM_QUERYNEWPALETTE);
  return 0;  // 32-bit colour: no palette to realise
}

void PaletteChanged(HWND hwnd, WPARAM wParam) {
  Note(HandOverRole::kPalette, hwnd, WM_PALETTECHANGED, wParam);
}

void NoteClipboardChanged() { Note(HandOverRole::kClipboardChanged, nullptr, WM_DRAWCLIPBOARD); }

bool GeneralMessageHandler(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* cell) {
  Note(HandOverRole::kGeneral, hwnd, msg, wParam, lParam);
  if (cell) *cell = 0;
  return true;  // not taken: the default procedure answers
}

bool ToolboxWindowOfNative(HWND hwnd, tb::WindowPtr* out) {
  tb::WindowPtr w = ToolboxWindowOf(hwnd);
  if (out) *out = w;
  return w != nullptr;
}

void SetDesktopRegion(const RECT& r) {
  Note(HandOverRole::kDesktopRegion, nullptr, 0, 0, 0,
       std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom));
  H().desktop = r;
  H().desktopSet = true;
}

RECT DesktopRegion() {
  if (H().desktopSet) return H().desktop;
  RECT r{};
  GetDesktopRect(&r);
  return r;
}

void BeginOpenFileRequest() {
  Note(HandOverRole::kOpenFileBegin);
  // Delivers what an earlier batch still holds, so that its paths reach the handler as a request
  // of their own and do not mix with the new ones.
  EndOpenFileRequest();
  H().batchOpen = true;
}

void OpenFileRequest(const char* path) {
  Note(HandOverRole::kOpenFile, nullptr, 0, 0, 0, path ? path : "");
  if (!path || !*path) return;
  // batchOpen is not required: a path that comes without BeginOpenFileRequest is queued too, and
  // EndOpenFileRequest delivers it because the batch is not empty.
  H().batch.emplace_back(path);
}

void EndOpenFileRequest() {
  HandOverState& s = H();
  if (!s.batchOpen && s.batch.empty()) return;
  std::vector<std::string> paths;
  // The batch is emptied and closed before the handler runs, so a handler that begins or ends a
  // request itself does not get the same paths again.
  paths.swap(s.batch);
  s.batchOpen = false;
  if (paths.empty()) return;
  if (s.openFiles) {
    s.openFiles(paths);
  } else {
    for (const std::string& p : paths)
      std::fprintf(stderr, "orbidraft: a dropped file waits for no one: %s\n", p.c_str());
  }
}

OpenFilesHandler SetOpenFilesHandler(OpenFilesHandler handler) {
  return std::exchange(H().openFiles, std::move(handler));
}

BOOL WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  std::string text = helpFile ? helpFile : "";
  // data is read as a string only for HELP_KEY, since other commands may pass a plain number in
  // it. File "draw.hlp" with key "lines" is recorded as "draw.hlp|lines".
  if (command == HELP_KEY && data) text += std::string("|") + reinterpret_cast<const char*>(data);
  Note(HandOverRole::kHelp, hwnd, command, data, 0, std::move(text));
  return FALSE;
}

// Replaces the whole state at once: recorder, both handlers and desktop region go, and paths still
// in the batch are discarded without being delivered.
void ResetMessageHandOver() { H() = HandOverState{}; }

}  // namespace w32
