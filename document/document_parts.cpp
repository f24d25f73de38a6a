#include "document/document_parts.h"

ORB_FW_DEFINE_CLASS(TShow3D, TObject)
ORB_FW_DEFINE_CLASS(TVQuickDraw, TObject)

namespace {

std::vector<DrawnSpaceElement> gDrawn;
RefreshMarks gMarks;

}  // namespace

void TVQuickDraw::SetAttributeHandlers(fw::TObject* fillPatterns, fw::TObject* hatches,
                                       fw::TObject* lineHeads, fw::TObject* lineTypes,
                                       fw::TObject* lineWeights) {
  tables[0] = fillPatterns;
  tables[1] = hatches;
  tables[2] = lineHeads;
  tables[3] = lineTypes;
  tables[4] = lineWeights;
}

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
