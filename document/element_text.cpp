// The text description of an element: its block of labelled lines (label,
// then a tab before each value, then a carriage return), and the test of
// the element report's columns.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/layout.h"
#include "core/stream_stack.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/text_fields.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"

namespace {

constexpr std::int16_t kToolNamesList = 137;
constexpr std::int16_t kHeaderLabels = 141;
constexpr std::int16_t kElementLabels = 142;
constexpr std::int16_t kAttributeLabels = 168;

// Items of the element labels.
constexpr std::int16_t kGroupCountItem = 1;
constexpr std::int16_t kPointCountItem = 2;
constexpr std::int16_t kAttributeFlagItem = 7;
constexpr std::int16_t kPointItem = 10;
constexpr std::int16_t kPoint3DItem = 11;
constexpr std::int16_t kNameItem = 25;
constexpr std::int16_t kRelativePointItem = 27;
constexpr std::int16_t kRelativePoint3DItem = 28;
constexpr std::int16_t kPolarPointItem = 29;
constexpr std::int16_t kRelativePolarPointItem = 30;
constexpr std::int16_t kDimensionItem = 31;
// Items of the header labels.
constexpr std::int16_t kElementHeaderItem = 5;
constexpr std::int16_t kGroupHeaderItem = 7;
constexpr std::int16_t kGroupSubtype1HeaderItem = 8;
// The header offset of a measuring dimension's own value.
constexpr std::size_t kDimensionValueOffset = 94;
// The element class block: 32-byte strings, the class name first.
constexpr std::int32_t kClassStringSize = 32;

// The labels are read from the resources once per resource file.
const std::string& Label(std::int16_t list, std::int16_t item) {
  // Keyed by list and item in one number: a label is looked up per line.
  static std::unordered_map<std::uint32_t, std::string> cache;
  static tb::ResFileRef cachedFrom = tb::kNoResFile;
  if (tb::CurResFile() != cachedFrom) {
    cache.clear();
    cachedFrom = tb::CurResFile();
  }
  const std::uint32_t key =
      std::uint32_t(std::uint16_t(list)) << 16 | std::uint32_t(std::uint16_t(item));
  auto found = cache.find(key);
  if (found == cache.end()) {
    tb::Str255 text;
    tb::GetIndString(text, list, item);
    found = cache.emplace(key, text.Str()).first;
  }
  return found->second;
}

std::string Decimal(std::int32_t n) { return std::to_string(n); }

std::string Percent(std::uint16_t component) {
  return Decimal(static_cast<std::int32_t>((component * 100 + 32767) / 65535));
}

// The store's text indentation is the level of every line.
std::int16_t Level(const TTool& tool) {
  return tool.layerHandler ? tool.layerHandler->textIndent : 0;
}

void WriteLine(std::int16_t stream, const TTool& tool, std::string_view label,
               std::initializer_list<std::string_view> values) {
  // One line buffer for every line: its room stays from line to line.
  static std::string line;
  line = label;
  for (const std::string_view v : values) {
    line += '\t';
    line += v;
  }
  line += '\r';
  StreamWriteTextLine(stream, Level(tool), line);
}

void WriteLine(std::int16_t stream, const TTool& tool, std::string_view label,
               const std::vector<std::string>& values) {
  static std::string line;
  line = label;
  for (const std::string& v : values) {
    line += '\t';
    line += v;
  }
  line += '\r';
  StreamWriteTextLine(stream, Level(tool), line);
}

// A coordinate without a layout: plain decimal.
std::string PlainNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

bool SameColour(const tb::RGBColor& a, const tb::RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Whether a string of the class block at `offset` is present and not empty.
bool ClassStringSet(tb::Handle block, std::int32_t offset) {
  if (!block || tb::GetHandleSize(block) < offset + kClassStringSize) return false;
  return tb::Deref(block)[offset] != 0;
}

// An element of the tool's store whose handle id is `id`: only an element
// that is in the lists counts, so a stale working field never names one.
tb::Handle StoredElementWithId(const TTool& tool, std::uint32_t id) {
  if (id == 0 || !tool.layerHandler) return tb::kNoHandle;
  for (TLayerG* list : {tool.layerHandler->list2D, tool.layerHandler->list3D}) {
    if (!list) continue;
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
      const tb::Handle h = list->ElementAt(i);
      if (h && h.id == id) return h;
    }
  }
  return tb::kNoHandle;
}

// The text export's switch: points of 2D elements in the standard
// orientation.
bool gStandardOrientation = false;

struct TreeExport {
  std::int16_t stream;
};

void ExportOne(tb::Handle element, void* data) {
  if (TTool* tool = ToolOfElement(element))
    tool->ExportElementText(static_cast<TreeExport*>(data)->stream, element, false);
}

TextMaterialNameProc gMaterialName = nullptr;

}  // namespace

