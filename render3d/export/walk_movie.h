// The walk-through movie: frames handed in as pictures, one by one, drawn
// into a frame offscreen and compressed into a QuickTime movie (.mov) with
// one video track in time scale 600, each frame lasting trunc(600 / frame
// rate). The compressor, its quality and the colour depth come from the
// compression parameter block the walk-through tool keeps; depths 34, 36
// and 40 give grey frames. The movie is written beside the target and takes
// its name only when complete, so a failed or interrupted movie leaves the
// target as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "platform/quickdraw/qd_types.h"

namespace render3d {

// The standard compression parameters.
struct CompressionParams {
  std::int32_t flags = 0;
  std::uint32_t codecType = 0x6A706567;  // 'jpeg'
  std::uint32_t codec = 0;
  std::int32_t spatialQuality = 512;  // 0..1023
  std::int32_t temporalQuality = 0;
  std::int16_t depth = 32;
  std::int32_t frameRate = 15 << 16;  // 16.16 fixed
  std::int32_t keyFrameRate = 0;
  std::int32_t reserved[2] = {0, 0};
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
                            const tb::Rect& frameRect, const CompressionParams& params,
                            const std::filesystem::path& target, std::int32_t* outFirst,
                            std::int32_t* outLast, const WalkCancelProc& cancelled = {});

// Frames from a list of camera positions: frame n (from 1) is the picture
// `render` makes of camera n - 1.
template <class Camera>
WalkFrameProc FramesFromCameras(std::span<const Camera> cameras,
                                std::function<tb::PicHandle(const Camera&)> render) {
  return [cameras, render](std::int32_t n) -> tb::PicHandle {
    if (n < 1 || std::size_t(n) > cameras.size()) return tb::kNoHandle;
    return render(cameras[std::size_t(n - 1)]);
  };
}

}  // namespace render3d
