#include "platform/win32/library_loading.h"

#include <dlfcn.h>

namespace w32 {

namespace {
thread_local std::string gLastLibraryError;

void Remember() {
  const char* message = dlerror();
  gLastLibraryError = message ? message : "";
}
}  // namespace

HMODULE LoadLibraryA(LPCSTR path) {
  if (!path || !*path) {
    gLastLibraryError = "no module path";
    return nullptr;
  }
  // A module once loaded stays in memory when it is freed: the filters
  // are loaded for every import and export, and loading one again is then
  // a count, not a new mapping with every symbol bound anew. The modules
  // keep no state from one use to the next.
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module) Remember();
  return module;
}

void* GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) return nullptr;
  dlerror();
  void* entry = dlsym(module, name);
  if (!entry) Remember();
  return entry;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  if (dlclose(module) != 0) {
    Remember();
    return FALSE;
  }
  return TRUE;
}

std::string GetLibraryError() { return gLastLibraryError; }

}  // namespace w32
