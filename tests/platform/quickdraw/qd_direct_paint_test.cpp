// Direct painting under a rectangular clip against the region path: random
// lines, rectangles and polygons in every boolean mode, solid and patterned,
// drawn both ways over the same random pixels, must give the same pixels.
// Shapes far larger than the port (huge pens, zig-zags across the whole
// coordinate plane) are clipped before any work is done.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/direct_paint.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/regions.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::World;

// Turns the direct painting on or off for one scope.
class DirectPaintScope {
 public:
  explicit DirectPaintScope(bool on) : saved_(DirectPaintEnabled()) { SetDirectPaintEnabled(on); }
  ~DirectPaintScope() { SetDirectPaintEnabled(saved_); }

 private:
  bool saved_;
};

constexpr std::int16_t kW = 96, kH = 72;

// One random drawing call with its port state, replayable both ways.
struct Case {
  int kind;  // 0 line, 1 rect, 2 polygon
  GrafVerb verb;
  std::int16_t mode;
  Pattern pat;
  Point pen;
  std::vector<Point> pts;
  Rect clip;
  Point origin;
  bool onePixPat;  // the pattern as a one-bit pixel pattern
};

const Pattern kOdd{{0x81, 0x3C, 0x00, 0xFF, 0x5A, 0x01, 0x80, 0xE7}};

Case RandomCase(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto coord = [&](int lo, int hi) { return static_cast<std::int16_t>(lo + pick(hi - lo + 1)); };
  const std::int16_t modes[] = {patCopy,  patOr,     patXor,    patBic,  notPatCopy,
                                notPatOr, notPatXor, notPatBic, srcCopy, srcXor};
  const Pattern pats[] = {kBlackPat, kWhitePat, kGrayPat, kLtGrayPat, kOdd};
  Case c;
  c.kind = pick(3);
  c.verb = static_cast<GrafVerb>(pick(5));
  c.mode = modes[pick(10)];
  c.pat = pats[pick(5)];
  const int penPick = pick(6);
  const std::int16_t penSizes[] = {1, 1, 2, 3, 7, 25};
  c.pen = Point{penSizes[pick(6)], penSizes[penPick]};
  // Mostly inside, sometimes far outside the port.
  auto point = [&] {
    if (pick(8) == 0) return Point{coord(-30000, 30000), coord(-30000, 30000)};
    return Point{coord(-20, kH + 20), coord(-20, kW + 20)};
  };
  const int n = c.kind == 0 ? 2 : c.kind == 1 ? 2 : 3 + pick(12);
  for (int i = 0; i < n; ++i) c.pts.push_back(point());
  c.clip =
      Rect{coord(-10, kH / 2), coord(-10, kW / 2), coord(kH / 2, kH + 10), coord(kW / 2, kW + 10)};
  c.origin = pick(3) == 0 ? Point{coord(-40, 40), coord(-40, 40)} : Point{0, 0};
  c.onePixPat = pick(4) == 0;
  return c;
}

