/*
 * Answers the native messages of the frame and of the document windows, mostly by passing each one
 * to a platform hand-over function or to the default procedure that fits the window. The frame has
 * its own procedure; plain windows and MDI children share one, told apart by a flag. Both work on
 * the same file-level state: the size/move and activation flags, the one-shot caption flag and the
 * margins from which the MDI client is laid out. Messages without a case go to the platform's
 * general handler first and to the default procedure only if that declines. Helpers below turn
 * dropped files, data from another start and menu selections into program requests.
 */
#include "shell/window_procedures.h"
#include "shell/startup_windows.h"

#include "platform/menus/menu_bar.h"
#include "shell/shortcuts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dialogs/modal_suppression.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/window.h"
#include "platform/menus/native_menus.h"
#include "platform/scrap/clipboard.h"
#include "platform/win32/message_handover.h"
#include "platform/win32/platform_layer.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win32_constants.h"
#include "platform/windows/window_manager.h"
#include "shell/application.h"
#include "shell/frame_placement.h"
#include "shell/single_instance.h"
#include "shell/window_utilities.h"

w32::HWND gFrameWindow = nullptr;
std::string gHelpPath;
w32::HWND gNextClipboardViewer = nullptr;
std::uint32_t gPortFlags = 0;

// Set by both window procedures between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE; while it is nonzero
// a document window draws its pending update inside WM_PAINT.
std::int32_t gInSizeMove = 0;
std::int32_t gApplicationActive = 0;
// A one-shot flag: a click on a floating window sets it, and the frame's next WM_NCACTIVATE uses
// it up.
std::uint8_t gKeepFrameCaption = 0;
// Counts the immediate draws in progress, so that a WM_PAINT arriving during one does not start
// another merely because a modal dialog is up.
std::int16_t gPaintingDepth = 0;
std::int16_t gMDIClientTopMargin = 0;
std::int16_t gMDIClientBottomMargin = 0;

