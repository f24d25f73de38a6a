#include "attributes/document_binding.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "attributes/attribute_records.h"
#include "attributes/attribute_stream.h"
#include "attributes/element_header.h"
#include "attributes/hatchs_handler.h"
#include "attributes/material_document.h"
#include "core/layout_links.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/attribute_handover.h"
#include "document/document_blocks.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_tables.h"
#include "platform/failures/failures.h"

ORB_FW_DEFINE_CLASS(TDocumentAttributeTables, TObject)

// The header fields the tables and the command read and change are the
// document's element header fields.
static_assert(offsetof(ElementRecord, pen) == kElementPenRecordOffset);
static_assert(offsetof(ElementRecord, fillPattern) == kElementFillValueOffset);
static_assert(offsetof(ElementRecord, penColour) == kElementPenColourOffset);
static_assert(offsetof(ElementRecord, fillColour) == kElementFillColourOffset);
static_assert(kElementRecordSize == kElementAttributeHeaderSize);

namespace {

DocumentToolSelector gToolSelector = nullptr;
DocumentMaterialAssigner gMaterialAssigner = nullptr;

// Makes the set and points the slots (materials, colours, line weights,
// line heads, line types, fill patterns, hatches, element classes) into it.
fw::TObject* MakeDocumentTables(TMainDocument& document,
                                std::array<fw::TObject*, kAttributeTableCount>& slots) {
  auto* set = new TDocumentAttributeTables();
  try {
    set->tables = std::make_unique<TAttributeTables>(document.layout);
    set->commandTarget = std::make_unique<TDocumentCommandTarget>(document);
  } catch (...) {
    set->Free();
    throw;
  }
  TAttributeTables& t = *set->tables;
  slots = {&t.Materials(), &t.Colours(),      &t.LineWeights(), &t.LineHeads(),
           &t.LineTypes(), &t.FillPatterns(), &t.Hatches(),     &t.ElementClasses()};
  // An entry the user adds, changes or deletes is a change of the drawing
  // (the tables live as long as the drawing).
  for (fw::TObject* slot : slots) {
    if (auto* table = dynamic_cast<TGenericAttributesHandler*>(slot))
      table->userChanged = [&document] { document.SetChangeCount(document.GetChangeCount() + 1); };
  }
  return set;
}

TLayerHandler* CurrentSpace(const TMainDocument& document) {
  return document.currentSpace ? document.currentSpace : document.Space(1);
}

// The elements of a list in slot order (empty slots left out).
template <class F>
bool WalkList(const TLayerG* list, F&& visit) {
  if (!list) return false;
  for (std::int32_t slot = 0; slot < list->ElementCount(); ++slot) {
    const tb::Handle h = list->ElementAt(slot);
    if (h && visit(h)) return true;
  }
  return false;
}

}  // namespace

// ---- Installation and look-up ------------------------------------------------------

