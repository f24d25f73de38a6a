/*
 * Turns rows of 8-bit RGB pixels into image files of six formats, each behind the same row
 * interface. OpenRowImageWriter picks the writer, whose constructor creates the file; the caller
 * then passes the rows top to bottom through WriteRow and calls Finish once. PNG packs groups of
 * rows on worker threads, BMP and Photoshop seek to each row's place, and JPEG and TIFF hand rows
 * to their libraries. GIF gathers the whole picture and writes it in Finish, with colours from
 * MedianCutPalette. Write errors leave through Fail, some of them only in Finish, so a file counts
 * as written once Finish has returned.
 */
#include "platform/images/image_writer.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "platform/failures/failures.h"

namespace img {
namespace {

constexpr std::int16_t kWriteError = -36;  // I/O error

// Does not return, so code after a call can rely on the tested condition: past the check in File's
// constructor, f_ is not null.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  tb::Failure(kWriteError, 0, path + ": " + what);
}

// A plain file written in order or at chosen places.
class File {
 public:
  // Opening with "wb" empties an existing file at once, so its old contents are gone even if a
  // later step fails.
  explicit File(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
    if (!f_) Fail(path, "cannot be created");
  }
  // Closes a file that Close has not, as when a failure ends a writer early. The result is ignored
  // here, so a write error held back in the buffer shows only through Close.
  ~File() {
    if (f_) std::fclose(f_);
  }
  // A length of 0 skips the call, and data may then be null, as for the PNG end chunk. Because
  // stdio buffers, a full disk may show up only in a later write, a seek or Close.
  void Write(const void* data, std::size_t n) {
    if (n && std::fwrite(data, 1, n, f_) != n) Fail(path_, "cannot be written (disk full?)");
  }
  // A place past the present end is allowed: BMP starts with the row that lies last in the file,
  // and later rows fill the space before it.
  void Seek(std::int64_t at) {
    if (std::fseek(f_, long(at), SEEK_SET) != 0) Fail(path_, "cannot be written");
  }
  // Shifts make the byte order independent of the machine: 0x1234 gives 0x12, 0x34 here and 0x34,
  // 0x12 in U16LE. Bits above the low 16 are dropped.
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
  // f_ is cleared on both ways out, because fclose gives up the stream even when it fails and the
  // destructor must not close it again. A second call does nothing.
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

// The image data is one zlib stream cut into segments of rows, each
// deflated on a worker thread of its own: deflate's run-length strategy
// only ever refers back one byte, so segments packed apart (each ended on a
// byte boundary with an empty stored block) come out as one stream within a
// few bytes of what packing the rows in one go gives. The segments are
// written in order as they complete, each as one IDAT chunk, with at most a
// few in flight: the writer never holds the whole image.
class PngWriter : public RowImageWriter {
 public:
  PngWriter(const std::string& path, std::int32_t w, std::int32_t h, std::int32_t dpi)
      : path_(path), file_(path), height_(h), rowLen_(std::size_t(w) * 3 + 1) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file_.Write(kSignature, 8);
    std::uint8_t header[13];
    PutU32(header, std::uint32_t(w));
    PutU32(header + 4, std::uint32_t(h));
    header[8] = 8;   // bits per channel
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // not interlaced
    WriteChunk("IHDR", header, 13);
    // The resolution is stored per metre, rounded: 300 / 0.0254 = 11811.02 gives 11811.
    const auto perMetre = std::uint32_t(std::lround(dpi / 0.0254));
    std::uint8_t phys[9];
    PutU32(phys, perMetre);
    PutU32(phys + 4, perMetre);
    phys[8] = 1;  // per metre
    WriteChunk("pHYs", phys, 9);
    // Whole rows only: at 1000 pixels a row takes 3001 bytes, and 1048576 / 3001 gives 349 rows. A
    // row longer than a segment would give 0, so at least one is taken.
    segmentRows_ = std::max<std::size_t>(1, kSegmentBytes / rowLen_);
    prior_.assign(rowLen_ - 1, 0);
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may answer 0 when it cannot tell; the clamp then leaves one segment in
    // flight.
    inFlight_ = std::clamp<std::size_t>(cores, 1, kMostWorkers);
  }
  ~PngWriter() override {
    // A failure leaves the file to the caller to delete; the workers finish
    // their segments first.
    for (auto& f : pending_)
      if (f.valid()) f.wait();
  }
  void WriteRow(const std::uint8_t* rgb) override {
    // Each row is stored as its difference from the row above (filter
    // "up"; the first row's is the row itself).
    if (segment_.empty()) segment_.reserve(segmentRows_ * rowLen_);
    const std::size_t at = segment_.size();
    segment_.resize(at + rowLen_);
    segment_[at] = 2;
    FilterUp(rgb, prior_.data(), segment_.data() + at + 1, rowLen_ - 1);
    // The next row's differences are taken from the plain pixels, not the filtered ones, so those
    // are kept. The copy also frees the caller to reuse its buffer.
    std::memcpy(prior_.data(), rgb, rowLen_ - 1);
    ++rows_;
    // A segment leaves when it is full or holds the image's last row. With 1000 rows and 349 to a
    // segment they hold 349, 349 and 302 rows, and the third ends the stream.
    if (rows_ == std::size_t(height_) || segment_.size() >= segmentRows_ * rowLen_)
      Dispatch(rows_ == std::size_t(height_));
  }
  // After height_ rows the last segment is already on its way and only the queue is left to drain.
  // With fewer rows, whatever is gathered goes out as the last segment, so that the deflate stream
  // still gets its end.
  void Finish() override {
    if (!finished_) Dispatch(true);
    while (!pending_.empty()) WriteOldest();
    WriteChunk("IEND", nullptr, 0);
    file_.Close();
  }

