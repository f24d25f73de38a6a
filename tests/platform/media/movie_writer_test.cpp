// The movie writer: the codec chosen by the frame size, the frames written
// as handed in, and no file left behind when a movie cannot be finished.
#include "platform/media/movie_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/media/media_library.h"

namespace {

namespace fs = std::filesystem;

// Returns ffprobe's key=value lines for the first video stream. With -count_frames the frames are
// decoded and counted, so nb_read_frames does not rest on what the container claims. Error output
// is merged in, so it appears in the messages of failed checks.
std::string Probe(const fs::path& movie) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
      movie.string() + "' 2>&1";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  // An empty result means that the command could not be started or printed nothing.
  if (!p) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

// Gives each test an empty folder of its own, named after the test, and clears up afterwards even
// when an assertion has ended the test early.
class MovieWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("orb-movie-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removes what an aborted earlier run may have left, since some tests count the files in the
    // folder.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // Hiding the library outlasts the test that asked for it, so it is undone here for the tests
    // that follow.
    media::HideMediaLibrary(false);
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

// Fills the frame with an opaque grey derived from its number: frame 5 gives 100, and frame 13
// gives 260 & 0xFF = 4. It writes only the pixels already there, so the writer must hand over a
// buffer of full size.
media::FrameAnswer Grey(std::int32_t n, std::vector<std::uint32_t>& pixels) {
  const auto v = static_cast<std::uint32_t>(n * 20 & 0xFF);
  for (std::uint32_t& p : pixels) p = 0xFF000000u | v << 16 | v << 8 | v;
  return media::FrameAnswer::kFrame;
}

TEST_F(MovieWriterTest, TheFrameSizeChoosesTheCodecAndEveryFrameIsKept) {
  struct Case {
    std::int32_t width, height, first, last;
    const char* codec;
  };
  // H.264 needs even sizes; an odd size is written as Motion JPEG.
  const Case cases[] = {{64, 48, 1, 5, "h264"}, {65, 49, 3, 6, "mjpeg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    const fs::path path = folder_ / (std::string(c.codec) + ".mov");
    media::MovieParameters p;
    p.width = c.width;
    p.height = c.height;
    // Both ends of the range are included: 1 to 5 makes five frames and 3 to 6 makes four.
    p.firstFrame = c.first;
    p.lastFrame = c.last;
    std::vector<std::int32_t> asked;
    // The numbers asked for are recorded, to show that the writer requests one picture per frame
    // and starts at firstFrame, not at a fixed number.
    ASSERT_EQ(media::WriteMovie(path.string(), p,
                                [&](std::int32_t n, std::vector<std::uint32_t>& pixels) {
                                  asked.push_back(n);
                                  return Grey(n, pixels);
                                }),
              0);
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(c.last - c.first + 1));
    EXPECT_EQ(asked.front(), c.first);
    const std::string probe = Probe(path);
    ASSERT_FALSE(probe.empty()) << "ffprobe (package ffmpeg) is needed";
    EXPECT_NE(probe.find(std::string("codec_name=") + c.codec), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=" + std::to_string(c.width)), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=" + std::to_string(c.height)), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(c.last - c.first + 1)),
              std::string::npos)
        << probe;
  }
}

