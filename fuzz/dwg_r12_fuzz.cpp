// Release 12 DWG files round trip: a file is read into a drawing or refused
// with its error; a drawing read is written again as a release 12 file,
// which the reader must take back: a file the R12 writer makes that its
// reader refuses is a finding. Seeds: the toolkit's drawing with every
// entity, and a drawing of many records in every table (names repeated in
// other cases), written by the R12 writer.
#include <cstdio>
#include <cstdlib>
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

void Save(cad::Drawing& d, orbfuzz::Seeds& seeds) {
  std::string bytes;
  if (cad::DwgSaveMemory(d, cad::kSaveDwg, cad::kVersionAC1009, bytes))
    seeds.emplace_back(bytes.begin(), bytes.end());
}

// Layers, line types, text styles and blocks, 40 of each, every fifth name
// the one before it in other letter cases.
void AddManyRecords(cad::Drawing& d) {
  for (int i = 0; i < 40; ++i) {
    std::string name = "Name" + std::to_string(i);
    if (i % 5 == 4) name = "NAME" + std::to_string(i - 1);
    cad::LineTypeRecord lt;
    cad::DwgLinetypeDefaults(d, lt);
    lt.name = "LT" + name;
    lt.dashes = {0.5, -0.25};
    lt.patternLength = 0.75;
    cad::DwgAddLinetype(d, lt);
    cad::LayerRecord layer;
    cad::DwgLayerDefaults(d, layer);
    layer.name = name;
    layer.colour = std::int16_t(1 + i % 255);
    cad::DwgAddLayer(d, layer);
    cad::TextStyleRecord style;
    cad::DwgTextStyleDefaults(d, style);
    style.name = "ST" + name;
    cad::DwgAddTextStyle(d, style);
    cad::BlockRecord block;
    cad::DwgBlockHeaderDefaults(d, block);
    block.name = "B" + name;
    cad::DwgAddBlock(d, block);
  }
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  if (auto d = MakeEveryEntityDrawing()) Save(*d, seeds);
  if (auto d = cad::DwgNewDrawing(cad::kVersionAC1009)) {
    AddManyRecords(*d);
    Save(*d, seeds);
    cad::DwgFreeDrawing(d);
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("dwg_r12", StartKit, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto d = cad::DwgLoadMemory({reinterpret_cast<const char*>(data), size});
  if (!d) return 0;
  std::string written;
  if (cad::DwgSaveMemory(*d, cad::kSaveDwg, cad::kVersionAC1009, written)) {
    auto again = cad::DwgLoadMemory(written);
    if (!again) {
      std::fprintf(stderr, "the R12 reader refused what the R12 writer wrote: %s\n",
                   cad::DwgKitErrorText(cad::DwgKitLastError()).c_str());
      std::abort();
    }
    cad::DwgFreeDrawing(again);
  }
  cad::DwgFreeDrawing(d);
  return 0;
}
