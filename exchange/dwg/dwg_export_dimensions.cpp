// Dimensions as DIMENSION entities: each with an anonymous picture block
// ("*D1", "*D2", ... in the order written) of the lines, heads and texts
// the dimension shows, the definition points of its type, the drawing's
// first dimension style and every setting of the dimension as DSTYLE
// overrides; for AC1015 files the arrow blocks the overrides name.
#include <cmath>
#include <numbers>
#include <string>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/pen_tables.h"
#include "context/attribute_entries.h"
#include "core/layout.h"
#include "dimensions/angular_dim.h"
#include "dimensions/chain_dim.h"
#include "dimensions/radial_dim.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "exchange/dwg/dwg_export.h"
#include "exchange/dwg/dwg_import.h"
#include "tools2d/one_line_text.h"

namespace {

constexpr double kSixth = 0.16666666666666666;

// What a dimension element says of its settings.
struct DimensionSettings {
  bool chained = false, arrow = false, angular = false;
  std::int16_t extensionStyle = 1;
  std::int32_t decimals = 2;
  std::int32_t unitSystem = 1;
  std::int32_t angleStyle = 0;
  bool tolerances = false;
  double plus = 0, minus = 0;
  std::string prefix, suffix;
  double textSize = 0;  // metres
  double radius = 0;
  double extensionOffset = 0, extensionBeyond = 0, lineExtension = 0;  // metres
};

std::string PascalText(const std::uint8_t* s, std::size_t capacity) {
  const std::size_t n = std::min<std::size_t>(s[0], capacity - 1);
  return std::string(reinterpret_cast<const char*>(s + 1), n);
}

cad::Point3 ToDwg(const TExpImpAD& t, double first, double second) {
  const double p[2] = {first, second};
  cad::Point3 out;
  DrawingPoint2DToDwg(t, p, out);
  return out;
}
cad::Point3 ToDwg(const TExpImpAD& t, const Point2DRecord& p) {
  return ToDwg(t, p.first, p.second);
}

double AngleOf(const cad::Point3& a, const cad::Point3& b) {
  const double angle = std::atan2(b.y - a.y, b.x - a.x);
  return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

// The world length of one point of a line head's or text's size.
double WorldPerPoint(TTool& tool) {
  auto* text = tool.toolHandler ? dynamic_cast<TOneLineTextTool*>(tool.toolHandler->ToolOfKind(35))
                                : nullptr;
  const double w = text ? text->WorldPerPoint() : 1.0;
  return w > 0 ? w : 1.0;
}

// The unit format of a unit system for the version.
std::int32_t UnitFormat(std::int32_t system, std::int16_t version) {
  const bool v7 = version >= cad::kVersionAC1015;
  switch (system) {
    case 4:
      return 3;
    case 5:
      return v7 ? 4 : 6;
    case 7:
      return v7 ? 5 : 7;
    default:
      return 2;
  }
}

std::int32_t AngleFormat(std::int32_t style) {
  switch (style) {
    case 1:
      return 1;
    case 2:
      return 3;
    default:
      return 0;
  }
}

void Item(cad::EntityHeader& h, std::int16_t code, std::int32_t value) {
  cad::XDataItem x;
  x.code = code;
  x.integer = value;
  h.xdata.push_back(x);
}
void ItemReal(cad::EntityHeader& h, double value) {
  cad::XDataItem x;
  x.code = 1040;
  x.real = value;
  h.xdata.push_back(x);
}
void ItemText(cad::EntityHeader& h, std::int16_t code, std::string text) {
  cad::XDataItem x;
  x.code = code;
  x.text = std::move(text);
  h.xdata.push_back(x);
}

// The numbers of the anonymous picture blocks: the next "*D" number of
// the drawing being written.
const cad::Drawing* gNumberedDrawing = nullptr;
int gNextPictureNumber = 1;

// The dimension's plain elements (lines, heads, texts) written into the
// current entity list.
void WritePlainElements(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  tb::Handle copy = element;
  tool->DuplicateElement(&copy);
  if (!copy) return;
  // The dimension kinds make a group of plain elements and leave the
  // element they were given with the caller.
  tb::Handle plain = copy;
  const tb::OSErr err = tb::CatchFailure([&] { tool->ConvertToPolyline(&plain); });
  if (plain && plain != copy) {
    if (TTool* kind = ToolOfElement(copy)) kind->DisposeElement(&copy);
    if (err == 0) ExportElementTree(t, plain);
    if (TTool* kind = ToolOfElement(plain)) kind->DisposeElement(&plain);
  } else if (copy) {
    if (TTool* kind = ToolOfElement(copy)) kind->DisposeElement(&copy);
  }
  if (err < 0) tb::Failure(err);
}

bool BeginBlock(TExpImpAD& t, const std::string& name, std::int16_t flags, cad::Handle& handle) {
  cad::Drawing& d = *t.drawing;
  cad::BlockRecord rec;
  cad::DwgBlockHeaderDefaults(d, rec);
  rec.name = name;
  rec.flags = flags;
  rec.handle = cad::DwgNextHandle(d);
  if (!cad::DwgAddBlock(d, rec, ExportedBlockNames(t))) return false;
  handle = rec.handle;
  cad::EntityList list;
  if (!cad::DwgBlockEntityList(d, rec.handle, list)) return false;
  CurrentDwgEntityList() = list;
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, tb::kNoHandle, cad::kEntBlock, h, body);
  std::get<cad::BlockData>(body).name = name;
  return AppendDwgEntity(t, h, body);
}

bool EndBlock(TExpImpAD& t) {
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, tb::kNoHandle, cad::kEntEndBlk, h, body);
  return AppendDwgEntity(t, h, body);
}

