// A memory metafile's bytes as a Windows metafile: what was drawn comes out
// as the records other programs read, at the picture's place and scale.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/script_fonts.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/script_text.h"
#include "platform/win32/gdi.h"
#include "platform/win32/metafile_bits.h"
#include "platform/windows/window_manager.h"

namespace w32 {
namespace {

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return U16(b, at) | std::uint32_t(U16(b, at + 2)) << 16;
}

struct WmfRecord {
  std::uint16_t function;
  std::vector<std::int16_t> words;  // the parameters
};

// The records of a metafile without its placeable header; fails the test on
// a record that runs past the end.
std::vector<WmfRecord> Records(const std::vector<std::uint8_t>& wmf) {
  std::vector<WmfRecord> out;
  const std::size_t headerWords = U16(wmf, 2);
  EXPECT_EQ(U32(wmf, 6) * 2, wmf.size()) << "the header's size in words";
  std::size_t at = headerWords * 2;
  while (at + 6 <= wmf.size()) {
    const std::uint32_t words = U32(wmf, at);
    if (words < 3 || at + words * 2 > wmf.size()) {
      ADD_FAILURE() << "record at " << at << " runs past the end";
      break;
    }
    WmfRecord r{U16(wmf, at + 4), {}};
    for (std::size_t k = 6; k < words * 2; k += 2)
      r.words.push_back(std::int16_t(U16(wmf, at + k)));
    out.push_back(r);
    at += words * 2;
    if (r.function == 0) break;  // end of file
  }
  EXPECT_EQ(at, wmf.size());
  return out;
}

class MetafileBitsTest : public testing::Test {
 protected:
  void SetUp() override {
    host::Install(std::make_unique<host::HeadlessHost>(200, 100));
    tb::InitWindows();
  }
  void TearDown() override {
    tb::ShutDownWindows();
    host::Uninstall();
  }
  // Records what `draw` draws into a metafile over (left, top, width, height).
  HMETAFILE RecordDrawing(int left, int top, int width, int height, void (*draw)()) {
    HDC dc = CreateMetaFileA(nullptr);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, left, top, nullptr);
    SetWindowExtEx(dc, width, height, nullptr);
    EXPECT_TRUE(BeginMetaFileDrawing(dc));
    draw();
    EndMetaFileDrawing(dc);
    return CloseMetaFile(dc);
  }
};

void DrawSample() {
  tb::MoveTo(20, 30);
  tb::LineTo(60, 30);
  const tb::Rect box{40, 30, 60, 80};
  tb::FrameRect(&box);
  const tb::Rect oval{70, 90, 90, 110};
  tb::PaintOval(&oval);
  tb::FrameArc(&oval, 0, 90);
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(100, 40);
  tb::LineTo(110, 60);
  tb::LineTo(90, 60);
  tb::LineTo(100, 40);
  tb::ClosePoly();
  tb::PaintPoly(poly);
  tb::KillPoly(poly);
  tb::MoveTo(25, 95);
  tb::DrawString(
      tb::Str255("Gr\x9A\xA7"
                 "e"));  // Mac Roman for "Größe"
}

