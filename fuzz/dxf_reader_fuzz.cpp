// DXF files, ASCII and binary, as the exchange toolkit reads them: a file is
// read into a drawing or refused with its error, and a drawing read is
// written again.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/cadkit/toolkit.h"
#include "tests/cadkit/drawing_fixture.h"

namespace {

void StartKit() {
  if (!cad::DwgKitInit(ORB_CADKIT_INIT)) std::abort();
  cad::DwgKitSetupReaderA();
  cad::DwgKitSetupReaderB();
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  auto d = MakeEveryEntityDrawing();
  for (std::int16_t version :
       {cad::kVersionAC1009, cad::kVersionAC1012, cad::kVersionAC1014, cad::kVersionAC1015})
    for (std::int16_t type : {cad::kSaveDxf, cad::kSaveBinaryDxf}) {
      std::string bytes;
      if (cad::DwgSaveMemory(*d, type, version, bytes))
        seeds.emplace_back(bytes.begin(), bytes.end());
    }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("dxf_reader", StartKit, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto d = cad::DwgLoadMemory(bytes);
  if (d) {
    std::string out;
    cad::DwgSaveMemory(*d, cad::kSaveDxf, cad::kVersionAC1015, out);
    cad::DwgSaveMemory(*d, cad::kSaveDxf, cad::kVersionAC1009, out);
  }
  return 0;
}
