// Resource files: the map checked whole, then opened through the Resource
// Manager with every resource loaded and its strings read.
#include "fuzz/fuzz_support.h"
#include "platform/failures/failures.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/rescomp/compiler.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"

namespace {

using namespace tb;

// Checks arbitrary bytes as a resource file, then opens a scratch copy and loads what it lists.
// ParseResourceFile is the gate: input it refuses ends the run before anything is written to disk.
// After that the walk goes by type and index, releasing each resource before the next and closing
// the file last. Seeds are a small compiled file and, where the environment names a folder, the
// program's own.
orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  rescomp::Compiler compiler;
  compiler.AddSource(R"(
resource 'STR#' 162 "Messages" {
  1 "First message"
  3 "Third ^0 message"
}
resource 'CMNU' 128 "File" {
  title "File"
  item "New" key "N" cmd 10
  item "-"
  item "Quit" key "Q" cmd 36
}
)",
                     "seeds.rdef", orbfuzz::Scratch());
  seeds.push_back(BuildResourceFile(compiler.resources()));
  // The program's own resource file.
  if (const char* dir = std::getenv("ORB_RESOURCE_DIR"); dir && *dir) {
    auto file = orbfuzz::ReadFile(std::filesystem::path(dir) / "Orbidraft.rsrc");
    if (!file.empty()) seeds.push_back(std::move(file));
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP(
    "resource_files", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    ParseResourceFile({data, size});
  } catch (const FailureError&) {
    return 0;  // refused with its code
  }
  const auto path = orbfuzz::Scratch() / "input.rsrc";
  orbfuzz::WriteFile(path, {data, size});
  const ResFileRef ref = OpenResFile(path.string());
  if (ref == kNoResFile) return 0;
  // The Count1 and Get1 calls look only in the current resource file, the one just opened, and
  // their indexes start at 1.
  const std::int16_t types = Count1Types();
  for (std::int16_t t = 1; t <= types; ++t) {
    ResType type = 0;
    Get1IndType(&type, t);
    const std::int16_t n = Count1Resources(type);
    for (std::int16_t i = 1; i <= n; ++i) {
      Handle h = Get1IndResource(type, i);
      // A listed resource that gives no handle is skipped, and the walk goes on.
      if (!h) continue;
      ResID id = 0;
      ResType got = 0;
      Str255 name;
      GetResInfo(h, &id, &got, &name);
      if (type == kStrListType) {
        Str255 s;
        // String indexes start at 1, so 0 lies below the first and 3 may lie past the end. The
        // list is found by id, not through h.
        for (std::int16_t k = 0; k < 4; ++k) GetIndString(s, id, k);
        CountIndStrings(id);
      }
      ReleaseResource(h);
    }
  }
  CloseResFile(ref);
  return 0;
}
