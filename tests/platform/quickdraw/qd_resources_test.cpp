// Pixel patterns, palettes, cursors, icons and the beep, from resource bytes
// built here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/icons.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/sound.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::World;

// Feeds hand-built big-endian byte blocks to the loaders of patterns, palettes and cursors,
// assembles icon suites in memory, and checks what comes out. Put16 and Put32 lay out the fields;
// TwoColourPattern uses them to make a valid block that one test draws and another damages case by
// case. Drawing tests make a World first, because the drawing calls name no port, and then read
// its pixels back. A loader failure shows as a null handle or false, and some tests also read the
// reason from QDError or ResError.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  // Writing past the end lengthens the buffer. TwoColourPattern relies on this for its colour
  // table, which starts at 86, exactly the size so far, and ends at 110.
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
// High half first, so 28 is stored as 00 00 00 1C.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::int64_t v) {
  Put16(b, at, static_cast<int>((v >> 16) & 0xFFFF));
  Put16(b, at + 2, static_cast<int>(v & 0xFFFF));
}

// A 'ppat' of type 1: a 2x2 8-bit pattern over a two-colour table,
// pixels red, blue / blue, red.
std::vector<std::uint8_t> TwoColourPattern() {
  // A 28-byte header, then a 50-byte pixel map; fields not set below stay zero.
  std::vector<std::uint8_t> b(28 + 50, 0);
  Put16(b, 0, 1);        // type
  Put32(b, 2, 28);       // pixel map offset
  Put32(b, 6, 28 + 50);  // data offset
  const std::size_t m = 28;
  // The top bit marks a pixel map rather than a plain bitmap; the row length itself is 4 bytes.
  Put16(b, m + 4, 0x8000 | 4);  // row bytes
  Put16(b, m + 10, 2);          // bottom
  Put16(b, m + 12, 2);          // right
  Put16(b, m + 32, 8);          // pixel size
  Put16(b, m + 34, 1);
  Put16(b, m + 36, 8);
  // Comes to 86 and must stay equal to t below, or the loader would read its colours from the
  // wrong place.
  Put32(b, m + 42, 28 + 50 + 8);  // colour table offset
  std::size_t d = 28 + 50;
  b.resize(d + 8);
  b[d] = 0;
  b[d + 1] = 1;
  // The second row starts 4 bytes on, not 2, because rows are padded to the row length.
  b[d + 4] = 1;
  b[d + 5] = 0;
  std::size_t t = d + 8;
  Put32(b, t, 0);
  Put16(b, t + 4, 0);
  // The table stores its count less one. Entries take 8 bytes each: an index, then red, green and
  // blue.
  Put16(b, t + 6, 1);  // two entries
  Put16(b, t + 8, 0);
  Put16(b, t + 10, 0xFFFF);  // red
  Put16(b, t + 12, 0);
  Put16(b, t + 14, 0);
  Put16(b, t + 16, 1);
  Put16(b, t + 18, 0);
  Put16(b, t + 20, 0);
  Put16(b, t + 22, 0xFFFF);  // blue
  return b;
}

TEST(PixPats, FromResourceBytesFillsInItsColours) {
  auto bytes = TwoColourPattern();
  PixPatHandle pp = PixPatFromResourceBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  ASSERT_TRUE(pp);
  World w(4, 4);
  Rect all{0, 0, 4, 4};
  // The 2x2 tile repeats over the 4x4 port, so a pixel is red where h + v is even: (3, 3) is red,
  // (1, 0) is blue.
  FillCRect(&all, pp);
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  EXPECT_EQ(w.Color(0, 0), red);
  EXPECT_EQ(w.Color(1, 0), blue);
  EXPECT_EQ(w.Color(0, 1), blue);
  EXPECT_EQ(w.Color(3, 3), red);
  EXPECT_GT(PixPatSize(pp), 28 + 50);
  // A copy is independent.
  PixPatHandle copy = NewPixPat();
  CopyPixPat(pp, copy);
  // The original goes before the copy is drawn, so a copy that still leaned on its storage would
  // show up here.
  DisposePixPat(pp);
  FillCRect(&all, copy);
  EXPECT_EQ(w.Color(1, 0), blue);
  DisposePixPat(copy);
}

