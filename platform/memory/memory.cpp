#include "platform/memory/memory.h"
#include "platform/memory/free_memory.h"
#include "platform/memory/prefetch.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace tb {

namespace {

// One master pointer. The id of a handle is (generation << 24) | index, so
// that a freed slot used again gets an id that no stale handle holds.
struct MasterPointer {
  std::uint8_t* data = nullptr;
  Size size = 0;
  std::uint8_t generation = 1;
  std::int8_t state = 0;
  bool live = false;
  bool emptied = false;
};

constexpr std::uint32_t kIndexBits = 24;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;

struct MemoryState {
  std::vector<MasterPointer> table{1};  // slot 0 is never used: id 0 is none
  std::vector<std::uint32_t> freeSlots;
  std::unordered_map<const std::uint8_t*, Size> fixedBlocks;
  std::int64_t inUse = 0;
  std::int64_t limit = 0;
  std::int64_t liveHandles = 0;
};

// Made at first use and kept to the end of the process. A plain pointer,
// not a local static, so that the lookups below need no guard.
MemoryState* gState = nullptr;
// The table's slots as the lookups see them; set again whenever it grows.
MasterPointer* gSlots = nullptr;
std::uint32_t gSlotCount = 1;  // slot 0 only, until the table is made

// Blocks of up to this many bytes come from the heap, and the heap keeps
// this much freed room before it gives pages back to the system: a large
// block freed and taken again (a mesh of hundreds of kilobytes built over
// and over) then reuses its pages instead of taking fresh ones from the
// system, each of them faulted in and cleared again.
constexpr int kHeapBlockLimit = 64 << 20;
constexpr int kHeapKeptRoom = 256 << 20;

MemoryState& State() {
  if (!gState) [[unlikely]] {
    mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, kHeapKeptRoom);
    gState = new MemoryState;
    gSlots = gState->table.data();
    gSlotCount = static_cast<std::uint32_t>(gState->table.size());
  }
  return *gState;
}

// Every block access goes through here: kept to a few instructions.
inline MasterPointer* Lookup(Handle h) {
  const std::uint32_t index = h.id & kIndexMask;
  // Index 0 (and so the null handle) wraps around to fail the bound.
  if (index - 1 >= gSlotCount - 1) return nullptr;
  MasterPointer& mp = gSlots[index];
  if (!mp.live || mp.generation != static_cast<std::uint8_t>(h.id >> kIndexBits)) return nullptr;
  return &mp;
}

// May `extra` more bytes be taken under the limit?
bool WithinLimit(std::int64_t extra) {
  auto& st = State();
  return st.limit == 0 || st.inUse + extra <= st.limit;
}

// Storage for a block of `size` bytes; a zero-size block still gets a unique
// address so that a live block never dereferences to null.
std::uint8_t* AllocateStorage(Size size, bool clear) {
  std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 1;
  void* p = clear ? std::calloc(n, 1) : std::malloc(n);
  return static_cast<std::uint8_t*>(p);
}

Handle MakeHandle(Size size, bool clear) {
  if (size < 0) {
    SetMemError(kParamErr);
    return kNoHandle;
  }
  if (!WithinLimit(size)) {
    SetMemError(kMemFullErr);
    return kNoHandle;
  }
  std::uint8_t* data = AllocateStorage(size, clear);
  if (!data) {
    SetMemError(kMemFullErr);
    return kNoHandle;
  }
  auto& st = State();
  std::uint32_t index;
  if (!st.freeSlots.empty()) {
    index = st.freeSlots.back();
    st.freeSlots.pop_back();
  } else {
    if (st.table.size() > kIndexMask) {
      std::free(data);
      SetMemError(kMemFullErr);
      return kNoHandle;
    }
    index = static_cast<std::uint32_t>(st.table.size());
    st.table.emplace_back();
    gSlots = st.table.data();
    gSlotCount = static_cast<std::uint32_t>(st.table.size());
  }
  MasterPointer& mp = st.table[index];
  mp.data = data;
  mp.size = size;
  mp.state = 0;
  mp.live = true;
  mp.emptied = false;
  st.inUse += size;
  ++st.liveHandles;
  SetMemError(kNoErr);
  return Handle{(static_cast<std::uint32_t>(mp.generation) << kIndexBits) | index};
}

