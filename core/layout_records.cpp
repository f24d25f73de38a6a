#include "core/layout_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/reading_flags.h"
#include "core/record_reading.h"
#include "core/stream_stack.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TSnapshotList, TSortedDynamicArray)
ORB_FW_DEFINE_CLASS(TOriginMemoryList, TSortedDynamicArray)
ORB_FW_DEFINE_CLASS(TZoomList, TSortedMyRealList)

namespace {

std::string gDefaultOriginName = "Origin";

void FlipBytesAt(void* record, std::size_t offset, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(record) + offset;
  std::reverse(p, p + size);
}

void FlipRealsAt(void* record, std::size_t offset, int count) {
  for (int i = 0; i < count; ++i) FlipBytesAt(record, offset + 8 * i, 8);
}

// The platform's comparison of names with its case flag off and its
// diacritics flag on: "plan" finds "PLAN", "Coupé" does not find "Coupe".
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return tb::EqualString(a, b, false, true);
}

}  // namespace

void SetDefaultOriginName(std::string_view name) { gDefaultOriginName = std::string(name); }

// ---- Origin records ---------------------------------------------------------

void InitOriginRecord(OriginRecord& record) {
  record = OriginRecord{};
  record.name.Assign(gDefaultOriginName);
}

void FlipOriginRecord(OriginRecord& record) { FlipRealsAt(&record, 0, 6); }

void ReadOriginRecord(OriginRecord& record, std::int16_t file) {
  OriginRecord read;
  StreamReadRecordBytes(file, sizeof read, &read, "origin record");
  if (ReadingOtherByteOrder()) FlipOriginRecord(read);
  record = read;
}

void WriteOriginRecord(const OriginRecord& record, std::int16_t file) {
  std::int32_t count = sizeof record;
  StreamWriteBytes(file, count, &record);
}

// ---- Saved views ------------------------------------------------------------

void InitSnapshotRecord(SnapshotRecord& record) { record = SnapshotRecord{}; }

void FlipSnapshotRecord(SnapshotRecord& record) {
  FlipRealsAt(&record, offsetof(SnapshotRecord, viewScale), 1);
  FlipBytesAt(&record, offsetof(SnapshotRecord, space), 2);
  FlipRealsAt(&record, offsetof(SnapshotRecord, viewCentre), 3);
  FlipBytesAt(&record, offsetof(SnapshotRecord, viewKind), 2);
  FlipRealsAt(&record, offsetof(SnapshotRecord, handlerReal1), 2);
  FlipRealsAt(&record, offsetof(SnapshotRecord, viewPoint1), 2);
  FlipRealsAt(&record, offsetof(SnapshotRecord, viewRecord), 3);
}

void ReadSnapshotRecord(SnapshotRecord& record, std::int16_t file) {
  SnapshotRecord read;
  StreamReadRecordBytes(file, sizeof read, &read, "saved view record");
  if (ReadingOtherByteOrder()) FlipSnapshotRecord(read);
  record = read;
}

void WriteSnapshotRecord(const SnapshotRecord& record, std::int16_t file) {
  std::int32_t count = sizeof record;
  StreamWriteBytes(file, count, &record);
}

// ---- TSnapshotList ----------------------------------------------------------

TSnapshotList::~TSnapshotList() = default;

void TSnapshotList::Initialize() {
  IDynamicArray(0, sizeof(SnapshotRecord));
  currentIndex = 0;
}

void TSnapshotList::Append(const SnapshotRecord& record) {
  if (GetElementSize() == 0) Initialize();
  InsertLast(&record);
}

void TSnapshotList::DeleteAt(fw::ArrayIndex index) { AtDelete(index); }

void TSnapshotList::GetAt(fw::ArrayIndex index, SnapshotRecord& out) const { AtGet(index, &out); }

void TSnapshotList::ReplaceAt(fw::ArrayIndex index, const SnapshotRecord& record) {
  AtPut(index, &record);
}

fw::ArrayIndex TSnapshotList::FindByName(std::string_view name) const {
  for (fw::ArrayIndex i = 1; i <= GetSize(); ++i) {
    SnapshotRecord r;
    GetAt(i, r);
    if (SameNameIgnoringCase(r.name.View(), name)) return i;
  }
  return 0;
}

// ---- TOriginMemoryList ------------------------------------------------------

TOriginMemoryList::~TOriginMemoryList() = default;

void TOriginMemoryList::Initialize() { IDynamicArray(0, sizeof(OriginRecord)); }

void TOriginMemoryList::Append(const OriginRecord& record) {
  if (GetElementSize() == 0) Initialize();
  InsertLast(&record);
}

void TOriginMemoryList::DeleteAt(fw::ArrayIndex index) { AtDelete(index); }

void TOriginMemoryList::GetAt(fw::ArrayIndex index, OriginRecord& out) const { AtGet(index, &out); }

void TOriginMemoryList::ReplaceAt(fw::ArrayIndex index, const OriginRecord& record) {
  AtPut(index, &record);
}

fw::ArrayIndex TOriginMemoryList::FindByName(std::string_view name) const {
  for (fw::ArrayIndex i = 1; i <= GetSize(); ++i) {
    OriginRecord r;
    GetAt(i, r);
    if (SameNameIgnoringCase(r.name.View(), name)) return i;
  }
  return 0;
}

fw::ArrayIndex TOriginMemoryList::CountWithoutFixed(bool withoutFixed) const {
  return withoutFixed ? GetSize() - 2 : GetSize();
}

// ---- TZoomList --------------------------------------------------------------

TZoomList::~TZoomList() = default;

fw::ArrayIndex TZoomList::IndexOfZoom(double value) const { return IndexOfReal(value); }

tb::Handle TZoomList::ToRealsBlock() const {
  const fw::ArrayIndex n = GetSize();
  tb::Handle block = tb::NewHandle(static_cast<tb::Size>((n + 1) * sizeof(double)));
  if (!block) tb::Failure(tb::kMemFullErr, 0, "no memory for the zoom list's block");
  auto* reals = reinterpret_cast<std::uint8_t*>(tb::Deref(block));
  const double count = n;
  std::memcpy(reals, &count, sizeof count);
  for (fw::ArrayIndex i = 1; i <= n; ++i) {
    const double v = RealAt(i);
    std::memcpy(reals + i * sizeof(double), &v, sizeof v);
  }
  return block;
}

void TZoomList::FromRealsBlock(tb::Handle block) {
  // The count comes from a file: no more values are read than the block
  // holds, and a count that is negative or not a number gives no values.
  const std::span<std::uint8_t> bytes = tb::Bytes(block);
  const bool flip = ReadingOtherByteOrder();
  auto realAt = [&](std::size_t index) {
    std::uint8_t b[sizeof(double)];
    std::memcpy(b, bytes.data() + index * sizeof(double), sizeof b);
    if (flip) std::reverse(b, b + sizeof b);
    double v;
    std::memcpy(&v, b, sizeof v);
    return v;
  };
  const std::size_t held = bytes.size() / sizeof(double);
  std::size_t n = 0;
  if (held >= 1) {
    const double count = std::trunc(realAt(0));
    if (std::isfinite(count) && count > 0)
      n = count < static_cast<double>(held - 1) ? static_cast<std::size_t>(count) : held - 1;
  }
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = realAt(i + 1);
  if (GetElementSize() == 0) InitRealList();
  DeleteAll();
  for (double v : values) InsertReal(v);
}
