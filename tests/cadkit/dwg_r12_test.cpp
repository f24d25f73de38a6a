// Release 12 DWG: the every-entity drawing saved as DWG AC1009 opens as the
// same drawing saved as R12 DXF, and damaged files are refused by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "platform/cadkit/dwg_bits.h"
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

// A file's little-endian numbers and CRCs, at the places the release 12
// layout gives them.
unsigned U16At(const std::string& f, std::size_t at) {
  return static_cast<unsigned char>(f[at]) | (static_cast<unsigned char>(f[at + 1]) << 8);
}
std::size_t U32At(const std::string& f, std::size_t at) { return U16At(f, at) | (U16At(f, at + 2) << 16); }
void SealAt(std::string& f, std::size_t from, std::size_t crcAt, std::uint16_t seed) {
  const std::uint16_t crc = DwgCrc16(std::string_view(f).substr(from, crcAt - from), seed);
  f[crcAt] = static_cast<char>(crc & 0xFF);
  f[crcAt + 1] = static_cast<char>(crc >> 8);
}
// Seals the header, or every table record, or every entity, with CRCs of
// another seed, as a program that computes them otherwise would.
enum Part { kHeaderPart = 1, kTablesPart = 2, kEntitiesPart = 4 };
void Reseal(std::string& f, int parts, std::uint16_t seed) {
  if (parts & kHeaderPart) SealAt(f, 0, 0x6BD, seed);
  if (parts & kTablesPart)
    for (std::size_t slot : {0x2C, 0x36, 0x40, 0x4A, 0x54, 0x3EF, 0x500, 0x512, 0x522, 0x69F}) {
      const std::size_t size = U16At(f, slot), count = U16At(f, slot + 2), begin = U32At(f, slot + 6);
      for (std::size_t i = 0; i < count; ++i)
        SealAt(f, begin + i * size, begin + (i + 1) * size - 2, seed);
    }
  if (parts & kEntitiesPart)
    for (auto [at, end] : {std::pair{U32At(f, 0x14), U32At(f, 0x18)},
                           std::pair{U32At(f, 0x1C), U32At(f, 0x1C) + (U32At(f, 0x20) & 0xFFFFFF)}})
      for (std::size_t size = 0; at < end; at += size) {
        size = U16At(f, at + 2);
        SealAt(f, at, at + size - 2, seed);
      }
}

// A file whose every CRC is computed otherwise than ours (another seed)
// but whose structure reads soundly opens whole; one where only some CRCs
// are ours was damaged after it was written and is refused.
TEST_F(DwgR12, CrcsComputedOtherwiseAreKeptWhenTheFileIsSound) {
  auto every = MakeEveryEntityDrawing();
  std::string good;
  ASSERT_TRUE(DwgSaveMemory(*every, kSaveDwg, kVersionAC1009, good));
  auto want = DwgLoadMemory(good);
  ASSERT_TRUE(want);
  const struct {
    int parts;
    bool opens;
  } cases[] = {{kHeaderPart | kTablesPart | kEntitiesPart, true},
               {kEntitiesPart, false},
               {kHeaderPart, false},
               {kTablesPart | kEntitiesPart, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parts);
    std::string file = good;
    Reseal(file, c.parts, 0);
    ASSERT_NE(file, good);
    auto got = DwgLoadMemory(file);
    if (!c.opens) {
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(DwgKitLastError(), kKitDamagedFile);
      EXPECT_NE(DwgKitErrorText(kKitDamagedFile).find("CRC"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(got) << DwgKitErrorText(DwgKitLastError());
    EXPECT_EQ(Contents(*got), Contents(*want));
    // A structure fault in such a file is still refused.
    std::string cut = file;
    cut.resize(cut.size() - 5);
    EXPECT_EQ(DwgLoadMemory(cut), nullptr);
  }
}

}  // namespace