namespace {

// The attribute block of a drawing file: the tables written through a
// counting pass and a memory context of the counted length.
tb::Handle WriteDocumentAttributeBlock(TMainDocument& document) {
  TAttributeTables* tables = DocumentAttributeTables(document);
  if (!tables) return tb::kNoHandle;
  const AttributeDocument doc{};
  std::int32_t length = 0;
  {
    StreamScope count(0, 0, kStreamCount, false);
    tables->WriteAttributeTables(&doc);
    length = StreamGetPosition(0);
  }
  if (length <= 0) return tb::kNoHandle;
  StreamScope scope(1, length, kStreamWrite, false);
  tables->WriteAttributeTables(&doc);
  return StreamAttachHandle(tb::kNoHandle);
}

// Reads the block into the document's tables (in the file's byte order);
// false when the document has no tables.
bool ReadDocumentAttributeBlock(TMainDocument& document, tb::Handle block) {
  TAttributeTables* tables = DocumentAttributeTables(document);
  if (!tables) return false;
  tb::Handle copy = block;
  if (tb::HandToHand(&copy) != tb::kNoErr) tb::Failure(tb::kMemFullErr);
  AttributeDocument doc{};
  doc.otherByteOrder = ReadingOtherByteOrder();
  doc.oldFormat = OldFormatFlag != 0;
  // Material names resolve in the materials folder beside the drawing too.
  doc.drawingFile = DrawingFileOnDisk(&document);
  StreamScope scope(0, 0, kStreamRead, false);
  StreamAttachHandle(copy);
  // A table block that is not understood ends the block: the tables after
  // it keep their built-in entries and the drawing goes on opening.
  tables->ReadAttributeTables(&doc);
  return true;
}

const AttributeBlockProcs kAttributeBlockProcs = {WriteDocumentAttributeBlock,
                                                  ReadDocumentAttributeBlock};

// The report texts name attribute entries through the document's slots.
void NameDocumentEntry(TMainDocument& document, AttributeSlot slot, std::int16_t index,
                       tb::Str255& name) {
  const auto at = static_cast<std::size_t>(slot);
  if (at >= document.attributeTables.size()) return;
  if (auto* table = dynamic_cast<TGenericAttributesHandler*>(document.attributeTables[at]))
    table->GetEntryName(index, name);
}

void ClearDocumentUserEntries(TMainDocument& document) {
  if (TAttributeTables* tables = DocumentAttributeTables(document))
    tables->ClearUserAttributeEntries();
}

// The attribute test and renumbering of one element, on its common header
// and its class block; the hand-over walks the members itself.
class THandOverSpace : public TAttributeSpace {
 public:
  bool ForEachElement(const ElementVisitor&) override { return false; }
  bool ForEachNamedEntryElement(const ElementVisitor&) override { return false; }
  void ForEachVisibleEditableBackward(const ElementVisitor&) override {}
  bool SetSelected(tb::Handle, bool) override { return false; }
  void BeginUpdateArea() override {}
  void AddToUpdateArea(tb::Handle) override {}
  void InvalidateUpdateArea() override {}
  bool ReadElementClassBlock(tb::Handle element, ElementClassBlock* block) override {
    const ElementRecord* e = ElementHeader(element);
    if (!e || !e->extraData) return false;
    const tb::Handle extra(e->extraData);
    if (tb::GetHandleSize(extra) < static_cast<tb::Size>(sizeof(ElementClassBlock))) return false;
    std::memcpy(block, tb::Deref(extra), sizeof(ElementClassBlock));
    return true;
  }
};

// The document's tables as the hand-over between documents sees them.
class TDocumentHandOverTables : public AttributeHandOverTables {
 public:
  bool HasTables(TMainDocument& d) override { return DocumentAttributeTables(d) != nullptr; }
  bool ReadTables(TMainDocument& d, std::int32_t, bool) override {
    TAttributeTables* tables = DocumentAttributeTables(d);
    if (!tables) return false;
    AttributeDocument doc{};
    try {
      return tables->ReadAttributeTables(&doc);
    } catch (const tb::FailureError&) {
      // A block cut short: the caller refuses the tables.
      return false;
    }
  }
  void ClearUserEntries(TMainDocument& d) override { ClearDocumentUserEntries(d); }
  std::int16_t BuiltInCount(TMainDocument& d, std::int16_t k) override {
    return Table(d, k)->BuiltInCount();
  }
  std::int16_t EntryCount(TMainDocument& d, std::int16_t k) override {
    return Table(d, k)->CountEntries();
  }
  std::vector<std::uint8_t> GetEntry(TMainDocument& d, std::int16_t k, std::int16_t n) override {
    TAttributesHandler* t = Table(d, k);
    std::vector<std::uint8_t> entry = t->EntryBuffer();
    t->GetEntry(n, entry.data());
    return entry;
  }
  std::int16_t FindEntry(TMainDocument& d, std::int16_t k, const void* entry) override {
    return Table(d, k)->FindEntry(entry);
  }
  bool IsFull(TMainDocument& d, std::int16_t k) override { return Table(d, k)->IsFull(); }
  void AddEntry(TMainDocument& d, std::int16_t k, const void* entry) override {
    Table(d, k)->AddEntry(entry);
  }
  void PrepareTransferredEntry(TMainDocument& d, std::int16_t k, void* entry) override {
    Table(d, k)->PrepareTransferredEntry(entry);
  }
  void EntriesTransferred(TMainDocument& d, std::int16_t k, TMainDocument& receiving) override {
    AttributeDocument doc{};
    if (fw::TFile* file = receiving.GetFile()) doc.drawingFile = file->GetPath();
    Table(d, k)->EntriesTransferred(&doc);
  }
  bool ElementUsesEntry(TMainDocument& d, std::int16_t k, tb::Handle element, std::int16_t n,
                        const void* entry) override {
    return Table(d, k)->ElementUsesEntry(space_, element, n, entry);
  }
  // The tables whose numbers sit in the common header change it in one
  // read and one write per element; the others go entry by entry.
  void RemapEntriesInElement(TMainDocument& d, std::int16_t k, tb::Handle element,
                             const IndexMap& map) override {
    if (k < kLineWeightsTable || k > kHatchesTable || !ElementHeader(element)) {
      AttributeHandOverTables::RemapEntriesInElement(d, k, element, map);
      return;
    }
    // A mesh keeps its mapping and material where other kinds keep their
    // pen record and fill value: it uses none of these tables.
    if (const TTool* tool = ToolOfElement(element); tool && tool->is3DKind) return;
    ElementAttributes a = ReadElementAttributes(element);
    const auto value = [k](std::int16_t n) -> std::int16_t {
      if (k != kHatchesTable) return n;
      return static_cast<std::int16_t>(n < 0 ? -(-n + kHatchFillBase) : n + kHatchFillBase);
    };
    bool changed = false;
    const auto apply = [&](std::int16_t& field) {
      for (const auto& [from, to] : map) {
        if (field == value(from)) {
          field = value(to);
          changed = true;
          return;
        }
      }
    };
    switch (k) {
      case kLineWeightsTable:
        apply(a.pen.lineWeight);
        break;
      case kLineHeadsTable:
        apply(a.pen.startHead);
        apply(a.pen.endHead);
        break;
      case kLineTypesTable:
        apply(a.pen.lineType);
        break;
      default:  // fill patterns and hatches share the fill value
        apply(a.fillValue);
        break;
    }
    if (changed) WriteElementAttributes(element, a);
  }
  bool ElementsHoldNumbers(TMainDocument&, std::int16_t k) override { return k != kColoursTable; }
  void RemapInElement(TMainDocument& d, std::int16_t k, tb::Handle element, std::int16_t oldIndex,
                      std::int16_t newIndex) override {
    Table(d, k)->ReplaceInElement(space_, element, oldIndex, newIndex);
  }

