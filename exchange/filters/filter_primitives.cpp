// The class 4 step of the import translator: each graphical primitive
// becomes one element built by a tool of the document from drawing points,
// with the current attributes the attribute step has set.
#include <algorithm>
#include <cmath>

#include "core/progress.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "exchange/filters/filter_import_translator.h"
#include "platform/failures/failures.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/text/mac_roman.h"
#include "platform/text/script_text.h"
#include "tools2d/one_line_text.h"
#include "tools2d/polyline_tools.h"

namespace {
constexpr std::uint32_t Id(std::uint32_t c, std::uint32_t n) { return FilterElementId(c, n); }
constexpr std::uint32_t kProgressSteadyCount = 3150;
}  // namespace

void FilterImportTranslator::SetFill(bool always) {
  if (always || inFigure) tools->currentFill = interiorSolid;
}

bool FilterImportTranslator::ReservePoints(std::uint32_t n) {
  if (n <= points.size()) return true;
  try {
    points.assign(n, Point2DRecord{});
  } catch (const std::bad_alloc&) {
    errorWord = -108;
    return false;
  }
  return true;
}

void FilterImportTranslator::Keep(tb::Handle element, TTool* tool) {
  lastElement = element;
  lastTool = element ? tool : nullptr;
}

void FilterImportTranslator::CountElement() {
  ++created;
  if (created < kProgressSteadyCount) {
    if (created % 3 == 0) ShowImportProgress([] { ProgressAdvance(1); });
  } else if (created % 6 == 0) {
    ShowImportProgress([] { StatusShowFreeMemory(); });
  }
}

// Builds from the first `count` buffer points. Inside a figure the element
// is kept for the figure's group instead of being added.
tb::Handle FilterImportTranslator::BuildWith(std::int16_t command, std::uint32_t count, bool add) {
  TTool* tool = tools->FindToolById(command);
  lastCommand = command;
  if (!tool || count == 0) return tb::kNoHandle;
  const bool addNow = add && !inFigure;
  const tb::Handle made =
      BuildElementWithTool(*store, *tool, std::int16_t(count), points.data(), addNow, true, false);
  if (made && add && inFigure) collected.push_back(made);
  Keep(made, tool);
  return made;
}

void FilterImportTranslator::BuildElementFromPoints(std::int16_t command) {
  const FilterElementView& r = *current;
  std::uint32_t n = r.PointCount() + (closeFlag ? 1 : 0);
  if (n == 0) return;
  if (n > kFilterMostPoints) n = kFilterMostPoints;
  if (!ReservePoints(n)) return;
  const std::uint32_t read = closeFlag ? n - 1 : n;
  for (std::uint32_t i = 0; i < read; ++i) {
    FilterEnginePoint p;
    r.Point(24 * i, &p);
    points[i] = Convert(p.x, p.y);
  }
  if (closeFlag) points[n - 1] = points[0];
  if (command >= 1) {
    BuildWith(command, n, true);
    CountElement();
    return;
  }
  // A polygon set: flag 3 ends a sub-polygon with its point, flag 2 without
  // it; the first sub-polygon is the element, the others its further
  // figures. Without any end flag all points make one element.
  auto* polyline = dynamic_cast<TMyPolyLine*>(tools->FindToolById(kPolylineCommand));
  lastCommand = kPolylineCommand;
  if (!polyline) {
    CountElement();
    return;
  }
  tb::Handle element = tb::kNoHandle;
  std::uint32_t first = 0;
  bool anyEnd = false;
  auto finish = [&](std::uint32_t end) {
    const std::uint32_t count = end - first;
    if (count > 0) {
      if (!element) {
        element = BuildElementWithTool(*store, *polyline, std::int16_t(count), &points[first],
                                       false, true, false);
      } else {
        polyline->AppendPointsAsFigure(&element, std::int16_t(count), &points[first]);
      }
    }
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    FilterEnginePoint p;
    r.Point(24 * i, &p);
    if (p.flag == 3) {
      finish(i + 1);
      first = i + 1;
      anyEnd = true;
    } else if (p.flag == 2) {
      finish(i);
      first = i + 1;
      anyEnd = true;
    }
  }
  if (!anyEnd) finish(n);
  if (element) {
    if (inFigure) {
      collected.push_back(element);
    } else {
      store->AddElement(element, true, false, false);
    }
  }
  Keep(element, polyline);
  CountElement();
}

