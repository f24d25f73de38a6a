// Release 12 DWG: the every-entity drawing saved as DWG AC1009 opens as the
// same drawing saved as R12 DXF, and damaged files are refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>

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

// Appends an entity of `type` to the list, filled by `fill`, on the layer
// of handle `layer` (0: layer "0").
void AddEntity(Drawing& d, EntityList& list, std::int16_t type, auto fill, Handle layer = 0) {
  EntityHeader h;
  h.type = type;
  EntityBody body;
  DwgEntityDefaults(d, h, body);
  h.layer = layer ? layer : d.LayerByName("0")->handle;
  fill(body);
  h.handle = DwgNextHandle(d);
  ASSERT_TRUE(DwgEntityListAppend(d, list, h, body));
}

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
// A group's value in a record's groups, "" when it has none.
std::string GroupValue(const std::vector<RawGroup>& groups, int code) {
  for (const RawGroup& g : groups)
    if (g.code == code) return g.value;
  return {};
}
// Texts compare as they stand, numbers as numbers.
void ExpectSameValue(const std::string& want, const std::string& got) {
  char* end = nullptr;
  const double w = std::strtod(want.c_str(), &end);
  if (want.empty() || *end != '\0') {
    EXPECT_EQ(got, want);
    return;
  }
  EXPECT_NEAR(Number(got), w, 1e-9 * std::max(1.0, std::fabs(w))) << got;
}