 private:
  // Deflated bytes of one segment, with the checksum and length of what
  // went in.
  struct Packed {
    std::vector<std::uint8_t> bytes;
    // 1 is the Adler-32 of no bytes, the start value adler32_combine expects of each part.
    std::uint32_t adler = 1;
    std::size_t length = 0;
    bool ok = false;
  };
  static constexpr std::size_t kSegmentBytes = 1u << 20;
  static constexpr std::size_t kMostWorkers = 4;

  // Kept apart from the rows it reads, the loop runs many bytes a step.
  static void FilterUp(const std::uint8_t* __restrict row, const std::uint8_t* __restrict prior,
                       std::uint8_t* __restrict to, std::size_t n) {
    // The cast wraps modulo 256, as the filter needs: 3 below 5 is stored as 254, and a reader
    // adding 5 gets 3 back.
    for (std::size_t i = 0; i < n; ++i) to[i] = std::uint8_t(row[i] - prior[i]);
  }

  static void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
  }

  // Level 1 with the run-length strategy: drawings are mostly white, and
  // runs of equal bytes are what packs them, found at a fraction of the
  // cost of string matching. The last segment ends the stream.
  static Packed Deflate(std::vector<std::uint8_t> in, bool last) {
    Packed out;
    out.length = in.size();
    out.adler = std::uint32_t(adler32_z(1, in.data(), in.size()));
    z_stream z{};
    // Negative window bits give raw deflate with no header or checksum: the segments share one of
    // each, which WriteOldest adds.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return out;
    out.bytes.resize(deflateBound(&z, uLong(in.size())) + 16);
    z.next_in = in.data();
    z.avail_in = uInt(in.size());
    z.next_out = out.bytes.data();
    z.avail_out = uInt(out.bytes.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // There is one deflate call and no loop, so it must have done everything. For a middle segment
    // Z_OK is not enough: with no output room left the flush may be unfinished.
    out.ok =
        last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out != 0);
    out.bytes.resize(out.bytes.size() - z.avail_out);
    deflateEnd(&z);
    return out;
  }

