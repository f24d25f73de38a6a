// The codecs behind DecodeImage; each fills `out` or raises a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/images/image_reader.h"

namespace img::detail {

void DecodePng(const std::uint8_t* bytes, std::size_t size, DecodedImage& out);
void DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedImage& out);
void DecodeTiff(const std::uint8_t* bytes, std::size_t size, DecodedImage& out);
void DecodeGif(const std::uint8_t* bytes, std::size_t size, DecodedImage& out);

// Raises the failure for damaged data of a format, with the codec's words.
[[noreturn]] void Damaged(ImageFormat format, const std::string& why);
// Checks the size against the limits and sizes out.rgb (white); raises
// kMemFullErr when too large and kParamErr for an empty image.
void StartImage(ImageFormat format, std::int64_t width, std::int64_t height, DecodedImage& out);

}  // namespace img::detail
