// Offscreen worlds, CopyBits, CopyMask, CopyDeepMask and ScrollRect.
#include <gtest/gtest.h>

#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/devices_internal.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/regions.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::RectsSet;
using testing::World;

// Creates offscreen worlds at various depths, copies pixels between them whole, scaled, masked or
// scrolled, and compares the resulting pixels with sets worked out by hand. A World becomes the
// current port when it is built and gives the port back when it goes, so the order of calls
// matters: a source is painted before the target World exists, and clips and colours are set after
// it. Source maps are taken as PixMap values and passed to CopyBits with the target's port map.
// Refused calls are checked through QDError and an untouched target.
TEST(GWorlds, DepthsAndRecords) {
  struct Case {
    std::int16_t depth;
    std::int16_t pixelSize;
    std::int32_t rowBytes;  // for 10 pixels
  };
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 4 bits need 5 bytes and get 8, and 10
  // of 8 bits get 12. Depths 34, 36 and 40 store 2, 4 and 8 bits, and depth 0 gives 32 here.
  const Case cases[] = {{1, 1, 4},    {2, 2, 4},  {4, 4, 8},  {8, 8, 12},  {16, 16, 20},
                        {32, 32, 40}, {34, 2, 4}, {36, 4, 8}, {40, 8, 12}, {0, 32, 40}};
  for (const auto& c : cases) {
    GWorldPtr world = nullptr;
    Rect r{0, 0, 3, 10};
    ASSERT_EQ(NewGWorld(&world, c.depth, &r, kNoHandle, nullptr, 136), 0) << c.depth;
    ASSERT_NE(world, nullptr);
    PixMapHandle pm = GetGWorldPixMap(world);
    EXPECT_TRUE(LockPixels(pm));
    EXPECT_EQ(GetPixDepth(pm), c.pixelSize);
    EXPECT_EQ(GetPixRowBytes(pm), c.rowBytes);
    // The flag shares the field with the row length, so the raw field must not be used as a byte
    // count; GetPixRowBytes gives the length without it, 40 for the 32-bit case.
    EXPECT_NE(DerefAs<PixMap>(pm)->rowBytes & 0x8000, 0);  // the pixel map flag
    EXPECT_NE(GetPixBaseAddr(pm), nullptr);
    EXPECT_EQ(GetPixelsState(pm) & pixelsLocked, pixelsLocked);
    UnlockPixels(pm);
    EXPECT_EQ(GetPixelsState(pm) & pixelsLocked, 0u);
    // New worlds are white.
    {
      // GetCPixel reads the current port, so the world has to be made current first. The inner
      // block ends this scope before DisposeGWorld frees the world.
      ScopedPort use(world);
      RGBColor c0;
      GetCPixel(5, 1, &c0);
      EXPECT_EQ(c0, (RGBColor{0xFFFF, 0xFFFF, 0xFFFF})) << c.depth;
    }
    DisposeGWorld(world);
  }
}

TEST(GWorlds, FailuresReportOffscreenNotMade) {
  struct Case {
    const char* name;
    std::int16_t depth;
    Rect bounds;
  };
  // Rect is top, left, bottom, right, so {0, 0, 0, 10} has no height. The last case is a single
  // row, but 5000 pixels of 4 bytes make it 20000 bytes long.
  const Case cases[] = {{"depth 3", 3, {0, 0, 10, 10}},
                        {"depth 24", 24, {0, 0, 10, 10}},
                        {"empty bounds", 32, {0, 0, 0, 10}},
                        {"inverted bounds", 32, {10, 10, 0, 0}},
                        {"rows too wide", 32, {0, 0, 1, 5000}}};
  for (const auto& c : cases) {
    // Starts from a non-null value so that the check below proves NewGWorld clears the pointer on
    // failure; a null start would pass even if it were left alone.
    GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
    EXPECT_EQ(NewGWorld(&world, c.depth, &c.bounds, kNoHandle, nullptr, 0), -10000) << c.name;
    EXPECT_EQ(world, nullptr) << c.name;
    EXPECT_EQ(QDError(), -10000) << c.name;
  }
  // Out of memory.
  ScopedMemoryLimit limit(1000);  // 1000 bytes more than in use now
  GWorldPtr world = nullptr;
  // 500 x 500 pixels of 4 bytes need 1,000,000 bytes, far over the limit, so valid bounds and
  // depth still end in the same error.
  Rect big{0, 0, 500, 500};
  EXPECT_EQ(NewGWorld(&world, 32, &big, kNoHandle, nullptr, 0), -10000);
  EXPECT_EQ(world, nullptr);
}

// Records the current port and device before, during and after the life of a World: building one
// must switch both, and destroying it must put both back.
TEST(GWorlds, CurrentWorldAndDevice) {
  CGrafPtr before;
  GDHandle beforeDevice;
  GetGWorld(&before, &beforeDevice);
  {
    World w(4, 4);
    CGrafPtr now;
    GDHandle device;
    GetGWorld(&now, &device);
    EXPECT_EQ(now, w.port());
    EXPECT_EQ(device, GetGWorldDevice(w.port()));
  }
  CGrafPtr after;
  GDHandle afterDevice;
  GetGWorld(&after, &afterDevice);
  EXPECT_EQ(after, before);
  EXPECT_EQ(afterDevice, beforeDevice);
}

