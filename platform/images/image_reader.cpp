/*
 * Reads an image file into memory, picks the codec from its first bytes and returns the decoded
 * pixels. The codecs call back into StartImage, which checks the size and prepares the white
 * buffer, and into Damaged, which raises the failure for bad data. Failures raised while decoding
 * pass through ReadImageFile, which adds the file's path before they go on to the caller.
 */
#include "platform/images/image_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/failures/failures.h"
#include "platform/images/decoders.h"

namespace img {

ImageFormat SniffImageFormat(const std::uint8_t* bytes, std::size_t size) {
  // The length is tested first, so short or empty input never reaches memcmp. It is passed
  // explicitly because the TIFF marks contain a zero byte, where a string comparison would stop.
  auto starts = [&](const char* magic, std::size_t n) {
    return size >= n && std::memcmp(bytes, magic, n) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return ImageFormat::kPng;
  if (starts("\xFF\xD8\xFF", 3)) return ImageFormat::kJpeg;
  // TIFF has two marks, one for each byte order.
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return ImageFormat::kTiff;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return ImageFormat::kGif;
  return ImageFormat::kUnknown;
}

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPng:
      return "PNG";
    case ImageFormat::kJpeg:
      return "JPEG";
    case ImageFormat::kTiff:
      return "TIFF";
    case ImageFormat::kGif:
      return "GIF";
    case ImageFormat::kUnknown:
      break;
  }
  return "unknown";
}

namespace detail {

void Damaged(ImageFormat format, const std::string& why) {
  throw tb::FailureError(tb::kParamErr, tb::kDefaultFailureMessage,
                         std::string("The ") + ImageFormatName(format) +
                             " image is damaged and cannot be read: " + why);
}

// The order of the tests matters: with both sides known to be between 1 and 32767, the product
// cannot overflow 64 bits. An image of 8192 x 8192 is exactly 67108864 pixels and passes, while
// 9000 x 9000 makes 81000000 and is refused although each side is allowed.
void StartImage(ImageFormat format, std::int64_t width, std::int64_t height, DecodedImage& out) {
  if (width <= 0 || height <= 0) Damaged(format, "it has no pixels");
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
    throw tb::FailureError(tb::kMemFullErr, tb::kDefaultFailureMessage,
                           "The image is too large (" + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels).");
  out.width = static_cast<std::int32_t>(width);
  out.height = static_cast<std::int32_t>(height);
  // The white fill is needed by DecodeGif, which skips transparent pixels and those outside the
  // frame.
  out.rgb.assign(static_cast<std::size_t>(width * height * 3), 0xFF);
}

}  // namespace detail

DecodedImage DecodeImage(const std::uint8_t* bytes, std::size_t size) {
  DecodedImage out;
  switch (SniffImageFormat(bytes, size)) {
    case ImageFormat::kPng:
      detail::DecodePng(bytes, size, out);
      break;
    case ImageFormat::kJpeg:
      detail::DecodeJpeg(bytes, size, out);
      break;
    case ImageFormat::kTiff:
      detail::DecodeTiff(bytes, size, out);
      break;
    case ImageFormat::kGif:
      detail::DecodeGif(bytes, size, out);
      break;
    // Empty input ends here too, as it matches no mark.
    case ImageFormat::kUnknown:
      throw tb::FailureError(tb::kParamErr, tb::kDefaultFailureMessage,
                             "The file is not a PNG, JPEG, TIFF or GIF image.");
  }
  return out;
}

DecodedImage ReadImageFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only a missing file gives kFnfErr; other causes, such as denied permission, become kIoErr.
    const tb::OSErr code = errno == ENOENT ? tb::kFnfErr : tb::kIoErr;
    tb::FailureError e(code, tb::kDefaultFailureMessage, "The image file cannot be opened.");
    e.AddFile(path, tb::FileAction::kOpen);
    throw e;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    tb::FailureError e(tb::kIoErr, tb::kDefaultFailureMessage, "The image file cannot be read.");
    e.AddFile(path, tb::FileAction::kOpen);
    throw e;
  }
  try {
    return DecodeImage(bytes.data(), bytes.size());
  } catch (tb::FailureError& e) {
    e.AddFile(path, tb::FileAction::kOpen);
    throw;
  }
}

}  // namespace img
