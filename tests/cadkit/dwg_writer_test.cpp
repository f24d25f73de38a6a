// Drawings written as DWG 2000 files and read back by the reader.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <iterator>

#include "platform/cadkit/dwg_reader.h"
#include "platform/cadkit/dwg_writer.h"
#include "tests/cadkit/drawing_fixture.h"
#include "tests/cadkit/kit_fixture.h"
#include "tests/common/file_contents.h"

using namespace cad;

namespace {

class DwgWriter : public KitTest {};

TEST_F(DwgWriter, FixturesWrittenAndReadBackKeepTheirEntities) {
  for (const char* name : {"1arc.dwg", "triple_circles.dwg", "4solids.dwg", "six_3dpolylines.dwg",
                           "256_lwpolylines_7vertexes.dwg", "24127_circles_128_lines.dwg"}) {
    SCOPED_TRACE(name);
    const std::string file = FileContents(std::string("/work/shared/fixtures/dwg/") + name);
    if (file.empty()) GTEST_SKIP() << "fixtures not present";
    auto d = DwgLoadMemory(file);
    ASSERT_TRUE(d);
    const std::string out = DwgWriteDrawing(*d);
    if (const char* dir = std::getenv("ORB_CADKIT_OUT"))
      std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << out;
    auto back = DwgLoadMemory(out);
    ASSERT_TRUE(back) << DwgKitErrorText(DwgKitLastError());
    ASSERT_EQ(back->ModelSpace().entities.size(), d->ModelSpace().entities.size());
    for (std::size_t i = 0; i < d->ModelSpace().entities.size(); ++i) {
      EXPECT_EQ(back->ModelSpace().entities[i].data, d->ModelSpace().entities[i].data) << i;
      EXPECT_EQ(back->ModelSpace().entities[i].header.handle,
                d->ModelSpace().entities[i].header.handle);
    }
  }
}

// Compares every entity of `d` with the one `back` holds by the same
// place, and the tables' records; returns how many entities compared.
std::size_t ExpectSameDrawing(const Drawing& d, const Drawing& back, DwgRelease release,
                              const DwgWriteReport& report) {
  // Kinds the writer does not encode (those kept as read) are left out and
  // counted.
  auto unwritten = [&](const Entity& e) { return std::holds_alternative<OtherData>(e.data); };
  std::size_t left = 0, compared = 0;
  for (const auto& b : d.blocks) {
    const BlockRecord* got = const_cast<Drawing&>(back).BlockByHandle(b.handle);
    EXPECT_NE(got, nullptr) << b.name;
    if (!got) continue;
    EXPECT_EQ(got->name, b.name);
    std::size_t k = 0;
    for (const auto& e : b.entities) {
      SCOPED_TRACE(const_cast<Drawing&>(d).EntityName(e.header.type));
      if (unwritten(e)) {
        ++left;
        continue;
      }
      EXPECT_LT(k, got->entities.size());
      if (k >= got->entities.size()) break;
      const Entity& g = got->entities[k++];
      EXPECT_EQ(g.header.handle, e.header.handle);
      EntityBody want = e.data;
      // A 2000 file keeps no leader colour of its own (R13/R14 files do).
      if (auto* ld = std::get_if<LeaderData>(&want); ld && release == DwgRelease::k2000)
        ld->colour = 256;
      EXPECT_EQ(g.data, want);
      EXPECT_EQ(g.header.layer, e.header.layer);
      EXPECT_EQ(g.header.colour, e.header.colour);
      EXPECT_EQ(g.header.lineType, e.header.lineType);
      EXPECT_EQ(g.header.extrusion, e.header.extrusion);
      EXPECT_EQ(g.header.thickness, e.header.thickness);
      EXPECT_EQ(g.header.xdata, e.header.xdata);
      ++compared;
    }
    EXPECT_EQ(k, got->entities.size());
  }
  EXPECT_EQ(report.skipped, left);
  // The tables come back with their records.
  Drawing& bk = const_cast<Drawing&>(back);
  for (const auto& l : d.layers) {
    const LayerRecord* g = bk.LayerByHandle(l.handle);
    EXPECT_NE(g, nullptr) << l.name;
    if (!g) continue;
    EXPECT_EQ(g->name, l.name);
    EXPECT_EQ(g->colour, l.colour);
    EXPECT_EQ(g->flags & 7, l.flags & 7);
    EXPECT_EQ(g->lineType, l.lineType);
  }
  for (const auto& s : d.textStyles) {
    const TextStyleRecord* g = bk.TextStyleByHandle(s.handle);
    EXPECT_NE(g, nullptr) << s.name;
    if (!g) continue;
    EXPECT_EQ(g->fontFile, s.fontFile);
    EXPECT_EQ(g->widthFactor, s.widthFactor);
  }
  for (const auto& lt : d.lineTypes) {
    const LineTypeRecord* g = bk.LineTypeByHandle(lt.handle);
    EXPECT_NE(g, nullptr) << lt.name;
    if (!g) continue;
    EXPECT_EQ(g->dashes, lt.dashes);
    EXPECT_EQ(g->patternLength, lt.patternLength);
  }
  return compared;
}

TEST_F(DwgWriter, EveryEntityDrawingComesBackFieldByField) {
  auto d = MakeEveryEntityDrawing();
  DwgWriteReport report;
  const std::string out = DwgWriteDrawing(*d, &report);
  if (const char* dir = std::getenv("ORB_CADKIT_OUT"))
    std::ofstream(std::string(dir) + "/every_entity.dwg", std::ios::binary) << out;
  auto back = DwgLoadMemory(out);
  ASSERT_TRUE(back) << DwgKitErrorText(DwgKitLastError());
  EXPECT_GT(ExpectSameDrawing(*d, *back, DwgRelease::k2000, report), 20u);
  // Written twice, the two files are the same bytes.
  EXPECT_EQ(DwgWriteDrawing(*d), out);
}

// R13 and R14 files, written by the writer in those forms (no other program
// at hand makes them), read back with the fields of their release: the
// leader's own colour, the R13/R14 forms of lines, faces, texts, inserts,
// layers and block records, no layouts.
TEST_F(DwgWriter, EarlierReleasesComeBackFieldByField) {
  const struct {
    DwgRelease release;
    const char* version;
  } kCases[] = {{DwgRelease::kR13, "AC1012"}, {DwgRelease::kR14, "AC1014"}};
  auto d = MakeEveryEntityDrawing();
  const std::string r2000 = DwgWriteDrawing(*d);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.version);
    DwgWriteReport report;
    const std::string out = DwgWriteDrawing(*d, &report, c.release);
    if (const char* dir = std::getenv("ORB_CADKIT_OUT"))
      std::ofstream(std::string(dir) + "/every_entity_" + c.version + ".dwg", std::ios::binary)
          << out;
    EXPECT_EQ(out.substr(0, 6), c.version);
    EXPECT_NE(out, r2000);
    auto back = DwgLoadMemory(out);
    ASSERT_TRUE(back) << DwgKitErrorText(DwgKitLastError());
    EXPECT_EQ(back->header.GetString("$ACADVER"), c.version);
    EXPECT_GT(ExpectSameDrawing(*d, *back, c.release, report), 20u);
    // No layouts: the named object dictionary has none.
    const DictionaryObject* root = back->DictionaryByHandle(back->rootDictionary);
    ASSERT_NE(root, nullptr);
    for (const auto& [name, h] : root->entries) EXPECT_NE(name, "ACAD_LAYOUT");
  }
}

