/*
 * Keeps iterators in step with a collection whose elements come and go. An iterator registers with
 * its collection when made and leaves it when destroyed; the Note methods pass a change on to the
 * registered iterators, which shift their own index.
 */
#include "platform/framework/collection.h"

#include <algorithm>
#include <string>

namespace fw {

ORB_FW_DEFINE_CLASS(TCollection, TObject)

TCollection::~TCollection() {
  // An iterator may outlive its collection: once detached, its Next answers false and its
  // destructor leaves the list alone.
  for (CollectionIterator* it : iterators_) it->Detach();
}

void TCollection::CheckIndex(ArrayIndex index) const {
  if (index < 1 || index > size_) {
    tb::Failure(tb::kParamErr, 0,
                "index " + std::to_string(index) + " outside 1.." + std::to_string(size_));
  }
}

void TCollection::NoteInserted(ArrayIndex index, ArrayIndex count) {
  for (CollectionIterator* it : iterators_) it->Inserted(index, count);
}

void TCollection::NoteDeleted(ArrayIndex index, ArrayIndex count) {
  for (CollectionIterator* it : iterators_) it->Deleted(index, count);
}

CollectionIterator::CollectionIterator(TCollection* collection, bool backward)
    : collection_(collection), backward_(backward) {
  // Starts one place outside the sequence, so that the first Next lands on element 1, or on the
  // last one going backward.
  current_ = backward ? (collection ? collection->GetSize() + 1 : 1) : 0;
  if (collection_) collection_->iterators_.push_back(this);
}

CollectionIterator::~CollectionIterator() {
  if (!collection_) return;
  auto& list = collection_->iterators_;
  list.erase(std::find(list.begin(), list.end(), this));
}

bool CollectionIterator::Next() {
  if (!collection_) return false;
  removed_ = false;
  if (backward_) {
    if (current_ > collection_->GetSize() + 1) current_ = collection_->GetSize() + 1;
    --current_;
    if (current_ < 1) {
      current_ = 0;
      return false;
    }
    return true;
  }
  ++current_;
  if (current_ > collection_->GetSize()) {
    current_ = collection_->GetSize() + 1;
    return false;
  }
  return true;
}

void CollectionIterator::Inserted(ArrayIndex index, ArrayIndex count) {
  if (index <= current_) current_ += count;
}

// With elements 3 and 4 deleted, an iterator at 6 moves to 4. One at 3 goes to 2 forward, so Next
// yields the new element 3, or stays at 3 backward, so Next yields 2.
void CollectionIterator::Deleted(ArrayIndex index, ArrayIndex count) {
  if (current_ >= index + count) {
    current_ -= count;
  } else if (current_ >= index) {
    // The current element went away: the next step yields what follows it.
    current_ = backward_ ? index : index - 1;
    removed_ = true;
  }
}

}  // namespace fw
