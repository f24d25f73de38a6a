// DIMENSION entities of a file become dimension elements: the entity's
// dimension style with its DSTYLE overrides sets the dimension tool (arrow
// heads, precision, tolerances, prefix and suffix), and the tool builds the
// element from the entity's definition points. The layout's unit system and
// angle style are the same afterwards as before.
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "context/attribute_entries.h"
#include "core/layout.h"
#include "dimensions/angular_dim.h"
#include "dimensions/chain_dim.h"
#include "dimensions/dimm_tool.h"
#include "dimensions/radial_dim.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "exchange/dwg/dwg_build.h"
#include "exchange/dwg/dwg_import.h"
#include "platform/cadkit/toolkit.h"
#include "tools2d/one_line_text.h"

namespace {

using namespace dwgimp;

constexpr std::int16_t kChainedKind = 20;
constexpr std::int16_t kRadiusKind = 21;
constexpr std::int16_t kAngularKind = 22;
constexpr std::int16_t kDiameterKind = 23;

double WorldPerPoint(TExpImpAD& t) { return DwgWorldPerPoint(t); }

void SetPascal(std::uint8_t* out, std::size_t capacity, const std::string& text) {
  const std::size_t n = std::min(text.size(), capacity - 1);
  out[0] = static_cast<std::uint8_t>(n);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out + 1);
}

// The text of an extended-data value as a dimension style keeps it.
std::string ValueText(const cad::XDataItem& x) {
  switch (x.code) {
    case 1040:
    case 1041:
    case 1042: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", x.real);
      return buf;
    }
    case 1070:
    case 1071:
      return std::to_string(x.integer);
    default:
      return x.text;
  }
}

}  // namespace

std::int16_t ArrowKindOfBlockName(std::string_view name) {
  std::string n(name);
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Map {
    const char* name;
    std::int16_t kind;
  };
  static const Map kMap[] = {{"_NONE", 0},    {"_CLOSEDFILLED", 1}, {"_DATUMFILLED", 1},
                             {"_CLOSED", 2},  {"_CLOSEDBLANK", 2},  {"_DATUMBLANK", 2},
                             {"_DOT", 3},     {"_DOTBLANK", 3},     {"_DOTSMALL", 3},
                             {"_ORIGIN", 4},  {"_BOXFILLED", 5},    {"_BOXBLANK", 6},
                             {"_OPEN", 7},    {"_OPEN90", 7},       {"_OPEN30", 7},
                             {"_OBLIQUE", 8}, {"_ARCHTICK", 8},     {"_INTEGRAL", 8}};
  for (const Map& m : kMap) {
    if (n == m.name) return m.kind;
  }
  return 1;
}

void SetDimStyleVariable(TExpImpAD& t, cad::DimStyleRecord& style, std::int16_t code,
                         const std::string& value) {
  switch (code) {
    case 3:
    case 40:
    case 41:
    case 42:
    case 44:
    case 46:
    case 47:
    case 48:
    case 71:
    case 75:
    case 76:
    case 140:
    case 141:
    case 173:
    case 271:
    case 275:
    case 341:
    case 342:
    case 343:
    case 344:
      style.Set(code, value);
      break;
    case 270:
    case 277:
      // One shared variable: the unit format.
      style.Set(270, value);
      style.Set(277, value);
      break;
    case 5:
    case 6:
    case 7:
      cad::DwgHeaderVars(*t.drawing)
          .SetString(code == 5   ? "$DIMBLK"
                     : code == 6 ? "$DIMBLK1"
                                 : "$DIMBLK2",
                     value, 1);
      break;
    default:
      break;
  }
}

void ApplyDimStyleOverrides(TExpImpAD& t, const cad::EntityHeader& header,
                            cad::DimStyleRecord& style) {
  const std::vector<cad::XDataItem>& x = header.xdata;
  std::size_t i = 0;
  while (i < x.size() && !(x[i].code == 1000 && cad::SameName(x[i].text, "DSTYLE"))) ++i;
  for (++i; i + 1 < x.size(); ++i) {
    if (x[i].code != 1070) continue;
    SetDimStyleVariable(t, style, static_cast<std::int16_t>(x[i].integer), ValueText(x[i + 1]));
    ++i;
  }
}

