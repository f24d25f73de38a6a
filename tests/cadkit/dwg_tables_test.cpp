/*
 * Checks the decoding of layer records, first on fixtures and then on records written bit by bit.
 * The fixture test walks the object map, reads each object's frame to find the layers, and then
 * decodes those with a second reader placed just after the handle. Both tests compare the final
 * bit position, so a field read with the wrong width fails even if the values look plausible.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/dwg_object_frame.h"
#include "platform/cadkit/dwg_sections.h"
#include "platform/cadkit/dwg_tables.h"
#include "tests/common/file_contents.h"

using namespace cad;

namespace {

TEST(DwgTables, FixtureLayersDecodeToTheirDataSize) {
  for (const char* name :
       {"1arc.dwg", "triple_circles.dwg", "4solids.dwg", "six_3dpolylines.dwg"}) {
    SCOPED_TRACE(name);
    const std::string file = FileContents(std::string("/work/shared/fixtures/dwg/") + name);
    if (file.empty()) GTEST_SKIP() << "fixtures not present";
    std::set<std::string> names;
    try {
      const DwgFileHeader h = DwgReadFileHeader(file);
      for (const auto& e : DwgReadObjectMap(file, *h.Find(kDwgSectionObjectMap))) {
        const DwgObjectFrame f = DwgReadObjectFrame(file, e.address, true);
        if (f.type != kDwgLayer) continue;
        DwgBitReader r(std::string_view(file).substr(e.address), e.address);
        // The frame's bit positions count from the start of the object, as does this reader. The
        // common data must be read next, as the layer's own fields follow it.
        r.SetBitPos(f.bitAfterHandle);
        DwgReadObjectCommon(r, true);
        const DwgLayer l = DwgReadLayer(r, true);
        // The decoded fields must use up exactly the data bits the frame announces.
        EXPECT_EQ(r.BitPos() - f.firstDataBit, f.dataBits) << l.name;
        EXPECT_GE(l.color, 1);
        EXPECT_LE(l.color, 257);
        // Layer 0 exists in every drawing, so its absence below would mean that layers were missed
        // or misnamed.
        names.insert(l.name);
      }
    } catch (const DwgDamaged& d) {
      FAIL() << d.what << " at " << d.offset;
    }
    EXPECT_TRUE(names.count("0")) << ::testing::PrintToString(names);
  }
}

TEST(DwgTables, LayerFlagsOfEachRelease) {
  struct Case {
    bool r2000;
    std::int16_t flags;  // 2000: the flag word; R13/R14: frozen, on, new, locked bits
    std::int16_t color;
    // For 2000, off follows the colour's sign: the second row has no 0x10 bit and yet isn't off.
    // For R14 it follows the on bit: 0b1001 is frozen, not on, not new and locked, so off with a
    // positive colour.
    bool frozen, off, locked;
  } const cases[] = {
      {true, 0x10, 7, false, false, false},    {true, 0x01 | 0x08, 1, true, false, true},
      {true, 0x10, -3, false, true, false},  // a negative colour: off
      {false, 0b0100, 5, false, false, false}, {false, 0b1001, 5, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + (c.r2000 ? " 2000" : " R14"));
    DwgBitWriter w;
    // The fields must be written in the order DwgReadLayer takes them, as the bits carry no tags.
    w.TV("Walls");
    w.B(false);
    w.BS(0);
    w.B(false);
    if (c.r2000) {
      w.BS(c.flags);
    } else {
      // Highest bit first, so frozen is written before on, new and locked.
      for (int bit = 3; bit >= 0; --bit) w.B((c.flags >> bit) & 1);
    }
    w.BS(c.color);
    const std::string bytes = w.Bytes();
    DwgBitReader r(bytes);
    const DwgLayer l = DwgReadLayer(r, c.r2000);
    EXPECT_EQ(l.name, "Walls");
    EXPECT_EQ(l.frozen, c.frozen);
    EXPECT_EQ(l.off, c.off);
    EXPECT_EQ(l.locked, c.locked);
    // The sign only marks the layer as off; -3 must come back as colour 3.
    EXPECT_EQ(l.color, std::abs(c.color));
    EXPECT_EQ(r.BitPos(), w.BitPos());
  }
}

}  // namespace
