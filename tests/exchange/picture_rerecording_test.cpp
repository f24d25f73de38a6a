// Re-recording a picture for the clipboard: bitmaps come back in the asked
// transfer mode, filled shapes keep the playing port's colour pattern, and
// an empty picture is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "exchange/pict_document.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "threedmf_test_support.h"

namespace {

// Each test records a source picture, has ImportPictureForClipboard re-record it, and plays the
// result into an offscreen world that is the current port throughout the test. The outcome is
// judged by the colour of one played pixel or by the transfer mode that reaches NoteBits through
// gSeenBitsMode. That variable is shared, so a test resets it before each playback it measures.
constexpr std::int16_t kClipboardMode = 36;
const tb::Rect kFrame{0, 0, 60, 80};

// -1 matches neither expected mode, so a playback that draws no bitmap fails the comparison.
std::int16_t gSeenBitsMode = -1;
// Keeps the mode of the latest bitmap only, then passes the call on so the bitmap is still drawn.
void NoteBits(tb::BitsRef bits, const tb::Rect* s, const tb::Rect* d, std::int16_t mode,
              tb::RgnHandle mask) {
  gSeenBitsMode = mode;
  tb::StdBits(bits, s, d, mode, mask);
}

class PictureReRecording : public threedmf_test::ThreeDMFTest {
 protected:
  void SetUp() override {
    ThreeDMFTest::SetUp();
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &kFrame, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    // The saved port becomes current again first, so the current port is not a disposed world.
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    ThreeDMFTest::TearDown();
  }

  // A picture of a one-bit bitmap (a black 8 x 8 square at the top left),
  // then the shapes `draw` makes.
  template <class Draw>
  tb::PicHandle Picture(Draw draw) {
    std::vector<std::uint8_t> bits(8 * 2, 0);
    // Rows are two bytes, 16 pixels; setting the first byte blackens columns 0 to 7 and leaves 8
    // to 15 white.
    for (int row = 0; row < 8; ++row) bits[std::size_t(row * 2)] = 0xFF;
    const tb::BitMap map{bits.data(), 2, {0, 0, 8, 16}};
    tb::PicHandle p = tb::OpenPicture(&kFrame);
    const tb::Rect square{0, 0, 8, 8};
    tb::CopyBits(map, tb::GetPortBitMapForCopyBits(world_), &square, &square, tb::srcCopy,
                 tb::RgnHandle());
    // Runs while the picture is still open, so its shapes are recorded after the bitmap.
    draw();
    tb::ClosePicture();
    return p;
  }
  // The picture played into the white world; the colour at (v, h).
  tb::RGBColor Played(tb::PicHandle p, int v, int h, bool noteBits = false) {
    // Without this, red left by an earlier case could pass for the next one's fill.
    tb::EraseRect(&kFrame);
    tb::QDProcs procs;
    // Fills in the standard procedures, so that only bitmap drawing is diverted.
    tb::SetStdCProcs(&procs);
    procs.bitsProc = NoteBits;
    if (noteBits) world_->grafProcs = &procs;
    tb::DrawPicture(p, &kFrame);
    // procs is local, so the world must let go of it before returning.
    world_->grafProcs = nullptr;
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    return tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
  }

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

TEST_F(PictureReRecording, ABitmapComesBackInTheAskedMode) {
  tb::PicHandle source = Picture([] {});
  tb::PicHandle out;
  ASSERT_EQ(ImportPictureForClipboard(source, &out, kClipboardMode), 0);
  ASSERT_TRUE(out);
  gSeenBitsMode = -1;
  Played(out, 0, 0, true);
  EXPECT_EQ(gSeenBitsMode, kClipboardMode);
  // The input picture is not changed, and no playback stays registered.
  gSeenBitsMode = -1;
  Played(source, 0, 0, true);
  EXPECT_EQ(gSeenBitsMode, tb::srcCopy);
  EXPECT_EQ(gCurrentConverter, nullptr);
  tb::DisposeHandle(out);
  tb::DisposeHandle(source);
}

TEST_F(PictureReRecording, FilledShapesTakeThePlayingPortsColourPattern) {
  struct Case {
    const char* what;
    void (*fill)(const tb::Rect*, tb::PixPatHandle);
  };
  const Case cases[] = {
      {"rectangle", [](const tb::Rect* r, tb::PixPatHandle p) { tb::FillCRect(r, p); }},
      {"round rectangle",
       [](const tb::Rect* r, tb::PixPatHandle p) { tb::FillCRoundRect(r, 10, 10, p); }},
      {"oval", [](const tb::Rect* r, tb::PixPatHandle p) { tb::FillCOval(r, p); }},
      {"arc", [](const tb::Rect* r, tb::PixPatHandle p) { tb::FillCArc(r, 0, 270, p); }},
  };
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::PixPatHandle pattern = tb::NewPixPat();
  tb::MakeRGBPat(pattern, &red);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::PicHandle source = Picture([&] {
      // The probed pixel (40, 50) is the middle: (20 + 60) / 2 and (20 + 80) / 2. It lies just
      // below and right of the centre, inside the 270 degree arc too, whose gap is the upper left
      // quarter.
      const tb::Rect shape{20, 20, 60, 80};
      c.fill(&shape, pattern);
    });
    tb::PicHandle out;
    ASSERT_EQ(ImportPictureForClipboard(source, &out, kClipboardMode), 0);
    const tb::RGBColor inside = Played(out, 40, 50);
    EXPECT_EQ(inside.red, 0xFFFF);
    // The erased background is white, with full red as well; zero green and blue tell the fill
    // from it.
    EXPECT_EQ(inside.green, 0);
    EXPECT_EQ(inside.blue, 0);
    tb::DisposeHandle(out);
    tb::DisposeHandle(source);
  }
  tb::DisposePixPat(pattern);
}

TEST_F(PictureReRecording, AnEmptyPictureIsRefused) {
  tb::PicHandle out;
  EXPECT_EQ(ImportPictureForClipboard(tb::PicHandle(), &out, kClipboardMode), -1);
  EXPECT_FALSE(out);
}

}  // namespace
