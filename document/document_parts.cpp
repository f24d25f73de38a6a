#include "document/document_parts.h"

#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"

namespace {

const Show3DBinding* gShow3DBinding = nullptr;
RefreshMarks gMarks;
// What the readers of the counted marks saw last.
RefreshMarks gSeenMarks;

}  // namespace

const Show3DBinding* SetShow3DBinding(const Show3DBinding* binding) {
  const Show3DBinding* previous = gShow3DBinding;
  gShow3DBinding = binding;
  return previous;
}

const Show3DBinding* GetShow3DBinding() { return gShow3DBinding; }

void DrawSpaceElements(TLayerHandler* handler, tb::Handle element, bool draw, bool selectedMarks,
                       bool in3DList) {
  if (!draw && !selectedMarks) return;
  const ElementRecord* e = ElementHeader(element);
  if (!handler || !handler->document || !e) return;
  // Each view that shows 2D brings the element's area up to date, body and
  // marks together, so that what lies above it stays above; a 3D element is
  // drawn at once into every view's 3D pane.
  const RealRect area = ElementBounds(*e);
  for (DocumentDrawingView* view : handler->document->documentViews) {
    if (!view) continue;
    if (view->Shows2D()) view->Redraw2D(*handler, area);
    if (draw && in3DList) view->Draw3DElement(*handler, element);
  }
}

RefreshMarks& DocumentRefreshMarks() { return gMarks; }

void MarkSweepSectionsDirty() { gMarks.sweepSections = true; }

bool TakeRefreshMark(std::int32_t RefreshMarks::*mark) {
  if (gMarks.*mark == gSeenMarks.*mark) return false;
  gSeenMarks.*mark = gMarks.*mark;
  return true;
}

void ResetDocumentRefreshMarks() {
  gMarks = RefreshMarks{};
  gSeenMarks = RefreshMarks{};
}
