// JPEG through libjpeg-turbo, converted to RGB by the library (grey and
// YCbCr); CMYK files (Adobe's inverted form) are turned to RGB here.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "platform/images/decoders.h"

namespace img::detail {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void QuietMessage(j_common_ptr, int) {}

// Runs the decompression; answers false with err.message filled on failure.
// No C++ object lives in this frame, so the long jump skips no destructor.
bool Run(jpeg_decompress_struct& info, ErrorManager& err, const std::uint8_t* bytes,
         std::size_t size, DecodedImage& out, std::uint8_t* row, std::size_t rowSize,
         bool& tooLarge) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_calc_output_dimensions(&info);
  if (out.width != static_cast<std::int32_t>(info.output_width) ||
      out.height != static_cast<std::int32_t>(info.output_height) ||
      rowSize < static_cast<std::size_t>(info.output_width) * info.output_components) {
    tooLarge = true;  // the caller sizes the buffers from a first header pass
    return false;
  }
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    const std::int32_t y = static_cast<std::int32_t>(info.output_scanline);
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&info, rows, 1);
    std::uint8_t* dst = out.rgb.data() + static_cast<std::size_t>(y) * out.width * 3;
    for (std::int32_t x = 0; x < out.width; ++x) {
      if (cmyk) {
        // Adobe writes CMYK inverted: the stored value is 255 - ink.
        const std::uint8_t* s = row + x * 4;
        for (int c = 0; c < 3; ++c)
          dst[x * 3 + c] = static_cast<std::uint8_t>((s[c] * s[3] + 127) / 255);
      } else {
        for (int c = 0; c < 3; ++c) dst[x * 3 + c] = row[x * 3 + c];
      }
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

// Reads the header only, for the output size.
bool Measure(const std::uint8_t* bytes, std::size_t size, std::int64_t& w, std::int64_t& h,
             ErrorManager& err) {
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = QuietMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  w = info.image_width;
  h = info.image_height;
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

void DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedImage& out) {
  ErrorManager err{};
  std::int64_t w = 0, h = 0;
  if (!Measure(bytes, size, w, h, err)) Damaged(ImageFormat::kJpeg, err.message);
  StartImage(ImageFormat::kJpeg, w, h, out);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4);
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = QuietMessage;
  bool tooLarge = false;
  const bool ok = Run(info, err, bytes, size, out, row.data(), row.size(), tooLarge);
  jpeg_destroy_decompress(&info);
  if (!ok) Damaged(ImageFormat::kJpeg, tooLarge ? "its size changed while reading" : err.message);
}

}  // namespace img::detail
