/*
 * Draws a fixed sample of QuickDraw primitives at scale k, and separately checks the byte layout
 * of a version 2 picture without calling any drawing code. The drawing half works on the current
 * port and sends every length through two small scaling helpers, so the same sequence can be
 * compared at different sizes. The checking half moves one position through the bytes: it reads an
 * opcode, works out how much data follows, confirms that the data is there and steps over it. It
 * stops at the end opcode or at the first problem, which it returns as text.
 */
#include "picture_test_support.h"

#include <cstring>
#include <map>

#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"

namespace tb::testing {
namespace {

// The product is narrowed to 16 bits. The largest coordinate in the sample is 156, so k can go up
// to 210 (32760) before a value no longer fits.
std::int16_t S(int k, int v) { return static_cast<std::int16_t>(k * v); }
// Takes left, top, right, bottom, while Rect stores top, left, bottom, right. R(2, 70, 4, 100, 24)
// gives {8, 140, 48, 200}.
Rect R(int k, int l, int t, int r, int b) { return {S(k, t), S(k, l), S(k, b), S(k, r)}; }

}  // namespace

// Colour, pen and text settings carry over from one block to the next, so moving a block changes
// the picture. The port's settings are not put back afterwards.
void DrawSample(int k, bool withOutlineRegion) {
  const RGBColor red{0xFFFF, 0, 0}, green{0, 0x8080, 0}, blue{0, 0, 0xFFFF};
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  Rect r;

  // Lines with pens of several sizes.
  PenSize(S(k, 1), S(k, 1));
  MoveTo(S(k, 4), S(k, 4));
  LineTo(S(k, 60), S(k, 20));
  PenSize(S(k, 3), S(k, 2));
  RGBForeColor(&red);
  MoveTo(S(k, 4), S(k, 30));
  LineTo(S(k, 40), S(k, 30));
  PenNormal();
  // PenNormal sets a 1 by 1 pen, so the scaled size is set again for the outlines that follow.
  PenSize(S(k, 1), S(k, 1));

  // Rectangles, ovals, round rects and arcs in every verb.
  r = R(k, 70, 4, 100, 24);
  FrameRect(&r);
  r = R(k, 104, 4, 130, 24);
  RGBForeColor(&blue);
  PaintOval(&r);
  r = R(k, 134, 4, 156, 24);
  FillRect(&r, &kGrayPat);
  r = R(k, 70, 28, 110, 50);
  RGBForeColor(&green);
  FrameRoundRect(&r, S(k, 10), S(k, 10));
  r = R(k, 114, 28, 150, 60);
  // 45 and 120 are degrees, not lengths, so they stay the same at every scale.
  PaintArc(&r, 45, 120);
  r = R(k, 120, 36, 130, 44);
  EraseRect(&r);
  r = R(k, 74, 34, 90, 44);
  InvertRect(&r);

  // A polygon.
  RGBForeColor(&black);
  // Until ClosePoly, lines are collected into the polygon instead of being drawn. The last one
  // returns to the starting point, so the framed outline closes.
  PolyHandle poly = OpenPoly();
  MoveTo(S(k, 10), S(k, 60));
  LineTo(S(k, 50), S(k, 40));
  LineTo(S(k, 60), S(k, 80));
  LineTo(S(k, 20), S(k, 75));
  LineTo(S(k, 10), S(k, 60));
  ClosePoly();
  RGBForeColor(&red);
  PaintPoly(poly);
  RGBForeColor(&black);
  FramePoly(poly);
  KillPoly(poly);

  // A rectangular region, and one traced from lines.
  RgnHandle rgn = NewRgn();
  r = R(k, 64, 64, 84, 74);
  RectRgn(rgn, &r);
  FillRgn(rgn, &kDkGrayPat);
  if (withOutlineRegion) {
    // The same handle is reused: CloseRgn replaces the rectangle in it with the L-shaped outline
    // traced here.
    OpenRgn();
    MoveTo(S(k, 90), S(k, 64));
    LineTo(S(k, 110), S(k, 64));
    LineTo(S(k, 110), S(k, 84));
    LineTo(S(k, 100), S(k, 84));
    LineTo(S(k, 100), S(k, 74));
    LineTo(S(k, 90), S(k, 74));
    LineTo(S(k, 90), S(k, 64));
    CloseRgn(rgn);
    RGBForeColor(&blue);
    PaintRgn(rgn);
  }
  DisposeRgn(rgn);

  // Text in two fonts, sizes and faces.
  RGBForeColor(&black);
  TextFont(geneva);
  TextSize(S(k, 12));
  MoveTo(S(k, 4), S(k, 100));
  DrawString(Str255("Picture text"));
  TextFont(times);
  TextFace(bold);
  TextSize(S(k, 10));
  RGBForeColor(&blue);
  MoveTo(S(k, 4), S(k, 114));
  DrawString(Str255("second run \xA1"));
  TextFace(normal);
  // The extra width is 16.16 fixed point, so k = 2 gives 0x20000, two pixels per character.
  CharExtra(k << 16);  // played back scaled, like every length
  MoveTo(S(k, 90), S(k, 114));
  DrawString(Str255("wide"));
  CharExtra(0);

  // Pixels: a 32-bit gradient and a one-bit checker.
  RGBForeColor(&black);
  // CopyBits tints its result with the port's colours, so black on white is needed for the
  // gradient to arrive unchanged.
  RGBBackColor(&white);
  // The source stays 12 by 8 at every scale. Only the destination grows, so CopyBits stretches the
  // pixels when k is above 1.
  Rect bounds{0, 0, 8, 12};
  PixMapHandle pm = NewPixMapWithPixels(32, bounds, kNoHandle);
  if (!pm) return;  // out of memory (the memory-limit test)
  PixMap& map = *DerefAs<PixMap>(pm);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      // The largest values are 11 * 5000 = 55000 and 7 * 8000 = 56000, which both fit in 16 bits.
      RGBColor c{static_cast<std::uint16_t>(x * 5000), static_cast<std::uint16_t>(y * 8000),
                 0x4000};
      WritePixelValue(map, GetPixBaseAddr(pm), x, y, Color2PixelValue(map, c));
    }
  r = R(k, 100, 90, 112, 98);
  CopyBits(&map, GetPortBitMapForCopyBits(GetQDPort()), &bounds, &r, srcCopy, kNoHandle);
  DisposePixMapAndPixels(pm);

