// The element table of the filter driver: 210 entries in a fixed order,
// each an element id (class × 256 + code), its handler and the mask of
// driver states in which it is accepted. Eleven ids occur twice; only the
// first occurrence is ever found. A handler changes the driver's state
// word, answers an inquiry through the reply buffer, or passes the record
// to one step of the import translator; most do nothing.
#pragma once

#include <cstdint>
#include <span>

class FilterElementView;

using FilterElementHandler = void (*)(const FilterElementView& record);

struct FilterElementEntry {
  std::uint32_t id;
  FilterElementHandler handler;
  const char* name;
  std::uint32_t mask;
};

std::span<const FilterElementEntry> FilterElementTable();
// The first entry of the id, or null.
const FilterElementEntry* FindElementEntry(std::uint32_t id);
// The handler of the first entry with the id when the state word allows it,
// else d_noop.
FilterElementHandler FindElementHandler(std::uint32_t id);
// The handler that does nothing.
void d_noop(const FilterElementView& record);