 private:
  // The last document's tables are kept: the hand-over asks for them once
  // per element and entry.
  // The key is the table set's object id, which no later set reuses.
  TAttributesHandler* Table(TMainDocument& d, std::int16_t k) {
    const std::uint32_t id = d.attributeTableSet ? d.attributeTableSet->GetObjectId() : 0;
    if (id != lastSet_ || !lastTables_) {
      lastSet_ = id;
      lastTables_ = DocumentAttributeTables(d);
    }
    return lastTables_->Table(k);
  }
  std::uint32_t lastSet_ = 0;
  TAttributeTables* lastTables_ = nullptr;
  THandOverSpace space_;
};

TDocumentHandOverTables gHandOverTables;

}  // namespace

void InstallDocumentAttributeTables() {
  SetAttributeTablesMaker(MakeDocumentTables);
  SetAttributeBlockProcs(&kAttributeBlockProcs);
  SetUserAttributeEntriesClearer(ClearDocumentUserEntries);
  SetAttributeEntryNamer(NameDocumentEntry);
  SetAttributeHandOverTables(&gHandOverTables);
}

void UninstallDocumentAttributeTables() {
  SetAttributeHandOverTables(nullptr);
  SetAttributeEntryNamer(nullptr);
  SetUserAttributeEntriesClearer(nullptr);
  SetAttributeTablesMaker(nullptr);
  SetAttributeBlockProcs(nullptr);
}