std::int16_t LineHeadForArrowBlock(TExpImpAD& t, std::string_view name, double size, double scale) {
  const std::int16_t kind = ArrowKindOfBlockName(name);
  if (kind == 0) return 0;
  double e = size / WorldPerPoint(t);
  if (scale > 0) e *= scale;
  LineHeadEntry entry{};
  entry.kind = kind;
  entry.length = static_cast<float>(e / 2.0);
  entry.width = kind == 3 || kind == 4 ? 0.0f : static_cast<float>(e / 2.0);
  TAttributeTables* tables = DocumentAttributeTables(*t.document);
  if (!tables) return 0;
  const std::int16_t index = tables->FindOrAddAttributeEntry(kLineHeadsTable, &entry, true);
  return index > 0 ? index : std::int16_t(0);
}

// The arrow block's name the style names: by name before AC1015, by block
// handle from AC1015 on; "" (the filled arrow) when none is found.
std::string ArrowNameOfStyle(TExpImpAD& t, const cad::DimStyleRecord& style) {
  cad::Drawing& d = *t.drawing;
  const bool separate = style.GetInt(173) != 0;
  const cad::Handle block = style.GetHandle(separate ? 343 : 342);
  cad::BlockRecord rec;
  if (block != 0 && cad::DwgBlockByHandle(d, block, rec)) return rec.name;
  return cad::DwgHeaderVars(d).GetString(separate ? "$DIMBLK1" : "$DIMBLK");
}

