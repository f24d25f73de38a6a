// Files that the filter modules cannot read: hostile files fuzzing found
// (tests/fixtures/fuzz/filter_*), and empty, cut, foreign or damaged files
// made here. Each must end with the module's "cannot read" answer, nothing
// imported, and through the dispatcher with an alert naming the file. Also
// what the checks must keep: the metafile object table by its header's
// count, and TIFF images read in strips from the top or from the bottom.
#include "filter_test_support.h"

#include "exchange/filters/filter_engine_runs.h"

namespace filter_test {
namespace {

const fs::path kReproducers = fs::path(ORB_TEST_FIXTURES) / "fuzz";

// A CGM of BEGIN METAFILE, picture and body, then `body`, then the ends.
std::vector<std::uint8_t> CgmWith(
    std::initializer_list<std::pair<int, std::vector<std::uint8_t>>> descriptor,
    std::initializer_list<std::pair<int, std::vector<std::uint8_t>>> body) {
  using W = CgmWriter;
  W w;
  w.Element(0, 1, W::Str("m"));
  for (const auto& [id, p] : descriptor) w.Element(id >> 8, id & 0xFF, p);
  w.Element(0, 3, W::Str("p")).Element(2, 6, W::Ints({0, 0, 1000, 1000})).Element(0, 4);
  for (const auto& [id, p] : body) w.Element(id >> 8, id & 0xFF, p);
  w.Element(0, 5).Element(0, 2);
  return w.Bytes();
}

// An 8-bit grey TIFF of one strip: `held` bytes of rows (value 3 × row),
// the strip's byte count saying `claimed`, stored from the top
// (orientation 1) or the bottom (4).
std::vector<std::uint8_t> GreyTiff(std::uint32_t width, std::uint32_t height, std::uint32_t held,
                                   std::uint32_t claimed, std::uint16_t orientation = 1) {
  std::vector<std::uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&](std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t value;
  };
  const std::uint32_t entries = 10, data = 8 + 2 + 12 * entries + 4;
  const Entry e[entries] = {{256, 4, width},  {257, 4, height}, {258, 3, 8},           {259, 3, 1},
                            {262, 3, 1},      {273, 4, data},   {274, 3, orientation}, {277, 3, 1},
                            {278, 4, height}, {279, 4, claimed}};
  u16(entries);
  for (const Entry& x : e) {
    u16(x.tag);
    u16(x.type);
    u32(1);
    if (x.type == 3) {
      u16(x.value);
      u16(0);
    } else {
      u32(x.value);
    }
  }
  u32(0);
  for (std::uint32_t i = 0; i < held; ++i) b.push_back(std::uint8_t(3 * (i / width)));
  return b;
}

// A GIF89a of a 2-colour screen and one frame (left, top, width, height)
// whose image data is `data` (sub-blocks and their end).
std::vector<std::uint8_t> Gif(std::uint16_t sw, std::uint16_t sh, std::uint16_t left,
                              std::uint16_t top, std::uint16_t w, std::uint16_t h,
                              std::vector<std::uint8_t> data) {
  std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  auto u16 = [&](std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
  };
  u16(sw);
  u16(sh);
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C});
  u16(left);
  u16(top);
  u16(w);
  u16(h);
  b.push_back(0);
  b.push_back(2);  // LZW minimum code size
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0x3B);
  return b;
}

// GIF image data (minimum code size 2, four colours) for the pixels: a
// clear code before every two, so that every code stays 3 bits wide,
// packed from the low bit, in one sub-block.
std::vector<std::uint8_t> LzwData(const std::vector<std::uint8_t>& pixels) {
  std::vector<int> codes;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % 2 == 0) codes.push_back(4);
    codes.push_back(pixels[i]);
  }
  codes.push_back(5);
  std::vector<std::uint8_t> bytes((codes.size() * 3 + 7) / 8, 0);
  for (std::size_t k = 0; k < codes.size(); ++k)
    for (int bit = 0; bit < 3; ++bit)
      if (codes[k] >> bit & 1)
        bytes[(3 * k + std::size_t(bit)) / 8] |= std::uint8_t(1 << (3 * k + std::size_t(bit)) % 8);
  std::vector<std::uint8_t> data = {std::uint8_t(bytes.size())};
  data.insert(data.end(), bytes.begin(), bytes.end());
  data.push_back(0);
  return data;
}

class FilterDamagedFiles : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  }
  // The module's own answer for the file, its elements going to a
  // translator on the drawing.
  std::int32_t ImportWith(const char* module, const fs::path& file) {
    FilterImportTranslator translator(doc_);
    EXPECT_EQ(translator.errorWord, 0);
    SetCurrentFilterImport(&translator);
    FilterAppInfo app{};
    app.size = 36;
    const std::int32_t answer =
        ImportThroughFilterEngine(app, (fs::path(ORB_FILTER_DIR) / module).string(), file.string());
    SetCurrentFilterImport(nullptr);
    return answer;
  }
};