void Draw(const Case& c) {
  SetOrigin(c.origin.h, c.origin.v);
  ClipRect(&c.clip);
  PenNormal();
  PenSize(c.pen.h, c.pen.v);
  PenMode(c.mode);
  PixPatHandle pp = kNoHandle;
  if (c.onePixPat) {
    pp = NewPixPat();
    PenPatFromPattern(pp, &c.pat);
    PenPixPat(pp);
  } else {
    PenPat(&c.pat);
  }
  RGBColor fg{0x1234, 0xABCD, 0x5678}, bk{0xFEDC, 0x2222, 0x9999};
  RGBForeColor(&fg);
  RGBBackColor(&bk);
  BackPat(&c.pat);
  if (c.kind == 0) {
    MoveTo(c.pts[0].h, c.pts[0].v);
    LineTo(c.pts[1].h, c.pts[1].v);
  } else if (c.kind == 1) {
    Rect r{std::min(c.pts[0].v, c.pts[1].v), std::min(c.pts[0].h, c.pts[1].h),
           std::max(c.pts[0].v, c.pts[1].v), std::max(c.pts[0].h, c.pts[1].h)};
    switch (c.verb) {
      case kFrame:
        FrameRect(&r);
        break;
      case kPaint:
        PaintRect(&r);
        break;
      case kErase:
        EraseRect(&r);
        break;
      case kInvert:
        InvertRect(&r);
        break;
      case kFill:
        FillRect(&r, &c.pat);
        break;
    }
  } else {
    PolyHandle poly = OpenPoly();
    MoveTo(c.pts[0].h, c.pts[0].v);
    for (std::size_t i = 1; i < c.pts.size(); ++i) LineTo(c.pts[i].h, c.pts[i].v);
    ClosePoly();
    switch (c.verb) {
      case kFrame:
        FramePoly(poly);
        break;
      case kPaint:
        PaintPoly(poly);
        break;
      case kErase:
        ErasePoly(poly);
        break;
      case kInvert:
        InvertPoly(poly);
        break;
      case kFill:
        FillPoly(poly, &c.pat);
        break;
    }
    KillPoly(poly);
  }
  if (pp) {
    PenPat(&kBlackPat);
    DisposePixPat(pp);
  }
}

// Random pixels (the spare byte too), the same for both worlds.
void Scramble(const World& w, unsigned seed) {
  auto bytes = Bytes(Handle(w.map().baseAddr));
  std::mt19937 rng(seed);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
}

std::vector<std::uint8_t> DrawOnce(const Case& c, bool direct, unsigned seed) {
  DirectPaintScope scope(direct);
  World w(kW, kH);
  Scramble(w, seed);
  Draw(c);
  return w.Snapshot();
}

TEST(DirectPaint, RandomShapesMatchTheRegionPathPixelForPixel) {
  std::mt19937 rng(12345);
  int drew = 0;
  for (int i = 0; i < 800; ++i) {
    const Case c = RandomCase(rng);
    auto direct = DrawOnce(c, true, static_cast<unsigned>(i));
    auto general = DrawOnce(c, false, static_cast<unsigned>(i));
    ASSERT_EQ(direct, general) << "case " << i << " kind " << c.kind << " verb " << c.verb
                               << " mode " << c.mode << " pen " << c.pen.h << "x" << c.pen.v;
    // Make sure the cases draw something at all.
    World blank(kW, kH);
    Scramble(blank, static_cast<unsigned>(i));
    if (blank.Snapshot() != direct) ++drew;
  }
  EXPECT_GT(drew, 400);
}

TEST(DirectPaint, NonRectangularClipFallsBackToTheRegionPath) {
  RgnHandle clip = NewRgn();
  OpenRgn();
  Rect a{5, 5, 40, 40}, b{20, 20, 60, 70};
  FrameOval(&a);
  FrameRect(&b);
  CloseRgn(clip);
  std::vector<std::uint8_t> out[2];
  for (int d = 0; d < 2; ++d) {
    DirectPaintScope scope(d == 0);
    World w(kW, kH);
    SetClip(clip);
    PenSize(3, 2);
    MoveTo(0, 0);
    LineTo(90, 70);
    Rect r{10, 2, 50, 80};
    FillRect(&r, &kGrayPat);
    out[d] = w.Snapshot();
  }
  DisposeRgn(clip);
  EXPECT_EQ(out[0], out[1]);
}