  // Makes room first and sets finished_ last. With inFlight_ at 1, WriteOldest empties the queue
  // here; were finished_ already set, it would append the checksum before the final segment.
  void Dispatch(bool last) {
    if (pending_.size() >= inFlight_) WriteOldest();
    // Without a thread to spare the segment is deflated when it is written.
    pending_.push_back(
        std::async(std::launch::async | std::launch::deferred, Deflate, std::move(segment_), last));
    // A moved-from vector has no certain contents, and WriteRow needs an empty one to start the
    // next segment.
    segment_ = {};
    finished_ = last;
  }

  // Waits for the oldest segment and writes it, the stream's header before
  // the first and its checksum after the last.
  void WriteOldest() {
    // Waits for the worker, or runs the deferred call on this thread. Taking the front keeps the
    // segments in row order, whichever worker is done first.
    Packed packed = pending_.front().get();
    pending_.pop_front();
    if (!packed.ok) Fail(path_, "PNG error");
    // Joins the checksums without reading the bytes again. The length is that of the unpacked
    // bytes, and the parts must be joined in stream order.
    adler_ = std::uint32_t(adler32_combine(adler_, packed.adler, z_off_t(packed.length)));
    std::vector<std::uint8_t> chunk;
    chunk.reserve(packed.bytes.size() + 6);
    if (!headerWritten_) {
      chunk.push_back(0x78);  // deflate, 32K window
      chunk.push_back(0x01);  // fastest
      headerWritten_ = true;
    }
    chunk.insert(chunk.end(), packed.bytes.begin(), packed.bytes.end());
    // Both tests are needed: the queue can run empty between segments, and finished_ is already
    // true while earlier segments are still being drained.
    if (pending_.empty() && finished_) {
      std::uint8_t sum[4];
      PutU32(sum, adler_);
      chunk.insert(chunk.end(), sum, sum + 4);
    }
    WriteChunk("IDAT", chunk.data(), chunk.size());
  }

  // The length counts the data alone, while the CRC covers the type and the data.
  void WriteChunk(const char* type, const std::uint8_t* data, std::size_t n) {
    std::uint8_t head[8];
    PutU32(head, std::uint32_t(n));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    // zlib's CRC functions answer 0 for a null buffer, which would lose the type's share of the
    // sum, so a chunk without data skips the call.
    if (n) crc = crc32_z(crc, data, n);
    std::uint8_t tail[4];
    PutU32(tail, std::uint32_t(crc));
    file_.Write(head, 8);
    file_.Write(data, n);
    file_.Write(tail, 4);
  }

  std::string path_;
  File file_;
  std::int32_t height_;
  std::size_t rowLen_;  // the filter byte and three bytes a pixel
  std::size_t segmentRows_ = 1;
  std::size_t inFlight_ = 1;
  std::size_t rows_ = 0;
  std::vector<std::uint8_t> prior_;
  std::vector<std::uint8_t> segment_;
  // Oldest at the front, never more than inFlight_ entries.
  std::deque<std::future<Packed>> pending_;
  std::uint32_t adler_ = 1;
  bool headerWritten_ = false;
  bool finished_ = false;
};

// ---- JPEG ----

