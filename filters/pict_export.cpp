// "EMPCT2.FLT": the PICT end of the metafile route. "GetFilterInfo"
// answers 4 (a metafile exporter); "ExportGR" plays a metafile of import
// stream records (what an import filter's "ImportGR" recorded) into a
// version 2 picture and writes it as a PICT file: 512 bytes of header, then
// the picture. The picture's frame is the metafile's extent at 72 dots per
// inch; lines, polygons, rectangles, circles, ellipses and texts are drawn
// in their colours, 24-bit cell arrays as direct pixel images.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/filter_abi.h"

// Turns a recorded metafile into a picture built wholly in memory and then written in one go.
// ExportGR opens the file, Records splits the metafile block into bounds-checked views, and
// WritePicture goes over them twice: first to find extent and scale for the Mapping, then to
// append drawing opcodes to a Pict. The fill flag set by one record governs the shapes after it,
// so records must be played in their order. The setup functions only hand the host a small heap
// value and take it back.
#define ORB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Big-endian picture bytes.
class Pict {
 public:
  std::vector<std::uint8_t> b;
  void U8(std::uint32_t v) { b.push_back(std::uint8_t(v)); }
  // High byte first whatever the host's byte order; the cast in U8 drops the higher bits, so
  // 0x1234 gives 12 34.
  void U16(std::uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U32(std::uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  // The vertical coordinate goes first, as QuickDraw stores points. Negative values keep their
  // two's complement bits: -1 becomes FF FF.
  void Pt(std::int32_t v, std::int32_t h) {
    U16(std::uint16_t(std::int16_t(v)));
    U16(std::uint16_t(std::int16_t(h)));
  }
  void Rect(std::int32_t t, std::int32_t l, std::int32_t bo, std::int32_t r) {
    Pt(t, l);
    Pt(bo, r);
  }
  // Opcodes of a version 2 picture start at even offsets, so data of odd length needs one zero
  // byte after it. This works only while the picture starts at index kStart of the buffer.
  void Align() {
    if ((b.size() - kStart) & 1) U8(0);
  }
  static constexpr std::size_t kStart = 0;
};

// A view into the metafile block, not a copy: the block must outlive it. Reads that would pass the
// record's end give 0, so callers test Has first where 0 would mislead. memcpy is used because a
// payload may lie at an unaligned address.
struct Record {
  std::uint32_t id;
  const std::uint8_t* p;
  std::uint32_t n;
  bool Has(std::size_t at, std::size_t k) const { return at + k <= n; }
  double F64(std::size_t at) const {
    double v = 0;
    if (Has(at, 8)) std::memcpy(&v, p + at, 8);
    return v;
  }
  std::int32_t I32(std::size_t at) const {
    std::int32_t v = 0;
    if (Has(at, 4)) std::memcpy(&v, p + at, 4);
    return v;
  }
  std::int16_t I16(std::size_t at) const {
    std::int16_t v = 0;
    if (Has(at, 2)) std::memcpy(&v, p + at, 2);
    return v;
  }
  // Point k (24 bytes each from `at`).
  double X(std::size_t at, std::size_t k) const { return F64(at + 24 * k); }
  double Y(std::size_t at, std::size_t k) const { return F64(at + 24 * k + 8); }
};

constexpr std::uint32_t Id(std::uint32_t c, std::uint32_t n) { return c * 256 + n; }

// Splits the block into its elements. A wrong magic number gives an empty list, and the block must
// hold head.length bytes after its head.
std::vector<Record> Records(const std::uint8_t* block) {
  std::vector<Record> out;
  FilterMetafileHead head{};
  std::memcpy(&head, block, sizeof head);
  if (head.magic != kFilterMetafileMagic) return out;
  const std::uint8_t* p = block + sizeof head;
  std::size_t left = head.length;
  while (left >= sizeof(FilterElementHeader)) {
    FilterElementHeader h{};
    std::memcpy(&h, p, sizeof h);
    // The loop condition makes the subtraction unable to wrap. An element longer than what is left
    // ends the list, and those before it are kept.
    if (h.length > left - sizeof h) break;
    out.push_back(Record{h.id, p + sizeof h, h.length});
    p += sizeof h + h.length;
    left -= sizeof h + h.length;
  }
  return out;
}

struct Mapping {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  double pixelsPerUnit = 1;
  bool yUp = true;
  // Picture pixels grow rightwards and downwards from the extent's top-left corner. With one
  // millimetre per unit and x0 = 0, x = 25.4 gives 72.
  std::int32_t H(double x) const { return std::int32_t(std::lround((x - x0) * pixelsPerUnit)); }
  // With yUp the distance is taken from the upper edge y1, which turns the picture over; otherwise
  // y already grows downwards and y0 is the top.
  std::int32_t V(double y) const {
    return std::int32_t(std::lround((yUp ? (y1 - y) : (y - y0)) * pixelsPerUnit));
  }
};

std::int32_t WritePicture(const std::vector<Record>& records, FILE* file) {
  Mapping m;
  bool haveExtent = false;
  double millimetresPerUnit = 0;
  // The mapping needs both extent and scale before anything is drawn, hence a pass of its own. The
  // first extent record long enough counts, and the first scale that is not 0.
  for (const Record& r : records) {
    if (r.id == Id(2, 6) && r.Has(0, 48) && !haveExtent) {
      m.x0 = std::min(r.X(0, 0), r.X(0, 1));
      m.x1 = std::max(r.X(0, 0), r.X(0, 1));
      m.y0 = std::min(r.Y(0, 0), r.Y(0, 1));
      m.y1 = std::max(r.Y(0, 0), r.Y(0, 1));
      // The order of the two corners tells the direction: a second corner lower in value than the
      // first means y grows downwards. It must be read from the record, since y0 and y1 are
      // already sorted.
      m.yUp = r.Y(0, 1) >= r.Y(0, 0);
      haveExtent = true;
    }
    if (r.id == Id(2, 9) && r.Has(8, 8) && millimetresPerUnit == 0) millimetresPerUnit = r.F64(8);
  }
  // The negated test also catches NaN. Without a usable scale a unit counts as one millimetre,
  // about 2.83 pixels.
  if (!(millimetresPerUnit > 0) || !std::isfinite(millimetresPerUnit)) millimetresPerUnit = 1;
  m.pixelsPerUnit = millimetresPerUnit * 72.0 / 25.4;
  const std::int32_t width = std::max(1, m.H(m.x1));
  const std::int32_t height =
      std::max(1, std::int32_t(std::lround((m.y1 - m.y0) * m.pixelsPerUnit)));
  // Picture coordinates are signed 16-bit numbers, so a larger frame cannot be written.
  if (width > 32767 || height > 32767) return 2;

  Pict pic;
  pic.U16(0);  // size, low word, set at the end
  pic.Rect(0, 0, height, width);
  pic.U16(0x0011);
  pic.U16(0x02FF);
  pic.U16(0x0C00);
  pic.U16(0xFFFE);
  pic.U16(0);
  // Resolutions are 16.16 fixed point: 72 << 16 is 72.0 dots per inch.
  pic.U32(72u << 16);
  pic.U32(72u << 16);
  pic.Rect(0, 0, height, width);
  pic.U32(0);
  pic.U16(0x001E);
  pic.U16(0x0001);  // clip to the frame
  pic.U16(10);
  pic.Rect(0, 0, height, width);
  auto colour = [&](std::uint32_t opcode, const Record& r) {
    if (!r.Has(0, 3)) return;
    pic.U16(opcode);
    // Widens 8 bits to 16 so that both ends are met: 0 stays 0 and 255 * 257 = 65535.
    for (int k = 0; k < 3; ++k) pic.U16(std::uint32_t(r.p[k]) * 257);
  };
  // Writes the points with the bounding box that must precede them, found in a pass of its own.
  // Fewer than 2 points draw nothing; the limit of 4000 keeps the size field, at most 16010,
  // within 16 bits.
  auto polygon = [&](const Record& r, std::uint32_t opcode, std::size_t count) {
    if (count < 2 || count > 4000) return;
    std::int32_t t = 32767, l = 32767, bo = -32768, ri = -32768;
    for (std::size_t k = 0; k < count; ++k) {
      t = std::min(t, m.V(r.Y(0, k)));
      bo = std::max(bo, m.V(r.Y(0, k)));
      l = std::min(l, m.H(r.X(0, k)));
      ri = std::max(ri, m.H(r.X(0, k)));
    }
    pic.U16(opcode);
    // The size counts itself (2), the box (8) and 4 bytes a point: a triangle has 10 + 12 = 22.
    pic.U16(std::uint32_t(10 + 4 * count));
    pic.Rect(t, l, bo, ri);
    for (std::size_t k = 0; k < count; ++k) pic.Pt(m.V(r.Y(0, k)), m.H(r.X(0, k)));
  };
  bool fill = false;
  for (const Record& r : records) {
    switch (r.id) {
      case Id(5, 4):
        colour(0x001A, r);
        break;
      case Id(5, 22):
        fill = r.I16(0) == 1;
        break;
      case Id(5, 23):
        if (fill) colour(0x001A, r);
        break;
      case Id(4, 1):
        // An open line is framed whatever the fill flag says; the count comes from the record's
        // length, so each point read lies inside it.
        polygon(r, 0x0070, r.n / 24);
        break;
      case Id(4, 7):
        polygon(r, fill ? 0x0071 : 0x0070, r.n / 24);
        break;
      case Id(4, 11): {
        if (!r.Has(0, 48)) break;
        // The corners may come in either order and V may turn them over, so the edges are sorted
        // before they are written.
        const std::int32_t a = m.V(r.Y(0, 0)), b = m.V(r.Y(0, 1));
        const std::int32_t c = m.H(r.X(0, 0)), d = m.H(r.X(0, 1));
        pic.U16(fill ? 0x0031 : 0x0030);
        pic.Rect(std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d));
        break;
      }
      case Id(4, 12): {
        if (!r.Has(0, 32)) break;
        // The radius follows the centre point's 24 bytes. The circle is written as the square
        // around it, whose vertical edges are sorted since V may reverse them.
        const double cx = r.X(0, 0), cy = r.Y(0, 0), rad = r.F64(24);
        const std::int32_t a = m.V(cy + rad), b = m.V(cy - rad);
        pic.U16(fill ? 0x0051 : 0x0050);
        pic.Rect(std::min(a, b), m.H(cx - rad), std::max(a, b), m.H(cx + rad));
        break;
      }
      case Id(4, 4): {
        if (!r.Has(0, 32)) break;
        const std::int32_t len = r.I32(28);
        if (len <= 0 || !r.Has(32, std::size_t(len))) break;
        // The length is written as a single byte, so longer texts are cut to 255 bytes.
        const std::size_t n = std::min<std::size_t>(std::size_t(len), 255);
        pic.U16(0x0028);
        pic.Pt(m.V(r.Y(0, 0)), m.H(r.X(0, 0)));
        pic.U8(std::uint32_t(n));
        pic.b.insert(pic.b.end(), r.p + 32, r.p + 32 + n);
        // Opcode, point and count take 7 bytes, so a text of even length needs the padding byte.
        pic.Align();
        break;
      }
      case Id(4, 9): {
        if (!r.Has(0, 86)) break;
        const std::int32_t nx = r.I32(72), ny = r.I32(76), bits = r.I32(80);
        if (nx <= 0 || ny <= 0 || nx > 8000 || ny > 8000 || bits != 24) break;
        // Recorded rows are padded to 4 bytes: 5 pixels take 15 bytes, stored as 16. The limits on
        // nx and ny above keep the products small, and the test below makes sure all the rows are
        // there.
        const std::size_t rowIn = (std::size_t(nx) * 3 + 3) & ~std::size_t(3);
        if (!r.Has(86, rowIn * std::size_t(ny))) break;
        const std::int32_t t = m.V(r.Y(0, 0)), l = m.H(r.X(0, 0));
        const std::int32_t bo = m.V(r.Y(0, 1)), ri = m.H(r.X(0, 1));
        const std::int32_t rowBytes = nx * 4;
        pic.U16(0x009A);
        pic.U32(0x000000FF);
        // The high bit marks a pixel map. A row has at most 8000 * 4 = 32000 bytes, below 0x8000,
        // so the flag never meets the size.
        pic.U16(std::uint32_t(rowBytes | 0x8000));
        pic.Rect(0, 0, ny, nx);
        pic.U16(0);  // version
        pic.U16(1);  // no packing
        pic.U32(0);  // pack size
        pic.U32(72u << 16);
        pic.U32(72u << 16);
        pic.U16(16);  // direct pixels
        pic.U16(32);  // pixel size
        pic.U16(3);   // components
        pic.U16(8);   // component size
        pic.U32(0);
        pic.U32(0);
        pic.U32(0);
        pic.Rect(0, 0, ny, nx);
        pic.Rect(std::min(t, bo), std::min(l, ri), std::max(t, bo), std::max(l, ri));
        pic.U16(0);  // copy
        for (std::int32_t y = 0; y < ny; ++y) {
          const std::uint8_t* row = r.p + 86 + rowIn * std::size_t(y);
          for (std::int32_t x = 0; x < nx; ++x) {
            // Each 32-bit pixel starts with an unused byte, then the three components in their
            // recorded order.
            pic.U8(0);
            pic.U8(row[3 * x]);
            pic.U8(row[3 * x + 1]);
            pic.U8(row[3 * x + 2]);
          }
        }
        pic.Align();
        break;
      }
      default:
        break;
    }
  }
  pic.U16(0x00FF);
  const std::uint32_t size = std::uint32_t(pic.b.size());
  // The size field holds only the low 16 bits: 70000 bytes (0x11170) are stored as 11 70.
  pic.b[0] = std::uint8_t(size >> 8);
  pic.b[1] = std::uint8_t(size);
  std::vector<std::uint8_t> header(512, 0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
      std::fwrite(pic.b.data(), 1, pic.b.size(), file) != pic.b.size()) {
    return 3;
  }
  return 0;
}

}  // namespace

