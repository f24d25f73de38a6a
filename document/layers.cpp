// The 256 layers of an element list: creating, deleting, making current,
// flags, names, passwords and colours, and the operations that act on every
// element of a layer.
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/drawing_colors.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "platform/resources/resource_strings.h"

namespace {

// Alert 162/17: the layer is locked and cannot take elements.
constexpr std::int16_t kLockedLayerAlert = 17;

std::uint32_t* Slots(tb::Handle block) { return tb::DerefAs<std::uint32_t>(block); }

TTool* Tool(tb::Handle h) { return ToolOfElement(h); }

}  // namespace

// ---- Layers --------------------------------------------------------------------

bool TLayerG::FindFirstFreeLayer(std::int16_t* layer) const {
  for (std::int16_t i = 0; i < kLayerCount; ++i) {
    if (!layers[i].defined) {
      *layer = i;
      return true;
    }
  }
  return false;
}

// Sets up a layer under the given number or the lowest free one, and writes the number back. With
// useGiven, a null pointer means layer 0, and a number that is already defined gets its name,
// colour, password and flags reset.
bool TLayerG::CreateLayer(std::int16_t* layer, bool useGiven) {
  std::int16_t n = layer ? *layer : 0;
  if (!useGiven) {
    if (!FindFirstFreeLayer(&n)) return false;
  }
  if (!ValidLayer(n)) return false;
  LayerSetDefined(n, true);
  LayerRecord& r = layers[n];
  r.password.Assign("");
  LayerSetDefaultColour(n);
  r.visible = 1;
  r.locked = 0;
  tb::Str255 prefix;
  tb::GetIndString(prefix, kLayerNameListId, kLayerNameItem);
  // The number is part of the default name: layer 12 is called the prefix followed by 12.
  r.name.Assign(prefix.Str() + std::to_string(n));
  if (layer) *layer = n;
  // The new layer goes to the top of the first configuration (which owns the
  // master order) and of the current one, each with a state for it.
  TLayerConfig* first = FirstLayerConfig();
  for (TLayerConfig* c : {first, currentConfig}) {
    if (!c) continue;
    c->SetLayerState(n, r.visible, r.locked, false);
    // Position 1 is the front, so the new layer is drawn last. The test keeps a number already in
    // the order from being entered twice.
    if (c->order->PositionOf(n) == 0) c->order->InsertFirst(n);
    // When the current configuration is also the first, one pass has done both.
    if (c == first && currentConfig == first) break;
  }
  return true;
}

// The order of the tests decides the answer: a current layer with 3 elements is reported as
// holding elements, not as current. An invalid number answers kLayerFree, which is why DeleteLayer
// checks validity itself.
std::int16_t TLayerG::LayerUsage(std::int16_t layer) {
  if (!ValidLayer(layer)) return kLayerFree;
  if (LayerElementCount(layer) > 0) return kLayerHoldsElements;
  if (layer == currentLayer) return kLayerIsCurrent;
  if (LayerHasPassword(layer)) return kLayerHasPassword;
  return kLayerFree;
}

// Deletes a layer that has no elements and no password and is not current; otherwise the reason
// comes back and nothing changes. An invalid number also answers kLayerFree, although nothing is
// deleted.
std::int16_t TLayerG::DeleteLayer(std::int16_t layer) {
  const std::int16_t usage = LayerUsage(layer);
  if (usage != kLayerFree || !ValidLayer(layer)) return usage;
  LayerSetDefined(layer, false);
  if (masterOrder) masterOrder->Delete(layer);
  for (fw::ArrayIndex i = 1; configs && i <= configs->Count(); ++i) {
    TLayerConfig* c = configs->ConfigAt(i);
    c->RemoveLayer(layer);
    // With -1 stored, ApplyLayerConfiguration chooses a replacement layer when it next switches to
    // this configuration.
    if (c->currentLayer == layer) c->SetCurrentLayer(-1);
    // The master order has already lost the layer above, so a configuration sharing it is passed
    // over.
    if (c->order != masterOrder) c->order->Delete(layer);
  }
  if (currentConfig && currentConfig != FirstLayerConfig()) currentConfig->RebuildOrder();
  return kLayerFree;
}

// False covers an invalid layer, a refused confirmation and a layer that is already current, and
// in these cases nothing is changed. Callers that must tell them apart compare with currentLayer
// first.
bool TLayerG::SetCurrentLayer(std::int16_t layer) {
  if (!ValidLayer(layer) || layer == currentLayer) return false;
  if (!ConfirmUseOfLockedLayer(layer)) return false;
  currentLayer = layer;
  layers[layer].visible = 1;
  layers[layer].locked = 0;
  // The current configuration receives the same layer and flags as the records, so that the two
  // stay in step.
  if (currentConfig) {
    currentConfig->SetCurrentLayer(layer);
    currentConfig->UpdateLayerState(layer, 1, 0);
  }
  return true;
}