TextMaterialNameProc SetTextMaterialNameProc(TextMaterialNameProc proc) {
  const TextMaterialNameProc was = gMaterialName;
  gMaterialName = proc;
  return was;
}

std::string TextMaterialName(const TTool& tool, std::int16_t n) {
  TMainDocument* document = tool.toolHandler ? tool.toolHandler->document : nullptr;
  if (!document || !gMaterialName) return {};
  return gMaterialName(*document, n);
}

bool SetTextPointsInStandardOrientation(bool on) {
  const bool was = gStandardOrientation;
  gStandardOrientation = on;
  return was;
}

void TTool::ExportElementTextTree(std::int16_t stream, tb::Handle element) {
  TreeExport context{stream};
  ApplyForTextExport(element, ExportOne, &context);
}

void TTool::ApplyForTextExport(tb::Handle element, TextExportProc callback, void* userData) {
  if (callback) callback(element, userData);
}

void TTool::ExportElementText(std::int16_t stream, tb::Handle element, bool header) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  WriteTextDetails(stream, element);
  WriteTextHeader(stream, element, header);
  EnterTextNesting();
  struct Leave {
    TTool& tool;
    ~Leave() { tool.LeaveTextNesting(); }
  } leave{*this};
  WriteTextName(stream, element);
  WriteTextAttributes(stream, element);
  // The count is of the points the geometry lines give (a kind may store
  // more points than it shows as vertices).
  const std::int32_t stored = ElementHeader(element)->pointCount;
  WriteTextPart(
      stream, element,
      IsGroup() || IsSolid3D() ? stored : std::min<std::int32_t>(stored, VertexCount(element)));
  // The points are written in the layout's current units, which the store's
  // text description switches for the export. With the export's switch on,
  // a 2D element writes the points of a copy mirrored into the standard
  // orientation; a layout already in that orientation needs no copy.
  if (gStandardOrientation && layout && !Is3D(element) && !IsGroup() &&
      ReorientationToLayoutMoves(*layout)) {
    tb::Handle copy = element;
    DuplicateElement(&copy);
    if (copy && copy != element) {
      struct Dispose {
        tb::Handle& h;
        ~Dispose() {
          if (!h) return;
          if (TTool* t = ToolOfElement(h)) {
            t->DisposeElement(&h);
          } else {
            tb::DisposeHandle(h);
          }
        }
      } dispose{copy};
      ReorientElementToLayout(copy, *layout);
      if (TTool* kind = ToolOfElement(copy)) {
        kind->WriteTextGeometry(stream, copy, 1, ElementHeader(copy)->pointCount, 0);
        return;
      }
    }
  }
  WriteTextGeometry(stream, element, 1, ElementHeader(element)->pointCount, 0);
}

void TTool::WriteElementTextLine(std::int16_t stream, std::int16_t item,
                                 const std::vector<std::string>& values) const {
  WriteLine(stream, *this, Label(kElementLabels, item), values);
}

void TTool::Hook204(std::int16_t stream, tb::Handle definition) {
  // Definitions are groups, which write their own; any other element is
  // written as its element text.
  ExportElementTextTree(stream, definition);
}

void TTool::EnterTextNesting() {
  if (layerHandler) layerHandler->EnterNesting();
}

void TTool::LeaveTextNesting() {
  if (layerHandler) layerHandler->LeaveNesting();
}

void TTool::WriteTextHeader(std::int16_t stream, tb::Handle element, bool header) {
  std::int16_t item = kElementHeaderItem;
  if (header && IsPlainGroup())
    item = IsGroupSubtype1(element) ? kGroupSubtype1HeaderItem : kGroupHeaderItem;
  WriteLine(stream, *this, Label(kHeaderLabels, item),
            {Label(kToolNamesList, static_cast<std::int16_t>(kind + 1))});
}