// Checks a handle and sets MemError for a null (-109) or dead (-111) one.
MasterPointer* Checked(Handle h) {
  if (!h) {
    SetMemError(kNilHandleErr);
    return nullptr;
  }
  MasterPointer* mp = Lookup(h);
  if (!mp) SetMemError(kMemWZErr);
  return mp;
}

std::int64_t ReadHostAvailable() {
  // What the kernel reckons it can hand out without swapping: free pages
  // and the caches it can drop. Free pages alone understate it badly.
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
    std::fclose(f);
    if (kb >= 0) return static_cast<std::int64_t>(kb) * 1024;
  }
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(pages) * pageSize;
}

// The host's figure, read again once it is older than this: a read of
// /proc/meminfo costs tens of microseconds, and an operation such as a
// render asks for the free memory several times over.
constexpr auto kHostFigureLife = std::chrono::milliseconds(50);

std::int64_t HostAvailable() {
  // Kept in atomics: a worker thread may ask too (two that find the figure
  // old both read it).
  static std::atomic<std::int64_t> figure{0};
  static std::atomic<std::int64_t> readAt{std::numeric_limits<std::int64_t>::min()};
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  const std::int64_t at = readAt.load(std::memory_order_acquire);
  if (at != std::numeric_limits<std::int64_t>::min() &&
      now - at < std::chrono::nanoseconds(kHostFigureLife).count())
    return figure.load(std::memory_order_relaxed);
  const std::int64_t read = ReadHostAvailable();
  figure.store(read, std::memory_order_relaxed);
  readAt.store(now, std::memory_order_release);
  return read;
}

std::int64_t HostTotal() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(pages) * pageSize;
}

Size ClampToSize(std::int64_t v) {
  if (v < 0) return 0;
  return static_cast<Size>(std::min<std::int64_t>(v, std::numeric_limits<Size>::max()));
}

std::int64_t FreeBytes() {
  auto& st = State();
  std::int64_t host = HostAvailable();
  if (st.limit == 0) return host;
  return std::min(host, std::max<std::int64_t>(0, st.limit - st.inUse));
}

}  // namespace

Handle NewHandle(Size size) { return MakeHandle(size, false); }
Handle NewHandleClear(Size size) { return MakeHandle(size, true); }

void DisposeHandle(Handle h) {
  if (!h) {
    SetMemError(kNoErr);
    return;
  }
  MasterPointer* mp = Checked(h);
  if (!mp) return;
  auto& st = State();
  std::free(mp->data);
  st.inUse -= mp->size;
  --st.liveHandles;
  mp->data = nullptr;
  mp->size = 0;
  mp->live = false;
  mp->emptied = false;
  mp->state = 0;
  // A new generation for the slot, never 0 so that id 0 stays "none".
  mp->generation = static_cast<std::uint8_t>(mp->generation == 255 ? 1 : mp->generation + 1);
  st.freeSlots.push_back(h.id & kIndexMask);
  SetMemError(kNoErr);
}

bool IsValidHandle(Handle h) { return Lookup(h) != nullptr; }

Size GetHandleSize(Handle h) {
  MasterPointer* mp = Checked(h);
  if (!mp) return 0;
  SetMemError(kNoErr);
  return mp->size;
}

void SetHandleSize(Handle h, Size size) {
  MasterPointer* mp = Checked(h);
  if (!mp) return;
  if (size < 0) {
    SetMemError(kParamErr);
    return;
  }
  if (mp->emptied) {
    SetMemError(kMemPurErr);
    return;
  }
  std::int64_t growth = static_cast<std::int64_t>(size) - mp->size;
  if (growth > 0 && !WithinLimit(growth)) {
    SetMemError(kMemFullErr);
    return;
  }
  if (size != mp->size) {
    void* p = std::realloc(mp->data, size > 0 ? static_cast<std::size_t>(size) : 1);
    if (!p) {
      SetMemError(kMemFullErr);
      return;
    }
    mp->data = static_cast<std::uint8_t*>(p);
    State().inUse += growth;
    mp->size = size;
  }
  SetMemError(kNoErr);
}

Ptr Deref(Handle h) {
  MasterPointer* mp = Lookup(h);
  return mp ? mp->data : nullptr;
}

void PrefetchMasterPointer(Handle h) {
  const std::uint32_t index = h.id & kIndexMask;
  if (index - 1 < gSlotCount - 1) __builtin_prefetch(&gSlots[index]);
}

