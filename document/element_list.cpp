#include "document/element_list.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/real_rects.h"
#include "document/document_parts.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/xref_record.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TLayerG, TObject)

namespace {

constexpr std::int32_t kElementGrowth = 128;
constexpr std::int32_t kLayerBlockGrowth = 10;

// The capacity a block of `count` handles grows to: by half its count, at
// least by `step`, so that appending n elements costs O(n) copies in all.
std::int32_t GrownCapacity(std::int32_t count, std::int32_t step) {
  const std::int64_t grown = std::int64_t(count) + std::max<std::int64_t>(step, count / 2);
  return std::int32_t(std::min<std::int64_t>(grown, kMaxListElements));
}

std::uint32_t* Slots(tb::Handle block) { return tb::DerefAs<std::uint32_t>(block); }

std::int32_t SlotCapacity(tb::Handle block) { return tb::GetHandleSize(block) / 4; }

// Grows a handle block to `slots` handles; raises -108 when memory runs out.
void GrowBlock(tb::Handle block, std::int32_t slots) {
  tb::SetHandleSize(block, slots * 4);
  tb::FailMemError();
}

ElementRecord* Header(tb::Handle element) { return ElementHeader(element); }

}  // namespace

void SwapLayerRecord(LayerRecord& r) {
  r.elementCount = tb::ReverseFourBytes(r.elementCount);
  r.colour.red = tb::SwapTwoBytes(r.colour.red);
  r.colour.green = tb::SwapTwoBytes(r.colour.green);
  r.colour.blue = tb::SwapTwoBytes(r.colour.blue);
}

// ---- Life ----------------------------------------------------------------------

TLayerG::TLayerG() = default;

TLayerG::~TLayerG() {
  if (gListBeingDrawn == this) gListBeingDrawn = nullptr;
  tb::DisposeHandle(elements);
  elements = tb::kNoHandle;
  FreeLayerBlocks();
  if (configs) {
    TLayerConfigList* c = configs;
    configs = nullptr;
    currentConfig = nullptr;
    c->Free();
  }
  // The master order belongs to the first configuration; when none took it
  // (a list never initialised), it is freed here.
  if (masterOrder) masterOrder->Free();
  masterOrder = nullptr;
}

void TLayerG::Free() { fw::TObject::Free(); }

void TLayerG::FreeLayerBlocks() {
  for (LayerRecord& r : layers) {
    tb::DisposeHandle(tb::Handle(r.layerBlock));
    r.layerBlock = 0;
  }
}

TLayerG* TLayerG::Initialize(std::int32_t listKind) {
  kind = listKind;
  showMode = 1;
  elementCount = 0;
  masterOrder = new TLayerOrderList();
  tb::Str255 prefix;
  tb::GetIndString(prefix, kLayerNameListId, kLayerNameItem);
  for (std::int16_t i = 0; i < kLayerCount; ++i) {
    LayerRecord& r = layers[i];
    r.name.Assign(prefix.Str() + std::to_string(i));
    r.defined = r.visible = r.locked = 0;
    r.password.Assign("");
    r.colour = {};
    r.elementCount = 0;
    tb::Handle block = tb::NewHandleClear(kLayerBlockGrowth * 4);
    tb::FailNIL(block);
    r.layerBlock = block.id;
  }
  currentLayer = 0;
  layers[0].visible = 1;
  layers[0].defined = 1;
  LayerSetDefaultColour(0);
  masterOrder->InsertLast(0);

  configs = new TLayerConfigList();
  tb::Str255 firstName;
  tb::GetIndString(firstName, kFirstConfigNameListId, 1);
  auto* first = new TLayerConfig(firstName, this);
  first->ReplaceOrder(masterOrder);
  configs->InsertLast(first);
  currentConfig = first;
  first->SetLayerState(0, 1, 0, false);
  first->SetCurrentLayer(0);

  layerListsStale = 1;
  tb::DisposeHandle(elements);
  elements = tb::NewHandleClear(kElementGrowth * 4);
  tb::FailNIL(elements);
  active = 1;
  readOnly = 0;
  return this;
}

