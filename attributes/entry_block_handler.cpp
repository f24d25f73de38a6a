/*
 * Keeps a table's entries packed in one handle, numbered from 1, with the built-in entries first
 * and the user entries after them. AllocateBuiltIns has to run before entries are added, because
 * AddEntry does nothing without a block. Reads outside the range go to OutOfRangeEntry; writes
 * outside it are ignored.
 */
#include "attributes/entry_block_handler.h"

#include <algorithm>
#include <cstring>

ORB_FW_DEFINE_CLASS(TEntryBlockHandler, TAttributesHandler)

TEntryBlockHandler::~TEntryBlockHandler() { tb::DisposeHandle(block_); }

void TEntryBlockHandler::AllocateBuiltIns() {
  tb::DisposeHandle(block_);
  userCount_ = 0;
  NoteEntriesChanged();
  block_ = tb::NewHandleClear(builtInCount_ * entrySize_);
  if (!block_) tb::Failure(tb::kMemFullErr, 0);
}

void TEntryBlockHandler::AddEntry(const void* entry) {
  if (!block_ || IsFull()) return;
  // The block grows by half again when it is full, so that adding many
  // entries (a drawing being read) does not copy the block each time.
  const std::int64_t needed = std::int64_t(CountEntries() + 1) * entrySize_;
  const std::int64_t size = tb::GetHandleSize(block_);
  // Example: a full block of ten 8-byte entries needs 88 bytes and grows to 120, which leaves room
  // for 15.
  if (needed > size) ResizeAttributeBlock(block_, std::max(needed, size + size / 2));
  NoteEntriesChanged();
  // The count goes up first, because SetEntry refuses a number above it.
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
  NoteEntriesChanged();
  std::memcpy(tb::Deref(block_) + std::size_t(n - 1) * entrySize_, buffer,
              static_cast<std::size_t>(entrySize_));
}

void TEntryBlockHandler::RemoveUserEntries() {
  NoteEntriesChanged();
  TAttributesHandler::RemoveUserEntries();
}
