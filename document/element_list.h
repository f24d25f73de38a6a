// TLayerG: one element list of a drawing. It holds the handles of its
// element records in drawing order (slot 0 drawn first, furthest back), 256
// layers, the current layer, a show mode and the named layer configurations
// with their layer order. Each drawing space's element store owns one 2D
// list; the six spaces share one 3D list.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/element_index.h"
#include "document/layer_configurations.h"
#include "document/update_area.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

#pragma pack(push, 2)

// One layer of a list. Its bytes are also its stored form (82 bytes); the
// count and the block are rebuilt from the elements and mean nothing when
// read.
struct LayerRecord {
  std::int32_t elementCount = 0;
  std::uint32_t layerBlock = 0;  // handle id of the layer's element handles
  tb::Str31 name;
  std::uint8_t defined = 0;
  std::uint8_t visible = 0;
  std::uint8_t locked = 0;
  std::uint8_t padding43 = 0;
  tb::Str31 password;
  tb::RGBColor colour;
};

#pragma pack(pop)

static_assert(sizeof(LayerRecord) == 82);
static_assert(offsetof(LayerRecord, layerBlock) == 4 && offsetof(LayerRecord, name) == 8 &&
              offsetof(LayerRecord, defined) == 40 && offsetof(LayerRecord, visible) == 41 &&
              offsetof(LayerRecord, locked) == 42 && offsetof(LayerRecord, password) == 44 &&
              offsetof(LayerRecord, colour) == 76);

// Reverses the count and the three colour components of a stored record.
void SwapLayerRecord(LayerRecord& record);

inline constexpr std::int32_t kLayerCount = 256;
// The most elements one list holds: its block of handles stays below 2 GB.
inline constexpr std::int32_t kMaxListElements = INT32_MAX / 4;
inline constexpr std::uint32_t kLayerListTag = 0x4C473032;  // 'LG02'
inline constexpr std::int32_t kLayerListHeaderLength = 16;
// 'STR#' 131 item 7 is the prefix of layer names.
inline constexpr std::int16_t kLayerNameListId = 131;
inline constexpr std::int16_t kLayerNameItem = 7;
// 'STR#' 18000 item 1 names the first configuration.
inline constexpr std::int16_t kFirstConfigNameListId = 18000;

// Answers of LayerUsage and TLayerG::DeleteLayer.
enum LayerUsageCode : std::int16_t {
  kLayerFree = 0,
  kLayerHoldsElements = 1,
  kLayerIsCurrent = 2,
  kLayerHasPassword = 3,
};

// The subscriber lists' pending update (XRefListUpdateState: 0 none, 1
// rebuild, 2 redraw); adding a group or a reference and reordering the list
// set it to 1.
inline std::int16_t gXRefRefreshState = 0;
// Process-wide flag set while a tool runs with given points instead of the
// mouse, and while files are imported.
inline bool NonInteractiveFlag = false;
// The list being drawn; the object colours take layer colours from it.
inline TLayerG* gListBeingDrawn = nullptr;

using ElementProc = void (*)(tb::Handle* element, void* userData);

// The list's "layer blocks are stale" flag. Every change of a list's slots
// sets it, so setting it also marks the element indexes stale
// (NoteElementsChanged); clearing it does not.
class ListChangeFlag {
 public:
  ListChangeFlag(std::uint8_t value = 1) : value_(value) {}
  ListChangeFlag& operator=(std::uint8_t value) {
    value_ = value;
    if (value) NoteElementsChanged();
    return *this;
  }
  operator std::uint8_t() const { return value_; }

 private:
  std::uint8_t value_;
};

