// Kernel object handles: for now the named mutex of the single-instance
// check.
#pragma once

#include "platform/win32/win32_types.h"

namespace w32 {

// A named mutex. The first process to create a name owns it; a later one gets
// a handle too, with GetLastError() == ERROR_ALREADY_EXISTS. The name is held
// by an exclusive lock on an owner-only lock file in the runtime folder, so
// the system drops it when the owner ends, killed or not: a lock file left
// behind never blocks the next start. Null (and an error) when the lock file
// cannot be made.
HANDLE CreateMutexA(void* attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE h);
BOOL CloseHandle(HANDLE h);

}  // namespace w32