// The host owns the returned value and gives it back to DestroySetup, which must delete it as the
// same type.
ORB_EXPORT std::uintptr_t CreateSetup(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  return reinterpret_cast<std::uintptr_t>(new std::int32_t(0));
}
ORB_EXPORT std::int32_t EscapeSetup(std::uintptr_t, std::int32_t, std::int32_t, void*, std::int32_t,
                                    std::int32_t) {
  return 0;
}
ORB_EXPORT std::int32_t EditSetup(std::uintptr_t, std::int32_t, std::uint32_t) { return 1; }
ORB_EXPORT std::int32_t DestroySetup(std::uintptr_t setup) {
  delete reinterpret_cast<std::int32_t*>(setup);
  return 1;
}
ORB_EXPORT std::int32_t GetFilterPref(std::uintptr_t, std::uint32_t, std::uintptr_t, std::int32_t) {
  return 0;
}
ORB_EXPORT std::int32_t IMSGetFilterVersion() { return 2; }
ORB_EXPORT std::int32_t GetFilterInfo(std::int32_t, std::int32_t, std::uintptr_t* setup,
                                      std::int32_t) {
  if (setup) *setup = CreateSetup(0, 0, 0, 0);
  return 4;
}

// Writes the metafile as a PICT file at the record's path; 0 on success.
ORB_EXPORT std::int32_t ExportGR(const FilterFileInfo* file, const FilterMetafileRecord* metafile,
                                 std::uintptr_t) {
  if (!file || !metafile || !metafile->handle) return 1;
  // strnlen stops at the array's end, so a path that fills it without a terminating zero is still
  // read within bounds.
  const std::string path(file->path, strnlen(file->path, sizeof file->path));
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 2;
  const std::int32_t status =
      WritePicture(Records(static_cast<const std::uint8_t*>(metafile->handle)), out);
  // Buffered bytes may reach the disk only at fclose, so its failure counts as a write error,
  // unless an earlier status is already there to report.
  if (std::fclose(out) != 0 && status == 0) return 3;
  return status;
}
