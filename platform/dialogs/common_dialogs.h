// The Windows common dialogs as the program calls them: the open and save
// dialogs (GetOpenFileNameA, GetSaveFileNameA) and the colour chooser
// (ChooseColorA). All are our own dialogs, drawn by our window manager, and
// run inside a ModalSuppressionScope.
//
// The file dialogs read the filter list ("name (*.ext)" and pattern pairs),
// the 1-based filter index, the initial folder and file name, the title and
// the default extension; they answer the chosen path in lpstrFile (refused
// with FNERR_BUFFERTOOSMALL when it does not fit: a cut path would name
// another file), the chosen index in nFilterIndex, and nFileOffset and
// nFileExtension. The hook gets WM_INITDIALOG and the CDN_ notifications
// through WM_NOTIFY on a window of its own whose parent (the common dialog)
// answers CDM_GETSPEC, CDM_GETFILEPATH and CDM_GETFOLDERPATH.
//
// With OFN_ENABLETEMPLATE and a template id, the controls of the program's
// 'WDLG' resource of that id are shown under the dialog's own: each is a
// child window of the hook's window with its id (GetDlgItem, CheckDlgButton,
// EnableWindow work on it), a click sends WM_COMMAND (id, BN_CLICKED) to the
// hook, and radio buttons act as one group. The kind list is the common
// dialog's child 1136: its text is the chosen kind's description and it
// answers CB_GETCURSEL.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

namespace w32 {

using LPOFNHOOKPROC = std::uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = std::uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};

struct NMHDR {
  HWND hwndFrom;
  std::uintptr_t idFrom;
  UINT code;
};

struct OFNOTIFYA {
  NMHDR hdr;
  OPENFILENAMEA* lpOFN;
  LPSTR pszFile;
};

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

// Notifications (negative codes as unsigned numbers).
inline constexpr UINT CDN_FIRST = static_cast<UINT>(-601);
inline constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
inline constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
inline constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
inline constexpr UINT CDN_HELP = CDN_FIRST - 4;
inline constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
inline constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;

// Queries to the common dialog (the parent of the hook's window): wParam is
// the buffer's size, lParam the buffer; the answer is the length with the
// zero (nothing is copied when it does not fit).
inline constexpr UINT CDM_GETSPEC = 0x0400 + 100;
inline constexpr UINT CDM_GETFILEPATH = 0x0400 + 101;
inline constexpr UINT CDM_GETFOLDERPATH = 0x0400 + 102;

// Extended errors (CommDlgExtendedError); 0 after a cancel.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
DWORD CommDlgExtendedError();

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours, read and written back
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};

inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;
inline constexpr DWORD CC_ENABLEHOOK = 0x00000010;
inline constexpr DWORD CC_ANYCOLOR = 0x00000100;

// Starts from rgbResult when CC_RGBINIT is set (else black); TRUE with the
// choice in rgbResult on OK.
BOOL ChooseColorA(CHOOSECOLORA* cc);

}  // namespace w32
