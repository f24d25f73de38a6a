// The clipboard shared with other programs through the host's typed
// clipboard: the targets the program's formats go out under, what other
// programs' targets come in as, and data from outside that is refused.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/images/image_reader.h"
#include "platform/scrap/clipboard.h"
#include "platform/scrap/clipboard_images.h"

namespace w32 {
namespace {

using Bytes = std::vector<std::uint8_t>;

HGLOBAL GlobalWithBytes(const Bytes& bytes) {
  HGLOBAL h = GlobalAlloc(GHND, bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// Copies the full block, so comparing the result also checks its length, terminator included.
Bytes BytesOfGlobal(HGLOBAL h) {
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(h));
  Bytes b(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return b;
}

// A packed 32-bit bitmap, bottom-up, pixel (x, y) of colour (r, g, b).
Bytes Dib(std::int32_t width, std::int32_t height,
          const std::function<std::array<std::uint8_t, 3>(int, int)>& colour) {
  // A 40-byte header with the pixels straight after it and no colour table. At four bytes a pixel
  // the rows need no padding: 5 by 3 gives 40 + 60 = 100 bytes. The zero fill also supplies the
  // header fields not set below and the fourth byte of each pixel.
  Bytes d(40 + std::size_t(width) * height * 4, 0);
  const std::uint32_t header = 40;
  const std::uint16_t planes = 1, bits = 32;
  std::memcpy(d.data(), &header, 4);
  std::memcpy(d.data() + 4, &width, 4);
  // A positive height marks the rows as stored bottom-up, which the pixel loop has to match.
  std::memcpy(d.data() + 8, &height, 4);
  std::memcpy(d.data() + 12, &planes, 2);
  std::memcpy(d.data() + 14, &bits, 2);
  const std::uint32_t imageSize = std::uint32_t(d.size() - 40);
  std::memcpy(d.data() + 20, &imageSize, 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto c = colour(x, y);
      // Row 0 is the top of the picture and is stored last. In a 5 by 3 bitmap, pixel (0, 0) lands
      // at 40 + 2 * 5 * 4 = 80.
      std::uint8_t* p = d.data() + 40 + (std::size_t(height - 1 - y) * width + x) * 4;
      // Bitmaps store blue first, while the colour function answers red, green, blue.
      p[0] = c[2];
      p[1] = c[1];
      p[2] = c[0];
    }
  return d;
}

// Red follows x and green follows y, so swapped axes, flipped rows or exchanged channels change
// the result. Pixel (1, 2), for example, is 20, 80, 255. The small sizes used here keep the
// products within a byte.
std::array<std::uint8_t, 3> Stripes(int x, int y) {
  return {std::uint8_t(x * 20), std::uint8_t(y * 40), std::uint8_t((x + y) % 2 ? 255 : 0)};
}

// A host whose other program offers a target larger than any reader takes.
class OversizedOfferHost : public host::HeadlessHost {
 public:
  OversizedOfferHost() : HeadlessHost(64, 64) {}
  // Acts as if the PNG were one byte over the maximum without allocating it: a limit at or below
  // the maximum gets false and an empty result. Other targets are answered by the base class.
  bool ReadClipboardItem(std::string_view target, std::size_t limit, Bytes& out) override {
    if (target == kPngTarget && kMaxForeignClipboardBytes + 1 > limit) {
      out.clear();
      return false;
    }
    return HeadlessHost::ReadClipboardItem(target, limit, out);
  }
};

class SystemClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { Use(std::make_unique<host::HeadlessHost>(64, 64)); }
  void TearDown() override {
    ResetClipboard();
    host::Uninstall();
  }
  // A test may call this again after SetUp to swap the host. host_ is set anew each time so that
  // it does not point at the earlier one, and the clipboard is reset against the new host.
  void Use(std::unique_ptr<host::HeadlessHost> h) {
    host_ = &static_cast<host::HeadlessHost&>(host::Install(std::move(h)));
    ResetClipboard();
  }
  Bytes Item(std::string_view target) {
    Bytes out;
    // The large limit keeps size out of the matter, and the result flag is dropped because the
    // tests compare the bytes.
    host_->ReadClipboardItem(target, 1u << 30, out);
    return out;
  }
  host::HeadlessHost* host_ = nullptr;
  HWND frame_ = reinterpret_cast<HWND>(0x1000);
};

TEST_F(SystemClipboardTest, TheProgramsFormatsGoOutUnderTheTargetsOtherProgramsRead) {
  const Bytes elements = {0x32, 0x2E, 0x35, 0x57, 1, 2, 3};
  const Bytes dib = Dib(5, 3, Stripes);
  // A picture in memory order: its size word and frame are host order.
  Bytes pict = {0x20, 0, 0, 0, 0, 0, 3, 0, 5, 0, 0x00, 0x11, 0x02, 0xFF};
  ASSERT_TRUE(OpenClipboard(frame_));
  EmptyClipboard();
  SetClipboardData(RegisterClipboardFormatA("ObDr"), GlobalWithBytes(elements));
  SetClipboardData(CF_DIB, GlobalWithBytes(dib));
  SetClipboardData(RegisterClipboardFormatA("Mac-PICT"), GlobalWithBytes(pict));
  const std::string text = "caf\xC3\xA9\r\nend";  // UTF-8, CR LF
  SetClipboardData(CF_TEXT, GlobalWithBytes(Bytes(text.begin(), text.end() + 1)));
  CloseClipboard();

  // The targets come in the order in which the formats were set, with the text going out under two
  // names.
  EXPECT_EQ(host_->ClipboardTargets(),
            (std::vector<std::string>{"application/x-orbidraft-obdr", "image/png", "image/x-pict",
                                      "UTF8_STRING", "text/plain;charset=utf-8"}));
  EXPECT_EQ(Item(kElementsTarget), elements);
  const Bytes png = Item(kPngTarget);
  // The PNG is decoded and compared by pixel, so the test does not depend on how the encoder
  // compresses.
  const img::DecodedImage image = img::DecodeImage(png.data(), png.size());
  ASSERT_EQ(image.width, 5);
  ASSERT_EQ(image.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const auto c = Stripes(x, y);
      EXPECT_EQ(0, std::memcmp(image.Pixel(x, y), c.data(), 3)) << x << "," << y;
    }
  const Bytes file = Item(kPictTarget);
  // A PICT file starts with 512 zero bytes that the picture in memory lacks, giving 512 + 14 bytes
  // here.
  ASSERT_EQ(file.size(), 512 + pict.size());
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 512), Bytes(512, 0));
  // The size and the four frame words, ten bytes in all, are swapped to big-endian. The last four
  // bytes are picture data and stay as they were.
  const Bytes fileOrder = {0, 0x20, 0, 0, 0, 0, 0, 3, 0, 5, 0x00, 0x11, 0x02, 0xFF};
  EXPECT_EQ(Bytes(file.begin() + 512, file.end()), fileOrder);
  EXPECT_EQ(host_->ClipboardText(), "caf\xC3\xA9\nend");
}

TEST_F(SystemClipboardTest, AnotherProgramsTargetsComeInInOrderOfPreference) {
  const Bytes dib = Dib(4, 2, Stripes);
  const Bytes png = PackedDibToPng(dib.data(), dib.size());
  ASSERT_FALSE(png.empty());
  // A 14-byte file header whose last field puts the pixels at 54, which is 14 + 40. The file size
  // field is left at 0, and the reader must accept that.
  Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  bmp.insert(bmp.end(), dib.begin(), dib.end());
  const struct {
    const char* name;
    std::vector<host::ClipboardItem> offer;
    // Which of the program's formats must be present after the offer has been taken in.
    bool elements, bitmap, text;
  } cases[] = {
      {"elements, picture and text",
       {{"application/x-orbidraft-obdr", {1, 2, 3}},
        {"image/png", png},
        {"UTF8_STRING", {'h', 'i'}}},
       true,
       true,
       true},
      {"a PNG alone", {{"image/png", png}}, false, true, false},
      {"a BMP alone", {{"image/bmp", bmp}}, false, true, false},
      {"plain text alone", {{"text/plain;charset=utf-8", {'h', 'i'}}}, false, false, true},
      {"a damaged PNG", {{"image/png", {0x89, 'P', 'N', 'G', 1, 2}}}, false, false, false},
      {"a BMP whose pixels run past its end",
       {{"image/bmp", Bytes(bmp.begin(), bmp.end() - 9)}},
       false,
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty clipboard, so nothing from the previous offer can satisfy it.
    ResetClipboard();
    // The program's own text is there first; the other program replaces it.
    ASSERT_TRUE(OpenClipboard(frame_));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, GlobalWithBytes({'o', 'l', 'd', 0}));
    CloseClipboard();
    host_->SetClipboardItems(c.offer);
    ASSERT_TRUE(OpenClipboard(frame_));
    // This holds for the damaged offers too: the old text is gone even when nothing usable
    // replaces it.
    EXPECT_EQ(GetClipboardOwner(), nullptr) << "another program owns it now";
    EXPECT_EQ(GetClipboardData(RegisterClipboardFormatA("ObDr")) != nullptr, c.elements);
    HGLOBAL bitmap = GetClipboardData(CF_DIB);
    EXPECT_EQ(bitmap != nullptr, c.bitmap);
    if (bitmap) {
      // PNG and BMP must both arrive as the same packed bitmap, equal byte for byte with its
      // header and row order.
      EXPECT_EQ(BytesOfGlobal(bitmap), dib);
    }
    HGLOBAL text = GetClipboardData(CF_TEXT);
    EXPECT_EQ(text != nullptr, c.text);
    if (text) {
      EXPECT_EQ(BytesOfGlobal(text), (Bytes{'h', 'i', 0}));
    }
    // Damaged data is dropped without an error code, unlike the oversized offer in the next test.
    EXPECT_EQ(LastClipboardImportError(), 0);
    CloseClipboard();
  }
}

TEST_F(SystemClipboardTest, AnOversizedOfferIsRefusedAndTheContentsStay) {
  Use(std::make_unique<OversizedOfferHost>());
  ASSERT_TRUE(OpenClipboard(frame_));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, GlobalWithBytes({'o', 'l', 'd', 0}));
  CloseClipboard();
  // Taken after closing, so the program's own change is already counted and a later difference
  // could come just from the import.
  const DWORD sequence = GetClipboardSequenceNumber();
  // The text beside the PNG is small and valid, yet it must not come in either: one oversized
  // target refuses the whole offer, and contents, sequence number and owner stay as they were.
  host_->SetClipboardItems({{"image/png", {1, 2, 3}}, {"UTF8_STRING", {'n', 'e', 'w'}}});
  ASSERT_TRUE(OpenClipboard(frame_));
  EXPECT_EQ(LastClipboardImportError(), -108);
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
  ASSERT_NE(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(BytesOfGlobal(GetClipboardData(CF_TEXT)), (Bytes{'o', 'l', 'd', 0}));
  EXPECT_EQ(GetClipboardOwner(), frame_);
  CloseClipboard();
}

}  // namespace
}  // namespace w32
