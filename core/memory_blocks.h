// The program's own memory helpers over the toolbox memory manager:
// relocatable blocks (handles) and fixed blocks with the failure convention
// (the raising forms raise -108 when memory runs out, the try forms answer
// the code and leave the block null), resizing by element count, and the
// memory estimates taken before large operations.
//
// Free operations answer null so that callers can write `h = FreeBlock(h);`.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/resources/res_types.h"

// Blocks never move behind the program's back here, so these stand where a
// block's data is used through its master pointer and do nothing.
inline void LockBlock(tb::Handle) {}
inline void UnlockBlock(tb::Handle) {}
inline void EmptyStartupHook(tb::Handle, std::int32_t) {}

// Raising allocations.
tb::Handle AllocBlock(tb::Size size);
// Succeeds only while 64 KB more than `size` are free: the block is first
// made 65,536 bytes larger and then shrunk to `size`.
tb::Handle AllocBlockWithReserve(tb::Size size);
tb::Ptr AllocFixedBlock(tb::Size size);

// Non-raising allocations: 0 or the error code; on any error *out is null
// (-108 when the memory manager gave null without naming an error).
tb::OSErr TryAllocTempBlock(tb::Handle* out, tb::Size size);
tb::OSErr TryAllocFixedBlock(tb::Ptr* out, tb::Size size);

tb::Handle FreeBlock(tb::Handle h);
tb::Ptr FreeFixedBlock(tb::Ptr p);

// Grows the block to exactly count × elementSize bytes when it is smaller;
// a large enough block is never shrunk. Raises on a memory error.
void EnsureBlockSize(tb::Handle h, std::int32_t count, std::int32_t elementSize);
// Resizes the block; raises the memory manager's error.
void SetBlockSizeChecked(tb::Handle h, tb::Size size);

// The largest contiguous free block after compacting memory.
tb::Size LargestFreeBlock();
// The memory that large operations may count on: the larger of free
// temporary memory and the largest block less the system's reserve, never
// less than 1,024,000 bytes.
tb::Size AvailableMemoryAtLeast();
// Free memory in total.
tb::Size FreeMemoryTotal();

inline void* IdentityPointer(void* p) { return p; }
inline void* IdentityPointer2(void* p) { return p; }

inline constexpr tb::Size kAllocReserve = 65536;
inline constexpr tb::Size kMinimumAvailableMemory = 1024000;
