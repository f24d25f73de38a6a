// Picture elements: the extra data with and without a picture, the raster
// copy of large pictures, independent copies, the placed size, the size
// panel, and the record in a drawing and from the other byte order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "core/layout.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/file.h"
#include "platform/framework/view.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_recording.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/tool_protocol.h"
#include "tools2d/picture_element.h"
#include "ui/dialogs/entry_fields.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

// The two handle words of a record, by value (the record is packed).
std::uint32_t PictureOf(tb::Handle h) { return PictureRecord(h)->picture; }
// Zero means that the element has no raster copy.
std::uint32_t RasterOf(tb::Handle h) { return PictureRecord(h)->raster; }

// Helpers to make pictures of a chosen size, wrap them in elements and pass elements through the
// write and read code as bytes.
class PictureElementTest : public SavedDrawingTest {
 protected:
  TPictureTool& Tool() { return *dynamic_cast<TPictureTool*>(handler_->ToolOfKind(34)); }

  // A picture of the frame (height, width) framing its rectangle, padded
  // with zero bytes after its end to `size` bytes when given.
  static tb::PicHandle Picture(std::int16_t height, std::int16_t width, std::int32_t size = 0) {
    // A Rect is given as top, left, bottom, right, hence height before width.
    const tb::Rect frame{0, 0, height, width};
    tb::PicHandle p = tb::OpenPicture(&frame);
    tb::FrameRect(&frame);
    tb::ClosePicture();
    const std::int32_t own = tb::GetHandleSize(p);
    // A size at or below the recorded length changes nothing, so the default 0 keeps the picture
    // as recorded.
    if (size > own) {
      // The block may move when it grows, so its address is taken after the resize. The zero bytes
      // make the contents the same on each run.
      tb::SetHandleSize(p, size);
      std::memset(tb::Deref(p) + own, 0, std::size_t(size - own));
    }
    return p;
  }
  // A null handle gives no bytes, so two absent blocks compare as equal.
  static Bytes BlockBytes(tb::Handle h) {
    return h ? Bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)) : Bytes{};
  }
  // The element holds its own copy of the picture, so the one passed in is disposed of here and
  // the caller must not use it again. The element itself goes to Own.
  tb::Handle& Element(tb::PicHandle picture, bool atOrigin = true) {
    tb::Handle& e = Own(NewPictureElement(Tool(), picture, atOrigin));
    tb::KillPicture(picture);
    return e;
  }
  // The byte order flag is global. It is set before the replay and the reading flags are cleared
  // after it, so one foreign read does not affect the next.
  tb::Handle ReadOne(const Bytes& bytes, bool foreign = false) {
    ForeignByteOrderFlag = foreign ? 1 : 0;
    tb::Handle read;
    Replay(bytes, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    ClearReadingFlags();
    return read;
  }
  Bytes Write(tb::Handle element) {
    return Capture([&](std::int16_t f) { handler_->WriteElementWithMembers(element, f); });
  }
};

TEST_F(PictureElementTest, AnElementWithoutAPictureWritesTwoEmptyLengths) {
  tb::Handle& empty = Element(tb::kNoHandle);
  // An ordinary line that follows the empty picture in the stream. It can be read properly only if
  // the picture's read stops at exactly the right byte.
  tb::Handle& line = Own(PerformToolWithPoints(*handler_->ToolOfKind(4), 2,
                                               std::array<ToolPoint, 2>{{{1, 2}, {3, 4}}}.data()));
  Bytes bytes = Write(empty);
  // Size word, record, then the picture's, the raster copy's and the base
  // extra data's lengths, all 0.
  ASSERT_EQ(bytes.size(), 4u + 234u + 12u);
  EXPECT_TRUE(std::all_of(bytes.end() - 12, bytes.end(), [](std::uint8_t b) { return b == 0; }));
  const Bytes lineBytes = Write(line);
  bytes.insert(bytes.end(), lineBytes.begin(), lineBytes.end());
  tb::Handle first, second;
  // Both reads share one stream, so the second begins where the first ended.
  Replay(bytes, [&](std::int16_t f) {
    handler_->ReadElement(f, &first);
    handler_->ReadElement(f, &second);
  });
  Own(first);
  Own(second);
  EXPECT_EQ(PictureOf(first), 0u);
  EXPECT_EQ(RasterOf(first), 0u);
  ASSERT_EQ(ToolOfElement(second), handler_->ToolOfKind(4));
  // Vertex 2 is the point (3, 4), so its second coordinate is 4.
  EXPECT_EQ(double(ElementVertex(second, 2)->second), 4);
}

