// "EMIGS2.FLT": IGES 5.3 from the engine's recorded metafile, in the fixed
// 80-column form: start, global, directory entry, parameter data and
// terminate sections. Two-point polylines become lines (110), longer ones
// and polygons copious data of planar points (106, form 11), polygon sets
// one 106 a figure, rectangles closed 106 outlines, circles circular arcs
// (100), ellipses 106 outlines, texts general notes (212); every line
// colour is a colour definition (314) the entities refer to. Units are
// millimetres (unit flag 2). Cell arrays have no IGES form and are left out.
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "filters/export_support.h"
#include "filters/module_text.h"

namespace {

using exportmod::N;
using exportmod::R;

std::string Real(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9G", std::fabs(v) < 1e-300 ? 0.0 : v);
  std::string s = b;
  if (s.find_first_of(".E") == std::string::npos) s += ".";
  // IGES reals write the exponent with D or E; E is accepted.
  return s;
}

std::string Hollerith(const std::string& s) { return std::to_string(s.size()) + "H" + s; }

struct Entity {
  int type = 0;
  int form = 0;
  int colour = 0;          // negative: pointer to a 314 entity's directory line
  std::string parameters;  // without the entity type and the terminator
};

class Iges {
 public:
  std::vector<Entity> entities;

  int Add(Entity e) {
    entities.push_back(std::move(e));
    return int(2 * entities.size() - 1);  // directory line of the entity
  }

  // The length of the next line's share of `text` from `at`: at most
  // `width` characters, ending after a delimiter (',' or ';') so that no
  // number is split between two lines; a single parameter longer than a
  // line (a long string) is cut at the width.
  static std::size_t Share(const std::string& text, std::size_t at, std::size_t width) {
    if (text.size() - at <= width) return text.size() - at;
    const std::size_t last = text.find_last_of(",;", at + width - 1);
    if (last == std::string::npos || last < at) return width;
    return last + 1 - at;
  }

  // Lines of 72 columns, the section letter and the sequence number.
  static void Section(std::string& out, const std::string& text, char letter, int* sequence,
                      std::size_t width = 72) {
    std::size_t at = 0;
    do {
      const std::size_t n = Share(text, at, width);
      std::string line = text.substr(at, n);
      at += n;
      line.resize(72, ' ');
      char tail[16];
      std::snprintf(tail, sizeof tail, "%c%7d", letter, ++*sequence);
      out += line + tail + "\n";
    } while (at < text.size());
  }

  std::string Write(const std::string& fileName) {
    std::string out;
    int s = 0, g = 0, d = 0, p = 0;
    Section(out, "Orbidraft drawing", 'S', &s);
    const std::string global = "1H,,1H;," + Hollerith("Orbidraft") + "," + Hollerith(fileName) +
                               "," + Hollerith("Orbidraft") + "," + Hollerith("1") +
                               ",32,38,6,308,15," + Hollerith("Orbidraft") + ",1.,2," +
                               Hollerith("MM") + ",1,0.01," + Hollerith("20000101.000000") +
                               ",0.001,10000.," + Hollerith("") + "," + Hollerith("") + ",11,0," +
                               Hollerith("20000101.000000") + ";";
    Section(out, global, 'G', &g);
    // Parameter data first (its line numbers go into the directory).
    std::string data;
    std::vector<int> firstLine, lineCount;
    for (std::size_t k = 0; k < entities.size(); ++k) {
      const Entity& e = entities[k];
      std::string text = std::to_string(e.type) + "," + e.parameters + ";";
      const int before = p;
      // Parameter lines carry the directory pointer in columns 66 to 72.
      std::size_t at = 0;
      do {
        const std::size_t n = Share(text, at, 64);
        std::string line = text.substr(at, n);
        at += n;
        line.resize(64, ' ');
        char tail[24];
        std::snprintf(tail, sizeof tail, "%8d%c%7d", int(2 * k + 1), 'P', ++p);
        data += line + tail + "\n";
      } while (at < text.size());
      firstLine.push_back(before + 1);
      lineCount.push_back(p - before);
    }
    for (std::size_t k = 0; k < entities.size(); ++k) {
      const Entity& e = entities[k];
      char line1[96], line2[96];
      std::snprintf(line1, sizeof line1, "%8d%8d%8d%8d%8d%8d%8d%8d%8s%c%7d", e.type, firstLine[k],
                    0, 0, 0, 0, 0, 0, "00000000", 'D', ++d);
      std::snprintf(line2, sizeof line2, "%8d%8d%8d%8d%8d%8s%8s%8s%8d%c%7d", e.type, 0, e.colour,
                    lineCount[k], e.form, "", "", "", 0, 'D', ++d);
      out += std::string(line1) + "\n" + line2 + "\n";
    }
    out += data;
    char t[96];
    std::snprintf(t, sizeof t, "S%7dG%7dD%7dP%7d", s, g, d, p);
    std::string last = t;
    last.resize(72, ' ');
    out += last + "T      1\n";
    return out;
  }
};

}  // namespace

