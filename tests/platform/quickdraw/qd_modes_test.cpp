// Transfer modes: exclusive-or drawing undoes itself, and each mode combines
// source and destination as the toolbox defined.
#include <gtest/gtest.h>

#include <random>

#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/regions.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::World;

// Draws a busy background so that every pixel value occurs.
void Background(World& w) {
  const Rect r = w.port()->portRect;
  std::mt19937 rng(5);
  for (int i = 0; i < 40; ++i) {
    RGBColor c{static_cast<std::uint16_t>(rng()), static_cast<std::uint16_t>(rng()),
               static_cast<std::uint16_t>(rng())};
    RGBForeColor(&c);
    Rect box{static_cast<std::int16_t>(rng() % r.bottom),
             static_cast<std::int16_t>(rng() % r.right),
             static_cast<std::int16_t>(rng() % r.bottom + 5),
             static_cast<std::int16_t>(rng() % r.right + 5)};
    PaintOval(&box);
  }
  ForeColor(blackColor);
}

// Every kind of rubber band a drawing program draws, in the given pen mode.
void RubberBands(std::int16_t mode, const Pattern& pat) {
  PenMode(mode);
  PenPat(&pat);
  for (int size : {1, 2, 3, 5}) {
    PenSize(size, size);
    MoveTo(3, 4);
    LineTo(57, 33);
    LineTo(10, 50);
    Rect r{6, 8, 40, 50};
    FrameRect(&r);
    FrameOval(&r);
    FrameRoundRect(&r, 10, 10);
    FrameArc(&r, 30, 200);
    PolyHandle poly = OpenPoly();
    MoveTo(5, 5);
    LineTo(50, 20);
    LineTo(20, 55);
    LineTo(5, 5);
    ClosePoly();
    FramePoly(poly);
    KillPoly(poly);
  }
  PenNormal();
}

TEST(Modes, ExclusiveOrTwiceRestoresEveryDepth) {
  for (std::int16_t depth : {1, 8, 16, 32, 36}) {
    World w(64, 64, depth);
    Background(w);
    auto before = w.Snapshot();
    for (std::int16_t mode : {patXor, notPatXor, srcXor}) {
      for (const Pattern* pat : {&kBlackPat, &kGrayPat, &kLtGrayPat}) {
        RubberBands(mode, *pat);
        // (notPatXor with a black pattern changes nothing at all.)
        if (!(mode == notPatXor && pat == &kBlackPat)) {
          EXPECT_NE(w.Snapshot(), before) << "depth " << depth << " mode " << mode;
        }
        RubberBands(mode, *pat);
        EXPECT_EQ(w.Snapshot(), before) << "depth " << depth << " mode " << mode;
      }
    }
    // Inverting shapes twice.
    Rect r{3, 3, 50, 60};
    InvertRect(&r);
    InvertOval(&r);
    InvertOval(&r);
    InvertRect(&r);
    EXPECT_EQ(w.Snapshot(), before) << "depth " << depth;
  }
}

TEST(Modes, ExclusiveOrCopyBitsTwiceRestores) {
  World src(20, 20);
  Background(src);
  PixMap srcMap = src.map();
  World w(40, 40);
  Background(w);
  auto before = w.Snapshot();
  Rect from{0, 0, 20, 20}, to{5, 5, 35, 25};  // scaled
  CopyBits(srcMap, *GetPortBitMapForCopyBits(w.port()), &from, &to, srcXor, kNoHandle);
  EXPECT_NE(w.Snapshot(), before);
  CopyBits(srcMap, *GetPortBitMapForCopyBits(w.port()), &from, &to, srcXor, kNoHandle);
  EXPECT_EQ(w.Snapshot(), before);
}

TEST(Modes, BooleanPatternModesOnColour) {
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, green{0, 0xFFFF, 0};
  // The pattern's set pixel is (0,0) of the grey pattern; (1,0) is clear.
  struct Case {
    std::int16_t mode;
    RGBColor set, clear;  // results on a green destination, red fore, blue back
  };
  const Case cases[] = {
      {patCopy, red, blue},
      {patOr, red, green},
      {patBic, blue, green},
      {notPatCopy, blue, red},
      {notPatOr, green, red},
      {notPatBic, green, blue},
      {patXor, RGBColor{0xFFFF, 0, 0xFFFF}, green},  // green inverted where set
      {notPatXor, green, RGBColor{0xFFFF, 0, 0xFFFF}},
  };
  for (const auto& c : cases) {
    World w(4, 4);
    RGBForeColor(&green);
    Rect all{0, 0, 4, 4};
    PaintRect(&all);
    RGBForeColor(&red);
    RGBBackColor(&blue);
    PenMode(c.mode);
    PenPat(&kGrayPat);
    PaintRect(&all);
    EXPECT_EQ(w.Color(0, 0), c.set) << "mode " << c.mode;
    EXPECT_EQ(w.Color(1, 0), c.clear) << "mode " << c.mode;
  }
  (void)white;
  (void)black;
}

