// The platform layer's handling of the Windows messages that the program's
// window procedures pass on. Each operation is this layer's default handling
// of the messages of one role: the toolbox already turns host input into
// toolbox events, so most of them answer what the default window procedure
// answers; the menu-command hand-over turns the frame's commands into toolbox
// requests (0xFFFF: quit), and the open-file request turns dropped paths into
// an open request to the application.
//
// Every call can be observed through a recorder (tests install one to see
// which role got which message).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_constants.h"
#include "platform/win32/win32_types.h"
#include "platform/win32/windows_api.h"

namespace w32 {

// WinHelp commands.
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_HELPONHELP = 0x0004;
inline constexpr UINT HELP_KEY = 0x0101;

enum class HandOverRole : std::uint8_t {
  kPointer,
  kActivation,
  kNonClient,
  kKeyboard,
  kMenuCommand,
  kChildCommand,
  kSystemCommand,
  kMenuPopup,
  kMenuSelect,
  kIdle,
  kFrameOwnerDraw,
  kChildOwnerDraw,
  kPaint,
  kBackgroundScroll,
  kSizeLimits,
  kPlatformSizeLimits,
  kColourChange,
  kSettingChange,
  kApplicationActivation,
  kPalette,
  kClipboardChanged,
  kGeneral,
  kDesktopRegion,
  kOpenFileBegin,
  kOpenFile,
  kHelp,
};

// One call: the role, the window and message (when it has them) and the
// values it was given; `text` holds a path or a help key.
struct HandOverCall {
  HandOverRole role;
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::string text;
};
using HandOverRecorder = std::function<void(const HandOverCall&)>;
// Installs the recorder (null: none); answers the previous one.
HandOverRecorder SetHandOverRecorder(HandOverRecorder recorder);

// Mouse, cursor and hit-test messages, and the frame's WM_MOVE.
LRESULT PointerHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// WM_ACTIVATE, WM_MOUSEACTIVATE, WM_CHILDACTIVATE, WM_MDIACTIVATE.
LRESULT ActivationHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// WM_NCCALCSIZE, WM_NCPAINT, WM_NCACTIVATE.
LRESULT NonClientHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Key messages: the toolbox has its key events from the host already.
LRESULT KeyboardHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A frame command, or 0xFFFF for quitting: 0xFFFF posts the quit request
// to the application, 0 does nothing, and any other command goes to the
// frame-command handler when the program installed one.
void MenuCommandHandOver(WPARAM command);
using FrameCommandHandler = std::function<void(WORD command)>;
FrameCommandHandler SetFrameCommandHandler(FrameCommandHandler handler);
// WM_COMMAND of a child or plain window.
LRESULT ChildCommandHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Answers 0 when it did not take the command (the caller's default procedure
// runs then); the system commands are the default procedure's.
LRESULT SystemCommandHandOver(bool frame, HWND hwnd, WPARAM command);
void PrepareMenuPopup(HMENU menu);
LRESULT MenuSelectHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void IdleHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT FrameOwnerDrawHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ChildOwnerDrawHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Answers 0: the caller's default procedure runs as well.
LRESULT PaintHandOver(HWND hwnd);
LRESULT BackgroundScrollHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Fills MINMAXINFO with the given limits of the client size (minimum width,
// minimum height, maximum width, maximum height; 0 keeps the value there).
void SizeLimitHandOver(HWND hwnd, MINMAXINFO* info, int left, int top, int right, int bottom);
// Fills MINMAXINFO by the layer's own rule (the toolbox window's limits);
// answers 0 when it did not take the message.
LRESULT PlatformSizeLimits(HWND hwnd, MINMAXINFO* info);
void NoteColourChange();
void NoteSettingChange(LPARAM lParam);
void NoteApplicationActivation(bool active);
LRESULT QueryNewPalette(HWND hwnd);
void PaletteChanged(HWND hwnd, WPARAM wParam);
void NoteClipboardChanged();
// Answers false when it took the message (the result is in *cell); true
// sends the message on to the default procedure.
bool GeneralMessageHandler(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* cell);
// The toolbox window behind a native window; false when there is none.
bool ToolboxWindowOfNative(HWND hwnd, tb::WindowPtr* out);

// The layer's region of the whole desktop.
void SetDesktopRegion(const RECT& r);
RECT DesktopRegion();

// Dropped files: one batch, then one call per native path. At the end of
// the batch (the next event fetch, or EndOpenFileRequest) the paths go to
// the open-files handler in drop order.
void BeginOpenFileRequest();
void OpenFileRequest(const char* path);
void EndOpenFileRequest();
using OpenFilesHandler = std::function<void(const std::vector<std::string>& paths)>;
OpenFilesHandler SetOpenFilesHandler(OpenFilesHandler handler);

// There is no help viewer: the call is recorded and answers FALSE.
BOOL WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data);

// Back to the state before any call (tests).
void ResetMessageHandOver();

}  // namespace w32