TEST_F(PictureElementTest, OnlyPicturesAbove512000BytesGetARasterCopy) {
  struct Case {
    std::int32_t size;
    bool copy;
  };
  // The two sizes lie on either side of the limit: exactly 512000 bytes gets no copy, one byte
  // more does.
  for (const Case& c : {Case{512000, false}, Case{512001, true}}) {
    SCOPED_TRACE(c.size);
    tb::Handle& e = Element(Picture(40, 60, c.size));
    ASSERT_NE(PictureOf(e), 0u);
    EXPECT_EQ(tb::GetHandleSize(tb::Handle(PictureOf(e))), c.size);
    EXPECT_EQ(RasterOf(e) != 0, c.copy);
    // The raster copy keeps the frame of 40 by 60 but has to take fewer bytes than its source.
    if (c.copy) {
      const tb::Rect frame = tb::GetPictureFrame(tb::Handle(RasterOf(e)));
      EXPECT_EQ(frame.bottom - frame.top, 40);
      EXPECT_EQ(frame.right - frame.left, 60);
      EXPECT_LT(tb::GetHandleSize(tb::Handle(RasterOf(e))), c.size);
    }
  }
  // Forced, a small picture gets one too; one already there stays.
  tb::PicHandle small = Picture(10, 10);
  std::uint32_t raster = 0;
  // The last argument forces a copy below the size limit. The function writes the handle to
  // raster, which must be 0 beforehand for a copy to be made.
  MakeRasterCopyOfLargePicture(small, &raster, true);
  EXPECT_NE(raster, 0u);
  const std::uint32_t kept = raster;
  MakeRasterCopyOfLargePicture(small, &raster, true);
  EXPECT_EQ(raster, kept);
  // These two belong to no element, so the test disposes of them itself.
  tb::KillPicture(tb::Handle(raster));
  tb::KillPicture(small);
}

TEST_F(PictureElementTest, CopiesOwnTheirPictures) {
  // One byte above the limit, so there are two blocks to copy, the picture and its raster.
  tb::Handle& original = Element(Picture(40, 60, 512001));
  // The bytes are saved now, because the original is disposed of before the copy is compared.
  const Bytes picture = BlockBytes(tb::Handle(PictureOf(original)));
  const Bytes raster = BlockBytes(tb::Handle(RasterOf(original)));
  tb::Handle& copy = Own(original);
  // On entry copy still names the original element; the call replaces it with the new handle.
  Tool().DuplicateElement(&copy);
  // Stops the test if both are still the same element, since disposing of the original would then
  // take the copy too.
  ASSERT_NE(copy, original);
  EXPECT_NE(PictureOf(copy), PictureOf(original));
  EXPECT_NE(RasterOf(copy), RasterOf(original));
  // Disposing the original leaves the copy whole.
  Tool().DisposeElement(&original);
  EXPECT_EQ(BlockBytes(tb::Handle(PictureOf(copy))), picture);
  EXPECT_EQ(BlockBytes(tb::Handle(RasterOf(copy))), raster);
  // The caller receives a separate picture and has to dispose of it, as is done below.
  tb::PicHandle out = GetPictureElementPicture(Tool(), copy);
  EXPECT_NE(out, tb::Handle(PictureOf(copy)));
  EXPECT_EQ(BlockBytes(out), picture);
  tb::KillPicture(out);
  // The light copy for transfers has a picture of its own and no raster.
  tb::Handle& light = Own(copy);
  Tool().DuplicateElementForTransfer(&light);
  EXPECT_NE(PictureOf(light), 0u);
  EXPECT_NE(PictureOf(light), PictureOf(copy));
  EXPECT_EQ(RasterOf(light), 0u);
  const tb::Rect frame = tb::GetPictureFrame(tb::Handle(PictureOf(light)));
  // The source is 60 wide, so a width of 100 shows that the transfer picture is not a plain copy
  // of it.
  EXPECT_EQ(frame.right - frame.left, 100);
}

