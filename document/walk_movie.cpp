/*
 * Renders a range of numbered pictures into a compressed movie by supplying frames on demand to
 * the media writer. WriteWalkMovie checks its input, fills in the movie parameters and passes a
 * callback that the writer calls with a frame number and a pixel buffer. For each number the
 * callback fetches a picture, RenderWalkFrame draws it offscreen into that buffer, and the picture
 * is then disposed. Variables captured by reference carry the last accepted frame and the last
 * drawing error out of the callback, because the writer's own result tells neither.
 */
#include "document/walk_movie.h"

#include <algorithm>

#include "core/user_abort.h"
#include "platform/media/movie_writer.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

// The grey depths are 32 plus the real bit count, so 34 gives 2, 36 gives 4 and 40 gives 8.
bool GreyDepth(std::int16_t depth, std::int16_t* bits) {
  const bool grey = depth == 34 || depth == 36 || depth == 40;
  if (bits) *bits = grey ? std::int16_t(depth - 32) : depth;
  return grey;
}

std::int32_t WalkFrameDuration(std::int32_t frameRate) {
  if (frameRate <= 0) return 0;
  // Both numbers are 16.16 fixed, so the quotient is a plain tick count: 15 frames a second is
  // 983040, and 39321600 / 983040 = 40. The 64-bit step is needed because 600 << 16 times larger
  // scales would soon overflow. A rate above 600 gives 0, which WriteWalkMovie refuses.
  return std::int32_t((std::int64_t(kWalkTimeScale) << 16) / frameRate);
}

namespace {

// Draws the picture into a 32-bit offscreen of the frame's size and copies
// its pixels out. Answers the playing's error.
std::int16_t RenderWalkFrame(tb::PicHandle picture, std::int32_t width, std::int32_t height,
                             std::vector<std::uint32_t>& pixels) {
  const tb::Rect bounds{0, 0, std::int16_t(height), std::int16_t(width)};
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::GWorldPtr world = nullptr;
  const std::int16_t made = tb::NewGWorld(&world, 32, &bounds, tb::kNoHandle, nullptr, 0);
  // Nothing has been switched yet, so this return needs no restoring of the port.
  if (made != 0 || !world) return made != 0 ? made : kWalkMemFullErr;
  tb::SetGWorld(world, nullptr);
  tb::ClipRect(&bounds);
  // A new offscreen has undefined contents, and a picture need not paint every pixel.
  tb::EraseRect(&bounds);
  const tb::PictPlayResult played = tb::PlayPicture(picture, &bounds);
  tb::SetGWorld(savedPort, savedDevice);
  tb::PixMapHandle map = tb::GetGWorldPixMap(world);
  const auto* base = reinterpret_cast<const std::uint8_t*>(tb::GetPixBaseAddr(map));
  const std::int32_t rowBytes = tb::GetPixRowBytes(map);
  for (std::int32_t v = 0; v < height; ++v) {
    // Rows are stepped by rowBytes, which may be larger than width * 4. The output is packed
    // without gaps, and `pixels` must already hold width * height entries.
    const auto* row = reinterpret_cast<const std::uint32_t*>(base + std::ptrdiff_t(v) * rowBytes);
    for (std::int32_t x = 0; x < width; ++x)
      pixels[std::size_t(v) * std::size_t(width) + std::size_t(x)] = 0xFF000000u | row[x];
  }
  tb::DisposeGWorld(world);
  return played.err;
}

}  // namespace

std::int16_t WriteWalkMovie(const WalkFrameProc& frame, std::int32_t first, std::int32_t last,
                            const tb::Rect& frameRect, const WalkCompression& params,
                            const std::filesystem::path& target, std::int32_t* outFirst,
                            std::int32_t* outLast, const WalkCancelProc& cancelled) {
  // Set before the parameter check, so both outputs are defined on every return.
  if (outFirst) *outFirst = first;
  if (outLast) *outLast = first;
  const std::int32_t width = std::int32_t(frameRect.right) - frameRect.left;
  const std::int32_t height = std::int32_t(frameRect.bottom) - frameRect.top;
  const std::int32_t duration = WalkFrameDuration(params.frameRate);
  if (!frame || width <= 0 || height <= 0 || duration <= 0 || last < first || target.empty())
    return kWalkParamErr;
  const WalkCancelProc interrupted = cancelled ? cancelled : WalkCancelProc(UserAbortRequested);

  media::MovieParameters movie;
  movie.width = width;
  movie.height = height;
  // Whole frames per second from the truncated duration: 40 ticks give 15. The lower bound of 1
  // covers rates under one frame a second, where 600 / 1200 would give 0.
  movie.framesPerSecond = std::max(1, kWalkTimeScale / duration);
  movie.firstFrame = first;
  movie.lastFrame = last;
  movie.codecType = params.codecType;
  movie.spatialQuality = std::clamp<std::int32_t>(params.spatialQuality, 0, 1023);
  movie.timeScale = kWalkTimeScale;
  movie.frameDuration = duration;
  std::int16_t bits = 8;
  movie.grey = GreyDepth(params.depth, &bits);
  movie.greyBits = bits;
  if (!media::MovieCodecAvailable(params.codecType)) return media::kNoMovieWriterErr;

  std::int16_t frameError = 0;
  std::int32_t accepted = first;
  bool anyAccepted = false;
  const std::int16_t result = media::WriteMovie(
      target.string(), movie, [&](std::int32_t n, std::vector<std::uint32_t>& pixels) {
        // The previous frame was handed to the compressor whole: it counts.
        if (n > first) {
          // A request for frame n shows that n - 1 was taken: with first 10, a request for 12
          // makes 11 the last accepted frame.
          accepted = n - 1;
          anyAccepted = true;
        }
        if (interrupted()) return media::FrameAnswer::kCancel;
        const tb::PicHandle picture = frame(n);
        if (!picture) {
          // Asked again because the user may have interrupted while the picture was being made;
          // that must not be reported as a memory error.
          if (interrupted()) return media::FrameAnswer::kCancel;
          frameError = kWalkMemFullErr;
          return media::FrameAnswer::kNone;
        }
        frameError = RenderWalkFrame(picture, width, height, pixels);
        tb::KillPicture(picture);
        if (frameError != 0) return media::FrameAnswer::kNone;
        return media::FrameAnswer::kFrame;
      });
  if (result == 0) {
    // No request follows the last frame, so only the writer's success can confirm it.
    accepted = last;
    anyAccepted = true;
  }
  if (outLast && anyAccepted) *outLast = accepted;
  if (result == media::kMovieCancelled) return kWalkCancelled;
  // The writer knows only that no frame came; frameError holds the reason.
  if (result == media::kNoFrameErr) return frameError != 0 ? frameError : kWalkMemFullErr;
  return result;
}