TEST_F(MetafileBitsTest, ShapesAndTextBecomeRecordsAtThePicturesPlace) {
  HMETAFILE metafile = RecordDrawing(20, 30, 100, 80, DrawSample);
  const std::vector<std::uint8_t> file = PictureToPlaceableMetafile(MetaFilePicture(metafile));
  ASSERT_GT(file.size(), kPlaceableHeaderSize + 18);
  // The placeable header: its key, the frame in units and 20 units a point.
  EXPECT_EQ(U32(file, 0), 0x9AC6CDD7u);
  EXPECT_EQ(std::int16_t(U16(file, 10)) - std::int16_t(U16(file, 6)), 100 * 20);
  EXPECT_EQ(std::int16_t(U16(file, 12)) - std::int16_t(U16(file, 8)), 80 * 20);
  EXPECT_EQ(U16(file, 14), 72 * 20);
  std::uint16_t sum = 0;
  for (int k = 0; k < 10; ++k) sum ^= U16(file, std::size_t(2 * k));
  EXPECT_EQ(U16(file, 20), sum);

  // Without the placeable header, as Windows hands out a metafile's bits.
  const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
  ASSERT_EQ(size, file.size() - kPlaceableHeaderSize);
  std::vector<std::uint8_t> wmf(size);
  EXPECT_EQ(GetMetaFileBitsEx(metafile, size, wmf.data()), size);
  EXPECT_EQ(0, std::memcmp(wmf.data(), file.data() + kPlaceableHeaderSize, size));

  std::map<std::uint16_t, std::vector<WmfRecord>> byFunction;
  for (const auto& r : Records(wmf)) byFunction[r.function].push_back(r);
  // The line from (20, 30) to (60, 30): from the frame's corner, 20 units a point.
  ASSERT_EQ(byFunction[0x0214].size(), 1u);  // MOVETO: y, x
  EXPECT_EQ(byFunction[0x0214][0].words, (std::vector<std::int16_t>{0, 0}));
  ASSERT_EQ(byFunction[0x0213].size(), 1u);  // LINETO
  EXPECT_EQ(byFunction[0x0213][0].words, (std::vector<std::int16_t>{0, 800}));
  ASSERT_EQ(byFunction[0x041B].size(), 1u);  // RECTANGLE: bottom, right, top, left
  EXPECT_EQ(byFunction[0x041B][0].words, (std::vector<std::int16_t>{600, 1200, 200, 200}));
  EXPECT_EQ(byFunction[0x0418].size(), 1u);  // ELLIPSE
  EXPECT_EQ(byFunction[0x0817].size(), 1u);  // ARC
  ASSERT_EQ(byFunction[0x0324].size(), 1u);  // POLYGON: count, then points
  EXPECT_EQ(byFunction[0x0324][0].words[0], 4);
  ASSERT_EQ(byFunction[0x0521].size(), 1u);  // TEXTOUT: length, text, y, x
  const WmfRecord& text = byFunction[0x0521][0];
  ASSERT_EQ(text.words[0], 5);
  std::string chars;
  for (int k = 0; k < 5; ++k)
    chars.push_back(char((std::uint16_t(text.words[1 + k / 2]) >> (8 * (k % 2))) & 0xFF));
  EXPECT_EQ(chars,
            "Gr\xF6\xDF"
            "e");                            // Windows Latin
  EXPECT_EQ(byFunction[0x02FB].size(), 1u);  // one font made
  EXPECT_EQ(byFunction[0x0000].size(), 1u);  // the end
  // Nothing was clipped: no clip region.
  EXPECT_TRUE(byFunction[0x06FF].empty());
  EXPECT_TRUE(byFunction[0x012C].empty());
  EXPECT_TRUE(DeleteMetaFile(metafile));
}

// The text a script test draws, in the font it draws it in.
std::string gScriptText;
std::int16_t gScriptFont = 0;

void DrawScriptText() {
  tb::TextFont(gScriptFont);
  tb::TextSize(12);
  tb::MoveTo(5, 20);
  tb::DrawText(gScriptText.data(), 0, static_cast<std::int16_t>(gScriptText.size()));
}

