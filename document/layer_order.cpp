// The layer order of an element list: the walks through the list layer by
// layer, drawing in layer order, and applying a layer configuration.
#include "core/alerts.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"

namespace {

// Alerts 162/10 (a configuration without states) and 162/11 (without a
// current layer).
constexpr std::int16_t kEmptyConfigAlert = 10;
constexpr std::int16_t kNoCurrentLayerAlert = 11;

std::uint32_t* Slots(tb::Handle block) { return tb::DerefAs<std::uint32_t>(block); }

// The application rebuilds the layer menus and refreshes the layers palette
// at its next menu preparation; the palette refresh is counted with the
// document's other palette refreshes.
void RefreshLayerPalettes() {
  RefreshMarks& marks = DocumentRefreshMarks();
  marks.layerMenu = true;
  ++marks.palettes;
}

}  // namespace

std::int32_t TLayerG::LayerMasterOrderCount() const {
  return masterOrder ? masterOrder->GetSize() : 0;
}

// Counts the states of the current configuration, whereas LayerOrderAt checks positions against
// its order, so a position within this count can still answer -1 there.
std::int32_t TLayerG::LayerOrderCount() const {
  return currentConfig ? currentConfig->StateCount() : 0;
}

// Positions start at 1, the front layer. No layer is answered as -1 because 0 is a usable layer
// number.
std::int32_t TLayerG::LayerOrderAt(std::int16_t position) const {
  if (!currentConfig || position < 1 || position > currentConfig->order->GetSize()) return -1;
  return currentConfig->order->LayerAt(position);
}

std::int32_t TLayerG::LayerOrderPositionOf(std::int32_t layer) const {
  return currentConfig ? currentConfig->order->PositionOf(layer) : 0;
}

TLayerConfig* TLayerG::FirstLayerConfig() const {
  return configs && configs->Count() > 0 ? configs->ConfigAt(1) : nullptr;
}

// ---- Forward walk: back to front, the drawing order --------------------------------

void TLayerG::ObjectListBeginLayer(bool visibleOnly) {
  // The walk reads elementCount and layerBlock straight from the layer records, so these must be
  // up to date first.
  RebuildLayerLists();
  orderPosition = static_cast<std::int16_t>(LayerMasterOrderCount());
  forwardCursor = 0;
  walkLayer_ = -1;
  currentLayerBlock = tb::kNoHandle;
  if (orderPosition > 0) {
    walkLayer_ = masterOrder->LayerAt(orderPosition);
    if (ValidLayer(static_cast<std::int16_t>(walkLayer_))) {
      currentLayerBlock = tb::Handle(layers[walkLayer_].layerBlock);
    }
  }
  AdvanceLayerForward(visibleOnly);
}

// On return either orderPosition is 0 and the walk is over, or forwardCursor is a slot of
// walkLayer_ still to be read. With 2, 0 and 3 elements at positions 1, 2 and 3, the walk reads
// slots 0 to 2 at position 3, passes over position 2 and ends after slots 0 and 1 at position 1.
void TLayerG::AdvanceLayerForward(bool visibleOnly) {
  auto countOf = [this](std::int32_t layer) -> std::int32_t {
    return ValidLayer(static_cast<std::int16_t>(layer)) ? layers[layer].elementCount : 0;
  };
  auto skipped = [&](std::int32_t layer) {
    return visibleOnly && !LayerIsVisible(static_cast<std::int16_t>(layer));
  };
  while (orderPosition > 0) {
    // Putting the cursor at the layer's end makes the next test treat an invisible layer as used
    // up.
    if (skipped(walkLayer_)) forwardCursor = countOf(walkLayer_);
    if (forwardCursor < countOf(walkLayer_)) return;
    --orderPosition;
    if (orderPosition == 0) break;
    walkLayer_ = masterOrder->LayerAt(orderPosition);
    currentLayerBlock = ValidLayer(static_cast<std::int16_t>(walkLayer_))
                            ? tb::Handle(layers[walkLayer_].layerBlock)
                            : tb::kNoHandle;
    forwardCursor = 0;
  }
  walkLayer_ = -1;
  currentLayerBlock = tb::kNoHandle;
}

// The cursor moves on before the element is filtered, so a rejected element cannot stall the loop.
// On return the walk state already describes the next element: walkLayer_ may differ from the
// layer of *out, and is -1 once the last slot has been read.
bool TLayerG::NextInLayerWalk(tb::Handle* out, bool visibleOnly, bool selectedOnly) {
  *out = tb::kNoHandle;
  while (orderPosition > 0 && currentLayerBlock) {
    const tb::Handle h(Slots(currentLayerBlock)[forwardCursor]);
    ++forwardCursor;
    AdvanceLayerForward(visibleOnly);
    const ElementRecord* e = ElementHeader(h);
    if (!e) continue;
    if ((visibleOnly || selectedOnly) && e->hidden) continue;
    if (selectedOnly && !e->selected) continue;
    *out = h;
    return true;
  }
  return false;
}

bool TLayerG::ObjectListNextInLayer(tb::Handle* out) { return NextInLayerWalk(out, false, false); }