TDocumentAttributeTables* DocumentAttributeSet(const TMainDocument& document) {
  return dynamic_cast<TDocumentAttributeTables*>(document.attributeTableSet);
}

TAttributeTables* DocumentAttributeTables(const TMainDocument& document) {
  TDocumentAttributeTables* set = DocumentAttributeSet(document);
  return set ? set->tables.get() : nullptr;
}

TDocumentCommandTarget* DocumentCommandTarget(const TMainDocument& document) {
  TDocumentAttributeTables* set = DocumentAttributeSet(document);
  return set ? set->commandTarget.get() : nullptr;
}

DocumentToolSelector SetDocumentToolSelector(DocumentToolSelector selector) {
  return std::exchange(gToolSelector, selector);
}

DocumentMaterialAssigner SetDocumentMaterialAssigner(DocumentMaterialAssigner assigner) {
  return std::exchange(gMaterialAssigner, assigner);
}

// ---- TDocumentCommandTarget -------------------------------------------------------

bool TDocumentCommandTarget::IsSetUp() {
  // The drawing views come with the window code; until then the document's
  // own parts are the references a set-up command holds.
  return document_.undo && CurrentSpace(document_) && document_.toolHandler &&
         document_.drawingContext && document_.layout;
}

CurrentAttributes TDocumentCommandTarget::GetCurrentAttributes() {
  CurrentAttributes c;
  if (TToolHandler* h = document_.toolHandler) {
    c.pen = h->currentPen;
    c.penColour = h->penColour;
    c.fillColour = h->fillColour;
    c.textColour = h->textColour;
    c.fillValue = h->currentFill;
    c.headPlacement = h->headMode;
    c.mappingMode = static_cast<std::int16_t>(h->mappingKind);
  }
  if (TDocumentAttributeTables* set = DocumentAttributeSet(document_)) {
    c.material = set->currentMaterial;
    c.materialMode = set->materialMode;
  }
  return c;
}

void TDocumentCommandTarget::SetCurrentAttributes(const CurrentAttributes& c) {
  if (TToolHandler* h = document_.toolHandler) {
    h->currentPen = c.pen;
    h->penColour = c.penColour;
    h->fillColour = c.fillColour;
    h->textColour = c.textColour;
    h->currentFill = c.fillValue;
    h->headMode = c.headPlacement;
    h->mappingKind = c.mappingMode;
  }
  if (TDocumentAttributeTables* set = DocumentAttributeSet(document_)) {
    set->currentMaterial = c.material;
    set->materialMode = c.materialMode;
  }
}

bool TDocumentCommandTarget::CurrentToolIsText() {
  const TToolHandler* h = document_.toolHandler;
  return h && h->CurrentToolIsText();
}

bool TDocumentCommandTarget::HasAttributeTargetElement() {
  return document_.selectionObject != nullptr;
}

bool TDocumentCommandTarget::ModifierKeyHeld() { return gLastEventShiftDown; }

TColorsHandler* TDocumentCommandTarget::Colours() {
  TAttributeTables* tables = DocumentAttributeTables(document_);
  return tables ? &tables->Colours() : nullptr;
}

std::vector<tb::Handle> TDocumentCommandTarget::SelectedElements() {
  std::vector<tb::Handle> out;
  TLayerHandler* space = CurrentSpace(document_);
  if (!space) return out;
  for (const TLayerG* list : {space->list2D, space->list3D}) {
    if (!list || list->readOnly) continue;
    WalkList(list, [&](tb::Handle h) {
      const ElementRecord* e = ElementHeader(h);
      if (e && e->selected) out.push_back(h);
      return false;
    });
  }
  return out;
}

tb::Handle TDocumentCommandTarget::CopyElement(tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return tb::kNoHandle;
  tb::Handle copy = element;
  tool->DuplicateElement(&copy);
  return copy == element ? tb::kNoHandle : copy;
}

