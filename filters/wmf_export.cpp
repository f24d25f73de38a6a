// "EMWMF2.FLT": placeable Windows metafiles through libuemf from the
// engine's recorded metafile. 1440 logical units an inch, the picture's
// extent as the window; pens and brushes by colour and width, polylines,
// polygons and polygon sets, rectangles, circles and ellipses, texts with
// their font, height, angle and colour on their baseline. Cell arrays have
// no form here and are left out.
#include <unistd.h>
#include <uwmf.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "filters/export_support.h"
#include "filters/module_text.h"

namespace {

// Replays a list of recorded drawing calls as metafile records, which the library gathers in
// memory and writes out only at the end. One pass over the calls finds the picture's extent, then
// the header and fixed modes go in, and a second pass turns calls into records. Attribute calls
// only change the Writer's state and mark pen or brush dirty; the drawing calls that follow create
// and select the objects they need. Any failure clears ok_, which stops the second pass and keeps
// the file from being written.
constexpr double kUnitsPerMillimetre = 1440.0 / 25.4;

using exportmod::N;
using exportmod::R;

U_COLORREF Colour(const CgiCall& c) {
  return U_RGB(std::uint8_t(N(c, 0)), std::uint8_t(N(c, 1)), std::uint8_t(N(c, 2)));
}

class Writer {
 public:
  Writer(WMFTRACK* wt, WMFHANDLES* wht, double x0, double y1)
      : wt_(wt), wht_(wht), x0_(x0), y1_(y1) {}

  // Logical units keep the drawing's own origin: x to the right, y down.
  U_POINT16 P(double x, double y) const {
    // Millimetres with y up become units with y down: (10, 20) gives (567, -1134).
    U_POINT16 p;
    p.x = Clamp(x * kUnitsPerMillimetre);
    p.y = Clamp(-y * kUnitsPerMillimetre);
    return p;
  }
  // Clamping comes before the narrowing cast, so a coordinate beyond about 578 mm is pinned to the
  // edge instead of wrapping round to the other side.
  static std::int16_t Clamp(double v) {
    return std::int16_t(std::lround(std::clamp(v, -32767.0, 32767.0)));
  }
  bool Append(char* rec) {
    if (!rec) return ok_ = false;
    // The 1 hands the record over: the library frees it once it has copied it, so callers must not
    // use or free it afterwards. A null record counts as a failure, and ok_ is never set back to
    // true.
    if (wmf_append(reinterpret_cast<U_METARECORD*>(rec), wt_, 1) != 0) ok_ = false;
    return ok_;
  }
  // Makes an object, selects it and deletes the one it replaces.
  void Select(char* create, std::uint32_t* slot) {
    std::uint32_t handle = 0;
    if (wmf_htable_insert(&handle, wht_) != 0) {
      free(create);
      ok_ = false;
      return;
    }
    Append(create);
    // Table handles count from 1, leaving 0 to mean an empty slot, while the records count objects
    // from 0.
    Append(U_WMRSELECTOBJECT_set(std::uint16_t(handle - 1)));
    // The old object goes only after the new one is selected, since an object still in use must
    // not be deleted. Inserting before deleting also keeps the table's numbering in step with the
    // slots a player will assign.
    if (*slot) {
      Append(U_WMRDELETEOBJECT_set(std::uint16_t(*slot - 1)));
      wmf_htable_delete(slot, wht_);
    }
    *slot = handle;
  }
  void Pen() {
    if (!penDirty_) return;
    penDirty_ = false;
    // A line is at least one unit wide; the initial 0.25 mm gives 14 units.
    const std::uint16_t width = std::uint16_t(std::max(1.0, lineWidth_ * kUnitsPerMillimetre));
    Select(U_WMRCREATEPENINDIRECT_set(U_PEN_set(U_PS_SOLID, width, lineColour_)), &pen_);
  }
  void Brush() {
    if (!brushDirty_) return;
    brushDirty_ = false;
    // Without a fill the null brush is selected, so polygons, rectangles and ellipses show their
    // outline only.
    const U_WLOGBRUSH brush =
        U_WLOGBRUSH_set(std::uint16_t(fill_ ? U_BS_SOLID : U_BS_NULL), fillColour_, 0);
    Select(U_WMRCREATEBRUSHINDIRECT_set(brush), &brush_);
  }
  void Shape() {
    Pen();
    Brush();
  }
  void NoFill() {
    if (fill_) {
      fill_ = false;
      brushDirty_ = true;
    }
  }