namespace {

using w32::HWND;
using w32::LPARAM;
using w32::LRESULT;
using w32::UINT;
using w32::WPARAM;

// The menu id is in the high 16 bits and the item number in the low 16.
std::int32_t gLastMenuSelectHint = 0;

// The frame's default procedure: the MDI frame's when it holds an MDI client.
LRESULT FrameDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (gPortFlags & kPortFlagMdi)
    return w32::DefFrameProcA(hwnd, gClientWindow, msg, wParam, lParam);
  return w32::DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT ChildDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool mdiChild) {
  return mdiChild ? w32::DefMDIChildProcA(hwnd, msg, wParam, lParam)
                  : w32::DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::uint16_t LowWord(LPARAM v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
std::uint16_t HighWord(LPARAM v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }

// The help keys of the Help commands 130 to 134.
constexpr const char* kHelpKeys[] = {"command", "glossary", "keyboard", "procedures", "windows"};
constexpr WPARAM kShowTooltipsCommand = 29999;

LRESULT FrameCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const auto command = static_cast<std::uint16_t>(wParam & 0xFFFF);
  // Ids from 0xF000 up are system commands, which the default procedure carries out. This test has
  // to come first, since 0xF060, for example, would also pass the next one.
  if ((command & 0xF000) == 0xF000) return FrameDefault(hwnd, w32::WM_COMMAND, wParam, lParam);
  // Takes 0x0100 to 0xEFFF; the switch below therefore sees only 0 to 255.
  if (command & 0xFF00) {
    // Accelerator and platform menu commands become toolbox menu choices.
    w32::MenuCommandHandOver(wParam);
    return 0;
  }
  switch (command) {
    case 128:  // "&About Orbidraft..."
      w32::MenuCommandHandOver(0);
      return FrameDefault(hwnd, w32::WM_COMMAND, wParam, lParam);
    case 129:  // "Show Tooltips"
      if (gApplicationObject) {
        fw::RunGuarded([] {
          gApplicationObject->DispatchMenuCommand(
              static_cast<fw::CommandNumber>(kShowTooltipsCommand));
        });
      }
      return 0;
    case 130:
    case 131:
    case 132:
    case 133:
    case 134:
      // The case labels are what bounds the index: 130 gives "command" and 134 gives "windows". A
      // further label here needs a further key in kHelpKeys.
      w32::WinHelpA(hwnd, gHelpPath.c_str(), w32::HELP_KEY,
                    reinterpret_cast<w32::ULONG_PTR>(kHelpKeys[command - 130]));
      return 0;
    case 136:
      w32::WinHelpA(hwnd, gHelpPath.c_str(), w32::HELP_HELPONHELP, 0);
      return 0;
    default:  // below 128, 135 and the rest of 137 to 255
      return FrameDefault(hwnd, w32::WM_COMMAND, wParam, lParam);
  }
}

LRESULT MenuSelect(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::int16_t menuId = 0, item = 0;
  if (MenuItemOfSelection(reinterpret_cast<w32::HMENU>(lParam),
                          static_cast<std::int16_t>(wParam & 0xFFFF), &menuId, &item)) {
    // The hint is shown only for a selection that could be resolved, but the message is handed
    // over in either case.
    MenuSelectHint(menuId, item);
  }
  return w32::MenuSelectHandOver(hwnd, msg, wParam, lParam);
}

LRESULT General(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                LRESULT (*fallback)(HWND, UINT, WPARAM, LPARAM, bool), bool mdiChild) {
  LRESULT cell = 0;
  // A zero result means the handler dealt with the message and left the answer in the cell;
  // otherwise the fallback supplies the answer.
  if (!w32::GeneralMessageHandler(hwnd, msg, wParam, lParam, &cell)) return cell;
  return fallback(hwnd, msg, wParam, lParam, mdiChild);
}

// The unused flag is there so that this function and ChildDefault fit the same fallback parameter
// of General.
LRESULT FrameFallback(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool) {
  return FrameDefault(hwnd, msg, wParam, lParam);
}

// The frame moved: every program window takes its place again.
void ReapplyProgramWindowPositions() {
  if (!gApplicationObject) return;
  fw::TList& windows = gApplicationObject->GetWindowList();
  // The list counts from 1, so the last index is the size itself.
  for (fw::ArrayIndex i = 1; i <= windows.GetSize(); ++i) {
    // Entries that are not framework windows, or have no window manager window, are passed over.
    auto* window = dynamic_cast<fw::TWindow*>(windows.At(i));
    tb::WindowPtr w = window ? window->GetWMgrWindow() : nullptr;
    if (!w) continue;
    const tb::Rect c = tb::GetWindowContentRect(w);
    window->ApplyFrameRect(fw::VRect{c.top, c.left, c.bottom, c.right});
  }
}

bool IsFloatingPlainWindow(HWND hwnd, bool mdiChild) {
  return !mdiChild && IsFloatingWindowVisible(hwnd);
}

}  // namespace

