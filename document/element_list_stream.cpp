// The stored block 'LG02' of an element list, and the tool handler's list
// writer and reader that put the element records after it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/document_blocks.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/stream_fields.h"
#include "platform/resources/resource_strings.h"

namespace sf = stream_fields;

namespace {

// The fewest bytes an element stream record takes: its size word, the
// header and the extra-data length.
constexpr std::int64_t kSmallestElementRecord = 4 + kElementRecordSize + 4;

void FreeConfigList(TLayerConfigList* list) {
  if (list) list->Free();
}

}  // namespace

struct TLayerG::StoredBlock {
  std::uint32_t tag = 0;
  std::int16_t currentLayer = 0;
  std::int32_t elementCount = 0;
  std::uint8_t active = 1;
  std::uint8_t readOnly = 0;
  std::int32_t showMode = 1;
  LayerRecord records[kLayerCount];
  std::int32_t configPosition = 0;
  std::unique_ptr<TLayerConfigList, void (*)(TLayerConfigList*)> configs{nullptr, FreeConfigList};
};

void TLayerG::StoredBlockDeleter::operator()(StoredBlock* block) const { delete block; }

std::int32_t TLayerG::StoredElementCount(const StoredBlock& block) const {
  return block.elementCount;
}

// ---- Writing -------------------------------------------------------------------

void TLayerG::Write(std::int16_t file) {
  ObjectListCompact();
  RebuildLayerLists();
  sf::Write<std::uint32_t>(file, kLayerListHeaderLength);
  sf::Write<std::uint32_t>(file, kLayerListTag);
  sf::Write<std::int16_t>(file, currentLayer);
  sf::Write<std::int32_t>(file, elementCount);
  sf::Write<std::uint8_t>(file, active);
  sf::Write<std::uint8_t>(file, readOnly);
  sf::Write<std::int32_t>(file, showMode);
  for (const LayerRecord& r : layers) {
    LayerRecord stored = r;
    stored.layerBlock = 0;  // a handle means nothing in a file
    sf::WriteRaw(file, &stored, sizeof stored);
  }
  const fw::ArrayIndex position = configs ? configs->IndexOf(currentConfig) : 0;
  sf::Write<std::int32_t>(file, position);
  if (configs) {
    configs->Write(file);
  } else {
    sf::Write<std::int32_t>(file, 0);
  }
}

// ---- Reading -------------------------------------------------------------------

TLayerG::StoredBlockPtr TLayerG::ReadStoredBlock(std::int16_t file) {
  StoredBlockPtr block(new StoredBlock());
  StoredBlock& b = *block;
  const std::uint32_t headerLength = sf::Read<std::uint32_t>(file);
  if (headerLength < std::uint32_t(kLayerListHeaderLength)) {
    sf::Damaged("layer list header: length " + std::to_string(headerLength));
  }
  sf::CheckCount(headerLength, 1, "layer list header");
  b.tag = sf::Read<std::uint32_t>(file);
  b.currentLayer = sf::Read<std::int16_t>(file);
  b.elementCount = sf::Read<std::int32_t>(file);
  sf::ReadRaw(file, &b.active, 1);
  sf::ReadRaw(file, &b.readOnly, 1);
  b.showMode = sf::Read<std::int32_t>(file);
  // A longer header holds fields this version does not know: skipped.
  if (headerLength > std::uint32_t(kLayerListHeaderLength)) {
    std::vector<std::uint8_t> rest(headerLength - kLayerListHeaderLength);
    sf::ReadRaw(file, rest.data(), static_cast<std::int32_t>(rest.size()));
  }
  if (b.elementCount < 0)
    sf::Damaged("layer list: element count " + std::to_string(b.elementCount));
  sf::CheckCount(kLayerCount, sizeof(LayerRecord), "layer records");
  for (LayerRecord& r : b.records) {
    sf::ReadRaw(file, &r, sizeof r);
    if (ForeignByteOrderFlag) SwapLayerRecord(r);
    r.layerBlock = 0;
    r.elementCount = 0;
  }
  if (b.tag == kLayerListTag) {
    b.configPosition = sf::Read<std::int32_t>(file);
    b.configs.reset(new TLayerConfigList());
    b.configs->Read(file, this, b.tag);
    const fw::ArrayIndex n = b.configs->Count();
    if (n > 0 && (b.configPosition < 1 || b.configPosition > n)) {
      sf::Damaged("layer configurations: current configuration " +
                  std::to_string(b.configPosition) + " of " + std::to_string(n));
    }
  }
  return block;
}

