// The element writers of a vector filter export: each turns one element
// into the engine's primitives and attributes, converted and with the two
// coordinates of every point exchanged.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <tuple>
#include <vector>

#include "attributes/pen_tables.h"
#include "attributes/pixpats_handler.h"
#include "context/attribute_entries.h"
#include "core/layout.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "editing/memory_kinds.h"
#include "editing/symbol_instance.h"
#include "exchange/filters/filter_export.h"
#include "filters/cgi_calls.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/regular_polygon.h"

namespace {

// The status of a failed allocation.
constexpr std::int16_t kExportMemoryStatus = -108;

// Engine colour slots: the 16-bit component x 1/257, truncated (a whole
// division gives the same for every 16-bit value).
struct EngineColour {
  std::int32_t r, g, b;
};
EngineColour ToEngine(const tb::RGBColor& c) {
  return {std::int32_t(c.red / 257u), std::int32_t(c.green / 257u), std::int32_t(c.blue / 257u)};
}

// A world point (first, second) as the engine takes it: second first.
void PutPoint(const FilterExportContext& c, double first, double second, double* out) {
  out[0] = ExportCoordinate(c, second);
  out[1] = ExportCoordinate(c, first);
}

bool IsPostScript(std::int16_t code) { return code == 7 || code == 16; }

void WriteHeadOutline(FilterExportContext& c, const std::vector<double>& worldPoints, bool filled) {
  std::vector<double> pts(worldPoints.size());
  for (std::size_t k = 0; k + 1 < worldPoints.size(); k += 2)
    PutPoint(c, worldPoints[k], worldPoints[k + 1], &pts[k]);
  if (filled) Cgi(c, 190);
  Cgi(c, 96, std::int32_t(pts.size() / 2), pts.data());
  if (filled) Cgi(c, 191);
}

// One head of `style` at p with axis a and cross b (world vectors).
void ExportHeadShape(FilterExportContext& c, std::int16_t style, const double p[2],
                     const double a[2], const double b[2], bool filled) {
  auto at = [&](double fa, double fb) {
    return std::pair<double, double>{p[0] + fa * a[0] + fb * b[0], p[1] + fa * a[1] + fb * b[1]};
  };
  std::vector<double> w;
  auto add = [&](std::pair<double, double> q) {
    w.push_back(q.first);
    w.push_back(q.second);
  };
  switch (style) {
    case 1:
    case 2:
      add(at(1, 0.5));
      add(at(0, 0));
      add(at(1, -0.5));
      add(at(1, 0.5));
      break;
    case 7:
      add(at(1, 0.5));
      add(at(0, 0));
      add(at(1, -0.5));
      break;
    case 3:
    case 4: {
      double centre[2];
      PutPoint(c, p[0], p[1], centre);
      const double radius = ExportCoordinate(c, std::hypot(a[0] + b[0], a[1] + b[1]));
      Cgi(c, 110, static_cast<const double*>(centre), radius);
      return;
    }
    case 5:
    case 6:
      add(at(0.5, 0.5));
      add(at(0.5, -0.5));
      add(at(-0.5, -0.5));
      add(at(-0.5, 0.5));
      add(at(0.5, 0.5));
      break;
    case 8:
      add(at(0.5, 0.5));
      add(at(-0.5, -0.5));
      break;
    default:
      return;
  }
  WriteHeadOutline(c, w, filled);
}

void WriteVertices(FilterExportContext& c, const Point2DRecord* vertices, std::int32_t n,
                   int index) {
  // The export's own buffer, reused from element to element.
  std::vector<double>& pts = c.points;
  try {
    pts.resize(std::size_t(n) * 2);
  } catch (const std::bad_alloc&) {
    c.status = kExportMemoryStatus;
    return;
  }
  for (std::int32_t i = 0; i < n; ++i)
    PutPoint(c, vertices[i].first, vertices[i].second, &pts[std::size_t(i) * 2]);
  Cgi(c, index, n, static_cast<const double*>(pts.data()));
}

// The point count a point element's block really holds.
std::int32_t HeldPoints(tb::Handle element) {
  const ElementRecord* h = ElementHeader(element);
  if (!h || h->pointCount <= 0) return 0;
  const std::int64_t room =
      (std::int64_t(tb::Bytes(element).size()) - kElementRecordSize) / kElementVertexSize;
  return std::int32_t(std::min<std::int64_t>(h->pointCount, std::max<std::int64_t>(room, 0)));
}

}  // namespace