void PrefetchBlockBytes(Handle h, Size bytes) {
  const MasterPointer* mp = Lookup(h);
  if (!mp || !mp->data) return;
  const Size n = std::min(bytes, mp->size);
  if (n <= 0) return;
  // Every cache line the bytes touch: a block seldom starts on a line, and
  // stepping from its first byte would leave out the line its last bytes
  // run into (a line's vertices, read first thing when it is drawn).
  constexpr std::uintptr_t kLine = 64;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(mp->data) & ~(kLine - 1);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(mp->data) + std::uintptr_t(n - 1);
  for (std::uintptr_t line = first; line <= last; line += kLine)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
}

std::span<std::uint8_t> Bytes(Handle h) {
  MasterPointer* mp = Lookup(h);
  if (!mp || !mp->data) return {};
  return {mp->data, static_cast<std::size_t>(mp->size)};
}

std::int16_t HandToHand(Handle* h) {
  if (!h) return kParamErr;
  MasterPointer* mp = Checked(*h);
  if (!mp) return MemError();
  Size size = mp->size;
  Handle copy = NewHandle(size);
  if (!copy) return MemError();
  // The table may have grown: look the source up again.
  std::memcpy(Deref(copy), Deref(*h), static_cast<std::size_t>(size));
  *h = copy;
  return kNoErr;
}

std::int16_t PtrToHand(const void* p, Handle* out, Size size) {
  if (!out || size < 0 || (!p && size > 0)) return kParamErr;
  *out = NewHandle(size);
  if (!*out) return MemError();
  if (size > 0) std::memcpy(Deref(*out), p, static_cast<std::size_t>(size));
  return kNoErr;
}

std::int16_t PtrAndHand(const void* p, Handle h, Size size) {
  if (size < 0 || (!p && size > 0)) return kParamErr;
  Size old = GetHandleSize(h);
  if (MemError() != kNoErr) return MemError();
  SetHandleSize(h, old + size);
  if (MemError() != kNoErr) return MemError();
  if (size > 0) std::memmove(Deref(h) + old, p, static_cast<std::size_t>(size));
  return kNoErr;
}

std::int16_t HandAndHand(Handle b, Handle a) {
  Size bs = GetHandleSize(b);
  if (MemError() != kNoErr) return MemError();
  Size old = GetHandleSize(a);
  if (MemError() != kNoErr) return MemError();
  SetHandleSize(a, old + bs);
  if (MemError() != kNoErr) return MemError();
  // b may be a itself; its data has moved with the resize.
  if (bs > 0) std::memmove(Deref(a) + old, Deref(b), static_cast<std::size_t>(bs));
  return kNoErr;
}

void HLock(Handle h) {
  if (MasterPointer* mp = Checked(h)) {
    mp->state |= kHandleLockedBit;
    SetMemError(kNoErr);
  }
}
void HLockHi(Handle h) { HLock(h); }
void HUnlock(Handle h) {
  if (MasterPointer* mp = Checked(h)) {
    mp->state &= ~kHandleLockedBit;
    SetMemError(kNoErr);
  }
}
void MoveHHi(Handle h) {
  if (Checked(h)) SetMemError(kNoErr);
}
std::int8_t HGetState(Handle h) {
  MasterPointer* mp = Checked(h);
  if (!mp) return 0;
  SetMemError(kNoErr);
  return mp->state;
}
void HSetState(Handle h, std::int8_t state) {
  if (MasterPointer* mp = Checked(h)) {
    mp->state = state;
    SetMemError(kNoErr);
  }
}
void HPurge(Handle h) {
  if (MasterPointer* mp = Checked(h)) {
    mp->state |= kHandlePurgeableBit;
    SetMemError(kNoErr);
  }
}
void HNoPurge(Handle h) {
  if (MasterPointer* mp = Checked(h)) {
    mp->state &= ~kHandlePurgeableBit;
    SetMemError(kNoErr);
  }
}
void HSetRBit(Handle h) {
  if (MasterPointer* mp = Checked(h)) {
    mp->state |= kHandleResourceBit;
    SetMemError(kNoErr);
  }
}
void HClrRBit(Handle h) {
  if (MasterPointer* mp = Checked(h)) {
    mp->state &= ~kHandleResourceBit;
    SetMemError(kNoErr);
  }
}

void EmptyHandle(Handle h) {
  MasterPointer* mp = Checked(h);
  if (!mp) return;
  std::free(mp->data);
  State().inUse -= mp->size;
  mp->data = nullptr;
  mp->size = 0;
  mp->emptied = true;
  SetMemError(kNoErr);
}