// An arrow block's entities take colour and line weight from the
// dimension that inserts the block.
constexpr std::int16_t kByBlockWeight = -2;

void ArrowLine(TExpImpAD& t, double x1, double y1, double x2, double y2) {
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, tb::kNoHandle, cad::kEntLine, h, body);
  h.colour = 0;
  h.lineWeight = kByBlockWeight;
  std::get<cad::LineData>(body) = {{x1, y1, 0}, {x2, y2, 0}};
  AppendDwgEntity(t, h, body);
}

}  // namespace

// ---- Arrow blocks and overrides -------------------------------------------------------------

void ArrowBlockNameForHead(TExpImpAD& t, TTool& tool, std::int16_t head, std::string& name,
                           double& size) {
  static const char* const kNames[] = {"_NONE",     "_CLOSEDFILLED", "_CLOSED",
                                       "_DOT",      "_ORIGIN",       "_BOXFILLED",
                                       "_BOXBLANK", "_OPEN",         "_OBLIQUE"};
  LineHeadEntry entry{};
  TAttributeTables* tables = DocumentAttributeTables(*t.document);
  if (tables && head >= 1 && head <= tables->LineHeads().CountEntries()) {
    tables->LineHeads().GetEntry(head, &entry);
  }
  name = entry.kind >= 0 && entry.kind <= 8 ? kNames[entry.kind] : "_NONE";
  size = entry.length * WorldPerPoint(tool) * 2.0;
}

bool IsArrowBlockName(const std::string& symbolName) {
  static const char* const kNames[] = {
      "_NONE",       "_CLOSEDFILLED", "_DATUMFILLED", "_CLOSED",   "_CLOSEDBLANK",
      "_DATUMBLANK", "_DOT",          "_DOTBLANK",    "_DOTSMALL", "_ORIGIN",
      "_ORIGIN2",    "_BOXFILLED",    "_BOXBLANK",    "_OPEN",     "_OPEN90",
      "_OPEN30",     "_OBLIQUE",      "_ARCHTICK",    "_INTEGRAL", "_SMALL"};
  tb::Str255 n(symbolName);
  NormalizeDwgName(n, true);
  for (const char* k : kNames) {
    if (n.Str() == k) return true;
  }
  return false;
}