void TTool::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  if (e->attributeFlag) WriteLine(stream, *this, Label(kElementLabels, kAttributeFlagItem), {});
  if (IsMeasuringDimension()) {
    std::int16_t value = 0;
    std::memcpy(&value, tb::Deref(element) + kDimensionValueOffset, sizeof value);
    WriteLine(stream, *this, Label(kElementLabels, kDimensionItem), {Decimal(value)});
  }
}

void TTool::WriteTextPart(std::int16_t stream, tb::Handle /*element*/, std::int32_t count) {
  WriteLine(stream, *this, Label(kElementLabels, IsGroup() ? kGroupCountItem : kPointCountItem),
            {Decimal(count)});
}

// Whether points after an element's first are written relative to the one
// before: the document's text setting (off without a document).
bool TTool::TextPointsRelative() const {
  const TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  return document && document->textFormat.secondUnitNames != 0;
}

void TTool::WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                              std::int16_t last, std::int16_t /*flags*/) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  // The point lines need no closing line: the reader ends an element at the
  // next element, style or command line, and its label 28 is the relative
  // 3D vertex.
  const bool relative = TextPointsRelative();
  if (IsSolid3D()) {
    // Solid kinds store 26-byte points (first, second, third, mark).
    const std::int32_t stored =
        (tb::GetHandleSize(element) - kElementRecordSize) / std::int32_t(sizeof(Point3DRecord));
    const std::int32_t n = std::min<std::int32_t>({e->pointCount, stored, last});
    const std::int32_t start = std::max<std::int32_t>(first, 1);
    Coord3 previous{};
    for (std::int32_t i = start; i <= n; ++i) {
      Point3DRecord p;
      std::memcpy(&p, tb::Deref(element) + kElementRecordSize + (i - 1) * sizeof p, sizeof p);
      const Coord3 point{{p.first, p.second, p.third}};
      const bool fromPrevious = relative && i > start;
      std::vector<std::string> values{Decimal(i)};
      if (layout) {
        tb::Str255 texts[3];
        layout->FormatCoordinateTexts3D(fromPrevious ? &previous : nullptr, point, texts);
        for (const tb::Str255& t : texts) values.push_back(t.Str());
      } else {
        for (int c = 0; c < 3; ++c)
          values.push_back(PlainNumber(point[c] - (fromPrevious ? previous[c] : 0.0)));
      }
      WriteLine(stream, *this,
                Label(kElementLabels, fromPrevious ? kRelativePoint3DItem : kPoint3DItem), values);
      previous = point;
    }
  } else {
    const std::int16_t n = std::min(VertexCount(element), last);
    const bool polar = layout && layout->coordinateMode == 1;
    RealPair previous;
    // Kinds with other point sets answer their own points here.
    const std::int16_t start = std::max<std::int16_t>(first, 1);
    // Each point's line is built in one buffer, which keeps its room from
    // line to line: the label, the point's number and its two coordinate
    // texts, written in place.
    static std::string line;
    for (std::int16_t i = start; i <= n; ++i) {
      double p[2] = {0, 0};
      ForwardGetVertex2(element, i, p);
      const RealPair point{p[0], p[1]};
      // The first point of an element is never relative.
      const bool fromPrevious = relative && i > start;
      std::int16_t item = polar ? kPolarPointItem : kPointItem;
      if (fromPrevious) item = polar ? kRelativePolarPointItem : kRelativePointItem;
      line = Label(kElementLabels, item);
      line += '\t';
      char number[8];
      line.append(number, std::to_chars(number, number + sizeof number, i).ptr);
      line += '\t';
      if (layout) {
        layout->AppendCoordinateTexts2D(fromPrevious ? &previous : nullptr,
                                        fromPrevious ? &previous : nullptr, point, line);
      } else {
        line += PlainNumber(p[1] - (fromPrevious ? previous.second : 0.0));
        line += '\t';
        line += PlainNumber(p[0] - (fromPrevious ? previous.first : 0.0));
      }
      line += '\r';
      StreamWriteTextLine(stream, Level(*this), line);
      previous = point;
    }
  }
}

