// DXF and DWG files imported into a drawing as the program imports them:
// the toolkit's read, then layers, line types, blocks converted into
// symbols and the entities of both spaces into elements, with every INSERT
// and MINSERT expanded into the copies it places. A file ends in the
// drawing, or in its alert and error; never in more copies than an insert
// may make, nor than the file's arrays may make together without asking. Seeds: the toolkit's
// drawing with every entity, in every DXF form, and drawings of nested blocks and arrays of
// inserts.
#include <filesystem>
#include <string>

#include "fuzz/dwg_import_support.h"
#include "fuzz/fuzz_support.h"
#include "platform/cadkit/toolkit.h"
#include "tests/cadkit/drawing_fixture.h"

namespace {

void Save(cad::Drawing& d, std::int16_t type, std::int16_t version, orbfuzz::Seeds& seeds) {
  std::string bytes;
  if (cad::DwgSaveMemory(d, type, version, bytes)) seeds.emplace_back(bytes.begin(), bytes.end());
}

// Blocks inserting each other three deep, the last one placed by an array
// of 3 by 2 scaled copies, and a chain's top inserted in model space.
void AddNestedBlocks(cad::Drawing& d) {
  cad::EntityList ms;
  cad::DwgBlockEntityList(d, cad::DwgSpaceBlockHandle(d, 1), ms);
  cad::Handle inner = 0;
  for (const char* name : {"LEAF", "MID", "TOP"}) {
    cad::BlockRecord rec;
    cad::DwgBlockHeaderDefaults(d, rec);
    rec.name = name;
    if (!cad::DwgAddBlock(d, rec)) return;
    const cad::Handle block = d.BlockByName(name)->handle;
    cad::EntityList list;
    cad::DwgBlockEntityList(d, block, list);
    auto add = [&](cad::EntityList& into, std::int16_t type, auto fill) {
      cad::EntityHeader h;
      h.type = type;
      cad::EntityBody body;
      cad::DwgEntityDefaults(d, h, body);
      fill(body);
      h.handle = cad::DwgNextHandle(d);
      cad::DwgEntityListAppend(d, into, h, body);
    };
    add(list, cad::kEntLine, [](cad::EntityBody& b) {
      std::get<cad::LineData>(b) = {{0, 0, 0}, {1, 1, 0}};
    });
    if (inner) {
      add(list, cad::kEntInsert, [&](cad::EntityBody& b) {
        auto& i = std::get<cad::InsertData>(b);
        i.block = inner;
        i.insertion = {2, 0, 0};
      });
    }
    inner = block;
  }
  cad::EntityHeader h;
  h.type = cad::kEntInsert;
  cad::EntityBody body;
  cad::DwgEntityDefaults(d, h, body);
  auto& i = std::get<cad::InsertData>(body);
  i.block = inner;
  i.columns = 3;
  i.rows = 2;
  i.columnSpacing = 4;
  i.rowSpacing = 5;
  i.scale = {2, 2, 1};
  h.handle = cad::DwgNextHandle(d);
  cad::DwgEntityListAppend(d, ms, h, body);
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  if (!cad::DwgKitInit(ORB_CADKIT_INIT)) return seeds;
  {
    auto d = MakeEveryEntityDrawing();
    for (std::int16_t version : {cad::kVersionAC1009, cad::kVersionAC1015})
      for (std::int16_t type : {cad::kSaveDxf, cad::kSaveBinaryDxf}) Save(*d, type, version, seeds);
  }
  if (auto d = cad::DwgNewDrawing(cad::kVersionAC1015)) {
    AddNestedBlocks(*d);
    Save(*d, cad::kSaveDxf, cad::kVersionAC1015, seeds);
    cad::DwgFreeDrawing(d);
  }
  cad::DwgKitShutdown();
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("dxf_import", orbfuzz::SetUpDwgImport, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = orbfuzz::Scratch() / "input.dxf";
  orbfuzz::WriteFile(path, {data, size});
  orbfuzz::ImportIntoNewDrawing(path);
  return 0;
}