LRESULT FrameWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // This step does not answer the message: it goes on through the switch and reaches General.
  if (msg == w32::WM_ENTERSIZEMOVE || msg == w32::WM_EXITSIZEMOVE) {
    const bool entering = msg == w32::WM_ENTERSIZEMOVE;
    gInSizeMove = entering ? 1 : 0;
    // While the window is moved or sized by hand the event loop does not run:
    // the window redraws what changes at once (its bars and corners follow
    // the frame as it goes) and stops when the size/move loop ends.
    if (IsDocumentWindow(hwnd)) ProgramWindowOfNative(hwnd)->SetImmediateRedraw(entering);
  }
  // The null test keeps a null handle from passing for the frame while gFrameWindow is itself
  // null.
  const bool isFrame = hwnd != nullptr && hwnd == gFrameWindow;
  switch (msg) {
    case w32::WM_CREATE:
      w32::DragAcceptFiles(hwnd, w32::TRUE);
      return 0;
    case w32::WM_DESTROY:
      w32::DragAcceptFiles(hwnd, w32::FALSE);
      if (isFrame) {
        w32::WinHelpA(hwnd, gHelpPath.c_str(), w32::HELP_QUIT, 0);
        SaveFramePlacement(hwnd, gProfilePath.c_str());
        // Out of the clipboard-viewer chain, the platform layer shut down.
        if (gNextClipboardViewer || w32::GetClipboardViewer() == hwnd)
          w32::ChangeClipboardChain(hwnd, gNextClipboardViewer);
        gNextClipboardViewer = nullptr;
        w32::ShutDownPlatformLayer();
        // The handles are cleared last, after the help, placement and clipboard calls have used
        // them. From here on LayoutMDIClient returns at once and ChildrenAcceptEndSession finds no
        // child to ask.
        gFrameWindow = nullptr;
        gClientWindow = nullptr;
      }
      return 0;
    case w32::WM_MOVE:
      w32::PointerHandOver(hwnd, msg, wParam, lParam);
      ReapplyProgramWindowPositions();
      return FrameDefault(hwnd, msg, wParam, lParam);
    case w32::WM_SIZE:
      if (!isFrame) return FrameDefault(hwnd, msg, wParam, lParam);
      LayoutMDIClient();
      // A minimised frame reports no useful client size, so the desktop region keeps its previous
      // one.
      if (wParam != w32::SIZE_MINIMIZED) {
        w32::SetDesktopRegion(w32::RECT{0, 0, LowWord(lParam), HighWord(lParam)});
      }
      // The value -1 keeps the margin as it is and only lays the client out again.
      SetMDIClientBottomMargin(-1);
      // The docked bars follow the frame's new edges.
      DockStartupBars();
      // The default procedure is left out on purpose: DefFrameProcA answers WM_SIZE by stretching
      // the MDI client over the whole client area, which would undo the margins.
      return 0;
    case w32::WM_ACTIVATE:
      return w32::ActivationHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_CLOSE:
      if (!ChildrenAcceptEndSession()) return 0;
      if (isFrame) {
        // The default answer to WM_CLOSE would destroy the window at once. The frame passes the
        // wish on as menu command 0xFFFF instead and stays open for now.
        w32::MenuCommandHandOver(0xFFFF);
        return 0;
      }
      return FrameDefault(hwnd, msg, wParam, lParam);
    case w32::WM_QUERYENDSESSION:
      return AppQuitRequest() ? 1 : 0;
    case w32::WM_SYSCOLORCHANGE:
      w32::NoteColourChange();
      return 0;
    case w32::WM_SETTINGCHANGE:
      w32::NoteSettingChange(lParam);
      return 0;
    case w32::WM_ACTIVATEAPP:
      w32::NoteApplicationActivation(wParam != 0);
      gApplicationActive = wParam != 0 ? 1 : 0;
      return 0;
    case w32::WM_SETCURSOR:
      // The high word is the mouse message behind the cursor query. Its lowest bit is set for
      // WM_LBUTTONDOWN (0x0201) and clear for WM_MOUSEMOVE (0x0200), so merely moving the pointer
      // does not beep.
      if (ModalSuppressionActive() && (HighWord(lParam) & 1)) {
        if (gApplicationActive)
          w32::MessageBeep(0);
        else
          w32::PostMessageA(gFrameWindow, w32::WM_ACTIVATEAPP, 1, 0);
        // A nonzero answer ends the processing of the cursor message.
        return 1;
      }
      return w32::PointerHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_MOUSEACTIVATE:
      if (IsModalWindowFrontmost() && w32::GetForegroundWindow() != gFrameWindow) {
        w32::MessageBeep(0);
        // This answer neither activates the window nor lets the click through.
        return w32::MA_NOACTIVATEANDEAT;
      }
      return w32::ActivationHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_DRAWITEM:
    case w32::WM_MEASUREITEM:
      return w32::FrameOwnerDrawHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_COPYDATA:
      return HandleCopyDataMessage(reinterpret_cast<const w32::COPYDATASTRUCT*>(lParam));
    case w32::WM_NCCALCSIZE:
    case w32::WM_NCPAINT:
      return w32::NonClientHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_NCACTIVATE:
      if (gKeepFrameCaption) {
        // A floating window took the click: the frame's caption stays active once.
        gKeepFrameCaption = 0;
        if (wParam == 0) wParam = 1;
      }
      return w32::NonClientHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_NCHITTEST:
    case w32::WM_NCLBUTTONDOWN:
    case w32::WM_NCLBUTTONUP:
    case w32::WM_MOUSEMOVE:
    case w32::WM_LBUTTONDOWN:
    case w32::WM_LBUTTONUP:
    case w32::WM_RBUTTONDOWN:
    case w32::WM_RBUTTONUP:
      return w32::PointerHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_KEYDOWN:
    case w32::WM_KEYUP:
    case w32::WM_CHAR:
    case w32::WM_DEADCHAR:
      w32::KeyboardHandOver(hwnd, msg, wParam, lParam);
      return 0;
    case w32::WM_COMMAND:
      return FrameCommand(hwnd, wParam, lParam);
    case w32::WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam itself, so they are masked off for the
      // comparison: 0xF008 is handed over as 0xF000. The default procedure below still gets the
      // full value, since for sizing those bits name the edge.
      if (w32::SystemCommandHandOver(true, hwnd, wParam & 0xFFF0) != 0) return 0;
      return FrameDefault(hwnd, msg, wParam, lParam);
    case w32::WM_INITMENU:
      return 1;
    case w32::WM_INITMENUPOPUP:
      w32::PrepareMenuPopup(reinterpret_cast<w32::HMENU>(wParam));
      return 1;
    case w32::WM_MENUSELECT:
      return MenuSelect(hwnd, msg, wParam, lParam);
    case w32::WM_ENTERIDLE:
      w32::IdleHandOver(hwnd, msg, wParam, lParam);
      return 0;
    case w32::WM_DROPFILES:
      OpenDroppedFiles(hwnd, reinterpret_cast<w32::HDROP>(wParam));
      return 0;
    case w32::WM_DRAWCLIPBOARD:
      // Each viewer has to pass this message along, or those further down the chain would not hear
      // of the change.
      if (gNextClipboardViewer) w32::SendMessageA(gNextClipboardViewer, msg, wParam, lParam);
      w32::NoteClipboardChanged();
      return 0;
    case w32::WM_QUERYNEWPALETTE:
      return w32::QueryNewPalette(hwnd);
    case w32::WM_PALETTECHANGED:
      w32::PaletteChanged(hwnd, wParam);
      return 0;
    case w32::WM_USER + 1:
    // Both private messages end here and do not reach General.
    case w32::WM_USER + 2:
      return 0;
    default:
      return General(hwnd, msg, wParam, lParam, FrameFallback, false);
  }
}