void TTool::WriteTextName(std::int16_t stream, tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  const std::size_t length = std::min<std::size_t>(e->name[0], sizeof e->name - 1);
  // An element without a name writes one space.
  const std::string name = length > 0
                               ? std::string(reinterpret_cast<const char*>(e->name + 1), length)
                               : std::string(1, ' ');
  WriteLine(stream, *this, Label(kElementLabels, kNameItem), {name});
}

void TTool::WriteTextDetails(std::int16_t stream, tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !toolHandler) return;
  TextExportState& s = toolHandler->textExport;
  using S = TextExportState;
  // Whether the line of the code is written: wanted and changed.
  const auto due = [&](std::int16_t code, bool same) {
    if (!s.wanted[code]) return false;
    if (s.written[code] && same) return false;
    s.written[code] = true;
    return true;
  };
  // Each line is labelled with the item the tool handler gives its code.
  const auto style = [&](std::int16_t code, std::initializer_list<std::string_view> values) {
    WriteLine(stream, *this, Label(kAttributeLabels, TToolHandler::AttributeCode(code)), values);
  };
  const ElementRecord a = *e;
  // An element on no layer (a symbol definition's member) writes no layer
  // line: it takes whatever layer is current.
  if (a.layer >= 0 && a.layer <= 255 && due(S::kLayer, s.layer == a.layer)) {
    s.layer = a.layer;
    style(S::kLayer, {Decimal(a.layer)});
  }
  if (due(S::kPenColour, SameColour(s.penColour, a.penColour))) {
    s.penColour = a.penColour;
    style(S::kPenColour,
          {Percent(a.penColour.red), Percent(a.penColour.green), Percent(a.penColour.blue)});
  }
  if (!Is3D(element) &&
      due(S::kPen, s.pen.lineWeight == a.pen.lineWeight && s.pen.lineType == a.pen.lineType &&
                       s.pen.lineAlignment == a.pen.lineAlignment)) {
    s.pen.lineWeight = a.pen.lineWeight;
    s.pen.lineType = a.pen.lineType;
    s.pen.lineAlignment = a.pen.lineAlignment;
    style(S::kPen,
          {Decimal(a.pen.lineWeight), Decimal(a.pen.lineType), Decimal(a.pen.lineAlignment)});
  }
  if (!IsMeasuringDimension() &&
      due(S::kHeads, s.pen.startHead == a.pen.startHead && s.pen.endHead == a.pen.endHead)) {
    s.pen.startHead = a.pen.startHead;
    s.pen.endHead = a.pen.endHead;
    style(S::kHeads, {Decimal(a.pen.startHead), Decimal(a.pen.endHead)});
  }
  if (due(S::kFillColour, SameColour(s.fillColour, a.fillColour))) {
    s.fillColour = a.fillColour;
    style(S::kFillColour,
          {Percent(a.fillColour.red), Percent(a.fillColour.green), Percent(a.fillColour.blue)});
  }
  // The fill pattern is the header field after the pen record (the reader's
  // colour mode).
  if (due(S::kFillPattern, s.fillPattern == a.fillPattern)) {
    s.fillPattern = a.fillPattern;
    style(S::kFillPattern, {Decimal(a.fillPattern)});
  }
}

// Attribute code -> item of the attribute labels: layer 1, pen colour 2,
// fill pattern 3, pen 4, heads 5, fill colour 6. The text reader takes the
// items with these meanings.
std::int16_t TToolHandler::AttributeCode(std::int16_t attribute) {
  switch (attribute) {
    case TextExportState::kPenColour:
      return 2;
    case TextExportState::kPen:
      return 4;
    case TextExportState::kHeads:
      return 5;
    case TextExportState::kFillColour:
      return 6;
    case TextExportState::kFillPattern:
      return 3;
    case TextExportState::kLayer:
      return 1;
    default:
      return 0;
  }
}

