// A scene of every kind of shape, written as PNG files at several depths for
// a person to look at, and checked for the basics.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>

#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/regions.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::World;

// Draws one fixed picture into whatever port is current, then checks it after rendering at six
// depths and writing it out. DrawScene resets the pen after each group that changes it, so that a
// size or xor mode does not leak into the next shapes. The depth test makes a World, draws, counts
// the marked pixels, writes the file and has IsPng read its signature back. The last test gives
// the writer a bad path and maps without pixels and expects error codes.
void DrawScene() {
  const RGBColor red{0xDDDD, 0x1111, 0x1111}, blue{0x2222, 0x4444, 0xCCCC};
  const RGBColor green{0x1111, 0x9999, 0x3333}, grey{0xBBBB, 0xBBBB, 0xBBBB};
  Rect r;
  // Pens of several sizes.
  for (int i = 0; i < 4; ++i) {
    const int sizes[4] = {1, 2, 3, 5};
    PenSize(sizes[i], sizes[i]);
    MoveTo(10, 10 + 12 * i);
    LineTo(110, 30 + 12 * i);
  }
  PenNormal();
  // Filled shapes.
  RGBForeColor(&red);
  SetRect(&r, 130, 10, 200, 60);
  PaintOval(&r);
  RGBForeColor(&blue);
  SetRect(&r, 210, 10, 290, 60);
  PaintRoundRect(&r, 20, 20);
  RGBForeColor(&green);
  SetRect(&r, 300, 10, 360, 70);
  PaintArc(&r, 0, 90);
  ForeColor(blackColor);
  // Continues where the filled quarter stopped: upper right painted, lower right outlined.
  FrameArc(&r, 90, 180);
  // Patterns.
  const Pattern* pats[5] = {&kBlackPat, &kDkGrayPat, &kGrayPat, &kLtGrayPat, &kWhitePat};
  for (int i = 0; i < 5; ++i) {
    SetRect(&r, 10 + 30 * i, 80, 35 + 30 * i, 110);
    FillRect(&r, pats[i]);
    // Without the outline the white pattern would not show on white paper.
    FrameRect(&r);
  }
  // A colour pattern and a polygon.
  PixPatHandle pp = NewPixPat();
  MakeRGBPat(pp, &grey);
  PolyHandle poly = OpenPoly();
  MoveTo(170, 80);
  // The sides cross at (210, 115), which gives an hourglass of two triangles rather than a box.
  LineTo(250, 150);
  LineTo(170, 150);
  LineTo(250, 80);
  LineTo(170, 80);
  ClosePoly();
  FillCPoly(poly, pp);
  PenSize(2, 2);
  FramePoly(poly);
  PenNormal();
  KillPoly(poly);
  DisposePixPat(pp);
  // A region with a hole, framed in xor.
  RgnHandle outer = NewRgn(), hole = NewRgn();
  SetRectRgn(outer, 270, 80, 360, 150);
  SetRectRgn(hole, 290, 100, 340, 130);
  // The result replaces one of its own operands, leaving a band 20 pixels thick around the hole.
  DiffRgn(outer, hole, outer);
  RGBForeColor(&blue);
  PaintRgn(outer);
  ForeColor(blackColor);
  // Xor flips what the region just painted, so the frame stays visible on top of it.
  PenMode(patXor);
  PenSize(3, 3);
  FrameRgn(outer);
  PenNormal();
  DisposeRgn(outer);
  DisposeRgn(hole);
  // A rubber band in xor across everything.
  PenMode(patXor);
  MoveTo(5, 155);
  LineTo(370, 75);
  PenNormal();
  // Inverted oval and a framed round rect.
  SetRect(&r, 20, 120, 140, 160);
  InvertOval(&r);
  FrameRoundRect(&r, 16, 16);
}

bool IsPng(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char sig[8] = {};
  std::size_t n = std::fread(sig, 1, 8, f);
  std::fclose(f);
  // A file shorter than the 8-byte signature fails on n; png_sig_cmp gives 0 for a match.
  return n == 8 && png_sig_cmp(sig, 0, 8) == 0;
}

TEST(Scene, DrawsAndWritesPngAtEveryDepth) {
  for (std::int16_t depth : {32, 16, 8, 4, 1, 40}) {
    World w(380, 170, depth);
    DrawScene();
    auto marked = w.Marked().size();
    // Loose bounds that catch a blank or flooded picture: more than 8000 marked pixels, and under
    // half of the 64600, which is 32300.
    EXPECT_GT(marked, 8000u) << depth;
    EXPECT_LT(marked, 380u * 170u / 2) << depth;
    std::string path = testing::OutputPath("qd_scene_" + std::to_string(depth) + ".png");
    ASSERT_EQ(WritePixMapPNG(w.port()->portPixMap, path), 0);
    EXPECT_TRUE(IsPng(path));
  }
}

TEST(Scene, PngWriterFailures) {
  World w(4, 4);
  EXPECT_EQ(WritePixMapPNG(w.port()->portPixMap, "/nonexistent-folder/x.png"), kIoErr);
  PixMap noPixels{};
  // Rows of 4 pixels at 4 bytes make 16, so the map is consistent and lacks nothing but its
  // pixels.
  noPixels.rowBytes = static_cast<std::int16_t>(0x8000 | 16);
  noPixels.bounds = Rect{0, 0, 4, 4};
  noPixels.pixelSize = 32;
  EXPECT_EQ(WritePixMapPNG(noPixels, testing::OutputPath("never.png")), kParamErr);
  EXPECT_EQ(WritePixMapPNG(kNoHandle, testing::OutputPath("never.png")), kParamErr);
}

}  // namespace
}  // namespace tb
