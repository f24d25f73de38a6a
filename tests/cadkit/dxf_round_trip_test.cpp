#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/cadkit/drawing_fixture.h"
#include "tests/cadkit/kit_fixture.h"

using namespace cad;

namespace {

// What a version holds of the fixture: kinds it lacks are left out, and
// before AC1014 the light polyline comes back as a heavy one.
bool VersionHolds(const Drawing& d, std::int16_t type, std::int16_t version) {
  if (version == kVersionAC1009 && (type == kEntEllipse || type == kEntSpline ||
                                    type == kEntMText || type == kEntLeader || type == kEntMLine))
    return false;
  if (version < kVersionAC1014 && (type == d.hatchType || type == d.lwPolylineType)) return false;
  return true;
}

class DxfRoundTrip : public KitTest {};

TEST_F(DxfRoundTrip, EveryEntityComesBackFieldByField) {
  auto original = MakeEveryEntityDrawing();
  ASSERT_TRUE(original);
  for (const DxfForm& form : kDxfForms) {
    SCOPED_TRACE(form.name);
    std::string bytes;
    ASSERT_TRUE(DwgSaveMemory(*original, form.fileType, form.version, bytes));
    auto back = DwgLoadMemory(bytes);
    ASSERT_TRUE(back) << DwgKitErrorText(DwgKitLastError());
    EXPECT_EQ(back->header.GetString("$ACADVER"), VersionName(form.version));
    std::vector<std::string> want, got;
    for (const auto& e : original->ModelSpace().entities)
      if (VersionHolds(*original, e.header.type, form.version))
        want.push_back(DescribeEntity(*original, e));
    std::size_t heavy = 0;
    for (const auto& e : back->ModelSpace().entities) {
      got.push_back(DescribeEntity(*back, e));
      EXPECT_EQ(e.header.owner, back->ModelSpace().handle);
    }
    if (form.version < kVersionAC1014) {
      // The light polyline's heavy form: POLYLINE, three VERTEX, SEQEND,
      // after the mesh's SEQEND; its bulges come with the vertices.
      auto it = std::find_if(got.begin(), got.end(), [](const std::string& s) {
        return s.find("-1.00000") != std::string::npos && s.rfind("VERTEX", 0) == 0;
      });
      ASSERT_NE(it, got.end());
      const auto at = it - got.begin() - 3;
      EXPECT_EQ(got[static_cast<std::size_t>(at)].substr(0, 8), "POLYLINE");
      got.erase(got.begin() + at, got.begin() + at + 5);
      heavy = 5;
    }
    EXPECT_EQ(got, want) << "heavy polyline entities taken out: " << heavy;
    // The block and its attribute definition.
    BlockRecord* door = back->BlockByName("DOOR");
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->entities.size(), 2u);
    EXPECT_EQ(DescribeEntity(*back, door->entities[1]),
              DescribeEntity(*original, original->BlockByName("DOOR")->entities[1]));
    // Tables: the dashed line type and the locked layer.
    LineTypeRecord* dashed = back->LineTypeByName("DASHED");
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(dashed->dashes, (std::vector<double>{0.5, -0.25}));
    bool on = false, frozen = true, frozenNew = true, locked = false;
    ASSERT_TRUE(
        DwgLayerState(*back, back->LayerByName("WALLS")->handle, on, frozen, frozenNew, locked));
    EXPECT_TRUE(on && locked && !frozen);
    EXPECT_EQ(back->LayerByName("WALLS")->lineType, dashed->handle);
    if (form.version >= kVersionAC1012) {
      EXPECT_NE(back->MLineStyleByName("STANDARD"), nullptr);
    }
  }
}

TEST_F(DxfRoundTrip, HandlesSurviveAndNewOnesComeAfterThem) {
  auto original = MakeEveryEntityDrawing();
  std::string bytes;
  ASSERT_TRUE(DwgSaveMemory(*original, kSaveDxf, kVersionAC1015, bytes));
  auto back = DwgLoadMemory(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->ModelSpace().entities.size(), original->ModelSpace().entities.size());
  for (std::size_t i = 0; i < original->ModelSpace().entities.size(); ++i)
    EXPECT_EQ(back->ModelSpace().entities[i].header.handle,
              original->ModelSpace().entities[i].header.handle);
  const Handle fresh = DwgNextHandle(*back);
  EXPECT_FALSE(back->HasHandle(fresh));
  EXPECT_GE(fresh, static_cast<Handle>(back->header.GetHandle("$HANDSEED")));
}