TEST_F(PictureElementTest, APictureAtTheOriginSpansItsSizeAtTheCurrentZoom) {
  TLayOut& layout = *doc_->layout;
  // The layout belongs to the document, so its scale is saved here and put back at the end.
  const double start = layout.viewScale;
  for (double zoom : {1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    layout.LayOutSetZoomScale(start * zoom, false);
    // The world length of one pixel at this zoom.
    const double pixel = layout.LayOutScreenToWorldLength(1000) / 1000;
    tb::Handle& e = Element(Picture(100, 200));
    const PictureElement r = *PictureRecord(e);
    EXPECT_EQ(double(r.corner1.first), 0);
    EXPECT_EQ(double(r.corner1.second), 0);
    // The first coordinate follows the picture's height and the second its width: a frame of 100
    // by 200 ends at 100 and 200 pixels' worth of world length.
    EXPECT_NEAR(double(r.corner2.first), 100 * pixel, 1e-9);
    EXPECT_NEAR(double(r.corner2.second), 200 * pixel, 1e-9);
    // Bounds, centre and hits follow the corners.
    double centre[2];
    ASSERT_TRUE(Tool().GetCentre(e, {}, centre));
    // Half of the 200 pixels of width.
    EXPECT_NEAR(centre[1], 100 * pixel, 1e-9);
    PickRecord pick;
    ClearPickRecord(pick);
    pick.pickPoint[0] = centre[0];
    pick.pickPoint[1] = centre[1];
    EXPECT_TRUE(Tool().HitTest(e, pick));
    // The element begins at 0 in this coordinate, so -1 is outside, while the other coordinate
    // stays at the centre.
    pick.pickPoint[0] = -1;
    EXPECT_FALSE(Tool().HitTest(e, pick));
  }
  layout.LayOutSetZoomScale(start, false);
}

TEST_F(PictureElementTest, TheSizePanelShowsAndSetsTheFrameAboutItsCentre) {
  tb::Handle& e = Element(Picture(100, 200), false);
  fw::TView* view = Tool().CreateParamView();
  ASSERT_NE(view, nullptr);
  auto* width = dynamic_cast<TFormatRealNumberText*>(view->FindSubviewById(fw::MakeID("MvZH")));
  auto* height = dynamic_cast<TFormatRealNumberText*>(view->FindSubviewById(fw::MakeID("MvZV")));
  ASSERT_TRUE(width && height);
  // The panel's unit pop-up starts at its first item: millimetres, factor
  // 0.001 of the units menu.
  Tool().ExchangeParamView(1, view, e);
  EXPECT_EQ(Tool().sizeUnit, 1);
  // With the factor 0.001, a frame 200 wide is shown as 200 / 0.001 = 200000, and 100 high as
  // 100000.
  EXPECT_NEAR(width->GetReal(), 200000, 1e-6);
  EXPECT_NEAR(height->GetReal(), 100000, 1e-6);
  // Taken before the change, to compare the centre afterwards.
  const RealRect before = ElementBounds(*ElementHeader(e));
  width->SetReal(100000, false);
  // Mode 1 filled the fields from the element; mode 2 carries the fields back into it.
  Tool().ExchangeParamView(2, view, e);
  // The handle is read from the element again, since the change may have given it another picture.
  const tb::Rect frame = tb::GetPictureFrame(tb::Handle(PictureOf(e)));
  EXPECT_EQ(frame.right - frame.left, 100);
  EXPECT_EQ(frame.bottom - frame.top, 100);
  // The old frame ran from 0 to 200 with its centre at 100. A width of 100 about that centre runs
  // from 50 to 150.
  EXPECT_EQ(frame.left, 50);
  const RealRect after = ElementBounds(*ElementHeader(e));
  // Minimum plus maximum is twice the centre, so equal sums mean that the centre stayed in place.
  EXPECT_NEAR(after.minSecond + after.maxSecond, before.minSecond + before.maxSecond, 1e-9);
  // The new frame is taken at the unit zoom.
  TLayOut& layout = *doc_->layout;
  // Setting the scale returns the previous one, which is put back once the length has been
  // measured.
  const double zoom = layout.LayOutSetZoomScale(1.0, false);
  const double side = layout.LayOutScreenToWorldLength(100);
  layout.LayOutSetZoomScale(zoom, false);
  EXPECT_NEAR(after.maxSecond - after.minSecond, side, 1e-9);
  // The height was left at 100, so both sides now have the same length.
  EXPECT_NEAR(after.maxFirst - after.minFirst, side, 1e-9);
  EXPECT_NEAR(width->GetReal(), 100000, 1e-6);
  // The panel was created for this test, which therefore frees it.
  view->Free();
}

// The stream of one picture element as a machine of the other byte order
// writes it: the record's numbers reversed, the picture bytes as they are
// (a picture is in the file's order either way).
Bytes ForeignPictureStream(const Bytes& host) {
  // Changes go into the copy, while host stays in native order for reading the lengths.
  Bytes out = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  // Reads from host because the same length in out may already be reversed. The bytes are copied
  // out, since the offset need not be aligned.
  auto length = [&](std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, host.data() + at, 4);
    return std::size_t(v);
  };
  rev(0, 4);
  // The record follows the 4-byte size word; the offsets below count from its start.
  const std::size_t r = 4;
  rev(r, 4);
  for (std::size_t o : {4, 12, 20, 28}) rev(r + o, 8);
  rev(r + 38, 2);
  rev(r + 48, 2);
  // Twelve 2-byte numbers, from offset 86 up to but not including 110.
  for (std::size_t o = 86; o < 110; o += 2) rev(r + o, 2);
  for (std::size_t o : {110, 118, 128, 136, 154, 162, 170, 178, 186, 194, 202, 216, 224})
    rev(r + o, 8);
  std::size_t at = r + 234;
  // The picture, the raster copy and the base extra data, in the order they are written. Each
  // length is reversed and its contents skipped: a block of 512001 bytes moves the position on by
  // 512005.
  for (int block = 0; block < 3; ++block) {
    const std::size_t n = length(at);
    rev(at, 4);
    at += 4 + n;
  }
  return out;
}