namespace {

// The fill attributes of an element's header.
void FillAttributesOf(FilterExportContext& c, const ElementRecord& h) {
  const std::int16_t fill = h.fillPattern;
  if (fill == 0) {
    SendAttribute<168>(c, 4);
    return;
  }
  const EngineColour fc = ToEngine(h.fillColour);
  if (fill == 1) {
    SendAttribute<168>(c, 1);
    SendAttribute<169>(c, fc.r, fc.g, fc.b);
    return;
  }
  if (IsPostScript(c.exportCode) || fill >= 256 || fill < 0) {
    SendAttribute<168>(c, 4);
    return;
  }
  // A pattern: only an 8 by 8 one-bit pattern goes out.
  tb::PixPatHandle pattern = c.fillPatterns ? c.fillPatterns->Pattern(fill) : tb::Handle{};
  std::int16_t height = 64, width = 64, depth = 0;
  if (c.fillPatterns && pattern) c.fillPatterns->PixPatSize(fill, &height, &width, &depth);
  if (!pattern || depth != 1 || tb::Bytes(pattern).size() < sizeof(tb::PixPat)) {
    SendAttribute<168>(c, 4);
    return;
  }
  const auto* record = reinterpret_cast<const tb::PixPat*>(tb::Deref(pattern));
  std::uint8_t rows[8];
  for (int k = 0; k < 8; ++k) rows[k] = record->pat1Data.pat[7 - k];
  ++c.patternCounter;
  Cgi(c, 168, 2);
  Cgi(c, 178, std::int32_t(c.patternCounter), 8, 8, 1, static_cast<const std::uint8_t*>(rows));
  Cgi(c, 171, std::int32_t(c.patternCounter));
  Cgi(c, 169, fc.r, fc.g, fc.b);
}

// The pen and fill calls of an element's header, each sent when it
// differs from the one in force.
void LineAndFillCalls(FilterExportContext& c, const ElementRecord& h) {
  double width = 0;
  if (c.lineWeights && h.pen.lineWeight >= 1 && h.pen.lineWeight <= c.lineWeights->CountEntries())
    width = c.lineWeights->Weight(h.pen.lineWeight);
  // A DWF holds the drawing's own millimetres: its pen widths are the
  // paper widths at the drawing's scale, as its coordinates are.
  if (c.exportCode == 19 && c.layout) width *= c.layout->drawingScale;
  SendAttribute<149>(c, ExportLineWidth(width));
  SendAttribute<174>(c, ExportLineWidth(width));
  SendAttribute<176>(c, 1);
  const EngineColour pc = ToEngine(h.penColour);
  SendAttribute<175>(c, pc.r, pc.g, pc.b);
  SendAttribute<150>(c, pc.r, pc.g, pc.b);
  FillAttributesOf(c, h);
}

// The header's fields that decide its pen and fill calls: the pen, the
// fill pattern and both colours, one run of bytes.
constexpr std::size_t kPenFieldsAt = offsetof(ElementRecord, pen);
constexpr std::size_t kPenFieldsEnd = offsetof(ElementRecord, fillColour) + sizeof(tb::RGBColor);
static_assert(kPenFieldsEnd - kPenFieldsAt ==
              std::tuple_size_v<decltype(FilterExportContext::penFields)>);

// The pen and fill attributes of an element's header.
void LineAttributesOf(FilterExportContext& c, const ElementRecord& h) {
  const auto* fields = reinterpret_cast<const std::uint8_t*>(&h) + kPenFieldsAt;
  if (c.penFieldsKept && c.penFieldsStamp == c.attributes.Stamp() &&
      std::memcmp(fields, c.penFields.data(), c.penFields.size()) == 0) {
    return;
  }
  LineAndFillCalls(c, h);
  // A pattern goes out anew for every element and leaves nothing
  // remembered: such fields are not kept.
  c.penFieldsKept = c.attributes.KnowsPenAndInterior();
  std::memcpy(c.penFields.data(), fields, c.penFields.size());
  c.penFieldsStamp = c.attributes.Stamp();
}

}  // namespace

void ExportLineAttributes(FilterExportContext& c, tb::Handle element) {
  LineAttributesOf(c, *ElementHeader(element));
}