// Paper space, the dimension variables of the header, the DIMSTYLE, VIEW,
// UCS and VPORT tables and a dimension's style: saved as R12 DWG they open
// as the same drawing saved as R12 DXF does, and saved again from what was
// read the file is the same.
TEST_F(DwgR12, PaperSpaceTablesAndDimensionVariablesOpenAsTheirR12DxfDoes) {
  auto d = MakeEveryEntityDrawing();
  ASSERT_TRUE(d);
  EntityList paper;
  ASSERT_TRUE(DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 0), paper));
  AddEntity(*d, paper, kEntLine, [](EntityBody& b) {
    std::get<LineData>(b) = {{0, 0, 0}, {297, 210, 0}};
  });
  AddEntity(*d, paper, kEntCircle, [](EntityBody& b) {
    std::get<CircleData>(b).centre = {20, 30, 0};
    std::get<CircleData>(b).radius = 12.5;
  });
  AddEntity(*d, paper, kEntText, [](EntityBody& b) {
    std::get<TextData>(b).insertion = {10, 10, 0};
    std::get<TextData>(b).height = 3.5;
    std::get<TextData>(b).text = "Title block";
  });
  DimStyleRecord narrow;
  DwgDimStyleDefaults(*d, narrow);
  narrow.name = "NARROW";
  const std::pair<int, const char*> narrowVars[] = {
      {40, "2.5"},  {41, "0.25"}, {46, "0.75"}, {71, "1"},    {77, "1"},   {172, "1"},
      {3, "<> mm"}, {5, "DOT"},   {176, "5"},   {146, "1.5"}, {147, "0.2"}};
  for (auto [code, value] : narrowVars) narrow.Set(code, value);
  ASSERT_TRUE(DwgAddDimStyle(*d, narrow));
  const Handle narrowHandle = d->DimStyleByName("NARROW")->handle;
  for (Entity& e : d->ModelSpace().entities)
    if (auto* dim = std::get_if<DimensionData>(&e.data)) dim->style = narrowHandle;
  // Each variable with its value and the group code it has in the header.
  const struct {
    const char* name;
    const char* value;
    int code;
  } vars[] = {{"$DIMSCALE", "4", 40},   {"$DIMASZ", "0.3", 40},    {"$DIMTP", "0.01", 40},
              {"$DIMTOL", "1", 70},     {"$DIMTAD", "1", 70},      {"$DIMZIN", "8", 70},
              {"$DIMDLE", "0.5", 40},   {"$DIMBLK", "DOT", 1},     {"$DIMALTD", "3", 70},
              {"$DIMASO", "0", 70},     {"$DIMPOST", "<> mm", 1},  {"$DIMLFAC", "25.4", 40},
              {"$DIMBLK1", "OPEN", 1},  {"$DIMSAH", "1", 70},      {"$DIMTVP", "0.5", 40},
              {"$DIMCLRD", "3", 70},    {"$DIMCLRT", "256", 70},   {"$DIMTFAC", "0.75", 40},
              {"$DIMGAP", "0.125", 40}, {"$DIMSTYLE", "NARROW", 2},
              // The other variables of the header, points as "x y z" ("x y"
              // for those without a z).
              {"$PDSIZE", "0.5", 40},          {"$TEXTSTYLE", "LETTERING", 7},
              {"$CELTYPE", "DASHED", 6},       {"$UCSORG", "1 2 3", 10},
              {"$UCSXDIR", "0 1 0", 10},       {"$UCSNAME", "TILTED", 2},
              {"$PUCSNAME", "", 2},            {"$MENU", "office_drafting_menu", 1},
              {"$TDCREATE", "2461392.75", 40}, {"$TDINDWG", "0.125", 40},
              {"$CECOLOR", "3", 62},           {"$DWGCODEPAGE", "ANSI_1250", 3},
              {"$ANGBASE", "1.5", 50},         {"$SNAPANG", "0.25", 50},
              {"$SNAPUNIT", "0.5 0.25", 10}, {"$VIEWDIR", "0 -1 1", 10},
              {"$FILLMODE", "0", 70},          {"$LIMCHECK", "1", 70},
              {"$TILEMODE", "0", 70},          {"$USERR3", "2.5", 40},
              {"$SURFU", "12", 70},            {"$PLIMMAX", "297 210", 10}  ,
              {"$PEXTMIN", "-5 -6 0", 10},     {"$VISRETAIN", "1", 70},
              {"$LTSCALE", "2", 40},           {"$TREEDEPTH", "-3020", 70}};
  TextStyleRecord lettering;
  DwgTextStyleDefaults(*d, lettering);
  lettering.name = "LETTERING";
  ASSERT_TRUE(DwgAddTextStyle(*d, lettering));
  auto point = [](const char* text) {
    Point3 p;
    std::sscanf(text, "%lf %lf %lf", &p.x, &p.y, &p.z);
    return p;
  };
  for (const auto& v : vars) {
    if (v.code == 40 || v.code == 50)
      d->header.SetReal(v.name, Number(v.value), v.code);
    else if (v.code == 70 || v.code == 62)
      d->header.SetInt(v.name, std::atoi(v.value), v.code);
    else if (v.code == 10)
      d->header.SetPoint(v.name, point(v.value), std::strchr(v.value, ' ') != std::strrchr(v.value, ' '));
    else
      d->header.SetString(v.name, v.value, v.code);
  }
  // clang-format off
  d->views.push_back({DwgNextHandle(*d), "FRONT",
                      {{2, "FRONT"}, {70, "0"}, {40, "12"}, {10, "3"}, {20, "4"}, {41, "20"},
                       {11, "0"}, {21, "-1"}, {31, "0"}, {12, "7"}, {22, "8"}, {32, "9"},
                       {42, "35"}, {43, "1"}, {44, "2"}, {50, "30"}}});
  d->ucss.push_back({DwgNextHandle(*d), "TILTED",
                     {{2, "TILTED"}, {70, "0"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "0"},
                      {21, "1"}, {31, "0"}, {12, "-1"}, {22, "0"}, {32, "0"}}});
  d->viewports.push_back({DwgNextHandle(*d), "*ACTIVE",
                          {{2, "*ACTIVE"}, {70, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                           {12, "5"}, {22, "6"}, {40, "8"}, {41, "1.5"}, {51, "15"}, {50, "45"},
                           {72, "200"}, {76, "1"}, {15, "0.25"}, {25, "0.5"}, {14, "2"}, {24, "2"}}});
  // clang-format on

  std::string dxf, dwg;
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveDxf, kVersionAC1009, dxf, 16));
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveDwg, kVersionAC1009, dwg))
      << DwgKitErrorText(DwgKitLastError());
  if (const char* dir = std::getenv("ORB_CADKIT_OUT"))
    std::ofstream(std::string(dir) + "/paper_tables_AC1009.dwg", std::ios::binary) << dwg;
  // Nothing of it is named as left out.
  for (const std::string& kind : DwgLastSaveLosses().kinds) EXPECT_NE(kind, "paper space");
  auto fromDxf = DwgLoadMemory(dxf);
  auto fromDwg = DwgLoadMemory(dwg);
  ASSERT_TRUE(fromDxf && fromDwg) << DwgKitErrorText(DwgKitLastError());

  // Paper space holds its three entities, model space the rest.
  auto described = [](const Drawing& x, std::size_t block) {
    std::vector<std::string> out;
    for (const Entity& e : x.blocks[block].entities) out.push_back(DescribeEntity(x, e));
    return out;
  };
  ASSERT_EQ(described(*fromDwg, 1).size(), 3u);
  EXPECT_EQ(described(*fromDwg, 1), described(*fromDxf, 1));
  EXPECT_EQ(described(*fromDwg, 0), described(*fromDxf, 0));
  for (const Entity& e : fromDwg->PaperSpace().entities) EXPECT_TRUE(e.header.paperSpace);

  for (const auto& v : vars) {
    SCOPED_TRACE(v.name);
    ASSERT_TRUE(fromDxf->header.Find(v.name));
    ASSERT_TRUE(fromDwg->header.Find(v.name));
    // Each variable keeps its group code, as the DXF form gives it.
    const HeaderVar& dxfVar = *fromDxf->header.Find(v.name);
    const HeaderVar& dwgVar = *fromDwg->header.Find(v.name);
    ASSERT_EQ(dwgVar.groups.size(), dxfVar.groups.size());
    for (std::size_t i = 0; i < dxfVar.groups.size(); ++i) {
      EXPECT_EQ(dwgVar.groups[i].code, dxfVar.groups[i].code);
      ExpectSameValue(dxfVar.groups[i].value, dwgVar.groups[i].value);
    }
    if (v.code == 10) {
      const Point3 want = point(v.value), got = fromDwg->header.GetPoint(v.name);
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.z, want.z);
    } else if (std::strcmp(v.name, "$TDCREATE") == 0 || std::strcmp(v.name, "$TDINDWG") == 0) {
      // Days and milliseconds.
      EXPECT_NEAR(fromDwg->header.GetReal(v.name), Number(v.value), 1e-8);
    } else {
      ExpectSameValue(v.value, fromDwg->header.GetString(v.name));
    }
  }

  // The dimension style, each variable R12 holds, and the dimensions
  // naming it.
  const DimStyleRecord* want = fromDxf->DimStyleByName("NARROW");
  const DimStyleRecord* got = fromDwg->DimStyleByName("NARROW");
  ASSERT_TRUE(want && got);
  for (const RawGroup& g : want->vars) {
    SCOPED_TRACE(g.code);
    ASSERT_TRUE(got->Find(g.code));
    ExpectSameValue(g.value, got->Find(g.code)->value);
  }
  EXPECT_EQ(got->GetString(3), "<> mm");
  EXPECT_EQ(got->GetReal(40), 2.5);
  std::size_t dims = 0;
  for (const Entity& e : fromDwg->ModelSpace().entities)
    if (const auto* dim = std::get_if<DimensionData>(&e.data)) {
      EXPECT_EQ(dim->style, got->handle);
      ++dims;
    }
  EXPECT_GT(dims, 0u);

  // The VIEW, UCS and VPORT records, each group the DXF form holds.
  const struct {
    const char* table;
    const std::vector<RawTableRecord>& want;
    const std::vector<RawTableRecord>& got;
  } tables[] = {{"VIEW", fromDxf->views, fromDwg->views},
                {"UCS", fromDxf->ucss, fromDwg->ucss},
                {"VPORT", fromDxf->viewports, fromDwg->viewports}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table);
    ASSERT_EQ(t.got.size(), t.want.size());
    ASSERT_FALSE(t.want.empty());
    for (std::size_t i = 0; i < t.want.size(); ++i) {
      EXPECT_EQ(t.got[i].name, t.want[i].name);
      for (const RawGroup& g : t.want[i].groups) {
        if (g.code == 2) continue;
        SCOPED_TRACE(g.code);
        ExpectSameValue(g.value, GroupValue(t.got[i].groups, g.code));
      }
    }
  }
  EXPECT_EQ(GroupValue(fromDwg->views[0].groups, 50), "30");

  // Written again from what was read, the file is the same.
  std::string again;
  ASSERT_TRUE(DwgSaveMemory(*fromDwg, kSaveDwg, kVersionAC1009, again));
  ASSERT_EQ(again.size(), dwg.size());
  EXPECT_TRUE(again == dwg) << "first difference at "
                            << std::mismatch(again.begin(), again.end(), dwg.begin()).first -
                                   again.begin();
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

