// The walk-through movie: frames handed in as pictures, one by one, drawn
// into a frame offscreen and compressed into a QuickTime movie (.mov) with
// one video track in time scale 600, each frame lasting trunc(600 / frame
// rate). The compressor, its quality and the colour depth come from the
// walk-through compression settings; depths 34, 36
// and 40 give grey frames. The movie is written beside the target and takes
// its name only when complete, so a failed or interrupted movie leaves the
// target as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/quickdraw/qd_types.h"

// How walk-through movies are compressed: the compressor (a four-character
// codec type), its spatial quality 0..1023, the colour depth (34, 36 and 40
// are 4, 16 and 256 greys), the frame rate (16.16 fixed; each frame lasts
// trunc(600 / rate) in time scale 600) and the key-frame rate.
struct WalkCompression {
  std::uint32_t codecType = 0x6A706567;  // 'jpeg'
  std::int32_t spatialQuality = 512;
  std::int16_t depth = 32;
  std::int32_t frameRate = 15 << 16;
  std::int32_t keyFrameRate = 0;
};

inline constexpr std::int32_t kWalkTimeScale = 600;
inline constexpr std::int16_t kWalkMemFullErr = -108;
inline constexpr std::int16_t kWalkCancelled = -128;
inline constexpr std::int16_t kWalkParamErr = -50;

// True for the grey depths 34, 36 and 40; `bits` gets 2, 4 or 8 (the depth
// itself for other depths).
bool GreyDepth(std::int16_t depth, std::int16_t* bits = nullptr);
// trunc(600 / frame rate) for a 16.16 frame rate; 0 for a rate of 0 or less.
std::int32_t WalkFrameDuration(std::int32_t frameRate);

// Answers the picture of frame `n`, or none; the movie writer disposes it
// once drawn.
using WalkFrameProc = std::function<tb::PicHandle(std::int32_t n)>;
// The user-interrupt poll; the default asks the user-abort poll.
using WalkCancelProc = std::function<bool()>;

// Writes frames first..last into `target`. Answers 0, -108 when a frame
// gives no picture (unless the user interrupted) or memory is short, -128
// when the user interrupted, -50 for bad parameters, or the movie writer's
// code. `outFirst` and `outLast` give the first frame and the last frame
// accepted.
std::int16_t WriteWalkMovie(const WalkFrameProc& frame, std::int32_t first, std::int32_t last,
                            const tb::Rect& frameRect, const WalkCompression& params,
                            const std::filesystem::path& target, std::int32_t* outFirst,
                            std::int32_t* outLast, const WalkCancelProc& cancelled = {});
