// Resource forks of files from classic Mac systems, in each form Linux
// keeps them: every input is read as a bare fork, then carried as the
// AppleDouble file beside a drawing, as the drawing's extended attribute
// (where the file system has them) and as a MacBinary file, and opened
// through the resource manager with every resource loaded. The carriers
// themselves are read from the input too: as the AppleDouble file and as
// the MacBinary file. A fork ends in its resources or in a refusal, in time
// and memory bounded by its size. Seeds: forks the fork writer makes, in
// the carriers the carrier writers make.
#include <sys/xattr.h>

#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "platform/failures/failures.h"
#include "platform/files/resource_forks.h"
#include "platform/resources/classic_fork_format.h"
#include "platform/resources/resource_manager.h"

namespace {

using namespace tb;

ResType TypeOf(const char (&t)[5]) {
  return ResType(std::uint8_t(t[0])) << 24 | ResType(std::uint8_t(t[1])) << 16 |
         ResType(std::uint8_t(t[2])) << 8 | ResType(std::uint8_t(t[3]));
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  const std::vector<ResourceRecord> records = {
      {TypeOf("HASN"), 1, 0, "", {'t', 'a', 'b', 'l', 'e', 's'}},
      {TypeOf("HASN"), 2, 0, "Zooms", {0, 1, 2, 3, 4, 5, 6, 7}},
      {TypeOf("LIBL"), 3, kResPurgeable, "", std::vector<std::uint8_t>(44, 0x5A)},
      {TypeOf("PICT"), 0, 0, "", {0, 10, 0, 0, 0, 0, 0, 9, 0, 9}},
      {TypeOf("STR "), -4, 0, "minus four", {4, 'f', 'o', 'u', 'r'}},
  };
  const orbfuzz::Bytes fork = BuildClassicResourceFork(records);
  seeds.push_back(fork);
  seeds.push_back(BuildClassicResourceFork({}));
  seeds.push_back(MakeAppleDouble(fork));
  const std::vector<std::uint8_t> older = {'9', '.', '4', 'V', 0, 0, 0, 0};
  seeds.push_back(MakeMacBinary("plan", TypeOf("OBDR"), TypeOf("ORBI"), older, fork));
  return seeds;
}

// Opens the fork of `file` and loads every resource it lists.
void LoadEveryResource(const std::filesystem::path& file) {
  ResFileScope previous;
  const ResFileRef ref = OpenResourceForkOf(file.string());
  if (ref == kNoResFile) return;
  const std::int16_t types = Count1Types();
  for (std::int16_t t = 1; t <= types; ++t) {
    ResType type = 0;
    Get1IndType(&type, t);
    const std::int16_t n = Count1Resources(type);
    for (std::int16_t i = 1; i <= n; ++i)
      if (Handle h = Get1IndResource(type, i)) ReleaseResource(h);
  }
  CloseResFile(ref);
}

}  // namespace

ORB_FUZZ_SETUP(
    "resource_forks", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  try {
    ParseClassicResourceFork(input);
  } catch (const FailureError&) {
    // refused with its code
  }
  namespace fs = std::filesystem;
  const fs::path folder = orbfuzz::Scratch() / "forks";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::vector<std::uint8_t> plain = {'9', '.', '4', 'V'};
  // The input as the fork, in each carrier.
  const fs::path beside = folder / "beside.OBX";
  orbfuzz::WriteFile(beside, plain);
  orbfuzz::WriteFile(AppleDoublePath(beside), MakeAppleDouble(input));
  LoadEveryResource(beside);
  const fs::path attribute = folder / "attribute.OBX";
  orbfuzz::WriteFile(attribute, plain);
  if (::setxattr(attribute.c_str(), kResourceForkAttribute, data, size, 0) == 0)
    LoadEveryResource(attribute);
  const fs::path wrapped = folder / "wrapped.OBX";
  orbfuzz::WriteFile(wrapped, MakeMacBinary("plan", TypeOf("OBDR"), TypeOf("ORBI"), plain, input));
  LoadEveryResource(wrapped);
  // The input as the carrier.
  const fs::path carried = folder / "carried.OBX";
  orbfuzz::WriteFile(carried, plain);
  orbfuzz::WriteFile(AppleDoublePath(carried), input);
  LoadEveryResource(carried);
  const fs::path macBinary = folder / "macbinary.OBX";
  orbfuzz::WriteFile(macBinary, input);
  LoadEveryResource(macBinary);
  return 0;
}
