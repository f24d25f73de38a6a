// A table that keeps all its entries, built-in and user, in one relocatable
// block, entry n at (n - 1) x entry size. Adding grows the block; deleting
// leaves it as it is.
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

 protected:
  // Allocates the block for the built-in entries (zeroed); raises the
  // memory failure when it cannot.
  void AllocateBuiltIns();
  virtual void OutOfRangeEntry(void* buffer);

  tb::Handle block_;
};
