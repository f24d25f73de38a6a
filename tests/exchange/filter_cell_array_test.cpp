// Cell arrays: the cells of each precision painted into the picture of a
// picture element, rows read from their padded places, the row order, the
// stacking of consecutive strips, and the arrays that paint nothing.
#include "filter_test_support.h"

#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "tools2d/picture_element.h"

namespace filter_test {
namespace {

// A cell array from P to Q of nx × ny cells of the precision; `cells` are
// the packed, padded rows.
Rec CellArray(double px, double py, double qx, double qy, std::int32_t nx, std::int32_t ny,
              std::int32_t precision, const std::vector<std::uint8_t>& cells) {
  Rec r(4, 9);
  r.Point(px, py).Point(qx, qy).Point(qx, py).I32(nx).I32(ny).I32(precision).Pad(2);
  return r.Raw(cells.data(), cells.size());
}

class FilterCellArray : public FilterTest {
 protected:
  // Ten grey levels 0, 10, ... 90 at indexes 0 to 9.
  Rec Greys() {
    Rec table(5, 34);
    table.I32(0);
    for (int i = 0; i < 10; ++i)
      table.U8(std::uint8_t(10 * i)).U8(std::uint8_t(10 * i)).U8(std::uint8_t(10 * i));
    return table;
  }
  static std::uint32_t Grey(int i) { return std::uint32_t(10 * i) * 0x010101u; }
};

TEST(FilterCellIndex, CellsOfEachDepthAreReadInTheirOrder) {
  struct Case {
    std::uint8_t byte;
    int bits;
    std::vector<std::uint32_t> cells;
  };
  const Case cases[] = {
      {0b10110001, 1, {1, 0, 1, 1, 0, 0, 0, 1}},
      // Two bits: 2 × bit (2k + 1) + bit (2k), bits counted from the top.
      {0b10011100, 2, {1, 2, 3, 0}},
      {0xA7, 4, {0xA, 0x7}},
      {0xA7, 8, {0xA7}},
      {0xA7, 16, {0}},
  };
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < c.cells.size(); ++k) {
      EXPECT_EQ(CellColourIndex(&c.byte, c.bits, 0, int(k)), c.cells[k]) << c.bits << " " << k;
    }
  }
}

TEST_F(FilterCellArray, EightBitRowsComeFromTheirPaddedPlacesAndTheFirstLandsAtTheBottom) {
  Begin();
  Send(Greys());
  std::vector<std::uint8_t> cells(24, 0);
  for (int x = 0; x < 10; ++x) {
    cells[std::size_t(x)] = std::uint8_t(x);           // first row
    cells[std::size_t(12 + x)] = std::uint8_t(9 - x);  // second row, from byte 12
  }
  // P below Q: the first source row is the image's bottom row.
  Send(CellArray(0, 0, 10, 2, 10, 2, 8, cells));
  EXPECT_EQ(translator_->created, 1u);
  End();
  ASSERT_EQ(Elements().size(), 1u);
  EXPECT_EQ(CommandOf(Elements()[0]), kPictureCommand);
  const auto px = Pixels(Elements()[0]);
  ASSERT_EQ(px.size(), 2u);
  ASSERT_EQ(px[0].size(), 10u);
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(px[1][std::size_t(x)], Grey(x)) << x;
    EXPECT_EQ(px[0][std::size_t(x)], Grey(9 - x)) << x;
  }
  // The element spans P to Q.
  PictureElement rec;
  std::memcpy(&rec, PictureRecord(Elements()[0]), sizeof rec);
  const Point2DRecord first = rec.corner1, second = rec.corner2;
  EXPECT_EQ(first.first, 0);
  EXPECT_EQ(second.first, 2);
  EXPECT_EQ(second.second, 10);
}

TEST_F(FilterCellArray, OneBitCellsPaintTheWholeBytesOfEachRow) {
  Begin();
  Send(Greys());
  // Rows of 10 one-bit cells: one byte is read, the source advances four.
  const std::vector<std::uint8_t> cells = {0b10100000, 0xFF, 0, 0, 0b01010000, 0xFF, 0, 0};
  Send(CellArray(0, 2, 10, 0, 10, 2, 1, cells));
  End();
  ASSERT_EQ(Elements().size(), 1u);
  const auto px = Pixels(Elements()[0]);
  ASSERT_EQ(px.size(), 2u);
  const std::uint32_t white = 0xFFFFFF;
  EXPECT_EQ(px[0], (std::vector<std::uint32_t>{Grey(1), 0, Grey(1), 0, 0, 0, 0, 0, white, white}));
  EXPECT_EQ(px[1], (std::vector<std::uint32_t>{0, Grey(1), 0, Grey(1), 0, 0, 0, 0, white, white}));
}