namespace {

// A polyline record (its bytes, header first) as one polyline, a hatch's
// as a disjoint polyline, with its heads; inside a figure when filled.
void WritePolylineRecord(FilterExportContext& c, std::span<const std::uint8_t> bytes, bool hatch) {
  if (bytes.size() < std::size_t(kElementRecordSize)) return;
  const auto& h = *reinterpret_cast<const ElementRecord*>(bytes.data());
  const std::int32_t n = std::int32_t(std::min<std::int64_t>(
      h.pointCount, std::int64_t(bytes.size() - kElementRecordSize) / kElementVertexSize));
  if (n <= 0) return;
  const auto* vertices = reinterpret_cast<const Point2DRecord*>(bytes.data() + kElementRecordSize);
  LineAttributesOf(c, h);
  const bool filled = h.fillPattern != 0;
  if (filled) Cgi(c, 190);
  WriteVertices(c, vertices, n, hatch ? 97 : 96);
  if (c.status != 0) return;
  const Point2DRecord first = vertices[0];
  const Point2DRecord last = vertices[n - 1];
  const bool headed = h.pen.startHead != 0 || h.pen.endHead != 0;
  if (headed && !hatch && n >= 2 && !(first.first == last.first && first.second == last.second)) {
    const Point2DRecord second = vertices[1];
    const Point2DRecord before = vertices[n - 2];
    const double p0[2] = {first.first, first.second};
    const double p1[2] = {second.first, second.second};
    ExportLineHeads(c, h.pen.startHead, 0, p0, p1, filled);
    const double q0[2] = {before.first, before.second};
    const double q1[2] = {last.first, last.second};
    ExportLineHeads(c, 0, h.pen.endHead, q0, q1, filled);
  }
  if (filled) Cgi(c, 191);
}

}  // namespace

void ExportPolyline(FilterExportContext& c, tb::Handle element) {
  // The block is looked up once: the header and the vertices are read from
  // it (the engine calls leave the drawing's blocks where they are).
  const TTool* tool = ToolOfElement(element);
  WritePolylineRecord(c, tb::Bytes(element), tool && tool->kind == 28);
}

void ExportPolyFigures(FilterExportContext& c, tb::Handle element) {
  const std::span<const std::uint8_t> bytes = tb::Bytes(element);
  const std::int16_t figures = PolylineFigureCount(bytes);
  if (figures <= 1) {
    // A polyline's kind, never a hatch's.
    WritePolylineRecord(c, bytes, false);
    return;
  }
  const std::int32_t n = HeldPoints(element);
  ExportLineAttributes(c, element);
  std::vector<CgiPolygonSetItem> items;
  try {
    items.reserve(std::size_t(n));
  } catch (const std::bad_alloc&) {
    c.status = kExportMemoryStatus;
    return;
  }
  for (std::int16_t k = 1; k <= figures; ++k) {
    const FigureEntry f = *PolylineFigure(element, k);
    for (std::int32_t i = f.first; i <= f.last; ++i) {
      if (i < 1 || i > n || std::int32_t(items.size()) >= n) continue;
      const Point2DRecord* v = ElementVertex(element, i);
      CgiPolygonSetItem item{};
      double p[2];
      PutPoint(c, v->first, v->second, p);
      item.x = p[0];
      item.y = p[1];
      item.edgeFlag = i == f.last ? 3 : 1;
      items.push_back(item);
    }
  }
  Cgi(c, 106, std::int32_t(items.size()), static_cast<const CgiPolygonSetItem*>(items.data()));
}

void ExportRegularPolygon(FilterExportContext& c, tb::Handle element) {
  const std::size_t size = tb::Bytes(element).size();
  if (size < std::size_t(RegularPolygonRecordSize(0))) return;
  const auto* r = reinterpret_cast<const RegularPolygonElement*>(tb::Deref(element));
  const std::int32_t held = std::int32_t((size - 148) / 18);
  const std::int32_t n = std::min<std::int32_t>(r->sides, held);
  if (n <= 0) return;
  ExportLineAttributes(c, element);
  std::vector<double> pts(std::size_t(n) * 2);
  for (std::int32_t k = 0; k < n; ++k) {
    const Point2DRecord* v = &r->vertices[0] + k;
    PutPoint(c, v->first, v->second, &pts[std::size_t(k) * 2]);
  }
  Cgi(c, 105, n, static_cast<const double*>(pts.data()));
}

void ExportRectOrOval(FilterExportContext& c, tb::Handle element, bool oval) {
  ExportLineAttributes(c, element);
  const ElementRecord& h = *ElementHeader(element);
  double corners[4];
  PutPoint(c, h.minV, h.minH, &corners[0]);
  PutPoint(c, h.maxV, h.maxH, &corners[2]);
  if (!oval) {
    Cgi(c, 109, static_cast<const double*>(corners));
    return;
  }
  const double cx = (corners[0] + corners[2]) / 2, cy = (corners[1] + corners[3]) / 2;
  const double points[6] = {cx, cy, cx + (corners[2] - corners[0]) / 2,
                            cy, cx, cy + (corners[3] - corners[1]) / 2};
  Cgi(c, 116, static_cast<const double*>(points));
}

