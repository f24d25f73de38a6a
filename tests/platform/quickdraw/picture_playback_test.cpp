// Playing pictures made elsewhere: hand-built version 2 and version 1
// pictures of the standard opcodes, and damaged picture bytes, which must be
// refused at the damaged opcode without reading past the data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/resource_manager.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::World;

// Big-endian picture bytes, written by hand.
struct PictBytes {
  std::vector<std::uint8_t> d;
  PictBytes& w(std::uint16_t v) {
    d.push_back(static_cast<std::uint8_t>(v >> 8));
    d.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  PictBytes& l(std::uint32_t v) {
    return w(static_cast<std::uint16_t>(v >> 16)).w(static_cast<std::uint16_t>(v));
  }
  PictBytes& b(std::initializer_list<int> bytes) {
    for (int x : bytes) d.push_back(static_cast<std::uint8_t>(x));
    return *this;
  }
  PictBytes& rect(int t, int lft, int bot, int r) {
    return w(static_cast<std::uint16_t>(t))
        .w(static_cast<std::uint16_t>(lft))
        .w(static_cast<std::uint16_t>(bot))
        .w(static_cast<std::uint16_t>(r));
  }
  PictBytes& pt(int v, int h) {
    return w(static_cast<std::uint16_t>(v)).w(static_cast<std::uint16_t>(h));
  }
};

constexpr Rect kPictureFrame{0, 0, 100, 120};

// Offsets of a few opcodes inside the fixture, for the damage cases.
struct Fixture {
  std::vector<std::uint8_t> bytes;
  std::size_t clipAt, polyAt, packBitsAt, textAt, endAt;
};

Fixture BuildV2() {
  Fixture f;
  PictBytes p;
  p.w(0).rect(0, 0, 100, 120);  // size word (unused) and frame
  p.w(0x0011).w(0x02FF);        // version 2
  p.w(0x0C00).w(0xFFFE).w(0).l(0x00480000).l(0x00480000).rect(0, 0, 100, 120).l(0);
  p.w(0x001E);  // default hilite
  f.clipAt = p.d.size();
  p.w(0x0001).w(10).rect(0, 0, 100, 120);  // clip to the frame
  p.w(0x0007).pt(2, 2);                    // pen 2 x 2
  p.w(0x0020).pt(5, 5).pt(5, 40);          // line
  p.w(0x001A).w(0xFFFF).w(0).w(0);         // red
  p.w(0x0031).rect(10, 10, 20, 30);        // paint rect
  p.w(0x0051).rect(10, 40, 30, 60);        // paint oval
  f.polyAt = p.d.size();
  p.w(0x0071).w(22).rect(40, 5, 60, 25).pt(40, 5).pt(60, 5).pt(60, 25);  // paint polygon
  p.w(0x0022).pt(70, 5).b({10, 0});                                      // short line, dh 10
  p.w(0x001A).w(0).w(0).w(0);                                            // black
  p.w(0x000D).w(12);                                                     // text size 12
  p.w(0x002C).w(9).w(3).b({6, 'G', 'e', 'n', 'e', 'v', 'a'});            // font name: 3 is Geneva
  p.b({0});                                                              // pad to a word
  p.w(0x0003).w(3);                                                      // text font 3
  f.textAt = p.d.size();
  p.w(0x0028).pt(95, 5).b({2, 'H', 'i'}).b({0});  // long text, padded
  p.w(0x0029).b({20, 1, '!'}).b({0});             // dh text, padded
  f.packBitsAt = p.d.size();
  // An 8-bit indexed pixel map, 8 x 2, every pixel colour 1 (green).
  p.w(0x0098).w(0x8008).rect(0, 0, 2, 8).w(0).w(0).l(0).l(0x00480000).l(0x00480000);
  p.w(0).w(8).w(1).w(8).l(0).l(0).l(0);
  p.l(0).w(0).w(1).w(0).w(0xFFFF).w(0xFFFF).w(0xFFFF).w(1).w(0).w(0xFFFF).w(0);  // colour table
  p.rect(0, 0, 2, 8).rect(40, 70, 42, 78).w(0);
  p.b({2, 0xF9, 1}).b({2, 0xF9, 1});  // two packed rows
  // 32-bit direct pixels, 4 x 1, packed per component: red, red, blue, blue.
  p.w(0x009A).l(0xFF).w(0x8010).rect(0, 0, 1, 4).w(0).w(4).l(0).l(0x00480000).l(0x00480000);
  p.w(16).w(32).w(3).w(8).l(0).l(0).l(0);
  p.rect(0, 0, 1, 4).rect(44, 70, 45, 74).w(0);
  p.b({13, 11, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
  // A one-bit bitmap, 16 x 2, unpacked.
  p.w(0x0090).w(2).rect(0, 0, 2, 16).rect(0, 0, 2, 16).rect(50, 70, 52, 86).w(0);
  p.b({0xFF, 0x00, 0x00, 0xFF});
  // An L-shaped region, painted.
  p.w(0x0081).w(36).rect(60, 80, 80, 100);
  p.w(60).w(80).w(100).w(0x7FFF).w(70).w(90).w(100).w(0x7FFF).w(80).w(80).w(90).w(0x7FFF).w(0x7FFF);
  // Things a player skips.
  p.w(0x00A0).w(100);                    // short comment
  p.w(0x0024).w(2).b({'A', 'B'});        // reserved, word length
  p.w(0x00B0);                           // reserved, no data
  p.w(0x0100).w(0);                      // reserved, 2 bytes
  p.w(0x8100).l(3).b({1, 2, 3}).b({0});  // reserved, long length
  f.endAt = p.d.size();
  p.w(0x00FF);
  std::uint16_t size = static_cast<std::uint16_t>(p.d.size());
  p.d[0] = static_cast<std::uint8_t>(size >> 8);
  p.d[1] = static_cast<std::uint8_t>(size);
  f.bytes = p.d;
  return f;
}

bool IsColor(const World& w, int h, int v, RGBColor c) { return w.Color(h, v) == c; }
const RGBColor kRed{0xFFFF, 0, 0}, kBlue{0, 0, 0xFFFF}, kGreen{0, 0xFFFF, 0}, kBlack{0, 0, 0},
    kWhite{0xFFFF, 0xFFFF, 0xFFFF};

TEST(PicturePlay, HandBuiltVersionTwoOpcodes) {
  Fixture f = BuildV2();
  World w(120, 100);
  PictPlayResult res = PlayPictureBytes(f.bytes, &kPictureFrame);
  ASSERT_EQ(res.err, 0) << res.what << " at " << res.offset;
  WritePixMapPNG(w.port()->portPixMap, testing::OutputPath("picture_fixture_v2.png"));
  struct Probe {
    int h, v;
    RGBColor c;
    const char* what;
  } probes[] = {
      {5, 5, kBlack, "line start"},
      {41, 6, kBlack, "line end, 2 x 2 pen"},
      {42, 5, kWhite, "after the line"},
      {20, 15, kRed, "painted rect"},
      {50, 20, kRed, "oval centre"},
      {41, 11, kWhite, "oval corner"},
      {7, 57, kRed, "polygon"},
      {22, 43, kWhite, "outside the polygon"},
      {15, 70, kRed, "short line"},
      {70, 40, kGreen, "indexed pixels"},
      {77, 41, kGreen, "indexed pixels end"},
      {70, 44, kRed, "direct pixels"},
      {73, 44, kBlue, "direct pixels"},
      {70, 50, kBlack, "bitmap set bit"},
      {80, 50, kWhite, "bitmap clear bit"},
      {80, 51, kBlack, "bitmap second row"},
      {85, 65, kBlack, "region top bar"},
      {95, 65, kBlack, "region top right"},
      {85, 75, kBlack, "region foot"},
      {95, 75, kWhite, "region notch"},
  };
  for (const auto& p : probes) EXPECT_EQ(w.Color(p.h, p.v), p.c) << p.what;
  // Text: some ink around the baseline at v 95.
  int ink = 0;
  for (int v = 84; v < 99; ++v)
    for (int h = 5; h < 45; ++h) ink += !w.IsWhite(h, v);
  EXPECT_GT(ink, 20);
}

TEST(PicturePlay, HandBuiltPictureScalesIntoALargerRect) {
  Fixture f = BuildV2();
  World w(240, 200);
  Rect twice{0, 0, 200, 240};
  ASSERT_EQ(PlayPictureBytes(f.bytes, &twice).err, 0);
  EXPECT_TRUE(IsColor(w, 20, 20, kRed));
  EXPECT_TRUE(IsColor(w, 59, 39, kRed));
  EXPECT_TRUE(w.IsWhite(61, 41));
  EXPECT_TRUE(IsColor(w, 140, 80, kGreen));
  EXPECT_TRUE(IsColor(w, 171, 131, kBlack));  // region scaled
  EXPECT_TRUE(w.IsWhite(191, 151));
}

// Two 4 x 1 direct-pixel images (red, red, blue, blue) at rows 10 and 80 of
// a 100 x 4 frame, as a picture played band by band meets them.
std::vector<std::uint8_t> TwoImageRows() {
  PictBytes p;
  p.w(0).rect(0, 0, 100, 4);
  p.w(0x0011).w(0x02FF);
  p.w(0x0C00).w(0xFFFE).w(0).l(0x00480000).l(0x00480000).rect(0, 0, 100, 4).l(0);
  for (int row : {10, 80}) {
    p.w(0x009A).l(0xFF).w(0x8010).rect(0, 0, 1, 4).w(0).w(4).l(0).l(0x00480000).l(0x00480000);
    p.w(16).w(32).w(3).w(8).l(0).l(0).l(0);
    p.rect(0, 0, 1, 4).rect(row, 0, row + 1, 4).w(0);
    p.b({13, 11, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
  }
  p.w(0x00FF);
  return p.d;
}

int gBitsCalls = 0;
void CountingBits(BitsRef src, const Rect* srcRect, const Rect* dstRect, std::int16_t mode,
                  RgnHandle mask) {
  ++gBitsCalls;
  StdBits(src, srcRect, dstRect, mode, mask);
}

// A band of the picture draws the images it meets and passes over the
// others; an installed bits procedure still sees every image, and an image
// cut short is damage whether or not the band meets it.
TEST(PicturePlay, ABandPassesOverImagesOutsideItsClip) {
  const std::vector<std::uint8_t> bytes = TwoImageRows();
  const Rect frame{0, 0, 100, 4};
  for (const int top : {0, 50}) {
    SCOPED_TRACE(top);
    World w(4, 100);
    const Rect band{static_cast<std::int16_t>(top), 0, static_cast<std::int16_t>(top + 50), 4};
    ClipRect(&band);
    ASSERT_EQ(PlayPictureBytes(bytes, &frame).err, 0);
    const int drawn = top == 0 ? 10 : 80, passed = top == 0 ? 80 : 10;
    EXPECT_TRUE(IsColor(w, 0, drawn, kRed));
    EXPECT_TRUE(IsColor(w, 3, drawn, kBlue));
    EXPECT_TRUE(w.IsWhite(0, passed));
  }
  {
    World w(4, 100);
    const Rect band{0, 0, 50, 4};
    ClipRect(&band);
    QDProcs procs;
    SetStdCProcs(&procs);
    procs.bitsProc = &CountingBits;
    w.port()->grafProcs = &procs;
    gBitsCalls = 0;
    ASSERT_EQ(PlayPictureBytes(bytes, &frame).err, 0);
    w.port()->grafProcs = nullptr;
    EXPECT_EQ(gBitsCalls, 2);
  }
  {
    World w(4, 100);
    const Rect band{0, 0, 50, 4};
    ClipRect(&band);
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 8);  // into the second image
    EXPECT_NE(PlayPictureBytes(cut, &frame).err, 0);
  }
}

// A 64 x 40 picture of two images whose rows all differ: a 20 x 30
// direct-pixel image drawn from the source rows 3..26 (columns 2..20) of its
// bounds into (5, 4)-(35, 40), and a 64 x 12 one-bit image stretched over
// rows 20..38.
std::vector<std::uint8_t> TwoStretchedImages() {
  PictBytes p;
  p.w(0).rect(0, 0, 40, 64);
  p.w(0x0011).w(0x02FF);
  p.w(0x0C00).w(0xFFFE).w(0).l(0x00480000).l(0x00480000).rect(0, 0, 40, 64).l(0);
  p.w(0x009A).l(0xFF).w(0x8000 | 80).rect(0, 0, 30, 20).w(0).w(4).l(0);
  p.l(0x00480000).l(0x00480000).w(16).w(32).w(3).w(8).l(0).l(0).l(0);
  p.rect(3, 2, 26, 20).rect(5, 4, 35, 40).w(0);
  for (int y = 0; y < 30; ++y) {
    p.b({61, 59});  // one literal run of the three 20-byte planes
    for (int x = 0; x < 20; ++x) p.b({(8 * y) & 0xFF});
    for (int x = 0; x < 20; ++x) p.b({12 * x});
    for (int x = 0; x < 20; ++x) p.b({(x * y + 5 * y) & 0xFF});
  }
  p.w(0x0098).w(8).rect(0, 0, 12, 64).rect(0, 0, 12, 64).rect(20, 0, 38, 64).w(0);
  for (int y = 0; y < 12; ++y) {
    p.b({9, 7});
    for (int i = 0; i < 8; ++i) p.b({(y * 37 + i * 11) & 0xFF});
  }
  p.w(0x00FF);
  return p.d;
}

// Played band by band, each band unpacking of an image only the rows its
// own rows take, a picture gives the pixels it gives played whole: as
// recorded, moved, scaled up and scaled down, in bands down to one row.
TEST(PicturePlay, BandsGiveThePixelsOfTheWholePicture) {
  const std::vector<std::uint8_t> bytes = TwoStretchedImages();
  struct Case {
    const char* name;
    Rect frame;
    int band;
  };
  const Case cases[] = {
      {"as recorded", {0, 0, 40, 64}, 7}, {"rows one by one", {0, 0, 40, 64}, 1},
      {"moved", {5, 3, 45, 67}, 11},      {"scaled up", {0, 0, 100, 160}, 9},
      {"scaled down", {0, 0, 17, 27}, 4}, {"scaled down, rows one by one", {0, 0, 17, 27}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int16_t width = c.frame.right, height = c.frame.bottom;
    World whole(width, height);
    ASSERT_EQ(PlayPictureBytes(bytes, &c.frame).err, 0);
    World banded(width, height);
    for (int top = 0; top < height; top += c.band) {
      const Rect band{static_cast<std::int16_t>(top), 0,
                      static_cast<std::int16_t>(std::min(top + c.band, int(height))), width};
      ClipRect(&band);
      ASSERT_EQ(PlayPictureBytes(bytes, &c.frame).err, 0);
    }
    int differ = 0;
    for (int v = 0; v < height; ++v)
      for (int h = 0; h < width; ++h) differ += whole.Value(h, v) != banded.Value(h, v);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(whole.Marked().size(), std::size_t(width * height / 4)) << "the images are drawn";
  }
}

TEST(PicturePlay, VersionOnePicture) {
  PictBytes p;
  p.w(0).rect(0, 0, 50, 50);
  p.b({0x11, 0x01});                     // version 1
  p.b({0x01}).w(10).rect(0, 0, 50, 50);  // clip
  p.b({0x07}).pt(3, 3);                  // pen 3 x 3
  p.b({0x20}).pt(2, 2).pt(2, 30);        // line
  p.b({0x31}).rect(10, 10, 20, 20);      // paint rect
  p.b({0xA0}).w(7);                      // short comment
  p.b({0xFF});
  World w(50, 50);
  const Rect frame{0, 0, 50, 50};
  PictPlayResult res = PlayPictureBytes(p.d, &frame);
  ASSERT_EQ(res.err, 0) << res.what;
  EXPECT_TRUE(IsColor(w, 32, 4, kBlack));
  EXPECT_TRUE(w.IsWhite(33, 5));
  EXPECT_TRUE(IsColor(w, 15, 15, kBlack));
  EXPECT_TRUE(w.IsWhite(20, 20));
}

TEST(PicturePlay, PictureHandleInMemoryOrder) {
  Fixture f = BuildV2();
  Handle pic;
  ASSERT_EQ(PtrToHand(f.bytes.data(), &pic, static_cast<Size>(f.bytes.size())), 0);
  PictureToHostOrder(pic);
  EXPECT_EQ(GetPictureFrame(pic), kPictureFrame);
  World w(120, 100);
  DrawPicture(pic, &kPictureFrame);
  EXPECT_EQ(QDError(), 0);
  EXPECT_TRUE(IsColor(w, 20, 15, kRed));
  KillPicture(pic);
}

TEST(PicturePlay, PictureFromAResourceFile) {
  Fixture f = BuildV2();
  ResourceRecord rec;
  rec.type = MakeResType("PICT");
  rec.id = 128;
  rec.data = f.bytes;
  std::vector<std::uint8_t> file = BuildResourceFile(std::span(&rec, 1));
  char path[] = "/tmp/orb-pictres-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  close(fd);
  ResFileRef ref = OpenResFile(path);
  ASSERT_GE(ref, 0);
  PicHandle pic = GetPicture(128);
  ASSERT_TRUE(pic);
  EXPECT_EQ(GetPictureFrame(pic), kPictureFrame);  // host order after loading
  World w(120, 100);
  DrawPicture(pic, &kPictureFrame);
  EXPECT_EQ(QDError(), 0);
  EXPECT_TRUE(IsColor(w, 20, 15, kRed));
  EXPECT_FALSE(GetPicture(999));
  EXPECT_EQ(ResError(), kResNotFound);
  ReleaseResource(pic);
  CloseResFile(ref);
  std::remove(path);
}

// Damaged bytes: each case changes the fixture and names where play must
// stop. Everything drawn before the damage stays.
TEST(PicturePlay, DamagedOpcodesAreRefusedWhereTheyAre) {
  const Fixture good = BuildV2();
  auto put16 = [](std::vector<std::uint8_t>& d, std::size_t at, std::uint16_t v) {
    d[at] = static_cast<std::uint8_t>(v >> 8);
    d[at + 1] = static_cast<std::uint8_t>(v);
  };
  struct Case {
    const char* name;
    void (*damage)(const Fixture&, std::vector<std::uint8_t>&,
                   void (*)(std::vector<std::uint8_t>&, std::size_t, std::uint16_t));
    std::size_t Fixture::*stopsAt;
    bool redRectDrawn;
  } cases[] = {
      {"clip region size below 10",
       [](const Fixture& f, auto& d, auto put) { put(d, f.clipAt + 2, 4); }, &Fixture::clipAt,
       false},
      {"clip region size past the data",
       [](const Fixture& f, auto& d, auto put) { put(d, f.clipAt + 2, 0x7FF0); }, &Fixture::clipAt,
       false},
      {"polygon size not 10 + 4n",
       [](const Fixture& f, auto& d, auto put) { put(d, f.polyAt + 2, 23); }, &Fixture::polyAt,
       true},
      {"row bytes too small for the bounds",
       [](const Fixture& f, auto& d, auto put) { put(d, f.packBitsAt + 2, 0x8004); },
       &Fixture::packBitsAt, true},
      {"huge pixel bounds",
       [](const Fixture& f, auto& d, auto put) {
         put(d, f.packBitsAt + 2, 0xBFFF);
         put(d, f.packBitsAt + 8, 32000);
         put(d, f.packBitsAt + 10, 16000);
       },
       &Fixture::packBitsAt, true},
      {"colour table too big",
       [](const Fixture& f, auto& d, auto put) { put(d, f.packBitsAt + 2 + 46 + 6, 300); },
       &Fixture::packBitsAt, true},
      {"packed run past the row",
       [](const Fixture& f, auto& d, auto) {
         // The first row's run of 8 becomes a run of 17.
         std::size_t rows = f.packBitsAt + 2 + 46 + 8 + 16 + 18;
         d[rows + 1] = 0xF0;
       },
       &Fixture::packBitsAt, true},
      {"text longer than the data",
       [](const Fixture& f, auto& d, auto) {
         d.resize(f.textAt + 8);
         d[f.textAt + 6] = 200;
       },
       &Fixture::textAt, true},
      {"no end opcode", [](const Fixture& f, auto& d, auto) { d.resize(f.endAt); }, &Fixture::endAt,
       true},
      {"unknown long opcode length",
       [](const Fixture& f, auto& d, auto put) {
         d.resize(f.endAt);
         put(d, d.size() - 10, 0x8100);  // the reserved opcode's length grows
         d[d.size() - 8] = 0x7F;
       },
       nullptr, true},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = good.bytes;
    c.damage(good, bytes, put16);
    World w(120, 100);
    PictPlayResult res = PlayPictureBytes(bytes, &kPictureFrame);
    EXPECT_EQ(res.err, kParamErr) << c.name;
    if (c.stopsAt) {
      EXPECT_EQ(res.opcodeOffset, good.*(c.stopsAt)) << c.name << ": " << res.what;
    }
    EXPECT_GE(res.offset, res.opcodeOffset) << c.name;
    EXPECT_EQ(IsColor(w, 20, 15, kRed), c.redRectDrawn) << c.name;
  }
  // Not a picture at all.
  std::vector<std::uint8_t> junk(40, 0x12);
  World w(10, 10);
  EXPECT_EQ(PlayPictureBytes(junk, &kPictureFrame).err, kParamErr);
  EXPECT_EQ(PlayPictureBytes(std::span(junk).first(5), &kPictureFrame).err, kParamErr);
}

TEST(PicturePlay, EveryTruncationAndRandomDamageIsSurvived) {
  const Fixture good = BuildV2();
  World w(120, 100);
  for (std::size_t n = 10; n < good.bytes.size(); ++n) {
    // Only the copy of the prefix exists, so a read past it is caught by the
    // address checker.
    std::vector<std::uint8_t> prefix(good.bytes.begin(),
                                     good.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(PlayPictureBytes(prefix, &kPictureFrame).err, 0) << n;
  }
  std::mt19937 rng(1234);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> bytes = good.bytes;
    int flips = 1 + round % 4;
    for (int i = 0; i < flips; ++i) {
      std::size_t at = 10 + rng() % (bytes.size() - 10);
      bytes[at] = static_cast<std::uint8_t>(rng());
    }
    PictPlayResult res = PlayPictureBytes(bytes, &kPictureFrame);
    EXPECT_TRUE(res.err == 0 || res.err == kParamErr || res.err == kMemFullErr) << res.err;
  }
}

}  // namespace
}  // namespace tb
