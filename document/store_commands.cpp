// Layer, order and list commands of an element store: the store passes them
// to its current list (or to both lists for orders of drawing) and redraws
// the area they changed.
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/output_scale.h"
#include "core/print_page_source.h"
#include "core/stream_stack.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/floating_windows.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/planes_axes_records.h"
#include "document/undo_file.h"

namespace {

// Matches the callback shape ObjectListForEach takes; the second argument is unused. An element
// whose kind has no tool is passed over, here and in the two callbacks below.
void ComputeBounds(tb::Handle* element, void*) {
  if (TTool* tool = ToolOfElement(*element)) tool->ComputeElementBounds(*element);
}

void ReleaseData(tb::Handle* element, void*) {
  if (TTool* tool = ToolOfElement(*element)) tool->ReleaseElementData(*element);
}

void ProjectBounds(tb::Handle* element, void*) {
  if (TTool* tool = ToolOfElement(*element)) tool->ProjectBoundsTo2D(*element);
}

}  // namespace

bool TLayerHandler::SetCurrentLayer(std::int16_t layer) {
  TLayerG* list = CurrentList();
  if (!list) return false;
  // Both answers are taken before the switch, because the redraw test below needs the layer's
  // state as it was until now.
  const bool wasVisible = list->LayerIsVisible(layer);
  const bool wasLocked = list->LayerIsLocked(layer);
  // A layer the list refuses ends here, before anything is added to an area or redrawn.
  if (!list->SetCurrentLayer(layer)) return false;
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  const bool greyLocked = document && document->displayState.greyLockedLayers;
  // The whole layer needs redrawing only if it was hidden, or if it was locked and the document
  // greys locked layers.
  if (!wasVisible || (wasLocked && greyLocked)) list->LayerAddToUpdateArea(layer, &area);
  // Mode 3 shows the current layer alone, so it is applied again for the layer just chosen.
  if (list->showMode == 3) list->ShowCurrentLayerOnly(&area);
  InvalidateArea(area);
  return true;
}

void TLayerHandler::ApplyLayerConfiguration(std::int16_t index) {
  TLayerG* list = CurrentList();
  if (!list) return;
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  list->ApplyLayerConfiguration(index, &area);
  InvalidateArea(area);
}

void TLayerHandler::MoveSelectionToLayer(std::int16_t layer, bool move, bool recordUndo) {
  TLayerG* list = CurrentList();
  if (!list) return;
  // The list refuses a layer that cannot take elements (with its alert);
  // a refused move or copy changes nothing, so the document is not told.
  const bool refused = layer < 0 || layer > 255 || list->LayerIsLocked(layer);
  if (recordUndo && undo && !refused) {
    // The destructor closes the batch on every way out of this block, an exception included, and
    // so before the list changes anything.
    struct Batch {
      TUnDo* undo;
      ~Batch() { undo->EndBatch(); }
    } batch{undo};
    undo->BeginBatch(kStreamWrite);
    struct Context {
      TUnDo* undo;
      bool in3D;
    } context{undo, list == list3D};
    // Each selected element is recorded before MoveSelectedToLayer runs, so undo holds its earlier
    // state; in3D tells undo which list it belongs to.
    list->ForEachSelectedObject(
        [](tb::Handle* h, void* data) {
          auto* c = static_cast<Context*>(data);
          c->undo->RecordElement(*h, c->in3D);
        },
        &context);
  }
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  // Called for a refused layer as well, since it is the list that raises the alert.
  list->MoveSelectedToLayer(layer, move, &area);
  if (document && !refused) document->SetChangeCount(document->GetChangeCount() + 1);
  InvalidateArea(area);
}

void TLayerHandler::SetLayerDisplayMode(std::int32_t mode) {
  TLayerG* list = CurrentList();
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  // With no list, or a mode outside 1 to 3, nothing is added to the area before it is invalidated.
  if (list) {
    if (mode == 1) list->ShowAllLayers(&area);
    if (mode == 2) list->ShowSelectionOnly(&area);
    if (mode == 3) list->ShowCurrentLayerOnly(&area);
  }
  InvalidateArea(area);
}

