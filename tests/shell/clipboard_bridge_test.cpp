// The clipboard bridge over the clipboard calls: text line ends both ways,
// the formats a put leaves, the size answers and
// the refusals of data that is missing, unbounded or too large.
#include "shell/clipboard_bridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/update_area.h"
#include "platform/failures/error_codes.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/win32/gdi.h"
#include "platform/win32/platform_layer.h"
#include "platform/windows/window_manager.h"
#include "shell/window_utilities.h"

namespace {

using namespace w32;

class ClipboardBridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetClipboard();
    tb::ScrapStuff fresh;
    record_ = fresh;
    SetClipboardScrapRecord(&record_);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
  }
  void TearDown() override {
    CloseClipboard();
    SetClipboardScrapRecord(nullptr);
    ResetClipboard();
  }

  std::int32_t Put(tb::ResType type, const std::string& bytes) {
    std::int32_t n = static_cast<std::int32_t>(bytes.size());
    return ClipboardCallback(kClipboardPut, 0, 0, tb::kNoHandle, type, bytes.data(), &n);
  }
  static std::string BlockOf(UINT format) {
    HGLOBAL b = GetClipboardData(format);
    if (!b) return "<none>";
    const char* p = static_cast<const char*>(GlobalLock(b));
    std::string s(p, GlobalSize(b));
    GlobalUnlock(b);
    return s;
  }
  static void SetBlock(UINT format, const std::string& bytes) {
    HGLOBAL b = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(b), bytes.data(), bytes.size());
    GlobalUnlock(b);
    ASSERT_TRUE(SetClipboardData(format, b));
  }
  // A get into a new handle: the result, the length cell and the bytes.
  struct Got {
    std::int32_t result, length;
    std::string bytes;
  };
  static Got Get(UINT format, tb::ResType type) {
    tb::Handle h = tb::NewHandle(0);
    Got g{};
    g.result = ClipboardCallback(kClipboardGet, format, 0, h, type, nullptr, &g.length);
    const auto b = tb::Bytes(h);
    g.bytes.assign(b.begin(), b.end());
    tb::DisposeHandle(h);
    return g;
  }

  tb::ScrapStuff record_;
};

TEST_F(ClipboardBridgeTest, TextGoesOutWithCrLfAndAZeroByte) {
  const struct {
    std::string scrap, block;
  } cases[] = {
      {"a\rb", std::string("a\r\nb\0", 5)},
      {"a\nb", std::string("a\nb\0", 4)},            // a lone LF is any character
      {"\x8E\r", std::string("\xC3\xA9\r\n\0", 5)},  // Mac Roman e-acute as UTF-8
      {"", std::string("\0", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scrap);
    EmptyClipboard();
    EXPECT_EQ(Put(tb::kScrapText, c.scrap), 1);
    EXPECT_EQ(BlockOf(CF_TEXT), c.block);
  }
  // One line of 20,000 characters goes out whole, with no break added.
  EmptyClipboard();
  const std::string line(20000, 'x');
  EXPECT_EQ(Put(tb::kScrapText, line), 1);
  EXPECT_EQ(BlockOf(CF_TEXT), line + std::string(1, '\0'));
}

TEST_F(ClipboardBridgeTest, TextComesInWithCrLineEnds) {
  const struct {
    std::string block, scrap;
  } cases[] = {
      {std::string("a\r\nb\r\n\0", 7), "a\rb\r"},
      {std::string("a\rb\0", 4), "a\rb"},  // a CR alone stays
      {std::string("a\nb\0", 4), "a\nb"},  // so does a lone LF
      {std::string("\xC3\xA9t\xC3\xA9\0", 6), "\x8Et\x8E"},
      {"no zero byte", "no zero byte"},  // bounded by the block
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scrap);
    EmptyClipboard();
    SetBlock(CF_TEXT, c.block);
    const Got g = Get(CF_TEXT, tb::kScrapText);
    EXPECT_EQ(g.result, 1);
    EXPECT_EQ(g.bytes, c.scrap);
    EXPECT_EQ(g.length, std::int32_t(c.scrap.size()));
    // Asked as another type the data is still given, but the answer is 0.
    EXPECT_EQ(Get(CF_TEXT, tb::kScrapPicture).result, 0);
  }
}

TEST_F(ClipboardBridgeTest, ElementsTravelByteForByte) {
  const std::string block("\x32\x2E\x35\x57\0\x01", 6);
  EXPECT_EQ(Put(tb::MakeResType("ObDr"), block), 1);
  EXPECT_EQ(BlockOf(NativeElementsFormat()), block);
  const Got g = Get(NativeElementsFormat(), tb::MakeResType("ObDr"));
  EXPECT_EQ(g.result, 1);
  EXPECT_EQ(g.bytes, block);
  // Only the length, without a handle.
  std::int32_t n = 0;
  EXPECT_EQ(ClipboardCallback(kClipboardGet, NativeElementsFormat(), 0, tb::kNoHandle,
                              tb::MakeResType("ObDr"), nullptr, &n),
            1);
  EXPECT_EQ(n, 6);
}

