// The annotation entities' field walks: what the writer puts down the
// reader takes up, in each release's form; counts a damaged object cannot
// hold are refused with the damaged-file error; hatch chunk lists that do
// not hold what they claim are not written.
#include <gtest/gtest.h>

#include <functional>

#include "platform/cadkit/dwg_annotations.h"
#include "platform/cadkit/dwg_writer.h"
#include "tests/cadkit/kit_fixture.h"

using namespace cad;

namespace {

constexpr DwgRelease kReleases[] = {DwgRelease::kR13, DwgRelease::kR14, DwgRelease::k2000};

// Writes with `write`, reads back with `read` from the bytes written,
// checking the reader ends where the writer did.
template <class W, class R>
void RoundTrip(W write, R read) {
  DwgBitWriter w;
  DwgFieldWriter out(w);
  write(out);
  const std::size_t bits = w.BitPos();
  const std::string bytes = w.Bytes();
  DwgBitReader r(bytes, 100);
  DwgFieldReader in(r);
  read(in);
  EXPECT_EQ(r.BitPos(), bits);
}

TEST(DwgAnnotations, DimensionKindsAndMarksComeBackInEachRelease) {
  // The kind in the low bits; 32 the block is the dimension's own, 64 an X
  // ordinate, 128 the text placed by the user.
  const std::int16_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 6 | 64, 0 | 128, 4 | 32 | 128};
  for (DwgRelease release : kReleases) {
    for (std::int16_t kind : kinds) {
      SCOPED_TRACE(std::to_string(kind) + " in release " + std::to_string(int(release)));
      DimensionData d;
      d.dimType = kind;
      d.definition = {1, 2, 3};
      d.textMid = {4, 5, 0.5};
      d.p13 = {6, 7, 0};
      d.p14 = {8, 9, 0};
      d.p15 = {10, 11, 0};
      d.p16 = {12, 13, 0};
      d.rotation = 0.5;
      d.oblique = 0.25;
      d.leaderLength = 1.5;
      d.text = "<> mm";
      d.attachment = 2;
      d.hasInsertion = true;
      d.insertion = {0.5, 0.75, 0.5};
      const std::int16_t type = DwgDimensionTypeOf(kind);
      DwgDimension out = DwgDimensionOut(d, {0, 0, 1}), in;
      RoundTrip([&](DwgFieldWriter& io) { DwgDimensionFields(io, type, out, release); },
                [&](DwgFieldReader& io) { DwgDimensionFields(io, type, in, release); });
      const DimensionData back = DwgDimensionIn(in, type);
      EXPECT_EQ(back.dimType, kind);
      EXPECT_EQ(back.definition, d.definition);
      EXPECT_EQ(back.textMid, d.textMid);
      EXPECT_EQ(back.text, d.text);
      EXPECT_EQ(back.insertion, d.insertion);
      // The text's attachment is kept from 2000 on.
      EXPECT_EQ(back.attachment, release == DwgRelease::k2000 ? 2 : 5);
      // Each kind keeps the points it has.
      switch (kind & 7) {
        case 0:
          EXPECT_EQ(back.rotation, d.rotation);
          [[fallthrough]];
        case 1:
          EXPECT_EQ(back.oblique, d.oblique);
          EXPECT_EQ(back.p13, d.p13);
          EXPECT_EQ(back.p14, d.p14);
          EXPECT_EQ(back.p15, Point3{});
          break;
        case 2:
          EXPECT_EQ(back.p16, d.p16);
          EXPECT_EQ(back.p15, d.p15);
          break;
        case 3:
        case 4:
          EXPECT_EQ(back.p15, d.p15);
          EXPECT_EQ(back.leaderLength, d.leaderLength);
          EXPECT_EQ(back.p13, Point3{});
          break;
        case 5:
          EXPECT_EQ(back.p13, d.p13);
          EXPECT_EQ(back.p15, d.p15);
          break;
        case 6:
          EXPECT_EQ(back.p14, d.p14);
          EXPECT_EQ(back.leaderLength, 0);
          break;
      }
    }
  }
}

TEST(DwgAnnotations, LeaderKeepsItsColourOnlyInR13AndR14) {
  for (DwgRelease release : kReleases) {
    SCOPED_TRACE(int(release));
    LeaderData d;
    d.vertices = {{0, 0, 0}, {2, 2, 0}, {4, 2, 0.5}};
    d.arrowHead = 0;
    d.hookline = 1;
    d.pathType = 1;
    d.creation = 2;
    d.textHeight = 0.25;
    d.textWidth = 3;
    d.colour = 4;
    DwgLeader out = DwgLeaderOut(d, {0, 0, 1}), in;
    RoundTrip([&](DwgFieldWriter& io) { DwgLeaderFields(io, out, release); },
              [&](DwgFieldReader& io) { DwgLeaderFields(io, in, release); });
    LeaderData want = d;
    if (release == DwgRelease::k2000) want.colour = 256;
    EXPECT_EQ(DwgLeaderIn(in), want);
  }
}

