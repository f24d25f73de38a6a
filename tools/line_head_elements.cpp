#include "tools/line_head_elements.h"

#include <cmath>
#include <vector>

#include "context/attribute_entries.h"
#include "context/drawing_context.h"
#include "core/layout.h"
#include "document/element_index.h"
#include "tools/tool_protocol.h"

namespace {

constexpr std::int16_t kPolylineKind = 2;
constexpr std::int16_t kCircleByCentreKind = 15;

}  // namespace

void SetLineHeadElementAttributes(tb::Handle element, std::int16_t fillPattern,
                                  const tb::RGBColor& colour) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  e->pen = PenRecord{1, 1, 0, 0, 0};
  e->fillPattern = fillPattern;
  e->penColour = colour;
  e->fillColour = colour;
}

tb::Handle CreateLineHeadElements(TToolHandler& handler, std::int16_t headIndex,
                                  const double end[2], const double direction[2],
                                  const tb::RGBColor& colour) {
  if (!handler.drawingContext) return tb::kNoHandle;
  LineHeadEntry head;
  handler.drawingContext->GetLineHead(headIndex, &head);
  const double k = handler.layout ? handler.layout->drawingScale : 1.0;
  const double dv = direction[0] - end[0], dh = direction[1] - end[1];
  const double length = std::hypot(dv, dh);
  if (length == 0) return tb::kNoHandle;  // no direction along the path
  const double uv = dv / length, uh = dh / length;
  const double wv = uh, wh = -uv;  // u turned a quarter
  const double Lv = uv * (head.length * k), Lh = uh * (head.length * k);
  const double Wv = wv * (head.width * k), Wh = wh * (head.width * k);
  const ToolPoint E{end[0], end[1]};
  auto at = [&](double l, double w) {
    return ToolPoint{E.v + l * Lv + w * Wv, E.h + l * Lh + w * Wh};
  };
  std::vector<ToolPoint> points;
  std::int16_t kind = kPolylineKind;
  std::int16_t fill = 0;
  switch (static_cast<LineHeadShape>(head.kind)) {
    case LineHeadShape::kSolidArrow:
      fill = 1;
      [[fallthrough]];
    case LineHeadShape::kOutlineArrow:
      points = {E, at(2, 1), at(2, -1), E};
      break;
    case LineHeadShape::kOpenArrow:
      points = {at(2, 1), E, at(2, -1)};
      break;
    case LineHeadShape::kSolidDisc:
      fill = 1;
      [[fallthrough]];
    case LineHeadShape::kOutlineDisc:
      kind = kCircleByCentreKind;
      points = {E, at(1, 1), at(1, 1)};
      break;
    case LineHeadShape::kSolidSquare:
      fill = 1;
      [[fallthrough]];
    case LineHeadShape::kOutlineSquare:
      points = {at(1, 1), at(-1, 1), at(-1, -1), at(1, -1), at(1, 1)};
      break;
    case LineHeadShape::kSlash:
      points = {at(1, 1), at(-1, -1)};
      break;
    default:
      return tb::kNoHandle;
  }
  TTool* tool = handler.ToolOfKind(kind);
  if (!tool) return tb::kNoHandle;
  tb::Handle element =
      PerformToolWithPoints(*tool, static_cast<std::int16_t>(points.size()), points.data());
  if (element) SetLineHeadElementAttributes(element, fill, colour);
  return element;
}