void FilterImportTranslator::BuildText(const FilterElementView& r, std::uint32_t pointAt,
                                       std::uint32_t stringAt) {
  FilterEnginePoint p;
  std::string text;
  if (!r.Point(pointAt, &p) || !r.String(stringAt, &text)) return;
  points[0] = Convert(p.x, p.y);
  points[1] = Convert(p.x + base[0], p.y + base[1]);
  const tb::RGBColor pen = tools->penColour;
  tools->penColour = textColourSet ? textColour : pen;
  tb::Handle made = tb::kNoHandle;
  {
    tb::ScopeExit restore([&] { tools->penColour = pen; });
    made = BuildWith(kOneLineTextCommand, 2, true);
  }
  if (made && lastTool) {
    if (auto* textTool = dynamic_cast<TOneLineTextTool*>(lastTool)) {
      // The engine's texts are UTF-8: kept in Mac Roman when it holds them,
      // otherwise in the first script that does, the text's family taking
      // its number in that script (characters no script here holds become
      // '?' in Mac Roman).
      const int script = tb::FirstScriptHolding(text);
      std::string bytes = tb::Utf8ToScript(text, script < 0 ? tb::kRomanScript : script);
      if (script > tb::kRomanScript) {
        TextElement& t = *TextRecord(made);
        const std::int16_t font = tb::FontNumberInScript(tb::FontNameOf(t.font), script);
        if (font != 0)
          t.font = font;
        else
          bytes = tb::Utf8ToMacRoman(text);
      }
      // Cut to what the record holds, between two characters.
      bytes.resize(tb::CharBoundaryAtOrBefore(tb::ScriptOfFont(TextRecord(made)->font), bytes,
                                              std::min<std::size_t>(bytes.size(), 255)));
      SetOneLineTextString(*textTool, made, tb::Str255(bytes));
    }
  }
  CountElement();
}

void FilterImportTranslator::TranslatePrimitiveStep(const FilterElementView& record) {
  Frame(&record, [&] {
    closeFlag = false;
    const std::uint32_t id = record.Id();
    if (id == Id(4, 9)) {
      ImportCellArray(record);
      return;
    }
    // Any other primitive ends a run of stacked cell arrays.
    runStarted = false;
    runOffset = 0;
    FilterEnginePoint a, b, c;
    double r = 0;
    switch (id) {
      case Id(4, 1):
        SetFill(false);
        BuildElementFromPoints(kPolylineCommand);
        break;
      case Id(4, 2):
        SetFill(false);
        BuildElementFromPoints(kHatchCommand);
        break;
      case Id(4, 7):
        SetFill(true);
        closeFlag = true;
        BuildElementFromPoints(kPolylineCommand);
        break;
      case Id(4, 8):
        SetFill(true);
        BuildElementFromPoints(-kPolylineCommand);
        break;
      case Id(4, 4):
        BuildText(record, 0, 28);
        break;
      case Id(4, 5):
        BuildText(record, 16, 44);
        break;
      case Id(4, 11):
        if (!record.Point(0, &a) || !record.Point(24, &b)) return;
        SetFill(true);
        points[0] = Convert(a.x, a.y);
        points[1] = Convert(b.x, b.y);
        BuildWith(kRectangleCommand, 2, true);
        CountElement();
        break;
      case Id(4, 12):
        if (!record.Point(0, &a) || !record.Read(24, &r)) return;
        SetFill(true);
        points[0] = Convert(a.x, a.y);
        points[1] = Convert(a.x + r, a.y + r);
        BuildWith(kCircleCommand, 2, true);
        CountElement();
        break;
      case Id(4, 13):
      case Id(4, 14):
        if (!record.Point(0, &a) || !record.Point(24, &b) || !record.Point(48, &c)) return;
        SetFill(false);
        points[0] = Convert(a.x, a.y);
        points[1] = Convert(c.x, c.y);
        points[2] = Convert(b.x, b.y);
        BuildWith(kThreePointArcCommand, 3, true);
        CountElement();
        break;
      case Id(4, 15): {
        // Centre, start and end vectors, radius: the arc through its start,
        // middle and end points (counter-clockwise from start to end).
        double v[4];
        if (!record.Point(0, &a) || !record.Read(24, &v) || !record.Read(56, &r)) return;
        const double t0 = std::atan2(v[1], v[0]);
        double t1 = std::atan2(v[3], v[2]);
        if (t1 <= t0) t1 += 2 * M_PI;
        const double tm = (t0 + t1) / 2;
        SetFill(false);
        points[0] = Convert(a.x + r * std::cos(t0), a.y + r * std::sin(t0));
        points[1] = Convert(a.x + r * std::cos(t1), a.y + r * std::sin(t1));
        points[2] = Convert(a.x + r * std::cos(tm), a.y + r * std::sin(tm));
        BuildWith(kThreePointArcCommand, 3, true);
        CountElement();
        break;
      }
      case Id(4, 17):
        if (!record.Point(0, &a) || !record.Point(24, &b) || !record.Point(48, &c)) return;
        SetFill(true);
        points[0] = Convert(a.x, a.y);
        points[1] = Convert(b.x, b.y);
        points[2] = Convert(c.x, c.y);
        BuildWith(kEllipseCommand, 3, true);
        CountElement();
        break;
      case Id(4, 18):
      case Id(4, 19): {
        double v[4];
        if (!record.Point(0, &a) || !record.Point(24, &b) || !record.Point(48, &c) ||
            !record.Read(72, &v)) {
          return;
        }
        SetFill(id == Id(4, 19));
        points[0] = Convert(a.x, a.y);
        points[1] = Convert(b.x, b.y);
        points[2] = Convert(c.x, c.y);
        points[3] = Convert(a.x + v[0], a.y + v[1]);
        points[4] = Convert(a.x + v[2], a.y + v[3]);
        BuildWith(kEllipticalArcCommand, 5, true);
        CountElement();
        break;
      }
      default:
        // Polymarkers, appended text, GDPs, reversed and closed centre arcs,
        // block texts and inserted objects import nothing.
        break;
    }
  });
}
