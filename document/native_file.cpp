#include "document/native_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/progress.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/document_blocks.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/stream_fields.h"
#include "document/symbol_tables.h"
#include "document/universes.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "platform/framework/user_interaction.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"
#include "platform/text/mac_roman.h"

namespace sf = stream_fields;

namespace {

constexpr std::int16_t kStream = 1;
ToolSectionProc gWriteToolSection = nullptr;
// The bytes gathered before they go to the file.
constexpr std::int32_t kWriteBlockSize = 64 * 1024;

// The file being written, taking the blocks one after the other.
class FileSink final : public StreamSink {
 public:
  explicit FileSink(fw::TFile& file) : file_(file) {}
  void Put(const void* bytes, std::int32_t count) override {
    file_.WriteData(at_, bytes, count);
    at_ += count;
    // The disk starts on what is written while the rest is made, so that
    // the flush before the file replaces the old one waits for little.
    if (at_ - writtenBack_ >= kWriteBackRun) {
      file_.StartWriteBack(writtenBack_, at_ - writtenBack_);
      writtenBack_ = at_;
    }
  }

 private:
  static constexpr std::int32_t kWriteBackRun = 1 << 20;
  fw::TFile& file_;
  std::int32_t at_ = 0;
  std::int32_t writtenBack_ = 0;
};
ToolSectionProc gReadToolSection = nullptr;

// Shows message `item`; `name` (UTF-8) takes the place of its "^1".
void ShowMessage(std::int16_t item, std::string_view name = {}) {
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  SetAlertParams(tb::Str255(tb::Utf8ToMacRoman(std::string(name))), tb::Str255(), tb::Str255());
  AlertOk(text);
}

// The tool section of a new document: the handler's settings block and a
// tool count of 1 (no tool records).
void WriteDefaultToolSection(TMainDocument& d, std::int16_t file) {
  constexpr std::int32_t kBlock = sizeof(ToolSettingsBlock);
  sf::Write<std::int32_t>(file, kBlock);
  ToolSettingsBlock block;
  if (d.toolHandler) block = SettingsBlockOf(*d.toolHandler);
  sf::WriteRaw(file, &block, kBlock);
  sf::Write<std::int16_t>(file, 1);
}

void WriteToolSection(TMainDocument& d, std::int16_t file) {
  if (gWriteToolSection && d.toolHandler) {
    gWriteToolSection(*d.toolHandler, file);
  } else if (!d.keptToolSection.empty()) {
    sf::WriteRaw(file, d.keptToolSection.data(), std::int32_t(d.keptToolSection.size()));
  } else {
    WriteDefaultToolSection(d, file);
  }
}

// Reads `count` bytes into `into` (appended).
void Take(std::vector<std::uint8_t>& into, std::int64_t count, const std::string& what) {
  const std::int64_t left = sf::BytesLeft();
  if (count < 0 || (left >= 0 && count > left)) {
    sf::Damaged(what + ": length " + std::to_string(count) + " exceeds the file");
  }
  const std::size_t at = into.size();
  into.resize(at + std::size_t(count));
  if (count) sf::ReadRaw(kStream, into.data() + at, std::int32_t(count));
}

template <class T>
T TakeNumber(std::vector<std::uint8_t>& into) {
  const std::size_t at = into.size();
  into.resize(at + sizeof(T));
  sf::ReadRaw(kStream, into.data() + at, sizeof(T));
  T value;
  std::memcpy(&value, into.data() + at, sizeof(T));
  if (ReadingOtherByteOrder()) {
    if constexpr (sizeof(T) == 2) value = T(tb::SwapTwoBytes(std::uint16_t(value)));
    if constexpr (sizeof(T) == 4) value = T(tb::ReverseFourBytes(std::uint32_t(value)));
  }
  return value;
}

void ReadToolSection(TMainDocument& d) {
  if (gReadToolSection && d.toolHandler) {
    gReadToolSection(*d.toolHandler, kStream);
    return;
  }
  std::vector<std::uint8_t> bytes;
  const std::int32_t length = TakeNumber<std::int32_t>(bytes);
  Take(bytes, length, "tool settings");
  const std::int16_t count = TakeNumber<std::int16_t>(bytes);
  if (count < 0) sf::Damaged("tool settings: tool count " + std::to_string(count));
  sf::CheckCount(std::int64_t(count) - 1, 12, "tool settings records");
  for (std::int16_t k = 1; k < count; ++k) {
    TakeNumber<std::uint32_t>(bytes);
    TakeNumber<std::int32_t>(bytes);
    const std::int32_t own = TakeNumber<std::int32_t>(bytes);
    Take(bytes, own, "tool settings record");
  }
  // A section of the other byte order cannot be written back as it is: the
  // drawing then takes a new document's section.
  d.keptToolSection.clear();
  if (!ReadingOtherByteOrder()) d.keptToolSection = std::move(bytes);
}

void WriteDisplaySection(TMainDocument& d, std::int16_t file) {
  const Show3DBinding* binding = GetShow3DBinding();
  if (binding && binding->writeSettings && d.show3D) {
    binding->writeSettings(*d.show3D, file);
  } else if (!d.keptDisplaySection.empty()) {
    sf::WriteRaw(file, d.keptDisplaySection.data(), std::int32_t(d.keptDisplaySection.size()));
  } else {
    sf::Write<std::uint32_t>(file, 0);
  }
}

void ReadDisplaySection(TMainDocument& d) {
  const Show3DBinding* binding = GetShow3DBinding();
  if (binding && binding->readSettings && d.show3D) {
    binding->readSettings(*d.show3D, kStream);
    return;
  }
  std::vector<std::uint8_t> bytes;
  const std::uint32_t length = TakeNumber<std::uint32_t>(bytes);
  Take(bytes, std::int64_t(length), "3D display settings");
  d.keptDisplaySection.clear();
  if (!ReadingOtherByteOrder() && length > 0) d.keptDisplaySection = std::move(bytes);
}

void ReadDisplayState(TMainDocument& d) {
  const std::uint32_t k = sf::Read<std::uint32_t>(kStream);
  const std::int64_t left = sf::BytesLeft();
  if (left >= 0 && std::int64_t(k) > left) {
    sf::Damaged("display state: length " + std::to_string(k) + " exceeds the file");
  }
  const std::uint32_t taken = std::min(k, kDisplayStateLength);
  DisplayStateBlock block = d.displayState;
  sf::ReadRaw(kStream, &block, std::int32_t(taken));
  std::vector<std::uint8_t> skipped(k - taken);
  if (!skipped.empty()) sf::ReadRaw(kStream, skipped.data(), std::int32_t(skipped.size()));
  if (ReadingOtherByteOrder() && taken >= 4) {
    block.documentMode = std::int16_t(tb::SwapTwoBytes(std::uint16_t(block.documentMode)));
  }
  if (block.documentMode < 1 || block.documentMode > 3) block.documentMode = 1;
  d.displayState = block;
}

// The element-index record: counts and first offsets of lists 1..7.
void ClearInformationCounts(TMainDocument& d) {
  if (!d.informationRecord) return;
  std::memset(tb::Deref(d.informationRecord) + 4, 0, kInformationRecordSize - 4);
}

void ComputeAllBounds(TMainDocument& d) {
  if (!d.layout) return;
  const std::int16_t current = d.layout->currentSpace;
  const std::int16_t previous = d.layout->previousSpace;
  for (std::int16_t n = 1; n <= kSpaceCount; ++n) {
    d.layout->LayOutSetSpace(n);
    // The current space's 2D list is computed below, members and all: one
    // walk over its elements is enough.
    if (d.Space(n) != d.currentSpace) d.Space(n)->RecomputeAllBounds(true, false, 0);
  }
  d.layout->LayOutSetSpace(current);
  d.layout->previousSpace = previous;
  d.currentSpace->RecomputeAllBounds(true, true, 1);
  d.currentSpace->Project3DList();
}

// Frees what a universe record holds of its own.
void DropUniverse(LayerUniverseRecord& record) {
  if (record.ownsSpaces) ReleaseUniverseSpaces(record, true);
  ReleaseUniverseLists(record);
}

void ReadUniverses(TMainDocument& d) {
  const std::int16_t n = sf::Read<std::int16_t>(kStream);
  const std::int16_t c = sf::Read<std::int16_t>(kStream);
  if (c < 1 || c > n) {
    sf::Damaged("universe list: current universe " + std::to_string(c) + " of " +
                std::to_string(n));
  }
  for (std::int16_t u = 1; u <= n; ++u) {
    LayerUniverseRecord record;
    LayerUniverseRecordInit(record);
    tb::OnFailure drop([&] { DropUniverse(record); });
    ReadLayerUniverse(record, d, kStream);
    if (u <= 2) {
      LayerUniverseRecord old;
      GetLayerUniverse(*d.universes, u, old);
      // The starting universe 1 holds the document's own spaces: only its
      // lists go.
      if (old.ownsSpaces && UniverseSpace(old, 1) != d.Space(1)) ReleaseUniverseSpaces(old, true);
      ReleaseUniverseLists(old);
      ReplaceUniverseAt(*d.universes, u, record);
    } else {
      AppendUniverse(*d.universes, record);
    }
    drop.Disarm();
  }
  LayerUniverseRecord current;
  GetLayerUniverse(*d.universes, c, current);
  AdoptDocumentSpaces(current, d, false);
  ReplaceUniverseAt(*d.universes, c, current);
  if (c != 2) {
    LayerUniverseRecord working;
    GetLayerUniverse(*d.universes, 2, working);
    DropUniverse(working);
    ReplaceUniverseAt(*d.universes, 2, working);
  }
  d.currentUniverse = c;
  d.universesReady = true;
  if (d.layout) {
    d.layout->originMemories = UniverseOrigins(current);
    d.layout->savedViews = UniverseSavedViews(current);
  }
}

}  // namespace

