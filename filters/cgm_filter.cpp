// "imCGM2.flt": binary CGM (ISO 8632-3). The decoder reads the element
// headers (class, code, short or long partitioned form, parameters padded
// to even length), keeps the metafile's precisions (integers, indexes,
// colours, colour indexes, reals and VDC values, with the colour value
// extent) and sends each element it understands as the stream's element of
// the same class and code, its parameters in the stream's layouts: points
// of 24 bytes, reals as f64, colours as direct bytes or an i32 index.
// An abstract-scaled picture is sized so that its VDC extent's larger side
// is 200 mm; a metric one keeps its millimetres per VDC unit.
//
// A file that does not start with BEGIN METAFILE, ends before END METAFILE,
// cuts an element header short, declares a precision the encoding does not
// allow, or holds a cell array whose element is shorter than its cells, is
// damaged: the reading stops there and the module answers that it cannot
// read the file. Cell arrays go out in strips of at most 64 rows, decoded
// straight from the element.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "filters/module_support.h"
#include "filters/module_text.h"

namespace {

using filtermod::ElementWriter;

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  std::size_t at = 0;
  bool ok = true;
  bool Has(std::size_t k) {
    if (at + k > n) ok = false;
    return ok;
  }
  std::uint32_t U(int bits) {
    const int bytes = bits / 8;
    if (bytes < 1 || bytes > 4 || !Has(std::size_t(bytes))) {
      ok = false;
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[at++];
    return v;
  }
  std::int32_t S(int bits) {
    if (bits < 8 || bits > 32) {
      ok = false;
      return 0;
    }
    const std::uint32_t v = U(bits);
    if (bits >= 32) return std::int32_t(v);
    const std::uint32_t sign = 1u << (bits - 1);
    return std::int32_t((v ^ sign) - sign);
  }
};

// The precisions the binary encoding allows for integers, indexes, colours
// and colour indexes; VDC integers take 16, 24 or 32 only.
bool IsWholeBytePrecision(std::int32_t bits) {
  return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

struct RealForm {
  bool fixed = true;
  int whole = 16;
  int fraction = 16;
};

class CgmDecoder {
 public:
  explicit CgmDecoder(ElementWriter& w) : w_(w) {}
  // True once an element showed the file damaged: nothing after it can be
  // read.
  bool Damaged() const { return damaged_; }

  // ---- Typed reads by the current precisions --------------------------------
  std::int32_t Int(Reader& r) { return r.S(intBits_); }
  std::int32_t Index(Reader& r) { return r.S(indexBits_); }
  std::int16_t Enum(Reader& r) { return std::int16_t(r.S(16)); }
  double Real(Reader& r, const RealForm& f) {
    if (f.fixed) {
      const std::int32_t whole = r.S(f.whole);
      const std::uint32_t frac = r.U(f.fraction);
      return whole + frac / std::pow(2.0, f.fraction);
    }
    if (f.whole == 9) {
      const std::uint32_t bits = r.U(32);
      float v;
      std::memcpy(&v, &bits, 4);
      return v;
    }
    const std::uint64_t hi = r.U(32), lo = r.U(32);
    const std::uint64_t bits = hi << 32 | lo;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  double Real(Reader& r) { return Real(r, real_); }
  double Vdc(Reader& r) { return vdcInteger_ ? double(r.S(vdcIntBits_)) : Real(r, vdcReal_); }
  void PointTo(Reader& r, std::int16_t flag = 0) {
    const double x = Vdc(r), y = Vdc(r);
    w_.Point(x, y, flag);
  }
  std::uint8_t Component(std::uint32_t v, int c) const {
    const double lo = extentMin_[c], hi = extentMax_[c];
    if (hi <= lo) return 0;
    const double t = std::clamp((double(v) - lo) / (hi - lo), 0.0, 1.0);
    return std::uint8_t(std::lround(t * 255));
  }
  void DirectColour(Reader& r, std::uint8_t rgb[3]) {
    for (int c = 0; c < 3; ++c) rgb[c] = Component(r.U(colourBits_), c);
  }
  // A colour parameter in the stream's layout for the current mode.
  void ColourTo(Reader& r) {
    if (colourMode_ == 1) {
      std::uint8_t rgb[3];
      DirectColour(r, rgb);
      w_.U8(rgb[0]).U8(rgb[1]).U8(rgb[2]).U8(0);
    } else {
      w_.I32(std::int32_t(r.U(colourIndexBits_)));
    }
  }
  std::string String(Reader& r) {
    std::size_t len = r.U(8);
    if (len == 255) len = r.U(16) & 0x7FFF;
    if (!r.Has(len)) return {};
    std::string s(reinterpret_cast<const char*>(r.p + r.at), len);
    r.at += len;
    return s;
  }

  void Element(int cls, int code, const std::uint8_t* params, std::size_t length) {
    Reader r{params, length};
    switch (cls) {
      case 0:
        Delimiter(code, r);
        break;
      case 1:
        Descriptor(code, r);
        break;
      case 2:
        PictureDescriptor(code, r);
        break;
      case 3:
        Control(code, r);
        break;
      case 4:
        Primitive(code, r);
        break;
      case 5:
        Attribute(code, r);
        break;
      default:
        break;
    }
  }

 private:
  void Send(int cls, int code, Reader& r) {
    if (r.ok) {
      w_.Send(std::uint32_t(cls), std::uint32_t(code));
    } else {
      // A damaged element is dropped whole.
      w_.Discard();
    }
  }

  void Delimiter(int code, Reader& r) {
    switch (code) {
      case 1:
        w_.Send(0, 1);
        break;
      case 2:
        w_.Send(0, 2);
        break;
      case 3:
        w_.Send(0, 3);
        scalingSent_ = false;
        break;
      case 4:
        if (!scalingSent_) SendScaling();
        w_.Send(0, 4);
        break;
      case 5:
      case 6:
      case 7:
      case 8:
      case 9:
        w_.Send(0, std::uint32_t(code));
        break;
      default:
        break;
    }
    (void)r;
  }

  void Descriptor(int code, Reader& r) {
    switch (code) {
      case 3:
        vdcInteger_ = Enum(r) == 0;
        break;
      case 4:
        Precision(r, &intBits_);
        break;
      case 5:
        ReadRealForm(r, &real_);
        break;
      case 6:
        Precision(r, &indexBits_);
        break;
      case 7:
        Precision(r, &colourBits_);
        break;
      case 8:
        Precision(r, &colourIndexBits_);
        break;
      case 10:
        for (double& v : extentMin_) v = r.U(colourBits_);
        for (double& v : extentMax_) v = r.U(colourBits_);
        break;
      case 12:
        DefaultsReplacement(r);
        break;
      default:
        break;
    }
  }

  // Metafile defaults replacement: the elements it holds (short or long
  // form, as in the file) take effect as if they stood here.
  void DefaultsReplacement(Reader& r) {
    while (r.Has(2)) {
      const std::uint16_t header = std::uint16_t(r.p[r.at] << 8 | r.p[r.at + 1]);
      r.at += 2;
      std::size_t length = header & 0x1F;
      if (length == 31) {
        if (!r.Has(2)) return;
        length = std::uint16_t(r.p[r.at] << 8 | r.p[r.at + 1]) & 0x7FFF;
        r.at += 2;
      }
      if (!r.Has(length)) return;
      const int cls = header >> 12, code = (header >> 5) & 0x7F;
      // Only descriptor-like defaults: no primitives, no delimiters, and no
      // replacement inside a replacement (each would recurse once more).
      const bool nested = cls == 1 && code == 12;
      if ((cls == 1 || cls == 2 || cls == 3 || cls == 5) && !nested)
        Element(cls, code, r.p + r.at, length);
      r.at += length + (length & 1);
      if (r.at > r.n) return;
    }
  }

  // A precision element (integer, index, colour, colour index): one
  // integer of the current precision.
  void Precision(Reader& r, int* bits) {
    const std::int32_t v = Int(r);
    if (!r.ok || !IsWholeBytePrecision(v)) {
      damaged_ = true;
      return;
    }
    *bits = int(v);
  }

  void ReadRealForm(Reader& r, RealForm* f) {
    const std::int16_t form = Enum(r);
    const std::int32_t a = Int(r), b = Int(r);
    const bool fixed = form == 1;
    const bool known = fixed ? ((a == 16 && b == 16) || (a == 32 && b == 32))
                             : form == 0 && ((a == 9 && b == 23) || (a == 12 && b == 52));
    if (!r.ok || !known) {
      damaged_ = true;
      return;
    }
    f->fixed = fixed;
    f->whole = a;
    f->fraction = b;
  }

  RealForm ScalingFactorForm() const {
    return !real_.fixed && real_.whole == 12 ? real_ : RealForm{false, 9, 23};
  }

  void SendScaling() {
    double mm = 0;
    if (metric_ && scaleFactor_ > 0) {
      mm = scaleFactor_;
    } else {
      const double span =
          std::max(std::fabs(extent_[2] - extent_[0]), std::fabs(extent_[3] - extent_[1]));
      mm = span > 0 ? 200.0 / span : 1.0;
    }
    w_.I16(1).Pad(6).F64(mm).Send(2, 9);
    w_.Point(extent_[0], extent_[1]).Point(extent_[2], extent_[3]).Send(2, 6);
    scalingSent_ = true;
  }

  void PictureDescriptor(int code, Reader& r) {
    switch (code) {
      case 1:
        // The metric factor is a floating-point real: 64 bits when the
        // metafile declares 64-bit floating reals, 32 bits otherwise.
        metric_ = Enum(r) == 1;
        scaleFactor_ = r.ok && r.at < r.n ? Real(r, ScalingFactorForm()) : 1.0;
        if (!r.ok || !std::isfinite(scaleFactor_) || scaleFactor_ <= 0) {
          metric_ = false;
          scaleFactor_ = 1.0;
        }
        break;
      case 2:
        colourMode_ = Enum(r);
        if (r.ok) w_.I16(colourMode_ == 1 ? 1 : 0).Send(2, 2);
        break;
      case 3:
      case 5: {
        const std::int16_t mode = Enum(r);
        if (code == 3) lineWidthMode_ = mode;
        if (code == 5) edgeWidthMode_ = mode;
        // Absolute (VDC) widths are absolute; every other mode is scaled.
        if (r.ok) w_.I16(mode == 0 ? 0 : 1).Send(2, std::uint32_t(code));
        break;
      }
      case 6: {
        double v[4];
        for (double& d : v) d = Vdc(r);
        if (r.ok) std::copy(std::begin(v), std::end(v), extent_);
        break;
      }
      default:
        break;
    }
  }

  void Control(int code, Reader& r) {
    switch (code) {
      case 1: {
        const std::int32_t bits = Int(r);
        if (!r.ok || (bits != 16 && bits != 24 && bits != 32)) {
          damaged_ = true;
          break;
        }
        vdcIntBits_ = int(bits);
        break;
      }
      case 2:
        ReadRealForm(r, &vdcReal_);
        break;
      case 3:
        ColourTo(r);
        Send(3, 3, r);
        break;
      default:
        break;
    }
  }

  void Points(Reader& r, int cls, int code) {
    while (r.ok && r.at < r.n) {
      const std::size_t before = r.at;
      PointTo(r);
      if (!r.ok) {
        r.ok = true;
        r.at = before;
        break;
      }
    }
    w_.Send(std::uint32_t(cls), std::uint32_t(code));
  }

  void Primitive(int code, Reader& r) {
    switch (code) {
      case 1:
      case 2:
      case 7:
        Points(r, 4, code);
        break;
      case 8:
        while (r.ok && r.at < r.n) {
          const double x = Vdc(r), y = Vdc(r);
          const std::int16_t flag = Enum(r);
          if (r.ok) w_.Point(x, y, flag);
        }
        w_.Send(4, 8);
        break;
      case 4: {
        PointTo(r);
        const std::int16_t final = Enum(r);
        const std::string s = modtext::Latin1ToUtf8(String(r));
        w_.I16(final).Pad(2).String(s);
        Send(4, 4, r);
        break;
      }
      case 5: {
        const double dx = Vdc(r), dy = Vdc(r);
        w_.F64(dx).F64(dy);
        PointTo(r);
        const std::int16_t final = Enum(r);
        const std::string s = modtext::Latin1ToUtf8(String(r));
        w_.I16(final).Pad(2).String(s);
        Send(4, 5, r);
        break;
      }
      case 9:
        CellArray(r);
        break;
      case 11:
        PointTo(r);
        PointTo(r);
        Send(4, 11, r);
        break;
      case 12: {
        PointTo(r);
        w_.F64(Vdc(r));
        Send(4, 12, r);
        break;
      }
      case 13:
      case 14:
        PointTo(r);
        PointTo(r);
        PointTo(r);
        if (code == 14) w_.I16(Enum(r)).Pad(6);
        Send(4, code, r);
        break;
      case 15: {
        PointTo(r);
        for (int i = 0; i < 4; ++i) w_.F64(Vdc(r));
        w_.F64(Vdc(r));
        Send(4, 15, r);
        break;
      }
      case 17:
        PointTo(r);
        PointTo(r);
        PointTo(r);
        Send(4, 17, r);
        break;
      case 18:
      case 19:
        PointTo(r);
        PointTo(r);
        PointTo(r);
        for (int i = 0; i < 4; ++i) w_.F64(Vdc(r));
        if (code == 19) w_.I16(Enum(r)).Pad(6);
        Send(4, code, r);
        break;
      default:
        break;
    }
  }

  // Cells of either representation into 8-bit indexes or 24-bit colours,
  // each row padded to four, sent in strips of at most 64 rows. Rows start
  // on a 16-bit word of the element. The element must hold at least the
  // bits its rows need (packed: every cell; run-length: one run a row)
  // before anything is allocated.
  void CellArray(Reader& r) {
    double v[6];
    for (double& d : v) d = Vdc(r);
    const std::int32_t nx = Int(r), ny = Int(r);
    std::int32_t precision = Int(r);
    const std::int16_t mode = Enum(r);
    if (!r.ok || nx <= 0 || ny <= 0 || !filtermod::ImageSizeAllowed(nx, ny) ||
        (mode != 0 && mode != 1)) {
      damaged_ = true;
      return;
    }
    const bool direct = colourMode_ == 1;
    if (precision == 0) precision = direct ? colourBits_ : colourIndexBits_;
    const bool allowed =
        precision == 1 || precision == 2 || precision == 4 || IsWholeBytePrecision(precision);
    if (!allowed) {
      damaged_ = true;
      return;
    }
    const std::uint64_t cellBits = std::uint64_t(direct ? 3 * precision : precision);
    auto words = [](std::uint64_t bits) { return (bits + 15) / 16 * 16; };
    const std::uint64_t rowBits =
        mode == 1 ? words(std::uint64_t(nx) * cellBits) : words(std::uint64_t(intBits_) + cellBits);
    if (rowBits * std::uint64_t(ny) > std::uint64_t(r.n - r.at) * 8) {
      damaged_ = true;
      return;
    }
    const std::size_t outRow = direct ? std::size_t(nx) * 3 : std::size_t(nx);
    const std::size_t padded = (outRow + 3) & ~std::size_t(3);
    // Bits from the packed stream, most significant first.
    std::size_t bit = r.at * 8;
    auto take = [&](int bits) -> std::uint32_t {
      std::uint32_t value = 0;
      for (int i = 0; i < bits; ++i, ++bit) {
        const std::size_t byte = bit / 8;
        if (byte >= r.n) {
          r.ok = false;
          return 0;
        }
        value = value << 1 | ((r.p[byte] >> (7 - bit % 8)) & 1);
      }
      return value;
    };
    auto put = [&](std::uint8_t* out, std::int32_t x) {
      if (direct) {
        for (int c = 0; c < 3; ++c) out[3 * x + c] = Component(take(precision), c);
      } else {
        out[x] = std::uint8_t(take(precision));
      }
    };
    // P, Q, R: the first row runs from P to R, the rows from R to Q.
    const double rowX = (v[2] - v[4]) / ny, rowY = (v[3] - v[5]) / ny;
    std::vector<std::uint8_t> strip;
    for (std::int32_t top = 0; top < ny && r.ok; top += 64) {
      const std::int32_t rows = std::min<std::int32_t>(64, ny - top);
      strip.assign(padded * std::size_t(rows), 0);
      for (std::int32_t y = 0; y < rows && r.ok; ++y) {
        std::uint8_t* out = strip.data() + std::size_t(y) * padded;
        if (mode == 1) {
          for (std::int32_t x = 0; x < nx && r.ok; ++x) put(out, x);
        } else {
          std::int32_t x = 0;
          while (x < nx && r.ok) {
            const std::int32_t count = std::int32_t(take(intBits_));
            if (count <= 0) {
              // A run of no cells never ends the row.
              r.ok = false;
              break;
            }
            const std::size_t at = bit;
            for (std::int32_t k = 0; k < count && x < nx && r.ok; ++k, ++x) {
              bit = at;
              put(out, x);
            }
          }
        }
        bit = (bit + 15) / 16 * 16;  // rows start on a word
      }
      if (!r.ok) break;
      w_.Point(v[0] + rowX * top, v[1] + rowY * top)
          .Point(v[4] + rowX * (top + rows), v[5] + rowY * (top + rows))
          .Point(v[4] + rowX * top, v[5] + rowY * top);
      w_.I32(nx).I32(rows).I32(direct ? 24 : 8).Pad(2);
      w_.Raw(strip.data(), strip.size());
      w_.Send(4, 9);
    }
    if (!r.ok) damaged_ = true;
  }

  void Attribute(int code, Reader& r) {
    switch (code) {
      case 2:
      case 27:
        w_.I32(Index(r));
        Send(5, code, r);
        break;
      case 3:
      case 28: {
        const std::int16_t mode = code == 3 ? lineWidthMode_ : edgeWidthMode_;
        w_.F64(mode == 0 ? Vdc(r) : Real(r));
        Send(5, code, r);
        break;
      }
      case 4:
      case 14:
      case 23:
      case 29:
        ColourTo(r);
        Send(5, code, r);
        break;
      case 15:
        w_.F64(Vdc(r));
        Send(5, 15, r);
        break;
      case 16:
        for (int i = 0; i < 4; ++i) w_.F64(Vdc(r));
        Send(5, 16, r);
        break;
      case 18: {
        const std::int16_t h = Enum(r);
        w_.I16(h);
        Send(5, 18, r);
        break;
      }
      case 22:
      case 30:
        w_.I16(Enum(r));
        Send(5, code, r);
        break;
      case 34: {
        const std::int32_t start = std::int32_t(r.U(colourIndexBits_));
        w_.I32(start);
        while (r.ok && r.at + std::size_t(3 * colourBits_ / 8) <= r.n) {
          std::uint8_t rgb[3];
          DirectColour(r, rgb);
          w_.U8(rgb[0]).U8(rgb[1]).U8(rgb[2]);
        }
        Send(5, 34, r);
        break;
      }
      default:
        // Other attributes still reach the stream: they end a fill.
        w_.Send(5, std::uint32_t(code));
        break;
    }
  }

  ElementWriter& w_;
  int intBits_ = 16, indexBits_ = 16, colourBits_ = 8, colourIndexBits_ = 8, vdcIntBits_ = 16;
  RealForm real_{}, vdcReal_{};
  bool vdcInteger_ = true;
  std::int16_t colourMode_ = 0;
  std::int16_t lineWidthMode_ = 1, edgeWidthMode_ = 1;
  double extentMin_[3] = {0, 0, 0}, extentMax_[3] = {255, 255, 255};
  double extent_[4] = {0, 0, 32767, 32767};
  bool metric_ = false;
  double scaleFactor_ = 1.0;
  bool scalingSent_ = false;
  bool damaged_ = false;
};

}  // namespace

std::int32_t ReadForeignFile(const char* path, ElementWriter& writer) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kFilterFileUnreadable;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  CgmDecoder decoder(writer);
  std::size_t at = 0;
  std::vector<std::uint8_t> partitioned;
  std::int32_t lastReport = -1;
  bool first = true;
  while (at + 2 <= bytes.size()) {
    const std::uint16_t header = std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
    at += 2;
    const int cls = header >> 12, code = (header >> 5) & 0x7F;
    // A metafile opens with BEGIN METAFILE: anything else is another file.
    if (first && !(cls == 0 && code == 1)) return kFilterFileUnreadable;
    first = false;
    std::size_t length = header & 0x1F;
    // The parameters: in place, unless the element comes in partitions.
    const std::uint8_t* params = nullptr;
    std::size_t paramLength = 0;
    partitioned.clear();
    bool more = false, partition = false;
    do {
      if (length == 31 || more) {
        if (at + 2 > bytes.size()) return kFilterFileUnreadable;
        const std::uint16_t word = std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
        at += 2;
        partition = partition || more || (word & 0x8000) != 0;
        more = (word & 0x8000) != 0;
        length = word & 0x7FFF;
      }
      if (length > bytes.size() - at) return kFilterFileUnreadable;
      if (partition) {
        partitioned.insert(partitioned.end(), bytes.begin() + std::ptrdiff_t(at),
                           bytes.begin() + std::ptrdiff_t(at + length));
        params = partitioned.data();
        paramLength = partitioned.size();
      } else {
        params = bytes.data() + at;
        paramLength = length;
      }
      at += std::min(length + (length & 1), bytes.size() - at);
    } while (more);
    decoder.Element(cls, code, params, paramLength);
    if (decoder.Damaged()) return kFilterFileUnreadable;
    const std::int32_t position = std::int32_t(1000.0 * double(at) / double(bytes.size()));
    if (position != lastReport) {
      writer.Progress(position);
      lastReport = position;
    }
    if (cls == 0 && code == 2) return 0;
  }
  // Empty, or cut before END METAFILE.
  return kFilterFileUnreadable;
}