namespace {
// Duplicates the element and converts the copy into its polyline; none
// when either step gives nothing.
tb::Handle PolylineCopy(tb::Handle element, TTool** copyTool) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return {};
  tb::Handle copy = element;
  tool->DuplicateElement(&copy);
  if (!copy || copy == element) return {};
  TTool* copyOwner = ToolOfElement(copy);
  if (!copyOwner) return {};
  tb::Handle converted = copy;
  copyOwner->ConvertToPolyline(&converted);
  if (!converted) {
    if (copy) copyOwner->DisposeElement(&copy);
    return {};
  }
  *copyTool = ToolOfElement(converted);
  return converted;
}
}  // namespace

void ExportAsPolyline(FilterExportContext& c, tb::Handle element) {
  TTool* tool = nullptr;
  tb::Handle copy = PolylineCopy(element, &tool);
  if (!copy || !tool) return;
  const tb::Handle saved = c.current;
  c.current = copy;
  ExportPolyline(c, copy);
  c.current = saved;
  tool->DisposeElement(&copy);
}

void ExportDimensionElement(FilterExportContext& c, tb::Handle element) {
  TTool* tool = nullptr;
  tb::Handle copy = PolylineCopy(element, &tool);
  if (!copy || !tool) return;
  if (tool->IsContainer(copy)) ExportGroupMembers(c, copy);
  tool->DisposeElement(&copy);
}

void ExportGroupMembers(FilterExportContext& c, tb::Handle group) {
  const std::int32_t n = GroupMemberCount(group);
  for (std::int32_t i = 1; i <= n && c.status == 0; ++i) {
    const tb::Handle member = GroupMember(group, i);
    if (member) ExportElement(c, member);
  }
}

void ExportSymbolInstance(FilterExportContext& c, tb::Handle element) {
  if (tb::Bytes(element).size() < std::size_t(kSymbolElementSize)) return;
  const tb::Handle contents = TIndexedLibTool2D::InstanceCopy(element);
  if (contents) ExportGroupMembers(c, contents);
}

void ExportPublisherContents(FilterExportContext& c, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (tool && tool->IsContainer(element)) ExportGroupMembers(c, element);
}

void ExportMemoryGroup(FilterExportContext& c, tb::Handle element) {
  const std::int32_t n = GroupMemberCount(element);
  const std::int32_t r = std::clamp<std::int32_t>(MemoryResultCount(element), 0, n);
  for (std::int32_t i = n - r + 1; i <= n && c.status == 0; ++i) {
    const tb::Handle member = GroupMember(element, i);
    if (member) ExportElement(c, member);
  }
  // Nested memory groups among the sources: only members of a memory-group
  // kind have member tables of their own.
  const std::int32_t m = std::clamp<std::int32_t>(MemoryOperandCount(element), 0, n - r);
  for (std::int32_t i = 1; i <= m && c.status == 0; ++i) {
    const tb::Handle member = GroupMember(element, i);
    TTool* tool = member ? ToolOfElement(member) : nullptr;
    if (tool && (tool->kind == 48 || tool->kind == 49)) ExportMemoryGroup(c, member);
  }
}

void ExportLineHeads(FilterExportContext& c, std::int16_t startHead, std::int16_t endHead,
                     const double p0[2], const double p1[2], bool filled) {
  if (!c.lineHeads || (startHead == 0 && endHead == 0)) return;
  if (p0[0] == p1[0] && p0[1] == p1[1]) return;
  const double length = std::hypot(p1[0] - p0[0], p1[1] - p0[1]);
  const double s = c.layout ? c.layout->drawingScale : 1.0;
  const double d[2] = {(p1[0] - p0[0]) / length * s, (p1[1] - p0[1]) / length * s};
  const double e[2] = {-d[1], d[0]};
  const std::int16_t count = c.lineHeads->CountEntries();
  auto head = [&](std::int16_t index, LineHeadEntry* out) {
    if (index < 1 || index > count) return false;
    c.lineHeads->GetEntry(index, out);
    return true;
  };
  LineHeadEntry entry;
  if (startHead != 0 && head(startHead, &entry)) {
    const double a[2] = {entry.length * d[0], entry.length * d[1]};
    const double b[2] = {entry.width * e[0], entry.width * e[1]};
    ExportHeadShape(c, entry.kind, p0, a, b, filled);
  }
  if (endHead != 0 && head(endHead, &entry)) {
    const double a[2] = {-entry.length * d[0], -entry.length * d[1]};
    const double b[2] = {entry.width * e[0], entry.width * e[1]};
    ExportHeadShape(c, entry.kind, p1, a, b, filled);
  }
}
