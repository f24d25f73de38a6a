#include "document/document_parts.h"

ORB_FW_DEFINE_CLASS(TUnDo, TObject)
ORB_FW_DEFINE_CLASS(TShow3D, TObject)

namespace {

std::vector<DrawnSpaceElement> gDrawn;
RefreshMarks gMarks;

}  // namespace

void TUnDo::Begin() {
  hasRecords = false;
  UpdateAreaInit(area);
  ++beginCount;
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
