#include "document/element_placement.h"

#include "core/layout.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/update_area.h"

namespace {

// The services move whole elements: the pieces need nothing recorded.
void Nothing(tb::Handle, void*) {}

void ApplyMove(TTool& tool, tb::Handle element, const double displacement[3]) {
  TransformRecord move;
  TransformRecordInit(move);
  move.code = 1;
  move.v = displacement[0];
  move.h = displacement[1];
  move.z = displacement[2];
  tb::Handle h = element;
  tool.ApplyTransform(&h, move, Nothing, nullptr);
}

void MirrorBy(tb::Handle element, std::int16_t first, std::int16_t second) {
  if (first == 1 && second == 1) return;
  ScaleElementAxes(element, first, second);
}

}  // namespace

void MoveElements(tb::Handle element, const double displacement[3]) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  const std::uint8_t was = tool->SetSelected(element, 1);
  ApplyMove(*tool, element, displacement);
  tool->SetSelected(element, was);
}

void OffsetElementsBy(tb::Handle element, const double displacement[3]) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  tool->SetSelected(element, 1);
  ApplyMove(*tool, element, displacement);
  tool->SetSelected(element, 0);
  tool->ComputeElementBounds(element);
}

void OffsetPastedElements(tb::Handle element, const double target[2]) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  tool->ComputeElementBounds(element);
  const ElementRecord* e = ElementHeader(element);
  const std::int16_t firstSign = tool->layout ? tool->layout->firstAxisSign : 1;
  const std::int16_t secondSign = tool->layout ? tool->layout->secondAxisSign : 1;
  const double cornerV = firstSign > 0 ? e->minV : e->maxV;
  const double cornerH = secondSign >= 1 ? e->minH : e->maxH;
  const double displacement[3] = {target[0] - cornerV, target[1] - cornerH, 0};
  MoveElements(element, displacement);
  OffsetRunningBounds(displacement[0], displacement[1]);
}

void CentreElementsInView(tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  tool->ComputeElementBounds(element);
  const ElementRecord* e = ElementHeader(element);
  const double toOrigin[3] = {-(e->minV + e->maxV) / 2.0, -(e->minH + e->maxH) / 2.0, 0};
  MoveElements(element, toOrigin);
  TLayOut* layout = tool->layout;
  if (!layout || !layout->view) return;
  const tb::Rect visible = layout->view->ViewBoundsInWindow();
  const tb::Point scroll = layout->view->ScrollTranslation();
  // The centre of the visible rectangle in the view's own coordinates.
  const tb::Point centre{
      static_cast<std::int16_t>((visible.top + visible.bottom) / 2 - visible.top + scroll.v),
      static_cast<std::int16_t>((visible.left + visible.right) / 2 - visible.left + scroll.h)};
  const RealPair world = layout->LayOutScreenToWorldPoint(centre);
  const double toCentre[3] = {world.first, world.second, 0};
  MoveElements(element, toCentre);
}

void ScaleElementAxes(tb::Handle element, std::int16_t firstFactor, std::int16_t secondFactor) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  TransformRecord scale;
  TransformRecordInit(scale);
  scale.code = 3;
  scale.v = 0;
  scale.h = 0;
  // The second coordinate maps by m1, m2 and the first by m3, m4.
  scale.m1 = 0;
  scale.m2 = secondFactor;
  scale.m3 = firstFactor;
  scale.m4 = 0;
  const std::uint8_t was = tool->SetSelected(element, 1);
  tb::Handle h = element;
  tool->ApplyTransform(&h, scale, Nothing, nullptr);
  tool->SetSelected(element, was);
}

double LibraryUnitFactor(std::int16_t unitCode) {
  switch (unitCode) {
    case 2:
      return 0.01;
    case 3:
      return 0.001;
    case 6:
      return 0.0254;
    default:
      return 1.0;
  }
}

void ScaleElementsByUnits(tb::Handle element, std::int16_t unitCode) {
  const double factor = LibraryUnitFactor(unitCode);
  TTool* tool = ToolOfElement(element);
  if (!tool || factor == 1.0) return;
  TransformRecord scale;
  TransformRecordInit(scale);
  scale.code = 3;
  scale.m1 = 0;
  scale.m2 = factor;
  scale.m3 = factor;
  scale.m4 = 0;
  const std::uint8_t was = tool->SetSelected(element, 1);
  tb::Handle h = element;
  tool->ApplyTransform(&h, scale, Nothing, nullptr);
  tool->SetSelected(element, was);
}

void ReorientElement(tb::Handle element, std::int16_t code) {
  std::int16_t base[2], wanted[2];
  AxisSignsForOrientation(base, 1);
  AxisSignsForOrientation(wanted, code);
  MirrorBy(element, static_cast<std::int16_t>(base[0] * wanted[0]),
           static_cast<std::int16_t>(base[1] * wanted[1]));
}

namespace {

// The factors that mirror the standard orientation into the layout's.
void LayoutMirror(const TLayOut& layout, std::int16_t factors[2]) {
  std::int16_t base[2];
  AxisSignsForOrientation(base, 1);
  factors[0] = static_cast<std::int16_t>(base[0] * layout.firstAxisSign);
  factors[1] = static_cast<std::int16_t>(base[1] * layout.secondAxisSign);
}

}  // namespace

void ReorientElementToLayout(tb::Handle element, const TLayOut& layout) {
  std::int16_t factors[2];
  LayoutMirror(layout, factors);
  MirrorBy(element, factors[0], factors[1]);
}

bool ReorientationToLayoutMoves(const TLayOut& layout) {
  std::int16_t factors[2];
  LayoutMirror(layout, factors);
  return factors[0] != 1 || factors[1] != 1;
}
