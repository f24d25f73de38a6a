#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_curves.h"
#include "platform/cadkit/dwg_entity_common.h"
#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/dwg_object_frame.h"
#include "platform/cadkit/dwg_sections.h"
#include "tests/common/file_contents.h"

using namespace cad;

namespace {

// Every LINE, CIRCLE and ARC of the fixtures decodes to exactly the data
// size its frame gives, with sound values.
TEST(DwgCurves, FixtureCurvesEndWhereTheirFramesSay) {
  int decoded = 0;
  for (const char* name : {"1arc.dwg", "triple_circles.dwg", "24127_circles_128_lines.dwg"}) {
    SCOPED_TRACE(name);
    const std::string file = FileContents(std::string("/work/shared/fixtures/dwg/") + name);
    if (file.empty()) GTEST_SKIP() << "fixtures not present";
    try {
      const DwgFileHeader h = DwgReadFileHeader(file);
      const auto map = DwgReadObjectMap(file, *h.Find(kDwgSectionObjectMap));
      std::map<std::uint64_t, std::uint32_t> where;
      for (const auto& e : map) where[e.handle] = e.address;
      for (const auto& e : map) {
        const DwgObjectFrame f = DwgReadObjectFrame(file, e.address, true);
        if (f.type != kDwgLine && f.type != kDwgCircle && f.type != kDwgArc) continue;
        DwgBitReader r(std::string_view(file).substr(e.address), e.address);
        r.SetBitPos(f.bitAfterHandle);
        const DwgEntityCommon common = DwgReadEntityCommon(r, true);
        const DwgCurve c = f.type == kDwgLine     ? DwgReadLine(r, true)
                           : f.type == kDwgCircle ? DwgReadCircle(r, true)
                                                  : DwgReadArc(r, true);
        ASSERT_EQ(r.BitPos() - f.firstDataBit, f.dataBits)
            << "type " << f.type << " at " << e.address;
        if (f.type != kDwgLine) {
          EXPECT_GT(c.radius, 0.0);
        }
        const double len =
            std::sqrt(c.extrusion[0] * c.extrusion[0] + c.extrusion[1] * c.extrusion[1] +
                      c.extrusion[2] * c.extrusion[2]);
        EXPECT_NEAR(len, 1.0, 1e-9);
        // The handle references follow the data; the layer is a LAYER.
        r.SetBitPos(f.firstDataBit + f.dataBits);
        const DwgEntityRefs refs = DwgReadEntityRefs(r, common, f.handle, true);
        ASSERT_TRUE(where.count(refs.layer)) << "layer " << refs.layer;
        EXPECT_EQ(DwgReadObjectFrame(file, where[refs.layer], true).type, kDwgLayer);
        ++decoded;
      }
    } catch (const DwgDamaged& d) {
      FAIL() << d.what << " at " << d.offset;
    }
  }
  EXPECT_EQ(decoded, 1 + 3 + 24127 + 128);
}

TEST(DwgCurves, LineWrittenInEachReleaseReadsBack) {
  for (const bool r2000 : {true, false}) {
    SCOPED_TRACE(r2000);
    DwgBitWriter w;
    const double start[3] = {1.5, -2.0, 0.0}, end[3] = {1.5, 7.25, 0.0}, up[3] = {0, 0, 1};
    if (r2000) {
      w.B(true);
      w.RD(start[0]);
      w.DD(end[0], start[0]);
      w.RD(start[1]);
      w.DD(end[1], start[1]);
    } else {
      for (double v : start) w.BD(v);
      for (double v : end) w.BD(v);
    }
    w.BT(3.0, r2000);
    w.BE(up, r2000);
    const std::string bytes = w.Bytes();
    DwgBitReader r(bytes);
    const DwgCurve c = DwgReadLine(r, r2000);
    EXPECT_EQ(r.BitPos(), w.BitPos());
    EXPECT_EQ(c.start[1], -2.0);
    EXPECT_EQ(c.end[0], 1.5);
    EXPECT_EQ(c.end[1], 7.25);
    EXPECT_EQ(c.thickness, 3.0);
    EXPECT_EQ(c.extrusion[2], 1.0);
  }
}

}  // namespace