// A text in a font of another script goes out in the script's Windows code
// page, its font made with the character set that names it.
TEST_F(MetafileBitsTest, TextsOfOtherScriptsGoOutInTheirCodePages) {
  struct Case {
    int script;
    const char* utf8;
    std::string windows;
    int charset;
  };
  const Case cases[] = {
      {tb::kCentralEuroScript,
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\xA3\xF3"
       "d\x9F",
       238},  // Łódź
      {tb::kGreekScript, "\xCE\x91\xCE\xB2\xCE\xB3", "\xC1\xE2\xE3", 161},
      {tb::kCyrillicScript, "\xD0\x96\xD1\x83\xD0\xBA", "\xC6\xF3\xEA", 204},
      {tb::kJapaneseScript, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B", 128},
      // Hebrew and Arabic in reading order, as the display's text calls take them.
      {tb::kHebrewScript, "\xD7\xA9\xD7\x9C\xD7\x95", "\xF9\xEC\xE5", 177},
      {tb::kArabicScript, "\xD8\xB3\xD9\x84\xD8\xA7", "\xD3\xE1\xC7", 178},
      {tb::kThaiScript, "\xE0\xB8\xAA\xE0\xB8\xB1", "\xCA\xD1", 222},
      // No Windows code page holds the Indic scripts: "क 1", "ক্ষ 1" and
      // "த 2" keep their ASCII.
      {tb::kDevanagariScript, "\xE0\xA4\x95 1", "? 1", 0},
      {tb::kBengaliScript, "\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7 1", "??? 1", 0},
      {tb::kTamilScript, "\xE0\xAE\xA4 2", "? 2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    gScriptFont = tb::FontNumberInScript("DejaVu Sans", c.script);
    ASSERT_EQ(tb::ScriptOfFont(gScriptFont), c.script);
    gScriptText = tb::Utf8ToScript(c.utf8, c.script);
    HMETAFILE metafile = RecordDrawing(0, 0, 100, 50, DrawScriptText);
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    std::vector<std::uint8_t> wmf(size);
    ASSERT_EQ(GetMetaFileBitsEx(metafile, size, wmf.data()), size);
    std::map<std::uint16_t, std::vector<WmfRecord>> byFunction;
    for (const auto& r : Records(wmf)) byFunction[r.function].push_back(r);
    ASSERT_EQ(byFunction[0x0521].size(), 1u);  // TEXTOUT: length, text, y, x
    const WmfRecord& text = byFunction[0x0521][0];
    ASSERT_EQ(text.words[0], static_cast<std::int16_t>(c.windows.size()));
    std::string chars;
    for (std::size_t k = 0; k < c.windows.size(); ++k)
      chars.push_back(char((std::uint16_t(text.words[1 + k / 2]) >> (8 * (k % 2))) & 0xFF));
    EXPECT_EQ(chars, c.windows);
    // CREATEFONTINDIRECT: five words of sizes and weight, then italic,
    // underline, strike-out and the character set.
    ASSERT_EQ(byFunction[0x02FB].size(), 1u);
    EXPECT_EQ((std::uint16_t(byFunction[0x02FB][0].words[6]) >> 8) & 0xFF, c.charset);
    EXPECT_TRUE(DeleteMetaFile(metafile));
  }
}

// The records of what `draw` draws over (0, 0, 100, 50), in order.
std::vector<WmfRecord> RecordsOf(HMETAFILE metafile) {
  const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
  std::vector<std::uint8_t> wmf(size);
  EXPECT_EQ(GetMetaFileBitsEx(metafile, size, wmf.data()), size);
  EXPECT_TRUE(DeleteMetaFile(metafile));
  return size ? Records(wmf) : std::vector<WmfRecord>{};
}

// A record's parameter words from `from` on as bytes.
std::vector<std::uint8_t> BytesOf(const WmfRecord& r, std::size_t from) {
  std::vector<std::uint8_t> out;
  for (std::size_t k = from; k < r.words.size(); ++k) {
    out.push_back(std::uint8_t(std::uint16_t(r.words[k]) & 0xFF));
    out.push_back(std::uint8_t(std::uint16_t(r.words[k]) >> 8));
  }
  return out;
}

// The six colours of the test image, rows from the top.
constexpr std::uint8_t kImage[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                          {{0, 0, 0}, {255, 255, 255}, {128, 64, 32}}};

void DrawImage() {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  const tb::Rect bounds{0, 0, 2, 3};
  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, tb::CTabHandle(), nullptr, 0), 0);
  tb::SetGWorld(world, nullptr);
  for (std::int16_t y = 0; y < 2; ++y) {
    for (std::int16_t x = 0; x < 3; ++x) {
      const auto* c = kImage[y][x];
      const tb::RGBColor colour{std::uint16_t(c[0] * 257), std::uint16_t(c[1] * 257),
                                std::uint16_t(c[2] * 257)};
      tb::RGBForeColor(&colour);
      const tb::Rect cell{y, x, std::int16_t(y + 1), std::int16_t(x + 1)};
      tb::PaintRect(&cell);
    }
  }
  tb::SetGWorld(port, device);
  // Three by two pixels stretched over 30 by 20 points at (20, 10).
  const tb::Rect to{10, 20, 30, 50};
  tb::CopyBits(tb::GetPortBitMapForCopyBits(world), tb::GetPortBitMapForCopyBits(port), &bounds,
               &to, tb::srcCopy, tb::RgnHandle());
  tb::DisposeGWorld(world);
}