TEST(CopyBitsTest, ScaledCopyDoublesEveryPixel) {
  World src(3, 2);
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  RGBForeColor(&red);
  Rect p0{0, 0, 1, 1};
  PaintRect(&p0);
  RGBForeColor(&blue);
  Rect p1{1, 2, 2, 3};
  PaintRect(&p1);
  PixMap srcMap = src.map();
  World dst(6, 4);
  Rect from{0, 0, 2, 3}, to{0, 0, 4, 6};
  CopyBits(srcMap, *GetPortBitMapForCopyBits(dst.port()), &from, &to, srcCopy, kNoHandle);
  for (int v = 0; v < 4; ++v)
    for (int h = 0; h < 6; ++h) {
      // Halving the target position gives the source pixel: (5,3) reads (2,1), the blue one, and
      // (1,1) reads (0,0), the red one.
      RGBColor expected = src.Color(h / 2, v / 2);
      EXPECT_EQ(dst.Color(h, v), expected) << h << "," << v;
    }
  // Shrinking takes the pixel under each centre.
  World small(1, 1);
  Rect one{0, 0, 1, 1};
  CopyBits(*GetPortBitMapForCopyBits(dst.port()), *GetPortBitMapForCopyBits(small.port()), &to,
           &one, srcCopy, kNoHandle);
  EXPECT_EQ(small.Color(0, 0), dst.Color(3, 2));
}

TEST(CopyBitsTest, OverlappingCopyWithinOnePort) {
  World w(10, 1);
  Rect a{0, 0, 1, 3};
  PaintRect(&a);  // pixels 0-2 black
  Rect from{0, 0, 1, 6}, to{0, 2, 1, 8};
  // Source and target are the same pixels. A plain left-to-right copy would read pixels it had
  // already overwritten: pixel 5 would take pixel 3 after that had turned black, and the black
  // would run on through pixel 7.
  const PixMap& pm = *GetPortBitMapForCopyBits(w.port());
  CopyBits(pm, pm, &from, &to, srcCopy, kNoHandle);
  // Pixels 2-7 take the old pixels 0-5: black, black, black, white, white, white.
  EXPECT_EQ(w.Marked(), RectsSet({{0, 0, 5, 1}}));
}

TEST(CopyBitsTest, UntrustworthyPixelMapsAreRefused) {
  World src(8, 8);
  Rect all{0, 0, 8, 8};
  PaintRect(&all);
  // The damage is done to copies of this record, so the pixels and the source world itself stay
  // valid for the next case.
  const PixMap good = src.map();
  struct Case {
    const char* name;
    void (*damage)(PixMap&);
  };
  // A sound 8 x 8 map has 32 bytes a row and 256 in all. Bounds of 400 rows would need 12800
  // bytes, and 4 bytes a row hold just one pixel.
  const Case cases[] = {
      {"pixel size 24", [](PixMap& p) { p.pixelSize = 24; }},
      {"rows past the pixel block", [](PixMap& p) { p.bounds.bottom = 400; }},
      {"row bytes too small",
       [](PixMap& p) { p.rowBytes = static_cast<std::int16_t>(0x8000 | 4); }},
      {"no pixels", [](PixMap& p) { p.baseAddr = 0; }},
  };
  for (const auto& c : cases) {
    PixMap bad = good;
    c.damage(bad);
    World w(8, 8);
    CopyBits(bad, *GetPortBitMapForCopyBits(w.port()), &all, &all, srcCopy, kNoHandle);
    EXPECT_EQ(QDError(), kParamErr) << c.name;
    EXPECT_TRUE(w.Marked().empty()) << c.name;
    // The PNG writer must refuse the same maps by itself, since it reads the pixels without going
    // through CopyBits.
    EXPECT_EQ(WritePixMapPNG(bad, testing::OutputPath("never.png")), kParamErr) << c.name;
  }
}

TEST(CopyBitsTest, OneBitSourceTakesTheColours) {
  // A 9x9 mark: row bytes 2, set bits drawn in the fore colour.
  std::uint8_t bits[18] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 0x04, 0, 0xA0, 0, 0x10, 0, 0};
  // Nine pixels leave 7 spare bits in each two-byte row; bits set there lie outside the bounds and
  // must not be drawn.
  BitMap mark{bits, 2, Rect{0, 0, 9, 9}};
  World w(12, 12);
  const RGBColor green{0, 0xFFFF, 0};
  RGBForeColor(&green);
  Rect from{0, 0, 9, 9}, to{1, 1, 10, 10};
  CopyBits(mark, *GetPortBitMapForCopyBits(w.port()), &from, &to, srcOr, kNoHandle);
  // The set bits are pixels 12, 13, 8 and 10, 11 of rows 4-7; only pixel 8
  // of row 6 lies inside the 9-pixel width. It lands at (9, 7).
  EXPECT_EQ(w.Marked(), (testing::PixelSet{{9, 7}}));
  EXPECT_EQ(w.Color(9, 7), green);
}

