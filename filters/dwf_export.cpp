// "EMDWF2.FLT": the classic single-stream DWF (version 0.55) from the
// engine's recorded metafile, in the readable ASCII opcode forms only: the
// "(DWF V00.55)" header, the units and the initial view, then colours
// (RGBA), line weights, fill mode, lines (L), polylines and polygons (P),
// circles (R, also an ellipse of equal radii), ellipses, fonts and texts, and the "(EndOfDWF)"
// trailer.
//
// Logical coordinates are 31-bit integers. The picture's extent (its
// millimetres of paper) is laid into them with its lower left corner at
// 0,0 and its longer side 2^30 units long, whatever the drawing's size or
// distance from the origin. The "Units" opcode names millimetres and
// holds the matrix that maps a millimetre point (x, y, 0, 1), as a row
// vector, to logical coordinates: scale on the diagonal, the offset in the
// last row. Its inverse gives a reader the drawing's millimetres back.
//
// A filled shape is drawn filled in the fill colour, then stroked in the
// line colour (a DWF fill has no edge of its own). A polygon set is one
// polygon whose figures are joined through their first points: each join
// is passed twice, so the even-odd fill leaves holes open. Text strings
// come in UTF-8: plain ASCII without spaces stands bare, with spaces in
// single quotes, anything else as UTF-16 code units of four hex digits in
// double quotes.
//
// Cell arrays (pictures) have no readable form: each goes out as the
// extended binary RGB image (opcode 0x0006), "{", the count of the bytes
// that follow it up to and including the closing "}", then the opcode, the
// columns and rows, the lower left and upper right corners in logical
// coordinates, the image's id (0: no other opcode refers to it), the count
// of the pixel bytes and the pixels, three bytes each, rows from the top as
// the cell array holds them. Numbers are little-endian. An image wider than
// the format's 65535 columns or taller than its 65535 rows goes out in
// slices side by side.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "filters/export_support.h"
#include "filters/module_text.h"

namespace {

using exportmod::N;
using exportmod::R;

constexpr double kSpan = 1073741824.0;  // 2^30 logical units on the longer side
constexpr std::int64_t kLargest = 2147483647;
constexpr double kAngleUnits = 65536.0 / 360.0;  // DWF angles: 360/65536 of a degree

using Rgb = std::array<std::int64_t, 3>;

Rgb Colour(const CgiCall& c) {
  return {std::clamp<std::int64_t>(N(c, 0), 0, 255), std::clamp<std::int64_t>(N(c, 1), 0, 255),
          std::clamp<std::int64_t>(N(c, 2), 0, 255)};
}

// A string operand: bare, single-quoted or hex-coded Unicode.
std::string Quote(const std::string& utf8) {
  bool bare = !utf8.empty(), quotable = true;
  for (const char ch : utf8) {
    const auto u = static_cast<unsigned char>(ch);
    const bool special =
        u == '\'' || u == '"' || u == '(' || u == ')' || u == '{' || u == '}' || u == '\\';
    if (u < 0x20 || u > 0x7E || special) bare = quotable = false;
    if (u == ' ') bare = false;
  }
  if (bare) return utf8;
  if (quotable) return "'" + utf8 + "'";
  std::string out = "\"";
  char b[8];
  auto unit = [&](unsigned v) {
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    out += b;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = modtext::NextUtf8(utf8, i);
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(unsigned(cp));
    }
  }
  return out + "\"";
}

class Stream {
 public:
  explicit Stream(const double extent[4]) {
    x0_ = std::min(extent[0], extent[2]);
    y0_ = std::min(extent[1], extent[3]);
    const double w = std::fabs(extent[2] - extent[0]), h = std::fabs(extent[3] - extent[1]);
    // An empty picture keeps a scale of its own: one millimetre is 2^20.
    k_ = std::max(w, h) > 0 ? kSpan / std::max(w, h) : 1048576.0;
    out = "(DWF V00.55)\n";
    char b[256];
    std::snprintf(b, sizeof b,
                  "(Units mm ((%.17g 0 0 0) (0 %.17g 0 0) (0 0 1 0) (%.17g %.17g 0 1)))\n", k_, k_,
                  0.0 - x0_ * k_ + 0.0, 0.0 - y0_ * k_ + 0.0);
    out += b;
    out += "(View 0,0 " + Point(x0_ + w, y0_ + h) + ")\n";
  }

