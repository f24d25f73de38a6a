// The profile calls on INI files. A profile file named by the program is kept
// in the configuration folder (config_paths.h) under its own name; folder parts
// of the name are not used, so a name can never reach outside that folder.
// Sections and keys are matched without regard to case, as Windows does.
#pragma once

#include <string>

#include "platform/win32/win32_types.h"

namespace w32 {

// The integer value of the key, or `defaultValue` when the file, section or key
// is missing. A value that does not start with a number gives 0.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);

// Copies the key's value (or `defaultValue` when missing) into out, cut to
// size - 1 characters and zero-terminated; answers the characters copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                               DWORD size, LPCSTR fileName);

// Sets the key to value; a null value removes the key, a null key the whole
// section. The file is replaced in one step (written aside, then renamed), so
// a failed write leaves the old file. Answers FALSE (with GetLastError) when
// the file cannot be written.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The full path the profile calls use for a file name.
std::string ProfilePath(LPCSTR fileName);

}  // namespace w32
