// A table that keeps all its entries, built-in and user, in one relocatable
// block, entry n at (n - 1) x entry size. Adding grows the block; deleting
// leaves it as it is. Every change gives the entries a new generation (the
// drawing context keeps pens worked out from them while it stays the same):
// AddEntry, SetEntry, RemoveUserEntries and AllocateBuiltIns do it, and a
// table that writes the block itself (the classes' reading) calls
// NoteEntriesChanged.
#pragma once

#include "attributes/attributes_handler.h"

class TEntryBlockHandler : public TAttributesHandler {
  ORB_FW_DECLARE_CLASS(TEntryBlockHandler)
 public:
  ~TEntryBlockHandler() override;
  tb::Handle EntryBlock() const { return block_; }

  void AddEntry(const void* entry) override;
  // 1 <= n <= the count: the stored entry; otherwise OutOfRangeEntry.
  void GetEntry(std::int16_t n, void* buffer) override;
  // 1 <= n <= the count: stores the entry (built-in positions too).
  void SetEntry(std::int16_t n, const void* buffer) override;
  void RemoveUserEntries() override;
  std::uint64_t EntriesGeneration() const override { return generation_; }

 protected:
  // Allocates the block for the built-in entries (zeroed); raises the
  // memory failure when it cannot.
  void AllocateBuiltIns();
  virtual void OutOfRangeEntry(void* buffer);

  void NoteEntriesChanged() { generation_ = NewAttributeGeneration(); }

  tb::Handle block_;

 private:
  std::uint64_t generation_ = NewAttributeGeneration();
};
