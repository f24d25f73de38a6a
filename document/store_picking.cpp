// Hit testing and rectangle selection over the two lists of an element
// store. Every walk is one pass; an element's stored bounds are tested
// before its kind is asked. Hit testing asks the list's index by bounds for
// the elements near the point instead of walking them all.
#include <vector>

#include "core/layout.h"
#include "core/layout_links.h"
#include "core/real_rects.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/pick_record.h"

namespace {

inline RealRect BoundsOf(const ElementRecord& e) {
  return RealRect{e.minV, e.minH, e.maxV, e.maxH};
}

bool LayerOrderWalks(const TLayerHandler& store) {
  return store.document && store.document->displayState.layerOrder;
}

// Visits the editable elements of a list from the one drawn last: in layer
// order when the document asks for it. The visitor answers true to stop.
template <class Visit>
void WalkEditableBackward(TLayerG& list, bool layerOrder, Visit visit) {
  tb::Handle h;
  if (layerOrder) {
    list.ObjectListBeginByLayerBackward();
    while (list.ObjectListPrevByLayer(&h)) {
      if (visit(h)) return;
    }
    return;
  }
  list.ObjectListBeginIteration();
  while (list.ObjectListPrevEditable(&h)) {
    if (visit(h)) return;
  }
}

}  // namespace

tb::Handle TLayerHandler::HitTest(tb::Point screen, PickRecord& record, bool acceptAnyHit,
                                  bool searchOtherList, bool selectedOnly) {
  if (layout) InitPickFromMouse(record, *layout, screen);
  TLayerG* current = CurrentList();
  TLayerG* lists[2] = {current, current == list2D ? list3D : list2D};
  tb::Handle result;
  hitSlot = -1;
  hitTop = tb::kNoHandle;
  std::vector<std::int32_t> slots;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && (result || !searchOtherList)) break;
    TLayerG* list = lists[pass];
    if (!list || !list->active) continue;
    const bool is3D = list == list3D;
    // Only the elements whose bounds may meet the pick rectangle are
    // visited, in drawing order; the others fail the bounds test below.
    list->SlotsMeeting(record.pickRect, slots);
    for (const std::int32_t slot : slots) {
      const tb::Handle h = list->ElementAt(slot);
      const ElementRecord* e = ElementHeader(h);
      if (!e || e->hidden || (selectedOnly && !e->selected)) continue;
      if (!RealRectsOverlap(BoundsOf(*e), record.pickRect)) continue;
      if (!list->LayerIsVisible(e->layer)) continue;
      TTool* tool = ToolOfElement(h);
      if (!tool) continue;
      tb::Handle visited = h;
      if (!tool->PickElement(&visited, record)) continue;
      record.in3DList = is3D ? 1 : 0;
      // A later hit replaces an earlier one: the element drawn last wins.
      result =
          (acceptAnyHit || record.element == h.id) ? tb::Handle(record.element) : tb::kNoHandle;
      hitTop = result ? h : tb::kNoHandle;
      hitSlot = result ? slot : -1;
    }
  }
  return result;
}

bool TLayerHandler::PickTopmost(PickRecord& record) {
  if (layout) record.pickDistance = layout->LayOutScreenToWorldLength(kPickDistancePixels);
  TLayerG* current = CurrentList();
  TLayerG* lists[2] = {current, current == list2D ? list3D : list2D};
  const bool layerOrder = LayerOrderWalks(*this);
  tb::Handle hit;
  for (TLayerG* list : lists) {
    if (hit || !list) continue;
    const bool is3D = list == list3D;
    WalkEditableBackward(*list, layerOrder, [&](tb::Handle h) {
      record.element = 0;
      record.foundValue = 0;
      const ElementRecord* e = ElementHeader(h);
      if (!RealRectsOverlap(BoundsOf(*e), record.pickRect)) return false;
      TTool* tool = ToolOfElement(h);
      tb::Handle visited = h;
      if (!tool || !tool->PickElement(&visited, record)) return false;
      if (!record.element) record.element = h.id;
      gLastPickFrom3D = is3D ? 1 : 0;
      record.in3DList = gLastPickFrom3D;
      hit = tb::Handle(record.element);
      return true;
    });
  }
  lastPicked = hit;
  return static_cast<bool>(hit);
}

