// Release 12 DWG: the every-entity drawing saved as DWG AC1009 opens as the
// same drawing saved as R12 DXF, and damaged files are refused by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "platform/cadkit/dwg_r12.h"
#include "tests/cadkit/drawing_fixture.h"
#include "tests/cadkit/kit_fixture.h"

using namespace cad;

namespace {

class DwgR12 : public KitTest {};

// Each block's entities (model space under ""), described.
std::map<std::string, std::vector<std::string>> Contents(const Drawing& d) {
  std::map<std::string, std::vector<std::string>> out;
  for (std::size_t i = 0; i < d.blocks.size(); ++i) {
    if (i == 1) continue;
    auto& list = out[i == 0 ? "" : d.blocks[i].name];
    for (const Entity& e : d.blocks[i].entities) list.push_back(DescribeEntity(d, e));
  }
  return out;
}

TEST_F(DwgR12, EveryEntityOpensAsItsR12DxfDoes) {
  auto every = MakeEveryEntityDrawing();
  ASSERT_TRUE(every);
  std::string dxf, dwg;
  ASSERT_TRUE(DwgSaveMemory(*every, kSaveDxf, kVersionAC1009, dxf, 16));
  const SaveLosses dxfLosses = DwgLastSaveLosses();
  ASSERT_TRUE(DwgSaveMemory(*every, kSaveDwg, kVersionAC1009, dwg))
      << DwgKitErrorText(DwgKitLastError());
  const SaveLosses dwgLosses = DwgLastSaveLosses();
  ASSERT_EQ(dwg.substr(0, 6), "AC1009");
  if (const char* dir = std::getenv("ORB_CADKIT_OUT"))
    std::ofstream(std::string(dir) + "/every_entity_AC1009.dwg", std::ios::binary) << dwg;
  // What R12 has no form for is named as for R12 DXF.
  EXPECT_EQ(dwgLosses.kinds, dxfLosses.kinds);
  EXPECT_EQ(dwgLosses.count, dxfLosses.count);
  auto fromDxf = DwgLoadMemory(dxf);
  auto fromDwg = DwgLoadMemory(dwg);
  ASSERT_TRUE(fromDxf && fromDwg) << DwgKitErrorText(DwgKitLastError());
  const auto want = Contents(*fromDxf), got = Contents(*fromDwg);
  ASSERT_EQ(want.size(), got.size());
  for (const auto& [block, list] : want) {
    SCOPED_TRACE(block);
    ASSERT_TRUE(got.count(block));
    EXPECT_EQ(got.at(block), list);
  }
  EXPECT_GT(want.at("").size(), 20u);
  // The tables: the dashed line type, the locked layer of that line type.
  LineTypeRecord* dashed = fromDwg->LineTypeByName("DASHED");
  ASSERT_NE(dashed, nullptr);
  EXPECT_EQ(dashed->dashes, (std::vector<double>{0.5, -0.25}));
  LayerRecord* walls = fromDwg->LayerByName("WALLS");
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(walls->lineType, dashed->handle);
  EXPECT_EQ(walls->colour, 5);
  EXPECT_EQ(walls->flags & 4, 4);
  // Written again from what was read, the file is the same, also when
  // loads are set to read tables only.
  std::string again;
  DwgKitSetLoadFlag(false);
  ASSERT_TRUE(DwgSaveMemory(*fromDwg, kSaveDwg, kVersionAC1009, again));
  DwgKitSetLoadFlag(true);
  EXPECT_EQ(again, dwg);
}

TEST_F(DwgR12, DamagedFilesAreRefusedByName) {
  auto every = MakeEveryEntityDrawing();
  std::string good;
  ASSERT_TRUE(DwgSaveMemory(*every, kSaveDwg, kVersionAC1009, good));
  const std::size_t entities = static_cast<unsigned char>(good[0x14]) |
                               (static_cast<unsigned char>(good[0x15]) << 8);
  struct Case {
    const char* what;
    std::function<void(std::string&)> harm;
    const char* named;
  } const cases[] = {
      {"cut in the header", [](std::string& f) { f.resize(0x300); }, "cut short"},
      {"cut in the entities", [&](std::string& f) { f.resize(entities + 40); }, "outside the file"},
      {"cut before the end", [](std::string& f) { f.resize(f.size() - 5); }, ""},
      {"header garbled", [](std::string& f) { f[0x140] ^= 0x55; }, "header CRC"},
      {"entity garbled", [&](std::string& f) { f[entities + 12] ^= 0x01; }, "CRC"},
      {"entity size garbled", [&](std::string& f) { f[entities + 2] = '\x7F'; f[entities + 3] = '\x7F'; },
       "size"},
      {"sentinel garbled", [&](std::string& f) { f[entities - 3] ^= 0x20; }, "sentinel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = good;
    c.harm(file);
    EXPECT_EQ(DwgLoadMemory(file), nullptr);
    EXPECT_EQ(DwgKitLastError(), kKitDamagedFile);
    const std::string text = DwgKitErrorText(kKitDamagedFile);
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
  }
  // Every cut of the file is refused, none read past its end.
  for (std::size_t n = 0; n < good.size(); n += 97) {
    EXPECT_EQ(DwgLoadMemory(good.substr(0, n)), nullptr) << n;
  }
}

}  // namespace
