// "EMPS_2.FLT": Encapsulated PostScript through cairo's PostScript surface
// from the engine's recorded metafile. The page is the picture's extent
// (millimetres, as points of 1/72 inch) with its bounding box; lines,
// polygons and polygon sets, rectangles, circles, ellipses, filled figures
// and texts are drawn with their widths and colours; cell arrays become
// images. A text is shaped (`glyph_runs.h`) in the installed font fontconfig
// finds for its family name, characters the family lacks in the font found
// for their language, and drawn as those fonts' glyphs in the order they
// show: right-to-left stretches turned round, Arabic letters joined, marks
// on their base letters, Devanagari conjuncts formed.
#include <cairo-ps.h>
#include <cairo.h>

#include <cmath>

#include "filters/export_support.h"
#include "filters/glyph_runs.h"
#include "filters/module_text.h"

namespace {

// Replays the recorded calls on a cairo context whose surface streams PostScript into the caller's
// file. The first extent call fixes the page size and the Painter's origin; after that each call
// either changes the Painter's state (widths, colours, fill, text) or draws with the state as it
// then stands, so the order of calls matters. Shapes build a path in page points and end in
// FinishShape, while texts and images draw under a saved transformation. Write errors surface only
// in the surface's final status.
constexpr double kPointsPerMillimetre = 72.0 / 25.4;

using exportmod::N;
using exportmod::R;

// A short write is reported to cairo, which keeps the error on the surface; WriteExportFile reads
// it at the end.
cairo_status_t WriteStream(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

struct Rgb {
  double r = 0, g = 0, b = 0;
};
// Components of 0 to 255 become cairo's 0 to 1: 51 gives 0.2.
Rgb ColourOf(const CgiCall& c) { return {N(c, 0) / 255.0, N(c, 1) / 255.0, N(c, 2) / 255.0}; }

class Painter {
 public:
  // The extent's corners may come in any order; the left edge and the upper edge become the page's
  // origin. For an extent from (0, 0) to (100, 50), the point (25.4, 24.6) lands at (72, 72).
  Painter(cairo_t* cr, const double extent[4]) : cr_(cr) {
    x0_ = std::min(extent[0], extent[2]);
    y1_ = std::max(extent[1], extent[3]);
  }
  // Engine millimetres (y up) to page points (y down).
  void Move(double x, double y) { cairo_move_to(cr_, X(x), Y(y)); }
  void Line(double x, double y) { cairo_line_to(cr_, X(x), Y(y)); }
  double X(double x) const { return (x - x0_) * kPointsPerMillimetre; }
  double Y(double y) const { return (y1_ - y) * kPointsPerMillimetre; }

  // Adds at most n points and stops early where the coordinates run out, so a count larger than
  // the data does no harm. It only builds the path; FinishShape must follow to draw and clear it.
  void Path(const CgiCall& c, std::size_t n, bool close) {
    for (std::size_t k = 0; k < n && 2 * k + 1 < c.reals.size(); ++k) {
      if (k == 0) {
        Move(c.reals[0], c.reals[1]);
      } else {
        Line(c.reals[2 * k], c.reals[2 * k + 1]);
      }
    }
    if (close && n > 0) cairo_close_path(cr_);
  }
  // Fills before stroking, so that the outline lies over the fill. The preserving fill keeps the
  // path for the stroke, and cairo_stroke then clears it for the next shape. Closed shapes take
  // the edge's colour and width, open ones the line's.
  void FinishShape(bool closed) {
    if (closed && fill_) {
      SetColour(fillColour_);
      cairo_fill_preserve(cr_);
    }
    SetColour(closed ? edgeColour_ : lineColour_);
    // Widths are millimetres with a floor of 0.1, about 0.28 points, so a width of 0 still gives a
    // visible line.
    cairo_set_line_width(cr_,
                         std::max(0.1, (closed ? edgeWidth_ : lineWidth_)) * kPointsPerMillimetre);
    cairo_stroke(cr_);
  }
  void SetColour(const Rgb& c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }

  cairo_t* cr_;
  double x0_ = 0, y1_ = 0;
  bool fill_ = false;
  Rgb lineColour_, edgeColour_, fillColour_, textColour_;
  double lineWidth_ = 0.25, edgeWidth_ = 0.25;
  exportmod::TextState text_{3.5, {1, 0}, "sans-serif"};
};

}  // namespace

// Returns 0 or kWriteFailed. The file stays the caller's to close, and must be open throughout,
// since cairo writes to it up to cairo_surface_finish.
std::int32_t WriteExportFile(const CgiCallList& calls, FILE* file) {
  double extent[4] = {0, 0, 0, 0};
  for (const CgiCall& c : calls) {
    if (c.index == 58) {
      for (int k = 0; k < 4; ++k) extent[k] = R(c, std::size_t(k));
      break;
    }
  }
  // Without an extent call, or with an empty extent, the page is still 1 point by 1 point.
  const double width = std::max(1.0, std::fabs(extent[2] - extent[0]) * kPointsPerMillimetre);
  const double height = std::max(1.0, std::fabs(extent[3] - extent[1]) * kPointsPerMillimetre);
  cairo_surface_t* surface = cairo_ps_surface_create_for_stream(WriteStream, file, width, height);
  // cairo wants this set before anything is drawn on the page.
  cairo_ps_surface_set_eps(surface, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Painter p(cr, extent);
  modtext::GlyphShaper shaper;  // its fonts stay open until the page is done
  int figure = 0;               // 1 inside a filled figure before its outline, 2 after
  for (const CgiCall& c : calls) {
    // Calls that change the text state are used up here and never reach the switch.
    if (exportmod::ApplyTextCall(c, &p.text_)) continue;
    switch (c.index) {
      case 149:
        p.lineWidth_ = R(c, 0);
        break;
      case 174:
        p.edgeWidth_ = R(c, 0);
        break;
      case 150:
        p.lineColour_ = ColourOf(c);
        break;
      case 175:
        p.edgeColour_ = ColourOf(c);
        break;
      case 169:
        p.fillColour_ = ColourOf(c);
        break;
      case 160:
        p.textColour_ = ColourOf(c);
        break;
      case 168:
        p.fill_ = N(c, 0) == 1 || N(c, 0) == 2;
        break;
      case 190:
        figure = 1;
        break;
      case 191:
        figure = 0;
        break;
      case 96: {
        // A filled figure's outline (its first polyline) is filled.
        const bool filledOutline = figure == 1 && p.fill_;
        // Moves on even when filling is off, so only the figure's first polyline can be filled;
        // later ones are stroked as plain lines.
        if (figure) figure = 2;
        p.Path(c, std::size_t(std::max<std::int64_t>(N(c, 0), 0)), filledOutline);
        p.FinishShape(filledOutline);
        break;
      }
      case 97:
        // Each four coordinates make a separate segment, and a rest of fewer than four is dropped.
        // All segments share one stroke.
        for (std::size_t k = 0; k + 3 < c.reals.size(); k += 4) {
          p.Move(c.reals[k], c.reals[k + 1]);
          p.Line(c.reals[k + 2], c.reals[k + 3]);
        }
        p.FinishShape(false);
        break;
      case 105:
        p.Path(c, std::size_t(std::max<std::int64_t>(N(c, 0), 0)), true);
        p.FinishShape(true);
        break;
      // Several contours in one path. The number after each point says whether its contour ends
      // there: with 6 points and the value 3 at the third and sixth, two triangles result.
      case 106: {
        const std::size_t n = std::size_t(std::max<std::int64_t>(N(c, 0), 0));
        bool start = true;
        for (std::size_t k = 0; k < n && 2 * k + 1 < c.reals.size(); ++k) {
          if (start) {
            p.Move(c.reals[2 * k], c.reals[2 * k + 1]);
          } else {
            p.Line(c.reals[2 * k], c.reals[2 * k + 1]);
          }
          start = N(c, 1 + k) == 3;
          if (start) cairo_close_path(cr);
        }
        // Under the even-odd rule a contour inside another leaves a hole, whichever way either
        // runs.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        p.FinishShape(true);
        break;
      }
      case 109: {
        const double x = std::min(R(c, 0), R(c, 2)), y = std::max(R(c, 1), R(c, 3));
        // cairo takes the top-left corner with a size growing downwards, hence the smaller x and
        // the larger y before the flip.
        cairo_rectangle(cr, p.X(x), p.Y(y), std::fabs(R(c, 2) - R(c, 0)) * kPointsPerMillimetre,
                        std::fabs(R(c, 3) - R(c, 1)) * kPointsPerMillimetre);
        p.FinishShape(true);
        break;
      }
      case 110:
        // cairo_arc would otherwise draw a line from the current point, such as the one
        // cairo_show_text leaves behind.
        cairo_new_sub_path(cr);
        cairo_arc(cr, p.X(R(c, 0)), p.Y(R(c, 1)), R(c, 2) * kPointsPerMillimetre, 0, 2 * M_PI);
        p.FinishShape(true);
        break;
      case 116: {
        const double cx = R(c, 0), cy = R(c, 1);
        // The second and third points are ends of two half-axes, taken relative to the centre.
        // Centre + a cos t + b sin t passes through the first at t = 0 and the second at a quarter
        // turn (k = 18), and so handles turned and slanted ellipses without an angle.
        const double ax = R(c, 2) - cx, ay = R(c, 3) - cy, bx = R(c, 4) - cx, by = R(c, 5) - cy;
        for (int k = 0; k <= 72; ++k) {
          const double t = k * 2 * M_PI / 72;
          const double x = cx + ax * std::cos(t) + bx * std::sin(t);
          const double y = cy + ay * std::cos(t) + by * std::sin(t);
          if (k == 0) {
            p.Move(x, y);
          } else {
            p.Line(x, y);
          }
        }
        cairo_close_path(cr);
        p.FinishShape(true);
        break;
      }
      case 100: {
        if (c.texts.empty()) break;
        // The text height is taken as three quarters of the font size: 3.5 mm gives 4.67 mm, or
        // about 13.2 points.
        const double size = p.text_.height / 0.75 * kPointsPerMillimetre;
        cairo_save(cr);
        // Moves the origin to the text's position before turning, so the glyphs can be placed from
        // (0, 0) along the baseline.
        cairo_translate(cr, p.X(R(c, 0)), p.Y(R(c, 1)));
        // The sign is reversed because page y grows downwards: a base vector of (0, 1) must turn
        // the text by -90 degrees to run up the page.
        cairo_rotate(cr, -std::atan2(p.text_.base[1], p.text_.base[0]));
        p.SetColour(p.textColour_);
        const std::vector<modtext::GlyphRun> runs = shaper.Shape(c.texts[0], p.text_.font, size);
        if (runs.empty()) {
          // No font file could be opened: cairo's own font choice draws
          // the characters as they come (cairo takes only valid UTF-8).
          std::string text;
          // NextUtf8 moves i past the character it reads, so the loop has no step of its own.
          for (std::size_t i = 0; i < c.texts[0].size();) {
            const char32_t cp = modtext::NextUtf8(c.texts[0], i);
            if (!modtext::DrawsNothing(cp)) modtext::AppendUtf8(text, cp);
          }
          cairo_select_font_face(cr, p.text_.font.c_str(), CAIRO_FONT_SLANT_NORMAL,
                                 CAIRO_FONT_WEIGHT_NORMAL);
          cairo_set_font_size(cr, size);
          cairo_move_to(cr, 0, 0);
          cairo_show_text(cr, text.c_str());
        }
        for (const modtext::GlyphRun& run : runs) {
          cairo_set_font_face(cr, run.face);
          cairo_set_font_size(cr, size);
          cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
        }
        cairo_restore(cr);
        break;
      }
      case 107: {
        const std::int64_t cols = N(c, 0), rows = N(c, 1);
        // Must come before the image is made: the casts to int and the pixel indexing below rely
        // on the counts fitting the bytes.
        if (!CellBytesFit(cols, rows, c.bytes.size())) break;
        cairo_surface_t* image =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(cols), int(rows));
        // cairo chooses the row length, so rows are found by the stride and not by cols * 4.
        const int stride = cairo_image_surface_get_stride(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        // cairo asks for a flush before its pixels are touched directly, and for mark_dirty
        // afterwards, so that it does not use stale contents.
        cairo_surface_flush(image);
        for (std::int64_t y = 0; y < rows; ++y) {
          auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
          for (std::int64_t x = 0; x < cols; ++x) {
            const std::uint8_t* px = &c.bytes[std::size_t((y * cols + x) * 3)];
            // RGB24 pixels are native 32-bit words with red highest: (255, 128, 0) becomes
            // 0xFF8000.
            row[x] = std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2];
          }
        }
        cairo_surface_mark_dirty(image);
        // P is the image's top-left corner, Q its opposite one.
        const double left = std::min(R(c, 0), R(c, 2)), top = std::max(R(c, 1), R(c, 3));
        const double w = std::fabs(R(c, 2) - R(c, 0)) * kPointsPerMillimetre;
        const double h = std::fabs(R(c, 3) - R(c, 1)) * kPointsPerMillimetre;
        cairo_save(cr);
        cairo_translate(cr, p.X(left), p.Y(top));
        // The image is one unit a pixel, so the scale is points per cell: 100 columns across 50
        // points give 0.5.
        cairo_scale(cr, w / double(cols), h / double(rows));
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
        break;
      }
      default:
        break;
    }
  }
  cairo_destroy(cr);
  // Finishing sends the remaining output through WriteStream, so the status is read after it, and
  // before the surface is destroyed.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? 0 : exportmod::kWriteFailed;
}