TEST(Modes, ArithmeticModes) {
  const RGBColor dst{0x4040, 0x8080, 0xC0C0};
  const RGBColor src{0x8080, 0x8080, 0x2020};
  struct Case {
    std::int16_t mode;
    RGBColor op;
    RGBColor expected;
  };
  const Case cases[] = {
      // blend: src x op + dst x (1 - op), per component
      {blend, {0x8000, 0x8000, 0x8000}, {0x6060, 0x8080, 0x7070}},
      {addPin, {0xA0A0, 0xFFFF, 0xFFFF}, {0xA0A0, 0xFFFF, 0xE0E0}},
      {addOver, {0, 0, 0}, {0xC0C0, 0x0101, 0xE0E0}},
      {subPin, {0x1010, 0x1010, 0x1010}, {0x1010, 0x1010, 0xA0A0}},
      {adMax, {0, 0, 0}, {0x8080, 0x8080, 0xC0C0}},
      {adMin, {0, 0, 0}, {0x4040, 0x8080, 0x2020}},
      {subOver, {0, 0, 0}, {0xC0C0, 0x0000, 0xA0A0}},
  };
  for (const auto& c : cases) {
    World w(4, 4);
    RGBForeColor(&dst);
    Rect all{0, 0, 4, 4};
    PaintRect(&all);
    RGBForeColor(&src);
    OpColor(&c.op);
    PenMode(c.mode);
    PaintRect(&all);
    RGBColor got = w.Color(2, 2);
    auto near = [](std::uint16_t a, std::uint16_t b) {
      return std::abs(int(a) - int(b)) <= 0x0101;
    };
    EXPECT_TRUE(near(got.red, c.expected.red) && near(got.green, c.expected.green) &&
                near(got.blue, c.expected.blue))
        << "mode " << c.mode << " got " << got.red << "," << got.green << "," << got.blue;
  }
}

TEST(Modes, TransparentCopySkipsTheBackColour) {
  World src(4, 1);
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  Rect half{0, 0, 1, 2};
  PaintRect(&half);  // red, red, white, white
  PixMap srcMap = src.map();
  World w(4, 1);
  const RGBColor blue{0, 0, 0xFFFF};
  RGBForeColor(&blue);
  Rect all{0, 0, 1, 4};
  PaintRect(&all);
  ForeColor(blackColor);
  CopyBits(srcMap, *GetPortBitMapForCopyBits(w.port()), &all, &all, transparent, kNoHandle);
  EXPECT_EQ(w.Color(0, 0), red);
  EXPECT_EQ(w.Color(3, 0), blue);
}

// A colour source copied with fore and back colours other than black on
// white: black takes the fore colour, white the back colour; the "or" modes
// leave the destination where the source is white.
TEST(Modes, ColourizedCopyMapsBlackToForeAndWhiteToBack) {
  World src(4, 1);
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&black);
  Rect half{0, 0, 1, 2};
  PaintRect(&half);  // black, black, white, white
  PixMap srcMap = src.map();
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, green{0, 0xFFFF, 0};
  struct Case {
    std::int16_t mode;
    RGBColor left, right;
  };
  for (const Case c : {Case{srcCopy, blue, red}, Case{srcOr, blue, green}}) {
    World w(4, 1);
    Rect all{0, 0, 1, 4};
    RGBForeColor(&green);
    PaintRect(&all);
    RGBForeColor(&blue);
    RGBBackColor(&red);
    CopyBits(srcMap, *GetPortBitMapForCopyBits(w.port()), &all, &all, c.mode, kNoHandle);
    EXPECT_EQ(w.Color(0, 0), c.left) << c.mode;
    EXPECT_EQ(w.Color(3, 0), c.right) << c.mode;
    RGBBackColor(&white);
  }
}

TEST(Modes, BlendDimsWithTheStandardWeight) {
  World w(2, 1);
  // Black blended over white with the weight 0x9088 gives a grey of weight
  // 1 - 0x9088/0xFFFF.
  PenMode(blend);
  Rect all{0, 0, 1, 2};
  PaintRect(&all);
  RGBColor c = w.Color(0, 0);
  EXPECT_NEAR(c.red, 0xFFFF - 0x9088, 0x0101);
}

}  // namespace
}  // namespace tb
