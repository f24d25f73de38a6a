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

std::string Probe(const fs::path& movie) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
      movie.string() + "' 2>&1";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

class MovieWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("orb-movie-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    media::HideMediaLibrary(false);
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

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
    p.firstFrame = c.first;
    p.lastFrame = c.last;
    std::vector<std::int32_t> asked;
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
  const Case cases[] = {{"no frame", media::FrameAnswer::kNone, media::kNoFrameErr},
                        {"cancelled", media::FrameAnswer::kCancel, media::kMovieCancelled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(media::WriteMovie(path.string(), p,
                                [&](std::int32_t n, std::vector<std::uint32_t>& pixels) {
                                  return n == 3 ? c.third : Grey(n, pixels);
                                }),
              c.result);
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST_F(MovieWriterTest, BadParametersAndAMissingLibraryTouchNoFile) {
  const fs::path path = folder_ / "kept.mov";
  std::ofstream(path) << "an older movie";
  media::MovieParameters bad;
  bad.width = 0;
  EXPECT_EQ(media::WriteMovie(path.string(), bad, Grey), media::kMovieParamErr);
  media::MovieParameters reversed;
  reversed.firstFrame = 5;
  reversed.lastFrame = 4;
  EXPECT_EQ(media::WriteMovie(path.string(), reversed, Grey), media::kMovieParamErr);
  media::HideMediaLibrary(true);
  EXPECT_EQ(media::WriteMovie(path.string(), media::MovieParameters{}, Grey),
            media::kNoMovieWriterErr);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), std::string("an older movie").size());
}

}  // namespace
