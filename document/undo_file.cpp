#include "document/undo_file.h"
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/progress.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/stream_fields.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "platform/framework/command.h"

ORB_FW_DEFINE_CLASS(TUnDo, TObject)

namespace {

// A specification for a name in the undo folder; the file need not exist.
tb::OSErr MakeSpec(std::int16_t volume, std::int32_t folder, std::string_view name,
                   tb::FSSpec* spec) {
  const tb::OSErr err = tb::FSMakeFSSpec(volume, folder, name, spec);
  return err == tb::kFnfErr ? tb::kNoErr : err;
}

// Counts the names made in this run, so that two files opened in the same
// tick get different names.
std::uint32_t gNamesMade = 0;

// Programs running side by side start their numbers apart, so that one does
// not take the name another has just given up.
std::uint32_t RunSeed() {
  static const std::uint32_t seed = static_cast<std::uint32_t>(getpid()) * 7919u;
  return seed;
}

// A failure about the undo file names that file, not the drawing it
// serves.
[[noreturn]] void FailUndoFile(tb::OSErr err, const tb::FSSpec& spec) {
  std::filesystem::path path;
  tb::FSpGetFullPath(spec, &path);
  tb::FileFailure(err, path.string(), tb::FileAction::kSave, "undo file");
}

// Tries names until one can be created: a name already taken (by another
// document or another run) takes the next number.
void CreateUniqueFile(std::int16_t volume, std::int32_t folder, tb::FSSpec& spec) {
  std::uint32_t number = RunSeed() + tb::TickCount() + (++gNamesMade);
  for (int attempt = 0;; ++attempt, ++number) {
    const std::string name = kUnDoFilePrefix + std::to_string(number);
    tb::FailOSErr(MakeSpec(volume, folder, name, &spec));
    const tb::OSErr err = tb::FSpCreate(spec, kUnDoFileCreator, kUnDoFileType, 0);
    if (err == tb::kNoErr) return;
    if (err != tb::kDupFNErr || attempt >= 1000) FailUndoFile(err, spec);
  }
}

// The list that a recorded position names.
TLayerG* ListOfPosition(TUnDo& undo, std::int32_t position) {
  return position < 0 ? undo.list3D : undo.list2D;
}

// The 0-based list index of a recorded position (its size less one). The
// most negative position has no size in 32 bits: computed wider, it lies
// past the end of any list.
std::int64_t IndexOfPosition(std::int32_t position) {
  const std::int64_t p = position;
  return (p < 0 ? -p : p) - 1;
}

}  // namespace

TUnDo::TUnDo() {
  UpdateAreaInitForView(area, 1);
  fileName.Assign("");
}

void TUnDo::OpenFile() {
  streamContext = 0;
  hasRecords = false;
  std::int16_t foundVolume = 0;
  std::int32_t foundFolder = 0;
  tb::FailOSErr(tb::FindFolder(tb::kOnSystemDisk, tb::kTemporaryFolderType, tb::kCreateFolder,
                               &foundVolume, &foundFolder));
  tb::FSSpec spec;
  CreateUniqueFile(foundVolume, foundFolder, spec);
  // The copies of a user's elements are readable by the user only.
  std::filesystem::path path;
  if (tb::FSpGetFullPath(spec, &path) == tb::kNoErr) {
    std::error_code ignored;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ignored);
    if (ignored) {
      tb::FSpDelete(spec);
      tb::Failure(tb::kIoErr, 0, "undo file: cannot restrict access");
    }
  }
  std::int16_t ref = 0;
  if (const tb::OSErr err = tb::FSpOpenDF(spec, tb::fsRdWrPerm, &ref); err != tb::kNoErr) {
    tb::FSpDelete(spec);
    FailUndoFile(err, spec);
  }
  if (const tb::OSErr err = tb::SetFPos(ref, tb::fsFromStart, 0); err != tb::kNoErr) {
    tb::FSClose(ref);
    tb::FSpDelete(spec);
    tb::Failure(err);
  }
  volume = spec.vRefNum;
  folder = spec.parID;
  file = ref;
  fileName = spec.name;
  recordCount = 0;
  recordedBytes = 0;
  list2D = nullptr;
  list3D = nullptr;
  enabled = true;
}