void ApplyDimStyleToTool(TExpImpAD& t, const cad::DimStyleRecord& style, TTool& tool,
                         double firstGap) {
  const double scale = style.GetReal(40, 0);
  const double arrowSize = t.DwgLengthToMetres(style.GetReal(41, 0.18));
  const std::int16_t head = LineHeadForArrowBlock(t, ArrowNameOfStyle(t, style), arrowSize, scale);
  const std::int16_t decimals = static_cast<std::int16_t>(style.GetInt(271, 2));
  const bool tolerances = style.GetInt(71, 0) != 0;
  // The text: its height on paper, and the lettering of the text style.
  const double drawingScale =
      tool.layout && tool.layout->drawingScale > 0 ? tool.layout->drawingScale : 1.0;
  const auto paperHeight = [&](double fileHeight) {
    double world = t.DwgTextHeightToDrawing(fileHeight);
    if (scale > 0) world *= scale;
    return static_cast<float>(world / drawingScale);
  };
  float textSize = paperHeight(style.GetReal(140, 0.18));
  std::int16_t font = 1;
  std::uint8_t face = 0;
  double fixedHeight = 0;
  if (DwgStyleLettering(t, style.GetHandle(340), &font, &face, &fixedHeight) && fixedHeight > 0)
    textSize = paperHeight(fixedHeight);
  // The layout's unit system and angle style (put back by the caller).
  if (TLayOut* layout = tool.layout) {
    switch (style.GetInt(275, -1)) {
      case 0:
        layout->angleStyle = 0;
        break;
      case 1:
        layout->angleStyle = 1;
        break;
      case 3:
        layout->angleStyle = 2;
        break;
      default:
        break;
    }
    switch (style.GetInt(270, -1)) {
      case 3:
        layout->unitSystem = 4;
        break;
      case 4:
      case 6:
        layout->unitSystem = 5;
        break;
      case 5:
      case 7:
        layout->unitSystem = 7;
        break;
      default:
        layout->unitSystem = t.unitCode;
        break;
    }
  }
  // Prefix and suffix around "<>"; without it the whole text follows.
  const std::string post = DwgTextToPlainText(t, style.GetString(3));
  std::string prefix, suffix = post;
  if (const std::size_t at = post.find("<>"); at != std::string::npos) {
    prefix = post.substr(0, at);
    suffix = post.substr(at + 2);
  }
  if (auto* angular = dynamic_cast<TAngDimTool*>(&tool)) {
    angular->settings.startHead = head;
    angular->settings.endHead = head;
    angular->settings.textSize = textSize;
    angular->settings.textFont = font;
    angular->settings.textFace = face;
    angular->settings.decimalPlaces = decimals;
    angular->settings.tolerancesShown = tolerances ? 1 : 0;
    if (tolerances) {
      angular->settings.plusTolerance = style.GetReal(47, 0);
      angular->settings.minusTolerance = style.GetReal(48, 0);
    }
    return;
  }
  auto* dim = dynamic_cast<TDimmTool*>(&tool);
  if (!dim) return;
  dim->settings.endHead = head;
  dim->settings.startHead =
      dynamic_cast<T2ArrowsDimTool*>(&tool) || !dynamic_cast<TArrowDimTool*>(&tool)
          ? head
          : std::int16_t(0);
  dim->settings.textSize = textSize;
  dim->settings.textFont = font;
  dim->settings.textFace = face;
  // The precision field of the unit system the layout now has.
  if (IsImperialUnitSystem(tool.layout ? tool.layout->unitSystem : t.unitCode))
    dim->settings.fractionPrecision = static_cast<std::int16_t>(decimals + 1);
  else
    dim->settings.decimalPlaces = decimals;
  if (dynamic_cast<TMultiDimTool*>(&tool)) {
    double arrows = arrowSize;
    if (scale > 0) arrows *= scale;
    if (firstGap >= 0) dim->settings.secondMarker = firstGap <= 3 * arrows ? 1 : 0;
    dim->settings.firstMarker =
        style.GetInt(75, 0) != 0 && style.GetInt(76, 0) != 0 ? std::int16_t(2) : std::int16_t(1);
    // The three lengths are drawing lengths in the file's unit (times
    // DIMSCALE), as the export writes them: kept as lengths on paper.
    const auto paperLength = [&](double fileLength) {
      double world = t.DwgLengthToMetres(fileLength);
      if (scale > 0) world *= scale;
      return static_cast<float>(world / drawingScale);
    };
    const float extension = paperLength(style.GetReal(44, 0.18));
    dim->settings.sizes[1] = extension;
    dim->settings.sizes[3] = extension;
    dim->settings.sizes[4] = paperLength(style.GetReal(42, 0.0625));
    dim->settings.sizes[2] = paperLength(style.GetReal(46, 0));
  }
  dim->settings.tolerancesShown = tolerances ? 1 : 0;
  if (tolerances) {
    dim->settings.plusTolerance = style.GetReal(47, 0);
    dim->settings.minusTolerance = style.GetReal(48, 0);
  }
  SetPascal(dim->settings.prefix, 32, prefix.substr(0, 31));
  SetPascal(dim->settings.suffix, 32, suffix.substr(0, 31));
}

