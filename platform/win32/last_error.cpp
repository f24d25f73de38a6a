/*
 * Keeps the last error code as one process-wide value, initially ERROR_SUCCESS.
 */
#include "platform/win32/win32_types.h"

namespace w32 {
namespace {
DWORD gLastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return gLastError; }
void SetLastError(DWORD code) { gLastError = code; }

}  // namespace w32
