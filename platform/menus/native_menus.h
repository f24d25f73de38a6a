// The Windows pop-up menu calls the shell uses, over our menus: a native
// menu is a list of entries (text, command id, flags, item data, sub-menu);
// TrackPopupMenuEx shows it as a pop-up menu of ours and answers the chosen
// entry's command id. Our menus have one column: a column break starts a
// "More" sub-menu with the entries that follow it.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

namespace w32 {

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;

inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_FTYPE = 0x0100;

inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

struct MENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  void* hbmpChecked;
  void* hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
};

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};

HMENU CreatePopupMenu();
// Destroys the menu only (not its sub-menus); false for a menu that is not ours.
BOOL DestroyMenu(HMENU menu);
// With MF_POPUP, `idNewItem` is the sub-menu's HMENU.
BOOL AppendMenuA(HMENU menu, UINT flags, ULONG_PTR idNewItem, LPCSTR text);
int GetMenuItemCount(HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
// Answers the previous state (MF_CHECKED or 0), or -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Tracks the menu at the screen point; with TPM_RETURNCMD answers the chosen
// command id (0: none), otherwise nonzero when something was chosen.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);

// The command id of the entry at the position; 0xFFFFFFFF for a sub-menu
// entry or no entry.
UINT GetMenuItemID(HMENU menu, int position);
// The toolbox menu id a native menu stands for (0: none).
void SetMenuToolboxID(HMENU menu, std::int16_t id);
std::int16_t GetMenuToolboxID(HMENU menu);
// True while TrackPopupMenuEx shows a native pop-up menu.
bool IsPopupMenuTracking();

}  // namespace w32
