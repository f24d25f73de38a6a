// "EMCGM2.FLT": binary CGM (ISO 8632-3) from the engine's recorded
// metafile. Version 1 elements, plus the figure delimiters of filled
// outlines; VDC values are 64-bit floating-point reals in millimetres
// (metric scaling, factor 1), colours direct with 8 bits a component,
// line and edge widths absolute. The calls are encoded as they arrive and
// go to the file a block at a time. The font list belongs to the metafile
// descriptor, but the fonts are known only once every text has come: the
// fonts are numbered in the order of first use, and the list is put in its
// place in the descriptor when the file is finished. Layers go out as
// escapes (identifier 255, the layer's number and name) that other readers
// pass over.
#include <cmath>
#include <map>
#include <span>
#include <string_view>

#define ORB_EXPORT_WRITES_AS_CALLS_ARRIVE
#include "filters/export_support.h"
#include "filters/module_text.h"

namespace {

// A growing byte buffer written through raw pointers: appending a few
// bytes is a bounds check and a copy, with no per-byte container call. Its
// room is never cleared: every byte up to the size was written.
class ByteBuffer {
 public:
  explicit ByteBuffer(std::size_t room = 0) { Expand(room); }
  [[gnu::always_inline]] std::uint8_t* Grow(std::size_t n) {
    if (size_ + n > room_) [[unlikely]]
      Expand(size_ + n);
    std::uint8_t* at = bytes_.get() + size_;
    size_ += n;
    return at;
  }
  [[gnu::always_inline]] void Put(const void* from, std::size_t n) {
    if (n) std::memcpy(Grow(n), from, n);
  }
  std::uint8_t* At(std::size_t k) { return bytes_.get() + k; }
  const std::uint8_t* Data() const { return bytes_.get(); }
  std::size_t Size() const { return size_; }
  // Keeps the first n bytes (n not beyond the size).
  void Truncate(std::size_t n) { size_ = n; }

 private:
  // The slow path, out of line: appends stay a compare and a copy.
  [[gnu::noinline]] void Expand(std::size_t need) {
    if (need <= room_) return;
    const std::size_t room = std::max(2 * room_, need);
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[room]);
    if (size_) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    room_ = room;
  }

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t room_ = 0;
  std::size_t size_ = 0;
};

// The elements are encoded straight into the output buffer: each one's
// parameters follow four bytes kept for its header, which Element fills
// once the parameters' length is known (a short header moves the few
// parameters up by two bytes). Whole elements go to the file in blocks.
class Encoder {
 public:
  // With no file, the elements stay in the encoder (Finished).
  // A file's encoder has the room of a block and an element from the
  // start, so that its buffer does not grow while the block gathers.
  // The file's blocks are written by threads of their own, straight to
  // the disk, where the file system allows it.
  explicit Encoder(FILE* f) : f_(f), out_(f ? kBlock + kFirstRoom : 0) {
    if (f_) direct_ = writer_.Open(exportmod::State().temporary, fileno(f_));
    Open();
  }