TEST_F(DxfRoundTrip, SaveFileWritesAndFailsCleanly) {
  auto d = MakeEveryEntityDrawing();
  const auto dir =
      std::filesystem::temp_directory_path() / ("cadkit_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "out.dxf").string();
  ASSERT_TRUE(DwgSaveFile(*d, path, kSaveDxf, kVersionAC1014));
  auto back = DwgLoadFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->header.GetString("$ACADVER"), "AC1014");
  // A folder that does not exist: refused, with the cannot-write error.
  EXPECT_FALSE(DwgSaveFile(*d, (dir / "no" / "x.dxf").string(), kSaveDxf, kVersionAC1015));
  EXPECT_EQ(DwgKitLastError(), kKitCannotWrite);
  // Versions the writer lacks and DWG are refused.
  std::string bytes;
  EXPECT_FALSE(DwgSaveMemory(*d, kSaveDxf, 8, bytes));
  EXPECT_EQ(DwgKitLastError(), kKitVersionNotSupported);
  EXPECT_FALSE(DwgLoadFile((dir / "missing.dxf").string()));
  EXPECT_EQ(DwgKitLastError(), kKitFileNotFound);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Writes the fixture in every form into $ORB_CADKIT_OUT for scripts/interop;
// does nothing without it.
TEST_F(DxfRoundTrip, WritesInteropFiles) {
  const char* dir = std::getenv("ORB_CADKIT_OUT");
  if (!dir) GTEST_SKIP() << "ORB_CADKIT_OUT not set";
  auto d = MakeEveryEntityDrawing();
  for (const DxfForm& form : kDxfForms) {
    const std::string name = form.name;
    EXPECT_TRUE(
        DwgSaveFile(*d, std::string(dir) + "/" + name + ".dxf", form.fileType, form.version));
  }
}

}  // namespace

namespace {

// Binary files of R12 give group codes in one byte (255 and two bytes for
// the larger ones); they read as the ASCII file of the same version does.
TEST_F(DxfRoundTrip, BinaryR12ReadsLikeItsAsciiForm) {
  auto d = MakeEveryEntityDrawing();
  std::string ascii, binary;
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveDxf, kVersionAC1009, ascii));
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveBinaryDxf, kVersionAC1009, binary));
  auto a = DwgLoadMemory(ascii);
  auto b = DwgLoadMemory(binary);
  ASSERT_TRUE(a && b) << DwgKitErrorText(DwgKitLastError());
  ASSERT_EQ(a->ModelSpace().entities.size(), b->ModelSpace().entities.size());
  for (std::size_t i = 0; i < a->ModelSpace().entities.size(); ++i)
    EXPECT_EQ(DescribeEntity(*a, a->ModelSpace().entities[i]),
              DescribeEntity(*b, b->ModelSpace().entities[i]));
}

}  // namespace

namespace {

std::string Pairs(std::initializer_list<std::pair<int, const char*>> pairs) {
  std::string s;
  for (const auto& [code, value] : pairs) s += std::to_string(code) + "\n" + value + "\n";
  return s;
}

// Kinds the program does not convert keep their number and their groups and
// are written back; the vertices of a paper-space polyline stay with it even
// without their own paper-space flag.
TEST_F(DxfRoundTrip, KeptKindsAndSubEntitiesFollowTheirOwners) {
  const std::string file = Pairs({{0, "SECTION"},
                                  {2, "HEADER"},
                                  {9, "$ACADVER"},
                                  {1, "AC1015"},
                                  {0, "ENDSEC"},
                                  {0, "SECTION"},
                                  {2, "ENTITIES"},
                                  {0, "XLINE"},
                                  {5, "A0"},
                                  {100, "AcDbEntity"},
                                  {8, "0"},
                                  {100, "AcDbXline"},
                                  {10, "1.5"},
                                  {20, "2.5"},
                                  {30, "0"},
                                  {11, "1"},
                                  {21, "0"},
                                  {31, "0"},
                                  {0, "ACAD_PROXY_ENTITY"},
                                  {5, "A1"},
                                  {8, "0"},
                                  {90, "498"},
                                  {0, "POLYLINE"},
                                  {5, "A2"},
                                  {67, "1"},
                                  {8, "0"},
                                  {66, "1"},
                                  {70, "0"},
                                  {0, "VERTEX"},
                                  {5, "A3"},
                                  {8, "0"},
                                  {10, "1"},
                                  {20, "1"},
                                  {0, "VERTEX"},
                                  {5, "A4"},
                                  {8, "0"},
                                  {10, "2"},
                                  {20, "2"},
                                  {0, "SEQEND"},
                                  {5, "A5"},
                                  {8, "0"},
                                  {0, "ENDSEC"},
                                  {0, "EOF"}});
  auto d = DwgLoadMemory(file);
  ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
  ASSERT_EQ(d->ModelSpace().entities.size(), 2u);
  EXPECT_EQ(d->ModelSpace().entities[0].header.type, kEntXline);
  EXPECT_EQ(std::get<OtherData>(d->ModelSpace().entities[0].data).dxfName, "XLINE");
  EXPECT_EQ(d->ModelSpace().entities[1].header.type, kEntOther);
  ASSERT_EQ(d->PaperSpace().entities.size(), 4u);
  EXPECT_EQ(d->PaperSpace().entities[3].header.type, kEntSeqend);
  std::string out;
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveDxf, kVersionAC1015, out));
  auto back = DwgLoadMemory(out);
  ASSERT_TRUE(back) << DwgKitErrorText(DwgKitLastError());
  ASSERT_EQ(back->ModelSpace().entities.size(), 2u);
  EXPECT_EQ(back->ModelSpace().entities[0].header.type, kEntXline);
  EXPECT_EQ(back->PaperSpace().entities.size(), 4u);
  // The xline's point survives among its kept groups.
  EXPECT_NE(out.find(" 10\n1.5"), std::string::npos);
}

}  // namespace

