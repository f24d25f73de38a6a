// Windows global memory blocks, as far as the clipboard calls use them: the
// blocks handed to SetClipboardData and read back from GetClipboardData.
#pragma once

#include <cstddef>

#include "platform/win32/win32_types.h"

namespace w32 {

struct GlobalMemoryBlock;
using HGLOBAL = GlobalMemoryBlock*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// The largest block handed out (the clipboard never needs more).
inline constexpr std::size_t kMaxGlobalBlock = 256u << 20;

// A new block; null with ERROR_NOT_ENOUGH_MEMORY when it cannot be made.
// Without GMEM_ZEROINIT the bytes are zero too (never stale data).
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's bytes (valid until the block is freed), null for a bad handle.
void* GlobalLock(HGLOBAL h);
// Answers TRUE while the block stays locked.
BOOL GlobalUnlock(HGLOBAL h);
// The size, 0 for a bad handle.
std::size_t GlobalSize(HGLOBAL h);
// Frees the block: null on success, the handle back when it is not a block.
HGLOBAL GlobalFree(HGLOBAL h);
// True when h names a live block.
bool IsGlobalBlock(HGLOBAL h);

}  // namespace w32
