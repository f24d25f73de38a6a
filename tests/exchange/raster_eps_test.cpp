// The raster EPS export: the exact header, the image data as written and as
// announced, Ghostscript's rendering of the file against our raster, the
// bands, and the exports that write no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "document/output_render.h"
#include "exchange/raster_eps.h"
#include "output_test_support.h"
#include "platform/framework/window.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace output_test {
namespace {

class RasterEPS : public ResolutionDialogTest {
 protected:
  RasterEPS() : ResolutionDialogTest(72) {}
  // Exports at `dpi` (0 cancels the dialog); the file's text.
  std::string Export(std::int16_t dpi, const std::string& name = "plan.eps") {
    typedDpi_ = dpi;
    const path file = folder_ / name;
    EXPECT_EQ(ExportRasterEPSForDispatch(*doc_, file), 0);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
      if (c == '\r') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }
  // The lines after the prolog: from "%%Page One 1".
  static std::vector<std::string> PageLines(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == "%%Page One 1") return {lines.begin() + long(i), lines.end()};
    return {};
  }
};

TEST_F(RasterEPS, At72DpiTheHeaderAndPageLinesAreExact) {
  const std::string text = Export(72);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(dialogTitle_, "EPS Dpi");
  const std::vector<std::string> lines = Lines(text);
  ASSERT_GT(lines.size(), 30u);
  // 100 x 150 mm at 72 dpi is 283.5 x 425.2 pixels: 284 x 426 up to and
  // with the far edges' pixels, and 4 more on every side.
  const int w = 284 + 8, h = 426 + 8;
  EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 EPSF-1.2");
  EXPECT_EQ(lines[1], "%%Creator: Orbidraft");
  EXPECT_EQ(lines[2], "%%Title: plan.eps");
  EXPECT_EQ(lines[3], "%%CreationDate: 1/30/98");
  EXPECT_EQ(lines[4], "%%BoundingBox: 0 0 " + std::to_string(w) + " " + std::to_string(h));
  EXPECT_EQ(lines[5], "%%Pages 1");
  EXPECT_EQ(lines[6], "%%BeginProlog");
  const std::vector<std::string> page = PageLines(lines);
  ASSERT_GT(page.size(), 12u);
  const std::string W = std::to_string(w), H = std::to_string(h);
  const std::vector<std::string> expected = {
      "%%Page One 1",
      "newpath",
      "0 0 moveto",
      "0 " + H + " lineto",
      W + " " + H + " lineto",
      W + " 0 lineto closepath clip",
      "save",
      W + ".00 " + H + ".00 scale",
      W + " " + H + " 8 [" + W + " 0 0 -" + H + " 0 " + H + " ] false false",
      "%%BeginData: " + std::to_string(h * (10 * w + 1)) + " Hex Bytes",
      "cimage"};
  EXPECT_EQ(std::vector<std::string>(page.begin(), page.begin() + 11), expected);
  // The rows, then the trailer.
  ASSERT_EQ(page.size(), 11u + std::size_t(h) + 5u);
  const std::vector<std::string> tail(page.end() - 5, page.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"%%EndData", "restore", "showpage", "%%Trailer", "end"}));
  // The data announced is the data written, carriage returns included.
  const std::size_t start = text.find("cimage\r") + 7;
  const std::size_t end = text.find("%%EndData");
  EXPECT_EQ(end - start, std::size_t(h) * (10 * std::size_t(w) + 1));
}