void TDocumentCommandTarget::SwapElementContents(tb::Handle element, tb::Handle copy) {
  // The blocks trade their bytes; the extra-data block goes with the header
  // that names it, so each block keeps owning exactly one.
  const tb::Size a = tb::GetHandleSize(element);
  const tb::Size b = tb::GetHandleSize(copy);
  std::vector<std::uint8_t> saved(tb::Deref(element), tb::Deref(element) + a);
  tb::SetHandleSize(element, b);
  tb::FailMemError();
  tb::SetHandleSize(copy, a);
  if (tb::MemError() != 0) {
    tb::SetHandleSize(element, a);
    tb::FailMemError();
  }
  std::memcpy(tb::Deref(element), tb::Deref(copy), static_cast<std::size_t>(b));
  std::memcpy(tb::Deref(copy), saved.data(), static_cast<std::size_t>(a));
}

void TDocumentCommandTarget::DisposeElementCopy(tb::Handle copy) {
  if (!copy) return;
  if (TTool* tool = ToolOfElement(copy)) {
    tool->DisposeElement(&copy);
  } else {
    tb::DisposeHandle(copy);
  }
}

void TDocumentCommandTarget::RedrawElements(const std::vector<tb::Handle>& elements) {
  TLayerHandler* space = CurrentSpace(document_);
  if (!space) return;
  // An attribute change keeps an element's place: its bounds are both the
  // old and the new place.
  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  for (tb::Handle h : elements) UpdateAreaAddElement(area, h);
  space->InvalidateArea(area);
}

void TDocumentCommandTarget::ApplyEditKind(tb::Handle element, std::int16_t editKind,
                                           const CurrentAttributes&) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  TransformRecord record;
  TransformRecordInit(record);
  record.code = editKind;
  // Attribute edits change the element in place.
  tb::Handle edited = element;
  tool->ApplyTransform(&edited, record, nullptr, nullptr);
}

void TDocumentCommandTarget::TransformSelectionByDialog(bool ask) {
  // With the material mode off the mapping's options are asked too.
  const TDocumentAttributeTables* set = DocumentAttributeSet(document_);
  const bool askOptions = ask || !set || set->materialMode == 0;
  if (gMaterialAssigner && document_.toolHandler)
    gMaterialAssigner(*document_.toolHandler, askOptions);
}

void TDocumentCommandTarget::SelectToolById(std::int16_t command) {
  if (gToolSelector && document_.toolHandler) gToolSelector(*document_.toolHandler, command);
}

void TDocumentCommandTarget::MarkPropertiesDirty() {
  DocumentRefreshMarks().propertiesWindow = true;
}

// ---- TDocumentAttributeSpace --------------------------------------------------------

TDocumentAttributeSpace::TDocumentAttributeSpace(TLayerHandler& space) : space_(space) {
  UpdateAreaInit(area_);
}

std::vector<TLayerG*> TDocumentAttributeSpace::Lists() const {
  std::vector<TLayerG*> lists;
  if (space_.list2D) lists.push_back(space_.list2D);
  if (space_.list3D) lists.push_back(space_.list3D);
  return lists;
}

std::vector<TLayerG*> TDocumentAttributeSpace::AllLists() const {
  // The space's own 2D list first, then the other spaces' 2D lists, then the
  // 3D list they share, once.
  std::vector<TLayerG*> lists;
  if (space_.list2D) lists.push_back(space_.list2D);
  if (TMainDocument* d = space_.document) {
    for (TLayerHandler* other : d->spaces)
      if (other && other != &space_ && other->list2D) lists.push_back(other->list2D);
  }
  if (space_.list3D) lists.push_back(space_.list3D);
  return lists;
}

bool TDocumentAttributeSpace::ForEachElement(const ElementVisitor& visit) {
  // The tables belong to the document: an entry is in use, and is
  // renumbered, in every space of it.
  for (TLayerG* list : AllLists())
    if (WalkList(list, visit)) return true;
  return false;
}