TEST_F(DwgWriter, SavingAsDwgWritesEveryExportedKindAndRefusesKindsKeptAsRead) {
  // Every kind the exchange writes, annotations included, is saved as DWG
  // in the release asked for and reads back. Release 13 has no lightweight
  // polylines and no hatches: the polylines come back as 2D polylines with
  // the same points, the hatches are left out and named.
  auto every = MakeEveryEntityDrawing();
  const auto count = [](const Drawing& d, auto pick) {
    std::size_t n = 0;
    for (const auto& e : d.blocks[0].entities) n += pick(e) ? 1 : 0;
    return n;
  };
  const auto isLw = [](const cad::Entity& e) { return std::holds_alternative<LwPolylineData>(e.data); };
  const auto isHatch = [](const cad::Entity& e) { return std::holds_alternative<HatchData>(e.data); };
  const auto isPolyline = [](const cad::Entity& e) { return e.header.type == kEntPolyline; };
  const std::size_t lwCount = count(*every, isLw), hatchCount = count(*every, isHatch);
  ASSERT_GT(lwCount, 0u);
  ASSERT_GT(hatchCount, 0u);
  const struct {
    std::int16_t version;
    const char* name;
  } kCases[] = {{kVersionAC1015, "AC1015"},
                {kVersionAC1014, "AC1014"},
                {kVersionAC1012, "AC1012"},
                {kVersionAC1009, "AC1009"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    ASSERT_TRUE(DwgSaveMemory(*every, kSaveDwg, c.version, bytes)) << DwgKitErrorText(DwgKitLastError());
    EXPECT_EQ(bytes.substr(0, 6), c.name);
    auto back = DwgLoadMemory(bytes);
    ASSERT_TRUE(back) << DwgKitErrorText(DwgKitLastError());
    EXPECT_EQ(back->header.GetString("$ACADVER"), c.name);
    const SaveLosses losses = DwgLastSaveLosses();
    if (c.version == kVersionAC1009) {
      // Release 12 holds what R12 DXF holds: no lightweight polylines, no
      // hatches, the kinds it lacks named.
      EXPECT_EQ(count(*back, isLw), 0u);
      EXPECT_EQ(count(*back, isHatch), 0u);
      EXPECT_EQ(count(*back, isPolyline), count(*every, isPolyline) + lwCount);
      EXPECT_NE(std::find(losses.kinds.begin(), losses.kinds.end(), "HATCH"), losses.kinds.end());
    } else if (c.version == kVersionAC1012) {
      EXPECT_EQ(count(*back, isLw), 0u);
      EXPECT_EQ(count(*back, isHatch), 0u);
      EXPECT_EQ(count(*back, isPolyline), count(*every, isPolyline) + lwCount);
      EXPECT_EQ(losses.count, hatchCount);
      EXPECT_EQ(losses.kinds, std::vector<std::string>{"HATCH"});
    } else {
      EXPECT_EQ(count(*back, isLw), lwCount);
      EXPECT_EQ(count(*back, isHatch), hatchCount);
      EXPECT_EQ(losses.count, 0u);
    }
  }
  // The drawing handed over is left as it was.
  EXPECT_EQ(count(*every, isLw), lwCount);
  // A version the toolkit does not know: refused, nothing written.
  std::string bytes = "old";
  EXPECT_FALSE(DwgSaveMemory(*every, kSaveDwg, 99, bytes));
  EXPECT_EQ(DwgKitLastError(), kKitVersionNotSupported);
  EXPECT_TRUE(bytes.empty());

  // A kind kept only as read (a REGION) is refused by name, and nothing is
  // written.
  auto plain = DwgNewDrawing(kVersionAC1015);
  EntityList ms;
  DwgBlockEntityList(*plain, DwgSpaceBlockHandle(*plain, 1), ms);
  EntityHeader h;
  h.type = kEntCircle;
  EntityBody body;
  DwgEntityDefaults(*plain, h, body);
  h.handle = DwgNextHandle(*plain);
  std::get<CircleData>(body) = {{1, 2, 0}, 3};
  ASSERT_TRUE(DwgEntityListAppend(*plain, ms, h, body));
  EntityHeader rh = h;
  rh.type = kEntRegion;
  rh.handle = DwgNextHandle(*plain);
  EntityBody region = OtherData{"REGION", {}};
  ASSERT_TRUE(DwgEntityListAppend(*plain, ms, rh, region));
  bytes.clear();
  EXPECT_FALSE(DwgSaveMemory(*plain, kSaveDwg, kVersionAC1015, bytes));
  EXPECT_EQ(DwgKitLastError(), kKitVersionNotSupported);
  const std::string text = DwgKitErrorText(kKitVersionNotSupported);
  EXPECT_NE(text.find("REGION"), std::string::npos) << text;
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
