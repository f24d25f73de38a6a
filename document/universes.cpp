#include "document/universes.h"

#include <cstring>
#include <string>

#include "core/layout.h"
#include "core/layout_records.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/record_io.h"
#include "document/undo_file.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"

ORB_FW_DEFINE_CLASS(TLayersUniverseList, TSortedDynamicArray)

namespace {

constexpr std::string_view kRecordName = "layer universe record";
constexpr std::int16_t kSpaceStringsId = 160;
constexpr std::int16_t kMainUniverseItem = 2;
constexpr std::int16_t kWorkingUniverseItem = 3;
constexpr std::int16_t kUnnamedOriginItem = 4;
constexpr std::int16_t kWorldOriginItem = 25;
constexpr std::int32_t kOriginRecordSize = 80;
constexpr std::int32_t kSavedViewRecordSize = 134;

std::string ListText(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kSpaceStringsId, item);
  return text.Str().substr(0, 31);
}

void SetViewName(ViewTransformRecord& view, std::string_view name) {
  tb::Str31 text(name.substr(0, 31));
  std::memcpy(view.name, text.bytes, sizeof view.name);
}

std::string_view ViewName(const ViewTransformRecord& view) {
  const std::size_t length = std::min<std::size_t>(view.name[0], 31);
  return {reinterpret_cast<const char*>(view.name + 1), length};
}

bool IsLiveSpace(const TMainDocument& document, const TLayerHandler* space) {
  for (const TLayerHandler* live : document.spaces)
    if (live == space) return true;
  return false;
}

// Frees the spaces a record owns, leaving the document's live spaces alone.
void FreeOwnedSpaces(LayerUniverseRecord& record, const TMainDocument* document) {
  for (int n = 1; n <= 6; ++n) {
    TLayerHandler* space = UniverseSpace(record, n);
    record.spaces[n - 1] = 0;
    if (!space || (document && IsLiveSpace(*document, space))) continue;
    space->DisposeAllElements(false);
    space->DisposeLists(false);
    space->Free();
  }
  record.ownsSpaces = 0;
}

// Puts the layout's current space back when a reader leaves, failure
// included.
class SpaceRestorer {
 public:
  explicit SpaceRestorer(TLayOut* layout)
      : layout_(layout), space_(layout ? layout->currentSpace : 1) {}
  ~SpaceRestorer() {
    if (layout_ && layout_->currentSpace != space_) layout_->LayOutSetSpace(space_);
  }
  SpaceRestorer(const SpaceRestorer&) = delete;
  SpaceRestorer& operator=(const SpaceRestorer&) = delete;

 private:
  TLayOut* layout_;
  std::int16_t space_;
};

}  // namespace

void TLayersUniverseList::Initialize() { IDynamicArray(4, kUniverseRecordSize); }

void LayerUniverseRecordInit(LayerUniverseRecord& record) {
  // No name: the commands that make a universe name it.
  record = LayerUniverseRecord{};
}

void LayerUniverseRecordDone(LayerUniverseRecord&) {}

TLayerHandler* UniverseSpace(const LayerUniverseRecord& record, int n) {
  if (n < 1 || n > 6) return nullptr;
  return fw::ResolveObjectId<TLayerHandler>(record.spaces[n - 1]);
}

TOriginMemoryList* UniverseOrigins(const LayerUniverseRecord& record) {
  return fw::ResolveObjectId<TOriginMemoryList>(record.origins);
}

TSnapshotList* UniverseSavedViews(const LayerUniverseRecord& record) {
  return fw::ResolveObjectId<TSnapshotList>(record.savedViews);
}

void CreateUniverseSpaces(LayerUniverseRecord& record, TMainDocument& document) {
  std::array<TLayerHandler*, kSpaceCount> slots{};
  TLayerHandler* current = document.currentSpace;
  document.CreateDrawingSpace(slots, current ? current->list3D : nullptr,
                              current ? current->undo : document.undo, document.layout,
                              document.toolHandler, nullptr);
  for (int n = 0; n < 6; ++n) record.spaces[n] = slots[std::size_t(n)]->GetObjectId();
  record.ownsSpaces = 1;
}

void ReleaseUniverseSpaces(LayerUniverseRecord& record, bool dispose) {
  if (dispose) {
    FreeOwnedSpaces(record, nullptr);
  } else {
    std::memset(record.spaces, 0, sizeof record.spaces);
  }
  record.ownsSpaces = 0;
}

void AdoptDocumentSpaces(LayerUniverseRecord& record, TMainDocument& document, bool release) {
  if (record.ownsSpaces && release) FreeOwnedSpaces(record, &document);
  for (int n = 0; n < 6; ++n) {
    TLayerHandler* space = document.spaces[std::size_t(n)];
    record.spaces[n] = space ? space->GetObjectId() : 0;
  }
  record.ownsSpaces = 1;
}

