// "ibJPG2.flt": JPEG images through libjpeg, decoded to RGB and sent as
// 24-bit cell arrays of at most 64 rows.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "filters/module_support.h"

namespace {
struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1); }
void Quiet(j_common_ptr) {}
}  // namespace

std::int32_t ReadForeignFile(const char* path, filtermod::ElementWriter& writer) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return 2;
  jpeg_decompress_struct info{};
  Failure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = OnError;
  failure.manager.output_message = Quiet;
  std::vector<std::uint8_t> rgb;
  std::int32_t width = 0, height = 0;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return 3;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = std::int32_t(info.output_width);
  height = std::int32_t(info.output_height);
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return 3;
  }
  rgb.resize(std::size_t(width) * 3 * std::size_t(height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb.data() + std::size_t(info.output_scanline) * std::size_t(width) * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  filtermod::SendRasterImage(writer, width, height, rgb.data(), std::size_t(width) * 3);
  return 0;
}