struct JpegError {
  // Must stay the first member: JpegFail casts libjpeg's pointer to it back to the whole struct.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// libjpeg does not expect error_exit to return, so this jumps to the setjmp of the method now
// running. WriteRow and Finish each set the jump anew, because one set by a method that has
// returned is no longer valid.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

class JpegWriter : public RowImageWriter {
 public:
  JpegWriter(const std::string& path, std::int32_t w, std::int32_t h, std::int32_t dpi)
      : path_(path), file_(path) {
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // an error.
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
    // The defaults are chosen from in_color_space, so that is set before; quality and density come
    // after, since this call would overwrite them.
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
    // libjpeg takes a pointer to non-const but only reads the row.
    JSAMPROW row = const_cast<JSAMPROW>(rgb);
    jpeg_write_scanlines(&info_, &row, 1);
  }
  void Finish() override {
    if (setjmp(error_.jump)) Fail(path_, "JPEG error");
    // Writes out what the library still holds, so it must come before Close. libjpeg treats
    // missing rows as an error, which ends in Fail.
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
    // The handler is global to libtiff, so warnings are silenced for the whole process.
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
    // The default strip size is worked out from the length of a row, so width, samples and bits
    // must be set before this.
    TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff_, 0));
    TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, float(dpi));
  }
  ~TiffWriter() override {
    if (tiff_) TIFFClose(tiff_);
  }
  void WriteRow(const std::uint8_t* rgb) override {
    // TIFFWriteScanline takes a non-const buffer and may change it while encoding, so it gets a
    // copy.
    std::memcpy(row_.data(), rgb, row_.size());
    if (TIFFWriteScanline(tiff_, row_.data(), next_++, 0) < 0) Fail(path_, "cannot be written");
  }
  void Finish() override {
    TIFF* t = tiff_;
    // Given up first, so that the destructor does not close the file again when a failure is
    // raised below.
    tiff_ = nullptr;
    // TIFFClose returns nothing, so the flush is where a failed write can be seen.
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
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives (15 + 3) & ~3 = 16. The padding
  // stays zero because row_ starts zeroed and WriteRow sets only the first 3 x width_ bytes.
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
    // The pixels start after 14 bytes of file header and 40 of info header; WriteRow's Seek uses
    // the same 54.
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
      // BMP stores blue first, so red and blue change places.
      row_[std::size_t(3 * x)] = rgb[3 * x + 2];
      row_[std::size_t(3 * x + 1)] = rgb[3 * x + 1];
      row_[std::size_t(3 * x + 2)] = rgb[3 * x];
    }
    // With height 3 and a stride of 16 the rows go to 86, 70 and 54: the top row lies last in the
    // file.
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
    // One resource: a head of 4 + 2 + 2 + 4 = 12 bytes, then 16 bytes of data, the sum given as
    // the section's length above.
    file_.Write("8BIM", 4);
    file_.U16BE(1005);
    file_.U16BE(0);  // empty name, padded
    file_.U32BE(16);
    // Fixed point with 16 fraction bits: 300 is stored as 0x012C0000.
    file_.U32BE(std::uint32_t(dpi) << 16);
    file_.U16BE(1);
    file_.U16BE(1);
    file_.U32BE(std::uint32_t(dpi) << 16);
    file_.U16BE(1);
    file_.U16BE(1);
    file_.U32BE(0);  // no layer and mask section
    file_.U16BE(0);  // raw data
    // The lengths of the sections written above, 68 bytes together. A change to any of them must
    // be made here too, or the planes land in the wrong place.
    dataStart_ = 26 + 4 + 4 + 28 + 4 + 2;
  }
  void WriteRow(const std::uint8_t* rgb) override {
    for (int c = 0; c < 3; ++c) {
      for (std::int32_t x = 0; x < width_; ++x) plane_[std::size_t(x)] = rgb[3 * x + c];
      // The planes follow one another, each height_ x width_ bytes. At width 10 and height 4, row
      // 1 of the third channel goes to 68 + (2 * 4 + 1) * 10 = 158.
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

// ---- GIF: the whole image kept, quantised to 256 colours, no dithering ----

class GifWriter : public RowImageWriter {
 public:
  GifWriter(const std::string& path, std::int32_t w, std::int32_t h)
      : path_(path), width_(w), height_(h) {
    // Created now so that an unwritable place fails before any row.
    File probe(path);
    // Leaves an empty file behind, which Finish opens again and overwrites.
    probe.Close();
    rgb_.reserve(std::size_t(w) * std::size_t(h) * 3);
  }
  void WriteRow(const std::uint8_t* rgb) override {
    rgb_.insert(rgb_.end(), rgb, rgb + std::size_t(width_) * 3);
  }
  // Needs all rows to have been passed: the line loop below reads height_ x width_ entries of
  // index, which has one for each pixel received.
  void Finish() override {
    const std::size_t count = rgb_.size() / 3;
    const std::vector<std::uint32_t> palette = MedianCutPalette(rgb_.data(), count);
    // Each pixel takes the nearest palette colour, looked up by its colour.
    std::vector<std::uint8_t> index(count);
    // One slot for each 5-bit-a-channel cell, -1 while unused. The first pixel of a cell without
    // an exact match settles the entry for later ones in that cell, so the palette is searched at
    // most once a cell.
    std::vector<std::int32_t> cache(1 << 15, -1);
    std::vector<std::pair<std::uint32_t, std::uint8_t>> exact;
    for (std::size_t i = 0; i < palette.size(); ++i) exact.push_back({palette[i], std::uint8_t(i)});
    // Sorted by colour for the binary search; each pair carries its place in the unsorted palette,
    // which is the index the file needs.
    std::sort(exact.begin(), exact.end());
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = &rgb_[3 * i];
      const std::uint32_t c = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
      // Index 0 sorts before any other, so the search lands on the first pair with colour c if
      // there is one.
      const auto at = std::lower_bound(exact.begin(), exact.end(),
                                       std::pair<std::uint32_t, std::uint8_t>{c, 0});
      if (at != exact.end() && at->first == c) {
        index[i] = at->second;
        continue;
      }
      const std::uint32_t key = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3;
      if (cache[key] < 0) {
        std::int32_t best = 0;
        std::int64_t bestDistance = INT64_MAX;
        for (std::size_t k = 0; k < palette.size(); ++k) {
          const std::int64_t dr = std::int64_t(palette[k] >> 16 & 0xFF) - p[0];
          const std::int64_t dg = std::int64_t(palette[k] >> 8 & 0xFF) - p[1];
          const std::int64_t db = std::int64_t(palette[k] & 0xFF) - p[2];
          const std::int64_t d = dr * dr + dg * dg + db * db;
          if (d < bestDistance) bestDistance = d, best = std::int32_t(k);
        }
        cache[key] = best;
      }
      index[i] = std::uint8_t(cache[key]);
    }
    GifColorType colours[256] = {};
    for (std::size_t k = 0; k < palette.size(); ++k)
      colours[k] = {GifByteType(palette[k] >> 16), GifByteType(palette[k] >> 8),
                    GifByteType(palette[k])};
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path_.c_str(), false, &error);
    if (!gif) Fail(path_, "cannot be created");
    // giflib wants a power of two for the map's size, so 256 entries are always given; those past
    // the palette stay black and no pixel refers to them.
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, width_, height_, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width_, height_, false, nullptr) == GIF_OK;
    for (std::int32_t v = 0; ok && v < height_; ++v)
      ok = EGifPutLine(gif, &index[std::size_t(v) * std::size_t(width_)], width_) == GIF_OK;
    if (map) GifFreeMapObject(map);
    // Closed even after an error, to release the file; closing can itself fail while writing the
    // end.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (!ok) Fail(path_, "cannot be written (disk full?)");
  }

 private:
  std::string path_;
  std::int32_t width_, height_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace

