// The window procedures of the program's four window classes: the frame,
// plain windows (floating palettes), dialog windows and MDI children (the
// drawing windows). They handle help commands, dropped files, a second
// start's hand-over, closing and the end of the session, the MDI client's
// place in the frame, the clipboard-viewer chain, floating windows and
// painting during modal loops; everything else goes to the platform layer's
// hand-over for its role.
#pragma once

#include <cstdint>
#include <string>

#include "core/app_globals.h"  // gClientWindow, the MDI client
#include "platform/win32/win32_types.h"
#include "platform/win32/windows_api.h"

// State made at start by the entry code.
extern w32::HWND gFrameWindow;    // cleared when the frame is destroyed
extern std::string gHelpPath;     // "Orbidraft.HLP" beside the program
extern std::string gProfilePath;  // the profile file the frame placement is saved to
extern w32::HWND gNextClipboardViewer;
extern std::uint32_t gPortFlags;  // bit 1: the frame holds an MDI client
inline constexpr std::uint32_t kPortFlagMdi = 0x1;

// State of the procedures (all 0 at start).
extern std::int32_t gInSizeMove;         // 1 from WM_ENTERSIZEMOVE to WM_EXITSIZEMOVE
extern std::int32_t gApplicationActive;  // the last WM_ACTIVATEAPP state
extern std::uint8_t gKeepFrameCaption;   // a floating window was clicked active
extern std::int16_t gPaintingDepth;      // immediate window updates in progress
extern std::int16_t gMDIClientTopMargin;
extern std::int16_t gMDIClientBottomMargin;

w32::LRESULT FrameWindowProc(w32::HWND hwnd, w32::UINT msg, w32::WPARAM wParam, w32::LPARAM lParam);
// The shared procedure of plain, dialog and MDI child windows.
w32::LRESULT DocumentWindowProc(w32::HWND hwnd, w32::UINT msg, w32::WPARAM wParam,
                                w32::LPARAM lParam, bool mdiChild);
// "QuenbarWSubWndClass" and "QuenbarWDialogWndClass".
w32::LRESULT PlainWindowProc(w32::HWND hwnd, w32::UINT msg, w32::WPARAM wParam, w32::LPARAM lParam);
// "QuenbarWSubMDIWndClass".
w32::LRESULT MDIChildWindowProc(w32::HWND hwnd, w32::UINT msg, w32::WPARAM wParam,
                                w32::LPARAM lParam);

// Asks the MDI children whether the session may end (owned windows, such as
// icon titles, are skipped).
bool ChildrenAcceptEndSession();
// A second start's hand-over: -1234 open and -1235 print with a text ended
// within cbData (queued for the event loop; answers 1), -1236 ping (1 once
// start-up has finished). Anything else answers 0.
std::int32_t HandleCopyDataMessage(const w32::COPYDATASTRUCT* data);
// Hands every dropped path, whole and in drop order, to the platform's
// open-file request; a drop of no files returns at once.
void OpenDroppedFiles(w32::HWND hwnd, w32::HDROP drop);
// The toolbox menu id and item number (from 1) of a WM_MENUSELECT; false
// when there is none.
bool MenuItemOfSelection(w32::HMENU menu, std::int16_t item, std::int16_t* menuId,
                         std::int16_t* itemNumber);
// A press on a sizing edge of a floating plain window starts sizing it
// (posted SC_SIZE + edge); false for other presses and windows.
bool StartFloatingWindowSizing(w32::HWND hwnd, w32::UINT msg, w32::LRESULT hitTest,
                               w32::LPARAM lParam, bool mdiChild);
bool ModalSuppressionActive();
void LayoutMDIClient();
// -1 keeps the current value; both lay the client out again.
void SetMDIClientTopMargin(std::int16_t pixels);
void SetMDIClientBottomMargin(std::int16_t pixels);

// The two hooks the platform-initialisation block carries.
void* PlatformHookIdentity(void* value, void* second);
void PlatformHookNoOp(void* value);

// The application's answer to the end of the session: the quit runs (asking
// about unsaved drawings); true when nothing is left open.
bool AppQuitRequest();

// The frame's menu-selection hook: the hint bar shows the hint text of the
// highlighted item (ShowMenuItemHint); the last menu id and item reported
// are kept (menu id in the high half).
void MenuSelectHint(std::int16_t menuId, std::int16_t item);
std::int32_t LastMenuSelectHint();

// The procedures' own state back to 0 (tests).
void ResetWindowProcedureState();
