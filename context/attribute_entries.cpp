/*
 * Resets and compares hatch data and reverses the byte order of hatch, line-head and line-type
 * entries in place. A second swap restores the first state, and nothing in an entry records its
 * current order, so the caller must keep track of it.
 */
#include "context/attribute_entries.h"

#include <cstring>
#include <utility>

namespace {

void Swap16(void* p) {
  auto* b = static_cast<std::uint8_t*>(p);
  std::swap(b[0], b[1]);
}

void Swap32(void* p) {
  auto* b = static_cast<std::uint8_t*>(p);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
}

}  // namespace

void ClearHatchFamily(HatchFamily* family) { *family = HatchFamily{}; }

bool HatchFamiliesEqual(const HatchFamily& a, const HatchFamily& b) {
  return a.linesPerGroup == b.linesPerGroup && a.lineType == b.lineType &&
         a.lineWeight == b.lineWeight && a.offset == b.offset && a.groupGap == b.groupGap &&
         a.spacing == b.spacing && a.angle == b.angle;
}

bool HatchRecordsEqual(const HatchEntry& a, const HatchEntry& b) {
  for (int i = 0; i < 4; ++i)
    if (!HatchFamiliesEqual(a.families[i], b.families[i])) return false;
  return true;
}

// The fields are swapped through their byte offsets: the records are packed
// and the reals sit on odd 2-byte boundaries.
void SwapHatchFamily(HatchFamily* family) {
  auto* b = reinterpret_cast<std::uint8_t*>(family);
  for (int off : {0, 2, 4}) Swap16(b + off);
  for (int off : {6, 10, 14, 18}) Swap32(b + off);
}

void SwapLineHeadEntry(LineHeadEntry* entry) {
  auto* b = reinterpret_cast<std::uint8_t*>(entry);
  Swap16(b);
  for (int off : {2, 6, 10, 14}) Swap32(b + off);
}

void SwapLineTypeEntry(LineTypeEntry* entry) {
  auto* b = reinterpret_cast<std::uint8_t*>(entry);
  Swap16(b);
  // All nine lengths are swapped whatever the count says, so the count's byte order does not
  // matter here. The last one starts at 2 + 4 * 8 = 34 and ends the 38-byte entry.
  for (int i = 0; i < 9; ++i) Swap32(b + 2 + 4 * i);
}
