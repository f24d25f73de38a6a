// Writes a QuickTime movie (MOV container) from frames handed in one by one.
//
// The video track is H.264 when libavcodec has an H.264 encoder and Motion
// JPEG otherwise. Frames come from a callback as 32-bit pixels (one 0xAARRGGBB
// word per pixel, rows top to bottom) of exactly the movie's size; they are
// converted to the encoder's pixel format with libswscale. A frame callback
// that answers false ends the movie with kNoFrameErr. On any error the partly
// written temporary file is removed, so a failed movie never leaves a file
// behind nor harms the file it would have replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace media {

// The frame callback gave no picture.
inline constexpr std::int16_t kNoFrameErr = -2019;
// The media library cannot write movies (no muxer or encoder, or hidden).
inline constexpr std::int16_t kNoMovieWriterErr = -5551;
// The file could not be created or written.
inline constexpr std::int16_t kMovieFileErr = -36;
// Bad parameters: empty size, odd range, no frames.
inline constexpr std::int16_t kMovieParamErr = -50;
// The user cancelled: the callback answered cancel.
inline constexpr std::int16_t kMovieCancelled = -128;

struct MovieParameters {
  std::int32_t width = 320;
  std::int32_t height = 240;
  std::int32_t framesPerSecond = 15;
  std::int32_t firstFrame = 1;
  std::int32_t lastFrame = 1;  // inclusive
  // The compressor, as a four-character codec type ('jpeg', 'png ', 'raw ',
  // 'rle ', 'cvid', 'smc ', 'mp4v'); 0 keeps the default choice above.
  std::uint32_t codecType = 0;
  // 0..1023, mapped linearly onto the encoder's quality scale; below 0 the
  // encoder's default.
  std::int32_t spatialQuality = -1;
  // With a time scale, the track counts in 1/timeScale seconds and each
  // frame lasts trunc(timeScale / framesPerSecond); 0 counts in frames.
  std::int32_t timeScale = 0;
  // With a time scale, a frame duration above 0 replaces the one the frame
  // rate gives.
  std::int32_t frameDuration = 0;
  // Grey frames: every pixel becomes its luminance before compression,
  // kept to `greyBits` bits (1 to 8: 2 to 256 levels spread over black to
  // white).
  bool grey = false;
  std::int32_t greyBits = 8;
};

inline constexpr std::uint32_t MovieCodec(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}
// True when the codec type names a compressor this build can use.
bool MovieCodecAvailable(std::uint32_t codecType);

enum class FrameAnswer { kFrame, kNone, kCancel };
// Fills `pixels` (width × height words) with frame `n`.
using MovieFrameProc =
    std::function<FrameAnswer(std::int32_t n, std::vector<std::uint32_t>& pixels)>;

// Writes the frames firstFrame..lastFrame to `path`. Answers 0 or one of the
// codes above (an FFmpeg failure while encoding answers kMovieFileErr). The
// movie is written into a temporary file beside `path` and renamed over it
// only when complete: on any error or cancel `path` is left as it was.
std::int16_t WriteMovie(const std::string& path, const MovieParameters& parameters,
                        const MovieFrameProc& frame);

}  // namespace media