namespace {

class DxfHatchPattern : public KitTest {};

// The code pairs of a DXF text, in order.
std::vector<std::pair<int, std::string>> CodePairs(const std::string& text) {
  std::vector<std::pair<int, std::string>> pairs;
  std::istringstream in(text);
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!value.empty() && value.back() == '\r') value.pop_back();
    pairs.emplace_back(std::stoi(code), value);
  }
  return pairs;
}

TEST_F(DxfHatchPattern, PatternLineBasePointsAreGroups43And44) {
  auto d = DwgNewDrawing(kVersionAC1015);
  ASSERT_TRUE(d);
  EntityList ms;
  DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms);
  EntityHeader h;
  h.type = d->hatchType;
  EntityBody body;
  DwgEntityDefaults(*d, h, body);
  auto& hatch = std::get<HatchData>(body);
  hatch.solidFill = 0;
  hatch.patternName = "LINES";
  hatch.pathCount = 0;
  hatch.patternLineCount = 1;
  ChunkWriter pw(hatch.pattern);
  pw.Write8(0);
  pw.Write16({1.5, 2.5});
  pw.Write16({0, 1});
  pw.Write2(0);
  h.handle = DwgNextHandle(*d);
  ASSERT_TRUE(DwgEntityListAppend(*d, ms, h, body));
  std::string text;
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveDxf, kVersionAC1015, text));
  const auto pairs = CodePairs(text);
  auto lines = std::find_if(pairs.begin(), pairs.end(),
                            [](const auto& p) { return p.first == 78 && p.second != "0"; });
  ASSERT_NE(lines, pairs.end());
  auto at = std::find_if(lines, pairs.end(), [](const auto& p) { return p.first == 43; });
  ASSERT_NE(at, pairs.end());
  ASSERT_NE(at + 1, pairs.end());
  EXPECT_EQ((at + 1)->first, 44);
  EXPECT_DOUBLE_EQ(std::stod((at + 1)->second), 2.5);

  // Read back, and in the form of files of another writer; the y given as
  // 53 by earlier versions of this toolkit still reads.
  auto baseOf = [](const std::string& dxf) {
    auto back = DwgLoadMemory(dxf);
    EXPECT_TRUE(back) << DwgKitErrorText(DwgKitLastError());
    Point2 base{-1, -1};
    if (!back) return base;
    for (const Entity& e : back->ModelSpace().entities) {
      if (const auto* hd = std::get_if<HatchData>(&e.data)) {
        ChunkReader r(hd->pattern);
        double angle = 0;
        r.Read8(angle);
        r.Read16(base);
      }
    }
    return base;
  };
  EXPECT_EQ(baseOf(text), (Point2{1.5, 2.5}));
  std::string legacy = text;
  const std::size_t y = legacy.find("\n 44\n");
  ASSERT_NE(y, std::string::npos);
  legacy.replace(y, 5, "\n 53\n");
  EXPECT_EQ(baseOf(legacy), (Point2{1.5, 2.5}));
}

}  // namespace