bool TTool::ReportColumnApplies(tb::Handle element, std::int16_t column, const ReportQuery* query) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  const bool shape = !IsPlainGroup() && !IsLibraryInstance() && !IsEdition() && !IsSubscriber();
  const bool in3D = Is3D(element);
  switch (column) {
    case 1:
    case 10:
    case 11:
      return true;
    case 2:
      return shape;
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
      return shape && !in3D && !IsText();
    case 7:
      return shape && !in3D;
    case 8:
    case 16:
      return in3D;
    case 9:
      return e->name[0] != 0;
    case 12: {
      // The working field is trusted only when it names an element of the
      // store (the link pass of this run put it there).
      const tb::Handle linked = StoredElementWithId(*this, static_cast<std::uint32_t>(e->scratch));
      const ElementRecord* l = ElementHeader(linked);
      return l && l->attributeFlag != 0;
    }
    case 13:
      return e->extraData && ClassStringSet(tb::Handle(e->extraData), 0);
    case 15:
      return shape && !IsText();
    case 17: {
      if (!query || !e->extraData || query->field < 1) return false;
      const tb::Handle block(e->extraData);
      if (!ClassStringSet(block, 0) ||
          tb::GetHandleSize(block) < kClassStringSize * (query->field + 1))
        return false;
      const auto* name = reinterpret_cast<const std::uint8_t*>(tb::Deref(block));
      const std::size_t length = std::min<std::size_t>(name[0], kClassStringSize - 1);
      if (query->className.View() !=
          std::string_view(reinterpret_cast<const char*>(name + 1), length))
        return false;
      return ClassStringSet(block, kClassStringSize * query->field);
    }
    default:
      return false;
  }
}

// ---- Report texts ----------------------------------------------------------------

namespace {

AttributeEntryNamer gAttributeEntryNamer = nullptr;

// "RGB:" and the three components as whole percentages of 65535, three
// digits each.
std::string ColourReport(const tb::RGBColor& c) {
  char text[32];
  auto percent = [](std::uint16_t v) { return static_cast<int>(std::lround(v * 100.0 / 65535.0)); };
  std::snprintf(text, sizeof text, "RGB:%03d,%03d,%03d", percent(c.red), percent(c.green),
                percent(c.blue));
  return text;
}

// The 32-byte text of the class block at `offset` (length byte first).
std::string ClassString(tb::Handle block, std::int32_t offset) {
  if (!ClassStringSet(block, offset)) return {};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(tb::Deref(block)) + offset;
  const std::size_t length = std::min<std::size_t>(bytes[0], kClassStringSize - 1);
  return std::string(reinterpret_cast<const char*>(bytes + 1), length);
}

std::string NameOfElement(const ElementRecord& e) {
  const std::size_t length = std::min<std::size_t>(e.name[0], sizeof e.name - 1);
  return std::string(reinterpret_cast<const char*>(e.name + 1), length);
}

}  // namespace

AttributeEntryNamer SetAttributeEntryNamer(AttributeEntryNamer namer) {
  const AttributeEntryNamer previous = gAttributeEntryNamer;
  gAttributeEntryNamer = namer;
  return previous;
}

void AttributeEntryName(TMainDocument* document, AttributeSlot slot, std::int16_t index,
                        tb::Str255& name) {
  name.Assign("");
  if (document && gAttributeEntryNamer) gAttributeEntryNamer(*document, slot, index, name);
}

