// The image writers: PNG (libpng), JPEG (libjpeg), TIFF (libtiff), BMP and
// Photoshop (our own small writers) from rows of 8-bit RGB pixels.
//
// A RowImageWriter takes the image's rows top to bottom, one at a time, and
// never holds more than a row itself: BMP rows go to their place from the
// file's end, the Photoshop writer puts each row's three channels into their
// planes. Every image records its resolution in dots per inch. A failure
// (no room, an unwritable file, a library error) raises a failure naming
// the file; the caller deletes what was written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace img {

// The formats by their export format index.
enum class WriteFormat : std::int16_t {
  kBmp = 1,
  kJpeg = 2,
  kPhotoshop = 3,
  kTiff = 6,
  kPng = 7,
  kGif = 8
};

// Up to 256 colours for `rgb` (count x 3 bytes): the exact colours when
// there are no more, else a median cut of the colours at 5 bits a channel.
std::vector<std::uint32_t> MedianCutPalette(const std::uint8_t* rgb, std::size_t count);

class RowImageWriter {
 public:
  virtual ~RowImageWriter() = default;
  // `rgb`: width x 3 bytes.
  virtual void WriteRow(const std::uint8_t* rgb) = 0;
  // Completes the file after the last row.
  virtual void Finish() = 0;
};

// JPEG quality is 90.
std::unique_ptr<RowImageWriter> OpenRowImageWriter(WriteFormat format, const std::string& path,
                                                   std::int32_t width, std::int32_t height,
                                                   std::int32_t dotsPerInch);

}  // namespace img