// Another program may write shorter VIEW, UCS, VPORT or DIMSTYLE records
// than ours: each is read as far as it goes, the fields past its end left
// out. Every record of the table is cut to `keep` bytes and sealed again,
// and the places after the table move with it.
// The header's places of sections and tables that lie past `begin` move
// back by `shrunk` bytes.
void MovePlacesAfter(std::string& f, std::size_t begin, std::size_t shrunk) {
  auto move = [&](std::size_t at) {
    const std::size_t v = U32At(f, at);
    if ((v & 0xFFFFFF) <= begin) return;
    const std::size_t moved = v - shrunk;
    for (std::size_t k = 0; k < 4; ++k) f[at + k] = static_cast<char>((moved >> (8 * k)) & 0xFF);
  };
  for (std::size_t other : {0x2C, 0x36, 0x40, 0x4A, 0x54, 0x3EF, 0x500, 0x512, 0x522, 0x69F})
    move(other + 6);
  for (std::size_t at : {0x14, 0x18, 0x1C, 0x24}) move(at);
}

void ShrinkRecords(std::string& f, std::size_t slot, std::size_t keep) {
  const std::size_t size = U16At(f, slot), count = U16At(f, slot + 2), begin = U32At(f, slot + 6);
  std::string records;
  for (std::size_t i = 0; i < count; ++i) {
    std::string r = f.substr(begin + i * size, keep) + "..";
    SealAt(r, 0, keep, 0xC0C1);
    records += r;
  }
  f.replace(begin, size * count, records);
  MovePlacesAfter(f, begin, (size - keep - 2) * count);
  f[slot] = static_cast<char>((keep + 2) & 0xFF);
  f[slot + 1] = static_cast<char>((keep + 2) >> 8);
  SealAt(f, 0, 0x6BD, 0xC0C1);
}