  std::int64_t Length(double mm) const {
    return std::clamp<std::int64_t>(std::llround(mm * k_), 0, kLargest);
  }
  std::int64_t LogicalX(double x) const { return Logical((x - x0_) * k_); }
  std::int64_t LogicalY(double y) const { return Logical((y - y0_) * k_); }
  std::string Point(double x, double y) const {
    return std::to_string(LogicalX(x)) + "," + std::to_string(LogicalY(y));
  }

  void UseColour(const Rgb& rgb) {
    if (haveColour_ && rgb == colour_) return;
    haveColour_ = true;
    colour_ = rgb;
    out += "(Color " + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," +
           std::to_string(rgb[2]) + ",255)\n";
  }
  void Fill(bool on) {
    if (on == filling_) return;
    filling_ = on;
    out += on ? "F\n" : "f\n";
  }
  void UseWeight(double mm) {
    const std::int64_t w = Length(std::max(0.0, mm));
    if (w == weight_) return;
    weight_ = w;
    out += "(LineWeight " + std::to_string(w) + ")\n";
  }

  // Points as x, y pairs; `close` repeats the first at the end.
  void Polyline(const std::vector<double>& xy, bool close) {
    const std::size_t n = xy.size() / 2;
    if (n < 2) return;
    if (n == 2 && !close) {
      out += "L " + Point(xy[0], xy[1]) + " " + Point(xy[2], xy[3]) + "\n";
      return;
    }
    out += "P " + std::to_string(n + (close ? 1 : 0));
    for (std::size_t k = 0; k < n; ++k) out += " " + Point(xy[2 * k], xy[2 * k + 1]);
    if (close) out += " " + Point(xy[0], xy[1]);
    out += "\n";
  }

  // Figures (each a list of x, y pairs) as one filled polygon when
  // `filled`, then each figure's closed outline.
  void Shape(std::vector<std::vector<double>> figures, bool filled, const Rgb& fill,
             const Rgb& line) {
    // A figure that ends at its first point is closed here once.
    for (auto& f : figures) {
      const std::size_t n = f.size();
      if (n >= 8 && f[n - 2] == f[0] && f[n - 1] == f[1]) f.resize(n - 2);
    }
    if (filled) {
      // Each figure closed at its first point, then back through the
      // figures' first points: every join is passed once each way.
      std::vector<double> joined, starts;
      for (const auto& f : figures) {
        if (f.size() < 6) continue;
        joined.insert(joined.end(), f.begin(), f.end());
        joined.push_back(f[0]);
        joined.push_back(f[1]);
        starts.push_back(f[0]);
        starts.push_back(f[1]);
      }
      for (std::size_t k = starts.size() / 2; k-- > 1;) {
        joined.push_back(starts[2 * (k - 1)]);
        joined.push_back(starts[2 * (k - 1) + 1]);
      }
      if (joined.size() >= 6) {
        UseColour(fill);
        Fill(true);
        const std::size_t n = joined.size() / 2;
        out += "P " + std::to_string(n);
        for (std::size_t k = 0; k < n; ++k) out += " " + Point(joined[2 * k], joined[2 * k + 1]);
        out += "\n";
        Fill(false);
      }
    }
    UseColour(line);
    for (const auto& f : figures) Polyline(f, true);
  }

