// Drawing pictures with a transfer mode, picture button faces, clipboard
// bitmaps of pictures, picture files and the media checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "core/picture_helpers.h"
#include "platform/files/file_ops.h"
#include "platform/files/file_spec.h"
#include "platform/framework/application.h"
#include "platform/framework/failure_handling.h"
#include "platform/media/media_library.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/packed_dib.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "tests/common/rgb_colours.h"

namespace {

// The canvas colour that a drawing has to leave alone. It differs from the black, white, blue and
// red used by the drawing tests, so an untouched pixel can be told from a painted one.
constexpr tb::RGBColor kLightGrey{0xC0C0, 0xC0C0, 0xC0C0};

// A 32-bit canvas, current while the fixture lives, filled grey.
class PictureDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::Rect r{0, 0, 80, 120};
    ASSERT_EQ(tb::NewGWorld(&canvas_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    // The port is saved before the switch, because after SetGWorld the previous one can no longer
    // be asked for.
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(canvas_, nullptr);
    tb::RGBForeColor(&kLightGrey);
    tb::PaintRect(&r);
    // Black has to come back after the grey fill: ModeOneDrawsOnlyTheDarkPartsInTheForeground
    // expects the port's foreground to be black once it has drawn.
    tb::RGBForeColor(&kBlack);
  }
  void TearDown() override {
    // The old port becomes current before the canvas goes, so that the current port does not point
    // at a disposed world.
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(canvas_);
    // The shared offscreen image is a global that outlives the fixture. It is disposed and set up
    // afresh so that what one test left in it does not reach the next test of the same process.
    DisposeOffscreen(&gSharedOffscreen);
    InitOffscreen(&gSharedOffscreen);
  }
  // Reads the raw pixel value and converts it through the pixel map, so that tests compare colours
  // and not pixel encodings. The horizontal coordinate comes first, the reverse of tb::Rect's top,
  // left order: At(30, 25) is a point inside Rect{20, 10, 60, 50}.
  tb::RGBColor At(int h, int v) const {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(canvas_);
    const tb::PixMap& map = *tb::DerefAs<tb::PixMap>(pm);
    return tb::PixelValue2Color(map, tb::ReadPixelValue(map, tb::GetPixBaseAddr(pm), h, v));
  }
  // The PNG is there to be looked at; the tests check that it could be written and do not read it
  // back.
  void Save(const std::string& name) const {
    EXPECT_EQ(
        tb::WritePixMapPNG(tb::GetGWorldPixMap(canvas_), std::string(ORB_BUILD_DIR) + "/" + name),
        0);
  }

  // Owned by the fixture: made in SetUp and disposed in TearDown.
  tb::GWorldPtr canvas_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

// A 20 × 20 picture: a black bar across its top half on white, framed at
// (100, 100) so that the drawing has to move it.
tb::PicHandle BarPicture(std::int16_t size = 20) {
  // The size serves for both sides, and the bar takes size / 2 rows: with 20, rows 100 to 109 are
  // black and rows 110 to 119 stay white.
  const tb::Rect frame{100, 100, std::int16_t(100 + size), std::int16_t(100 + size)};
  // Drawing calls from here to ClosePicture are recorded into the picture. The handle goes to the
  // caller, who has to release it with KillPicture.
  tb::PicHandle pic = tb::OpenPicture(&frame);
  // The erase records the white half as part of the picture. Without it srcCopy would have no
  // light pixels to turn into the back colour.
  tb::EraseRect(&frame);
  const tb::Rect bar{100, 100, std::int16_t(100 + size / 2), std::int16_t(100 + size)};
  tb::RGBForeColor(&kBlack);
  tb::PaintRect(&bar);
  tb::ClosePicture();
  return pic;
}

TEST_F(PictureDrawing, ModeOneDrawsOnlyTheDarkPartsInTheForeground) {
  tb::PicHandle pic = BarPicture();
  // Mode 1 at the left, mode 0 at the right, both scaled to 40 × 40.
  DrawPictureWithMode(pic, tb::Rect{20, 10, 60, 50}, kBlue, kRed, tb::srcOr);
  // Both calls are given red as the back colour, but it may appear under srcCopy alone; under
  // srcOr the white half has to let the canvas through.
  DrawPictureWithMode(pic, tb::Rect{20, 70, 60, 110}, kBlue, kRed, tb::srcCopy);
  Save("picture_with_mode.png");
  struct Probe {
    int h, v;
    tb::RGBColor colour;
  };
  // Doubling the picture puts the bar in rows 20 to 39 and the white half in rows 40 to 59, so v =
  // 25 probes the bar and v = 50 the white. The point (5, 5) lies outside both rectangles and
  // shows that nothing spilled over.
  for (const Probe p : {Probe{30, 25, kBlue}, Probe{30, 50, kLightGrey},  // mode 1: bar, then canvas
                        Probe{90, 25, kBlue}, Probe{90, 50, kRed},   // mode 0: bar, white → back
                        Probe{5, 5, kLightGrey}}) {
    EXPECT_EQ(At(p.h, p.v), p.colour) << p.h << "," << p.v;
  }
  // The port's colours are as they were.
  EXPECT_EQ(canvas_->rgbFgColor, kBlack);
  EXPECT_EQ(canvas_->rgbBkColor, kWhite);
  tb::KillPicture(pic);
}

TEST_F(PictureDrawing, PictureLargerThanTheSharedImageIsNotCut) {
  // 300 pixels: more than the shared image's 260.
  tb::PicHandle pic = BarPicture(300);
  // The 300 × 300 picture is squeezed into 120 × 80, so the bar covers rows 0 to 39 over the full
  // width. Canvas column 119 comes from about picture column 119 × 300 / 120 = 297, which a
  // picture cut at 260 would not have.
  DrawPictureWithMode(pic, tb::Rect{0, 0, 80, 120}, kBlue, kWhite, tb::srcOr);
  EXPECT_EQ(At(119, 30), kBlue);  // the right end of the bar is there
  EXPECT_EQ(At(119, 50), kLightGrey);
  tb::KillPicture(pic);
}

// The application's resources, with their pictures.
class PictureButtons : public PictureDrawing {
 protected:
  void SetUp() override {
    PictureDrawing::SetUp();
    // Installed before the resource file is opened, and so before any test fetches a picture from
    // it.
    tb::InstallPictureFlipper();
    ref_ = tb::OpenResFile(std::string(ORB_BUILD_DIR "/resources/") + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    // Fixed colours make the expected pixels exact. The tests below repeat these numbers, so a
    // change here has to be made there too.
    SetPictureButtonColoursProc([] {
      PictureButtonColours c;
      c.face = {0xC0C0, 0xC0C0, 0xC0C0};
      c.pressedFace = {0xE0E0, 0xE0E0, 0xE0E0};
      c.light = kWhite;
      c.shadow = {0x8080, 0x8080, 0x8080};
      return c;
    });
  }
  void TearDown() override {
    // The colour procedure is a global setting and must not stay behind for other tests. It and
    // the resource file go first, the base's port and canvas last, the reverse of SetUp.
    SetPictureButtonColoursProc(nullptr);
    tb::CloseResFile(ref_);
    PictureDrawing::TearDown();
  }
  tb::ResFileRef ref_ = tb::kNoResFile;
};

TEST_F(PictureButtons, FillAndBevelByFlags) {
  const tb::RGBColor face{0xC0C0, 0xC0C0, 0xC0C0}, pressedFace{0xE0E0, 0xE0E0, 0xE0E0};
  const tb::RGBColor shadow{0x8080, 0x8080, 0x8080};
  struct Case {
    bool pressed, framed, filled;
    tb::RGBColor inside, topLeft, bottomRight;
  };
  // A raised bevel is light at the top left and dark at the bottom right; pressing swaps the two.
  // With filled off, the inside is expected at 0xC0C0, the value that face and the canvas share,
  // even when pressed. The lighter pressedFace needs pressed and filled together.
  for (const Case c :
       {Case{false, false, false, kLightGrey, kLightGrey, kLightGrey}, Case{false, false, true, face, face, face},
        // Pressed alone sinks the face: the bevel is drawn for either flag.
        Case{true, false, true, pressedFace, shadow, kWhite},
        Case{false, true, false, face, kWhite, shadow},
        Case{true, true, false, face, shadow, kWhite}}) {
    // Each case starts on a repainted canvas, since the fill and bevel of the case before would
    // otherwise still be there.
    tb::RGBForeColor(&kLightGrey);
    tb::PaintRect(&canvas_->portRect);
    // Of the five flags after the rectangle, the second, fourth and fifth are under test. The
    // first asks for the engraved look, which the next test covers.
    DrawPictureInRect(0, tb::Rect{10, 10, 40, 50}, false, c.pressed, true, c.framed, c.filled);
    // Names a failing case by its flags in the order pressed, framed, filled: "101" is a pressed,
    // unframed, filled face.
    const std::string what =
        std::to_string(c.pressed) + std::to_string(c.framed) + std::to_string(c.filled);
    EXPECT_EQ(At(30, 25), c.inside) << what;
    EXPECT_EQ(At(10, 20), c.topLeft) << what;
    // Right and bottom are exclusive, so the rectangle that ends at 50 and 40 has its last pixel
    // at (49, 39).
    EXPECT_EQ(At(49, 39), c.bottomRight) << what;
    EXPECT_EQ(At(5, 5), kLightGrey) << what;
  }
}

TEST_F(PictureButtons, PictureCentredPressedAndEngraved) {
  const tb::PicHandle pic = tb::GetPicture(29505);
  ASSERT_TRUE(pic);
  const tb::Rect frame = tb::GetPictureFrame(pic);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // A frame without width would leave no room for dark pixels, and the centring checks below would
  // have nothing to measure.
  ASSERT_GT(w, 0);
  // Plain, pressed and engraved faces side by side; the engraved one has no
  // black at all: its dark parts are in the shadow colour.
  const tb::Rect plain{0, 0, 40, 40}, pressed{0, 40, 40, 80}, engraved{40, 0, 80, 40};
  DrawPictureInRect(29505, plain, false, false, true, false, true);
  DrawPictureInRect(29505, pressed, false, true, true, true, true);
  DrawPictureInRect(29505, engraved, true, false, true, false, true);
  Save("picture_buttons.png");
  // Counts exact matches, so a blended pixel would not be included. Right and bottom are left out
  // as in tb::Rect, which keeps neighbouring faces from being counted into each other.
  auto count = [&](const tb::Rect& r, const tb::RGBColor& colour) {
    int n = 0;
    for (int v = r.top; v < r.bottom; ++v)
      for (int x = r.left; x < r.right; ++x) n += At(x, v) == colour;
    return n;
  };
  const tb::RGBColor shadow{0x8080, 0x8080, 0x8080};
  // The black pixels of the plain face are the measure for the other two. They must be more than
  // none, or the comparisons below would also hold for a picture that was not drawn at all.
  const int dark = count(plain, kBlack);
  ASSERT_GT(dark, 0);
  // The pressed bevel is drawn in the shadow and light colours, neither of them black, so equal
  // counts mean that no dark pixel of the picture was lost.
  EXPECT_EQ(count(pressed, kBlack), dark);
  EXPECT_EQ(count(engraved, kBlack), 0);
  // A lower bound, since the engraved face may hold more shadow pixels than the ones that replace
  // black.
  EXPECT_GE(count(engraved, shadow), dark);
  // Centred: the picture's dark pixels lie in its frame placed in the middle.
  const int left = 20 - w / 2, top = 20 - h / 2;
  // The plain face starts at (0, 0), so canvas and face coordinates agree and 20 is its middle.
  // The halves are whole-number divisions: a frame 15 wide would start at 20 - 7 = 13 and end
  // before 28.
  for (int v = 0; v < 40; ++v)
    for (int x = 0; x < 40; ++x)
      if (At(x, v) == kBlack) {
        EXPECT_GE(x, left);
        EXPECT_LT(x, left + w);
        EXPECT_GE(v, top);
        EXPECT_LT(v, top + h);
      }
}

// Writes the packed bitmap as a BMP file for another program to read.
void WriteBmp(const std::string& path, const std::uint8_t* dib, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  // The file is a 14-byte file header followed by the packed bitmap as it is, and the size field
  // counts both.
  const std::uint32_t fileSize = static_cast<std::uint32_t>(14 + size);
  // The pixels start right after the 40-byte info header. That holds for a bitmap without a colour
  // table, such as the 32-bit one the test passes.
  const std::uint32_t offset = 14 + 40;
  out.write("BM", 2);
  // Written as it lies in memory, which matches the little-endian fields of a BMP file on a
  // little-endian machine.
  out.write(reinterpret_cast<const char*>(&fileSize), 4);
  out.write("\0\0\0\0", 4);
  out.write(reinterpret_cast<const char*>(&offset), 4);
  out.write(reinterpret_cast<const char*>(dib), static_cast<std::streamsize>(size));
}

TEST_F(PictureDrawing, GlobalBitmapReadsBackInImageMagick) {
  tb::PicHandle pic = BarPicture();
  // The block belongs to the test, which has to free it after its last use.
  w32::HGLOBAL global = RenderPictureToGlobalBitmap(pic);
  ASSERT_NE(global, nullptr);
  const std::size_t size = w32::GlobalSize(global);
  // A 40-byte header and 20 × 20 pixels of 4 bytes each make 1640 bytes, with nothing between or
  // after them.
  ASSERT_EQ(size, 40u + 20 * 20 * 4);
  const auto* bytes = static_cast<const std::uint8_t*>(w32::GlobalLock(global));
  tb::BitmapInfoHeader header;
  std::memcpy(&header, bytes, sizeof header);
  EXPECT_EQ(header.biWidth, 20);
  // A positive height means that the rows are stored from the bottom up. Rows stored the other way
  // round would put the bar in the lower half when ImageMagick reads the file.
  EXPECT_EQ(header.biHeight, 20);
  const std::string bmp = std::string(ORB_BUILD_DIR) + "/picture_bitmap.bmp";
  // The file is written while the block is still locked, because the pointer is good only until
  // GlobalUnlock.
  WriteBmp(bmp, bytes, size);
  w32::GlobalUnlock(global);
  w32::GlobalFree(global);
  tb::KillPicture(pic);

  // ImageMagick's reading of the file: "x,y: (r,g,b)" per pixel.
  const std::string command = "convert '" + bmp + "' -depth 8 txt:- 2>/dev/null";
  // With pclose as the deleter the pipe is closed on every way out, the skips included.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) GTEST_SKIP() << "ImageMagick cannot be run";
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
  // A missing convert still yields a pipe, since the shell itself starts, but the text then lacks
  // ImageMagick's heading. The test is skipped in that case, after the size and header checks
  // above have run.
  if (text.find("ImageMagick") == std::string::npos) GTEST_SKIP() << "no ImageMagick";
  int black = 0, white = 0, lines = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    int x = 0, y = 0;
    if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2)
      continue;
    ++lines;
    // The search is for the six colour digits alone, so it also matches when an alpha pair follows
    // them.
    const bool isBlack = line.find("#000000") != std::string::npos;
    const bool isWhite = line.find("#FFFFFF") != std::string::npos;
    EXPECT_TRUE(y < 10 ? isBlack : isWhite) << line;
    black += isBlack;
    white += isWhite;
  }
  // 20 × 20 pixels, half of them in the bar. Without these totals an output with no pixel lines
  // would pass, as the loop would have checked nothing.
  EXPECT_EQ(lines, 400);
  EXPECT_EQ(black, 200);
  EXPECT_EQ(white, 200);
}

TEST_F(PictureDrawing, GlobalBitmapOfNothingIsNull) {
  // A missing picture and one whose frame has no area both give null, not a block with a header
  // and no pixels.
  EXPECT_EQ(RenderPictureToGlobalBitmap(tb::kNoHandle), nullptr);
  const tb::Rect empty{5, 5, 5, 5};
  tb::PicHandle pic = tb::OpenPicture(&empty);
  tb::ClosePicture();
  EXPECT_EQ(RenderPictureToGlobalBitmap(pic), nullptr);
  tb::KillPicture(pic);
}

// Picture files in a folder of the test's own.
class PictureFiles : public PictureDrawing {
 protected:
  void SetUp() override {
    PictureDrawing::SetUp();
    // One folder per test: ctest runs the tests of this fixture side by side.
    folder_ = std::filesystem::path(ORB_BUILD_DIR) /
              (std::string("picture_files_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left its folder, and old files in it could change a
    // result.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    PictureDrawing::TearDown();
  }
  // Puts the bytes into the test's folder and returns the record that the reading functions take.
  // An existing file is overwritten, so one name can serve several cases. The stream is a
  // temporary and closes at the end of its statement, before the path is looked up.
  FileSpecRecord Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    tb::FSSpec spec;
    EXPECT_EQ(tb::PathToFSSpec(folder_ / name, &spec), 0);
    return tb::ToFileSpecRecord(spec);
  }
  std::filesystem::path folder_;
};

TEST_F(PictureFiles, ReadsAWrittenPictureAndRefusesShortFiles) {
  tb::PicHandle pic = BarPicture();
  const std::string path = (folder_ / "bar.pct").string();
  ASSERT_EQ(tb::WritePictureFile(path, pic), 0);
  tb::FSSpec spec;
  ASSERT_EQ(tb::PathToFSSpec(path, &spec), 0);
  // Starts with a junk value, so that a good handle afterwards must have come from the call.
  tb::PicHandle back(0x4444);
  ASSERT_EQ(ReadPictureFile(tb::ToFileSpecRecord(spec), &back, false), 0);
  ASSERT_TRUE(back);
  EXPECT_EQ(tb::GetPictureFrame(back), tb::GetPictureFrame(pic));
  // Size and content are both compared: writing a picture and reading it back must give the same
  // block, byte for byte.
  EXPECT_EQ(tb::GetHandleSize(back), tb::GetHandleSize(pic));
  EXPECT_EQ(std::memcmp(tb::Deref(back), tb::Deref(pic),
                        static_cast<std::size_t>(tb::GetHandleSize(pic))),
            0);
  tb::KillPicture(back);
  EXPECT_TRUE(std::filesystem::exists(path));
  // With the delete flag the file goes.
  ASSERT_EQ(ReadPictureFile(tb::ToFileSpecRecord(spec), &back, true), 0);
  tb::KillPicture(back);
  EXPECT_FALSE(std::filesystem::exists(path));
  tb::KillPicture(pic);

  struct Case {
    std::size_t size;
    std::int16_t err;
  };
  // The sizes lie around the 512-byte header: 511 cuts into it, 512 ends with it, and 521 leaves 9
  // bytes, one fewer than a picture's size word and frame take.
  for (const Case c :
       {Case{0, -39}, Case{300, -39}, Case{511, -39}, Case{512, -39}, Case{521, -39}}) {
    const FileSpecRecord file = Write("short.pct", std::vector<std::uint8_t>(c.size, 0));
    // Taken after the file is written, so that a block left behind by the failed read shows up as
    // a higher count.
    const std::int64_t before = tb::LiveHandleCount();
    tb::PicHandle none(0x4444);
    EXPECT_EQ(ReadPictureFile(file, &none, false), c.err) << c.size;
    EXPECT_FALSE(none) << c.size;
    EXPECT_EQ(tb::LiveHandleCount(), before) << c.size;
  }
  tb::FSSpec missing;
  tb::PathToFSSpec(folder_ / "missing.pct", &missing);
  tb::PicHandle none;
  EXPECT_EQ(ReadPictureFile(tb::ToFileSpecRecord(missing), &none, false), -43);
}

// An application whose choose-document dialog answers a fixed file, or
// nothing for a cancel.
class ChoosingApplication : public fw::TApplication {
 public:
  // Notes the command before anything else, so a cancelled request is counted too. A cancel
  // returns false and leaves the list untouched; otherwise the list is replaced by the one chosen
  // file.
  bool ChooseDocuments(fw::CommandNumber command,
                       std::vector<std::filesystem::path>* files) override {
    commands.push_back(command);
    if (chosen.empty()) return false;
    files->assign(1, chosen);
    return true;
  }
  // Empty stands for a cancelled dialog, which is also how a new object starts.
  std::filesystem::path chosen;
  std::vector<fw::CommandNumber> commands;
};

TEST_F(PictureFiles, ImportChoosesReadsAndRefuses) {
  // The import is not handed this object and yet has to reach its dialog, so the application must
  // exist before the first call.
  ChoosingApplication app;
  fw::RecordingFailureReporter reporter;
  // Failures go to the reporter while the scope lives. The reporter is declared first and so
  // outlives the scope that points at it.
  fw::ScopedFailureReporter scope(&reporter);
  tb::Str63 name;

  // Cancelled: 0 and no picture.
  tb::PicHandle pic(0x4444);
  // A cancel and a success both return 0, so a caller has to look at the handle to tell them
  // apart.
  EXPECT_EQ(ImportImageAsPicture(&pic, &name), 0);
  EXPECT_FALSE(pic);
  ASSERT_EQ(app.commands.size(), 1u);
  EXPECT_EQ(app.commands[0], 779);

  // A picture file.
  tb::PicHandle bar = BarPicture();
  app.chosen = folder_ / "Bar.PICT";
  ASSERT_EQ(tb::WritePictureFile(app.chosen.string(), bar), 0);
  EXPECT_EQ(ImportImageAsPicture(&pic, &name), 0);
  ASSERT_TRUE(pic);
  EXPECT_EQ(name.View(), "Bar.PICT");
  EXPECT_EQ(tb::GetPictureFrame(pic), tb::GetPictureFrame(bar));
  EXPECT_TRUE(std::filesystem::exists(app.chosen));  // not deleted
  tb::KillPicture(pic);
  tb::KillPicture(bar);
  EXPECT_TRUE(reporter.reports.empty());

  // A cut-short picture file is refused with an alert; nothing stays.
  app.chosen = folder_ / "Short.PICT";
  // 515 bytes leave 3 after the 512-byte header, too few for a picture.
  std::ofstream(app.chosen, std::ios::binary) << std::string(515, '\0');
  const std::int64_t before = tb::LiveHandleCount();
  // The name may be left out; the report below still carries the file's name.
  EXPECT_EQ(ImportImageAsPicture(&pic, nullptr), -39);
  EXPECT_FALSE(pic);
  EXPECT_EQ(tb::LiveHandleCount(), before);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].code, -39);
  EXPECT_EQ(reporter.reports[0].detail, "Short.PICT");

