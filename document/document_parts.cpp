#include "document/document_parts.h"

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

void DrawSpaceElements(TLayerHandler* handler, tb::Handle element, bool draw,
                       bool /*selectedMarks*/, bool in3DList) {
  if (draw) gDrawn.push_back({handler, element, in3DList});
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
