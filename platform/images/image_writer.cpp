#include "platform/images/image_writer.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/failures/failures.h"

namespace img {
namespace {

constexpr std::int16_t kWriteError = -36;  // I/O error

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  tb::Failure(kWriteError, 0, path + ": " + what);
}

// A plain file written in order or at chosen places.
class File {
 public:
  explicit File(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
    if (!f_) Fail(path, "cannot be created");
  }
  ~File() {
    if (f_) std::fclose(f_);
  }
  void Write(const void* data, std::size_t n) {
    if (n && std::fwrite(data, 1, n, f_) != n) Fail(path_, "cannot be written (disk full?)");
  }
  void Seek(std::int64_t at) {
    if (std::fseek(f_, long(at), SEEK_SET) != 0) Fail(path_, "cannot be written");
  }
  void U16BE(std::uint32_t v) {
    const std::uint8_t b[2] = {std::uint8_t(v >> 8), std::uint8_t(v)};
    Write(b, 2);
  }
  void U32BE(std::uint32_t v) {
    U16BE(v >> 16);
    U16BE(v & 0xFFFF);
  }
  void U16LE(std::uint32_t v) {
    const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    Write(b, 2);
  }
  void U32LE(std::uint32_t v) {
    U16LE(v & 0xFFFF);
    U16LE(v >> 16);
  }
  void Close() {
    if (f_ && std::fclose(f_) != 0) {
      f_ = nullptr;
      Fail(path_, "cannot be written (disk full?)");
    }
    f_ = nullptr;
  }
  FILE* Handle() { return f_; }

 private:
  std::string path_;
  FILE* f_;
};

// ---- PNG ----

class PngWriter : public RowImageWriter {
 public:
  PngWriter(const std::string& path, std::int32_t w, std::int32_t h, std::int32_t dpi)
      : path_(path), file_(path) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
    if (!info_) Fail(path, "no memory for the PNG writer");
    if (setjmp(png_jmpbuf(png_))) Fail(path_, "PNG error");
    png_init_io(png_, file_.Handle());
    png_set_IHDR(png_, info_, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const auto perMetre = png_uint_32(std::lround(dpi / 0.0254));
    png_set_pHYs(png_, info_, perMetre, perMetre, PNG_RESOLUTION_METER);
    // Drawings are mostly white: fast compression already packs them well,
    // and keeps the export within a few redraws of the same pixels.
    png_set_compression_level(png_, 1);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png_, info_);
  }
  ~PngWriter() override { png_destroy_write_struct(&png_, &info_); }
  void WriteRow(const std::uint8_t* rgb) override {
    if (setjmp(png_jmpbuf(png_))) Fail(path_, "PNG error");
    png_write_row(png_, const_cast<png_bytep>(rgb));
  }
  void Finish() override {
    if (setjmp(png_jmpbuf(png_))) Fail(path_, "PNG error");
    png_write_end(png_, info_);
    file_.Close();
  }

 private:
  std::string path_;
  File file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// ---- JPEG ----

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

class JpegWriter : public RowImageWriter {
 public:
  JpegWriter(const std::string& path, std::int32_t w, std::int32_t h, std::int32_t dpi)
      : path_(path), file_(path) {
    info_.err = jpeg_std_error(&error_.mgr);
    error_.mgr.error_exit = JpegFail;
    if (setjmp(error_.jump)) Fail(path_, "JPEG error");
    jpeg_create_compress(&info_);
    created_ = true;
    jpeg_stdio_dest(&info_, file_.Handle());
    info_.image_width = JDIMENSION(w);
    info_.image_height = JDIMENSION(h);
    info_.input_components = 3;
    info_.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info_);
    jpeg_set_quality(&info_, 90, TRUE);
    info_.density_unit = 1;
    info_.X_density = UINT16(dpi);
    info_.Y_density = UINT16(dpi);
    jpeg_start_compress(&info_, TRUE);
  }
  ~JpegWriter() override {
    if (created_) jpeg_destroy_compress(&info_);
  }
  void WriteRow(const std::uint8_t* rgb) override {
    if (setjmp(error_.jump)) Fail(path_, "JPEG error");
    JSAMPROW row = const_cast<JSAMPROW>(rgb);
    jpeg_write_scanlines(&info_, &row, 1);
  }
  void Finish() override {
    if (setjmp(error_.jump)) Fail(path_, "JPEG error");
    jpeg_finish_compress(&info_);
    file_.Close();
  }

 private:
  std::string path_;
  File file_;
  jpeg_compress_struct info_{};
  JpegError error_{};
  bool created_ = false;
};

// ---- TIFF ----

class TiffWriter : public RowImageWriter {
 public:
  TiffWriter(const std::string& path, std::int32_t w, std::int32_t h, std::int32_t dpi)
      : path_(path), row_(std::size_t(w) * 3) {
    TIFFSetWarningHandler(nullptr);
    tiff_ = TIFFOpen(path.c_str(), "w");
    if (!tiff_) Fail(path, "cannot be created");
    TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
    TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
    TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff_, 0));
    TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, float(dpi));
  }
  ~TiffWriter() override {
    if (tiff_) TIFFClose(tiff_);
  }
  void WriteRow(const std::uint8_t* rgb) override {
    std::memcpy(row_.data(), rgb, row_.size());
    if (TIFFWriteScanline(tiff_, row_.data(), next_++, 0) < 0) Fail(path_, "cannot be written");
  }
  void Finish() override {
    TIFF* t = tiff_;
    tiff_ = nullptr;
    if (!TIFFFlush(t)) {
      TIFFClose(t);
      Fail(path_, "cannot be written");
    }
    TIFFClose(t);
  }

 private:
  std::string path_;
  TIFF* tiff_ = nullptr;
  std::vector<std::uint8_t> row_;
  std::uint32_t next_ = 0;
};

