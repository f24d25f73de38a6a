// Loading modules at run time: LoadLibraryA, GetProcAddress and FreeLibrary
// over dlopen (RTLD_NOW | RTLD_LOCAL), dlsym and dlclose. Paths are native
// Linux paths; the modules are ELF shared objects whose entries have C
// linkage. A failed load or look-up answers null and keeps the loader's
// message for GetLibraryError.
#pragma once

#include <string>

#include "platform/win32/win32_types.h"

namespace w32 {

// The module at `path`, or null. Each successful load must be freed once.
HMODULE LoadLibraryA(LPCSTR path);
// The address of the exported entry `name`, or null.
void* GetProcAddress(HMODULE module, LPCSTR name);
// Releases one load; FALSE for a null module.
BOOL FreeLibrary(HMODULE module);
// The loader's message of the last failure of this thread ("" when none).
std::string GetLibraryError();

// The entry `name` of `module` as a function of type F (null when absent).
template <class F>
F GetProc(HMODULE module, LPCSTR name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

}  // namespace w32
