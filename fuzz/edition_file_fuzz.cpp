// Edition files from outside: any program (or a damaged disk) may have
// written the file a subscriber reads.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/framework/edition_file.h"

namespace {

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  seeds.push_back(fw::EncodeEditionFile({}));
  seeds.push_back(fw::EncodeEditionFile({fw::MakeEditionFormat("TEXT", {'a', '\r', 'b'})}));
  seeds.push_back(fw::EncodeEditionFile({fw::MakeEditionFormat("ObDr", {0x32, 0x2E, 0x35, 0x57}),
                                         fw::MakeEditionFormat("PICT", {0, 10, 0, 0})}));
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP(
    "edition_file", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<fw::EditionFormatData> formats;
  std::string why;
  if (fw::DecodeEditionFile({data, size}, formats, &why)) {
    // What was read writes back to a file that reads the same.
    std::vector<fw::EditionFormatData> again;
    if (!fw::DecodeEditionFile(fw::EncodeEditionFile(formats), again)) __builtin_trap();
    if (again.size() != formats.size()) __builtin_trap();
  }
  return 0;
}