namespace {

// The maximise query of a drawing window: the maximised rectangle (its
// position is taken from the desktop's client area) keeps clear of the tool
// bar and the hint bar, and a drag to a new size grows no taller than it.
void KeepMaximumClearOfBars(HWND hwnd, w32::MINMAXINFO* info) {
  const tb::Rect desk = tb::GetDesktopClientRect();
  // Rectangle coordinates are 16 bits wide; clamping keeps a large maximum from wrapping round to
  // a negative edge.
  auto c16 = [](long v) { return static_cast<std::int16_t>(std::clamp<long>(v, -32768, 32767)); };
  // The desktop origin is added here and taken off again when the result is written back. With
  // desk.top at 40 and a position of -4 the top is 36; if the check moves it to 70, the new
  // position is 30.
  tb::Rect rect{c16(desk.top + info->ptMaxPosition.y), c16(desk.left + info->ptMaxPosition.x),
                c16(desk.top + info->ptMaxPosition.y + info->ptMaxSize.y),
                c16(desk.left + info->ptMaxPosition.x + info->ptMaxSize.x)};
  if (!WindowKeepsClearOfBars(hwnd, &rect)) return;
  // At least one pixel, even if the bars leave no room. Only vertical values are written back; the
  // width and the horizontal position stay as they were.
  const long height = std::max<long>(rect.bottom - rect.top, 1);
  info->ptMaxPosition.y = rect.top - desk.top;
  info->ptMaxSize.y = height;
  // A track limit of zero or less counts as not set, and a limit already smaller than the height
  // is kept.
  if (info->ptMaxTrackSize.y <= 0 || info->ptMaxTrackSize.y > height)
    info->ptMaxTrackSize.y = height;
}

}  // namespace

