#include "platform/framework/dynamic_array.h"

#include <cstring>
#include <string>
#include <vector>

namespace fw {

ORB_FW_DEFINE_CLASS(TDynamicArray, TCollection)
ORB_FW_DEFINE_CLASS(TSortedDynamicArray, TDynamicArray)

TDynamicArray::TDynamicArray(const TDynamicArray& other)
    : TCollection(other), elementSize_(other.elementSize_), slots_(other.slots_) {
  if (other.data_) {
    tb::Handle copy = other.data_;
    tb::FailOSErr(tb::HandToHand(&copy));
    data_ = copy;
  }
}

TDynamicArray::~TDynamicArray() { tb::DisposeHandle(data_); }

void TDynamicArray::IDynamicArray(std::int32_t initialSlots, std::int32_t elementSize) {
  if (elementSize < 1 || initialSlots < 0) tb::Failure(tb::kParamErr, 0, "element size");
  if (size_ != 0) tb::Failure(tb::kParamErr, 0, "array already holds elements");
  tb::DisposeHandle(data_);
  data_ = tb::kNoHandle;
  elementSize_ = elementSize;
  slots_ = 0;
  size_ = 0;
  SetArraySize(initialSlots);
}

void TDynamicArray::CheckReady() const {
  if (elementSize_ < 1) tb::Failure(tb::kParamErr, 0, "dynamic array without element size");
}

void TDynamicArray::SetArraySize(ArrayIndex slots) {
  CheckReady();
  if (slots <= slots_) return;
  const std::int64_t bytes = static_cast<std::int64_t>(slots) * elementSize_;
  if (bytes > INT32_MAX) tb::Failure(tb::kMemFullErr, 0, "dynamic array too large");
  if (!data_) {
    data_ = tb::NewHandle(static_cast<tb::Size>(bytes));
    if (!data_) tb::Failure(tb::kMemFullErr);
  } else {
    tb::SetHandleSize(data_, static_cast<tb::Size>(bytes));
    tb::FailMemError();
  }
  slots_ = slots;
}

void* TDynamicArray::At(ArrayIndex index) const {
  CheckIndex(index);
  return tb::Deref(data_) + static_cast<std::size_t>(index - 1) * elementSize_;
}

void TDynamicArray::AtGet(ArrayIndex index, void* element) const {
  std::memcpy(element, At(index), static_cast<std::size_t>(elementSize_));
}

void TDynamicArray::AtPut(ArrayIndex index, const void* element) {
  std::memmove(At(index), element, static_cast<std::size_t>(elementSize_));
}

void TDynamicArray::InsertElementsBefore(ArrayIndex index, const void* elements, ArrayIndex count) {
  CheckReady();
  if (index < 1 || index > size_ + 1 || count < 0) {
    tb::Failure(tb::kParamErr, 0, "insert index " + std::to_string(index));
  }
  if (count == 0) return;
  // Elements taken from this array itself would move with the block: copy
  // them out first.
  std::vector<std::uint8_t> own;
  const std::uint8_t* source = static_cast<const std::uint8_t*>(elements);
  const std::uint8_t* block = tb::Deref(data_);
  if (source && block && source >= block &&
      source < block + static_cast<std::size_t>(slots_) * elementSize_) {
    own.assign(source, source + static_cast<std::size_t>(count) * elementSize_);
    elements = own.data();
  }
  if (size_ + count > slots_) {
    // Grow by half again, so that appending one by one stays cheap.
    ArrayIndex wanted = size_ + count;
    ArrayIndex grown = slots_ + slots_ / 2 + 4;
    SetArraySize(wanted > grown ? wanted : grown);
  }
  std::uint8_t* base = tb::Deref(data_);
  const std::size_t es = static_cast<std::size_t>(elementSize_);
  std::uint8_t* at = base + static_cast<std::size_t>(index - 1) * es;
  std::memmove(at + count * es, at, static_cast<std::size_t>(size_ - (index - 1)) * es);
  if (elements) {
    std::memcpy(at, elements, count * es);
  } else {
    std::memset(at, 0, count * es);
  }
  size_ += count;
  NoteInserted(index, count);
}

void TDynamicArray::DeleteElementsAt(ArrayIndex index, ArrayIndex count) {
  if (count <= 0) return;
  CheckIndex(index);
  if (index + count - 1 > size_) tb::Failure(tb::kParamErr, 0, "delete past the end");
  std::uint8_t* base = tb::Deref(data_);
  const std::size_t es = static_cast<std::size_t>(elementSize_);
  std::uint8_t* at = base + static_cast<std::size_t>(index - 1) * es;
  std::memmove(at, at + count * es, static_cast<std::size_t>(size_ - (index - 1) - count) * es);
  size_ -= count;
  NoteDeleted(index, count);
}

void TDynamicArray::DeleteAll() {
  if (size_ > 0) DeleteElementsAt(1, size_);
}

std::int32_t TSortedDynamicArray::CompareElements(const void*, const void*) const { return 0; }

ArrayIndex TSortedDynamicArray::UpperBound(const void* key) const {
  ArrayIndex lo = 1, hi = size_ + 1;  // answer lies in [lo, hi]
  while (lo < hi) {
    ArrayIndex mid = lo + (hi - lo) / 2;
    if (CompareElements(At(mid), key) <= 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

ArrayIndex TSortedDynamicArray::Search(const void* key, ArrayIndex* insertAt) const {
  ArrayIndex lo = 1, hi = size_ + 1;  // first element not before the key
  while (lo < hi) {
    ArrayIndex mid = lo + (hi - lo) / 2;
    if (CompareElements(At(mid), key) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (insertAt) *insertAt = lo;
  if (lo <= size_ && CompareElements(At(lo), key) == 0) return lo;
  return kEmptyIndex;
}

ArrayIndex TSortedDynamicArray::InsertInOrder(const void* element) {
  ArrayIndex index = UpperBound(element);
  InsertElementsBefore(index, element, 1);
  return index;
}

}  // namespace fw
