// Compresses single frames with one of the movie codecs, for movie files
// that the program lays out itself (the panorama movie): each frame of
// 32-bit pixels (0xAARRGGBB words, rows top to bottom) gives one sample of
// the codec's bytes, with its key-frame flag.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace media {

struct EncodedSample {
  std::vector<std::uint8_t> bytes;
  bool key = true;
};

class FrameEncoder {
 public:
  FrameEncoder();
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;
  // Opens the codec of `codecType` (a four-character type of
  // MovieParameters) for frames of the size at spatial quality 0..1023.
  // Answers 0, kNoMovieWriterErr when the codec is missing, kMovieParamErr
  // for an empty size.
  std::int16_t Open(std::uint32_t codecType, std::int32_t width, std::int32_t height,
                    std::int32_t quality);
  // Compresses one frame (width x height words) into `sample`. Answers 0,
  // kMovieParamErr for a frame of the wrong size or kMovieFileErr.
  std::int16_t Encode(const std::vector<std::uint32_t>& pixels, EncodedSample* sample);
  // The pixel depth the codec stores (24 for colour codecs).
  std::int16_t Depth() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace media