LRESULT DocumentWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool mdiChild) {
  if (msg == w32::WM_ENTERSIZEMOVE || msg == w32::WM_EXITSIZEMOVE) {
    const bool entering = msg == w32::WM_ENTERSIZEMOVE;
    gInSizeMove = entering ? 1 : 0;
    // While the window is moved or sized by hand the event loop does not run:
    // the window redraws what changes at once (its bars and corners follow
    // the frame as it goes) and stops when the size/move loop ends.
    if (IsDocumentWindow(hwnd)) ProgramWindowOfNative(hwnd)->SetImmediateRedraw(entering);
  }
  auto fallback = [&] { return ChildDefault(hwnd, msg, wParam, lParam, mdiChild); };
  switch (msg) {
    case w32::WM_CREATE:
      w32::DragAcceptFiles(hwnd, w32::TRUE);
      return fallback();
    case w32::WM_DESTROY:
      w32::DragAcceptFiles(hwnd, w32::FALSE);
      return fallback();
    case w32::WM_MOVE:
    case w32::WM_SIZE:
      // Only MDI children and visible floating windows report their native rectangle back to the
      // toolbox window; a handle without a toolbox window is skipped.
      if (mdiChild || IsFloatingWindowVisible(hwnd)) {
        w32::RECT r{};
        w32::GetWindowRect(hwnd, &r);
        tb::WindowPtr w = nullptr;
        if (w32::ToolboxWindowOfNative(hwnd, &w)) {
          auto c = [](long v) { return static_cast<std::int16_t>(v); };
          ResizeWindowOfHandle(w, tb::Rect{c(r.top), c(r.left), c(r.bottom), c(r.right)});
        }
      }
      return fallback();
    case w32::WM_ACTIVATE:
    case w32::WM_CHILDACTIVATE:
    case w32::WM_MDIACTIVATE:
      return w32::ActivationHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_PAINT: {
      const LRESULT painted = w32::PaintHandOver(hwnd);
      tb::WindowPtr w = nullptr;
      // The depth test belongs to the modal case alone: during a size/move loop the window is
      // drawn whatever the depth.
      if (((ModalSuppressionActive() && gPaintingDepth == 0) || gInSizeMove) &&
          w32::ToolboxWindowOfNative(hwnd, &w)) {
        // The event loop is not running now: the window is drawn at once.
        ++gPaintingDepth;
        DrawPendingUpdateNow(w);
        --gPaintingDepth;
      }
      // On a zero result the default procedure still has to run, because it validates the update
      // region; left invalid, the region would bring WM_PAINT again and again.
      return painted == 0 ? fallback() : 0;
    }
    case w32::WM_QUERYENDSESSION: {
      tb::WindowPtr w = nullptr;
      w32::ToolboxWindowOfNative(hwnd, &w);
      // Document windows agree without asking, so they do not hold up ChildrenAcceptEndSession.
      return 1;
    }
    case w32::WM_ERASEBKGND:
    case w32::WM_HSCROLL:
    case w32::WM_VSCROLL:
      return w32::BackgroundScrollHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_SETCURSOR:
      // The same low-bit test as in the frame, but here a window that is already in the foreground
      // is left alone.
      if (IsModalWindowFrontmost() && (HighWord(lParam) & 1) &&
          w32::GetForegroundWindow() != hwnd) {
        w32::MessageBeep(0);
        return 1;
      }
      return w32::PointerHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_NCHITTEST:
    case w32::WM_NCLBUTTONUP:
    case w32::WM_MOUSEMOVE:
    case w32::WM_LBUTTONDOWN:
    case w32::WM_LBUTTONUP:
    case w32::WM_RBUTTONDOWN:
    case w32::WM_RBUTTONUP:
      return w32::PointerHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_NCLBUTTONDOWN:
      if (StartFloatingWindowSizing(hwnd, msg, static_cast<LRESULT>(wParam), lParam, mdiChild))
        return 0;
      return w32::PointerHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_MOUSEACTIVATE: {
      if (ModalSuppressionActive()) {
        w32::MessageBeep(0);
        return w32::MA_NOACTIVATEANDEAT;
      }
      // Set before the hand-over, so that it is already in place if the activation makes the frame
      // redraw its caption.
      if (IsFloatingPlainWindow(hwnd, mdiChild)) gKeepFrameCaption = 1;
      const LRESULT r = w32::ActivationHandOver(hwnd, msg, wParam, lParam);
      tb::WindowPtr w = nullptr;
      // The low word of lParam is the hit test and the high word the mouse message. The toolbox
      // window is therefore activated only for a left press in the client area, and only if the
      // hand-over allowed activation.
      if (r == w32::MA_ACTIVATE && LowWord(lParam) == w32::HTCLIENT &&
          HighWord(lParam) == w32::WM_LBUTTONDOWN && w32::ToolboxWindowOfNative(hwnd, &w)) {
        ActivateWindowOfHandle(w);
      }
      return r;
    }
    case w32::WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<w32::MINMAXINFO*>(lParam);
      tb::Rect limits{0, 0, 0, 0};
      // A floating window's own limits come before the platform's, and the default procedure still
      // runs after them.
      if (IsFloatingWindowVisible(hwnd) && FloatingWindowSizeLimits(hwnd, &limits)) {
        w32::SizeLimitHandOver(hwnd, info, limits.left, limits.top, limits.right, limits.bottom);
        return fallback();
      }
      if (w32::PlatformSizeLimits(hwnd, info) == 0) return fallback();
      // Runs after the platform has filled in the limits, since it corrects those values. The
      // default procedure is not called afterwards, so it cannot overwrite the result.
      if (info && IsDocumentWindow(hwnd)) KeepMaximumClearOfBars(hwnd, info);
      return 0;
    }
    case w32::WM_DRAWITEM:
    case w32::WM_MEASUREITEM:
      return w32::ChildOwnerDrawHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_NCACTIVATE:
      if (wParam == 0 && IsFloatingPlainWindow(hwnd, mdiChild)) {
        // A floating window keeps its caption active.
        return w32::NonClientHandOver(hwnd, msg, 1, lParam);
      }
      // An MDI child that becomes active while minimised is brought forward in the toolbox's
      // window order too.
      if (mdiChild && wParam != 0 && w32::IsIconic(hwnd)) {
        tb::WindowPtr w = nullptr;
        if (w32::ToolboxWindowOfNative(hwnd, &w)) RaiseWindowOfHandle(w);
      }
      return w32::NonClientHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_NCCALCSIZE:
    case w32::WM_NCPAINT:
      return w32::NonClientHandOver(hwnd, msg, wParam, lParam);
    case w32::WM_KEYDOWN:
    case w32::WM_KEYUP:
    case w32::WM_CHAR:
    case w32::WM_DEADCHAR:
    case w32::WM_SYSKEYDOWN:
    case w32::WM_SYSKEYUP:
      w32::KeyboardHandOver(hwnd, msg, wParam, lParam);
      return 0;
    case w32::WM_COMMAND:
      w32::ChildCommandHandOver(hwnd, msg, wParam, lParam);
      return fallback();
    case w32::WM_SYSCOMMAND:
      if (w32::SystemCommandHandOver(false, hwnd, wParam & 0xFFF0) != 0) return 0;
      return fallback();
    case w32::WM_MENUSELECT:
      return MenuSelect(hwnd, msg, wParam, lParam);
    case w32::WM_DROPFILES:
      OpenDroppedFiles(hwnd, reinterpret_cast<w32::HDROP>(wParam));
      return 0;
    case w32::WM_NCCREATE:
      // Goes past General straight to the default procedure, whose nonzero answer lets the
      // creation continue; zero would end it.
      return fallback();
    default:
      return General(hwnd, msg, wParam, lParam, ChildDefault, mdiChild);
  }
}

