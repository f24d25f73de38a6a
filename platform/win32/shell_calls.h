// The Windows calls of files, locale and cursors the shell's helpers make:
// temporary names, file look-up by pattern, the user's language and its
// separators, the wait cursor.
//
// Temporary names live under $TMPDIR (else /tmp); GetTempFileNameA creates
// the file exclusively and owner-only (0600), so that no other user can
// make or read it first. File patterns match case-insensitively with '*' and
// '?', and both '/' and '\' separate folders. The language id comes from the
// locale of the environment (LC_ALL, LC_CTYPE, LANG) as the Windows ids of
// those languages, so that tables keyed by Windows ids stay exact.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/win32_types.h"

namespace w32 {

inline constexpr DWORD MAX_PATH = 260;
using LANGID = WORD;

// The temporary folder with a final '/'; answers its length, or the size
// needed (with the zero) when `size` is too small; 0 on failure.
DWORD GetTempPathA(DWORD size, LPSTR out);
// Creates the file <path><up to three characters of prefix><4 hex
// digits>.tmp (with `unique` 0 the first free number, created exclusively
// with mode 0600; otherwise only names it) and writes the name into `out`
// (at least MAX_PATH bytes). Answers the number used, 0 on failure (also when
// the name would not fit in MAX_PATH).
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out);

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  char cFileName[MAX_PATH];
};
struct FindSearch;
using HFINDFILE = FindSearch*;

// The first entry of the pattern's folder whose name matches its last part
// (case-insensitively, '*' and '?' as wildcards); null when none.
HFINDFILE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* found);
BOOL FindNextFileA(HFINDFILE search, WIN32_FIND_DATAA* found);
BOOL FindClose(HFINDFILE search);

// The user's language as a Windows language id (1033 when the locale names
// none this layer knows).
LANGID GetUserDefaultLangID();
// The language id of a locale name such as "ja_JP.UTF-8" (tests).
LANGID LangIdOfLocaleName(const std::string& name);
inline constexpr WORD PRIMARYLANGID(LANGID id) { return static_cast<WORD>(id & 0x3FF); }

inline constexpr DWORD LOCALE_USER_DEFAULT = 0x0400;
inline constexpr DWORD LOCALE_SDECIMAL = 0x000E;
inline constexpr DWORD LOCALE_STHOUSAND = 0x000F;
// The locale's decimal or thousands separator as a zero-terminated text;
// answers the characters written with the zero, 0 on failure.
int GetLocaleInfoA(DWORD locale, DWORD type, LPSTR out, int size);

// The platform's interface font number: on a double-byte system
// (GetSystemMetrics SM_DBCSENABLED) fontconfig's match for the user's
// language, otherwise the system font.
std::int16_t InterfaceFontNumber();

// The system's cursors: only the wait cursor and the arrow.
inline constexpr std::uintptr_t IDC_ARROW = 32512;
inline constexpr std::uintptr_t IDC_WAIT = 32514;
HCURSOR LoadCursorA(HINSTANCE instance, std::uintptr_t id);
// Shows the cursor; answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);

}  // namespace w32