std::string TUnDo::FilePath() const {
  if (!file) return {};
  tb::FSSpec spec;
  if (MakeSpec(volume, folder, fileName.View(), &spec) != tb::kNoErr) return {};
  std::filesystem::path path;
  if (tb::FSpGetFullPath(spec, &path) != tb::kNoErr) return {};
  return path.string();
}

void TUnDo::Begin(TLayerHandler* store) {
  if (!enabled) return;
  // The document's last command would undo through this file, which the
  // new edit overwrites: it can no longer be undone.
  if (store && store->document) {
    if (fw::TCommand* last = store->document->GetLastCommand(); last && !last->IsUndone())
      last->SetCanUndo(false);
  }
  hasRecords = false;
  if (!file) return;
  tb::FailOSErr(tb::SetFPos(file, tb::fsFromStart, 0));
  recordCount = 0;
  recordedBytes = 0;
  // The lists of the edit before no longer keep their slots for it.
  if (list2D) list2D->ObjectListClearMark();
  if (list3D) list3D->ObjectListClearMark();
  list2D = store ? store->list2D : nullptr;
  list3D = store ? store->list3D : nullptr;
  if (list2D) list2D->ObjectListMarkCount();
  if (list3D) list3D->ObjectListMarkCount();
  UpdateAreaReset(area, store ? store->ViewIndex() : 1);
}

void TUnDo::BeginTentative(TLayerHandler* store) {
  earlier_ = EarlierStep{};
  if (enabled) {
    earlier_.pending = true;
    earlier_.recordCount = recordCount;
    earlier_.recordedBytes = recordedBytes;
    earlier_.hasRecords = hasRecords;
    earlier_.list2D = list2D;
    earlier_.list3D = list3D;
    earlier_.mark2D = list2D ? list2D->mark : 0;
    earlier_.mark3D = list3D ? list3D->mark : 0;
    earlier_.area = area;
    if (store && store->document) {
      earlier_.command = store->document->GetLastCommand();
      earlier_.commandCanUndo = earlier_.command && earlier_.command->CanUndo();
    }
  }
  Begin(store);
}

void TUnDo::EndTentative() {
  const EarlierStep kept = earlier_;
  earlier_ = EarlierStep{};
  if (!kept.pending || hasRecords) return;
  // Nothing was written over the earlier step's records, and the lists
  // hold what they held: its marks and counts make it whole again.
  recordCount = kept.recordCount;
  recordedBytes = kept.recordedBytes;
  hasRecords = kept.hasRecords;
  list2D = kept.list2D;
  list3D = kept.list3D;
  if (list2D) list2D->mark = kept.mark2D;
  if (list3D) list3D->mark = kept.mark3D;
  area = kept.area;
  // Runs while an edit unwinds too: a position that cannot be set is set
  // again by the next Begin.
  if (file) (void)tb::SetFPos(file, tb::fsFromStart, recordedBytes);
  if (kept.command && kept.command->CanUndo() != kept.commandCanUndo) {
    if (fw::TCommandHandler* context = kept.command->GetContext();
        context && context->GetLastCommand() == kept.command)
      kept.command->SetCanUndo(kept.commandCanUndo);
  }
}

namespace {
// The size of the block in which a batch collects its records.
constexpr std::int32_t kUndoWriteBlock = 64 * 1024;
}  // namespace

