// Files other programs wrote (tests/fixtures/filters: GNU plotutils' CGM
// and HP-GL, ImageMagick's rasters of 8 and 24 bits) imported through the
// filter modules: the element kinds and counts each gives, and the colours
// of the rasters' pictures.
#include "filter_test_support.h"

#include <cstdlib>
#include <map>

#include "platform/images/image_reader.h"

namespace filter_test {
namespace {

class FilterPeers : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  }
  std::map<std::int16_t, int> Kinds() const {
    std::map<std::int16_t, int> out;
    for (tb::Handle h : Elements()) ++out[CommandOf(h)];
    return out;
  }
};

TEST_F(FilterPeers, PlotutilsDrawingsImportAsLinesAndTexts) {
  struct Case {
    const char* file;
    std::int16_t code;
    std::map<std::int16_t, int> kinds;
  };
  // The CGM keeps its labels as texts; the HP-GL plot strokes its letters
  // as polygons, edged one by one.
  const Case cases[] = {
      {"graph.cgm",
       6,
       {{kPolylineCommand, 105}, {kOneLineTextCommand, 13}, {kRectangleCommand, 1}}},
      {"graph.hgl", 9, {{kPolylineCommand, 226}, {kRectangleCommand, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each file into a drawing of its own.
    doc_->Free();
    doc_ = new TMainDocument();
    doc_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    alerts_.clear();
    ASSERT_EQ(
        RunGraphicsFilter(*doc_, fs::path(ORB_TEST_FIXTURES) / "filters" / c.file, true, c.code),
        0);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(Kinds(), c.kinds);
  }
}

TEST_F(FilterPeers, RastersOfEightAndTwentyFourBitsImportAsPictures) {
  struct Case {
    const char* file;
    std::int16_t code;
  };
  const Case cases[] = {{"rgb24.bmp", 17},    {"pal8.bmp", 17},  {"gradient.gif", 8},
                        {"gradient.jpg", 11}, {"rgb24.png", 12}, {"pal8.png", 12},
                        {"rgb24.tif", 13},    {"pal8.tif", 13}};
  std::size_t total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    alerts_.clear();
    ASSERT_EQ(
        RunGraphicsFilter(*doc_, fs::path(ORB_TEST_FIXTURES) / "filters" / c.file, true, c.code),
        0);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(Elements().size(), ++total);
    EXPECT_EQ(CommandOf(Elements().back()), kPictureCommand);
  }
}

// Each raster's picture against the image itself, decoded by the program's
// own image reader (the BMPs against the PNGs of the same pixels): every
// pixel within two levels of each component.
TEST_F(FilterPeers, RasterPicturesShowTheImagesPixels) {
  const fs::path dir = fs::path(ORB_TEST_FIXTURES) / "filters";
  struct Case {
    const char* file;
    std::int16_t code;
    const char* reference;
  };
  const Case cases[] = {{"rgb24.png", 12, "rgb24.png"},      {"pal8.png", 12, "pal8.png"},
                        {"gradient.gif", 8, "gradient.gif"}, {"gradient.jpg", 11, "gradient.jpg"},
                        {"rgb24.tif", 13, "rgb24.tif"},      {"pal8.tif", 13, "pal8.tif"},
                        {"rgb24.bmp", 17, "rgb24.png"},      {"pal8.bmp", 17, "pal8.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(RunGraphicsFilter(*doc_, dir / c.file, true, c.code), 0);
    const auto px = Pixels(Elements().back());
    const img::DecodedImage image = img::ReadImageFile((dir / c.reference).string());
    ASSERT_EQ(int(px.size()), image.height);
    ASSERT_EQ(int(px[0].size()), image.width);
    int far = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t* want = image.Pixel(x, y);
        const std::uint32_t got = px[std::size_t(y)][std::size_t(x)];
        for (int k = 0; k < 3; ++k) {
          if (std::abs(int(got >> (16 - 8 * k) & 0xFF) - int(want[k])) > 2) {
            ++far;
            break;
          }
        }
      }
    }
    EXPECT_EQ(far, 0);
  }
}

// The vector fixtures as the program draws them after the import: each
// rendering has ink where the file draws. With ORB_FILTER_RENDER_OUT set,
// the renderings are kept there for scripts/interop, which compares them
// with the peers' own renderings of the same files.
TEST_F(FilterPeers, ImportedVectorFixturesDrawTheirInk) {
  const fs::path dir = fs::path(ORB_TEST_FIXTURES) / "filters";
  struct Case {
    const char* file;
    std::int16_t code;
    const char* png;
  };
  const Case cases[] = {{"graph.cgm", 6, "graph-cgm.png"},
                        {"graph.hgl", 9, "graph-hgl.png"},
                        {"shapes.wmf", 18, "shapes-wmf.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    doc_->Free();
    doc_ = new TMainDocument();
    doc_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    ASSERT_EQ(RunGraphicsFilter(*doc_, dir / c.file, true, c.code), 0);
    const fs::path png = folder_ / c.png;
    WriteDrawingPng(*doc_, png);
    const img::DecodedImage image = img::ReadImageFile(png.string());
    ASSERT_GT(image.width, 16);
    ASSERT_GT(image.height, 16);
    int ink = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) ink += image.Pixel(x, y)[0] < 128 ? 1 : 0;
    EXPECT_GT(ink, image.width);
    if (const char* keep = std::getenv("ORB_FILTER_RENDER_OUT")) {
      fs::copy_file(png, fs::path(keep) / c.png, fs::copy_options::overwrite_existing);
    }
  }
}

// A Windows metafile Inkscape wrote from shapes.svg: a rectangle, a
// filled circle, a zigzag polyline and a filled square.
TEST_F(FilterPeers, InkscapeMetafileImportsItsShapes) {
  ASSERT_EQ(
      RunGraphicsFilter(*doc_, fs::path(ORB_TEST_FIXTURES) / "filters" / "shapes.wmf", true, 18),
      0);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(Kinds(), (std::map<std::int16_t, int>{{kPolylineCommand, 4}}));
  // The circle and the square are filled in their colours (8 bits a
  // component in the file); the rectangle and the zigzag are not.
  std::vector<std::array<int, 3>> fills;
  for (tb::Handle h : Elements()) {
    const ElementRecord& e = *ElementHeader(h);
    if (e.fillPattern != 0)
      fills.push_back({e.fillColour.red >> 8, e.fillColour.green >> 8, e.fillColour.blue >> 8});
  }
  std::sort(fills.begin(), fills.end());
  EXPECT_EQ(fills, (std::vector<std::array<int, 3>>{{0x30, 0x60, 0xC0}, {0x30, 0xA0, 0x30}}));
}

}  // namespace
}  // namespace filter_test