TEST(CopyBitsTest, MaskRegionAndClipLimitTheCopy) {
  World src(10, 10);
  Rect all{0, 0, 10, 10};
  PaintRect(&all);
  PixMap srcMap = src.map();
  World w(10, 10);
  RgnHandle mask = NewRgn();
  // SetRectRgn takes left, top, right, bottom, unlike Rect, so the mask is columns 0-4. With the
  // clip's rows 0-2, only the 5 x 3 overlap may be painted.
  SetRectRgn(mask, 0, 0, 5, 10);
  Rect clip{0, 0, 3, 10};  // rows 0-2
  ClipRect(&clip);
  CopyBits(srcMap, *GetPortBitMapForCopyBits(w.port()), &all, &all, srcCopy, mask);
  EXPECT_EQ(w.Marked(), RectsSet({{0, 0, 5, 3}}));
  DisposeRgn(mask);
}

TEST(CopyBitsTest, CopyMaskAndDeepMask) {
  World src(4, 1);
  Rect all{0, 0, 1, 4};
  PaintRect(&all);  // black
  PixMap srcMap = src.map();
  std::uint8_t maskBits[2] = {0xA0, 0};  // pixels 0 and 2
  BitMap mask{maskBits, 2, Rect{0, 0, 1, 4}};
  World w(4, 1);
  CopyMask(srcMap, mask, *GetPortBitMapForCopyBits(w.port()), &all, &all, &all);
  EXPECT_EQ(w.Marked(), (testing::PixelSet{{0, 0}, {2, 0}}));

  // A grey mask blends half-way.
  World greyMask(4, 1);
  const RGBColor grey{0x8080, 0x8080, 0x8080};
  RGBForeColor(&grey);
  PaintRect(&all);
  PixMap maskMap = greyMask.map();
  // A new world brings its own colours, so the grey set for the mask does not tint this copy.
  // Black over white at a weight of 0x8080 lands near 0x8000.
  World w2(4, 1);
  CopyDeepMask(srcMap, maskMap, *GetPortBitMapForCopyBits(w2.port()), &all, &all, &all, srcCopy,
               kNoHandle);
  RGBColor c = w2.Color(1, 0);
  EXPECT_NEAR(c.red, 0x8000, 0x0200);
}

TEST(ScrollRectTest, MovesPixelsAndReportsTheUncoveredArea) {
  World w(10, 10);
  Rect dot{2, 2, 4, 4};
  PaintRect(&dot);
  Rect area{0, 0, 10, 10};
  RgnHandle update = NewRgn();
  // The dot moves 3 right and 1 down, from (2,2) to (5,3). What the shift uncovers is an L: the
  // left 3 columns and the top row, built below as a union.
  ScrollRect(&area, 3, 1, update);
  EXPECT_EQ(w.Marked(), RectsSet({{5, 3, 7, 5}}));
  RgnHandle expected = NewRgn(), strip = NewRgn();
  SetRectRgn(expected, 0, 0, 3, 10);
  SetRectRgn(strip, 0, 0, 10, 1);
  UnionRgn(expected, strip, expected);
  EXPECT_TRUE(EqualRgn(update, expected));
  DisposeRgn(update);
  DisposeRgn(expected);
  DisposeRgn(strip);
}

TEST(Devices, OneMainScreen) {
  // The screen exists once the host has given the platform its frame buffer.
  if (!GetMainDevice()) InitScreenDevice(640, 480);
  GDHandle gd = GetMainDevice();
  ASSERT_NE(gd, nullptr);
  EXPECT_EQ(GetDeviceList(), gd);
  EXPECT_EQ(GetNextDevice(gd), nullptr);
  EXPECT_TRUE(TestDeviceAttribute(gd, screenDevice));
  EXPECT_TRUE(TestDeviceAttribute(gd, screenActive));
  EXPECT_TRUE(TestDeviceAttribute(gd, mainScreen));
  EXPECT_EQ(GetDeviceDepth(gd), 32);
  // The callback captures nothing, so the counter's address travels through the integer data
  // argument and is cast back inside.
  int calls = 0;
  RgnHandle all = NewRgn();
  RectRgn(all, &gd->gdRect);
  DeviceLoop(
      all,
      [](std::int16_t depth, std::int16_t, GDHandle, std::intptr_t data) {
        EXPECT_EQ(depth, 32);
        ++*reinterpret_cast<int*>(data);
      },
      reinterpret_cast<std::intptr_t>(&calls), 0);
  EXPECT_EQ(calls, 1);
  DisposeRgn(all);
}

}  // namespace
}  // namespace tb