TEST_F(DwgR12, ShorterTableRecordsOfOtherProgramsAreReadAsFarAsTheyGo) {
  auto d = DwgNewDrawing(kVersionAC1015);
  ASSERT_TRUE(d);
  d->views.push_back({DwgNextHandle(*d), "FRONT", {{40, "12"}, {44, "2"}, {50, "30"}}});
  DimStyleRecord narrow;
  DwgDimStyleDefaults(*d, narrow);
  narrow.name = "NARROW";
  narrow.Set(146, "1.5");
  narrow.Set(147, "0.2");
  ASSERT_TRUE(DwgAddDimStyle(*d, narrow));
  std::string good;
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveDwg, kVersionAC1009, good));
  const struct {
    const char* table;
    std::size_t slot, keep;
    int kept, left;  // a group code read, one left out
  } cases[] = {{"VIEW without its twist", 0x54, 143, 44, 50},
               {"DIMSTYLE without DIMGAP", 0x522, 314, 146, 147}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    std::string file = good;
    ShrinkRecords(file, c.slot, c.keep);
    auto got = DwgLoadMemory(file);
    ASSERT_TRUE(got) << DwgKitErrorText(DwgKitLastError());
    if (c.slot == 0x54) {
      ASSERT_EQ(got->views.size(), 1u);
      EXPECT_EQ(got->views[0].name, "FRONT");
      EXPECT_EQ(GroupValue(got->views[0].groups, c.kept), "2");
      EXPECT_EQ(GroupValue(got->views[0].groups, c.left), "");
    } else {
      const DimStyleRecord* style = got->DimStyleByName("NARROW");
      ASSERT_TRUE(style);
      EXPECT_EQ(style->GetReal(c.kept), 1.5);
      EXPECT_EQ(style->Find(c.left), nullptr);
    }
  }
}