  WMFTRACK* wt_;
  WMFHANDLES* wht_;
  double x0_, y1_;
  bool ok_ = true;
  std::uint32_t pen_ = 0, brush_ = 0, font_ = 0;
  // Both flags start dirty so that the first shape creates its pen and brush.
  bool penDirty_ = true, brushDirty_ = true, fill_ = false;
  double lineWidth_ = 0.25;
  U_COLORREF lineColour_ = U_RGB(0, 0, 0), fillColour_ = U_RGB(255, 255, 255);
  U_COLORREF textColour_ = U_RGB(0, 0, 0);
  exportmod::TextState text_{3.5, {1, 0}, "Arial"};
};

// SETTEXTALIGN has no setter in the library: its three words by hand.
char* TextAlignRecord(std::uint16_t mode) {
  auto* rec = static_cast<char*>(std::malloc(8));
  if (!rec) return nullptr;
  // The size counts 16-bit words: two for itself, one for the function and one for the mode, 8
  // bytes in all. The record comes from malloc because Append passes it on to be freed.
  const std::uint32_t size = 4;
  const std::uint16_t function = 0x012E;
  std::memcpy(rec, &size, 4);
  std::memcpy(rec + 4, &function, 2);
  std::memcpy(rec + 6, &mode, 2);
  return rec;
}

}  // namespace