LRESULT PlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DocumentWindowProc(hwnd, msg, wParam, lParam, false);
}

LRESULT MDIChildWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DocumentWindowProc(hwnd, msg, wParam, lParam, true);
}

// Asks the MDI children from the top of the window order down and stops at the first refusal, so
// those behind it are not asked. Without a client window there is nobody to object.
bool ChildrenAcceptEndSession() {
  if (!gClientWindow) return true;
  for (HWND child = w32::GetWindow(gClientWindow, w32::GW_CHILD); child;
       child = w32::GetWindow(child, w32::GW_HWNDNEXT)) {
    if (w32::GetWindow(child, w32::GW_OWNER)) continue;  // an icon title
    if (w32::SendMessageA(child, w32::WM_QUERYENDSESSION, 0, 0) == 0) return false;
  }
  return true;
}

std::int32_t HandleCopyDataMessage(const w32::COPYDATASTRUCT* cds) {
  if (!cds) return 0;
  const auto code = static_cast<std::int32_t>(static_cast<std::intptr_t>(cds->dwData));
  // The ping carries no text, so it is answered before the data is looked at.
  if (code == kHandOverPingCode) return AppReadyFlag ? 1 : 0;
  if (code != kHandOverOpenCode && code != kHandOverPrintCode) return 0;
  // The data must be a text ended within its stated length: nothing past
  // cbData is read.
  const auto* text = static_cast<const char*>(cds->lpData);
  if (!text || cds->cbData == 0) return 0;
  const void* end = std::memchr(text, '\0', cds->cbData);
  if (!end) return 0;
  // Copied because the sender's data is valid only while this message is being handled. Bytes
  // after the first terminator are ignored: "a.b", a null and two more bytes give "a.b".
  const std::string path(text, static_cast<const char*>(end));
  // Answered at once, so that the other start can end; the request is
  // carried out from the event loop (after any modal dialog, and after a
  // request kept from this instance's own command line).
  QueueHandOver(InstanceHandOver{static_cast<std::int16_t>(code), path});
  std::fprintf(stderr, "Orbidraft: %s handed over by another start: %s\n",
               code == kHandOverPrintCode ? "print" : "open", path.c_str());
  return 1;
}

