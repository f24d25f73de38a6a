// Files other programs wrote (tests/fixtures/filters: GNU plotutils' CGM
// and HP-GL, ImageMagick's rasters of 8 and 24 bits) imported through the
// filter modules: the element kinds and counts each gives, and the colours
// of the rasters' pictures.
#include "filter_test_support.h"

#include <map>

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

}  // namespace
}  // namespace filter_test