TEST_F(FilterCellArray, DirectCellsKeepTheirStreamColoursAndAShortRecordPaintsTheRowsItHolds) {
  Begin();
  // 2 × 3 cells of three bytes; rows of 6 bytes padded to 8; the record
  // holds two of its three rows.
  const std::vector<std::uint8_t> cells = {255, 0, 0, 0, 255, 0, 9, 9, 0, 0, 255, 10, 20, 30, 9, 9};
  Send(CellArray(0, 3, 2, 0, 2, 3, 24, cells));
  EXPECT_EQ(translator_->errorWord, 0);
  End();
  ASSERT_EQ(Elements().size(), 1u);
  const auto px = Pixels(Elements()[0]);
  ASSERT_EQ(px.size(), 3u);
  EXPECT_EQ(px[0], (std::vector<std::uint32_t>{0xFF0000, 0x00FF00}));
  EXPECT_EQ(px[1], (std::vector<std::uint32_t>{0x0000FF, 0x0A141E}));
  EXPECT_EQ(px[2], (std::vector<std::uint32_t>{0xFFFFFF, 0xFFFFFF}));
}

TEST_F(FilterCellArray, ConsecutiveStripsStackAndAnotherPrimitiveStartsANewRun) {
  Begin();
  const std::vector<std::uint8_t> strip(5 * 4, 0);
  Send(CellArray(0, 10, 4, 5, 4, 5, 8, strip));
  Send(CellArray(0, 5, 4, 0, 4, 5, 8, strip));
  Send(Rec(4, 1).Point(0, 0).Point(1, 1));
  Send(CellArray(0, 5, 4, 0, 4, 5, 8, strip));
  End();
  std::vector<tb::Rect> frames;
  for (tb::Handle h : Elements()) {
    if (CommandOf(h) != kPictureCommand) continue;
    auto* tool = dynamic_cast<TPictureTool*>(ToolOfElement(h));
    tb::PicHandle picture = GetPictureElementPicture(*tool, h);
    frames.push_back(tb::GetPictureFrame(picture));
    tb::KillPicture(picture);
  }
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].top, frames[0].top + 5);
  EXPECT_EQ(frames[1].left, frames[0].left);
  // The polyline ended the run: the third strip starts from its own anchor.
  EXPECT_NE(frames[2].top, frames[1].top + 5);
}

TEST_F(FilterCellArray, UnsupportedOrOversizedArraysBuildNothing) {
  Begin();
  Send(CellArray(0, 0, 2, 2, 2, 2, 16, std::vector<std::uint8_t>(8, 0)));
  Send(CellArray(0, 0, 2, 2, 2, 2, 32, std::vector<std::uint8_t>(16, 0)));
  Send(CellArray(0, 0, 2, 2, 0, 2, 8, {}));
  // Too short for its counts: dropped.
  Send(Rec(4, 9).Point(0, 0).Point(1, 1).Point(1, 0).I32(2));
  EXPECT_EQ(translator_->created, 0u);
  EXPECT_EQ(translator_->errorWord, 0);
  // Far more cells than an image may hold: the memory status, no overrun.
  Send(CellArray(0, 0, 2, 2, 65535, 65535, 24, std::vector<std::uint8_t>(8, 0)));
  EXPECT_EQ(translator_->errorWord, -108);
  End();
  EXPECT_TRUE(Elements().empty());
}

// A cell array whose picture is large: its element carries a raster copy,
// and the copy is the one the element would make by playing the picture
// (byte for byte); a small one carries none.
TEST_F(FilterCellArray, ALargeArraysRasterCopyIsTheOneThePictureWouldGive) {
  struct Case {
    std::int32_t nx, ny;
    bool copied;
  };
  const Case cases[] = {{500, 400, true}, {20, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nx);
    Begin();
    // Cells that do not pack: a different colour in every cell.
    std::vector<std::uint8_t> cells(std::size_t(c.nx) * std::size_t(c.ny) * 3);
    std::uint32_t state = 12345;
    for (std::uint8_t& b : cells) {
      state = state * 1103515245u + 12345u;
      b = std::uint8_t(state >> 16);
    }
    Send(CellArray(0, 0, c.nx, c.ny, c.nx, c.ny, 24, cells));
    End();
    ASSERT_EQ(Elements().size(), 1u);
    const PictureElement* rec = PictureRecord(Elements()[0]);
    ASSERT_NE(rec, nullptr);
    const tb::PicHandle picture(tb::Handle(rec->picture));
    ASSERT_TRUE(picture);
    if (!c.copied) {
      EXPECT_EQ(rec->raster, 0u);
    } else {
      ASSERT_NE(rec->raster, 0u);
      std::uint32_t played = 0;
      MakeRasterCopyOfLargePicture(picture, &played, true);
      ASSERT_NE(played, 0u);
      const tb::Handle ours(rec->raster), theirs(played);
      ASSERT_EQ(tb::GetHandleSize(ours), tb::GetHandleSize(theirs));
      EXPECT_EQ(
          std::memcmp(tb::Deref(ours), tb::Deref(theirs), std::size_t(tb::GetHandleSize(ours))), 0);
      tb::KillPicture(tb::PicHandle(theirs));
    }
    doc_->Free();
    doc_ = new TMainDocument();
    doc_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  }
}

}  // namespace
}  // namespace filter_test