void TTool::GetReportText(tb::Handle element, std::int16_t column, const ReportQuery* query,
                          tb::Str255& text) {
  text.Assign("");
  const ElementRecord* header = ElementHeader(element);
  if (!header || !ReportColumnApplies(element, column, query)) return;
  const ElementRecord e = *header;  // the names below may move the block
  TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  auto entryName = [&](AttributeSlot slot, std::int16_t index) {
    tb::Str255 name;
    AttributeEntryName(document, slot, index, name);
    return name.Str();
  };
  std::string out;
  switch (column) {
    case 2:
      out = ColourReport(e.penColour);
      break;
    case 3:
      out = entryName(AttributeSlot::kLineWeights, e.pen.lineWeight);
      break;
    case 4:
      out = entryName(AttributeSlot::kLineTypes, e.pen.lineType);
      break;
    case 5:
      out = entryName(AttributeSlot::kLineHeads, e.pen.startHead) + ", " +
            entryName(AttributeSlot::kLineHeads, e.pen.endHead);
      break;
    case 6:
      out = ColourReport(e.fillColour);
      break;
    case 7:
      if (Is3D(element))
        out = "N";
      else if (e.fillPattern > 254)
        out = entryName(AttributeSlot::kHatches, static_cast<std::int16_t>(e.fillPattern - 255));
      else
        out = entryName(AttributeSlot::kFillPatterns, e.fillPattern);
      break;
    case 8:
      // The material belongs to the 3D kinds, which answer this column.
      if (!Is3D(element)) out = "N";
      break;
    case 9:
      out = NameOfElement(e);
      break;
    case 10: {
      TLayerG* list = nullptr;
      if (layerHandler) list = Is3D(element) ? layerHandler->list3D : layerHandler->list2D;
      if (list && e.layer >= 0 && e.layer <= 255) {
        tb::Str31 name;
        list->LayerGetNameAndFlags(e.layer, name, nullptr, nullptr);
        out = name.Str();
      }
      break;
    }
    case 11: {
      tb::Str32 name;
      GetToolName(name);
      out = name.Str();
      break;
    }
    case 12:
      if (const ElementRecord* linked =
              ElementHeader(StoredElementWithId(*this, static_cast<std::uint32_t>(e.scratch))))
        out = NameOfElement(*linked);
      break;
    case 13:
      out = ClassString(tb::Handle(e.extraData), 0);
      break;
    case 14:
    case 15:
    case 16: {
      double measures[3] = {0, 0, 0};
      MeasureElement(element, true, measures[0], true, measures[1], measures[2]);
      const std::int16_t power = static_cast<std::int16_t>(column - 13);
      const double value = measures[power - 1];
      if (document && layout) {
        tb::Str255 formatted;
        layout->FormatAreaOrVolume(value, power, formatted);
        out = formatted.Str();
      } else {
        char plain[64];
        std::snprintf(plain, sizeof plain, "%.4f", value);
        out = plain;
      }
      break;
    }
    case 17:
      if (query) out = ClassString(tb::Handle(e.extraData), kClassStringSize * query->field);
      break;
    default:
      break;
  }
  text.Assign(out.substr(0, 255));
}

// ---- Field writers ---------------------------------------------------------------

namespace {

constexpr std::int16_t kDimensionTextPlaceItem = 20;
constexpr std::int16_t kDimensionTextStyleItem = 21;
constexpr std::int16_t kTextStyleItem = 23;
constexpr std::int16_t kDimensionLengthsItem = 34;

// Fixed-point with exactly `decimals` decimals, a point as the separator and
// at most 16 significant characters.
std::string Fixed(double value, int decimals) {
  // A value that rounds to zero is written without a sign.
  if (std::round(value * std::pow(10.0, decimals)) == 0) value = 0;
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  if (out.size() > 16) {
    const std::size_t point = out.find('.');
    if (point != std::string::npos) out.resize(std::max<std::size_t>(point, 16));
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  return out;
}

}  // namespace

std::int32_t RealToInteger(double value) {
  if (!(value == value)) return 0;
  const double r = std::round(value);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

void FormatLengthField(std::int16_t file, TTool& tool, std::int16_t a, float size, std::int16_t c,
                       std::int16_t d) {
  const bool dimension = tool.IsLinearDimension();
  std::int32_t s = 0;
  if (dimension)
    s = RealToInteger(tool.layout ? tool.layout->LayOutScreenLengthAtUnitZoom(size) : size);
  else
    s = RealToInteger(std::trunc(static_cast<double>(size)));
  WriteLine(file, tool, Label(kElementLabels, dimension ? kDimensionTextStyleItem : kTextStyleItem),
            {Decimal(a), Decimal(s), Decimal(c), Decimal(d)});
}

void WritePointField(std::int16_t file, TTool& tool, std::int16_t number, bool present,
                     const double& x, const double& y) {
  WriteLine(file, tool, Label(kElementLabels, kDimensionTextPlaceItem),
            {Decimal(number), present ? Fixed(x, 3) : "0.000", present ? Fixed(y, 3) : "0.000"});
}

void WriteFiveValueField(std::int16_t file, TTool& tool, const double* const values[5]) {
  double factor = 0.001;
  std::int16_t decimals = 1;
  if (tool.layout) {
    tb::Str255 unit;
    factor = tool.layout->SmallUnitForLayOut(unit, decimals);
  }
  std::vector<std::string> out;
  for (int i = 0; i < 5; ++i) out.push_back(Fixed(values[i] ? *values[i] / factor : 0.0, decimals));
  WriteLine(file, tool, Label(kElementLabels, kDimensionLengthsItem), out);
}