  // Element header (short or long form) and the parameters, padded to even.
  void Element(int cls, int id) {
    const std::size_t n = out_.Size() - start_ - kHeaderRoom;
    std::uint8_t* head = out_.At(start_);
    if (n < 31) {
      PutWord(head, std::uint16_t(cls << 12 | id << 5 | int(n)));
      if (n) std::memmove(head + 2, head + kHeaderRoom, n);
      out_.Truncate(start_ + 2 + n);
    } else if (n <= kLongPart) {
      PutWord(head, std::uint16_t(cls << 12 | id << 5 | 31));
      PutWord(head + 2, std::uint16_t(n));
    } else {
      LongElement(cls, id, n);
    }
    if (n <= kLongPart && (n & 1)) *out_.Grow(1) = 0;
    Flush();
    Open();
  }
  Encoder& I16(std::int32_t v) {
    PutWord(out_.Grow(2), std::uint16_t(v & 0xFFFF));
    return *this;
  }
  Encoder& U8(std::uint32_t v) {
    *out_.Grow(1) = std::uint8_t(v & 0xFF);
    return *this;
  }
  Encoder& F64(double v) {
    PutReal(out_.Grow(8), &v);
    return *this;
  }
  // n reals of the call from real `first` on, each a 64-bit big-endian
  // float.
  Encoder& Reals(const CgiRecordView& c, std::size_t first, std::size_t n) {
    std::uint8_t* p = out_.Grow(8 * n);
    if (const std::uint8_t* from = c.RealBytes(first, n)) {
      // All there: read in one pass where they lie.
      for (std::size_t k = 0; k < 8 * n; k += 8) PutReal(p + k, from + k);
      return *this;
    }
    for (std::size_t k = 0; k < n; ++k, p += 8) {
      const double v = c.Real(first + k);
      PutReal(p, &v);
    }
    return *this;
  }
  Encoder& Str(std::string_view s) {
    const std::size_t n = std::min<std::size_t>(s.size(), 32767);
    if (n < 255) {
      U8(std::uint32_t(n));
    } else {
      U8(255);
      I16(std::int32_t(n));
    }
    out_.Put(s.data(), n);
    return *this;
  }
  Encoder& Colour(const CgiRecordView& c, std::size_t first = 0) {
    std::uint8_t* p = out_.Grow(3);
    for (std::size_t k = 0; k < 3; ++k)
      p[k] = std::uint8_t(std::clamp<std::int64_t>(c.Int(first + k), 0, 255));
    return *this;
  }
  Encoder& Raw(const std::uint8_t* b, std::size_t n) {
    out_.Put(b, n);
    return *this;
  }
  bool Failed() const { return failed_ || (direct_ && writer_.Failed()); }
  // The bytes of the elements finished so far, written or not.
  std::uint64_t Finished() const { return drained_ + start_; }
  // The finished elements not written yet.
  std::span<const std::uint8_t> Held() const { return {out_.Data(), start_}; }
  // Writes the finished elements when a block of them has gathered: a
  // megabyte, one write for each stretch whose disk writes are started.
  void Flush() {
    if (!f_ || out_.Size() < kBlock) return;
    Drain();
  }
  // Writes every finished element; the parameters of one not finished
  // yet stay.
  void Drain() {
    if (!f_) return;
    if (direct_) {
      writer_.Write(out_.Data(), start_);
    } else {
      if (start_ && fwrite(out_.Data(), 1, start_, f_) != start_) failed_ = true;
      writeBack_.Wrote(f_, start_);
    }
    drained_ += start_;
    const std::size_t pending = out_.Size() - start_;
    if (start_ && pending) std::memmove(out_.At(0), out_.At(start_), pending);
    out_.Truncate(pending);
    start_ = 0;
  }
  // Writes every finished element and waits until all is in the file.
  void End() {
    Drain();
    if (direct_ && !writer_.Finish()) failed_ = true;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t(1) << 20;
  static constexpr std::size_t kFirstRoom = std::size_t(1) << 16;
  static constexpr std::size_t kHeaderRoom = 4;
  static constexpr std::size_t kLongPart = 32766;

  // The little-endian 64-bit real at `from` as the file's big-endian one.
  static void PutReal(std::uint8_t* p, const void* from) {
    std::uint64_t bits;
    std::memcpy(&bits, from, 8);
    bits = __builtin_bswap64(bits);
    std::memcpy(p, &bits, 8);
  }
  static void PutWord(std::uint8_t* p, std::uint16_t w) {
    p[0] = std::uint8_t(w >> 8);
    p[1] = std::uint8_t(w & 0xFF);
  }
  // The room for the next element's header.
  void Open() {
    start_ = out_.Size();
    out_.Grow(kHeaderRoom);
  }
  // Parameters longer than one part: the header, then each part after its
  // own length word (the top bit set on all parts but the last), each part
  // padded to even.
  [[gnu::noinline]] void LongElement(int cls, int id, std::size_t n) {
    const std::vector<std::uint8_t> params(out_.At(start_ + kHeaderRoom),
                                           out_.At(start_ + kHeaderRoom) + n);
    out_.Truncate(start_);
    PutWord(out_.Grow(2), std::uint16_t(cls << 12 | id << 5 | 31));
    std::size_t at = 0;
    while (true) {
      const std::size_t part = std::min<std::size_t>(n - at, kLongPart);
      const bool more = at + part < n;
      PutWord(out_.Grow(2), std::uint16_t((more ? 0x8000 : 0) | part));
      out_.Put(params.data() + at, part);
      if (part & 1) *out_.Grow(1) = 0;
      at += part;
      if (!more) break;
    }
  }

  FILE* f_;
  exportmod::DirectWriter writer_;
  bool direct_ = false;
  exportmod::WriteBack writeBack_;
  ByteBuffer out_;
  std::size_t start_ = 0;      // where the element being encoded starts
  std::uint64_t drained_ = 0;  // the bytes written to the file
  bool failed_ = false;
};

std::int64_t N(const CgiRecordView& c, std::size_t k) { return c.Int(k); }
double R(const CgiRecordView& c, std::size_t k) { return c.Real(k); }

void Points(Encoder& e, const CgiRecordView& c, std::size_t count, std::size_t first = 0) {
  e.Reals(c, first, 2 * count);
}

// Reads `n` bytes at `at` of the file, or writes them; false on an error.
bool ReadAt(int fd, std::uint8_t* p, std::size_t n, off_t at) {
  while (n) {
    const ssize_t got = pread(fd, p, n, at);
    if (got <= 0) return false;
    p += got, n -= std::size_t(got), at += got;
  }
  return true;
}
bool WriteAt(int fd, const std::uint8_t* p, std::size_t n, off_t at) {
  while (n) {
    const ssize_t put = pwrite(fd, p, n, at);
    if (put <= 0) return false;
    p += put, n -= std::size_t(put), at += put;
  }
  return true;
}

// Puts `bytes` into the file at `at`, moving what lies from there to `end`
// up by their length (from the back, a block at a time).
bool InsertInFile(int fd, std::uint64_t at, std::uint64_t end,
                  std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> block(std::size_t(std::min<std::uint64_t>(end - at, 1 << 20)));
  for (std::uint64_t high = end; high > at;) {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(block.size(), high - at));
    const std::uint64_t low = high - n;
    if (!ReadAt(fd, block.data(), n, off_t(low)) ||
        !WriteAt(fd, block.data(), n, off_t(low + bytes.size()))) {
      return false;
    }
    high = low;
  }
  return WriteAt(fd, bytes.data(), bytes.size(), off_t(at));
}