void OpenDroppedFiles(HWND, w32::HDROP drop) {
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const auto count = static_cast<std::int16_t>(w32::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0));
  if (count <= 0) return;
  w32::BeginOpenFileRequest();
  std::vector<char> path;
  for (std::int16_t i = 0; i < count; ++i) {
    // A buffer of the length the drop reports: a long path is passed whole.
    const w32::UINT length = w32::DragQueryFileA(drop, static_cast<w32::UINT>(i), nullptr, 0);
    // The reported length leaves out the terminator, so a path of 12 characters gets a buffer of
    // 13 bytes.
    path.assign(static_cast<std::size_t>(length) + 1, '\0');
    const w32::UINT copied =
        w32::DragQueryFileA(drop, static_cast<w32::UINT>(i), path.data(), length + 1);
    // The smaller of the two lengths keeps the terminator inside the buffer whatever the copy
    // reports.
    path[std::min<std::size_t>(copied, length)] = '\0';
    w32::OpenFileRequest(path.data());
  }
  // Releases the memory behind the drop, so it must follow the last query, and the caller cannot
  // use the handle again.
  w32::DragFinish(drop);
}

// Turns a native menu selection into a toolbox menu id and an item number counted from 1. Both
// outputs are zeroed first, and the result is true only if an item was found; on false the menu id
// may still be set.
bool MenuItemOfSelection(w32::HMENU menu, std::int16_t item, std::int16_t* menuId,
                         std::int16_t* itemNumber) {
  *menuId = 0;
  *itemNumber = 0;
  if (!menu) return false;
  if (w32::IsPopupMenuTracking()) {
    // The entries of the program's native pop-ups carry the toolbox menu id
    // and item number.
    w32::MENUITEMINFOA info{};
    // The call fails unless the structure states its own size.
    info.cbSize = sizeof info;
    info.fMask = w32::MIIM_DATA;
    // The item is looked up by command id. The cast through 16 unsigned bits stops sign extension:
    // 0xF060 would otherwise be searched as 0xFFFFF060. Item data of 0x00850003 then stands for
    // menu 133, item 3.
    if (w32::GetMenuItemInfoA(menu, static_cast<w32::UINT>(static_cast<std::uint16_t>(item)),
                              w32::FALSE, &info) &&
        info.dwItemData != 0) {
      *menuId = static_cast<std::int16_t>((info.dwItemData >> 16) & 0xFFFF);
      *itemNumber = static_cast<std::int16_t>(info.dwItemData & 0xFFFF);
    }
  } else {
    const auto n = static_cast<std::int16_t>(w32::GetMenuItemCount(menu));
    if (n > 0) {
      *menuId = w32::GetMenuToolboxID(menu);
      // WM_MENUSELECT gives a position for an entry that opens a submenu and a command id for
      // others. The position is tried first, so 2 with a submenu behind it becomes item 3.
      if (item >= 0 && item < n && w32::GetSubMenu(menu, item)) {
        *itemNumber = static_cast<std::int16_t>(item + 1);
      } else {
        for (std::int16_t position = 0; position < n; ++position) {
          // An entry with a submenu reports an id of 0xFFFFFFFF, which no 16-bit value can match.
          if (w32::GetMenuItemID(menu, position) ==
              static_cast<w32::UINT>(static_cast<std::uint16_t>(item))) {
            *itemNumber = static_cast<std::int16_t>(position + 1);
            break;
          }
        }
      }
    }
  }
  return *itemNumber > 0;
}