// Takes the handles out of the model-space entities and clears $HANDLING
// and $HANDSEED, as in a file written without handles.
void StripHandles(std::string& f) {
  const std::size_t begin = U32At(f, 0x14), end = U32At(f, 0x18);
  std::string ents;
  for (std::size_t at = begin, size = 0; at < end; at += size) {
    size = U16At(f, at + 2);
    std::string e = f.substr(at, size);
    const unsigned flags = static_cast<unsigned char>(e[1]);
    if (flags & 0x20) {
      std::size_t p = 8;
      const unsigned extra = (flags & 0x40) ? static_cast<unsigned char>(e[p++]) : 0;
      if (extra & 0x02) p += 2 + U16At(e, p);
      p += (flags & 0x01 ? 1 : 0) + (flags & 0x02 ? 2 : 0) + (flags & 0x04 ? 8 : 0) + (flags & 0x08 ? 8 : 0);
      e.erase(p, 1 + static_cast<unsigned char>(e[p]));
      e[1] = static_cast<char>(flags & ~0x20u);
      e[2] = static_cast<char>(e.size() & 0xFF);
      e[3] = static_cast<char>(e.size() >> 8);
      SealAt(e, 0, e.size() - 2, 0xC0C1);
    }
    ents += e;
  }
  f.replace(begin, end - begin, ents);
  MovePlacesAfter(f, begin, end - begin - ents.size());
  for (std::size_t k = 0x4EC; k < 0x4F6; ++k) f[k] = '\0';
  SealAt(f, 0, 0x6BD, 0xC0C1);
}

// Each block's handles (BLOCK and ENDBLK first, but for model and paper
// space), by block name.
std::map<std::string, std::vector<Handle>> Handles(const Drawing& d) {
  std::map<std::string, std::vector<Handle>> out;
  for (std::size_t i = 0; i < d.blocks.size(); ++i) {
    auto& list = out[d.blocks[i].name];
    if (i >= 2) list = {d.blocks[i].beginHandle, d.blocks[i].endHandle};
    for (const Entity& e : d.blocks[i].entities) list.push_back(e.header.handle);
  }
  return out;
}

// The handles of the tables' records, blocks, dictionaries and styles.
std::vector<Handle> RecordHandles(const Drawing& d) {
  std::vector<Handle> out;
  auto add = [&](const auto& v) {
    for (const auto& r : v) out.push_back(r.handle);
  };
  add(d.lineTypes), add(d.layers), add(d.textStyles), add(d.dimStyles), add(d.appIds);
  add(d.blocks), add(d.dictionaries), add(d.mlineStyles);
  return out;
}