class CgmWriter final : public ExportWriter {
 public:
  explicit CgmWriter(FILE* file) : file_(file), e_(file) {
    // The encoder hands the stream whole blocks: each goes out in one
    // write, without passing through the stream's own buffer.
    setvbuf(file, nullptr, _IONBF, 0);
  }

  // Each call is read in place: most are a few numbers, and copying every
  // record into a call first would cost more than encoding it.
  std::int32_t Call(const std::uint8_t* record, std::size_t) override {
    Encode(CgiRecordView(record));
    return e_.Failed() ? exportmod::kWriteFailed : 0;
  }

  std::int32_t Finish() override {
    e_.End();
    if (e_.Failed()) return exportmod::kWriteFailed;
    if (!descriptorDone_ || fonts_.empty()) return 0;
    Encoder list(nullptr);
    for (const std::string& f : fonts_) list.Str(f);
    list.Element(1, 13);
    if (fflush(file_) != 0) return exportmod::kWriteFailed;
    return InsertInFile(fileno(file_), fontListAt_, e_.Finished(), list.Held())
               ? 0
               : exportmod::kWriteFailed;
  }

 private:
  void Descriptor() {
    if (descriptorDone_) return;
    descriptorDone_ = true;
    e_.I16(1).Element(1, 1);  // metafile version
    e_.Str("Orbidraft drawing").Element(1, 2);
    e_.I16(1).Element(1, 3);  // VDC type real
    e_.I16(16).Element(1, 4);
    e_.I16(0).I16(12).I16(52).Element(1, 5);  // reals: 64-bit floating point
    e_.I16(16).Element(1, 6);
    e_.I16(8).Element(1, 7);
    e_.I16(8).Element(1, 8);
    e_.U8(0).U8(0).U8(0).U8(255).U8(255).U8(255).Element(1, 10);  // colour value extent
    // Metafile element list: the drawing set.
    e_.I16(1).I16(-1).I16(0).Element(1, 11);
    // The VDC values' precision, as a default for every picture.
    // Header 0x3046: class 3, id 2, 6 bytes: floating, 12, 52.
    const std::uint8_t vdcPrecision[] = {0x30, 0x46, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x34};
    e_.Raw(vdcPrecision, sizeof vdcPrecision).Element(1, 12);
    // The font list follows, once the fonts are known.
    fontListAt_ = e_.Finished();
  }

  // The font's number in the list, numbered in the order of first use.
  int FontNumber(std::string_view name) {
    auto it = fontIndex_.find(name);
    if (it == fontIndex_.end()) {
      fonts_.emplace_back(name);
      it = fontIndex_.emplace(fonts_.back(), int(fonts_.size())).first;
    }
    return it->second;
  }

  void Encode(const CgiRecordView& c);

  FILE* file_;
  Encoder e_;
  std::map<std::string, int, std::less<>> fontIndex_;
  std::vector<std::string> fonts_;
  bool descriptorDone_ = false;
  std::uint64_t fontListAt_ = 0;
};

