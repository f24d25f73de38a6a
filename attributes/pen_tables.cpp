/*
 * Gives the three pen tables what their shared block-table base leaves open: eight built-in
 * entries each, byte swapping, the dialog round trip and, for heads and dash types, comparison.
 * The constructors set the entry size and the code under which elements refer to the table, and
 * InitEntries then fills entries 1 to 8 through SetEntry. Entries travel as raw bytes in the
 * caller's buffer, so a dialog works on a typed copy and writes it back only once it is accepted.
 * Finding and replacing an index inside an element is left to the attribute space.
 */
#include "attributes/pen_tables.h"

#include <algorithm>
#include <cstring>

#include "attributes/attribute_stream.h"
#include "attributes/entry_dialogs.h"
#include "context/attribute_entries.h"

ORB_FW_DEFINE_CLASS(TLineWeightsHandler, TEntryBlockHandler)
ORB_FW_DEFINE_CLASS(TLineCapsHandler, TEntryBlockHandler)
ORB_FW_DEFINE_CLASS(TLineTypesHandler, TEntryBlockHandler)

namespace {

// Copies the bytes out instead of casting the pointer, since a void* promises no alignment for T.
// T has to be trivially copyable.
template <class T>
T EntryAt(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// ---- Line weights ------------------------------------------------------------

TLineWeightsHandler::TLineWeightsHandler() {
  kind_ = 2;
  // Has to match the eight values InitEntries stores.
  builtInCount_ = 8;
  entrySize_ = 4;
  elementCode_ = 3;
}

void TLineWeightsHandler::InitEntries() {
  AllocateBuiltIns();
  static constexpr float kWidths[8] = {0.00025f, 0.0003f, 0.00035f, 0.00045f,
                                       0.0005f,  0.0008f, 0.0012f,  0.0014f};
  // Entries count from 1 and the array from 0: entry 1 gets kWidths[0], 0.25 mm, and entry 8 gets
  // kWidths[7], 1.4 mm.
  for (std::int16_t n = 1; n <= 8; ++n) SetEntry(n, &kWidths[n - 1]);
}

float TLineWeightsHandler::Weight(std::int16_t n) {
  // Set beforehand, so 0 comes back should GetEntry leave the buffer unwritten.
  float w = 0;
  GetEntry(n, &w);
  return w;
}

void TLineWeightsHandler::SwapEntries(std::int16_t first, std::int16_t last) {
  // A first below 1 is raised to 1: the range 0 to 3 swaps entries 1, 2 and 3. A last below the
  // start swaps nothing.
  for (std::int16_t n = std::max<std::int16_t>(first, 1); n <= last; ++n) {
    float w = Weight(n);
    // Reversing the four bytes twice restores them, so a range must be swapped exactly once per
    // change of byte order.
    SwapBytesInPlace(&w, 4);
    SetEntry(n, &w);
  }
}

bool TLineWeightsHandler::RunEntryDialog(void* buffer) {
  float w = EntryAt<float>(buffer);
  if (!RunWeightDialog(owner_, w)) return false;
  std::memcpy(buffer, &w, sizeof w);
  return true;
}

bool TLineWeightsHandler::ElementUsesEntry(TAttributeSpace& space, tb::Handle element,
                                           std::int16_t n, const void*) {
  // The same call as in ReplaceInElement, with 0 in place of a new index. The 3 repeats
  // elementCode_, so the two must change together.
  return space.RemapAttributeIndex(element, 3, n, nullptr, 0);
}

void TLineWeightsHandler::ReplaceInElement(TAttributeSpace& space, tb::Handle element,
                                           std::int16_t oldIndex, std::int16_t newIndex) {
  space.RemapAttributeIndex(element, 3, oldIndex, nullptr, newIndex);
}

// ---- Line heads ----------------------------------------------------------------

TLineCapsHandler::TLineCapsHandler() {
  kind_ = 3;
  builtInCount_ = 8;
  entrySize_ = sizeof(LineHeadEntry);
  elementCode_ = 5;
  flag_ = 1;
}

void TLineCapsHandler::InitEntries() {
  AllocateBuiltIns();
  for (std::int16_t n = 1; n <= 8; ++n) {
    LineHeadEntry head;
    head.kind = n;
    head.width = 0.001f;
    // Heads 1, 2 and 7 start 1.5 mm long, the others 1 mm.
    head.length = (n == 1 || n == 2 || n == 7) ? 0.0015f : 0.001f;
    SetEntry(n, &head);
  }
}

bool TLineCapsHandler::EntriesEqual(const void* a, const void* b) {
  const auto x = EntryAt<LineHeadEntry>(a);
  const auto y = EntryAt<LineHeadEntry>(b);
  // Comparing bit patterns makes 0.0 and -0.0 differ, while a NaN equals an identical NaN.
  return x.kind == y.kind && std::memcmp(&x.length, &y.length, 4) == 0 &&
         std::memcmp(&x.width, &y.width, 4) == 0;
}

void TLineCapsHandler::SwapEntries(std::int16_t first, std::int16_t last) {
  for (std::int16_t n = std::max<std::int16_t>(first, 1); n <= last; ++n) {
    LineHeadEntry head;
    GetEntry(n, &head);
    SwapLineHeadEntry(&head);
    SetEntry(n, &head);
  }
}

bool TLineCapsHandler::RunEntryDialog(void* buffer) {
  auto head = EntryAt<LineHeadEntry>(buffer);
  if (!RunHeadDialog(owner_, head)) return false;
  std::memcpy(buffer, &head, sizeof head);
  return true;
}

bool TLineCapsHandler::ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                                        const void*) {
  return space.RemapAttributeIndex(element, 5, n, nullptr, 0);
}

void TLineCapsHandler::ReplaceInElement(TAttributeSpace& space, tb::Handle element,
                                        std::int16_t oldIndex, std::int16_t newIndex) {
  space.RemapAttributeIndex(element, 5, oldIndex, nullptr, newIndex);
}

// ---- Line types ------------------------------------------------------------------

bool IsValidDashPattern(const LineTypeEntry& entry) {
  // Tested before the loop so that a bad count cannot index outside the lengths. Single zeros are
  // accepted: 0.005, 0.002, 0, 0.002 adds up to 0.009. A count of 0 leaves the sum at 0 and fails.
  if (entry.count < 0 || entry.count > 8) return false;
  double sum = 0;
  for (int i = 0; i < entry.count; ++i) sum += entry.lengths[i];
  return sum > 0;
}

TLineTypesHandler::TLineTypesHandler() {
  kind_ = 4;
  builtInCount_ = 8;
  entrySize_ = sizeof(LineTypeEntry);
  elementCode_ = 4;
}

void TLineTypesHandler::InitEntries() {
  AllocateBuiltIns();
  // Dash lengths in millimetres, turned into metres in double and rounded
  // once to the entry's float.
  struct Builtin {
    std::int16_t count;
    double mm[8];
  };
  // The first type has no lengths, which IsValidDashPattern would refuse; built-ins go straight to
  // SetEntry without that test.
  static constexpr Builtin kTypes[8] = {
      {0, {}},
      {2, {5, 2}},
      {4, {5, 2, 0, 2}},
      {6, {5, 2, 0, 2, 0, 2}},
      {8, {5, 2, 0, 2, 0, 2, 0, 2}},
      {2, {1, 1}},
      {2, {2, 2}},
      {2, {2.5, 2.5}},
  };
  for (std::int16_t n = 1; n <= 8; ++n) {
    LineTypeEntry e;
    e.count = kTypes[n - 1].count;
    for (int i = 0; i < e.count; ++i)
      e.lengths[i] = static_cast<float>(kTypes[n - 1].mm[i] / 1000.0);
    SetEntry(n, &e);
  }
}

bool TLineTypesHandler::EntriesEqual(const void* a, const void* b) {
  const auto x = EntryAt<LineTypeEntry>(a);
  const auto y = EntryAt<LineTypeEntry>(b);
  // Once the counts agree, a count of 2 compares 8 bytes of lengths, and two entries with count 0
  // are equal whatever their lengths hold.
  if (x.count != y.count) return false;
  // A damaged count never makes the comparison run past the nine lengths.
  const int used = std::clamp<int>(x.count, 0, 9);
  return std::memcmp(x.lengths, y.lengths, std::size_t(used) * 4) == 0;
}

void TLineTypesHandler::SwapEntries(std::int16_t first, std::int16_t last) {
  for (std::int16_t n = std::max<std::int16_t>(first, 1); n <= last; ++n) {
    LineTypeEntry e;
    GetEntry(n, &e);
    SwapLineTypeEntry(&e);
    SetEntry(n, &e);
  }
}

bool TLineTypesHandler::RunEntryDialog(void* buffer) {
  auto e = EntryAt<LineTypeEntry>(buffer);
  LineTypeEntry result = e;
  if (!RunLineTypeDialog(owner_, result)) return false;
  // Caps the count at the nine lengths an entry has; the test below still refuses 9, so an
  // accepted pattern has 1 to 8.
  result.count = std::min<std::int16_t>(result.count, 9);
  // A refused pattern ends like a cancelled dialog, with the buffer untouched.
  if (!IsValidDashPattern(result)) return false;
  // The new count and lengths; the upper half of the ninth length keeps the
  // buffer's old bytes.
  std::memcpy(buffer, &result, 36);
  return true;
}

bool TLineTypesHandler::ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                                         const void*) {
  return space.RemapAttributeIndex(element, 4, n, nullptr, 0);
}

void TLineTypesHandler::ReplaceInElement(TAttributeSpace& space, tb::Handle element,
                                         std::int16_t oldIndex, std::int16_t newIndex) {
  space.RemapAttributeIndex(element, 4, oldIndex, nullptr, newIndex);
}
