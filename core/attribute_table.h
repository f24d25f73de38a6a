// What every attribute table offers to code below the attribute layer (the
// drawing context reads line weights, line types, heads, patterns and hatches
// through it): the number of entries and a copy of one entry. Entries are
// numbered from 1; asking for 0 or an index past the count gives the table's
// default entry.
#pragma once

#include <cstdint>

class TAttributeTableAccess {
 public:
  virtual ~TAttributeTableAccess() = default;
  // Built-in plus user entries.
  virtual std::int16_t CountEntries() = 0;
  // Copies entry `index` (or the table's default) into `buffer`, which holds
  // at least the table's entry size.
  virtual void GetEntry(std::int16_t index, void* buffer) = 0;
};
