// The peer table of the toolkit: each DWG fixture of another program read
// by the toolkit and written as a DXF file (AC1015), and read again by
// ezdxf (with its auditor) and ogrinfo: no ezdxf error, and the same
// entities per type and per layer as the toolkit reads, but for the
// differences each row names with its reason. Skips a peer that is missing.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/cadkit/kit_fixture.h"
#include "tests/cadkit/peer_table.h"

namespace {

namespace fs = std::filesystem;
using peer_table::Expected;

const std::string kPeerFixtureFolder = std::string(ORB_TEST_FIXTURES) + "/../exchange/fixtures/dwg/";
const std::string kScript = std::string(ORB_TEST_FIXTURES) + "/../cadkit/peer_counts.py";

const char* const kNoInfiniteLines =
    "ogrinfo's DXF driver reads no RAY or XLINE: unbounded lines have no geometry there";

class DwgFixturePeers : public KitTest {};

TEST_F(DwgFixturePeers, EachFixtureWrittenAsDxfReadsTheSameInEzdxfAndOgrinfo) {
  struct Row {
    const char* file;
    std::vector<Expected> differences;
  };
  const Row rows[] = {
      {"1arc.dwg", {}},
      {"triple_circles.dwg", {}},
      {"4solids.dwg", {}},
      {"5rays_3xlines.dwg",
       {{"ogr-type", "RAY", -1, kNoInfiniteLines},
        {"ogr-type", "XLINE", -1, kNoInfiniteLines},
        {"ogr-layer", "0", -1, kNoInfiniteLines}}},
      {"six_3dpolylines.dwg", {}},
      {"256_lwpolylines_7vertexes.dwg", {}},
      {"24127_circles_128_lines.dwg", {}},
  };
  // The files are kept in ORB_CADKIT_OUT when it is set (scripts/interop).
  const char* keep = std::getenv("ORB_CADKIT_OUT");
  const fs::path out =
      keep ? fs::path(keep)
           : fs::temp_directory_path() / ("dwg_fixture_peers_" + std::to_string(::getpid()));
  fs::create_directories(out);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    auto d = cad::DwgLoadFile(kPeerFixtureFolder + row.file);
    ASSERT_TRUE(d) << cad::DwgKitErrorText(cad::DwgKitLastError());
    const fs::path dxf = out / (fs::path(row.file).stem().string() + ".dxf");
    ASSERT_TRUE(cad::DwgSaveFile(*d, dxf.string(), cad::kSaveDxf, cad::kVersionAC1015));
    cad::DwgFreeDrawing(d);
    // What the toolkit reads in the file it wrote.
    auto back = cad::DwgLoadFile(dxf.string());
    ASSERT_TRUE(back) << cad::DwgKitErrorText(cad::DwgKitLastError());
    const peer_table::KitCounts kit = peer_table::CountModelSpace(*back);
    cad::DwgFreeDrawing(back);
    ASSERT_FALSE(kit.types.empty());
    peer_table::ExpectSameCounts(peer_table::ReadWithPeers(kScript, dxf.string()), kit,
                                 row.differences);
  }
  if (!keep) fs::remove_all(out);
}

}  // namespace

namespace {

class DwgRaysAndXlines : public KitTest {};

// The rays and xlines of a DWG fixture saved as DWG and as DXF come back
// with their layer, colour and values to the last bit.
TEST_F(DwgRaysAndXlines, ComeBackWithTheirCommonDataAtFullPrecision) {
  auto d = cad::DwgLoadFile(kPeerFixtureFolder + "5rays_3xlines.dwg");
  ASSERT_TRUE(d) << cad::DwgKitErrorText(cad::DwgKitLastError());
  const auto& want = d->ModelSpace().entities;
  ASSERT_EQ(want.size(), 8u);
  for (const std::int16_t type : {cad::kSaveDwg, cad::kSaveDxf}) {
    SCOPED_TRACE(type);
    std::string out;
    ASSERT_TRUE(cad::DwgSaveMemory(*d, type, cad::kVersionAC1015, out, 16))
        << cad::DwgKitErrorText(cad::DwgKitLastError());
    auto back = cad::DwgLoadMemory(out);
    ASSERT_TRUE(back) << cad::DwgKitErrorText(cad::DwgKitLastError());
    const auto& got = back->ModelSpace().entities;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].header.type, want[i].header.type);
      EXPECT_EQ(back->LayerByHandle(got[i].header.layer)->name,
                d->LayerByHandle(want[i].header.layer)->name);
      EXPECT_EQ(got[i].header.colour, want[i].header.colour);
      // The point and direction, groups 10 to 31, as numbers.
      auto values = [](const cad::Entity& e) {
        std::map<int, double> v;
        for (const auto& g : std::get<cad::OtherData>(e.data).groups)
          if (g.code >= 10 && g.code <= 31) v[g.code] = std::stod(g.value);
        return v;
      };
      EXPECT_EQ(values(got[i]), values(want[i]));
      EXPECT_EQ(values(got[i]).size(), 6u);
    }
  }
}

}  // namespace