void TLayerG::BuildConfigFromLayers() {
  tb::Str255 name;
  tb::GetIndString(name, kFirstConfigNameListId, 1);
  auto* first = new TLayerConfig(name, this);
  // Higher layers were made later and stand higher in the stack.
  for (std::int16_t l = kLayerCount - 1; l >= 0; --l) {
    if (!layers[l].defined) continue;
    first->order->InsertLast(l);
  }
  for (std::int16_t l = 0; l < kLayerCount; ++l) {
    if (layers[l].defined) first->states->AppendState(l, layers[l].visible, layers[l].locked);
  }
  first->currentLayer = currentLayer;
  configs->InsertLast(first);
  masterOrder = first->order;
  currentConfig = first;
}

void TLayerG::CommitStoredBlock(StoredBlock& b, const std::vector<tb::Handle>* read) {
  // The only allocation comes first, so that a memory failure leaves the
  // list as it was.
  const std::int32_t count = read ? static_cast<std::int32_t>(read->size()) : b.elementCount;
  tb::Handle slots = tb::NewHandleClear(std::max<std::int32_t>(count, 128) * 4);
  tb::FailNIL(slots);
  ObjectListDisposeAll();
  tag = kLayerListTag;
  currentLayer = b.currentLayer;
  active = b.active;
  readOnly = b.readOnly;
  showMode = b.showMode;
  for (std::int32_t l = 0; l < kLayerCount; ++l) {
    const std::uint32_t block = layers[l].layerBlock;
    layers[l] = b.records[l];
    layers[l].layerBlock = block;
    layers[l].elementCount = 0;
  }
  // The configurations: the stored ones, or one built from the layers.
  TLayerConfigList* old = configs;
  configs = nullptr;
  currentConfig = nullptr;
  masterOrder = nullptr;
  FreeConfigList(old);
  if (b.configs && b.configs->Count() > 0) {
    configs = b.configs.release();
    TLayerConfig* first = configs->ConfigAt(1);
    masterOrder = first->order;
    currentConfig = configs->ConfigAt(b.configPosition);
  } else {
    configs = new TLayerConfigList();
    BuildConfigFromLayers();
  }
  // A defined layer that the stored order lacks would never be drawn or
  // picked: it joins the bottom of the master order with a state.
  TLayerConfig* first = configs->ConfigAt(1);
  for (std::int16_t l = 0; l < kLayerCount; ++l) {
    if (!layers[l].defined || masterOrder->PositionOf(l) != 0) continue;
    masterOrder->InsertLast(l);
    if (!first->KnowsLayer(l)) first->SetLayerState(l, layers[l].visible, layers[l].locked, false);
  }
  // The element slots.
  tb::DisposeHandle(elements);
  elements = slots;
  if (read) {
    for (std::int32_t i = 0; i < count; ++i)
      tb::DerefAs<std::uint32_t>(elements)[i] = (*read)[i].id;
  }
  elementCount = count;
  layerListsStale = 1;
  // A current layer that does not exist is replaced by the first layer of
  // the current configuration that has no password.
  if (!ValidLayer(currentLayer) || !layers[currentLayer].defined) {
    std::int16_t chosen = -1;
    for (fw::ArrayIndex i = 1; currentConfig && i <= currentConfig->StateCount(); ++i) {
      LayerState s;
      currentConfig->GetStateAt(i, s);
      if (ValidLayer(s.layer) && layers[s.layer].defined && !LayerHasPassword(s.layer)) {
        chosen = s.layer;
        break;
      }
    }
    if (chosen < 0) {
      chosen = 0;
      layers[0].defined = 1;
      layers[0].password.Assign("");
    }
    currentLayer = -1;
    SetCurrentLayer(chosen);
  }
}

