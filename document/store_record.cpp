// The element-store record 'LH04': the store's view block, its plane pairs
// and axes, then (in space 1 of a drawing) the shared 3D list and the store's
// 2D list. Older records are read too: 'LH03' has no view block, 'LH02' and
// 'LH01' have neither view block nor axes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/planes_axes_records.h"
#include "document/record_io.h"

namespace {

constexpr std::string_view kRecordName = "element store record";

void SwapViewBlock(StoreViewBlock& block) {
  record_io::Swap16(&block.axisKind);
  record_io::Swap64(&block.axisData[0]);
  record_io::Swap64(&block.axisData[1]);
  record_io::Swap64(&block.depthBounds[0]);
  record_io::Swap64(&block.depthBounds[1]);
}

// A stored count and current entry. Counts below 2 keep the built-in
// entries as they are; the current entry must be one the list will hold.
struct CountAndCurrent {
  std::int16_t count = 0;
  std::int16_t current = 1;
};

CountAndCurrent ReadCountAndCurrent(std::int16_t file, std::int32_t entrySize,
                                    std::string_view what) {
  CountAndCurrent result;
  result.count = record_io::ReadI16(file, kRecordName);
  result.current = record_io::ReadI16(file, kRecordName);
  if (result.count < 0) record_io::Damaged(kRecordName, std::string(what) + " count below 0");
  record_io::CheckCount(result.count, entrySize, kRecordName);
  const std::int16_t held = std::max<std::int16_t>(result.count, 2);
  if (result.current < 1 || result.current > held)
    record_io::Damaged(kRecordName, std::string(what) + " current entry outside the list");
  return result;
}

}  // namespace

void TLayerHandler::Write(std::int16_t file, bool with3DList, std::int16_t /*storeIndex*/) {
  record_io::WriteU32(file, tag);
  record_io::WriteU32(file, kViewBlockSize);
  record_io::WriteBytes(file, &viewBlock, kViewBlockSize);

  record_io::WriteI16(file, std::int16_t(planes->GetSize()));
  record_io::WriteI16(file, currentPlanes);
  for (fw::ArrayIndex i = 1; i <= planes->GetSize(); ++i) planes->At(i)->Write(file);

  record_io::WriteI16(file, std::int16_t(axes->GetSize()));
  record_io::WriteI16(file, currentAxis);
  for (fw::ArrayIndex i = 1; i <= axes->GetSize(); ++i) axes->At(i)->Write(file);

  // The element index of the drawing ('LGIR') is filled by the document
  // writer; the store index is the place it will note this list under.
  if (with3DList) toolHandler->WriteElementList(*list3D, file);
  toolHandler->WriteElementList(*list2D, file);
}

void TLayerHandler::ReadPlanesSection(std::int16_t file) {
  const CountAndCurrent stored = ReadCountAndCurrent(file, kPlanesEntrySize, "plane pair");
  for (std::int16_t i = 1; i <= std::min<std::int16_t>(stored.count, 2); ++i)
    planes->At(i)->Read(file);
  for (std::int16_t i = 3; i <= stored.count; ++i) {
    auto* entry = new TPlanes(0.0, 0.0, "");
    try {
      entry->Read(file);
    } catch (...) {
      entry->Free();
      throw;
    }
    planes->InsertLast(entry);
  }
  // The current pair's planes are borrowed; make sure they are this entry's.
  currentPlanes = 0;
  SelectPlanes(stored.current);
}

void TLayerHandler::ReadAxesSection(std::int16_t file, bool keepViewBlock) {
  const CountAndCurrent entries = ReadCountAndCurrent(file, kAxisEntrySize, "axis");
  const std::int16_t current = entries.current;
  for (std::int16_t i = 1; i <= std::min<std::int16_t>(entries.count, 2); ++i)
    axes->At(i)->Read(file);
  for (std::int16_t i = 3; i <= entries.count; ++i) {
    auto* entry = new TAxis();
    try {
      entry->Read(file);
    } catch (...) {
      entry->Free();
      throw;
    }
    axes->InsertLast(entry);
  }
  // A record with a view block keeps the axis values it stored there, so
  // that it reads back to the same bytes; an older record takes them from
  // the current axis.
  const StoreViewBlock stored = viewBlock;
  SelectAxis(current);
  if (keepViewBlock) viewBlock = stored;
}

void TLayerHandler::Read(std::int16_t file, bool with3DList) {
  const std::uint32_t storedTag = record_io::ReadU32(file, kRecordName);
  const bool hasViewBlock = storedTag == kLayerHandlerTag;
  const bool hasAxes = hasViewBlock || storedTag == kLayerHandlerTagV3;
  if (!hasAxes && storedTag != kLayerHandlerTagV2 && storedTag != kLayerHandlerTagV1)
    record_io::Damaged(kRecordName, "unknown tag");

  if (hasViewBlock) {
    const std::int32_t size = record_io::ReadI32(file, kRecordName);
    if (size < 0 || size > record_io::BytesLeft())
      record_io::Damaged(kRecordName, "view block size larger than the data");
    // A longer block is read for its 36 known bytes and the rest skipped; a
    // shorter one is read and the rest of the block stays zero.
    StoreViewBlock block;
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    const std::int32_t known = std::min(size, kViewBlockSize);
    record_io::ReadBytes(file, &block, known, kRecordName);
    record_io::Skip(file, size - known, kRecordName);
    if (record_io::Foreign()) SwapViewBlock(block);
    viewBlock = block;
  }

  ReadPlanesSection(file);
  if (hasAxes) ReadAxesSection(file, hasViewBlock);

  if (with3DList) toolHandler->ReadElementList(*list3D, file, true);
  toolHandler->ReadElementList(*list2D, file, false);
}