std::int32_t WriteExportFile(const CgiCallList& calls, FILE* file) {
  Iges iges;
  std::map<std::array<std::int64_t, 3>, int> colours;
  int current = 0;
  exportmod::TextState lettering;
  auto colourOf = [&](const CgiCall& c) {
    const std::array<std::int64_t, 3> rgb{N(c, 0), N(c, 1), N(c, 2)};
    const auto it = colours.find(rgb);
    if (it != colours.end()) return it->second;
    Entity e;
    e.type = 314;
    e.parameters = Real(rgb[0] * 100.0 / 255) + "," + Real(rgb[1] * 100.0 / 255) + "," +
                   Real(rgb[2] * 100.0 / 255);
    const int line = iges.Add(e);
    colours[rgb] = line;
    return line;
  };
  auto copious = [&](const std::vector<double>& xy, bool close) {
    std::size_t n = xy.size() / 2;
    if (n < 2) return;
    Entity e;
    e.type = 106;
    e.form = 11;
    e.colour = -current;
    // Form 11 (a 2D path) holds x, y pairs on a common z: data type 1.
    e.parameters = "1," + std::to_string(n + (close ? 1 : 0)) + ",0.";
    auto point = [&e](double x, double y) {
      e.parameters += ',';
      e.parameters += Real(x);
      e.parameters += ',';
      e.parameters += Real(y);
    };
    for (std::size_t k = 0; k < n; ++k) point(xy[2 * k], xy[2 * k + 1]);
    if (close) point(xy[0], xy[1]);
    iges.Add(e);
  };
  auto points = [&](const CgiCall& c, std::size_t n) {
    return std::vector<double>(c.reals.begin(),
                               c.reals.begin() + std::ptrdiff_t(std::min(2 * n, c.reals.size())));
  };
  for (const CgiCall& c : calls) {
    if (exportmod::ApplyTextCall(c, &lettering)) continue;
    switch (c.index) {
      case 150:
      case 160:
        current = colourOf(c);
        break;
      case 96:
      case 105: {
        const auto xy = points(c, std::size_t(std::max<std::int64_t>(N(c, 0), 0)));
        if (c.index == 96 && xy.size() == 4) {
          Entity e;
          e.type = 110;
          e.colour = -current;
          e.parameters =
              Real(xy[0]) + "," + Real(xy[1]) + ",0.," + Real(xy[2]) + "," + Real(xy[3]) + ",0.";
          iges.Add(e);
        } else {
          copious(xy, c.index == 105);
        }
        break;
      }
      case 97:
        for (std::size_t k = 0; k + 3 < c.reals.size(); k += 4) {
          Entity e;
          e.type = 110;
          e.colour = -current;
          e.parameters = Real(c.reals[k]) + "," + Real(c.reals[k + 1]) + ",0.," +
                         Real(c.reals[k + 2]) + "," + Real(c.reals[k + 3]) + ",0.";
          iges.Add(e);
        }
        break;
      case 106: {
        std::vector<double> figure;
        const std::size_t n = std::size_t(std::max<std::int64_t>(N(c, 0), 0));
        for (std::size_t k = 0; k < n && 2 * k + 1 < c.reals.size(); ++k) {
          figure.push_back(c.reals[2 * k]);
          figure.push_back(c.reals[2 * k + 1]);
          if (N(c, 1 + k) == 3) {
            copious(figure, true);
            figure.clear();
          }
        }
        if (!figure.empty()) copious(figure, true);
        break;
      }
      case 109:
        copious({R(c, 0), R(c, 1), R(c, 2), R(c, 1), R(c, 2), R(c, 3), R(c, 0), R(c, 3)}, true);
        break;
      case 110: {
        Entity e;
        e.type = 100;
        e.colour = -current;
        const double x = R(c, 0), y = R(c, 1), r = R(c, 2);
        e.parameters = "0.," + Real(x) + "," + Real(y) + "," + Real(x + r) + "," + Real(y) + "," +
                       Real(x + r) + "," + Real(y);
        iges.Add(e);
        break;
      }
      case 116: {
        const double cx = R(c, 0), cy = R(c, 1);
        const double ax = R(c, 2) - cx, ay = R(c, 3) - cy, bx = R(c, 4) - cx, by = R(c, 5) - cy;
        std::vector<double> xy;
        for (int k = 0; k < 72; ++k) {
          const double t = k * 2 * M_PI / 72;
          xy.push_back(cx + ax * std::cos(t) + bx * std::sin(t));
          xy.push_back(cy + ay * std::cos(t) + by * std::sin(t));
        }
        copious(xy, true);
        break;
      }
      case 100: {
        if (c.texts.empty()) break;
        // IGES strings are ASCII: other characters become '?'.
        std::string text = modtext::Utf8ToLatin1(c.texts[0]);
        for (char& ch : text)
          if (static_cast<unsigned char>(ch) > 0x7E || static_cast<unsigned char>(ch) < 0x20)
            ch = '?';
        Entity e;
        e.type = 212;
        e.colour = -current;
        const double angle = std::atan2(lettering.base[1], lettering.base[0]);
        e.parameters = "1," + std::to_string(text.size()) + "," +
                       Real(lettering.height * 0.6 * double(text.size())) + "," +
                       Real(lettering.height) + ",1,1.5707963," + Real(angle) + ",0,0," +
                       Real(R(c, 0)) + "," + Real(R(c, 1)) + ",0.," + Hollerith(text);
        iges.Add(e);
        break;
      }
      default:
        break;
    }
  }
  const std::string text = iges.Write(exportmod::TargetFileName());
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() ? 0
                                                                       : exportmod::kWriteFailed;
}
