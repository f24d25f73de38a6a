// The records and lists the layout keeps beside its own fields: origin
// memories (80 bytes each), saved views (134 bytes each), and the sorted
// lists of reals that hold the zoom steps and the zoom memories.
//
// Both records are stored byte for byte as they are held in memory; their
// reals are flipped only when a file of the other byte order is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/sorted_real_list.h"
#include "platform/framework/dynamic_array.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"

#pragma pack(push, 1)

// A named origin: the origin point and the origin shift of the layout.
struct OriginRecord {
  double originPoint[3] = {0, 0, 0};  // y, x, z
  double originShift[3] = {0, 0, 0};
  tb::Str31 name;
};
static_assert(sizeof(OriginRecord) == 80);
static_assert(offsetof(OriginRecord, originShift) == 24);
static_assert(offsetof(OriginRecord, name) == 48);

// A saved view: the scale, space and centre of a drawing view and the
// display switches that go with it.
struct SnapshotRecord {
  std::uint32_t document = 0;  // the document while in use; 0 when stored
  double viewScale = 100.0;
  std::int16_t space = 1;
  double viewCentre[3] = {0, 0, 0};  // y, x, z
  std::int16_t viewKind = 1;         // 1, 2: the 2D modes; 3: the 3D view
  std::uint8_t handlerSwitch = 0;    // of the space's element store, or of the 3D display
  std::uint8_t pad41 = 0;
  double handlerReal1 = 0;
  double handlerReal2 = 4.0;
  std::uint8_t otherListShown = 0;
  std::uint8_t otherListReadOnly = 0;
  std::uint8_t display3DSwitch = 1;  // false: restoring a 3D view restores the scale too
  std::uint8_t pad61 = 0;
  tb::Str31 name;
  double viewPoint1 = 0;
  double viewPoint2 = 0;
  double viewRecord[3] = {0, 0, 0};
};
static_assert(sizeof(SnapshotRecord) == 134);
static_assert(offsetof(SnapshotRecord, viewScale) == 4);
static_assert(offsetof(SnapshotRecord, space) == 12);
static_assert(offsetof(SnapshotRecord, viewCentre) == 14);
static_assert(offsetof(SnapshotRecord, viewKind) == 38);
static_assert(offsetof(SnapshotRecord, handlerSwitch) == 40);
static_assert(offsetof(SnapshotRecord, handlerReal1) == 42);
static_assert(offsetof(SnapshotRecord, handlerReal2) == 50);
static_assert(offsetof(SnapshotRecord, otherListShown) == 58);
static_assert(offsetof(SnapshotRecord, display3DSwitch) == 60);
static_assert(offsetof(SnapshotRecord, name) == 62);
static_assert(offsetof(SnapshotRecord, viewPoint1) == 94);
static_assert(offsetof(SnapshotRecord, viewPoint2) == 102);
static_assert(offsetof(SnapshotRecord, viewRecord) == 110);

#pragma pack(pop)

// The name new origin memories get (at most 31 characters are used).
void SetDefaultOriginName(std::string_view name);

// The six reals 0 and the default origin name.
void InitOriginRecord(OriginRecord& record);
// Reads 80 bytes through the stream; the six reals are flipped when the file
// being read is of the other byte order.
void ReadOriginRecord(OriginRecord& record, std::int16_t file);
void WriteOriginRecord(const OriginRecord& record, std::int16_t file);
// Reverses the byte order of the six reals.
void FlipOriginRecord(OriginRecord& record);

// Document none, view scale 100, space 1, centre 0, view kind 1, switch off,
// reals 0 and 4, both document switches off, the 3D switch on, name empty.
void InitSnapshotRecord(SnapshotRecord& record);
// Reads 134 bytes; for a file of the other byte order flips the view scale,
// the space, the centre, the view kind, the two handler reals, the two view
// point values and the view record.
void ReadSnapshotRecord(SnapshotRecord& record, std::int16_t file);
void WriteSnapshotRecord(const SnapshotRecord& record, std::int16_t file);
void FlipSnapshotRecord(SnapshotRecord& record);

// Saved views in insertion order, with the 1-based index of the current one.
class TSnapshotList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TSnapshotList)
 public:
  TSnapshotList() = default;
  TSnapshotList(const TSnapshotList&) = default;
  ~TSnapshotList() override;

  // Element size 134, current index 0. Raises -108 when memory runs out.
  void Initialize();
  void Append(const SnapshotRecord& record);
  void DeleteAt(fw::ArrayIndex index);
  fw::ArrayIndex Count() const { return GetSize(); }
  // -50 outside 1..Count().
  void GetAt(fw::ArrayIndex index, SnapshotRecord& out) const;
  void ReplaceAt(fw::ArrayIndex index, const SnapshotRecord& record);
  // The first record whose name equals the text, ignoring letter case and
  // respecting diacritics; 0 when none.
  fw::ArrayIndex FindByName(std::string_view name) const;

  std::int32_t currentIndex = 0;
};

// Origin memories in insertion order; the first two are the fixed ones.
class TOriginMemoryList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TOriginMemoryList)
 public:
  TOriginMemoryList() = default;
  TOriginMemoryList(const TOriginMemoryList&) = default;
  ~TOriginMemoryList() override;

  // Element size 80. Raises -108 when memory runs out.
  void Initialize();
  void Append(const OriginRecord& record);
  void DeleteAt(fw::ArrayIndex index);
  fw::ArrayIndex Count() const { return GetSize(); }
  void GetAt(fw::ArrayIndex index, OriginRecord& out) const;
  void ReplaceAt(fw::ArrayIndex index, const OriginRecord& record);
  fw::ArrayIndex FindByName(std::string_view name) const;
  // The count, less the two fixed origins when the flag is set.
  fw::ArrayIndex CountWithoutFixed(bool withoutFixed) const;

  // The current origin memory (1-based), set by the document when it
  // switches origins; the universe record stores it as the fixed-origins
  // value.
  std::int32_t currentIndex = 0;
};

// A sorted list of reals: the zoom steps and the zoom memories.
class TZoomList : public TSortedMyRealList {
  ORB_FW_DECLARE_CLASS(TZoomList)
 public:
  TZoomList() = default;
  TZoomList(const TZoomList&) = default;
  ~TZoomList() override;

  // The 1-based index of an exactly equal value, 0 when absent.
  virtual fw::ArrayIndex IndexOfZoom(double value) const;
  // A new block of n + 1 reals: n, then the values in list order. Raises
  // -108 when memory runs out.
  virtual tb::Handle ToRealsBlock() const;
  // Empties the list and inserts the reals that follow the count in the
  // first real (truncated). No more values are read than the block holds; a
  // negative or non-finite count, or a block without a count, gives an
  // empty list. The reals are reversed while a file of the other byte order
  // is read.
  virtual void FromRealsBlock(tb::Handle block);
};