void WriteArrowBlocks(TExpImpAD& t) {
  cad::Drawing& d = *t.drawing;
  const cad::EntityList saved = CurrentDwgEntityList();
  // "_None" is empty: a head of kind 0 refers to it by handle, which keeps
  // "no arrow" through the file (readers take a missing handle as the filled
  // arrow).
  const char* const kBlocks[] = {"_Origin", "_Closed",    "_Dot", "_Oblique",
                                 "_Open",   "_BoxBlank",  "_BoxFilled", "_None"};
  for (const char* name : kBlocks) {
    cad::BlockNames& names = ExportedBlockNames(t);
    if (const cad::Handle old = names.Find(name)) cad::DwgDeleteBlock(d, old, names);
    cad::Handle handle = 0;
    if (!BeginBlock(t, name, 64, handle)) continue;
    const std::string n = name;
    if (n == "_Origin") {
      cad::EntityHeader h;
      cad::EntityBody body;
      BeginDwgEntity(t, tb::kNoHandle, cad::kEntCircle, h, body);
      h.colour = 0;
      h.lineWeight = kByBlockWeight;
      std::get<cad::CircleData>(body) = {{0, 0, 0}, 0.5};
      AppendDwgEntity(t, h, body);
      ArrowLine(t, 0, 0, -1, 0);
    } else if (n == "_Closed") {
      ArrowLine(t, -1, kSixth, 0, 0);
      ArrowLine(t, 0, 0, -1, -kSixth);
      ArrowLine(t, -1, kSixth, -1, -kSixth);
      ArrowLine(t, 0, 0, -1, 0);
    } else if (n == "_Dot") {
      cad::EntityHeader h;
      cad::EntityBody body;
      BeginDwgEntity(t, tb::kNoHandle, cad::DwgLwPolylineTypeCode(d), h, body);
      h.colour = 0;
      h.lineWeight = -1;  // the dot keeps its layer's weight
      auto& lw = std::get<cad::LwPolylineData>(body);
      lw.flags = 1;
      lw.constantWidth = 0.5;
      lw.vertices = {{-0.25, 0, 0, 0, 1}, {0.25, 0, 0, 0, 1}};
      AppendDwgEntity(t, h, body);
      ArrowLine(t, -0.5, 0, -1, 0);
    } else if (n == "_Oblique") {
      ArrowLine(t, -0.5, -0.5, 0.5, 0.5);
    } else if (n == "_Open") {
      ArrowLine(t, -1, kSixth, 0, 0);
      ArrowLine(t, -1, -kSixth, 0, 0);
      ArrowLine(t, 0, 0, -1, 0);
    } else if (n == "_None") {
      // No entities.
    } else if (n == "_BoxBlank") {
      ArrowLine(t, -0.5, -0.5, 0.5, -0.5);
      ArrowLine(t, 0.5, -0.5, 0.5, 0.5);
      ArrowLine(t, 0.5, 0.5, -0.5, 0.5);
      ArrowLine(t, -0.5, 0.5, -0.5, -0.5);
      ArrowLine(t, -0.5, 0, -1, 0);
    } else {
      cad::EntityHeader h;
      cad::EntityBody body;
      BeginDwgEntity(t, tb::kNoHandle, cad::kEntSolid, h, body);
      h.colour = 0;
      h.lineWeight = kByBlockWeight;
      std::get<cad::FaceData>(body).corners = {
          cad::Point3{-0.5, 0.5, 0}, {0.5, 0.5, 0}, {-0.5, -0.5, 0}, {0.5, -0.5, 0}};
      AppendDwgEntity(t, h, body);
      ArrowLine(t, -0.5, 0, -1, 0);
    }
    EndBlock(t);
  }
  CurrentDwgEntityList() = saved;
}