// Colours are 0xRRGGBB words. Up to 256 different ones come back in order of first appearance, and
// the scan stops at the 257th. No pixels give an empty palette.
std::vector<std::uint32_t> MedianCutPalette(const std::uint8_t* rgb, std::size_t count) {
  std::vector<std::uint32_t> exact;
  for (std::size_t i = 0; i < count && exact.size() <= 256; ++i) {
    const std::uint32_t c =
        std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    if (std::find(exact.begin(), exact.end(), c) == exact.end()) exact.push_back(c);
  }
  if (exact.size() <= 256) return exact;
  // Histogram at 5 bits a channel; boxes split at the median of their
  // longest side, the box with the most pixels first.
  std::vector<std::uint64_t> histogram(1 << 15, 0);
  for (std::size_t i = 0; i < count; ++i)
    ++histogram[(rgb[3 * i] >> 3) << 10 | (rgb[3 * i + 1] >> 3) << 5 | rgb[3 * i + 2] >> 3];
  struct Entry {
    std::uint16_t key;
    std::uint64_t n;
  };
  std::vector<Entry> entries;
  // Only cells that hold pixels are kept. Many close colours can share few cells, so the palette
  // may end up well below 256 entries.
  for (std::uint32_t k = 0; k < histogram.size(); ++k)
    if (histogram[k]) entries.push_back({std::uint16_t(k), histogram[k]});
  // Takes red, green or blue (c = 0, 1, 2) out of a key by shifting 10, 5 or 0 bits.
  auto channel = [](std::uint16_t key, int c) { return (key >> (10 - 5 * c)) & 31; };
  struct Box {
    std::size_t begin, end;
    std::uint64_t pixels;
  };
  // A box is a range of entries. The boxes cover all entries without overlap, and each split keeps
  // it so.
  std::vector<Box> boxes{{0, entries.size(), std::uint64_t(count)}};
  while (boxes.size() < 256) {
    std::size_t pick = boxes.size();
    // Boxes of a single cell cannot be split and are passed over; when no other kind is left, pick
    // stays at boxes.size() and the loop ends.
    for (std::size_t b = 0; b < boxes.size(); ++b)
      if (boxes[b].end - boxes[b].begin > 1 &&
          (pick == boxes.size() || boxes[b].pixels > boxes[pick].pixels))
        pick = b;
    if (pick == boxes.size()) break;
    Box box = boxes[pick];
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    for (std::size_t e = box.begin; e < box.end; ++e)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], channel(entries[e].key, c));
        hi[c] = std::max(hi[c], channel(entries[e].key, c));
      }
    int axis = 0;
    for (int c = 1; c < 3; ++c)
      if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
    // Reorders only this box's own range, so the ranges of the other boxes stay valid.
    std::sort(entries.begin() + std::ptrdiff_t(box.begin),
              entries.begin() + std::ptrdiff_t(box.end), [&](const Entry& a, const Entry& b) {
                return channel(a.key, axis) < channel(b.key, axis);
              });
    std::uint64_t seen = 0;
    std::size_t split = box.begin + 1;
    // Stops at the first entry that brings the sum to half the pixels. Counts 5, 1, 1, 1 split
    // into 5 and 3. The bound e + 1 < box.end keeps one entry for the second half: counts 1, 1, 6
    // split into 2 and 6.
    for (std::size_t e = box.begin; e + 1 < box.end; ++e) {
      seen += entries[e].n;
      split = e + 1;
      if (seen * 2 >= box.pixels) break;
    }
    boxes[pick] = {box.begin, split, seen};
    boxes.push_back({split, box.end, box.pixels - seen});
  }
  // Each box's colour: the pixel-weighted mean of its cells' centres.
  std::vector<std::uint32_t> palette;
  for (const Box& box : boxes) {
    std::uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (std::size_t e = box.begin; e < box.end; ++e) {
      // Cell v stands for the value 8v + 4, so results run from 4 to 252. Three pixels in cell 10
      // and one in cell 12 give (3 * 84 + 100) / 4 = 88.
      for (int c = 0; c < 3; ++c)
        sum[c] += std::uint64_t(channel(entries[e].key, c) * 8 + 4) * entries[e].n;
      n += entries[e].n;
    }
    if (n == 0) continue;
    palette.push_back(std::uint32_t(sum[0] / n) << 16 | std::uint32_t(sum[1] / n) << 8 |
                      std::uint32_t(sum[2] / n));
  }
  return palette;
}

namespace {}  // namespace

// The GIF writer is given no resolution. A format value outside the enumerators passes the switch
// and raises a failure before any file is created.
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
    case WriteFormat::kGif:
      return std::make_unique<GifWriter>(path, width, height);
  }
  tb::Failure(-50, 0, path + ": no writer for this format");
}

}  // namespace img
