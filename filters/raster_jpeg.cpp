// "ibJPG2.flt": JPEG images through libjpeg, decoded to RGB 64 rows at a
// time and sent as 24-bit cell arrays of at most 64 rows. An image of more
// than filtermod::kMaxImagePixels pixels, one whose decoder would need more
// than kDecoderMemory, and one whose data ends before its last row are
// refused: the module cannot read them.
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "filters/module_support.h"

namespace {

// What libjpeg may allocate for one image (a progressive image keeps all
// its coefficients).
constexpr long kDecoderMemory = 128L << 20;

struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1); }
// Warnings are quiet, except that the data ended early: the rows after it
// would be made up.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) OnError(info);
}

// Each libjpeg call that may fail runs inside one of these, whose frame
// holds nothing to destroy: a failure comes back here as false.
bool Start(jpeg_decompress_struct* info, Failure* failure, FILE* file) {
  if (setjmp(failure->jump)) return false;
  jpeg_create_decompress(info);
  jpeg_stdio_src(info, file);
  jpeg_read_header(info, TRUE);
  if (!filtermod::ImageSizeAllowed(info->image_width, info->image_height)) return false;
  info->out_color_space = JCS_RGB;
  info->mem->max_memory_to_use = kDecoderMemory;
  jpeg_start_decompress(info);
  return info->output_components == 3;
}
bool ReadRows(jpeg_decompress_struct* info, Failure* failure, std::uint8_t* out, std::size_t stride,
              std::int32_t rows) {
  if (setjmp(failure->jump)) return false;
  for (std::int32_t r = 0; r < rows; ++r) {
    JSAMPROW row = out + std::size_t(r) * stride;
    if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
  }
  return true;
}
bool Finish(jpeg_decompress_struct* info, Failure* failure) {
  if (setjmp(failure->jump)) return false;
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return kFilterFileUnreadable;
  jpeg_decompress_struct info{};
  Failure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = OnError;
  failure.manager.emit_message = OnMessage;
  bool read = Start(&info, &failure, file);
  if (read) {
    read = filtermod::SendRasterStrips(
        writer, std::int32_t(info.output_width), std::int32_t(info.output_height),
        [&](std::int32_t, std::int32_t rows, std::uint8_t* out, std::size_t stride) {
          return ReadRows(&info, &failure, out, stride, rows);
        });
    read = read && Finish(&info, &failure);
  }
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return read ? 0 : kFilterFileUnreadable;
}