bool TLayerG::LayerIsDefined(std::int16_t layer) const {
  return ValidLayer(layer) && layers[layer].defined;
}
bool TLayerG::LayerIsVisible(std::int16_t layer) const {
  return ValidLayer(layer) && layers[layer].visible;
}
bool TLayerG::LayerIsLocked(std::int16_t layer) const {
  return ValidLayer(layer) && layers[layer].locked;
}

void TLayerG::LayerSetDefined(std::int16_t layer, bool flag) {
  if (ValidLayer(layer)) layers[layer].defined = flag ? 1 : 0;
}

void TLayerG::LayerSetVisible(std::int16_t layer, bool flag) {
  if (!ValidLayer(layer)) return;
  layers[layer].visible = flag ? 1 : 0;
  // Set even when the flag keeps its old value.
  visibilityChanged = 1;
}

void TLayerG::LayerSetLocked(std::int16_t layer, bool flag) {
  if (ValidLayer(layer)) layers[layer].locked = flag ? 1 : 0;
}

// For an invalid layer the outputs keep what the caller put in them. The two flag pointers may be
// null.
void TLayerG::LayerGetNameAndFlags(std::int16_t layer, tb::Str31& name, bool* visible,
                                   bool* locked) const {
  if (!ValidLayer(layer)) return;
  name = layers[layer].name;
  if (visible) *visible = layers[layer].visible != 0;
  if (locked) *locked = layers[layer].locked != 0;
}

void TLayerG::LayerSetName(std::int16_t layer, const tb::Str31& name) {
  if (ValidLayer(layer)) layers[layer].name = name;
}

void TLayerG::LayerSetPassword(std::int16_t layer, const tb::Str255& password) {
  if (ValidLayer(layer)) layers[layer].password.Assign(password.View());
}

void TLayerG::LayerGetPassword(std::int16_t layer, tb::Str31& password) const {
  if (ValidLayer(layer)) password = layers[layer].password;
}

bool TLayerG::LayerHasPassword(std::int16_t layer) const {
  return ValidLayer(layer) && !layers[layer].password.Empty();
}

tb::RGBColor TLayerG::LayerGetColour(std::int16_t layer) const {
  return ValidLayer(layer) ? layers[layer].colour : tb::RGBColor{};
}

void TLayerG::LayerSetColour(std::int16_t layer, const tb::RGBColor& colour) {
  if (ValidLayer(layer)) layers[layer].colour = colour;
}

void TLayerG::LayerSetDefaultColour(std::int16_t layer) {
  if (!ValidLayer(layer)) return;
  tb::RGBColor colour{};
  // The layer number itself is the colour index: layer 5 gets the drawing colour of index 5.
  DrawingIndexToColor(layer, colour);
  layers[layer].colour = colour;
}

// Rebuilds the lists before reading the count, so it cannot be const and should not be called
// while a loop runs over a layer's block.
std::int32_t TLayerG::LayerElementCount(std::int16_t layer) {
  if (!ValidLayer(layer)) return 0;
  RebuildLayerLists();
  return layers[layer].elementCount;
}

// ---- Layer-wide element operations -----------------------------------------------

namespace {

// Calls fn for every element of the layer's block, in drawing order.
template <class Fn>
void ForLayerElements(TLayerG& list, std::int16_t layer, Fn fn) {
  // The caller rebuilds the layer lists first. The count and the block are read again on each
  // pass, so no raw pointer is held across fn, but fn must not change which elements the layer
  // holds, or the index would skip or repeat some.
  const LayerRecord& r = list.layers[layer];
  for (std::int32_t i = 0; i < r.elementCount; ++i) {
    const tb::Handle h(Slots(tb::Handle(r.layerBlock))[i]);
    if (h) fn(h);
  }
}

void AddToArea(UpdateArea* area, tb::Handle h) {
  // A null area means that the caller collects nothing to redraw.
  if (area) UpdateAreaAddElement(*area, h);
}

}  // namespace

void TLayerG::LayerAddToUpdateArea(std::int16_t layer, UpdateArea* area) {
  if (!ValidLayer(layer)) return;
  RebuildLayerLists();
  ForLayerElements(*this, layer, [&](tb::Handle h) {
    if (!ElementHeader(h)->hidden) AddToArea(area, h);
  });
}

void TLayerG::LayerSetObjectsSelected(std::int16_t layer, bool select, UpdateArea* area) {
  if (!ValidLayer(layer)) return;
  RebuildLayerLists();
  ForLayerElements(*this, layer, [&](tb::Handle h) {
    // A hidden element cannot be selected here, but it can be deselected.
    if (select && ElementHeader(h)->hidden) return;
    TTool* t = Tool(h);
    if (!t) return;
    const std::uint8_t value = select ? 1 : 0;
    // The element is added when the answer differs from the value asked for: on selecting, an
    // answer of 0 adds it and an answer of 1 does not.
    if (t->SetSelected(h, value) != value) AddToArea(area, h);
  });
}

void TLayerG::LayerSetObjectsHidden(std::int16_t layer, bool hidden, UpdateArea* area) {
  if (!ValidLayer(layer)) return;
  RebuildLayerLists();
  ForLayerElements(*this, layer, [&](tb::Handle h) {
    TTool* t = Tool(h);
    if (t && t->SetHidden(h, hidden ? 1 : 0)) AddToArea(area, h);
  });
}

