// The memory manager: relocatable blocks addressed through 32-bit handles,
// fixed blocks, temporary memory and the statistics the program reads.
//
// A handle is a 32-bit id into a process-wide master-pointer table, so that a
// record can hold it in a 4-byte field and keep its byte layout on disk and in
// memory. A block's data may move when it is resized; the id stays. A freed
// handle's id never resolves to a block again.
//
// Like the toolbox, the plain calls answer through MemError() instead of
// raising; the program's own helpers raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/failures/failures.h"
#include "platform/failures/last_errors.h"

namespace tb {

using Size = std::int32_t;
using Ptr = std::uint8_t*;

// A relocatable block. Exactly four bytes, so that records can store it.
struct Handle {
  std::uint32_t id = 0;

  constexpr Handle() = default;
  constexpr explicit Handle(std::uint32_t i) : id(i) {}
  constexpr explicit operator bool() const { return id != 0; }
  constexpr bool operator==(const Handle&) const = default;
};
static_assert(sizeof(Handle) == 4);

inline constexpr Handle kNoHandle{};

// The typed handles of the toolbox are plain handles here.
using RgnHandle = Handle;
using PicHandle = Handle;
using StringHandle = Handle;

// ---- Relocatable blocks ---------------------------------------------------

// A new block of `size` bytes (uncleared or zeroed). Null and MemError -108
// when memory runs out (or the configured limit is reached).
Handle NewHandle(Size size);
Handle NewHandleClear(Size size);
// Frees the block; null is allowed.
void DisposeHandle(Handle h);
// True when h names a live block.
bool IsValidHandle(Handle h);
// The block's size; 0 with MemError -109 for null and -111 for a dead id.
Size GetHandleSize(Handle h);
// Resizes the block, keeping its bytes up to the smaller size; the data may
// move. On failure MemError is -108 and the block is unchanged.
void SetHandleSize(Handle h, Size size);
// The block's data, or null for a null, dead or empty block. The pointer is
// valid until the block is resized or freed.
Ptr Deref(Handle h);
template <class T>
T* DerefAs(Handle h) {
  return reinterpret_cast<T*>(Deref(h));
}
// The block's bytes as a span (empty for a null or dead block).
std::span<std::uint8_t> Bytes(Handle h);
// Replaces *h with a new, independent copy of its block. Answers the error.
std::int16_t HandToHand(Handle* h);
// A new block holding a copy of `size` bytes at p.
std::int16_t PtrToHand(const void* p, Handle* out, Size size);
// Appends bytes to the end of a block.
std::int16_t PtrAndHand(const void* p, Handle h, Size size);
// Appends the whole of b to the end of a.
std::int16_t HandAndHand(Handle b, Handle a);

// Lock state. Blocks never move behind the program's back here, so locking
// does nothing but the saved state round-trips.
inline constexpr std::int8_t kHandleLockedBit = static_cast<std::int8_t>(0x80);
inline constexpr std::int8_t kHandlePurgeableBit = 0x40;
inline constexpr std::int8_t kHandleResourceBit = 0x20;
void HLock(Handle h);
void HUnlock(Handle h);
void HLockHi(Handle h);
void MoveHHi(Handle h);
std::int8_t HGetState(Handle h);
void HSetState(Handle h, std::int8_t state);
void HPurge(Handle h);
void HNoPurge(Handle h);
void HSetRBit(Handle h);
void HClrRBit(Handle h);
// Frees a block's data but keeps its handle (a purged block); its size is 0.
void EmptyHandle(Handle h);
// Gives an emptied block new data of `size` bytes.
void ReallocateHandle(Handle h, Size size);
// True when the block's data has been emptied (purged).
bool IsEmptyHandle(Handle h);

// ---- Temporary memory -----------------------------------------------------

// Temporary memory: answers through `err` (-108 and null) instead of raising.
Handle TempNewHandle(Size size, std::int16_t* err);

// ---- Fixed blocks ---------------------------------------------------------

Ptr NewPtr(Size size);
Ptr NewPtrClear(Size size);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);

// ---- Statistics and limits ------------------------------------------------

// Free memory in total (under the limit, or the host's available memory).
Size FreeMem();
// The largest free block after compaction.
Size MaxBlock();
// Compacts memory as if `needed` bytes were asked for and answers the
// largest free block.
Size CompactMem(Size needed);
// Purges what can be purged; answers total free and the largest contiguous.
void PurgeSpace(Size* total, Size* contiguous);

// The five memory figures the program combines:
//   1 the heap's total size, 2 free memory, 3 the largest free block,
//   4 free temporary memory, 5 the reserve kept back for the system.
struct MemoryStatistics {
  std::int32_t figure[5];
};
MemoryStatistics GetMemoryStatistics();

// Bytes currently held in blocks and fixed blocks.
std::int64_t BytesInUse();
// Live relocatable blocks.
std::int64_t LiveHandleCount();

// A ceiling on the bytes held in blocks, so that failures can be tested.
// 0 removes the limit.
void SetMemoryLimit(std::int64_t bytes);
std::int64_t GetMemoryLimit();

// Sets a limit for the lifetime of the object and restores the old one.
class ScopedMemoryLimit {
 public:
  explicit ScopedMemoryLimit(std::int64_t bytes);
  ~ScopedMemoryLimit();
  ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
  ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;

 private:
  std::int64_t old_;
};

// Owns a handle and frees it on scope exit unless released.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(Handle h) : h_(h) {}
  OwnedHandle(OwnedHandle&& o) noexcept : h_(o.release()) {}
  OwnedHandle& operator=(OwnedHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  ~OwnedHandle() { DisposeHandle(h_); }
  Handle get() const { return h_; }
  Handle release() {
    Handle h = h_;
    h_ = kNoHandle;
    return h;
  }
  void reset(Handle h = kNoHandle) {
    DisposeHandle(h_);
    h_ = h;
  }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

}  // namespace tb