void ReallocateHandle(Handle h, Size size) {
  MasterPointer* mp = Checked(h);
  if (!mp) return;
  if (size < 0) {
    SetMemError(kParamErr);
    return;
  }
  if (!WithinLimit(static_cast<std::int64_t>(size) - mp->size)) {
    SetMemError(kMemFullErr);
    return;
  }
  std::uint8_t* data = AllocateStorage(size, false);
  if (!data) {
    SetMemError(kMemFullErr);
    return;
  }
  std::free(mp->data);
  State().inUse += static_cast<std::int64_t>(size) - mp->size;
  mp->data = data;
  mp->size = size;
  mp->emptied = false;
  SetMemError(kNoErr);
}

bool IsEmptyHandle(Handle h) {
  MasterPointer* mp = Lookup(h);
  return mp && mp->emptied;
}

Handle TempNewHandle(Size size, std::int16_t* err) {
  Handle h = NewHandle(size);
  if (err) *err = h ? kNoErr : (MemError() != kNoErr ? MemError() : kMemFullErr);
  return h;
}

namespace {
Ptr MakePtr(Size size, bool clear) {
  if (size < 0) {
    SetMemError(kParamErr);
    return nullptr;
  }
  if (!WithinLimit(size)) {
    SetMemError(kMemFullErr);
    return nullptr;
  }
  std::uint8_t* p = AllocateStorage(size, clear);
  if (!p) {
    SetMemError(kMemFullErr);
    return nullptr;
  }
  auto& st = State();
  st.fixedBlocks[p] = size;
  st.inUse += size;
  SetMemError(kNoErr);
  return p;
}
}  // namespace

Ptr NewPtr(Size size) { return MakePtr(size, false); }
Ptr NewPtrClear(Size size) { return MakePtr(size, true); }

void DisposePtr(Ptr p) {
  if (!p) {
    SetMemError(kNoErr);
    return;
  }
  auto& st = State();
  auto it = st.fixedBlocks.find(p);
  if (it == st.fixedBlocks.end()) {
    SetMemError(kMemWZErr);
    return;
  }
  st.inUse -= it->second;
  st.fixedBlocks.erase(it);
  std::free(p);
  SetMemError(kNoErr);
}

Size GetPtrSize(Ptr p) {
  auto& st = State();
  auto it = st.fixedBlocks.find(p);
  if (it == st.fixedBlocks.end()) {
    SetMemError(p ? kMemWZErr : kNilHandleErr);
    return 0;
  }
  SetMemError(kNoErr);
  return it->second;
}

Size FreeMem() { return ClampToSize(FreeBytes()); }
Size MaxBlock() { return ClampToSize(FreeBytes()); }
Size CompactMem(Size /*needed*/) { return ClampToSize(FreeBytes()); }

void PurgeSpace(Size* total, Size* contiguous) {
  Size free = ClampToSize(FreeBytes());
  if (total) *total = free;
  if (contiguous) *contiguous = free;
}

MemoryStatistics GetMemoryStatistics() {
  auto& st = State();
  std::int64_t total = st.limit != 0 ? st.limit : HostTotal();
  Size free = ClampToSize(FreeBytes());
  MemoryStatistics s{};
  s.figure[0] = ClampToSize(total);
  s.figure[1] = free;
  s.figure[2] = free;  // one contiguous address space: the largest block is all of it
  s.figure[3] = free;  // temporary memory comes from the same place
  s.figure[4] = 0;     // nothing is held back for a system heap
  return s;
}

std::int64_t FreeBytesTotal() { return FreeBytes(); }
std::int64_t BytesInUse() { return State().inUse; }
std::int64_t LiveHandleCount() { return State().liveHandles; }

void SetMemoryLimit(std::int64_t bytes) { State().limit = bytes < 0 ? 0 : bytes; }
std::int64_t GetMemoryLimit() { return State().limit; }

ScopedMemoryLimit::ScopedMemoryLimit(std::int64_t bytes) : old_(GetMemoryLimit()) {
  // The limit counts what is in use already, so that the caller's bytes
  // are what remains free.
  SetMemoryLimit(BytesInUse() + bytes);
}
ScopedMemoryLimit::~ScopedMemoryLimit() { SetMemoryLimit(old_); }

}  // namespace tb
