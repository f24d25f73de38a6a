// An engine module for the export tests: it records every call of the CGI
// function table with its index and arguments, answers "open the output"
// and the error query as the test sets them, and writes nothing.
#include <cstdarg>
#include <cstdint>
#include <utility>
#include <vector>

#include "filters/cgi_calls.h"

#define ORB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<CgiCall> gCalls;
std::int32_t gOpenAnswer = 0;
int gErrorAfter = -1;  // the error is pending once this index was called
std::int16_t gErrorCode = 0;
bool gErrorPending = false;
int gHandles = 0;

template <int I>
std::int32_t Entry(std::uintptr_t handle, ...) {
  CgiCall call;
  va_list args;
  va_start(args, handle);
  ReadCgiCall(I, args, &call);
  va_end(args);
  if (I == 299) {
    if (call.pendingOut) *call.pendingOut = gErrorPending;
    if (call.codeOut) *call.codeOut = gErrorPending ? gErrorCode : 0;
  }
  if (I == 307) --gHandles;
  call.pendingOut = nullptr;
  call.codeOut = nullptr;
  gCalls.push_back(call);
  if (I == gErrorAfter) gErrorPending = true;
  return I == 302 ? gOpenAnswer : 0;
}

using TableEntry = std::int32_t (*)(std::uintptr_t, ...);

template <std::size_t... I>
void Fill(TableEntry* table, std::index_sequence<I...>) {
  ((table[I] = &Entry<int(I)>), ...);
}

}  // namespace

ORB_EXPORT std::uintptr_t C_OpenCGI(std::int32_t) {
  ++gHandles;
  return 0xC61;
}

ORB_EXPORT TableEntry* C_GetGDSFAddr(std::uintptr_t handle) {
  static TableEntry table[kCgiTableEntries] = {};
  static const bool filled = [] {
    Fill(table, std::make_index_sequence<kCgiTableEntries>());
    return true;
  }();
  (void)filled;
  return handle ? table : nullptr;
}

// The test's side.
ORB_EXPORT void TestResetEngine(std::int32_t openAnswer, int errorAfter, std::int16_t code) {
  gCalls.clear();
  gOpenAnswer = openAnswer;
  gErrorAfter = errorAfter;
  gErrorCode = code;
  gErrorPending = false;
}
ORB_EXPORT const std::vector<CgiCall>* TestEngineCalls() { return &gCalls; }
ORB_EXPORT int TestOpenHandles() { return gHandles; }