TEST_F(PictureElementTest, TheRecordReadsBackFromEitherByteOrder) {
  // Large enough for a raster copy, so two of the three blocks in the stream have contents.
  tb::Handle& e = Element(Picture(40, 60, 512001));
  const Bytes host = Write(e);
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign);
    tb::Handle& read = Own(ReadOne(foreign ? ForeignPictureStream(host) : host, foreign));
    ASSERT_TRUE(read);
    EXPECT_EQ(std::memcmp(tb::Deref(read) + 4, tb::Deref(e) + 4, 142), 0);
    EXPECT_EQ(std::memcmp(tb::Deref(read) + 154, tb::Deref(e) + 154, 58), 0);
    EXPECT_EQ(BlockBytes(tb::Handle(PictureOf(read))), BlockBytes(tb::Handle(PictureOf(e))));
    EXPECT_EQ(BlockBytes(tb::Handle(RasterOf(read))), BlockBytes(tb::Handle(RasterOf(e))));
  }
  // Writing left the element's own picture in memory order.
  EXPECT_EQ(tb::GetPictureFrame(tb::Handle(PictureOf(e))).right, 60);
}

TEST_F(PictureElementTest, ADamagedRecordIsRefusedAndTheNextOneIsRead) {
  tb::Handle& e = Element(Picture(20, 20));
  tb::Handle& line = Own(PerformToolWithPoints(*handler_->ToolOfKind(4), 2,
                                               std::array<ToolPoint, 2>{{{5, 6}, {7, 8}}}.data()));
  Bytes bytes = Write(e);
  // Two bytes too many in the record.
  bytes.insert(bytes.begin() + 4 + 234, 2, 0);
  // The record's 234 bytes plus the two inserted after it. The size word has to agree, so that the
  // record itself is what is refused.
  const std::int32_t size = 236;
  std::memcpy(bytes.data(), &size, 4);
  const Bytes lineBytes = Write(line);
  bytes.insert(bytes.end(), lineBytes.begin(), lineBytes.end());
  bool refused = false;
  tb::Handle read;
  // After the refusal the stream must stand behind the whole damaged element, its blocks included,
  // for the second read to find the line.
  Replay(bytes, [&](std::int16_t f) {
    try {
      handler_->ReadElement(f, &read);
    } catch (const ElementRecordRefused&) {
      refused = true;
    }
    handler_->ReadElement(f, &read);
  });
  Own(read);
  EXPECT_TRUE(refused);
  ASSERT_EQ(ToolOfElement(read), handler_->ToolOfKind(4));
  // Vertex 1 of the line is (5, 6), which shows that the second record was read from its proper
  // start.
  EXPECT_EQ(double(ElementVertex(read, 1)->first), 5);
}