void TLayerG::ObjectListDisposeAll() {
  for (std::int32_t i = 0; i < elementCount; ++i) {
    tb::Handle h(Slots(elements)[i]);
    if (h) {
      if (TTool* t = ToolOfElement(h)) {
        t->DisposeElement(&h);
      } else {
        tb::DisposeHandle(h);
      }
    }
    Slots(elements)[i] = 0;
  }
  elementCount = 0;
  layerListsStale = 1;
  // No record can name slots of elements that are gone.
  ObjectListClearMark();
}

// ---- Element list --------------------------------------------------------------

tb::Handle TLayerG::ElementAt(std::int32_t slot) const {
  if (slot < 0 || slot >= elementCount || !elements) return tb::kNoHandle;
  return tb::Handle(Slots(elements)[slot]);
}

void TLayerG::ObjectListAppend(tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  NoteElementsChanged();
  if (tool->IsXRefSubscriber(element) || tool->IsContainer(element)) gXRefRefreshState = 1;
  if (tool->ElementSpace(element) != kind) return;
  if (SlotCapacity(elements) <= elementCount)
    GrowBlock(elements, GrownCapacity(elementCount, kElementGrowth));
  // While the layer blocks are up to date they stay so: the new element is
  // the front-most, so it simply ends its layer's block. An append then
  // never walks the other elements.
  const bool fresh = !layerListsStale && ValidLayer(currentLayer);
  if (fresh) {
    LayerRecord& r = layers[currentLayer];
    tb::Handle block(r.layerBlock);
    if (SlotCapacity(block) <= r.elementCount)
      GrowBlock(block, GrownCapacity(r.elementCount, kLayerBlockGrowth));
  }
  tb::Handle h = element;
  ObjectSetLayer(&h, currentLayer);
  Slots(elements)[elementCount] = element.id;
  ++elementCount;
  if (fresh) {
    LayerRecord& r = layers[currentLayer];
    Slots(tb::Handle(r.layerBlock))[r.elementCount++] = element.id;
    layerListsStale = 0;
  } else {
    layerListsStale = 1;
  }
  // The sweep sections window lists the elements: any change of a list
  // shows there at its next refresh.
  MarkSweepSectionsDirty();
}

bool TLayerG::ObjectListRemove(tb::Handle* element) {
  if (!element || !*element) return false;
  for (std::int32_t i = 0; i < elementCount; ++i) {
    if (Slots(elements)[i] != element->id) continue;
    TTool* tool = ToolOfElement(*element);
    MarkSweepSectionsDirty();
    Slots(elements)[i] = 0;
    layerListsStale = 1;
    if (tool) {
      tool->DisposeElement(element);
    } else {
      tb::DisposeHandle(*element);
    }
    *element = tb::kNoHandle;
    return true;
  }
  return false;
}

bool TLayerG::ObjectListReplaceElement(tb::Handle* oldElement, tb::Handle newElement) {
  if (!oldElement || !*oldElement) return false;
  for (std::int32_t i = 0; i < elementCount; ++i) {
    if (Slots(elements)[i] != oldElement->id) continue;
    const ElementRecord* old = Header(*oldElement);
    const std::int16_t layer = old ? old->layer : currentLayer;
    tb::Handle fresh = newElement;
    ObjectSetLayer(&fresh, layer);
    Slots(elements)[i] = newElement.id;
    layerListsStale = 1;
    MarkSweepSectionsDirty();
    if (TTool* tool = ToolOfElement(*oldElement)) {
      tool->DisposeElement(oldElement);
    } else {
      tb::DisposeHandle(*oldElement);
    }
    *oldElement = tb::kNoHandle;
    return true;
  }
  return false;
}

void TLayerG::ObjectListSetAt(std::int32_t index, tb::Handle* element) {
  if (index < 0 || index >= SlotCapacity(elements)) return;
  const tb::Handle h = element ? *element : tb::kNoHandle;
  Slots(elements)[index] = h.id;
  MarkSweepSectionsDirty();
  if (TTool* tool = ToolOfElement(h))
    if (tool->IsXRefSubscriber(h)) gXRefRefreshState = 1;
  layerListsStale = 1;
}

