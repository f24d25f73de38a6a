// The panorama movie as other programs read it: ffprobe sees a movie with
// a Cinepak track of 768 x 32 and 78 frames whose pictures are the strips,
// a test-side atom reader finds the track references and the panorama
// sample, and a failed movie leaves nothing behind.
#include "render3d/export/qtvr_movie.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render3d/export/qtvr_atoms.h"

namespace fs = std::filesystem;
using namespace render3d;

namespace {

// Returns what the command prints. Its error output and exit status are dropped, so a command that
// fails shows up as empty or short output, which the callers' checks then catch.
std::string RunQtvrTool(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}
// The shell's own lookup: command -v ends with 0 when the tool is on the path.
bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Strip k: a smooth pattern of its own, so that a swapped or lost strip
// shows in the comparison.
std::uint32_t StripPixel(int k, int row, int column) {
  // Red moves with strip and column, green with row and strip, and blue steps once at the middle.
  // Strip 1 starts with red 3, green 11, blue 40, that is 0xFF030B28. The masks wrap the sums into
  // a byte.
  const int r = (k * 3 + column / 3) & 0xFF, g = (row * 7 + k * 11) & 0xFF;
  const int b = column < 384 ? 40 : 210;
  return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// A big-endian atom walker over a whole file.
class FileAtoms {
 public:
  // Reads the whole file at once. A file that cannot be opened leaves bytes empty, and Children()
  // then finds nothing.
  explicit FileAtoms(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::uint32_t U32(std::size_t at) const {
    return std::uint32_t(bytes.at(at)) << 24 | std::uint32_t(bytes.at(at + 1)) << 16 |
           std::uint32_t(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
  }
  // The children [begin, end) of type `type`, as offsets of their headers.
  std::vector<std::size_t> Children(std::size_t begin, std::size_t end, const char* type) const {
    std::vector<std::size_t> found;
    // Steps from header to header by each atom's size. A size below 8 ends the walk, since it
    // could not cover the header; this includes 0 and 1, which QuickTime uses for "to the end of
    // the file" and for 64-bit sizes.
    for (std::size_t at = begin; at + 8 <= end;) {
      const std::uint32_t size = U32(at);
      if (size < 8) break;
      if (std::string(reinterpret_cast<const char*>(&bytes[at + 4]), 4) == type)
        found.push_back(at);
      at += size;
    }
    return found;
  }
  std::size_t End(std::size_t atom) const { return atom + U32(atom); }
  // Follows the path downwards, taking the first child of each type. 0 means that a step was not
  // found; it cannot be a real result of a step, because every search starts 8 bytes behind the
  // parent's offset.
  std::size_t Find(std::size_t atom, std::initializer_list<const char*> path) const {
    for (const char* type : path) {
      const auto c = Children(atom + 8, End(atom), type);
      if (c.empty()) return 0;
      atom = c.front();
    }
    return atom;
  }
  std::vector<std::uint8_t> bytes;
};

// Gives each test an empty folder of its own, named after the process and the test, so that runs
// side by side do not meet and a test can demand that its movie is the sole entry.
class QtvrMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("orb-qtvr-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Makes the strip source handed to the export. It counts its calls in read_, fills the buffer
  // with that strip's pattern and returns 0, or returns -128 on call number failAt. Calls count
  // from 1, so the default 0 never fails. The function holds this and must not outlive the
  // fixture; the buffer has to come with room for 768 * 32 pixels.
  ReadNextStrip Strips(int failAt = 0) {
    return [this, failAt](std::vector<std::uint32_t>& pixels) -> std::int16_t {
      ++read_;
      if (read_ == failAt) return -128;
      for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 768; ++column)
          pixels[std::size_t(row * 768 + column)] = StripPixel(read_, row, column);
      return 0;
    };
  }
  fs::path folder_;
  int read_ = 0;
};

TEST_F(QtvrMovie, TheImageTrackHoldsTheStripsAsCinepakFrames) {
  const fs::path movie = folder_ / "Hall.mov";
  // The size travels in one word, height in the upper 16 bits and width in the lower.
  ASSERT_EQ(ExportQuickTimeVR(Strips(), 78, 32u << 16 | 768u, movie), 0);
  ASSERT_TRUE(fs::exists(movie));
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().filename(), "Hall.mov") << "nothing else is left behind";
  // Skipped only here, so that the checks of the file and its folder run without FFmpeg too.
  if (!Have("ffprobe") || !Have("ffmpeg")) GTEST_SKIP() << "FFmpeg's tools are not installed";
  // The image track played through its segment, as a movie player reads
  // it, gives every strip.
  const std::string probe = RunQtvrTool(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,nb_read_frames:format=format_name "
      "-of default=noprint_wrappers=1 '" +
      movie.string() + "'");
  for (const char* want :
       {"codec_name=cinepak", "width=768", "height=32", "nb_read_frames=78", "format_name=mov"})
    EXPECT_NE(probe.find(want), std::string::npos) << want << "\n" << probe;
  // Every decoded frame shows its strip.
  const std::string raw = RunQtvrTool("ffmpeg -v error -i '" + movie.string() +
                                  "' -map 0:v:0 -f rawvideo -pix_fmt rgb24 -");
  // Must hold before the loops index into raw: 78 frames of 768 x 32 pixels with three bytes each
  // are 5750784 bytes.
  ASSERT_EQ(raw.size(), std::size_t(78 * 32 * 768 * 3));
  // Counts from 1 like read_, so k names the same pattern that the source wrote.
  for (int k = 1; k <= 78; ++k) {
    double squares = 0;
    for (int row = 0; row < 32; ++row)
      for (int column = 0; column < 768; ++column) {
        const std::uint32_t want = StripPixel(k, row, column);
        // Frames lie one after the other without padding: strip 2 starts at 32 * 768 * 3 = 73728.
        const std::size_t at = std::size_t((((k - 1) * 32 + row) * 768 + column) * 3);
        for (int c = 0; c < 3; ++c) {
          const double d = double(std::uint8_t(raw[at + std::size_t(c)])) -
                           double((want >> (16 - 8 * c)) & 0xFF);
          squares += d * d;
        }
      }
    const double mse = squares / (32.0 * 768 * 3);
    // Cinepak is lossy, so the frames are compared by signal-to-noise ratio and not byte by byte.
    // 22 dB allows a mean square error of about 410, roughly 20 levels a channel. An error of 0
    // would divide by zero and counts as 99.
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    EXPECT_GE(psnr, 22.0) << "strip " << k;
  }
}

TEST_F(QtvrMovie, TracksReferEachOtherAndThePanoramaSampleIsWhole) {
  const fs::path movie = folder_ / "Hall.mov";
  ASSERT_EQ(ExportQuickTimeVR(Strips(), 78, 32u << 16 | 768u, movie), 0);
  const FileAtoms file(movie);
  const auto moovs = file.Children(0, file.bytes.size(), "moov");
  ASSERT_EQ(moovs.size(), 1u);
  ASSERT_EQ(file.Children(0, file.bytes.size(), "mdat").size(), 1u);
  EXPECT_LT(moovs[0], file.Children(0, file.bytes.size(), "mdat")[0]) << "the movie atom first";
  const auto tracks = file.Children(moovs[0] + 8, file.End(moovs[0]), "trak");
  ASSERT_EQ(tracks.size(), 3u);
  // The tracks in file order, each with its media handler, the type of its track reference, the
  // track ID it refers to and its media time scale. The references form a chain from the qtvr
  // track over the panorama track to the image track, which refers to none.
  const struct {
    const char* handler;
    const char* reference;
    std::uint32_t referred;
    std::uint32_t timeScale;
  } expected[] = {{"qtvr", "pano", 2, 3600}, {"pano", "imgt", 3, 3600}, {"vide", "", 0, 2340}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].handler);
    const std::size_t hdlr = file.Find(tracks[i], {"mdia", "hdlr"});
    ASSERT_NE(hdlr, 0u);
    // The handler's subtype follows 8 bytes of header, 4 of version and flags and 4 of component
    // type.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[hdlr + 16]), 4),
              expected[i].handler);
    const std::size_t mdhd = file.Find(tracks[i], {"mdia", "mdhd"});
    // In a version 0 header the time scale stands behind the version and the two 32-bit dates: 8 +
    // 4 + 4 + 4 = 20.
    EXPECT_EQ(file.U32(mdhd + 20), expected[i].timeScale);
    const std::size_t tkhd = file.Find(tracks[i], {"tkhd"});
    // The word at 8 holds version and flags; its lowest bit is the track's enabled flag.
    EXPECT_EQ(file.U32(tkhd + 8) & 1, i < 2 ? 1u : 0u) << "the image track is disabled";
    if (*expected[i].reference) {
      const std::size_t ref = file.Find(tracks[i], {"tref", expected[i].reference});
      ASSERT_NE(ref, 0u);
      // A reference atom's data is a plain list of track IDs, so the first one comes right after
      // its header.
      EXPECT_EQ(file.U32(ref + 8), expected[i].referred);
    }
  }
  // The panorama sample: its 'pdat' atom is the panorama sample data.
  const std::size_t stco = file.Find(tracks[1], {"mdia", "minf", "stbl", "stco"});
  const std::size_t stsz = file.Find(tracks[1], {"mdia", "minf", "stbl", "stsz"});
  // Both tables have their first entry behind a version and a count; the size table also has a
  // common sample size before the count, hence 20 and not 16. The chunk offset counts from the
  // start of the file, so it indexes bytes directly.
  const std::size_t at = file.U32(stco + 16), size = file.U32(stsz + 20);
  const AtomData sample(file.bytes.begin() + std::ptrdiff_t(at),
                        file.bytes.begin() + std::ptrdiff_t(at + size));
  EXPECT_EQ(sample, SerializeAtomContainer(BuildPanoramaSampleAtoms(1)));
  // Inside the container: the 'pdat' leaf after the 12-byte header.
  ASSERT_GE(sample.size(), 12u + 20u + 84u);
  // 12 bytes of container header, then the atom's size, then its type at 16. Its data begins at 12
  // + 20 = 32.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sample[16]), 4), "pdat");
  const AtomData pdat(sample.begin() + 32, sample.begin() + 32 + 84);
  EXPECT_EQ(pdat, PanoramaSampleAtom(1, 768, 32, 78));
  // The movie's user data names its controller.
  const std::size_t ctyp = file.Find(moovs[0], {"udta", "ctyp"});
  ASSERT_NE(ctyp, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[ctyp + 8]), 4), "qtvr");
}

TEST_F(QtvrMovie, AFailedMovieLeavesTheTargetAsItWas) {
  const fs::path movie = folder_ / "Hall.mov";
  // An existing file at the target path, whose text shows at the end whether any of the failed
  // exports touched it.
  std::ofstream(movie) << "older";
  // The source's error code must come back unchanged, and no strip may be asked for after it.
  EXPECT_EQ(ExportQuickTimeVR(Strips(10), 78, 32u << 16 | 768u, movie), -128);
  EXPECT_EQ(read_, 10) << "reading stops at the failure";
  const struct {
    std::int32_t strips;
    std::uint32_t size;
  } bad[] = {{0, 32u << 16 | 768u}, {78, 768u}, {78, 32u << 16}};
  // No strips, a height of 0 and a width of 0 are each refused with -50.
  for (const auto& b : bad) EXPECT_EQ(ExportQuickTimeVR(Strips(), b.strips, b.size, movie), -50);
  std::ifstream in(movie);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older");
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().filename(), "Hall.mov");
}

}  // namespace
