#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/dwg_object_frame.h"
#include "platform/cadkit/dwg_sections.h"
#include "tests/common/file_contents.h"

using namespace cad;

namespace {

// Objects counted by type over a fixture, each frame's handle checked
// against its object map entry.
std::map<std::int16_t, int> CountTypes(const std::string& file) {
  const DwgFileHeader h = DwgReadFileHeader(file);
  std::map<std::int16_t, int> counts;
  for (const auto& e : DwgReadObjectMap(file, *h.Find(kDwgSectionObjectMap))) {
    const DwgObjectFrame f = DwgReadObjectFrame(file, e.address, true);
    EXPECT_EQ(f.handle, e.handle) << "at " << e.address;
    ++counts[f.type];
  }
  return counts;
}

TEST(DwgObjectFrame, FixtureEntitiesCountAsTheirNamesSay) {
  struct Case {
    const char* name;
    std::int16_t type;
    int count;
  } const cases[] = {
      {"1arc.dwg", kDwgArc, 1},
      {"triple_circles.dwg", kDwgCircle, 3},
      {"24127_circles_128_lines.dwg", kDwgCircle, 24127},
      {"24127_circles_128_lines.dwg", kDwgLine, 128},
      {"4solids.dwg", kDwgSolid, 4},
      {"5rays_3xlines.dwg", kDwgRay, 5},
      {"5rays_3xlines.dwg", kDwgXline, 3},
      {"six_3dpolylines.dwg", kDwgPolyline3d, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(c.type));
    const std::string file = FileContents(std::string("/work/shared/fixtures/dwg/") + c.name);
    if (file.empty()) GTEST_SKIP() << "fixtures not present";
    try {
      const auto counts = CountTypes(file);
      EXPECT_EQ(counts.count(c.type) ? counts.at(c.type) : 0, c.count);
      // Every drawing holds its layer table with layer "0".
      EXPECT_EQ(counts.count(kDwgLayerControl) ? counts.at(kDwgLayerControl) : 0, 1);
      EXPECT_GE(counts.count(kDwgLayer) ? counts.at(kDwgLayer) : 0, 1);
    } catch (const DwgDamaged& d) {
      FAIL() << d.what << " at " << d.offset;
    }
  }
}

TEST(DwgObjectFrame, WrittenFramesReadBackAndBadOnesFail) {
  DwgBitWriter body;
  body.BS(kDwgLine);
  body.RL(40);
  body.H({0, 0x2A});
  body.B(true);
  const std::string data = body.Bytes();
  DwgBitWriter w;
  w.MS(static_cast<std::uint32_t>(data.size()));
  w.RawBytes(data);
  std::string file = std::string(3, '\0') + w.Bytes() + std::string(2, '\0');
  const DwgObjectFrame f = DwgReadObjectFrame(file, 3, true);
  EXPECT_EQ(f.type, kDwgLine);
  EXPECT_EQ(f.dataBits, 40u);
  EXPECT_EQ(f.handle, 0x2Au);
  EXPECT_EQ(f.bitAfterHandle, 16 + 2 + 8 + 32 + 16u);  // MS, BS, RL, H

  std::string oversize = file;
  oversize[3] = 0x7F;  // a size past the end of the file
  EXPECT_THROW(DwgReadObjectFrame(oversize, 3, true), DwgDamaged);
  std::string small = file;
  small[3] = 2;  // the size ends inside the frame
  EXPECT_THROW(DwgReadObjectFrame(small, 3, true), DwgDamaged);
}

}  // namespace
