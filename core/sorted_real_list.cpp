/*
 * Keeps doubles in ascending order as raw 8-byte elements of the base array. CompareElements gives
 * the base class its order and defers to the virtual CompareReals, so an override there changes
 * both together. Indices start at 1, which leaves 0 free to mean "not found" in the lookups.
 */
#include "core/sorted_real_list.h"

#include <cstring>

ORB_FW_DEFINE_CLASS(TSortedMyRealList, TSortedDynamicArray)

TSortedMyRealList::~TSortedMyRealList() = default;

void TSortedMyRealList::InitRealList() { IDynamicArray(0, sizeof(double)); }

std::int32_t TSortedMyRealList::CompareElements(const void* a, const void* b) const {
  double x, y;
  // The elements arrive as untyped bytes; copying them makes no demand on their alignment.
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return CompareReals(x, y);
}

std::int32_t TSortedMyRealList::CompareReals(double a, double b) const {
  if (a > b) return 1;
  if (a < b) return -1;
  return 0;
}

void TSortedMyRealList::InsertReal(double value) {
  // An element size of 0 means the array is not set up yet, so the first insertion does it.
  if (GetElementSize() == 0) InitRealList();
  InsertInOrder(&value);
}

double TSortedMyRealList::RealAt(fw::ArrayIndex index) const {
  double v;
  AtGet(index, &v);
  return v;
}

void TSortedMyRealList::RemoveAt(fw::ArrayIndex index) { AtDelete(index); }

fw::ArrayIndex TSortedMyRealList::RemoveReal(double value) {
  const fw::ArrayIndex index = IndexOfReal(value);
  if (index != 0) RemoveAt(index);
  return index;
}

double TSortedMyRealList::FirstReal() const { return IsEmpty() ? 0.0 : RealAt(1); }

double TSortedMyRealList::LastReal() const { return IsEmpty() ? 0.0 : RealAt(GetSize()); }

fw::ArrayIndex TSortedMyRealList::IndexOfReal(double value) const {
  // Tests with == rather than CompareReals, so a NaN is never found, and of equal values the
  // lowest index wins.
  for (fw::ArrayIndex i = 1; i <= GetSize(); ++i)
    if (RealAt(i) == value) return i;
  return 0;
}

fw::ArrayIndex TSortedMyRealList::IndexOfSortedReal(double value) const {
  if (IsEmpty()) return 0;
  return Search(&value);
}

bool TSortedMyRealList::SearchRealBy(CompareProc compare, const void* key,
                                     fw::ArrayIndex& index) const {
  fw::ArrayIndex lo = 1, hi = GetSize();
  while (lo <= hi) {
    const fw::ArrayIndex mid = lo + (hi - lo) / 2;
    // The caller's comparison must agree with the ascending order, or the wrong half is dropped.
    // Among several equal elements, whichever is probed first is answered.
    const std::int32_t c = compare(RealAt(mid), key);
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // For 1, 2, 4, 8 and key 5 the probes at 2, 3 and 4 end with lo = 4, the place of the first
  // larger value.
  index = lo;
  return false;
}

fw::ArrayIndex TSortedMyRealList::FindRealBy(CompareProc compare, const void* key) const {
  fw::ArrayIndex index = 0;
  return SearchRealBy(compare, key, index) ? index : 0;
}