void SetToolSectionProcs(ToolSectionProc write, ToolSectionProc read) {
  gWriteToolSection = write;
  gReadToolSection = read;
}

HeaderKind ClassifyDocumentTag(const std::uint8_t* b) {
  std::uint32_t tag;
  std::memcpy(&tag, b, 4);
  if (tag == kOlderDrawingTag) return HeaderKind::kOlder;
  if (tag == kDrawingFileTag) return HeaderKind::kCurrent;
  if (tb::ReverseFourBytes(tag) == kOtherOrderDrawingTag) return HeaderKind::kOtherByteOrder;
  return HeaderKind::kNone;
}

bool CheckDocumentHeaderBytes(const std::uint8_t* bytes, std::int64_t size, bool showAlert,
                              std::string_view fileName) {
  ClearReadingFlags();
  const HeaderKind kind = size >= 4 ? ClassifyDocumentTag(bytes) : HeaderKind::kNone;
  switch (kind) {
    case HeaderKind::kOlder:
      OldFormatFlag = 1;
      return true;
    case HeaderKind::kCurrent:
      return true;
    case HeaderKind::kOtherByteOrder:
      ForeignByteOrderFlag = 1;
      return true;
    case HeaderKind::kNone:
      break;
  }
  if (showAlert) ShowMessage(kNotADrawingMessage, fileName);
  return false;
}

