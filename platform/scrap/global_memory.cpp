#include "platform/scrap/global_memory.h"

#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace w32 {

struct GlobalMemoryBlock {
  std::vector<std::uint8_t> bytes;
  int locks = 0;
};

namespace {

// Live blocks, so that a stale or foreign handle is recognised, never used.
std::unordered_map<HGLOBAL, std::unique_ptr<GlobalMemoryBlock>>& Blocks() {
  static std::unordered_map<HGLOBAL, std::unique_ptr<GlobalMemoryBlock>> blocks;
  return blocks;
}

GlobalMemoryBlock* Find(HGLOBAL h) {
  auto it = Blocks().find(h);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, std::size_t bytes) {
  if (bytes > kMaxGlobalBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    auto block = std::make_unique<GlobalMemoryBlock>();
    block->bytes.assign(bytes, 0);
    HGLOBAL h = block.get();
    Blocks().emplace(h, std::move(block));
    return h;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

void* GlobalLock(HGLOBAL h) {
  GlobalMemoryBlock* b = Find(h);
  if (!b) return nullptr;
  ++b->locks;
  // A zero-length block still answers a usable (empty) address.
  return b->bytes.empty() ? static_cast<void*>(b) : b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL h) {
  GlobalMemoryBlock* b = Find(h);
  if (!b) return FALSE;
  if (b->locks > 0) --b->locks;
  if (b->locks == 0) SetLastError(ERROR_SUCCESS);
  return b->locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL h) {
  GlobalMemoryBlock* b = Find(h);
  return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  if (h == nullptr) return nullptr;
  auto it = Blocks().find(h);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  Blocks().erase(it);
  return nullptr;
}

bool IsGlobalBlock(HGLOBAL h) { return h != nullptr && Blocks().count(h) != 0; }

}  // namespace w32
