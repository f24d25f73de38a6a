/*
 * Implements two parallel lists, one of object pointers and one of 32-bit values, each over a
 * vector with 1-based indexes. Insertions go through InsertBefore and removals through AtDelete,
 * which change the vector, adjust the inherited size_ to match and then notify the base class.
 * Freeing an object is a separate step on top of removal.
 */
#include "platform/framework/list.h"

#include <algorithm>
#include <string>

namespace fw {

ORB_FW_DEFINE_CLASS(TList, TCollection)
ORB_FW_DEFINE_CLASS(TLongintList, TCollection)

namespace {
void CheckInsertIndex(ArrayIndex index, ArrayIndex size) {
  // One past the end is allowed and appends: with 3 items the range is 1..4.
  if (index < 1 || index > size + 1) {
    tb::Failure(
        tb::kParamErr, 0,
        "insert index " + std::to_string(index) + " outside 1.." + std::to_string(size + 1));
  }
}
}  // namespace

TList::~TList() {
  if (owns_) FreeAll();
}

TObject* TList::At(ArrayIndex index) const {
  CheckIndex(index);
  return items_[index - 1];
}

// The object replaced is forgotten, not freed, even in an owning list.
void TList::AtPut(ArrayIndex index, TObject* object) {
  CheckIndex(index);
  items_[index - 1] = object;
}

void TList::InsertBefore(ArrayIndex index, TObject* object) {
  CheckInsertIndex(index, size_);
  items_.insert(items_.begin() + (index - 1), object);
  ++size_;
  NoteInserted(index, 1);
}

ArrayIndex TList::GetIdentityIndex(const TObject* object) const {
  auto it = std::find(items_.begin(), items_.end(), object);
  return it == items_.end() ? kEmptyIndex : static_cast<ArrayIndex>(it - items_.begin()) + 1;
}

// Takes out the first occurrence; an object entered twice stays in the list once. An absent object
// is ignored.
void TList::Delete(TObject* object) {
  ArrayIndex index = GetIdentityIndex(object);
  if (index != kEmptyIndex) AtDelete(index);
}

void TList::AtDelete(ArrayIndex index) {
  CheckIndex(index);
  items_.erase(items_.begin() + (index - 1));
  --size_;
  NoteDeleted(index, 1);
}

void TList::DeleteAll() {
  while (size_ > 0) AtDelete(size_);
}

void TList::AtFree(ArrayIndex index) {
  TObject* object = At(index);
  // Removed before it is freed, so code that runs during the freeing does not find the dying
  // object in the list.
  AtDelete(index);
  FreeIfObject(object);
}

void TList::FreeAll() {
  // From the end, so that an object that removes others while it is freed
  // never leaves a dangling entry behind.
  while (size_ > 0) AtFree(size_);
}

std::int32_t TLongintList::At(ArrayIndex index) const {
  CheckIndex(index);
  return values_[index - 1];
}

void TLongintList::AtPut(ArrayIndex index, std::int32_t value) {
  CheckIndex(index);
  values_[index - 1] = value;
}

void TLongintList::InsertBefore(ArrayIndex index, std::int32_t value) {
  CheckInsertIndex(index, size_);
  values_.insert(values_.begin() + (index - 1), value);
  ++size_;
  NoteInserted(index, 1);
}

ArrayIndex TLongintList::GetEqualItemNo(std::int32_t value) const {
  auto it = std::find(values_.begin(), values_.end(), value);
  return it == values_.end() ? kEmptyIndex : static_cast<ArrayIndex>(it - values_.begin()) + 1;
}

void TLongintList::Delete(std::int32_t value) {
  ArrayIndex index = GetEqualItemNo(value);
  if (index != kEmptyIndex) AtDelete(index);
}

void TLongintList::AtDelete(ArrayIndex index) {
  CheckIndex(index);
  values_.erase(values_.begin() + (index - 1));
  --size_;
  NoteDeleted(index, 1);
}

// Removing from the end means no remaining values have to be shifted.
void TLongintList::DeleteAll() {
  while (size_ > 0) AtDelete(size_);
}

}  // namespace fw