void TLayerG::ObjectListGetAt(std::int32_t index, tb::Handle* out) const {
  *out = (index >= 0 && index < SlotCapacity(elements)) ? tb::Handle(Slots(elements)[index])
                                                        : tb::kNoHandle;
}

bool TLayerG::ObjectListIndexOf(tb::Handle element, std::int32_t hint, std::int32_t* index) {
  if (element && hint >= 0 && hint < elementCount && Slots(elements)[hint] == element.id) {
    *index = hint;
    forwardCursor = hint + 1;
    return true;
  }
  return ObjectListIndexOf(element, index);
}

bool TLayerG::ObjectListIndexOf(tb::Handle element, std::int32_t* index) {
  *index = -1;
  for (std::int32_t i = 0; i < elementCount; ++i) {
    if (element && Slots(elements)[i] == element.id) {
      *index = i;
      forwardCursor = i + 1;
      return true;
    }
  }
  return false;
}

void TLayerG::ObjectListCompact(std::int32_t from) {
  std::uint32_t* s = Slots(elements);
  std::int32_t kept = std::clamp(from, 0, std::max(elementCount, 0));
  std::vector<std::int32_t> closed;
  for (std::int32_t i = kept; i < elementCount; ++i) {
    if (s[i] != 0) {
      s[kept++] = s[i];
    } else if (markLive_) {
      closed.push_back(i);
    }
  }
  for (std::int32_t i = kept; i < elementCount; ++i) s[i] = 0;
  if (kept != elementCount) layerListsStale = 1;
  elementCount = kept;
  if (!closed.empty()) packsSinceMark_.push_back(std::move(closed));
}

void TLayerG::ObjectListMarkCount() {
  mark = elementCount;
  markLive_ = true;
  packsSinceMark_.clear();
}

void TLayerG::ObjectListClearMark() {
  markLive_ = false;
  packsSinceMark_.clear();
}

std::int32_t TLayerG::SlotAtMark(std::int32_t slot) const {
  for (auto pack = packsSinceMark_.rbegin(); pack != packsSinceMark_.rend(); ++pack) {
    for (const std::int32_t closed : *pack) {
      if (closed > slot) break;
      ++slot;
    }
  }
  return slot;
}

void TLayerG::ObjectListRestoreMarkedSlots() {
  // The latest compaction is undone first: each one's slot numbers are
  // those of the list as it stood before it.
  for (auto pack = packsSinceMark_.rbegin(); pack != packsSinceMark_.rend(); ++pack) {
    const std::vector<std::int32_t>& closed = *pack;
    const std::int64_t wide = std::int64_t(elementCount) + std::int64_t(closed.size());
    // Slots that lie past the list (its elements were thrown away since)
    // cannot be opened again: the later ones are left as they are.
    if (closed.empty() || wide > kMaxListElements || closed.back() >= wide) break;
    const auto n = std::int32_t(wide);
    if (SlotCapacity(elements) < n) GrowBlock(elements, GrownCapacity(n, kElementGrowth));
    std::uint32_t* s = Slots(elements);
    std::int32_t read = elementCount - 1;
    std::size_t hole = closed.size();
    for (std::int32_t write = n - 1; write >= 0; --write) {
      if (hole > 0 && closed[hole - 1] == write) {
        s[write] = 0;
        --hole;
      } else {
        s[write] = s[read--];
      }
    }
    elementCount = n;
    layerListsStale = 1;
  }
  packsSinceMark_.clear();
}

