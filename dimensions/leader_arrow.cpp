/*
 * Builds, checks, draws and edits a straight two-point segment that carries its own pen and heads.
 * The constructor and InitDefaults fill the tool's settings, BuildResult turns two clicks into a
 * record through InitElementStyle, and DrawElement works from that record alone, so later settings
 * reach an existing element only through ApplySettingsEdit. The radius and diameter tools derive
 * from this class and reuse its defaults and style step.
 */
#include "dimensions/leader_arrow.h"

#include <cstring>

#include "context/drawing_context.h"
#include "core/byte_flips.h"
#include "document/object_draw_colours.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/ports.h"

ORB_FW_DEFINE_CLASS(TArrowTool, TDimmTool)

TArrowTool::TArrowTool() {
  // The imperial built-in style, with an arrow at the first point.
  DimensionStyle s;
  // The style is a local source of values: the fields below are copied one by one, and the heads
  // are then set by hand.
  InitDimensionStyle(s);
  settings.textFont = s.textFont;
  settings.textSize = s.textSize;
  settings.justification = s.justification;
  settings.sizes[0] = s.sizes[0];
  settings.decimalPlaces = s.decimalPlaces;
  settings.fractionPrecision = s.fractionPrecision;
  settings.plusTolerance = s.plusTolerance;
  settings.minusTolerance = s.minusTolerance;
  settings.dialogUnit = s.dialogUnit;
  settings.startHead = 1;
  settings.endHead = 0;
}

void TArrowTool::InitDefaults() {
  TDimmTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 3;
  handleStyle = 3;
  settings.firstMarker = 1;
}

// The base runs first, so the zero fill and the two heads set here replace whatever it chose.
void TArrowTool::InitElementStyle(tb::Handle element) {
  TDimmTool::InitElementStyle(element);
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  e->fillPattern = 0;
  e->pen.startHead = settings.startHead;
  e->pen.endHead = settings.endHead;
}

bool TArrowTool::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  if (e && tb::GetHandleSize(element) == ElementHandleSize(2) && e->pointCount == 2) return true;
  DebugMessageHook("Validation Failed: " + name.Str());
  return false;
}

// The count goes through StoredPointCount because a foreign record may not hold it in native byte
// order; IsValidElement compares it directly.
bool TArrowTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || tb::GetHandleSize(element) != ElementHandleSize(2)) return false;
  const std::int16_t count = StoredPointCount(e->pointCount, foreign);
  return count == 2;
}

// Needs two clicks, otherwise no handle is returned. `made` owns the block until release() hands
// it to the caller.
tb::Handle TArrowTool::BuildResult() {
  const ToolPoint* p = Points();
  if (!p || clickedCount < 2) return tb::kNoHandle;
  tb::OwnedHandle made(tb::NewHandleClear(ElementHandleSize(2)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(made.get());
  ElementHeader(made.get())->pointCount = 2;
  // Vertices count from 1 and tool points from 0, hence p[i - 1].
  for (std::int32_t i = 1; i <= 2; ++i) {
    Point2DRecord* v = ElementVertex(made.get(), i);
    v->first = p[i - 1].v;
    v->second = p[i - 1].h;
    // Both handles show.
    v->flag = 0;
  }
  return made.release();
}

void TArrowTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || e->pointCount < 2 || !drawingContext || !layout) return;
  const Point2DRecord a = *ElementVertex(element, 1), b = *ElementVertex(element, 2);
  // Pairs hold V first and H second, while the drawing call below takes H before V, hence the
  // swapped members there.
  const RealPair sa = layout->LayOutWorldToScreenPointF({a.first, a.second});
  const RealPair sb = layout->LayOutWorldToScreenPointF({b.first, b.second});
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  tb::RGBForeColor(&penColour);
  drawingContext->ApplyPenRecord(ElementHeader(element)->pen);
  drawingContext->DrawSegmentWithHeads(sa.second, sa.first, sb.second, sb.first);
}

bool TArrowTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                BeforeChangeProc before, void* userData) {
  if (element && *element && (record.code == 17 || record.code == 35))
    return ApplySettingsEdit(element, record, before, userData);
  return TDimmTool::ApplyTransform(element, record, before, userData);
}

// Code 17 copies the tool's heads into the element; code 35 changes no field and just has the
// bounds computed again. `before` must run ahead of the first change. Both codes answer false.
bool TArrowTool::ApplySettingsEdit(tb::Handle* element, TransformRecord& record,
                                   BeforeChangeProc before, void* userData) {
  if (before) before(*element, userData);
  transientFlag = 0;
  if (record.code == 17) {
    ElementHeader(*element)->pen.startHead = settings.startHead;
    ElementHeader(*element)->pen.endHead = settings.endHead;
  }
  ComputeElementBounds(*element);
  return false;
}