TEST_F(RasterEPS, ARowIsFiveRunsOfUpperCaseHexCyanMagentaYellowAndZeros) {
  const std::vector<std::string> page = PageLines(Lines(Export(72)));
  ASSERT_GT(page.size(), 20u);
  const int w = 284 + 8;
  const std::string& margin = page[11];  // the first row: white margin
  ASSERT_EQ(margin.size(), std::size_t(10 * w));
  EXPECT_EQ(margin, std::string(std::size_t(10 * w), '0'));
  // Row 4 is the rectangle's top edge: black across its width, so
  // cyan, magenta and yellow are FF there; the two last runs stay zero.
  const std::string& edge = page[11 + 4];
  ASSERT_EQ(edge.size(), std::size_t(10 * w));
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const std::string part = edge.substr(std::size_t(run * 2 * w), std::size_t(2 * w));
    EXPECT_EQ(part.substr(0, 8), "00000000");  // the left margin
    EXPECT_EQ(part.substr(2 * 50, 2), "FF");   // inside the edge
  }
  EXPECT_EQ(edge.substr(std::size_t(6 * w)), std::string(std::size_t(4 * w), '0'));
  EXPECT_EQ(edge.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST_F(RasterEPS, At144DpiTheImageIsTwiceAsLargeAtHalfAPointAPixel) {
  const std::vector<std::string> page = PageLines(Lines(Export(144)));
  ASSERT_GT(page.size(), 9u);
  std::istringstream operands(page[8]);
  int w = 0, h = 0;
  operands >> w >> h;
  EXPECT_NEAR(w - 8, 2 * 283, 2);
  EXPECT_NEAR(h - 8, 2 * 425, 2);
  char scale[64];
  std::snprintf(scale, sizeof scale, "%.2f %.2f scale", w * 0.5, h * 0.5);
  EXPECT_EQ(page[7], scale);
}

TEST_F(RasterEPS, GhostscriptRendersOurRaster) {
  if (!Have("gs")) GTEST_SKIP() << "Ghostscript is not installed";
  Export(72);
  const path png = path(ORB_BUILD_DIR) / "raster_eps_gs.png";
  ASSERT_EQ(Run("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=png16m -sOutputFile=" +
                png.string() + " " + (folder_ / "plan.eps").string()),
            0);
  const img::DecodedImage theirs = img::ReadImageFile(png.string());
  EXPECT_EQ(theirs.width, 284 + 8);
  EXPECT_EQ(theirs.height, 426 + 8);
  // Our own raster of the same extent.
  ExportRenderScope scope(*doc_, OutputBounds(*doc_, true), 72, 1.0);
  tb::Rect r = scope.PixelRect();
  tb::Rect grown{std::int16_t(r.top - 4), std::int16_t(r.left - 4), std::int16_t(r.bottom + 4),
                 std::int16_t(r.right + 4)};
  OutputBand ours(scope, grown);
  ASSERT_EQ(ours.Error(), 0);
  int differing = 0;
  for (int v = 0; v < theirs.height; ++v) {
    const std::uint32_t* row = ours.Row(grown.top + v);
    for (int x = 0; x < theirs.width; ++x) {
      const bool inkOurs = (row[x] & 0xFF) < 128;
      const bool inkTheirs = theirs.Pixel(x, v)[2] < 128;
      differing += inkOurs != inkTheirs;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(RasterEPS, BandsCoverEveryRow) {
  EXPECT_EQ(EPSBandRows(1001, 3, 1), 333);
  EXPECT_EQ(EPSBandRows(1001, 3, 2), 333);
  EXPECT_EQ(EPSBandRows(1001, 3, 3), 335);
  struct Case {
    tb::Rect pixels;
    std::int64_t available;
    std::int32_t bands;
  };
  const Case cases[] = {
      {{0, 0, 1001, 100}, 1'000'000'000, 1},
      {{0, 0, 1001, 100}, (1001 + 32) * (100 + 32) * 4 / 2, 3},
      {{0, 0, 20, 100}, 1000, 0},  // bands under 5 rows
  };
  for (const Case& c : cases) EXPECT_EQ(EPSBandCount(c.pixels, c.available), c.bands);
  // Written in several bands, the file is the same as in one. (The circle
  // is left out: the platform paints a thin polyline that leaves its port
  // other than one inside it, a pixel apart at places.)
  ElementHeader(doc_->currentSpace->list2D->ElementAt(1))->hidden = 1;
  const std::string one = Export(72, "one.eps");
  SetOutputBandMemoryForTests(120'000);
  const std::string several = Export(72, "several.eps");
  const std::vector<std::string> a = Lines(one), b = Lines(several);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 3; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      ADD_FAILURE() << "line " << i << " differs";
      break;
    }
  }
}

TEST_F(RasterEPS, NoFileWhenCancelledOrWhenBandsWouldBeTooThin) {
  Export(0, "cancelled.eps");
  EXPECT_FALSE(fs::exists(folder_ / "cancelled.eps"));
  EXPECT_EQ(dialogs_, 1);
  SetOutputBandMemoryForTests(100);
  Export(72, "thin.eps");
  EXPECT_FALSE(fs::exists(folder_ / "thin.eps"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0);
}

// The dialog limits what is typed to 4..4200 dots per inch.
TEST_F(RasterEPS, TheResolutionIsLimited) {
  struct Case {
    std::int32_t typed;
    std::int16_t kept;
  };
  for (const Case& c : {Case{2, 4}, Case{9000, 4200}, Case{300, 300}}) {
    typedDpi_ = c.typed;
    TExportRasterEPS exchange;
    AskEPSResolution(exchange);
    EXPECT_EQ(exchange.resolution, c.kept);
  }
}

}  // namespace
}  // namespace output_test