bool CheckDocumentHeader(fw::TFile* file, bool showAlert) {
  ClearReadingFlags();
  if (!file) return true;
  const bool opened = !file->IsOpen();
  if (opened) file->OpenFile(fw::FilePermission::kRead);
  tb::ScopeExit close([&] {
    if (opened) file->CloseFile();
  });
  std::uint8_t tag[4] = {};
  const std::int32_t size = file->GetDataLength();
  if (size >= 4) file->ReadData(0, tag, 4);
  return CheckDocumentHeaderBytes(tag, size, showAlert, file->GetName());
}

bool ValidateDocumentElementLists(TMainDocument& d) {
  // All seven checks run, whatever the earlier ones found: the shared 3D
  // list through space 1, then each space's 2D list. A missing space or
  // list counts as a failed check.
  bool kept = d.Space(1) && d.Space(1)->ValidateLists(2);
  for (std::int16_t n = 1; n <= kSpaceCount; ++n) {
    TLayerHandler* space = d.Space(n);
    if (!space || !space->ValidateLists(1)) kept = false;
  }
  return kept;
}

namespace {
// The document whose lists a save has just checked, while its write runs.
const TMainDocument* gCheckedListsDocument = nullptr;
}  // namespace

CheckedElementListsScope::CheckedElementListsScope(const TMainDocument& document)
    : previous_(gCheckedListsDocument) {
  gCheckedListsDocument = &document;
}