namespace {

// The tolerances and the texts before and after the value, which every
// dimension record keeps under the same names.
template <class Record>
void TakeTextFields(const Record& r, DimensionSettings* s) {
  s->tolerances = r.tolerancesShown != 0;
  s->plus = r.plusTolerance;
  s->minus = r.minusTolerance;
  s->prefix = PascalText(r.prefix, 32);
  s->suffix = PascalText(r.suffix, 32);
}

DimensionSettings SettingsOf(TExpImpAD& t, tb::Handle element) {
  DimensionSettings s;
  TTool* tool = ToolOfElement(element);
  if (dynamic_cast<TMultiDimTool*>(tool) && ChainDimRecordFits(element)) {
    const ChainDimData& c = *GetDimensionElementData(element);
    s.chained = true;
    s.extensionStyle = c.extensionStyle;
    s.decimals = c.precision;
    s.unitSystem = c.unitSystem;
    TakeTextFields(c, &s);
    s.textSize = c.textHeightWorld;
    s.extensionOffset = c.sizeWorld5;
    s.extensionBeyond = c.sizeWorld2;
    s.lineExtension = c.sizeWorld3;
  } else if (dynamic_cast<TArrowDimTool*>(tool) && IsRadialRecord(element)) {
    const RadialDimensionElement& r = *RadialRecord(element);
    s.arrow = true;
    s.decimals = r.precision;
    s.unitSystem = r.unitSystem;
    TakeTextFields(r, &s);
    s.textSize = r.textHeightWorld;
    s.radius = r.radius;
  } else if (dynamic_cast<TAngDimTool*>(tool) &&
             tb::GetHandleSize(element) >= static_cast<std::int32_t>(sizeof(AngularDimElement))) {
    const auto& a = *reinterpret_cast<const AngularDimElement*>(tb::Deref(element));
    s.angular = true;
    s.decimals = a.decimals;
    s.unitSystem = t.unitCode;
    s.angleStyle = a.angleStyle;
    TakeTextFields(a, &s);
    s.textSize = a.scaledTextSize;
  }
  if (!s.angular && tool && tool->layout) s.angleStyle = tool->layout->angleStyle;
  return s;
}

}  // namespace

void WriteDimensionOverrides(TExpImpAD& t, tb::Handle element, cad::EntityHeader& h) {
  cad::Drawing& d = *t.drawing;
  TTool& tool = *ToolOfElement(element);
  const ElementRecord& e = *ElementHeader(element);
  const DimensionSettings s = SettingsOf(t, element);
  const std::int16_t version = DwgExportVersion(t);
  std::string application = "ACAD";
  cad::AppIdRecord app;
  if (cad::DwgAppIdRewind(d) && cad::DwgAppIdNext(d, app)) application = app.name;
  ItemText(h, 1001, application);
  ItemText(h, 1000, "DSTYLE");
  ItemText(h, 1002, "{");
  Item(h, 1070, 173);
  Item(h, 1070, 1);
  double endSize = 0;
  for (int which = 0; which < 2; ++which) {
    std::string name;
    double size = 0;
    ArrowBlockNameForHead(t, tool, which == 0 ? e.pen.startHead : e.pen.endHead, name, size);
    if (which == 1) endSize = size;
    if (version >= cad::kVersionAC1015) {
      if (const cad::Handle block = cad::DwgFindBlockByName(d, name)) {
        Item(h, 1070, which == 0 ? 343 : 344);
        char hex[24];
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(block));
        ItemText(h, 1005, hex);
      }
    } else {
      Item(h, 1070, which == 0 ? 6 : 7);
      ItemText(h, 1000, name);
    }
  }
  Item(h, 1070, 41);
  ItemReal(h, DrawingLengthToDwg(t, endSize));
  if ((s.chained && s.extensionStyle == 2) || s.arrow || s.angular) {
    Item(h, 1070, 75);
    Item(h, 1070, 1);
    Item(h, 1070, 76);
    Item(h, 1070, 1);
  }
  if (s.chained) {
    // Extension-line offset from the origin, extension beyond the
    // dimension line, and the dimension line's own extension.
    Item(h, 1070, 42);
    ItemReal(h, DrawingLengthToDwg(t, s.extensionOffset));
    Item(h, 1070, 44);
    ItemReal(h, DrawingLengthToDwg(t, s.extensionBeyond));
    Item(h, 1070, 46);
    ItemReal(h, DrawingLengthToDwg(t, s.lineExtension));
  }
  std::int32_t decimals = s.decimals;
  if (!s.angular && IsImperialUnitSystem(s.unitSystem)) --decimals;
  Item(h, 1070, 271);
  Item(h, 1070, decimals);
  if (s.tolerances) {
    Item(h, 1070, 71);
    Item(h, 1070, 1);
    Item(h, 1070, 47);
    ItemReal(h, s.plus);
    Item(h, 1070, 48);
    ItemReal(h, s.minus);
  }
  if (!s.prefix.empty() || !s.suffix.empty()) {
    Item(h, 1070, 3);
    ItemText(h, 1000, s.prefix + "<>" + s.suffix);
  }
  Item(h, 1070, 140);
  ItemReal(h, DrawingTextHeightToDwg(t, s.textSize));
  Item(h, 1070, version >= cad::kVersionAC1015 ? 277 : 270);
  Item(h, 1070, UnitFormat(s.angular ? t.unitCode : s.unitSystem, version));
  Item(h, 1070, 275);
  Item(h, 1070, AngleFormat(s.angleStyle));
  if (s.arrow && s.radius != 0) {
    Item(h, 1070, 141);
    ItemReal(h, DrawingTextHeightToDwg(t, s.textSize) / 2.0);
  }
  ItemText(h, 1002, "}");
}