// The parameter is the new visibility, so true shows the other layers instead. The elements' own
// hidden flags stay as they are, and those not hidden join the area whether or not the layer's
// flag changed.
void TLayerG::HideOtherLayers(bool visible, UpdateArea* area) {
  RebuildLayerLists();
  for (std::int16_t l = 0; l < kLayerCount; ++l) {
    if (l == currentLayer || !layers[l].defined) continue;
    LayerSetVisible(l, visible);
    ForLayerElements(*this, l, [&](tb::Handle h) {
      if (!ElementHeader(h)->hidden) AddToArea(area, h);
    });
  }
}

void TLayerG::DeselectObjectsOnLockedLayers(UpdateArea* area) {
  RebuildLayerLists();
  for (std::int16_t l = 0; l < kLayerCount; ++l) {
    // In a read-only list the defined layers all count as locked.
    if (!layers[l].defined || (!layers[l].locked && !readOnly)) continue;
    ForLayerElements(*this, l, [&](tb::Handle h) {
      TTool* t = Tool(h);
      if (t && t->SetSelected(h, 0) != 0) AddToArea(area, h);
    });
  }
}

// Moves the selected elements to the layer, or with move false puts copies there and deselects the
// originals. A locked target refuses the whole operation before any element is touched.
void TLayerG::MoveSelectedToLayer(std::int16_t layer, bool move, UpdateArea* area) {
  if (!ValidLayer(layer)) return;
  if (LayerIsLocked(layer)) {
    AlertErrorFromList(kLockedLayerAlert);
    return;
  }
  struct Context {
    TLayerG* list;
    std::int16_t layer;
    std::vector<tb::Handle> copies;
  } context{this, layer, {}};
  if (move) {
    ForEachSelectedObject(
        [](tb::Handle* h, void* data) {
          auto* c = static_cast<Context*>(data);
          c->list->ObjectSetLayer(h, c->layer);
        },
        &context);
  } else {
    // The copies are made first and appended after the walk, so that the
    // walk never meets them.
    ForEachSelectedObject(
        [](tb::Handle* h, void* data) {
          auto* c = static_cast<Context*>(data);
          TTool* t = ToolOfElement(*h);
          if (!t) return;
          tb::Handle copy = *h;
          t->DuplicateElement(&copy);
          c->copies.push_back(copy);
          t->SetSelected(*h, 0);
        },
        &context);
    for (tb::Handle copy : context.copies) {
      // Whether the append worked is read from the element count, which stays the same when the
      // copy is not taken.
      const std::int32_t before = elementCount;
      ObjectListAppend(copy);
      if (elementCount == before) {
        // Not taken (wrong kind of list): the copy is not kept.
        if (TTool* t = ToolOfElement(copy)) t->DisposeElement(&copy);
        continue;
      }
      ObjectSetLayer(&copy, layer);
    }
  }
  // Elements have changed layers, so the lists are marked stale and rebuilt before the layer's
  // contents are used below.
  layerListsStale = 1;
  RebuildLayerLists();
  // Elements that land on an invisible layer must not stay selected.
  if (!LayerIsVisible(layer)) LayerSetObjectsSelected(layer, false, area);
  // In mode 3, set by ShowCurrentLayerOnly, elements arriving on another layer have to be hidden
  // like those already there.
  if (showMode == 3 && layer != currentLayer) LayerSetObjectsHidden(layer, true, area);
}

// Clears the hidden flags of the elements and leaves the layers' visible flags alone, so elements
// of an invisible layer remain on an invisible layer.
void TLayerG::ShowAllLayers(UpdateArea* area) {
  showMode = 1;
  RebuildLayerLists();
  for (std::int16_t l = 0; l < kLayerCount; ++l) {
    if (layers[l].defined) LayerSetObjectsHidden(l, false, area);
  }
}

void TLayerG::ShowSelectionOnly(UpdateArea* area) {
  showMode = 2;
  // Goes through the list itself instead of the layer blocks, so no rebuild is needed. A selected
  // element that was hidden is shown again.
  for (std::int32_t i = 0; i < elementCount; ++i) {
    const tb::Handle h = ElementAt(i);
    const ElementRecord* e = ElementHeader(h);
    TTool* t = Tool(h);
    if (!e || !t) continue;
    if (t->SetHidden(h, e->selected ? 0 : 1)) AddToArea(area, h);
  }
}

void TLayerG::ShowCurrentLayerOnly(UpdateArea* area) {
  showMode = 3;
  RebuildLayerLists();
  for (std::int16_t l = 0; l < kLayerCount; ++l) {
    // The current layer is shown without a look at its defined flag; the other layers are handled
    // only when defined.
    if (l == currentLayer) {
      LayerSetObjectsHidden(l, false, area);
    } else if (layers[l].defined) {
      LayerSetObjectsHidden(l, true, area);
    }
  }
}
