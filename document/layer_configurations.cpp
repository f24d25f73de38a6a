#include "document/layer_configurations.h"

#include <cstring>
#include <memory>
#include <vector>

#include "document/element_list.h"
#include "document/stream_fields.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TLayerOrderList, TLongintList)
ORB_FW_DEFINE_CLASS(TLayerStateList, TSortedDynamicArray)
ORB_FW_DEFINE_CLASS(TLayerConfig, TObject)
ORB_FW_DEFINE_CLASS(TLayerConfigList, TList)

namespace sf = stream_fields;

namespace {
bool LayerInRange(std::int32_t layer) { return layer >= 0 && layer < kLayerCount; }
}  // namespace

// ---- TLayerOrderList -----------------------------------------------------------

std::int32_t TLayerOrderList::LayerAt(fw::ArrayIndex position) const { return At(position); }

fw::ArrayIndex TLayerOrderList::PositionOf(std::int32_t layer) const {
  return GetEqualItemNo(layer);
}

bool TLayerOrderList::MoveUpOrDown(fw::ArrayIndex position, bool up) {
  const fw::ArrayIndex other = up ? position - 1 : position + 1;
  if (position < 1 || position > GetSize() || other < 1 || other > GetSize()) return false;
  const std::int32_t a = At(position);
  AtPut(position, At(other));
  AtPut(other, a);
  return true;
}

void TLayerOrderList::Write(std::int16_t file) const {
  sf::Write<std::int32_t>(file, GetSize());
  for (fw::ArrayIndex i = 1; i <= GetSize(); ++i) sf::Write<std::int32_t>(file, At(i));
}

void TLayerOrderList::Read(std::int16_t file) {
  const std::int32_t count = sf::Read<std::int32_t>(file);
  sf::CheckCount(count, 4, "layer order");
  std::vector<std::int32_t> values;
  values.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t layer = sf::Read<std::int32_t>(file);
    if (LayerInRange(layer)) values.push_back(layer);
  }
  DeleteAll();
  for (std::int32_t v : values) InsertLast(v);
}

// ---- TLayerStateList -----------------------------------------------------------

TLayerStateList::TLayerStateList() { IDynamicArray(8, sizeof(LayerState)); }

void TLayerStateList::GetStateAt(fw::ArrayIndex index, LayerState& out) const {
  AtGet(index, &out);
}

void TLayerStateList::DeleteStateAt(fw::ArrayIndex index) { AtDelete(index); }

void TLayerStateList::Write(std::int16_t file) const {
  sf::Write<std::int32_t>(file, GetSize());
  for (fw::ArrayIndex i = 1; i <= GetSize(); ++i) {
    LayerState s;
    AtGet(i, &s);
    sf::WriteRaw(file, &s, sizeof s);
  }
}

void TLayerStateList::Read(std::int16_t file) {
  const std::int32_t count = sf::Read<std::int32_t>(file);
  sf::CheckCount(count, sizeof(LayerState), "layer states");
  std::vector<LayerState> read;
  read.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    LayerState s;
    s.layer = sf::Read<std::int16_t>(file);
    sf::ReadRaw(file, &s.visible, 1);
    sf::ReadRaw(file, &s.locked, 1);
    if (LayerInRange(s.layer)) read.push_back(s);
  }
  for (const LayerState& s : read) InsertLast(&s);
}

void TLayerStateList::AppendState(std::int16_t layer, std::uint8_t visible, std::uint8_t locked) {
  const LayerState s{layer, visible, locked};
  InsertLast(&s);
}

fw::ArrayIndex TLayerStateList::FindState(std::int16_t layer) const {
  for (fw::ArrayIndex i = 1; i <= GetSize(); ++i) {
    if (static_cast<const LayerState*>(At(i))->layer == layer) return i;
  }
  return 0;
}

void TLayerStateList::ReplaceStateAt(fw::ArrayIndex index, std::int16_t layer, std::uint8_t visible,
                                     std::uint8_t locked) {
  const LayerState s{layer, visible, locked};
  AtPut(index, &s);
}

// ---- TLayerConfig --------------------------------------------------------------

TLayerConfig::TLayerConfig() : TLayerConfig(tb::Str255(), nullptr) {}

TLayerConfig::TLayerConfig(const tb::Str255& text, TLayerG* list) : name(text.View()), owner(list) {
  auto s = std::make_unique<TLayerStateList>();
  order = new TLayerOrderList();
  states = s.release();
}

TLayerConfig::TLayerConfig(const TLayerConfig& other)
    : fw::TObject(other), name(other.name), currentLayer(other.currentLayer), owner(other.owner) {
  auto s = std::make_unique<TLayerStateList>(*other.states);
  order = new TLayerOrderList(*other.order);
  states = s.release();
}