bool TLayerHandler::SelectInRect(PickRecord& record, bool invalidate) {
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  TLayerG* current = CurrentList();
  TLayerG* lists[2] = {current, current == list2D ? list3D : list2D};
  const bool layerOrder = LayerOrderWalks(*this);
  const bool vertexRule = record.pass == kHandlePass && record.mode == kPickRect;
  bool changed = false;
  for (TLayerG* list : lists) {
    if (!list) continue;
    const bool is3D = list == list3D;
    WalkEditableBackward(*list, layerOrder, [&](tb::Handle h) {
      ElementRecord* e = ElementHeader(h);
      TTool* tool = ToolOfElement(h);
      if (!tool) return false;
      // A 3D element outside the depth limits is not shown: it is not
      // selected either.
      if (is3D && !PassesDepthRule(h)) return false;
      if (vertexRule) {
        if (!RealRectsOverlap(BoundsOf(*e), record.pickRect)) return false;
        const bool wasSelected = e->selected != 0;
        // Group and member kinds prepare their vertices first.
        tool->IsGroupLike(h, true);
        tool->ComputeElementBounds(h);
        tb::Handle visited = h;
        const bool picked = tool->PickElement(&visited, record);
        if (picked) ElementHeader(h)->selected = tool->AnyVertexSelected(h) ? 1 : 0;
        // Nothing picked in it, or nothing of it left selected: a group
        // opened for its vertices is closed again, recomputed when it had
        // been selected.
        if (!picked || !ElementHeader(h)->selected) {
          if (wasSelected) {
            tool->Hook203(h, true);
          } else {
            tool->IsGroupLike(h, false);
          }
        }
        UpdateAreaAddElement(area, h);
        changed = true;
        return false;
      }
      // Bounds that miss the rectangle cannot lie inside it: the kind is
      // asked only about the rest.
      if (!RealRectsOverlap(BoundsOf(*e), record.pickRect)) return false;
      if (!tool->BoundsInsideRect(h, record.pickRect)) return false;
      const bool was = e->selected != 0;
      const bool now = gLastEventShiftDown ? !was : true;
      tool->SetSelected(h, now ? 1 : 0);
      if (now && !was) {
        // Newly selected: only its marks are drawn, at once.
        DrawSpaceElements(this, h, false, true, is3D);
      } else if (!now && was) {
        UpdateAreaAddElement(area, h);
        changed = true;
      }
      return false;
    });
  }
  if (invalidate) InvalidateArea(area);
  return changed;
}

void TLayerHandler::SelectAll() {
  for (TLayerG* list : {list2D, list3D}) {
    if (!list) continue;
    const bool is3D = list == list3D;
    WalkEditableBackward(*list, false, [&](tb::Handle h) {
      TTool* tool = ToolOfElement(h);
      if (!tool) return false;
      if (is3D && !PassesDepthRule(h)) return false;
      if (tool->SetSelected(h, 1) == 0) DrawSpaceElements(this, h, false, true, is3D);
      return false;
    });
  }
}

void GatherElementsInRect(GatherOwner& owner, GatherTarget& target, bool inLayerOrder,
                          TLayerG& list, bool countOnly) {
  const TLayerG::IterationState saved = list.SaveIteration();
  struct Restore {
    TLayerG& list;
    const TLayerG::IterationState& state;
    ~Restore() { list.RestoreIteration(state); }
  } restore{list, saved};
  const auto take = [&](tb::Handle h) {
    const ElementRecord* e = ElementHeader(h);
    TTool* tool = ToolOfElement(h);
    if (!e || !tool || tool->IsXRef()) return;
    if (e->layer < 0 || e->layer > 255 || !target.layerVisible[e->layer]) return;
    if (!RealRectsOverlap(BoundsOf(*e), target.rect)) return;
    PickRecord scratch;
    if (tool->Flag225(&scratch)) {
      ++owner.containerCount;
      return;
    }
    if (!countOnly) target.elements.push_back(h);
    ++target.count;
  };
  tb::Handle h;
  if (inLayerOrder) {
    list.ObjectListBeginLayer(false);
    while (list.ObjectListNextInLayer(&h)) take(h);
  } else {
    list.ObjectListBeginIteration();
    while (list.ObjectListNext(&h)) take(h);
  }
}