  // A cell array's rows (top first, `cols` RGB cells each) between the
  // corners left, bottom and right, top (millimetres).
  void Image(const std::uint8_t* cells, std::int64_t cols, std::int64_t rows, double left,
             double bottom, double right, double top) {
    constexpr std::int64_t kMost = 65535;  // columns or rows of one image
    const double cellWidth = (right - left) / double(cols);
    const double cellHeight = (top - bottom) / double(rows);
    for (std::int64_t firstRow = 0; firstRow < rows; firstRow += kMost) {
      const std::int64_t height = std::min(kMost, rows - firstRow);
      for (std::int64_t first = 0; first < cols; first += kMost) {
        const std::int64_t width = std::min(kMost, cols - first);
        const std::int64_t bytes = width * height * 3;
        out += '{';
        Little(2 + 2 + 2 + 4 * 4 + 4 + 4 + bytes + 1, 4);
        Little(0x0006, 2);
        Little(width, 2);
        Little(height, 2);
        Little(LogicalX(left + cellWidth * double(first)), 4);
        Little(LogicalY(top - cellHeight * double(firstRow + height)), 4);
        Little(LogicalX(left + cellWidth * double(first + width)), 4);
        Little(LogicalY(top - cellHeight * double(firstRow)), 4);
        Little(0, 4);
        Little(bytes, 4);
        for (std::int64_t y = firstRow; y < firstRow + height; ++y) {
          const std::uint8_t* row = cells + (y * cols + first) * 3;
          out.append(reinterpret_cast<const char*>(row), std::size_t(width * 3));
        }
        out += "}\n";
      }
    }
  }

  std::string out;

 private:
  static std::int64_t Logical(double l) {
    return std::clamp<std::int64_t>(std::llround(l), 0, kLargest);
  }
  void Little(std::int64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out += char((std::uint64_t(v) >> (8 * k)) & 0xFF);
  }

  double x0_ = 0, y0_ = 0, k_ = 1;
  bool haveColour_ = false, filling_ = false;
  Rgb colour_{0, 0, 0};
  std::int64_t weight_ = 0;
};

