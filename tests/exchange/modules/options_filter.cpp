// A filter module for the engine-run tests: it has setup entries, an
// options dialog whose answer the test sets, and an output driver, but no
// "IMSGetFilterVersion" and no "ImportFile". It records the escapes it is
// given and whether its options dialog ran.
#include <cstdint>
#include <cstring>
#include <vector>

#define ORB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::int32_t gEditAnswer = 1;
int gEditCalls = 0;
std::vector<std::int32_t> gEscapes;  // id, value pairs
int gSetups = 0;
}  // namespace

ORB_EXPORT std::uintptr_t CreateSetup(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  ++gSetups;
  return 0x5E7;
}
ORB_EXPORT std::int32_t EscapeSetup(std::uintptr_t, std::int32_t id, std::int32_t, void* value,
                                    std::int32_t, std::int32_t) {
  std::int32_t v = 0;
  if (value && id != 82) std::memcpy(&v, value, 4);
  gEscapes.push_back(id);
  gEscapes.push_back(v);
  return 0;
}
ORB_EXPORT std::int32_t EditSetup(std::uintptr_t, std::int32_t, std::uint32_t) {
  ++gEditCalls;
  return gEditAnswer;
}
ORB_EXPORT std::int32_t DestroySetup(std::uintptr_t) {
  --gSetups;
  return 1;
}
ORB_EXPORT std::int32_t dd_entry(std::uint32_t, std::int32_t, void*, std::uint32_t) { return 0; }

// The test's side.
ORB_EXPORT void TestSetEditAnswer(std::int32_t answer) {
  gEditAnswer = answer;
  gEditCalls = 0;
  gEscapes.clear();
}
ORB_EXPORT int TestEditCalls() { return gEditCalls; }
ORB_EXPORT int TestOpenSetups() { return gSetups; }
ORB_EXPORT const std::int32_t* TestEscapes(int* count) {
  *count = int(gEscapes.size());
  return gEscapes.data();
}

// The metafile route: a filter of the right kind whose import records no
// metafile.
ORB_EXPORT std::int32_t GetFilterInfo(std::int32_t, std::int32_t, std::uintptr_t* setup,
                                      std::int32_t) {
  if (setup) *setup = CreateSetup(0, 0, 0, 0);
  return 2;
}
ORB_EXPORT std::int32_t ImportGR(std::int32_t, const void*, void*, std::uintptr_t) { return 0; }