TEST_F(FilterDamagedFiles, FuzzingFindingsAreRefusedWithNothingImported) {
  struct Case {
    const char* file;
    const char* module;
  };
  const Case cases[] = {
      {"filter_cgm/precision_shift_negative.cgm", "imCGM2.flt"},
      {"filter_cgm/cell_array_2p31.cgm", "imCGM2.flt"},
      {"filter_wmf/textout_past_record.wmf", "imWMF2.flt"},
      {"filter_wmf/exttextout_past_record.wmf", "imWMF2.flt"},
      {"filter_wmf/polypolygon_counts.wmf", "imWMF2.flt"},
      {"filter_gif/frame_slurp_oom.gif", "ibGIF2.flt"},
      {"filter_gif/screen_13824x11830_54_bytes.gif", "ibGIF2.flt"},
      {"filter_tiff/dims_32767_strip_short.tif", "ibTIF2.flt"},
      {"filter_bmp/height_int_min.bmp", "ibBMP2.flt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ImportWith(c.module, kReproducers / c.file), kFilterFileUnreadable);
    EXPECT_TRUE(Elements().empty());
  }
}

TEST_F(FilterDamagedFiles, EmptyCutForeignAndDamagedFilesAreRefused) {
  using W = CgmWriter;
  const std::vector<std::uint8_t> cgm = SampleCgm();
  const std::vector<std::uint8_t> cutCgm(cgm.begin(), cgm.begin() + std::ptrdiff_t(cgm.size() / 2));
  const std::vector<std::uint8_t> cgmHeaderCut(cgm.begin(), cgm.end() - 1);
  // Cell arrays of 100 × 100 cells (packed, 8 bits) with four bytes of
  // them, and of run-length rows whose first run counts no cell.
  const auto shortCells =
      Concat({W::Ints({0, 100, 100, 0, 100, 100, 100, 100, 8, 1}), {1, 2, 3, 4}});
  const auto emptyRun = Concat({W::Ints({0, 100, 100, 0, 100, 100, 2, 1, 8, 0}), {0, 0, 7, 0}});
  auto fixtureHalf = [](const char* name) {
    std::ifstream in(fs::path(ORB_TEST_FIXTURES) / "filters" / name, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    b.resize(b.size() / 2);
    return b;
  };
  WmfWriter cutWmf;
  cutWmf.Record(0x020C, {1000, 1000}).Record(0x0325, {2, 0, 0, 10, 10});
  struct Case {
    std::string name;
    const char* module;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty CGM", "imCGM2.flt", {}},
      {"one byte", "imCGM2.flt", {0}},
      {"text as CGM", "imCGM2.flt", {'h', 'e', 'l', 'l', 'o', '\n'}},
      {"CGM cut in half", "imCGM2.flt", cutCgm},
      {"CGM cut inside END METAFILE", "imCGM2.flt", cgmHeaderCut},
      {"integer precision 0", "imCGM2.flt", CgmWith({{0x104, W::Ints({0})}}, {})},
      {"integer precision 12", "imCGM2.flt", CgmWith({{0x104, W::Ints({12})}}, {})},
      {"integer precision -16", "imCGM2.flt", CgmWith({{0x104, W::Ints({-16})}}, {})},
      {"index precision 64", "imCGM2.flt", CgmWith({{0x106, W::Ints({64})}}, {})},
      {"colour precision 0", "imCGM2.flt", CgmWith({{0x107, W::Ints({0})}}, {})},
      {"colour index precision 7", "imCGM2.flt", CgmWith({{0x108, W::Ints({7})}}, {})},
      {"VDC integer precision 8", "imCGM2.flt", CgmWith({}, {{0x301, W::Ints({8})}})},
      {"real precision floating 10/10", "imCGM2.flt", CgmWith({{0x105, W::Ints({0, 10, 10})}}, {})},
      {"precision element without its integer", "imCGM2.flt", CgmWith({{0x104, {}}}, {})},
      {"cell array shorter than its cells", "imCGM2.flt", CgmWith({}, {{0x409, shortCells}})},
      {"cell array run of no cells", "imCGM2.flt", CgmWith({}, {{0x409, emptyRun}})},
      {"empty plot", "imHGL2.flt", {}},
      {"text as plot", "imHGL2.flt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"metafile cut before EOF", "imWMF2.flt", cutWmf.Bytes(true)},
      {"TEXTOUT past its record", "imWMF2.flt",
       WmfWriter().Record(0x0521, {200, 'H' | 'i' << 8, 50, 60}).Bytes()},
      {"EXTTEXTOUT past its record", "imWMF2.flt",
       WmfWriter().Record(0x0A32, {50, 60, 300, 0, 'a' | 'b' << 8}).Bytes()},
      {"EXTTEXTOUT rectangle past its record", "imWMF2.flt",
       WmfWriter().Record(0x0A32, {50, 60, 0, 4, 0}).Bytes()},
      {"POLYPOLYGON counts past its record", "imWMF2.flt",
       WmfWriter().Record(0x0538, {2, 3, 300, 0, 0, 1, 0, 1, 1, 2, 2}).Bytes()},
      {"POLYPOLYGON counts themselves past it", "imWMF2.flt",
       WmfWriter().Record(0x0538, {40, 3}).Bytes()},
      {"POLYLINE count past its record", "imWMF2.flt",
       WmfWriter().Record(0x0325, {500, 0, 0, 1, 1}).Bytes()},
      {"GIF frame outside the screen", "ibGIF2.flt", Gif(10, 10, 8, 8, 4, 4, {2, 0x44, 0x01, 0})},
      {"GIF frame past the data", "ibGIF2.flt", Gif(100, 100, 0, 0, 100, 100, {2, 0x44, 0x01, 0})},
      {"GIF without a frame",
       "ibGIF2.flt",
       {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}},
      {"TIFF strip past the file", "ibTIF2.flt", GreyTiff(4000, 4000, 8, 16000000)},
      {"JPEG cut in half", "ibJPG2.flt", fixtureHalf("gradient.jpg")},
      {"PNG cut in half", "ibPNG2.flt", fixtureHalf("rgb24.png")},
      {"BMP cut in half", "ibBMP2.flt", fixtureHalf("rgb24.bmp")},
      {"GIF cut in half", "ibGIF2.flt", fixtureHalf("gradient.gif")},
      {"TIFF strip shorter than its rows", "ibTIF2.flt", GreyTiff(4000, 4000, 8, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImportWith(c.module, WriteFile("f", c.bytes)), kFilterFileUnreadable);
  }
}

TEST_F(FilterDamagedFiles, TheDispatcherNamesTheFileItCouldNotRead) {
  const std::vector<std::uint8_t> cgm = SampleCgm();
  // Cut just before END PICTURE: the elements before it were read.
  const std::vector<std::uint8_t> cut(cgm.begin(), cgm.end() - 4);
  const std::vector<std::uint8_t> bmp = SampleBmp();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int16_t code;
  };
  const Case cases[] = {
      {"cut.cgm", cut, 6},
      {"short.bmp", std::vector<std::uint8_t>(bmp.begin(), bmp.begin() + 60), 17},
      {"cut.wmf", WmfWriter().Record(0x0325, {2, 0, 0, 10, 10}).Bytes(true), 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    EXPECT_EQ(RunGraphicsFilter(*doc_, WriteFile(c.name, c.bytes), true, c.code),
              kFilterCouldNotRead);
    EXPECT_EQ(alerts_, std::vector<std::string>{UnreadableAlert(c.name)});
  }
}

// The header declares the table's slots: a create record when all are
// taken makes nothing (its select then selects nothing), a deleted slot is
// the next one used; 70,000 pens never deleted end quickly with the table
// full.
TEST_F(FilterDamagedFiles, TheMetafileObjectTableHasTheHeadersSize) {
  struct Case {
    const char* name;
    std::uint16_t objects;
    std::vector<std::array<int, 6>> records;  // function and up to five words
    std::uint8_t red;                         // of the line's colour
  };
  // Pens: CREATEPENINDIRECT style 0, width 1, colour (red, green | blue).
  const std::array<int, 6> red = {0x02FA, 0, 1, 0, 0x00FF, 0}, blue = {0x02FA, 0, 1, 0, 0, 0x00FF},
                           select0 = {0x012D, 0, -1}, select1 = {0x012D, 1, -1},
                           delete0 = {0x01F0, 0, -1};
  const Case cases[] = {
      {"second pen past a table of one", 1, {red, select0, blue, select1}, 0xFF},
      {"second pen in a table of two", 2, {red, select0, blue, select1}, 0},
      {"a deleted slot is used again", 2, {blue, delete0, red, blue, select0}, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_->Free();
    doc_ = new TMainDocument();
    doc_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    WmfWriter w(c.objects);
    w.Record(0x020C, {1000, 1000});
    for (const auto& r : c.records) {
      std::vector<int> words;
      for (std::size_t k = 1; k < r.size() && r[k] != -1; ++k) words.push_back(r[k]);
      switch (words.size()) {
        case 1:
          w.Record(std::uint16_t(r[0]), {words[0]});
          break;
        default:
          w.Record(std::uint16_t(r[0]), {words[0], words[1], words[2], words[3], words[4]});
          break;
      }
    }
    w.Record(0x0325, {2, 0, 0, 500, 500});
    ASSERT_EQ(ImportWith("imWMF2.flt", WriteFile("t.wmf", w.Bytes())), 0);
    ASSERT_EQ(Elements().size(), 1u);
    EXPECT_EQ(ElementHeader(Elements()[0])->penColour.red >> 8, c.red);
  }
  WmfWriter many(65535);
  for (int i = 0; i < 70000; ++i) many.Record(0x02FA, {0, 1, 0, 0, 0});
  EXPECT_EQ(ImportWith("imWMF2.flt", WriteFile("many.wmf", many.Bytes())), 0);
}

// A frame of 2 × 8 pixels, interlaced or not, at (2, 3) or (0, 0) of a
// 10 × 12 screen: its rows come out in image order (row y in colour y % 4)
// and the picture stands at the frame's place.
TEST_F(FilterDamagedFiles, AGifFrameIsDecodedLineByLineAtItsPlace) {
  const std::uint32_t palette[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  const int interlacedOrder[8] = {0, 4, 2, 6, 1, 3, 5, 7};
  std::vector<RealRect> bounds;
  for (int interlaced = 0; interlaced < 2; ++interlaced) {
    for (const auto& [left, top] : {std::pair{2, 3}, std::pair{0, 0}}) {
      SCOPED_TRACE(interlaced * 10 + left);
      std::vector<std::uint8_t> pixels;
      for (int line = 0; line < 8; ++line) {
        const int row = interlaced ? interlacedOrder[line] : line;
        pixels.insert(pixels.end(), 2, std::uint8_t(row % 4));
      }
      std::vector<std::uint8_t> gif =
          Gif(10, 12, std::uint16_t(left), std::uint16_t(top), 2, 8, LzwData(pixels));
      // Four colours in the screen's table, the frame's interlace flag.
      gif[10] = 0x81;
      const std::uint8_t table[12] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
      gif.erase(gif.begin() + 13, gif.begin() + 19);
      gif.insert(gif.begin() + 13, table, table + 12);
      gif[25 + 9] = interlaced ? 0x40 : 0;
      const std::size_t before = Elements().size();
      ASSERT_EQ(ImportWith("ibGIF2.flt", WriteFile("f.gif", gif)), 0);
      ASSERT_EQ(Elements().size(), before + 1);
      const auto rows = Pixels(Elements().back());
      ASSERT_EQ(rows.size(), 8u);
      for (std::size_t y = 0; y < 8; ++y) EXPECT_EQ(rows[y][0], palette[y % 4]) << y;
      bounds.push_back(ElementBounds(*ElementHeader(Elements().back())));
    }
  }
  // The frame at (2, 3) lies 2 of its pixel widths right of the one at
  // (0, 0), and 3 away vertically.
  const double pixel = (bounds[0].maxSecond - bounds[0].minSecond) / 2;
  EXPECT_NEAR(bounds[0].minSecond - bounds[1].minSecond, 2 * pixel, pixel / 100);
  EXPECT_NEAR(std::fabs(bounds[0].minFirst - bounds[1].minFirst), 3 * pixel, pixel / 100);
}

// Rows of 3 × row grey, 70 of them (two strips), stored from the top and
// from the bottom: the pictures show them top to bottom either way.
TEST_F(FilterDamagedFiles, TiffRowsArriveInStripsInImageOrder) {
  for (std::uint16_t orientation : {1, 4}) {
    SCOPED_TRACE(orientation);
    doc_->Free();
    doc_ = new TMainDocument();
    doc_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    ASSERT_EQ(ImportWith("ibTIF2.flt", WriteFile("g.tif", GreyTiff(5, 70, 350, 350, orientation))),
              0);
    const auto pictures = Elements();
    ASSERT_EQ(pictures.size(), 2u);
    std::vector<std::uint32_t> column;
    for (tb::Handle h : pictures)
      for (const auto& row : Pixels(h)) column.push_back(row[2] & 0xFF);
    ASSERT_EQ(column.size(), 70u);
    for (std::uint32_t y = 0; y < 70; ++y) {
      const std::uint32_t want = 3 * (orientation == 1 ? y : 69 - y);
      EXPECT_NEAR(double(column[y]), double(want), 2.0) << y;
    }
  }
}

}  // namespace
}  // namespace filter_test
