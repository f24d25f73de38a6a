// TSortedMyRealList: reals kept in ascending order, on the framework's sorted
// dynamic array (indices from 1). The layout's list of zoom steps derives
// from it.
#pragma once

#include <cstdint>

#include "platform/framework/dynamic_array.h"

class TSortedMyRealList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TSortedMyRealList)
 public:
  // Answers −1, 0 or 1 for a stored value against a caller's key.
  using CompareProc = std::int32_t (*)(double value, const void* key);

  TSortedMyRealList() = default;
  TSortedMyRealList(const TSortedMyRealList&) = default;
  ~TSortedMyRealList() override;

  // No elements, 8 bytes each. Raises -108 when memory runs out.
  void InitRealList();

  // The order of two stored elements: CompareReals of their values.
  std::int32_t CompareElements(const void* a, const void* b) const override;

  // Inserts at the sorted place, after equal values. Raises -108 when the
  // array cannot grow (the list is unchanged).
  virtual void InsertReal(double value);
  // The value at an index from 1 to GetSize(); -50 outside.
  virtual double RealAt(fw::ArrayIndex index) const;
  // Removes the element at the index; -50 outside.
  virtual void RemoveAt(fw::ArrayIndex index);
  // Removes the first element exactly equal to the value; answers its index,
  // or 0 when the value is not in the list.
  virtual fw::ArrayIndex RemoveReal(double value);
  // The first and last values; 0.0 for an empty list.
  virtual double FirstReal() const;
  virtual double LastReal() const;
  // The first index whose value is exactly equal, or 0 (a forward walk).
  virtual fw::ArrayIndex IndexOfReal(double value) const;
  // The same by binary search.
  virtual fw::ArrayIndex IndexOfSortedReal(double value) const;
  // 1 when a > b, −1 when a < b, otherwise 0 (exact).
  virtual std::int32_t CompareReals(double a, double b) const;
  // Binary search with the caller's comparison: true when an equal element
  // was found (its index in `index`), else the index where the key belongs.
  virtual bool SearchRealBy(CompareProc compare, const void* key, fw::ArrayIndex& index) const;
  // The index SearchRealBy found, or 0.
  virtual fw::ArrayIndex FindRealBy(CompareProc compare, const void* key) const;
};