bool TLayerG::ObjectListValidate() {
  ObjectListCompact();
  bool allKept = true;
  // The layer lists are rebuilt from this walk: each kept element's layer
  // is noted here (-1: the slot was emptied), so that no second walk over
  // the records is needed.
  std::vector<std::int16_t> layerOf(std::size_t(std::max(elementCount, 0)));
  std::uint32_t* slots = Slots(elements);
  for (std::int32_t i = 0; i < elementCount; ++i) {
    const tb::Handle h(slots[i]);
    ElementRecord* e = Header(h);
    TTool* tool = e ? ToolOfRecord(*e) : nullptr;
    if (!tool || !tool->IsValidElement(h) || tool->ElementSpace(h) != kind) {
      slots[i] = 0;
      layerOf[std::size_t(i)] = -1;
      allKept = false;
      continue;
    }
    if (e->layer < 0 || e->layer >= kLayerCount) e->layer = 0;
    layerOf[std::size_t(i)] = e->layer;
  }
  try {
    FillLayerLists(layerOf);
  } catch (const tb::FailureError&) {
    // Without memory for the layer blocks the check still answers; the
    // blocks are made at the next walk that needs them.
    layerListsStale = 1;
  }
  return allKept;
}

void TLayerG::ObjectListDiscardFromMark(UpdateArea* area) {
  for (std::int32_t i = std::max(mark, 0); i < elementCount; ++i) {
    tb::Handle h(Slots(elements)[i]);
    if (!h) continue;
    if (area) UpdateAreaAddElement(*area, h);
    if (TTool* tool = ToolOfElement(h)) {
      tool->DisposeElement(&h);
    } else {
      tb::DisposeHandle(h);
    }
    Slots(elements)[i] = 0;
  }
  layerListsStale = 1;
  RebuildLayerLists();
}

void TLayerG::ObjectSetLayer(tb::Handle* element, std::int16_t layer) {
  if (!element || !*element) return;
  std::int16_t value = layer == -1 ? currentLayer : layer;
  TTool* tool = ToolOfElement(*element);
  if (!tool) {
    if (ElementRecord* e = Header(*element)) e->layer = value;
  } else {
    tool->ForEachMember(
        element,
        [](tb::Handle* member, void* data) {
          if (ElementRecord* e = ElementHeader(*member)) {
            e->layer = *static_cast<std::int16_t*>(data);
          }
        },
        &value);
  }
  layerListsStale = 1;
}

void TLayerG::RebuildLayerLists() {
  if (!layerListsStale) return;
  // Each element's record is visited once: the fill takes the layers noted
  // here (-1: no element in the slot).
  std::vector<std::int16_t> layerOf(std::size_t(std::max(elementCount, 0)));
  for (std::int32_t i = 0; i < elementCount; ++i) {
    const tb::Handle h(Slots(elements)[i]);
    ElementRecord* e = Header(h);
    if (!e) {
      layerOf[std::size_t(i)] = -1;
      continue;
    }
    if (e->layer < 0 || e->layer >= kLayerCount) e->layer = 0;
    layerOf[std::size_t(i)] = e->layer;
  }
  FillLayerLists(layerOf);
}

void TLayerG::FillLayerLists(const std::vector<std::int16_t>& layerOf) {
  for (LayerRecord& r : layers) r.elementCount = 0;
  for (const std::int16_t layer : layerOf)
    if (layer >= 0) ++layers[layer].elementCount;
  for (LayerRecord& r : layers) {
    tb::Handle block(r.layerBlock);
    if (!block) {
      block = tb::NewHandleClear((r.elementCount + kLayerBlockGrowth) * 4);
      tb::FailNIL(block);
      r.layerBlock = block.id;
    } else if (SlotCapacity(block) <= r.elementCount) {
      GrowBlock(block, GrownCapacity(r.elementCount, kLayerBlockGrowth));
    }
  }
  // Each layer's block is looked up once: the fill moves on through them.
  std::uint32_t* next[kLayerCount];
  for (std::int32_t l = 0; l < kLayerCount; ++l) next[l] = Slots(tb::Handle(layers[l].layerBlock));
  const std::uint32_t* slots = Slots(elements);
  for (std::int32_t i = 0; i < elementCount; ++i) {
    const std::int16_t layer = layerOf[std::size_t(i)];
    if (layer >= 0) *next[layer]++ = slots[i];
  }
  layerListsStale = 0;
}

void TLayerG::MoveSlot(std::int32_t from, std::int32_t to) {
  if (from == to) return;
  std::uint32_t* s = Slots(elements);
  const std::uint32_t moving = s[from];
  if (from > to) {
    std::memmove(s + to + 1, s + to, std::size_t(from - to) * 4);
  } else {
    std::memmove(s + from, s + from + 1, std::size_t(to - from) * 4);
  }
  s[to] = moving;
  layerListsStale = 1;
}

