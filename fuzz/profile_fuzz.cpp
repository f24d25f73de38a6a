// Profile (INI) files as another program or an older version left them:
// read key by key, then changed and rewritten.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/win32/profile.h"

namespace {

// Feeds arbitrary INI bytes to the Win32-style profile calls, first reading, then changing the
// file. This name ties the two halves together: the calls take it as it stands, while ProfilePath
// gives the path at which the target plants its input. Each run replaces the whole file before the
// first lookup, so edits from the last run do not carry over.
constexpr const char* kFile = "fuzz.ini";

orbfuzz::Seeds MakeSeeds() {
  using namespace w32;
  WritePrivateProfileStringA("Settings", "Units", "mm", kFile);
  WritePrivateProfileStringA("Settings", "Scale", "100", kFile);
  WritePrivateProfileStringA("Recent", "File1", "/home/user/plan.obx", kFile);
  WritePrivateProfileStringA("Window", "Placement", "10 20 800 600", kFile);
  orbfuzz::Seeds seeds{orbfuzz::ReadFile(ProfilePath(kFile))};
  std::filesystem::remove(ProfilePath(kFile));
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP(
    "profile", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace w32;
  const std::string path = ProfilePath(kFile);
  orbfuzz::WriteFile(path, {data, size});
  char out[64];
  // The lowercase names differ from the seeds' names only in case, and the last section name is
  // empty.
  for (const char* section : {"Settings", "Recent", "Window", "settings", ""}) {
    for (const char* key : {"Units", "Scale", "File1", "Placement", "units"}) {
      GetPrivateProfileStringA(section, key, "none", out, sizeof out, kFile);
      GetPrivateProfileIntA(section, key, -1, kFile);
    }
  }
  WritePrivateProfileStringA("Settings", "Scale", "50", kFile);
  // A null key removes the whole section; a null value with a key, as in the next call, removes
  // just that key.
  WritePrivateProfileStringA("Recent", nullptr, nullptr, kFile);
  WritePrivateProfileStringA("Window", "Placement", nullptr, kFile);
  // Reads the key written above after two further rewrites of the file.
  GetPrivateProfileStringA("Settings", "Scale", "", out, sizeof out, kFile);
  return 0;
}