void CgmWriter::Encode(const CgiRecordView& c) {
  Encoder& e = e_;
  switch (c.Index()) {
    case 304:
      e.Str(c.Text(0)).Element(0, 1);
      break;
    case 5:
      Descriptor();
      e.Str(c.Text(0)).Element(0, 3);
      e.I16(1).Element(2, 2);  // colour selection mode direct
      break;
    case 51:
      // The factor is a real of the declared precision (64-bit floating).
      e.I16(N(c, 0)).F64(R(c, 0)).Element(2, 1);
      break;
    case 62:
      e.I16(0).Element(2, 4);
      break;
    case 54:
      e.I16(0).Element(2, 3);
      break;
    case 56:
      e.I16(0).Element(2, 5);
      break;
    case 58:
      e.F64(R(c, 0)).F64(R(c, 1)).F64(R(c, 2)).F64(R(c, 3)).Element(2, 6);
      break;
    case 59:
      e.Colour(c).Element(2, 7);
      break;
    case 6:
      e.Element(0, 4);
      break;
    case 7:
      e.Element(0, 5);
      break;
    case 305:
      e.Element(0, 2);
      break;
    case 255:
      e.I16(255).Str(std::to_string(N(c, 0)) + " " + std::string(c.Text(0)));
      e.Element(6, 1);
      break;
    case 96:
    case 97:
    case 105: {
      const std::size_t n = std::size_t(std::max<std::int64_t>(N(c, 0), 0));
      Points(e, c, n);
      e.Element(4, c.Index() == 96 ? 1 : c.Index() == 97 ? 2 : 7);
      break;
    }
    case 106: {
      const std::size_t n = std::size_t(std::max<std::int64_t>(N(c, 0), 0));
      for (std::size_t k = 0; k < n; ++k) {
        e.F64(R(c, 2 * k)).F64(R(c, 2 * k + 1)).I16(std::int32_t(N(c, 1 + k)));
      }
      e.Element(4, 8);
      break;
    }
    case 109:
      Points(e, c, 2);
      e.Element(4, 11);
      break;
    case 110:
      Points(e, c, 1);
      e.F64(R(c, 2)).Element(4, 12);
      break;
    case 116:
      Points(e, c, 3);
      e.Element(4, 17);
      break;
    case 149:
      e.F64(R(c, 0)).Element(5, 3);
      break;
    case 150:
      e.Colour(c).Element(5, 4);
      break;
    case 168:
      e.I16(std::int32_t(N(c, 0))).Element(5, 22);
      break;
    case 169:
      e.Colour(c).Element(5, 23);
      break;
    case 171:
      e.I16(std::int32_t(N(c, 0))).Element(5, 25);
      break;
    case 174:
      e.F64(R(c, 0)).Element(5, 28);
      break;
    case 175:
      e.Colour(c).Element(5, 29);
      break;
    case 176:
      e.I16(std::int32_t(N(c, 0))).Element(5, 30);
      break;
    case 178: {
      // Pattern table: index, 8 x 8 cells, local precision 8; a set bit
      // is black, a clear one white.
      e.I16(std::int32_t(N(c, 0))).I16(8).I16(8).I16(8);
      for (int row = 0; row < 8; ++row) {
        const std::uint8_t bits = row < int(c.ByteCount()) ? c.Bytes()[row] : 0;
        for (int col = 0; col < 8; ++col) {
          const std::uint8_t v = (bits >> (7 - col)) & 1 ? 0 : 255;
          e.U8(v).U8(v).U8(v);
        }
      }
      e.Element(5, 32);
      break;
    }
    case 190:
      e.Element(0, 8);
      break;
    case 191:
      e.Element(0, 9);
      break;
    case 208:
      e.I16(c.TextCount() == 0 ? 1 : FontNumber(c.Text(0))).Element(5, 10);
      break;
    case 157:
      e.I16(std::int32_t(N(c, 0))).Element(5, 11);
      break;
    case 160:
      e.Colour(c).Element(5, 14);
      break;
    case 161:
      e.F64(R(c, 0)).Element(5, 15);
      break;
    case 162:
      e.F64(R(c, 0)).F64(R(c, 1)).F64(R(c, 2)).F64(R(c, 3)).Element(5, 16);
      break;
    case 100:
      Points(e, c, 1);
      // CGM's characters are Latin-1.
      e.I16(std::int32_t(N(c, 0))).Str(modtext::Utf8ToLatin1(c.Text(0)));
      e.Element(4, 4);
      break;
    case 107: {
      const std::int64_t cols = N(c, 0), rows = N(c, 1);
      if (!CellBytesFit(cols, rows, c.ByteCount())) break;
      Points(e, c, 3);
      e.I16(std::int32_t(cols)).I16(std::int32_t(rows)).I16(8).I16(1);
      const std::size_t rowBytes = std::size_t(cols) * 3;
      for (std::int64_t y = 0; y < rows; ++y) {
        e.Raw(c.Bytes() + std::size_t(y) * rowBytes, rowBytes);
        if (rowBytes & 1) e.U8(0);  // rows start on a word
      }
      e.Element(4, 9);
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::unique_ptr<ExportWriter> NewExportWriter(FILE* file) {
  return std::make_unique<CgmWriter>(file);
}
