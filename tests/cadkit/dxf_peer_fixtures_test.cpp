// Files other programs wrote (tests/fixtures/cadkit, made by ezdxf with
// make_fixtures.py) read with the values they were made with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/cadkit/kit_fixture.h"

using namespace cad;

namespace {

class DxfPeerFixtures : public KitTest {};

template <class T>
const T* First(Drawing& d) {
  for (const auto& e : d.ModelSpace().entities)
    if (const T* t = std::get_if<T>(&e.data)) return t;
  return nullptr;
}

TEST_F(DxfPeerFixtures, EzdxfFilesReadWithTheirValues) {
  const struct {
    const char* file;
    const char* version;
    bool modern;       // LWPOLYLINE and HATCH present
    const char* text;  // in the drawing's code page
  } cases[] = {
      {"ezdxf_r12.dxf", "AC1009", false, "Hello"},
      {"ezdxf_r2000.dxf", "AC1015", true, "Hello"},
      {"ezdxf_r2010_cyrillic.dxf", "AC1024", true, "\\U+0421\\U+0442\\U+0435\\U+043D\\U+0430"},
      {"ezdxf_r2000_binary.dxf", "AC1015", true, "Hello"},
      {"ezdxf_r12_binary.dxf", "AC1009", false, "Hello"},  // one-byte group codes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto d = DwgLoadFile(std::string(ORB_TEST_FIXTURES) + "/cadkit/" + c.file);
    ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
    EXPECT_EQ(d->header.GetString("$ACADVER"), c.version);
    LayerRecord* walls = d->LayerByName("Walls");
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->colour, 1);
    const auto* line = First<LineData>(*d);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->start, (Point3{1, 2, 0}));
    EXPECT_EQ(line->end, (Point3{3, 4, 0}));
    const auto* circle = First<CircleData>(*d);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->radius, 2.5);
    const auto* text = First<TextData>(*d);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, c.text);
    EXPECT_EQ(text->height, 0.5);
    const auto* insert = First<InsertData>(*d);
    ASSERT_NE(insert, nullptr);
    BlockRecord block;
    ASSERT_TRUE(DwgBlockByHandle(*d, insert->block, block));
    EXPECT_EQ(block.name, "B1");
    EXPECT_EQ(block.entities.size(), 1u);
    EXPECT_NEAR(insert->rotation, M_PI / 2, 1e-12);
    const auto* lw = First<LwPolylineData>(*d);
    const auto* hatch = First<HatchData>(*d);
    if (!c.modern) {
      EXPECT_EQ(lw, nullptr);
      continue;
    }
    ASSERT_NE(lw, nullptr);
    ASSERT_EQ(lw->vertices.size(), 3u);
    EXPECT_EQ(lw->vertices[0].bulge, 0.5);
    EXPECT_EQ(lw->flags & 1, 1);
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->solidFill, 1);
    EXPECT_EQ(hatch->pathCount, 1);
    ChunkReader r(hatch->boundary);
    std::int32_t flags = 0, n = 0;
    std::int16_t bulges = 0, closed = 0;
    ASSERT_TRUE(r.Read4(flags) && r.Read2(bulges) && r.Read2(closed) && r.Read4(n));
    EXPECT_TRUE(flags & kHatchPathPolyline);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(n, 3);
  }
}

TEST_F(DxfPeerFixtures, ProgressRunsFromZeroToHundred) {
  // A file of some thousand lines reports its way through, not only its
  // ends.
  auto d = DwgNewDrawing(kVersionAC1015);
  EntityList ms;
  DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms);
  for (int i = 0; i < 3000; ++i) {
    EntityHeader h;
    h.type = kEntPoint;
    EntityBody b;
    DwgEntityDefaults(*d, h, b);
    DwgEntityListAppend(*d, ms, h, b);
  }
  const std::string path = testing::TempDir() + "cadkit_progress.dxf";
  ASSERT_TRUE(DwgSaveFile(*d, path, kSaveDxf, kVersionAC1015));
  std::vector<std::int32_t> steps;
  int starts = 0, ends = 0;
  DwgKitSetHooks(
      {[&] { ++starts; }, [&] { ++ends; }, [&](std::int32_t p) { steps.push_back(p); }, nullptr});
  ASSERT_TRUE(DwgLoadFile(path));
  std::remove(path.c_str());
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  ASSERT_GT(steps.size(), 5u);
  EXPECT_EQ(steps.front(), 0);
  EXPECT_EQ(steps.back(), 100);
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

}  // namespace
