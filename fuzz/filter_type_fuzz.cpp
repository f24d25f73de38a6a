// The type detection "IMSTYPE.DLL" through "IMSGetFileTypeInstalled",
// over a table of a row for every type number: the answer must be -1 or a
// row whose type is the one detected. Seeds: every file of the tests'
// filter fixtures.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "filters/filter_abi.h"
#include "fuzz/filter_module_support.h"

namespace {

namespace fs = std::filesystem;

using DetectProc = std::int32_t (*)(std::int32_t, const char*, const FilterSnifferRow*,
                                    std::int32_t, std::int32_t, std::int32_t);
DetectProc gDetect = nullptr;
std::array<FilterSnifferRow, 256> gTable{};

void SetUp() {
  void* module = dlopen((fs::path(ORB_FILTER_DIR) / "IMSTYPE.DLL").c_str(), RTLD_NOW);
  if (module) gDetect = reinterpret_cast<DetectProc>(dlsym(module, "IMSGetFileTypeInstalled"));
  if (!gDetect) {
    std::fprintf(stderr, "the type detection did not load\n");
    std::abort();
  }
  for (std::uint32_t t = 0; t < gTable.size(); ++t) gTable[t] = FilterSnifferRow{t << 24 | 8u, "x"};
}

orbfuzz::Seeds MakeSeeds() { return orbfuzz::AllFilterFixtureSeeds(); }

}  // namespace

ORB_FUZZ_SETUP("filter_type", SetUp, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path file =
      orbfuzz::Scratch() / ("type-input-" + std::to_string(::getpid()) + ".fpx");
  orbfuzz::WriteFile(file, std::span<const std::uint8_t>(data, size));
  orbfuzz::ResetMemoryPeak();
  const std::int32_t row =
      gDetect(0, file.c_str(), gTable.data(), std::int32_t(gTable.size() * 8), 0, 0);
  orbfuzz::CheckMemoryPeak("type detection");
  if (row < -1 || row >= std::int32_t(gTable.size()) || row == 0) {
    std::fprintf(stderr, "type detection answered row %d\n", row);
    std::abort();
  }
  return 0;
}