void TUnDo::RecordElement(tb::Handle element, bool in3D) {
  if (!enabled) return;
  hasRecords = true;
  // The earlier step's records are being written over.
  earlier_.pending = false;
  UpdateAreaAddElement(area, element);
  TLayerG* list = in3D ? list3D : list2D;
  std::int32_t position = list ? list->forwardCursor : 0;
  // Undo opens the slots closed up since the edit began before it reads
  // the records: a position is numbered as the list stood then.
  if (position > 0) position = list->SlotAtMark(position - 1) + 1;
  if (in3D) position = -position;
  // Only records that reach the file count: undo reads exactly these.
  if (!streamContext || batchMode != kStreamWrite || !file) return;
  TTool* tool = ToolOfElement(element);
  // The record's size: its position word and the element tree.
  std::int32_t size = 4;
  if (tool) {
    StreamScope counting(0, 0, kStreamCount, false);
    tool->WriteElementTree(0, element);
    size += StreamCurrentContext().position;
  }
  const StreamContext& batch = StreamCurrentContext();
  if (batch.buffer) {
    // The batch's block takes whole records: when this one does not fit,
    // what is collected goes to the file first, and a record larger than
    // the block gets a block of its size.
    if (batch.position + size > batch.length) {
      StreamFlushToFile(file);
      tb::Handle block = StreamAttachHandle(tb::kNoHandle);
      if (tb::GetHandleSize(block) < size) tb::SetHandleSize(block, size);
      if (tb::MemError() != 0 || tb::GetHandleSize(block) < size) {
        tb::DisposeHandle(block);
        tb::Failure(tb::kMemFullErr);
      }
      StreamAttachHandle(block);
    }
  }
  // The block's bytes are no steps of a progress run the edit may be part
  // of.
  const bool progress = ProgressSetEnabled(false);
  tb::ScopeExit restoreProgress([progress] { ProgressSetEnabled(progress); });
  stream_fields::WriteRaw(file, &position, 4);
  if (tool) tool->WriteElementTree(file, element);
  ++recordCount;
  recordedBytes += size;
}

void RecordElementForUndo(tb::Handle element, void*) {
  if (!gCurrentUndo) return;
  TTool* tool = ToolOfElement(element);
  gCurrentUndo->RecordElement(element, tool && tool->ElementSpace(element) == 2);
}

void TUnDo::BeginBatch(std::int32_t mode) {
  if (!enabled || !file) return;
  EndBatch();
  streamContext = StreamPushContext(file, 0, mode);
  batchMode = mode;
  if (mode == kStreamWrite) {
    // The records collect in a memory block that reaches the file when it
    // is full and when the batch closes: one transfer per block, not one
    // per field. Without the block the records go straight to the file.
    if (tb::Handle block = tb::NewHandle(kUndoWriteBlock))
      tb::DisposeHandle(StreamAttachHandle(block));
  }
}

void TUnDo::EndBatch() {
  if (!streamContext) return;
  // Contexts opened inside the batch are closed with it.
  while (StreamDepth() > streamContext) StreamPopContext(false);
  if (batchMode == kStreamWrite && StreamDepth() == streamContext &&
      StreamCurrentContext().buffer && StreamCurrentContext().position > 0) {
    // Also run while a failure unwinds the edit, so it must not raise: when
    // the records cannot reach the file the edit cannot be undone.
    try {
      StreamFlushToFile(file);
    } catch (const tb::FailureError&) {
      earlier_.pending = false;
      recordCount = 0;
      recordedBytes = 0;
      hasRecords = false;
    }
  }
  while (StreamDepth() >= streamContext) StreamPopContext(false);
  streamContext = 0;
}