std::int32_t WriteExportFile(const CgiCallList& calls, FILE* file) {
  double extent[4] = {0, 0, 0, 0};
  for (const CgiCall& c : calls) {
    if (c.index == 58) {
      for (int k = 0; k < 4; ++k) extent[k] = R(c, std::size_t(k));
      break;
    }
  }
  // The corners may come in any order. Width and height are at least 1 mm, so a list without an
  // extent still gets a window that is not empty.
  const double x0 = std::min(extent[0], extent[2]), y1 = std::max(extent[1], extent[3]);
  const double w = std::max(1.0, std::fabs(extent[2] - extent[0]));
  const double h = std::max(1.0, std::fabs(extent[3] - extent[1]));
  WMFTRACK* wt = nullptr;
  WMFHANDLES* wht = nullptr;
  if (wmf_start("/dev/null", 1000000, 250000, &wt) != 0) return exportmod::kWriteFailed;
  if (wmf_htable_create(128, 128, &wht) != 0) {
    wmf_free(&wt);
    return exportmod::kWriteFailed;
  }
  U_PAIRF size{float(w / 25.4), float(h / 25.4)};
  Writer out(wt, wht, x0, y1);
  char* header = U_WMRHEADER_set(&size, 1440);
  const U_POINT16 topLeft = out.P(x0, y1);
  if (header) {
    // The placeable header's frame at the window's place (its left, top,
    // right and bottom words), its checksum again.
    const std::int16_t frame[4] = {topLeft.x, topLeft.y,
                                   Writer::Clamp(topLeft.x + w * kUnitsPerMillimetre),
                                   Writer::Clamp(topLeft.y + h * kUnitsPerMillimetre)};
    std::memcpy(header + 6, frame, sizeof frame);
    // The checksum is the XOR of the ten words before it, so it has to be taken after the frame is
    // copied in.
    std::uint16_t sum = 0;
    for (int k = 0; k < 10; ++k) {
      std::uint16_t word;
      std::memcpy(&word, header + 2 * k, 2);
      sum ^= word;
    }
    std::memcpy(header + 20, &sum, 2);
  }
  if (!header || wmf_header_append(reinterpret_cast<U_METARECORD*>(header), wt, 1) != 0) {
    out.ok_ = false;
  }
  const U_POINT16 origin = topLeft;
  U_POINT16 windowExtent{Writer::Clamp(w * kUnitsPerMillimetre),
                         Writer::Clamp(h * kUnitsPerMillimetre)};
  // Origin and extent match the header's frame: corners (0, 0) and (100, 50) give origin (0,
  // -2835) and extent (5669, 2835).
  out.Append(U_WMRSETWINDOWORG_set(origin));
  out.Append(U_WMRSETWINDOWEXT_set(windowExtent));
  out.Append(U_WMRSETBKMODE_set(U_TRANSPARENT));
  // With the alternate rule, a figure inside another in a polygon set becomes a hole.
  out.Append(U_WMRSETPOLYFILLMODE_set(U_ALTERNATE));
  out.Append(TextAlignRecord(U_TA_BASELINE));
  std::vector<U_POINT16> points;
  int figure = 0;  // 1 inside a filled figure before its outline, 2 after
  // Stops at the last whole pair, so a count larger than the data reads nothing past it: n = 3
  // with five reals gives two points.
  auto gather = [&](const CgiCall& c, std::size_t n) {
    points.clear();
    for (std::size_t k = 0; k < n && 2 * k + 1 < c.reals.size(); ++k)
      points.push_back(out.P(c.reals[2 * k], c.reals[2 * k + 1]));
  };
  for (const CgiCall& c : calls) {
    if (!out.ok_) break;
    if (exportmod::ApplyTextCall(c, &out.text_)) continue;
    switch (c.index) {
      case 149:
        out.lineWidth_ = R(c, 0);
        out.penDirty_ = true;
        break;
      case 150:
        out.lineColour_ = Colour(c);
        out.penDirty_ = true;
        break;
      case 168:
        out.fill_ = N(c, 0) == 1 || N(c, 0) == 2;
        out.brushDirty_ = true;
        break;
      case 169:
        out.fillColour_ = Colour(c);
        out.brushDirty_ = true;
        break;
      case 160:
        out.textColour_ = Colour(c);
        break;
      case 190:
        figure = 1;
        break;
      case 191:
        figure = 0;
        break;
      case 96:
      case 105: {
        gather(c, std::size_t(std::max<std::int64_t>(N(c, 0), 0)));
        if (points.size() < 2) break;
        // A filled figure's outline (its first polyline) is a filled
        // polygon; the heads that follow it are strokes.
        const bool filledOutline = c.index == 96 && figure == 1 && out.fill_;
        // Any value above 1 means the outline is done. A polyline dropped for having too few
        // points does not count as the outline.
        if (figure) ++figure;
        out.Shape();
        out.Append(c.index == 96 && !filledOutline
                       ? U_WMRPOLYLINE_set(std::uint16_t(points.size()), points.data())
                       : U_WMRPOLYGON_set(std::uint16_t(points.size()), points.data()));
        break;
      }
      case 97:
        out.Shape();
        // Each four reals are one separate segment; an incomplete group at the end is ignored.
        for (std::size_t k = 0; k + 3 < c.reals.size(); k += 4) {
          const U_POINT16 pair[2] = {out.P(c.reals[k], c.reals[k + 1]),
                                     out.P(c.reals[k + 2], c.reals[k + 3])};
          out.Append(U_WMRPOLYLINE_set(2, pair));
        }
        break;
      case 106: {
        const std::size_t n = std::size_t(std::max<std::int64_t>(N(c, 0), 0));
        gather(c, n);
        std::vector<std::uint16_t> counts;
        std::uint16_t run = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
          ++run;
          // A flag of 3 ends a polygon: flags 1, 1, 3, 1, 1, 3 give counts 3 and 3. Points left
          // after the last 3 form a polygon of their own.
          if (N(c, 1 + k) == 3) {
            counts.push_back(run);
            run = 0;
          }
        }
        if (run) counts.push_back(run);
        if (counts.empty()) break;
        out.Shape();
        out.Append(
            U_WMRPOLYPOLYGON_set(std::uint16_t(counts.size()), counts.data(), points.data()));
        break;
      }
      case 109: {
        const U_POINT16 a = out.P(R(c, 0), R(c, 1)), b = out.P(R(c, 2), R(c, 3));
        out.Shape();
        // The corners are sorted after conversion, because the y flip swaps top and bottom.
        out.Append(
            U_WMRRECTANGLE_set(U_RECT16_set(U_POINT16{std::min(a.x, b.x), std::min(a.y, b.y)},
                                            U_POINT16{std::max(a.x, b.x), std::max(a.y, b.y)})));
        break;
      }
      case 110: {
        const double cx = R(c, 0), cy = R(c, 1), r = R(c, 2);
        out.Shape();
        out.Append(U_WMRELLIPSE_set(U_RECT16_set(out.P(cx - r, cy + r), out.P(cx + r, cy - r))));
        break;
      }
      case 116: {
        const double cx = R(c, 0), cy = R(c, 1);
        const double ax = R(c, 2) - cx, ay = R(c, 3) - cy, bx = R(c, 4) - cx, by = R(c, 5) - cy;
        points.clear();
        // The ellipse record cannot be rotated, so the curve is traced as centre + a cos t + b sin
        // t in steps of 5 degrees. The polygon closes itself, so the first point is not repeated.
        for (int k = 0; k < 72; ++k) {
          const double t = k * 2 * M_PI / 72;
          points.push_back(out.P(cx + ax * std::cos(t) + bx * std::sin(t),
                                 cy + ay * std::cos(t) + by * std::sin(t)));
        }
        out.Shape();
        out.Append(U_WMRPOLYGON_set(std::uint16_t(points.size()), points.data()));
        break;
      }
      case 100: {
        if (c.texts.empty() || c.texts[0].empty()) break;
        const double degrees = std::atan2(out.text_.base[1], out.text_.base[0]) * 180.0 / M_PI;
        // Tenths of a degree, counterclockwise: a base of (0, 1) gives 900.
        const std::int16_t escapement = std::int16_t(std::lround(degrees * 10));
        std::vector<char> face(out.text_.font.begin(), out.text_.font.end());
        // The face name field holds 32 bytes, the closing null included.
        face.resize(std::min<std::size_t>(face.size(), 31));
        face.push_back(0);
        // The text in the Windows code page that holds it, the font in the
        // character set of that code page.
        std::uint8_t charset = 0;
        // This must precede the font's creation, which needs the character set it finds.
        std::string text = modtext::Utf8ToWindows(c.texts[0], &charset);
        // A negative height asks for the em height rather than the cell height: 3.5 mm / 0.75
        // gives -265 units.
        U_FONT* font = U_FONT_set(Writer::Clamp(-out.text_.height / 0.75 * kUnitsPerMillimetre), 0,
                                  escapement, escapement, 400, 0, 0, 0, charset, 0, 0, 0, 0,
                                  face.data());
        if (!font) {
          out.ok_ = false;
          break;
        }
        out.Select(U_WMRCREATEFONTINDIRECT_set(font), &out.font_);
        // The create record holds its own copy of the font, so this one is freed here.
        free(font);
        out.Append(U_WMRSETTEXTCOLOR_set(out.textColour_));
        out.Append(U_WMRTEXTOUT_set(out.P(R(c, 0), R(c, 1)), text.data()));
        break;
      }
      default:
        break;
    }
  }
  if (out.ok_) out.Append(U_WMREOF_set());
  std::int32_t result = out.ok_ ? 0 : exportmod::kWriteFailed;
  if (result == 0) {
    // The library writes to its own stream and closes it: a second stream
    // on the temporary file takes the place of the one it opened.
    FILE* mine = fdopen(dup(fileno(file)), "wb");
    if (!mine) {
      result = exportmod::kWriteFailed;
    } else {
      if (wt->fp) fclose(wt->fp);
      wt->fp = mine;
      // Finishing fills in the header's sizes and object count before writing, so it must follow
      // the EOF record.
      if (wmf_finish(wt) != 0) result = exportmod::kWriteFailed;
    }
  }
  wmf_htable_free(&wht);
  wmf_free(&wt);
  return result;
}
