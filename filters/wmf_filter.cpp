// "imWMF2.flt": Windows metafiles through libuemf, which checks each record
// against the file's end and reads its fields. The module keeps the
// metafile's object table (pens, brushes, fonts), the window origin and
// extent, the text colour and the current point; strokes become polylines,
// polygons (and poly-polygons, one figure each) filled with a solid brush,
// rectangles, ellipses, arcs and texts; device-independent bitmaps become
// cell arrays of at most 64 rows. The placeable header's units per inch
// give the scale; without one a logical unit is a 96th of an inch.
//
// Every record is checked against its own length before a field of it is
// read (the texts, point counts and bitmaps inside it included): a record
// that runs past itself or past the file, or a file that ends before its
// EOF record, is damaged, and the module answers that it cannot read it.
// The object table has the size the header declares; a create record when
// every slot is taken makes no object, and a select of a slot outside the
// table or empty selects nothing.
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <queue>

extern "C" {
#include <uwmf.h>
}

#include "filters/module_support.h"
#include "filters/module_text.h"

namespace {

using filtermod::ElementWriter;

enum class ObjectKind { kNone, kPen, kBrush, kFont, kOther };
struct Object {
  ObjectKind kind = ObjectKind::kNone;
  U_COLORREF colour{0, 0, 0, 0};
  std::uint16_t style = 0;
  double width = 0;
  double height = 0;
  std::uint8_t charset = 0;  // a font's Windows character set
};

template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bytes a record of this type needs for its fixed fields (size and
// function words included); 0 for the types read field by field below.
std::size_t FixedRecordSize(std::uint8_t type) {
  switch (type) {
    case U_WMR_SETWINDOWORG:
    case U_WMR_SETWINDOWEXT:
    case U_WMR_MOVETO:
    case U_WMR_LINETO:
    case U_WMR_SETTEXTCOLOR:
      return 10;
    case U_WMR_SELECTOBJECT:
    case U_WMR_DELETEOBJECT:
      return 8;
    case U_WMR_RECTANGLE:
    case U_WMR_ELLIPSE:
    case U_WMR_CREATEBRUSHINDIRECT:
      return 14;
    case U_WMR_CREATEPENINDIRECT:
      return 16;
    case U_WMR_ROUNDRECT:
      return 18;
    case U_WMR_ARC:
      return 22;
    case U_WMR_CREATEFONTINDIRECT:
      return 24;
    case U_WMR_DIBSTRETCHBLT:
      return 26;
    case U_WMR_STRETCHDIB:
      return 28;
    default:
      return 6;
  }
}

// One record's bytes, read only inside the record.
struct RecordBytes {
  const char* p;
  std::size_t size;
  bool Has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
  std::uint16_t U16(std::size_t at) const { return Load<std::uint16_t>(p + at); }
  std::int16_t I16(std::size_t at) const { return Load<std::int16_t>(p + at); }
};

class WmfReader {
 public:
  explicit WmfReader(ElementWriter& w) : w_(w) {}

  std::int32_t Run(const std::vector<char>& bytes) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    U_WMRPLACEABLE placeable{};
    U_WMRHEADER header{};
    // The header (18 bytes) at least; wmfheader_get checks the rest.
    if (bytes.size() < 18) return kFilterFileUnreadable;
    const int headerSize = wmfheader_get(begin, end, &placeable, &header);
    if (headerSize <= 0 || std::size_t(headerSize) > bytes.size()) return kFilterFileUnreadable;
    objects_.assign(header.nObjects, Object{});
    for (std::uint16_t i = 0; i < header.nObjects; ++i) free_.push(i);
    double mmPerUnit = 25.4 / 96;
    if (placeable.Key == 0x9AC6CDD7u && placeable.Inch > 0) {
      mmPerUnit = 25.4 / placeable.Inch;
      origin_[0] = placeable.Dst.left;
      origin_[1] = placeable.Dst.top;
      extent_[0] = placeable.Dst.right - placeable.Dst.left;
      extent_[1] = placeable.Dst.bottom - placeable.Dst.top;
    }
    // Find the window before the picture starts: it sets the VDC extent.
    for (const char* p = begin + headerSize; p < end;) {
      const std::size_t size = RecordSize(p, end);
      if (size == 0) break;
      const std::uint8_t type = std::uint8_t(Load<std::uint16_t>(p + 4));
      if (size < FixedRecordSize(type)) break;
      U_POINT16 pt{};
      if (type == U_WMR_SETWINDOWORG && U_WMRSETWINDOWORG_get(p, &pt)) {
        origin_[0] = pt.x;
        origin_[1] = pt.y;
      }
      if (type == U_WMR_SETWINDOWEXT && U_WMRSETWINDOWEXT_get(p, &pt)) {
        extent_[0] = pt.x;
        extent_[1] = pt.y;
        break;
      }
      p += size;
    }
    // y grows downwards: the extent's first corner is the lower one.
    w_.BeginPicture(origin_[0], origin_[1] + extent_[1], origin_[0] + extent_[0], origin_[1],
                    mmPerUnit, 1, true);
    w_.I16(1).Send(5, 30);
    bool ended = false;
    for (const char* p = begin + headerSize; p < end;) {
      const std::size_t size = RecordSize(p, end);
      if (size == 0) break;
      const std::uint8_t type = std::uint8_t(Load<std::uint16_t>(p + 4));
      if (type == U_WMR_EOF) {
        ended = true;
        break;
      }
      if (type != U_WMR_LINETO) FlushPath();
      if (size < FixedRecordSize(type) || !Record(type, RecordBytes{p, size})) break;
      p += size;
      w_.Progress(std::int32_t(1000.0 * double(p - begin) / double(bytes.size())));
    }
    FlushPath();
    w_.EndPicture();
    return ended ? 0 : kFilterFileUnreadable;
  }

 private:
  void Colour(std::uint32_t cls, std::uint32_t code, const U_COLORREF& c) {
    w_.U8(c.Red).U8(c.Green).U8(c.Blue).U8(0).Send(cls, code);
  }
  // The record's length in bytes when the whole record (at least its size
  // and function words) lies inside the file, else 0.
  static std::size_t RecordSize(const char* p, const char* end) {
    if (end - p < 6) return 0;
    const std::size_t size = U_WMRRECSAFE_get(p, end);
    return size >= 6 && size <= std::size_t(end - p) ? size : 0;
  }
  // The object goes into the lowest free slot of the table; with every
  // slot taken it is not made.
  void AddObject(const Object& o) {
    if (free_.empty()) return;
    const std::uint16_t i = free_.top();
    free_.pop();
    objects_[i] = o;
  }
  void DeleteObject(std::uint16_t index) {
    if (index >= objects_.size() || objects_[index].kind == ObjectKind::kNone) return;
    objects_[index] = Object{};
    free_.push(index);
  }
  void Select(std::uint16_t index) {
    if (index >= objects_.size()) return;
    const Object& o = objects_[index];
    if (o.kind == ObjectKind::kPen) {
      pen_ = o;
      Colour(5, 4, o.colour);
      w_.F64(std::max(o.width, 0.0)).Send(5, 3);
      static const std::int32_t kTypes[] = {1, 2, 3, 4, 5};
      w_.I32(o.style < 5 ? kTypes[o.style] : 1).Send(5, 2);
      ApplyEdges();
    } else if (o.kind == ObjectKind::kBrush) {
      brush_ = o;
      ApplyEdges();
    } else if (o.kind == ObjectKind::kFont) {
      charset_ = o.charset;
      w_.F64(std::fabs(o.height)).Send(5, 15);
    }
  }
  // A null pen draws filled shapes in their brush's colour only.
  void ApplyEdges() {
    const bool solid = brush_.kind == ObjectKind::kBrush && brush_.style == 0;
    w_.I16(solid ? 1 : 0).Send(5, 22);
    const bool edges = pen_.style != 5;
    w_.I16(edges ? 1 : 0).Send(5, 30);
    if (solid) Colour(5, 23, brush_.colour);
    if (edges) Colour(5, 4, pen_.colour);
  }
  bool PenVisible() const { return pen_.style != 5; }
  void FlushPath() {
    if (path_.size() >= 2 && PenVisible()) {
      for (const auto& q : path_) w_.Point(q[0], q[1]);
      w_.Send(4, 1);
    }
    path_.clear();
  }
  // The n points at `at` of the record; false when they run past it.
  bool Points(const RecordBytes& rec, std::size_t at, std::size_t n) {
    if (!rec.Has(at, 4 * n)) return false;
    for (std::size_t i = 0; i < n; ++i) w_.Point(rec.I16(at + 4 * i), rec.I16(at + 4 * i + 2));
    return true;
  }
  // A text of `length` bytes at `at` of the record; false when it runs past
  // the record.
  bool TextAt(const RecordBytes& rec, std::size_t at, std::int16_t length, const U_POINT16& a) {
    if (length <= 0) return true;
    if (!rec.Has(at, std::size_t(length))) return false;
    // The bytes are in the code page of the selected font's character set.
    Text(a, modtext::CodePageToUtf8(std::string_view(rec.p + at, std::size_t(length)),
                                    modtext::CodePageOfCharset(charset_)));
    return true;
  }
  // Sends what one record draws or sets; false when the record is damaged.
  bool Record(std::uint8_t type, const RecordBytes& rec) {
    const char* p = rec.p;
    U_POINT16 a{}, b{};
    U_RECT16 r{};
    std::uint16_t index = 0;
    switch (type) {
      case U_WMR_SETWINDOWORG:
      case U_WMR_SETWINDOWEXT:
        break;
      case U_WMR_MOVETO:
        if (U_WMRMOVETO_get(p, &a)) current_ = {double(a.x), double(a.y)};
        break;
      case U_WMR_LINETO:
        if (U_WMRLINETO_get(p, &a)) {
          if (path_.empty()) path_.push_back(current_);
          current_ = {double(a.x), double(a.y)};
          path_.push_back(current_);
        }
        break;
      case U_WMR_POLYLINE:
      case U_WMR_POLYGON: {
        // The count, then the points.
        if (!rec.Has(6, 2)) return false;
        const std::uint16_t n = rec.U16(6);
        if (!Points(rec, 8, n)) {
          w_.Discard();
          return false;
        }
        if (n < 2 || (type == U_WMR_POLYLINE && !PenVisible())) {
          w_.Discard();
        } else {
          w_.Send(4, type == U_WMR_POLYLINE ? 1 : 7);
        }
        break;
      }
      case U_WMR_POLYPOLYGON: {
        // The number of polygons, their point counts, then all the points.
        if (!rec.Has(6, 2)) return false;
        const std::uint16_t n = rec.U16(6);
        if (!rec.Has(8, 2 * std::size_t(n))) return false;
        std::size_t total = 0;
        for (std::uint16_t k = 0; k < n; ++k) total += rec.U16(8 + 2 * std::size_t(k));
        const std::size_t points = 8 + 2 * std::size_t(n);
        if (!rec.Has(points, 4 * total)) return false;
        std::size_t at = points;
        for (std::uint16_t k = 0; k < n; ++k) {
          const std::uint16_t count = rec.U16(8 + 2 * std::size_t(k));
          for (std::uint16_t i = 0; i < count; ++i, at += 4)
            w_.Point(rec.I16(at), rec.I16(at + 2), std::int16_t(i + 1 == count ? 3 : 1));
        }
        w_.Send(4, 8);
        break;
      }
      case U_WMR_RECTANGLE:
        if (U_WMRRECTANGLE_get(p, &r)) w_.Point(r.left, r.top).Point(r.right, r.bottom).Send(4, 11);
        break;
      case U_WMR_ROUNDRECT: {
        std::int16_t rw = 0, rh = 0;
        if (U_WMRROUNDRECT_get(p, &rw, &rh, &r))
          w_.Point(r.left, r.top).Point(r.right, r.bottom).Send(4, 11);
        break;
      }
      case U_WMR_ELLIPSE:
        if (U_WMRELLIPSE_get(p, &r)) {
          const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
          w_.Point(cx, cy).Point(r.right, cy).Point(cx, r.bottom).Send(4, 17);
        }
        break;
      case U_WMR_ARC:
        if (U_WMRARC_get(p, &a, &b, &r)) {
          const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
          w_.Point(cx, cy).Point(r.right, cy).Point(cx, r.bottom);
          w_.F64(a.x - cx).F64(a.y - cy).F64(b.x - cx).F64(b.y - cy).Send(4, 18);
        }
        break;
      case U_WMR_SETTEXTCOLOR: {
        U_COLORREF c{};
        if (U_WMRSETTEXTCOLOR_get(p, &c)) Colour(5, 14, c);
        break;
      }
      case U_WMR_TEXTOUT: {
        // The length, the text padded to a word, then y and x.
        if (!rec.Has(6, 2)) return false;
        const std::int16_t length = rec.I16(6);
        if (length < 0) return false;
        const std::size_t after = 8 + (std::size_t(length) + 1) / 2 * 2;
        if (!rec.Has(after, 4)) return false;
        a.y = rec.I16(after);
        a.x = rec.I16(after + 2);
        return TextAt(rec, 8, length, a);
      }
      case U_WMR_EXTTEXTOUT: {
        // y, x, the length, the options, the rectangle when the options
        // name one, then the text (and the optional spacing).
        if (!rec.Has(6, 8)) return false;
        a.y = rec.I16(6);
        a.x = rec.I16(8);
        const std::int16_t length = rec.I16(10);
        const std::uint16_t options = rec.U16(12);
        if (length < 0) return false;
        const std::size_t rectangle = (options & (U_ETO_OPAQUE | U_ETO_CLIPPED)) ? 8 : 0;
        if (!rec.Has(14, rectangle)) return false;
        return TextAt(rec, 14 + rectangle, length, a);
      }
      case U_WMR_CREATEPENINDIRECT: {
        U_PEN pen{};
        if (!U_WMRCREATEPENINDIRECT_get(p, &pen)) break;
        Object o;
        o.kind = ObjectKind::kPen;
        o.style = pen.Style & 0x0F;
        o.width = pen.Widthw[0];
        o.colour = pen.Color;
        AddObject(o);
        break;
      }
      case U_WMR_CREATEBRUSHINDIRECT: {
        const char* brush = nullptr;
        if (!U_WMRCREATEBRUSHINDIRECT_get(p, &brush)) break;
        const U_WLOGBRUSH b2 = Load<U_WLOGBRUSH>(brush);
        Object o;
        o.kind = ObjectKind::kBrush;
        o.style = b2.Style;
        o.colour = b2.Color;
        AddObject(o);
        break;
      }
      case U_WMR_CREATEFONTINDIRECT: {
        const char* font = nullptr;
        if (!U_WMRCREATEFONTINDIRECT_get(p, &font)) break;
        Object o;
        o.kind = ObjectKind::kFont;
        o.height = Load<std::int16_t>(font);
        o.charset = Load<std::uint8_t>(font + 13);  // after height .. strike-out
        AddObject(o);
        break;
      }
      case U_WMR_CREATEPALETTE:
      case U_WMR_CREATEPATTERNBRUSH:
      case U_WMR_DIBCREATEPATTERNBRUSH:
      case U_WMR_CREATEREGION:
        AddObject(Object{ObjectKind::kOther, {0, 0, 0, 0}, 0, 0, 0});
        break;
      case U_WMR_SELECTOBJECT:
        if (U_WMRSELECTOBJECT_get(p, &index)) Select(index);
        break;
      case U_WMR_DELETEOBJECT:
        if (U_WMRDELETEOBJECT_get(p, &index)) DeleteObject(index);
        break;
      case U_WMR_STRETCHDIB: {
        U_POINT16 cDst{}, src{}, cSrc{};
        std::uint16_t usage = 0;
        std::uint32_t rop = 0;
        const char* dib = nullptr;
        if (U_WMRSTRETCHDIB_get(p, &a, &cDst, &src, &cSrc, &usage, &rop, &dib) && dib)
          return Bitmap(a, cDst, dib, rec);
        break;
      }
      case U_WMR_DIBSTRETCHBLT: {
        U_POINT16 cDst{}, src{}, cSrc{};
        std::uint32_t rop = 0;
        const char* dib = nullptr;
        if (U_WMRDIBSTRETCHBLT_get(p, &a, &cDst, &src, &cSrc, &rop, &dib) && dib)
          return Bitmap(a, cDst, dib, rec);
        break;
      }
      default:
        break;
    }
    return true;
  }
  void Text(const U_POINT16& at, const std::string& text) {
    // Metafile texts hang from their point; the stream's stand on it.
    w_.Point(at.x, at.y).I16(1).Pad(2).String(text).Send(4, 4);
  }
  // An uncompressed DIB of 1, 4, 8, 24 or 32 bits, drawn into the
  // destination rectangle (x, y, width, height in logical units). A DIB
  // that runs past its record is damaged (false); one of another kind is
  // left out.
  bool Bitmap(const U_POINT16& dst, const U_POINT16& size, const char* dib,
              const RecordBytes& rec) {
    const char* recordEnd = rec.p + rec.size;
    if (dib < rec.p || dib > recordEnd || recordEnd - dib < 40) return false;
    std::uint32_t headerSize = Load<std::uint32_t>(dib);
    if (headerSize < 40 || headerSize > std::size_t(recordEnd - dib)) return false;
    const std::int32_t width = Load<std::int32_t>(dib + 4);
    std::int32_t height = Load<std::int32_t>(dib + 8);
    const std::uint16_t bits = Load<std::uint16_t>(dib + 14);
    const std::uint32_t compression = Load<std::uint32_t>(dib + 16);
    std::uint32_t colours = Load<std::uint32_t>(dib + 32);
    const bool topDown = height < 0;
    if (topDown) height = height == INT32_MIN ? 0 : -height;
    if (!filtermod::ImageSizeAllowed(width, height) || compression != 0) return true;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return true;
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    const char* palette = dib + headerSize;
    const std::size_t paletteBytes = bits <= 8 ? 4 * std::size_t(colours) : 0;
    if (paletteBytes > std::size_t(recordEnd - palette)) return false;
    const char* pixels = palette + paletteBytes;
    const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
    if (stride * std::size_t(height) > std::size_t(recordEnd - pixels)) return false;
    std::vector<std::uint8_t> rgb(std::size_t(width) * 3 * std::size_t(height));
    for (std::int32_t y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(pixels) +
                        stride * std::size_t(topDown ? y : height - 1 - y);
      std::uint8_t* out = rgb.data() + std::size_t(y) * std::size_t(width) * 3;
      for (std::int32_t x = 0; x < width; ++x) {
        std::uint8_t c[3] = {0, 0, 0};
        if (bits >= 24) {
          const std::uint8_t* px = row + std::size_t(x) * (bits / 8);
          c[0] = px[2];
          c[1] = px[1];
          c[2] = px[0];
        } else {
          const std::size_t bit = std::size_t(x) * bits;
          const std::uint32_t i = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          if (i < colours) {
            const auto* e = reinterpret_cast<const std::uint8_t*>(palette) + 4 * i;
            c[0] = e[2];
            c[1] = e[1];
            c[2] = e[0];
          }
        }
        std::memcpy(out + 3 * x, c, 3);
      }
    }
    const double sy = double(size.y) / height;
    for (std::int32_t top = 0; top < height; top += 64) {
      const std::int32_t rows = std::min<std::int32_t>(64, height - top);
      w_.CellArray24(dst.x, dst.y + top * sy, dst.x + size.x, dst.y + (top + rows) * sy, width,
                     rows, rgb.data() + std::size_t(top) * std::size_t(width) * 3,
                     std::size_t(width) * 3);
    }
    return true;
  }

  ElementWriter& w_;
  double origin_[2] = {0, 0};
  double extent_[2] = {1000, 1000};
  // The object table and its free slots, lowest first.
  std::vector<Object> objects_;
  std::priority_queue<std::uint16_t, std::vector<std::uint16_t>, std::greater<>> free_;
  Object pen_{ObjectKind::kPen, {0, 0, 0, 0}, 0, 1, 0};
  Object brush_{ObjectKind::kBrush, {255, 255, 255, 0}, 1, 0, 0};
  std::uint8_t charset_ = 0;  // of the selected font: ANSI until one is
  std::array<double, 2> current_{0, 0};
  std::vector<std::array<double, 2>> path_;
};

}  // namespace

std::int32_t ReadForeignFile(const char* path, ElementWriter& writer) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kFilterFileUnreadable;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  return WmfReader(writer).Run(bytes);
}