void TUnDo::Undo(TLayerHandler* store) {
  if (!enabled || !hasRecords || !store) return;
  earlier_.pending = false;
  struct BatchCloser {
    TUnDo& undo;
    ~BatchCloser() { undo.EndBatch(); }
  } closer{*this};
  UpdateArea undone;
  UpdateAreaInitForView(undone, store->ViewIndex());
  // The recorded slots and the marks are those of the lists as the edit
  // left them: the slots a save or an import closed up since open again.
  if (list2D) list2D->ObjectListRestoreMarkedSlots();
  if (list3D) list3D->ObjectListRestoreMarkedSlots();
  if (file) {
    BeginBatch(kStreamRead);
    const bool progress = ProgressSetEnabled(false);
    tb::ScopeExit restoreProgress([progress] { ProgressSetEnabled(progress); });
    if (toolHandler) toolHandler->vertexMode = 0;
    tb::FailOSErr(tb::SetFPos(file, tb::fsFromStart, 0));
    // The records are read from memory a block at a time, not field by
    // field from the file; without room for a block they are read from the
    // file. Only this edit's records are read: the file keeps the length of
    // the largest edit it ever held.
    std::int32_t eof = 0;
    if (streamContext && recordedBytes > 0 && tb::GetEOF(file, &eof) == 0 && recordedBytes <= eof) {
      if (tb::Handle block = tb::NewHandle(std::min(recordedBytes, kUndoWriteBlock)))
        tb::DisposeHandle(StreamReadFileInBlocks(file, recordedBytes, block));
    }
    const std::int32_t count = recordCount;
    for (std::int32_t r = 0; r < count; ++r) {
      std::int32_t position = 0;
      stream_fields::ReadRaw(file, &position, 4);
      TLayerG* list = ListOfPosition(*this, position);
      // The element the copy replaces is fetched while the copy is read.
      if (list && position != 0) {
        const std::int64_t slot = IndexOfPosition(position);
        if (slot < list->elementCount) PrefetchElement(list->ElementAt(std::int32_t(slot)));
      }
      // The copy is read as this run wrote it, whatever drawing is being
      // read around the undo.
      const std::int16_t foreign = ForeignByteOrderFlag;
      const std::int16_t older = OldFormatFlag;
      ForeignByteOrderFlag = 0;
      OldFormatFlag = 0;
      tb::Handle restored;
      try {
        if (toolHandler) toolHandler->ReadElement(file, &restored);
      } catch (...) {
        ForeignByteOrderFlag = foreign;
        OldFormatFlag = older;
        throw;
      }
      ForeignByteOrderFlag = foreign;
      OldFormatFlag = older;
      TTool* tool = ToolOfElement(restored);
      if (position == 0 || !list || !tool) {
        // A record written while its list's cursor stood on no element
        // names no place: its copy is dropped and the rest goes on.
        if (tool) {
          tool->DisposeElement(&restored);
        } else {
          tb::DisposeHandle(restored);
        }
        continue;
      }
      const std::int64_t index = IndexOfPosition(position);
      UpdateAreaAddElement(undone, restored);
      tool->SetSelected(restored, 0);
      tool->SetSelected(restored, 1);
      if (index < list->elementCount) {
        tb::Handle current;
        list->ObjectListGetAt(std::int32_t(index), &current);
        if (current) {
          UpdateAreaAddElement(undone, current);
          if (TTool* owner = ToolOfElement(current)) {
            owner->DisposeElement(&current);
          } else {
            tb::DisposeHandle(current);
          }
        }
        list->ObjectListSetAt(std::int32_t(index), &restored);
      } else {
        // A position past the list's end: the copy goes at the end rather
        // than being lost.
        list->ObjectListAppend(restored);
      }
    }
  }
  if (list2D) list2D->ObjectListDiscardFromMark(&undone);
  if (list3D) list3D->ObjectListDiscardFromMark(&undone);
  if (list2D) list2D->ObjectListClearMark();
  if (list3D) list3D->ObjectListClearMark();
  if (list2D) list2D->ObjectListCompact();
  if (list3D) list3D->ObjectListCompact();
  store->InvalidateArea(undone);
  recordCount = 0;
  recordedBytes = 0;
  hasRecords = false;
}

void TUnDo::ForgetList(const TLayerG* list) {
  if (list && list2D == list) list2D = nullptr;
  if (list && list3D == list) list3D = nullptr;
}

void TUnDo::CloseAndDelete() {
  EndBatch();
  earlier_ = EarlierStep{};
  if (!file) return;
  const tb::OSErr closed = tb::FSClose(file);
  file = 0;
  tb::FSSpec spec;
  tb::OSErr err = MakeSpec(volume, folder, fileName.View(), &spec);
  if (err == tb::kNoErr) err = tb::FSpDelete(spec);
  fileName.Assign("");
  hasRecords = false;
  recordCount = 0;
  recordedBytes = 0;
  if (closed != tb::kNoErr) tb::Failure(closed);
  if (err != tb::kNoErr) tb::Failure(err);
}