// The angle of a direction in DWF units, 0 to 65535.
std::int64_t Angle(double dx, double dy) {
  double a = std::atan2(dy, dx) * 180.0 / M_PI;
  if (a < 0) a += 360.0;
  return std::llround(a * kAngleUnits) % 65536;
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
  Stream s(extent);
  Rgb line{0, 0, 0}, fill{255, 255, 255}, text{0, 0, 0};
  bool filled = false;
  int figure = 0;  // 1 inside a figure before its outline, 2 after
  exportmod::TextState lettering{3.5, {1, 0}, "Arial"};
  std::string font;  // the last font written, as its opcode
  auto points = [](const CgiCall& c, std::size_t n) {
    std::vector<double> xy;
    for (std::size_t k = 0; k < n && 2 * k + 1 < c.reals.size(); ++k) {
      xy.push_back(c.reals[2 * k]);
      xy.push_back(c.reals[2 * k + 1]);
    }
    return xy;
  };
  for (const CgiCall& c : calls) {
    if (exportmod::ApplyTextCall(c, &lettering)) continue;
    switch (c.index) {
      case 149:
        s.UseWeight(R(c, 0));
        break;
      case 150:
        line = Colour(c);
        break;
      case 160:
        text = Colour(c);
        break;
      case 169:
        fill = Colour(c);
        break;
      case 168:
        filled = N(c, 0) == 1 || N(c, 0) == 2;
        break;
      case 190:
        figure = 1;
        break;
      case 191:
        figure = 0;
        break;
      case 96: {
        const std::vector<double> xy = points(c, std::size_t(std::max<std::int64_t>(N(c, 0), 0)));
        // A filled figure's outline (its first polyline) is a filled
        // polygon; the heads that follow it are strokes.
        if (figure == 1 && filled && xy.size() >= 6) {
          s.Shape({xy}, true, fill, line);
        } else {
          s.UseColour(line);
          s.Polyline(xy, false);
        }
        if (figure) figure = 2;
        break;
      }
      case 97:
        s.UseColour(line);
        for (std::size_t k = 0; k + 3 < c.reals.size(); k += 4) {
          s.Polyline({c.reals[k], c.reals[k + 1], c.reals[k + 2], c.reals[k + 3]}, false);
        }
        break;
      case 105:
        s.Shape({points(c, std::size_t(std::max<std::int64_t>(N(c, 0), 0)))}, filled, fill, line);
        break;
      case 106: {
        // Each figure ends at an item with the close flag.
        std::vector<std::vector<double>> figures(1);
        const std::size_t n = std::size_t(std::max<std::int64_t>(N(c, 0), 0));
        for (std::size_t k = 0; k < n && 2 * k + 1 < c.reals.size(); ++k) {
          figures.back().push_back(c.reals[2 * k]);
          figures.back().push_back(c.reals[2 * k + 1]);
          if (N(c, 1 + k) == 3) figures.emplace_back();
        }
        if (figures.back().empty()) figures.pop_back();
        s.Shape(figures, filled, fill, line);
        break;
      }
      case 109: {
        const double x1 = R(c, 0), y1 = R(c, 1), x2 = R(c, 2), y2 = R(c, 3);
        s.Shape({{x1, y1, x2, y1, x2, y2, x1, y2}}, filled, fill, line);
        break;
      }
      case 110: {
        const std::string circle = "R " + s.Point(R(c, 0), R(c, 1)) + " " +
                                   std::to_string(s.Length(std::fabs(R(c, 2)))) + "\n";
        if (filled) {
          s.UseColour(fill);
          s.Fill(true);
          s.out += circle;
          s.Fill(false);
        }
        s.UseColour(line);
        s.out += circle;
        break;
      }
      case 116: {
        // Centre and two conjugate-diameter ends: the principal axes of
        // a a' + b b' give the radii and the tilt.
        const double cx = R(c, 0), cy = R(c, 1);
        const double ax = R(c, 2) - cx, ay = R(c, 3) - cy, bx = R(c, 4) - cx, by = R(c, 5) - cy;
        const double sxx = ax * ax + bx * bx, syy = ay * ay + by * by, sxy = ax * ay + bx * by;
        const double mean = (sxx + syy) / 2, d = std::hypot((sxx - syy) / 2, sxy);
        const double major = std::sqrt(mean + d), minor = std::sqrt(std::max(0.0, mean - d));
        const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
        // Equal radii (to the logical unit) make a circle.
        const std::int64_t rh = s.Length(major), rv = s.Length(minor);
        const std::string ellipse =
            rh == rv ? "R " + s.Point(cx, cy) + " " + std::to_string(rh) + "\n"
                     : "(Ellipse " + s.Point(cx, cy) + " " + std::to_string(rh) + "," +
                           std::to_string(rv) + " 0,0 " +
                           std::to_string(Angle(std::cos(theta), std::sin(theta))) + ")\n";
        if (filled) {
          s.UseColour(fill);
          s.Fill(true);
          s.out += ellipse;
          s.Fill(false);
        }
        s.UseColour(line);
        s.out += ellipse;
        break;
      }
      case 100: {
        if (c.texts.empty() || c.texts[0].empty()) break;
        const std::string wanted = "(Font (Name " + Quote(lettering.font) + ") (Height " +
                                   std::to_string(s.Length(lettering.height)) + ") (Rotation " +
                                   std::to_string(Angle(lettering.base[0], lettering.base[1])) +
                                   "))\n";
        if (wanted != font) {
          font = wanted;
          s.out += font;
        }
        s.UseColour(text);
        s.out += "(Text " + s.Point(R(c, 0), R(c, 1)) + " " + Quote(c.texts[0]) + ")\n";
        break;
      }
      case 107: {
        const std::int64_t cols = N(c, 0), rows = N(c, 1);
        if (!CellBytesFit(cols, rows, c.bytes.size())) break;
        // P and Q are opposite corners, P the top left one.
        s.Image(c.bytes.data(), cols, rows, std::min(R(c, 0), R(c, 2)), std::min(R(c, 1), R(c, 3)),
                std::max(R(c, 0), R(c, 2)), std::max(R(c, 1), R(c, 3)));
        break;
      }
      default:
        break;
    }
  }
  s.out += "(EndOfDWF)\n";
  if (std::fwrite(s.out.data(), 1, s.out.size(), file) != s.out.size()) {
    return exportmod::kWriteFailed;
  }
  return 0;
}
