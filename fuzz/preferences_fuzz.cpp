// The preferences file as the disk holds it: read over the defaults.
#include "fuzz/fuzz_support.h"
#include "core/preferences.h"

namespace {

// Reads arbitrary bytes as a preferences file over a record of defaults, and writes the record
// back if the read is accepted. Seeds come from the same writer: one file of defaults, one with
// two fields changed. Both sides pass through fixed scratch paths.
orbfuzz::Seeds MakeSeeds() {
  PreferencesRecord record{};
  InitPreferencesDefaults(&record);
  const auto path = orbfuzz::Scratch() / "seed.prefs";
  PreferencesFile(path).Write(record);
  orbfuzz::Seeds seeds{orbfuzz::ReadFile(path)};
  record.zoomOption = 3;
  record.backgroundColor = tb::RGBColor{0x1111, 0x2222, 0x3333};
  // Overwrites the first seed's file, whose bytes are already held in seeds.
  PreferencesFile(path).Write(record);
  seeds.push_back(orbfuzz::ReadFile(path));
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP(
    "preferences", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = orbfuzz::Scratch() / "input.prefs";
  orbfuzz::WriteFile(path, {data, size});
  PreferencesRecord record{};
  InitPreferencesDefaults(&record);
  PreferencesFile file(path);
  if (file.Read(&record)) file.Write(record);
  return 0;
}