void NewOriginList(LayerUniverseRecord& record) {
  fw::FreeIfObject(UniverseOrigins(record));
  record.origins = 0;
  auto* list = new TOriginMemoryList();
  try {
    list->Initialize();
    OriginRecord origin;
    InitOriginRecord(origin);
    origin.name.Assign(ListText(kWorldOriginItem));
    list->Append(origin);
    InitOriginRecord(origin);
    origin.name.Assign(ListText(kUnnamedOriginItem));
    list->Append(origin);
  } catch (...) {
    list->Free();
    throw;
  }
  list->currentIndex = 1;
  record.origins = list->GetObjectId();
}

void NewSnapshotList(LayerUniverseRecord& record) {
  fw::FreeIfObject(UniverseSavedViews(record));
  record.savedViews = 0;
  auto* list = new TSnapshotList();
  try {
    list->Initialize();
  } catch (...) {
    list->Free();
    throw;
  }
  record.savedViews = list->GetObjectId();
}

void ReleaseUniverseLists(LayerUniverseRecord& record) {
  fw::FreeIfObject(UniverseOrigins(record));
  fw::FreeIfObject(UniverseSavedViews(record));
  record.origins = 0;
  record.savedViews = 0;
}

bool UniverseHas2DElements(const LayerUniverseRecord& record) {
  for (int n = 1; n <= 6; ++n) {
    const TLayerHandler* space = UniverseSpace(record, n);
    if (space && space->list2D && space->list2D->ElementCount() > 0) return true;
  }
  return false;
}

std::int32_t UniverseCount(const TLayersUniverseList& list, bool withoutFirstTwo) {
  return list.GetSize() - (withoutFirstTwo ? 2 : 0);
}

void GetLayerUniverse(const TLayersUniverseList& list, std::int32_t n, LayerUniverseRecord& out) {
  list.AtGet(n, &out);
}

void ReplaceUniverseAt(TLayersUniverseList& list, std::int32_t n,
                       const LayerUniverseRecord& record) {
  list.AtPut(n, &record);
}

void AppendUniverse(TLayersUniverseList& list, const LayerUniverseRecord& record) {
  list.InsertLast(&record);
}

void DeleteUniverseAt(TLayersUniverseList& list, std::int32_t n) { list.AtDelete(n); }

void WriteLayerUniverse(const LayerUniverseRecord& record, TMainDocument& /*document*/,
                        std::int16_t file, bool writeSpaces) {
  record_io::WriteBytes(file, &record.view, sizeof record.view);
  const bool spacesFollow = writeSpaces && record.ownsSpaces;
  record_io::WriteByte(file, spacesFollow ? 1 : 0);
  record_io::WriteByte(file, 0);
  if (spacesFollow) {
    for (int n = 1; n <= 6; ++n) {
      TLayerHandler* space = UniverseSpace(record, n);
      if (!space) tb::Failure(tb::kParamErr, 0, "universe without its spaces");
      space->Write(file, false, 0);
    }
  }
  TOriginMemoryList* origins = UniverseOrigins(record);
  TSnapshotList* views = UniverseSavedViews(record);
  record_io::WriteByte(file, origins ? 1 : 0);
  record_io::WriteByte(file, views ? 1 : 0);
  if (origins) {
    record_io::WriteI32(file, origins->Count());
    record_io::WriteI32(file, origins->currentIndex);
    OriginRecord origin;
    for (fw::ArrayIndex i = 1; i <= origins->Count(); ++i) {
      origins->GetAt(i, origin);
      WriteOriginRecord(origin, file);
    }
  }
  record_io::WriteByte(file, views ? 1 : 0);
  record_io::WriteByte(file, 0);
  if (views) {
    record_io::WriteI32(file, views->Count());
    record_io::WriteI32(file, views->currentIndex);
    SnapshotRecord view;
    for (fw::ArrayIndex i = 1; i <= views->Count(); ++i) {
      views->GetAt(i, view);
      WriteSnapshotRecord(view, file);
    }
  }
}