TEST(PixPats, DamagedResourcesAreRejected) {
  const auto good = TwoColourPattern();
  struct Case {
    const char* name;
    void (*damage)(std::vector<std::uint8_t>&);
  };
  // The good block is 110 bytes, so offsets 1000 and 200 lie outside it. A height of 300 needs 300
  // * 4 = 1200 bytes of rows, a count word of 500 means 501 colour entries, and 9 pixels of 8 bits
  // do not fit in a 4-byte row.
  const Case cases[] = {
      {"too short", [](std::vector<std::uint8_t>& b) { b.resize(20); }},
      {"pixel map past the end", [](std::vector<std::uint8_t>& b) { Put32(b, 2, 1000); }},
      {"data past the end", [](std::vector<std::uint8_t>& b) { Put32(b, 6, 200); }},
      {"bad pixel size", [](std::vector<std::uint8_t>& b) { Put16(b, 28 + 32, 7); }},
      {"rows larger than the data", [](std::vector<std::uint8_t>& b) { Put16(b, 28 + 10, 300); }},
      {"colour table past the end", [](std::vector<std::uint8_t>& b) { Put16(b, 86 + 6, 500); }},
      {"row bytes too small", [](std::vector<std::uint8_t>& b) { Put16(b, 28 + 12, 9); }},
  };
  for (const auto& c : cases) {
    // Damage goes into a fresh copy, so that a case shows one fault and not those of the cases
    // before it.
    auto bytes = good;
    c.damage(bytes);
    PixPatHandle pp =
        PixPatFromResourceBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_FALSE(pp) << c.name;
    EXPECT_EQ(QDError(), kParamErr) << c.name;
  }
}

TEST(PixPats, MissingResourceIsNull) {
  EXPECT_FALSE(GetPixPat(32000));
  EXPECT_EQ(ResError(), kResNotFound);
}

TEST(Palettes, FromBytesAndEntries) {
  std::vector<std::uint8_t> b(16 + 32, 0);
  // Here the count is stored as it is, 2, unlike the colour table's count less one. A 16-byte
  // header is followed by 16 bytes per entry, so entry 1 starts at 32 and its green at 34.
  Put16(b, 0, 2);
  Put16(b, 16, 0x1234);
  Put16(b, 32 + 2, 0x5678);
  PaletteHandle pal = PaletteFromResourceBytes(b.data(), static_cast<std::int32_t>(b.size()));
  ASSERT_TRUE(pal);
  RGBColor c;
  GetEntryColor(pal, 0, &c);
  EXPECT_EQ(c.red, 0x1234);
  GetEntryColor(pal, 1, &c);
  EXPECT_EQ(c.green, 0x5678);
  const RGBColor grey{0x8888, 0x8888, 0x8888};
  SetEntryColor(pal, 1, &grey);
  GetEntryColor(pal, 1, &c);
  EXPECT_EQ(c, grey);
  DisposePalette(pal);
  // Three entries would need 16 + 3 * 16 = 64 bytes, and the block has 48.
  Put16(b, 0, 3);  // says three entries, holds two
  EXPECT_FALSE(PaletteFromResourceBytes(b.data(), static_cast<std::int32_t>(b.size())));
}

TEST(Cursors, StandardAndFromBytes) {
  InitCursor();
  EXPECT_EQ(std::memcmp(&GetCurrentCursor(), &GetArrowCursor(), sizeof(Cursor)), 0);
  for (std::int16_t id : {iBeamCursor, crossCursor, plusCursor, watchCursor}) {
    CursHandle h = GetCursor(id);
    ASSERT_TRUE(h) << id;
    // 32 bytes of image, 32 of mask and 4 of hot spot.
    EXPECT_EQ(GetHandleSize(h), 68);
    SetCursor(DerefAs<Cursor>(h));
    EXPECT_EQ(std::memcmp(&GetCurrentCursor(), Deref(h), 68), 0);
    DisposeHandle(h);
  }
  // A missing one leaves the current cursor.
  Cursor before = GetCurrentCursor();
  EXPECT_FALSE(GetCursor(31000));
  EXPECT_EQ(std::memcmp(&GetCurrentCursor(), &before, 68), 0);

  std::vector<std::uint8_t> bytes(68, 0);
  Put16(bytes, 0, 0x8001);
  Put16(bytes, 32, 0xC003);
  Put16(bytes, 64, 3);  // hot spot v
  Put16(bytes, 66, 7);  // hot spot h
  Cursor c;
  ASSERT_TRUE(CursorFromResourceBytes(bytes.data(), 68, &c));
  // Stored as the bytes 80 01, so this also checks that words are converted from big-endian.
  EXPECT_EQ(c.data[0], 0x8001);
  EXPECT_EQ(c.mask[0], 0xC003);
  EXPECT_EQ(c.hotSpot, (Point{3, 7}));
  EXPECT_FALSE(CursorFromResourceBytes(bytes.data(), 67, &c));
}

