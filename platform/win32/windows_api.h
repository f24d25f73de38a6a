// The Windows window calls over our window manager. The host window is the
// frame; the "mdiclient" window is the frame's client area between the tool
// and hint bars; MDI children and pop-ups are toolbox windows of our window
// manager; other child windows are plain records with a rectangle. Window
// procedures are called directly by SendMessage; posted messages, dropped
// files, the close of the frame and hand-over requests from a second instance
// are delivered on each event fetch of the toolbox's event loop.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/win32_constants.h"
#include "platform/win32/win32_types.h"
#include "platform/windows/window_record.h"

namespace w32 {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

struct CLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
};

struct MDICREATESTRUCTA {
  LPCSTR szClass;
  LPCSTR szTitle;
  HANDLE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
  LPARAM lParam;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// The files of one drop.
struct DropObject;
using HDROP = DropObject*;

// The class of the MDI client window, built in.
inline constexpr const char* kMdiClientClass = "mdiclient";
// The tooltip control's class (registered by the common controls).
inline constexpr const char* kTooltipClass = "tooltips_class32";

ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL UpdateWindow(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefFrameProcA(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Rectangles: window rects in screen coordinates, client rects from 0,0.
BOOL GetWindowRect(HWND hwnd, RECT* r);
BOOL GetClientRect(HWND hwnd, RECT* r);
// x, y are in the parent's client coordinates (screen for top-level windows).
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR out, int size);
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);

// Finds a top-level window of the class (and title, when given): ours first,
// then the frame of another instance of this program run by the same user.
HWND FindWindowA(LPCSTR className, LPCSTR title);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND parent);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
BOOL ShowOwnedPopups(HWND owner, BOOL show);
// The MDI client's arrangements of its children (WM_MDITILE, WM_MDICASCADE,
// WM_MDIICONARRANGE): maximised children are restored first, minimised
// ones stay in their row. Only the whole client area and all children are
// arranged (rect null, no kid list); answers how many children were placed,
// 0 for a parent that is no MDI client.
WORD TileWindows(HWND parent, UINT how, const RECT* rect, UINT kidCount, const HWND* kids);
WORD CascadeWindows(HWND parent, UINT how, const RECT* rect, UINT kidCount, const HWND* kids);
UINT ArrangeIconicWindows(HWND parent);
// The state of an MDI client: 0 for a window that is no MDI client, 297
// while it holds no child, 1 otherwise.
int QueryMDIClient(HWND client);

// Dialog controls: a child found by its id (GWL_ID), and the check state of
// a button child (BM_SETCHECK, BM_GETCHECK sent to it).
HWND GetDlgItem(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL IsWindowEnabled(HWND hwnd);

void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFFFFFF the number of files; otherwise copies path `index`
// and answers its length. A path that does not fit in `size` is not cut
// (a cut path names another file): nothing is copied and the length needed
// (without the zero) is answered, as with a null buffer.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR out, UINT size);
void DragFinish(HDROP drop);
// A drop of the paths, in order, as the host makes one (and tests do);
// live until DragFinish.
HDROP CreateDrop(const std::vector<std::string>& paths);
bool DropIsLive(HDROP drop);

// The toolbox window of a window (null for plain child windows and the
// frame), and the window of a toolbox window.
tb::WindowPtr ToolboxWindowOf(HWND hwnd);
HWND NativeWindowOf(tb::WindowPtr w);

// Gives a toolbox window of the program a native window of the class (a
// registered one); with the MDI client as parent it is an MDI child. The
// native window goes when the toolbox window is disposed of (and
// DestroyWindow leaves the toolbox window to its owner). Once the program
// has handed its class names to the platform layer, every new document,
// floating and modal window gets one of the MDI child, plain and dialog
// classes by itself.
HWND AttachNativeWindow(tb::WindowPtr w, LPCSTR className, HWND parent);
// What this layer knows of a window being placed: the answer is non-zero
// when the window is maximised or minimised; *placing is set while this
// layer is itself moving or sizing a window (its messages then come from
// that call).
int QueryWindowPlacement(tb::WindowPtr w, bool* placing);

// The native window of a toolbox control (made on first use, a child of
// no window), and its end when the control goes.
HWND NativeControlWindow(const void* control);
void ForgetNativeControlWindow(const void* control);

// The scroll-bar state of a native window: range, page and position.
struct SCROLLINFO {
  UINT cbSize;  // 28
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28);
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr UINT SIF_RANGE = 1;
inline constexpr UINT SIF_PAGE = 2;
inline constexpr UINT SIF_POS = 4;
// Keeps the parts the mask names; answers the position (0 for a bad call).
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);

// Delivers posted messages, ends a batch of dropped files, tells windows
// with a pending update by WM_PAINT and serves waiting hand-over requests;
// runs on every event fetch, and tests call it directly.
void PumpWindowsMessages();
// Destroys every window and forgets the classes (for a new test).
void ResetWindowsApi();

}  // namespace w32