// A bit image goes out as a device-independent bitmap stretched over its
// place, its pixels as drawn.
TEST_F(MetafileBitsTest, ABitImageBecomesAStretchedBitmapOfItsPixels) {
  const auto records = RecordsOf(RecordDrawing(0, 0, 100, 50, DrawImage));
  const WmfRecord* image = nullptr;
  for (const auto& r : records)
    if (r.function == 0x0F43) image = &r;  // STRETCHDIB
  ASSERT_NE(image, nullptr);
  const auto& w = image->words;
  ASSERT_GT(w.size(), 11u + 20u);
  EXPECT_EQ(std::uint32_t(std::uint16_t(w[0]) | std::uint16_t(w[1]) << 16), 0x00CC0020u);
  // Source height, width, y, x; destination height, width, y, x.
  EXPECT_EQ(std::vector<std::int16_t>(w.begin() + 3, w.begin() + 11),
            (std::vector<std::int16_t>{2, 3, 0, 0, 400, 600, 200, 400}));
  const std::vector<std::uint8_t> dib = BytesOf(*image, 11);
  ASSERT_EQ(dib.size(), 40u + 2 * 12);  // rows of 9 bytes padded to 12
  EXPECT_EQ(U32(dib, 0), 40u);
  EXPECT_EQ(U32(dib, 4), 3u);
  EXPECT_EQ(U32(dib, 8), 2u);  // rows from the bottom
  EXPECT_EQ(U16(dib, 14), 24);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      const std::size_t at = 40 + std::size_t((1 - y) * 12 + x * 3);  // blue, green, red
      EXPECT_EQ(dib[at + 2], kImage[y][x][0]);
      EXPECT_EQ(dib[at + 1], kImage[y][x][1]);
      EXPECT_EQ(dib[at], kImage[y][x][2]);
    }
  }
}

// An L of two bands: 10 to 40 across from 10 to 20 down, then 10 to 20
// across down to 40.
tb::RgnHandle NewL() {
  tb::RgnHandle a = tb::NewRgn(), b = tb::NewRgn();
  tb::SetRectRgn(a, 10, 10, 40, 20);
  tb::SetRectRgn(b, 10, 20, 20, 40);
  tb::UnionRgn(a, b, a);
  tb::DisposeRgn(b);
  return a;
}

// The rectangles of the polygon sets: left, top, right, bottom each.
std::vector<std::array<int, 4>> PolygonSetRects(const std::vector<WmfRecord>& records) {
  std::vector<std::array<int, 4>> out;
  for (const auto& r : records) {
    if (r.function != 0x0538) continue;  // POLYPOLYGON: count, counts, points
    const std::size_t n = std::size_t(r.words[0]);
    std::size_t at = 1 + n;
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(r.words[1 + k], 4);
      int left = 32767, top = 32767, right = -32768, bottom = -32768;
      for (int p = 0; p < 4; ++p, at += 2) {
        left = std::min<int>(left, r.words[at]);
        right = std::max<int>(right, r.words[at]);
        top = std::min<int>(top, r.words[at + 1]);
        bottom = std::max<int>(bottom, r.words[at + 1]);
      }
      out.push_back({left, top, right, bottom});
    }
  }
  return out;
}

// A region of another shape than a rectangle is painted as the set of its
// scan rectangles; framed, as the band inside its edge.
TEST_F(MetafileBitsTest, ARegionOfAnyShapeBecomesItsRectangles) {
  const auto painted = PolygonSetRects(RecordsOf(RecordDrawing(0, 0, 100, 50, [] {
    tb::RgnHandle l = NewL();
    tb::PaintRgn(l);
    tb::DisposeRgn(l);
  })));
  EXPECT_EQ(painted, (std::vector<std::array<int, 4>>{{200, 200, 800, 400}, {200, 400, 400, 800}}));

  const auto framed = PolygonSetRects(RecordsOf(RecordDrawing(0, 0, 100, 50, [] {
    tb::RgnHandle l = NewL();
    tb::FrameRgn(l);
    tb::DisposeRgn(l);
  })));
  // The L's 500 points less the 384 of the L one point inside it.
  long area = 0;
  for (const auto& r : framed) area += long(r[2] - r[0]) * (r[3] - r[1]);
  EXPECT_EQ(area, (500 - 384) * 400);
}

// A clip of any shape goes out as a clip region ahead of what it clips,
// and a clip of the whole frame again as a region of the whole frame.
TEST_F(MetafileBitsTest, AClipBecomesAClipRegionAheadOfWhatItClips) {
  const auto records = RecordsOf(RecordDrawing(0, 0, 100, 50, [] {
    tb::RgnHandle l = NewL();
    tb::SetClip(l);
    tb::DisposeRgn(l);
    tb::MoveTo(0, 0);
    tb::LineTo(100, 50);
    const tb::Rect all{0, 0, 50, 100};
    tb::ClipRect(&all);
    tb::MoveTo(0, 50);
    tb::LineTo(100, 0);
  }));
  std::vector<std::uint16_t> order;
  std::vector<const WmfRecord*> regions;
  for (const auto& r : records) {
    if (r.function == 0x06FF || r.function == 0x012C || r.function == 0x0213)
      order.push_back(r.function);
    if (r.function == 0x06FF) regions.push_back(&r);
  }
  // CREATEREGION, SELECTCLIPREGION, LINETO, twice over.
  EXPECT_EQ(order, (std::vector<std::uint16_t>{0x06FF, 0x012C, 0x0213, 0x06FF, 0x012C, 0x0213}));
  ASSERT_EQ(regions.size(), 2u);
  // The region object: next in chain, type 6, object count (two words),
  // size in bytes, scan count, most coordinates in a scan, bounds, then
  // each scan: count, top, bottom, left and right pairs, count again.
  const std::vector<std::int16_t> l = {0,   6,   0,   0,   22 + 2 * 12, 2,   2,   200,
                                       200, 800, 800, 2,   200,         400, 200, 800,
                                       2,   2,   400, 800, 200,         400, 2};
  EXPECT_EQ(regions[0]->words, l);
  const std::vector<std::int16_t> whole = {0,    6,    0, 0, 22 + 2 * 6, 1, 2,    0, 0,
                                           2000, 1000, 2, 0, 1000,       0, 2000, 2};
  EXPECT_EQ(regions[1]->words, whole);
}

