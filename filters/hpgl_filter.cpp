// "imHGL2.flt": HP-GL and HP-GL/2 plots. The parser reads two-letter
// mnemonics and their numbers (separated by commas or blanks, ended by ';'
// or the next mnemonic) and keeps the pen: up or down, absolute or
// relative, its number (the colour of pens 1 to 8), width and line type.
// Strokes with the pen down become polylines, CI circles, AA and AR arcs,
// EA and RA rectangles (RA filled), LB labels texts of the current size
// (SI) and direction (DI). One plotter unit is 0.025 mm. A PCL escape
// sequence before the plot is skipped. A file in which not one mnemonic of
// a plot is found is no plot: the module answers that it cannot read it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

#include "filters/module_support.h"
#include "filters/module_text.h"

namespace {

using filtermod::ElementWriter;

constexpr double kUnitMillimetres = 0.025;

struct PenColour {
  std::uint8_t r, g, b;
};
constexpr PenColour kPens[] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},
                               {0, 160, 0},     {200, 160, 0}, {0, 0, 255},
                               {255, 0, 255},   {0, 160, 160}, {255, 128, 0}};

class HpglPlot {
 public:
  explicit HpglPlot(ElementWriter& w) : w_(w) {}

  // Answers whether the text held a plot: at least one known mnemonic.
  bool Run(const std::string& text) {
    w_.BeginPicture(0, 0, 40000, 40000, kUnitMillimetres, 1, true);
    SelectPen(1);
    w_.F64(0.375 * 10 / kUnitMillimetres).Send(5, 15);
    std::size_t i = 0;
    const std::size_t n = text.size();
    std::int32_t lastReport = -1;
    while (i < n) {
      const char c = text[i];
      if (c == 27) {
        // A PCL escape: ESC, then characters up to an upper-case letter.
        ++i;
        while (i < n && !(text[i] >= 'A' && text[i] <= 'Z')) ++i;
        ++i;
        continue;
      }
      if (!std::isalpha(static_cast<unsigned char>(c)) || i + 1 >= n ||
          !std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
        ++i;
        continue;
      }
      const std::string cmd{char(std::toupper(static_cast<unsigned char>(c))),
                            char(std::toupper(static_cast<unsigned char>(text[i + 1])))};
      i += 2;
      if (cmd == "LB") {
        std::string label;
        while (i < n && text[i] != 3) label += text[i++];
        ++i;
        Label(label);
        plot_ = true;
        continue;
      }
      std::vector<double> v;
      while (i < n) {
        while (i < n && (text[i] == ',' || text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                         text[i] == '\n')) {
          ++i;
        }
        if (i < n && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-' ||
                      text[i] == '+' || text[i] == '.')) {
          char* end = nullptr;
          const double d = std::strtod(text.c_str() + i, &end);
          if (end == text.c_str() + i) {
            ++i;
            continue;
          }
          v.push_back(d);
          i = std::size_t(end - text.c_str());
        } else {
          break;
        }
      }
      if (i < n && text[i] == ';') ++i;
      Command(cmd, v);
      const std::int32_t position = std::int32_t(1000.0 * double(i) / double(n));
      if (position != lastReport) w_.Progress(lastReport = position);
    }
    Flush();
    w_.EndPicture();
    return plot_;
  }

 private:
  void Flush() {
    if (stroke_.size() >= 4) {
      for (std::size_t k = 0; k + 1 < stroke_.size(); k += 2) w_.Point(stroke_[k], stroke_[k + 1]);
      w_.Send(4, 1);
    }
    stroke_.clear();
  }
  void SelectPen(int pen) {
    Flush();
    const PenColour c = kPens[pen >= 0 && pen <= 8 ? pen : 1];
    w_.U8(c.r).U8(c.g).U8(c.b).U8(0).Send(5, 4);
    w_.U8(c.r).U8(c.g).U8(c.b).U8(0).Send(5, 14);
    w_.U8(c.r).U8(c.g).U8(c.b).U8(0).Send(5, 23);
    colour_ = c;
  }
  // User units of SC into plotter units through the scaling points of IP.
  std::array<double, 2> Plotter(double u, double v) const {
    if (!scaled_) return {u, v};
    const double x = p1_[0] + (u - sc_[0]) * (p2_[0] - p1_[0]) / (sc_[1] - sc_[0]);
    const double y = p1_[1] + (v - sc_[2]) * (p2_[1] - p1_[1]) / (sc_[3] - sc_[2]);
    return {x, y};
  }
  void MoveTo(double x, double y) {
    if (polygonMode_) {
      if (polygon_.empty()) polygon_.emplace_back();
      if (polygon_.back().empty()) polygon_.back().push_back({x_, y_});
      if (!down_ && polygon_.back().size() > 1) polygon_.push_back({{x_, y_}});
      if (!down_)
        polygon_.back().back() = {x, y};
      else
        polygon_.back().push_back({x, y});
      x_ = x;
      y_ = y;
      return;
    }
    if (down_) {
      if (stroke_.empty()) {
        stroke_.push_back(x_);
        stroke_.push_back(y_);
      }
      stroke_.push_back(x);
      stroke_.push_back(y);
    }
    x_ = x;
    y_ = y;
  }
  void Moves(const std::vector<double>& v) {
    for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
      if (relative_) {
        const double sx = scaled_ ? (p2_[0] - p1_[0]) / (sc_[1] - sc_[0]) : 1;
        const double sy = scaled_ ? (p2_[1] - p1_[1]) / (sc_[3] - sc_[2]) : 1;
        MoveTo(x_ + v[k] * sx, y_ + v[k + 1] * sy);
      } else {
        const auto p = Plotter(v[k], v[k + 1]);
        MoveTo(p[0], p[1]);
      }
    }
  }
  // The polygon buffer's figures: edged as they were drawn (a figure ended
  // by PM1 is closed, an open path stays open), or filled in the pen's
  // colour as one polygon set.
  void EdgePolygon() {
    for (const auto& figure : polygon_) {
      if (figure.size() < 2) continue;
      for (const auto& q : figure) w_.Point(q[0], q[1]);
      w_.Send(4, 1);
    }
  }
  void FillPolygon() {
    bool any = false;
    for (const auto& figure : polygon_) {
      if (figure.size() < 3) continue;
      for (std::size_t k = 0; k < figure.size(); ++k) {
        w_.Point(figure[k][0], figure[k][1], std::int16_t(k + 1 == figure.size() ? 3 : 1));
      }
      any = true;
    }
    if (!any) {
      w_.Discard();
      return;
    }
    w_.I16(1).Send(5, 22);
    w_.U8(colour_.r).U8(colour_.g).U8(colour_.b).U8(0).Send(5, 23);
    for (const auto& figure : polygon_) {
      if (figure.size() < 3) continue;
      for (std::size_t k = 0; k < figure.size(); ++k) {
        w_.Point(figure[k][0], figure[k][1], std::int16_t(k + 1 == figure.size() ? 3 : 1));
      }
    }
    w_.Send(4, 8);
    w_.I16(0).Send(5, 22);
  }
  void Arc(double cx, double cy, double sweepDegrees) {
    Flush();
    const double r = std::hypot(x_ - cx, y_ - cy);
    if (r == 0 || sweepDegrees == 0) return;
    const double a0 = std::atan2(y_ - cy, x_ - cx);
    const double sweep = std::clamp(sweepDegrees, -360.0, 360.0) * M_PI / 180;
    const double am = a0 + sweep / 2, a1 = a0 + sweep;
    const double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
    if (std::fabs(sweep) >= 2 * M_PI - 1e-9) {
      w_.Point(cx, cy).F64(r).Send(4, 12);
    } else {
      w_.Point(x_, y_).Point(cx + r * std::cos(am), cy + r * std::sin(am)).Point(ex, ey);
      w_.Send(4, 13);
    }
    x_ = ex;
    y_ = ey;
  }
  void Rectangle(double x, double y, bool filled) {
    Flush();
    if (filled) w_.I16(1).Send(5, 22);
    if (filled) w_.U8(colour_.r).U8(colour_.g).U8(colour_.b).U8(0).Send(5, 23);
    w_.Point(x_, y_).Point(x, y).Send(4, 11);
    if (filled) w_.I16(0).Send(5, 22);
  }
  void Label(const std::string& text) {
    Flush();
    if (text.empty()) return;
    w_.Point(x_, y_).I16(1).Pad(2).String(modtext::Latin1ToUtf8(text)).Send(4, 4);
  }
  // A parameter as a selector (pen, mode): anything out of range is -1.
  static int Whole(double d) { return d >= -1e6 && d <= 1e6 ? int(d) : -1; }
  static bool Known(const std::string& cmd) {
    // Those read, and those that open plots without drawing (as the type
    // detection knows them).
    static const char* const kKnown[] = {
        "IN", "DF", "IP", "SC", "PM", "EP", "FP", "SP", "PU", "PD", "PA", "PR", "CI", "AA", "AR",
        "EA", "RA", "ER", "RR", "LT", "PW", "SI", "DI", "BP", "PS", "RO", "VS", "CO", "PG", "WU"};
    return std::find(std::begin(kKnown), std::end(kKnown), cmd) != std::end(kKnown);
  }
  void Command(const std::string& cmd, const std::vector<double>& v) {
    if (Known(cmd)) plot_ = true;
    if (cmd == "IN" || cmd == "DF") {
      Flush();
      down_ = false;
      relative_ = false;
      scaled_ = false;
      if (cmd == "IN") x_ = y_ = 0;
    } else if (cmd == "IP") {
      if (v.size() >= 4) {
        p1_ = {v[0], v[1]};
        p2_ = {v[2], v[3]};
      }
    } else if (cmd == "SC") {
      scaled_ = v.size() >= 4 && v[1] != v[0] && v[3] != v[2];
      if (scaled_) sc_ = {v[0], v[1], v[2], v[3]};
    } else if (cmd == "PM") {
      const int mode = v.empty() ? 0 : Whole(v[0]);
      if (mode == 0) {
        Flush();
        polygon_.clear();
        polygonMode_ = true;
      } else if (mode == 1 && polygonMode_) {
        if (!polygon_.empty() && polygon_.back().size() > 1) {
          polygon_.back().push_back(polygon_.back().front());
        }
        polygon_.push_back({{x_, y_}});
      } else if (mode == 2) {
        polygonMode_ = false;
      }
    } else if (cmd == "EP") {
      Flush();
      EdgePolygon();
    } else if (cmd == "FP") {
      Flush();
      FillPolygon();
    } else if (cmd == "SP") {
      SelectPen(v.empty() ? 0 : Whole(v[0]));
    } else if (cmd == "PU" || cmd == "PD") {
      const bool down = cmd == "PD";
      if (down != down_) Flush();
      down_ = down;
      Moves(v);
    } else if (cmd == "PA" || cmd == "PR") {
      relative_ = cmd == "PR";
      Moves(v);
    } else if (cmd == "CI" && !v.empty()) {
      Flush();
      const double r = std::fabs(Plotter(v[0], 0)[0] - Plotter(0, 0)[0]);
      w_.Point(x_, y_).F64(r).Send(4, 12);
    } else if (cmd == "AA" && v.size() >= 3) {
      const auto c = Plotter(v[0], v[1]);
      Arc(c[0], c[1], v[2]);
    } else if (cmd == "AR" && v.size() >= 3) {
      Arc(x_ + v[0], y_ + v[1], v[2]);
    } else if ((cmd == "EA" || cmd == "RA") && v.size() >= 2) {
      const auto c = Plotter(v[0], v[1]);
      Rectangle(c[0], c[1], cmd == "RA");
    } else if ((cmd == "ER" || cmd == "RR") && v.size() >= 2) {
      Rectangle(x_ + v[0], y_ + v[1], cmd == "RR");
    } else if (cmd == "LT") {
      Flush();
      w_.I32(v.empty() ? 1 : 2).Send(5, 2);
    } else if (cmd == "PW" && !v.empty()) {
      Flush();
      w_.F64(v.back() / kUnitMillimetres).Send(5, 3);
    } else if (cmd == "SI" && v.size() >= 2) {
      w_.F64(v[1] * 10 / kUnitMillimetres).Send(5, 15);
    } else if (cmd == "DI") {
      double run = v.size() >= 2 ? v[0] : 1, rise = v.size() >= 2 ? v[1] : 0;
      const double len = std::hypot(run, rise);
      if (len > 0) {
        run /= len;
        rise /= len;
        w_.F64(-rise).F64(run).F64(run).F64(rise).Send(5, 16);
      }
    }
  }

  ElementWriter& w_;
  double x_ = 0, y_ = 0;
  bool down_ = false, relative_ = false;
  PenColour colour_{0, 0, 0};
  std::vector<double> stroke_;
  bool scaled_ = false;
  std::array<double, 2> p1_{0, 0}, p2_{8128, 8128};
  std::array<double, 4> sc_{0, 1, 0, 1};
  bool polygonMode_ = false;
  std::vector<std::vector<std::array<double, 2>>> polygon_;
  bool plot_ = false;
};

}  // namespace

std::int32_t ReadForeignFile(const char* path, ElementWriter& writer) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kFilterFileUnreadable;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return HpglPlot(writer).Run(text) ? 0 : kFilterFileUnreadable;
}
