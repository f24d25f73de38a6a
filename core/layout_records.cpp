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

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void SetDefaultOriginName(std::string_view name) { gDefaultOriginName = std::string(name); }

std::string_view DefaultOriginName() { return gDefaultOriginName; }

// ---- Origin records ---------------------------------------------------------

void InitOriginRecord(OriginRecord& record) {
  record = OriginRecord{};
  record.name.Assign(gDefaultOriginName);
}

void DestroyOriginRecord(OriginRecord&) {}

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

void DestroySnapshotRecord(SnapshotRecord&) {}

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
  const std::span<std::uint8_t> bytes = tb::Bytes(block);
  double count = 0;
  if (bytes.size() >= sizeof count) std::memcpy(&count, bytes.data(), sizeof count);
  const double room = bytes.size() < sizeof count
                          ? -1.0
                          : static_cast<double>((bytes.size() - sizeof count) / sizeof(double));
  if (!std::isfinite(count) || count < 0 || std::trunc(count) > room)
    RaiseDamagedRecord("zoom list block", "its count runs past the data");
  const auto n = static_cast<fw::ArrayIndex>(count);
  std::vector<double> values(static_cast<std::size_t>(n));
  if (n > 0)
    std::memcpy(values.data(), bytes.data() + sizeof count, values.size() * sizeof(double));
  if (GetElementSize() == 0) InitRealList();
  DeleteAll();
  for (double v : values) InsertReal(v);
}
