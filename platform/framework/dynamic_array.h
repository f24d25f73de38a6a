// TDynamicArray: a growable array of fixed-size elements kept in one
// relocatable block, indexed from 1. TSortedDynamicArray keeps its elements in
// the order of its element comparison and finds them by binary search.
#pragma once

#include <cstdint>

#include "platform/framework/collection.h"
#include "platform/memory/memory.h"

namespace fw {

class TDynamicArray : public TCollection {
  ORB_FW_DECLARE_CLASS(TDynamicArray)
 public:
  TDynamicArray() = default;
  // A copy gets its own block with the same elements.
  TDynamicArray(const TDynamicArray& other);
  ~TDynamicArray() override;
  TDynamicArray& operator=(const TDynamicArray&) = delete;

  // Sets the element size and reserves room for `initialSlots` elements.
  // Raises -50 for an element size below 1, -108 when memory runs out.
  void IDynamicArray(std::int32_t initialSlots, std::int32_t elementSize);

  std::int32_t GetElementSize() const { return elementSize_; }
  // The block holding the elements (count × element size bytes at least).
  tb::Handle GetDataHandle() const { return data_; }

  // The address of an element; valid until the array changes size.
  void* At(ArrayIndex index) const;
  void AtGet(ArrayIndex index, void* element) const;
  void AtPut(ArrayIndex index, const void* element);
  // Inserts `count` elements before the index (size + 1 appends).
  void InsertElementsBefore(ArrayIndex index, const void* elements, ArrayIndex count);
  void InsertLast(const void* element) { InsertElementsBefore(size_ + 1, element, 1); }
  void DeleteElementsAt(ArrayIndex index, ArrayIndex count);
  void AtDelete(ArrayIndex index) { DeleteElementsAt(index, 1); }
  void DeleteAll();
  // Makes room for at least `slots` elements without changing the size.
  void SetArraySize(ArrayIndex slots);

 protected:
  void CheckReady() const;
  tb::Handle data_;
  std::int32_t elementSize_ = 0;
  ArrayIndex slots_ = 0;
};

class TSortedDynamicArray : public TDynamicArray {
  ORB_FW_DECLARE_CLASS(TSortedDynamicArray)
 public:
  TSortedDynamicArray() = default;
  TSortedDynamicArray(const TSortedDynamicArray&) = default;

  // The order of two elements: negative, 0 or positive. The base calls every
  // pair equal, so that such an array keeps its insertion order.
  virtual std::int32_t CompareElements(const void* a, const void* b) const;

  // Inserts after every element that does not come after it; answers the
  // index it got.
  ArrayIndex InsertInOrder(const void* element);
  // The index of an element equal to `key`, or 0; `insertAt` (when given)
  // gets the index where such an element would be inserted in order.
  ArrayIndex Search(const void* key, ArrayIndex* insertAt = nullptr) const;
  // The index where an element equal to `key` would follow its equals.
  ArrayIndex UpperBound(const void* key) const;
};

}  // namespace fw