// Shapes reaching across the whole coordinate plane are clipped to the
// port before they are built: each call finishes at once (a hang would show
// as the test timing out) and paints what the port can show.
TEST(DirectPaint, HugeShapesAreClippedFirst) {
  struct Giant {
    const char* name;
    std::function<void()> draw;
    bool coversAll;
  };
  auto zigzag = [](GrafVerb verb) {
    PolyHandle poly = OpenPoly();
    MoveTo(-30000, -100);
    for (int i = 1; i < 300; ++i)
      LineTo(static_cast<std::int16_t>(i % 2 ? 30000 : -30000), static_cast<std::int16_t>(i - 100));
    ClosePoly();
    verb == kFrame ? FramePoly(poly) : PaintPoly(poly);
    KillPoly(poly);
  };
  const std::vector<Giant> giants = {
      {"pen 32767 x 32767",
       [] {
         PenSize(32767, 32767);
         MoveTo(-100, -100);
         LineTo(200, 150);
       },
       true},
      {"framed zig-zag", [&] { zigzag(kFrame); }, false},
      {"painted zig-zag", [&] { zigzag(kPaint); }, false},
      {"framed zig-zag, pen 300",
       [&] {
         PenSize(300, 300);
         zigzag(kFrame);
       },
       true},
      {"rect over the plane",
       [] {
         Rect r{-32768, -32768, 32767, 32767};
         PaintRect(&r);
       },
       true},
      {"arc over the plane",
       [] {
         Rect r{-32768, -32768, 32767, 32767};
         PaintArc(&r, 45, 270);
       },
       false},
  };
  for (const auto& g : giants) {
    std::vector<std::uint8_t> out[2];
    for (int d = 0; d < 2; ++d) {
      DirectPaintScope scope(d == 0);
      World w(kW, kH);
      g.draw();
      out[d] = w.Snapshot();
      if (g.coversAll) {
        EXPECT_EQ(w.Marked().size(), std::size_t(kW) * kH) << g.name;
      }
      EXPECT_FALSE(w.Marked().empty()) << g.name;
    }
    EXPECT_EQ(out[0], out[1]) << g.name;
  }
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

// Unscaled 32-bit copies into a port with a rectangular clip, the source
// rectangle anywhere (partly outside its own pixels too), with the origin
// moved: the direct rows give the region path's pixels, and the fore and
// back colours (which colourize the copy) or a scaled copy keep to the
// region path.
TEST(DirectPaint, CopiesMatchTheRegionPathPixelForPixel) {
  std::mt19937 rng(777);
  auto coord = [&](int lo, int hi) {
    return static_cast<std::int16_t>(lo +
                                     static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)));
  };
  World source(40, 30);
  Scramble(source, 99);
  for (int i = 0; i < 300; ++i) {
    Rect from{coord(-5, 20), coord(-5, 30), 0, 0};
    from.bottom = static_cast<std::int16_t>(from.top + coord(1, 20));
    from.right = static_cast<std::int16_t>(from.left + coord(1, 25));
    Rect to = from;
    const bool scaled = i % 7 == 0;
    const std::int16_t dv = coord(-10, 50), dh = coord(-10, 70);
    OffsetRect(&to, dh, dv);
    if (scaled) to.right = static_cast<std::int16_t>(to.right + 3);
    const Rect clip{coord(-10, kH / 2), coord(-10, kW / 2), coord(kH / 2, kH + 10),
                    coord(kW / 2, kW + 10)};
    const Point origin = i % 3 == 0 ? Point{coord(-20, 20), coord(-20, 20)} : Point{0, 0};
    const bool tinted = i % 5 == 0;
    std::vector<std::uint8_t> out[2];
    for (int d = 0; d < 2; ++d) {
      DirectPaintScope scope(d == 0);
      World w(kW, kH);
      Scramble(w, static_cast<unsigned>(i));
      SetOrigin(origin.h, origin.v);
      ClipRect(&clip);
      const RGBColor fg{0x1234, 0xABCD, 0x5678}, black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
      RGBForeColor(tinted ? &fg : &black);
      RGBBackColor(&white);
      CopyBits(GetPortBitMapForCopyBits(source.port()), GetPortBitMapForCopyBits(w.port()), &from,
               &to, srcCopy, kNoHandle);
      out[d] = w.Snapshot();
    }
    ASSERT_EQ(out[0], out[1]) << "case " << i;
  }
}

}  // namespace
}  // namespace tb