namespace {
bool IsSelected(tb::Handle h) {
  const ElementRecord* e = ElementHeader(h);
  return e && e->selected;
}
std::int16_t LayerOfRecord(const ElementRecord& e) {
  return e.layer < 0 || e.layer >= kLayerCount ? 0 : e.layer;
}
std::int16_t LayerOf(tb::Handle h) {
  const ElementRecord* e = ElementHeader(h);
  return e ? LayerOfRecord(*e) : 0;
}
}  // namespace

// Moves the selected elements towards slot 0 (the back).
void TLayerG::SendBackwardSlots(bool perLayer, bool allTheWay) {
  const std::int32_t n = elementCount;
  std::int32_t i = 0;
  while (i < n && IsSelected(ElementAt(i))) ++i;
  if (!perLayer) {
    for (std::int32_t j = i + (allTheWay ? 0 : 1); j < n; ++j) {
      if (!IsSelected(ElementAt(j))) continue;
      if (allTheWay) {
        MoveSlot(j, i++);
      } else {
        // A selected element trades places with the one behind it; a run
        // of selected elements so moves back together by one.
        std::swap(Slots(elements)[j], Slots(elements)[j - 1]);
        layerListsStale = 1;
      }
    }
    return;
  }
  // Per layer: the first slot of each layer met and the slot of its last
  // unselected element met so far. When an element moves back, the slots
  // it passes over shift one towards the front, and so do the entries that
  // point at them.
  std::vector<std::int32_t> first(kLayerCount, -1);
  std::vector<std::int32_t> last(kLayerCount, -1);
  for (std::int32_t j = i; j < n; ++j) {
    const tb::Handle h = ElementAt(j);
    const std::int16_t layer = LayerOf(h);
    if (first[layer] < 0) first[layer] = last[layer] = j;
    if (!IsSelected(h)) {
      last[layer] = j;
      continue;
    }
    std::int32_t& used = allTheWay ? first[layer] : last[layer];
    const std::int32_t target = used;
    MoveSlot(j, target);
    for (std::int32_t l = 0; l < kLayerCount; ++l) {
      if (first[l] >= target && first[l] < j) ++first[l];
      if (last[l] >= target && last[l] < j) ++last[l];
    }
    used = target + 1;
  }
}

void TLayerG::ReverseSlots() { std::reverse(Slots(elements), Slots(elements) + elementCount); }

void TLayerG::ObjectListSendBackward(bool perLayer, bool allTheWay) {
  ObjectListCompact();
  SendBackwardSlots(perLayer, allTheWay);
  layerListsStale = 1;
  gXRefRefreshState = 1;
}

// The mirror image: the slots are read from the front, moved, and put back.
void TLayerG::ObjectListBringForward(bool perLayer, bool allTheWay) {
  ObjectListCompact();
  ReverseSlots();
  SendBackwardSlots(perLayer, allTheWay);
  ReverseSlots();
  layerListsStale = 1;
  gXRefRefreshState = 1;
}

void TLayerG::ObjectListForEach(ElementProc proc, void* userData) {
  // The procedure may change the elements it visits (their bounds too).
  NoteElementsChanged();
  for (std::int32_t i = 0; i < elementCount; ++i) {
    tb::Handle h(Slots(elements)[i]);
    const tb::Handle before = h;
    forwardCursor = i + 1;
    proc(&h, userData);
    if (h != before) {
      Slots(elements)[i] = h.id;
      layerListsStale = 1;
    }
  }
}

