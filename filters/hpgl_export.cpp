// "EMHGL2.FLT": HP-GL/2 from the engine's recorded metafile. Pens by
// colour (each line colour of the drawing gets a pen, defined with PC),
// pen widths (PW, millimetres), solid lines (LT), polylines and polygons
// as pen-up/pen-down strokes (filled ones through polygon mode and FP),
// rectangles (EA/RA), circles (CI), ellipses as strokes, labels (LB) of
// their size (SI) and direction (DI). One plotter unit is 0.025 mm. Cell
// arrays have no vector form here and are left out.
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "filters/export_support.h"
#include "filters/module_text.h"

namespace {

constexpr double kUnitsPerMillimetre = 40.0;

using exportmod::N;
using exportmod::R;

std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0f", std::round(v * kUnitsPerMillimetre));
  return buffer;
}

std::string Pair(double x, double y) { return Num(x) + "," + Num(y); }

class Plot {
 public:
  std::string text;

  void Stroke(const std::vector<double>& xy, bool close) {
    if (xy.size() < 2) return;
    text += "PU";
    text += Pair(xy[0], xy[1]);
    text += ";PD";
    for (std::size_t k = 2; k + 1 < xy.size(); k += 2) {
      if (k > 2) text += ',';
      text += Pair(xy[k], xy[k + 1]);
    }
    if (close) text += std::string(xy.size() > 2 ? "," : "") + Pair(xy[0], xy[1]);
    text += ";PU;";
  }
  void Polygon(const std::vector<double>& xy, bool filled) {
    if (!filled) {
      Stroke(xy, true);
      return;
    }
    if (xy.size() < 2) return;
    text += "PU";
    text += Pair(xy[0], xy[1]);
    text += ";PM0;PD";
    for (std::size_t k = 2; k + 1 < xy.size(); k += 2) {
      if (k > 2) text += ',';
      text += Pair(xy[k], xy[k + 1]);
    }
    text += ";PU;PM2;FP;EP;";
  }
};

}  // namespace

std::int32_t WriteExportFile(const CgiCallList& calls, FILE* file) {
  // Pens by colour, in the order of first use.
  std::map<std::array<std::int64_t, 3>, int> pens;
  std::vector<std::array<std::int64_t, 3>> colours;
  for (const CgiCall& c : calls) {
    if (c.index != 150 && c.index != 160) continue;
    const std::array<std::int64_t, 3> rgb{N(c, 0), N(c, 1), N(c, 2)};
    if (!pens.count(rgb)) {
      colours.push_back(rgb);
      pens[rgb] = int(colours.size());
    }
  }
  Plot plot;
  plot.text = "IN;";
  if (!colours.empty()) {
    plot.text += "NP" + std::to_string(colours.size() + 1) + ";";
    for (std::size_t k = 0; k < colours.size(); ++k) {
      plot.text += "PC" + std::to_string(k + 1) + "," + std::to_string(colours[k][0]) + "," +
                   std::to_string(colours[k][1]) + "," + std::to_string(colours[k][2]) + ";";
    }
  }
  plot.text += "SP1;LT;";
  bool filled = false;
  bool inFigure = false;
  std::vector<double> figure;
  exportmod::TextState lettering;
  for (const CgiCall& c : calls) {
    if (exportmod::ApplyTextCall(c, &lettering)) continue;
    switch (c.index) {
      case 149: {
        char b[48];
        std::snprintf(b, sizeof b, "PW%.3f;", std::max(0.0, R(c, 0)));
        plot.text += b;
        break;
      }
      case 150:
      case 160: {
        const auto it = pens.find(std::array<std::int64_t, 3>{N(c, 0), N(c, 1), N(c, 2)});
        if (it != pens.end()) plot.text += "SP" + std::to_string(it->second) + ";";
        break;
      }
      case 168:
        filled = N(c, 0) == 1;
        break;
      case 190:
        inFigure = true;
        figure.clear();
        break;
      case 191:
        // A filled figure: its outline's points as one filled polygon
        // (the strokes are already drawn).
        if (inFigure && filled && figure.size() >= 6) {
          plot.Polygon(figure, true);
        }
        inFigure = false;
        figure.clear();
        break;
      case 96:
      case 105: {
        const std::size_t n = std::size_t(std::max<std::int64_t>(N(c, 0), 0));
        std::vector<double> xy(c.reals.begin(),
                               c.reals.begin() + std::ptrdiff_t(std::min(2 * n, c.reals.size())));
        if (c.index == 96) {
          plot.Stroke(xy, false);
          // Only the figure's first polyline is its outline; the heads that
          // follow are strokes of their own.
          if (inFigure && figure.empty()) figure = xy;
        } else {
          plot.Polygon(xy, filled);
        }
        break;
      }
      case 97:
        for (std::size_t k = 0; k + 3 < c.reals.size(); k += 4) {
          plot.Stroke({c.reals[k], c.reals[k + 1], c.reals[k + 2], c.reals[k + 3]}, false);
        }
        break;
      case 106: {
        // Each figure ends at an item with the close flag.
        std::vector<double> figure;
        const std::size_t n = std::size_t(std::max<std::int64_t>(N(c, 0), 0));
        for (std::size_t k = 0; k < n && 2 * k + 1 < c.reals.size(); ++k) {
          figure.push_back(c.reals[2 * k]);
          figure.push_back(c.reals[2 * k + 1]);
          if (N(c, 1 + k) == 3) {
            plot.Polygon(figure, filled);
            figure.clear();
          }
        }
        if (!figure.empty()) plot.Polygon(figure, filled);
        break;
      }
      case 109:
        plot.text += "PU" + Pair(R(c, 0), R(c, 1)) + ";" + (filled ? "RA" : "EA") +
                     Pair(R(c, 2), R(c, 3)) + ";";
        break;
      case 110:
        plot.text += "PU" + Pair(R(c, 0), R(c, 1)) + ";CI" + Num(R(c, 2)) + ";";
        break;
      case 116: {
        // Centre and the two conjugate-diameter end points, as 72 chords.
        const double cx = R(c, 0), cy = R(c, 1);
        const double ax = R(c, 2) - cx, ay = R(c, 3) - cy, bx = R(c, 4) - cx, by = R(c, 5) - cy;
        std::vector<double> xy;
        for (int k = 0; k < 72; ++k) {
          const double t = k * 2 * M_PI / 72;
          xy.push_back(cx + ax * std::cos(t) + bx * std::sin(t));
          xy.push_back(cy + ay * std::cos(t) + by * std::sin(t));
        }
        plot.Polygon(xy, filled);
        break;
      }
      case 100: {
        char b[96];
        // SI takes centimetres: a character's width and its height.
        std::snprintf(b, sizeof b, "SI%.4f,%.4f;DI%.6f,%.6f;", lettering.height * 0.06,
                      lettering.height * 0.1, lettering.base[0], lettering.base[1]);
        // Labels in Latin-1, the plotters' eight-bit set.
        std::string label = c.texts.empty() ? std::string() : modtext::Utf8ToLatin1(c.texts[0]);
        for (char& ch : label)
          if (ch == 3) ch = ' ';
        plot.text += "PU" + Pair(R(c, 0), R(c, 1)) + ";" + b + "LB" + label + "\x03;";
        break;
      }
      default:
        break;
    }
  }
  plot.text += "PU;SP0;\n";
  if (std::fwrite(plot.text.data(), 1, plot.text.size(), file) != plot.text.size()) {
    return exportmod::kWriteFailed;
  }
  return 0;
}