CheckedElementListsScope::~CheckedElementListsScope() { gCheckedListsDocument = previous_; }

// ---- TMainDocument: the file -------------------------------------------------------

std::int32_t TMainDocument::DefinitionMarker(tb::Handle definition) const {
  for (const auto& [id, marker] : definitionMarkers)
    if (id == definition.id) return marker;
  return 0;
}

void TMainDocument::SetDefinitionMarker(tb::Handle definition, std::int32_t marker) {
  for (auto& [id, value] : definitionMarkers) {
    if (id == definition.id) {
      value = marker;
      return;
    }
  }
  definitionMarkers.emplace_back(definition.id, marker);
}

bool TMainDocument::WriteToFile(fw::TFile* file) {
  DocumentRefreshMarks().subscriberList = true;
  ProgressSetEnabled(true);
  if (gCheckedListsDocument != this && !ValidateDocumentElementLists(*this)) {
    ShowMessage(kDamagedElementsMessage);
    return false;
  }
  // One pass: the fields gather in a block that goes to the file whenever
  // it is full, and the header's length and directory offset, known only at
  // the end, are put in place last. Without a file the pass only counts.
  const std::int16_t ref = file ? kStream : 0;
  StreamScope scope(0, 0, file ? kStreamWrite : kStreamCount);
  std::optional<FileSink> sink;
  if (file) {
    sink.emplace(*file);
    tb::Handle block = tb::NewHandle(kWriteBlockSize);
    if (!block) tb::Failure(tb::kMemFullErr);
    StreamWriteInBlocks(&*sink, block,
                        std::int32_t(std::min<std::uint32_t>(totalLength, INT32_MAX)));
  }
  ClearInformationCounts(*this);
  sf::Write<std::uint32_t>(ref, kDrawingFileTag);
  sf::Write<std::uint32_t>(ref, totalLength);
  sf::Write<std::uint32_t>(ref, directoryOffset);
  layout->Write(ref);
  WriteNamedTables(*this, ref);
  for (std::int16_t n = 1; n <= kSpaceCount; ++n) Space(n)->Write(ref, n == 1, n);
  const std::int32_t count = UniverseCount(*universes, false);
  sf::Write<std::int16_t>(ref, std::int16_t(count));
  sf::Write<std::int16_t>(ref, currentUniverse);
  for (std::int32_t u = 1; u <= count; ++u) {
    LayerUniverseRecord record;
    GetLayerUniverse(*universes, u, record);
    WriteLayerUniverse(record, *this, ref, u != currentUniverse);
  }
  ResetDefinitionMarkers(*this);
  WriteToolSection(*this, ref);
  WriteDisplaySection(*this, ref);
  sf::Write<std::uint32_t>(ref, kDisplayStateLength);
  sf::WriteRaw(ref, &displayState, kDisplayStateLength);
  // Every element has its file position now: the blocks that list elements
  // take those positions before they are written.
  if (file) TranslateBlockElements(*this);
  WriteDocumentBlocks(*this, ref);
  const std::int32_t end = StreamGetPosition(ref);
  totalLength = std::uint32_t(end);
  if (file) {
    StreamFlushToFile(ref);
    const std::uint32_t header[2] = {totalLength, directoryOffset};
    file->WriteData(4, header, sizeof header);
  }
  return true;
}

std::int64_t TMainDocument::DoNeedDiskSpace(const fw::TFile&) {
  // The drawing is measured as it is written, not by a pass of its own: the
  // size last written or read stands for it here, and a disk that fills
  // during the write fails the save with the target left as it was.
  return totalLength;
}

void TMainDocument::DoWrite(fw::TFile& file, bool /*makingCopy*/) {
  // The alert has been shown; the failure only stops the save, so that the
  // target keeps what it held.
  if (!WriteToFile(&file)) fw::FailCancelled();
  // The published parts of the drawing go out with every save.
  UpdatePublishers();
}