bool TDocumentAttributeSpace::ForEachNamedEntryElement(const ElementVisitor& visit) {
  // The symbol definitions of both tables: an entry that a symbol uses is
  // in use. Only the definitions are visited; their kinds answer for their
  // members, so that no member is renumbered twice.
  TMainDocument* d = space_.document;
  if (!d) return false;
  for (std::int16_t table : {2, 3}) {
    for (std::uint32_t i = 0; i < NamedEntryCount(*d, table); ++i) {
      const tb::Handle definition(NamedEntry(*d, table, i).definition);
      if (definition && visit(definition)) return true;
    }
  }
  return false;
}

bool TDocumentAttributeSpace::ForEachElementAndMember(tb::Handle element,
                                                      const ElementVisitor& visit) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return TAttributeSpace::ForEachElementAndMember(element, visit);
  struct Walk {
    const ElementVisitor* visit;
    bool stopped = false;
  } walk{&visit};
  tb::Handle node = element;
  tool->ForEachMember(
      &node,
      [](tb::Handle* member, void* data) {
        auto* w = static_cast<Walk*>(data);
        if (!w->stopped && member && *member) w->stopped = (*w->visit)(*member);
      },
      &walk);
  return walk.stopped;
}

void TDocumentAttributeSpace::ForEachVisibleEditableBackward(const ElementVisitor& visit) {
  for (TLayerG* list : Lists()) {
    if (list->readOnly) continue;
    // Hidden elements and those on hidden or locked layers are left out.
    for (std::int32_t slot = list->ElementCount() - 1; slot >= 0; --slot) {
      const tb::Handle h = list->ElementAt(slot);
      const ElementRecord* e = ElementHeader(h);
      if (!e || e->hidden) continue;
      const std::int16_t layer = e->layer;
      if (layer < 0 || layer >= kLayerCount || !list->LayerIsVisible(layer) ||
          list->LayerIsLocked(layer))
        continue;
      if (visit(h)) return;
    }
  }
}

bool TDocumentAttributeSpace::SetSelected(tb::Handle element, bool selected) {
  if (TTool* tool = ToolOfElement(element)) return tool->SetSelected(element, selected ? 1 : 0);
  ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  return std::exchange(e->selected, std::uint8_t(selected ? 1 : 0)) != 0;
}

void TDocumentAttributeSpace::BeginUpdateArea() {
  UpdateAreaInitForView(area_, space_.ViewIndex());
}

void TDocumentAttributeSpace::AddToUpdateArea(tb::Handle element) {
  UpdateAreaAddElement(area_, element);
}

void TDocumentAttributeSpace::InvalidateUpdateArea() {
  space_.InvalidateArea(area_);
  UpdateAreaInitForView(area_, space_.ViewIndex());
}

bool TDocumentAttributeSpace::ReadElementClassBlock(tb::Handle element, ElementClassBlock* block) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !e->extraData) return false;
  const tb::Handle extra(e->extraData);
  if (tb::GetHandleSize(extra) < static_cast<tb::Size>(sizeof(ElementClassBlock))) return false;
  std::memcpy(block, tb::Deref(extra), sizeof(ElementClassBlock));
  return true;
}

bool TDocumentAttributeSpace::RemapAttributeIndex(tb::Handle element, std::int32_t code,
                                                  std::int16_t index, const void* entry,
                                                  std::int16_t newValue) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return TAttributeSpace::RemapAttributeIndex(element, code, index, entry, newValue);
  // The colour codes compare a colour value; the others an index.
  tb::RGBColor colour{};
  const bool byColour = entry && (code == 2 || code == 6);
  if (byColour) std::memcpy(&colour, entry, sizeof colour);
  return tool->RemapAttributeIndex(element, std::int16_t(code), index, newValue,
                                   byColour ? &colour : nullptr);
}

void TDocumentAttributeSpace::LowerAttributeIndices(tb::Handle element, std::int32_t code,
                                                    std::int16_t above, std::int16_t upTo,
                                                    std::int16_t count) {
  if (TTool* tool = ToolOfElement(element))
    tool->ShiftAttributeIndexes(element, std::int16_t(code), above, count, upTo);
  else
    TAttributeSpace::LowerAttributeIndices(element, code, above, upTo, count);
}
