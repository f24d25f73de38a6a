// A memory metafile's bytes as a Windows metafile: what was drawn comes out
// as the records other programs read, at the picture's place and scale.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/script_fonts.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/ports.h"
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
      {tb::kGreekScript, "\xCE\x91\xCE\xB2\xCE\xB3", "\xC1\xE2\xE3", 161},
      {tb::kCyrillicScript, "\xD0\x96\xD1\x83\xD0\xBA", "\xC6\xF3\xEA", 204},
      {tb::kJapaneseScript, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B", 128},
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
