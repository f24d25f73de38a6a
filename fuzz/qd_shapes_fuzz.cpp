// The drawing layer's records from outside: region and polygon blocks (as
// picture and drawing data carry them), and 'ppat', 'pltt' and 'CURS'
// resources. The first byte picks the reader.
#include "fuzz/fuzz_support.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/regions.h"

namespace {

using namespace tb;

// Turns fuzz bytes into a region, polygon, pixel pattern, palette or cursor and exercises what is
// accepted. The values here are part of the input format: Tagged writes one in front of each seed,
// and the target picks its reader from the same byte, so reordering or inserting kinds changes
// what kept inputs mean. Regions and polygons are copied into handles and checked by UseRegion and
// UsePolygon; the other kinds go through resource readers whose result says whether there is
// anything to use.
enum Kind : std::uint8_t { kRegion, kPolygon, kPixPat, kPalette, kCursor, kKinds };

orbfuzz::Bytes Tagged(Kind k, std::span<const std::uint8_t> bytes) {
  // Braces make a one-byte vector holding the tag; parentheses would take k as a length.
  orbfuzz::Bytes out{k};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  RgnHandle rgn = NewRgn();
  OpenRgn();
  // The two shapes' boxes overlap in rows 30 to 50 and columns 40 to 70, so the first seed is no
  // plain rectangle.
  Rect a{10, 10, 50, 70}, b{30, 40, 90, 100};
  FrameOval(&a);
  FrameRect(&b);
  CloseRgn(rgn);
  seeds.push_back(Tagged(kRegion, tb::Bytes(rgn)));
  // Reuses the handle for a rectangular region, which needs only its size and bounding box.
  RectRgn(rgn, &a);
  seeds.push_back(Tagged(kRegion, tb::Bytes(rgn)));
  DisposeRgn(rgn);
  PolyHandle poly = OpenPoly();
  MoveTo(5, 5);
  LineTo(90, 20);
  LineTo(30, 80);
  LineTo(70, 60);
  LineTo(5, 5);
  ClosePoly();
  seeds.push_back(Tagged(kPolygon, tb::Bytes(poly)));
  KillPoly(poly);
  const std::string rdef = R"(
resource 'ppat' 128 {
  colors {
    65535 0 0
    0 0 65535
  }
  pixels {
    10101010
    01010101
    10101010
    01010101
    10101010
    01010101
    10101010
    01010101
  }
}
resource 'pltt' 128 {
  color 65535 0 0x8000 usage 2
  color 1 2 3
}
resource 'CURS' 2 {
  hotspot 1 2
  art {
    Xo*.............
    .X..............
    ..X.............
    ...X............
    ....X...........
    .....X..........
    ......X.........
    .......X........
    ........X.......
    .........X......
    ..........X.....
    ...........X....
    ............X...
    .............X..
    ..............X.
    ...............X
  }
}
)";
  for (auto& p : orbfuzz::CompiledPayloads(rdef, "ppat")) seeds.push_back(Tagged(kPixPat, p));
  for (auto& p : orbfuzz::CompiledPayloads(rdef, "pltt")) seeds.push_back(Tagged(kPalette, p));
  for (auto& p : orbfuzz::CompiledPayloads(rdef, "CURS")) seeds.push_back(Tagged(kCursor, p));
  return seeds;
}


// Tests and draws rgn and combines it with an altered copy. rgn is never a destination here, and
// the caller still has to dispose it.
void UseRegion(RgnHandle rgn) {
  if (!IsValidRgn(rgn)) return;
  RgnHandle other = NewRgn();
  CopyRgn(rgn, other);
  // Moves the copy 7 right and 3 up, then widens it by 2 and shortens it by 3 on each side. A box
  // {10, 10, 50, 70} becomes {7, 17, 47, 77} and then {10, 15, 44, 79}, partly overlapping the
  // original.
  OffsetRgn(other, 7, -3);
  InsetRgn(other, -2, 3);
  // Each result is the next call's source, so destination and source are the same handle. In set
  // terms the XOR leaves the part of the copy outside rgn, and the final section with rgn is
  // empty.
  UnionRgn(rgn, other, other);
  XorRgn(rgn, other, other);
  DiffRgn(other, rgn, other);
  SectRgn(rgn, other, other);
  PtInRgn(Point{20, 20}, rgn);
  Rect box{0, 0, 50, 50};
  RectInRgn(&box, rgn);
  EqualRgn(rgn, other);
  PaintRgn(rgn);
  FrameRgn(rgn);
  InvertRgn(other);
  SetClip(rgn);
  PaintRect(&box);
  Rect wide{-32768, -32768, 32767, 32767};
  // Opens the clip to the full 16-bit range again, so that later drawing is not confined to rgn.
  ClipRect(&wide);
  DisposeRgn(other);
}

// A negative point count turns the block away before any drawing. OffsetPoly moves the caller's
// polygon in place, so it comes after the calls that use the original position.
void UsePolygon(PolyHandle poly) {
  if (PolyPointCount(poly) < 0) return;
  PaintPoly(poly);
  PenSize(3, 2);
  FramePoly(poly);
  PenNormal();
  FillPoly(poly, &kGrayPat);
  RgnHandle rgn = NewRgn();
  PolyToRgn(poly, rgn);
  InvertRgn(rgn);
  DisposeRgn(rgn);
  OffsetPoly(poly, 3, 4);
  InvertPoly(poly);
}

}  // namespace

ORB_FUZZ_SETUP(
    "qd_shapes", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  orbfuzz::SmallWorld world;
  if (!world.ok()) return 0;
  // The remainder keeps the value within the five kinds, so the default case is not reached; a
  // byte of 7 selects 2, kPixPat.
  const auto kind = static_cast<Kind>(data[0] % kKinds);
  const std::uint8_t* body = data + 1;
  const auto n = static_cast<std::int32_t>(size - 1);
  switch (kind) {
    case kRegion:
    case kPolygon: {
      Handle h;
      if (PtrToHand(body, &h, n) != kNoErr) return 0;
      kind == kRegion ? UseRegion(h) : UsePolygon(h);
      DisposeHandle(h);
      break;
    }
    case kPixPat: {
      PixPatHandle pp = PixPatFromResourceBytes(body, n);
      if (pp) {
        Rect r{5, 5, 60, 90};
        FillCRect(&r, pp);
        FillCOval(&r, pp);
        DisposePixPat(pp);
      }
      break;
    }
    case kPalette: {
      PaletteHandle pal = PaletteFromResourceBytes(body, n);
      if (pal) {
        RGBColor c;
        // Runs from below the first entry to past the end of a short palette; the seed's two
        // entries are 0 and 1.
        for (std::int16_t i = -1; i < 4; ++i) GetEntryColor(pal, i, &c);
        DisposePalette(pal);
      }
      break;
    }
    case kCursor: {
      Cursor c;
      if (CursorFromResourceBytes(body, n, &c)) SetCursor(&c);
      // Brings back the arrow, so a cursor from this input does not stay set for the next.
      InitCursor();
      break;
    }
    default:
      break;
  }
  return 0;
}
