// DWG files as the exchange toolkit reads them: a file is read into a
// drawing or refused with its error (a release it does not read, or damage
// named by its byte offset).
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/toolkit.h"

namespace {

void StartKit() {
  if (!cad::DwgKitInit(ORB_CADKIT_INIT)) std::abort();
  cad::DwgKitSetupReaderA();
  cad::DwgKitSetupReaderB();
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  // The DWG 2000 fixture drawings, whole, cut short and with a byte changed
  // in each stretch of the file.
  for (const char* name : {"1arc.dwg", "triple_circles.dwg", "six_3dpolylines.dwg"}) {
    std::ifstream in(std::string(ORB_DWG_FIXTURES) + "/" + name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.empty()) continue;
    seeds.emplace_back(file.begin(), file.end());
    seeds.emplace_back(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    for (std::size_t at = 0x20; at < file.size(); at += file.size() / 7) {
      orbfuzz::Bytes changed(file.begin(), file.end());
      changed[at] ^= 0x5A;
      seeds.push_back(std::move(changed));
    }
  }
  // A bare file header with its locators pointing at nothing.
  cad::DwgFileHeader h;
  h.version = "AC1015";
  h.sections = {{0, 0x61, 0}, {1, 0x61, 0}, {2, 0x61, 0}};
  const std::string bare = cad::DwgWriteFileHeader(h);
  seeds.emplace_back(bare.begin(), bare.end());
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("dwg_reader", StartKit, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto d = cad::DwgLoadMemory(bytes);
  if (d) {
    std::string out;
    cad::DwgSaveMemory(*d, cad::kSaveDxf, cad::kVersionAC1015, out);
  }
  return 0;
}
