// What every attribute table offers to code below the attribute layer (the
// drawing context reads line weights, line types, heads, patterns and hatches
// through it): the number of entries and a copy of one entry. Entries are
// numbered from 1; asking for 0 or an index past the count gives the table's
// default entry.
#pragma once

#include <cstdint>

// A number for EntriesGeneration that no table of this process has had
// before (never 0).
inline std::uint64_t NewAttributeGeneration() {
  static std::uint64_t last = 0;
  return ++last;
}

class TAttributeTableAccess {
 public:
  virtual ~TAttributeTableAccess() = default;
  // Built-in plus user entries.
  virtual std::int16_t CountEntries() = 0;
  // Copies entry `index` (or the table's default) into `buffer`, which holds
  // at least the table's entry size.
  virtual void GetEntry(std::int16_t index, void* buffer) = 0;
  // A number that takes a new value (from NewAttributeGeneration) whenever
  // an entry may have changed, so that a reader can keep what it worked out
  // from an entry while the table and its number stay the same. 0, the
  // default, for a table that does not number its changes: its entries are
  // read afresh every time.
  virtual std::uint64_t EntriesGeneration() const { return 0; }
  // The number of built-in entries (the user's come after them); 0 for a
  // table that has none.
  virtual std::int16_t BuiltInEntryCount() { return 0; }
  // Stores entry `index`; a table that cannot be written ignores it.
  virtual void SetEntry(std::int16_t /*index*/, const void* /*buffer*/) {}
};
