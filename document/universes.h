// Layer universes: named alternative sets of the six drawing spaces of a
// document, each seen through its own view transform and carrying its own
// origin memories and saved views. Universe 1 holds the document's own
// spaces, universe 2 is the working universe, 3 and up are saved ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/view_transform.h"
#include "platform/framework/dynamic_array.h"
#include "platform/memory/object_registry.h"

class TLayerHandler;
class TMainDocument;
class TOriginMemoryList;
class TSnapshotList;

inline constexpr std::int32_t kUniverseRecordSize = 252;
inline constexpr std::int32_t kMaxUserUniverses = 32;

#pragma pack(push, 1)

// One element of the universe list. Spaces and lists are held by their
// object ids.
struct LayerUniverseRecord {
  ViewTransformRecord view;
  std::uint8_t ownsSpaces = 0;  // the six spaces were made for this record
  std::uint8_t reserved = 0;
  tb::ObjectId spaces[6] = {};  // TLayerHandler
  tb::ObjectId origins = 0;     // TOriginMemoryList or none
  tb::ObjectId savedViews = 0;  // TSnapshotList or none
};
static_assert(sizeof(LayerUniverseRecord) == kUniverseRecordSize);
static_assert(offsetof(LayerUniverseRecord, ownsSpaces) == 218);
static_assert(offsetof(LayerUniverseRecord, spaces) == 220);
static_assert(offsetof(LayerUniverseRecord, origins) == 244);
static_assert(offsetof(LayerUniverseRecord, savedViews) == 248);

#pragma pack(pop)

// The universes of a document, numbered from 1, in insertion order.
class TLayersUniverseList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TLayersUniverseList)
 public:
  TLayersUniverseList() = default;
  TLayersUniverseList(const TLayersUniverseList&) = default;
  // Element size 252; universes keep the order they were appended in.
  void Initialize();
};

void LayerUniverseRecordInit(LayerUniverseRecord& record);
void LayerUniverseRecordDone(LayerUniverseRecord& record);
// The record's spaces, origin list and saved-view list (null when none).
TLayerHandler* UniverseSpace(const LayerUniverseRecord& record, int n);
TOriginMemoryList* UniverseOrigins(const LayerUniverseRecord& record);
TSnapshotList* UniverseSavedViews(const LayerUniverseRecord& record);

// Six new spaces sharing the document's 3D list, undo recorder, layout and
// tool handler; the record owns them.
void CreateUniverseSpaces(LayerUniverseRecord& record, TMainDocument& document);
// Forgets the spaces; with dispose, frees each one's 2D list and the space.
void ReleaseUniverseSpaces(LayerUniverseRecord& record, bool dispose);
// Takes the document's six live spaces (first releasing owned ones when
// asked).
void AdoptDocumentSpaces(LayerUniverseRecord& record, TMainDocument& document, bool release);
// A new origin list with the two fixed origins; the old one is freed.
void NewOriginList(LayerUniverseRecord& record);
// A new empty saved-view list; the old one is freed.
void NewSnapshotList(LayerUniverseRecord& record);
// Frees the record's origin and saved-view lists.
void ReleaseUniverseLists(LayerUniverseRecord& record);
bool UniverseHas2DElements(const LayerUniverseRecord& record);

std::int32_t UniverseCount(const TLayersUniverseList& list, bool withoutFirstTwo);
void GetLayerUniverse(const TLayersUniverseList& list, std::int32_t n, LayerUniverseRecord& out);
void ReplaceUniverseAt(TLayersUniverseList& list, std::int32_t n,
                       const LayerUniverseRecord& record);
void AppendUniverse(TLayersUniverseList& list, const LayerUniverseRecord& record);
void DeleteUniverseAt(TLayersUniverseList& list, std::int32_t n);

// The stream form of one universe. The spaces are written when asked and
// the record owns them.
void WriteLayerUniverse(const LayerUniverseRecord& record, TMainDocument& document,
                        std::int16_t file, bool writeSpaces);
// Reads one universe into the record. Damaged data raises failure 1 naming
// the record; the layout's current space is restored in every case.
void ReadLayerUniverse(LayerUniverseRecord& record, TMainDocument& document, std::int16_t file);

// The universe's name (at most 31 characters), and a new one.
std::string_view UniverseName(const LayerUniverseRecord& record);
void SetUniverseName(LayerUniverseRecord& record, std::string_view name);
// The first universe whose name equals the text exactly (as length-prefixed
// texts compare, after cutting it to 31 characters); 0 when none.
std::int32_t FindUniverseByExactName(const TLayersUniverseList& list, std::string_view name);
// The document shows the record's six spaces (the current space by the
// layout's space number, also the tool handler's), and the layout its
// origin memories and saved views. The undo record starts anew on the new
// current space.
void InstallUniverseParts(TMainDocument& document, const LayerUniverseRecord& record);

// The universe list of a new document: universe 1 with the document's
// spaces and fresh lists, the empty working universe 2; universe 1 current.
void CreateUniverseList(TMainDocument& document);
// Frees every universe's owned spaces and lists, then the list. The
// document's live spaces are left to the document.
void DisposeUniverseList(TMainDocument& document);
