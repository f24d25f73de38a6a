#include <gtest/gtest.h>

#include <cmath>

#include "tests/cadkit/kit_fixture.h"

using namespace cad;

namespace {

class DwgCodePages : public KitTest {};

TEST_F(DwgCodePages, Ansi1251FileReadsItsCyrillicLayerName) {
  // "Стены" in code page 1251.
  const std::string name = "\xD1\xF2\xE5\xED\xFB";
  const std::string file =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1251\n0\nENDSEC\n"
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n" +
      name + "\n70\n0\n62\n1\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
  auto d = DwgLoadMemory(file);
  ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
  ASSERT_NE(d->LayerByName(name), nullptr);
  const std::int16_t page = DwgCodePageIndex(d->header.GetString("$DWGCODEPAGE"));
  EXPECT_EQ(DwgCodePageToUtf8(page, name), "Стены");
}

TEST_F(DwgCodePages, NewerFilesAreUtf8AndHeldInTheDrawingsPage) {
  const std::string file =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1024\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n1\nÄ Ж\n0\nENDSEC\n0\nEOF\n";
  auto d = DwgLoadMemory(file);
  ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
  // Ä has a 1252 form; Ж has none and is kept as its code.
  EXPECT_EQ(std::get<TextData>(d->ModelSpace().entities.at(0).data).text, "\xC4 \\U+0416");
}

TEST_F(DwgCodePages, CharactersAndCodes) {
  const std::int16_t ansi = DwgCodePageIndex("ansi_1252");
  ASSERT_GE(ansi, 0);
  EXPECT_EQ(DwgCodePageIndex("NO_SUCH_PAGE"), -1);
  std::uint32_t code = 0;
  ASSERT_TRUE(DwgCodePageCharToCode(ansi, "\x80", code));
  EXPECT_EQ(code, 0x20ACu);  // the euro sign
  std::string out;
  EXPECT_FALSE(DwgCodeToCodePageChar(ansi, 0x0416, out));  // no 1252 form
  EXPECT_EQ(DwgUtf8ToCodePage(ansi, "Ж"), "\\U+0416");
  EXPECT_EQ(DwgCodePageToUtf8(ansi, "\\U+0416x"), "Жx");
  const std::int16_t sjis = DwgCodePageIndex("ANSI_932");
  ASSERT_TRUE(DwgCodePageCharToCode(sjis, "\x82\xA0", code));  // a two-byte character
  EXPECT_EQ(code, 0x3042u);
  std::uint8_t bytes[2];
  std::size_t n = 0;
  EXPECT_TRUE(DwgHexToBytes("0416", bytes, 2, n));
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[1], 0x16);
  EXPECT_FALSE(DwgHexToBytes("04G6", bytes, 2, n));
  EXPECT_FALSE(DwgHexToBytes("041", bytes, 2, n));
}

TEST(DwgGeometry, ArcBulge) {
  const struct {
    Point2 start, end, centre;
    double bulge;
  } cases[] = {
      {{1, 0}, {0, 1}, {0, 0}, std::tan(M_PI / 8)},   // a quarter, counter-clockwise
      {{0, 1}, {1, 0}, {0, 0}, -std::tan(M_PI / 8)},  // clockwise
      {{1, 0}, {-1, 0}, {0, 0}, 1.0},                 // a half circle
  };
  for (const auto& c : cases) {
    double b = 0;
    DwgArcBulge(c.start, c.end, c.centre, b);
    EXPECT_NEAR(b, c.bulge, 1e-12);
  }
}

}  // namespace

namespace {

// A long text of a two-byte page is cut into chunks between characters, and
// reads back whole.
TEST_F(DwgCodePages, LongTextOfATwoBytePageKeepsItsCharacters) {
  auto d = DwgNewDrawing(kVersionAC1015);
  d->header.SetString("$DWGCODEPAGE", "ANSI_932", 3);
  EntityList ms;
  DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms);
  EntityHeader h;
  h.type = kEntMText;
  EntityBody body;
  DwgEntityDefaults(*d, h, body);
  // One byte first, so that a cut every 250 bytes would split a character.
  std::string text = "x";
  for (int i = 0; i < 300; ++i) text += "\x82\xA0";
  std::get<MTextData>(body).text = text;
  DwgEntityListAppend(*d, ms, h, body);
  std::string out;
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveDxf, kVersionAC1015, out));
  // Every chunk ends after a whole character: an odd number of bytes with
  // the leading "x", an even one after.
  std::size_t at = out.find("\nMTEXT\n"), chunks = 0;
  ASSERT_NE(at, std::string::npos);
  const std::size_t last = out.find("\n  1\n", at);  // the final chunk
  while ((at = out.find("\n  3\n", at)) < last) {
    at += 5;
    const std::size_t end = out.find('\n', at);
    const std::string chunk = out.substr(at, end - at);
    EXPECT_EQ(chunk.size() % 2, chunks == 0 ? 1u : 0u);
    ++chunks;
  }
  EXPECT_GE(chunks, 2u);
  auto back = DwgLoadMemory(out);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::get<MTextData>(back->ModelSpace().entities.at(0).data).text, text);
}

}  // namespace