bool TMainDocument::ReadFromFile(fw::TFile& file) {
  ClearReadingFlags();
  tb::ScopeExit clearFlags([] { ClearReadingFlags(); });
  ProgressSetEnabled(true);
  const std::int32_t size = file.GetDataLength();
  std::uint8_t head[8] = {};
  if (size >= 4) file.ReadData(0, head, std::min<std::int32_t>(size, 8));
  if (!CheckDocumentHeaderBytes(head, size, true, file.GetName())) return false;
  olderVariant = OldFormatFlag;
  if (toolHandler) toolHandler->refusedRecords = 0;
  if (toolHandler) toolHandler->unboundInstances = 0;
  tb::DisposeHandle(blockDirectory);
  blockDirectory = tb::kNoHandle;
  if (size < 12) sf::Damaged("drawing header: file of " + std::to_string(size) + " bytes");
  std::uint32_t length;
  std::memcpy(&length, head + 4, 4);
  if (ReadingOtherByteOrder()) length = tb::ReverseFourBytes(length);
  // The header's length is checked against the file before anything is
  // allocated for it.
  if (length < 12 || length > std::uint32_t(size)) {
    sf::Damaged("drawing header: length " + std::to_string(length) + " for a file of " +
                std::to_string(size) + " bytes");
  }
  tb::CompactMem(tb::Size(length));
  const tb::Size available = tb::FreeMem();
  if (available < tb::Size(length)) {
    AlertNotEnoughMemory(kNotEnoughMemoryMessage, std::int32_t(length - std::uint32_t(available)));
    fw::FailCancelled();
  }
  tb::Handle whole = tb::NewHandle(std::int32_t(length));
  if (!whole) tb::Failure(tb::kMemFullErr);
  file.ReadData(0, tb::Deref(whole), std::int32_t(length));
  std::int32_t blockCount = 0;
  if (!olderVariant) {
    tb::Handle directory;
    const std::int16_t code = ReadBlockDirectoryFromBytes(
        reinterpret_cast<const std::uint8_t*>(tb::Deref(whole)), length, &directory);
    if (code != 0) {
      tb::DisposeHandle(whole);
      sf::Damaged("block directory (" + std::to_string(code) + ")");
    }
    blockDirectory = directory;
    blockCount = DirectoryCount(directory);
  }
  // Restores the reading flags: the directory reader looked at the header
  // on its own.
  CheckDocumentHeaderBytes(head, size, false);

  StreamScope scope(0, std::int32_t(length), kStreamRead);
  tb::DisposeHandle(StreamAttachHandle(whole));
  std::uint8_t skipped[8];
  sf::ReadRaw(kStream, skipped, 8);
  bool spacesReached = false;
  std::int16_t previousSpace = layout->previousSpace;
  try {
    if (!olderVariant) directoryOffset = sf::Read<std::uint32_t>(kStream);
    layout->Read(kStream);
    ReadNamedTables(*this, kStream);
    const std::int16_t remembered = layout->currentSpace;
    previousSpace = layout->previousSpace;
    spacesReached = true;
    for (std::int16_t n = 1; n <= kSpaceCount; ++n) {
      layout->LayOutSetSpace(n);
      Space(n)->Read(kStream, n == 1);
    }
    layout->LayOutSetSpace(remembered);
    ReadUniverses(*this);
    ResetDefinitionMarkers(*this);
    if (!olderVariant) {
      ReadToolSection(*this);
      ReadDisplaySection(*this);
      ReadDisplayState(*this);
    }
    ReadDocumentBlocks(*this, blockCount);
  } catch (...) {
    tb::DisposeHandle(blockDirectory);
    blockDirectory = tb::kNoHandle;
    if (spacesReached) ValidateDocumentElementLists(*this);
    throw;
  }
  currentSpace = Space(layout->currentSpace);
  if (toolHandler) toolHandler->SetLayerHandler(currentSpace);
  // Records the readers left out and elements the check drops are told
  // once, together.
  const bool listsKept = ValidateDocumentElementLists(*this);
  const bool refused = toolHandler && toolHandler->refusedRecords > 0;
  if (toolHandler) toolHandler->refusedRecords = 0;
  if (!listsKept || refused) ShowMessage(kDamagedElementsMessage);
  if (toolHandler && toolHandler->unboundInstances > 0) ShowMessage(kUnboundInstancesMessage);
  if (toolHandler) toolHandler->unboundInstances = 0;
  ComputeAllBounds(*this);
  // Selecting each space in turn is no choice of the user's.
  layout->previousSpace = previousSpace;
  // What the next save expects to write, until it has measured itself.
  totalLength = length;
  return true;
}