// A clip of more bands than a region record holds clips to its bounds,
// and the rest of the picture is still written.
TEST_F(MetafileBitsTest, AClipTooLargeForARegionRecordClipsToItsBounds) {
  // 2729 rows, each a span one point to the side of the one above: small
  // enough for a region here (12 bytes a row), too large for a region
  // record (12 bytes a scan after 22 of its head).
  const auto records = RecordsOf(RecordDrawing(0, 0, 100, 2729, [] {
    std::vector<std::vector<std::int32_t>> rows;
    for (std::int32_t y = 0; y < 2729; ++y) rows.push_back({10 + y % 2, 20 + y % 2});
    tb::RgnHandle stairs = tb::NewRgn();
    ASSERT_EQ(tb::RegionShape::FromRows(0, rows).ToHandle(stairs), 0);
    tb::SetClip(stairs);
    tb::DisposeRgn(stairs);
    tb::MoveTo(0, 0);
    tb::LineTo(100, 2729);
  }));
  std::vector<const WmfRecord*> regions;
  bool line = false;
  for (const auto& r : records) {
    if (r.function == 0x06FF) regions.push_back(&r);
    line = line || r.function == 0x0213;
  }
  EXPECT_TRUE(line);
  ASSERT_EQ(regions.size(), 1u);
  // One scan: from 10 to 21 across, the whole height down (12 units a point).
  EXPECT_EQ(regions[0]->words, (std::vector<std::int16_t>{0, 6, 0, 0, 22 + 2 * 6, 1, 2, 120, 0, 252,
                                                          32748, 2, 0, 32748, 120, 252, 2}));
}

TEST_F(MetafileBitsTest, NoMetafileGivesNoBytes) {
  EXPECT_EQ(GetMetaFileBitsEx(nullptr, 0, nullptr), 0u);
  EXPECT_TRUE(PictureToPlaceableMetafile(tb::PicHandle()).empty());
  // An empty drawing still makes a whole, empty metafile.
  HMETAFILE metafile = RecordDrawing(0, 0, 10, 10, [] {});
  if (MetaFilePicture(metafile)) {
    const std::vector<std::uint8_t> file = PictureToPlaceableMetafile(MetaFilePicture(metafile));
    ASSERT_GT(file.size(), kPlaceableHeaderSize);
    const std::vector<std::uint8_t> wmf(file.begin() + kPlaceableHeaderSize, file.end());
    const auto records = Records(wmf);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().function, 0);
  }
  DeleteMetaFile(metafile);
}

// A large picture is scaled down so that its coordinates fit 16 bits.
TEST_F(MetafileBitsTest, ALargePictureKeepsItsCoordinatesInRange) {
  HMETAFILE metafile = RecordDrawing(0, 0, 4000, 3000, [] {
    tb::MoveTo(0, 0);
    tb::LineTo(4000, 3000);
  });
  const std::vector<std::uint8_t> file = PictureToPlaceableMetafile(MetaFilePicture(metafile));
  ASSERT_GT(file.size(), kPlaceableHeaderSize);
  EXPECT_EQ(U16(file, 14), 72 * 8);  // 32767 / 4000 = 8 units a point
  const std::vector<std::uint8_t> wmf(file.begin() + kPlaceableHeaderSize, file.end());
  for (const auto& r : Records(wmf)) {
    if (r.function == 0x0213) {
      EXPECT_EQ(r.words, (std::vector<std::int16_t>{24000, 32000}));
    }
  }
  DeleteMetaFile(metafile);
}

}  // namespace
}  // namespace w32