TEST(Icons, PlotAlignedAndTransformed) {
  // A 16x16 suite: a black square with a mask of its left half.
  IconSuiteRef suite;
  ASSERT_EQ(NewIconSuite(&suite), 0);
  // 16 rows of 2 bytes for the image, then the same again for the mask.
  Handle member = NewHandleClear(64);
  std::uint8_t* p = Deref(member);
  for (int row = 0; row < 16; ++row) {
    p[2 * row] = 0xFF;  // image
    p[2 * row + 1] = 0xFF;
    p[32 + 2 * row] = 0xFF;  // mask: left 8 pixels
  }
  ASSERT_EQ(AddIconToSuite(member, suite, kIconTypes[3]), 0);
  struct Case {
    IconTransformType transform;
    std::uint16_t grey;
  };
  const Case cases[] = {{kTransformNone, 0}, {kTransformDisabled, 0x7FFF}, {kTransformSelected, 0}};
  for (const auto& c : cases) {
    World w(40, 40);
    Rect box{0, 0, 40, 40};
    ASSERT_EQ(PlotIconSuite(&box, kAlignAbsoluteCenter, c.transform, suite), 0);
    // Centred: the icon's top-left at (12, 12); only the masked half drawn.
    EXPECT_EQ(w.Marked(), testing::RectsSet({{12, 12, 20, 28}})) << c.transform;
    // The tolerance 0x0101 is one step of an 8-bit channel widened to 16 bits.
    EXPECT_NEAR(w.Color(14, 14).red, c.grey, 0x0101) << c.transform;
  }
  Rect any{0, 0, 32, 32};
  EXPECT_EQ(PlotIconID(&any, kAlignNone, kTransformNone, 31000), kResNotFound);
  // Passing true disposes the member handles too, so the test does not free them itself.
  EXPECT_EQ(DisposeIconSuite(suite, true), 0);
}

TEST(Icons, MiniFamilyIsSixteenByTwelveAndGivesWayToLargerOnes) {
  // A mini family: black, masked in full (16 wide, 12 high).
  IconSuiteRef suite;
  ASSERT_EQ(NewIconSuite(&suite), 0);
  // 12 rows of 2 bytes, once for the image and once for the mask.
  Handle mini = NewHandleClear(48);
  std::uint8_t* p = Deref(mini);
  for (int i = 0; i < 48; ++i) p[i] = 0xFF;
  ASSERT_EQ(AddIconToSuite(mini, suite, kIconTypes[6]), 0);
  EXPECT_EQ(GetIconFromSuite(suite, MakeResType("icm#")).id, mini.id);
  {
    World w(40, 40);
    Rect box{0, 0, 40, 40};
    ASSERT_EQ(PlotIconSuite(&box, kAlignAbsoluteCenter, kTransformNone, suite), 0);
    // The only family there is drawn, centred: (12, 14) to (28, 26).
    EXPECT_EQ(w.Marked(), testing::RectsSet({{12, 14, 28, 26}}));
  }
  // With a small family as well, a 16-high rectangle takes the small one
  // and a 12-high one the mini one.
  Handle small = NewHandleClear(64);
  std::uint8_t* q = Deref(small);
  for (int i = 0; i < 64; ++i) q[i] = 0xFF;
  ASSERT_EQ(AddIconToSuite(small, suite, kIconTypes[3]), 0);
  struct Case {
    Rect box;
    std::vector<int> drawn;  // left, top, right, bottom
  };
  // Boxes are top, left, bottom, right but drawn is left, top, right, bottom: the second box is 16
  // wide and 12 high, as is the icon expected in it.
  const Case cases[] = {{{0, 0, 16, 16}, {0, 0, 16, 16}}, {{0, 0, 12, 16}, {0, 0, 16, 12}}};
  for (const Case& c : cases) {
    World w(40, 40);
    ASSERT_EQ(PlotIconSuite(&c.box, kAlignNone, kTransformNone, suite), 0);
    EXPECT_EQ(w.Marked(), testing::RectsSet({c.drawn})) << c.box.bottom;
  }
  EXPECT_EQ(DisposeIconSuite(suite, true), 0);
}

TEST(Beep, CountsAndCallsTheHost) {
  ResetBeepCount();
  // Static, so that the lambda can reach it without a capture and still serve as a plain function
  // hook.
  static int flashes = 0;
  SetBeepHook([](std::int16_t) { ++flashes; });
  SysBeep(2);
  SysBeep(30);
  // The hook outlives the test unless it is taken out here.
  SetBeepHook(nullptr);
  // Counts calls, not the durations passed, which add up to 32.
  EXPECT_EQ(BeepCount(), 2);
  EXPECT_EQ(flashes, 2);
}

}  // namespace
}  // namespace tb
