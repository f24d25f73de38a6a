#include "attributes/entry_block_handler.h"

#include <cstring>

ORB_FW_DEFINE_CLASS(TEntryBlockHandler, TAttributesHandler)

TEntryBlockHandler::~TEntryBlockHandler() { tb::DisposeHandle(block_); }

void TEntryBlockHandler::AllocateBuiltIns() {
  tb::DisposeHandle(block_);
  userCount_ = 0;
  block_ = tb::NewHandleClear(builtInCount_ * entrySize_);
  if (!block_) tb::Failure(tb::kMemFullErr, 0);
}

void TEntryBlockHandler::AddEntry(const void* entry) {
  if (!block_ || IsFull()) return;
  ResizeAttributeBlock(block_, std::int64_t(CountEntries() + 1) * entrySize_);
  ++userCount_;
  SetEntry(CountEntries(), entry);
}

void TEntryBlockHandler::OutOfRangeEntry(void* buffer) {
  std::memset(buffer, 0, static_cast<std::size_t>(entrySize_));
}

void TEntryBlockHandler::GetEntry(std::int16_t n, void* buffer) {
  if (n < 1 || n > CountEntries() || !block_) {
    OutOfRangeEntry(buffer);
    return;
  }
  std::memcpy(buffer, tb::Deref(block_) + std::size_t(n - 1) * entrySize_,
              static_cast<std::size_t>(entrySize_));
}

void TEntryBlockHandler::SetEntry(std::int16_t n, const void* buffer) {
  if (n < 1 || n > CountEntries() || !block_) return;
  std::memcpy(tb::Deref(block_) + std::size_t(n - 1) * entrySize_, buffer,
              static_cast<std::size_t>(entrySize_));
}