void ReadLayerUniverse(LayerUniverseRecord& record, TMainDocument& document, std::int16_t file) {
  ViewTransformRecord view;
  record_io::ReadBytes(file, &view, sizeof view, kRecordName);
  if (record_io::Foreign()) SwapViewTransform(view);
  record.view = view;

  const std::uint8_t spacesFlag = record_io::ReadByte(file, kRecordName);
  record_io::ReadByte(file, kRecordName);
  if (spacesFlag == 1) {
    if (!record.ownsSpaces) CreateUniverseSpaces(record, document);
    // Each store reads with the layout set to its own space; the layout's
    // space is put back however the reading ends.
    SpaceRestorer restorer(document.layout);
    for (std::int16_t n = 1; n <= 6; ++n) {
      if (document.layout) document.layout->LayOutSetSpace(n);
      UniverseSpace(record, n)->Read(file, false);
    }
  }

  NewOriginList(record);
  NewSnapshotList(record);

  const std::uint8_t originsFlag = record_io::ReadByte(file, kRecordName);
  record_io::ReadByte(file, kRecordName);  // the first saved-views flag
  if (originsFlag) {
    const std::int32_t count = record_io::ReadI32(file, kRecordName);
    const std::int32_t value = record_io::ReadI32(file, kRecordName);
    record_io::CheckCount(count, kOriginRecordSize, kRecordName);
    TOriginMemoryList* origins = UniverseOrigins(record);
    OriginRecord origin;
    for (std::int32_t i = 1; i <= count; ++i) {
      InitOriginRecord(origin);
      ReadOriginRecord(origin, file);
      if (i <= 2) {
        origins->ReplaceAt(i, origin);
      } else {
        origins->Append(origin);
      }
    }
    origins->currentIndex = value;
    if (document.layout) document.layout->originsChanged = true;
  }

  // The second flag decides whether the saved views follow.
  const std::uint8_t viewsFlag = record_io::ReadByte(file, kRecordName);
  record_io::ReadByte(file, kRecordName);
  if (viewsFlag) {
    const std::int32_t count = record_io::ReadI32(file, kRecordName);
    const std::int32_t value = record_io::ReadI32(file, kRecordName);
    record_io::CheckCount(count, kSavedViewRecordSize, kRecordName);
    TSnapshotList* views = UniverseSavedViews(record);
    SnapshotRecord saved;
    for (std::int32_t i = 1; i <= count; ++i) {
      InitSnapshotRecord(saved);
      ReadSnapshotRecord(saved, file);
      views->Append(saved);
    }
    views->currentIndex = value;
    if (document.layout) document.layout->savedViewsChanged = true;
  }
}

std::string_view UniverseName(const LayerUniverseRecord& record) { return ViewName(record.view); }

void SetUniverseName(LayerUniverseRecord& record, std::string_view name) {
  SetViewName(record.view, name);
}

std::int32_t FindUniverseByExactName(const TLayersUniverseList& list, std::string_view name) {
  const std::string_view cut = name.substr(0, 31);
  LayerUniverseRecord record;
  for (std::int32_t n = 1; n <= list.GetSize(); ++n) {
    list.AtGet(n, &record);
    if (ViewName(record.view) == cut) return n;
  }
  return 0;
}

void InstallUniverseParts(TMainDocument& document, const LayerUniverseRecord& record) {
  for (int n = 1; n <= kSpaceCount; ++n)
    document.spaces[std::size_t(n - 1)] = UniverseSpace(record, n);
  const std::int16_t space = document.layout ? document.layout->currentSpace : 1;
  document.currentSpace = document.Space(space);
  if (document.toolHandler) document.toolHandler->SetLayerHandler(document.currentSpace);
  // The undo record belonged to the spaces shown before: it starts anew on
  // the new current space.
  if (document.currentSpace && document.currentSpace->undo)
    document.currentSpace->undo->Begin(document.currentSpace);
  if (document.layout) {
    document.layout->originMemories = UniverseOrigins(record);
    document.layout->savedViews = UniverseSavedViews(record);
  }
}

void CreateUniverseList(TMainDocument& document) {
  auto* list = new TLayersUniverseList();
  list->Initialize();
  document.universes = list;

  LayerUniverseRecord main;
  LayerUniverseRecordInit(main);
  SetViewName(main.view, ListText(kMainUniverseItem));
  AdoptDocumentSpaces(main, document, false);
  NewOriginList(main);
  NewSnapshotList(main);
  AppendUniverse(*list, main);

  LayerUniverseRecord working;
  LayerUniverseRecordInit(working);
  SetViewName(working.view, ListText(kWorkingUniverseItem));
  AppendUniverse(*list, working);

  if (document.layout) {
    document.layout->originMemories = UniverseOrigins(main);
    document.layout->savedViews = UniverseSavedViews(main);
  }
  document.currentUniverse = 1;
  document.universeMenuStale = true;
}

void DisposeUniverseList(TMainDocument& document) {
  TLayersUniverseList* list = document.universes;
  if (!list) return;
  LayerUniverseRecord record;
  for (std::int32_t n = 1; n <= list->GetSize(); ++n) {
    list->AtGet(n, &record);
    if (document.layout) {
      if (document.layout->originMemories == UniverseOrigins(record))
        document.layout->originMemories = nullptr;
      if (document.layout->savedViews == UniverseSavedViews(record))
        document.layout->savedViews = nullptr;
    }
    if (record.ownsSpaces) FreeOwnedSpaces(record, &document);
    ReleaseUniverseLists(record);
    list->AtPut(n, &record);
  }
  list->Free();
  document.universes = nullptr;
}
