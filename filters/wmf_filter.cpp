// "imWMF2.flt": Windows metafiles through libuemf, which checks each record
// against the file's end and reads its fields. The module keeps the
// metafile's object table (pens, brushes, fonts), the window origin and
// extent, the text colour and the current point; strokes become polylines,
// polygons (and poly-polygons, one figure each) filled with a solid brush,
// rectangles, ellipses, arcs and texts; device-independent bitmaps become
// cell arrays of at most 64 rows. The placeable header's units per inch
// give the scale; without one a logical unit is a 96th of an inch.
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

extern "C" {
#include <uwmf.h>
}

#include "filters/module_support.h"

namespace {

using filtermod::ElementWriter;

enum class ObjectKind { kNone, kPen, kBrush, kFont, kOther };
struct Object {
  ObjectKind kind = ObjectKind::kNone;
  U_COLORREF colour{0, 0, 0, 0};
  std::uint16_t style = 0;
  double width = 0;
  double height = 0;
};

template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

class WmfReader {
 public:
  explicit WmfReader(ElementWriter& w) : w_(w) {}

  std::int32_t Run(const std::vector<char>& bytes) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    U_WMRPLACEABLE placeable{};
    U_WMRHEADER header{};
    const int headerSize = wmfheader_get(begin, end, &placeable, &header);
    if (headerSize <= 0) return 3;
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
      const std::size_t size = U_WMRRECSAFE_get(p, end);
      if (size == 0) break;
      const std::uint8_t type = std::uint8_t(Load<std::uint16_t>(p + 4));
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
    for (const char* p = begin + headerSize; p < end;) {
      const std::size_t size = U_WMRRECSAFE_get(p, end);
      if (size == 0) break;
      const std::uint8_t type = std::uint8_t(Load<std::uint16_t>(p + 4));
      if (type == U_WMR_EOF) break;
      if (type != U_WMR_LINETO) FlushPath();
      Record(type, p, size);
      p += size;
      w_.Progress(std::int32_t(1000.0 * double(p - begin) / double(bytes.size())));
    }
    FlushPath();
    w_.EndPicture();
    return 0;
  }

 private:
  void Colour(std::uint32_t cls, std::uint32_t code, const U_COLORREF& c) {
    w_.U8(c.Red).U8(c.Green).U8(c.Blue).U8(0).Send(cls, code);
  }
  std::uint16_t AddObject(const Object& o) {
    std::uint16_t i = 0;
    while (objects_.count(i)) ++i;
    objects_[i] = o;
    return i;
  }
  void Select(std::uint16_t index) {
    auto it = objects_.find(index);
    if (it == objects_.end()) return;
    const Object& o = it->second;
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
  void Points(const char* data, std::uint16_t n) {
    for (std::uint16_t i = 0; i < n; ++i) {
      const U_POINT16 q = Load<U_POINT16>(data + 4 * i);
      w_.Point(q.x, q.y);
    }
  }
  void Record(std::uint8_t type, const char* p, std::size_t) {
    U_POINT16 a{}, b{};
    U_RECT16 r{};
    std::uint16_t n = 0, index = 0;
    const char* data = nullptr;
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
        if (U_WMRPOLYLINE_get(p, &n, &data) && n >= 2 && PenVisible()) {
          Points(data, n);
          w_.Send(4, 1);
        }
        break;
      case U_WMR_POLYGON:
        if (U_WMRPOLYGON_get(p, &n, &data) && n >= 2) {
          Points(data, n);
          w_.Send(4, 7);
        }
        break;
      case U_WMR_POLYPOLYGON: {
        const std::uint16_t* counts = nullptr;
        if (!U_WMRPOLYPOLYGON_get(p, &n, &counts, &data)) break;
        std::size_t at = 0;
        for (std::uint16_t k = 0; k < n; ++k) {
          const std::uint16_t count = Load<std::uint16_t>(counts + k);
          for (std::uint16_t i = 0; i < count; ++i, ++at) {
            const U_POINT16 q = Load<U_POINT16>(data + 4 * at);
            w_.Point(q.x, q.y, std::int16_t(i + 1 == count ? 3 : 1));
          }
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
        std::int16_t length = 0;
        const char* text = nullptr;
        if (U_WMRTEXTOUT_get(p, &a, &length, &text) && length > 0)
          Text(a, std::string(text, std::size_t(length)));
        break;
      }
      case U_WMR_EXTTEXTOUT: {
        std::int16_t length = 0;
        std::uint16_t options = 0;
        const char* text = nullptr;
        const std::int16_t* dx = nullptr;
        if (U_WMREXTTEXTOUT_get(p, &a, &length, &options, &text, &dx, &r) && length > 0) {
          Text(a, std::string(text, std::size_t(length)));
        }
        break;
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
        if (U_WMRDELETEOBJECT_get(p, &index)) objects_.erase(index);
        break;
      case U_WMR_STRETCHDIB: {
        U_POINT16 cDst{}, src{}, cSrc{};
        std::uint16_t usage = 0;
        std::uint32_t rop = 0;
        const char* dib = nullptr;
        if (U_WMRSTRETCHDIB_get(p, &a, &cDst, &src, &cSrc, &usage, &rop, &dib) && dib)
          Bitmap(a, cDst, dib, p);
        break;
      }
      case U_WMR_DIBSTRETCHBLT: {
        U_POINT16 cDst{}, src{}, cSrc{};
        std::uint32_t rop = 0;
        const char* dib = nullptr;
        if (U_WMRDIBSTRETCHBLT_get(p, &a, &cDst, &src, &cSrc, &rop, &dib) && dib)
          Bitmap(a, cDst, dib, p);
        break;
      }
      default:
        break;
    }
  }
  void Text(const U_POINT16& at, const std::string& text) {
    // Metafile texts hang from their point; the stream's stand on it.
    w_.Point(at.x, at.y).I16(1).Pad(2).String(text).Send(4, 4);
  }
  // An uncompressed DIB of 1, 4, 8, 24 or 32 bits, drawn into the
  // destination rectangle (x, y, width, height in logical units).
  void Bitmap(const U_POINT16& dst, const U_POINT16& size, const char* dib, const char* record) {
    const char* recordEnd = record + U_WMRRECSAFE_get(record, record + 0x7FFFFFFF);
    std::uint32_t headerSize = Load<std::uint32_t>(dib);
    if (headerSize < 40) return;
    const std::int32_t width = Load<std::int32_t>(dib + 4);
    std::int32_t height = Load<std::int32_t>(dib + 8);
    const std::uint16_t bits = Load<std::uint16_t>(dib + 14);
    const std::uint32_t compression = Load<std::uint32_t>(dib + 16);
    std::uint32_t colours = Load<std::uint32_t>(dib + 32);
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || compression != 0) return;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return;
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    const char* palette = dib + headerSize;
    const char* pixels = palette + (bits <= 8 ? 4 * colours : 0);
    const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
    if (pixels > recordEnd || stride * std::size_t(height) > std::size_t(recordEnd - pixels))
      return;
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
  }

  ElementWriter& w_;
  double origin_[2] = {0, 0};
  double extent_[2] = {1000, 1000};
  std::map<std::uint16_t, Object> objects_;
  Object pen_{ObjectKind::kPen, {0, 0, 0, 0}, 0, 1, 0};
  Object brush_{ObjectKind::kBrush, {255, 255, 255, 0}, 1, 0, 0};
  std::array<double, 2> current_{0, 0};
  std::vector<std::array<double, 2>> path_;
};

}  // namespace

std::int32_t ReadForeignFile(const char* path, ElementWriter& writer) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 2;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  return WmfReader(writer).Run(bytes);
}