class TLayerG : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TLayerG)

 public:
  TLayerG();
  TLayerG(const TLayerG&) = delete;
  TLayerG& operator=(const TLayerG&) = delete;
  ~TLayerG() override;

  // ---- Life ----
  TLayerG* Initialize(std::int32_t kind);
  // Frees the element list (not the elements) with the configurations.
  void Free() override;
  void ObjectListDisposeAll();

  // ---- Element list ----
  void ObjectListAppend(tb::Handle element);
  bool ObjectListRemove(tb::Handle* element);
  bool ObjectListReplaceElement(tb::Handle* oldElement, tb::Handle newElement);
  void ObjectListSetAt(std::int32_t index, tb::Handle* element);
  void ObjectListGetAt(std::int32_t index, tb::Handle* out) const;
  bool ObjectListIndexOf(tb::Handle element, std::int32_t* index);
  // The same, trying the slot `hint` (where the element was last seen)
  // before walking the slots.
  bool ObjectListIndexOf(tb::Handle element, std::int32_t hint, std::int32_t* index);
  // Closes up the empty slots from slot `from` on (the slots before it are
  // known to hold no gap, and are not read).
  void ObjectListCompact(std::int32_t from = 0);
  bool ObjectListValidate();
  // ---- Undo mark ----
  // An undo record names elements by their slots and finds what its edit
  // appended behind the mark. While a record is live (from
  // ObjectListMarkCount to ObjectListClearMark) the list notes the empty
  // slots each compaction closes up, and ObjectListRestoreMarkedSlots opens
  // them again, so that a save or an import that packs the list in between
  // cannot make the record's slots name other elements.
  void ObjectListMarkCount();
  void ObjectListClearMark();
  void ObjectListRestoreMarkedSlots();
  // The number the slot had when the mark was set (the slot itself when no
  // compaction came between).
  std::int32_t SlotAtMark(std::int32_t slot) const;
  bool HasLiveMark() const { return markLive_; }
  void ObjectListDiscardFromMark(UpdateArea* area);
  void ObjectSetLayer(tb::Handle* element, std::int16_t layer);
  void RebuildLayerLists();
  // Fills the layer blocks from the layer of each slot (-1: none).
  void FillLayerLists(const std::vector<std::int16_t>& layerOf);
  void ObjectListSendBackward(bool perLayer, bool allTheWay);
  void ObjectListBringForward(bool perLayer, bool allTheWay);
  void ObjectListForEach(ElementProc proc, void* userData);
  void ForEachSelectedObject(ElementProc proc, void* userData);
  void ClearElementScratch();
  void MarkOverlappingElements(tb::Handle element);

  // ---- Iterations (repeat while they answer true) ----
  // The cursors of the list's walks, kept by a caller that walks the list
  // inside another walk and puts them back afterwards.
  struct IterationState {
    std::int32_t forward = 0, backward = 0, walkLayer = -1;
    std::int16_t orderPosition = 0;
    tb::Handle layerBlock;
  };
  IterationState SaveIteration() const {
    return {forwardCursor, backwardCursor, walkLayer_, orderPosition, currentLayerBlock};
  }
  void RestoreIteration(const IterationState& s) {
    forwardCursor = s.forward;
    backwardCursor = s.backward;
    walkLayer_ = s.walkLayer;
    orderPosition = s.orderPosition;
    currentLayerBlock = s.layerBlock;
  }
  void ObjectListBeginIteration();
  bool ObjectListNext(tb::Handle* out);
  bool ObjectListNextVisible(tb::Handle* out);
  bool ObjectListNextSelectedVisible(tb::Handle* out);
  bool ObjectListNextNotShown(tb::Handle* out);
  bool ObjectListNextGroup2(tb::Handle* out);
  bool ObjectListNextGroup1(tb::Handle* out);
  bool ObjectListNextXRef(tb::Handle* out);
  bool ObjectListPrevEditable(tb::Handle* out);

  // ---- Searches ----
  tb::Handle FindLastSelectedInLayer(std::int16_t layer);
  tb::Handle FindLastSelectedObject(bool layerOrder);
  std::int16_t FindLayerByName(const tb::Str255& name) const;

  // ---- Snap queries ----
  bool ObjectListSnapPoint(double point[2], double* tolerance);
  bool ObjectListSnapPointAlt(double point[2], double tolerance);

  // ---- Layer order and configurations ----
  std::int32_t LayerMasterOrderCount() const;
  std::int32_t LayerOrderCount() const;
  std::int32_t LayerOrderAt(std::int16_t position) const;
  std::int32_t LayerOrderPositionOf(std::int32_t layer) const;
  TLayerConfig* FirstLayerConfig() const;
  void ApplyLayerConfiguration(std::int16_t n, UpdateArea* area);
  void ObjectListBeginLayer(bool visibleOnly);
  bool ObjectListNextInLayer(tb::Handle* out);
  bool ObjectListNextVisibleInLayer(tb::Handle* out);
  bool ObjectListNextSelectedInLayer(tb::Handle* out);
  // The layers a forward layer walk goes through (those of the master
  // order), each marked: a caller that wants the walk's elements but not
  // its order reads the list in its own order, which memory serves faster,
  // and keeps the elements on marked layers (after RebuildLayerLists, as
  // the walk would).
  std::array<bool, kLayerCount> LayersInWalk() const;
  void AdvanceLayerForward(bool visibleOnly);
  void ObjectListBeginByLayerBackward();
  bool ObjectListPrevByLayer(tb::Handle* out);
  void AdvanceLayerBackward(bool visibleAndUnlockedOnly);

  // ---- Layers ----
  bool CreateLayer(std::int16_t* layer, bool useGiven);
  std::int16_t DeleteLayer(std::int16_t layer);
  std::int16_t LayerUsage(std::int16_t layer);
  bool SetCurrentLayer(std::int16_t layer);
  std::int16_t CurrentLayer() const { return currentLayer; }
  // True at once for a layer without a password or not locked; else asks
  // for the password (dialog 1012), which a correct entry then removes.
  bool ConfirmUseOfLockedLayer(std::int16_t layer);
  // The same question; with clearOnSuccess false a correct entry changes
  // nothing (the caller applies the change later).
  bool AskLayerPassword(std::int16_t layer, bool clearOnSuccess);
  // How many layers to add (dialog 1009); 0 when cancelled.
  std::int16_t RunAddLayersDialog();
  bool FindFirstFreeLayer(std::int16_t* layer) const;
  bool LayerIsDefined(std::int16_t layer) const;
  bool LayerIsVisible(std::int16_t layer) const;
  bool LayerIsLocked(std::int16_t layer) const;
  bool LayerIsEditable(std::int16_t layer) const { return !LayerIsLocked(layer); }
  void LayerSetDefined(std::int16_t layer, bool flag);
  void LayerSetVisible(std::int16_t layer, bool flag);
  void LayerSetLocked(std::int16_t layer, bool flag);
  void LayerGetNameAndFlags(std::int16_t layer, tb::Str31& name, bool* visible, bool* locked) const;
  void LayerSetName(std::int16_t layer, const tb::Str31& name);
  void LayerSetPassword(std::int16_t layer, const tb::Str255& password);
  void LayerGetPassword(std::int16_t layer, tb::Str31& password) const;
  bool LayerHasPassword(std::int16_t layer) const;
  tb::RGBColor LayerGetColour(std::int16_t layer) const;
  void LayerSetColour(std::int16_t layer, const tb::RGBColor& colour);
  void LayerSetDefaultColour(std::int16_t layer);
  std::int32_t LayerElementCount(std::int16_t layer);

  // ---- Layer-wide element operations ----
  void LayerAddToUpdateArea(std::int16_t layer, UpdateArea* area);
  void LayerSetObjectsSelected(std::int16_t layer, bool select, UpdateArea* area);
  void LayerSetObjectsHidden(std::int16_t layer, bool hidden, UpdateArea* area);
  void HideOtherLayers(bool visible, UpdateArea* area);
  void DeselectObjectsOnLockedLayers(UpdateArea* area);
  void MoveSelectedToLayer(std::int16_t layer, bool move, UpdateArea* area);
  void ShowAllLayers(UpdateArea* area);
  void ShowSelectionOnly(UpdateArea* area);
  void ShowCurrentLayerOnly(UpdateArea* area);

  // ---- Stored block 'LG02' ----
  // Compacts, then writes the header, the 256 layer records and the
  // configurations. A drawing's block is read back by the tool handler's
  // ReadElementList, which reads the element records after it
  // (ReadStoredBlock, then CommitStoredBlock).
  void Write(std::int16_t file);

  // The block as read, before the list takes it: readers that read more
  // after the block (the element records) commit only when all was read.
  struct StoredBlock;
  struct StoredBlockDeleter {
    void operator()(StoredBlock* block) const;
  };
  using StoredBlockPtr = std::unique_ptr<StoredBlock, StoredBlockDeleter>;
  StoredBlockPtr ReadStoredBlock(std::int16_t file);
  std::int32_t StoredElementCount(const StoredBlock& block) const;
  // Takes the block read: the list's elements are disposed of, its layer
  // records and configurations replaced, and the slots filled with
  // `elements` (the element count read when none are given).
  void CommitStoredBlock(StoredBlock& block, const std::vector<tb::Handle>* elements);

  // ---- Index by 2D bounds ----
  // The slots, in drawing order, of the elements whose bounds may meet the
  // world rectangle (every element that does is among them).
  void SlotsMeeting(const RealRect& rect, std::vector<std::int32_t>& out) const {
    index_.SlotsMeeting(*this, rect, out);
  }
  ElementIndex& Index() const { return index_; }

  // ---- Access ----
  std::int32_t ElementCount() const { return elementCount; }
  tb::Handle ElementAt(std::int32_t slot) const;
  tb::Handle ElementBlock() const { return elements; }
  tb::Handle LayerBlock(std::int16_t layer) const { return tb::Handle(layers[layer].layerBlock); }
  TLayerConfig* CurrentConfig() const { return currentConfig; }
  TLayerConfigList* Configs() const { return configs; }
  TLayerOrderList* MasterOrder() const { return masterOrder; }
  // Makes the configuration at the 1-based index current (no other effect).
  void SetCurrentConfig(TLayerConfig* config) { currentConfig = config; }

  // ---- Fields, in stored order where stored ----
  std::uint32_t tag = kLayerListTag;
  std::int16_t currentLayer = 0;
  std::int32_t elementCount = 0;
  std::uint8_t active = 1;
  std::uint8_t readOnly = 0;
  std::int32_t showMode = 1;
  LayerRecord layers[kLayerCount];
  tb::Handle elements;
  TLayerOrderList* masterOrder = nullptr;  // owned by the first configuration
  TLayerConfig* currentConfig = nullptr;
  TLayerConfigList* configs = nullptr;  // owned
  std::int32_t mark = 0;
  std::int32_t documentWord = 0;
  ListChangeFlag layerListsStale = 1;
  std::int32_t forwardCursor = 0;
  std::int32_t backwardCursor = 0;
  std::int16_t orderPosition = 0;
  tb::Handle currentLayerBlock;
  std::int32_t kind = 1;  // 1 2D list, 2 3D list
  std::uint8_t visibilityChanged = 0;
  // The selection census stamp at which a walk last left no element of the
  // list selected (0 never): while it holds, only the elements noted since
  // can be selected.
  std::uint64_t clearedAtCensus = 0;

 private:
  mutable ElementIndex index_;
  // Walk state of the by-layer walks: the layer being visited.
  std::int32_t walkLayer_ = -1;
  // Whether an undo record names this list's slots, and the slots each
  // compaction since its mark closed up (ascending, in the slot numbers
  // before that compaction), oldest first.
  bool markLive_ = false;
  std::vector<std::vector<std::int32_t>> packsSinceMark_;
  void FreeLayerBlocks();
  bool ValidLayer(std::int16_t layer) const { return layer >= 0 && layer < kLayerCount; }
  void MoveSlot(std::int32_t from, std::int32_t to);
  void SendBackwardSlots(bool perLayer, bool allTheWay);
  void ReverseSlots();
  template <class Pred>
  bool NextForward(tb::Handle* out, Pred pred);
  bool NextInLayerWalk(tb::Handle* out, bool visibleOnly, bool selectedOnly);
  // Builds the first configuration from the layer records, for a block
  // that stores none.
  void BuildConfigFromLayers();
};