// ---- The tool handler's list writer and reader -------------------------------------

void TToolHandler::WriteElementList(TLayerG& list, std::int16_t file) {
  list.Write(file);
  // The document's own lists (1..6 the spaces' 2D lists, 7 the 3D list)
  // note their count and first element position in the element index, and
  // their group elements in the library index.
  std::int16_t number = 0;
  for (std::int16_t n = 1; document && n <= kSpaceCount && !number; ++n) {
    if (TLayerHandler* space = document->Space(n)) {
      if (space->list2D == &list) number = n;
      if (n == 1 && space->list3D == &list) number = 7;
    }
  }
  // A list a view-list block shows notes each element's file position by
  // slot as it goes, for the block to take.
  std::vector<std::int32_t>* positions = document ? WrittenPositionsOf(*document, list) : nullptr;
  const std::int32_t count = list.ElementCount();
  if (positions) positions->assign(std::size_t(std::max(count, 0)), -1);
  std::uint32_t first = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const tb::Handle h = list.ElementAt(i);
    const ElementRecord* e = ElementHeader(h);
    TTool* tool = e ? ToolOfRecord(*e) : nullptr;
    if (!tool) continue;
    const std::uint32_t position = std::uint32_t(StreamGetPosition(file));
    if (i == 0) first = position;
    if (number && tool->IsGroup()) NoteLibraryIndexEntry(*document, h, number, position);
    WriteElementWithMembers(h, file);
    // The position the write left in the record (a kind may write its
    // members before itself).
    if (positions) {
      if (const ElementRecord* written = ElementHeader(h))
        (*positions)[std::size_t(i)] = written->scratch;
    }
  }
  if (number && document->informationRecord) {
    std::uint8_t* record = reinterpret_cast<std::uint8_t*>(tb::Deref(document->informationRecord));
    const std::uint32_t count = std::uint32_t(list.ElementCount());
    std::memcpy(record + 4 + 4 * (number - 1), &count, 4);
    std::memcpy(record + 32 + 4 * (number - 1), &first, 4);
  }
}

void TToolHandler::ReadElementList(TLayerG& list, std::int16_t file, bool is3D) {
  // While the list is read the 3D drawing mode says which list it is; the
  // stored mode comes back with the tool settings read later.
  drawIn3D = is3D ? 1 : 0;
  tb::ScopeExit clearMode([this] { drawIn3D = 0; });
  TLayerG::StoredBlockPtr block = list.ReadStoredBlock(file);
  const std::int32_t count = list.StoredElementCount(*block);
  sf::CheckCount(count, kSmallestElementRecord, is3D ? "3D element list" : "element list");
  std::vector<tb::Handle> read;
  read.reserve(std::size_t(count));
  tb::OnFailure disposeRead([&] {
    for (tb::Handle& h : read) {
      if (TTool* t = ToolOfElement(h)) {
        t->DisposeElement(&h);
      } else {
        tb::DisposeHandle(h);
      }
    }
  });
  for (std::int32_t i = 0; i < count; ++i) {
    tb::Handle h;
    try {
      ReadElement(file, &h);
    } catch (const ElementRecordRefused&) {
      // The record was read past and freed: the list goes on without it,
      // and the document reader tells the user once.
      ++refusedRecords;
      continue;
    }
    // The placeholder kinds keep their places in the tool list only: an
    // element of theirs never reaches a list.
    if (TTool* t = ToolOfElement(h); t && t->DropsStoredElements()) {
      t->DisposeElement(&h);
      continue;
    }
    read.push_back(h);
  }
  list.CommitStoredBlock(*block, &read);
  disposeRead.Disarm();
}