tb::Handle ImportDimensionEntity(TExpImpAD& t, const cad::EntityHeader& header,
                                 const cad::DimensionData& data) {
  cad::Drawing& d = *t.drawing;
  TLayOut* layout = t.document->layout;
  const std::int32_t unitSystem = layout ? layout->unitSystem : 0;
  const std::int32_t angleStyle = layout ? layout->angleStyle : 0;
  tb::ScopeExit restore([&] {
    if (layout) {
      layout->unitSystem = unitSystem;
      layout->angleStyle = angleStyle;
    }
  });
  cad::DimStyleRecord style;
  if (data.style == 0 || !cad::DwgDimStyleByHandle(d, data.style, style)) {
    cad::DwgDimStyleDefaults(d, style);
  }
  ApplyDimStyleOverrides(t, header, style);
  auto P = [&](const cad::Point3& p) { return ToDrawing(t, p.x, p.y); };
  std::int16_t kind = 0;
  std::vector<Point2DRecord> points;
  switch (data.dimType & 7) {
    case 0:
    case 1: {
      kind = kChainedKind;
      const cad::Point3 p1 = data.p13, p2 = data.p14, dp = data.definition;
      // The dimension line passes through the definition point: along the
      // rotation angle for a rotated dimension, parallel to the measured
      // points for an aligned one. Writers put the definition point
      // anywhere on that line (some at the end over the second point,
      // others at a base point of their own), so both ends are the measured
      // points' feet on it.
      double ux = 0, uy = 0;
      if ((data.dimType & 7) == 0) {
        ux = std::cos(data.rotation);
        uy = std::sin(data.rotation);
      } else {
        const double l = std::hypot(p2.x - p1.x, p2.y - p1.y);
        ux = l > 0 ? (p2.x - p1.x) / l : 1;
        uy = l > 0 ? (p2.y - p1.y) / l : 0;
      }
      auto foot = [&](const cad::Point3& p) {
        const double along = (p.x - dp.x) * ux + (p.y - dp.y) * uy;
        return cad::Point3{dp.x + along * ux, dp.y + along * uy, 0};
      };
      points = {P(p1), P(p2), P(data.textMid), P(foot(p1)), P(foot(p2))};
      break;
    }
    case 2:
      kind = kAngularKind;
      points = {P(data.p15), P(data.definition), P(data.p13),
                P(data.p14), P(data.p16),        P(data.textMid)};
      break;
    case 3:
      kind = kDiameterKind;
      points = {P(data.p15), P(data.definition), P(data.textMid)};
      break;
    case 4:
      kind = kRadiusKind;
      points = {P(data.definition), P(data.p15), P(data.textMid)};
      break;
    case 5:
      kind = kAngularKind;
      points = {P(data.p15), P(data.p14),        P(data.p15),
                P(data.p13), P(data.definition), P(data.textMid)};
      break;
    default: {
      // Ordinate and other kinds: the picture, when it is a symbol.
      cad::BlockRecord block;
      if (data.hasInsertion || data.block == 0 || !cad::DwgBlockByHandle(d, data.block, block)) {
        return tb::kNoHandle;
      }
      const std::int32_t entry = FindNamedEntry(*t.document, block.name, false);
      if (entry <= 0) return tb::kNoHandle;
      tb::Handle placed = PlaceSymbolElement(t, entry, false, P(data.insertion), 0);
      if (placed) Store(t).AddElement(placed, true, false, false);
      return placed;
    }
  }
  TTool* tool = Tool(t, kind);
  if (!tool) return tb::kNoHandle;
  // The user's own settings of the tool come back once the element is
  // built.
  auto* dim = dynamic_cast<TDimmTool*>(tool);
  auto* angular = dynamic_cast<TAngDimTool*>(tool);
  const DimToolSettings savedDim = dim ? dim->settings : DimToolSettings{};
  const AngDimToolSettings savedAngular = angular ? angular->settings : AngDimToolSettings{};
  tb::ScopeExit restoreTool([&] {
    if (dim) dim->settings = savedDim;
    if (angular) angular->settings = savedAngular;
  });
  const double firstGap = kind == kChainedKind ? std::hypot(points[1].first - points[0].first,
                                                            points[1].second - points[0].second)
                                               : -1.0;
  ApplyDimStyleToTool(t, style, *tool, firstGap);
  tb::Handle element = Build(t, kind, points);
  if (!element) return tb::kNoHandle;
  TTool* made = ToolOfElement(element);
  // "#" gives the dimension its measured text.
  made->SetDimensionText(element, tb::Str255("#"));
  made->ComputeElementBounds(element);
  std::string text = DwgTextToPlainText(t, data.text);
  if (!text.empty() && text != "<>") {
    if (const std::size_t at = text.find("<>"); at != std::string::npos) {
      tb::Str255 measured;
      made->GetDimensionText(element, measured);
      text.replace(at, 2, measured.Str());
    }
    made->SetDimensionText(element, tb::Str255(text.substr(0, 255)));
    made->ComputeElementBounds(element);
  }
  // Radius and diameter texts stay where their leader puts them.
  if (kind != kRadiusKind && kind != kDiameterKind)
    made->MoveDimensionTextToMiddle(element, 1, P(data.textMid));
  return element;
}