bool StartFloatingWindowSizing(HWND hwnd, UINT, LRESULT hitTest, LPARAM lParam, bool mdiChild) {
  if (mdiChild || !IsFloatingWindowVisible(hwnd)) return false;
  if (hitTest < w32::HTLEFT || hitTest > w32::HTBOTTOMRIGHT) return false;
  // The edge is added to SC_SIZE as 1 to 8: HTLEFT (10) gives 0xF001 and HTBOTTOMRIGHT (17) gives
  // 0xF008.
  const WPARAM command = w32::SC_SIZE + static_cast<WPARAM>(hitTest - w32::HTLEFT + 1);
  // Posted rather than sent, so that the sizing loop starts after this button message has been
  // answered.
  w32::PostMessageA(hwnd, w32::WM_SYSCOMMAND, command, lParam);
  return true;
}

void LayoutMDIClient() {
  // The margins may be set before the windows exist; they are kept and applied at the next layout.
  if (!gFrameWindow || !gClientWindow) return;
  w32::RECT w{}, c{};
  w32::GetWindowRect(gFrameWindow, &w);
  w32::GetClientRect(gFrameWindow, &c);
  // The frame's borders and caption are the difference between window and client size. A window of
  // 808 by 627 with a client area of 800 by 600 and margins of 30 and 20 gives an MDI client of
  // 800 by 550 at y 30.
  const int ncWidth = (w.right - w.left) - (c.right - c.left);
  const int ncHeight = (w.bottom - w.top) - (c.bottom - c.top);
  const auto y = gMDIClientTopMargin;
  const auto width = static_cast<std::int16_t>((w.right - w.left) - ncWidth);
  const auto height = static_cast<std::int16_t>((w.bottom - w.top) - gMDIClientTopMargin -
                                                gMDIClientBottomMargin - ncHeight);
  // SWP_NOMOVE means this call sets only the size; the position takes effect in the MoveWindow
  // call.
  w32::SetWindowPos(gClientWindow, nullptr, 0, y, width, height,
                    w32::SWP_NOMOVE | w32::SWP_NOZORDER | w32::SWP_NOACTIVATE);
  w32::MoveWindow(gClientWindow, 0, y, width, height, w32::TRUE);
}

void SetMDIClientTopMargin(std::int16_t pixels) {
  if (pixels != -1) gMDIClientTopMargin = pixels;
  LayoutMDIClient();
}

void SetMDIClientBottomMargin(std::int16_t pixels) {
  if (pixels != -1) gMDIClientBottomMargin = pixels;
  LayoutMDIClient();
}

void* PlatformHookIdentity(void* value, void*) { return value; }
void PlatformHookNoOp(void*) {}

void MenuSelectHint(std::int16_t menuId, std::int16_t item) {
  gLastMenuSelectHint =
      (static_cast<std::int32_t>(menuId) << 16) | static_cast<std::uint16_t>(item);
  // The selection is remembered even if no such menu exists; only the visible hint depends on it.
  if (tb::MenuHandle menu = tb::GetMenuHandle(menuId)) ShowMenuItemHint(menu, item);
}

std::int32_t LastMenuSelectHint() { return gLastMenuSelectHint; }

// Clears the flags, margins and last hint only. The window handles, the help path, the clipboard
// successor and the port flags keep their values.
void ResetWindowProcedureState() {
  gInSizeMove = 0;
  gApplicationActive = 0;
  gKeepFrameCaption = 0;
  gPaintingDepth = 0;
  gMDIClientTopMargin = 0;
  gMDIClientBottomMargin = 0;
  gLastMenuSelectHint = 0;
}
