// Offscreen records: creation on screens of different depths, the failed
// record that skips every copy, copies and captures, the row table, packed
// bitmaps, the picture checks, flattening of large pictures and the throttled
// view update.
#include "core/offscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ticks.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/packed_dib.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "tests/common/rgb_colours.h"

namespace {

// A 32-bit world, current while the fixture lives.
class OffscreenTest : public ::testing::Test {
 protected:
  // Rectangles are given as top, left, bottom, right, so the world is 100 high and 120 wide.
  // InitGraf runs only if no earlier test did it, and the current port is saved before the new
  // world replaces it.
  void SetUp() override {
    if (!tb::IsGrafInitialized()) tb::InitGraf(320, 240);
    tb::Rect r{0, 0, 100, 120};
    ASSERT_EQ(tb::NewGWorld(&canvas_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(canvas_, nullptr);
  }
  // The saved port must be current again before the world goes, or the current port would point at
  // a disposed world.
  void TearDown() override {
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(canvas_);
  }
  // Takes h before v, the opposite of the order in tb::Rect. Subtracting the bounds turns world
  // coordinates into positions within the pixels, which matters for a world that does not start at
  // 0, 0.
  static tb::RGBColor At(tb::GWorldPtr world, int h, int v) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    const tb::PixMap& map = *tb::DerefAs<tb::PixMap>(pm);
    return tb::PixelValue2Color(map, tb::ReadPixelValue(map, tb::GetPixBaseAddr(pm),
                                                        h - map.bounds.left, v - map.bounds.top));
  }
  tb::RGBColor At(int h, int v) const { return At(canvas_, h, v); }
  tb::GrafPtr Current() const {
    tb::GrafPtr p = nullptr;
    tb::GetPort(&p);
    return p;
  }

  tb::GWorldPtr canvas_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

TEST_F(OffscreenTest, DepthZeroOnA32BitScreenIs32Bit) {
  OffscreenRecord r;
  NewOffscreen(&r, 0, tb::Rect{0, 0, 10, 10});
  ASSERT_EQ(r.error, 0);
  // The record keeps the depth that was asked for; the depth actually chosen has to be read from
  // the pixel map.
  EXPECT_EQ(r.depth, 0);
  EXPECT_EQ(tb::GetPixDepth(GetOffscreenPixMap(&r)), 32);
  EXPECT_EQ(r.savedPort, canvas_);
  DisposeOffscreen(&r);
  EXPECT_EQ(r.world, nullptr);
}

TEST_F(OffscreenTest, DepthZeroOnAn8BitScreenTakesTheScreensColours) {
  // The screen becomes 8 bits deep with a grey table for this test.
  tb::GDHandle main = tb::GetMainDevice();
  ASSERT_NE(main, nullptr);
  const tb::PixMapHandle screen = main->gdPMap;
  tb::PixMapHandle grey = tb::NewPixMapWithPixels(8, tb::Rect{0, 0, 4, 4}, tb::kNoHandle, true);
  ASSERT_TRUE(grey);
  main->gdPMap = grey;
  OffscreenRecord r;
  NewOffscreen(&r, 0, tb::Rect{0, 0, 8, 8});
  // The real screen map goes back before any assertion, since a failed ASSERT leaves the test at
  // once and later tests would find a grey 8-bit screen. The grey map itself lives on until its
  // table has been compared.
  main->gdPMap = screen;

  ASSERT_EQ(r.error, 0);
  const tb::PixMap* world = tb::DerefAs<tb::PixMap>(GetOffscreenPixMap(&r));
  EXPECT_EQ(world->pixelSize, 8);
  const tb::Handle worldTable(world->pmTable);
  const tb::Handle screenTable(tb::DerefAs<tb::PixMap>(grey)->pmTable);
  // Equal sizes have to be established first, because the comparison below reads as many bytes
  // from both tables.
  ASSERT_EQ(tb::GetHandleSize(worldTable), tb::GetHandleSize(screenTable));
  EXPECT_EQ(std::memcmp(tb::Deref(worldTable), tb::Deref(screenTable),
                        static_cast<std::size_t>(tb::GetHandleSize(worldTable))),
            0);
  // The standard colour table of 8 bits differs from the grey one, so the
  // world's table is the screen's.
  tb::CTabHandle standard = tb::GetStandardCTable(8, false);
  EXPECT_NE(std::memcmp(tb::Deref(worldTable), tb::Deref(standard),
                        static_cast<std::size_t>(tb::GetHandleSize(worldTable))),
            0);
  tb::DisposeCTable(standard);
  DisposeOffscreen(&r);
  tb::DisposePixMapAndPixels(grey);
}

TEST_F(OffscreenTest, FailedCreationSkipsEveryCopy) {
  tb::EraseRect(&canvas_->portRect);
  OffscreenRecord r;
  // Top and bottom are both 10, so the height is zero.
  NewOffscreen(&r, 32, tb::Rect{10, 10, 10, 40});  // empty bounds
  EXPECT_EQ(r.error, kOffscreenNotMade);
  EXPECT_EQ(r.world, nullptr);
  EXPECT_EQ(r.copyError, 0);
  EXPECT_EQ(r.savedDevice, nullptr);

  // With real bounds in place, the copies below are skipped because there is no world, not because
  // the rectangle is empty.
  r.bounds = tb::Rect{0, 0, 20, 20};
  FillOffscreen(&r, kRed);
  CopyOffscreenToWindow(&r);
  CopyOffscreenToPortRect(&r, tb::Rect{0, 0, 50, 50});
  CopyOffscreenRect(&r, r.bounds, r.bounds);
  CaptureWindowIntoOffscreen(&r);
  EXPECT_EQ(At(5, 5), kWhite);
  EXPECT_FALSE(GetOffscreenPixMap(&r));
  EXPECT_FALSE(OffscreenAsBitmapInfo(&r));
  EXPECT_FALSE(BlitOffscreenToPort(&r));
  EXPECT_EQ(OffscreenRowTable(&r), nullptr);
  EXPECT_FALSE(LockOffscreenPixels(&r, true));
  // Begin and End can still be called as a pair on a failed record: the port stays the canvas, so
  // drawing between them would land there.
  BeginOffscreenDrawing(&r);
  EXPECT_EQ(Current(), canvas_);
  EndOffscreenDrawing(&r);
  EXPECT_EQ(Current(), canvas_);
  DisposeOffscreen(&r);
  DisposeOffscreen(&r);  // twice is harmless
}

TEST_F(OffscreenTest, FillThenCopyToWindowAndScaled) {
  tb::EraseRect(&canvas_->portRect);
  OffscreenRecord r;
  // Covers rows 10 to 29 and columns 20 to 39, so (20, 10) and (39, 29) are its first and last
  // pixels, and (40, 30) lies just outside.
  NewOffscreen(&r, 32, tb::Rect{10, 20, 30, 40});
  ASSERT_EQ(r.error, 0);
  FillOffscreen(&r, kRed);
  EXPECT_EQ(Current(), canvas_);
  CopyOffscreenToWindow(&r);
  EXPECT_EQ(r.copyError, 0);
  EXPECT_EQ(At(20, 10), kRed);
  EXPECT_EQ(At(39, 29), kRed);
  EXPECT_EQ(At(40, 30), kWhite);
  EXPECT_EQ(At(19, 10), kWhite);

  // The 20 by 20 pixels are stretched to 40 by 40, ending at column 99 and row 89.
  CopyOffscreenToPortRect(&r, tb::Rect{50, 60, 90, 100});
  EXPECT_EQ(At(99, 89), kRed);
  EXPECT_EQ(At(60, 50), kRed);
  // Copies leave the port black on white.
  EXPECT_EQ(canvas_->rgbFgColor, kBlack);
  EXPECT_EQ(canvas_->rgbBkColor, kWhite);
  DisposeOffscreen(&r);
}

TEST_F(OffscreenTest, CaptureTakesTheWindowsPixels) {
  tb::EraseRect(&canvas_->portRect);
  tb::RGBForeColor(&kRed);
  const tb::Rect square{0, 0, 5, 5};
  tb::PaintRect(&square);
  OffscreenRecord r;
  NewOffscreen(&r, 32, tb::Rect{0, 0, 10, 10});
  ASSERT_EQ(r.error, 0);
  // Reads in the other direction, from the current port into the record; only the 5 by 5 red
  // corner distinguishes the pixels checked below.
  CaptureWindowIntoOffscreen(&r);
  EXPECT_EQ(At(r.world, 2, 2), kRed);
  EXPECT_EQ(At(r.world, 7, 7), kWhite);
  DisposeOffscreen(&r);
}

TEST_F(OffscreenTest, RowTableStepsByRowBytes) {
  OffscreenRecord r;
  NewOffscreen(&r, 32, tb::Rect{0, 0, 7, 13});
  ASSERT_EQ(r.error, 0);
  const std::int32_t* table = OffscreenRowTable(&r);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(OffscreenRowTable(&r), table);  // built once
  const tb::PixMap* pm = tb::DerefAs<tb::PixMap>(r.pixelMap);
  // The high bit of rowBytes is a flag in a pixel map and not part of the length, so it is masked
  // off before it is used as a step.
  const std::int32_t rowBytes = pm->rowBytes & 0x7FFF;
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(table[i], static_cast<std::int32_t>(pm->baseAddr + i * rowBytes)) << i;
  DisposeOffscreen(&r);
  // Disposal clears the table too, since its entries point into pixels that are gone.
  EXPECT_EQ(r.rowTable, nullptr);
}

TEST_F(OffscreenTest, BitmapInfoIsBottomUp32Bit) {
  OffscreenRecord r;
  NewOffscreen(&r, 32, tb::Rect{0, 0, 4, 3});
  ASSERT_EQ(r.error, 0);
  FillOffscreen(&r, kWhite);
  BeginOffscreenDrawing(&r);
  tb::RGBForeColor(&kRed);
  const tb::Rect top{0, 0, 1, 3};
  tb::PaintRect(&top);
  EndOffscreenDrawing(&r);

  tb::Handle dib = OffscreenAsBitmapInfo(&r);
  ASSERT_TRUE(dib);
  // A 40-byte header, then 4 rows of 3 pixels at 4 bytes each: 40 + 48 = 88. One row takes 12
  // bytes, so the last row starts at 3 * 12.
  ASSERT_EQ(tb::GetHandleSize(dib), 40 + 4 * 3 * 4);
  tb::BitmapInfoHeader header;
  std::memcpy(&header, tb::Deref(dib), sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 3);
  EXPECT_EQ(header.biHeight, 4);
  EXPECT_EQ(header.biBitCount, 32);
  EXPECT_EQ(header.biSizeImage, 48u);
  const std::uint8_t* pixels = tb::Deref(dib) + 40;
  // The last row of the block is the top row: red (blue, green, red, 0).
  EXPECT_EQ(pixels[3 * 12 + 0], 0);
  EXPECT_EQ(pixels[3 * 12 + 2], 255);
  EXPECT_EQ(pixels[0], 255);  // the bottom row is white
  tb::DisposeHandle(dib);
  DisposeOffscreen(&r);
}

TEST_F(OffscreenTest, BlitToPortRecordsThePixelsAtTheOrigin) {
  OffscreenRecord r;
  NewOffscreen(&r, 32, tb::Rect{40, 50, 60, 80});
  ASSERT_EQ(r.error, 0);
  FillOffscreen(&r, kRed);
  tb::PicHandle pic = BlitOffscreenToPort(&r);
  ASSERT_TRUE(pic);
  // The bounds started at top 40 and left 50, but the frame keeps only their size, 20 high and 30
  // wide.
  EXPECT_EQ(tb::GetPictureFrame(pic), (tb::Rect{0, 0, 20, 30}));
  EXPECT_EQ(Current(), canvas_);
  // The canvas is wiped so that any red found afterwards must come from playing the picture.
  tb::EraseRect(&canvas_->portRect);
  const tb::Rect at{0, 0, 20, 30};
  tb::DrawPicture(pic, &at);
  EXPECT_EQ(At(29, 19), kRed);
  EXPECT_EQ(At(31, 19), kWhite);
  tb::KillPicture(pic);
  DisposeOffscreen(&r);
}

TEST_F(OffscreenTest, PictureChecks) {
  const tb::Rect frame{0, 0, 10, 10};
  tb::PicHandle pic;
  ASSERT_EQ(OpenPictureChecked(&pic, frame), 0);
  tb::PaintRect(&frame);
  EXPECT_EQ(PictureErrorChecked(pic), 0);
  EXPECT_EQ(ClosePictureChecked(pic), 0);
  tb::KillPicture(pic);

  const tb::Rect empty{5, 5, 5, 20};
  // Opening with an empty frame reports no error; the failure shows only at the close, so checking
  // the open alone is not enough.
  ASSERT_EQ(OpenPictureChecked(&pic, empty), 0);
  EXPECT_EQ(ClosePictureChecked(pic), kPictureNotRecorded);
  tb::KillPicture(pic);
  tb::ClipRect(&canvas_->portRect);
}

// High byte first, whatever the order of the machine: 0x0011 gives 0x00, 0x11.
std::vector<std::uint8_t> Be16(std::int32_t v) {
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A picture block: host-order size word and frame, then `data`.
tb::PicHandle PictureBlock(const tb::Rect& frame, const std::vector<std::uint8_t>& data) {
  // Ten bytes come before the data: two for the size word and eight for the frame.
  tb::PicHandle pic = tb::NewHandle(static_cast<tb::Size>(10 + data.size()));
  tb::Picture head{static_cast<std::int16_t>(10 + data.size()), frame};
  std::memcpy(tb::Deref(pic), &head, 10);
  if (!data.empty()) std::memcpy(tb::Deref(pic) + 10, data.data(), data.size());
  return pic;
}

TEST_F(OffscreenTest, ReadPictureHeaderWithAndWithoutExtendedHeader) {
  const tb::Rect frame{1, 2, 30, 40};
  // An extended header: 300 × 150 dpi and its own source rectangle.
  tb::OpenCPicParams params;
  MakeExtendedPictureHeader(&params, tb::Rect{0, 0, 90, 120}, 300, 150);
  // Nothing is drawn between open and close, since only the header is read back.
  tb::PicHandle extended = tb::OpenCPicture(&params);
  tb::ClosePicture();
  // A version 1 picture (0x1101) and a bare header.
  tb::PicHandle v1 = PictureBlock(frame, {0x11, 0x01, 0xFF});
  tb::PicHandle bare = PictureBlock(frame, {});
  // The version opcode whose header is cut short.
  std::vector<std::uint8_t> cut = Be16(0x0011);
  for (auto w : {0x02FF, 0x0C00, 0xFFFE, 0}) {
    auto b = Be16(w);
    cut.insert(cut.end(), b.begin(), b.end());
  }
  tb::PicHandle shortened = PictureBlock(frame, cut);

  struct Case {
    tb::PicHandle pic;
    tb::Rect src;
    tb::Fixed hRes, vRes;
  };
  // Resolutions are 16.16 fixed point, hence the shift by 16. Without a usable extended header,
  // the picture's own frame and 72 dpi are reported, and the remaining fields come out the same in
  // all four cases.
  for (const Case c :
       {Case{extended, {0, 0, 90, 120}, 300 << 16, 150 << 16}, Case{v1, frame, 72 << 16, 72 << 16},
        Case{bare, frame, 72 << 16, 72 << 16}, Case{shortened, frame, 72 << 16, 72 << 16}}) {
    tb::OpenCPicParams h;
    ReadPictureHeader(c.pic, &h);
    EXPECT_EQ(h.srcRect, c.src);
    EXPECT_EQ(h.hRes, c.hRes);
    EXPECT_EQ(h.vRes, c.vRes);
    EXPECT_EQ(h.version, -2);
    EXPECT_EQ(h.reserved1, 0);
    EXPECT_EQ(h.reserved2, 0);
    tb::KillPicture(c.pic);
  }
}

// The windows layer's update calls, counted.
int gBegins = 0, gBlits = 0, gEnds = 0;
tb::Rect gBeginRect;
tb::Point gBeginOrigin;
std::uint32_t gOffscreenTicksNow = 0;

TEST_F(OffscreenTest, ThrottledUpdateCopiesAtMostEvery30Ticks) {
  gBegins = gBlits = gEnds = 0;
  OffscreenUpdateCalls calls;
  calls.begin = [](const tb::Rect& r, tb::Point o) -> std::int16_t {
    ++gBegins;
    gBeginRect = r;
    gBeginOrigin = o;
    return 0;
  };
  calls.blit = [] { ++gBlits; };
  calls.end = [] { ++gEnds; };
  SetOffscreenUpdateCalls(calls);
  TickSource old = SetTickSource([] { return gOffscreenTicksNow; });

  gOffscreenTicksNow = 1000;
  OffscreenRecord r;
  // SetOrigin takes h = 5 and v = 7, while a tb::Point holds v first, so the begin call must
  // receive {7, 5}.
  tb::SetOrigin(5, 7);
  EXPECT_EQ(BeginOffscreenUpdateOfView(&r, tb::Rect{0, 0, 50, 60}), 0);
  tb::SetOrigin(0, 0);
  EXPECT_EQ(gBegins, 1);
  EXPECT_EQ(gBeginRect, (tb::Rect{0, 0, 50, 60}));
  EXPECT_EQ(gBeginOrigin, (tb::Point{7, 5}));
  struct Step {
    std::uint32_t now;
    int blits;
  };
  // A blit needs more than 30 ticks since the last one, or since the begin at 1000. 1030 is
  // exactly 30 and is skipped, 1031 copies and restarts the count, so 1061 is again too early and
  // 1062 copies.
  for (const Step s :
       {Step{1010, 0}, Step{1030, 0}, Step{1031, 1}, Step{1040, 1}, Step{1061, 1}, Step{1062, 2}}) {
    gOffscreenTicksNow = s.now;
    BlitOffscreenUpdateThrottled(&r);
    EXPECT_EQ(gBlits, s.blits) << s.now;
  }
  EndOffscreenUpdateOfView(&r);
  EXPECT_EQ(gEnds, 1);
  SetTickSource(old);
  // Empty calls take the counters out again; otherwise the next test would not reach the path that
  // buffers in the record.
  SetOffscreenUpdateCalls({});
}

TEST_F(OffscreenTest, UpdateOfViewWithoutTheWindowsLayerBuffersInTheRecord) {
  TickSource old = SetTickSource([] { return gOffscreenTicksNow; });
  gOffscreenTicksNow = 500;
  tb::EraseRect(&canvas_->portRect);
  OffscreenRecord r;
  const tb::Rect area{10, 10, 50, 60};
  ASSERT_EQ(BeginOffscreenUpdateOfView(&r, area), 0);
  // Without installed calls, begin makes a world in the record and leaves it current, so the
  // drawing that follows goes there and not to the window.
  ASSERT_EQ(Current(), r.world);
  tb::RGBForeColor(&kRed);
  tb::PaintRect(&area);
  // Nothing reaches the window until 30 ticks have passed.
  gOffscreenTicksNow = 520;
  BlitOffscreenUpdateThrottled(&r);
  EXPECT_EQ(At(20, 20), kWhite);
  gOffscreenTicksNow = 531;
  BlitOffscreenUpdateThrottled(&r);
  EXPECT_EQ(At(20, 20), kRed);
  // A copy halfway has to leave the record's world current, or the rest of the drawing would go
  // straight to the window.
  EXPECT_EQ(Current(), r.world);

  const tb::Rect second{12, 12, 20, 20};
  tb::RGBForeColor(&kBlack);
  tb::PaintRect(&second);
  // No tick has passed since the last copy, yet the black square reaches the window: the end
  // copies whatever the throttle says, so the final drawing is not lost. It also makes the canvas
  // current again.
  EndOffscreenUpdateOfView(&r);
  EXPECT_EQ(Current(), canvas_);
  EXPECT_EQ(At(15, 15), kBlack);
  EXPECT_EQ(At(5, 5), kWhite);
  // After the end, a late blit finds no drawing going on and copies nothing.
  tb::EraseRect(&canvas_->portRect);
  // 69 ticks after the last copy the throttle would allow a blit, so only the finished update can
  // be what stops it.
  gOffscreenTicksNow = 600;
  BlitOffscreenUpdateThrottled(&r);
  EXPECT_EQ(At(15, 15), kWhite);
  DisposeOffscreen(&r);
  SetTickSource(old);
}

}  // namespace
