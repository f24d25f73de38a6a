/*
 * Writes the frame buffer to a PNG file through libpng, one converted row at a time. Errors inside
 * libpng jump back to the setjmp point, and both outcomes then meet at the same cleanup, which
 * removes an incomplete file before raising the failure.
 */
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/host/headless/headless_host.h"

namespace host {

void HeadlessHost::WritePng(const std::string& path) const {
  const FrameBuffer& fb = screen_;
  if (fb.width() <= 0 || fb.height() <= 0) tb::Failure(tb::kParamErr, 0, "empty screen");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                       &std::fclose);
  if (!file) tb::Failure(tb::kIoErr, 0, "cannot create " + path);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) tb::Failure(tb::kMemFullErr);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    tb::Failure(tb::kMemFullErr);
  }
  // Made before setjmp, like the file handle, so that a jump out of libpng skips no destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(fb.width()) * 3);
  volatile bool failed = false;  // set after the jump back from libpng
  if (setjmp(png_jmpbuf(png))) {
    failed = true;
  } else {
    png_init_io(png, file.get());
    png_set_IHDR(png, info, fb.width(), fb.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < fb.height(); ++y) {
      const std::uint32_t* src = fb.Row(y);
      for (int x = 0; x < fb.width(); ++x) {
        // The casts keep the low 8 bits: 0x00112233 becomes the bytes 0x11, 0x22, 0x33.
        row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // Flushing here brings out write errors still hidden in the stdio buffer, such as a full disk.
  if (failed || std::fflush(file.get()) != 0) {
    file.reset();
    std::remove(path.c_str());
    tb::Failure(tb::kIoErr, 0, "cannot write " + path);
  }
}

}  // namespace host
