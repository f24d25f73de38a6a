// Single frames compressed with the movie codecs: the answers for a missing
// codec, an empty size and a frame of the wrong size, and samples that
// stand alone.
#include "platform/media/frame_encoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/media/movie_writer.h"

namespace {

TEST(FrameEncoder, BadRequestsAreAnswered) {
  media::FrameEncoder encoder;
  media::EncodedSample sample;
  const std::vector<std::uint32_t> pixels(16 * 8, 0xFF336699u);
  // Encoding before any Open has to answer with an error code.
  EXPECT_EQ(encoder.Encode(pixels, &sample), media::kMovieFileErr) << "not open";
  const struct {
    std::uint32_t codec;
    std::int32_t width, height;
    std::int16_t expected;
  } cases[] = {
      {media::MovieCodec("cvid"), 0, 8, media::kMovieParamErr},
      {media::MovieCodec("cvid"), 16, -1, media::kMovieParamErr},
      {media::MovieCodec("xxxx"), 16, 8, media::kNoMovieWriterErr},
  };
  for (const auto& c : cases) EXPECT_EQ(encoder.Open(c.codec, c.width, c.height, 768), c.expected);
  // The same encoder opens properly after three refused attempts, so a failed Open must leave it
  // usable.
  ASSERT_EQ(encoder.Open(media::MovieCodec("cvid"), 16, 8, 768), 0);
  // The open size needs 16 * 8 = 128 pixels; 10 must be refused before they are read as a full
  // frame.
  EXPECT_EQ(encoder.Encode(std::vector<std::uint32_t>(10), &sample), media::kMovieParamErr);
}

TEST(FrameEncoder, EachFrameGivesAKeySampleOfItsOwn) {
  for (const char* codec : {"cvid", "jpeg", "png "}) {
    SCOPED_TRACE(codec);
    media::FrameEncoder encoder;
    // Packs the four characters with the first in the top byte, so "cvid" gives 0x63766964. The
    // cast to uint8_t stops a negative char from spreading its sign over the other bytes.
    const std::uint32_t type = std::uint32_t(std::uint8_t(codec[0])) << 24 |
                               std::uint32_t(std::uint8_t(codec[1])) << 16 |
                               std::uint32_t(std::uint8_t(codec[2])) << 8 | std::uint8_t(codec[3]);
    ASSERT_EQ(encoder.Open(type, 768, 32, 768), 0);
    for (int frame = 0; frame < 3; ++frame) {
      std::vector<std::uint32_t> pixels(768 * 32);
      // The green ramp moves by 50 per frame: pixel 0 holds 0, 50 and 100. The frames are related
      // but differ, and still each must come out as a key sample.
      for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | std::uint32_t((i + std::size_t(frame) * 50) & 0xFF) << 8;
      media::EncodedSample sample;
      ASSERT_EQ(encoder.Encode(pixels, &sample), 0);
      EXPECT_FALSE(sample.bytes.empty());
      EXPECT_TRUE(sample.key);
    }
  }
}

}  // namespace