TEST_F(PictureElementTest, ADrawingWithAPictureReopensUnchanged) {
  TLayerHandler& space = *doc_->Space(1);
  // Above the limit, so the saved element also has a raster copy to bring back.
  tb::PicHandle picture = Picture(30, 50, 512001);
  space.AddElement(NewPictureElement(Tool(), picture, false), false, false, false);
  tb::KillPicture(picture);
  const tb::Handle saved = space.list2D->ElementAt(0);
  const std::filesystem::path path = folder_ / "picture.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  // The drawing opens as another document, so the saved element can still be compared with the one
  // read.
  TMainDocument& back = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& list = *back.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 1);
  const tb::Handle read = list.ElementAt(0);
  EXPECT_EQ(std::memcmp(tb::Deref(read) + 4, tb::Deref(saved) + 4, 142), 0);
  EXPECT_EQ(BlockBytes(tb::Handle(PictureOf(read))), BlockBytes(tb::Handle(PictureOf(saved))));
  EXPECT_NE(RasterOf(read), 0u);
}

TEST_F(PictureElementTest, OtherPartsMakePictureElementsThroughTheHandler) {
  tb::PicHandle picture = Picture(30, 40);
  tb::Handle& e = Own(MakePictureElement(*handler_, picture, true));
  ASSERT_TRUE(e);
  EXPECT_EQ(ToolOfElement(e), &Tool());
  // The element has a copy, so the picture passed in still belongs to the caller, who disposes of
  // it below.
  EXPECT_NE(PictureOf(e), picture.id);
  EXPECT_EQ(BlockBytes(tb::Handle(PictureOf(e))), BlockBytes(picture));
  tb::KillPicture(picture);
  // Without a picture no element is made on this path.
  EXPECT_FALSE(MakePictureElement(*handler_, tb::kNoHandle, true));
}

TEST_F(PictureElementTest, TheToolBuildsFromTwoCornersAndAHandedPicture) {
  tb::PicHandle picture = Picture(10, 10);
  ToolPoint p[3] = {{4, 5}, {1, 2}, {}};
  // The third point is no position: its first bytes carry the picture's handle to the tool.
  std::memcpy(reinterpret_cast<std::uint8_t*>(&p[2]), &picture.id, sizeof picture.id);
  tb::Handle& e = Own(PerformToolWithPoints(Tool(), 3, p));
  ASSERT_TRUE(e);
  // Here the element takes the handed picture itself and not a copy, so the test does not dispose
  // of it separately.
  EXPECT_EQ(PictureOf(e), picture.id);
  const RealRect b = ElementBounds(*ElementHeader(e));
  // The corners were given larger first, (4, 5) then (1, 2); the bounds still come out with the
  // minimum first.
  EXPECT_EQ(b, (RealRect{1, 2, 4, 5}));
  IntersectionResult results[4];
  // Starts at the capacity of results, so a 0 afterwards must have been set by the call.
  std::int16_t count = 4;
  // The segment from (0, 0) to (9, 9) passes through the bounds, yet a picture reports no
  // intersections.
  Tool().IntersectWithSegment(e, {0, 0}, {9, 9}, results, count);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace tools2d_test