TEST(DwgAnnotations, MultilineVerticesGetAListPerStyleLine) {
  MLineData d;
  d.styleElements = 2;
  d.flags = 3;
  d.justification = 1;
  MLineVertex v;
  v.location = {1, 2, 0};
  v.elementParams = {{0.5, 0.25}};  // one list short, the fill lists missing
  d.vertices = {v, v};
  DwgMLine out = DwgMLineOut(d, {0, 0, 1}), in;
  RoundTrip([&](DwgFieldWriter& io) { DwgMLineFields(io, out); },
            [&](DwgFieldReader& io) { DwgMLineFields(io, in); });
  const MLineData back = DwgMLineIn(in);
  ASSERT_EQ(back.vertices.size(), 2u);
  EXPECT_EQ(back.styleElements, 2);
  EXPECT_EQ(back.vertices[1].elementParams, (std::vector<std::vector<double>>{{0.5, 0.25}, {}}));
  EXPECT_EQ(back.vertices[1].fillParams.size(), 2u);
  EXPECT_EQ(back.justification, 1);
  EXPECT_EQ(back.flags, 3);
}

// A few bytes whose counts claim far more than they hold.
TEST(DwgAnnotations, CountsBeyondTheObjectAreRefusedWithTheirOffset) {
  struct Case {
    const char* what;
    std::function<void(DwgBitWriter&)> write;
    std::function<void(DwgFieldReader&)> read;
    const char* message;
  };
  const Case cases[] = {
      {"hatch paths",
       [](DwgBitWriter& w) {
         w.BD(0);
         w.BD(0), w.BD(0), w.BD(1);
         w.TV("SOLID");
         w.B(true);
         w.B(false);
         w.BL(1000000);
       },
       [](DwgFieldReader& io) {
         DwgHatch h;
         DwgHatchFields(io, h);
       },
       "more hatch boundary paths"},
      {"hatch edge of an unknown type",
       [](DwgBitWriter& w) {
         w.BD(0);
         w.BD(0), w.BD(0), w.BD(1);
         w.TV("SOLID");
         w.B(true);
         w.B(false);
         w.BL(1);
         w.BL(0);  // an edge path
         w.BL(1);
         w.RC(9);
         for (int i = 0; i < 40; ++i) w.BD(0);
       },
       [](DwgFieldReader& io) {
         DwgHatch h;
         DwgHatchFields(io, h);
       },
       "a hatch edge of unknown type 9"},
      {"multiline vertices",
       [](DwgBitWriter& w) {
         w.BD(1);
         w.RC(0);
         for (int i = 0; i < 6; ++i) w.BD(0);
         w.BS(1);
         w.RC(2);
         w.BS(30000);
       },
       [](DwgFieldReader& io) {
         DwgMLine m;
         DwgMLineFields(io, m);
       },
       "more multiline vertices"},
      {"leader vertices",
       [](DwgBitWriter& w) {
         w.B(false);
         w.BS(0);
         w.BS(3);
         w.BL(0x7FFFFFF);
       },
       [](DwgFieldReader& io) {
         DwgLeader l;
         DwgLeaderFields(io, l, DwgRelease::k2000);
       },
       "more leader vertices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DwgBitWriter w;
    c.write(w);
    const std::string bytes = w.Bytes();
    DwgBitReader r(bytes, 5000);
    DwgFieldReader io(r);
    try {
      c.read(io);
      ADD_FAILURE() << "not refused";
    } catch (const DwgDamaged& e) {
      EXPECT_NE(e.what.find(c.message), std::string::npos) << e.what;
      EXPECT_GE(e.offset, 5000u);
      EXPECT_LE(e.offset, 5000u + bytes.size());
    }
  }
}

class DwgHatchChunks : public KitTest {};

// A hatch whose boundary chunks are cut short is left out of the file and
// named, so that saving refuses it rather than write a broken object.
TEST_F(DwgHatchChunks, AHatchWhoseChunksAreCutShortIsNotWritten) {
  auto d = DwgNewDrawing(kVersionAC1015);
  EntityList ms;
  DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms);
  EntityHeader h;
  h.type = DwgHatchTypeCode(*d);
  EntityBody body;
  DwgEntityDefaults(*d, h, body);
  h.handle = DwgNextHandle(*d);
  auto& hd = std::get<HatchData>(body);
  hd.pathCount = 2;
  ChunkWriter w(hd.boundary);
  w.Write4(kHatchPathPolyline);
  w.Write2(0);
  w.Write2(1);
  w.Write4(3);
  for (Point2 p : {Point2{0, 0}, Point2{1, 0}, Point2{1, 1}}) w.Write16(p);
  w.Write4(0);  // the second path is missing
  HatchData whole = hd;
  whole.pathCount = 1;
  DwgHatch unpacked;
  EXPECT_FALSE(DwgHatchOut(hd, {0, 0, 1}, unpacked));
  EXPECT_TRUE(DwgHatchOut(whole, {0, 0, 1}, unpacked));
  ASSERT_TRUE(DwgEntityListAppend(*d, ms, h, body));
  DwgWriteReport report;
  DwgWriteDrawing(*d, &report);
  EXPECT_EQ(report.skipped, 1u);
  EXPECT_EQ(report.skippedKinds, std::vector<std::string>{"HATCH"});
  std::string bytes;
  EXPECT_FALSE(DwgSaveMemory(*d, kSaveDwg, kVersionAC1015, bytes));
  EXPECT_NE(std::string(DwgKitErrorText(DwgKitLastError())).find("HATCH"), std::string::npos);
}

}  // namespace
