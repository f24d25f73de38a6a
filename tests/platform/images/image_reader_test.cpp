// The image reader against ImageMagick's own dump of each fixture, its
// failures, and the picture it makes.
#include "platform/images/image_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/images/image_picture.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"

namespace img {
namespace {

std::string Fixture(const std::string& name) {
  return std::string(ORB_TEST_FIXTURES) + "/images/" + name;
}

// Reads the raw bytes; istreambuf_iterator does not skip whitespace as formatted input would. A
// file that cannot be opened gives an empty vector, which callers have to check.
std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ImageMagick's "txt:" dump, composited on white the way the reader does:
// a header "# ImageMagick pixel enumeration: W,H,MAX,space" then one line
// "x,y: (r,g,b[,a]) ..." per pixel.
DecodedImage ReadDump(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  DecodedImage out;
  int max = 0;
  char space[16] = {};
  // The limit of 15 characters leaves room for the terminating zero in space[16].
  EXPECT_EQ(std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d,%d,%15s", &out.width,
                        &out.height, &max, space),
            4);
  const bool alpha = std::string(space) == "srgba";
  out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
  while (std::getline(in, line)) {
    // Alpha starts at max, so a line with only three components counts as opaque. Such a line
    // fills 5 values, x and y included, and one with alpha fills 6.
    int x, y, v[4] = {0, 0, 0, max};
    const int n =
        std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d,%d)", &x, &y, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(n, alpha ? 6 : 5) << line;
    // Scales 0..max to 0..255, with max / 2 added to round to nearest. With max 65535, 32768
    // becomes (8355840 + 32767) / 65535 = 128; with max 255 a value stays as it is.
    auto to8 = [&](int c) { return static_cast<std::uint32_t>((c * 255 + max / 2) / max); };
    // Pixel hands out a const pointer, but out itself is not const, so writing through it is
    // allowed. The buffer has to be sized first, as done above.
    auto* p = const_cast<std::uint8_t*>(out.Pixel(x, y));
    for (int c = 0; c < 3; ++c) p[c] = OverWhite(to8(v[c]), to8(v[3]));
  }
  return out;
}

struct FixtureCase {
  const char* file;
  ImageFormat format;
  int tolerance;  // JPEG decoders may round the colour conversion differently
};

class DecodeFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DecodeFixture, MatchesImageMagicksPixels) {
  const FixtureCase& c = GetParam();
  const std::vector<std::uint8_t> bytes = Bytes(Fixture(c.file));
  // Separates a fixture that is absent or unreadable from a decoding error.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(SniffImageFormat(bytes.data(), bytes.size()), c.format);
  const DecodedImage got = ReadImageFile(Fixture(c.file));
  // The reference dump sits beside the image with .txt added to its full name, as in
  // alpha.png.txt.
  const DecodedImage want = ReadDump(Fixture(std::string(c.file) + ".txt"));
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  // The loop below indexes both buffers with the same i, so their sizes must agree before it
  // starts.
  ASSERT_EQ(got.rgb.size(), want.rgb.size());
  // The failure message turns i back into a position: in a picture 7 wide, i = 62 is pixel 20,
  // that is x = 6, y = 2, component 2.
  for (std::size_t i = 0; i < got.rgb.size(); ++i)
    ASSERT_LE(std::abs(got.rgb[i] - want.rgb[i]), c.tolerance)
        << "pixel " << (i / 3) % got.width << "," << (i / 3) / got.width << " component " << i % 3;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeFixture,
                         ::testing::Values(FixtureCase{"alpha.png", ImageFormat::kPng, 0},
                                           FixtureCase{"photo.jpg", ImageFormat::kJpeg, 2},
                                           FixtureCase{"tiles.tif", ImageFormat::kTiff, 0},
                                           FixtureCase{"small.gif", ImageFormat::kGif, 0}));

TEST(ImageReader, TransparentPixelsComeOutWhite) {
  // The GIF's transparent index and the PNG's alpha 0 column.
  const DecodedImage gif = ReadImageFile(Fixture("small.gif"));
  // The sum can reach 765 only if all three components are 255.
  EXPECT_EQ(gif.Pixel(0, 0)[0] + gif.Pixel(0, 0)[1] + gif.Pixel(0, 0)[2], 3 * 255);
  // A coloured pixel shows that the reader did not simply turn the whole picture white.
  EXPECT_EQ(gif.Pixel(1, 1)[0], 255);
  EXPECT_EQ(gif.Pixel(1, 1)[1], 0);
  const DecodedImage png = ReadImageFile(Fixture("alpha.png"));
  for (int y = 0; y < png.height; ++y)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(png.Pixel(6, y)[c], 255) << y;
}

