#include "document/document_parts.h"

#include "document/draw_lists.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"

namespace {

std::vector<DrawnSpaceElement> gDrawn;
const Show3DBinding* gShow3DBinding = nullptr;
RefreshMarks gMarks;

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
  // Each drawing window that shows 2D brings the element's area up to
  // date, body and marks together, so that what lies above it stays above.
  bool shown = false;
  const ElementRecord* e = ElementHeader(element);
  if (handler && handler->document && e) {
    TMainDocument& document = *handler->document;
    const RealRect area = ElementBounds(*e);
    for (std::size_t slot = 0; slot < document.documentViews.size(); ++slot) {
      const DrawingViewStandIn* view = document.documentViews[slot];
      if (view && view->shows2D && RedrawInWindowSlot(document, slot, *handler, area)) shown = true;
      // A 3D element is drawn at once into every window's 3D view.
      if (view && draw && in3DList && Draw3DElementInWindowSlot(document, slot, *handler, element))
        shown = true;
    }
  }
  // Without drawing windows the drawing is recorded.
  if (draw && !shown) gDrawn.push_back({handler, element, in3DList});
}

void DrawElementNow(TLayerHandler* handler, tb::Handle element, bool in3DList) {
  gDrawn.push_back({handler, element, in3DList});
}

std::vector<DrawnSpaceElement>& DrawnSpaceElementsLog() { return gDrawn; }

RefreshMarks& DocumentRefreshMarks() { return gMarks; }

void ResetDocumentRefreshMarks() {
  gMarks = RefreshMarks{};
  gDrawn.clear();
}