// ---- BMP: 24-bit, rows bottom up, each row at its place ----

class BmpWriter : public RowImageWriter {
 public:
  BmpWriter(const std::string& path, std::int32_t w, std::int32_t h, std::int32_t dpi)
      : file_(path),
        width_(w),
        height_(h),
        stride_((std::int64_t(w) * 3 + 3) & ~std::int64_t(3)),
        row_(std::size_t(stride_), 0) {
    const std::int64_t data = stride_ * h;
    const auto perMetre = std::uint32_t(std::lround(dpi / 0.0254));
    file_.Write("BM", 2);
    file_.U32LE(std::uint32_t(54 + data));
    file_.U32LE(0);
    file_.U32LE(54);
    file_.U32LE(40);
    file_.U32LE(std::uint32_t(w));
    file_.U32LE(std::uint32_t(h));
    file_.U16LE(1);
    file_.U16LE(24);
    file_.U32LE(0);
    file_.U32LE(std::uint32_t(data));
    file_.U32LE(perMetre);
    file_.U32LE(perMetre);
    file_.U32LE(0);
    file_.U32LE(0);
  }
  void WriteRow(const std::uint8_t* rgb) override {
    for (std::int32_t x = 0; x < width_; ++x) {
      row_[std::size_t(3 * x)] = rgb[3 * x + 2];
      row_[std::size_t(3 * x + 1)] = rgb[3 * x + 1];
      row_[std::size_t(3 * x + 2)] = rgb[3 * x];
    }
    file_.Seek(54 + std::int64_t(height_ - 1 - next_++) * stride_);
    file_.Write(row_.data(), row_.size());
  }
  void Finish() override { file_.Close(); }

 private:
  File file_;
  std::int32_t width_, height_;
  std::int64_t stride_;
  std::vector<std::uint8_t> row_;
  std::int32_t next_ = 0;
};

// ---- Photoshop: one RGB image, raw, the three channels as planes ----

class PsdWriter : public RowImageWriter {
 public:
  PsdWriter(const std::string& path, std::int32_t w, std::int32_t h, std::int32_t dpi)
      : file_(path), width_(w), height_(h), plane_(std::vector<std::uint8_t>(std::size_t(w))) {
    file_.Write("8BPS", 4);
    file_.U16BE(1);
    file_.Write("\0\0\0\0\0\0", 6);
    file_.U16BE(3);
    file_.U32BE(std::uint32_t(h));
    file_.U32BE(std::uint32_t(w));
    file_.U16BE(8);
    file_.U16BE(3);  // RGB
    file_.U32BE(0);  // no colour mode data
    // Image resources: the resolution (1005).
    file_.U32BE(12 + 16);
    file_.Write("8BIM", 4);
    file_.U16BE(1005);
    file_.U16BE(0);  // empty name, padded
    file_.U32BE(16);
    file_.U32BE(std::uint32_t(dpi) << 16);
    file_.U16BE(1);
    file_.U16BE(1);
    file_.U32BE(std::uint32_t(dpi) << 16);
    file_.U16BE(1);
    file_.U16BE(1);
    file_.U32BE(0);  // no layer and mask section
    file_.U16BE(0);  // raw data
    dataStart_ = 26 + 4 + 4 + 28 + 4 + 2;
  }
  void WriteRow(const std::uint8_t* rgb) override {
    for (int c = 0; c < 3; ++c) {
      for (std::int32_t x = 0; x < width_; ++x) plane_[std::size_t(x)] = rgb[3 * x + c];
      file_.Seek(dataStart_ + (std::int64_t(c) * height_ + next_) * width_);
      file_.Write(plane_.data(), plane_.size());
    }
    ++next_;
  }
  void Finish() override { file_.Close(); }

 private:
  File file_;
  std::int32_t width_, height_;
  std::vector<std::uint8_t> plane_;
  std::int64_t dataStart_ = 0;
  std::int32_t next_ = 0;
};

}  // namespace

std::unique_ptr<RowImageWriter> OpenRowImageWriter(WriteFormat format, const std::string& path,
                                                   std::int32_t width, std::int32_t height,
                                                   std::int32_t dotsPerInch) {
  switch (format) {
    case WriteFormat::kPng:
      return std::make_unique<PngWriter>(path, width, height, dotsPerInch);
    case WriteFormat::kJpeg:
      return std::make_unique<JpegWriter>(path, width, height, dotsPerInch);
    case WriteFormat::kTiff:
      return std::make_unique<TiffWriter>(path, width, height, dotsPerInch);
    case WriteFormat::kBmp:
      return std::make_unique<BmpWriter>(path, width, height, dotsPerInch);
    case WriteFormat::kPhotoshop:
      return std::make_unique<PsdWriter>(path, width, height, dotsPerInch);
  }
  tb::Failure(-50, 0, path + ": no writer for this format");
}

}  // namespace img