void TLayerG::ForEachSelectedObject(ElementProc proc, void* userData) {
  if (readOnly) return;
  if (!active && !NonInteractiveFlag) return;
  // The visit is where edits of the selection change elements in place:
  // the indexes take their bounds as changed.
  NoteElementsChanged();
  const std::int32_t count = elementCount;
  for (std::int32_t i = 0; i < count && i < elementCount; ++i) {
    if (i + 1 < elementCount) PrefetchElement(tb::Handle(Slots(elements)[i + 1]));
    tb::Handle h(Slots(elements)[i]);
    if (!IsSelected(h)) continue;
    const tb::Handle before = h;
    const std::int16_t layer = ElementHeader(h)->layer;
    forwardCursor = i + 1;
    proc(&h, userData);
    Slots(elements)[i] = h.id;
    if (h != before) {
      if (h) ObjectSetLayer(&h, layer);
      layerListsStale = 1;
    }
  }
  RebuildLayerLists();
}

void TLayerG::ClearElementScratch() {
  for (std::int32_t i = 0; i < elementCount; ++i) {
    if (ElementRecord* e = Header(tb::Handle(Slots(elements)[i]))) e->scratch = 0;
  }
}

void TLayerG::MarkOverlappingElements(tb::Handle element) {
  if (!active) return;
  for (std::int32_t i = 0; i < elementCount; ++i) {
    const tb::Handle h(Slots(elements)[i]);
    ElementRecord* e = Header(h);
    if (!e || h == element || e->hidden || !LayerIsVisible(LayerOfRecord(*e))) continue;
    // An element lies inside the marked one when the centre of its bounds
    // picks the marked element taken as filled.
    if (ElementsOverlap(h, element)) e->scratch = static_cast<std::int32_t>(element.id);
  }
}

// ---- Iterations ----------------------------------------------------------------

void TLayerG::ObjectListBeginIteration() {
  RebuildLayerLists();
  forwardCursor = 0;
  backwardCursor = elementCount;
}

template <class Pred>
bool TLayerG::NextForward(tb::Handle* out, Pred pred) {
  while (forwardCursor >= 0 && forwardCursor < elementCount) {
    const tb::Handle h(Slots(elements)[forwardCursor++]);
    if (h && pred(h)) {
      *out = h;
      return true;
    }
  }
  *out = tb::kNoHandle;
  return false;
}

bool TLayerG::ObjectListNext(tb::Handle* out) {
  return NextForward(out, [](tb::Handle) { return true; });
}

bool TLayerG::ObjectListNextVisible(tb::Handle* out) {
  if (!active) {
    *out = tb::kNoHandle;
    return false;
  }
  return NextForward(out, [this](tb::Handle h) {
    // One look-up of the record answers both tests.
    const ElementRecord* e = Header(h);
    return e && !e->hidden && LayerIsVisible(LayerOfRecord(*e));
  });
}

bool TLayerG::ObjectListNextSelectedVisible(tb::Handle* out) {
  if (!active || readOnly) {
    *out = tb::kNoHandle;
    return false;
  }
  return NextForward(out, [this](tb::Handle h) {
    const ElementRecord* e = Header(h);
    return e && e->selected && !e->hidden && LayerIsVisible(LayerOfRecord(*e));
  });
}

bool TLayerG::ObjectListNextNotShown(tb::Handle* out) {
  return NextForward(
      out, [this](tb::Handle h) { return Header(h)->hidden || !LayerIsVisible(LayerOf(h)); });
}

bool TLayerG::ObjectListNextGroup2(tb::Handle* out) {
  return NextForward(out, [](tb::Handle h) {
    TTool* t = ToolOfElement(h);
    return t && t->IsGroupType2(h);
  });
}

bool TLayerG::ObjectListNextGroup1(tb::Handle* out) {
  return NextForward(out, [](tb::Handle h) {
    TTool* t = ToolOfElement(h);
    return t && t->IsGroupType1(h);
  });
}

bool TLayerG::ObjectListNextXRef(tb::Handle* out) {
  // A reference counts when it names a source file (a non-empty name in its
  // source record).
  return NextForward(out, [](tb::Handle h) {
    TTool* t = ToolOfElement(h);
    return t && t->IsXRefSubscriber(h) && XRefHasSource(h);
  });
}

