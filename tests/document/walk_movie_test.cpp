/*
 * Exercises WriteWalkMovie from end to end. A callback paints a picture for each frame number it
 * is asked for, the writer turns those pictures into a movie, and the tests read the result back
 * with ffprobe and ffmpeg run through the shell. Failure paths are checked by error code, by the
 * reported frame numbers and by what is left on disk. Each fixture test works in its own temporary
 * folder.
 */
#include "document/walk_movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/movie_writer.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"

namespace fs = std::filesystem;

namespace {

// A picture of the frame painted in one colour.
tb::PicHandle Painted(const tb::Rect& frame, std::uint16_t red, std::uint16_t green) {
  tb::GWorldPtr scratch = nullptr;
  // A failed allocation yields kNoHandle, which the callbacks pass on to the writer as a frame
  // without a picture.
  if (tb::NewGWorld(&scratch, 32, &frame, tb::kNoHandle, nullptr, 0) != 0) return tb::kNoHandle;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  // The current port and device are saved here because recording needs the scratch world to be
  // current.
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(scratch, nullptr);
  tb::PicHandle picture = tb::OpenPicture(&frame);
  // Blue is fixed, so callers vary just red and green.
  const tb::RGBColor colour{red, green, 0x4000};
  tb::RGBForeColor(&colour);
  tb::PaintRect(&frame);
  tb::ClosePicture();
  // Restore the caller's port before disposing, or the current port would point into a freed
  // world.
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(scratch);
  return picture;
}

std::string RunTool(const std::string& command) {
  std::string out;
  // Stderr is merged so that a tool's complaint lands in the compared text and shows up in the
  // failure message. In a pipeline the redirection applies to the last command alone. The exit
  // status is not looked at, and a failed popen gives an empty string.
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

class WalkMovieTest : public testing::Test {
 protected:
  // The folder is named after the running test, so tests running side by side do not share files.
  // Leftovers of an aborted run are removed first.
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("orb-walk-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
  // Order is top, left, bottom, right: 48 high and 64 wide, as the probe below confirms.
  const tb::Rect frame_{0, 0, 48, 64};
};

}  // namespace

TEST(WalkMovieRules, FrameDurationsAndGreyDepths) {
  // Rates are 16.16 fixed point and durations are ticks of 1/600 second, rounded down: 7 fps gives
  // 600 / 7 = 85.7, so 85, and 12.5 fps gives 48. Zero and negative rates give 0 instead of
  // dividing.
  const struct {
    std::int32_t rate;
    std::int32_t duration;
  } rates[] = {{15 << 16, 40},       {30 << 16, 20}, {7 << 16, 85},
               {(25 << 16) / 2, 48}, {0, 0},         {-1, 0}};
  for (const auto& r : rates) EXPECT_EQ(WalkFrameDuration(r.rate), r.duration) << r.rate;
  // A grey depth is 32 plus its bits, so 34 means 2 bits. Exactly 32 is still a colour depth, and
  // colour depths come back unchanged.
  const struct {
    std::int16_t depth;
    bool grey;
    std::int16_t bits;
  } depths[] = {{34, true, 2},   {36, true, 4}, {40, true, 8},
                {32, false, 32}, {8, false, 8}, {24, false, 24}};
  for (const auto& d : depths) {
    std::int16_t bits = 0;
    EXPECT_EQ(GreyDepth(d.depth, &bits), d.grey) << d.depth;
    EXPECT_EQ(bits, d.bits) << d.depth;
  }
}

TEST_F(WalkMovieTest, ThirtyFramesAt15FpsLast40TicksEachInTimeScale600) {
  WalkCompression params;
  params.codecType = media::MovieCodec("jpeg");
  params.frameRate = 15 << 16;
  params.spatialQuality = 1023;
  const fs::path target = folder_ / "walk.mov";
  std::vector<std::int32_t> asked;
  std::int32_t first = 0, last = 0;
  ASSERT_EQ(WriteWalkMovie(
                [&](std::int32_t n) {
                  asked.push_back(n);
                  // The largest red is 30 * 2000 = 60000, which still fits in 16 bits, so each
                  // frame has a distinct red.
                  return Painted(frame_, std::uint16_t(n * 2000), 0x8000);
                },
                1, 30, frame_, params, target, &first, &last, [] { return false; }),
            0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 30);
  // The range is inclusive at both ends and the callback runs once per frame.
  EXPECT_EQ(asked.size(), 30u);
  const std::string probe = RunTool(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,time_base,nb_read_frames -of default=noprint_wrappers=1 '" +
      target.string() + "'");
  for (const char* want :
       {"codec_name=mjpeg", "width=64", "height=48", "time_base=1/600", "nb_read_frames=30"})
    EXPECT_NE(probe.find(want), std::string::npos) << want << "\n" << probe;
  const std::string durations =
      RunTool("ffprobe -v error -select_streams v:0 -show_entries packet=duration -of csv=p=0 '" +
              target.string() + "' | sort -u");
  // sort -u folds equal lines, so a single "40" proves that all packets have the same duration.
  EXPECT_EQ(durations, "40\n");
  // The last frame's colour made it into the movie: decode it and look.
  const fs::path still = folder_ / "last.ppm";
  // ffmpeg counts frames from 0, so n = 29 is the thirtieth. The backslash keeps the comma from
  // ending the filter.
  RunTool("ffmpeg -v error -y -i '" + target.string() + "' -vf select='eq(n\\,29)' -frames:v 1 '" +
          still.string() + "'");
  std::ifstream in(still, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one whitespace byte separates the PPM header from the pixels.
  in.get();
  std::vector<unsigned char> rgb(std::size_t(w * h * 3));
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  // Fails on a missing or short image, which must stop the test before the buffer is indexed.
  ASSERT_TRUE(in) << probe;
  const std::size_t centre = (std::size_t(h / 2) * std::size_t(w) + std::size_t(w / 2)) * 3;
  // 60000 >> 8 is 234. The tolerance of 8 allows for lossy JPEG and colour conversion.
  EXPECT_NEAR(rgb[centre], (30 * 2000) >> 8, 8);
  EXPECT_NEAR(rgb[centre + 1], 0x80, 8);
}

// The grey depths keep their number of grey levels: 2 bits (34), 4 bits
// (36) and 8 bits (40), counted over forty frames of forty greys decoded
// by ffmpeg.
TEST_F(WalkMovieTest, GreyDepthsKeepTheirLevels) {
  if (!media::MovieCodecAvailable(media::MovieCodec("png "))) GTEST_SKIP() << "no PNG encoder";
  const struct {
    // Each upper bound is what the bits can hold. The lower bound of 17 for depth 40 is more than
    // 4 bits could give.
    std::int16_t depth;
    std::size_t atLeast, atMost;
  } cases[] = {{34, 3, 4}, {36, 10, 16}, {40, 17, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    WalkCompression params;
    params.codecType = media::MovieCodec("png ");
    params.frameRate = 15 << 16;
    params.depth = c.depth;
    const fs::path target = folder_ / ("grey" + std::to_string(c.depth) + ".mov");
    ASSERT_EQ(WriteWalkMovie(
                  [&](std::int32_t n) {
                    // Steps of 1600 exceed 256, so the forty inputs stay distinct even in 8 bits;
                    // the largest is 64000.
                    const auto g = std::uint16_t(n * 1600);
                    return Painted(frame_, g, g);
                  },
                  1, 40, frame_, params, target, nullptr, nullptr, [] { return false; }),
              0);
    const fs::path raw = folder_ / "grey.raw";
    RunTool("ffmpeg -v error -y -i '" + target.string() + "' -f rawvideo -pix_fmt gray '" +
            raw.string() + "'");
    std::ifstream in(raw, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // One byte per pixel, so the size proves that forty whole frames were decoded.
    ASSERT_EQ(bytes.size(), std::size_t(40 * 48 * 64));
    std::vector<bool> seen(256, false);
    for (unsigned char b : bytes) seen[b] = true;
    const auto levels = std::size_t(std::count(seen.begin(), seen.end(), true));
    EXPECT_GE(levels, c.atLeast);
    EXPECT_LE(levels, c.atMost);
  }
}

TEST_F(WalkMovieTest, AnimationAndCinepakGiveThirtyFramesOfForty) {
  const struct {
    std::uint32_t type;
    const char* name;
  } codecs[] = {{media::MovieCodec("rle "), "qtrle"}, {media::MovieCodec("cvid"), "cinepak"}};
  for (const auto& c : codecs) {
    SCOPED_TRACE(c.name);
    WalkCompression params;
    params.codecType = c.type;
    params.frameRate = 15 << 16;
    const fs::path target = folder_ / (std::string(c.name) + ".mov");
    std::int32_t first = 0, last = 0;
    ASSERT_EQ(WriteWalkMovie(
                  [&](std::int32_t n) { return Painted(frame_, std::uint16_t(n * 2000), 0x8000); },
                  1, 30, frame_, params, target, &first, &last, [] { return false; }),
              0);
    EXPECT_EQ(last, 30);
    const std::string probe = RunTool(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,time_base,nb_read_frames:format=format_name "
        "-of default=noprint_wrappers=1 '" +
        target.string() + "'");
    // Substring search matters for the format, since ffprobe lists several names starting with
    // mov.
    for (const std::string& want :
         {std::string("codec_name=") + c.name, std::string("time_base=1/600"),
          std::string("nb_read_frames=30"), std::string("format_name=mov")})
      EXPECT_NE(probe.find(want), std::string::npos) << want << "\n" << probe;
    EXPECT_EQ(RunTool("ffprobe -v error -select_streams v:0 -show_entries packet=duration -of "
                      "csv=p=0 '" +
                      target.string() + "' | sort -u"),
              "40\n");
  }
}

TEST_F(WalkMovieTest, AMissingPictureOrAnInterruptionKeepsTheOlderFile) {
  const fs::path target = folder_ / "walk.mov";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // first case. All cases share this one file.
  std::ofstream(target) << "an older movie";
  WalkCompression params;
  params.codecType = media::MovieCodec("rle ");
  // The last frame reported is the last one written. Interrupting at 10 still keeps frame 10,
  // because its picture had been delivered. When frame 7 has no picture and the user also
  // interrupts, cancelling wins over the memory error and the last frame is 6.
  const struct {
    const char* label;
    std::int32_t missing;  // frame that gives no picture (0: none)
    std::int32_t stopAt;   // frame after whose asking the user interrupts (0: never)
    std::int16_t result;
    std::int32_t last;
  } cases[] = {{"no picture", 5, 0, kWalkMemFullErr, 4},
               {"interrupted", 0, 10, kWalkCancelled, 10},
               {"interrupted while no picture", 7, 7, kWalkCancelled, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::int32_t current = 0;
    std::int32_t first = 0, last = 0;
    EXPECT_EQ(WriteWalkMovie(
                  [&](std::int32_t n) -> tb::PicHandle {
                    // Recorded before the missing check, so the interruption test below sees this
                    // frame even when it gives no picture.
                    current = n;
                    if (n == c.missing) return tb::kNoHandle;
                    return Painted(frame_, 0x1000, 0x2000);
                  },
                  1, 30, frame_, params, target, &first, &last,
                  [&] { return c.stopAt != 0 && current >= c.stopAt; }),
              c.result);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, c.last);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), std::string("an older movie").size());
    // The older movie is the sole entry, so no partial output stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
  }
}

TEST_F(WalkMovieTest, BadParametersWriteNothing) {
  const fs::path target = folder_ / "walk.mov";
  // Always tries to paint a real picture, so the errors expected below come from the parameters.
  const auto any = [this](std::int32_t) { return Painted(frame_, 0, 0); };
  WalkCompression slow;
  slow.frameRate = 0;
  WalkCompression unknown;
  unknown.codecType = media::MovieCodec("zzzz");
  std::int32_t first = 0, last = 0;
  // In turn: a zero rate, a range that runs backwards, a frame of zero height, and a codec without
  // a writer, which reports the media layer's own error.
  EXPECT_EQ(WriteWalkMovie(any, 1, 3, frame_, slow, target, &first, &last), kWalkParamErr);
  EXPECT_EQ(WriteWalkMovie(any, 3, 1, frame_, WalkCompression{}, target, &first, &last),
            kWalkParamErr);
  EXPECT_EQ(
      WriteWalkMovie(any, 1, 3, tb::Rect{0, 0, 0, 10}, WalkCompression{}, target, &first, &last),
      kWalkParamErr);
  EXPECT_EQ(WriteWalkMovie(any, 1, 3, frame_, unknown, target, &first, &last),
            media::kNoMovieWriterErr);
  EXPECT_FALSE(fs::exists(target));
}