std::int16_t TLayerHandler::LayerAtOrderPosition(std::int16_t position) const {
  const TLayerG* list = CurrentList();
  // No list gives -1 here, while OrderPositionOfLayer gives 0.
  return list ? std::int16_t(list->LayerOrderAt(position)) : -1;
}

std::int16_t TLayerHandler::OrderPositionOfLayer(std::int16_t layer) const {
  const TLayerG* list = CurrentList();
  return list ? std::int16_t(list->LayerOrderPositionOf(layer)) : 0;
}

// Copies the current configuration's name to out and returns what a search of the configurations
// by that name finds. When it returns early with 0, out is left untouched.
std::int16_t TLayerHandler::CurrentConfigurationName(tb::Str31& out) const {
  const TLayerG* list = CurrentList();
  if (!list || !list->CurrentConfig() || !list->Configs()) return 0;
  out = list->CurrentConfig()->name;
  return std::int16_t(list->Configs()->FindByName(tb::Str255(out.View())));
}

void TLayerHandler::SendSelectionBack(bool allTheWay) {
  const bool layerOrder = document && document->displayState.layerOrder;
  if (list2D) list2D->ObjectListSendBackward(layerOrder, allTheWay);
  if (list3D) list3D->ObjectListSendBackward(layerOrder, allTheWay);
}

void TLayerHandler::BringSelectionForward(bool allTheWay) {
  const bool layerOrder = document && document->displayState.layerOrder;
  if (list2D) list2D->ObjectListBringForward(layerOrder, allTheWay);
  if (list3D) list3D->ObjectListBringForward(layerOrder, allTheWay);
}

bool TLayerHandler::ValidateLists(std::int16_t which) {
  // A missing list counts as not valid, so case 3 needs both lists present.
  auto validate = [](TLayerG* list) { return list ? list->ObjectListValidate() : false; };
  switch (which) {
    case 1:
      return validate(list2D);
    case 2:
      return validate(list3D);
    case 3: {
      // Both results are taken before they are combined: a failure in the 2D list must not keep
      // the 3D list from being validated.
      const bool ok2D = validate(list2D);
      const bool ok3D = validate(list3D);
      return ok2D && ok3D;
    }
    default:
      return false;
  }
}

void TLayerHandler::RecomputeAllBounds(bool lists2D, bool list3DToo, std::uint8_t boundsMode) {
  // boundsMode is shared state on the tool handler, set only for the two walks. Afterwards it
  // becomes 0, not its former value: a handler at mode 2 that comes through RecomputeAll is walked
  // with 2 and left at 0.
  if (toolHandler) toolHandler->boundsMode = boundsMode;
  if (list3DToo && list3D) list3D->ObjectListForEach(ComputeBounds, nullptr);
  if (lists2D && list2D) list2D->ObjectListForEach(ComputeBounds, nullptr);
  if (toolHandler) toolHandler->boundsMode = 0;
}

void TLayerHandler::RecomputeAll(bool leaveVertexMode) {
  // Cleared before the walks, so that the bounds are computed with vertex mode already off.
  if (leaveVertexMode && toolHandler) toolHandler->vertexMode = 0;
  RecomputeAllBounds(true, true, toolHandler ? toolHandler->boundsMode : 0);
  if (document) RedrawDrawingWindows(*document);
  if (RefreshPropertiesProc refresh = GetRefreshPropertiesProc()) refresh(true);
}

// Has the tool of each 3D element release that element's data; the 2D list is not touched.
void TLayerHandler::Notify3DElements() {
  if (list3D) list3D->ObjectListForEach(ReleaseData, nullptr);
}

void TLayerHandler::TogglePageBreaks() {
  pageBreaksShown = !pageBreaksShown;
  // The flag flips even when there is no view to redraw.
  if (layout && layout->view) layout->view->InvalidateVisible();
}