// A table's records are looked up by name as they are read, each once: a
// file of thousands of layers, every tenth named as the one before it in
// other letters' case, and its own layer "0". A name met again is one
// record, with the later record's colour and the earlier one's handle; the
// file's "0" takes the place of the new drawing's, keeping its handle; an
// entity on either record of a name is on that one layer.
TEST_F(DwgR12, LayersOfARepeatedNameAreOneLayerHoweverManyTheTableHolds) {
  auto d = DwgNewDrawing(kVersionAC1009);
  ASSERT_TRUE(d);
  const Handle zero = d->LayerByName("0")->handle;
  d->LayerByName("0")->colour = 5;
  constexpr int kLayers = 3000;
  for (int i = 0; i < kLayers; ++i) {
    LayerRecord layer;
    DwgLayerDefaults(*d, layer);
    // Written as the table holds them: a repeated name cannot be added.
    layer.name = i % 10 == 9 ? "LAYER" + std::to_string(i - 1) : "layer" + std::to_string(i);
    layer.colour = static_cast<std::int16_t>(1 + i % 250);
    layer.handle = DwgNextHandle(*d);
    d->layers.push_back(layer);
  }
  EntityList ms;
  ASSERT_TRUE(DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms));
  for (const char* layer : {"layer8", "LAYER8"}) {
    const auto on = std::find_if(d->layers.begin(), d->layers.end(),
                                 [&](const LayerRecord& r) { return r.name == layer; });
    ASSERT_NE(on, d->layers.end());
    AddEntity(
        *d, ms, kEntLine,
        [](EntityBody& b) {
          std::get<LineData>(b) = {{0, 0, 0}, {1, 1, 0}};
        },
        on->handle);
  }
  std::string dwg;
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveDwg, kVersionAC1009, dwg));
  auto read = DwgLoadMemory(dwg);
  ASSERT_TRUE(read) << DwgKitErrorText(DwgKitLastError());
  ASSERT_EQ(read->layers.size(), 1u + kLayers - kLayers / 10);
  const LayerRecord* first = read->LayerByName("0");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->colour, 5);
  EXPECT_EQ(read->layers.front().name, "0");
  const LayerRecord* eight = read->LayerByName("Layer8");
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->name, "LAYER8");
  EXPECT_EQ(eight->colour, 1 + 9);
  EXPECT_NE(eight->handle, zero);
  const std::vector<Entity>& lines = read->ModelSpace().entities;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].header.layer, eight->handle);
  EXPECT_EQ(lines[1].header.layer, eight->handle);
  std::set<Handle> handles;
  for (const LayerRecord& r : read->layers) EXPECT_TRUE(handles.insert(r.handle).second) << r.name;
}

// Entities keep their handles through R12 DWG as through R12 DXF, and the
// records the reader makes stay clear of them; a file without handles reads
// as before, with handles given anew.
TEST_F(DwgR12, EntitiesKeepTheirHandlesAndTablesStayClearOfThem) {
  auto every = MakeEveryEntityDrawing();
  ASSERT_TRUE(every);
  std::string dxf, dwg;
  ASSERT_TRUE(DwgSaveMemory(*every, kSaveDxf, kVersionAC1009, dxf, 16));
  ASSERT_TRUE(DwgSaveMemory(*every, kSaveDwg, kVersionAC1009, dwg));
  auto fromDxf = DwgLoadMemory(dxf);
  auto fromDwg = DwgLoadMemory(dwg);
  ASSERT_TRUE(fromDxf && fromDwg) << DwgKitErrorText(DwgKitLastError());
  const auto want = Handles(*fromDxf);
  EXPECT_EQ(Handles(*fromDwg), want);
  // The seed passes every entity's handle, and every record the reader
  // made takes a handle from the seed on.
  Handle highest = 0;
  for (const auto& [block, list] : want)
    for (Handle h : list) highest = std::max(highest, h);
  ASSERT_GT(highest, 0u);
  EXPECT_EQ(fromDwg->header.GetHandle("$HANDSEED"), highest + 1);
  EXPECT_EQ(fromDwg->header.GetInt("$HANDLING"), 1);
  for (Handle h : RecordHandles(*fromDwg)) EXPECT_GT(h, highest);
  // Saved again as R12 DXF, the entities keep the handles they came with.
  std::string again;
  ASSERT_TRUE(DwgSaveMemory(*fromDwg, kSaveDxf, kVersionAC1009, again, 16));
  auto reread = DwgLoadMemory(again);
  ASSERT_TRUE(reread);
  EXPECT_EQ(Handles(*reread), want);

  // Without handles: the same entities, each with a handle of its own that
  // no record holds.
  std::string bare = dwg;
  StripHandles(bare);
  auto plain = DwgLoadMemory(bare);
  ASSERT_TRUE(plain) << DwgKitErrorText(DwgKitLastError());
  EXPECT_EQ(Contents(*plain), Contents(*fromDwg));
  EXPECT_EQ(plain->header.Find("$HANDSEED"), nullptr);
  std::set<Handle> seen;
  for (const auto& [block, list] : Handles(*plain))
    for (Handle h : list) EXPECT_TRUE(h != 0 && seen.insert(h).second) << block << " " << h;
  for (Handle h : RecordHandles(*plain)) EXPECT_EQ(seen.count(h), 0u) << h;
}

}  // namespace