std::array<bool, kLayerCount> TLayerG::LayersInWalk() const {
  std::array<bool, kLayerCount> walked{};
  const std::int32_t n = LayerMasterOrderCount();
  for (std::int32_t position = 1; position <= n; ++position) {
    const std::int32_t layer = masterOrder->LayerAt(position);
    if (ValidLayer(static_cast<std::int16_t>(layer))) walked[std::size_t(layer)] = true;
  }
  return walked;
}

bool TLayerG::ObjectListNextVisibleInLayer(tb::Handle* out) {
  if (!active) {
    *out = tb::kNoHandle;
    return false;
  }
  return NextInLayerWalk(out, true, false);
}

// With visibleOnly false, selected elements on invisible layers are still found, while hidden
// elements are dropped.
bool TLayerG::ObjectListNextSelectedInLayer(tb::Handle* out) {
  return NextInLayerWalk(out, false, true);
}

// ---- Backward walk: front to back, the picking order -------------------------------

void TLayerG::ObjectListBeginByLayerBackward() {
  RebuildLayerLists();
  orderPosition = 0;
  backwardCursor = 0;
  currentLayerBlock = tb::kNoHandle;
  AdvanceLayerBackward(true);
}

// backwardCursor counts the slots left in the layer, and 0 asks for the next layer. An empty layer
// leaves it at 0 and the loop goes on; after the last position it stays 0, which ends the walk.
void TLayerG::AdvanceLayerBackward(bool visibleAndUnlockedOnly) {
  while (backwardCursor == 0) {
    if (orderPosition >= LayerMasterOrderCount()) return;
    ++orderPosition;
    const std::int32_t layer = masterOrder->LayerAt(orderPosition);
    if (!ValidLayer(static_cast<std::int16_t>(layer))) continue;
    if (visibleAndUnlockedOnly && (!layers[layer].visible || layers[layer].locked)) continue;
    backwardCursor = layers[layer].elementCount;
    currentLayerBlock = tb::Handle(layers[layer].layerBlock);
  }
}

bool TLayerG::ObjectListPrevByLayer(tb::Handle* out) {
  *out = tb::kNoHandle;
  if (readOnly || !active) return false;
  while (backwardCursor > 0 && currentLayerBlock) {
    // Decrementing before the read gives slots 2, 1 and 0 for a layer of 3 elements.
    --backwardCursor;
    const tb::Handle h(Slots(currentLayerBlock)[backwardCursor]);
    AdvanceLayerBackward(true);
    const ElementRecord* e = ElementHeader(h);
    if (e && !e->hidden) {
      *out = h;
      return true;
    }
  }
  return false;
}

// ---- Applying a configuration ---------------------------------------------------------

void TLayerG::ApplyLayerConfiguration(std::int16_t n, UpdateArea* area) {
  if (n < 1 || !configs || n > configs->Count()) return;
  TLayerConfig* config = configs->ConfigAt(n);
  if (config->StateCount() == 0) {
    AlertErrorFromList(kEmptyConfigAlert);
    // The first configuration holds the master order: it is never removed.
    if (n != 1) {
      // currentConfig has to let go of this configuration before AtFree takes it out of the list.
      if (currentConfig == config) currentConfig = FirstLayerConfig();
      configs->AtFree(n);
    }
    RefreshLayerPalettes();
    return;
  }
  if (config == currentConfig) return;
  TLayerConfig* previous = currentConfig;
  // Set before SetCurrentLayer runs, because that method writes the new layer and its flags into
  // currentConfig. A refusal puts the previous one back.
  currentConfig = config;
  std::int16_t c = config->currentLayer;
  if (c < 0) {
    AlertErrorFromList(kNoCurrentLayerAlert);
    config->RebuildOrder();
    c = config->order->GetSize() > 0 ? static_cast<std::int16_t>(config->order->LayerAt(1)) : -1;
    if (c < 0) {
      LayerState s;
      config->GetStateAt(1, s);
      c = s.layer;
    }
    config->SetCurrentLayer(c);
  }
  // SetCurrentLayer answers false for the layer that is already current, so this comparison keeps
  // that case from being taken for a refusal.
  if (c != currentLayer && !SetCurrentLayer(c)) {
    currentConfig = previous;
    return;
  }
  LayerAddToUpdateArea(c, area);
  // Turns off the other defined layers, so a layer without a state in this configuration stays
  // invisible. The loop brings back those stored as visible.
  HideOtherLayers(false, area);
  for (fw::ArrayIndex i = 1; i <= config->StateCount(); ++i) {
    LayerState s;
    config->GetStateAt(i, s);
    if (!ValidLayer(s.layer)) continue;
    // The current layer overrides its stored state: with c at 4, a state for layer 4 of visible 0
    // and locked 1 gives visible 1 and locked 0. A layer with a password keeps its present lock.
    LayerSetVisible(s.layer, s.layer == c || s.visible);
    if (!LayerHasPassword(s.layer)) LayerSetLocked(s.layer, s.layer != c && s.locked);
  }
  config->RebuildOrder();
  RefreshLayerPalettes();
}