TLayerConfig::~TLayerConfig() {
  // The first configuration's order is the list's master order: the list
  // hands it over here and forgets it.
  if (owner && owner->masterOrder == order) owner->masterOrder = nullptr;
  if (states) states->Free();
  if (order) order->Free();
}

void TLayerConfig::ReplaceOrder(TLayerOrderList* newOrder) {
  if (order == newOrder) return;
  if (order) order->Free();
  order = newOrder;
}

fw::ArrayIndex TLayerConfig::StateCount() const { return states->GetSize(); }

bool TLayerConfig::IsFirstOfList() const { return IndexInList() == 1; }

fw::ArrayIndex TLayerConfig::IndexInList() const {
  if (!owner || !owner->configs) return 0;
  return owner->configs->IndexOf(this);
}

void TLayerConfig::SetCurrentLayer(std::int16_t layer) {
  currentLayer = layer;
  if (layer < 0 || !owner || layer >= kLayerCount) return;
  const fw::ArrayIndex i = states->FindState(layer);
  if (i == 0) return;
  const LayerRecord& r = owner->layers[layer];
  states->ReplaceStateAt(i, layer, r.visible, r.locked);
}

void TLayerConfig::SetLayerState(std::int16_t layer, std::uint8_t visible, std::uint8_t locked,
                                 bool makeCurrent) {
  const fw::ArrayIndex i = states->FindState(layer);
  if (i != 0) {
    states->ReplaceStateAt(i, layer, visible, locked);
  } else {
    states->AppendState(layer, visible, locked);
  }
  if (makeCurrent) currentLayer = layer;
}

bool TLayerConfig::UpdateLayerState(std::int16_t layer, std::uint8_t visible, std::uint8_t locked) {
  const fw::ArrayIndex i = states->FindState(layer);
  if (i == 0) return false;
  states->ReplaceStateAt(i, layer, visible, locked);
  return true;
}

bool TLayerConfig::RemoveLayer(std::int16_t layer) {
  const fw::ArrayIndex i = states->FindState(layer);
  if (i == 0) return false;
  states->DeleteStateAt(i);
  if (currentLayer == layer) SetCurrentLayer(-1);
  return true;
}

bool TLayerConfig::KnowsLayer(std::int16_t layer) const { return states->FindState(layer) != 0; }

void TLayerConfig::GetStateAt(fw::ArrayIndex index, LayerState& out) const {
  states->GetStateAt(index, out);
}

void TLayerConfig::RebuildOrder() {
  if (!owner || !owner->masterOrder || order == owner->masterOrder) return;
  order->DeleteAll();
  const TLayerOrderList& master = *owner->masterOrder;
  for (fw::ArrayIndex p = 1; p <= master.GetSize(); ++p) {
    const std::int32_t layer = master.LayerAt(p);
    if (KnowsLayer(static_cast<std::int16_t>(layer))) order->InsertLast(layer);
  }
}

void TLayerConfig::Write(std::int16_t file) const {
  sf::Write<std::int16_t>(file, currentLayer);
  sf::WriteRaw(file, name.bytes, sizeof name.bytes);
  states->Write(file);
  order->Write(file);
}

void TLayerConfig::Read(std::int16_t file, std::uint32_t) {
  currentLayer = sf::Read<std::int16_t>(file);
  tb::Str31 stored;
  sf::ReadRaw(file, stored.bytes, sizeof stored.bytes);
  name = stored;
  states->DeleteAll();
  states->Read(file);
  order->Read(file);
}

// ---- TLayerConfigList ----------------------------------------------------------

fw::ArrayIndex TLayerConfigList::FindByName(const tb::Str255& text) const {
  for (fw::ArrayIndex i = 1; i <= GetSize(); ++i) {
    if (tb::EqualIgnoringCase(ConfigAt(i)->name.View(), text.View())) return i;
  }
  return 0;
}

void TLayerConfigList::Write(std::int16_t file) const {
  sf::Write<std::int32_t>(file, GetSize());
  for (fw::ArrayIndex i = 1; i <= GetSize(); ++i) ConfigAt(i)->Write(file);
}

void TLayerConfigList::Read(std::int16_t file, TLayerG* owner, std::uint32_t tag) {
  if (tag != kLayerListTag) return;
  const std::int32_t count = sf::Read<std::int32_t>(file);
  // A configuration takes at least 42 bytes: layer, name and two counts.
  sf::CheckCount(count, 42, "layer configurations");
  std::vector<std::unique_ptr<TLayerConfig, void (*)(TLayerConfig*)>> read;
  for (std::int32_t i = 0; i < count; ++i) {
    std::unique_ptr<TLayerConfig, void (*)(TLayerConfig*)> config(
        new TLayerConfig(tb::Str255(), owner), [](TLayerConfig* c) { c->Free(); });
    config->Read(file, tag);
    read.push_back(std::move(config));
  }
  if (count == 0) return;
  FreeAll();
  for (auto& c : read) InsertLast(c.release());
}