// Empties the lists but keeps the list objects and their pointers, unlike DisposeLists.
void TLayerHandler::DisposeAllElements(bool with3D) {
  if (with3D && list3D) list3D->ObjectListDisposeAll();
  if (list2D) list2D->ObjectListDisposeAll();
}

void TLayerHandler::DisposeLists(bool with3D) {
  // The undo record may name these lists: it lets them go first.
  if (undo) {
    if (with3D) undo->ForgetList(list3D);
    undo->ForgetList(list2D);
  }
  if (with3D && list3D) {
    list3D->Free();
  }
  // Cleared in either case: without with3D the shared 3D list is only let go here, not freed, and
  // remains for whoever else holds it.
  list3D = nullptr;
  if (list2D) list2D->Free();
  list2D = nullptr;
  // These point into an entry of planes, so they are dropped before planes is freed.
  firstPlane = secondPlane = nullptr;
  if (planes) planes->Free();
  planes = nullptr;
  if (axes) axes->Free();
  // Write, ReadPlanesSection and ReadAxesSection use planes and axes without a null test, so new
  // ones must be in place before they are called.
  axes = nullptr;
}

void TLayerHandler::Project3DList() {
  if (list3D) list3D->ObjectListForEach(ProjectBounds, nullptr);
}

void TLayerHandler::ResetFeedback() {
  // The frame and the arrow shown go from the screen before they are
  // forgotten: drawn in exclusive-or, nothing else would take them away.
  ClearFeedback3D();
  ClearFeedback2D();
  feedbackBox = RealBox3D{};
  feedbackSegment[0][0] = feedbackSegment[0][1] = 0;
  feedbackSegment[1][0] = feedbackSegment[1][1] = 0;
  feedbackView2D = nullptr;
  feedbackView3D = nullptr;
}

void TLayerHandler::ComputePageArea() { ComputePageArea(layout ? layout->view : nullptr); }

void TLayerHandler::ComputePageArea(TLayOutView* view) {
  // Stored before the checks, so a null view also clears printHandler; pageRect keeps its last
  // value on the early returns.
  printHandler = view ? view->PagePrintHandler() : nullptr;
  if (!printHandler || !layout) return;
  const tb::Point resolution = printHandler->PageResolution();
  // Both values are divisors below.
  if (resolution.v == 0 || resolution.h == 0) return;
  // World metres per inch of paper: the reference value, inches to metres,
  // the drawing scale and the output percentage when it is on.
  constexpr double kReferenceValue = 1.0;
  const double factor = kReferenceValue * 0.02540005 * LayOutOutputScale(*layout);
  const tb::Point printable = printHandler->PrintableArea();
  // Page size in inches, after two units are taken off the printable length. With 2402 printable
  // at 300 per inch this is 8; at an output scale of 100 the factor is 2.540005, so a page covers
  // about 20.32 m and two pages down about 40.64 m.
  const double pageV = (printable.v - 2.0) / resolution.v;
  const double pageH = (printable.h - 2.0) / resolution.h;
  const double extentV = factor * pageV * layout->pagesDown;
  const double extentH = factor * pageH * layout->pagesAcross;
  Coord3 centre;
  Coord3 pagePoint;
  if (toolHandler) {
    for (int i = 0; i < 3; ++i) pagePoint[i] = toolHandler->pagePoint[i];
  }
  Point3DToPlane(pagePoint, centre, ViewIndex());
  // Index 0 pairs with V and index 1 with H; the block of pages extends half its size to each side
  // of the centre.
  const RealRect area{centre[0] - extentV / 2, centre[1] - extentH / 2, centre[0] + extentV / 2,
                      centre[1] + extentH / 2};
  // The windows take a page area that moved at the next refresh; the same
  // area again (the views ask for it while they draw) changes nothing.
  if (area == pageRect) return;
  pageRect = area;
  ++DocumentRefreshMarks().pageAreas;
}