TEST_F(ClipboardBridgeTest, MissingDataAndOtherTypesAnswerTheMissingTypeCode) {
  const struct {
    const char* name;
    UINT format;
  } cases[] = {
      {"no text", CF_TEXT},
      {"no elements", NativeElementsFormat()},
      {"no picture", MacPictFormat()},
      {"a format the bridge does not read", CF_METAFILEPICT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Got g = Get(c.format, tb::kScrapText);
    EXPECT_EQ(g.result, 0);
    EXPECT_EQ(g.length, tb::kNoTypeErr);
    EXPECT_TRUE(g.bytes.empty());
  }
  EXPECT_EQ(Put(tb::MakeResType("styl"), "x"), 0);
}

TEST_F(ClipboardBridgeTest, SizeAnswersArePostedIntoTheScrapRecord) {
  SetBlock(CF_TEXT, std::string("abc\0", 4));
  EXPECT_EQ(ClipboardCallback(kClipboardSize, CF_TEXT, 0, tb::kNoHandle, 0, nullptr, nullptr), 1);
  EXPECT_EQ(record_.scrapSize, 4);
  EXPECT_EQ(record_.scrapState, 1);
  EXPECT_EQ(record_.scrapCount, 1);

  std::string dib(48, '\0');
  dib[0] = 40;  // header size
  dib[20] = 8;  // image size
  SetBlock(CF_DIB, dib);
  EXPECT_EQ(ClipboardCallback(kClipboardSize, CF_DIB, 0, tb::kNoHandle, 0, nullptr, nullptr), 1);
  EXPECT_EQ(record_.scrapSize, 40 + 8 + 10);
  EXPECT_EQ(record_.scrapCount, 2);

  // A listed format without data posts nothing; another format answers 0.
  EXPECT_EQ(
      ClipboardCallback(kClipboardSize, CF_OEMTEXT + 100, 0, tb::kNoHandle, 0, nullptr, nullptr),
      0);
  EmptyClipboard();
  EXPECT_EQ(ClipboardCallback(kClipboardSize, CF_TEXT, 0, tb::kNoHandle, 0, nullptr, nullptr), 1);
  EXPECT_EQ(record_.scrapCount, 2);
  EXPECT_EQ(BitmapScrapSizeEstimate(10, 5), 210);
}

TEST_F(ClipboardBridgeTest, SessionsSetTheSessionOption) {
  EXPECT_EQ(ClipboardCallback(kClipboardBegin, 0, 0, tb::kNoHandle, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetPlatformOption(6), 0);
  EXPECT_EQ(ClipboardCallback(kClipboardEnd, 0, 0, tb::kNoHandle, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetPlatformOption(6), 64);
  EXPECT_EQ(ClipboardCallback(9, 0, 0, tb::kNoHandle, 0, nullptr, nullptr), 0);
}

// A picture goes out as itself ("Mac-PICT") and as a device-independent
// bitmap of its size that other programs read.
TEST_F(ClipboardBridgeTest, PictureGoesOutAsItselfAndAsABitmap) {
  host::Install(std::make_unique<host::HeadlessHost>(320, 240));
  tb::InitWindows();
  const tb::Rect frame{0, 0, 5, 10};
  tb::PicHandle pic = tb::OpenPicture(&frame);
  tb::PaintRect(&frame);
  tb::ClosePicture();
  const auto bytes = tb::Bytes(pic);
  const std::string picture(bytes.begin(), bytes.end());
  EXPECT_EQ(Put(tb::kScrapPicture, picture), 1);
  EXPECT_EQ(BlockOf(MacPictFormat()), picture);
  const std::string dib = BlockOf(CF_DIB);
  ASSERT_GE(dib.size(), 40u);
  std::int32_t width = 0, height = 0;
  std::memcpy(&width, dib.data() + 4, 4);
  std::memcpy(&height, dib.data() + 8, 4);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 5);
  tb::KillPicture(pic);
  tb::ShutDownWindows();
  host::Uninstall();
}

// A clipboard drawing that paints a rectangle over the lists' bounds (10
// pixels to the metre) and notes the metafile option while it draws.
class PaintingClipboard : public ClipboardDrawingSource {
 public:
  tb::Rect StoredPictureRect() const override { return tb::Rect{0, 0, 0, 0}; }
  bool HoldsElementLists() const override { return true; }
  void AddListBoundsToRunningBounds() override { AddToRunningBounds(RealRect{2, 3, 6, 11}); }
  double PixelsToWorld(double pixels) const override { return pixels / 10; }
  void SetWorldClip(const RealRect&) override {}
  tb::Rect WorldToScreenRect(const RealRect& r) const override {
    auto px = [](double v) { return static_cast<std::int16_t>(v * 10); };
    return tb::Rect{px(r.minFirst), px(r.minSecond), px(r.maxFirst), px(r.maxSecond)};
  }
  bool ViewExists() const override { return true; }
  void Draw2DList() override {
    optionWhileDrawing = GetPlatformOption(23);
    const tb::Rect box{25, 35, 55, 105};
    tb::PaintRect(&box);
  }
  void Draw3DList() override {}
  std::int32_t optionWhileDrawing = -1;
};

// A picture goes out in three forms: itself, the clipboard drawn into a
// memory metafile (its extent in hundredths of a millimetre), and a
// bitmap. The metafile goes with its block.
TEST_F(ClipboardBridgeTest, PictureLeavesThreeFormatsTheMetafileDrawnFromTheClipboard) {
  host::Install(std::make_unique<host::HeadlessHost>(320, 240));
  tb::InitWindows();
  PaintingClipboard drawing;
  const tb::Rect frame{0, 0, 5, 10};
  tb::PicHandle pic = tb::OpenPicture(&frame);
  tb::PaintRect(&frame);
  tb::ClosePicture();
  const auto bytes = tb::Bytes(pic);
  const std::string picture(bytes.begin(), bytes.end());
  SetPlatformOption(23, 7);
  const int metafilesBefore = LiveMetaFileCount();
  struct Case {
    const char* what;
    ClipboardDrawingSource* source;
    LONG xExt, yExt;
    bool drawn;
  };
  const Case cases[] = {
      // The lists' 40 x 80 pixels: 40 * 2540 / 72 and 80 * 2540 / 72.
      {"a clipboard drawing", &drawing, 2822, 1411, true},
      {"no clipboard drawing", nullptr, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetClipboardDrawingSource(c.source);
    EmptyClipboard();
    drawing.optionWhileDrawing = -1;
    EXPECT_EQ(Put(tb::kScrapPicture, picture), 1);
    EXPECT_EQ(BlockOf(MacPictFormat()), picture);
    EXPECT_NE(BlockOf(CF_DIB), "<none>");
    const std::string block = BlockOf(CF_METAFILEPICT);
    ASSERT_EQ(block.size(), 16u);
    METAFILEPICT mfp{};
    std::memcpy(&mfp, block.data(), sizeof mfp);
    EXPECT_EQ(mfp.mm, MM_ANISOTROPIC);
    EXPECT_EQ(mfp.xExt, c.xExt);
    EXPECT_EQ(mfp.yExt, c.yExt);
    EXPECT_EQ(LiveMetaFileCount(), metafilesBefore + 1);
    EXPECT_EQ(GetPlatformOption(23), 7);  // restored after the drawing
    const tb::PicHandle recorded = MetaFilePicture(MetaFileOfValue(mfp.hMF));
    if (!c.drawn) {
      EXPECT_FALSE(recorded);
      continue;
    }
    EXPECT_EQ(drawing.optionWhileDrawing, 1);
    ASSERT_TRUE(recorded);
    const tb::Rect mfFrame = tb::GetPictureFrame(recorded);
    EXPECT_EQ(mfFrame, (tb::Rect{20, 30, 60, 110}));
    // Played back, the recording paints what the drawing painted, inside
    // the lists' rectangle only.
    tb::GWorldPtr world = nullptr;
    ASSERT_EQ(tb::NewGWorld(&world, 32, &mfFrame, tb::kNoHandle, nullptr, 0), 0);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world, nullptr);
    tb::EraseRect(&mfFrame);
    tb::DrawPicture(recorded, &mfFrame);
    tb::RGBColor inside{}, outside{};
    tb::GetCPixel(40, 30, &inside);   // (h 40, v 30): painted
    tb::GetCPixel(32, 22, &outside);  // above and left of the painted box
    tb::SetGWorld(port, device);
    tb::DisposeGWorld(world);
    EXPECT_EQ(inside.red, 0);
    EXPECT_EQ(outside.red, 65535);
  }
  // Letting go of the block deletes its metafile.
  EmptyClipboard();
  EXPECT_EQ(LiveMetaFileCount(), metafilesBefore);
  SetClipboardDrawingSource(nullptr);
  tb::KillPicture(pic);
  tb::ShutDownWindows();
  host::Uninstall();
}

}  // namespace