  // An image of another kind: no converter gives a picture.
  app.chosen = folder_ / "photo.png";
  std::ofstream(app.chosen, std::ios::binary) << "not really";
  // This failure gives -1, not the -39 of a short file, and the name is filled in although no
  // picture came of it.
  EXPECT_EQ(ImportImageAsPicture(&pic, &name), -1);
  EXPECT_FALSE(pic);
  EXPECT_EQ(name.View(), "photo.png");
}

TEST(MediaChecks, PresentAndHidden) {
  // What the library can do depends on the machine, so the checks of the present state run only
  // with a movie writer. The hidden state is checked everywhere.
  const bool writer = media::MovieWriterAvailable();
  std::int16_t version = -1;
  if (writer) {
    EXPECT_EQ(RequireQuickTime3(), 0);
    EXPECT_EQ(QuickTimeVersionHigh(&version), 0);
    EXPECT_EQ(version, 0x0300);
  }
  // Hiding stays in force until it is undone. Left on, it would make the library look absent to
  // the next test as well.
  media::HideMediaLibrary(true);
  EXPECT_FALSE(media::QueryMediaLibrary().present);
  EXPECT_EQ(RequireQuickTime3(), -1);
  EXPECT_NE(QuickTimeVersionHigh(&version), 0);
  EXPECT_EQ(version, 0);
  media::HideMediaLibrary(false);
  EXPECT_EQ(media::MovieWriterAvailable(), writer);

  // The shell's file check and the media check answer from one flag.
  EXPECT_FALSE(QuickDraw3DAvailable());
  EXPECT_FALSE(QuickDraw3DInstalled());
  SetQuickDraw3DExchangeRegistered(true);
  EXPECT_TRUE(QuickDraw3DAvailable());
  EXPECT_TRUE(QuickDraw3DInstalled());
  // The flag outlives the test, and the checks above count on finding it off at the start.
  SetQuickDraw3DExchangeRegistered(false);
}

TEST(MediaChecks, TheMovieLibraryWritesMovies) {
  // The setup installs FFmpeg with its H.264 and Motion JPEG encoders.
  const media::MediaLibraryInfo info = media::QueryMediaLibrary();
  // Nothing is skipped here: a machine without the library fails this test.
  EXPECT_TRUE(info.present);
  EXPECT_TRUE(info.movMuxer);
  // One of the two encoders is enough, whereas the muxer is required in any case.
  EXPECT_TRUE(info.h264Encoder || info.mjpegEncoder);
  EXPECT_GT(info.version, 0u);
}

}  // namespace