// One damaged input with the failure code it must raise; the name only labels the trace.
struct BadCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::int16_t code;
};

// Cuts a fixture to at most n bytes. The min keeps resize from padding a shorter file with zeros,
// which would be a different kind of damage.
std::vector<std::uint8_t> Prefix(const char* file, std::size_t n) {
  std::vector<std::uint8_t> b = Bytes(Fixture(file));
  b.resize(std::min(n, b.size()));
  return b;
}

// The cuts fall at different stages of decoding: 20 bytes of a PNG end inside its header chunk,
// and 13 bytes of a GIF are just its signature and screen descriptor. Damaged data gives
// kParamErr, while an image whose declared width is too large gives kMemFullErr.
TEST(ImageReader, DamagedAndUnknownDataRaiseAClearFailure) {
  const BadCase cases[] = {
      {"empty", {}, tb::kParamErr},
      {"text", {'h', 'e', 'l', 'l', 'o'}, tb::kParamErr},
      {"png cut in its header", Prefix("alpha.png", 20), tb::kParamErr},
      {"png cut in its pixels", Prefix("alpha.png", 80), tb::kParamErr},
      {"jpeg cut in its header", Prefix("photo.jpg", 30), tb::kParamErr},
      {"tiff header only", Prefix("tiles.tif", 8), tb::kParamErr},
      {"gif header only", Prefix("small.gif", 13), tb::kParamErr},
      {"png too wide", Bytes(Fixture("wide.png")), tb::kMemFullErr},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeImage(c.bytes.data(), c.bytes.size());
      ADD_FAILURE() << "decoded";
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), c.code);
      // The code alone does not say what was wrong, so each failure must carry a text too.
      EXPECT_FALSE(e.detail().empty());
    }
  }
}

TEST(ImageReader, MissingFileIsNamedInTheFailure) {
  const std::string path = Fixture("no-such-image.png");
  try {
    ReadImageFile(path);
    FAIL() << "read";
  } catch (const tb::FailureError& e) {
    EXPECT_EQ(e.code(), tb::kFnfErr);
    EXPECT_EQ(e.file(), path);
  }
}

TEST(ImagePicture, PictureFramesTheImageAndDrawsItsPixels) {
  const DecodedImage image = ReadImageFile(Fixture("tiles.tif"));
  tb::PicHandle pic = ImageToPicture(image);
  ASSERT_NE(pic, tb::kNoHandle);
  const tb::Rect frame = tb::GetPictureFrame(pic);
  // Rect lists top, left, bottom, right, so this is an image 6 wide and 4 high.
  EXPECT_EQ(frame, (tb::Rect{0, 0, 4, 6}));
  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 32, &frame, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  // The current port and device are saved because SetGWorld replaces them; they are put back after
  // drawing, before the offscreen world is disposed.
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  // Drawing into the picture's own frame means no scaling, so pixels can be compared one to one.
  tb::DrawPicture(pic, &frame);
  tb::SetGWorld(port, device);
  const tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  const auto* base = reinterpret_cast<const std::uint8_t*>(tb::GetPixBaseAddr(pm));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Rows are stepped by the pixmap's row bytes, which may be more than width * 4.
      const std::uint8_t* px = base + y * tb::GetPixRowBytes(pm) + x * 4;
      const std::uint8_t* want = image.Pixel(x, y);
      // In memory a stored pixel runs blue, green, red, while the decoded image runs red, green,
      // blue, hence the crossed indexes.
      EXPECT_EQ(px[2], want[0]);
      EXPECT_EQ(px[1], want[1]);
      EXPECT_EQ(px[0], want[2]);
    }
  // The base pointer leads into the world's pixels, so the world is released only after the
  // comparison.
  tb::DisposeGWorld(world);
  tb::KillPicture(pic);
}

TEST(ImagePicture, PixMapHoldsTheImageAsStoredPixels) {
  const DecodedImage image = ReadImageFile(Fixture("alpha.png"));
  tb::PixMapHandle pm = ImageToPixMap(image);
  EXPECT_EQ(tb::GetPixDepth(pm), 32);
  EXPECT_EQ(tb::GetPixBounds(pm), (tb::Rect{0, 0, 5, 7}));
  const auto* base = reinterpret_cast<const std::uint8_t*>(tb::GetPixBaseAddr(pm));
  // The address of x = 3, y = 2: two whole rows, then 3 * 4 = 12 bytes.
  const std::uint8_t* px = base + 2 * tb::GetPixRowBytes(pm) + 3 * 4;
  EXPECT_EQ(px[2], image.Pixel(3, 2)[0]);
  EXPECT_EQ(px[0], image.Pixel(3, 2)[2]);
  tb::DisposePixMapAndPixels(pm);
}

}  // namespace
}  // namespace img