// ---- DIMENSION entities ---------------------------------------------------------------------

bool WriteDimensionBlock(TExpImpAD& t, tb::Handle element, cad::Handle& block) {
  cad::Drawing& d = *t.drawing;
  if (gNumberedDrawing != &d) {
    gNumberedDrawing = &d;
    gNextPictureNumber = 1;
  }
  std::string name;
  do {
    name = "*D" + std::to_string(gNextPictureNumber++);
  } while (ExportedBlockNames(t).Find(name) != 0);
  const cad::EntityList saved = CurrentDwgEntityList();
  bool ok = BeginBlock(t, name, 1, block);
  if (ok) {
    WritePlainElements(t, element);
    ok = EndBlock(t);
  }
  CurrentDwgEntityList() = saved;
  return ok;
}

namespace {

void AppendDimension(TExpImpAD& t, tb::Handle element, cad::DimensionData data,
                     const std::string& text, std::int16_t font, std::uint8_t face) {
  cad::Handle block = 0;
  if (!WriteDimensionBlock(t, element, block)) return;
  cad::Drawing& d = *t.drawing;
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntDimension, h, body);
  data.block = block;
  cad::DimStyleRecord style;
  if (cad::DwgDimStyleRewind(d) && cad::DwgDimStyleNext(d, style)) data.style = style.handle;
  data.text = EncodeDwgTextString(t, tb::Str255(text), TADTextStyle{font, face, 0, 0, {0, 0, 0}});
  body = data;
  WriteDimensionOverrides(t, element, h);
  AppendDwgEntity(t, h, body);
}

cad::Point3 BoxCentre(const TExpImpAD& t, const DimPoint box[4]) {
  double first = 0, second = 0;
  for (int i = 0; i < 4; ++i) {
    first += box[i].x / 4;
    second += box[i].y / 4;
  }
  return ToDwg(t, first, second);
}