TEST_F(MovieWriterTest, AMovieThatCannotBeFinishedLeavesNoFile) {
  media::MovieParameters p;
  p.width = 32;
  p.height = 32;
  p.lastFrame = 4;
  const fs::path path = folder_ / "broken.mov";
  struct Case {
    const char* label;
    media::FrameAnswer third;
    std::int16_t result;
  };
  // A source that has no picture and one that cancels both end the movie, but the caller must be
  // able to tell them apart by the result.
  const Case cases[] = {{"no frame", media::FrameAnswer::kNone, media::kNoFrameErr},
                        {"cancelled", media::FrameAnswer::kCancel, media::kMovieCancelled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(media::WriteMovie(path.string(), p,
                                [&](std::int32_t n, std::vector<std::uint32_t>& pixels) {
                                  // Frames before the third are supplied normally, so the writer
                                  // is already at work when it has to give up.
                                  return n == 3 ? c.third : Grey(n, pixels);
                                }),
              c.result);
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST_F(MovieWriterTest, BadParametersAndAMissingLibraryTouchNoFile) {
  const fs::path path = folder_ / "kept.mov";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // writer runs.
  std::ofstream(path) << "an older movie";
  media::MovieParameters bad;
  bad.width = 0;
  EXPECT_EQ(media::WriteMovie(path.string(), bad, Grey), media::kMovieParamErr);
  media::MovieParameters reversed;
  // A range whose end lies before its start is refused as a bad parameter, not written as an empty
  // movie.
  reversed.firstFrame = 5;
  reversed.lastFrame = 4;
  EXPECT_EQ(media::WriteMovie(path.string(), reversed, Grey), media::kMovieParamErr);
  media::HideMediaLibrary(true);
  // The parameters are left at their defaults, which must be valid themselves, or the answer would
  // be kMovieParamErr instead.
  EXPECT_EQ(media::WriteMovie(path.string(), media::MovieParameters{}, Grey),
            media::kNoMovieWriterErr);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), std::string("an older movie").size());
}

// Runs a shell command and returns its output and errors together; the exit status is dropped, so
// callers judge by the text or by the files produced.
std::string RunTool(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

// Red follows the frame number and green the pixel index, so the picture has detail and changes
// with each frame. Over 30 frames red reaches 30 * 8 = 240 and does not wrap.
media::FrameAnswer Coloured(std::int32_t n, std::vector<std::uint32_t>& pixels) {
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] =
        0xFF000000u | std::uint32_t(n * 8 & 0xFF) << 16 | std::uint32_t(i & 0xFF) << 8 | 0x40u;
  return media::FrameAnswer::kFrame;
}

TEST_F(MovieWriterTest, AChosenCodecWritesEveryFrameInTimeScale600) {
  struct Case {
    std::uint32_t type;
    const char* codec;
  };
  const Case cases[] = {{media::MovieCodec("jpeg"), "mjpeg"},
                        {media::MovieCodec("rle "), "qtrle"},
                        {media::MovieCodec("cvid"), "cinepak"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    // Checked first, so that a codec absent from the installed library is reported as such and not
    // as a failed write.
    ASSERT_TRUE(media::MovieCodecAvailable(c.type));
    const fs::path path = folder_ / (std::string(c.codec) + ".mov");
    media::MovieParameters p;
    p.width = 64;
    p.height = 48;
    p.framesPerSecond = 15;
    p.lastFrame = 30;
    p.codecType = c.type;
    p.spatialQuality = 768;
    // At 15 frames a second each frame lasts 600 / 15 = 40 units, the duration expected of every
    // packet below.
    p.timeScale = 600;
    ASSERT_EQ(media::WriteMovie(path.string(), p, Coloured), 0);
    const std::string stream = RunTool(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,time_base,nb_read_frames:format=format_name "
        "-of default=noprint_wrappers=1 '" +
        path.string() + "'");
    EXPECT_NE(stream.find(std::string("codec_name=") + c.codec), std::string::npos) << stream;
    EXPECT_NE(stream.find("time_base=1/600"), std::string::npos) << stream;
    EXPECT_NE(stream.find("nb_read_frames=30"), std::string::npos) << stream;
    EXPECT_NE(stream.find("format_name=mov"), std::string::npos) << stream;
    const std::string packets = RunTool(
        "ffprobe -v error -select_streams v:0 -show_entries packet=duration "
        "-of csv=p=0 '" +
        path.string() + "'");
    std::size_t count = 0, at = 0;
    // Walks the output line by line, one packet duration each. A last line without a newline would
    // not be counted, and the total would then fall short of 30.
    for (std::size_t end; (end = packets.find('\n', at)) != std::string::npos; at = end + 1) {
      EXPECT_EQ(packets.substr(at, end - at), "40");
      ++count;
    }
    EXPECT_EQ(count, 30u);
  }
  // No temporary file is left beside the movies.
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().extension(), ".mov") << entry.path();
  // One movie for each of the three codecs and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 3);
}

TEST_F(MovieWriterTest, ACancelledMovieKeepsTheFileItWouldHaveReplaced) {
  const fs::path path = folder_ / "walk.mov";
  std::ofstream(path) << "an older movie";
  media::MovieParameters p;
  p.width = 32;
  p.height = 32;
  p.lastFrame = 30;
  p.codecType = media::MovieCodec("jpeg");
  p.timeScale = 600;
  EXPECT_EQ(media::WriteMovie(path.string(), p,
                              [](std::int32_t n, std::vector<std::uint32_t>& pixels) {
                                // Cancels at the tenth frame, after nine have been delivered. The
                                // older file must survive that, so the destination may not be
                                // overwritten before the movie is complete.
                                return n == 10 ? media::FrameAnswer::kCancel : Grey(n, pixels);
                              }),
            media::kMovieCancelled);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), std::string("an older movie").size());
  // The older movie is the only entry, so the partly written data must be gone as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
}

TEST_F(MovieWriterTest, GreyFramesHoldNoColour) {
  const fs::path path = folder_ / "grey.mov";
  media::MovieParameters p;
  p.width = 16;
  p.height = 16;
  p.lastFrame = 2;
  p.codecType = media::MovieCodec("raw ");
  p.grey = true;
  ASSERT_EQ(media::WriteMovie(path.string(), p,
                              [](std::int32_t, std::vector<std::uint32_t>& pixels) {
                                // Pure red has the strongest difference between channels, so
                                // colour that slipped through would show at once.
                                for (std::uint32_t& px : pixels) px = 0xFFFF0000u;  // red
                                return media::FrameAnswer::kFrame;
                              }),
            0);
  const fs::path frame = folder_ / "frame.ppm";
  // Decodes the first frame to a binary PPM, whose pixels can be read without an image library.
  RunTool("ffmpeg -v error -y -i '" + path.string() + "' -frames:v 1 '" + frame.string() + "'");
  std::ifstream in(frame, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one whitespace byte separates the header from the pixels. Formatted reading leaves it
  // in the stream, and without this call each component would be shifted by one byte.
  in.get();
  ASSERT_EQ(magic, "P6");
  std::vector<unsigned char> rgb(std::size_t(w * h * 3));
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  // A read that comes up short sets the fail state, so a truncated frame is caught here and not
  // compared as zeros.
  ASSERT_TRUE(in);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    // Equal components in each pixel are what makes it grey, whatever its brightness.
    ASSERT_EQ(rgb[i], rgb[i + 1]);
    ASSERT_EQ(rgb[i], rgb[i + 2]);
  }
  // With the usual weight of 0.299, red gives 0.299 * 255, about 76; the tolerance of 2 allows for
  // rounding in the conversions.
  EXPECT_NEAR(rgb[0], 77, 2);  // red's luminance
}

TEST(MovieCodecTest, UnknownCodecTypesAreNotAvailableAndRefused) {
  EXPECT_FALSE(media::MovieCodecAvailable(media::MovieCodec("zzzz")));
  // Zero is not a codec type either, so it must not be taken for a usable default.
  EXPECT_FALSE(media::MovieCodecAvailable(0));
}

}  // namespace