  // Two bytes per row make 16 pixels. The first byte alternates between rows to form the checker,
  // the second is the same in each row.
  std::uint8_t bits[2 * 8];
  for (int y = 0; y < 8; ++y) {
    bits[2 * y] = (y & 1) ? 0xAA : 0x55;
    bits[2 * y + 1] = 0xF0;
  }
  BitMap bm{bits, 2, {0, 0, 8, 16}};
  r = R(k, 120, 90, 136, 98);
  // A one-bit source takes the port's colours: set bits come out red, clear bits in the white
  // background.
  RGBForeColor(&red);
  CopyBits(&bm, GetPortBitMapForCopyBits(GetQDPort()), &bm.bounds, &r, srcCopy, kNoHandle);
  RGBForeColor(&black);
}

// The count includes the end opcode but not the version opcode. It is stored once the end opcode
// is met, even if trailing bytes then fail the check; on other failures the caller's value is
// untouched.
std::string CheckPictV2(const std::vector<std::uint8_t>& p, int* opcodes) {
  std::size_t pos = 0;
  // u16 and the direct reads of p check nothing themselves, so each must come after a call to
  // this.
  auto need = [&](std::size_t n) { return pos + n <= p.size(); };
  auto u16 = [&]() {
    std::uint16_t v = static_cast<std::uint16_t>((p[pos] << 8) | p[pos + 1]);
    pos += 2;
    return v;
  };
  if (!need(10)) return "shorter than the picture header";
  pos = 10;
  if (!need(4) || u16() != 0x0011 || u16() != 0x02FF) return "no version 2 opcode";
  int count = 0;
  while (true) {
    // Opcodes start at even offsets, so odd-length data is followed by a pad byte. Twelve
    // characters of text take 17 data bytes: from 102 they end at 119, and the next opcode is at
    // 120.
    if (pos & 1) ++pos;
    if (!need(2)) return "ran out before the end opcode at " + std::to_string(pos);
    std::uint16_t op = u16();
    ++count;
    std::size_t len = 0;
    // Reads the size without moving pos, because the size word counts itself. The smallest valid
    // value is 10: the size word plus an 8-byte bounding box.
    auto regionLen = [&]() -> std::size_t {
      if (!need(2)) return SIZE_MAX;
      return static_cast<std::size_t>((p[pos] << 8) | p[pos + 1]);
    };
    switch (op) {
      case 0x00FF:
        if (opcodes) *opcodes = count;
        if (pos != p.size()) return "bytes after the end opcode";
        return {};
      case 0x0C00:
        len = 24;
        break;
      case 0x001E:
      case 0x0000:
        len = 0;
        break;
      case 0x0001:
      case 0x0070:
      case 0x0071:
      case 0x0072:
      case 0x0073:
      case 0x0074:
      case 0x0080:
      case 0x0081:
      case 0x0082:
      case 0x0083:
      case 0x0084:
        len = regionLen();
        if (len == SIZE_MAX || len < 10) return "bad region or polygon size";
        break;
      case 0x0003:
      case 0x0005:
      case 0x0008:
      case 0x000D:
      case 0x0016:
        len = 2;
        break;
      case 0x0004:
        len = 1;
        break;
      case 0x0006:
      case 0x0007:
      case 0x000B:
        len = 4;
        break;
      case 0x0002:
      case 0x0009:
      case 0x000A:
        len = 8;
        break;
      case 0x0010:
        len = 8;
        break;
      case 0x001A:
      case 0x001B:
        len = 6;
        break;
      case 0x0012:
      case 0x0013:
      case 0x0014:
        // Type 2 is a plain RGB pattern: 2 bytes of type, 8 of pattern and 6 of colour make the 16
        // below.
        if (!need(2) || ((p[pos] << 8) | p[pos + 1]) != 2)
          return "only RGB pixel patterns expected";
        len = 16;
        break;
      case 0x0020:
        len = 8;
        break;
      case 0x0028:
        if (!need(5)) return "text cut";
        // A 4-byte point and a count byte come before the characters.
        len = 5 + p[pos + 4];
        break;
      case 0x002C:
        if (!need(2)) return "font name cut";
        len = 2 + static_cast<std::size_t>((p[pos] << 8) | p[pos + 1]);
        break;
      case 0x0030:
      case 0x0031:
      case 0x0032:
      case 0x0033:
      case 0x0034:
      case 0x0040:
      case 0x0041:
      case 0x0042:
      case 0x0043:
      case 0x0044:
      case 0x0050:
      case 0x0051:
      case 0x0052:
      case 0x0053:
      case 0x0054:
        len = 8;
        break;
      case 0x0060:
      case 0x0061:
      case 0x0062:
      case 0x0063:
      case 0x0064:
        len = 12;
        break;
      case 0x00A0:
        len = 2;
        break;
      case 0x00A1:
        if (!need(4)) return "comment cut";
        len = 4 + static_cast<std::size_t>((p[pos + 2] << 8) | p[pos + 3]);
        break;
      case 0x0090:
      case 0x0098:
      case 0x009A: {
        // Pixel data: walk the rows by their byte counts.
        std::size_t start = pos;
        if (op == 0x009A) pos += 4;
        if (!need(2)) return "bits cut";
        std::uint16_t rb = u16();
        // The top bit marks a pixel map and the low 14 bits are the row bytes: 0x8030 means a
        // pixel map with 48-byte rows.
        bool pixmap = rb & 0x8000;
        rb &= 0x3FFF;
        if (!need(8)) return "bits cut";
        int top = static_cast<std::int16_t>((p[pos] << 8) | p[pos + 1]);
        int bottom = static_cast<std::int16_t>((p[pos + 4] << 8) | p[pos + 5]);
        int left = static_cast<std::int16_t>((p[pos + 2] << 8) | p[pos + 3]);
        int right = static_cast<std::int16_t>((p[pos + 6] << 8) | p[pos + 7]);
        pos += 8;
        int packType = 0, pixelSize = 1;
        if (pixmap) {
          if (!need(36)) return "pixel map cut";
          packType = (p[pos + 2] << 8) | p[pos + 3];
          pixelSize = (p[pos + 18] << 8) | p[pos + 19];
          pos += 36;
          if (op != 0x009A) return "indexed pixel maps are not written";
        }
        pos += 18;  // srcRect, dstRect, mode
        if (!need(0)) return "bits cut";
        int rows = bottom - top;
        if (rows <= 0 || right <= left) return "empty pixel bounds";
        if (pixmap && pixelSize != 32) return "direct pixels must be 32-bit";
        // Rows under 8 bytes are stored raw with no count, so a one-bit image with 2-byte rows and
        // 8 rows is just 16 bytes.
        bool packed = rb >= 8 && !(pixmap && packType == 1) && op != 0x0090;
        for (int y = 0; y < rows; ++y) {
          std::size_t n = rb;
          if (packed) {
            // The count itself takes two bytes once rows exceed 250 bytes. Packed data is stepped
            // over, not unpacked.
            if (rb > 250) {
              if (!need(2)) return "row count cut";
              n = u16();
            } else {
              if (!need(1)) return "row count cut";
              n = p[pos++];
            }
          }
          if (!need(n)) return "row data cut";
          pos += n;
        }
        (void)start;
        // The row loop has already moved pos past the data, so the shared step below must add
        // nothing.
        len = 0;
        break;
      }
      default:
        return "unexpected opcode " + std::to_string(op) + " at " + std::to_string(pos - 2);
    }
    if (!need(len)) return "opcode data cut at " + std::to_string(pos);
    pos += len;
  }
}

}  // namespace tb::testing