bool TLayerG::ObjectListPrevEditable(tb::Handle* out) {
  *out = tb::kNoHandle;
  if (!active || readOnly) return false;
  if (backwardCursor > elementCount) backwardCursor = elementCount;
  while (backwardCursor > 0) {
    const tb::Handle h(Slots(elements)[--backwardCursor]);
    const ElementRecord* e = Header(h);
    if (!e || e->hidden) continue;
    const std::int16_t layer = LayerOf(h);
    if (LayerIsVisible(layer) && !LayerIsLocked(layer)) {
      *out = h;
      return true;
    }
  }
  return false;
}

// ---- Searches ------------------------------------------------------------------

tb::Handle TLayerG::FindLastSelectedInLayer(std::int16_t layer) {
  if (layer < 0) {
    for (std::int32_t i = elementCount - 1; i >= 0; --i) {
      const tb::Handle h(Slots(elements)[i]);
      if (IsSelected(h)) return h;
    }
    return tb::kNoHandle;
  }
  if (!ValidLayer(layer)) return tb::kNoHandle;
  RebuildLayerLists();
  const LayerRecord& r = layers[layer];
  for (std::int32_t i = r.elementCount - 1; i >= 0; --i) {
    const tb::Handle h(Slots(tb::Handle(r.layerBlock))[i]);
    if (IsSelected(h)) return h;
  }
  return tb::kNoHandle;
}

tb::Handle TLayerG::FindLastSelectedObject(bool layerOrder) {
  if (!layerOrder || !currentConfig) return FindLastSelectedInLayer(-1);
  const TLayerOrderList& order = *currentConfig->order;
  for (fw::ArrayIndex p = 1; p <= order.GetSize(); ++p) {
    const std::int32_t layer = order.LayerAt(p);
    if (!ValidLayer(static_cast<std::int16_t>(layer)) ||
        !LayerIsVisible(static_cast<std::int16_t>(layer))) {
      continue;
    }
    const tb::Handle h = FindLastSelectedInLayer(static_cast<std::int16_t>(layer));
    if (h) return h;
  }
  return tb::kNoHandle;
}

std::int16_t TLayerG::FindLayerByName(const tb::Str255& text) const {
  for (std::int16_t i = 0; i < kLayerCount; ++i) {
    if (layers[i].defined && tb::EqualIgnoringCase(layers[i].name.View(), text.View())) return i;
  }
  return -1;
}

// ---- Snap queries --------------------------------------------------------------

namespace {

// The mouse position in the current port's local pixels, which the
// snapping scan watches so as to give up once the mouse moves on.
tb::Point ReadMouse() {
  tb::Point p{};
  tb::GetMouse(&p);
  return p;
}

}  // namespace

static bool SnapScan(TLayerG& list, double point[2], double* tolerance, bool alt) {
  if (!list.active) return false;
  if (alt && list.kind == 2) return false;
  RealRect box;
  const double p[2] = {point[0], point[1]};
  RealBoxFromTwoPoints(p, p, box);
  GrowRealRect(box, *tolerance, *tolerance);
  double best[2] = {point[0], point[1]};
  bool found = false;
  const tb::Point start = ReadMouse();
  for (std::int32_t i = 0; i < list.elementCount; ++i) {
    const tb::Handle h = list.ElementAt(i);
    const ElementRecord* e = ElementHeader(h);
    if (e && !e->hidden && list.LayerIsVisible(LayerOfRecord(*e)) &&
        RealRectsOverlap(ElementBounds(*e), box)) {
      if (TTool* t = ToolOfElement(h)) {
        const bool hit = alt ? t->NearestSnapPoint(h, p, tolerance, best)
                             : t->ProjectPointOnElement(h, p, tolerance, best);
        found = found || hit;
      }
    }
    const tb::Point now = ReadMouse();
    if (std::abs(now.h - start.h) > 2 || std::abs(now.v - start.v) > 2) break;
  }
  if (found) {
    point[0] = best[0];
    point[1] = best[1];
  }
  return found;
}

bool TLayerG::ObjectListSnapPoint(double point[2], double* tolerance) {
  return SnapScan(*this, point, tolerance, false);
}

bool TLayerG::ObjectListSnapPointAlt(double point[2], double tolerance) {
  return SnapScan(*this, point, &tolerance, true);
}