void ExportChained(TExpImpAD& t, tb::Handle element) {
  const std::int32_t m = MeasuredPointCount(element);
  const ChainDimData c = *GetDimensionElementData(element);
  auto point = [&](const RealPair& p) { return ToDwg(t, p.first, p.second); };
  for (std::int32_t s = 1; s < m; ++s) {
    const ChainDimSegment& seg = *GetDimensionSegment(element, s);
    // The segment's own piece of the dimension line (a baseline
    // dimension's one step further out each), from A to B.
    RealPair a, b;
    GetSegmentDimensionLine(element, s, a, b);
    cad::DimensionData data;
    data.dimType = 128;
    data.p13 = point(ChainVertex(element, c.mode == 2 ? 0 : s - 1));
    data.p14 = point(ChainVertex(element, s));
    data.definition = point(b);
    data.textMid = BoxCentre(t, seg.box);
    data.rotation = AngleOf(point(a), point(b));
    const std::string text = seg.textFixed ? PascalText(seg.text, 32) : "<>";
    AppendDimension(t, element, data, text, c.textFont, c.textFace);
  }
}

void ExportRadial(TExpImpAD& t, tb::Handle element) {
  const RadialDimensionElement r = *RadialRecord(element);
  const cad::Point3 centre = ToDwg(t, r.centre), elbow = ToDwg(t, r.elbow);
  cad::DimensionData data;
  data.textMid = BoxCentre(t, r.box);
  if (r.radius == 0) {
    data.dimType = 128;
    data.p13 = centre;
    data.p14 = elbow;
    data.definition = elbow;
    data.rotation = AngleOf(centre, elbow);
  } else {
    // The curve's point is where the leader meets it, towards the elbow.
    const double radius = DrawingLengthToDwg(t, r.radius);
    const double l = std::hypot(elbow.x - centre.x, elbow.y - centre.y);
    const double ux = l > 0 ? (elbow.x - centre.x) / l : 1,
                 uy = l > 0 ? (elbow.y - centre.y) / l : 0;
    const cad::Point3 near{centre.x + radius * ux, centre.y + radius * uy, 0};
    const cad::Point3 far{centre.x - radius * ux, centre.y - radius * uy, 0};
    if (dynamic_cast<T2ArrowsDimTool*>(ToolOfElement(element))) {
      data.dimType = 131;
      data.definition = far;
      data.p15 = near;
    } else {
      data.dimType = 132;
      data.definition = centre;
      data.p15 = near;
    }
  }
  const std::string text = r.userText ? PascalText(r.text, 32) : "<>";
  AppendDimension(t, element, data, text, r.textFont, r.textFace);
}

void ExportAngular(TExpImpAD& t, tb::Handle element) {
  const auto e = *reinterpret_cast<const AngularDimElement*>(tb::Deref(element));
  cad::Point3 v[6];
  for (int i = 0; i < 6; ++i) v[i] = ToDwg(t, e.v[i]);
  cad::DimensionData data;
  data.textMid = ToDwg(t, (e.textRect.minFirst + e.textRect.maxFirst) / 2,
                       (e.textRect.minSecond + e.textRect.maxSecond) / 2);
  if (e.v[0].first == e.v[2].first && e.v[0].second == e.v[2].second) {
    data.dimType = 133;
    data.p15 = v[0];
    data.p14 = v[1];
    data.p13 = v[3];
    data.definition = v[4];
  } else {
    data.dimType = 130;
    data.p15 = v[0];
    data.definition = v[1];
    data.p13 = v[2];
    data.p14 = v[3];
    data.p16 = v[4];
  }
  const std::string text = e.customText ? PascalText(e.text, 32) : "<>";
  AppendDimension(t, element, data, text, e.textFont, e.textFace);
}

}  // namespace

void ExportDimensionEntity(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  if (dynamic_cast<TMultiDimTool*>(tool) && ChainDimRecordFits(element)) {
    ExportChained(t, element);
  } else if (dynamic_cast<TArrowDimTool*>(tool) && IsRadialRecord(element)) {
    ExportRadial(t, element);
  } else if (dynamic_cast<TAngDimTool*>(tool) &&
             tb::GetHandleSize(element) >= static_cast<std::int32_t>(sizeof(AngularDimElement))) {
    ExportAngular(t, element);
  } else {
    // Kinds without a DIMENSION form (leaders, arrow texts) are written as
    // the lines and texts they show.
    WritePlainElements(t, element);
  }
}
